/*
 * Checks the fast-convolution filter, the rational resampler, and the window and FFT, by feeding
 * in complex tones and comparing what comes out with numbers worked out by hand. The helpers at
 * the top make the tones and measure level in decibels, and the test slots drive the classes
 * through their public calls. Several tests run two identically set up objects over the same
 * samples cut into different blocks, because state carried between calls must not show in the
 * output. Filters need time to fill, so gain and phase are measured well after the start of the
 * stream.
 */
#include "FastFir64f.h"
#include "Fft64f.h"
#include "MathConstants.h"
#include "Resampler64f.h"
#include "Window64f.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <vector>

using cd = Kestrova::complex<double>;

namespace {

// The values are {cos, sin} pairs of magnitude 1, so a measured output level is directly the gain.
// A negative frequency turns the other way, which tells a band from its mirror image. Passing
// start = b * n for block b continues the phase of the block before: there is no jump at the seam.
std::vector<cd> tone(double cyclesPerSample, int n, int start = 0)
{
    std::vector<cd> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = sigproc::twoPi * cyclesPerSample * (start + i);
        v[size_t(i)] = {std::cos(a), std::sin(a)};
    }
    return v;
}

// Takes an amplitude ratio, hence 20 and not 10: 0.001 gives -60 dB. A ratio of 0 gives minus
// infinity, which still satisfies a "less than -60" check.
double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// The mean magnitude of v[from .. to).
double level(const std::vector<cd>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += std::hypot(v[i].re, v[i].im);
    // The range must not be empty: from == to divides 0 by 0, and the NaN would make every
    // comparison with it false.
    return sum / double(to - from);
}

} // namespace

// Qt Test runs the private slots as tests. A slot named like another plus _data fills that test's
// table first, and the test then runs once per row. The column names and types there must match
// the QFETCH lines, or the run aborts.
class TestStreamFilters : public QObject
{
    Q_OBJECT
private slots:
    void fftRoundTrip();
    void window();
    void firSizes_data();
    void firSizes();
    void firPassBand_data();
    void firPassBand();
    void firBlockSplit();
    void firClear();
    void factors_data();
    void factors();
    void resampleCountAndGain_data();
    void resampleCountAndGain();
    void resampleLongBlock();
    void resampleSinglePrecision();
    void commonFactor_data();
    void commonFactor();
};

void TestStreamFilters::fftRoundTrip()
{
    Fft64f fft;
    fft.init(1000);
    // A requested length is rounded up to a power of two: 1000 becomes 1024.
    QCOMPARE(fft.size(), 1024u);
    // Exactly 3 cycles fit in 1024 samples, so the whole tone falls in bin 3 and its neighbour,
    // bin 4, stays empty.
    std::vector<cd> x = tone(3.0 / 1024.0, 1024);
    // The transform works in place, so the input has to be kept for the comparison after the
    // inverse.
    const std::vector<cd> original = x;
    fft.process(x.data(), 1024, Fft64f::FftDirect);
    // The forward transform divides by the size: one bin of magnitude 1.
    QVERIFY(std::abs(x[3].re - 1.0) < 1e-9 && std::abs(x[3].im) < 1e-9);
    QVERIFY(std::hypot(x[4].re, x[4].im) < 1e-9);
    fft.process(x.data(), 512, Fft64f::FftInverse); // wrong count: nothing
    QVERIFY(std::abs(x[3].re - 1.0) < 1e-9);
    fft.process(x.data(), 1024, Fft64f::FftInverse);
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(std::abs(x[i].re - original[i].re) < 1e-9 && std::abs(x[i].im - original[i].im) < 1e-9);
    // A size no transform exists for leaves size 0; init after free works again.
    fft.init(1u << 20);
    QCOMPARE(fft.size(), 0u);
    fft.init(64);
    fft.free();
    // The size is still reported after free, so it does not tell whether init has to be called
    // again.
    QCOMPARE(fft.size(), 64u);
    fft.init(64);
    std::vector<cd> y = tone(1.0 / 64.0, 64);
    fft.direct(y.data());
    QVERIFY(std::abs(y[1].re - 1.0) < 1e-9);
}

void TestStreamFilters::window()
{
    Window64f w;
    w.init(10);
    QCOMPARE(w.size(), 32u);
    const std::vector<double>& c = w.coefficients();
    // Coefficient k must equal coefficient 31 - k: the window is symmetric about the point between
    // 15 and 16.
    for (int k = 0; k < 16; ++k)
        QVERIFY(std::abs(c[size_t(k)] - c[size_t(31 - k)]) < 1e-12);
    // At the first point all cosines are 1, so the four terms add with alternating signs to
    // 0.0003628; times the scale that is about 0.001. The edge is small but not zero.
    QVERIFY(std::abs(c[0] - (0.3635819 - 0.4891775 + 0.1365995 - 0.0106411) * 2.7542287033381667) < 1e-12);
    // Scaled so that a long window averages about 1.
    std::vector<double> v(4001);
    Window64f::calc(v, 4001);
    double sum = 0.0;
    for (double x : v)
        sum += x;
    // The cosine terms nearly cancel over a long window, leaving 0.3635819 * 2.7542287, about
    // 1.0014. That is why the tolerance is 3e-3 and not tighter.
    QVERIFY(std::abs(sum / 4001.0 - 1.0) < 3e-3);
    std::vector<double> ones(32, 1.0);
    w.process(ones.data(), 31); // not the window's size: unchanged
    QCOMPARE(ones[0], 1.0);
    w.process(ones.data(), 32);
    // Windowing ones yields the coefficients themselves.
    QCOMPARE(ones[5], c[5]);
}

void TestStreamFilters::firSizes_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<uint>("taps");
    QTest::addColumn<uint>("usedTaps");
    QTest::addColumn<uint>("fftLength");
    QTest::newRow("500 taps") << -0.25 << 0.25 << 500u << 500u << 1024u;
    QTest::newRow("800 taps") << -0.25 << 0.25 << 800u << 800u << 2048u;
    // Out-of-range tap counts are clamped and init still succeeds: 5 is raised to 16 here, and
    // 100000 is cut to 7935 in the next row.
    QTest::newRow("5 taps") << -0.25 << 0.25 << 5u << 16u << 1024u;
    QTest::newRow("too many taps") << -0.25 << 0.25 << 100000u << 7935u << 16384u;
}

void TestStreamFilters::firSizes()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(uint, taps);
    QFETCH(uint, usedTaps);
    QFETCH(uint, fftLength);
    FastFir64f fir;
    QVERIFY(fir.init(low, high, taps));
    QCOMPARE(fir.taps(), usedTaps);
    QCOMPARE(fir.fftLength(), fftLength);
}

void TestStreamFilters::firPassBand_data()
{
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<uint>("taps");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<bool>("passed");
    QTest::newRow("centre of a low-pass") << -0.1 << 0.1 << 500u << 0.0 << true;
    QTest::newRow("inside a low-pass") << -0.1 << 0.1 << 500u << 0.06 << true;
    QTest::newRow("outside a low-pass") << -0.1 << 0.1 << 500u << 0.2 << false;
    QTest::newRow("inside an upper band") << 0.05 << 0.3 << 800u << 0.2 << true;
    // The band 0.05 to 0.3 is one-sided, so -0.2 must be stopped although 0.2 passes. A filter
    // with real coefficients could not tell the two apart.
    QTest::newRow("mirror of an upper band") << 0.05 << 0.3 << 800u << -0.2 << false;
    QTest::newRow("all-pass (edges clamped)") << -1.0 << 1.0 << 800u << 0.37 << true;
}

// A tone in the band comes out with unit gain and its own sign, delayed by
// the filter's centre tap; one outside is stopped.
void TestStreamFilters::firPassBand()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(uint, taps);
    QFETCH(double, frequency);
    QFETCH(bool, passed);
    FastFir64f fir;
    fir.init(low, high, taps);
    const int n = 8192;
    const std::vector<cd> in = tone(frequency, n);
    std::vector<cd> out = in;
    fir.process(out.data(), n);
    // The centre tap for an even count: 500 taps give a delay of 249 samples, 800 give 399.
    const int delay = int(taps / 2) - 1;
    if (passed) {
        // Starting at taps + 100 skips the filling of the filter and keeps i - delay from going
        // negative: with 500 taps the first pair is output 600 and input 351. The stride of 97
        // spreads the samples over the block.
        for (int i = int(taps) + 100; i < n; i += 97) {
            // Dividing by the delayed input cancels the tone's own rotation. What remains is the
            // filter's gain as magnitude and its phase error as angle, both constant over i.
            const std::complex<double> ratio =
                std::complex<double>(out[size_t(i)].re, out[size_t(i)].im) /
                std::complex<double>(in[size_t(i - delay)].re, in[size_t(i - delay)].im);
            QVERIFY2(std::abs(db(std::abs(ratio))) < 0.1, qPrintable(QString::number(db(std::abs(ratio)))));
            QVERIFY2(std::abs(std::arg(ratio)) < 0.01, qPrintable(QString::number(std::arg(ratio))));
        }
    } else {
        QVERIFY2(db(level(out, taps + 100, size_t(n))) < -60.0, qPrintable(QString::number(db(level(out, taps + 100, size_t(n))))));
    }
}

void TestStreamFilters::firBlockSplit()
{
    FastFir64f a, b;
    a.init(-0.2, 0.1, 700);
    b.init(-0.2, 0.1, 700);
    std::vector<cd> x(3000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = {std::sin(0.37 * double(i)) + 0.3 * std::cos(1.9 * double(i)), std::cos(0.11 * double(i))};
    std::vector<cd> y = x;
    a.process(x.data(), 1000);
    a.process(x.data() + 1000, 2000);
    // The pieces 512, 488, 1 and 1999 add up to the same 3000 samples as 1000 and 2000, and
    // include a single-sample call.
    b.process(y.data(), 512);
    b.process(y.data() + 512, 488);
    b.process(y.data() + 1000, 1);
    b.process(y.data() + 1001, 1999);
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(std::abs(x[i].re - y[i].re) < 1e-9 && std::abs(x[i].im - y[i].im) < 1e-9);
    // A null pointer and a zero count have to be tolerated; the test passes if both calls return.
    b.process(nullptr, 100);
    b.process(y.data(), 0);
}

void TestStreamFilters::firClear()
{
    FastFir64f fir;
    fir.init(-0.25, 0.25, 200);
    std::vector<cd> x = tone(0.01, 600);
    fir.process(x.data(), 600);
    fir.clear();
    std::vector<cd> silence(600, cd{0.0, 0.0});
    fir.process(silence.data(), 600);
    // Comparing with 0.0 leaves no tolerance, so not even a small remainder of the tone may
    // survive clear. The processed buffer is therefore all zeros again and serves as silence once
    // more below.
    QCOMPARE(level(silence, 0, 600), 0.0);
    // Re-designing keeps the overlap: only clear forgets it.
    fir.process(x.data(), 600);
    fir.init(-0.25, 0.25, 200);
    fir.process(silence.data(), 600);
    // With 200 taps the delay is 99 samples, so the end of the tone is still coming out during the
    // first 100 samples of silence.
    QVERIFY(level(silence, 0, 100) > 0.1);
}

void TestStreamFilters::factors_data()
{
    QTest::addColumn<double>("source");
    QTest::addColumn<double>("destination");
    QTest::addColumn<int>("L");
    QTest::addColumn<int>("M");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("history");
    // Rates are given times ten, which makes 39062.5 a whole number. Here 390625 and 480000 share
    // 625, leaving 768 / 625. The taps are 64 * 768 = 49152 when the rate goes up, but 8 * L when
    // it goes down or stays: 8 * 625 = 5000 two rows below.
    QTest::newRow("39062.5 -> 48000") << 390625.0 << 480000.0 << 768 << 625 << 49152 << 131072;
    // 393216 taps do not fit in 131072 entries, so the history grows to the next power of two,
    // 524288.
    QTest::newRow("39062.5 -> 384000") << 390625.0 << 3840000.0 << 6144 << 625 << 393216 << 524288;
    QTest::newRow("48000 -> 39062.5") << 480000.0 << 390625.0 << 625 << 768 << 5000 << 131072;
    QTest::newRow("312500 -> 48000") << 3125000.0 << 480000.0 << 96 << 625 << 768 << 131072;
    QTest::newRow("48000 -> 48000") << 480000.0 << 480000.0 << 1 << 1 << 8 << 131072;
    // Full reduction would give 2 / 1, but 22 / 11 is expected, and the taps follow the unreduced
    // L: 64 * 22 = 1408.
    QTest::newRow("a common factor of 11 stays") << 1100.0 << 2200.0 << 22 << 11 << 1408 << 131072;
}

void TestStreamFilters::factors()
{
    QFETCH(double, source);
    QFETCH(double, destination);
    QFETCH(int, L);
    QFETCH(int, M);
    QFETCH(int, taps);
    QFETCH(int, history);
    int l = 0, m = 0;
    Resampler64f::gdc(source, destination, l, m);
    QCOMPARE(l, L);
    QCOMPARE(m, M);
    Resampler64f r;
    QVERIFY(r.setSampleRates(source, destination));
    QCOMPARE(r.interpolation(), L);
    QCOMPARE(r.decimation(), M);
    QCOMPARE(r.state()->taps, taps);
    QCOMPARE(r.state()->historyLength, history);
    // The history length is a power of two, so an index can be wrapped with a bitwise and instead
    // of a division.
    QCOMPARE(r.state()->mask, history - 1);
    QCOMPARE(r.state()->filter->type, 1);
}

void TestStreamFilters::resampleCountAndGain_data()
{
    QTest::addColumn<double>("source");
    QTest::addColumn<double>("destination");
    QTest::addColumn<double>("toneHz");
    QTest::newRow("39062.5 -> 48000, 64 taps a phase") << 39062.5 << 48000.0 << 1000.0;
    QTest::newRow("48000 -> 39062.5, 8 taps a phase") << 48000.0 << 39062.5 << 1000.0;
    QTest::newRow("312500 -> 48000") << 312500.0 << 48000.0 << 3000.0;
    QTest::newRow("48000 -> 48000") << 48000.0 << 48000.0 << 1000.0;
}

// The count follows L / M from the first call, and a tone in the pass band
// keeps its level (unit gain, within 0.1 dB) and its sign.
void TestStreamFilters::resampleCountAndGain()
{
    QFETCH(double, source);
    QFETCH(double, destination);
    QFETCH(double, toneHz);
    Resampler64f r;
    r.setSampleRates(source * 10.0, destination * 10.0);
    const int L = r.interpolation(), M = r.decimation();
    const int blocks = 40;
    std::vector<cd> out;
    unsigned int total = 0;
    for (int b = 0; b < blocks; ++b) {
        // Feeding M samples at a time makes every block yield exactly L outputs, with no fraction
        // left over. The offset b * M keeps the tone continuous.
        const std::vector<cd> in = tone(toneHz / source, M, b * M);
        std::vector<cd> chunk(size_t(L) + 2);
        unsigned int produced = 0;
        r.process(in.data(), unsigned(M), chunk.data(), produced);
        QCOMPARE(int(produced), L);
        chunk.resize(produced);
        out.insert(out.end(), chunk.begin(), chunk.end());
        total += produced;
    }
    QCOMPARE(int(total), blocks * L);
    // After the filter has filled: the level is 1, and the phase steps by
    // the tone's frequency at the destination rate.
    const size_t settled = out.size() / 2;
    const double g = level(out, settled, out.size());
    QVERIFY2(std::abs(db(g)) < 0.1, qPrintable(QString::number(db(g))));
    const double step = sigproc::twoPi * toneHz / destination;
    for (size_t i = settled; i + 1 < out.size(); i += 101) {
        const std::complex<double> a(out[i].re, out[i].im), b(out[i + 1].re, out[i + 1].im);
        // Comparing neighbouring outputs makes the filter's delay irrelevant. For 1000 Hz at 48000
        // the step is about 0.131 rad, far below pi, so the angle cannot wrap; a mirrored tone
        // would give a negative step.
        QVERIFY(std::abs(std::arg(b / a) - step) < 1e-3);
    }
}

// A block longer than the working arrays is split inside.
void TestStreamFilters::resampleLongBlock()
{
    Resampler64f a, b;
    a.setSampleRates(390625.0, 3840000.0);
    b.setSampleRates(390625.0, 3840000.0);
    const std::vector<cd> in = tone(0.01, 5000);
    std::vector<cd> whole(50000), parts(50000);
    unsigned int n = 0, n1 = 0, n2 = 0;
    a.process(in.data(), 5000, whole.data(), n);
    b.process(in.data(), 300, parts.data(), n1);
    // 300 inputs correspond to 2949.12 outputs, so the cut falls between output samples and the
    // fractional position has to carry over to this call. The whole run gives 5000 * 6144 / 625 =
    // 49152, which fits the 50000 reserved.
    b.process(in.data() + 300, 4700, parts.data() + n1, n2);
    QCOMPARE(n, n1 + n2);
    QVERIFY(std::abs(double(n) - 5000.0 * 6144.0 / 625.0) <= 1.0);
    for (unsigned int i = 0; i < n; ++i)
        QVERIFY(std::abs(whole[i].re - parts[i].re) < 1e-12 && std::abs(whole[i].im - parts[i].im) < 1e-12);
    // Starts non-zero so that the check proves the count is written even when nothing is
    // processed.
    unsigned int none = 7;
    Resampler64f fresh;
    fresh.process(in.data(), 10, whole.data(), none); // no rates yet
    QCOMPARE(none, 0u);
}

void TestStreamFilters::resampleSinglePrecision()
{
    Resampler64f r;
    r.setSampleRates(480000.0, 390625.0);
    std::vector<Kestrova::complex<float>> in(768, {0.5f, -0.25f});
    // The fill value 9 marks untouched entries: 768 inputs give 625 outputs, so 625 to 699 must
    // keep it.
    std::vector<Kestrova::complex<float>> out(700, {9.0f, 9.0f});
    int produced = -1;
    // Repeating the constant input lets the filter fill, after which the output has to equal the
    // input level.
    for (int k = 0; k < 10; ++k)
        r.process32f(in.data(), 768, out.data(), produced);
    QCOMPARE(produced, 625);
    QVERIFY(std::abs(out[600].re - 0.5f) < 1e-3f && std::abs(out[600].im + 0.25f) < 1e-3f);
    QCOMPARE(out[650].re, 9.0f); // nothing written past what was produced
    r.clear();
    r.process32f(in.data(), 0, out.data(), produced);
    QCOMPARE(produced, 0);
}

void TestStreamFilters::commonFactor_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("factor");
    // The result is one shared factor, not the greatest: 12 and 18 give 2 although both divide by
    // 6. Without a shared factor it is 0, as for 11 and 13, so a caller must test before dividing
    // by it.
    QTest::newRow("12, 18") << 12 << 18 << 2;
    QTest::newRow("9, 27") << 9 << 27 << 3;
    QTest::newRow("11, 13") << 11 << 13 << 0;
    QTest::newRow("35, 49") << 35 << 49 << 7;
}

void TestStreamFilters::commonFactor()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, factor);
    QCOMPARE(NOK(a, b), factor);
}

// Builds a main without a GUI application, so the tests run without a display. The moc output has
// to be included after the class, since the class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestStreamFilters)
#include "tst_stream_filters.moc"
