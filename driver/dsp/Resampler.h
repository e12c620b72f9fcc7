#pragma once

#include "DspTypes.h"
#include "Resampler64f.h"
#include "Window.h"

#include <vector>

namespace Dsp {

// A rational polyphase resampler of complex samples, real and imaginary
// parts each through its own state: interpolation by L, a windowed
// low-pass of 8 L taps, decimation by M, where L / M is out / in reduced by
// the common factors 2 .. 10 of the rates taken ten times. The low-pass
// cut-off lies at 0.4 of the lower of the two rates, below half of it, so
// decimation folds nothing back. The polyphase kernel is the program's
// (Resampler64f::PolyPhaseFIRF).
class Resampler
{
public:
    using State = Resampler64f::resampleF_state;
    using Filter = Resampler64f::FirReal;

    // Input samples and outputs one internal pass works on; longer inputs
    // are taken in chunks whose outputs fit.
    static constexpr int inputCapacity = 16384;
    static constexpr int outputCapacity = 1048576;
    // The cut-off, a part of the lower rate.
    static constexpr double cutoffPart = 0.4;

    Resampler();
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    void setSampleRates(double in, double out);
    // Converts n input samples into y, which must hold every output
    // (about n * out / in); m tells how many.
    void process(const COMPLEX* x, int n, COMPLEX* y, int& m);
    // Zeroes both histories.
    void clear();
    // Releases both states.
    void free();

    // L and M of two rates (Resampler64f::gdc).
    static void gdc(double in, double out, int& L, int& M);
    // A state for L, M with an empty history of the smallest power of two
    // not below max(327680, 8 L) and the low-pass of 8 L taps, cut-off fc
    // (in units of the input rate).
    State* newPolyPhaseFIRF(int L, int M, double fc);
    // A windowed sinc low-pass (cut-off fc of `rate`, n taps) whose taps
    // are divided by the sum of their magnitudes, then windowed; null (and a
    // debug line) for a negative fc, no taps, or fc above (rate - 0.03) / 2.
    Filter* newFIR_Lowpass_REAL(double fc, double rate, int n);
    static Filter* newFIR_REAL(int n);
    static void PolyPhaseFIRF(State* state) { Resampler64f::PolyPhaseFIRF(state); }

    float inputRate() const { return m_in; }
    float outputRate() const { return m_out; }
    int interpolation() const { return m_re ? m_re->L : 0; }
    int decimation() const { return m_re ? m_re->M : 0; }
    int taps() const { return m_re ? m_re->taps : 0; }
    const State* state() const { return m_re; }

private:
    float m_in = 48000.0f;
    float m_out = 44100.0f;
    State* m_re = nullptr;
    State* m_im = nullptr;
    Window32 m_window;
    std::vector<double> m_inRe, m_inIm, m_outRe, m_outIm;
};

} // namespace Dsp
