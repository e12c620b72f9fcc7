#pragma once

#include <cstddef>
#include <vector>

// Measures a sample clock against this host's steady clock: fed, now and
// then, the moment (host seconds) at which the source had counted so many
// samples (a packet's number times its samples as it arrives, the frames a
// sound card has asked for at its callback), it finds the source's rate as a
// factor of its nominal rate.
//
// What delays a count (the network, a busy machine, a callback run late)
// only ever makes it later, never earlier: of each half second the earliest
// moment (against the nominal rate) is kept, a straight line is fitted to
// those of the last half minute, and the points lying well above it (a
// stall) are left out of the line. Its slope is the clock; the spread of the
// points about it gives the uncertainty. A stall does not move the estimate,
// nor does a receive chain behind the point of measurement that falls behind.
//
// A pause longer than `gapSeconds` between two counts, or a count that goes
// back, starts the measurement anew (the source or the card was restarted).
class SampleClockEstimate
{
public:
    explicit SampleClockEstimate(double nominalRate, double binSeconds = 0.5, std::size_t bins = 60,
                                 double gapSeconds = 1.0);

    void add(double seconds, double samples);
    void clear();
    // Another nominal rate: measured anew.
    void setNominal(double nominalRate)
    {
        m_nominal = nominalRate;
        clear();
    }

    // After `readySeconds` of counts: the rate is known.
    bool ready() const { return m_ready; }
    double rate() const { return m_rate; }        // against the nominal: 1 + drift
    double uncertainty() const { return m_spread; } // of rate, one standard error
    double span() const;                          // seconds measured

    static constexpr double readySeconds = 2.0;

private:
    struct Point
    {
        double t, offset;
    };
    void close();
    void fit();

    double m_nominal;
    double m_binSeconds;
    std::size_t m_bins;
    double m_gapSeconds;
    std::vector<Point> m_points; // oldest first
    bool m_open = false;          // a bin is being filled
    double m_binStart = 0;
    Point m_best{0, 0};           // the bin's earliest
    double m_lastSeconds = 0, m_lastSamples = 0;
    bool m_any = false;
    bool m_ready = false;
    double m_rate = 1.0;
    double m_spread = 0.0;
};
