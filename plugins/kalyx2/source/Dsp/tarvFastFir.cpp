/*
 * Filters complex blocks by multiplying spectra, with taps designed for the chosen type. init()
 * designs the taps, pads and transforms them in m_filterSpectrum and scales the result; process()
 * then cuts its input into passes that share m_overlap. m_ready guards the way between the two: it
 * drops before the spectrum is touched and rises only when the design is complete.
 */
#include "tarvFastFir.h"

#include "MathConstants.h"
#include "Vector.h"

#include <algorithm>
#include <cmath>

namespace {

using sigproc::pi;

// Gives 1 for n = 0. The largest request from init() is 16384, so the shift cannot overflow.
unsigned powerOfTwoAtLeast(unsigned n)
{
    unsigned p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

tarvFastFir::tarvFastFir() : m_filterSpectrum(capacity), m_overlap(capacity), m_work(capacity) {}

bool tarvFastFir::init(FiterType type, double f1, double f2, unsigned taps)
{
    // The filter in use already: its taps and spectrum would come out the
    // same (start-up and every settings pass set each filter many times
    // over with what it has).
    const unsigned clamped = std::clamp(taps, 1u, capacity - blockLength + 1);
    // Testing m_ready keeps a refused type from passing as already set, as its parameters are
    // stored as well.
    if (m_ready && type == m_filterType && f1 == m_f1 && f2 == m_f2 && clamped == m_taps)
        return true;
    m_filterType = type;
    m_f1 = f1;
    m_f2 = f2;
    m_taps = clamped;
    m_ready = false;
    // Leaves room for a full pass plus the filter tail, so nothing wraps around: 1024 taps need
    // 1223 points and get 2048. The clamp on taps keeps this within capacity, since 16185 + 199 =
    // 16384.
    m_fftSize = std::max(16u, powerOfTwoAtLeast(m_taps + blockLength - 1));
    // The design relies on these zeros: the low-pass and high-pass write only the real parts, and
    // the space behind the taps must be empty.
    sigproc::zero(m_filterSpectrum.data(), static_cast<int>(capacity));
    sigproc::zero(m_work.data(), static_cast<int>(capacity));
    m_window.init(Window::BLACKMAN_NUTTALL, static_cast<int>(m_taps));
    if (type < LowPass || type > BandStop)
        return false;

    // Low-pass, high-pass and band-stop are real filters (taps with no
    // imaginary part); the band-pass is a sinc of half the band width moved
    // to the band centre, with n = 0 at tap taps / 2 - 1 (taps / 2 for the
    // high-pass).
    COMPLEX* h = m_filterSpectrum.data();
    const int half = static_cast<int>(m_taps / 2);
    for (unsigned k = 0; k < m_taps; ++k) {
        const int ki = static_cast<int>(k);
        switch (type) {
        case LowPass: {
            const int n = ki + 1 - half;
            h[k].re = n == 0 ? 2.0 * f1 : std::sin(2.0 * pi * n * f1) / (pi * n);
            break;
        }
        case HighPass: {
            const int n = ki - half;
            h[k].re = n == 0 ? 1.0 - 2.0 * f1 : -std::sin(2.0 * pi * n * f1) / (pi * n);
            break;
        }
        case BandPass:
        case BandStop: {
            const int n = ki + 1 - half;
            // Negative for f1 below f2, so s already carries a minus sign: it inverts the
            // band-pass and makes the band-stop a subtraction. For 0.1 to 0.2 the centre taps are
            // -0.2 and 0.9.
            const double width = f1 - f2;
            const double s = n == 0 ? width : std::sin(pi * n * width) / (pi * n);
            if (type == BandPass) {
                h[k].re = 2.0 * s * std::cos(pi * (f1 + f2) * n);
                h[k].im = 2.0 * s * std::sin(pi * (f1 + f2) * n);
            } else {
                // All of the band minus the band-pass of unit gain.
                h[k].re = (n == 0 ? 1.0 : 0.0) + s * std::cos(pi * (f1 + f2) * n);
                // With this part the band is rejected on its own side of zero only: 0.1 to 0.2
                // leaves -0.2 to -0.1 in place.
                h[k].im = s * std::sin(pi * (f1 + f2) * n);
            }
            break;
        }
        }
    }
    m_window.process(h, static_cast<int>(m_taps));
    m_spectrum.init(static_cast<int>(m_fftSize), false, Window::BLACKMAN_NUTTALL);
    m_spectrum.dFft(h, static_cast<int>(m_fftSize));
    // Views each complex value as two adjacent doubles, so n counts parts, not samples.
    const double* parts = reinterpret_cast<const double*>(h);
    const int n = static_cast<int>(2 * m_fftSize);
    const double g = std::max(std::fabs(sigproc::maxValue(parts, n)), std::fabs(sigproc::minValue(parts, n)));
    // An all-zero or non-finite spectrum is left unscaled, as dividing by its peak would spread
    // NaN or zeros.
    if (g > 0.0 && std::isfinite(g))
        sigproc::scale(h, 1.0 / g, static_cast<int>(m_fftSize));
    m_ready = true;
    return true;
}

void tarvFastFir::process(COMPLEX* samples, int count)
{
    if (!m_ready || samples == nullptr)
        return;
    while (count > 0) {
        const int m = std::min(count, static_cast<int>(blockLength));
        pass(samples, m);
        samples += m;
        count -= m;
    }
}

// Takes 1 to blockLength samples. A short pass works too: it only moves the waiting tail forward
// by fewer places.
void tarvFastFir::pass(COMPLEX* samples, int m)
{
    const int n = static_cast<int>(m_fftSize);
    COMPLEX* work = m_work.data();
    COMPLEX* overlap = m_overlap.data();
    sigproc::copy(samples, work, m);
    sigproc::zero(work + m, n - m);
    m_spectrum.dFft(work, n);
    sigproc::mul(m_filterSpectrum.data(), work, n);
    m_spectrum.iFft(work, n);
    sigproc::add(work, overlap, n);
    sigproc::copy(overlap, samples, m);
    sigproc::move(overlap + m, overlap, n - m);
    sigproc::zero(overlap + n - m, m);
}

void tarvFastFir::clear()
{
    // Clears the full capacity, not just m_fftSize, because a later init() may choose a larger
    // transform.
    sigproc::zero(m_overlap.data(), static_cast<int>(capacity));
}

double tarvFastFir::absMax(const COMPLEX* samples, unsigned count)
{
    if (samples == nullptr || count == 0)
        return 0.0;
    return sigproc::maxAbs(reinterpret_cast<const double*>(samples), static_cast<int>(2 * count));
}
