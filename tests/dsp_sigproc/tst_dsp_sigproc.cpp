#include "SigProc.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <thread>
#include <vector>

using namespace sigtest;

namespace {

// a b with each product rounded on its own and then summed, as the
// library's plain loops do (the volatile steps keep this compiler from
// fusing them here).
template <typename T>
Kestrova::complex<T> productTermByTerm(const Kestrova::complex<T>& a, const Kestrova::complex<T>& b)
{
    volatile T rr = a.re * b.re, ii = a.im * b.im, ri = a.re * b.im, ir = a.im * b.re;
    return {rr - ii, ri + ir};
}

template <typename T>
QString productsDiffer(int n, unsigned seed)
{
    using C = Kestrova::complex<T>;
    const std::vector<cpx> x = noise(2 * n + 1, seed);
    std::vector<C> a(n), b(n), out(n + 1), inPlace(n + 1);
    for (int i = 0; i < n; ++i) {
        // Parts of unlike sizes, so that a fused step would round otherwise.
        a[i] = {T(x[i].re * 3.7), T(x[i].im * 1e-3)};
        b[i] = {T(x[n + i].re), T(x[n + i].im * 251.0)};
    }
    const C guard{T(12.5), T(-7.25)};
    out[n] = inPlace[n] = guard;
    sigproc::mul(a.data(), b.data(), out.data(), n);
    std::copy(a.begin(), a.end(), inPlace.begin());
    sigproc::mul(b.data(), inPlace.data(), n);
    for (int i = 0; i < n; ++i) {
        const C want = productTermByTerm(a[i], b[i]);
        if (std::memcmp(&out[i], &want, sizeof want) != 0 || std::memcmp(&inPlace[i], &want, sizeof want) != 0)
            return QString("value %1: (%2, %3) out of place, (%4, %5) in place, (%6, %7) wanted")
                .arg(i)
                .arg(double(out[i].re), 0, 'g', 17)
                .arg(double(out[i].im), 0, 'g', 17)
                .arg(double(inPlace[i].re), 0, 'g', 17)
                .arg(double(inPlace[i].im), 0, 'g', 17)
                .arg(double(want.re), 0, 'g', 17)
                .arg(double(want.im), 0, 'g', 17);
    }
    if (std::memcmp(&out[n], &guard, sizeof guard) != 0 || std::memcmp(&inPlace[n], &guard, sizeof guard) != 0)
        return QStringLiteral("the value after the last was written");
    return {};
}

template <typename T>
double fftErrorAgainstDft(int size, int sign, unsigned seed)
{
    using C = Kestrova::complex<T>;
    const std::vector<cpx> x = noise(size, seed);
    sigproc::Buffer<C> in(size), out(size);
    std::vector<std::complex<double>> ref(size);
    for (int i = 0; i < size; ++i) {
        in[i] = {static_cast<T>(x[i].re), static_cast<T>(x[i].im)};
        ref[i] = {double(in[i].re), double(in[i].im)};
    }
    sigproc::Fft<T> fft;
    const bool powerOfTwo = (size & (size - 1)) == 0;
    if (!(powerOfTwo ? fft.init(size) : fft.initSmooth(size)))
        return 1e9;
    if (sign < 0)
        fft.forward(in.data(), out.data());
    else
        fft.inverse(in.data(), out.data());
    // Forward divides by N, inverse does not scale.
    const auto expected = dft(ref, sign, sign < 0 ? 1.0 / size : 1.0);
    double err = 0.0, norm = 0.0;
    for (int k = 0; k < size; ++k) {
        err = std::max(err, std::abs(std::complex<double>(out[k].re, out[k].im) - expected[k]));
        norm = std::max(norm, std::abs(expected[k]));
    }
    return err / norm;
}

// |H|^2 of the analog prototypes mapped through the pre-warped bilinear
// transform: x = tan(pi f) / tan(pi fc) (inverted for the high-pass).
double analyticPower(sigproc::IirKind kind, sigproc::IirPass pass, double f, double fc, int order, double ripple)
{
    double x = std::tan(pi * f) / std::tan(pi * fc);
    if (pass == sigproc::IirPass::HighPass)
        x = 1.0 / x;
    if (kind == sigproc::IirKind::Butterworth)
        return 1.0 / (1.0 + std::pow(x, 2.0 * order));
    const double eps2 = std::pow(10.0, ripple / 10.0) - 1.0;
    const double t = x <= 1.0 ? std::cos(order * std::acos(x)) : std::cosh(order * std::acosh(x));
    return 1.0 / (1.0 + eps2 * t * t);
}

// FFTW's own answer whether it knows a measured plan of `size` (both
// precisions) without measuring: only from wisdom. The time bound is the
// one the layer plans with.
bool knowsPlans(int size, unsigned flags = FFTW_MEASURE | FFTW_WISDOM_ONLY)
{
    fftw_set_timelimit(10.0);
    fftwf_set_timelimit(10.0);
    fftw_complex* a = fftw_alloc_complex(size_t(size));
    fftw_complex* b = fftw_alloc_complex(size_t(size));
    fftwf_complex* fa = fftwf_alloc_complex(size_t(size));
    fftwf_complex* fb = fftwf_alloc_complex(size_t(size));
    fftw_plan p = fftw_plan_dft_1d(size, a, b, FFTW_FORWARD, flags);
    fftwf_plan q = fftwf_plan_dft_1d(size, fa, fb, FFTW_FORWARD, flags);
    const bool known = p != nullptr && q != nullptr;
    if (p)
        fftw_destroy_plan(p);
    if (q)
        fftwf_destroy_plan(q);
    fftw_free(a);
    fftw_free(b);
    fftwf_free(fa);
    fftwf_free(fb);
    return known;
}

// One precision's measured forward and inverse plans of `size`, from wisdom
// only, run on `x` (unscaled): what a plan FFTW measured for that size gives.
template <typename T>
bool wisdomTransforms(int size, const std::vector<cpx>& x, std::vector<Kestrova::complex<T>>& forward,
                      std::vector<Kestrova::complex<T>>& inverse)
{
    using C = Kestrova::complex<T>;
    sigproc::Buffer<C> a(size), b(size);
    forward.assign(size_t(size), C{});
    inverse.assign(size_t(size), C{});
    bool ok = true;
    for (int sign : {FFTW_FORWARD, FFTW_BACKWARD}) {
        for (int i = 0; i < size; ++i)
            a[i] = {static_cast<T>(x[i].re), static_cast<T>(x[i].im)};
        auto& into = sign == FFTW_FORWARD ? forward : inverse;
        if constexpr (std::is_same_v<T, double>) {
            fftw_set_timelimit(10.0);
            fftw_plan p = fftw_plan_dft_1d(size, reinterpret_cast<fftw_complex*>(a.data()),
                                           reinterpret_cast<fftw_complex*>(b.data()), sign,
                                           FFTW_MEASURE | FFTW_WISDOM_ONLY);
            if (!p) {
                ok = false;
                continue;
            }
            // Planning from wisdom leaves the arrays alone; set them again all
            // the same.
            for (int i = 0; i < size; ++i)
                a[i] = {x[i].re, x[i].im};
            fftw_execute(p);
            fftw_destroy_plan(p);
        } else {
            fftwf_set_timelimit(10.0);
            fftwf_plan p = fftwf_plan_dft_1d(size, reinterpret_cast<fftwf_complex*>(a.data()),
                                             reinterpret_cast<fftwf_complex*>(b.data()), sign,
                                             FFTW_MEASURE | FFTW_WISDOM_ONLY);
            if (!p) {
                ok = false;
                continue;
            }
            for (int i = 0; i < size; ++i)
                a[i] = {static_cast<float>(x[i].re), static_cast<float>(x[i].im)};
            fftwf_execute(p);
            fftwf_destroy_plan(p);
        }
        std::copy(b.data(), b.data() + size, into.begin());
    }
    return ok;
}

void forgetPlans()
{
    fftw_forget_wisdom();
    fftwf_forget_wisdom();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// The file's checksum of a section, as the layer writes it.
QByteArray checksum(const QByteArray& text)
{
    quint64 h = 0xcbf29ce484222325ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return QByteArray::number(h, 16).rightJustified(16, '0');
}

// allocate<T>(count) and Buffer<T>(count): either a zero-filled block on
// the boundary that holds all `count` values, or nothing at all.
template <typename T>
void checkAllocation(std::size_t count, bool granted)
{
    T* p = sigproc::allocate<T>(count);
    QCOMPARE(p != nullptr, granted);
    if (p) {
        QCOMPARE(reinterpret_cast<std::uintptr_t>(p) % sigproc::alignment, std::uintptr_t(0));
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        const std::size_t size = count * sizeof(T);
        bool zero = true;
        for (std::size_t i = 0; i < size; ++i)
            zero = zero && bytes[i] == 0;
        QVERIFY(zero);
        if (count > 0)
            std::memset(static_cast<void*>(p + count - 1), 0x5a, sizeof(T)); // the last value is ours
        sigproc::release(p);
    }
    const sigproc::Buffer<T> buffer(count);
    QCOMPARE(buffer.size(), granted ? count : std::size_t(0));
    QCOMPARE(buffer.data() != nullptr, granted);
}

} // namespace

class TestSigProc : public QObject
{
    Q_OBJECT
private slots:
    void initTwice();
    void allocateOnlyWhatFits_data();
    void allocateOnlyWhatFits();
    void fftMatchesDft_data();
    void fftMatchesDft();
    void fftRoundTripAndSharedPlans();
    void fftPlansMadeAtFirstTransform_data();
    void fftPlansMadeAtFirstTransform();
    void fftRefusesSizes_data();
    void fftRefusesSizes();
    void fftSmoothSizes_data();
    void fftSmoothSizes();
    void toneContinuesAcrossBlocks_data();
    void toneContinuesAcrossBlocks();
    void iirMatchesAnalyticResponse_data();
    void iirMatchesAnalyticResponse();
    void iirLowCutoffIsStable();
    void iirResetClearsHistory();
    void reductionsAndConversions();
    void complexProductsTermByTerm_data();
    void complexProductsTermByTerm();
    void magnitudePhaseLog();
    void fusedDecibels_data();
    void fusedDecibels();
    void wisdomKeptAcrossRuns();
    void badWisdomIgnored_data();
    void badWisdomIgnored();
    void wisdomUnwritable();
};

void TestSigProc::initTwice()
{
    sigproc::init();
    sigproc::init();
    sigproc::Fft<double> fft;
    QVERIFY(fft.init(64));
}

// A count whose size in bytes does not fit a size_t gets no block, never a
// small one of the wrapped-around size.
void TestSigProc::allocateOnlyWhatFits_data()
{
    QTest::addColumn<int>("valueSize"); // 4 float, 8 double, 16 complex double
    QTest::addColumn<qulonglong>("count");
    QTest::addColumn<bool>("granted");
    static_assert(sizeof(std::size_t) == sizeof(qulonglong), "counts are 64-bit here");
    const qulonglong top = std::numeric_limits<std::size_t>::max();
    QTest::newRow("1000 doubles") << 8 << qulonglong(1000) << true;
    QTest::newRow("1000 complex doubles") << 16 << qulonglong(1000) << true;
    QTest::newRow("no values") << 8 << qulonglong(0) << true;
    QTest::newRow("doubles, bytes wrap to 8") << 8 << top / 8 + 2 << false;
    QTest::newRow("doubles, bytes wrap to 0") << 8 << top / 8 + 1 << false;
    QTest::newRow("doubles, every count") << 8 << top << false;
    QTest::newRow("floats, bytes wrap to 4") << 4 << top / 4 + 2 << false;
    QTest::newRow("complex doubles, bytes wrap to 16") << 16 << top / 16 + 2 << false;
    QTest::newRow("doubles, the largest count that does not wrap") << 8 << top / 8 << false;
}

void TestSigProc::allocateOnlyWhatFits()
{
    QFETCH(int, valueSize);
    QFETCH(qulonglong, count);
    QFETCH(bool, granted);
    switch (valueSize) {
    case 4:
        checkAllocation<float>(std::size_t(count), granted);
        break;
    case 8:
        checkAllocation<double>(std::size_t(count), granted);
        break;
    case 16:
        checkAllocation<Kestrova::complex<double>>(std::size_t(count), granted);
        break;
    default:
        QFAIL("no such value size");
    }
}

void TestSigProc::fftMatchesDft_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("sign");
    QTest::addColumn<bool>("single");
    // Powers of two through init, the others through initSmooth.
    for (int size : {2, 16, 64, 512, 2048, 6, 400, 1600, 1215}) {
        QTest::addRow("double %d forward", size) << size << -1 << false;
        QTest::addRow("double %d inverse", size) << size << 1 << false;
        QTest::addRow("float %d forward", size) << size << -1 << true;
        QTest::addRow("float %d inverse", size) << size << 1 << true;
    }
}

void TestSigProc::fftMatchesDft()
{
    QFETCH(int, size);
    QFETCH(int, sign);
    QFETCH(bool, single);
    const double err = single ? fftErrorAgainstDft<float>(size, sign, 11) : fftErrorAgainstDft<double>(size, sign, 11);
    QVERIFY2(err < (single ? 2e-6 : 1e-13), qPrintable(QString("relative error %1").arg(err)));
}

void TestSigProc::fftRoundTripAndSharedPlans()
{
    // The largest size, run from four threads at once on one object.
    const int n = sigproc::Fft<double>::maxSize;
    sigproc::Fft<double> fft;
    QVERIFY(fft.init(n));
    const std::vector<cpx> x = noise(n, 3);
    std::vector<double> worst(4, 0.0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            sigproc::Buffer<cpx> a(n), b(n), c(n);
            for (int i = 0; i < n; ++i)
                a[i] = x[i];
            for (int r = 0; r < 20; ++r) {
                fft.forward(a.data(), b.data());
                fft.inverse(b.data(), c.data());
                for (int i = 0; i < n; ++i)
                    worst[t] = std::max(worst[t], std::hypot(c[i].re - x[i].re, c[i].im - x[i].im));
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (double w : worst)
        QVERIFY2(w < 1e-13, qPrintable(QString::number(w)));

    // Arrays that are not on the vector boundary take the slower plan and
    // give the same result.
    std::vector<cpx> in(n + 1), out(n + 1);
    std::copy(x.begin(), x.end(), in.begin() + 1);
    sigproc::Buffer<cpx> a(n), b(n);
    std::copy(x.begin(), x.end(), a.data());
    fft.forward(in.data() + 1, out.data() + 1);
    fft.forward(a.data(), b.data());
    for (int i = 0; i < n; ++i)
        QVERIFY(std::hypot(out[i + 1].re - b[i].re, out[i + 1].im - b[i].im) < 1e-15);
}

void TestSigProc::fftPlansMadeAtFirstTransform_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("inverseFirst");
    // Sizes no other test of this program plans, one per row, so that each
    // row finds its length without plans.
    QTest::addColumn<int>("size");
    QTest::newRow("double, forward first") << false << false << 4096;
    QTest::newRow("double, inverse first") << false << true << 256;
    QTest::newRow("float, forward first") << true << false << 4096;
    QTest::newRow("float, inverse first") << true << true << 256;
}

template <typename T>
void plansMadeAtFirstTransform(int size, bool inverseFirst)
{
    using C = Kestrova::complex<T>;
    const bool single = std::is_same_v<T, float>;
    // The first bin that differs in any bit, or -1.
    const auto firstDifference = [size](const C* a, const C* b) {
        for (int k = 0; k < size; ++k) {
            if (std::memcmp(&a[k], &b[k], sizeof(C)) != 0)
                return k;
        }
        return -1;
    };
    sigproc::init();
    forgetPlans();
    sigproc::Fft<T> first;
    QVERIFY(first.initAtFirstUse(size));
    QCOMPARE(first.size(), size);
    // Nothing was measured: FFTW knows no plan of the size.
    const auto measured = [size] {
        std::vector<Kestrova::complex<T>> f, i;
        return wisdomTransforms<T>(size, noise(size, 1), f, i);
    };
    QVERIFY(!measured());

    const std::vector<cpx> x = noise(size, 21);
    sigproc::Buffer<C> in(size), out(size), back(size);
    for (int i = 0; i < size; ++i)
        in[i] = {static_cast<T>(x[i].re), static_cast<T>(x[i].im)};
    // The first transform makes the plans: measured, so FFTW knows them now.
    if (inverseFirst)
        first.inverse(in.data(), back.data());
    else
        first.forward(in.data(), out.data());
    QVERIFY(measured());
    if (inverseFirst)
        first.forward(in.data(), out.data());
    else
        first.inverse(in.data(), back.data());

    // What they give is what FFTW's measured plans of the size give (the
    // forward divided by the length, a power of two: exact), bit for bit.
    std::vector<C> forward, inverse;
    QVERIFY(wisdomTransforms<T>(size, x, forward, inverse));
    const T by = static_cast<T>(1.0 / size);
    for (C& c : forward)
        c = {c.re * by, c.im * by};
    QCOMPARE(firstDifference(out.data(), forward.data()), -1);
    QCOMPARE(firstDifference(back.data(), inverse.data()), -1);
    // And the direct sum, within the precision's rounding.
    const double err = fftErrorAgainstDft<T>(size, -1, 21);
    QVERIFY2(err < (single ? 2e-6 : 1e-13), qPrintable(QString("relative error %1").arg(err)));

    // An object of the same length set up afterwards (plans made at once)
    // shares them.
    sigproc::Fft<T> second;
    QVERIFY(second.init(size));
    sigproc::Buffer<C> out2(size), back2(size);
    second.forward(in.data(), out2.data());
    second.inverse(in.data(), back2.data());
    QCOMPARE(firstDifference(out2.data(), out.data()), -1);
    QCOMPARE(firstDifference(back2.data(), back.data()), -1);
}

void TestSigProc::fftPlansMadeAtFirstTransform()
{
    QFETCH(bool, single);
    QFETCH(bool, inverseFirst);
    QFETCH(int, size);
    if (single)
        plansMadeAtFirstTransform<float>(size, inverseFirst);
    else
        plansMadeAtFirstTransform<double>(size, inverseFirst);
}

void TestSigProc::fftRefusesSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("1000") << 1000;
    QTest::newRow("32768") << 32768;
}

void TestSigProc::fftRefusesSizes()
{
    QFETCH(int, size);
    sigproc::Fft<float> fft;
    QVERIFY(fft.init(32));
    QVERIFY(!fft.init(size));
    QCOMPARE(fft.size(), 32);
}

void TestSigProc::fftSmoothSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("powerOfTwo"); // taken by init
    QTest::addColumn<bool>("smooth");     // taken by initSmooth
    QTest::newRow("1") << 1 << false << false;
    QTest::newRow("2") << 2 << true << true;
    QTest::newRow("3") << 3 << false << true;
    QTest::newRow("7") << 7 << false << false;
    QTest::newRow("400") << 400 << false << true;
    QTest::newRow("1000") << 1000 << false << true;
    QTest::newRow("1400 (factor 7)") << 1400 << false << false;
    QTest::newRow("16384") << 16384 << true << true;
    QTest::newRow("20000, above the largest") << 20000 << false << false;
}

void TestSigProc::fftSmoothSizes()
{
    QFETCH(int, size);
    QFETCH(bool, powerOfTwo);
    QFETCH(bool, smooth);
    QCOMPARE(sigproc::Fft<double>::isSmooth(size), smooth);
    sigproc::Fft<double> a, b;
    QVERIFY(a.init(32) && b.init(32));
    QCOMPARE(a.init(size), powerOfTwo);
    QCOMPARE(a.size(), powerOfTwo ? size : 32);
    QCOMPARE(b.initSmooth(size), smooth);
    QCOMPARE(b.size(), smooth ? size : 32);
}

void TestSigProc::toneContinuesAcrossBlocks_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("startPhase");
    QTest::newRow("1 kHz at 39062.5 Hz") << 1000.0 / 39062.5 << 0.0;
    QTest::newRow("negative shift") << -0.3 << 1.0;
    QTest::newRow("above the rate") << 1.25 << 6.0;
}

void TestSigProc::toneContinuesAcrossBlocks()
{
    QFETCH(double, frequency);
    QFETCH(double, startPhase);
    // Uneven blocks, 100000 samples in all, against the exact tone.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> len(1, 4096);
    std::vector<cpx> out(100000);
    double phase = startPhase;
    int done = 0;
    while (done < 100000) {
        const int n = std::min(len(rng), 100000 - done);
        sigproc::tone(out.data() + done, n, 0.5, frequency, phase);
        QVERIFY(phase >= 0.0 && phase < 2.0 * pi);
        done += n;
    }
    double worst = 0.0;
    for (int i = 0; i < 100000; ++i) {
        const double p = startPhase + 2.0 * pi * frequency * i;
        worst = std::max(worst, std::hypot(out[i].re - 0.5 * std::cos(p), out[i].im - 0.5 * std::sin(p)));
    }
    QVERIFY2(worst < 1e-9, qPrintable(QString::number(worst)));
    std::vector<Kestrova::complex<float>> single(64);
    double p32 = startPhase;
    sigproc::tone(single.data(), 64, 1.0f, frequency, p32);
    QVERIFY(std::fabs(single[63].re - std::cos(startPhase + 2.0 * pi * frequency * 63)) < 1e-6);
}

void TestSigProc::iirMatchesAnalyticResponse_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("pass");
    QTest::addColumn<double>("cutoff");
    QTest::addColumn<int>("order");
    QTest::addColumn<double>("ripple");
    for (int order : {4, 5, 6, 7, 8}) {
        QTest::addRow("Butterworth low-pass, order %d", order) << 0 << 0 << 0.05 << order << 0.0;
        QTest::addRow("Butterworth high-pass, order %d", order) << 0 << 1 << 300.0 / 39062.5 << order << 0.0;
        QTest::addRow("Chebyshev low-pass, order %d", order) << 1 << 0 << 2700.0 / 39062.5 << order << 1.0;
        QTest::addRow("Chebyshev high-pass, order %d", order) << 1 << 1 << 0.2 << order << 0.5;
    }
}

void TestSigProc::iirMatchesAnalyticResponse()
{
    QFETCH(int, kind);
    QFETCH(int, pass);
    QFETCH(double, cutoff);
    QFETCH(int, order);
    QFETCH(double, ripple);
    const auto k = kind == 0 ? sigproc::IirKind::Butterworth : sigproc::IirKind::ChebyshevI;
    const auto p = pass == 0 ? sigproc::IirPass::LowPass : sigproc::IirPass::HighPass;
    sigproc::IirCascade iir;
    QVERIFY(iir.design(k, p, cutoff, order, ripple));
    QCOMPARE(iir.sectionCount(), (order + 1) / 2);
    for (int i = 1; i < 500; ++i) {
        const double f = 0.5 * i / 500.0;
        const double expected = 10.0 * std::log10(analyticPower(k, p, f, cutoff, order, ripple));
        const double got = 20.0 * std::log10(std::abs(iir.response(f)));
        if (expected > -120.0)
            QVERIFY2(std::fabs(got - expected) < 1e-6, qPrintable(QString("f=%1: %2 vs %3").arg(f).arg(got).arg(expected)));
    }
    // And measured on a signal: a tone at the cut-off comes out -3.01 dB
    // (Butterworth) or -ripple dB (Chebyshev) after the filter settles.
    const int n = 40000;
    std::vector<cpx> x = tone(n, cutoff);
    iir.process(x.data(), n);
    const double level = 20.0 * std::log10(std::abs(fitTone(x, cutoff, n / 2, n).amplitude));
    const double expected = kind == 0 ? -10.0 * std::log10(2.0) : -ripple;
    QVERIFY2(std::fabs(level - expected) < 0.01, qPrintable(QString::number(level)));
}

void TestSigProc::iirLowCutoffIsStable()
{
    // Order 8 at 0.008 of the rate: every section's poles stay inside the
    // unit circle and white noise comes out bounded.
    sigproc::IirCascade iir;
    QVERIFY(iir.design(sigproc::IirKind::ChebyshevI, sigproc::IirPass::LowPass, 0.008, 8, 1.0));
    for (int s = 0; s < iir.sectionCount(); ++s) {
        const auto& q = iir.section(s);
        QVERIFY(q.a2 < 1.0 && std::fabs(q.a1) < 1.0 + q.a2);
    }
    std::vector<cpx> x = noise(200000, 9);
    iir.process(x.data(), int(x.size()));
    double peak = 0.0;
    for (const auto& v : x)
        peak = std::max(peak, std::hypot(v.re, v.im));
    QVERIFY(std::isfinite(peak) && peak < 2.0);
    // Passband at 0 Hz: even order, so the ripple's low end, -1 dB.
    QVERIFY(std::fabs(20.0 * std::log10(std::abs(iir.response(0.0))) + 1.0) < 1e-9);
}

void TestSigProc::iirResetClearsHistory()
{
    sigproc::IirCascade iir;
    QVERIFY(iir.design(sigproc::IirKind::Butterworth, sigproc::IirPass::HighPass, 0.01, 8, 0.0));
    std::vector<double> x(1000, 1.0);
    iir.process(x.data(), 1000);
    iir.reset();
    std::vector<double> silence(100, 0.0);
    iir.process(silence.data(), 100);
    for (double v : silence)
        QCOMPARE(v, 0.0);
    QVERIFY(!iir.design(sigproc::IirKind::Butterworth, sigproc::IirPass::LowPass, 0.5, 4, 0.0));
    QVERIFY(!iir.design(sigproc::IirKind::ChebyshevI, sigproc::IirPass::LowPass, 0.1, 4, 0.0));
    QVERIFY(!iir.design(sigproc::IirKind::Butterworth, sigproc::IirPass::LowPass, 0.1, 21, 0.0));
}

void TestSigProc::reductionsAndConversions()
{
    const double v[] = {-3.5, 2.0, -7.25, 6.0, 0.0};
    QCOMPARE(sigproc::maxValue(v, 5), 6.0);
    QCOMPARE(sigproc::minValue(v, 5), -7.25);
    QCOMPARE(sigproc::maxAbs(v, 5), 7.25);
    QCOMPARE(sigproc::sum(v, 5), -2.75);
    QCOMPARE(sigproc::maxValue(v, 0), 0.0);
    // A long vector, so the vector code and its remainder both run.
    std::vector<float> a(1003), b(1003);
    for (int i = 0; i < 1003; ++i) {
        a[i] = float(i % 7) - 3.0f;
        b[i] = float(i % 5);
    }
    double expected = 0.0;
    for (int i = 0; i < 1003; ++i)
        expected += double(a[i]) * b[i];
    QCOMPARE(double(sigproc::dot(a.data(), b.data(), 1003)), expected);
    a[1002] = 100.0f;
    QCOMPARE(sigproc::maxValue(a.data(), 1003), 100.0f);

    const cpx c[] = {{1.0e-40, -2.5}, {3.0, 1e30}};
    Kestrova::complex<float> f[2];
    sigproc::convert(c, f, 2);
    QCOMPARE(f[0].im, -2.5f);
    QCOMPARE(f[1].re, 3.0f);
    double re[2], im[2];
    sigproc::split(c, re, im, 2);
    cpx back[2];
    sigproc::join(re, im, back, 2);
    QCOMPARE(back[1].im, 1e30);
    QCOMPARE(back[0].re, 1.0e-40);

    // Complex products, in place and out of place.
    cpx p[] = {{1.0, 2.0}, {0.0, -1.0}};
    const cpx q[] = {{3.0, -1.0}, {0.0, -1.0}};
    cpx r[2];
    sigproc::mul(p, q, r, 2);
    sigproc::mul(q, p, 2);
    QCOMPARE(p[0].re, 5.0);
    QCOMPARE(p[0].im, 5.0);
    QCOMPARE(p[1].re, -1.0);
    QCOMPARE(p[1].im, 0.0);
    QCOMPARE(r[0].re, p[0].re);
    QCOMPARE(r[1].im, p[1].im);
}

void TestSigProc::complexProductsTermByTerm_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("single");
    // Whole vectors, the rest of one, and both.
    for (int n : {0, 1, 3, 4, 7, 8, 9, 17, 200}) {
        QTest::addRow("double %d", n) << n << false;
        QTest::addRow("float %d", n) << n << true;
    }
}

// Every copy of the complex products (the wide ones this processor runs
// included) rounds each product on its own, as the plain loop does: the
// same result on every machine.
void TestSigProc::complexProductsTermByTerm()
{
    QFETCH(int, length);
    QFETCH(bool, single);
    const QString fault = single ? productsDiffer<float>(length, 23) : productsDiffer<double>(length, 23);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestSigProc::magnitudePhaseLog()
{
    const cpx z[] = {{3.0, 4.0}, {-1.0, 0.0}, {0.0, -2.0}, {-1.0, -1.0}};
    double mag[4], ph[4], pw[4];
    sigproc::magnitude(z, mag, 4);
    sigproc::phase(z, ph, 4);
    sigproc::powerSpectrum(z, pw, 4);
    QCOMPARE(mag[0], 5.0);
    QCOMPARE(pw[0], 25.0);
    QCOMPARE(ph[1], pi);
    QCOMPARE(ph[2], -pi / 2.0);
    QCOMPARE(ph[3], -3.0 * pi / 4.0);
    double l[3] = {1000.0, 1e-17, 0.1};
    sigproc::log10(l, l, 3);
    QCOMPARE(l[0], 3.0);
    QCOMPARE(l[1], -17.0);
    QCOMPARE(l[2], -1.0);
    double s[2] = {pi / 6.0, -pi / 2.0};
    sigproc::sine(s, s, 2);
    QVERIFY(std::fabs(s[0] - 0.5) < 1e-15);
    QCOMPARE(s[1], -1.0);
}

// Equal as floats, NaN equal to NaN.
static bool sameValue(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// As sameValue, or within `absolute` and `relative` of b where both are
// finite.
static bool nearValue(float a, float b, double absolute, double relative)
{
    if (sameValue(a, b))
        return true;
    return std::isfinite(a) && std::isfinite(b)
           && std::fabs(double(a) - double(b)) <= absolute + relative * std::fabs(double(b));
}

void TestSigProc::fusedDecibels_data()
{
    QTest::addColumn<float>("floor");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("negatives"); // lines with negative values (only below a normal floor)
    QTest::newRow("spectrum floor, one line") << 1e-17f << 1 << 1000 << false;
    QTest::newRow("spectrum floor, four lines, 16384") << 1e-17f << 4 << 16384 << false;
    QTest::newRow("spectrum floor, 30 lines, short") << 1e-17f << 30 << 37 << false;
    QTest::newRow("no floor, three lines") << 0.0f << 3 << 1000 << true;
    QTest::newRow("subnormal floor, two lines") << 1e-40f << 2 << 300 << true;
}

// powerDecibels and meanDecibels give what the passes they stand for give
// (powerSpectrum and decibels; add, scale and scaledDecibels): value for
// value below a normal floor, within their stated error above it (levels
// for a display: 2e-6 dB and the rounding of the result, a rounding of
// the power). Zeros, subnormal and huge values, +inf and NaN included.
void TestSigProc::fusedDecibels()
{
    QFETCH(float, floor);
    QFETCH(int, lines);
    QFETCH(int, length);
    QFETCH(bool, negatives);
    const std::vector<cpx> x = noise(length, 21);
    std::vector<Kestrova::complex<float>> z(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Levels from about 1e-30 to 1e8.
        const double level = std::pow(10.0, -15.0 + 19.0 * std::fabs(x[size_t(i)].re));
        z[size_t(i)] = {float(level * x[size_t(i)].re), float(level * x[size_t(i)].im)};
    }
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Kestrova::complex<float> special[] = {{0.0f, 0.0f}, {1e-25f, 0.0f}, {1e-40f, 1e-41f}, {inf, 0.0f}, {nan, 1.0f}, {3e19f, 0.0f}};
    for (size_t k = 0; k < std::size(special) && k < z.size(); ++k)
        z[(k * 7) % z.size()] = special[k];

    const size_t count = static_cast<size_t>(length);
    std::vector<float> power(count), db(count), refPower(count), refDb(count);
    sigproc::powerDecibels(z.data(), power.data(), db.data(), 10.0f, floor, length);
    sigproc::powerSpectrum(z.data(), refPower.data(), length);
    sigproc::decibels(refPower.data(), refDb.data(), 10.0f, floor, length);
    const bool levels = floor >= std::numeric_limits<float>::min();
    // The polynomial's error at a factor of 10, and four roundings of the result.
    const double dbAbsolute = levels ? 2.0e-6 : 0.0, dbRelative = levels ? 4.8e-7 : 0.0;
    const double powerRelative = levels ? 1.2e-7 : 0.0;
    for (int i = 0; i < length; ++i) {
        QVERIFY2(nearValue(power[size_t(i)], refPower[size_t(i)], 0.0, powerRelative),
                 qPrintable(QString("%1: %2 against %3").arg(i).arg(power[size_t(i)]).arg(refPower[size_t(i)])));
        QVERIFY2(nearValue(db[size_t(i)], refDb[size_t(i)], dbAbsolute, dbRelative),
                 qPrintable(QString("%1: %2 against %3").arg(i).arg(db[size_t(i)]).arg(refDb[size_t(i)])));
    }

    // Lines of powers: the one above, and others scaled and shifted.
    std::vector<std::vector<float>> data(size_t(lines), refPower);
    std::vector<const float*> pointers;
    for (int f = 0; f < lines; ++f) {
        for (int i = 0; i < length; ++i)
            data[size_t(f)][size_t((i + 13 * f) % length)] = refPower[size_t(i)] * float(1 + f);
        if (negatives && f == lines - 1)
            for (int i = 0; i < length; i += 11)
                data[size_t(f)][size_t(i)] = -1e3f * float(i + 1);
        pointers.push_back(data[size_t(f)].data());
    }
    const float scale = 1.0f / float(lines);
    std::vector<float> mean(count), sum = data[0], ref(count);
    sigproc::meanDecibels(pointers.data(), lines, mean.data(), scale, floor, 10.0f, 0.7f, length);
    for (int f = 1; f < lines; ++f)
        sigproc::add(data[size_t(f)].data(), sum.data(), length);
    sigproc::scale(sum.data(), scale, length);
    sigproc::scaledDecibels(sum.data(), ref.data(), 1.0f, floor, 10.0f, 0.7f, length);
    for (int i = 0; i < length; ++i)
        QVERIFY2(nearValue(mean[size_t(i)], ref[size_t(i)], dbAbsolute, dbRelative),
                 qPrintable(QString("%1: %2 against %3").arg(i).arg(mean[size_t(i)]).arg(ref[size_t(i)])));
}

void TestSigProc::wisdomKeptAcrossRuns()
{
    sigproc::init();
    forgetPlans();
    sigproc::Fft<double> d;
    sigproc::Fft<float> f;
    // A size no other test of this program plans, so its plans are made here.
    QVERIFY(d.init(8192) && f.init(8192));
    QVERIFY(knowsPlans(8192));
    QTemporaryDir dir;
    const QString path = dir.filePath("fft-wisdom.txt");
    QVERIFY(sigproc::saveWisdom(QFile::encodeName(path).toStdString()));
    QVERIFY(readAll(path).startsWith("tarvos2-fft-wisdom 1\nfftw "));
    QVERIFY(!QFile::exists(path + ".new"));
    // As a new start would be: nothing known until the file is read.
    forgetPlans();
    QVERIFY(!knowsPlans(8192));
    QVERIFY(sigproc::loadWisdom(QFile::encodeName(path).toStdString()));
    QVERIFY(knowsPlans(8192));
}

void TestSigProc::badWisdomIgnored_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::newRow("a byte of the plans changed") << QByteArray("byte");
    QTest::newRow("cut short") << QByteArray("short");
    QTest::newRow("another FFTW") << QByteArray("fftw");
    QTest::newRow("another processor") << QByteArray("cpu");
    QTest::newRow("more after the end") << QByteArray("more");
    QTest::newRow("a length past the end") << QByteArray("length");
    QTest::newRow("checksums right, text not FFTW's") << QByteArray("foreign");
    QTest::newRow("empty file") << QByteArray("empty");
    QTest::newRow("no file") << QByteArray("none");
}

void TestSigProc::badWisdomIgnored()
{
    QFETCH(QByteArray, change);
    sigproc::init();
    QTemporaryDir dir;
    const QString good = dir.filePath("good.txt");
    const QString path = dir.filePath("fft-wisdom.txt");
    const std::string name = QFile::encodeName(path).toStdString();
    // A fresh file each row, with plans measured here (the layer keeps its
    // own plans once made, so it would not measure them again). Measuring
    // takes most of a second: the first row's file is kept, and the rows
    // after it start from its plans, loaded and saved again.
    static QByteArray measured;
    forgetPlans();
    if (measured.isEmpty()) {
        QVERIFY(knowsPlans(8192, FFTW_MEASURE));
    } else {
        writeAll(good, measured);
        QVERIFY(!knowsPlans(8192));
        QVERIFY(sigproc::loadWisdom(QFile::encodeName(good).toStdString()));
    }
    QVERIFY(knowsPlans(8192));
    QVERIFY(sigproc::saveWisdom(QFile::encodeName(good).toStdString()));
    if (measured.isEmpty())
        measured = readAll(good);
    QByteArray file = readAll(good);
    QVERIFY(file.size() > 100);
    QList<QByteArray> lines = file.split('\n');
    QVERIFY(lines.size() > 5);
    const int body = file.indexOf("\n(", file.indexOf("\ndouble ")) + 1;
    QVERIFY(body > 0);
    if (change == "byte") {
        const int at = file.indexOf('#', body);
        QVERIFY(at > 0);
        file[at + 2] = file[at + 2] == '1' ? '2' : '1';
    } else if (change == "short") {
        file.chop(10);
    } else if (change == "fftw") {
        file.replace(lines[1], "fftw fftw-0.0.0");
    } else if (change == "cpu") {
        file.replace(lines[2], "cpu 0123456789abcdef");
    } else if (change == "more") {
        file += "x";
    } else if (change == "length") {
        const QByteArray head = file.mid(file.lastIndexOf("\nfloat ") + 1).split('\n').first();
        const QList<QByteArray> words = head.split(' ');
        file.replace(head, "float " + QByteArray::number(words[1].toLongLong() + 10) + " " + words[2]);
    } else if (change == "foreign") {
        const QByteArray text = "(fftw-3.3.10 fftw_wisdom\n(not wisdom at all\n";
        file = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\ndouble " + QByteArray::number(text.size()) + " "
               + checksum(text) + "\n" + text + "float 0 " + checksum("") + "\n";
    } else if (change == "empty") {
        file.clear();
    }
    if (change != "none")
        writeAll(path, file);
    forgetPlans();
    QVERIFY(!sigproc::loadWisdom(name));
    QVERIFY(!knowsPlans(8192));
    // The untouched file is taken, so the changes above are what made the
    // difference.
    QVERIFY(sigproc::loadWisdom(QFile::encodeName(good).toStdString()));
    QVERIFY(knowsPlans(8192));
}

void TestSigProc::wisdomUnwritable()
{
    QTemporaryDir dir;
    QVERIFY(!sigproc::saveWisdom(QFile::encodeName(dir.filePath("no/such/folder/fft-wisdom.txt")).toStdString()));
}

QTEST_APPLESS_MAIN(TestSigProc)
#include "tst_dsp_sigproc.moc"
