/*
 * Keeps the equalizer profiles in memory and moves them to and from an INI file. Construction adds
 * the built-in record and then reads the file; after that, append, remove and replace change
 * memory only, and nothing reaches the disk until writeSettings is called. NamedRecords enforces
 * the name rules, while readItem and writeItem define the keys of one record and must stay in
 * step.
 */
#include "EqualizerProfileManager.h"

#include "Common.h"
#include "ProfileValues.h"

#include <QSettings>

using namespace ProfileValues;

namespace {

const QString equalizerCountKey = QStringLiteral("profiles");

} // namespace

EqualizerProfileManager* EqualizerProfileManager::instance()
{
    // Built on the first call, so the settings path is taken once, at that moment.
    static EqualizerProfileManager store(Common::settingsPath() + QLatin1Char('/') + QLatin1String(fileName));
    return &store;
}

EqualizerProfileManager::EqualizerProfileManager(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    // Has to precede readSettings: append refuses a name already held, which is how a stored
    // "Default" gets dropped.
    m_items.append(EqualizerProfileItem());
    readSettings();
}

QStringList EqualizerProfileManager::profilesNames() const
{
    return m_items.names();
}

EqualizerProfileItem EqualizerProfileManager::profile(const QString& name) const
{
    return m_items.find(name);
}

bool EqualizerProfileManager::append(const EqualizerProfileItem& item)
{
    return m_items.append(item);
}

bool EqualizerProfileManager::remove(const QString& name)
{
    if (!m_items.remove(name))
        return false;
    // Emitted after the removal, so a slot that asks for the names no longer finds this one; an
    // unknown name emits nothing.
    emit profileRemoved(name);
    return true;
}

bool EqualizerProfileManager::replace(const EqualizerProfileItem& item)
{
    return m_items.replace(item);
}

int EqualizerProfileManager::index(const QString& name) const
{
    return m_items.index(name);
}

void EqualizerProfileManager::readSettings()
{
    NamedRecords<EqualizerProfileItem>::readGroups(m_path, equalizerCountKey, [this](const QSettings& settings) {
        // A group without a name reads as "Default", which the built-in
        // record holds already.
        const EqualizerProfileItem item = readItem(settings);
        if (!item.name().isEmpty())
            m_items.append(item);
    });
}

bool EqualizerProfileManager::writeSettings(QString* error) const
{
    return m_items.write(m_path, equalizerCountKey, &EqualizerProfileManager::writeItem, error);
}

EqualizerProfileItem EqualizerProfileManager::readItem(const QSettings& s)
{
    const EqualizerProfileItem d;
    QVector<double> gains = d.gains(), freqs = d.frequencyes(), qualities = d.qualityes();
    // The default record supplies the ten slots filled here. A stored gain of 35 becomes 20, and a
    // missing freq_band_2 gives 300, but a frequency that is no number counts as 0 and so ends at
    // 20, not at the band's default.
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
    // Stored as bytes because readText decodes the value as UTF-8.
    s.setValue(QStringLiteral("name"), item.name().toUtf8());
    s.setValue(QStringLiteral("enable"), item.enable());
    s.setValue(QStringLiteral("gain"), item.gain());
    const QVector<double> gains = item.gains(), freqs = item.frequencyes(), qualities = item.qualityes();
    // The frequency list sets the number of bands written; value(b) gives 0.0 where a gain or
    // quality list is shorter, and such a quality reads back as 0.01.
    for (int b = 0; b < freqs.size(); ++b) {
        s.setValue(indexed("gain_band_", b), gains.value(b));
        s.setValue(indexed("freq_band_", b), freqs.at(b));
        s.setValue(indexed("quality_band_", b), qualities.value(b));
    }
}
