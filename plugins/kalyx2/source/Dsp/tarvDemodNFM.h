#pragma once

#include "CompressorFm.h"
#include "DcBlock.h"
#include "DspTypes.h"
#include "FastFirWFM.h"

// Narrow-band FM detector. A second-order phase-locked loop (natural
// frequency 1.5 kHz, critically damped) follows the carrier; its frequency
// (the loop's integrator), less a slow running mean (so a tuning offset gives
// no DC), is the audio, scaled so that a deviation of 10 kHz gives an
// amplitude of 0.9 (in both parts of every sample). The integrator follows
// the modulation with a gentle roll-off: -0.4 dB at 300 Hz, -3.4 dB at 1 kHz,
// -10.7 dB at 2.5 kHz. Then a DC blocker, a mute over the first 1600
// samples after construction or clear() while the loop settles, the
// compressor (built disabled) and a +-12.5 kHz band filter (which inverts
// the sign). Not locked: the owner serialises the setters and process.
class tarvDemodNFM
{
public:
    static constexpr int muteLength = 1600;

    tarvDemodNFM();
    tarvDemodNFM(const tarvDemodNFM&) = delete;
    tarvDemodNFM& operator=(const tarvDemodNFM&) = delete;

    // rate: Hz, above 0 (others are ignored; default 39062.5). Re-times the
    // loop, the audio scale, the band filter and the compressor.
    void setSampleRate(double rate);
    // Restarts the phase, the running mean, the filters, the compressor's
    // gain and the start mute; the loop frequency is kept, so a receiver that
    // is cleared while tuned off a carrier relocks at once.
    void clear();
    // Demodulates count samples in place.
    void process(COMPLEX* block, unsigned count);
    // The loop alone (the first stage of process); returns the reduced phase.
    double demod(COMPLEX* block, unsigned count);

    CompressorFm& compressor() { return m_compressor; }
    double sampleRate() const { return m_sampleRate; }
    double alpha() const { return m_alpha; }
    double beta() const { return m_beta; }
    double gain() const { return m_gain; }
    double freq() const { return m_freq; }
    double freqMean() const { return m_freqMean; }
    double phase() const { return m_phase; }

private:
    double m_phase = 0.0;
    double m_alpha = 0.0;
    double m_beta = 0.0;
    double m_freq = 0.0;
    double m_minFreq = -1000.0;
    double m_maxFreq = 1000.0;
    double m_freqMean = 0.0;
    double m_gain = 0.0;
    double m_sampleRate = 39062.5;
    FastFirWFM m_lowPass;
    DcBlock m_dcBlock{0.995};
    bool m_startMute = true;
    int m_startCount = 0;
    CompressorFm m_compressor;
};
