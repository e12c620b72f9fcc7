// The CW pieces against a reference in the same run. Prints figures; never
// fails.
//  1. zq::cw_engine::process per sample on 480-sample blocks: idle, the
//     element path (squeezed paddles: table reads) and the straight-key path
//     (one sine per sample), beside liquid-dsp's nco_crcf mixing the same
//     block up (one oscillator step and complex multiply per sample).
//  2. Kestrova::CwStateMachine's tick with 10 and with 1,000,000 symbols
//     queued: the cost must not grow with the queue (ratio about 1).
//  3. "A" at 30 wpm with a 50 ms delay on the real 1 ms timer: when the key
//     changes and the end comes, against 91/131/171/291/411 ms.
#include "CwStateMachine.h"
#include "HighResTimer.h"
#include "cw_engine.h"

#include <liquid/liquid.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <complex>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Gives the fastest of `runs` timings of the whole body, in nanoseconds; interruptions can only
// lengthen a run, so the minimum is the steadiest figure. The callers divide by the samples or
// ticks one body covers.
template <typename F>
double bestNs(int runs, F&& body)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        body();
        const auto t1 = Clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    return best;
}

// Volatile, so the compiler must carry out each write and cannot drop the signal loops whose
// results nobody else reads.
volatile float sink = 0.0f;

// 480 samples are 10 ms at 48 kHz, so one timed run of 2000 blocks covers 960,000 samples, or 20 s
// of audio.
constexpr std::size_t kBlock = 480;
constexpr int kBlocks = 2000;

// The engine keeps its state from block to block and run to run, with the key as the caller set
// it. Clearing the block is timed too; ncoNs() pays for a like fill, so the two can be set against
// each other.
double engineNs(zq::cw_engine& engine)
{
    std::vector<std::complex<float>> block(kBlock);
    return bestNs(5, [&] {
               for (int b = 0; b < kBlocks; ++b) {
                   std::fill(block.begin(), block.end(), std::complex<float>(0.0f, 0.0f));
                   engine.process(block);
                   sink = sink + block[7].real();
               }
           }) /
        double(kBlocks * kBlock);
}

double ncoNs()
{
    nco_crcf nco = nco_crcf_create(LIQUID_NCO);
    // liquid-dsp takes radians per sample: 700 Hz at 48000 Hz is about 0.0916.
    nco_crcf_set_frequency(nco, 700.0f * 2.0f * float(M_PI) / 48000.0f);
    std::vector<std::complex<float>> in(kBlock, std::complex<float>(0.0f, 0.0f));
    std::vector<std::complex<float>> out(kBlock);
    const double ns = bestNs(5, [&] {
                          for (int b = 0; b < kBlocks; ++b) {
                              // With a constant input of 1 the output is the oscillator itself,
                              // and the multiply is still done for each sample.
                              std::fill(in.begin(), in.end(), std::complex<float>(1.0f, 0.0f));
                              nco_crcf_mix_block_up(nco, reinterpret_cast<liquid_float_complex*>(in.data()),
                                                    reinterpret_cast<liquid_float_complex*>(out.data()),
                                                    unsigned(kBlock));
                              sink = sink + out[7].real();
                          }
                      }) /
        double(kBlocks * kBlock);
    nco_crcf_destroy(nco);
    return ns;
}

// Nanoseconds per tick over `ticks` ticks, with `text` queued before each
// pass (a pass ends well before the text does).
double tickNs(Kestrova::CwStateMachine& keyer, const QString& text, int ticks, bool refill)
{
    return bestNs(7, [&] {
               // Each refilled pass starts alike: stop, two ticks for the stop to be worked off,
               // then the text afresh. This happens inside the timed body, so its cost is spread
               // over `ticks` as well.
               if (refill) {
                   keyer.terminate();
                   keyer.process();
                   keyer.process();
                   keyer.send(text);
               }
               for (int i = 0; i < ticks; ++i)
                   keyer.process();
           }) /
        double(ticks);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    std::printf("CW sidetone engine, ns per sample (48 kHz, %zu-sample blocks)\n", kBlock);
    // One engine per case, so no tone or key state is carried from one figure into the next.
    zq::cw_engine idle;
    const double idleNs = engineNs(idle);
    zq::cw_engine squeeze;
    squeeze.setKey(true, true);
    const double elementNs = engineNs(squeeze);
    zq::cw_engine straight;
    straight.setKey(true);
    const double straightNs = engineNs(straight);
    const double nco = ncoNs();
    std::printf("  %-34s %8.2f ns   ratio to nco_crcf %.2f\n", "idle", idleNs, idleNs / nco);
    std::printf("  %-34s %8.2f ns   ratio to nco_crcf %.2f\n", "elements (squeezed paddles)", elementNs,
                elementNs / nco);
    std::printf("  %-34s %8.2f ns   ratio to nco_crcf %.2f\n", "straight key (sine per sample)", straightNs,
                straightNs / nco);
    std::printf("  %-34s %8.2f ns\n", "liquid-dsp nco_crcf_mix_block_up", nco);

    std::printf("\nCW macro keyer, ns per tick\n");
    {
        // The ticks here are the direct process() calls in tickNs(); main opens the 1 ms timer
        // only for the third part.
        Kestrova::CwStateMachine keyer;
        keyer.setDelayBefore(0);
        keyer.open();
        // Five e: 10 symbols, 840 ticks with the delay; 600 are measured.
        const double shortNs = tickNs(keyer, QStringLiteral("eeeee"), 600, true);
        // Clears what the last short pass left, so the count read below belongs to the long text
        // alone.
        keyer.terminate();
        keyer.process();
        keyer.process();
        // Each e makes two symbols, as in the five e above, so 500,000 of them give 1,000,000.
        keyer.send(QString(500000, QLatin1Char('e')));
        const std::size_t queued = keyer.queuedSymbols();
        // No refill: the seven passes walk on through the same text. Their 140,000 ticks use up
        // well under one percent of it, so the queue stays practically full throughout.
        const double longNs = tickNs(keyer, QString(), 20000, false);
        std::printf("  %-34s %8.1f ns\n", "10 symbols queued", shortNs);
        std::printf("  %-34s %8.1f ns   (%zu queued)   ratio %.2f\n", "1,000,000 symbols queued", longNs, queued,
                    longNs / shortNs);
    }

    std::printf("\n\"A\" at 30 wpm, delay 50 ms, on the real 1 ms timer (ms after send)\n");
    {
        Kestrova::CwStateMachine keyer;
        keyer.setDelayBefore(50);
        // Guards `times`, which the callbacks fill on the emitting thread while this function
        // reads it at the end.
        std::mutex mutex;
        std::vector<double> times;
        Clock::time_point start;
        // Connected without a context object, so the lambda runs directly on the thread that
        // emits; the time is taken there, with no event loop in between.
        QObject::connect(&keyer, &Kestrova::CwStateMachine::keyer, [&](bool) {
            std::lock_guard<std::mutex> lock(mutex);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        });
        std::atomic<bool> finished{false};
        QObject::connect(&keyer, &Kestrova::CwStateMachine::finish, [&](int) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            // Set only after the last time is stored and the lock released, so a wait that ends on
            // this flag finds the finish time in the list.
            finished = true;
        });
        HighResTimer::instance()->open(1);
        // Lets the timer run for a while before the text is sent, so its start-up does not count
        // as lateness of the first key change.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        keyer.open();
        // Must be set before send(), since the callbacks subtract it.
        start = Clock::now();
        keyer.send(QStringLiteral("A"));
        // Bounded at 5000 sleeps, at least 5 s, so a finish that never comes cannot hang the
        // bench.
        for (int i = 0; i < 5000 && !finished.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        HighResTimer::instance()->close();
        // A dit at 30 wpm lasts 1200 / 30 = 40 ms: down at 91, up at 131, down again at 171. The
        // dah takes three dits, 171 to 291, and the finish follows after three more, at 411.
        const double expected[] = {91, 131, 171, 291, 411};
        const char* names[] = {"key down", "key up", "key down", "key up", "finish"};
        std::lock_guard<std::mutex> lock(mutex);
        double worst = 0.0;
        // Stops at five, the length of both tables. If fewer times came in, only those are
        // compared, and the worst deviation speaks for them alone.
        for (std::size_t i = 0; i < times.size() && i < 5; ++i) {
            std::printf("  %-10s %8.2f ms   expected %3.0f   off by %+.2f\n", names[i], times[i], expected[i],
                        times[i] - expected[i]);
            worst = std::max(worst, std::abs(times[i] - expected[i]));
        }
        std::printf("  worst deviation %.2f ms (target 3 ms), skipped timer ticks %llu\n", worst,
                    (unsigned long long)HighResTimer::instance()->skippedTicks());
    }
    return 0;
}
