// The band-scope view's mouse: a left click tunes the current receiver, a
// right drag scrolls (and may flick), the axis strip moves the divider or
// zooms, the dBm strip shifts or stretches the levels, the zoom marker is
// dragged or placed with a middle click, and a middle click in the spectrum
// or the waterfall switches the receiver that clicks tune.
#include "PanBandScope.h"

#include <QCursor>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2. std::round would give -3 for
// the latter, so pixel steps would be uneven around zero.
int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

QPoint rounded(const QPointF& p)
{
    return QPoint(roundHalfUp(p.x()), roundHalfUp(p.y()));
}

// Indexed as [button][column] by mousePressEvent. Entries must be non-zero, because an m_dragMode
// of 0 means no drag is running, and mouseReleaseEvent tests for 22, the right drag in the
// spectrum or waterfall.
const int dragModes[3][4] = {
    // axis, dBm strip, spectrum or waterfall, zoom marker
    {15, 18, 21, 57}, // left
    {16, 19, 22, 58}, // right
    {17, 20, 23, 59}, // middle
};

} // namespace

// m_zoomPos is an offset from the middle of the span, so 0 lands on the centre column. With a
// width of 1000, a span of 2000 and m_zoomPos 500, the result is 500 * 1000 / 2000 + 500 = 750.
double PanBandScope::markerX() const
{
    return double(m_viewWidth) * double(m_zoomPos) / double(m_span) + m_viewWidth / 2;
}

// m_ddsCurrent holds the centre frequency negated, hence the subtraction. The distance is measured
// from the marker because the residual zoom stretches the picture around it. With width 1000, span
// 2000, m_zoomPos 500 and m_ddsCurrent -10000, column 250 is 500 left of the marker: residual 1
// gives 500 + 10000 - 1000 = 9500, and residual 2 gives 10000.
qint64 PanBandScope::freqAtColumn(double x) const
{
    return m_zoomPos - m_ddsCurrent +
           qint64(std::floor((x - markerX()) * double(m_span) / m_viewWidth / m_zoomResidual));
}

// Keeps both window edges within the limits by changing the drag alone; the target stays as it
// was. Signs are negated here too: with span 2000, lower limit 0, target -1500 and drag 700, the
// sum -800 exceeds -1000, so the drag becomes 500.
void PanBandScope::clampDrag()
{
    if (m_ddsTarget + m_ddsDrag > -(m_span / 2 + m_lowerLimit))
        m_ddsDrag = -(m_span / 2 + m_lowerLimit) - m_ddsTarget;
    else if (m_ddsTarget + m_ddsDrag < m_span / 2 - m_upperLimit)
        m_ddsDrag = m_span / 2 - m_upperLimit - m_ddsTarget;
}

void PanBandScope::mousePressEvent(QMouseEvent* event)
{
    // A second button pressed during a drag must not replace the anchor or the picked object, as
    // the running drag is measured from them.
    if (m_dragMode != 0)
        return;
    m_pressGlobalPos = event->globalPos();
    m_pressPos = rounded(event->localPos());
    // The pointer is where the press is; pick there, so a press that
    // arrives before any repaint at that place still finds its object.
    m_mousePos = m_pressPos;
    m_objectUnderCursor = numObject(m_mousePos);
    m_pressedObject = m_objectUnderCursor;
    // This is the set of held buttons, not the one that caused the event, so with several down
    // left wins over right, and right over middle.
    const Qt::MouseButtons held = event->buttons();
    int button = -1;
    if (held & Qt::LeftButton)
        button = 0;
    else if (held & Qt::RightButton)
        button = 1;
    else if (held & Qt::MiddleButton)
        button = 2;
    if (button < 0) {
        QOpenGLWidget::mousePressEvent(event);
        return;
    }
    int column = -1;
    switch (m_pressedObject) {
    case Axis: column = 0; break;
    case DbmStrip: column = 1; break;
    case Spectrum:
    case Waterfall: column = 2; break;
    case ZoomMarker: column = 3; break;
    default: break;
    }
    if (column >= 0) {
        const bool area = column == 2;
        if (button == 1 && area && m_lockDds) {
            // A locked window refuses the frequency drag.
        } else {
            m_dragMode = dragModes[button][column];
        }
        if (button == 0 && area) {
            // Tuning also stops a running flick. The index splits into a pair, so receiver 3 is
            // sent as 1 and 1, and the frequency is sent as a tenth of the internal value.
            m_flickSpeed = 0;
            const qint64 f = freqAtColumn(m_mousePos.x());
            emit changedVfo(quint32(m_currentReceiver / 2), quint32(m_currentReceiver % 2), double(f) / 10.0);
        } else if (button == 1 && area && !m_lockDds) {
            if (m_moveEnabled) {
                // Start sample for the flick speed; mouseReleaseEvent applies the same formula at
                // the release point.
                m_pressValue = m_ddsCurrent + m_span * m_pressPos.x() / m_viewWidth - m_span / 2;
                m_pressTime = m_clockRestart();
                m_flickSpeed = 0;
                m_ddsDrag = qint64(double(m_span) * ((m_mousePos.x() - m_pressPos.x()) / m_zoomResidual) /
                                   m_viewWidth);
                m_ddsTarget = snapToStep(m_ddsTarget);
                m_ddsDrag = snapToStep(m_ddsDrag);
                clampDrag();
                m_ddsCurrent = m_ddsTarget + m_ddsDrag;
            }
        } else if (button == 2 && column == 0) {
            // The offset is taken from the old marker column, then half the current step is
            // subtracted. With the marker at 0, width 1000, span 2000, residual 1 and step 100, a
            // click at column 750 gives 500 - 50 = 450. Target and position are set together, so
            // the drag has to be zero.
            m_zoomPosTarget = m_zoomPos =
                m_zoomPos + qint64(std::floor((m_mousePos.x() - markerX()) * double(m_span) / m_viewWidth /
                                              m_zoomResidual)) -
                m_stepList[size_t(m_stepIndex)] / 2;
            m_zoomPosDrag = 0;
        } else if (button == 2 && area) {
            if (getAvalibleReceivers() >= 2)
                m_currentReceiver = getNextReceiver();
            else
                m_cursorMode = (m_cursorMode + 1) % 4;
        }
    }
    m_dirty = true;
    QOpenGLWidget::mousePressEvent(event);
}

void PanBandScope::mouseMoveEvent(QMouseEvent* event)
{
    m_mousePos = rounded(event->localPos());
    // Follows the hovered object only while idle. During a drag the object picked at the press
    // stays in charge, even when the pointer crosses into another area.
    if (m_dragMode == 0)
        m_pressedObject = m_objectUnderCursor;
    const Qt::MouseButtons held = event->buttons();
    if (held & Qt::LeftButton) {
        switch (m_pressedObject) {
        case Axis: {
            // A drag step and a release both leave m_rulePos equal to base plus drag, so a smaller
            // value was set elsewhere and becomes the new base.
            if (m_rulePos < m_ruleBase + m_ruleDrag)
                m_ruleBase = m_rulePos;
            qint64 drag = m_mousePos.y() - m_pressPos.y();
            // The inner max keeps the upper bound from falling under the lower one in a short
            // view, which std::clamp requires. With base 200 and axis height 30, a drag of -190 is
            // cut to -160, leaving the divider at 40.
            drag = std::clamp<qint64>(m_ruleBase + drag, m_axisHeight + 10, std::max<qint64>(m_viewHeight, m_axisHeight + 10)) -
                   m_ruleBase;
            m_ruleDrag = drag;
            m_rulePos = m_ruleBase + m_ruleDrag;
            updateDbmStep();
            break;
        }
        case DbmStrip: {
            const double d = m_mousePos.y() - m_pressPos.y();
            const double area = std::max<double>(1.0, double(m_rulePos - m_axisHeight));
            float& target = m_txActive ? m_dbmOffsetTargetTx : m_dbmOffsetTarget;
            float& drag = m_txActive ? m_dbmOffsetDragTx : m_dbmOffsetDrag;
            float& current = m_txActive ? m_dbmOffsetTx : m_dbmOffset;
            const float scale = m_txActive ? m_dbmScaleTargetTx : m_dbmScaleTarget;
            // Dragging over the full spectrum height shifts the levels by one whole scale, upwards
            // being positive: scale 100, height 400 and 40 pixels up give +10. The resulting
            // offset stays within 0 to 220.
            drag = std::clamp(float(-d * scale / area), -target, 220.0f - target);
            current = target + drag;
            break;
        }
        case ZoomMarker: {
            // Holds the pointer on the row of the press, so only sideways movement counts.
            QCursor::setPos(event->globalPos().x(), m_pressGlobalPos.y());
            qint64 drag = qint64(m_mousePos.x() - m_pressPos.x()) * m_span / m_viewWidth;
            drag = std::clamp(m_zoomPosTarget + drag, -m_span / 2, m_span / 2) - m_zoomPosTarget;
            m_zoomPosDrag = drag;
            m_zoomPos = m_zoomPosTarget + m_zoomPosDrag;
            break;
        }
        default: break;
        }
    } else if (held & Qt::RightButton) {
        switch (m_pressedObject) {
        case Axis: {
            QCursor::setPos(event->globalPos().x(), m_pressGlobalPos.y());
            const double d = std::abs(m_mousePos.x() - m_pressPos.x());
            // The change grows faster than the distance: 100 pixels give about 15.6, while 0 or 1
            // pixel gives the minimum of 1.1. Flooring the logarithm's argument at 1 keeps that
            // term from going negative.
            float drag = float(std::pow(std::max(d, 0.1), 1.2) * std::log(std::max(d, 1.0)) / 80.0 + 1.1);
            if (m_mousePos.x() < m_pressPos.x())
                drag = -drag;
            drag = std::clamp(m_zoomTarget + drag, 1.0f, 8190.0f) - m_zoomTarget;
            m_zoomDrag = drag;
            const float total = m_zoomTarget + m_zoomDrag;
            // Halving brings the zoom into the range 1 to just under 2, leaving the part that is
            // not a power of two. A total of 12 goes through 6 and 3 to 1.5.
            float residual = total;
            while (residual >= 2.0f)
                residual *= 0.5f;
            m_zoomResidual = residual;
            updateDdsGridStep();
            applyZoom(total);
            break;
        }
        case DbmStrip: {
            float& target = m_txActive ? m_dbmScaleTargetTx : m_dbmScaleTarget;
            float& drag = m_txActive ? m_dbmScaleDragTx : m_dbmScaleDrag;
            float& current = m_txActive ? m_dbmScaleTx : m_dbmScale;
            // Five pixels change the scale by 1, downwards increasing it, and the result stays
            // within 30 to 200.
            drag = std::clamp(float(m_mousePos.y() - m_pressPos.y()) / 5.0f, 30.0f - target, 200.0f - target);
            current = target + drag;
            updateDbmStep();
            break;
        }
        case Spectrum:
        case Waterfall: {
            // Branches here go by object, not by drag mode, so the lock refused at the press has
            // to be checked again.
            if (m_lockDds)
                return;
            const int x = roundHalfUp(event->localPos().x());
            // Moves the drag into the target without shifting the window: target -10000 with drag
            // 300 becomes -9700 with drag 0. This is needed because m_pressPos has just changed
            // and the next drag is measured from there.
            auto fold = [this] {
                m_ddsTarget += m_ddsDrag;
                m_ddsDrag = 0;
                m_ddsCurrent = m_ddsTarget;
            };
            if (x >= m_viewWidth - 1) {
                QCursor::setPos(event->globalPos().x() - m_viewWidth, event->globalPos().y());
                m_pressPos.setX(2);
                fold();
                return;
            }
            if (x <= 0) {
                QCursor::setPos(event->globalPos().x() + m_viewWidth, event->globalPos().y());
                m_pressPos.setX(m_viewWidth);
                fold();
                return;
            }
            m_ddsDrag = qint64(double(m_span) * ((x - m_pressPos.x()) / m_zoomResidual) / m_viewWidth);
            m_ddsTarget = snapToStep(m_ddsTarget);
            m_ddsDrag = snapToStep(m_ddsDrag);
            // Clamping follows the snapping, so the limits have the last word over the step.
            clampDrag();
            m_ddsCurrent = m_ddsTarget + m_ddsDrag;
            break;
        }
        default: break;
        }
    }
    m_dirty = true;
    QOpenGLWidget::mouseMoveEvent(event);
}

void PanBandScope::mouseReleaseEvent(QMouseEvent* event)
{
    // Must run before m_dragMode is cleared. The difference of the two samples contains both the
    // window's scroll and the pointer's travel. A difference of 6000 over 100 clock units at
    // residual 1.5 gives 400; a drag longer than 300 units or a speed under 10 starts no flick.
    if (m_moveEnabled && m_dragMode == 22) {
        const int x = roundHalfUp(event->localPos().x());
        m_releaseValue = m_ddsCurrent + m_span * x / m_viewWidth - m_span / 2;
        m_releaseTime = m_clockRead();
        const double elapsed = m_releaseTime - m_pressTime;
        qint64 speed = elapsed > 0.0 ? qint64(double(m_releaseValue - m_pressValue) / elapsed * 10.0 /
                                              double(m_zoomResidual))
                                     : 0;
        if (elapsed > 300.0 || std::abs(speed) < 10)
            speed = 0;
        m_flickSpeed = speed;
    }
    m_dragMode = 0;
    // Each drag is folded into its base or target, so the sums, and with them the displayed
    // values, do not jump. Parts that were not dragged add zero.
    m_ruleBase += m_ruleDrag;
    m_ruleDrag = 0;
    m_dbmOffsetTarget += m_dbmOffsetDrag;
    m_dbmOffsetDrag = 0;
    m_dbmScaleTarget += m_dbmScaleDrag;
    m_dbmScaleDrag = 0;
    m_dbmOffsetTargetTx += m_dbmOffsetDragTx;
    m_dbmOffsetDragTx = 0;
    m_dbmScaleTargetTx += m_dbmScaleDragTx;
    m_dbmScaleDragTx = 0;
    m_ddsTarget += m_ddsDrag;
    m_ddsDrag = 0;
    m_zoomPosTarget += m_zoomPosDrag;
    m_zoomPosDrag = 0;
    m_zoomTarget += m_zoomDrag;
    m_zoomDrag = 0;
    m_dirty = true;
    QOpenGLWidget::mouseReleaseEvent(event);
}

void PanBandScope::enterEvent(QEvent* event)
{
    if (m_dragMode == 0) {
        m_mouseInside = true;
        m_dirty = true;
    }
    QOpenGLWidget::enterEvent(event);
}

void PanBandScope::leaveEvent(QEvent* event)
{
    // Leaving during a drag keeps the picked object, so the drag goes on outside the view.
    if (m_dragMode == 0) {
        m_mouseInside = false;
        m_objectUnderCursor = m_pressedObject = 0;
        m_dirty = true;
    }
    QOpenGLWidget::leaveEvent(event);
}

void PanBandScope::wheelEvent(QWheelEvent* event)
{
    m_dirty = true;
    QOpenGLWidget::wheelEvent(event);
}
