/*
 * Checks the audio noise-reduction blocks with synthetic signals from fixed random seeds, so a run
 * repeats exactly. The helpers build tones, white noise and speech-like noise as plain values, and
 * mono() turns them into the complex blocks that process() changes in place. The notch and
 * reduction tests let the filter adapt over seconds of signal and then measure the last 25000
 * samples with a sinusoid fit. The predictor test instead runs a plain reference next to
 * LmsPredictor and compares sample by sample, carrying history and weights across calls.
 */
#include "Anf.h"
#include "Kalman1D.h"
#include "LmsPredictor.h"
#include "Nr.h"
#include "Nr2.h"

#include "../dsp_rx_support/AudioTools.h"
#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

using namespace rxtest;

namespace {

// Mono audio: the same value in both parts.
std::vector<cpx> mono(const std::vector<double>& v)
{
    std::vector<cpx> x(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        x[i] = {v[i], v[i]};
    return x;
}

// The fixed phase of 0.3 keeps the tone from starting exactly at its peak.
std::vector<double> toneValues(size_t n, double hz, double amplitude)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = amplitude * std::cos(2.0 * pi * hz * double(i) / audioRate + 0.3);
    return v;
}

std::vector<double> whiteNoise(size_t n, double sigma, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(0.0, sigma);
    std::vector<double> v(n);
    for (auto& x : v)
        x = d(rng);
    return v;
}

// Noise shaped like speech: white noise through a 300 .. 3000 Hz band-pass
// (windowed sinc, 255 taps), rising and falling four times a second like
// syllables; the result has the given rms.
std::vector<double> speechLikeNoise(size_t n, double rms, unsigned seed)
{
    // An odd tap count gives a true centre tap, h = 127, so m runs from -127 to 127 and the
    // response is symmetric.
    const int taps = 255, h = taps / 2;
    std::vector<double> fir(taps);
    // Band edges in cycles per sample, the unit the sinc formula below expects.
    const double lo = 300.0 / audioRate, hi = 3000.0 / audioRate;
    for (int k = 0; k < taps; ++k) {
        const int m = k - h;
        // The difference of two low-pass responses is the band-pass. At m = 0 the quotient would
        // be 0 / 0, so its limit 2 (hi - lo) is used there.
        const double ideal = m == 0 ? 2.0 * (hi - lo) : (std::sin(2.0 * pi * hi * m) - std::sin(2.0 * pi * lo * m)) / (pi * m);
        // Blackman window: 0.42 - 0.5 + 0.08 = 0 at both ends and 0.42 + 0.5 + 0.08 = 1 at the
        // centre tap, which keeps the stop band low.
        fir[k] = ideal * (0.42 - 0.5 * std::cos(2.0 * pi * k / (taps - 1)) + 0.08 * std::cos(4.0 * pi * k / (taps - 1)));
    }
    // The extra taps samples keep w[i + k] in range: the largest index used is n - 1 + 254.
    const std::vector<double> w = whiteNoise(n + taps, 1.0, seed);
    std::vector<double> v(n);
    double power = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double s = 0.0;
        for (int k = 0; k < taps; ++k)
            s += fir[k] * w[i + size_t(k)];
        // The envelope moves between 0.3 and 1.0, so the noise gets weaker but does not stop
        // between syllables.
        const double syllable = 0.3 + 0.7 * std::fabs(std::sin(2.0 * pi * 4.0 * double(i) / audioRate));
        v[i] = s * syllable;
        power += v[i] * v[i];
    }
    // The rms is measured after the filter and the envelope, so it includes both. n must be above
    // 0, otherwise this divides by zero.
    const double scale = rms / std::sqrt(power / double(n));
    for (auto& x : v)
        x *= scale;
    return v;
}

// The length comes from a; b must have at least as many values.
std::vector<double> sum(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> v(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        v[i] = a[i] + b[i];
    return v;
}

} // namespace

// Qt Test runs the private slots in turn; a slot with a _data partner runs once for each row that
// partner adds, and QFETCH reads the columns by name.
class TestNoiseReduction : public QObject
{
    Q_OBJECT
private slots:
    void notchRemovesSteadyTone_data();
    void notchRemovesSteadyTone();
    void notchPassesFirstDelaySamples();
    void reductionRaisesToneSnr_data();
    void reductionRaisesToneSnr();
    void reductionWithoutTapsIsSilent();
    void disabledLeaveBlock();
    void kalmanStep();
    void predictorFollowsItsFormulas_data();
    void predictorFollowsItsFormulas();
};

void TestNoiseReduction::notchRemovesSteadyTone_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("leak");
    // The options' defaults: 60 taps, 64 samples, 0.0007, 0.00001.
    QTest::newRow("800 Hz, defaults") << 800.0 << 60 << 64 << 0.0007 << 0.00001;
    QTest::newRow("1500 Hz, defaults") << 1500.0 << 60 << 64 << 0.0007 << 0.00001;
    QTest::newRow("450 Hz, 100 taps, faster") << 450.0 << 100 << 64 << 0.002 << 0.00001;
}

// A steady tone on speech-like noise: after two seconds the tone is at least
// 20 dB down while the noise keeps its power within 2 dB.
void TestNoiseReduction::notchRemovesSteadyTone()
{
    QFETCH(double, hz);
    QFETCH(int, taps);
    QFETCH(int, delay);
    QFETCH(double, rate);
    QFETCH(double, leak);
    // Only the last 25000 samples are judged; everything before them is time for the weights to
    // settle.
    const size_t n = size_t(3 * audioRate), from = n - 25000;
    const std::vector<double> tone = toneValues(n, hz, 0.3);
    const std::vector<double> speech = speechLikeNoise(n, 0.1, 17);
    std::vector<cpx> x = mono(sum(tone, speech));
    Anf anf;
    anf.setTaps(taps);
    anf.setDelay(delay);
    anf.setRate(rate);
    anf.setLeak(leak);
    anf.setEnable(true);
    // Short blocks also make the filter carry its history and weights from call to call.
    inBlocks(x, 200, [&](cpx* b, size_t m) { anf.process(b, int(m)); });

    const std::vector<double> out = realParts(x);
    const RealFit fit = fitReal(out, hz / audioRate, from, n);
    // The tone went in with amplitude 0.3, so 20 dB down means a fitted amplitude of at most 0.03.
    const double toneDrop = 20.0 * std::log10(0.3 / fit.amplitude);
    QVERIFY2(toneDrop >= 20.0, qPrintable(QString("tone down by %1 dB").arg(toneDrop)));
    // What the fit leaves over is compared with the speech-like noise in the same stretch. The
    // limit works both ways: a notch that eats the noise fails, and so does one that adds to it.
    const double noiseChange = toDb(fit.residualPow / meanPower(speech, from, n));
    QVERIFY2(std::fabs(noiseChange) <= 2.0, qPrintable(QString("noise changed by %1 dB").arg(noiseChange)));
}

// With an empty history the prediction is zero: after a delay change the
// first `delay` samples pass unchanged.
void TestNoiseReduction::notchPassesFirstDelaySamples()
{
    Anf anf;
    anf.setEnable(true);
    // This fills the history with other samples first, so the check below holds only if setDelay()
    // drops them.
    std::vector<cpx> warm = sigtest::noise(1000, 2);
    anf.process(warm.data(), int(warm.size()));
    anf.setDelay(40);
    const std::vector<cpx> input = sigtest::noise(100, 3);
    std::vector<cpx> x = input;
    anf.process(x.data(), int(x.size()));
    for (int i = 0; i < 40; ++i)
        QVERIFY(x[i].re == input[i].re && x[i].im == input[i].im);
    // Sample 40 is the first with an older sample in reach. If the weights start from zero, its
    // prediction is still zero and it only sets the weights, so sample 41 is the first one where a
    // change can be expected.
    QVERIFY(x[41].re != input[41].re);
}

void TestNoiseReduction::reductionRaisesToneSnr_data()
{
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("leak");
    QTest::addColumn<double>("minGainDb");
    QTest::newRow("the block's defaults") << 60 << 64 << 0.0007 << 0.00001 << 10.0;
    // The rate is 70 times smaller than in the row above, so adaptation is much slower, yet the
    // same gain is required.
    QTest::newRow("the options' defaults") << 45 << 64 << 0.00001 << 0.0001 << 10.0;
}

// A tone in white noise at 3 dB SNR: the prediction passes the tone and not
// the noise, so the SNR rises; the gain brings the output to half the input
// root-sum-square.
void TestNoiseReduction::reductionRaisesToneSnr()
{
    QFETCH(int, taps);
    QFETCH(int, delay);
    QFETCH(double, rate);
    QFETCH(double, leak);
    QFETCH(double, minGainDb);
    const double hz = 600.0;
    const size_t n = size_t(8 * audioRate), from = n - 25000;
    // The tone has power 0.1^2 / 2 = 0.005 and the noise 0.05^2 = 0.0025, a ratio of 2 or about 3
    // dB.
    const std::vector<double> in = sum(toneValues(n, hz, 0.1), whiteNoise(n, 0.05, 23));
    std::vector<cpx> x = mono(in);
    Nr nr;
    nr.setTaps(taps);
    nr.setDelay(delay);
    nr.setRate(rate);
    nr.setLeak(leak);
    nr.setEnable(true);
    inBlocks(x, 200, [&](cpx* b, size_t m) { nr.process(b, int(m)); });

    const std::vector<double> out = realParts(x);
    const double before = fitReal(in, hz / audioRate, from, n).snrDb;
    const double after = fitReal(out, hz / audioRate, from, n).snrDb;
    QVERIFY2(after - before >= minGainDb, qPrintable(QString("SNR %1 -> %2 dB").arg(before).arg(after)));
    // Half the root-sum-square is a quarter of the power, so the output should lie about 6 dB
    // below the input, within 1 dB.
    const double level = toDb(meanPower(out, from, n) / meanPower(in, from, n));
    QVERIFY2(std::fabs(level - toDb(0.25)) < 1.0, qPrintable(QString("level %1 dB").arg(level)));
}

void TestNoiseReduction::reductionWithoutTapsIsSilent()
{
    Nr nr;
    // Without taps the prediction is an empty sum, so the output is zero whatever the input.
    nr.setTaps(0);
    nr.setEnable(true);
    std::vector<cpx> x = sigtest::noise(400, 5);
    nr.process(x.data(), int(x.size()));
    for (const cpx& s : x)
        QVERIFY(s.re == 0.0 && s.im == 0.0);
    // Silent output must not drive the gain past its limit of 30. A gain that is not a number
    // would fail too, as both comparisons are then false.
    QVERIFY(nr.gain() > 1.0 && nr.gain() <= 30.0);
}

void TestNoiseReduction::disabledLeaveBlock()
{
    // None of the three is enabled here, so this relies on them starting switched off. They share
    // one block, and the comparison after the last call covers them all.
    Nr nr;
    Anf anf;
    Nr2 nr2;
    std::vector<cpx> x = sigtest::noise(300, 6);
    const std::vector<cpx> before = x;
    nr.process(x.data(), int(x.size()));
    anf.process(x.data(), int(x.size()));
    nr2.process(x.data(), int(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(x[i].re == before[i].re && x[i].im == before[i].im);
}

// One measurement of 1 from x = 0, P = 0.01 with Q = 0.08, R = 0.05, A = 1,
// H = 0.15: P- = 0.09, K = 0.15 * 0.09 / (0.0225 * 0.09 + 0.05).
void TestNoiseReduction::kalmanStep()
{
    Kalman1D k(0.08, 0.05, 1.0, 0.15);
    k.init(0.0, 0.01);
    const double x = k.filtering(1.0);
    QVERIFY(std::fabs(k.predictedCovariance() - 0.09) < 1e-15);
    const double gain = 0.15 * 0.09 / (0.0225 * 0.09 + 0.05);
    QVERIFY(std::fabs(gain - 0.2595) < 1e-4);
    // The state starts at 0 and the measurement is 1, so the new estimate equals the gain, about
    // 0.2595.
    QVERIFY(std::fabs(x - gain) < 1e-15);
    // The covariance after the update is (1 - 0.2595 * 0.15) * 0.09, about 0.0865.
    QVERIFY(std::fabs(k.covariance() - (1.0 - gain * 0.15) * 0.09) < 1e-15);
}

void TestNoiseReduction::predictorFollowsItsFormulas_data()
{
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("prediction");
    QTest::addColumn<QVector<int>>("calls");
    // The last column lists the block lengths of successive calls; the test goes through the list
    // three times on one predictor.
    QTest::newRow("defaults, prediction") << 60 << 64 << true << QVector<int>{200, 1, 37};
    QTest::newRow("defaults, error") << 60 << 64 << false << QVector<int>{200, 2};
    QTest::newRow("no delay") << 33 << 0 << true << QVector<int>{128, 1, 5};
    QTest::newRow("no delay, error") << 8 << 0 << false << QVector<int>{64, 3};
    QTest::newRow("one sample of delay, odd taps") << 7 << 1 << false << QVector<int>{100};
    // The regressor reaches back 512 + 512 - 1 = 1023 samples, and the 3003 samples of the three
    // rounds are enough to fill it.
    QTest::newRow("the whole history") << 512 << 512 << true << QVector<int>{300, 700, 1};
    QTest::newRow("the whole history, error") << 512 << 512 << false << QVector<int>{256};
    QTest::newRow("one tap") << 1 << 3 << true << QVector<int>{50, 1};
    QTest::newRow("no taps") << 0 << 10 << false << QVector<int>{20};
}

// The predictor against its formulas written out plainly: the regressor r
// holds the samples delay .. delay + taps - 1 steps older than x,
// y = sum conj(w[k]) r[k], e = x - y, w = (1 - rate leak) w + rate / P conj(e) r.
void TestNoiseReduction::predictorFollowsItsFormulas()
{
    QFETCH(int, taps);
    QFETCH(int, delay);
    QFETCH(bool, prediction);
    QFETCH(QVector<int>, calls);
    const double rate = 0.01, leak = 0.001;
    LmsPredictor lms;
    lms.setTaps(taps);
    lms.setDelay(delay);
    lms.setRate(rate);
    lms.setLeak(leak);

    std::mt19937 rng(23);
    std::normal_distribution<double> d(0.0, 0.1);
    std::vector<cpx> input;
    std::vector<cpx> w(size_t(taps), cpx{0.0, 0.0});
    double worst = 0.0;
    for (int round = 0; round < 3; ++round)
        for (int call : calls) {
            std::vector<cpx> x(static_cast<size_t>(call));
            for (size_t i = 0; i < x.size(); ++i) {
                // input grows only after the block is made, so t runs on across calls and the
                // carrier has no phase jump.
                const double t = double(input.size() + i);
                x[i] = {0.3 * std::cos(0.05 * t) + d(rng), 0.3 * std::sin(0.05 * t) + d(rng)};
            }
            std::vector<cpx> got = x;
            lms.run(got.data(), call,
                    prediction ? LmsPredictor::Output::Prediction : LmsPredictor::Output::Error);
            for (size_t i = 0; i < x.size(); ++i) {
                // The sample is stored before the regressor is built, so with a delay of 0 r[0] is
                // the current sample itself.
                input.push_back(x[i]);
                const long now = long(input.size()) - 1;
                std::vector<cpx> r(size_t(taps), cpx{0.0, 0.0});
                // Positions before the start stay zero. With 7 taps, a delay of 1 and now = 3, r
                // holds inputs 2, 1, 0 and then four zeros.
                for (int k = 0; k < taps; ++k)
                    if (now - delay - k >= 0)
                        r[size_t(k)] = input[size_t(now - delay - k)];
                double yRe = 0.0, yIm = 0.0, power = 0.0;
                for (int k = 0; k < taps; ++k) {
                    const cpx& a = w[size_t(k)];
                    const cpx& b = r[size_t(k)];
                    yRe += a.re * b.re + a.im * b.im;
                    yIm += a.re * b.im - a.im * b.re;
                    power += b.re * b.re + b.im * b.im;
                }
                const double eRe = x[i].re - yRe, eIm = x[i].im - yIm;
                // The two outputs guard the division differently, and the reference has to follow
                // each. With power 0 both give 0.01 / 1e-10 = 1e8, which has no effect because r
                // is all zeros then.
                const double mu = prediction ? rate / (power + 1e-10) : rate / std::max(power, 1e-10);
                // The weights change only after y and e are computed, so the expected output uses
                // those from the previous sample. keep is 1 - 0.01 * 0.001 = 0.99999.
                for (int k = 0; k < taps; ++k) {
                    cpx& a = w[size_t(k)];
                    const cpx& b = r[size_t(k)];
                    const double keep = 1.0 - rate * leak;
                    a = {keep * a.re + mu * (eRe * b.re + eIm * b.im), keep * a.im + mu * (eRe * b.im - eIm * b.re)};
                }
                const cpx want = prediction ? cpx{yRe, yIm} : cpx{eRe, eIm};
                worst = std::max(worst, std::hypot(got[i].re - want.re, got[i].im - want.im));
            }
        }
    QVERIFY2(worst < 1e-12, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
}

QTEST_APPLESS_MAIN(TestNoiseReduction)
#include "tst_dsp_nr.moc"
