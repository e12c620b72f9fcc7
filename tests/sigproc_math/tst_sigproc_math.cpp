// The vectorised logarithms and the one-pass magnitude/power forms against
// the standard library, value by value, over the whole range of each type.
#include "Memory.h"
#include "Vector.h"

#include <QtTest>

#include <cmath>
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
    void inPlaceAndOddLengths();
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

QTEST_APPLESS_MAIN(TestSigprocMath)
#include "tst_sigproc_math.moc"
