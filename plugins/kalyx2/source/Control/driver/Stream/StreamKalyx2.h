#pragma once

#include "Control/driver/Stream/HeaderRingBufferKalyx2.h"
#include "Control/driver/Stream/StreamKalyx2Abstract.h"
#include "Control/driver/Stream/StreamPacketPool.h"

#include "CircularBuffer.h"
#include "Complex.h"
#include "SpinLock.h"
#include "zq_thread_safe_ptr.h"

#include <QByteArray>
#include <QHostAddress>
#include <QVector>

#include <atomic>
#include <mutex>
#include <vector>

class QTimer;
struct sockaddr_in;
class SensorsAbstract;
class StendAbstract;
class StreamEngineAbstract;
class StreamKalyx2Queue;
class StreamKalyx2QueueSensors;
class sdrSensor;
namespace zq {
namespace file {
class IQFile;
}
} // namespace zq

// The sample stream: the real-time half of the link to the radio. Its own
// thread (time-critical priority) owns the stream socket and answers every
// receive packet with audio the engine produced earlier and every transmit
// request with the transmit IQ the engine computes from it, at once and in
// place, keeping the last eight replies of each direction for repeated
// packets. Receive packets go on to the receive worker, band-scope, sensor
// and button packets to the side worker.
//
// The stream thread notes the steady-clock time of each datagram the
// radio's stream source sends; a 500 ms watchdog on the control thread
// closes the stream when that time lies watchdogMs or more back, and logs
// the silence it measured. A datagram that waits in the socket counts as
// the radio's too: when the stream thread itself was held the radio was not
// silent, and the stream is closed only when the thread has taken nothing
// for heldBoundMs. So a control or stream thread held up by other work (a
// late timer, two checks in a row) never makes a running stream look lost.
//
// Only the radio's stream source counts: its address and the stream port.
// The socket is connected to it, so the kernel drops what others send; a
// second, unconnected socket on the port takes those datagrams, and the
// first such source of a stream is logged once, with its address and port.
//
// Receive packets are numbered, and a real network loses, reorders and
// repeats datagrams. The receive worker gets the packets in their numbers'
// order and one packet for every number, so the audio keeps the radio's
// time: a packet up to rxAheadWindow - 1 numbers ahead of the expected one
// is answered at once but held back until the numbers before it come (they
// then go on first, counted reordered) or the hold ends: once rxHoldPackets
// packets wait, or the first of them has waited rxHoldMs. Each number still
// missing then is concealed: the worker gets a packet of its receiver with
// no samples, which it makes from the last real sample faded out to
// silence, and fades the next real packet in; counted lost. Such a number
// coming later still is dropped (counted late, answered header-only): it
// would be played out of its place. The replies made while packets are
// held find no new audio and go header-only; the blocks they lacked are
// left out of the reply audio once the hold lets go, so the replies keep
// their delay. A number taken before is answered from
// the history (or header-only when the history no longer holds it) and
// never reaches the engine twice. Two consecutive numbers far from the
// expected one (the radio numbers on from elsewhere) make the stream follow
// them from the second, after passing on what was held; a single stray
// packet does not. Numbers wrap at 65535 -> 0.
//
// What the stream refuses or drops is counted by kind (counters()); once a
// second the control thread logs one line for each kind that grew, one line
// "lost N, reordered M in the last second" when the receive numbers had
// gaps or late packets and one of the packets dropped as too late, never
// one line per packet, and nothing is logged on the stream thread.
//
// Setters called from the control thread never wait on another lock while
// holding a lock that the stream thread or the receive worker takes: the
// preamp correction reaches the workers through an atomic, and the writer
// list has a lock of its own that is held only to swap the list.
//
// Nothing is allocated per packet: packets travel as pointers into a pool of
// buffers made once, the histories are fixed arrays and the sample vectors
// are sized once.
class StreamKalyx2 : public StreamKalyx2Abstract
{
    Q_OBJECT
public:
    using IQWriter = zq::memory::safe_ptr<zq::file::IQFile, std::recursive_mutex>;

    static constexpr quint16 defaultPort = 50002;
    static constexpr int historySlots = 8;
    static constexpr int audioRingBytes = 16384;
    static constexpr int socketReadBufferBytes = 38976;
    static constexpr int watchdogMs = 500;
    // Datagrams waiting in the socket this long untaken: the stream thread
    // is stuck, and the stream is closed all the same.
    static constexpr int heldBoundMs = 5000;
    static constexpr int socketWaitMs = 100; // longest wait of the stream thread for a datagram
    static constexpr int maxReceivers = 2;

    // What the stream refused or could not do, for diagnostics.
    struct Counters
    {
        std::atomic<quint64> rxQueueFull{0};    // receive packet answered but not queued
        std::atomic<quint64> sideQueueFull{0};  // side packet dropped
        std::atomic<quint64> poolBusy{0};       // packet dropped: its pool buffer was still being read
        std::atomic<quint64> badLength{0};      // datagram too short (or too long) for its type
        std::atomic<quint64> unknownType{0};    // datagram of a type the stream does not know
        std::atomic<quint64> badReceiver{0};    // receiver index or channel count out of range
        std::atomic<quint64> foreign{0};        // datagram from another source than the radio's stream (address and port)
        std::atomic<quint64> engineFailures{0}; // the engine threw (a full task queue)
        std::atomic<quint64> audioRingFull{0};  // audio block dropped: ring full
    };

    // What the numbering of the receive packets showed.
    struct SequenceCounters
    {
        std::atomic<qint64> lost{0};        // numbers concealed: no packet came within the hold
        std::atomic<quint64> reordered{0};  // packets put back in place by the hold
        std::atomic<quint64> late{0};       // packets that came after their number was concealed, dropped
        std::atomic<quint64> concealed{0};  // packets without samples passed on in place of lost ones
        std::atomic<quint64> duplicates{0}; // numbers taken before, answered again
        std::atomic<quint64> jumps{0};      // times the stream followed the radio to other numbers
        std::atomic<quint64> queued{0};     // receive packets passed on to the receive worker
    };

    // A receive packet up to this many numbers ahead is taken (and held
    // while numbers before it are missing); a power of two.
    static constexpr int rxAheadWindow = 16;
    // The hold ends once this many packets wait behind a missing number, or
    // the first of them has waited rxHoldMs.
    static constexpr int rxHoldPackets = 4;
    static constexpr int rxHoldMs = 20;
    // Numbers passed are remembered this far back (repeats, late packets).
    static constexpr int rxLateWindow = 64;
    // Samples a concealed gap fades out over, and the next packet in over.
    static constexpr int concealFadePairs = 48;

    static constexpr int reportMs = 1000; // period of the drop summary in the log

    // The engine is not owned and must outlive the stream; null: receive
    // packets are answered without audio and transmit requests header-only.
    explicit StreamKalyx2(StreamEngineAbstract* engine, QObject* parent = nullptr);
    ~StreamKalyx2() override;

    bool open(quint16 port, const QHostAddress& address);
    void close();
    bool isOpen() const { return m_open.load(); }

    void setAudioDisabled(bool disabled);
    void setTrxMode(bool transmit);
    void resetRxCnt();
    void resetTxCnt();
    // Preamplifier correction, dB: scales the IQ that reaches the engine
    // (from the next packet on) and is kept in each writer's recording.
    void setPreampCorrect(double dB);
    // Writer n records receiver n's raw IQ; empty entries record nothing.
    void setWriterIQ(const std::vector<IQWriter>& writers);
    void setSensors(SensorsAbstract* sensors);
    void setStend(StendAbstract* stend);

    const Counters& counters() const { return m_counters; }
    const SequenceCounters& sequenceCounters() const { return m_sequence; }
    // When the last transmit request of the radio came (steady clock, ms),
    // or the stream was opened, if later: a radio keyed sends them all the
    // time, so their end is its confirmation of "transmit off".
    qint64 lastTransmitRequestMs() const { return m_lastTxRequestMs.load(); }
    // When the last transmit request really came (0: none since the
    // opening): only one of these says that the radio is still keyed.
    qint64 lastSeenTransmitRequestMs() const { return m_lastSeenTxRequestMs.load(); }
    // When the last receive packet came (steady clock, ms; 0: none since
    // the opening): a radio that stopped its transmit requests while it
    // streams on has left transmit, one whose stream stalls tells nothing.
    qint64 lastReceivePacketMs() const { return m_lastRxPacketMs.load(); }
    // The steady clock of lastTransmitRequestMs(), ms.
    static qint64 nowMs();
    // How long the stream had been silent when the watchdog last closed it, ms.
    int silenceMs() const { return m_silenceMs; }
    // How long ago the radio's last datagram came (steady clock), ms.
    qint64 sinceLastDatagramMs() const;
    // Audio blocks waiting for the next replies to receive packets.
    int replyAudioBlocks() const { return static_cast<int>(m_audio.stored()) / kalyx2::stream::payloadBytes; }

    // One datagram from the radio's address, as the stream thread gets it:
    // checks its length and type and dispatches it. A receive packet or a
    // transmit request is answered at once: the reply is returned (valid
    // until the next call) and the caller sends it; null when nothing is to
    // be sent. Other packets are queued for the workers. Called by the
    // stream thread; while the stream is closed, by any one thread (the
    // fuzz target feeds it directly).
    // `atUs`: its arrival, steady clock in microseconds (the hold's time;
    // negative: now).
    const _STRHDR* handleDatagram(const char* data, int size, qint64 atUs = -1);
    // Ends the hold of receive packets that have waited rxHoldMs at `atUs`
    // (negative: now; the stream thread calls it while no datagram comes).
    // While the stream is closed, by the thread that feeds handleDatagram.
    void releaseHeld(qint64 atUs = -1);
    // While the stream is closed: runs what waits in the worker queues on
    // the calling thread, as the workers would; the number of packets.
    int processQueued();
    // While the stream is closed: forgets everything of the last stream
    // (sequence numbers, histories, queued packets, reply audio, transmit
    // mode, a half-assembled band-scope frame), as open() does.
    void resetState();

    // StreamKalyx2Abstract
    void receiverProcess(_STRHDR* packet) override;   // receive worker
    void transmitterProcess(_STRHDR* packet) override; // stream thread
    void bandScopeProcess(_STRHDR* packet) override;  // side worker
    void sensorsProcess(_STRHDR* packet) override;    // side worker
    void buttonsProcess(_STRHDR* packet) override;    // side worker

public slots:
    void checkStream();
    void waitForOpen();

signals:
    void buttons(QByteArray data);
    void sRmsPower(double value);
    void sPower(double value);
    void sSwr(double value);
    void sTemperature(double value);
    void sUpit(double value);
    void sIpit(double value);
    void forceClose();
    void sClose();
    void openCompleted();

protected:
    void run() override;
    void receiveStream(_STRHDR* header, qint64 atUs);

private:
    // The last replies of one direction. A slot counts only once a reply
    // has been stored in it.
    struct History
    {
        quint8 slot[historySlots][kalyx2::stream::packetBytes];
        bool used[historySlots];
        int index = 0;
    };

    static void clearHistory(History& h);
    static void storeHistory(History& h, const _STRHDR* reply);
    // Replaces `reply` (keeping its header) by the stored reply with the
    // same sequence number; false when none is stored.
    static bool replayHistory(const History& h, _STRHDR* reply);
    void sendReply(int socket, const _STRHDR* reply);
    // The socket that takes what other sources send to the stream port
    // (control thread), and the note of the first such source.
    void openSentinel();
    void closeSentinel();
    void readSentinel();
    void noteForeign(const sockaddr_in& from);
    void logForeignSource();
    // Logs one line for each kind of drop counted since the last report.
    void reportDrops(const char* when);
    // Under m_seqLock: the expected receive number moves on by `n`.
    void advanceRx(int n);
    // Under m_seqLock: passes the receive packet on to the worker (or into
    // the hold) and makes its reply from the reply audio (header-only when
    // there is none).
    void takeRx(_STRHDR* header, bool hold = false, qint64 atUs = 0);
    // Under m_seqLock: queues a copy from the pool for the receive worker.
    void queueRx(_STRHDR* copy);
    // Stream thread, under the sequence lock: a receive packet's number, as
    // it arrives, for the engine's measure of the radio's clock.
    void noteArrival(quint16 seq, quint8 channels, qint64 atUs);
    // Under m_seqLock: passes on what the hold may no longer keep at `atUs`
    // (everything with `all`), concealing the numbers still missing.
    void passHeld(qint64 atUs, bool all);
    // Under m_seqLock: gives the held packets back to the pool unpassed.
    void dropHeld();
    // Under m_seqLock: forgets the receive numbering, as a new stream.
    void clearRxSequence();
    static qint64 nowUs(); // steady clock
    // The header word of a pool copy that stands for a concealed number
    // (real packets' copies carry 0 there; the worker reads no other use).
    static constexpr quint16 concealedMark = 0xC0C0;
    // Receive worker: a concealed packet's samples from receiver rx's last
    // real ones, or a real packet's first samples faded in after such.
    void concealSamples(unsigned rx);
    void fadeInSamples(unsigned rx);

    StreamEngineAbstract* m_engine;
    StreamKalyx2Queue* m_rxWorker;
    StreamKalyx2QueueSensors* m_sideWorker;
    sdrSensor* m_sensor;
    QTimer* m_watchdog;
    QTimer* m_report;

    QHostAddress m_address{QStringLiteral("192.168.16.200")};
    std::atomic<quint32> m_address4{0};
    std::atomic<quint16> m_port{defaultPort};

    // The radio's last datagram (stream thread), and the socket the control
    // thread looks into for datagrams waiting while the stream thread is held.
    std::atomic<qint64> m_lastDatagramMs{0};
    std::atomic<int> m_socket{-1};
    int m_silenceMs = 0;   // control thread
    bool m_heldLogged = false; // control thread

    std::atomic<bool> m_open{false};
    std::atomic<bool> m_starting{false};
    std::atomic<bool> m_transmit{false};
    std::atomic<qint64> m_lastTxRequestMs{0};
    std::atomic<qint64> m_lastSeenTxRequestMs{0};
    std::atomic<qint64> m_lastRxPacketMs{0};
    std::atomic<bool> m_audioDisabled{false};
    std::atomic<double> m_iqScale{1.0};

    // Sequence bookkeeping and histories: changed by the control thread under
    // m_seqLock, read by the stream thread under the same lock.
    SpinLock m_seqLock;
    quint16 m_rxExpected = 0;
    quint16 m_txExpected = 0;
    unsigned m_txMiss = 0;
    // Bit i: number m_rxExpected - 1 - i was taken; only the lowest
    // m_rxSpan bits stand for numbers the stream has passed.
    quint64 m_rxTaken = 0;
    // Bit i: number m_rxExpected - 1 - i was concealed.
    quint64 m_rxConcealed = 0;
    int m_rxSpan = 0;
    // The hold: packets ahead of a missing number, by number modulo the window.
    struct Held
    {
        _STRHDR* packet = nullptr;
        qint64 atUs = 0;
    };
    Held m_held[rxAheadWindow];
    int m_heldCount = 0;
    std::atomic<int> m_holding{0}; // m_heldCount, for the stream thread's wait
    // Replies made without audio while packets were held: as many blocks of
    // the worker's are left out of the reply audio afterwards.
    std::atomic<int> m_replyDebt{0};
    // The receiver of the last packet passed on and its number's parity
    // with two receivers: a concealed number's receiver follows from it.
    quint8 m_rxLastChannels = 1;
    quint8 m_rxLastRx = 0;
    quint16 m_rxLastSeq = 0;
    bool m_rxLastValid = false;
    // The radio's packets counted by their numbers as they arrive, for the
    // engine's measure of the radio's clock (stream thread).
    quint16 m_arrivalSeq = 0;
    quint64 m_arrivalCount = 0;
    bool m_arrivalValid = false;
    // A number far from the expected one, waiting for its successor.
    bool m_rxStrayValid = false;
    quint16 m_rxStray = 0;
    History m_rxHistory;
    History m_txHistory;

    // The writer list: read by the receive worker under m_writerLock;
    // replaced by the control thread under m_writerSetup and, for the swap
    // alone, m_writerLock. m_writerSetup also serialises the setters that
    // lock the writers themselves.
    SpinLock m_writerLock;
    std::mutex m_writerSetup;
    std::vector<IQWriter> m_writers;

    CircularBuffer<signed char> m_audio{audioRingBytes};
    StreamPacketPool m_pool;

    // Reused buffers (receive worker, stream thread, side worker).
    QVector<Kestrova::complex<double>> m_rxIq[maxReceivers];
    // Per receiver (receive worker): its last real sample, and whether its
    // last packet was a concealed one.
    Kestrova::complex<double> m_rxLastPair[maxReceivers] = {};
    bool m_rxConcealing[maxReceivers] = {};
    QVector<Kestrova::complex<double>> m_rxAudio;
    std::vector<Kestrova::complex<double>> m_txIn;
    std::vector<Kestrova::complex<double>> m_txOut;
    quint8 m_audioBytes[kalyx2::stream::payloadBytes];
    QByteArray m_datagram;
    alignas(8) quint8 m_reply[kalyx2::stream::packetBytes];

    // Band-scope assembly (side worker): the next fragment index, or
    // bsDelivered once the frame has gone to the engine.
    static constexpr int bsDelivered = 17;
    int m_bsExpected = bsDelivered;
    QVector<Kestrova::complex<double>> m_bsFrame;

    static constexpr int sentinelBufferBytes = 8192;
    static constexpr int sentinelReadsPerReport = 256;
    int m_sentinel = -1;
    std::atomic<bool> m_connected{false}; // the stream socket is connected to the radio's stream source
    bool m_foreignLogged = false;         // control thread
    std::atomic<quint64> m_foreignSeen{0}; // first other source: 1 << 48 | address << 16 | port

    Counters m_counters;
    // What the last drop report had counted, per kind (control thread).
    static constexpr int dropKinds = 9; // fields of Counters
    quint64 m_reported[dropKinds] = {};
    quint64 m_sensorReported[3] = {}; // sdrSensor::kinds
    SequenceCounters m_sequence;
    qint64 m_lostReported = 0;        // control thread
    quint64 m_reorderedReported = 0;  // control thread
    quint64 m_lateReported = 0;       // control thread
    quint64 m_jumpsReported = 0;      // control thread
};
