/*
 * Computes window tables and multiplies them into sample blocks. windowValue() takes the plain
 * shape from raw() and divides it by the gain from gainDb(); the classes store a whole table in
 * init() and apply it in process(). A block must have exactly the table's length, which can be
 * larger than the one asked for because of the minimum. The float and double classes work alike
 * but have different minimum lengths, and callers depend on that.
 */
#include "Window.h"

#include "MathConstants.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace Dsp {

namespace {

// The gain each window is divided by, dB; NaN: not divided.
double gainDb(int type)
{
    switch (type) {
    case Sine: return -3.93;
    case Sinc: return -1.5;
    case Triangle: return -6.0;
    case Hann: return -6.0;
    case Hamming: return -5.37;
    case Blackman: return -7.54;
    case BlackmanHarris: return -8.91;
    case Nuttall: return -9.0;
    case BlackmanNuttall: return -8.8;
    case FlatTop: return 1.0;
    case Gauss03: return -14.0;
    case Gauss05: return -9.48;
    case Gauss12: return -5.96;
    default: return std::nan("");
    }
}

double cosines(int i, int n, double a0, double a1, double a2, double a3, double a4)
{
    // Dividing by n - 1 puts the first and last points on the window's two ends, so n must be at
    // least 2. Hann gives 0 at i = 0 and 1 halfway, where x is pi.
    const double x = sigproc::twoPi * i / double(n - 1);
    return a0 - a1 * std::cos(x) + a2 * std::cos(2.0 * x) - a3 * std::cos(3.0 * x) + a4 * std::cos(4.0 * x);
}

double raw(int type, int i, int n)
{
    // A single point would make n - 1 zero in the formulas below.
    if (n < 2)
        return 1.0;
    switch (type) {
    case Sine:
        return std::sin(sigproc::pi * i / double(n - 1));
    case Sinc: {
        // x runs from -1 to 1, so the ends are sin(1), about 0.841; x is 0 at the middle point of
        // an odd n.
        const double x = 2.0 * i / double(n - 1) - 1.0;
        return x == 0.0 ? 1.0 : std::sin(x) / x;
    }
    case Triangle: {
        // w[k] = w[n-1-k] = k / (n/2), k ascending: for an even n the upper
        // of the two writes of each middle point is the last.
        const int half = n / 2;
        // The last match wins: for n = 4, half is 2 and point 1 gets 0.5 at k = 1, then 1 at k =
        // 2, so the window is 0, 1, 1, 0.
        double value = 0.0;
        for (int k = 0; k <= half; ++k)
            if (k == i || n - 1 - k == i)
                value = double(k) / double(half);
        return value;
    }
    case Hann: return cosines(i, n, 0.5, 0.5, 0.0, 0.0, 0.0);
    case Hamming: return cosines(i, n, 0.54, 0.46, 0.0, 0.0, 0.0);
    case Blackman: return cosines(i, n, 0.42, 0.5, 0.08, 0.0, 0.0);
    case BlackmanHarris: return cosines(i, n, 0.35875, 0.48829, 0.14128, 0.01168, 0.0);
    case Nuttall: return cosines(i, n, 0.355768, 0.487396, 0.144232, 0.012604, 0.0);
    case BlackmanNuttall: return cosines(i, n, 0.3635819, 0.4891775, 0.1365995, 0.0106411, 0.0);
    case FlatTop: return cosines(i, n, 1.0, 1.93, 1.29, 0.388, 0.032);
    case Gauss03:
    case Gauss05:
    case Gauss12: {
        // An even n puts the peak on the lower of the two middle points: n = 4 gives m = 1. For n
        // = 2 both m and sigma are 0, and the branch below returns 1 and 0 instead of dividing by
        // 0.
        const double m = std::floor((n - 1) / 2.0);
        const double part = type == Gauss03 ? 0.3 : type == Gauss05 ? 0.5 : 1.2;
        const double sigma = part * m;
        if (sigma == 0.0)
            return i == int(m) ? 1.0 : 0.0;
        const double x = (i - m) / sigma;
        return std::exp(-0.5 * x * x);
    }
    default:
        return 1.0;
    }
}

} // namespace

double windowValue(int type, int i, int n)
{
    const double g = gainDb(type);
    const double w = raw(type, i, n);
    // A negative gain raises the window: Hann's -6 dB divides by about 0.501, so a peak of 1
    // becomes about 1.995.
    return std::isnan(g) ? w : w / std::pow(10.0, g / 20.0);
}

void windowValues(int type, int n, std::vector<double>& out)
{
    // A negative n gives an empty vector.
    out.assign(size_t(std::max(n, 0)), 0.0);
    for (int i = 0; i < n; ++i)
        out[size_t(i)] = windowValue(type, i, n);
}

// ---- float ----

void Window32::init(int length, int type)
{
    // A new type at the present length needs free() first. The test uses the length asked for, so
    // init(1) builds its 2 points anew each time.
    if (length == m_length)
        return;
    free();
    m_length = std::max(length, minimumLength);
    std::vector<double> values;
    windowValues(type, m_length, values);
    m_window.assign(values.begin(), values.end());
    m_re.assign(size_t(m_length), 0.0f);
    m_im.assign(size_t(m_length), 0.0f);
}

bool Window32::check(const void* samples, int length, const char* signature) const
{
    if (!samples || length == 0) {
        qWarning().noquote() << signature << __LINE__ << " (pSrcDst == NULL) || (lenght == 0) ";
        return false;
    }
    // Equal lengths also keep the indexes inside the window and work arrays. m_length is 0 or at
    // least 2, so a negative length is refused here too.
    if (length != m_length) {
        qWarning().noquote() << signature << __LINE__ << " mLenght != lenght ";
        return false;
    }
    return true;
}

void Window32::process(REAL32* samples, int length)
{
    if (!check(samples, length, "void Dsp::Window32::process(REAL32 *, int)"))
        return;
    for (int i = 0; i < length; ++i)
        samples[i] *= m_window[size_t(i)];
}

void Window32::process(COMPLEX32* samples, int length)
{
    if (!check(samples, length, "void Dsp::Window32::process(COMPLEX32 *, int)"))
        return;
    for (int i = 0; i < length; ++i) {
        // The products pass through the object's work arrays, so one object cannot serve two calls
        // at the same time.
        m_re[size_t(i)] = samples[i].re * m_window[size_t(i)];
        m_im[size_t(i)] = samples[i].im * m_window[size_t(i)];
    }
    for (int i = 0; i < length; ++i)
        samples[i] = {m_re[size_t(i)], m_im[size_t(i)]};
}

void Window32::free()
{
    // With the length at 0, the next init() of a non-zero length builds a new window.
    m_length = 0;
    m_window.clear();
    m_re.clear();
    m_im.clear();
}

// ---- double ----

void Window64::init(int length, int type)
{
    if (length == m_length)
        return;
    free();
    // init(20) makes 32 points, and process() then refuses a block of 20. FastFir meets this with
    // 16 to 31 taps and goes on with unwindowed ones.
    m_length = std::max(length, minimumLength);
    windowValues(type, m_length, m_window);
    m_re.assign(size_t(m_length), 0.0);
    m_im.assign(size_t(m_length), 0.0);
}

void Window64::process(COMPLEX* samples, int length)
{
    static const char* const signature = "void Dsp::Window64::process(COMPLEX *, int)";
    if (!samples || length == 0) {
        qWarning().noquote() << signature << __LINE__ << " (pSrcDst == NULL) || (lenght == 0) ";
        return;
    }
    if (length != m_length) {
        qWarning().noquote() << signature << __LINE__ << " mLenght != lenght ";
        return;
    }
    for (int i = 0; i < length; ++i) {
        m_re[size_t(i)] = samples[i].re * m_window[size_t(i)];
        m_im[size_t(i)] = samples[i].im * m_window[size_t(i)];
    }
    for (int i = 0; i < length; ++i)
        samples[i] = {m_re[size_t(i)], m_im[size_t(i)]};
}

void Window64::free()
{
    m_length = 0;
    m_window.clear();
    m_re.clear();
    m_im.clear();
}

} // namespace Dsp
