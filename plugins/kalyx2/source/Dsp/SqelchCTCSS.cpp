#include "SqelchCTCSS.h"

#include "CtcssTones.h"
#include "Vector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double highPassHz = 350.0;
constexpr double toneHalfWidth = 2.0; // Hz
constexpr unsigned toneTaps = 1500;
constexpr double muteFactor = 1e-8;
constexpr float matchWidth = 1.8f; // Hz
constexpr int holdRun = 3;
constexpr double toneShare = 1e-6; // -60 dB: the tone band's least share of the block's power

double power(const COMPLEX* x, int n)
{
    double p = 0.0;
    for (int i = 0; i < n; ++i)
        p += x[i].re * x[i].re + x[i].im * x[i].im;
    return p;
}         // matching periods in a row that hold an open squelch

} // namespace

SqelchCTCSS::SqelchCTCSS() : m_toneCopy(blockLength)
{
    m_highPass.init(tarvIirFilter::Butterworth, tarvIirFilter::HighPass, highPassHz, m_sampleRate, 4, 1.0);
    designTone();
    // Room for one measurement per sample of the longest pass, so the
    // detector never allocates while it runs.
    m_measured.reserve(blockLength);
    m_confirmed.reserve(blockLength);
}

void SqelchCTCSS::designTone()
{
    const double f = Kestrova::CTCSS[m_tone];
    m_toneFilter.init(tarvFastFir::BandPass, (f - toneHalfWidth) / m_sampleRate, (f + toneHalfWidth) / m_sampleRate,
                      toneTaps);
}

void SqelchCTCSS::setTone(int index)
{
    m_tone = std::clamp(index, 0, Kestrova::CTCSSCount - 1);
    designTone();
}

void SqelchCTCSS::setSampleRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;
    m_missCount = static_cast<int>(rate);
    m_sampleRate = rate;
    designTone();
    m_highPass.init(tarvIirFilter::Butterworth, tarvIirFilter::HighPass, highPassHz, m_sampleRate, 5, 1.0);
}

void SqelchCTCSS::clear()
{
    m_toneFilter.clear();
    m_highPass.clear();
}

void SqelchCTCSS::doSqualch(COMPLEX* block, int count)
{
    sigproc::scale(block, muteFactor, count);
}

int SqelchCTCSS::getIndexFreq(float hz)
{
    for (int k = 0; k < Kestrova::CTCSSCount; ++k) {
        if (Kestrova::CTCSS[k] - matchWidth <= hz && hz <= Kestrova::CTCSS[k] + matchWidth)
            return k;
    }
    return -1;
}

bool SqelchCTCSS::process(COMPLEX* block, int count, double dBm)
{
    if (block == nullptr || count < 1)
        return true;
    if (!m_enable) {
        if (m_enableSql && levelClosed(dBm))
            doSqualch(block, count);
        return true;
    }
    while (count > 0) {
        const int n = std::min(count, blockLength);
        pass(block, n, dBm);
        block += n;
        count -= n;
    }
    return true;
}

void SqelchCTCSS::pass(COMPLEX* block, int count, double dBm)
{
    COMPLEX* copy = m_toneCopy.data();
    const float averageBefore = m_toneFreqAvg;
    sigproc::copy(block, copy, count);
    const double blockPower = power(block, count);
    m_highPass.process(block, count);
    m_toneFilter.process(copy, count);
    // Zero crossings do not see levels: without a tone the filter's far
    // stopband (voice at 1 kHz, 90 dB down) still crosses, and every fourth
    // period of 1 kHz reads as 250 Hz. Periods count only while the tone's
    // band carries a real share of the block.
    m_bandQuiet = !(power(copy, count) > toneShare * blockPower);
    if (levelClosed(dBm))
        doSqualch(block, count);
    if (!findCTCSS(copy, count))
        doSqualch(block, count);
    // A sample that is not a number would stay in the high-pass, the tone
    // filter's overlap and the smoothed estimate for good: start them over,
    // so the next block is clean again.
    const bool finiteState = std::isfinite(block[count - 1].re) && std::isfinite(block[count - 1].im)
        && std::isfinite(copy[count - 1].im) && std::isfinite(m_toneFreqAvg) && std::isfinite(m_lastIm);
    if (!finiteState) {
        clear();
        if (!std::isfinite(m_toneFreqAvg))
            m_toneFreqAvg = averageBefore;
        m_lastIm = 0.0;
        m_sinceCrossing = 0.0;
    }
}

void SqelchCTCSS::measure(const COMPLEX* filtered, int count)
{
    m_measured.clear();
    m_confirmed.clear();
    if (filtered == nullptr || count < 1)
        return;
    const double minPeriod = std::round(m_sampleRate / 260.0);
    for (int i = 0; i < count; ++i) {
        const double previous = i == 0 ? m_lastIm : filtered[i - 1].im;
        const double current = filtered[i].im;
        // Saturates: hours of silence must not grow it without end.
        if (m_sinceCrossing < 1e9)
            m_sinceCrossing += 1.0;
        if (!(previous >= 0.0 && current < 0.0))
            continue;
        // The falling crossing lies `behind` samples before the current one.
        const double behind = current / (current - previous);
        const double period = m_sinceCrossing - behind;
        if (!(period >= minPeriod))
            continue;
        const double estimate = m_sampleRate / period;
        m_toneFreqAvg = static_cast<float>(estimate * 0.10000000149011612 + double(m_toneFreqAvg * 0.9f));
        m_sinceCrossing = behind;
        // The smoothed estimate glides through the windows of the tones it
        // passes on its way (up from 0 Hz, or from an earlier tone): a tone
        // counts only when this period lies in its window too, so a
        // neighbouring tone is never taken for the wanted one.
        const int id = getIndexFreq(m_toneFreqAvg);
        m_measured.push_back(id);
        const bool confirmed =
            id >= 0 && !m_bandQuiet && std::fabs(static_cast<float>(estimate) - Kestrova::CTCSS[id]) <= matchWidth;
        m_confirmed.push_back(confirmed ? id : -1);
    }
    m_lastIm = filtered[count - 1].im;
}

QVector<int> SqelchCTCSS::findCTCSS_ID(const COMPLEX* filtered, int count)
{
    measure(filtered, count);
    return QVector<int>(m_measured.begin(), m_measured.end());
}

bool SqelchCTCSS::findCTCSS(const COMPLEX* filtered, int count)
{
    measure(filtered, count);
    const std::vector<int>& ids = m_measured;
    const int rate = static_cast<int>(m_sampleRate);
    if (m_toneOpen) {
        bool held = false;
        for (size_t k = 0; k < ids.size(); ++k) {
            m_missCount = ids[k] == m_tone ? 0 : m_missCount + count;
            m_matchRun = m_confirmed[k] == m_tone ? m_matchRun + 1 : 0;
            // Noise now and then gives one matching period; only a run of
            // them shows the tone is still there.
            held = held || m_matchRun >= holdRun;
        }
        m_sinceHeld = held ? 0 : std::min(m_sinceHeld + count, 1 << 30);
        // The tone has gone (silence gives no crossings at all, noise only
        // stray periods): close after half a second without it.
        if (m_missCount > static_cast<int>(m_sampleRate / 6.0) || m_sinceHeld > static_cast<int>(m_sampleRate / 2.0)) {
            m_toneOpen = false;
            m_hitCount = 0;
        }
    } else {
        for (int id : m_confirmed)
            m_hitCount = id == m_tone ? m_hitCount + count : 0;
        if (m_hitCount > rate / 10) {
            m_toneOpen = true;
            m_missCount = 0;
            m_sinceHeld = 0;
            m_matchRun = holdRun;
        }
    }
    return m_toneOpen;
}
