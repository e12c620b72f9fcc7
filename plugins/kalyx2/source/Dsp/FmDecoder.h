#pragma once

#include "DownsampleFilter.h"
#include "FineTuner.h"
#include "HighPassFilterIir.h"
#include "LowPassFilterFirIQ.h"
#include "LowPassFilterRC.h"
#include "PhaseDiscriminator.h"
#include "PilotPhaseLock.h"

#include <complex>
#include <vector>

// Broadcast FM decoder: wide-band FM IQ in, audio out, mono or (with a
// locked 19 kHz pilot and stereo decoding enabled) left and right.
// The chain: fine tuning, an 11-tap IF low-pass, the phase discriminator
// (1.0 = full deviation), an optional integer downsampler to the baseband
// rate, then a mono path (low-pass and resampling to the audio rate, 30 Hz
// high-pass, de-emphasis) and, for stereo, the pilot loop whose regenerated
// 38 kHz carrier demodulates the difference signal along an identical path.
// Every stage keeps its state across blocks; the decoder has no reset: the
// owner builds a new one to change anything but the stereo switch.
class FmDecoder
{
public:
    // ifRate: input rate in Hz; tuningOffset: Hz shifted to the centre;
    // pcmRate: audio rate in Hz; stereo: decode stereo when a pilot locks;
    // deemphasis: time constant in microseconds (0 turns it almost off);
    // bandwidthIf, freqDev, bandwidthPcm: Hz; downsample: 1 or more, from
    // the IF to the baseband rate.
    FmDecoder(double ifRate, double tuningOffset, double pcmRate, bool stereo, double deemphasis, double bandwidthIf,
              double freqDev, double bandwidthPcm, unsigned downsample);

    // With stereo decoding off, one value per audio sample; with it on,
    // interleaved (left, right) pairs, both the mono value while no pilot is
    // locked. An empty block gives an empty output.
    void process(const std::vector<std::complex<float>>& in, std::vector<double>& out);

    // May be changed between blocks.
    void setStereoEnabled(bool state) { m_stereoEnabled = state; }
    bool stereoEnabled() const { return m_stereoEnabled; }
    // The pilot lock of the last block decoded with stereo enabled.
    bool stereoDetected() const { return m_stereoDetected; }

    double ifRate() const { return m_ifRate; }
    double basebandRate() const { return m_basebandRate; }
    int tuningShift() const { return m_tuningShift; }
    const PilotPhaseLock& pilot() const { return m_pilotPll; }

private:
    double m_ifRate;
    double m_basebandRate;
    int m_tuningTableSize = 64;
    int m_tuningShift;
    double m_freqDev;
    unsigned m_downsample;
    bool m_stereoEnabled;
    bool m_stereoDetected = false;

    std::vector<std::complex<float>> m_bufTuned;
    std::vector<std::complex<float>> m_bufFiltered;
    std::vector<double> m_bufBaseband;
    std::vector<double> m_bufDownsampled;
    std::vector<double> m_bufMono;
    std::vector<double> m_bufRawStereo;
    std::vector<double> m_bufStereo;

    FineTuner m_fineTuner;
    LowPassFilterFirIQ m_ifFilter;
    PhaseDiscriminator m_phaseDiscriminator;
    DownsampleFilter m_basebandFilter;
    PilotPhaseLock m_pilotPll;
    DownsampleFilter m_monoFilter;
    DownsampleFilter m_stereoFilter;
    HighPassFilterIir m_dcBlockMono;
    HighPassFilterIir m_dcBlockStereo;
    LowPassFilterRC m_deemphMono;
    LowPassFilterRC m_deemphStereo;
};
