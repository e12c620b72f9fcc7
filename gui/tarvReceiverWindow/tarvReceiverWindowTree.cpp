// The widget tree of the transceiver window: the tool rows, the band, scale
// and VFO area, the secondary tools with RIT and XIT, the panorama with its
// docks, and the connections the tree makes for its own widgets.

#include "tarvReceiverWindow.h"

#include "AntSwControlInd.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "CtcssControl.h"
#include "DriveControl.h"
#include "Equalizer.h"
#include "ExtMeter.h"
#include "FiltersWidgets.h"
#include "FlowLayout.h"
#include "Manager.h"
#include "ManagerLoader.h"
#include "MicrophoneControl.h"
#include "ModulationWidget.h"
#include "NumPad.h"
#include "Panorama.h"
#include "QRightClickButton.h"
#include "RadioNotchFilterWidget.h"
#include "SMeter.h"
#include "Scale.h"
#include "SignalAnalyzerGui.h"
#include "SpotServer.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "Transmitter.h"
#include "TrxControlViewMediator.h"
#include "recIndicator.h"
#include "sqlControl.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvVolumeControl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <functional>

namespace {

// Builds the window once: initGui() creates the support objects, then the controls group by group,
// then layoutTree() puts them into rows and connectTree() wires them. Many controls start without
// a parent and get one when a layout or dock takes them, so creating, placing and wiring must keep
// that order. Small event-filter helpers keep sizes right afterwards: the tool rows' height, the
// overlaid strip, the side spacers and the meter's share. Switches shared with TciTrxState are
// wired both ways and filtered by transceiver number; they settle because a button set to the
// state it already has stays silent.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, bool checkable)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(checkable);
    return b;
}

// With the default empty alignment the label keeps QLabel's own, left and vertically centred;
// passing the empty value on would clear that.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment align = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (align)
        l->setAlignment(align);
    return l;
}

// The range is set before the value because a slider clamps a value to the range in force. At this
// point nothing is connected yet, so the start value notifies nobody.
TarvSlider* makeSlider(QWidget* parent, const char* name, int min, int max, int value)
{
    auto* s = new TarvSlider(parent);
    s->setObjectName(QLatin1String(name));
    s->setOrientation(Qt::Horizontal);
    s->setSingleStep(1);
    s->setPageStep(1);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

// With an owner the layout is installed on that widget at once; with a null owner it stays free
// and must be added to another layout, which then owns it. The four numbers are the margins in the
// order left, top, right, bottom. A null name leaves the object unnamed.
template <class Layout>
Layout* makeLayout(QWidget* owner, const char* name, int l, int t, int r, int b, int spacing)
{
    auto* lay = owner ? new Layout(owner) : new Layout();
    if (name)
        lay->setObjectName(QLatin1String(name));
    lay->setContentsMargins(l, t, r, b);
    lay->setSpacing(spacing);
    return lay;
}

// The widget has no parent yet. The caller has to put it into a layout, a dock or another widget,
// which then owns it; until then it would be a window of its own if shown.
QWidget* makeContainer(const char* name)
{
    auto* w = new QWidget();
    if (name)
        w->setObjectName(QLatin1String(name));
    return w;
}

// Takes no room by itself and grows sideways into what its neighbours leave. The layout it is
// added to owns it, so each place needs a new one.
QSpacerItem* stretch()
{
    return new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Keeps the two stretches of the centred DSP row at least as wide as the
// RIT/XIT/AGC group on the left and the filter group on the right of the
// strip that lies over it, so that the row never runs under either group,
// however narrow the window is.
class SideReserve : public QObject
{
public:
    // Being a child of `left`, the helper dies with that widget. It only borrows the other
    // pointers: the spacers belong to `row`, so all of them have to live as long as the groups
    // send events. The direct update() sets the first reserve, since the filters report only later
    // changes.
    SideReserve(QWidget* left, QWidget* right, QSpacerItem* leftSpace, QSpacerItem* rightSpace, QLayout* row)
        : QObject(left), m_left(left), m_right(right), m_leftSpace(leftSpace), m_rightSpace(rightSpace), m_row(row)
    {
        left->installEventFilter(this);
        right->installEventFilter(this);
        update();
    }

    // Reacts to events that can change what a group would like to have, such as a button in it
    // being hidden or a new font. A plain resize is left out, because update() measures size hints
    // and not actual widths. The event is passed on in any case, so the groups still handle it
    // themselves.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            update();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void update()
    {
        // The groups' own margins and the row's spacing around them.
        const int leftWidth = m_left->sizeHint().width() + 2;
        const int rightWidth = m_right->sizeHint().width() + 2;
        // Nothing is done while both widths are unchanged, so the many layout requests of a normal
        // day do not make the row lay itself out again. For example, a left hint of 300 asks for a
        // spacer of 302; once it has that, the next request with the same hint ends here, provided
        // the right side is unchanged too.
        if (leftWidth == m_leftSpace->sizeHint().width() && rightWidth == m_rightSpace->sizeHint().width())
            return;
        m_leftSpace->changeSize(leftWidth, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_rightSpace->changeSize(rightWidth, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        // A layout caches its items' sizes, so changeSize() shows no effect until the row is
        // invalidated.
        m_row->invalidate();
    }

    QWidget* m_left;
    QWidget* m_right;
    QSpacerItem* m_leftSpace;
    QSpacerItem* m_rightSpace;
    QLayout* m_row;
};

// Keeps a widget laid over its parent exactly as large as the parent, however
// the parent's size comes about: the window's own resize, or a change of
// style sheet or density that alters the height of the rows while the window
// keeps its size.
class CoverParent : public QObject
{
public:
    // The cover must already have its parent, since both lines use it, and it should not be
    // managed by the parent's layout, which would set a size of its own. The first resize is done
    // by hand because the filter sees only later changes. The helper belongs to the cover and goes
    // with it.
    explicit CoverParent(QWidget* cover) : QObject(cover), m_cover(cover)
    {
        cover->parentWidget()->installEventFilter(this);
        cover->resize(cover->parentWidget()->size());
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The new size comes from the event itself. Only the size is set: the cover stays at its
        // position, which for a fresh child is the parent's top left corner.
        if (event->type() == QEvent::Resize && watched == m_cover->parentWidget())
            m_cover->resize(static_cast<QResizeEvent*>(event)->size());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_cover;
};

// Keeps a widget of wrapping rows as high as its rows need at its width
// (or as a floor asks): on every change of its rows (a control shown, hidden, moved or
// resized) and of its width, also while the window is hidden, when its own
// layout request would go unanswered and the window's layout would keep the
// rows at their old height (pressed together or cut off).
class HeightFollowsRows : public QObject
{
public:
    // Being a child of the rows' widget ties its lifetime to that widget and lets
    // setToolRowsFloor() find it among the children. The layout should be filled before this runs,
    // because apply() measures the rows at once and does nothing for a widget without a layout.
    explicit HeightFollowsRows(QWidget* rows) : QObject(rows), m_rows(rows)
    {
        setObjectName(QStringLiteral("HeightFollowsRows"));
        rows->installEventFilter(this);
        apply();
    }

    // The least height, until the width changes; 0: what the rows need.
    void setFloor(int height)
    {
        // A negative height counts as 0, which means no floor. If the width has changed since the
        // last run, apply() drops the new floor straight away, so a floor has to be set after the
        // width it is meant for.
        m_floor = qMax(0, height);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Setting the height can itself cause a resize or a layout request and so bring control
        // back here. That ends by itself, as apply() changes nothing once height and geometry fit.
        if (watched == m_rows && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize ||
                                  event->type() == QEvent::Show))
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    // Measures the rows at the present width, fixes the widget to that height or to the floor if
    // it is higher, and then places the rows in it. For example, rows needing 52 with no floor
    // give 52, and a floor of 80 gives 80; when the width then changes, the floor is forgotten and
    // the height is again what the rows need.
    void apply()
    {
        QLayout* layout = m_rows->layout();
        if (!layout)
            return;
        // Laid out again at once, so that the next change asks again.
        layout->activate();
        // A floor holds at the width it was set for; a new width lays the
        // rows out afresh.
        const int width = m_rows->width();
        if (width != m_width) {
            m_width = width;
            m_floor = 0;
        }
        // The layout can answer with a negative number when it has no height for a width; that is
        // taken as 0. The floor can raise the result but never lower it.
        const int height = qMax(m_floor, qMax(0, layout->totalHeightForWidth(width)));
        // Both limits are compared because a fixed height sets both. Skipping an equal height is
        // what stops the chain of resize, filter and apply().
        if (m_rows->minimumHeight() != height || m_rows->maximumHeight() != height)
            m_rows->setFixedHeight(height);
        // The rows placed in the height they now have: a hidden widget takes
        // its new size without a resize event, and its layout would keep the
        // rows where the old height put them (the lower row pushed down and
        // cut off by the row below) until something else lays them out.
        if (layout->geometry() != m_rows->contentsRect())
            layout->setGeometry(m_rows->contentsRect());
    }

    QWidget* m_rows;
    // No real width is -1, so the first run of apply() always takes the branch that records the
    // width.
    int m_width = -1;
    int m_floor = 0;
};

// Runs `apply` once after VFO A or the left part of the frequency strip has
// changed its width, since the S-meter's share of the strip depends on both.
class StripWatch : public QObject
{
public:
    // The owner keeps the helper alive; the callable is moved in and is run later, so whatever it
    // captures must live as long as the owner does.
    StripWatch(QObject* owner, std::function<void()> apply) : QObject(owner), m_apply(std::move(apply)) {}

    // Can be called for several widgets. They share one pending flag, so changes in all of them
    // still lead to a single run.
    void watch(QWidget* widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first resize starts a zero timer, and those that follow before it fires are covered
        // by the same run: five resizes in one layout pass call `apply` once, after control is
        // back in the event loop. Calling it directly would change sizes in the middle of the
        // layout pass that is sending these events.
        if (event->type() == QEvent::Resize && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the call, so a resize caused by `apply` itself can schedule
                // another run instead of being lost.
                m_pending = false;
                m_apply();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_apply;
    bool m_pending = false;
};

} // namespace

// Before layoutTree() there are no rows and the call has no effect. The helper class carries no
// Q_OBJECT macro, so Qt's own casts cannot tell it from a plain QObject; dynamic_cast picks it out
// from the buttons and layouts that are also children. A height of 0 gives the rows back their
// natural height.
void tarvReceiverWindow::setToolRowsFloor(int height)
{
    if (!m_manageTools)
        return;
    for (QObject* o : m_manageTools->children())
        if (auto* follow = dynamic_cast<HeightFollowsRows*>(o))
            follow->setFloor(height);
}

// Runs once, before any other method touches the controls. The squelch control is made ahead of
// the CTCSS control because the latter gets a bare pointer to it, and so the squelch control has
// to outlive it as well.
void tarvReceiverWindow::initGui()
{
    // Support objects before any widget.
    m_antInd = std::make_unique<AntSwControlInd>();
    m_bandStack = std::make_unique<BandStack>();
    m_bandStackTimer = std::make_unique<QTimer>();
    // Only the interval is set. The timer is started by setStart(), once the window's state has
    // been sent.
    m_bandStackTimer->setInterval(200);
    m_start = false;
    m_sqlControl = std::make_unique<sqlControl>();
    m_ctcss = std::make_unique<CtcssControl>(int(m_trx), m_command, m_sqlControl.get());
    m_volumeControl = std::make_unique<tarvVolumeControl>(m_command, m_trx, m_loader);
    m_volumeControl->setEnableB(false);

    DeviceManagerAbstract* hub = m_loader->getManager();
    // The cast is unchecked: the loader's manager really has to be a Manager object, or using the
    // microphone control is undefined.
    m_micControl = new MicrophoneControl(static_cast<Manager*>(hub));
    m_micControl->setParent(this);
    m_modulation = new ModulationWidget();
    m_bandWidget = new BandWidget();
    m_filters = new FiltersWidgets(this);
    m_notch = new RadioNotchFilterWidget(this);

    // Later steps use what earlier ones made. The tool rows put m_notch, created just above, into
    // a menu; the panorama is handed to VFO A's scale from the band area; the docks need the
    // panorama's window and the S-meter. layoutTree() creates the RIT and XIT controls itself,
    // which is why connectTree() can only follow it.
    createToolRows();
    createBandArea();
    createSecondaryTools();
    createPanoramaArea();
    createCwMenu();
    createNfmMenus();
    createDocks();
    createBreakInMenu();
    layoutTree();
    connectTree();
    connectCwControls();
    m_buttonBurst->setVisible(true);
    m_buttonBurstMenu->setVisible(true);
}

// Only creates the controls and gives them their start state; their places are decided in
// layoutTree() and their signals in connectTree(). A value set here therefore reaches no slot of
// the window. m_notch must exist already.
void tarvReceiverWindow::createToolRows()
{
    m_buttonMox = makeButton(this, "ButtonMox", tr("MOX"), true);
    m_buttonTone = makeButton(this, "ButtonTone", tr("Tune"), true);
    m_buttonEq = makeButton(this, "ButtonEq", tr("EQ"), true);
    m_buttonMixer = makeButton(this, "ButtonMixer", tr("Mixer"), true);
    m_buttonVac = makeButton(this, "ButtonVac", tr("VAC"), true);
    m_buttonMute = makeButton(this, "ButtonMuteRx", tr("Mute"), true);
    m_buttonVox = makeButton(this, "ButtonVox", tr("VOX"), true);
    m_buttonEiBi = makeButton(this, "ButtonEiBi", QString(), false);
    m_buttonEiBi->setIcon(QIcon(QStringLiteral("://resource/spot_clear.PNG")));
    m_buttonEiBi->setToolTip(tr("Delete all spots"));
    m_buttonIq = makeButton(this, "ButtonIQ", tr("IQ"), true);
    m_buttonIq->setIcon(QIcon(QStringLiteral(":resource/wave/rec_off.png")));
    // A null name leaves this button with an empty object name, so a style sheet or search by name
    // does not reach it.
    m_buttonStereo = makeButton(this, nullptr, QStringLiteral("Stereo"), true);
    m_buttonSql = makeButton(this, "ButtonSql", tr("SQL"), true);
    m_buttonMic = makeButton(this, "ButtonMic", tr("Mic"), true);
    m_buttonMic->setChecked(false);
    m_buttonMic->hide(); // placed and shown by reinitGui()
    m_buttonSpeed = makeButton(this, "ButtonSpeed", tr("Speed:"), true);
    // Both line-out buttons carry one object name, so a style rule by name covers the pair. A
    // search by that name returns just one of them, so code has to use the members to tell them
    // apart.
    m_buttonLineoutCard = makeButton(this, "ButtonLineout", QString(), true);
    m_buttonLineoutCard->setIcon(QIcon(QStringLiteral("://resource/mainWindow/audiowave.png")));
    m_buttonLineoutCard->setIconSize(QSize(24, 24));
    m_buttonLineoutFile = makeButton(this, "ButtonLineout", QString(), true);
    m_buttonLineoutFile->setIcon(QIcon(QStringLiteral("://resource/mainWindow/lineout.png")));
    m_buttonLineoutFile->setIconSize(QSize(24, 24));
    m_buttonRnf = makeButton(this, "ButtonRNF", tr("RNF"), false);
    m_menuRnf = new QMenu(this);
    m_menuRnf->setObjectName(QStringLiteral("MenuRNF"));
    // A widget action lets the menu show a whole panel instead of a text entry. The action takes
    // over the panel, so m_notch must not be placed in a layout as well.
    auto* rnfAction = new QWidgetAction(this);
    rnfAction->setDefaultWidget(m_notch);
    m_menuRnf->addAction(rnfAction);
    m_buttonRnf->setMenu(m_menuRnf);

    // This button tells left from right clicks: connectTree() sends its right toggles to
    // changedVoicePlay() and its left ones to changedTxVoicePlay(). It has no parent until the
    // second tool row takes it.
    m_buttonVoicePlay = new QRightClickButton();
    m_buttonVoicePlay->setObjectName(QStringLiteral("ButtonVoicePlay"));
    m_buttonVoicePlay->setCheckable(true);
    m_buttonVoiceRec = makeButton(this, "ButtonVoiceRec", QString(), true);
    m_buttonVoiceRec->setIcon(QIcon(QStringLiteral("://resource/mainWindow/rec_unpress.png")));
    m_buttonTransmitter = makeButton(this, "ButtonTransmitter", QStringLiteral("PROC"), true);
    m_buttonTransmitter->setToolTip(tr("Transmitter signal processing"));
    // It shares its object name with the break-in menu button below, and so any style rule by that
    // name. Its menu is attached in createDocks(), since the Transmitter object that supplies it
    // does not exist yet.
    m_buttonTxProfiles = makeButton(this, "ButtonBreakInMenu", QString(), false);
    m_buttonFullScreen = makeButton(this, "ButtonFullScreen", QString(), true);
    m_buttonFullScreen->setIcon(QIcon(QPixmap(QStringLiteral(":/resource/fullscreen.png"))));
    m_buttonFullScreen->setVisible(false);
    m_buttonBreakIn = makeButton(this, "ButtonBreakInEnable", QStringLiteral("BreakIn"), true);
    m_buttonBreakInMenu = makeButton(this, "ButtonBreakInMenu", QString(), false);

    m_labelRf = makeLabel(this, "LabelRf", tr("RF:"));
    m_labelDrive = makeLabel(this, "LabelDrive", tr("Drive:"));
    m_labelToneDrive = makeLabel(this, "LabelToneDrive", tr("Tune:"));
    // The figures are minimum, maximum and start value. initStates() divides the drive and tune
    // values by their maximum to get a fraction, so that maximum must not become 0; at the start
    // values drive gives 0.5 and tune 0.1.
    m_sliderRf = makeSlider(this, "SliderRf", -20, 120, 80);
    m_sliderDrive = makeSlider(this, "SliderDrive", 0, 100, 50);
    m_sliderToneDrive = makeSlider(this, "SliderToneDrive", 0, 100, 10);
    m_sliderCwSpeed = makeSlider(this, "SliderCwSpeed", 1, 60, 30);

    // Each indicator is given its button, so the buttons have to be created first.
    m_recIq = std::make_unique<recIndicator>(m_buttonIq, QIcon(QStringLiteral(":resource/wave/rec_off.png")),
                                             QIcon(QStringLiteral("://resource/wave/rec_disable.png")));
    m_recVoice = std::make_unique<recIndicator>(m_buttonVoiceRec,
                                                QIcon(QStringLiteral("://resource/mainWindow/rec_unpress.png")),
                                                QIcon(QStringLiteral("://resource/wave/rec_disable.png")));
}

// The scales, the four VFO copy and sub-receiver buttons and the S-meter are made without a parent
// here and must all be placed by layoutTree(). createPanoramaArea() and createDocks() rely on the
// scale and the meter made here.
void tarvReceiverWindow::createBandArea()
{
    m_splitter1 = makeContainer("WidgetSplitter1");

    m_scaleA = new Scale(false, nullptr);
    m_scaleA->setObjectName(QStringLiteral("ScaleVFOA"));
    m_scaleA->setBottomMargin(5);
    // The font comes before the width, because the digits' minimum width is asked for below. With
    // a hint of 240 the scale becomes 240 wide; with 180 it stays at 216.
    m_scaleA->setFontSize(55, false, true);
    // 216 pixels, or what its digits need in the segment face: the strip
    // must not see it grow after its first layout, or the S-meter (which
    // takes its width from what is left) would run over it.
    m_scaleA->setFixedWidth(qMax(216, m_scaleA->minimumSizeHint().width()));
    m_scaleB = new Scale(false, nullptr);
    m_scaleB->setObjectName(QStringLiteral("ScaleVFOB"));
    m_scaleB->setVisibleQuickMenu(false);
    m_scaleB->setFontSize(34, false, true);

    m_buttonVfoTxA = makeButton(this, "ButtonVfoTx", tr("TX"), true);
    m_buttonVfoTxB = makeButton(this, "ButtonVfoTx", tr("TX"), true);
    m_groupVfoTx = new QButtonGroup(this);
    m_groupVfoTx->setObjectName(QStringLiteral("GroupVfoTx"));
    m_groupVfoTx->setExclusive(true);
    // The ids 0 and 1 are the argument changedTxFilter() gets on a click: 0 for VFO A and 1 for
    // VFO B, the same numbers initStates() passes when it restores the saved choice. Changing them
    // here would swap the transmitting VFO there.
    m_groupVfoTx->addButton(m_buttonVfoTxA, 0);
    m_groupVfoTx->addButton(m_buttonVfoTxB, 1);
    m_labelStack = makeLabel(this, "LabelStackIcon", QStringLiteral("1"), Qt::AlignBottom | Qt::AlignHCenter);
    m_buttonIfOnly = makeButton(this, "ButtonMoveIfOnly", tr("IF"), true);
    m_buttonIfOnly->setVisible(false);
    m_buttonAToB = makeButton(nullptr, "ButtonVfoAToVfoB", tr("A->B"), false);
    m_buttonBToA = makeButton(nullptr, "ButtonVfoAFromVfoB", tr("B->A"), false);
    m_buttonSwap = makeButton(nullptr, "ButtonVfoAReplaceVfoB", tr("B<->A"), false);
    m_buttonRx2 = makeButton(nullptr, "ButtonRx2", tr("SubRX"), true);
    // The two band groups are created empty at this point. Their buttons' ids are what
    // changedGlobalBand() and changedGlobalBandB() receive.
    m_groupGlobalBand = new QButtonGroup(this);
    m_groupGlobalBand->setObjectName(QStringLiteral("ReceiverWindowGroupGlobalBand"));
    m_groupGlobalBandB = new QButtonGroup(this);
    m_groupGlobalBandB->setObjectName(QStringLiteral("ReceiverWindowGroupGlobalBandVfoB"));
    m_buttonLock = makeButton(this, "ButtonLockAll", tr("LOCK"), true);
    m_buttonAddToMem = makeButton(this, "ButtonAddToMem", tr("SAVE"), false);
    m_buttonNumPad = makeButton(this, "ButtonNumPad", tr("SET"), false);
    m_numPad = new NumPad();
    auto* padMenu = new QMenu(this);
    auto* padAction = new QWidgetAction(this);
    padAction->setDefaultWidget(m_numPad);
    padMenu->addAction(padAction);
    m_buttonNumPad->setMenu(padMenu);

    m_labelRxAnt = makeLabel(this, "LbRxAntInd", QStringLiteral("RX HF"), Qt::AlignRight | Qt::AlignVCenter);
    m_labelTxAnt = makeLabel(this, "LbTxAntInd", QStringLiteral("TX HF"), Qt::AlignRight | Qt::AlignVCenter);
    // Makes one antenna box. The HF and VHF boxes of a direction share an object name and, in
    // layoutTree(), one cell of the grid, so normally one of the two is to be visible; the VHF
    // pair starts hidden and empty.
    auto antBox = [this](const char* name, bool withItem) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setMaxVisibleItems(10);
        if (withItem)
            box->addItem(QStringLiteral("A2"));
        return box;
    };
    m_rxAntHf = antBox("CbRxAntWindow", true);
    m_txAntHf = antBox("CbTxAntWindow", true);
    m_rxAntVhf = antBox("CbRxAntWindow", false);
    m_txAntVhf = antBox("CbTxAntWindow", false);
    m_rxAntVhf->setVisible(false);
    m_txAntVhf->setVisible(false);

    m_smeter = new SMeter(nullptr, false, nullptr);
    m_smeter->setObjectName(QStringLiteral("SMeter"));
}

// Creates the filter, AGC, step and profile controls. RIT and XIT are not among them: layoutTree()
// makes those together with their menus.
void tarvReceiverWindow::createSecondaryTools()
{
    m_buttonProfilePrev = makeButton(this, "ButtonProffilePrev", QString(), false);
    m_buttonProfilePrev->setIcon(QIcon(QPixmap(QStringLiteral(":resource/mainWindow/left.png"))));
    m_buttonProfilePrev->setVisible(false);
    m_buttonProfileNext = makeButton(this, "ButtonProffileNext", QString(), false);
    m_buttonProfileNext->setIcon(QIcon(QPixmap(QStringLiteral(":resource/mainWindow/right.png"))));
    m_buttonProfileNext->setVisible(false);
    m_comboProfile = new QComboBox(this);
    m_comboProfile->setObjectName(QStringLiteral("ComboBoxProffile"));
    m_comboProfile->setEditable(true);
    m_comboProfile->setMaxCount(20);
    m_comboProfile->setMaxVisibleItems(20);
    m_comboProfile->setInsertPolicy(QComboBox::InsertAtBottom);
    m_comboProfile->setVisible(false);

    m_labelAgc = makeLabel(this, "LabelAgc", tr("AGC:"), Qt::AlignRight | Qt::AlignVCenter);
    m_comboAgc = new QComboBox(this);
    m_comboAgc->setObjectName(QStringLiteral("ComboBoxAgc"));
    m_comboAgc->setMaxCount(10);
    m_comboAgc->setMaxVisibleItems(10);
    m_labelStep = makeLabel(this, "LabelVfoStep", tr("Step:"), Qt::AlignRight | Qt::AlignVCenter);
    m_comboStep = new QComboBox(this);
    // The step box has the same object name as the AGC box, so both take the same style rule, and
    // a search by that name cannot tell them apart.
    m_comboStep->setObjectName(QStringLiteral("ComboBoxAgc"));
    // The limit is set before the list is filled. A combo box drops entries beyond its maximum
    // count without a word, so a step list of 21 entries would lose its last one.
    m_comboStep->setMaxCount(20);
    m_comboStep->setMaxVisibleItems(20);
    m_comboStep->addItems(Panorama::getFreqStepList());

    m_buttonBin = makeButton(this, "ButtonDspBin", tr("BIN"), true);
    m_buttonNr = makeButton(this, "ButtonDspNr", tr("NR"), true);
    m_buttonNb1 = makeButton(this, "ButtonDspNb1", tr("NB1"), true);
    m_buttonNb2 = makeButton(this, "ButtonDspNb2", tr("NB2"), true);
    m_buttonAnf = makeButton(this, "ButtonDspAnf", tr("ANF"), true);
    m_buttonApf = makeButton(this, "ButtonDspApf", tr("APF"), true);
    m_buttonDse = makeButton(this, "ButtonDspDse", tr("DSE"), true);
    // The add button is a plain push button and the enable button a switch, though they share an
    // object name. connectTree() makes a click on the first also turn the second on, so a new
    // notch takes effect at once.
    m_buttonNfAdd = makeButton(this, "ButtonDspNf", tr("NF+"), false);
    m_buttonNfAdd->setToolTip(tr("Add notch filter"));
    m_buttonNf = makeButton(this, "ButtonDspNf", tr("NF"), true);
    m_buttonNf->setToolTip(tr("Enable notch filters"));
    m_buttonRxEq = makeButton(this, "ButtonRxEqEnable", tr("R.EQ"), true);
    m_buttonTxEq = makeButton(this, "ButtonTxEqEnable", tr("T.EQ"), true);
}

// A main window is used inside the window because only QMainWindow offers dock areas. It has no
// parent here and becomes an ordinary child when layoutTree() adds it to the main layout.
void tarvReceiverWindow::createPanoramaArea()
{
    m_panWindow = new QMainWindow(nullptr, Qt::WindowFlags());
    m_panWindow->setObjectName(QStringLiteral("ReceiverWindowPanorama"));
    // Without this a right click would bring up QMainWindow's own menu for showing and hiding
    // docks.
    m_panWindow->setContextMenuPolicy(Qt::NoContextMenu);

    m_panorama = new Panorama(m_command, m_options, m_trx, m_loader, this);
    m_panorama->setObjectName(QStringLiteral("ReceiverWindow%1::Panorama").arg(m_trx));
    // The scale and the panorama are linked in both lives of the window, so createBandArea() has
    // to run first: m_scaleA is used here without a test.
    m_scaleA->setPanorama(m_panorama);

    auto* central = new QWidget();
    auto* centralLayout = makeLayout<QHBoxLayout>(central, nullptr, 2, 0, 2, 0, 0);
    centralLayout->addWidget(m_panorama);
    m_panWindow->setCentralWidget(central);
}

// Fills the panorama's window with docks, each of them hidden at first. Needs m_panWindow,
// m_smeter and the profile button from the earlier steps.
void tarvReceiverWindow::createDocks()
{
    m_equalizer = new Equalizer();
    m_extMeter = new ExtMeter(m_smeter, nullptr);
    m_transmitter = new Transmitter(m_loader->getManager(), m_trx, nullptr);
    m_buttonTxProfiles->setMenu(m_transmitter->menuProfiles());

    // Wraps a content widget into a dock at the bottom and hides it; the dock owns the content
    // from then on. The object name matters beyond styling, as QMainWindow saves and restores its
    // docks by that name, so each one needs its own.
    auto dock = [this](const char* name, const QString& title, QWidget* content) {
        auto* d = new TarvDockWidget(title, m_panWindow);
        d->setObjectName(QLatin1String(name));
        d->setAllowedAreas(Qt::AllDockWidgetAreas);
        d->setWidget(content);
        m_panWindow->addDockWidget(Qt::BottomDockWidgetArea, d);
        d->hide();
        return d;
    };
    m_dockEq = dock("DockEq", QStringLiteral("Equalizer"), m_equalizer);
    m_volumeControl->resize(200, 100);
    // Transceivers are counted from 0 and shown from 1: transceiver 0 has the title "Mixer RX1".
    m_dockMixer = dock("DockMixer", QStringLiteral("Mixer RX%1").arg(m_trx + 1), m_volumeControl->getWidget());

    auto* meterPanel = new QWidget();
    auto* meterLayout = makeLayout<QVBoxLayout>(meterPanel, nullptr, 0, 0, 0, 0, 0);
    meterLayout->addWidget(m_extMeter);
    // The expanding spacer takes the spare height of a tall dock, so the meter keeps its size at
    // the top.
    meterLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Maximum, QSizePolicy::Expanding));
    m_dockSmeter = dock("DockSmeterTZ5", QStringLiteral("S-Meter RX%1").arg(m_trx + 1), meterPanel);
    m_dockSmeter->setFixedWidth(m_extMeter->width());

    // The flags are taken from a finished dock and extended, so the two docks below keep the
    // normal dock behaviour and also stay above other windows when floating.
    const Qt::WindowFlags onTop = m_dockSmeter->windowFlags() | Qt::WindowStaysOnTopHint;
    // The processing panel's widest page (the filters and the equalizer
    // with their 450-px plots) is wider than the window at its first
    // size and its tallest page would leave the panorama one dB line: the
    // dock holds it in a scroll area, so that it takes the window's width
    // and no more than its share of the height, and scrolls the rest.
    auto* transmitterScroll = new QScrollArea();
    transmitterScroll->setObjectName(QStringLiteral("TransmitterScroll"));
    transmitterScroll->setFrameShape(QFrame::NoFrame);
    transmitterScroll->setWidgetResizable(true);
    transmitterScroll->setWidget(m_transmitter);
    m_dockTransmitter = dock("DockTransmitter", QStringLiteral("Transmitter signal processing"), transmitterScroll);
    m_dockTransmitter->setWindowFlags(onTop);
    // Changing window flags makes Qt hide the widget, but only an explicit hide() also keeps it
    // closed when its parent window is shown. The analyzer dock is treated alike.
    m_dockTransmitter->hide();
    // The analyzer belongs to transceiver 0 alone, and only if the Transmitter object has one.
    // Otherwise no dock is made, and connectTree() tests m_dockAnalyzer before wiring it.
    if (m_trx == 0 && m_transmitter->analyzer()) {
        m_dockAnalyzer = dock("DockTxAnalyzer", QStringLiteral("Transmitter signal analyzer"),
                              m_transmitter->analyzer());
        m_dockAnalyzer->setWindowFlags(onTop);
        m_dockAnalyzer->hide();
    }
}

// Puts the finished controls into containers and those, at the end, into the window. Adding a
// widget to a layout also changes its parent, so controls created on the window move to their
// container. A widget can sit in one layout only; adding it twice would take it out of the first
// place.
void tarvReceiverWindow::layoutTree()
{
    // First tool row.
    m_manageTools = makeContainer("WidgetManageTools");
    m_layoutManageToolsMain = makeLayout<QVBoxLayout>(m_manageTools, "LayoutManageToolsMain", 0, 0, 0, 0, 0);
    // Both rows wrap where the window is too narrow for them (the NFM tone
    // switches beside the transmit switches need more than the first-start
    // width); the rows' widget takes the height its rows need at its width
    // from the window's layout, so no row is pressed below its controls.
    auto flow = [](const char* name) {
        auto* row = new FlowLayout(0, 2, 2);
        row->setObjectName(QLatin1String(name));
        row->setContentsMargins(1, 0, 1, 0);
        return row;
    };
    m_layoutManageTools = flow("LayoutManageTools");
    m_layoutSliders = flow("LayoutManageToolsSliders");
    m_layoutManageToolsMain->addLayout(m_layoutManageTools);
    m_layoutManageToolsMain->addLayout(m_layoutSliders);
    m_layoutManageToolsMain->setSpacing(2);
    // Maximum makes the rows' height hint an upper limit, so spare height goes elsewhere. The
    // height-for-width flag has to be set as well, or the parent layout never asks how high the
    // wrapped rows are at a given width.
    QSizePolicy rowsPolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    rowsPolicy.setHeightForWidth(true);
    m_manageTools->setSizePolicy(rowsPolicy);

    // A button and its menu arrow sit in a small row of their own. The wrapping layout sees that
    // row as one item, so the two are never torn apart at a line break.
    auto* breakInPair = makeLayout<QHBoxLayout>(nullptr, nullptr, 0, 0, 0, 0, 0);
    breakInPair->addWidget(m_buttonBreakIn);
    breakInPair->addWidget(m_buttonBreakInMenu);
    auto* procPair = makeLayout<QHBoxLayout>(nullptr, nullptr, 0, 0, 0, 0, 0);
    procPair->addWidget(m_buttonTransmitter);
    procPair->addWidget(m_buttonTxProfiles);
    for (QWidget* w : {static_cast<QWidget*>(m_buttonMox), static_cast<QWidget*>(m_buttonTone),
                       static_cast<QWidget*>(m_buttonVac), static_cast<QWidget*>(m_buttonSql),
                       static_cast<QWidget*>(m_buttonMute), static_cast<QWidget*>(m_buttonVox),
                       static_cast<QWidget*>(m_buttonRnf)})
        m_layoutManageTools->addWidget(w);
    m_layoutManageTools->addLayout(breakInPair);
    m_layoutManageTools->addLayout(procPair);
    m_layoutManageTools->addWidget(m_buttonLineoutCard);
    m_layoutManageTools->addWidget(m_buttonLineoutFile);
    m_layoutManageTools->addWidget(m_buttonEiBi);
    m_layoutManageTools->addWidget(m_buttonStereo);
    // The modulation object supplies several pieces for different places: this button strip for
    // the first tool row, itself for the band and mode tools, and a combo box for the column
    // beside VFO A.
    m_modulation->widget()->setFixedHeight(22);
    m_layoutManageTools->addWidget(m_modulation->widget());
    // These three layouts must have been made before layoutTree() runs; they are added as they
    // are, and the row owns them afterwards.
    m_layoutManageTools->addLayout(m_layBurst);
    m_layoutManageTools->addLayout(m_layCtcss);
    m_layoutManageTools->addLayout(m_layRptr);
    m_layoutManageTools->addItem(stretch());
    m_buttonRnf->hide();

    // Second tool row.
    m_slidersStretch = stretch();
    m_layoutSliders->addWidget(m_buttonVoicePlay);
    m_layoutSliders->addWidget(m_buttonVoiceRec);
    m_layoutSliders->addWidget(m_buttonIq);
    m_layoutSliders->addWidget(m_buttonMixer);
    m_layoutSliders->addWidget(m_buttonEq);
    m_layoutSliders->addItem(m_slidersStretch);
    for (QWidget* w : {static_cast<QWidget*>(m_labelDrive), static_cast<QWidget*>(m_sliderDrive),
                       static_cast<QWidget*>(m_labelToneDrive), static_cast<QWidget*>(m_sliderToneDrive),
                       static_cast<QWidget*>(m_buttonSpeed), static_cast<QWidget*>(m_sliderCwSpeed),
                       static_cast<QWidget*>(m_buttonFullScreen)})
        m_layoutSliders->addWidget(w);

    // Band and mode tools.
    m_bandModeTools = makeContainer("WidgetBandModeTools");
    auto* bandModeLayout = makeLayout<QHBoxLayout>(m_bandModeTools, "LayoutBandModeTools", 1, 0, 1, 0, 2);
    bandModeLayout->addWidget(m_modulation);
    m_modulation->show();
    bandModeLayout->addWidget(m_splitter1);
    bandModeLayout->addWidget(m_bandWidget);

    // The frequency strip.
    m_scaleTable = makeContainer("ScaleTable");
    // The strip is as high as its read-outs need: its side spacers grow in
    // both directions, and the height they would take belongs to the
    // panorama below.
    m_scaleTable->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layoutScale = makeLayout<QHBoxLayout>(m_scaleTable, "LayoutScale", 0, 0, 0, 0, 0);
    QWidget* scaleLeft = makeContainer("WidgetScaleLeft");
    auto* layoutLeft = makeLayout<QHBoxLayout>(scaleLeft, "LayoutScaleLeft", 0, 0, 0, 0, 0);
    m_scaleRight = makeContainer("WidgetScaleRight");
    // The S-meter's minimum width follows this container's width; until the
    // strip is first laid out it is empty, not a new widget's 640 pixels
    // (which kept the meter 480 wide and pushed it over VFO A).
    m_scaleRight->resize(0, 0);
    auto* layoutRight = makeLayout<QHBoxLayout>(m_scaleRight, "LayoutScaleRight", 0, 0, 0, 0, 0);
    layoutScale->addWidget(scaleLeft);
    layoutScale->addWidget(m_scaleA);
    layoutScale->addWidget(m_scaleRight);
    // updateSize() is called with the window's present size, so the meter's share is worked out
    // anew although the window itself has not changed. Only the left part and VFO A are watched,
    // not the right container the meter lives in, so the meter's own change does not call for
    // another run.
    auto* stripWatch = new StripWatch(this, [this] { updateSize(size()); });
    stripWatch->watch(scaleLeft);
    stripWatch->watch(m_scaleA);

    m_globalBandWidgetB = makeContainer("ReceiverWindowWidgetGlobalBandVfoB");
    m_globalBandLayoutB =
        makeLayout<QVBoxLayout>(m_globalBandWidgetB, "ReceiverWindowWidgetLayoutGlobalBandVfoB", 4, 4, 4, 4, 2);
    m_globalBandWidget = makeContainer("ReceiverWindowWidgetGlobalBand");
    m_globalBandLayout =
        makeLayout<QVBoxLayout>(m_globalBandWidget, "ReceiverWindowWidgetpLayoutGlobalBand", 4, 4, 4, 4, 2);

    QWidget* scaleVfoB = makeContainer("WidgetScaleVfoB");
    auto* layoutVfoB = makeLayout<QVBoxLayout>(scaleVfoB, "LayoutScaleVfoB", 0, 3, 0, 0, 2);
    QWidget* split = makeContainer("WidgetSplit");
    auto* layoutSplit = makeLayout<QHBoxLayout>(split, "LayoutSplit", 0, 0, 0, 0, 0);
    layoutSplit->addWidget(m_buttonRx2);
    layoutSplit->addWidget(m_buttonBToA);
    layoutSplit->addWidget(m_buttonAToB);
    layoutSplit->addWidget(m_buttonSwap);
    layoutVfoB->addWidget(m_scaleB);
    layoutVfoB->addWidget(split);

    QWidget* vfoBTx = makeContainer("WidgetVfoBTx");
    auto* layoutVfoBTx = makeLayout<QVBoxLayout>(vfoBTx, "LayoutVfoBTx", 4, 4, 4, 4, 2);
    layoutVfoBTx->addWidget(makeLabel(this, "LabelVfo", QStringLiteral("B"), Qt::AlignCenter));
    layoutVfoBTx->addWidget(m_buttonVfoTxB);
    // The empty widget stands where VFO A's column has its stack label, which gives both columns
    // three entries.
    layoutVfoBTx->addWidget(new QWidget());

    m_antPanel = new QWidget();
    auto* antGrid = makeLayout<QGridLayout>(m_antPanel, nullptr, 4, 6, 4, 6, 4);
    // Both boxes of a direction lie side by side in a row without spacing. A hidden box takes no
    // room, so the visible one fills the cell.
    auto* rxAnts = makeLayout<QHBoxLayout>(nullptr, nullptr, 0, 0, 0, 0, 0);
    rxAnts->addWidget(m_rxAntHf);
    rxAnts->addWidget(m_rxAntVhf);
    auto* txAnts = makeLayout<QHBoxLayout>(nullptr, nullptr, 0, 0, 0, 0, 0);
    txAnts->addWidget(m_txAntHf);
    txAnts->addWidget(m_txAntVhf);
    antGrid->addWidget(m_labelRxAnt, 0, 0);
    antGrid->addLayout(rxAnts, 0, 1);
    antGrid->addWidget(m_labelTxAnt, 1, 0);
    antGrid->addLayout(txAnts, 1, 1);

    QWidget* lock = makeContainer("WgtLock");
    auto* layoutLock = makeLayout<QVBoxLayout>(lock, "VLayoutLock", 4, 4, 4, 4, 2);
    layoutLock->addWidget(m_buttonLock);
    layoutLock->addWidget(m_buttonAddToMem);
    layoutLock->addWidget(m_buttonNumPad);

    layoutLeft->addWidget(m_globalBandWidgetB);
    layoutLeft->addWidget(scaleVfoB);
    layoutLeft->addWidget(vfoBTx);
    // This spacer takes the free width, which pushes the antenna and lock panels towards VFO A
    // while VFO B stays at the left edge.
    layoutLeft->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
    layoutLeft->addWidget(m_antPanel);
    layoutLeft->addWidget(lock);
    layoutLeft->addWidget(m_globalBandWidget);

    QWidget* vfoATx = makeContainer("WidgetVfoATx");
    auto* layoutVfoATx = makeLayout<QVBoxLayout>(vfoATx, "LayoutVfoATx", 4, 4, 4, 4, 2);
    layoutVfoATx->addWidget(makeLabel(this, "LabelVfo", QStringLiteral("A"), Qt::AlignCenter));
    layoutVfoATx->addWidget(m_buttonVfoTxA);
    layoutVfoATx->addWidget(m_labelStack);
    m_layoutBandMode = makeLayout<QVBoxLayout>(nullptr, "LayoutBandMode", 0, 0, 0, 0, 0);
    m_layoutBandMode->addWidget(m_bandWidget->comboBox());
    m_layoutBandMode->addWidget(m_modulation->comboBox());
    layoutRight->addWidget(vfoATx);
    layoutRight->addLayout(m_layoutBandMode);
    layoutRight->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
    layoutRight->addWidget(m_smeter);

    // The secondary tools: the centred row under the left and right rows.
    m_secondaryOuter = makeContainer("WidgetSecondaryTools");
    auto* layoutOuter = makeLayout<QHBoxLayout>(m_secondaryOuter, "LayoutSecondaryTools2", 1, 1, 1, 1, 2);
    // The two stretches are kept in variables because SideReserve changes their width later; equal
    // stretches on both sides are what centres the buttons.
    QSpacerItem* outerLeft = stretch();
    QSpacerItem* outerRight = stretch();
    layoutOuter->addItem(outerLeft);
    for (QWidget* w : {m_buttonRxEq, m_buttonTxEq, m_buttonBin, m_buttonNr, m_buttonNb1, m_buttonNb2,
                       m_buttonAnf, m_buttonApf, m_buttonNf, m_buttonNfAdd, m_buttonDse})
        layoutOuter->addWidget(w);
    layoutOuter->addItem(outerRight);

    // Created as a child of the outer strip but not added to its layout, so it can lie over the
    // centred row. CoverParent, created further down, gives it its size.
    m_secondaryInner = new QWidget(m_secondaryOuter);
    m_secondaryInner->setObjectName(QStringLiteral("WidgetSecondaryTools"));
    // It lies over the outer strip: a style's background for the shared name
    // must not cover the centred buttons below it.
    m_secondaryInner->setStyleSheet(QStringLiteral("QWidget#WidgetSecondaryTools { background: transparent; }"));
    auto* layoutInner = makeLayout<QHBoxLayout>(m_secondaryInner, "LayoutSecondaryTools", 1, 1, 1, 1, 2);
    QWidget* left = makeContainer("LeftWidget");
    auto* layoutLeftTools = makeLayout<QHBoxLayout>(left, "LayoutLeftWidget", 0, 0, 0, 0, 4);
    QWidget* right = makeContainer("RightWidget");
    auto* layoutRightTools = makeLayout<QHBoxLayout>(right, "LayoutRightWidget", 0, 0, 0, 0, 2);
    layoutInner->addWidget(left);
    layoutInner->addItem(stretch());
    layoutInner->addWidget(right);

    // RIT and XIT with their menus.
    auto offsetMenu = [this](bool rit) {
        // One lambda builds both controls; the flag picks the row of names and the texts. With
        // `rit` true, row 1 is used and the container is called "WidgetRit". The position in a row
        // has a fixed meaning, so both rows must keep the same order and length.
        const char* const names[2][9] = {
            {"WidgetXit", "ButtonXit", "ButtonXitMenu", "MenuXit", "WgtActXitOffset", "WidgetXitOffset",
             "LabelXitOffset", "SpinBoxXitOffset", "WgtActXitReset"},
            {"WidgetRit", "ButtonRit", "ButtonRitMenu", "MenuRit", "WgtActRitOffset", "WidgetRitOffset",
             "LabelRitOffset", "SpinBoxRitOffset", "WgtActRitReset"}};
        const auto& n = names[rit ? 1 : 0];
        QWidget* w = makeContainer(n[0]);
        auto* lay = makeLayout<QHBoxLayout>(w, nullptr, 0, 0, 0, 0, 0);
        QPushButton* sw = makeButton(this, n[1], rit ? tr("RIT") : tr("XIT"), true);
        QPushButton* menuButton = makeButton(this, n[2], QString(), false);
        lay->addWidget(sw);
        lay->addWidget(menuButton);
        auto* menu = new QMenu(this);
        menu->setObjectName(QLatin1String(n[3]));
        auto* offsetAction = new QWidgetAction(this);
        offsetAction->setObjectName(QLatin1String(n[4]));
        QWidget* offsetPanel = makeContainer(n[5]);
        auto* offsetLayout = makeLayout<QHBoxLayout>(offsetPanel, nullptr, 5, 5, 5, 5, 5);
        QLabel* label = makeLabel(this, n[6], rit ? tr("Rit offset:") : tr("Xit offset:"));
        auto* spin = new QSpinBox(this);
        spin->setObjectName(QLatin1String(n[7]));
        // The range also bounds values that arrive from the shared state: an offset of 60000 set
        // on this box becomes 50000, and that value is then reported back through valueChanged.
        spin->setRange(-50000, 50000);
        spin->setValue(0);
        spin->setSuffix(tr(" Hz"));
        offsetLayout->addWidget(label);
        offsetLayout->addWidget(spin);
        offsetAction->setDefaultWidget(offsetPanel);
        auto* resetAction = new QWidgetAction(this);
        resetAction->setObjectName(QLatin1String(n[8]));
        QPushButton* reset = makeButton(this, rit ? "ButtonRitReset" : "ButtonXitReset", tr("Reset"), false);
        resetAction->setDefaultWidget(reset);
        menu->addAction(offsetAction);
        menu->addAction(resetAction);
        menuButton->setMenu(menu);
        // The members are first set here. Both calls of the lambda have to be made before
        // connectTree(), which uses these pointers without a test.
        if (rit) {
            m_buttonRit = sw, m_buttonRitMenu = menuButton, m_labelRitOffset = label, m_spinRit = spin;
            m_buttonRitReset = reset;
        } else {
            m_buttonXit = sw, m_buttonXitMenu = menuButton, m_labelXitOffset = label, m_spinXit = spin;
            m_buttonXitReset = reset;
        }
        return w;
    };
    // The first call builds RIT, the second XIT; each returns the container with its switch and
    // menu button, ready for the row.
    layoutLeftTools->addWidget(offsetMenu(true));
    layoutLeftTools->addWidget(offsetMenu(false));
    layoutLeftTools->addWidget(m_labelAgc);
    layoutLeftTools->addWidget(m_comboAgc);
    layoutLeftTools->addWidget(m_labelStep);
    layoutLeftTools->addWidget(m_comboStep);
    layoutLeftTools->addItem(stretch());
    layoutRightTools->addItem(stretch());
    layoutRightTools->addWidget(m_filters->widget());
    // The two groups take only what they need at the strip's ends, and the
    // strip lies below the centred buttons, which so keep their clicks.
    for (QWidget* side : {left, right})
        side->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_secondaryInner->lower();
    // These helpers are created without keeping a pointer: each makes itself the child of a widget
    // it serves and is deleted with it. They come after the groups are filled, because their
    // constructors measure at once.
    new CoverParent(m_secondaryInner);
    new SideReserve(left, right, outerLeft, outerRight, layoutOuter);

    new HeightFollowsRows(m_manageTools);

    // The window.
    auto* layoutMain = makeLayout<QVBoxLayout>(this, "LayoutMain", 0, 0, 0, 0, 0);
    layoutMain->addWidget(m_manageTools);
    layoutMain->addWidget(m_bandModeTools);
    layoutMain->addWidget(m_scaleTable);
    layoutMain->addWidget(m_secondaryOuter);
    layoutMain->addWidget(m_panWindow);
}

namespace {
// Looks a check box up by name among all descendants of the options window. The answer is null
// when there are no options or no such box, so callers test it and then leave the connection out.
QCheckBox* displayBox(tarvOptions* options, const char* name)
{
    return options ? options->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
}
} // namespace

// Must run once only, as a second run would connect each slot twice. Slots of one signal run in
// the order they are connected here, and some pairs below depend on that.
void tarvReceiverWindow::connectTree()
{
    // One state object serves all transceivers, so each handler compares the number it gets with
    // this window's own and ignores the rest. Connections coming from this shared object are
    // collected in m_sharedConnections, apart from those between the window's own widgets.
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    const unsigned trx = m_trx;

    // Tool rows.
    CHECKED_CONNECT(m_buttonMox, SIGNAL(toggled(bool)), this, SLOT(changedTx(bool)));
    CHECKED_CONNECT(m_buttonMox, &QPushButton::toggled, m_viewMediator.get(), &TrxControlViewMediator::setTrxMode);
    CHECKED_CONNECT(m_buttonTone, SIGNAL(toggled(bool)), this, SLOT(changedTone(bool)));
    CHECKED_CONNECT(m_buttonTone, &QPushButton::toggled, m_viewMediator.get(), &TrxControlViewMediator::setTrxMode);
    CHECKED_CONNECT(m_buttonSql, SIGNAL(toggled(bool)), this, SLOT(changedSql(bool)));
    // One half of a two-way link: a click goes to the shared state, and a change there comes back
    // to the button. The round ends at the button, because setChecked() with the state it already
    // has emits no toggled signal.
    CHECKED_CONNECT(m_buttonSql, &QPushButton::toggled, this, [this, &tci](bool on) { tci.setSqlEnable(m_trx, on); });
    m_sharedConnections << connect(&tci, &Kestrova::TciTrxState::sqlEnableChanged, this, [this, trx](uint t, bool on) {
        if (t == trx)
            m_buttonSql->setChecked(on);
    });
    CHECKED_CONNECT(m_buttonMute, SIGNAL(toggled(bool)), this, SLOT(setMute(bool)));
    // The volume control can lift the mute by itself. Unchecking the button then runs
    // setMute(false) through the connection above, so the display and the receiver stay together.
    CHECKED_CONNECT(m_volumeControl.get(), &tarvVolumeControl::muteDisable, this,
                    [this] { m_buttonMute->setChecked(false); });
    CHECKED_CONNECT(m_buttonVox, SIGNAL(toggled(bool)), this, SLOT(changedVox(bool)));
    CHECKED_CONNECT(m_buttonFullScreen, SIGNAL(toggled(bool)), this, SLOT(setFullScreen(bool)));
    CHECKED_CONNECT(m_buttonIq, SIGNAL(toggled(bool)), this, SLOT(setIQWrite(bool)));
    CHECKED_CONNECT(m_buttonStereo, SIGNAL(toggled(bool)), this, SLOT(onWfmStereo(bool)));
    CHECKED_CONNECT(m_buttonVoicePlay, SIGNAL(rightToggled(bool)), this, SLOT(changedVoicePlay(bool)));
    CHECKED_CONNECT(m_buttonVoicePlay, SIGNAL(leftToggled(bool)), this, SLOT(changedTxVoicePlay(bool)));
    CHECKED_CONNECT(m_buttonVoiceRec, SIGNAL(toggled(bool)), this, SLOT(changedVoiceRec(bool)));
    CHECKED_CONNECT(m_buttonEiBi, &QPushButton::clicked, SpotServer::instance(), &SpotServer::clear);
    connectRebuilt();
    CHECKED_CONNECT(DriveControl::instance(), SIGNAL(driveChanged(QObject*, quint32, quint32, double)), this,
                    SLOT(setDrive(QObject*, quint32, quint32, double)));
    CHECKED_CONNECT(DriveControl::instance(), SIGNAL(toneChanged(QObject*, quint32, double)), this,
                    SLOT(setTone(QObject*, quint32, double)));
    CHECKED_CONNECT(DriveControl::instance(), SIGNAL(syncChanged(bool)), this, SLOT(changedSyncDrive(bool)));
    // Hides all sliders first, then shows at most one. With three sliders, index 1 shows the
    // second, while -1 or 3 shows none. The device is told in any case, with -1 sent as 0.
    // qAsConst keeps the loop from copying the shared list.
    CHECKED_CONNECT(m_micControl, &MicrophoneControl::currentChanged, this, [this](int) {
        leaeveMic();
        for (TarvSlider* s : qAsConst(m_micSliders))
            s->hide();
        const int current = m_micControl->current();
        // Only a slider the microphone list has, in a mode that has one (a
        // change of microphone in CW or DIGL shows none); an index past the
        // list shows none.
        const int mode = m_modulation->modulation();
        const bool modeShows =
            mode != DeviceFunctionsAbstract::CW && mode != DeviceFunctionsAbstract::DIGL && mode != 11;
        if (m_mediatorMic.visible() && modeShows && current >= 0 && current < m_micSliders.size())
            m_micSliders.at(current)->show();
        if (m_command)
            m_command->txMic(m_trx, uint(qMax(current, 0)));
    });
    // The two AGC switches follow each other in both directions, so either can be used as the
    // source.
    CHECKED_CONNECT(m_transmitter, &Transmitter::agcEnableChanged, m_micControl, &MicrophoneControl::setAgc);
    CHECKED_CONNECT(m_micControl, &MicrophoneControl::agcChanged, m_transmitter, &Transmitter::setAgcEnable);

    // Band, scale and VFO area.
    CHECKED_CONNECT(m_bandStackTimer.get(), SIGNAL(timeout()), this, SLOT(updateBandStack()));
    CHECKED_CONNECT(m_bandStack.get(), SIGNAL(state(BandStackParam)), this, SLOT(popBandStack(BandStackParam)));
    CHECKED_CONNECT(m_bandStack.get(), SIGNAL(currentId(int)), this, SLOT(setBandStackId(int)));
    CHECKED_CONNECT(m_bandWidget, &BandWidget::switchStack, m_bandStack.get(), &BandStack::setSwitchStack);
    // The band stack hears of a new band before changedBand() does, because its connection is made
    // first.
    CHECKED_CONNECT(m_bandWidget, &BandWidget::bandChanged, m_bandStack.get(), &BandStack::setSwitchBand);
    CHECKED_CONNECT(m_bandWidget, &BandWidget::bandChanged, this, [this](int band) { changedBand(band, false); });
    CHECKED_CONNECT(m_modulation, &ModulationWidget::modulationChanged, this,
                    [this](DeviceFunctionsAbstract::Mode mode) {
                        // The mode is applied first, then the mediator learns it, and only then
                        // are the controls shown or hidden.
                        changedMode(mode);
                        m_viewMediator->setModulation(mode);
                        onControlsVisible(mode);
                    });
    if (QCheckBox* box = displayBox(m_options, "chbCompactbandMode"))
        CHECKED_CONNECT(box, &QCheckBox::toggled, this, &tarvReceiverWindow::onCompactBandModePanel);
    CHECKED_CONNECT(m_panorama, SIGNAL(changedVfoA(double)), this, SLOT(changedVfoA(double)));
    CHECKED_CONNECT(m_scaleA, SIGNAL(changedFreq(double)), this, SLOT(changedVfoA(double)));
    CHECKED_CONNECT(m_scaleA, SIGNAL(changedFreq2(double)), this, SLOT(setFrZone(double)));
    CHECKED_CONNECT(m_buttonAToB, SIGNAL(clicked()), this, SLOT(setVfoA_To_VfoB()));
    CHECKED_CONNECT(m_buttonBToA, SIGNAL(clicked()), this, SLOT(setVfoA_From_VfoB()));
    CHECKED_CONNECT(m_buttonSwap, SIGNAL(clicked()), this, SLOT(replaceVfo()));
    CHECKED_CONNECT(m_buttonRx2, SIGNAL(toggled(bool)), this, SLOT(changeRxB(bool)));
    // buttonClicked comes from a click, by hand or through click(), but not from setChecked().
    // Code that only checks a TX button therefore has to call changedTxFilter() itself, as
    // initStates() does.
    CHECKED_CONNECT(m_groupVfoTx, SIGNAL(buttonClicked(int)), this, SLOT(changedTxFilter(int)));
    CHECKED_CONNECT(m_panorama, SIGNAL(changedTxFilter(int)), this, SLOT(changedTxFilter(int)));
    // The signal's argument is ignored: one switch-over toggles both buttons, with opposite
    // values. Reading button B instead gives the same answer from either signal, true when B
    // transmits.
    auto split = [this, &tci](bool) { tci.setSplitEnable(m_trx, m_buttonVfoTxB->isChecked()); };
    CHECKED_CONNECT(m_buttonVfoTxA, &QPushButton::toggled, this, split);
    CHECKED_CONNECT(m_buttonVfoTxB, &QPushButton::toggled, this, split);
    // click() is used instead of setChecked() so that the group's buttonClicked, and with it
    // changedTxFilter(), runs for a remote change as well. A disabled button ignores click(), so
    // such a change has no effect while the TX buttons are disabled.
    m_sharedConnections << connect(&tci, &Kestrova::TciTrxState::splitEnableChanged, this,
                                   [this, trx](uint t, bool on) {
                                       if (t == trx)
                                           (on ? m_buttonVfoTxB : m_buttonVfoTxA)->click();
                                   });
    CHECKED_CONNECT(m_groupGlobalBand, SIGNAL(buttonClicked(int)), this, SLOT(changedGlobalBand(int)));
    CHECKED_CONNECT(m_groupGlobalBandB, SIGNAL(buttonClicked(int)), this, SLOT(changedGlobalBandB(int)));
    CHECKED_CONNECT(m_buttonLock, SIGNAL(toggled(bool)), this, SLOT(setLockDDS(bool)));
    // While the lock is on, the keypad button is disabled, which closes this way of entering a new
    // frequency.
    CHECKED_CONNECT(m_buttonLock, SIGNAL(toggled(bool)), m_buttonNumPad, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(m_buttonAddToMem, SIGNAL(clicked()), this, SLOT(saveToMem()));
    CHECKED_CONNECT(m_numPad, SIGNAL(changeVFOA(double)), this, SLOT(setVfoAFromNuPad(double)));
    CHECKED_CONNECT(m_numPad, SIGNAL(changeVFOB(double)), this, SLOT(setVfoBFromNuPad(double)));
    // Enter in the keypad's field sets VFO A, as its "Set to VFOA" key does;
    // the field's validator lets only a frequency within the limits through.
    if (auto* edit = m_numPad->findChild<QLineEdit*>(QStringLiteral("NumPudLineEdit")))
        CHECKED_CONNECT(edit, &QLineEdit::returnPressed, m_numPad, &NumPad::setVFOA);
    CHECKED_CONNECT(m_smeter, &SMeter::visibleExtMeterChanged, this, &tarvReceiverWindow::showExtSmeter);
    CHECKED_CONNECT(m_smeter, SIGNAL(sql(double)), this, SLOT(changedSqlValue(double)));
    // The shared state holds whole numbers, and the conversion cuts towards zero, so -73.6 is sent
    // as -73 while changedSqlValue() above gets the exact level.
    CHECKED_CONNECT(m_smeter, &SMeter::sql, this, [this, &tci](double level) { tci.setSqlLevel(m_trx, int(level)); });
    m_sharedConnections << connect(&tci, &Kestrova::TciTrxState::sqlLevelChanged, this,
                                   [this, trx](uint t, int level) {
                                       // The shared state keeps whole dB: a marker already on
                                       // that level stays where it is (-73.6 is -73 there).
                                       if (t == trx && int(m_smeter->getSqlValue()) != level)
                                           m_smeter->setSqlValue(level);
                                   });
    CHECKED_CONNECT(m_sqlControl.get(), SIGNAL(smSql(bool)), m_smeter, SLOT(setSqlEnable(bool)));

    // Secondary tools.
    CHECKED_CONNECT(m_buttonNb1, SIGNAL(toggled(bool)), this, SLOT(changedNb1(bool)));
    CHECKED_CONNECT(m_buttonNb2, SIGNAL(toggled(bool)), this, SLOT(changedNb2(bool)));
    CHECKED_CONNECT(m_buttonAnf, SIGNAL(toggled(bool)), this, SLOT(changedAnf(bool)));
    CHECKED_CONNECT(m_buttonApf, SIGNAL(toggled(bool)), this, SLOT(changedApf(bool)));
    CHECKED_CONNECT(m_buttonDse, SIGNAL(toggled(bool)), this, SLOT(changedDse(bool)));
    CHECKED_CONNECT(m_buttonNr, SIGNAL(toggled(bool)), this, SLOT(changedNr(bool)));
    CHECKED_CONNECT(m_buttonBin, SIGNAL(toggled(bool)), this, SLOT(changedBin(bool)));
    CHECKED_CONNECT(m_buttonNfAdd, &QPushButton::clicked, this, &tarvReceiverWindow::onNotchFilterAdd);
    CHECKED_CONNECT(m_buttonNfAdd, &QPushButton::clicked, this, [this] { m_buttonNf->setChecked(true); });
    // Button, notch list and panorama form a chain: the button switches the list, and the list's
    // own signal brings the button and the panorama to the same state. A change made in the list's
    // panel thus reaches both as well.
    CHECKED_CONNECT(m_buttonNf, &QPushButton::toggled, m_notch, &RadioNotchFilterWidget::setEnableFilters);
    CHECKED_CONNECT(m_notch, &RadioNotchFilterWidget::enableFiltersChanged, m_buttonNf, &QPushButton::setChecked);
    CHECKED_CONNECT(m_notch, &RadioNotchFilterWidget::enableFiltersChanged, m_panorama,
                    &Panorama::setEnableNotchFilters);
    CHECKED_CONNECT(m_notch, &RadioNotchFilterWidget::enableChanged, m_panorama, &Panorama::setNotchFilterEnable);
    CHECKED_CONNECT(m_notch, &RadioNotchFilterWidget::frequencyChanged, m_panorama,
                    &Panorama::setNotchFilterFrequency);
    CHECKED_CONNECT(m_notch, &RadioNotchFilterWidget::widthChanged, m_panorama, &Panorama::setNotchFilterWidth);
    CHECKED_CONNECT(m_buttonRxEq, SIGNAL(toggled(bool)), m_equalizer, SLOT(setRxEqEnable(bool)));
    CHECKED_CONNECT(m_buttonRxEq, SIGNAL(toggled(bool)), this, SLOT(changedRxEqEnable(bool)));
    // The equalizer's own switch sets the button here and also calls changedRxEqEnable() further
    // down, so the slot can run more than once for one change.
    CHECKED_CONNECT(m_equalizer, SIGNAL(changedEnableRxEq(bool)), m_buttonRxEq, SLOT(setChecked(bool)));
    CHECKED_CONNECT(m_buttonTxEq, SIGNAL(toggled(bool)), m_transmitter, SLOT(setEqualizerEnable(bool)));
    CHECKED_CONNECT(m_transmitter, SIGNAL(equalizerEnableChanged(bool)), m_buttonTxEq, SLOT(setChecked(bool)));

    CHECKED_CONNECT(m_buttonRit, SIGNAL(toggled(bool)), this, SLOT(setRitEnable(bool)));
    CHECKED_CONNECT(m_buttonRit, &QPushButton::toggled, this, [this, &tci](bool on) { tci.setRitEnable(m_trx, on); });
    m_sharedConnections << connect(&tci, &Kestrova::TciTrxState::ritEnableChanged, this, [this, trx](uint t, bool on) {
        if (t == trx)
            m_buttonRit->setChecked(on);
    });
    CHECKED_CONNECT(m_spinRit, SIGNAL(valueChanged(int)), this, SLOT(setRitValue(int)));
    // The offset goes to the shared state and to the manager from here, while setRitValue() is the
    // slot for both this box and the panorama. Writing the returned value into the box is harmless
    // to the loop, since an equal value emits nothing.
    CHECKED_CONNECT(m_spinRit, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, &tci](int v) {
        tci.setRitOffset(m_trx, v);
        m_loader->getManager()->setRitOffset(m_trx, v);
    });
    m_sharedConnections << connect(&tci, &Kestrova::TciTrxState::ritOffsetChanged, this, [this, trx](uint t, int v) {
        if (t == trx)
            m_spinRit->setValue(v);
    });
    CHECKED_CONNECT(m_buttonRitReset, SIGNAL(clicked()), this, SLOT(setRitReset()));
    CHECKED_CONNECT(m_panorama, SIGNAL(changedRitValue(int)), this, SLOT(setRitValue(int)));
    CHECKED_CONNECT(m_panorama, SIGNAL(resetRit()), this, SLOT(setRitReset()));
    CHECKED_CONNECT(m_buttonXit, SIGNAL(toggled(bool)), this, SLOT(setXitEnable(bool)));
    CHECKED_CONNECT(m_buttonXit, &QPushButton::toggled, this, [this, &tci](bool on) { tci.setXitEnable(m_trx, on); });
    m_sharedConnections << connect(&tci, &Kestrova::TciTrxState::xitEnableChanged, this, [this, trx](uint t, bool on) {
        if (t == trx)
            m_buttonXit->setChecked(on);
    });
    CHECKED_CONNECT(m_spinXit, SIGNAL(valueChanged(int)), this, SLOT(setXitValue(int)));
    CHECKED_CONNECT(m_spinXit, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, &tci](int v) {
        tci.setXitOffset(m_trx, v);
        m_loader->getManager()->setXitOffset(m_trx, v);
    });
    m_sharedConnections << connect(&tci, &Kestrova::TciTrxState::xitOffsetChanged, this, [this, trx](uint t, int v) {
        if (t == trx)
            m_spinXit->setValue(v);
    });
    CHECKED_CONNECT(m_buttonXitReset, SIGNAL(clicked()), this, SLOT(setXitReset()));
    CHECKED_CONNECT(m_panorama, SIGNAL(changedXitValue(int)), this, SLOT(setXitValue(int)));
    CHECKED_CONNECT(m_panorama, SIGNAL(resetXit()), this, SLOT(setXitReset()));

    // Panorama area and docks.
    CHECKED_CONNECT(m_buttonEq, SIGNAL(toggled(bool)), m_dockEq, SLOT(setVisible(bool)));
    CHECKED_CONNECT(m_dockEq, SIGNAL(visibilityChanged(bool)), m_buttonEq, SLOT(setChecked(bool)));
    CHECKED_CONNECT(m_dockEq, &TarvDockWidget::closed, this, [this] { m_buttonEq->setChecked(false); });
    CHECKED_CONNECT(m_equalizer, SIGNAL(changedEnableRxEq(bool)), this, SLOT(changedRxEqEnable(bool)));
    CHECKED_CONNECT(m_equalizer, SIGNAL(changedValueRxEq(QList<int>)), this, SLOT(changedRxEqValue(QList<int>)));
    CHECKED_CONNECT(m_buttonMixer, SIGNAL(toggled(bool)), m_dockMixer, SLOT(setVisible(bool)));
    CHECKED_CONNECT(m_dockMixer, SIGNAL(visibilityChanged(bool)), m_buttonMixer, SLOT(setChecked(bool)));
    CHECKED_CONNECT(m_dockMixer, &TarvDockWidget::closed, this, [this] { m_buttonMixer->setChecked(false); });
    CHECKED_CONNECT(MixerControl::instance(), SIGNAL(modeChanged(MixerControl::MixerMode)), this,
                    SLOT(onMixerMode(MixerControl::MixerMode)));
    CHECKED_CONNECT(m_dockSmeter, &TarvDockWidget::closed, this, [this] { m_smeter->setVisibleExtMeter(false); });
    // Floating, the dock is fixed to the meter's exact size. That fixes the maximum height too, so
    // on docking the limit has to be lifted again or the dock could not follow its area. With a
    // meter 200 high the docked minimum is 230; the width stays fixed.
    CHECKED_CONNECT(m_dockSmeter, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        const int w = m_extMeter->width();
        const int h = m_extMeter->height();
        if (floating) {
            m_dockSmeter->setFixedSize(w, h);
        } else {
            m_dockSmeter->setMinimumHeight(h + 30);
            m_dockSmeter->setMaximumHeight(QWIDGETSIZE_MAX);
            m_dockSmeter->resize(w, h + 30);
        }
        m_extMeter->update();
    });
    CHECKED_CONNECT(m_buttonTransmitter, SIGNAL(toggled(bool)), m_dockTransmitter, SLOT(setVisible(bool)));
    // The panel's own height would leave the spectrum one dB line: the dock
    // opens at a third of the panorama's room (its splitter still moves it).
    CHECKED_CONNECT(m_buttonTransmitter, &QPushButton::toggled, this, [this](bool on) {
        if (on && !m_dockTransmitter->isFloating())
            m_panWindow->resizeDocks({m_dockTransmitter}, {m_panWindow->height() / 3}, Qt::Vertical);
    });
    CHECKED_CONNECT(m_dockTransmitter, &TarvDockWidget::closed, this,
                    [this] { m_buttonTransmitter->setChecked(false); });
    CHECKED_CONNECT(m_dockTransmitter, &QDockWidget::topLevelChanged, this, [this](bool) { m_dockTransmitter->update(); });
    // The dock exists for transceiver 0 only, so the lambdas below may use it without a further
    // test.
    if (m_dockAnalyzer) {
        CHECKED_CONNECT(m_dockAnalyzer, &QDockWidget::topLevelChanged, this, [this](bool) {
            m_dockAnalyzer->update();
            m_transmitter->analyzer()->updateLayouts();
        });
        CHECKED_CONNECT(m_transmitter, &Transmitter::showAnalizer, this,
                        [this](bool show) { m_dockAnalyzer->setVisible(show); });
        CHECKED_CONNECT(m_dockAnalyzer, &TarvDockWidget::closed, m_transmitter, &Transmitter::setHideAnalyzer);
    }
    CHECKED_CONNECT(m_panorama, &Panorama::panOffsetChanged, this, &tarvReceiverWindow::changedPanoffset);
    CHECKED_CONNECT(m_panorama, &Panorama::panScaleChanged, this, &tarvReceiverWindow::changedPanScale);
    CHECKED_CONNECT(m_panorama, &Panorama::zoomPosChanged, this, &tarvReceiverWindow::changedPanZoomPos);
    CHECKED_CONNECT(m_panorama, &Panorama::zoomScaleChanged, this, &tarvReceiverWindow::changedPanZoomScale);
    CHECKED_CONNECT(m_panorama, &Panorama::changedSkimmerFreq, this, &tarvReceiverWindow::setSkimmerFreq);
    if (QCheckBox* box = displayBox(m_options, "chbRenderEiBi"))
        CHECKED_CONNECT(box, SIGNAL(toggled(bool)), m_panorama, SLOT(setEiBiEnabled(bool)));

    // CTCSS, repeater and burst tone.
    CHECKED_CONNECT(m_buttonCtcss, SIGNAL(toggled(bool)), this, SLOT(setEnableCTCSS(bool)));
    CHECKED_CONNECT(m_rxTone, SIGNAL(currentIndexChanged(int)), this, SLOT(setToneCTCSS(int)));
    CHECKED_CONNECT(m_txTone, SIGNAL(currentIndexChanged(int)), this, SLOT(setTxToneCTCSS(int)));
    CHECKED_CONNECT(m_groupCtcssMode, SIGNAL(buttonClicked(int)), this, SLOT(setCTCSS_Mode(int)));
    // One change of the level runs two slots, setCTCSS_Level() first and changedCtcssLevel()
    // second.
    CHECKED_CONNECT(m_spinCtcssLevel, SIGNAL(valueChanged(int)), this, SLOT(setCTCSS_Level(int)));
    CHECKED_CONNECT(m_spinCtcssLevel, SIGNAL(valueChanged(int)), this, SLOT(changedCtcssLevel(int)));
    CHECKED_CONNECT(m_buttonRptr, SIGNAL(toggled(bool)), this, SLOT(setRPTR(bool)));
    // The repeater switch cannot be changed while MOX is on. setStop() leaves this connection in
    // place, so the switch is released when MOX goes up there.
    CHECKED_CONNECT(m_buttonMox, SIGNAL(toggled(bool)), m_buttonRptr, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(m_spinShift, SIGNAL(valueChanged(double)), this, SLOT(updateStateRPTR()));
    CHECKED_CONNECT(m_buttonBurst, SIGNAL(toggled(bool)), this, SLOT(setBurstTone(bool)));
    // Frequency and deviation share a slot that takes no argument, so it cannot tell from the
    // signal which of the two has changed.
    CHECKED_CONNECT(m_spinBurstFreq, SIGNAL(valueChanged(int)), this, SLOT(changedBurstToneParam()));
    CHECKED_CONNECT(m_spinBurstDeviation, SIGNAL(valueChanged(int)), this, SLOT(changedBurstToneParam()));
    CHECKED_CONNECT(m_spinBurstTimeout, SIGNAL(valueChanged(int)), this, SLOT(onBurstToneTimeout(int)));
}
