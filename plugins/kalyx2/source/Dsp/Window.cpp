/*
 * Fills window tables and multiplies sample blocks by them. init takes a double table from
 * computed(), which searches a process-wide list under a mutex and calls compute() on a miss, then
 * writes it into the object's four buffers; process reads just those buffers. The list is shared
 * by all Window objects while the buffers belong to one object, so a table dropped from the list
 * leaves initialised windows untouched. Before a successful init the size is 0 and process
 * multiplies nothing.
 */
#include "Window.h"

#include "MathConstants.h"
#include "Vector.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// 2*pi*k for k = 1 .. 4; each cosine term is cos(n * (2*pi*k) / (N - 1)).
constexpr double twoPiK[5] = {0.0, sigproc::twoPi, 2.0 * sigproc::twoPi, 3.0 * sigproc::twoPi, 4.0 * sigproc::twoPi};
using sigproc::pi;

// The gain constants 10^(G/20).
constexpr double gainSine = 0.6360628048372603;      // -3.93 dB
constexpr double gainSinc = 0.8413951416451951;      // -1.5 dB
constexpr double gain6dB = 0.5011872336272722;       // -6.0 dB
constexpr double gainHamming = 0.5388898453732869;   // -5.37 dB
constexpr double gainBlackman = 0.41975898399100753; // -7.54 dB
constexpr double gainBH = 0.35850894827655494;       // -8.91 dB
constexpr double gainNuttall = 0.35481338923357547;  // -9.0 dB
constexpr double gainBN = 0.3630780547701013;        // -8.8 dB
constexpr double gainFlatTop = 1.1220184543019633;   // +1.0 dB
constexpr double gainGauss03 = 0.19952623149688797;  // -14.0 dB
constexpr double gainGauss05 = 0.3357376142429546;   // -9.48 dB
constexpr double gainGauss12 = 0.5035006087879048;   // -5.96 dB

// Forms a[0] - a[1]*cos + a[2]*cos - ... with m = size - 1, which must not be 0. Hann at size 5
// gives 0.5 - 0.5 = 0 for n = 0 and 0.5 + 0.5 = 1 for n = 2.
double cosineSum(const double* a, int terms, int n, double m)
{
    double v = a[0];
    double sign = -1.0;
    for (int k = 1; k < terms; ++k) {
        v += sign * a[k] * std::cos(n * twoPiK[k] / m);
        sign = -sign;
    }
    return v;
}

// c is an integer, so at even sizes the peak lies left of the middle: size 8 gives c = 3. Sizes 1
// and 2 give c = 0, where the early return avoids a division by zero.
double gaussian(int n, int size, double sigma)
{
    const int c = (size - 1) / 2;
    if (c == 0)
        return 1.0;
    const double y = (n - c) / (sigma * c);
    return std::exp(-0.5 * y * y);
}

// Computes the window in double precision; size 1 gives the peak value.
void compute(Window::WINDOW type, int size, std::vector<double>& w)
{
    // The rectangular case relies on this fill; the other cases overwrite it. m is 0 at size 1,
    // hence the one-sample branches wherever a division by m would follow.
    w.assign(static_cast<size_t>(size), 1.0);
    const double m = size - 1;
    static const double hann[] = {0.5, 0.5};
    static const double hamming[] = {0.54, 0.46};
    static const double blackman[] = {0.42, 0.5, 0.08};
    static const double blackmanHarris[] = {0.35875, 0.48829, 0.14128, 0.01168};
    // Nuttall's four-term window: its ends are at zero.
    static const double nuttall[] = {0.355768, 0.487396, 0.144232, 0.012604};
    static const double blackmanNuttall[] = {0.3635819, 0.4891775, 0.1365995, 0.0106411};
    static const double flatTop[] = {1.0, 1.93, 1.29, 0.388, 0.032};

    auto cosineWindow = [&](const double* a, int terms, double gain) {
        if (size == 1) {
            // One sample: the middle of the period, where the window peaks.
            double peak = 0.0;
            // In the middle the cosines are cos(k*pi), whose signs cancel the alternating sign in
            // cosineSum, so the peak is the plain sum of the coefficients: 4.64 for the flat top.
            for (int k = 0; k < terms; ++k)
                peak += a[k];
            w[0] = peak / gain;
            return;
        }
        for (int n = 0; n < size; ++n)
            w[n] = cosineSum(a, terms, n, m) / gain;
    };

    switch (type) {
    case Window::SINE:
        for (int n = 0; n < size; ++n)
            w[n] = (size == 1 ? 1.0 : std::sin(n * pi / m)) / gainSine;
        break;
    case Window::SINC:
        // x runs from -1 to 1 without a factor pi, so the ends are sin(1) = 0.8415, about 1 after
        // the gain, and the middle is about 1.19. The test for 0 keeps the middle sample of an odd
        // size from becoming 0 / 0.
        for (int n = 0; n < size; ++n) {
            const double x = size == 1 ? 0.0 : 2.0 * n / m - 1.0;
            w[n] = (x == 0.0 ? 1.0 : std::sin(x) / x) / gainSinc;
        }
        break;
    case Window::TRIANGULAR: {
        if (size == 1) {
            w[0] = 1.0 / gain6dB;
            break;
        }
        // Fills from both ends inwards. Size 5 gives 0, 0.5, 1, 0.5, 0 before the gain; at an even
        // size the last pass rewrites the middle pair, so size 4 gives 0, 1, 1, 0. Size 1 would
        // make h 0, hence the branch above.
        const int h = size / 2;
        double s = 0.0;
        for (int z = 0; z <= h; ++z) {
            w[z] = s / gain6dB;
            w[size - 1 - z] = s / gain6dB;
            s += 1.0 / h;
        }
        break;
    }
    case Window::HANN:
        cosineWindow(hann, 2, gain6dB);
        break;
    case Window::HAMMING:
        cosineWindow(hamming, 2, gainHamming);
        break;
    case Window::BLACKMAN:
        cosineWindow(blackman, 3, gainBlackman);
        break;
    case Window::BLACKMAN_HARRIS:
        cosineWindow(blackmanHarris, 4, gainBH);
        break;
    case Window::NUTTALL:
        cosineWindow(nuttall, 4, gainNuttall);
        break;
    case Window::BLACKMAN_NUTTALL:
        cosineWindow(blackmanNuttall, 4, gainBN);
        break;
    case Window::FLAT_TOP:
        cosineWindow(flatTop, 5, gainFlatTop);
        break;
    case Window::GAUSS_0_3:
        for (int n = 0; n < size; ++n)
            w[n] = gaussian(n, size, 0.3) / gainGauss03;
        break;
    case Window::GAUSS_0_5:
        for (int n = 0; n < size; ++n)
            w[n] = gaussian(n, size, 0.5) / gainGauss05;
        break;
    case Window::GAUSS_1_2:
        for (int n = 0; n < size; ++n)
            w[n] = gaussian(n, size, 1.2) / gainGauss12;
        break;
    case Window::KAISER_3: {
        const double norm = 1.0 / Window::Bessel(3.0);
        for (int n = 0; n < size; ++n) {
            // The magnitude of z stays below 1, so the root is real: size 3 gives z = -0.5, 0,
            // 0.5. Size 1 gives z = 0 and the value 1 without a branch of its own.
            const double z = (2.0 * n + 2.0 - (size + 1.0)) / (size + 1.0);
            w[n] = Window::Bessel(3.0 * std::sqrt(1.0 - z * z)) * norm;
        }
        break;
    }
    default: // rectangular and every number not listed
        break;
    }
}

} // namespace

namespace {

// The windows computed so far, by type and length: the filters of both
// receivers and of the transmitter ask for the same few windows again and
// again (at start-up hundreds of times), and each costs a cosine or more per
// sample. The most recently computed ones are kept, up to the length of
// the largest filter's transform; a window not among them is computed
// again.
std::shared_ptr<const std::vector<double>> computed(Window::WINDOW type, int size)
{
    constexpr size_t kept = 48;
    constexpr int longestKept = 16384;
    // Longer windows bypass both the list and the lock, so a huge table does not stay in memory
    // after its use.
    if (size > longestKept) {
        auto w = std::make_shared<std::vector<double>>();
        compute(type, size, *w);
        return w;
    }
    using Key = std::pair<int, int>;
    static std::mutex lock;
    static std::list<std::pair<Key, std::shared_ptr<const std::vector<double>>>> tables;
    const Key key{static_cast<int>(type), size};
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (auto it = tables.begin(); it != tables.end(); ++it) {
            if (it->first == key) {
                // splice relinks the node without copying. A hit thus moves to the front too, and
                // the back holds the entry unused for longest.
                tables.splice(tables.begin(), tables, it);
                return tables.front().second;
            }
        }
    }
    // Computed without the lock so that other threads are not held up. Two threads missing the
    // same key both compute and insert; the values are equal and the search meets the front entry
    // first.
    auto w = std::make_shared<std::vector<double>>();
    compute(type, size, *w);
    const std::lock_guard<std::mutex> guard(lock);
    tables.emplace_front(key, w);
    // The shared pointer keeps a dropped table alive for a caller still copying from it.
    if (tables.size() > kept)
        tables.pop_back();
    return w;
}

} // namespace

bool Window::init(WINDOW type, int size)
{
    if (size < 1)
        return false;
    // The same window again: the values are in place.
    if (type == m_type && size == m_size)
        return true;
    // Fetched before any member changes, so an exception in here leaves the old window whole.
    // Holding the pointer keeps w valid if another thread pushes the table off the list.
    const std::shared_ptr<const std::vector<double>> table = computed(type, size);
    const std::vector<double>& w = *table;

    m_type = type;
    m_size = size;
    m_values32f.reset(static_cast<size_t>(size));
    m_values32fc.reset(static_cast<size_t>(size));
    m_values64f.reset(static_cast<size_t>(size));
    m_values64fc.reset(static_cast<size_t>(size));
    for (int n = 0; n < size; ++n) {
        m_values64f[n] = w[n];
        m_values64fc[n] = COMPLEX{w[n], 0.0};
        m_values32f[n] = static_cast<float>(w[n]);
        m_values32fc[n] = COMPLEX32{static_cast<float>(w[n]), 0.0f};
    }
    return true;
}

// The limit keeps the read inside the table; samples past it stay unwindowed.
void Window::process(float* data, int count) const
{
    sigproc::mul(m_values32f.data(), data, std::min(count, m_size));
}

void Window::process(double* data, int count) const
{
    sigproc::mul(m_values64f.data(), data, std::min(count, m_size));
}

// The real table serves complex data as well: both parts are scaled alike, which keeps the phase.
void Window::process(COMPLEX32* data, int count) const
{
    sigproc::mul(m_values32f.data(), data, std::min(count, m_size));
}

void Window::process(COMPLEX* data, int count) const
{
    sigproc::mul(m_values64f.data(), data, std::min(count, m_size));
}

// Sums ((x/2)^k / k!)^2, where factorial[k - 1] holds k!. x = 2 gives 1 + 1 + 0.25 + 0.0278 + ...
// = 2.2796. The fixed number of terms suits small arguments such as the Kaiser window's, which
// reach 3.
double Window::Bessel(double x)
{
    static const double factorial[] = {1.0, 2.0, 6.0, 24.0, 120.0, 720.0, 5040.0, 40320.0, 362880.0};
    double sum = 1.0;
    double power = 1.0;
    for (int k = 1; k <= 9; ++k) {
        power *= x / 2.0;
        const double term = power / factorial[k - 1];
        sum += term * term;
    }
    return sum;
}

// Each term follows from the last by the factor ((x/2)/k)^2, so no growing factorial is formed. x
// = 0 makes the first term 0, and the loop ends after one pass with 1.
double Window::Izero(double x)
{
    double sum = 1.0;
    double term = 1.0;
    int k = 1;
    do {
        const double f = (x / 2.0) / k;
        term *= f * f;
        sum += term;
        ++k;
    } while (term >= sum * 1e-9);
    return sum;
}
