#pragma once

#include "IqServerAbstract.h"

#include <atomic>
#include <mutex>
#include <vector>

class IQReceiverClient;

// The process-wide IQ stream server. The device plug-in pushes receiver IQ
// into it, which goes to the IQ client of every attached TCI connection;
// it also reads the transmit source selection that the TCI side sets:
// the TCI transmit flag and the transmit input. Both are atomics, written by
// the TCI side and read by the device's transmit chain without a lock.
// The thread is never started; every operation runs on its caller's thread.
class IqServer : public IqServerAbstract
{
    Q_OBJECT
public:
    // Built on first use (no parent), destroyed at process exit; never null.
    static IqServer* instance();

    ~IqServer() override;

    // Bookkeeping only: the fan-out does not consult it. Each returns the
    // previous state.
    bool open();
    bool close();
    bool isOpen() const;

    // writeIQ serves receiver indexes below this count (1 at creation).
    void setReceivers(unsigned int count);
    unsigned int receivers() const;

    // Null and a client that is listed already are ignored.
    void attach(IQReceiverClient* client);
    // After it returns no call of this server runs inside the client.
    void detach(IQReceiverClient* client);

    // Copies the block into that receiver's channel of every attached
    // client, in attach order; a client without a channel for the index
    // (it was set up for fewer receivers) is skipped.
    void writeIQ(uint receiver, Kestrova::complex<double>* samples, uint count) override;
    // Whether a stream client is attached.
    bool enable() const override;

    void setTciTrx(bool state) override;
    bool tciTrx() const override;
    void setTxInput(IqServerAbstract::TxInput input) override;
    IqServerAbstract::TxInput txInput() const override;

private:
    IqServer();

    std::atomic<bool> m_open{false};
    std::atomic<unsigned int> m_receivers{1};
    std::atomic<bool> m_attached{false};
    std::atomic<bool> m_tciTrx{false};
    std::atomic<int> m_txInput{0};
    std::vector<IQReceiverClient*> m_clients;
    mutable std::mutex m_lock;
};
