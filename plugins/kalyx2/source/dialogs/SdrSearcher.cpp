/*
 * Finds radios by UDP broadcast and turns their replies into records. A search binds a port, sends
 * the request, lets events run for a fixed time while replies queue in the socket, then reads and
 * filters them and closes the socket. The static helpers hold the datagram layout and need no
 * socket. The counters add up over all searches, while the bound port is that of the latest one.
 */
#include "dialogs/SdrSearcher.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// Differs from the request only in the third byte, so the search's own broadcast, heard on the
// bound port, fails the prefix test.
const char replyPrefix[4] = {'\x01', '\xFF', '\x01', '\x1A'};
const char requestPrefix[4] = {'\x01', '\xFF', '\x00', '\x1A'};

// Runs a nested event loop, so other slots, including one that starts a search, can run before
// this returns.
void waitWithEvents(int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // never early
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

} // namespace

SdrSearcher::SdrSearcher(QObject* parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
{
    registerTransceiverKalyx2MetaType();
}

SdrSearcher::~SdrSearcher() = default;

quint16 SdrSearcher::checksum(const QByteArray& datagram)
{
    quint32 sum = 0;
    // Ends with the word at offset 20, which leaves out the checksum's own place at 22. A shorter
    // array is summed as far as it has whole words.
    for (int offset = 0; offset + 1 < datagram.size() && offset <= 20; offset += 2)
        sum += qFromLittleEndian<quint16>(datagram.constData() + offset);
    // Adds the carries above bit 15 back in. For the request, 0xFF01 + 0x1A00 = 0x11901 folds to
    // 0x1902, and its complement is 0xE6FD.
    while (sum >> 16)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<quint16>(~sum & 0xFFFFu);
}

QByteArray SdrSearcher::request()
{
    QByteArray datagram(datagramBytes, '\0');
    std::copy(requestPrefix, requestPrefix + 4, datagram.begin());
    // The checksum is computed while its own two bytes are still zero, then stored low byte first.
    qToLittleEndian<quint16>(checksum(datagram), datagram.data() + 22);
    return datagram;
}

QString SdrSearcher::serialText(quint16 model, quint32 serial)
{
    const QString number = QString::number(serial);
    if (model == 0)
        return number;
    // Digits overwrite the template in place, so its length stays 14. Model 26 (hexadecimal 1a)
    // with serial number 123 gives "ZQD05001a00123".
    QString text = QStringLiteral("ZQD05000000000");
    text.replace(text.size() - number.size(), number.size(), number);
    const QString hex = QString::number(model, 16);
    text.replace(9 - hex.size(), hex.size(), hex);
    return text;
}

std::optional<TransceiverKalyx2> SdrSearcher::parseReply(const QByteArray& datagram)
{
    if (datagram.size() != datagramBytes || !datagram.startsWith(QByteArray(replyPrefix, 4)))
        return std::nullopt;
    const char* d = datagram.constData();
    TransceiverKalyx2 record;
    // The byte order is mixed: model and address are big-endian, while serial number, state word
    // and port are little-endian. A state word of 0 means available.
    record.available = qFromLittleEndian<quint16>(d + 20) == 0;
    record.name = QStringLiteral("Kalyx2");
    record.serial = serialText(qFromBigEndian<quint16>(d + 8), qFromLittleEndian<quint32>(d + 4));
    record.address = QHostAddress(qFromBigEndian<quint32>(d + 10));
    record.port = qFromLittleEndian<quint16>(d + 18);
    return record;
}

bool SdrSearcher::usableUnicast(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    if (!v4)
        return false;
    const quint32 first = ip >> 24;
    // "This network" (0/8), multicast (224/4), reserved and broadcast (240/4).
    return first != 0 && first < 224;
}

void SdrSearcher::take(const QByteArray& datagram, const QHostAddress& sender, QList<TransceiverKalyx2>& list)
{
    // Each datagram raises exactly one counter, that of the first test it fails or the accepted
    // one.
    if (datagram.size() < datagramBytes) {
        ++m_counters.tooShort;
        return;
    }
    if (datagram.size() > datagramBytes) {
        ++m_counters.tooLong;
        return;
    }
    std::optional<TransceiverKalyx2> record = parseReply(datagram);
    if (!record) {
        ++m_counters.otherForm;
        return;
    }
    // A radio that names no address one could reach it at (0.0.0.0, a
    // broadcast or multicast address) is listed at the address its reply
    // came from, or not at all.
    if (!usableUnicast(record->address)) {
        if (!usableUnicast(sender)) {
            ++m_counters.noAddress;
            return;
        }
        bool v4 = false;
        const quint32 ip = sender.toIPv4Address(&v4);
        // Rebuilt from the 32-bit value, so an IPv4-mapped IPv6 sender is listed as plain IPv4.
        // The port stays the one named in the reply.
        record->address = QHostAddress(ip);
    }
    for (const TransceiverKalyx2& known : list) {
        if (known.serial == record->serial) {
            ++m_counters.duplicate;
            return;
        }
    }
    // Tested after the duplicate check, so a repeated reply from a listed radio counts as a
    // duplicate even when the list is full.
    if (list.size() >= maxRecords) {
        ++m_counters.overflow;
        return;
    }
    ++m_counters.accepted;
    list.append(*record);
}

void SdrSearcher::sendBroadcastPacket(quint16 port)
{
    const QByteArray datagram = request();
    const QHostAddress localHost(QHostAddress::LocalHost);
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress broadcast = entry.broadcast();
            // An entry without a broadcast address, as with IPv6, yields a null address, whose
            // protocol is not IPv4, and is skipped too.
            if (broadcast.protocol() != QAbstractSocket::IPv4Protocol || broadcast == localHost)
                continue;
            m_socket->writeDatagram(datagram, broadcast, port);
        }
    }
}

QList<TransceiverKalyx2> SdrSearcher::receiveBroadcastPacket()
{
    // A bounded number of datagrams in a bounded time: a flood of replies
    // keeps arriving while they are read, and what is left when either
    // bound is reached stays unread (and goes with the socket).
    QList<TransceiverKalyx2> list;
    QElapsedTimer clock;
    clock.start();
    char buffer[datagramBytes + 1];
    int read = 0;
    while (read < maxDatagramsRead && m_socket->hasPendingDatagrams()) {
        // True at 0, 64, 128 and so on, so the clock is read once per 64 datagrams and up to 64
        // may be read between two looks.
        if ((read & 63) == 0 && clock.elapsed() > maxReadMs) {
            ++m_counters.cutShort;
            break;
        }
        QHostAddress sender;
        // One byte more than a reply holds tells a longer datagram.
        const qint64 size = m_socket->readDatagram(buffer, sizeof buffer, &sender);
        if (size < 0)
            break;
        ++read;
        // The array only points into buffer, which the next read overwrites, so take must not keep
        // it; the record it stores holds its own values.
        take(QByteArray::fromRawData(buffer, static_cast<int>(size)), sender, list);
    }
    if (read >= maxDatagramsRead)
        ++m_counters.cutShort;
    return list;
}

QList<TransceiverKalyx2> SdrSearcher::search(quint16 port)
{
    // The wait below keeps events running, so a second call can arrive while the socket is in use.
    if (m_busy)
        return {};
    m_busy = true;
    m_boundPort = 0;
    for (int i = 0; i < portsTried && i <= port; ++i) {
        const quint16 candidate = static_cast<quint16>(port - i);
        if (m_socket->bind(QHostAddress::AnyIPv4, candidate)) {
            m_boundPort = candidate;
            break;
        }
        // Resets the socket after the failed bind, so the next candidate starts from an
        // unconnected one.
        m_socket->abort();
    }
    QList<TransceiverKalyx2> list;
    if (m_boundPort != 0) {
        sendBroadcastPacket(m_boundPort);
        waitWithEvents(waitMs);
        list = receiveBroadcastPacket();
    }
    // Frees the port, as the next search binds again from the start.
    m_socket->close();
    m_busy = false;
    return list;
}

quint16 SdrSearcher::boundPort() const
{
    return m_boundPort;
}

SdrSearcher::Counters SdrSearcher::counters() const
{
    return m_counters;
}
