#include "IqServer.h"

IqServer* IqServer::instance()
{
    static IqServer INSTANCE;
    return &INSTANCE;
}

IqServer::IqServer()
    : IqServerAbstract(nullptr)
{
}

IqServer::~IqServer() = default;

void IqServer::writeIQ(uint receiver, Kestrova::complex<double>* samples, uint count)
{
    // Blocks go to the attached stream clients; none can attach yet.
    Q_UNUSED(receiver)
    Q_UNUSED(samples)
    Q_UNUSED(count)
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
    m_txInput.store(static_cast<int>(input));
}

IqServerAbstract::TxInput IqServer::txInput() const
{
    return static_cast<IqServerAbstract::TxInput>(m_txInput.load());
}
