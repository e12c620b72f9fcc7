#pragma once

#include <QHostAddress>
#include <QMetaType>
#include <QString>

// One transceiver found by a discovery search.
struct TransceiverKalyx2
{
    bool available = false; // the radio reported itself free
    QString name;           // always "Kalyx2" for a found radio
    QString serial;         // serial text as the radio's label shows it
    QHostAddress address;
    quint16 port = 0;       // command port

    bool operator==(const TransceiverKalyx2& other) const;
};

Q_DECLARE_METATYPE(TransceiverKalyx2)

// Registers TransceiverKalyx2 for queued connections and QVariant (once).
void registerTransceiverKalyx2MetaType();
