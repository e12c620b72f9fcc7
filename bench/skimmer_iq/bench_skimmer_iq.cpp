// The skimmer link's IQ worker, 312500 Hz to 192000 Hz: one pass reads up to
// 1024 device samples, band-limits them (800 taps, FFT overlap-add) and
// resamples them (polyphase), as on a receiver's tab; beside it liquid-dsp's
// multi-stage resampler msresamp_crcf (60 dB stop band) on the same input,
// in the same run. Figures are input samples per second, timed on the
// thread's processor clock (the fastest of several batches); the ratio is
// ours / theirs (above 1: ours is faster). liquid-dsp computes in single
// precision, the worker in double.

#include "CircularBuffer.h"
#include "SkimmerIqPath.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The fastest of `batches` runs of `passes` calls, in samples per second.
template <typename Pass> double rate(Pass pass, int passes, double samplesPerPass, int batches = 15)
{
    for (int i = 0; i < passes; ++i)
        pass(); // warm caches and plans
    double best = 0.0;
    for (int b = 0; b < batches; ++b) {
        const double start = threadSeconds();
        for (int i = 0; i < passes; ++i)
            pass();
        const double took = threadSeconds() - start;
        if (took > 0.0)
            best = std::max(best, passes * samplesPerPass / took);
    }
    return best;
}

} // namespace

int main()
{
    const double in = 312500.0;
    const double out = 192000.0;
    const unsigned block = SkimmerIqPath::inputBlock;

    // A tone at +10 kHz and noise, the same for both.
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<SkimmerIqPath::Sample> x(block);
    std::vector<std::complex<float>> xf(block);
    for (unsigned i = 0; i < block; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * 10000.0 * i / in;
        x[i] = {0.25 * std::cos(a) + noise(random), 0.25 * std::sin(a) + noise(random)};
        xf[i] = {float(x[i].re), float(x[i].im)};
    }

    SkimmerIqPath path;
    path.setOutputRate(out);
    path.setDeviceRate(in);
    CircularBuffer<SkimmerIqPath::Sample> ring(1 << 16);
    path.setRing(&ring);
    path.prepare();
    std::vector<SkimmerIqPath::Sample> drained(SkimmerIqPath::outputCapacity);
    const double ours = rate(
        [&] {
            ring.write(x.data(), int(block));
            path.pass();
            // What the sound card would take.
            const unsigned stored = path.outputRing().stored();
            path.outputRing().read(drained.data(), stored);
        },
        400, block);

    msresamp_crcf theirs = msresamp_crcf_create(float(out / in), 60.0f);
    std::vector<std::complex<float>> yf(size_t(std::ceil(block * out / in)) + 64);
    const double reference = rate(
        [&] {
            unsigned int made = 0;
            msresamp_crcf_execute(theirs, reinterpret_cast<liquid_float_complex*>(xf.data()), block,
                                  reinterpret_cast<liquid_float_complex*>(yf.data()), &made);
        },
        400, block);
    msresamp_crcf_destroy(theirs);

    std::printf("%-58s %14s %14s %8s\n", "312500 -> 192000 Hz, blocks of 1024 (input samples/s)", "ours",
                "msresamp_crcf", "ratio");
    std::printf("%-58s %14.0f %14.0f %8.2f\n", "skimmer IQ worker (800-tap band filter, polyphase)", ours, reference,
                ours / reference);
    std::printf("(real time needs %.0f samples/s per receiver)\n", in);
    return 0;
}
