/*
 * Checks a rational-ratio resampler, first called directly and then run by a worker thread between
 * an input ring and an output ring. The direct tests feed tones, noise and constants in blocks and
 * compare counts, levels and single samples with values worked out from the reduced ratio L/M. The
 * resampler carries its phase and its last inputs from call to call, so several tests cut one
 * stream into different blocks and expect the same outputs. The thread tests keep to one order of
 * calls: init and threshold while closed, then open, write and read, then close.
 */
#include "tarvResampler.h"
#include "tarvResamplerThread.h"

#include "../dsp_support/SignalTools.h"
#include "../dsp_support/ThreadWakes.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace sigtest;

namespace {

// Resamples x in blocks of random lengths 1 .. maxBlock (fixed seed).
std::vector<cpx> resample(tarvResampler& r, const std::vector<cpx>& x, int maxBlock, unsigned seed)
{
    // The resampler keeps its state after the last block, so a second call with the same r
    // continues the stream. The fixed seed makes the block lengths repeatable.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> len(1, maxBlock);
    std::vector<cpx> y;
    // Sized for the longest block, so a shorter one fits too; only the first `produced` entries
    // are valid after a call.
    std::vector<cpx> out(size_t(r.outputsFor(maxBlock)));
    size_t done = 0;
    while (done < x.size()) {
        // The last block is cut to what is left, so x is consumed exactly to its end.
        const int n = int(std::min<size_t>(size_t(len(rng)), x.size() - done));
        int produced = 0;
        r.process(x.data() + done, out.data(), n, produced);
        y.insert(y.end(), out.begin(), out.begin() + produced);
        done += size_t(n);
    }
    return y;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a matching _data slot once
// per row. Each test builds its own resampler or thread, so none depends on what an earlier one
// left behind.
class TestResampler : public QObject
{
    Q_OBJECT
private slots:
    void ratioAndDesign_data();
    void ratioAndDesign();
    void exactCounts_data();
    void exactCounts();
    void constantStaysConstant();
    void tonesKeepFrequencyAndLevel_data();
    void tonesKeepFrequencyAndLevel();
    void noFoldingWhenLowering_data();
    void noFoldingWhenLowering();
    void blockLengthsDoNotMatter_data();
    void blockLengthsDoNotMatter();
    void outputsMatchDirectSums_data();
    void outputsMatchDirectSums();
    void clearZeroesHistory();
    void refusesRates();

    void threadThreshold_data();
    void threadThreshold();
    void threadInitOnlyWhileClosed();
    void threadStreamsTone();
    void threadWaitsForThreshold();
    void threadSleepsWithoutSamples();
    void threadRefusesOverfullWrite();
    void threadClosesUnderLoad();
};

void TestResampler::ratioAndDesign_data()
{
    // L and M are the two rates divided by their largest common step. For 39062.5 to 48000 Hz that
    // step is 62.5 Hz: 48000 / 62.5 = 768 and 39062.5 / 62.5 = 625. The expected taps are L times
    // 64 when the rate rises (768 * 64 = 49152) and L times 128 when it falls or stays (625 * 128
    // = 80000).
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<int>("L");
    QTest::addColumn<int>("M");
    QTest::addColumn<int>("taps");
    QTest::newRow("39062.5 to 48000") << 39062.5 << 48000.0 << 768 << 625 << 49152;
    QTest::newRow("48000 to 39062.5") << 48000.0 << 39062.5 << 625 << 768 << 80000;
    QTest::newRow("39062.5 to 44100") << 39062.5 << 44100.0 << 3528 << 3125 << 225792;
    QTest::newRow("39062.5 to 8000") << 39062.5 << 8000.0 << 128 << 625 << 16384;
    QTest::newRow("equal rates") << 48000.0 << 48000.0 << 1 << 1 << 128;
}

void TestResampler::ratioAndDesign()
{
    QFETCH(double, in);
    QFETCH(double, out);
    QFETCH(int, L);
    QFETCH(int, M);
    QFETCH(int, taps);
    int l = 0, m = 0;
    // The ratio is first reduced on its own, then init() must arrive at the same pair.
    tarvResampler::gdc(in, out, l, m);
    QCOMPARE(l, L);
    QCOMPARE(m, M);
    tarvResampler r;
    QVERIFY(r.init(in, out));
    QCOMPARE(r.interpolation(), L);
    QCOMPARE(r.decimation(), M);
    QCOMPARE(r.taps(), taps);
    // The low-pass has unit gain at 0 Hz and its cut-off below half of the
    // lower rate.
    double sum = 0.0;
    // The sum of the taps is the gain at 0 Hz. It is 1 over all L phases together, so a single
    // phase sums to about 1/L; the factor L that makes up for this is not in the stored taps.
    for (float v : *r.filter())
        sum += v;
    QVERIFY(std::fabs(sum - 1.0) < 1e-5);
    QVERIFY(r.cutoff() < 0.5 * std::min(in, out));
}

void TestResampler::exactCounts_data()
{
    // Each row is one full period: M inputs give L outputs, and the phase is then back at 0.
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    QTest::newRow("625 in, 768 out") << 39062.5 << 48000.0 << 625 << 768;
    QTest::newRow("768 in, 625 out") << 48000.0 << 39062.5 << 768 << 625;
    QTest::newRow("3125 in, 3528 out") << 39062.5 << 44100.0 << 3125 << 3528;
}

void TestResampler::exactCounts()
{
    QFETCH(double, in);
    QFETCH(double, out);
    QFETCH(int, inputs);
    QFETCH(int, outputs);
    tarvResampler r;
    QVERIFY(r.init(in, out));
    std::vector<cpx> x(size_t(inputs), cpx{0.5, -0.5});
    std::vector<cpx> y(size_t(r.outputsFor(inputs)));
    int produced = 0;
    QVERIFY(r.process(x.data(), y.data(), inputs, produced));
    QCOMPARE(produced, outputs);
    // Ten more periods in uneven blocks: ten times as many again.
    const auto more = resample(r, std::vector<cpx>(size_t(10 * inputs), cpx{0.0, 0.0}), 700, 3);
    // The count is exact only if the phase survives every block border. Rounding the number of
    // outputs block by block would drift over these uneven lengths.
    QCOMPARE(int(more.size()), 10 * outputs);
}

void TestResampler::constantStaysConstant()
{
    tarvResampler r;
    QVERIFY(r.init(39062.5, 48000.0));
    const auto y = resample(r, std::vector<cpx>(20000, cpx{0.25, -0.75}), 512, 1);
    // The start is skipped while the history fills: 64 inputs, or about 79 outputs, so 2000 is far
    // beyond it. Later a ripple would mean that the phases differ in their gain at 0 Hz.
    for (size_t i = 2000; i < y.size(); ++i) {
        QVERIFY(std::fabs(y[i].re - 0.25) < 1e-5);
        QVERIFY(std::fabs(y[i].im + 0.75) < 1e-5);
    }
}

void TestResampler::tonesKeepFrequencyAndLevel_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<double>("hz");
    // The negative tone shows that the sign of the frequency survives, which swapped re and im
    // parts would reverse.
    for (double hz : {1000.0, -3000.0, 8000.0, 15000.0}) {
        QTest::addRow("39062.5 to 48000, %g Hz", hz) << 39062.5 << 48000.0 << hz;
        QTest::addRow("48000 to 39062.5, %g Hz", hz) << 48000.0 << 39062.5 << hz;
    }
    QTest::newRow("39062.5 to 44100, 1 kHz") << 39062.5 << 44100.0 << 1000.0;
    QTest::newRow("39062.5 to 8000, 1 kHz") << 39062.5 << 8000.0 << 1000.0;
    // This row and the next probe the upper pass band: the lower of the two rates has its half at
    // 19531.25 Hz, and the cut-off lies below that.
    QTest::newRow("48000 to 39062.5, 16 kHz") << 48000.0 << 39062.5 << 16000.0;
    QTest::newRow("39062.5 to 48000, 17 kHz") << 39062.5 << 48000.0 << 17000.0;
}

void TestResampler::tonesKeepFrequencyAndLevel()
{
    QFETCH(double, in);
    QFETCH(double, out);
    QFETCH(double, hz);
    tarvResampler r;
    QVERIFY(r.init(in, out));
    // The tone is given in cycles per input sample, hence hz / in.
    const auto y = resample(r, tone(int(in), hz / in, 0.5), 600, 7); // one second
    // The first quarter is left out so that the filter's start-up does not count as error.
    const size_t from = y.size() / 4, to = y.size();
    // The measurement is in cycles per output sample; times the output rate it is in Hz.
    const double f = measuredFrequency(y, from, to) * out;
    QVERIFY2(std::fabs(f - hz) < 0.01, qPrintable(QString("%1 Hz").arg(f, 0, 'f', 4)));
    const auto fit = fitTone(y, hz / out, from, to);
    // Relative to the amplitude sent, 0.5. The limit of 0.01 dB allows roughly 0.12 % of error in
    // amplitude.
    const double level = 20.0 * std::log10(std::abs(fit.amplitude) / 0.5);
    QVERIFY2(std::fabs(level) < 0.01, qPrintable(QString("level %1 dB").arg(level)));
    // Everything that is not the tone (images, aliases, rounding) stays
    // 90 dB below it.
    QVERIFY2(fit.residualDb < -90.0, qPrintable(QString("residual %1 dB").arg(fit.residualDb)));
}

void TestResampler::noFoldingWhenLowering_data()
{
    QTest::addColumn<double>("hz");
    // 19600 Hz is only 68.75 Hz above the new half rate, so it tests how steep the filter is. A
    // negative tone folds upwards: -23500 Hz would appear at 15562.5 Hz.
    for (double hz : {19600.0, 20000.0, 21000.0, 22000.0, 23000.0, 23500.0, -19700.0, -23500.0})
        QTest::addRow("%g Hz", hz) << hz;
}

void TestResampler::noFoldingWhenLowering()
{
    // 48000 to 39062.5 Hz: a tone between the new half rate (19531 Hz) and
    // the old one would fold into the band at 39062.5 - f. It must vanish.
    QFETCH(double, hz);
    tarvResampler r;
    QVERIFY(r.init(48000.0, 39062.5));
    const auto y = resample(r, tone(48000, hz / 48000.0), 512, 11);
    const double level = powerDb(y, y.size() / 4, y.size());
    QVERIFY2(level < -100.0, qPrintable(QString("%1 dB").arg(level)));
}

void TestResampler::blockLengthsDoNotMatter_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::newRow("up") << 39062.5 << 48000.0;
    QTest::newRow("down") << 48000.0 << 39062.5;
}

void TestResampler::blockLengthsDoNotMatter()
{
    QFETCH(double, in);
    QFETCH(double, out);
    // Blocks of up to 37 inputs are shorter than the 64-input history, so one output draws on
    // several earlier blocks, while blocks of up to 4096 mostly hold their whole history
    // themselves.
    const std::vector<cpx> x = noise(30000, 42);
    tarvResampler a, b;
    QVERIFY(a.init(in, out));
    QVERIFY(b.init(in, out));
    const auto ya = resample(a, x, 37, 1);
    const auto yb = resample(b, x, 4096, 2);
    // Must come before the loop, which indexes both results by the length of the first.
    QCOMPARE(ya.size(), yb.size());
    double worst = 0.0;
    for (size_t i = 0; i < ya.size(); ++i)
        worst = std::max(worst, std::hypot(ya[i].re - yb[i].re, ya[i].im - yb[i].im));
    QVERIFY2(worst < 1e-4, qPrintable(QString::number(worst)));
}

void TestResampler::outputsMatchDirectSums_data()
{
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");
    QTest::addColumn<int>("block");
    // The lengths around tarvResampler::chunk catch an error at that border; 2 and 7 are far
    // shorter than the history.
    const int blocks[] = {2, 7, tarvResampler::chunk - 1, tarvResampler::chunk, tarvResampler::chunk + 1, 1000};
    for (int b : blocks) {
        QTest::addRow("up %d", b) << 39062.5 << 48000.0 << b;
        QTest::addRow("down %d", b) << 48000.0 << 39062.5 << b;
        // Here L = 6 and M = 1, so every input yields six outputs, one from each phase.
        QTest::addRow("up by 6, %d", b) << 8000.0 << 48000.0 << b;
    }
}

// Whatever the blocks, each output is the same sum as made input by input,
// bit for bit, and the direct sum of the prototype's taps against the inputs
// (in double precision).
void TestResampler::outputsMatchDirectSums()
{
    QFETCH(double, in);
    QFETCH(double, out);
    QFETCH(int, block);
    const std::vector<cpx> x = noise(3000, 7);
    tarvResampler blocks, single;
    QVERIFY(blocks.init(in, out));
    QVERIFY(single.init(in, out));
    std::vector<cpx> yb, ys;
    std::vector<cpx> buffer(size_t(blocks.outputsFor(block)));
    for (size_t done = 0; done < x.size(); done += size_t(block)) {
        const int n = int(std::min<size_t>(size_t(block), x.size() - done));
        int produced = 0;
        QVERIFY(blocks.process(x.data() + done, buffer.data(), n, produced));
        yb.insert(yb.end(), buffer.begin(), buffer.begin() + produced);
    }
    // One input may give two outputs when raising the rate and none when lowering it; with none,
    // the insert below adds nothing.
    std::vector<cpx> one(size_t(single.outputsFor(1)));
    for (const cpx& v : x) {
        int produced = 0;
        QVERIFY(single.process(&v, one.data(), 1, produced));
        ys.insert(ys.end(), one.begin(), one.begin() + produced);
    }
    QCOMPARE(yb.size(), ys.size());
    for (size_t i = 0; i < yb.size(); ++i) {
        QCOMPARE(yb[i].re, ys[i].re);
        QCOMPARE(yb[i].im, ys[i].im);
    }
    // Output j of phase p at input n: L * sum h[p + kL] x[n - k].
    const int L = blocks.interpolation(), M = blocks.decimation(), t = blocks.tapsPerPhase();
    // The taps of phase p are h[p], h[p + L], h[p + 2L] and so on. The largest index used is (L -
    // 1) + (t - 1) * L = L * t - 1.
    const std::vector<float>& h = *blocks.filter();
    size_t j = 0;
    double worst = 0.0;
    int phase = 0;
    // Each output advances the phase by M and each input takes L off it. With L = 768 and M = 625,
    // input 0 gives outputs at phases 0 and 625, leaving 1250 - 768 = 482 for input 1, which gives
    // one output. With L = 625 and M = 768, input 5 starts at phase 715, gives none and leaves 90.
    for (int n = 0; n < int(x.size()); ++n) {
        for (; phase < L; phase += M, ++j) {
            // Stops the test before yb is read past its end if the resampler made fewer outputs
            // than this count predicts.
            QVERIFY(j < yb.size());
            double re = 0.0, im = 0.0;
            // The bound k <= n treats the inputs before the stream as zeros, which is the history
            // a fresh resampler has to start with.
            for (int k = 0; k < t && k <= n; ++k) {
                const double c = double(L) * double(h[size_t(phase + k * L)]);
                re += c * double(float(x[size_t(n - k)].re));
                im += c * double(float(x[size_t(n - k)].im));
            }
            worst = std::max(worst, std::hypot(yb[j].re - re, yb[j].im - im));
        }
        phase -= L;
    }
    // The loop only proves that there are enough outputs; this also rules out surplus ones.
    QCOMPARE(j, yb.size());
    QVERIFY2(worst < 1e-5, qPrintable(QString::number(worst)));
}

void TestResampler::clearZeroesHistory()
{
    tarvResampler r;
    QVERIFY(r.init(39062.5, 48000.0));
    // Run only to fill the history with noise; the outputs are dropped.
    resample(r, noise(5000, 1), 512, 1);
    r.Clear();
    // With zeros going in, anything but zero coming out can only stem from the noise before
    // Clear().
    const auto y = resample(r, std::vector<cpx>(2000, cpx{0.0, 0.0}), 512, 1);
    for (const auto& v : y)
        QCOMPARE(v.re, 0.0);
}

void TestResampler::refusesRates()
{
    tarvResampler r;
    QVERIFY(r.init(39062.5, 48000.0));
    // The expected warning has to be announced before the call that prints it, and the test fails
    // if it never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rate out of range"));
    QVERIFY(!r.init(0.05, 48000.0));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ratio out of range"));
    QVERIFY(!r.init(48000.0, 48000.1)); // L = 480001: far too many taps
    // A refused init() leaves the earlier set-up in place, so the ratio is still 768 / 625.
    QCOMPARE(r.interpolation(), 768);
}

void TestResampler::threadThreshold_data()
{
    // The threshold is held within 200 .. 1000: 50 is raised to 200, 5000 is lowered to 1000, and
    // 512 stays.
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    QTest::newRow("50") << 50 << 200;
    QTest::newRow("512") << 512 << 512;
    QTest::newRow("5000") << 5000 << 1000;
}

void TestResampler::threadThreshold()
{
    QFETCH(int, given);
    QFETCH(int, stored);
    tarvResamplerThread t;
    t.setThreshold(static_cast<unsigned long>(given));
    QCOMPARE(int(t.threshold()), stored);
}

void TestResampler::threadInitOnlyWhileClosed()
{
    tarvResamplerThread t;
    QVERIFY(t.init(39062.5, 48000.0));
    t.open();
    QVERIFY(t.isOpen());
    // Given as plain text, the message must match in full, so rewording the warning in init()
    // breaks this test.
    QTest::ignoreMessage(QtWarningMsg, "bool tarvResamplerThread::init(double, double) Failed to initialize because resampler is running");
    QVERIFY(!t.init(48000.0, 39062.5));
    t.close();
    QVERIFY(!t.isOpen());
    // Closing is enough to allow another ratio; the same object is used again.
    QVERIFY(t.init(48000.0, 39062.5));
}

void TestResampler::threadStreamsTone()
{
    // 39062.5 to 48000 Hz through the thread, written in 200-sample packets
    // as the receiver does, read back from the output ring.
    tarvResamplerThread t;
    QVERIFY(t.init(39062.5, 48000.0));
    t.open();
    const auto x = tone(39000, 1000.0 / 39062.5, 0.5);
    std::vector<cpx> y;
    std::vector<cpx> chunk;
    auto output = t.buffer();
    // Paced like the radio: a packet every 200 samples' time at most 4 packets
    // ahead of what came back, so neither ring overflows.
    const size_t expected = x.size() / 200 * 200 * 768 / 625;
    // `done` counts inputs written and y.size() outputs read. Their difference, taken in input
    // samples, is what is still under way.
    size_t done = 0;
    QElapsedTimer timer;
    timer.start();
    // Stops 768 outputs short, the output of 625 inputs, because a remainder below the threshold
    // is never processed. The timer ends the loop if the thread stalls.
    while (y.size() + 768 < expected && timer.elapsed() < 10000) {
        // y.size() * 625 / 768 turns outputs back into inputs. Rounded down it never exceeds
        // `done`, so the unsigned subtraction cannot wrap: 200 inputs give 246 outputs, which
        // convert back to 200.
        if (done < x.size() && (done - (y.size() * 625 / 768)) < 800) {
            QVERIFY(t.write(x.data() + done, 200));
            done += 200;
        }
        if (output->read(chunk, false))
            y.insert(y.end(), chunk.begin(), chunk.end());
        else
            QThread::usleep(100);
    }
    t.close();
    // Everything written came back but the last batch below the threshold.
    QVERIFY2(y.size() + 768 >= expected, qPrintable(QString::number(y.size())));
    const double f = measuredFrequency(y, y.size() / 4, y.size()) * 48000.0;
    QVERIFY2(std::fabs(f - 1000.0) < 0.01, qPrintable(QString::number(f, 'f', 4)));
    QVERIFY(fitTone(y, 1000.0 / 48000.0, y.size() / 4, y.size()).residualDb < -90.0);
}

void TestResampler::threadSleepsWithoutSamples()
{
    // The worker sleeps until the threshold is reached: with nothing or too
    // little written it is not woken at all, and the sample that reaches
    // the threshold wakes it.
    tarvResamplerThread t;
    QVERIFY(t.init(39062.5, 48000.0));
    // Taken before open(), so that the worker can be told apart as the thread that is new
    // afterwards.
    const std::set<long> before = threadwakes::threads();
    t.open();
    // Linux keeps only 15 characters of a thread's name, so the class name is cut here.
    const long tid = threadwakes::startedThread(before, "tarvResamplerTh");
    QVERIFY(tid > 0);
    // Lets the wakes of starting up pass before the count is first read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long asleep = threadwakes::wakes(tid);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // One sample short of the lowest threshold, 200.
    std::vector<cpx> x(199, cpx{0.1, 0.1});
    QVERIFY(t.write(x));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const long woken = threadwakes::wakes(tid) - asleep;
    // The count spans 400 ms with an empty ring and 400 ms with 199 samples waiting. A worker
    // polling every 10 ms would show about 80 wakes; up to 3 stray ones are tolerated.
    QVERIFY2(asleep >= 0 && woken <= 3, qPrintable(QStringLiteral("woken %1 times in 0.8 s").arg(woken)));
    QCOMPARE(t.buffer()->stored(), 0u);
    QVERIFY(t.write(x.data(), 1));
    QTRY_VERIFY_WITH_TIMEOUT(t.buffer()->stored() > 0u, 10000);
    t.close();
}

void TestResampler::threadWaitsForThreshold()
{
    tarvResamplerThread t;
    QVERIFY(t.init(39062.5, 48000.0));
    t.open();
    std::vector<cpx> x(199, cpx{0.1, 0.1});
    QVERIFY(t.write(x));
    // Gives the worker time to take the samples too early, if it were going to.
    QTest::qWait(50);
    QCOMPARE(t.buffer()->stored(), 0u);
    QVERIFY(t.write(x.data(), 1)); // the 200th sample
    QTRY_VERIFY_WITH_TIMEOUT(t.buffer()->stored() > 0u, 2000);
    // One batch of 200 inputs from phase 0: ceil(200 * 768 / 625) outputs.
    QCOMPARE(int(t.buffer()->stored()), (200 * 768 + 624) / 625);
    t.clear();
    QCOMPARE(t.buffer()->stored(), 0u);

    // A higher threshold batches more: 600 waiting samples are left alone.
    t.close();
    t.setThreshold(1000);
    t.open();
    std::vector<cpx> more(600, cpx{0.1, 0.1});
    // 600 samples would have been enough under the threshold of 200 used above.
    QVERIFY(t.write(more));
    QTest::qWait(50);
    QCOMPARE(t.buffer()->stored(), 0u);
    QVERIFY(t.write(more.data(), 400));
    // The exact product is 1228.8, so 1000 inputs give 1228 or 1229 outputs depending on the phase
    // they start from. The integer division gives 1228, which accepts both.
    QTRY_VERIFY_WITH_TIMEOUT(t.buffer()->stored() >= 1000u * 768 / 625, 2000);
}

void TestResampler::threadRefusesOverfullWrite()
{
    tarvResamplerThread t; // closed: nothing drains the input ring
    std::vector<cpx> block(4000, cpx{0.0, 0.0});
    QVERIFY(t.write(block));
    // 4200 samples do not fit but 4096 do. A refused write must store nothing: had part of these
    // 200 gone in, the 96 after them would no longer fit.
    QVERIFY(!t.write(block.data(), 200));
    QVERIFY(t.write(block.data(), 96));
    // An empty write is refused as well, although it needs no room.
    QVERIFY(!t.write(std::vector<cpx>()));
}

void TestResampler::threadClosesUnderLoad()
{
    // A producer keeps writing while the owner closes and reopens; every
    // close returns, and so does the destructor of an open thread.
    auto t = std::make_unique<tarvResamplerThread>();
    QVERIFY(t->init(48000.0, 39062.5));
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        std::vector<cpx> block = noise(256, 1);
        while (!stop.load()) {
            // The result is ignored on purpose: while the thread is closed the ring fills up and
            // writes are refused.
            t->write(block.data(), 256);
            std::this_thread::yield();
        }
    });
    // A hang bound, not a speed target: every close returns (the rounds take
    // well under a second on an idle machine, and once took over 5 s on a
    // loaded one).
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i) {
        t->open();
        QThread::msleep(5);
        t->close();
        QVERIFY(!t->isOpen());
        // close() has to wait for the worker to end, not merely ask it to.
        QVERIFY(t->isFinished());
        t->open();
        QThread::msleep(2);
        // clear() is called here while the worker runs and the producer writes, so it has to cope
        // with both.
        t->clear();
        t->close();
    }
    QVERIFY2(timer.elapsed() < 120000, qPrintable(QString("%1 ms").arg(timer.elapsed())));
    t->open();
    stop = true;
    // The producer uses t, so it must have ended before t is destroyed. The worker is still open
    // then, and the destructor has to end it.
    producer.join();
    t.reset();
}

QTEST_GUILESS_MAIN(TestResampler)
#include "tst_dsp_resampler.moc"
