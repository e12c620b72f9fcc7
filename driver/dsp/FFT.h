#pragma once

#include "DspTypes.h"
#include "Fft.h"

namespace Dsp {

// In-place complex FFT of one power-of-two length (2 to 16384 points) on the
// program's FFT layer: the forward transform divides by the length, the
// inverse does not scale. FFT32 and FFT64 differ only in float and double.
template <typename T>
class FftOf
{
public:
    using Sample = Kestrova::complex<T>;

    FftOf() = default;
    virtual ~FftOf() { free(); }
    FftOf(const FftOf&) = delete;
    FftOf& operator=(const FftOf&) = delete;

    // Nothing when n is the present length. A length below 2 or not a power
    // of two is raised to the next power of two; a length the layer cannot
    // transform leaves length() 0 with a warning.
    void init(int n);
    // In place, when samples is set and n equals the (non-zero) length;
    // type Direct forward, others inverse. Otherwise a warning.
    void process(Sample* samples, int n, FftType type);
    void direct(Sample* samples);
    void invers(Sample* samples);
    void free();

    int length() const { return m_length; }
    // 0, or the last failure (-1).
    int status() const { return m_status; }

protected:
    // "void Dsp::FFT32::init(int)" and so on.
    virtual const char* initSignature() const = 0;
    virtual const char* processSignature() const = 0;

private:
    bool ready() const { return m_work && m_length > 0 && m_fft.size() == m_length; }

    sigproc::Fft<T> m_fft;
    Sample* m_work = nullptr;
    int m_length = 0;
    int m_status = 0;
};

class FFT32 : public FftOf<float>
{
protected:
    const char* initSignature() const override { return "void Dsp::FFT32::init(int)"; }
    const char* processSignature() const override
    {
        return "void Dsp::FFT32::process(COMPLEX32 *, int, Dsp::FftType)";
    }
};

class FFT64 : public FftOf<double>
{
protected:
    const char* initSignature() const override { return "void Dsp::FFT64::init(int)"; }
    const char* processSignature() const override
    {
        return "void Dsp::FFT64::process(COMPLEX *, int, Dsp::FftType)";
    }
};

extern template class FftOf<float>;
extern template class FftOf<double>;

} // namespace Dsp
