#pragma once

#include <QDockWidget>
#include <QPointer>

class QWindow;

// A dock widget that tells when the user closes it.
//
// Floating, it is mapped only while the window it belongs to is on the
// screen. A floating dock tells the window manager that it belongs to that
// window (its transient-for hint) when it is mapped; mapped before the
// window (as a start that restores a floating dock would) or left from a
// native window that was made again (a change of the window's flags), the
// hint names a window the manager does not know: it then stacks the dock as
// a window of its own, and a full-screen or raised window covers it. Such a
// dock waits for its window to be exposed, or is mapped again then.
class TarvDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit TarvDockWidget(const QString& title, QWidget* parent = nullptr,
                            Qt::WindowFlags flags = Qt::WindowFlags());
    explicit TarvDockWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setVisible(bool visible) override;
    // Asked to be shown floating, waiting for its window to be on the screen.
    bool isHeld() const { return m_held; }

signals:
    // Sent from the close event, before the dock closes; never from hide().
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The top-level window the dock belongs to (the main window, or a
    // receiver's own), or null when it has none.
    QWidget* owner() const;
    bool ownerExposed() const;
    WId ownerId() const;
    void watchOwner();
    void ownerExposedAgain();

    bool m_held = false;
    // The native window of its owner that the dock was mapped for.
    WId m_mappedFor = 0;
    QPointer<QWidget> m_ownerWidget;
    QPointer<QWindow> m_ownerWindow;
};
