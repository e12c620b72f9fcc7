// Discovery: the request, the reply's fields and serial text, and searches
// against simulated radios that are hosts of their own behind private links
// (one in this process, one as the separate simulator program).
#include "dialogs/SdrSearcher.h"

#include "NetTestTools.h"
#include "SimRadio.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Where the searches start and the simulated radios listen by default. portTakenFallsBack also
// uses the port below it, 50000.
constexpr quint16 port = 50001;

// Builds a reply of 24 bytes whose fields mix byte orders: serial, port and busy flag have the low
// byte first, model and address the high byte first. Serial 345 becomes 59 01 00 00, model 0x12
// becomes 00 12 and port 50001 becomes 51 C3. Bytes not set here stay zero.
QByteArray reply(quint32 serial, quint16 model, const QHostAddress& address, quint16 radioPort, quint16 busy)
{
    QByteArray d(24, '\0');
    d[0] = '\x01';
    d[1] = '\xFF';
    d[2] = '\x01';
    d[3] = '\x1A';
    qToLittleEndian<quint32>(serial, d.data() + 4);
    qToBigEndian<quint16>(model, d.data() + 8);
    qToBigEndian<quint32>(address.toIPv4Address(), d.data() + 10);
    qToLittleEndian<quint16>(radioPort, d.data() + 18);
    qToLittleEndian<quint16>(busy, d.data() + 20);
    return d;
}

// Sets what tells the radios apart and leaves the rest of the configuration at its defaults.
SimRadio::Config radio(quint32 serial, quint16 model, quint16 radioPort = port)
{
    SimRadio::Config c;
    c.serial = serial;
    c.model = model;
    c.port = radioPort;
    return c;
}

} // namespace

class tst_Kalyx2LinkDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void requestBytes();
    void serialText_data();
    void serialText();
    void parseReply_data();
    void parseReply();
    void twoRadios();
    void radioAnsweringTwice();
    void busyRadio();
    void portTakenFallsBack();
    void noBroadcastNetwork();
    void secondSearchWhileWaiting();
    void hostileReplies_data();
    void hostileReplies();
};

void tst_Kalyx2LinkDiscovery::requestBytes()
{
    const QByteArray request = SdrSearcher::request();
    QCOMPARE(request.size(), 24);
    // Both expected checksums fit a one's-complement sum of little-endian words: 0xFF01 + 0x1A00 =
    // 0x11901, with the carry added back 0x1902, inverted 0xE6FD. It is stored low byte first,
    // hence "fde6" at the end.
    QCOMPARE(request.toHex(), QByteArray("01ff001a") + QByteArray(36, '0') + "fde6");
    QCOMPARE(SdrSearcher::checksum(request), quint16(0xE6FD));
    // The checksum covers words 0 to 10 only, not itself.
    QByteArray other = request;
    // Word 2 turns from 0 into 1, so the sum grows to 0x1903 and its inverse drops to 0xE6FC. The
    // old checksum in the last word plays no part.
    other[4] = '\x01';
    QCOMPARE(SdrSearcher::checksum(other), quint16(0xE6FC));
}

void tst_Kalyx2LinkDiscovery::serialText_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<quint32>("serial");
    QTest::addColumn<QString>("text");
    // The model's hexadecimal digits stand right-aligned before the last five digits of the
    // serial: 0x12 gives "0012", and 345 gives "00345".
    QTest::newRow("model 0x12") << 0x12 << 345u << "ZQD05001200345";
    QTest::newRow("model 0: plain decimal") << 0 << 345u << "345";
    QTest::newRow("four hex digits") << 0xabcd << 7u << "ZQD05abcd00007";
    // The serial's ten digits take the place of the usual 5 and what follows. The model, one digit
    // long, then replaces a single character: 4294967295 becomes 4294167295.
    QTest::newRow("ten-digit serial, overwritten by the model") << 0x1 << 4294967295u << "ZQD04294167295";
}

void tst_Kalyx2LinkDiscovery::serialText()
{
    QFETCH(int, model);
    QFETCH(quint32, serial);
    QFETCH(QString, text);
    QCOMPARE(SdrSearcher::serialText(static_cast<quint16>(model), serial), text);
}

void tst_Kalyx2LinkDiscovery::parseReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("available");
    // The rows of wrong length are cut from or added to this valid reply, so the length is the one
    // reason to refuse them.
    const QByteArray good = reply(345, 0x12, QHostAddress("10.1.2.3"), 50005, 0);
    QTest::newRow("free radio") << good << true << true;
    QTest::newRow("radio in use") << reply(345, 0x12, QHostAddress("10.1.2.3"), 50005, 1) << true << false;
    QTest::newRow("23 bytes") << good.left(23) << false << false;
    QTest::newRow("25 bytes") << good + '\0' << false << false;
    // The request also has 24 bytes and is received back when broadcast. It differs from a reply
    // in its third byte, 00 instead of 01.
    QTest::newRow("our own request") << SdrSearcher::request() << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
}

void tst_Kalyx2LinkDiscovery::parseReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, valid);
    QFETCH(bool, available);
    const std::optional<TransceiverKalyx2> record = SdrSearcher::parseReply(datagram);
    QCOMPARE(record.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(record->available, available);
    QCOMPARE(record->name, QStringLiteral("Kalyx2"));
    // The text combines two fields of the datagram, so it also shows that serial and model were
    // each read in the right byte order.
    QCOMPARE(record->serial, QStringLiteral("ZQD05001200345"));
    QCOMPARE(record->address, QHostAddress("10.1.2.3"));
    QCOMPARE(record->port, quint16(50005));
}

void tst_Kalyx2LinkDiscovery::twoRadios()
{
    SimRadioNode first(1, radio(345, 0x12));
    QVERIFY2(first.isUp(), qPrintable(first.error()));

    // The second radio is the simulator program, a host of its own too.
    QProcess second;
    // The program's error output goes straight to the test's own, which keeps standard output free
    // for the READY and REQ lines read below.
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(SIM_RADIO_PROGRAM, {"--address", "0.0.0.0", "--reported-address", "10.77.2.2", "--serial", "777",
                                     "--model", "0", "--link", "tl2h,10.77.2.1/24,tl2r,10.77.2.2/24"});
    QVERIFY(second.waitForStarted());
    // The search must not begin before the program reports that it is ready, or the request could
    // be sent while nobody listens.
    QVERIFY(second.waitForReadyRead(5000));
    QVERIFY(second.readLine().startsWith("READY"));

    SdrSearcher searcher;
    const QList<TransceiverKalyx2> found = searcher.search(port);
    QCOMPARE(searcher.boundPort(), port);
    QCOMPARE(found.size(), 2);
    // Which radio answers first is not fixed, so the records are looked up by serial and not by
    // position.
    QMap<QString, TransceiverKalyx2> bySerial;
    for (const TransceiverKalyx2& t : found)
        bySerial.insert(t.serial, t);
    QVERIFY(bySerial.contains("ZQD05001200345"));
    QVERIFY(bySerial.contains("777"));
    QCOMPARE(bySerial["ZQD05001200345"].address, QHostAddress("10.77.1.2"));
    QCOMPARE(bySerial["777"].address, QHostAddress("10.77.2.2"));
    for (const TransceiverKalyx2& t : found) {
        QCOMPARE(t.port, port);
        QVERIFY(t.available);
    }

    QCOMPARE(first->requests().size(), 1);
    QVERIFY(first->requests().first().discovery);
    // The line comes through a pipe from another process and may arrive after the search has
    // returned, so this waits for it.
    QTRY_VERIFY(second.canReadLine());
    const QByteArray logged = second.readLine();
    QVERIFY2(logged.startsWith("REQ ") && logged.contains(" 24 discovery"), logged.constData());
    second.write("quit\n");
    // Only after the program has ended can no further line come, which gives the next check its
    // meaning.
    QVERIFY(second.waitForFinished(5000));
    QVERIFY(!second.canReadLine()); // one request only
}

void tst_Kalyx2LinkDiscovery::radioAnsweringTwice()
{
    SimRadio::Config c = radio(9001, 0x12);
    c.discoveryRepeats = 2;
    SimRadioNode node(1, c);
    QVERIFY2(node.isUp(), qPrintable(node.error()));
    SdrSearcher searcher;
    const QList<TransceiverKalyx2> found = searcher.search(port);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().serial, QStringLiteral("ZQD05001209001"));
    // Both replies must be accounted for: the first makes the record, the second is counted and
    // dropped.
    QCOMPARE(searcher.counters().accepted, 1u);
    QCOMPARE(searcher.counters().duplicate, 1u);
    QVERIFY(searcher.counters().otherForm >= 1); // our own broadcasts, looped back
}

void tst_Kalyx2LinkDiscovery::busyRadio()
{
    SimRadio::Config c = radio(12, 0);
    c.discoveryBusy = true;
    SimRadioNode node(1, c);
    QVERIFY2(node.isUp(), qPrintable(node.error()));
    SdrSearcher searcher;
    const QList<TransceiverKalyx2> found = searcher.search(port);
    QCOMPARE(found.size(), 1);
    // A radio in use stays in the list and is merely marked, so a search does not hide it.
    QVERIFY(!found.first().available);
}

void tst_Kalyx2LinkDiscovery::portTakenFallsBack()
{
    // The radio listens on 50000, since that is the port the search has to move to when 50001 is
    // taken.
    SimRadioNode node(1, radio(55, 0x12, port - 1));
    QVERIFY2(node.isUp(), qPrintable(node.error()));
    QUdpSocket blocker;
    // DontShareAddress keeps the searcher from binding the same port next to this socket, which
    // forces the fallback.
    QVERIFY(blocker.bind(QHostAddress::AnyIPv4, port, QUdpSocket::DontShareAddress));
    SdrSearcher searcher;
    const QList<TransceiverKalyx2> found = searcher.search(port);
    QCOMPARE(searcher.boundPort(), quint16(port - 1));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().port, quint16(port - 1));
    QCOMPARE(node->requests().size(), 1);
    // The fallback changes the port alone; the request itself stays the same.
    QCOMPARE(node->requests().first().datagram, SdrSearcher::request());
    // Nothing arrived at 50001, so the request was sent to the fallback port and not to both.
    QVERIFY(!blocker.hasPendingDatagrams());
}

void tst_Kalyx2LinkDiscovery::noBroadcastNetwork()
{
    // Only loopback here: no radio can answer, an empty list after 250 ms
    // (the request sent to loopback's broadcast address comes back to us).
    SdrSearcher searcher;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(searcher.search(port).isEmpty());
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(searcher.boundPort(), port);
    const SdrSearcher::Counters c = searcher.counters();
    // The counter otherForm is left out of the sum on purpose, as the searcher's own request ends
    // up there.
    QCOMPARE(c.accepted + c.duplicate + c.tooShort + c.tooLong, 0u);
}

void tst_Kalyx2LinkDiscovery::secondSearchWhileWaiting()
{
    SimRadioNode node(1, radio(345, 0x12));
    QVERIFY2(node.isUp(), qPrintable(node.error()));
    SdrSearcher searcher;
    // The value -1 means that the nested search did not run, which the checks below would report.
    int nestedSize = -1;
    qint64 nestedMs = -1;
    // Fires while the outer search is waiting, which shows that the search handles events in the
    // meantime and can be entered again.
    QTimer::singleShot(50, &searcher, [&] {
        QElapsedTimer clock;
        clock.start();
        nestedSize = searcher.search(port).size();
        nestedMs = clock.elapsed();
    });
    QCOMPARE(searcher.search(port).size(), 1);
    QCOMPARE(nestedSize, 0);
    // The nested call has to return at once with an empty list; had it waited like a normal
    // search, it would have taken 250 ms.
    QVERIFY(nestedMs >= 0 && nestedMs < 50);
    QCOMPARE(node->requests().size(), 1);
}

// Replies that are not what a radio sends: a flood of different serials
// during the search, and radios that name no address one can reach them at.
// They come from this host (loopback), as any sender on the link could.
void tst_Kalyx2LinkDiscovery::hostileReplies_data()
{
    QTest::addColumn<int>("serials");  // different serials in the flood (0: one reply)
    QTest::addColumn<int>("replies");  // datagrams sent while the search waits
    QTest::addColumn<QString>("named"); // the address the replies name
    QTest::addColumn<int>("listed");   // records the search returns
    QTest::addColumn<QString>("address"); // the first record's address ("": none)
    // 30000 replies go through the 4096 serials about seven times, so the flood holds duplicates
    // as well as more radios than the list takes.
    QTest::newRow("flood of 4096 serials") << 4096 << 30000 << "10.9.9.9" << SdrSearcher::maxRecords << "10.9.9.9";
    // An address that cannot belong to a single host is replaced by the one the datagram came
    // from, here loopback.
    QTest::newRow("0.0.0.0: the sender's address") << 0 << 1 << "0.0.0.0" << 1 << "127.0.0.1";
    QTest::newRow("broadcast: the sender's address") << 0 << 1 << "255.255.255.255" << 1 << "127.0.0.1";
    QTest::newRow("multicast: the sender's address") << 0 << 1 << "239.1.2.3" << 1 << "127.0.0.1";
}

void tst_Kalyx2LinkDiscovery::hostileReplies()
{
    QFETCH(int, serials);
    QFETCH(int, replies);
    QFETCH(QString, named);
    QFETCH(int, listed);
    QFETCH(QString, address);
    std::atomic<bool> go{false};
    std::atomic<int> sent{0};
    // The sender runs on a thread of its own, so the flood goes on while
    // the search waits and reads; bounded in count and time.
    std::thread sender([&] {
        // Created inside the thread because a Qt socket belongs to the thread that makes it.
        QUdpSocket socket;
        if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
            return;
        QElapsedTimer clock;
        clock.start();
        // The time limit lets the thread end even if the start signal does not come.
        while (!go.load() && clock.elapsed() < 10000)
            QThread::usleep(100);
        QThread::msleep(20); // the search has bound its port
        for (int i = 0; i < replies && clock.elapsed() < 20000; ++i) {
            // Serials run from 1000 to 5095 for 4096 of them, and with i = 4096 they start again
            // at 1000. A count of 0 would make the remainder undefined, so it selects one fixed
            // serial.
            const quint32 serial = serials > 0 ? quint32(1000 + i % serials) : 4242u;
            if (socket.writeDatagram(reply(serial, 0x12, QHostAddress(named), port, 0), QHostAddress::LocalHost,
                                     port)
                == 24)
                sent.fetch_add(1);
            if ((i & 63) == 63)
                QThread::usleep(200); // some 60000 a second at most
        }
    });
    SdrSearcher searcher;
    QElapsedTimer clock;
    clock.start();
    // Given right before the search starts; the pause in the thread then leaves time for the port
    // to be bound.
    go.store(true);
    const QList<TransceiverKalyx2> found = searcher.search(port);
    const qint64 took = clock.elapsed();
    // The thread must be joined before the first check. A failed check returns from the function,
    // and destroying a running std::thread ends the whole program.
    sender.join();
    // Also catches a sender that could not bind its socket and left early.
    QVERIFY(sent.load() >= 1);
    qInfo("%d replies sent: %d listed in %lld ms", sent.load(), int(found.size()), took);
    QCOMPARE(found.size(), listed);
    QCOMPARE(found.first().address.toString(), address);
    // Bounded reading: a hang, not a speed, is what this catches.
    QVERIFY2(took < 5000, qPrintable(QString("the search took %1 ms").arg(took)));
    const SdrSearcher::Counters c = searcher.counters();
    QVERIFY(c.accepted <= quint64(SdrSearcher::maxRecords));
    // With more serials than the list holds, the surplus must be counted as overflow and not
    // vanish unnoticed.
    if (serials > SdrSearcher::maxRecords)
        QVERIFY(c.overflow >= 1);
}

int main(int argc, char** argv)
{
    // Written out instead of using Qt's macro because this call has to come before the application
    // object. noBroadcastNetwork relies on the result: the process sees only loopback and the
    // links that a test creates.
    nettest::enterOwnNamespace(); // before any thread exists
    QCoreApplication app(argc, argv);
    tst_Kalyx2LinkDiscovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kalyx2_link_discovery.moc"
