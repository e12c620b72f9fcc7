#pragma once

#include "Complex.h"
#include "ContractGlobal.h"

#include <QThread>

// A stream server for line-out audio. Nothing implements or uses it yet.
class TARVOS_CONTRACT_EXPORT LineoutServerAbstract : public QThread
{
    Q_OBJECT
public:
    explicit LineoutServerAbstract(QObject* parent = nullptr) : QThread(parent) {}
    ~LineoutServerAbstract() override;

    virtual void write(uint transceiver, Kestrova::complex<double>* samples, uint count) = 0;
};
