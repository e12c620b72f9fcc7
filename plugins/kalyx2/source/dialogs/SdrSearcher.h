#pragma once

#include "dialogs/TransceiverKalyx2.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <atomic>
#include <optional>

class QUdpSocket;

// Finds transceivers on the local IPv4 networks: one fixed 24-byte request to
// the broadcast address of every network, then the 24-byte replies that
// arrive within 250 ms, one record per radio (the first reply of a serial
// text wins). Runs on the GUI thread and keeps its events running while it
// waits.
class SdrSearcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int datagramBytes = 24;
    static constexpr int waitMs = 250;
    static constexpr int portsTried = 20; // port, port - 1, ... port - 19

    // What happened to the datagrams read by the searches so far.
    struct Counters
    {
        quint64 accepted = 0;  // a new record
        quint64 duplicate = 0; // a reply from a radio already listed
        quint64 tooShort = 0;
        quint64 tooLong = 0;
        quint64 otherForm = 0; // 24 bytes that are not a reply (our own request, for one)
    };

    explicit SdrSearcher(QObject* parent = nullptr);
    ~SdrSearcher() override;

    // Binds `port` (or the first free one of the next 19 below it), sends the
    // request to that port of every broadcast address, waits 250 ms and
    // returns the records in the order the replies were read. A search
    // started while another one waits returns an empty list at once.
    QList<TransceiverKalyx2> search(quint16 port);

    // The port the last search bound (0 when none could be bound).
    quint16 boundPort() const;
    Counters counters() const;

    // The fixed request, with its checksum in the last two bytes.
    static QByteArray request();
    // Ones'-complement checksum of the eleven 16-bit little-endian words at
    // offsets 0 to 20 (as in the Internet checksum).
    static quint16 checksum(const QByteArray& datagram);
    // A reply as a record; nothing unless it is exactly 24 bytes starting
    // with 0x01 0xFF 0x01 0x1A.
    static std::optional<TransceiverKalyx2> parseReply(const QByteArray& datagram);
    // Model 0: the serial number in decimal. Otherwise "ZQD05000000000" with
    // the serial number at its end and the model number in hexadecimal
    // ending at index 8.
    static QString serialText(quint16 model, quint32 serial);

public slots:
    void sendBroadcastPacket(quint16 port);
    QList<TransceiverKalyx2> receiveBroadcastPacket();

private:
    // Counts one datagram and adds its record to `list` when it is new.
    void take(const QByteArray& datagram, QList<TransceiverKalyx2>& list);

    QUdpSocket* m_socket;
    quint16 m_boundPort = 0;
    bool m_busy = false;
    Counters m_counters;
};
