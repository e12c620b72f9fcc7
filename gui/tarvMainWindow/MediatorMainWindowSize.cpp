/*
 * Recomputes the minimum widths whenever a layout fact changes. Each setter stores its value and
 * calls update(), which asks widths() for the sizes and emits signals only for results that
 * differ. widths() is a pure lookup on the flags, while update() decides whether two columns fit.
 */
#include "MediatorMainWindowSize.h"

#include <climits>

MediatorMainWindowSize::MediatorMainWindowSize(QObject* parent) : QObject(parent)
{
    // With the default flags this lowers both widths from 860 to 800. Nothing can be connected
    // yet, so users must read the starting values through the getters.
    update();
}

// Each generated setter emits its own signal before update(), so listeners hear of the flag before
// any width change that follows from it.
#define TARVOS_SIZE_SETTER(setter, member, signal) \
    void MediatorMainWindowSize::setter(bool value) \
    {                                               \
        if (value == member)                        \
            return;                                 \
        member = value;                             \
        emit signal(value);                         \
        update();                                   \
    }

TARVOS_SIZE_SETTER(setRemote, m_remote, remoteChanged)
TARVOS_SIZE_SETTER(setHighDpi, m_highDpi, highDpiChanged)
TARVOS_SIZE_SETTER(setRx2Visible, m_rx2Visible, rx2VisibleChanged)
TARVOS_SIZE_SETTER(setRx2HorizontalView, m_rx2HorizontalView, rx2HorizontalViewChanged)
TARVOS_SIZE_SETTER(setTxAvalible, m_txAvalible, txAvalibleChanged)
TARVOS_SIZE_SETTER(setAntSwitcher, m_antSwitcher, antSwitcherChanged)
TARVOS_SIZE_SETTER(setAtu, m_atu, atuChanged)

#undef TARVOS_SIZE_SETTER

void MediatorMainWindowSize::setTZ5(bool value)
{
    if (value == m_tz5)
        return;
    m_tz5 = value;
    update();
}

void MediatorMainWindowSize::setTZ5Gui(bool value)
{
    if (value == m_tz5Gui)
        return;
    m_tz5Gui = value;
    update();
}

void MediatorMainWindowSize::setWidth(int width)
{
    Q_UNUSED(width)
}

void MediatorMainWindowSize::update()
{
    // Side by side only where the screen has room for both columns; on a
    // narrower one the second receiver goes below the first.
    int rx = 0;
    int window = 0;
    // Tries the two-column size first. With 1600 needed and a room of 1400, the widths are looked
    // up again for one column.
    widths(m_rx2Visible && m_rx2HorizontalView, rx, window);
    const bool sideBySide = m_rx2Visible && m_rx2HorizontalView && window <= m_roomWidth;
    if (!sideBySide)
        widths(false, rx, window);
    // Announced before the widths are stored, so a slot reading minimumWidth() at this moment
    // still gets the previous value.
    if (sideBySide != m_sideBySide) {
        m_sideBySide = sideBySide;
        emit sideBySideChanged(sideBySide);
    }
    if (rx != m_minimumRxWidth) {
        m_minimumRxWidth = rx;
        emit minimumRxWidthChanged(rx);
    }
    if (window != m_minimumWidth) {
        m_minimumWidth = window;
        emit minimumWidthChanged(window);
    }
}

void MediatorMainWindowSize::setRoomWidth(int width)
{
    // INT_MAX makes the room test in update() pass for every window width.
    width = width > 0 ? width : INT_MAX;
    if (width == m_roomWidth)
        return;
    m_roomWidth = width;
    update();
}

void MediatorMainWindowSize::widths(bool both, int& rx, int& window) const
{
    if (!m_highDpi) {
        if (m_remote) {
            rx = window = 860;
        } else if (!m_txAvalible || both) {
            rx = 800;
            window = both ? 1600 : 800;
        } else {
            rx = 860;
            // The fixed 1250 ignores m_atu. Otherwise the extras add up: 946 + 154 = 1100 with
            // both.
            if (m_tz5 && m_tz5Gui)
                window = 1250;
            else
                window = (m_atu ? 946 : 860) + (m_tz5 ? 154 : 0);
        }
    } else {
        if (m_remote) {
            rx = window = m_txAvalible ? 1450 : 1380;
        } else {
            rx = 1200;
            if (both)
                window = 2400;
            else if (!m_txAvalible)
                window = 1200;
            else
                window = (m_tz5 && m_tz5Gui) ? 1250 : (m_tz5 ? 1394 : 1200);
            // Added to two columns as well, 2400 + 125 = 2525, but left out when transmitting is
            // not available. The column width rx stays 1200.
            if (m_txAvalible)
                window += m_atu ? 125 : 0;
        }
    }
}
