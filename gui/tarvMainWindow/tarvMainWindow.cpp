#include "tarvMainWindow.h"

#include "AmateurRegion.h"
#include "AppIdentity.h"
#include "Common.h"
#include "ManagerLanguages.h"
#include "NfmSync.h"
#include "PluginLoader.h"
#include "QtWait.h"
#include "SettingsBackup.h"
#include "Tarvos2.h"
#include "TarvWarning.h"
#include "TestSeam.h"

#include <QCloseEvent>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <chrono>

tarvMainWindow::tarvMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("%1 %2").arg(Common::applicationName, AppIdentity::applicationVersion));
    qRegisterMetaType<NfmSync::CtcssTone>("NfmSync::CtcssTone");
    NfmSync::instance();
    AmateurRegion::instance()->init();

    initArguments(Tarvos2::args());
    readSettings();
}

tarvMainWindow::~tarvMainWindow()
{
    // The new-style plug-ins are finalised and their root objects deleted;
    // their libraries stay loaded.
    PluginLoader::instance()->finalize();
    PluginLoader::instance()->unload();
}

void tarvMainWindow::initArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        m_settingsName.clear();
        if (argument.size() <= 4 || !argument.endsWith(QLatin1String(".ini")))
            continue;
        if (argument.contains('/') || argument.contains('\\') || argument.contains(QLatin1String(".."))) {
            TARV_WARNING() << " refused settings file name \"" << argument
                           << "\": it must name a file inside the settings folder";
            continue;
        }
        const QString path = Common::settingsPath() + "/" + argument;
        if (QFile::exists(path)) {
            m_settingsName = argument;
            break;
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.close();
            m_settingsName = argument;
            break;
        }
    }
}

QString tarvMainWindow::settingsName() const
{
    return m_settingsName;
}

void tarvMainWindow::readSettings()
{
    const QString name = m_settingsName.isEmpty() ? QStringLiteral("options.ini") : m_settingsName;
    SettingsBackup* backup = SettingsBackup::instance();
    backup->setSettingsFile(Common::settingsPath() + "/" + name);
    backup->init();

    QSettings settings(backup->settingsFile(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        TARV_WARNING() << " Failed to read " << backup->settingsFile();
}

void tarvMainWindow::writeSettings()
{
    SettingsBackup* backup = SettingsBackup::instance();
    QSettings settings(backup->settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Devices"));
    settings.setValue(QStringLiteral("currentDevice"), m_currentDevice);
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        TARV_WARNING() << " Failed to write " << backup->settingsFile();

    if (TestSeam::stallBeforeChecksum()) {
        TestSeam::report(QStringLiteral("settings written, checksum pending"));
        for (;;)
            QThread::sleep(1);
    }
    backup->calcMD5();
}

void tarvMainWindow::applySettings()
{
    writeSettings();
    SettingsBackup* backup = SettingsBackup::instance();
    if (backup->checkBecup())
        backup->moveBecupToOriginal();
}

void tarvMainWindow::changedDefaultSettings()
{
    using namespace std::chrono_literals;
    Qt::qWait(200ms);
    for (const QString& file : SettingsBackup::instance()->allFiles())
        QFile::remove(file);
    Qt::qWait(200ms);
    readSettings();
}

void tarvMainWindow::endOsSession(QSessionManager&)
{
    close();
}

void tarvMainWindow::closeEvent(QCloseEvent* event)
{
    ManagerLanguages::instance()->writeSettings();
    writeSettings();
    event->accept();
}
