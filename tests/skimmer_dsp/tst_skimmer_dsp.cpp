// The block toolkit of the skimmer link's folder: windows 0 to 13 against
// their formulas, the divisor function, the FFT band-pass against a direct
// convolution for blocks of uneven length, the resamplers' factors, cut-off
// and inputs longer than their working arrays, and the FFT wrappers.

#include "FFT.h"
#include "FastFir.h"
#include "Resampler.h"
#include "Resampler2.h"
#include "Window.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// The table of windows, written out once more: the value before division
// and the gain in dB it is divided by (NaN: not divided).
double expectedWindow(int type, int i, int n)
{
    // The divisor is n - 1, so c(k) is 1 at both the first and the last point and the cosine
    // windows are symmetric. Hann, for example, is 0.5 - 0.5 = 0 at either end.
    const auto c = [&](int k) { return std::cos(2.0 * pi * k * i / (n - 1)); };
    double w = 1.0;
    // NaN marks "no gain". Types without a case, such as 0 and 14, keep w = 1 and skip the
    // division, so their expected value is exactly 1 at each point.
    double g = std::nan("");
    switch (type) {
    case 1: w = std::sin(pi * i / (n - 1)); g = -3.93; break;
    case 2: {
        // x runs from -1 to 1 and is exactly 0 only in the middle of an odd length: for n = 33, i
        // = 16 gives 32/32 - 1. Without the test for 0, the next line would yield 0/0, a NaN.
        const double x = 2.0 * i / (n - 1) - 1.0;
        w = x == 0.0 ? 1.0 : std::sin(x) / x;
        g = -1.5;
        break;
    }
    case 3: {
        const int half = n / 2;
        // Ascending k, w[k] then w[n-1-k]: the later write wins.
        std::vector<double> t(size_t(n), 0.0);
        // The order matters for even lengths, where the two halves overlap. With n = 64, k = 31
        // writes 31/32 to points 31 and 32, then k = 32 overwrites both with 1. Descending order
        // would leave 31/32 there.
        for (int k = 0; k <= half; ++k) {
            t[size_t(k)] = double(k) / half;
            t[size_t(n - 1 - k)] = double(k) / half;
        }
        w = t[size_t(i)];
        g = -6.0;
        break;
    }
    case 4: w = 0.5 - 0.5 * c(1); g = -6.0; break;
    case 5: w = 0.54 - 0.46 * c(1); g = -5.37; break;
    case 6: w = 0.42 - 0.5 * c(1) + 0.08 * c(2); g = -7.54; break;
    case 7: w = 0.35875 - 0.48829 * c(1) + 0.14128 * c(2) - 0.01168 * c(3); g = -8.91; break;
    case 8: w = 0.355768 - 0.487396 * c(1) + 0.144232 * c(2) - 0.012604 * c(3); g = -9.0; break;
    case 9: w = 0.3635819 - 0.4891775 * c(1) + 0.1365995 * c(2) - 0.0106411 * c(3); g = -8.8; break;
    case 10: w = 1.0 - 1.93 * c(1) + 1.29 * c(2) - 0.388 * c(3) + 0.032 * c(4); g = 1.0; break;
    case 11:
    case 12:
    case 13: {
        // The floor puts the peak on a sample: m is 16 for 33 points but 31 for 64. The
        // even-length Gaussian is therefore not symmetric, its last point lying 32 samples from
        // the peak and its first 31.
        const double m = std::floor((n - 1) / 2.0);
        const double sigma = (type == 11 ? 0.3 : type == 12 ? 0.5 : 1.2) * m;
        w = std::exp(-0.5 * std::pow((i - m) / sigma, 2.0));
        g = type == 11 ? -14.0 : type == 12 ? -9.48 : -5.96;
        break;
    }
    default: break;
    }
    // The gain is an amplitude in dB, so a negative one raises the window: -6 dB is a factor of
    // 0.501, and the peak of Hann grows to nearly 2.
    return std::isnan(g) ? w : w / std::pow(10.0, g / 20.0);
}

// The tolerance is absolute while b is within -1 to 1 and relative to b beyond that. A NaN on
// either side compares false, so it counts as not near.
bool near(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

// The generator is seeded on each call, so equal arguments give the same samples and a failing
// index can be reproduced. Both parts lie between -1 and 1.
std::vector<Dsp::COMPLEX> noise(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<Dsp::COMPLEX> x(static_cast<size_t>(n));
    for (auto& s : x)
        s = {u(random), u(random)};
    return x;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads the columns with QFETCH. The class has no
// fields: each test builds its own objects, so none depends on another having run.
class tst_skimmer_dsp : public QObject
{
    Q_OBJECT
private slots:
    void windows_data();
    void windows();
    void windowLengthsAndRefusals();
    void nok_data();
    void nok();
    void fastFirIsADirectConvolution_data();
    void fastFirIsADirectConvolution();
    void fastFirSizesAndShortKernels();
    void resamplerFactors();
    void resamplerCutOffBelowHalfTheLowerRate_data();
    void resamplerCutOffBelowHalfTheLowerRate();
    void resamplersTakeLongInputsInChunks_data();
    void resamplersTakeLongInputsInChunks();
    void resampler2PassesATone();
    void fftSizesAndRefusals();
};

void tst_skimmer_dsp::windows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("n");
    // Both lengths are needed: 33 has a single middle sample, 64 has two, and the triangle, sinc
    // and Gaussian cases of expectedWindow() behave differently there.
    for (int type = 0; type <= 14; ++type) {
        QTest::addRow("type %d, 64 points", type) << type << 64;
        QTest::addRow("type %d, 33 points", type) << type << 33;
    }
}

void tst_skimmer_dsp::windows()
{
    QFETCH(int, type);
    QFETCH(int, n);
    Dsp::Window64 w64;
    w64.init(n, type);
    QCOMPARE(w64.length(), n);
    Dsp::Window32 w32;
    w32.init(n, type);
    QCOMPARE(w32.length(), n);
    // The parts differ in sign and size, so a window applied to only one of them, or parts that
    // were swapped, would show up in the comparison below.
    std::vector<Dsp::COMPLEX> ones(size_t(n), Dsp::COMPLEX{1.0, -2.0});
    w64.process(ones.data(), n);
    std::vector<Dsp::REAL32> realOnes(size_t(n), 1.0f);
    w32.process(realOnes.data(), n);
    std::vector<Dsp::COMPLEX32> complexOnes(size_t(n), Dsp::COMPLEX32{1.0f, -2.0f});
    w32.process(complexOnes.data(), n);
    for (int i = 0; i < n; ++i) {
        const double want = expectedWindow(type, i, n);
        QVERIFY2(near(w64.values()[size_t(i)], want, 1e-6), qPrintable(QString("64: %1 at %2").arg(w64.values()[size_t(i)]).arg(i)));
        QVERIFY2(near(ones[size_t(i)].re, want, 1e-6) && near(ones[size_t(i)].im, -2.0 * want, 1e-6),
                 qPrintable(QString::number(i)));
        QVERIFY2(near(w32.values()[size_t(i)], want, 1e-6), qPrintable(QString("32: %1 at %2").arg(w32.values()[size_t(i)]).arg(i)));
        QVERIFY(near(realOnes[size_t(i)], want, 1e-6));
        QVERIFY(near(complexOnes[size_t(i)].re, want, 1e-6) && near(complexOnes[size_t(i)].im, -2.0 * want, 1e-6));
    }
}

void tst_skimmer_dsp::windowLengthsAndRefusals()
{
    // 16 points make a 32-point double window, 1 point a 2-point float one.
    Dsp::Window64 w64;
    w64.init(16, Dsp::Hann);
    QCOMPARE(w64.length(), 32);
    Dsp::Window32 w32;
    w32.init(1, Dsp::Hann);
    QCOMPARE(w32.length(), 2);
    // The same length with another type keeps the window.
    w64.init(32, Dsp::Rectangle);
    // These two points tell the types apart. A rectangle would be 1 at both, while Hann is 0 at
    // point 0 and about 1.99 at point 16.
    QVERIFY(near(w64.values()[0], expectedWindow(Dsp::Hann, 0, 32), 1e-12));
    QVERIFY(near(w64.values()[16], expectedWindow(Dsp::Hann, 16, 32), 1e-12));
    // The sinc window of odd length is 1 in its middle before the division.
    Dsp::Window64 sinc;
    sinc.init(33, Dsp::Sinc);
    QVERIFY(near(sinc.values()[16] * std::pow(10.0, -1.5 / 20.0), 1.0, 1e-12));
    // A block of another length, or none, is refused and left as it was.
    std::vector<Dsp::COMPLEX> block(31, Dsp::COMPLEX{1.0, 1.0});
    // ignoreMessage() must come before the call that warns. It is also a check, because Qt Test
    // fails the function if the announced message never appears. The pattern fixes the signature
    // and the text but leaves the number between them free.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^void Dsp::Window64::process\\(COMPLEX \\*, int\\) \\d+  mLenght != lenght $")));
    w64.process(block.data(), 31);
    QCOMPARE(block[0].re, 1.0);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^void Dsp::Window32::process\\(REAL32 \\*, int\\) \\d+  \\(pSrcDst == NULL\\) \\|\\| \\(lenght == 0\\) $")));
    // The cast selects the REAL32 overload, since a bare nullptr would fit the COMPLEX32 one
    // equally well. The length 2 matches the window, so the null pointer is the only reason for
    // refusal.
    w32.process(static_cast<Dsp::REAL32*>(nullptr), 2);
}

void tst_skimmer_dsp::nok_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("k");
    // The rows pin down more than a greatest common divisor. Coprime 7 and 11 give 0 rather than
    // 1, and 22 and 33 give 0 although they share 11, so std::gcd could not stand in for NOK().
    QTest::newRow("4, 6") << 4 << 6 << 2;
    QTest::newRow("9, 15") << 9 << 15 << 3;
    QTest::newRow("7, 11") << 7 << 11 << 0;
    QTest::newRow("70, 49") << 70 << 49 << 7;
    QTest::newRow("22, 33") << 22 << 33 << 0;
}

void tst_skimmer_dsp::nok()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, k);
    QCOMPARE(Dsp::NOK(a, b), k);
}

void tst_skimmer_dsp::fastFirIsADirectConvolution_data()
{
    QTest::addColumn<double>("f1");
    QTest::addColumn<double>("f2");
    QTest::addColumn<int>("taps");
    QTest::addColumn<QList<int>>("blocks");
    // The blocks include ones shorter than the kernel and ones longer than the transform (1000
    // against 512 here, 3000 against 2048 in the next row). Each row's total exceeds its taps, so
    // the whole kernel gets used.
    QTest::newRow("100 taps, odd blocks") << 0.2 << -0.1 << 100 << QList<int>{1, 7, 255, 256, 257, 1000, 13};
    QTest::newRow("800 taps, long blocks") << 0.1536 << -0.1536 << 800 << QList<int>{3000, 511, 2};
    QTest::newRow("33 taps, shifted band") << 0.45 << 0.05 << 33 << QList<int>{300, 1, 299};
}

void tst_skimmer_dsp::fastFirIsADirectConvolution()
{
    QFETCH(double, f1);
    QFETCH(double, f2);
    QFETCH(int, taps);
    QFETCH(QList<int>, blocks);
    Dsp::FastFir fir;
    fir.init(f1, f2, taps);
    int size = 1;
    // The expected size is the smallest power of two that holds taps + 255: 100 taps need 355 and
    // get 512, 800 need 1055 and get 2048. That leaves room for at least 256 new samples per
    // transform.
    while (size < taps + 255)
        size <<= 1;
    QCOMPARE(fir.fftLength(), size);

    // The taps as the formula gives them, windowed, and the spectrum's scale
    // (its largest real or imaginary part, of the forward transform divided
    // by the length).
    std::vector<std::complex<double>> h(static_cast<size_t>(taps));
    // b is half the bandwidth and omega the band's centre in radians per sample. A low-pass of
    // cut-off b is turned by omega to sit between f2 and f1: 0.45 and 0.05 give b = 0.2 and a
    // quarter turn per tap.
    const double b = (f1 - f2) / 2.0;
    const double omega = pi * (f1 + f2);
    for (int i = 1; i <= taps; ++i) {
        // t is 0 at index taps / 2 - 1, not at the window's centre: for 100 taps it runs from -49
        // to 50. Moving it by one would change the delay and fail the comparison.
        const int t = i - taps / 2;
        const double v = t == 0 ? 2.0 * b : std::sin(2.0 * pi * b * t) / (pi * t);
        h[size_t(i - 1)] = 2.0 * v * std::polar(1.0, omega * t) * expectedWindow(9, i - 1, taps);
    }
    double largest = 0.0;
    for (int k = 0; k < size; ++k) {
        std::complex<double> sum = 0.0;
        for (int t = 0; t < taps; ++t)
            sum += h[size_t(t)] * std::polar(1.0, -2.0 * pi * k * t / size);
        sum /= double(size);
        largest = std::max({largest, sum.real(), sum.imag()});
    }
    QVERIFY(largest > 0.0);
    // The sum above was already divided by size, so dividing the taps by largest * size brings the
    // largest real or imaginary part of their spectrum to exactly 1. The check before it keeps
    // this from dividing by 0.
    for (auto& v : h)
        v /= largest * size;

    int total = 0;
    for (int n : blocks)
        total += n;
    const std::vector<Dsp::COMPLEX> x = noise(total, 7);
    std::vector<Dsp::COMPLEX> y = x;
    int at = 0;
    // One filter object takes all blocks in place, while the reference below runs over the
    // unbroken input x. They agree only if process() carries its history across calls and adds no
    // delay of its own.
    for (int n : blocks) {
        fir.process(y.data() + at, n);
        at += n;
    }
    for (int n = 0; n < total; ++n) {
        std::complex<double> want = 0.0;
        // The bound k <= n treats everything before the first sample as zero, which is the state
        // expected after init().
        for (int k = 0; k < taps && k <= n; ++k)
            want += h[size_t(k)] * std::complex<double>(x[size_t(n - k)].re, x[size_t(n - k)].im);
        QVERIFY2(std::abs(want - std::complex<double>(y[size_t(n)].re, y[size_t(n)].im)) <= 1e-9,
                 qPrintable(QString("sample %1").arg(n)));
    }
    // clear() forgets what came before: the next block starts anew.
    fir.clear();
    std::vector<Dsp::COMPLEX> again(x.begin(), x.begin() + 50);
    fir.process(again.data(), 50);
    for (int n = 0; n < 50; ++n) {
        std::complex<double> want = 0.0;
        for (int k = 0; k < taps && k <= n; ++k)
            want += h[size_t(k)] * std::complex<double>(x[size_t(n - k)].re, x[size_t(n - k)].im);
        QVERIFY(std::abs(want - std::complex<double>(again[size_t(n)].re, again[size_t(n)].im)) <= 1e-9);
    }
}

void tst_skimmer_dsp::fastFirSizesAndShortKernels()
{
    Dsp::FastFir fir;
    fir.init(0.6, -0.6, 100000);
    // 7935 is the largest count that fits an 8192-point transform by the size rule: 7935 + 255 =
    // 8190.
    QCOMPARE(fir.taps(), 7935);
    QCOMPARE(fir.fftLength(), 8192);
    // Fewer than 32 taps: the window refuses them, they stay unwindowed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("mLenght != lenght")));
    fir.init(0.25, -0.25, 20);
    QCOMPARE(fir.taps(), 20);
    QCOMPARE(fir.fftLength(), 512);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^void Dsp::FastFir::process\\(COMPLEX \\*, int\\) \\d+ : Incorrect input parameters. $")));
    fir.process(nullptr, 10);
}

void tst_skimmer_dsp::resamplerFactors()
{
    Dsp::Resampler r;
    r.setSampleRates(48000, 44100);
    // 48000 and 44100 share 300, which leaves 160 and 147. The 1176 taps are 8 for each of the 147
    // interpolation steps.
    QCOMPARE(r.interpolation(), 147);
    QCOMPARE(r.decimation(), 160);
    QCOMPARE(r.taps(), 1176);
    QVERIFY(r.state()->historyLength >= 327680);
    // A power of two has no bit in common with the number below it. Together with the previous
    // check this means at least 524288, as 327680 is no power of two.
    QCOMPARE(r.state()->historyLength & (r.state()->historyLength - 1), 0);
    int L = 0, M = 0;
    Dsp::Resampler::gdc(312500, 48000, L, M);
    QCOMPARE(L, 96);
    QCOMPARE(M, 625);
    Dsp::Resampler2 r2;
    r2.setSampleRates(48000, 44100);
    QCOMPARE(r2.state()->L, 147);
    QCOMPARE(r2.state()->M, 160);
}

void tst_skimmer_dsp::resamplerCutOffBelowHalfTheLowerRate_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("48000 to 44100") << 48000.0 << 44100.0;
    QTest::newRow("48000 to 16000") << 48000.0 << 16000.0;
    QTest::newRow("312500 to 48000") << 312500.0 << 48000.0;
    QTest::newRow("8000 to 48000") << 8000.0 << 48000.0;
}

void tst_skimmer_dsp::resamplerCutOffBelowHalfTheLowerRate()
{
    QFETCH(double, in);
    QFETCH(double, out);
    Dsp::Resampler r;
    r.setSampleRates(in, out);
    const Dsp::Resampler::State* s = r.state();
    // QVERIFY returns from the test on failure, so the lines below never dereference a null
    // pointer.
    QVERIFY(s && s->filter && s->filter->coefficients);
    const int n = s->filter->size;
    QCOMPARE(n, 8 * s->L);
    // The cut-off (in units of the input rate) at 0.4 of the lower rate,
    // below half of it.
    const double lower = std::min(in, out);
    const double fc = 0.4 * lower / in;
    QVERIFY2(s->filter->upper * in < lower / 2.0, qPrintable(QString::number(s->filter->upper * in)));
    QVERIFY(std::fabs(s->filter->upper - fc) < 1e-12);
    // The taps are that low-pass: a sinc of fc / L, divided by the sum of
    // its magnitudes, then windowed (BlackmanNuttall, in float).
    std::vector<double> h(static_cast<size_t>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = i - (n - 1) / 2.0;
        // The taps are spaced at the interpolated rate, L times the input rate, so the cut-off
        // shrinks by L. For 48000 to 44100, 0.3675 / 147 is 0.0025.
        const double r0 = fc / s->L;
        h[size_t(i)] = d == 0.0 ? 2.0 * r0 : std::sin(2.0 * pi * r0 * d) / (pi * d);
        sum += std::fabs(h[size_t(i)]);
    }
    for (int i = 0; i < n; ++i) {
        // The sum of magnitudes is taken before windowing, so the order of these steps matters.
        // The cast to float repeats the window's single-precision rounding; the small absolute
        // term in the tolerance covers taps close to zero.
        const double want = h[size_t(i)] / sum * double(float(expectedWindow(9, i, n)));
        QVERIFY2(std::fabs(s->filter->coefficients[i] - want) <= 1e-12 + 1e-6 * std::fabs(want),
                 qPrintable(QString("tap %1: %2, want %3").arg(i).arg(s->filter->coefficients[i]).arg(want)));
    }
}

void tst_skimmer_dsp::resamplersTakeLongInputsInChunks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<int>("n");
    // Past 16384 inputs; past 4096 inputs; 4096 inputs with 48 outputs each
    // (196608, past the 131072 outputs of one pass).
    QTest::newRow("Resampler, 40000 inputs") << 1 << 48000.0 << 44100.0 << 40000;
    QTest::newRow("Resampler2, 10000 inputs") << 2 << 48000.0 << 44100.0 << 10000;
    QTest::newRow("Resampler2, 48 times up") << 2 << 1000.0 << 48000.0 << 4096;
}

void tst_skimmer_dsp::resamplersTakeLongInputsInChunks()
{
    QFETCH(int, kind);
    QFETCH(double, in);
    QFETCH(double, out);
    QFETCH(int, n);
    const std::vector<Dsp::COMPLEX> x = noise(n, 11);
    const size_t room = size_t(double(n) * out / in) + 64;
    std::vector<Dsp::COMPLEX> whole(room), pieces(room);
    int made = 0, madePieces = 0;
    // The generic lambda serves both resamplers, which need only the same setSampleRates() and
    // process() calls, not a common base.
    const auto run = [&](auto& r) {
        r.setSampleRates(in, out);
        r.process(x.data(), n, whole.data(), made);
        // Anew, phase and history as at the start.
        r.setSampleRates(in, out);
        int at = 0;
        while (at < n) {
            const int count = std::min(1000, n - at);
            int m = 0;
            // m is the output of this call alone, so the results are appended at madePieces. From
            // 48000 to 44100, 1000 inputs make 918.75 outputs on average, so the phase has to
            // carry over between calls.
            r.process(x.data() + at, count, pieces.data() + madePieces, m);
            madePieces += m;
            at += count;
        }
    };
    if (kind == 1) {
        Dsp::Resampler r;
        run(r);
    } else {
        Dsp::Resampler2 r;
        run(r);
    }
    const double expected = double(n) * out / in;
    QVERIFY2(std::fabs(made - expected) <= 2.0, qPrintable(QString("%1 of %2").arg(made).arg(expected)));
    // The counts must agree before the loop compares samples. That comparison is exact, without
    // tolerance: splitting the input may not change even the rounding.
    QCOMPARE(madePieces, made);
    for (int i = 0; i < made; ++i)
        QVERIFY2(whole[size_t(i)].re == pieces[size_t(i)].re && whole[size_t(i)].im == pieces[size_t(i)].im,
                 qPrintable(QString::number(i)));
}

void tst_skimmer_dsp::resampler2PassesATone()
{
    // 48000 to 44100: a 1 kHz tone comes out at 1 kHz with its level.
    Dsp::Resampler2 r;
    r.setSampleRates(48000, 44100);
    const int n = 48000;
    std::vector<Dsp::COMPLEX> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = {0.5 * std::cos(2 * pi * 1000.0 * i / 48000.0), 0.5 * std::sin(2 * pi * 1000.0 * i / 48000.0)};
    std::vector<Dsp::COMPLEX> y(static_cast<size_t>(n));
    int m = 0;
    r.process(x.data(), n, y.data(), m);
    QVERIFY(std::abs(m - 44100) <= 2);
    double re = 0.0, im = 0.0;
    // A tenth of a second is left out at each end, away from the filter's start. The 35280 samples
    // between are 800 whole periods of the tone.
    const int from = 4410, count = 44100 - 8820;
    for (int i = from; i < from + count; ++i) {
        // Turning each sample back by the tone's angle makes a 1 kHz output add up in one
        // direction. The resampler's delay only shifts the phase, which the magnitude below
        // ignores.
        const double a = -2 * pi * 1000.0 * i / 44100.0;
        re += y[size_t(i)].re * std::cos(a) - y[size_t(i)].im * std::sin(a);
        im += y[size_t(i)].re * std::sin(a) + y[size_t(i)].im * std::cos(a);
    }
    const double level = std::sqrt(re * re + im * im) / count;
    QVERIFY2(std::fabs(20 * std::log10(level / 0.5)) < 0.1, qPrintable(QString::number(level)));
}

void tst_skimmer_dsp::fftSizesAndRefusals()
{
    Dsp::FFT32 f32;
    f32.init(1000);
    QCOMPARE(f32.length(), 1024);
    std::vector<Dsp::COMPLEX32> block(1024, Dsp::COMPLEX32{1.0f, 0.0f});
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^void Dsp::FFT32::process\\(COMPLEX32 \\*, int, Dsp::FftType\\) \\d+ : \\(pSrcDst == 0\\)")));
    f32.process(block.data(), 1000, Dsp::Direct);
    // Had the block been transformed, this bin of a constant would be near 0. Still being 1 shows
    // the call was refused: the length must be the rounded 1024, not the 1000 passed to init().
    QCOMPARE(block[1].re, 1.0f);
    // Forward divides by the length: a constant becomes 1 at bin 0.
    f32.process(block.data(), 1024, Dsp::Direct);
    QVERIFY(std::fabs(block[0].re - 1.0f) < 1e-6f && std::fabs(block[1].re) < 1e-6f);
    f32.process(block.data(), 1024, Dsp::Inverse);
    // The inverse does not divide again, so 1 at bin 0 alone gives 1 at each point, and forward
    // followed by inverse returns the input.
    QVERIFY(std::fabs(block[5].re - 1.0f) < 1e-6f);

    Dsp::FFT64 f64;
    f64.init(1);
    QCOMPARE(f64.length(), 2);
    f64.init(4096);
    QCOMPARE(f64.length(), 4096);
    const std::vector<Dsp::COMPLEX> x = noise(4096, 3);
    std::vector<Dsp::COMPLEX> y = x;
    f64.process(y.data(), 4096, Dsp::Direct);
    f64.process(y.data(), 4096, Dsp::Inverse);
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(std::fabs(y[i].re - x[i].re) < 1e-12 && std::fabs(y[i].im - x[i].im) < 1e-12);
    // Beyond what the layer transforms: length 0, and a warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^void Dsp::FFT64::init\\(int\\) \\d+ :")));
    f64.init(100000);
    // A failed init() does not keep the previous size: the length drops from 4096 to 0.
    QCOMPARE(f64.length(), 0);
}

// This main() runs the slots without creating an application object. The .moc include after it is
// needed because a class with Q_OBJECT is defined in this source file.
QTEST_APPLESS_MAIN(tst_skimmer_dsp)
#include "tst_skimmer_dsp.moc"
