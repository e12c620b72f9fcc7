/*
 * Manages the list of IQ channels and keeps them all on the same pair of rates. Both rates are
 * stored as well as passed on, so a channel added later starts like the others.
 */
#include "IQReceiverClient.h"

#include "IQReceiverChannelClient.h"

IQReceiverClient::IQReceiverClient()
{
    setChannels(1);
}

IQReceiverClient::~IQReceiverClient()
{
    close();
}

void IQReceiverClient::setChannels(unsigned long n)
{
    while (m_channels.size() < n) {
        // The size before the insertion becomes the channel's index, matching its list position.
        auto channel = std::make_shared<IQReceiverChannelClient>(m_channels.size());
        channel->setSrcSampleRate(m_sdrRate);
        channel->setDstSampleRate(m_tciRate);
        m_channels.push_back(std::move(channel));
    }
    while (m_channels.size() > n) {
        // Closed before removal, since a pointer obtained from channel() may outlive the list
        // entry.
        m_channels.back()->close();
        m_channels.pop_back();
    }
}

unsigned long IQReceiverClient::channels() const
{
    return m_channels.size();
}

void IQReceiverClient::setSdrSampleRate(double rate)
{
    m_sdrRate = rate;
    for (const auto& channel : m_channels)
        channel->setSrcSampleRate(rate);
}

void IQReceiverClient::setTciSampleRate(double rate)
{
    // An equal rate is passed on too, unlike in AudioClient::setTciSampleRate().
    m_tciRate = rate;
    for (const auto& channel : m_channels)
        channel->setDstSampleRate(rate);
}

double IQReceiverClient::sdrSampleRate() const
{
    return m_sdrRate;
}

double IQReceiverClient::tciSampleRate() const
{
    return m_tciRate;
}

std::shared_ptr<IQReceiverChannelClient> IQReceiverClient::channel(unsigned long i) const
{
    return m_channels.at(i);
}

void IQReceiverClient::close()
{
    for (const auto& channel : m_channels)
        channel->close();
}
