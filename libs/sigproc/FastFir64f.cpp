/*
 * Designs a band-pass as a spectrum and convolves the signal with it block by block. init picks
 * the transform length and the window, then calculate fills the spectrum. process cuts its input
 * into blocks, and processBlock adds each result to the overlap buffer, which carries the tails
 * into later blocks and calls. Until init has run, process leaves the samples untouched.
 */
#include "FastFir64f.h"

#include "Fft64f.h"
#include "MathConstants.h"
#include "Vector.h"
#include "Window64f.h"

#include <algorithm>
#include <cmath>

FastFir64f::FastFir64f()
    : m_fft(new Fft64f), m_window(new Window64f), m_spectrum(capacity), m_overlap(capacity), m_work(capacity)
{
}

FastFir64f::~FastFir64f() = default;

bool FastFir64f::init(double low, double high, unsigned int taps)
{
    low = std::clamp(low, -0.5, 0.5);
    high = std::clamp(high, -0.5, 0.5);
    m_taps = std::clamp(taps, 16u, 7935u);
    // A block of 512 convolved with the taps is taps + 511 long; a shorter transform would wrap
    // the tail onto the start. 16 taps need 527, so 1024; 7935 need 8446, so 16384, the capacity
    // of the buffers.
    unsigned int length = 1;
    while (length < m_taps + blockLength - 1)
        length <<= 1;
    if (length != m_fftLength) {
        m_fftLength = length;
        m_fft->init(length);
    }
    // Must precede calculate, which applies the window only when its size equals the taps.
    m_window->init(m_taps);
    calculate(low, high, m_taps);
    return true;
}

void FastFir64f::calculate(double low, double high, unsigned int taps)
{
    std::fill(m_spectrum.begin(), m_spectrum.end(), Kestrova::complex<double>{0.0, 0.0});
    std::fill(m_work.begin(), m_work.end(), Kestrova::complex<double>{0.0, 0.0});
    taps = std::min(taps, capacity);
    if (taps == 0)
        return;
    // A windowed ideal low-pass of half the band's width, shifted up to the
    // band's centre.
    const double half = (high - low) / 2.0;
    const double omega = sigproc::pi * (low + high);
    const bool windowed = m_window->size() == taps;
    const std::vector<double>& w = m_window->coefficients();
    double centreGain = 0.0;
    for (unsigned int i = 1; i <= taps; ++i) {
        const int n = static_cast<int>(i) - static_cast<int>(taps / 2);
        // At n = 0 the quotient would be 0/0; its limit is 4 * half, that is 2 * (high - low).
        double h = n == 0 ? 2.0 * (high - low) : 2.0 * std::sin(sigproc::twoPi * n * half) / (sigproc::pi * n);
        if (windowed)
            h *= w[i - 1];
        // The shift cancels at the band's centre, so the plain sum of h is the gain there. A band
        // of zero width sums to 0 and leaves the spectrum zero.
        centreGain += h;
        m_spectrum[i - 1] = {h * std::cos(omega * n), h * std::sin(omega * n)};
    }
    if (m_fft->size() != m_fftLength || m_fftLength == 0)
        return;
    m_fft->direct(m_spectrum.data());
    // Unit gain at the band's centre: the forward transform divided by the
    // length, which the unscaled inverse of every block gives back.
    if (centreGain != 0.0)
        sigproc::scale(m_spectrum.data(), static_cast<double>(m_fftLength) / centreGain, static_cast<int>(m_fftLength));
}

void FastFir64f::processBlock(Kestrova::complex<double>* samples, unsigned int count)
{
    const int length = static_cast<int>(m_fftLength);
    const int n = static_cast<int>(count);
    sigproc::zero(m_work.data(), length);
    sigproc::copy(samples, m_work.data(), n);
    if (m_fft->size() == m_fftLength) {
        m_fft->direct(m_work.data());
        sigproc::mul(m_spectrum.data(), m_work.data(), length);
        m_fft->invers(m_work.data());
    }
    sigproc::add(m_work.data(), m_overlap.data(), length);
    sigproc::copy(m_overlap.data(), samples, n);
    // Source and target overlap, hence move. With length 1024 and n = 100, the 924 pending sums
    // slide to the front and 100 zeros follow, so short blocks continue the stream.
    sigproc::move(m_overlap.data() + n, m_overlap.data(), length - n);
    sigproc::zero(m_overlap.data() + (length - n), n);
}

void FastFir64f::process(Kestrova::complex<double>* samples, unsigned int count)
{
    if (!samples || count == 0 || m_fftLength == 0)
        return;
    while (count > 0) {
        const unsigned int n = std::min(count, blockLength);
        processBlock(samples, n);
        samples += n;
        count -= n;
    }
}

void FastFir64f::clear()
{
    std::fill(m_overlap.begin(), m_overlap.end(), Kestrova::complex<double>{0.0, 0.0});
}
