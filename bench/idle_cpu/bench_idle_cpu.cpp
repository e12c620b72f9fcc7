// The real program (build/app/Tarvos2), powered on against the simulated
// radio and streaming with nothing on screen: the main window minimised half
// a second after start, as by its window button (the test seam
// TARVOS2_TEST_MINIMISE_AFTER_MS; a build without that seam stays shown),
// under the offscreen platform. With --shown first the window stays shown
// normal under the offscreen platform, which makes no OpenGL context: the
// widgets are painted but the panorama and waterfall are not drawn (--drawn
// draws them, see below). Its CPU
// per thread over a measuring window, and the process total, for each device
// rate the program can be started at. Per thread it reads comm, the on-CPU
// time of schedstat (nanoseconds: it also counts the many short wake-ups a
// fast timer makes, which the clock-tick sampling of stat can miss) and the
// user + system ticks of stat, and the thread's wake-ups a second (voluntary
// context switches of status: each time it slept and was woken); the total
// is the process's stat ticks.
// The radio is the sim_radio program as a host of its own at the radio's
// default address behind a private link, so this must run inside a fresh
// network namespace:
//   scripts/netns-run build/bench/bench_idle_cpu [--shown | --drawn] [seconds [program [reference]]]
//   scripts/netns-run build/bench/bench_idle_cpu --soak [minutes [program]]
// (default 15 s per rate, after 3 s of settling once the stream runs; the
// program of this build unless another one is named). With a reference
// program (an earlier build's app/Tarvos2) each rate runs the reference and
// then the program, one after the other in the same run, and a last table
// puts their totals, busiest threads and wake-ups side by side.
// With --drawn, each rate runs four rows, each described where it is
// printed: (1) the program minimised under the offscreen platform, as
// without it; (2) the program shown on a virtual display (an Xvfb of this
// bench's own, 1920 x 1080) with Mesa's software OpenGL (llvmpipe), so the
// panorama and waterfall are drawn and the window is composed as on a
// machine without a GPU: its threads grouped (the GUI thread, the GL
// driver's rasteriser threads, the rest) beside the X server's CPU and the
// frames a second (window compositions with the panorama, and the frames
// the panoramas drew, from the program's test seam
// TARVOS2_TEST_PRINT_FRAMES); (3) what Qt's composition of such a window
// costs alone: bench_compose_floor on the same display, a window of the
// program's size with an OpenGL widget of its panorama's size that only
// clears, repainted as often as the program's window was composed. That is
// the floor a window built around an OpenGL widget pays at that frame rate;
// (4) the panorama's frame drawn alone: bench_compose_floor --panorama, the
// same window with the program's panorama view (its default look) in place
// of that widget, fed frames of the program's spectrum bins (from the same
// seam) as often as the program's panorama drew frames, so that it draws
// what the program draws with nothing else of the program running. What the
// shown program costs beyond it is the rest of the program and of its window.
// With --soak [minutes [program]] (default 10 minutes) the program runs
// shown on such a display at 39062.5 Hz, with the pointer resting over its
// panorama, and its resident memory is printed when the stream runs and at
// the end of each minute, with the panorama frames of each minute: a
// program that keeps memory for its frames grows minute by minute.
// The program's own messages go to a log file, named when it fails.
// After the program, each rate also times its threads' wake-ups alone in
// this process: threads that wait as the program's busy threads do and are
// woken as often, at its pace, doing no work (see wakeUpsAlone below). That
// is the least the program's layout of threads can cost on this machine.
#include "NetTestTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QRect>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <linux/futex.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Rate
{
    int index; // the device rate index of the start command and the Options page
    double hz;
};

// The program is told its rate by the test seam TARVOS2_TEST_SAMPLE_RATE_INDEX.
const Rate rates[] = {{0, 39062.5}, {3, 312500.0}};

constexpr int samplesPerPacket = 200; // per receiver
constexpr int settleMs = 3000;

struct ThreadTimes
{
    QString name;
    quint64 ticks = 0; // user + system, clock ticks
    quint64 ns = 0;    // on-CPU time, nanoseconds
    quint64 wakes = 0; // voluntary context switches
};

// Fields 14 and 15 of a stat line (utime, stime), read after the command
// name, which may itself hold spaces and parentheses.
quint64 statTicks(const QByteArray& stat)
{
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> f = stat.mid(close + 2).split(' ');
    // f[0] is field 3 (state): utime is field 14, stime field 15.
    return f.size() > 12 ? f.at(11).toULongLong() + f.at(12).toULongLong() : 0;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<qint64, ThreadTimes> threadTimes(qint64 pid)
{
    QMap<qint64, ThreadTimes> out;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadTimes t;
        t.name = QString::fromUtf8(readFile(base + "/" + tid + "/comm")).trimmed();
        t.ticks = statTicks(readFile(base + "/" + tid + "/stat"));
        t.ns = readFile(base + "/" + tid + "/schedstat").split(' ').value(0).toULongLong();
        static const QRegularExpression voluntary(QStringLiteral("^voluntary_ctxt_switches:\\s*(\\d+)"),
                                                  QRegularExpression::MultilineOption);
        t.wakes = voluntary.match(QString::fromLatin1(readFile(base + "/" + tid + "/status"))).captured(1).toULongLong();
        out.insert(tid.toLongLong(), t);
    }
    return out;
}

quint64 processTicks(qint64 pid)
{
    return statTicks(readFile(QStringLiteral("/proc/%1/stat").arg(pid)));
}

// Reads the simulator's output until `pattern` matches a line; returns the
// captures of the first match.
QStringList waitFor(QProcess& sim, QByteArray& log, const QRegularExpression& pattern, int ms)
{
    QElapsedTimer clock;
    clock.start();
    int from = log.size();
    for (;;) {
        const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(log.mid(from)));
        if (m.hasMatch())
            return m.capturedTexts();
        if (clock.elapsed() > ms || sim.state() == QProcess::NotRunning)
            return {};
        sim.waitForReadyRead(100);
        log += sim.readAllStandardOutput();
    }
}

quint64 streamPackets(QProcess& sim, QByteArray& log)
{
    sim.write("stats\n");
    static const QRegularExpression stats(QStringLiteral("STREAM rxSent=(\\d+)"));
    const QStringList m = waitFor(sim, log, stats, 5000);
    return m.size() > 1 ? m.at(1).toULongLong() : 0;
}

// What the side-by-side table shows of one run.
struct Summary
{
    double total = 0.0;     // % of a core, all threads
    double wakes = 0.0;     // a second, all threads
    double gui = 0.0;       // % of a core, the main thread
    double guiWakes = 0.0;  // a second
    double gl = 0.0;        // % of a core, the GL driver's threads (llvmpipe-*)
    double xServer = 0.0;   // % of a core, the X server (drawn rows)
    double composed = 0.0;  // window compositions a second (drawn rows)
    double painted = 0.0;   // panorama frames a second (drawn rows)
    QSize window;           // the main window's size (drawn rows)
    QSize panorama;         // the first panorama's size (drawn rows)
    int bins = 0;           // the first panorama's spectrum line (drawn rows)
};

bool minimise = true; // false with --shown or for the drawn row

// The virtual display of --drawn: an X server of the bench's own.
struct Display
{
    QString name; // ":<n>"
    qint64 pid = 0;
};

// The last "frames composed <n> painted <n> bins <n>" line of the
// program's log (an earlier build may leave the bins out).
struct FrameCount
{
    quint64 composed = 0;
    quint64 painted = 0;
    int bins = 0;
};

FrameCount framesSoFar(const QString& log)
{
    static const QRegularExpression line(QStringLiteral("frames composed (\\d+) painted (\\d+)(?: bins (\\d+))?"));
    QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(readFile(log)));
    FrameCount last;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        last = {m.captured(1).toULongLong(), m.captured(2).toULongLong(), m.captured(3).toInt()};
    }
    return last;
}

// The last "rect <name> <x> <y> <width> <height>" of the program's log: the
// widget's place on the screen.
QRect placeOf(const QString& log, const QString& name)
{
    const QRegularExpression line(QStringLiteral("rect %1 (-?\\d+) (-?\\d+) (\\d+) (\\d+)").arg(QRegularExpression::escape(name)));
    QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(readFile(log)));
    QRect last;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        last = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    return last;
}

QSize rectOf(const QString& log, const QString& name)
{
    const QRect r = placeOf(log, name);
    return r.isNull() ? QSize() : r.size();
}

// The simulated radio and the program started against it, powered on: what
// every row of this bench (and the soak) runs.
struct Session
{
    QTemporaryDir home;
    QProcess sim;
    QByteArray simLog;
    QProcess program;
    QString programLog;
    qint64 pid = 0;

    // Starts the radio, then the program at `rate` (shown on `display`
    // when given, else under the offscreen platform, minimised when
    // `minimise` holds) and waits until it powers the radio on.
    bool start(const Rate& rate, const QString& path, const Display* display)
    {
        sim.setProcessChannelMode(QProcess::SeparateChannels);
        sim.start(QStringLiteral(SIM_RADIO_PROGRAM),
                  {"--stream", "--address", "0.0.0.0", "--link", "bich,192.168.16.1/24,bicr,192.168.16.200/24"});
        if (!sim.waitForStarted(5000) || waitFor(sim, simLog, QRegularExpression("^READY", QRegularExpression::MultilineOption), 10000).isEmpty()) {
            std::fprintf(stderr, "the simulated radio did not start: %s\n", sim.readAllStandardError().constData());
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        if (display) {
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", display->name);
            env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
            env.insert("TARVOS2_TEST_PRINT_FRAMES", "1");
            env.insert("TARVOS2_TEST_PRINT_RECT", "MainWindow,ReceiverWindow0::Panorama");
        } else {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        }
        env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
        env.insert("TARVOS2_TEST_POWER_ON_MS", "1000");
        env.insert("TARVOS2_TEST_SAMPLE_RATE_INDEX", QString::number(rate.index));
        if (minimise && !display)
            env.insert("TARVOS2_TEST_MINIMISE_AFTER_MS", "500");
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program.setProcessEnvironment(env);
        programLog = QDir::temp().filePath(QStringLiteral("bench_idle_cpu-%1.log").arg(QCoreApplication::applicationPid()));
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setStandardOutputFile(programLog);
        program.start(path, QStringList());
        if (!program.waitForStarted(10000)) {
            std::fprintf(stderr, "the program did not start: %s\n", qPrintable(program.errorString()));
            return false;
        }
        pid = program.processId();
        static const QRegularExpression on(QStringLiteral("REQ .* target=1 cmd=0x1 "));
        if (waitFor(sim, simLog, on, 30000).isEmpty()) {
            std::fprintf(stderr, "the program did not power the radio on; its messages: %s\n", qPrintable(programLog));
            program.kill();
            program.waitForFinished(5000);
            return false;
        }
        return true;
    }

    // Reads the simulator's output for `ms`, so that its pipe never fills.
    void drainFor(qint64 ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            sim.waitForReadyRead(int(std::clamp<qint64>(ms - clock.elapsed(), 1, 200)));
            simLog += sim.readAllStandardOutput();
            simLog = simLog.right(1 << 16);
        }
    }

    ~Session()
    {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        }
        if (!programLog.isEmpty())
            QFile::remove(programLog);
        if (sim.state() != QProcess::NotRunning) {
            sim.write("quit\n");
            if (!sim.waitForFinished(5000)) {
                sim.kill();
                sim.waitForFinished(5000);
            }
        }
    }
};

bool runRate(const Rate& rate, int seconds, const QString& path, Summary* summary = nullptr,
             const Display* display = nullptr)
{
    std::printf("\n== %g Hz: %s%s ==\n", rate.hz, qPrintable(path),
                display ? qPrintable(QStringLiteral(", shown on the virtual display %1 (llvmpipe)").arg(display->name))
                        : (minimise ? ", minimised" : ""));
    Session session;
    if (!session.start(rate, path, display))
        return false;
    QProcess& sim = session.sim;
    QByteArray& simLog = session.simLog;
    const QString& programLog = session.programLog;
    const qint64 pid = session.pid;
    QThread::msleep(settleMs);
    simLog += sim.readAllStandardOutput();

    const quint64 packets0 = streamPackets(sim, simLog);
    const FrameCount frames0 = display ? framesSoFar(programLog) : FrameCount();
    const quint64 x0 = display ? processTicks(display->pid) : 0;
    const QMap<qint64, ThreadTimes> before = threadTimes(pid);
    const quint64 total0 = processTicks(pid);
    QElapsedTimer clock;
    clock.start();
    // Keep reading the simulator's log meanwhile, so its pipe never fills.
    session.drainFor(seconds * 1000);
    const QMap<qint64, ThreadTimes> after = threadTimes(pid);
    const quint64 total1 = processTicks(pid);
    const quint64 x1 = display ? processTicks(display->pid) : 0;
    const double elapsed = clock.elapsed() / 1000.0;
    const FrameCount frames1 = display ? framesSoFar(programLog) : FrameCount();
    const quint64 packets1 = streamPackets(sim, simLog);

    const double tick = double(sysconf(_SC_CLK_TCK));
    const auto percent = [&](quint64 ticks) { return 100.0 * ticks / tick / elapsed; };
    struct Row
    {
        qint64 tid;
        QString name;
        double cpu;      // from schedstat
        double sampled;  // from stat
        double wakes;    // a second
    };
    QList<Row> rows;
    double sum = 0.0;
    double wakeSum = 0.0;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const ThreadTimes earlier = before.value(it.key());
        const ThreadTimes& later = it.value();
        const double cpu = 100.0 * double(later.ns - std::min(earlier.ns, later.ns)) / 1e9 / elapsed;
        const double wakes = double(later.wakes - std::min(earlier.wakes, later.wakes)) / elapsed;
        rows.append({it.key(), later.name, cpu, percent(later.ticks - std::min(earlier.ticks, later.ticks)), wakes});
        sum += cpu;
        wakeSum += wakes;
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.cpu != b.cpu ? a.cpu > b.cpu : a.tid < b.tid; });
    if (minimise && !display)
        std::printf("main window: %s\n", readFile(programLog).contains("test seam: main window minimised")
                                               ? "minimised" : "not minimised (a build without the seam)");
    std::printf("stream: %.0f packets/s from the radio = %.1f Hz per receiver, over %.1f s\n",
                (packets1 - packets0) / elapsed, (packets1 - packets0) * double(samplesPerPacket) / elapsed, elapsed);
    std::printf("%8s  %-16s %8s %8s %8s\n", "thread", "name", "% core", "(stat)", "wakes/s");
    for (const Row& r : rows)
        std::printf("%8lld  %-16s %8.2f %8.2f %8.0f\n", static_cast<long long>(r.tid), qPrintable(r.name), r.cpu,
                    r.sampled, r.wakes);
    std::printf("%8s  %-16s %8.2f %8.2f %8.0f  (%d threads; the stat figure is the whole process)\n", "", "total", sum,
                percent(total1 - total0), wakeSum, int(rows.size()));
    double gl = 0.0;
    double gui = 0.0;
    for (const Row& r : rows) {
        if (r.name.startsWith(QLatin1String("llvmpipe")))
            gl += r.cpu;
        if (r.tid == pid)
            gui = r.cpu;
    }
    Summary drawn;
    if (display) {
        // The counts come once a second: the frames between the two lines
        // read, over the seconds between them.
        const double frameSeconds = std::max(1.0, std::round(elapsed));
        drawn.composed = double(frames1.composed - std::min(frames0.composed, frames1.composed)) / frameSeconds;
        drawn.painted = double(frames1.painted - std::min(frames0.painted, frames1.painted)) / frameSeconds;
        drawn.bins = frames1.bins;
        drawn.xServer = percent(x1 - std::min(x0, x1));
        drawn.window = rectOf(programLog, QStringLiteral("MainWindow"));
        drawn.panorama = rectOf(programLog, QStringLiteral("ReceiverWindow0::Panorama"));
        std::printf("drawn: GUI thread %.2f %%, GL driver threads %.2f %%, the rest %.2f %%; X server %.2f %%; "
                    "window %dx%d with a %dx%d panorama of %d bins, composed %.1f times a second, panorama frames "
                    "%.1f a second\n",
                    gui, gl, sum - gui - gl, drawn.xServer, drawn.window.width(), drawn.window.height(),
                    drawn.panorama.width(), drawn.panorama.height(), drawn.bins, drawn.composed, drawn.painted);
    }
    if (summary) {
        *summary = drawn;
        summary->total = sum;
        summary->wakes = wakeSum;
        summary->gl = gl;
        for (const Row& r : rows) {
            if (r.tid == pid) {
                summary->gui = r.cpu;
                summary->guiWakes = r.wakes;
            }
        }
    }

    return true;
}

// --- the same wake-ups alone ---------------------------------------------------

// The waits of the program's busy threads, as they wait:
// - the stream thread in its receive call, with the 100 ms receive time-out,
//   real-time at priority 8 where granted; it queues each datagram for the
//   worker and answers the sender at once with a datagram of the same size;
// - the receive worker on its queue's condition variable, with no time
//   limit, real-time at priority 7 where granted; every `decimation`-th
//   packet it wakes the receiver;
// - the receiver on a futex word, with no time limit, at normal scheduling;
// - the GUI thread in its event loop, with the two timers that a minimised
//   program keeps running while it streams: the sensor hub's 16 ms tick and
//   the receiver's 20 ms meter report.
// The radio is a thread here that sends a 1210-byte datagram on 127.0.0.1 at
// the packet rate of `rate` and reads each answer; it is not counted.
constexpr int datagramBytes = 1210;
constexpr int streamWaitMs = 100;

long threadId()
{
    return long(syscall(SYS_gettid));
}

void realTime(int priority)
{
    sched_param p{};
    p.sched_priority = priority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &p); // refused: normal scheduling
}

class TimersThread : public QThread
{
public:
    std::atomic<long> tid{0};

protected:
    void run() override
    {
        tid = threadId();
        Ticker ticker;
        exec();
    }

private:
    class Ticker : public QObject
    {
    public:
        Ticker()
        {
            startTimer(16, Qt::PreciseTimer);
            startTimer(20, Qt::PreciseTimer);
        }

    protected:
        void timerEvent(QTimerEvent*) override {}
    };
};

struct Floor
{
    double cpu = 0.0;   // % of a core
    double wakes = 0.0; // a second
    bool ok = false;
};

Floor wakeUpsAlone(const Rate& rate, int seconds)
{
    const int decimation = int(std::lround(rate.hz / 39062.5));
    const auto period = std::chrono::duration<double>(double(samplesPerPacket) / rate.hz);
    Floor result;

    const int streamSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int radioSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in streamAddress{};
    streamAddress.sin_family = AF_INET;
    streamAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in radioAddress = streamAddress;
    socklen_t length = sizeof streamAddress;
    const timeval streamWait{0, streamWaitMs * 1000};
    const timeval radioWait{0, 100 * 1000};
    if (streamSocket < 0 || radioSocket < 0
        || ::bind(streamSocket, reinterpret_cast<sockaddr*>(&streamAddress), sizeof streamAddress) != 0
        || ::getsockname(streamSocket, reinterpret_cast<sockaddr*>(&streamAddress), &length) != 0
        || ::bind(radioSocket, reinterpret_cast<sockaddr*>(&radioAddress), sizeof radioAddress) != 0
        || ::setsockopt(streamSocket, SOL_SOCKET, SO_RCVTIMEO, &streamWait, sizeof streamWait) != 0
        || ::setsockopt(radioSocket, SOL_SOCKET, SO_RCVTIMEO, &radioWait, sizeof radioWait) != 0) {
        std::fprintf(stderr, "the wake-ups alone: no sockets on 127.0.0.1\n");
        if (streamSocket >= 0)
            ::close(streamSocket);
        if (radioSocket >= 0)
            ::close(radioSocket);
        return result;
    }

    std::atomic<bool> stop{false};
    std::mutex queueLock;
    std::condition_variable queued;
    std::deque<int> queue;
    std::atomic<int> word{0}; // the receiver's futex word: bumped for each wake
    std::atomic<long> streamTid{0}, workerTid{0}, receiverTid{0};

    std::thread receiver([&] {
        receiverTid = threadId();
        int seen = word.load();
        while (!stop.load()) {
            if (word.load() == seen)
                syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
            seen = word.load();
        }
    });
    std::thread worker([&] {
        workerTid = threadId();
        realTime(7);
        long packets = 0;
        std::unique_lock<std::mutex> lock(queueLock);
        while (!stop.load()) {
            queued.wait(lock, [&] { return !queue.empty() || stop.load(); });
            while (!queue.empty()) {
                queue.pop_front();
                if (++packets % decimation == 0) {
                    word.fetch_add(1);
                    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
                }
            }
        }
    });
    std::thread stream([&] {
        streamTid = threadId();
        realTime(8);
        char datagram[datagramBytes + 1];
        while (!stop.load()) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(streamSocket, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&from),
                                         &fromLength);
            if (n <= 0)
                continue;
            {
                std::lock_guard<std::mutex> guard(queueLock);
                queue.push_back(1);
            }
            queued.notify_one();
            ::sendto(streamSocket, datagram, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
    });
    TimersThread timers;
    timers.start();

    std::atomic<long> sent{0};
    std::thread radio([&] {
        char datagram[datagramBytes] = {};
        auto due = std::chrono::steady_clock::now();
        while (!stop.load()) {
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(due);
            ::sendto(radioSocket, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&streamAddress),
                     sizeof streamAddress);
            sent.fetch_add(1);
            ::recv(radioSocket, datagram, sizeof datagram, 0);
        }
    });

    // Every thread has started, taken its scheduling and settled.
    QThread::msleep(500);
    const QList<long> counted{streamTid.load(), workerTid.load(), receiverTid.load(), timers.tid.load()};
    const auto sum = [&](const QMap<qint64, ThreadTimes>& times, bool ns) {
        double total = 0.0;
        for (long tid : counted)
            total += double(ns ? times.value(tid).ns : times.value(tid).wakes);
        return total;
    };
    const QMap<qint64, ThreadTimes> before = threadTimes(getpid());
    const long sent0 = sent.load();
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(unsigned(seconds) * 1000u);
    const QMap<qint64, ThreadTimes> after = threadTimes(getpid());
    const double elapsed = clock.elapsed() / 1000.0;
    const long packets = sent.load() - sent0;

    {
        // Under the queue's lock, so the worker cannot miss it between its
        // look at the queue and its wait.
        std::lock_guard<std::mutex> guard(queueLock);
        stop = true;
    }
    queued.notify_all();
    timers.quit();
    timers.wait();
    radio.join();
    stream.join();
    worker.join();
    word.fetch_add(1);
    syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    receiver.join();
    ::close(streamSocket);
    ::close(radioSocket);

    result.cpu = 100.0 * (sum(after, true) - sum(before, true)) / 1e9 / elapsed;
    result.wakes = (sum(after, false) - sum(before, false)) / elapsed;
    result.ok = !counted.contains(0);
    std::printf("the same wake-ups alone: %.2f %% of one core, %.0f wake-ups a second (%.0f packets a second; a stream,\n"
                "  a worker, a receiver and a GUI thread that wait as the program's do, woken as often, doing no work)\n",
                result.cpu, result.wakes, packets / elapsed);
    const char* names[] = {"stream", "worker", "receiver", "GUI"};
    std::printf(" ");
    for (int k = 0; k < counted.size(); ++k) {
        const long tid = counted.at(k);
        std::printf(" %s %.2f %% (%.0f/s)%s", names[k], 100.0 * double(after.value(tid).ns - before.value(tid).ns) / 1e9 / elapsed,
                    double(after.value(tid).wakes - before.value(tid).wakes) / elapsed, k + 1 < counted.size() ? "," : "\n");
    }
    return result;
}

// --- what the composition alone and the frame alone cost ---------------------

// bench_compose_floor on the display, at the program's window and panorama
// sizes: its CPU (all threads) and the X server's. With frameAlone, the
// program's panorama view with its default look in the window, fed frames of
// the program's bins as often as the program's panorama drew frames (its own
// tick repaints it); otherwise a widget that only clears, repainted as often
// as the program's window was composed.
bool composeFloor(const Display& display, const Summary& drawn, int seconds, Summary* floor, bool frameAlone)
{
    if (!drawn.window.isValid() || !drawn.panorama.isValid() || drawn.composed <= 0.0) {
        std::fprintf(stderr, "the composition floor needs the program's window and panorama sizes and frame rate\n");
        return false;
    }
    if (frameAlone && (drawn.bins < 2 || drawn.painted <= 0.0)) {
        std::fprintf(stderr, "the frame drawn alone needs the program's spectrum bins and panorama frame rate\n");
        return false;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display.name);
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments{QString::number(drawn.window.width()), QString::number(drawn.window.height()),
                          QString::number(drawn.panorama.width()), QString::number(drawn.panorama.height()),
                          QString::number(frameAlone ? drawn.painted : drawn.composed)};
    if (frameAlone)
        arguments << QStringLiteral("--panorama") << QString::number(drawn.bins);
    p.start(QStringLiteral(COMPOSE_FLOOR_PROGRAM), arguments);
    QByteArray out;
    if (!p.waitForStarted(10000) || waitFor(p, out, QRegularExpression("^READY", QRegularExpression::MultilineOption), 30000).isEmpty()) {
        std::fprintf(stderr, "the composition floor did not start: %s\n", p.readAllStandardError().constData());
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    QThread::msleep(settleMs);
    static const QRegularExpression frames(QStringLiteral("^frames (\\d+)"), QRegularExpression::MultilineOption);
    p.write("?\n");
    const quint64 f0 = waitFor(p, out, frames, 5000).value(1).toULongLong();
    const quint64 t0 = processTicks(p.processId());
    const quint64 x0 = processTicks(display.pid);
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(seconds * 1000);
    const quint64 t1 = processTicks(p.processId());
    const quint64 x1 = processTicks(display.pid);
    const double elapsed = clock.elapsed() / 1000.0;
    p.write("?\n");
    const quint64 f1 = waitFor(p, out, frames, 5000).value(1).toULongLong();
    p.closeWriteChannel();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    const double tick = double(sysconf(_SC_CLK_TCK));
    floor->total = 100.0 * double(t1 - t0) / tick / elapsed;
    floor->xServer = 100.0 * double(x1 - x0) / tick / elapsed;
    floor->composed = double(f1 - f0) / elapsed;
    if (frameAlone)
        std::printf("the frame drawn alone: a %dx%d window with a %dx%d panorama view of the default look, fed "
                    "%d-bin frames %.1f times a second: %.2f %% of a core, X server %.2f %% (composed %.1f times a "
                    "second)\n",
                    drawn.window.width(), drawn.window.height(), drawn.panorama.width(), drawn.panorama.height(),
                    drawn.bins, drawn.painted, floor->total, floor->xServer, floor->composed);
    else
        std::printf("composition alone: a %dx%d window with a %dx%d OpenGL widget that only clears, repainted %.1f "
                    "times a second: %.2f %% of a core, X server %.2f %% (composed %.1f times a second)\n",
                    drawn.window.width(), drawn.window.height(), drawn.panorama.width(), drawn.panorama.height(),
                    drawn.composed, floor->total, floor->xServer, floor->composed);
    return true;
}

bool startDisplay(QProcess& server, Display* display)
{
    for (int n = 90 + int(QCoreApplication::applicationPid() % 40); n < 200; ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        display->name = QStringLiteral(":%1").arg(n);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("Xvfb"), {display->name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"});
        if (!server.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && waited.elapsed() < 30000
               && server.state() == QProcess::Running)
            QThread::msleep(50);
        if (server.state() != QProcess::Running)
            continue;
        display->pid = server.processId();
        return true;
    }
    return false;
}

// --- the soak ----------------------------------------------------------------

// The process's resident memory, kB (VmRSS of its status).
qint64 residentKb(qint64 pid)
{
    static const QRegularExpression rss(QStringLiteral("^VmRSS:\\s*(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = rss.match(QString::fromLatin1(readFile(QStringLiteral("/proc/%1/status").arg(pid))));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// The program shown on the virtual display with Mesa's software OpenGL,
// powered on at the lowest rate, with the pointer resting over its panorama
// (as a user's does; the panorama then finds the object under it every
// frame) for `minutes`: its resident memory once the stream runs and at the
// end of each minute, with the panorama frames of that minute.
bool soak(const Display& display, int minutes, const QString& path)
{
    const Rate& rate = rates[0];
    std::printf("soak: %s shown on the virtual display %s (llvmpipe), powered on at %g Hz, %d minutes\n",
                qPrintable(path), qPrintable(display.name), rate.hz, minutes);
    Session session;
    if (!session.start(rate, path, &display))
        return false;
    session.drainFor(settleMs);
    const QRect panorama = placeOf(session.programLog, QStringLiteral("ReceiverWindow0::Panorama"));
    if (panorama.isEmpty()) {
        std::fprintf(stderr, "the program told no place of its panorama; its messages: %s\n",
                     qPrintable(session.programLog));
        return false;
    }
    // In the spectrum's upper half, to the right of the dBm scale.
    const QPoint pointer = panorama.topLeft() + QPoint(panorama.width() * 3 / 4, panorama.height() / 4);
    QProcess pointing;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display.name);
    pointing.setProcessEnvironment(env);
    pointing.start(QStringLiteral("xdotool"), {"mousemove", QString::number(pointer.x()), QString::number(pointer.y())});
    if (!pointing.waitForFinished(10000) || pointing.exitStatus() != QProcess::NormalExit || pointing.exitCode() != 0) {
        std::fprintf(stderr, "the pointer could not be moved over the panorama (xdotool)\n");
        return false;
    }
    std::printf("panorama %dx%d at %d,%d; the pointer at %d,%d over it\n", panorama.width(), panorama.height(),
                panorama.x(), panorama.y(), pointer.x(), pointer.y());
    session.drainFor(1000);

    std::printf("\n%6s  %12s  %12s  %12s\n", "minute", "resident MB", "change MB", "frames");
    const qint64 start = residentKb(session.pid);
    quint64 painted = framesSoFar(session.programLog).painted;
    std::printf("%6d  %12.1f  %12s  %12s\n", 0, start / 1024.0, "-", "-");
    std::fflush(stdout);
    qint64 last = start;
    qint64 first = -1;
    for (int minute = 1; minute <= minutes; ++minute) {
        session.drainFor(60000);
        if (session.program.state() != QProcess::Running) {
            std::fprintf(stderr, "the program ended during the soak; its messages: %s\n", qPrintable(session.programLog));
            return false;
        }
        const qint64 now = residentKb(session.pid);
        const quint64 frames = framesSoFar(session.programLog).painted;
        std::printf("%6d  %12.1f  %+12.1f  %12llu\n", minute, now / 1024.0, (now - last) / 1024.0,
                    static_cast<unsigned long long>(frames - std::min(painted, frames)));
        std::fflush(stdout);
        if (minute == 1)
            first = now;
        last = now;
        painted = frames;
    }
    std::printf("\nresident memory: %.1f MB at the start, %.1f MB after minute 1, %.1f MB after minute %d; "
                "growth after the first minute %.1f MB (%.2f MB a minute)\n",
                start / 1024.0, first / 1024.0, last / 1024.0, minutes, (last - first) / 1024.0,
                minutes > 1 ? (last - first) / 1024.0 / (minutes - 1) : 0.0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString why;
    if (!nettest::insidePrivateNamespace(&why)) {
        std::fprintf(stderr, "run it inside scripts/netns-run: %s\n", qPrintable(why));
        return 2;
    }
    QStringList args = app.arguments().mid(1);
    bool drawnRows = false;
    if (!args.isEmpty() && args.first() == QLatin1String("--soak")) {
        const int minutes = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 10;
        const QString program = args.size() > 2 ? args.at(2) : QStringLiteral(TARVOS2_PROGRAM);
        QProcess server;
        Display display;
        if (!startDisplay(server, &display)) {
            std::fprintf(stderr, "no virtual display (Xvfb) could be started\n");
            return 1;
        }
        const bool ok = soak(display, minutes, program);
        server.terminate();
        if (!server.waitForFinished(10000))
            server.kill();
        return ok ? 0 : 1;
    }
    if (!args.isEmpty() && args.first() == QLatin1String("--shown")) {
        minimise = false;
        args.removeFirst();
    } else if (!args.isEmpty() && args.first() == QLatin1String("--drawn")) {
        drawnRows = true;
        args.removeFirst();
    }
    const int seconds = args.size() > 0 ? std::max(1, args.at(0).toInt()) : 15;
    const QString path = args.size() > 1 ? args.at(1) : QStringLiteral(TARVOS2_PROGRAM);
    const QString reference = args.size() > 2 ? args.at(2) : QString();
    if (drawnRows) {
        QProcess server;
        Display display;
        if (!startDisplay(server, &display)) {
            std::fprintf(stderr, "no virtual display (Xvfb) could be started\n");
            return 1;
        }
        std::printf("CPU of %s per thread, %d s per row, powered on: minimised (offscreen platform), shown on the "
                    "virtual display %s with Mesa's software OpenGL, and what composing such a window costs alone\n",
                    qPrintable(path), seconds, qPrintable(display.name));
        bool ok = true;
        QList<std::array<Summary, 5>> rows;
        for (const Rate& rate : rates) {
            std::array<Summary, 5> r;
            // An earlier build, shown as this one is, for the same moment of
            // the machine (its own frame counts only where it has the seam).
            if (!reference.isEmpty())
                ok = runRate(rate, seconds, reference, &r[3], &display) && ok;
            ok = runRate(rate, seconds, path, &r[0]) && ok;
            ok = runRate(rate, seconds, path, &r[1], &display) && ok;
            ok = composeFloor(display, r[1], seconds, &r[2], false) && ok;
            ok = composeFloor(display, r[1], seconds, &r[4], true) && ok;
            rows.append(r);
        }
        server.terminate();
        if (!server.waitForFinished(10000))
            server.kill();
        std::printf("\n%12s  %10s  %10s  %8s  %8s  %8s  %8s  %10s  %10s  %10s  %7s  %7s  %10s\n", "", "minimised", "shown",
                    "GUI", "GL", "X", "frames/s", "painted/s", "floor", "frame", "ratio", "beyond", "reference");
        for (int i = 0; i < rows.size(); ++i) {
            const auto& r = rows.at(i);
            const double shown = r[1].total + r[1].xServer;
            const double frame = r[4].total + r[4].xServer;
            std::printf("%9g Hz  %10.2f  %10.2f  %8.2f  %8.2f  %8.2f  %8.1f  %10.1f  %10.2f  %10.2f  %7.2f  %7.2f  %10s\n",
                        rates[i].hz, r[0].total, r[1].total, r[1].gui, r[1].gl, r[1].xServer, r[1].composed,
                        r[1].painted, r[2].total + r[2].xServer, frame,
                        r[0].total > 0 ? r[1].total / r[0].total : 0.0,
                        r[0].total > 0 ? (shown - frame) / r[0].total : 0.0,
                        reference.isEmpty() ? "-" : qPrintable(QString::number(r[3].total, 'f', 2)));
        }
        std::printf("(%% of a core. shown: the program's threads on the virtual display, GUI and GL its GUI thread and "
                    "the GL driver's threads, X the X server beside it; frames/s: window compositions, painted/s: "
                    "panorama frames; floor: the composition alone at the same sizes and frames/s, with the X server; "
                    "frame: the panorama's frame drawn alone in such a window at the same bins and frames/s, with the "
                    "X server; ratio: shown / minimised; beyond: what shown costs beyond the frame drawn alone (both "
                    "with the X server), in units of minimised; reference: the reference program shown the same "
                    "way)\n");
        return ok ? 0 : 1;
    }
    std::printf("CPU of %s per thread, %d s per rate, powered on, %s\n", qPrintable(path), seconds,
                minimise ? "main window minimised (nothing on screen)" : "main window shown (offscreen platform)");
    if (!reference.isEmpty())
        std::printf("reference: %s, run before it at each rate\n", qPrintable(reference));
    bool ok = true;
    QList<QPair<Summary, Summary>> pairs;
    for (const Rate& rate : rates) {
        Summary before;
        Summary after;
        if (!reference.isEmpty())
            ok = runRate(rate, seconds, reference, &before) && ok;
        ok = runRate(rate, seconds, path, &after) && ok;
        ok = wakeUpsAlone(rate, seconds).ok && ok;
        pairs.append({before, after});
    }
    if (!reference.isEmpty()) {
        std::printf("\n%12s  %21s  %21s  %21s\n", "", "% core (ref -> this)", "wakes/s (ref -> this)",
                    "main thread % core");
        for (int i = 0; i < pairs.size(); ++i) {
            const Summary& b = pairs.at(i).first;
            const Summary& a = pairs.at(i).second;
            std::printf("%9g Hz  %9.2f -> %8.2f  %9.0f -> %8.0f  %9.2f -> %8.2f\n", rates[i].hz, b.total, a.total,
                        b.wakes, a.wakes, b.gui, a.gui);
        }
    }
    return ok ? 0 : 1;
}
