/*
 * Trades 256-sample blocks between the bridge's audio server and the engine: microphone audio goes
 * to MicrophoneKalyx2, receive audio comes from the shared resampler's buffer. Both directions
 * pass through one float and one double block, so they run one after the other within notify().
 * setEnable opens and closes the resampler, which may be null; then only the microphone direction
 * works.
 */
#include "AudioServerNotifyer.h"

#include "BridgeAbstract.h"
#include "CircularBuffer.h"
#include "MicrophoneKalyx2.h"
#include "ZqAudioServerAbstract.h"
#include "tarvResamplerThread.h"

#include <algorithm>
#include <cmath>

AudioServerNotifyer::AudioServerNotifyer(BridgeAbstract& bridge, const std::shared_ptr<tarvResamplerThread>& resampler)
    : QObject(nullptr)
    , m_bridge(bridge)
    , m_resampler(resampler)
    , m_floatBlock(blockSize)
    , m_doubleBlock(blockSize)
{
}

AudioServerNotifyer::~AudioServerNotifyer() = default;

void AudioServerNotifyer::setEnable(bool state)
{
    if (state == m_enable)
        return;
    m_enable = state;
    if (m_resampler) {
        if (state) {
            m_resampler->clear();
            m_resampler->open();
        } else {
            m_resampler->close();
        }
    }
    emit enableChanged(m_enable);
}

void AudioServerNotifyer::setVoxThreshold(float threshold)
{
    // std::clamp would hand a NaN straight through, so it is refused first.
    if (!std::isfinite(threshold))
        return;
    const float value = std::clamp(threshold, -70.0f, -5.0f);
    // At -30 dB, changes up to 0.0003 dB are ignored.
    if (std::fabs(value - m_voxThreshold) * 100000.0f <= std::min(std::fabs(value), std::fabs(m_voxThreshold)))
        return;
    m_voxThreshold = value;
    MicrophoneKalyx2* microphone = MicrophoneKalyx2::instance();
    // The cast drops the fraction towards zero: -30.7 goes out as -30.
    if (microphone->microphone() > MicrophoneKalyx2::MicPC)
        microphone->setVoxThreshold(static_cast<int>(m_voxThreshold));
    emit voxThresholdChanged(m_voxThreshold);
}

void AudioServerNotifyer::notify()
{
    MicrophoneKalyx2* microphone = MicrophoneKalyx2::instance();
    const gsl::span<Kestrova::complex<float>> floats(m_floatBlock.data(), m_floatBlock.size());

    // The headset microphone, resampled like the PC microphone.
    for (int reads = 0; reads < maxReads && m_bridge.audioServer().read(floats); ++reads) {
        // The block has already left the server, and it still counts towards maxReads.
        if (microphone->microphone() <= MicrophoneKalyx2::MicPC)
            continue; // read and discarded
        for (int i = 0; i < blockSize; ++i)
            m_doubleBlock[i] = Kestrova::complex<double>{m_floatBlock[i].re, m_floatBlock[i].im};
        microphone->write(m_doubleBlock);
    }

    // The receive audio towards the headset.
    if (!m_resampler)
        return;
    const std::shared_ptr<CircularBuffer<Kestrova::complex<double>>> output = m_resampler->buffer();
    // Whole blocks only: of 700 samples, 512 go out and 188 wait for the next notification.
    while (output->stored() >= static_cast<unsigned>(blockSize)) {
        if (!output->read(m_doubleBlock.data(), blockSize))
            return;
        for (int i = 0; i < blockSize; ++i)
            m_floatBlock[i] = Kestrova::complex<float>{static_cast<float>(m_doubleBlock[i].re),
                                                       static_cast<float>(m_doubleBlock[i].im)};
        m_bridge.audioServer().write(floats);
    }
}
