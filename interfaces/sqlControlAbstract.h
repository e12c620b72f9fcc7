#pragma once

#include "ContractGlobal.h"

#include <QObject>

// The squelch state of a transceiver window, as the CTCSS control reaches it.
class TARVOS_CONTRACT_EXPORT sqlControlAbstract : public QObject
{
    Q_OBJECT
public:
    explicit sqlControlAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~sqlControlAbstract() override;

    // Whether CTCSS tone squelch applies.
    virtual void setEnableCTCSS(bool state) = 0;
    // Publishes the squelch state again.
    virtual void update() = 0;
};
