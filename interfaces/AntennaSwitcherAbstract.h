#pragma once

#include "ContractGlobal.h"

#include <QObject>

// The antenna-switch panel: the chosen receive and transmit antennas.
class TARVOS_CONTRACT_EXPORT AntennaSwitcherAbstract : public QObject
{
    Q_OBJECT
public:
    explicit AntennaSwitcherAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~AntennaSwitcherAbstract() override;

    virtual int rxHfIndex() const = 0;
    // The HF transmit antenna is chosen per transceiver.
    virtual int txHfIndex(uint transceiver) const = 0;
    virtual int rxVhfIndex() const = 0;
    virtual int txVhfIndex() const = 0;

signals:
    void rxHfChanged(int);
    void rxVhfChanged(int);
    void txVhfChanged(int);
};
