/*
 * Levels complex blocks through a look-ahead ring with one gain, using fast approximations of the
 * dB conversions. process() cuts the input into pieces for pass(), which swaps each new sample for
 * a delayed one, steers the gain by the louder of the incoming and the next outgoing sample, and
 * scales the delayed one. The setters derive coefficients from the sample rate; a new attack time
 * or rate also empties the ring and restarts a fade-in.
 */
#include "tarvAgc.h"

#include "Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

tarvAgc::tarvAgc() : m_magnitudes(maxBlock), m_delayMagnitudes(maxDelay)
{
    // Runs the attack, decay and hang setters as well, so the ring and all coefficients exist
    // before the first block.
    setSampleRate(m_sampleRate);
    setMaxGain(m_maxGainDb);
    setMinGain(m_minGainDb);
    setFixedGain(m_fixedGainDb);
    setTreshold(m_threshold);
}

void tarvAgc::setAttack(double ms)
{
    if (!(ms > 0.0))
        return;
    m_attack = ms;
    // Twenty attack times: 2 ms at 48000 Hz gives 1920 samples. At least one slot is needed, as
    // the ring indices start at 0 and m_delayLen - 1.
    m_delayLen = std::clamp(static_cast<int>(std::lround(0.02 * ms * m_sampleRate)), 1, maxDelay);
    m_attackCoef = 1.0 - std::exp(-1000.0 / (ms * m_sampleRate));
    m_attackRest = 1.0 - m_attackCoef;
    restartLine();
}

// Writing starts one slot behind reading. With four slots, the first input goes to slot 3 and is
// read on the fourth sample, just when m_fadeCount reaches 0; the fade-in thus starts with the
// first real sample and not on the zeros before it.
void tarvAgc::restartLine()
{
    m_delayLine.assign(static_cast<std::size_t>(m_delayLen), COMPLEX{0.0, 0.0});
    m_readIndex = 0;
    m_writeIndex = m_delayLen - 1;
    m_fade = 0.0;
    m_fadeCount = m_delayLen;
}

void tarvAgc::setDecay(double ms)
{
    if (!(ms > 0.0))
        return;
    m_decay = ms;
    // The time constant is 1.5 times the given time: 500 ms acts as 750 ms.
    m_decayCoef = 1.0 - std::exp(-1000.0 / (ms * 1.5 * m_sampleRate));
    m_decayRest = 1.0 - m_decayCoef;
}

void tarvAgc::setHangTime(double ms)
{
    m_hangTimeMs = ms;
    m_hangTime = ms / 1000.0;
}

void tarvAgc::setTreshold(double dB)
{
    m_threshold = dB;
    // The limit of -1 rules out a division by zero and keeps the factor negative. Threshold -120
    // and slope 0.01 give m_kneeOut = 120 * (-1/120) * 0.01 - 120 = -120.01, the curve at 0 dB. It
    // holds for the slope at the time of this call.
    m_invThreshold = 1.0 / std::min(dB, -1.0);
    m_kneeOut = dB > 0.0 ? 0.0 : (0.0 - dB) * m_invThreshold * std::min(m_slope, 0.01) + dB;
}

void tarvAgc::setMaxGain(double dB)
{
    m_maxGainDb = dB;
    m_maxGain = std::pow(10.0, dB / 20.0);
}

void tarvAgc::setMinGain(double dB)
{
    m_minGainDb = dB;
    m_minGain = std::pow(10.0, dB / 20.0);
}

void tarvAgc::setFixedGain(double dB)
{
    m_fixedGainDb = dB;
    m_fixedGain = std::pow(10.0, dB / 20.0);
}

void tarvAgc::setSampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    // Stored first because the setters below read it.
    m_sampleRate = rate;
    m_fadeCoef = std::exp(-1000.0 / (rate * 15.0));
    m_fadeRest = 1.0 - m_fadeCoef;
    setAttack(m_attack);
    setDecay(m_decay);
    setHangTime(m_hangTimeMs);
}

void tarvAgc::clear()
{
    restartLine();
}

// Takes log2 as the exponent plus a straight line through the mantissa. 0.5 gives exponent -1 and
// mantissa 1, so -6.02 dB; between powers of two it reads high, 0.75 giving about -1.68 instead of
// -2.50. The caller handles 0 itself.
float tarvAgc::fastDb(double c)
{
    const float f = static_cast<float>(c);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    const int exponent = static_cast<int>((bits >> 23) & 0xff) - 127;
    const std::uint32_t mantissaBits = (bits & 0x007fffffu) | 0x3f800000u;
    float mantissa = 0.0f;
    std::memcpy(&mantissa, &mantissaBits, sizeof mantissa);
    return (static_cast<float>(exponent) + (mantissa - 1.0f) * 1.442695f) * 0.30103f * 20.0f;
}

// Builds a double from its upper 32 bits alone, where a linear change of the integer moves the
// exponent and so approximates a power. 0 dB gives about 0.971, not exactly 1.
double tarvAgc::fastFromDb(double v)
{
    const auto upper = static_cast<std::int32_t>(v * 0.05 * 3468673.0 + 1072632447.0);
    const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(upper)) << 32;
    double d = 0.0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void tarvAgc::pass(COMPLEX* samples, int count)
{
    if (!m_enable) {
        for (int i = 0; i < count; ++i) {
            m_fixedState = m_fixedState * 0.995 + 0.005 * m_fixedGain;
            samples[i].re *= m_fixedState;
            samples[i].im *= m_fixedState;
        }
        return;
    }
    // Both magnitude arrays are taken before the loop, which overwrites the samples and the ring.
    sigproc::magnitude(samples, m_magnitudes.data(), count);
    sigproc::magnitude(m_delayLine.data(), m_delayMagnitudes.data(), m_delayLen);
    // The added delay keeps the gain from rising while the peak that lowered it is still in the
    // ring.
    const int hangLength = static_cast<int>(m_hangTime * m_sampleRate) + m_delayLen;
    const double slope = std::min(m_slope, 0.01);
    for (int i = 0; i < count; ++i) {
        const COMPLEX x = samples[i];
        // Read before the write below: in a ring of one slot both indices name the same place.
        const COMPLEX delayed = m_delayLine[static_cast<std::size_t>(m_readIndex)];
        if (++m_readIndex == m_delayLen)
            m_readIndex = 0;
        m_delayLine[static_cast<std::size_t>(m_writeIndex)] = x;
        if (++m_writeIndex == m_delayLen)
            m_writeIndex = 0;

        // m_readIndex has already advanced, so this looks at the sample that leaves next; a peak
        // near the exit still holds the gain down.
        const double c = std::max(m_magnitudes[i], m_delayMagnitudes[m_readIndex]);
        double level = c == 0.0 ? -140.0 : fastDb(c);
        if (level >= m_threshold)
            level = (level - m_threshold) * slope * m_invThreshold + m_threshold;
        // Silence asks for the largest gain.
        const double target = c == 0.0 ? std::numeric_limits<double>::infinity()
                                       : fastFromDb(std::min(level - m_kneeOut, 0.0)) / c;
        // An infinite magnitude makes the target 0; the gain is then held.
        if (target != 0.0) {
            if (m_gain < target) {
                // Limiting the target before the sum keeps the infinite target of silence out of
                // the gain.
                if (m_hangCount++ > hangLength)
                    m_gain = m_gain * m_decayRest + std::min(target, m_maxGain) * m_decayCoef;
            } else if (m_gain > target) {
                m_hangCount = 0;
                m_gain = m_gain * m_attackRest + std::max(target, m_minGain) * m_attackCoef;
            }
            m_gain = std::clamp(m_gain, m_minGain, m_maxGain);
        }
        double g = m_gain;
        if (m_fadeCount > 0)
            --m_fadeCount;
        if (m_fadeCount == 0) {
            // m_fade starts at 0 and approaches 1 with a time constant of 15 ms.
            g *= m_fade;
            m_fade = m_fade * m_fadeCoef + m_fadeRest;
        }
        samples[i] = COMPLEX{delayed.re * g, delayed.im * g};
    }
}

void tarvAgc::process(COMPLEX* samples, unsigned count)
{
    if (samples == nullptr)
        return;
    // m_magnitudes holds maxBlock values, so longer input goes in pieces; the state runs on
    // between them.
    for (unsigned done = 0; done < count; done += maxBlock)
        pass(samples + done, static_cast<int>(std::min<unsigned>(maxBlock, count - done)));
}
