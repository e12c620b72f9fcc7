#include "SettingsBackup.h"

#include "Common.h"
#include "TarvWarning.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

SettingsBackup* SettingsBackup::instance()
{
    static SettingsBackup backup;
    return &backup;
}

SettingsBackup::SettingsBackup()
    : m_original(Common::settingsPath() + "/options.ini")
    , m_work(m_original + ".back")
    , m_md5(m_work + ".md5")
{
}

void SettingsBackup::setSettingsFile(const QString& name)
{
    if (name == m_original)
        return;
    m_original = name;
    m_work = name + ".back";
    m_md5 = m_work + ".md5";
}

QString SettingsBackup::settingsFile() const
{
    return m_work;
}

QStringList SettingsBackup::allFiles() const
{
    return {m_original, m_work, m_md5};
}

void SettingsBackup::init()
{
    QString source = m_work;
    QString destination = m_original;
    if (!QFile::exists(m_work) || !checkBecup())
        std::swap(source, destination);
    if (!QFile::exists(source))
        return;
    replaceFile(source, destination);
}

bool SettingsBackup::checkBecup() const
{
    if (!QFile::exists(m_work))
        return false;
    QFile work(m_work);
    if (!work.open(QIODevice::ReadOnly)) {
        TARV_WARNING() << " Failed to open settingsWork file!";
        return false;
    }
    const QByteArray digest = QCryptographicHash::hash(work.readAll(), QCryptographicHash::Md5);
    work.close();
    QFile md5(m_md5);
    if (!md5.open(QIODevice::ReadOnly)) {
        TARV_WARNING() << " Failed to open MD5 file!";
        return false;
    }
    const QByteArray stored = md5.readAll();
    md5.close();
    return stored.size() == digest.size() && stored == digest;
}

void SettingsBackup::calcMD5()
{
    if (!QFile::exists(m_work))
        return;
    QFile work(m_work);
    if (!work.open(QIODevice::ReadOnly)) {
        TARV_WARNING() << " Failed to open settingsWork file!";
        return;
    }
    const QByteArray digest = QCryptographicHash::hash(work.readAll(), QCryptographicHash::Md5);
    work.close();
    QSaveFile md5(m_md5);
    if (!md5.open(QIODevice::WriteOnly) || md5.write(digest) != digest.size() || !md5.commit())
        TARV_WARNING() << " Failed to open MD5 file!";
}

bool SettingsBackup::existsBecup() const
{
    return QFile::exists(m_work);
}

void SettingsBackup::moveOriginalToBecup()
{
    if (QFile::exists(m_original))
        replaceFile(m_original, m_work);
}

void SettingsBackup::moveBecupToOriginal()
{
    if (QFile::exists(m_work))
        replaceFile(m_work, m_original);
}

void SettingsBackup::importOldSettings()
{
}

bool SettingsBackup::replaceFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        TARV_WARNING() << " Failed to copy " << from << " to " << to << ": " << source.errorString();
        return false;
    }
    const QByteArray data = source.readAll();
    source.close();
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(data) != data.size() || !target.commit()) {
        TARV_WARNING() << " Failed to copy " << from << " to " << to << ": " << target.errorString();
        return false;
    }
    return true;
}

void recursive_copy(const QString& from, const QString& to)
{
    const QDir source(from);
    for (const QString& name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir().mkpath(to + "/" + name);
        recursive_copy(from + "/" + name, to + "/" + name);
    }
    for (const QString& name : source.entryList(QDir::Files)) {
        if (QFileInfo(name).completeSuffix() == QLatin1String("wav"))
            continue;
        QFile::copy(from + "/" + name, to + "/" + name);
    }
}
