/*
 * Levels complex blocks with a gain worked out from the newest samples and applied to older ones.
 * The setters store times and limits, and derive() turns the times into a delay length and
 * smoothing coefficients. Unless the mode is Off, process() appends the block to the delay line,
 * moves both gains sample by sample and keeps the line's tail for the next call, so gains, hang
 * counts and line carry over between blocks. Hang times become samples in process() itself and
 * need no derive().
 */
#include "cppAgc.h"

#include "Vector.h"

#include <algorithm>
#include <cmath>

cppAgc::cppAgc() : m_buffer(bufferLength), m_magnitudes(bufferLength), m_gains(bufferLength)
{
    derive();
}

void cppAgc::derive()
{
    // Ten attack times in samples: 2.5 ms at 39062.5 Hz gives 976.6, rounded to 977. The upper
    // limit leaves room in the buffer for at least one new sample.
    m_delayLen = std::clamp(static_cast<int>(std::lround(0.01 * m_attack * m_sampleRate)), 0, bufferLength - 1);
    // One-pole step for a time constant in ms: 2.5 ms is 97.66 samples, so the coefficient is 1 -
    // exp(-1 / 97.66), about 0.0102. The matching Rest weights the old gain, and each pair sums to
    // 1.
    m_attackCoef = 1.0 - std::exp(-1000.0 / (m_attack * m_sampleRate));
    m_decayCoef = 1.0 - std::exp(-1000.0 / (m_decay * m_sampleRate));
    m_attackRest = 1.0 - m_attackCoef;
    m_decayRest = 1.0 - m_decayCoef;
    m_slowAttackCoef = 0.1 * m_attackCoef;
    m_slowDecayCoef = 0.1 * m_decayCoef;
    m_slowAttackRest = 1.0 - m_slowAttackCoef;
    m_slowDecayRest = 1.0 - m_slowDecayCoef;
}

void cppAgc::setMode(AGCMODE mode)
{
    m_mode = mode;
    switch (mode) {
    case Long:
        m_attack = 2.5, m_decay = 750.0, m_hangTime = 0.75, m_slowHangTime = 0.075;
        break;
    case Slow:
        m_attack = 2.0, m_decay = 500.0, m_hangTime = 0.5, m_slowHangTime = 0.05;
        break;
    case Medium:
        m_attack = 1.5, m_decay = 250.0, m_hangTime = 0.25, m_slowHangTime = 0.025;
        break;
    case Fast:
        m_attack = 1.1, m_decay = 100.0, m_hangTime = 0.1, m_slowHangTime = 0.01;
        break;
    case User:
        // User values stored while another mode ran take effect here. The slow hang time is a
        // tenth of the fast one: 500 ms gives 0.5 s and 0.05 s.
        m_attack = m_attackUser, m_decay = m_decayUser;
        m_hangTime = m_hangTimeUser / 1000.0, m_slowHangTime = m_hangTimeUser / 10000.0;
        break;
    default:
        return;
    }
    derive();
}

void cppAgc::setAttack(double ms)
{
    // Written as a negation so that NaN is turned away too.
    if (!(ms > 0.0))
        return;
    m_attack = ms;
    derive();
}

void cppAgc::setDecay(double ms)
{
    if (!(ms > 0.0))
        return;
    m_decay = ms;
    derive();
}

void cppAgc::setHangTime(double ms)
{
    m_hangTime = ms / 1000.0;
    m_slowHangTime = m_hangTime / 10.0;
}

void cppAgc::setAttackUser(double ms)
{
    m_attackUser = ms;
    if (m_mode == User)
        setAttack(ms);
}

void cppAgc::setDecayUser(double ms)
{
    m_decayUser = ms;
    if (m_mode == User)
        setDecay(ms);
}

void cppAgc::setHangTimeUser(double ms)
{
    m_hangTimeUser = ms;
    if (m_mode == User)
        setHangTime(ms);
}

// Kept as a linear factor, 120 dB as 1e6. The clamp in process() needs a minimum that is not above
// the maximum.
void cppAgc::setMaxGain(double dB)
{
    m_maxGain = fromDb(dB);
}

void cppAgc::setMinGain(double dB)
{
    m_minGain = fromDb(dB);
}

void cppAgc::setFixedGain(double dB)
{
    m_fixedGain = fromDb(dB);
}

void cppAgc::setSampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    m_sampleRate = rate;
    sigproc::zero(m_buffer.data(), bufferLength);
    m_hangCount = 0;
    derive();
}

// Empties the line but leaves the gains, which resetNowGain() sets.
void cppAgc::clear()
{
    sigproc::zero(m_buffer.data(), bufferLength);
}

void cppAgc::reset()
{
    sigproc::zero(m_buffer.data(), bufferLength);
}

void cppAgc::resetNowGain()
{
    m_fastGain = 1.0;
    m_slowGain = 1.0;
}

double cppAgc::toDb(double x)
{
    return 20.0 * std::log10(x);
}

double cppAgc::fromDb(double x)
{
    return std::pow(10.0, x / 20.0);
}

// With threshold -120 and slope 0.1, s is -1200, and an input of 0 dB gives 120 / -1200 - 120 =
// -120.1: above the threshold the curve sinks slightly.
double cppAgc::getOutGain(double dB) const
{
    const double s = m_threshold / std::max(0.1, m_slope);
    return m_threshold > dB ? dB : (dB - m_threshold) / s + m_threshold;
}

bool cppAgc::process(COMPLEX* samples, unsigned count)
{
    if (samples == nullptr || count == 0)
        return true;
    // Samples past this limit are neither delayed nor scaled.
    const int n = static_cast<int>(std::min<unsigned>(count, static_cast<unsigned>(bufferLength - m_delayLen)));
    if (m_mode == Off) {
        for (int i = 0; i < n; ++i) {
            // Closes 0.5 % of the remaining difference per sample, so a changed fixed gain causes
            // no step. This path neither reads nor fills the delay line.
            m_fixedState = m_fixedState * 0.995 + 0.005 * m_fixedGain;
            samples[i].re *= m_fixedState;
            samples[i].im *= m_fixedState;
        }
        return true;
    }
    COMPLEX* buffer = m_buffer.data();
    // buffer[i] is now the input of m_delayLen samples ago, while m_magnitudes[i] belongs to the
    // newest one. The gain thus has about ten attack times to fall before a peak comes out.
    sigproc::copy(samples, buffer + m_delayLen, n);
    sigproc::magnitude(samples, m_magnitudes.data(), n);

    const double s = m_threshold / std::max(0.1, m_slope);
    const double y0 = m_threshold > 0.0 ? 0.0 : (0.0 - m_threshold) / s + m_threshold;
    const int hang = static_cast<int>(m_hangTime * m_sampleRate);
    const int slowHang = static_cast<int>(m_slowHangTime * m_sampleRate);

    // Takes the slower rise: from gain 1 to target 10 with coef 0.01, linear gives 1.09 and
    // logarithmic 1.023.
    auto rise = [](double target, double gain, double coef, double rest, double limit) {
        const double linear = target * coef + gain * rest;
        const double logarithmic = std::pow(10.0, coef * std::log10(target) + rest * std::log10(gain));
        return std::min({limit, linear, logarithmic});
    };
    // Here the larger value is the slower fall: from 1 to 0.1 with coef 0.01, linear gives 0.991
    // and logarithmic 0.977.
    auto fall = [](double target, double gain, double coef, double rest, double limit) {
        const double linear = target * coef + gain * rest;
        const double logarithmic = std::pow(10.0, coef * std::log10(target) + rest * std::log10(gain));
        return std::max({limit, linear, logarithmic});
    };

    for (int i = 0; i < n; ++i) {
        const double b = m_magnitudes[i];
        // Zero has no logarithm, so a silent sample keeps the fast gain as target: that gain holds
        // while its hang count runs on.
        double target = m_fastGain;
        if (b != 0.0) {
            const double level = 20.0 * std::log10(b);
            const double y = m_threshold > level ? level : (level - m_threshold) / s + m_threshold;
            // Subtracting y0, the curve at 0 dB, and capping at 0 aims at full scale at most. With
            // threshold -120 and slope 0.1, an input of -60 dB asks for 60 dB of gain, and -130 dB
            // for -9.9 + 130 = 120.1 dB, the constant gain well below the threshold.
            target = std::pow(10.0, std::min(y - y0, 0.0) / 20.0) / b;
        }
        if (target >= m_fastGain) {
            // The count restarts only on a fall, so once the hang has passed the gain may rise on
            // every sample until the next fall.
            if (m_hangCount++ > hang)
                m_fastGain = rise(target, m_fastGain, m_decayCoef, m_decayRest, m_maxGain);
        } else {
            m_hangCount = 0;
            m_fastGain = fall(target, m_fastGain, m_attackCoef, m_attackRest, m_minGain);
        }
        if (target >= m_slowGain) {
            if (m_slowHangCount++ > slowHang)
                m_slowGain = rise(target, m_slowGain, m_slowDecayCoef, m_slowDecayRest, m_maxGain);
        } else {
            m_slowHangCount = 0;
            m_slowGain = fall(target, m_slowGain, m_slowAttackCoef, m_slowAttackRest, m_minGain);
        }
        m_fastGain = std::clamp(m_fastGain, m_minGain, m_maxGain);
        m_slowGain = std::clamp(m_slowGain, m_minGain, m_maxGain);
        const double g = std::min(m_fastGain, m_slowGain);
        m_gains[i] = g;
        buffer[i].re *= g;
        buffer[i].im *= g;
    }
    sigproc::copy(buffer, samples, n);
    // Keeps the newest m_delayLen inputs for the next block. It must follow the copy out, since it
    // overwrites the front, and the ranges overlap when the block is shorter than the delay.
    sigproc::move(buffer + n, buffer, m_delayLen);
    return true;
}
