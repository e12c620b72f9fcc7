#pragma once

#include "DspTypes.h"

#include <vector>

namespace Dsp {

// A rational polyphase resampler with one table per phase: L / M is out / in
// reduced by their greatest common divisor (rates taken as integers), the
// prototype a 7-term Blackman-Harris windowed low-pass at 0.45 of the lower
// rate with about 60 / cut-off taps; real and imaginary parts each through
// their own state.
class Resampler2
{
public:
    // Input samples and outputs one internal pass works on; longer inputs
    // are taken in chunks whose outputs fit.
    static constexpr int inputCapacity = 4096;
    static constexpr int outputCapacity = 131072;

    struct resampleF
    {
        int run = 1;
        int count = 0;
        const double* input = nullptr;
        double* output = nullptr;
        int index = 0;
        int L = 1;
        int M = 1;
        std::vector<double> table; // L * f: phase p at p * f
        std::vector<double> ring;  // f
        int f = 1;
        int phase = 0;
    };

    Resampler2();
    ~Resampler2();
    Resampler2(const Resampler2&) = delete;
    Resampler2& operator=(const Resampler2&) = delete;

    void setSampleRates(double in, double out);
    // Converts n input samples into y, which must hold every output
    // (about n * out / in); m tells how many.
    void process(const COMPLEX* x, int n, COMPLEX* y, int& m);
    // Empty rings, index f - 1, phase 0.
    void clear();

    static resampleF* create_resampleF(int run, int count, const double* input, double* output, int in, int out);
    // Runs one state over its `count` inputs; the number of outputs.
    static int xresampleF(resampleF* state);
    static void flush_resampleF(resampleF* state);
    static void destroy_resampleF(resampleF* state);
    // n taps of a windowed band-pass from f_low to f_high (of `rate`),
    // window 1 the 7-term and 0 the 4-term Blackman-Harris window; type 0
    // real (into `out`, n values), 1 complex (into `out`, 2 n values: re, im).
    static void fir_bandpass(std::vector<double>& out, int n, double f_low, double f_high, double rate, int window,
                             int type, double scale);

    const resampleF* state() const { return m_re; }

private:
    resampleF* m_re = nullptr;
    resampleF* m_im = nullptr;
    std::vector<double> m_inRe, m_inIm, m_outRe, m_outIm;
};

} // namespace Dsp
