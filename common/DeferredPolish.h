#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QPointer>
#include <QVector>

class QWidget;

// Qt polishes every new widget at the next pass of the event loop (each
// widget asks for it when it is made), under the application's style sheet
// some 30 microseconds a widget. A start-up makes windows that stay hidden
// until asked for, the options window's 2000 widgets among them; while a
// DeferredPolish exists, the widgets of such a window whose window itself is
// not polished yet are left unpolished by that pass. The first time the
// window is polished (as it is shown, grabbed or sized), it is polished and
// then every widget in it, parents before children, before it is laid out
// for the show: as the pass would have done, later.
//
// A change of the application's style (a new style sheet put in force)
// sends every widget a style change event, which for many widgets means
// work on their hidden parts (a combo box makes its popup list for it).
// While a DeferredPolish exists, such events for the widgets of a window
// still waiting are held back too, one per widget, and reach them in the
// order they came when the window is first polished, just before its
// polish: the widgets are in the state the change would have left them in
// before anything looks at them. Start-up applies its style sheet once the
// main window is built, with the other windows waiting so.
class DeferredPolish : public QObject
{
public:
    // Defers the windows hidden now: top-level windows (plain, dialog or
    // tool) that are not shown and not polished, but for shownNext, which
    // is about to be shown.
    explicit DeferredPolish(const QWidget* shownNext = nullptr);
    ~DeferredPolish() override;

    // The windows whose polish waits.
    int windowsDeferred() const;
    // Whether window is one of them, still waiting.
    bool defers(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVector<QPointer<QWidget>> m_windows;
};

// While a PolishHold exists, widgets inside a window (not windows
// themselves) are left unpolished when something polishes them: showing a
// widget or asking it for its size hint does, so building a window polishes
// most of its widgets on the way. Start-up builds its main window so, before
// its style sheet is in force; each such widget would be polished under the
// plain style and then unpolished and polished again by the sheet's pass,
// and a widget with a sheet of its own would send the change through its
// children once more. Held, they are polished once, after the pass.
//
// release() ends the hold: the widgets held are polished then, parents
// before children, but those in a window a DeferredPolish waits for, which
// are polished with their window.
class PolishHold : public QObject
{
public:
    PolishHold();
    ~PolishHold() override;

    // The widgets held so far (still there, not polished).
    int held() const;
    void release(const DeferredPolish* deferred = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool holds(QWidget* widget) const;

    QHash<QWidget*, QPointer<QWidget>> m_held;
    // Style changes for held widgets, kept until they are polished.
    QVector<QPointer<QWidget>> m_styleChanged;
    QSet<QWidget*> m_styleChangeHeld;
    bool m_holding = true;
};
