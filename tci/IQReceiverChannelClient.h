#pragma once

#include "TciStreamClient.h"

// Receiver IQ of one receiver for one TCI connection, from the device IQ
// rate to the connection's IQ rate. A rate change empties both rings.
class IQReceiverChannelClient : public TciStreamClient
{
    Q_OBJECT
public:
    explicit IQReceiverChannelClient(unsigned long index, QObject* parent = nullptr);

signals:
    // After every conversion pass, and in mode 0 once 600 samples wait.
    void readyRead(int rx);

protected:
    void passDone() override;
    void directWritten(unsigned stored) override;
};
