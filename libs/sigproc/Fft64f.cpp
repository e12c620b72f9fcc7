/*
 * Offers in-place transforms on top of one that needs two arrays: the result goes to a work buffer
 * and is copied back. init sets up both, and without them the transforms leave the samples alone.
 * Because calls share the buffer, one object serves one thread at a time.
 */
#include "Fft64f.h"

#include "Memory.h"
#include "Vector.h"

#include <QtGlobal>

#include <spdlog/spdlog.h>

#include <cmath>

namespace {

unsigned int nextPowerOfTwo(unsigned int n)
{
    if (n <= 1)
        return n;
    // 64 bits wide, so doubling past 2^31 cannot wrap to 0 and loop forever; 1000 gives 1024.
    unsigned long long p = 1;
    while (p < n)
        p <<= 1;
    return p > 0x80000000ull ? 0x80000000u : static_cast<unsigned int>(p);
}

} // namespace

Fft64f::~Fft64f()
{
    free();
}

void Fft64f::init(unsigned int n)
{
    // free() keeps the size, so equal sizes alone are not enough: the same n after free() must set
    // up again.
    if (n == m_size && (ready() || m_size == 0))
        return;
    free();
    m_size = nextPowerOfTwo(n);
    m_fft = sigproc::Fft<double>();
    if (!m_fft.init(static_cast<int>(std::min<unsigned int>(m_size, 0x7fffffffu)))) {
        m_status = -1;
        spdlog::debug("{}, line: {}, args: {}", "void Fft64f::init(quint32)", __LINE__, m_size);
        m_size = 0;
        return;
    }
    m_work = sigproc::allocate<Kestrova::complex<double>>(m_size);
    if (!m_work)
        qBadAlloc();
    m_status = 0;
}

void Fft64f::direct(Kestrova::complex<double>* samples)
{
    if (!samples || !ready())
        return;
    m_fft.forward(samples, m_work);
    sigproc::copy(m_work, samples, static_cast<int>(m_size));
}

void Fft64f::invers(Kestrova::complex<double>* samples)
{
    if (!samples || !ready())
        return;
    m_fft.inverse(samples, m_work);
    sigproc::copy(m_work, samples, static_cast<int>(m_size));
}

void Fft64f::process(Kestrova::complex<double>* samples, unsigned int count, FftType type)
{
    if (!samples || count == 0 || count != m_size)
        return;
    if (type == FftDirect)
        direct(samples);
    else
        invers(samples);
}

void Fft64f::free()
{
    sigproc::release(m_work);
    m_work = nullptr;
    m_fft = sigproc::Fft<double>();
}
