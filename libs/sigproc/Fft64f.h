#pragma once

#include "Complex.h"
#include "Fft.h"

// An in-place complex FFT of double samples, of one power-of-two size. The
// forward transform divides by the size, the inverse does not scale.
class Fft64f
{
public:
    enum FftType { FftDirect = 0, FftInverse = 1 };

    Fft64f() = default;
    ~Fft64f();
    Fft64f(const Fft64f&) = delete;
    Fft64f& operator=(const Fft64f&) = delete;

    // Sets up the transform for n raised to a power of two (0 and 1 stay).
    // A size that cannot be set up leaves size() 0 and logs a debug line.
    void init(unsigned int n);
    // In place, size() samples; nothing when no transform is set up.
    void direct(Kestrova::complex<double>* samples);
    void invers(Kestrova::complex<double>* samples);
    // In place, when samples is not null and count equals size().
    void process(Kestrova::complex<double>* samples, unsigned int count, FftType type);
    // Releases the transform and its buffer; size() stays.
    void free();

    unsigned int size() const { return m_size; }
    int status() const { return m_status; }

private:
    bool ready() const { return m_work && m_fft.size() > 0 && unsigned(m_fft.size()) == m_size; }

    sigproc::Fft<double> m_fft;
    Kestrova::complex<double>* m_work = nullptr;
    unsigned int m_size = 0;
    int m_status = 0;
};
