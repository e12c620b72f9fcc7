// The waterfall's use of recursive_spinlock without Qt, so that it can also
// be built under ThreadSanitizer (see CMakeLists.txt): a colour table of 1000
// entries that one thread rewrites, switching between two ramps, under the
// table's lock, and four task-pool workers that each convert 16384-point rows
// while holding their own converter lock and then the table's lock (the
// converter-then-ramp lock order). Every row must come wholly from one ramp.
// Before that, four threads add 10^6 each to a plain counter under the lock,
// half of the time at depth 2; the sum must be exact.
// Exit code 0 when the sum is exact and every row is whole, 1 otherwise.

#include "ThreadPoolImpl.h"
#include "recursive_spinlock.h"

#include <atomic>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr int tableSize = 1000;
constexpr int rowPoints = 16384;
constexpr int rowsPerWorker = 150;
constexpr int workers = 4;

// Two ramps as plain colour functions of the table index (never equal).
std::uint32_t rampColor(int ramp, int i)
{
    const std::uint32_t v = std::uint32_t(i * 255 / (tableSize - 1));
    return ramp == 0 ? (0xFF000000u | (v << 16) | (0x20u << 8) | (255u - v))
                     : (0xFF000000u | ((255u - v) << 16) | (v << 8) | 0x40u);
}

struct Ramp
{
    recursive_spinlock rampLock;
    std::vector<std::uint32_t> table = std::vector<std::uint32_t>(tableSize);

    // The caller holds rampLock.
    std::uint32_t getRgb(float p) const
    {
        int index = int(float(tableSize) * p);
        if (index > tableSize - 1)
            index = tableSize - 1;
        return table[std::size_t(index)];
    }

    // A paint pass: the whole table rewritten under the lock, re-entered once
    // as the editor's getColor() does inside a pass.
    void repaint(int ramp)
    {
        std::lock_guard<recursive_spinlock> pass(rampLock);
        for (int i = 0; i < tableSize; ++i)
            table[std::size_t(i)] = rampColor(ramp, i);
        std::lock_guard<recursive_spinlock> again(rampLock);
        (void)table[0];
    }
};

struct Converter
{
    recursive_spinlock lock; // the converter's own lock, taken first
    std::vector<std::uint32_t> row = std::vector<std::uint32_t>(rowPoints);
};

std::vector<std::uint32_t> reference(int ramp)
{
    std::vector<std::uint32_t> out(rowPoints);
    for (int i = 0; i < rowPoints; ++i) {
        float p = (float(i) + 0.5f) / float(rowPoints);
        p = p < 0.0001f ? 0.0001f : (p > 0.9999f ? 0.9999f : p);
        int index = int(float(tableSize) * p);
        out[std::size_t(i)] = rampColor(ramp, index > tableSize - 1 ? tableSize - 1 : index);
    }
    return out;
}

} // namespace

bool exactIncrements()
{
    constexpr long perThread = 1000000;
    recursive_spinlock lock;
    long counter = 0; // guarded by lock only
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t) {
        threads.emplace_back([&, t] {
            for (long i = 0; i < perThread; ++i) {
                std::lock_guard<recursive_spinlock> outer(lock);
                if ((i + t) % 2) {
                    std::lock_guard<recursive_spinlock> inner(lock);
                    ++counter;
                } else {
                    ++counter;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    std::printf("increments: %ld of %ld\n", counter, workers * perThread);
    return counter == workers * perThread;
}

int main()
{
    const bool exact = exactIncrements();
    Ramp ramp;
    ramp.repaint(0);
    const std::vector<std::uint32_t> ref[2] = {reference(0), reference(1)};

    std::atomic<int> rowsDone{0};
    std::atomic<int> mixedRows{0};
    std::atomic<int> fromRamp[2] = {{0}, {0}};
    std::vector<Converter> converters(workers);

    {
        tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(workers, 1024));
        for (int w = 0; w < workers; ++w) {
            Converter* c = &converters[std::size_t(w)];
            pool.post([&, c] {
                for (int r = 0; r < rowsPerWorker; ++r) {
                    std::lock_guard<recursive_spinlock> own(c->lock);
                    {
                        std::lock_guard<recursive_spinlock> table(ramp.rampLock);
                        for (int i = 0; i < rowPoints; ++i) {
                            float p = (float(i) + 0.5f) / float(rowPoints);
                            p = p < 0.0001f ? 0.0001f : (p > 0.9999f ? 0.9999f : p);
                            c->row[std::size_t(i)] = ramp.getRgb(p);
                        }
                    }
                    if (c->row == ref[0])
                        ++fromRamp[0];
                    else if (c->row == ref[1])
                        ++fromRamp[1];
                    else
                        ++mixedRows;
                    ++rowsDone;
                }
            });
        }
        // The GUI thread's part: switch ramps and repaint until the rows are done.
        int ramps = 0;
        while (rowsDone.load() < workers * rowsPerWorker)
            ramp.repaint(++ramps % 2);
        std::printf("repaints: %d\n", ramps);
    }

    std::printf("rows: %d (ramp 1: %d, ramp 2: %d), mixed: %d\n", rowsDone.load(), fromRamp[0].load(),
                fromRamp[1].load(), mixedRows.load());
    const bool ok = exact && rowsDone.load() == workers * rowsPerWorker && mixedRows.load() == 0;
    std::printf("%s\n", ok ? "1 passed, 0 failed" : "0 passed, 1 failed");
    return ok ? 0 : 1;
}
