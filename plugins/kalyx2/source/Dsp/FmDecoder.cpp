/*
 * Turns blocks of IF samples into audio through a chain of stages that keep state, with member
 * buffers carrying the data between them. The constructor scales frequencies to the rate each
 * stage runs at. The mono path runs for every non-empty block; the stereo path branches from the
 * same baseband and joins it at the end.
 */
#include "FmDecoder.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {
double deemphasisSamples(double pcmRate, double microseconds)
{
    // The time constant counted in samples: 50 microseconds at 48000 Hz gives 2.4. Zero or less
    // becomes one sample.
    return microseconds > 0.0 ? pcmRate * microseconds * 1e-6 : 1.0;
}
} // namespace

// Members are initialised in declaration order, so m_basebandRate, m_tuningShift and m_downsample
// must stay declared ahead of the stages built from them. Tuning is rounded to a 64th of ifRate:
// at 1 MHz, an offset of 250 kHz gives a shift of -16.
FmDecoder::FmDecoder(double ifRate, double tuningOffset, double pcmRate, bool stereo, double deemphasis,
                     double bandwidthIf, double freqDev, double bandwidthPcm, unsigned downsample)
    : m_ifRate(ifRate),
      m_basebandRate(ifRate / std::max(downsample, 1u)),
      m_tuningShift(static_cast<int>(std::rint(-64.0 * tuningOffset / ifRate))),
      m_freqDev(freqDev),
      m_downsample(std::max(downsample, 1u)),
      m_stereoEnabled(stereo),
      m_fineTuner(64, m_tuningShift),
      m_ifFilter(10, bandwidthIf / ifRate),
      m_phaseDiscriminator(freqDev / ifRate),
      m_basebandFilter(8 * m_downsample, 0.4 / m_downsample, m_downsample, true),
      m_pilotPll(19000.0 / m_basebandRate, 50.0 / m_basebandRate, 0.04),
      m_monoFilter(static_cast<unsigned>(m_basebandRate / 1000.0), bandwidthPcm / m_basebandRate,
                   m_basebandRate / pcmRate, false),
      m_stereoFilter(static_cast<unsigned>(m_basebandRate / 1000.0), bandwidthPcm / m_basebandRate,
                     m_basebandRate / pcmRate, false),
      m_dcBlockMono(30.0 / pcmRate),
      m_dcBlockStereo(30.0 / pcmRate),
      m_deemphMono(deemphasisSamples(pcmRate, deemphasis)),
      m_deemphStereo(deemphasisSamples(pcmRate, deemphasis))
{
}

void FmDecoder::process(const std::vector<std::complex<float>>& in, std::vector<double>& out)
{
    if (in.empty()) {
        out.clear();
        return;
    }
    // IF: tuning, low-pass, discriminator (1.0 = a deviation of freqDev).
    m_fineTuner.process(in, m_bufTuned);
    m_ifFilter.process(m_bufTuned, m_bufFiltered);
    m_phaseDiscriminator.process(m_bufFiltered, m_bufBaseband);
    if (m_downsample > 1) {
        m_basebandFilter.process(m_bufBaseband, m_bufDownsampled);
        // From here on m_bufBaseband is at the baseband rate whether or not the downsampler ran.
        m_bufBaseband.swap(m_bufDownsampled);
    }

    // Mono: resampled to the audio rate, DC removed, de-emphasised.
    m_monoFilter.process(m_bufBaseband, m_bufMono);
    m_dcBlockMono.process_inplace(m_bufMono);
    m_deemphMono.process_inplace(m_bufMono);

    if (!m_stereoEnabled) {
        out = m_bufMono;
        return;
    }

    // Stereo: the regenerated 38 kHz carrier times twice the baseband
    // brings the difference signal down to audio.
    m_pilotPll.process(m_bufBaseband, m_bufRawStereo);
    m_stereoDetected = m_pilotPll.locked();
    assert(m_bufRawStereo.size() == m_bufBaseband.size());
    // A carrier in step with the subcarrier leaves half the difference signal at audio and the
    // rest near 76 kHz, so the factor 2 restores its level.
    for (std::size_t i = 0; i < m_bufRawStereo.size(); ++i)
        m_bufRawStereo[i] *= 2.0 * m_bufBaseband[i];
    m_stereoFilter.process(m_bufRawStereo, m_bufStereo);
    m_dcBlockStereo.process_inplace(m_bufStereo);
    m_deemphStereo.process_inplace(m_bufStereo);

    // The stereo stages have run even without a lock, so their state already follows the signal
    // when one arrives. Mono 0.5 and stereo 0.2 give the pair 0.7 and 0.3.
    if (m_stereoDetected) {
        const std::size_t n = std::min(m_bufMono.size(), m_bufStereo.size());
        out.resize(2 * n);
        for (std::size_t k = 0; k < n; ++k) {
            out[2 * k] = m_bufMono[k] + m_bufStereo[k];
            out[2 * k + 1] = m_bufMono[k] - m_bufStereo[k];
        }
    } else {
        out.resize(2 * m_bufMono.size());
        for (std::size_t k = 0; k < m_bufMono.size(); ++k) {
            out[2 * k] = m_bufMono[k];
            out[2 * k + 1] = m_bufMono[k];
        }
    }
}
