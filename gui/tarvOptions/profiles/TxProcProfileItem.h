/*
 * Keeps one profile as plain values whose in-class defaults make a newly constructed item complete
 * at once. Setters take a whole stage together, while getters give single values as copies, so
 * nothing outside can change a record through what it was handed. TxProcProfileManager fills items
 * from a file and saves them through this same interface. The defaults here are separate from the
 * fallbacks that readItem() uses for missing keys, and several of them differ.
 */
#pragma once

#include "EqualizerProfileItem.h"

#include <QString>

// One complete transmit-processing setting under a name: every value of the
// speech chain that the transmit panel shows, the equalizer as a record of its
// own. Times are ms, levels and gains dB, frequencies Hz. The five filters sit
// at indexes 0 to 4; an index above 4 reads as false / 0 and writes nothing.
class TxProcProfileItem
{
public:
    // Sizes the filter arrays, bounds the accessors and drives the manager's loops. A smaller
    // value would not compile with the five initialisers below; a larger one would leave the added
    // filters at false and zero.
    static constexpr unsigned int filterCount = 5;

    TxProcProfileItem() = default;

    QString name() const { return m_name; }

    bool dcBlockEnable() const { return m_dcBlockEnable; }
    unsigned int dcBlockTau() const { return m_dcBlockTau; }

    bool noiseGateEnable() const { return m_noiseGateEnable; }
    double noiseGateRatio() const { return m_noiseGateRatio; }
    int noiseGateThreshold() const { return m_noiseGateThreshold; }
    unsigned int noiseGateAttack() const { return m_noiseGateAttack; }
    unsigned int noiseGateRelease() const { return m_noiseGateRelease; }

    bool compressorEnable() const { return m_compressorEnable; }
    double compressorRatio() const { return m_compressorRatio; }
    int compressorThreshold() const { return m_compressorThreshold; }
    unsigned int compressorAttack() const { return m_compressorAttack; }
    unsigned int compressorRelease() const { return m_compressorRelease; }
    unsigned int compressorType() const { return m_compressorType; }
    unsigned int compressorKnee() const { return m_compressorKnee; }

    bool limiterEnable() const { return m_limiterEnable; }
    double limiterAttack() const { return m_limiterAttack; }
    unsigned int limiterRelease() const { return m_limiterRelease; }
    unsigned int limiterHangTime() const { return m_limiterHangTime; }
    int limiterInputBoost() const { return m_limiterInputBoost; }
    int limiterMaxAmplitude() const { return m_limiterMaxAmplitude; }

    // A copy: changes to it reach the record only through setEqualizerParam().
    EqualizerProfileItem equalizerParam() const { return m_equalizer; }

    bool agcEnable() const { return m_agcEnable; }
    double agcAttack() const { return m_agcAttack; }
    unsigned int agcRelease() const { return m_agcRelease; }
    unsigned int agcHangTime() const { return m_agcHangTime; }
    int agcMaxAmplitude() const { return m_agcMaxAmplitude; }

    bool clipperEnable() const { return m_clipperEnable; }
    unsigned int clipperType() const { return m_clipperType; }
    double clipperKnee() const { return m_clipperKnee; }
    int clipperThreshold() const { return m_clipperThreshold; }
    double clipperOutGain() const { return m_clipperOutGain; }

    // The index is unsigned, so a negative int converts to a large number and also reads as false.
    bool filterEnable(unsigned int i) const { return i < filterCount ? m_filterEnable[i] : false; }
    // 0 is a valid type too, so the result alone does not tell a bad index from a filter of type
    // 0.
    unsigned int filterType(unsigned int i) const { return i < filterCount ? m_filterType[i] : 0; }
    unsigned int filterFreq(unsigned int i) const { return i < filterCount ? m_filterFreq[i] : 0; }
    double filterQality(unsigned int i) const { return i < filterCount ? m_filterQuality[i] : 0.0; }
    double filterGain(unsigned int i) const { return i < filterCount ? m_filterGain[i] : 0.0; }

    bool rotatorEnable() const { return m_rotatorEnable; }
    int rotatorFreq() const { return m_rotatorFreq; }
    int rotatorTaps() const { return m_rotatorTaps; }

    // The manager neither reads nor writes the reverb values, so a change made to them is not kept
    // in the file.
    bool reverbEnable() const { return m_reverbEnable; }
    double reverbEchoVolume() const { return m_reverbEchoVolume; }
    double reverbDelay() const { return m_reverbDelay; }
    double reverbEarlyMix() const { return m_reverbEarlyMix; }
    double reverbRoomSize() const { return m_reverbRoomSize; }
    double reverbDensity() const { return m_reverbDensity; }
    double reverbBandwidth() const { return m_reverbBandwidth; }
    double reverbDamping() const { return m_reverbDamping; }
    double reverbDecay() const { return m_reverbDecay; }
    double reverbOutGain() const { return m_reverbOutGain; }

    // Takes any text, even an empty one; readItem() is what skips a group without a name.
    void setName(const QString& name) { m_name = name; }
    void setDcBlockParam(bool enable, unsigned int tau);
    void setNoiseGateParam(bool enable, double ratio, int threshold, unsigned int attack, unsigned int release);
    void setCompressor(bool enable, double ratio, int threshold, unsigned int attack, unsigned int release,
                       unsigned int type, unsigned int knee);
    void setAgcParam(bool enable, double attack, unsigned int release, unsigned int hangTime, int maxAmplitude);
    void setLimiterParam(bool enable, double attack, unsigned int release, unsigned int hangTime, int inputBoost,
                         int maxAmplitude);
    void setFilterParam(unsigned int index, bool enable, unsigned int type, unsigned int freq, double quality,
                        double gain);
    void setRotator(bool enable, int taps, int freq);
    void setReverb(bool enable, double echoVolume, double delay, double earlyMix, double roomSize, double density,
                   double bandwidth, double damping, double decay, double outGain);
    void setPreProc(bool enable, int attack, int release, int boost, int mode);
    // Replaces the whole equalizer record, its name, switch and bands included.
    void setEqualizerParam(const EqualizerProfileItem& equalizer) { m_equalizer = equalizer; }
    // The panel offers no clipper type, knee or output gain: a record it
    // builds passes 0, 0.0 and 0.0 for them.
    void setClipper(bool enable, int threshold, unsigned int type, double knee, double outGain);

    // Pre-processor switch, attack and release (ms), input boost (dB), mode.
    bool preProcEnable() const { return m_preProcEnable; }
    int preProcAttack() const { return m_preProcAttack; }
    int preProcRelease() const { return m_preProcRelease; }
    int preProcBoost() const { return m_preProcBoost; }
    int preProcMode() const { return m_preProcMode; }

private:
    // A record that was never named carries this, which is also what a caller sees after asking
    // the store for an unknown profile.
    QString m_name = QStringLiteral("Default");

    // On in a new record, yet a file group without the key reads as off, because readItem() passes
    // its own fallback.
    bool m_dcBlockEnable = true;
    unsigned int m_dcBlockTau = 10;

    bool m_noiseGateEnable = false;
    // readItem() keeps ratios within 1.0 to 15.0, here and for the compressor.
    double m_noiseGateRatio = 3.0;
    int m_noiseGateThreshold = -43;
    unsigned int m_noiseGateAttack = 10;
    unsigned int m_noiseGateRelease = 10;

    bool m_compressorEnable = true;
    double m_compressorRatio = 3.0;
    int m_compressorThreshold = -40;
    unsigned int m_compressorAttack = 10;
    unsigned int m_compressorRelease = 10;
    unsigned int m_compressorType = 1; // combo index: 0 hard, 1 soft knee
    unsigned int m_compressorKnee = 10;

    bool m_limiterEnable = false;
    // Fractional, unlike the release: readItem() accepts attack values from 0.1 to 100.0, for the
    // AGC as well.
    double m_limiterAttack = 10.0;
    unsigned int m_limiterRelease = 50;
    unsigned int m_limiterHangTime = 100;
    int m_limiterInputBoost = 0;
    int m_limiterMaxAmplitude = 0;

    // Its band count decides how many bands readItem() looks for, since the loop there runs over
    // the gains already in the record.
    EqualizerProfileItem m_equalizer;

    bool m_agcEnable = true;
    double m_agcAttack = 1.0;
    unsigned int m_agcRelease = 400;
    unsigned int m_agcHangTime = 400;
    // The range in the file is -20 to 3, narrower than the -40 to 40 of the limiter's field of the
    // same kind.
    int m_agcMaxAmplitude = 0;

    bool m_clipperEnable = false;
    int m_clipperThreshold = -6;
    unsigned int m_clipperType = 1;
    double m_clipperKnee = 6.0;
    double m_clipperOutGain = 0.0;

    // Five parallel arrays, one column per filter: index 1 is off, type 3, 50 Hz, quality 15.0 and
    // gain 3.0 dB. Keep the columns aligned when a default changes. These values differ from the
    // file fallbacks, which are the same for all five filters: type 1, 3500 Hz, quality 6.0 and
    // gain 0.
    bool m_filterEnable[filterCount] = {false, false, false, false, false};
    unsigned int m_filterType[filterCount] = {0, 3, 3, 4, 6};
    unsigned int m_filterFreq[filterCount] = {3500, 50, 60, 160, 3000};
    double m_filterQuality[filterCount] = {0.7, 15.0, 15.0, 9.0, 0.7};
    double m_filterGain[filterCount] = {3.0, 3.0, 3.0, -6.0, 6.0};

    bool m_rotatorEnable = false;
    // For a missing key the file reader uses 200 Hz and 18 taps instead of 340 and 7.
    int m_rotatorFreq = 340;
    int m_rotatorTaps = 7;

    bool m_reverbEnable = false;
    // Records loaded from the file end up with these values, as no key overrides them.
    double m_reverbEchoVolume = 0.3;
    double m_reverbDelay = 0.5;
    double m_reverbEarlyMix = 0.5;
    double m_reverbRoomSize = 0.5;
    double m_reverbDensity = 0.5;
    double m_reverbBandwidth = 0.5;
    double m_reverbDamping = 0.5;
    double m_reverbDecay = 0.5;
    double m_reverbOutGain = 1.0;

    bool m_preProcEnable = false;
    int m_preProcAttack = 10;
    int m_preProcRelease = 10;
    // New records start with a boost of 20 and mode 1; a group lacking these keys reads as 0 and
    // 0.
    int m_preProcBoost = 20;
    int m_preProcMode = 1; // combo index
};
