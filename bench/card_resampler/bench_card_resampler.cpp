// The variable-ratio resamplers Debian offers for following a source's clock
// at a sound card, side by side: zita-resampler's VResampler (filter half
// lengths 16, 32 and 48), libsamplerate (its sinc converters, the ratio
// changed at every block) and libsoxr (its variable-rate mode). Each plays
// a stereo tone of 1000 Hz (and one of 8000 Hz) through blocks of 1024
// frames at ratios 1, 1.0001, 1.001 and 1.01, the ratio also swept slowly
// across 1 +- 0.2 % (as a clock follower moves it); the output is judged
// per 100 ms slice as bench_link_drift judges it: the tone over the rest of
// the worst slice (dB). The cost is the processor time per second of
// stereo audio at 48000 Hz.
//
//   build/bench/bench_card_resampler
#include <samplerate.h>
#include <soxr.h>
#include <zita-resampler/vresampler.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr size_t block = 1024;
constexpr size_t slice = 4800;

// Tone over rest of one slice: a least-squares sine, its frequency refined
// by a few steps of the residual's slope.
double toneOverRest(const float* x, size_t n, double f0)
{
    double best = -1e9;
    for (double df = -0.5; df <= 0.5; df += 0.01) {
        const double f = f0 + df;
        double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
        for (size_t k = 0; k < n; ++k) {
            const double w = 2 * pi * f * double(k) / rate;
            const double c = std::cos(w), s = std::sin(w);
            cc += c * c;
            ss += s * s;
            cs += c * s;
            xc += x[k] * c;
            xs += x[k] * s;
        }
        const double det = cc * ss - cs * cs;
        const double a = (xc * ss - xs * cs) / det, b = (xs * cc - xc * cs) / det;
        double tone = 0, rest = 0;
        for (size_t k = 0; k < n; ++k) {
            const double w = 2 * pi * f * double(k) / rate;
            const double t = a * std::cos(w) + b * std::sin(w);
            tone += t * t;
            rest += (x[k] - t) * (x[k] - t);
        }
        best = std::max(best, rest > 0 ? 10 * std::log10(tone / rest) : 150.0);
    }
    return best;
}

// Takes `ratio` input frames per output frame; fills `out` (stereo) with
// `frames` frames from the generator `input`.
using Resample = std::function<void(double ratio, float* out, size_t frames)>;

struct Source
{
    double freq;
    double phase = 0;
    void fill(float* p, size_t frames)
    {
        for (size_t j = 0; j < frames; ++j) {
            const float v = static_cast<float>(0.5 * std::sin(phase));
            p[2 * j] = v;
            p[2 * j + 1] = v;
            phase += 2 * pi * freq / rate;
        }
    }
};

Resample zita(unsigned hlen, Source& src)
{
    auto r = std::make_shared<VResampler>();
    r->setup(1.0, 2, hlen);
    auto in = std::make_shared<std::vector<float>>(2 * 64);
    return [r, in, &src](double ratio, float* out, size_t frames) {
        r->set_rratio(1.0 / ratio);
        r->out_data = out;
        r->out_count = static_cast<unsigned>(frames);
        while (r->out_count > 0) {
            src.fill(in->data(), 64);
            r->inp_data = in->data();
            r->inp_count = 64;
            while (r->inp_count > 0 && r->out_count > 0)
                r->process();
            if (r->inp_count > 0) {
                // Keep the rest for the next block: give it back to the source.
                src.phase -= 2 * pi * src.freq / rate * r->inp_count;
            }
        }
    };
}

Resample libsamplerate(int type, Source& src)
{
    int error = 0;
    std::shared_ptr<SRC_STATE> s(src_new(type, 2, &error), src_delete);
    auto in = std::make_shared<std::vector<float>>(2 * 64);
    return [s, in, &src](double ratio, float* out, size_t frames) {
        size_t done = 0;
        while (done < frames) {
            src.fill(in->data(), 64);
            SRC_DATA d{};
            d.data_in = in->data();
            d.input_frames = 64;
            d.data_out = out + 2 * done;
            d.output_frames = static_cast<long>(frames - done);
            d.src_ratio = 1.0 / ratio;
            src_process(s.get(), &d);
            done += static_cast<size_t>(d.output_frames_gen);
            src.phase -= 2 * pi * src.freq / rate * double(64 - d.input_frames_used);
        }
    };
}

Resample soxrVariable(Source& src)
{
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, SOXR_VR);
    std::shared_ptr<struct soxr> s(soxr_create(2.0, 1.0, 2, &error, &io, &q, nullptr), soxr_delete);
    auto in = std::make_shared<std::vector<float>>(2 * 64);
    return [s, in, &src](double ratio, float* out, size_t frames) {
        soxr_set_io_ratio(s.get(), ratio, 0);
        size_t done = 0;
        while (done < frames) {
            src.fill(in->data(), 64);
            size_t used = 0, made = 0;
            soxr_process(s.get(), in->data(), 64, &used, out + 2 * done, frames - done, &made);
            done += made;
            src.phase -= 2 * pi * src.freq / rate * double(64 - used);
        }
    };
}

} // namespace

int main()
{
    struct Maker
    {
        std::string name;
        std::function<Resample(Source&)> make;
    };
    const std::vector<Maker> makers = {
        {"zita VResampler, half length 16", [](Source& s) { return zita(16, s); }},
        {"zita VResampler, half length 32", [](Source& s) { return zita(32, s); }},
        {"zita VResampler, half length 48", [](Source& s) { return zita(48, s); }},
        {"libsamplerate sinc fastest", [](Source& s) { return libsamplerate(SRC_SINC_FASTEST, s); }},
        {"libsamplerate sinc medium", [](Source& s) { return libsamplerate(SRC_SINC_MEDIUM_QUALITY, s); }},
        {"libsamplerate sinc best", [](Source& s) { return libsamplerate(SRC_SINC_BEST_QUALITY, s); }},
        {"libsoxr variable rate, very high", [](Source& s) { return soxrVariable(s); }},
    };
    const std::vector<double> ratios = {1.0, 1.0001, 1.001, 1.01, 0.0}; // 0: the slow sweep
    std::printf("%-34s | %-45s | %-45s | %s\n", "resampler", "worst dB at 1000 Hz: 1, 1.0001, 1.001, 1.01, sweep",
                "worst dB at 8000 Hz: same ratios", "ms per s of audio");
    for (const Maker& m : makers) {
        std::printf("%-34s |", m.name.c_str());
        double cost = 0;
        for (double freq : {1000.0, 8000.0}) {
            for (double ratio : ratios) {
                Source src{freq};
                Resample r = m.make(src);
                const size_t blocks = 4 * 48000 / block; // four seconds
                std::vector<float> out(2 * block * blocks);
                const auto t0 = std::chrono::steady_clock::now();
                for (size_t b = 0; b < blocks; ++b) {
                    const double rr = ratio > 0 ? ratio : 1.0 + 0.002 * std::sin(2 * pi * double(b) / double(blocks));
                    r(rr, out.data() + 2 * block * b, block);
                }
                cost += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 4.0;
                std::vector<float> left(block * blocks);
                for (size_t k = 0; k < left.size(); ++k)
                    left[k] = out[2 * k];
                // Judged after the first second (the filters' start), at the
                // pitch each ratio gives.
                double worst = 150;
                for (size_t at = 48000; at + slice <= left.size(); at += slice) {
                    // The sweep at its ratio in the slice's middle (its turn,
                    // at one second, where the ratio stands nearly still).
                    const double middle = double(at + slice / 2) / double(block);
                    const double swept = 1.0 + 0.002 * std::sin(2 * pi * middle / double(blocks));
                    const double expected = freq * (ratio > 0 ? ratio : swept);
                    worst = std::min(worst, toneOverRest(left.data() + at, slice, expected));
                    if (ratio == 0.0)
                        break;
                }
                std::printf(" %7.1f", worst);
            }
            std::printf(" |");
        }
        std::printf(" %.2f\n", 1000.0 * cost / 10.0);
        std::fflush(stdout);
    }
    return 0;
}
