#include "TarvDockWidget.h"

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
