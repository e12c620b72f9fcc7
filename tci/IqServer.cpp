/*
 * Distributes device IQ blocks to the attached clients and holds a few shared state values for
 * other code to query. The mutex guards the client list and is held while a block is written, so
 * detach() returns only after a running write has finished. The clients are not owned and must be
 * detached before they are destroyed.
 */
#include "IqServer.h"

#include "IQReceiverChannelClient.h"
#include "IQReceiverClient.h"

#include <algorithm>

IqServer* IqServer::instance()
{
    static IqServer INSTANCE;
    return &INSTANCE;
}

IqServer::IqServer()
    : IqServerAbstract(nullptr)
{
}

IqServer::~IqServer()
{
    m_open = false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_clients.clear();
}

bool IqServer::open()
{
    return m_open.exchange(true);
}

bool IqServer::close()
{
    return m_open.exchange(false);
}

bool IqServer::isOpen() const
{
    return m_open.load();
}

void IqServer::setReceivers(unsigned int count)
{
    m_receivers = count;
}

unsigned int IqServer::receivers() const
{
    return m_receivers.load();
}

void IqServer::attach(IQReceiverClient* client)
{
    if (client == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // A client already listed is not added again, otherwise it would get each block twice. No rate
    // is handed over here, so the client needs its device rate from elsewhere.
    if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
        m_clients.push_back(client);
    // Mirrors the list state so that enable() can answer without taking the lock.
    m_attached = !m_clients.empty();
}

void IqServer::detach(IQReceiverClient* client)
{
    if (client == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
    m_attached = !m_clients.empty();
}

void IqServer::writeIQ(uint receiver, Kestrova::complex<double>* samples, uint count)
{
    // With a count of 2, indices 0 and 1 pass and 2 is dropped before the lock is taken.
    if (receiver >= m_receivers.load())
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    for (IQReceiverClient* client : m_clients) {
        // Clients may have fewer channels than the device has receivers; those simply miss this
        // block.
        if (receiver < client->channels())
            client->channel(receiver)->write(samples, count);
    }
}

bool IqServer::enable() const
{
    return m_attached.load();
}

void IqServer::setTciTrx(bool state)
{
    m_tciTrx.store(state);
}

bool IqServer::tciTrx() const
{
    return m_tciTrx.load();
}

void IqServer::setTxInput(IqServerAbstract::TxInput input)
{
    // Kept as an int; txInput() casts it back to the enum.
    m_txInput.store(static_cast<int>(input));
}

IqServerAbstract::TxInput IqServer::txInput() const
{
    return static_cast<IqServerAbstract::TxInput>(m_txInput.load());
}
