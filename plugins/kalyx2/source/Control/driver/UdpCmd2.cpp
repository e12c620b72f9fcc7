#include "Control/driver/UdpCmd2.h"

#include "Control/driver/Kalyx2Codes.h"
#include "Control/driver/UdpSocket.h"

#include <QEventLoop>
#include <QMetaType>
#include <QNetworkDatagram>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <utility>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

namespace code = kalyx2::code;

constexpr int flashBlockBytes = 1024;
constexpr int at45dPageBytes = 1056;
constexpr int longDatagramBytes = 1218;
constexpr quint32 neverResent = 4;
constexpr int infoTimeoutMs = 100;
constexpr std::chrono::milliseconds bootSwitchPause{5000};

// Both addresses name the same IPv4 host (an IPv4-mapped IPv6 form counts).
bool sameIpv4(const QHostAddress& a, const QHostAddress& b)
{
    bool okA = false;
    bool okB = false;
    const quint32 va = a.toIPv4Address(&okA);
    const quint32 vb = b.toIPv4Address(&okB);
    return okA && okB && va == vb;
}

qint64 elapsedMs(const UdpCmd2::QueueItem& item)
{
    return item.timer.elapsed();
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Requests remembered for their late replies at most.
constexpr std::size_t retiredLimit = 64;

// Whether two requests set the same thing: the same code, target and
// argument.
bool sameSetting(const QByteArray& a, const QByteArray& b)
{
    if (a.size() < CommandHeader::size || b.size() < CommandHeader::size)
        return false;
    const CommandHeader x = CommandHeader::read(a.constData());
    const CommandHeader y = CommandHeader::read(b.constData());
    return x.command == y.command && x.target == y.target && x.argument == y.argument;
}

} // namespace

void qwait(std::chrono::milliseconds interval)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // never early
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(std::max<qint64>(1, interval.count()));
    loop.exec();
}

UdpCmd2::UdpCmd2(QObject* parent)
    : QThread(parent)
{
    qRegisterMetaType<QHostAddress>("QHostAddress");
}

UdpCmd2::~UdpCmd2()
{
    Close();
}

bool UdpCmd2::Open(quint16 port, QHostAddress address)
{
    if (m_open) {
        Lock lock(m_mutex);
        return port == m_port && sameIpv4(address, m_address);
    }
    // A thread whose bind failed may still be winding down.
    wait();
    {
        Lock lock(m_mutex);
        m_port = port;
        m_address = address;
        m_queue.clear();
        m_retired.clear();
    }
    m_bindHandover = true;
    start(QThread::InheritPriority);
    waitPortOpen();
    return m_open;
}

void UdpCmd2::Close()
{
    // What was queued last (a "transmit off" as the link closes) leaves
    // before the channel's thread ends: nothing else would send it.
    {
        Lock lock(m_mutex);
        if (m_socketFd >= 0)
            sendFirstTransmissions();
    }
    if (isRunning()) {
        quit();
        wait();
    }
}

bool UdpCmd2::isOpen() const
{
    return m_open;
}

void UdpCmd2::waitPortOpen()
{
    while (m_bindHandover)
        QThread::yieldCurrentThread();
}

quint16 UdpCmd2::port() const
{
    Lock lock(m_mutex);
    return m_port;
}

QHostAddress UdpCmd2::address() const
{
    Lock lock(m_mutex);
    return m_address;
}

void UdpCmd2::run()
{
    SDR::UdpSocket socket;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    quint16 port;
    {
        Lock lock(m_mutex);
        port = m_port;
    }
    const bool bound = socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DefaultForPlatform);
    m_open = bound;
    QMetaObject::Connection toSocket;
    QMetaObject::Connection fromSocket;
    QMetaObject::Connection tick;
    if (bound) {
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, readBufferBytes);
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        {
            Lock lock(m_mutex);
            m_socket = &socket;
            m_socketFd = static_cast<int>(socket.socketDescriptor());
        }
        m_checkTimer = &timer;
        // A caller's new request reaches this thread through sendDataramm:
        // the first transmission leaves here (a key change has left on the
        // caller's thread already), and the check timer starts with it. The
        // request's stopwatch restarts when its first transmission leaves,
        // so the resends keep their spacing from it.
        toSocket = connect(this, &UdpCmd2::sendDataramm, &socket,
                           [this](QByteArray, QHostAddress, quint16) {
                               Lock lock(m_mutex);
                               if (sendFirstTransmissions())
                                   startCheckTimer();
                           },
                           Qt::QueuedConnection);
        fromSocket = connect(&socket, &QUdpSocket::readyRead, &socket, [this] { receivePending(); },
                             Qt::DirectConnection);
        tick = connect(&timer, &QTimer::timeout, this, &UdpCmd2::checkSend, Qt::DirectConnection);
    }
    m_bindHandover = false;
    if (!bound)
        return;

    exec();
    timer.stop();
    m_checkTimerActive = false;
    m_open = false;
    disconnect(toSocket);
    disconnect(fromSocket);
    disconnect(tick);
    {
        Lock lock(m_mutex);
        m_socket = nullptr;
        m_socketFd = -1;
        m_checkTimer = nullptr;
    }
    socket.close();
}

bool UdpCmd2::needsCheck(const QueueItem& item)
{
    if (!item.sent)
        return false; // its first transmission starts the check
    if (!item.wait)
        return true; // the check lets it go once answered or expired
    // A waited request leaves with its waiter; only resends need the check.
    return item.state == Pending && item.sendCount < neverResent;
}

void UdpCmd2::startCheckTimer()
{
    if (!m_checkTimer || m_checkTimer->isActive())
        return;
    m_checkTimer->start();
    m_checkTimerActive = true;
}

bool UdpCmd2::checkTimerActive() const
{
    return m_checkTimerActive;
}

quint64 UdpCmd2::checkCount() const
{
    return m_checkCount;
}

bool UdpCmd2::sendFirstTransmissions()
{
    bool check = false;
    for (const Item& item : m_queue) {
        if (!item->sent) {
            item->sent = true;
            item->timer.start();
            noteTransmission(*item);
            transmit(item->data);
        }
        check = check || needsCheck(*item);
    }
    return check;
}

void UdpCmd2::transmit(const QByteArray& data)
{
    // The kernel's send is safe from any thread, the socket object is not:
    // every datagram goes straight to the bound descriptor, under the queue
    // lock, so datagrams leave one at a time and in the order they are sent
    // here. A failed send is not reported (resends and time-outs cover it).
    if (m_socketFd < 0)
        return;
    bool ok = false;
    const quint32 ipv4 = m_address.toIPv4Address(&ok);
    if (!ok)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_port);
    to.sin_addr.s_addr = htonl(ipv4);
    (void)::sendto(m_socketFd, data.constData(), static_cast<size_t>(data.size()), MSG_DONTWAIT,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

bool UdpCmd2::leavesAtOnce(const QByteArray& request, bool wait)
{
    if (wait || request.size() < CommandHeader::size)
        return false;
    const CommandHeader h = CommandHeader::read(request.constData());
    return h.target == CommandHeader::targetApplication && h.command == code::keyer;
}

void UdpCmd2::setKeyChangesLeaveAtOnce(bool atOnce)
{
    m_keyAtOnce = atOnce;
}

void UdpCmd2::receivePending()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const int senderPort = datagram.senderPort();
        processDatagram(datagram.senderAddress(), senderPort < 0 ? 0 : quint16(senderPort), datagram.data());
    }
}

void UdpCmd2::noteTransmission(QueueItem& item)
{
    ++item.transmissions;
    item.lastSentMs = steadyMs();
}

void UdpCmd2::retire(const Item& item)
{
    // A request that never left gets no reply; one that did may still get
    // late replies to its transmissions, or a second one to its answer.
    if (!item->sent)
        return;
    m_retired.push_back(item);
    if (m_retired.size() > retiredLimit)
        m_retired.pop_front();
}

bool UdpCmd2::replyMatches(const QByteArray& request, const CommandHeader& reply)
{
    if (request.size() < CommandHeader::size)
        return false;
    const CommandHeader sent = CommandHeader::read(request.constData());
    if (sent.command != reply.command || sent.target != reply.target)
        return false;
    // A request for one receiver is answered only by that receiver's reply.
    if (sent.target == CommandHeader::targetApplication && sent.command == code::rxFrequency)
        return sent.argument == reply.argument;
    return true;
}

UdpCmd2::Intake UdpCmd2::processDatagram(const QHostAddress& sender, const QByteArray& datagram)
{
    quint16 commandPort;
    {
        Lock lock(m_mutex);
        commandPort = m_port;
    }
    return processDatagram(sender, commandPort, datagram);
}

UdpCmd2::Intake UdpCmd2::processDatagram(const QHostAddress& sender, quint16 senderPort, const QByteArray& datagram)
{
    QHostAddress device;
    quint16 commandPort;
    {
        Lock lock(m_mutex);
        device = m_address;
        commandPort = m_port;
    }
    // The radio answers from its command port; another port of its address
    // is another sender on its host.
    if (!sameIpv4(sender, device) || senderPort != commandPort) {
        ++m_foreign;
        return Intake::Foreign;
    }
    if (datagram.size() > CommandHeader::maxDatagram) {
        ++m_tooLong;
        return Intake::TooLong;
    }
    if (datagram.size() < CommandHeader::size) {
        ++m_tooShort;
        return Intake::TooShort;
    }
    if (static_cast<quint8>(datagram.at(1)) != CommandHeader::marker) {
        ++m_malformed;
        return Intake::Malformed;
    }
    const std::optional<CommandHeader> header = CommandHeader::parse(datagram);
    if (!header) { // the payload length runs past the end of the datagram
        ++m_tooShort;
        return Intake::TooShort;
    }

    Intake intake = Intake::Unmatched;
    QByteArray confirmedRequest;
    {
        Lock lock(m_mutex);
        const qint64 now = steadyMs();
        m_retired.remove_if([now](const Item& item) { return now - item->lastSentMs > lateReplyMs; });
        // The oldest transmission still unanswered takes the reply: of a
        // request that has left the queue (the reply is late) or of one in
        // it. A request that has not left yet cannot be answered: a reply
        // to an earlier request with the same code would otherwise replace
        // its datagram, which would then be sent in its place. Items are
        // compared by id, which rises in queue order.
        QueueItem* owner = nullptr;
        QueueItem* pending = nullptr; // the oldest request still waiting for it
        bool answeredBefore = false;
        const auto consider = [&](const Item& item) {
            if (!item->sent || !replyMatches(item->request, *header))
                return;
            if (item->state == Answered)
                answeredBefore = true;
            if (item->transmissions > item->replies && (!owner || item->id < owner->id))
                owner = item.get();
            if (item->state == Pending && (!pending || item->id < pending->id))
                pending = item.get();
        };
        for (const Item& item : m_retired)
            consider(item);
        for (const Item& item : m_queue)
            consider(item);
        // A reply that an older request may still be owed, while a newer one
        // waits: it is the newer one's when it comes as soon after that one's
        // transmission as the radio answers (a few of its round trips, at
        // least plausibleReplyMs); later, it is the older one's, late.
        if (owner && owner->state != Pending && pending
            && now - pending->lastSentMs <= std::max<qint64>(plausibleReplyMs, 4 * m_roundTripMs))
            owner = pending;
        if (owner) {
            ++owner->replies;
            if (owner->state == Pending) {
                owner->state = Answered;
                owner->data = datagram;
                intake = Intake::Matched;
                if (owner->untilConfirmed)
                    confirmedRequest = owner->request;
                const qint64 sample = std::max<qint64>(0, now - owner->lastSentMs);
                m_roundTripMs = m_roundTripMs < 0 ? sample : (7 * m_roundTripMs + sample) / 8;
            } else {
                intake = Intake::Late;
            }
        } else if (answeredBefore) {
            intake = Intake::Duplicate;
        }
    }
    if (!confirmedRequest.isEmpty())
        emit confirmed(confirmedRequest);
    switch (intake) {
    case Intake::Matched:
        ++m_matched;
        break;
    case Intake::Late:
        ++m_late;
        break;
    case Intake::Duplicate:
        ++m_duplicate;
        break;
    default:
        ++m_unmatched;
        break;
    }
    return intake;
}

UdpCmd2::Counters UdpCmd2::counters() const
{
    Counters c;
    c.matched = m_matched;
    c.unmatched = m_unmatched;
    c.foreign = m_foreign;
    c.tooShort = m_tooShort;
    c.tooLong = m_tooLong;
    c.malformed = m_malformed;
    c.late = m_late;
    c.duplicate = m_duplicate;
    return c;
}

int UdpCmd2::queueSize() const
{
    Lock lock(m_mutex);
    return static_cast<int>(m_queue.size());
}

void UdpCmd2::checkSend()
{
    std::vector<std::pair<QByteArray, int>> givenUp;
    {
        Lock lock(m_mutex);
        ++m_checkCount;
        // Answered and expired requests that nobody waits for leave the
        // queue; a waited request leaves it when its waiter has seen the
        // outcome. One that must be confirmed leaves when it is, when a
        // newer one replaces it, or at its bound (told).
        m_queue.remove_if([this, &givenUp](const Item& item) {
            if (item->wait || !item->sent)
                return false;
            bool leaves = item->state == Answered;
            if (item->untilConfirmed) {
                const bool expired = item->state == Pending && !item->superseded && item->giveUpMs > 0
                    && elapsedMs(*item) >= item->giveUpMs;
                if (expired)
                    givenUp.emplace_back(item->request, int(item->transmissions));
                leaves = leaves || item->superseded || expired;
            } else {
                leaves = leaves
                    || (item->sendCount >= neverResent
                        && elapsedMs(*item) >= static_cast<qint64>(neverResent) * item->timeout);
            }
            if (leaves)
                retire(item);
            return leaves;
        });
        // The stopwatch is not restarted: resends fall just after T, 2T, 3T,
        // 4T; those of a request that must be confirmed then go on at
        // resendUnconfirmedMs.
        bool check = false;
        const qint64 now = steadyMs();
        for (const Item& item : m_queue) {
            if (item->sent && item->state == Pending) {
                bool due = item->sendCount < neverResent
                    && elapsedMs(*item) > static_cast<qint64>(item->sendCount + 1) * item->timeout;
                if (item->untilConfirmed && !item->superseded && item->sendCount >= neverResent)
                    due = now - item->lastSentMs >= resendUnconfirmedMs;
                if (due) {
                    ++item->sendCount;
                    noteTransmission(*item);
                    transmit(item->data);
                }
            }
            check = check || needsCheck(*item);
        }
        // Nothing left that a check could change: the timer rests until the
        // next request leaves.
        if (!check && m_checkTimer && QThread::currentThread() == this) {
            m_checkTimer->stop();
            m_checkTimerActive = false;
        }
    }
    for (const auto& [request, transmissions] : givenUp)
        emit unconfirmed(request, transmissions);
}

UdpCmd2::Item UdpCmd2::makeItem(const QByteArray& data, bool wait, int timeoutMs, quint32 sendCount)
{
    auto item = std::make_shared<QueueItem>();
    item->sendCount = sendCount;
    item->wait = wait;
    item->timeout = static_cast<quint32>(std::max(0, timeoutMs));
    item->state = Pending;
    item->data = data;
    item->request = data;
    return item;
}

UdpCmd2::Item UdpCmd2::queueItem(const Item& item)
{
    if (!m_open)
        return nullptr;
    QByteArray data;
    QHostAddress address;
    quint16 port;
    bool wakeChannel = true;
    {
        Lock lock(m_mutex);
        // The id is given where the item takes its place in the queue, so
        // ids rise in queue order whichever threads make requests.
        item->id = m_nextId.fetch_add(1);
        item->timer.start();
        // A setting sent again supersedes what is still queued for it: a
        // resend of the older value must not reach the radio after the new
        // one. The older request keeps the transmission it has (or is about
        // to get) and leaves the queue as an unanswered one would.
        if (!item->wait) {
            for (const Item& older : m_queue) {
                if (!older->wait && older->state == Pending && sameSetting(older->data, item->data)) {
                    older->sendCount = std::max(older->sendCount, neverResent);
                    older->superseded = true;
                }
            }
        }
        m_queue.push_back(item);
        data = item->data;
        address = m_address;
        port = m_port;
        // A key change leaves now, on this thread: the keyer's tick keys the
        // radio at its own priority instead of waiting for the channel
        // thread to be scheduled. What was queued before it and has not left
        // yet leaves first. The channel thread is only woken to start its
        // check when the check timer rests.
        if (m_keyAtOnce && m_socketFd >= 0 && leavesAtOnce(item->data, item->wait)) {
            sendFirstTransmissions();
            wakeChannel = !m_checkTimerActive;
        }
    }
    if (wakeChannel)
        emit sendDataramm(data, address, port);
    if (item->wait)
        return waitCmd(item->id);
    return item;
}

UdpCmd2::Item UdpCmd2::waitCmd(quint64 id)
{
    for (;;) {
        {
            Lock lock(m_mutex);
            auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                   [id](const Item& item) { return item->id == id; });
            if (it == m_queue.end())
                return nullptr; // a new Open emptied the queue
            const Item item = *it;
            if (item->state == Answered) {
                retire(item);
                m_queue.erase(it);
                return item;
            }
            // The time-out runs from the request's first transmission: a
            // request the channel thread has not sent yet (a loaded machine
            // may keep it from running for longer than the time-out) cannot
            // have been answered late. Once the channel is closed nothing
            // will send it, and the time since it was queued counts.
            const qint64 limit = static_cast<qint64>(std::max<quint32>(item->sendCount, 1)) * item->timeout;
            if ((item->sent || !m_open) && elapsedMs(*item) > limit) {
                item->state = TimedOut;
                retire(item);
                m_queue.erase(it);
                return nullptr;
            }
        }
        if (m_giveUp && m_giveUp()) {
            Lock lock(m_mutex);
            auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                   [id](const Item& item) { return item->id == id; });
            if (it != m_queue.end()) {
                (*it)->state = TimedOut;
                retire(*it);
                m_queue.erase(it);
            }
            return nullptr;
        }
        qwait(std::chrono::milliseconds(5));
    }
}

void UdpCmd2::setGiveUp(std::function<bool()> giveUp)
{
    m_giveUp = std::move(giveUp);
}

bool UdpCmd2::request(QByteArray& data, bool wait, int timeoutMs, quint32 sendCount)
{
    if (!m_open)
        return false;
    const Item item = queueItem(makeItem(data, wait, timeoutMs, sendCount));
    if (!wait)
        return item != nullptr;
    if (!item) {
        data.clear();
        return false;
    }
    Lock lock(m_mutex);
    data = item->data;
    return true;
}

bool UdpCmd2::Write(QByteArray& data, bool wait, int timeoutMs)
{
    return request(data, wait, timeoutMs, 0);
}

bool UdpCmd2::Write2(QByteArray& data, bool wait, int timeoutMs)
{
    return request(data, wait, timeoutMs, neverResent);
}

bool UdpCmd2::WriteUntilConfirmed(const QByteArray& data, int timeoutMs, int giveUpMs)
{
    if (!m_open)
        return false;
    Item item = makeItem(data, false, timeoutMs, 0);
    item->untilConfirmed = true;
    item->giveUpMs = std::max(0, giveUpMs);
    return queueItem(item) != nullptr;
}

bool UdpCmd2::ensureOpen(bool* openedHere)
{
    *openedHere = false;
    if (m_open)
        return true;
    quint16 port;
    QHostAddress address;
    {
        Lock lock(m_mutex);
        port = m_port;
        address = m_address;
    }
    if (!Open(port, address))
        return false;
    *openedHere = true;
    return true;
}

bool UdpCmd2::statusOk(const QByteArray& reply)
{
    return reply.size() >= CommandHeader::size && CommandHeader::read(reply.constData()).status == 0;
}

bool UdpCmd2::getInfo(klx2_header* header)
{
    bool openedHere = false;
    if (!ensureOpen(&openedHere))
        return false;
    QByteArray data = CommandHeader::application(code::information).toDatagram();
    const bool answered = Write(data, true, infoTimeoutMs);
    if (openedHere)
        Close();
    if (!answered)
        return false;
    if (header) {
        if (data.size() < CommandHeader::size + klx2_header::size)
            return false;
        *header = klx2_header::fromBytes(data.constData() + CommandHeader::size);
    }
    return true;
}

bool UdpCmd2::bootReadSN()
{
    bool openedHere = false;
    if (!ensureOpen(&openedHere))
        return false;
    QByteArray data = CommandHeader::boot(code::boot::readSerial).toDatagram();
    const bool answered = Write(data, true, 20);
    if (openedHere)
        Close();
    return answered && statusOk(data);
}

int UdpCmd2::bootReadRev()
{
    bool openedHere = false;
    if (!ensureOpen(&openedHere))
        return -1;
    QByteArray data = CommandHeader::boot(code::boot::readRevision).toDatagram();
    const bool answered = Write(data, true, 20);
    if (openedHere)
        Close();
    if (!answered || !statusOk(data) || data.size() < CommandHeader::size + 2)
        return -1;
    return qFromLittleEndian<quint16>(data.constData() + CommandHeader::size);
}

bool UdpCmd2::goToBoot()
{
    if (!m_open)
        return false;
    QByteArray data = CommandHeader::application(code::goToBoot).toDatagram();
    Write2(data, true, 20); // the switch's own reply is not looked at
    qwait(bootSwitchPause);
    return bootReadSN();
}

bool UdpCmd2::bootErase()
{
    if (!m_open)
        return false;
    CommandHeader h = CommandHeader::boot(code::boot::erase);
    h.parameter = 4;
    QByteArray data = h.toDatagram();
    return Write(data, true, 200) && statusOk(data);
}

bool UdpCmd2::bootWriteFlash(QByteArray& block, quint32 offset)
{
    if (!m_open)
        return false;
    if (block.size() != flashBlockBytes) {
        qWarning("%s Flash buffer size != 1024", "bool UdpCmd2::bootWriteFlash(QByteArray &, quint32)");
        return false;
    }
    QByteArray data = CommandHeader::boot(code::boot::writeFlash, flashBlockBytes, offset)
                          .toDatagram(longDatagramBytes, block);
    return Write2(data, true, 200) && statusOk(data);
}

bool UdpCmd2::bootWriteAT45D(QByteArray& page, quint32 argument)
{
    if (!m_open)
        return false;
    if (page.size() != at45dPageBytes) {
        qWarning("%s Flash buffer size != 1056", "bool UdpCmd2::bootWriteAT45D(QByteArray &, quint32)");
        return false;
    }
    QByteArray data = CommandHeader::boot(code::boot::writeAt45d, at45dPageBytes, argument)
                          .toDatagram(longDatagramBytes, page);
    return Write(data, true, 200) && statusOk(data);
}

bool UdpCmd2::quitFromBoot()
{
    if (!m_open)
        return false;
    QByteArray data = CommandHeader::boot(code::boot::quit).toDatagram(longDatagramBytes);
    Write(data, false, 50);
    qwait(bootSwitchPause);
    return getInfo(nullptr);
}
