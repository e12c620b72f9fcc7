// Logarithms and one-pass forms over whole vectors, written as straight-line code (bit
// operations, a division (none for levels) and a short polynomial, special values chosen
// with selects) so that the compiler vectorises the loops. Accuracy against
// the correctly rounded result: within 1e-6 relative for float and 1e-12
// for double (a few units in the last place in both).
#include "Vector.h"

#include "VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace sigproc {

namespace {

template <typename T>
struct Bits;

template <>
struct Bits<float>
{
    using Int = std::int32_t;
    static constexpr int mantissa = 23;
    static constexpr Int exponentMask = 0xff;
    static constexpr Int bias = 127;
    static constexpr Int mantissaMask = (Int(1) << mantissa) - 1;
    static constexpr float denormalScale = 8388608.0f; // 2^23
    static constexpr float smallest = std::numeric_limits<float>::min();
};

template <>
struct Bits<double>
{
    using Int = std::int64_t;
    static constexpr int mantissa = 52;
    static constexpr Int exponentMask = 0x7ff;
    static constexpr Int bias = 1023;
    static constexpr Int mantissaMask = (Int(1) << mantissa) - 1;
    static constexpr double denormalScale = 4503599627370496.0; // 2^52
    static constexpr double smallest = std::numeric_limits<double>::min();
};

// ln(m) for m in [sqrt(1/2), sqrt(2)): 2 atanh(s) with s = (m - 1) / (m + 1),
// |s| <= 0.1716, as 2 s (1 + s^2/3 + s^4/5 + ...).
SIGPROC_INLINE float lnReduced(float m)
{
    const float s = (m - 1.0f) / (m + 1.0f);
    const float z = s * s;
    const float p = 1.0f + z * (1.0f / 3 + z * (1.0f / 5 + z * (1.0f / 7 + z * (1.0f / 9 + z * (1.0f / 11)))));
    return 2.0f * s * p;
}

// ln(m) for levels on a display, without the division: t q(t) with t =
// m - 1 and q a polynomial of degree 6 fitted to ln(1 + t) / t at the
// Chebyshev nodes of the range [sqrt(1/2), sqrt(2)) (near the least largest
// error), within 4.5e-7 of ln(m) (2e-6 dB) as evaluated in float; the
// division of the series above took half of the time of a logarithm.
// Lowest power first.
constexpr double levelPolynomial[7] = {1.000001073e+00, -5.000087619e-01, 3.331356347e-01, -2.492033690e-01,
                                       2.052544355e-01, -1.857383996e-01, 1.165780649e-01};

SIGPROC_INLINE double lnReduced(double m)
{
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double p = 1.0 / 23;
    p = 1.0 / 21 + z * p;
    p = 1.0 / 19 + z * p;
    p = 1.0 / 17 + z * p;
    p = 1.0 / 15 + z * p;
    p = 1.0 / 13 + z * p;
    p = 1.0 / 11 + z * p;
    p = 1.0 / 9 + z * p;
    p = 1.0 / 7 + z * p;
    p = 1.0 / 5 + z * p;
    p = 1.0 / 3 + z * p;
    p = 1.0 + z * p;
    return 2.0 * s * p;
}

// log(x) in the base whose ln(2) is split into hi + lo and whose
// 1/ln(base) is `perLn`: e * ln2 + ln(m) scaled. Zero gives -inf, a
// negative value or NaN gives NaN, +inf stays +inf.
template <typename T>
SIGPROC_INLINE T logOne(T x, T log2Hi, T log2Lo, T perLn)
{
    using B = Bits<T>;
    using Int = typename B::Int;
    const bool tiny = x < B::smallest;
    const T scaled = tiny ? x * B::denormalScale : x;
    Int bits;
    std::memcpy(&bits, &scaled, sizeof bits);
    Int e = ((bits >> B::mantissa) & B::exponentMask) - B::bias - (tiny ? B::mantissa : 0);
    // Mantissa in [1, 2), then folded to [sqrt(1/2), sqrt(2)).
    Int mbits = (bits & B::mantissaMask) | (B::bias << B::mantissa);
    T m;
    std::memcpy(&m, &mbits, sizeof m);
    const bool high = m > T(1.4142135623730951);
    m = high ? m * T(0.5) : m;
    e = high ? e + 1 : e;
    const T fe = static_cast<T>(e);
    T r = fe * log2Hi + (lnReduced(m) * perLn + fe * log2Lo);
    r = x == T(0) ? -std::numeric_limits<T>::infinity() : r;
    r = x == std::numeric_limits<T>::infinity() ? x : r;
    r = (x < T(0) || x != x) ? std::numeric_limits<T>::quiet_NaN() : r;
    return r;
}

// log10(2) and ln(2) split so that e * hi is exact for every exponent.
constexpr double log10_2Hi = 0.30102999566395283; // 0x3FD34413509F7800 (low bits clear)
constexpr float log10_2HiF = 0.301025390625f;       // 12 significant bits
constexpr double ln2Hi = 0.6931471805598903;      // 0x3FE62E42FEFA3800
constexpr float ln2HiF = 0.693115234375f;
constexpr double log10e = 0.43429448190325182765;
constexpr double ln2 = 0.69314718055994530942;
constexpr double log10_2 = 0.30102999566398119521;

// factor * log10(x) + offset as a level of power for a display. The caller
// knows that x is at least the smallest normal value (or +inf or NaN),
// which spares the subnormal scaling and the selects for zero and negative
// values. The mantissa is taken into [sqrt(1/2), sqrt(2)) by integer
// arithmetic alone: the bits of sqrt(1/2) taken from those of x leave the
// exponent of that form in the exponent's field and the mantissa's offset
// from sqrt(1/2) below it, with no compare and select. factor / ln(10) is
// in the polynomial's coefficients, and factor log10(2) is split into hi +
// lo, hi exact times any exponent for the factors of 10 and 20 used.
struct LevelLog
{
    float hi, lo, offset, factor;
    float q[7];

    LevelLog(float scale, float add) : offset(add), factor(scale)
    {
        hi = scale * log10_2HiF;
        lo = float(double(scale) * log10_2 - double(hi));
        for (int k = 0; k < 7; ++k)
            q[k] = float(levelPolynomial[k] * double(scale) * log10e);
    }

    // Positive: factor is above 0, so that factor times +inf or a NaN (a
    // quiet one, as every sum is) is what went in, and the product can go.
    template <bool Positive = false>
    SIGPROC_INLINE float value(float x) const
    {
        constexpr std::int32_t rootHalf = 0x3f3504f3; // sqrt(1/2)
        std::int32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        const std::int32_t shifted = bits - rootHalf;
        const float e = static_cast<float>(shifted >> Bits<float>::mantissa);
        const std::int32_t mbits = (shifted & Bits<float>::mantissaMask) + rootHalf;
        float m;
        std::memcpy(&m, &mbits, sizeof m);
        const float t = m - 1.0f;
        float p = q[6];
        p = q[5] + t * p;
        p = q[4] + t * p;
        p = q[3] + t * p;
        p = q[2] + t * p;
        p = q[1] + t * p;
        p = q[0] + t * p;
        const float r = e * hi + (t * p + (e * lo + offset));
        // +inf and NaN come out as factor times what went in.
        return x < std::numeric_limits<float>::infinity() ? r : (Positive ? x : x * factor);
    }

    SIGPROC_INLINE float operator()(float x) const { return value<false>(x); }
};

template <typename T>
SIGPROC_INLINE void log10T(const T* src, T* dst, int n, T factor, T add)
{
    const T hi = std::is_same<T, float>::value ? T(log10_2HiF) : T(log10_2Hi);
    const T lo = T(log10_2 - double(hi));
    for (int i = 0; i < n; ++i)
        dst[i] = factor * logOne<T>(src[i] + add, hi, lo, T(log10e));
}

template <typename T>
SIGPROC_INLINE void scaledDecibelsT(const T* src, T* dst, T scale, T floor, T factor, T offset, int n)
{
    const T hi = std::is_same<T, float>::value ? T(log10_2HiF) : T(log10_2Hi);
    const T lo = T(log10_2 - double(hi));
    for (int i = 0; i < n; ++i)
        dst[i] = factor * logOne<T>(src[i] * scale + floor, hi, lo, T(log10e)) + offset;
}

template <typename T>
SIGPROC_INLINE void lnT(const T* src, T* dst, int n)
{
    const T hi = std::is_same<T, float>::value ? T(ln2HiF) : T(ln2Hi);
    const T lo = T(ln2 - double(hi));
    for (int i = 0; i < n; ++i)
        dst[i] = logOne<T>(src[i], hi, lo, T(1));
}

template <typename T>
SIGPROC_INLINE void magnitudePowerT(const Kestrova::complex<T>* __restrict src, T* __restrict magnitude, T* __restrict power,
                     int n)
{
    for (int i = 0; i < n; ++i) {
        const T p = src[i].re * src[i].re + src[i].im * src[i].im;
        power[i] = p;
        magnitude[i] = std::sqrt(p);
    }
}

template <typename T>
SIGPROC_INLINE void powerDbT(const Kestrova::complex<T>* __restrict src, T* __restrict dst, T scale, T floor, int n)
{
    const T hi = std::is_same<T, float>::value ? T(log10_2HiF) : T(log10_2Hi);
    const T lo = T(log10_2 - double(hi));
    for (int i = 0; i < n; ++i) {
        const T p = (src[i].re * src[i].re + src[i].im * src[i].im) * scale + floor;
        dst[i] = T(10) * logOne<T>(p, hi, lo, T(log10e));
    }
}

// The library keeps fused multiply-adds off, so that every copy of a loop
// gives the same values; the levels for a display may take them (GCC
// contracts a * b + c only when told, clang follows the build's setting).
#if defined(__GNUC__) && !defined(__clang__)
#define SIGPROC_LEVEL_FUSED __attribute__((optimize("fp-contract=fast")))
#else
#define SIGPROC_LEVEL_FUSED
#endif

// A vector of floats of so many bytes (an attribute's size that depends on
// a template's argument is not taken).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <int Bytes>
struct FloatVector;
template <>
struct FloatVector<16>
{
    typedef float Type __attribute__((vector_size(16)));
};
template <>
struct FloatVector<32>
{
    typedef float Type __attribute__((vector_size(32)));
};
template <>
struct FloatVector<64>
{
    typedef float Type __attribute__((vector_size(64)));
};
#pragma GCC diagnostic pop

// The width in bytes of the vectors that hold the sums in each copy: the
// widest registers of its processors, 64 bytes with AVX-512 (x86-64-v4), 32
// with AVX2 (v3), 16 on the baseline; a vector wider than the registers is
// kept on the stack.
template <int Path>
constexpr int sumBytes()
{
    return Path == 2 ? 64 : Path == 1 ? 32 : 16;
}

// Exact: with logOne in full, value for value as powerSpectrum and
// decibels; otherwise levels for a display (see LevelLog).
template <bool Exact>
SIGPROC_INLINE void powerDecibelsT(const Kestrova::complex<float>* __restrict src, float* __restrict power,
                                   float* __restrict db, float factor, float floor, int n)
{
    const float hi = log10_2HiF;
    const float lo = float(log10_2 - double(hi));
    const LevelLog level(factor, 0.0f);
    for (int i = 0; i < n; ++i) {
        const float p = src[i].re * src[i].re + src[i].im * src[i].im;
        power[i] = p;
        db[i] = Exact ? factor * logOne<float>(p + floor, hi, lo, float(log10e)) : level(p + floor);
    }
}

template <typename T>
SIGPROC_INLINE void mulRealT(const T* __restrict a, const Kestrova::complex<T>* __restrict b, Kestrova::complex<T>* __restrict dst,
              int n)
{
    for (int i = 0; i < n; ++i) {
        dst[i].re = a[i] * b[i].re;
        dst[i].im = a[i] * b[i].im;
    }
}

template <typename T>
SIGPROC_INLINE void scaleCopyT(const T* __restrict src, T* __restrict dst, T factor, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * factor;
}

} // namespace

SIGPROC_KERNEL(void, mul, (const float* a, const cf32* b, cf32* dst, int n), (a, b, dst, n)) { mulRealT(a, b, dst, n); }
SIGPROC_KERNEL(void, mul, (const double* a, const cf64* b, cf64* dst, int n), (a, b, dst, n))
{
    mulRealT(a, b, dst, n);
}
SIGPROC_KERNEL(void, scale, (const cf32* src, cf32* dst, float factor, int n), (src, dst, factor, n))
{
    scaleCopyT(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst), factor, 2 * n);
}
SIGPROC_KERNEL(void, scale, (const cf64* src, cf64* dst, double factor, int n), (src, dst, factor, n))
{
    scaleCopyT(reinterpret_cast<const double*>(src), reinterpret_cast<double*>(dst), factor, 2 * n);
}

SIGPROC_KERNEL(void, log10, (const float* src, float* dst, int n), (src, dst, n)) { log10T(src, dst, n, 1.0f, 0.0f); }
SIGPROC_KERNEL(void, log10, (const double* src, double* dst, int n), (src, dst, n)) { log10T(src, dst, n, 1.0, 0.0); }
SIGPROC_KERNEL(void, log, (const float* src, float* dst, int n), (src, dst, n)) { lnT(src, dst, n); }
SIGPROC_KERNEL(void, log, (const double* src, double* dst, int n), (src, dst, n)) { lnT(src, dst, n); }
SIGPROC_KERNEL(void, decibels,
               (const float* src, float* dst, float factor, float floor, int n), (src, dst, factor, floor, n))
{
    log10T(src, dst, n, factor, floor);
}
SIGPROC_KERNEL(void, decibels,
               (const double* src, double* dst, double factor, double floor, int n), (src, dst, factor, floor, n))
{
    log10T(src, dst, n, factor, floor);
}
SIGPROC_KERNEL(void, magnitudePower,
               (const cf32* src, float* magnitude, float* power, int n), (src, magnitude, power, n))
{
    magnitudePowerT(src, magnitude, power, n);
}
SIGPROC_KERNEL(void, magnitudePower,
               (const cf64* src, double* magnitude, double* power, int n), (src, magnitude, power, n))
{
    magnitudePowerT(src, magnitude, power, n);
}
SIGPROC_KERNEL(void, powerDb,
               (const cf32* src, float* dst, float scale, float floor, int n), (src, dst, scale, floor, n))
{
    powerDbT(src, dst, scale, floor, n);
}
SIGPROC_KERNEL(void, powerDb,
               (const cf64* src, double* dst, double scale, double floor, int n), (src, dst, scale, floor, n))
{
    powerDbT(src, dst, scale, floor, n);
}

SIGPROC_KERNEL(void, scaledDecibels,
               (const float* src, float* dst, float scale, float floor, float factor, float offset, int n),
               (src, dst, scale, floor, factor, offset, n))
{
    scaledDecibelsT(src, dst, scale, floor, factor, offset, n);
}
SIGPROC_KERNEL(void, scaledDecibels,
               (const double* src, double* dst, double scale, double floor, double factor, double offset, int n),
               (src, dst, scale, floor, factor, offset, n))
{
    scaledDecibelsT(src, dst, scale, floor, factor, offset, n);
}

namespace {

// powerDecibelsT<false> for AVX2: the compiler parts the real and the
// imaginary parts of a vector of samples with six lane-crossing shuffles;
// three do (two in-lane ones, whose order of the bins the third puts
// back). The powers go out first, a piece at a time, and the levels are
// made from them as they lie in the first-level cache: the same arithmetic,
// value for value.
SIGPROC_INLINE void powerLevels8(const Kestrova::complex<float>* __restrict src, float* __restrict power,
                                 float* __restrict db, float factor, float floor, int n)
{
    using Floats = FloatVector<32>::Type;
#if !defined(__clang__)
    using Ints = int __attribute__((vector_size(32)));
#endif
    const LevelLog level(factor, 0.0f);
    constexpr int piece = 1024;
    const float* from = reinterpret_cast<const float*>(src);
    for (int at = 0; at < n; at += piece) {
        const int len = std::min(piece, n - at);
        int i = 0;
        for (; i + 8 <= len; i += 8) {
            Floats a, b;
            std::memcpy(&a, from + 2 * (at + i), sizeof a);
            std::memcpy(&b, from + 2 * (at + i) + 8, sizeof b);
            // Bins 0 1 4 5 2 3 6 7.
#if defined(__clang__)
            const Floats re = __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14);
            const Floats im = __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
            const Floats mixed = re * re + im * im;
            const Floats p = __builtin_shufflevector(mixed, mixed, 0, 1, 4, 5, 2, 3, 6, 7);
#else
            const Floats re = __builtin_shuffle(a, b, Ints{0, 2, 8, 10, 4, 6, 12, 14});
            const Floats im = __builtin_shuffle(a, b, Ints{1, 3, 9, 11, 5, 7, 13, 15});
            const Floats mixed = re * re + im * im;
            const Floats p = __builtin_shuffle(mixed, Ints{0, 1, 4, 5, 2, 3, 6, 7});
#endif
            std::memcpy(power + at + i, &p, sizeof p);
        }
        for (; i < len; ++i) {
            const Kestrova::complex<float> x = src[at + i];
            power[at + i] = x.re * x.re + x.im * x.im;
        }
        const float* __restrict made = power + at;
        float* __restrict out = db + at;
        if (factor > 0.0f)
            for (int k = 0; k < len; ++k)
                out[k] = level.value<true>(made[k] + floor);
        else
            for (int k = 0; k < len; ++k)
                out[k] = level(made[k] + floor);
    }
}

SIGPROC_KERNEL_WITH(SIGPROC_LEVEL_FUSED, void, powerLevels,
                    (const cf32* src, float* power, float* db, float factor, float floor, int n),
                    (src, power, db, factor, floor, n))
{
    if constexpr (Path == 1)
        powerLevels8(src, power, db, factor, floor, n);
    else
        powerDecibelsT<false>(src, power, db, factor, floor, n);
}

} // namespace

SIGPROC_KERNEL(void, powerDecibels,
               (const cf32* src, float* power, float* db, float factor, float floor, int n),
               (src, power, db, factor, floor, n))
{
    // A floor of at least the smallest normal value keeps every argument
    // there (a power is never negative): levels for a display.
    if (floor >= Bits<float>::smallest) {
        powerLevels(src, power, db, factor, floor, n);
        return;
    }
    powerDecibelsT<true>(src, power, db, factor, floor, n);
}

namespace {

// One block of meanDecibels: len values from `at` on (Level: see LevelLog).
// Bytes: the width of the vectors that hold the sums (see sumBytes).
template <int Len, bool Level, int Bytes>
SIGPROC_INLINE void meanDecibelsBlock(const float* const* lines, int count, float* dst, float scale, float floor,
                                      float factor, float offset, int at, int len)
{
    const float hi = log10_2HiF;
    const float lo = float(log10_2 - double(hi));
    const int m = Len > 0 ? Len : len;
    alignas(64) float sum[Len > 0 ? Len : 256];
    // Sixteen values at a time, summed over all the lines in registers and
    // stored once (a pass over the sum per line took as long as the
    // logarithms), written out: left to the compiler the loop over the
    // lines and the one over the bins are not vectorised. The order of the
    // additions is that of the lines, as in one pass per line.
    // The lines have only a float's alignment: loaded through memcpy.
    // Sixteen floats are one vector of AVX-512, two of AVX2: a vector wider
    // than the registers goes through the stack at every addition.
    using Floats = typename FloatVector<Bytes>::Type;
    constexpr int per = Bytes / int(sizeof(float));
    constexpr int parts = 16 / per;
    static_assert(sizeof(Floats) == Bytes && parts * per == 16, "sixteen values a step");
    int i = 0;
    for (; i + 16 <= m; i += 16) {
        Floats v[parts];
        for (int k = 0; k < parts; ++k)
            std::memcpy(&v[k], lines[0] + at + i + k * per, sizeof v[k]);
        for (int f = 1; f < count; ++f) {
            const float* line = lines[f] + at + i;
            for (int k = 0; k < parts; ++k) {
                Floats w;
                std::memcpy(&w, line + k * per, sizeof w);
                v[k] += w;
            }
        }
        for (int k = 0; k < parts; ++k)
            std::memcpy(sum + i + k * per, &v[k], sizeof v[k]);
    }
    for (; i < m; ++i) {
        float v = lines[0][at + i];
        for (int f = 1; f < count; ++f)
            v += lines[f][at + i];
        sum[i] = v;
    }
    float* __restrict out = dst + at;
    if (Level) {
        const LevelLog level(factor, offset);
        // The AVX2 form spares the product for +inf and NaN (see LevelLog).
        if (Bytes == 32 && factor > 0.0f)
            for (int i = 0; i < m; ++i)
                out[i] = level.value<true>(sum[i] * scale + floor);
        else
            for (int i = 0; i < m; ++i)
                out[i] = level(sum[i] * scale + floor);
    } else
        for (int i = 0; i < m; ++i)
            out[i] = factor * logOne<float>(sum[i] * scale + floor, hi, lo, float(log10e)) + offset;
}

template <bool Level, int Bytes>
SIGPROC_INLINE void meanDecibelsT(const float* const* lines, int count, float* dst, float scale, float floor,
                                  float factor, float offset, int n)
{
    constexpr int block = 256;
    int at = 0;
    for (; at + block <= n; at += block)
        meanDecibelsBlock<block, Level, Bytes>(lines, count, dst, scale, floor, factor, offset, at, block);
    if (at < n)
        meanDecibelsBlock<0, Level, Bytes>(lines, count, dst, scale, floor, factor, offset, at, n - at);
}

template <bool Level, int Path>
SIGPROC_INLINE void meanDecibelsAny(const float* const* lines, int count, float* dst, float scale, float floor,
                                    float factor, float offset, int n)
{
    meanDecibelsT<Level, sumBytes<Path>()>(lines, count, dst, scale, floor, factor, offset, n);
}

} // namespace

namespace {

SIGPROC_KERNEL_WITH(SIGPROC_LEVEL_FUSED, void, meanLevels,
                    (const float* const* lines, int count, float* dst, float scale, float floor, float factor,
                     float offset, int n), (lines, count, dst, scale, floor, factor, offset, n))
{
    meanDecibelsAny<true, Path>(lines, count, dst, scale, floor, factor, offset, n);
}

} // namespace

// The sum of a block of bins stays in the first-level cache on its way to
// the logarithm.
SIGPROC_KERNEL(void, meanDecibels,
               (const float* const* lines, int count, float* dst, float scale, float floor, float factor, float offset,
                int n), (lines, count, dst, scale, floor, factor, offset, n))
{
    // Power lines are never negative: with a floor of at least the smallest
    // normal value, so is every argument of the logarithm; levels for a
    // display.
    if (floor >= Bits<float>::smallest && scale >= 0.0f) {
        meanLevels(lines, count, dst, scale, floor, factor, offset, n);
        return;
    }
    meanDecibelsAny<false, Path>(lines, count, dst, scale, floor, factor, offset, n);
}

} // namespace sigproc
