#pragma once

#include <QDebug>

// Every warning of the program starts with the signature of the function that
// reports it and the source line, then a colon and the problem, for example
// "bool SettingsBackup::checkBecup() 57: Failed to open MD5 file!".
#define TARV_WARNING() qWarning().noquote().nospace() << Q_FUNC_INFO << " " << __LINE__ << ":"
