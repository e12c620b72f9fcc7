/*
 * Brings one radio up and down over two links and wires the options page, the state model and the
 * transmit switching to the handlers that serve them. Open() opens the command channel;
 * Start(true) then checks the firmware, sends the cached settings, reads the calibration and hands
 * over to startSequence(), which opens the stream, starts the engine and sends the start command.
 * A step that fails leads to closeLink() and forceClose(), so the host sees a closed device and
 * not a half-started one. The flags m_opened, m_started, m_starting, m_transmitOn and m_offPending
 * tie these paths together, and their order of change matters: a transmission has to be ended
 * while m_opened is still true. A new sample rate or receiver count is applied by a full stop and
 * start.
 */
#include "Control/Control/ControlKalyx2.h"

#include "CheckedConnect.h"
#include "Common.h"
#include "Control/DeviceFilterControl.h"
#include "Control/ExtControl/ExtControl.h"
#include "Control/MonControl/MonControl.h"
#include "Control/TrxControl.h"
#include "Control/Updater2/FirmwareUpdater.h"
#include "Control/driver/CommandHeader.h"
#include "Control/driver/Kalyx2Codes.h"
#include "Control/driver/Stream/StreamKalyx2.h"
#include "Control/driver/UdpCmd2.h"
#include "DeviceManagerAbstract.h"
#include "DeviceMessage.h"
#include "Dsp/DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "Kalyx2Rates.h"
#include "Options/Options.h"
#include "dialogs/ButtonPanel.h"

#include "AntennaSwitcherAbstract.h"
#include "SensorsAbstract.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtEndian>

#include <array>

namespace {

constexpr int startTimeoutMs = 30;
// The start command's time-out unit at each attempt (each with its resends).
constexpr std::array<int, 3> startWaitsMs{startTimeoutMs, 250, 1000};
constexpr int stopTimeoutMs = 40;
constexpr int startPayloadBytes = 50;
constexpr int startDatagramBytes = CommandHeader::size + startPayloadBytes; // 68

// Bits of the radio's button word.
constexpr quint32 buttonPb = 1u << 0;
constexpr quint32 buttonDash = 1u << 1;
constexpr quint32 buttonDot = 1u << 2;
constexpr quint32 buttonMh31 = 1u << 3;
constexpr quint32 buttonCw = 1u << 7;
constexpr quint32 buttonVox = 1u << 8;
constexpr int buttonWordAt = 18;
} // namespace

// Builds in two stages: initControl() binds the widgets and creates the button panel, then the
// channel, stream, updater and external control are created and connected. The updater takes the
// channel as its argument, so m_cmd has to exist before it. The filter control gets its pointer
// from the member m_functions, because the parameter has been moved from by then.
ControlKalyx2::ControlKalyx2(Options* options, DspKalyx2* dsp, TrxControl* trxControl, MonControl* monControl,
                             std::shared_ptr<FunctionsKalyx2> functions)
    : m_options(options)
    , m_dsp(dsp)
    , m_trxControl(trxControl)
    , m_monControl(monControl)
    , m_functions(std::move(functions))
{
    // The host passes its main window as an integer in an application property. When the property
    // is not set the conversion gives 0, so the pointer is null.
    if (qApp)
        m_appMainWindow = reinterpret_cast<QWidget*>(qApp->property("AppMainWindow").toULongLong());
    m_trxControl->setCwControl(this);
    initControl(options);
    m_calibrationFolder = Common::settingsPath();

    m_filterControl = new DeviceFilterControl(m_functions.get());
    m_cmd = new UdpCmd2;
    // Gives the channel a way to ask, while it waits for a reply, whether the start is still
    // wanted. Releasing the power button can so end a wait before its time-out has run down.
    m_cmd->setGiveUp([this] { return startGivenUp(); });
    m_stream = new StreamKalyx2(m_dsp);
    m_updater = new FirmwareUpdater(m_cmd);
    m_extControl = new ExtControl(m_options);

    CHECKED_CONNECT(m_cmd, &UdpCmd2::confirmed, this, &ControlKalyx2::onCommandConfirmed);
    CHECKED_CONNECT(m_cmd, &UdpCmd2::unconfirmed, this, &ControlKalyx2::onCommandUnconfirmed);
    CHECKED_CONNECT(m_extControl, &ExtControl::extCtrl, this, &ControlKalyx2::setExtCtrl);
    antennaRefresh();
    CHECKED_CONNECT(m_stream, &StreamKalyx2::forceClose, this, &ControlKalyx2::setForceStop);
    // The side worker waits until the report has been handled here.
    CHECKED_CONNECT(m_stream, &StreamKalyx2::buttons, this, &ControlKalyx2::setButtons,
                    Qt::BlockingQueuedConnection);
    CHECKED_CONNECT(m_trxControl, &TrxControl::txFreq, this, &ControlKalyx2::setTxFreq);
    CHECKED_CONNECT(m_trxControl, &TrxControl::mox, this, &ControlKalyx2::setMox);
    CHECKED_CONNECT(m_trxControl, &TrxControl::tone, this, qOverload<bool>(&ControlKalyx2::setTone));
    CHECKED_CONNECT(m_trxControl, &TrxControl::cwState, this, &ControlKalyx2::setCw);
    CHECKED_CONNECT(m_monControl, &MonControl::monChanged, this, &ControlKalyx2::changeMonEnable);
    CHECKED_CONNECT(m_filterControl, &DeviceFilterControl::lpfEnabled, this, &ControlKalyx2::setDevLpf);
}

ControlKalyx2::~ControlKalyx2()
{
    // Nothing goes to the radio from here; the links' own destructors close them.
    delete m_extControl;
    // The updater was built on the command channel, so it is deleted before m_cmd.
    delete m_updater;
    delete m_stream;
    delete m_cmd;
    delete m_filterControl;
    delete m_buttonPanel;
}

// The constructor calls this before m_cmd, m_stream and m_filterControl exist, so the work here is
// binding and connecting only. Setting a widget's value after its connect would run the handler at
// once, with those pointers still null.
void ControlKalyx2::initControl(Options* options)
{
    m_options = options;
    m_leAddress = options->leDevAddr;
    m_sbPort = options->sbPort;
    m_cbSampleRate = options->cbSampleRate;
    m_pbKalyx2Info = options->pbKalyx2Info;
    m_pbButtons = options->pbButtons;
    m_wgtAntSwitch = options->wgtAntSwitch;
    m_cbRxHfAntSw = options->cbRxHfAntSw;
    m_cbTxHfAntSw = options->cbTxHfAntSw;
    m_cbRxVhfAntSw = options->cbRxVhfAntSw;
    m_cbTxVhfAntSw = options->cbTxVhfAntSw;
    m_chbSoundOut = options->chbSoundOut;
    m_chbLpf = options->chbLpf;
    m_chbAuto = options->chbAuto;
    m_cbVhfLna = options->cbVhfLna;
    m_chbPll = options->chbPll;
    m_chbEnablePaInTone = options->chbEnablePaInTone;
    m_sbTxTimeDelayRxToTx = options->sbTxTimeDelayRxToTx;
    m_sbTxTimeDelayTxToRx = options->sbTxTimeDelayTxToRx;
    m_chbVoxEnable = options->chbVoxEnable;
    m_sbVoxThresholdMic1 = options->sbVoxThresholdMic1;
    m_sbVoxThresholdMic2 = options->sbVoxThresholdMic2;
    m_sbVoxTimeouToRX = options->sbVoxTimeouToRX;

    m_buttonPanel = new ButtonPanel;
    CHECKED_CONNECT(m_pbButtons, &QPushButton::clicked, m_buttonPanel, &QWidget::show);
    m_wgtAntSwitch->hide();

    CHECKED_CONNECT(m_sbTxTimeDelayTxToRx, qOverload<int>(&QSpinBox::valueChanged), this,
                    &ControlKalyx2::changedTxToRxDelay);
    CHECKED_CONNECT(m_sbTxTimeDelayRxToTx, qOverload<int>(&QSpinBox::valueChanged), this,
                    &ControlKalyx2::changedRxToTxDelay);

    // Calibration.
    CHECKED_CONNECT(options->pbCoeRead, &QPushButton::clicked, this, &ControlKalyx2::readUserCoeff);
    CHECKED_CONNECT(options->pbCoeWrite, &QPushButton::clicked, this, &ControlKalyx2::writeUserCoeff);
    CHECKED_CONNECT(options->pbDefault, &QPushButton::clicked, this, &ControlKalyx2::defaultUserCoeff);
    CHECKED_CONNECT(options->pbCoeReadMan, &QPushButton::clicked, this, &ControlKalyx2::readAdminCoeff);
    CHECKED_CONNECT(options->pbCoeWriteMan, &QPushButton::clicked, this, &ControlKalyx2::writeAdminCoeff);
    CHECKED_CONNECT(options->pbCoeDefaultMan, &QPushButton::clicked, this, &ControlKalyx2::defaultAdminCoeff);
    CHECKED_CONNECT(options->pbLoadAdmin, &QPushButton::clicked, this, &ControlKalyx2::readAdminCoeffFromFile);
    CHECKED_CONNECT(options->pbSaveAdmin, &QPushButton::clicked, this, &ControlKalyx2::writeAdminCoeffToFile);

    // Thermostat.
    CHECKED_CONNECT(options->sbTermostatStart, qOverload<int>(&QSpinBox::valueChanged), this,
                    qOverload<int>(&ControlKalyx2::changedTermostat));
    CHECKED_CONNECT(options->sbTermostatStop, qOverload<int>(&QSpinBox::valueChanged), this,
                    qOverload<int>(&ControlKalyx2::changedTermostat));
    CHECKED_CONNECT(options->chbTermostat, &QCheckBox::toggled, this, qOverload<bool>(&ControlKalyx2::changedTermostat));

    // VOX on the radio.
    CHECKED_CONNECT(m_sbVoxTimeouToRX, qOverload<int>(&QSpinBox::valueChanged), m_trxControl,
                    &TrxControl::setVoxTimeout);
    CHECKED_CONNECT(m_sbVoxThresholdMic1, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                    &ControlKalyx2::changedVoxThreshold);
    CHECKED_CONNECT(m_sbVoxThresholdMic2, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                    &ControlKalyx2::changedVoxThreshold);

    CHECKED_CONNECT(options->pbWrIpAddr, &QPushButton::clicked, this, &ControlKalyx2::setIpAddress);
    CHECKED_CONNECT(options->pbUpdate, &QPushButton::clicked, this, &ControlKalyx2::updateFirmware);
    CHECKED_CONNECT(m_pbKalyx2Info, &QPushButton::clicked, this, &ControlKalyx2::showInfo);

    // The connection handle is kept in a member, so this one is made with plain connect() and
    // tested by hand below; qFatal() ends the program if the signal could not be connected.
    m_sampleRateConnection = connect(m_cbSampleRate, qOverload<int>(&QComboBox::currentIndexChanged), this,
                                     &ControlKalyx2::changedSampleRate);
    if (!m_sampleRateConnection)
        qFatal("%s: CHECKED_CONNECT failed (source/Control/Control)", Q_FUNC_INFO);

    // The four antenna boxes share one handler, so the index it receives does not tell which box
    // changed.
    for (QComboBox* box : {m_cbRxHfAntSw, m_cbTxHfAntSw, m_cbRxVhfAntSw, m_cbTxVhfAntSw})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, &ControlKalyx2::changedAntSw);

    CHECKED_CONNECT(m_cbVhfLna, &QCheckBox::toggled, this, &ControlKalyx2::changedVhfLna);
    CHECKED_CONNECT(m_chbSoundOut, &QCheckBox::toggled, this, &ControlKalyx2::changedDisableAudio);
    for (QDoubleSpinBox* box :
         {options->dsbHfPreampM20, options->dsbHfPreampM10, options->dsbHfPreampM0, options->dsbHfPreampP10,
          options->dsbVhfPreampM20, options->dsbVhfPreampM10, options->dsbVhfPreampM0, options->dsbVhfPreampP10,
          options->dsbVhfPreampLNAM20, options->dsbVhfPreampLNAM10, options->dsbVhfPreampLNAM0,
          options->dsbVhfPreampLNAP10})
        CHECKED_CONNECT(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                        &ControlKalyx2::changedPreampCoeff);
    CHECKED_CONNECT(m_chbPll, &QCheckBox::toggled, this, &ControlKalyx2::setPll);
    CHECKED_CONNECT(m_chbLpf, &QCheckBox::toggled, this, &ControlKalyx2::setLpf);
    CHECKED_CONNECT(m_chbAuto, &QCheckBox::toggled, this, &ControlKalyx2::setAutoLpf);
    // While the automatic choice is on, the manual filter box is greyed out; it keeps its check
    // mark, which Start() still reads.
    CHECKED_CONNECT(m_chbAuto, &QCheckBox::toggled, m_chbLpf, &QWidget::setDisabled);
    CHECKED_CONNECT(m_chbVoxEnable, &QCheckBox::toggled, this, qOverload<bool>(&ControlKalyx2::setVoxEnable));
    CHECKED_CONNECT(m_chbEnablePaInTone, &QCheckBox::toggled, this, &ControlKalyx2::changedEnablePaInTone);
}

// Attaches the state model: the stream gets its sensors and stand, and the model's change signals
// are connected to the mirror slots at the end of the file. Sensors and antenna switcher are
// optional, and their signals are connected only when the model has them.
void ControlKalyx2::setManager(DeviceManagerAbstract* manager)
{
    // Without this test a repeated call would connect every signal a second time, and each change
    // would then be handled twice.
    if (manager == m_manager)
        return;
    m_extControl->setManager(manager);
    if (!manager) {
        m_manager = nullptr;
        return;
    }
    SensorsAbstract* sensors = manager->sensors();
    m_stream->setSensors(sensors);
    m_stream->setStend(manager->stand());
    m_manager = manager;

    if (sensors) {
        CHECKED_CONNECT(sensors, &SensorsAbstract::temperatureChanged, this, &ControlKalyx2::setTemperature);
        CHECKED_CONNECT(sensors, &SensorsAbstract::uChanged, this, &ControlKalyx2::setVoltage);
    }
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::rxAntChanged, this, &ControlKalyx2::setRxAntFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::rxOnlyAntSwChanged, this,
                    &ControlKalyx2::setRxOnlyAntSwFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::rxAntSwChanged, this, &ControlKalyx2::setRxAntSwFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::txAntSwChanged, this, &ControlKalyx2::setTxAntSwFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::sampleRateIndexChanged, this,
                    &ControlKalyx2::setSampleRateIndex);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::wideFilterChanged, this,
                    &ControlKalyx2::setWideFilterFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::wideFilterAutoChanged, this,
                    &ControlKalyx2::setWideFilterAutoFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::vhfLnaChanged, this, &ControlKalyx2::setVhfLnaFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::externalReferenceChanged, this,
                    &ControlKalyx2::setExternalReference);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::readRootCoeffChanged, this,
                    &ControlKalyx2::readRootCoeffFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::writeRootCoeffChanged, this,
                    &ControlKalyx2::writeRootCoeffFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::rootPowerCorrectionChanged, this,
                    &ControlKalyx2::setRootPowerCorrectionFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::rootFreqCorrectionChanged, this,
                    &ControlKalyx2::setRootFreqCorrectionFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::rootPreampCorrectionChanged, this,
                    &ControlKalyx2::setRootPreampCorrectionFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::rootOfChanged, this,
                    &ControlKalyx2::setRootOfCorrectionFromManager);
    // This line and the next mirror the audio switch both ways. The pair does not loop, because a
    // check box emits toggled() only when its state really changes.
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::disableAudioChanged, m_chbSoundOut, &QCheckBox::setChecked);
    CHECKED_CONNECT(m_chbSoundOut, &QCheckBox::toggled, manager, &DeviceManagerAbstract::setDisableAudio);
    CHECKED_CONNECT(m_stream, &StreamKalyx2::sRmsPower, manager, &DeviceManagerAbstract::setPowerRms);
    CHECKED_CONNECT(m_stream, &StreamKalyx2::sPower, manager, &DeviceManagerAbstract::setPowerPeak);
    CHECKED_CONNECT(m_trxControl, &TrxControl::moxChacked, this, &ControlKalyx2::onMoxChacked);
    if (AntennaSwitcherAbstract* switcher = manager->antennaSwitcher()) {
        CHECKED_CONNECT(switcher, &AntennaSwitcherAbstract::rxVhfChanged, this, &ControlKalyx2::onRxVhfAntChanged);
        CHECKED_CONNECT(switcher, &AntennaSwitcherAbstract::txVhfChanged, this, &ControlKalyx2::onTxVhfAntChanged);
    }
}

quint16 ControlKalyx2::commandPort() const
{
    return static_cast<quint16>(m_sbPort->value());
}

// Only a literal IP address works here: QHostAddress does not resolve names, and a text it cannot
// parse gives a null address.
QHostAddress ControlKalyx2::deviceAddress() const
{
    return QHostAddress(m_leAddress->text().trimmed());
}

QWidget* ControlKalyx2::messageParent() const
{
    return m_manager ? m_manager->mainWindow() : nullptr;
}

// Opening marks the link open first and takes that back if the channel fails, so isOpened() is
// already true while the channel opens. Closing ends any transmission, both transmit watches and
// the reported on-air state before the sockets go. A call with the current state does nothing.
void ControlKalyx2::Open(bool state)
{
    if (state == m_opened)
        return;
    if (!state) {
        // Has to run while m_opened is still true, since releaseRadioPtt() sends "transmit off"
        // only on an open link.
        releaseRadioPtt();
        m_transmitOn = false;
        endTransmitOffWatch();
        endTransmitOnWatch();
        // Nothing of the radio can be seen any more.
        reportOnAir(false);
        m_parkedOff = false;
    }
    m_opened = state;
    // Cleared at opening as well as at closing, so a paddle contact already held in the first
    // button report counts as a change and is signalled.
    m_dash = m_dot = false;
    if (!state) {
        if (m_stream->isOpen())
            m_stream->close();
        if (m_cmd->isOpen())
            m_cmd->Close();
        return;
    }
    const quint16 port = commandPort();
    const QHostAddress address = deviceAddress();
    // The stream uses the next port up; a command port at the top of the
    // range leaves none for it.
    const bool streamPortFits = port < 0xFFFF;
    // startSequence() computes the stream port as a 16-bit sum: command port 50000 gives 50001,
    // but 65535 + 1 would wrap to 0. That port is therefore refused before the channel is even
    // tried.
    if (!streamPortFits || !m_cmd->Open(port, address)) {
        m_opened = false;
        qWarning() << "ControlKalyx2::Open( " << "true" << "): Can't open DevCmd: (" << port << "," << address.toString()
                   << ")!";
        emit forceClose();
    }
}

// Takes a link down from any state, including the middle of a start. It differs from Open(false)
// in that it also clears m_started, stops the engine and records whether the radio may still have
// been transmitting. On a link that is already closed it returns without touching m_started.
void ControlKalyx2::closeLink()
{
    if (!m_opened)
        return;
    // Has to be read before releaseRadioPtt(), which may clear m_transmitOn; taken later, a link
    // that closed during a transmission could be recorded as closed in receive.
    m_closedWhileKeyed = m_transmitOn || m_offPending;
    releaseRadioPtt();
    m_transmitOn = false;
    // Logged before the watch is ended below, while its resend count and its clock still describe
    // the wait that is being cut short.
    if (m_offPending)
        qWarning("ControlKalyx2: the link closes before the radio confirmed transmit off (%d resends, %lld ms); "
                 "the next power-on sends it first",
                 m_offResends, qlonglong(m_offSince.elapsed()));
    endTransmitOffWatch();
    endTransmitOnWatch();
    reportOnAir(false);
    m_opened = false;
    m_dash = m_dot = false;
    // Without its link the device is not started, whatever closed it (a lost
    // stream, a failed start, a firmware update): the next start is a whole
    // one, and the engine stops as at a stop.
    if (m_started) {
        m_started = false;
        m_dsp->Start(false);
    }
    if (m_stream->isOpen())
        m_stream->close();
    if (m_cmd->isOpen())
        m_cmd->Close();
}

// Stopping queues the stop command without waiting for a reply, then closes the stream and stops
// the engine, while the command channel stays open. Starting runs the numbered steps below, and
// each of them can end the start. A call with the current state does nothing, so a restart needs
// Start(false) followed by Start(true).
void ControlKalyx2::Start(bool state)
{
    if (state == m_started)
        return;
    if (!state) {
        m_started = false;
        if (!m_opened) {
            qWarning() << "Kalyx2::stop(): device isn't opened!";
            return;
        }
        offExtCtrl();
        // Called before the stop command is handed to the channel, so that "transmit off" is
        // requested first and the radio is not stopped while it is still keyed.
        releaseRadioPtt();
        if (sendCommand(kalyx2::code::stop, QByteArray(4, '\0'), false, stopTimeoutMs)) {
            m_stream->close();
            m_dsp->Start(false);
        } else {
            qWarning() << "Kalyx2::stop(): Can't set stop!";
        }
        return;
    }

    // Set before the first step, not after the last. A second Start(true) during the start then
    // returns at once, and closeLink() in a failed start sees a started device and stops the
    // engine too.
    m_started = true;
    m_starting = true;
    m_parkedOff = false;
    // A radio that kept transmitting (a "transmit off" lost with the link,
    // a start after a loss) is told first and held for keyed until its
    // transmit requests stop.
    requireTransmitOff("power-on");
    // Clears m_starting on every way out of the start, including the early returns. A flag left
    // set would let startGivenUp() answer true long after the start, as soon as the power button
    // is released.
    struct Starting
    {
        bool& flag;
        ~Starting() { flag = false; }
    } starting{m_starting};
    // A start that does not reach the end is not a start: the device
    // reports stopped and the host is told it closed.
    const auto fail = [this] {
        closeLink();
        // closeLink() returns early when the link is already closed, for instance after a failed
        // calibration read, and leaves the flag as it was; so it is cleared here as well.
        m_started = false;
        emit forceClose();
    };

    // 1, 2. Boot loader and firmware version, with the update offer. A
    // refusal has closed the link and reported it.
    if (!checkFirmwareAtStart()) {
        m_started = false;
        return;
    }
    if (startGivenUp()) {
        qInfo("Kalyx2: the start was given up (power off or close) after the firmware check");
        fail();
        return;
    }

    // 3. Every cached setting again.
    setPreamp(m_preamp, true);
    antennaRefresh();
    setDisableAudio(m_disableAudio);
    // The forced argument matters in this block: each value is passed its own cached copy, which a
    // setter would otherwise take for unchanged and not send.
    setMicId(m_micId, true);
    setMonValue(m_monValue, true);
    setDrive(m_drive, true);
    setPA(m_pa, true);
    m_filterControl->setLpf(m_chbLpf->isChecked());
    if (m_manager)
        m_manager->setWideFilter(m_chbLpf->isChecked());
    setPllforStart(m_chbPll->isChecked());
    setRxDdsFreq(0, m_rxDdsFreq[0], true);
    setRxDdsFreq(1, m_rxDdsFreq[1], true);
    // A calibration read that failed has said so and closed the link: the
    // start ends there, with that one message.
    const auto calibrationEnds = [this, &fail] {
        // The calibration reads return nothing, so their failure is recognised by the closed link.
        // Either reason ends the start through fail(), but only a start given up by the user is
        // logged here.
        if (m_opened && !startGivenUp())
            return false;
        if (startGivenUp())
            qInfo("Kalyx2: the start was given up (power off or close) while it read the calibration");
        fail();
        return true;
    };
    readAdminCoeff();
    if (calibrationEnds())
        return;
    readUserCoeff();
    if (calibrationEnds())
        return;
    changedPreampCoeff();
    changedVoxThreshold();

    if (startGivenUp()) {
        qInfo("Kalyx2: the start was given up (power off or close) before the stream");
        fail();
        return;
    }
    if (!startSequence())
        fail();
}

// Answers false outside a start and without a state model, so ordinary commands are not cut short
// by a released power button. A closing window counts even if the button is still pressed, and a
// model without a power button leaves the closing flag as the only reason.
bool ControlKalyx2::startGivenUp() const
{
    if (!m_starting || !m_manager)
        return false;
    if (m_manager->m_closing)
        return true;
    const QAbstractButton* power = m_manager->m_powerButton;
    return power && !power->isChecked();
}

// Builds the payload in little-endian order: the delay table from byte 0 in 4-byte steps, the
// receiver count at 36, the decimation at 38 and again at 40, and the CIC gain at 46 and again at
// 47. Two receivers, for example, give the bytes 02 00 at 36. The table may hold at most nine
// entries, since 4 * 9 = 36 is where the count begins. Bytes that are not written stay zero.
QByteArray ControlKalyx2::startBlock(int index) const
{
    // A combo box without a selection reports index -1, which is caught here before the index
    // reaches the tables.
    if (index < 0 || index >= kalyx2::sampleRateCount) {
        qWarning() << "Kalyx2::start(): Wrong index sample rate: " << m_cbSampleRate->currentText();
        return QByteArray();
    }
    bool decimateOk = false;
    bool cicOk = false;
    const uint decimate = kalyx2::listDecimate.value(index).toUInt(&decimateOk);
    const uint cic = kalyx2::listCicGain.value(index).toUInt(&cicOk);
    // An index past the end of either list yields an empty value, which fails the conversion just
    // as a text that is no number does. The casts below keep only the low bits, so a decimation
    // has to fit 16 bits and a gain 8 bits.
    if (!decimateOk || !cicOk) {
        qWarning() << "Kalyx2::start(): Can't convert sample rate from string, index: " << index;
        return QByteArray();
    }
    std::array<uchar, startPayloadBytes> p{};
    const kalyx2::TimeDelayTable& delays = kalyx2::timeDelayTable(index);
    for (std::size_t i = 0; i < delays.size(); ++i)
        qToLittleEndian<quint32>(delays[i], p.data() + 4 * i);
    qToLittleEndian<quint16>(static_cast<quint16>(m_receivers), p.data() + 36);
    qToLittleEndian<quint16>(static_cast<quint16>(decimate), p.data() + 38);
    qToLittleEndian<quint16>(static_cast<quint16>(decimate), p.data() + 40);
    p[46] = static_cast<uchar>(cic);
    p[47] = static_cast<uchar>(cic);
    return QByteArray(reinterpret_cast<const char*>(p.data()), startPayloadBytes);
}

// Opens the stream and starts the engine before the radio is told to start, and sends the settings
// of step 8 only after the radio has answered. It undoes nothing on failure: the caller has to run
// fail(), which closes the stream and stops the engine.
bool ControlKalyx2::startSequence()
{
    // 4. The stream, on the port above the command port.
    const quint16 streamPort = static_cast<quint16>(commandPort() + 1);
    const QHostAddress address = deviceAddress();
    // Started before the stream opens; setForceStop() later works out from this clock how long the
    // stream ran.
    m_streamOpened.start();
    if (!m_stream->open(streamPort, address)) {
        qWarning() << "Kalyx2::start(): Can't open DevStream: (" << streamPort << "," << address.toString() << ")!";
        if (startGivenUp())
            return false;
        DeviceMessage::Message m;
        m.icon = QMessageBox::Critical;
        m.text = QStringLiteral("Can't open stream socket Kalyx2!");
        m.minimumWidth = 600;
        DeviceMessage::show(messageParent(), m);
        return false;
    }

    // 5. Engine and monitor.
    m_dsp->Start(true);
    m_monControl->start();

    // 6. The start command.
    const QByteArray block = startBlock(m_cbSampleRate->currentIndex());
    // The engine is already running at this point; the false result makes Start() call
    // closeLink(), which stops it again.
    if (block.isEmpty())
        return false;

    // 7. Sent and waited for. A radio that does not answer at once (a
    // machine or a link that is busy, a radio just back after a loss) is
    // asked again with longer waits before the start fails.
    const QByteArray startDatagram =
        CommandHeader::application(kalyx2::code::start, startPayloadBytes).toDatagram(startDatagramBytes, block);
    bool answered = false;
    // The time-out units are 30, 250 and 1000 ms, and the first answer ends the loop. A start
    // given up before an attempt also leaves the loop with no answer, so the code below has to
    // tell that case from a silent radio.
    for (int attempt = 0; attempt < int(startWaitsMs.size()) && !answered && !startGivenUp(); ++attempt) {
        const int timeoutMs = startWaitsMs[std::size_t(attempt)];
        if (attempt > 0)
            qWarning("Kalyx2::start(): no answer to the start command: sent again, waiting %d ms", timeoutMs);
        // Each attempt sends its own copy, so whatever the channel does to its argument cannot
        // alter the datagram of the next attempt.
        QByteArray datagram = startDatagram;
        answered = m_cmd->Write(datagram, true, timeoutMs);
    }
    if (!answered) {
        if (startGivenUp()) {
            qInfo("Kalyx2: the start was given up (power off or close) while its command waited");
            return false;
        }
        qWarning() << "Kalyx2::start(): Can't start!";
        // The failure is already logged above; a quiet start leaves out only the message box and
        // still fails.
        if (m_quietStart)
            return false;
        DeviceMessage::Message m;
        m.icon = QMessageBox::Critical;
        m.text = QStringLiteral("Can't start Kalyx2!");
        m.minimumWidth = 600;
        DeviceMessage::show(messageParent(), m);
        return false;
    }

    // 8. What the running radio needs.
    sendFlag(kalyx2::code::voxEnable, m_chbVoxEnable->isChecked());
    setBandScope(m_bandScopeEnable, m_bandScopeCentre, m_bandScopeDecimation, true);
    setRxDdsFreq(0, m_rxDdsFreq[0], true);
    setRxDdsFreq(1, m_rxDdsFreq[1], true);
    changedTermostat(false);
    m_filterControl->setReceivers(m_receivers);
    m_filterControl->update(true);
    m_trxControl->setStart(true);
    // This controller caches no transmit frequency, so the current one is taken from the transmit
    // switching.
    setTxFreq(m_trxControl->currentTxFreq());
    // Stopping switches the external lines off through offExtCtrl(); this puts back the state the
    // control currently asks for.
    setExtCtrl(m_extControl->currentState());
    return true;
}

// Reports the loss in a fixed order: streamLost() with its figures first, then the close, then
// forceClose(), so a receiver knows the cause before it hears of the closing.
void ControlKalyx2::setForceStop()
{
    if (!m_started)
        return;
    // The stream's watchdog found it silent: the plug-in tells the user and
    // powers on once more.
    const int silentMs = m_stream->silenceMs();
    const qint64 openMs = m_streamOpened.isValid() ? m_streamOpened.elapsed() : 0;
    // Silence is part of the time since opening, so it is subtracted: 10000 ms open with 3000 ms
    // of silence means the stream ran for 7000 ms. The lower bound covers a clock that was not
    // started or a silence longer than the opening, and the upper bound of one day, 86400000 ms,
    // keeps the value within an int.
    emit streamLost(silentMs, int(qBound<qint64>(0, openMs - silentMs, 24 * 3600 * 1000)));
    closeLink();
    emit forceClose();
}

// Ends a transmission in two parts. PTT lines held by the radio itself are released in the
// transmit switching, and the stream leaves transmit mode in any case. "Transmit off" is then sent
// only if the radio was last told "on" or an earlier "off" is still unconfirmed. Callers must run
// it before they clear m_opened.
void ControlKalyx2::releaseRadioPtt()
{
    if (m_radioPtt != 0) {
        m_radioPtt = 0;
        qWarning("ControlKalyx2: the link to the radio closes while its own PTT keys the transmitter: transmit off");
        m_trxControl->setPtt_PB(false);
        m_trxControl->setPtt_MH31(false);
        m_trxControl->setPtt_CW(false);
        m_trxControl->setPtt_VOX(false);
    }
    m_stream->setTrxMode(false);
    if (!m_transmitOn && !m_offPending)
        return;
    // The return to receive may wait for its delay, and the link goes now:
    // the radio is told here (the channel sends what is queued before it
    // closes), and the stream answers no transmit request with IQ from now
    // on.
    if (m_opened && sendTransmitFlag(false)) {
        // Cleared only when the channel took the command, so after a refused one the flag still
        // says that the radio was last told to transmit.
        m_transmitOn = false;
        qWarning("ControlKalyx2: the link to the radio closes while it transmits: transmit off");
    }
}

void ControlKalyx2::sendTransmitOff()
{
    requireTransmitOff("power-on after a loss");
}

// Before a start there is nothing to do here, because startBlock() takes the index from the combo
// box when the radio starts.
void ControlKalyx2::changedSampleRate(int index)
{
    if (!m_started)
        return;
    // The model may signal this index back, but setSampleRateIndex() finds the box already showing
    // it and stops there, so no second restart follows.
    if (m_manager)
        m_manager->setSampleRateIndex(static_cast<uint>(index));
    // The restart ends what is on the air: every source is released and
    // told, as at a stop, and may key again after it.
    m_trxControl->releaseAll();
    Start(false);
    Start(true);
}

// Receiver 0 is always counted, so only receiver 1 changes the number, between 1 and 2. The count
// is part of the start payload, which is why a new one needs a stop and start; on a closed link it
// is just kept for the next start.
void ControlKalyx2::receiverEnabled(unsigned receiver, bool on)
{
    if (receiver != 1)
        return;
    const unsigned count = on ? 2 : 1;
    if (count == m_receivers)
        return;
    m_receivers = count;
    if (m_opened) {
        // As a rate change: nothing stays keyed behind the sources' backs.
        m_trxControl->releaseAll();
        Start(false);
        Start(true);
    }
}

void ControlKalyx2::setWriterIQ(const std::vector<IqWriter>& writers)
{
    m_stream->setWriterIQ(writers);
}

void ControlKalyx2::onMoxChacked(uint, bool state)
{
    m_stream->setTrxMode(state);
}

// The engine gets one flag for both receivers: if receiver 0 ends its message while receiver 1
// still plays, the flag stays true. A repeated state or a receiver above 1 is ignored.
void ControlKalyx2::setVoicePlaying(unsigned receiver, bool state)
{
    if (receiver >= maxReceivers || m_voicePlaying[int(receiver)] == state)
        return;
    m_voicePlaying[int(receiver)] = state;
    m_dsp->sTxVoicePlaying(m_voicePlaying[0] || m_voicePlaying[1]);
}

void ControlKalyx2::changedRxToTxDelay(int ms)
{
    if (ms == m_rxToTxDelay)
        return;
    m_rxToTxDelay = ms;
    m_dsp->setRxToTxDelay(ms);
}

void ControlKalyx2::changedTxToRxDelay(int ms)
{
    if (ms == m_txToRxDelay)
        return;
    m_txToRxDelay = ms;
    // A negative delay is raised to 0 before the cast; as an unsigned number, -1 would become
    // 4294967295.
    m_trxControl->setTimeoutTxToRx(static_cast<unsigned>(qMax(ms, 0)));
}

// Runs while the sending thread is blocked until it returns, so it must not wait for that thread:
// both would then wait for ever.
void ControlKalyx2::setButtons(const QByteArray& report)
{
    if (!m_opened || !m_started)
        return;
    m_buttonPanel->setButtons(report);
    // The word takes bytes 18 to 21, so a report needs at least 22 bytes. A shorter one still
    // reaches the button panel above but changes no PTT or paddle state.
    if (report.size() < buttonWordAt + 4)
        return;
    const quint32 word = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(report.constData()) + buttonWordAt);
    const bool dash = word & buttonDash;
    const bool dot = word & buttonDot;
    // Keeps the PTT lines only, without the paddles, so that releaseRadioPtt() knows whether the
    // radio's own keying has to be released. A word of 0x82, dash and CW together, leaves 0x80
    // here.
    m_radioPtt = word & (buttonPb | buttonMh31 | buttonCw | buttonVox);
    m_trxControl->setPtt_CW(word & buttonCw);
    m_trxControl->setPtt_MH31(word & buttonMh31);
    m_trxControl->setPtt_VOX(word & buttonVox);
    m_trxControl->setPtt_PB(word & buttonPb);
    m_trxControl->setDash(dash);
    m_trxControl->setDot(dot);
    // The transmit switching is given the contacts with every report, but the signal is emitted
    // only when one of them differs from the last report.
    if (dash != m_dash || dot != m_dot) {
        m_dash = dash;
        m_dot = dot;
        emit cwDashDotChanged(dash, dot);
    }
}

// --- mirrors of the state model ---------------------------------------------

void ControlKalyx2::setSampleRateIndex(uint index)
{
    if (int(index) != m_cbSampleRate->currentIndex())
        m_cbSampleRate->setCurrentIndex(int(index));
}

void ControlKalyx2::setWideFilterFromManager(bool on)
{
    // Changing the box emits toggled(), so a change from the model reaches the radio through
    // setLpf(), the same handler that serves a click. The mirrors below work in the same way.
    if (m_chbLpf->isChecked() != on)
        m_chbLpf->setChecked(on);
}

void ControlKalyx2::setWideFilterAutoFromManager(bool on)
{
    if (m_chbAuto->isChecked() != on)
        m_chbAuto->setChecked(on);
}

void ControlKalyx2::setVhfLnaFromManager(bool on)
{
    if (m_cbVhfLna->isChecked() != on)
        m_cbVhfLna->setChecked(on);
}

void ControlKalyx2::setExternalReference(bool on)
{
    if (m_chbPll->isChecked() != on)
        m_chbPll->setChecked(on);
}

void ControlKalyx2::setRxAntFromManager(bool) {}

void ControlKalyx2::setRxOnlyAntSwFromManager(quint32) {}

void ControlKalyx2::setRxAntSwFromManager(uint index)
{
    // An index past the end is ignored and the selection stays: with three entries, index 3
    // changes nothing. The test matters because Qt would otherwise clear the selection.
    if (int(index) < m_cbRxHfAntSw->count())
        m_cbRxHfAntSw->setCurrentIndex(int(index));
}

void ControlKalyx2::setTxAntSwFromManager(uint index)
{
    if (int(index) < m_cbTxHfAntSw->count())
        m_cbTxHfAntSw->setCurrentIndex(int(index));
}

void ControlKalyx2::onRxVhfAntChanged(int index)
{
    m_cbRxVhfAntSw->setCurrentIndex(index);
}

void ControlKalyx2::onTxVhfAntChanged(int index)
{
    m_cbTxVhfAntSw->setCurrentIndex(index);
}
