// The shared tone mixer: stored steps, the direction of the shift, phase
// continuity across blocks, the second tone, and blocks above the scratch.

#include "Heterodyne.h"
#include "MathConstants.h"

#include <QtTest>

#include <cmath>
#include <vector>

using C = Kestrova::complex<double>;

class TestHeterodyne : public QObject
{
    Q_OBJECT

private slots:
    void stepFor_data();
    void stepFor();
    void shiftsUpByItsFrequency();
    void twoTonesAddTheirShifts();
    void longBlockIsOneTone();
    void intoAnotherBlockAsInPlace_data();
    void intoAnotherBlockAsInPlace();
};

void TestHeterodyne::stepFor_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("step");
    QTest::newRow("+700 Hz") << 700.0 << 39062.5 << 700.0 / 39062.5;
    QTest::newRow("-1500 Hz is one less") << -1500.0 << 39062.5 << 1.0 - 1500.0 / 39062.5;
    QTest::newRow("above half the rate") << 30000.0 << 39062.5 << 0.5;
    QTest::newRow("below minus half") << -30000.0 << 39062.5 << 0.5;
    QTest::newRow("zero") << 0.0 << 39062.5 << 0.0;
    QTest::newRow("no rate") << 700.0 << 0.0 << 0.0;
    QTest::newRow("not a number") << std::nan("") << 39062.5 << 0.0;
}

void TestHeterodyne::stepFor()
{
    QFETCH(double, hz);
    QFETCH(double, rate);
    QFETCH(double, step);
    QCOMPARE(kalyx2::Heterodyne::stepFor(hz, rate), step);
    kalyx2::Heterodyne h;
    h.setShift2(hz, rate);
    QCOMPARE(h.step2, step);
    QCOMPARE(h.step, 0.0);
}

// A constant block becomes the tone itself: sample k of the shifted block is
// exp(j 2 pi f k / r), and a second call continues where the first ended.
void TestHeterodyne::shiftsUpByItsFrequency()
{
    const double rate = 39062.5;
    for (double hz : {1000.0, -1000.0}) {
        kalyx2::Heterodyne h;
        h.setShift(hz, rate);
        std::vector<C> block(300, C{1.0, 0.0});
        std::vector<C> second(block);
        h.apply(block.data(), int(block.size()));
        h.apply(second.data(), int(second.size()));
        for (int k = 0; k < 600; ++k) {
            const C got = k < 300 ? block[k] : second[k - 300];
            const double angle = sigproc::twoPi * hz / rate * k;
            QVERIFY2(std::abs(got.re - std::cos(angle)) < 1e-9 && std::abs(got.im - std::sin(angle)) < 1e-9,
                     qPrintable(QString("%1 Hz, sample %2").arg(hz).arg(k)));
        }
    }
}

void TestHeterodyne::twoTonesAddTheirShifts()
{
    const double rate = 39062.5;
    kalyx2::Heterodyne both;
    both.twoTones = true;
    both.setShift(-3000.0, rate);
    both.setShift2(500.0, rate);
    kalyx2::Heterodyne one;
    one.setShift(-2500.0, rate);
    std::vector<C> a(1000, C{0.5, -0.25});
    std::vector<C> b(a);
    both.apply(a.data(), int(a.size()));
    one.apply(b.data(), int(b.size()));
    for (size_t k = 0; k < a.size(); ++k)
        QVERIFY(std::abs(a[k].re - b[k].re) < 1e-9 && std::abs(a[k].im - b[k].im) < 1e-9);

    // Without the flag the second tone is left out.
    kalyx2::Heterodyne off = both;
    off.phase = off.phase2 = 0.0;
    off.twoTones = false;
    std::vector<C> c(10, C{1.0, 0.0});
    off.apply(c.data(), 10);
    QVERIFY(std::abs(c[1].im - std::sin(-sigproc::twoPi * 3000.0 / rate)) < 1e-9);
}

// More samples than the scratch holds: the same as the tone in pieces, and
// nothing written past the block.
void TestHeterodyne::longBlockIsOneTone()
{
    const int n = kalyx2::Heterodyne::maxBlock * 2 + 123;
    kalyx2::Heterodyne whole;
    whole.setShift(1234.0, 312500.0);
    kalyx2::Heterodyne pieces = whole;
    std::vector<C> a(n + 1, C{1.0, 0.0});
    a[n] = C{7.0, 7.0};
    std::vector<C> b(a);
    whole.apply(a.data(), n);
    for (int at = 0; at < n; at += 1000)
        pieces.apply(b.data() + at, std::min(1000, n - at));
    for (int k = 0; k < n; ++k)
        QVERIFY2(std::abs(a[k].re - b[k].re) < 1e-8 && std::abs(a[k].im - b[k].im) < 1e-8, qPrintable(QString::number(k)));
    QCOMPARE(a[n].re, 7.0);
    QVERIFY(std::abs(whole.phase - pieces.phase) < 1e-6);
    whole.apply(a.data(), 0);
    whole.apply(a.data(), -5);
}

void TestHeterodyne::intoAnotherBlockAsInPlace_data()
{
    QTest::addColumn<QVector<int>>("blocks");
    QTest::addColumn<bool>("twoTones");
    QTest::newRow("a pass of 1600, one tone") << QVector<int>{1600} << false;
    QTest::newRow("passes of 1600, two tones") << QVector<int>{1600, 1600, 1600} << true;
    QTest::newRow("short and uneven blocks") << QVector<int>{1, 63, 64, 65, 7} << true;
    QTest::newRow("above the scratch") << QVector<int>{kalyx2::Heterodyne::maxBlock + 3, 100} << true;
}

// Mixing from one block into another gives, sample for sample and bit for
// bit, what mixing the same samples in place gives, and the oscillator runs
// on alike; the input stays as it was.
void TestHeterodyne::intoAnotherBlockAsInPlace()
{
    QFETCH(QVector<int>, blocks);
    QFETCH(bool, twoTones);
    kalyx2::Heterodyne inPlace, apart;
    for (auto* h : {&inPlace, &apart}) {
        h->setShift(-5123.0, 312500.0);
        h->setShift2(37.0, 312500.0);
        h->twoTones = twoTones;
    }
    int seed = 0;
    for (int n : blocks) {
        std::vector<C> x(static_cast<size_t>(n)), y, z(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            x[size_t(i)] = {std::sin(0.37 * (i + seed)), std::cos(0.11 * (i + seed)) - 0.2};
        seed += n;
        const std::vector<C> input = x;
        apart.apply(x.data(), z.data(), n);
        y = x;
        inPlace.apply(y.data(), n);
        int differ = 0, changed = 0;
        for (int i = 0; i < n; ++i) {
            changed += x[size_t(i)].re != input[size_t(i)].re || x[size_t(i)].im != input[size_t(i)].im;
            differ += z[size_t(i)].re != y[size_t(i)].re || z[size_t(i)].im != y[size_t(i)].im;
        }
        QCOMPARE(changed, 0);
        QCOMPARE(differ, 0);
        QVERIFY(apart.phase == inPlace.phase);
        QVERIFY(apart.phase2 == inPlace.phase2);
    }
}

QTEST_APPLESS_MAIN(TestHeterodyne)
#include "tst_dsp_heterodyne.moc"
