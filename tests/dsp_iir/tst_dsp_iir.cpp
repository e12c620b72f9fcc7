/*
 * Pushes generated samples through tarvIirFilter and BiQuadFilter and compares what comes out with
 * closed-form levels or with a second way of running the same sections. In the level tests a tone
 * passes through toneGainDb in short blocks, so filter state has to carry from call to call, and
 * the settled half gives the level. Expected values come from biquadGainDb, from the ripple or
 * half-power figure at the cutoff, or from the Butterworth formula. A filter keeps its history
 * between calls, so a test that measures several tones on one filter clears it in between.
 */
#include "BiQuadFilter.h"
#include "tarvIirFilter.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace sigtest;

namespace {

// Sample rate in Hz, so half the rate is 19531.25 Hz. tarvIirFilter takes frequencies in Hz
// together with this rate, while BiQuadFilter and the tone helpers take them as a fraction of it.
constexpr double rate = 39062.5;

// Level in dB of a tone after the filter has settled.
template <typename F>
double toneGainDb(F&& filter, double f, int n = 60000)
{
    // f is a fraction of the sample rate, so callers divide Hz by rate first. The filter works in
    // place on x.
    std::vector<cpx> x = tone(n, f);
    // Blocks of 200, with a shorter last one when n is not a multiple of 200. A filter that lost
    // its state between calls would show a wrong level here.
    for (int done = 0; done < n; done += 200)
        filter(x.data() + done, std::min(200, n - done));
    // The fit uses the second half only, so the start-up transient must have died out within n / 2
    // samples. Narrow or low cutoffs ring longer and need a larger n.
    return 20.0 * std::log10(std::abs(fitTone(x, f, size_t(n) / 2, size_t(n)).amplitude));
}

// The analytic response of each section design. With t = j tan(pi f) and
// K = tan(pi f0), every design is a ratio of quadratics in t (the bilinear
// image of the analog prototype): low-pass K^2 / (K^2 + K t / Q + t^2) and
// so on.
double biquadGainDb(int type, double f, double f0, double q, double g)
{
    // On the unit circle t is purely imaginary. At f = f0 it equals jK, so t^2 cancels K^2 and the
    // low-pass comes to Q / j: a Q of 0.707 reads -3.01 dB at its own frequency.
    const std::complex<double> t(0.0, std::tan(pi * f));
    const double k = std::tan(pi * f0);
    // Same floor as the filter under test, which biquadQualityFloor checks. It also keeps k / q
    // finite for a Q of 0.
    q = std::max(q, 0.1);
    // v comes from the size of the gain alone. The sign is handled below by swapping numerator and
    // denominator, so a cut is the exact inverse of the boost of the same size.
    const double v = std::pow(10.0, std::fabs(g) / 20.0);
    const double r2 = std::sqrt(2.0), r2v = std::sqrt(2.0 * v);
    const std::complex<double> base = k * k + k / q * t + t * t;
    // The shelves use a fixed sqrt(2) damping term in place of 1 / Q, so q has no influence on
    // types 5 and 6.
    const std::complex<double> shelf = k * k + r2 * k * t + t * t;
    std::complex<double> h;
    double out = 1.0;
    switch (type) {
    case 0: h = k * k / base; break;
    case 1: h = t * t / base; break;
    case 2: h = k / q * t / base; break;
    case 3: h = (k * k + t * t) / base; break;
    case 4: {
        const std::complex<double> boosted = k * k + v * k / q * t + t * t;
        h = g >= 0.0 ? boosted / base : base / boosted;
        // Output gain that undoes a boost: at +12 dB the centre is raised 12 dB and then lowered
        // 12 dB, ending at 0 dB, while frequencies far from it end at -12 dB.
        out = std::pow(10.0, -g / 20.0);
        break;
    }
    case 5: {
        // At t = 0 the ratio to the shelf is v, and for large t it tends to 1, so the low end is
        // the raised one.
        const std::complex<double> raised = v * k * k + r2v * k * t + t * t;
        h = g >= 0.0 ? raised / shelf : shelf / raised;
        out = std::pow(10.0, -g / 20.0);
        break;
    }
    case 6: {
        // Mirror image of the low shelf: v sits on t^2, so the ratio is 1 at t = 0 and tends to v
        // at the top.
        const std::complex<double> raised = k * k + r2v * k * t + v * t * t;
        h = g >= 0.0 ? raised / shelf : shelf / raised;
        out = std::pow(10.0, -g / 20.0);
        break;
    }
    }
    return 20.0 * std::log10(std::abs(h) * out);
}

} // namespace

// Qt Test runs the private slots as test functions, and a slot whose name ends in _data supplies
// the rows for the slot of the same name without it. Each test builds its own filters, so none
// depends on another having run.
class TestIir : public QObject
{
    Q_OBJECT
private slots:
    void levelAtCutoff_data();
    void levelAtCutoff();
    void butterworthHighPass300();
    void clearForgetsHistory();
    void partsFilteredSeparately();
    void disabledAndRefusedLeaveSamples();

    void biquadMatchesAnalytic_data();
    void biquadMatchesAnalytic();
    void biquadFlatPeak();
    void biquadQualityFloor_data();
    void biquadQualityFloor();
    void biquadRefusals();
    void biquadGainFlag();
    void biquadCascadeIsEachInTurn_data();
    void biquadCascadeIsEachInTurn();
    void biquadPairIsTwoCascades_data();
    void biquadPairIsTwoCascades();
};

void TestIir::levelAtCutoff_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("order");
    QTest::addColumn<double>("ripple");
    QTest::addColumn<double>("expectedDb");
    const double b = -10.0 * std::log10(2.0);
    QTest::newRow("Butterworth high-pass 350 Hz, order 4") << 0 << 1 << 350.0 << 4 << 1.0 << b;
    QTest::newRow("Butterworth low-pass 3 kHz, order 6") << 0 << 0 << 3000.0 << 6 << 1.0 << b;
    // A cutoff this far below the rate puts the poles close to z = 1, where rounding of the
    // coefficients shows most. The ripple of 0 must not matter to a Butterworth design.
    QTest::newRow("Butterworth low-pass 312 Hz (0.008 of the rate), order 8") << 0 << 0 << 312.5 << 8 << 0.0 << b;
    QTest::newRow("Chebyshev low-pass 2700 Hz, order 8, 1 dB") << 1 << 0 << 2700.0 << 8 << 1.0 << -1.0;
    QTest::newRow("Chebyshev low-pass 312 Hz, order 8, 1 dB") << 1 << 0 << 312.5 << 8 << 1.0 << -1.0;
    QTest::newRow("Chebyshev high-pass 1 kHz, order 5, 0.5 dB") << 1 << 1 << 1000.0 << 5 << 0.5 << -0.5;
    QTest::newRow("Chebyshev kind 7 counts as Chebyshev") << 7 << 0 << 2000.0 << 4 << 3.0 << -3.0;
}

void TestIir::levelAtCutoff()
{
    QFETCH(int, kind);
    QFETCH(int, type);
    QFETCH(double, frequency);
    QFETCH(int, order);
    QFETCH(double, ripple);
    QFETCH(double, expectedDb);
    tarvIirFilter f;
    // The columns hold plain integers, so a row can also pass a value outside the named
    // enumerators, as the row with kind 7 does.
    QVERIFY(f.init(static_cast<tarvIirFilter::Filter>(kind), static_cast<tarvIirFilter::Type>(type), frequency, rate,
                   unsigned(order), ripple));
    // 200000 samples leave 100000 for settling, which the order 8 filters at 312.5 Hz need more
    // than the others.
    const double got = toneGainDb([&](cpx* x, int n) { f.process(x, n); }, frequency / rate, 200000);
    QVERIFY2(std::fabs(got - expectedDb) < 0.02, qPrintable(QString("%1 dB").arg(got)));
}

void TestIir::butterworthHighPass300()
{
    // The NFM modulator's high-pass: order 8 at 300 Hz; -3 dB at 300 Hz, flat
    // above, 8 x 6 dB per octave below.
    tarvIirFilter f;
    QVERIFY(f.init(tarvIirFilter::Butterworth, tarvIirFilter::HighPass, 300.0, rate, 8, 1.0));
    // The same filter serves each frequency, so it is cleared first. Otherwise the tail of the
    // previous tone would run into the next measurement.
    auto gain = [&](double hz) {
        f.clear();
        return toneGainDb([&](cpx* x, int n) { f.process(x, n); }, hz / rate, 120000);
    };
    QVERIFY(std::fabs(gain(300.0) + 3.0103) < 0.01);
    QVERIFY(std::fabs(gain(1000.0)) < 0.01);
    QVERIFY(std::fabs(gain(3000.0)) < 0.001);
    // The bilinear transform warps frequency by tan, so the ratio of the tangents is used and not
    // 150 / 300. It is very close to 0.5, which gives about -10 log10(1 + 2^16) = -48.2 dB; the
    // exponent 16 is twice the order.
    const double x = std::tan(pi * 150.0 / rate) / std::tan(pi * 300.0 / rate);
    const double expected150 = -10.0 * std::log10(1.0 + std::pow(1.0 / x, 16));
    QVERIFY(std::fabs(gain(150.0) - expected150) < 0.05);
    // Guards the formula itself: with the ratio upside down it would give nearly 0 dB.
    QVERIFY(expected150 < -47.0);
}

void TestIir::clearForgetsHistory()
{
    tarvIirFilter f;
    QVERIFY(f.init(tarvIirFilter::ChebyshevI, tarvIirFilter::LowPass, 500.0, rate, 8, 1.0));
    std::vector<cpx> x = noise(4000, 17);
    f.process(x.data(), 4000);
    // Noise has filled the filter's memory by now. Silence put in afterwards must come out as
    // exact zeros, because QCOMPARE on doubles is relative and accepts nothing but zero next to
    // 0.0.
    f.clear();
    std::vector<cpx> silence(4000, cpx{0.0, 0.0});
    f.process(silence.data(), 4000);
    for (const auto& v : silence) {
        QCOMPARE(v.re, 0.0);
        QCOMPARE(v.im, 0.0);
    }
}

void TestIir::partsFilteredSeparately()
{
    tarvIirFilter f;
    QVERIFY(f.init(tarvIirFilter::Butterworth, tarvIirFilter::LowPass, 1000.0, rate, 6, 0.0));
    std::vector<cpx> x = noise(3000, 5);
    for (auto& v : x)
        v.im = 0.0;
    // The real part still carries noise, so any leak from one part to the other would make the
    // imaginary part differ from zero.
    f.process(x.data(), 3000);
    for (const auto& v : x)
        QCOMPARE(v.im, 0.0);
}

void TestIir::disabledAndRefusedLeaveSamples()
{
    tarvIirFilter f;
    QVERIFY(f.init(tarvIirFilter::Butterworth, tarvIirFilter::HighPass, 300.0, rate, 8, 1.0));
    std::vector<cpx> x = noise(500, 3);
    const std::vector<cpx> before = x;
    // A disabled filter still reports success from process() and passes the block through.
    f.setEnable(false);
    QVERIFY(f.process(x.data(), 500));
    QCOMPARE(x[100].re, before[100].re);
    f.setEnable(true);
    // The expected message has to be registered before the call that emits it, and the test fails
    // if it never comes. 20000 Hz is above half the rate, 19531.25 Hz.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^IirFilter::init\\( 39062.5 \\) :  Can't genLowpass\\(\\)  frequency out of range$"));
    QVERIFY(!f.init(tarvIirFilter::Butterworth, tarvIirFilter::HighPass, 20000.0, rate, 8, 1.0));
    // A refused init() does not leave the earlier 300 Hz design running: the filter is enabled,
    // yet the samples pass unchanged. BiQuadFilter behaves differently and keeps its last design.
    QVERIFY(f.process(x.data(), 500));
    QCOMPARE(x[100].re, before[100].re);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Can't genLowpass\\(\\)  ripple out of range$"));
    QVERIFY(!f.init(tarvIirFilter::ChebyshevI, tarvIirFilter::LowPass, 1000.0, rate, 8, 0.0));
    // Butterworth takes no ripple.
    QVERIFY(f.init(tarvIirFilter::Butterworth, tarvIirFilter::LowPass, 1000.0, rate, 8, -4.0));
}

void TestIir::biquadMatchesAnalytic_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("f0");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("gain");
    // The index is the type number, so this order has to match the cases of biquadGainDb and the
    // values of BiQuadFilter::Type.
    const char* names[] = {"low-pass", "high-pass", "band-pass", "notch", "peak", "low shelf", "high shelf"};
    for (int type = 0; type <= 3; ++type) {
        QTest::addRow("%s 1 kHz, Q 0.707", names[type]) << type << 1000.0 / rate << 0.707 << 0.0;
        QTest::addRow("%s 6 kHz, Q 5", names[type]) << type << 6000.0 / rate << 5.0 << 0.0;
    }
    // Types 4 to 6 are the ones that use the gain, so they get a boost and a cut, which take the
    // two branches of the analytic formula.
    for (int type = 4; type <= 6; ++type) {
        QTest::addRow("%s +12 dB", names[type]) << type << 700.0 / rate << 2.0 << 12.0;
        QTest::addRow("%s -9 dB", names[type]) << type << 3000.0 / rate << 0.5 << -9.0;
    }
}

void TestIir::biquadMatchesAnalytic()
{
    QFETCH(int, type);
    QFETCH(double, f0);
    QFETCH(double, q);
    QFETCH(double, gain);
    BiQuadFilter b;
    b.init(static_cast<BiQuadFilter::Type>(type), f0, q, gain);
    // A new BiQuadFilter is disabled and would pass the tone through untouched.
    b.setEnable(true);
    for (double hz : {100.0, 400.0, 700.0, 1000.0, 2000.0, 3000.0, 6000.0, 9000.0, 15000.0}) {
        const double f = hz / rate;
        const double expected = biquadGainDb(type, f, f0, q, gain);
        // The list of test tones contains 1 kHz and 6 kHz, the very centres of the two notch rows.
        // The expected level there heads for minus infinity, so a difference in dB says nothing.
        if (expected < -100.0)
            continue; // the notch centre
        b.clear();
        // The literal 0.0 selects the process() overload that takes a REAL, and true or false the
        // one that takes a bool. The REAL form applies the output gain, which is why biquadGainDb
        // includes it.
        const double got = toneGainDb([&](cpx* x, int n) { b.process(x, n, 0.0); }, f, 20000);
        QVERIFY2(std::fabs(got - expected) < 1e-4, qPrintable(QString("%1 Hz: %2 vs %3").arg(hz).arg(got).arg(expected)));
    }
}

void TestIir::biquadFlatPeak()
{
    // A peak of 0 dB is a straight wire; a +12 dB peak keeps its centre at
    // the input level and lowers the rest by 12 dB.
    BiQuadFilter b;
    b.init(BiQuadFilter::Peak, 0.05, 2.0, 0.0);
    QCOMPARE(b.b0(), 1.0);
    // With 0 dB, v is 1 and numerator and denominator are the same polynomial, so zeros and poles
    // cancel in pairs.
    QCOMPARE(b.b1(), b.a1());
    QCOMPARE(b.b2(), b.a2());
    QCOMPARE(b.outputGain(), 1.0);
    b.setEnable(true);
    std::vector<cpx> x = noise(1000, 6);
    const std::vector<cpx> before = x;
    QVERIFY(b.process(x.data(), 1000, 0.0));
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(std::fabs(x[i].re - before[i].re) < 1e-12);

    b.init(BiQuadFilter::Peak, 0.05, 2.0, 12.0);
    b.clear();
    QVERIFY(std::fabs(toneGainDb([&](cpx* s, int n) { b.process(s, n, 0.0); }, 0.05)) < 1e-6);
    b.clear();
    // 0.45 is far from the centre at 0.05, so the peak adds almost nothing there and the output
    // gain of -12 dB is what remains.
    QVERIFY(std::fabs(toneGainDb([&](cpx* s, int n) { b.process(s, n, 0.0); }, 0.45) + 12.0) < 0.05);
}

void TestIir::biquadQualityFloor_data()
{
    QTest::addColumn<double>("q");
    QTest::newRow("0.05") << 0.05;
    QTest::newRow("0.1") << 0.1;
    QTest::newRow("0") << 0.0;
}

void TestIir::biquadQualityFloor()
{
    QFETCH(double, q);
    BiQuadFilter a, b;
    a.init(BiQuadFilter::BandPass, 0.1, q, 0.0);
    // Reference designed exactly at the floor. Lower values must give the same coefficients, and
    // 0.11 further down must not, which shows that the floor is no higher than that.
    b.init(BiQuadFilter::BandPass, 0.1, 0.1, 0.0);
    QCOMPARE(a.b0(), b.b0());
    QCOMPARE(a.a1(), b.a1());
    QCOMPARE(a.a2(), b.a2());
    BiQuadFilter c;
    c.init(BiQuadFilter::BandPass, 0.1, 0.11, 0.0);
    QVERIFY(c.b0() != b.b0());
}

void TestIir::biquadRefusals()
{
    BiQuadFilter b;
    std::vector<cpx> x = noise(100, 1);
    const std::vector<cpx> before = x;
    QVERIFY(b.process(x.data(), 100, 0.0)); // disabled: unchanged
    QCOMPARE(x[5].re, before[5].re);
    b.setEnable(true);
    // The warning carries the buffer address, hence the pattern for the hex digits. The signature
    // and the number are part of the text that has to match.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^bool BiQuadFilter::process\\(COMPLEX \\*, int, REAL\\) 265 \\( 0x[0-9a-f]+ , 0 \\): Incorrect input parameters!$"));
    QVERIFY(!b.process(x.data(), 0, 0.0));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^bool BiQuadFilter::process\\(COMPLEX \\*, int, bool\\) 286 "));
    QVERIFY(!b.process(nullptr, 10, true));
    // Enabled before any design: silence.
    QVERIFY(b.process(x.data(), 100, 0.0));
    QCOMPARE(x[50].re, 0.0);
    b.init(BiQuadFilter::LowPass, 0.1, 0.7, 0.0);
    const double b0 = b.b0();
    QTest::ignoreMessage(QtWarningMsg, "void BiQuadFilter::init(BiQuadFilter::Type, REAL, REAL, REAL) 245 Incorrect filter type!");
    // init() returns nothing, so a refused type shows only in the warning and in the settings that
    // stay. Had the 6 dB been taken over, the output gain would be about 0.5 and not 1.
    b.init(static_cast<BiQuadFilter::Type>(9), 0.3, 2.0, 6.0);
    QCOMPARE(b.b0(), b0);
    QCOMPARE(b.outputGain(), 1.0);
}

void TestIir::biquadGainFlag()
{
    // The equalizer's form leaves the output gain out.
    BiQuadFilter with, without;
    with.init(BiQuadFilter::LowShelf, 0.02, 1.0, 6.0);
    without.init(BiQuadFilter::LowShelf, 0.02, 1.0, 6.0);
    with.setEnable(true);
    without.setEnable(true);
    // 0.4 lies far above the shelf at 0.02, so the shelf itself adds about 0 dB. What is left is
    // the output gain: -6 dB with the flag, 0 dB without.
    const double a = toneGainDb([&](cpx* s, int n) { with.process(s, n, true); }, 0.4);
    const double b = toneGainDb([&](cpx* s, int n) { without.process(s, n, false); }, 0.4);
    QVERIFY(std::fabs(a + 6.0) < 0.01);
    QVERIFY(std::fabs(b) < 0.01);
    QVERIFY(std::fabs(with.lastOutput().re) > 0.0);
}

void TestIir::biquadCascadeIsEachInTurn_data()
{
    QTest::addColumn<int>("sections");
    QTest::addColumn<int>("disabled"); // -1: none
    // Lengths of successive calls on the same filters. A state error made in one call shows up in
    // the samples of the next.
    QTest::addColumn<QVector<int>>("calls");
    QTest::newRow("one section") << 1 << -1 << QVector<int>{200, 1, 57};
    QTest::newRow("the equaliser's 18") << 18 << -1 << QVector<int>{200, 200, 3};
    QTest::newRow("18, the fifth off") << 18 << 4 << QVector<int>{200, 1, 199};
    QTest::newRow("more than one group of sections") << 40 << 33 << QVector<int>{256, 5};
    QTest::newRow("all off") << 1 << 0 << QVector<int>{100};
}

// The cascade is the sections one after another, to the last bit: the
// samples, the state each carries to the next call and its last output.
void TestIir::biquadCascadeIsEachInTurn()
{
    QFETCH(int, sections);
    QFETCH(int, disabled);
    QFETCH(QVector<int>, calls);
    const BiQuadFilter::Type types[] = {BiQuadFilter::LowShelf, BiQuadFilter::Peak, BiQuadFilter::HighShelf,
                                        BiQuadFilter::Notch, BiQuadFilter::LowPass, BiQuadFilter::BandPass};
    // Both vectors get their final size here, because pointers into all are kept below and growing
    // it would invalidate them.
    std::vector<BiQuadFilter> one(static_cast<size_t>(sections)), all(static_cast<size_t>(sections));
    std::vector<BiQuadFilter*> pointers;
    for (int k = 0; k < sections; ++k) {
        for (auto* f : {&one[size_t(k)], &all[size_t(k)]}) {
            // Settings vary with k so that swapped or skipped sections change the result.
            // Frequencies stay below half the rate: with 40 sections the last is 0.002 + 0.45 * 39
            // / 40 = 0.441.
            f->init(types[k % 6], 0.002 + 0.45 * k / sections, 0.7 + 0.1 * k, double(k % 13) - 6.0);
            f->setEnable(k != disabled);
        }
        pointers.push_back(&all[size_t(k)]);
    }
    std::mt19937 rng(17);
    std::normal_distribution<double> d(0.0, 0.3);
    for (int call : calls) {
        std::vector<COMPLEX> x(static_cast<size_t>(call));
        for (auto& v : x)
            v = {d(rng), d(rng)};
        std::vector<COMPLEX> y = x;
        for (auto& f : one)
            f.process(x.data(), call, false);
        // cascade() has no gain flag and corresponds to process() with false, leaving the output
        // gain out.
        BiQuadFilter::cascade(pointers.data(), sections, y.data(), call);
        // Plain == and not QCOMPARE, which would let doubles pass that differ by a tiny relative
        // amount.
        for (int i = 0; i < call; ++i)
            QVERIFY2(x[size_t(i)].re == y[size_t(i)].re && x[size_t(i)].im == y[size_t(i)].im,
                     qPrintable(QStringLiteral("sample %1").arg(i)));
        for (int k = 0; k < sections; ++k) {
            QCOMPARE(all[size_t(k)].lastOutput().re, one[size_t(k)].lastOutput().re);
            QCOMPARE(all[size_t(k)].lastOutput().im, one[size_t(k)].lastOutput().im);
        }
    }
    // Nothing for a null buffer or no samples.
    BiQuadFilter::cascade(pointers.data(), sections, nullptr, 10);
    COMPLEX untouched{0.25, -0.5};
    BiQuadFilter::cascade(pointers.data(), sections, &untouched, 0);
    QCOMPARE(untouched.re, 0.25);
    QCOMPARE(untouched.im, -0.5);
}

void TestIir::biquadPairIsTwoCascades_data()
{
    QTest::addColumn<int>("sections");
    QTest::addColumn<int>("differs"); // a section of the second set with other settings, -1: none
    QTest::addColumn<int>("off");     // a section off in both sets, -1: none
    QTest::newRow("the equaliser's 18") << 18 << -1 << -1;
    QTest::newRow("one section off") << 18 << -1 << 7;
    QTest::newRow("one section differs") << 18 << 3 << -1;
    QTest::newRow("more than one group") << 40 << -1 << 35;
}

// Two streams side by side through two sets of sections give, to the last
// bit, what each set's cascade gives on its own, with the same state after.
void TestIir::biquadPairIsTwoCascades()
{
    QFETCH(int, sections);
    QFETCH(int, differs);
    QFETCH(int, off);
    const size_t count = static_cast<size_t>(sections);
    std::vector<BiQuadFilter> alone[2] = {std::vector<BiQuadFilter>(count), std::vector<BiQuadFilter>(count)};
    std::vector<BiQuadFilter> paired[2] = {std::vector<BiQuadFilter>(count), std::vector<BiQuadFilter>(count)};
    std::vector<BiQuadFilter*> pa[2], pp[2];
    for (int set = 0; set < 2; ++set)
        for (int k = 0; k < sections; ++k) {
            for (auto* f : {&alone[set][size_t(k)], &paired[set][size_t(k)]}) {
                // Only the second set gets the odd gain: for section 3 it is 4 dB where the first
                // set has 3 - 5 = -2 dB. The pair then has to use separate coefficients for each
                // stream.
                const double gain = (set == 1 && k == differs) ? 4.0 : double(k % 11) - 5.0;
                f->init(k == 0 ? BiQuadFilter::LowShelf : BiQuadFilter::Peak, 0.001 + 0.4 * k / sections, 2.0, gain);
                f->setEnable(k != off);
            }
            pa[set].push_back(&alone[set][size_t(k)]);
            pp[set].push_back(&paired[set][size_t(k)]);
        }
    std::mt19937 rng(41);
    std::normal_distribution<double> d(0.0, 0.3);
    for (int call : {200, 1, 77, 200}) {
        std::vector<COMPLEX> x[2], y[2];
        for (int set = 0; set < 2; ++set) {
            x[set].resize(size_t(call));
            for (auto& v : x[set])
                v = {d(rng), d(rng)};
            // The copy has to be taken before cascade() overwrites x in place, so that both ways
            // start from the same input.
            y[set] = x[set];
            BiQuadFilter::cascade(pa[set].data(), sections, x[set].data(), call);
        }
        BiQuadFilter::cascadePair(pp[0].data(), pp[1].data(), sections, y[0].data(), y[1].data(), call);
        for (int set = 0; set < 2; ++set) {
            // Compares bytes, so even a zero of the other sign counts as a difference.
            QCOMPARE(std::memcmp(x[set].data(), y[set].data(), x[set].size() * sizeof(COMPLEX)), 0);
            for (int k = 0; k < sections; ++k) {
                QCOMPARE(paired[set][size_t(k)].lastOutput().re, alone[set][size_t(k)].lastOutput().re);
                QCOMPARE(paired[set][size_t(k)].lastOutput().im, alone[set][size_t(k)].lastOutput().im);
            }
        }
    }
}

// No application object is created, since nothing here uses an event loop. The .moc include is
// needed because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestIir)
#include "tst_dsp_iir.moc"
