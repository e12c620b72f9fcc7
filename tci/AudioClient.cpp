/*
 * Keeps one receiver and one transmitter stream per transceiver and hands both sample rates to
 * them in mirrored roles: the device rate is a receiver's source and a transmitter's destination.
 * The rates are also stored here, so streams added later start with the current ones. Clock calls
 * go to the transmitters only.
 */
#include "AudioClient.h"

#include "AudioReceiverClient.h"
#include "AudioTransmitterClient.h"

#include <algorithm>
#include <cmath>

namespace {
// Relative comparison: at 48000 Hz, rates up to 0.000000048 Hz apart count as equal. Against zero
// only zero itself is equal.
bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}
} // namespace

AudioClient::AudioClient()
{
    setReceivers(1);
}

AudioClient::~AudioClient()
{
    close();
}

void AudioClient::setReceivers(unsigned long n)
{
    while (m_receivers.size() < n) {
        // The current size is the index of the new stream, so indices stay equal to list
        // positions.
        auto stream = std::make_shared<AudioReceiverClient>(m_receivers.size());
        stream->setSrcSampleRate(m_sdrRate);
        stream->setDstSampleRate(m_tciRate);
        m_receivers.push_back(std::move(stream));
    }
    while (m_transmitters.size() < n) {
        auto stream = std::make_shared<AudioTransmitterClient>(m_transmitters.size());
        // Called on the transmitter type, whose own version also sets block length and period from
        // this rate.
        stream->setSrcSampleRate(m_tciRate);
        stream->setDstSampleRate(m_sdrRate);
        m_transmitters.push_back(std::move(stream));
    }
    while (m_receivers.size() > n) {
        // Closed explicitly because receiver() hands out shared ownership: a holder can keep the
        // stream alive after it leaves the list.
        m_receivers.back()->close();
        m_receivers.pop_back();
    }
    while (m_transmitters.size() > n) {
        m_transmitters.back()->close();
        m_transmitters.pop_back();
    }
}

unsigned long AudioClient::receivers() const
{
    return m_receivers.size();
}

unsigned long AudioClient::transmitters() const
{
    return m_transmitters.size();
}

void AudioClient::setSdrSampleRate(double rate)
{
    m_sdrRate = rate;
    for (const auto& stream : m_receivers)
        stream->setSrcSampleRate(rate);
    for (const auto& stream : m_transmitters)
        stream->setDstSampleRate(rate);
}

void AudioClient::setTciSampleRate(double rate)
{
    if (fuzzyEqual(rate, m_tciRate))
        return;
    m_tciRate = rate;
    for (const auto& stream : m_receivers)
        stream->setDstSampleRate(rate);
    for (const auto& stream : m_transmitters)
        stream->setSrcSampleRate(rate);
}

double AudioClient::sdrSampleRate() const
{
    return m_sdrRate;
}

double AudioClient::tciSampleRate() const
{
    return m_tciRate;
}

std::shared_ptr<AudioReceiverClient> AudioClient::receiver(unsigned long i) const
{
    // at() throws std::out_of_range for an index beyond the list.
    return m_receivers.at(i);
}

std::shared_ptr<AudioTransmitterClient> AudioClient::transmitter(unsigned long i) const
{
    return m_transmitters.at(i);
}

void AudioClient::chronoClockReset()
{
    for (const auto& stream : m_transmitters)
        stream->chronoClockReset();
}

void AudioClient::chronoClock(unsigned int transmitter, float elapsed)
{
    // The index comes from the device side and may exceed this connection's stream count.
    if (transmitter < m_transmitters.size())
        m_transmitters[transmitter]->chronoClock(elapsed);
}

void AudioClient::close()
{
    // The streams stay in their lists; only setReceivers() removes them.
    for (const auto& stream : m_receivers)
        stream->close();
    for (const auto& stream : m_transmitters)
        stream->close();
}
