#include "DeferredPolish.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QVector>
#include <QWidget>

namespace {

// Polishes a deferred window and then the widgets in it, when the window is
// first polished; the style changes held back for its widgets reach them
// first, in the order they came. One object for the process; it outlives
// every deferral.
class PolishWhenPolished : public QObject
{
public:
    void holdStyleChange(QWidget* window, QWidget* widget)
    {
        auto it = m_styleChanged.find(window);
        if (it == m_styleChanged.end()) {
            it = m_styleChanged.insert(window, {});
            connect(window, &QObject::destroyed, this, [this, window] { m_styleChanged.remove(window); });
        }
        // One change is as good as several: a widget takes the style in
        // force when it gets the event.
        for (const QPointer<QWidget>& w : qAsConst(*it))
            if (w.data() == widget)
                return;
        it->append(widget);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        window->removeEventFilter(this);
        const QVector<QPointer<QWidget>> changed = m_styleChanged.take(window);
        disconnect(window, &QObject::destroyed, this, nullptr);
        for (const QPointer<QWidget>& w : changed) {
            if (!w)
                continue;
            QEvent change(QEvent::StyleChange);
            QCoreApplication::sendEvent(w, &change);
        }
        QEvent polish(QEvent::Polish);
        QCoreApplication::sendEvent(window, &polish);
        // Parents come before their children in the list.
        const QList<QWidget*> widgets = window->findChildren<QWidget*>();
        for (QWidget* w : widgets)
            if (w->window() == window)
                w->ensurePolished();
        return true;
    }

private:
    QHash<QWidget*, QVector<QPointer<QWidget>>> m_styleChanged;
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

DeferredPolish::DeferredPolish(const QWidget* shownNext)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w == shownNext || !deferrable(w))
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
    const QEvent::Type type = event->type();
    if ((type != QEvent::PolishRequest && type != QEvent::StyleChange) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* window = widget->window();
    if (window->testAttribute(Qt::WA_WState_Polished) || window->isVisible())
        return false;
    // A window still waiting has the filter above on it.
    for (const QPointer<QWidget>& w : m_windows) {
        if (w.data() != window)
            continue;
        if (type == QEvent::StyleChange)
            polishWhenPolished()->holdStyleChange(window, widget);
        return true;
    }
    return false;
}
