// Every kernel compiled once per vector path (VectorClones.h) gives, on
// each path this processor has, what its baseline copy gives for the same
// input: the sigproc vector functions directly, the receive chain's kernels
// through their classes. Lengths around the vector widths (tails), blocks
// off the 64-byte boundary, and spare values behind each block, which no
// copy may write. The copies may differ by their rounding (fused
// multiply-adds where the build allows them), so the tolerances are a few
// roundings of each kernel, far below what a wrong lane or tail gives.
// Also the choice of the path from TARVOS2_VECTOR.

#include "BiQuadFilter.h"
#include "DecimatingFir.h"
#include "FastFirWFM.h"
#include "Heterodyne.h"
#include "Ks_Agc.h"
#include "LmsPredictor.h"
#include "TrackingNotchFilter.h"
#include "Vector.h"
#include "VectorPath.h"
#include "tarvDemodNFM.h"
#include "tarvResampler.h"
#include "tarvRxMeter.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using sigproc::cf32;
using sigproc::cf64;
using sigproc::VectorPath;
using Values = std::vector<double>;

namespace {

// Sixteen values are as many as the widest vector holds in floats. Block fills them at random like
// the rest and appendTo() hands them on with the results, so a write past the end on one path
// shows up as a difference from the baseline in comparePaths().
constexpr int spare = 16; // values behind each block

// How Block sets a value from two doubles and turns it back into doubles for the comparison. This
// general form is for real types: it drops the second part and gives one double for each value.
template <typename T>
struct Parts
{
    static void set(T& v, double re, double) { v = T(re); }
    static void append(const T& v, Values& out) { out.push_back(double(v)); }
};
// The form for complex values gives two doubles for each one, re then im. The value number in a
// failure message therefore counts doubles: for blocks a and b of 8 complex values, a takes 2 * (8
// + 16) = 48 places, and value 50 is the real part of b[1].
template <typename R>
struct Parts<Kestrova::complex<R>>
{
    static void set(Kestrova::complex<R>& v, double re, double im) { v = {R(re), R(im)}; }
    static void append(const Kestrova::complex<R>& v, Values& out)
    {
        out.push_back(double(v.re));
        out.push_back(double(v.im));
    }
};

// n random values of T (parts in low .. high) `offset` elements past a
// 64-byte boundary, and the spare values behind them.
template <typename T>
class Block
{
public:
    // The extra 64 / sizeof(T) elements leave room for the skip to the boundary, which is at most
    // that long. The offset counts elements, not bytes: an offset of 3 is 12 bytes past the
    // boundary for float and 24 for double.
    Block(int n, int offset, unsigned seed, double low = -1.0, double high = 1.0)
        : m_storage(size_t(n + offset + spare) + 64 / sizeof(T)), m_n(n)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(m_storage.data());
        // The distance to the next 64-byte boundary, in elements. For doubles at an address 16
        // past a boundary it is (64 - 16) / 8 = 6. The outer remainder makes it 0 instead of a
        // full 64 bytes when the storage is on a boundary already.
        const size_t skip = ((64 - address % 64) % 64) / sizeof(T);
        m_data = m_storage.data() + skip + size_t(offset);
        // The generator starts from the seed in each block, so every run of a kernel gets the same
        // input whatever the path. Two blocks of one run need different seeds, or they would hold
        // the same numbers.
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> d(low, high);
        for (int i = 0; i < n + spare; ++i) {
            // Drawn in a statement of its own because the order in which function arguments are
            // evaluated is not fixed; with both draws in the call the two parts could change
            // places. Real types use up the second draw as well.
            const double re = d(random);
            Parts<T>::set(m_data[i], re, d(random));
        }
    }
    T* data() { return m_data; }
    T& operator[](int i) { return m_data[i]; }
    // Every value, the spare ones too.
    void appendTo(Values& out) const
    {
        for (int i = 0; i < m_n + spare; ++i)
            Parts<T>::append(m_data[i], out);
    }

private:
    // m_data points into this storage. Moving a Block, as when chainBlock() returns one, keeps the
    // vector's buffer and so the pointer; a copied Block would still point into the buffer of its
    // source.
    std::vector<T> m_storage;
    T* m_data;
    int m_n;
};

// Joins the values of several blocks into one list. The fold over the comma runs from left to
// right, so a given place in the list means the same element on every path.
template <typename... B>
Values valuesOf(const B&... blocks)
{
    Values out;
    (blocks.appendTo(out), ...);
    return out;
}

// With a tolerance of 0 the two values must be equal. With 1e-12, values near 200 may differ by
// 2e-10 and values below 1 by 1e-12.
bool close(double a, double b, double tolerance)
{
    // NaN equals nothing, itself included, so it is handled first: a NaN on both sides counts as
    // agreement, a NaN on one side as a difference.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Needed for infinities too: the difference of two equal infinities is NaN, which would fail
    // the comparison below.
    if (a == b)
        return true;
    return std::fabs(a - b) <= tolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Runs `run` on the baseline and on every other path the processor has;
// appends to `failures` where a path gives other values than the baseline.
// tolerance: relative above 1, absolute below.
void comparePaths(QStringList& failures, const QString& what, const std::function<Values()>& run, double tolerance)
{
    // `run` is called once for each path and must give the same input each time, so it builds its
    // blocks and filters itself from fixed seeds. An object kept outside would carry the state of
    // the baseline run into the next one. Building it inside also means that set-up code and
    // kernel both run on the path under test.
    Values base;
    {
        // The inner block ends the scope of this path before the loop chooses the next one.
        const sigproc::ScopedVectorPath path(VectorPath::Baseline);
        base = run();
    }
    for (VectorPath p : sigproc::vectorPaths()) {
        if (p == VectorPath::Baseline)
            continue;
        Values got;
        {
            const sigproc::ScopedVectorPath path(p);
            got = run();
        }
        // Checked before the values, since the loop below indexes `got` by the length of the
        // baseline's list.
        if (got.size() != base.size()) {
            failures << QString("%1 on %2: %3 values, the baseline %4")
                            .arg(what, sigproc::vectorPathName(p))
                            .arg(got.size())
                            .arg(base.size());
            continue;
        }
        for (size_t i = 0; i < base.size(); ++i)
            if (!close(base[i], got[i], tolerance)) {
                // Seventeen digits tell any two doubles apart, so even a difference in the last
                // place can be read from the message.
                failures << QString("%1 on %2: value %3 is %4, the baseline's %5")
                                .arg(what, sigproc::vectorPathName(p))
                                .arg(i)
                                .arg(got[i], 0, 'g', 17)
                                .arg(base[i], 0, 'g', 17);
                // The first difference is enough for each path; one wrong lane in a long block
                // would otherwise fill the log. The loop over the paths goes on.
                break;
            }
    }
}

// A test signal for the receive chain: a tone with a slow frequency
// swing, a weaker one and noise.
std::vector<COMPLEX> chainSignal(int n, unsigned seed)
{
    // The phase advances by 0.06 to 0.16 radians a sample, and one swing between these takes 2 pi
    // / 0.003, about 2094 samples. Short rows therefore see a nearly steady tone, the row of 4099
    // almost two swings.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<COMPLEX> x(size_t(std::max(n, 0)));
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        phase += 0.11 + 0.05 * std::sin(0.003 * i);
        // Inside braces the parts are evaluated from left to right, so the two noise draws keep
        // their order and the signal is the same for a given seed.
        x[size_t(i)] = {0.4 * std::cos(phase) + 0.1 * std::cos(0.031 * i) + noise(random),
                        0.4 * std::sin(phase) + 0.1 * std::sin(0.031 * i) + noise(random)};
    }
    return x;
}

// The signal in a block at the offset, with its spare values.
Block<COMPLEX> chainBlock(int n, int offset, unsigned seed)
{
    // The constructor fills the whole block with random values and the loop then replaces the
    // first n by the signal, which leaves random numbers in the spare places. The changed seed
    // starts their generator elsewhere than that of the signal's noise.
    Block<COMPLEX> b(n, offset, seed ^ 0x5a5a);
    const std::vector<COMPLEX> x = chainSignal(n, seed);
    for (int i = 0; i < n; ++i)
        b[i] = x[size_t(i)];
    return b;
}

// A test of one row of lengths(): `compare` gets the row's length and
// offset and compares its kernels on every path (comparePaths()) into the
// failures it is given; the test fails with all that they found.
void compareOnRow(const std::function<void(QStringList& failures, int n, int offset)>& compare)
{
    // These read the current row by column name, so each test that comes through here needs a data
    // function with the int columns `n` and `offset`, from lengths() or its own.
    QFETCH(int, n);
    QFETCH(int, offset);
    QStringList failures;
    compare(failures, n, offset);
    // QVERIFY2 returns from this helper, not from the test that called it. A statement after
    // compareOnRow() in a test would still run after a failure, which is why the tests make it
    // their last call.
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
}

// What a kernel of the receive chain makes of `passes` blocks of
// chainBlock() in turn, its state carrying on from one to the next: for
// each block what `step` appends while it runs the kernel on it, then the
// block as the kernel left it.
Values chainPasses(int n, int offset, int passes, const std::function<void(Block<COMPLEX>& x, Values& v)>& step)
{
    // Pass 0 uses seed 1, pass 1 seed 2, so a kernel that takes its history from the wrong place
    // does not find the same samples there by chance. The state lives in the object that `step`
    // refers to; the caller creates it inside the function given to comparePaths().
    Values v;
    for (int pass = 0; pass < passes; ++pass) {
        Block<COMPLEX> x = chainBlock(n, offset, 1 + unsigned(pass));
        step(x, v);
        x.appendTo(v);
    }
    return v;
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name and `_data` at its end.
// Most of these data slots call lengths(), which gives 21 lengths times 3 offsets, 63 rows; each
// row compares one or more kernels on all paths of the processor.
class TestVectorPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choice_data();
    void choice();
    void scopedPath();
    void arithmetic_data() { lengths(); }
    void arithmetic();
    void levels_data() { lengths(); }
    void levels();
    void phaseSteps_data() { lengths(); }
    void phaseSteps();
    void heterodyne_data() { lengths(); }
    void heterodyne();
    void agc_data() { lengths(); }
    void agc();
    void biquadPair_data() { lengths(); }
    void biquadPair();
    void rxMeter_data() { lengths(); }
    void rxMeter();
    void resampler_data() { lengths(); }
    void resampler();
    void nfm_data() { lengths(); }
    void nfm();
    void decimatingFir_data();
    void decimatingFir();
    void lmsPredictor_data() { lengths(); }
    void lmsPredictor();
    void trackingNotch_data() { lengths(); }
    void trackingNotch();
    void fastFir_data() { lengths(); }
    void fastFir();

private:
    // 0, 1, and each side of the widths of a vector (4 and 8 doubles, 8 and
    // 16 floats, two of them in a step), odd and long blocks; on a vector
    // boundary and off it.
    static std::vector<int> lengthsOfRows()
    {
        // The long odd lengths end in a tail whatever the vector width: 257 is 256 + 1 and 4099 is
        // 4096 + 3. The lengths below 4 are all tail for a vector of 4 doubles, and 0 must leave
        // the whole block as it was on the baseline.
        return {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 257, 1000, 4099};
    }
    static void lengths()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("offset");
        for (int n : lengthsOfRows())
            for (int offset : {0, 1, 3})
                QTest::addRow("%d at +%d", n, offset) << n << offset;
    }
};

void TestVectorPaths::initTestCase()
{
    // Printed before the check below, so the log names the paths even when everything is skipped.
    // A skip in initTestCase() leaves out all tests of the class, choice() and scopedPath() too.
    qInfo("vector paths of this processor: %d (best %s); %s", int(sigproc::vectorPaths().size()),
          sigproc::vectorPathName(sigproc::bestVectorPath()), sigproc::vectorPathReport().c_str());
    if (sigproc::vectorPaths().size() < 2)
        QSKIP("this processor runs the baseline copy alone: no other path to compare");
}

void TestVectorPaths::choice_data()
{
    QTest::addColumn<QString>("asked"); // "-": unset
    QTest::addColumn<int>("best");
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("fellBack");
    QTest::addColumn<QString>("report");
    // The processor's best path is a column here and not asked of the machine, so the rows for v4
    // can run on a processor without it. `fellBack` is set where a name was given but could not be
    // followed: "v4" on a best of v3 gives v3 and true, while "v3" on a best of v4 gives v3 and
    // false.
    const int base = int(VectorPath::Baseline), v3 = int(VectorPath::V3), v4 = int(VectorPath::V4);
    QTest::newRow("unset") << "-" << v3 << v3 << false << "vector path v3 (the processor's best)";
    QTest::newRow("empty") << "" << v4 << v4 << false << "vector path v4 (the processor's best)";
    QTest::newRow("baseline") << "baseline" << v4 << base << false
                              << "vector path baseline (TARVOS2_VECTOR; the processor's best is v4)";
    QTest::newRow("v3 of v4") << "v3" << v4 << v3 << false
                              << "vector path v3 (TARVOS2_VECTOR; the processor's best is v4)";
    QTest::newRow("the best itself") << "v3" << v3 << v3 << false
                                     << "vector path v3 (TARVOS2_VECTOR; the processor's best is v3)";
    QTest::newRow("above the processor") << "v4" << v3 << v3 << true
                                         << "vector path v3: TARVOS2_VECTOR=v4 is more than the processor has; "
                                            "its best taken";
    QTest::newRow("baseline processor") << "v3" << base << base << true
                                        << "vector path baseline: TARVOS2_VECTOR=v3 is more than the processor "
                                           "has; its best taken";
    QTest::newRow("unknown") << "avx2" << v3 << v3 << true
                             << "vector path v3: TARVOS2_VECTOR=avx2 is not one of baseline, v3, v4; the "
                                "processor's best taken";
    QTest::newRow("case matters") << "V3" << v4 << v4 << true
                                  << "vector path v4: TARVOS2_VECTOR=V3 is not one of baseline, v3, v4; the "
                                     "processor's best taken";
}

void TestVectorPaths::choice()
{
    QFETCH(QString, asked);
    QFETCH(int, best);
    QFETCH(int, path);
    QFETCH(bool, fellBack);
    QFETCH(QString, report);
    // Holds the bytes that constData() points into during the call. A row of "-" becomes a null
    // pointer instead, as for a variable that is not set.
    const QByteArray text = asked.toUtf8();
    const sigproc::VectorPathChoice c =
        sigproc::vectorPathFor(asked == "-" ? nullptr : text.constData(), VectorPath(best));
    QCOMPARE(int(c.path), path);
    QCOMPARE(c.fellBack, fellBack);
    QCOMPARE(QString::fromStdString(c.report), report);
}

void TestVectorPaths::scopedPath()
{
    // Checks that the scopes nest: each one puts back the path it found, first the inner to p,
    // then the outer to the path from before the test. comparePaths() relies on this to leave no
    // path behind for the next kernel.
    const VectorPath before = sigproc::vectorPath();
    for (VectorPath p : sigproc::vectorPaths()) {
        const sigproc::ScopedVectorPath path(p);
        QCOMPARE(int(sigproc::vectorPath()), int(p));
        {
            // Above what the processor has: its best.
            const sigproc::ScopedVectorPath wider(VectorPath::V4);
            // A path that is too wide is replaced by the best without an error. This is why
            // comparePaths() goes through vectorPaths(): asking for V4 on a lesser processor would
            // compare another path under V4's name.
            QCOMPARE(int(sigproc::vectorPath()), int(sigproc::bestVectorPath()));
        }
        QCOMPARE(int(sigproc::vectorPath()), int(p));
    }
    QCOMPARE(int(sigproc::vectorPath()), int(before));
}

// Products, sums, scalings and conversions: the same arithmetic on every
// path (the library builds them without contraction).
void TestVectorPaths::arithmetic()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        // No tolerance at all: a difference in the last bit fails.
        const auto check = [&](const char* what, auto run) { comparePaths(failures, what, run, 0.0); };
        // src, srcDst (or a, b, dst): the results, the inputs and what lies behind them.
        const auto inPlace = [&](auto src, auto dst, auto f) {
            // `src` and `dst` serve as types alone, through decltype; the blocks a kernel works on
            // are made afresh in each run. Taking them by value drops the const of f0, c32 and the
            // others, so that a and b can be written. Where a kernel uses b alone, a is still
            // compared and must come out the same.
            return [=]() {
                decltype(src) a(n, offset, 1);
                decltype(dst) b(n, offset, 2);
                f(a.data(), b.data());
                return valuesOf(a, b);
            };
        };
        using F = Block<float>;
        using D = Block<double>;
        using C32 = Block<cf32>;
        using C64 = Block<cf64>;
        // Empty blocks that stand for their types in the calls below; their contents are not used.
        const F f0(0, 0, 0);
        const D d0(0, 0, 0);
        const C32 c32(0, 0, 0);
        const C64 c64(0, 0, 0);
        check("mul float", inPlace(f0, f0, [n](auto a, auto b) { sigproc::mul(a, b, n); }));
        check("mul double", inPlace(d0, d0, [n](auto a, auto b) { sigproc::mul(a, b, n); }));
        check("mul cf32", inPlace(c32, c32, [n](auto a, auto b) { sigproc::mul(a, b, n); }));
        check("mul cf64", inPlace(c64, c64, [n](auto a, auto b) { sigproc::mul(a, b, n); }));
        check("mul float by cf32", inPlace(f0, c32, [n](auto a, auto b) { sigproc::mul(a, b, n); }));
        check("mul double by cf64", inPlace(d0, c64, [n](auto a, auto b) { sigproc::mul(a, b, n); }));
        check("add float", inPlace(f0, f0, [n](auto a, auto b) { sigproc::add(a, b, n); }));
        check("add double", inPlace(d0, d0, [n](auto a, auto b) { sigproc::add(a, b, n); }));
        check("add cf32", inPlace(c32, c32, [n](auto a, auto b) { sigproc::add(a, b, n); }));
        check("add cf64", inPlace(c64, c64, [n](auto a, auto b) { sigproc::add(a, b, n); }));
        check("sub float", inPlace(f0, f0, [n](auto a, auto b) { sigproc::sub(a, b, n); }));
        check("sub double", inPlace(d0, d0, [n](auto a, auto b) { sigproc::sub(a, b, n); }));
        check("sub cf32", inPlace(c32, c32, [n](auto a, auto b) { sigproc::sub(a, b, n); }));
        check("sub cf64", inPlace(c64, c64, [n](auto a, auto b) { sigproc::sub(a, b, n); }));
        check("convert double to float", inPlace(d0, f0, [n](auto a, auto b) { sigproc::convert(a, b, n); }));
        check("convert float to double", inPlace(f0, d0, [n](auto a, auto b) { sigproc::convert(a, b, n); }));
        check("convert cf64 to cf32", inPlace(c64, c32, [n](auto a, auto b) { sigproc::convert(a, b, n); }));
        check("convert cf32 to cf64", inPlace(c32, c64, [n](auto a, auto b) { sigproc::convert(a, b, n); }));
        check("convertScaled by a factor",
              inPlace(c64, c32, [n](auto a, auto b) { sigproc::convertScaled(a, 0.3f, b, n); }));
        check("scale float", inPlace(f0, f0, [n](auto, auto b) { sigproc::scale(b, 0.7f, n); }));
        check("scale double", inPlace(d0, d0, [n](auto, auto b) { sigproc::scale(b, 0.7, n); }));
        check("scale cf32", inPlace(c32, c32, [n](auto, auto b) { sigproc::scale(b, 0.7f, n); }));
        check("scale cf64", inPlace(c64, c64, [n](auto, auto b) { sigproc::scale(b, 0.7, n); }));
        check("scale cf32 apart", inPlace(c32, c32, [n](auto a, auto b) { sigproc::scale(a, b, -1.3f, n); }));
        check("scale cf64 apart", inPlace(c64, c64, [n](auto a, auto b) { sigproc::scale(a, b, -1.3, n); }));
        check("addScalar float", inPlace(f0, f0, [n](auto, auto b) { sigproc::addScalar(b, 0.25f, n); }));
        check("addScalar double", inPlace(d0, d0, [n](auto, auto b) { sigproc::addScalar(b, 0.25, n); }));
        // The destination starts out as random numbers with a seed of its own, so an element that
        // one path fails to write keeps its old value and differs from the baseline's result.
        const auto threeBlocks = [&](auto a0, auto b0, auto d0_) {
            return [=]() {
                decltype(a0) a(n, offset, 1);
                decltype(b0) b(n, offset, 2);
                decltype(d0_) d(n, offset, 3);
                sigproc::mul(a.data(), b.data(), d.data(), n);
                return valuesOf(a, b, d);
            };
        };
        check("mul cf32 apart", threeBlocks(c32, c32, c32));
        check("mul cf64 apart", threeBlocks(c64, c64, c64));
        check("mul float by cf32 apart", threeBlocks(f0, c32, c32));
        check("mul double by cf64 apart", threeBlocks(d0, c64, c64));
        check("convertScaled by factors", [&] {
            C64 a(n, offset, 1);
            F w(n, offset, 2);
            C32 d(n, offset, 3);
            sigproc::convertScaled(a.data(), w.data(), d.data(), n);
            return valuesOf(a, w, d);
        });
        check("convertScaledParts", [&] {
            C64 a(n, offset, 1);
            // One weight for each float of the result instead of one for each element: n = 5 takes
            // 10 of them, with the spare ones behind those.
            F w(2 * n, offset, 2);
            C32 d(n, offset, 3);
            sigproc::convertScaledParts(a.data(), w.data(), d.data(), n);
            return valuesOf(a, w, d);
        });
    });
}

// Magnitudes, powers and logarithms, special values among the inputs.
void TestVectorPaths::levels()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        // Puts the special values at 2, 7, 12, 17, 22, 27 and 32, as far as the block reaches;
        // these are seven different lanes of a vector of eight. A block of 9 gets the first two.
        // The imaginary part comes from three places further on, so an infinity meets 1.0 and a
        // zero meets NaN. 1e-310 is subnormal as a double and zero as a float; 1e-40 is subnormal
        // as a float.
        const auto specials = [](auto& block, int n) {
            using T = std::decay_t<decltype(block[0])>;
            const double values[] = {0.0, 1e-310, std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(), 1e-40, 1.0, -2.0};
            for (int k = 0; k < 7 && 5 * k + 2 < n; ++k)
                Parts<T>::set(block[5 * k + 2], values[k], values[(k + 3) % 7]);
        };
        // One block in, `outs` blocks out.
        const auto oneIn = [&](const char* what, auto in0, auto out0, double tolerance, auto f, bool special = true) {
            // Inputs between 0 and 4 keep the logarithms on ordinary values, with the special ones
            // added unless the caller turns them off. Kernels with one output leave c alone, and
            // it is compared all the same.
            comparePaths(failures, what, [=]() {
                decltype(in0) a(n, offset, 1, 0.0, 4.0);
                if (special)
                    specials(a, n);
                decltype(out0) b(n, offset, 2), c(n, offset, 3);
                f(a.data(), b.data(), c.data());
                return valuesOf(a, b, c);
            }, tolerance);
        };
        const Block<float> f0(0, 0, 0);
        const Block<double> d0(0, 0, 0);
        const Block<cf32> c32(0, 0, 0);
        const Block<cf64> c64(0, 0, 0);
        // A float rounding or two; for double a few in the last place.
        const double f = 4e-7, d = 1e-14;
        oneIn("magnitude cf32", c32, f0, f, [n](auto a, auto b, auto) { sigproc::magnitude(a, b, n); });
        oneIn("magnitude cf64", c64, d0, d, [n](auto a, auto b, auto) { sigproc::magnitude(a, b, n); });
        oneIn("powerSpectrum cf32", c32, f0, f, [n](auto a, auto b, auto) { sigproc::powerSpectrum(a, b, n); });
        oneIn("powerSpectrum cf64", c64, d0, d, [n](auto a, auto b, auto) { sigproc::powerSpectrum(a, b, n); });
        oneIn("magnitudePower cf32", c32, f0, f,
              [n](auto a, auto b, auto c) { sigproc::magnitudePower(a, b, c, n); });
        oneIn("magnitudePower cf64", c64, d0, d,
              [n](auto a, auto b, auto c) { sigproc::magnitudePower(a, b, c, n); });
        oneIn("powerDb cf32", c32, f0, f, [n](auto a, auto b, auto) { sigproc::powerDb(a, b, 0.5f, 1e-20f, n); });
        oneIn("powerDb cf64", c64, d0, d, [n](auto a, auto b, auto) { sigproc::powerDb(a, b, 0.5, 1e-20, n); });
        oneIn("log10 float", f0, f0, f, [n](auto a, auto b, auto) { sigproc::log10(a, b, n); });
        oneIn("log10 double", d0, d0, d, [n](auto a, auto b, auto) { sigproc::log10(a, b, n); });
        oneIn("log float", f0, f0, f, [n](auto a, auto b, auto) { sigproc::log(a, b, n); });
        oneIn("log double", d0, d0, d, [n](auto a, auto b, auto) { sigproc::log(a, b, n); });
        oneIn("decibels float", f0, f0, f,
              [n](auto a, auto b, auto) { sigproc::decibels(a, b, 10.0f, 1e-12f, n); });
        oneIn("decibels double", d0, d0, d,
              [n](auto a, auto b, auto) { sigproc::decibels(a, b, 10.0, 1e-12, n); });
        oneIn("scaledDecibels float", f0, f0, f,
              [n](auto a, auto b, auto) { sigproc::scaledDecibels(a, b, 0.25f, 1e-12f, 10.0f, -3.0f, n); });
        oneIn("scaledDecibels double", d0, d0, d,
              [n](auto a, auto b, auto) { sigproc::scaledDecibels(a, b, 0.25, 1e-12, 10.0, -3.0, n); });
        // A floor of 0 is held to the float tolerance with special values in the input; the
        // positive floor below gets the wider one and ordinary powers.
        oneIn("powerDecibels exact", c32, f0, f,
              [n](auto a, auto b, auto c) { sigproc::powerDecibels(a, b, c, 10.0f, 0.0f, n); });
        // Levels for a display: powers fused where the processor can (a float
        // rounding of the power, 2e-6 dB beside it).
        oneIn("powerDecibels levels", c32, f0, 2e-5,
              [n](auto a, auto b, auto c) { sigproc::powerDecibels(a, b, c, 10.0f, 1e-17f, n); }, false);
        // Both forms average three lines, hence the factor 1 / 3. With the floor at 0 the middle
        // line also holds the special values, so they meet ordinary powers from the other two in
        // the mean.
        for (float floor : {0.0f, 1e-17f}) {
            const QString what = floor > 0.0f ? "meanDecibels levels" : "meanDecibels exact";
            comparePaths(failures, what, [=]() {
                Block<float> l0(n, offset, 1, 0.0, 2.0), l1(n, offset, 2, 0.0, 2.0), l2(n, offset, 3, 0.0, 2.0);
                if (floor == 0.0f)
                    specials(l1, n);
                Block<float> out(n, offset, 4);
                const float* lines[] = {l0.data(), l1.data(), l2.data()};
                sigproc::meanDecibels(lines, 3, out.data(), 1.0f / 3.0f, floor, 10.0f, -1.5f, n);
                return valuesOf(l0, l1, l2, out);
            }, floor > 0.0f ? 2e-5 : f);
        }
    });
}

void TestVectorPaths::phaseSteps()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        comparePaths(failures, "phaseSteps", [=]() {
            Block<cf64> a(n, offset, 1);
            // Both places lie inside the block once n is above 9. The zero sample has no phase,
            // and neither has the NaN; the count that phaseSteps() returns is compared along with
            // the steps.
            if (n > 9) {
                a[5] = {0.0, 0.0};
                a[9] = {std::numeric_limits<double>::quiet_NaN(), 1.0};
            }
            Block<double> d(n, offset, 2);
            const int undefined = sigproc::phaseSteps(a.data(), {0.3, -0.2}, d.data(), n);
            Values v = valuesOf(a, d);
            v.push_back(undefined);
            return v;
        }, 1e-15);
    });
}

void TestVectorPaths::heterodyne()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        for (bool apart : {false, true})
            comparePaths(failures, apart ? "Heterodyne into another block" : "Heterodyne in place", [=]() {
                // Both shifts are on, at about -0.0395 and 0.00224 turns a sample. The second pass
                // starts from the phases the first one left. In place it turns samples that are
                // already turned; into another block it starts again from x, which must come out
                // as on the baseline.
                kalyx2::Heterodyne h;
                h.twoTones = true;
                h.setShift(-12345.0, 312500.0);
                h.setShift2(700.0, 312500.0);
                Block<COMPLEX> x(n, offset, 1), y(n, offset, 2);
                for (int pass = 0; pass < 2; ++pass)
                    if (apart)
                        h.apply(x.data(), y.data(), n);
                    else
                        h.apply(x.data(), n);
                return valuesOf(x, y);
            }, 1e-11); // the anchors' turns fused on one path, not on the other
    });
}

void TestVectorPaths::agc()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        comparePaths(failures, "Ks_Agc", [=]() {
            // The peak is taken over the delay line, of n samples here (0.1
            // ms at this rate times 0.03); each time round, its largest
            // sample is the one in the line's last place.
            Kestrova::CppDsp::Ks_Agc<double> agc;
            agc.setAttack(0.1);
            // A length of 0 would make the rate 0, so it is treated as 1.
            agc.setSampleRate(std::max(n, 1) / 0.003);
            agc.setDecay(50.0);
            agc.setMaxGain(90.0);
            // The loop goes by the length the object reports and not by n, and that length is the
            // first value compared.
            const int line = agc.delayLength();
            Values v{double(line)};
            constexpr int block = 37;
            // Three times round the line and at least one block more. As blocks of 37 rarely end
            // together with the line, the line's end falls at changing places within a block.
            for (int at = 0; at < 3 * line + block; at += block) {
                Block<COMPLEX> x(block, offset, unsigned(at), -0.01, 0.01);
                // The large sample falls on the last place of the line and grows each time round:
                // with a line of 16 it is 0.3 at sample 15, 0.4 at 31 and 0.5 at 47, against a
                // noise of 0.01 at most. A peak search that left out its tail would miss it.
                for (int i = 0; i < block; ++i)
                    if ((at + i) % line == line - 1)
                        x[i] = {0.3 + 0.1 * ((at + i) / line), -0.2};
                agc.process(x.data(), block);
                x.appendTo(v);
            }
            return v;
        }, 1e-12);
    });
}

void TestVectorPaths::biquadPair()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        comparePaths(failures, "BiQuadFilter::cascadePair", [=]() {
            constexpr int sections = 5;
            BiQuadFilter first[sections], second[sections];
            BiQuadFilter* a[sections];
            BiQuadFilter* b[sections];
            for (int k = 0; k < sections; ++k) {
                // Both cascades get the same five settings but different signals, so results that
                // changed places between the two would show. The last argument runs 3, 2, 1, 0, -1
                // and so covers both signs and zero.
                for (BiQuadFilter* f : {&first[k], &second[k]}) {
                    f->init(BiQuadFilter::Peak, 0.02 + 0.05 * k, 1.5, 3.0 - k);
                    f->setEnable(true);
                }
                a[k] = &first[k];
                b[k] = &second[k];
            }
            Block<COMPLEX> x(n, offset, 1), y(n, offset, 2);
            BiQuadFilter::cascadePair(a, b, sections, x.data(), y.data(), n);
            // The states carry on into a second block.
            BiQuadFilter::cascadePair(a, b, sections, x.data(), y.data(), n);
            return valuesOf(x, y);
        }, 0.0);
    });
}

void TestVectorPaths::rxMeter()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        // The peak stands far above the 0.1 of the other samples, so a search that skips the first
        // or the last one gives another reading. With n = 1 both cases are the same sample, and
        // with n = 0 no sample is set.
        for (int peakAt : {-1, 0, 1}) { // nowhere, in the first sample, in the last one
            comparePaths(failures, QString("tarvRxMeter, peak %1").arg(peakAt), [=]() {
                tarvRxMeter meter;
                meter.setAveragingAlphaADC(1.0);
                Block<COMPLEX> x(n, offset, 1, -0.1, 0.1);
                if (n > 0 && peakAt >= 0)
                    x[peakAt == 0 ? 0 : n - 1] = {-0.9, 0.7};
                meter.processADC(x.data(), n);
                meter.process(x.data(), n);
                double i = 0.0, q = 0.0, dbm = 0.0, sql = 0.0;
                meter.getAdc(&i, &q);
                meter.getDbm(&dbm);
                meter.getDbmForSql(&sql);
                return Values{i, q, dbm, sql};
            }, 0.0);
        }
    });
}

void TestVectorPaths::resampler()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        comparePaths(failures, "tarvResampler", [=]() {
            tarvResampler r;
            r.init(39062.5, 48000.0);
            Values v;
            for (int pass = 0; pass < 2; ++pass) {
                // What it made of each block, not the block itself.
                Block<COMPLEX> x = chainBlock(n, offset, 1 + unsigned(pass));
                // Asked anew for each pass, as the room for this call's output. The rates are as 1
                // to 1.2288, so 1000 samples make about 1229. Places beyond `made` keep their
                // random values and are compared as well.
                Block<COMPLEX> y(r.outputsFor(n), offset, 3);
                int made = -1;
                r.process(x.data(), y.data(), n, made);
                v.push_back(made);
                y.appendTo(v);
            }
            return v;
        }, 1e-6); // single precision
    });
}

void TestVectorPaths::nfm()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        for (bool whole : {false, true})
            comparePaths(failures, whole ? "tarvDemodNFM::process" : "tarvDemodNFM::demod", [=]() {
                tarvDemodNFM fm;
                fm.setSampleRate(39062.5);
                return chainPasses(n, offset, 2, [&](Block<COMPLEX>& x, Values& v) {
                    // From 41 samples on, a zero lies in the middle: at 31 for n = 63, at 32 for n
                    // = 64. Both the value from demod() and freq() go into the list ahead of the
                    // block.
                    if (n > 40)
                        x[n / 2] = {0.0, 0.0}; // a sample with no phase
                    if (whole)
                        fm.process(x.data(), unsigned(n));
                    else
                        v.push_back(fm.demod(x.data(), unsigned(n)));
                    v.push_back(fm.freq());
                });
            }, 1e-9);
    });
}

void TestVectorPaths::decimatingFir_data()
{
    // Gives 63 rows for the short filter and 15 for the long one. The columns `n` and `offset`
    // carry the names that compareOnRow() fetches.
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("offset");
    // A short filter: the direct sums at every length.
    for (int n : lengthsOfRows())
        for (int offset : {0, 1, 3})
            QTest::addRow("301 taps, %d at +%d", n, offset) << 301 << n << offset;
    // The receiver's filter (1500 taps by 8): calls of its block length and
    // longer take the transforms and their fold; 1000 stays below them, and
    // 4099 is a whole chunk of the filter and then three samples more.
    for (int n : {1000, 1600, 2048, 4096, 4099})
        for (int offset : {0, 1, 3})
            QTest::addRow("1500 taps, %d at +%d", n, offset) << 1500 << n << offset;
}

void TestVectorPaths::decimatingFir()
{
    QFETCH(int, taps);
    compareOnRow([taps](QStringList& failures, int n, int offset) {
        // Each variant is compared with its own baseline; the prepared filter is not held against
        // the unprepared one.
        for (bool prepared : {false, true})
            comparePaths(failures, prepared ? "DecimatingFir, prepared" : "DecimatingFir", [=]() {
                DecimatingFir fir;
                // Seeded inside the run, so all paths get the same random taps.
                std::mt19937 random(7);
                std::uniform_real_distribution<double> d(-0.1, 0.1);
                std::vector<double> h(static_cast<size_t>(taps));
                for (double& t : h)
                    t = d(random);
                fir.setTaps(h);
                fir.setFactor(8);
                if (prepared)
                    fir.prepare(unsigned(n));
                return chainPasses(n, offset, 2, [&](Block<COMPLEX>& x, Values& v) {
                    // The returned count goes first; the whole input block follows, including what
                    // lies beyond the filter's output.
                    v.push_back(fir.process(x.data(), unsigned(n)));
                });
            }, 1e-12);
    });
}

void TestVectorPaths::lmsPredictor()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        // The predictor adapts its weights from its own error, so a rounding in one sample works
        // on in those after it, over 2 * 4099 = 8198 samples in the longest row. The tolerance is
        // wider here than for the fixed filters.
        for (auto output : {LmsPredictor::Output::Prediction, LmsPredictor::Output::Error})
            comparePaths(failures, output == LmsPredictor::Output::Error ? "LmsPredictor error" : "LmsPredictor",
                         [=]() {
                             LmsPredictor lms;
                             lms.setTaps(60);
                             lms.setDelay(16);
                             return chainPasses(n, offset, 2,
                                                [&](Block<COMPLEX>& x, Values&) { lms.run(x.data(), n, output); });
                         },
                         1e-10);
    });
}

void TestVectorPaths::trackingNotch()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        comparePaths(failures, "TrackingNotchFilter", [=]() {
            kalyx2::TrackingNotchFilter notch;
            notch.setSampleRate(39062.5);
            notch.setFrequency(1234.5);
            notch.setWidth(200.0);
            notch.setEnable(true);
            // Called after all the settings and before the first block.
            notch.update();
            return chainPasses(n, offset, 2, [&](Block<COMPLEX>& x, Values&) { notch.process(x.data(), n); });
        }, 0.0);
    });
}

void TestVectorPaths::fastFir()
{
    compareOnRow([](QStringList& failures, int n, int offset) {
        // The signal length is 200 while the calls bring n samples, so the two rarely meet: three
        // passes of 65 bring 195 samples, less than one such length, and three of 257 bring 771,
        // three lengths and 171 more. The count from each call is compared too.
        for (unsigned taps : {150u, 1500u})
            comparePaths(failures, QString("FastFirWFM, %1 taps").arg(taps), [=]() {
                FastFirWFM fir;
                fir.setSignalLength(200);
                fir.init(100.0 / 39062.5, 2900.0 / 39062.5, taps);
                return chainPasses(n, offset, 3, [&](Block<COMPLEX>& x, Values& v) {
                    v.push_back(fir.process(x.data(), unsigned(n)));
                });
            }, 1e-12);
    });
}

QTEST_APPLESS_MAIN(TestVectorPaths)
#include "tst_dsp_vector_paths.moc"
