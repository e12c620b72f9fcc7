// One client sets the DDS of transceiver 0 every 100 ms and times the "dds:"
// notification that comes back; a second client floods the server with
// 10,000 messages a second (VFO sets of transceiver 1 and S-meter queries)
// for the same 10 s. The run without the flood is the reference. The server
// runs on TciManager's own thread, the state on this one, as in the program.
// Loopback only; the run ends by itself.
#include "TciManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int RunMs = 10000;
constexpr int SetEveryMs = 100;
constexpr int LostMs = 2000;
constexpr int FloodPerSecond = 10000;
// At 10,000 messages a second, a tick of 10 ms has about 100 messages to send.
constexpr int FloodTickMs = 10;

// utime + stime of the thread named name, in seconds.
double threadCpu(const QByteArray& name)
{
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        // The kernel ends comm with a newline, hence the trim. It also cuts thread names to 15
        // characters, so a longer name passed in would not match.
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The thread name stands in parentheses and may itself hold spaces or a parenthesis, so
        // splitting starts after the last one; the 2 skips it and the space that follows. With 100
        // ticks per second, utime 150 and stime 50 give 2.0 s.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Fields after the name: state is 0, utime 11, stime 12.
        return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(ticks);
    }
    return 0.0;
}

long rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // In a line such as "VmRSS: 12345 kB", mid(6) drops the label, the trim removes the padding
    // and the first word is the number.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// A client on a thread of its own.
class Client : public QObject
{
public:
    // The socket is a plain member, not a QObject child, so moving the client to a thread does not
    // take it along; run() moves it separately.
    QWebSocket socket;
    std::vector<double> latencies;
    QElapsedTimer clock;
    // Nanoseconds on clock when the pending set was sent, or -1 while none is pending.
    qint64 sentAt = -1;
    QString expected;
    long long frequency = 7000000;
    long long floodFrequency = 7000000;
    int sent = 0;

    int lost = 0;
    // A spacing that does not lock onto the cell's period (fixed seed).
    QRandomGenerator spacing{20261215};

    // One set at a time: the next goes 100 to 200 ms after the notification
    // of the last (or after LostMs without one, counted as lost).
    void measure()
    {
        // Has to run on the client's own thread with clock already started: the timers belong to
        // the thread that creates them, and the first set reads the clock.
        auto* next = new QTimer(this);
        next->setSingleShot(true);
        auto* lostTimer = new QTimer(this);
        lostTimer->setSingleShot(true);
        connect(&socket, &QWebSocket::textMessageReceived, this, [this, next, lostTimer](const QString& m) {
            // Only the exact text of the pending set counts. Other notifications are ignored, and
            // so is an answer that comes after its timeout, since sentAt is then -1 or expected
            // already names a newer frequency.
            if (sentAt >= 0 && m == expected) {
                latencies.push_back(double(clock.nsecsElapsed() - sentAt) / 1e6);
                sentAt = -1;
                lostTimer->stop();
                next->start(SetEveryMs + int(spacing.bounded(SetEveryMs)));
            }
        });
        // A lost set adds no latency sample, so the percentiles cover answered sets only and
        // losses have to be read beside them.
        connect(lostTimer, &QTimer::timeout, this, [this, next] {
            ++lost;
            sentAt = -1;
            next->start(SetEveryMs);
        });
        // The frequency rises before each send, so every set is a real change with a text of its
        // own: the first sends "dds:0,7001000" and waits for "dds:0,7001000;". The time is taken
        // before the send, so the latency includes the cost of sending.
        connect(next, &QTimer::timeout, this, [this, lostTimer] {
            frequency += 1000;
            expected = QStringLiteral("dds:0,%1;").arg(frequency);
            sentAt = clock.nsecsElapsed();
            socket.sendTextMessage(QStringLiteral("dds:0,%1").arg(frequency));
            lostTimer->start(LostMs);
        });
        next->start(SetEveryMs);
    }

    void flood()
    {
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        // For example, if 100 messages are out and the next tick comes at 25 ms, due is 250 and
        // 150 go out at once.
        connect(timer, &QTimer::timeout, this, [this] {
            // Keep to the rate by the clock, also when a tick comes late.
            const qint64 due = clock.elapsed() * FloodPerSecond / 1000;
            while (sent < due) {
                // Even counts send a VFO set with a new frequency, odd counts a query, so half of
                // the flood changes state.
                if (sent % 2)
                    socket.sendTextMessage(QStringLiteral("rx_smeter:0,0"));
                else
                    socket.sendTextMessage(QStringLiteral("vfo:1,0,%1").arg(++floodFrequency));
                ++sent;
            }
        });
        timer->start(FloodTickMs);
    }
};

struct Figures
{
    double p50 = 0, p99 = 0, max = 0;
    size_t samples = 0;
    double serverCpu = 0;
    int flooded = 0;
    int lost = 0;
};

// Both clients are created here and pushed to their threads while this thread still owns them, as
// moveToThread requires. From then on they are reached only through calls invoked on their own
// threads.
Figures run(quint16 port, bool withFlood)
{
    QThread measureThread;
    QThread floodThread;
    measureThread.start();
    floodThread.start();
    auto measurer = std::make_unique<Client>();
    auto flooder = std::make_unique<Client>();
    measurer->moveToThread(&measureThread);
    measurer->socket.moveToThread(&measureThread);
    flooder->moveToThread(&floodThread);
    flooder->socket.moveToThread(&floodThread);
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(port));
    Client* m = measurer.get();
    Client* f = flooder.get();
    QMetaObject::invokeMethod(m, [m, url] {
        // With m as the context object the handler runs on the measuring thread. Measuring starts
        // once the connection is up, so the handshake is not part of a latency.
        QObject::connect(&m->socket, &QWebSocket::connected, m, [m] {
            m->clock.start();
            m->measure();
        });
        m->socket.open(url);
    });
    // Without the flood the second client still exists but never connects, so its sent count stays
    // 0.
    if (withFlood) {
        QMetaObject::invokeMethod(f, [f, url] {
            QObject::connect(&f->socket, &QWebSocket::connected, f, [f] {
                f->clock.start();
                f->flood();
            });
            f->socket.open(url);
        });
    }
    const double cpuBefore = threadCpu("TciManager");
    QElapsedTimer wall;
    wall.start();
    // Events have to be processed while waiting, because the state lives on this thread; a plain
    // sleep would hold up the answers being timed.
    while (wall.elapsed() < RunMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double cpuAfter = threadCpu("TciManager");

    int flooded = 0;
    std::vector<double> lat;
    int lost = 0;
    // The blocking call copies the results on the thread that writes them, so no lock is needed,
    // and the locals captured by reference outlive the call.
    QMetaObject::invokeMethod(m, [m, &lat, &lost] { lat = m->latencies; lost = m->lost; m->socket.close(); },
                              Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(f, [f, &flooded] { flooded = f->sent; f->socket.close(); }, Qt::BlockingQueuedConnection);
    // Sockets and timers have to be destroyed on their own thread, while its event loop still
    // runs, so this precedes quit(). release() then gives up the pointer without a second delete.
    QMetaObject::invokeMethod(m, [m] { delete m; }, Qt::BlockingQueuedConnection);
    measurer.release();
    QMetaObject::invokeMethod(f, [f] { delete f; }, Qt::BlockingQueuedConnection);
    flooder.release();
    measureThread.quit();
    floodThread.quit();
    // A QThread must have finished before it is destroyed, and both are locals of this function.
    measureThread.wait();
    floodThread.wait();

    Figures figures;
    figures.samples = lat.size();
    figures.serverCpu = cpuAfter - cpuBefore;
    figures.flooded = flooded;
    figures.lost = lost;
    // With no samples the figures stay 0. With 60 sorted samples p50 is element 30 and p99 is
    // element 59, the last one, so p99 then equals the maximum.
    if (!lat.empty()) {
        std::sort(lat.begin(), lat.end());
        figures.p50 = lat[lat.size() / 2];
        figures.p99 = lat[std::min(lat.size() - 1, size_t(double(lat.size()) * 0.99))];
        figures.max = lat.back();
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TciManager& manager = TciManager::instance();
    // Two transceivers are needed: the measuring client sets number 0 and the flood sets number 1.
    manager.trxState().setTrxCount(2);
    QTcpServer probe;
    // Port 0 lets the system choose a free port; the probe is closed again so that the server can
    // listen on it.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    const long rssBefore = rssKiB();
    manager.onEnable(true, port);
    if (!manager.isListening()) {
        std::printf("server did not start on port %u\n", port);
        return 0;
    }
    // Both runs use the same server instance, one after the other, so the memory figure taken
    // afterwards covers both.
    const Figures quiet = run(port, false);
    const Figures loaded = run(port, true);
    const long rssAfter = rssKiB();
    manager.onEnable(false, port);

    // Gives 0 when the quiet run has no figure to divide by.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("TCI dds set -> notification latency, 100 ms cell period, %d s per run\n", RunMs / 1000);
    std::printf("%-22s %8s %6s %8s %8s %8s %12s %14s\n", "run", "samples", "lost", "p50 ms", "p99 ms", "max ms",
                "server CPU s", "flood messages");
    std::printf("%-22s %8zu %6d %8.1f %8.1f %8.1f %12.2f %14d\n", "quiet (reference)", quiet.samples, quiet.lost,
                quiet.p50, quiet.p99, quiet.max, quiet.serverCpu, quiet.flooded);
    std::printf("%-22s %8zu %6d %8.1f %8.1f %8.1f %12.2f %14d\n", "flood 10000 msg/s", loaded.samples, loaded.lost,
                loaded.p50, loaded.p99, loaded.max, loaded.serverCpu, loaded.flooded);
    std::printf("%-22s %8s %6s %8.2f %8.2f %8.2f\n", "ratio flood/quiet", "", "", ratio(loaded.p50, quiet.p50),
                ratio(loaded.p99, quiet.p99), ratio(loaded.max, quiet.max));
    std::printf("memory (VmRSS): before %ld KiB, after %ld KiB\n", rssBefore, rssAfter);
    return 0;
}
