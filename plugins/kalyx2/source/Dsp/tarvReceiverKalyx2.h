#pragma once

#include "AdaptiveRingReader.h"
#include "DeviceFunctionsAbstract.h"
#include "DspTypes.h"
#include "Heterodyne.h"
#include "Ks_Agc.h"
#include "ModulationSwitcher.h"
#include "WakeWord.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class AudioServerAbstract;
class SensorsAbstract;
class Anf;
class BiQuadFilter;
class DecimatingFir;
class DemodSAM;
class FastFirWFM;
class FmDecoder;
class Nr;
class ParametricEqualizer;
class SqelchCTCSS;
class SurrounfCW;
class tarvDemodAM;
class tarvDemodCW;
class tarvDemodNFM;
class tarvResamplerThread;
class tarvRxMeter;
class tarvSql;
template <typename T> class CircularBuffer;
namespace Kestrova { namespace CppDsp { template <typename T> class Ks_Binaural; } }

// One receiver of the transceiver, on its own thread. The receive worker
// hands it IQ blocks at the device rate (39062.5, 78125, 156250 or
// 312500 Hz) through process() and takes back stereo audio at 39062.5 Hz
// (re = left, im = right) produced by earlier passes. Each pass (dspProcess)
// takes up to 2048 waiting IQ samples and runs, for channel A (VFO A) and
// channel B (VFO B) alike: tuning, decimation, band filter, demodulation in
// the switcher's active mode, equaliser, automatic notch, noise reduction,
// AGC and squelch, the stereo stage, volume and mixing, the switcher's fade;
// then it feeds the host audio server, the virtual audio cable, the output
// ring, line out and the sensor hub.
//
// Locks: the pass runs with `m_mutex` held. Every setting that reaches a
// block takes the same mutex, so a redesign (filters, taps, rate, FM
// decoder, resamplers) never overlaps a pass; it waits at most one pass.
// Volume, balance, mute and `running` are atomics read by the pass and the
// audio callbacks. process() and the audio callbacks take no lock of the
// receiver: only the spin locks of the rings.
class tarvReceiverKalyx2 : public QThread
{
    Q_OBJECT

public:
    using ModulationSwitcher = ::ModulationSwitcher;

    // One AGC setting waiting for the next mode switch.
    struct AgcParam
    {
        double attack = 0.0; // ms
        double decay = 0.0;  // ms
        int32_t hang = 0;    // ms
        bool enable = false;
    };

    // The values the settings below took last, as handed in (before any
    // limit of the block they reach), for the engine's read-back.
    struct Settings
    {
        int nrTaps = 0, nrDelay = 0;
        double nrRate = 0.0, nrLeak = 0.0;
        int anfTaps = 0, anfDelay = 0;
        double anfRate = 0.0, anfLeak = 0.0;
        bool nrEnable = false, anfEnable = false, apfEnable = false, dseEnable = false;
        int dseTaps = 0;
        bool dseSwap = false;
        bool sqlEnable = false;
        int sqlValue = 0; // dBm
        bool ctcssEnable = false;
        bool equalizerEnable = false;
        std::vector<int> equalizerGains;
        AgcParam agc;
        int toneCtcss = 0;
    };

    static constexpr double internalRate = 39062.5; // Hz, the audio rate
    static constexpr double audioRate = internalRate;
    static constexpr int maxPass = 2048;            // input samples per pass
    static constexpr unsigned bufferSize = 16384;   // rings and working buffers
    static constexpr unsigned maxBlock = bufferSize;

    explicit tarvReceiverKalyx2(unsigned int id, QObject* parent = nullptr);
    ~tarvReceiverKalyx2() override;

    unsigned int id() const { return m_id; }

    // Stopped -> running: clear(), then the thread starts. Nothing when running.
    void Start();
    // Running -> stopped: the thread runs one last pass and ends; joined here.
    void Stop();
    bool isRunning() const { return m_running.load(); }

    // When the output ring holds at least n audio samples of earlier passes,
    // reads n of them into `out` and answers true; then hands n IQ samples
    // in (dropped when they do not fit), waking the thread when a pass's
    // worth waits. False, `out` untouched, before Start or when short.
    // A null `in` only takes audio (and wakes the thread when enough waits).
    bool process(COMPLEX* in, COMPLEX* out, int n);
    // Resets filters, demodulators, AGC lines, rings and resamplers; the
    // pending mode becomes the active one.
    void clear();
    // Audio samples waiting in the output ring; IQ samples waiting in the input.
    unsigned int available() const;
    unsigned int waiting() const;
    // Passes run since construction.
    unsigned long passes() const { return m_passes.load(); }
    // True when every wake-up process() sent so far has been answered by a
    // finished pass (what a caller waits for to find that pass's audio).
    bool idle() const { return m_answered.load() == m_wakeUps.load(); }

    // The shortest time between two meter reports (the signals below), ms:
    // the S-meter repaints at most every 20 ms, so a report per pass (up to
    // 1600 a second at the highest rate) would only queue calls on the GUI
    // thread that nothing shows.
    static constexpr int meterPeriodMs = 20;
    // Meter reports made so far (GUI thread).
    quint64 meterReports() const { return m_meterReports; }

    void setAudioServer(AudioServerAbstract* server);
    void setSensors(SensorsAbstract* sensors);

    // Input rate in Hz, one of the device rates. Returns false for a rate
    // that gives no decimation of 1 .. 8 (nothing changes then).
    bool setSampleRate(double hz);
    double sampleRate() const { return m_inputRate; }
    int decimation() const { return m_decimation.load(); }
    double wideLow() const { return m_wideLow; }
    double wideHigh() const { return m_wideHigh; }
    // Channel offset from the receiver centre, Hz (ch 0 = A, 1 = B).
    void setDownConvert(unsigned ch, double hz);
    double downConverter(unsigned ch) const;
    // RIT of a channel, Hz.
    void setRit(unsigned ch, double hz);
    // Extra shifts of DIGL and DIGU, Hz.
    void setDiglOffset(int hz);
    void setDiguOffset(int hz);
    void setMultiRX(bool state);
    void setEnableChannelB(bool state);
    void setWfmStereo(bool state);
    void setWfmUsaRegion(bool state);
    // Channel volume in dB: 10^(dB/20), silent below -59.
    void setVolume(unsigned ch, int dB);
    float volume(unsigned ch) const { return m_volume[ch == 0 ? 0 : 1].load(); }
    // Channel balance in dB: negative lowers the left side, positive the right.
    void setBalance(unsigned ch, int balance);
    float balanceLeft(unsigned ch) const { return m_balanceLeft[ch == 0 ? 0 : 1].load(); }
    float balanceRight(unsigned ch) const { return m_balanceRight[ch == 0 ? 0 : 1].load(); }
    void setMute(unsigned ch, bool state);
    // Band filter edges in Hz around the carrier, shared by A and B; also
    // the WFM channel filter at the input rate.
    void setBandFilter(unsigned ch, double low, double high);
    double filterLow() const { return m_filterLow; }
    double filterHigh() const { return m_filterHigh; }
    // Taps of the band and WFM filters, 16 .. 16000 (clamped).
    void setBandFilterTaps(unsigned taps);
    void setMode(DeviceFunctionsAbstract::Mode mode);
    DeviceFunctionsAbstract::Mode Mode() const { return m_mode; }
    // Read-back of the settings (under the setting lock).
    Settings settings() const;
    unsigned bandFilterTaps() const;
    bool channelBEnabled() const;
    bool multiRx() const;
    bool binEnabled() const;
    bool wfmUsaRegion() const;
    double apfGain() const;
    double apfQuality() const;
    double ssbApfGain() const;
    double ssbApfQuality() const;
    double ssbApfFreq() const;
    bool mute(unsigned ch) const { return m_mute[ch == 0 ? 0 : 1].load(); }
    // The mode the passes process now (the switcher's active mode).
    DeviceFunctionsAbstract::Mode activeMode() const;
    // CW pitch in Hz, 100 .. 3000 (clamped).
    void setCwPitch(double hz);
    double cwPitch() const { return m_cwPitch; }
    double apfQ() const { return m_apfQ; }
    void setAgcGain(unsigned ch, int dB);
    // While running the record waits for the switcher's next fade-out;
    // while stopped it applies at once. Attack 0.1 .. 5 ms, decay 1 .. 3000
    // ms, hang 1 .. 3000 ms (0 counts as 1, a negative value as 3000).
    void setAgcParam(double attack, double decay, int hang, bool enable);
    // The setting channel ch's AGC works with now.
    AgcParam agcSetting(unsigned ch) const;
    void setEnableBIN(bool state);
    void setEnableNr(bool state);
    void setNrTaps(int taps);
    void setNrDelay(int delay);
    void setNrRate(double rate);
    void setNrLeak(double leak);
    void setEnableAnf(bool state);
    void setAnfTaps(int taps);
    void setAnfDelay(int delay);
    void setAnfRate(double rate);
    void setAnfLeak(double leak);
    void setEnableApf(bool state);
    void setApfGain(double dB);
    void setApfQuality(double quality);
    void setSsbApfGain(double dB);
    void setSsbApfQuality(double quality);
    void setSsbApfFreq(double hz);
    void setEnableDse(bool state);
    void setDseTaps(int taps);
    void setDseSwap(bool state);
    void setSqlEnable(unsigned ch, bool state);
    void setSqlValue(unsigned ch, int dBm);
    void setEnableCTCSS(bool state);
    void setToneCTCSS(int index);
    void setEqualizerEnable(bool state);
    void setEqualizerGains(const std::vector<int>& gains);

    // The virtual audio cable's callback (its audio thread): receiver audio
    // out, transmit audio in. Always true.
    //
    // The cable plays at its own clock, which is never quite the radio's:
    // the receive audio is read from its ring as the sound card's is, at
    // the ratio that keeps about 64 ms waiting (AdaptiveRingReader), so a
    // cable a little slower or faster than the radio neither runs dry nor
    // grows to the ring's end. It is silent until that cushion is there,
    // and again after the ring ran dry or grew past its room (a reset,
    // counted in vacReader() and logged once a second by the engine).
    bool vacIO(std::vector<float>& in, std::vector<float>& out, unsigned long inputChannels,
               unsigned long outputChannels);
    // The line-out callback: true when `out` carries audio (receiver,
    // transmit monitor or both); otherwise silence and false.
    bool lineOutIO(std::vector<float>& in, std::vector<float>& out, unsigned long inputChannels,
                   unsigned long outputChannels);
    // VAC transmit audio at 39062.5 Hz, read by the engine's transmit path.
    std::shared_ptr<CircularBuffer<COMPLEX>> vacTxBuffer() const;
    // The line-out monitor resampler, written by the engine's transmit path.
    std::shared_ptr<tarvResamplerThread> lineoutTxResampler() const { return m_lineoutMonitorResampler; }
    // Converted receiver audio waiting for vacIO and for lineOutIO.
    std::shared_ptr<CircularBuffer<COMPLEX>> vacRxBuffer() const;
    std::shared_ptr<CircularBuffer<COMPLEX>> lineoutRxBuffer() const;

    double vacSampleRate() const { return m_vacRate; }
    // The cable's clock follower: its ratio, target and resets may be read
    // from any thread.
    const AdaptiveRingReader& vacReader() const { return m_vacReader; }
    bool isLineoutOpen() const { return m_lineoutIsOpen.load(); }

public slots:
    void vacOpen();
    void vacClose();
    // May be called without the receiver's lock.
    bool isVacOpen() const { return m_vacIsOpen.load(); }
    void setVacSampleRate(double hz);
    void lineoutOpen();
    void lineoutClose();

signals:
    // The meters on the GUI thread (the thread the receiver object lives
    // in), the newest values of the passes since the last report: the two
    // ADC levels of channel A, then the S-meter of channel A and of channel
    // B (dBm). At most one report per meterPeriodMs, and none while no pass
    // runs; the newest values always follow within a period.
    void dBmMeter(unsigned int channel, double value);
    void adcMeter(unsigned int channel, double i, double q);
    // On the receiver's thread, when the stereo pilot appears or vanishes.
    void wfmStereo(bool state);

protected:
    void run() override;
    void timerEvent(QTimerEvent* event) override;

private:
    class SettingLock;

    // One processing pass (the receiver thread, m_mutex held).
    bool dspProcess();
    void volumeProcess(COMPLEX* a, COMPLEX* b, int n);
    void applyAgcParam(const AgcParam& param);
    void startFadeOut();
    void designCwApf();
    void designSsbApf();
    void recomputeApfQ();
    void buildFmDecoder();
    void clearLocked();
    // The decimation filters for the present input rate.
    void designDecimation();
    // The pass's meters: kept as the newest, and a report asked for when
    // none is under way (receiver thread).
    void storeMeters(double adc1, double adc2, double dBmA, double dBmB);
    // GUI thread: the first values after a quiet spell (queued by the pass),
    // and the report itself.
    void metersArrived();
    void reportMeters();

    const unsigned int m_id;
    std::atomic<bool> m_running{false};
    bool m_enableChannelB = false;
    bool m_multiRx = false;
    bool m_wfmStereo = false;
    bool m_enableBin = false;
    double m_inputRate = internalRate;
    double m_wideLow = -0.48;
    double m_wideHigh = 0.48;
    double m_filterLow = -5000.0;
    double m_filterHigh = 5000.0;
    double m_downConvert[2] = {0.0, 0.0};
    double m_cwPitch = 700.0;
    double m_apfQ = 0.35;
    double m_apfQuality = 5.0;
    double m_apfGain = 30.0;
    double m_ssbApfQuality = 1.0;
    double m_ssbApfGain = 20.0;
    double m_ssbApfFreq = 1000.0;
    unsigned m_bandFilterTaps = 1500;
    int m_diglOffset = 0;
    int m_diguOffset = 0;
    std::atomic<int> m_decimation{1}; // read by process() on the receive worker
    bool m_usaRegion = false;
    std::atomic<bool> m_mute[2];
    std::atomic<float> m_volume[2];
    std::atomic<float> m_balanceLeft[2];
    std::atomic<float> m_balanceRight[2];
    float m_currentVolume[2] = {1.0f, 1.0f};
    float m_currentLeft[2] = {1.0f, 1.0f};
    float m_currentRight[2] = {1.0f, 1.0f};
    std::atomic<SensorsAbstract*> m_sensors{nullptr};
    std::atomic<AudioServerAbstract*> m_audioServer{nullptr};
    DeviceFunctionsAbstract::Mode m_mode = DeviceFunctionsAbstract::AM;

    std::unique_ptr<DecimatingFir> m_decimationFilter[2];
    std::unique_ptr<FastFirWFM> m_bandFilter[2];
    std::unique_ptr<FastFirWFM> m_wfmFilter;
    std::unique_ptr<tarvRxMeter> m_rxMeter[2];
    std::unique_ptr<Anf> m_anf[2];
    std::unique_ptr<Nr> m_nr[2];
    std::unique_ptr<tarvDemodAM> m_demodAm[2];
    std::unique_ptr<tarvDemodNFM> m_demodNfm[2];
    std::unique_ptr<DemodSAM> m_demodSam[2];
    std::unique_ptr<tarvDemodCW> m_demodCw[2];
    kalyx2::Heterodyne m_nco[2];
    kalyx2::Heterodyne m_diglShift[2];
    kalyx2::Heterodyne m_diguShift[2];
    kalyx2::Heterodyne m_drmShift[2];
    std::unique_ptr<ParametricEqualizer> m_equalizer[2];
    std::unique_ptr<tarvSql> m_sql[2];
    std::unique_ptr<SqelchCTCSS> m_ctcss[2];
    std::unique_ptr<BiQuadFilter> m_cwApf[2];
    std::unique_ptr<SurrounfCW> m_surroundCw[2];
    std::unique_ptr<BiQuadFilter> m_ssbApf[2];
    std::unique_ptr<FmDecoder> m_fmDecoder;
    std::unique_ptr<Kestrova::CppDsp::Ks_Binaural<double>> m_binaural[2];
    Kestrova::CppDsp::Ks_Agc<double> m_agc[2];
    std::vector<COMPLEX> m_bufferA;
    std::vector<COMPLEX> m_bufferB;

    // Held by the pass; taken by every setting that reaches a block.
    mutable std::mutex m_mutex;
    mutable std::atomic<int> m_settingsWaiting{0}; // settings waiting for m_mutex
    // The thread sleeps on this while no wake-up waits.
    WakeWord m_wake;
    std::atomic<unsigned long> m_wakeUps{0}; // notifications sent by process()
    unsigned long m_served = 0;              // of them, taken up by a pass (the thread's)
    std::atomic<unsigned long> m_answered{0}; // of them, answered by a finished pass
    std::atomic<unsigned long> m_passes{0};
    std::unique_ptr<CircularBuffer<COMPLEX>> m_input;
    std::unique_ptr<CircularBuffer<COMPLEX>> m_output;
    std::deque<AgcParam> m_agcParams;
    std::vector<std::complex<float>> m_fmInput;
    std::vector<double> m_fmOutput;

    std::atomic<bool> m_vacIsOpen{false};
    std::atomic<bool> m_lineoutIsOpen{false};
    std::vector<COMPLEX> m_vacWork;
    std::unique_ptr<tarvResamplerThread> m_vacRxResampler;
    std::unique_ptr<tarvResamplerThread> m_vacTxResampler;
    double m_vacRate = 48000.0;
    AdaptiveRingReader m_vacReader; // the cable's callback
    double m_vacReaderRate = 48000.0; // the rate m_vacReader works at (the cable's callback)
    std::atomic<double> m_vacRateWanted{48000.0};
    std::atomic<bool> m_vacNewSource{true};
    std::unique_ptr<tarvResamplerThread> m_lineoutResampler;
    std::shared_ptr<tarvResamplerThread> m_lineoutMonitorResampler;
    std::vector<COMPLEX> m_lineoutWork;
    std::vector<COMPLEX> m_lineoutMonitorWork;
    const double m_lineoutRate = 48000.0;
    ModulationSwitcher m_switcher;
    Settings m_settings; // under m_mutex
    bool m_stereoShown = false; // last stereo state signalled (the pass)

    // The newest meters and their hand-over to the GUI thread. `pending`:
    // a report is under way (queued or timed), so the pass asks for none;
    // `fresh`: a pass stored values since the last report.
    struct Meters
    {
        double adc[2] = {0.0, 0.0};
        double dBm[2] = {0.0, 0.0};
        bool pending = false;
        bool fresh = false;
    };
    std::mutex m_meterLock;
    Meters m_meters;                // under m_meterLock
    QBasicTimer m_meterTimer;       // GUI thread
    bool m_meterTimerShort = false; // its first interval is the rest of a period
    QElapsedTimer m_meterClock;     // since the last report (GUI thread)
    quint64 m_meterReports = 0;     // GUI thread
};
