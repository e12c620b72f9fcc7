// How late CW key changes of a macro reach the radio while the machine is
// busy. Prints figures; never fails.
//
// The macro keyer (Kestrova::CwStateMachine) keys a text at 25 wpm on the
// process-wide 1 ms timer, whose thread asks for real-time scheduling; each
// key change goes, on that thread, into the command channel (UdpCmd2) as the
// device controller sends it: a 0x23 keyer word without waiting, time-out
// 40 ms. The simulated radio is a host of its own behind a private link
// (10.77.1.2); a packet socket on this side's interface takes every
// datagram that leaves for it with the kernel's time stamp, noted as the
// kernel hands it to the interface, within the sender's own send call.
// Meanwhile the main thread sends a drive setting every 25 ms, as the
// program's window does now and then, and one busy loop per processor runs
// at ordinary priority.
//
// The lateness of a key change is its arrival on the wire less the
// millisecond of the keyer's timeline it was due at. Two paths, alternated
// round by round in the same process: key changes that leave at once on
// the keyer's thread (what the channel does), and the same channel told to
// hand them to its own thread like every other request (what it did
// before). Each row: count, p50, p99 and maximum in ms.
//
// Run inside the test namespace:
//   scripts/netns-run build/bench/bench_cw_keying [rounds]
#include "Control/driver/CommandHeader.h"
#include "Control/driver/Kalyx2Codes.h"
#include "Control/driver/UdpCmd2.h"
#include "CwStateMachine.h"
#include "HighResTimer.h"
#include "NetTestTools.h"
#include "SimRadio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtEndian>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr quint16 port = 50001;
constexpr unsigned wpm = 25;
const char* const text = "CQ CQ DE TEST TEST K";

QByteArray wordDatagram(quint16 code, quint32 value)
{
    QByteArray payload(4, '\0');
    qToLittleEndian<quint32>(value, payload.data());
    return CommandHeader::application(code, 4).toDatagram(CommandHeader::size + 4, payload);
}

// One busy loop per processor at ordinary priority, for as long as it lives.
class Load
{
public:
    Load()
    {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~Load()
    {
        m_stop = true;
        for (auto& t : m_threads)
            t.join();
    }
    std::size_t threads() const { return m_threads.size(); }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The keyer datagrams that leave through one interface, with the kernel's
// time of each on the monotonic clock (ns) and its key-down bit.
class WireTap
{
public:
    struct Seen
    {
        qint64 ns;
        bool down;
    };

    explicit WireTap(const char* interface)
    {
        // Outgoing frames reach only the sockets that take every protocol.
        m_fd = ::socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ALL));
        if (m_fd < 0)
            return;
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        const int bytes = 8 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_ALL);
        at.sll_ifindex = static_cast<int>(if_nametoindex(interface));
        if (at.sll_ifindex == 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_thread = std::thread([this] { run(); });
    }
    ~WireTap()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isUp() const { return m_fd >= 0; }
    std::vector<Seen> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Seen> out;
        out.swap(m_seen);
        return out;
    }

private:
    void run()
    {
        char frame[2048];
        char control[256];
        while (!m_stop.load()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            sockaddr_ll from{};
            iovec io{frame, sizeof frame};
            msghdr m{};
            m.msg_name = &from;
            m.msg_namelen = sizeof from;
            m.msg_iov = &io;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(m_fd, &m, 0);
            if (n <= 0 || from.sll_pkttype != PACKET_OUTGOING || from.sll_protocol != htons(ETH_P_IP))
                continue;
            timespec stamp{};
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS)
                    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            if (stamp.tv_sec == 0 || n < 20)
                continue;
            const auto* ip = reinterpret_cast<const iphdr*>(frame);
            const int ipBytes = ip->ihl * 4;
            if (ip->version != 4 || ip->protocol != IPPROTO_UDP || n < ipBytes + 8 + 22)
                continue;
            const auto* udp = reinterpret_cast<const udphdr*>(frame + ipBytes);
            const uchar* d = reinterpret_cast<const uchar*>(frame + ipBytes + 8);
            if (ntohs(udp->dest) != port || d[0] != 1 || qFromLittleEndian<quint16>(d + 2) != kalyx2::code::keyer)
                continue;
            const bool down = (qFromLittleEndian<quint32>(d + 18) & (1u << 3)) != 0;
            timespec real{};
            timespec mono{};
            clock_gettime(CLOCK_REALTIME, &real);
            clock_gettime(CLOCK_MONOTONIC, &mono);
            const qint64 ageNs = (qint64(real.tv_sec) - stamp.tv_sec) * 1000000000LL + (real.tv_nsec - stamp.tv_nsec);
            const qint64 ns = qint64(mono.tv_sec) * 1000000000LL + mono.tv_nsec - ageNs;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back({ns, down});
        }
    }

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

struct Change
{
    qint64 dueNs;
    bool down;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char** argv)
{
    nettest::enterOwnNamespace();
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;

    SimRadio::Config rc;
    rc.port = port;
    SimRadioNode radio(1, rc);
    if (!radio.isUp()) {
        std::fprintf(stderr, "no simulated radio host: %s (run inside scripts/netns-run)\n", qPrintable(radio.error()));
        return 1;
    }
    WireTap wire("tl1h");
    if (!wire.isUp()) {
        std::fprintf(stderr, "cannot watch the radio's link (a packet socket needs CAP_NET_RAW)\n");
        return 1;
    }
    UdpCmd2 channel;
    if (!channel.Open(port, radio.radioAddress())) {
        std::fprintf(stderr, "cannot open the command channel on port %u\n", unsigned(port));
        return 1;
    }

    HighResTimer::instance()->open(1);
    Kestrova::CwStateMachine keyer;
    keyer.setWpm(wpm);
    keyer.setDelayBefore(10);
    keyer.setCurrentTrx(0);
    keyer.open();

    std::vector<Change> changes;
    changes.reserve(4096);
    std::atomic<int> policy{-1};
    std::atomic<bool> finished{false};
    QObject::connect(&keyer, &Kestrova::CwStateMachine::keyer, &keyer, [&](bool down) {
        if (policy.load() < 0) {
            sched_param param{};
            int p = -1;
            pthread_getschedparam(pthread_self(), &p, &param);
            policy = p;
        }
        changes.push_back({keyer.keyChangeNs(), down});
        QByteArray d = wordDatagram(kalyx2::code::keyer, down ? 1u << 3 : 0u);
        channel.Write(d, false, 40);
    }, Qt::DirectConnection);
    QObject::connect(&keyer, &Kestrova::CwStateMachine::finish, &keyer, [&](int) { finished = true; },
                     Qt::DirectConnection);

    // The window's settings now and then, on the main thread.
    quint32 drive = 0;
    QTimer settings;
    QObject::connect(&settings, &QTimer::timeout, [&] {
        QByteArray d = wordDatagram(kalyx2::code::drive, drive++ & 0xFF);
        channel.Write(d, false, 40);
    });
    settings.start(25);

    std::vector<double> late[2]; // [0] queued hand-over, [1] at once; ms
    int missing[2] = {0, 0};
    std::size_t loadThreads = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const int path = (round % 2 == 0) ? k : 1 - k;
            channel.setKeyChangesLeaveAtOnce(path == 1);
            wire.take();
            changes.clear();
            finished = false;
            {
                Load load;
                loadThreads = load.threads();
                QElapsedTimer bound;
                bound.start();
                keyer.send(QString::fromLatin1(text));
                while (!finished.load() && bound.elapsed() < 180000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                // The last key-up's datagram and the settings' replies.
                const qint64 end = bound.elapsed() + 200;
                while (bound.elapsed() < end)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            // The key states on the wire in order; a resend repeats the
            // state before it and is not a change.
            std::vector<qint64> arrivals;
            int last = -1;
            for (const WireTap::Seen& seen : wire.take()) {
                if (int(seen.down) == last)
                    continue;
                last = int(seen.down);
                arrivals.push_back(seen.ns);
            }
            const std::size_t n = std::min(arrivals.size(), changes.size());
            missing[path] += int(std::max(arrivals.size(), changes.size()) - n);
            for (std::size_t i = 0; i < n; ++i)
                late[path].push_back(double(arrivals[i] - changes[i].dueNs) / 1e6);
        }
    }
    settings.stop();

    const int p = policy.load();
    std::printf("CW macro \"%s\" at %u wpm, %d rounds per path, %zu busy loops at ordinary priority on %u processors\n",
                text, wpm, rounds, loadThreads, std::max(1u, std::thread::hardware_concurrency()));
    std::printf("keyer's tick thread: %s\n",
                p == SCHED_FIFO ? "real-time FIFO" : p == SCHED_RR ? "real-time round robin" : "ordinary (no real-time right)");
    std::printf("lateness of each key change on the wire (kernel arrival time) against the keyer's grid, ms:\n");
    const char* names[2] = {"queued hand-over (before)", "at once on the keyer's thread"};
    for (int path : {0, 1}) {
        const std::vector<double>& v = late[path];
        std::printf("key change %-31s n %zu p50 %.3f p99 %.3f max %.3f ms%s\n", names[path], v.size(),
                    percentile(v, 0.5), percentile(v, 0.99), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()),
                    missing[path] ? qPrintable(QString("  (%1 unmatched)").arg(missing[path])) : "");
    }
    keyer.close();
    channel.Close();
    HighResTimer::instance()->close();
    return 0;
}
