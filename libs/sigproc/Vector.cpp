/*
 * Element-by-element arithmetic, reductions and conversions on arrays of float, double and their
 * complex pairs. The templates in the unnamed namespace hold most of the loops; the overloads
 * after them pick the element type and, where real and imaginary parts are treated alike, pass a
 * complex array on as 2 n reals. Nothing is allocated and no state is kept between calls. A count
 * of zero or less leaves the output untouched, and the reductions then return 0. Which arrays may
 * overlap differs from routine to routine and follows from the __restrict marks on the templates.
 */
#include "Vector.h"

#include "VectorClones.h"

#include <cmath>
#include <cstring>

namespace sigproc {

namespace {

// The value is taken as a copy, so it may come from an element of dst itself.
template <typename T>
void fillT(T* dst, T value, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = value;
}

// The arrays must not overlap, as memcpy requires; moveT is the one for shifts within an array.
// The test on n keeps a negative count from turning into a huge size_t.
template <typename T>
void copyT(const T* src, T* dst, int n)
{
    if (n > 0)
        std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(T));
}

// Works as if through a temporary copy, so src and dst may overlap in either direction, as when
// the tail of a buffer is shifted to its front.
template <typename T>
void moveT(const T* src, T* dst, int n)
{
    if (n > 0)
        std::memmove(dst, src, static_cast<std::size_t>(n) * sizeof(T));
}

// __restrict promises that the two arrays are separate, which spares the vectorised loop an
// overlap check. Squaring an array by passing it twice would break that promise; the complex
// products below do allow it.
template <typename T>
SIGPROC_INLINE void mulRealT(const T* __restrict src, T* __restrict srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] *= src[i];
}

// The complex products a vector of parts at a time. From the plain loop
// GCC's vectoriser makes fused multiply-add-subtracts in the wide copies,
// whatever -ffp-contract says; spelt out as two vector products and a sum
// with the signs of one turned (exact), every part rounds as
// a.re b.re - a.im b.im and a.re b.im + a.im b.re do term by term, the same
// in every copy.
// The vector helpers are always inlined into the wide copies, so the ABI
// note for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
template <typename T>
struct PartLanes;

// One 64-byte vector holds 4 complex doubles as re, im, re, im and so on. res copies each real
// part over its pair, ims each imaginary part, and swapped exchanges the two. signs turns the real
// lanes only, where the product has its minus.
template <>
struct PartLanes<double>
{
    typedef double V __attribute__((vector_size(64)));
    // __builtin_shuffle wants an integer mask with as many lanes as V and lanes of the same width,
    // hence long long beside double and int beside float.
    typedef long long Index __attribute__((vector_size(64)));
    static constexpr int complexes = 4;
#if defined(__clang__)
    // Clang takes the lane numbers as constant arguments instead of a mask vector. Both branches
    // must list the same lanes.
    static SIGPROC_INLINE V res(V v) { return __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6); }
    static SIGPROC_INLINE V ims(V v) { return __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7); }
    static SIGPROC_INLINE V swapped(V v) { return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6); }
#else
    static SIGPROC_INLINE V res(V v) { return __builtin_shuffle(v, Index{0, 0, 2, 2, 4, 4, 6, 6}); }
    static SIGPROC_INLINE V ims(V v) { return __builtin_shuffle(v, Index{1, 1, 3, 3, 5, 5, 7, 7}); }
    static SIGPROC_INLINE V swapped(V v) { return __builtin_shuffle(v, Index{1, 0, 3, 2, 5, 4, 7, 6}); }
#endif
    static SIGPROC_INLINE V signs() { return V{-1, 1, -1, 1, -1, 1, -1, 1}; }
};

// The same layout with 8 complex floats to a vector; complexes always equals 64 / sizeof(complex
// value), which is what bounds the copies in complexProducts.
template <>
struct PartLanes<float>
{
    typedef float V __attribute__((vector_size(64)));
    typedef int Index __attribute__((vector_size(64)));
    static constexpr int complexes = 8;
#if defined(__clang__)
    static SIGPROC_INLINE V res(V v)
    {
        return __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14);
    }
    static SIGPROC_INLINE V ims(V v)
    {
        return __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15);
    }
    static SIGPROC_INLINE V swapped(V v)
    {
        return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    }
#else
    static SIGPROC_INLINE V res(V v)
    {
        return __builtin_shuffle(v, Index{0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14});
    }
    static SIGPROC_INLINE V ims(V v)
    {
        return __builtin_shuffle(v, Index{1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15});
    }
    static SIGPROC_INLINE V swapped(V v)
    {
        return __builtin_shuffle(v, Index{1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14});
    }
#endif
    static SIGPROC_INLINE V signs() { return V{-1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1}; }
};

// dst = a b for `count` complex values (at most a vector's worth); dst may
// be a or b.
template <typename T>
SIGPROC_INLINE void complexProducts(const Kestrova::complex<T>* a, const Kestrova::complex<T>* b,
                                    Kestrova::complex<T>* dst, int count)
{
    using L = PartLanes<T>;
    // Zeroed first, so that with a short count the lanes past the data hold 0 and not
    // indeterminate values. memcpy loads from any alignment; a count above PartLanes<T>::complexes
    // would run past the vectors.
    typename L::V x{}, y{};
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(Kestrova::complex<T>);
    std::memcpy(&x, a, bytes);
    std::memcpy(&y, b, bytes);
    // For (1 + 2j)(3 + 4j): p = (1, 2) * (3, 3) = (3, 6), q = (2, 1) * (4, 4) = (8, 4), and p +
    // (-8, 4) gives (-5, 10).
    const typename L::V p = x * L::res(y);
    const typename L::V q = L::swapped(x) * L::ims(y);
    const typename L::V product = p + q * L::signs();
    // The store comes after both loads, which is what lets dst be a or b. Only the count's own
    // bytes are written, so nothing past the end of a short tail is touched.
    std::memcpy(dst, &product, bytes);
}

// For n = 10 doubles this runs two full vectors and a tail of 2. The tail goes through the same
// products, so a value's rounding does not depend on its place in the array. dst must start
// exactly at a or b or be clear of both: shifted by a few elements, one step would overwrite
// inputs of the next.
template <typename T>
SIGPROC_INLINE void mulComplexOutT(const Kestrova::complex<T>* a, const Kestrova::complex<T>* b,
                                   Kestrova::complex<T>* dst, int n)
{
    constexpr int step = PartLanes<T>::complexes;
    int i = 0;
    for (; i + step <= n; i += step)
        complexProducts(a + i, b + i, dst + i, step);
    if (i < n)
        complexProducts(a + i, b + i, dst + i, n - i);
}

// srcDst is both first factor and result. src may be the same array too, which squares it.
template <typename T>
SIGPROC_INLINE void mulComplexT(const Kestrova::complex<T>* src, Kestrova::complex<T>* srcDst, int n)
{
    mulComplexOutT(srcDst, src, srcDst, n);
}

// One real factor serves both parts of a complex value, so src holds n values, not 2 n.
template <typename T>
SIGPROC_INLINE void mulByRealT(const T* __restrict src, Kestrova::complex<T>* __restrict srcDst, int n)
{
    for (int i = 0; i < n; ++i) {
        srcDst[i].re *= src[i];
        srcDst[i].im *= src[i];
    }
}

// Used for complex arrays as well, with 2 n parts, since a real factor treats both parts alike.
template <typename T>
SIGPROC_INLINE void scaleT(T* srcDst, T factor, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] *= factor;
}

template <typename T>
SIGPROC_INLINE void addT(const T* __restrict src, T* __restrict srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += src[i];
}

template <typename T>
SIGPROC_INLINE void subT(const T* __restrict src, T* __restrict srcDst, int n)
{
    for (int i = 0; i < n; ++i)
        srcDst[i] -= src[i];
}

// The reduction allows one partial sum per vector lane, added together at the end, so the last
// bits can differ from a left-to-right sum. The total has the type of the elements: a float total
// of 16777216 no longer changes when 1 is added.
template <typename T>
T sumT(const T* src, int n)
{
    T s = 0;
#pragma omp simd reduction(+ : s)
    for (int i = 0; i < n; ++i)
        s += src[i];
    return s;
}

// Starts from the first element, not from 0, so that {-3, -1, -2} gives -1. An empty array gives
// 0, which a caller cannot tell from a real maximum of 0.
template <typename T>
T maxT(const T* src, int n)
{
    if (n < 1)
        return 0;
    T m = src[0];
#pragma omp simd reduction(max : m)
    for (int i = 1; i < n; ++i)
        m = src[i] > m ? src[i] : m;
    return m;
}

// As maxT with the comparison turned: starting from 0 would hide the minimum of an array of
// positive values.
template <typename T>
T minT(const T* src, int n)
{
    if (n < 1)
        return 0;
    T m = src[0];
#pragma omp simd reduction(min : m)
    for (int i = 1; i < n; ++i)
        m = src[i] < m ? src[i] : m;
    return m;
}

// 0 is a correct start here because no absolute value lies below it, so an empty array needs no
// test of its own. A NaN compares false and is passed over.
template <typename T>
T maxAbsT(const T* src, int n)
{
    T m = 0;
#pragma omp simd reduction(max : m)
    for (int i = 0; i < n; ++i) {
        const T a = std::fabs(src[i]);
        m = a > m ? a : m;
    }
    return m;
}

// Both arrays are only read, so despite __restrict a and b may be the same one: dot(x, x, n) is
// the sum of squares. The order of addition is as free as in sumT.
template <typename T>
T dotT(const T* __restrict a, const T* __restrict b, int n)
{
    T s = 0;
#pragma omp simd reduction(+ : s)
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

// Source and destination elements differ in size, so a conversion in place is ruled out. Going to
// float rounds each value to the nearest one.
template <typename S, typename D>
SIGPROC_INLINE void convertT(const S* __restrict src, D* __restrict dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<D>(src[i]);
}

// Each part is narrowed to T first and multiplied afterwards, in T. Multiplying in double and
// narrowing last would round differently; the other convertScaled routines keep the same order, so
// equal factors give equal results.
template <typename T>
SIGPROC_INLINE void convertScaledT(const Kestrova::complex<double>* __restrict src, const T* __restrict factors,
                                   Kestrova::complex<T>* __restrict dst, int n)
{
    for (int i = 0; i < n; ++i) {
        dst[i].re = static_cast<T>(src[i].re) * factors[i];
        dst[i].im = static_cast<T>(src[i].im) * factors[i];
    }
}

// All three arrays must be separate: writing re over the start of src would destroy parts not yet
// read.
template <typename T>
void splitT(const Kestrova::complex<T>* __restrict src, T* __restrict re, T* __restrict im, int n)
{
    for (int i = 0; i < n; ++i) {
        re[i] = src[i].re;
        im[i] = src[i].im;
    }
}

template <typename T>
void joinT(const T* __restrict re, const T* __restrict im, Kestrova::complex<T>* __restrict dst, int n)
{
    for (int i = 0; i < n; ++i) {
        dst[i].re = re[i];
        dst[i].im = im[i];
    }
}

// The squares are formed in T without rescaling, so they must fit its range: with float, two equal
// parts above about 1.3e19 already give infinity, although the magnitude itself would fit.
template <typename T>
SIGPROC_INLINE void magnitudeT(const Kestrova::complex<T>* __restrict src, T* __restrict dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::sqrt(src[i].re * src[i].re + src[i].im * src[i].im);
}

// Radians from -pi to pi, with the imaginary part as the first argument: 0 + 1j gives pi / 2.
template <typename T>
void phaseT(const Kestrova::complex<T>* __restrict src, T* __restrict dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::atan2(src[i].im, src[i].re);
}

// The square of what magnitudeT gives, without the root: 3 + 4j gives 25, not 5.
template <typename T>
SIGPROC_INLINE void powerT(const Kestrova::complex<T>* __restrict src, T* __restrict dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i].re * src[i].re + src[i].im * src[i].im;
}

// Without __restrict, so src and dst may be the same array.
template <typename T>
void sineT(const T* src, T* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = std::sin(src[i]);
}

} // namespace

void fill(float* dst, float value, int n) { fillT(dst, value, n); }
void fill(double* dst, double value, int n) { fillT(dst, value, n); }
void fill(cf32* dst, cf32 value, int n) { fillT(dst, value, n); }
void fill(cf64* dst, cf64 value, int n) { fillT(dst, value, n); }
void zero(float* dst, int n) { fillT(dst, 0.0f, n); }
void zero(double* dst, int n) { fillT(dst, 0.0, n); }
void zero(cf32* dst, int n) { fillT(dst, cf32{0.0f, 0.0f}, n); }
void zero(cf64* dst, int n) { fillT(dst, cf64{0.0, 0.0}, n); }
void copy(const float* src, float* dst, int n) { copyT(src, dst, n); }
void copy(const double* src, double* dst, int n) { copyT(src, dst, n); }
void copy(const cf32* src, cf32* dst, int n) { copyT(src, dst, n); }
void copy(const cf64* src, cf64* dst, int n) { copyT(src, dst, n); }
void move(const float* src, float* dst, int n) { moveT(src, dst, n); }
void move(const double* src, double* dst, int n) { moveT(src, dst, n); }
void move(const cf32* src, cf32* dst, int n) { moveT(src, dst, n); }
void move(const cf64* src, cf64* dst, int n) { moveT(src, dst, n); }

// The second list in parentheses repeats the parameter names of the first in the same order; a
// changed parameter has to be changed in both.
SIGPROC_KERNEL(void, mul, (const float* src, float* srcDst, int n), (src, srcDst, n)) { mulRealT(src, srcDst, n); }
SIGPROC_KERNEL(void, mul, (const double* src, double* srcDst, int n), (src, srcDst, n)) { mulRealT(src, srcDst, n); }
SIGPROC_KERNEL(void, mul, (const cf32* src, cf32* srcDst, int n), (src, srcDst, n)) { mulComplexT(src, srcDst, n); }
SIGPROC_KERNEL(void, mul, (const cf64* src, cf64* srcDst, int n), (src, srcDst, n)) { mulComplexT(src, srcDst, n); }
SIGPROC_KERNEL(void, mul, (const float* src, cf32* srcDst, int n), (src, srcDst, n)) { mulByRealT(src, srcDst, n); }
SIGPROC_KERNEL(void, mul, (const double* src, cf64* srcDst, int n), (src, srcDst, n)) { mulByRealT(src, srcDst, n); }
// The form with a separate result, which may still be one of the factors.
SIGPROC_KERNEL(void, mul, (const cf32* a, const cf32* b, cf32* dst, int n), (a, b, dst, n))
{
    mulComplexOutT(a, b, dst, n);
}
SIGPROC_KERNEL(void, mul, (const cf64* a, const cf64* b, cf64* dst, int n), (a, b, dst, n))
{
    mulComplexOutT(a, b, dst, n);
}
SIGPROC_KERNEL(void, scale, (float* srcDst, float factor, int n), (srcDst, factor, n)) { scaleT(srcDst, factor, n); }
SIGPROC_KERNEL(void, scale, (double* srcDst, double factor, int n), (srcDst, factor, n)) { scaleT(srcDst, factor, n); }
SIGPROC_KERNEL(void, scale, (cf32* srcDst, float factor, int n), (srcDst, factor, n))
{
    // Reads the complex values as re, im, re, im, which relies on the type being two floats
    // without padding. 2 * n must fit an int, so n may be at most 1073741823; the same holds for
    // every call here that passes 2 * n.
    scaleT(reinterpret_cast<float*>(srcDst), factor, 2 * n);
}
SIGPROC_KERNEL(void, scale, (cf64* srcDst, double factor, int n), (srcDst, factor, n))
{
    scaleT(reinterpret_cast<double*>(srcDst), factor, 2 * n);
}
SIGPROC_KERNEL(void, add, (const float* src, float* srcDst, int n), (src, srcDst, n)) { addT(src, srcDst, n); }
SIGPROC_KERNEL(void, add, (const double* src, double* srcDst, int n), (src, srcDst, n)) { addT(src, srcDst, n); }
SIGPROC_KERNEL(void, add, (const cf32* src, cf32* srcDst, int n), (src, srcDst, n))
{
    // Complex addition works on each part separately, so the real loop over 2 n values gives the
    // same result.
    addT(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(srcDst), 2 * n);
}
SIGPROC_KERNEL(void, add, (const cf64* src, cf64* srcDst, int n), (src, srcDst, n))
{
    addT(reinterpret_cast<const double*>(src), reinterpret_cast<double*>(srcDst), 2 * n);
}
SIGPROC_KERNEL(void, sub, (const float* src, float* srcDst, int n), (src, srcDst, n)) { subT(src, srcDst, n); }
SIGPROC_KERNEL(void, sub, (const double* src, double* srcDst, int n), (src, srcDst, n)) { subT(src, srcDst, n); }
SIGPROC_KERNEL(void, sub, (const cf32* src, cf32* srcDst, int n), (src, srcDst, n))
{
    subT(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(srcDst), 2 * n);
}
SIGPROC_KERNEL(void, sub, (const cf64* src, cf64* srcDst, int n), (src, srcDst, n))
{
    subT(reinterpret_cast<const double*>(src), reinterpret_cast<double*>(srcDst), 2 * n);
}
SIGPROC_KERNEL(void, addScalar, (float* srcDst, float value, int n), (srcDst, value, n))
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += value;
}
SIGPROC_KERNEL(void, addScalar, (double* srcDst, double value, int n), (srcDst, value, n))
{
    for (int i = 0; i < n; ++i)
        srcDst[i] += value;
}

float sum(const float* src, int n) { return sumT(src, n); }
double sum(const double* src, int n) { return sumT(src, n); }
// Each part has its own total, because OpenMP's built-in + reduction covers arithmetic types and
// not a struct.
cf32 sum(const cf32* src, int n)
{
    float re = 0.0f, im = 0.0f;
#pragma omp simd reduction(+ : re, im)
    for (int i = 0; i < n; ++i) {
        re += src[i].re;
        im += src[i].im;
    }
    return {re, im};
}
cf64 sum(const cf64* src, int n)
{
    double re = 0.0, im = 0.0;
#pragma omp simd reduction(+ : re, im)
    for (int i = 0; i < n; ++i) {
        re += src[i].re;
        im += src[i].im;
    }
    return {re, im};
}
float maxValue(const float* src, int n) { return maxT(src, n); }
double maxValue(const double* src, int n) { return maxT(src, n); }
float minValue(const float* src, int n) { return minT(src, n); }
double minValue(const double* src, int n) { return minT(src, n); }
float maxAbs(const float* src, int n) { return maxAbsT(src, n); }
double maxAbs(const double* src, int n) { return maxAbsT(src, n); }
float dot(const float* a, const float* b, int n) { return dotT(a, b, n); }
double dot(const double* a, const double* b, int n) { return dotT(a, b, n); }

SIGPROC_KERNEL(void, convert, (const double* src, float* dst, int n), (src, dst, n)) { convertT(src, dst, n); }
SIGPROC_KERNEL(void, convert, (const float* src, double* dst, int n), (src, dst, n)) { convertT(src, dst, n); }
SIGPROC_KERNEL(void, convert, (const cf64* src, cf32* dst, int n), (src, dst, n))
{
    convertT(reinterpret_cast<const double*>(src), reinterpret_cast<float*>(dst), 2 * n);
}
SIGPROC_KERNEL(void, convert, (const cf32* src, cf64* dst, int n), (src, dst, n))
{
    convertT(reinterpret_cast<const float*>(src), reinterpret_cast<double*>(dst), 2 * n);
}
SIGPROC_KERNEL(void, convertScaled, (const cf64* src, const float* factors, cf32* dst, int n), (src, factors, dst, n))
{
    convertScaledT(src, factors, dst, n);
}
// Takes one factor per part, so factors must hold 2 n values, where convertScaled reads n. With
// each factor written twice in a row the two give the same output.
SIGPROC_KERNEL(void, convertScaledParts,
               (const cf64* src, const float* factors, cf32* dst, int n), (src, factors, dst, n))
{
    const double* __restrict from = reinterpret_cast<const double*>(src);
    float* __restrict to = reinterpret_cast<float*>(dst);
    const float* __restrict by = factors;
    for (int i = 0; i < 2 * n; ++i)
        to[i] = static_cast<float>(from[i]) * by[i];
}
// One factor for the whole block, applied after narrowing to float as in the array form.
SIGPROC_KERNEL(void, convertScaled, (const cf64* src, float factor, cf32* dst, int n), (src, factor, dst, n))
{
    for (int i = 0; i < n; ++i) {
        dst[i].re = static_cast<float>(src[i].re) * factor;
        dst[i].im = static_cast<float>(src[i].im) * factor;
    }
}
void split(const cf32* src, float* re, float* im, int n) { splitT(src, re, im, n); }
void split(const cf64* src, double* re, double* im, int n) { splitT(src, re, im, n); }
void join(const float* re, const float* im, cf32* dst, int n) { joinT(re, im, dst, n); }
void join(const double* re, const double* im, cf64* dst, int n) { joinT(re, im, dst, n); }

SIGPROC_KERNEL(void, magnitude, (const cf32* src, float* dst, int n), (src, dst, n)) { magnitudeT(src, dst, n); }
SIGPROC_KERNEL(void, magnitude, (const cf64* src, double* dst, int n), (src, dst, n)) { magnitudeT(src, dst, n); }
void phase(const cf32* src, float* dst, int n) { phaseT(src, dst, n); }
void phase(const cf64* src, double* dst, int n) { phaseT(src, dst, n); }
SIGPROC_KERNEL(void, powerSpectrum, (const cf32* src, float* dst, int n), (src, dst, n)) { powerT(src, dst, n); }
SIGPROC_KERNEL(void, powerSpectrum, (const cf64* src, double* dst, int n), (src, dst, n)) { powerT(src, dst, n); }
void sine(const float* src, float* dst, int n) { sineT(src, dst, n); }
void sine(const double* src, double* dst, int n) { sineT(src, dst, n); }

} // namespace sigproc
