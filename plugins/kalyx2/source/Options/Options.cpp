/*
 * Runs the device options page: it wires the form's widgets to each other and to the panel in the
 * device menu, which mirrors some of them in both directions. Saving and loading share one key
 * table: writeKeys and readKeys walk it, take widget and kind from each entry, and use a flag to
 * tell settings from profile. Loading sets the widgets, so their ordinary change signals carry the
 * new values to the panel and to listeners. The port lists are filled separately by setPortNames;
 * m_storedPort links the two by keeping a port name that is not listed at the moment.
 */
#include "Options.h"

#include "CheckedConnect.h"
#include "OptionsForm.h"
#include "OptionsKeys.h"
#include "dialogs/DeviceMenuKalyx2.h"
#include "dialogs/SdrSearcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <QWidgetAction>

namespace {

// Restores an enable box so that a key whose port changed is closed and
// opened again: its listeners open the port on every check.
void restoreEnable(QCheckBox* box, bool enable, bool portChanged)
{
    // A checked box that stays checked on an unchanged port is left alone, since setChecked()
    // emits toggled only on a change. With a new port it goes off here and on again below, which
    // gives listeners both signals.
    if (box->isChecked() && (!enable || portChanged))
        box->setChecked(false);
    box->setChecked(enable);
}

// Sets every item text of `box` to two blanks and back, so the box measures
// its items again (after a change of display density); texts, current index
// and item data end as they were.
void updateComboBoxItems(QComboBox* box)
{
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        box->setItemText(i, QStringLiteral("  "));
        box->setItemText(i, text);
    }
}

} // namespace

Options::Options(QWidget* parent)
    : QWidget(parent)
{
    // Has to come first: everything below uses the widgets of the form.
    optionsform::build(this);
    tabWidget_6->setCurrentIndex(0);
    swDsp->setCurrentIndex(0);
    tabWidget->setCurrentIndex(0);

    // Fields the radio does not offer (yet) stay in place but out of sight.
    for (QWidget* w : std::initializer_list<QWidget*>{chbPga, chbBps, label_30, label_32, label_31, label_33,
                                                      cbRxHfAntSw, cbRxVhfAntSw, cbTxHfAntSw, cbTxVhfAntSw})
        w->hide();

    // Neither the menu nor the action has a parent, so the destructor frees them.
    m_deviceMenu = new QMenu;
    m_menuAction = new QWidgetAction(nullptr);
    m_devicePanel = new DeviceMenuKalyx2(nullptr);
    m_menuAction->setDefaultWidget(m_devicePanel);
    m_deviceMenu->addAction(m_menuAction);

    // The panel takes over the form's present state before the connections exist; later changes
    // reach it through the signals below.
    m_devicePanel->setAddress(address());
    m_devicePanel->setLpf(chbLpf->isChecked());
    m_devicePanel->setLpfAuto(chbAuto->isChecked());
    m_devicePanel->setVhfLna(cbVhfLna->isChecked());
    m_devicePanel->setPll(chbPll->isChecked());

    DeviceMenuKalyx2* panel = m_devicePanel;
    // Connected in both directions without an endless loop: a combo emits currentIndexChanged only
    // when the index really changes, so the echo of a change stops there. The check boxes below
    // rely on the same property of toggled.
    connect(cbSampleRate, qOverload<int>(&QComboBox::currentIndexChanged), panel, &DeviceMenuKalyx2::setSampleRate,
            Qt::DirectConnection);
    connect(panel, &DeviceMenuKalyx2::sampleRateChanged, cbSampleRate, &QComboBox::setCurrentIndex,
            Qt::DirectConnection);
    connect(chbLpf, &QCheckBox::toggled, panel, &DeviceMenuKalyx2::setLpf);
    connect(chbAuto, &QCheckBox::toggled, panel, &DeviceMenuKalyx2::setLpfAuto);
    connect(cbVhfLna, &QCheckBox::toggled, panel, &DeviceMenuKalyx2::setVhfLna);
    connect(chbPll, &QCheckBox::toggled, panel, &DeviceMenuKalyx2::setPll);
    connect(panel, &DeviceMenuKalyx2::lpfChanged, chbLpf, &QCheckBox::setChecked);
    connect(panel, &DeviceMenuKalyx2::lpfAutoChanged, chbAuto, &QCheckBox::setChecked);
    connect(panel, &DeviceMenuKalyx2::vhfLnaChanged, cbVhfLna, &QCheckBox::setChecked);
    connect(panel, &DeviceMenuKalyx2::pllChanged, chbPll, &QCheckBox::setChecked);
    // The panel has no search or info code of its own here: it presses the page's buttons, so
    // whatever is connected to those runs. click() does nothing while the button is disabled.
    connect(panel, &DeviceMenuKalyx2::info, pbKalyx2Info, &QPushButton::click);
    connect(panel, &DeviceMenuKalyx2::discover, pbSearch, &QPushButton::click);
    connect(chbVoxEnable, &QCheckBox::toggled, this, &Options::voxEnableChanged);
    connect(sbVoxTimeouToRX, qOverload<int>(&QSpinBox::valueChanged), this, &Options::voxTimeoutChanged,
            Qt::DirectConnection);
    connect(sbVoxThresholdMicPC, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &Options::voxThreasholdPcChanged);
    // The menu is the context object, so these two connections end when the destructor deletes it,
    // before the panel goes; the lambdas cannot run on a deleted panel.
    connect(leDevAddr, &QLineEdit::textChanged, m_deviceMenu, [this] { m_devicePanel->setAddress(address()); });
    connect(sbPort, qOverload<int>(&QSpinBox::valueChanged), m_deviceMenu,
            [this] { m_devicePanel->setAddress(address()); });

    cbSampleRate->installEventFilter(this);

    // While a key is enabled its port and line choices stay fixed.
    CHECKED_CONNECT(chbEnableAddKey, SIGNAL(toggled(bool)), cbPortNameAdd, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(chbEnableAddKey, SIGNAL(toggled(bool)), cbDashDotMode, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(chbEnableSecondKey, SIGNAL(toggled(bool)), cbPortNameSecond, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(chbEnableSecondKey, SIGNAL(toggled(bool)), cbPttLine, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(chbEnableSecondKey, SIGNAL(toggled(bool)), cbKeyLine, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(chbEnableAddKey_2, SIGNAL(toggled(bool)), cbPortNameAdd_2, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(chbEnableAddKey_2, SIGNAL(toggled(bool)), cbDashDotMode_2, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(chbEnableSecondKey_2, SIGNAL(toggled(bool)), cbPortNameSecond_2, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(chbEnableSecondKey_2, SIGNAL(toggled(bool)), cbPttLine_2, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(chbEnableSecondKey_2, SIGNAL(toggled(bool)), cbKeyLine_2, SLOT(setDisabled(bool)));
    // The opposite sense to the key boxes above: here the checked box opens the two groups for
    // editing.
    CHECKED_CONNECT(chbExtCtrlEnable, SIGNAL(toggled(bool)), gbExtCtrlTx, SLOT(setEnabled(bool)));
    CHECKED_CONNECT(chbExtCtrlEnable, SIGNAL(toggled(bool)), gbExtCtrlRx, SLOT(setEnabled(bool)));
    // The four buttons share one slot, which tells them apart by sender().
    for (QPushButton* b : {pbDspRxAgcDefaultLong, pbDspRxAgcDefaultSlow, pbDspRxAgcDefaultMed, pbDspRxAgcDefaultFast})
        CHECKED_CONNECT(b, SIGNAL(clicked()), this, SLOT(setDefaultRxAgc()));
    CHECKED_CONNECT(pbDefaultNR, SIGNAL(clicked()), this, SLOT(setDefaultNR()));
    CHECKED_CONNECT(pbDefaultANF, SIGNAL(clicked()), this, SLOT(setDefaultANF()));
    CHECKED_CONNECT(pbDefaultNB1, SIGNAL(clicked()), this, SLOT(setDefaultNB1()));
    CHECKED_CONNECT(pbDefaultNB2, SIGNAL(clicked()), this, SLOT(setDefaultNB2()));
    CHECKED_CONNECT(pbDefaultAPF, SIGNAL(clicked()), this, SLOT(setDefaultAPF()));
    CHECKED_CONNECT(pbDefaultDSE, SIGNAL(clicked()), this, SLOT(setDefaultDSE()));
    CHECKED_CONNECT(pbDefaultAPF_2, SIGNAL(clicked()), this, SLOT(setDefaultSsbAPF()));
    CHECKED_CONNECT(pbDspRxFilterTaps39khz, SIGNAL(clicked()), this, SLOT(setDefaultFilter39kHz()));
    // The slots are overloaded on double and int, and the parameter type in the signature text
    // picks the right one. The disconnect calls in those slots must spell the same signatures.
    CHECKED_CONNECT(sbVoxThresholdMic1, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMic1(double)));
    CHECKED_CONNECT(sbVoxThresholdMic2, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMic2(double)));
    CHECKED_CONNECT(sbVoxThresholdMicPC, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMicPC(double)));
    CHECKED_CONNECT(hsVoxThresholdMic1, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic1(int)));
    CHECKED_CONNECT(hsVoxThresholdMic2, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic2(int)));
    CHECKED_CONNECT(hsVoxThresholdMicPC, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMicPC(int)));

    // toggled arrives only on a change, so the groups need a starting state of their own; disabled
    // fits a box that starts unchecked.
    gbExtCtrlRx->setEnabled(false);
    gbExtCtrlTx->setEnabled(false);

    // Hidden but still in use: readKeys writes the alpha label.
    for (QWidget* w : std::initializer_list<QWidget*>{chbPredistorter, lbPredistorterAlpha, hsPredistorterAlpha,
                                                      label_3, sbPredistorterPow})
        w->hide();
}

// The menu owns the action, the action its panel.
Options::~Options()
{
    delete m_deviceMenu;
    // addAction() takes no ownership and the action has no parent, so deleting the menu leaves it
    // alive. Deleting the action also deletes the panel, which is its default widget.
    delete m_menuAction;
}

QString Options::address() const
{
    return leDevAddr->text() + QLatin1Char(':') + QString::number(sbPort->value());
}

bool Options::voxEnable() const
{
    return chbVoxEnable->isChecked();
}

void Options::setVoxEnable(bool enable)
{
    // Emits voxEnableChanged through the box's toggled signal, but only if the state differs, so
    // an owner may pass a reported state back.
    chbVoxEnable->setChecked(enable);
}

int Options::voxTimeout() const
{
    return sbVoxTimeouToRX->value();
}

double Options::voxThreasholdPc() const
{
    return sbVoxThresholdMicPC->value();
}

void Options::writeSettings(QSettings* settings)
{
    writeKeys(settings, optionskeys::WriteSettings);
}

void Options::readSettings(QSettings* settings)
{
    readKeys(settings, false);
}

void Options::writeProfile(QSettings* settings)
{
    writeKeys(settings, optionskeys::WriteProfile);
}

void Options::readProfile(QSettings* settings)
{
    readKeys(settings, true);
}

// Index of the first item with exactly this text, or -1 for a null box or no match. Passed to
// setCurrentIndex(), -1 selects nothing.
int Options::getIndex(QComboBox* box, const QString& text)
{
    if (!box)
        return -1;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == text)
            return i;
    return -1;
}

// The port name to save for a slot: the selected one, or the name last loaded if nothing is
// selected. A port that is absent during a save is therefore not lost from the settings. The slot
// is used as an array index unchecked and must be 0..3.
QString Options::portText(int slot) const
{
    // This order defines the slot numbers, which m_storedPort and the key table's portSlot use
    // too; setPortNames repeats it and has to stay in step.
    QComboBox* const combos[4] = {cbPortNameAdd, cbPortNameSecond, cbPortNameAdd_2, cbPortNameSecond_2};
    QComboBox* combo = combos[slot];
    return combo->currentIndex() >= 0 ? combo->currentText() : m_storedPort[slot];
}

void Options::writeKeys(QSettings* settings, unsigned flag) const
{
    using optionskeys::Kind;
    settings->beginGroup(QStringLiteral("Kalyx2"));
    for (const optionskeys::Key& k : optionskeys::table()) {
        // The flags are a bit mask, so one key can belong to the settings, the profile or both.
        if (!(k.flags & flag))
            continue;
        // The kind decides which cast follows, and static_cast checks nothing: a table entry whose
        // kind does not fit its widget is undefined behaviour.
        QWidget* w = k.widgetOf(*this);
        QVariant value;
        switch (k.kind) {
        case Kind::Check:
        case Kind::PortEnable:
            value = static_cast<QCheckBox*>(w)->isChecked();
            break;
        case Kind::Int:
            // This kind covers sliders as well as spin boxes, so the widget is asked which it is;
            // whatever is not a slider is taken for a spin box.
            if (auto* slider = qobject_cast<QAbstractSlider*>(w))
                value = slider->value();
            else
                value = static_cast<QSpinBox*>(w)->value();
            break;
        case Kind::HangTime:
        case Kind::VoxTimeout:
            value = static_cast<QSpinBox*>(w)->value();
            break;
        case Kind::Real:
            value = static_cast<QDoubleSpinBox*>(w)->value();
            break;
        case Kind::Index:
            value = static_cast<QComboBox*>(w)->currentIndex();
            break;
        case Kind::Port:
            // A byte string, so that the store keeps the name as it is.
            value = portText(k.portSlot).toLatin1();
            break;
        case Kind::Address:
            value = static_cast<QLineEdit*>(w)->text();
            break;
        }
        settings->setValue(k.name, value);
    }
    settings->endGroup();
}

namespace {

// An integer field: a spin box or a slider.
struct IntField
{
    QSpinBox* spin = nullptr;
    QAbstractSlider* slider = nullptr;

    // At most one pointer is set. The widget must be a spin box or a slider, because without a
    // spin box the methods below use the slider pointer unchecked.
    explicit IntField(QWidget* w)
        : spin(qobject_cast<QSpinBox*>(w))
        , slider(spin ? nullptr : qobject_cast<QAbstractSlider*>(w))
    {
    }
    int value() const { return spin ? spin->value() : slider->value(); }
    int minimum() const { return spin ? spin->minimum() : slider->minimum(); }
    int maximum() const { return spin ? spin->maximum() : slider->maximum(); }
    void setValue(int v) const { spin ? spin->setValue(v) : slider->setValue(v); }
};

// The whole part of a real number in int range; false for NaN, infinities
// and numbers beyond int.
bool truncated(double v, int* out)
{
    // The limits are open and lie one beyond int, because the cast cuts toward zero: 2147483647.9
    // still becomes 2147483647, while 2147483648.0 is refused. NaN fails both comparisons, hence
    // the negated form. On false, *out stays as it was.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    *out = static_cast<int>(v);
    return true;
}

QString latin1Name(const QByteArray& bytes)
{
    // Keeps only what stands before the first zero byte, so a name stored with its terminator or
    // padding still matches a combo text.
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero >= 0 ? bytes.left(zero) : bytes);
}

} // namespace

// Loads the keys whose flags fit into their widgets. Each kind checks the stored value against its
// widget's own range or list before setting it, because setValue() would silently clamp a number
// that is out of range.
void Options::readKeys(QSettings* settings, bool profile)
{
    using optionskeys::Kind;
    settings->beginGroup(QStringLiteral("Kalyx2"));
    bool portChanged[4] = {false, false, false, false};
    const unsigned flag = profile ? optionskeys::ReadProfile : optionskeys::ReadSettings;
    // The order matters: a Port key must come before the PortEnable key of the same slot, which
    // reads the portChanged entry set by it. The other way round, an enabled key would stay open
    // on its old port.
    for (const optionskeys::Key* key : optionskeys::readingOrder()) {
        const optionskeys::Key& k = *key;
        if (!(k.flags & flag))
            continue;
        // The settings replace a missing or refused value by fixed values; a
        // profile keeps the widget's own, but for the keys it reads alike.
        const bool fixed = !profile || (k.flags & optionskeys::FixedInProfile);
        QWidget* w = k.widgetOf(*this);
        switch (k.kind) {
        case Kind::Check: {
            auto* box = static_cast<QCheckBox*>(w);
            const bool fallback = fixed ? k.defaultValue != 0 : box->isChecked();
            box->setChecked(settings->value(k.name, fallback).toBool());
            break;
        }
        case Kind::PortEnable: {
            auto* box = static_cast<QCheckBox*>(w);
            const bool fallback = fixed ? k.defaultValue != 0 : box->isChecked();
            restoreEnable(box, settings->value(k.name, fallback).toBool(), portChanged[k.portSlot]);
            break;
        }
        case Kind::Int: {
            const IntField field(w);
            bool ok = false;
            // Two fallbacks apply when fixed is set. A missing key yields defaultValue, which
            // still has to pass the range check; a stored text that is no number, or a number out
            // of range, yields invalidValue. Without fixed, a missing key yields the present value
            // and a refused one changes nothing.
            const int v = settings->value(k.name, fixed ? int(k.defaultValue) : field.value()).toInt(&ok);
            if (ok && v >= field.minimum() && v <= field.maximum())
                field.setValue(v);
            else if (fixed)
                field.setValue(int(k.invalidValue));
            // Read back from the field, so the label shows what is really set even if the stored
            // value was refused: 5000 gives "Alpha:0.5000".
            if (k.flags & optionskeys::AlphaLabel)
                lbPredistorterAlpha->setText(QStringLiteral("Alpha:")
                                             + QString::number(field.value() / 10000.0, 'f', 4));
            break;
        }
        case Kind::HangTime: {
            auto* spin = static_cast<QSpinBox*>(w);
            bool ok = false;
            // The range check comes before the cut to a whole number: with a maximum of 1000, a
            // stored 1000.5 is refused.
            const double v = settings->value(k.name, fixed ? k.defaultValue : double(spin->value())).toDouble(&ok);
            if (ok && v >= spin->minimum() && v <= spin->maximum())
                spin->setValue(static_cast<int>(v));
            else if (fixed)
                spin->setValue(int(k.invalidValue));
            break;
        }
        case Kind::VoxTimeout: {
            auto* spin = static_cast<QSpinBox*>(w);
            bool ok = false;
            const double v = settings->value(k.name, fixed ? k.defaultValue : double(spin->value())).toDouble(&ok);
            int whole = 0;
            // Here the cut comes first, unlike HangTime: with a maximum of 1000, a stored 1000.5
            // is accepted as 1000. truncated() also keeps NaN and huge numbers away from the cast.
            if (ok && truncated(v, &whole) && whole >= spin->minimum() && whole <= spin->maximum())
                spin->setValue(whole);
            else if (fixed)
                spin->setValue(int(k.invalidValue));
            break;
        }
        case Kind::Real: {
            auto* spin = static_cast<QDoubleSpinBox*>(w);
            bool ok = false;
            const double v = settings->value(k.name, fixed ? k.defaultValue : spin->value()).toDouble(&ok);
            // Written so that NaN fails.
            if (ok && v >= spin->minimum() && v <= spin->maximum())
                spin->setValue(v);
            else if (fixed)
                spin->setValue(k.invalidValue);
            break;
        }
        case Kind::Index: {
            auto* combo = static_cast<QComboBox*>(w);
            bool ok = false;
            // A profile without this key yields the present index; if that is -1, the check
            // refuses it and the combo stays without a selection.
            const int v = settings->value(k.name, fixed ? 0 : combo->currentIndex()).toInt(&ok);
            if (ok && v >= 0 && v < combo->count())
                combo->setCurrentIndex(v);
            else if (fixed)
                combo->setCurrentIndex(0);
            break;
        }
        case Kind::Port: {
            // A stored name that is not listed now selects no port, so that
            // a checked enable box cannot open and key another one; the name
            // is kept for the keyer's list and for writing back.
            auto* combo = static_cast<QComboBox*>(w);
            if (!settings->contains(k.name))
                break; // nothing stored: the choice stays as it is
            // Taken before the selection moves, for the comparison below.
            const QString before = combo->currentText();
            m_storedPort[k.portSlot] = latin1Name(settings->value(k.name, QByteArray()).toByteArray());
            combo->setCurrentIndex(getIndex(combo, m_storedPort[k.portSlot]));
            // Compares what is shown, not what is stored. If "COM3" was selected and the stored
            // "COM7" is not listed, the text becomes empty, which counts as a change, and
            // restoreEnable then switches the enable box off before setting it.
            portChanged[k.portSlot] = combo->currentText() != before;
            break;
        }
        case Kind::Address: {
            // Only a dotted IPv4 address fits the field's mask: any other
            // text would come out as a broken address.
            const QString fallback = QStringLiteral("192.168.16.200");
            const QString text = settings->value(k.name, fallback).toString();
            // The fallback ignores fixed: a missing or refused address gives the built-in one in
            // either mode. A changed text also updates the panel through textChanged.
            static_cast<QLineEdit*>(w)->setText(optionskeys::isDottedIPv4(text) ? text : fallback);
            break;
        }
        }
    }
    settings->endGroup();
}

// Replaces the choices of all four port combos and keeps each selection by name, since the same
// port may have another index in the new list.
void Options::setPortNames(const QStringList& names)
{
    QComboBox* const combos[4] = {cbPortNameAdd, cbPortNameSecond, cbPortNameAdd_2, cbPortNameSecond_2};
    for (int i = 0; i < 4; ++i) {
        QComboBox* combo = combos[i];
        // Read before clear(), which drops the selection. With nothing selected the loaded name is
        // tried, so a stored "COM7" becomes selected once a list contains it.
        const QString wanted = combo->currentIndex() >= 0 ? combo->currentText() : m_storedPort[i];
        combo->clear();
        combo->addItems(names);
        // findText() returns -1 for a name that is not listed, which leaves the combo without a
        // selection rather than on its first item.
        combo->setCurrentIndex(combo->findText(wanted));
    }
}

// Either way the same: item texts and tab titles are set to two blanks and
// back so they are measured again with the new fonts and styles.
void Options::set4k(bool state)
{
    Q_UNUSED(state)
    for (QComboBox* box : {cbSampleRate, cbDspMode, cbPortNameAdd, cbDashDotMode, cbPortNameSecond, cbPttLine,
                           cbKeyLine, cbPortNameAdd_2, cbDashDotMode_2, cbPortNameSecond_2, cbPttLine_2,
                           cbKeyLine_2})
        updateComboBoxItems(box);
    for (int i = 0; i < tabWidget->count(); ++i) {
        const QString title = tabWidget->tabText(i);
        tabWidget->setTabText(i, QStringLiteral("  "));
        tabWidget->setTabText(i, title);
    }
    m_devicePanel->switchDpi();
}

void Options::retranslate()
{
    // The English text and the context "Options" together are the key of the translation; changing
    // either one here alone loses the translated text.
    pLabelKestrovaMessage->setText(
        QCoreApplication::translate("Options", "Push WRITE button after changing coefficients."));
}

void Options::setCurrent(const TransceiverKalyx2& transceiver)
{
    // A radio found over IPv6 sockets reports its IPv4 address mapped
    // (::ffff:a.b.c.d); the address field takes the dotted form only.
    // An address no radio can be reached at (0.0.0.0, broadcast, multicast)
    // never reaches the settings.
    if (!SdrSearcher::usableUnicast(transceiver.address)) {
        // Leaves before any widget is touched, so address, port and serial stay consistent with
        // each other.
        qWarning("Options: the found radio's address %s cannot be used; the settings are kept",
                 qPrintable(transceiver.address.toString()));
        return;
    }
    bool v4 = false;
    // v4 becomes true for a plain IPv4 address and for a mapped one alike; building a new address
    // from the number drops the ::ffff: prefix.
    const quint32 ip = transceiver.address.toIPv4Address(&v4);
    leDevAddr->setText(v4 ? QHostAddress(ip).toString() : transceiver.address.toString());
    sbPort->setValue(transceiver.port);
    m_devicePanel->setSerial(transceiver.serial);
    // If address and port were already the same, neither field has sent a signal, so the panel is
    // brought up to date here in any case.
    m_devicePanel->setAddress(address());
}

QCheckBox* Options::extCtrlBox(bool tx, int row, int line) const
{
    // Rows count from 0 but lines from 1, so the last valid line is extCtrlLineCount itself.
    // Callers get null for anything else and must check for it.
    if (row < 0 || row >= optionsform::extCtrlRowCount || line < 1 || line > optionsform::extCtrlLineCount)
        return nullptr;
    return this->*optionsform::extCtrlMember(tx, row, line);
}

bool Options::eventFilter(QObject* watched, QEvent* event)
{
    // Scrolling with the pointer over the combo would otherwise change the sample rate by
    // accident. Returning true keeps the event from the combo, and accepting it keeps it from
    // being passed on to the parent.
    if (watched == cbSampleRate && event->type() == QEvent::Wheel) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Resets only the row of the pressed button: the Med button sets attack 1.7, decay 250 and hang
// time 250 and leaves the other three speeds alone.
void Options::setDefaultRxAgc()
{
    struct Speed
    {
        QPushButton* button;
        QDoubleSpinBox* attack;
        QDoubleSpinBox* decay;
        QSpinBox* hang;
        double attackMs, decayMs;
        int hangMs;
    };
    const Speed speeds[] = {
        {pbDspRxAgcDefaultLong, sbDspRxAgcAttackLong, sbDspRxAgcDecayLong, sbDspRxAgcHangTimeLong, 2.5, 800, 800},
        {pbDspRxAgcDefaultSlow, sbDspRxAgcAttackSlow, sbDspRxAgcDecaySlow, sbDspRxAgcHangTimeSlow, 2.0, 500, 500},
        {pbDspRxAgcDefaultMed, sbDspRxAgcAttackMed, sbDspRxAgcDecayMed, sbDspRxAgcHangTimeMed, 1.7, 250, 250},
        {pbDspRxAgcDefaultFast, sbDspRxAgcAttackFast, sbDspRxAgcDecayFast, sbDspRxAgcHangTimeFast, 1.2, 100, 100},
    };
    for (const Speed& s : speeds) {
        // sender() is valid only while a signal is being delivered; in a plain call it is null, no
        // row matches and nothing changes.
        if (sender() == s.button) {
            s.attack->setValue(s.attackMs);
            s.decay->setValue(s.decayMs);
            s.hang->setValue(s.hangMs);
        }
    }
}

void Options::setDefaultNR()
{
    sbDspRxNrTaps->setValue(98);
    sbDspRxNrDelay->setValue(20);
    sbDspRxNrGain->setValue(0.0001);
    // A double spin box rounds to its number of decimals, so the form must give this one at least
    // five, or the value becomes 0. The ANF leak below needs the same.
    sbDspRxNrLeak->setValue(0.00002);
}

void Options::setDefaultANF()
{
    sbDspRxAnfTaps->setValue(65);
    sbDspRxAnfDelay->setValue(64);
    sbDspRxAnfGain->setValue(0.0007);
    sbDspRxAnfLeak->setValue(0.00001);
}

void Options::setDefaultAPF()
{
    sbDspApfSupression->setValue(30);
    sbDspApfQuality->setValue(5);
}

void Options::setDefaultNB1()
{
    sbDspRxNb1Threshold->setValue(2.65);
}

void Options::setDefaultNB2()
{
    sbDspRxNb2Threshold->setValue(2.48);
}

void Options::setDefaultDSE()
{
    sbDspDseQuality->setValue(140);
}

void Options::setDefaultSsbAPF()
{
    sbDspSsbApfSupression->setValue(20);
    // Needs at least one decimal in the form, or it is rounded to 1.
    sbDspSsbApfQuality->setValue(0.8);
    sbDspSsbApfFreq->setValue(550);
}

void Options::setDefaultFilter39kHz()
{
    // Covers the four modes at 39 kHz only. setValue() clamps, so 1537 has to lie within the range
    // of each box.
    for (QSpinBox* s : {sbDsp39kHzFilterTapsSSB, sbDsp39kHzFilterTapsAM, sbDsp39kHzFilterTapsCW, sbDsp39kHzFilterTapsDIG})
        s->setValue(1537);
}

// Each threshold spin box and its slider follow each other. A slot moves the
// value to the other widget with that widget's own connection to the page
// taken away meanwhile, so the change never comes back: a typed -30.7 puts
// the slider on -30 (truncated toward zero) and stays -30.7.
void Options::changedVoxMic1(double value)
{
    // Without this, the slider's move to -30 would return through changedVoxMic1(int) and
    // overwrite the typed -30.7 with -30.
    CHECKED_DISCONNECT(hsVoxThresholdMic1, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic1(int)));
    hsVoxThresholdMic1->setValue(static_cast<int>(value));
    // Has to follow on every path, or the spin box would stop following the slider after the first
    // typed value.
    CHECKED_CONNECT(hsVoxThresholdMic1, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic1(int)));
}

void Options::changedVoxMic2(double value)
{
    CHECKED_DISCONNECT(hsVoxThresholdMic2, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic2(int)));
    // The slider clamps to its own range, and with the return path cut the spin box keeps its
    // value even then.
    hsVoxThresholdMic2->setValue(static_cast<int>(value));
    CHECKED_CONNECT(hsVoxThresholdMic2, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic2(int)));
}

void Options::changedVoxMicPC(double value)
{
    CHECKED_DISCONNECT(hsVoxThresholdMicPC, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMicPC(int)));
    hsVoxThresholdMicPC->setValue(static_cast<int>(value));
    CHECKED_CONNECT(hsVoxThresholdMicPC, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMicPC(int)));
}

void Options::changedVoxMic1(int value)
{
    CHECKED_DISCONNECT(sbVoxThresholdMic1, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMic1(double)));
    // A whole number fits a double exactly, but moving the slider drops the fraction typed before:
    // from -30.7, one step up from -30 gives -29.
    sbVoxThresholdMic1->setValue(value);
    CHECKED_CONNECT(sbVoxThresholdMic1, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMic1(double)));
}

void Options::changedVoxMic2(int value)
{
    CHECKED_DISCONNECT(sbVoxThresholdMic2, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMic2(double)));
    sbVoxThresholdMic2->setValue(value);
    CHECKED_CONNECT(sbVoxThresholdMic2, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMic2(double)));
}

void Options::changedVoxMicPC(int value)
{
    // Only the slot is taken off. The spin box's connection to voxThreasholdPcChanged remains, so
    // moving the slider still reports the new threshold to listeners.
    CHECKED_DISCONNECT(sbVoxThresholdMicPC, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMicPC(double)));
    sbVoxThresholdMicPC->setValue(value);
    CHECKED_CONNECT(sbVoxThresholdMicPC, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMicPC(double)));
}
