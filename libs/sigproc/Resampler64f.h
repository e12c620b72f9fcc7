#pragma once

#include "Complex.h"

#include <vector>

class Window64f;

// The first of 2 .. 10 that divides both a and b; 0 when none does.
int NOK(int a, int b);

// A rational polyphase resampler of complex double samples: interpolation
// by L, a windowed low-pass, decimation by M, with unit pass-band gain.
// setSampleRates (or init) must come before process.
class Resampler64f
{
public:
    // One filter record: the low-pass taps.
    struct FirReal
    {
        double* coefficients = nullptr;
        int size = 0;
        int type = 0; // 0 plain, 1 low-pass
        bool isComplex = false;
        double lower = -1.0;
        double upper = -1.0;
        ~FirReal();
    };

    // The state of one component (real or imaginary parts).
    struct resampleF_state
    {
        double* input = nullptr;
        double* output = nullptr;
        double* history = nullptr;
        FirReal* filter = nullptr;
        int historyLength = 0; // a power of two
        int inputCount = 0;
        int taps = 0;
        int historyIndex = 0;
        int L = 1;
        int phase = 0;
        int M = 1;
        int outputCount = 0;
        int mask = 0;
        bool written = false; // a sample went into the history since it was last zeroed
        ~resampleF_state();
    };

    static constexpr int blockSize = 4096;

    Resampler64f();
    ~Resampler64f();
    Resampler64f(const Resampler64f&) = delete;
    Resampler64f& operator=(const Resampler64f&) = delete;

    // Rates in any unit, taken ten times and truncated to integers, then
    // reduced to L / M. Always true.
    bool setSampleRates(double source, double destination);
    // Converts count input samples into `out`, which must hold every sample
    // produced (about count * L / M, reported in `produced`). Blocks of any
    // length are split inside.
    void process(const Kestrova::complex<double>* in, unsigned int count, Kestrova::complex<double>* out,
                 unsigned int& produced);
    void process32f(const Kestrova::complex<float>* in, int count, Kestrova::complex<float>* out, int& produced);
    // Zeroes both histories; phase and history index stay.
    void clear();
    // Releases both states.
    void free();
    // Builds both states for the factors as given, without reduction.
    void init(int L, int M);
    // The factors setSampleRates derives from the two rates.
    static void gdc(double source, double destination, int& L, int& M);
    resampleF_state* newPolyPhaseFIRF(int historyLength, int historyIndex, int L, int phase, int M);
    FirReal* newFIR_Lowpass_REAL(float cutoff, float rate, int size);
    static FirReal* newFIR_REAL(int size);
    static void PolyPhaseFIRF(resampleF_state* state);

    int interpolation() const { return m_re ? m_re->L : 0; }
    int decimation() const { return m_re ? m_re->M : 0; }
    const resampleF_state* state() const { return m_re; }

private:
    static int tapsFor(int L, int M) { return L <= M ? 8 * L : 64 * L; }
    template <typename T>
    void convert(const Kestrova::complex<T>* in, unsigned int count, Kestrova::complex<T>* out, unsigned int& produced);

    int m_unused = 1;
    double m_source = 48000.0;
    double m_destination = 44100.0;
    resampleF_state* m_re = nullptr;
    resampleF_state* m_im = nullptr;
    Window64f* m_window = nullptr;
    std::vector<double> m_inRe, m_inIm, m_outRe, m_outIm;
};
