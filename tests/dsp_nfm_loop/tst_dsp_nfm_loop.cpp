// The FM detector's loop against a plain form of the same loop (sine and
// cosine of the whole phase every sample, the AM demodulator's arctangent),
// block by block over a table of signals: the audio, the loop frequency and
// the phase must agree within 1e-5.
#include "DemodSAM.h"
#include "MathConstants.h"
#include "tarvDemodNFM.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using sigproc::twoPi;

// The loop as the detector's description gives it.
struct PlainLoop
{
    double phase = 0.0, freq = 0.0, mean = 0.0, alpha = 0.0, beta = 0.0, gain = 0.0;

    explicit PlainLoop(double rate)
    {
        alpha = (twoPi / rate) * 3000.0;
        beta = alpha * alpha * 0.25;
        gain = 0.45 * rate / sigproc::pi / 10000.0;
    }

    void run(COMPLEX* block, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            const double s = std::sin(phase);
            const double c = std::cos(phase);
            const double in = block[i].re * c + block[i].im * s;
            const double qu = block[i].im * c - block[i].re * s;
            double e = DemodSAM::atan2Approx(static_cast<float>(qu), static_cast<float>(in));
            if (!std::isfinite(e))
                e = 0.0;
            freq = std::min(1000.0, std::max(-1000.0, freq + beta * e));
            mean = freq * 0.0001 + mean * 0.9999;
            const double audio = (freq - mean) * gain;
            block[i] = {audio, audio};
            phase += e * alpha + freq;
        }
        phase = std::fmod(phase, twoPi);
    }
};

enum Signal { Carrier, Tone, Noise, Steps, Gaps };

std::vector<COMPLEX> makeSignal(Signal kind, double rate, double offset, double deviation, int n)
{
    std::vector<COMPLEX> x(static_cast<size_t>(n));
    std::mt19937 rng(11);
    std::normal_distribution<double> g(0.0, 1.0);
    double phase = 0.3;
    for (int i = 0; i < n; ++i) {
        double f = offset;
        if (kind == Tone)
            f += deviation * std::sin(twoPi * 1000.0 * i / rate);
        if (kind == Steps)
            f += (i / 700) % 2 ? deviation : -deviation; // a hard frequency jump every 700 samples
        phase += twoPi * f / rate;
        const double a = kind == Steps ? 0.01 + (i % 300) * 0.003 : 0.5;
        x[size_t(i)] = {a * std::cos(phase), a * std::sin(phase)};
        // Stretches of silence (samples without a phase) and one sample
        // that is not a number.
        if (kind == Gaps && (i % 1000 >= 300 && i % 1000 < 340))
            x[size_t(i)] = {0.0, 0.0};
        if (kind == Gaps && i == 5555)
            x[size_t(i)] = {std::nan(""), 0.0};
        if (kind == Noise)
            x[size_t(i)] = {x[size_t(i)].re * 0.2 + 0.3 * g(rng), x[size_t(i)].im * 0.2 + 0.3 * g(rng)};
    }
    return x;
}

} // namespace

class TestNfmLoop : public QObject
{
    Q_OBJECT

private slots:
    void loopMatchesPlainForm_data();
    void loopMatchesPlainForm();
};

void TestNfmLoop::loopMatchesPlainForm_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("deviation");
    QTest::addColumn<int>("block");
    QTest::newRow("carrier +1000 Hz, blocks of 200") << int(Carrier) << 39062.5 << 1000.0 << 0.0 << 200;
    QTest::newRow("carrier -3000 Hz, one long block") << int(Carrier) << 39062.5 << -3000.0 << 0.0 << 20000;
    QTest::newRow("1 kHz tone, 3 kHz deviation") << int(Tone) << 39062.5 << 0.0 << 3000.0 << 200;
    QTest::newRow("1 kHz tone, 10 kHz deviation, offset") << int(Tone) << 39062.5 << 700.0 << 10000.0 << 333;
    QTest::newRow("tone at 312500 Hz") << int(Tone) << 312500.0 << 0.0 << 5000.0 << 1024;
    QTest::newRow("weak carrier in noise") << int(Noise) << 39062.5 << 1200.0 << 0.0 << 200;
    // Jumps of 16 kHz throw the loop out of lock: phase steps above 2 rad.
    QTest::newRow("frequency jumps, fading") << int(Steps) << 39062.5 << 0.0 << 16000.0 << 97;
    QTest::newRow("tone with silent gaps") << int(Gaps) << 39062.5 << 300.0 << 3000.0 << 1000;
    // A gap that starts a block, and one that starts within a round of the
    // steps found ahead of the loop.
    QTest::newRow("tone with silent gaps, blocks of 100") << int(Gaps) << 39062.5 << 300.0 << 3000.0 << 100;
    QTest::newRow("tone with silent gaps, blocks of 13") << int(Gaps) << 39062.5 << 300.0 << 3000.0 << 13;
    QTest::newRow("1 kHz tone, blocks of 1") << int(Tone) << 39062.5 << 0.0 << 3000.0 << 1;
    // Far beyond the loop's reach: it slips cycles all along.
    QTest::newRow("carrier 15 kHz off, one long block") << int(Carrier) << 39062.5 << 15000.0 << 0.0 << 40000;
}

void TestNfmLoop::loopMatchesPlainForm()
{
    QFETCH(int, signal);
    QFETCH(double, rate);
    QFETCH(double, offset);
    QFETCH(double, deviation);
    QFETCH(int, block);
    const int n = 40000;
    const std::vector<COMPLEX> x = makeSignal(Signal(signal), rate, offset, deviation, n);
    std::vector<COMPLEX> ours = x;
    std::vector<COMPLEX> plain = x;
    tarvDemodNFM nfm;
    nfm.setSampleRate(rate);
    PlainLoop reference(rate);
    QCOMPARE(nfm.alpha(), reference.alpha);
    double worst = 0.0;
    double peak = 0.0;
    for (int at = 0; at < n; at += block) {
        const unsigned count = unsigned(std::min(block, n - at));
        const double phase = nfm.demod(ours.data() + at, count);
        reference.run(plain.data() + at, count);
        QVERIFY2(std::fabs(phase - reference.phase) <= 1e-5 || std::fabs(std::fabs(phase - reference.phase) - twoPi) <= 1e-5,
                 qPrintable(QStringLiteral("phase %1 against %2 after sample %3").arg(phase).arg(reference.phase).arg(at + count)));
        QVERIFY(std::fabs(nfm.freq() - reference.freq) <= 1e-5);
        for (unsigned i = 0; i < count; ++i) {
            worst = std::max(worst, std::fabs(ours[size_t(at) + i].re - plain[size_t(at) + i].re));
            peak = std::max(peak, std::fabs(plain[size_t(at) + i].re));
            QCOMPARE(ours[size_t(at) + i].im, ours[size_t(at) + i].re);
        }
    }
    QVERIFY2(worst <= 1e-5, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    // The signal moved the loop (a silent output would agree trivially).
    QVERIFY(peak > 1e-3 || signal == Carrier);
    QVERIFY(std::fabs(nfm.freq()) > 1e-3 || signal != Carrier);
}

QTEST_APPLESS_MAIN(TestNfmLoop)
#include "tst_dsp_nfm_loop.moc"
