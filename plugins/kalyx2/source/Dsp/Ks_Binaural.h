#pragma once

#include "Complex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Kestrova {
namespace CppDsp {

// Pseudo-stereo: delays the second component (im, the right channel) of
// every sample by a fixed time and leaves the first unchanged, so a mono
// signal copied to both components is heard from one side. Off at
// construction; switching it on or off empties the delay line. Not locked.
template <typename T>
class Ks_Binaural
{
public:
    using Sample = Kestrova::complex<T>;

    Ks_Binaural() : m_fifoIm(static_cast<size_t>(m_delaySamples), T(0)) {}

    // When the state changes: stores it and empties the delay line.
    void setEnabled(bool state)
    {
        if (state == m_enabled)
            return;
        m_enabled = state;
        std::fill(m_fifoIm.begin(), m_fifoIm.end(), T(0));
        m_position = 0;
    }
    bool enabled() const { return m_enabled; }
    // rate: Hz, above 0 (others are ignored); keeps the delay time.
    void setSampleRate(double rate)
    {
        if (!(rate > 0.0) || !std::isfinite(rate))
            return;
        m_sampleRate = rate;
        setDelay(m_delay);
    }
    // ms: 0 .. 20 (clamped); the delay line restarts from silence.
    void setDelay(double ms)
    {
        m_delay = std::clamp(ms, 0.0, 20.0);
        m_delaySamples = static_cast<uint64_t>(m_delay * 0.001 * m_sampleRate);
        m_fifoIm.assign(static_cast<size_t>(m_delaySamples), T(0));
        m_position = 0;
    }

    // Processes n samples in place; nothing while off.
    void process(Sample* x, unsigned long n)
    {
        if (!m_enabled || x == nullptr || m_fifoIm.empty())
            return;
        T* line = m_fifoIm.data();
        const size_t length = m_fifoIm.size();
        size_t p = m_position;
        for (unsigned long i = 0; i < n; ++i) {
            const T oldest = line[p];
            line[p] = x[i].im;
            x[i].im = oldest;
            if (++p == length)
                p = 0;
        }
        m_position = p;
    }

    double sampleRate() const { return m_sampleRate; }
    double delay() const { return m_delay; }
    uint64_t delaySamples() const { return m_delaySamples; }

private:
    bool m_enabled = false;
    double m_sampleRate = 48000.0;
    double m_delay = 16.0;
    uint64_t m_delaySamples = 768;
    // The second components still to come out, oldest at m_position.
    std::vector<T> m_fifoIm;
    size_t m_position = 0;
};

extern template class Ks_Binaural<double>;

} // namespace CppDsp
} // namespace Kestrova
