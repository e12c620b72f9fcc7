#pragma once

#include "ContractGlobal.h"
#include "CwDeviceAbstract.h"

#include <QThread>
#include <memory>

// The CW key fan-out: every key source (panels, CAT, TCI, the main window)
// reports paddle, straight-key and transmit requests here, and every
// listener hears them through the signals.
class TARVOS_CONTRACT_EXPORT CwKeyControlAbstract : public QThread
{
    Q_OBJECT
public:
    explicit CwKeyControlAbstract(QObject* parent = nullptr) : QThread(parent) {}
    ~CwKeyControlAbstract() override;

    virtual void setKey(uint transceiver, uint source, bool dash, bool dot) = 0;
    virtual void setKey(uint transceiver, uint source, bool key) = 0;
    virtual void setTrx(uint transceiver, uint ptt, bool state) = 0;
    virtual void attach(std::shared_ptr<CwDeviceAbstract> device) { Q_UNUSED(device) }

signals:
    void key(uint transmitter, uint src, bool dash, bool dot);
    void key(uint transmitter, uint src, bool key);
    void trx(uint tranceiver, uint ptt, bool state);
};
