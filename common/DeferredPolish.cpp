#include "DeferredPolish.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Polishes a deferred window and then the widgets in it, when the window is
// first polished. One object for the process; it outlives every deferral.
class PolishWhenPolished : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        window->removeEventFilter(this);
        QEvent polish(QEvent::Polish);
        QCoreApplication::sendEvent(window, &polish);
        // Parents come before their children in the list.
        const QList<QWidget*> widgets = window->findChildren<QWidget*>();
        for (QWidget* w : widgets)
            if (w->window() == window)
                w->ensurePolished();
        return true;
    }
};

PolishWhenPolished* polishWhenPolished()
{
    static PolishWhenPolished filter;
    return &filter;
}

bool deferrable(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) && !w->isVisible() &&
           !w->testAttribute(Qt::WA_WState_Polished);
}

} // namespace

DeferredPolish::DeferredPolish()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (!deferrable(w))
            continue;
        m_windows.append(w);
        w->installEventFilter(polishWhenPolished());
    }
    qApp->installEventFilter(this);
}

DeferredPolish::~DeferredPolish()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

int DeferredPolish::windowsDeferred() const
{
    return m_windows.size();
}

bool DeferredPolish::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::PolishRequest || !watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    if (window->testAttribute(Qt::WA_WState_Polished) || window->isVisible())
        return false;
    // A window still waiting has the filter above on it.
    for (const QPointer<QWidget>& w : m_windows)
        if (w.data() == window)
            return true;
    return false;
}
