// The 1 ms HighResTimer beside the least a 1 ms tick can cost here: a bare
// thread that sleeps to absolute deadlines of the monotonic clock with
// clock_nanosleep and calls one function each time. Both run one empty
// callback for the same time, in alternating rounds, so a load on the
// machine falls on both alike. Per side: the ticking thread's CPU per tick
// (its on-CPU time from schedstat, in ns), its share of a core, and the
// intervals between callbacks. Then the timer open with nothing asking for
// ticks: its thread's CPU and wake-ups over the same time.
//   build/bench/bench_timer [seconds per round]   (default 3; 3 rounds)
#include "HighResTimer.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long currentTid()
{
    return static_cast<long>(syscall(SYS_gettid));
}

// On-CPU nanoseconds and voluntary context switches of one thread.
struct ThreadCost
{
    unsigned long long ns = 0;
    long long wakeUps = 0;
};

ThreadCost threadCost(long tid)
{
    ThreadCost cost;
    QFile schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (schedstat.open(QIODevice::ReadOnly))
        cost.ns = schedstat.readAll().split(' ').value(0).toULongLong();
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                cost.wakeUps = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return cost;
}

struct Round
{
    double nsPerTick = 0.0;
    double percent = 0.0;
    double p50 = 0.0;
    double p99 = 0.0;
    std::size_t ticks = 0;
};

// The callback both sides call: records when it ran.
struct Recorder
{
    std::atomic<long> tid{0};
    std::mutex mutex;
    std::vector<Clock::time_point> at;
    void operator()()
    {
        if (tid.load(std::memory_order_relaxed) == 0)
            tid.store(currentTid());
        std::lock_guard<std::mutex> lock(mutex);
        at.push_back(Clock::now());
    }
};

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())))];
}

// Runs `start`, waits until the callback has named its thread, measures that
// thread for `seconds`, then runs `stop`.
Round measure(Recorder& recorder, int seconds, const std::function<void()>& start, const std::function<void()>& stop)
{
    recorder.at.clear();
    recorder.at.reserve(std::size_t(seconds) * 1100 + 100);
    recorder.tid.store(0);
    start();
    while (recorder.tid.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long tid = recorder.tid.load();
    std::size_t first = 0;
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        first = recorder.at.size();
    }
    const ThreadCost before = threadCost(tid);
    const Clock::time_point t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const ThreadCost after = threadCost(tid);
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    std::size_t last = 0;
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        last = recorder.at.size();
    }
    stop();
    Round r;
    r.ticks = last - first;
    const double ns = double(after.ns - before.ns);
    r.nsPerTick = r.ticks ? ns / double(r.ticks) : 0.0;
    r.percent = 100.0 * ns / 1e9 / elapsed;
    std::vector<double> intervals;
    for (std::size_t i = first + 1; i < last; ++i)
        intervals.push_back(std::chrono::duration<double, std::milli>(recorder.at[i] - recorder.at[i - 1]).count());
    r.p50 = percentile(intervals, 0.50);
    r.p99 = percentile(intervals, 0.99);
    return r;
}

// The reference: a thread that sleeps to absolute 1 ms deadlines and calls
// the function, restarting from now when it wakes more than a tick late.
class BareLoop
{
public:
    void start(std::function<void()> fn)
    {
        m_stop.store(false);
        m_thread = std::thread([this, fn] {
            timespec deadline{};
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            for (;;) {
                deadline.tv_nsec += 1000000L;
                if (deadline.tv_nsec >= 1000000000L) {
                    deadline.tv_nsec -= 1000000000L;
                    ++deadline.tv_sec;
                }
                while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
                }
                if (m_stop.load(std::memory_order_acquire))
                    return;
                fn();
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec > deadline.tv_nsec + 1000000L))
                    deadline = now;
            }
        });
    }
    void stop()
    {
        m_stop.store(true, std::memory_order_release);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double median(std::vector<double> v)
{
    return percentile(std::move(v), 0.5);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    constexpr int rounds = 3;
    std::printf("1 ms tick, one empty callback, %d rounds of %d s, the two taking turns\n", rounds, seconds);

    Recorder ours;
    Recorder bare;
    std::vector<double> oursNs, bareNs, oursPct, barePct, oursP50, bareP50, oursP99, bareP99;
    for (int round = 0; round < rounds; ++round) {
        HighResTimer timer;
        timer.attach([&ours] { ours(); });
        const Round a = measure(ours, seconds, [&] { timer.open(1); }, [&] { timer.close(); });
        BareLoop loop;
        const Round b = measure(bare, seconds, [&] { loop.start([&bare] { bare(); }); }, [&] { loop.stop(); });
        std::printf("  round %d: HighResTimer %7.0f ns/tick %5.2f %% (%zu ticks, p50 %.3f p99 %.3f ms)   "
                    "clock_nanosleep loop %7.0f ns/tick %5.2f %% (%zu ticks, p50 %.3f p99 %.3f ms)\n",
                    round + 1, a.nsPerTick, a.percent, a.ticks, a.p50, a.p99, b.nsPerTick, b.percent, b.ticks,
                    b.p50, b.p99);
        oursNs.push_back(a.nsPerTick);
        bareNs.push_back(b.nsPerTick);
        oursPct.push_back(a.percent);
        barePct.push_back(b.percent);
        oursP50.push_back(a.p50);
        bareP50.push_back(b.p50);
        oursP99.push_back(a.p99);
        bareP99.push_back(b.p99);
    }
    std::printf("median: tick cost HighResTimer %.0f ns  clock_nanosleep loop %.0f ns\n", median(oursNs), median(bareNs));
    std::printf("median: share of a core HighResTimer %.2f %%  clock_nanosleep loop %.2f %%\n", median(oursPct),
                median(barePct));
    std::printf("median: interval p50 HighResTimer %.3f ms  clock_nanosleep loop %.3f ms\n", median(oursP50),
                median(bareP50));
    std::printf("median: interval p99 HighResTimer %.3f ms  clock_nanosleep loop %.3f ms\n", median(oursP99),
                median(bareP99));

    // At rest: open, with a callback that only runs on request, and no request.
    {
        HighResTimer timer;
        timer.setObjectName(QStringLiteral("bench-rest"));
        std::atomic<long> tid{0};
        timer.attachOnDemand([&tid] {
            if (tid.load() == 0)
                tid.store(currentTid());
        });
        timer.open(1);
        // Ask once, to learn the thread, then let it rest.
        timer.requestTicks();
        while (tid.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        timer.releaseTicks();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const ThreadCost before = threadCost(tid.load());
        const Clock::time_point t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const ThreadCost after = threadCost(tid.load());
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        timer.close();
        std::printf("at rest, nothing asking for ticks, %d s: share of a core %.4f %%, %lld wake-ups\n", seconds,
                    100.0 * double(after.ns - before.ns) / 1e9 / elapsed,
                    static_cast<long long>(after.wakeUps - before.wakeUps));
    }
    return 0;
}
