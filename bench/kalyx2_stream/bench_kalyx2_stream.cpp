// The sample stream under load, against the stream side of the simulated
// radio on loopback, with the stream tests' recording engine so the figures
// are the stream's own: reply latency (timestamps taken in the simulator)
// at 312500 Hz with two receivers, packets answered per second when the
// simulator sends as fast as the replies come, heap allocations per packet
// on the stream thread and the receive worker (counted by a replaced
// operator new), and the CPU time of both threads. Then the reply latency
// while two IQ writers are kept busy (their recordings restarted over and
// over under their locks, as the recorder does), without and with a
// control-thread loop calling setPreampCorrect, side by side: the setter
// must not hold up the stream. The simulated radio is a host of its own
// behind a tap link, as on a real network. Beside it, the same exchange
// against a bare UDP echo thread: the floor that the link and the simulator
// set. Last, the full device engine in the stream, recording and playing
// voice messages, beside the bare echo paced the same way.
//
// Run inside the test namespace: scripts/netns-run build/bench/bench_kalyx2_stream [seconds] [--stacks]
// With --stacks the call stack of each distinct allocation counted on the
// watched threads is printed once to stderr (resolve the frames with
// addr2line -C -f -e build/bench/bench_kalyx2_stream).
// The last run (the full engine) prints the ids of its stream thread and
// receive worker, for strace -f checks on them.
#include "Control/driver/Stream/StreamKalyx2.h"

#include "Bridge.h"
#include "Common.h"
#include "DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "Kalyx2Rates.h"
#include "Options/Options.h"
#include "ThreadPoolImpl.h"
#include "voiceRecorder.h"

#include "IQFile.h"
#include "NetTestTools.h"
#include "SimRadio.h"
#include "SimStream.h"
#include "TestStreamEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <execinfo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_watched[2];
std::atomic<unsigned long long> g_allocations{0};
std::atomic<unsigned long long> g_allocationsBy[2]; // per watched thread

long threadId()
{
    static thread_local const long id = static_cast<long>(::syscall(SYS_gettid));
    return id;
}

// The stacks printed so far (by a hash of their frames), for --stacks.
std::atomic<bool> g_printStacks{false};
constexpr int maxStacks = 32;
std::atomic<unsigned long long> g_stackHashes[maxStacks];
std::atomic<int> g_stackCount{0};

// Prints the caller's stack once per distinct stack. Uses no heap: the
// frames go to a buffer on the stack and straight to the file descriptor.
void printStackOnce(int watched)
{
    static thread_local bool inside = false;
    if (inside)
        return;
    inside = true;
    void* frames[48];
    const int n = ::backtrace(frames, 48);
    unsigned long long hash = 1469598103934665603ull;
    for (int i = 0; i < n; ++i)
        hash = (hash ^ reinterpret_cast<unsigned long long>(frames[i])) * 1099511628211ull;
    bool known = false;
    const int count = std::min(g_stackCount.load(), maxStacks);
    for (int i = 0; i < count && !known; ++i)
        known = g_stackHashes[i].load() == hash;
    if (!known) {
        const int slot = g_stackCount.fetch_add(1);
        if (slot < maxStacks) {
            g_stackHashes[slot].store(hash);
            char line[96];
            const int len = std::snprintf(line, sizeof line, "\nallocation on the %s:\n",
                                          watched == 0 ? "stream thread" : "receive worker");
            ::write(2, line, size_t(len));
            ::backtrace_symbols_fd(frames + 2, n - 2, 2); // without this function and operator new
        }
    }
    inside = false;
}

void countAllocation()
{
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    const long self = threadId();
    for (int i = 0; i < 2; ++i) {
        if (g_watched[i].load(std::memory_order_relaxed) == self) {
            g_allocations.fetch_add(1, std::memory_order_relaxed);
            g_allocationsBy[i].fetch_add(1, std::memory_order_relaxed);
            if (g_printStacks.load(std::memory_order_relaxed))
                printStackOnce(i);
        }
    }
}

// CPU time of a thread of this process so far.
double threadCpuSeconds(long tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(0).toDouble() / 1e9;
}

// Keeps a writer busy as the recorder does: its recording restarted over
// and over, each time under the writer's lock.
class BusyWriter
{
public:
    BusyWriter(StreamKalyx2::IQWriter writer, const QString& folder) : m_writer(std::move(writer))
    {
        m_thread = std::thread([this, folder] {
            int n = 0;
            while (!m_quit.load()) {
                {
                    std::lock_guard<std::recursive_mutex> lock(m_writer.mutex());
                    zq::file::IQFile* f = m_writer.get();
                    f->close();
                    f->open(QStringLiteral("%1/rec%2.wav").arg(folder).arg(n++ % 4));
                }
                m_restarts.fetch_add(1);
                QThread::msleep(1);
            }
        });
    }
    ~BusyWriter()
    {
        m_quit.store(true);
        m_thread.join();
        std::lock_guard<std::recursive_mutex> lock(m_writer.mutex());
        m_writer.get()->close();
    }
    unsigned long restarts() const { return m_restarts.load(); }

private:
    StreamKalyx2::IQWriter m_writer;
    std::atomic<bool> m_quit{false};
    std::atomic<unsigned long> m_restarts{0};
    std::thread m_thread;
};

// A bare echo on the host's address and port: receive, send back, nothing else.
class Echo
{
public:
    explicit Echo(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        m_thread = std::thread([this] {
            char buffer[2048];
            pollfd p{m_fd, POLLIN, 0};
            while (!m_quit.load()) {
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                sockaddr_in from{};
                socklen_t n = sizeof from;
                const ssize_t size = ::recvfrom(m_fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                                reinterpret_cast<sockaddr*>(&from), &n);
                if (size > 0)
                    ::sendto(m_fd, buffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&from), n);
            }
        });
    }
    ~Echo()
    {
        m_quit.store(true);
        m_thread.join();
        ::close(m_fd);
    }

private:
    int m_fd = -1;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// The device engine behind the stream, with the threads that call it noted.
class EngineProbe : public StreamEngineAbstract
{
public:
    explicit EngineProbe(DspKalyx2& dsp) : m_dsp(dsp) {}
    bool processRx(Samples* rx, Samples& audio, unsigned int unused, unsigned int count) override
    {
        rxThread.store(threadId(), std::memory_order_relaxed);
        return m_dsp.processRx(rx, audio, unused, count);
    }
    bool processTx(TxSamples& in, TxSamples& out) override
    {
        txThread.store(threadId(), std::memory_order_relaxed);
        return m_dsp.processTx(in, out);
    }
    void processBs(Samples& frame) override { m_dsp.processBs(frame); }

    std::atomic<long> rxThread{0}, txThread{0};

private:
    DspKalyx2& m_dsp;
};

void printLatency(const char* what, const SimStream::Latency& l, double seconds, quint64 answered)
{
    std::printf("%-48s p50 %7.1f us  p99 %7.1f us  max %8.1f us  (%llu replies, %.0f per second)\n", what, l.p50Us,
                l.p99Us, l.maxUs, static_cast<unsigned long long>(l.count), double(answered) / seconds);
}

} // namespace

void* operator new(std::size_t n)
{
    countAllocation();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    countAllocation();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv)
{
    nettest::enterOwnNamespace();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the engine reads its options from widgets
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvos2Bench"));
    double seconds = 5.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stacks") == 0)
            g_printStacks.store(true);
        else
            seconds = std::atof(argv[i]);
    }
    if (g_printStacks.load()) {
        void* frames[4];
        ::backtrace(frames, 4); // loads the unwinder now, not inside a counted allocation
    }
    const quint16 port = 50002;
    SimRadio::Config rc;
    rc.port = port - 1;
    SimRadioNode node(1, rc);
    if (!node.isUp()) {
        std::fprintf(stderr, "no simulated radio host: %s (run inside scripts/netns-run)\n", qPrintable(node.error()));
        return 1;
    }
    const QHostAddress radio = node.radioAddress();

    TestStreamEngine dsp;
    StreamKalyx2 stream(&dsp);
    SimStream::Config c;
    c.port = port;
    c.rateIndex = 3;
    c.receivers = 2;
    c.toneOffsetHz = 12000;
    c.address = radio;
    c.host = node.hostAddress();
    SimStream sim(c);
    bool bound = false;
    QMetaObject::invokeMethod(
        node.operator->(), [&sim, &bound] { bound = sim.bind(); }, Qt::BlockingQueuedConnection);
    if (!bound || !stream.open(port, radio)) {
        std::fprintf(stderr, "cannot bind the stream sockets (run inside scripts/netns-run)\n");
        return 1;
    }
    std::printf("stream at 312500 Hz, 2 receivers, %.1f s per run, recording test engine\n", seconds);

    // 1. Paced by the rate, as the radio sends: latency, allocations, CPU.
    sim.start(3, 2);
    QThread::msleep(300); // warm up; the threads are known after their first packets
    sim.setTransmit(true);
    QThread::msleep(100);
    sim.setTransmit(false);
    QThread::msleep(50);
    const long streamThread = dsp.txThread.load();
    const long workerThread = dsp.rxThread.load();
    g_watched[0].store(streamThread);
    g_watched[1].store(workerThread);
    sim.resetStats();
    const double cpuStream0 = threadCpuSeconds(streamThread);
    const double cpuWorker0 = threadCpuSeconds(workerThread);
    g_allocations.store(0);
    g_counting.store(true);
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    g_counting.store(false);
    const double cpuStream = threadCpuSeconds(streamThread) - cpuStream0;
    const double cpuWorker = threadCpuSeconds(workerThread) - cpuWorker0;
    sim.stop();
    QThread::msleep(100);
    const SimStream::Stats paced = sim.stats();
    printLatency("reply latency, paced by the rate:", sim.latency(), seconds, paced.rxAnswered);
    std::printf("%-48s %llu of %llu answered, %llu problems\n", "replies:",
                static_cast<unsigned long long>(paced.rxAnswered), static_cast<unsigned long long>(paced.rxSent),
                static_cast<unsigned long long>(paced.badLength + paced.badHeader + paced.unknownSequence
                                                + paced.repeatedReply + paced.outstanding));
    for (const QString& p : sim.problems())
        std::printf("%-48s %s\n", "problem:", qPrintable(p));
    std::printf("%-48s %.4f (%llu allocations, %llu packets)\n", "heap allocations per packet:",
                paced.rxSent ? double(g_allocations.load()) / double(paced.rxSent) : 0.0,
                static_cast<unsigned long long>(g_allocations.load()),
                static_cast<unsigned long long>(paced.rxSent));
    std::printf("%-48s stream thread %.1f ms (%.2f %%), receive worker %.1f ms (%.2f %%)\n", "CPU time:",
                cpuStream * 1e3, 100.0 * cpuStream / seconds, cpuWorker * 1e3, 100.0 * cpuWorker / seconds);

    // 2. Two busy IQ writers, without and with a setter loop on this
    //    (the control) thread, paced by the rate.
    {
        QTemporaryDir folder;
        auto w0 = zq::memory::make_safe_ptr<zq::file::IQFile>();
        auto w1 = zq::memory::make_safe_ptr<zq::file::IQFile>();
        stream.setWriterIQ({w0, w1});
        QDir().mkpath(folder.filePath(QStringLiteral("w0")));
        QDir().mkpath(folder.filePath(QStringLiteral("w1")));
        BusyWriter busy0(w0, folder.filePath(QStringLiteral("w0")));
        BusyWriter busy1(w1, folder.filePath(QStringLiteral("w1")));
        SimStream::Latency latency[2];
        quint64 answered[2] = {}, sent[2] = {};
        unsigned long long calls = 0;
        for (int loop = 0; loop < 2; ++loop) {
            sim.resetStats();
            sim.start(3, 2);
            QElapsedTimer t;
            t.start();
            if (loop == 0) {
                QThread::msleep(static_cast<unsigned long>(seconds * 1000));
            } else {
                while (t.elapsed() < qint64(seconds * 1000)) {
                    stream.setPreampCorrect((calls++ % 2) ? 0.0 : 0.5);
                    QThread::usleep(50);
                }
            }
            sim.stop();
            QThread::msleep(100);
            latency[loop] = sim.latency();
            answered[loop] = sim.stats().rxAnswered;
            sent[loop] = sim.stats().rxSent;
        }
        std::printf("%-48s %s\n", "reply latency, two IQ writers busy:", "");
        std::printf("  %-46s p50 %7.1f us  p99 %7.1f us  max %8.1f us  (%llu of %llu answered)\n",
                    "without a setter loop", latency[0].p50Us, latency[0].p99Us, latency[0].maxUs,
                    static_cast<unsigned long long>(answered[0]), static_cast<unsigned long long>(sent[0]));
        std::printf("  %-46s p50 %7.1f us  p99 %7.1f us  max %8.1f us  (%llu of %llu answered)\n",
                    qPrintable(QStringLiteral("with setPreampCorrect in a loop (%1 calls)").arg(calls)),
                    latency[1].p50Us, latency[1].p99Us, latency[1].maxUs, static_cast<unsigned long long>(answered[1]),
                    static_cast<unsigned long long>(sent[1]));
        std::printf("  %-46s %lu and %lu\n", "recordings restarted under the writer locks:", busy0.restarts(),
                    busy1.restarts());
        stream.setWriterIQ({});
    }

    // 3. As fast as the replies come (four in flight): throughput.
    c.pacing = SimStream::Pacing::Replies;
    c.window = 4;
    sim.setConfig(c);
    sim.resetStats();
    sim.start(3, 2);
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    sim.stop();
    QThread::msleep(100);
    const SimStream::Stats fast = sim.stats();
    printLatency("reply latency, paced by the replies:", sim.latency(), seconds, fast.rxAnswered);
    stream.close();

    // 4. The same exchange against a bare echo.
    {
        Echo echo(port);
        sim.resetStats();
        sim.start(3, 2);
        sim.setTransmit(true);
        QThread::msleep(static_cast<unsigned long>(seconds * 1000));
        sim.stop();
        QThread::msleep(100);
        const SimStream::Stats e = sim.stats();
        printLatency("reference: bare UDP echo, paced by replies:", sim.latency(), seconds, e.rxAnswered);
    }

    // 5. The full device engine behind the stream, paced by the rate, with
    //    receiver 0 recording a voice message; beside it the bare echo paced
    //    the same way in the same run.
    {
        c.pacing = SimStream::Pacing::Rate;
        c.toneOffsetHz = 1000;
        sim.setConfig(c);
        QTemporaryDir settings;
        qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
        QDir().mkpath(Common::settingsPath() + QStringLiteral("/voice"));
        tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(2, 256));
        auto functions = std::make_shared<FunctionsKalyx2>();
        functions->setCurrentSampleRateRX(312500.0);
        Options options;
        options.cbSampleRate->setCurrentIndex(kalyx2::sampleRateList.indexOf(312500.0));
        BridgeAbstract& bridge = *Bridge::instance();
        DspKalyx2 dsp(2, pool, bridge.signalAnalyzer(), bridge, &options, functions);
        for (unsigned r = 0; r < 2; ++r) {
            dsp.setMode(r, 0, DeviceFunctionsAbstract::USB, true);
            dsp.setBandFilter(r, 0, 100.0, 2900.0);
        }
        auto voice0 = std::make_shared<voiceRecorder>(0);
        auto voice1 = std::make_shared<voiceRecorder>(1);
        voice0->open();
        voice1->open();
        dsp.setVoices({voice0, voice1});
        dsp.Start(true);
        EngineProbe probe(dsp);
        StreamKalyx2 full(&probe);
        if (!full.open(port, radio)) {
            std::fprintf(stderr, "cannot bind the stream socket for the full engine\n");
            return 1;
        }
        sim.resetStats();
        sim.start(3, 2);
        QThread::msleep(500); // the receivers settle; the worker is known after its first packets
        sim.setTransmit(true); // the stream thread is known after its first transmit request
        QThread::msleep(100);
        sim.setTransmit(false);
        QThread::msleep(50);
        // Transceiver 1's message (receiver 1's audio) plays as the transmit
        // source while receiver 0 records: both file paths are busy.
        voice1->onRec(true);
        QThread::msleep(static_cast<unsigned long>((seconds + 1.0) * 1000));
        voice1->onRec(false);
        dsp.setActiveTransmitter(1, true);
        dsp.setRxTxMode(true, false); // transceiver 1 transmits: the play is the stream thread's
        voice1->onPlay(true);
        voice0->onRec(true);
        sim.setTransmit(true);
        const long worker = probe.rxThread.load();
        const long streamThread2 = probe.txThread.load();
        g_watched[0].store(streamThread2);
        g_watched[1].store(worker);
        std::printf("%-48s stream thread %ld, receive worker %ld, pid %ld\n", "full engine threads:", streamThread2,
                    worker, static_cast<long>(::getpid()));
        std::fflush(stdout);
        sim.resetStats();
        const double cpuS0 = threadCpuSeconds(streamThread2), cpuW0 = threadCpuSeconds(worker);
        g_allocations.store(0);
        g_allocationsBy[0].store(0);
        g_allocationsBy[1].store(0);
        g_counting.store(true);
        QThread::msleep(static_cast<unsigned long>(seconds * 1000));
        g_counting.store(false);
        const double cpuS = threadCpuSeconds(streamThread2) - cpuS0, cpuW = threadCpuSeconds(worker) - cpuW0;
        sim.stop();
        QThread::msleep(100);
        const SimStream::Stats engine = sim.stats();
        const SimStream::Latency engineLatency = sim.latency();
        const bool played = voice1->isPlay();
        voice1->Stop();
        voice0->onRec(false);
        full.close();
        dsp.Start(false);

        Echo echo(port);
        sim.resetStats();
        sim.start(3, 2);
        sim.setTransmit(true);
        QThread::msleep(static_cast<unsigned long>(seconds * 1000));
        sim.stop();
        QThread::msleep(100);
        const SimStream::Latency echoLatency = sim.latency();
        const quint64 echoAnswered = sim.stats().rxAnswered;

        std::printf("\nfull engine (DspKalyx2, 312500 Hz, 2 receivers, USB, recording and playing voice), transmit requests on, paced by the rate:\n");
        std::printf("  %-30s %10s %10s %10s %12s\n", "", "p50 us", "p99 us", "max us", "replies/s");
        std::printf("  %-30s %10.1f %10.1f %10.1f %12.0f\n", "full engine", engineLatency.p50Us, engineLatency.p99Us,
                    engineLatency.maxUs, double(engine.rxAnswered) / seconds);
        std::printf("  %-30s %10.1f %10.1f %10.1f %12.0f\n", "bare UDP echo", echoLatency.p50Us, echoLatency.p99Us,
                    echoLatency.maxUs, double(echoAnswered) / seconds);
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("  %-30s %10.2f %10.2f %10.2f\n", "ratio", ratio(engineLatency.p50Us, echoLatency.p50Us),
                    ratio(engineLatency.p99Us, echoLatency.p99Us), ratio(engineLatency.maxUs, echoLatency.maxUs));
        std::printf("  %-30s %llu of %llu answered, %llu with audio, %llu problems\n", "replies:",
                    static_cast<unsigned long long>(engine.rxAnswered), static_cast<unsigned long long>(engine.rxSent),
                    static_cast<unsigned long long>(engine.rxFull),
                    static_cast<unsigned long long>(engine.badLength + engine.badHeader + engine.unknownSequence
                                                    + engine.repeatedReply + engine.outstanding));
        std::printf("  %-30s stream thread %.2f %%, receive worker %.2f %%\n", "CPU:", 100.0 * cpuS / seconds,
                    100.0 * cpuW / seconds);
        std::printf("  %-30s %.4f (%llu allocations: stream thread %llu, receive worker %llu; %llu packets)\n",
                    "allocations per packet:",
                    engine.rxSent + engine.txSent
                        ? double(g_allocations.load()) / double(engine.rxSent + engine.txSent)
                        : 0.0,
                    static_cast<unsigned long long>(g_allocations.load()),
                    static_cast<unsigned long long>(g_allocationsBy[0].load()),
                    static_cast<unsigned long long>(g_allocationsBy[1].load()),
                    static_cast<unsigned long long>(engine.rxSent + engine.txSent));
        std::printf("  %-30s %lld bytes recorded, %lu blocks dropped; playback %s\n", "voice messages:",
                    static_cast<long long>(QFileInfo(voice0->fileName()).size()), voice0->droppedBlocks(),
                    played ? "still running at the end" : "ended early");
    }
    return 0;
}
