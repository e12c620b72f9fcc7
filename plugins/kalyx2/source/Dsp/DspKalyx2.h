#pragma once

#include "CircularBuffer.h"
#include "Control/driver/Stream/StreamEngineAbstract.h"
#include "DeviceFunctionsAbstract.h"
#include "DspTypes.h"
#include "tarvReceiverKalyx2.h"
#include "zq_thread_safe_ptr.h"

#include <QMetaObject>
#include <QObject>
#include <QVector>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class AudioServerAbstract;
class BridgeAbstract;
class FunctionsKalyx2;
class IqServerAbstract;
class Options;
class PanSpectrumKalyx2;
class SensorsAbstract;
class SignalAnalyzerAbstract;
class tarvMixerKalyx2;
class tarvResampler;
class QTimer;
class voiceRecorder;
namespace Kestrova { class QRingBuffer64fc; }
namespace tp { class ThreadPoolImpl; }

// The signal-processing engine of the device: the receivers, the transmit
// chain and the spectra. The stream calls processRx (receive worker),
// processTx (stream thread) and processBs (side worker), through
// StreamEngineAbstract; the host's audio
// threads call soundCardIO and the receivers' audio callbacks; everything
// else runs on the GUI thread.
//
// Audio inside the engine runs at 39062.5 Hz; a receive packet carries 200
// IQ samples per receiver at the device rate, a transmit request asks for
// 200 IQ samples at 39062.5 Hz.
//
// Locks: every receiver, spectrum, the mixer and the transmitter state sit
// behind their own recursive mutex (zq::memory::safe_ptr); the engine's
// `mutex` guards its settings and is never held while calling an operation
// that takes it. Lock order: `mutex`, then the transmitter, then a receiver.
class DspKalyx2 : public QObject, public StreamEngineAbstract
{
    Q_OBJECT

public:
    // Filter edges in Hz relative to the carrier.
    struct FilterBand
    {
        double low = 0.0;
        double high = 0.0;
    };

    // Transmit audio sources.
    enum TxAudioInput : quint32 {
        TxRadioMic = 0,   // the samples of the transmit request
        TxPcMic = 1,      // the PC microphone
        TxVoice = 2,      // the voice message of the transmitting transceiver
        TxVac = 3,        // the virtual audio cable
        TxAudioServer = 4 // the host's audio server
    };

    // Every value the transmit-chain setters took, as last set.
    struct TxChainSettings
    {
        bool dcBlockEnable = false;
        uint dcBlockTau = 10;
        bool noiseGateEnable = false;
        double noiseGateRatio = 3.0;
        int noiseGateThreshold = -50;
        uint noiseGateAttack = 10;
        uint noiseGateRelease = 10;
        bool compEnable = false;
        double compRatio = 3.0;
        int compThreshold = -50;
        uint compAttack = 10;
        uint compRelease = 10;
        uint compType = 0;
        uint compKnee = 15;
        bool agcEnable = true;
        double agcAttack = 1.0;
        uint agcRelease = 400;
        uint agcHangTime = 400;
        int agcMaxAmplitude = 0;
        bool limiterEnable = true;
        double limiterAttack = 5.0;
        uint limiterRelease = 50;
        uint limiterHangTime = 100;
        int limiterInputBoost = 0;
        int limiterMaxAmplitude = 0;
        bool clipperEnable = true;
        uint clipperType = 0;
        double clipperKnee = 1.5;
        int clipperThreshold = 0;
        double clipperOutGain = 0.0;
        bool filterEnable[5] = {false, false, false, false, false};
        uint filterType[5] = {0, 0, 0, 0, 0};
        double filterFreq[5] = {5000.0, 5000.0, 5000.0, 5000.0, 5000.0};
        double filterQuality[5] = {0.7, 0.7, 0.7, 0.7, 0.7};
        double filterGain[5] = {3.0, 3.0, 3.0, 3.0, 3.0};
        bool equalizerEnable = false;
        double equalizerGain = 0.0;
        double equalizerBandGain[10] = {};
        double equalizerBandFreq[10] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
        double equalizerBandQuality[10] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
        bool rotatorEnable = false;
        int rotatorTaps = 7;
        int rotatorFreq = 340;
        bool preProcEnable = false;
        int preProcAttack = 10;
        int preProcRelease = 10;
        int preProcBoost = 10;
        int preProcMode = 1;
        bool reverbEnable = false;
        double reverbMix = 0.5;
        double reverbPreDelay = 0.5;
        double reverbEarlyMix = 0.5;
        double reverbRoomSize = 0.5;
        double reverbDensity = 0.5;
        double reverbFreqBand = 0.5;
        double reverbFreqDump = 0.5;
        double reverbDecay = 0.5;
        double reverbGain = 0.5;
        bool burstToneEnable = false;
        double burstToneFreq = 1750.0;
        double agcGain = 0.0; // microphone AGC gain, dB
        bool ctcssEnable = false;
        int ctcssTone = 0;
    };

    static constexpr double internalRate = 39062.5; // Hz
    static constexpr unsigned packetLength = 200;   // samples per packet
    static constexpr int startMuteBlocks = 17;      // silent mixes after a start
    static constexpr double tuneToneHz = 700.0;     // tune carrier offset

    // `receivers`: number of receivers (the device has 2). Takes no
    // ownership of the pool, the analyzer, the bridge or the page; all of
    // them must outlive the engine. `analyzer`, `bridge` and `options` may be
    // null (tests).
    DspKalyx2(unsigned int receivers, tp::ThreadPoolImpl& pool, SignalAnalyzerAbstract* analyzer,
              BridgeAbstract* bridge, Options* options, std::shared_ptr<FunctionsKalyx2> functions);
    ~DspKalyx2() override;

    // --- run-time paths ---------------------------------------------------
    // Starts (true) or stops (false); a call matching the state does nothing.
    void Start(bool start);
    bool isStarted() const { return m_started; }

    // Receive: runs receivers 0 .. count - 1 on rx[0] .. rx[count - 1] (the
    // vectors are used as scratch afterwards); a first vector of fewer than
    // 200 samples is ignored. Then, when the mixed-audio ring holds at least
    // audio.size() samples, copies them into `audio` and answers true;
    // otherwise answers false with `audio` unchanged. The third argument is
    // not used.
    bool processRx(QVector<Kestrova::complex<double>>* rx, QVector<Kestrova::complex<double>>& audio,
                   unsigned int, unsigned int count) override;
    // Transmit: `in` holds the 200 microphone samples of the request (it may
    // be overwritten); `out` becomes 200 transmit IQ samples. Always true.
    bool processTx(std::vector<Kestrova::complex<double>>& in, std::vector<Kestrova::complex<double>>& out) override;
    // Band scope: one assembled frame (up to 4096 samples); I and Q are
    // swapped in an odd zone. Throws std::runtime_error("thread pool queue
    // is full") when the spectrum job cannot be queued.
    void processBs(QVector<Kestrova::complex<double>>& frame) override;
    void clearBandScope();

    // The latest panorama line into `first` and waterfall line into
    // `second`, both resized to the FFT size. False (nothing touched) for an
    // index the engine does not have.
    bool readSpectrum(unsigned int receiver, std::vector<float>& first, std::vector<float>& second);
    bool readTxSpectrum(unsigned int transceiver, std::vector<float>& first, std::vector<float>& second);
    void readBandScopeSpectrum(std::vector<float>& first, std::vector<float>& second);

    // Receiver n (n below the receiver count).
    zq::memory::safe_ptr<tarvReceiverKalyx2> receiver(unsigned int index) const;
    unsigned int receiverCount() const { return static_cast<unsigned int>(m_receivers.size()); }
    // Raw IQ ring of a receiver for the CW-skimmer link; null beyond the receivers.
    CircularBuffer<Kestrova::complex<double>>* getIqRingBuffer(unsigned int receiver);

    // --- switching ----------------------------------------------------------
    // Nothing when `transmit` equals the state and `forced` is false.
    void setRxTxMode(bool transmit, bool forced);
    bool txMode() const { return m_txMode; }
    // Makes trx the active transmitter (active true; false does nothing).
    void setActiveTransmitter(unsigned int trx, bool active);
    unsigned int activeTransmitter() const { return m_activeTransmitter; }
    // Silences the microphone at once (radio or PC microphone as the
    // source) until the next switch to transmit.
    void setTxMute();
    // The output gain the transmit path moves towards (1, or 1e-8 muted).
    double txGainTarget() const { return m_txGainTarget; }
    // The transmit audio source the next transmit block would use.
    TxAudioInput txAudioSource() const;
    void setVacPtt(bool on);
    bool vacPtt() const { return m_vacPtt; }
    void setTxCwInSsb(bool on);
    bool txCwInSsb() const;
    // The mode the transmitter modulates in (that of the active transmitter).
    DeviceFunctionsAbstract::Mode transmitterMode() const;

    // --- receiver settings (trx: 0 or 1; ch: 0 = VFO A, 1 = VFO B) -------
    DeviceFunctionsAbstract::Mode mode(unsigned int trx) const;
    FilterBand getBandFilter(unsigned int trx, unsigned int ch) const;
    void setBandFilter(unsigned int trx, unsigned int ch, double low, double high);
    void setMode(unsigned int trx, unsigned int ch, DeviceFunctionsAbstract::Mode mode, bool force);
    // DDS (centre) frequency of a receiver, Hz.
    void setDds(unsigned int trx, double freq);
    double dds(unsigned int trx) const;
    int zone() const { return m_zone; }
    // Channel offset from the receiver centre, Hz.
    void setDownConvert(unsigned int trx, unsigned int ch, double freq);
    void setSpectrumSize(unsigned int size);
    void setSpectrumAveragingType(unsigned int type);
    void setSpectrumAveraging(unsigned int count);
    void setSpectrumUpdateTime(unsigned int ms);
    // dB; below -59 silent.
    void setMainVolume(int dB);
    void setVolume(unsigned int trx, unsigned int ch, int dB);
    void setBalance(unsigned int trx, unsigned int ch, int balance);
    // ch < 0 mutes the whole mix.
    void setMute(unsigned int trx, int ch, bool on);
    void setAgcGain(unsigned int trx, unsigned int ch, int gain);
    void setAgcMode(unsigned int trx, unsigned int ch, unsigned int mode);
    void setEnableRxCTCSS(int trx, bool on);
    void setToneRxCTCSS(int trx, int tone);
    void setEnableTxCTCSS(int trx, bool on);
    void setToneTxCTCSS(int trx, int tone);
    // 10 .. 100 (clamped).
    void setLevelCTCSS(int level);
    void setSqlEnable(unsigned int trx, unsigned int ch, bool on);
    void setSqlValue(unsigned int trx, unsigned int ch, int level);
    void setEqualizerEnable(unsigned int trx, bool on);
    void setEqualizerGains(unsigned int trx, const std::vector<int>& gains);
    void setWfmStereo(unsigned int trx, bool on);
    void setVfoBEnable(unsigned int trx, bool on);
    void setMicAgcGain(int gain);
    void setTxOnliMic(unsigned int trx, bool on);
    void setMultiRx(bool on);
    void setBandscopeEnable(bool on);
    void setBurstToneEnable(unsigned int trx, bool on);
    void setBurstToneFreq(unsigned int trx, double hz);
    void setIqServer(IqServerAbstract* server);
    void setAudioServer(AudioServerAbstract* server);
    void setSensors(SensorsAbstract* sensors);
    void setHideSpectrumSlopes(bool on);
    void changedDiglOffset(int hz);
    void changedDiguOffset(int hz);
    void setCwPitch(unsigned int receiver, double hz);
    void setVoices(const std::vector<std::shared_ptr<voiceRecorder>>& voices);

    // Read-back of the settings (state only; nothing is recomputed).
    TxChainSettings txChainSettings() const;
    bool waterfallFilter() const { return m_waterfallFilter; }
    bool apf(unsigned int trx) const;
    bool dse(unsigned int trx) const;
    int levelCTCSS() const { return m_ctcssLevel; }
    bool hideSpectrumSlopes() const { return m_hideSlopes; }
    SensorsAbstract* sensors() const { return m_sensors; }
    bool monitorEnable() const { return m_monitorEnable; }
    double monitorValue() const { return m_monitorValue; }
    int rxToTxDelay() const { return m_rxToTxDelayMs; }
    int diglOffset() const { return m_diglOffset; }
    int diguOffset() const { return m_diguOffset; }

    // VOX threshold (dB) of the host audio-server link, used for the
    // microphones 3 and above.
    float audioServerVoxThreshold() const { return m_audioServerVoxThreshold; }

    // Sound-output callback (the host's sound card, 48000 Hz): the PC
    // microphone in, the receive mix out. Always true.
    bool soundCardIO(std::vector<float>& in, std::vector<float>& out, unsigned long inChannels,
                     unsigned long outChannels);

public slots:
    void onRnfEnabled(size_t band, bool state);
    void onRnfParam(size_t band, size_t id, bool enable, double freq, double width);
    void soundCardOpen();
    void soundCardClose();
    void setBin(uint receiver, bool state);
    void setNb1(uint receiver, bool state);
    void setNb2(uint receiver, bool state);
    void setNr(uint receiver, bool state);
    void setAnf(uint receiver, bool state);
    void setApf(uint receiver, bool state);
    void setDse(uint receiver, bool state);
    void onDisconnect();
    void onConnect();

    // Transmit chain (the values are kept; stages this engine does not
    // have accept them without effect).
    void setTxDcBlockEnable(bool state);
    void setTxDcBlockTau(uint value);
    void setTxNoiseGateEnable(bool state);
    void setTxNoiseGateRatio(double value);
    void setTxNoiseGateThreshold(int value);
    void setTxNoiseGateAttack(uint value);
    void setTxNoiseGateRelease(uint value);
    void setTxCompEnable(bool state);
    void setTxCompRatio(double value);
    void setTxCompThreshold(int value);
    void setTxCompAttack(uint value);
    void setTxCompRelease(uint value);
    void setTxCompType(uint value);
    void setTxCompKnee(uint value);
    void setTxAgcEnable2(bool state);
    void setTxAgcAttack(double value);
    void setTxAgcRelease(uint value);
    void setTxAgcHangTime(uint value);
    void setTxAgcMaxAmplitude(int value);
    void setTxLimiterEnable(bool state);
    void setTxLimiterAttack(double value);
    void setTxLimiterRelease(uint value);
    void setTxLimiterHangTime(uint value);
    void setTxLimiterInputBoost(int value);
    void setTxLimiterMaxAmplitude(int value);
    void setTxClipperEnable(bool state);
    void setTxClipperType(uint value);
    void setTxClipperKnee(double value);
    void setTxClipperThreshold(int value);
    void setTxClipperOutGain(double value);
    void onTxFilterEnable(uint filter, bool state);
    void onTxFilterType(uint filter, uint value);
    void onTxFilterFreq(uint filter, double value);
    void onTxFilterQuality(uint filter, double value);
    void onTxFilterGain(uint filter, double value);
    void onTxEqualizerEnable(bool state);
    void onTxEqualizerGain(double value);
    void onTxEqualizerBandGain(uint band, double value);
    void onTxEqualizerBandFreq(uint band, double value);
    void onTxEqualizerBandQuality(uint band, double value);
    void onTxRotatorEnable(bool state);
    void onTxRotatorTaps(int value);
    void onTxRotatorFreq(int value);
    void setTxPreProcEnable(bool state);
    void setTxPreProcAttack(int value);
    void setTxPreProcRelease(int value);
    void setTxPreProcBoost(int value);
    void setTxPreProcMode(int value);
    void onTxReverbEnable(bool state);
    void onTxReverbMix(double value);
    void onTxReverbPreDelay(double value);
    void onTxReverbEarlyMix(double value);
    void onTxReverbRoomSize(double value);
    void onTxReverbDensity(double value);
    void onTxReverbFreqBand(double value);
    void onTxReverbFreqDump(double value);
    void onTxReverbDecay(double value);
    void onTxReverbGain(double value);

    void setWaterfallFilter(bool state);
    // Receive-to-transmit delay, ms (0 .. 1000).
    void setRxToTxDelay(int value);
    void setTxToneMode(bool state);
    void setToneEnable(bool state);
    void setTone1Freq(int value);
    void setTone2Freq(int value);
    void setTone2Enable(bool state);
    // 0, 1: the radio's microphone inputs; 2: the PC microphone (clamped).
    void setMicID(uint index);
    uint micID() const;
    void setMonitorEnable(bool state);
    void setMonitorVoiceEnable(bool state);
    // Percent.
    void setMonitorValue(double value);
    // Band-scope zone; true only when it changed.
    bool setZone(int value);
    void setRit(uint receiver, uint channel, double value);

signals:
    void clearMic();
    void rxSpectrum(unsigned int receiver);
    void txSpectrum(unsigned int transceiver);
    void dBmMeter(unsigned int receiver, unsigned int channel, double dBm);
    void adcMeter(unsigned int receiver, unsigned int channel, double re, double im);
    void micMeter(double level);
    void bandscope();
    void sTxFilterBand(unsigned int receiver, int low, int high);
    void sTxVoicePlaying(bool state);
    void wfmStereo(uint receiver, bool state);

private:
    struct TxChain;

    void onRxProcess(QVector<Kestrova::complex<double>>* rx, unsigned int count);
    void extractTxAudio(TxAudioInput source, std::vector<Kestrova::complex<double>>& in,
                        DeviceFunctionsAbstract::Mode mode);
    // A new device rate (Hz): every receiver starts over at it.
    void changedSampleRate(double rate);
    void clearRx();
    void clearTx();
    void clearSpectrum(bool tx);
    void postSpectrum(const zq::memory::safe_ptr<PanSpectrumKalyx2>& spectrum);
    bool validReceiver(unsigned int trx) const { return trx < m_receivers.size(); }

    tp::ThreadPoolImpl& m_pool;
    SignalAnalyzerAbstract* m_analyzer;
    BridgeAbstract* m_bridge;
    Options* m_options;
    std::shared_ptr<FunctionsKalyx2> m_functions;

    double m_sampleRate = internalRate; // device rate, Hz
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_txMode{false};
    std::atomic<bool> m_txToneMode{false};
    std::atomic<bool> m_vacPtt{false};
    std::atomic<unsigned int> m_activeTransmitter{0};
    std::atomic<unsigned int> m_micId{0};
    std::atomic<unsigned int> m_txOnlyMic{0}; // bit t: transceiver t sends the microphone only
    std::atomic<double> m_txGain{1.0};
    std::atomic<double> m_txGainTarget{1.0};
    std::atomic<double> m_micPeak{0.0};
    std::atomic<int> m_zone{0};
    std::atomic<int> m_muteBlocks{0};
    std::atomic<unsigned long> m_rxToTxDelaySamples{0};
    std::atomic<unsigned long> m_rxToTxDelayCount{0};
    std::atomic<bool> m_soundCardOpen{false};
    std::atomic<bool> m_soundCardReset{false};
    std::atomic<unsigned long> m_droppedSpectra{0};
    bool m_bandscopeEnable = false;
    bool m_monitorEnable = false;
    bool m_monitorVoiceEnable = false;
    double m_monitorValue = 1.0;
    int m_rxToTxDelayMs = 0;
    int m_diglOffset = -2200;
    int m_diguOffset = 1500;
    int m_fftSize = 4096;
    int m_averSpectrNum = 12;
    int m_averSpectrType = 0;
    int m_spectrumUpdateTime = 16;
    float m_audioServerVoxThreshold = -40.0f;
    int m_ctcssLevel = 10;
    bool m_waterfallFilter = false;
    bool m_hideSlopes = false;
    bool m_toneEnable = false;
    bool m_tone2Enable = false;
    int m_tone1Freq = 700;
    int m_tone2Freq = 1900;
    std::vector<bool> m_apf;
    std::vector<bool> m_dse;
    QTimer* m_micMeterTimer = nullptr;

    std::vector<DeviceFunctionsAbstract::Mode> m_modes;
    std::vector<FilterBand> m_bandFilters;
    std::vector<double> m_ddsFrequencies;

    std::vector<zq::memory::safe_ptr<tarvReceiverKalyx2>> m_receivers;
    std::vector<zq::memory::safe_ptr<PanSpectrumKalyx2>> m_rxSpectra;
    std::vector<zq::memory::safe_ptr<PanSpectrumKalyx2>> m_txSpectra;
    zq::memory::safe_ptr<PanSpectrumKalyx2> m_bandScopeSpectrum;
    zq::memory::safe_ptr<tarvMixerKalyx2> m_mixer;
    zq::memory::safe_ptr<TxChain> m_transmitter;
    std::vector<std::shared_ptr<CircularBuffer<Kestrova::complex<double>>>> m_iqRings;
    std::vector<std::shared_ptr<Kestrova::QRingBuffer64fc>> m_audioRings;
    std::unique_ptr<CircularBuffer<Kestrova::complex<double>>> m_deviceAudioRing;
    std::unique_ptr<CircularBuffer<Kestrova::complex<double>>> m_soundCardRing;
    std::unique_ptr<tarvResampler> m_soundCardResampler; // 39062.5 to 48000 Hz, receive worker only
    std::vector<Kestrova::complex<double>> m_soundCardWork;
    std::vector<Kestrova::complex<double>> m_txSpectrumBlock;
    std::vector<std::shared_ptr<voiceRecorder>> m_voices;
    std::vector<Kestrova::complex<double>> m_audioBlock;
    std::vector<Kestrova::complex<double>> m_soundCardBlock;

    IqServerAbstract* m_iqServer = nullptr;
    AudioServerAbstract* m_audioServer = nullptr;
    SensorsAbstract* m_sensors = nullptr;

    mutable std::mutex m_mutex;
};
