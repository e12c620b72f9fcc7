// The transmit modulators on measured signals: sideband selection, the AM
// carrier and sidebands, the NFM deviation with CTCSS, burst tone, tone
// table and band limit, the first-order pre-emphasis, and the two-tone
// generator. Spectra over 1 s after the first 0.5 s.

#include "CtcssTones.h"
#include "ModulatorAM.h"
#include "ModulatorNFM.h"
#include "ModulatorSSB.h"
#include "ToneMeasure.h"
#include "tarvEqualizer10.h"
#include "tarvTone.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

using C = Kestrova::complex<double>;
using txtest::dB;

namespace {

constexpr double rate = 39062.5;
constexpr std::size_t settle = 19531; // 0.5 s
constexpr std::size_t window = 39062; // 1 s
constexpr std::size_t total = settle + window + 200;

// Real audio in both parts: the sum of the given tones (Hz, amplitude).
std::vector<C> audio(std::initializer_list<std::pair<double, double>> tones, std::size_t n = total)
{
    std::vector<C> x(n, C{0.0, 0.0});
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        for (const auto& t : tones)
            v += t.second * std::cos(sigproc::twoPi * t.first * double(i) / rate);
        x[i] = C{v, v};
    }
    return x;
}

// Runs `process` over x in blocks of 200.
template <typename Modulator>
void run(Modulator& m, std::vector<C>& x, std::size_t from = 0, std::size_t to = 0)
{
    if (to == 0)
        to = x.size();
    for (std::size_t at = from; at < to; at += 200)
        m.process(x.data() + at, unsigned(std::min<std::size_t>(200, to - at)));
}

// Peak deviation (Hz) of the component at hz in the FM signal y.
double deviationAt(const std::vector<C>& y, double hz)
{
    const std::vector<double> f = txtest::instantaneousHz(y, rate);
    return txtest::realToneAmplitude(f, settle, window, hz, rate);
}

// The equalizer-based pre-emphasis keeps its overall level trim of
// 10^(-S/240), S = 47 dB being the sum of its band gains.
const double preEmphasisTrim = std::pow(10.0, -47.0 / 240.0);

} // namespace

class TestTransmitterModulators : public QObject
{
    Q_OBJECT

private slots:
    void ssbBeforeDesignPasses();
    void sidebands_data();
    void sidebands();
    void amCarrierAndSidebands();
    void nfmDeviation();
    void nfmCtcss();
    void nfmToneTable_data();
    void nfmToneTable();
    void nfmBurstTone();
    void nfmBandLimitsTheAudio();
    void nfmSilenceIsTheCarrier();
    void firstOrderPreEmphasis();
    void twoTone();
};

void TestTransmitterModulators::ssbBeforeDesignPasses()
{
    ModulatorSSB ssb;
    QVERIFY(!ssb.designed());
    std::vector<C> x = audio({{700.0, 0.3}, {5000.0, 0.2}}, 1000);
    const std::vector<C> before = x;
    run(ssb, x);
    for (std::size_t i = 0; i < x.size(); ++i)
        QVERIFY(x[i].re == before[i].re && x[i].im == before[i].im);
    ModulatorAM am;
    std::vector<C> silent(300, C{0.0, 0.0});
    run(am, silent);
    QCOMPARE(silent[299].re, 0.5);
}

void TestTransmitterModulators::sidebands_data()
{
    QTest::addColumn<double>("lowHz");
    QTest::addColumn<double>("highHz");
    QTest::addColumn<double>("wantedHz");
    QTest::addColumn<double>("otherHz");
    QTest::addColumn<bool>("both"); // the other side as strong (DSB) or 60 dB below
    QTest::newRow("upper") << 60.0 << 3000.0 << 1000.0 << -1000.0 << false;
    QTest::newRow("lower") << -3000.0 << -60.0 << -1000.0 << 1000.0 << false;
    QTest::newRow("double") << -3000.0 << 3000.0 << 1000.0 << -1000.0 << true;
    QTest::newRow("upper, tone above the band") << 60.0 << 3000.0 << 1000.0 << 4000.0 << false;
}

void TestTransmitterModulators::sidebands()
{
    QFETCH(double, lowHz);
    QFETCH(double, highHz);
    QFETCH(double, wantedHz);
    QFETCH(double, otherHz);
    QFETCH(bool, both);
    ModulatorSSB ssb;
    ssb.setBandwidth(lowHz / rate, highHz / rate);
    QVERIFY(ssb.designed());
    // 1 kHz and, for the last row, a 4 kHz tone of the same level.
    std::vector<C> x = otherHz == 4000.0 ? audio({{1000.0, 0.1}, {4000.0, 0.1}}) : audio({{1000.0, 0.1}});
    run(ssb, x);
    const double wanted = txtest::toneAmplitude(x, settle, window, wantedHz, rate);
    const double other = txtest::toneAmplitude(x, settle, window, otherHz, rate);
    const double carrier = txtest::toneAmplitude(x, settle, window, 0.0, rate);
    // A real cosine of 0.1 in both parts: 0.1 / 2 * |1 + j| on each side.
    QVERIFY2(std::fabs(dB(wanted / (0.05 * std::sqrt(2.0)))) < 0.1, qPrintable(QString::number(wanted)));
    if (both)
        QVERIFY2(std::fabs(dB(other / wanted)) < 0.5, qPrintable(QString::number(dB(other / wanted))));
    else
        QVERIFY2(dB(other / wanted) < -60.0, qPrintable(QString::number(dB(other / wanted))));
    QVERIFY2(dB(carrier / wanted) < -60.0, qPrintable(QString::number(dB(carrier / wanted))));
}

void TestTransmitterModulators::amCarrierAndSidebands()
{
    ModulatorAM am;
    am.setBandwidth(-3000.0 / rate, 3000.0 / rate);
    QCOMPARE(am.modulationIndex(), 0.9);
    std::vector<C> x = audio({{1000.0, 1.0}});
    run(am, x);
    const double carrier = txtest::toneAmplitude(x, settle, window, 0.0, rate);
    QVERIFY2(std::fabs(carrier - 0.5 * std::sqrt(2.0)) < 1e-3, qPrintable(QString::number(carrier)));
    for (double side : {1000.0, -1000.0}) {
        const double level = dB(txtest::toneAmplitude(x, settle, window, side, rate) / carrier);
        QVERIFY2(std::fabs(level + 6.9) <= 0.2, qPrintable(QString::number(level)));
    }
    QVERIFY(dB(txtest::toneAmplitude(x, settle, window, 2000.0, rate) / carrier) < -60.0);
    // Both parts carry the same signal.
    QCOMPARE(x[30000].re, x[30000].im);

    std::vector<C> silent(400, C{0.0, 0.0});
    am.clear();
    run(am, silent);
    for (const C& s : silent)
        QVERIFY(s.re == 0.5 && s.im == 0.5);
}

// A 500 Hz tone of amplitude 0.5 at the default deviation of 6250 Hz.
void TestTransmitterModulators::nfmDeviation()
{
    ModulatorNFM nfm;
    QCOMPARE(nfm.deviation(), 6250.0);
    QCOMPARE(nfm.phaseStep(), sigproc::twoPi * 6250.0 / rate);
    std::vector<C> x = audio({{500.0, 0.5}});
    run(nfm, x);
    // A modulating value of 1 deviates by 6250 Hz: the deviation is 6250 Hz
    // times the tone's amplitude after the pre-emphasis, measured on the
    // modulator's own equalizer design.
    tarvEqualizer10 preEmphasis;
    preEmphasis.setsampleRate(rate);
    QList<int> gains{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 6, 8, 10, 12, 0};
    preEmphasis.init(gains);
    preEmphasis.setEnable(true);
    std::vector<C> shaped = audio({{500.0, 0.5}});
    run(preEmphasis, shaped);
    const double amplitude = txtest::toneAmplitude(shaped, settle, window, 500.0, rate) * 2.0 / std::sqrt(2.0);
    const double expected = 6250.0 * amplitude;
    const double got = deviationAt(x, 500.0);
    QVERIFY2(std::fabs(got / expected - 1.0) < 0.02, qPrintable(QString("%1 Hz, expected %2").arg(got).arg(expected)));
    // The 0 dB bands of the curve sit at the equalizer's level trim.
    QVERIFY2(std::fabs(dB(got / (0.5 * 6250.0 * preEmphasisTrim))) < 0.5, qPrintable(QString::number(got)));
    // The carrier's envelope stays constant (FM), the output filter keeps it.
    for (std::size_t i = settle; i < settle + 1000; ++i)
        QVERIFY(std::fabs(std::hypot(x[i].re, x[i].im) - 1.0) < 0.01);

    // Twice the deviation, twice the swing.
    ModulatorNFM wide;
    wide.setDiviation(12500.0);
    std::vector<C> y = audio({{500.0, 0.5}});
    run(wide, y);
    QVERIFY(std::fabs(deviationAt(y, 500.0) / got - 2.0) < 0.04);
}

// CTCSS 100.0 Hz at 15 %: 0.15 / 2 of full scale, 469 Hz of deviation; the
// voice is halved.
void TestTransmitterModulators::nfmCtcss()
{
    ModulatorNFM plain;
    std::vector<C> x = audio({{500.0, 0.5}});
    run(plain, x);
    const double voiceAlone = deviationAt(x, 500.0);

    ModulatorNFM nfm;
    nfm.setEnableCTCSS(true);
    nfm.setToneCTCSS(12);
    QCOMPARE(Kestrova::CTCSS[nfm.ctcssTone()], 100.0f);
    nfm.setLevelCTCSS(15);
    QCOMPARE(nfm.ctcssLevel(), 0.15);
    std::vector<C> y = audio({{500.0, 0.5}});
    run(nfm, y);
    const double tone = deviationAt(y, 100.0);
    QVERIFY2(std::fabs(tone - 469.0) <= 20.0, qPrintable(QString::number(tone)));
    const double voice = deviationAt(y, 500.0);
    QVERIFY2(std::fabs(voice / voiceAlone - 0.5) < 0.01, qPrintable(QString::number(voice / voiceAlone)));
}

void TestTransmitterModulators::nfmToneTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("hz");
    QTest::newRow("above the table") << 50 << 254.1;
    QTest::newRow("below the table") << -3 << 67.0;
    QTest::newRow("index 40") << 40 << 250.3;
}

void TestTransmitterModulators::nfmToneTable()
{
    QFETCH(int, index);
    QFETCH(double, hz);
    ModulatorNFM nfm;
    nfm.setEnableCTCSS(true);
    nfm.setToneCTCSS(index);
    std::vector<C> x(total, C{0.0, 0.0});
    run(nfm, x);
    const std::vector<double> f = txtest::instantaneousHz(x, rate);
    double best = 0.0, bestLevel = -1.0;
    // Neighbouring tones of the table lie at least 2.3 Hz away.
    for (double g = hz - 3.0; g <= hz + 3.0; g += 0.05) {
        const double a = txtest::realToneAmplitude(f, settle, window, g, rate);
        if (a > bestLevel) {
            bestLevel = a;
            best = g;
        }
    }
    QVERIFY2(std::fabs(best - hz) < 0.2, qPrintable(QString::number(best)));
    QVERIFY(std::fabs(bestLevel - 469.0) < 20.0);
}

// While the burst is on only the burst tone is sent; switched off, the
// voice comes back as 1 - 0.98^k.
void TestTransmitterModulators::nfmBurstTone()
{
    ModulatorNFM nfm;
    nfm.setBurstToneEnable(true);
    QCOMPARE(nfm.burstMix(), 1.0);
    std::vector<C> x = audio({{500.0, 0.5}});
    run(nfm, x);
    const double burst = deviationAt(x, 1750.0);
    QVERIFY2(std::fabs(burst / 3125.0 - 1.0) < 0.02, qPrintable(QString::number(burst)));
    QVERIFY(deviationAt(x, 500.0) < 0.001 * burst);

    // A constant modulating value after the switch-off: the frequency
    // offset rises as 1 - 0.98^k (behind the output filter's delay).
    ModulatorNFM steady;
    steady.setBurstToneEnable(true);
    std::vector<C> on(4000, C{0.2, 0.2});
    run(steady, on);
    steady.setBurstToneEnable(false);
    QCOMPARE(steady.burstMix(), 1.0);
    std::vector<C> off(8000, C{0.2, 0.2});
    run(steady, off);
    QVERIFY(steady.burstMix() < 1e-30);
    const std::vector<double> f = txtest::instantaneousHz(off, rate);
    const double final = f[7000];
    QVERIFY(std::fabs(final) > 100.0);
    const int delay = 349; // the output filter's group delay
    // Nine-sample means, which smooth the output filter's ringing after the
    // burst tone.
    auto mean = [](auto value, int k) {
        double sum = 0.0;
        for (int j = k - 4; j <= k + 4; ++j)
            sum += value(j);
        return sum / 9.0;
    };
    for (int k : {30, 60, 120, 250}) {
        const double want = mean([](int j) { return 1.0 - std::pow(0.98, j + 1); }, k);
        const double got = mean([&](int j) { return f[std::size_t(delay + j)] / final; }, k);
        QVERIFY2(std::fabs(got - want) < 0.03, qPrintable(QString("k %1: %2, expected %3").arg(k).arg(got).arg(want)));
    }
    // Switching off again changes nothing.
    steady.setBurstToneEnable(false);
    QVERIFY(steady.burstMix() < 1e-30);
}

// The NFM band limits the modulating audio: at 3000 Hz a 5 kHz tone deviates
// at least 40 dB less than a 1 kHz one; the default band leaves speech as a
// band wider than the whole spectrum would.
void TestTransmitterModulators::nfmBandLimitsTheAudio()
{
    auto deviation = [](double bandHz, double toneHz) {
        ModulatorNFM nfm;
        nfm.setBandwidth(-bandHz / rate, bandHz / rate);
        std::vector<C> x = audio({{toneHz, 0.3}});
        run(nfm, x);
        return deviationAt(x, toneHz);
    };
    const double low = deviation(3000.0, 1000.0);
    const double high = deviation(3000.0, 5000.0);
    QVERIFY2(dB(high / low) <= -40.0, qPrintable(QString::number(dB(high / low))));
    for (double tone : {300.0, 1000.0, 3000.0, 6000.0}) {
        const double byDefault = deviation(8500.0, tone);
        const double open = deviation(0.49 * rate, tone);
        QVERIFY2(std::fabs(dB(byDefault / open)) < 0.1, qPrintable(QString("%1 Hz: %2 dB").arg(tone).arg(dB(byDefault / open))));
    }
}

// A silent block with CTCSS and burst off: the unmodulated carrier of
// magnitude 1 at a constant phase.
void TestTransmitterModulators::nfmSilenceIsTheCarrier()
{
    ModulatorNFM nfm;
    std::vector<C> x(4000, C{0.0, 0.0});
    run(nfm, x);
    for (std::size_t i = 1000; i < x.size(); ++i) {
        QVERIFY(std::fabs(std::hypot(x[i].re, x[i].im) - 1.0) < 1e-3);
        QVERIFY(std::fabs(x[i].re - x[1000].re) < 1e-9 && std::fabs(x[i].im - x[1000].im) < 1e-9);
    }
    // A block above the 4096-sample tone buffers runs in chunks.
    std::vector<C> y = audio({{500.0, 0.5}}, 10000);
    nfm.setEnableCTCSS(true);
    nfm.setBurstToneEnable(true);
    nfm.process(y.data(), unsigned(y.size()));
    QVERIFY(std::isfinite(y.back().re));
}

// 0.8604 (1 - z^-1) / (1 - 0.7208 z^-1), against its response formula.
void TestTransmitterModulators::firstOrderPreEmphasis()
{
    const double p = 0.7208f, g = 0.8604f;
    for (double hz : {0.0, 300.0, 3000.0, 15000.0}) {
        ModulatorNFM nfm;
        std::vector<C> x = audio({{hz, 0.5}}, 8000);
        nfm.preemphasis(x.data(), int(x.size()));
        const std::complex<double> z = std::polar(1.0, -sigproc::twoPi * hz / rate);
        const double response = std::abs(g * (1.0 - z) / (1.0 - p * z));
        std::vector<double> re(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            re[i] = x[i].re;
        const double a = hz == 0.0 ? std::fabs(re.back()) : txtest::realToneAmplitude(re, 4000, 4000, hz, rate) / 0.5;
        QVERIFY2(std::fabs(a - response) < 1e-3, qPrintable(QString("%1 Hz: %2 vs %3").arg(hz).arg(a).arg(response)));
    }
}

void TestTransmitterModulators::twoTone()
{
    zq::Kalyx2::tarvTone tone;
    std::vector<C> x(total, C{0.25, 0.25});
    tone.process(x.data(), unsigned(x.size()));
    QCOMPARE(x[7].re, 0.25); // off: untouched

    tone.setEnable(true);
    QVERIFY(tone.enable());
    tone.process(x.data(), unsigned(x.size()));
    QCOMPARE(x[0].re, 1.0); // the phases align at the start
    QCOMPARE(x[0].im, 0.0);
    double peak = 0.0;
    for (const C& s : x)
        peak = std::max(peak, std::fabs(s.re));
    QVERIFY(peak <= 1.0 + 1e-12);
    for (double hz : {1000.0, 1100.0}) {
        QVERIFY(std::fabs(txtest::toneAmplitude(x, settle, window, hz, rate) - 0.5) < 1e-3);
        QVERIFY(txtest::toneAmplitude(x, settle, window, -hz, rate) < 1e-5);
    }

    tone.setEnableTone2(false);
    tone.setFreq1(1500.0);
    QCOMPARE(tone.step1(), 1500.0 * sigproc::twoPi / rate);
    tone.process(x.data(), unsigned(x.size()));
    for (std::size_t i = 0; i < x.size(); i += 101)
        QVERIFY(std::fabs(std::hypot(x[i].re, x[i].im) - 1.0) < 1e-12);
    QVERIFY(std::fabs(txtest::toneAmplitude(x, settle, window, 1500.0, rate) - 1.0) < 1e-3);
}

QTEST_APPLESS_MAIN(TestTransmitterModulators)
#include "tst_dsp_transmitter_modulators.moc"
