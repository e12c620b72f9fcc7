#pragma once

// The circle constants of the signal-processing code, defined once: the
// doubles nearest to pi and 2 pi, and pi rounded to float.
namespace sigproc {

inline constexpr double pi = 3.14159265358979323846264338327950288;
inline constexpr double twoPi = 2.0 * pi;
inline constexpr float piF = static_cast<float>(pi);

} // namespace sigproc
