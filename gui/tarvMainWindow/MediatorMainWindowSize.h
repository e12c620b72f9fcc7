#pragma once

#include <QObject>

// Turns the main window's layout facts into the minimum width of the window
// and of one transceiver column (pixels).
class MediatorMainWindowSize : public QObject
{
    Q_OBJECT
public:
    explicit MediatorMainWindowSize(QObject* parent = nullptr);

    bool remote() const { return m_remote; }
    bool highDpi() const { return m_highDpi; }
    bool rx2Visible() const { return m_rx2Visible; }
    bool rx2HorizontalView() const { return m_rx2HorizontalView; }
    bool txAvalible() const { return m_txAvalible; }
    bool antSwitcher() const { return m_antSwitcher; }
    bool atu() const { return m_atu; }
    bool tz5Gui() const { return m_tz5Gui; }
    int minimumWidth() const { return m_minimumWidth; }
    int minimumRxWidth() const { return m_minimumRxWidth; }
    // The second receiver shows beside the first: asked for, shown, and the
    // two columns fit the screen's width (setRoomWidth).
    bool sideBySide() const { return m_sideBySide; }

public slots:
    void setRemote(bool value);
    void setHighDpi(bool value);
    void setRx2Visible(bool value);
    void setRx2HorizontalView(bool value);
    void setTxAvalible(bool value);
    void setAntSwitcher(bool value);
    void setAtu(bool value);
    void setTZ5(bool value);
    void setTZ5Gui(bool value);
    // Accepted and ignored: the widths do not depend on the current width.
    void setWidth(int width);
    // The width the window's screen has for it; 0 or less: no limit.
    void setRoomWidth(int width);

signals:
    void remoteChanged(bool value);
    void highDpiChanged(bool value);
    void rx2VisibleChanged(bool value);
    void rx2HorizontalViewChanged(bool value);
    void txAvalibleChanged(bool value);
    void antSwitcherChanged(bool value);
    void atuChanged(bool value);
    void minimumWidthChanged(int width);
    void minimumRxWidthChanged(int width);
    void sideBySideChanged(bool on);

private:
    void update();
    void widths(bool both, int& rx, int& window) const;

    bool m_remote = false;
    bool m_highDpi = false;
    bool m_rx2Visible = false;
    bool m_rx2HorizontalView = false;
    int m_minimumWidth = 860;
    int m_minimumRxWidth = 860;
    bool m_txAvalible = false;
    bool m_antSwitcher = false;
    bool m_atu = false;
    bool m_tz5 = false;
    bool m_tz5Gui = false;
    bool m_sideBySide = false;
    int m_roomWidth = 2147483647;
};
