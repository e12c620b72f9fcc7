/*
 * Drives a TciServer over real loopback WebSockets and checks both the text commands and the
 * binary stream frames a connection exchanges. A Peer plays the program at the far end and records
 * what it receives, while the test reaches the matching TciControlItem inside the same process to
 * compare its state. Samples go in through the IqServer and AudioServer singletons, are converted
 * per connection, and come out as frames with a header followed by little-endian floats. Client
 * and server share one thread's event loop, so a test must wait through waitUntil, qWait or the
 * QTRY macros for anything to move. Since the singletons outlive each test, init sets them up
 * again and cleanup checks that the closed connections have let go of them.
 */
#include "AudioClient.h"
#include "AudioReceiverClient.h"
#include "AudioServer.h"
#include "AudioTransmitterClient.h"
#include "IQReceiverChannelClient.h"
#include "IQReceiverClient.h"
#include "IqServer.h"
#include "TciControl.h"
#include "TciControlItem.h"
#include "TciServer.h"
#include "TciStreamHeader.h"
#include "TciTrxState.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace Kestrova;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Waits until done() holds, taking the events as they come (a socket's
// data, a deferred deletion) instead of sleeping in fixed steps between
// looks; false on time-out. A thousand connections each waited for three
// times make those steps add up.
template <typename Done>
bool waitUntil(Done done, int timeoutMs)
{
    if (done())
        return true;
    // The deadline is looked at only between rounds of events, so a slow handler can stretch the
    // wait beyond timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // wakes the wait now and then, whatever else happens
    // WaitForMoreEvents blocks until something happens. Without this tick, a quiet connection
    // would leave the loop asleep past its deadline.
    tick.start(5);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents does not carry out deleteLater() by itself, so those deletions are sent
        // explicitly. A wait for a connection to disappear could otherwise run into the time-out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
    }
    // One last look, since the condition may have come true in the final round of events.
    return done();
}

// A program on the other end: everything it receives, in order.
struct Peer
{
    QWebSocket socket;
    QStringList texts;
    QList<QByteArray> frames;

    Peer()
    {
        // Both handlers capture this, so a Peer has to stay at its address while connected;
        // manyShortConnections keeps it behind a unique_ptr for that reason.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) { texts << t; });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray& f) { frames << f; });
    }

    bool open(quint16 port)
    {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        // Returns once the handshake is finished on this side. The server may not have listed the
        // connection yet, so tests follow up with waitItems before calling item().
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 30000);
    }

    // Frames of one type received so far.
    QList<QByteArray> framesOf(quint32 type) const
    {
        // Scans everything received so far on each call and keeps the order of arrival; a frame
        // whose header cannot be read is left out.
        QList<QByteArray> out;
        for (const QByteArray& f : frames) {
            TciStreamHeader h;
            if (TciStream::readHeader(f.constData(), f.size(), h) && h.type == type)
                out << f;
        }
        return out;
    }
};

// The result of readHeader is not looked at, so pass only frames whose header is known to parse,
// such as those returned by framesOf.
TciStreamHeader headerOf(const QByteArray& frame)
{
    TciStreamHeader h;
    TciStream::readHeader(frame.constData(), frame.size(), h);
    return h;
}

// A transmit-audio frame of `samples` sample pairs of one level.
QByteArray transmitFrame(quint32 receiver, int samples, float level)
{
    // The buffer starts as zeros, so header fields not written below stay 0. Each sample pair
    // takes two 4-byte floats, hence 8 bytes per pair.
    std::vector<char> f(TciStream::HeaderSize + 8 * samples, '\0');
    qToLittleEndian<quint32>(receiver, f.data());
    qToLittleEndian<quint32>(48000, f.data() + 4);
    qToLittleEndian<quint32>(TciStream::FormatFloat32, f.data() + 8);
    // The length field counts single floats, not pairs: 2048 pairs give 4096.
    qToLittleEndian<quint32>(static_cast<quint32>(2 * samples), f.data() + 20);
    qToLittleEndian<quint32>(TciStream::TxAudio, f.data() + 24);
    // The float's bit pattern is copied into an integer so that it can be written in little-endian
    // order whatever the host's byte order is.
    quint32 bits;
    std::memcpy(&bits, &level, 4);
    for (int i = 0; i < 2 * samples; ++i)
        qToLittleEndian<quint32>(bits, f.data() + TciStream::HeaderSize + 4 * i);
    return QByteArray(f.data(), static_cast<int>(f.size()));
}

// The index counts floats after the header, so pair i sits at 2 * i and 2 * i + 1. The caller has
// to keep it inside the frame.
float floatAt(const QByteArray& frame, int index)
{
    const quint32 bits = qFromLittleEndian<quint32>(frame.constData() + TciStream::HeaderSize + 4 * index);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

class TstTciStreamConnection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and around each row where a _data
    // function supplies a table.
    void init();
    void cleanup();

    void dumpAndOwnAnswers();
    void ignoredSets_data();
    void ignoredSets();
    void startStopOpensStreams();
    void framesOnTheWire_data();
    void framesOnTheWire();
    void toneKeepsItsFrequency();
    void transmitAudioArrives();
    void transmitClearsQueuedAudio_data();
    void transmitClearsQueuedAudio();
    void clientThatDoesNotRead();
    void manyShortConnections();

private:
    // The connection object of the n-th accepted peer.
    TciControlItem* item(int n);
    bool waitItems(int n);
    // Sends a query from peer and waits for its answer, so everything the
    // connection sent before has arrived.
    bool sync(Peer& peer, const QString& query, const QString& answer);
    // Pushes a complex tone into the IQ server until `until` holds.
    template <typename Until>
    bool feedIq(double rate, double tone, Until until);

    // The server is built on a reference to this state, so the state must outlive it. cleanup
    // resets them in that order, and the order of declaration gives the same when the object is
    // destroyed.
    std::unique_ptr<TciTrxState> m_state;
    std::unique_ptr<TciServer> m_server;
    quint16 m_port = 0;
};

void TstTciStreamConnection::init()
{
    m_state = std::make_unique<TciTrxState>(true, nullptr);
    // Two transceivers here and two receivers in each server below make 0 and 1 the valid stream
    // numbers; the rows of ignoredSets rely on 2 and 5 being out of range.
    m_state->setTrxCount(2);
    m_state->setSampleRate(312500.0);
    IqServer::instance()->setReceivers(2);
    AudioServer::instance()->setReceivers(2);
    AudioServer::instance()->setSrcSampleRate(39062.5);
    m_server = std::make_unique<TciServer>(*m_state, nullptr);
    // Port 0 lets the system pick a free port, so runs in parallel do not collide; the chosen
    // number is read back for the peers.
    QVERIFY(m_server->open(0));
    m_port = m_server->serverPort();
}

void TstTciStreamConnection::cleanup()
{
    // The server goes first because it refers to the state. Taking it down also ends connections a
    // test left open, which the checks below depend on.
    m_server.reset();
    m_state.reset();
    // Every connection let go of the servers.
    QVERIFY(!IqServer::instance()->enable());
    QVERIFY(!AudioServer::instance()->enable(0));
}

bool TstTciStreamConnection::waitItems(int n)
{
    // Waits for exactly n connections, not at least n, so waitItems(0) also serves to wait until a
    // closed one is gone.
    return waitUntil([&] { return m_server->control().count() == n; }, 30000);
}

TciControlItem* TstTciStreamConnection::item(int n)
{
    // Items are taken to be in the order of acceptance. Tests with two peers open them one after
    // the other, so item(0) belongs to the first. The result is null when n is too large, so call
    // waitItems beforehand.
    const QList<TciControlItem*> items = m_server->control().items();
    return n < items.size() ? items.at(n) : nullptr;
}

bool TstTciStreamConnection::sync(Peer& peer, const QString& query, const QString& answer)
{
    // The same answer may already be there from the dump or an earlier query, so the count has to
    // grow; a plain contains() could succeed without any reply.
    const int before = peer.texts.count(answer);
    peer.socket.sendTextMessage(query);
    return waitUntil([&] { return peer.texts.count(answer) > before; }, 30000);
}

template <typename Until>
bool TstTciStreamConnection::feedIq(double rate, double tone, Until until)
{
    std::vector<complex<double>> block(400);
    double phase = 0.0;
    // Phase advance per sample in radians: a 1000 Hz tone at 312500 Hz moves about 0.0201 each
    // time.
    const double step = 2.0 * Pi * tone / rate;
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before each block, so nothing is written if it already holds. After
    // 60 seconds the feed gives up with false.
    while (!until()) {
        if (timer.elapsed() > 60000)
            return false;
        for (auto& s : block) {
            s = {0.5 * std::cos(phase), 0.5 * std::sin(phase)};
            // The phase carries over from block to block, so the tone has no jumps at block edges,
            // and wrapping it keeps the value small over a long feed.
            phase = std::fmod(phase + step, 2.0 * Pi);
        }
        IqServer::instance()->writeIQ(0, block.data(), static_cast<uint>(block.size()));
        // Runs the event loop, which lets the sockets deliver frames and the condition change
        // between blocks.
        QTest::qWait(1);
    }
    return true;
}

void TstTciStreamConnection::dumpAndOwnAnswers()
{
    Peer a, b;
    QVERIFY(a.open(m_port));
    QVERIFY(b.open(m_port));
    QVERIFY(waitItems(2));
    // Receiving this answer means that the reports sent before it have arrived as well, so the
    // lists can be checked without further waiting.
    QVERIFY(sync(a, "audio_samplerate;", "audio_samplerate:48000;"));
    for (const char* report : {"iq_samplerate:48000;", "iq_stop:0;", "iq_stop:1;", "audio_samplerate:48000;",
                               "audio_stop:0;", "audio_stop:1;"})
        QVERIFY2(a.texts.contains(report), report);
    // A new connection has no stream running, so no start may be reported.
    for (const QString& t : a.texts)
        QVERIFY2(!t.startsWith("iq_start") && !t.startsWith("audio_start"), qPrintable(t));

    // Sent in capitals on purpose: command names are matched regardless of case, and the answer
    // comes back in lower case.
    a.socket.sendTextMessage("IQ_SAMPLERATE:96000;");
    QTRY_VERIFY_WITH_TIMEOUT(a.texts.contains("iq_samplerate:96000;"), 30000);
    // Peer a already has its answer, so a report wrongly sent to b as well would reach b before
    // the reply to this query. That makes the absence check below meaningful.
    QVERIFY(sync(b, "iq_samplerate;", "iq_samplerate:48000;"));
    QVERIFY(!b.texts.contains("iq_samplerate:96000;"));
    QCOMPARE(item(0)->privateState().iqOutSampleRate(), 96000u);
    QCOMPARE(item(1)->privateState().iqOutSampleRate(), 48000u);
    QCOMPARE(item(0)->iqClient().tciSampleRate(), 96000.0);

    // The same rate again answers nothing.
    a.socket.sendTextMessage("iq_samplerate:96000;");
    // No events run between the send and this count, so an answer to the repeated set cannot be
    // included yet and would show up as a difference after the sync.
    const int answers = a.texts.count("iq_samplerate:96000;");
    QVERIFY(sync(a, "audio_samplerate;", "audio_samplerate:48000;"));
    QCOMPARE(a.texts.count("iq_samplerate:96000;"), answers);
}

void TstTciStreamConnection::ignoredSets_data()
{
    QTest::addColumn<QString>("set");
    // Each row must leave the connection unchanged and unanswered: rates that are not offered,
    // text that is no number, receivers other than 0 and 1, and a wrong number of arguments.
    QTest::newRow("iq rate 44100") << "iq_samplerate:44100;";
    QTest::newRow("iq rate x") << "iq_samplerate:x;";
    QTest::newRow("iq rate with a comma") << "iq_samplerate:96000,1;";
    QTest::newRow("audio rate 16000") << "audio_samplerate:16000;";
    QTest::newRow("iq_start:5") << "iq_start:5;";
    QTest::newRow("iq_start:-1") << "iq_start:-1;";
    QTest::newRow("audio_start:2") << "audio_start:2;";
    QTest::newRow("three parts") << "iq_start:0:1;";
}

void TstTciStreamConnection::ignoredSets()
{
    QFETCH(QString, set);
    Peer a;
    QVERIFY(a.open(m_port));
    QVERIFY(waitItems(1));
    QVERIFY(sync(a, "audio_samplerate;", "audio_samplerate:48000;"));
    const int before = a.texts.size();
    a.socket.sendTextMessage(set);
    // Commands are handled in order, so the reply to this query shows that the set before it has
    // been dealt with. A silent refusal cannot be waited for directly.
    QVERIFY(sync(a, "audio_samplerate;", "audio_samplerate:48000;"));
    // Only the answer to the query came.
    QCOMPARE(a.texts.size(), before + 1);
    TciControlItem* it = item(0);
    QCOMPARE(it->privateState().iqOutSampleRate(), 48000u);
    QCOMPARE(it->privateState().audioSampleRate(), 48000u);
    for (unsigned i = 0; i < 2; ++i) {
        QVERIFY(!it->iqClient().channel(i)->isOpen());
        QVERIFY(!it->audioClient().receiver(i)->isOpen());
    }
}

void TstTciStreamConnection::startStopOpensStreams()
{
    Peer a;
    QVERIFY(a.open(m_port));
    QVERIFY(waitItems(1));
    TciControlItem* it = item(0);
    a.socket.sendTextMessage("audio_start:0;");
    QTRY_VERIFY_WITH_TIMEOUT(a.texts.contains("audio_start:0;"), 30000);
    // Starting audio opens the receive and the transmit stream of that number together, and
    // stopping closes both; the other number is untouched.
    QVERIFY(it->audioClient().receiver(0)->isOpen());
    QVERIFY(it->audioClient().transmitter(0)->isOpen());
    QVERIFY(!it->audioClient().receiver(1)->isOpen());
    // The shared server reports receiver 0 as wanted as soon as one connection listens, and must
    // stop doing so after the stop at the end.
    QVERIFY(AudioServer::instance()->enable(0));

    a.socket.sendTextMessage("iq_start:1;");
    QTRY_VERIFY_WITH_TIMEOUT(a.texts.contains("iq_start:1;"), 30000);
    QVERIFY(it->iqClient().channel(1)->isOpen());
    QVERIFY(!it->iqClient().channel(0)->isOpen());
    // The bare queries name the started and the stopped ones.
    QVERIFY(sync(a, "iq_stop;", "iq_stop:0;"));
    QVERIFY(sync(a, "iq_start;", "iq_start:1;"));

    a.socket.sendTextMessage("audio_stop:0;");
    // The dump already contained "audio_stop:0;", so the text alone would match at once. The
    // closed receiver is what shows that this stop was carried out.
    QTRY_VERIFY_WITH_TIMEOUT(a.texts.contains("audio_stop:0;") && !it->audioClient().receiver(0)->isOpen(),
                             30000);
    QVERIFY(!it->audioClient().transmitter(0)->isOpen());
    QVERIFY(!AudioServer::instance()->enable(0));
}

void TstTciStreamConnection::framesOnTheWire_data()
{
    QTest::addColumn<bool>("iq");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<quint32>("chrono"); // length of a transmit request
    // The size follows from the length field: a 64-byte header plus 4 bytes per float, so 64 + 4 *
    // 4096 = 16448 and 64 + 4 * 8192 = 32832. A transmit request asks for half as many floats as
    // an audio frame of that rate carries.
    QTest::newRow("iq 192000") << true << 192000u << 16448 << 4096u << 0u;
    QTest::newRow("iq 48000") << true << 48000u << 16448 << 4096u << 0u;
    QTest::newRow("audio 48000") << false << 48000u << 32832 << 8192u << 4096u;
    QTest::newRow("audio 24000") << false << 24000u << 16448 << 4096u << 2048u;
    QTest::newRow("audio 12000") << false << 12000u << 8256 << 2048u << 1024u;
    QTest::newRow("audio 8000") << false << 8000u << 8256 << 2048u << 1024u;
}

void TstTciStreamConnection::framesOnTheWire()
{
    QFETCH(bool, iq);
    QFETCH(quint32, rate);
    QFETCH(int, bytes);
    QFETCH(quint32, length);
    QFETCH(quint32, chrono);
    Peer a, other;
    QVERIFY(a.open(m_port));
    QVERIFY(other.open(m_port));
    QVERIFY(waitItems(2));
    const QString word = iq ? "iq" : "audio";
    // Two commands in one message are carried out in order, so the rate is in place before the
    // first frame is built. The other peer sets no rate and stays at 48000.
    a.socket.sendTextMessage(QStringLiteral("%1_samplerate:%2;%1_start:0;").arg(word).arg(rate));
    other.socket.sendTextMessage(QStringLiteral("%1_start:0;").arg(word));
    // Only the start is awaited, because setting a rate that is already in force brings no answer
    // and some rows use the initial 48000.
    QTRY_VERIFY_WITH_TIMEOUT(a.texts.contains(QStringLiteral("%1_start:0;").arg(word))
                                 && other.texts.contains(QStringLiteral("%1_start:0;").arg(word)),
                             30000);

    const quint32 type = iq ? TciStream::Iq : TciStream::RxAudio;
    if (iq) {
        QVERIFY(feedIq(312500.0, 1000.0, [&] {
            return a.framesOf(type).size() >= 2 && other.framesOf(type).size() >= 1;
        }));
    } else {
        // A constant level is enough, since this test looks at sizes and headers and not at the
        // samples.
        std::vector<complex<double>> block(2048, complex<double>{0.25, -0.25});
        QElapsedTimer timer;
        timer.start();
        // Two frames are wanted from the peer under test, so that a frame following another is
        // checked too and not only the first.
        while (a.framesOf(type).size() < 2 || other.framesOf(type).isEmpty()) {
            QVERIFY(timer.elapsed() < 60000);
            AudioServer::instance()->write(0, block.data(), 2048);
            QTest::qWait(5);
        }
    }
    for (const QByteArray& frame : a.framesOf(type)) {
        QCOMPARE(frame.size(), bytes);
        const TciStreamHeader h = headerOf(frame);
        QCOMPARE(h.receiver, 0u);
        QCOMPARE(h.sampleRate, rate);
        QCOMPARE(h.format, TciStream::FormatFloat32);
        QCOMPARE(h.codec, 0u);
        QCOMPARE(h.crc, 0u);
        QCOMPARE(h.length, length);
        for (quint32 word : h.reserved)
            QCOMPARE(word, 0u);
    }
    // The other connection's frames carry its own rate.
    QCOMPARE(headerOf(other.framesOf(type).first()).sampleRate, 48000u);

    if (!iq) {
        // Transmission starts: each open transmitter stream asks at once.
        AudioServer::instance()->chronoClockReset();
        QTRY_VERIFY_WITH_TIMEOUT(!a.framesOf(TciStream::TxChrono).isEmpty(), 30000);
        const QByteArray request = a.framesOf(TciStream::TxChrono).first();
        // A request is a bare header: its length field tells how many floats are wanted, although
        // no samples follow.
        QCOMPARE(request.size(), 64);
        const TciStreamHeader h = headerOf(request);
        QCOMPARE(h.length, chrono);
        QCOMPARE(h.sampleRate, rate);
        for (quint32 word : h.reserved)
            QCOMPARE(word, 0u);
    }
}

void TstTciStreamConnection::toneKeepsItsFrequency()
{
    Peer a;
    QVERIFY(a.open(m_port));
    QVERIFY(waitItems(1));
    a.socket.sendTextMessage("iq_samplerate:192000;iq_start:0;");
    QTRY_VERIFY_WITH_TIMEOUT(a.texts.contains("iq_start:0;"), 30000);
    // Past the filters' settling: the third frame.
    QVERIFY(feedIq(312500.0, 10000.0, [&] { return a.framesOf(TciStream::Iq).size() >= 3; }));
    const QByteArray frame = a.framesOf(TciStream::Iq).at(2);
    const int n = TciStream::IqBlock;
    int peak = -1;
    double best = 0.0;
    for (int k = -n / 2; k < n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i) {
            // A Hann window. The tone falls between two bins, and the taper keeps its energy close
            // to the peak instead of spreading over the spectrum.
            const double w = 0.5 - 0.5 * std::cos(2.0 * Pi * i / n);
            const double x = floatAt(frame, 2 * i) * w, y = floatAt(frame, 2 * i + 1) * w;
            // This angle hides the Peer of the same name inside the loop. The next two lines
            // multiply the sample x + iy by cos(a) + i sin(a).
            const double a = -2.0 * Pi * k * i / n;
            re += x * std::cos(a) - y * std::sin(a);
            im += x * std::sin(a) + y * std::cos(a);
        }
        const double p = re * re + im * im;
        if (p > best) {
            best = p;
            peak = k;
        }
    }
    // +10 kHz at 192000 Hz in 2048 bins: bin 106.7.
    const double expected = 10000.0 * n / 192000.0;
    // With 106.67 expected, a tolerance of one bin accepts 106 and 107 only.
    QVERIFY2(std::abs(peak - expected) <= 1.0, qPrintable(QString::number(peak)));
}

void TstTciStreamConnection::transmitAudioArrives()
{
    Peer a;
    QVERIFY(a.open(m_port));
    QVERIFY(waitItems(1));
    a.socket.sendTextMessage("audio_start:0;");
    QTRY_VERIFY_WITH_TIMEOUT(a.texts.contains("audio_start:0;"), 30000);
    TciControlItem* it = item(0);
    std::shared_ptr<AudioTransmitterClient> tx = it->audioClient().transmitter(0);

    // Lets the announced length differ from the floats really carried, which transmitFrame cannot
    // do. Rate and format stay 0 here, and the good frame must still be converted from 48000 Hz.
    auto frame = [](quint32 receiver, quint32 length, int floats) {
        std::vector<char> f(TciStream::HeaderSize + 4 * floats, '\0');
        qToLittleEndian<quint32>(receiver, f.data());
        qToLittleEndian<quint32>(length, f.data() + 20);
        qToLittleEndian<quint32>(TciStream::TxAudio, f.data() + 24);
        return QByteArray(f.data(), static_cast<int>(f.size()));
    };
    // Malformed and foreign frames first, then a good one: only its
    // samples arrive.
    a.socket.sendBinaryMessage(frame(0, 8192, 4));
    a.socket.sendBinaryMessage(frame(2, 4096, 4096));
    a.socket.sendBinaryMessage(frame(0, 4096, 4096));
    // Conversion runs in separate jobs, so this waits until output exists and at most a small
    // remainder is left at the input; waitForFinish then lets a running job end before the counts
    // are read.
    QTRY_VERIFY_WITH_TIMEOUT(tx->outputStored() > 0 && tx->inputStored() <= 100, 30000);
    tx->waitForFinish();
    // 2048 samples at 48000 Hz become about 1667 at 39062.5 Hz.
    const unsigned converted = tx->outputStored() + tx->inputStored();
    // Had the foreign frame been taken too, the sum would be near 3333. The margin covers what the
    // converter holds back and the input remainder, which is still counted at the old rate.
    QVERIFY2(converted > 1500 && converted < 1800, qPrintable(QString::number(converted)));
}

void TstTciStreamConnection::transmitClearsQueuedAudio_data()
{
    QTest::addColumn<bool>("transmitFirst"); // the switch is back to receive
    QTest::addColumn<uint>("trx");
    QTest::addColumn<bool>("clears0");
    QTest::addColumn<bool>("clears1");
    QTest::newRow("transceiver 0 transmits") << false << 0u << true << false;
    QTest::newRow("transceiver 1 transmits") << false << 1u << false << true;
    QTest::newRow("transceiver 0 back to receive") << true << 0u << false << false;
}

void TstTciStreamConnection::transmitClearsQueuedAudio()
{
    QFETCH(bool, transmitFirst);
    QFETCH(uint, trx);
    QFETCH(bool, clears0);
    QFETCH(bool, clears1);
    // Done before the programs connect, so this switch to transmit has no queued audio to act on.
    if (transmitFirst)
        QVERIFY(m_state->setTrx(trx, true));

    // Two programs, each with transmit audio queued for both transceivers
    // and nobody taking it.
    Peer a, b;
    QVERIFY(a.open(m_port));
    QVERIFY(b.open(m_port));
    QVERIFY(waitItems(2));
    for (Peer* p : {&a, &b}) {
        p->socket.sendTextMessage("audio_start:0;audio_start:1;");
        QTRY_VERIFY_WITH_TIMEOUT(p->texts.contains("audio_start:1;"), 30000);
        p->socket.sendBinaryMessage(transmitFrame(0, 2048, 0.25f));
        p->socket.sendBinaryMessage(transmitFrame(1, 2048, 0.25f));
    }
    std::vector<std::shared_ptr<AudioTransmitterClient>> tx;
    // Gives the order a/0, a/1, b/0, b/1: k % 2 is the transceiver and k / 2 the program, which
    // the loops below use.
    for (int n = 0; n < 2; ++n)
        for (unsigned i = 0; i < 2; ++i)
            tx.push_back(item(n)->audioClient().transmitter(i));
    for (const auto& t : tx) {
        // The queues have to be at rest before they are counted. A job still converting would
        // change the sum and look like a clear or an arrival.
        QTRY_VERIFY_WITH_TIMEOUT(t->outputStored() > 1000u && t->inputStored() <= 100u, 30000);
        t->waitForFinish();
    }
    std::vector<unsigned> before;
    for (const auto& t : tx)
        before.push_back(t->outputStored() + t->inputStored());

    QVERIFY(m_state->setTrx(trx, !transmitFirst));
    // Whatever the handler does has happened once both programs were
    // answered after the switch.
    QVERIFY(sync(a, "audio_samplerate;", "audio_samplerate:48000;"));
    QVERIFY(sync(b, "audio_samplerate;", "audio_samplerate:48000;"));
    for (size_t k = 0; k < tx.size(); ++k) {
        // The clear must hit the switched transceiver's queue in both programs and leave the
        // other's count exactly as it was.
        const bool clears = (k % 2 == 0) ? clears0 : clears1;
        const unsigned held = tx[k]->outputStored() + tx[k]->inputStored();
        if (clears)
            QVERIFY2(held == 0u, qPrintable(QStringLiteral("stream %1 holds %2").arg(k).arg(held)));
        else
            QVERIFY2(held == before[k], qPrintable(QStringLiteral("stream %1 holds %2").arg(k).arg(held)));
        // The streams stay open: audio sent after the switch is taken.
        QVERIFY(tx[k]->isOpen());
    }
    a.socket.sendBinaryMessage(transmitFrame(trx, 2048, 0.25f));
    b.socket.sendBinaryMessage(transmitFrame(trx, 2048, 0.25f));
    // Starting at trx in steps of 2 visits that transceiver's stream in each program.
    for (size_t k = trx; k < tx.size(); k += 2) {
        // A cleared stream starts from 0 and has to pass 1000 of the roughly 1667 new samples. One
        // that was not cleared already holds that much, so it has to exceed its earlier count.
        const unsigned floor = (clears0 || clears1) ? 1000u : before[k];
        QTRY_VERIFY_WITH_TIMEOUT(tx[k]->outputStored() + tx[k]->inputStored() > floor, 30000);
    }
    if (m_state->trx(trx))
        QVERIFY(m_state->setTrx(trx, false));
}

void TstTciStreamConnection::clientThatDoesNotRead()
{
    // A raw socket, because QWebSocket would keep reading as long as the event loop runs.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, m_port);
    QVERIFY(raw.waitForConnected(30000));
    // A small window: the server's side fills within seconds (a client that
    // reads nothing, pings included, is cut after some ten).
    raw.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    raw.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QVERIFY(waitItems(1));
    // It takes the handshake answer and the dump, then reads no more.
    QTRY_VERIFY_WITH_TIMEOUT(raw.bytesAvailable() > 0, 30000);
    // With a read buffer of one byte Qt stops taking data from the system, so the backlog grows
    // through the TCP windows into the server's own buffers.
    raw.setReadBufferSize(1);
    // A guarded pointer, since the server may delete the connection during the feed; it then turns
    // null instead of dangling.
    QPointer<TciControlItem> it = item(0);
    // Set directly on the state, as this client sends no WebSocket messages. At 8 bytes per pair,
    // 384000 Hz makes about 3 MB of samples a second, which fills the buffers quickly.
    it->privateState().setIqOutSampleRate(384000);
    it->privateState().setIqStart(0, true);
    QVERIFY(it->iqClient().channel(0)->isOpen());
    qint64 most = 0;
    QVERIFY(feedIq(312500.0, 1000.0, [&] {
        if (!it)
            return true;
        most = std::max(most, it->unsentBytes());
        return it->droppedFrames() >= 5;
    }));
    QVERIFY(it);
    // Whole frames were dropped rather than buffered: the unsent data stays
    // near the bound, and the connection is still there, its streams paused
    // (the device's blocks refused at once).
    QVERIFY2(most <= TciControlItem::MaxUnsentStreamBytes + 2 * 16448, qPrintable(QString::number(most)));
    QVERIFY(it->streamsPaused());
    QVERIFY(it->iqClient().channel(0)->isPaused());
    QCOMPARE(m_server->control().count(), 1);
    raw.abort();
}

void TstTciStreamConnection::manyShortConnections()
{
    // Every cycle: connect, start IQ, queue conversion jobs, go away at
    // once. Jobs outlive their connection; the streams must outlive them.
    std::vector<complex<double>> block(400, complex<double>{0.1, 0.1});
    const int cycles = 1000;
    for (int c = 0; c < cycles; ++c) {
        auto peer = std::make_unique<Peer>();
        QVERIFY(peer->open(m_port));
        QVERIFY(waitItems(1));
        TciControlItem* it = item(0);
        // Setting the state directly saves a round trip per cycle and leaves no pause between
        // starting the streams and queuing work.
        it->privateState().setIqStart(0, true);
        it->privateState().setAudioStart(1, true);
        for (int i = 0; i < 4; ++i) {
            IqServer::instance()->writeIQ(0, block.data(), 400);
            AudioServer::instance()->write(1, block.data(), 400);
        }
        // Even cycles drop the socket and let the server notice; odd ones destroy the connection
        // object while its peer is still connected. Jobs may be pending in both cases.
        if (c % 2 == 0) {
            peer->socket.abort();
        } else {
            // The connection goes first, the peer after.
            delete it;
        }
        peer.reset();
        // The old connection has to be gone before the next cycle, or waitItems(1) could be met by
        // it and item(0) would return the wrong object.
        QVERIFY(waitItems(0));
    }
    QVERIFY(!IqServer::instance()->enable());
}

// Supplies main() with a QCoreApplication, which is enough for sockets and timers without a
// display. The moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TstTciStreamConnection)
#include "tst_tci_stream_connection.moc"
