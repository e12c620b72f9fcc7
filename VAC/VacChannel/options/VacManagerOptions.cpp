/*
 * Builds a page filled edge to edge by a tab widget, adds and removes the pages callers hand in,
 * and refreshes the tab titles when the display density switches.
 */
#include "VacManagerOptions.h"

#include "Bridge.h"

#include <QCoreApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

void Ui_VacManagerOptions::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("VacManagerOptions"));
    form->setEnabled(true);
    form->resize(400, 300);
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    tabWidget = new QTabWidget(form);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setDocumentMode(false);
    // With fewer than two tabs the bar is hidden, so a single page shows without its title.
    tabWidget->setTabBarAutoHide(true);
    verticalLayout->addWidget(tabWidget);
    retranslateUi(form);
    tabWidget->setCurrentIndex(-1);
}

void Ui_VacManagerOptions::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("VacManagerOptions", "Form"));
}

VacManagerOptions::VacManagerOptions(QWidget* parent) : QWidget(parent)
{
    m_ui.setupUi(this);
    // Blanking each title and setting it back makes the tab bar measure its tabs again; the titles
    // end unchanged.
    connect(Bridge::instance(), &BridgeAbstract::switchedDisplayDpi, this, [this](bool) {
        for (int i = 0; i < m_ui.tabWidget->count(); ++i) {
            const QString text = m_ui.tabWidget->tabText(i);
            m_ui.tabWidget->setTabText(i, QStringLiteral("  "));
            m_ui.tabWidget->setTabText(i, text);
        }
    });
}

VacManagerOptions::~VacManagerOptions() = default;

void VacManagerOptions::addTabWidget(QWidget* page, const QString& title)
{
    m_ui.tabWidget->addTab(page, title);
}

void VacManagerOptions::removeTabWidget(QWidget* page)
{
    const int index = m_ui.tabWidget->indexOf(page);
    // removeTab() does not delete the page, so it has to be freed elsewhere.
    if (index >= 0)
        m_ui.tabWidget->removeTab(index);
}
