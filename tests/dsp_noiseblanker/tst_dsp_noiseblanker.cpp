#include "NoiseBlanker.h"

#include "../dsp_rx_support/AudioTools.h"
#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

using namespace rxtest;

namespace {

constexpr size_t quietStart = 8000; // the mean power has come down from 1 by then

// Quiet noise (power about 2e-4) with impulses of magnitude 1 at the given
// positions.
std::vector<cpx> quietWithImpulses(size_t n, const std::vector<size_t>& at)
{
    std::vector<cpx> v = sigtest::noise(int(n), 21, 0.01);
    for (size_t k : at)
        v[k] = {0.8, -0.6};
    return v;
}

} // namespace

class TestNoiseBlanker : public QObject
{
    Q_OBJECT
private slots:
    void nb1DelaysCleanSignal();
    void nb1BlanksAroundImpulses_data();
    void nb1BlanksAroundImpulses();
    void thresholdIsAmplitudeRatio_data();
    void thresholdIsAmplitudeRatio();
    void nb2ReplacesBySmoothedSample();
    void removesIgnitionNoise_data();
    void removesIgnitionNoise();
    void offOrEmpty();
    void pairMatchesAlone_data();
    void pairMatchesAlone();
};

void TestNoiseBlanker::nb1DelaysCleanSignal()
{
    NoiseBlanker nb;
    QVERIFY(nb.init(true, false, 2.65, 2.48));
    const std::vector<cpx> input = sigtest::tone(1000, 0.01);
    std::vector<cpx> x = input;
    inBlocks(x, 200, [&](cpx* b, size_t n) { QVERIFY(nb.process(b, int(n))); });
    QVERIFY(x[0].re == 0.0 && x[1].re == 0.0 && x[1].im == 0.0);
    for (size_t i = 2; i < x.size(); ++i)
        QVERIFY(x[i].re == input[i - 2].re && x[i].im == input[i - 2].im);
}

void TestNoiseBlanker::nb1BlanksAroundImpulses_data()
{
    QTest::addColumn<std::vector<size_t>>("impulses");
    QTest::addColumn<int>("triggers");
    const size_t k = quietStart + 37;
    QTest::newRow("one impulse") << std::vector<size_t>{k} << 1;
    QTest::newRow("on the last sample of a block") << std::vector<size_t>{quietStart + 199} << 1;
    QTest::newRow("two, 3 apart: one trigger") << std::vector<size_t>{k, k + 3} << 1;
    QTest::newRow("two, 6 apart: the second is not tested") << std::vector<size_t>{k, k + 6} << 1;
    QTest::newRow("two, 7 apart: two triggers") << std::vector<size_t>{k, k + 7} << 2;
    QTest::newRow("two, 20 apart: two triggers") << std::vector<size_t>{k, k + 20} << 2;
}

// An impulse at input k zeroes the delayed inputs k-2 .. k+4; the inputs
// k+1 .. k+6 arrive while it blanks and trigger nothing (an impulse at k+5 or
// k+6 passes). Everything else is the input delayed by 2 samples.
void TestNoiseBlanker::nb1BlanksAroundImpulses()
{
    QFETCH(std::vector<size_t>, impulses);
    QFETCH(int, triggers);
    NoiseBlanker nb;
    nb.init(true, false, 2.65, 2.48);
    const std::vector<cpx> input = quietWithImpulses(quietStart + 1000, impulses);
    std::vector<cpx> x = input;
    inBlocks(x, 200, [&](cpx* b, size_t n) { nb.process(b, int(n)); });

    std::set<size_t> blanked; // input positions expected as zeros
    size_t busyUntil = 0;     // last input that arrives while blanking
    int fired = 0;
    for (size_t k : impulses) {
        if (fired > 0 && k <= busyUntil)
            continue;
        ++fired;
        busyUntil = k + 6;
        for (size_t j = k - 2; j <= k + 4; ++j)
            blanked.insert(j);
    }
    QCOMPARE(fired, triggers);
    for (size_t i = quietStart; i < x.size(); ++i) {
        const size_t from = i - 2;
        if (blanked.count(from))
            QVERIFY2(x[i].re == 0.0 && x[i].im == 0.0, qPrintable(QString("output %1").arg(i)));
        else
            QVERIFY2(x[i].re == input[from].re && x[i].im == input[from].im, qPrintable(QString("output %1").arg(i)));
    }
}

void TestNoiseBlanker::thresholdIsAmplitudeRatio_data()
{
    QTest::addColumn<bool>("viaInit");
    QTest::addColumn<double>("impulsePower");
    QTest::addColumn<bool>("blanked");
    QTest::newRow("init 2: power 3 passes") << true << 3.0 << false;
    QTest::newRow("init 2: power 5 is blanked") << true << 5.0 << true;
    QTest::newRow("setter 2: power 3 passes") << false << 3.0 << false;
    QTest::newRow("setter 2: power 5 is blanked") << false << 5.0 << true;
}

// A threshold of 2 means an amplitude twice the mean level (a power ratio of
// 4), whether it comes from init or from the setter.
void TestNoiseBlanker::thresholdIsAmplitudeRatio()
{
    QFETCH(bool, viaInit);
    QFETCH(double, impulsePower);
    QFETCH(bool, blanked);
    NoiseBlanker nb;
    if (viaInit) {
        nb.init(true, false, 2.0, 2.48);
    } else {
        nb.init(true, false, 2.65, 2.48);
        nb.setThresholdNb1(2.0);
    }
    QCOMPARE(nb.thresholdNb1(), 4.0);
    // A carrier of power 1 keeps the mean at 1.
    std::vector<cpx> x = sigtest::tone(3000, 0.05);
    const double a = std::sqrt(impulsePower);
    x[2500] = {a, 0.0};
    inBlocks(x, 200, [&](cpx* b, size_t n) { nb.process(b, int(n)); });
    QCOMPARE(x[2502].re == 0.0, blanked);
    if (!blanked)
        QCOMPARE(x[2502].re, a);
}

// NB2 replaces a sample far above the mean by a quarter of itself plus three
// quarters of the running smoothed sample, and leaves the others.
void TestNoiseBlanker::nb2ReplacesBySmoothedSample()
{
    NoiseBlanker nb;
    nb.init(false, true, 2.65, 2.48);
    const std::vector<cpx> input = quietWithImpulses(quietStart + 400, {quietStart + 100});
    std::vector<cpx> x = input;
    inBlocks(x, 200, [&](cpx* b, size_t n) { nb.process(b, int(n)); });
    cpx smoothed{0.0, 0.0};
    for (size_t i = 0; i < x.size(); ++i) {
        smoothed = {0.25 * input[i].re + 0.75 * smoothed.re, 0.25 * input[i].im + 0.75 * smoothed.im};
        if (i < quietStart)
            continue;
        const cpx expected = i == quietStart + 100 ? smoothed : input[i];
        QVERIFY2(std::fabs(x[i].re - expected.re) < 1e-15 && std::fabs(x[i].im - expected.im) < 1e-15,
                 qPrintable(QString("sample %1").arg(i)));
    }
}

void TestNoiseBlanker::removesIgnitionNoise_data()
{
    QTest::addColumn<bool>("nb1");
    QTest::addColumn<bool>("nb2");
    QTest::addColumn<int>("clickLength");
    QTest::addColumn<double>("minImprovementDb");
    // NB1 blanks a stretch of 7 samples; NB2 mends single samples.
    QTest::newRow("NB1, clicks of 3 samples") << true << false << 3 << 25.0;
    QTest::newRow("NB2, clicks of 1 sample") << false << true << 1 << 10.0;
    QTest::newRow("NB1 then NB2, clicks of 3 samples") << true << true << 3 << 25.0;
}

// A weak carrier in noise with ignition-like clicks every 1000 samples: the
// blanker takes the clicks' energy out of the signal.
void TestNoiseBlanker::removesIgnitionNoise()
{
    QFETCH(bool, nb1);
    QFETCH(bool, nb2);
    QFETCH(int, clickLength);
    QFETCH(double, minImprovementDb);
    const size_t n = 100000;
    const std::vector<cpx> clean = [&] {
        std::vector<cpx> c = sigtest::tone(int(n), 0.0371, 0.05);
        const std::vector<cpx> w = gaussianNoise(n, 0.01, 4);
        for (size_t i = 0; i < n; ++i)
            c[i] = {c[i].re + w[i].re, c[i].im + w[i].im};
        return c;
    }();
    std::vector<cpx> x = clean;
    for (size_t k = 20000; k + 3 < n; k += 1000)
        for (size_t j = 0; j < size_t(clickLength); ++j)
            x[k + j] = {x[k + j].re + 2.0, x[k + j].im - 1.5};
    NoiseBlanker nb;
    nb.init(nb1, nb2, 2.65, 2.48);
    std::vector<cpx> y = x;
    inBlocks(y, 200, [&](cpx* b, size_t m) { nb.process(b, int(m)); });

    const size_t delay = nb1 ? 2 : 0;
    auto errorPower = [&](const std::vector<cpx>& v, size_t shift) {
        double p = 0.0;
        for (size_t i = 20000; i < n - 10; ++i) {
            const double dr = v[i + shift].re - clean[i].re, di = v[i + shift].im - clean[i].im;
            p += dr * dr + di * di;
        }
        return p;
    };
    const double improvement = toDb(errorPower(x, 0) / errorPower(y, delay));
    QVERIFY2(improvement >= minImprovementDb, qPrintable(QString("%1 dB").arg(improvement)));
}

void TestNoiseBlanker::offOrEmpty()
{
    NoiseBlanker nb;
    nb.init(false, false, 2.65, 2.48);
    std::vector<cpx> x = quietWithImpulses(1000, {500});
    const std::vector<cpx> before = x;
    QVERIFY(nb.process(x.data(), int(x.size())));
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(x[i].re == before[i].re && x[i].im == before[i].im);
    nb.onNb1(true);
    QVERIFY(!nb.process(nullptr, 10));
    QVERIFY(!nb.process(x.data(), 0));
}

void TestNoiseBlanker::pairMatchesAlone_data()
{
    QTest::addColumn<bool>("nb1A");
    QTest::addColumn<bool>("nb2A");
    QTest::addColumn<bool>("nb1B");
    QTest::addColumn<bool>("nb2B");
    QTest::addColumn<int>("block");
    for (int block : {1, 200, NoiseBlanker::powerLength + 5}) {
        QTest::addRow("both methods, blocks of %d", block) << true << true << true << true << block;
        QTest::addRow("NB1, blocks of %d", block) << true << false << true << false << block;
        QTest::addRow("NB2, blocks of %d", block) << false << true << false << true << block;
    }
    QTest::newRow("other methods in each") << true << false << false << true << 200;
    QTest::newRow("one of them off") << true << true << false << false << 200;
}

// Two blankers run side by side give what each gives alone, bit for bit,
// over blocks (the delay lines, means and smoothed samples run on), with
// other thresholds and signals in each.
void TestNoiseBlanker::pairMatchesAlone()
{
    QFETCH(bool, nb1A);
    QFETCH(bool, nb2A);
    QFETCH(bool, nb1B);
    QFETCH(bool, nb2B);
    QFETCH(int, block);
    NoiseBlanker pairA, pairB, aloneA, aloneB;
    pairA.init(nb1A, nb2A, 4.0, 3.0);
    aloneA.init(nb1A, nb2A, 4.0, 3.0);
    pairB.init(nb1B, nb2B, 6.0, 2.0);
    aloneB.init(nb1B, nb2B, 6.0, 2.0);
    const size_t n = 3 * size_t(NoiseBlanker::powerLength);
    std::vector<cpx> xa = quietWithImpulses(n, {quietStart, quietStart + 3, quietStart + 900, n - 2});
    std::vector<cpx> xb = sigtest::noise(int(n), 5, 0.02);
    for (size_t k = quietStart + 50; k < n; k += 1777)
        xb[k] = {-0.5, 0.7};
    std::vector<cpx> ya = xa, yb = xb;
    for (size_t at = 0; at < n; at += size_t(block)) {
        const int m = int(std::min(size_t(block), n - at));
        NoiseBlanker::processPair(pairA, xa.data() + at, pairB, xb.data() + at, m);
        aloneA.process(ya.data() + at, m);
        aloneB.process(yb.data() + at, m);
    }
    QCOMPARE(std::memcmp(xa.data(), ya.data(), n * sizeof(cpx)), 0);
    QCOMPARE(std::memcmp(xb.data(), yb.data(), n * sizeof(cpx)), 0);
    QCOMPARE(pairA.meanPower(), aloneA.meanPower());
    QCOMPARE(pairB.meanPower(), aloneB.meanPower());
    // The blankers did act (the comparison is not between copies of the
    // input): an impulse is gone from both streams that blank at all.
    QVERIFY(xa[quietStart + 900].re != 0.8);
    if (nb1B || nb2B)
        QVERIFY(xb[quietStart + 50 + 1777].re != -0.5);
}

QTEST_APPLESS_MAIN(TestNoiseBlanker)
#include "tst_dsp_noiseblanker.moc"
