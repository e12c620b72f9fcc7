/*
 * Changes the rate of a complex stream by L / M: samples go into a ring of past input, and outputs
 * are computed only at the instants the new rate needs. Real and imaginary parts run through two
 * equal states, each with its own history and filter. The two rates give L and M, init builds the
 * states, and process or process32f feeds them in chunks. Ring position and phase carry over
 * between calls, so a stream may be cut into blocks anywhere.
 */
#include "Resampler64f.h"

#include "MathConstants.h"
#include "Window64f.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// Smaller divisors are tried first, so the answer is 2, 3, 5 or 7 when there is one: a common
// factor of 4 already shows as 2.
int NOK(int a, int b)
{
    for (int d = 2; d <= 10; ++d)
        if (a % d == 0 && b % d == 0)
            return d;
    return 0;
}

Resampler64f::FirReal::~FirReal()
{
    delete[] coefficients;
}

// The history comes from calloc, hence std::free; input and output only point into the resampler's
// working arrays and are not released.
Resampler64f::resampleF_state::~resampleF_state()
{
    std::free(history);
    delete filter;
}

Resampler64f::Resampler64f()
    : m_window(new Window64f), m_inRe(blockSize), m_inIm(blockSize), m_outRe(blockSize), m_outIm(blockSize)
{
    Q_UNUSED(m_unused)
}

Resampler64f::~Resampler64f()
{
    free();
    delete m_window;
}

// Strips common factors one at a time: 48000 to 44100 starts as M = 480000, L = 441000 and ends at
// M = 160, L = 147.
void Resampler64f::gdc(double source, double destination, int& L, int& M)
{
    M = static_cast<int>(source * 10.0);
    L = static_cast<int>(destination * 10.0);
    if (L <= 0 || M <= 0) {
        // No rate to convert between: pass samples one to one.
        L = M = 1;
        return;
    }
    for (int d = NOK(L, M); d != 0; d = NOK(L, M)) {
        L /= d;
        M /= d;
    }
}

bool Resampler64f::setSampleRates(double source, double destination)
{
    m_source = source;
    m_destination = destination;
    int L = 1, M = 1;
    gdc(source, destination, L, M);
    init(L, M);
    return true;
}

void Resampler64f::init(int L, int M)
{
    // Both pointers are null from here on, so if building a state throws, convert finds one
    // missing and produces nothing.
    free();
    L = std::max(L, 1);
    M = std::max(M, 1);
    m_re = newPolyPhaseFIRF(131072, 0, L, 0, M);
    m_im = newPolyPhaseFIRF(131072, 0, L, 0, M);
}

Resampler64f::resampleF_state* Resampler64f::newPolyPhaseFIRF(int historyLength, int historyIndex, int L, int phase,
                                                             int M)
{
    auto* s = new resampleF_state;
    s->L = L;
    s->M = M;
    s->phase = phase;
    s->taps = tapsFor(L, M);
    // A power of two lets `& mask` wrap the ring, backwards as well: (0 - 1) & 131071 is 131071.
    // The ring holds at least one full filter length.
    int length = 1;
    while (length < std::max(historyLength, s->taps))
        length <<= 1;
    s->historyLength = length;
    s->mask = length - 1;
    s->historyIndex = historyIndex & s->mask;
    // From calloc: a large block comes as fresh zero pages, which cost
    // nothing until samples are written (a stream that is set up several
    // times and never opened never touches its 131072 samples).
    s->history = static_cast<double*>(std::calloc(static_cast<size_t>(length), sizeof(double)));
    if (!s->history) {
        delete s;
        throw std::bad_alloc();
    }
    // The taps are spaced at L times the input rate, so with the input rate taken as 1 the cutoff
    // lies just below half of it.
    s->filter = newFIR_Lowpass_REAL(0.49f, static_cast<float>(L), s->taps);
    return s;
}

Resampler64f::FirReal* Resampler64f::newFIR_REAL(int size)
{
    if (size < 1)
        return nullptr;
    auto* f = new FirReal;
    f->coefficients = new double[static_cast<size_t>(size)]();
    f->size = size;
    return f;
}

Resampler64f::FirReal* Resampler64f::newFIR_Lowpass_REAL(float cutoff, float rate, int size)
{
    if (size < 1)
        return nullptr;
    cutoff = std::clamp(cutoff, 0.0f, (rate - 0.03f) / 2.0f);
    FirReal* f = newFIR_REAL(size);
    const double r = static_cast<double>(cutoff / rate);
    const double c = (size - 1) / 2.0;
    double* h = f->coefficients;
    for (int i = 0; i < size; ++i) {
        const double x = i - c;
        // The quotient tends to 2 r at the centre, where it would be 0 / 0. An even size has no
        // tap there: 8 taps are centred on 3.5.
        h[i] = x == 0.0 ? 2.0 * r : std::sin(sigproc::twoPi * r * x) / (sigproc::pi * x);
    }
    m_window->init(static_cast<unsigned int>(size));
    if (m_window->size() == static_cast<unsigned int>(size))
        m_window->process(h, static_cast<unsigned int>(size));
    // Unit gain at 0 Hz: the taps sum to 1, so each of the L branches sums
    // to about 1 / L, which the factor L of the conversion gives back.
    double sum = 0.0;
    for (int i = 0; i < size; ++i)
        sum += h[i];
    if (sum != 0.0)
        for (int i = 0; i < size; ++i)
            h[i] /= sum;
    f->type = 1;
    return f;
}

void Resampler64f::PolyPhaseFIRF(resampleF_state* s)
{
    s->outputCount = 0;
    const double* h = s->filter->coefficients;
    const int taps = std::min(s->taps, s->filter->size);
    const double gain = s->L;
    if (s->inputCount > 0)
        s->written = true;
    for (int n = 0; n < s->inputCount; ++n) {
        s->history[s->historyIndex] = s->input[n];
        // phase counts in steps of 1 / L input sample. With L = 3, M = 2 the first sample gives
        // outputs at phases 0 and 2 and leaves 4 - 3 = 1; the second gives one at 1 and leaves 0:
        // three outputs for two inputs.
        while (s->phase < s->L) {
            double sum = 0.0;
            int j = s->historyIndex;
            // Every L-th tap from `phase` on meets one stored sample, newest first; the zeros that
            // interpolation would put between samples are never multiplied.
            for (int k = s->phase; k < taps; k += s->L) {
                sum += h[k] * s->history[j];
                j = (j - 1) & s->mask;
            }
            s->output[s->outputCount++] = sum * gain;
            s->phase += s->M;
        }
        s->phase -= s->L;
        s->historyIndex = (s->historyIndex + 1) & s->mask;
    }
}

template <typename T>
void Resampler64f::convert(const Kestrova::complex<T>* in, unsigned int count, Kestrova::complex<T>* out,
                           unsigned int& produced)
{
    produced = 0;
    if (!m_re || !m_im || !in || !out)
        return;
    // Input chunks small enough that neither the input nor the output of one
    // chunk exceeds the working arrays.
    const long long perChunk =
        std::max(1LL, std::min<long long>(blockSize, (static_cast<long long>(blockSize) - 1) * m_re->M / m_re->L));
    m_re->input = m_inRe.data();
    m_im->input = m_inIm.data();
    m_re->output = m_outRe.data();
    m_im->output = m_outIm.data();
    unsigned int done = 0;
    // For L = 2, M = 1 a chunk is 4095 / 2 = 2047 samples and makes 4094 outputs.
    while (done < count) {
        const int n = static_cast<int>(std::min<long long>(perChunk, count - done));
        for (int i = 0; i < n; ++i) {
            m_inRe[size_t(i)] = static_cast<double>(in[done + unsigned(i)].re);
            m_inIm[size_t(i)] = static_cast<double>(in[done + unsigned(i)].im);
        }
        m_re->inputCount = m_im->inputCount = n;
        PolyPhaseFIRF(m_re);
        PolyPhaseFIRF(m_im);
        // Both states have the same factors, phase and input count, so one output count holds for
        // both.
        const int made = m_re->outputCount;
        for (int i = 0; i < made; ++i)
            out[produced + unsigned(i)] = {static_cast<T>(m_outRe[size_t(i)]), static_cast<T>(m_outIm[size_t(i)])};
        produced += static_cast<unsigned int>(made);
        done += static_cast<unsigned int>(n);
    }
}

void Resampler64f::process(const Kestrova::complex<double>* in, unsigned int count, Kestrova::complex<double>* out,
                           unsigned int& produced)
{
    convert(in, count, out, produced);
}

void Resampler64f::process32f(const Kestrova::complex<float>* in, int count, Kestrova::complex<float>* out,
                              int& produced)
{
    unsigned int made = 0;
    convert(in, count > 0 ? static_cast<unsigned int>(count) : 0u, out, made);
    produced = static_cast<int>(made);
}

void Resampler64f::clear()
{
    if (!m_re || !m_im)
        return;
    // A history no sample was written to is all zeros already.
    for (resampleF_state* s : {m_re, m_im}) {
        if (s->written)
            std::fill(s->history, s->history + s->historyLength, 0.0);
        s->written = false;
    }
}

void Resampler64f::free()
{
    delete m_re;
    delete m_im;
    m_re = m_im = nullptr;
}
