// Time of tarvTransmitter::process per 200-sample block (one transmit
// request) at 39062.5 Hz: USB with every speech stage switched on, and NFM
// with CTCSS. Beside it, on the same blocks in the same run, liquid-dsp's
// ampmodem (USB, suppressed carrier) and freqmod. Median and 99th
// percentile in microseconds; the ratio is ours / theirs (above 1: ours
// takes longer). The budget is a p99 of 200 us. liquid-dsp works in single
// precision and does far less (no speech processing, no band filters of
// 1537 taps), so the ratio shows the price of the chain, not a like-for-like
// race.

#include "MathConstants.h"
#include "TxAudioInput.h"
#include "tarvTransmitter.h"

#include <complex>

#include <liquid/liquid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using C = Kestrova::complex<double>;
using cf = std::complex<float>;
constexpr unsigned block = 200;
constexpr int blocks = 4000; // about 20 s of transmit audio
constexpr double rate = 39062.5;

struct Figures
{
    double median;
    double p99;
};

Figures percentiles(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

// Times `one(k)` for every block k; microseconds each.
Figures timeBlocks(const std::function<void(int)>& one)
{
    for (int k = 0; k < 50; ++k) // warm caches and plans
        one(k);
    std::vector<double> us(blocks);
    for (int k = 0; k < blocks; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        one(k);
        const auto t1 = std::chrono::steady_clock::now();
        us[std::size_t(k)] = std::chrono::duration<double, std::micro>(t1 - t0).count();
    }
    return percentiles(std::move(us));
}

// Speech-like test audio: three voiced partials with a slow envelope and
// some noise, fixed seed.
std::vector<double> speech(std::size_t n)
{
    std::mt19937 gen(19);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double env = 0.5 + 0.5 * std::sin(sigproc::twoPi * 3.0 * t);
        x[i] = env * (0.2 * std::sin(sigproc::twoPi * 220.0 * t) + 0.1 * std::sin(sigproc::twoPi * 660.0 * t) +
                      0.05 * std::sin(sigproc::twoPi * 1800.0 * t)) +
               noise(gen);
    }
    return x;
}

void allSpeechStagesOn(tarvTransmitter& tx)
{
    tx.setDcBlockEnable(true);
    tx.onRotatorEnable(true);
    tx.onRotatorTaps(8);
    tx.setPreProcEnable(true);
    for (unsigned i = 0; i < 5; ++i) {
        tx.setFilterEnable(i, true);
        tx.setFilterType(i, 4); // peak
        tx.setFilterFreq(i, 300.0 + 500.0 * i);
    }
    tx.setNoiseGateEnable(true);
    tx.setCompEnable(true);
    tx.setLimiterEnable(true);
    tx.onEqualizerEnable(true);
    for (unsigned b = 0; b < 10; ++b)
        tx.onEqualizerBandGain(b, double(int(b % 3) - 1) * 3.0);
    tx.setAgcEnable2(true);
    tx.setClipperEnable(true);
}

void row(const char* what, const Figures& ours, const Figures& theirs)
{
    std::printf("%-30s %9.2f %9.2f   %9.2f %9.2f   %7.1f %7.1f   %s\n", what, ours.median, ours.p99, theirs.median,
                theirs.p99, ours.median / theirs.median, ours.p99 / theirs.p99, ours.p99 <= 200.0 ? "yes" : "NO");
}

} // namespace

int main()
{
    const std::vector<double> audio = speech(std::size_t(blocks + 50) * block);
    std::vector<C> in(block), iq(block);
    std::vector<float> m(block);
    std::vector<cf> s(block);

    auto feed = [&](int k) {
        const std::size_t at = std::size_t(k) * block;
        for (unsigned i = 0; i < block; ++i)
            in[i] = C{audio[at + i], audio[at + i]};
    };
    auto feedFloat = [&](int k) {
        const std::size_t at = std::size_t(k) * block;
        for (unsigned i = 0; i < block; ++i)
            m[i] = float(audio[at + i]);
    };

    std::printf("tarvTransmitter::process per %u-sample block at %.1f Hz, %d blocks each\n", block, rate, blocks);
    std::printf("%-30s %9s %9s   %9s %9s   %7s %7s   %s\n", "case", "ours med", "ours p99", "liq med", "liq p99",
                "ratio m", "ratio 99", "p99<=200us");

    {
        tarvTransmitter tx;
        allSpeechStagesOn(tx);
        tx.setMode(DeviceFunctionsAbstract::USB);
        tx.clear();
        const Figures ours = timeBlocks([&](int k) {
            feed(k);
            tx.process(in, iq, kalyx2::TxRadioMic);
        });
        ampmodem usb = ampmodem_create(0.9f, LIQUID_AMPMODEM_USB, 1);
        const Figures theirs = timeBlocks([&](int k) {
            feedFloat(k);
            ampmodem_modulate_block(usb, m.data(), block, reinterpret_cast<liquid_float_complex*>(s.data()));
        });
        ampmodem_destroy(usb);
        row("USB, every speech stage", ours, theirs);
    }
    {
        tarvTransmitter tx;
        tx.setEnableCTCSS(true);
        tx.setToneCTCSS(12);
        tx.setLevelCTCSS(15);
        tx.setMode(DeviceFunctionsAbstract::NFM);
        tx.clear();
        const Figures ours = timeBlocks([&](int k) {
            feed(k);
            tx.process(in, iq, kalyx2::TxPcMic);
        });
        freqmod fm = freqmod_create(float(12500.0 / rate));
        const Figures theirs = timeBlocks([&](int k) {
            feedFloat(k);
            freqmod_modulate_block(fm, m.data(), block, reinterpret_cast<liquid_float_complex*>(s.data()));
        });
        freqmod_destroy(fm);
        row("NFM with CTCSS", ours, theirs);
    }
    std::printf("(feeding the block is inside both timings)\n");
    return 0;
}
