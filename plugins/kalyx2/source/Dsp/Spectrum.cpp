#include "Spectrum.h"

#include "Vector.h"

#include <QDebug>

Spectrum::Spectrum() = default;

bool Spectrum::init(int size, bool useWindow, Window::WINDOW type)
{
    if (size < 2 || (size & (size - 1)) != 0) {
        qWarning() << "Spectrum::init(" << size << ") :" << "Size isn't pow 2!";
        return false;
    }
    if (size <= 8 || size > capacity) {
        qWarning() << "Spectrum::init(" << size << ") :" << "Size incorrect!";
        return false;
    }
    SpinLocker locker(m_lock);
    m_useWindow = useWindow;
    m_fftSize = size;
    // Working buffers of the transform's own size (a spectrum of the largest
    // size is rare, and many filters hold one).
    if (m_input.size() != static_cast<size_t>(size)) {
        m_input.reset(static_cast<size_t>(size));
        m_output.reset(static_cast<size_t>(size));
        m_magnitudes.reset(static_cast<size_t>(size));
    }
    if (!m_window.init(type, size)) {
        qWarning() << "bool Spectrum::init(int, bool, Window::WINDOW)" << "(" << size << ") :"
                   << "Window.init() - error!";
        m_fftSize = 0;
        return false;
    }
    if (!m_fft.init(size)) {
        qWarning() << "bool Spectrum::init(int, bool, Window::WINDOW)" << "(" << size << "): "
                   << "FFT plan failed";
        m_fftSize = 0;
        return false;
    }
    if (m_scaledWindow.size() < static_cast<size_t>(size))
        m_scaledWindow.reset(static_cast<size_t>(size));
    sigproc::copy(m_window.values64f(), m_scaledWindow.data(), size);
    sigproc::scale(m_scaledWindow.data(), 1.0 / size, size);
    return true;
}

bool Spectrum::dFft(COMPLEX* data, int count)
{
    if (data == nullptr || count != m_fftSize || count == 0) {
        qWarning() << "bool Spectrum::dFft(COMPLEX *, int)" << __LINE__ << "(" << data << "," << count
                   << "): Input parameters - error!";
        return false;
    }
    SpinLocker locker(m_lock);
    // One pass besides the transform on an aligned array: the scaled
    // window into the work buffer and the transform back into the caller's
    // array, or without a window the transform into the work buffer and the
    // scale back. An unaligned array goes through the aligned work buffers
    // (the vector plans need them).
    const bool aligned = m_fft.isAligned(data);
    if (m_useWindow)
        sigproc::mul(m_scaledWindow.data(), data, m_input.data(), count);
    else if (!aligned)
        sigproc::scale(data, m_input.data(), 1.0 / count, count);
    if (m_useWindow || !aligned) {
        m_fft.forwardUnscaled(m_input.data(), aligned ? data : m_output.data());
        if (!aligned)
            sigproc::copy(m_output.data(), data, count);
    } else {
        m_fft.forwardUnscaled(data, m_output.data());
        sigproc::scale(m_output.data(), data, 1.0 / count, count);
    }
    return true;
}

bool Spectrum::iFft(COMPLEX* data, int count)
{
    if (data == nullptr || count != m_fftSize || count == 0) {
        qWarning() << "bool Spectrum::iFft(COMPLEX *, int)" << __LINE__ << "(" << data << "," << count
                   << "): Input parameters - error!";
        return false;
    }
    SpinLocker locker(m_lock);
    m_fft.inverse(data, m_output.data());
    sigproc::copy(m_output.data(), data, count);
    return true;
}

bool Spectrum::magnitude(COMPLEX* data, REAL* out, int count)
{
    if (data == nullptr || out == nullptr || count != m_fftSize || count == 0) {
        qWarning() << "bool Spectrum::magnitude(COMPLEX *, REAL *, int)" << __LINE__ << "(" << data << ","
                   << out << "," << count << "): Input parameters - error!";
        return false;
    }
    SpinLocker locker(m_lock);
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
