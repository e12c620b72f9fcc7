/*
 * Converts complex samples between two rates by running the real and the imaginary part through
 * two equally built filter states. setSampleRates() builds both; process() splits the input into
 * chunks, copies each into the part arrays, runs both states and joins their outputs in y. The two
 * must be fed the same counts, since the output count of the real one is used for both. Before
 * setSampleRates(), or after free(), process() yields no samples.
 */
#include "Resampler.h"

#include "MathConstants.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace Dsp {

int NOK(int a, int b)
{
    // The leading :: picks the global NOK; without it the function would call itself.
    return ::NOK(a, b);
}

Resampler::Resampler()
    : m_inRe(inputCapacity), m_inIm(inputCapacity), m_outRe(outputCapacity), m_outIm(outputCapacity)
{
}

Resampler::~Resampler()
{
    free();
}

void Resampler::gdc(double in, double out, int& L, int& M)
{
    Resampler64f::gdc(in, out, L, M);
}

void Resampler::setSampleRates(double in, double out)
{
    m_in = float(in);
    m_out = float(out);
    free();
    int L = 1, M = 1;
    gdc(in, out, L, M);
    const double lower = std::min(in, out);
    // The cut-off is in units of the input rate: 48000 to 44100 gives 0.4 * 44100 / 48000 =
    // 0.3675, and any rise in rate gives 0.4.
    const double fc = in > 0.0 && lower > 0.0 ? cutoffPart * lower / in : cutoffPart;
    m_re = newPolyPhaseFIRF(L, M, fc);
    m_im = newPolyPhaseFIRF(L, M, fc);
}

Resampler::State* Resampler::newPolyPhaseFIRF(int L, int M, double fc)
{
    auto* s = new State;
    s->L = std::max(L, 1);
    s->M = std::max(M, 1);
    s->phase = 0;
    s->taps = 8 * s->L;
    // A power of two makes length - 1 a mask of ones; up to L = 65536 the loop ends at 524288.
    int length = 1;
    while (length < std::max(327680, s->taps))
        length <<= 1;
    s->historyLength = length;
    s->mask = length - 1;
    s->historyIndex = 0;
    s->history = static_cast<double*>(std::calloc(size_t(length), sizeof(double)));
    if (!s->history) {
        delete s;
        throw std::bad_alloc();
    }
    s->filter = newFIR_Lowpass_REAL(fc, s->L, s->taps);
    if (!s->filter)
        s->filter = newFIR_REAL(s->taps);
    return s;
}

Resampler::Filter* Resampler::newFIR_REAL(int n)
{
    return Resampler64f::newFIR_REAL(n);
}

Resampler::Filter* Resampler::newFIR_Lowpass_REAL(double fc, double rate, int n)
{
    if (fc < 0.0 || n <= 0 || fc > (rate - 0.03) / 2.0) {
        qDebug() << "Resampler::init(): error - filter coeff: " << static_cast<const void*>(nullptr);
        return nullptr;
    }
    Filter* f = newFIR_REAL(n);
    double* h = f->coefficients;
    const double r = fc / rate;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = i - (n - 1) / 2.0;
        h[i] = d == 0.0 ? 2.0 * r : std::sin(sigproc::twoPi * r * d) / (sigproc::pi * d);
        sum += std::fabs(h[i]);
    }
    if (sum > 0.0)
        for (int i = 0; i < n; ++i)
            h[i] /= sum;
    // Window32::init() keeps its window when the length is unchanged, whatever the type, so it is
    // emptied first. For n = 1 the window has 2 points, the sizes differ and the tap stays
    // unwindowed.
    m_window.free();
    m_window.init(n, BlackmanNuttall);
    const std::vector<float>& w = m_window.values();
    if (int(w.size()) == n)
        for (int i = 0; i < n; ++i)
            h[i] *= double(w[size_t(i)]);
    f->type = 1;
    f->lower = 0.0;
    f->upper = fc;
    return f;
}

void Resampler::process(const COMPLEX* x, int n, COMPLEX* y, int& m)
{
    m = 0;
    if (!m_re || !m_im || !x || !y || n <= 0)
        return;
    // Chunks whose input and output both fit the working arrays.
    const long long fits = (static_cast<long long>(outputCapacity) - 1) * m_re->M / m_re->L;
    // The 1 taken off the capacity leaves room for an output count that rounds up: L = 100 and M =
    // 1 give chunks of 10485 samples with 1048500 outputs.
    const int chunk = int(std::clamp<long long>(fits, 1, inputCapacity));
    m_re->input = m_inRe.data();
    m_im->input = m_inIm.data();
    m_re->output = m_outRe.data();
    m_im->output = m_outIm.data();
    int done = 0;
    while (done < n) {
        const int count = std::min(chunk, n - done);
        for (int i = 0; i < count; ++i) {
            m_inRe[size_t(i)] = x[done + i].re;
            m_inIm[size_t(i)] = x[done + i].im;
        }
        m_re->inputCount = m_im->inputCount = count;
        PolyPhaseFIRF(m_re);
        PolyPhaseFIRF(m_im);
        const int made = m_re->outputCount;
        for (int i = 0; i < made; ++i)
            y[m + i] = {m_outRe[size_t(i)], m_outIm[size_t(i)]};
        m += made;
        done += count;
    }
}

void Resampler::clear()
{
    // The phase and the history index stay where they are.
    for (State* s : {m_re, m_im})
        if (s && s->history)
            std::fill(s->history, s->history + s->historyLength, 0.0);
}

void Resampler::free()
{
    delete m_re;
    delete m_im;
    m_re = m_im = nullptr;
}

} // namespace Dsp
