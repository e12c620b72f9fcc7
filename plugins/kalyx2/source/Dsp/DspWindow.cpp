#include "DspWindow.h"

#include "MathConstants.h"
#include "Vector.h"

#include <QDebug>

#include <cmath>

namespace {

using sigproc::pi;
constexpr double twoPiK[5] = {0.0, sigproc::twoPi, 2.0 * sigproc::twoPi, 3.0 * sigproc::twoPi, 4.0 * sigproc::twoPi};

// G / 20 of the gain constants of types 1 .. 13, held in single precision.
constexpr float gainExponent[14] = {0.0f,     -0.1965f, -0.075f, -0.3f, -0.3f,  -0.2685f, -0.377f,
                                    -0.4455f, -0.45f,   -0.44f,  0.05f, -0.7f,  -0.474f,  -0.298f};

float divisor(int type)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(gainExponent[type])));
}

} // namespace

float DspWindow::fromDb(float db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

void DspWindow::calc(float* values, int size, Window type)
{
    if (values == nullptr || size < 1 || type < 0 || type > GAUSS_1_2)
        return;
    if (type == RECTANGULAR) {
        for (int n = 0; n < size; ++n)
            values[n] = 1.0f;
        return;
    }
    const float d = divisor(type);
    const double m = static_cast<float>(size - 1);
    static const double hann[] = {0.5, 0.5};
    static const double hamming[] = {0.54, 0.46};
    static const double blackman[] = {0.42, 0.5, 0.08};
    static const double blackmanHarris[] = {0.35875, 0.48829, 0.14128, 0.01168};
    static const double nuttall[] = {0.355768, 0.487396, 0.144232, 0.012604};
    static const double blackmanNuttall[] = {0.3635819, 0.4891775, 0.1365995, 0.0106411};
    static const double flatTop[] = {1.0, 1.93, 1.29, 0.388, 0.032};

    auto cosine = [&](const double* a, int terms) {
        for (int n = 0; n < size; ++n) {
            double v = a[0];
            double sign = -1.0;
            for (int k = 1; k < terms; ++k) {
                // One sample sits at the middle of the period.
                v += sign * a[k] * (size == 1 ? std::cos(pi * k) : std::cos(n * twoPiK[k] / m));
                sign = -sign;
            }
            values[n] = static_cast<float>(v / d);
        }
    };
    auto gauss = [&](double sigma) {
        const int c = (size - 1) / 2;
        for (int n = 0; n < size; ++n) {
            const double y = c == 0 ? 0.0 : (n - c) / (sigma * c);
            values[n] = static_cast<float>(std::exp(-0.5 * y * y) / d);
        }
    };

    switch (type) {
    case SINE:
        for (int n = 0; n < size; ++n)
            values[n] = static_cast<float>((size == 1 ? 1.0 : std::sin(n * pi / m)) / d);
        break;
    case SINC:
        for (int n = 0; n < size; ++n) {
            const double x = size == 1 ? 0.0 : 2.0 * n / m - 1.0;
            values[n] = static_cast<float>((x == 0.0 ? 1.0 : std::sin(x) / x) / d);
        }
        break;
    case TRIANGULAR: {
        if (size == 1) {
            values[0] = 1.0f / d;
            break;
        }
        const int h = size / 2;
        float s = 0.0f;
        for (int z = 0; z <= h; ++z) {
            values[z] = s / d;
            values[size - 1 - z] = s / d;
            s += 1.0f / static_cast<float>(h);
        }
        break;
    }
    case HANN:
        cosine(hann, 2);
        break;
    case HAMMING:
        cosine(hamming, 2);
        break;
    case BLACKMAN:
        cosine(blackman, 3);
        break;
    case BLACKMAN_HARRIS:
        cosine(blackmanHarris, 4);
        break;
    case NUTTALL:
        cosine(nuttall, 4);
        break;
    case BLACKMAN_NUTTALL:
        cosine(blackmanNuttall, 4);
        break;
    case FLAT_TOP:
        cosine(flatTop, 5);
        break;
    case GAUSS_0_3:
        gauss(0.3);
        break;
    case GAUSS_0_5:
        gauss(0.5);
        break;
    case GAUSS_1_2:
        gauss(1.2);
        break;
    default:
        break;
    }
}

void DspWindow::rebuild()
{
    m_values.reset(static_cast<std::size_t>(m_size));
    m_re.reset(static_cast<std::size_t>(m_size));
    m_im.reset(static_cast<std::size_t>(m_size));
    calc(m_values.data(), m_size, m_type);
}

void DspWindow::setWindow(Window type, int size)
{
    if (size < 1 || (type == m_type && size == m_size))
        return;
    m_type = type;
    m_size = size;
    rebuild();
}

void DspWindow::setWindow(Window type)
{
    if (type == m_type || m_size < 1)
        return;
    m_type = type;
    calc(m_values.data(), m_size, m_type);
}

void DspWindow::setSize(int size)
{
    if (size < 1 || size == m_size)
        return;
    m_size = size;
    rebuild();
}

bool DspWindow::process(REAL32* data, int len)
{
    if (data == nullptr || len <= 0) {
        qWarning() << "bool DspWindow::process(REAL32 *, int)" << __LINE__ << "Incorrect input parameters!";
        return false;
    }
    if (len != m_size) {
        qWarning() << "bool DspWindow::process(REAL32 *, int)" << __LINE__ << "Incorrect input length!";
        return false;
    }
    sigproc::mul(m_values.data(), data, len);
    return true;
}

bool DspWindow::process(COMPLEX32* data, int len)
{
    if (data == nullptr || len <= 0) {
        qWarning() << "bool DspWindow::process(COMPLEX32 *, int)" << __LINE__ << "Incorrect input parameters!";
        return false;
    }
    if (len != m_size) {
        qWarning() << "bool DspWindow::process(COMPLEX32 *, int)" << __LINE__ << "Incorrect input length!";
        return false;
    }
    sigproc::split(data, m_re.data(), m_im.data(), len);
    sigproc::mul(m_values.data(), m_re.data(), len);
    sigproc::mul(m_values.data(), m_im.data(), len);
    sigproc::join(m_re.data(), m_im.data(), data, len);
    return true;
}
