/*
 * Turns a complex FM signal into two-channel audio in place, one pass at a time. A pass first
 * replaces the samples by their phase steps; with stereo requested it then isolates the 19 kHz
 * pilot in a copy, tracks it and mixes the stereo difference down with the doubled loop phase.
 * Notch, de-emphasis, low-pass and gain follow for mono and stereo alike. The previous sample, the
 * filter histories and the loop state are members, so consecutive blocks must form one continuous
 * signal unless clear() comes between them.
 */
#include "DemodulatorWFM.h"

#include "DemodSAM.h"
#include "MathConstants.h"
#include "Vector.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {
using sigproc::twoPi;
}

DemodulatorWFM::DemodulatorWFM()
{
    m_pilot.reserve(maxBlock);
    m_phases.reserve(maxBlock);
    m_carrier.reserve(maxBlock);
    m_audioLowPass.setEnable(true);
    m_pilotBandPass.setEnable(true);
    m_pilotNotch.setEnable(true);
    design();
    m_pilotFilter.init(0.001, 0.499, 500);
    initPilotPll();
}

// The corner frequencies are handed over as fractions of the sample rate, so a new rate has to
// come through here. At 48000 Hz the low-pass sits at 0.2917 and both pilot filters at 0.3958.
void DemodulatorWFM::design()
{
    m_audioLowPass.init(BiQuadFilter::LowPass, 14000.0 / m_sampleRate, 0.707, 0.0);
    m_pilotBandPass.init(BiQuadFilter::BandPass, 19000.0 / m_sampleRate, 100.0, 0.0);
    m_pilotNotch.init(BiQuadFilter::Notch, 19000.0 / m_sampleRate, 300.0, 0.0);
}

void DemodulatorWFM::initPilotPll()
{
    m_pllPhase = 0.0;
    // The oscillator turns backwards at the pilot's rate, because processPilotPll multiplies the
    // pilot by exp(j phase) and needs a product that stands still. The limits below leave it 20 Hz
    // to either side.
    m_pllFreq = -twoPi * 19000.0 / m_sampleRate;
    m_pllMinFreq = twoPi * -19020.0 / m_sampleRate;
    m_pllMaxFreq = twoPi * -18980.0 / m_sampleRate;
    m_pllAlpha = twoPi * 14.139999999999999 / m_sampleRate;
    // With alpha = 2 * damping * w and beta = w * w, 14.14 Hz and 1.414 squared give a natural
    // frequency of 10 Hz and a damping of 0.707.
    m_pllBeta = m_pllAlpha * m_pllAlpha / 1.9993959999999997;
    m_lockErr = 0.0;
    m_lockCoef = 1.0 - std::exp(-1.0 / (0.5 * m_sampleRate));
}

void DemodulatorWFM::setSampleRate(double rate)
{
    // Written as a negation so that NaN is turned away along with zero and negative rates.
    if (!(rate > 0.0))
        return;
    m_sampleRate = rate;
    m_gain = rate > 192.0 ? rate / 192000.0 : 1.0;
    // One-pole coefficient for the region's time constant: 50 us at 48000 Hz is 2.4 samples, which
    // gives 1 - exp(-0.4167) = 0.3408.
    m_deemphCoef = 1.0 - std::exp(-1.0 / ((m_usaRegion ? 75e-6 : 50e-6) * rate));
    design();
    initPilotPll();
    m_deemphState = COMPLEX{0.0, 0.0};
    m_prevSample = COMPLEX{0.0, 0.0};
    m_pilotFilter.clear();
    m_audioLowPass.clear();
    m_pilotBandPass.clear();
    m_pilotNotch.clear();
}

void DemodulatorWFM::setUsaRegion(bool state)
{
    if (state == m_usaRegion)
        return;
    m_usaRegion = state;
    m_deemphCoef = 1.0 - std::exp(-1.0 / ((state ? 75e-6 : 50e-6) * m_sampleRate));
}

void DemodulatorWFM::clear()
{
    m_deemphState = COMPLEX{0.0, 0.0};
    m_prevSample = COMPLEX{0.0, 0.0};
    m_pilotFilter.clear();
    m_audioLowPass.clear();
    m_pilotBandPass.clear();
    m_pilotNotch.clear();
}

void DemodulatorWFM::demodulation(COMPLEX* block, int count)
{
    COMPLEX prev = m_prevSample;
    for (int i = 0; i < count; ++i) {
        const COMPLEX x = block[i];
        // x * conj(prev); its length does not change the angle, and a zero
        // product (the first sample after a restart) gives angle 0.
        const float re = static_cast<float>(x.re * prev.re + x.im * prev.im);
        const float im = static_cast<float>(x.im * prev.re - x.re * prev.im);
        // The angle is the phase advance in radians, 2 pi times the frequency offset over the
        // rate: 75 kHz at 384 kHz gives about 1.227.
        const double e = DemodSAM::atan2Approx(im, re);
        block[i] = COMPLEX{e, e};
        prev = x;
    }
    m_prevSample = prev;
}

bool DemodulatorWFM::processPilotPll(const COMPLEX* pilot, int count, double* phases)
{
    double phase = m_pllPhase, freq = m_pllFreq, lockErr = m_lockErr;
    for (int i = 0; i < count; ++i) {
        const COMPLEX y = pilot[i];
        const float s = static_cast<float>(std::sin(phase));
        const float c = static_cast<float>(std::cos(phase));
        const float f = c * static_cast<float>(y.re) - s * static_cast<float>(y.im);
        const float g = c * static_cast<float>(y.im) + s * static_cast<float>(y.re);
        const double l = -static_cast<double>(DemodSAM::atan2Approx(g, f));
        // The clamp keeps noise from dragging the loop away from 19 kHz while there is no pilot.
        // The alpha part below moves the phase only, not the stored frequency.
        freq = std::clamp(m_pllBeta * l + freq, m_pllMinFreq, m_pllMaxFreq);
        phase += m_pllAlpha * l + freq;
        phases[i] = phase;
        lockErr = m_lockCoef * l * l + (1.0 - m_lockCoef) * lockErr;
    }
    // Dropping whole turns changes neither the sine of the phase nor that of its double, and keeps
    // the number small enough to stay precise.
    m_pllPhase = std::fmod(phase, twoPi);
    m_pllFreq = freq;
    m_lockErr = lockErr;
    // lockErr is a smoothed squared phase error, so the limit of 0.05 stands for about 0.22 rad
    // RMS.
    return lockErr < 0.05;
}

void DemodulatorWFM::deemphasis(COMPLEX* block, int count)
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

void DemodulatorWFM::pass(COMPLEX* block, int count)
{
    demodulation(block, count);
    if (m_stereo) {
        // The pilot filters work on a copy, since the block still has to supply the stereo
        // difference afterwards. The capacity reserved by the constructor covers a full pass.
        m_pilot.assign(block, block + count);
        m_phases.resize(static_cast<std::size_t>(count));
        m_carrier.resize(static_cast<std::size_t>(count));
        m_pilotFilter.process(m_pilot.data(), static_cast<unsigned>(count));
        m_pilotBandPass.process(m_pilot.data(), count, false);
        const bool locked = processPilotPll(m_pilot.data(), count, m_phases.data());
        if (locked) {
            double* carrier = m_carrier.data();
            sigproc::copy(m_phases.data(), carrier, count);
            sigproc::scale(carrier, 2.0, count);
            sigproc::sine(carrier, carrier, count);
            sigproc::scale(carrier, 4.0, count);
            for (int i = 0; i < count; ++i) {
                const double m = block[i].re;
                const double d = m * carrier[i];
                block[i] = COMPLEX{m - d, m + d};
            }
        }
        m_stereoDetected = locked;
    }
    m_pilotNotch.process(block, count, false);
    deemphasis(block, count);
    m_audioLowPass.process(block, count, false);
    sigproc::scale(block, m_gain, count);
}

void DemodulatorWFM::process(COMPLEX* block, int count)
{
    if (block == nullptr || count <= 0) {
        qWarning() << "void DemodulatorWFM::process(COMPLEX *, int)" << 328 << " : Incorrect input parameters!";
        return;
    }
    // A block of 40000 samples runs as 16384, 16384 and 7232; the members carry the signal across
    // the cuts.
    for (int done = 0; done < count; done += maxBlock)
        pass(block + done, std::min(maxBlock, count - done));
}
