#include "Compressor.h"
#include "cppAgc.h"
#include "tarvAgc.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace sigtest;

namespace {

// Runs a tone of `amplitude` through a block for `seconds` in blocks of
// 1000 and returns its level in dB over the last tenth.
template <typename Block>
double settledLevelDb(Block& block, double rate, double amplitude, double seconds)
{
    const int n = int(rate * seconds);
    auto x = tone(n, 1000.0 / rate, amplitude);
    for (int done = 0; done < n; done += 1000)
        block.process(x.data() + done, unsigned(std::min(1000, n - done)));
    return 20.0 * std::log10(std::abs(fitTone(x, 1000.0 / rate, size_t(n - n / 10), size_t(n)).amplitude));
}

} // namespace

class TestSpareAgc : public QObject
{
    Q_OBJECT

private slots:
    void hangAgcOffAppliesFixedGain();
    void hangAgcLevelsQuietAndLoud_data();
    void hangAgcLevelsQuietAndLoud();
    void hangAgcLooksAhead();
    void presetAgcDelay_data();
    void presetAgcDelay();
    void presetAgcUnknownModeKeepsCoefficients();
    void presetAgcLevels_data();
    void presetAgcLevels();
    void compressorRatioIsClamped_data();
    void compressorRatioIsClamped();
    void compressorCurve_data();
    void compressorCurve();
    void compressorOffLeavesBlock();
};

void TestSpareAgc::hangAgcOffAppliesFixedGain()
{
    tarvAgc agc;
    agc.setFixedGain(-6.0);
    std::vector<cpx> x(4000, cpx{1.0, -1.0});
    agc.process(x.data(), 4000);
    QVERIFY(x[0].re > 0.99); // smoothed, not stepped
    QVERIFY(std::fabs(x[3999].re - std::pow(10.0, -0.3)) < 1e-4);
    agc.setFixedGain(0.0);
    std::fill(x.begin(), x.end(), cpx{1.0, -1.0});
    agc.process(x.data(), 4000);
    QVERIFY(std::fabs(x[3999].re - 1.0) < 1e-4);
    QVERIFY(std::fabs(x[3999].im + 1.0) < 1e-4);
}

void TestSpareAgc::hangAgcLevelsQuietAndLoud_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::newRow("-40 dB") << 0.01;
    QTest::newRow("-20 dB") << 0.1;
    QTest::newRow("-3 dB") << 0.7;
}

void TestSpareAgc::hangAgcLevelsQuietAndLoud()
{
    QFETCH(double, amplitude);
    tarvAgc agc; // 44100 Hz, threshold -120 dB, flat above it
    agc.setMaxGain(60.0);
    agc.setMinGain(-20.0);
    agc.setEnable(true);
    // Every level comes out near full scale (within the fast curve's error).
    const double level = settledLevelDb(agc, 44100.0, amplitude, 6.0);
    QVERIFY2(std::fabs(level) < 1.0, qPrintable(QString::number(level)));
}

void TestSpareAgc::hangAgcLooksAhead()
{
    tarvAgc agc;
    agc.setSampleRate(48000.0);
    QCOMPARE(agc.delayLength(), qRound(0.02 * 1.5 * 48000.0));
    agc.setAttack(2.0);
    QCOMPARE(agc.delayLength(), qRound(0.02 * 2.0 * 48000.0));
    agc.setEnable(true);
    // An impulse comes out one line length later, less one sample.
    std::vector<cpx> x(4000, cpx{0.0, 0.0});
    x[100] = {0.5, 0.0};
    agc.process(x.data(), 4000);
    int peak = 0;
    for (int i = 0; i < 4000; ++i)
        if (std::fabs(x[size_t(i)].re) > std::fabs(x[size_t(peak)].re))
            peak = i;
    QCOMPARE(peak, 100 + agc.delayLength() - 1);
}

void TestSpareAgc::presetAgcDelay_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("attack");
    QTest::addColumn<double>("decay");
    QTest::addColumn<double>("hangMs");
    QTest::newRow("long") << 1 << 2.5 << 750.0 << 750.0;
    QTest::newRow("slow") << 2 << 2.0 << 500.0 << 500.0;
    QTest::newRow("medium") << 3 << 1.5 << 250.0 << 250.0;
    QTest::newRow("fast") << 4 << 1.1 << 100.0 << 100.0;
}

void TestSpareAgc::presetAgcDelay()
{
    QFETCH(int, mode);
    QFETCH(double, attack);
    QFETCH(double, decay);
    QFETCH(double, hangMs);
    cppAgc agc;
    agc.setSampleRate(48000.0);
    agc.setMode(cppAgc::AGCMODE(mode));
    QCOMPARE(agc.attack(), attack);
    QCOMPARE(agc.decay(), decay);
    QVERIFY(std::fabs(agc.hangTime() - hangMs) < 1e-9);
    QCOMPARE(agc.delayLength(), qRound(0.01 * attack * 48000.0));
    if (mode == 3)
        QCOMPARE(agc.delayLength(), 720);
}

void TestSpareAgc::presetAgcUnknownModeKeepsCoefficients()
{
    cppAgc agc;
    agc.setSampleRate(48000.0);
    agc.setMode(cppAgc::Medium);
    const double attack = agc.attackCoef(), decay = agc.decayCoef();
    agc.setMode(cppAgc::AGCMODE(7));
    QCOMPARE(int(agc.mode()), 7);
    QCOMPARE(agc.attackCoef(), attack);
    QCOMPARE(agc.decayCoef(), decay);
    QCOMPARE(agc.delayLength(), 720);
    // It still runs as an AGC, not as the fixed gain of mode 0 (the slow
    // gain rises with ten times the decay time, 2.5 s here).
    const double level = settledLevelDb(agc, 48000.0, 0.01, 16.0);
    QVERIFY2(std::fabs(level) < 0.5, qPrintable(QString::number(level)));
    // The user preset applies at once only in the user mode.
    agc.setAttackUser(4.0);
    QCOMPARE(agc.attack(), 1.5);
    agc.setMode(cppAgc::User);
    QCOMPARE(agc.attack(), 4.0);
    agc.setDecayUser(300.0);
    QCOMPARE(agc.decay(), 300.0);
}

void TestSpareAgc::presetAgcLevels_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("maxGainDb");
    QTest::addColumn<double>("expectedDb");
    QTest::newRow("-40 dB to full scale") << 0.01 << 120.0 << 0.0;
    QTest::newRow("-60 dB to full scale") << 0.001 << 120.0 << 0.0;
    QTest::newRow("-60 dB held by 20 dB of gain") << 0.001 << 20.0 << -40.0;
}

void TestSpareAgc::presetAgcLevels()
{
    QFETCH(double, amplitude);
    QFETCH(double, maxGainDb);
    QFETCH(double, expectedDb);
    cppAgc agc;
    agc.setSampleRate(48000.0);
    agc.setMode(cppAgc::Fast);
    agc.setMaxGain(maxGainDb);
    QCOMPARE(agc.maxGain(), maxGainDb);
    // The slow gain rises with ten times the decay time, 1 s here.
    const double level = settledLevelDb(agc, 48000.0, amplitude, 8.0);
    QVERIFY2(std::fabs(level - expectedDb) < 0.5, qPrintable(QString::number(level)));
}

void TestSpareAgc::compressorRatioIsClamped_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("stored");
    QTest::newRow("20") << 20.0 << 10.0;
    QTest::newRow("0.5") << 0.5 << 1.0;
    QTest::newRow("3") << 3.0 << 3.0;
}

void TestSpareAgc::compressorRatioIsClamped()
{
    QFETCH(double, ratio);
    QFETCH(double, stored);
    Compressor c;
    c.setCompress(ratio);
    QCOMPARE(c.compress(), stored);
}

void TestSpareAgc::compressorCurve_data()
{
    QTest::addColumn<double>("inputDb");
    QTest::addColumn<double>("outputDb");
    // Threshold -20 dB, ratio 4: 0 dB stays 0 dB (the makeup gain is 15 dB),
    // above the knee every 4 dB in give 1 dB out, below it the level only
    // rises by the makeup gain; at the threshold the knee gives -21.125 dB.
    QTest::newRow("0 dB") << 0.0 << 0.0;
    QTest::newRow("-10 dB") << -10.0 << -2.5;
    QTest::newRow("-40 dB") << -40.0 << -25.0;
    QTest::newRow("threshold") << -20.0 << -21.125 + 15.0;
}

void TestSpareAgc::compressorCurve()
{
    QFETCH(double, inputDb);
    QFETCH(double, outputDb);
    Compressor c;
    c.setThreshold(-20.0);
    c.setCompress(4.0);
    c.setEnable(true);
    QVERIFY(std::fabs(20.0 * std::log10(c.makeupGain()) - 15.0) < 1e-9);
    auto x = tone(5000, 0.01, std::pow(10.0, inputDb / 20.0));
    c.process(x.data(), 5000); // more than one pass of 4096
    for (int i : {0, 4095, 4096, 4999}) {
        const double level = 20.0 * std::log10(std::hypot(x[size_t(i)].re, x[size_t(i)].im));
        QVERIFY2(std::fabs(level - outputDb) < 1e-6, qPrintable(QString::number(level)));
    }
}

void TestSpareAgc::compressorOffLeavesBlock()
{
    Compressor c;
    c.setThreshold(-30.0);
    c.setCompress(8.0);
    auto x = noise(300, 9u);
    const auto original = x;
    c.process(x.data(), 300);
    for (int i = 0; i < 300; ++i)
        QCOMPARE(x[size_t(i)].re, original[size_t(i)].re);
}

QTEST_GUILESS_MAIN(TestSpareAgc)
#include "tst_dsp_spare_agc.moc"
