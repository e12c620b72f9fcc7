#include "Spectrum32f.h"

#include "Vector.h"

#include <QDebug>

Spectrum32f::Spectrum32f() : m_input(capacity), m_output(capacity), m_magnitudes(capacity) {}

bool Spectrum32f::init(int size, bool useWindow, Window::WINDOW type)
{
    if (size < 9 || size > capacity || (size & (size - 1)) != 0)
        return false;
    m_useWindow = useWindow;
    m_fftSize = size;
    if (!m_window.init(type, size)) {
        qWarning() << "bool Spectrum32f::init(int, bool, Window::WINDOW)" << "(" << size << ") :"
                   << "Window.init() - error!";
        m_fftSize = 0;
        return false;
    }
    // The panorama's spectrum is set up with the device, at start, and
    // transforms only once the radio runs (on the task pool): its plans are
    // made then, so that measuring them does not hold up the start.
    if (!m_fft.initAtFirstUse(size)) {
        qWarning() << "bool Spectrum32f::init(int, bool, Window::WINDOW)" << "(" << size << "): "
                   << "FFT plan failed";
        m_fftSize = 0;
        return false;
    }
    if (m_scaledWindow.size() < static_cast<size_t>(size))
        m_scaledWindow.reset(static_cast<size_t>(size));
    sigproc::copy(m_window.values32f(), m_scaledWindow.data(), size);
    sigproc::scale(m_scaledWindow.data(), 1.0f / size, size);
    if (m_scaledWindowParts.size() < 2 * static_cast<size_t>(size))
        m_scaledWindowParts.reset(2 * static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        m_scaledWindowParts.data()[2 * i] = m_scaledWindow.data()[i];
        m_scaledWindowParts.data()[2 * i + 1] = m_scaledWindow.data()[i];
    }
    return true;
}

bool Spectrum32f::dFft(COMPLEX32* data, int count)
{
    if (data == nullptr || count != m_fftSize || count == 0) {
        qWarning() << "bool Spectrum32f::dFft(COMPLEX32 *, int)" << __LINE__ << "(" << data << "," << count
                   << "): Input parameters - error!";
        return false;
    }
    // One pass besides the transform on an aligned array: the scaled
    // window into the work buffer and the transform back into the caller's
    // array, or without a window the transform into the work buffer and the
    // scale back. An unaligned array goes through the aligned work buffers
    // (the vector plans need them).
    const bool aligned = m_fft.isAligned(data);
    if (m_useWindow)
        sigproc::mul(m_scaledWindow.data(), data, m_input.data(), count);
    else if (!aligned)
        sigproc::scale(data, m_input.data(), 1.0f / count, count);
    if (m_useWindow || !aligned) {
        m_fft.forwardUnscaled(m_input.data(), aligned ? data : m_output.data());
        if (!aligned)
            sigproc::copy(m_output.data(), data, count);
    } else {
        m_fft.forwardUnscaled(data, m_output.data());
        sigproc::scale(m_output.data(), data, 1.0f / count, count);
    }
    return true;
}

bool Spectrum32f::dFft(const COMPLEX* in, COMPLEX32* out, int count)
{
    if (in == nullptr || out == nullptr || count != m_fftSize || count == 0) {
        qWarning() << "bool Spectrum32f::dFft(const COMPLEX *, COMPLEX32 *, int)" << __LINE__ << "(" << in << ","
                   << out << "," << count << "): Input parameters - error!";
        return false;
    }
    COMPLEX32* work = m_input.data();
    if (m_useWindow)
        sigproc::convertScaledParts(in, m_scaledWindowParts.data(), work, count);
    else
        sigproc::convertScaled(in, 1.0f / count, work, count);
    if (m_fft.isAligned(out)) {
        m_fft.forwardUnscaled(work, out);
    } else {
        m_fft.forwardUnscaled(work, m_output.data());
        sigproc::copy(m_output.data(), out, count);
    }
    return true;
}

bool Spectrum32f::dFftPrepared(const COMPLEX32* in, COMPLEX32* out, int count)
{
    if (in == nullptr || out == nullptr || count != m_fftSize || count == 0) {
        qWarning() << "bool Spectrum32f::dFftPrepared(const COMPLEX32 *, COMPLEX32 *, int)" << __LINE__ << "(" << in
                   << "," << out << "," << count << "): Input parameters - error!";
        return false;
    }
    // Out of place, so the input is kept (FFTW's complex transforms
    // preserve the input of an out-of-place plan).
    if (m_fft.isAligned(in) && m_fft.isAligned(out)) {
        m_fft.forwardUnscaled(in, out);
    } else {
        sigproc::copy(in, m_input.data(), count);
        m_fft.forwardUnscaled(m_input.data(), m_output.data());
        sigproc::copy(m_output.data(), out, count);
    }
    return true;
}

bool Spectrum32f::iFft(COMPLEX32* data, int count)
{
    if (data == nullptr || count != m_fftSize || count == 0) {
        qWarning() << "bool Spectrum32f::iFft(COMPLEX32 *, int)" << __LINE__ << "(" << data << "," << count
                   << "): Input parameters - error!";
        return false;
    }
    m_fft.inverse(data, m_output.data());
    sigproc::copy(m_output.data(), data, count);
    return true;
}

bool Spectrum32f::magnitude(COMPLEX32* data, REAL32* out, int count)
{
    if (data == nullptr || out == nullptr || count != m_fftSize || count == 0) {
        qWarning() << "bool Spectrum32f::magnitude(COMPLEX32 *, REAL32 *, int)" << __LINE__ << "(" << data
                   << "," << out << "," << count << "): Input parameters - error!";
        return false;
    }
    sigproc::mul(m_scaledWindow.data(), data, m_input.data(), count);
    m_fft.forwardUnscaled(m_input.data(), m_output.data());
    sigproc::magnitude(m_output.data(), m_magnitudes.data(), count);
    // Zero frequency to the middle: the upper half (negative frequencies)
    // goes first.
    const int half = count / 2;
    sigproc::decibels(m_magnitudes.data() + half, out, 20, 1e-10, half);
    sigproc::decibels(m_magnitudes.data(), out + half, 20, 1e-10, half);
    return true;
}
