/*
 * Holds the channel pages in one of two places: as tabs of the tab widget, or straight in the main
 * layout when single mode is on. m_pages keeps the pages in the order they were added and supplies
 * the channel numbers; m_single tells addTab where a new page goes, and switchToSingleMode moves
 * the listed ones across. The list holds bare pointers, so a page is to be taken off with
 * removeTab before it is deleted.
 */
#include "LineOutManagerOptions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

void Ui_LineOutManagerOptions::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("LineOutManagerOptions"));
    form->resize(643, 605);
    vlMain = new QVBoxLayout(form);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    tabWidget = new QTabWidget(form);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setDocumentMode(false);
    tabWidget->setTabBarAutoHide(true);
    vlMain->addWidget(tabWidget);
    retranslateUi(form);
    tabWidget->setCurrentIndex(-1);
}

void Ui_LineOutManagerOptions::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("LineOutManagerOptions", "Form"));
}

LineOutManagerOptions::LineOutManagerOptions(QWidget* parent) : QWidget(parent)
{
    m_ui.setupUi(this);
    // Matches m_single, which starts as true.
    m_ui.tabWidget->hide();
}

LineOutManagerOptions::~LineOutManagerOptions() = default;

void LineOutManagerOptions::addTab(QWidget* page, const QString& title)
{
    if (!page || m_pages.contains(page))
        return;
    m_pages.append(page);
    if (m_single) {
        m_ui.vlMain->addWidget(page);
        page->show();
    } else {
        m_ui.tabWidget->addTab(page, title);
    }
}

void LineOutManagerOptions::removeTab(QWidget* page)
{
    if (!page)
        return;
    m_pages.removeAll(page);
    // The page is looked for rather than judged by m_single: index -1 means it sits in the main
    // layout.
    const int index = m_ui.tabWidget->indexOf(page);
    if (index >= 0)
        m_ui.tabWidget->removeTab(index);
    else
        m_ui.vlMain->removeWidget(page);
    page->hide();
}

void LineOutManagerOptions::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_ui.retranslateUi(this);
        for (int i = 0; i < m_pages.size(); ++i) {
            const int index = m_ui.tabWidget->indexOf(m_pages.at(i));
            if (index >= 0)
                m_ui.tabWidget->setTabText(index, tr("Channel ") + QString::number(i + 1));
        }
    }
    QWidget::changeEvent(event);
}

void LineOutManagerOptions::switchToSingleMode(bool single)
{
    if (m_single == single)
        return;
    m_single = single;
    m_ui.tabWidget->setVisible(!single);
    if (single) {
        for (QWidget* page : qAsConst(m_pages)) {
            const int index = m_ui.tabWidget->indexOf(page);
            if (index >= 0)
                m_ui.tabWidget->removeTab(index);
            m_ui.vlMain->addWidget(page);
            // A tab widget hides the pages behind the current one, so each is shown explicitly
            // here.
            page->show();
        }
    } else {
        // The first page, i = 0, becomes "Channel 1"; titles given to addTab earlier are not kept.
        for (int i = 0; i < m_pages.size(); ++i) {
            QWidget* page = m_pages.at(i);
            m_ui.vlMain->removeWidget(page);
            m_ui.tabWidget->addTab(page, tr("Channel ") + QString::number(i + 1));
        }
    }
}
