#pragma once

#include "Complex.h"
#include "SpinLock.h"

#include <QObject>

#include <vector>

namespace Kestrova {

// The ring of one receiver's demodulated audio: like RingBuffer, for
// complex<double> samples, and it announces data with readyRead() after a
// write that leaves at least readyLevel samples stored (every successful
// write while readyLevel is 0). The signal is emitted on the writer's thread,
// after the lock is released.
class QRingBuffer64fc : public QObject
{
    Q_OBJECT

public:
    explicit QRingBuffer64fc(QObject* parent = nullptr);

    // When n differs from the capacity: capacity = the smallest power of two
    // not below n, the ring emptied (positions 0), readyLevel limited to half
    // the capacity.
    void resize(unsigned n);
    void clear();
    // samples: 0 .. capacity / 2 (clamped).
    void setReadyLevel(int samples);
    int readyLevel() const { return m_readyLevel; }

    // Stores all n samples, or none (false) when data is null, n is 0 or
    // fewer than n places are free.
    bool write(const Kestrova::complex<double>* data, unsigned n);
    // Takes exactly n samples, or none (false) when fewer are stored.
    bool read(Kestrova::complex<double>* out, unsigned n);

    unsigned stored();

    unsigned capacity = 0;
    unsigned readPos = 0;
    unsigned writePos = 0;
    unsigned mask = 0;
    unsigned count = 0;
    unsigned free = 0;
    std::vector<Kestrova::complex<double>> buffer;
    SpinLock lock;

signals:
    void readyRead();

private:
    int m_readyLevel = 0;
};

} // namespace Kestrova
