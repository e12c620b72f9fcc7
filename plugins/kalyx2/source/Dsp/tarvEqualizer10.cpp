/*
 * Shapes the spectrum with one combined FIR filter, so the cost of a block does not depend on the
 * gains. setsampleRate() designs a set of taps for each band, init() turns dB values into band
 * gains, and both end in rebuild(), which folds taps and gains into a single spectrum. They can
 * therefore be called in either order. process() then runs that spectrum over the samples, with
 * the tail of earlier passes waiting in m_overlap.
 */
#include "tarvEqualizer10.h"

#include "MathConstants.h"
#include "Vector.h"

#include <algorithm>
#include <cmath>

namespace {

using sigproc::pi;

// 36 lower edges, then 36 upper edges, in Hz.
constexpr int EqFreq[72] = {
    -20000, -13600, -9100, -6800, -4800, -3400, -2400, -1700, -1200, -850, -600, -425, -300, -212, -150, -106,
    -75,    -47,    0,     47,    75,    106,   150,   212,   300,   425,  600,  850,  1200, 1700, 2400, 3400,
    4800,   6800,   9100,  13600,
    -13600, -9100,  -6800, -4800, -3400, -2400, -1700, -1200, -850,  -600, -425, -300, -212, -150, -106, -75,
    -47,    0,      47,    75,    106,   150,   212,   300,   425,   600,  850,  1200, 1700, 2400, 3400, 4800,
    6800,   9100,   13600, 20000};

} // namespace

int tarvEqualizer10::lowerEdge(int band)
{
    return band >= 0 && band < bandCount ? EqFreq[band] : 0;
}

int tarvEqualizer10::upperEdge(int band)
{
    return band >= 0 && band < bandCount ? EqFreq[bandCount + band] : 0;
}

tarvEqualizer10::tarvEqualizer10()
    : m_filterSpectrum(blockLength), m_work(blockLength), m_overlap(blockLength)
{
    for (int i = 0; i < bandCount; ++i) {
        m_bandGains.append(COMPLEX{1.0, 0.0});
        m_bandTaps[i].reset(blockLength);
    }
    m_window.init(Window::HANN, tapCount);
    m_spectrum.init(static_cast<int>(m_fftSize), false, Window::RECTANGULAR);
}

void tarvEqualizer10::setsampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    m_sampleRate = rate;
    for (int i = 0; i < bandCount; ++i) {
        // Bands are cut off at half the sample rate: at 39062.5 Hz the top band ends at 19531.25
        // instead of 20000.
        const double lo = std::max<double>(EqFreq[i], -rate / 2.0);
        const double hi = std::min<double>(EqFreq[bandCount + i], rate / 2.0);
        const double omega = pi * (lo + hi) / rate;
        // Half the band width in cycles per sample, negative because lo is below hi. This sign is
        // what inverts the output. The top band at 39062.5 Hz gives -0.0759, so its centre tap has
        // s = -0.1518.
        const double d = (lo - hi) / (2.0 * rate);
        COMPLEX* taps = m_bandTaps[i].data();
        for (int k = 0; k < tapCount; ++k) {
            const int j = k - 99;
            const double s = j == 0 ? 2.0 * d : std::sin(2.0 * pi * j * d) / (pi * j);
            // Turning the real low-pass by omega per tap moves it to the band centre, which makes
            // the taps complex and lets negative and positive bands differ.
            taps[k] = COMPLEX{2.0 * s * std::cos(omega * j), 2.0 * s * std::sin(omega * j)};
        }
    }
    rebuild();
}

bool tarvEqualizer10::init(QList<int>& gainsDb)
{
    if (gainsDb.size() < bandCount / 2)
        return false;
    int positiveSum = 0;
    for (int m = 0; m < bandCount / 2; ++m) {
        m_bandGains[bandCount / 2 + m] = COMPLEX{std::pow(10.0, gainsDb[m] / 20.0), 0.0};
        // Mirrors the list: band 17 (-47 to 0 Hz) takes gain 0, just as band 18 (0 to 47 Hz) does,
        // and band 0 takes gain 17.
        m_bandGains[m] = COMPLEX{std::pow(10.0, gainsDb[bandCount / 2 - 1 - m] / 20.0), 0.0};
        positiveSum += std::max(gainsDb[m], 0);
    }
    // Takes off a twelfth of the summed boost in dB; cuts do not count. One band at +12 dB gives
    // 10^-0.05 = 0.891, about -1 dB.
    m_outputGain = std::pow(10.0, -positiveSum / 240.0);
    rebuild();
    return true;
}

void tarvEqualizer10::rebuild()
{
    COMPLEX* h = m_filterSpectrum.data();
    // Clears the old spectrum and also supplies the zero padding behind the 200 taps.
    sigproc::zero(h, blockLength);
    for (int i = 0; i < bandCount; ++i) {
        const double g = m_bandGains[i].re;
        const COMPLEX* taps = m_bandTaps[i].data();
        for (int k = 0; k < tapCount; ++k) {
            h[k].re += taps[k].re * g;
            h[k].im += taps[k].im * g;
        }
    }
    // Windowing the sum once equals windowing each band, since the sum is linear.
    m_window.process(h, tapCount);
    m_spectrum.dFft(h, static_cast<int>(m_fftSize));
    sigproc::scale(h, 250.0, static_cast<int>(m_fftSize));
}

void tarvEqualizer10::clear()
{
    sigproc::zero(m_work.data(), blockLength);
    sigproc::zero(m_overlap.data(), blockLength);
}

// Needs m + tapCount - 1 to fit the transform, or the tail would wrap onto the start: 512 + 199 =
// 711 of 1024.
void tarvEqualizer10::pass(COMPLEX* samples, int m)
{
    const int n = static_cast<int>(m_fftSize);
    COMPLEX* work = m_work.data();
    COMPLEX* overlap = m_overlap.data();
    sigproc::zero(work, n);
    sigproc::copy(samples, work, m);
    m_spectrum.dFft(work, n);
    sigproc::mul(m_filterSpectrum.data(), work, n);
    m_spectrum.iFft(work, n);
    sigproc::add(work, overlap, n);
    sigproc::copy(overlap, samples, m);
    // Source and target overlap whenever m is below n / 2, hence move and not copy.
    sigproc::move(overlap + m, overlap, n - m);
    sigproc::zero(overlap + (n - m), m);
}

bool tarvEqualizer10::process(COMPLEX* samples, unsigned count)
{
    if (!m_enabled || samples == nullptr || count == 0)
        return false;
    // Samples beyond the first 4096 are left as they are, and the call still returns true.
    const int total = static_cast<int>(std::min<unsigned>(count, blockLength));
    for (int done = 0; done < total; done += passLength)
        pass(samples + done, std::min(passLength, total - done));
    sigproc::scale(samples, m_outputGain, total);
    return true;
}
