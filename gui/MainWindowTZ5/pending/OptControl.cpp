/*
 * Hides the swFunctions page stack on construction and routes clicks of pbTest to switchOpt; the
 * given widget must contain both.
 */
#include "OptControl.h"
#include <QPushButton>
#include <QStackedWidget>
OptControl::OptControl(QWidget* widget, QObject* parent) : QObject(parent)
{
    m_pages = widget->findChild<QStackedWidget*>(QStringLiteral("swFunctions"));
    Q_CHECK_PTR(m_pages);
    m_pages->hide();
    connect(widget->findChild<QPushButton*>(QStringLiteral("pbTest")), &QPushButton::clicked, this, &OptControl::switchOpt);
}
void OptControl::switchOpt() {}
