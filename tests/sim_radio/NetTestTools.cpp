#include "NetTestTools.h"

#include <QNetworkInterface>
#include <QProcess>

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace nettest {

bool enterOwnNamespace()
{
    if (qEnvironmentVariable("NETNS_RUN_INSIDE") != QLatin1String("1"))
        return false;
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    ::close(fd);
    return up;
}

bool insidePrivateNamespace(QString* why)
{
    if (qEnvironmentVariable("NETNS_RUN_INSIDE") != QLatin1String("1")) {
        if (why)
            *why = QStringLiteral("not run inside scripts/netns-run");
        return false;
    }
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsLoopBack)) {
            if (why)
                *why = QStringLiteral("the namespace already has interface %1").arg(iface.name());
            return false;
        }
    }
    return true;
}

bool ip(const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"), arguments);
    const bool finished = process.waitForFinished(10000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

int openTap(const QString& name, QString* error)
{
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("/dev/net/tun: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    ifr.ifr_flags = IFF_TAP | IFF_NO_PI;
    const QByteArray n = name.toLatin1();
    std::strncpy(ifr.ifr_name, n.constData(), IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &ifr) < 0) {
        if (error)
            *error = QStringLiteral("TUNSETIFF %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// Each end of a link has a fixed Ethernet address, and each knows the
// other's from the start (a permanent neighbour entry): no address
// resolution runs when the first datagram goes out. While it runs, the
// kernel holds the first datagrams back and sends them when the answer
// comes, and a datagram sent in that moment could overtake them. The radio's
// stream numbers its packets, and one packet out of order loses a whole run
// of them by design, which a test would then count as the program's loss.
const QString hostMac = QStringLiteral("02:54:00:00:00:01");
const QString farMac = QStringLiteral("02:54:00:00:00:02");

QString addressOf(const QString& cidr)
{
    return cidr.section(QLatin1Char('/'), 0, 0);
}

bool configure(const QString& name, const QString& mac, const QStringList& cidrs, const QStringList& peerCidrs,
               const QString& peerMac, QString* error)
{
    QString out;
    if (!ip({"link", "set", "dev", name, "address", mac}, &out)) {
        *error = out;
        return false;
    }
    for (int i = 0; i < cidrs.size(); ++i) {
        QStringList args{"addr", "add", cidrs.at(i)};
        if (i == 0)
            args << "brd" << "+";
        args << "dev" << name;
        if (!ip(args, &out)) {
            *error = out;
            return false;
        }
    }
    if (!ip({"link", "set", name, "up"}, &out)) {
        *error = out;
        return false;
    }
    for (const QString& peer : peerCidrs) {
        if (!ip({"neigh", "replace", addressOf(peer), "lladdr", peerMac, "dev", name, "nud", "permanent"}, &out)) {
            *error = out;
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// The frames from the far host on their way, each with the time it is due
// at this host's side (steady clock, ns); frames due at the same time leave
// in the order they came.
struct Shaper
{
    mutable std::mutex mutex;
    LinkImpairment impairment;
    LinkCounts counts;
    std::mt19937 random{1};
    std::multimap<std::int64_t, std::string> pending;
    std::int64_t lastDue = 0; // of the last frame kept in order

    static std::int64_t now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

    // One frame from the far host: queued (once or twice) or lost.
    void take(const char* frame, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++counts.frames;
        const LinkImpairment& im = impairment;
        const std::int64_t t = now();
        if (im.none() && pending.empty()) {
            pending.emplace(t, std::string(frame, size));
            return;
        }
        if (uniform() * 100.0 < im.lossPercent) {
            ++counts.lost;
            return;
        }
        const int copies = uniform() * 100.0 < im.duplicatePercent ? 2 : 1;
        counts.duplicated += static_cast<std::uint64_t>(copies - 1);
        const auto delay = static_cast<std::int64_t>((im.delayMs + im.jitterMs * uniform()) * 1e6);
        std::int64_t due = std::max(t + delay, lastDue);
        if (uniform() * 100.0 < im.reorderPercent) {
            ++counts.reordered;
            due = t + delay + static_cast<std::int64_t>(im.reorderHoldMs * 1e6);
        } else {
            lastDue = due;
        }
        for (int i = 0; i < copies; ++i)
            pending.emplace(due, std::string(frame, size));
    }

    // Writes what is due; returns the wait until the next frame is, or -1
    // when none waits.
    std::int64_t release(int fd)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::int64_t t = now();
        while (!pending.empty() && pending.begin()->first <= t) {
            const std::string& frame = pending.begin()->second;
            const ssize_t written = ::write(fd, frame.data(), frame.size());
            Q_UNUSED(written) // a frame the other side cannot take is lost, as on a wire
            pending.erase(pending.begin());
        }
        return pending.empty() ? -1 : pending.begin()->first - t;
    }
};

} // namespace

void TapLink::setImpairment(const LinkImpairment& impairment)
{
    auto* shaper = static_cast<Shaper*>(m_shaper);
    std::lock_guard<std::mutex> lock(shaper->mutex);
    shaper->impairment = impairment;
    shaper->random.seed(impairment.seed);
}

bool TapLink::setFarUp(bool up)
{
    return m_farFd >= 0 && ip({"link", "set", m_farInterface, up ? "up" : "down"});
}

LinkCounts TapLink::counts() const
{
    const auto* shaper = static_cast<const Shaper*>(m_shaper);
    std::lock_guard<std::mutex> lock(shaper->mutex);
    return shaper->counts;
}

TapLink::TapLink(const QString& hostInterface, const QString& hostCidr, const QString& farInterface,
                 const QStringList& farCidrs)
    : m_hostInterface(hostInterface)
    , m_farInterface(farInterface)
    , m_farCidrs(farCidrs)
    , m_shaper(new Shaper)
{
    // Interfaces are only ever made inside the test runner's own namespace.
    if (qEnvironmentVariable("NETNS_RUN_INSIDE") != QLatin1String("1")) {
        m_error = QStringLiteral("not run inside scripts/netns-run");
        return;
    }
    m_hostFd = openTap(hostInterface, &m_error);
    if (m_hostFd < 0)
        return;
    m_hostCidr = hostCidr;
    configure(hostInterface, hostMac, {hostCidr}, farCidrs, farMac, &m_error);
}

bool TapLink::enterNewNamespace()
{
    if (!hostIsUp())
        return false;
    if (::unshare(CLONE_NEWNET) != 0) {
        m_error = QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QString out;
    if (!ip({"link", "set", "lo", "up"}, &out)) {
        m_error = out;
        return false;
    }
    m_farFd = openTap(m_farInterface, &m_error);
    if (m_farFd < 0 || !configure(m_farInterface, farMac, m_farCidrs, {m_hostCidr}, hostMac, &m_error))
        return false;
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe failed");
        return false;
    }
    m_thread = new std::thread([this] { relay(); });
    return true;
}

void answerAtOnce()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void normalScheduling()
{
    sched_param param{};
    (void)pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

void TapLink::relay()
{
    // The link is the wire: a frame crosses it however busy the machine is.
    answerAtOnce();
    auto* shaper = static_cast<Shaper*>(m_shaper);
    char frame[65536];
    pollfd fds[3] = {{m_hostFd, POLLIN, 0}, {m_farFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    for (;;) {
        const std::int64_t wait = shaper->release(m_hostFd);
        timespec timeout{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
        if (::ppoll(fds, 3, wait < 0 ? nullptr : &timeout, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[2].revents)
            return;
        for (int side = 0; side < 2; ++side) {
            if (!(fds[side].revents & POLLIN))
                continue;
            const ssize_t n = ::read(fds[side].fd, frame, sizeof frame);
            if (n <= 0)
                continue;
            if (side == 1) {
                shaper->take(frame, static_cast<size_t>(n));
            } else {
                const ssize_t written = ::write(m_farFd, frame, static_cast<size_t>(n));
                Q_UNUSED(written) // a frame the other side cannot take is lost, as on a wire
            }
        }
    }
}

TapLink::~TapLink()
{
    if (m_thread) {
        const char stop = 1;
        const ssize_t written = ::write(m_stopPipe[1], &stop, 1);
        Q_UNUSED(written)
        auto* thread = static_cast<std::thread*>(m_thread);
        thread->join();
        delete thread;
    }
    for (int fd : {m_hostFd, m_farFd, m_stopPipe[0], m_stopPipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    delete static_cast<Shaper*>(m_shaper);
}

} // namespace nettest
