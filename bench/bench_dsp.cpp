// Throughput of the signal-processing blocks against reference
// implementations of the same operations, on the same inputs and sizes:
// the fast-convolution band filters against liquid-dsp's FFT-based and
// direct FIR filters, the resamplers against liquid-dsp's rational
// resampler, the FFT wrappers against raw FFTW3 and liquid-dsp's FFT.
// Figures are samples per second; the ratio is ours / theirs (above 1:
// ours is faster). liquid-dsp computes in single precision. Rates are
// measured on the thread's processor clock (see rate()).

#include "FastFirWFM.h"
#include "SigProc.h"
#include "Spectrum.h"
#include "Spectrum32f.h"
#include "tarvFastFir.h"
#include "tarvDemodNFM.h"
#include "tarvResampler.h"

#include <complex>

#include <fftw3.h>
#include <liquid/liquid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using cf = std::complex<float>;

// Seconds of processor time this thread has used.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Runs `pass` (which handles `samplesPerPass` samples) in batches of about
// 0.2 ms of processor time for about `seconds` of wall time and returns the
// samples per second of the fastest batch, timed by this thread's processor
// clock: on a shared machine a batch that was preempted does not count, and
// ours and the reference are measured alike.
double rate(const std::function<void()>& pass, double samplesPerPass, double seconds = 0.6)
{
    pass(); // warm caches and plans
    long batch = 1;
    for (;;) {
        const double start = threadSeconds();
        for (long i = 0; i < batch; ++i)
            pass();
        if (threadSeconds() - start >= 2e-4 || batch >= (1L << 20))
            break;
        batch *= 2;
    }
    double fastest = 1e30;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int batches = 0;
    do {
        const double start = threadSeconds();
        for (long i = 0; i < batch; ++i)
            pass();
        fastest = std::min(fastest, (threadSeconds() - start) / double(batch));
        ++batches;
    } while (batches < 5 || std::chrono::steady_clock::now() < end);
    return samplesPerPass / std::max(fastest, 1e-12);
}

void row(const char* what, double ours, const char* theirName, double theirs)
{
    std::printf("| %-44s | %9.2f | %-30s | %9.2f | %6.2f |\n", what, ours / 1e6, theirName, theirs / 1e6,
                ours / theirs);
}

std::vector<COMPLEX> noise64(size_t n)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<COMPLEX> v(n);
    for (auto& x : v)
        x = {d(rng), d(rng)};
    return v;
}

std::vector<cf> toFloat(const std::vector<COMPLEX>& x)
{
    std::vector<cf> v(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        v[i] = cf(float(x[i].re), float(x[i].im));
    return v;
}

void firBench()
{
    const double r = 39062.5;
    const double low = 300.0 / r, high = 2700.0 / r;
    const unsigned taps = 1537;
    const size_t n = 1536 * 200; // 307200 samples, a multiple of every block length
    const auto x = noise64(n);
    const auto xf = toFloat(x);
    std::vector<COMPLEX> work(n);
    std::vector<cf> workf(n);

    // The same complex band-pass taps for liquid-dsp, taken as the
    // impulse response of our filter.
    std::vector<cf> h(taps);
    {
        FastFirWFM f;
        f.init(low, high, taps);
        std::vector<COMPLEX> imp(taps, COMPLEX{0.0, 0.0});
        imp[0] = {1.0, 0.0};
        f.process(imp.data(), taps);
        for (unsigned i = 0; i < taps; ++i)
            h[i] = cf(float(imp[i].re), float(imp[i].im));
    }

    FastFirWFM wfm200;
    wfm200.init(low, high, taps);
    const double oursWfm200 = rate([&] {
        work = x;
        wfm200.process(work.data(), unsigned(n));
    }, double(n));

    FastFirWFM wfm1536;
    wfm1536.setSignalLength(1536);
    wfm1536.init(low, high, taps);
    const double oursWfm1536 = rate([&] {
        work = x;
        wfm1536.process(work.data(), unsigned(n));
    }, double(n));

    tarvFastFir fixed;
    fixed.init(tarvFastFir::BandPass, low, high, taps);
    const double oursFixed = rate([&] {
        work = x;
        fixed.process(work.data(), int(n));
    }, double(n));

    fftfilt_cccf fft = fftfilt_cccf_create(h.data(), taps, 1536);
    const double theirsFft = rate([&] {
        workf = xf;
        for (size_t i = 0; i < n; i += 1536)
            fftfilt_cccf_execute(fft, workf.data() + i, workf.data() + i);
    }, double(n));
    fftfilt_cccf_destroy(fft);

    firfilt_cccf direct = firfilt_cccf_create(h.data(), taps);
    const size_t nd = 200 * 200;
    const double theirsDirect = rate([&] {
        for (size_t i = 0; i < nd; i += 200)
            firfilt_cccf_execute_block(direct, workf.data() + i, 200, workf.data() + i);
    }, double(nd));
    firfilt_cccf_destroy(direct);

    std::printf("\nBand filter, 1537 taps, 300-2700 Hz at 39062.5 Hz (Msamples/s)\n\n");
    std::printf("| %-44s | %9s | %-30s | %9s | %6s |\n", "ours", "Ms/s", "theirs", "Ms/s", "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
                std::string(32, '-').c_str(), std::string(11, '-').c_str(), std::string(8, '-').c_str());
    row("FastFirWFM, blocks of 200 (double)", oursWfm200, "fftfilt_cccf, blocks of 1536", theirsFft);
    row("FastFirWFM, blocks of 1536 (double)", oursWfm1536, "fftfilt_cccf, blocks of 1536", theirsFft);
    row("tarvFastFir, blocks of 200 (double)", oursFixed, "fftfilt_cccf, blocks of 1536", theirsFft);
    row("FastFirWFM, blocks of 200 (double)", oursWfm200, "firfilt_cccf (direct)", theirsDirect);
}

void resamplerBench()
{
    std::printf("\nResamplers (Msamples/s of input)\n\n");
    std::printf("| %-44s | %9s | %-30s | %9s | %6s |\n", "ours", "Ms/s", "theirs", "Ms/s", "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
                std::string(32, '-').c_str(), std::string(11, '-').c_str(), std::string(8, '-').c_str());
    struct Case
    {
        double in, out;
        unsigned P, Q, m;
        float bw;
        const char* name;
        const char* theirName;
    };
    const Case cases[] = {
        {39062.5, 48000.0, 768, 625, 32, 0.49f * 625.0f / 768.0f, "39062.5 -> 48000 Hz, 64 taps per phase",
         "rresamp_crcf 768/625, m 32"},
        {48000.0, 39062.5, 625, 768, 64, 0.45f, "48000 -> 39062.5 Hz, 128 taps per phase",
         "rresamp_crcf 625/768, m 64"},
    };
    for (const Case& c : cases) {
        const size_t n = size_t(c.Q) * 64; // whole liquid blocks
        const auto x = noise64(n);
        auto xf = toFloat(x);
        tarvResampler ours;
        ours.init(c.in, c.out);
        std::vector<COMPLEX> out(size_t(ours.outputsFor(512)));
        const double oursRate = rate([&] {
            for (size_t i = 0; i < n; i += 512) {
                int produced = 0;
                ours.process(x.data() + i, out.data(), int(std::min<size_t>(512, n - i)), produced);
            }
        }, double(n));

        // Kaiser design with the same taps per phase; bandwidth relative to
        // the output rate for a rising rate, as liquid-dsp defines it.
        rresamp_crcf theirs = rresamp_crcf_create_kaiser(c.P, c.Q, c.m, c.bw, 100.0f);
        std::vector<cf> yf(size_t(c.P) * 64);
        const double theirRate = rate([&] { rresamp_crcf_execute_block(theirs, xf.data(), 64, yf.data()); }, double(n));
        rresamp_crcf_destroy(theirs);
        row(c.name, oursRate, c.theirName, theirRate);
    }
}

// The best rate of each pass over rounds in which the passes take turns
// (0.25 s each a round): a stretch of heavy load on the shared machine then
// costs one round of each side instead of all of one side's measurement.
std::vector<double> inTurns(const std::vector<std::function<void()>>& passes, double samplesPerPass, int rounds = 3)
{
    std::vector<double> best(passes.size(), 0.0);
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < passes.size(); ++i)
            best[i] = std::max(best[i], rate(passes[i], samplesPerPass, 0.25));
    return best;
}

void fftBench()
{
    std::printf("\nComplex FFT, forward (Msamples/s)\n\n");
    std::printf("| %-44s | %9s | %-30s | %9s | %6s |\n", "ours", "Ms/s", "theirs", "Ms/s", "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
                std::string(32, '-').c_str(), std::string(11, '-').c_str(), std::string(8, '-').c_str());
    for (int size : {1024, 4096, 16384}) {
        const auto x = noise64(size_t(size));
        std::vector<COMPLEX32> x32(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            x32[size_t(i)] = {float(x[size_t(i)].re), float(x[size_t(i)].im)};

        // Ours plan first; the references then plan as a plain FFTW user
        // would: measured, with no time limit. FFTW's limit is process-wide
        // and our wrappers set their own when they plan, so it is cleared
        // here, or the references would inherit it. A measured plan that
        // ours completed is in FFTW's wisdom by then and the reference gets
        // the same algorithm, so the rows compare what the wrappers add.
        Spectrum ours;
        ours.init(size, false, Window::BLACKMAN_NUTTALL);
        Spectrum32f ours32;
        ours32.init(size, true, Window::BLACKMAN_NUTTALL);

        fftw_complex* in = fftw_alloc_complex(size_t(size));
        fftw_complex* out = fftw_alloc_complex(size_t(size));
        fftw_set_timelimit(FFTW_NO_TIMELIMIT);
        fftw_plan plan = fftw_plan_dft_1d(size, in, out, FFTW_FORWARD, FFTW_MEASURE);
        fftwf_complex* inf = fftwf_alloc_complex(size_t(size));
        fftwf_complex* outf = fftwf_alloc_complex(size_t(size));
        fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
        fftwf_plan planf = fftwf_plan_dft_1d(size, inf, outf, FFTW_FORWARD, FFTW_MEASURE);
        std::vector<cf> lin(static_cast<size_t>(size)), lout(static_cast<size_t>(size));
        fftplan lplan = fft_create_plan(unsigned(size), lin.data(), lout.data(), LIQUID_FFT_FORWARD, 0);

        // The window of the windowed reference, with the 1/N scale.
        std::vector<float> w(static_cast<size_t>(size));
        for (int i = 0; i < size; ++i)
            w[size_t(i)] = float((0.3635819 - 0.4891775 * std::cos(2 * M_PI * i / (size - 1))
                                  + 0.1365995 * std::cos(4 * M_PI * i / (size - 1))
                                  - 0.0106411 * std::cos(6 * M_PI * i / (size - 1))) / size);
        // The caller's block on the boundary the program's own buffers keep
        // (the filters hand the wrappers sigproc::Buffer arrays).
        sigproc::Buffer<COMPLEX> data(static_cast<size_t>(size));
        sigproc::Buffer<COMPLEX32> data32(static_cast<size_t>(size));
        const std::vector<double> r = inTurns(
            {
                [&] {
                    sigproc::copy(x.data(), data.data(), size);
                    ours.dFft(data.data(), size);
                },
                // Plain FFTW: the input copied in, nothing else. Ours works
                // in place, so its block is restored before each call; the
                // reference restores the same block and copies from it, so
                // that the restore, a cost of this measurement and not of
                // either side, weighs on both alike.
                [&] {
                    sigproc::copy(x.data(), data.data(), size);
                    sigproc::copy(data.data(), reinterpret_cast<COMPLEX*>(in), size);
                    fftw_execute(plan);
                },
                // The same work as ours on the same data: the block restored
                // into the caller's array (an in-place transform overwrites
                // it), then the 1/N scale on the way into FFTW's input by the
                // scaled copy ours uses.
                [&] {
                    sigproc::copy(x.data(), data.data(), size);
                    sigproc::scale(data.data(), reinterpret_cast<COMPLEX*>(in), 1.0 / size, size);
                    fftw_execute(plan);
                },
                [&] {
                    sigproc::copy(x32.data(), data32.data(), size);
                    ours32.dFft(data32.data(), size);
                },
                [&] {
                    sigproc::copy(x32.data(), data32.data(), size);
                    sigproc::copy(data32.data(), reinterpret_cast<COMPLEX32*>(inf), size);
                    fftwf_execute(planf);
                },
                // The same work as the windowed wrapper on the same data: the
                // block restored, then the window with the 1/N scale applied
                // on the way into FFTW's input by the vector multiply ours
                // uses, so that the row compares how the transform is
                // organised.
                [&] {
                    sigproc::copy(x32.data(), data32.data(), size);
                    sigproc::mul(w.data(), data32.data(), reinterpret_cast<COMPLEX32*>(inf), size);
                    fftwf_execute(planf);
                },
                [&] {
                    for (int i = 0; i < size; ++i)
                        lin[size_t(i)] = cf(x32[size_t(i)].re, x32[size_t(i)].im);
                    fft_execute(lplan);
                },
            },
            // Five rounds: the rows within a few per cent of each other need
            // the best of more turns on a shared machine.
            size, 5);
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
        fftwf_destroy_plan(planf);
        fftwf_free(inf);
        fftwf_free(outf);
        fft_destroy_plan(lplan);

        char a[64], b[64], c[64];
        std::snprintf(a, sizeof a, "Spectrum::dFft %d (double, scaled)", size);
        std::snprintf(b, sizeof b, "FFTW3 %d (double)", size);
        row(a, r[0], b, r[1]);
        std::snprintf(b, sizeof b, "FFTW3 %d (double) + 1/N", size);
        row(a, r[0], b, r[2]);
        std::snprintf(a, sizeof a, "Spectrum32f::dFft %d (float, windowed)", size);
        std::snprintf(b, sizeof b, "FFTW3 %d (float)", size);
        std::snprintf(c, sizeof c, "liquid fft %d (float)", size);
        row(a, r[3], b, r[4]);
        std::snprintf(b, sizeof b, "FFTW3 %d (float) + window", size);
        row(a, r[3], b, r[5]);
        row(a, r[3], c, r[6]);
    }
}

// The FM detector's loop (tarvDemodNFM::demod, double precision, phase
// locked loop) against liquid-dsp's discriminator (single precision, the
// phase difference of successive samples) on the same 1 kHz tone with
// 3 kHz deviation at 39062.5 Hz, in blocks of 1024 samples.
void nfmBench()
{
    std::printf("\nFM detector (Msamples/s)\n\n");
    std::printf("| %-44s | %9s | %-30s | %9s | %6s |\n", "ours", "Ms/s", "theirs", "Ms/s", "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
                std::string(32, '-').c_str(), std::string(11, '-').c_str(), std::string(8, '-').c_str());
    const double fs = 39062.5;
    const size_t n = 1024 * 64;
    std::vector<COMPLEX> x(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        phase += 2 * M_PI * 3000.0 * std::sin(2 * M_PI * 1000.0 * double(i) / fs) / fs;
        x[i] = {0.5 * std::cos(phase), 0.5 * std::sin(phase)};
    }
    const auto xf = toFloat(x);
    std::vector<COMPLEX> work(n);
    tarvDemodNFM nfm;
    nfm.setSampleRate(fs);
    const double ours = rate([&] {
        work = x;
        for (size_t i = 0; i < n; i += 1024)
            nfm.demod(work.data() + i, 1024);
    }, double(n));
    freqdem dem = freqdem_create(float(3000.0 / fs));
    std::vector<float> y(n);
    std::vector<cf> workf(n);
    const double theirs = rate([&] {
        workf = xf;
        for (size_t i = 0; i < n; i += 1024)
            freqdem_demodulate_block(dem, workf.data() + i, 1024, y.data() + i);
    }, double(n));
    freqdem_destroy(dem);
    row("tarvDemodNFM::demod, blocks of 1024", ours, "freqdem, blocks of 1024", theirs);
}

} // namespace

int main()
{
    sigproc::init();
    std::printf("Signal-processing blocks against references (one core; liquid-dsp %s)\n", liquid_libversion());
    firBench();
    resamplerBench();
    fftBench();
    nfmBench();
    return 0;
}
