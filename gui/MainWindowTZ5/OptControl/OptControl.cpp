/*
 * Connects the button "pbTest" to a page counter: the constructor runs initialize once, and from
 * then on each click goes through switchOpt, which moves the counter and the stack together.
 */
#include "OptControl.h"

#include "CheckedConnect.h"

#include <QPushButton>
#include <QStackedWidget>

OptControl::OptControl(QWidget* widget, QObject* parent)
    : QObject(parent)
{
    initialize(widget);
}

void OptControl::initialize(QWidget* widget)
{
    m_current = -1;
    if (!widget)
        return;
    m_button = widget->findChild<QPushButton*>(QStringLiteral("pbTest"));
    m_pages = widget->findChild<QStackedWidget*>(QStringLiteral("swFunctions"));
    if (m_pages)
        m_pages->hide();
    // Without both widgets nothing is connected; a stack found without its button still stays
    // hidden.
    if (!m_button || !m_pages)
        return;
    CHECKED_CONNECT(m_button, &QPushButton::clicked, this, &OptControl::switchOpt);
}

void OptControl::switchOpt()
{
    if (!m_pages)
        return;
    if (m_current >= LastPage) {
        m_pages->hide();
        m_current = -1;
        return;
    }
    ++m_current;
    m_pages->setCurrentIndex(m_current);
    m_pages->show();
}
