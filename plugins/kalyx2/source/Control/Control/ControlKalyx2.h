#pragma once

#include "Control/CwControlAbstract.h"
#include "CwParam.h"
#include "zq_thread_safe_ptr.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVector>
#include <QtNumeric>

#include <array>
#include <memory>
#include <atomic>
#include <mutex>
#include <vector>

class ButtonPanel;
struct klx2_header;
class DeviceFilterControl;
class DeviceManagerAbstract;
class DspKalyx2;
class ExtControl;
class FirmwareUpdater;
class FunctionsKalyx2;
class MonControl;
class Options;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;
class QTimer;
class QWidget;
class StreamKalyx2;
class TrxControl;
class UdpCmd2;

namespace zq {
namespace file {
class IQFile;
}
} // namespace zq

// The controller of one transceiver. It owns both network links to the radio
// (the command channel and the sample stream), the firmware uploader, the
// external control lines and the band-filter choice, opens, starts, stops and
// closes the radio, and turns every device setting into one application
// command of the command channel. Every setting is cached: while the link is
// closed a setter only updates its cache, and every start sends the whole set
// again, forced and in a fixed order. The controller never decides to
// transmit by itself: the transmit switching drives MOX, tone, transmit
// frequency and CW, and keys the radio through the keyer face. GUI thread
// only.
class ControlKalyx2 : public QObject, public CwControlAbstract
{
    Q_OBJECT
public:
    // The radio's ADC options, exchanged as bits 0..3 of one 32-bit word.
    struct AdcMode
    {
        quint8 dith = 0;
        quint8 rand = 0;
        quint8 pga = 0;
        quint8 bps = 0;
    };

    using IqWriter = zq::memory::safe_ptr<zq::file::IQFile, std::recursive_mutex>;

    static constexpr unsigned maxReceivers = 2;
    // Receiver 0 above this frequency uses the VHF LNA bit of the preamp command, Hz.
    static constexpr double lnaBoundaryHz = 80000000.0;
    // Above this frequency the antenna commands use the VHF side, Hz.
    static constexpr double vhfSideHz = 60000000.0;
    // Highest frequency the radio accepts, in units of 0.1 Hz (160 MHz).
    static constexpr quint64 maxFrequencyTenthHz = 1600000000ull;
    // Added to the transmit frequency while the tune tone is on, Hz.
    static constexpr double toneOffsetHz = 700.0;
    static constexpr double initialRxFreqHz = 1800000.0;

    // None of the pointers is owned; all must outlive the controller.
    ControlKalyx2(Options* options, DspKalyx2* dsp, TrxControl* trxControl, MonControl* monControl,
                  std::shared_ptr<FunctionsKalyx2> functions);
    ~ControlKalyx2() override;

    // Binds the options page's widgets and connects them.
    void initControl(Options* options);
    // Takes the state model (none until this call); the same model again does nothing.
    void setManager(DeviceManagerAbstract* manager);

    // Opens (true) or closes (false) the command channel; closing also
    // closes the stream. Sends nothing.
    void Open(bool state);
    // Starts (true) or stops (false) the radio.
    void Start(bool state);
    bool isOpened() const { return m_opened; }
    bool isStarted() const { return m_started; }
    unsigned receivers() const { return m_receivers; }

    // Hands the IQ recording writers to the stream.
    void setWriterIQ(const std::vector<IqWriter>& writers);
    // Restarts with the new number of receivers (only receiver 1 counts).
    void receiverEnabled(unsigned receiver, bool on);

    // Device settings. `forced` sends even an unchanged value.
    // Receive (DDS) frequency of receiver 0 or 1, Hz.
    void setRxDdsFreq(unsigned receiver, double hz, bool forced = false);
    // The stored receive frequency (0 for a receiver other than 0 or 1), Hz.
    double rxDdsFreq(unsigned receiver) const;
    // Transmit frequency, Hz; not cached.
    void setTxFreq(double hz);
    // Stores a transmit offset per transceiver, Hz; sends nothing.
    void setTxXit(unsigned transceiver, double hz, bool forced = false);
    // Offset of an external down-converter, Hz (for the band-filter choice).
    void setDownConverter(unsigned transceiver, unsigned channel, double hz);
    // Preamp step 0..3 ("-20dB", "-10dB", "0dB", "+10dB").
    void setPreamp(unsigned index, bool forced = false);
    unsigned preamp() const { return m_preamp; }
    // Audio output of the radio off (true) or on.
    void setDisableAudio(bool on);
    // Microphone 0 or 1; other ids are the PC's and change nothing here.
    void setMicId(unsigned id, bool forced = false);
    // Monitor level 0..100.
    void setMonValue(int level, bool forced = false);
    // Transmit drive, per cent 0..100.
    void setDrive(int percent, bool forced = false);
    // Drive while the tune tone is on, per cent 0..100.
    void setToneDrive(int percent, bool forced = false);
    void setPA(bool on, bool forced = false);
    // MOX and the tune tone from the transmit switching.
    void setMox(bool on);
    void setTone(bool on);
    // The tone without the antenna and frequency steps.
    void setTone(unsigned transceiver, bool on);
    bool isTone() const { return m_tone; }
    // Antenna commands for reception or for the transmitting transceiver.
    void setRxAnt(int transceiver);
    void setTxAnt(int transceiver);
    void setVhfMode(bool vhf);
    // Whether the wide receive filter is needed by the automatic choice.
    bool isUseLpf() const;
    // Index of the amateur band that holds `hz`, else -1.
    int getBandId(double hz) const;
    // External reference clock, waited (used by the start).
    void setPllforStart(bool on);
    // Band-scope request: centre frequency in Hz, decimation code.
    void setBandScope(bool enable, quint64 centreHz, unsigned decimation, bool forced = false);
    // Sends the stored band-scope request again.
    void updateBandScopeParam();
    // VOX of one transceiver, mirrored into the radio and the options page.
    void setVoxEnable(unsigned transceiver, bool on);
    // CW parameters for the radio's keyer; not stored.
    void setCw(SDR::CwParam param);
    // Sends fixed CW parameters with break-in on or off.
    void setCwBreakInDisable(bool disable);

    // Sends "transmit off" whatever the radio was last told, on an opened
    // link (a power-on after a lost stream, before its start), and holds
    // the radio for keyed until it confirms.
    void sendTransmitOff();

    // "Transmit off" until the radio confirms it: the stream answers no
    // transmit request with IQ from now on, and the command goes again
    // every transmitOffResendMs while the radio's transmit requests go on,
    // until none has come for transmitOffQuietMs or the link closes. Each
    // resend and the confirmation are logged; after transmitOffBoundMs
    // without one the user is told (transmitterHeld(true)), and told again
    // once it comes.
    void requireTransmitOff(const char* why);
    // After "transmit on" for transceiver trx: watched until the radio's
    // transmit requests confirm it (see transmitOnBoundMs).
    void watchTransmitOn(unsigned trx);
    void endTransmitOnWatch();
    // Tells the host the radio's confirmed state, once per change.
    void reportOnAir(bool onAir);
    // Whether a "transmit off" waits for the radio's confirmation.
    bool transmitOffPending() const { return m_offPending; }
    // Whether the link last closed while the radio transmitted, or before
    // it confirmed "transmit off".
    bool closedWhileKeyed() const { return m_closedWhileKeyed; }
    // With the device off: opens the command link and sends "transmit off"
    // on it until the radio answers (then the link closes again), for
    // parkedOffMs at most, or until the link is closed or started.
    void holdTransmitOffWhileOff();
    static constexpr int parkedOffMs = 60000;
    static constexpr int transmitOffQuietMs = 250;
    static constexpr int transmitOffResendMs = 200;
    static constexpr int transmitOffBoundMs = 3000;
    // "Transmit on" is taken as done once the radio's transmit requests
    // come after it; without one within transmitOnBoundMs the user is told
    // and the transmission is released (reported as receive all along).
    static constexpr int transmitOnBoundMs = 3000;
    // Whether a "transmit on" waits for the radio's confirmation.
    bool transmitOnPending() const { return m_onPending; }
    // What the radio last confirmed: keyed (its transmit requests came after
    // "transmit on") or not (they stopped after "transmit off", or the link
    // closed).
    bool confirmedOnAir() const { return m_onAirReported; }
    // A receive frequency the radio has not answered for this long is given
    // up: the user is told, and the stored value is the last one it took.
    static constexpr int rxFrequencyBoundMs = 3000;
    // The receive frequency the radio last confirmed (NaN: none yet), Hz.
    double confirmedRxDdsFreq(unsigned receiver) const;

    // The last band-scope block sent (12 bytes).
    QByteArray lastBandScopeBlock() const { return m_bandScopeSent; }

signals:
    // The device closed itself (lost stream, failed start, protective stop).
    void forceClose();
    // Just before forceClose() when the stream's watchdog found the stream
    // silent for `silentMs`; it had answered for `ranMs` after its opening
    // (from the opening to its last reply).
    void streamLost(int silentMs, int ranMs);
    // The radio's paddle contacts changed.
    void cwDashDotChanged(bool dash, bool dot);
    void sPower(double value);
    void sSwr(double value);
    void sTemperature(double value);
    void sUpit(double value);
    void sIpit(double value);
    void txEnable(uint transmitter, bool state);
    // The radio goes on transmitting after "transmit off" for longer than
    // transmitOffBoundMs (true), or it has confirmed at last (false).
    void transmitterHeld(bool held);
    // The radio's transmit state as it confirmed it changed: keyed for
    // transceiver `transmitter` (after "transmit on" its transmit requests
    // came), or no longer (after "transmit off" they stopped, or the link
    // closed).
    void transmitConfirmed(uint transmitter, bool onAir);
    void moxEnable(uint transmitter, bool state);
    void voxEnableChanged(bool state);

public slots:
    // The radio's monitor on or off.
    void changeMonEnable(bool on);
    // The radio's button report (22 bytes; the button word at byte 18).
    void setButtons(const QByteArray& report);
    // Paddle and straight-key states for the radio's keyer.
    void setKeyer(unsigned transmitter, bool dash, bool dot) override;
    void setKeyer(unsigned transmitter, bool state) override;
    void setKeyer(bool dash, bool dot) override;
    void setKeyer(bool state) override;
    // A voice message of receiver 0 or 1 starts or stops playing.
    void setVoicePlaying(unsigned receiver, bool state);

private slots:
    // Closes both links after the stream was lost; only while started.
    void setForceStop();
    // One look at the radio's transmit requests while "transmit off" waits.
    void checkTransmitOff();
    // One look at the radio's transmit requests while "transmit on" waits.
    void checkTransmitOn();
    // The channel's word on a setting sent until confirmed.
    void onCommandConfirmed(const QByteArray& request);
    void onCommandUnconfirmed(const QByteArray& request, int transmissions);
    // A transmission ends with the link, whatever keyed it: the radio's own
    // PTT lines are released, and a radio that took "transmit on" (MOX or
    // the tone) is sent "transmit off" while the command link is still open.
    void releaseRadioPtt();
    void changedSampleRate(int index);
    void changedRxToTxDelay(int ms);
    void changedTxToRxDelay(int ms);
    void onMoxChacked(uint transmitter, bool state);

    // Mirrors of the state model into the options page.
    void setSampleRateIndex(uint index);
    void setWideFilterFromManager(bool on);
    void setWideFilterAutoFromManager(bool on);
    void setVhfLnaFromManager(bool on);
    void setExternalReference(bool on);
    void setRxAntFromManager(bool on);
    void setRxOnlyAntSwFromManager(quint32 index);
    void setRxAntSwFromManager(uint index);
    void setTxAntSwFromManager(uint index);
    void onRxVhfAntChanged(int index);
    void onTxVhfAntChanged(int index);

    // Widget handlers.
    void changedAntSw(int index = 0);
    void changedRxAnt(bool on);
    void changedVhfLna(bool on);
    void changedLna(bool on);
    void changedDisableAudio(bool on);
    void changedEnablePaInTone(bool on);
    void setPll(bool on);
    void setLpf(bool on);
    void setAutoLpf(bool on);
    void setDevLpf(bool on);
    void setVoxEnable(bool on);
    void changedVoxThreshold(double value = 0.0);

    // External control lines: the table of line masks, and all lines off.
    void setExtCtrl(QVector<quint8> table);
    void offExtCtrl();

public:
    // --- calibration, device information, address, ADC mode, thermostat (begin)
    // Asks for a calibration file: `save` for a save dialog, else an open
    // dialog; returns the chosen path (empty: cancelled).
    using FileChooser = QString (*)(bool save, const QString& caption, const QString& start, const QString& filter);
    // Replaces the file dialogs (tests); null restores them.
    void setFileChooser(FileChooser chooser);

    // ADC mode: sent with the user calibration, read back with it.
    // True when the controller was opened and the channel took the request.
    bool setAdcMode(AdcMode mode);
    // The device's ADC mode; `ok` (when given) tells whether it came from the device.
    AdcMode getAdcMode(bool* ok);
    void setAdcModeToGUI(AdcMode mode);
    AdcMode getAdcModeFromGUI() const;
    static quint32 adcModeWord(AdcMode mode);
    static AdcMode adcModeFromWord(quint32 word);

    // Firmware version check (the DeviceInformation::Version values).
    int avalibleVersuion();
    // The unit that answered this start: a radio that restarted meanwhile
    // as another unit (serial number) or with other firmware is logged and
    // the user is told, before anything of the last start is taken for it.
    void noteUnit(const klx2_header& info);
    // Whether the unit answers its boot-loader probe (channel must be open).
    bool isBoot();
    // Whether the unit answers at all; opens the link for the test when needed.
    bool transceiverAvalible();
    // The firmware part of a start: the boot-loader probe, the version check
    // and the update offer. False: the start must end (the link is closed
    // and forceClose() was emitted).
    bool checkFirmwareAtStart();
    // What the user is told when the firmware differs and there is no image.
    static QString noImageText();
    FirmwareUpdater* updater() const { return m_updater; }
    // While a start runs: whether it is no longer wanted (the power button
    // was released, or the window is closing). The start then ends at its
    // next wait for the radio, and says nothing of it.
    bool startGivenUp() const;
    // While set, a start that fails because the radio does not answer logs
    // it and shows nothing: the power-on after a loss tries again and tells
    // the user itself.
    void setQuietStart(bool quiet) { m_quietStart = quiet; }

    // The calibration folder, group "ControlKalyx2", key "path".
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    QString calibrationFolder() const { return m_calibrationFolder; }

public slots:
    void changedTermostat(bool);
    void changedTermostat(int);
    void onDisconnect();
    void onConnect();

private slots:
    void readUserCoeff();
    void writeUserCoeff();
    void defaultUserCoeff();
    void readAdminCoeff();
    void writeAdminCoeff();
    void defaultAdminCoeff();
    void readAdminCoeffFromFile();
    void writeAdminCoeffToFile();
    void readRootCoeffFromManager();
    void writeRootCoeffFromManager();
    void setRootPowerCorrectionFromManager(quint32 band, double value);
    void setRootFreqCorrectionFromManager(double value);
    void setRootPreampCorrectionFromManager(quint32, quint32 index, double value);
    void setRootOfCorrectionFromManager(quint32 index, double value);
    void changedPreampCoeff(double = 0.0);
    void showInfo();
    void updateFirmware();
    void setIpAddress();
    void setTemperature(float t);
    void setVoltage(float);

private:
    // Calibration widgets of the options page, in the order of
    // AdminCalibration::values() and of the twelve user bands.
    QDoubleSpinBox* adminBox(int index) const;
    QDoubleSpinBox* userPowerBox(int band) const;
    struct AdminCalibration adminFromGUI() const;
    void adminToGUI(const struct AdminCalibration& values);
    struct UserCalibration userFromGUI() const;
    // Opens the link for one operation; false (with `warning` logged) when
    // it stays closed. `openedHere` tells whether this call opened it.
    bool openForOperation(const char* warning, bool* openedHere);
    // Sends a calibration block (0x0D or 0x0F) around a stop and restart of
    // a running device; true when the device confirmed it.
    bool sendCalibration(quint16 command, const QByteArray& block, const char* openWarning,
                         const char* failWarning, const QString& failText, bool withAdcMode);
    QString chooseFile(bool save, const QString& caption, const QString& start);
    void criticalStop();

    FileChooser m_fileChooser = nullptr;
    // cbSampleRate -> changedSampleRate, made by initControl.
    QMetaObject::Connection m_sampleRateConnection;
    // --- calibration, device information, address, ADC mode, thermostat (end)

private:
    // The close step: clears the opened and started flags and the paddle
    // states, stops the engine of a started device, closes the stream when
    // open, then the command channel when open. Sends nothing.
    void closeLink();
    // Parent of the device's message boxes: the model's main window, or none.
    QWidget* messageParent() const;
    // Queues (or, with `wait`, sends and waits for) one application command:
    // the usual header with `argument`, then `payload`. True when queued, or
    // with `wait` when the reply came (the reply itself is not kept).
    bool sendCommand(quint16 command, const QByteArray& payload, bool wait, int timeoutMs, quint32 argument = 0);
    bool sendFlag(quint16 command, bool on);
    // The transmit command, sent until the radio answers it (or a newer one
    // replaces it, or the link closes).
    bool sendTransmitFlag(bool on);
    // The watch of requireTransmitOff() ends (the program transmits again,
    // the link closes).
    void endTransmitOffWatch();
    bool sendWord(quint16 command, quint32 value);
    // The start command's 50-byte payload for a sample-rate index; empty
    // with a warning when the index or its tables are unusable.
    QByteArray startBlock(int sampleRateIndex) const;
    // The last steps of Start(true): start command and what follows it.
    bool startSequence();
    void sendPreamp();
    void sendDrive(int percent);
    void sendPA();
    void sendAntenna(int transceiver, bool transmit);
    void antennaRefresh();
    void sendCw(const SDR::CwParam& param);
    void sendKeyer(quint32 bits);
    quint16 commandPort() const;
    QHostAddress deviceAddress() const;

    // References (not owned).
    Options* m_options = nullptr;
    DspKalyx2* m_dsp = nullptr;
    TrxControl* m_trxControl = nullptr;
    MonControl* m_monControl = nullptr;
    DeviceManagerAbstract* m_manager = nullptr;
    std::shared_ptr<FunctionsKalyx2> m_functions;
    QWidget* m_appMainWindow = nullptr;

    // Widgets of the options page.
    QLineEdit* m_leAddress = nullptr;
    QSpinBox* m_sbPort = nullptr;
    QComboBox* m_cbSampleRate = nullptr;
    QPushButton* m_pbKalyx2Info = nullptr;
    QPushButton* m_pbButtons = nullptr;
    QWidget* m_wgtAntSwitch = nullptr;
    QComboBox* m_cbRxHfAntSw = nullptr;
    QComboBox* m_cbTxHfAntSw = nullptr;
    QComboBox* m_cbRxVhfAntSw = nullptr;
    QComboBox* m_cbTxVhfAntSw = nullptr;
    QCheckBox* m_chbSoundOut = nullptr;
    QCheckBox* m_chbLpf = nullptr;
    QCheckBox* m_chbAuto = nullptr;
    QCheckBox* m_cbVhfLna = nullptr;
    QCheckBox* m_chbPll = nullptr;
    QCheckBox* m_chbEnablePaInTone = nullptr;
    QSpinBox* m_sbTxTimeDelayRxToTx = nullptr;
    QSpinBox* m_sbTxTimeDelayTxToRx = nullptr;
    QCheckBox* m_chbVoxEnable = nullptr;
    QDoubleSpinBox* m_sbVoxThresholdMic1 = nullptr;
    QDoubleSpinBox* m_sbVoxThresholdMic2 = nullptr;
    QSpinBox* m_sbVoxTimeouToRX = nullptr;

    // The unit of the last start that read its information.
    struct UnitIdentity
    {
        bool known = false;
        quint32 serial = 0;
        quint16 major = 0;
        quint16 minor = 0;
        quint32 hwCode = 0;
    };
    UnitIdentity m_lastUnit;

    // Owned children.
    DeviceFilterControl* m_filterControl = nullptr;
    UdpCmd2* m_cmd = nullptr;
    StreamKalyx2* m_stream = nullptr;
    FirmwareUpdater* m_updater = nullptr;
    ExtControl* m_extControl = nullptr;
    ButtonPanel* m_buttonPanel = nullptr;

    // Link state.
    // Read by the keyer off the GUI thread (setKeyer(bool), setKeyer(bool, bool)).
    std::atomic<bool> m_opened{false};
    bool m_started = false;
    bool m_starting = false; // inside Start(true)
    bool m_quietStart = false;
    unsigned m_receivers = 1;

    // Cached settings, sent again by every start.
    unsigned m_preamp = 0;
    bool m_vhfLna = false;
    bool m_disableAudio = false;
    unsigned m_micId = 0;
    int m_monValue = 0;
    int m_drive = 0;
    int m_toneDrive = 0;
    bool m_tone = false;
    bool m_transmitOn = false; // the last transmit flag the radio took was "on"
    // The watch of an unconfirmed "transmit off".
    QTimer* m_offTimer = nullptr;
    bool m_offPending = false;
    bool m_closedWhileKeyed = false;
    bool m_parkedOff = false; // holdTransmitOffWhileOff() waits for the answer
    bool m_offTold = false;      // the user was told that the radio goes on
    qint64 m_offSentMs = 0;      // steady clock: its last transmission
    QElapsedTimer m_offSince;    // since the first one
    int m_offResends = 0;
    // The watch of an unconfirmed "transmit on", and what the host was told.
    QTimer* m_onTimer = nullptr;
    bool m_onPending = false;
    qint64 m_onSentMs = 0;
    QElapsedTimer m_onSince;
    unsigned m_onAirTrx = 0;
    bool m_onAirReported = false;
    // The off watch began before the radio confirmed the key.
    bool m_lateKey = false;
    // Receive frequencies: the last one each receiver confirmed (NaN: none),
    // the one on its way and its datagram, and whether the stored value is
    // one the radio never took.
    std::array<double, maxReceivers> m_rxDdsConfirmed{qQNaN(), qQNaN()};
    std::array<double, maxReceivers> m_rxDdsSentHz{qQNaN(), qQNaN()};
    std::array<QByteArray, maxReceivers> m_rxDdsSent;
    std::array<bool, maxReceivers> m_rxDdsDoubt{false, false};
    quint32 m_radioPtt = 0;    // PTT lines of the radio's last button report that were held
    QElapsedTimer m_streamOpened; // since the start opened the stream
    bool m_pa = false;
    int m_rxToTxDelay = 0;
    int m_txToRxDelay = 0;
    std::array<double, maxReceivers> m_rxDdsFreq{initialRxFreqHz, initialRxFreqHz};
    std::array<double, maxReceivers> m_txXit{0.0, 0.0};
    bool m_vhf = false;
    bool m_bandScopeEnable = false;
    quint64 m_bandScopeCentre = 0;
    unsigned m_bandScopeDecimation = 0;
    QByteArray m_bandScopeSent = QByteArray(12, '\0');

    // The radio's paddle contacts as last reported.
    bool m_dash = false;
    bool m_dot = false;
    QVector<bool> m_voicePlaying{false, false};
    QVector<quint8> m_extCtrl = QVector<quint8>(24, 0);
    // CW parameters sent after a calibration write.
    SDR::CwParam m_cwParam;
    // Folder where calibration files are proposed and opened.
    QString m_calibrationFolder;
};

Q_DECLARE_METATYPE(ControlKalyx2::AdcMode)
