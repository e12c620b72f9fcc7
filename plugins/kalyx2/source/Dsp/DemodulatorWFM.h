#pragma once

#include "BiQuadFilter.h"
#include "DspTypes.h"
#include "FastFirWFM.h"

#include <vector>

// Wide-band FM demodulator working in place: phase discriminator (radians
// per sample in both parts), optional stereo decoding with a 19 kHz pilot
// loop, pilot notch, de-emphasis (50 us, or 75 us in the USA region) and a
// 14 kHz audio low-pass, scaled by rate / 192000. Blocks of any length run
// in passes of 16384 samples. Not locked.
class DemodulatorWFM
{
public:
    static constexpr int maxBlock = 16384;

    DemodulatorWFM();

    // Logs a warning and leaves the block for a null block or count < 1.
    void process(COMPLEX* block, int count);

    // Hz, above 0; redesigns the filters, restarts the pilot loop and
    // clears the histories.
    void setSampleRate(double rate);
    double sampleRate() const { return m_sampleRate; }
    void setStereo(bool state) { m_stereo = state; }
    bool stereo() const { return m_stereo; }
    // Stereo requested and the pilot locked in the last block.
    bool isStereo() const { return m_stereo && m_stereoDetected; }
    void setUsaRegion(bool state);
    bool usaRegion() const { return m_usaRegion; }
    // Clears the histories; the pilot loop keeps its state.
    void clear();
    void initPilotPll();

    // The steps of process, each on its own.
    void demodulation(COMPLEX* block, int count);
    // Runs the pilot loop over a pilot block, storing the loop phase of every
    // sample in `phases`; true when the loop is locked afterwards.
    bool processPilotPll(const COMPLEX* pilot, int count, double* phases);
    void deemphasis(COMPLEX* block, int count);

    double gain() const { return m_gain; }
    double deemphCoef() const { return m_deemphCoef; }
    double lockError() const { return m_lockErr; }
    double pllFreq() const { return m_pllFreq; }

private:
    void pass(COMPLEX* block, int count);
    void design();

    bool m_stereo = false;
    double m_sampleRate = 48000.0;
    bool m_usaRegion = false;
    COMPLEX m_deemphState{0.0, 0.0};
    double m_deemphCoef = 0.34075936979955623;
    double m_gain = 1.0;
    COMPLEX m_prevSample{0.0, 0.0};
    BiQuadFilter m_audioLowPass;
    BiQuadFilter m_pilotBandPass;
    BiQuadFilter m_pilotNotch;
    FastFirWFM m_pilotFilter;
    std::vector<COMPLEX> m_pilot;
    std::vector<double> m_phases;
    std::vector<double> m_carrier;
    bool m_stereoDetected = false;
    double m_pllPhase = 0.0;
    double m_pllFreq = 0.0;
    double m_pllMinFreq = 0.0;
    double m_pllMaxFreq = 0.0;
    double m_pllAlpha = 0.0;
    double m_pllBeta = 0.0;
    double m_lockErr = 0.0;
    double m_lockCoef = 0.0;
};
