#include "tarvResampler.h"

#include "MathConstants.h"
#include "Vector.h"
#include "VectorClones.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace {

using sigproc::pi;

// Taps per phase and cut-off (as a fraction of the lower of the two rates).
constexpr int tapsPerPhaseUp = 64;
constexpr int tapsPerPhaseDown = 128;
constexpr double cutoffUp = 0.49;   // of the input rate
constexpr double cutoffDown = 0.45; // of the output rate

} // namespace

void tarvResampler::gdc(double inRate, double outRate, int& L, int& M)
{
    L = static_cast<int>(10.0 * outRate);
    M = static_cast<int>(10.0 * inRate);
    if (L < 1 || M < 1)
        return;
    bool reduced = true;
    while (reduced) {
        reduced = false;
        for (int d = 2; d <= 10; ++d) {
            if (L % d == 0 && M % d == 0) {
                L /= d;
                M /= d;
                reduced = true;
                break;
            }
        }
    }
}

bool tarvResampler::init(double inRate, double outRate)
{
    int L = 0, M = 0;
    if (!(inRate >= 0.1) || !(outRate >= 0.1) || inRate > 1e9 || outRate > 1e9) {
        qWarning() << "bool tarvResampler::init(double, double)" << inRate << outRate << "rate out of range";
        return false;
    }
    gdc(inRate, outRate, L, M);
    if (L < 1 || M < 1 || L > maxInterpolation) {
        qWarning() << "bool tarvResampler::init(double, double)" << inRate << outRate << "ratio out of range";
        return false;
    }
    freeMem();
    m_inRate = static_cast<float>(inRate);
    m_outRate = static_cast<float>(outRate);
    m_i = newPolyPhaseFIRF(L, M);
    m_qHistory.assign(m_i->history.size(), 0.0f);
    m_cutoff = L > M ? cutoffUp * inRate : cutoffDown * inRate * L / M;
    return true;
}

std::unique_ptr<tarvResampler::resampleF_state> tarvResampler::newPolyPhaseFIRF(int L, int M)
{
    auto s = std::make_unique<resampleF_state>();
    s->interpolation = L;
    s->decimation = M;
    const bool rising = L > M;
    s->tapsPerPhase = rising ? tapsPerPhaseUp : tapsPerPhaseDown;
    s->taps = s->tapsPerPhase * L;
    // The cut-off in units of the input rate.
    const double cutoff = rising ? cutoffUp : cutoffDown * L / M;
    s->design = design(L, M, s->tapsPerPhase, static_cast<float>(cutoff));
    s->history.assign(2 * static_cast<size_t>(s->tapsPerPhase), 0.0f);
    s->line.assign(2 * static_cast<size_t>(s->tapsPerPhase + chunk), 0.0f);
    return s;
}

std::shared_ptr<const tarvResampler::Design> tarvResampler::design(int L, int M, int tapsPerPhase, float cutoff)
{
    static std::mutex lock;
    static std::map<std::pair<int, int>, std::shared_ptr<const Design>> made;
    const std::lock_guard<std::mutex> guard(lock);
    auto& slot = made[{L, M}];
    if (slot)
        return slot;
    auto d = std::make_shared<Design>();
    d->filter = newFIR_Lowpass_REAL(cutoff, static_cast<float>(L), tapsPerPhase * L);
    // Phase p uses taps p, p + L, p + 2L, ...; tap p + kL multiplies the
    // input k samples back, so in the oldest-first history window it goes
    // to position tapsPerPhase - 1 - k. The factor L restores the gain that
    // the zeros between the inputs take away.
    const int t = tapsPerPhase;
    d->phaseTaps.assign(static_cast<size_t>(L) * t, 0.0f);
    for (int p = 0; p < L; ++p)
        for (int k = 0; k < t; ++k)
            d->phaseTaps[static_cast<size_t>(p) * t + (t - 1 - k)] =
                static_cast<float>(L) * d->filter[static_cast<size_t>(p + k * L)];
    slot = d;
    return slot;
}

std::vector<float> tarvResampler::newFIR_Lowpass_REAL(float cutoff, float L, int taps)
{
    std::vector<float> h;
    if (taps < 1)
        return h;
    h.resize(static_cast<size_t>(taps));
    const float fc = std::max(0.0f, std::min(cutoff, (L - 0.03f) * 0.5f));
    const float c = (taps - 1) * 0.5f;
    for (int i = 0; i < taps; ++i) {
        const float d = i - c;
        if (std::fabs(d) * 100000.0f <= std::min(static_cast<float>(i), std::fabs(c)))
            h[i] = 2.0f * fc / L;
        else
            h[i] = static_cast<float>(std::sin(2.0 * pi * d * fc / L) / (pi * d));
    }
    Window window;
    window.init(Window::BLACKMAN_NUTTALL, taps);
    window.process(h.data(), taps);
    double sum = 0.0;
    for (float v : h)
        sum += v;
    if (sum != 0.0)
        for (float& v : h)
            v = static_cast<float>(v / sum);
    return h;
}

int tarvResampler::outputsFor(int count) const
{
    if (!m_i || count < 1)
        return 0;
    const long long L = m_i->interpolation, M = m_i->decimation;
    return static_cast<int>((static_cast<long long>(count) * L + M - 1) / M + 1);
}

namespace {

// Both components of one output: the phase's taps against the I and the Q
// window, eight lanes at a time.
// The vector type's helpers are always inlined into the wide copies, so
// the ABI note for the baseline one does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float Lanes __attribute__((vector_size(32)));

SIGPROC_INLINE Lanes load(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// ((v0 + v4) + (v1 + v5)) + ((v2 + v6) + (v3 + v7)), each level of the
// tree in one vector addition.
SIGPROC_INLINE float sumOf(Lanes v)
{
#if defined(__clang__)
    const Lanes a = v + __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    const Lanes b = a + __builtin_shufflevector(a, a, 1, 0, 3, 2, 5, 4, 7, 6);
    const Lanes c = b + __builtin_shufflevector(b, b, 2, 3, 0, 1, 6, 7, 4, 5);
#else
    typedef int LaneIndex __attribute__((vector_size(32)));
    const Lanes a = v + __builtin_shuffle(v, LaneIndex{4, 5, 6, 7, 0, 1, 2, 3});
    const Lanes b = a + __builtin_shuffle(a, LaneIndex{1, 0, 3, 2, 5, 4, 7, 6});
    const Lanes c = b + __builtin_shuffle(b, LaneIndex{2, 3, 0, 1, 6, 7, 4, 5});
#endif
    return c[0];
}

// Both components of `group` outputs, each from its phase's taps c[g]
// against its I and Q windows: every output's sums are made exactly as they
// would be alone (eight lanes at a time, then across the lanes), the outputs
// only side by side, so that the additions of one do not wait on another's.
template <int group>
SIGPROC_INLINE void dotPairs(const float* const* c, const float* const* wi, const float* const* wq, int t, COMPLEX* out)
{
    Lanes si[group] = {}, sq[group] = {};
    int k = 0;
    for (; k + 8 <= t; k += 8)
        for (int g = 0; g < group; ++g) {
            const Lanes h = load(c[g] + k);
            si[g] += h * load(wi[g] + k);
            sq[g] += h * load(wq[g] + k);
        }
    for (int g = 0; g < group; ++g) {
        float a = sumOf(si[g]), b = sumOf(sq[g]);
        for (int j = k; j < t; ++j) {
            a += c[g][j] * wi[g][j];
            b += c[g][j] * wq[g][j];
        }
        out[g] = {a, b};
    }
}

struct PolyPhase
{
    float* histI;
    float* histQ;
    float* lineI; // t + chunk values each
    float* lineQ;
    const float* taps;
    int t, L, M;
};

// The resampler's loop; returns the outputs made and leaves the history
// position and phase in index and phase. A chunk of inputs at a time goes
// behind the last t inputs in one line, where every output of the chunk
// finds its window, so that the outputs can be made four at a time.
SIGPROC_KERNEL(int, runPolyPhase,
               (const COMPLEX* in, COMPLEX* out, int count, const PolyPhase& s, int& index, int& phase),
               (in, out, count, s, index, phase))
{
    constexpr int chunk = tarvResampler::chunk;
    constexpr int group = 4;
    const int t = s.t;
    // Each output's phase is M after the one before (modulo L).
    const int ahead = static_cast<int>((static_cast<long long>(group) * s.M) % s.L);
    int produced = 0;
    for (int start = 0; start < count; start += chunk) {
        const int m = std::min(chunk, count - start);
        // The window of the last input so far (oldest first), then the chunk.
        std::memcpy(s.lineI, s.histI + index + 1, sizeof(float) * static_cast<size_t>(t));
        std::memcpy(s.lineQ, s.histQ + index + 1, sizeof(float) * static_cast<size_t>(t));
        for (int n = 0; n < m; ++n) {
            s.lineI[t + n] = static_cast<float>(in[start + n].re);
            s.lineQ[t + n] = static_cast<float>(in[start + n].im);
        }
        const float* c[group];
        const float* wi[group];
        const float* wq[group];
        int waiting = 0;
        for (int n = 0; n < m; ++n) {
            // The window of input n: the t inputs up to it, oldest first.
            while (phase < s.L) {
                // The taps of the output a group later, from the level-2 cache
                // (the phases of a large ratio do not fit the first level).
                const float* later = s.taps + static_cast<size_t>((phase + ahead) % s.L) * t;
                for (int k = 0; k < t; k += 16)
                    __builtin_prefetch(later + k);
                c[waiting] = s.taps + static_cast<size_t>(phase) * t;
                wi[waiting] = s.lineI + n + 1;
                wq[waiting] = s.lineQ + n + 1;
                if (++waiting == group) {
                    dotPairs<group>(c, wi, wq, t, out + produced);
                    produced += group;
                    waiting = 0;
                }
                phase += s.M;
            }
            phase -= s.L;
        }
        for (int g = 0; g < waiting; ++g, ++produced)
            dotPairs<1>(c + g, wi + g, wq + g, t, out + produced);
        // The history as input by input would leave it: the newest at the
        // position, in both copies, the window starting right after it.
        index = (index + m) % t;
        for (int j = 0; j < t; ++j) {
            const int at = (index + 1 + j) % t;
            s.histI[at] = s.histI[at + t] = s.lineI[m + j];
            s.histQ[at] = s.histQ[at + t] = s.lineQ[m + j];
        }
    }
    return produced;
}

} // namespace

bool tarvResampler::process(const COMPLEX* in, COMPLEX* out, int count, int& outCount)
{
    outCount = 0;
    if (!m_i || in == nullptr || out == nullptr || count < 1)
        return true;
    resampleF_state& s = *m_i;
    const PolyPhase p{s.history.data(),
                      m_qHistory.data(),
                      s.line.data(),
                      s.line.data() + s.tapsPerPhase + chunk,
                      s.design->phaseTaps.data(),
                      s.tapsPerPhase,
                      s.interpolation,
                      s.decimation};
    int index = s.historyIndex;
    int phase = s.phase;
    const int produced = runPolyPhase(in, out, count, p, index, phase);
    s.historyIndex = index;
    s.phase = phase;
    s.outputCount = produced;
    outCount = produced;
    return true;
}

void tarvResampler::Clear()
{
    if (!m_i)
        return;
    std::fill(m_i->history.begin(), m_i->history.end(), 0.0f);
    std::fill(m_qHistory.begin(), m_qHistory.end(), 0.0f);
}

void tarvResampler::freeMem()
{
    m_i.reset();
    m_qHistory.clear();
}
