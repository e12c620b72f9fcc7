// Task pool and 1 ms timer figures: post-to-start latency and throughput of
// small jobs on our pool and on QThreadPool in the same run, beside the
// bare cost of waking a sleeping thread on this machine, and the tick
// interval distribution of the timer.
#include "Futex.h"
#include "GlobalThreadPool.h"
#include "HighResTimer.h"
#include "ThreadPoolImpl.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

struct Percentiles
{
    double p50, p99, p999, max, mean;
};

Percentiles percentiles(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[static_cast<std::size_t>(q * (values.size() - 1))]; };
    double sum = 0.0;
    for (double v : values)
        sum += v;
    return {at(0.50), at(0.99), at(0.999), values.back(), sum / values.size()};
}

void spinFor(std::chrono::nanoseconds span)
{
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
    }
}

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Post-to-start latency of jobs posted one every `gap`, in microseconds.
template <typename Post>
std::vector<double> latency(Post post, int jobs, std::chrono::microseconds gap)
{
    std::vector<double> samples(static_cast<std::size_t>(jobs));
    std::atomic<int> done{0};
    for (int i = 0; i < jobs; ++i) {
        const Clock::time_point posted = Clock::now();
        post([&samples, &done, posted, i] {
            samples[static_cast<std::size_t>(i)] = micros(Clock::now() - posted);
            done.fetch_add(1, std::memory_order_release);
        });
        spinFor(gap);
    }
    while (done.load(std::memory_order_acquire) < jobs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return samples;
}

// The floor under every pool that lets its threads sleep: one thread
// blocked on a futex word, woken by the poster for each job (the word is
// the job's number), never looking for work on its own. Post-to-start
// latency of jobs posted one every `gap`, in microseconds.
class FutexFloor
{
public:
    FutexFloor() : m_thread([this] { run(); }) {}
    ~FutexFloor()
    {
        m_stop.store(true);
        m_word.fetch_add(1);
        tp::futex::wake(m_word, 1);
        m_thread.join();
    }

    std::vector<double> latency(int jobs, std::chrono::microseconds gap)
    {
        m_samples.assign(static_cast<std::size_t>(jobs), 0.0);
        m_posted.assign(static_cast<std::size_t>(jobs), Clock::time_point());
        m_done.store(0);
        m_first.store(m_word.load());
        for (int i = 0; i < jobs; ++i) {
            m_posted[static_cast<std::size_t>(i)] = Clock::now();
            m_word.fetch_add(1, std::memory_order_release);
            tp::futex::wake(m_word, 1);
            spinFor(gap);
        }
        while (m_done.load(std::memory_order_acquire) < jobs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_samples;
    }

private:
    void run()
    {
        std::uint32_t seen = m_word.load();
        while (!m_stop.load()) {
            const std::uint32_t now = m_word.load(std::memory_order_acquire);
            if (now == seen) {
                tp::futex::wait(m_word, seen, 1000000000L);
                continue;
            }
            const Clock::time_point started = Clock::now();
            // Jobs that came while this thread was late start now, each
            // counted from its own post.
            for (; seen != now; ++seen) {
                const std::uint32_t job = seen - m_first.load();
                if (job < m_samples.size()) {
                    m_samples[job] = micros(started - m_posted[job]);
                    m_done.fetch_add(1, std::memory_order_release);
                }
            }
        }
    }

    std::atomic<std::uint32_t> m_word{0};
    std::atomic<std::uint32_t> m_first{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_done{0};
    std::vector<double> m_samples;
    std::vector<Clock::time_point> m_posted;
    std::thread m_thread;
};

// Completion counters for the throughput runs, one per thread on a cache
// line of its own: each job counts itself on the thread that runs it (one
// writer per counter, so a plain load and store), and the waiter adds them
// up. With one counter shared by all workers every job would wait for that
// counter's cache line to come over from the core that counted last, which
// measures the line's trip between cores rather than the pool.
struct alignas(64) Counter
{
    std::atomic<std::uint64_t> count{0};
};
constexpr int maxCounters = 256;
Counter counters[maxCounters];
std::atomic<int> countersTaken{0};

void countJob()
{
    thread_local Counter* mine = &counters[countersTaken.fetch_add(1) % maxCounters];
    mine->count.store(mine->count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

std::uint64_t countedJobs()
{
    std::uint64_t total = 0;
    for (const Counter& c : counters)
        total += c.count.load(std::memory_order_relaxed);
    return total;
}

// Seconds to run `jobs` tiny jobs posted as fast as the pool takes them,
// each job counting itself on its thread's counter.
template <typename Post>
double throughput(Post post, int jobs)
{
    const std::uint64_t before = countedJobs();
    const auto start = Clock::now();
    for (int i = 0; i < jobs; ++i)
        post([] { countJob(); });
    while (countedJobs() - before < std::uint64_t(jobs))
        std::this_thread::yield();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same with every job counting on one shared counter.
template <typename Post>
double throughputShared(Post post, int jobs)
{
    std::atomic<int> done{0};
    const auto start = Clock::now();
    for (int i = 0; i < jobs; ++i)
        post([&done] { done.fetch_add(1, std::memory_order_relaxed); });
    while (done.load(std::memory_order_relaxed) < jobs)
        std::this_thread::yield();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void printLatency(const char* name, const std::vector<double>& samples)
{
    const Percentiles p = percentiles(samples);
    std::printf("  %-12s p50 %8.1f us  p99 %8.1f us  p99.9 %8.1f us  max %8.1f us\n", name, p.p50, p.p99,
                p.p999, p.max);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Both pools sized as the program sizes them at its start.
    QThreadPool::globalInstance()->setMaxThreadCount(static_cast<int>(TP::GlobalThreadPool::usableProcessors()));
    const unsigned threads = static_cast<unsigned>(TP::GlobalThreadPool::options(TP::GlobalThreadPool::usableProcessors()).threadCount());
    std::printf("task pool: %u workers, 1024 cells each; QThreadPool with %d threads\n", threads,
                QThreadPool::globalInstance()->maxThreadCount());

    tp::ThreadPoolImpl& pool = TP::GlobalThreadPool::instance();
    std::uint64_t fullRetries = 0;
    auto postOurs = [&](auto&& job) {
        while (!pool.tryPost(job)) {
            ++fullRetries;
            std::this_thread::yield();
        }
    };
    auto postQt = [](auto&& job) { QThreadPool::globalInstance()->start(std::function<void()>(job)); };

    // Both pools first run the same few jobs, so that Qt has started its
    // threads and both have touched their queues before anything is timed.
    for (int i = 0; i < 4000; ++i) {
        postOurs([] {});
        postQt([] {});
    }
    pool.post([] {});
    QThreadPool::globalInstance()->waitForDone();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    // A steady stream keeps the workers awake; sparse jobs find them asleep.
    // The two pools and the bare futex wake take turns in rounds, so that a
    // change of the machine's load during the run falls on all three; each
    // one's figures are over all of its rounds.
    FutexFloor floor;
    const int rounds = 6;
    for (const auto gap : {std::chrono::microseconds(20), std::chrono::microseconds(2000)}) {
        const int count = gap.count() > 100 ? 300 : 3000;
        std::printf("post-to-start latency, %d rounds of %d jobs, one every %lld us, the pools taking turns:\n",
                    rounds, count, static_cast<long long>(gap.count()));
        std::vector<double> oursAll, qtAll, floorAll;
        const std::uint64_t missedBefore = pool.missedWakes();
        const std::uint64_t lateBefore = pool.lateFinds();
        for (int r = 0; r < rounds; ++r) {
            const std::vector<double> a = latency(postOurs, count, gap);
            oursAll.insert(oursAll.end(), a.begin(), a.end());
            const std::vector<double> b = latency(postQt, count, gap);
            qtAll.insert(qtAll.end(), b.begin(), b.end());
            const std::vector<double> c = floor.latency(count, gap);
            floorAll.insert(floorAll.end(), c.begin(), c.end());
        }
        printLatency("task pool", oursAll);
        printLatency("QThreadPool", qtAll);
        printLatency("futex wake", floorAll);
        std::printf("  task pool: %llu jobs found only when a long sleep ran out, %llu only when a 1 ms fallback "
                    "wait did\n",
                    static_cast<unsigned long long>(pool.missedWakes() - missedBefore),
                    static_cast<unsigned long long>(pool.lateFinds() - lateBefore));
    }

    // Both pools run the same job with as many threads (one per hardware
    // thread) and are waited for the same way (the posting thread yields
    // until every job has counted itself), in rounds taking turns. The
    // median round is the figure; the fastest round shows each pool on a
    // stretch where the machine's load let it run.
    const int jobs = 200000;
    const int throughputRounds = 10;
    std::vector<double> oursRates, qtRates, oursSharedRates, qtSharedRates;
    fullRetries = 0;
    for (int r = 0; r < throughputRounds; ++r) {
        oursRates.push_back(jobs / throughput(postOurs, jobs));
        qtRates.push_back(jobs / throughput(postQt, jobs));
    }
    const std::uint64_t retries = fullRetries;
    fullRetries = 0;
    for (int r = 0; r < throughputRounds / 2; ++r) {
        oursSharedRates.push_back(jobs / throughputShared(postOurs, jobs));
        qtSharedRates.push_back(jobs / throughputShared(postQt, jobs));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto best = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("throughput, %d rounds of %d jobs from one thread, each counting itself on its thread's counter:\n",
                throughputRounds, jobs);
    std::printf("  %-12s median round %10.0f jobs/s  (%llu posts met a full queue and were retried)\n", "task pool",
                median(oursRates), static_cast<unsigned long long>(retries));
    std::printf("  %-12s median round %10.0f jobs/s\n", "QThreadPool", median(qtRates));
    std::printf("  %-12s fastest round %10.0f jobs/s\n", "task pool", best(oursRates));
    std::printf("  %-12s fastest round %10.0f jobs/s\n", "QThreadPool", best(qtRates));
    std::printf("throughput, %d rounds of %d jobs from one thread, all counting on one shared counter:\n",
                throughputRounds / 2, jobs);
    std::printf("  %-12s median round %10.0f jobs/s  (%llu posts met a full queue and were retried)\n",
                "task pool, shared", median(oursSharedRates), static_cast<unsigned long long>(fullRetries));
    std::printf("  %-12s median round %10.0f jobs/s\n", "QThreadPool, shared", median(qtSharedRates));
    std::printf("task pool, whole run: %llu jobs found only when a long sleep ran out (missed wakes), %llu only "
                "when a 1 ms fallback wait did\n",
                static_cast<unsigned long long>(pool.missedWakes()), static_cast<unsigned long long>(pool.lateFinds()));

    std::printf("1 ms timer, 10 s:\n");
    HighResTimer timer;
    std::mutex mutex;
    std::vector<Clock::time_point> ticks;
    ticks.reserve(12000);
    timer.attach([&] {
        std::lock_guard<std::mutex> lock(mutex);
        ticks.push_back(Clock::now());
    });
    timer.open(1);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    timer.close();
    std::vector<double> intervals;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        intervals.push_back(std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
    const Percentiles p = percentiles(intervals);
    const auto late = std::count_if(intervals.begin(), intervals.end(), [](double v) { return v > 1.5; });
    std::printf("  %zu callbacks, interval mean %.4f ms, p50 %.4f, p99 %.4f, p99.9 %.4f, max %.3f ms; "
                "%lld intervals above 1.5 ms, %llu ticks skipped\n",
                ticks.size(), p.mean, p.p50, p.p99, p.p999, p.max, static_cast<long long>(late),
                static_cast<unsigned long long>(timer.skippedTicks()));
    return 0;
}
