#pragma once

#include "Control/driver/Stream/StreamPackets.h"

#include <QThread>

// The stream as its worker threads see it: each worker takes packets from
// its queue and hands them back to the stream through these operations.
class StreamKalyx2Abstract : public QThread
{
    Q_OBJECT
public:
    explicit StreamKalyx2Abstract(QObject* parent = nullptr) : QThread(parent) {}
    ~StreamKalyx2Abstract() override;

    virtual void receiverProcess(_STRHDR* packet) = 0;
    virtual void transmitterProcess(_STRHDR* packet) = 0;
    virtual void bandScopeProcess(_STRHDR* packet) = 0;
    virtual void sensorsProcess(_STRHDR* packet) = 0;
    virtual void buttonsProcess(_STRHDR* packet) = 0;
};
