#include "Options.h"

#include "CheckedConnect.h"
#include "OptionsForm.h"
#include "dialogs/DeviceMenuKalyx2.h"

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
#include <QWidgetAction>

namespace {

// The two serial key sets of the "CW" page and their settings keys; set 2
// adds "2" to every key.
struct KeyKeys
{
    QCheckBox* Options::*enableAdd;
    QComboBox* Options::*portAdd;
    QComboBox* Options::*dashDot;
    QCheckBox* Options::*enableSecond;
    QComboBox* Options::*portSecond;
    QComboBox* Options::*pttLine;
    QComboBox* Options::*keyLine;
    const char* suffix;
};

const KeyKeys keySets[2] = {
    {&Options::chbEnableAddKey, &Options::cbPortNameAdd, &Options::cbDashDotMode, &Options::chbEnableSecondKey,
     &Options::cbPortNameSecond, &Options::cbPttLine, &Options::cbKeyLine, ""},
    {&Options::chbEnableAddKey_2, &Options::cbPortNameAdd_2, &Options::cbDashDotMode_2,
     &Options::chbEnableSecondKey_2, &Options::cbPortNameSecond_2, &Options::cbPttLine_2, &Options::cbKeyLine_2,
     "2"},
};

QString key(const char* name, const char* suffix)
{
    return QLatin1String(name) + QLatin1String(suffix);
}

QString extCtrlKey(bool tx, int row, int line)
{
    return QStringLiteral("ExtCtrl%1Enable%2_%3")
        .arg(QLatin1String(tx ? "Tx" : "Rx"), QLatin1String(optionsform::extCtrlRows[row]), QString::number(line));
}

// The general-coverage transmit row has no key.
bool hasExtCtrlKey(bool tx, int row)
{
    return !tx || row < optionsform::extCtrlRowCount - 1;
}

void restoreIndex(QComboBox* combo, QSettings* settings, const QString& name)
{
    const int index = settings->value(name, 0).toInt();
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : 0);
}

// Restores an enable box so that a key whose port changed is closed and
// opened again: its listeners open the port on every check.
void restoreEnable(QCheckBox* box, bool enable, bool portChanged)
{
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
    optionsform::build(this);
    tabWidget_6->setCurrentIndex(0);
    swDsp->setCurrentIndex(0);
    tabWidget->setCurrentIndex(0);

    // Fields the radio does not offer (yet) stay in place but out of sight.
    for (QWidget* w : std::initializer_list<QWidget*>{chbPga, chbBps, label_30, label_32, label_31, label_33,
                                                      cbRxHfAntSw, cbRxVhfAntSw, cbTxHfAntSw, cbTxVhfAntSw})
        w->hide();

    m_deviceMenu = new QMenu;
    m_menuAction = new QWidgetAction(nullptr);
    m_devicePanel = new DeviceMenuKalyx2(nullptr);
    m_menuAction->setDefaultWidget(m_devicePanel);
    m_deviceMenu->addAction(m_menuAction);

    m_devicePanel->setAddress(address());
    m_devicePanel->setLpf(chbLpf->isChecked());
    m_devicePanel->setLpfAuto(chbAuto->isChecked());
    m_devicePanel->setVhfLna(cbVhfLna->isChecked());
    m_devicePanel->setPll(chbPll->isChecked());

    DeviceMenuKalyx2* panel = m_devicePanel;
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
    connect(panel, &DeviceMenuKalyx2::info, pbKalyx2Info, &QPushButton::click);
    connect(panel, &DeviceMenuKalyx2::discover, pbSearch, &QPushButton::click);
    connect(chbVoxEnable, &QCheckBox::toggled, this, &Options::voxEnableChanged);
    connect(sbVoxTimeouToRX, qOverload<int>(&QSpinBox::valueChanged), this, &Options::voxTimeoutChanged,
            Qt::DirectConnection);
    connect(sbVoxThresholdMicPC, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &Options::voxThreasholdPcChanged);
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
    CHECKED_CONNECT(chbExtCtrlEnable, SIGNAL(toggled(bool)), gbExtCtrlTx, SLOT(setEnabled(bool)));
    CHECKED_CONNECT(chbExtCtrlEnable, SIGNAL(toggled(bool)), gbExtCtrlRx, SLOT(setEnabled(bool)));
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
    CHECKED_CONNECT(sbVoxThresholdMic1, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMic1(double)));
    CHECKED_CONNECT(sbVoxThresholdMic2, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMic2(double)));
    CHECKED_CONNECT(sbVoxThresholdMicPC, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMicPC(double)));
    CHECKED_CONNECT(hsVoxThresholdMic1, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic1(int)));
    CHECKED_CONNECT(hsVoxThresholdMic2, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic2(int)));
    CHECKED_CONNECT(hsVoxThresholdMicPC, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMicPC(int)));

    gbExtCtrlRx->setEnabled(false);
    gbExtCtrlTx->setEnabled(false);

    for (QWidget* w : std::initializer_list<QWidget*>{chbPredistorter, lbPredistorterAlpha, hsPredistorterAlpha,
                                                      label_3, sbPredistorterPow})
        w->hide();
}

// The menu owns the action, the action its panel.
Options::~Options()
{
    delete m_deviceMenu;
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
    writeKeys(settings);
}

void Options::readSettings(QSettings* settings)
{
    readKeys(settings);
}

void Options::writeProfile(QSettings* settings)
{
    writeKeys(settings);
}

void Options::readProfile(QSettings* settings)
{
    readKeys(settings);
}

void Options::writeKeys(QSettings* settings) const
{
    settings->setValue(QStringLiteral("ExtCtrlEnable"), chbExtCtrlEnable->isChecked());
    for (bool tx : {false, true})
        for (int row = 0; row < optionsform::extCtrlRowCount; ++row)
            if (hasExtCtrlKey(tx, row))
                for (int line = 1; line <= optionsform::extCtrlLineCount; ++line)
                    settings->setValue(extCtrlKey(tx, row, line), extCtrlBox(tx, row, line)->isChecked());

    for (int s = 0; s < 2; ++s) {
        const KeyKeys& k = keySets[s];
        // A stored port that is not present now (an unplugged adapter) is kept.
        auto portText = [this](QComboBox* combo, int slot) {
            return combo->currentIndex() >= 0 ? combo->currentText() : m_storedPort[slot];
        };
        settings->setValue(key("EnableAdditionalKey", k.suffix), (this->*k.enableAdd)->isChecked());
        settings->setValue(key("PortName_Additional", k.suffix), portText(this->*k.portAdd, s * 2));
        settings->setValue(key("DashDotModeAdditional", k.suffix), (this->*k.dashDot)->currentIndex());
        settings->setValue(key("EnableSecondaryKey", k.suffix), (this->*k.enableSecond)->isChecked());
        settings->setValue(key("PortName_Secondary", k.suffix), portText(this->*k.portSecond, s * 2 + 1));
        settings->setValue(key("PttLineSecondary", k.suffix), (this->*k.pttLine)->currentIndex());
        settings->setValue(key("KeyLineSecondary", k.suffix), (this->*k.keyLine)->currentIndex());
    }
}

void Options::readKeys(QSettings* settings)
{
    for (bool tx : {false, true})
        for (int row = 0; row < optionsform::extCtrlRowCount; ++row)
            if (hasExtCtrlKey(tx, row))
                for (int line = 1; line <= optionsform::extCtrlLineCount; ++line)
                    extCtrlBox(tx, row, line)->setChecked(settings->value(extCtrlKey(tx, row, line), false).toBool());
    chbExtCtrlEnable->setChecked(settings->value(QStringLiteral("ExtCtrlEnable"), false).toBool());

    for (int s = 0; s < 2; ++s) {
        const KeyKeys& k = keySets[s];
        // Choices first, enable boxes last: checking a box opens its port
        // with the choices in place.
        auto restorePort = [this, settings](QComboBox* combo, int slot, const QString& name) {
            const QString before = combo->currentText();
            m_storedPort[slot] = settings->value(name, QString()).toString();
            combo->setCurrentIndex(combo->findText(m_storedPort[slot]));
            return combo->currentText() != before;
        };
        // The combos are disabled while their key is enabled; restoring
        // must still change them.
        const bool addChanged = restorePort(this->*k.portAdd, s * 2, key("PortName_Additional", k.suffix));
        restoreIndex(this->*k.dashDot, settings, key("DashDotModeAdditional", k.suffix));
        const bool secondChanged = restorePort(this->*k.portSecond, s * 2 + 1, key("PortName_Secondary", k.suffix));
        restoreIndex(this->*k.pttLine, settings, key("PttLineSecondary", k.suffix));
        restoreIndex(this->*k.keyLine, settings, key("KeyLineSecondary", k.suffix));
        restoreEnable(this->*k.enableAdd, settings->value(key("EnableAdditionalKey", k.suffix), false).toBool(),
                      addChanged);
        restoreEnable(this->*k.enableSecond, settings->value(key("EnableSecondaryKey", k.suffix), false).toBool(),
                      secondChanged);
    }
}

void Options::setPortNames(const QStringList& names)
{
    QComboBox* const combos[4] = {cbPortNameAdd, cbPortNameSecond, cbPortNameAdd_2, cbPortNameSecond_2};
    for (int i = 0; i < 4; ++i) {
        QComboBox* combo = combos[i];
        const QString wanted = combo->currentIndex() >= 0 ? combo->currentText() : m_storedPort[i];
        combo->clear();
        combo->addItems(names);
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
    pLabelKestrovaMessage->setText(
        QCoreApplication::translate("Options", "Push WRITE button after changing coefficients."));
}

void Options::setCurrent(const TransceiverKalyx2& transceiver)
{
    // A radio found over IPv6 sockets reports its IPv4 address mapped
    // (::ffff:a.b.c.d); the address field takes the dotted form only.
    bool v4 = false;
    const quint32 ip = transceiver.address.toIPv4Address(&v4);
    leDevAddr->setText(v4 ? QHostAddress(ip).toString() : transceiver.address.toString());
    sbPort->setValue(transceiver.port);
    m_devicePanel->setSerial(transceiver.serial);
    m_devicePanel->setAddress(address());
}

QCheckBox* Options::extCtrlBox(bool tx, int row, int line) const
{
    if (row < 0 || row >= optionsform::extCtrlRowCount || line < 1 || line > optionsform::extCtrlLineCount)
        return nullptr;
    return this->*optionsform::extCtrlMember(tx, row, line);
}

bool Options::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbSampleRate && event->type() == QEvent::Wheel) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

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
    sbDspSsbApfQuality->setValue(0.8);
    sbDspSsbApfFreq->setValue(550);
}

void Options::setDefaultFilter39kHz()
{
    for (QSpinBox* s : {sbDsp39kHzFilterTapsSSB, sbDsp39kHzFilterTapsAM, sbDsp39kHzFilterTapsCW, sbDsp39kHzFilterTapsDIG})
        s->setValue(1537);
}

// Each threshold spin box and its slider follow each other. A slot moves the
// value to the other widget with that widget's own connection to the page
// taken away meanwhile, so the change never comes back: a typed -30.7 puts
// the slider on -30 (truncated toward zero) and stays -30.7.
void Options::changedVoxMic1(double value)
{
    CHECKED_DISCONNECT(hsVoxThresholdMic1, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic1(int)));
    hsVoxThresholdMic1->setValue(static_cast<int>(value));
    CHECKED_CONNECT(hsVoxThresholdMic1, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic1(int)));
}

void Options::changedVoxMic2(double value)
{
    CHECKED_DISCONNECT(hsVoxThresholdMic2, SIGNAL(valueChanged(int)), this, SLOT(changedVoxMic2(int)));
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
    CHECKED_DISCONNECT(sbVoxThresholdMicPC, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMicPC(double)));
    sbVoxThresholdMicPC->setValue(value);
    CHECKED_CONNECT(sbVoxThresholdMicPC, SIGNAL(valueChanged(double)), this, SLOT(changedVoxMicPC(double)));
}
