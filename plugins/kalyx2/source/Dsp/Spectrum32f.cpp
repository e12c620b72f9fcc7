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
    if (!m_fft.init(size)) {
        qWarning() << "bool Spectrum32f::init(int, bool, Window::WINDOW)" << "(" << size << "): "
                   << "FFT plan failed";
        m_fftSize = 0;
        return false;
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
    sigproc::copy(data, m_input.data(), count);
    m_window.process(m_input.data(), count);
    m_fft.forward(m_input.data(), m_output.data());
    sigproc::magnitude(m_output.data(), m_magnitudes.data(), count);
    sigproc::addScalar(m_magnitudes.data(), 1e-10f, count);
    const int half = count / 2;
    sigproc::log10(m_magnitudes.data() + half, out, half);
    sigproc::log10(m_magnitudes.data(), out + half, half);
    sigproc::scale(out, 20.0f, count);
    return true;
}
