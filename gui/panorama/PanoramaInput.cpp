// Mouse and wheel on the panorama: clicks tune a channel, drags move the
// centre, the filters, their edges, RIT and XIT, the rule, the dBm scale, the
// zoom and the notches; the wheel steps. Every drag writes the delta of a
// DragValue and the release commits it; the tuning hub sends the result.
#include "Panorama.h"

#include "TciManager.h"
#include "TciTrxState.h"
#include "ui_PanoramaOptions.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The panorama's signed rounding to a step: an exact half rounds down,
// negative values round toward zero.
template <typename T>
T roundStep(T v, T s)
{
    // A step of zero or less returns the value unchanged, which also keeps the modulo below from
    // dividing by zero.
    if (s <= 0)
        return v;
    // The remainder takes the sign of v, so the half test can only succeed for positive values.
    // With s = 10, 17 gives 20 and 15 gives 10, while -17 has remainder -7 and gives -10.
    const T r = v % s;
    T out = v - r;
    if (r > s / 2)
        out += s;
    return out;
}

constexpr std::int64_t edgeStep = 100; // 10 Hz

// The device pixel ratio picking works at: that of the screen under the
// view's point (10, 10), or of the primary screen, at least 1.
float pickRatio(const QWidget* view)
{
    const QScreen* screen = QGuiApplication::screenAt(view->mapToGlobal(QPoint(10, 10)));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return float(std::max(screen ? screen->devicePixelRatio() : 1.0, 1.0));
}

// Turns the object under the pointer and the button into the mode kept in m_mouseMode for the
// length of a drag. Any non-zero result starts a drag; 0, as for empty space or a spot label,
// leaves the mouse idle. Object 3 with the right button gives 92, the mode whose release can start
// a fling.
int dragCode(int object, Qt::MouseButton button)
{
    const int col = button == Qt::LeftButton ? 0 : button == Qt::RightButton ? 1 : 2;
    static const struct
    {
        int name;
        int codes[3];
    } table[] = {{1, {85, 86, 87}},     {2, {88, 89, 90}},     {3, {91, 92, 93}},     {12, {91, 92, 93}},
                 {4, {94, 95, 96}},     {8, {97, 98, 99}},     {5, {100, 101, 102}},  {9, {103, 104, 105}},
                 {6, {106, 107, 108}},  {7, {109, 110, 111}},  {10, {112, 113, 114}}, {11, {115, 116, 117}},
                 {13, {127, 128, 129}}, {14, {130, 131, 132}}, {15, {133, 134, 135}}, {16, {136, 137, 138}},
                 {18, {136, 137, 138}}, {17, {91, 140, 141}},  {19, {145, 146, 147}}};
    for (const auto& row : table)
        if (row.name == object)
            return row.codes[col];
    // Notch lines give the same code for each button: object 23 becomes 51. Notch edges below
    // become 65 to 84, so neither range meets the table, which starts at 85.
    if (object >= 20 && object < 30)
        return 45 + 2 * (object - 20);
    if (object >= 30 && object < 50 && col != 2)
        return object + 35;
    return 0;
}

} // namespace

void Panorama::mousePressEvent(QMouseEvent* event)
{
    wakeTimers();
    // A second button pressed during a drag is ignored, so the press point, the object and the
    // mode of the running drag stay as they were.
    if (m_mouseMode != 0)
        return;
    m_cursorShown = true;
    m_cursorHideTimer->start(2000);
    m_pressGlobalPos = event->globalPos();
    m_pressPos = event->pos();
    m_mousePos = event->pos();
    m_pressX = m_pressPos.x();
    // The frame picks what lies under the pointer only at its next tick; a
    // press that follows the pointer's arrival sooner than that would act on
    // what was under it before, so the press picks at its own position.
    if (m_gl && context()) {
        makeCurrent();
        m_hoverObject = int(numObject(m_pressPos, pickRatio(this)));
        doneCurrent();
    }
    // The object is frozen here: moves refresh it only while the mode is 0, so a drag keeps its
    // target even when the pointer runs over something else.
    m_pressObject = m_hoverObject;
    const Qt::MouseButtons b = event->buttons();
    // With several buttons held, left wins over right and right over middle. The move handlers use
    // the same order for left and right.
    const Qt::MouseButton button = (b & Qt::LeftButton)    ? Qt::LeftButton
                                   : (b & Qt::RightButton) ? Qt::RightButton
                                   : (b & Qt::MiddleButton) ? Qt::MiddleButton
                                                            : Qt::NoButton;
    const int object = m_pressObject;
    if (button != Qt::NoButton)
        m_mouseMode = dragCode(object, button);
    m_released = m_mouseMode == 0;
    // The tuning step is in 0.1 Hz, like the frequencies held by this class.
    const std::int64_t s = std::int64_t(PanoramaSteps::freqSteps()[size_t(m_stepIndex)]);
    if (button == Qt::LeftButton) {
        // An EiBi station is tuned only from empty space. A hovered frequency of 0 means that no
        // station is under the pointer, and RIT blocks the click because it would have to move the
        // offset instead.
        if (object == 0) {
            if (!m_lockDds && !m_lockFilter && m_eibiEnabled && m_hoveredEiBi.frequency != 0.0 && !m_spect &&
                !m_filterA.ritEnable)
                stationTune(m_hoveredEiBi.frequency);
        } else if (object == 15) {
            // Exactly one filter may be the transmitting one, so both flags are set before the
            // signal goes out and its receivers find a consistent pair.
            m_filterA.isTx = true;
            m_filterB.isTx = false;
            emit changedTxFilter(0);
        } else if (object == 16) {
            m_filterB.isTx = true;
            m_filterA.isTx = false;
            emit changedTxFilter(1);
        } else if (object == 3 || object == 12 || object == 17) {
            tuneClick();
        } else if (object >= 100) {
            const int i = object - 100;
            // The label's own record: spots without a label (out of the band or
            // below the bottom edge) have no entry, so the index is not one of
            // the spot list.
            if (i < int(m_spotRects.size())) {
                const SpotRect& r = m_spotRects[size_t(i)];
                TciManager::instance().trxState().clickedOnSpot(QString::fromStdString(r.callsign), r.frequency);
                // The spot frequency is in Hz, the filter's in 0.1 Hz relative to the centre. As
                // m_ddsPos holds the centre negated, adding it subtracts the centre. Unlike
                // stationTune, the result is not rounded to the step.
                m_filterA.freq.set(std::int64_t(r.frequency) * 10 + m_ddsPos.value);
            }
        }
    } else if (button == Qt::RightButton) {
        // Prepares a drag of the centre and a possible fling. A fling still running is stopped
        // first, then the clock and the anchor are taken, so the release can work out a speed from
        // the distance and the time since this press.
        if ((object == 3 || object == 12) && !m_lockDds) {
            stopFling();
            m_flingClock.start();
            m_flingStartMs = 0.0;
            m_flingAnchor = std::int64_t(double(m_currentSampleRate) * m_pressPos.x() / m_viewWidth +
                                         double(m_ddsPos.value) - double(m_currentSampleRate / 2));
            // The base is put on the tuning step before the drag; adding rounded deltas then keeps
            // the centre on that step.
            m_ddsPos.base = roundStep(m_ddsPos.base, s);
            m_ddsPos.delta = 0;
            m_ddsPos.value = m_ddsPos.base;
        }
    } else if (button == Qt::MiddleButton) {
        // While filter B is in use, the middle button switches which channel a click tunes.
        // Otherwise it cycles through the four cursors, 0 to 3 and back to 0.
        if (object == 3 || object == 12) {
            if (m_filterB.visible || m_filterB.isTx)
                m_clickTunesA = !m_clickTunesA;
            else
                m_currentCursor = (m_currentCursor + 1) % 4;
        } else if (object == 17) {
            if (m_filterA.ritEnable)
                emit resetRit();
            else if (m_filterA.xitEnable)
                emit resetXit();
        }
    }
    pressRuleScaleZoomNotch(button);
    dirty = true;
    QOpenGLWidget::mousePressEvent(event);
}

// Tunes filter A to an absolute frequency in Hz. The rounding applies to the offset from the
// centre, not to the absolute value. With the centre at 7,200,000 Hz, m_ddsPos is -72,000,000, so
// a station at 7,205,000 Hz gives an offset of 50,000, which is 5 kHz.
void Panorama::stationTune(double hz)
{
    const std::int64_t s = std::int64_t(PanoramaSteps::freqSteps()[size_t(m_stepIndex)]);
    m_filterA.freq.set(roundStep(std::int64_t(double(m_ddsPos.value) + hz * 10.0), s));
}

// Tunes from a left click, trying a memory label first, then a spot label and last the frequency
// under the pointer. The first match returns, so a label takes precedence over the plain position.
void Panorama::tuneClick()
{
    // The filter lock holds back tuning but not the RIT offset, which leaves the filter's own
    // frequency alone.
    if (m_spect || (m_lockFilter && !m_filterA.ritEnable))
        return;
    m_mouseMode = 91;
    // A click ends the movement left from a fling; otherwise the centre would go on drifting away
    // from the frequency just chosen.
    m_ddsVelocity = 0;
    const std::int64_t s = std::int64_t(PanoramaSteps::freqSteps()[size_t(m_stepIndex)]);
    const int my = m_mousePos.y();
    // A hovered name alone is not enough: the pointer must also be in the row of the memory
    // labels, 13 to 21 pixels from the top. Spots use the row from 27 to 36.
    if (m_ui && m_ui->chbShowStationsfromMem->isChecked() && !m_filterA.ritEnable && !m_hoveredMem.name.isEmpty() &&
        my >= 13 && my <= 21) {
        stationTune(m_hoveredMem.frequency);
        return;
    }
    if (m_ui && m_ui->chbShowSpots->isChecked() && !m_filterA.ritEnable && !m_hoveredSpot.name.isEmpty() &&
        my >= 27 && my <= 36) {
        stationTune(m_hoveredSpot.frequency);
        return;
    }
    const std::int64_t at = freqAtPixel(m_mousePos.x());
    // Filter B takes the click only when it is visible or transmitting and m_clickTunesA is off.
    const bool channelA = !(m_filterB.visible || m_filterB.isTx) || m_clickTunesA;
    if (channelA) {
        if (m_filterA.ritEnable || (m_filterA.xitEnable && m_filterA.isTx)) {
            // With RIT on, or XIT on while A transmits, the click sets the distance from A's
            // frequency and leaves that frequency alone. More than 500,000, which is 50 kHz, to
            // either side is refused and only flashes the filter.
            const std::int64_t r = at - m_filterA.freq.value;
            if (r < -500000 || r > 500000) {
                m_filterA.flashAlpha = 1.0f;
                return;
            }
            // RIT wins when both offsets are enabled. The signals below carry Hz, hence the
            // division by 10.
            auto& v = m_filterA.ritEnable ? m_filterA.rit : m_filterA.xit;
            v.set(clampOffset(r));
            if (m_filterA.ritEnable)
                emit changedRitValue(int(v.value / 10));
            else
                emit changedXitValue(int(v.value / 10));
            return;
        }
        // Taking off half a step first makes roundStep choose the step below a positive frequency
        // instead of the nearest one. With a step of 1000, 1999 becomes 1499 and gives 1000, while
        // 2001 becomes 1501 and gives 2000.
        m_filterA.freq.set(roundStep(at - s / 2, s));
        return;
    }
    // Filter B holds an absolute frequency, while A holds an offset from the centre. Subtracting
    // the negated centre turns the clicked offset into an absolute value; mixing up the two forms
    // would put B off by the whole centre frequency.
    m_filterB.freq.set(roundStep(at - m_ddsPos.value - s / 2, s));
}

void Panorama::mouseMoveEvent(QMouseEvent* event)
{
    wakeTimers();
    m_mousePos = event->pos();
    // While no button drags, the pressed object follows the hovered one. The wheel handler relies
    // on this, as it reads m_pressObject without any press.
    if (m_mouseMode == 0)
        m_pressObject = m_hoverObject;
    m_cursorShown = true;
    m_cursorHideTimer->start(2000);
    // The distances run from the press point, not from the last move. Each move therefore
    // recomputes base plus the full delta, and rounding errors do not add up.
    const int dx = m_mousePos.x() - m_pressPos.x();
    const int dy = m_mousePos.y() - m_pressPos.y();
    if (m_mouseMode != 0) {
        if (event->buttons() & Qt::LeftButton) {
            dragLeft(dx);
        } else if (event->buttons() & Qt::RightButton) {
            if ((m_pressObject == 3 || m_pressObject == 12) && !m_lockDds) {
                const int x = event->pos().x();
                // A centre drag that reaches a side of the view carries on from the opposite side.
                // The press point moves along with the cursor and the drag so far is committed;
                // without both, the next dx would span the whole view and the centre would jump.
                if (x > m_viewWidth - 2 || x <= 0) {
                    const bool right = x > m_viewWidth - 2;
                    QCursor::setPos(event->globalPos().x() + (right ? -m_viewWidth : m_viewWidth),
                                    event->globalPos().y());
                    m_pressPos.setX(right ? 2 : m_viewWidth);
                    m_mousePos.setX(m_pressPos.x());
                    m_ddsPos.commit();
                    dirty = true;
                    return;
                }
            }
            dragRight(event, dx);
        }
        dragRuleScaleZoomNotch(event, dx, dy);
    }
    dirty = true;
    QOpenGLWidget::mouseMoveEvent(event);
}

namespace {

// f(dx): the frequency a drag of dx pixels covers, 0.1 Hz.
std::int64_t dragFreq(std::int64_t span, int dx, float zoom, int width)
{
    // Dividing by the zoom keeps the drag in step with the picture. A span of 1,920,000, 100
    // pixels, zoom 2 and a width of 1000 give 96,000, or 9.6 kHz. The fraction is cut off toward
    // zero.
    return std::int64_t(float(span) * (float(dx) / zoom) / float(width));
}

} // namespace

// Handles left drags of the filter lines, edges and offsets. Objects 3, 12 and 17 fall to the
// default branch, since their left press has already tuned and moving on must not change the
// result.
void Panorama::dragLeft(int dx)
{
    const std::int64_t s = std::int64_t(PanoramaSteps::freqSteps()[size_t(m_stepIndex)]);
    const std::int64_t half = m_currentSampleRate / 2;
    const std::int64_t df = dragFreq(m_currentSampleRate, dx, m_zoomScale.value, m_viewWidth);
    // Moves one edge and copies it to the other filter, so both channels share the same passband.
    // The edge stays within its limit and 100, or 10 Hz, away from the opposite edge; a symmetric
    // filter stops at 0 instead. With high at 27,000, a low edge dragged to 30,000 ends at 26,900.
    auto edge = [&](Filter& f, Filter& other, bool low) {
        auto& e = low ? f.low : f.high;
        e.base = std::int32_t(roundStep<std::int64_t>(e.base, edgeStep));
        e.delta = std::int32_t(roundStep<std::int64_t>(df, edgeStep));
        std::int64_t v = std::int64_t(e.base) + e.delta;
        if (low) {
            const std::int64_t m = f.symmetric ? 0 : std::int64_t(f.high.value) - 100;
            v = std::max<std::int64_t>(v, f.lowLimit);
            if (v >= m)
                v = m;
        } else {
            const std::int64_t m = f.symmetric ? 0 : std::int64_t(f.low.value) + 100;
            v = std::min<std::int64_t>(v, f.highLimit);
            if (v <= m)
                v = m;
        }
        e.value = std::int32_t(v);
        (low ? other.low : other.high).set(std::int32_t(v));
    };
    switch (m_pressObject) {
    case 4:
    case 5:
        if (m_lockFilter || m_spect)
            return;
        // With RIT on, dragging the line of filter A moves the RIT offset and leaves the frequency
        // where it is.
        if (m_filterA.ritEnable) {
            auto& r = m_filterA.rit;
            r.base = std::int32_t(roundStep<std::int64_t>(r.base, s));
            r.delta = std::int32_t(roundStep(df, s));
            std::int64_t v = clampOffset(std::int64_t(r.base) + r.delta);
            // The second clamp keeps frequency plus offset inside the span. With half a span of
            // 960,000 and A at 900,000, RIT can reach at most 60,000.
            v = std::clamp(v, -half - m_filterA.freq.value, half - m_filterA.freq.value);
            r.value = std::int32_t(v);
            r.delta = std::int32_t(v - r.base);
        } else {
            auto& p = m_filterA.freq;
            p.base = roundStep(p.base, s);
            p.delta = roundStep(df, s);
            const std::int64_t v = std::clamp(p.base + p.delta, -half, half);
            // The delta is cut back to what the limits allowed, so base plus delta equals the
            // value shown.
            p.delta = v - p.base;
            p.value = v;
        }
        break;
    case 6:
    case 7:
        if (!m_spect)
            edge(m_filterA, m_filterB, m_pressObject == 6);
        break;
    case 8:
    case 9: {
        if (m_lockFilter || m_spect)
            return;
        auto& p = m_filterB.freq;
        p.base = roundStep(p.base, s);
        p.delta = roundStep(df, s);
        p.value = p.base + p.delta;
        break;
    }
    case 10:
    case 11:
        if (!m_spect)
            edge(m_filterB, m_filterA, m_pressObject == 10);
        break;
    case 18:
    case 19:
        if (m_lockFilter || !m_filterA.xitEnable)
            return;
        {
            // XIT follows the pointer under the same two clamps as RIT: its own range first, then
            // the span around A's frequency.
            auto& r = m_filterA.xit;
            r.base = std::int32_t(roundStep<std::int64_t>(r.base, s));
            r.delta = std::int32_t(roundStep(df, s));
            std::int64_t v = clampOffset(std::int64_t(r.base) + r.delta);
            v = std::clamp(v, -half - m_filterA.freq.value, half - m_filterA.freq.value);
            r.value = std::int32_t(v);
            r.delta = std::int32_t(v - r.base);
        }
        break;
    default:
        break;
    }
}

void Panorama::dragRight(QMouseEvent* event, int dx)
{
    Q_UNUSED(event);
    const std::int64_t s = std::int64_t(PanoramaSteps::freqSteps()[size_t(m_stepIndex)]);
    const std::int64_t span = m_currentSampleRate;
    const std::int64_t half = span / 2;
    const std::int64_t df = dragFreq(span, dx, m_zoomScale.value, m_viewWidth);
    // The centre is held negated: keep -value within the limits +- half a span
    // (the lower limit right of the dB column).
    auto centre = [&](std::int64_t delta) {
        m_ddsPos.base = roundStep(m_ddsPos.base, s);
        std::int64_t v = m_ddsPos.base + roundStep(delta, s);
        v = std::min(v, -lowestCentre());
        // This limit is applied last and so wins over the other. With an upper limit of
        // 300,000,000 and half a span of 960,000, the value stays at or above -299,040,000, a
        // centre of at most 29.904 MHz.
        v = std::max(v, half - m_freqLimitHigh);
        m_ddsPos.delta = v - m_ddsPos.base;
        m_ddsPos.value = v;
    };
    switch (m_pressObject) {
    case 3:
    case 12:
        if (!m_lockDds)
            centre(df);
        break;
    case 4:
    case 5:
    case 8:
    case 9: {
        if (m_lockFilter || m_lockDds || m_spect)
            return;
        // Filter A and the centre slide together, so the absolute frequency stays while the
        // picture moves. With an offset of 50,000 and a centre of 72,000,000, a drag of 10,000
        // gives 60,000 and 71,990,000; the sum is 72,050,000 both times. Dragging B's line moves A
        // in the same way.
        auto& p = m_filterA.freq;
        p.base = roundStep(p.base, s);
        p.delta = roundStep(df, s);
        std::int64_t hi = half;
        std::int64_t lo = -half;
        // RIT narrows the range so that the frequency with its offset stays inside the span. With
        // half a span of 960,000 and RIT at 50,000, the upper end drops to 910,000.
        if (m_filterA.ritEnable && m_pressObject <= 5) {
            hi -= std::max<std::int64_t>(m_filterA.rit.value, 0);
            lo -= std::min<std::int64_t>(m_filterA.rit.value, 0);
        }
        const std::int64_t v = std::clamp(p.base + p.delta, lo, hi);
        p.delta = v - p.base;
        p.value = v;
        // The centre gets the clamped delta, so it stops when the filter reaches its limit.
        centre(p.delta);
        break;
    }
    case 6:
    case 7:
    case 10:
    case 11: {
        // A right drag widens or narrows both sides at once, which is defined only for a symmetric
        // filter.
        if (m_lockFilter || m_spect || !m_filterA.symmetric)
            return;
        const bool low = m_pressObject == 6 || m_pressObject == 10;
        auto& e = low ? m_filterA.low : m_filterA.high;
        e.base = std::int32_t(roundStep<std::int64_t>(e.base, edgeStep));
        e.delta = std::int32_t(roundStep(df, edgeStep));
        std::int64_t v = std::int64_t(e.base) + e.delta;
        if (low)
            v = std::min<std::int64_t>(std::max<std::int64_t>(v, m_filterA.lowLimit), -100);
        else
            v = std::max<std::int64_t>(std::min<std::int64_t>(v, m_filterA.highLimit), 100);
        // Both filters get the dragged edge, and its mirror image on the opposite side: low at
        // -30,000 puts high at 30,000. The bounds of -100 and 100 above keep the two edges from
        // meeting or crossing.
        for (Filter* f : {&m_filterA, &m_filterB}) {
            (low ? f->low : f->high).value = std::int32_t(v);
            (low ? f->high : f->low).set(std::int32_t(-v));
        }
        // Filter B takes over A's base and delta as well, so the commit on release starts from the
        // same state for both.
        m_filterB.low.base = m_filterA.low.base;
        m_filterB.high.base = m_filterA.high.base;
        m_filterB.low.delta = m_filterA.low.delta;
        m_filterB.high.delta = m_filterA.high.delta;
        break;
    }
    default:
        break;
    }
}

void Panorama::pressRuleScaleZoomNotch(Qt::MouseButton button)
{
    const int object = m_pressObject;
    // Objects 20 to 29 are the lines of notches 0 to 9; objects 30 to 49 are their edges in pairs,
    // so 34 and 35 both belong to notch 2. For smaller objects the index would wrap to a huge
    // number, so the range tests must come first.
    const auto notchIndex = [object]() { return size_t(object < 30 ? object - 20 : (object - 30) / 2); };
    const bool notchLine = object >= 20 && object < 30 && notchIndex() < m_notches.size();
    const bool notchEdge = object >= 30 && object < 50 && notchIndex() < m_notches.size();
    // A notch has no base and delta of its own, so its frequency or width at the press is kept
    // here and the drag is measured from it.
    if (button == Qt::LeftButton || button == Qt::RightButton) {
        if (notchLine)
            m_notchDragStart = double(m_notches[notchIndex()].freq);
        if (notchEdge)
            m_notchDragStart = double(m_notches[notchIndex()].width);
    }
    if (button == Qt::LeftButton) {
        // Clearing an ease flag has a second use: the release looks at it to decide whether to
        // send the dB scale or the zoom values.
        if (object == 2)
            m_dbmEaseEnabled = false;
        if (object == 13)
            m_zoomScaleEaseEnabled = false;
    } else if (button == Qt::RightButton) {
        if (object == 1)
            m_zoomScaleEaseEnabled = false;
        if (object == 2)
            m_dbmEaseEnabled = false;
    } else if (button == Qt::MiddleButton) {
        if (object == 1) {
            const std::int64_t s = std::int64_t(PanoramaSteps::freqSteps()[size_t(m_stepIndex)]);
            const std::int64_t half = m_currentSampleRate / 2;
            const std::int64_t z = std::clamp(freqAtPixel(m_mousePos.x()) - s / 2, -half, half);
            // With animation the zoom position only gets a new target and a signal is marked as
            // pending, because the value at release may still be on its way. Without it, the
            // position jumps at once.
            if (m_ui && m_ui->chbAnimation->isChecked()) {
                m_zoomPos.target = z;
                m_zoomPosSignalPending = true;
            } else {
                m_zoomPos.setAll(z);
            }
            m_zoomScaleEaseEnabled = false;
        } else if (notchLine) {
            NotchFilter& n = m_notches[notchIndex()];
            // Only the selection is changed here; the notch stays in the list and the signal
            // carries the rest. It sends Hz, hence the factor 0.1.
            if (n.selected) {
                n.selected = false;
                m_selectedNotch = -1;
            }
            emit notchFilterChanged(notchIndex(), false, double(n.freq) * 0.1, double(n.width) * 0.1);
        }
    }
}

void Panorama::dragRuleScaleZoomNotch(QMouseEvent* event, int dx, int dy)
{
    const int object = m_pressObject;
    const bool left = event->buttons() & Qt::LeftButton;
    const bool right = !left && (event->buttons() & Qt::RightButton);
    const size_t j = size_t(object < 30 ? object - 20 : (object - 30) / 2);
    if (object >= 20 && object < 50 && j < m_notches.size() && (left || right)) {
        NotchFilter& n = m_notches[j];
        if (object < 30) {
            const std::int64_t half = m_currentSampleRate / 2;
            // Notch frequencies are absolute. The limits are half a span to either side of the
            // centre, shifted by the zoom position.
            const std::int64_t c = -m_ddsPos.value + m_zoomPos.value;
            const auto v = std::int64_t(m_notchDragStart + double(m_currentSampleRate) *
                                                               (double(dx) / m_zoomScale.value) / m_viewWidth);
            n.freq = std::clamp(v, c - half, c + half);
        } else {
            // Both edges move about the notch's middle, so the width changes by twice the
            // pointer's distance. From 3000, a g of 2000 gives 1000 on an even object and 5000 on
            // an odd one. The absolute value lets an edge pulled across the middle widen the notch
            // again, and the clamp keeps 50 Hz to 5 kHz.
            const double g = double(m_currentSampleRate) * (2.0 * dx / m_zoomScale.value) / m_viewWidth;
            const double w = (object % 2 == 0) ? std::fabs(m_notchDragStart - g) : std::fabs(m_notchDragStart + g);
            n.width = std::clamp<std::int64_t>(std::int64_t(w), 500, 50000);
        }
        if (j < m_notchChanged.size())
            m_notchChanged[j] = true;
        return;
    }
    if (left) {
        if (object == 1) {
            m_ruleFromDefault = false;
            // The drag leaves the value equal to base plus delta, so a smaller value was set
            // elsewhere and becomes the new base.
            if (m_rulePos.value < m_rulePos.base + m_rulePos.delta)
                m_rulePos.base = m_rulePos.value;
            const std::int64_t v = std::clamp<std::int64_t>(m_rulePos.base + dy, m_ruleHeight + 10, m_viewHeight);
            m_rulePos.delta = v - m_rulePos.base;
            m_rulePos.value = v;
            updateDbmStep();
        } else if (object == 2) {
            // The divisor is negative, as the rule stays at least 10 pixels below m_ruleHeight, so
            // dragging down lowers the offset. With a scale of 100, m_ruleHeight 30 and the rule
            // at 430, 40 pixels give -10.
            const float d = float(dy) * m_dbmScale.base / float(m_ruleHeight - m_rulePos.value);
            const float v = std::clamp(m_dbmOffset.base + d, 0.0f, 220.0f);
            m_dbmOffset.delta = v - m_dbmOffset.base;
            // The target moves with the value, so that easing has nothing to pull back afterwards.
            m_dbmOffset.value = m_dbmOffset.target = v;
            // In mode 0 the waterfall levels follow the dBm scale: an offset of 110 and a scale of
            // 100 give -110 to -10.
            if (m_wfLevelMode == 0) {
                m_wfLevelBottom = -m_dbmOffset.value;
                m_wfLevelTop = m_dbmScale.value - m_dbmOffset.value;
            }
        } else if (object == 13) {
            // The cursor is put back to the height of the press, so that it moves only sideways
            // during this drag.
            QCursor::setPos(event->globalPos().x(), m_pressGlobalPos.y());
            const std::int64_t half = m_currentSampleRate / 2;
            // The distance is not divided by the zoom here: the full width of the view covers the
            // whole span at any zoom.
            const std::int64_t v =
                std::clamp(m_zoomPos.base + std::int64_t(dx) * m_currentSampleRate / m_viewWidth, -half, half);
            m_zoomPos.delta = v - m_zoomPos.base;
            m_zoomPos.value = m_zoomPos.target = v;
        }
    } else if (right) {
        if (object == 1) {
            QCursor::setPos(event->globalPos().x(), m_pressGlobalPos.y());
            // Thirty pixels change the zoom by 1, so 60 pixels to the right of a zoom of 1 give 3.
            // The grid step depends on the new zoom and is picked after it.
            const float v = std::clamp(m_zoomScale.base + float(dx) / 30.0f, 1.0f, 32.0f);
            m_zoomScale.delta = v - m_zoomScale.base;
            m_zoomScale.value = m_zoomScale.target = v;
            pickGridStep();
        } else if (object == 2) {
            const float v = std::clamp(m_dbmScale.base + float(dy) / 5.0f, 30.0f, 200.0f);
            m_dbmScale.delta = v - m_dbmScale.base;
            m_dbmScale.value = m_dbmScale.target = v;
            if (m_wfLevelMode == 0) {
                m_wfLevelBottom = -m_dbmOffset.value;
                m_wfLevelTop = m_dbmScale.value - m_dbmOffset.value;
            }
            updateDbmStep();
        }
    }
}

void Panorama::mouseReleaseEvent(QMouseEvent* event)
{
    wakeTimers();
    if (m_mouseMode == 92) {
        const double x = event->pos().x();
        const auto anchor = std::int64_t(double(m_currentSampleRate) * x / m_viewWidth + double(m_ddsPos.value) -
                                         double(m_currentSampleRate / 2));
        const double t = m_flingClock.isValid() ? double(m_flingClock.elapsed()) : 0.0;
        // A press of more than 300 ms counts as a plain drag and leaves no speed. An elapsed time
        // equal to the start is caught too, as it would divide by zero.
        if (t > 300.0 || t == m_flingStartMs) {
            m_ddsVelocity = 0;
        } else {
            // A difference of 200,000 in 100 ms at zoom 2 gives a speed of 10,000. Results below
            // 10 in size become 0, so a still hand starts no drift.
            const auto v = std::int64_t(double(anchor - m_flingAnchor) / (t - m_flingStartMs) * 10.0 /
                                        double(m_zoomScale.value));
            m_ddsVelocity = std::llabs(v) < 10 ? 0 : v;
        }
    }
    m_cursorShown = true;
    m_cursorHideTimer->start(2000);
    // Releasing any button ends the drag, even if another one is still held.
    m_mouseMode = 0;
    m_released = true;
    // The flags must be read before they are set again below, since they tell which values this
    // press may have changed.
    if (!m_dbmEaseEnabled) {
        emit panOffsetChanged(m_dbmOffset.value);
        emit panScaleChanged(m_dbmScale.value);
    }
    if (!m_zoomScaleEaseEnabled) {
        emit zoomPosChanged(m_zoomPos.value);
        emit zoomScaleChanged(m_zoomScale.value);
    }
    m_dbmEaseEnabled = true;
    m_zoomScaleEaseEnabled = true;
    // All drag values are committed without asking which one moved. A new one must be added here,
    // or its delta stays open after the release.
    m_rulePos.commit();
    m_dbmOffset.commit();
    m_dbmOffsetTx.commit();
    m_dbmScale.commit();
    m_dbmScaleTx.commit();
    m_ddsPos.commit();
    m_zoomPos.commit();
    m_zoomScale.commit();
    m_filterA.freq.commit();
    m_filterA.low.commit();
    m_filterA.high.commit();
    m_filterA.rit.commit();
    m_filterA.xit.commit();
    m_filterB.freq.commit();
    m_filterB.low.commit();
    m_filterB.high.commit();
    dirty = true;
    QOpenGLWidget::mouseReleaseEvent(event);
}

void Panorama::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int object = m_pressObject;
    // A right double click switches the notch off and marks it as changed. Qt's base handler then
    // calls mousePressEvent, so the second click is also handled as a press.
    if ((event->buttons() & Qt::RightButton) && object >= 20 && object < 30 &&
        size_t(object - 20) < m_notches.size()) {
        m_notches[size_t(object - 20)].enabled = false;
        if (size_t(object - 20) < m_notchChanged.size())
            m_notchChanged[size_t(object - 20)] = true;
    }
    QOpenGLWidget::mouseDoubleClickEvent(event);
}

void Panorama::wheelRuleScaleZoomNotch(int direction)
{
    const int object = m_pressObject;
    if (object >= 20 && object < 30 && size_t(object - 20) < m_notches.size()) {
        const NotchFilter& n = m_notches[size_t(object - 20)];
        // One wheel notch moves an enabled filter by 1 Hz. The list itself is not touched here;
        // the new frequency goes out only with the signal.
        if (n.enabled)
            emit notchFilterChanged(size_t(object - 20), true, double(n.freq) * 0.1 + direction,
                                    double(n.width) * 0.1);
    }
}

void Panorama::wheelEvent(QWheelEvent* event)
{
    wakeTimers();
    // Only the sign of the wheel angle counts: each event is one step, and an angle of zero counts
    // as down.
    const int direction = event->angleDelta().y() > 0 ? 1 : -1;
    const std::int64_t s = std::int64_t(PanoramaSteps::freqSteps()[size_t(m_stepIndex)]) * direction;
    // roundStep needs a positive step and would return the value unrounded for the negative s of a
    // downward turn.
    const std::int64_t step = std::llabs(s);
    const int object = m_pressObject;
    const bool tuning = object == 3 || object == 4 || object == 5 || object == 8 || object == 9 || object == 12;
    if (tuning && !m_spect) {
        // On open background or B's line, A is still tuned when B is hidden or m_clickTunesA is
        // on.
        const bool channelA = object == 4 || object == 5 || !m_filterB.visible || m_clickTunesA;
        bool filterStep = false;
        if (channelA) {
            if (!m_lockFilter) {
                if (m_filterA.ritEnable) {
                    // The step goes into the base and leaves the delta alone, so turning the wheel
                    // during a RIT drag keeps the distance dragged so far.
                    const auto v = std::int32_t(std::clamp<std::int64_t>(m_filterA.rit.base + s, -500000, 500000));
                    m_filterA.rit.base = v;
                    m_filterA.rit.value = v + m_filterA.rit.delta;
                } else {
                    const std::int64_t half = m_currentSampleRate / 2;
                    // Rounding follows the step, so a frequency off the grid lands on it: 1234
                    // plus 1000 gives 2000.
                    m_filterA.freq.set(roundStep(std::clamp(m_filterA.freq.base + s, -half, half), step));
                    filterStep = true;
                }
            }
        } else {
            m_filterB.freq.set(
                roundStep(std::clamp(m_filterB.freq.base + s, m_freqLimitLow, m_freqLimitHigh), step));
            filterStep = true;
        }
        // After a filter step the centre is put on the same step and held within its limits.
        if (filterStep) {
            const std::int64_t half = m_currentSampleRate / 2;
            m_ddsPos.base = roundStep(m_ddsPos.base, step);
            m_ddsPos.delta = roundStep(m_ddsPos.delta, step);
            std::int64_t v = m_ddsPos.base + m_ddsPos.delta;
            v = std::min(v, -lowestCentre());
            v = std::max(v, half - m_freqLimitHigh);
            m_ddsPos.value = v;
        }
    }
    wheelRuleScaleZoomNotch(direction);
    dirty = true;
    QOpenGLWidget::wheelEvent(event);
}

void Panorama::enterEvent(QEvent* event)
{
    wakeTimers();
    // A drag that leaves the view and comes back keeps its object, so nothing is picked again
    // while a mode is set.
    if (m_mouseMode == 0) {
        if (m_gl && context()) {
            makeCurrent();
            m_hoverObject = int(numObject(m_pressPos, pickRatio(this)));
            doneCurrent();
        }
        m_mouseInside = true;
        dirty = true;
    }
    QOpenGLWidget::enterEvent(event);
}

void Panorama::leaveEvent(QEvent* event)
{
    wakeTimers();
    // During a drag the pointer may leave without ending it. Otherwise both objects are cleared,
    // so a later wheel event finds no target.
    if (m_mouseMode == 0) {
        m_mouseInside = false;
        m_hoverObject = 0;
        m_pressObject = 0;
        dirty = true;
    }
    QOpenGLWidget::leaveEvent(event);
}
