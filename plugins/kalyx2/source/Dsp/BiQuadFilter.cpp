/*
 * Designs second-order sections from the tangent of the frequency and runs them over complex
 * samples, singly, in a chain, or as two chains side by side. init fills the coefficients and the
 * output gain; run, cascade and cascadePair share the same recursion and carry z1 and z2 from
 * block to block. The chained forms load those states into local arrays and store them back at the
 * end, so a section may move between single and chained use without a break. Only the two process
 * overloads apply the output gain.
 */
#include "BiQuadFilter.h"

#include "MathConstants.h"
#include "Vector.h"
#include "VectorClones.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {
using sigproc::pi;
}

void BiQuadFilter::init(Type type, double frequency, double quality, double gainDb)
{
    // Reset for every design, so that going from a peak or shelf to a pass or notch leaves no
    // level correction behind.
    m_outputGain = 1.0;
    // The tangent grows without bound towards 0.5 cycles per sample; at 0.499 k is still about
    // 318.
    const double f = std::clamp(frequency, 0.0, 0.499);
    // Taken from the absolute gain, so v is at least 1. The sign is handled below: a cut swaps the
    // boost's numerator and denominator, which makes it the exact inverse.
    const double v = std::pow(10.0, std::fabs(gainDb) / 20.0);
    const double k = std::tan(pi * f);
    const double q = quality > 0.1 ? quality : 0.1;
    const double k2 = k * k;
    const double r2 = std::sqrt(2.0);
    const double r2v = std::sqrt(2.0 * v);

    // Divides by the leading denominator coefficient d, because the recursion in run assumes that
    // it is 1.
    auto set = [this](double d, double b0, double b1, double b2, double a1, double a2) {
        m_b0 = b0 / d;
        m_b1 = b1 / d;
        m_b2 = b2 / d;
        m_a1 = a1 / d;
        m_a2 = a2 / d;
    };

    switch (type) {
    case LowPass:
    case HighPass:
    case BandPass:
    case Notch: {
        // These four designs share their poles. Example: f = 0.25 and q = 1 give k = 1, d = 3, a1
        // = 0 and a2 = 1/3; the low pass gets b = 1/3, 2/3, 1/3, so its gain at zero frequency is
        // (4/3) / (4/3) = 1.
        const double d = 1.0 + k / q + k2;
        const double a1 = 2.0 * (k2 - 1.0);
        const double a2 = 1.0 - k / q + k2;
        if (type == LowPass)
            set(d, k2, 2.0 * k2, k2, a1, a2);
        else if (type == HighPass)
            set(d, 1.0, -2.0, 1.0, a1, a2);
        else if (type == BandPass)
            set(d, k / q, 0.0, -k / q, a1, a2);
        else
            set(d, 1.0 + k2, 2.0 * (k2 - 1.0), 1.0 + k2, a1, a2);
        break;
    }
    case Peak:
        // With +20 dB, v is 10 and the output gain 0.1: the section's gain of 10 at the centre
        // becomes 1, and the far band drops from 1 to 0.1.
        m_outputGain = std::pow(10.0, -0.05 * gainDb);
        if (gainDb >= 0.0)
            set(1.0 + k / q + k2, 1.0 + v * k / q + k2, 2.0 * (k2 - 1.0), 1.0 - v * k / q + k2, 2.0 * (k2 - 1.0),
                1.0 - k / q + k2);
        else
            set(1.0 + v * k / q + k2, 1.0 + k / q + k2, 2.0 * (k2 - 1.0), 1.0 - k / q + k2, 2.0 * (k2 - 1.0),
                1.0 - v * k / q + k2);
        break;
    case LowShelf:
        // For a boost the section alone has gain v at zero frequency and 1 at half the sample
        // rate; the high shelf below has them the other way round.
        m_outputGain = std::pow(10.0, -0.05 * gainDb);
        if (gainDb >= 0.0)
            set(1.0 + r2 * k + k2, 1.0 + r2v * k + v * k2, 2.0 * (v * k2 - 1.0), 1.0 - r2v * k + v * k2,
                2.0 * (k2 - 1.0), 1.0 - r2 * k + k2);
        else
            set(1.0 + r2v * k + v * k2, 1.0 + r2 * k + k2, 2.0 * (k2 - 1.0), 1.0 - r2 * k + k2,
                2.0 * (v * k2 - 1.0), 1.0 - r2v * k + v * k2);
        break;
    case HighShelf:
        m_outputGain = std::pow(10.0, -0.05 * gainDb);
        if (gainDb >= 0.0)
            set(1.0 + r2 * k + k2, v + r2v * k + k2, 2.0 * (k2 - v), v - r2v * k + k2, 2.0 * (k2 - 1.0),
                1.0 - r2 * k + k2);
        else
            set(v + r2v * k + k2, 1.0 + r2 * k + k2, 2.0 * (k2 - 1.0), 1.0 - r2 * k + k2, 2.0 * (k2 - v),
                v - r2v * k + k2);
        break;
    default:
        qWarning() << "void BiQuadFilter::init(BiQuadFilter::Type, REAL, REAL, REAL)" << 245
                   << "Incorrect filter type!";
        break;
    }
}

// Before the first init the output gain is 0, which fails this test, so process then does scale.
bool BiQuadFilter::outputGainIsOne() const
{
    // The same test as Qt's fuzzy comparison.
    return std::fabs(m_outputGain - 1.0) * 1e12 <= std::min(std::fabs(m_outputGain), 1.0);
}

// Filters whatever the switch says; the callers that honour it test it themselves. The states live
// in locals during the loop and are stored once at the end.
void BiQuadFilter::run(COMPLEX* samples, int count)
{
    const double b0 = m_b0, b1 = m_b1, b2 = m_b2, a1 = m_a1, a2 = m_a2;
    COMPLEX z1 = m_z1, z2 = m_z2;
    for (int i = 0; i < count; ++i) {
        const COMPLEX x = samples[i];
        const COMPLEX y{b0 * x.re + z1.re, b0 * x.im + z1.im};
        // The order matters: z1 needs z2 from the previous sample, so z2 is renewed only
        // afterwards.
        z1 = COMPLEX{b1 * x.re - a1 * y.re + z2.re, b1 * x.im - a1 * y.im + z2.im};
        z2 = COMPLEX{b2 * x.re - a2 * y.re, b2 * x.im - a2 * y.im};
        samples[i] = y;
    }
    m_z1 = z1;
    m_z2 = z2;
    if (count > 0)
        m_lastOutput = samples[count - 1];
}

void BiQuadFilter::cascade(BiQuadFilter* const* sections, int number, COMPLEX* samples, int count)
{
    if (samples == nullptr || count < 1)
        return;
    // Up to this many sections a pass, their coefficients and states in
    // registers or close by.
    constexpr int group = 32;
    // Each group filters the output of the one before, which keeps the order of the sections: 40
    // enabled sections run as 32 and then 8.
    for (int first = 0; first < number; first += group) {
        BiQuadFilter* on[group];
        int used = 0;
        // Null and disabled entries are dropped here, so the inner loop runs without tests for
        // them.
        for (int k = first; k < std::min(number, first + group); ++k)
            if (sections[k] != nullptr && sections[k]->m_enabled)
                on[used++] = sections[k];
        if (used == 0)
            continue;
        double b0[group], b1[group], b2[group], a1[group], a2[group];
        COMPLEX z1[group], z2[group], last[group];
        for (int s = 0; s < used; ++s) {
            b0[s] = on[s]->m_b0;
            b1[s] = on[s]->m_b1;
            b2[s] = on[s]->m_b2;
            a1[s] = on[s]->m_a1;
            a2[s] = on[s]->m_a2;
            z1[s] = on[s]->m_z1;
            z2[s] = on[s]->m_z2;
        }
        for (int i = 0; i < count; ++i) {
            COMPLEX x = samples[i];
            // A section needs only the current output of the one before it and its own state, so
            // going sample by sample gives the same result as section by section.
            for (int s = 0; s < used; ++s) {
                const COMPLEX y{b0[s] * x.re + z1[s].re, b0[s] * x.im + z1[s].im};
                z1[s] = COMPLEX{b1[s] * x.re - a1[s] * y.re + z2[s].re, b1[s] * x.im - a1[s] * y.im + z2[s].im};
                z2[s] = COMPLEX{b2[s] * x.re - a2[s] * y.re, b2[s] * x.im - a2[s] * y.im};
                x = y;
                // Kept for each section, so that lastOutput() reports the same as after run.
                if (i == count - 1)
                    last[s] = y;
            }
            samples[i] = x;
        }
        for (int s = 0; s < used; ++s) {
            on[s]->m_z1 = z1[s];
            on[s]->m_z2 = z2[s];
            on[s]->m_lastOutput = last[s];
        }
    }
}

namespace {
namespace biquad {

// The two parts of two samples: a.re, a.im, b.re, b.im. The vector type's
// helpers are always inlined into the wide copies, so the ABI note for the
// baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Quad __attribute__((vector_size(32)));

struct Section
{
    double b0, b1, b2, a1, a2;
};

// The cascade of `used` sections over two streams at once, each lane with
// the products and sums of BiQuadFilter::cascade in the same order, none
// fused into one rounding (the copies for processors with fused
// multiply-adds would otherwise contract them).
#if defined(__GNUC__) && !defined(__clang__)
#define BIQUAD_UNFUSED __attribute__((optimize("fp-contract=off")))
#else
#define BIQUAD_UNFUSED
#endif
SIGPROC_KERNEL_WITH(BIQUAD_UNFUSED, void, runPair,
                    (const Section* s, int used, Quad* z1, Quad* z2, Quad* last, COMPLEX* a, COMPLEX* b, int count),
                    (s, used, z1, z2, last, a, b, count))
{
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
    for (int i = 0; i < count; ++i) {
        Quad x = {a[i].re, a[i].im, b[i].re, b[i].im};
        for (int k = 0; k < used; ++k) {
            // The scalar coefficient multiplies all four lanes; lanes 0 and 1 belong to stream a,
            // 2 and 3 to stream b, and they never mix.
            const Quad y = s[k].b0 * x + z1[k];
            z1[k] = s[k].b1 * x - s[k].a1 * y + z2[k];
            z2[k] = s[k].b2 * x - s[k].a2 * y;
            x = y;
            if (i == count - 1)
                last[k] = y;
        }
        a[i] = {x[0], x[1]};
        b[i] = {x[2], x[3]};
    }
}

} // namespace biquad
} // namespace

void BiQuadFilter::cascadePair(BiQuadFilter* const* first, BiQuadFilter* const* second, int number, COMPLEX* a,
                               COMPLEX* b, int count)
{
    if (a == nullptr || b == nullptr || count < 1)
        return;
    // A null entry in either list also counts as a difference. The separate cascades skip nulls,
    // while the shared path below dereferences its entries unchecked and relies on this test.
    bool same = true;
    for (int k = 0; k < number && same; ++k) {
        const BiQuadFilter* f = first[k];
        const BiQuadFilter* g = second[k];
        // Compared exactly, since one set of coefficients will serve both streams. Output gains
        // are left out because neither path applies them.
        same = f != nullptr && g != nullptr && f->m_enabled == g->m_enabled && f->m_b0 == g->m_b0 &&
               f->m_b1 == g->m_b1 && f->m_b2 == g->m_b2 && f->m_a1 == g->m_a1 && f->m_a2 == g->m_a2;
    }
    if (!same) {
        cascade(first, number, a, count);
        cascade(second, number, b, count);
        return;
    }
    constexpr int group = 32;
    for (int start = 0; start < number; start += group) {
        int index[group];
        int used = 0;
        for (int k = start; k < std::min(number, start + group); ++k)
            if (first[k]->m_enabled)
                index[used++] = k;
        if (used == 0)
            continue;
        biquad::Section sections[group];
        biquad::Quad z1[group], z2[group], last[group];
        for (int j = 0; j < used; ++j) {
            // Coefficients come from the first filter alone, states from both, as each stream has
            // its own history.
            const BiQuadFilter& f = *first[index[j]];
            const BiQuadFilter& g = *second[index[j]];
            sections[j] = {f.m_b0, f.m_b1, f.m_b2, f.m_a1, f.m_a2};
            z1[j] = biquad::Quad{f.m_z1.re, f.m_z1.im, g.m_z1.re, g.m_z1.im};
            z2[j] = biquad::Quad{f.m_z2.re, f.m_z2.im, g.m_z2.re, g.m_z2.im};
        }
        biquad::runPair(sections, used, z1, z2, last, a, b, count);
        for (int j = 0; j < used; ++j) {
            BiQuadFilter& f = *first[index[j]];
            BiQuadFilter& g = *second[index[j]];
            f.m_z1 = {z1[j][0], z1[j][1]};
            g.m_z1 = {z1[j][2], z1[j][3]};
            f.m_z2 = {z2[j][0], z2[j][1]};
            g.m_z2 = {z2[j][2], z2[j][3]};
            f.m_lastOutput = {last[j][0], last[j][1]};
            g.m_lastOutput = {last[j][2], last[j][3]};
        }
    }
}

bool BiQuadFilter::process(COMPLEX* samples, int count, double gainDb)
{
    // Tested before the arguments, so a disabled filter returns true even for a null buffer.
    if (!m_enabled)
        return true;
    if (samples == nullptr || count < 1) {
        qWarning() << "bool BiQuadFilter::process(COMPLEX *, int, REAL)" << 265 << "(" << samples << ","
                   << count << "): Incorrect input parameters!";
        return false;
    }
    run(samples, count);
    // A gainDb equal to the design's gain cancels the output gain: for 6 dB, 10^0.3 * 10^-0.3 = 1.
    // For pass and notch designs gainDb has no effect.
    if (!outputGainIsOne())
        sigproc::scale(samples, std::pow(10.0, gainDb / 20.0) * m_outputGain, count);
    return true;
}

bool BiQuadFilter::process(COMPLEX* samples, int count, bool applyGain)
{
    if (!m_enabled)
        return true;
    if (samples == nullptr || count < 1) {
        qWarning() << "bool BiQuadFilter::process(COMPLEX *, int, bool)" << 286 << "(" << samples << ","
                   << count << "): Incorrect input parameters!";
        return false;
    }
    run(samples, count);
    if (applyGain && !outputGainIsOne())
        sigproc::scale(samples, m_outputGain, count);
    return true;
}

// Ignores the enable switch and applies no output gain.
void BiQuadFilter::filtering(COMPLEX& sample)
{
    run(&sample, 1);
}

// Forgets the history only; coefficients, switch and lastOutput() stay.
void BiQuadFilter::clear()
{
    m_z1 = COMPLEX{0.0, 0.0};
    m_z2 = COMPLEX{0.0, 0.0};
}

