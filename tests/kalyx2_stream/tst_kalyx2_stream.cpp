// The sample stream against the stream side of the simulated radio on
// loopback: answers at every rate, histories, resynchronisation, the
// watchdog, band-scope assembly, sensors, buttons, the limits of the sample
// conversion, what it refuses and how it reports that, IQ recording, and
// that no setter or idle worker holds up the stream. The engine is a
// recording one behind the stream's engine interface (TestStreamEngine);
// the IQ writers are the real ones.
#include "Control/driver/Stream/HeaderRingBufferKalyx2.h"
#include "Control/driver/Stream/StreamKalyx2.h"
#include "Control/driver/Stream/StreamPacketPool.h"
#include "TestSensors.h"
#include "TestStreamEngine.h"
#include "LogLines.h"
#include "dialogs/ButtonPanel.h"

#include "IQFile.h"
#include "NetTestTools.h"
#include "SensorsAbstract.h"
#include "SimRadio.h"
#include "SimStream.h"
#include "StendAbstract.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include "MathConstants.h"
#include <QtTest>

#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <thread>

namespace {

constexpr double rates[4] = {39062.5, 78125.0, 156250.0, 312500.0};

qint32 value24(const QByteArray& d, int at)
{
    const quint32 u = (quint32(quint8(d[at])) << 8) | (quint32(quint8(d[at + 1])) << 16)
        | (quint32(quint8(d[at + 2])) << 24);
    return qint32(u) >> 8;
}

quint32 bytes24(const QByteArray& d, int at)
{
    return quint32(quint8(d[at])) | (quint32(quint8(d[at + 1])) << 8) | (quint32(quint8(d[at + 2])) << 16);
}

quint16 lengthField(const QByteArray& d)
{
    return quint16(quint8(d[4]) | (quint8(d[5]) << 8));
}

using FakeSensors = TestSensors;
using IQWriter = StreamKalyx2::IQWriter;

long threadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

// How often a thread of this process has gone to sleep so far (-1: unknown).
long long sleepsOf(long tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(24).trimmed().toLongLong();
    return -1;
}

using LogCollector = LogLines;

// The sum of the counts in "dropped N ..." lines.
quint64 droppedIn(const QStringList& lines)
{
    static const QRegularExpression count(QStringLiteral("dropped (\\d+) "));
    quint64 n = 0;
    for (const QString& line : lines)
        n += count.match(line).captured(1).toULongLong();
    return n;
}

class FakeStend : public StendAbstract
{
public:
    void setPTT(bool) override {}
    void setMH31PTT(bool) override {}
    void setDASH(bool) override {}
    void setDOT(bool) override {}
    bool extCtrl(uint) override { return false; }
    void setGeneratorFreq(double) override {}
    void setUpit(double v) override { upit = v; }
    double Upit() override { return upit; }
    void setIpit(double v) override { ipit = v; }
    double Ipit() override { return ipit; }
    double Swr() override { return 0; }
    void setPwr(double v) override { pwr = v; }
    double Pwr() override { return pwr; }
    void setAtt(bool) override {}
    void setUpitIpitMode(bool) override {}

    std::atomic<double> upit{0}, ipit{0}, pwr{0};
};

// A stream, its recording engine and the simulated radio as a host of its
// own (10.77.1.2, behind a tap link), whose stream side sends from its
// address and stream port to this host.
struct Rig
{
    static constexpr quint16 commandPort = 50001;
    static constexpr quint16 port = commandPort + 1;
    // How long a reply that must come may take (a loaded, sanitized run).
    static constexpr int replyMs = 10000;

    explicit Rig(SimStream::Config c = SimStream::Config()) : node(1, radioConfig()), stream(&dsp), sim(withNode(c))
    {
    }
    static SimRadio::Config radioConfig()
    {
        SimRadio::Config r;
        r.port = commandPort;
        return r;
    }
    SimStream::Config withNode(SimStream::Config c) const
    {
        c.port = port;
        c.address = node.radioAddress();
        c.host = node.hostAddress();
        return c;
    }
    bool open()
    {
        if (!node.isUp())
            return false;
        // The simulator's socket must be made inside the radio's namespace.
        bool bound = false;
        QMetaObject::invokeMethod(
            node.operator->(), [this, &bound] { bound = sim.bind(); }, Qt::BlockingQueuedConnection);
        return bound && stream.open(port, node.radioAddress());
    }
    QByteArray exchange(quint16 type, quint16 seq, quint8 channels = 1, quint8 rx = 0)
    {
        return sim.exchange(sim.makePacket(type, seq, channels, rx), replyMs);
    }
    int rxCalls() const { return dsp.rxCallsSeen.load(); }
    bool waitRxCalls(int n, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (rxCalls() < n && t.elapsed() < ms)
            QThread::msleep(1);
        return rxCalls() >= n;
    }
    // The worker hands the engine's audio block to the stream only after the
    // engine call returned: a reply that must carry it waits for this.
    bool waitAudio(int blocks = 1)
    {
        return QTest::qWaitFor([&] { return stream.replyAudioBlocks() >= blocks; }, 10000);
    }

    SimRadioNode node;
    TestStreamEngine dsp;
    StreamKalyx2 stream;
    SimStream sim;
};

} // namespace

class TstKalyx2Stream : public QObject
{
    Q_OBJECT
private slots:
    void streamAtRate_data();
    void streamAtRate();
    void historyReplay_data();
    void historyReplay();
    void audioDisabledDrainsRing();
    void resync_data();
    void resync();
    void lossAndReorder_data();
    void lossAndReorder();
    void timeKept_data();
    void timeKept();
    void watchdog_data();
    void watchdog();
    void bandScope_data();
    void bandScope();
    void reopenForgetsPartialFrame();
    void sensors_data();
    void sensors();
    void buttons_data();
    void buttons();
    void closeWhileButtonWaitsForGui();
    void fullScale_data();
    void fullScale();
    void replyLength_data();
    void replyLength();
    void transmitModeAndSilence();
    void badPackets_data();
    void badPackets();
    void queueFullStillAnswers();
    void poolNeverReusesBufferInUse();
    void dropFloodIsSummarised();
    void otherSources_data();
    void otherSources();
    void engineFailures_data();
    void engineFailures();
    void idleWorkersSleep();
    void iqWriters();
    void preampWhileWriterBusy();
    void radioStartsStream_data();
    void radioStartsStream();
};

// --- continuous streaming ------------------------------------------------------

void TstKalyx2Stream::streamAtRate_data()
{
    QTest::addColumn<int>("rateIndex");
    QTest::addColumn<int>("receivers");
    for (int r = 0; r < 4; ++r)
        for (int n = 1; n <= 2; ++n)
            QTest::addRow("%.1f Hz, %d rx", rates[r], n) << r << n;
}

void TstKalyx2Stream::streamAtRate()
{
    QFETCH(int, rateIndex);
    QFETCH(int, receivers);
    // As many packets as one second of the stream at the rate has (CI);
    // TARVOS_STREAM_SECONDS=10 gives the full run. The simulator sends the
    // next packets as the replies come, four per receiver in flight, and no
    // further while the receive worker is more than 32 packets behind, so
    // no datagram is lost to a full socket buffer and no packet to a full
    // worker queue however slow or loaded this machine is; the test waits
    // for the count, not for the time. What is checked, every packet
    // answered with the right header, every packet at the engine, and the
    // audio in order, does not depend on this machine's speed. The stream's
    // throughput and latency at the real pace are the benchmark's
    // (bench_kalyx2_stream).
    const double seconds = qEnvironmentVariableIsSet("TARVOS_STREAM_SECONDS")
        ? qEnvironmentVariable("TARVOS_STREAM_SECONDS").toDouble()
        : 1.0;
    const quint64 packets = quint64(std::lround(seconds * rates[rateIndex] / 200.0)) * quint64(receivers);
    SimStream::Config c;
    c.toneOffsetHz = rates[rateIndex] / 16.0;
    c.toneLevel = 0.5;
    c.noiseLevel = 0.001;
    c.pacing = SimStream::Pacing::Replies;
    c.window = 4;
    Rig rig(c);
    // Audio comes back at 39062.5 Hz, as from the real engine.
    rig.dsp.with([rateIndex](TestStreamEngine& d) { return d.audioEvery = 1 << rateIndex; });
    QVERIFY(rig.open());

    // Full replies must carry the engine's audio blocks in order, none lost
    // or repeated: block b holds b * 1e-4 in every real part.
    int lastBlock = -1;
    int blockErrors = 0;
    quint64 replies = 0;
    rig.sim.setContentCheck([&](const QByteArray&, const QByteArray& reply) {
        // Runs on the simulator's thread, before it sends on.
        ++replies;
        for (int waited = 0; quint64(rig.rxCalls()) * quint64(receivers) + 32 < replies && waited < 10000; ++waited)
            QThread::usleep(1000);
        if (reply.size() != 1210 || quint8(reply[2]) != 0xFE)
            return true;
        const int block = int(std::lround(value24(reply, 10) / 8388608.0 / 1e-4));
        const bool ok = lastBlock < 0 || block == (lastBlock + 1) % 8192;
        const bool imOk = std::abs(value24(reply, 10 + 6 * 100 + 3) / 8388608.0 - 0.1) < 1e-5;
        lastBlock = block;
        if (!ok || !imOk)
            ++blockErrors;
        return ok && imOk;
    });
    QElapsedTimer clock;
    clock.start();
    qint64 closedAt = -1;
    connect(&rig.stream, &StreamKalyx2::forceClose, this, [&] { closedAt = clock.elapsed(); });
    rig.sim.start(rateIndex, receivers);
    QVERIFY2(QTest::qWaitFor([&] { return rig.sim.stats().rxSent >= packets; }, 240000),
             qPrintable(QString("sent %1 of %2").arg(rig.sim.stats().rxSent).arg(packets)));
    rig.sim.stop();
    const qint64 stoppedAt = clock.elapsed();
    // The content check may hold the simulator's thread up to 10 s per reply
    // while the engine catches up, so the last replies get a minute.
    QTRY_COMPARE_WITH_TIMEOUT(rig.sim.stats().outstanding, 0ull, 60000);
    // Every packet reached the engine (with two receivers it is called once
    // per pair, on receiver 1's packet). Once the simulator has stopped, the
    // stream's watchdog closes it after 500 ms without a packet; on a loaded
    // machine the receive worker may not have caught up by then, and what
    // still waits in its queue is run here, as the worker would have run it.
    int runAfterClose = 0;
    const auto allAtEngine = [&] {
        if (closedAt >= 0)
            runAfterClose += rig.stream.processQueued();
        return quint64(rig.rxCalls()) * quint64(receivers) == rig.sim.stats().rxSent;
    };
    if (!QTest::qWaitFor(allAtEngine, 60000))
        QFAIL(qPrintable(QString("the engine had %1 of %2 packets; the simulator stopped at %3 ms, the stream closed "
                                 "itself at %4 ms; %5 dropped as queue full, %6 for want of a buffer, %7 run after "
                                 "the stream closed")
                             .arg(quint64(rig.rxCalls()) * quint64(receivers))
                             .arg(rig.sim.stats().rxSent)
                             .arg(stoppedAt)
                             .arg(closedAt)
                             .arg(rig.stream.counters().rxQueueFull.load())
                             .arg(rig.stream.counters().poolBusy.load())
                             .arg(runAfterClose)));
    QCOMPARE(rig.stream.counters().rxQueueFull.load() + rig.stream.counters().poolBusy.load(), 0ull);

    const SimStream::Stats s = rig.sim.stats();
    QVERIFY(s.rxSent >= packets);
    QCOMPARE(s.rxAnswered, s.rxSent);
    QCOMPARE(s.outstanding, 0ull);
    QCOMPARE(s.badLength + s.badHeader + s.unknownSequence + s.repeatedReply + s.otherType, 0ull);
    // A block is missing only where the stream reports its ring full.
    QVERIFY2(quint64(blockErrors) <= rig.stream.counters().audioRingFull.load(), qPrintable(QString::number(blockErrors)));
    QVERIFY(s.rxHeaderOnly > 0); // at least the first reply, before any audio existed
    QVERIFY(s.rxFull > 0);
    QCOMPARE(s.rxFull + s.rxHeaderOnly, s.rxAnswered);
    if (receivers == 2) // one audio block per pair of packets
        QVERIFY(s.rxFull <= s.rxSent / 2 + 1);

    // The signal arrived as sent.
    for (int r = 0; r < receivers; ++r) {
        const auto iq = rig.dsp.with([r](TestStreamEngine& d) { return d.lastRx[r]; });
        QCOMPARE(iq.size(), 200);
        std::complex<double> turn = 0;
        double level = 0;
        for (int i = 0; i < 200; ++i) {
            const std::complex<double> x(iq[i].re, iq[i].im);
            level += std::abs(x) / 200.0;
            if (i > 0)
                turn += x * std::conj(std::complex<double>(iq[i - 1].re, iq[i - 1].im));
        }
        const double hz = std::arg(turn) / sigproc::twoPi * rates[rateIndex];
        QVERIFY2(std::abs(hz - c.toneOffsetHz) < 0.01 * c.toneOffsetHz, qPrintable(QString::number(hz)));
        QVERIFY2(std::abs(level - 0.5) < 0.01, qPrintable(QString::number(level)));
    }
    QCOMPARE(rig.dsp.with([](TestStreamEngine& d) { return d.lastCount; }), unsigned(receivers));
    rig.stream.close();
}

// --- histories -----------------------------------------------------------------

void TstKalyx2Stream::historyReplay_data()
{
    QTest::addColumn<bool>("transmit");
    QTest::newRow("receive") << false;
    QTest::newRow("transmit") << true;
}

void TstKalyx2Stream::historyReplay()
{
    QFETCH(bool, transmit);
    Rig rig;
    QVERIFY(rig.open());
    const quint16 type = transmit ? 0xFFFD : 0xFFFE;
    if (transmit)
        rig.stream.resetTxCnt();
    QList<QByteArray> first;
    for (quint16 seq = 0; seq < 4; ++seq) {
        first << rig.exchange(type, seq);
        QVERIFY(!first.last().isEmpty());
        if (!transmit)
            QVERIFY(rig.waitRxCalls(seq + 1) && rig.waitAudio());
    }
    // The first receive reply had no audio yet; the later ones carry it.
    QCOMPARE(first[0].size(), transmit ? 1210 : 10);
    QCOMPARE(first[2].size(), 1210);
    // Repeats get the very same replies, older ones first and last.
    for (quint16 seq : {quint16(2), quint16(0), quint16(3), quint16(1)})
        QCOMPARE(rig.exchange(type, seq), first[seq]);
    // A number far from any sent is no repeat: header only.
    QCOMPARE(rig.exchange(type, 900).size(), 10);
}

void TstKalyx2Stream::audioDisabledDrainsRing()
{
    Rig rig;
    QVERIFY(rig.open());
    QCOMPARE(rig.exchange(0xFFFE, 0).size(), 10);
    QVERIFY(rig.waitRxCalls(1) && rig.waitAudio());
    rig.stream.setAudioDisabled(true);
    const QByteArray silent = rig.exchange(0xFFFE, 1); // takes block 0 but sends none
    QCOMPARE(silent.size(), 10);
    QVERIFY(rig.waitRxCalls(2) && rig.waitAudio());
    rig.stream.setAudioDisabled(false);
    const QByteArray next = rig.exchange(0xFFFE, 2);
    QCOMPARE(next.size(), 1210);
    QCOMPARE(int(std::lround(value24(next, 10) / 8388608.0 / 1e-4)), 1); // block 0 was drained
    // The reply stored while audio was off still holds its audio.
    const QByteArray repeat = rig.exchange(0xFFFE, 1);
    QCOMPARE(repeat.size(), 1210);
    QCOMPARE(int(std::lround(value24(repeat, 10) / 8388608.0 / 1e-4)), 0);
}

void TstKalyx2Stream::resync_data()
{
    QTest::addColumn<bool>("transmit");
    QTest::addColumn<int>("misses");
    QTest::addColumn<int>("ahead");   // the number after the last miss expected next
    QTest::addColumn<bool>("inOrder");
    QTest::newRow("tx 2 misses: no resync") << true << 2 << 1 << false;
    QTest::newRow("tx 3 misses: expects +1") << true << 3 << 1 << true;
}

void TstKalyx2Stream::resync()
{
    QFETCH(bool, transmit);
    QFETCH(int, misses);
    QFETCH(int, ahead);
    QFETCH(bool, inOrder);
    Rig rig;
    QVERIFY(rig.open());
    const quint16 type = transmit ? 0xFFFD : 0xFFFE;
    QVERIFY(!rig.exchange(type, 0).isEmpty());
    QVERIFY(transmit || rig.waitRxCalls(1));
    const quint16 base = 1000;
    for (int i = 0; i < misses; ++i)
        QCOMPARE(rig.exchange(type, quint16(base + i)).size(), 10);
    const quint16 last = quint16(base + misses - 1);
    if (!transmit && inOrder) // numbers marked by the resynchronisation: header only
        QCOMPARE(rig.exchange(type, quint16(last + 1)).size(), 10);
    const QByteArray reply = rig.exchange(type, quint16(last + ahead));
    if (transmit) {
        QCOMPARE(reply.size(), inOrder ? 1210 : 10);
    } else {
        if (inOrder)
            QVERIFY(rig.waitRxCalls(2));
        else
            QTest::qWait(50); // nothing reaches the engine
        QCOMPARE(rig.rxCalls(), inOrder ? 2 : 1);
    }
}

// --- a lossy, reordering network ---------------------------------------------

namespace {

// The receive numbers a row sends after the first 10 (0 to 9): a run from
// `from` to `to`, both included, across 65535 -> 0 where `to` is below.
QList<int> run(int from, int to)
{
    QList<int> r;
    for (quint16 s = quint16(from);; ++s) {
        r << s;
        if (s == quint16(to))
            break;
    }
    return r;
}

} // namespace

void TstKalyx2Stream::lossAndReorder_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("silentAtMost"); // replies without audio after the first 10
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("reordered");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("jumps");
    QTest::addColumn<QString>("logLine"); // expected in the log within a few seconds
    const QString counts = QStringLiteral("receive packets lost %1, reordered %2 in the last second");
    QTest::newRow("clean") << run(10, 40) << 0 << 0 << 0 << 0 << 0 << QString();
    // The packets after a missing number wait in the hold (rxHoldPackets)
    // before the number is given up: their replies find no new audio.
    QTest::newRow("one skipped") << run(10, 12) + run(14, 40) << StreamKalyx2::rxHoldPackets << 1 << 0 << 0 << 0
                                 << counts.arg(1).arg(0);
    QTest::newRow("one swapped pair") << run(10, 12) + QList<int>{14, 13} + run(15, 40) << 1 << 0 << 1 << 0 << 0
                                      << QStringLiteral("reordered 1 in the last second");
    QTest::newRow("one duplicated") << run(10, 13) + run(13, 40) << 1 << 0 << 0 << 1 << 0 << QString();
    QTest::newRow("a repeat 5 back") << run(10, 20) + QList<int>{15} + run(21, 40) << 1 << 0 << 0 << 1 << 0
                                     << QString();
    QTest::newRow("a jump of +1000") << run(10, 20) + run(1021, 1050) << 1 << 0 << 0 << 0 << 1
                                     << QStringLiteral("jumps in the radio's receive numbers: 1 ");
    QTest::newRow("a jump backwards across 0") << run(10, 20) + run(65400, 30) << 1 << 0 << 0 << 0 << 1
                                               << QStringLiteral("jumps in the radio's receive numbers: 1 ");
}

void TstKalyx2Stream::lossAndReorder()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, silentAtMost);
    QFETCH(int, lost);
    QFETCH(int, reordered);
    QFETCH(int, duplicates);
    QFETCH(int, jumps);
    QFETCH(QString, logLine);
    LogCollector log;
    Rig rig;
    QVERIFY(rig.open());
    // Each reply is awaited, and so is the engine's audio block for a packet
    // the stream passed on, so a reply lacks audio only where the stream's
    // numbering refused a packet, never because this machine is slow.
    const auto send = [&rig](int seq) {
        const quint64 queued = rig.stream.sequenceCounters().queued.load();
        const QByteArray reply = rig.exchange(0xFFFE, quint16(seq));
        if (reply.isEmpty())
            return -1;
        const quint64 now = rig.stream.sequenceCounters().queued.load();
        if (now > queued && rig.waitRxCalls(int(now)))
            rig.waitAudio();
        return reply.size() == 1210 ? 1 : 0;
    };
    for (int seq = 0; seq < 10; ++seq)
        QVERIFY(send(seq) >= 0);
    QVERIFY(rig.stream.replyAudioBlocks() >= 1);
    const int blocksBefore = rig.stream.replyAudioBlocks();
    int silent = 0;
    for (int seq : numbers) {
        const int audio = send(seq);
        QVERIFY2(audio >= 0, qPrintable(QString("no reply to %1").arg(seq)));
        silent += audio == 0;
    }
    qInfo("%d of %d replies without audio", silent, int(numbers.size()));
    QVERIFY2(silent <= silentAtMost, qPrintable(QString("%1 replies without audio").arg(silent)));
    // The replies' delay stays: no more audio waits for them than before.
    QVERIFY2(rig.stream.replyAudioBlocks() <= blocksBefore + 1,
             qPrintable(QString("%1 audio blocks wait for the replies, %2 before")
                            .arg(rig.stream.replyAudioBlocks())
                            .arg(blocksBefore)));
    const StreamKalyx2::SequenceCounters& c = rig.stream.sequenceCounters();
    QCOMPARE(c.lost.load(), qint64(lost));
    QCOMPARE(c.reordered.load(), quint64(reordered));
    QCOMPARE(c.duplicates.load(), quint64(duplicates));
    QCOMPARE(c.jumps.load(), quint64(jumps));
    if (!logLine.isEmpty()) {
        // The radio streams on in order while the once-a-second report is
        // awaited: silent, the stream would be closed by its watchdog first
        // (and report "before the stream closed").
        quint16 next = quint16(numbers.last() + 1);
        QElapsedTimer sent;
        sent.start();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (sent.elapsed() >= 100) {
                             rig.sim.send(rig.sim.makePacket(0xFFFE, next++, 1, 0));
                             sent.restart();
                         }
                         return !log.lines(logLine).isEmpty();
                     },
                     5000),
                 qPrintable(log.lines("StreamKalyx2").join('\n')));
    }
    rig.stream.close(); // the last report
    if (logLine.isEmpty())
        QVERIFY2(log.lines("receive packets lost").isEmpty(), qPrintable(log.lines("StreamKalyx2").join('\n')));
}

// --- time kept across loss and reordering ------------------------------------

namespace {

// What a receive call brought, per receiver: the packet's number as the
// test encodes it in each sample (0 for a concealed one), and the first,
// middle and last sample's real part.
struct Delivered
{
    int number[2] = {0, 0};
    double first[2] = {0, 0};
    double last[2] = {0, 0};
    double afterFade[2] = {0, 0};
};

// An engine that keeps what each receive call brought, in order.
class OrderEngine : public StreamEngineAbstract
{
public:
    bool processRx(Samples* rx, Samples& audio, unsigned int, unsigned int count) override
    {
        Delivered d;
        for (unsigned r = 0; r < count && r < 2; ++r) {
            const Samples& iq = rx[r];
            // Packet n carries (n + 1) / 2^17 in the middle of its block.
            d.number[r] = int(std::lround(iq[iq.size() / 2].re * 131072.0)) - 1;
            d.first[r] = iq[0].re;
            d.last[r] = iq[iq.size() - 1].re;
            d.afterFade[r] = std::abs(iq[StreamKalyx2::concealFadePairs].re) + std::abs(iq[iq.size() - 1].im);
        }
        calls.push_back(d);
        Q_UNUSED(audio);
        return false;
    }
    bool processTx(TxSamples&, TxSamples&) override { return false; }
    void processBs(Samples&) override {}

    std::vector<Delivered> calls;
};

// A receive packet whose samples all carry (number + 1) / 2^17 (a 24-bit
// value, exact at the stream's scale), receiver `rx` of `channels`.
QByteArray numberedPacket(quint16 seq, quint8 channels, quint8 rx)
{
    QByteArray d(kalyx2::stream::packetBytes, '\0');
    auto put16 = [&d](int at, quint16 v) {
        d[at] = char(v & 0xFF);
        d[at + 1] = char(v >> 8);
    };
    put16(0, 0x1234);
    put16(2, kalyx2::stream::Receive);
    put16(4, kalyx2::stream::payloadBytes);
    put16(6, seq);
    d[8] = char(channels);
    d[9] = char(rx);
    const qint32 v = qint32((int(seq) + 1) * 64); // (n + 1) / 2^17 of full scale in 24 bits
    for (int i = 0; i < kalyx2::stream::pairsPerPacket * 2; ++i) {
        const int at = kalyx2::stream::headerBytes + 3 * i;
        d[at] = char(v & 0xFF);
        d[at + 1] = char((v >> 8) & 0xFF);
        d[at + 2] = char((v >> 16) & 0xFF);
    }
    return d;
}

} // namespace

// The receive worker must get one packet for every number the radio sent,
// in the numbers' order, whatever the network did: then the audio keeps
// the radio's time. Packets go straight into the stream's datagram handler
// (no socket), a millisecond apart; "+N" lets N ms pass without a datagram.
// A lost number is replaced by a concealed packet of its own receiver (a
// fade from the last real sample to silence), a late one within the hold
// is put back in its place, and one later than the hold is dropped (its
// place filled already).
void TstKalyx2Stream::timeKept_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<QList<int>>("engineGot"); // per call, receiver 0's (and 1's) number; -1: concealed
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("reordered");
    QTest::addColumn<int>("late");
    const auto numbers = [](int from, int to) {
        QStringList r;
        for (int n = from; n <= to; ++n)
            r << QString::number(n);
        return r;
    };
    const auto ints = [](int from, int to) {
        QList<int> r;
        for (int n = from; n <= to; ++n)
            r << n;
        return r;
    };
    QTest::newRow("in order") << 1 << numbers(0, 19) << ints(0, 19) << 0 << 0 << 0;
    QTest::newRow("one lost") << 1 << numbers(0, 9) + numbers(11, 19) << ints(0, 9) + QList<int>{-1} + ints(11, 19)
                              << 1 << 0 << 0;
    QTest::newRow("three lost in a row")
        << 1 << numbers(0, 9) + numbers(13, 19) << ints(0, 9) + QList<int>{-1, -1, -1} + ints(13, 19) << 3 << 0 << 0;
    QTest::newRow("two lost apart") << 1 << numbers(0, 4) + numbers(6, 11) + numbers(13, 19)
                                    << ints(0, 4) + QList<int>{-1} + ints(6, 11) + QList<int>{-1} + ints(13, 19) << 2
                                    << 0 << 0;
    QTest::newRow("lost, then the radio pauses past the hold")
        << 1 << numbers(0, 9) + QStringList{"11", "+25"} << ints(0, 9) + QList<int>{-1, 11} << 1 << 0 << 0;
    QTest::newRow("overtaken by the next one") << 1 << numbers(0, 9) + QStringList{"11", "10"} + numbers(12, 19)
                                               << ints(0, 19) << 0 << 1 << 0;
    QTest::newRow("overtaken by the next two") << 1 << numbers(0, 9) + QStringList{"11", "12", "10"} + numbers(13, 19)
                                               << ints(0, 19) << 0 << 1 << 0;
    QTest::newRow("overtaken by the next three") << 1
                                                 << numbers(0, 9) + QStringList{"11", "12", "13", "10"} + numbers(14, 19)
                                                 << ints(0, 19) << 0 << 1 << 0;
    QTest::newRow("later than the hold: dropped, its place filled")
        << 1 << numbers(0, 9) + numbers(11, 15) + QStringList{"10"} + numbers(16, 19)
        << ints(0, 9) + QList<int>{-1} + ints(11, 19) << 1 << 0 << 1;
    QTest::newRow("held past the hold's time: dropped")
        << 1 << numbers(0, 9) + QStringList{"11", "+25", "10"} + numbers(12, 19)
        << ints(0, 9) + QList<int>{-1} + ints(11, 19) << 1 << 0 << 1;
    QTest::newRow("two swapped pairs") << 1 << numbers(0, 4) + QStringList{"6", "5"} + numbers(7, 9) +
                                                  QStringList{"11", "10"} + numbers(12, 19)
                                       << ints(0, 19) << 0 << 2 << 0;
    // The radio numbers on from 65530 (followed from its second number).
    QTest::newRow("lost across 65535 -> 0")
        << 1 << numbers(0, 9) + QStringList{"65530", "65531", "65532", "65533", "65535", "0", "1", "2", "3"}
        << ints(0, 9) + QList<int>{65531, 65532, 65533, -1, 65535, 0, 1, 2, 3} << 1 << 0 << 0;
    // Two receivers: numbers alternate between them (even: receiver 0),
    // and the engine is called once a pair.
    QTest::newRow("two receivers, receiver 0's packet lost")
        << 2 << numbers(0, 9) + numbers(11, 19) << ints(0, 9) + QList<int>{-1} + ints(11, 19) << 1 << 0 << 0;
    QTest::newRow("two receivers, receiver 1's packet lost")
        << 2 << numbers(0, 12) + numbers(14, 19) << ints(0, 12) + QList<int>{-1} + ints(14, 19) << 1 << 0 << 0;
    QTest::newRow("two receivers, a pair overtaken")
        << 2 << numbers(0, 9) + QStringList{"12", "13", "10", "11"} + numbers(14, 19) << ints(0, 19) << 0 << 2 << 0;
}

void TstKalyx2Stream::timeKept()
{
    QFETCH(int, channels);
    QFETCH(QStringList, arrivals);
    QFETCH(QList<int>, engineGot);
    QFETCH(int, lost);
    QFETCH(int, reordered);
    QFETCH(int, late);
    OrderEngine engine;
    StreamKalyx2 stream(&engine);
    qint64 atUs = 1000000;
    int sent = 0;
    for (const QString& a : arrivals) {
        if (a.startsWith('+')) {
            atUs += a.mid(1).toLongLong() * 1000;
            stream.releaseHeld(atUs);
        } else {
            const quint16 seq = quint16(a.toInt());
            // The radio numbers its packets across the receivers in turn.
            const QByteArray p = numberedPacket(seq, quint8(channels), quint8(seq % channels));
            const _STRHDR* reply = stream.handleDatagram(p.constData(), p.size(), atUs);
            QVERIFY2(reply && reply->seq == seq, qPrintable(QString("no reply to %1").arg(seq)));
            atUs += 1000;
            ++sent;
        }
        stream.processQueued();
    }
    // Each call brought, per receiver, one number in order; a concealed one
    // fades from the last real sample to silence, and the real packet after
    // it starts faded in.
    QList<int> got;
    double lastReal[2] = {0, 0};
    bool afterConcealed[2] = {false, false};
    QString faults;
    for (const Delivered& d : engine.calls) {
        for (int r = 0; r < channels; ++r) {
            const bool concealed = d.number[r] == -1;
            got << d.number[r];
            if (concealed) {
                if (!afterConcealed[r] && std::abs(d.first[r] - lastReal[r]) > 0.01 * std::abs(lastReal[r]))
                    faults += QString("concealed block starts at %1, not near %2; ").arg(d.first[r]).arg(lastReal[r]);
                if (d.afterFade[r] != 0.0)
                    faults += QStringLiteral("concealed block not silent after its fade; ");
            } else if (afterConcealed[r] && std::abs(d.first[r]) > 0.1 * std::abs(d.last[r])) {
                faults += QString("block after a concealed one starts at %1, not faded in; ").arg(d.first[r]);
            }
            if (!concealed)
                lastReal[r] = d.last[r];
            afterConcealed[r] = concealed;
        }
    }
    qInfo("%d packets sent, %d numbers reached the engine", sent, int(got.size()));
    QCOMPARE(got, engineGot);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    const StreamKalyx2::SequenceCounters& c = stream.sequenceCounters();
    QCOMPARE(c.lost.load(), qint64(lost));
    QCOMPARE(c.reordered.load(), quint64(reordered));
    QCOMPARE(c.late.load(), quint64(late));
    QCOMPARE(c.concealed.load(), quint64(lost));
}

// --- watchdog ------------------------------------------------------------------

// The watchdog closes the stream when the radio's datagrams stop, on the
// time measured since the last one: not when its checks come close
// together (a control thread held up, then its timer and a second check in
// a row), and not while the stream thread is held with the radio's
// datagrams waiting for it.
void TstKalyx2Stream::watchdog_data()
{
    QTest::addColumn<int>("intervalMs"); // 0: the radio is silent
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("closes");
    QTest::newRow("silent radio") << 0 << QString() << true;
    QTest::newRow("a packet every 300 ms") << 300 << QString() << false;
    QTest::newRow("a packet every 300 ms, checks in a row") << 300 << "checks in a row" << false;
    QTest::newRow("a packet every 100 ms, the stream thread held 1.5 s") << 100 << "thread held" << false;
    QTest::newRow("silent radio, the stream thread held 1.5 s") << 0 << "thread held" << true;
}

void TstKalyx2Stream::watchdog()
{
    QFETCH(int, intervalMs);
    QFETCH(QString, event);
    QFETCH(bool, closes);
    LogCollector log;
    Rig rig;
    QVERIFY(rig.open());
    QSignalSpy forced(&rig.stream, &StreamKalyx2::forceClose);
    std::thread opener;
    if (event == "thread held") {
        // A transmit request whose engine call waits: the stream thread
        // takes no datagram until the gate opens, 1.5 s on (from a thread
        // of its own: a close of the stream waits for the stream thread).
        // (The engine's transmit chain runs only while the program transmits.)
        rig.stream.setTrxMode(true);
        rig.stream.resetTxCnt();
        rig.dsp.setTxGate(true);
        rig.sim.send(rig.sim.makePacket(0xFFFD, 0, 1, 0));
        QVERIFY(QTest::qWaitFor([&] { return rig.dsp.txThread.load() != 0; }, 10000));
        opener = std::thread([&rig] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            rig.dsp.setTxGate(false);
        });
    }
    QElapsedTimer t;
    t.start();
    quint16 seq = 0;
    qint64 lastCheckAt = 0;
    while (t.elapsed() < 1700) {
        if (intervalMs > 0) {
            rig.sim.send(rig.sim.makePacket(0xFFFE, seq++, 1, 0));
            QTest::qWait(intervalMs);
        } else {
            QTest::qWait(50);
        }
        if (event == "checks in a row" && t.elapsed() - lastCheckAt > 400 && rig.stream.isOpen()) {
            // Two checks right after each other, as a timer that fires late
            // and then on time gives them.
            rig.stream.checkStream();
            rig.stream.checkStream();
            lastCheckAt = t.elapsed();
        }
    }
    if (opener.joinable())
        opener.join();
    qInfo("%s", qPrintable(log.lines("StreamKalyx2").join('\n')));
    QCOMPARE(forced.count(), closes ? 1 : 0);
    QCOMPARE(rig.stream.isOpen(), !closes);
    if (!closes && intervalMs > 0) {
        // The stream answers on.
        const QByteArray reply = rig.exchange(0xFFFE, seq++);
        QVERIFY(!reply.isEmpty());
    }
}

// --- side channels -------------------------------------------------------------

void TstKalyx2Stream::bandScope_data()
{
    QTest::addColumn<QVector<int>>("fragments");
    QTest::addColumn<QVector<int>>("frameSizes"); // one entry per frame the engine got
    QTest::addColumn<double>("preampDb");
    QVector<int> all;
    for (int k = 0; k < 16; ++k)
        all << k;
    QVector<int> lost = all;
    lost.removeAll(2);
    QTest::newRow("16 fragments") << all << QVector<int>{4096} << 0.0;
    QTest::newRow("16 fragments, 6 dB preamp") << all << QVector<int>{4096} << 6.0;
    QTest::newRow("fragment 2 lost") << lost << QVector<int>{512} << 0.0;
    QTest::newRow("last fragment repeated") << (all + QVector<int>{15}) << QVector<int>{4096} << 0.0;
    QTest::newRow("indexes past the last") << (QVector<int>{0, 16, 200} + all.mid(1)) << QVector<int>{4096} << 0.0;
    QTest::newRow("fragment 0 lost after a frame")
        << (all + QVector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) << QVector<int>{4096} << 0.0;
    QTest::newRow("two frames") << (all + all) << QVector<int>{4096, 4096} << 0.0;
}

void TstKalyx2Stream::bandScope()
{
    QFETCH(QVector<int>, fragments);
    QFETCH(QVector<int>, frameSizes);
    QFETCH(double, preampDb);
    // A loaded machine may lose a datagram of the burst on the way (the
    // test link is UDP like the radio's); such a run is repeated, up to
    // three times, and the last one is checked.
    const auto frameSizesOf = [](const auto& frames) {
        QVector<int> sizes;
        for (const auto& frame : frames)
            sizes << int(frame.size());
        return sizes;
    };
    std::vector<TestStreamEngine::Samples> frames;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Rig rig;
        QVERIFY(rig.open());
        rig.stream.setPreampCorrect(preampDb);
        rig.sim.sendBandScopeFrame(std::vector<int>(fragments.begin(), fragments.end()));
        (void)QTest::qWaitFor([&] { return rig.dsp.with([](TestStreamEngine& d) { return int(d.frames.size()); }) >= frameSizes.size(); },
                        10000);
        QTest::qWait(100); // nothing further arrives
        frames = rig.dsp.with([](TestStreamEngine& d) { return d.frames; });
        if (frameSizesOf(frames) == frameSizes)
            break;
    }
    QCOMPARE(int(frames.size()), frameSizes.size());
    // Sample j carries j and -j as 16-bit values; scaled once by the preamp
    // correction and 0.1.
    const double factor = std::pow(10.0, preampDb / 20.0) * 0.1 / 32768.0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        QCOMPARE(frames[f].size(), frameSizes[int(f)]);
        for (int j : {1, frames[f].size() - 1}) {
            QVERIFY(std::abs(frames[f][j].re - j * factor) < 1e-6);
            QVERIFY(std::abs(frames[f][j].im + j * factor) < 1e-6);
        }
    }
}

// A frame half assembled when the stream closes takes no fragments of the
// next stream.
void TstKalyx2Stream::reopenForgetsPartialFrame()
{
    FakeSensors sensors;
    Rig rig;
    rig.stream.setSensors(&sensors);
    QVERIFY(rig.open());
    // A sensor packet behind the fragments shows the side worker is past them.
    const auto sendAndSettle = [&](const std::vector<int>& fragments) {
        const int before = sensors.updates.load();
        rig.sim.sendBandScopeFrame(fragments);
        rig.sim.sendSensors();
        return QTest::qWaitFor([&] { return sensors.updates.load() > before; }, 5000);
    };
    QVERIFY(sendAndSettle({0, 1, 2, 3, 4, 5, 6, 7}));
    rig.stream.close();
    QVERIFY(rig.stream.open(Rig::port, rig.node.radioAddress()));
    QVERIFY(sendAndSettle({8, 9, 10, 11, 12, 13, 14, 15}));
    QCOMPARE(rig.dsp.with([](TestStreamEngine& d) { return d.bsCalls; }), 0);
}

void TstKalyx2Stream::sensors_data()
{
    QTest::addColumn<int>("voltageWord");
    QTest::addColumn<int>("currentWord");
    QTest::addColumn<float>("volts");
    QTest::addColumn<float>("amperes");
    QTest::addColumn<double>("standAmperes");
    QTest::newRow("13.8 V, 2.5 A") << 138 << 250 << 13.8f << 2.5f << 25.0;
    QTest::newRow("zero") << 0 << 0 << 0.0f << 0.0f << 0.0;
    QTest::newRow("largest words") << 65535 << 65535 << 6553.5f << 655.35f << 6553.5;
}

void TstKalyx2Stream::sensors()
{
    QFETCH(int, voltageWord);
    QFETCH(int, currentWord);
    QFETCH(float, volts);
    QFETCH(float, amperes);
    QFETCH(double, standAmperes);
    SimStream::Config c;
    c.voltage = quint16(voltageWord);
    c.current = quint16(currentWord);
    c.temperature = 41.5f;
    c.powerRms = 12.5f;
    c.powerPeak = 20.25f;
    c.swr = 1.5f;
    // The stores outlive the rig: its workers may still be writing to them.
    FakeSensors sensors;
    FakeStend stend;
    Rig rig(c);
    QVERIFY(rig.open());
    // Before the store is set: ignored. Sensor and button packets share the
    // side worker's queue, so once a button packet sent after it has come
    // out, the sensor packet has been handled.
    std::atomic<int> buttonPackets{0};
    const QMetaObject::Connection counting = connect(
        &rig.stream, &StreamKalyx2::buttons, &rig.stream, [&buttonPackets] { ++buttonPackets; }, Qt::DirectConnection);
    rig.sim.sendSensors();
    rig.sim.sendButtons(0);
    QVERIFY(QTest::qWaitFor([&] { return buttonPackets.load() == 1; }, 10000));
    disconnect(counting);
    QCOMPARE(sensors.updates.load(), 0);
    rig.stream.setSensors(&sensors);
    rig.stream.setStend(&stend);
    QVERIFY(sensors.enableU() && sensors.enableI() && sensors.enableTemperature());
    rig.sim.sendSensors();
    QTRY_COMPARE_WITH_TIMEOUT(sensors.updates.load(), 1, 10000);
    QVERIFY(qFuzzyCompare(sensors.uValue.load() + 1, volts + 1));
    QVERIFY(qFuzzyCompare(sensors.iValue.load() + 1, amperes + 1));
    QCOMPARE(sensors.temp.load(), 41.5f);
    QCOMPARE(sensors.rms.load(), 12.5f);
    QCOMPARE(sensors.peak.load(), 20.25f);
    QCOMPARE(sensors.swrValue.load(), 1.5f);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(stend.ipit.load() - standAmperes) < 1e-3, 10000);
    QVERIFY(std::abs(stend.upit.load() - volts) < 1e-3);
    QCOMPARE(stend.pwr.load(), 20.25);
}

void TstKalyx2Stream::buttons_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("PTT and input 1") << quint32(1u << 0 | 1u << 9) << QStringList{"chbKalyx2PTT", "chbKalyx2IN0"};
    QTest::newRow("paddles") << quint32(1u << 1 | 1u << 2) << QStringList{"chbKalyx2DASH", "chbKalyx2DOT"};
    QTest::newRow("hand mic, input 2, unshown bits")
        << quint32(1u << 3 | 1u << 10 | 1u << 7 | 1u << 8) << QStringList{"chbTangentaPTT", "chbKalyx2IN1"};
    QTest::newRow("none") << quint32(0) << QStringList{};
}

void TstKalyx2Stream::buttons()
{
    QFETCH(quint32, word);
    QFETCH(QStringList, checked);
    Rig rig;
    ButtonPanel panel;
    QCOMPARE(panel.windowTitle(), QString("Kalyx2 buttons"));
    QCOMPARE(panel.size(), QSize(196, 175));
    QVERIFY(!panel.isEnabled());
    QSignalSpy spy(&rig.stream, &StreamKalyx2::buttons);
    connect(&rig.stream, &StreamKalyx2::buttons, &panel, &ButtonPanel::setButtons, Qt::BlockingQueuedConnection);
    QVERIFY(rig.open());
    // Every box starts checked, so a clear bit is seen to clear it.
    for (QCheckBox* b : panel.findChildren<QCheckBox*>())
        b->setChecked(true);
    rig.sim.sendButtons(word);
    const QList<QCheckBox*> boxes = panel.findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), 6);
    const auto shown = [&] {
        QStringList on;
        for (QCheckBox* b : boxes)
            if (b->isChecked())
                on << b->objectName();
        on.sort();
        return on;
    };
    checked.sort();
    QTRY_COMPARE_WITH_TIMEOUT(shown(), checked, 10000);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray().size(), 34);
}

void TstKalyx2Stream::closeWhileButtonWaitsForGui()
{
    Rig rig;
    QObject receiver;
    int received = 0;
    connect(&rig.stream, &StreamKalyx2::buttons, &receiver, [&received](const QByteArray&) { ++received; },
            Qt::BlockingQueuedConnection);
    QVERIFY(rig.open());
    rig.sim.sendButtons(1);
    QThread::msleep(200); // the side worker now waits for this thread
    QElapsedTimer t;
    t.start();
    rig.stream.close();
    QVERIFY(t.elapsed() < 2000);
    QCOMPARE(received, 1);
    QVERIFY(!rig.stream.isOpen());
}

// --- conversion limits ---------------------------------------------------------

void TstKalyx2Stream::fullScale_data()
{
    QTest::addColumn<bool>("transmit");
    QTest::addColumn<double>("value");    // what the engine returns (tx: input * 4)
    QTest::addColumn<quint32>("bytesRe"); // the 24 bits sent
    QTest::addColumn<quint32>("bytesIm");
    QTest::addColumn<bool>("programTransmits"); // else a radio keyed against the program's will
    QTest::newRow("tx beyond +1") << true << 2.0 << 0x7FFFFFu << 0x800000u << true;
    // The input scale is 2^-31 (1 + 2^-23): a hair above 0.25 truncates to 0x200000.
    QTest::newRow("tx within range") << true << 0.25 << 0x200000u << 0xDFFFFFu << true;
    // A transmit request while the program receives is answered with silence.
    QTest::newRow("tx beyond +1, the program receives") << true << 2.0 << 0u << 0u << false;
    QTest::newRow("tx within range, the program receives") << true << 0.25 << 0u << 0u << false;
    QTest::newRow("rx audio beyond +1") << false << 2.0 << 0x7FFFFFu << 0x800000u << false;
    QTest::newRow("rx audio at -1") << false << -1.0 << 0x800000u << 0x7FFFFFu << false;
    QTest::newRow("rx audio within range") << false << 0.25 << 0x1FFFFFu << 0xE00000u << false;
}

void TstKalyx2Stream::fullScale()
{
    QFETCH(bool, transmit);
    QFETCH(double, value);
    QFETCH(quint32, bytesRe);
    QFETCH(quint32, bytesIm);
    QFETCH(bool, programTransmits);
    Rig rig;
    QVERIFY(rig.open());
    QByteArray reply;
    if (programTransmits) {
        rig.stream.setTrxMode(true);
        rig.stream.resetTxCnt();
    }
    if (transmit) {
        // Microphone samples of value / 4 in I and -value / 4 in Q, times 4.
        rig.dsp.with([](TestStreamEngine& d) { return d.txGain = 4.0; });
        QByteArray p = rig.sim.makePacket(0xFFFD, 0, 1, 0);
        const qint32 v = qint32(std::lround(value / 4.0 * 8388608.0));
        for (int i = 0; i < 200; ++i)
            for (int b = 0; b < 3; ++b) {
                p[10 + 6 * i + b] = char((v >> (8 * b)) & 0xFF);
                p[13 + 6 * i + b] = char((-v >> (8 * b)) & 0xFF);
            }
        reply = rig.sim.exchange(p, Rig::replyMs);
    } else {
        rig.dsp.with([value](TestStreamEngine& d) {
            d.useAudioValue = true;
            return d.audioValue = value;
        });
        rig.exchange(0xFFFE, 0);
        QVERIFY(rig.waitRxCalls(1) && rig.waitAudio());
        reply = rig.exchange(0xFFFE, 1);
    }
    QCOMPARE(reply.size(), 1210);
    for (int i : {0, 199}) {
        QCOMPARE(bytes24(reply, 10 + 6 * i), bytesRe);
        QCOMPARE(bytes24(reply, 13 + 6 * i), bytesIm);
    }
}

// A reply states its own length, whatever the packet's length field said,
// and is sent whole exactly when it says 1200.
void TstKalyx2Stream::replyLength_data()
{
    QTest::addColumn<bool>("transmit");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("engineAnswers");
    QTest::addColumn<int>("replyBytes");
    QTest::newRow("transmit, field 1200") << true << 1200 << true << 1210;
    QTest::newRow("transmit, field 0") << true << 0 << true << 1210;
    QTest::newRow("transmit, field 77") << true << 77 << true << 1210;
    QTest::newRow("transmit, engine refuses") << true << 1200 << false << 10;
    QTest::newRow("receive, field 77, no audio") << false << 77 << false << 10;
}

void TstKalyx2Stream::replyLength()
{
    QFETCH(bool, transmit);
    QFETCH(int, field);
    QFETCH(bool, engineAnswers);
    QFETCH(int, replyBytes);
    Rig rig;
    rig.dsp.with([engineAnswers](TestStreamEngine& d) {
        d.audioCredit = engineAnswers ? -1 : 0;
        return d.txResult = engineAnswers;
    });
    QVERIFY(rig.open());
    if (transmit) {
        rig.stream.setTrxMode(true);
        rig.stream.resetTxCnt();
    }
    QByteArray p = rig.sim.makePacket(transmit ? 0xFFFD : 0xFFFE, 0, 1, 0);
    p[4] = char(field & 0xFF);
    p[5] = char(field >> 8);
    const QByteArray reply = rig.sim.exchange(p, Rig::replyMs);
    QCOMPARE(reply.size(), replyBytes);
    QCOMPARE(int(lengthField(reply)), replyBytes - 10);
    QCOMPARE(reply.left(4), p.left(4));
    QCOMPARE(reply.mid(6, 4), p.mid(6, 4));
}

void TstKalyx2Stream::transmitModeAndSilence()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.dsp.with([](TestStreamEngine& d) { return d.audioCredit = 0; }); // the engine has no audio
    rig.stream.setTrxMode(true);
    rig.stream.resetTxCnt();
    QCOMPARE(rig.exchange(0xFFFE, 0).size(), 10);
    QCOMPARE(rig.exchange(0xFFFD, 0).size(), 1210);
    QTest::qWait(50);
    QCOMPARE(rig.rxCalls(), 0); // not queued while transmitting
    rig.stream.setTrxMode(false);
    rig.stream.resetRxCnt();
    for (quint16 seq = 0; seq < 2; ++seq) {
        const QByteArray r = rig.exchange(0xFFFE, seq);
        QCOMPARE(r.size(), 1210);
        QCOMPARE(lengthField(r), quint16(1200));
        QCOMPARE(r.mid(10), QByteArray(1200, '\0'));
    }
    QCOMPARE(rig.exchange(0xFFFE, 2).size(), 10);
}

// --- what the stream refuses ---------------------------------------------------

void TstKalyx2Stream::badPackets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("answered");
    QTest::newRow("receive packet one byte short") << "short" << false;
    QTest::newRow("receive packet too long") << "long" << false;
    QTest::newRow("header cut") << "cut" << false;
    QTest::newRow("receiver index 2") << "rx2" << true;
    QTest::newRow("channel count 3") << "ch3" << true;
    QTest::newRow("channel count 0") << "ch0" << true;
    QTest::newRow("from another address") << "foreign" << false;
    QTest::newRow("short sensor packet") << "sensor" << false;
    QTest::newRow("short band-scope fragment") << "bandscope" << false;
}

void TstKalyx2Stream::badPackets()
{
    QFETCH(QString, kind);
    QFETCH(bool, answered);
    FakeSensors sensors;
    Rig rig;
    QVERIFY(rig.open());
    rig.stream.setSensors(&sensors);
    QByteArray p = rig.sim.makePacket(0xFFFE, 0, 1, 0);
    if (kind == "short")
        p.chop(1);
    else if (kind == "long")
        p.append(10, '\0');
    else if (kind == "cut")
        p.truncate(9);
    else if (kind == "rx2")
        p[9] = 2;
    else if (kind == "ch3")
        p[8] = 3;
    else if (kind == "ch0")
        p[8] = 0;
    else if (kind == "sensor")
        p = QByteArray("\0\0\x00\x1F", 4) + QByteArray(29, '\x55');
    else if (kind == "bandscope")
        p = QByteArray("\0\0\xFC\xFF", 4) + QByteArray(1029, '\x55');

    QByteArray reply;
    if (kind == "foreign") {
        rig.node->inject(p, rig.node.hostAddress(), Rig::port, true); // from the radio's second address
        QTest::qWait(50);
        reply = rig.sim.exchange(rig.sim.makePacket(0xFFFE, 500, 1, 0), Rig::replyMs); // far from 0, which was refused
        QCOMPARE(reply.size(), 10);
        reply.clear();
        // Counted at the next drop report, once a second; the radio keeps
        // the stream alive meanwhile.
        QElapsedTimer counting;
        counting.start();
        // (The same far number again is never taken, so nothing reaches the engine.)
        while (rig.stream.counters().foreign.load() == 0 && counting.elapsed() < 10000) {
            QVERIFY(!rig.sim.exchange(rig.sim.makePacket(0xFFFE, 500, 1, 0), Rig::replyMs).isEmpty());
            QTest::qWait(20);
        }
        QCOMPARE(rig.stream.counters().foreign.load(), 1ull);
        rig.stream.resetRxCnt();
    } else {
        reply = rig.sim.exchange(p, answered ? Rig::replyMs : 300);
    }
    QCOMPARE(!reply.isEmpty(), answered);
    QTest::qWait(50);
    QCOMPARE(rig.rxCalls(), 0);
    QCOMPARE(sensors.updates.load(), 0);
    QCOMPARE(rig.dsp.with([](TestStreamEngine& d) { return d.bsCalls; }), 0);
    const auto& c = rig.stream.counters();
    QCOMPARE(c.badLength.load() + c.badReceiver.load() + c.foreign.load(), 1ull);
    // The stream goes on: a good packet is answered and processed.
    const quint16 next = answered ? 1 : 0;
    QVERIFY(!rig.exchange(0xFFFE, next).isEmpty());
    QVERIFY(rig.waitRxCalls(1));
}

void TstKalyx2Stream::queueFullStillAnswers()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.dsp.setGate(true); // the engine stalls on the first packet
    QVERIFY(!rig.exchange(0xFFFE, 0).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(rig.dsp.rxThread.load() != 0, 10000); // the worker holds it
    for (quint16 seq = 1; seq < 300; ++seq)
        QVERIFY(!rig.exchange(0xFFFE, seq).isEmpty());
    // One packet held by the stalled worker, 255 waiting, the rest refused.
    QCOMPARE(rig.stream.counters().rxQueueFull.load(), 300ull - 256ull);
    rig.dsp.setGate(false);
    QVERIFY(rig.waitRxCalls(256));
    QTest::qWait(50);
    QCOMPARE(rig.rxCalls(), 256);
}

void TstKalyx2Stream::poolNeverReusesBufferInUse()
{
    StreamPacketPool pool(8);
    QByteArray packet(1210, '\x11');
    std::vector<_STRHDR*> taken;
    for (int i = 0; i < 8; ++i)
        taken.push_back(pool.take(packet.constData(), packet.size()));
    QVERIFY(std::find(taken.begin(), taken.end(), nullptr) == taken.end());
    // A whole round later, buffer 0 is still being read: refused, not reused.
    QVERIFY(pool.take(packet.constData(), packet.size()) == nullptr);
    QCOMPARE(pool.refused(), 1ull);
    pool.release(taken[3]); // not the next in turn: still refused
    QVERIFY(pool.take(packet.constData(), packet.size()) == nullptr);
    pool.release(taken[0]);
    QCOMPARE(pool.take(packet.constData(), 20), taken[0]);
    QCOMPARE(reinterpret_cast<const char*>(taken[0])[19], '\x11');
    QCOMPARE(reinterpret_cast<const char*>(taken[0])[20], '\0'); // short copies are zero-padded

    // A queue reset gives back what was waiting.
    HeaderRingBufferKalyx2 queue;
    queue.setPool(&pool);
    for (int i = 1; i < 8; ++i)
        if (i != 3)
            QVERIFY(queue.push(taken[i]));
    QCOMPARE(queue.waiting(), 6);
    queue.reset();
    QCOMPARE(queue.waiting(), 0);
    QCOMPARE(queue.freeCount(), 255);
    QCOMPARE(pool.taken(), 1); // only buffer 0, never queued
    QVERIFY(queue.read(20) == nullptr);
    for (int i = 0; i < 255; ++i)
        QVERIFY(queue.push(taken[0]));
    QVERIFY(!queue.push(taken[0]));
    QCOMPARE(queue.read(0), taken[0]);
}

void TstKalyx2Stream::iqWriters()
{
    Rig rig;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Recordings in the program's own layout keep the bytes as they came.
    const auto recording = [&dir](const char* name) {
        auto w = zq::memory::make_safe_ptr<zq::file::IQFile>();
        w.get()->setFormat(zq::file::IQFile::Own);
        return w.get()->open(dir.filePath(name)) ? w : IQWriter();
    };
    IQWriter w0 = recording("rx0.wav"), w1 = recording("rx1.wav"), empty = recording("empty.wav");
    QVERIFY(w0 && w1 && empty);
    rig.stream.setWriterIQ({w0, w1});
    rig.stream.setPreampCorrect(-10.0);
    QCOMPARE(w0.get()->preamp(), -10.0);
    QCOMPARE(w1.get()->preamp(), -10.0);
    QVERIFY(rig.open());
    const QByteArray p0 = rig.sim.makePacket(0xFFFE, 0, 2, 0);
    const QByteArray p1 = rig.sim.makePacket(0xFFFE, 1, 2, 1);
    QVERIFY(!rig.sim.exchange(p0, Rig::replyMs).isEmpty());
    QVERIFY(!rig.sim.exchange(p1, Rig::replyMs).isEmpty());
    QVERIFY(rig.waitRxCalls(1));
    // The preamp correction scales what reaches the engine, not the file.
    const auto iq = rig.dsp.with([](TestStreamEngine& d) { return d.lastRx[0]; });
    const double raw = value24(p0, 10) / 8388608.0;
    QVERIFY(std::abs(iq[0].re - raw * std::pow(10.0, -0.5)) < 1e-6);

    // A list shorter than the receivers, or holding an empty entry: skipped.
    rig.stream.setWriterIQ({IQWriter()});
    QVERIFY(!rig.sim.exchange(rig.sim.makePacket(0xFFFE, 2, 2, 0), Rig::replyMs).isEmpty());
    QVERIFY(!rig.sim.exchange(rig.sim.makePacket(0xFFFE, 3, 2, 1), Rig::replyMs).isEmpty());
    QVERIFY(rig.waitRxCalls(2));
    rig.stream.close();

    // Each file holds its receiver's one block after the header.
    const auto contents = [&dir](const IQWriter& w, const char* name) {
        w.get()->close();
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray header = contents(empty, "empty.wav");
    const QByteArray f0 = contents(w0, "rx0.wav"), f1 = contents(w1, "rx1.wav");
    QVERIFY(!header.isEmpty());
    QCOMPARE(f0.size(), header.size() + 1200);
    QCOMPARE(f1.size(), header.size() + 1200);
    QCOMPARE(f0.right(1200), p0.mid(10));
    QCOMPARE(f1.right(1200), p1.mid(10));
}

// A setter from the control thread that waits for a busy writer (its
// recording is opening or closing) holds up neither the stream thread nor
// the receive worker, and the new correction reaches the engine at once.
void TstKalyx2Stream::preampWhileWriterBusy()
{
    Rig rig;
    auto w0 = zq::memory::make_safe_ptr<zq::file::IQFile>();
    auto w1 = zq::memory::make_safe_ptr<zq::file::IQFile>();
    rig.stream.setWriterIQ({w0, w1});
    QVERIFY(rig.open());
    QByteArray p = rig.sim.makePacket(0xFFFE, 0, 1, 0);
    QVERIFY(!rig.sim.exchange(p, Rig::replyMs).isEmpty());
    QVERIFY(rig.waitRxCalls(1));

    std::atomic<bool> held{false}, release{false}, set{false};
    std::thread holder, control;
    // Lets both threads finish however the test ends.
    struct Finish
    {
        std::atomic<bool>& release;
        std::thread& holder;
        std::thread& control;
        ~Finish()
        {
            release = true;
            for (std::thread* t : {&holder, &control})
                if (t->joinable())
                    t->join();
        }
    } finish{release, holder, control};
    holder = std::thread([&] {
        std::lock_guard<std::recursive_mutex> lock(w1.mutex());
        held = true;
        while (!release.load())
            QThread::msleep(1);
    });
    QTRY_VERIFY_WITH_TIMEOUT(held.load(), 10000);
    control = std::thread([&] {
        rig.stream.setPreampCorrect(20.0);
        set = true;
    });
    // Until the setter is past its scale, packets still carry the old one.
    quint16 seq = 1;
    const auto nextScale = [&] {
        p = rig.sim.makePacket(0xFFFE, seq, 1, 0);
        const QByteArray reply = rig.sim.exchange(p, Rig::replyMs);
        if (reply.isEmpty() || !rig.waitRxCalls(seq + 1, 5000))
            return 0.0;
        ++seq;
        // What reached the engine over what was sent.
        const auto iq = rig.dsp.with([](TestStreamEngine& d) { return d.lastRx[0]; });
        double in = 0, out = 0;
        for (int i = 0; i < 200; ++i) {
            in += std::abs(value24(p, 10 + 6 * i) / 8388608.0);
            out += std::abs(iq[i].re);
        }
        return out / in;
    };
    double scale = 0;
    QVERIFY(QTest::qWaitFor([&] { return std::abs((scale = nextScale()) - 10.0) < 1e-3 || scale == 0.0; }, 10000));
    QVERIFY2(scale != 0.0, "the stream stopped answering while the setter waited");
    // The setter now waits for writer 1; the stream goes on answering.
    for (int i = 0; i < 20; ++i)
        QVERIFY2(std::abs(nextScale() - 10.0) < 1e-3, qPrintable(QString("packet %1").arg(seq)));
    QVERIFY(!set.load());
    release = true;
    holder.join();
    control.join();
    QVERIFY(set.load());
    QCOMPARE(w0.get()->preamp(), 20.0);
    QCOMPARE(w1.get()->preamp(), 20.0);
}

// Thousands of bad datagrams of every kind, mixed into a stream that must
// go on being answered: each is counted, and the log gets at most one
// summary line per kind per second, whose counts add up to the counters.
void TstKalyx2Stream::dropFloodIsSummarised()
{
    LogCollector log;
    FakeSensors sensors;
    Rig rig;
    QVERIFY(rig.open());
    rig.stream.setSensors(&sensors);
    QByteArray shortHeader = rig.sim.makePacket(0xFFFE, 0, 1, 0).left(9);
    QByteArray shortReceive = rig.sim.makePacket(0xFFFE, 0, 1, 0);
    shortReceive.chop(1);
    const QByteArray shortSensor = QByteArray("\0\0\x00\x1F", 4) + QByteArray(29, '\x55');
    const QByteArray shortBandScope = QByteArray("\0\0\xFC\xFF", 4) + QByteArray(1029, '\x55');
    const QByteArray unknownType = QByteArray("\0\0\x34\x12", 4) + QByteArray(30, '\x55');
    const QByteArray foreign = rig.sim.makePacket(0xFFFE, 0, 1, 0);
    QUdpSocket stranger; // this host itself: not the radio's address
    QVERIFY(stranger.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const int rounds = 2000;

    QElapsedTimer flood;
    flood.start();
    int answered = 0;
    for (int i = 0; i < rounds; ++i) {
        for (const QByteArray& bad : {shortHeader, shortReceive, shortSensor, shortBandScope, unknownType})
            rig.sim.send(bad);
        stranger.writeDatagram(foreign, QHostAddress::LocalHost, Rig::port);
        // The real stream, behind the bad datagrams.
        answered += rig.exchange(0xFFFE, quint16(i)).isEmpty() ? 0 : 1;
        QCoreApplication::processEvents(); // the summary timer runs on this thread
    }
    QCOMPARE(answered, rounds);
    const auto& c = rig.stream.counters();
    QCOMPARE(c.badLength.load(), 4ull * rounds);
    QCOMPARE(c.unknownType.load(), quint64(rounds));
    // The kernel drops what another source sends beyond the small socket
    // that takes it: some are counted, never more than were sent.
    QTRY_VERIFY_WITH_TIMEOUT(c.foreign.load() >= 1, 10000);
    QVERIFY(c.foreign.load() <= quint64(rounds));
    // Each good packet reached the engine, or the worker's queue was full
    // (a starved worker on a loaded machine) and that was counted.
    QTRY_COMPARE_WITH_TIMEOUT(quint64(rig.rxCalls()) + c.rxQueueFull.load() + c.poolBusy.load(), quint64(rounds),
                              10000);
    QCOMPARE(sensors.updates.load(), 0);
    QCOMPARE(rig.dsp.with([](TestStreamEngine& d) { return d.bsCalls; }), 0);
    const double seconds = flood.elapsed() / 1000.0;
    rig.stream.close(); // reports what the last second counted

    const int most = int(std::ceil(seconds)) + 2; // one a second, the last one at close
    for (const auto& kind : {std::make_pair("wrong length", 4ull * rounds),
                             std::make_pair("unknown type", quint64(rounds)),
                             std::make_pair("another source", c.foreign.load())}) {
        const QStringList lines = log.lines(QString::fromLatin1(kind.first));
        QVERIFY2(!lines.isEmpty() && lines.size() <= most,
                 qPrintable(QString("%1: %2 lines in %3 s").arg(kind.first).arg(lines.size()).arg(seconds)));
        QCOMPARE(droppedIn(lines), kind.second);
    }
    QVERIFY(log.lines("StreamKalyx2").size() <= 3 * most);
}

// A second sender at the radio's own address, from another port than the
// radio's stream comes from: what it sends counts for nothing, the radio's
// own packets are answered whole, and the sender is logged once.
void TstKalyx2Stream::otherSources_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("receive packets, four thousand a second") << "receive";
    QTest::newRow("hand-microphone PTT button packet") << "buttons";
}

void TstKalyx2Stream::otherSources()
{
    QFETCH(QString, kind);
    LogCollector log;
    Rig rig;
    QVERIFY(rig.open());
    QSignalSpy buttons(&rig.stream, &StreamKalyx2::buttons);
    if (kind == "buttons") {
        QVERIFY(rig.sim.forgeButtons(0x8));
    } else {
        QVERIFY(rig.sim.forgeReceive(4000, 4000));
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.forgedSent() > 200, 10000);
    }
    const int real = 300;
    int answered = 0;
    int withAudio = 0;
    for (int i = 0; i < real; ++i) {
        const QByteArray reply = rig.exchange(0xFFFE, quint16(i));
        answered += reply.isEmpty() ? 0 : 1;
        withAudio += reply.size() == 1210 ? 1 : 0;
        QCoreApplication::processEvents(); // the report timer runs on this thread
    }
    const quint64 forged = rig.sim.forgedSent();
    QVERIFY(forged >= 1);
    QCOMPARE(answered, real);
    // Only the radio's own packets reach the engine.
    const auto& c = rig.stream.counters();
    QTRY_COMPARE_WITH_TIMEOUT(quint64(rig.rxCalls()) + c.rxQueueFull.load() + c.poolBusy.load(), quint64(real),
                              10000);
    if (kind == "receive")
        QVERIFY2(withAudio >= real / 2, qPrintable(QString("%1 of %2 replies with audio").arg(withAudio).arg(real)));
    // The radio's own button packet still counts.
    QCOMPARE(buttons.count(), 0);
    rig.sim.sendButtons(0x8);
    QTRY_COMPARE_WITH_TIMEOUT(buttons.count(), 1, 10000);
    rig.stream.close();
    const QString sender = rig.node.radioAddress().toString() + " port 40999";
    QCOMPARE(log.lines(sender).size(), 1);
}

// An engine that throws (its task queue full) costs that packet only.
void TstKalyx2Stream::engineFailures_data()
{
    QTest::addColumn<bool>("bandScope");
    QTest::newRow("receive") << false;
    QTest::newRow("band scope") << true;
}

void TstKalyx2Stream::engineFailures()
{
    QFETCH(bool, bandScope);
    Rig rig;
    rig.dsp.with([](TestStreamEngine& d) { return d.throwOnRx = d.throwOnBs = true; });
    if (bandScope) {
        // Fed straight to the closed stream, as the stream thread and the
        // side worker would: no fragment can be lost on the way.
        const auto frame = [&rig] {
            int replies = 0;
            for (int k = 0; k < 16; ++k) {
                QByteArray f(1034, '\0');
                f[2] = char(0xFC);
                f[3] = char(0xFF);
                f[6] = char(k);
                f[10 + 4] = char(k + 1);
                replies += rig.stream.handleDatagram(f.constData(), f.size()) ? 1 : 0;
            }
            return replies == 0 && rig.stream.processQueued() == 16;
        };
        QVERIFY(frame());
        QCOMPARE(rig.stream.counters().engineFailures.load(), 1ull);
        rig.dsp.with([](TestStreamEngine& d) { return d.throwOnBs = false; });
        QVERIFY(frame());
        QCOMPARE(rig.stream.counters().engineFailures.load(), 1ull);
        const auto frames = rig.dsp.with([](TestStreamEngine& d) { return d.frames; });
        QCOMPARE(int(frames.size()), 1);
        QCOMPARE(frames[0].size(), 4096);
        return;
    }
    QVERIFY(rig.open());
    for (quint16 seq = 0; seq < 5; ++seq)
        QCOMPARE(rig.exchange(0xFFFE, seq).size(), 10); // answered, never any audio
    QVERIFY(rig.waitRxCalls(5));
    QTRY_COMPARE_WITH_TIMEOUT(rig.stream.counters().engineFailures.load(), 5ull, 10000);
    rig.dsp.with([](TestStreamEngine& d) { return d.throwOnRx = false; });
    QCOMPARE(rig.exchange(0xFFFE, 5).size(), 10);
    QVERIFY(rig.waitRxCalls(6) && rig.waitAudio());
    QCOMPARE(rig.exchange(0xFFFE, 6).size(), 1210); // the engine's audio again
    QCOMPARE(rig.stream.counters().engineFailures.load(), 5ull);
}

// With nothing to do, both workers sleep in their queues instead of waking
// on a period, and closing still wakes and ends them at once.
void TstKalyx2Stream::idleWorkersSleep()
{
    Rig rig;
    std::atomic<long> sideThread{0};
    connect(&rig.stream, &StreamKalyx2::buttons, &rig.stream, [&sideThread](const QByteArray&) { sideThread = threadId(); },
            Qt::DirectConnection);
    QVERIFY(rig.open());
    QVERIFY(!rig.exchange(0xFFFE, 0).isEmpty());
    QVERIFY(rig.waitRxCalls(1));
    rig.sim.sendButtons(1);
    QTRY_VERIFY_WITH_TIMEOUT(sideThread.load() != 0, 10000);
    const long workers[2] = {rig.dsp.rxThread.load(), sideThread.load()};
    QTest::qWait(100); // both back in their queues
    long long before[2], after[2];
    for (int w = 0; w < 2; ++w)
        QVERIFY((before[w] = sleepsOf(workers[w])) >= 0);
    // Transmit requests, answered on the stream thread alone, keep the
    // watchdog from closing the stream meanwhile.
    rig.stream.resetTxCnt();
    for (quint16 seq = 0; seq < 5; ++seq) {
        QCOMPARE(rig.exchange(0xFFFD, seq).size(), 1210);
        QTest::qWait(200);
    }
    for (int w = 0; w < 2; ++w) {
        after[w] = sleepsOf(workers[w]);
        QVERIFY2(after[w] >= 0, "the worker ended");
        // A thread that waits on a period would have woken tens of times.
        QVERIFY2(after[w] - before[w] <= 2, qPrintable(QString("worker %1 woke %2 times").arg(w).arg(after[w] - before[w])));
    }
    rig.stream.close(); // wakes both workers out of their queues
    QVERIFY(!rig.stream.isOpen());
    QVERIFY(!rig.stream.isRunning());
}

void TstKalyx2Stream::radioStartsStream_data()
{
    QTest::addColumn<int>("rateIndex");
    QTest::addColumn<int>("receivers");
    QTest::newRow("39062.5 Hz, 1 rx") << 0 << 1;
    QTest::newRow("312500 Hz, 2 rx") << 3 << 2;
}

// The command side's start command starts the stream side with its rate
// and receiver count, towards the sender; the stop command silences it.
void TstKalyx2Stream::radioStartsStream()
{
    QFETCH(int, rateIndex);
    QFETCH(int, receivers);
    Rig rig;
    connect(rig.node.operator->(), &SimRadio::streamCommand, &rig.sim, &SimStream::onRadioStream,
            Qt::DirectConnection);
    QVERIFY(rig.open());
    QUdpSocket command;
    QVERIFY(command.bind(rig.node.hostAddress(), Rig::commandPort));
    const auto send = [&](quint16 code, int size) {
        QByteArray d(size, '\0');
        d[0] = 1;
        d[1] = char(0xFF);
        d[2] = char(code);
        d[4] = char(size - 18);
        d[54] = char(receivers);
        d[56] = char(rateIndex);
        command.writeDatagram(d, rig.node.radioAddress(), Rig::commandPort);
    };
    send(0x01, 68);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.running(), 10000);
    QCOMPARE(rig.sim.config().rateIndex, rateIndex);
    QCOMPARE(rig.sim.config().receivers, receivers);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.stats().rxAnswered >= 20, 10000);
    QCOMPARE(rig.dsp.with([](TestStreamEngine& d) { return d.lastCount; }), unsigned(receivers));
    send(0x02, 22);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.sim.running(), 10000);
}

NETTEST_MAIN(TstKalyx2Stream)
#include "tst_kalyx2_stream.moc"
