#pragma once

#include "Complex.h"
#include "ContractGlobal.h"

#include <QThread>

// Where the device plug-in pushes receiver audio for the TCI clients and
// pulls their transmit audio. write, read and enable are called from the
// device's receiver and transmitter threads; the server guards them.
class TARVOS_CONTRACT_EXPORT AudioServerAbstract : public QThread
{
    Q_OBJECT
public:
    explicit AudioServerAbstract(QObject* parent = nullptr) : QThread(parent) {}
    ~AudioServerAbstract() override;

    // Rate of the audio the device writes, Hz.
    virtual void setSrcSampleRate(double rate) = 0;
    // True while a client takes the receive audio of that transceiver.
    virtual bool enable(uint transceiver) const = 0;
    virtual void write(uint transceiver, Kestrova::complex<double>* samples, uint count) = 0;
    // True when all count samples were filled from a client; false leaves the
    // device to transmit silence.
    virtual bool read(uint transceiver, Kestrova::complex<double>* samples, uint count) = 0;
    // Transmission starts: every transmit stream asks its client at once.
    virtual void chronoClockReset() = 0;
    // The transmit clock advanced by that many seconds.
    virtual void chronoClock(uint transceiver, float seconds) = 0;
};
