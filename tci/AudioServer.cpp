/*
 * Passes device audio between the plug-in and the attached clients, with one mutex guarding the
 * client list. The lock is held for the whole of each pass over the list, which is what lets
 * detach() promise that no call still runs inside the client. The list holds plain pointers and
 * owns nothing, so a client has to be detached before it is destroyed.
 */
#include "AudioServer.h"

#include "AudioClient.h"
#include "AudioReceiverClient.h"
#include "AudioTransmitterClient.h"

#include <algorithm>

AudioServer* AudioServer::instance()
{
    // A function-local static: C++ guarantees a single construction even when threads arrive here
    // together.
    static AudioServer INSTANCE;
    return &INSTANCE;
}

AudioServer::AudioServer()
    : AudioServerAbstract(nullptr)
{
}

AudioServer::~AudioServer()
{
    m_open = false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_clients.clear();
}

bool AudioServer::open()
{
    return m_open.exchange(true);
}

bool AudioServer::close()
{
    return m_open.exchange(false);
}

bool AudioServer::isOpen() const
{
    return m_open.load();
}

void AudioServer::setReceivers(unsigned int count)
{
    m_receivers = count;
}

unsigned int AudioServer::receivers() const
{
    return m_receivers.load();
}

void AudioServer::attach(AudioClient* client)
{
    if (client == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end())
        return;
    // The rate is set before the client is listed and under the lock setSrcSampleRate() takes, so
    // a rate change cannot slip between the two steps.
    client->setSdrSampleRate(m_srcSampleRate.load());
    m_clients.push_back(client);
}

void AudioServer::detach(AudioClient* client)
{
    if (client == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}

void AudioServer::setSrcSampleRate(double rate)
{
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (!(rate > 0.0))
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_srcSampleRate.store(rate);
    for (AudioClient* client : m_clients)
        client->setSdrSampleRate(rate);
}

double AudioServer::srcSampleRate() const
{
    return m_srcSampleRate.load();
}

bool AudioServer::enable(uint transceiver) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (AudioClient* client : m_clients) {
        if (transceiver < client->receivers() && client->receiver(transceiver)->isOpen())
            return true;
    }
    return false;
}

void AudioServer::write(uint transceiver, Kestrova::complex<double>* samples, uint count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (AudioClient* client : m_clients) {
        if (transceiver < client->receivers())
            client->receiver(transceiver)->write(samples, count);
    }
}

bool AudioServer::read(uint transceiver, Kestrova::complex<double>* samples, uint count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (AudioClient* client : m_clients) {
        // A client without this transmitter, or whose read() fails, is passed over. The search
        // stops at the first success, so later clients keep their audio for another call.
        if (transceiver < client->transmitters() && client->transmitter(transceiver)->read(samples, count))
            return true;
    }
    return false;
}

void AudioServer::chronoClockReset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (AudioClient* client : m_clients)
        client->chronoClockReset();
}

void AudioServer::chronoClock(uint transceiver, float seconds)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Streams may emit needSignal() inside this call with the lock held. A directly connected slot
    // must not call back into attach() or detach(), as the mutex is not recursive.
    for (AudioClient* client : m_clients)
        client->chronoClock(transceiver, seconds);
}
