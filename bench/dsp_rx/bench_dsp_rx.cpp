// Throughput of the receive-chain blocks at the highest device rate
// (312500 Hz) and at the receivers' audio rate (39062.5 Hz), in blocks of 200
// samples (one stream packet). Blocks that keep a rate are set up for it.
// liquid-dsp's FM demodulator, AM demodulator and AGC run beside ours on the
// same input; the ratio is ours / theirs (above 1: ours is faster).
// liquid-dsp computes in single precision, ours in double.

#include "Anf.h"
#include "DemodSAM.h"
#include "Ks_Agc.h"
#include "Ks_Binaural.h"
#include "MathConstants.h"
#include "ModulationSwitcher.h"
#include "NoiseBlanker.h"
#include "Nr.h"
#include "SqelchCTCSS.h"
#include "SurrounfCW.h"
#include "tarvDemodAM.h"
#include "tarvDemodCW.h"
#include "tarvDemodFM.h"
#include "tarvDemodNFM.h"
#include "tarvDemodPllNFM.h"
#include "tarvPeakMeter.h"
#include "tarvRxMeter.h"
#include "tarvSql.h"

#include <complex>

#include <liquid/liquid.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using cf = std::complex<float>;
using sigproc::pi;
// Divides `total` exactly (100000 / 200 = 500 blocks), so the loops that step by `block` end on a
// whole block and never run past the buffers. A new block size must keep that.
constexpr unsigned block = 200;
// This is 0.32 s of signal at 312500 Hz and 2.56 s at 39062.5 Hz: 320 and 2560 whole cycles of the
// 1 kHz tone. When a pass starts the input over, the tone therefore continues without a phase jump
// for blocks that carry state from pass to pass.
constexpr size_t total = 200 * 500; // samples per timed pass

// Runs `pass` (total samples) until `seconds` have gone by; samples per second.
double rate(const std::function<void()>& pass, double seconds = 0.4)
{
    // One untimed pass first, so cold caches and first-use work stay out of the figure.
    pass();
    const auto start = std::chrono::steady_clock::now();
    long passes = 0;
    double elapsed = 0.0;
    // The clock is read after whole passes only, and at least one runs, so `elapsed` covers
    // complete work even when a single pass outlasts `seconds`.
    do {
        pass();
        ++passes;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < seconds);
    // 50 passes in 0.4 s give 50 * 100000 / 0.4 = 12.5 million samples a second.
    return double(passes) * double(total) / elapsed;
}

// An AM signal (m = 0.5, 1 kHz) with an FM swing (+-3 kHz at 1 kHz) and a
// little noise: something every block can work on.
std::vector<COMPLEX> input(double sampleRate)
{
    // The fixed seed gives the same noise on every run and at both rates.
    std::mt19937 rng(99);
    std::normal_distribution<double> d(0.0, 0.01);
    std::vector<COMPLEX> v(total);
    for (size_t i = 0; i < total; ++i) {
        const double t = double(i) / sampleRate;
        // The envelope swings between 0.25 and 0.75 and never reaches zero, so the phase stays
        // defined for the FM demodulators.
        const double a = 0.5 * (1.0 + 0.5 * std::cos(2.0 * pi * 1000.0 * t));
        // Phase in radians. Its slope over 2 pi is 3 * 1000 * cos(...), which is where the 3 kHz
        // swing comes from.
        const double p = 3.0 * std::sin(2.0 * pi * 1000.0 * t);
        v[i] = {a * std::cos(p) + d(rng), a * std::sin(p) + d(rng)};
    }
    return v;
}

// Converted once, ahead of the timing, so the references are not charged for the change of
// precision.
std::vector<cf> toFloat(const std::vector<COMPLEX>& x)
{
    std::vector<cf> v(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        v[i] = cf(float(x[i].re), float(x[i].im));
    return v;
}

// Index 0 of both arrays is 312.5 kHz and index 1 is 39.06 kHz, in samples per second. An empty
// `theirName` marks a row without a reference.
struct Row
{
    std::string name;
    double ours[2];
    std::string theirName;
    double theirs[2];
};

// Times `process(block, n)` over the input in blocks of 200.
template <typename F>
double timeBlocks(const std::vector<COMPLEX>& x, std::vector<COMPLEX>& work, F process)
{
    return rate([&] {
        // The blocks work in place, so each pass needs a fresh copy; without it the second pass
        // would process the first one's output. The copy is part of the measured time. `work`
        // already has the right size, so nothing is allocated here.
        work = x;
        for (size_t at = 0; at < total; at += block)
            process(work.data() + at, block);
    });
}

} // namespace

int main()
{
    // The order is shared with the `Row` arrays and the printed column headings; change them
    // together.
    const double rates[2] = {312500.0, 39062.5};
    std::vector<Row> rows;
    // Rows are matched by name: the first rate creates the row, the second fills its other column.
    // A name must be the same at both rates and used once per rate, or a later figure overwrites
    // an earlier one.
    auto add = [&](const std::string& name, int r, double ours, const std::string& theirName = "", double theirs = 0) {
        for (auto& row : rows) {
            if (row.name == name) {
                row.ours[r] = ours;
                row.theirs[r] = theirs;
                return;
            }
        }
        Row row{name, {0, 0}, theirName, {0, 0}};
        row.ours[r] = ours;
        row.theirs[r] = theirs;
        rows.push_back(row);
    };

    // Everything under test is built anew for each rate, so no state crosses from one rate to the
    // other.
    for (int r = 0; r < 2; ++r) {
        const double fs = rates[r];
        const std::vector<COMPLEX> x = input(fs);
        const std::vector<cf> xf = toFloat(x);
        std::vector<COMPLEX> work(total);
        std::vector<cf> workf(total);
        std::vector<float> outf(total);
        std::vector<double> outd(total);

        {
            NoiseBlanker nb;
            nb.init(true, true, 2.65, 2.48);
            add("NoiseBlanker, NB1 and NB2", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { nb.process(b, int(n)); }));
        }
        {
            tarvRxMeter m;
            // Both meter calls run on each block, so the row shows the cost of the pair.
            add("tarvRxMeter, ADC and channel", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) {
                    m.processADC(b, int(n));
                    m.process(b, int(n));
                }));
            tarvPeakMeter p;
            add("tarvPeakMeter::processReal", r,
                timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { p.processReal(b, int(n)); }));
            tarvSql s;
            s.setEnable(true);
            s.setTreshold(-200.0);
            add("tarvSql (open)", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { s.process(b, int(n), -50.0); }));
        }
        {
            Nr nr;
            nr.setEnable(true);
            add("Nr, 60 taps", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { nr.process(b, int(n)); }));
            Anf anf;
            anf.setEnable(true);
            add("Anf, 60 taps", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { anf.process(b, int(n)); }));
        }
        {
            SurrounfCW dse;
            dse.setSampleRate(fs);
            dse.setEnable(true);
            add("SurrounfCW, 140 taps", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { dse.process(b, int(n)); }));
        }
        {
            tarvDemodAM am;
            am.setSampleRate(fs);
            const double ours = timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { am.process(b, n); });
            // The index 0.5 matches the m of the test signal; the final 0 says the carrier is not
            // suppressed.
            ampmodem ref = ampmodem_create(0.5f, LIQUID_AMPMODEM_DSB, 0);
            const double theirs = rate([&] {
                // Copies as `timeBlocks` does, so both sides of the ratio include one.
                workf = xf;
                for (size_t at = 0; at < total; at += block)
                    ampmodem_demodulate_block(ref, workf.data() + at, block, outf.data() + at);
            });
            ampmodem_destroy(ref);
            add("tarvDemodAM (with 500-tap audio filter)", r, ours, "ampmodem, DSB with carrier", theirs);
        }
        {
            DemodSAM sam;
            sam.init(fs);
            add("DemodSAM (with 500-tap audio filter)", r,
                timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { sam.process(b, int(n)); }));
            tarvDemodCW cw;
            // The tone is given as a fraction of the sample rate: 700 / 312500 = 0.00224, and 700
            // / 39062.5 = 0.01792.
            cw.setToneFreq(700.0 / fs);
            add("tarvDemodCW", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { cw.process(b, n); }));
        }
        {
            freqdem ref = freqdem_create(0.5f);
            // Timed once per rate and reused as the reference of the four FM rows below.
            const double theirs = rate([&] {
                workf = xf;
                for (size_t at = 0; at < total; at += block)
                    freqdem_demodulate_block(ref, workf.data() + at, block, outf.data() + at);
            });
            freqdem_destroy(ref);
            tarvDemodNFM nfm;
            nfm.setSampleRate(fs);
            add("tarvDemodNFM (with 500-tap audio filter)", r,
                timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { nfm.process(b, n); }), "freqdem", theirs);
            // A separate object, so `demod` does not start from the state `nfm` was left in.
            tarvDemodNFM loop;
            loop.setSampleRate(fs);
            add("tarvDemodNFM::demod (the loop alone)", r,
                timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { loop.demod(b, n); }), "freqdem", theirs);
            tarvDemodFM fm;
            add("tarvDemodFM (16-bit)", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { fm.process(b, n); }),
                "freqdem", theirs);
            tarvDemodPllNFM pll;
            pll.init(fs);
            // This demodulator reads const input and writes to its own output buffer, so it calls
            // `rate` directly and its time holds no copy.
            const double ours = rate([&] {
                for (size_t at = 0; at < total; at += block)
                    pll.process(x.data() + at, outd.data() + at, int(block));
            });
            add("tarvDemodPllNFM", r, ours, "freqdem", theirs);
        }
        {
            SqelchCTCSS sql;
            sql.setSampleRate(fs);
            sql.setTone(12);
            sql.setEnable(true);
            add("SqelchCTCSS (tone squelch on)", r,
                timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { sql.process(b, int(n), -50.0); }));
        }
        {
            Kestrova::CppDsp::Ks_Agc<double> agc;
            agc.setSampleRate(fs);
            agc.setAttack(2.2);
            agc.setDecay(700);
            agc.setHang(700);
            const double ours = timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { agc.process(b, n); });
            agc_crcf ref = agc_crcf_create();
            agc_crcf_set_bandwidth(ref, 1e-3f);
            const double theirs = rate([&] {
                // The AGC below writes over its input, so this copy is essential: otherwise it
                // would soon be levelling an already levelled signal.
                workf = xf;
                for (size_t at = 0; at < total; at += block)
                    agc_crcf_execute_block(ref, workf.data() + at, block, workf.data() + at);
            });
            agc_crcf_destroy(ref);
            add("Ks_Agc, 2.2 ms attack (66 ms look-ahead)", r, ours, "agc_crcf", theirs);
            // Decay and hang keep the object's own defaults here. The 3 ms look-ahead is about 938
            // samples at 312500 Hz, against 20625 for the 66 ms above, which shows how far the
            // cost depends on that length.
            Kestrova::CppDsp::Ks_Agc<double> fast;
            fast.setSampleRate(fs);
            fast.setAttack(0.1);
            add("Ks_Agc, 0.1 ms attack (3 ms look-ahead)", r,
                timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { fast.process(b, n); }), "agc_crcf", theirs);
        }
        {
            Kestrova::CppDsp::Ks_Binaural<double> bin;
            bin.setSampleRate(fs);
            // 10 ms is 3125 samples at the high rate and about 391 at the low one.
            bin.setDelay(10.0);
            bin.setEnabled(true);
            add("Ks_Binaural, 10 ms", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) { bin.process(b, n); }));
            ModulationSwitcher sw;
            add("ModulationSwitcher, fading", r, timeBlocks(x, work, [&](COMPLEX* b, unsigned n) {
                    // Asks for another fade-out whenever the switcher is back in plain processing;
                    // without it, later blocks would be timed with no fade.
                    if (sw.step == ModulationSwitcher::Processing)
                        sw.fadeOut();
                    sw.process(b, n);
                }));
        }
    }

    std::printf("\nReceive blocks, blocks of 200 samples (Msamples/s; x rt = times real time)\n\n");
    std::printf("| %-42s | %9s | %8s | %9s | %8s | %-26s | %9s | %9s | %7s | %7s |\n", "block", "312.5k", "x rt",
                "39.06k", "x rt", "reference", "312.5k", "39.06k", "ratio", "ratio");
    // Each dash run is the column's width plus its two spaces, for example 42 + 2 = 44.
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(44, '-').c_str(), std::string(11, '-').c_str(),
                std::string(10, '-').c_str(), std::string(11, '-').c_str(), std::string(10, '-').c_str(),
                std::string(28, '-').c_str(), std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str());
    for (const Row& row : rows) {
        // Times real time is throughput over sample rate: 12.5 million samples a second is 40 at
        // 312500 Hz and 320 at 39062.5 Hz.
        std::printf("| %-42s | %9.2f | %8.0f | %9.2f | %8.0f |", row.name.c_str(), row.ours[0] / 1e6,
                    row.ours[0] / rates[0], row.ours[1] / 1e6, row.ours[1] / rates[1]);
        // Rows without a reference hold 0 in `theirs`; blank cells avoid dividing by it.
        if (row.theirName.empty())
            std::printf(" %-26s | %9s | %9s | %7s | %7s |\n", "", "", "", "", "");
        else
            std::printf(" %-26s | %9.2f | %9.2f | %7.2f | %7.2f |\n", row.theirName.c_str(), row.theirs[0] / 1e6,
                        row.theirs[1] / 1e6, row.ours[0] / row.theirs[0], row.ours[1] / row.theirs[1]);
    }
    return 0;
}
