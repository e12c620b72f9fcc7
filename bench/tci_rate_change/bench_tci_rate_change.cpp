// A TCI receiver IQ stream (312500 -> 384000 Hz) fed by a producer thread
// as fast as it takes blocks, so the task pool's conversion passes run back
// to back; the main thread, as the connection's thread does on
// "iq_samplerate", changes the destination rate every 20 ms for 10 s.
// Figures: the time each rate change took (p50, p99, max) and the samples
// converted meanwhile. The run ends by itself and never fails.
#include "IQReceiverChannelClient.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using Kestrova::complex;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto stream = std::make_shared<IQReceiverChannelClient>(0);
    stream->setSrcSampleRate(312500.0);
    stream->setDstSampleRate(384000.0);
    stream->open();

    std::atomic<bool> stop{false};
    std::atomic<unsigned long long> written{0};
    std::thread producer([&] {
        const std::vector<complex<double>> block(2048, complex<double>{0.25, -0.25});
        std::vector<complex<double>> sink(2048);
        while (!stop.load()) {
            if (stream->write(block.data(), block.size()))
                written += block.size();
            else
                std::this_thread::yield();
            while (stream->read(sink.data(), sink.size())) {
            }
        }
    });

    std::vector<double> waitsMs;
    const double rates[] = {192000.0, 384000.0};
    const auto end = Clock::now() + std::chrono::seconds(10);
    for (int i = 0; Clock::now() < end; ++i) {
        const auto t0 = Clock::now();
        stream->setDstSampleRate(rates[i % 2]);
        waitsMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    producer.join();
    stream->close();

    std::sort(waitsMs.begin(), waitsMs.end());
    const auto at = [&](double q) { return waitsMs[std::min(waitsMs.size() - 1, size_t(q * waitsMs.size()))]; };
    std::printf("rate changes: %zu, each took p50 %.3f ms, p99 %.3f ms, max %.3f ms; %llu samples written\n",
                waitsMs.size(), at(0.5), at(0.99), waitsMs.back(), written.load());
    return 0;
}
