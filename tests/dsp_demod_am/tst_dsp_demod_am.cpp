/*
 * Feeds synthetic carriers and noise through the AM and CW demodulators and the DC blocker, then
 * checks the samples they leave behind. The complex blocks are processed in place, so one vector
 * serves as input and, afterwards, as the output to measure. Long signals go through in blocks of
 * 200 on a single object, so filter, loop and oscillator state has to survive from call to call.
 * The AM measurements skip a settling stretch before fitting the tone.
 */
#include "DcBlock.h"
#include "DemodSAM.h"
#include "tarvDemodAM.h"
#include "tarvDemodCW.h"

#include "../dsp_rx_support/AudioTools.h"
#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace rxtest;

namespace {

// (1 + m cos(2 pi fm t)) exp(j (2 pi fc t + phase)) at the audio rate.
std::vector<cpx> amSignal(size_t n, double m, double fm, double carrierHz, double phase)
{
    std::vector<cpx> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / audioRate;
        // With m = 0.5 the envelope swings between 0.5 and 1.5. It stays positive, so the
        // magnitude of the sample equals a whatever the carrier does.
        const double a = 1.0 + m * std::cos(2.0 * pi * fm * t);
        const double p = 2.0 * pi * carrierHz * t + phase;
        v[i] = {a * std::cos(p), a * std::sin(p)};
    }
    return v;
}

// 25000 samples hold a whole number of periods of 1 kHz (and of 300 Hz).
constexpr size_t settle = 20000;
constexpr size_t window = 25000;

} // namespace

class TestDemodAm : public QObject
{
    Q_OBJECT
private slots:
    void envelopeGivesTone_data();
    void envelopeGivesTone();
    void envelopeRefusesEmptyBlock();
    void synchronousLocksOffsetCarrier_data();
    void synchronousLocksOffsetCarrier();
    void synchronousInitRefusesBadRate();
    void synchronousRefusesEmptyBlock();
    void cwShiftLandsAtPitch_data();
    void cwShiftLandsAtPitch();
    void cwPhaseRunsAcrossBlocks();
    void dcBlockStateAcrossOddBlocks();
};

void TestDemodAm::envelopeGivesTone_data()
{
    QTest::addColumn<double>("carrierHz");
    QTest::addColumn<double>("phase");
    QTest::newRow("carrier at 0 Hz") << 0.0 << 0.0;
    QTest::newRow("carrier 200 Hz above") << 200.0 << 1.0;
    QTest::newRow("carrier 700 Hz below") << -700.0 << -2.5;
}

// m = 0.5 at 1 kHz: the output is that tone, with half the carrier's
// amplitude (the band filter inverts it), clean to 40 dB.
void TestDemodAm::envelopeGivesTone()
{
    QFETCH(double, carrierHz);
    QFETCH(double, phase);
    tarvDemodAM am;
    am.setSampleRate(audioRate);
    am.setFc(3000.0);
    std::vector<cpx> x = amSignal(settle + window, 0.5, 1000.0, carrierHz, phase);
    // QVERIFY returns from the lambda only: a refused block marks the test failed, but the
    // remaining blocks still run.
    inBlocks(x, 200, [&](cpx* b, size_t n) { QVERIFY(am.process(b, unsigned(n))); });

    const RealFit fit = fitReal(realParts(x), 1000.0 / audioRate, settle, settle + window);
    QVERIFY2(std::fabs(fit.amplitude - 0.5) < 0.01, qPrintable(QString::number(fit.amplitude)));
    QVERIFY2(fit.snrDb >= 40.0, qPrintable(QString("SNR %1 dB").arg(fit.snrDb)));
    // The mono audio is written to both parts of each sample.
    for (size_t i = settle; i < x.size(); ++i)
        QCOMPARE(x[i].im, x[i].re);
}

// A zero length and a null pointer are refused separately, and the sample offered with length 0
// must stay as it was.
void TestDemodAm::envelopeRefusesEmptyBlock()
{
    tarvDemodAM am;
    cpx s{0.25, 0.5};
    QVERIFY(!am.process(&s, 0));
    QVERIFY(!am.process(nullptr, 10));
    QCOMPARE(s.re, 0.25);
    QCOMPARE(s.im, 0.5);
}

void TestDemodAm::synchronousLocksOffsetCarrier_data()
{
    QTest::addColumn<double>("carrierHz");
    QTest::addColumn<double>("phase");
    QTest::newRow("carrier 50 Hz above") << 50.0 << 2.0;
    QTest::newRow("carrier 50 Hz below") << -50.0 << -1.0;
    // No frequency error here: the loop has to turn the phase alone, from close to the opposite
    // sign (pi).
    QTest::newRow("carrier on frequency, phase off by 3 rad") << 0.0 << 3.0;
}

// The loop follows a carrier 50 Hz off: its frequency settles at the offset
// and the in-phase audio is the 1 kHz tone.
void TestDemodAm::synchronousLocksOffsetCarrier()
{
    QFETCH(double, carrierHz);
    QFETCH(double, phase);
    DemodSAM sam;
    QVERIFY(sam.init(audioRate));
    sam.setFc(3000.0);
    std::vector<cpx> x = amSignal(settle + window, 0.5, 1000.0, carrierHz, phase);
    inBlocks(x, 200, [&](cpx* b, size_t n) { QVERIFY(sam.process(b, int(n))); });

    // The loop's frequency is in radians per sample. The tolerance is 0.002 of 50 Hz, or 0.1 Hz,
    // in every row; taken relative to the expected value it would be zero for the carrier on
    // frequency.
    const double expected = 2.0 * pi * carrierHz / audioRate;
    QVERIFY2(std::fabs(sam.freq() - expected) < 0.002 * (2.0 * pi * 50.0 / audioRate),
             qPrintable(QString("loop at %1 Hz").arg(sam.freq() * audioRate / (2.0 * pi))));
    const RealFit fit = fitReal(realParts(x), 1000.0 / audioRate, settle, settle + window);
    QVERIFY2(std::fabs(fit.amplitude - 0.5) < 0.01, qPrintable(QString::number(fit.amplitude)));
    QVERIFY2(fit.snrDb >= 40.0, qPrintable(QString("SNR %1 dB").arg(fit.snrDb)));
}

void TestDemodAm::synchronousInitRefusesBadRate()
{
    DemodSAM sam;
    QCOMPARE(sam.alpha(), 0.0);
    QVERIFY(sam.init(audioRate));
    const double alpha = sam.alpha();
    QVERIFY(std::fabs(alpha - 2.0 * pi * 30.0 / audioRate) < 1e-15);
    QVERIFY(std::fabs(sam.beta() - alpha * alpha / 4.0) < 1e-18);
    // A refused init must keep the constants of the last good one. NaN needs its own case because
    // it compares false with everything, so a plain test for rate <= 0 would let it pass.
    QVERIFY(!sam.init(0.0));
    QVERIFY(!sam.init(std::nan("")));
    QCOMPARE(sam.alpha(), alpha);
    QCOMPARE(sam.sampleRate(), audioRate);
}

void TestDemodAm::synchronousRefusesEmptyBlock()
{
    DemodSAM sam;
    cpx s{0.25, 0.5};
    // Must be announced before the call, and the test fails if the warning does not come. The
    // pattern leaves the printed pointer open because it changes between runs.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^DemodSAM::process\\( .* , 0 \\): Incorrect input parameters!$"));
    QVERIFY(!sam.process(&s, 0));
    QCOMPARE(s.re, 0.25);
}

void TestDemodAm::cwShiftLandsAtPitch_data()
{
    QTest::addColumn<double>("toneFreq");
    QTest::addColumn<double>("carrierHz");
    QTest::addColumn<double>("outHz");
    QTest::newRow("700 Hz pitch, carrier at 0 Hz") << 700.0 / audioRate << 0.0 << 700.0;
    QTest::newRow("500 Hz pitch, carrier 120 Hz above") << 500.0 / audioRate << 120.0 << 620.0;
    // -0.25 cycles per sample is kept as 0.75, which gives the same samples; the measured
    // frequency is therefore -0.25 of the rate.
    QTest::newRow("shift given below zero") << -0.25 << 0.0 << 0.75 * audioRate - audioRate;
}

// The output frequency is the carrier plus the shift, 120 + 500 = 620 Hz in the second row. The
// shift is a pure rotation, so the magnitude must remain 0.3.
void TestDemodAm::cwShiftLandsAtPitch()
{
    QFETCH(double, toneFreq);
    QFETCH(double, carrierHz);
    QFETCH(double, outHz);
    tarvDemodCW cw;
    cw.setToneFreq(toneFreq);
    QVERIFY(cw.toneFreq() >= 0.0 && cw.toneFreq() < 1.0);
    std::vector<cpx> x = sigtest::tone(20000, carrierHz / audioRate, 0.3);
    inBlocks(x, 200, [&](cpx* b, size_t n) { cw.process(b, unsigned(n)); });
    const double f = sigtest::measuredFrequency(x, 0, x.size()) * audioRate;
    QVERIFY2(std::fabs(f - outHz) < 0.01, qPrintable(QString("%1 Hz").arg(f)));
    for (const cpx& s : x)
        QVERIFY(std::fabs(std::hypot(s.re, s.im) - 0.3) < 1e-12);
}

// At 0.0128 cycles per sample, 1000 samples make 12.8 turns. An oscillator restarted at the second
// call would be 0.8 of a turn out, and the second half would differ.
void TestDemodAm::cwPhaseRunsAcrossBlocks()
{
    const std::vector<cpx> input = sigtest::noise(2000, 7);
    tarvDemodCW one, two;
    one.setToneFreq(0.0128);
    two.setToneFreq(0.0128);
    std::vector<cpx> a = input, b = input;
    one.process(a.data(), 2000);
    two.process(b.data(), 1000);
    two.process(b.data() + 1000, 1000);
    for (size_t i = 0; i < a.size(); ++i) {
        QVERIFY(std::fabs(a[i].re - b[i].re) < 1e-12);
        QVERIFY(std::fabs(a[i].im - b[i].im) < 1e-12);
    }
}

// The blocker gives the same output whatever the block lengths, and a
// constant input dies away.
void TestDemodAm::dcBlockStateAcrossOddBlocks()
{
    std::vector<cpx> input = sigtest::noise(1001, 3);
    for (auto& s : input)
        s.re += 1.0;
    DcBlock whole(0.995), pieces(0.995);
    std::vector<cpx> a = input, b = input;
    whole.process(a.data(), int(a.size()));
    int at = 0;
    // The lengths add up to 1001, the whole input. The comma keeps the advance of at inside the
    // loop body, after the call that uses it.
    for (int n : {1, 3, 7, 1, 989})
        pieces.process(b.data() + at, n), at += n;
    QCOMPARE(at, int(b.size()));
    // Exact equality is intended: splitting the input must not change the arithmetic done on any
    // sample.
    for (size_t i = 0; i < a.size(); ++i)
        QVERIFY(a[i].re == b[i].re && a[i].im == b[i].im);

    DcBlock dc(0.995);
    std::vector<cpx> ones(4000, cpx{1.0, 1.0});
    dc.process(ones.data(), int(ones.size()));
    // The blocker starts with a silent history, so the first sample passes whole. The rest decays
    // by 0.995 per sample: after 3999 steps about 2e-9 is left, under the 1e-8 limit.
    QCOMPARE(ones[0].re, 1.0);
    QVERIFY(std::fabs(ones.back().re) < 1e-8);
    QCOMPARE(ones.back().im, ones.back().re);
}

QTEST_APPLESS_MAIN(TestDemodAm)
#include "tst_dsp_demod_am.moc"
