#include "CatTestSupport.h"
#include "Control.h"
#include "Options.h"
#include "RawPtyPeer.h"
#include "tarvCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What may wait for a peer that does not read: the channel's own bound
// (64 kB) and what the two pseudo-terminals and socat hold.
constexpr int kBacklogBound = 256 * 1024;
// The least time between two transmit switches the channel makes.
constexpr int kTransmitIntervalMs = 100;

// The warnings the channel logs that name a peer that does not read.
std::atomic<int> g_notReading{0};
QtMessageHandler g_previous = nullptr;

void countWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("does not read")))
        ++g_notReading;
    if (g_previous)
        g_previous(type, context, text);
}

// A pseudo-terminal of the kernel's own: the channel opens its slave by
// name, the peer holds the master. (A socat pair relays through a process
// that blocks in its write once the non-reading peer's side is full, and
// then stops passing the peer's further commands on.)
class KernelPty
{
public:
    KernelPty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
            if (const char* name = ::ptsname(m_master))
                m_slave = QString::fromLocal8Bit(name);
        }
    }
    ~KernelPty()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    bool isReady() const { return m_master >= 0 && !m_slave.isEmpty(); }
    QString slave() const { return m_slave; }
    // The master, for the peer to own (this object no longer closes it).
    int takeMaster()
    {
        const int fd = m_master;
        m_master = -1;
        return fd;
    }

private:
    int m_master = -1;
    QString m_slave;
};

// One channel on a pseudo-terminal with the recording key service, its
// peer on the master side, and the program's end of the command bus.
struct Rig
{
    Rig()
    {
        offerPorts({pty.slave()});
        QObject::connect(&bus, &tarvCommand::sCommand, &host, &tarvCommand::setCommand);
        QObject::connect(&host, &tarvCommand::sCommand, &bus, &tarvCommand::setCommand);
        bus.setCwKeyControl(&keys);
        channel = std::make_unique<Control>(0, &bus);
        QObject::connect(channel.get(), &Control::logMessage, &context, [this](const QString& text, bool sent) {
            if (!sent)
                received += text.size();
        });
    }
    bool open()
    {
        Ui_BrevoV1Options& ui = channel->page()->ui;
        ui.cbPortName->setCurrentIndex(Control::getIndex(ui.cbPortName, pty.slave()));
        for (int i = 0; i < 20 && !channel->catOpen(); ++i)
            ui.chbEnable->setChecked(true);
        return channel->catOpen() && peer.adopt(pty.takeMaster());
    }
    // Writes `bytes` and waits until the channel has read them all.
    bool write(const QByteArray& bytes, int ms = 60000)
    {
        const qint64 target = received + bytes.size();
        if (!peer.send(bytes, 30000, RawPtyPeer::WhileBlocked::RunEvents))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (received < target && clock.elapsed() < ms)
            QTest::qWait(2);
        return received >= target;
    }
    // The transmit switches the channel asked of the key service.
    std::vector<RecordingKeys::Call> switches() const
    {
        std::vector<RecordingKeys::Call> trx;
        for (const auto& call : keys.calls()) {
            if (call.kind == QLatin1String("trx"))
                trx.push_back(call);
        }
        return trx;
    }

    KernelPty pty;
    tarvCommand bus{false, false};
    tarvCommand host{false, false};
    RecordingKeys keys;
    std::unique_ptr<Control> channel;
    RawPtyPeer peer;
    QObject context;
    qint64 received = 0;
};

QByteArray times(const QByteArray& text, int count)
{
    QByteArray out;
    out.reserve(text.size() * count);
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

} // namespace

class tst_cat_flood : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void flood_data();
    void flood();
};

void tst_cat_flood::initTestCase()
{
    g_previous = qInstallMessageHandler(&countWarnings);
}

void tst_cat_flood::flood_data()
{
    // What the peer writes: `chunk`, `writes` times, `pauseMs` apart, each
    // write read by the channel before the next; then `last` once.
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<int>("writes");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QByteArray>("last");
    // 40,000 reads of the frequency, nothing read back: some 560 kB of
    // answers without a bound.
    QTest::newRow("frequency reads never read") << times("FA;", 1000) << 40 << 0 << QByteArray();
    // 10,000 transmit switch pairs in one write.
    QTest::newRow("TX RX pairs in one write") << times("TX;RX;", 10000) << 1 << 0 << QByteArray();
    // Pairs written for some two seconds, the last word transmit.
    QTest::newRow("TX RX pairs for two seconds") << times("TX;RX;", 50) << 200 << 10 << QByteArray("TX;");
    // A burst of volume sets: only the last one's level matters.
    QTest::newRow("volume sets") << times("AG0100;AG0200;", 2500) << 1 << 0 << QByteArray("AG0255;");
}

void tst_cat_flood::flood()
{
    QFETCH(QByteArray, chunk);
    QFETCH(int, writes);
    QFETCH(int, pauseMs);
    QFETCH(QByteArray, last);
    Rig rig;
    QVERIFY(rig.pty.isReady());
    QSignalSpy volume(&rig.host, &tarvCommand::sRxVolume);
    QVERIFY(rig.open());
    g_notReading.store(0);
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    const bool readsAnswers = row != QLatin1String("frequency reads never read");
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < writes; ++i) {
        QVERIFY2(rig.write(chunk), qPrintable(QStringLiteral("write %1 not read").arg(i)));
        if (readsAnswers)
            rig.peer.read(0);
        if (pauseMs > 0)
            QTest::qWait(pauseMs);
    }
    if (!last.isEmpty())
        QVERIFY(rig.write(last));
    const qint64 floodMs = clock.elapsed();

    if (row == QLatin1String("frequency reads never read")) {
        // What waits for the peer is bounded (the channel's bound, the two
        // pseudo-terminals' and socat's buffers), and said once.
        QByteArray backlog;
        QElapsedTimer drain;
        drain.start();
        for (;;) {
            QTest::qWait(20);
            const QByteArray got = rig.peer.read(1000);
            if (got.isEmpty() || drain.elapsed() > 60000)
                break;
            backlog += got;
        }
        qInfo("%d bytes of answers waited for the peer", int(backlog.size()));
        QVERIFY2(backlog.size() <= kBacklogBound,
                 qPrintable(QStringLiteral("%1 bytes of answers waited for the peer").arg(backlog.size())));
        QCOMPARE(g_notReading.load(), 1);
        // Once it reads, it is answered again.
        QVERIFY(rig.write("FA;"));
        QByteArray again;
        QElapsedTimer wait;
        wait.start();
        while (again.size() < 14 && wait.elapsed() < 10000) {
            QTest::qWait(5);
            again += rig.peer.read(5);
        }
        QCOMPARE(again, QByteArray("FA00001900000;"));
        return;
    }
    if (row.startsWith(QLatin1String("TX RX"))) {
        const bool wanted = last == "TX;";
        // The last word wins, and the transmitter switched no more than
        // once per interval of the flood (and once for its end).
        QTRY_VERIFY_WITH_TIMEOUT(!rig.switches().empty() && rig.switches().back().state == wanted, 10000);
        QTest::qWait(3 * kTransmitIntervalMs);
        const auto trx = rig.switches();
        const qint64 bound = floodMs / kTransmitIntervalMs + 3;
        qInfo("%d transmit switches in %lld ms", int(trx.size()), qlonglong(floodMs));
        QVERIFY2(qint64(trx.size()) <= bound,
                 qPrintable(QStringLiteral("%1 transmit switches in %2 ms").arg(trx.size()).arg(floodMs)));
        QCOMPARE(trx.back().state, wanted);
        for (const auto& call : trx)
            QCOMPARE(call.source, 2u);
        return;
    }
    // Setters: the last value reaches the program, and the burst as a few
    // values, not one per command.
    QTRY_VERIFY_WITH_TIMEOUT(!volume.isEmpty() && volume.last().at(2).toInt() == 0, 10000);
    QTest::qWait(100);
    qInfo("%d volume sets", int(volume.count()));
    QVERIFY2(volume.count() <= 10, qPrintable(QStringLiteral("%1 volume sets").arg(volume.count())));
    QCOMPARE(volume.last().at(2).toInt(), 0);
}

QTEST_MAIN(tst_cat_flood)
#include "tst_cat_flood.moc"
