/*
 * Sets up a transform of one power-of-two length and runs it in place on blocks of exactly that
 * length. init() must succeed first: it makes the transform and a work array of the same length,
 * and both directions write into that array and copy the result back. A failed init() leaves the
 * length at 0, so later calls warn and leave the samples alone.
 */
#include "FFT.h"

#include "Memory.h"

#include <QDebug>

#include <algorithm>
#include <cstring>

namespace Dsp {

namespace {

// Doubling in 64 bits cannot overflow before the cap of 2^30 applies: 1000 gives 1024, and 0 or a
// negative n gives 2.
int nextPowerOfTwo(int n)
{
    long long p = 2;
    while (p < n)
        p <<= 1;
    return p > (1LL << 30) ? (1 << 30) : int(p);
}

} // namespace

template <typename T> void FftOf<T>::init(int n)
{
    if (n == m_length && m_length != 0)
        return;
    free();
    const int length = nextPowerOfTwo(n);
    m_fft = sigproc::Fft<T>();
    if (!m_fft.init(length)) {
        m_status = -1;
        m_length = 0;
        qWarning().noquote() << initSignature() << __LINE__ << ":"
                             << QStringLiteral("no transform of %1 points (2 to %2 points can be made)")
                                    .arg(length)
                                    .arg(sigproc::Fft<T>::maxSize);
        return;
    }
    m_work = sigproc::allocate<Sample>(size_t(length));
    if (!m_work)
        qBadAlloc();
    m_length = length;
    m_status = 0;
}

template <typename T> void FftOf<T>::process(Sample* samples, int n, FftType type)
{
    // The length compared is the rounded one: after init(1000), blocks of 1024 are accepted and
    // blocks of 1000 are refused.
    if (!samples || n == 0 || m_length == 0 || m_length != n) {
        qWarning().noquote() << processSignature() << __LINE__
                             << ": (pSrcDst == 0) || (lenght == 0) || (mLenght == 0) || (mLenght != lenght)";
        return;
    }
    if (type == Direct)
        direct(samples);
    else
        invers(samples);
}

template <typename T> void FftOf<T>::direct(Sample* samples)
{
    if (!samples || !ready()) {
        qWarning().noquote() << "driver/dsp/FFT" << __LINE__ << ": no transform set up";
        return;
    }
    m_fft.forward(samples, m_work);
    std::memcpy(samples, m_work, size_t(m_length) * sizeof(Sample));
}

template <typename T> void FftOf<T>::invers(Sample* samples)
{
    if (!samples || !ready()) {
        qWarning().noquote() << "driver/dsp/FFT" << __LINE__ << ": no transform set up";
        return;
    }
    m_fft.inverse(samples, m_work);
    std::memcpy(samples, m_work, size_t(m_length) * sizeof(Sample));
}

template <typename T> void FftOf<T>::free()
{
    sigproc::release(m_work);
    m_work = nullptr;
    m_fft = sigproc::Fft<T>();
    m_length = 0;
}

// The member bodies are defined in this source, so the header's extern declarations rely on these
// two instantiations.
template class FftOf<float>;
template class FftOf<double>;

} // namespace Dsp
