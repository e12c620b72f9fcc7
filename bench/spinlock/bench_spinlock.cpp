// The waterfall colour path's lock and lookup, each beside a reference in the
// same run: recursive_spinlock against std::recursive_mutex (uncontended,
// taken twice and released twice), ColorRampEdit::getRgb over a 16384-point
// row against a bare table index, and the ramp editor's paint pass, which
// holds rampLock, against the conversion of one row (what a worker holds it
// for). Prints figures; never fails.

#include "ColorRampEdit.h"
#include "recursive_spinlock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Best of `runs` timings of `body`, in nanoseconds per call of `body`.
template <typename F>
double bestNs(int runs, F&& body)
{
    // The start value is larger than any real timing, so the first run replaces it. Keeping the
    // minimum rather than the mean drops the runs that the scheduler or a cold cache slowed down.
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        body();
        const auto t1 = Clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    return best;
}

// Results end in a volatile, so the compiler has to perform these writes and cannot discard the
// loops that feed them.
volatile unsigned long sink = 0;

// The result is the cost of one whole iteration, two locks and two unlocks, not of a single
// operation. The second lock() comes from the thread that already holds the lock, so only a
// recursive type can be passed; a plain mutex would hang or worse here.
template <typename Lock>
double depthTwo(Lock& lock, long n)
{
    return bestNs(7, [&] {
               unsigned long local = 0;
               for (long i = 0; i < n; ++i) {
                   lock.lock();
                   lock.lock();
                   ++local;
                   lock.unlock();
                   lock.unlock();
               }
               sink = sink + local;
           }) /
        double(n);
}

} // namespace

int main(int argc, char** argv)
{
    // This has to come before QApplication is constructed, because the constructor picks the
    // platform plug-in. A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    constexpr long pairs = 5000000;
    recursive_spinlock spin;
    std::recursive_mutex mutex;
    const double spinNs = depthTwo(spin, pairs);
    const double mutexNs = depthTwo(mutex, pairs);

    ColorRampEdit ramp;
    ramp.resize(520, 40);
    constexpr int points = 16384;
    std::vector<float> positions(points);
    // Positions are point centres, held inside the open range 0 to 1. The first, 0.5 / 16384 =
    // 0.00003, is raised to 0.0001; the last, 0.99997, is lowered to 0.9999, so the bare index
    // below ends at int(999.9) = 999.
    for (int i = 0; i < points; ++i)
        positions[std::size_t(i)] = std::clamp((float(i) + 0.5f) / float(points), 0.0001f, 0.9999f);
    std::vector<quint32> row(points);
    std::vector<quint32> table(ColorRampEdit::tableSize);
    {
        std::lock_guard<recursive_spinlock> guard(ramp.rampLock);
        for (int i = 0; i < ColorRampEdit::tableSize; ++i)
            table[std::size_t(i)] = ramp.getRgb(float(i) / ColorRampEdit::tableSize);
    }
    constexpr int rows = 400;
    // The lock is taken once per row, not per point, so its cost is spread over 16384 lookups.
    const double getRgbNs = bestNs(7, [&] {
                                for (int r = 0; r < rows; ++r) {
                                    std::lock_guard<recursive_spinlock> guard(ramp.rampLock);
                                    for (int i = 0; i < points; ++i)
                                        row[std::size_t(i)] = ramp.getRgb(positions[std::size_t(i)]);
                                    sink = sink + row[std::size_t(r)];
                                }
                            }) /
        rows;
    // The reference walks the same positions but takes no lock and makes no call into the ramp.
    const double bareNs = bestNs(7, [&] {
                              for (int r = 0; r < rows; ++r) {
                                  for (int i = 0; i < points; ++i)
                                      row[std::size_t(i)] =
                                          table[std::size_t(int(positions[std::size_t(i)] * 1000.0f))];
                                  sink = sink + row[std::size_t(r)];
                              }
                          }) /
        rows;

    QImage target(ramp.size(), QImage::Format_ARGB32_Premultiplied);
    constexpr int passes = 300;
    const double paintNs = bestNs(5, [&] {
                               for (int p = 0; p < passes; ++p) {
                                   // The mode cycles through 0, 1 and 2, so 300 passes give 100 of
                                   // each and the figure is their average. The cost of
                                   // setColorMode and of setting up the painter is included.
                                   ramp.setColorMode(p % 3);
                                   QPainter painter(&target);
                                   ramp.render(&painter);
                               }
                           }) /
        passes;

    std::printf("%-58s %12s %12s %8s\n", "operation", "ours", "reference", "ratio");
    std::printf("%-58s %9.2f ns %9.2f ns %8.2f\n",
                "lock+lock+unlock+unlock, uncontended (vs recursive_mutex)", spinNs, mutexNs,
                spinNs / mutexNs);
    std::printf("%-58s %9.2f us %9.2f us %8.2f\n", "16384-point row: getRgb under rampLock (vs bare index)",
                getRgbNs / 1000.0, bareNs / 1000.0, getRgbNs / bareNs);
    // Points per nanosecond times 1000 gives millions per second: a row done in 16384 ns is 1
    // point per ns, or 1000 million per second.
    std::printf("%-58s %12.1f %12.1f\n", "  points per second (millions)", points / getRgbNs * 1000.0,
                points / bareNs * 1000.0);
    std::printf("%-58s %9.2f us %9.2f us %8.2f\n", "paint pass holding rampLock, 520x40 (vs one row)",
                paintNs / 1000.0, getRgbNs / 1000.0, paintNs / getRgbNs);
    return 0;
}
