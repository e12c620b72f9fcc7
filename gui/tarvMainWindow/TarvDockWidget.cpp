#include "TarvDockWidget.h"

#include <QEvent>
#include <QWindow>

TarvDockWidget::TarvDockWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
}

TarvDockWidget::TarvDockWidget(QWidget* parent, Qt::WindowFlags flags) : QDockWidget(parent, flags) {}

void TarvDockWidget::closeEvent(QCloseEvent* event)
{
    emit closed();
    QDockWidget::closeEvent(event);
}

QWidget* TarvDockWidget::owner() const
{
    QWidget* parent = parentWidget();
    return parent ? parent->window() : nullptr;
}

bool TarvDockWidget::ownerExposed() const
{
    const QWidget* top = owner();
    return top && top->windowHandle() && top->windowHandle()->isExposed();
}

WId TarvDockWidget::ownerId() const
{
    const QWidget* top = owner();
    return top && top->windowHandle() ? top->windowHandle()->winId() : 0;
}

void TarvDockWidget::setVisible(bool visible)
{
    if (visible && isFloating() && isHidden() && owner() && !ownerExposed()) {
        m_held = true;
        watchOwner();
        return;
    }
    m_held = false;
    QDockWidget::setVisible(visible);
    if (visible && isFloating() && owner()) {
        m_mappedFor = ownerId();
        watchOwner();
    }
}

void TarvDockWidget::watchOwner()
{
    QWidget* top = owner();
    if (m_ownerWidget != top) {
        if (m_ownerWidget)
            m_ownerWidget->removeEventFilter(this);
        m_ownerWidget = top;
        // Its native window is made (again) when it is shown.
        top->installEventFilter(this);
    }
    QWindow* handle = top->windowHandle();
    if (m_ownerWindow != handle) {
        if (m_ownerWindow)
            m_ownerWindow->removeEventFilter(this);
        m_ownerWindow = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

void TarvDockWidget::ownerExposedAgain()
{
    if (!ownerExposed())
        return;
    // Shown for another native window of its owner: mapped again for this one.
    const bool again = !m_held && isFloating() && isVisible() && m_mappedFor != ownerId();
    if (!m_held && !again)
        return;
    // Where it was: a window manager puts a newly mapped window by rules of
    // its own (beside a window that fills the screen, in the corner).
    const QRect was = geometry();
    if (again)
        QDockWidget::setVisible(false);
    m_held = false;
    QDockWidget::setVisible(true);
    if (QWindow* handle = windowHandle())
        handle->setGeometry(was);
    m_mappedFor = ownerId();
}

bool TarvDockWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ownerWidget && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange))
        watchOwner();
    // Exposed, the window has been mapped and so taken by the window
    // manager: the dock is mapped as its transient (once the exposure has
    // been handled).
    if (watched == m_ownerWindow && event->type() == QEvent::Expose && (m_held || isFloating()))
        QMetaObject::invokeMethod(this, &TarvDockWidget::ownerExposedAgain, Qt::QueuedConnection);
    return QDockWidget::eventFilter(watched, event);
}
