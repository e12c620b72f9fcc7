/*
 * Runs a complex transform in place, going through work buffers that setSize allocates. Lengths
 * the primitive layer can handle take a single plan; longer ones are split into interleaved parts
 * that share that plan and are joined with stored twiddles. setSize must have succeeded before
 * process, which accepts exactly the prepared length.
 */
#include "DspFFT.h"

#include "MathConstants.h"
#include "Vector.h"

#include <QDebug>

#include <cmath>

bool DspFFT::setSize(int size)
{
    if (size == m_size && m_size != 0)
        return true;
    // Cleared first, so that a failure further down leaves the object without a size and process
    // refuses to run.
    m_size = 0;
    if (size < 2 || size > maxSize || (size & (size - 1)) != 0) {
        qWarning() << "bool DspFFT::setSize(int)" << __LINE__ << "Incorrect fft size";
        return false;
    }
    // A length of 65536 becomes 4 sub-transforms of 16384; up to 16384 the radix is 1 and neither
    // twiddles nor the second buffer are needed.
    m_subSize = size > sigproc::Fft<float>::maxSize ? sigproc::Fft<float>::maxSize : size;
    m_radix = size / m_subSize;
    if (!m_plan.init(m_subSize)) {
        m_status = -1;
        qWarning() << "bool DspFFT::setSize(int)" << __LINE__ << "FFT plan failed";
        return false;
    }
    m_buffer.reset(static_cast<std::size_t>(size));
    if (m_radix > 1) {
        m_sub.reset(static_cast<std::size_t>(size));
        m_twiddles.reset(static_cast<std::size_t>(size));
        const double step = -sigproc::twoPi / size;
        for (int r = 0; r < m_radix; ++r)
            for (int k = 0; k < m_subSize; ++k) {
                const double a = step * static_cast<double>(r) * k;
                m_twiddles[static_cast<std::size_t>(r) * m_subSize + k] = COMPLEX{std::cos(a), std::sin(a)};
            }
    }
    m_status = 0;
    m_size = size;
    return true;
}

void DspFFT::transform(COMPLEX32* data, bool inverse)
{
    if (m_radix == 1) {
        // The plan reads from one array and writes to another, so the input moves to the buffer
        // and the result lands in the caller's block.
        sigproc::copy(data, m_buffer.data(), m_size);
        if (inverse)
            m_plan.inverse(m_buffer.data(), data);
        else
            m_plan.forward(m_buffer.data(), data);
        return;
    }
    // Decimation in time: R transforms of the interleaved samples
    // x[r + R m], then X[k + M q] = sum_r W_N^(r k) W_R^(r q) F_r[k].
    const int R = m_radix, M = m_subSize;
    COMPLEX32* in = m_buffer.data();
    COMPLEX32* sub = m_sub.data();
    for (int r = 0; r < R; ++r) {
        for (int m = 0; m < M; ++m)
            in[r * M + m] = data[r + R * m];
        if (inverse)
            m_plan.inverse(in + r * M, sub + r * M);
        else
            m_plan.forward(in + r * M, sub + r * M);
    }
    const double sign = inverse ? 1.0 : -1.0;
    // The forward sub-transforms have already divided by M, so only 1 / R is left to reach 1 / N.
    const double scale = inverse ? 1.0 : 1.0 / R;
    // The R-th roots of unity of the small transforms.
    COMPLEX roots[maxSize / sigproc::Fft<float>::maxSize];
    for (int i = 0; i < R; ++i) {
        const double a = sigproc::twoPi * i / R;
        roots[i] = COMPLEX{std::cos(a), sign * std::sin(a)};
    }
    // Writing into data is possible from here on because the input now lives in sub. For N =
    // 65536, bin 20000 is k = 3616 and q = 1.
    for (int k = 0; k < M; ++k) {
        for (int q = 0; q < R; ++q) {
            double re = 0.0, im = 0.0;
            for (int r = 0; r < R; ++r) {
                const COMPLEX w = m_twiddles[static_cast<std::size_t>(r) * M + k];
                // The table holds the forward twiddles; the inverse takes their conjugates instead
                // of a second table.
                const double wr = w.re, wi = inverse ? -w.im : w.im;
                // The roots repeat after R steps, so the product r * q is reduced to an index into
                // the table.
                const COMPLEX v = roots[(r * q) % R];
                const double tr = wr * v.re - wi * v.im, ti = wr * v.im + wi * v.re;
                const COMPLEX32 f = sub[r * M + k];
                re += f.re * tr - f.im * ti;
                im += f.re * ti + f.im * tr;
            }
            data[k + M * q] = COMPLEX32{static_cast<float>(re * scale), static_cast<float>(im * scale)};
        }
    }
}

bool DspFFT::process(COMPLEX32* data, int size, Type type)
{
    // With no size set, a call with length 0 passes this test and is caught by the next one.
    if (data == nullptr || size != m_size) {
        qWarning() << "bool DspFFT::process(COMPLEX32 *, int, DspFFT::Type)" << __LINE__
                   << "Incorrect input parameters.";
        return false;
    }
    if (m_size == 0) {
        qWarning() << "bool DspFFT::process(COMPLEX32 *, int, DspFFT::Type)" << __LINE__ << "Not initialize.";
        return false;
    }
    transform(data, type != Forward);
    return true;
}
