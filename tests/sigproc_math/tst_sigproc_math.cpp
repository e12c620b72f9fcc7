// The vectorised logarithms and the one-pass magnitude/power forms against
// the standard library, value by value, over the whole range of each type.
#include "Memory.h"
#include "Vector.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Relative error, absolute where the exact value is below 1 in size (the
// logarithm crosses 0 at 1, where no relative bound can hold); equal
// infinities and two NaNs count as exact.
double error(double got, double want)
{
    if (std::isnan(want))
        return std::isnan(got) ? 0.0 : 1.0;
    if (std::isinf(want))
        return got == want ? 0.0 : 1.0;
    if (!std::isfinite(got))
        return 1.0;
    return std::fabs(got - want) / std::max(1.0, std::fabs(want));
}

template <typename T>
std::vector<T> specialValues()
{
    using L = std::numeric_limits<T>;
    return {T(1),          T(0),           -T(0),         L::denorm_min(), T(2) * L::denorm_min(),
            L::min() / 3,  L::min(),       L::min() * 2,  T(1e-30),        T(0.5),
            T(0.70710677), T(0.7071068),   T(0.99999),    T(1.00001),      T(1.4142135),
            T(1.4142137),  T(2),           T(3),          T(10),           T(1e10),
            T(12345.678),  L::max() / 2,   L::max(),      L::infinity(),   -L::infinity(),
            -T(1),         -L::denorm_min(), L::quiet_NaN(), std::nextafter(T(1), T(2)),
            std::nextafter(T(1), T(0))};
}

} // namespace

class TestSigprocMath : public QObject
{
    Q_OBJECT

private slots:
    void logarithms_data();
    void logarithms();
    void decibelsAddsFloorAndScales_data();
    void decibelsAddsFloorAndScales();
    void magnitudeAndPowerInOnePass();
    void scaledDecibelsInOnePass_data();
    void scaledDecibelsInOnePass();
    void convertScaledIsConvertThenScale_data();
    void convertScaledIsConvertThenScale();
    void inPlaceAndOddLengths();
    void buffersAlignedAndZero();
    void phaseStepsMatchAtan2_data();
    void phaseStepsMatchAtan2();
    void phaseStepsOfUndefinedSamples();
};

void TestSigprocMath::logarithms_data()
{
    QTest::addColumn<bool>("isDouble");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<double>("bound");
    QTest::newRow("log10 float") << false << true << 1e-6;
    QTest::newRow("ln float") << false << false << 1e-6;
    QTest::newRow("log10 double") << true << true << 1e-12;
    QTest::newRow("ln double") << true << false << 1e-12;
}

// The special values and a sweep of random values over every exponent,
// through the vector call (so the vector code runs) against std::log10 and
// std::log in double precision.
void TestSigprocMath::logarithms()
{
    QFETCH(bool, isDouble);
    QFETCH(bool, decimal);
    QFETCH(double, bound);
    std::mt19937_64 rng(7);
    double worst = 0.0;
    double worstAt = 0.0;
    auto check = [&](double in, double got) {
        const double want = decimal ? std::log10(in) : std::log(in);
        const double e = error(got, want);
        if (e > worst || std::isnan(e)) {
            worst = e;
            worstAt = in;
        }
    };
    if (isDouble) {
        std::vector<double> in = specialValues<double>();
        std::uniform_real_distribution<double> mant(1.0, 2.0);
        std::uniform_int_distribution<int> ex(-1074, 1023);
        for (int i = 0; i < 200000; ++i)
            in.push_back(std::ldexp(mant(rng), ex(rng)));
        std::vector<double> out(in.size());
        if (decimal)
            sigproc::log10(in.data(), out.data(), int(in.size()));
        else
            sigproc::log(in.data(), out.data(), int(in.size()));
        for (size_t i = 0; i < in.size(); ++i)
            check(in[i], out[i]);
        // -0 is zero: -inf like +0.
        QCOMPARE(out[2], -std::numeric_limits<double>::infinity());
    } else {
        std::vector<float> in = specialValues<float>();
        std::uniform_real_distribution<float> mant(1.0f, 2.0f);
        std::uniform_int_distribution<int> ex(-149, 127);
        for (int i = 0; i < 200000; ++i)
            in.push_back(std::ldexp(mant(rng), ex(rng)));
        std::vector<float> out(in.size());
        if (decimal)
            sigproc::log10(in.data(), out.data(), int(in.size()));
        else
            sigproc::log(in.data(), out.data(), int(in.size()));
        for (size_t i = 0; i < in.size(); ++i)
            check(double(in[i]), double(out[i]));
        QCOMPARE(out[2], -std::numeric_limits<float>::infinity());
    }
    QVERIFY2(worst <= bound, qPrintable(QStringLiteral("error %1 at %2").arg(worst).arg(worstAt)));
}

void TestSigprocMath::decibelsAddsFloorAndScales_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("floor");
    QTest::newRow("power, silent bin") << 0.0 << 10.0 << 1e-17;
    QTest::newRow("power, full scale") << 1.0 << 10.0 << 1e-17;
    QTest::newRow("power, weak bin") << 3.5e-12 << 10.0 << 1e-17;
    QTest::newRow("magnitude") << 0.25 << 20.0 << 1e-10;
    QTest::newRow("no floor, zero") << 0.0 << 10.0 << 0.0;
}

void TestSigprocMath::decibelsAddsFloorAndScales()
{
    QFETCH(double, value);
    QFETCH(double, factor);
    QFETCH(double, floor);
    const double want = factor * std::log10(value + floor);
    float f = float(value);
    float fo = 0.0f;
    sigproc::decibels(&f, &fo, float(factor), float(floor), 1);
    double d = value;
    double dout = 0.0;
    sigproc::decibels(&d, &dout, factor, floor, 1);
    if (std::isinf(want)) {
        QCOMPARE(dout, want);
        QCOMPARE(double(fo), want);
        return;
    }
    QVERIFY2(std::fabs(dout - want) <= 1e-12 * std::max(1.0, std::fabs(want)), qPrintable(QString::number(dout)));
    // The float input itself is rounded: compare with the float's exact value.
    const double wantF = factor * std::log10(double(float(value)) + double(float(floor)));
    QVERIFY2(std::fabs(fo - wantF) <= 2e-6 * std::max(1.0, std::fabs(wantF)), qPrintable(QString::number(fo)));
}

void TestSigprocMath::magnitudeAndPowerInOnePass()
{
    std::mt19937 rng(3);
    std::normal_distribution<float> d(0.0f, 10.0f);
    const int n = 1000;
    std::vector<sigproc::cf32> x(n);
    for (auto& z : x)
        z = {d(rng), d(rng)};
    x[0] = {0.0f, 0.0f};
    x[1] = {3.0f, -4.0f};
    std::vector<float> mag(n), pow(n), db(n), refMag(n), refPow(n);
    sigproc::magnitudePower(x.data(), mag.data(), pow.data(), n);
    sigproc::magnitude(x.data(), refMag.data(), n);
    sigproc::powerSpectrum(x.data(), refPow.data(), n);
    sigproc::powerDb(x.data(), db.data(), 0.5f, 1e-17f, n);
    QCOMPARE(mag[1], 5.0f);
    QCOMPARE(pow[1], 25.0f);
    for (int i = 0; i < n; ++i) {
        QCOMPARE(mag[size_t(i)], refMag[size_t(i)]);
        QCOMPARE(pow[size_t(i)], refPow[size_t(i)]);
        const double p = (double(x[size_t(i)].re) * x[size_t(i)].re + double(x[size_t(i)].im) * x[size_t(i)].im) *
                             0.5 + 1e-17;
        const double want = 10.0 * std::log10(p);
        QVERIFY2(std::fabs(db[size_t(i)] - want) <= 1e-5 * std::max(1.0, std::fabs(want)),
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(i).arg(db[size_t(i)]).arg(want)));
    }
    std::vector<sigproc::cf64> x64(3, {0.0, 0.0});
    x64[1] = {-6.0, 8.0};
    std::vector<double> m64(3), p64(3), db64(3);
    sigproc::magnitudePower(x64.data(), m64.data(), p64.data(), 3);
    sigproc::powerDb(x64.data(), db64.data(), 1.0, 0.0, 3);
    QCOMPARE(m64[1], 10.0);
    QCOMPARE(p64[1], 100.0);
    QCOMPARE(db64[1], 20.0);
    QCOMPARE(db64[0], -std::numeric_limits<double>::infinity());
}

void TestSigprocMath::scaledDecibelsInOnePass_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("floor");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("offset");
    QTest::newRow("mean of four lines, +0.7 dB") << 3.2 << 0.25 << 1e-17 << 10.0 << 0.7;
    QTest::newRow("silent bin") << 0.0 << 0.25 << 1e-17 << 10.0 << 0.7;
    QTest::newRow("weak bin, negative offset") << 2.5e-13 << 1.0 << 1e-17 << 10.0 << -9.42;
    QTest::newRow("magnitude") << 0.125 << 2.0 << 1e-10 << 20.0 << 0.0;
    QTest::newRow("subnormal without floor") << 1e-310 << 1.0 << 0.0 << 10.0 << 1.0;
    QTest::newRow("zero without floor") << 0.0 << 1.0 << 0.0 << 10.0 << 3.0;
    QTest::newRow("huge") << 1e300 << 1e5 << 0.0 << 10.0 << 0.0;
    QTest::newRow("negative mean") << -1.0 << 1.0 << 0.0 << 10.0 << 0.0;
}

// factor * log10(scale * x + floor) + offset: the mean of power lines to a
// corrected level, in one pass, in place over an odd length (a vector tail).
void TestSigprocMath::scaledDecibelsInOnePass()
{
    QFETCH(double, value);
    QFETCH(double, scale);
    QFETCH(double, floor);
    QFETCH(double, factor);
    QFETCH(double, offset);
    const int n = 21;
    const double want = factor * std::log10(value * scale + floor) + offset;
    std::vector<double> d(n, value);
    sigproc::scaledDecibels(d.data(), d.data(), scale, floor, factor, offset, n);
    const bool fitsFloat = std::fabs(value * scale) < 1e38 && (value == 0.0 || std::fabs(value) > 1e-37);
    std::vector<float> f(n, float(value));
    if (fitsFloat)
        sigproc::scaledDecibels(f.data(), f.data(), float(scale), float(floor), float(factor), float(offset), n);
    for (int i = 0; i < n; ++i) {
        if (std::isnan(want)) {
            QVERIFY(std::isnan(d[size_t(i)]));
            continue;
        }
        if (std::isinf(want)) {
            QCOMPARE(d[size_t(i)], want);
            if (fitsFloat)
                QCOMPARE(double(f[size_t(i)]), want);
            continue;
        }
        QVERIFY2(std::fabs(d[size_t(i)] - want) <= 1e-12 * std::max(1.0, std::fabs(want)),
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(i).arg(d[size_t(i)]).arg(want)));
        if (!fitsFloat)
            continue;
        const double wantF = double(float(factor)) * std::log10(double(float(value)) * double(float(scale)) +
                                                                double(float(floor))) + double(float(offset));
        QVERIFY2(std::fabs(f[size_t(i)] - wantF) <= 2e-6 * std::max(1.0, std::fabs(wantF)),
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(i).arg(f[size_t(i)]).arg(wantF)));
    }
}

void TestSigprocMath::convertScaledIsConvertThenScale_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("parts"); // the window given twice, for each part
    QTest::newRow("window, whole vectors") << 1024 << true << false;
    QTest::newRow("window, odd length") << 37 << true << false;
    QTest::newRow("scalar, odd length") << 19 << false << false;
    QTest::newRow("one sample") << 1 << true << false;
    QTest::newRow("window for each part, whole vectors") << 1024 << true << true;
    QTest::newRow("window for each part, odd length") << 37 << true << true;
    QTest::newRow("window for each part, one sample") << 1 << true << true;
}

// The panorama's input pass (double samples to single precision times the
// window) gives exactly what the two separate passes give.
void TestSigprocMath::convertScaledIsConvertThenScale()
{
    QFETCH(int, count);
    QFETCH(bool, window);
    QFETCH(bool, parts);
    std::mt19937 rng(5);
    std::normal_distribution<double> d(0.0, 3.0);
    std::vector<sigproc::cf64> x(size_t(count) + 1);
    std::vector<float> w(static_cast<size_t>(count));
    std::vector<float> w2(2 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        x[size_t(i)] = {d(rng), d(rng)};
        w[size_t(i)] = 0.5f - 0.5f * std::cos(float(i) * 0.01f);
        w2[2 * size_t(i)] = w[size_t(i)];
        w2[2 * size_t(i) + 1] = w[size_t(i)];
    }
    const float factor = 1.0f / 1024.0f;
    std::vector<sigproc::cf32> got(size_t(count) + 1, {-7.0f, -7.0f});
    std::vector<sigproc::cf32> want(static_cast<size_t>(count));
    sigproc::convert(x.data(), want.data(), count);
    if (window) {
        if (parts)
            sigproc::convertScaledParts(x.data(), w2.data(), got.data(), count);
        else
            sigproc::convertScaled(x.data(), w.data(), got.data(), count);
        sigproc::mul(w.data(), want.data(), count);
    } else {
        sigproc::convertScaled(x.data(), factor, got.data(), count);
        sigproc::scale(want.data(), factor, count);
    }
    for (int i = 0; i < count; ++i) {
        QCOMPARE(got[size_t(i)].re, want[size_t(i)].re);
        QCOMPARE(got[size_t(i)].im, want[size_t(i)].im);
    }
    QCOMPARE(got[size_t(count)].re, -7.0f); // nothing written past the end
}

// The vector loops handle a tail that is not a whole vector, and work in
// place; a count of 0 touches nothing.
void TestSigprocMath::inPlaceAndOddLengths()
{
    for (int n : {1, 3, 7, 17, 1023}) {
        sigproc::Buffer<float> buf(size_t(n) + 1);
        for (int i = 0; i < n; ++i)
            buf.data()[i] = float(i + 1) * 0.37f;
        buf.data()[n] = 123.0f;
        sigproc::log10(buf.data(), buf.data(), n);
        for (int i = 0; i < n; ++i)
            QVERIFY(std::fabs(buf.data()[i] - std::log10(double(float(i + 1) * 0.37f))) <= 1e-6);
        QCOMPARE(buf.data()[n], 123.0f);
    }
    double untouched = 5.0;
    sigproc::log(&untouched, &untouched, 0);
    QCOMPARE(untouched, 5.0);
}

// Every block starts on the vector boundary and reads as zero, also where
// memory just given back by a written block is handed out again; a size of
// zero still gives a block to free.
void TestSigprocMath::buffersAlignedAndZero()
{
    for (int round = 0; round < 2; ++round) {
        for (std::size_t bytes : {std::size_t(0), std::size_t(1), std::size_t(24), std::size_t(4096),
                                  std::size_t(100000), std::size_t(3) << 20}) {
            void* p = sigproc::allocateBytes(bytes);
            QVERIFY(p);
            QCOMPARE(reinterpret_cast<std::uintptr_t>(p) % sigproc::alignment, std::uintptr_t(0));
            auto* bytesIn = static_cast<unsigned char*>(p);
            for (std::size_t i = 0; i < bytes; ++i) {
                if (bytesIn[i] != 0)
                    QFAIL(qPrintable(QStringLiteral("byte %1 of %2 is not zero (round %3)").arg(i).arg(bytes).arg(round)));
            }
            std::memset(p, 0xA5, bytes);
            sigproc::release(p);
        }
    }
    sigproc::release(nullptr);
    QVERIFY(!sigproc::allocateBytes(std::numeric_limits<std::size_t>::max() - 8));
}

// The phase step between successive samples against std::atan2 of their
// conjugate product, over every octant and its edges, many sizes of the
// parts, and lengths that leave a tail after the vector loop.
void TestSigprocMath::phaseStepsMatchAtan2_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("count");
    QTest::newRow("unit circle, 1 step") << 1.0 << 1;
    QTest::newRow("unit circle, 4099 steps") << 1.0 << 4099;
    QTest::newRow("tiny parts") << 1e-70 << 517;
    QTest::newRow("large parts") << 1e70 << 333;
    QTest::newRow("radio-sized parts") << 3e-5 << 1024;
}

void TestSigprocMath::phaseStepsMatchAtan2()
{
    QFETCH(double, size);
    QFETCH(int, count);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> angle(-M_PI, M_PI);
    std::uniform_real_distribution<double> scale(0.25, 4.0);
    // Angles at and beside the octant edges, then random ones.
    std::vector<double> angles;
    for (int k = -8; k <= 8; ++k)
        for (double nudge : {0.0, 1e-12, -1e-12, 1e-3, -1e-3})
            angles.push_back(k * M_PI / 4 + nudge);
    std::vector<sigproc::cf64> x(static_cast<size_t>(count));
    double theta = 0.3;
    for (int i = 0; i < count; ++i) {
        theta += size_t(i) < angles.size() ? angles[size_t(i)] : angle(rng);
        const double r = size * scale(rng);
        x[size_t(i)] = {r * std::cos(theta), r * std::sin(theta)};
    }
    // Exact parts on the axes and diagonals too.
    if (count > 8) {
        x[1] = {size, 0.0};
        x[2] = {0.0, size};
        x[3] = {-size, 0.0};
        x[4] = {0.0, -size};
        x[5] = {size, size};
        x[6] = {-size, -size};
    }
    const sigproc::cf64 previous{0.6 * size, -0.8 * size};
    std::vector<double> got(size_t(count) + 1, 99.0);
    QCOMPARE(sigproc::phaseSteps(x.data(), previous, got.data(), count), 0);
    double worst = 0.0;
    for (int i = 0; i < count; ++i) {
        const sigproc::cf64 a = x[size_t(i)];
        const sigproc::cf64 b = i ? x[size_t(i) - 1] : previous;
        // The product in long double, so that the reference is not limited
        // by the rounding of the product itself.
        const long double re = (long double)a.re * b.re + (long double)a.im * b.im;
        const long double im = (long double)a.im * b.re - (long double)a.re * b.im;
        const double want = double(std::atan2(im, re));
        double diff = std::fabs(got[size_t(i)] - want);
        diff = std::min(diff, std::fabs(diff - 2 * M_PI)); // -pi and pi are the same angle
        worst = std::max(worst, diff);
    }
    QVERIFY2(worst <= 1e-14, qPrintable(QString::number(worst)));
    QCOMPARE(got[size_t(count)], 99.0); // nothing written past the end
}

// Steps from or to a sample that is 0 or not finite, or whose product with
// its neighbour under- or overflows, are counted and given as 0; the others
// stay exact.
void TestSigprocMath::phaseStepsOfUndefinedSamples()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<sigproc::cf64> x = {{1, 0}, {0, 1}, {0, 0}, {0, 1}, {nan, 1}, {1, 1}, {inf, 0},
                                    {0, 1}, {1e-200, 0}, {1e-200, 1e-200}, {0, -1}, {-1, 0}};
    std::vector<double> got(x.size());
    QCOMPARE(sigproc::phaseSteps(x.data(), {1, 0}, got.data(), int(x.size())), 9);
    QCOMPARE(got[0], 0.0);
    QVERIFY(std::fabs(got[1] - M_PI / 2) <= 1e-15);
    for (size_t i = 2; i <= 10; ++i)
        QCOMPARE(got[i], 0.0);
    QVERIFY(std::fabs(got[11] + M_PI / 2) <= 1e-15);
}

QTEST_APPLESS_MAIN(TestSigprocMath)
#include "tst_sigproc_math.moc"
