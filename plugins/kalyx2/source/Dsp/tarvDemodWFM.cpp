/*
 * Turns FM samples into audio in place: the phase step between neighbouring samples goes to both
 * channels, and with stereo on a filtered copy of it drives the pilot loop, whose doubled phase
 * recovers the channel difference. De-emphasis, gain and the start mute follow. The previous
 * sample, the filter histories and the loop state carry over from pass to pass, so blocks must
 * arrive in signal order.
 */
#include "tarvDemodWFM.h"

#include "DemodSAM.h"
#include "MathConstants.h"
#include "Vector.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {
using sigproc::twoPi;
constexpr int muteLength = 13000;

// The approximate angle, 0 where it is not a number or infinite.
double angle(float y, float x)
{
    // A single NaN or infinity would otherwise stay in the recursive loop and de-emphasis states.
    const double e = DemodSAM::atan2Approx(y, x);
    return std::isfinite(e) ? e : 0.0;
}
} // namespace

tarvDemodWFM::tarvDemodWFM() : m_pilot(maxBlock), m_phases(maxBlock), m_carrier(maxBlock)
{
    m_pilotBandPass.setEnable(true);
    m_pilotBandPass.init(BiQuadFilter::BandPass, 19000.0 / m_sampleRate, 500.0, 0.0);
    m_pilotFilter.init(0.001, 0.499, 1500);
    initPilotPll();
}

void tarvDemodWFM::initPilotPll()
{
    m_pllPhase = 0.0;
    // Negative, because processPilotPll() adds this phase to the pilot's own to bring it to rest
    // at 0 Hz. The limits below allow 20 Hz either side.
    m_pllFreq = -twoPi * 19000.0 / m_sampleRate;
    m_pllMinFreq = twoPi * -19020.0 / m_sampleRate;
    m_pllMaxFreq = twoPi * -18980.0 / m_sampleRate;
    m_pllAlpha = twoPi * 14.139999999999999 / m_sampleRate;
    m_pllBeta = m_pllAlpha * m_pllAlpha / 1.9993959999999997;
    m_lockErr = 0.0;
    // Smooths the squared phase error with a time constant of half a second, 19531 samples at
    // 39062.5 Hz.
    m_lockCoef = 1.0 - std::exp(-1.0 / (0.5 * m_sampleRate));
}

// Leaves the pilot loop alone, so clear() keeps its phase and frequency; setSampleRate() resets
// them separately.
void tarvDemodWFM::restartFilters()
{
    m_deemphState = COMPLEX{0.0, 0.0};
    m_prevSample = COMPLEX{0.0, 0.0};
    m_pilotFilter.clear();
    m_pilotBandPass.clear();
    m_startMute = true;
    m_startCount = 0;
}

void tarvDemodWFM::setSampleRate(double rate)
{
    // Written as a negation so that NaN is refused too.
    if (!(rate > 0.0))
        return;
    m_sampleRate = rate;
    m_deemphCoef = 1.0 - std::exp(-1.0 / ((m_usaRegion ? 75e-6 : 50e-6) * rate));
    m_pilotBandPass.init(BiQuadFilter::BandPass, 19000.0 / rate, 300.0, 0.0);
    // Reads m_sampleRate, so it must come after the assignment above.
    initPilotPll();
    restartFilters();
}

void tarvDemodWFM::setUsaRegion(bool state)
{
    if (state == m_usaRegion)
        return;
    m_usaRegion = state;
    // The filter state is kept, so the output carries on from its last value without a mute.
    m_deemphCoef = 1.0 - std::exp(-1.0 / ((state ? 75e-6 : 50e-6) * m_sampleRate));
}

void tarvDemodWFM::clear()
{
    restartFilters();
}

void tarvDemodWFM::demodulation(COMPLEX* block, int count)
{
    COMPLEX prev = m_prevSample;
    for (int i = 0; i < count; ++i) {
        const COMPLEX x = block[i];
        // The angle of x times the conjugate of prev is the phase step in radians: phases 0.1 then
        // 0.4 give 0.3.
        const float re = static_cast<float>(x.re * prev.re + x.im * prev.im);
        const float im = static_cast<float>(x.im * prev.re - x.re * prev.im);
        const double e = angle(im, re);
        block[i] = COMPLEX{e, e};
        prev = x;
    }
    m_prevSample = prev;
}

bool tarvDemodWFM::processPilotPll(const COMPLEX* pilot, int count, double* phases)
{
    double phase = m_pllPhase, freq = m_pllFreq, lockErr = m_lockErr;
    for (int i = 0; i < count; ++i) {
        const COMPLEX y = pilot[i];
        const float s = static_cast<float>(std::sin(phase));
        const float c = static_cast<float>(std::cos(phase));
        const float f = c * static_cast<float>(y.re) - s * static_cast<float>(y.im);
        const float g = c * static_cast<float>(y.im) + s * static_cast<float>(y.re);
        const double l = -angle(g, f);
        // Clamped before it is used, so even a large error cannot pull the loop outside its 40 Hz
        // range.
        freq = std::clamp(m_pllBeta * l + freq, m_pllMinFreq, m_pllMaxFreq);
        phase += m_pllAlpha * l + freq;
        phases[i] = phase;
        lockErr = m_lockCoef * l * l + (1.0 - m_lockCoef) * lockErr;
    }
    // Wrapped only after the block, so the phases handed out run on without jumps; whole turns
    // make no difference to the sine taken later.
    m_pllPhase = std::fmod(phase, twoPi);
    m_pllFreq = freq;
    m_lockErr = lockErr;
    // A mean square of 0.05 is an error of about 0.22 rad, or 13 degrees.
    return lockErr < 0.05;
}

void tarvDemodWFM::deemphasis(COMPLEX* block, int count)
{
    const double a = m_deemphCoef, b = 1.0 - m_deemphCoef;
    COMPLEX y = m_deemphState;
    for (int i = 0; i < count; ++i) {
        y.re = a * block[i].re + b * y.re;
        y.im = a * block[i].im + b * y.im;
        block[i] = y;
    }
    m_deemphState = y;
}

void tarvDemodWFM::pass(COMPLEX* block, int count)
{
    demodulation(block, count);
    if (m_stereo) {
        COMPLEX* pilot = m_pilot.data();
        sigproc::copy(block, pilot, count);
        m_pilotFilter.process(pilot, static_cast<unsigned>(count));
        m_pilotBandPass.process(pilot, count, false);
        const bool locked = processPilotPll(pilot, count, m_phases.data());
        if (locked) {
            double* carrier = m_carrier.data();
            sigproc::copy(m_phases.data(), carrier, count);
            sigproc::scale(carrier, 2.0, count);
            sigproc::sine(carrier, carrier, count);
            sigproc::scale(carrier, 8.0, count);
            for (int i = 0; i < count; ++i) {
                // Both channels still hold the same value here, so reading re alone is enough.
                // With 0.1 in both and a carrier of 2, d is 0.2 and the result is -0.1 and 0.3:
                // the sum stays 0.2.
                const double d = block[i].re * carrier[i];
                block[i] = COMPLEX{block[i].re - d, block[i].im + d};
            }
        }
        m_stereoDetected = locked;
    }
    deemphasis(block, count);
    sigproc::scale(block, 0.7, count);
    if (m_startMute) {
        sigproc::zero(block, count);
        // Counted in whole passes, so the mute can outlast muteLength: with blocks of 4096 samples
        // it ends after the fourth, at 16384.
        m_startCount += count;
        if (m_startCount >= muteLength) {
            m_pilotFilter.clear();
            m_pilotBandPass.clear();
            m_prevSample = COMPLEX{0.0, 0.0};
            m_deemphState = COMPLEX{0.0, 0.0};
            m_startMute = false;
        }
    }
}

bool tarvDemodWFM::process(COMPLEX* block, unsigned count)
{
    if (block == nullptr || count == 0) {
        qWarning() << "bool tarvDemodWFM::process(COMPLEX *, quint32)" << 117 << " : Incorrect input parameters!";
        return false;
    }
    // The work buffers hold maxBlock samples, which is why longer blocks are split.
    for (unsigned done = 0; done < count; done += maxBlock)
        pass(block + done, static_cast<int>(std::min<unsigned>(maxBlock, count - done)));
    return true;
}
