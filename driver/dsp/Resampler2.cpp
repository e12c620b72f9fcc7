/*
 * Changes the rate of complex samples with one filter state for the real and one for the imaginary
 * part. create_resampleF() designs a low-pass at the interpolated rate and sorts its taps into one
 * row per phase; xresampleF() then computes just the outputs that are kept, one row for each.
 * Ring, index and phase live on between calls, so a stream may arrive in pieces. Both states share
 * L, M and counts and therefore stay in step, which lets process() use one output count for both.
 */
#include "Resampler2.h"

#include "MathConstants.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Dsp {

Resampler2::Resampler2()
    : m_inRe(inputCapacity), m_inIm(inputCapacity), m_outRe(outputCapacity), m_outIm(outputCapacity)
{
}

Resampler2::~Resampler2()
{
    destroy_resampleF(m_re);
    destroy_resampleF(m_im);
}

void Resampler2::setSampleRates(double in, double out)
{
    destroy_resampleF(m_re);
    destroy_resampleF(m_im);
    // The states keep pointers into the part arrays, which hold their size from the constructor
    // on. The count of 1024 is replaced by process() for each chunk.
    m_re = create_resampleF(1, 1024, m_inRe.data(), m_outRe.data(), int(in), int(out));
    m_im = create_resampleF(1, 1024, m_inIm.data(), m_outIm.data(), int(in), int(out));
}

Resampler2::resampleF* Resampler2::create_resampleF(int run, int count, const double* input, double* output, int in,
                                                   int out)
{
    auto* s = new resampleF;
    s->run = run;
    s->count = count;
    s->input = input;
    s->output = output;
    in = std::max(in, 1);
    out = std::max(out, 1);
    const int g = std::gcd(in, out);
    s->L = out / g;
    s->M = in / g;
    // x is the cut-off relative to the interpolated rate in * L. 48000 to 44100 gives g = 300, L =
    // 147, M = 160, x = 0.0028125, e = 145 and f = 146, so n is 21462 taps.
    const double x = 0.45 * std::min(in, out) / (double(in) * s->L);
    const int e = int(60.0 / x) / s->L;
    s->f = e + 1;
    const int n = s->L * s->f;
    std::vector<double> prototype;
    fir_bandpass(prototype, n, -x, x, 1.0, 1, 0, s->L);
    s->table.assign(size_t(n), 0.0);
    // Row p takes every L-th prototype tap from p on, so one output reads f neighbouring values.
    for (int p = 0; p < s->L; ++p)
        for (int k = 0; k < s->f; ++k)
            s->table[size_t(p * s->f + k)] = prototype[size_t(p + k * s->L)];
    s->ring.assign(size_t(s->f), 0.0);
    s->index = e;
    s->phase = 0;
    return s;
}

void Resampler2::fir_bandpass(std::vector<double>& out, int n, double f_low, double f_high, double rate, int window,
                              int type, double scale)
{
    out.assign(size_t(type == 1 ? 2 * n : n), 0.0);
    if (n <= 0)
        return;
    const double w = (f_high - f_low) / (2.0 * rate);
    const double omega = sigproc::pi * (f_low + f_high) / rate;
    for (int k = 0; k < n; ++k) {
        const double c = n > 1 ? std::cos(sigproc::twoPi * k / double(n - 1)) : 1.0;
        double W;
        if (window == 1)
            W = (((((0.00043778825791773474 * c - 0.012320203369293225) * c + 0.08543825605585803) * c -
                   0.24774111897080783) * c + 0.3501595632382047) * c - 0.23993864599352804) * c +
                0.06396442411439038;
        else
            W = ((-0.04672 * c + 0.28256) * c - 0.45325) * c + 0.21747;
        // At the middle tap of an odd n, c is -1 and both window polynomials come to 1, which is
        // why the d == 0 case leaves W out.
        const double d = k - (n - 1) / 2.0;
        const double value = d == 0.0 ? 2.0 * w * scale : scale * std::sin(sigproc::twoPi * w * d) / (sigproc::pi * d) * W;
        if (type == 1) {
            out[size_t(2 * k)] = value * std::cos(omega * d);
            out[size_t(2 * k + 1)] = -value * std::sin(omega * d);
        } else {
            out[size_t(k)] = value * std::cos(omega * d);
        }
    }
}

int Resampler2::xresampleF(resampleF* s)
{
    if (!s)
        return 0;
    if (s->run == 0) {
        std::copy(s->input, s->input + s->count, s->output);
        return 0;
    }
    int made = 0;
    const int f = s->f;
    const double* table = s->table.data();
    double* ring = s->ring.data();
    for (int i = 0; i < s->count; ++i) {
        ring[s->index] = s->input[i];
        // The phase counts in steps of 1 / L of an input sample. With L = 2 and M = 3 the first
        // input gives an output at phase 0 and leaves 1, the second gives one at phase 1 and
        // leaves 2, and the third gives none and leaves 0.
        while (s->phase < s->L) {
            const double* taps = table + size_t(s->phase) * size_t(f);
            double sum = 0.0;
            int j = s->index;
            for (int k = 0; k < f; ++k) {
                sum += taps[k] * ring[j];
                if (++j == f)
                    j = 0;
            }
            s->output[made++] = sum;
            s->phase += s->M;
        }
        // The index moves down, so reading upwards from it goes from the newest sample to the
        // oldest, and the next input overwrites the oldest.
        s->index = s->index == 0 ? f - 1 : s->index - 1;
        s->phase -= s->L;
    }
    return made;
}

void Resampler2::flush_resampleF(resampleF* s)
{
    if (!s)
        return;
    std::fill(s->ring.begin(), s->ring.end(), 0.0);
    // Index and phase return to the values create_resampleF() starts with.
    s->index = s->f - 1;
    s->phase = 0;
}

void Resampler2::destroy_resampleF(resampleF* s)
{
    delete s;
}

void Resampler2::process(const COMPLEX* x, int n, COMPLEX* y, int& m)
{
    m = 0;
    if (!m_re || !m_im || !x || !y || n <= 0)
        return;
    const long long fits = (static_cast<long long>(outputCapacity) - 1) * m_re->M / m_re->L;
    // At L / M = 100 a chunk is 1310 samples with 131000 outputs; xresampleF() does not check the
    // output capacity itself, so this limit has to hold.
    const int chunk = int(std::clamp<long long>(fits, 1, inputCapacity));
    int done = 0;
    while (done < n) {
        const int count = std::min(chunk, n - done);
        for (int i = 0; i < count; ++i) {
            m_inRe[size_t(i)] = x[done + i].re;
            m_inIm[size_t(i)] = x[done + i].im;
        }
        m_re->count = m_im->count = count;
        const int made = xresampleF(m_re);
        xresampleF(m_im);
        for (int i = 0; i < made; ++i)
            y[m + i] = {m_outRe[size_t(i)], m_outIm[size_t(i)]};
        m += made;
        done += count;
    }
}

void Resampler2::clear()
{
    flush_resampleF(m_re);
    flush_resampleF(m_im);
}

} // namespace Dsp
