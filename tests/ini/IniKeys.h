#pragma once

// Keys of one group of an INI file as Python's configparser reads them,
// through ini_check.py beside this header (its path comes as INI_CHECK).

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// The asked keys of the group ("<missing>" for an absent one), or with none
// asked every key of it. When the script fails (the group missing among
// others) the one entry "<error>" holds what it printed.
inline QMap<QString, QString> iniKeys(const QString& file, const QString& group, const QStringList& keys = {})
{
    QProcess py;
    py.start(QStringLiteral("python3"), QStringList{QStringLiteral(INI_CHECK), file, group} + keys);
    if (!py.waitForFinished(120000) || py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0)
        return {{QStringLiteral("<error>"), QString::fromUtf8(py.readAll())}};
    QMap<QString, QString> out;
    for (const QString& line : QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const int eq = line.indexOf('=');
        out.insert(line.left(eq), line.mid(eq + 1));
    }
    return out;
}
