#pragma once

#include "CwParam.h"
#include "DeviceAbstract.h"
#include "dialogs/TransceiverKalyx2.h"
#include "zq_thread_safe_ptr.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QWidget;
class BridgeAbstract;
class DeviceManagerAbstract;
class IqRecorder;
class IQRecorderConfigure;
class IqServerAbstract;
class AudioServerAbstract;
class FunctionsKalyx2;
class ControlKalyx2;
class CwKeyer;
class Options;
class DspKalyx2;
class TrxEnableControl;
class TrxControl;
class MonControl;
class Kalyx2Searcher;
class SearchDialog;
class voiceRecorder;

namespace zq {
namespace file {
class IQFile;
}
} // namespace zq

// The device plug-in's root object: what the program's device host binds.
// `init` builds the object graph behind it (options page, signal-processing
// engine, transmit and monitor controllers, the device controller, the IQ
// writers, the voice recorders and the serial keyer) and `deinit` takes it
// apart again, host audio callbacks first. Nearly every device operation is
// a dispatcher to the object of that graph that owns the matter.
//
// Lives on the GUI thread. The few operations the host may call from other
// threads (PTT and keyer requests) are carried over to the GUI thread before
// they touch the transmit controller.
class Kalyx2 : public DeviceAbstract
{
    Q_OBJECT
    // The plug-in's identity; Qt's instance entry keeps one guarded root
    // object per process and builds a new one once the last was deleted.
    Q_PLUGIN_METADATA(IID "Kestrova.Tarvos2.plugin" FILE "Kalyx2.json")
    Q_INTERFACES(DeviceAbstract)
public:
    using IQWriter = zq::memory::safe_ptr<zq::file::IQFile, std::recursive_mutex>;

    explicit Kalyx2(QWidget* parent = nullptr);
    ~Kalyx2() override;

    bool init(BridgeAbstract& bridge, QLayout* layout, bool debug, bool admin) override;
    void deinit() override;
    QString name() override;
    void setManager(DeviceManagerAbstract* manager) override;
    void setIqServer(IqServerAbstract* server) override;
    void setAudioServer(AudioServerAbstract* server) override;
    void setCwParam(const SDR::CwParam& param) override;
    SDR::CwParam cwParam() const override;

public slots:
    bool open() override;
    void close() override;
    bool start() override;
    void stop() override;

public:
    DeviceFunctionsAbstract* getAvalibleFunctions() override;
    bool isOpen() override;
    bool isStart() override;
    void setIqRecorder(IqRecorder* recorder) override;
    void setWfmStereo(uint receiver, bool on) override;
    void setGenTX(bool on) override;
    void writeIQ(bool on, int receiver) override;
    void setEnableCTCSS(int receiver, bool on) override;
    void setToneCTCSS(int receiver, int tone) override;
    void setEnableTxCTCSS(int transmitter, bool on) override;
    void setToneTxCTCSS(int transmitter, int tone) override;
    void setBandScope(bool on, quint64 centre, uint decimation) override;
    void receiverEnabled(uint receiver, bool on) override;
    void receiverChannelEnable(uint receiver, uint channel, bool on) override;
    void setTrxMode(uint transceiver, uint source, bool on) override;
    void setTonMode(uint transceiver, uint source, bool on) override;
    void setKeyer(uint transceiver, uint source, bool closed) override;
    void setKeyer(uint transceiver, uint source, bool dash, bool dot) override;
    void setSplit(uint transceiver, bool on) override;
    SpectrumFrame receiverSpectrum(size_t receiver) override;
    SpectrumFrame transmitterSpectrum(size_t transmitter) override;
    SpectrumFrame bandscopeSpectrum() override;
    void setReceiveSpectraShown(bool shown) override;
    bool setRxFreq(int receiver, double freq) override;
    bool setPreamp(uint step) override;
    bool setDrive(uint transmitter, uint value) override;
    bool setToneDrive(uint transmitter, uint value) override;
    bool setMonEnable(bool on) override;
    bool setMonValue(int value) override;
    bool setMicId(uint transmitter, uint index) override;
    bool setMicGain(uint transmitter, int gain) override;
    void setPA(uint transmitter, bool on) override;
    bool setTxFreq(int transmitter, quint64 freq) override;
    void setSqlEnable(uint receiver, uint channel, bool on) override;
    void setSqlValue(uint receiver, uint channel, int level) override;
    void emitAllSignals() override;
    void setMainVolume(int volume) override;
    void setVolume(uint transceiver, uint channel, int volume) override;
    void setBalance(uint transceiver, uint channel, int balance) override;
    void setMute(uint transceiver, int channel, bool on) override;
    void setRit(uint transceiver, uint channel, double offset) override;
    void setXit(uint transceiver, uint channel, double offset) override;
    void setFftSize(uint size) override;
    void setFftAveragingType(uint type) override;
    void setFftAveragingNum(uint count) override;
    void setFftUpdateTime(uint period) override;
    void setDownConverter(uint receiver, uint channel, double offset) override;
    void setBandFilterIf(uint receiver, uint channel, double low, double high) override;
    void setDspMode(uint receiver, uint channel, uint mode) override;
    void setAgcGain(uint receiver, uint channel, int gain) override;
    void setAgcMode(uint receiver, uint channel, uint speed) override;
    void setBin(uint receiver, bool on) override;
    void setNb1(uint receiver, bool on) override;
    void setNb2(uint receiver, bool on) override;
    void setNr(uint receiver, bool on) override;
    void setAnf(uint receiver, bool on) override;
    void setEqualizerEnable(uint receiver, bool on) override;
    void setEqualizerGains(uint receiver, QList<int> gains) override;
    void setVoxEnable(uint transmitter, bool on) override;
    CircularBuffer<Kestrova::complex<double>>* getIqRingBuffer(uint receiver) override;
    void writeSettings(QSettings* settings) override;
    void readSettings(QSettings* settings) override;
    void writeProfile(QSettings* settings) override;
    void readProfile(QSettings* settings) override;
    void setVoicePlay(uint transceiver, bool on) override;
    void setVoiceRec(uint transceiver, bool on) override;
    void setVoicePlayPanel(uint transceiver, bool on) override;
    void setBurstToneEnable(uint transmitter, bool on) override;
    void setBurstToneParam(uint transmitter, double freq, double deviation) override;
    void setMonEnableInSsbForVac(bool on) override;
    void setMonEnableInSsbForVoiceRecorder(bool on) override;

    // Receivers in use: engine multi-receive and the transmit controller's
    // receiver count. Nothing in the program calls it.
    void setRxChannelNum(int n);

    // Read-only views for the plug-in's own code and its tests.
    Options* options() const { return m_options.get(); }
    ControlKalyx2* control() const { return m_control.get(); }
    DspKalyx2* dsp() const { return m_dsp.get(); }
    TrxControl* trxControl() const { return m_trxControl.get(); }
    TrxEnableControl* trxEnableControl() const { return m_trxEnableControl.get(); }
    MonControl* monControl() const { return m_monControl.get(); }
    CwKeyer* cwKeyer() const { return m_cwKeyer.get(); }
    SearchDialog* searchDialog() const;
    const std::vector<IQWriter>& iqWriters() const { return m_iqFiles; }
    const std::vector<std::shared_ptr<voiceRecorder>>& voiceRecorders() const { return m_voices; }
    DeviceManagerAbstract* manager() const { return m_manager; }

    // The folder of IQ recordings when the host's setting names none.
    static QString defaultIqFolder();
    // The path of a new IQ recording for `device` as the host's settings
    // name it, with an empty folder replaced by the default one and a
    // numeric suffix ("_1", "_2", ...) before ".wav" when a file of that
    // name already exists.
    static QString iqFileName(const IQRecorderConfigure& config, const QString& device);

public slots:
    bool isDeviceAvalible();
    void setCtcssLevel(int level);
    void changedVoxEnable(bool on);
    void sensorPower(double value);
    void sensorSWR(double value);
    void sensorTemperature(double value);
    void sensorUpit(double value);
    void sensorIpit(double value);
    void meterMic(double value);
    void changedDigOffset(int value);
    void preampModeChanged(bool on);
    void setEnableSynchDigl(bool on);
    void setEnableSynchDigU(bool on);
    void changedSdrSearch();
    void useNewTransceiver(TransceiverKalyx2 transceiver);
    void changeSampleRate(int index);
    void onHideSpectrumSlopes(bool on);
    void on4k(bool on);
    void setRxAntSw(int position);
    void setTxAntSw(int position);

signals:
    void disconnectSignals();
    void connectSignals();

private:
    // The controller closed the device itself (lost stream, failed start,
    // protective stop): everything else stops as at a power off and the
    // host is told, so that the next power on is a first one.
    void closedByControl();
    // After a lost stream: one more power-on, and a word to the user.
    void powerOnAfterLoss(int silentMs, bool again);
    void initControl(QWidget* parent);
    // The device rate the test seam asks for, if any, on the Options page;
    // again after the stored settings, which hold a rate of their own.
    void applySeamSampleRate();
    void setupLogger();
    // Automatic or manual LPF choice into the capability tables.
    void refreshLpf();
    // Transmit filter edges of both transceivers to the host.
    void announceTxFilter();
    // Receive filter of a digital mode copied into the transmit fields.
    void followDigitalFilter(uint trx, double low, double high);
    // The transceivers other than trx (0 -> {1}, 1 -> {0}, other -> {0, 1}).
    static std::vector<uint> otherTransceivers(uint trx);
    QWidget* messageParent() const;
    // PTT and keyer requests of another thread run on the GUI thread.
    bool onGuiThread() const;
    void trxModeOnGui(uint transceiver, uint source, bool on);
    void keyerOnGui(uint transceiver, uint source, bool closed);
    void keyerOnGui(uint transceiver, uint source, bool dash, bool dot);
    void keyerReportOnGui(uint transceiver, uint source, bool closed);
    void keyerReportOnGui(uint transceiver, uint source, bool dash, bool dot);
    void releaseWorkers();
    // The host's sound output, VAC and line-out channels call into the
    // engine and its receivers (attach), or no longer (detach).
    void attachHostAudio();
    void detachHostAudio();

    // --- state-model subscriptions and signal wiring (begin)
    // initControl's two connections: the sample-rate combo (its handle kept
    // in m_sampleRateConnection) and the thermostat switch as the fan switch.
    void connectOptionsControl();
    // Voice recorder `index`: its play and record state to the host, and the
    // play state to the controller. Run right after the recorder is opened.
    void connectVoiceRecorder(std::size_t index);
    // Every other connection of init, in order: engine spectra, the host's
    // audio channels, options page and PC microphone (with the microphone's
    // VOX state taken from the page), transmit state, the serial keyer and its
    // sidetone relays, page widgets and the search dialog, notch filters.
    void connectWorkers();
    // Removes the two handlers hung on the host's VAC channels (deinit).
    void disconnectVacHandlers();
    // VAC channel `channel` was opened: the receiver takes the channel's rate
    // and opens its VAC path, on the GUI thread.
    void onVacOpened(std::size_t channel);
    void connectSpectra();
    void connectHostAudio();
    void connectOptionsAndMicrophone();
    void connectTransmitState();
    void connectKeyer();
    void connectPageWidgets();
    void connectEngineLinks();
    // setManager's parts.
    void pushSwitchesToManager();
    void subscribeManager();
    void copyTxChainToEngine();
    void subscribeTxChain();
    void applyManagerHideSlopes();
    // --- state-model subscriptions and signal wiring (end)

    // Spectrum buffers handed to the host (receiver, transmitter, band scope).
    std::vector<float> m_rxSpectrum1;
    std::vector<float> m_rxSpectrum2;
    std::vector<float> m_txSpectrum1;
    std::vector<float> m_txSpectrum2;
    std::vector<float> m_bsSpectrum1;
    std::vector<float> m_bsSpectrum2;

    BridgeAbstract* m_bridge = nullptr;
    DeviceManagerAbstract* m_manager = nullptr;
    IqRecorder* m_iqRecorder = nullptr;
    QComboBox* m_cbSampleRate = nullptr;
    QCheckBox* m_chbTermostat = nullptr;
    QSpinBox* m_sbDiglOffset = nullptr;
    QSpinBox* m_sbDiguOffset = nullptr;
    SDR::CwParam m_cwParam;
    QMetaObject::Connection m_sampleRateConnection;
    std::shared_ptr<FunctionsKalyx2> m_functions;
    std::unique_ptr<ControlKalyx2> m_control;
    int m_lostSilenceMs = -1;      // set by the controller's streamLost(), taken by closedByControl()
    int m_lostRanMs = 0;           // likewise: how long the lost stream had answered after its opening
    qint64 m_lossFirstMs = -1;     // steady clock, ms: the loss that began the present attempts
    bool m_lossRetryPending = false;
    bool m_lossAttempt = false;      // inside the power-on after a loss
    bool m_lossAttemptsTold = false; // the user was told that it is tried again
    qint64 m_lastLossRetryMs = -1; // steady clock, ms: when the last power-on after a loss ran
    std::unique_ptr<CwKeyer> m_cwKeyer;
    std::shared_ptr<Options> m_options;
    std::shared_ptr<DspKalyx2> m_dsp;
    std::shared_ptr<TrxEnableControl> m_trxEnableControl;
    std::shared_ptr<TrxControl> m_trxControl;
    std::shared_ptr<MonControl> m_monControl;
    std::unique_ptr<Kalyx2Searcher> m_searcher;
    // Also a Qt child of the host's main window: the guard tells whether
    // that parent deleted it first.
    QPointer<SearchDialog> m_searchDialog;
    std::vector<IQWriter> m_iqFiles;
    std::vector<std::shared_ptr<voiceRecorder>> m_voices;
    std::function<void()> m_cwKeyerUpdate;
    // What the keyer poll (and the host timer's copy of it) runs on; made
    // inert by deinit before the keyer goes.
    struct KeyerPoll;
    std::shared_ptr<KeyerPoll> m_keyerPoll;
    // The engine as the transmit and monitor controllers see it.
    struct EngineFaces;
    std::unique_ptr<EngineFaces> m_engineFaces;
    bool m_hideSpectrumSlopes = false;
    // The VAC-open handlers, removed by deinit.
    QMetaObject::Connection m_vacOpened[2];
};
