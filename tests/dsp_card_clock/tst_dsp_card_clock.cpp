// The sound card's clock follower (AdaptiveRingReader and its
// CardClockController) against sources whose clocks run fast or slow and
// whose packets arrive with jitter, in simulated time: a producer puts
// packets of a tone into the ring as a radio's stream would (one every 200
// samples of its own clock, each late by a random part of the jitter, in
// order), and a card takes blocks at exactly 48000 Hz.
#include "AdaptiveRingReader.h"
#include "CardClockController.h"
#include "CircularBuffer.h"
#include "SampleClockEstimate.h"
#include "DspTypes.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <random>
#include <vector>

namespace {

constexpr double cardRate = 48000.0;
constexpr double packetSamples = 200.0 * 48000.0 / 39062.5; // a packet, at the card's rate
constexpr double pi = 3.14159265358979323846;
constexpr unsigned cushion = 3072; // as the engine has it: 64 ms

struct Run
{
    double lowRatio = 10, highRatio = 0;  // after settling
    double largestStep = 0;               // between two blocks, after settling
    double meanRatio = 0;                 // over the last ten seconds
    double worstFillError = 0;            // smoothed fill against the target, s, after settling
    double targetOffset = 0;              // target against the nominal, s
    unsigned long resets = 0;             // after settling
    unsigned long resetsAll = 0;
    double openFill = -1;                 // the fill at the first block played, against the nominal target, s
    double worstPull = 0;                 // the ratio's largest distance from the clock, from the start
    double worstPullSettled = 0;          // the same after settling
    double worstJump = 0;                 // the played tone's largest step between neighbours
    double tolerableJump = 0;             // its largest step at the tone's own slope
};

// Seconds of a source `clock` times the card's rate, its packets late by
// 0 .. jitter (order kept), and every five seconds held up for `stall`
// seconds (then all at once, as a machine that stalled delivers them); the
// source stops for `gapSeconds` at `gapAt`, or delivers `burst` samples at
// once there.
// And from 50 ms on, its packets come later and later, by up to
// `lateBy` seconds over `lateOver` seconds, and stay that late (a machine
// that fell behind as the route opened).
// With `measured`, the source's clock is measured where its packets arrive
// (before the lateness of a chain that fell behind; the card keeps the
// time exactly) and handed to the reader as the clocks' ratio; or, with a
// `wrongClock`, that one and its uncertainty.
Run simulate(double clock, double jitterSeconds, size_t frames, double seconds, double settle, double stall = 0,
             double gapAt = -1, double gapSeconds = 0, unsigned burst = 0, double lateBy = 0, double lateOver = 0,
             bool measured = false, double wrongClock = std::nan(""), double wrongUncertainty = 0)
{
    SampleClockEstimate arrivals(cardRate);
    double lastMeasured = 0;
    CircularBuffer<COMPLEX> ring(16384);
    AdaptiveRingReader reader(cardRate, cushion);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0.0, jitterSeconds);
    const double period = packetSamples / (cardRate * clock);
    // The tone turns by a fixed step per source sample (a rotating phasor:
    // cheaper than a sine per sample under the sanitizers).
    const double toneStep = 2 * pi * 1000.0 / cardRate / clock;
    const std::complex<double> turn(std::cos(toneStep), std::sin(toneStep));
    std::complex<double> phasor(1.0, 0.0);
    const auto next = [&phasor, &turn] {
        const double v = 0.5 * phasor.imag();
        phasor *= turn;
        return COMPLEX{v, v};
    };
    double sent = 0, lastArrival = 0, nextSend = 0, fraction = 0;
    std::deque<std::pair<double, std::vector<COMPLEX>>> onTheWay;
    std::vector<COMPLEX> out(frames);
    Run r;
    double previousRatio = 1.0, sum = 0, prev = 0;
    long counted = 0;
    bool havePrev = false;
    const long blocks = static_cast<long>(seconds * cardRate / double(frames));
    for (long k = 0; k < blocks; ++k) {
        const double now = double(k + 1) * double(frames) / cardRate;
        while (nextSend <= now) {
            const bool inGap = gapAt >= 0 && burst == 0 && nextSend >= gapAt && nextSend < gapAt + gapSeconds;
            fraction += packetSamples;
            const auto n = static_cast<size_t>(fraction);
            fraction -= double(n);
            std::vector<COMPLEX> packet(n);
            for (auto& s : packet)
                s = next();
            if (!inGap) {
                const double behind =
                    lateBy * std::clamp(lateOver > 0 ? (nextSend - 0.05) / lateOver : 0.0, 0.0, 1.0);
                const double jitter = late(random);
                lastArrival = std::max(lastArrival, nextSend + behind + jitter);
                lastMeasured = std::max(lastMeasured, nextSend + jitter);
                const double intoCycle = std::fmod(nextSend, 5.0);
                if (stall > 0 && nextSend > 5.0 && intoCycle < stall) {
                    lastArrival = std::max(lastArrival, nextSend - intoCycle + stall);
                    lastMeasured = std::max(lastMeasured, nextSend - intoCycle + stall);
                }
                onTheWay.emplace_back(lastArrival, std::move(packet));
                if (measured)
                    arrivals.add(lastMeasured, sent + double(n));
            }
            nextSend += period;
            sent += double(n);
        }
        if (burst > 0 && gapAt >= 0 && now >= gapAt && now - double(frames) / cardRate < gapAt) {
            std::vector<COMPLEX> extra(burst);
            for (auto& s : extra)
                s = next();
            ring.write(extra.data(), static_cast<int>(extra.size()));
        }
        while (!onTheWay.empty() && onTheWay.front().first <= now) {
            ring.write(onTheWay.front().second.data(), static_cast<int>(onTheWay.front().second.size()));
            onTheWay.pop_front();
        }
        if (measured) {
            if (std::isfinite(wrongClock))
                reader.setMeasuredClock(wrongClock, wrongUncertainty);
            else
                reader.setMeasuredClock(arrivals.ready() ? arrivals.rate() : std::nan(""), arrivals.uncertainty());
        }
        const unsigned long resetsBefore = reader.resets();
        const double stored = ring.stored();
        const bool played = reader.read(ring, 0.0, out.data(), frames);
        if (played && r.openFill < 0)
            r.openFill = (stored - (cushion + double(frames) / 2)) / cardRate;
        const double ratio = reader.ratio();
        r.worstPull = std::max(r.worstPull, std::abs(ratio - clock));
        if (now >= settle) {
            r.lowRatio = std::min(r.lowRatio, ratio);
            r.highRatio = std::max(r.highRatio, ratio);
            r.largestStep = std::max(r.largestStep, std::abs(ratio - previousRatio));
            r.worstPullSettled = std::max(r.worstPullSettled, std::abs(ratio - clock));
            r.resets += reader.resets() - resetsBefore;
            const double fillError =
                (reader.controller().smoothedFill() - reader.target()) / cardRate;
            r.worstFillError = std::max(r.worstFillError, std::abs(fillError));
            if (played) {
                for (const COMPLEX& s : out) {
                    if (havePrev)
                        r.worstJump = std::max(r.worstJump, std::abs(s.re - prev));
                    prev = s.re;
                    havePrev = true;
                }
            } else {
                havePrev = false;
            }
        }
        if (now >= seconds - 10) {
            sum += ratio;
            ++counted;
        }
        previousRatio = ratio;
    }
    r.meanRatio = counted ? sum / double(counted) : 0;
    r.resetsAll = reader.resets();
    r.targetOffset = (reader.target() - (cushion + double(frames) / 2)) / cardRate;
    // A tone of amplitude 0.5 moves by at most 0.5 * its step per sample
    // (at its pitch as played), a little more for the filter's ripple.
    r.tolerableJump = 0.5 * 2 * pi * 1000.0 * clock / cardRate * 1.05;
    return r;
}

} // namespace

class TestDspCardClock : public QObject
{
    Q_OBJECT

private slots:
    // The ratio settles at the clocks' ratio, within its bound, moving in
    // small steps only (no switching between fixed steps); the smoothed fill
    // stays within 10 ms of its target, which stays near the nominal one;
    // nothing runs dry or over, and the played tone has no step larger than
    // its own slope allows (no sample left out or repeated). A source that
    // the machine holds up now and then (and that then catches up) does not
    // bend the ratio.
    void followsTheSourceClock_data()
    {
        QTest::addColumn<double>("clock");
        QTest::addColumn<double>("jitterMs");
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("settle");
        QTest::addColumn<double>("ratioWithin"); // of the clock, over the last ten seconds
        QTest::addColumn<double>("stallMs");     // the source held up every five seconds
        QTest::newRow("on time") << 1.0 << 0.0 << 1024 << 120.0 << 20.0 << 2e-5 << 0.0;
        QTest::newRow("on time, 10 ms jitter") << 1.0 << 10.0 << 1024 << 120.0 << 20.0 << 2e-5 << 0.0;
        QTest::newRow("on time, 30 ms jitter, 256 frames") << 1.0 << 30.0 << 256 << 120.0 << 20.0 << 5e-5 << 0.0;
        QTest::newRow("on time, held up 50 ms every 5 s") << 1.0 << 2.0 << 256 << 120.0 << 20.0 << 2e-5 << 50.0;
        QTest::newRow("+100 ppm") << 1.0001 << 0.0 << 1024 << 120.0 << 20.0 << 2e-5 << 0.0;
        QTest::newRow("-100 ppm, 10 ms jitter") << 0.9999 << 10.0 << 1024 << 120.0 << 20.0 << 2e-5 << 0.0;
        QTest::newRow("-100 ppm, held up 50 ms every 5 s") << 0.9999 << 0.0 << 1024 << 120.0 << 20.0 << 2e-5 << 50.0;
        QTest::newRow("+1000 ppm, 2 ms jitter") << 1.001 << 2.0 << 256 << 120.0 << 20.0 << 5e-5 << 0.0;
        QTest::newRow("+1 %") << 1.01 << 0.0 << 1024 << 120.0 << 30.0 << 2e-4 << 0.0;
        QTest::newRow("-1 %, 10 ms jitter") << 0.99 << 10.0 << 1024 << 120.0 << 30.0 << 2e-4 << 0.0;
        QTest::newRow("+3 %") << 1.03 << 0.0 << 512 << 120.0 << 40.0 << 5e-4 << 0.0;
    }
    void followsTheSourceClock()
    {
        QFETCH(double, clock);
        QFETCH(double, jitterMs);
        QFETCH(int, frames);
        QFETCH(double, seconds);
        QFETCH(double, settle);
        QFETCH(double, ratioWithin);
        QFETCH(double, stallMs);
        const Run r = simulate(clock, jitterMs / 1000.0, size_t(frames), seconds, settle, stallMs / 1000.0);
        qInfo("ratio %.6f .. %.6f (mean at the end %.6f), largest step %.2e; fill within %.1f ms, target %+.1f ms; "
              "resets %lu (%lu in all); largest step of the tone %.4f (%.4f allowed)",
              r.lowRatio, r.highRatio, r.meanRatio, r.largestStep, 1000 * r.worstFillError, 1000 * r.targetOffset,
              r.resets, r.resetsAll, r.worstJump, r.tolerableJump);
        const double bound = CardClockController::Settings().bound;
        QVERIFY(r.lowRatio >= 1 - bound && r.highRatio <= 1 + bound);
        QVERIFY2(std::abs(r.meanRatio - clock) <= ratioWithin, qPrintable(QString::number(r.meanRatio - clock)));
        QVERIFY2(r.largestStep <= 2e-4, qPrintable(QString::number(r.largestStep)));
        QVERIFY2(r.worstFillError <= 0.010, qPrintable(QString::number(r.worstFillError)));
        QVERIFY(r.targetOffset >= -0.0101 && r.targetOffset <= 0.0201);
        QCOMPARE(r.resets, 0ul);
        QVERIFY2(r.worstJump <= r.tolerableJump, qPrintable(QString::number(r.worstJump)));
    }

    // A route that opens with more waiting than its target (a producer that
    // handed over a large batch just as the card started) plays at the
    // source's pitch from its first block: the offset becomes the target
    // and is not worked off by bending the ratio (19 ms above bent it by
    // 0.84 %, 8.4 Hz at 1 kHz, for a few seconds; 6 ms by 0.1 %).
    void opensWithoutPulling_data()
    {
        QTest::addColumn<double>("clock");
        QTest::addColumn<double>("jitterMs");
        QTest::addColumn<int>("batch"); // samples at once at the start
        QTest::addColumn<double>("lateBy");
        QTest::addColumn<double>("lateOver");
        QTest::newRow("opens 19 ms above its target") << 1.0 << 0.0 << 3500 << 0.0 << 0.0;
        QTest::newRow("opens 14 ms above, 10 ms jitter") << 1.0 << 10.0 << 3500 << 0.0 << 0.0;
        QTest::newRow("opens 6 ms above, +100 ppm") << 1.0001 << 2.0 << 3100 << 0.0 << 0.0;
        // A source that comes 8 % slower while the route settles, looking
        // like a clock far off (it was taken as one, the ratio pulled to
        // its bound of 4 %, 40 Hz off at 1 kHz), then on time again.
        QTest::newRow("falls 35 ms behind as it opens") << 1.0 << 0.0 << 0 << 0.035 << 0.7;
        QTest::newRow("falls 40 ms behind as it opens, 2 ms jitter") << 1.0 << 2.0 << 0 << 0.040 << 0.7;
    }
    void opensWithoutPulling()
    {
        QFETCH(double, clock);
        QFETCH(double, jitterMs);
        QFETCH(int, batch);
        QFETCH(double, lateBy);
        QFETCH(double, lateOver);
        const Run r = simulate(clock, jitterMs / 1000.0, 512, 40.0, 0.0, 0.0, 1e-6, 0.0, unsigned(batch), lateBy,
                               lateOver);
        qInfo("opened %+.1f ms from the target; ratio %.6f .. %.6f, at most %.2e from the clock; target %+.1f ms; "
              "resets %lu",
              1000 * r.openFill, r.lowRatio, r.highRatio, r.worstPull, 1000 * r.targetOffset, r.resetsAll);
        QVERIFY2(r.worstPull <= 2e-4, qPrintable(QString::number(r.worstPull)));
        QCOMPARE(r.resetsAll, 0ul);
        QVERIFY2(std::abs(r.meanRatio - clock) <= 2e-5, qPrintable(QString::number(r.meanRatio - clock)));
    }

    // A step of the fill that does not run the ring dry or over (a stall of
    // the machine that lost the source's samples for 35 ms, a batch that
    // came on top) is not a clock: the pitch stays, and the fill's new level
    // becomes the target (a 35 ms step bent the ratio by 2.9 % for seconds,
    // and the integral wound to 0.5 %: 1000 Hz heard at 985 Hz).
    void stepsWithoutPulling_data()
    {
        QTest::addColumn<double>("jitterMs");
        QTest::addColumn<double>("lostSeconds");
        QTest::addColumn<int>("batch");
        QTest::newRow("35 ms of the source lost") << 0.0 << 0.035 << 0;
        QTest::newRow("35 ms lost, 10 ms jitter") << 10.0 << 0.035 << 0;
        QTest::newRow("1500 samples more at once") << 2.0 << 0.0 << 1500;
    }
    void stepsWithoutPulling()
    {
        QFETCH(double, jitterMs);
        QFETCH(double, lostSeconds);
        QFETCH(int, batch);
        const Run r = simulate(1.0, jitterMs / 1000.0, 512, 40.0, 15.0, 0.0, 20.0, lostSeconds, unsigned(batch));
        qInfo("ratio %.6f .. %.6f after the first 15 s; target %+.1f ms; resets %lu", r.lowRatio, r.highRatio,
              1000 * r.targetOffset, r.resetsAll);
        QVERIFY2(r.lowRatio >= 1 - 2e-4 && r.highRatio <= 1 + 2e-4,
                 qPrintable(QStringLiteral("%1 .. %2").arg(r.lowRatio, 0, 'f', 6).arg(r.highRatio, 0, 'f', 6)));
        QCOMPARE(r.resetsAll, 0ul);
        QVERIFY2(std::abs(r.meanRatio - 1.0) <= 2e-5, qPrintable(QString::number(r.meanRatio - 1.0)));
    }

    // A receive chain that falls behind for some seconds, gradually (more
    // slowly than a step), makes the fill fall as a slow source would; where
    // the source's clock is measured as its packets arrive, it is a step: the
    // pitch stays within 50 ppm of the clock (0.05 Hz at 1 kHz) from the
    // tenth second on, the fill within 10 ms of its target, nothing runs dry
    // (the fill alone took it for a clock 0.3 % slow, 3 Hz at 1 kHz, and
    // needed a minute to unlearn it). The last rows: the measurement also
    // keeps a source that is simply slow or fast, or held up now and then.
    void lagOfTheChainIsAStep_data()
    {
        QTest::addColumn<double>("clock");
        QTest::addColumn<double>("jitterMs");
        QTest::addColumn<double>("lateBy");
        QTest::addColumn<double>("lateOver");
        QTest::addColumn<double>("stallMs");
        QTest::newRow("falls 14 ms behind over 2.5 s") << 1.0 << 0.0 << 0.014 << 2.5 << 0.0;
        QTest::newRow("falls 14 ms behind over 2.5 s, +100 ppm, 10 ms jitter") << 1.0001 << 10.0 << 0.014 << 2.5 << 0.0;
        QTest::newRow("falls 25 ms behind over 5 s, -100 ppm, 2 ms jitter") << 0.9999 << 2.0 << 0.025 << 5.0 << 0.0;
        QTest::newRow("falls 8 ms behind over 4 s, +1000 ppm") << 1.001 << 0.0 << 0.008 << 4.0 << 0.0;
        QTest::newRow("on time, +20 ppm, 10 ms jitter") << 1.00002 << 10.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("on time, -100 ppm, held up 50 ms every 5 s") << 0.9999 << 2.0 << 0.0 << 0.0 << 50.0;
    }
    void lagOfTheChainIsAStep()
    {
        QFETCH(double, clock);
        QFETCH(double, jitterMs);
        QFETCH(double, lateBy);
        QFETCH(double, lateOver);
        QFETCH(double, stallMs);
        const Run r = simulate(clock, jitterMs / 1000.0, 1024, 30.0, 10.0, stallMs / 1000.0, -1, 0.0, 0, lateBy,
                               lateOver, true);
        qInfo("ratio %.6f .. %.6f from 10 s on, at most %.2e from the clock; fill within %.1f ms; target %+.1f ms; "
              "resets %lu",
              r.lowRatio, r.highRatio, r.worstPullSettled, 1000 * r.worstFillError, 1000 * r.targetOffset,
              r.resetsAll);
        QVERIFY2(r.worstPullSettled <= 5e-5, qPrintable(QString::number(r.worstPullSettled)));
        QVERIFY2(r.worstFillError <= 0.010, qPrintable(QString::number(r.worstFillError)));
        QCOMPARE(r.resetsAll, 0ul);
    }

    // A measured clock that cannot be one (beyond the ratio's bound: a
    // source held up on a swamped machine) or is too uncertain to bound
    // anything (one that bursts after such a hold) is not followed: the
    // fill alone steers (such a measure pulled the ratio to its bound, 4 %
    // off, or to the measure, 2.7 % off).
    void wrongMeasureIsNotFollowed_data()
    {
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("uncertainty");
        QTest::newRow("15 % slow, +- 1.4 %") << 0.85 << 0.014;
        QTest::newRow("2.7 % fast, +- 0.5 %") << 1.027 << 0.005;
        QTest::newRow("0.8 % fast, +- 0.1 %") << 1.008 << 0.001;
    }
    void wrongMeasureIsNotFollowed()
    {
        QFETCH(double, measured);
        QFETCH(double, uncertainty);
        const Run r = simulate(1.0, 0.002, 1024, 20.0, 10.0, 0.0, -1, 0.0, 0, 0.0, 0.0, true, measured, uncertainty);
        qInfo("ratio %.6f .. %.6f from 10 s on; resets %lu", r.lowRatio, r.highRatio, r.resetsAll);
        QVERIFY2(r.worstPullSettled <= 1e-4, qPrintable(QString::number(r.worstPullSettled)));
        QCOMPARE(r.resetsAll, 0ul);
    }

    // The measure of a clock from the moments its counts arrive: within
    // 3 ppm after half a minute whatever the delays (jitter up to 10 ms, a
    // stall of the machine, lost packets, whose numbers still count), and
    // within three times the uncertainty it claims; ready after its first
    // seconds, and started anew after a pause.
    void measuresTheSourceClock_data()
    {
        QTest::addColumn<double>("clock");
        QTest::addColumn<double>("jitterMs");
        QTest::addColumn<double>("stallMs"); // every five seconds
        QTest::addColumn<double>("lossPercent");
        QTest::addColumn<double>("within"); // of the clock, and three times the uncertainty claimed
        QTest::newRow("on time") << 1.0 << 0.0 << 0.0 << 0.0 << 3e-6;
        QTest::newRow("+100 ppm, 10 ms jitter") << 1.0001 << 10.0 << 0.0 << 0.0 << 3e-6;
        QTest::newRow("-20 ppm, 10 ms jitter, 5 % lost") << 0.99998 << 10.0 << 0.0 << 5.0 << 3e-6;
        QTest::newRow("-20 ppm, 30 ms jitter") << 0.99998 << 30.0 << 0.0 << 0.0 << 5e-5;
        QTest::newRow("-1000 ppm, held up 300 ms every 5 s") << 0.999 << 2.0 << 300.0 << 0.0 << 3e-6;
        QTest::newRow("+1 %, 2 ms jitter") << 1.01 << 2.0 << 0.0 << 0.0 << 5e-6;
    }
    void measuresTheSourceClock()
    {
        QFETCH(double, clock);
        QFETCH(double, jitterMs);
        QFETCH(double, stallMs);
        QFETCH(double, lossPercent);
        QFETCH(double, within);
        const double nominal = 39062.5 / 200.0; // packets a second
        SampleClockEstimate e(nominal);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        double last = 100.0, readyAt = -1;
        const auto at = [&](long k) {
            const double sent = 100.0 + double(k) / (nominal * clock);
            double t = std::max(last, sent + uniform(random) * jitterMs / 1000.0);
            const double intoCycle = std::fmod(sent - 100.0, 5.0);
            if (stallMs > 0 && intoCycle < stallMs / 1000.0)
                t = std::max(t, sent - intoCycle + stallMs / 1000.0);
            return last = t;
        };
        long k = 0;
        for (; double(k) < 30.0 * nominal; ++k) {
            const double t = at(k);
            if (uniform(random) * 100.0 < lossPercent)
                continue;
            e.add(t, double(k));
            if (readyAt < 0 && e.ready())
                readyAt = t - 100.0;
        }
        qInfo("measured %.7f +- %.1e (clock %.7f), ready after %.1f s", e.rate(), e.uncertainty(), clock, readyAt);
        QVERIFY(readyAt > 0 && readyAt <= 4.0);
        QVERIFY2(std::abs(e.rate() - clock) <= within, qPrintable(QString::number(e.rate() - clock)));
        QVERIFY2(std::abs(e.rate() - clock) <= 3 * e.uncertainty() + 1e-6, qPrintable(QString::number(e.uncertainty())));
        // A pause of two seconds: the source was restarted, measured anew.
        last += 2.0;
        e.add(last, double(k + 1000));
        QVERIFY(!e.ready());
    }

    // A real underflow (the source stops for half a second) or overflow
    // (a burst larger than the room above the target) sets the fill back to
    // the target at once, counted once; the clock learnt is kept, so the
    // ratio is back at the clocks' ratio soon after.
    void resetsOnRealUnderflowAndOverflow_data()
    {
        QTest::addColumn<double>("gapSeconds");
        QTest::addColumn<int>("burst");
        QTest::newRow("source stops for 500 ms") << 0.5 << 0;
        QTest::newRow("burst of 12000 samples") << 0.0 << 12000;
    }
    void resetsOnRealUnderflowAndOverflow()
    {
        QFETCH(double, gapSeconds);
        QFETCH(int, burst);
        const double clock = 1.0005;
        const Run r = simulate(clock, 0.002, 1024, 90.0, 30.0, 0.0, 40.0, gapSeconds, unsigned(burst));
        qInfo("resets %lu, ratio at the end %.6f, fill within %.1f ms", r.resets, r.meanRatio,
              1000 * r.worstFillError);
        QCOMPARE(r.resets, 1ul);
        QVERIFY2(std::abs(r.meanRatio - clock) <= 5e-5, qPrintable(QString::number(r.meanRatio - clock)));
    }
};

QTEST_GUILESS_MAIN(TestDspCardClock)
#include "tst_dsp_card_clock.moc"
