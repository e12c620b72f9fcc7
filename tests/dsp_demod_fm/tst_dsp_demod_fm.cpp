#include "CompressorFm.h"
#include "tarvDemodFM.h"
#include "tarvDemodNFM.h"
#include "tarvDemodPllNFM.h"

#include "../dsp_rx_support/AudioTools.h"
#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <complex>
#include <vector>

using namespace rxtest;

namespace {

// exp(j (dev / fm) sin(2 pi fm t)): a tone fm Hz frequency-modulated by +-dev Hz.
std::vector<cpx> fmSignal(size_t n, double dev, double fm, double carrierHz = 0.0)
{
    std::vector<cpx> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / audioRate;
        const double p = dev / fm * std::sin(2.0 * pi * fm * t) + 2.0 * pi * carrierHz * t;
        v[i] = {std::cos(p), std::sin(p)};
    }
    return v;
}

// What an ideal second-order loop with the detector's constants (2 pi 3 kHz
// per rate and its square over four), its running mean and the DC blocker
// make of a frequency swing at hz: |F / input frequency| of the loop
//   e = theta - phi, f += beta e, phi(next) = phi + alpha e + f.
double chainResponse(double hz)
{
    const double alpha = 2.0 * pi * 3000.0 / audioRate;
    const double beta = alpha * alpha / 4.0;
    const std::complex<double> z = std::polar(1.0, 2.0 * pi * hz / audioRate);
    const std::complex<double> d = 1.0 - 1.0 / z;
    const std::complex<double> loopGain = (alpha + beta / d) / (z - 1.0);
    const std::complex<double> loop = beta / (d * d * (1.0 + loopGain));
    const std::complex<double> mean = 1.0 - 0.0001 / (1.0 - 0.9999 / z);
    const std::complex<double> dc = d / (1.0 - 0.995 / z);
    return std::abs(loop * mean * dc);
}

} // namespace

class TestDemodFm : public QObject
{
    Q_OBJECT
private slots:
    void nfmToneLevelAndDistortion_data();
    void nfmToneLevelAndDistortion();
    void nfmMutesFirstSamples_data();
    void nfmMutesFirstSamples();
    void nfmFollowsOffsetCarrier();
    void compressorSetterLimits_data();
    void compressorSetterLimits();
    void compressorStaticCurve_data();
    void compressorStaticCurve();
    void compressorSurvivesSilence_data();
    void compressorSurvivesSilence();
    void discriminatorScale();
    void discriminatorRefusesEmptyBlock();
    void powerDiscriminatorTone();
    void powerDiscriminatorRefusesBadRate();
};

void TestDemodFm::nfmToneLevelAndDistortion_data()
{
    QTest::addColumn<double>("fm");
    QTest::newRow("100 Hz tone") << 100.0;
    QTest::newRow("300 Hz tone") << 300.0;
    QTest::newRow("1 kHz tone") << 1000.0;
    QTest::newRow("2.5 kHz tone") << 2500.0;
}

// +-3 kHz of deviation comes out as 0.9 * 3 / 10 = 0.27 (inverted by the band
// filter), shaped only by the loop's and the DC blocker's responses (the
// audio is the loop's integrator, which rolls off above about 1 kHz), with
// less than 1 % harmonic distortion.
void TestDemodFm::nfmToneLevelAndDistortion()
{
    QFETCH(double, fm);
    tarvDemodNFM nfm;
    nfm.setSampleRate(audioRate);
    const size_t settle = 20000, window = 25000;
    std::vector<cpx> x = fmSignal(settle + window, 3000.0, fm);
    inBlocks(x, 200, [&](cpx* b, size_t n) { nfm.process(b, unsigned(n)); });
    const std::vector<double> audio = realParts(x);
    const RealFit fit = fitReal(audio, fm / audioRate, settle, settle + window);
    const double expected = 0.27 * chainResponse(fm);
    QVERIFY2(std::fabs(fit.amplitude / expected - 1.0) < 0.01,
             qPrintable(QString("amplitude %1, expected %2").arg(fit.amplitude).arg(expected)));
    const double distortion = thd(audio, fm / audioRate, settle, settle + window);
    QVERIFY2(distortion < 0.01, qPrintable(QString("THD %1 %").arg(100.0 * distortion)));
    QCOMPARE(x.back().im, x.back().re);
}

void TestDemodFm::nfmMutesFirstSamples_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("mutedBlocks");
    QTest::newRow("blocks of 200: eight") << 200 << 8;
    QTest::newRow("blocks of 256: the seventh reaches 1600") << 256 << 7;
    QTest::newRow("one block of 2000") << 2000 << 1;
}

// After construction and after clear the first 1600 samples, and the rest of
// the block that reaches them, are silent; the next block is not.
void TestDemodFm::nfmMutesFirstSamples()
{
    QFETCH(int, block);
    QFETCH(int, mutedBlocks);
    tarvDemodNFM nfm;
    for (int round = 0; round < 2; ++round) {
        const size_t muted = size_t(block) * size_t(mutedBlocks);
        std::vector<cpx> x = fmSignal(muted + size_t(block) + 2000, 3000.0, 1000.0);
        for (int b = 0; b <= mutedBlocks; ++b)
            nfm.process(x.data() + b * block, unsigned(block));
        nfm.process(x.data() + muted + block, 2000);
        for (size_t i = 0; i < muted; ++i)
            QVERIFY2(x[i].re == 0.0 && x[i].im == 0.0, qPrintable(QString("sample %1").arg(i)));
        // The band filter starts from silence, so the audio of the first
        // block after the mute is still rising.
        auto peak = [&](size_t from, size_t to) {
            double p = 0.0;
            for (size_t i = from; i < to; ++i)
                p = std::max(p, std::fabs(x[i].re));
            return p;
        };
        QVERIFY(peak(muted, muted + size_t(block)) > 0.0);
        QVERIFY2(peak(x.size() - 1000, x.size()) > 0.1, qPrintable(QString::number(peak(x.size() - 1000, x.size()))));
        nfm.clear();
    }
}

// An unmodulated carrier 1 kHz off: the loop settles on it, the audio goes
// quiet once the running mean has followed, and clear keeps the lock.
void TestDemodFm::nfmFollowsOffsetCarrier()
{
    tarvDemodNFM nfm;
    std::vector<cpx> x = sigtest::tone(int(4 * audioRate), 1000.0 / audioRate);
    inBlocks(x, 200, [&](cpx* b, size_t n) { nfm.process(b, unsigned(n)); });
    const double locked = 2.0 * pi * 1000.0 / audioRate;
    QVERIFY(std::fabs(nfm.freq() - locked) < 1e-4 * locked);
    double tail = 0.0;
    for (size_t i = x.size() - 2000; i < x.size(); ++i)
        tail = std::max(tail, std::fabs(x[i].re));
    QVERIFY2(tail < 0.002, qPrintable(QString::number(tail)));
    nfm.clear();
    QVERIFY(std::fabs(nfm.freq() - locked) < 1e-4 * locked);
}

void TestDemodFm::compressorSetterLimits_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::newRow("attack above 5 ms") << "attack" << 15.0 << 5.0;
    QTest::newRow("attack below 0.1 ms") << "attack" << 0.01 << 0.1;
    QTest::newRow("decay below 10 ms") << "decay" << 5.0 << 10.0;
    QTest::newRow("decay above 3 s") << "decay" << 5000.0 << 3000.0;
    QTest::newRow("knee 7 is soft") << "knee" << 7.0 << 1.0;
    QTest::newRow("knee -1 is hard") << "knee" << -1.0 << 0.0;
    QTest::newRow("threshold above 0 dB") << "threshold" << 10.0 << 0.0;
    QTest::newRow("threshold below -80 dB") << "threshold" << -90.0 << -80.0;
    QTest::newRow("ratio above 15") << "ratio" << 20.0 << 15.0;
    QTest::newRow("knee size below 1 dB") << "kneeSize" << 0.5 << 1.0;
}

void TestDemodFm::compressorSetterLimits()
{
    QFETCH(QString, setter);
    QFETCH(double, value);
    QFETCH(double, stored);
    CompressorFm c;
    c.setSampleRate(audioRate);
    if (setter == "attack") {
        c.setAttack(value);
        QCOMPARE(c.attack(), stored);
        QVERIFY(std::fabs(c.attackCoef() - (1.0 - std::exp(-1000.0 / (stored * audioRate)))) < 1e-15);
    } else if (setter == "decay") {
        c.setDecay(value);
        QCOMPARE(c.decay(), stored);
    } else if (setter == "knee") {
        c.setKnee(int(value));
        QCOMPARE(double(c.knee()), stored);
    } else if (setter == "threshold") {
        c.setThreshold(value);
        QCOMPARE(c.threshold(), stored);
        if (stored == 0.0)
            QCOMPARE(c.makeup(), 0.0);
    } else if (setter == "ratio") {
        c.setCompress(value);
        QCOMPARE(c.ratio(), stored);
    } else {
        c.setKneeSize(value);
        QCOMPARE(c.kneeSize(), stored);
    }
}

void TestDemodFm::compressorStaticCurve_data()
{
    QTest::addColumn<int>("knee");
    QTest::addColumn<double>("inputDb");
    QTest::addColumn<double>("outputDb");
    // Threshold -60 dB, ratio 3, make-up 40 dB.
    QTest::newRow("hard knee, 30 dB above threshold") << 0 << -30.0 << -10.0;
    QTest::newRow("hard knee, at full scale") << 0 << 0.0 << 0.0;
    QTest::newRow("hard knee, below threshold") << 0 << -70.0 << -30.0;
    QTest::newRow("soft knee, beyond the knee") << 1 << -40.0 << -13.333333;
    QTest::newRow("soft knee, at the threshold") << 1 << -60.0 << -21.666667;
}

// A steady tone settles at the curve's output level plus the make-up gain.
void TestDemodFm::compressorStaticCurve()
{
    QFETCH(int, knee);
    QFETCH(double, inputDb);
    QFETCH(double, outputDb);
    CompressorFm c;
    c.setSampleRate(audioRate);
    c.setEnable(true);
    c.setKnee(knee);
    c.setAttack(1.0);
    c.setDecay(10.0);
    QCOMPARE(c.makeup(), 40.0);
    QCOMPARE(c.kneeEndOut(), -56.666666666666664);
    const double a = std::pow(10.0, inputDb / 20.0);
    // A square wave keeps the level steady sample by sample.
    std::vector<cpx> x(40000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 20) % 2 ? cpx{a, -a} : cpx{-a, a};
    c.process(x.data(), unsigned(x.size()));
    const double out = 20.0 * std::log10(std::fabs(x.back().re));
    QVERIFY2(std::fabs(out - outputDb) < 0.05, qPrintable(QString("%1 dB").arg(out)));
}

void TestDemodFm::compressorSurvivesSilence_data()
{
    QTest::addColumn<int>("knee");
    QTest::newRow("hard knee") << 0;
    QTest::newRow("soft knee") << 1;
}

// A zero sample has no level in dB; the compressor counts it as -200 dB, a
// very quiet signal: the gain heads for the make-up gain and stays a number,
// and the following samples come through.
void TestDemodFm::compressorSurvivesSilence()
{
    QFETCH(int, knee);
    CompressorFm c;
    c.setSampleRate(audioRate);
    c.setEnable(true);
    c.setKnee(knee);
    std::vector<cpx> silence(2000, cpx{0.0, 0.0});
    c.process(silence.data(), unsigned(silence.size()));
    QVERIFY(std::isfinite(c.gain()));
    QVERIFY2(c.gain() > 1.5, qPrintable(QString::number(c.gain())));
    std::vector<cpx> x(200, cpx{0.1, 0.1});
    c.process(x.data(), unsigned(x.size()));
    for (const cpx& s : x)
        QVERIFY(std::isfinite(s.re) && std::isfinite(s.im) && s.re > 0.1);
}

// A carrier f Hz off gives 4 phase steps over pi, 8 f / rate.
void TestDemodFm::discriminatorScale()
{
    tarvDemodFM fm;
    std::vector<cpx> x = sigtest::tone(5000, 1000.0 / audioRate, 0.9);
    QVERIFY(fm.process(x.data(), unsigned(x.size())));
    const double expected = 8.0 * 1000.0 / audioRate;
    for (size_t i = 1; i < x.size(); ++i) {
        QVERIFY2(std::fabs(x[i].re - expected) < 2e-3, qPrintable(QString("%1: %2").arg(i).arg(x[i].re)));
        QCOMPARE(x[i].im, x[i].re);
    }
}

void TestDemodFm::discriminatorRefusesEmptyBlock()
{
    tarvDemodFM fm;
    cpx s{0.5, 0.5};
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^tarvDemodFM::process\\( .* , 0 \\): Incorrect input parameters!$"));
    QVERIFY(!fm.process(&s, 0));
    QCOMPARE(s.re, 0.5);
}

// The power-normalised discriminator gives the sine of the phase step over
// 2 pi with the sign of its cross product: for a swing of +-dev Hz, a phase
// step of a cos(wt) with a = 2 pi dev / rate, whose fundamental is
// -J1(a) / pi (about -dev / rate).
void TestDemodFm::powerDiscriminatorTone()
{
    tarvDemodPllNFM d;
    QVERIFY(d.init(audioRate));
    const size_t n = 45000;
    std::vector<cpx> x = fmSignal(n, 3000.0, 1000.0);
    for (auto& s : x)
        s = {0.2 * s.re, 0.2 * s.im};
    std::vector<double> out(n);
    for (size_t at = 0; at < n; at += 5000)
        QVERIFY(d.process(x.data() + at, out.data() + at, 5000));
    // The instantaneous frequency is +dev * cos(2 pi fm t).
    const RealFit fit = fitReal(out, 1000.0 / audioRate, 20000, 45000);
    const double a = 2.0 * pi * 3000.0 / audioRate;
    const double j1 = a / 2.0 - std::pow(a, 3) / 16.0 + std::pow(a, 5) / 384.0 - std::pow(a, 7) / 18432.0;
    QVERIFY2(std::fabs(fit.amplitude / (j1 / pi) - 1.0) < 0.005, qPrintable(QString::number(fit.amplitude)));
    QVERIFY(fit.snrDb > 40.0);
    double c = 0.0;
    for (size_t i = 20000; i < n; ++i)
        c += out[i] * std::cos(2.0 * pi * 1000.0 * double(i) / audioRate);
    QVERIFY(c < 0.0);
}

void TestDemodFm::powerDiscriminatorRefusesBadRate()
{
    tarvDemodPllNFM d;
    QTest::ignoreMessage(QtWarningMsg, "tarvDemodPllNFM::init( 0 ): Incorrect sample rate!");
    QVERIFY(!d.init(0.0));
    const cpx s{1.0, 0.0};
    double out = 0.0;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^DemodFMN::process\\( .*\\): Incorrect input parameters!$"));
    QVERIFY(!d.process(&s, &out, 1));
}

QTEST_APPLESS_MAIN(TestDemodFm)
#include "tst_dsp_demod_fm.moc"
