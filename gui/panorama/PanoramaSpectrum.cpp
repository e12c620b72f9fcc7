// The panorama's spectrum intake (receive and transmit lines), the S-meter
// report, the peak report, zoom and scale steps, spots and the notch table.
#include "Panorama.h"

#include "DbmToRgb.h"
#include "DeviceManagerAbstract.h"
#include "Manager.h"
#include "SMeter.h"
#include "SpotServer.h"
#include "TciManager.h"
#include "ui_PanoramaOptions.h"

#include <QGuiApplication>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Merges neighbours by their maximum until at most `limit` points are left:
// n points become ceil(n / 2), an odd last point standing alone. Reads `in`,
// writes `out` (which may be `in`); returns the new count.
int pairDown(const float* in, float* out, int n, int limit)
{
    // After the first pass the source is out itself. Working in place is sound because the write
    // index k never passes the read index 2k. Example with limit 3: {1, 5, 2, 4, 3} becomes {5, 4,
    // 3}. When n is already within the limit nothing is written to out, and the limit must be at
    // least 1, since a single point can't shrink further and the loop would not end.
    const float* src = in;
    while (n > limit) {
        const int m = (n + 1) / 2;
        for (int k = 0; k < m; ++k) {
            const int i = 2 * k;
            out[k] = (i + 1 < n) ? std::max(src[i], src[i + 1]) : src[i];
        }
        src = out;
        n = m;
    }
    return n;
}

// Rotates the whole line right by `by` points (left for negative values).
void rotateLine(std::vector<float>& line, long long by)
{
    // An empty line leaves here, before the remainder below would divide by zero.
    const long long size = static_cast<long long>(line.size());
    if (size == 0)
        return;
    // The remainder keeps the sign of by, so a left turn is changed to the equal right turn: on 10
    // points, -3 becomes 7.
    long long r = by % size;
    if (r < 0)
        r += size;
    if (r != 0)
        std::rotate(line.begin(), line.begin() + (size - r), line.end());
}

} // namespace

// ---------------------------------------------------------------- receive

void Panorama::setRxSpectrum(std::tuple<float*, float*, unsigned long> frame)
{
    float* t1 = std::get<0>(frame);
    float* t2 = std::get<1>(frame);
    const auto count = std::get<2>(frame);
    // Frames that arrive during transmit are dropped whole, so m_traceA and m_traceB keep the last
    // received frame for setTxEnable to show again.
    if (m_txEnabled || count == 0 || !t1 || !t2)
        return;
    const int n = static_cast<int>(std::min<unsigned long>(count, 1UL << 20));
    // setTxEnable passes these same buffers back in. Resizing to the size they already have keeps
    // their data and pointers, and the address tests below skip copying a buffer onto itself.
    m_traceA.resize(size_t(n));
    m_traceB.resize(size_t(n));
    if (t1 != m_traceA.data())
        std::copy(t1, t1 + n, m_traceA.data());
    if (t2 != m_traceB.data())
        std::copy(t2, t2 + n, m_traceB.data());

    // The level is the root mean square of the points with a minus sign put back, because squaring
    // loses it; the points are taken to be negative dBm. A frame of -100 throughout gives r = 100
    // and a level of -100.
    double q = 0.0;
    for (int i = 0; i < n; ++i)
        q += double(m_traceA[size_t(i)]) * double(m_traceA[size_t(i)]);
    const float r = std::sqrt(float(q / double(n)));
    m_instantLevel = -r;
    // Running average: from -80, a frame with r = 100 moves it to -68 - 15 = -83. A single NaN or
    // infinite frame would stay in the average for good, hence the test.
    if (std::isfinite(-r))
        m_noiseLevel = 0.85f * m_noiseLevel - 0.15f * r;

    const float* first = m_traceA.data();
    const float* second = m_traceB.data();
    int m = n;
    // Long frames are shortened into separate buffers, so the traces keep full resolution. Half
    // the size is enough, as the first pass already writes no more than (n + 1) / 2 points. Short
    // frames are used straight from the traces, because pairDown would leave its output unwritten.
    if (n > maxLine) {
        m_traceC.resize(size_t((n + 1) / 2));
        m_traceD.resize(size_t((n + 1) / 2));
        m = pairDown(m_traceA.data(), m_traceC.data(), n, maxLine);
        pairDown(m_traceB.data(), m_traceD.data(), n, maxLine);
        first = m_traceC.data();
        second = m_traceD.data();
    }
    m_wfConverter->setBufferSize(m);
    std::copy(first, first + m, m_spectrumLine.begin());
    // The first frame replaces whatever the waterfall line held, and later ones can only raise it,
    // so a short peak survives until the line is started afresh. clearSpectrum relies on this: it
    // resets the flag and leaves the old line in place.
    if (!m_linePrimed) {
        std::copy(second, second + m, m_waterfallLine.begin());
        m_linePrimed = true;
    } else {
        for (int i = 0; i < m; ++i)
            m_waterfallLine[size_t(i)] = std::max(m_waterfallLine[size_t(i)], second[i]);
    }
    m_lineLength = m;
    // Hold stops new rows only; the line above goes on collecting its maxima.
    if (!m_waterfallHold)
        m_wfConverter->write(m_waterfallLine.data(), m);
    m_wfLinesPending = 3;
    dirty.markFrame();
}

void Panorama::clearSpectrum()
{
    m_traceA.clear();
    m_traceB.clear();
    m_traceC.clear();
    m_traceD.clear();
    // The line length is left as it was, so readers such as indexExtremum then run over blank
    // levels.
    std::fill(m_spectrumLine.begin(), m_spectrumLine.end(), blankLevel);
    m_linePrimed = false;
    m_noiseLevel = m_instantLevel = -80.0f;
    // The S-meter labels and bars as a new view has them.
    m_smeterLevel = {{-120.0, -120.0}};
    m_smeterAverage = {{-80.0, -80.0}};
    m_smeterText.fill(QStringLiteral("S 0"));
    m_smeterTextStale = {{false, false}};
    update();
    dirty = true;
}

void Panorama::setTxEnable(bool on)
{
    // Repeating a state must do nothing: a second "on" would find the centre already moved, reset
    // m_savedCentre to 0 and lose the receive centre.
    if (on == m_txEnabled)
        return;
    m_txEnabled = on;
    if (on) {
        m_savedDbmOffset = m_dbmOffset.value;
        m_savedDbmScale = m_dbmScale.value;
        m_savedCentre = 0;
        // The sum is B's offset from the centre, since m_ddsPos holds the centre negated. If B
        // lies outside the view, the view is centred on it: with a span of 480000, an offset of
        // 300000 exceeds 240000. A saved centre of 0 stands for "not moved".
        if (m_filterB.isTx && std::llabs(m_ddsPos.value + m_filterB.freq.value) > m_currentSampleRate / 2) {
            m_savedCentre = m_ddsPos.value;
            m_ddsPos.set(-m_filterB.freq.value);
            // Marking the new centre as sent keeps updateFreq from taking it for a retune and
            // announcing it.
            m_ddsSent = m_ddsPos.value;
        }
        DeviceManagerAbstract* m = manager();
        // In CW with the monitor off the received trace stays on screen; no device manager counts
        // as monitor off.
        const bool keepReceive = m_tciMode == DeviceFunctionsAbstract::CW && !(m && m->mon());
        if (!keepReceive)
            std::fill(m_spectrumLine.begin(), m_spectrumLine.end(), blankLevel);
        update();
        dirty = true;
    } else {
        if (m_savedCentre != 0) {
            // m_ddsSent is not touched here, so updateFreq sees any difference from the transmit
            // centre and announces the restored one.
            m_ddsPos.set(m_savedCentre);
            m_savedCentre = 0;
        }
        m_dbmOffset.setAll(m_savedDbmOffset);
        updateDbmStep();
        dirty = true;
        m_dbmScale.setAll(m_savedDbmScale);
        updateDbmStep();
        dirty = true;
        // Shows the last received frame again instead of waiting for a new one. It works only
        // because m_txEnabled is already false; setRxSpectrum ignores frames while it is set.
        if (!m_traceA.empty() && m_traceA.size() == m_traceB.size())
            setRxSpectrum(std::make_tuple(m_traceA.data(), m_traceB.data(), (unsigned long)m_traceA.size()));
        update();
        dirty = true;
    }
}

// ---------------------------------------------------------------- transmit

void Panorama::setTxSpectrum(std::tuple<float*, float*, size_t> frame)
{
    const float* spectrum = std::get<0>(frame);
    // The second trace is never read; its presence only tells whether this frame may feed the
    // waterfall.
    const bool hasSecond = std::get<1>(frame) != nullptr;
    const size_t total = std::get<2>(frame);
    if (!m_txEnabled || total == 0 || !spectrum)
        return;
    const bool stopBox = m_ui && m_ui->chbStopInTxMode->isChecked();
    const bool feedWaterfall = hasSecond && !stopBox;
    const int n = static_cast<int>(std::min<size_t>(total, size_t(1) << 20));
    // The pairing below works in place, so it runs on a copy and the caller's samples stay
    // unchanged.
    m_txWorkBuffer.resize(size_t(n));
    std::copy(spectrum, spectrum + n, m_txWorkBuffer.data());

    // Long frames: neighbours paired until the line holds all of them.
    const int count = pairDown(m_txWorkBuffer.data(), m_txWorkBuffer.data(), n, maxLine);
    if (feedWaterfall)
        m_wfConverter->setBufferSize(count);

    const float* w = m_txWorkBuffer.data();
    // With equal rates, or no known transmit rate, the points map one to one. Otherwise the
    // transmit span is only a part of the view, so the frame is squeezed and placed in the middle.
    if (m_currentSampleRate == m_sampleRateTx || m_sampleRateTx <= 0) {
        std::copy(w, w + count, m_spectrumLine.begin());
        m_wfRowFresh = true;
    } else {
        std::fill(m_spectrumLine.begin(), m_spectrumLine.end(), blankLevel);
        const long long ratio = std::max<long long>(1, m_currentSampleRate / m_sampleRateTx);
        // Rounded up so that an incomplete last group still gives a point. It also means each
        // group holds at least one sample, which dereferencing max_element needs.
        const long long out = (count + ratio - 1) / ratio;
        for (long long k = 0; k < out; ++k) {
            const long long from = k * ratio;
            const long long to = std::min<long long>(from + ratio, count);
            m_spectrumLine[size_t(k)] = *std::max_element(w + from, w + to);
        }
        // Moves the squeezed frame from the left end to the centre. With 1000 points and a ratio
        // of 4 it fills 0 to 249, and turning by 500 - 125 = 375 puts it at 375 to 624.
        rotateLine(m_spectrumLine, count / 2 - (count / ratio) / 2);
    }
    m_lineLength = count;

    // Without duplex the frame is centred on the transmit frequency, so it is turned to where that
    // frequency lies in the view. A missing m_functions counts as no duplex.
    if (m_txEnabled && !(m_functions && m_functions->duplex())) {
        long long a = 0;
        bool shift = false;
        if (m_filterA.isTx) {
            const std::int64_t offset = m_filterA.freq.value + (m_filterA.xitEnable ? m_filterA.xit.value : 0);
            // Converts an offset to points: 48000 in a span of 480000 is a tenth of the view, 100
            // of 1000 points.
            a = static_cast<long long>(double(count) * (double(offset) / double(m_currentSampleRate)));
            shift = true;
        } else if (m_filterB.isTx) {
            const std::int64_t offset = m_ddsPos.value + m_filterB.freq.value;
            a = std::llround(double(count) * (double(offset) / double(m_currentSampleRate)));
            // B turns the line only while its frequency is inside the view; A has no such test,
            // which is why the distance is checked again below.
            shift = a > -(count / 2) && a < count / 2;
        }
        if (shift && a != 0) {
            // The transmit signal lies a whole line or more away: nothing
            // of it is on screen.
            if (std::llabs(a) >= count)
                std::fill(m_spectrumLine.begin(), m_spectrumLine.end(), blankLevel);
            else
                rotateLine(m_spectrumLine, a);
        }
    }
    // Raises the blank parts as well, so neither the spectrum nor the waterfall row copied from it
    // goes below txFloor.
    for (int i = 0; i < count; ++i)
        m_spectrumLine[size_t(i)] = std::max(m_spectrumLine[size_t(i)], txFloor);
    // Overwrites the row instead of keeping maxima as setRxSpectrum does, so each transmit frame
    // stands for itself.
    std::copy(m_spectrumLine.begin(), m_spectrumLine.begin() + count, m_waterfallLine.begin());
    if (feedWaterfall && !m_waterfallHold && !m_wfStop)
        m_wfConverter->write(m_waterfallLine.data(), count);
    m_wfLinesPending = 3;
    dirty.markFrame();
}

void Panorama::setRaport(int channel, double dBm)
{
    if (channel != 0 && channel != 1)
        return;
    // The difference is A's absolute frequency in 0.1 Hz, so this is true from 60 MHz up.
    const bool vhf = (m_filterA.freq.value - m_ddsPos.value) > 599999999;
    // Channel 0 is smoothed harder. From an average of -100, a reading of -50 moves it to -99, and
    // channel 1 to -97.5.
    const double weight = channel == 0 ? 0.02 : 0.05;
    m_smeterLevel[size_t(channel)] = dBm;
    m_smeterAverage[size_t(channel)] = weight * dBm + (1.0 - weight) * m_smeterAverage[size_t(channel)];
    m_smeterVhf[size_t(channel)] = vhf;
    // Only marks the text; shownSmeterText builds it when asked, so fast reports cost no string
    // work.
    m_smeterTextStale[size_t(channel)] = true;
    // TCI gets the raw reading, not the average the label shows.
    TciManager::instance().trxState().setSmeter(m_trx, unsigned(channel), float(dBm));
}

const QString& Panorama::shownSmeterText(int channel) const
{
    // The channel is not checked here and must be 0 or 1. The text is rebuilt at most once per
    // report, and repeated calls return the stored string.
    const size_t c = size_t(channel);
    if (m_smeterTextStale[c]) {
        m_smeterText[c] = SMeter::dBmToString(m_smeterAverage[c], m_smeterVhf[c]);
        m_smeterTextStale[c] = false;
    }
    return m_smeterText[c];
}

int Panorama::indexExtremum() const
{
    // Of equal maxima the leftmost wins, and an empty line also gives 0, so the result alone
    // doesn't prove that there is data.
    int best = 0;
    for (int i = 1; i < m_lineLength; ++i)
        if (m_spectrumLine[size_t(i)] > m_spectrumLine[size_t(best)])
            best = i;
    return best;
}

void Panorama::findMaximum(int receiver)
{
    // Negative numbers are refused before the cast, which would turn them into large receiver
    // numbers.
    if (receiver < 0 || unsigned(receiver) != m_trx)
        return;
    const int n = m_lineLength;
    int c = 5;
    if (n >= 2) {
        const auto k = int(std::max_element(m_spectrumLine.begin(), m_spectrumLine.begin() + n) - m_spectrumLine.begin());
        // Holding the centre at 5 or more keeps the window's start from going negative. A peak at
        // 300 reports points 295 to 304, one at 2 reports 0 to 9. With no data the vectors go out
        // empty.
        c = std::max(k, 5);
    }
    QVector<float> freqs;
    QVector<float> amps;
    const double centre = double(-m_ddsPos.value) * 0.1;
    const int half = std::max(1, n / 2);
    for (int i = c - 5; i < std::min(n, c + 5); ++i) {
        amps.append(m_spectrumLine[size_t(i)]);
        // The rate is in 0.1 Hz, so times 0.05 is half the span in Hz. With 1000 points and 48
        // kHz, point 750 lies 250 / 500 * 24000 = 12000 Hz above the centre.
        freqs.append(float(centre + double(i - n / 2) / double(half) * double(m_currentSampleRate) * 0.05));
    }
    if (auto* hub = qobject_cast<Manager*>(manager()))
        hub->setSpectrumMaxVector(freqs, amps);
}

// ---------------------------------------------------------------- zoom and scales

void Panorama::zoomChangeStep(int direction)
{
    if (direction == 0)
        return;
    // The factors are nearly reciprocal, so a step in and a step out end almost where they began:
    // 2.0, 2.4, 1.99999. Only the sign of direction counts.
    const double factor = direction > 0 ? 1.2 : 0.83333;
    m_zoomScale.base = float(double(m_zoomScale.base) * factor);
    if (m_zoomScale.base < 1.0f || m_zoomScale.base > 32.0f)
        m_zoomScale.base = std::clamp(m_zoomScale.base, 1.0f, 32.0f);
    m_zoomScale.value = m_zoomScale.base;
    m_zoomScale.delta = 0.0f;
    // The transmit zoom isn't stepped, only brought into range and to rest.
    m_txZoomScale.base = std::clamp(m_txZoomScale.base, 1.0f, 32.0f);
    m_txZoomScale.value = m_txZoomScale.base;
    m_txZoomScale.delta = 0.0f;
    emit zoomScaleChanged(m_zoomScale.value);
    const std::int64_t half = m_currentSampleRate / 2;
    // The zoom centres on VFO A, kept inside the view. The grid step is picked afterwards because
    // it depends on the new zoom.
    const std::int64_t v = m_spect ? 0 : std::clamp(m_filterA.freq.value, -half, half);
    m_zoomPos.setAll(v);
    pickGridStep();
    dirty = true;
}

void Panorama::setDbmRangeNow(float offset, float scale)
{
    m_dbmOffset.setAll(offset);
    updateDbmStep();
    dirty = true;
    m_dbmScale.setAll(scale);
    updateDbmStep();
    dirty = true;
}

void Panorama::updateDbmStep()
{
    // A hidden view keeps its old steps, so they must be worked out again once it is shown.
    if (!isVisible())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const int h = QFontMetrics(m_scaleFont).height() + 2;
    // The least distance between two dBm lines, in pixels. A font height plus margin of 20 at
    // ratio 1 gives 27, then 40.
    const int p = int(std::floor(std::floor(double(h) * 1.35 / ratio) * 1.5));
    const float a = float(m_rulePos.value - m_lineHeight);
    const float H = float(std::max(1, m_viewHeight));
    const auto pick = [&](float offset, float range, std::uint32_t& step) {
        // A range of zero would divide by zero in y; the step then stays as it is.
        if (range == 0.0f)
            return;
        // Row of a level. Only differences of two rows are used, so the offset cancels out: with a
        // = 500 and a range of 100, levels 5 apart are 25 rows apart, too close for p = 40, while
        // 10 apart gives 50 and fits.
        const auto y = [&](float x) { return (x + offset) * (2.0f * a / H) * H * -0.5f / range + a; };
        // The first step wide enough is taken, so the table's order matters; if none fits, the old
        // step stays.
        for (std::uint32_t d : PanoramaSteps::dbmSteps()) {
            if (std::fabs(y(float(d)) - y(0.0f)) >= float(p)) {
                step = d;
                return;
            }
        }
    };
    pick(m_dbmOffset.value, m_dbmScale.value, m_dbmStep);
    pick(m_dbmOffsetTx.value, m_dbmScaleTx.value, m_dbmStepTx);
}

// ---------------------------------------------------------------- spots

void Panorama::onSpotServer()
{
    const QList<Spot> spots = SpotServer::instance()->spots();
    m_allSpots.assign(spots.begin(), spots.end());
    updateCurrentSpots();
    dirty = true;
}

void Panorama::updateCurrentSpots()
{
    m_currentSpots.clear();
    const std::int64_t half = m_currentSampleRate / 2;
    // The view's edges in whole Hz, to match the spots. A centre of 14 MHz with a 48 kHz span
    // admits 13976000 to 14024000, both ends included.
    const std::int64_t lo = (-m_ddsPos.value - half) / 10;
    const std::int64_t hi = (half - m_ddsPos.value) / 10;
    for (const Spot& s : m_allSpots) {
        const auto f = static_cast<long long>(s.frequency());
        if (f >= lo && f <= hi)
            m_currentSpots.push_back(s);
    }
    dirty = true;
}

// The copies carry the store's age, so a spot fades on from where it was.
void Panorama::ageSpots()
{
    for (Spot& s : m_allSpots)
        ++s;
    for (Spot& s : m_currentSpots)
        ++s;
    // Only spots in view change the picture.
    if (!m_currentSpots.empty())
        dirty = true;
}

// ---------------------------------------------------------------- notches

void Panorama::emitNotch(size_t index, bool enable, double frequency, double width)
{
    // The tuning slots below only ask through this signal, with values in Hz, and leave m_notches
    // as it is; the setNotchFilter setters write the table.
    emit notchFilterChanged(index, enable, frequency, width);
}

bool Panorama::avalibleTuneNF()
{
    return m_selectedNotch >= 0;
}

void Panorama::onTuneNf(int freq)
{
    if (m_selectedNotch < 0)
        return;
    qDebug().noquote() << "void Panorama::onTuneNf(int)" << freq;
    const NotchFilter& n = m_notches[size_t(m_selectedNotch)];
    // The table is in 0.1 Hz and freq in Hz: 140010000 with 5 asks for 14001005 Hz. The request
    // always enables the notch.
    emitNotch(size_t(m_selectedNotch), true, double(n.freq) * 0.1 + freq, double(n.width) * 0.1);
}

void Panorama::onChangeNfFrequency(int steps)
{
    if (m_selectedNotch < 0)
        return;
    const NotchFilter& n = m_notches[size_t(m_selectedNotch)];
    emitNotch(size_t(m_selectedNotch), true, double(n.freq) * 0.1 + steps, double(n.width) * 0.1);
}

void Panorama::onChangeNfWidth(int steps)
{
    if (m_selectedNotch < 0)
        return;
    const NotchFilter& n = m_notches[size_t(m_selectedNotch)];
    const double w = double(n.width);
    // One step is 5 % of the present width and the result never goes below 50 Hz. A stored width
    // of 2000 is 200 Hz: one step up asks for 210, twenty down would reach 0 and ask for 50.
    const double width = std::max(50.0, w * 0.005 * steps + 0.1 * w);
    emitNotch(size_t(m_selectedNotch), true, double(n.freq) * 0.1, width);
}

void Panorama::removeSelectedNF()
{
    if (m_selectedNotch >= 0) {
        NotchFilter& n = m_notches[size_t(m_selectedNotch)];
        n.enabled = false;
        n.selected = false;
        const auto index = size_t(m_selectedNotch);
        // The selection is cleared before the signal goes out, so a slot that calls back finds
        // nothing selected; the index is kept aside for that.
        m_selectedNotch = -1;
        emitNotch(index, false, double(n.freq) * 0.1, double(n.width) * 0.1);
    }
    dirty = true;
}

void Panorama::setSelectNF(int index)
{
    // Clearing every flag first means at most one notch is selected afterwards. An index that is
    // out of range or names a disabled notch simply deselects.
    for (NotchFilter& n : m_notches)
        n.selected = false;
    m_selectedNotch = -1;
    if (index >= 0 && size_t(index) < m_notches.size() && m_notches[size_t(index)].enabled) {
        m_notches[size_t(index)].selected = true;
        m_selectedNotch = index;
    }
    dirty = true;
}

void Panorama::selectNextNF()
{
    for (NotchFilter& n : m_notches)
        n.selected = false;
    // The search starts after the present selection and doesn't wrap. Past the last enabled notch
    // nothing is selected, and the next call starts from the first again.
    const size_t from = m_selectedNotch < 0 ? 0 : size_t(m_selectedNotch) + 1;
    m_selectedNotch = -1;
    for (size_t i = from; i < m_notches.size(); ++i) {
        if (m_notches[i].enabled) {
            m_notches[i].selected = true;
            m_selectedNotch = int(i);
            break;
        }
    }
    dirty = true;
}

void Panorama::setNotchFilterEnable(size_t id, bool enable)
{
    if (id >= m_notches.size())
        return;
    m_notches[id].enabled = enable;
    dirty = true;
}

void Panorama::setNotchFilterFrequency(size_t id, double Hz)
{
    if (id >= m_notches.size())
        return;
    const double x = Hz * 10.0;
    // Same conversion to 0.1 Hz as tenths in the tuning code: nudged so that whole tenths don't
    // truncate one low, and clamped because casting a double outside the int64 range is undefined.
    // NaN and infinity give 0.
    m_notches[id].freq = std::isfinite(x) ? static_cast<std::int64_t>(std::clamp(std::trunc(x + std::copysign(1e-6, x)), -9.0e18, 9.0e18)) : 0;
    dirty = true;
}

void Panorama::setNotchFilterWidth(size_t id, double Hz)
{
    if (id >= m_notches.size())
        return;
    const double x = Hz * 10.0;
    m_notches[id].width = std::isfinite(x) ? static_cast<std::int64_t>(std::clamp(std::trunc(x + std::copysign(1e-6, x)), -9.0e18, 9.0e18)) : 0;
    dirty = true;
}

void Panorama::markNotchChanged(size_t index)
{
    if (index < m_notchChanged.size())
        m_notchChanged[index] = true;
    // updateFreq emits the marked notches and stops its own timer when idle, so the timers must be
    // woken for the mark to be seen.
    wakeTimers();
}

void Panorama::setEnableNotchFilters(bool on)
{
    m_notchFiltersOn = on;
    QColor c(on ? Qt::yellow : Qt::gray);
    c.setAlphaF(0.75);
    // The same colour at full transparency; it must be derived from c so that both change
    // together.
    QColor shade = c;
    shade.setAlphaF(0.0);
    for (NotchFilter& n : m_notches) {
        n.color = c;
        n.shadeColor = shade;
    }
    dirty = true;
}

void Panorama::onNideDisabledNF(bool)
{
    // The box's new state is ignored here because renderObjects reads it directly; setting the
    // present state again only refreshes the colours and marks the view for repainting.
    setEnableNotchFilters(m_notchFiltersOn);
}
