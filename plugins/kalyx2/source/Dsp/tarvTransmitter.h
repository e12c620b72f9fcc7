#pragma once

#include "DeviceFunctionsAbstract.h"
#include "DspTypes.h"
#include "TxAudioInput.h"

#include <QObject>

#include <memory>
#include <utility>
#include <vector>

class Cessb;
class ModulatorAM;
class ModulatorNFM;
class ModulatorSSB;
class ParametricEqualizer10;
class tarvFastFir;
class tarvIirFilter;
class tarvPeakMeter;
namespace kalyx2 {
struct Heterodyne;
}
namespace Kestrova {
namespace CppDsp {
template <typename T>
class Ks_Agc;
template <typename T>
class Ks_Biquad;
template <typename T>
class Ks_Compressor;
template <typename T>
class Ks_Limiter;
template <typename T>
class Ks_NoiseGate;
template <typename T>
class Ks_PhaseRotator;
template <typename T>
class Ks_Proccessor;
} // namespace CppDsp
} // namespace Kestrova

// The transmit chain of one radio at 39062.5 Hz: fade-in, DC blocker, phase
// rotator, pre-processor, five parametric filters, noise gate, compressor,
// limiter, equalizer, speech AGC and envelope clipper for speech; a voice
// AGC for voice messages; AGC-only paths for the cable and host audio; the
// modulators of every mode with the offset shift of the digital modes; the
// monitor low-pass, the soft start, the output AGC, the two analyser buffers
// and the microphone meter.
//
// Not locked: the engine holds it under its lock and serialises the setters
// (GUI thread) with process (stream thread). Frequencies in Hz, times in
// ms, levels in dB unless a setter says otherwise; every setter limits its
// value to the range it names.
class tarvTransmitter : public QObject
{
    Q_OBJECT

public:
    using Mode = DeviceFunctionsAbstract::Mode;
    static constexpr int maxChunk = 4096; // longer blocks run in chunks of this

    tarvTransmitter();
    ~tarvTransmitter() override;

    void setComPtt(bool state) { m_comPtt = state; }
    void setTxCwInSsb(bool state) { m_txCwInSsb = state; }
    // Also redesigns the monitor low-pass for the mode: an 8th-order
    // Chebyshev at the AM band for AM, SAM and DSB, at the upper SSB edge
    // for LSB and USB, at the NFM band for NFM; off in every other mode.
    void setMode(DeviceFunctionsAbstract::Mode m);
    // Before each transmission: the fade-in restarts from 1e-6 and the soft
    // start from 0; the look-ahead lines of the speech, voice and output
    // AGCs, the DC blocker and the histories of the modulators, equalizer,
    // monitor, clipper band pass, rotator and the five filters are emptied.
    // The AGC, gate, compressor, limiter and pre-processor gains, the
    // oscillator phases, the analyser buffers and the meter stay.
    void clear();
    // Offsets of the digital modes when fed from the audio cable.
    void changedDiglOffset(int hz);
    void changedDiguOffset(int hz);
    void setLowLatencyMon(bool state) { m_lowLatencyMon = state; }
    // Half-width of the AM and DSB band. The monitor follows only in AM,
    // SAM and DSB.
    void setBandwidthAM(double hz);
    // Half-width of the NFM band. The monitor follows only in NFM.
    void setBandwidthNFM(double hz);
    void setDiviationNFM(double hz);
    // The SSB band low .. high above the carrier (LSB mirrored). The
    // monitor follows only in LSB and USB.
    void setBandwidthSSB(double low, double high);
    void setBandwidthDIGL(double low, double high);
    void setBandwidthDIGU(double low, double high);
    // Filter lengths, 1 .. 16185.
    void setFilterTapsSSB(int n);
    void setFilterTapsAM(int n);
    void setFilterTapsDIG(int n);
    void setBurstToneEnable(bool state);
    void setBurstToneFreq(double hz);
    void setDcBlockEnable(bool state) { m_dcBlockEnable = state; }
    // Time constant above 0 ms (others are refused).
    void setDcBlockTau(double ms);
    void setNoiseGateEnable(bool state);
    void setNoiseGateRatio(double value);     // 1 .. 15
    void setNoiseGateThreshold(double dB);    // -100 .. -10
    void setNoiseGateAttack(double ms);       // 1 .. 100
    void setNoiseGateRelease(double ms);      // 1 .. 100
    void setCompEnable(bool state);
    void setCompRatio(double value);          // 1 .. 15
    void setCompThreshold(double dB);         // -80 .. 0
    void setCompKnee(double dB);              // 1 .. 40
    void setCompAttack(double ms);            // 0.1 .. 5
    void setCompRelease(double ms);           // 10 .. 3000
    void setCompType(unsigned value);         // 0 hard, 1 soft (read as signed, limited)
    void setAgcGain(double dB);               // maximum gain up to 120, fixed gain -60 .. 120
    void setAgcEnable2(bool state);
    void setAgcAttack(double ms);             // 0.1 .. 5
    void setAgcRelease(double ms);            // 1 .. 3000
    void setAgcHangTime(double ms);           // 1 .. 3000 (0 is 1, negative 3000)
    void setAgcMaxAmplitude(double dB);       // -100 .. 6
    void setLimiterEnable(bool state);
    void setLimiterAttack(double ms);         // 0.01 .. 100
    void setLimiterRelease(double ms);        // 1 .. 100
    void setLimiterHangTime(double ms);       // 1 .. 3000 (0 is 1, negative 3000)
    void setLimiterInputBoost(double dB);     // -100 .. 100
    void setLimiterMaxAmplitude(double dB);   // -100 .. 0; linear limit 0.707 * 10^(dB / 20)
    void setClipperEnable(bool state);
    void setClipperThreshold(double value);   // envelope limit 10^(1.5 value / 20)
    void setClipperType(unsigned) {}          // accepted; the clipper has one form
    void setClipperKnee(double) {}
    void setClipperOutGain(double) {}
    // Filters 0 .. 4 (others ignored); a type, frequency, quality or gain
    // that differs from the stored one redesigns the filter.
    void setFilterEnable(unsigned i, bool state);
    void setFilterType(unsigned i, unsigned type);
    void setFilterFreq(unsigned i, double hz);
    void setFilterQuality(unsigned i, double q);
    void setFilterGain(unsigned i, double dB);
    void onEqualizerEnable(bool state);
    void onEqualizerGain(double dB);
    void onEqualizerBandGain(unsigned band, double dB);
    void onEqualizerBandFreq(unsigned band, double hz);
    void onEqualizerBandQuality(unsigned band, double q);
    // Accepted; this chain has no reverb.
    void onReverbEnable(bool) {}
    void onReverbMix(double) {}
    void onReverbPreDelay(double) {}
    void onReverbEarlyMix(double) {}
    void onReverbRoomSize(double) {}
    void onReverbDensity(double) {}
    void onReverbFreqBand(double) {}
    void onReverbFreqDump(double) {}
    void onReverbDecay(double) {}
    void onReverbGain(double) {}
    void onRotatorEnable(bool state);
    void onRotatorTaps(int n);                // 1 .. 20 sections
    void onRotatorFreq(int hz);
    void setPreProcEnable(bool state);
    void setPreProcAttack(int ms);            // 0.1 .. 100
    void setPreProcRelease(int ms);           // 1 .. 100
    void setPreProcBoost(int dB);             // -40 .. 40
    void setPreProcMode(int curve);           // 0 .. 5
    void setEnableCTCSS(bool state);
    void setToneCTCSS(int index);             // 0 .. 41
    void setLevelCTCSS(int percent);

    // One block of transmit audio (the same value in both parts) becomes
    // transmit IQ. `iq` must be as long as `audio` (the shorter length is
    // used); it is never resized. Afterwards `audio` holds what the meter
    // read. Allocates nothing unless a block is longer than any before.
    void process(std::vector<COMPLEX>& audio, std::vector<COMPLEX>& iq, kalyx2::TxAudioInput source);
    // The meter alone, for the tune carrier.
    void processMicMeter(std::vector<COMPLEX>& block);
    void readSignalBeforeModulator(std::vector<COMPLEX>& out) const { out = m_signalBeforeModulator; }
    void readSignalAfterModulator(std::vector<COMPLEX>& out) const { out = m_signalAfterModulator; }

    Mode mode() const { return m_mode; }
    bool txCwInSsb() const { return m_txCwInSsb; }
    bool comPtt() const { return m_comPtt; }
    bool lowLatencyMon() const { return m_lowLatencyMon; }
    double sampleRate() const { return m_sampleRate; }
    double bandwidthAm() const { return m_bandwidthAm; }
    double bandwidthNfm() const { return m_bandwidthNfm; }
    double deviationNfm() const { return m_deviationNfm; }
    std::pair<double, double> bandLsb() const { return m_bandLsb; }
    std::pair<double, double> bandUsb() const { return m_bandUsb; }
    std::pair<double, double> bandDigl() const { return m_bandDigl; }
    std::pair<double, double> bandDigu() const { return m_bandDigu; }
    double diglOffset() const { return m_diglOffset; }
    double diguOffset() const { return m_diguOffset; }
    double dcBlockTau() const { return m_dcBlockTau; }
    double dcBlockCoefficient() const { return m_dcBlockCoefficient; }
    bool dcBlockEnable() const { return m_dcBlockEnable; }
    double outputGain() const { return m_outputGain; }
    double fadeInGain() const { return m_fadeInGain; }
    unsigned long rotatorTaps() const { return m_rotatorTaps; }
    double rotatorFrequency() const { return m_rotatorFrequency; }
    unsigned filterType(unsigned i) const { return i < filterCount ? m_filterTypes[i] : 0u; }
    double filterFreq(unsigned i) const { return i < filterCount ? m_filterFreqs[i] : 0.0; }
    double filterQuality(unsigned i) const { return i < filterCount ? m_filterQualities[i] : 0.0; }
    double filterGain(unsigned i) const { return i < filterCount ? m_filterGains[i] : 0.0; }

    // The blocks, for inspection.
    const Kestrova::CppDsp::Ks_NoiseGate<double>& noiseGate() const;
    const Kestrova::CppDsp::Ks_Compressor<double>& compressor() const;
    const Kestrova::CppDsp::Ks_Agc<double>& speechAgc() const;
    const Kestrova::CppDsp::Ks_Agc<double>& digitalAgc() const;
    const Kestrova::CppDsp::Ks_Agc<double>& outputAgc() const;
    const Kestrova::CppDsp::Ks_Agc<double>& voiceAgc() const;
    const Kestrova::CppDsp::Ks_Limiter<double>& limiter() const;
    const Kestrova::CppDsp::Ks_PhaseRotator<double>& rotator() const;
    const Kestrova::CppDsp::Ks_Proccessor<double>& preProcessor() const;
    const Kestrova::CppDsp::Ks_Biquad<double>& filter(unsigned i) const; // i 0 .. 4
    const Cessb& clipper() const;
    const tarvIirFilter& monitorFilter() const;
    const ParametricEqualizer10& equalizer() const;
    const ModulatorNFM& modulatorNfm() const;
    const ModulatorAM& modulatorAm() const;
    // DSB, USB, LSB, DIGL, DIGU.
    const ModulatorSSB& modulatorSsb(Mode m) const;
    const tarvPeakMeter& meter() const;

signals:
    // Microphone level in dB of full scale, once per process or
    // processMicMeter (on the caller's thread).
    void micMeter(double value);

private:
    struct Blocks;
    enum class Path { PassThrough, Speech, Voice, SpeechAgc, DigitalAgc };
    static constexpr unsigned filterCount = 5;

    void setSampleRate(double rate);
    void redesignMonitor();
    void redesignFilter(unsigned i);
    Path pathFor(kalyx2::TxAudioInput source) const;
    void processChunk(Path path, COMPLEX* audio, COMPLEX* iq, int n, std::size_t at, kalyx2::TxAudioInput source);
    void speechChain(COMPLEX* audio, int n);
    void monitorAndCopy(COMPLEX* audio, COMPLEX* iq, int n, std::size_t at, bool speech);
    void modulate(COMPLEX* audio, COMPLEX* iq, int n, std::size_t at, kalyx2::TxAudioInput source);
    void softStart(COMPLEX* iq, int n);

    std::unique_ptr<Blocks> b;
    double m_sampleRate = 39062.5;
    Mode m_mode = DeviceFunctionsAbstract::LSB;
    double m_bandwidthAm = 3000.0;
    double m_bandwidthNfm = 8000.0;
    double m_deviationNfm = 12500.0;
    double m_bandwidthDsb = 3000.0;
    std::pair<double, double> m_bandLsb{-3000.0, -60.0};
    std::pair<double, double> m_bandUsb{60.0, 3000.0};
    std::pair<double, double> m_bandDigl{-3000.0, -60.0};
    std::pair<double, double> m_bandDigu{60.0, 3000.0};
    double m_outputGainTarget = 1.0;
    double m_outputGain = 0.0;
    bool m_comPtt = false;
    bool m_txCwInSsb = false;
    double m_diglOffset = -2200.0;
    double m_diguOffset = 1500.0;
    double m_dcBlockTau = 5.0;
    double m_dcBlockRate = 39062.5;
    double m_dcBlockCoefficient;
    COMPLEX m_dcPrevIn{0.0, 0.0};
    COMPLEX m_dcPrevOut{0.0, 0.0};
    bool m_dcBlockEnable = true;
    double m_fadeInTime = 50.0;
    double m_fadeInRate = 39062.5;
    double m_fadeInCoefficient;
    double m_fadeInGain = 1e-7;
    double m_fadeInTarget = 1.0;
    unsigned long m_rotatorTaps = 1;
    double m_rotatorFrequency = 340.0 / 39062.5;
    bool m_lowLatencyMon = true;
    unsigned m_filterTypes[filterCount] = {0, 0, 0, 0, 0};
    double m_filterFreqs[filterCount] = {5000.0, 5000.0, 5000.0, 5000.0, 5000.0};
    double m_filterQualities[filterCount] = {0.7, 0.7, 0.7, 0.7, 0.7};
    double m_filterGains[filterCount] = {3.0, 3.0, 3.0, 3.0, 3.0};
    std::vector<COMPLEX> m_signalBeforeModulator;
    std::vector<COMPLEX> m_signalAfterModulator;
};
