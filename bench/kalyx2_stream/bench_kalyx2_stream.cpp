// The sample stream under load, against the stream side of the simulated
// radio on loopback, with a stand-in engine so the figures are the stream's
// own: reply latency (timestamps taken in the simulator) at 312500 Hz with
// two receivers, packets answered per second when the simulator sends as
// fast as the replies come, heap allocations per packet on the stream
// thread and the receive worker (counted by a replaced operator new), and
// the CPU time of both threads. The simulated radio is a host of its own
// behind a tap link, as on a real network. Beside it, the same exchange
// against a bare UDP echo thread: the floor that the link and the simulator
// set.
//
// Run inside the test namespace: scripts/netns-run build/bench/bench_kalyx2_stream [seconds]
#include "Control/driver/Stream/StreamKalyx2.h"

#include "DspKalyx2.h"
#include "NetTestTools.h"
#include "SimRadio.h"
#include "SimStream.h"

#include <QCoreApplication>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<pthread_t> g_watched[2];
std::atomic<unsigned long long> g_allocations{0};

void countAllocation()
{
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    const pthread_t self = pthread_self();
    for (auto& w : g_watched)
        if (pthread_equal(w.load(std::memory_order_relaxed), self))
            g_allocations.fetch_add(1, std::memory_order_relaxed);
}

double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return 0;
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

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

void printLatency(const char* what, const SimStream::Latency& l, double seconds, quint64 answered)
{
    std::printf("%-44s p50 %7.1f us  p99 %7.1f us  max %8.1f us  (%llu replies, %.0f per second)\n", what, l.p50Us,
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
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const quint16 port = 50002;
    SimRadio::Config rc;
    rc.port = port - 1;
    SimRadioNode node(1, rc);
    if (!node.isUp()) {
        std::fprintf(stderr, "no simulated radio host: %s (run inside scripts/netns-run)\n", qPrintable(node.error()));
        return 1;
    }
    const QHostAddress radio = node.radioAddress();

    DspKalyx2 dsp;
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
    std::printf("stream at 312500 Hz, 2 receivers, %.1f s per run, stand-in engine\n", seconds);

    // 1. Paced by the rate, as the radio sends: latency, allocations, CPU.
    sim.start(3, 2);
    QThread::msleep(300); // warm up; the threads are known after their first packets
    sim.setTransmit(true);
    QThread::msleep(100);
    sim.setTransmit(false);
    QThread::msleep(50);
    const pthread_t streamThread = dsp.txThread.load();
    const pthread_t workerThread = dsp.rxThread.load();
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
    std::printf("%-44s %llu of %llu answered, %llu problems\n", "replies:",
                static_cast<unsigned long long>(paced.rxAnswered), static_cast<unsigned long long>(paced.rxSent),
                static_cast<unsigned long long>(paced.badLength + paced.badHeader + paced.unknownSequence
                                                + paced.repeatedReply + paced.outstanding));
    for (const QString& p : sim.problems())
        std::printf("%-44s %s\n", "problem:", qPrintable(p));
    std::printf("%-44s %.4f (%llu allocations, %llu packets)\n", "heap allocations per packet:",
                paced.rxSent ? double(g_allocations.load()) / double(paced.rxSent) : 0.0,
                static_cast<unsigned long long>(g_allocations.load()),
                static_cast<unsigned long long>(paced.rxSent));
    std::printf("%-44s stream thread %.1f ms (%.2f %%), receive worker %.1f ms (%.2f %%)\n", "CPU time:",
                cpuStream * 1e3, 100.0 * cpuStream / seconds, cpuWorker * 1e3, 100.0 * cpuWorker / seconds);

    // 2. As fast as the replies come (four in flight): throughput.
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

    // 3. The same exchange against a bare echo.
    {
        Echo echo(port);
        sim.resetStats();
        sim.start(3, 2);
        QThread::msleep(static_cast<unsigned long>(seconds * 1000));
        sim.stop();
        QThread::msleep(100);
        const SimStream::Stats e = sim.stats();
        printLatency("reference: bare UDP echo, paced by replies:", sim.latency(), seconds, e.rxAnswered);
    }
    return 0;
}
