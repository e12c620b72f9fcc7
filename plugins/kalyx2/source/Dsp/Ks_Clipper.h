#pragma once

#include "Complex.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace Kestrova {
namespace CppDsp {

// Clipper for both parts of each sample separately, in place: the input is
// scaled by 10^(-threshold/20), then clamped to -1 .. 1 (hard, type 0) or
// bent through a soft knee of half-width W dB around 0 dB (any other type:
// unchanged below -W, 0 dB above +W, a parabola between), and finally
// scaled by 10^(output/20). Not locked.
template <typename T>
class Ks_Clipper
{
public:
    Ks_Clipper() { setKneeWidth(kneeWidth); }

    void setEnable(bool state) { enable = state; }
    bool isEnabled() const { return enable; }
    // 0 hard clipping, anything else the soft knee.
    void setType(int value) { type = value; }
    // W in dB, above 0.
    void setKneeWidth(T dB)
    {
        if (!(dB > 0))
            return;
        kneeWidth = dB;
        kneeStart = -dB;
        kneeEnd = dB;
        kneeOut = -dB;
        kneeSlope = 1 / (2 * dB);
    }
    void setThreshold(T dB) { thresholdDb = dB; }
    void setOutputGain(T dB) { outputDb = dB; }

    void process(complex<T>* samples, unsigned count)
    {
        if (!enable || samples == nullptr || count == 0)
            return;
        const T in = std::pow(T(10), -thresholdDb / T(20));
        const T out = std::pow(T(10), outputDb / T(20));
        for (unsigned i = 0; i < count; ++i) {
            samples[i].re = clip(samples[i].re * in) * out;
            samples[i].im = clip(samples[i].im * in) * out;
        }
    }

    // Real samples in place, as process() treats each part.
    void process(QVector<double>& samples) const
    {
        if (!enable)
            return;
        const double in = std::pow(10.0, static_cast<double>(thresholdDb) * -0.05);
        const double out = std::pow(10.0, static_cast<double>(outputDb) / 20.0);
        for (double& s : samples)
            s = static_cast<double>(clip(static_cast<T>(s * in))) * out;
    }

    // One period of a unit sine (100 samples) after the clipper.
    QVector<double> diagramm() const
    {
        QVector<double> s;
        s.reserve(100);
        double a = 0;
        for (int k = 0; k < 100; ++k) {
            s.append(std::sin(a));
            a += 0.06283185307179587;
        }
        process(s);
        return s;
    }

    // Output levels in dB for the inputs -20 .. +4 dB (25 values): the
    // identity while disabled, else the level driven by -threshold, capped
    // at 0 dB, plus the output gain.
    QVector<double> diagrammDb() const
    {
        QVector<double> out;
        out.reserve(25);
        for (int i = 0; i < 25; ++i) {
            const double x = i - 20;
            out.append(enable ? std::min(x - static_cast<double>(thresholdDb), 0.0) + static_cast<double>(outputDb)
                              : x);
        }
        return out;
    }

    bool enable = false;
    int type = 0;
    T kneeWidth = 2;
    T thresholdDb = 0;
    T outputDb = 0;
    T kneeStart = -2, kneeEnd = 2;
    T kneeOut = -2;
    T kneeSlope = T(0.25);

private:
    T clip(T x) const
    {
        if (type == 0)
            return std::clamp(x, T(-1), T(1));
        const T level = 20 * std::log10(std::max(std::fabs(x), T(1e-10)));
        T y = level;
        if (level > kneeEnd) {
            y = std::min(level, T(0));
        } else if (level >= kneeStart) {
            const T u = 1 - (level - kneeStart) * kneeSlope;
            y = kneeOut * u * u;
        }
        return x * std::pow(T(10), (y - level) / T(20));
    }
};

} // namespace CppDsp
} // namespace Kestrova
