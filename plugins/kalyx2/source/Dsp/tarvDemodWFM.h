#pragma once

#include "BiQuadFilter.h"
#include "DspTypes.h"
#include "FastFirWFM.h"
#include "Memory.h"

// The older wide-band FM demodulator, in place: phase discriminator, stereo
// decoding with a 19 kHz pilot loop, de-emphasis and a fixed gain of 0.7.
// After construction, a rate change or clear() it stays silent for its first
// 13000 samples while its filters settle. Blocks of any length run in passes
// of 16384 samples. Not locked.
class tarvDemodWFM
{
public:
    static constexpr int maxBlock = 16384;

    tarvDemodWFM();

    // False, with a warning, for a null block or count 0; true otherwise.
    bool process(COMPLEX* block, unsigned count);

    // Hz, above 0; redesigns, restarts the pilot loop, clears and mutes.
    void setSampleRate(double rate);
    double sampleRate() const { return m_sampleRate; }
    void setStereo(bool state) { m_stereo = state; }
    bool stereo() const { return m_stereo; }
    bool isStereo() const { return m_stereo && m_stereoDetected; }
    void setUsaRegion(bool state);
    bool usaRegion() const { return m_usaRegion; }
    // Clears the histories and mutes the next 13000 samples.
    void clear();
    void initPilotPll();

    void demodulation(COMPLEX* block, int count);
    bool processPilotPll(const COMPLEX* pilot, int count, double* phases);
    void deemphasis(COMPLEX* block, int count);

    double deemphCoef() const { return m_deemphCoef; }
    bool startMute() const { return m_startMute; }
    int startCount() const { return m_startCount; }
    double lockError() const { return m_lockErr; }

private:
    void pass(COMPLEX* block, int count);
    void restartFilters();

    bool m_stereo = false;
    double m_sampleRate = 39062.5;
    bool m_usaRegion = false;
    COMPLEX m_deemphState{0.0, 0.0};
    double m_deemphCoef = 0.4007042121544616;
    COMPLEX m_prevSample{0.0, 0.0};
    BiQuadFilter m_pilotBandPass;
    FastFirWFM m_pilotFilter;
    sigproc::Buffer<COMPLEX> m_pilot;
    sigproc::Buffer<double> m_phases;
    sigproc::Buffer<double> m_carrier;
    bool m_stereoDetected = false;
    double m_pllPhase = 0.0;
    double m_pllFreq = 0.0;
    double m_pllMinFreq = 0.0;
    double m_pllMaxFreq = 0.0;
    double m_pllAlpha = 0.0;
    double m_pllBeta = 0.0;
    double m_lockErr = 0.0;
    double m_lockCoef = 0.0;
    bool m_startMute = true;
    int m_startCount = 0;
};
