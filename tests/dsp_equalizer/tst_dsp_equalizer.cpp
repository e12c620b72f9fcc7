/*
 * Checks three equalizers by feeding them known signals and comparing what comes out with what was
 * set: the eighteen-band ParametricEqualizer, the ten-band ParametricEqualizer10 and the
 * block-transform tarvEqualizer10. Ks_Equalizer is also tested directly for the limits of its
 * parameters. Gain tests send a complex tone through measuredGainDb, which filters it in place and
 * fits its amplitude; the others look at stored settings or single samples. Each test builds its
 * own equalizers, so no state passes between tests and their order does not matter.
 */
#include "Ks_Equalizer.h"
#include "ParametricEqualizer.h"
#include "ParametricEqualizer10.h"
#include "tarvEqualizer10.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace sigtest;

namespace {

// Half of this is 19531.25 Hz, the upper limit for the tones measured here. Where it is cut to an
// int, one second becomes 39062 samples.
constexpr double rate = 39062.5;

// Gain in dB of a block at frequency hz, measured over the second half of
// a long run once the filter has settled.
template <typename Process>
double measuredGainDb(Process process, double hz, int length = 40000)
{
    // The fitted amplitude is later taken as the gain without dividing by an input level, so the
    // tone has to start at amplitude 1.
    auto x = tone(length, hz / rate);
    // The process object has to carry its filter state from one call to the next, since the tone
    // is one signal cut into pieces of 2000. The default 40000 samples make 20 calls.
    for (int done = 0; done < length; done += 2000)
        process(x.data() + done, std::min(2000, length - done));
    // Only samples from length / 2 on are fitted: 20000 to 39999 by default, which leaves about
    // half a second for the start transient to die away.
    const auto fit = fitTone(x, hz / rate, size_t(length / 2), size_t(length));
    return 20.0 * std::log10(std::abs(fit.amplitude));
}

} // namespace

// QtTest runs a slot once for each row filled in by the slot of the same name ending in _data.
// Each QFETCH must match a column in both name and type.
class TestEqualizer : public QObject
{
    Q_OBJECT

private slots:
    void receiveBandGainsMatchSettings_data();
    void receiveBandGainsMatchSettings();
    void receiveEqualizerOffIsFlat();
    void receiveInitNeedsEighteenGains();
    void transmitBandSetters();
    void transmitBandGainMatchesSetting_data();
    void transmitBandGainMatchesSetting();
    void transmitOverallGainRamps();
    void equalizerParamsAreClamped_data();
    void equalizerParamsAreClamped();
    void fftEqualizerOutputGain();
    void fftEqualizerBandGains_data();
    void fftEqualizerBandGains();
    void fftEqualizerFlatUpToTheEdge();
    void fftEqualizerBlocksJoinSeamlessly();
    void fftEqualizerDisabledLeavesBlock();
};

void TestEqualizer::receiveBandGainsMatchSettings_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("gainDb");
    QTest::addColumn<double>("hz");
    // A peak reaches its gain at its centre, a shelf at 0 Hz (low) or at
    // half the rate (high).
    QTest::newRow("low shelf +9 at 0 Hz") << 0 << 9 << 0.0;
    QTest::newRow("250 Hz +6") << 5 << 6 << 250.0;
    QTest::newRow("1 kHz -10") << 9 << -10 << 1000.0;
    QTest::newRow("2.8 kHz +12") << 12 << 12 << 2800.0;
    QTest::newRow("11.2 kHz -6") << 16 << -6 << 11200.0;
    // This is -0.5 cycles per sample, a tone that flips sign at every sample and is the same
    // sequence as at +0.5.
    QTest::newRow("high shelf +8 at half the rate") << 17 << 8 << -rate / 2;
}

void TestEqualizer::receiveBandGainsMatchSettings()
{
    QFETCH(int, band);
    QFETCH(int, gainDb);
    QFETCH(double, hz);
    ParametricEqualizer eq;
    std::vector<int> gains(18, 0);
    gains[band] = gainDb;
    QVERIFY(eq.init(gains));
    eq.setEnable(true);
    const double measured = measuredGainDb([&](cpx* d, int n) { eq.process(d, n); }, hz);
    // For the 1 kHz row this asks for -10 dB within 0.05 dB.
    QVERIFY2(std::fabs(measured - gainDb) < 0.05, qPrintable(QString::number(measured)));
    // An octave and a half away from a peak little of it remains.
    if (band > 0 && band < 17) {
        // The shelves are left out: 0 Hz times 2.8 is still 0 Hz, where the low shelf has its full
        // gain. The same equalizer runs on with the first tone still in its state, which the
        // unfitted first half lets decay. For the -10 dB row less than 3 dB may remain at 2800 Hz.
        const double far = measuredGainDb([&](cpx* d, int n) { eq.process(d, n); }, hz * 2.8);
        QVERIFY2(std::fabs(far) < std::fabs(gainDb) * 0.3, qPrintable(QString::number(far)));
    }
}

void TestEqualizer::receiveEqualizerOffIsFlat()
{
    ParametricEqualizer eq;
    std::vector<int> gains(18, 0);
    gains[10] = 12; // 1400 Hz
    QVERIFY(eq.init(gains));
    // Loading gains must not switch the equalizer on; until setEnable(true) the samples have to
    // come back as they went in.
    QVERIFY(!eq.enable());
    auto x = noise(3000, 5u);
    const auto original = x;
    eq.process(x.data(), 3000);
    for (int i = 0; i < 3000; ++i)
        QCOMPARE(x[i].re, original[i].re);
    // On and off again: every section designed flat, the signal passes.
    eq.setEnable(true);
    eq.setEnable(false);
    eq.setEnable(true);
    // Toggling must not lose the loaded gains: 1400 Hz still has to show its 12 dB.
    QVERIFY(std::fabs(measuredGainDb([&](cpx* d, int n) { eq.process(d, n); }, 1400.0) - 12.0) < 0.2);
    eq.setEnable(false);
    eq.clear();
    std::vector<int> flat(18, 0);
    eq.init(flat);
    eq.setEnable(true);
    // Far tighter than the other limits, so any remnant of the 12 dB design would show.
    QVERIFY(std::fabs(measuredGainDb([&](cpx* d, int n) { eq.process(d, n); }, 1400.0)) < 1e-6);
}

// A refused list must leave the earlier gains in place. The refused lists hold -5 and the accepted
// one 3, so even a partly copied list would be noticed.
void TestEqualizer::receiveInitNeedsEighteenGains()
{
    ParametricEqualizer eq;
    std::vector<int> gains(18, 3);
    QVERIFY(eq.init(gains));
    QVERIFY(!eq.init(std::vector<int>(17, -5)));
    QVERIFY(!eq.init(std::vector<int>(19, -5)));
    QCOMPARE(eq.gains(), gains);
}

void TestEqualizer::transmitBandSetters()
{
    ParametricEqualizer10 eq;
    // Valid bands are 0 to 9; a write to band 10 must be ignored and not land on another band.
    eq.setBandGain(10, 3);
    for (unsigned b = 0; b < 10; ++b)
        QCOMPARE(eq.bandGain(b), 0);
    eq.setBandGain(2, 3.7);
    QCOMPARE(eq.bandGain(2), 3);
    // The fraction is dropped before the value is handed on, so the inner equalizer holds 3.0 and
    // not 3.7.
    QCOMPARE(eq.equalizer().param(2).gain, 3.0);
    eq.setBandFreq(4, 440.0);
    eq.setBandQuality(4, 0.9);
    QCOMPARE(eq.equalizer().param(4).frequency, 440.0);
    QCOMPARE(eq.equalizer().param(4).quality, 0.9);
    eq.setGain(45.0);
    // The overall gain is held at 30 dB, and both objects must agree on the limited value.
    QCOMPARE(eq.gain(), 30.0);
    QCOMPARE(eq.equalizer().gain(), 30.0);
}

void TestEqualizer::transmitBandGainMatchesSetting_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<double>("gainDb");
    QTest::addColumn<double>("hz");
    QTest::newRow("175 Hz +6") << 4 << 6.0 << 175.0;
    QTest::newRow("500 Hz -9") << 7 << -9.0 << 500.0;
    QTest::newRow("gain above 15 dB held at 15") << 6 << 20.0 << 350.0;
}

void TestEqualizer::transmitBandGainMatchesSetting()
{
    QFETCH(int, band);
    QFETCH(double, gainDb);
    QFETCH(double, hz);
    ParametricEqualizer10 eq;
    eq.setEnable(true);
    eq.setBandGain(unsigned(band), gainDb);
    const double measured = measuredGainDb([&](cpx* d, int n) { eq.process(d, unsigned(n)); }, hz, 60000);
    // The 20 dB row expects min(20, 15) = 15 dB, so the limit is checked in the signal itself.
    QVERIFY2(std::fabs(measured - std::min(gainDb, 15.0)) < 0.05, qPrintable(QString::number(measured)));
}

// The applied gain moves exponentially from 1 towards the target with a time constant of 50 ms.
// The bands stay at 0 dB, so the constant input shows the ramp alone.
void TestEqualizer::transmitOverallGainRamps()
{
    ParametricEqualizer10 eq;
    eq.setEnable(true);
    eq.setGain(6.0);
    // A constant input of 1.0 shows the applied gain sample by sample.
    const int n = int(rate); // one second
    std::vector<cpx> x(size_t(n), cpx{1.0, 1.0});
    eq.process(x.data(), unsigned(n));
    const double target = std::pow(10.0, 6.0 / 20.0);
    const int tau = int(0.050 * rate);
    // After one time constant 1 - 1/e of the way is covered. With a target of 1.995 and tau = 1953
    // samples this is about 1.629. One second is some 20 time constants, hence the much closer
    // limit on the last sample.
    const double atTau = 1.0 + (target - 1.0) * (1.0 - std::exp(-1.0));
    QVERIFY2(std::fabs(x[tau].re - atTau) < 0.01, qPrintable(QString::number(x[tau].re)));
    QVERIFY(std::fabs(x[n - 1].re - target) < 1e-3);
    QCOMPARE(x[n - 1].im, x[n - 1].re);
    // Switching off and on restarts the gain at unity.
    eq.setEnable(false);
    eq.setEnable(true);
    QCOMPARE(eq.equalizer().appliedGain(), 1.0);
}

void TestEqualizer::equalizerParamsAreClamped_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("gainDb");
    QTest::addColumn<double>("quality");
    QTest::addColumn<double>("storedHz");
    QTest::addColumn<double>("storedGain");
    QTest::addColumn<double>("storedQuality");
    // Frequency is held between 20 Hz and half of 48000 Hz, gain within 15 dB either way, and
    // quality between 0.1 and 50. Each row breaks one limit and expects the other two values
    // unchanged.
    QTest::newRow("low frequency") << 10.0 << 0.0 << 1.0 << 20.0 << 0.0 << 1.0;
    QTest::newRow("above half the rate") << 30000.0 << 0.0 << 1.0 << 24000.0 << 0.0 << 1.0;
    QTest::newRow("large gain") << 100.0 << 20.0 << 1.0 << 100.0 << 15.0 << 1.0;
    QTest::newRow("large cut") << 100.0 << -40.0 << 1.0 << 100.0 << -15.0 << 1.0;
    QTest::newRow("small quality") << 100.0 << 0.0 << 0.01 << 100.0 << 0.0 << 0.1;
    QTest::newRow("large quality") << 100.0 << 0.0 << 80.0 << 100.0 << 0.0 << 50.0;
}

void TestEqualizer::equalizerParamsAreClamped()
{
    QFETCH(double, hz);
    QFETCH(double, gainDb);
    QFETCH(double, quality);
    QFETCH(double, storedHz);
    QFETCH(double, storedGain);
    QFETCH(double, storedQuality);
    Kestrova::CppDsp::Ks_Equalizer<double> eq; // 48000 Hz, 7 bands
    QCOMPARE(eq.bandCount(), 7u);
    eq.setParam(3, hz, gainDb, quality);
    QCOMPARE(eq.param(3).frequency, storedHz);
    QCOMPARE(eq.param(3).gain, storedGain);
    QCOMPARE(eq.param(3).quality, storedQuality);
    eq.setParam(7, 1000.0, 5.0, 1.0); // beyond the bands: nothing
    QCOMPARE(eq.bandCount(), 7u);
}

void TestEqualizer::fftEqualizerOutputGain()
{
    tarvEqualizer10 eq;
    QList<int> nfm{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 6, 8, 10, 12, 0};
    QVERIFY(eq.init(nfm));
    // Boosts are paid for with a lower output level: a twelfth of their sum in dB. Here 47 / 12 is
    // about 3.9 dB, written as 47 / 240 in the exponent.
    QCOMPARE(eq.outputGain(), std::pow(10.0, -47.0 / 240.0));
    // Cuts count 0 in the sum; the negative bands mirror the positive ones.
    QList<int> mixed{-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 6};
    QVERIFY(eq.init(mixed));
    QCOMPARE(eq.outputGain(), std::pow(10.0, -30.0 / 240.0));
    // Gain m is stored twice, at 18 + m for positive and 17 - m for negative frequencies. Gain 0
    // (-10 dB) thus sits at 17 and 18 around 0 Hz, and gain 17 (+6 dB) at the ends, 0 and 35.
    QCOMPARE(eq.bandGain(18), std::pow(10.0, -0.5));
    QCOMPARE(eq.bandGain(17), std::pow(10.0, -0.5));
    QCOMPARE(eq.bandGain(35), std::pow(10.0, 0.3));
    QCOMPARE(eq.bandGain(0), std::pow(10.0, 0.3));
    QList<int> shortList{1, 2, 3};
    QVERIFY(!eq.init(shortList));
    // A list of the wrong length is refused and the former band gains stay.
    QCOMPARE(eq.bandGain(0), std::pow(10.0, 0.3));
}

void TestEqualizer::fftEqualizerBandGains_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("gainDb");
    QTest::addColumn<double>("hz");
    // Gain m is the positive band m counted from 0 Hz.
    QTest::newRow("2400-3400 +6") << 12 << 6 << 2900.0;
    QTest::newRow("2400-3400 +6, negative side") << 12 << 6 << -2900.0;
    QTest::newRow("3400-4800 +4") << 13 << 4 << 4100.0;
    QTest::newRow("4800-6800 -6") << 14 << -6 << 5800.0;
    QTest::newRow("6800-9100 +10") << 15 << 10 << 7950.0;
    QTest::newRow("9100-13600 +3, negative side") << 16 << 3 << -11350.0;
    QTest::newRow("13600 up to half the rate -8") << 17 << -8 << 16500.0;
}

void TestEqualizer::fftEqualizerBandGains()
{
    QFETCH(int, index);
    QFETCH(int, gainDb);
    QFETCH(double, hz);
    // Every call builds a new filter, so the flat and the shaped measurement share no history.
    auto gainAt = [hz](const QList<int>& gains) {
        tarvEqualizer10 eq;
        eq.setsampleRate(rate);
        QList<int> g = gains;
        eq.init(g);
        eq.setEnable(true);
        return measuredGainDb([&](cpx* d, int n) { eq.process(d, unsigned(n)); }, hz, 20000);
    };
    QList<int> flat;
    for (int i = 0; i < 18; ++i)
        flat << 0;
    QList<int> shaped = flat;
    shaped[index] = gainDb;
    const double reference = gainAt(flat);
    // The flat curve passes at about unity gain.
    QVERIFY2(std::fabs(reference) < 1.0, qPrintable(QString::number(reference)));
    // A single +6 dB band lowers the output by 6 / 12 = 0.5 dB, so 5.5 dB is expected; a cut of -6
    // dB costs nothing and stays -6 dB. Subtracting the flat reference removes what the filter
    // itself does at this frequency.
    const double expected = gainDb - std::max(gainDb, 0) / 12.0; // with the output gain
    const double relative = gainAt(shaped) - reference;
    QVERIFY2(std::fabs(relative - expected) < 0.5, qPrintable(QString::number(relative)));
}

void TestEqualizer::fftEqualizerFlatUpToTheEdge()
{
    // The outermost bands end at half the rate, so a flat curve stays flat
    // right up to it on both sides.
    QList<int> flat;
    for (int i = 0; i < 18; ++i)
        flat << 0;
    auto gainAt = [&](double hz) {
        tarvEqualizer10 eq;
        eq.setsampleRate(rate);
        eq.init(flat);
        eq.setEnable(true);
        return measuredGainDb([&](cpx* d, int n) { eq.process(d, unsigned(n)); }, hz, 20000);
    };
    // The edge tones are compared with 3000 Hz and not with 0 dB, so a level common to all
    // frequencies does not count.
    const double middle = gainAt(3000.0);
    for (double hz : {15000.0, 18500.0, -18500.0})
        QVERIFY2(std::fabs(gainAt(hz) - middle) < 0.3, qPrintable(QString::number(hz)));
}

// Output must not depend on how the input is cut into calls. 125 does not divide 512, so the fifth
// call runs from sample 500 to 624 and crosses a pass boundary; the filter has to keep its
// position and overlap between calls.
void TestEqualizer::fftEqualizerBlocksJoinSeamlessly()
{
    QList<int> gains{0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5};
    tarvEqualizer10 a, b;
    for (auto* eq : {&a, &b}) {
        eq->setsampleRate(rate);
        eq->init(gains);
        eq->setEnable(true);
    }
    auto x = noise(4000, 77u);
    auto y = x;
    QVERIFY(a.process(x.data(), 4000)); // eight passes of 512 in one call
    for (int i = 0; i < 4000; i += 125)
        b.process(y.data() + i, 125);
    for (int i = 0; i < 4000; ++i) {
        QVERIFY(std::fabs(x[i].re - y[i].re) < 1e-9);
        QVERIFY(std::fabs(x[i].im - y[i].im) < 1e-9);
    }
}

void TestEqualizer::fftEqualizerDisabledLeavesBlock()
{
    tarvEqualizer10 eq;
    eq.setsampleRate(rate);
    auto x = noise(600, 3u);
    const auto original = x;
    // A new equalizer is off: process returns false and leaves the block alone, while the enabled
    // one above returns true.
    QVERIFY(!eq.process(x.data(), 600));
    for (int i = 0; i < 600; ++i)
        QCOMPARE(x[i].im, original[i].im);
}

// Runs without a GUI. The class with Q_OBJECT is defined in this source file, so the moc output
// has to be included here too.
QTEST_GUILESS_MAIN(TestEqualizer)
#include "tst_dsp_equalizer.moc"
