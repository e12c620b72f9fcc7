/*
 * Sets the application's names, registers the meta types and creates the settings folder, logging
 * a warning and carrying on when the folder cannot be had.
 */
#include "AppIdentity.h"

#include "Common.h"
#include "SafeSave.h"
#include "TarvWarning.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QDir>
#include <QMetaType>
#include <QStandardPaths>

void AppIdentity::initialize()
{
    QCoreApplication::setApplicationName(Common::applicationName);
    QCoreApplication::setApplicationVersion(applicationVersion);
    QCoreApplication::setOrganizationName(Common::organizationName);
    QCoreApplication::setOrganizationDomain(organizationDomain);

    qRegisterMetaType<Qt::DockWidgetArea>("Qt::DockWidgetArea");
    qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");

    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::ConfigLocation);
    // In this case settingsPath() falls back to the program's folder, so there is nothing to
    // create.
    if (locations.isEmpty()) {
        TARV_WARNING() << " Failed to get directories for settings!";
        return;
    }
    if (!SafeSave::makeFolder(Common::settingsPath()))
        TARV_WARNING() << " Failed to create directory for settings!";
}
