/*
 * Adds the receivers' blocks, applies the master gain and passes the sum through limiter and
 * clipper. Both process() overloads only wrap their inputs in a lambda that yields pointer and
 * length; run() does the work in passes of at most rampLength samples. The gain reached at the end
 * of a pass is kept in m_currentGain, so a volume change glides on across calls.
 */
#include "tarvMixerKalyx2.h"

#include "Vector.h"

#include <algorithm>
#include <cmath>
#include <utility>

tarvMixerKalyx2::tarvMixerKalyx2()
    : m_rampCoefficient(static_cast<float>(std::exp(-1000.0 / (50.0 * 39062.5)))),
      m_rampComplement(static_cast<float>(1.0 - std::exp(-1000.0 / (50.0 * 39062.5)))),
      m_ramp(rampLength, COMPLEX{0.0, 0.0})
{
    m_limiter.setSampleRate(39062.5);
    m_limiter.setAttack(10.0);
    m_limiter.setRelease(100.0);
    m_limiter.setHangTime(100);
    m_limiter.setInputBoost(0.0);
    m_limiter.setMaxAmplitude(0.0);
    m_limiter.setEnable(true);
    m_clipper.setType(0);
    m_clipper.setThreshold(0.0);
    m_clipper.setOutputGain(0.0);
    m_clipper.setEnable(true);
}

bool tarvMixerKalyx2::equalGain(float a, float b)
{
    // Relative comparison, to one part in 100000. Against 0 only an exact 0 matches.
    return std::fabs(a - b) * 100000.0f <= std::min(std::fabs(a), std::fabs(b));
}

void tarvMixerKalyx2::fillRamp(float value)
{
    for (auto& r : m_ramp)
        r = COMPLEX{value, 0.0};
}

template <typename Input>
void tarvMixerKalyx2::run(Input input, COMPLEX* out, unsigned count, unsigned n)
{
    if (out == nullptr)
        return;
    for (unsigned done = 0; done < count; done += rampLength) {
        const int m = static_cast<int>(std::min(rampLength, count - done));
        COMPLEX* block = out + done;
        const float v = m_volume;
        // The output is cleared before the inputs are read, so out must not be one of them.
        sigproc::zero(block, m);
        // A NaN gain would feed itself through the ramp for ever, so it restarts at the target.
        if (!std::isfinite(m_currentGain)) {
            m_currentGain = v;
            fillRamp(v);
        }
        for (unsigned r = 0; r < n; ++r) {
            const std::pair<const COMPLEX*, unsigned> in = input(r);
            // A vector of 5000 samples in a call for 8192 gives 4096 to the first pass and 904 to
            // the second.
            if (in.first != nullptr && in.second > done)
                sigproc::add(in.first + done, block, static_cast<int>(std::min<unsigned>(m, in.second - done)));
        }
        float g = m_currentGain;
        if (m_mute) {
            sigproc::zero(block, m);
            // The gain jumps to the target while nothing can be heard, so sound returns at the set
            // volume without a ramp.
            if (!equalGain(v, g)) {
                m_currentGain = v;
                fillRamp(v);
            }
        } else if (equalGain(v, g)) {
            sigproc::scale(block, static_cast<double>(g), m);
        } else {
            COMPLEX* ramp = m_ramp.data();
            for (int k = 0; k < m; ++k) {
                g = m_rampCoefficient * g + m_rampComplement * v;
                // Only re is written: im stays 0 from fillRamp() or the constructor, so the
                // complex product scales left and right without mixing them.
                ramp[k].re = g;
            }
            m_currentGain = g;
            sigproc::mul(ramp, block, m);
        }
        // Both also run on muted blocks, so their state keeps moving with time.
        m_limiter.process(block, static_cast<unsigned>(m));
        m_clipper.process(block, static_cast<unsigned>(m));
    }
}

void tarvMixerKalyx2::process(QVector<COMPLEX>* inputs, COMPLEX* out, unsigned count, unsigned n)
{
    run(
        [inputs](unsigned r) {
            if (inputs == nullptr)
                return std::pair<const COMPLEX*, unsigned>(nullptr, 0);
            QVector<COMPLEX>& v = inputs[r];
            const COMPLEX* data = v.data(); // detaches a shared vector
            return std::pair<const COMPLEX*, unsigned>(data, static_cast<unsigned>(v.size()));
        },
        out, count, n);
}

void tarvMixerKalyx2::process(COMPLEX** inputs, COMPLEX* out, unsigned count, unsigned n)
{
    run(
        [inputs, count](unsigned r) {
            return std::pair<const COMPLEX*, unsigned>(inputs == nullptr ? nullptr : inputs[r], count);
        },
        out, count, n);
}
