// The receiver thread on its own: tones through every mode and device rate
// (frequency, image and alias rejection, channel relations), VFO B beside
// A, the click-free mode switch with its AGC record, the hand-over between
// the receive worker and the thread, the audio callbacks, the meters, and
// settings changed from another thread while it runs.
// AGC off at 0 dB fixed gain; levels from a windowed transform after the
// filters have settled.

#include "CircularBuffer.h"
#include "ReceiverRig.h"
#include "../dsp_support/ThreadWakes.h"
#include "tarvReceiverKalyx2.h"
#include "tarvResamplerThread.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

using namespace rxrig;
using Mode = DeviceFunctionsAbstract::Mode;
using Tones = std::vector<Tone>;
Q_DECLARE_METATYPE(Tones)

namespace {

constexpr double amplitude = 0.1;
// At 39062.5 Hz this is about 0.31 s of audio; together with the measured stretch a test needs at
// least 28384 audio samples.
constexpr size_t settle = 12000;  // audio samples dropped before measuring
// About 0.42 s, which gives a transform bin of 39062.5 / 16384, or 2.4 Hz.
constexpr size_t measured = 16384; // audio samples measured

// A receiver set up as the tests want it: AGC off at 0 dB, the mode active
// from the start.
void setUp(tarvReceiverKalyx2& rx, double rate, Mode mode, double low, double high)
{
    // QVERIFY returns from the function it stands in, so a failure here is recorded and leaves
    // this helper, while the calling test carries on.
    QVERIFY(rx.setSampleRate(rate));
    rx.setBandFilter(0, low, high);
    rx.setMode(mode);
    // Attack, decay, hang and enable, in the order agcSetting reports them. With the AGC off the
    // output level follows the input level, which the level comparisons depend on.
    rx.setAgcParam(2.2, 700, 700, false);
    rx.setAgcGain(0, 0);
}

// Audio for `iq` tones, long enough to settle and measure.
std::vector<cpx> listen(tarvReceiverKalyx2& rx, double rate, const Tones& list)
{
    const int decimation = int(std::lround(rate / audioRate));
    // The 2000 spare audio samples cover the incomplete last chunk that feed leaves out. At 312500
    // Hz the decimation is 8, so n is 243072; 121 whole chunks go in and 30250 audio samples can
    // come out, more than the 28384 needed.
    const size_t n = (settle + measured + 2000) * size_t(decimation);
    std::vector<cpx> audio;
    rx.Start();
    const bool fed = feed(rx, tones(list, rate, n), audio);
    // Stopped before the result is looked at, so the thread ends on the failing path too.
    rx.Stop();
    // An empty vector is the sign of failure. Callers have to test for it, because levelAt reads
    // up to index settle + measured without a bounds check.
    if (!fed || audio.size() < settle + measured)
        return {};
    return audio;
}

// Needs at least settle + measured samples in v.
double levelAt(const std::vector<double>& v, double hz)
{
    return amplitudeAt(v, settle, measured, hz);
}

} // namespace

// Qt Test runs every private slot as a test, and one with the suffix _data supplies the rows for
// its namesake. Each test function builds its own receivers, so no filter or ring state passes
// from one row or test to the next.
class TestReceiver : public QObject
{
    Q_OBJECT

private slots:
    void toneFrequency_data();
    void toneFrequency();
    void rejection_data();
    void rejection();
    void lsbChannels_data();
    void lsbChannels();
    void vfoBesideA();
    void modeSwitchFadesAndAppliesAgc();
    void agcRecordWhileStoppedAppliesAtOnce();
    void handOver();
    void threadSleepsWithoutPackets();
    void handOverAtHigherRates_data();
    void handOverAtHigherRates();
    void vacIO_data();
    void vacIO();
    void vacIOHonoursChannelCounts_data();
    void vacIOHonoursChannelCounts();
    void lineOutIO_data();
    void lineOutIO();
    void lineOutIOOtherChannelCounts_data();
    void lineOutIOOtherChannelCounts();
    void sensorsOncePerPassInOrder();
    void metersReportTheNewestOnce();
    void metersAtMostOncePerPeriod();
    void rateChangeRedesignsWfmFilter();
    void nonFiniteSampleRecovers_data();
    void nonFiniteSampleRecovers();
    void settingsFromAnotherThread();
    void volumeAndBalance_data();
    void volumeAndBalance();
};

// --- tones through the modes -------------------------------------------------------

void TestReceiver::toneFrequency_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("kind"); // 0 tones, 1 AM, 2 NFM
    QTest::addColumn<double>("toneHz");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("channelsEqual");

    // The four rates are 1, 2, 4 and 8 times the audio rate, so each decimation is run with the
    // same tone.
    for (double rate : {39062.5, 78125.0, 156250.0, 312500.0})
        QTest::addRow("USB %.1f", rate) << rate << DeviceFunctionsAbstract::USB << 100.0 << 3000.0 << 0 << 1000.0
                                        << 1000.0 << true;
    // A carrier at the stream's centre has to be heard at the pitch: 0 Hz in, 700 Hz out.
    QTest::newRow("CW pitch 700") << 39062.5 << DeviceFunctionsAbstract::CW << -300.0 << 300.0 << 0 << 0.0 << 700.0
                                  << true;
    QTest::newRow("CW pitch 700 at 312500") << 312500.0 << DeviceFunctionsAbstract::CW << -300.0 << 300.0 << 0 << 0.0
                                            << 700.0 << true;
    // The offset is added to the tone, 1000 + 1500 = 2500 Hz. The channels are not compared in
    // this row.
    QTest::newRow("DIGU offset 1500") << 39062.5 << DeviceFunctionsAbstract::DIGU << 100.0 << 3500.0 << 0 << 1000.0
                                      << 2500.0 << false;
    QTest::newRow("AM m 0.5") << 39062.5 << DeviceFunctionsAbstract::AM << -5000.0 << 5000.0 << 1 << 0.0 << 1000.0
                              << true;
    QTest::newRow("AM m 0.5 at 156250") << 156250.0 << DeviceFunctionsAbstract::AM << -5000.0 << 5000.0 << 1 << 0.0
                                        << 1000.0 << true;
    QTest::newRow("NFM 3 kHz") << 39062.5 << DeviceFunctionsAbstract::NFM << -6000.0 << 6000.0 << 2 << 0.0 << 1000.0
                               << true;
}

void TestReceiver::toneFrequency()
{
    QFETCH(double, rate);
    QFETCH(Mode, mode);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, kind);
    QFETCH(double, toneHz);
    QFETCH(double, expected);
    QFETCH(bool, channelsEqual);

    tarvReceiverKalyx2 rx(0);
    setUp(rx, rate, mode, low, high);
    // Pitch and offset are set for every row, although only the CW and DIGU rows expect a shift
    // from them. The USB, AM and NFM rows thus also show that these settings leave other modes
    // alone.
    rx.setCwPitch(700.0);
    rx.setDiguOffset(1500);

    const int decimation = int(std::lround(rate / audioRate));
    const size_t n = (settle + measured + 2000) * size_t(decimation);
    std::vector<cpx> iq(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        if (kind == 0) {
            // A single complex tone, its cycles reduced by fmod before the multiplication so that
            // large t costs no precision.
            const double p = 2.0 * M_PI * std::fmod(toneHz * t, 1.0);
            iq[i] = {amplitude * std::cos(p), amplitude * std::sin(p)};
        } else if (kind == 1) {
            // The envelope swings between 0.05 and 0.15 around a carrier at the centre. With the
            // imaginary part at 0 the demodulated audio is the 1000 Hz of the envelope.
            const double env = amplitude * (1.0 + 0.5 * std::cos(2.0 * M_PI * 1000.0 * t));
            iq[i] = {env, 0.0};
        } else {
            // +-3 kHz deviation at 1 kHz: the phase is 3 sin(2 pi 1000 t).
            const double p = 3.0 * std::sin(2.0 * M_PI * 1000.0 * t);
            iq[i] = {amplitude * std::cos(p), amplitude * std::sin(p)};
        }
    }
    std::vector<cpx> audio;
    rx.Start();
    QVERIFY(feed(rx, iq, audio));
    rx.Stop();
    QVERIFY(audio.size() >= settle + measured);

    const auto l = left(audio);
    // The search covers 30 Hz either side while the check allows 0.5 Hz, so a tone that is
    // slightly off is reported with its real frequency instead of being missed.
    const double found = peakFrequency(l, settle, measured, expected, 30.0);
    QVERIFY2(std::fabs(found - expected) <= 0.5, qPrintable(QString("tone at %1 Hz").arg(found, 0, 'f', 3)));
    // Without a floor on the level, the strongest spot of near-silence could pass for the tone.
    QVERIFY(levelAt(l, expected) > 1e-3);
    if (channelsEqual) {
        double worst = 0.0, peak = 0.0;
        for (size_t i = settle; i < audio.size(); ++i) {
            worst = std::max(worst, std::fabs(audio[i].re - audio[i].im));
            peak = std::max(peak, std::fabs(audio[i].re));
        }
        // A silent output would meet the next check trivially, with 0 <= 0.
        QVERIFY(peak > 0.0);
        QVERIFY2(worst <= 1e-9 * peak, qPrintable(QString("channels differ by %1").arg(worst)));
    }
}

void TestReceiver::rejection_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("unwantedHz");
    for (double rate : {39062.5, 78125.0, 156250.0, 312500.0})
        QTest::addRow("image %.1f", rate) << rate << -1000.0;
    // After decimation to 39062.5 Hz, a tone at 40062.5 Hz folds to 1000 Hz unless it is filtered
    // out first. The lowest rate has no such row: sampled at 39062.5 Hz the two tones are the same
    // sequence.
    for (double rate : {78125.0, 156250.0, 312500.0})
        QTest::addRow("alias %.1f", rate) << rate << 1000.0 + 39062.5;
}

void TestReceiver::rejection()
{
    QFETCH(double, rate);
    QFETCH(double, unwantedHz);

    tarvReceiverKalyx2 wanted(0);
    setUp(wanted, rate, DeviceFunctionsAbstract::USB, 100.0, 3000.0);
    const auto a = listen(wanted, rate, {{1000.0, amplitude}});
    QVERIFY(!a.empty());

    // A second receiver, so that nothing left in the first one's filters can count as leakage.
    tarvReceiverKalyx2 unwanted(0);
    setUp(unwanted, rate, DeviceFunctionsAbstract::USB, 100.0, 3000.0);
    const auto b = listen(unwanted, rate, {{unwantedHz, amplitude}});
    QVERIFY(!b.empty());

    // Both would land on 1000 Hz in the audio.
    const double level = levelAt(left(a), 1000.0);
    const double leak = levelAt(left(b), 1000.0);
    // This also keeps the ratio below meaningful. With level above 0, a leak of exactly 0 gives
    // infinity, which passes the 60 dB check.
    QVERIFY(level > 1e-3);
    const double below = dB(level / leak);
    // 60 dB is a factor of 1000 in amplitude: if the wanted tone measures 0.1, the unwanted one
    // may leave at most 0.0001.
    QVERIFY2(below >= 60.0, qPrintable(QString("only %1 dB below").arg(below, 0, 'f', 1)));
}

void TestReceiver::lsbChannels_data()
{
    QTest::addColumn<bool>("bin");
    QTest::newRow("BIN off") << false;
    QTest::newRow("BIN on") << true;
}

void TestReceiver::lsbChannels()
{
    QFETCH(bool, bin);
    tarvReceiverKalyx2 rx(0);
    setUp(rx, 39062.5, DeviceFunctionsAbstract::LSB, -3000.0, -100.0);
    rx.setEnableBIN(bin);
    // The lower sideband is mirrored into the audio, so -1000 Hz is looked for at +1000 Hz.
    const auto audio = listen(rx, 39062.5, {{-1000.0, amplitude}});
    QVERIFY(!audio.empty());
    const auto l = left(audio), r = right(audio);
    const double levelL = levelAt(l, 1000.0), levelR = levelAt(r, 1000.0);
    QVERIFY(levelL > 1e-3);
    // The level has to match in both settings, since BIN may change only the phase between the
    // channels; 0.1 dB is about 1.2 %.
    QVERIFY(std::fabs(dB(levelL / levelR)) < 0.1);
    if (!bin) {
        for (size_t i = settle; i < audio.size(); ++i)
            QCOMPARE(audio[i].re, audio[i].im);
        return;
    }
    double degrees = (phaseAt(l, settle, measured, 1000.0) - phaseAt(r, settle, measured, 1000.0)) * 180.0 / M_PI;
    // remainder brings the difference into -180 to 180 and fabs drops its sign, so 270 degrees
    // becomes -90 and then 90. Which channel leads is therefore left open.
    degrees = std::fabs(std::remainder(degrees, 360.0));
    QVERIFY2(std::fabs(degrees - 90.0) <= 2.0, qPrintable(QString("%1 degrees apart").arg(degrees)));
}

void TestReceiver::vfoBesideA()
{
    auto make = [](tarvReceiverKalyx2& rx) {
        setUp(rx, 39062.5, DeviceFunctionsAbstract::USB, 100.0, 3000.0);
        rx.setEnableChannelB(true);
        // Shifts channel B by 5000 Hz, so the tone at 6500 Hz is heard at 1500 Hz in B's audio.
        rx.setDownConvert(1, 5000.0);
    };
    // The second tone lies outside A's 100 to 3000 Hz. In the mixed output 1000 Hz thus stands for
    // A and 1500 Hz for B, and the two can be measured apart.
    const Tone a{1000.0, amplitude}, b{6500.0, amplitude};

    // The receivers with one tone give the reference levels. The other two get both tones and
    // differ only in B's mute.
    tarvReceiverKalyx2 aloneA(0), aloneB(0), both(0), muted(0);
    make(aloneA);
    make(aloneB);
    make(both);
    make(muted);
    muted.setMute(1, true);
    const auto outA = left(listen(aloneA, 39062.5, {a}));
    const auto outB = left(listen(aloneB, 39062.5, {b}));
    const auto outBoth = left(listen(both, 39062.5, {a, b}));
    const auto outMuted = left(listen(muted, 39062.5, {a, b}));
    // listen returns nothing on failure, and measuring an empty vector would read out of bounds.
    QVERIFY(!outA.empty() && !outB.empty() && !outBoth.empty() && !outMuted.empty());

    const double levelA = levelAt(outA, 1000.0), levelB = levelAt(outB, 1500.0);
    QVERIFY(levelA > 1e-3 && levelB > 1e-3);
    // 0.5 dB allows about 6 % of change in amplitude.
    QVERIFY2(std::fabs(dB(levelAt(outBoth, 1000.0) / levelA)) <= 0.5, "A beside B");
    QVERIFY2(std::fabs(dB(levelAt(outBoth, 1500.0) / levelB)) <= 0.5, "B beside A");
    QVERIFY2(std::fabs(dB(levelAt(outMuted, 1000.0) / levelA)) <= 0.5, "A with B muted");
    QVERIFY2(dB(levelB / levelAt(outMuted, 1500.0)) >= 60.0, "muted B");
}

// --- mode switch ---------------------------------------------------------------------

void TestReceiver::modeSwitchFadesAndAppliesAgc()
{
    tarvReceiverKalyx2 rx(0);
    // The band is symmetric, so the tone at +1000 Hz stays inside it after the change to LSB and
    // the two modes can be compared by level.
    setUp(rx, 39062.5, DeviceFunctionsAbstract::USB, -3000.0, 3000.0);
    rx.Start();
    // Ten whole chunks of 2000, so feed leaves no rest. The next tones call starts at this sample
    // and the input phase has no step that could be mistaken for a click.
    const size_t steadyLength = 20000;
    std::vector<cpx> audio;
    QVERIFY(feed(rx, tones({{1000.0, amplitude}}, 39062.5, steadyLength), audio));

    // Steady state: level and the largest step between two samples.
    double steadyPeak = 0.0, steadyStep = 0.0;
    // Starting at settle keeps the filters' own rise out of the reference and makes i - 1 a valid
    // index.
    for (size_t i = settle; i < audio.size(); ++i) {
        steadyPeak = std::max(steadyPeak, std::fabs(audio[i].re));
        steadyStep = std::max(steadyStep, std::fabs(audio[i].re - audio[i - 1].re));
    }
    QVERIFY(steadyPeak > 1e-3);

    // Attack is 2.2 here, from setUp; the new value is 4.0, so an early change would show.
    const auto before = rx.agcSetting(0);
    rx.setAgcParam(4.0, 250.0, 120, false);
    rx.setMode(DeviceFunctionsAbstract::LSB);
    // Queued for the switch: nothing applies while the fade runs.
    QCOMPARE(rx.agcSetting(0).attack, before.attack);
    // No input has been handed over since the mode was requested, so USB must still be active. The
    // fade and the switch take place during the passes of the next feed.
    QCOMPARE(rx.activeMode(), DeviceFunctionsAbstract::USB);

    // Audio before this index was produced in the old mode with no switch pending, so the
    // comparison with sample i - 1 below also covers the first sample of the fade.
    const size_t switchFrom = audio.size();
    QVERIFY(feed(rx, tones({{1000.0, amplitude}}, 39062.5, 40000, steadyLength), audio));
    rx.Stop();
    QCOMPARE(rx.activeMode(), DeviceFunctionsAbstract::LSB);
    // setAgcParam takes no channel, so its record has to reach both.
    for (unsigned ch : {0u, 1u}) {
        const auto now = rx.agcSetting(ch);
        QCOMPARE(now.attack, 4.0);
        QCOMPARE(now.decay, 250.0);
        QCOMPARE(now.hang, 120);
        QCOMPARE(now.enable, false);
    }

    // The envelope goes below -100 dB before the new mode rises again, and
    // no sample steps further than in the steady state.
    const double floor = steadyPeak * 1e-5;
    // 0 stands for "not found yet". It can't be a real hit because the search starts at
    // switchFrom, which is above 0.
    size_t quiet = 0;
    for (size_t i = switchFrom; i < audio.size(); ++i) {
        if (quiet == 0 && std::fabs(audio[i].re) < floor && std::fabs(audio[i].im) < floor)
            quiet = i;
        // Steps are held to the steady tone's largest one with 1 % of headroom, over the fade-out,
        // the switch and the fade-in alike.
        QVERIFY2(std::fabs(audio[i].re - audio[i - 1].re) <= steadyStep * 1.01,
                 qPrintable(QString("step at %1").arg(i)));
    }
    QVERIFY2(quiet > 0, "never below -100 dB");
    double before100 = 0.0;
    for (size_t i = switchFrom; i < quiet; ++i)
        before100 = std::max(before100, std::fabs(audio[i].re));
    // Up to the quiet point the old mode may only fade; a rise above its steady peak means the
    // switch itself made a burst.
    QVERIFY(before100 <= steadyPeak * 1.01);
    double after = 0.0;
    // The last 8000 samples are about 0.2 s, or some 200 periods of the tone, so their largest
    // value comes close to the true peak.
    for (size_t i = audio.size() - 8000; i < audio.size(); ++i)
        after = std::max(after, std::fabs(audio[i].re));
    QVERIFY2(after > 0.9 * steadyPeak, "the new mode rose again");
}

void TestReceiver::agcRecordWhileStoppedAppliesAtOnce()
{
    tarvReceiverKalyx2 rx(0);
    // All three numbers are outside the accepted range, and the receiver was never started, so
    // there is no fade to wait for. 10.0 has to become 5.0, 0.5 become 1.0 and -4 become 3000.
    rx.setAgcParam(10.0, 0.5, -4, true);
    for (unsigned ch : {0u, 1u}) {
        const auto now = rx.agcSetting(ch);
        QCOMPARE(now.attack, 5.0); // clamped
        QCOMPARE(now.decay, 1.0);
        QCOMPARE(now.hang, 3000);  // negative: the longest
        QCOMPARE(now.enable, true);
    }
}

// --- hand-over -----------------------------------------------------------------------

void TestReceiver::handOver()
{
    tarvReceiverKalyx2 rx(0);
    // The 7.0 marks the output: where it is still there afterwards, the receiver wrote nothing.
    std::vector<cpx> in(5000, cpx{0.01, 0.0}), out(5000, cpx{7.0, 7.0});
    // Before Start the packet is refused: no audio, the output left as it was and nothing stored
    // in the input ring.
    QVERIFY(!rx.process(in.data(), out.data(), 200));
    QCOMPARE(out[0].re, 7.0);
    QCOMPARE(rx.waiting(), 0u);

    rx.Start();
    // 5000 waiting: one pass takes 2048 and leaves the rest.
    QVERIFY(!rx.process(in.data(), out.data(), 5000));
    // Both conditions are needed, since a finished pass and its audio are read by separate calls.
    // With no decimation, 2048 samples in give 2048 out.
    QVERIFY(waitFor([&] { return rx.passes() >= 1 && rx.available() == 2048; }));
    QCOMPARE(rx.waiting(), 5000u - 2048u);
    QCOMPARE(rx.passes(), 1ul);
    // Taking the audio hands it all back; the 2952 still waiting are a
    // packet's worth, so this call wakes the second pass.
    QVERIFY(rx.process(nullptr, out.data(), 2048));
    // 2952 were waiting and the pass takes another 2048 of them.
    QVERIFY(waitFor([&] { return rx.passes() >= 2 && rx.available() == 2048; }));
    QCOMPARE(rx.waiting(), 5000u - 2 * 2048u);
    // The remaining 904 samples start no third pass on their own; without a further call to
    // process the thread stays asleep.
    QCOMPARE(rx.passes(), 2ul);
    rx.Stop();
    // Marked again, because taking the audio has overwritten the first 2048 entries.
    std::fill(out.begin(), out.end(), cpx{7.0, 7.0});
    QVERIFY(!rx.process(in.data(), out.data(), 200));
    QCOMPARE(out[0].re, 7.0);
    QCOMPARE(rx.passes(), 2ul + 1ul); // Stop ran one last pass
}

void TestReceiver::threadSleepsWithoutPackets()
{
    // Between packets the thread sleeps until one comes: without packets it
    // is not woken at all, and the next packet is still taken up at once.
    tarvReceiverKalyx2 rx(0);
    setUp(rx, 39062.5, DeviceFunctionsAbstract::USB, 100.0, 3000.0);
    // The thread ids are noted before Start, so that the new thread can be told from those already
    // running.
    const std::set<long> before = threadwakes::threads();
    rx.Start();
    // The name is cut to 15 characters, the longest a Linux thread name can be.
    const long tid = threadwakes::startedThread(before, "tarvReceiverKal");
    QVERIFY(tid > 0);
    // Lets the wakes that belong to the thread's start pass before the baseline is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long asleep = threadwakes::wakes(tid);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // Only the difference over the 600 ms counts. A thread that polled every 10 ms would show
    // about 60 wakes, far above the 3 allowed for chance.
    const long woken = threadwakes::wakes(tid) - asleep;
    QVERIFY2(asleep >= 0 && woken <= 3, qPrintable(QStringLiteral("woken %1 times in 0.6 s").arg(woken)));
    const unsigned long passes = rx.passes();
    std::vector<cpx> audio;
    QVERIFY(feed(rx, tones({{1000.0, amplitude}}, 39062.5, 4000), audio));
    // 4000 samples are two chunks, and each one needs a pass of its own.
    QVERIFY(rx.passes() >= passes + 2);
    rx.Stop();
}

void TestReceiver::handOverAtHigherRates_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("packets"); // of 200 before a pass runs
    QTest::addColumn<int>("audio");   // per full pass of 2048
    // The packet column is the decimation: two packets of 200 at 78125 Hz make 200 audio samples.
    // A full pass gives 2048 / 2 = 1024.
    QTest::newRow("78125") << 78125.0 << 2 << 1024;
    QTest::newRow("156250") << 156250.0 << 4 << 512;
    QTest::newRow("312500") << 312500.0 << 8 << 256;
}

void TestReceiver::handOverAtHigherRates()
{
    QFETCH(double, rate);
    QFETCH(int, packets);
    QFETCH(int, audio);
    tarvReceiverKalyx2 rx(0);
    QVERIFY(rx.setSampleRate(rate));
    QCOMPARE(rx.decimation(), packets);
    // The edge is a fraction of the input rate, 0.48 of the audio rate: at 78125 Hz it is 0.24,
    // which is 18750 Hz. It has to move whenever the rate changes.
    QCOMPARE(rx.wideHigh(), 0.48 * 39062.5 / rate);
    rx.Start();
    std::vector<cpx> in(2048, cpx{0.01, 0.0}), out(2048);
    // Sends all but the last packet needed. At 312500 Hz these are seven, 1400 samples, or 175
    // audio samples, still short of a packet's 200.
    for (int k = 1; k < packets; ++k) {
        QVERIFY(!rx.process(in.data(), out.data(), 200));
        QCOMPARE(rx.passes(), 0ul); // not woken before a packet's worth of audio
    }
    QCOMPARE(rx.waiting(), unsigned(200 * (packets - 1)));
    QVERIFY(!rx.process(in.data(), out.data(), 200));
    QVERIFY(waitFor([&] { return rx.available() == 200u; }));
    // Empties the audio ring, so that available() further down counts the second pass alone.
    QVERIFY(rx.process(nullptr, out.data(), 200));

    // A full pass of 2048 input samples.
    QVERIFY(!rx.process(in.data(), out.data(), 2048));
    QVERIFY(waitFor([&] { return rx.passes() == 2ul && rx.waiting() == 0u; }));
    QCOMPARE(rx.available(), unsigned(audio));
    rx.Stop();
}

// --- audio callbacks -----------------------------------------------------------------

// The cable plays at its own clock: its callback resamples the ring at the
// ratio that follows the radio's (1 while it starts), silent until its
// cushion (64 ms at the cable's rate and half a block: 3328 samples for 512
// frames at 48000 Hz, 3078 at 44100 Hz, 768 at 8000 Hz) waits. The
// resampler's filter starts from silence, so its first 32 samples are its
// rise; after it the output is the stored audio sample for sample.
constexpr size_t vacRise = 32;
// An absolute limit. The test's ramps change by at least 0.0002 per output sample, ten times this,
// so audio displaced by a single sample is noticed.
constexpr double vacWithin = 2e-5;

void TestReceiver::vacIO_data()
{
    QTest::addColumn<double>("rate");
    // Samples put into the cable's ring. The rows lie in pairs just below and just above the
    // cushion of their rate, for example 3050 and 3100 around 3078.
    QTest::addColumn<int>("converted");
    QTest::addColumn<bool>("audio");
    QTest::newRow("3000: short of the cushion") << 48000.0 << 3000 << false;
    QTest::newRow("3400: past the cushion") << 48000.0 << 3400 << true;
    QTest::newRow("44.1 kHz, 3050: short of its cushion") << 44100.0 << 3050 << false;
    QTest::newRow("44.1 kHz, 3100: past it") << 44100.0 << 3100 << true;
    QTest::newRow("8 kHz, 760: short of its cushion") << 8000.0 << 760 << false;
    QTest::newRow("8 kHz, 800: past it") << 8000.0 << 800 << true;
}

void TestReceiver::vacIO()
{
    QFETCH(double, rate);
    QFETCH(int, converted);
    QFETCH(bool, audio);
    tarvReceiverKalyx2 rx(0);
    rx.setVacSampleRate(rate);
    QCOMPARE(rx.vacSampleRate(), rate);
    // 1024 floats on two channels are 512 frames. The 9.0 shows whether the callback has filled
    // the whole output.
    std::vector<float> in(1024, 0.25f), out(1024, 9.0f);
    QVERIFY(rx.vacIO(in, out, 2, 2)); // before Start: silence
    QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));

    rx.Start();
    // Ramps with different slopes and signs, so that swapped channels, a lost sample or a wrong
    // gain each give a different value.
    std::vector<cpx> stored(static_cast<size_t>(converted));
    for (size_t k = 0; k < stored.size(); ++k)
        stored[k] = {0.0001 * double(k), -0.0002 * double(k)};
    // Written straight into the ring. The receiver gets no IQ in this test, so the callback alone
    // changes the fill level.
    QVERIFY(rx.vacRxBuffer()->write(stored));
    std::fill(out.begin(), out.end(), 9.0f);
    QVERIFY(rx.vacIO(in, out, 2, 2));
    double worst = 0.0;
    for (size_t k = 0; k < 512; ++k) {
        // The output is twice the stored value: sample 100 is stored as 0.01 and -0.02 and comes
        // out as 0.02 and -0.04.
        const double l = audio ? 2.0 * stored[k].re : 0.0;
        const double r = audio ? 2.0 * stored[k].im : 0.0;
        if (!audio) {
            QCOMPARE(out[2 * k], 0.0f);
            QCOMPARE(out[2 * k + 1], 0.0f);
        } else if (k >= vacRise) {
            worst = std::max({worst, std::fabs(out[2 * k] - l), std::fabs(out[2 * k + 1] - r)});
        } else {
            // During the rise the exact values are left open, but they may not overshoot the
            // stored audio by more than 0.001.
            QVERIFY(std::fabs(out[2 * k]) <= std::fabs(l) + 1e-3 && std::fabs(out[2 * k + 1]) <= std::fabs(r) + 1e-3);
        }
    }
    QVERIFY2(worst <= vacWithin, qPrintable(QString::number(worst)));
    // A block and the resampler's look-ahead taken (its half length and a
    // sample or two), or nothing.
    const unsigned left = rx.vacRxBuffer()->stored();
    // With 3400 stored, 512 go into the block and 32 to 34 into the look-ahead, which leaves 2854
    // to 2856. Short of the cushion nothing may be taken, or it would never fill up.
    if (audio)
        QVERIFY2(left <= unsigned(converted - 512 - vacRise) && left >= unsigned(converted - 512 - vacRise - 2),
                 qPrintable(QString::number(left)));
    else
        QCOMPARE(left, unsigned(converted));
    QCOMPARE(rx.vacReader().resets(), 0ul);
    QCOMPARE(rx.vacReader().ratio(), 1.0);
    // The cushion as the reader computes it: 64 ms at the cable's rate, rounded, plus half of the
    // 512 frames. At 44100 Hz this is 2822 + 256 = 3078.
    QCOMPARE(rx.vacReader().target(), double(std::lround(0.064 * rate) + 256));
    // The cable's transmit audio went to its resampler.
    QVERIFY(rx.vacTxBuffer() != nullptr);
    rx.Stop();
}

void TestReceiver::vacIOHonoursChannelCounts_data()
{
    // Input and output sizes are chosen apart from each other, so the callback can't derive one
    // from the other. The last row divides evenly in neither direction: 301 floats on 3 channels,
    // 199 on 2.
    QTest::addColumn<int>("inChannels");
    QTest::addColumn<int>("outChannels");
    QTest::addColumn<int>("inFloats");
    QTest::addColumn<int>("outFloats");
    QTest::newRow("mono out") << 2 << 1 << 512 << 256;
    QTest::newRow("six out") << 2 << 6 << 512 << 1536;
    QTest::newRow("mono in, longer out") << 1 << 2 << 100 << 1024;
    QTest::newRow("longer in") << 2 << 2 << 4000 << 200;
    QTest::newRow("no channels") << 0 << 0 << 64 << 64;
    QTest::newRow("odd sizes") << 3 << 2 << 301 << 199;
}

void TestReceiver::vacIOHonoursChannelCounts()
{
    QFETCH(int, inChannels);
    QFETCH(int, outChannels);
    QFETCH(int, inFloats);
    QFETCH(int, outFloats);
    tarvReceiverKalyx2 rx(0);
    rx.Start();
    // A constant signal, so that only gain and channel layout matter, not the position. 4000
    // samples are enough to get past the cushion in every row that has output channels.
    std::vector<cpx> stored(4000, cpx{0.125, -0.25});
    QVERIFY(rx.vacRxBuffer()->write(stored));
    std::vector<float> in(size_t(inFloats), 0.5f), out(size_t(outFloats), 9.0f);
    // Kept to show that the callback leaves its input buffer unchanged.
    const auto inCopy = in;
    QVERIFY(rx.vacIO(in, out, unsigned(inChannels), unsigned(outChannels)));
    QCOMPARE(in, inCopy);
    QCOMPARE(out.size(), size_t(outFloats));
    // Has to come before the division by outChannels below. With no channels there is no frame to
    // check.
    if (outChannels == 0)
        return;
    // Rounds down: 199 floats on 2 channels are 99 frames with one float left over.
    const size_t frames = out.size() / size_t(outChannels);
    const auto near = [](float v, double want) { return std::fabs(v - want) <= vacWithin; };
    for (size_t k = vacRise; k < frames; ++k) {
        const float* f = out.data() + k * size_t(outChannels);
        if (outChannels == 1) {
            // Mono is the mean of the two doubled channels: 0.5 * (0.25 - 0.5) = -0.125.
            QVERIFY2(near(f[0], 0.5 * (0.25 - 0.5)), qPrintable(QString::number(f[0])));
            continue;
        }
        QVERIFY2(near(f[0], 0.25), qPrintable(QString::number(f[0])));
        QVERIFY2(near(f[1], -0.5), qPrintable(QString::number(f[1])));
        // Channels past the second carry no audio but must be cleared, or the 9.0 would still be
        // there.
        for (int c = 2; c < outChannels; ++c)
            QCOMPARE(f[c], 0.0f);
    }
    // The floats after the last whole frame have to be silent too; in the odd row this is
    // out[198].
    for (size_t i = frames * size_t(outChannels); i < out.size(); ++i)
        QCOMPARE(out[i], 0.0f);
    const unsigned left = rx.vacRxBuffer()->stored();
    // For 512 frames this means 3454 to 3456 samples left. The block size alone sets the amount
    // taken, not the size of the input.
    QVERIFY2(left <= unsigned(4000 - frames - vacRise) && left >= unsigned(4000 - frames - vacRise - 2),
             qPrintable(QString::number(left)));
    rx.Stop();
}

void TestReceiver::lineOutIO_data()
{
    QTest::addColumn<bool>("receiver");
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<double>("rxFactor");
    QTest::addColumn<double>("monitorFactor");
    QTest::addColumn<bool>("result");
    QTest::newRow("receiver") << true << false << 1.38 << 0.0 << true;
    QTest::newRow("monitor") << false << true << 0.0 << 0.5 << true;
    // With both sources ready the receiver's share is halved from 1.38 to 0.69, while the monitor
    // keeps its 0.5.
    QTest::newRow("both") << true << true << 0.69 << 0.5 << true;
    QTest::newRow("neither") << false << false << 0.0 << 0.0 << false;
}

void TestReceiver::lineOutIO()
{
    QFETCH(bool, receiver);
    QFETCH(bool, monitor);
    QFETCH(double, rxFactor);
    QFETCH(double, monitorFactor);
    QFETCH(bool, result);
    tarvReceiverKalyx2 rx(0);
    rx.Start();
    std::vector<cpx> rxAudio(200), monitorAudio(200);
    // The receiver has its ramp on the left and the monitor on the right, so a mix-up of sources
    // or channels shows. With both, sample 100 gives 0.069 - 0.15 = -0.081 left and 0.069 + 0.1 =
    // 0.169 right.
    for (size_t k = 0; k < 200; ++k) {
        rxAudio[k] = {0.001 * double(k), 0.1};
        monitorAudio[k] = {-0.3, 0.002 * double(k)};
    }
    // Short rings count as not ready.
    QVERIFY(rx.lineoutRxBuffer()->write(rxAudio.data(), receiver ? 200 : 150));
    QVERIFY(rx.lineoutTxResampler()->buffer()->write(monitorAudio.data(), monitor ? 200 : 100));
    // 400 floats on two channels ask for 200 frames, so the rings filled with 150 or 100 are short
    // and must add nothing.
    std::vector<float> in, out(400, 9.0f);
    // The result is false when neither source is ready. The loop still runs then, with both
    // factors 0, and so demands silence in place of the 9.0.
    QCOMPARE(rx.lineOutIO(in, out, 0, 2), result);
    for (size_t k = 0; k < 200; ++k) {
        const double l = rxFactor * rxAudio[k].re + monitorFactor * monitorAudio[k].re;
        const double r = rxFactor * rxAudio[k].im + monitorFactor * monitorAudio[k].im;
        QVERIFY(std::fabs(out[2 * k] - l) < 1e-6);
        QVERIFY(std::fabs(out[2 * k + 1] - r) < 1e-6);
    }
    rx.Stop();
}

void TestReceiver::lineOutIOOtherChannelCounts_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("mono") << 1;
    QTest::newRow("none") << 0;
    QTest::newRow("six") << 6;
}

void TestReceiver::lineOutIOOtherChannelCounts()
{
    QFETCH(int, channels);
    tarvReceiverKalyx2 rx(0);
    rx.Start();
    // 1000 samples would do for 600 mono frames or for 100 frames of six, so the refusal can only
    // come from the channel count.
    std::vector<cpx> audio(1000, cpx{0.5, 0.5});
    QVERIFY(rx.lineoutRxBuffer()->write(audio));
    std::vector<float> in, out(600, 9.0f);
    QVERIFY(!rx.lineOutIO(in, out, 0, unsigned(channels)));
    QCOMPARE(out.size(), size_t(600));
    QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    QCOMPARE(rx.lineoutRxBuffer()->stored(), 1000u); // nothing taken
    rx.Stop();
}

// --- meters ----------------------------------------------------------------------------

void TestReceiver::sensorsOncePerPassInOrder()
{
    // Declared ahead of the receiver and thus destroyed after it, so the receiver's pointer stays
    // valid for as long as the receiver exists.
    RecordingSensors sensors;
    // Number 1, so that the receiver number in the sensor calls differs from a plain 0.
    tarvReceiverKalyx2 rx(1);
    setUp(rx, 39062.5, DeviceFunctionsAbstract::USB, 100.0, 3000.0);
    rx.setSensors(&sensors);
    rx.Start();
    std::vector<cpx> audio;
    QVERIFY(feed(rx, tones({{1000.0, amplitude}}, 39062.5, 100000), audio));
    // Read before Stop, which adds a pass without sensor calls; counted later, the total of four
    // calls per pass would not come out.
    const unsigned long passes = rx.passes();
    rx.Stop(); // its last pass finds nothing to do and reports nothing
    const auto calls = sensors.calls();
    QVERIFY(passes >= 10);
    QCOMPARE(calls.size(), size_t(4 * passes));
    for (size_t p = 0; p < passes; ++p) {
        // The calls of pass p start at 4 * p: ADC, dBm of A, dBm of B, stereo. The size check
        // above guarantees that all four exist.
        const auto* c = &calls[4 * p];
        QCOMPARE(QString::fromStdString(c[0].name), QString("adc"));
        QCOMPARE(QString::fromStdString(c[1].name), QString("dbm"));
        QCOMPARE(c[1].channel, 0u);
        QCOMPARE(QString::fromStdString(c[2].name), QString("dbm"));
        QCOMPARE(c[2].channel, 1u);
        QCOMPARE(QString::fromStdString(c[3].name), QString("stereo"));
        QCOMPARE(c[3].a, 0.0f);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(c[k].receiver, 1u);
    }
    // The channel meter follows the tone (-20 dBFS power of 0.1): well
    // above the silent -100.
    QVERIFY(calls.back().name == "stereo" && calls[calls.size() - 3].a > -40.0f);
}

namespace {

// The values of the receiver's last pass, as its sensor calls gave them.
struct LastMeters
{
    float adc1 = 0, adc2 = 0, dBmA = 0, dBmB = 0;
};

// Walks through all calls and lets later ones overwrite earlier ones, so the values of the last
// pass remain. Use it when no pass is under way, or the values may come from two passes.
LastMeters lastMeters(const RecordingSensors& sensors)
{
    LastMeters m;
    for (const RecordingSensors::Call& c : sensors.calls()) {
        if (c.name == "adc") {
            m.adc1 = c.a;
            m.adc2 = c.b;
        } else if (c.name == "dbm") {
            (c.channel == 0 ? m.dBmA : m.dBmB) = c.a;
        }
    }
    return m;
}

// The last report the spies saw is the last pass's: ADC levels of channel
// A, then the dBm of A and of B (the sensors get the same values in single
// precision).
void checkNewest(const QSignalSpy& adc, const QSignalSpy& dbm, const LastMeters& m)
{
    QVERIFY(adc.count() >= 1 && dbm.count() >= 2);
    const QList<QVariant>& a = adc.last();
    QCOMPARE(a.at(0).toUInt(), 0u);
    // The signal carries a double and the sensor got a float. Narrowing the signal's value in the
    // same way makes the two comparable.
    QCOMPARE(float(a.at(1).toDouble()), m.adc1);
    QCOMPARE(float(a.at(2).toDouble()), m.adc2);
    // Each report emits A and then B, so the last two dBm signals belong together.
    const QList<QVariant>& dA = dbm.at(dbm.count() - 2);
    const QList<QVariant>& dB = dbm.last();
    QCOMPARE(dA.at(0).toUInt(), 0u);
    QCOMPARE(float(dA.at(1).toDouble()), m.dBmA);
    QCOMPARE(dB.at(0).toUInt(), 1u);
    QCOMPARE(float(dB.at(1).toDouble()), m.dBmB);
}

} // namespace

void TestReceiver::metersReportTheNewestOnce()
{
    // Many passes while the GUI thread is busy elsewhere make one report
    // there, with the last pass's values; without passes nothing follows.
    RecordingSensors sensors;
    tarvReceiverKalyx2 rx(0);
    setUp(rx, 39062.5, DeviceFunctionsAbstract::USB, 100.0, 3000.0);
    rx.setSensors(&sensors);
    QSignalSpy adc(&rx, &tarvReceiverKalyx2::adcMeter);
    QSignalSpy dbm(&rx, &tarvReceiverKalyx2::dBmMeter);
    rx.Start();
    std::vector<cpx> audio;
    // 50 chunks make 50 passes. feed sleeps while it waits and handles no Qt events, which plays
    // the part of the busy GUI thread.
    QVERIFY(feed(rx, tones({{1000.0, amplitude}}, 39062.5, 100000), audio));
    QVERIFY(rx.passes() >= 20);
    QCOMPARE(adc.count(), 0); // reports come on the GUI thread only
    QCOMPARE(dbm.count(), 0);
    // The first chance for the pending report to be delivered: one ADC signal, and one dBm signal
    // for each channel.
    QCoreApplication::processEvents();
    QCOMPARE(adc.count(), 1);
    QCOMPARE(dbm.count(), 2);
    checkNewest(adc, dbm, lastMeters(sensors));
    QVERIFY(dbm.at(0).at(1).toDouble() > -40.0); // the tone, well above silence
    // qWait runs the event loop, so a report repeated without a new pass would turn up within
    // these ten periods.
    QTest::qWait(10 * tarvReceiverKalyx2::meterPeriodMs);
    QCOMPARE(adc.count(), 1);
    QCOMPARE(dbm.count(), 2);
    QCOMPARE(rx.meterReports(), quint64(1));
    rx.Stop();
}

void TestReceiver::metersAtMostOncePerPeriod()
{
    // Passes in a stream while the GUI thread runs its events between them:
    // at most one report per period, and the newest values follow the last
    // pass within one.
    RecordingSensors sensors;
    tarvReceiverKalyx2 rx(0);
    setUp(rx, 39062.5, DeviceFunctionsAbstract::USB, 100.0, 3000.0);
    rx.setSensors(&sensors);
    QSignalSpy adc(&rx, &tarvReceiverKalyx2::adcMeter);
    QSignalSpy dbm(&rx, &tarvReceiverKalyx2::dBmMeter);
    rx.Start();
    constexpr size_t chunk = 2000;
    const std::vector<cpx> iq = tones({{1000.0, amplitude}, {-2500.0, amplitude / 4}}, 39062.5, chunk * 200);
    std::vector<cpx> audio;
    QElapsedTimer clock;
    clock.start();
    for (size_t at = 0; at + chunk <= iq.size(); at += chunk) {
        const std::vector<cpx> part(iq.begin() + long(at), iq.begin() + long(at + chunk));
        // One chunk per call, so that events get their turn after each pass instead of after the
        // whole stream.
        QVERIFY(feed(rx, part, audio, chunk));
        QCoreApplication::processEvents();
    }
    // Taken before the wait below, since only the time of the stream itself enters the limit on
    // the reports.
    const qint64 elapsed = clock.elapsed();
    const unsigned long passes = rx.passes();
    // Gives the report that is still due after the last pass time to arrive, so that the spies
    // hold the newest values.
    QTest::qWait(5 * tarvReceiverKalyx2::meterPeriodMs);
    const quint64 reports = rx.meterReports();
    QCOMPARE(quint64(adc.count()), reports);
    QCOMPARE(quint64(dbm.count()), 2 * reports);
    // The division drops the started period, and the 2 leaves room for it and for the report after
    // the stream's end. A stream ten periods long may give up to twelve reports.
    QVERIFY2(reports >= 2 && reports <= quint64(elapsed / tarvReceiverKalyx2::meterPeriodMs + 2),
             qPrintable(QStringLiteral("%1 reports in %2 ms for %3 passes").arg(reports).arg(elapsed).arg(passes)));
    checkNewest(adc, dbm, lastMeters(sensors));
    rx.Stop();
}

void TestReceiver::rateChangeRedesignsWfmFilter()
{
    // The WFM channel filter's edges are set at 39062.5 Hz, then the rate
    // rises: a carrier outside the edges at the new rate must be filtered.
    auto level = [](double toneHz) {
        RecordingSensors sensors;
        tarvReceiverKalyx2 rx(0);
        // The order matters here: edges and mode come first and the rate afterwards. At 39062.5 Hz
        // these edges lie outside the stream's +-19531.25 Hz, so the filter limits nothing until
        // it is designed for the new rate.
        rx.setBandFilter(0, -60000.0, 60000.0);
        rx.setMode(DeviceFunctionsAbstract::WFM);
        rx.setSensors(&sensors);
        if (!rx.setSampleRate(312500.0))
            return 0.0f;
        rx.Start();
        std::vector<cpx> audio;
        if (!feed(rx, tones({{toneHz, amplitude}}, 312500.0, 400000), audio))
            return 0.0f;
        rx.Stop();
        const auto calls = sensors.calls();
        // The last four calls are ADC, dBm of A, dBm of B and stereo, which puts A's dBm third
        // from the end.
        return calls[calls.size() - 3].a; // channel A's dBm of the last pass
    };
    const float inside = level(30000.0);
    // Outside the +-60000 Hz edges but within the +-156250 Hz that a rate of 312500 Hz can
    // represent, so only the filter can reduce it.
    const float outside = level(120000.0);
    QVERIFY2(inside > -40.0f, qPrintable(QString("inside %1").arg(inside)));
    QVERIFY2(inside - outside >= 40.0f, qPrintable(QString("inside %1, outside %2").arg(inside).arg(outside)));
}

// --- robustness ------------------------------------------------------------------------

void TestReceiver::nonFiniteSampleRecovers_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<double>("bad");
    QTest::newRow("USB NaN") << DeviceFunctionsAbstract::USB << std::nan("");
    QTest::newRow("AM NaN") << DeviceFunctionsAbstract::AM << std::nan("");
    // The one row with an infinity instead of NaN.
    QTest::newRow("SAM infinity") << DeviceFunctionsAbstract::SAM << HUGE_VAL;
    QTest::newRow("NFM NaN") << DeviceFunctionsAbstract::NFM << std::nan("");
    QTest::newRow("WFM NaN") << DeviceFunctionsAbstract::WFM << std::nan("");
}

void TestReceiver::nonFiniteSampleRecovers()
{
    QFETCH(Mode, mode);
    QFETCH(double, bad);
    tarvReceiverKalyx2 rx(0);
    setUp(rx, 39062.5, mode, -5000.0, 5000.0);
    rx.setEnableNr(true);
    rx.setEnableAnf(true);
    rx.Start();
    auto iq = tones({{1000.0, amplitude}}, 39062.5, 60000);
    // The first sample of the eleventh chunk. With no decimation, audio and IQ indices run side by
    // side, so the damage is expected from about the same index on.
    iq[20000].re = bad;
    std::vector<cpx> audio;
    QVERIFY(feed(rx, iq, audio));
    rx.Stop();
    QVERIFY(audio.size() > 50000);
    // Everything from a few passes after the bad sample on is finite again
    // and carries signal.
    double level = 0.0;
    // 26000 is three chunks of 2000 after the bad sample.
    for (size_t i = 26000; i < audio.size(); ++i) {
        QVERIFY2(std::isfinite(audio[i].re) && std::isfinite(audio[i].im), qPrintable(QString("at %1").arg(i)));
        level = std::max(level, std::fabs(audio[i].re));
    }
    // Zeros are finite as well, so a receiver that fell silent for good would pass the loop above.
    QVERIFY(level > 0.0);
}

void TestReceiver::settingsFromAnotherThread()
{
    tarvReceiverKalyx2 rx(0);
    QVERIFY(rx.setSampleRate(312500.0));
    rx.setBandFilter(0, 100.0, 3000.0);
    rx.setMode(DeviceFunctionsAbstract::USB);
    rx.Start();

    // The only data the two threads share besides the receiver itself, hence atomic.
    std::atomic<bool> done{false};
    std::atomic<int> changes{0};
    // Captures the locals by reference, so it has to be joined before they go out of scope.
    std::thread gui([&] {
        const Mode modes[] = {DeviceFunctionsAbstract::USB, DeviceFunctionsAbstract::AM, DeviceFunctionsAbstract::NFM,
                              DeviceFunctionsAbstract::CW, DeviceFunctionsAbstract::WFM, DeviceFunctionsAbstract::SAM,
                              DeviceFunctionsAbstract::DIGU, DeviceFunctionsAbstract::DRM};
        for (int k = 0; !done.load(); ++k) {
            switch (k % 16) {
            // Comes up at multiples of 16, so k / 16 counts the rounds and each round moves on to
            // the next of the eight modes.
            case 0: rx.setMode(modes[(k / 16) % 8]); break;
            case 1: rx.setBandFilter(0, -200.0 - k % 1000, 2800.0 + k % 500); break;
            case 2: rx.setBandFilterTaps(1000 + unsigned(k % 700)); break;
            // Changes with every round: 312500 Hz for k = 3, 156250 Hz for k = 19. The stream
            // below keeps being generated for 312500 Hz, as only stability is tested.
            case 3: rx.setSampleRate(k % 32 < 16 ? 312500.0 : 156250.0); break;
            case 4: rx.setWfmUsaRegion(k % 2 == 0); break;
            case 5: rx.setCwPitch(400.0 + k % 500); break;
            case 6: rx.setAgcParam(1.0 + k % 4, 300.0, 200, k % 3 != 0); break;
            case 7: rx.setEnableNr(k % 2 == 0); rx.setNrTaps(20 + k % 60); break;
            case 8: rx.setEnableAnf(k % 2 == 0); rx.setAnfDelay(k % 100); break;
            case 9: rx.setEqualizerEnable(true); rx.setEqualizerGains(std::vector<int>(18, k % 7 - 3)); break;
            case 10: rx.setVolume(0, -(k % 70)); rx.setBalance(1, k % 20 - 10); break;
            case 11: rx.setEnableChannelB(k % 2 == 0); rx.setDownConvert(1, 2000.0 + k % 900); break;
            case 12: rx.setEnableBIN(k % 2 == 0); rx.setEnableDse(k % 3 == 0); break;
            case 13: rx.setSqlEnable(0, k % 2 == 0); rx.setSqlValue(0, -120 + k % 50); break;
            case 14: rx.setEnableCTCSS(k % 2 == 0); rx.setToneCTCSS(k % 45 - 3); break;
            case 15: rx.setEnableApf(k % 2 == 0); rx.setApfGain(k % 20); rx.setDiguOffset(k % 3000); break;
            }
            ++changes;
            // One setting per millisecond at most, so a round of all 16 kinds takes at least 16
            // ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // Ten seconds, and long enough for every kind of setting to come many
    // times however slowly a sanitized build runs (bounded all the same).
    const auto start = std::chrono::steady_clock::now();
    // Normally ends after 10 s with at least 480 changes, which is 30 rounds of the 16 cases. On a
    // slow build it goes on until the count is reached or 180 s are over.
    const auto enough = [&] {
        const auto now = std::chrono::steady_clock::now();
        return (now - start > std::chrono::seconds(10) && changes.load() >= 16 * 30)
            || now - start > std::chrono::seconds(180);
    };
    std::vector<cpx> packet(200), out(200);
    size_t sample = 0;
    unsigned long returned = 0;
    while (!enough()) {
        // Continues at the running sample index, so packets join without a jump in phase.
        const auto iq = tones({{1000.0, amplitude}, {-25000.0, amplitude}}, 312500.0, 200, sample);
        sample += 200;
        std::copy(iq.begin(), iq.end(), packet.begin());
        // Input and output in one call. It returns true when a packet of audio was ready to be
        // handed back.
        if (rx.process(packet.data(), out.data(), 200))
            ++returned;
        // Roughly the device's pace, never more than the ring holds.
        waitFor([&] { return rx.waiting() < 8000; }, 1000);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    done = true;
    // Joined before any QVERIFY: a failing check returns from the function, and destroying a
    // thread that is still joinable ends the whole program.
    gui.join();
    rx.Stop();
    QVERIFY(changes.load() >= 16 * 30);
    QVERIFY(returned > 0);
    QVERIFY(rx.passes() > 100);
}

void TestReceiver::volumeAndBalance_data()
{
    QTest::addColumn<unsigned>("ch");
    QTest::addColumn<int>("dB");
    QTest::addColumn<int>("balance");
    QTest::addColumn<float>("volume");
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("right");
    QTest::newRow("A 0 dB") << 0u << 0 << 0 << 1.0f << 1.0f << 1.0f;
    QTest::newRow("A -59 dB") << 0u << -59 << 0 << float(std::pow(10.0, -59.0 / 20.0)) << 1.0f << 1.0f;
    // From -60 dB on, the factor is exactly 0 and no longer 0.001; the row above, at -59 dB, still
    // gives about 0.0011.
    QTest::newRow("B -60 dB is silent") << 1u << -60 << 0 << 0.0f << 1.0f << 1.0f;
    // A negative balance lowers the left channel by that many dB, here to about 0.5, and leaves
    // the right one at 1. A positive one does the reverse.
    QTest::newRow("A balance -6") << 0u << 0 << -6 << 1.0f << float(std::pow(10.0, -6.0 / 20.0)) << 1.0f;
    QTest::newRow("B balance +10") << 1u << 0 << 10 << 1.0f << 1.0f << float(std::pow(10.0, -10.0 / 20.0));
}

void TestReceiver::volumeAndBalance()
{
    QFETCH(unsigned, ch);
    // QFETCH declares a local variable, so dB, left and right hide the functions of the same names
    // in this test.
    QFETCH(int, dB);
    QFETCH(int, balance);
    QFETCH(float, volume);
    QFETCH(float, left);
    QFETCH(float, right);
    tarvReceiverKalyx2 rx(0);
    rx.setVolume(ch, dB);
    rx.setBalance(ch, balance);
    rx.setVolume(2, -100); // other channel numbers are ignored
    rx.setBalance(7, -20);
    QCOMPARE(rx.volume(ch), volume);
    QCOMPARE(rx.balanceLeft(ch), left);
    QCOMPARE(rx.balanceRight(ch), right);
    // 1 - ch is the other channel, 0 for 1 and 1 for 0. It must still be at its initial 1.0,
    // untouched by the calls for ch or by those for channels 2 and 7.
    QCOMPARE(rx.volume(1 - ch), 1.0f);
    QCOMPARE(rx.balanceLeft(1 - ch), 1.0f);
}

// Runs the tests under a QCoreApplication without a GUI; the meter tests need its event loop. The
// moc include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestReceiver)
#include "tst_dsp_receiver.moc"
