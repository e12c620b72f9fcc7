#include "LentWidgets.h"

#include <QBoxLayout>
#include <QDockWidget>
#include <QGridLayout>
#include <QMainWindow>

namespace {

// The layout, at any depth below `layout`, that holds `widget` directly.
QLayout* holding(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* inner = holding(layout->itemAt(i)->layout(), widget))
            return inner;
    }
    return nullptr;
}

} // namespace

void LentWidgets::take(QWidget* widget)
{
    if (!widget)
        return;
    bool insideLoan = false;
    for (int i = m_loans.size() - 1; i >= 0; --i) {
        QWidget* lent = m_loans.at(i).widget;
        if (lent == widget && m_host->isAncestorOf(widget))
            return; // still here on the first loan
        if (!lent || lent == widget)
            m_loans.removeAt(i);
        else if (lent->isAncestorOf(widget))
            insideLoan = true;
    }
    // Inside the host only as part of something lent (a panorama taken out
    // of the container it came in): it goes back there first. Anything else
    // inside the host is the host's own.
    if (m_host->isAncestorOf(widget) && !insideLoan)
        return;
    Loan loan;
    loan.widget = widget;
    loan.parent = widget->parentWidget();
    loan.shown = !widget->isHidden();
    QLayout* layout = loan.parent ? holding(loan.parent->layout(), widget) : nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        loan.inGrid = true;
        grid->getItemPosition(grid->indexOf(widget), &loan.row, &loan.column, &loan.rowSpan, &loan.columnSpan);
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        loan.inBox = true;
        loan.index = box->indexOf(widget);
    }
    loan.layout = layout;
    m_loans.append(loan);
}

void LentWidgets::giveBack()
{
    for (int i = m_loans.size() - 1; i >= 0; --i) {
        const Loan& loan = m_loans.at(i);
        QWidget* widget = loan.widget;
        if (!widget || !m_host->isAncestorOf(widget))
            continue;
        // A dock leaves its main window's layout, a dock's content its dock.
        auto* dock = qobject_cast<QDockWidget*>(widget);
        if (auto* window = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr)
            window->removeDockWidget(dock);
        auto* holder = qobject_cast<QDockWidget*>(widget->parentWidget());
        if (holder && holder->widget() == widget)
            holder->setWidget(nullptr);
        widget->setParent(loan.parent);
        if (!loan.parent || !loan.layout)
            continue;
        if (auto* grid = qobject_cast<QGridLayout*>(loan.layout.data()); grid && loan.inGrid)
            grid->addWidget(widget, loan.row, loan.column, loan.rowSpan, loan.columnSpan);
        else if (auto* box = qobject_cast<QBoxLayout*>(loan.layout.data()); box && loan.inBox)
            box->insertWidget(qMin(loan.index, box->count()), widget);
        else
            continue;
        if (loan.shown)
            widget->show();
    }
    m_loans.clear();
}
