/*
 * Builds the storage paths from the platform's standard locations, without checking that they
 * exist or can be written.
 */
#include "Common.h"

#include <QCoreApplication>
#include <QStandardPaths>

QString Common::settingsPath()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::ConfigLocation);
    if (locations.isEmpty())
        return QCoreApplication::applicationDirPath();
    return locations.first() + "/" + organizationName + "/" + applicationName;
}

QString Common::docsPath()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::HomeLocation);
    // first() needs a non-empty list, hence the fallback before it.
    if (locations.isEmpty())
        return QCoreApplication::applicationDirPath();
    return locations.first() + "/" + applicationName;
}

QString Common::logFile()
{
    return settingsPath() + "/logfile.log";
}
