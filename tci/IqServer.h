#pragma once

#include "IqServerAbstract.h"

#include <atomic>

// The process-wide IQ stream server. The device plug-in pushes receiver IQ
// into it and reads the transmit source selection that the TCI side sets:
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

    // No stream client is attached yet, so the IQ goes nowhere.
    void writeIQ(uint receiver, Kestrova::complex<double>* samples, uint count) override;
    // Whether a stream client is attached.
    bool enable() const override;

    void setTciTrx(bool state) override;
    bool tciTrx() const override;
    void setTxInput(IqServerAbstract::TxInput input) override;
    IqServerAbstract::TxInput txInput() const override;

private:
    IqServer();

    std::atomic<bool> m_attached{false};
    std::atomic<bool> m_tciTrx{false};
    std::atomic<int> m_txInput{0};
};
