#include "Iir.h"

#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace sigproc {

namespace {

using cd = std::complex<double>;

// Poles of the analog low-pass prototype with its cut-off at 1 rad/s, in the
// left half plane; the first half of the list holds the upper poles of the
// conjugate pairs, a real pole (odd orders) sits in the middle.
int prototypePoles(IirKind kind, int order, double rippleDb, cd* poles, double& passbandGain)
{
    passbandGain = 1.0;
    if (kind == IirKind::Butterworth) {
        for (int k = 0; k < order; ++k)
            poles[k] = std::polar(1.0, pi * (2.0 * k + order + 1.0) / (2.0 * order));
        return order;
    }
    const double eps = std::sqrt(std::pow(10.0, rippleDb / 10.0) - 1.0);
    const double mu = std::asinh(1.0 / eps) / order;
    for (int k = 0; k < order; ++k) {
        const double theta = pi * (2.0 * k + 1.0) / (2.0 * order);
        poles[k] = cd(-std::sinh(mu) * std::sin(theta), std::cosh(mu) * std::cos(theta));
    }
    // An even order starts its ripple at the bottom: the gain at 0 Hz is the
    // passband's lowest value.
    if (order % 2 == 0)
        passbandGain = 1.0 / std::sqrt(1.0 + eps * eps);
    return order;
}

} // namespace

bool IirCascade::design(IirKind kind, IirPass pass, double frequency, int order, double rippleDb)
{
    if (!(frequency > 0.0 && frequency < 0.5) || order < 1 || order > maxOrder)
        return false;
    if (kind == IirKind::ChebyshevI && !(rippleDb > 0.0))
        return false;

    cd poles[maxOrder];
    double passbandGain = 1.0;
    prototypePoles(kind, order, rippleDb, poles, passbandGain);

    // Pre-warped cut-off for the bilinear transform s = 2 (1 - 1/z) / (1 + 1/z).
    const double warped = 2.0 * std::tan(pi * frequency);
    const bool low = pass == IirPass::LowPass;

    Biquad sections[maxSections];
    double radius[maxSections];
    int count = 0;
    for (int k = 0; k < order; ++k) {
        const cd p = poles[k];
        // Each conjugate pair once, by its upper member; the real pole alone.
        const bool real = std::fabs(p.imag()) <= 1e-12 * std::abs(p);
        if (!real && p.imag() < 0.0)
            continue;
        const cd s = low ? warped * p : warped / p;
        const cd z = (2.0 + s) / (2.0 - s);
        Biquad q;
        if (real) {
            q.a1 = -z.real();
            q.a2 = 0.0;
            q.b0 = 1.0;
            q.b1 = low ? 1.0 : -1.0;
            q.b2 = 0.0;
        } else {
            q.a1 = -2.0 * z.real();
            q.a2 = std::norm(z);
            q.b0 = 1.0;
            q.b1 = low ? 2.0 : -2.0;
            q.b2 = 1.0;
        }
        // Unity gain at 0 Hz (low-pass) or at half the rate (high-pass).
        const double sign = low ? 1.0 : -1.0;
        const double num = q.b0 + sign * q.b1 + q.b2;
        const double den = 1.0 + sign * q.a1 + q.a2;
        const double g = den / num;
        q.b0 *= g;
        q.b1 *= g;
        q.b2 *= g;
        sections[count] = q;
        radius[count] = std::abs(z);
        ++count;
    }

    // Gentlest sections first, so no intermediate signal is raised by the
    // sharp resonances before the wide ones have limited the band.
    int rank[maxSections];
    for (int i = 0; i < count; ++i)
        rank[i] = i;
    std::sort(rank, rank + count, [&](int a, int b) { return radius[a] < radius[b]; });
    for (int i = 0; i < count; ++i)
        m_coeffs[i] = sections[rank[i]];
    m_coeffs[0].b0 *= passbandGain;
    m_coeffs[0].b1 *= passbandGain;
    m_coeffs[0].b2 *= passbandGain;
    m_sections = count;
    return true;
}

std::complex<double> IirCascade::response(double frequency) const
{
    const cd zi = std::polar(1.0, -2.0 * pi * frequency); // z^-1
    cd h = 1.0;
    for (int i = 0; i < m_sections; ++i) {
        const Biquad& q = m_coeffs[i];
        h *= (q.b0 + zi * (q.b1 + zi * q.b2)) / (1.0 + zi * (q.a1 + zi * q.a2));
    }
    return h;
}

void IirCascade::reset()
{
    for (auto& section : m_state)
        for (auto& channel : section)
            channel[0] = channel[1] = 0.0;
}

void IirCascade::process(double* srcDst, int n)
{
    for (int s = 0; s < m_sections; ++s) {
        const Biquad q = m_coeffs[s];
        double z1 = m_state[s][0][0];
        double z2 = m_state[s][0][1];
        for (int i = 0; i < n; ++i) {
            const double x = srcDst[i];
            const double y = q.b0 * x + z1;
            z1 = q.b1 * x - q.a1 * y + z2;
            z2 = q.b2 * x - q.a2 * y;
            srcDst[i] = y;
        }
        m_state[s][0][0] = z1;
        m_state[s][0][1] = z2;
    }
}

void IirCascade::process(Kestrova::complex<double>* srcDst, int n)
{
    for (int s = 0; s < m_sections; ++s) {
        const Biquad q = m_coeffs[s];
        double zr1 = m_state[s][0][0], zr2 = m_state[s][0][1];
        double zi1 = m_state[s][1][0], zi2 = m_state[s][1][1];
        for (int i = 0; i < n; ++i) {
            const double xr = srcDst[i].re;
            const double xi = srcDst[i].im;
            const double yr = q.b0 * xr + zr1;
            const double yi = q.b0 * xi + zi1;
            zr1 = q.b1 * xr - q.a1 * yr + zr2;
            zi1 = q.b1 * xi - q.a1 * yi + zi2;
            zr2 = q.b2 * xr - q.a2 * yr;
            zi2 = q.b2 * xi - q.a2 * yi;
            srcDst[i].re = yr;
            srcDst[i].im = yi;
        }
        m_state[s][0][0] = zr1;
        m_state[s][0][1] = zr2;
        m_state[s][1][0] = zi1;
        m_state[s][1][1] = zi2;
    }
}

} // namespace sigproc
