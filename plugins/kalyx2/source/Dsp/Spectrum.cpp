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
    if (m_useWindow) {
        sigproc::copy(data, m_input.data(), count);
        m_window.process(m_input.data(), count);
        m_fft.forward(m_input.data(), m_output.data());
    } else {
        m_fft.forward(data, m_output.data());
    }
    sigproc::copy(m_output.data(), data, count);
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
    sigproc::copy(data, m_input.data(), count);
    m_window.process(m_input.data(), count);
    m_fft.forward(m_input.data(), m_output.data());
    sigproc::magnitude(m_output.data(), m_magnitudes.data(), count);
    sigproc::addScalar(m_magnitudes.data(), 1e-10, count);
    // Zero frequency to the middle: the upper half (negative frequencies)
    // goes first.
    const int half = count / 2;
    sigproc::log10(m_magnitudes.data() + half, out, half);
    sigproc::log10(m_magnitudes.data(), out + half, half);
    sigproc::scale(out, 20.0, count);
    return true;
}
