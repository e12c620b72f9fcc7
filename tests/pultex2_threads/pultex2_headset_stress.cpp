// The headset's threads for a while (10 s by default, or the seconds given
// as the first argument): the simulated panel sends a microphone packet
// every 10 ms, the panel's link thread decodes it, calls the callback, takes
// a headphone block from the ring and encodes and sends it; an audio thread
// queues headphone samples with write(); the main thread replaces the
// callback over and over. Afterwards every microphone block must have sent
// exactly one headphone packet (three reports), and the link thread must
// not have allocated once the first blocks had passed.
//
// Built by the project with the other tests (AddressSanitizer), and by hand
// under ThreadSanitizer with the small project in tsan/ (see its header).

#include "Pultex2.h"
#include "SimPultex2.h"
#include "hid_backend.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

// ThreadSanitizer's run-time brings its own operator new: under it the
// allocations are not counted (the AddressSanitizer build counts them).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PULTEX2_NO_COUNTING 1
#endif
#endif

namespace {

// Allocations made on the link thread once it has been marked (from its
// callback, after the first blocks).
thread_local bool countHere = false;
std::atomic<long> linkAllocations{0};

} // namespace

#ifndef PULTEX2_NO_COUNTING
void* operator new(std::size_t size)
{
    if (countHere)
        linkAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#endif

namespace {

// Blocks after which the link thread's allocations count.
constexpr long settledBlocks = 3;

std::atomic<long> blocks{0};
std::atomic<double> micPeak{0.0};

void onBlock(gsl::span<std::complex<float>> block, int variant)
{
    const long n = blocks.fetch_add(1) + 1;
    if (n >= settledBlocks)
        countHere = true;
    float peak = 0.0f;
    for (const auto& s : block)
        peak = std::max(peak, std::abs(s.real()));
    if (variant == 1)
        micPeak.store(double(peak));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    auto sim = std::make_shared<SimPultex2>("sim-pultex2/1");
    hid_api::set_backend(sim);
    sim->setQuiet(true);
    int failures = 0;
    {
        Pultex2 panel;
        panel.setCallback([](gsl::span<std::complex<float>> b) { onBlock(b, 0); });
        if (!panel.open(QStringLiteral("sim-pultex2/1"))) {
            std::fprintf(stderr, "the panel does not open\n");
            return 1;
        }
        sim->setMicPaced(true);

        std::atomic<bool> running{true};
        std::atomic<long> written{0}, refused{0};
        std::thread audio([&] {
            std::vector<std::complex<float>> block(480);
            std::size_t phase = 0;
            while (running.load()) {
                for (auto& s : block) {
                    const float v = 0.3f * float(std::sin(2.0 * M_PI * 700.0 * double(phase++) / 48000.0));
                    s = {v, -v};
                }
                if (panel.write(block))
                    written.fetch_add(1);
                else
                    refused.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(9));
            }
        });

        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        long replaced = 0;
        while (std::chrono::steady_clock::now() < end) {
            const int variant = int(replaced++ % 2);
            panel.setCallback([variant](gsl::span<std::complex<float>> b) { onBlock(b, variant); });
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        running.store(false);
        audio.join();
        sim->setMicPaced(false);
        if (!sim->waitIdle(60000)) {
            std::fprintf(stderr, "the panel's reports were not all taken\n");
            ++failures;
        }
        panel.close();

        const long n = blocks.load();
        const auto reports = sim->phoneReports();
        std::printf("%d s: %ld microphone blocks, %lld headphone reports, %ld callback replacements, "
                    "%ld headphone writes (%ld refused), %ld link-thread allocations after block %ld\n",
                    seconds, n, static_cast<long long>(reports), replaced, written.load(), refused.load(),
                    linkAllocations.load(), settledBlocks);
        if (n < seconds * 10) {
            std::fprintf(stderr, "too few microphone blocks\n");
            ++failures;
        }
        if (reports != 3 * n) {
            std::fprintf(stderr, "not three headphone reports for every microphone block\n");
            ++failures;
        }
        if (linkAllocations.load() != 0) {
            std::fprintf(stderr, "the link thread allocated per block\n");
            ++failures;
        }
    }
    hid_api::set_backend(nullptr);
    std::printf(failures ? "FAILED\n" : "OK\n");
    return failures ? 1 : 0;
}
