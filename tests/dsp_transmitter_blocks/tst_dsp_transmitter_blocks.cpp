// The speech blocks of the transmit chain on steady inputs (gate, hard and
// soft compressor, pre-processor), the cheap level conversion, the phase
// rotator's delay, phase and flat magnitude, and the envelope clipper.

#include "Cessb.h"
#include "Ks_Compressor.h"
#include "Ks_FastLevel.h"
#include "Ks_NoiseGate.h"
#include "Ks_PhaseRotator.h"
#include "Ks_Proccessor.h"
#include "ToneMeasure.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <vector>

using C = Kestrova::complex<double>;
using namespace Kestrova::CppDsp;

namespace {

constexpr double rate = 39062.5;

// Runs a block's process over one second of a constant sample (both parts
// equal, |re| = |im| = value) in blocks of 200 and returns the final
// output-to-input gain in dB.
template <typename Block>
double steadyGainDb(Block& block, double value)
{
    std::vector<C> x(200);
    for (int k = 0; k < 196; ++k) {
        std::fill(x.begin(), x.end(), C{value, value});
        block.process(x.data(), 200u);
    }
    return txtest::dB(x.back().re / value);
}

} // namespace

class TestTransmitterBlocks : public QObject
{
    Q_OBJECT

private slots:
    void fastConversion_data();
    void fastConversion();
    void steadyInputs_data();
    void steadyInputs();
    void softKneeIsContinuous_data();
    void softKneeIsContinuous();
    void compressorSetterLimits();
    void compressorZerosGetMakeup();
    void rotatorDelaysAtQuarterRate_data();
    void rotatorDelaysAtQuarterRate();
    void rotatorIsAllPass();
    void rotatorSectionLimits();
    void clipper_data();
    void clipper();
    void clipperLongBlock();
};

void TestTransmitterBlocks::fastConversion_data()
{
    QTest::addColumn<double>("dB");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("0 dB") << 0.0 << 0.97100830078125 << 0.0;
    QTest::newRow("+20 dB") << 20.0 << 10.0 << 0.0;
    QTest::newRow("-10 dB") << -10.0 << 0.3220 << 5e-4;
    QTest::newRow("-40 dB") << -40.0 << 0.01 << 0.0006;
    QTest::newRow("+6 dB") << 6.0 << 1.9953 << 0.07;
    QTest::newRow("far below") << -9000.0 << 0.0 << 0.0;
}

void TestTransmitterBlocks::fastConversion()
{
    QFETCH(double, dB);
    QFETCH(double, gain);
    QFETCH(double, tolerance);
    const double got = fastDbToGain(dB);
    QVERIFY2(std::fabs(got - gain) <= tolerance, qPrintable(QString::number(got, 'g', 17)));
    // The approximate square root stays within 7 % over many octaves.
    for (float p = 1e-12f; p < 1e6f; p *= 1.7f)
        QVERIFY(std::fabs(fastSqrt(p) / std::sqrt(p) - 1.0f) < 0.07f);
}

void TestTransmitterBlocks::steadyInputs_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("variant");      // compressor type, or pre-processor curve
    QTest::addColumn<double>("inputDb");   // |x| for the gate, max(|re|, |im|) otherwise
    QTest::addColumn<double>("gainDb");
    QTest::addColumn<double>("tolerance"); // dB

    const double unity = txtest::dB(0.97100830078125);
    QTest::newRow("gate at threshold") << "gate" << 0 << -45.0 << unity << 1e-6;
    QTest::newRow("gate above") << "gate" << 0 << -20.0 << unity << 1e-6;
    QTest::newRow("gate 10 dB below") << "gate" << 0 << -55.0 << txtest::dB(0.3220) << 0.05;
    // T -40, R 3: -10 dB asks for 6.67 dB, converted to 6.40 dB (out -3.6).
    QTest::newRow("hard compressor -10 dB") << "compressor" << 0 << -10.0 << 6.4 << 0.1;
    QTest::newRow("hard compressor at T") << "compressor" << 0 << -40.0 << 26.67 << 0.3;
    // The soft knee: at T - W on the straight line, at T + W on the
    // compressed one, at T on the Bezier (-41.67 dB out).
    QTest::newRow("soft compressor at T - W") << "compressor" << 1 << -50.0 << 26.67 << 0.3;
    QTest::newRow("soft compressor at T") << "compressor" << 1 << -40.0 << 25.0 << 0.3;
    QTest::newRow("soft compressor at T + W") << "compressor" << 1 << -30.0 << 20.0 << 0.3;
    QTest::newRow("soft compressor far above") << "compressor" << 1 << -10.0 << 6.4 << 0.1;
    // Boost 1 and a constant 0.5: the gain settles at curve(0.5) / 0.5.
    const double x = 0.5;
    QTest::newRow("pre-processor curve 5") << "processor" << 5 << txtest::dB(x) << txtest::dB(1.4137) << 0.001;
    QTest::newRow("pre-processor curve 1") << "processor" << 1 << txtest::dB(x)
                                           << txtest::dB(1.4 / std::sqrt(x * x + 1)) << 0.001;
    QTest::newRow("pre-processor curve 2") << "processor" << 2 << txtest::dB(x) << txtest::dB(3.0 / (x + 2.0))
                                           << 0.001;
    QTest::newRow("pre-processor curve 4") << "processor" << 4 << txtest::dB(x)
                                           << txtest::dB((1.0 - std::exp(-1.0)) / x) << 0.001;
    QTest::newRow("pre-processor curve 0") << "processor" << 0 << txtest::dB(x)
                                           << txtest::dB(2.0 * (1.0 / (1.0 + std::exp(-2.0)) - 0.5) / x) << 0.001;
}

void TestTransmitterBlocks::steadyInputs()
{
    QFETCH(QString, block);
    QFETCH(int, variant);
    QFETCH(double, inputDb);
    QFETCH(double, gainDb);
    QFETCH(double, tolerance);
    double got = 0.0;
    if (block == "gate") {
        Ks_NoiseGate<double> gate;
        gate.setSampleRate(rate);
        gate.setRatio(2.0);
        gate.setThreshold(-45.0);
        gate.setEnable(true);
        // |x| at the level, both parts equal.
        got = steadyGainDb(gate, std::pow(10.0, inputDb / 20.0) / std::sqrt(2.0));
    } else if (block == "compressor") {
        Ks_Compressor<double> comp;
        comp.setSampleRate(rate);
        comp.setRatio(3.0);
        comp.setThreshold(-40.0);
        comp.setKneeSize(10.0);
        comp.setAttack(5.0);
        comp.setRelease(10.0);
        comp.setType(variant);
        comp.setEnable(true);
        QVERIFY(std::fabs(comp.makeupDb() - 80.0 / 3.0) < 1e-9);
        got = steadyGainDb(comp, std::pow(10.0, inputDb / 20.0));
    } else {
        Ks_Proccessor<double> pre;
        pre.setSampleRate(rate);
        pre.setBoost(1.0);
        pre.setCurve(variant);
        pre.setEnable(true);
        got = steadyGainDb(pre, std::pow(10.0, inputDb / 20.0));
    }
    QVERIFY2(std::fabs(got - gainDb) <= tolerance,
             qPrintable(QString("gain %1 dB, expected %2 dB").arg(got, 0, 'f', 6).arg(gainDb, 0, 'f', 6)));
}

void TestTransmitterBlocks::softKneeIsContinuous_data()
{
    QTest::addColumn<double>("edgeDb");
    QTest::newRow("T - W") << -50.0;
    QTest::newRow("T + W") << -30.0;
}

// Just below and just above a knee edge the soft curve gives the same gain,
// and the curve itself meets the straight and the compressed line there.
void TestTransmitterBlocks::softKneeIsContinuous()
{
    QFETCH(double, edgeDb);
    auto gainAt = [](double dB) {
        Ks_Compressor<double> comp;
        comp.setSampleRate(rate);
        comp.setRatio(3.0);
        comp.setThreshold(-40.0);
        comp.setKneeSize(10.0);
        comp.setType(1);
        comp.setEnable(true);
        return steadyGainDb(comp, std::pow(10.0, dB / 20.0));
    };
    QVERIFY(std::fabs(gainAt(edgeDb - 0.01) - gainAt(edgeDb + 0.01)) < 0.02);
    Ks_Compressor<double> soft;
    soft.setThreshold(-40.0);
    soft.setKneeSize(10.0);
    soft.setType(1);
    Ks_Compressor<double> hard = soft;
    hard.setType(0);
    for (double d : {-1e-7, 1e-7})
        QVERIFY(std::fabs(soft.curve(edgeDb + d) - hard.curve(edgeDb + d)) < 1e-5);
    // Inside the knee the soft curve lies below the hard one.
    QVERIFY(soft.curve(-40.0) < hard.curve(-40.0) - 1.0);
}

void TestTransmitterBlocks::compressorSetterLimits()
{
    Ks_Compressor<double> comp;
    comp.setKneeSize(0.5);
    QCOMPARE(comp.kneeDb(), 1.0);
    comp.setKneeSize(50.0);
    QCOMPARE(comp.kneeDb(), 40.0);
    comp.setRatio(20.0);
    QCOMPARE(comp.ratioValue(), 15.0);
    comp.setRatio(0.2);
    QCOMPARE(comp.ratioValue(), 1.0);
    comp.setThreshold(-100.0);
    QCOMPARE(comp.thresholdDb(), -80.0);
    comp.setThreshold(5.0);
    QCOMPARE(comp.thresholdDb(), 0.0);
    QCOMPARE(comp.makeupDb(), 0.0);
}

// Exact zeros count as -200 dB: far below the knee, they get the make-up.
void TestTransmitterBlocks::compressorZerosGetMakeup()
{
    Ks_Compressor<double> comp;
    comp.setSampleRate(rate);
    comp.setThreshold(-40.0);
    comp.setEnable(true);
    std::vector<C> zeros(200, C{0.0, 0.0});
    for (int k = 0; k < 100; ++k)
        comp.process(zeros.data(), 200u);
    QCOMPARE(zeros[199].re, 0.0);
    QVERIFY2(std::fabs(txtest::dB(comp.currentGain()) - 80.0 / 3.0) < 0.3, qPrintable(QString::number(comp.currentGain())));
}

void TestTransmitterBlocks::rotatorDelaysAtQuarterRate_data()
{
    QTest::addColumn<int>("taps");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
    QTest::newRow("twenty") << 20;
    QTest::newRow("thirty") << 30;
}

// At a quarter of the rate every section is a pure one-sample delay.
void TestTransmitterBlocks::rotatorDelaysAtQuarterRate()
{
    QFETCH(int, taps);
    Ks_PhaseRotator<double> rot;
    rot.setParam(static_cast<unsigned long>(taps), 0.25);
    rot.setEnable(true);
    QVERIFY(std::fabs(rot.coefficient()) < 1e-15);
    std::vector<C> x(300);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = C{std::sin(0.1 * double(i)) + 0.3, std::cos(0.37 * double(i))};
    std::vector<C> y = x;
    rot.process(y.data(), 150);
    rot.process(y.data() + 150, 150);
    for (std::size_t i = 0; i < y.size(); ++i) {
        const C want = i < std::size_t(taps) ? C{0.0, 0.0} : x[i - std::size_t(taps)];
        QVERIFY2(std::fabs(y[i].re - want.re) < 1e-12 && std::fabs(y[i].im - want.im) < 1e-12, qPrintable(QString::number(i)));
    }
}

// Magnitude 1 at every frequency; one section turns by -90 degrees at its
// frequency. Measured on the impulse response.
void TestTransmitterBlocks::rotatorIsAllPass()
{
    const double f0 = 340.0 / rate;
    for (unsigned long taps : {1ul, 20ul}) {
        Ks_PhaseRotator<double> rot;
        rot.setParam(taps, f0);
        rot.setEnable(true);
        std::vector<C> h(16384, C{0.0, 0.0});
        h[0] = C{1.0, 0.0};
        rot.process(h.data(), static_cast<unsigned long>(h.size()));
        for (int k = 0; k <= 40; ++k) {
            const double f = k == 40 ? f0 : 0.4999 * k / 40.0;
            std::complex<double> H = 0.0;
            for (std::size_t n = 0; n < h.size(); ++n)
                H += h[n].re * std::polar(1.0, -sigproc::twoPi * f * double(n));
            QVERIFY2(std::fabs(std::abs(H) - 1.0) < 1e-9, qPrintable(QString("%1 sections, f %2: %3").arg(taps).arg(f).arg(std::abs(H) - 1.0)));
            if (k == 40 && taps == 1)
                QVERIFY(std::fabs(std::arg(H) + sigproc::pi / 2) < 1e-6);
        }
        // Both parts take the same filter.
        QCOMPARE(h[5].im, 0.0);
    }
    // Disabled: untouched.
    Ks_PhaseRotator<double> off;
    std::vector<C> x(10, C{0.25, -0.5});
    off.process(x.data(), 10ul);
    QCOMPARE(x[0].re, 0.25);
}

// Section counts are limited to 1 .. 30, and frequencies outside the band
// (which would put a pole outside the unit circle) are limited too.
void TestTransmitterBlocks::rotatorSectionLimits()
{
    Ks_PhaseRotator<double> rot;
    rot.setParam(0, 0.01);
    QCOMPARE(rot.tapCount(), 1ul);
    rot.setParam(50, 0.01);
    QCOMPARE(rot.tapCount(), 30ul);
    for (double f : {-0.1, 0.7, -3.0}) {
        rot.setParam(4, f);
        QVERIFY(std::fabs(rot.coefficient()) < 1.0);
        rot.setEnable(true);
        std::vector<C> x(4000, C{1.0, 1.0});
        rot.process(x.data(), 4000ul);
        QVERIFY2(std::fabs(x.back().re) < 10.0, qPrintable(QString::number(f)));
    }
}

void TestTransmitterBlocks::clipper_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("magnitude");
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("re");
    QTest::addColumn<double>("im");
    QTest::newRow("above the limit, phase 0") << true << 1.0 << 0.0 << 1.0 << 1.0;
    QTest::newRow("above the limit, phase pi/3") << true << 1.0 << sigproc::pi / 3 << 0.5 << 0.5;
    QTest::newRow("half the limit") << true << 0.25 << 0.0 << 0.5 << 0.5;
    QTest::newRow("half the limit, phase pi") << true << 0.25 << sigproc::pi << -0.5 << -0.5;
    QTest::newRow("zero") << true << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("disabled copies the real part") << false << 1.0 << sigproc::pi / 3 << 0.5 << 0.5;
}

void TestTransmitterBlocks::clipper()
{
    QFETCH(bool, enabled);
    QFETCH(double, magnitude);
    QFETCH(double, phase);
    QFETCH(double, re);
    QFETCH(double, im);
    Cessb clip;
    clip.setEnable(enabled);
    clip.setThreshold(0.5);
    QCOMPARE(clip.threshold(), 0.5);
    C s{magnitude * std::cos(phase), magnitude * std::sin(phase)};
    QVERIFY(clip.process(&s, 1));
    QVERIFY2(std::fabs(s.re - re) < 1e-12 && std::fabs(s.im - im) < 1e-12, qPrintable(QString("%1 %2").arg(s.re).arg(s.im)));
    // A threshold of 0 or below is refused.
    clip.setThreshold(0.0);
    clip.setThreshold(-1.0);
    QCOMPARE(clip.threshold(), 0.5);
}

// More than the 4096-sample work arrays: done in chunks, every sample
// limited like the first.
void TestTransmitterBlocks::clipperLongBlock()
{
    Cessb clip;
    clip.setThreshold(0.1);
    std::vector<C> x(10000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = C{2.0 * std::cos(0.01 * double(i)), 2.0 * std::sin(0.01 * double(i))};
    clip.process(x.data(), int(x.size()));
    for (std::size_t i = 0; i < x.size(); i += 97)
        QVERIFY(std::fabs(x[i].re - std::cos(0.01 * double(i))) < 1e-9 && x[i].im == x[i].re);
}

QTEST_APPLESS_MAIN(TestTransmitterBlocks)
#include "tst_dsp_transmitter_blocks.moc"
