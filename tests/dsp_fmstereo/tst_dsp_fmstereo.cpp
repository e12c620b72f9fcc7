/*
 * Drives the FM stereo receive chain with synthetic signals and compares what comes out with
 * values worked out from theory. Whole-decoder tests feed blocks from a software transmitter into
 * FmDecoder, gather the audio and measure tones in it; the remaining ones exercise a single
 * filter, tuner, discriminator or phase lock on its own. Transmitter and decoder both keep state
 * between calls, so blocks must be made and processed in time order. Measurements start well into
 * the output, so that filter settling and pilot lock do not colour them.
 */
#include "DownsampleFilter.h"
#include "FineTuner.h"
#include "FmDecoder.h"
#include "HighPassFilterIir.h"
#include "LowPassFilterFirIQ.h"
#include "LowPassFilterIir.h"
#include "LowPassFilterRC.h"
#include "MathConstants.h"
#include "PhaseDiscriminator.h"
#include "PilotPhaseLock.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <functional>
#include <numeric>
#include <vector>

namespace {

using sigproc::pi;
// The two rates have a ratio of exactly 8, which is why the block tests below can expect whole
// output counts such as 2000 / 8 = 250.
constexpr double ifRate = 312500.0;
constexpr double audioRate = 39062.5;
constexpr double pilotHz = 19000.0;
constexpr double deviation = 75000.0;

using IQ = std::vector<std::complex<float>>;

// A broadcast FM transmitter: the multiplex (1.0 = full deviation) built
// from left and right audio, optionally with the 19 kHz pilot and the
// 38 kHz double-sideband difference signal, frequency-modulated at 312.5 kHz.
class FmTransmitter
{
public:
    FmTransmitter(std::function<double(double)> left, std::function<double(double)> right, double pilot,
                  bool stereo)
        : m_left(std::move(left)), m_right(std::move(right)), m_pilot(pilot), m_stereo(stereo)
    {
    }
    // Returns the next count samples at unit amplitude. Time and carrier phase carry on from the
    // previous call, so consecutive blocks join without a jump that a discriminator would read as
    // a click.
    IQ next(int count)
    {
        IQ out(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i, ++m_n) {
            const double t = m_n / ifRate;
            const double l = m_left(t), r = m_right(t);
            // Pilot and subcarrier come from the same angle: the difference signal rides on sin(2
            // wp), so a receiver can rebuild its carrier by doubling the pilot phase. A separate
            // phase here would break the separation test.
            const double wp = 2.0 * pi * pilotHz * t;
            double m = 0.5 * (l + r) + m_pilot * std::sin(wp);
            if (m_stereo)
                m += 0.5 * (l - r) * std::sin(2.0 * wp);
            // Frequency modulation is the running sum of phase steps. At m = 1 the step is 75000 /
            // 312500 = 0.24 turn, below the half turn at which the direction of rotation becomes
            // ambiguous. Wrapping to one turn keeps precision over long runs.
            m_phase = std::fmod(m_phase + 2.0 * pi * deviation * m / ifRate, 2.0 * pi);
            out[size_t(i)] = {float(std::cos(m_phase)), float(std::sin(m_phase))};
        }
        return out;
    }

private:
    std::function<double(double)> m_left, m_right;
    double m_pilot;
    bool m_stereo;
    // Sample index since construction; together with m_phase it is what makes one block continue
    // the last.
    long m_n = 0;
    double m_phase = 0.0;
};

std::function<double(double)> sine(double amplitude, double hz)
{
    // Captured by value, because the returned function outlives this call's arguments.
    return [=](double t) { return amplitude * std::sin(2.0 * pi * hz * t); };
}

std::function<double(double)> silence()
{
    return [](double) { return 0.0; };
}

// Amplitude of a real tone at hz in y[from .. to), sampled at `rate`,
// from a Hann-windowed transform evaluated at that frequency.
double toneAmplitude(const std::vector<double>& y, double hz, size_t from, size_t to, double rate = audioRate)
{
    std::complex<double> acc = 0.0;
    double weights = 0.0;
    const size_t n = to - from;
    for (size_t i = 0; i < n; ++i) {
        // The window falls to zero at both ends, so a tone that does not fit a whole number of
        // cycles leaks little into the result. Dividing by n - 1 means the range must hold at
        // least two samples.
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * double(i) / double(n - 1));
        acc += w * y[from + i] * std::polar(1.0, -2.0 * pi * hz * double(i) / rate);
        weights += w;
    }
    // A real tone of amplitude A puts only A / 2 at the positive frequency, hence the factor 2;
    // dividing by the summed weights removes the window's own gain. The magnitude makes the result
    // independent of the tone's phase.
    return 2.0 * std::abs(acc) / weights;
}

// Appends to left and right without clearing them. Even positions are left, odd ones right, and an
// unpaired last value is dropped.
void deinterleave(const std::vector<double>& stereo, std::vector<double>& left, std::vector<double>& right)
{
    for (size_t k = 0; k + 1 < stereo.size(); k += 2) {
        left.push_back(stereo[k]);
        right.push_back(stereo[k + 1]);
    }
}

// For amplitude ratios, not powers: 0.5 gives about -6 dB, and 0 gives minus infinity.
double db(double x)
{
    return 20.0 * std::log10(x);
}

// 10 log10 of the analog de-emphasis response at hz for tau seconds.
double deemphasisDb(double hz, double tau)
{
    // At 1 kHz and 50 us x is 0.314, giving about -0.41 dB; at 6 kHz and 75 us x is 2.83, giving
    // about -9.5 dB.
    const double x = 2.0 * pi * hz * tau;
    return -10.0 * std::log10(1.0 + x * x);
}

} // namespace

// QtTest runs the private slots in declaration order. A slot ending in _data runs before its
// namesake and supplies the rows that QFETCH reads. A failed QVERIFY or QCOMPARE returns from the
// slot at once, so the checks after it are skipped.
class TestFmStereo : public QObject
{
    Q_OBJECT

private slots:
    void leftOnlyGivesSeparatedLeftAfterLock();
    void stereoOffGivesMono();
    void stereoOnWithoutPilotGivesEqualPairs();
    void deemphasisResponse_data();
    void deemphasisResponse();
    void ifFilterTaps();
    void downsampleFilterTaps();
    void fractionalDownsamplerCarriesItsPosition_data();
    void fractionalDownsamplerCarriesItsPosition();
    void integerDownsamplerCounts();
    void discriminatorScale();
    void pilotLockNeedsLockDelay_data();
    void pilotLockNeedsLockDelay();
    void highPassPassesHalfTheRate();
    void lowPassFilters();
    void fineTunerShifts();
    void emptyBlockGivesNothing();
};

void TestFmStereo::leftOnlyGivesSeparatedLeftAfterLock()
{
    // Left 1 kHz at 90 % of the deviation, right silent, pilot 10 %.
    FmTransmitter tx(sine(0.9, 1000.0), silence(), 0.1, true);
    FmDecoder decoder(ifRate, 0.0, audioRate, true, 50.0, 100000.0, deviation, 15000.0, 1);
    const int block = 1250; // 4 ms
    // 375000 samples in blocks of 1250, so 300 blocks. Audio is kept from block 150 on, which is
    // 0.6 s and later than the 0.5 s limit set for detection below.
    const int blocks = int(1.2 * ifRate) / block;
    std::vector<double> out, all;
    int detectedAt = -1;
    for (int b = 0; b < blocks; ++b) {
        decoder.process(tx.next(block), out);
        // The flag is read after a whole block, so the recorded time is the end of that block, up
        // to 4 ms late.
        if (decoder.stereoDetected() && detectedAt < 0)
            detectedAt = (b + 1) * block;
        if (b >= blocks / 2)
            all.insert(all.end(), out.begin(), out.end());
        else
            QCOMPARE(out.size() % 2, size_t(0));
    }
    // The pilot must stay above the lock level for 0.4 s of baseband.
    QVERIFY(detectedAt > 0);
    const double seconds = detectedAt / ifRate;
    QVERIFY2(seconds >= 0.4 && seconds < 0.5, qPrintable(QString::number(seconds)));

    std::vector<double> left, right;
    deinterleave(all, left, right);
    const size_t n = left.size();
    // Skipping the first quarter of the kept audio leaves extra settling time after the lock.
    const double l = toneAmplitude(left, 1000.0, n / 4, n);
    const double r = toneAmplitude(right, 1000.0, n / 4, n);
    const double separation = db(l / r);
    qInfo("stereo detected after %.3f s, separation %.1f dB", seconds, separation);
    QVERIFY2(separation >= 25.0, qPrintable(QString::number(separation)));
    // Left at its level, lowered by the 50 us de-emphasis at 1 kHz.
    const double expectedLeft = db(0.9) + deemphasisDb(1000.0, 50e-6);
    QVERIFY2(std::fabs(db(l) - expectedLeft) < 0.5, qPrintable(QString::number(db(l))));
}

void TestFmStereo::stereoOffGivesMono()
{
    FmTransmitter tx(sine(0.6, 700.0), silence(), 0.1, true);
    // The transmitter still sends pilot and difference signal; only the decoder's stereo flag is
    // false, so this shows that the setting wins over what is on the air.
    FmDecoder decoder(ifRate, 0.0, audioRate, false, 50.0, 100000.0, deviation, 15000.0, 1);
    std::vector<double> out, mono;
    for (int b = 0; b < 100; ++b) {
        const auto in = tx.next(2000);
        decoder.process(in, out);
        // One value per audio sample: 2000 / 8 = 250.
        QVERIFY(out.size() >= 249 && out.size() <= 251);
        mono.insert(mono.end(), out.begin(), out.end());
    }
    QVERIFY(!decoder.stereoDetected());
    // Single blocks may differ by one sample, but the sum must be exact: 100 * 2000 / 8 = 25000.
    QCOMPARE(mono.size(), size_t(25000));
    // Mono is (L + R) / 2.
    const double a = toneAmplitude(mono, 700.0, 10000, 25000);
    QVERIFY2(std::fabs(db(a) - (db(0.3) + deemphasisDb(700.0, 50e-6))) < 0.5, qPrintable(QString::number(db(a))));
}

void TestFmStereo::stereoOnWithoutPilotGivesEqualPairs()
{
    FmTransmitter tx(sine(0.5, 1500.0), sine(0.2, 400.0), 0.0, false);
    FmDecoder decoder(ifRate, 0.0, audioRate, true, 75.0, 100000.0, deviation, 15000.0, 1);
    std::vector<double> out;
    // 250 blocks of 2000 are 1.6 s, four times the lock delay, so a missing detection cannot
    // merely be a late one.
    for (int b = 0; b < 250; ++b) {
        decoder.process(tx.next(2000), out);
        QCOMPARE(out.size() % 2, size_t(0));
        // Left and right were sent with different tones, yet without a pilot both places of a pair
        // must carry the same mono value.
        for (size_t k = 0; k < out.size(); k += 2)
            QCOMPARE(out[k], out[k + 1]);
    }
    QVERIFY(!decoder.stereoDetected());
    // Switched off between blocks: single values again.
    decoder.setStereoEnabled(false);
    decoder.process(tx.next(2000), out);
    QVERIFY(out.size() >= 249 && out.size() <= 251);
}

void TestFmStereo::deemphasisResponse_data()
{
    QTest::addColumn<double>("microseconds");
    QTest::addColumn<double>("hz");
    for (double tau : {50.0, 75.0})
        for (double hz : {1000.0, 3000.0, 6000.0})
            QTest::newRow(qPrintable(QString("%1 us at %2 Hz").arg(tau).arg(hz))) << tau << hz;
}

void TestFmStereo::deemphasisResponse()
{
    QFETCH(double, microseconds);
    QFETCH(double, hz);
    // Two tones of equal level; 300 Hz is the reference near 0 dB.
    auto audio = [hz](double t) { return 0.35 * std::sin(2.0 * pi * 300.0 * t) + 0.35 * std::sin(2.0 * pi * hz * t); };
    FmTransmitter tx(audio, audio, 0.0, false);
    FmDecoder decoder(ifRate, 0.0, audioRate, false, microseconds, 100000.0, deviation, 15000.0, 1);
    std::vector<double> out, mono;
    for (int b = 0; b < 160; ++b) {
        decoder.process(tx.next(2000), out);
        mono.insert(mono.end(), out.begin(), out.end());
    }
    const size_t n = mono.size();
    // Both tones pass through the same decoder run, so their ratio cancels any gain common to both
    // and leaves the shape of the response.
    const double relative = db(toneAmplitude(mono, hz, n / 3, n) / toneAmplitude(mono, 300.0, n / 3, n));
    // For 75 us at 6 kHz this is -9.54 + 0.09, about -9.45 dB; the 300 Hz reference is itself
    // slightly lowered, so it has to be subtracted.
    const double expected = deemphasisDb(hz, microseconds * 1e-6) - deemphasisDb(300.0, microseconds * 1e-6);
    QVERIFY2(std::fabs(relative - expected) < 0.6, qPrintable(QString("%1 vs %2").arg(relative).arg(expected)));
}

void TestFmStereo::ifFilterTaps()
{
    LowPassFilterFirIQ f(10, 100000.0 / ifRate);
    const auto& c = f.coefficients();
    QCOMPARE(c.size(), size_t(11));
    // Mirrored taps give a linear phase, so every frequency is delayed alike.
    for (size_t i = 0; i < 11; ++i)
        QVERIFY(std::fabs(c[i] - c[10 - i]) < 1e-7f);
    QVERIFY(std::fabs(std::accumulate(c.begin(), c.end(), 0.0) - 1.0) < 1e-6);
    // A constant passes at unity once the history has filled.
    IQ in(50, {0.5f, -0.25f}), out;
    f.process(in, out);
    QCOMPARE(out.size(), size_t(50));
    QVERIFY(std::fabs(out[49].real() - 0.5f) < 1e-5f && std::fabs(out[49].imag() + 0.25f) < 1e-5f);
    QVERIFY(std::fabs(out[0].real()) < 0.5f); // the zero history weighs in first
}

void TestFmStereo::downsampleFilterTaps()
{
    for (unsigned n : {8u, 39u, 312u}) {
        DownsampleFilter f(n, 0.048, 8.0, false);
        const auto& c = f.coefficients();
        // The table has one zero entry at each end around the n real taps. For n = 8 it has 10
        // entries, and the mirror check pairs entry 1 with 8, 2 with 7, and so on.
        QCOMPARE(c.size(), size_t(n + 2));
        QCOMPARE(c.front(), 0.0);
        QCOMPARE(c.back(), 0.0);
        QVERIFY(std::fabs(std::accumulate(c.begin(), c.end(), 0.0) - 1.0) < 1e-12);
        for (size_t i = 1; i <= n; ++i)
            QVERIFY(std::fabs(c[i] - c[n + 1 - i]) < 1e-12);
    }
}

void TestFmStereo::fractionalDownsamplerCarriesItsPosition_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("block");
    QTest::newRow("8.0 in 2000") << 8.0 << 2000;
    QTest::newRow("8.0 in 1001") << 8.0 << 1001;
    QTest::newRow("1.6 in 999") << 1.6 << 999;
}

void TestFmStereo::fractionalDownsamplerCarriesItsPosition()
{
    QFETCH(double, ratio);
    QFETCH(int, block);
    // The cut-off is scaled with the ratio: 0.05 of the input rate for 8.0 and 0.25 for 1.6, below
    // half the output rate in both cases.
    DownsampleFilter f(40, 0.4 / ratio, ratio, false);
    std::vector<double> in(size_t(block), 1.0), out;
    size_t total = 0;
    const int blocks = 40;
    for (int b = 0; b < blocks; ++b) {
        f.process(in, out);
        if (ratio == 8.0 && block == 2000)
            QCOMPARE(out.size(), size_t(250));
        total += out.size();
        // The carried position is counted in input samples from the start of the next block and
        // must stay below one output step.
        QVERIFY(f.nextPosFrac() >= 0.0 && f.nextPosFrac() < ratio);
    }
    // Over many blocks exactly one output per `ratio` inputs, no drift.
    const double expected = blocks * block / ratio;
    QVERIFY2(std::fabs(double(total) - expected) <= 1.0, qPrintable(QString::number(total)));
    QVERIFY(std::fabs(out.back() - 1.0) < 1e-9); // unity gain at DC
}

void TestFmStereo::integerDownsamplerCounts()
{
    DownsampleFilter f(6, 0.1, 3.0, true);
    QCOMPARE(f.factor(), 3u);
    std::vector<double> in(10), out;
    std::vector<size_t> counts;
    for (int b = 0; b < 6; ++b) {
        f.process(in, out);
        counts.push_back(out.size());
    }
    // Outputs fall on inputs 0, 3, 6, 9, then 12, 15, 18, then 21, 24, 27. After 30 inputs the
    // pattern is back in step and repeats.
    QCOMPARE(counts, (std::vector<size_t>{4, 3, 3, 4, 3, 3}));
}

void TestFmStereo::discriminatorScale()
{
    // 75000 / 312500 = 0.24 cycles per sample, the unit the discriminator takes its deviation in.
    const double dev = deviation / ifRate;
    PhaseDiscriminator d(dev);
    QCOMPARE(d.scale(), 1.0 / (2.0 * pi * dev));
    // A carrier offset by exactly the deviation reads 1.0.
    IQ in(300);
    for (int i = 0; i < 300; ++i)
        in[size_t(i)] = std::polar(1.0f, float(std::fmod(2.0 * pi * dev * i, 2.0 * pi)));
    std::vector<double> out;
    d.process(in, out);
    // The first sample has no predecessor to take a phase difference from, so it reads zero.
    QCOMPARE(out[0], 0.0);
    for (int i = 1; i < 300; ++i)
        QVERIFY2(std::fabs(out[size_t(i)] - 1.0) < 0.01, qPrintable(QString::number(out[size_t(i)])));
    // The phase step carries over to the next block; a negative offset reads negative.
    IQ back(10);
    for (int i = 0; i < 10; ++i)
        back[size_t(i)] = std::polar(1.0f, float(std::fmod(2.0 * pi * dev * (299 - 0.5 * (i + 1)), 2.0 * pi)));
    // The first phase here is half a deviation step behind sample 299 of the previous block, so
    // -0.5 comes out only if that last sample was remembered.
    d.process(back, out);
    QVERIFY(std::fabs(out[0] + 0.5) < 0.01);
}

void TestFmStereo::pilotLockNeedsLockDelay_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<bool>("locks");
    // The amplitudes lie on both sides of the 0.04 passed to the phase lock: 0.05 must lock and
    // 0.03 must never do so.
    QTest::newRow("0.1") << 0.1 << true;
    QTest::newRow("0.05") << 0.05 << true;
    QTest::newRow("0.03") << 0.03 << false;
}

void TestFmStereo::pilotLockNeedsLockDelay()
{
    QFETCH(double, amplitude);
    QFETCH(bool, locks);
    // A pilot 3 Hz off its nominal frequency, as a real one may be.
    PilotPhaseLock pll(pilotHz / ifRate, 50.0 / ifRate, 0.04);
    QCOMPARE(pll.lockDelay(), int(20.0 / (50.0 / ifRate))); // 0.4 s of baseband
    std::vector<double> in(1000), out;
    long n = 0;
    long lockedAt = -1;
    for (int b = 0; b < 320; ++b) {
        // n runs on across blocks, so the pilot is one unbroken sine; it also serves as the clock
        // for lockedAt.
        for (auto& x : in)
            x = amplitude * std::sin(2.0 * pi * (pilotHz + 3.0) * double(n++) / ifRate);
        pll.process(in, out);
        QCOMPARE(out.size(), in.size());
        if (pll.locked() && lockedAt < 0)
            lockedAt = n;
    }
    if (!locks) {
        QCOMPARE(lockedAt, -1L);
        return;
    }
    QVERIFY(lockedAt >= 125000 && lockedAt < 150000);
    // freq() is in radians per sample. The tolerance of 1e-5 is about 0.5 Hz, so a loop resting at
    // the nominal frequency, 3 Hz away, would fail.
    QVERIFY(std::fabs(pll.freq() - 2.0 * pi * (pilotHz + 3.0) / ifRate) < 1e-5);
    // The regenerated carrier is sin(2 phase) locked to the pilot: its
    // product with the pilot's double-frequency sine averages to 1/2.
    double corr = 0.0;
    // n has already moved past the last block, so n - 1000 + i is the index at which input i was
    // made. A carrier a quarter cycle off would average to about 0 instead of 1/2.
    for (size_t i = 0; i < out.size(); ++i)
        corr += out[i] * std::sin(2.0 * 2.0 * pi * (pilotHz + 3.0) * double(n - 1000 + long(i)) / ifRate);
    QVERIFY2(std::fabs(corr / out.size() - 0.5) < 0.02, qPrintable(QString::number(corr / out.size())));
    // One block in which the pilot fades away drops the lock at once.
    std::vector<double> gone(5000, 0.0);
    pll.process(gone, out);
    QVERIFY(!pll.locked());
}

void TestFmStereo::highPassPassesHalfTheRate()
{
    HighPassFilterIir hp(30.0 / audioRate);
    // Alternating signs are the highest frequency the rate can carry. Only the magnitude is
    // compared, since the filter may settle with either sign.
    std::vector<double> alternating(20000), dc(40000, 1.0), out;
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = (i % 2) ? -1.0 : 1.0;
    hp.process(alternating, out);
    QVERIFY2(std::fabs(std::fabs(out.back()) - 1.0) < 1e-6, qPrintable(QString::number(out.back(), 'g', 12)));
    // A fresh filter, so that the constant input is not judged with state left over from the
    // alternating one.
    HighPassFilterIir blocker(30.0 / audioRate);
    blocker.process_inplace(dc);
    QVERIFY(std::fabs(dc.back()) < 1e-6);
}

void TestFmStereo::lowPassFilters()
{
    // Fourth-order: unity at DC, steep above the cut-off.
    LowPassFilterIir lp(0.05);
    std::vector<double> dc(2000, 1.0), out;
    lp.process(dc, out);
    QVERIFY(std::fabs(out.back() - 1.0) < 1e-9);
    std::vector<double> high(4000);
    for (size_t i = 0; i < high.size(); ++i)
        high[i] = std::sin(2.0 * pi * 0.2 * double(i));
    LowPassFilterIir lp2(0.05);
    lp2.process(high, out);
    // With a rate of 1.0 the frequency is in cycles per sample. The first half of the output is
    // skipped to let the start-up transient die out.
    QVERIFY(toneAmplitude(out, 0.2, 2000, 4000, 1.0) < 0.01); // two octaves up: about -48 dB

    // RC: a step reaches 1 - 1/e after one time constant.
    LowPassFilterRC rc(10.0);
    std::vector<double> step(10, 1.0);
    // Ten samples at a time constant of 10 samples should reach 1 - 1/e, about 0.632. The tight
    // 1e-12 limit demands the exact exponential, not an approximation such as 1/10 per sample.
    rc.process_inplace(step);
    QVERIFY(std::fabs(step.back() - (1.0 - std::exp(-1.0))) < 1e-12);
    std::vector<double> more(1, 1.0), next;
    // A filter starting from zero would give only about 0.095 here.
    rc.process(more, next);
    QVERIFY(next[0] > step.back()); // the state carries over
}

void TestFmStereo::fineTunerShifts()
{
    FineTuner none(64, 0);
    IQ in(100, {0.3f, 0.4f}), out;
    none.process(in, out);
    // The comparison is exact: a shift of zero must leave the samples untouched, with no rounding.
    QCOMPARE(out, in);
    // A shift of -5 steps of 64 moves a tone down by 5/64 of the rate.
    FineTuner tuner(64, -5);
    IQ toneIn(640), shifted;
    for (int i = 0; i < 640; ++i)
        toneIn[size_t(i)] = std::polar(1.0f, float(2.0 * pi * 0.2 * i));
    // 100 is not a multiple of 64, so the second call starts in the middle of the 64-step cycle.
    // Restarting there would cause a phase jump large enough to exceed the limit below.
    tuner.process(IQ(toneIn.begin(), toneIn.begin() + 100), shifted);
    IQ rest;
    tuner.process(IQ(toneIn.begin() + 100, toneIn.end()), rest);
    shifted.insert(shifted.end(), rest.begin(), rest.end());
    std::complex<double> acc = 0.0;
    for (int i = 1; i < 640; ++i)
        acc += std::complex<double>(shifted[size_t(i)]) * std::conj(std::complex<double>(shifted[size_t(i - 1)]));
    // Summing each sample times the conjugate of the one before it gives the average phase step.
    // In turns it should be 0.2 - 5 / 64 = 0.121875.
    QVERIFY(std::fabs(std::arg(acc) / (2.0 * pi) - (0.2 - 5.0 / 64.0)) < 1e-5);
}

void TestFmStereo::emptyBlockGivesNothing()
{
    FmDecoder decoder(ifRate, 0.0, audioRate, true, 50.0, 100000.0, deviation, 15000.0, 1);
    // Filled beforehand, so the test fails if an empty input leaves old values in the output.
    std::vector<double> out(5, 1.0);
    decoder.process(IQ(), out);
    QVERIFY(out.empty());
}

// Supplies a main() that runs the slots without a GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestFmStereo)
#include "tst_dsp_fmstereo.moc"
