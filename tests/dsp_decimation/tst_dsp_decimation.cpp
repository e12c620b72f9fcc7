#include "DecimatingFir.h"

#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<COMPLEX> noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(0.0, 0.5);
    std::vector<COMPLEX> x(n);
    for (auto& s : x)
        s = {d(rng), d(rng)};
    return x;
}

std::vector<double> randomTaps(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-0.1, 0.1);
    std::vector<double> h(n);
    for (auto& v : h)
        v = d(rng);
    return h;
}

// The plain filter: sample i of the whole input convolved with h (silence
// before the first sample).
COMPLEX direct(const std::vector<COMPLEX>& x, size_t i, const std::vector<double>& h)
{
    COMPLEX y{0.0, 0.0};
    for (size_t k = 0; k < h.size() && k <= i; ++k) {
        y.re += h[k] * x[i - k].re;
        y.im += h[k] * x[i - k].im;
    }
    return y;
}

// Runs x through the filter in calls of the lengths given (cycled until
// the input is used up) and checks every output against the plain filter
// at the call's positions 0, factor, 2 factor, ...
void compare(DecimatingFir& fir, const std::vector<COMPLEX>& x, const QVector<int>& calls,
             const std::vector<double>& h, unsigned factor, size_t from = 0)
{
    size_t at = from;
    int call = 0;
    double worst = 0.0;
    while (at < x.size()) {
        const size_t m = std::min(x.size() - at, size_t(calls[call++ % calls.size()]));
        std::vector<COMPLEX> block(x.begin() + long(at), x.begin() + long(at + m));
        const unsigned made = fir.process(block.data(), unsigned(m));
        QCOMPARE(made, unsigned(m / factor));
        for (unsigned j = 0; j < made; ++j) {
            const COMPLEX want = direct(x, at + size_t(j) * factor, h);
            const double scale = std::max(1.0, std::hypot(want.re, want.im));
            worst = std::max(worst, std::hypot(block[j].re - want.re, block[j].im - want.im) / scale);
        }
        at += m;
    }
    QVERIFY2(worst <= 1e-12, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
}

} // namespace

class TestDecimation : public QObject
{
    Q_OBJECT

private slots:
    void matchesThePlainFilter_data();
    void matchesThePlainFilter();
    void newTapsApplyToTheInputSeen();
    void clearForgetsTheHistory();
    void preparedLengthsGiveTheSameOutput();
    void refusesWhatItCannotFilter();
};

void TestDecimation::matchesThePlainFilter_data()
{
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QVector<int>>("calls");
    QTest::addColumn<int>("samples");
    QTest::newRow("1500 taps by 8, passes of 1600") << 1500 << 8 << QVector<int>{1600} << 20000;
    QTest::newRow("1500 taps by 8, uneven passes") << 1500 << 8 << QVector<int>{1600, 1601, 7, 2048, 5000, 1} << 30000;
    QTest::newRow("1500 taps by 4, passes of 800") << 1500 << 4 << QVector<int>{800} << 12000;
    QTest::newRow("1500 taps by 2") << 1500 << 2 << QVector<int>{400, 399, 2} << 6000;
    QTest::newRow("1501 taps by 3") << 1501 << 3 << QVector<int>{600, 601, 5} << 8000;
    QTest::newRow("37 taps by 5") << 37 << 5 << QVector<int>{1000, 3, 4, 9000} << 20000;
    QTest::newRow("13 taps by 7") << 13 << 7 << QVector<int>{1400, 6} << 5000;
    QTest::newRow("one tap by 6") << 1 << 6 << QVector<int>{1200, 11} << 3000;
    QTest::newRow("factor 1 keeps every sample") << 100 << 1 << QVector<int>{200, 17} << 3000;
    QTest::newRow("the longest filter, by 8") << int(DecimatingFir::maxTaps) << 8 << QVector<int>{1600, 3000} << 40000;
    QTest::newRow("calls longer than a line's worth") << 1500 << 8 << QVector<int>{12000, 70000} << 100000;
    QTest::newRow("3000 taps by 16, passes of 4096") << 3000 << 16 << QVector<int>{4096, 4095, 4097} << 40000;
    QTest::newRow("1500 taps by 16, long calls") << 1500 << 16 << QVector<int>{12000, 4000} << 48000;
    QTest::newRow("600 taps by 2, passes of 1600") << 600 << 2 << QVector<int>{1600, 1599} << 16000;
}

void TestDecimation::matchesThePlainFilter()
{
    QFETCH(int, taps);
    QFETCH(int, factor);
    QFETCH(QVector<int>, calls);
    QFETCH(int, samples);
    const std::vector<double> h = randomTaps(size_t(taps), 7);
    DecimatingFir fir;
    fir.setTaps(h);
    fir.setFactor(unsigned(factor));
    QCOMPARE(fir.taps(), unsigned(taps));
    QCOMPARE(fir.factor(), unsigned(factor));
    compare(fir, noise(size_t(samples), 11), calls, h, unsigned(factor));
}

void TestDecimation::newTapsApplyToTheInputSeen()
{
    // A shorter filter, and a new factor, take over mid-stream as if they
    // had always been there: their history is the input already seen.
    const std::vector<COMPLEX> x = noise(20000, 3);
    const std::vector<double> longer = randomTaps(1500, 1), shorter = randomTaps(700, 2);
    DecimatingFir fir;
    fir.setTaps(longer);
    fir.setFactor(8);
    std::vector<COMPLEX> first(x.begin(), x.begin() + 9600);
    QCOMPARE(fir.process(first.data(), 9600), 1200u);
    fir.setTaps(shorter);
    fir.setFactor(4);
    compare(fir, x, {1600, 333}, shorter, 4, 9600);

    // A longer filter than the history kept finds silence before the
    // input it has since the last clear.
    DecimatingFir grown;
    grown.setTaps(shorter);
    grown.setFactor(2);
    std::vector<COMPLEX> start(x.begin(), x.begin() + 500);
    QCOMPARE(grown.process(start.data(), 500), 250u);
    grown.setTaps(longer);
    compare(grown, x, {1000}, longer, 2, 500);
}

void TestDecimation::clearForgetsTheHistory()
{
    const std::vector<COMPLEX> x = noise(6000, 5);
    const std::vector<double> h = randomTaps(1500, 4);
    DecimatingFir fir;
    fir.setTaps(h);
    fir.setFactor(8);
    std::vector<COMPLEX> junk = noise(5000, 9);
    fir.process(junk.data(), unsigned(junk.size()));
    fir.clear();
    compare(fir, x, {1600}, h, 8);
}

// Calls whose transforms were made beforehand, for one length and for two
// (more than the two kept: the oldest is made again), filter as the plain
// filter does.
void TestDecimation::preparedLengthsGiveTheSameOutput()
{
    const std::vector<COMPLEX> x = noise(40000, 8);
    const std::vector<double> h = randomTaps(1500, 6);
    DecimatingFir fir;
    fir.setTaps(h);
    fir.setFactor(2);
    fir.prepare(400);
    fir.prepare(2048);
    fir.prepare(0);
    compare(fir, x, {400, 2048, 400, 3000, 900, 2048}, h, 2);
    // A new factor forgets what was made for the old one.
    DecimatingFir other;
    other.setTaps(h);
    other.setFactor(8);
    other.prepare(1600);
    other.setFactor(4);
    compare(other, x, {1600, 800}, h, 4);
}

void TestDecimation::refusesWhatItCannotFilter()
{
    DecimatingFir fir;
    std::vector<COMPLEX> x = noise(64, 1);
    const std::vector<COMPLEX> before = x;
    fir.setFactor(4);
    QCOMPARE(fir.process(x.data(), 64), 0u); // no taps yet
    fir.setTaps(randomTaps(10, 1));
    QCOMPARE(fir.process(nullptr, 64), 0u);
    QCOMPARE(fir.process(x.data(), 0), 0u);
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(x[i].re == before[i].re && x[i].im == before[i].im);
    fir.setFactor(0);
    QCOMPARE(fir.factor(), 1u);
    fir.setFactor(1000);
    QCOMPARE(fir.factor(), 64u);
    fir.setTaps(std::vector<double>(DecimatingFir::maxTaps + 5, 0.01));
    QCOMPARE(fir.taps(), DecimatingFir::maxTaps);
}

QTEST_APPLESS_MAIN(TestDecimation)
#include "tst_dsp_decimation.moc"
