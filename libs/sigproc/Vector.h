#pragma once

#include "Complex.h"

// Element-wise operations on real and complex vectors of float and double.
// Every count is a number of elements; a count below 1 does nothing (and a
// reduction then returns 0). Source and destination arrays of one call do not
// overlap unless the call says so (`move`, and the in-place forms whose
// destination is also a source).
namespace sigproc {

using cf32 = Kestrova::complex<float>;
using cf64 = Kestrova::complex<double>;

// Fill and copy.
void fill(float* dst, float value, int n);
void fill(double* dst, double value, int n);
void fill(cf32* dst, cf32 value, int n);
void fill(cf64* dst, cf64 value, int n);
void zero(float* dst, int n);
void zero(double* dst, int n);
void zero(cf32* dst, int n);
void zero(cf64* dst, int n);
void copy(const float* src, float* dst, int n);
void copy(const double* src, double* dst, int n);
void copy(const cf32* src, cf32* dst, int n);
void copy(const cf64* src, cf64* dst, int n);
// As copy, but the two ranges may overlap.
void move(const float* src, float* dst, int n);
void move(const double* src, double* dst, int n);
void move(const cf32* src, cf32* dst, int n);
void move(const cf64* src, cf64* dst, int n);

// In place: srcDst[i] = srcDst[i] * src[i] (complex products for complex).
void mul(const float* src, float* srcDst, int n);
void mul(const double* src, double* srcDst, int n);
void mul(const cf32* src, cf32* srcDst, int n);
void mul(const cf64* src, cf64* srcDst, int n);
// In place: both parts of srcDst[i] scaled by the real src[i].
void mul(const float* src, cf32* srcDst, int n);
void mul(const double* src, cf64* srcDst, int n);
// Out of place: dst[i] = the real a[i] times the complex b[i].
void mul(const float* a, const cf32* b, cf32* dst, int n);
void mul(const double* a, const cf64* b, cf64* dst, int n);
// Out of place: dst[i] = a[i] * b[i].
void mul(const cf32* a, const cf32* b, cf32* dst, int n);
void mul(const cf64* a, const cf64* b, cf64* dst, int n);
// In place: every value (both parts of a complex) times the real factor.
void scale(float* srcDst, float factor, int n);
void scale(double* srcDst, double factor, int n);
void scale(cf32* srcDst, float factor, int n);
void scale(cf64* srcDst, double factor, int n);
// Out of place: dst[i] = src[i] * factor (a copy and a scale in one pass).
void scale(const cf32* src, cf32* dst, float factor, int n);
void scale(const cf64* src, cf64* dst, double factor, int n);
// In place: srcDst[i] += src[i], srcDst[i] -= src[i], srcDst[i] += value.
void add(const float* src, float* srcDst, int n);
void add(const double* src, double* srcDst, int n);
void add(const cf32* src, cf32* srcDst, int n);
void add(const cf64* src, cf64* srcDst, int n);
void sub(const float* src, float* srcDst, int n);
void sub(const double* src, double* srcDst, int n);
void sub(const cf32* src, cf32* srcDst, int n);
void sub(const cf64* src, cf64* srcDst, int n);
void addScalar(float* srcDst, float value, int n);
void addScalar(double* srcDst, double value, int n);

// Sums and extrema. The extrema of an empty vector are 0.
float sum(const float* src, int n);
double sum(const double* src, int n);
cf32 sum(const cf32* src, int n);
cf64 sum(const cf64* src, int n);
float maxValue(const float* src, int n);
double maxValue(const double* src, int n);
float minValue(const float* src, int n);
double minValue(const double* src, int n);
// Largest absolute value.
float maxAbs(const float* src, int n);
double maxAbs(const double* src, int n);
// Sum of a[i] * b[i].
float dot(const float* a, const float* b, int n);
double dot(const double* a, const double* b, int n);

// Conversions between precisions, and between complex and split parts.
void convert(const double* src, float* dst, int n);
void convert(const float* src, double* dst, int n);
void convert(const cf64* src, cf32* dst, int n);
void convert(const cf32* src, cf64* dst, int n);
// dst[i] = src[i] in single precision times factors[i] (a window) or
// times factor: the conversion and the scaling in one pass.
void convertScaled(const cf64* src, const float* factors, cf32* dst, int n);
void convertScaled(const cf64* src, float factor, cf32* dst, int n);
// The same with a factor for each part: factors[2 i] times the real part of
// sample i, factors[2 i + 1] times its imaginary part (a window with every
// value twice), which spares the loop the shuffles that give one factor to
// two parts.
void convertScaledParts(const cf64* src, const float* factors, cf32* dst, int n);
void split(const cf32* src, float* re, float* im, int n);
void split(const cf64* src, double* re, double* im, int n);
void join(const float* re, const float* im, cf32* dst, int n);
void join(const double* re, const double* im, cf64* dst, int n);

// |z|, arg z in radians (-pi..pi, atan2 of im and re), |z|^2.
void magnitude(const cf32* src, float* dst, int n);
void magnitude(const cf64* src, double* dst, int n);
void phase(const cf32* src, float* dst, int n);
void phase(const cf64* src, double* dst, int n);
void powerSpectrum(const cf32* src, float* dst, int n);
void powerSpectrum(const cf64* src, double* dst, int n);

// |z| and |z|^2 of the same values in one pass.
void magnitudePower(const cf32* src, float* magnitude, float* power, int n);
void magnitudePower(const cf64* src, double* magnitude, double* power, int n);
// dst[i] = 10 log10(|src[i]|^2 * scale + floor): power in dB in one pass.
void powerDb(const cf32* src, float* dst, float scale, float floor, int n);
void powerDb(const cf64* src, double* dst, double scale, double floor, int n);

// Decimal and natural logarithm, vectorised: within 1e-6 relative of the
// exact value for float and 1e-12 for double (absolute near 1, where the
// result is 0), over the whole range including subnormals; 0 gives -inf,
// +inf gives +inf, negative values and NaN give NaN. src and dst may be the
// same array (also for decibels).
void log10(const float* src, float* dst, int n);
void log10(const double* src, double* dst, int n);
void log(const float* src, float* dst, int n);
void log(const double* src, double* dst, int n);
// dst[i] = factor * log10(src[i] + floor), in one pass.
void decibels(const float* src, float* dst, float factor, float floor, int n);
void decibels(const double* src, double* dst, double factor, double floor, int n);
// dst[i] = factor * log10(scale * src[i] + floor) + offset, in one pass
// (a mean of powers to a level in dB with its correction); src and dst may
// be the same array.
void scaledDecibels(const float* src, float* dst, float scale, float floor, float factor, float offset, int n);
void scaledDecibels(const double* src, double* dst, double scale, double floor, double factor, double offset,
                    int n);
// power[i] = |src[i]|^2 and db[i] = factor * log10(power[i] + floor), in
// one pass. With a floor below the smallest normal float, value for value
// as powerSpectrum and decibels. With a floor of at least that (levels for a
// display: the spectrum's 1e-17) quicker: the logarithm within 4.5e-7 of
// ln (2e-6 dB at a factor of 10) beside the rounding of the result, and
// the power within a rounding of |z|^2 (a fused multiply-add).
void powerDecibels(const cf32* src, float* power, float* db, float factor, float floor, int n);
// dst[i] = factor * log10(scale * (lines[0][i] + ... + lines[count - 1][i])
// + floor) + offset, the lines summed in that order, count >= 1: the mean of
// several power lines as a level in dB in one pass. With a floor below the
// smallest normal float, value for value as summing the lines with add,
// scaling the sum and scaledDecibels with a scale of 1. With a floor of at
// least that and a scale not negative, levels for a display as with
// powerDecibels; the lines must then hold powers (a negative value gives a
// number, not NaN). dst is none of the lines.
void meanDecibels(const float* const* lines, int count, float* dst, float scale, float floor, float factor,
                  float offset, int n);
// Sine (radians); src and dst may be the same array.
void sine(const float* src, float* dst, int n);
void sine(const double* src, double* dst, int n);

// dst[i] = arg(src[i] * conj(src[i - 1])) in radians (-pi..pi), with
// src[-1] = previous: the phase step from each sample to the next, within
// 1e-15 rad of the exact angle of the product. Returns how many steps are
// undefined (a product that is 0, infinite or NaN, so a sample that is 0 or
// not finite, or parts so small or large that the product under- or
// overflows); those give 0.
int phaseSteps(const cf64* src, cf64 previous, double* dst, int n);

} // namespace sigproc
