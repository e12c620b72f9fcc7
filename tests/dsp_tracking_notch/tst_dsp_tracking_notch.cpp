/*
 * Tests the tracking notch filter by pushing synthetic tones and noise through process(), which
 * rewrites each block in place. The output is judged in one of three ways: by the fitted level of
 * a known tone, against a second filter or an untouched copy, or against the whole shift, DC-block
 * and shift-back path rebuilt here step by step. Filter state runs on from block to block, so a
 * test that compares two filters gives both the same settings and the same order of samples.
 */
#include "Tone.h"
#include "TrackingNotchFilter.h"
#include "Vector.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace sigtest;
using kalyx2::TrackingNotchFilter;

namespace {

// The length comes from a, so b must hold at least as many samples.
std::vector<cpx> sum(const std::vector<cpx>& a, const std::vector<cpx>& b)
{
    std::vector<cpx> out(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = {a[i].re + b[i].re, a[i].im + b[i].im};
    return out;
}

// Filters x in place; the last block is whatever remains. 9000 samples in blocks of 137 make 65
// full blocks and one of 95. block must be positive, or the loop would not advance.
void run(TrackingNotchFilter& f, std::vector<cpx>& x, int block)
{
    for (size_t done = 0; done < x.size(); done += size_t(block))
        f.process(x.data() + done, int(std::min<size_t>(size_t(block), x.size() - done)));
}

// Fits over y[from .. end), so the caller picks a `from` past the settling. The 1e-300 keeps the
// logarithm finite: an amplitude of exactly zero reads -6000 dB.
double levelDb(const std::vector<cpx>& y, double f, size_t from)
{
    return 20.0 * std::log10(std::abs(fitTone(y, f, from, y.size()).amplitude) + 1e-300);
}

} // namespace

class TestTrackingNotch : public QObject
{
    Q_OBJECT

private slots:
    void widthIsHalvedAndLimited_data();
    void widthIsHalvedAndLimited();
    void poleFollowsWidth();
    void removesItsToneAndPassesOthers_data();
    void removesItsToneAndPassesOthers();
    void frequencyAtHalfTheRateIsNotValid_data();
    void frequencyAtHalfTheRateIsNotValid();
    void disabledLeavesBlocksAndState();
    void blockSizeDoesNotMatter();
    void shiftsAreTheSharedTones_data();
    void shiftsAreTheSharedTones();
};

// setWidth() takes the full width and width() returns half of it, held within 10 and 10000 Hz: 4
// becomes 2 and then 10, 30000 becomes 15000 and then 10000.
void TestTrackingNotch::widthIsHalvedAndLimited_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("stored");
    QTest::newRow("100") << 100.0 << 50.0;
    QTest::newRow("4") << 4.0 << 10.0;
    QTest::newRow("30000") << 30000.0 << 10000.0;
    QTest::newRow("negative") << -50.0 << 10.0;
}

void TestTrackingNotch::widthIsHalvedAndLimited()
{
    QFETCH(double, width);
    QFETCH(double, stored);
    TrackingNotchFilter f;
    f.setWidth(width);
    QCOMPARE(f.width(), stored);
}

void TestTrackingNotch::poleFollowsWidth()
{
    TrackingNotchFilter f; // 39062.5 Hz, half width 100 Hz
    QCOMPARE(f.width(), 100.0);
    // The time constant is in milliseconds, about 1.59 here, and carries single precision. The
    // expected value takes the same rounding through float, since QCOMPARE's tolerance for doubles
    // is much finer than that.
    QCOMPARE(f.timeConstant(), double(float(1000.0 / (2.0 * pi * 100.0))));
    QVERIFY(std::fabs(f.pole() - 0.98404) < 1e-5);
    QVERIFY(std::fabs(f.pole() - std::exp(-2.0 * pi * 100.0 / 39062.5)) < 1e-6);
}

void TestTrackingNotch::removesItsToneAndPassesOthers_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("notch");
    QTest::addColumn<double>("width");
    QTest::newRow("39 kHz, +1000 Hz") << 39062.5 << 1000.0 << 100.0;
    QTest::newRow("39 kHz, -7300 Hz") << 39062.5 << -7300.0 << 100.0;
    QTest::newRow("312 kHz, +52000 Hz") << 312500.0 << 52000.0 << 100.0;
    QTest::newRow("78 kHz, -15000 Hz, wide") << 78125.0 << -15000.0 << 400.0;
}

void TestTrackingNotch::removesItsToneAndPassesOthers()
{
    QFETCH(double, rate);
    QFETCH(double, notch);
    QFETCH(double, width);
    TrackingNotchFilter f;
    f.setSampleRate(rate);
    f.setWidth(width);
    f.setFrequency(notch);
    f.setEnable(true);
    // Frequencies are signed fractions of the rate. The mirror tone shows that the notch acts on
    // one sign only.
    const double fNotch = notch / rate;
    const double fBeside = (notch + 2000.0) / rate;
    const double fMirror = -notch / rate;
    // A quarter of a second, 9765 samples at 39062.5 Hz. Levels are read from sample 4882 on,
    // about 125 ms in, many times the filter's time constant of 1.6 ms or less.
    const int n = int(rate * 0.25);
    auto x = sum(sum(tone(n, fNotch, 1.0), tone(n, fBeside, 0.5)), tone(n, fMirror, 0.25));
    run(f, x, 1000);
    const size_t settled = size_t(n / 2);
    const double removed = levelDb(x, fNotch, settled);
    QVERIFY2(removed < -30.0, qPrintable(QString::number(removed)));
    // The tone 2 kHz away and the one on the mirror frequency pass.
    QVERIFY(std::fabs(levelDb(x, fBeside, settled) - 20.0 * std::log10(0.5)) < 0.5);
    QVERIFY(std::fabs(levelDb(x, fMirror, settled) - 20.0 * std::log10(0.25)) < 0.2);
}

void TestTrackingNotch::frequencyAtHalfTheRateIsNotValid_data()
{
    // The untouched default rate is 39062.5 Hz, so the limit is 19531.25 Hz and the limit itself
    // is already refused.
    QTest::addColumn<double>("frequency");
    QTest::addColumn<bool>("valid");
    QTest::newRow("minus half the rate") << -19531.25 << false;
    QTest::newRow("plus half the rate") << 19531.25 << false;
    QTest::newRow("beyond") << 25000.0 << false;
    QTest::newRow("just inside") << 19531.0 << true;
}

void TestTrackingNotch::frequencyAtHalfTheRateIsNotValid()
{
    QFETCH(double, frequency);
    QFETCH(bool, valid);
    TrackingNotchFilter f;
    f.setFrequency(frequency);
    f.setEnable(true);
    QCOMPARE(f.valid(), valid);
    auto x = noise(500, 11u);
    const auto original = x;
    f.process(x.data(), 500);
    bool unchanged = true;
    for (int i = 0; i < 500; ++i)
        unchanged = unchanged && x[i].re == original[i].re && x[i].im == original[i].im;
    // One flag serves both cases: an invalid frequency must leave all 500 samples alone, a valid
    // one must change at least one.
    QCOMPARE(unchanged, !valid);
}

void TestTrackingNotch::disabledLeavesBlocksAndState()
{
    TrackingNotchFilter a, b;
    for (auto* f : {&a, &b}) {
        f->setFrequency(3000.0);
        f->setEnable(true);
    }
    auto x = noise(2000, 21u);
    auto y = x;
    a.process(x.data(), 1000);
    b.process(y.data(), 1000);
    // b pauses for one block: it stays as it was.
    b.setEnable(false);
    // Only b is given this block. Had its oscillators or blocker moved on meanwhile, or were they
    // reset by enabling, its second half would part from a's.
    auto pause = noise(700, 4u);
    const auto original = pause;
    b.process(pause.data(), 700);
    for (int i = 0; i < 700; ++i)
        QCOMPARE(pause[i].re, original[i].re);
    b.setEnable(true);
    a.process(x.data() + 1000, 1000);
    b.process(y.data() + 1000, 1000);
    for (int i = 1000; i < 2000; ++i)
        QVERIFY(std::fabs(x[i].re - y[i].re) < 1e-12);
}

void TestTrackingNotch::blockSizeDoesNotMatter()
{
    TrackingNotchFilter a, b;
    for (auto* f : {&a, &b}) {
        f->setFrequency(-4321.0);
        f->setWidth(60.0);
        f->setEnable(true);
    }
    auto x = noise(9000, 8u);
    auto y = x;
    run(a, x, 9000);
    run(b, y, 137);
    for (int i = 0; i < 9000; ++i) {
        QVERIFY(std::fabs(x[i].re - y[i].re) < 1e-9);
        QVERIFY(std::fabs(x[i].im - y[i].im) < 1e-9);
    }
}

void TestTrackingNotch::shiftsAreTheSharedTones_data()
{
    QTest::addColumn<int>("block");
    QTest::newRow("blocks of 200 (anchored tones)") << 200;
    QTest::newRow("blocks of 64 (tones sample by sample)") << 64;
    QTest::newRow("blocks of 65") << 65;
    QTest::newRow("blocks of 7") << 7;
    QTest::newRow("blocks of 97 (a short last stretch)") << 97;
    QTest::newRow("blocks of 2048 (many anchors)") << 2048;
    QTest::newRow("one block of 6000") << 6000;
}

// The shifts are sigproc::tone's, bit for bit, across blocks and across a
// change of frequency and of rate: shift down, the DC blocker, shift back.
void TestTrackingNotch::shiftsAreTheSharedTones()
{
    QFETCH(int, block);
    TrackingNotchFilter f;
    f.setSampleRate(312500.0);
    f.setFrequency(-45000.0);
    f.setWidth(100.0);
    f.setEnable(true);
    const std::vector<cpx> x = noise(6000, 21);
    std::vector<cpx> y = x;
    double rate = 312500.0, hz = -45000.0;
    // The phases live outside the loop and are not reset when frequency or rate changes; only the
    // blocker's memory is.
    double downPhase = 0.0, upPhase = 0.0;
    cpx px{0.0, 0.0}, py{0.0, 0.0};
    std::vector<cpx> down(static_cast<size_t>(block)), up(static_cast<size_t>(block)), expected = x;
    for (size_t done = 0; done < x.size(); done += size_t(block)) {
        // The change comes at the first block starting at or after sample 2000, for instance 2002
        // with blocks of 7, and the sign test lets it happen once. A single block of 6000 never
        // gets here.
        if (done >= 2000 && hz < 0.0) {
            hz = 30000.0;
            f.setFrequency(hz);
            px = py = {0.0, 0.0}; // a new frequency clears the blocker
        }
        if (done >= 4000 && rate > 300000.0) {
            rate = 250000.0;
            f.setSampleRate(rate);
            px = py = {0.0, 0.0};
        }
        const int n = int(std::min<size_t>(size_t(block), x.size() - done));
        f.process(y.data() + done, n);
        // The down shift is the negated notch frequency. Negative values are wrapped up by one
        // cycle: -45000 Hz at 312500 Hz gives fd = 0.144 and fu = -0.144, passed as 0.856.
        const double fd = -hz / rate, fu = hz / rate;
        sigproc::tone(down.data(), n, 1.0, fd < 0.0 ? fd + 1.0 : fd, downPhase);
        sigproc::tone(up.data(), n, 1.0, fu < 0.0 ? fu + 1.0 : fu, upPhase);
        cpx* e = expected.data() + done;
        sigproc::mul(down.data(), e, n);
        for (int i = 0; i < n; ++i) {
            // The blocker is v[n] = x[n] - x[n-1] + pole * v[n-1]. The pole is read from the
            // filter each time, as it may move with the rate.
            const cpx v{e[i].re - px.re + f.pole() * py.re, e[i].im - px.im + f.pole() * py.im};
            // px must take the shifted input before e[i] is overwritten with the output.
            px = e[i];
            py = v;
            e[i] = v;
        }
        sigproc::mul(up.data(), e, n);
    }
    for (size_t i = 0; i < x.size(); ++i) {
        QCOMPARE(y[i].re, expected[i].re);
        QCOMPARE(y[i].im, expected[i].im);
    }
}

QTEST_GUILESS_MAIN(TestTrackingNotch)
#include "tst_dsp_tracking_notch.moc"
