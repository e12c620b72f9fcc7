#pragma once

#include "DspTypes.h"

#include <cstddef>
#include <vector>

namespace kalyx2 {
class TrackingNotchFilter;
}

// The radio notches of one receiver: n tracking notch blocks on its raw IQ
// stream. Each notch is kept at its absolute radio frequency (Hz); the bank
// gives every block the difference to the receiver's DDS frequency, so a
// notch stays on its radio frequency while the DDS moves, and one of
// another band (at or beyond half the rate) passes the stream unchanged.
// An id of n or more is ignored (a read gives 0 or false).
// Not locked: the owner serialises the setters and process.
class IQNotchFilter
{
public:
    explicit IQNotchFilter(size_t n);
    ~IQNotchFilter();
    IQNotchFilter(const IQNotchFilter&) = delete;
    IQNotchFilter& operator=(const IQNotchFilter&) = delete;

    // IQ rate of the stream, Hz, above 0.
    void setSampleRate(double rate);
    // DDS frequency of the receiver, Hz.
    void setDds(double hz);
    // Absolute frequency of notch id, Hz.
    void setFrequency(size_t id, double hz);
    // Full width of notch id, Hz (the block keeps half, 10 .. 10000).
    void setWidth(size_t id, double hz);
    void setEnable(size_t id, bool state);
    // The bank runs (set per band by the host's band switch).
    void setActive(bool state) { m_active = state; }
    // Gives every block its relative frequency again.
    void update();
    // Runs every block in index order over count samples in place while
    // active; nothing otherwise.
    void process(COMPLEX* samples, int count);
    // a.process(samplesA, count) and b.process(samplesB, count), with the
    // same results, the two banks' blocks side by side. The blocks of
    // samples do not overlap.
    static void processPair(IQNotchFilter& a, COMPLEX* samplesA, IQNotchFilter& b, COMPLEX* samplesB, int count);

    bool active() const { return m_active; }
    double sampleRate() const { return m_sampleRate; }
    double dds() const { return m_dds; }
    size_t size() const { return m_frequencies.size(); }
    double frequency(size_t id) const;
    bool enable(size_t id) const;
    // The block's stored (half) width, Hz.
    double width(size_t id) const;
    // The block's relative frequency, Hz.
    double relativeFrequency(size_t id) const;

private:
    double m_dds = 1900000.0;
    double m_sampleRate = 39062.5;
    std::vector<double> m_frequencies;
    std::vector<kalyx2::TrackingNotchFilter> m_notches;
    bool m_active = false;
};
