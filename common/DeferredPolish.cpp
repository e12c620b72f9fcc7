#include "DeferredPolish.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <utility>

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
            connect(window, &QObject::destroyed, this, [this, window] {
                m_styleChanged.remove(window);
                m_changeHeld.remove(window);
            });
        }
        // One change is as good as several: a widget takes the style in
        // force when it gets the event. (One made where a deleted one was
        // is another widget.)
        QHash<QWidget*, int>& held = m_changeHeld[window];
        const auto at = held.constFind(widget);
        if (at != held.constEnd() && it->at(*at).data() == widget)
            return;
        held.insert(widget, it->size());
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
        m_changeHeld.remove(window);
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
        for (QWidget* w : widgets) {
            if (w->window() != window)
                continue;
            w->ensurePolished();
            // One whose polish a PolishHold kept back counts as polished
            // for ensurePolished(), but is not.
            if (!w->testAttribute(Qt::WA_WState_Polished))
                QCoreApplication::sendEvent(w, &polish);
        }
        return true;
    }

private:
    QHash<QWidget*, QVector<QPointer<QWidget>>> m_styleChanged;
    // Where each widget's change is in the window's list.
    QHash<QWidget*, QHash<QWidget*, int>> m_changeHeld;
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

bool DeferredPolish::defers(const QWidget* window) const
{
    if (!window || window->testAttribute(Qt::WA_WState_Polished))
        return false;
    for (const QPointer<QWidget>& w : m_windows)
        if (w.data() == window)
            return true;
    return false;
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

PolishHold::PolishHold()
{
    qApp->installEventFilter(this);
}

PolishHold::~PolishHold()
{
    if (m_holding && qApp)
        qApp->removeEventFilter(this);
}

bool PolishHold::holds(QWidget* widget) const
{
    const auto it = m_held.constFind(widget);
    // A widget deleted meanwhile, or another one made at its address, is
    // not held.
    return it != m_held.constEnd() && it->data() == widget && !widget->testAttribute(Qt::WA_WState_Polished);
}

int PolishHold::held() const
{
    int count = 0;
    for (auto it = m_held.constBegin(); it != m_held.constEnd(); ++it)
        if (it.value() && !it.value()->testAttribute(Qt::WA_WState_Polished))
            ++count;
    return count;
}

void PolishHold::release(const DeferredPolish* deferred)
{
    if (!m_holding)
        return;
    m_holding = false;
    qApp->removeEventFilter(this);
    // Window by window, each one's widgets in the order findChildren()
    // gives: parents before children.
    QEvent polish(QEvent::Polish);
    if (!m_held.isEmpty()) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (deferred && deferred->defers(window))
                continue;
            const QList<QWidget*> widgets = window->findChildren<QWidget*>();
            for (QWidget* w : widgets) {
                if (w->window() == window && holds(w))
                    QCoreApplication::sendEvent(w, &polish);
            }
        }
    }
    m_held.clear();
    // Then the style changes that came meanwhile, as a widget polished
    // before them would have had them.
    const QVector<QPointer<QWidget>> changed = std::exchange(m_styleChanged, {});
    for (const QPointer<QWidget>& w : changed) {
        if (!w)
            continue;
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(w, &change);
    }
}

bool PolishHold::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Polish && type != QEvent::StyleChange) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::StyleChange) {
        // Held until the widget is polished; one is as good as several.
        if (!holds(widget) || m_styleChangeHeld.contains(widget))
            return false;
        m_styleChangeHeld.insert(widget);
        m_styleChanged.append(widget);
        return true;
    }
    if (widget->isWindow())
        return false;
    m_held.insert(widget, widget);
    return true;
}
