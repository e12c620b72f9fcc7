/*
 * Reports which page of the swFunctions stack is open and hides the stack on request, telling
 * KnobControl at the same time that settings are no longer shown.
 */
#include "SettingsControlTZ5.h"
#include "KnobControl.h"
#include <QSettings>
#include <QStackedWidget>
SettingsControlTZ5::SettingsControlTZ5(QWidget* widget, ManagerLoader*, QObject* parent)
    : QObject(parent), m_pages(widget->findChild<QStackedWidget*>(QStringLiteral("swFunctions"))) {}
// Page indexes start at 0, so -1 can only mean hidden pages or an empty stack.
int SettingsControlTZ5::currentOptVisible() const { return m_pages->isHidden() ? -1 : m_pages->currentIndex(); }
void SettingsControlTZ5::closeSettings() { m_pages->hide(); KnobControl::instance()->setShowSettings(false); }
void SettingsControlTZ5::writeSettings(QSettings* settings) { settings->setValue(QStringLiteral("AtuMode"), 0); }
void SettingsControlTZ5::readSettings(QSettings*) {}
