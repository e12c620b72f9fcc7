#include "QRingBuffer64fc.h"

#include <algorithm>
#include <cstring>

namespace Kestrova {

QRingBuffer64fc::QRingBuffer64fc(QObject* parent) : QObject(parent) {}

void QRingBuffer64fc::resize(unsigned n)
{
    SpinLocker locker(lock);
    if (n == capacity)
        return;
    unsigned c = 0;
    if (n > 0) {
        c = 1;
        while (c < n)
            c <<= 1;
    }
    buffer.assign(c, Kestrova::complex<double>{0.0, 0.0});
    capacity = c;
    mask = c == 0 ? 0 : c - 1;
    readPos = writePos = count = 0;
    free = capacity;
    m_readyLevel = std::min(m_readyLevel, static_cast<int>(capacity / 2));
}

void QRingBuffer64fc::clear()
{
    SpinLocker locker(lock);
    readPos = writePos = count = 0;
    free = capacity;
}

void QRingBuffer64fc::setReadyLevel(int samples)
{
    SpinLocker locker(lock);
    m_readyLevel = std::clamp(samples, 0, static_cast<int>(capacity / 2));
}

bool QRingBuffer64fc::write(const Kestrova::complex<double>* data, unsigned n)
{
    if (data == nullptr || n == 0)
        return false;
    bool ready = false;
    {
        SpinLocker locker(lock);
        if (n > free)
            return false;
        const unsigned first = std::min(n, capacity - writePos);
        std::memcpy(buffer.data() + writePos, data, first * sizeof(*data));
        if (n > first)
            std::memcpy(buffer.data(), data + first, (n - first) * sizeof(*data));
        writePos = (writePos + n) & mask;
        free -= n;
        count += n;
        ready = count >= static_cast<unsigned>(m_readyLevel);
    }
    if (ready)
        emit readyRead();
    return true;
}

bool QRingBuffer64fc::read(Kestrova::complex<double>* out, unsigned n)
{
    if (out == nullptr || n == 0)
        return false;
    SpinLocker locker(lock);
    if (n > count)
        return false;
    const unsigned first = std::min(n, capacity - readPos);
    std::memcpy(out, buffer.data() + readPos, first * sizeof(*out));
    if (n > first)
        std::memcpy(out + first, buffer.data(), (n - first) * sizeof(*out));
    readPos = (readPos + n) & mask;
    count -= n;
    free += n;
    return true;
}

unsigned QRingBuffer64fc::stored()
{
    SpinLocker locker(lock);
    return count;
}

} // namespace Kestrova
