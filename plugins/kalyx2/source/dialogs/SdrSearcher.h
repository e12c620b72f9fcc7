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
// text wins), at most maxRecords of them from at most maxDatagramsRead
// datagrams read within maxReadMs. Runs on the GUI thread and keeps its events running while it
// waits.
class SdrSearcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int datagramBytes = 24;
    static constexpr int waitMs = 250;
    static constexpr int portsTried = 20; // port, port - 1, ... port - 19
    // Bounds of one search: the records kept, the datagrams read and the
    // time spent reading them.
    static constexpr int maxRecords = 64;
    static constexpr int maxDatagramsRead = 8192;
    static constexpr int maxReadMs = 200;

    // What happened to the datagrams read by the searches so far.
    struct Counters
    {
        quint64 accepted = 0;  // a new record
        quint64 duplicate = 0; // a reply from a radio already listed
        quint64 tooShort = 0;
        quint64 tooLong = 0;
        quint64 otherForm = 0; // 24 bytes that are not a reply (our own request, for one)
        quint64 noAddress = 0; // a reply that names no usable address, from none either
        quint64 overflow = 0;  // a new radio beyond maxRecords
        quint64 cutShort = 0;  // searches that left datagrams unread (count or time bound)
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
    // An IPv4 address one host can be reached at: not 0.0.0.0/8, multicast,
    // reserved or broadcast (IPv4-mapped IPv6 counts as IPv4).
    static bool usableUnicast(const QHostAddress& address);

public slots:
    void sendBroadcastPacket(quint16 port);
    QList<TransceiverKalyx2> receiveBroadcastPacket();

private:
    // Counts one datagram and adds its record to `list` when it is new.
    void take(const QByteArray& datagram, const QHostAddress& sender, QList<TransceiverKalyx2>& list);

    QUdpSocket* m_socket;
    quint16 m_boundPort = 0;
    bool m_busy = false;
    Counters m_counters;
};
