/*
 * Paces the requests for transmit audio: the source rate fixes a block and its period, and
 * chronoClock() adds up device time against that period.
 */
#include "AudioTransmitterClient.h"

#include "FastFir64f.h"
#include "Resampler64f.h"

namespace {
const TciStreamClient::Shape TransmitShape{16384, 512, 2048, 4096, 500, false, true, false};
}

AudioTransmitterClient::AudioTransmitterClient(unsigned long index, QObject* parent)
    : TciStreamClient(index, TransmitShape, 48000.0, 44100.0, parent)
{
}

void AudioTransmitterClient::setSrcSampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    TciStreamClient::setSrcSampleRate(rate);
    // The rates are compared exactly. 2048 / 48000 and 1024 / 24000 both give about 42.7 ms; 44100
    // Hz takes 512 samples, about 11.6 ms.
    const unsigned long block = rate == 48000.0 ? 2048 : rate == 24000.0 ? 1024 : 512;
    m_block = block;
    m_period = static_cast<float>(block / rate);
}

unsigned long AudioTransmitterClient::blockLength() const
{
    return m_block.load();
}

float AudioTransmitterClient::period() const
{
    return m_period.load();
}

void AudioTransmitterClient::clear()
{
    {
        // Waits for a running pass; the lock is released again before applyDueRates() is called.
        std::lock_guard<std::mutex> lock(m_conversion);
        emptyLocked();
        // Never opened: there is nothing in filters not made yet.
        if (m_filter) {
            m_filter->clear();
            m_resampler->clear();
        }
    }
    applyDueRates();
}

void AudioTransmitterClient::chronoClockReset()
{
    if (m_open.load())
        emit needSignal(static_cast<int>(m_index));
}

void AudioTransmitterClient::chronoClock(float elapsed)
{
    if (!m_open.load())
        return;
    m_clock += elapsed;
    const float period = m_period.load();
    if (m_clock < period)
        return;
    // Subtracting keeps the remainder, so the pace does not drift: with a 42.7 ms period and 10 ms
    // steps, the fifth step fires and leaves 7.3 ms. A call uses up one period at most, even if no
    // request follows.
    m_clock -= period;
    if (m_output.stored() <= RequestLevel)
        emit needSignal(static_cast<int>(m_index));
}
