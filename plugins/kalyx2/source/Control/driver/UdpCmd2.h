#pragma once

#include "Control/driver/CommandHeader.h"
#include "Control/driver/PiMutex.h"
#include "Control/driver/klx2_header.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>

#include <functional>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>

class QTimer;

namespace SDR {
class UdpSocket;
}

// Runs a local event loop for `interval`, so the calling thread keeps
// handling its events (GUI, timers, further requests) while it waits.
void qwait(std::chrono::milliseconds interval);

// The request/reply link to one transceiver over UDP: every request goes to
// the radio's command port P from the local port P. The channel's own thread
// owns the socket: it sends, receives the replies, marks the matching queued
// requests as answered and resends unanswered ones from a 1 ms check. A key
// change (0x23) does not wait for that thread: it leaves at once on the
// thread that queues it (the keyer's real-time tick), right behind whatever
// was queued before it and has not left yet, so it never overtakes nor is
// overtaken by another request's first transmission. Every datagram leaves
// under the queue lock, so the order on the wire is the queue's order, and
// ids are given in queue order. The lock lends a waiting real-time thread's
// priority to its holder. The
// check runs only while the queue holds a request that has left and still
// needs it (a resend due, or a request nobody waits for to be let go); an
// idle channel wakes for nothing but datagrams. A caller
// either hands a request over and goes on, or waits (keeping its event loop
// running) until the reply has come or its time-out has run out.
//
// A reply answers a request when it carries the same command code and the
// same target (boot loader or application) and, for a request addressed to
// one receiver, the same receiver argument; replies carry nothing more to
// tell two such requests apart. The radio answers each datagram it gets, so
// one reply answers one transmission: the oldest one of those that have left
// and are not answered yet. A request that left the queue with transmissions
// still unanswered (resends, or a time-out) is remembered for lateReplyMs:
// a reply that comes for it then is late, counted and dropped, and never
// answers a newer request with the same code, unless that one waits and the
// reply comes as soon after its transmission as the radio's replies do
// (plausibleReplyMs): then it is that one's. A reply for a request answered
// before when no transmission waits for one (a radio that answers twice) is
// a duplicate, counted and dropped. A second answer that comes only after a
// newer request with the same code has left cannot be told from that
// request's own reply. Every
// datagram is checked against its length and its sender, the radio's address
// and command port, before any field is read; what fails is dropped and
// counted.
class UdpCmd2 : public QThread
{
    Q_OBJECT
public:
    enum ItemState : qint32 { Pending = 0, Answered = 1, TimedOut = 2 };

    // One queued request, shared between the queue and the caller that made it.
    struct QueueItem
    {
        quint32 sendCount = 0;  // resends so far; 4 means "never resent"
        bool wait = false;      // the caller blocks until reply or time-out
        quint32 timeout = 0;    // time-out unit, ms
        quint64 id = 0;         // unique within the channel object
        qint32 state = Pending; // ItemState
        QByteArray data;        // the request; replaced by the reply
        QElapsedTimer timer;    // restarted when the item enters the queue and
                                // again when its first transmission leaves
        bool sent = false;      // the first transmission has left
        QByteArray request;     // the request as sent (data is replaced by the reply)
        quint32 transmissions = 0; // datagrams that have left for it
        quint32 replies = 0;       // replies taken for it (the answer, late ones)
        qint64 lastSentMs = 0;     // steady clock, its last transmission
        // Sent until the radio answers it, a newer request for the same
        // setting takes its place, or giveUpMs have passed since its first
        // transmission (0: while the channel is open).
        bool untilConfirmed = false;
        qint64 giveUpMs = 0;
        bool superseded = false;
    };

    // What happened to one received datagram.
    enum class Intake { Matched, Unmatched, Foreign, TooShort, TooLong, Malformed, Late, Duplicate };

    struct Counters
    {
        quint64 matched = 0;   // answered at least one queued request
        quint64 unmatched = 0; // well-formed, from the radio, but nothing waited for it
        quint64 foreign = 0;   // from another source than the radio's command port (address and port)
        quint64 tooShort = 0;  // shorter than a header, or its payload runs past its end
        quint64 tooLong = 0;   // longer than the protocol's longest datagram
        quint64 malformed = 0; // no marker byte
        quint64 late = 0;      // a reply to a transmission of a request that has left the queue
        quint64 duplicate = 0; // another reply to a request already answered
    };

    // How long a request that left the queue unanswered (or answered after
    // a resend) takes the late replies to its transmissions.
    static constexpr int lateReplyMs = 1000;
    // A reply that an older request is still owed goes to a newer waiting
    // one when it comes within this long (or four of the radio's mean
    // round trips, if longer) of that one's transmission.
    static constexpr int plausibleReplyMs = 50;

    static constexpr quint16 defaultPort = 50001;
    static constexpr int readBufferBytes = 38976;

    explicit UdpCmd2(QObject* parent = nullptr);
    ~UdpCmd2() override;

    // Binds local port `port` on the channel thread and talks to `address`.
    // While open: true only when both equal the current ones, nothing changes.
    bool Open(quint16 port, QHostAddress address);
    void Close();
    bool isOpen() const;

    // Queues and sends one request. With `wait`, replaces `data` by the reply
    // (true) or clears it when the time-out ran out (false). Without, true
    // means the request was handed to the channel.
    bool Write(QByteArray& data, bool wait, int timeoutMs);
    // As Write, but never resent; a waiting caller gives up after 4 x timeoutMs.
    bool Write2(QByteArray& data, bool wait, int timeoutMs);
    // A setting the radio must take: nobody waits, and it is sent again
    // (after timeoutMs, three times, then every resendUnconfirmedMs) until
    // the radio answers it, a newer request for the same setting replaces
    // it, or `giveUpMs` have passed (0: never while the channel is open).
    // The answer is told by confirmed(), the end without one by
    // unconfirmed(); a replaced one, or one left when the channel closes,
    // by neither.
    bool WriteUntilConfirmed(const QByteArray& data, int timeoutMs, int giveUpMs);
    static constexpr int resendUnconfirmedMs = 100;

    // Information request 0x1A (100 ms). Opens a closed channel for the call
    // and closes it again. Fills `header` (when given) from the reply.
    bool getInfo(klx2_header* header);

    // Boot-loader operations.
    bool bootReadSN();                               // the boot loader answers
    int bootReadRev();                               // revision, or -1
    bool goToBoot();                                 // switch, 5 s, then bootReadSN()
    bool bootErase();
    bool bootWriteFlash(QByteArray& block, quint32 offset); // 1024 bytes at offset
    bool bootWriteAT45D(QByteArray& page, quint32 argument); // 1056 bytes
    bool quitFromBoot();                             // back to the application, 5 s, getInfo

    // Spins until the channel thread has taken the bind hand-over.
    void waitPortOpen();

    quint16 port() const;
    QHostAddress address() const;

    // Handles one received datagram as the channel thread does; also the
    // entry point for tests that feed the parser directly. Without a port,
    // the datagram counts as sent from the radio's command port.
    Intake processDatagram(const QHostAddress& sender, quint16 senderPort, const QByteArray& datagram);
    Intake processDatagram(const QHostAddress& sender, const QByteArray& datagram);
    Counters counters() const;
    int queueSize() const;
    // Whether the channel thread's 1 ms check timer runs, and how often the
    // check has run since the channel object was made.
    bool checkTimerActive() const;
    quint64 checkCount() const;

    // Whether a reply with header `reply` answers the request `request`.
    static bool replyMatches(const QByteArray& request, const CommandHeader& reply);
    // Whether `request` leaves at once on the thread that queues it: a key
    // change to the application that nobody waits for.
    static bool leavesAtOnce(const QByteArray& request, bool wait);

    // Asked while a caller waits for a reply: true gives the wait up at once
    // (the request counts as timed out). The owner's start sets it, so that
    // a power-off or a close asked meanwhile ends the start at its next wait.
    void setGiveUp(std::function<bool()> giveUp);

    // For the keying benchmark's reference alone: with false, key changes
    // too are handed to the channel thread like every other request.
    void setKeyChangesLeaveAtOnce(bool atOnce);

signals:
    void sendDataramm(QByteArray data, QHostAddress host, quint16 port);
    // A request of WriteUntilConfirmed() was answered by the radio, or was
    // given up unanswered (from the channel thread).
    void confirmed(QByteArray request);
    void unconfirmed(QByteArray request, int transmissions);

public slots:
    void checkSend();

protected:
    void run() override;

private:
    std::function<bool()> m_giveUp; // the caller's thread
    using Item = std::shared_ptr<QueueItem>;

    Item makeItem(const QByteArray& data, bool wait, int timeoutMs, quint32 sendCount);
    // Queues and sends; with `wait` returns the answered item or null.
    Item queueItem(const Item& item);
    Item waitCmd(quint64 id);
    bool request(QByteArray& data, bool wait, int timeoutMs, quint32 sendCount);
    // Opens a closed channel with the stored port and address.
    bool ensureOpen(bool* openedHere);
    void receivePending();
    // Sends the first transmission of every queued request that has none
    // yet, in queue order. Under m_mutex; true when one needs the check.
    bool sendFirstTransmissions();
    // One datagram to the radio from the bound socket; under m_mutex, from
    // any thread.
    void transmit(const QByteArray& data);
    // Whether a queued item still needs the check: a resend may fall due,
    // or it must leave the queue once answered or expired. Under m_mutex.
    static bool needsCheck(const QueueItem& item);
    // Starts the check timer when it is stopped (channel thread).
    void startCheckTimer();
    static bool statusOk(const QByteArray& reply);
    // An item leaves the queue: remembered while replies may still come for
    // it. Under m_mutex.
    void retire(const Item& item);
    // One more datagram leaves for `item`. Under m_mutex.
    static void noteTransmission(QueueItem& item);

    using Lock = std::lock_guard<PiRecursiveMutex>;
    mutable PiRecursiveMutex m_mutex; // the queue, its items, ids, port, address and socket
    std::list<Item> m_queue;
    qint64 m_roundTripMs = -1; // mean time from a transmission to its reply (-1: none yet)
    std::list<Item> m_retired; // left the queue within lateReplyMs of their last transmission (oldest first)
    std::atomic_bool m_open{false};
    std::atomic_bool m_bindHandover{false};
    quint16 m_port = defaultPort;
    QHostAddress m_address{QStringLiteral("192.168.16.200")};
    std::atomic<quint64> m_nextId{0};
    SDR::UdpSocket* m_socket = nullptr; // receives on the channel thread only
    int m_socketFd = -1;                // sends, from any thread, under m_mutex
    std::atomic_bool m_keyAtOnce{true};
    QTimer* m_checkTimer = nullptr;     // used on the channel thread only
    std::atomic_bool m_checkTimerActive{false};
    std::atomic<quint64> m_checkCount{0};

    std::atomic<quint64> m_matched{0};
    std::atomic<quint64> m_unmatched{0};
    std::atomic<quint64> m_foreign{0};
    std::atomic<quint64> m_tooShort{0};
    std::atomic<quint64> m_tooLong{0};
    std::atomic<quint64> m_malformed{0};
    std::atomic<quint64> m_late{0};
    std::atomic<quint64> m_duplicate{0};
};
