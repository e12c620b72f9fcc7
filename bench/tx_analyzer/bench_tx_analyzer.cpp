// writeTxSignal latency (one trace block as the engine writes it: a
// transmit block of 4096 samples gives 102 trace samples) while a reader
// takes the spectrum and the whole trace window every 30 ms, as the
// analyzer window does, against the same writes without a reader. Prints
// median and p99 of both and their ratios; never fails.

#include "SignalAnalyzerManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> run(bool withReader, int writes)
{
    SignalAnalyzerManager x;
    std::atomic<bool> stop{false};
    std::thread reader;
    if (withReader)
        reader = std::thread([&] {
            std::vector<Kestrova::complex<double>> signal;
            std::vector<float> spectrum;
            while (!stop.load()) {
                x.readTxSpectrum(spectrum);
                x.readTxSignal(signal);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
    const std::vector<Kestrova::complex<double>> block(102, Kestrova::complex<double>{0.5, 0.0});
    const std::vector<float> spectrum(4096, -60.0f);
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(writes));
    for (int i = 0; i < writes; ++i) {
        const auto t0 = Clock::now();
        x.writeTxSignal(block);
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        if (i % 8 == 0)
            x.writeTxSpectrum(spectrum);
        // The engine writes one block every 4096 / 39062.5 s; a shorter
        // pause keeps the run short and still spans many reads.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    if (reader.joinable())
        reader.join();
    std::sort(us.begin(), us.end());
    return us;
}

double at(const std::vector<double>& v, double q)
{
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

} // namespace

int main()
{
    const int writes = 10000;
    const std::vector<double> alone = run(false, writes);
    const std::vector<double> read = run(true, writes);
    std::printf("writeTxSignal of 102 samples, %d writes each\n", writes);
    std::printf("%-24s %12s %12s\n", "", "median us", "p99 us");
    std::printf("%-24s %12.3f %12.3f\n", "without reader", at(alone, 0.5), at(alone, 0.99));
    std::printf("%-24s %12.3f %12.3f\n", "reader every 30 ms", at(read, 0.5), at(read, 0.99));
    std::printf("%-24s %12.2f %12.2f\n", "ratio", at(read, 0.5) / at(alone, 0.5), at(read, 0.99) / at(alone, 0.99));
    return 0;
}
