#pragma once

#include "TciStreamClient.h"

// Receiver audio of one transceiver for one TCI connection, from the device
// audio rate to the connection's audio rate.
class AudioReceiverClient : public TciStreamClient
{
    Q_OBJECT
public:
    explicit AudioReceiverClient(unsigned long index, QObject* parent = nullptr);

signals:
    // After every conversion pass, and in mode 0 once 600 samples wait.
    void readyRead(int rx);

protected:
    void passDone() override;
    void directWritten(unsigned stored) override;
};
