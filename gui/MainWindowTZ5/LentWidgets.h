#pragma once

#include <QLayout>
#include <QList>
#include <QPointer>
#include <QWidget>

// The widgets another part of the program lends a window to show (a
// panorama, a table, a dock's content, a dock): placing them in the window
// makes them its Qt children, yet they are never the window's to delete.
// take() notes where a widget came from before the window places it;
// giveBack() hands every widget still inside the window back to the parent
// it had, at its old place in that parent's layout when it had one (and
// shown again if it was shown there), or without a parent when that one is
// gone. A widget the lender has taken back in the meantime, or deleted, is
// left alone. GUI thread only.
class LentWidgets
{
public:
    explicit LentWidgets(QWidget* host) : m_host(host) {}

    // Call before placing `widget` in the host; nothing for a null widget,
    // one already on loan here, or one of the host's own.
    void take(QWidget* widget);
    void giveBack();

private:
    struct Loan
    {
        QPointer<QWidget> widget;
        QPointer<QWidget> parent;
        bool shown = false;
        // Where it sat in its parent's layout: a grid cell or a box index.
        bool inGrid = false;
        bool inBox = false;
        int row = 0, column = 0, rowSpan = 1, columnSpan = 1, index = 0;
        QPointer<QLayout> layout;
    };

    QWidget* m_host;
    QList<Loan> m_loans;
};
