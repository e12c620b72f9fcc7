#pragma once

#include "Complex.h"
#include "ContractGlobal.h"

#include <QThread>

// Where the device plug-in pushes receiver IQ for the TCI clients.
// writeIQ is called from the device's receive threads; the server guards it.
class TARVOS_CONTRACT_EXPORT IqServerAbstract : public QThread
{
    Q_OBJECT
public:
    // The transmit audio source that a TCI client chose.
    enum TxInput : int {
        TxInputDefault = 0,
        TxInputMic = 1,
        TxInputVac = 2,
        TxInputTci = 3
    };

    explicit IqServerAbstract(QObject* parent = nullptr) : QThread(parent) {}
    ~IqServerAbstract() override;

    virtual void writeIQ(uint receiver, Kestrova::complex<double>* samples, uint count) = 0;
    // True while a client takes IQ.
    virtual bool enable() const = 0;
    virtual void setTciTrx(bool state) = 0;
    virtual bool tciTrx() const = 0;
    virtual void setTxInput(IqServerAbstract::TxInput input) = 0;
    virtual IqServerAbstract::TxInput txInput() const = 0;
};
