/*
 * Tells whether a QOpenGLWidget got its context, covers it with a text label if not, and holds
 * back its resizes until a later check() succeeds. check() sets m_failed, and eventFilter() acts
 * on it.
 */
#include "GLViewCheck.h"

#include <QEvent>
#include <QLabel>
#include <QOpenGLWidget>
#include <QWindow>

GLViewCheck::GLViewCheck(QOpenGLWidget* view, const QString& what)
    : QObject(view)
    , m_view(view)
    , m_what(what)
{
    view->installEventFilter(this);
}

bool GLViewCheck::check()
{
    if (m_view->isValid()) {
        m_failed = false;
        if (m_notice)
            m_notice->hide();
        return true;
    }
    // Qt tries when the view is shown with a size in a window of its own.
    const QWidget* top = m_view->window();
    // Without a size, a native window and visibility there was no attempt to judge, so the last
    // verdict stands: true at first, false after a failure.
    if (m_view->size().isEmpty() || !top || !top->windowHandle() || !m_view->isVisible())
        return !m_failed;
    m_failed = true;
    if (!m_told) {
        m_told = true;
        qWarning("The %s has no OpenGL context (none could be made on this display): it shows no picture "
                 "until it is shown again on a display with OpenGL",
                 qPrintable(m_what));
    }
    if (!m_notice) {
        m_notice = new QLabel(m_view);
        m_notice->setObjectName(QStringLiteral("GLViewNotice"));
        m_notice->setAlignment(Qt::AlignCenter);
        m_notice->setWordWrap(true);
        m_notice->setAutoFillBackground(true);
    }
    m_notice->setText(tr("The %1 needs OpenGL, which this display does not offer.").arg(m_what));
    m_notice->setGeometry(m_view->rect());
    m_notice->show();
    m_notice->raise();
    return false;
}

bool GLViewCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view || event->type() != QEvent::Resize || !m_failed)
        return QObject::eventFilter(watched, event);
    if (m_notice)
        m_notice->setGeometry(m_view->rect());
    // True ends the event here, so the view's own resize handling does not run.
    return true;
}
