#pragma once

#include "DspTypes.h"
#include "Window.h"

#include <memory>
#include <vector>

// Converts a stream of complex samples from one rate to another by the
// rational factor L / M with a polyphase Blackman-Nuttall windowed-sinc
// low-pass, in single precision. Blocks join without a seam: the filter
// history and the phase carry over; over a long run there are L / M outputs
// per input.
//
// Raising the rate, the low-pass has 64 taps per phase and its cut-off at
// 0.49 of the input rate (images of the input band fall above it). Lowering
// the rate, it has 128 taps per phase and its cut-off at 0.45 of the output
// rate, with the stopband reaching down to half the output rate, so nothing
// above the new Nyquist frequency folds back into the band.
// Not locked: the owner serialises init, Clear and process.
class tarvResampler
{
public:
    static constexpr int maxInterpolation = 16384;
    // Inputs converted per step of a block (their outputs are made together).
    static constexpr int chunk = 256;

    // The design for one reduced ratio L / M. It never changes once made,
    // and every resampler of that ratio shares it (a design of tens of
    // thousands of taps is made once per process).
    struct Design
    {
        // The prototype low-pass (taps, at L times the input rate).
        std::vector<float> filter;
        // Per phase p, tapsPerPhase coefficients, times L, in the order of
        // the history window (oldest input first).
        std::vector<float> phaseTaps;
    };

    // One channel's filter: the shared design and the window of past inputs.
    struct resampleF_state
    {
        std::shared_ptr<const Design> design;
        // The last tapsPerPhase inputs, stored twice in a row so that the
        // newest tapsPerPhase of them are always contiguous.
        std::vector<float> history;
        // Room for the I, then the Q line of one step: the tapsPerPhase
        // inputs before it and its chunk of inputs.
        std::vector<float> line;
        int taps = 0;
        int tapsPerPhase = 0;
        int historyIndex = 0;
        int interpolation = 1; // L
        int phase = 0;
        int decimation = 1; // M
        int outputCount = 0;
    };

    tarvResampler() = default;
    tarvResampler(const tarvResampler&) = delete;
    tarvResampler& operator=(const tarvResampler&) = delete;

    // inRate, outRate: Hz, at least 0.1; the ratio, taken to 0.1 Hz, is
    // reduced by its common factors 2, 3, 5 and 7. False, with the old
    // design kept, for a rate below 0.1 Hz or a ratio whose reduced L
    // exceeds maxInterpolation. Starts from an empty history.
    bool init(double inRate, double outRate);
    // Resamples count samples from in into out, which must hold
    // outputsFor(count) samples; outCount receives the number written.
    // in and out are different arrays. Always true.
    bool process(const COMPLEX* in, COMPLEX* out, int count, int& outCount);
    // The most outputs a block of count inputs can produce.
    int outputsFor(int count) const;
    // Zeroes the filter history; the phase keeps its value.
    void Clear();
    void freeMem();

    // The reduced ratio without building anything.
    static void gdc(double inRate, double outRate, int& L, int& M);

    float inRate() const { return m_inRate; }
    float outRate() const { return m_outRate; }
    int interpolation() const { return m_i ? m_i->interpolation : 0; }
    int decimation() const { return m_i ? m_i->decimation : 0; }
    int taps() const { return m_i ? m_i->taps : 0; }
    int tapsPerPhase() const { return m_i ? m_i->tapsPerPhase : 0; }
    // Cut-off of the low-pass in Hz.
    double cutoff() const { return m_cutoff; }
    // The prototype low-pass, for inspection.
    const std::vector<float>* filter() const { return m_i ? &m_i->design->filter : nullptr; }

private:
    std::unique_ptr<resampleF_state> newPolyPhaseFIRF(int L, int M);
    static std::vector<float> newFIR_Lowpass_REAL(float cutoff, float L, int taps);
    static std::shared_ptr<const Design> design(int L, int M, int tapsPerPhase, float cutoff);

    float m_inRate = 0.0f;
    float m_outRate = 0.0f;
    double m_cutoff = 0.0;
    // The real and the imaginary parts run through one state each; the two
    // always share taps, phase and position, so the second holds only its
    // history.
    std::unique_ptr<resampleF_state> m_i;
    std::vector<float> m_qHistory;
};
