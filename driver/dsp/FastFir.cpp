/*
 * Filters a running stream by multiplying spectra: calculate() turns the band and taps into a
 * kernel spectrum, and processBlock() transforms a zero-padded block, multiplies it by that
 * spectrum and transforms it back. The part of a result that reaches past its block waits in
 * m_overlap and is added to the following ones, so the stream may be cut into calls anywhere.
 * init() has to come before process(), as it sizes the FFT that both the kernel and the blocks
 * use.
 */
#include "FastFir.h"

#include "MathConstants.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace Dsp {

FastFir::FastFir()
    : m_kernel(capacity, COMPLEX{0.0, 0.0})
    , m_overlap(capacity, COMPLEX{0.0, 0.0})
    , m_work(capacity, COMPLEX{0.0, 0.0})
{
}

void FastFir::init(double f1, double f2, int taps)
{
    f1 = std::clamp(f1, -0.5, 0.5);
    f2 = std::clamp(f2, -0.5, 0.5);
    taps = std::clamp(taps, minimumTaps, maximumTaps);
    // A block of 256 convolved with the taps yields taps + 255 values, and a shorter FFT would
    // wrap the tail onto the start. 1000 taps need 1255 points, so 2048; 7935 taps need 8190, so
    // 8192.
    int length = 1;
    while (length < taps + blockLength - 1)
        length <<= 1;
    length = std::min(length, 8192);
    if (length != m_fftLength) {
        m_fftLength = length;
        m_fft.init(length);
    }
    m_taps = taps;
    m_window.init(taps, BlackmanNuttall);
    calculate(f1, f2, taps);
}

void FastFir::calculate(double f1, double f2, int taps)
{
    std::fill(m_kernel.begin(), m_kernel.end(), COMPLEX{0.0, 0.0});
    std::fill(m_work.begin(), m_work.end(), COMPLEX{0.0, 0.0});
    taps = std::clamp(taps, 0, std::min(capacity, m_fftLength));
    if (taps == 0)
        return;
    const double b = (f1 - f2) / 2.0;
    const double omega = sigproc::pi * (f1 + f2);
    for (int i = 1; i <= taps; ++i) {
        // t is 0 at index taps / 2 - 1, where the sinc takes its limit 2b: 64 taps run t from -31
        // to 32. Turning by omega * t moves the low-pass of half width b to the band's centre, (f1
        // + f2) / 2.
        const int t = i - taps / 2;
        const double h = t == 0 ? 2.0 * b : std::sin(sigproc::twoPi * b * t) / (sigproc::pi * t);
        m_kernel[size_t(i - 1)] = {2.0 * h * std::cos(omega * t), 2.0 * h * std::sin(omega * t)};
    }
    // A window shorter than its 32-point minimum refuses the taps (and says
    // so): they stay unwindowed.
    m_window.process(m_kernel.data(), taps);
    if (m_fft.length() != m_fftLength) {
        m_status = -1;
        return;
    }
    m_fft.direct(m_kernel.data());
    double largest = 0.0;
    for (int k = 0; k < m_fftLength; ++k)
        largest = std::max({largest, m_kernel[size_t(k)].re, m_kernel[size_t(k)].im});
    // Equal band edges make b and so every tap 0; the kernel then stays zero instead of being
    // divided by 0.
    if (largest > 0.0)
        for (int k = 0; k < m_fftLength; ++k) {
            m_kernel[size_t(k)].re /= largest;
            m_kernel[size_t(k)].im /= largest;
        }
    m_status = 0;
}

void FastFir::processBlock(COMPLEX* x, int n)
{
    const int length = m_fftLength;
    std::fill(m_work.begin(), m_work.begin() + length, COMPLEX{0.0, 0.0});
    std::copy(x, x + n, m_work.begin());
    m_fft.direct(m_work.data());
    for (int k = 0; k < length; ++k) {
        const COMPLEX a = m_work[size_t(k)];
        const COMPLEX b = m_kernel[size_t(k)];
        m_work[size_t(k)] = {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    m_fft.invers(m_work.data());
    for (int k = 0; k < length; ++k) {
        m_overlap[size_t(k)].re += m_work[size_t(k)].re;
        m_overlap[size_t(k)].im += m_work[size_t(k)].im;
    }
    // The first n sums are complete and go out before the shift overwrites them. With 2048 points
    // and n = 256, 1792 sums move to the front and the last 256 places are cleared for the next
    // block.
    std::copy(m_overlap.begin(), m_overlap.begin() + n, x);
    std::move(m_overlap.begin() + n, m_overlap.begin() + length, m_overlap.begin());
    std::fill(m_overlap.begin() + (length - n), m_overlap.begin() + length, COMPLEX{0.0, 0.0});
}

void FastFir::process(COMPLEX* samples, int length)
{
    if (!samples || length <= 0) {
        qWarning().noquote() << "void Dsp::FastFir::process(COMPLEX *, int)" << __LINE__
                             << ": Incorrect input parameters. ";
        return;
    }
    if (m_fftLength == 0 || m_fft.length() != m_fftLength) {
        qWarning().noquote() << "void Dsp::FastFir::process(COMPLEX *, int)" << __LINE__ << " ("
                             << static_cast<const void*>(samples) << "," << length << "):"
                             << "the filter is not set up (init first)";
        return;
    }
    while (length > 0) {
        const int n = std::min(length, int(blockLength));
        processBlock(samples, n);
        samples += n;
        length -= n;
    }
}

void FastFir::clear()
{
    std::fill(m_overlap.begin(), m_overlap.end(), COMPLEX{0.0, 0.0});
}

} // namespace Dsp
