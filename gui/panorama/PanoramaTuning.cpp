// The panorama's frequency state: position, passband, RIT/XIT setters, the
// TCI updates and the 10 ms tuning hub.
#include "Panorama.h"

#include "DeviceManagerAbstract.h"
#include "TciManager.h"
#include "tarvCommand.h"
#include "ui_PanoramaOptions.h"

#include <QTimer>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Hz -> 0.1 Hz, truncated toward zero. The tiny nudge away from zero keeps
// values that are whole tenths (as every value the panorama hands out is)
// from truncating one tenth low through binary rounding (0.7 * 10 =
// 6.9999...).
std::int64_t tenths(double hz)
{
    const double x = hz * 10.0;
    // NaN and infinity have no integer value, and casting them would be undefined, so they become
    // 0.
    if (!std::isfinite(x))
        return 0;
    // Just inside the int64 range, which ends near 9.22e18, so the cast stays defined for huge
    // input.
    const double limit = 9.0e18;
    const double nudged = x + std::copysign(1e-6, x);
    return static_cast<std::int64_t>(std::clamp(nudged, -limit, limit));
}

// The signed rounding rule of the steps: the remainder keeps the sign of v;
// an exact half rounds down, negative values round toward zero.
template <typename T>
T roundToStep(T v, T s)
{
    // A step of zero or less leaves v unchanged and keeps the remainder below from dividing by
    // zero.
    if (s <= 0)
        return v;
    // With a step of 50, 127 has remainder 27 and becomes 150, 125 is an exact half and becomes
    // 100, and -130 has remainder -30 and becomes -100.
    const T r = v % s;
    T out = v - r;
    if (r > s / 2)
        out += s;
    return out;
}

double hz(std::int64_t v)
{
    return double(v) * 0.1;
}

} // namespace

double Panorama::centerFreq() const
{
    // m_ddsPos holds the centre negated, in 0.1 Hz: 14 MHz is -140000000. A's frequency is an
    // offset from the centre, so its absolute value is A - m_ddsPos; B's is absolute, so its
    // offset is B + m_ddsPos. Most of the arithmetic in this code follows from these two rules.
    return hz(-m_ddsPos.value);
}

double Panorama::filterAFreq() const
{
    // Reports what updateFreq last announced; filterAFreqCurrent gives the value in place now,
    // which may be ahead of it.
    return m_spect ? 0.0 : hz(m_filterA.sentFreq);
}

double Panorama::filterAFreqCurrent() const
{
    return m_spect ? 0.0 : hz(m_filterA.freq.value);
}

double Panorama::filterBFreq() const
{
    return hz(m_filterB.sentFreq);
}

void Panorama::FilterAFreq(double& low, double& high) const
{
    low = double(m_filterA.low.value) * 0.1;
    high = double(m_filterA.high.value) * 0.1;
}

double Panorama::sampleRate() const
{
    return hz(m_currentSampleRate);
}

double Panorama::getCurrentStep() const
{
    return double(PanoramaSteps::freqSteps()[size_t(m_stepIndex)]) * 0.1;
}

QStringList Panorama::getFreqStepList()
{
    return {QStringLiteral("0.1 Hz"),  QStringLiteral("1 Hz"),     QStringLiteral("5 Hz"),
            QStringLiteral("10 Hz"),   QStringLiteral("25 Hz"),    QStringLiteral("50 Hz"),
            QStringLiteral("100 Hz"),  QStringLiteral("250 Hz"),   QStringLiteral("500 Hz"),
            QStringLiteral("1 kHz"),   QStringLiteral("2.5 kHz"),  QStringLiteral("5 kHz"),
            QStringLiteral("6.25 kHz"), QStringLiteral("9 kHz"),   QStringLiteral("10 kHz"),
            QStringLiteral("12.5 kHz"), QStringLiteral("25 kHz"),  QStringLiteral("50 kHz"),
            QStringLiteral("100 kHz"), QStringLiteral("250 kHz"),  QStringLiteral("500 kHz")};
}

void Panorama::stopFling()
{
    // The frequency under the press point, still in the negated scale of m_ddsPos. With 1000
    // pixels, a span of 480000 and a press at 750 it is m_ddsPos + 360000 - 240000. The width is
    // held at 1 or more against division by zero.
    m_flingAnchor = m_ddsPos.value + m_currentSampleRate * m_pressX / std::max(1, m_viewWidth)
                    - m_currentSampleRate / 2;
    m_flingStartMs = double(QDateTime::currentMSecsSinceEpoch());
    m_ddsVelocity = 0;
}

void Panorama::pickGridStep()
{
    // Pixels per 0.1 Hz at the present zoom. At 1000 pixels, zoom 2 and a span of 480000, a label
    // 80 pixels wide needs a step of at least 19200, which is 1.92 kHz.
    const double k = double(m_viewWidth) * double(m_zoomScale.value) / double(std::max<std::int64_t>(1, m_currentSampleRate));
    for (std::uint32_t g : PanoramaSteps::gridSteps()) {
        // The first step that leaves room for a label wins; if none does, the old step stays.
        if (double(m_gridLabelWidth) <= double(g) * k) {
            m_gridStep = g;
            return;
        }
    }
}

void Panorama::updateDdsGridStep()
{
    pickGridStep();
    dirty = true;
}

void Panorama::updateGrids()
{
    pickGridStep();
    dirty = true;
    updateDbmStep();
}

// ---------------------------------------------------------------- positions

// The dB column covers the view's left edge: the span it hides (at zoom 1,
// whole Hz), so that the lower limit and a VFO at it stay right of it.
std::int64_t Panorama::dbColumnSpan() const
{
    // A view no wider than the column has nothing beside it to keep clear.
    if (m_viewWidth <= m_scaleWidth)
        return 0;
    // Dividing and multiplying by 10 drops the tenths: 480000 * 50 / 1000 gives 24000, which is
    // 2400 Hz.
    return (m_currentSampleRate * m_scaleWidth / m_viewWidth) / 10 * 10;
}

std::int64_t Panorama::lowestCentre() const
{
    // At this centre the low limit sits exactly at the right edge of the dB column, so the centre
    // may go lower than half a span above the limit.
    return m_freqLimitLow + m_currentSampleRate / 2 - dbColumnSpan();
}

void Panorama::setCenterFreq(double value, bool stopMove)
{
    // While m_mouseMode is set, values from outside are dropped, not queued; the other frequency
    // setters and the TCI slots do the same.
    if (m_mouseMode != 0)
        return;
    if (stopMove)
        stopFling();
    const std::int64_t x = tenths(value);
    const std::int64_t half = m_currentSampleRate / 2;
    std::int64_t centre = x;
    // The view's right edge must not pass the high limit, so the centre stops half a span below
    // it, in whole Hz. A limit of 600000000 and a span of 480000 give 599760000. The low side
    // stops at lowestCentre in the same way.
    if (x > m_freqLimitHigh - half)
        centre = (m_freqLimitHigh / 10 - m_currentSampleRate / 20) * 10;
    else if (x < lowestCentre())
        centre = (m_freqLimitLow / 10 + (half - dbColumnSpan()) / 10) * 10;
    m_ddsPos.set(-centre);
    dirty = true;
}

void Panorama::setFilterAFreq(double value, bool stopMove)
{
    if (m_mouseMode != 0)
        return;
    if (stopMove)
        stopFling();
    const std::int64_t x = tenths(value);
    const std::int64_t half = m_currentSampleRate / 2;
    std::int64_t v = x;
    // The value is an offset from the centre, so it is held within half a span to either side and
    // VFO A can't leave the view.
    if (x > half)
        v = (m_currentSampleRate / 20) * 10;
    else if (x < -half)
        v = -(m_currentSampleRate / 20) * 10;
    m_filterA.freq.set(v);
    dirty = true;
}

void Panorama::setVfoA(double value, bool state)
{
    if (m_mouseMode != 0)
        return;
    stopFling();
    // In this mode the centre itself is the tuned frequency, so it moves first; the steps below
    // then work from the new centre.
    if (m_spect)
        setCenterFreq(value, true);
    const std::int64_t span = m_currentSampleRate;
    if (double(span) * 0.1 < 30000.0) {
        // Half of the wider passband edge, never more than half the view.
        const std::int64_t h = std::min<std::int64_t>(
            span / 2, std::max(std::abs(m_filterA.low.value), std::abs(m_filterA.high.value)) / 2);
        // On views narrower than 30 kHz the centre is set to the middle of the passband instead of
        // the carrier. For USB with its upper edge at 2900 Hz, k is 1450 and the centre goes 1450
        // Hz above the VFO; the lower sidebands mirror this.
        const double k = std::trunc(double(h) * 0.1);
        double c = value;
        if (m_mode == DeviceFunctionsAbstract::LSB || m_mode == DeviceFunctionsAbstract::DIGL)
            c = value - k;
        else if (m_mode == DeviceFunctionsAbstract::USB || m_mode == DeviceFunctionsAbstract::DIGU)
            c = value + k;
        setCenterFreq(c, true);
    }
    // The zone in which the VFO may move without the view, 4 kHz inside each edge. It must be read
    // after the recentring above. Around 14 MHz with a 48 kHz span it runs from 13980000 to
    // 14020000 Hz.
    const double lo = double(40000 - m_ddsPos.value - span / 2) * 0.1;
    const double hi = double(span / 2 - m_ddsPos.value - 40000) * 0.1;
    const double g = double(m_filterA.freq.value - m_ddsPos.value) * 0.1;
    // The VFO moves alone when the caller allows it and the target lies in the zone, or when it
    // already stands outside the zone and the target leads back from that side.
    if ((state && lo < value && value < hi) || (g > hi && value < g) || (g < lo && value > g)) {
        m_filterA.freq.set(tenths(double(m_ddsPos.value) * 0.1 + value));
        dirty = true;
        return;
    }
    // With the centre locked a target that needs the view to move is refused, and the VFO stays
    // where it is.
    if (m_lockDds) {
        dirty = true;
        return;
    }
    std::int64_t x = tenths(value);
    if (x < m_freqLimitLow)
        x = (m_freqLimitLow / 10) * 10;
    else if (x > m_freqLimitHigh)
        x = (m_freqLimitHigh / 10) * 10;
    const std::int64_t half = span / 2;
    // Near a limit the centre stops and the VFO takes up the rest. With the low limit at 0, a span
    // of 480000 and a column of 24000 the lowest centre is 216000, so a target of 100000 puts A at
    // -116000.
    if (x < lowestCentre()) {
        const std::int64_t c = lowestCentre();
        m_ddsPos.set(-c);
        m_filterA.freq.set(std::max(x - c, -half));
    } else if (x > m_freqLimitHigh - half) {
        const std::int64_t c = m_freqLimitHigh - half;
        m_ddsPos.set(-c);
        m_filterA.freq.set(std::min(x - c, half));
    } else {
        // Away from the limits the VFO keeps its place on screen and the view slides under it:
        // centre = x - A, stored negated.
        m_ddsPos.set(m_filterA.freq.value - x);
    }
    dirty = true;
}

void Panorama::setVfoB(double value)
{
    if (m_mouseMode != 0)
        return;
    m_filterB.freq.set(tenths(value));
    dirty = true;
}

void Panorama::setLimits(double low, double high)
{
    // low must not be above high, because onTciDds passes both to std::clamp, which requires it.
    // The present centre is not checked against the new limits here.
    m_freqLimitLow = tenths(low);
    m_freqLimitHigh = tenths(high);
    dirty = true;
}

void Panorama::setSampleRate(double rate)
{
    const std::int64_t s = tenths(rate);
    if (s == m_currentSampleRate || s <= 0)
        return;
    // The absolute VFO has to be taken before the span changes. It becomes the new centre and A's
    // offset goes to 0, so the tuned frequency is kept as far as the limits allow.
    const double v = hz(-m_ddsPos.value) + (m_spect ? 0.0 : hz(m_filterA.sentFreq));
    m_currentSampleRate = s;
    m_ddsVelocity = 0;
    // Must follow the new span, since the limits of the centre are worked out from it.
    setCenterFreq(v, true);
    if (m_mouseMode == 0) {
        stopFling();
        m_filterA.freq.set(0);
        dirty = true;
    }
    m_zoomPos.setAll(0);
    pickGridStep();
    dirty = true;
}

void Panorama::setSampleRateTx(double rate)
{
    m_sampleRateTx = tenths(rate);
    dirty = true;
}

void Panorama::setStepFreqIndex(int index)
{
    const auto& steps = PanoramaSteps::freqSteps();
    if (index < 0 || index >= int(steps.size()) || index == m_stepIndex)
        return;
    m_stepIndex = index;
    const auto s = std::int64_t(steps[size_t(index)]);
    // Only the base is rounded and the delta is added back, so a movement under way goes on from
    // the rounded place. The value must always be renewed as base + delta.
    m_filterA.freq.base = roundToStep(m_filterA.freq.base, s);
    m_filterA.freq.value = m_filterA.freq.base + m_filterA.freq.delta;
    m_ddsPos.base = roundToStep(m_ddsPos.base, s);
    m_ddsPos.value = m_ddsPos.base + m_ddsPos.delta;
    dirty = true;
}

void Panorama::setRoundFreq(int channel, int step)
{
    Filter* f = channel == 0 ? &m_filterA : channel == 1 ? &m_filterB : nullptr;
    if (!f)
        return;
    // The step comes in Hz and is stored in 0.1 Hz. A is rounded as an offset from the centre, B
    // as an absolute frequency.
    f->freq.set(roundToStep(f->freq.base, std::int64_t(step) * 10));
}

void Panorama::stopMoveFreq()
{
    stopFling();
    dirty = true;
}

void Panorama::setFlingVelocity(qint64 velocity)
{
    // Very small speeds in either direction count as standing still, so a fling can't creep on.
    m_ddsVelocity = (velocity > -10 && velocity < 10) ? 0 : velocity;
    dirty = true;
}

// ---------------------------------------------------------------- passband, RIT, XIT

bool Panorama::fitFilterEdges(std::int64_t low, std::int64_t high, std::int32_t& fitLow, std::int32_t& fitHigh) const
{
    // Edges may come in either order. The limits are always A's; setFilterALimits gives B the same
    // ones.
    if (low > high)
        std::swap(low, high);
    const std::int64_t lowLimit = m_filterA.lowLimit;
    const std::int64_t highLimit = m_filterA.highLimit;
    // A sideband's limits end at the carrier: edges wholly on its other side
    // are the same filter seen from there.
    const bool lowerSide = highLimit <= 0 && lowLimit < 0;
    const bool upperSide = lowLimit >= 0 && highLimit > 0;
    // For a lower sideband with limits -30000 to 0, a request of 1000 to 29000 is turned into
    // -29000 to -1000. Without this, clamping would leave nothing and the request would be
    // refused.
    if ((lowerSide && low >= 0 && high > 0) || (upperSide && high <= 0 && low < 0)) {
        const std::int64_t mirroredLow = -high;
        high = -low;
        low = mirroredLow;
    }
    low = std::max(low, lowLimit);
    // A symmetric filter takes its upper bound from the mirrored low limit, and its high edge
    // never falls below the carrier.
    high = m_filterA.symmetric ? std::max<std::int64_t>(0, std::min(-lowLimit, high)) : std::min(high, highLimit);
    // On refusal the outputs are not touched; callers preset them and depend on that.
    if (low >= high)
        return false;
    fitLow = std::int32_t(std::clamp<std::int64_t>(low, INT32_MIN, INT32_MAX));
    fitHigh = std::int32_t(std::clamp<std::int64_t>(high, INT32_MIN, INT32_MAX));
    return true;
}

void Panorama::setBandFilterAFreq(double low, double high, bool isEmitState)
{
    // Starting from the present edges makes a refused or non-finite request set the same filter
    // again, so everything below still runs.
    std::int32_t L = m_filterA.low.value;
    std::int32_t H = m_filterA.high.value;
    // A request that leaves nothing inside the limits keeps the filter, and
    // the state goes on reporting it.
    if (std::isfinite(low) && std::isfinite(high)) {
        std::int32_t fitLow = 0, fitHigh = 0;
        if (fitFilterEdges(tenths(low), tenths(high), fitLow, fitHigh)) {
            L = fitLow;
            H = fitHigh;
        }
    }
    // Both VFOs share one passband, so they are always set together here.
    for (Filter* f : {&m_filterA, &m_filterB}) {
        f->low.set(L);
        f->high.set(H);
    }
    // Without isEmitState the device is told at once and the edges are marked as sent, so
    // updateFreq stays quiet and changedBandFilterA isn't emitted. With it, the sent values stay
    // old and updateFreq does both on its next pass.
    if (!isEmitState) {
        for (Filter* f : {&m_filterA, &m_filterB}) {
            f->sentLow = L;
            f->sentHigh = H;
        }
        if (DeviceManagerAbstract* m = manager())
            m->setFilter(m_trx, double(L) * 0.1, double(H) * 0.1);
    }
    dirty = true;
    // The state counts in whole Hz, so tenths are cut off here.
    TciManager::instance().trxState().setRxFilter(m_trx, m_filterA.low.value / 10, m_filterA.high.value / 10);
}

void Panorama::setFilterALimits(double low, double high)
{
    const std::int64_t span = m_currentSampleRate;
    std::int64_t lo, hi;
    // An edge of exactly 0 marks a sideband filter, which may use the whole span on its one side;
    // otherwise each side gets half. With a span of 480000 the bound is 480000 for a sideband and
    // 240000 to either side for the rest.
    if (low == 0.0) {
        lo = 0;
        hi = std::min(tenths(high), span);
    } else if (high == 0.0) {
        lo = std::max(tenths(low), -span);
        hi = 0;
    } else {
        lo = std::max(tenths(low), -(span / 2));
        hi = std::min(tenths(high), span / 2);
    }
    for (Filter* f : {&m_filterA, &m_filterB}) {
        f->lowLimit = std::int32_t(std::clamp<std::int64_t>(lo, INT32_MIN, INT32_MAX));
        f->highLimit = std::int32_t(std::clamp<std::int64_t>(hi, INT32_MIN, INT32_MAX));
    }
    dirty = true;
}

void Panorama::setRitEnable(uint channel, bool state)
{
    if (channel == 0)
        m_filterA.ritEnable = state;
    else if (channel == 1)
        m_filterB.ritEnable = state;
    dirty = true;
}

void Panorama::setXitEnable(uint channel, bool state)
{
    if (channel == 0)
        m_filterA.xitEnable = state;
    else if (channel == 1)
        m_filterB.xitEnable = state;
    dirty = true;
}

std::int32_t Panorama::clampOffset(std::int64_t wide) const
{
    std::int32_t v = (wide > INT32_MAX || wide < INT32_MIN) ? INT32_MIN : std::int32_t(wide);
    switch (m_mode) {
    case DeviceFunctionsAbstract::LSB:
    case DeviceFunctionsAbstract::USB:
    case DeviceFunctionsAbstract::DIGL:
    case DeviceFunctionsAbstract::DIGU:
        // In the sideband modes the shifted passband, not just the carrier, must stay within 50
        // kHz. For USB with its high edge at 29000 the offset ends at 471000 upwards and -500000
        // downwards; for LSB with its low edge at -29000 it ends at -471000 downwards.
        return std::max(-500000 - std::min(m_filterA.low.value, 0),
                        std::min(500000 - std::max(m_filterA.high.value, 0), v));
    default:
        return std::max(-500000, std::min(500000, v));
    }
}

void Panorama::setRit(uint channel, double value)
{
    // Only A carries an offset; for other channels the call changes no value. clampOffset reads
    // the mode and the present edges, so a later change of either doesn't correct an offset
    // already set.
    if (channel == 0)
        m_filterA.rit.set(clampOffset(tenths(value)));
    dirty = true;
}

void Panorama::setXit(uint channel, double value)
{
    if (channel == 0)
        m_filterA.xit.set(clampOffset(tenths(value)));
    dirty = true;
}

void Panorama::setTxFilter(int id)
{
    // Exactly one filter is marked for transmit after 0 or 1; any other id leaves the marks as
    // they were.
    if (id == 0) {
        m_filterA.isTx = true;
        m_filterB.isTx = false;
    } else if (id == 1) {
        m_filterA.isTx = false;
        m_filterB.isTx = true;
    }
    dirty = true;
}

void Panorama::setVisibleFilterA(bool state)
{
    m_filterA.visible = state;
    dirty = true;
}

void Panorama::setVisibleFilterB(bool state)
{
    m_filterB.visible = state;
    // updateFreq sends B's offset only when a frequency changes, so a newly shown B must be sent
    // here. The sum turns its absolute frequency into an offset from the centre.
    if (state && m_command)
        m_command->rxDownConvert(m_trx, 1, hz(m_ddsPos.value + m_filterB.freq.value));
    dirty = true;
}

void Panorama::setLockFilterA(bool state)
{
    m_filterA.locked = m_filterB.locked = state;
    dirty = true;
}

void Panorama::setSimmetricVaribleFilterA(bool state)
{
    m_filterA.symmetric = m_filterB.symmetric = state;
    dirty = true;
}

void Panorama::setLockDDS(bool state)
{
    m_lockDds = state;
    // A fling still running would go on carrying the centre after the lock.
    stopFling();
}

void Panorama::setLockFilter(bool state)
{
    m_lockFilter = state;
    m_filterA.locked = m_filterB.locked = state;
    stopFling();
}

void Panorama::setLockTrxFilter(bool state)
{
    m_lockTrxFilter = state;
    dirty = true;
}

void Panorama::setSpect(bool state)
{
    if (state == m_spect)
        return;
    // updateFreq notices the change by comparing with m_prevSpect and then sends all frequencies
    // again, because the offsets mean something else in the other mode.
    m_spect = state;
    dirty = true;
}

void Panorama::setMode(DeviceFunctionsAbstract::Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    dirty = true;
}

void Panorama::setFunctions(DeviceFunctionsAbstract* functions)
{
    // May be null: setTxSpectrum then takes the device as having no duplex.
    m_functions = functions;
}

void Panorama::setDigOffset(int digl, int digu)
{
    m_filterA.diglShift = digl * 10;
    m_filterA.diguShift = digu * 10;
    dirty = true;
}

void Panorama::setTxBandFilter(unsigned int trx, int low, int high)
{
    if (trx != m_trx)
        return;
    for (Filter* f : {&m_filterA, &m_filterB}) {
        f->txLow.set(low * 10);
        f->txHigh.set(high * 10);
    }
    dirty = true;
}

void Panorama::emitStates()
{
    // Sends everything again without comparing, and leaves the sent values alone, so updateFreq
    // still sees its own pending changes. The centre and A go out as last announced, B as it is
    // now.
    const double c = hz(-m_ddsSent);
    if (m_command) {
        m_command->rxOscFreq(m_trx, c);
        m_command->rxDownConvert(m_trx, 0, hz(m_filterA.sentFreq));
        m_command->rxDownConvert(m_trx, 1, hz(m_ddsPos.value) + (m_spect ? 0.0 : hz(m_filterB.freq.value)));
    }
    emit changedSkimmerFreq(m_trx, c);
    updateWfStep();
}

// ---------------------------------------------------------------- TCI updates

void Panorama::zoomFollow()
{
    // Does nothing unless the view is set to keep VFO A in the middle of the zoom.
    if (!m_ui || !m_ui->chbZoomCenterVFOA->isChecked())
        return;
    m_zoomPos.setAll(m_filterA.freq.value);
    pickGridStep();
    dirty = true;
    m_zoomFollowPending = true;
}

void Panorama::onTciDds(uint receiver, double value)
{
    if (m_mouseMode != 0 || receiver != m_trx)
        return;
    // A value the view already holds ends here, so an echo of what updateFreq reported doesn't
    // start another round.
    if (-tenths(value) == m_ddsPos.value)
        return;
    const std::int64_t x = std::clamp(tenths(value), m_freqLimitLow, m_freqLimitHigh);
    m_ddsPos.set(-x);
    dirty = true;
    zoomFollow();
}

void Panorama::onTciIf(uint receiver, uint channel, double value)
{
    if (m_mouseMode != 0 || receiver != m_trx)
        return;
    if (channel == 0) {
        const std::int64_t x = tenths(value);
        if (x == m_filterA.freq.value)
            return;
        m_filterA.freq.set(x);
    } else if (channel == 1) {
        // TCI gives B as an offset from the centre while the view stores it absolute: 1000 Hz at a
        // centre of 14 MHz becomes 10000 + 140000000 = 140010000.
        const std::int64_t p = tenths(value) - m_ddsPos.value;
        if (p == m_filterB.freq.value)
            return;
        m_filterB.freq.set(p);
    } else {
        return;
    }
    dirty = true;
    zoomFollow();
}

void Panorama::onTciFilter(uint receiver, int low, int high)
{
    if (m_mouseMode != 0 || receiver != m_trx || m_correctingTciFilter)
        return;
    // Preset with the present edges, which fitFilterEdges leaves in place when it refuses, so the
    // comparison further down then reports the unchanged filter.
    std::int32_t l = m_filterA.low.value;
    std::int32_t h = m_filterA.high.value;
    if (fitFilterEdges(std::int64_t(low) * 10, std::int64_t(high) * 10, l, h)) {
        m_filterA.low.set(l);
        m_filterA.high.set(h);
        dirty = true;
    }
    // What the filter holds goes back to the state whenever it is not what
    // was asked, every time: a client hears each correction or refusal.
    // The state announces it, and that echo is not fitted again: an edge
    // that rounds to another whole hertz than the filter holds would
    // otherwise be corrected back and forth without end.
    if (l / 10 != low || h / 10 != high) {
        m_correctingTciFilter = true;
        TciManager::instance().trxState().setRxFilter(m_trx, l / 10, h / 10);
        m_correctingTciFilter = false;
    }
}

// ---------------------------------------------------------------- the hub

void Panorama::updateFreq()
{
    // Each value is compared with the one last sent and only differences go out, so the setters
    // need no sending of their own. A change of m_spect counts as a difference for all three
    // frequencies.
    const bool toggled = m_spect != m_prevSpect;
    DeviceManagerAbstract* m = manager();
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    // B's offset from the centre; in spect mode B is counted as 0.
    const auto offsetB = [this]() {
        return m_spect ? hz(m_ddsPos.value) : hz(m_ddsPos.value + m_filterB.freq.value);
    };

    bool block1 = false, block2 = false, block3 = false;
    // Whether this pass sent anything; one that sent nothing lets the timer
    // rest until the next repaint request.
    bool sent = toggled;
    if (m_ddsPos.value != m_ddsSent || toggled) {
        // Stored before anything is sent, so a handler that calls back already sees this centre as
        // announced.
        m_ddsSent = m_ddsPos.value;
        const double c = hz(-m_ddsSent);
        if (m_command)
            m_command->rxOscFreq(m_trx, c);
        emit changedSkimmerFreq(m_trx, c);
        if (m)
            m->setOsc(m_trx, c);
        // B is absolute, so its offset changes whenever the centre does, even if B itself stood
        // still.
        if (m_command)
            m_command->rxDownConvert(m_trx, 1, offsetB());
        updateCurrentSpots();
        block1 = true;
    }
    if (m_filterA.freq.value != m_filterA.sentFreq || toggled) {
        m_filterA.sentFreq = m_filterA.freq.value;
        if (m)
            m->setRxIF(m_trx, hz(m_filterA.sentFreq));
        if (m_command)
            m_command->rxDownConvert(m_trx, 0, hz(m_filterA.sentFreq));
        block2 = true;
    }
    if (m_filterB.freq.value != m_filterB.sentFreq || toggled) {
        m_filterB.sentFreq = m_filterB.freq.value;
        if (m_command)
            m_command->rxDownConvert(m_trx, 1, offsetB());
        emit changedVfoB(hz(m_filterB.sentFreq));
        block3 = true;
    }
    // The state is told only after all three frequencies are settled, and the centre goes first
    // because the VFOs announced below are worked out from it.
    if (block1) {
        tci.setDdsFreq(m_trx, hz(-m_ddsSent));
        tci.setIfFreq(m_trx, 1, hz(m_ddsPos.value + m_filterB.sentFreq));
    }
    if (block2)
        tci.setIfFreq(m_trx, 0, hz(m_filterA.sentFreq));
    // A moved centre has already reported B's offset above, so it isn't sent twice.
    if (block3 && !block1)
        tci.setIfFreq(m_trx, 1, hz(m_ddsPos.value + m_filterB.sentFreq));
    // The state refuses a centre below 0 Hz (limits narrower than the span
    // put it there) and keeps its old DDS. A VFO worked out from that DDS
    // and this view's IF is no VFO of this view: the window would tune to it,
    // this pass would announce the next one, and so on without end. So VFOs
    // are announced only while the state holds the centre sent.
    const bool ddsHeld = static_cast<long long>(tci.ddsFreq(m_trx)) == static_cast<long long>(hz(-m_ddsSent));
    if ((block1 || block2) && ddsHeld)
        tci.emitVfo(m_trx, 0);
    if ((block1 || block3) && ddsHeld)
        tci.emitVfo(m_trx, 1);
    // The absolute VFO: an offset of 20000 at a centre of 14 MHz gives 14002000 Hz. It is held
    // back in transmit, when setTxEnable may have moved the centre away from the receive position.
    if ((block1 || block2 || toggled) && !m_txEnabled)
        emit changedVfoA(hz(m_filterA.sentFreq - m_ddsSent));

    if (std::int64_t(m_filterA.low.value) != m_filterA.sentLow
        || std::int64_t(m_filterA.high.value) != m_filterA.sentHigh) {
        sent = true;
        m_filterA.sentLow = m_filterA.low.value;
        m_filterA.sentHigh = m_filterA.high.value;
        const double lo = double(m_filterA.low.value) * 0.1;
        const double hi = double(m_filterA.high.value) * 0.1;
        if (m)
            m->setFilter(m_trx, lo, hi);
        emit changedBandFilterA(lo, hi);
        tci.setRxFilter(m_trx, m_filterA.low.value / 10, m_filterA.high.value / 10);
    }

    // Tenths to whole Hz, cut toward zero: 155 becomes 15 and -155 becomes -15.
    const auto whole = [](std::int32_t v) { return static_cast<int>(double(v) * 0.1); };
    if (m_filterA.rit.value != m_filterA.sentRit) {
        sent = true;
        m_filterA.sentRit = m_filterA.rit.value;
        // Uses the enable state last sent, not the present one. If value and switch change in the
        // same pass, this sends by the old switch and the block below corrects it: switching on
        // with a new value sends 0 first, then the value. XIT works the same way.
        if (m_command)
            m_command->rxRit(m_trx, 0, m_filterA.sentRitEnable ? whole(m_filterA.rit.value) : 0);
        emit changedRitValue(whole(m_filterA.sentRit));
    }
    if (m_filterA.ritEnable != m_filterA.sentRitEnable) {
        sent = true;
        m_filterA.sentRitEnable = m_filterA.ritEnable;
        if (m_command)
            m_command->rxRit(m_trx, 0, m_filterA.ritEnable ? whole(m_filterA.sentRit) : 0);
    }
    if (m_filterA.xit.value != m_filterA.sentXit) {
        sent = true;
        m_filterA.sentXit = m_filterA.xit.value;
        if (m_command)
            m_command->rxXit(m_trx, 0, m_filterA.sentXitEnable ? whole(m_filterA.xit.value) : 0);
        emit changedXitValue(whole(m_filterA.sentXit));
    }
    if (m_filterA.xitEnable != m_filterA.sentXitEnable) {
        sent = true;
        m_filterA.sentXitEnable = m_filterA.xitEnable;
        if (m_command)
            m_command->rxXit(m_trx, 0, m_filterA.xitEnable ? whole(m_filterA.sentXit) : 0);
    }
    m_prevSpect = m_spect;

    for (size_t i = 0; i < m_notchChanged.size(); ++i) {
        // A mark without a matching notch stays set until the table is long enough.
        if (!m_notchChanged[i] || i >= m_notches.size())
            continue;
        // Cleared before the signal, so a slot that marks the notch again is served on the next
        // pass instead of being lost.
        m_notchChanged[i] = false;
        sent = true;
        const NotchFilter& n = m_notches[i];
        emit notchFilterChanged(i, n.enabled, hz(n.freq), hz(n.width));
    }
    if (!(sent || block1 || block2 || block3))
        m_hubTimer->stop();
}
