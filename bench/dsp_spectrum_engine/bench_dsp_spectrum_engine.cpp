// The panorama spectrum engine: time of one spectrum job per frame against
// a raw FFTW transform of the same size, and the time the producer's
// addBuffer takes while a job runs on another thread, for FFT sizes from
// 1024 to 16384. The producer must never wait for a job, so its figures
// must not grow with the FFT size.

#include "FftPlanner.h"
#include "GlobalThreadPool.h"
#include "MathConstants.h"
#include "PanSpectrumKalyx2.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using sigproc::pi;

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size())));
    return v[i];
}

std::vector<COMPLEX> toneBlock(int n, double f, long& start)
{
    std::vector<COMPLEX> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i, ++start)
        v[size_t(i)] = {std::cos(2 * pi * f * double(start)), std::sin(2 * pi * f * double(start))};
    return v;
}

// One spectrum job per frame: the whole of process() (frame hand-over,
// blanker check, conversion, windowed transform, power, averaging, lines).
double jobMicroseconds(int n, int frames)
{
    auto p = std::make_shared<PanSpectrumKalyx2>(0, TP::GlobalThreadPool::instance());
    p->init(n, Window::BLACKMAN_NUTTALL);
    p->setSendSpectrum(true);
    long start = 0;
    const auto fill = toneBlock(n, 0.1, start);
    p->addBuffer(fill.data(), n);
    p->addBuffer(fill.data(), n);
    const auto block = toneBlock(200, 0.1, start);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        p->addBuffer(block.data(), 200);
        const auto t0 = Clock::now();
        p->process();
        times.push_back(microseconds(Clock::now() - t0));
    }
    return percentile(times, 50);
}

// The same size through FFTW alone (measured plan, single precision).
double fftwMicroseconds(int n, int frames)
{
    fftwf_complex* in = fftwf_alloc_complex(size_t(n));
    fftwf_complex* out = fftwf_alloc_complex(size_t(n));
    fftwf_plan plan;
    {
        std::lock_guard<std::mutex> guard(sigproc::fftPlannerLock());
        // FFTW's planning time limit is process-wide and the job's own
        // transform sets one: cleared, so the reference is planned as a
        // plain FFTW user would plan it.
        fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
        plan = fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE);
    }
    for (int i = 0; i < n; ++i) {
        in[i][0] = float(std::cos(0.3 * i));
        in[i][1] = float(std::sin(0.3 * i));
    }
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        fftwf_execute(plan);
        times.push_back(microseconds(Clock::now() - t0));
    }
    {
        std::lock_guard<std::mutex> guard(sigproc::fftPlannerLock());
        fftwf_destroy_plan(plan);
    }
    fftwf_free(in);
    fftwf_free(out);
    return percentile(times, 50);
}

struct ProducerFigures
{
    std::vector<double> duringJob; // addBuffer calls that began while a job ran
    std::vector<double> all;
    int jobs = 0;
};

// A producer writes 200-sample packets while a second thread runs jobs back
// to back; every addBuffer is timed.
ProducerFigures producerWhileJobsRun(int n, int packets)
{
    auto p = std::make_shared<PanSpectrumKalyx2>(0, TP::GlobalThreadPool::instance());
    p->init(n, Window::BLACKMAN_NUTTALL);
    p->setSendSpectrum(true);
    std::atomic<bool> stop{false};
    std::atomic<int> jobs{0};
    QObject::connect(p.get(), &PanSpectrumKalyx2::spectrum, p.get(), [&](unsigned) { ++jobs; },
                     Qt::DirectConnection);
    std::thread worker([&] {
        while (!stop)
            p->process();
    });
    ProducerFigures figures;
    figures.all.reserve(size_t(packets));
    long start = 0;
    std::vector<std::vector<COMPLEX>> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.push_back(toneBlock(200, 0.05, start));
    for (int i = 0; i < packets; ++i) {
        const auto& b = blocks[size_t(i % 64)];
        const bool busy = p->isBusy();
        const auto t0 = Clock::now();
        p->addBuffer(b.data(), 200);
        const double us = microseconds(Clock::now() - t0);
        figures.all.push_back(us);
        if (busy)
            figures.duringJob.push_back(us);
        // Packets arrive at the radio's pace (200 samples at 312.5 kHz:
        // 640 us); a shorter pause keeps the run short and the ring busy.
        const auto until = Clock::now() + std::chrono::microseconds(20);
        while (Clock::now() < until) {
        }
    }
    stop = true;
    worker.join();
    figures.jobs = jobs;
    return figures;
}

} // namespace

int main()
{
    std::printf("Panorama spectrum job per frame (median) against raw FFTW of the same size\n");
    std::printf("%8s %12s %12s %8s %16s\n", "size", "job us", "fftw us", "ratio", "job samples/s");
    for (int n : {1024, 4096, 16384}) {
        const int frames = n >= 16384 ? 300 : 1000;
        const double job = jobMicroseconds(n, frames);
        const double raw = fftwMicroseconds(n, frames);
        std::printf("%8d %12.1f %12.1f %8.2f %16.3g\n", n, job, raw, job / raw, n / (job * 1e-6));
    }

    std::printf("\naddBuffer of 200 samples while jobs run on another thread\n");
    std::printf("%8s %8s %10s %10s %10s %10s %10s\n", "size", "jobs", "calls", "p50 us", "p99 us", "p99.9 us",
                "max us");
    for (int n : {1024, 4096, 16384}) {
        const auto f = producerWhileJobsRun(n, 100000);
        std::printf("%8d %8d %10zu %10.3f %10.3f %10.3f %10.3f\n", n, f.jobs, f.duringJob.size(),
                    percentile(f.duringJob, 50), percentile(f.duringJob, 99), percentile(f.duringJob, 99.9),
                    percentile(f.duringJob, 100));
    }
    std::printf("(a producer that took the job's lock would wait up to one whole job, the first table)\n");
    return 0;
}
