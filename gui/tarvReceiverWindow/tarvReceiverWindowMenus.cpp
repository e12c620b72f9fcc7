// The drop-down menus of the transceiver window: the CW keyer menu of the
// speed button, the break-in button's menu, the CW macro settings and the
// NFM menus (CTCSS, repeater shift, burst tone).

#include "tarvReceiverWindow.h"

#include "CTCSS_Obj.h"
#include "CheckedConnect.h"
#include "CwSync.h"
#include "TarvSlider.h"
#include "TciManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QWidgetAction>

#include <algorithm>

namespace {

// The widgets made here get the window as parent only for a start: adding them to a panel's grid
// hands them to that panel.
QSpinBox* makeSpin(QWidget* parent, int min, int max, int value, const QString& suffix)
{
    auto* s = new QSpinBox(parent);
    // The range has to come before the value. A new QSpinBox runs from 0 to 99, so setting 1750
    // first would leave 99, which a later range of 100 to 2500 would lift to 100.
    s->setRange(min, max);
    s->setValue(value);
    s->setSuffix(suffix);
    return s;
}

// The action takes ownership of the widget, and the owner keeps the action. A default widget can
// be shown in one menu at a time, so a control wanted in two menus needs two widgets kept in step
// by mirror().
QWidgetAction* widgetAction(QObject* owner, QWidget* widget)
{
    auto* a = new QWidgetAction(owner);
    a->setDefaultWidget(widget);
    return a;
}

// Building the layout with the panel installs it there at once, so each later addWidget() also
// makes the panel the parent of the widget it adds.
QGridLayout* grid(QWidget* panel, int margin, int spacing)
{
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(margin, margin, margin, margin);
    g->setSpacing(spacing);
    return g;
}

// A macro panel: speed (wpm) and delay (ms) with their labels.
QWidget* macroPanel(QWidget* parent, const char* speedName, const char* delayName, QSpinBox** speed,
                    QSpinBox** delay)
{
    // The panel has no parent; the caller must pass it to widgetAction(), which takes it over. The
    // two spin boxes go back through the pointers so that the caller can store them in members.
    auto* panel = new QWidget();
    QGridLayout* g = grid(panel, 6, 4);
    auto* ls = new QLabel(QStringLiteral("Macros Speed:"), parent);
    ls->setObjectName(QLatin1String(speedName));
    auto* ld = new QLabel(QStringLiteral("Macros Delay:"), parent);
    ld->setObjectName(QLatin1String(delayName));
    *speed = makeSpin(parent, 1, 60, 30, QStringLiteral(" wpm"));
    *delay = makeSpin(parent, 10, 1000, 50, QStringLiteral(" ms"));
    g->addWidget(ls, 0, 0);
    g->addWidget(*speed, 0, 1);
    g->addWidget(ld, 1, 0);
    g->addWidget(*delay, 1, 1);
    return panel;
}

// Both ways, without running in circles: a spin box only emits on a change.
void mirror(QObject* context, QSpinBox* a, QSpinBox* b)
{
    // QSpinBox::valueChanged is overloaded in Qt 5, so the int form has to be picked by name
    // before its address can be taken.
    const auto changed = QOverload<int>::of(&QSpinBox::valueChanged);
    // The context object bounds the life of the connection: once it is destroyed the lambda is no
    // longer called.
    CHECKED_CONNECT(a, changed, context, [b](int v) { b->setValue(v); });
    CHECKED_CONNECT(b, changed, context, [a](int v) { a->setValue(v); });
}

// The same scheme for check boxes. toggled() fires only when the state flips: a click on a sets b,
// b sets a to the state it already has, and the chain ends there.
void mirror(QObject* context, QCheckBox* a, QCheckBox* b)
{
    CHECKED_CONNECT(a, &QCheckBox::toggled, context, [b](bool v) { b->setChecked(v); });
    CHECKED_CONNECT(b, &QCheckBox::toggled, context, [a](bool v) { a->setChecked(v); });
}

} // namespace

// Must run before createBreakInMenu(), which reads the spin boxes, check boxes and second macro
// action made here, and before connectCwControls(). m_buttonSpeed must already exist, as the
// finished menu is attached to it.
void tarvReceiverWindow::createCwMenu()
{
    m_menuBreakIn = new QMenu(this);
    m_menuBreakIn->setObjectName(QStringLiteral("MenuBreakIn"));

    auto* panel = new QWidget();
    QGridLayout* g = grid(panel, 6, 4);
    struct Row
    {
        const char* text;
        const char* name;
        int min, max, value;
        const char* suffix;
        // Address of the member that receives the new spin box; the loop below fills all seven
        // members from the table.
        QSpinBox** box;
    };
    const Row rows[] = {
        {"BreakIn:", "LabelBreakInValue", 1, 1000, 100, " ms", &m_spinBreakIn},
        {"Pitch:", "LabelCwPitch", 0, 1500, 1000, " Hz", &m_spinPitch},
        {"PTT Delay:", "LabelCwBreakInWidth", 0, 50, 0, " ms", &m_spinPttDelay},
        {"Dot:", "LabelCwBreakInWidth", 60, 140, 100, " % ", &m_spinDot},
        {"Dash:", "LabelCwBreakInWidth", 200, 500, 300, " % ", &m_spinDash},
        {"Pause:", "LabelCwBreakInWidth", 60, 140, 100, " % ", &m_spinPause},
        {"Ramp:", "LabelCwBreakInRamp", 0, 25, 5, " ms", &m_spinRamp},
    };
    int r = 0;
    for (const Row& row : rows) {
        auto* label = new QLabel(QLatin1String(row.text), this);
        label->setObjectName(QLatin1String(row.name));
        *row.box = makeSpin(this, row.min, row.max, row.value, QLatin1String(row.suffix));
        g->addWidget(label, r, 0);
        g->addWidget(*row.box, r, 1);
        ++r;
    }
    m_menuBreakIn->addAction(widgetAction(this, panel));
    // Iambic is the one keyer option that starts switched on; the break-in menu copies this state
    // when it builds its own box.
    m_checkIambic = new QCheckBox(QStringLiteral("Iambic"), this);
    m_checkIambic->setChecked(true);
    m_menuBreakIn->addAction(widgetAction(this, m_checkIambic));
    m_checkReverse = new QCheckBox(QStringLiteral("Reverse paddle"), this);
    m_menuBreakIn->addAction(widgetAction(this, m_checkReverse));
    m_checkTypeB = new QCheckBox(QStringLiteral("Type B"), this);
    m_menuBreakIn->addAction(widgetAction(this, m_checkTypeB));
    m_menuBreakIn->addSeparator();
    m_actionMacros1 = widgetAction(
        this, macroPanel(this, "LbCwMakrosSpeed", "LbCwMakrosDelay", &m_spinMacroSpeed1, &m_spinMacroDelay1));
    m_menuBreakIn->addAction(m_actionMacros1);
    // This second macro panel is created here but not added to this menu; createBreakInMenu() puts
    // it into the other one. connectCwControls() later ties its boxes to those of the first panel.
    m_actionMacros2 = widgetAction(
        this, macroPanel(this, "LbCwMacrosSpeed", "LbCwMacrosDelay", &m_spinMacroSpeed2, &m_spinMacroDelay2));
    m_buttonSpeed->setMenu(m_menuBreakIn);

    // The break-in state of the CW record; shown by the break-in button only.
    m_checkBreakIn = new QCheckBox(QStringLiteral("BreakIn"), this);
    // The returned action is dropped and goes into no menu, so the check box never appears to the
    // user. It only holds the state, which connectCwControls() ties to m_buttonBreakIn in both
    // directions.
    widgetAction(this, m_checkBreakIn);
    m_checkBreakIn->hide();
}

// Builds a second set of the keyer controls, because the widgets of the first menu cannot be shown
// in two places. Each control with a twin is mirrored to it, so either menu can be used to edit
// the same setting.
void tarvReceiverWindow::createBreakInMenu()
{
    m_menuBreakInButton = new QMenu(this);
    auto* panel = new QWidget();
    QGridLayout* g = grid(panel, 6, 4);
    struct Row
    {
        const char* text;
        int min, max, value;
        const char* suffix;
        // The matching box from createCwMenu(), or null where there is none. The table copies the
        // pointers as they are now, so those boxes must exist by this time.
        QSpinBox* twin;
    };
    // Speed has to stay the first row, since the code after the loop takes the first box of
    // m_breakInTwins as the speed box.
    const Row rows[] = {
        {"Speed:", 1, 60, 30, " wpm", nullptr},
        {"BreakIn:", 1, 1000, 100, " ms", m_spinBreakIn},
        {"PTT Delay:", 0, 1000, 20, " ms", m_spinPttDelay},
        {"Pitch:", 0, 1500, 1000, "", m_spinPitch},
        {"Dot:", 60, 140, 100, " % ", m_spinDot},
        {"Dash:", 200, 500, 300, " % ", m_spinDash},
        {"Pause:", 60, 140, 100, " % ", m_spinPause},
        {"Ramp:", 0, 25, 5, "", m_spinRamp},
    };
    m_breakInTwins.clear();
    int r = 0;
    for (const Row& row : rows) {
        g->addWidget(new QLabel(QLatin1String(row.text), this), r, 0);
        // The starting value is set before the box is mirrored, and mirror() passes on later
        // changes only. A new default therefore has to be entered in the tables of both menus.
        QSpinBox* box = makeSpin(this, row.min, row.max, row.value, QLatin1String(row.suffix));
        g->addWidget(box, r, 1);
        m_breakInTwins << box;
        if (row.twin)
            mirror(this, box, row.twin);
        ++r;
    }
    m_spinBreakInSpeed = m_breakInTwins.first();
    // The speed box pairs with the CW speed slider instead of a spin box. Both emit only when
    // their value really changes, so this pair of connections settles after one round.
    CHECKED_CONNECT(m_spinBreakInSpeed, QOverload<int>::of(&QSpinBox::valueChanged), m_sliderCwSpeed,
                    &QSlider::setValue);
    CHECKED_CONNECT(m_sliderCwSpeed, &QSlider::valueChanged, m_spinBreakInSpeed, &QSpinBox::setValue);
    m_menuBreakInButton->addAction(widgetAction(this, panel));

    m_breakInChecks.clear();
    const std::pair<const char*, QCheckBox*> checks[] = {
        {"Iambic", m_checkIambic}, {"Type B", m_checkTypeB}, {"Reverse paddle", m_checkReverse}};
    for (const auto& [text, twin] : checks) {
        auto* box = new QCheckBox(QLatin1String(text), this);
        // Copied before mirroring, because mirror() does not align the starting states. Without it
        // the Iambic box would open unchecked while its twin is checked, until one of them was
        // toggled.
        box->setChecked(twin->isChecked());
        mirror(this, box, twin);
        m_breakInChecks << box;
        m_menuBreakInButton->addAction(widgetAction(this, box));
    }
    m_menuBreakInButton->addSeparator();
    m_menuBreakInButton->addAction(m_actionMacros2);
    m_buttonBreakInMenu->setMenu(m_menuBreakInButton);
}

// Creates the controls of three NFM tools on one pattern: a checkable button that switches the
// tool, a second button that opens its menu, and a layout holding the two side by side. No signals
// are connected here.
void tarvReceiverWindow::createNfmMenus()
{
    // CTCSS.
    m_buttonCtcss = new QPushButton(tr("CTCSS"), this);
    m_buttonCtcss->setObjectName(QStringLiteral("ButtonCTCSSEnable"));
    m_buttonCtcss->setCheckable(true);
    m_buttonCtcssMenu = new QPushButton(this);
    m_buttonCtcssMenu->setObjectName(QStringLiteral("ButtonCTCSSMenu"));
    // This layout is not installed on a widget here, so it has no owner until other code places
    // it; the buttons in it stay children of the window meanwhile. The same holds for the repeater
    // and burst tone layouts below.
    m_layCtcss = new QHBoxLayout();
    m_layCtcss->setObjectName(QStringLiteral("LayCTCSS"));
    m_layCtcss->setContentsMargins(0, 0, 0, 0);
    m_layCtcss->setSpacing(0);
    m_layCtcss->addWidget(m_buttonCtcss);
    m_layCtcss->addWidget(m_buttonCtcssMenu);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("MenuCTCSS"));
    auto* tones = new QWidget();
    QGridLayout* g = grid(tones, 6, 4);
    m_labelRxTone = new QLabel(tr("RX Tone (Hz):"), this);
    m_labelTxTone = new QLabel(tr("TX Tone (Hz):"), this);
    m_labelCtcssLevel = new QLabel(tr("CTCSS Level:"), this);
    m_labelCtcssLevel->setFont(font());
    // The position in this list is the tone id: setToneCTCSS() uses one number both as the combo
    // box index and as the id for m_ctcss. Sorting or filtering the entries here would select
    // other tones.
    const QStringList list = Kestrova::CTCSS_Obj::getListCTCSS();
    for (QComboBox** box : {&m_rxTone, &m_txTone}) {
        *box = new QComboBox(this);
        (*box)->setObjectName(QStringLiteral("CTCSS_ToneId"));
        (*box)->addItems(list);
    }
    m_spinCtcssLevel = makeSpin(this, 10, 100, 100, QStringLiteral(" %"));
    m_spinCtcssLevel->setObjectName(QStringLiteral("SpinBoxCTCSS_Level"));
    g->addWidget(m_labelRxTone, 0, 0);
    g->addWidget(m_rxTone, 0, 1);
    g->addWidget(m_labelTxTone, 1, 0);
    g->addWidget(m_txTone, 1, 1);
    g->addWidget(m_labelCtcssLevel, 2, 0);
    g->addWidget(m_spinCtcssLevel, 2, 1);
    menu->addAction(widgetAction(this, tones));
    auto* modes = new QWidget();
    auto* modeLayout = new QHBoxLayout(modes);
    modeLayout->setSpacing(4);
    modeLayout->setContentsMargins(4, 4, 4, 4);
    m_groupCtcssMode = new QButtonGroup(this);
    m_groupCtcssMode->setExclusive(true);
    // The order matters, as the index becomes the button id. onCtcssModeChanged() compares that id
    // with the NfmSync mode number and looks the button up by it, so texts and mode numbers must
    // stay in step.
    const QString modeTexts[3] = {tr("RX / TX"), tr("RX Only"), tr("TX Only")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(modeTexts[i], this);
        b->setObjectName(QStringLiteral("ButtonCTCSSMode"));
        b->setCheckable(true);
        m_groupCtcssMode->addButton(b, i);
        modeLayout->addWidget(b);
        m_buttonCtcssModes[i] = b;
    }
    // An exclusive group still starts with nothing checked, and checkedId() would return -1.
    // Checking the first button gives the group a valid mode from the start.
    m_buttonCtcssModes[0]->setChecked(true);
    menu->addAction(widgetAction(this, modes));
    m_buttonCtcssMenu->setMenu(menu);

    // Repeater shift.
    m_buttonRptr = new QPushButton(tr("RPTR"), this);
    m_buttonRptr->setObjectName(QStringLiteral("ButtonRPTREnable"));
    m_buttonRptr->setCheckable(true);
    m_buttonRptrMenu = new QPushButton(this);
    m_buttonRptrMenu->setObjectName(QStringLiteral("ButtonRPTRMenu"));
    m_layRptr = new QHBoxLayout();
    m_layRptr->setObjectName(QStringLiteral("LayRPTR"));
    m_layRptr->setContentsMargins(0, 0, 0, 0);
    m_layRptr->setSpacing(0);
    m_layRptr->addWidget(m_buttonRptr);
    m_layRptr->addWidget(m_buttonRptrMenu);
    auto* rptrMenu = new QMenu(this);
    auto* shiftPanel = new QWidget();
    auto* shiftLayout = new QHBoxLayout(shiftPanel);
    shiftLayout->setContentsMargins(4, 4, 4, 4);
    shiftLayout->setSpacing(4);
    m_labelShift = new QLabel(tr("Shift:"), this);
    m_spinShift = new QDoubleSpinBox(this);
    // Range before value again: a new QDoubleSpinBox ends at 99.99 and would cut 600 down to that.
    // The value is in kHz and may be negative, which puts VFO B below VFO A: with A at 145600000
    // Hz and a shift of -600, updateStateRPTR() sets B to 145000000 Hz.
    m_spinShift->setRange(-90000.0, 90000.0);
    m_spinShift->setValue(600.0);
    m_spinShift->setSuffix(QStringLiteral(" ") + tr("kHz"));
    shiftLayout->addWidget(m_labelShift);
    shiftLayout->addWidget(m_spinShift);
    QWidgetAction* shiftAction = widgetAction(this, shiftPanel);
    shiftAction->setObjectName(QStringLiteral("WgtActCompressor"));
    rptrMenu->addAction(shiftAction);
    m_buttonRptrMenu->setMenu(rptrMenu);

    // Burst tone.
    m_buttonBurst = new QPushButton(tr("BT"), this);
    m_buttonBurst->setObjectName(QStringLiteral("ButtonBurstToneEnable"));
    m_buttonBurst->setCheckable(true);
    m_buttonBurstMenu = new QPushButton(this);
    m_buttonBurstMenu->setObjectName(QStringLiteral("ButtonBurstToneMenu"));
    m_layBurst = new QHBoxLayout();
    m_layBurst->setObjectName(QStringLiteral("LayBurstTone"));
    m_layBurst->setContentsMargins(0, 0, 0, 0);
    m_layBurst->setSpacing(0);
    m_layBurst->addWidget(m_buttonBurst);
    m_layBurst->addWidget(m_buttonBurstMenu);
    auto* burstMenu = new QMenu(this);
    auto* burstPanel = new QWidget();
    QGridLayout* bg = grid(burstPanel, 4, 4);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_labelBurstTimeout = new QLabel(tr("Timeout:"), this);
    m_labelBurstFreq = new QLabel(tr("Frequency:"), this);
    m_labelBurstDeviation = new QLabel(tr("Deviation:"), this);
    m_labelRemainTx = new QLabel(tr("Remain in TX:"), this);
    for (QLabel* l : {m_labelBurstTimeout, m_labelBurstFreq, m_labelBurstDeviation, m_labelRemainTx})
        l->setAlignment(right);
    // Milliseconds, passed unchanged to the burst timer by setBurstTone(); at the default the tone
    // ends after 0.8 s.
    m_spinBurstTimeout = makeSpin(this, 100, 3000, 800, QStringLiteral(" ") + tr("ms"));
    m_spinBurstFreq = makeSpin(this, 100, 2500, 1750, QStringLiteral(" ") + tr("Hz"));
    m_spinBurstDeviation = makeSpin(this, 1000, 12500, 2400, QStringLiteral(" ") + tr("Hz"));
    // Read when the burst times out: left unchecked, timeoutBurstTone() also releases MOX;
    // checked, the transmission goes on after the tone.
    m_checkRemainTx = new QCheckBox(this);
    bg->addWidget(m_labelBurstTimeout, 0, 0);
    bg->addWidget(m_spinBurstTimeout, 0, 1);
    bg->addWidget(m_labelBurstFreq, 1, 0);
    bg->addWidget(m_spinBurstFreq, 1, 1);
    bg->addWidget(m_labelBurstDeviation, 2, 0);
    bg->addWidget(m_spinBurstDeviation, 2, 1);
    bg->addWidget(m_labelRemainTx, 3, 0);
    bg->addWidget(m_checkRemainTx, 3, 1);
    // Hidden explicitly, so opening the menu does not bring the row back. The box is still in use:
    // setBurstTone() reads it on every press, so its starting value of 2400 goes out with the
    // frequency unless code changes it.
    m_labelBurstDeviation->hide();
    m_spinBurstDeviation->hide();
    QWidgetAction* burstAction = widgetAction(this, burstPanel);
    burstAction->setObjectName(QStringLiteral("WgtActCompressor"));
    burstMenu->addAction(burstAction);
    m_buttonBurstMenu->setMenu(burstMenu);
}

// Call after both menus have been created, since it dereferences widgets from createCwMenu() and
// the macro boxes of both panels.
void tarvReceiverWindow::connectCwControls()
{
    // These two connections keep the hidden check box and the visible button equal, whichever is
    // set first. toggled() stays silent when the state is unchanged, which stops the loop.
    CHECKED_CONNECT(m_checkBreakIn, SIGNAL(toggled(bool)), m_buttonBreakIn, SLOT(setChecked(bool)));
    CHECKED_CONNECT(m_buttonBreakIn, SIGNAL(toggled(bool)), m_checkBreakIn, SLOT(setChecked(bool)));
    // Connected after the line above, so the hidden check box already has the new state when the
    // signal goes out.
    CHECKED_CONNECT(m_buttonBreakIn, &QPushButton::toggled, this, [this](bool) { emit cwWarningChanged(m_trx); });

    const auto spin = QOverload<int>::of(&QSpinBox::valueChanged);
    connectCwHandlers();

    // A CW parameter changed in this window goes to the shared CwSync object, and its change
    // signal comes back to setCwParam(). Each window connected this way hears the others through
    // that one object.
    CHECKED_CONNECT(this, &tarvReceiverWindow::cwParamChanged, CwSync::instance(), &CwSync::setCwParam);
    CHECKED_CONNECT(CwSync::instance(), &CwSync::cwParamChanged, this, &tarvReceiverWindow::setCwParam);

    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    // Capturing tci by reference is sound because tci is also the context object: the connection
    // goes when it does. The cast to unsigned cannot wrap, as the box starts at 1.
    CHECKED_CONNECT(m_spinMacroSpeed1, spin, &tci, [&tci](int v) { tci.setCwMakrosSpeed(unsigned(v)); });
    // A plain connect is used because its return value is kept. The handles in m_sharedConnections
    // let these links to the shared TCI state be cut one by one, without touching other
    // connections.
    m_sharedConnections << connect(&tci, &Kestrova::TciTrxState::cwMakrosSpeedChanged, m_spinMacroSpeed1,
                                   [this](uint v) { m_spinMacroSpeed1->setValue(int(v)); });
    CHECKED_CONNECT(m_spinMacroDelay1, spin, &tci, [&tci](int v) { tci.setCwMakrosDelay(unsigned(v)); });
    m_sharedConnections << connect(&tci, &Kestrova::TciTrxState::cwMakrosDelayChanged, m_spinMacroDelay1,
                                   [this](uint v) { m_spinMacroDelay1->setValue(int(v)); });
    // Only the first pair of boxes talks to TCI. An edit in the second panel reaches it through
    // the mirror: box 2 sets box 1, whose change signal then updates the TCI state.
    mirror(this, m_spinMacroSpeed1, m_spinMacroSpeed2);
    mirror(this, m_spinMacroDelay1, m_spinMacroDelay2);
}
