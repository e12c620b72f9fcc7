#include "Control/driver/Stream/StreamKalyx2.h"

#include "Control/driver/Stream/StreamKalyx2Queue.h"
#include "Control/driver/Stream/StreamKalyx2QueueSensors.h"
#include "Control/driver/sdrSensor.h"

#include "Control/driver/Stream/RealTimeThread.h"
#include "Control/driver/Stream/StreamEngineAbstract.h"

#include "CheckedConnect.h"
#include "IQFile.h"

#include <QTimer>
#include <QUdpSocket>
#include <QtDebug>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <exception>

using namespace kalyx2::stream;

namespace {

// SCHED_FIFO priority of the stream thread where granted: above ordinary
// work, below audio servers' own threads.
constexpr int streamPriority = 8;
constexpr double pi = 3.14159265358979323846;
// Stack the stream thread faults in before its first packet.
constexpr std::size_t stackPrefaultBytes = 128 * 1024;

// A 24-bit two's-complement value, least significant byte first, placed in
// the upper three bytes of a 32-bit integer.
inline double in24(const quint8* b)
{
    const quint32 u = (quint32(b[0]) << 8) | (quint32(b[1]) << 16) | (quint32(b[2]) << 24);
    return static_cast<double>(static_cast<qint32>(u));
}

// A value of -1.0 .. +1.0 as the upper three bytes of a 32-bit integer;
// beyond full scale it is limited, never wrapped.
inline void out24(double x, quint8* b)
{
    if (!(x <= 1.0))
        x = x > 1.0 ? 1.0 : 0.0; // NaN becomes silence
    if (x < -1.0)
        x = -1.0;
    const qint32 v = static_cast<qint32>(x * fullScale);
    const quint32 u = static_cast<quint32>(v);
    b[0] = static_cast<quint8>(u >> 8);
    b[1] = static_cast<quint8>(u >> 16);
    b[2] = static_cast<quint8>(u >> 24);
}

template <typename Vector>
inline void pairsIn(const quint8* payload, Vector& out, double scale)
{
    auto* d = out.data();
    for (int i = 0; i < pairsPerPacket; ++i, payload += 6) {
        d[i].re = in24(payload) * scale;
        d[i].im = in24(payload + 3) * scale;
    }
}

template <typename Vector>
inline void pairsOut(const Vector& in, quint8* payload)
{
    const auto* d = in.data();
    for (int i = 0; i < pairsPerPacket; ++i, payload += 6) {
        out24(d[i].re, payload);
        out24(d[i].im, payload + 3);
    }
}

const signed char silence[2 * payloadBytes] = {};

// The kinds of drop in the order of StreamKalyx2::Counters, as the log names them.
struct DropKind
{
    std::atomic<quint64> StreamKalyx2::Counters::*counter;
    const char* what;
};
const DropKind dropKindTable[] = {
    {&StreamKalyx2::Counters::rxQueueFull, "receive packets not queued (receive worker's queue full)"},
    {&StreamKalyx2::Counters::sideQueueFull, "side packets (side worker's queue full)"},
    {&StreamKalyx2::Counters::poolBusy, "packets (no free packet buffer)"},
    {&StreamKalyx2::Counters::badLength, "datagrams of a wrong length for their type"},
    {&StreamKalyx2::Counters::unknownType, "datagrams of an unknown type"},
    {&StreamKalyx2::Counters::badReceiver, "receive packets with a receiver index or count out of range"},
    {&StreamKalyx2::Counters::foreign, "datagrams from another source than the radio's stream"},
    {&StreamKalyx2::Counters::engineFailures, "packets the engine failed on"},
    {&StreamKalyx2::Counters::audioRingFull, "audio blocks (reply audio ring full)"},
};

} // namespace

StreamKalyx2::StreamKalyx2(StreamEngineAbstract* engine, QObject* parent)
    : StreamKalyx2Abstract(parent),
      m_engine(engine),
      m_rxWorker(new StreamKalyx2Queue(this)),
      m_sideWorker(new StreamKalyx2QueueSensors(this)),
      m_sensor(new sdrSensor(this)),
      m_watchdog(new QTimer(this)),
      m_report(new QTimer(this))
{
    m_rxWorker->setPool(&m_pool);
    m_sideWorker->setPool(&m_pool);
    for (auto& v : m_rxIq)
        v.resize(pairsPerPacket);
    m_rxAudio.resize(pairsPerPacket);
    m_txIn.resize(pairsPerPacket);
    m_txOut.resize(pairsPerPacket);
    m_bsFrame.reserve(bandScopeFragments * bandScopePairs);
    m_datagram.resize(65536);
    std::memset(m_reply, 0, sizeof m_reply);
    clearHistory(m_rxHistory);
    clearHistory(m_txHistory);

    CHECKED_CONNECT(m_sensor, &sdrSensor::sRmsPower, this, &StreamKalyx2::sRmsPower);
    CHECKED_CONNECT(m_sensor, &sdrSensor::sPower, this, &StreamKalyx2::sPower);
    CHECKED_CONNECT(m_sensor, &sdrSensor::sSwr, this, &StreamKalyx2::sSwr);
    CHECKED_CONNECT(m_sensor, &sdrSensor::sTemperature, this, &StreamKalyx2::sTemperature);
    CHECKED_CONNECT(m_sensor, &sdrSensor::sUpit, this, &StreamKalyx2::sUpit);
    CHECKED_CONNECT(m_sensor, &sdrSensor::sIpit, this, &StreamKalyx2::sIpit);
    CHECKED_CONNECT(m_watchdog, &QTimer::timeout, this, &StreamKalyx2::checkStream);
    m_report->setInterval(reportMs);
    CHECKED_CONNECT(m_report, &QTimer::timeout, this, [this] {
        readSentinel();
        reportDrops("in the last second");
    });
}

StreamKalyx2::~StreamKalyx2()
{
    close();
}

// --- control thread --------------------------------------------------------

bool StreamKalyx2::open(quint16 port, const QHostAddress& address)
{
    if (m_open.load())
        return true;
    m_address = address;
    m_address4.store(address.toIPv4Address());
    m_port.store(port);
    resetState();
    m_lastDatagramMs.store(nowMs());
    m_lastTxRequestMs.store(nowMs());
    m_lastSeenTxRequestMs.store(0);
    m_lastRxPacketMs.store(0);
    m_silenceMs = 0;
    m_heldLogged = false;
    m_starting.store(true);
    start(QThread::TimeCriticalPriority);
    waitForOpen();
    if (!m_open.load()) {
        wait();
        return false;
    }
    openSentinel();
    m_watchdog->start(watchdogMs);
    m_report->start();
    m_rxWorker->open();
    m_sideWorker->open();
    return true;
}

void StreamKalyx2::close()
{
    if (!m_open.exchange(false)) {
        if (isRunning())
            wait();
        return;
    }
    m_watchdog->stop();
    quit();
    wait();
    m_rxWorker->close();
    m_sideWorker->close();
    m_report->stop();
    readSentinel();
    closeSentinel();
    reportDrops("before the stream closed");
}

void StreamKalyx2::openSentinel()
{
    closeSentinel();
    m_foreignLogged = false;
    m_foreignSeen.store(0);
    // Beside an unconnected stream socket it could take the radio's own
    // datagrams: then the stream thread's check alone sees other senders.
    if (!m_connected.load())
        return;
    // Unconnected and on the same port, this socket gets what the connected
    // stream socket does not match: whatever another source sends. It is
    // small and read only at each drop report, a bounded number at a time;
    // a flood fills it and the kernel drops the rest.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    const int on = 1;
    const int buffer = sentinelBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_port = htons(m_port.load());
    self.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) {
        ::close(fd);
        return;
    }
    m_sentinel = fd;
}

void StreamKalyx2::closeSentinel()
{
    if (m_sentinel >= 0)
        ::close(m_sentinel);
    m_sentinel = -1;
}

void StreamKalyx2::readSentinel()
{
    if (m_sentinel < 0)
        return;
    char scratch[16];
    for (int k = 0; k < sentinelReadsPerReport; ++k) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(m_sentinel, scratch, sizeof scratch, MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0)
            break;
        // The radio's own datagrams reach the stream socket; one that came
        // here all the same (before the connect) is not a second source.
        if (from.sin_family == AF_INET && ntohl(from.sin_addr.s_addr) == m_address4.load()
            && ntohs(from.sin_port) == m_port.load())
            continue;
        m_counters.foreign.fetch_add(1, std::memory_order_relaxed);
        noteForeign(from);
    }
}

void StreamKalyx2::noteForeign(const sockaddr_in& from)
{
    // The first other source of this stream, for the log: address and port
    // in one word, so the stream thread sets it without a lock.
    const quint64 source = (quint64(ntohl(from.sin_addr.s_addr)) << 16) | ntohs(from.sin_port) | (quint64(1) << 48);
    quint64 none = 0;
    m_foreignSeen.compare_exchange_strong(none, source, std::memory_order_relaxed);
}

void StreamKalyx2::logForeignSource()
{
    const quint64 source = m_foreignSeen.load(std::memory_order_relaxed);
    if (m_foreignLogged || source == 0)
        return;
    m_foreignLogged = true;
    qWarning("StreamKalyx2: datagrams from %s port %u on the stream port are ignored: only the radio's stream "
             "(%s port %u) is taken",
             qPrintable(QHostAddress(quint32(source >> 16)).toString()), unsigned(source & 0xFFFFu),
             qPrintable(m_address.toString()), unsigned(m_port.load()));
}

void StreamKalyx2::resetState()
{
    if (isRunning())
        return;
    m_rxWorker->buffer().reset();
    m_sideWorker->buffer().reset();
    {
        SpinLocker lock(m_seqLock);
        clearRxSequence();
        m_txExpected = 0;
        m_txMiss = 0;
        m_audio.clear();
        m_replyDebt.store(0, std::memory_order_relaxed);
        clearHistory(m_txHistory);
    }
    m_transmit.store(false);
    for (int r = 0; r < maxReceivers; ++r) {
        m_rxLastPair[r] = Kestrova::complex<double>{0.0, 0.0};
        m_rxConcealing[r] = false;
    }
    // A frame begun before must not take fragments of the new stream.
    m_bsExpected = bsDelivered;
    m_bsFrame.resize(0);
}

void StreamKalyx2::waitForOpen()
{
    while (m_starting.load())
        QThread::yieldCurrentThread();
}

qint64 StreamKalyx2::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 StreamKalyx2::nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 StreamKalyx2::sinceLastDatagramMs() const
{
    return qBound<qint64>(0, nowMs() - m_lastDatagramMs.load(std::memory_order_relaxed), 24 * 3600 * 1000);
}

void StreamKalyx2::checkStream()
{
    // Decided on the time measured, never on whether something happened
    // since the last check: a check that comes late, or right after the
    // one before, must not find a running stream silent.
    const qint64 silent = sinceLastDatagramMs();
    if (silent < watchdogMs) {
        m_heldLogged = false;
        return;
    }
    // Datagrams waiting in the socket: the radio streams, and it is the
    // stream thread that has not taken them yet.
    int waiting = 0;
    const int fd = m_socket.load();
    if (m_open.load() && fd >= 0 && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0 && silent < heldBoundMs) {
        if (!m_heldLogged)
            qWarning("StreamKalyx2: the stream thread has taken no datagram for %lld ms while the radio's stream "
                     "(%s port %u) runs on; the stream stays open",
                     static_cast<long long>(silent), qPrintable(m_address.toString()), unsigned(m_port.load()));
        m_heldLogged = true;
        return;
    }
    m_silenceMs = static_cast<int>(silent);
    if (waiting > 0)
        qWarning("StreamKalyx2: the stream thread has taken no datagram of the radio's stream (%s port %u) for %d ms: "
                 "the stream is closed",
                 qPrintable(m_address.toString()), unsigned(m_port.load()), m_silenceMs);
    else
        qWarning("StreamKalyx2: the radio's stream (%s port %u) was silent for %d ms: the stream is closed",
                 qPrintable(m_address.toString()), unsigned(m_port.load()), m_silenceMs);
    if (m_open.load())
        close();
    emit forceClose();
}

void StreamKalyx2::setAudioDisabled(bool disabled)
{
    m_audioDisabled.store(disabled);
}

void StreamKalyx2::setTrxMode(bool transmit)
{
    if (m_transmit.load() == transmit)
        return;
    SpinLocker lock(m_seqLock);
    m_transmit.store(transmit);
    m_audio.clear();
    m_replyDebt.store(0, std::memory_order_relaxed);
    // Two replies of silence, so the first replies after transmit carry audio.
    if (!transmit && m_audio.space() >= sizeof silence)
        m_audio.write(silence, static_cast<int>(sizeof silence));
    clearHistory(m_rxHistory);
    // The numbers taken before transmit are no longer in the history: their
    // repeats are answered header-only, never taken again.
}

void StreamKalyx2::resetRxCnt()
{
    // The queue has a mutex of its own: emptied before the spin lock is taken.
    m_rxWorker->buffer().reset();
    SpinLocker lock(m_seqLock);
    clearRxSequence();
    m_audio.clear();
    m_replyDebt.store(0, std::memory_order_relaxed);
    // The controller restarts the count right after returning to receive;
    // the two replies of silence must survive that.
    if (!m_transmit.load())
        m_audio.write(silence, static_cast<int>(sizeof silence));
    clearHistory(m_rxHistory);
}

void StreamKalyx2::resetTxCnt()
{
    SpinLocker lock(m_seqLock);
    m_txExpected = 0;
    m_txMiss = 0;
    clearHistory(m_txHistory);
}

void StreamKalyx2::setPreampCorrect(double dB)
{
    // The workers read the scale at their next packet. A writer's mutex may
    // be held for long (a recording opening or closing), so it is waited for
    // under no lock that the stream thread or a worker takes.
    m_iqScale.store(std::pow(10.0, dB / 20.0));
    std::lock_guard<std::mutex> setup(m_writerSetup);
    for (const IQWriter& w : m_writers) {
        if (!w)
            continue;
        std::lock_guard<std::recursive_mutex> guard(w.mutex());
        w.get()->setPreamp(dB);
    }
}

void StreamKalyx2::setWriterIQ(const std::vector<IQWriter>& writers)
{
    std::vector<IQWriter> list = writers; // copied outside the spin lock
    std::lock_guard<std::mutex> setup(m_writerSetup);
    {
        SpinLocker lock(m_writerLock);
        m_writers.swap(list);
    }
    // The old list goes here, after the spin lock: a writer that goes with
    // it finishes its recording first.
}

void StreamKalyx2::setSensors(SensorsAbstract* sensors)
{
    m_sensor->setSensors(sensors);
}

void StreamKalyx2::setStend(StendAbstract* stend)
{
    m_sensor->setStend(stend);
}

// --- histories ---------------------------------------------------------------

void StreamKalyx2::clearHistory(History& h)
{
    std::memset(h.slot, 0, sizeof h.slot);
    std::memset(h.used, 0, sizeof h.used);
}

void StreamKalyx2::storeHistory(History& h, const _STRHDR* reply)
{
    std::memcpy(h.slot[h.index], reply, packetBytes);
    h.used[h.index] = true;
    h.index = (h.index + 1) % historySlots;
}

bool StreamKalyx2::replayHistory(const History& h, _STRHDR* reply)
{
    for (int k = 0; k < historySlots; ++k) {
        const auto* stored = reinterpret_cast<const _STRHDR*>(h.slot[k]);
        if (!h.used[k] || stored->seq != reply->seq)
            continue;
        // A true repeat carries the header it was first answered with, so
        // this gives back the very same reply (header-only where the first
        // one was).
        reply->len = stored->len;
        if (stored->len != 0)
            std::memcpy(payload(reply), payload(stored), payloadBytes);
        return true;
    }
    return false;
}

// --- stream thread -----------------------------------------------------------

void StreamKalyx2::run()
{
    // The port must be free, as a bind without address reuse finds it; the
    // stream socket then takes it with reuse, so that the socket for other
    // senders (openSentinel) can share it.
    QUdpSocket socket;
    bool bound = false;
    {
        QUdpSocket probe;
        bound = probe.bind(QHostAddress::AnyIPv4, m_port.load(), QUdpSocket::DontShareAddress);
    }
    bound = bound && socket.bind(QHostAddress::AnyIPv4, m_port.load(), QUdpSocket::ReuseAddressHint);
    // Connected before open() returns: the socket for other senders, bound
    // then, must never see the radio's own datagrams.
    bool connected = false;
    if (bound) {
        const int fd = static_cast<int>(socket.socketDescriptor());
        // Connected to the radio's stream source, the kernel drops every other
        // sender's datagram before this thread is woken for it. An address that
        // is not one host's (none, broadcast) cannot be connected to; then the
        // check below does it alone.
        const quint32 radio4 = m_address4.load();
        if (radio4 != 0 && radio4 != 0xFFFFFFFFu) {
            sockaddr_in radio{};
            radio.sin_family = AF_INET;
            radio.sin_port = htons(m_port.load());
            radio.sin_addr.s_addr = htonl(radio4);
            connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&radio), sizeof radio) == 0;
        }
    }
    m_connected.store(connected);
    m_open.store(bound);
    m_starting.store(false);
    if (!bound)
        return;
    socket.setReadBufferSize(socketReadBufferBytes);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const int fd = static_cast<int>(socket.socketDescriptor());

    // Replies are due within a packet's time: run real-time where the
    // system grants it, and take no page fault on what every packet
    // touches (this object with its reply and history, the datagram and
    // sample buffers, the stack).
    const auto bytesOf = [](const auto& v) { return static_cast<std::size_t>(v.size()) * sizeof(v[0]); };
    std::vector<RealTimeThread::Range> touched{{this, sizeof *this},
                                               {m_datagram.constData(), static_cast<std::size_t>(m_datagram.size())},
                                               {m_rxAudio.constData(), bytesOf(m_rxAudio)},
                                               {m_txIn.data(), bytesOf(m_txIn)},
                                               {m_txOut.data(), bytesOf(m_txOut)}};
    for (const auto& iq : m_rxIq)
        touched.emplace_back(iq.constData(), bytesOf(iq));
    const RealTimeThread realTime(streamPriority, std::move(touched), stackPrefaultBytes);

    // The socket is read and written directly: the Qt datagram calls build
    // address objects on the heap for every datagram. The thread waits for
    // a datagram in the receive call itself, with the 100 ms time-out, so a
    // datagram costs one system call where a wait for readiness and a last
    // empty read took three. Where the time-out cannot be set, the socket
    // stays non-blocking and each read waits for readiness first, so close()
    // is never kept waiting.
    const timeval wait{0, socketWaitMs * 1000};
    const int flags = ::fcntl(fd, F_GETFL);
    const bool timed = flags >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0
                       && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    m_socket.store(fd);
    while (m_open.load()) {
        // While packets are held, the wait is the hold's: they go on when
        // their time is up even if no datagram comes.
        const bool holding = m_holding.load(std::memory_order_relaxed) > 0;
        if (!timed || holding) {
            pollfd waiter{fd, POLLIN, 0};
            if (::poll(&waiter, 1, holding ? rxHoldMs : socketWaitMs) <= 0) {
                if (holding)
                    releaseHeld();
                continue;
            }
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, m_datagram.data(), static_cast<size_t>(m_datagram.size()),
                       timed && !holding ? 0 : MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0)
            continue; // nothing for a whole wait, or a signal
        // Only the radio's stream source counts: its address and the port
        // its stream comes from. The connected socket sees nothing else; a
        // datagram queued before the connect still meets this check.
        if (from.sin_family != AF_INET || ntohl(from.sin_addr.s_addr) != m_address4.load()
            || ntohs(from.sin_port) != m_port.load()) {
            m_counters.foreign.fetch_add(1, std::memory_order_relaxed);
            noteForeign(from);
            continue;
        }
        m_lastDatagramMs.store(nowMs(), std::memory_order_relaxed);
        if (const _STRHDR* reply = handleDatagram(m_datagram.constData(), static_cast<int>(n)))
            sendReply(fd, reply);
    }
    m_socket.store(-1);
    socket.close();
}

const _STRHDR* StreamKalyx2::handleDatagram(const char* data, int size, qint64 atUs)
{
    if (!data || size < headerBytes) {
        m_counters.badLength.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    quint16 type = 0;
    std::memcpy(&type, data + offsetof(_STRHDR, type), sizeof type);
    if (type == Receive || type == Transmit) {
        if (size != packetBytes) {
            m_counters.badLength.fetch_add(1, std::memory_order_relaxed);
            return nullptr;
        }
        // The reply is built in place of a copy of the packet: it echoes the
        // header and carries the audio or transmit IQ as its payload.
        std::memcpy(m_reply, data, packetBytes);
        auto* header = reinterpret_cast<_STRHDR*>(m_reply);
        if (type == Receive) {
            m_lastRxPacketMs.store(nowMs(), std::memory_order_relaxed);
            receiveStream(header, atUs < 0 ? nowUs() : atUs);
        } else {
            transmitterProcess(header);
        }
        return header;
    }

    int least = 0;
    switch (type) {
    case Sensors:
    case Buttons:
        least = sidePacketBytes;
        break;
    case BandScope:
        least = bandScopeBytes;
        break;
    default:
        m_counters.unknownType.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    if (size < least || size > packetBytes) {
        m_counters.badLength.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    _STRHDR* copy = m_pool.take(data, size);
    if (!copy) {
        m_counters.poolBusy.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    if (!m_sideWorker->buffer().push(copy)) {
        m_pool.release(copy);
        m_counters.sideQueueFull.fetch_add(1, std::memory_order_relaxed);
    }
    return nullptr;
}

int StreamKalyx2::processQueued()
{
    if (isRunning())
        return 0;
    return m_rxWorker->processWaiting() + m_sideWorker->processWaiting();
}

void StreamKalyx2::reportDrops(const char* when)
{
    static_assert(sizeof dropKindTable / sizeof dropKindTable[0] == dropKinds, "one entry per counter");
    logForeignSource();
    for (int k = 0; k < dropKinds; ++k) {
        const quint64 now = (m_counters.*(dropKindTable[k].counter)).load(std::memory_order_relaxed);
        if (now == m_reported[k])
            continue;
        qWarning("StreamKalyx2: dropped %llu %s %s", static_cast<unsigned long long>(now - m_reported[k]),
                 dropKindTable[k].what, when);
        m_reported[k] = now;
    }
    // Gaps and packets put back in place in the receive numbering: one line
    // for both.
    const qint64 lost = m_sequence.lost.load(std::memory_order_relaxed);
    const quint64 reordered = m_sequence.reordered.load(std::memory_order_relaxed);
    if (lost != m_lostReported || reordered != m_reorderedReported) {
        qWarning("StreamKalyx2: receive packets lost %lld, reordered %llu %s",
                 static_cast<long long>(std::max<qint64>(0, lost - m_lostReported)),
                 static_cast<unsigned long long>(reordered - m_reorderedReported), when);
        m_lostReported = lost;
        m_reorderedReported = reordered;
    }
    const quint64 late = m_sequence.late.load(std::memory_order_relaxed);
    if (late != m_lateReported) {
        qWarning("StreamKalyx2: %llu receive packets came after their place had been filled, not played %s",
                 static_cast<unsigned long long>(late - m_lateReported), when);
        m_lateReported = late;
    }
    const quint64 jumps = m_sequence.jumps.load(std::memory_order_relaxed);
    if (jumps != m_jumpsReported) {
        qWarning("StreamKalyx2: jumps in the radio's receive numbers: %llu %s; the stream followed them",
                 static_cast<unsigned long long>(jumps - m_jumpsReported), when);
        m_jumpsReported = jumps;
    }
    static const char* const sensorKinds[sdrSensor::kinds] = {"temperature", "power", "SWR"};
    for (int k = 0; k < sdrSensor::kinds; ++k) {
        const quint64 now = m_sensor->rejected(static_cast<sdrSensor::Kind>(k));
        if (now == m_sensorReported[k])
            continue;
        qWarning("StreamKalyx2: ignored %llu %s readings that no sensor can report (not a number, infinite or "
                 "out of range) %s",
                 static_cast<unsigned long long>(now - m_sensorReported[k]), sensorKinds[k], when);
        m_sensorReported[k] = now;
    }
}

void StreamKalyx2::sendReply(int socket, const _STRHDR* reply)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port.load());
    to.sin_addr.s_addr = htonl(m_address4.load());
    const size_t n = reply->len == 0 ? headerBytes : packetBytes;
    ::sendto(socket, reply, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void StreamKalyx2::receiveStream(_STRHDR* header, qint64 atUs)
{
    if (m_transmit.load()) {
        header->len = 0;
        return;
    }
    SpinLocker lock(m_seqLock);
    const quint16 s = header->seq;
    noteArrival(s, header->channels, atUs);
    // Signed distance from the expected number, across 65535 -> 0.
    const int ahead = static_cast<qint16>(static_cast<quint16>(s - m_rxExpected));
    if (ahead == 0) {
        takeRx(header);
        advanceRx(1);
        m_rxTaken |= 1;
        m_rxStrayValid = false;
        // What waited for this number goes on behind it.
        if (m_heldCount > 0) {
            m_sequence.reordered.fetch_add(1, std::memory_order_relaxed);
            passHeld(atUs, false);
        }
        return;
    }
    if (ahead > 0 && ahead < rxAheadWindow) {
        Held& slot = m_held[s & (rxAheadWindow - 1)];
        if (slot.packet) {
            // Held already: a repeat.
            m_sequence.duplicates.fetch_add(1, std::memory_order_relaxed);
            header->len = 0;
            replayHistory(m_rxHistory, header);
            m_rxStrayValid = false;
            return;
        }
        // Numbers before it are missing: answered now, passed on once they
        // have come or the hold ends.
        m_rxStrayValid = false;
        takeRx(header, true, atUs);
        passHeld(atUs, false);
        return;
    }
    if (ahead < 0 && -ahead <= m_rxSpan) {
        const quint64 bit = quint64(1) << (-ahead - 1);
        header->len = 0;
        m_rxStrayValid = false;
        if (m_rxConcealed & bit) {
            // Its gap was filled already; in place now it would shift the audio.
            m_sequence.late.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // Taken before: a repeat, answered as before where the history holds it.
        m_sequence.duplicates.fetch_add(1, std::memory_order_relaxed);
        if (replayHistory(m_rxHistory, header))
            return;
    } else {
        header->len = 0;
    }
    // Far from the expected number. A second one right after the first: the
    // radio numbers on from there, and the stream follows it from this one,
    // after what was held.
    if (m_rxStrayValid && s == static_cast<quint16>(m_rxStray + 1)) {
        passHeld(atUs, true);
        clearRxSequence();
        m_sequence.jumps.fetch_add(1, std::memory_order_relaxed);
        m_rxExpected = static_cast<quint16>(s + 1);
        m_rxTaken = 0x3; // this number and the stray one before it
        m_rxSpan = 2;
        takeRx(header);
        return;
    }
    m_rxStrayValid = true;
    m_rxStray = s;
}

void StreamKalyx2::releaseHeld(qint64 atUs)
{
    if (m_holding.load(std::memory_order_relaxed) == 0)
        return;
    SpinLocker lock(m_seqLock);
    passHeld(atUs < 0 ? nowUs() : atUs, false);
}

void StreamKalyx2::passHeld(qint64 atUs, bool all)
{
    while (m_heldCount > 0) {
        Held& next = m_held[m_rxExpected & (rxAheadWindow - 1)];
        if (next.packet) {
            queueRx(next.packet);
            next.packet = nullptr;
            --m_heldCount;
            advanceRx(1);
            m_rxTaken |= 1;
            continue;
        }
        // The expected number is missing. The hold ends when enough packets
        // wait behind it or the first of them has waited long enough.
        qint64 since = atUs;
        for (const Held& h : m_held)
            if (h.packet)
                since = std::min(since, h.atUs);
        if (!all && m_heldCount < rxHoldPackets && atUs - since < qint64(rxHoldMs) * 1000)
            break;
        // In its place a packet without samples, of the receiver it was for.
        _STRHDR mark{};
        mark.type = Receive;
        mark.len = 0;
        mark.seq = m_rxExpected;
        mark.channels = m_rxLastValid ? m_rxLastChannels : 1;
        mark.rx = 0;
        if (m_rxLastValid && m_rxLastChannels > 1)
            mark.rx = static_cast<quint8>((m_rxLastRx + static_cast<quint16>(m_rxExpected - m_rxLastSeq))
                                          % m_rxLastChannels);
        if (_STRHDR* copy = m_pool.take(&mark, headerBytes)) {
            copy->hdr = concealedMark;
            queueRx(copy);
            m_sequence.concealed.fetch_add(1, std::memory_order_relaxed);
        } else {
            m_counters.poolBusy.fetch_add(1, std::memory_order_relaxed);
        }
        m_sequence.lost.fetch_add(1, std::memory_order_relaxed);
        advanceRx(1);
        m_rxConcealed |= 1;
    }
    m_holding.store(m_heldCount, std::memory_order_relaxed);
}

void StreamKalyx2::dropHeld()
{
    for (Held& h : m_held) {
        if (h.packet)
            m_pool.release(h.packet);
        h.packet = nullptr;
    }
    m_heldCount = 0;
    m_holding.store(0, std::memory_order_relaxed);
}

void StreamKalyx2::advanceRx(int n)
{
    m_rxExpected = static_cast<quint16>(m_rxExpected + n);
    m_rxTaken = n >= 64 ? 0 : m_rxTaken << n;
    m_rxConcealed = n >= 64 ? 0 : m_rxConcealed << n;
    m_rxSpan = std::min(rxLateWindow, m_rxSpan + n);
}

void StreamKalyx2::takeRx(_STRHDR* header, bool hold, qint64 atUs)
{
    // The packet is copied before its payload becomes the reply's, and
    // queued only after the reply has taken its audio: a reply carries
    // audio the engine produced earlier, never the packet's own.
    _STRHDR* copy = m_pool.take(header, packetBytes);
    header->len = 0;
    if (m_audio.read(reinterpret_cast<signed char*>(payload(header)), payloadBytes))
        header->len = payloadBytes;
    else if (hold || m_heldCount > 0)
        // The audio this reply lacks comes late, once the hold lets go: it
        // is left out then, so the replies keep their delay.
        m_replyDebt.fetch_add(1, std::memory_order_relaxed);
    if (!copy) {
        m_counters.poolBusy.fetch_add(1, std::memory_order_relaxed);
    } else {
        copy->hdr = 0;
        if (hold) {
            Held& slot = m_held[copy->seq & (rxAheadWindow - 1)];
            slot.packet = copy;
            slot.atUs = atUs;
            ++m_heldCount;
            m_holding.store(m_heldCount, std::memory_order_relaxed);
        } else {
            queueRx(copy);
        }
    }
    storeHistory(m_rxHistory, header);
    if (m_audioDisabled.load())
        header->len = 0;
}

void StreamKalyx2::noteArrival(quint16 seq, quint8 channels, qint64 atUs)
{
    // Each number ahead of the last counts as sent by now, lost ones too; a
    // packet that comes after a later one says nothing of the clock (it
    // was held up), and a jump of the numbers starts the count again.
    const int ahead = static_cast<qint16>(static_cast<quint16>(seq - m_arrivalSeq));
    if (!m_arrivalValid || ahead > rxAheadWindow * 4 || ahead < -rxAheadWindow * 4) {
        m_arrivalValid = true;
        m_arrivalCount = 0;
    } else if (ahead > 0) {
        m_arrivalCount += static_cast<quint64>(ahead);
    } else {
        return;
    }
    m_arrivalSeq = seq;
    if (m_engine)
        m_engine->receiveArrival(double(atUs) * 1e-6, m_arrivalCount, channels);
}

void StreamKalyx2::queueRx(_STRHDR* copy)
{
    if (copy->hdr != concealedMark) {
        m_rxLastChannels = copy->channels;
        m_rxLastRx = copy->rx;
        m_rxLastSeq = copy->seq;
        m_rxLastValid = true;
    }
    if (!m_rxWorker->buffer().push(copy)) {
        m_pool.release(copy);
        m_counters.rxQueueFull.fetch_add(1, std::memory_order_relaxed);
    } else {
        m_sequence.queued.fetch_add(1, std::memory_order_relaxed);
    }
}

void StreamKalyx2::clearRxSequence()
{
    dropHeld();
    m_rxExpected = 0;
    m_rxTaken = 0;
    m_rxConcealed = 0;
    m_rxSpan = 0;
    m_rxStrayValid = false;
    m_rxLastValid = false;
    m_arrivalValid = false;
    clearHistory(m_rxHistory);
}

void StreamKalyx2::transmitterProcess(_STRHDR* header)
{
    const qint64 now = nowMs();
    m_lastTxRequestMs.store(now, std::memory_order_relaxed);
    m_lastSeenTxRequestMs.store(now, std::memory_order_relaxed);
    if (m_audio.stored() > 0)
        m_audio.clear();
    bool inOrder = false;
    {
        SpinLocker lock(m_seqLock);
        if (header->seq == m_txExpected) {
            inOrder = true;
            m_txMiss = 0;
            ++m_txExpected;
        } else {
            header->len = 0;
            if (replayHistory(m_txHistory, header)) {
                m_txMiss = 0;
            } else if (++m_txMiss > 2) {
                m_txExpected = static_cast<quint16>(header->seq + 1);
            }
        }
    }
    if (!inOrder)
        return;

    // A radio keyed while the program does not transmit (a "transmit off"
    // lost on the way, a radio that kept its state through a lost link)
    // gets silence: nothing of the transmit chain, a tone left over
    // included, goes on the air against the program's will.
    if (!m_transmit.load()) {
        std::memset(payload(header), 0, payloadBytes);
        header->len = payloadBytes;
        SpinLocker lock(m_seqLock);
        storeHistory(m_txHistory, header);
        return;
    }

    // The transmit chain runs here, between the request and its reply.
    pairsIn(payload(header), m_txIn, rxScale);
    bool ok = false;
    try {
        ok = m_engine && m_engine->processTx(m_txIn, m_txOut);
    } catch (const std::exception&) {
        m_counters.engineFailures.fetch_add(1, std::memory_order_relaxed);
        ok = false;
    }
    // The reply states its own length, whatever the request's field said.
    if (ok) {
        pairsOut(m_txOut, payload(header));
        header->len = payloadBytes;
    } else {
        header->len = 0;
    }
    SpinLocker lock(m_seqLock);
    storeHistory(m_txHistory, header);
}

// --- receive worker ----------------------------------------------------------

void StreamKalyx2::receiverProcess(_STRHDR* packet)
{
    if (!packet || m_transmit.load())
        return;
    const unsigned channels = packet->channels;
    const unsigned rx = packet->rx;
    if (channels < 1 || channels > maxReceivers || rx >= channels) {
        m_counters.badReceiver.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    {
        SpinLocker lock(m_writerLock);
        if (rx < m_writers.size() && m_writers[rx]) {
            const IQWriter& w = m_writers[rx];
            // A writer that the control thread is opening or closing misses
            // this block rather than stalling the stream.
            if (w.try_lock()) {
                w.get()->write(payload(packet), payloadBytes);
                w.unlock();
            }
        }
    }
    if (packet->hdr == concealedMark) {
        concealSamples(rx);
    } else {
        pairsIn(payload(packet), m_rxIq[rx], 1.0);
        if (m_rxConcealing[rx])
            fadeInSamples(rx);
        m_rxLastPair[rx] = m_rxIq[rx][pairsPerPacket - 1];
    }
    if (channels == 2 && rx == 0)
        return; // waits for receiver 1's packet
    const double scale = m_iqScale.load() * rxScale;
    for (unsigned r = 0; r < channels; ++r) {
        auto* d = m_rxIq[r].data();
        for (int i = 0; i < pairsPerPacket; ++i) {
            d[i].re *= scale;
            d[i].im *= scale;
        }
    }
    bool ready = false;
    try {
        ready = m_engine && m_engine->processRx(m_rxIq, m_rxAudio, 0, channels);
    } catch (const std::exception&) {
        m_counters.engineFailures.fetch_add(1, std::memory_order_relaxed);
        ready = false;
    }
    // A lost datagram has no reply to carry audio: the block made for its
    // concealed packet stays out of the replies, which keep their pace.
    if (!ready || packet->hdr == concealedMark)
        return;
    for (int debt = m_replyDebt.load(std::memory_order_relaxed); debt > 0;)
        if (m_replyDebt.compare_exchange_weak(debt, debt - 1, std::memory_order_relaxed))
            return;
    pairsOut(m_rxAudio, m_audioBytes);
    if (!m_audio.write(reinterpret_cast<const signed char*>(m_audioBytes), payloadBytes))
        m_counters.audioRingFull.fetch_add(1, std::memory_order_relaxed);
}

void StreamKalyx2::concealSamples(unsigned rx)
{
    // From the last real sample down to silence (a raised-cosine fade), then
    // silence: no step that the receivers' filters would ring on.
    auto* d = m_rxIq[rx].data();
    const Kestrova::complex<double> from = m_rxConcealing[rx] ? Kestrova::complex<double>{0.0, 0.0} : m_rxLastPair[rx];
    for (int i = 0; i < pairsPerPacket; ++i) {
        const double g = i < concealFadePairs ? 0.5 + 0.5 * std::cos(pi * (i + 1) / concealFadePairs) : 0.0;
        d[i].re = from.re * g;
        d[i].im = from.im * g;
    }
    m_rxConcealing[rx] = true;
}

void StreamKalyx2::fadeInSamples(unsigned rx)
{
    auto* d = m_rxIq[rx].data();
    for (int i = 0; i < concealFadePairs; ++i) {
        const double g = 0.5 - 0.5 * std::cos(pi * (i + 1) / concealFadePairs);
        d[i].re *= g;
        d[i].im *= g;
    }
    m_rxConcealing[rx] = false;
}

// --- side worker -------------------------------------------------------------

void StreamKalyx2::bandScopeProcess(_STRHDR* fragment)
{
    const int k = fragment->seq;
    if (k >= bandScopeFragments)
        return; // no such fragment
    bool append = false;
    if (k == 0) {
        m_bsFrame.resize(0);
        m_bsExpected = 1;
        append = true;
    } else if (k == m_bsExpected) {
        m_bsExpected = k + 1;
        append = true;
    }
    // Otherwise a fragment was lost: the frame takes no more until fragment 0.
    if (append) {
        const int at = m_bsFrame.size();
        m_bsFrame.resize(at + bandScopePairs);
        auto* d = m_bsFrame.data() + at;
        const quint8* b = payload(fragment);
        for (int i = 0; i < bandScopePairs; ++i, b += 4) {
            const qint32 re = static_cast<qint32>((quint32(b[0]) << 16) | (quint32(b[1]) << 24));
            const qint32 im = static_cast<qint32>((quint32(b[2]) << 16) | (quint32(b[3]) << 24));
            d[i].re = re * bandScopeScale;
            d[i].im = im * bandScopeScale;
        }
    }
    if (k != bandScopeFragments - 1 || m_bsExpected == bsDelivered)
        return;
    // The frame goes to the engine once: a repeated last fragment neither
    // scales it again nor passes it twice, and late fragments stay out.
    m_bsExpected = bsDelivered;
    if (m_bsFrame.isEmpty())
        return;
    const double factor = m_iqScale.load() * 0.1;
    for (auto& v : m_bsFrame) {
        v.re *= factor;
        v.im *= factor;
    }
    try {
        if (m_engine)
            m_engine->processBs(m_bsFrame);
    } catch (const std::exception&) {
        m_counters.engineFailures.fetch_add(1, std::memory_order_relaxed);
    }
}

void StreamKalyx2::sensorsProcess(_STRHDR* packet)
{
    m_sensor->setData(reinterpret_cast<adc_data*>(packet));
}

void StreamKalyx2::buttonsProcess(_STRHDR* packet)
{
    emit buttons(QByteArray(reinterpret_cast<const char*>(packet), sidePacketBytes));
}
