#include "EqualizerProfileManager.h"

#include "Common.h"
#include "ProfileFile.h"
#include "ProfileValues.h"

#include <QSettings>

using namespace ProfileValues;

namespace {

const QString countKey = QStringLiteral("profiles");

QString indexed(const char* key, int i)
{
    return QLatin1String(key) + QString::number(i);
}

} // namespace

EqualizerProfileManager* EqualizerProfileManager::instance()
{
    static EqualizerProfileManager store(Common::settingsPath() + QLatin1Char('/') + QLatin1String(fileName));
    return &store;
}

EqualizerProfileManager::EqualizerProfileManager(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    m_items.append(EqualizerProfileItem());
    readSettings();
}

QStringList EqualizerProfileManager::profilesNames() const
{
    QStringList names;
    for (const EqualizerProfileItem& item : m_items)
        names << item.name();
    return names;
}

EqualizerProfileItem EqualizerProfileManager::profile(const QString& name) const
{
    const int i = index(name);
    return i >= 0 ? m_items.at(i) : EqualizerProfileItem();
}

bool EqualizerProfileManager::append(const EqualizerProfileItem& item)
{
    if (item.name().isEmpty() || index(item.name()) >= 0)
        return false;
    m_items.append(item);
    return true;
}

bool EqualizerProfileManager::remove(const QString& name)
{
    // The built-in default can go too; it is back at the next start.
    const int i = index(name);
    if (i < 0)
        return false;
    m_items.removeAt(i);
    emit profileRemoved(name);
    return true;
}

bool EqualizerProfileManager::replace(const EqualizerProfileItem& item)
{
    const int i = index(item.name());
    if (i < 0)
        return false;
    m_items[i] = item;
    return true;
}

int EqualizerProfileManager::index(const QString& name) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).name() == name)
            return i;
    return -1;
}

void EqualizerProfileManager::readSettings()
{
    QSettings settings(m_path, QSettings::IniFormat);
    for (const QString& group : numberedGroups(settings, countKey)) {
        settings.beginGroup(group);
        const EqualizerProfileItem item = readItem(settings);
        // A group without a name reads as "Default", which the built-in
        // record holds already.
        if (!item.name().isEmpty())
            append(item);
        settings.endGroup();
    }
}

bool EqualizerProfileManager::writeSettings() const
{
    return ProfileFile::replace(m_path, [this](QSettings& settings) {
        settings.setValue(countKey, m_items.size());
        for (int i = 0; i < m_items.size(); ++i) {
            settings.beginGroup(QString::number(i));
            writeItem(settings, m_items.at(i));
            settings.endGroup();
        }
    });
}

EqualizerProfileItem EqualizerProfileManager::readItem(const QSettings& s)
{
    const EqualizerProfileItem d;
    QVector<double> gains = d.gains(), freqs = d.frequencyes(), qualities = d.qualityes();
    for (int b = 0; b < freqs.size(); ++b) {
        gains[b] = readLimited(s, indexed("gain_band_", b), 0.0, -20.0, 20.0);
        freqs[b] = readLimited(s, indexed("freq_band_", b), EqFreqsDefault[size_t(b)], 20.0, 20000.0);
        qualities[b] = readLimited(s, indexed("quality_band_", b), 2.0, 0.01, 30.0);
    }
    return EqualizerProfileItem(readText(s, "name", d.name()), readBool(s, "enable", false),
                                readLimited(s, "gain", 0.0, -20.0, 20.0), gains, freqs, qualities);
}

void EqualizerProfileManager::writeItem(QSettings& s, const EqualizerProfileItem& item)
{
    s.setValue(QStringLiteral("name"), item.name().toUtf8());
    s.setValue(QStringLiteral("enable"), item.enable());
    s.setValue(QStringLiteral("gain"), item.gain());
    const QVector<double> gains = item.gains(), freqs = item.frequencyes(), qualities = item.qualityes();
    for (int b = 0; b < freqs.size(); ++b) {
        s.setValue(indexed("gain_band_", b), gains.value(b));
        s.setValue(indexed("freq_band_", b), freqs.at(b));
        s.setValue(indexed("quality_band_", b), qualities.value(b));
    }
}
