#include "Ks_Agc.h"
#include "Ks_Binaural.h"
#include "ModulationSwitcher.h"

#include "../dsp_rx_support/AudioTools.h"
#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace rxtest;
using Agc = Kestrova::CppDsp::Ks_Agc<double>;
using Binaural = Kestrova::CppDsp::Ks_Binaural<double>;

namespace {

// The receiver's set-up, with decay and hang shortened so the tests settle
// quickly: 2.2 ms attack, target -3 dB, gain -20 .. +120 dB.
void receiverSetup(Agc& agc, double decay = 50.0, int hang = 50)
{
    agc.setEnabled(true);
    agc.setSampleRate(audioRate);
    agc.setAttack(2.2);
    agc.setDecay(decay);
    agc.setHang(hang);
    agc.setTarget(-3.0);
    agc.setMinGain(-20.0);
    agc.setMaxGain(120.0);
}

const double target = std::pow(10.0, -3.0 / 20.0);

// A complex tone whose magnitude switches from `before` to `after` at `step`.
std::vector<cpx> steppedTone(size_t n, size_t step, double before, double after)
{
    std::vector<cpx> v = sigtest::tone(int(n), 700.0 / audioRate);
    for (size_t i = 0; i < n; ++i) {
        const double a = i < step ? before : after;
        v[i] = {a * v[i].re, a * v[i].im};
    }
    return v;
}

double magnitude(const cpx& s) { return std::hypot(s.re, s.im); }

// Emulates the receiver's passes around the switcher: the mode is read at the
// start of a pass, a pending reset is taken there, the step runs at the end.
struct Receiver
{
    explicit Receiver(ModulationSwitcher& switcher) : s(switcher) {}
    ModulationSwitcher& s;
    int resets = 0;
    std::vector<ModulationSwitcher::Mode> passModes;
    void pass(cpx* x, unsigned n)
    {
        passModes.push_back(s.activeMode);
        if (s.resetPending) {
            ++resets;
            s.resetPending = false;
        }
        s.process(x, n);
    }
};

} // namespace

class TestRxAgc : public QObject
{
    Q_OBJECT
private slots:
    void linePeakOfTheDelayLine_data();
    void linePeakOfTheDelayLine();
    void steadyLevel_data();
    void steadyLevel();
    void stepFallsAheadOfPeak();
    void hangHoldsGain_data();
    void hangHoldsGain();
    void delayLine_data();
    void delayLine();
    void setterLimits_data();
    void setterLimits();
    void offRampsToFixedGain();
    void silenceRaisesGainToMaximum();
    void binauralDelaysSecondComponent();
    void switcherFadeLengths();
    void switcherLastRequestWins();
    void switcherPassThrough();
};

void TestRxAgc::steadyLevel_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("maxGainDb");
    QTest::addColumn<double>("expected");
    QTest::newRow("-60 dB: lifted to the target") << 1e-3 << 120.0 << target;
    QTest::newRow("0.3: lifted to the target") << 0.3 << 120.0 << target;
    QTest::newRow("3.0: lowered to the target") << 3.0 << 120.0 << target;
    QTest::newRow("30: the minimum gain of -20 dB") << 30.0 << 120.0 << 3.0;
    QTest::newRow("-60 dB with at most +20 dB") << 1e-3 << 20.0 << 1e-2;
}

// A steady tone comes out at the target while the gain it needs lies within
// the limits, otherwise at the limit.
void TestRxAgc::steadyLevel()
{
    QFETCH(double, amplitude);
    QFETCH(double, maxGainDb);
    QFETCH(double, expected);
    Agc agc;
    receiverSetup(agc);
    agc.setMaxGain(maxGainDb);
    std::vector<cpx> x = realTone(size_t(1.5 * audioRate), 700.0, amplitude);
    inBlocks(x, 200, [&](cpx* b, size_t n) { agc.process(b, unsigned(n)); });
    double peak = 0.0;
    for (size_t i = x.size() - 8000; i < x.size(); ++i)
        peak = std::max({peak, std::fabs(x[i].re), std::fabs(x[i].im)});
    QVERIFY2(std::fabs(peak / expected - 1.0) < 0.01, qPrintable(QString("peak %1").arg(peak)));
}

// A 40 dB step: thanks to the look-ahead the gain has fallen (with the
// attack time constant) before the step reaches the output, which never
// overshoots the target.
void TestRxAgc::stepFallsAheadOfPeak()
{
    Agc agc;
    receiverSetup(agc);
    const size_t step = size_t(1.5 * audioRate);
    const std::vector<cpx> in = steppedTone(step + 20000, step, 0.01, 1.0);
    std::vector<cpx> x = in;
    inBlocks(x, 200, [&](cpx* b, size_t n) { agc.process(b, unsigned(n)); });
    const size_t lag = size_t(agc.delayLength() - 1);
    QCOMPARE(lag, size_t(2577));

    const double before = magnitude(x[step - 1]) / magnitude(in[step - 1 - lag]);
    QVERIFY(std::fabs(before / (target / 0.01) - 1.0) < 0.01);
    // The gain's fall, read from output over delayed input.
    const double after = target / 1.0;
    size_t k = step;
    while (magnitude(x[k]) / magnitude(in[k - lag]) > after + (before - after) * std::exp(-1.0))
        ++k;
    const double tau = 2.2e-3 * audioRate;
    QVERIFY2(std::fabs(double(k - step + 1) - tau) < 0.03 * tau, qPrintable(QString("%1 samples").arg(k - step + 1)));
    double peak = 0.0;
    for (const cpx& s : x)
        peak = std::max({peak, std::fabs(s.re), std::fabs(s.im)});
    QVERIFY2(peak <= target * 1.01, qPrintable(QString::number(peak)));
}

void TestRxAgc::hangHoldsGain_data()
{
    QTest::addColumn<int>("hang");
    QTest::newRow("100 ms") << 100;
    QTest::newRow("500 ms") << 500;
}

// After a loud burst the gain stays down for at least the hang time plus the
// delay, and starts rising soon after the burst has also left the line.
void TestRxAgc::hangHoldsGain()
{
    QFETCH(int, hang);
    Agc agc;
    receiverSetup(agc, 50.0, hang);
    const size_t end = size_t(0.6 * audioRate);
    std::vector<cpx> in = steppedTone(end + size_t(1.5 * audioRate), end, 1.0, 0.01);
    std::vector<cpx> x = in;
    inBlocks(x, 200, [&](cpx* b, size_t n) { agc.process(b, unsigned(n)); });
    const size_t length = size_t(agc.delayLength());
    const size_t lag = length - 1;
    const double held = magnitude(x[end]) / magnitude(in[end - lag]);
    size_t rise = end;
    while (magnitude(x[rise]) / magnitude(in[rise - lag]) < held * 1.001)
        ++rise;
    const size_t hold = rise - end;
    const size_t hangSamples = size_t(hang * 1e-3 * audioRate);
    QVERIFY2(hold >= hangSamples + length, qPrintable(QString("held %1 samples").arg(hold)));
    QVERIFY2(hold <= hangSamples + 2 * length + 200, qPrintable(QString("held %1 samples").arg(hold)));
}

void TestRxAgc::delayLine_data()
{
    QTest::addColumn<double>("attack");
    QTest::addColumn<int>("length");
    QTest::newRow("2.2 ms: 66 ms of look-ahead") << 2.2 << 2578;
    QTest::newRow("0.1 ms") << 0.1 << 117;
    QTest::newRow("5 ms") << 5.0 << 5859;
    QTest::newRow("10 ms is 5 ms") << 10.0 << 5859;
}

// An impulse at input k comes out at k + delayLength - 1, alone.
void TestRxAgc::delayLine()
{
    QFETCH(double, attack);
    QFETCH(int, length);
    Agc agc;
    receiverSetup(agc);
    agc.setAttack(attack);
    QCOMPARE(agc.delayLength(), length);
    std::vector<cpx> x(20000, cpx{0.0, 0.0});
    const size_t k = 1234;
    x[k] = {0.5, -0.5};
    inBlocks(x, 200, [&](cpx* b, size_t n) { agc.process(b, unsigned(n)); });
    for (size_t i = 0; i < x.size(); ++i) {
        const bool pulse = i == k + size_t(length) - 1;
        QVERIFY2((x[i].re != 0.0) == pulse, qPrintable(QString("sample %1").arg(i)));
    }
}

void TestRxAgc::setterLimits_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::newRow("hang 0 is 1 ms") << "hang" << 0.0 << 1.0;
    QTest::newRow("hang -5 is 3000 ms") << "hang" << -5.0 << 3000.0;
    QTest::newRow("hang 4000 is 3000 ms") << "hang" << 4000.0 << 3000.0;
    QTest::newRow("attack 10 is 5 ms") << "attack" << 10.0 << 5.0;
    QTest::newRow("attack 0 is 0.1 ms") << "attack" << 0.0 << 0.1;
    QTest::newRow("decay 0 is 1 ms") << "decay" << 0.0 << 1.0;
    QTest::newRow("decay 5000 is 3000 ms") << "decay" << 5000.0 << 3000.0;
    QTest::newRow("minimum gain stays 1 dB below the maximum") << "min" << 5.0 << -1.0;
    QTest::newRow("maximum gain stays 1 dB above the minimum") << "max" << -30.0 << -19.0;
}

void TestRxAgc::setterLimits()
{
    QFETCH(QString, setter);
    QFETCH(double, value);
    QFETCH(double, stored);
    Agc agc; // gain -20 .. 0 dB
    if (setter == "hang") {
        agc.setHang(int(value));
        QCOMPARE(double(agc.hang()), stored);
        QCOMPARE(agc.hangTime(), stored * 0.001);
    } else if (setter == "attack") {
        agc.setAttack(value);
        QCOMPARE(agc.attack(), stored);
    } else if (setter == "decay") {
        agc.setDecay(value);
        QCOMPARE(agc.decay(), stored);
    } else if (setter == "min") {
        agc.setMinGain(value);
        QCOMPARE(agc.minGainDb(), stored);
    } else {
        agc.setMaxGain(value);
        QCOMPARE(agc.maxGainDb(), stored);
    }
}

// Switched off, the gain glides to the fixed gain with a 50 ms time constant
// and the signal is not delayed.
void TestRxAgc::offRampsToFixedGain()
{
    Agc agc;
    receiverSetup(agc);
    agc.setEnabled(false);
    agc.setFixedGain(20.0 * std::log10(2.0));
    std::vector<cpx> x(6000, cpx{0.25, -0.25});
    inBlocks(x, 200, [&](cpx* b, size_t n) { agc.process(b, unsigned(n)); });
    QVERIFY(x[0].re > 0.25);
    const size_t tau = size_t(std::lround(0.05 * audioRate));
    const double g = x[tau - 1].re / 0.25;
    QVERIFY2(std::fabs(g - (2.0 - std::exp(-1.0))) < 1e-3, qPrintable(QString::number(g)));
    QVERIFY(std::fabs(x.back().re / 0.25 - 2.0) < 0.1);
    QCOMPARE(x.back().im, -x.back().re);
}

void TestRxAgc::silenceRaisesGainToMaximum()
{
    Agc agc;
    receiverSetup(agc);
    agc.setMaxGain(20.0);
    std::vector<cpx> x(size_t(1.5 * audioRate), cpx{0.0, 0.0});
    inBlocks(x, 200, [&](cpx* b, size_t n) { agc.process(b, unsigned(n)); });
    for (const cpx& s : x)
        QVERIFY(s.re == 0.0 && s.im == 0.0);
    QVERIFY(std::fabs(agc.gain() - 10.0) < 1e-9);
}

// 10 ms at the audio rate: an impulse in both components comes out at once
// in the first and 390 samples later in the second; switching the stage off
// and on empties its line.
void TestRxAgc::binauralDelaysSecondComponent()
{
    Binaural bin;
    bin.setSampleRate(audioRate);
    bin.setDelay(10.0);
    QCOMPARE(bin.delaySamples(), quint64(390));
    std::vector<cpx> x(1000, cpx{0.0, 0.0});
    x[0] = {1.0, 1.0};
    std::vector<cpx> untouched = x;
    bin.process(untouched.data(), untouched.size());
    QCOMPARE(untouched[0].im, 1.0); // off: nothing happens
    bin.setEnabled(true);
    inBlocks(x, 200, [&](cpx* b, size_t n) { bin.process(b, n); });
    for (size_t i = 0; i < x.size(); ++i) {
        QCOMPARE(x[i].re, i == 0 ? 1.0 : 0.0);
        QCOMPARE(x[i].im, i == 390 ? 1.0 : 0.0);
    }
    std::vector<cpx> ones(400, cpx{1.0, 1.0});
    bin.process(ones.data(), ones.size());
    bin.setEnabled(false);
    bin.setEnabled(true);
    std::vector<cpx> after(400, cpx{1.0, 1.0});
    bin.process(after.data(), after.size());
    QCOMPARE(after[389].im, 0.0);
    QCOMPARE(after[390].im, 1.0);
}

// From full gain, the fade-out to -130 dB takes about 15,500 samples
// (0.4 s), raises the reset once, and the new mode is processed from the pass
// after the switch; the fade-in back to 1 takes about 6,700 samples.
void TestRxAgc::switcherFadeLengths()
{
    ModulationSwitcher s;
    s.gain = 1.0;
    Receiver rx(s);
    s.pendingMode = 6;
    s.fadeOut();
    std::vector<cpx> block(200);
    size_t fadeOut = 0, fadeIn = 0;
    double last = 1.0;
    int passes = 0;
    while (s.step != ModulationSwitcher::Processing && passes < 1000) {
        std::fill(block.begin(), block.end(), cpx{1.0, 1.0});
        const int step = s.step;
        rx.pass(block.data(), unsigned(block.size()));
        ++passes;
        if (step == ModulationSwitcher::Decrease) {
            fadeOut += block.size();
            QVERIFY(block.back().re < last);
            last = block.back().re;
        } else if (step == ModulationSwitcher::Increase) {
            fadeIn += block.size();
        }
    }
    QCOMPARE(s.step, int(ModulationSwitcher::Processing));
    QVERIFY2(fadeOut >= 15300 && fadeOut <= 15800, qPrintable(QString::number(fadeOut)));
    QVERIFY2(fadeIn >= 6500 && fadeIn <= 7000, qPrintable(QString::number(fadeIn)));
    QCOMPARE(rx.resets, 1);
    // The passes up to and including the switch still ran the old mode.
    const size_t switchPass = fadeOut / block.size();
    for (size_t p = 0; p < rx.passModes.size(); ++p)
        QCOMPARE(rx.passModes[p], ModulationSwitcher::Mode(p <= switchPass ? 0 : 6));
    QVERIFY(std::fabs(block.back().re - 1.0) < 1e-4);
}

// A second mode request during the fade-out replaces the first: one reset,
// and the receiver goes straight to the last mode.
void TestRxAgc::switcherLastRequestWins()
{
    ModulationSwitcher s;
    s.gain = 1.0;
    Receiver rx(s);
    std::vector<cpx> block(200, cpx{1.0, 1.0});
    s.pendingMode = 3;
    s.fadeOut();
    for (int i = 0; i < 20; ++i)
        rx.pass(block.data(), 200);
    s.pendingMode = 5;
    s.fadeOut();
    for (int i = 0; i < 400 && s.step != ModulationSwitcher::Processing; ++i)
        rx.pass(block.data(), 200);
    QCOMPARE(s.step, int(ModulationSwitcher::Processing));
    QCOMPARE(rx.resets, 1);
    QCOMPARE(s.activeMode, ModulationSwitcher::Mode(5));
    for (ModulationSwitcher::Mode m : rx.passModes)
        QVERIFY(m == 0 || m == 5);
}

void TestRxAgc::switcherPassThrough()
{
    ModulationSwitcher s;
    s.gain = 0.2;
    std::vector<cpx> x = sigtest::noise(300, 8);
    const std::vector<cpx> before = x;
    s.process(x.data(), unsigned(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(x[i].re == before[i].re && x[i].im == before[i].im);
    s.pendingMode = 4;
    s.step = ModulationSwitcher::Decrease;
    s.clear();
    QCOMPARE(s.activeMode, ModulationSwitcher::Mode(4));
    QCOMPARE(s.step, int(ModulationSwitcher::Processing));
    QCOMPARE(s.gain, 0.2);
}

void TestRxAgc::linePeakOfTheDelayLine_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("at");       // where the largest part is, -1: all silent
    QTest::addColumn<double>("value"); // that part (the imaginary one at odd `at`)
    QTest::addColumn<bool>("notANumber"); // a NaN beside it
    QTest::newRow("none") << 0 << -1 << 0.0 << false;
    QTest::newRow("one sample") << 1 << 1 << -0.5 << false;
    QTest::newRow("three samples, the last") << 3 << 5 << 0.75 << false;
    QTest::newRow("the 30 attack times of 2.2 ms") << 2578 << 4001 << -0.9 << false;
    QTest::newRow("the first part") << 2578 << 0 << 0.6 << true;
    QTest::newRow("in the tail") << 1027 << 2053 << 0.3 << true;
    QTest::newRow("silence of negative zeros") << 9 << -1 << 0.0 << false;
    QTest::newRow("infinite") << 64 << 17 << -std::numeric_limits<double>::infinity() << true;
    QTest::newRow("a vector's worth and one") << 5 << 9 << 0.4 << true;
    QTest::newRow("sixteen samples, the last part") << 16 << 31 << -0.7 << false;
    QTest::newRow("seventeen samples, in the last") << 17 << 33 << 0.8 << true;
    QTest::newRow("a line of 2579, past the last group") << 2579 << 5150 << 0.5 << true;
}

// The vector scan finds what the plain one does: the largest magnitude of
// any part, a part that is not a number passed over.
void TestRxAgc::linePeakOfTheDelayLine()
{
    QFETCH(int, samples);
    QFETCH(int, at);
    QFETCH(double, value);
    QFETCH(bool, notANumber);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-0.25, 0.25);
    std::vector<Kestrova::complex<double>> line(static_cast<size_t>(samples));
    for (auto& s : line)
        s = at < 0 ? Kestrova::complex<double>{-0.0, -0.0} : Kestrova::complex<double>{d(rng), d(rng)};
    double* parts = reinterpret_cast<double*>(line.data());
    if (at >= 0)
        parts[at] = value;
    if (notANumber)
        parts[at > 0 ? at - 1 : at + 1] = std::numeric_limits<double>::quiet_NaN();
    const double want = at < 0 ? 0.0 : std::fabs(value);
    QCOMPARE(Agc::linePeak(line.data(), samples), want);
    QCOMPARE(Agc::linePeak<Kestrova::complex<double>>(line.data(), samples), want);
}

QTEST_APPLESS_MAIN(TestRxAgc)
#include "tst_dsp_rxagc.moc"
