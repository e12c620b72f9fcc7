#pragma once

#include <QString>

// Where the program keeps every file it stores for the user.
class Common
{
public:
    static constexpr const char* organizationName = "Kestrova";
    static constexpr const char* applicationName = "Tarvos2";

    // The settings folder without trailing separator: the platform's first
    // configuration location followed by the organisation and application
    // names, or the program's folder when the platform names none.
    static QString settingsPath();

    // The user's folder for recordings: the first home location followed by
    // "/Tarvos2", or the program's folder when the platform names no home.
    // The folder is not created.
    static QString docsPath();

    // The log file in the settings folder.
    static QString logFile();
};
