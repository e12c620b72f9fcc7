#pragma once

#include "AdaptiveRingReader.h"
#include "SampleClockEstimate.h"
#include "CircularBuffer.h"
#include "Control/driver/Stream/StreamEngineAbstract.h"
#include "DeviceFunctionsAbstract.h"
#include "DspTypes.h"
#include "tarvReceiverKalyx2.h"
#include "TxAudioInput.h"
#include "zq_thread_safe_ptr.h"

#include <QMetaObject>
#include <QObject>
#include <QVector>

#include <atomic>
#include <limits>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class AudioServerAbstract;
class AudioServerNotifyer;
class BridgeAbstract;
class IQNotchFilter;
class NoiseBlanker;
class QAbstractButton;
class QDoubleSpinBox;
class QSpinBox;
class QTimer;
class tarvResamplerThread;
class tarvTransmitter;
class FunctionsKalyx2;
class IqServerAbstract;
class QComboBox;
class Options;
class PanSpectrumKalyx2;
class SensorsAbstract;
class SignalAnalyzerAbstract;
class tarvMixerKalyx2;
class voiceRecorder;
namespace Kestrova { class QRingBuffer64fc; }
namespace tp { class ThreadPoolImpl; }
namespace kalyx2 { struct Heterodyne; }
namespace zq { namespace Kalyx2 { class tarvTone; } }

// The signal-processing engine of the device: the receivers with their
// notch banks, blankers and panoramas, the transmitter with its two-tone
// generator and heterodynes, the receiver mixer, the two 48000 Hz resampler
// threads (PC sound card and bridge audio server) and the listener on the
// bridge audio server. The stream calls processRx (receive worker),
// processTx (stream thread) and processBs (side worker) through
// StreamEngineAbstract; the host's audio threads call soundCardIO and the
// receivers' audio callbacks; every setting runs on the GUI thread.
//
// Most receive and transmit options come straight from the widgets of the
// device Options page (initControl): the engine keeps pointers to them,
// reads them when it needs a value and follows their change signals.
//
// Audio inside the engine runs at 39062.5 Hz; a receive packet carries 200
// IQ samples per receiver at the device rate, a transmit request asks for
// 200 IQ samples at 39062.5 Hz.
//
// Locks: every receiver, notch bank, blanker, spectrum, the mixer, the tone
// generator and the transmitter sit behind their own recursive mutex
// (zq::memory::safe_ptr); the engine's `m_mutex` guards its settings and is
// never held while calling an operation that takes it. Where several are
// held at once the order is: `m_mutex`, then the transmitter, then a
// receiver. Receiver- and transceiver-indexed operations ignore an index
// beyond the receivers.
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

    // Noise-reduction and automatic-notch settings.
    struct Lms
    {
        int taps = 0;
        int delay = 0;     // samples
        double rate = 0.0; // adaptation rate
        double leak = 0.0;
    };

    // One receiver's AGC: speed (0 Off, 1 Long, 2 Slow, 3 Med, 4 Fast,
    // 5 User) and its parameters.
    struct AGC_MODE
    {
        struct Param
        {
            double attack = 0.0; // ms
            double decay = 0.0;  // ms
            int32_t hang = 0;    // ms
            bool enabled = false;
        };
        quint32 mode = 1;
        quint32 spare = 1;
        Param param;
        Param spareParam;
    };

    // Transmit audio sources.
    enum TxAudioInput : quint32 {
        TxRadioMic = kalyx2::TxRadioMic,      // the samples of the transmit request
        TxPcMic = kalyx2::TxPcMic,            // the PC microphone
        TxVoice = kalyx2::TxVoice,            // the voice message of the transmitting transceiver
        TxVac = kalyx2::TxVac,                // the virtual audio cable
        TxAudioServer = kalyx2::TxAudioServer // the host's audio server
    };

    // Every value the transmit-chain setters took, as last set (the
    // transmitter gets each at once).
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
    static constexpr double outputRate = 48000.0;   // Hz, both resampler threads
    static constexpr unsigned packetLength = 200;   // samples per packet
    static constexpr int startMuteBlocks = 17;      // silent mixes after a start
    static constexpr double tuneToneHz = 700.0;     // tune carrier offset
    static constexpr size_t notchCount = 8;         // notches per receiver bank

    // `count`: number of transceivers (the device has 2). Takes no ownership
    // of the pool, the analyzer, the bridge or the page; all of them must
    // outlive the engine. The listener the engine attaches to the bridge's
    // audio server is detached again by the destructor.
    DspKalyx2(unsigned int count, tp::ThreadPoolImpl& pool, SignalAnalyzerAbstract& analyzer, BridgeAbstract& bridge,
              Options* options, std::shared_ptr<FunctionsKalyx2> functions);
    ~DspKalyx2() override;

    // Takes the option widgets of the page and connects their change
    // signals (once, from the constructor); reads only the sample rate.
    void initControl(Options* options);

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
    // swapped in an odd zone. A spectrum job the pool refuses is dropped and
    // counted (droppedSpectra), never thrown to the stream's threads.
    void processBs(QVector<Kestrova::complex<double>>& frame) override;
    // The radio's packets as they arrive: its sample clock against this
    // host's, measured (SampleClockEstimate) for the sound card's clock
    // follower, so a receive chain that falls behind for a while is not
    // taken for a slow radio.
    void receiveArrival(double seconds, quint64 packets, unsigned int channels) override;
    // The radio's clock as measured so far (a factor of the device rate;
    // not a number while not known) and its uncertainty.
    double radioClock() const { return m_radioClock.load(std::memory_order_relaxed); }
    double radioClockUncertainty() const { return m_radioClockUncertainty.load(std::memory_order_relaxed); }
    void clearBandScope();

    // The latest panorama line into `first` and waterfall line into
    // `second`, both resized to the FFT size. False (nothing touched) for an
    // index the engine does not have.
    bool readSpectrum(unsigned int receiver, std::vector<float>& first, std::vector<float>& second);
    bool readTxSpectrum(unsigned int transceiver, std::vector<float>& first, std::vector<float>& second);
    void readBandScopeSpectrum(std::vector<float>& first, std::vector<float>& second);

    // The objects, for the shell and for inspection (null beyond the receivers).
    zq::memory::safe_ptr<tarvReceiverKalyx2> receiver(unsigned int index) const;
    zq::memory::safe_ptr<IQNotchFilter> notchFilter(unsigned int index) const;
    zq::memory::safe_ptr<NoiseBlanker> noiseBlanker(unsigned int index) const;
    zq::memory::safe_ptr<PanSpectrumKalyx2> rxSpectrumObject(unsigned int index) const;
    zq::memory::safe_ptr<PanSpectrumKalyx2> txSpectrumObject(unsigned int index) const;
    zq::memory::safe_ptr<PanSpectrumKalyx2> bandScopeSpectrumObject() const { return m_bandScopeSpectrum; }
    zq::memory::safe_ptr<PanSpectrumKalyx2> txAnalyzeSpectrumObject() const { return m_txAnalyzeSpectrum; }
    zq::memory::safe_ptr<tarvTransmitter> transmitter() const { return m_transmitter; }
    zq::memory::safe_ptr<zq::Kalyx2::tarvTone> tone() const { return m_tone; }
    zq::memory::safe_ptr<tarvMixerKalyx2> mixer() const { return m_mixer; }
    std::shared_ptr<tarvResamplerThread> soundCardResampler() const { return m_soundCardResampler; }
    std::shared_ptr<tarvResamplerThread> audioServerResampler() const { return m_audioServerResampler; }
    std::shared_ptr<AudioServerNotifyer> audioServerNotifyer() const { return m_audioServerNotifyer; }
    unsigned int receiverCount() const { return static_cast<unsigned int>(m_receivers.size()); }
    // Raw IQ ring of a receiver for the CW-skimmer link; null beyond the receivers.
    CircularBuffer<Kestrova::complex<double>>* getIqRingBuffer(unsigned int receiver);
    // Stored mixed audio waiting for the radio, and in a receiver's audio ring.
    unsigned deviceAudioStored() const;
    unsigned audioRingStored(unsigned int receiver) const;
    // Spectrum jobs the task pool refused since construction.
    unsigned long droppedSpectra() const { return m_droppedSpectra; }
    // While no receive spectrum can be seen the receivers' spectra take no
    // blocks and post no jobs; shown again, each posts at its next interval.
    // Any thread.
    void setReceiveSpectraShown(bool shown) { m_rxSpectraShown.store(shown, std::memory_order_relaxed); }
    bool receiveSpectraShown() const { return m_rxSpectraShown.load(std::memory_order_relaxed); }
    // Whether the microphone meter's timer runs (GUI thread).
    bool micMeterTicking() const;

    // --- switching ----------------------------------------------------------
    // Nothing when `transmit` equals the state and `forced` is false.
    void setRxTxMode(bool transmit, bool forced);
    bool txMode() const { return m_txMode; }
    // Makes trx the active transmitter (active true; false, or an index
    // beyond the receivers, does nothing).
    void setActiveTransmitter(unsigned int trx, bool active);
    unsigned int activeTransmitter() const { return m_activeTransmitter; }
    // Silences the microphone at once (radio or PC microphone as the
    // source) until the next switch to transmit.
    void setTxMute();
    // The output gain the transmit path moves towards (1, or 1e-8 muted).
    double txGainTarget() const { return m_txGainTarget; }
    double txGain() const { return m_txGain; }
    double txFadeGain() const { return m_txFadeGain; }
    unsigned long rxToTxDelayCount() const { return m_rxToTxDelayCount; }
    // The transmit audio source the next transmit block would use.
    TxAudioInput txAudioSource() const;
    void setVacPtt(bool on);
    bool vacPtt() const { return m_vacPtt; }
    void setTxCwInSsb(bool on);
    bool txCwInSsb() const;
    // The mode the transmitter modulates in (that of the active transmitter).
    DeviceFunctionsAbstract::Mode transmitterMode() const;
    // 0 unless transmitting a digital mode from the audio cable: the offset
    // of DIGL or DIGU, Hz.
    int getTxFreqOffset() const;

    // --- receiver settings (trx: 0 or 1; ch: 0 = VFO A, 1 = VFO B) -------
    DeviceFunctionsAbstract::Mode mode(unsigned int trx) const;
    FilterBand getBandFilter(unsigned int trx, unsigned int ch) const;
    void setBandFilter(unsigned int trx, unsigned int ch, double low, double high);
    void setMode(unsigned int trx, unsigned int ch, DeviceFunctionsAbstract::Mode mode, bool force);
    // DDS (centre) frequency of a receiver, Hz.
    void setDds(unsigned int trx, double freq);
    double dds(unsigned int trx) const;
    // The amateur band that holds the receiver's DDS plus its channel-A
    // offset (the band count when none does).
    size_t currentBand(size_t receiver) const;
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
    AGC_MODE agcMode(unsigned int trx) const;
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
    // The PC sound-card resampler on or off; empties it.
    void setScEnable(bool state);
    void clearSoundCard();
    void clearRx();
    void clearTx();
    void clearSpectrum(bool tx);

    // Read-back of the engine copies (state only; nothing is recomputed).
    TxChainSettings txChainSettings() const;
    Lms nrParams(unsigned int trx) const;
    Lms anfParams(unsigned int trx) const;
    double sampleRate() const { return m_sampleRate; }
    bool waterfallFilter() const { return m_waterfallFilter; }
    int levelCTCSS() const { return m_ctcssLevel; }
    bool hideSpectrumSlopes() const { return m_hideSlopes; }
    SensorsAbstract* sensors() const { return m_sensors; }
    bool monitorEnable() const { return m_monitorEnable; }
    bool monitorVoiceEnable() const { return m_monitorVoiceEnable; }
    double monitorValue() const { return m_monitorValue; }
    int rxToTxDelay() const { return static_cast<int>(m_rxToTxDelayMs); }
    long long rxToTxDelaySamples() const { return m_rxToTxDelaySamples; }
    int diglOffset() const { return static_cast<int>(m_diglOffset); }
    int diguOffset() const { return static_cast<int>(m_diguOffset); }
    double txVoiceGain() const { return m_txVoiceGain; }
    int fftSize() const { return m_fftSize; }
    int spectrumUpdateTime() const { return m_spectrumUpdateTime; }
    double heterodyneStep(int which) const; // 0 tune, 1 DIGL, 2 DIGU, 3 CW in LSB, 4 CW in USB
    bool vfoBInRange(unsigned int trx) const;
    // The receiver's APF and DSE switches as last set (false beyond the receivers).
    bool apf(unsigned int trx) const;
    bool dse(unsigned int trx) const;
    bool sqlEnable(unsigned int trx) const;
    double sqlLevel(unsigned int trx) const;

    // VOX threshold (dB) of the host audio-server link, used for the
    // microphones 3 and above.
    float audioServerVoxThreshold() const;

    // Sound-output callback (the host's sound card, 48000 Hz): the PC
    // microphone in, the receive mix out. Always true.
    //
    // The radio's sample clock and the sound card's are never the same: the
    // receive audio waiting for the card would grow (radio fast) up to the
    // ring's end, or run dry again and again (radio slow). So each block is
    // resampled from the ring at the ratio that keeps the waiting audio at
    // its target (AdaptiveRingReader, steered by a CardClockController):
    // the pitch follows the radio's clock smoothly, up to 4 % off, and no
    // sample is left out or repeated. A ring that runs dry or grows past its
    // room is set back to the target at once; those resets are counted and
    // logged once a second.
    bool soundCardIO(std::vector<float>& in, std::vector<float>& out, unsigned long inChannels,
                     unsigned long outChannels);
    // The radio's samples the last sound-card block took per sample it
    // played.
    double soundCardRatio() const { return m_soundCardRatio.load(std::memory_order_relaxed); }
    // The smoothed fill the sound card's clock follower steers by, and its
    // target, in samples at 48000 Hz.
    double soundCardSmoothedFill() const { return m_soundCardSmoothed.load(std::memory_order_relaxed); }
    double soundCardTarget() const { return m_soundCardTarget.load(std::memory_order_relaxed); }
    // Times the audio waiting for the card was set back to its target at
    // once (it ran out, or grew past its room).
    unsigned long soundCardResets() const { return m_soundCardResets.load(std::memory_order_relaxed); }
    // Receive audio samples (at the internal rate) mixed so far, for every
    // route: what a listener of the radio's clock gets.
    unsigned long long receiveAudioSamples() const { return m_receiveAudioSamples.load(std::memory_order_relaxed); }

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

    // Transmit chain: each value goes to the transmitter under its lock.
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
    // Receive-to-transmit delay, ms; 0 or less is off.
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
    void setMonitorValue(REAL value);
    // Band-scope zone; true only when it changed.
    bool setZone(int value);
    void setRit(uint receiver, uint channel, REAL value);

signals:
    void clearMic();
    void rxSpectrum(uint receiver);
    void txSpectrum(uint transceiver);
    void dBmMeter(uint receiver, uint channel, REAL value);
    void adcMeter(uint receiver, uint channel, REAL i, REAL q);
    void micMeter(REAL level);
    void bandscope();
    void sTxFilterBand(uint receiver, int low, int high);
    void sTxVoicePlaying(bool state);
    void wfmStereo(uint receiver, bool state);

private slots:
    void changedSampleRate(int index);
    void changedAgcLong(REAL value);
    void changedAgcSlow(REAL value);
    void changedAgcMed(REAL value);
    void changedAgcFast(REAL value);
    void changedAgcUser(REAL value);
    void changedFilterTaps39kHz(int value);
    void changedTxFilterTaps(int value);
    void changedNr(REAL value);
    void changedAnf(REAL value);
    void changedNb(REAL value);
    void onApfGain(int value);
    void onApfQuality(int value);
    void onSsbApfGain(int value);
    void onSsbApfQuality(REAL value);
    void onSsbApfFreq(int value);
    void onDseTaps(int value);
    void onDseSwap(bool state);
    void onWfmUsa(bool state);
    void setDBmMeter(uint channel, REAL value);
    void setAdcMeter(uint channel, REAL i, REAL q);
    void changedFilterTxSsb(int value);
    void changedFilterTxDigl(int value);
    void changedFilterTxDigu(int value);
    void changedFilterTxAm(int value);
    void changedNfmTxDiviation(int value);
    void changedFilterTxNfm(int value);
    void changedTxVoiceVolume(int value);
    void onWfmStereo(bool state);
    void onRxProcess(QVector<COMPLEX>* pSrc, int rxs);
    // Mixes m samples of each receiver's audio (into rx[0 .. count - 1] as
    // scratch) and hands the mix on to every route.
    void mixOut(QVector<COMPLEX>* rx, unsigned m, unsigned int count);
    void onLowlatencyMon(bool state);
    void onReadTxAnalyzeSpectrum();
    void onFftSizeTxAnalyzeSpectrum(int value);

private:
    // The option widgets of one AGC speed.
    struct AgcWidgets
    {
        QDoubleSpinBox* attack = nullptr;
        QDoubleSpinBox* decay = nullptr;
        QSpinBox* hang = nullptr;
    };

    void changedAgc(quint32 speed);
    AGC_MODE::Param agcWidgetValues(quint32 speed) const;
    QSpinBox* tapsWidgetForMode(DeviceFunctionsAbstract::Mode mode) const;
    void updateTxSpectrumSend(unsigned int trx);
    void emitTxFilterBand(bool (*inModes)(DeviceFunctionsAbstract::Mode));
    void replayBand(unsigned int trx);
    void followBand(unsigned int trx);
    void extractTxAudio(TxAudioInput source, std::vector<Kestrova::complex<double>>& in,
                        DeviceFunctionsAbstract::Mode mode);
    void postSpectrum(const zq::memory::safe_ptr<PanSpectrumKalyx2>& spectrum);

    // The steps of one transmit block (stream thread), in DspKalyx2Tx.cpp.
    void dspTxProcess(std::vector<Kestrova::complex<double>>& in, std::vector<Kestrova::complex<double>>& out);
    static void dspTuneProcess(std::vector<Kestrova::complex<double>>& block);
    void dspTxModulationProcess(std::vector<Kestrova::complex<double>>& in, std::vector<Kestrova::complex<double>>& out,
                                TxAudioInput source, DeviceFunctionsAbstract::Mode mode);
    // The analyzer's peak series: one value per 40 samples, the larger in
    // magnitude of the block's largest and smallest real part.
    static void extractTimeSeries(std::vector<Kestrova::complex<double>>& src,
                                  std::vector<Kestrova::complex<double>>& dst);
    void dspTxDelayProcess(std::vector<Kestrova::complex<double>>& block);
    void dspTxPostProcess(std::vector<Kestrova::complex<double>>& block);
    void dspTxMonProcess(std::vector<Kestrova::complex<double>>& v);
    // Posts a transmit or analyzer spectrum job; a refused one is counted.
    void postTxSpectrum(const zq::memory::safe_ptr<PanSpectrumKalyx2>& spectrum);
    // Set by a switch to transmit; the next transmit block restarts the
    // delay count, the fade-in and the output gain from it.
    std::atomic<bool> m_txResetPending{false};
    // The stream thread's copy of the delay count, fade-in and output gain
    // for the block in progress.
    struct TxBlockState
    {
        uint64_t delayCount = 0;
        double fadeGain = 0.0;
        double gain = 1.0;
    };
    TxBlockState m_txBlock;
    // The analyzer spectrum's jobs reach the engine through this link,
    // which the destructor cuts under its lock.
    struct TxAnalyzerLink
    {
        std::mutex mutex;
        DspKalyx2* engine = nullptr;
    };
    std::shared_ptr<TxAnalyzerLink> m_txAnalyzerLink;
    bool validReceiver(unsigned int trx) const { return trx < m_receivers.size(); }
    // Input fill level that wakes a resampler thread: 200 samples per
    // multiple of the internal rate.
    static double resamplerThreshold(double sampleRate);

    tp::ThreadPoolImpl& m_pool;
    SignalAnalyzerAbstract& m_analyzer;
    BridgeAbstract& m_bridge;
    std::shared_ptr<FunctionsKalyx2> m_functions;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_txMode{false};
    std::atomic<bool> m_txToneMode{false};
    bool m_monitorEnable = false;
    bool m_monitorVoiceEnable = false;
    std::atomic<bool> m_vacPtt{false};
    bool m_bandscopeEnable = false;
    std::atomic<int64_t> m_zone{0};
    std::atomic<uint64_t> m_activeTransmitter{0};
    std::atomic<int> m_muteBlocks{0};
    uint64_t m_rxToTxDelayMs = 0;
    std::atomic<int64_t> m_rxToTxDelaySamples{0};
    std::atomic<uint64_t> m_rxToTxDelayCount{0};
    double m_sampleRate = internalRate; // device rate, Hz
    double m_outputRate = outputRate;
    double m_internalRate = internalRate;
    std::atomic<double> m_txVoiceGain{1.0};
    double m_monitorValue = 1.0;
    std::atomic<double> m_txFadeGain{0.0};
    double m_diglOffset = -2200.0;
    double m_diguOffset = 1500.0;
    double m_nfmDeviation = 6250.0;
    double m_txSsbLow = 60.0, m_txSsbHigh = 2700.0;
    double m_txAmBandwidth = 2700.0;
    double m_txNfmBandwidth = 8500.0;
    double m_txDiglLow = 60.0, m_txDiglHigh = 2700.0;
    double m_txDiguLow = 60.0, m_txDiguHigh = 2700.0;
    std::atomic<uint32_t> m_micId{0};
    int m_fftSize = 4096;
    int m_averSpectrNum = 12;
    int m_averSpectrType = 0;
    int m_spectrumUpdateTime = 16;
    std::vector<double> m_ddsFrequencies;
    std::vector<DeviceFunctionsAbstract::Mode> m_modes;
    std::vector<AGC_MODE> m_agcModes;
    std::vector<FilterBand> m_bandFilters;
    std::vector<bool> m_binEnable, m_nrEnable, m_anfEnable;
    std::vector<Lms> m_nrParams;
    std::vector<Lms> m_anfParams;
    std::vector<bool> m_sqlEnable;
    std::vector<double> m_sqlLevels;
    std::vector<bool> m_eqEnable, m_vfoBEnable, m_vfoBInRange;
    std::atomic<unsigned int> m_txOnlyMic{0}; // bit t: transceiver t sends the microphone only
    std::vector<Kestrova::complex<double>> m_audioBlock;
    std::vector<zq::memory::safe_ptr<IQNotchFilter>> m_iqNotchFilters;
    std::vector<std::vector<int>> m_eqGains;
    zq::memory::safe_ptr<PanSpectrumKalyx2> m_bandScopeSpectrum;
    std::shared_ptr<tarvResamplerThread> m_soundCardResampler;
    std::shared_ptr<tarvResamplerThread> m_audioServerResampler;
    zq::memory::safe_ptr<zq::Kalyx2::tarvTone> m_tone;
    zq::memory::safe_ptr<tarvTransmitter> m_transmitter;
    std::unique_ptr<kalyx2::Heterodyne> m_tuneHeterodyne;
    std::unique_ptr<kalyx2::Heterodyne> m_diglHeterodyne;
    std::unique_ptr<kalyx2::Heterodyne> m_diguHeterodyne;
    std::unique_ptr<kalyx2::Heterodyne> m_cwLsbHeterodyne;
    std::unique_ptr<kalyx2::Heterodyne> m_cwUsbHeterodyne;
    zq::memory::safe_ptr<tarvMixerKalyx2> m_mixer;
    std::unique_ptr<CircularBuffer<Kestrova::complex<double>>> m_deviceAudioRing;
    std::vector<zq::memory::safe_ptr<PanSpectrumKalyx2>> m_rxSpectra;
    std::vector<zq::memory::safe_ptr<PanSpectrumKalyx2>> m_txSpectra;
    std::vector<zq::memory::safe_ptr<tarvReceiverKalyx2>> m_receivers;
    std::vector<zq::memory::safe_ptr<NoiseBlanker>> m_noiseBlankers;
    std::vector<std::shared_ptr<CircularBuffer<Kestrova::complex<double>>>> m_iqRings;
    std::vector<std::shared_ptr<Kestrova::QRingBuffer64fc>> m_audioRings;
    std::vector<std::shared_ptr<voiceRecorder>> m_voices;
    zq::memory::safe_ptr<PanSpectrumKalyx2> m_txAnalyzeSpectrum;
    std::vector<float> m_txAnalyzeSpectrumLine;
    std::vector<float> m_txAnalyzeWaterfallLine;
    double m_txGainCoef = 0.0;
    std::atomic<double> m_txGain{1.0};
    std::atomic<double> m_txGainTarget{1.0};
    std::shared_ptr<AudioServerNotifyer> m_audioServerNotifyer;
    mutable std::mutex m_mutex;
    std::vector<Kestrova::complex<double>> m_soundCardBlock;
    QMetaObject::Connection m_sampleRateConnection;
    IqServerAbstract* m_iqServer = nullptr;
    AudioServerAbstract* m_audioServer = nullptr;
    std::vector<Kestrova::complex<double>> m_txSpectrumBlock;
    std::vector<Kestrova::complex<double>> m_txAnalyzeSignal;
    std::vector<Kestrova::complex<double>> m_txAnalyzeSeries;

    // Engine-side bookkeeping beyond the copies above.
    TxChainSettings m_txChain;       // GUI thread
    std::vector<size_t> m_bands;     // last band of each receiver (notch lists)
    SensorsAbstract* m_sensors = nullptr;
    int m_ctcssLevel = 10;
    bool m_waterfallFilter = false;
    bool m_hideSlopes = false;
    std::atomic<unsigned long> m_droppedSpectra{0};
    std::atomic<bool> m_rxSpectraShown{true};
    // TARVOS2_TEST_RX_DELAY_US: a test's deliberately slow receive chain,
    // which sleeps that long on every receive packet before its work (0, the
    // default: no delay). The tests that check the program keeps up with the
    // radio use it to show that their check fails when the chain falls behind.
    unsigned int m_testRxDelayUs = 0;
    // The microphone meter: the stream thread stores the transmitter's
    // newest reading here and a GUI-thread timer (running while the engine
    // is started and readings come) passes it on as micMeter, as a queued
    // signal from the stream thread would allocate for every block. A tick
    // without a new reading stops the timer and leaves it resting; the next
    // reading starts it again with one queued call.
    std::atomic<double> m_micLevel{0.0};
    std::atomic<bool> m_micLevelFresh{false};
    std::atomic<bool> m_micMeterResting{false};
    QTimer* m_micMeterTimer = nullptr;
    // The sound card's clock adjustment (the callback counts, a 1 s timer logs).
    // The sound card's reader (its callback thread only); a new source is
    // flagged by the other threads and taken up by the next block.
    std::unique_ptr<AdaptiveRingReader> m_soundCardReader;
    std::atomic<bool> m_soundCardNewSource{true};
    std::atomic<double> m_soundCardRatio{1.0};
    std::atomic<double> m_soundCardSmoothed{0.0};
    std::atomic<double> m_soundCardTarget{0.0};
    std::atomic<unsigned long> m_soundCardResets{0};
    std::atomic<unsigned long> m_soundCardCatches{0};
    std::atomic<double> m_soundCardCaughtDrift{0.0};
    unsigned long m_soundCardCatchesReported = 0;
    std::atomic<unsigned long long> m_receiveAudioSamples{0};
    // The radio's clock where its packets arrive (stream thread) and the
    // sound card's where it asks for its blocks (its callback thread).
    std::atomic<double> m_deviceRate{internalRate};
    SampleClockEstimate m_arrivalClock{internalRate / 200.0};
    double m_arrivalNominal = internalRate / 200.0;
    std::atomic<double> m_radioClock{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<double> m_radioClockUncertainty{0.0};
    SampleClockEstimate m_cardClock{48000.0};
    double m_cardClockNominal = 48000.0;
    double m_cardFrames = 0;
    unsigned long m_soundCardResetsReported = 0;
    std::vector<unsigned long> m_vacResetsReported; // per receiver (GUI thread)
    QTimer* m_soundCardReport = nullptr;
    static constexpr int micMeterIntervalMs = 40;
    void runMicMeterTimer(bool on);
    std::unique_ptr<Options> m_ownOptions; // a default page when none was given

    // Option widgets (the page outlives the engine).
    QComboBox* cbSampleRate = nullptr;
    AgcWidgets m_agcWidgets[6]; // by speed 1 .. 5
    QSpinBox* sbDsp39kHzFilterTapsSSB = nullptr;
    QSpinBox* sbDsp39kHzFilterTapsAM = nullptr;
    QSpinBox* sbDsp39kHzFilterTapsDIG = nullptr;
    QSpinBox* sbDsp39kHzFilterTapsCW = nullptr;
    QSpinBox* sbDspTxFilterTapsSSB = nullptr;
    QSpinBox* sbDspTxFilterTapsAM = nullptr;
    QSpinBox* sbDspTxFilterTapsDIG = nullptr;
    QSpinBox* sbVoiceVolumeInTx = nullptr;
    QSpinBox* sbDspRxNrTaps = nullptr;
    QSpinBox* sbDspRxNrDelay = nullptr;
    QDoubleSpinBox* sbDspRxNrGain = nullptr;
    QDoubleSpinBox* sbDspRxNrLeak = nullptr;
    QSpinBox* sbDspRxAnfTaps = nullptr;
    QSpinBox* sbDspRxAnfDelay = nullptr;
    QDoubleSpinBox* sbDspRxAnfGain = nullptr;
    QDoubleSpinBox* sbDspRxAnfLeak = nullptr;
    QDoubleSpinBox* sbDspRxNb1Threshold = nullptr;
    QDoubleSpinBox* sbDspRxNb2Threshold = nullptr;
    QSpinBox* sbDspApfSupression = nullptr;
    QSpinBox* sbDspApfQuality = nullptr;
    QSpinBox* sbDspSsbApfSupression = nullptr;
    QDoubleSpinBox* sbDspSsbApfQuality = nullptr;
    QSpinBox* sbDspSsbApfFreq = nullptr;
    QSpinBox* sbDspDseQuality = nullptr;
    QAbstractButton* chbDspDseSwap = nullptr;
    QAbstractButton* chbDspWfmUsa = nullptr;
    QAbstractButton* chbToneEnable = nullptr;
    QAbstractButton* chbTone2Enable = nullptr;
    QSpinBox* sbTone1Freq = nullptr;
    QSpinBox* sbTone2Freq = nullptr;
    QSpinBox* sbDspTxSsbFreqLow = nullptr;
    QSpinBox* sbDspTxSsbFreqHigh = nullptr;
    QSpinBox* sbDspTxDiglFreqLow = nullptr;
    QSpinBox* sbDspTxDiglFreqHigh = nullptr;
    QSpinBox* sbDspTxDiguFreqLow = nullptr;
    QSpinBox* sbDspTxDiguFreqHigh = nullptr;
    QSpinBox* sbDspTxAmDsbFreqBand = nullptr;
    QSpinBox* sbDspTxNfmFreqBand = nullptr;
    QSpinBox* sbDspTxNfmFreqDiviation = nullptr;
};
