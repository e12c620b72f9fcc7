/*
 * Checks the double and the single precision transform against a directly summed Fourier series,
 * against each other and at the edges of what they accept. Seeded noise goes through
 * transformError(), which runs one transform in place and returns its worst relative error, while
 * the remaining tests use ones and tones whose result is known beforehand. An object has to be set
 * up with init() before it transforms, and a refused init() must leave the earlier state usable.
 * Warnings that a test expects are announced before the call that writes them.
 */
#include "Spectrum.h"
#include "Spectrum32f.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace sigtest;

namespace {

// Counts the warnings written while it lives.
struct WarningCounter
{
    // The message handler is a plain function without an object, so the count has to be static.
    // All counters share it, and a new one sets it back to zero.
    static int& count()
    {
        static int n = 0;
        return n;
    }
    // Swallows messages of every type while it is installed, but counts only warnings.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString&)
    {
        if (type == QtWarningMsg)
            ++count();
    }
    // qInstallMessageHandler() returns the handler it replaces; the destructor puts that one back,
    // so the counter must live in a scope that encloses just the calls being watched.
    WarningCounter() : previous(qInstallMessageHandler(handler)) { count() = 0; }
    ~WarningCounter() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// Gives the largest bin error divided by the largest expected bin, so one limit serves all sizes.
// A refused transform yields 1e9, which fails either limit.
template <typename S, typename C>
double transformError(S& s, int size, bool windowed, bool inverse, unsigned seed)
{
    const std::vector<cpx> x = noise(size, seed);
    std::vector<C> data(size);
    std::vector<std::complex<double>> ref(size);
    Window w;
    w.init(Window::BLACKMAN_NUTTALL, size);
    // The reference is built from the samples after their conversion to the type of C, so rounding
    // the input to float doesn't count as transform error. The window enters the reference only
    // for the forward direction: the inverse must ignore it even on an object set up as windowed.
    for (int i = 0; i < size; ++i) {
        data[i] = {static_cast<decltype(C::re)>(x[i].re), static_cast<decltype(C::re)>(x[i].im)};
        const double g = windowed && !inverse ? w.values64f()[i] : 1.0;
        ref[i] = std::complex<double>(data[i].re, data[i].im) * g;
    }
    const bool ok = inverse ? s.iFft(data.data(), size) : s.dFft(data.data(), size);
    if (!ok)
        return 1e9;
    const int sign = inverse ? 1 : -1;
    // The forward transform carries the whole factor 1/size and the inverse none, so forward
    // followed by inverse returns the input.
    const double scale = inverse ? 1.0 : 1.0 / size;
    double err = 0.0, norm = 0.0;
    if (size <= 1024) {
        const auto expected = dft(ref, sign, scale);
        for (int k = 0; k < size; ++k) {
            err = std::max(err, std::abs(std::complex<double>(data[k].re, data[k].im) - expected[k]));
            norm = std::max(norm, std::abs(expected[k]));
        }
    } else {
        // A direct sum of every bin would take minutes: 64 bins spread
        // over the whole range, none of them on a regular stride.
        for (int j = 0; j < 64; ++j) {
            // For 16384 points this is j * 293 modulo 16384: bins 0, 293, 586 and so on, until j =
            // 63 wraps round to 2075.
            const int k = (j * (size / 64) + j * 37) % size;
            std::complex<double> expected = 0.0;
            // The product k * i is reduced modulo the size before it becomes an angle. That keeps
            // the angle below one turn, where std::polar loses no digits to a large argument.
            for (int i = 0; i < size; ++i)
                expected += ref[i] * std::polar(1.0, sign * 2.0 * pi * double((size_t(k) * size_t(i)) % size_t(size)) / size);
            expected *= scale;
            err = std::max(err, std::abs(std::complex<double>(data[k].re, data[k].im) - expected));
            norm = std::max(norm, std::abs(expected));
        }
    }
    return err / norm;
}

} // namespace

class TestSpectrum : public QObject
{
    Q_OBJECT
private slots:
    void initRefusals();
    void matchesDirectDft_data();
    void matchesDirectDft();
    void onesRoundTrip_data();
    void onesRoundTrip();
    void wrongCountLeavesBlock();
    void magnitudeCentresZeroFrequency_data();
    void magnitudeCentresZeroFrequency();
    void doubleInputMatchesSingle_data();
    void doubleInputMatchesSingle();
};

// 1000 fails as no power of two; 8 and 32768 are powers of two but lie outside the accepted range,
// whose lower end, 16, passes. Spectrum reports each refusal with a warning, while Spectrum32f has
// to refuse silently.
void TestSpectrum::initRefusals()
{
    Spectrum s;
    QTest::ignoreMessage(QtWarningMsg, "Spectrum::init( 1000 ) : Size isn't pow 2!");
    QVERIFY(!s.init(1000, false, Window::BLACKMAN_NUTTALL));
    QTest::ignoreMessage(QtWarningMsg, "Spectrum::init( 8 ) : Size incorrect!");
    QVERIFY(!s.init(8, false, Window::BLACKMAN_NUTTALL));
    QTest::ignoreMessage(QtWarningMsg, "Spectrum::init( 32768 ) : Size incorrect!");
    QVERIFY(!s.init(32768, false, Window::BLACKMAN_NUTTALL));
    QVERIFY(s.init(16, false, Window::BLACKMAN_NUTTALL));
    QCOMPARE(s.size(), 16);

    Spectrum32f f;
    {
        // The braces end the counter's life before the later checks, so messages from those reach
        // the usual handler again.
        WarningCounter warnings;
        QVERIFY(!f.init(8, true, Window::BLACKMAN_NUTTALL));
        QVERIFY(!f.init(1000, true, Window::BLACKMAN_NUTTALL));
        QCOMPARE(WarningCounter::count(), 0);
    }
    QCOMPARE(f.size(), 0);
    QVERIFY(f.init(16, true, Window::BLACKMAN_NUTTALL));
}

void TestSpectrum::matchesDirectDft_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("windowed");
    QTest::addColumn<bool>("inverse");
    // At the largest size (the panorama's) the window plays no part in the
    // inverse, so that row is left out.
    for (bool single : {false, true})
        for (int size : {16, 128, 1024, 16384})
            for (bool windowed : {false, true})
                for (bool inverse : {false, true})
                    if (size < 16384 || !(windowed && inverse))
                        QTest::addRow("%s %d%s%s", single ? "float" : "double", size, windowed ? " windowed" : "",
                                      inverse ? " inverse" : " forward")
                            << single << size << windowed << inverse;
}

// The same seed, 21, is used for every row, so a failing row can be repeated exactly. The limits
// differ by precision: 2e-6 for float and 1e-13 for double.
void TestSpectrum::matchesDirectDft()
{
    QFETCH(bool, single);
    QFETCH(int, size);
    QFETCH(bool, windowed);
    QFETCH(bool, inverse);
    double err;
    if (single) {
        Spectrum32f s;
        QVERIFY(s.init(size, windowed, Window::BLACKMAN_NUTTALL));
        err = transformError<Spectrum32f, COMPLEX32>(s, size, windowed, inverse, 21);
    } else {
        Spectrum s;
        QVERIFY(s.init(size, windowed, Window::BLACKMAN_NUTTALL));
        err = transformError<Spectrum, COMPLEX>(s, size, windowed, inverse, 21);
    }
    QVERIFY2(err < (single ? 2e-6 : 1e-13), qPrintable(QString::number(err)));
}

void TestSpectrum::onesRoundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("16384") << 16384;
}

// A constant 1 holds only zero frequency: the sum over 16 samples is 16, times 1/16 gives 1 in bin
// 0 and nothing elsewhere. The inverse then works on that result in place and must bring back the
// ones.
void TestSpectrum::onesRoundTrip()
{
    QFETCH(int, size);
    Spectrum s;
    QVERIFY(s.init(size, false, Window::BLACKMAN_NUTTALL));
    std::vector<cpx> data(size, cpx{1.0, 0.0});
    QVERIFY(s.dFft(data.data(), size));
    QVERIFY(std::fabs(data[0].re - 1.0) < 1e-12);
    for (int k = 1; k < size; ++k)
        QVERIFY(std::hypot(data[k].re, data[k].im) < 1e-12);
    QVERIFY(s.iFft(data.data(), size));
    for (int k = 0; k < size; ++k)
        QVERIFY(std::hypot(data[k].re - 1.0, data[k].im) < 1e-12);
}

void TestSpectrum::wrongCountLeavesBlock()
{
    Spectrum s;
    QVERIFY(s.init(64, false, Window::RECTANGULAR));
    std::vector<cpx> data = noise(64, 4);
    const std::vector<cpx> before = data;
    // The pattern leaves the number after the signature and the block's address open, as both
    // vary; the count, 63, is fixed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^bool Spectrum::dFft\\(COMPLEX \\*, int\\) \\d+ \\( 0x[0-9a-f]+ , 63 \\): Input parameters - error!$"));
    QVERIFY(!s.dFft(data.data(), 63));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^bool Spectrum::iFft"));
    // Here the count is right and the pointer is null, which must be refused as well.
    QVERIFY(!s.iFft(nullptr, 64));
    for (int i = 0; i < 64; ++i)
        QCOMPARE(data[i].re, before[i].re);

    // A refused size keeps the transform that was set up before.
    QTest::ignoreMessage(QtWarningMsg, "Spectrum::init( 100 ) : Size isn't pow 2!");
    QVERIFY(!s.init(100, false, Window::RECTANGULAR));
    QCOMPARE(s.size(), 64);
    QVERIFY(s.dFft(data.data(), 64));
}

void TestSpectrum::magnitudeCentresZeroFrequency_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("bin");
    QTest::newRow("double, 0 Hz") << false << 0;
    QTest::newRow("double, bin +5") << false << 5;
    QTest::newRow("double, bin -7") << false << -7;
    QTest::newRow("float, bin +5") << true << 5;
    QTest::newRow("float, bin -7") << true << -7;
}

// The output is ordered from negative to positive frequency with 0 Hz at n/2: for 64 points, bin
// +5 belongs at index 37 and bin -7 at index 25.
void TestSpectrum::magnitudeCentresZeroFrequency()
{
    QFETCH(bool, single);
    QFETCH(int, bin);
    const int n = 64;
    // A frequency of bin / n fits a whole number of turns into the block, so with a rectangular
    // window the tone falls into one bin and leaks into no other.
    const std::vector<cpx> x = tone(n, double(bin) / n);
    std::vector<double> out(n);
    if (single) {
        Spectrum32f s;
        QVERIFY(s.init(n, true, Window::RECTANGULAR));
        std::vector<COMPLEX32> data(n);
        for (int i = 0; i < n; ++i)
            data[i] = {float(x[i].re), float(x[i].im)};
        std::vector<float> o(n);
        QVERIFY(s.magnitude(data.data(), o.data(), n));
        QCOMPARE(data[3].re, float(x[3].re)); // the block stays as it was
        std::copy(o.begin(), o.end(), out.begin());
    } else {
        Spectrum s;
        QVERIFY(s.init(n, false, Window::RECTANGULAR));
        std::vector<cpx> data = x;
        QVERIFY(s.magnitude(data.data(), out.data(), n));
        QCOMPARE(data[3].re, x[3].re);
    }
    // A unit tone on a bin: 0 dB at index n/2 + bin, the floor elsewhere.
    for (int k = 0; k < n; ++k) {
        if (k == n / 2 + bin)
            QVERIFY2(std::fabs(out[k]) < 1e-5, qPrintable(QString::number(out[k])));
        else
            QVERIFY2(out[k] < (single ? -120.0 : -190.0), qPrintable(QString("%1: %2").arg(k).arg(out[k])));
    }
}

void TestSpectrum::doubleInputMatchesSingle_data()
{
    QTest::addColumn<int>("size");
    // The window travels as an int, which needs no metatype of its own, and is cast back when the
    // test calls init().
    QTest::addColumn<int>("window");
    QTest::newRow("64, Blackman-Nuttall") << 64 << int(Window::BLACKMAN_NUTTALL);
    QTest::newRow("4096, Blackman-Nuttall") << 4096 << int(Window::BLACKMAN_NUTTALL);
    QTest::newRow("1024, rectangular") << 1024 << int(Window::RECTANGULAR);
}

// The transform of double samples (converted, windowed and scaled in one
// pass with the window for each part) gives exactly what the transform of
// the same samples in single precision gives (windowed as one factor per
// sample), and the window for each part is the window with every value
// twice.
void TestSpectrum::doubleInputMatchesSingle()
{
    QFETCH(int, size);
    QFETCH(int, window);
    Spectrum32f s;
    QVERIFY(s.init(size, true, Window::WINDOW(window)));
    // The window for the parts holds two equal factors per sample, one for the real and one for
    // the imaginary part: sample 3 finds its factor at 6 and 7.
    for (int i = 0; i < size; ++i) {
        QCOMPARE(s.scaledWindowParts()[2 * i], s.scaledWindow()[i]);
        QCOMPARE(s.scaledWindowParts()[2 * i + 1], s.scaledWindow()[i]);
    }
    const std::vector<cpx> x = noise(size, 77);
    std::vector<COMPLEX32> single(static_cast<size_t>(size)), fromDouble(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        single[size_t(i)] = {float(x[size_t(i)].re), float(x[size_t(i)].im)};
    // This form overwrites its block; the next one reads doubles and writes to a separate block,
    // leaving x alone.
    QVERIFY(s.dFft(single.data(), size));
    QVERIFY(s.dFft(x.data(), fromDouble.data(), size));
    for (int k = 0; k < size; ++k) {
        QCOMPARE(fromDouble[size_t(k)].re, single[size_t(k)].re);
        QCOMPARE(fromDouble[size_t(k)].im, single[size_t(k)].im);
    }
}

// No application object is created, as nothing here needs an event loop. The class with Q_OBJECT
// is defined in a source file, so the moc output has to be included after it.
QTEST_APPLESS_MAIN(TestSpectrum)
#include "tst_dsp_spectrum.moc"
