// Random datagrams against the stream's parsers, built with the address and
// undefined-behaviour sanitizers: every datagram, whatever its length, type
// and fields, is either refused or handled within its bounds, and the
// stream still answers a good packet afterwards.
#include "Control/driver/Stream/StreamKalyx2.h"
#include "TestSensors.h"

#include "DspKalyx2.h"
#include "SensorsAbstract.h"
#include "NetTestTools.h"
#include "SimRadio.h"
#include "SimStream.h"

#include <QElapsedTimer>
#include <QtTest>

#include <random>

namespace {

// A datagram with a type that the stream knows (mostly) and random fields.
QByteArray randomDatagram(std::mt19937& rng)
{
    static const quint16 types[] = {0xFFFE, 0xFFFD, 0xFFFC, 0x1F00, 0x1F01, 0x0000, 0xFFFF};
    static const int sizes[] = {0, 1, 9, 10, 11, 33, 34, 35, 1033, 1034, 1035, 1209, 1210, 1211, 1500, 4000};
    std::uniform_int_distribution<int> byte(0, 255);
    const int size = rng() % 4 == 0 ? int(rng() % 2000) : sizes[rng() % (sizeof sizes / sizeof *sizes)];
    QByteArray d(size, '\0');
    for (int i = 0; i < size; ++i)
        d[i] = char(byte(rng));
    if (size >= 4 && rng() % 8 != 0) {
        const quint16 t = types[rng() % (sizeof types / sizeof *types)];
        d[2] = char(t & 0xFF);
        d[3] = char(t >> 8);
    }
    // Sequence numbers and fragment indexes near the interesting values.
    if (size >= 8 && rng() % 2 == 0) {
        const quint16 s = quint16(rng() % 20);
        d[6] = char(s & 0xFF);
        d[7] = char(s >> 8);
    }
    return d;
}

using NullSensors = TestSensors;

} // namespace

class TstKalyx2StreamFuzz : public QObject
{
    Q_OBJECT
private slots:
    void randomDatagrams_data();
    void randomDatagrams();
};

void TstKalyx2StreamFuzz::randomDatagrams_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("transmit");
    QTest::addColumn<bool>("engineThrows");
    QTest::newRow("receive, seed 1") << 1u << false << false;
    QTest::newRow("transmit, seed 2") << 2u << true << false;
    QTest::newRow("receive, engine throws, seed 3") << 3u << false << true;
}

void TstKalyx2StreamFuzz::randomDatagrams()
{
    QFETCH(quint32, seed);
    QFETCH(bool, transmit);
    QFETCH(bool, engineThrows);
    const quint16 port = 50002;
    SimRadio::Config rc;
    rc.port = port - 1;
    SimRadioNode node(1, rc);
    QVERIFY2(node.isUp(), qPrintable(node.error()));
    DspKalyx2 dsp;
    dsp.with([engineThrows](DspKalyx2& d) {
        d.throwOnRx = engineThrows;
        return d.throwOnBs = engineThrows;
    });
    StreamKalyx2 stream(&dsp);
    NullSensors sensors;
    stream.setSensors(&sensors);
    SimStream::Config c;
    c.port = port;
    c.address = node.radioAddress();
    c.host = node.hostAddress();
    SimStream sim(c);
    bool bound = false;
    QMetaObject::invokeMethod(
        node.operator->(), [&sim, &bound] { bound = sim.bind(); }, Qt::BlockingQueuedConnection);
    QVERIFY(bound);
    QVERIFY(stream.open(port, node.radioAddress()));
    stream.setTrxMode(transmit);

    std::mt19937 rng(seed);
    for (int i = 0; i < 20000; ++i) {
        sim.send(randomDatagram(rng));
        if (i % 64 == 0)
            QThread::usleep(500); // let the workers keep up, so most packets are parsed
    }
    // Also straight into the side handlers, bypassing the length checks of
    // the dispatcher: pool buffers are always whole packets.
    std::vector<quint8> buffer(1210);
    for (int i = 0; i < 2000; ++i) {
        for (auto& b : buffer)
            b = quint8(rng());
        auto* h = reinterpret_cast<_STRHDR*>(buffer.data());
        h->seq = quint16(rng() % 24);
        stream.bandScopeProcess(h);
    }
    QTest::qWait(200);
    const auto& k = stream.counters();
    QVERIFY(k.badLength.load() > 0);

    // Still alive and in order after it all.
    stream.setTrxMode(false);
    stream.resetRxCnt();
    const QByteArray reply = sim.exchange(sim.makePacket(0xFFFE, 0, 1, 0));
    QCOMPARE(reply.size(), 1210); // the two replies of silence after receive resumes
    QVERIFY(stream.isOpen());
    stream.close();
}

int main(int argc, char** argv)
{
    nettest::enterOwnNamespace(); // before any thread exists
    QCoreApplication app(argc, argv);
    TstKalyx2StreamFuzz test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kalyx2_stream_fuzz.moc"
