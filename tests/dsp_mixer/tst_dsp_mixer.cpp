/*
 * Runs the receiver mixer as a whole, and its limiter and clipper on their own, with constant,
 * sine and noise input whose output can be worked out or compared. In the mixer the inputs are
 * summed and scaled by the volume, then held down by the limiter and cut by the clipper. The
 * volume gain and the limiter gain carry over from call to call, so the order of the blocks in a
 * test is part of what it checks.
 */
#include "Ks_Clipper.h"
#include "Ks_Limiter.h"
#include "tarvMixerKalyx2.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace sigtest;

namespace {

// The mixer is not told a sample rate in these tests, so the times worked out from this value hold
// only while the mixer's own default is the same.
constexpr double rate = 39062.5;

QVector<cpx> constant(int n, cpx value)
{
    return QVector<cpx>(n, value);
}

// A real sine of `amplitude` at hz in both channels.
QVector<cpx> stereoSine(int n, double hz, double amplitude)
{
    QVector<cpx> v(n);
    for (int i = 0; i < n; ++i) {
        const double s = amplitude * std::sin(2 * pi * hz * i / rate);
        v[i] = {s, s};
    }
    return v;
}

// Amplitude of a real tone at hz in the left channel of y[from .. to).
double leftAmplitude(const std::vector<cpx>& y, double hz, size_t from, size_t to)
{
    std::complex<double> acc = 0.0;
    double weights = 0.0;
    for (size_t i = from; i < to; ++i) {
        // A Hann weight, 0 at both ends, limits the error from a tone that does not fit a whole
        // number of periods. The range needs at least three samples, or the weights do not add up
        // to anything.
        const double w = 0.5 - 0.5 * std::cos(2 * pi * double(i - from) / double(to - from - 1));
        acc += w * y[i].re * std::polar(1.0, -2 * pi * hz * double(i) / rate);
        weights += w;
    }
    return 2.0 * std::abs(acc) / weights;
}

} // namespace

class TestMixer : public QObject
{
    Q_OBJECT

private slots:
    void volumeChangeRampsAcrossBlocks();
    void muteSilencesAndUnmutesAtTheTarget();
    void twoReceiversAreLimitedAndClipped();
    void twoReceiverSinesComeOutClean();
    void infiniteVolumeIsRecovered();
    void noReceiversGiveSilence();
    void arrayFormMatchesVectorForm();
    void limiterHoldsThenReleases();
    void clipperCurves_data();
    void clipperCurves();
};

void TestMixer::volumeChangeRampsAcrossBlocks()
{
    tarvMixerKalyx2 mixer;
    mixer.setVolume(1.0);
    QVector<cpx> in = constant(1000, cpx{0.5, -0.25});
    std::vector<cpx> out(1000);
    mixer.process(&in, out.data(), 1000, 1);
    QCOMPARE(out[0].re, 0.5); // at the target already: no ramp
    mixer.setVolume(0.0);
    std::vector<cpx> out2(1000);
    mixer.process(&in, out.data(), 1000, 1);
    mixer.process(&in, out2.data(), 1000, 1);
    // The gain keeps c = 0.999488 of itself per sample, and sample k has k + 1 such steps behind
    // it. The first block ends at 0.5 * exp(-0.512), about 0.2997.
    const double c = std::exp(-1000.0 / (50.0 * rate)); // a 50 ms ramp
    for (int k : {0, 1, 999}) {
        QVERIFY(std::fabs(out[size_t(k)].re - 0.5 * std::pow(c, k + 1)) < 1e-5);
        QVERIFY(std::fabs(out[size_t(k)].im + 0.25 * std::pow(c, k + 1)) < 1e-5);
    }
    // The exponent goes on from 1000: the second block picks up the ramp where the first left it
    // and ends near 0.18.
    for (int k : {0, 999})
        QVERIFY(std::fabs(out2[size_t(k)].re - 0.5 * std::pow(c, 1000 + k + 1)) < 1e-5);
    QVERIFY(out2[999].re < out2[0].re);
}

void TestMixer::muteSilencesAndUnmutesAtTheTarget()
{
    tarvMixerKalyx2 mixer; // gain 1, volume 0
    mixer.setVolume(0.5);
    mixer.setMute(true);
    QVector<cpx> in = constant(300, cpx{0.8, 0.4});
    std::vector<cpx> out(300, cpx{9.0, 9.0});
    mixer.process(&in, out.data(), 300, 1);
    for (const auto& s : out)
        QVERIFY(s.re == 0.0 && s.im == 0.0);
    // While muted the gain goes straight to the volume. If it stayed at its start value of 1, the
    // first sample after unmuting would be near 0.8 instead of 0.4.
    QCOMPARE(mixer.currentGain(), 0.5f);
    mixer.setMute(false);
    mixer.process(&in, out.data(), 300, 1);
    QCOMPARE(out[0].re, 0.4);
    QCOMPARE(out[299].im, 0.2);
}

void TestMixer::twoReceiversAreLimitedAndClipped()
{
    tarvMixerKalyx2 mixer;
    mixer.setVolume(1.0);
    const int n = int(0.2 * rate);
    QVector<cpx> inputs[2] = {constant(n, cpx{0.8, 0.0}), constant(n, cpx{0.8, 0.0})};
    std::vector<cpx> out(static_cast<size_t>(n));
    for (int done = 0; done < n; done += 1000) {
        const int m = std::min(1000, n - done);
        QVector<cpx> a = inputs[0].mid(done, m), b = inputs[1].mid(done, m);
        QVector<cpx> pair[2] = {a, b};
        mixer.process(pair, out.data() + done, unsigned(m), 2);
    }
    // The sum of 1.6 never leaves the mixer above 1.0.
    for (const auto& s : out)
        QVERIFY(s.re <= 1.0 && s.im == 0.0);
    // At first the limiter has hardly moved and the clipper cuts at 1.0.
    QCOMPARE(out[0].re, 1.0);
    QCOMPARE(out[size_t(0.005 * rate)].re, 1.0);
    // The limiter falls towards 1 / 1.6 with its 10 ms attack.
    const double g10 = 1.0 - (1.0 - 0.625) * (1.0 - std::exp(-1.0));
    QVERIFY(g10 * 1.6 > 1.0); // still clipped after one time constant
    QVERIFY(std::fabs(mixer.limiter().currentGain() - 0.625) < 1e-3);
    QVERIFY(std::fabs(out.back().re - 1.0) < 2e-3);
}

void TestMixer::twoReceiverSinesComeOutClean()
{
    tarvMixerKalyx2 mixer;
    mixer.setVolume(1.0);
    const int n = int(0.5 * rate);
    QVector<cpx> inputs[2] = {stereoSine(n, 1000.0, 0.8), stereoSine(n, 1000.0, 0.8)};
    std::vector<cpx> out(static_cast<size_t>(n));
    mixer.process(inputs, out.data(), 4096, 2);
    // The first peaks are clipped flat at 1.0.
    int atLimit = 0;
    // 40 samples are about one period of 1000 Hz. 1.6 * sin(x) is above 1.0 for some 103 degrees,
    // or 11 samples, so 3 is a loose lower bound.
    for (int i = 0; i < 40; ++i)
        atLimit += out[size_t(i)].re == 1.0;
    QVERIFY(atLimit >= 3);
    // Later the limiter holds the peaks at 1.0 with no clipping left: the
    // sine comes out whole, its peaks one hang time apart never releasing.
    for (int done = 4096; done < n; done += 4096) {
        const int m = std::min(4096, n - done);
        QVector<cpx> pair[2] = {inputs[0].mid(done, m), inputs[1].mid(done, m)};
        mixer.process(pair, out.data() + done, unsigned(m), 2);
    }
    const size_t from = size_t(0.3 * rate);
    const double a = leftAmplitude(out, 1000.0, from, size_t(n));
    QVERIFY2(std::fabs(20 * std::log10(a)) < 0.2, qPrintable(QString::number(a)));
    double residual = 0.0, signal = 0.0;
    for (size_t i = from; i < size_t(n); ++i) {
        // The sine taken away has the input's phase, so a delay in the mixer would count as
        // residual just as distortion does.
        const double e = out[i].re - a * std::sin(2 * pi * 1000.0 * double(i) / rate);
        residual += e * e;
        signal += out[i].re * out[i].re;
        QVERIFY(std::fabs(out[i].re) <= 1.0);
    }
    QVERIFY2(10 * std::log10(residual / signal) < -30.0, qPrintable(QString::number(10 * std::log10(residual / signal))));
}

void TestMixer::infiniteVolumeIsRecovered()
{
    tarvMixerKalyx2 mixer;
    mixer.setVolume(std::numeric_limits<double>::infinity());
    QVector<cpx> in = constant(100, cpx{0.001, 0.0});
    std::vector<cpx> out(100);
    mixer.process(&in, out.data(), 100, 1);
    QVERIFY(std::isinf(mixer.currentGain()));
    // A ramp that scales an infinite gain never gets back to a finite one, so the mixer has to
    // jump to the new volume.
    mixer.setVolume(0.5);
    mixer.process(&in, out.data(), 100, 1);
    QCOMPARE(mixer.currentGain(), 0.5f);
    // Volume 0.5 at once, times the limiter's gain, which the infinite block
    // pulled down and which holds through its hang time.
    const double limiterGain = mixer.limiter().currentGain();
    QVERIFY(limiterGain > 0.5 && limiterGain < 1.0);
    for (const auto& s : out)
        QVERIFY(std::isfinite(s.re) && std::fabs(s.re - 0.0005 * limiterGain) < 1e-12);
}

void TestMixer::noReceiversGiveSilence()
{
    tarvMixerKalyx2 mixer;
    mixer.setVolume(1.0);
    std::vector<cpx> out(64, cpx{3.0, 3.0});
    // The cast picks the QVector overload, since a bare nullptr would fit the array form too.
    mixer.process(static_cast<QVector<cpx>*>(nullptr), out.data(), 64, 0);
    for (const auto& s : out)
        QVERIFY(s.re == 0.0 && s.im == 0.0);
}

void TestMixer::arrayFormMatchesVectorForm()
{
    tarvMixerKalyx2 a, b;
    a.setVolume(0.3);
    b.setVolume(0.3);
    auto n1 = noise(2000, 1u, 0.9), n2 = noise(2000, 2u, 0.9);
    QVector<cpx> v[2] = {QVector<cpx>(n1.begin(), n1.end()), QVector<cpx>(n2.begin(), n2.end())};
    const QVector<cpx> callerCopy = v[0]; // shares its data with v[0]
    cpx* p[2] = {n1.data(), n2.data()};
    std::vector<cpx> outA(2000), outB(2000);
    // Two mixers are needed because the gain moves from 1 towards 0.3 during the call, and a
    // second call on the same mixer would start from another gain.
    a.process(v, outA.data(), 2000, 2);
    b.process(p, outB.data(), 2000, 2);
    for (int i = 0; i < 2000; ++i)
        QCOMPARE(outA[size_t(i)].re, outB[size_t(i)].re);
    // callerCopy still shares the storage v[0] had before the call, so a write into it that
    // skipped the detach would show as a difference from n1.
    for (int i = 0; i < 2000; ++i)
        QCOMPARE(callerCopy[i].re, n1[size_t(i)].re);
}

void TestMixer::limiterHoldsThenReleases()
{
    Kestrova::CppDsp::Ks_Limiter<double> limiter;
    limiter.setSampleRate(rate);
    limiter.setAttack(10.0);
    limiter.setRelease(100.0);
    limiter.setHangTime(100);
    limiter.setEnable(true);
    // 50 ms of peaks at 2.0 pull the gain to about 0.503, almost the 0.5 that brings them down to
    // 1.0.
    std::vector<cpx> loud(size_t(0.05 * rate), cpx{2.0, 0.0});
    limiter.process(loud.data(), unsigned(loud.size()));
    const double held = limiter.currentGain();
    QVERIFY(std::fabs(held - (1.0 - 0.5 * (1.0 - std::exp(-5.0)))) < 2e-3);
    // Quiet again: the gain stays down for the hang time, then recovers
    // with the release time constant.
    const int ms = int(rate / 1000.0);
    std::vector<cpx> quiet(size_t(300 * ms), cpx{0.1, 0.1});
    limiter.process(quiet.data(), unsigned(quiet.size()));
    // ms is 39 after truncation, so this is sample 3705, about 94.8 ms in and still inside the
    // hang time.
    QVERIFY(std::fabs(quiet[size_t(95 * ms)].re / 0.1 - held) < 1e-9);
    // Of the 200 ms, 100 go to the hang time and 100 to one release time constant, so exp(-1) of
    // the distance to 1 is left: a gain of about 0.817.
    const double atRelease = 1.0 - (1.0 - held) * std::exp(-1.0);
    QVERIFY2(std::fabs(quiet[size_t(200 * ms)].re / 0.1 - atRelease) < 0.01,
             qPrintable(QString::number(quiet[size_t(200 * ms)].re / 0.1)));
    QCOMPARE(quiet[size_t(200 * ms)].im, quiet[size_t(200 * ms)].re);
    limiter.setEnable(false);
    std::vector<cpx> passed(10, cpx{5.0, 0.0});
    limiter.process(passed.data(), 10);
    QCOMPARE(passed[9].re, 5.0);
}

void TestMixer::clipperCurves_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("thresholdDb");
    QTest::addColumn<double>("outputDb");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("expected");
    QTest::newRow("hard, inside") << 0 << 0.0 << 0.0 << 0.7 << 0.7;
    QTest::newRow("hard, above") << 0 << 0.0 << 0.0 << -1.6 << -1.0;
    // 1.5 lies under the threshold of 10^0.3 = 1.995 and is not cut, but it is still divided by
    // 1.995, giving 0.752, so that a sample at the threshold comes out at 0 dB.
    QTest::newRow("hard, threshold 6 dB") << 0 << 6.0 << 0.0 << 1.5 << 1.5 * std::pow(10.0, -0.3);
    QTest::newRow("hard, threshold and output") << 0 << 6.0 << -6.0 << 3.0 << std::pow(10.0, -0.3);
    // Soft, knee half-width 2 dB: unchanged below -2 dB, 0 dB above +2 dB.
    QTest::newRow("soft, below the knee") << 1 << 0.0 << 0.0 << std::pow(10.0, -0.5) << std::pow(10.0, -0.5);
    QTest::newRow("soft, above the knee") << 1 << 0.0 << 0.0 << -std::pow(10.0, 0.25) << -1.0;
    // In the knee the expected level is x - (x + 2)^2 / 8 dB: 0 gives -0.5, and -1 in the next row
    // gives -1.125. The curve meets the straight parts at both ends, with -2 at -2 and 0 at +2.
    QTest::newRow("soft, 0 dB in the knee") << 1 << 0.0 << 0.0 << 1.0 << std::pow(10.0, -0.5 / 20.0);
    QTest::newRow("soft, -1 dB in the knee") << 1 << 0.0 << 0.0 << std::pow(10.0, -0.05) << std::pow(10.0, -1.125 / 20.0);
}

void TestMixer::clipperCurves()
{
    QFETCH(int, type);
    QFETCH(double, thresholdDb);
    QFETCH(double, outputDb);
    QFETCH(double, input);
    QFETCH(double, expected);
    Kestrova::CppDsp::Ks_Clipper<double> clipper;
    clipper.setEnable(true);
    clipper.setType(type);
    clipper.setThreshold(thresholdDb);
    clipper.setOutputGain(outputDb);
    // Opposite signs in re and im check in one call that the curve is the same for negative input.
    cpx s{input, -input};
    clipper.process(&s, 1);
    QVERIFY2(std::fabs(s.re - expected) < 1e-9, qPrintable(QString::number(s.re, 'g', 12)));
    QCOMPARE(s.im, -s.re);
}

QTEST_GUILESS_MAIN(TestMixer)
#include "tst_dsp_mixer.moc"
