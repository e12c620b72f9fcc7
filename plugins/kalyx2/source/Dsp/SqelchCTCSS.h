#pragma once

#include "DspTypes.h"
#include "Memory.h"
#include "tarvFastFir.h"
#include "tarvIirFilter.h"

#include <QVector>

#include <vector>

// CTCSS tone squelch for demodulated NFM audio, which also applies the level
// squelch. While the tone squelch is on, the audio always loses its
// sub-audible part (a 350 Hz high-pass) and is muted (times 1e-8) unless the
// wanted tone is present and the level is high enough.
// Detection: a copy of the block passes a narrow band filter at the wanted
// tone; the period between falling zero crossings of its imaginary part
// (placed between samples by linear interpolation, followed across block
// edges, at least rate / 260 samples apart) gives a frequency estimate,
// smoothed by 10 % per crossing and looked up in the tone table (within
// 1.8 Hz). The squelch
// opens when matching measurements, each weighted by its block's length and
// reset by any other measurement, add up to more than a tenth of a second of
// samples; it closes when mismatches add up to more than a sixth of a second,
// or when half a second passes without three matching periods in a row (the
// tone ended: silence gives no crossings at all, noise only stray periods).
// For opening and for holding it open, a period counts as a match only when
// it lies in the tone's window as well as the smoothed estimate, and only
// while the tone's band carries more than -60 dB of the block's power; so the
// estimate's glide through the windows of lower tones opens nothing, nor do
// the stopband's crossings. Any non-finite state starts over at once.
// Not locked: the owner serialises the setters and process.
class SqelchCTCSS
{
public:
    static constexpr int blockLength = 4096; // longer blocks run in passes

    SqelchCTCSS();
    SqelchCTCSS(const SqelchCTCSS&) = delete;
    SqelchCTCSS& operator=(const SqelchCTCSS&) = delete;

    void setEnable(bool state) { m_enable = state; }
    bool enable() const { return m_enable; }
    // Level squelch while the tone squelch is off.
    void setEnableSql(bool state) { m_enableSql = state; }
    bool enableSql() const { return m_enableSql; }
    // index: into the tone table, 0 .. 41 (clamped). Redesigns the band
    // filter; the open or closed state stays.
    void setTone(int index);
    int tone() const { return m_tone; }
    // dBm: the level squelch threshold (closed while threshold > level + 3).
    void setTreshold(double dBm) { m_threshold = dBm; }
    double treshold() const { return m_threshold; }
    // rate: Hz, above 0 (others are ignored). Redesigns both filters and
    // makes an open squelch close at the next block.
    void setSampleRate(double rate);
    double sampleRate() const { return m_sampleRate; }
    // Clears the filters' history; the detector's state stays.
    void clear();
    // Squelches count samples in place by the tone and the level dBm.
    // Always true.
    bool process(COMPLEX* block, int count, double dBm);

    // Runs the detector on a tone-filtered block; returns whether the
    // squelch is open.
    bool findCTCSS(const COMPLEX* filtered, int count);
    // The tone indexes measured in a tone-filtered block, one per accepted
    // zero crossing (-1 where no table tone matches).
    QVector<int> findCTCSS_ID(const COMPLEX* filtered, int count);
    // Multiplies the block by 1e-8.
    void doSqualch(COMPLEX* block, int count);
    // First table index within 1.8 Hz of hz; -1 when none is.
    static int getIndexFreq(float hz);

    bool isOpen() const { return m_toneOpen; }
    // The smoothed measured tone frequency in Hz.
    float toneFrequency() const { return m_toneFreqAvg; }

private:
    void designTone();
    void measure(const COMPLEX* filtered, int count);
    void pass(COMPLEX* block, int count, double dBm);
    bool levelClosed(double dBm) const { return m_threshold > dBm + 3.0; }

    bool m_enable = false;
    bool m_enableSql = false;
    int m_tone = 0;
    double m_threshold = 3.1622776601683795e-05;
    sigproc::Buffer<COMPLEX> m_toneCopy;
    double m_sampleRate = 39062.5;
    tarvIirFilter m_highPass;
    tarvFastFir m_toneFilter;
    double m_sinceCrossing = 0.0; // samples since the last accepted crossing
    double m_lastIm = 0.0;        // imaginary part of the last sample examined
    int m_missCount = 0;
    bool m_toneOpen = false;
    int m_hitCount = 0;
    bool m_bandQuiet = false; // the last block's tone band held next to nothing
    int m_matchRun = 0;  // matching measurements in a row
    int m_sinceHeld = 0; // samples since a run of matches last held the squelch open
    float m_toneFreqAvg = 0.0f;
    std::vector<int> m_measured;  // the last block's measurements
    std::vector<int> m_confirmed; // the same, -1 where the period itself missed the tone
};
