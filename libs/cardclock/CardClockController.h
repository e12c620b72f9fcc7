#pragma once

#include <array>
#include <cstddef>
#include <limits>

// Follows a source's sample clock from a sound card's callback, where the
// card's own clock sets the pace: it keeps the audio waiting for the card
// at a target by steering the ratio of source samples taken per sample
// played, so a fast source is played a little faster and a slow one a
// little slower, with no sample left out or repeated.
//
// Its rule, once per card block:
// - the fill (the samples waiting before the block is taken) is smoothed by
//   a low-pass of `smoothingSeconds` (two first-order stages of half that),
//   which takes out the ripple of bursty producers and of the network's
//   jitter, so the ratio bends smoothly rather than stepping; once a fast
//   low-pass (`fastSeconds`) of the fill has lain more than `farSeconds`
//   from the target for `farForSeconds`, the loop steers by that one
//   instead (a large offset: a source much faster or slower than the ratio
//   so far; the dip of a short stall is over before);
// - the smoothed fill's error against the target, in seconds of audio,
//   drives a PI controller: ratio = 1 + integral + kp * error, the integral
//   growing by ki * error * dt (it comes to hold the clocks' ratio less 1);
// - while the error is small (within `lockSeconds`) the gains are those of
//   a slow loop (its integral's time constant about a minute), so jitter does not move the pitch; a
//   larger error raises the gains by (error / lockSeconds)^2, at most by
//   `maxBoost`, so a new source or a large clock offset is caught within
//   seconds, and a stall of the machine is made up without winding the
//   integral far from the clocks' ratio;
// - for `settleSeconds` after a new source started, the ratio holds (at 1,
//   or at what an earlier source taught) while the fill's course is
//   measured; then the target becomes the fast low-pass's fill of that
//   moment (within -`belowSeconds` .. +`aboveSeconds` of the nominal
//   target), once, so the offset that the start's timing leaves is not
//   worked off by a minute of slightly wrong pitch; and a fill that rose or
//   fell steadily through both halves of that time by `catchDrift` or more,
//   on a straight line (explaining `catchFit` of its spread or more: a
//   source's clock far off, its samples coming that much faster or slower;
//   a machine that cannot keep up moves the fill in jumps), is taken into
//   the integral at once, the ratio moving to it at the boost's fastest
//   slew; one beyond the bound is no clock the loop could follow (a source
//   that fell behind as the route opened) and is handled as a step (below);
// - a fast low-pass that moved by more than `stepSeconds` within
//   `stepWindowSeconds` (faster than any clock within the bound moves it:
//   a stall, a late batch, a machine that fell behind for a moment) holds
//   the loop as below, and when the hold ends the target becomes where
//   the fill has come to rest (within -`stepBelowSeconds` ..
//   +`stepAboveSeconds` of the nominal target), so a step is not worked
//   off by bending the pitch, nor does it wind the integral;
// - while the fast low-pass moves faster than `stallFactor` times the bound
//   (more than any clock the loop follows could move it: a stall of the
//   producer or of the card, and its catching up) and for `holdSeconds`
//   after, the loop holds still: the ratio and the integral keep their
//   values, so a machine that is held up now and then does not bend the
//   pitch;
// - the ratio stays within 1 +- `bound` and moves by at most `slewPerSecond`
//   (times the boost) per second.
// Where the clocks' ratio is measured (setMeasuredClock: the source's
// samples counted against this host's clock where they arrive, and the
// card's against it where it asks for them; SampleClockEstimate), the
// ratio and the integral stay within `measuredMargin` and three times the
// measurement's uncertainty of it (one beyond the bound or less certain
// than `measuredUncertainty` is not used): the ratio is the measured one and the
// loop's correction, whose gains are `measuredGain` times as large (the
// integral's by its square: the same damping), since the loop then only
// works off what the measurement misses. A fill that falls or rises while the
// measured clocks say the source keeps its pace is a chain that fell
// behind or caught up, not a clock: when the loop has wanted more than that
// band allows for `pinnedSeconds` with the error beyond `lockSeconds`, it
// is a step (above), and the fill's new level becomes the target.
// A restart (the card ran dry, or the fill grew past its room and was cut
// back to the target) starts the smoothing anew from the next fill, sets the
// target back to the one taken in the settling, holds the loop still for
// `holdSeconds` and keeps the integral: the clocks' ratio learnt so far
// still holds.
class CardClockController
{
public:
    struct Settings
    {
        double cardRate = 48000.0;     // Hz
        double smoothingSeconds = 2.0;
        double kp = 0.05;              // per second of fill error
        double ki = 1.2e-3;              // per second of fill error and second
        double lockSeconds = 0.006;
        double fastSeconds = 0.1;      // the fast low-pass, used beyond farSeconds
        double farSeconds = 0.018;
        double farForSeconds = 0.4;    // that long at least (a stall's dip is over sooner)
        double stallFactor = 7.5;      // a fill moving faster than this times the bound (30 %) is a stall
        double holdSeconds = 0.5;      // the loop holds still that long after one
        double stepSeconds = 0.015;    // the fast low-pass moving more than this (15 ms of audio) ...
        double stepWindowSeconds = 0.25; // ... within this long is a step (6 %: past any clock)
        double stepBelowSeconds = 0.040; // after a step the target follows the fill, within
        double stepAboveSeconds = 0.040; // -below .. +above of the nominal target
        double maxBoost = 16.0;
        double settleSeconds = 0.6;
        double catchDrift = 0.012;     // a drift this large (1.2 %) found in the settling is taken at once
        double catchFit = 0.6;         // when its line explains this much of the fill's spread
        double belowSeconds = 0.010;
        double aboveSeconds = 0.020;
        double bound = 0.04;          // the ratio within 1 +- bound
        double slewPerSecond = 0.01;
        double measuredMargin = 2e-5;  // the ratio within this of a measured clock (and its uncertainty)
        double pinnedSeconds = 1.0;    // held at that band this long with a large error: a step
        double measuredGain = 0.2;     // the fill's loop that much slower with a measured clock
        double measuredUncertainty = 2e-4; // a measurement less certain than this is not used
    };

    CardClockController() = default;
    explicit CardClockController(const Settings& settings) : m_settings(settings) {}

    // The nominal target fill, in samples at the card's rate; the one in
    // force follows it at the next start.
    void setTarget(double samples) { m_nominal = m_target = samples; }
    double target() const { return m_target; }

    // One card block of `frames`, with `fill` samples waiting before it is
    // taken; returns the ratio for this block.
    double update(double fill, std::size_t frames);
    // After the fill was set back to the target (see above).
    void restart();
    // Forgets everything learnt (a new source), the adopted target too.
    void clear();

    // The clocks' ratio as measured (source samples per card sample) and
    // its uncertainty; a ratio that is not a number: not known (the loop
    // goes by the fill alone).
    void setMeasuredClock(double ratio, double uncertainty)
    {
        m_measured = ratio;
        m_measuredUncertainty = uncertainty;
    }
    double ratio() const { return m_ratio; }
    // Clocks found in the settling and taken at once, and the last one's
    // drift (its samples' rate against the card's, less 1).
    unsigned long catches() const { return m_catches; }
    double caughtDrift() const { return m_caughtDrift; }
    double smoothedFill() const { return m_smoothed; }
    const Settings& settings() const { return m_settings; }

private:
    // A straight line fitted to points by least squares (its sums).
    struct Line
    {
        double n = 0, st = 0, stt = 0, sy = 0, sty = 0, syy = 0;
        void add(double t, double y);
        Line& operator+=(const Line& other);
        double slope() const; // 0 with fewer than three points
        double fit() const;   // the share of the points' spread the line explains (0 .. 1)
    };
    void adopt();

    Settings m_settings;
    double m_nominal = 2048.0;
    double m_target = 2048.0;
    double m_fast = 0.0;
    double m_first = 0.0; // the slow low-pass's first stage
    double m_smoothed = 0.0;
    bool m_started = false;
    double m_integral = 0.0;
    double m_ratio = 1.0;
    double m_sinceStart = 0.0; // seconds since the new source, until the target is adopted
    bool m_adopted = false;
    bool m_catching = false; // moving to a clock found in the settling
    unsigned long m_catches = 0;
    double m_caughtDrift = 0.0;
    Line m_firstHalf, m_secondHalf; // the fill's course in the settling
    double m_holdLeft = 0.0; // seconds the loop still holds still
    double m_adoptedTarget = 2048.0; // the target taken in the settling
    bool m_retarget = false; // the target follows the fill when the hold ends (a step)
    std::array<double, 256> m_history{}; // the fast low-pass of the last blocks, newest at m_historyAt
    std::size_t m_historyAt = 0;
    std::size_t m_historyCount = 0;
    double m_farFor = 0.0;   // seconds the fast low-pass has lain far from the target
    double m_measured = std::numeric_limits<double>::quiet_NaN();
    double m_measuredUncertainty = 0.0;
    double m_pinnedFor = 0.0; // seconds the loop wanted more than the measured clock allows
    bool m_hadMeasured = false; // the last block had a measured clock
    double m_correction = 0.0;  // the loop's own part of the ratio beside a measured clock
};
