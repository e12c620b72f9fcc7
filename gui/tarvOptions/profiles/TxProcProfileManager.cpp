/*
 * Keeps the profiles in memory and moves them between the NamedRecords list and an INI file.
 * Construction loads the file: each group passes through readItem(), and records with a name are
 * appended. Later changes touch only the list until writeSettings() is called, which hands every
 * record to writeItem(). The two static functions mirror each other key by key, so a key renamed
 * or added in one has to be changed in the other as well. Of the changes to the list, only a
 * successful removal is announced by a signal.
 */
#include "TxProcProfileManager.h"

#include "Common.h"
#include "ProfileValues.h"

#include <QSettings>

using namespace ProfileValues;

namespace {

// Passed for both reading and writing, so the two sides agree on it. As a namespace-scope object
// it may not be built yet while other files' statics are initialised, so instance() should not be
// called from there.
const QString txCountKey = QStringLiteral("tx_profiles");

using ProfileValues::Fraction;

} // namespace

TxProcProfileManager* TxProcProfileManager::instance()
{
    // Built on the first call and destroyed at program exit, so callers must not delete it.
    // Nothing is saved at exit: unsaved changes are lost unless writeSettings() ran before.
    static TxProcProfileManager store(Common::settingsPath() + QLatin1Char('/') + QLatin1String(fileName));
    return &store;
}

TxProcProfileManager::TxProcProfileManager(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    // Runs before anyone can connect to the object; loading emits no signal, so users have to ask
    // for profilesNames() themselves.
    readSettings();
}

QStringList TxProcProfileManager::profilesNames() const
{
    return m_items.names();
}

TxProcProfileItem TxProcProfileManager::profile(const QString& name) const
{
    return m_items.find(name);
}

bool TxProcProfileManager::append(const TxProcProfileItem& item)
{
    return m_items.append(item);
}

bool TxProcProfileManager::remove(const QString& name)
{
    if (!m_items.remove(name))
        return false;
    // Sent after the record is gone, so a slot that asks the store for its names no longer finds
    // this one. A name that was not held gives false and no signal.
    emit profileRemoved(name);
    return true;
}

bool TxProcProfileManager::replace(const TxProcProfileItem& item)
{
    // No signal tells others about the new values; whoever shows this profile has to fetch it
    // again.
    return m_items.replace(item);
}

int TxProcProfileManager::index(const QString& name) const
{
    return m_items.index(name);
}

void TxProcProfileManager::readSettings()
{
    // One working record for every group: the values the file has no key
    // for (the reverb) keep the defaults.
    TxProcProfileItem item;
    // Called back for the groups of the file. An empty name skips the group, and a name already
    // held is refused by append(), so of two groups with the same name the first one counts.
    NamedRecords<TxProcProfileItem>::readGroups(m_path, txCountKey, [this, &item](const QSettings& settings) {
        if (!readItem(settings, &item).isEmpty())
            m_items.append(item);
    });
}

bool TxProcProfileManager::writeSettings(QString* error) const
{
    // The list does the file work and calls writeItem() for the content of a record; its result
    // and error text go straight to the caller.
    return m_items.write(m_path, txCountKey, &TxProcProfileManager::writeItem, error);
}

QString TxProcProfileManager::readItem(const QSettings& s, TxProcProfileItem* item)
{
    // Read before anything is stored, so a group without a name returns with the item untouched.
    const QString name = readText(s, "name", QString());
    if (name.isEmpty())
        return name;
    item->setName(name);
    // The numbers after a key are the fallback for a missing key, then the lower and upper bound:
    // 10, then 1 to 100 here. Wherever the result is cast to unsigned, the lower bound is 0 or
    // more, so a value within the bounds cannot wrap to a huge number.
    item->setDcBlockParam(readBool(s, "dc_block_enable", false), unsigned(readClamped(s, "dc_block_tau", 10, 1, 100)));
    item->setRotator(readBool(s, "rotator_enable", false), readClamped(s, "rotator_taps", 18, 1, 20),
                     readClamped(s, "rotator_freq", 200, 50, 1000));
    item->setPreProc(readBool(s, "preproc_enable", false), readClamped(s, "preproc_attack", 10, 1, 100),
                     readClamped(s, "preproc_release", 10, 1, 100), readClamped(s, "preproc_boost", 0, -40, 40),
                     readClamped(s, "preproc_mode", 0, 0, 2));
    item->setNoiseGateParam(readBool(s, "noiseGate_enable", false), readRanged(s, "noiseGate_ratio", 3.0, 1.0, 15.0, 3.0),
                            readClamped(s, "noiseGate_threshold", -43, -80, -6),
                            unsigned(readClamped(s, "noiseGate_attack", 10, 1, 100)),
                            unsigned(readClamped(s, "noiseGate_release", 10, 1, 100)));
    item->setCompressor(readBool(s, "compressor_enable", true), readRanged(s, "compressor_ratio", 3.0, 1.0, 15.0, 3.0),
                        readClamped(s, "compressor_threshold", -40, -80, -6),
                        unsigned(readClamped(s, "compressor_attack", 10, 1, 100)),
                        unsigned(readClamped(s, "compressor_release", 10, 1, 100)),
                        unsigned(readClamped(s, "compressor_type", 1, 0, 1)),
                        unsigned(readClamped(s, "compressor_knee", 10, 1, 100)));
    item->setLimiterParam(readBool(s, "limiter_enable", false), readRanged(s, "limiter_attack", 10.0, 0.1, 100.0, 10.0),
                          unsigned(readClamped(s, "limiter_release", 50, 1, 1000)),
                          unsigned(readClamped(s, "limiter_hangTime", 100, 1, 1000)),
                          readClamped(s, "limiter_inputBoost", 0, -40, 40),
                          readClamped(s, "limiter_maxAmplitude", 0, -40, 40));
    // readRanged() takes one more value after the bounds, and it need not equal the fallback:
    // agc_attack has 1.0 as fallback but 10.0 at the end. Keep the two apart when editing.
    item->setAgcParam(readBool(s, "agc_enable", true), readRanged(s, "agc_attack", 1.0, 0.1, 100.0, 10.0),
                      unsigned(readClamped(s, "agc_release", 400, 1, 1000)),
                      unsigned(readClamped(s, "agc_hangTime", 400, 1, 1000)),
                      readClamped(s, "agc_maxAmplitude", 0, -20, 3));
    item->setClipper(readBool(s, "clipper_enable", false), readClamped(s, "clipper_threshold", -6, -30, 3),
                     unsigned(readClamped(s, "clipper_type", 1, 0, 1)), readRanged(s, "clipper_knee", 6.0, 0.1, 15.0, 3.0),
                     readWhole(s, "clipper_out_gain", 0));
    // All five filters share the same fallbacks, so a missing key does not bring back the
    // individual defaults of TxProcProfileItem.
    for (int i = 0; i < int(TxProcProfileItem::filterCount); ++i)
        item->setFilterParam(unsigned(i), readBool(s, indexed("filter_enable_", i), false),
                             unsigned(readClamped(s, indexed("filter_type_", i), 1, 0, 6)),
                             unsigned(readClamped(s, indexed("filter_freq_", i), 3500, 20, 20000)),
                             readRanged(s, indexed("filter_quality_", i), 6.0, 0.1, 20.0, 0.7),
                             readLimited(s, indexed("filter_gain_", i), 0.0, -15.0, 15.0));
    // Only the sizes of these vectors matter from the old equalizer: within the loop each value is
    // overwritten from the file or its fallback, so a previous group's bands do not show through.
    const EqualizerProfileItem current = item->equalizerParam();
    QVector<double> gains = current.gains(), freqs = current.frequencyes(), qualities = current.qualityes();
    // The gains set the number of bands. The size tests below keep a shorter frequency or quality
    // vector from being indexed past its end.
    for (int b = 0; b < gains.size(); ++b) {
        gains[b] = readClamped(s, indexed("equalizer_gain_band_", b), 0, -15, 15, Fraction::Cut);
        if (b < freqs.size())
            freqs[b] = readClamped(s, indexed("equalizer_freq_band_", b), b < 10 ? int(EqFreqsDefault[size_t(b)]) : 0,
                                   20, 20000, Fraction::Cut);
        if (b < qualities.size())
            qualities[b] = readRanged(s, indexed("equalizer_quality_band_", b), 2.0, 0.1, 20.0, 2.0);
    }
    // Equalizer values go in through the constructor as one new record, replacing the old one
    // entirely.
    item->setEqualizerParam(EqualizerProfileItem(readText(s, "equalizer_name", QStringLiteral("Default")),
                                                 readBool(s, "equalizer_enable", false),
                                                 readClamped(s, "equalizer_gain", 0, -15, 15, Fraction::Cut), gains,
                                                 freqs, qualities));
    // The non-empty name tells readSettings() that the item is filled and can be appended.
    return name;
}

// Writes into the group that is current in the settings object, without opening or closing one.
// The reverb has no keys here, matching readItem().
void TxProcProfileManager::writeItem(QSettings& s, const TxProcProfileItem& item)
{
    // Stored as a byte array, not as a string; readItem() gets it back through readText(), as it
    // does the equalizer name.
    s.setValue(QStringLiteral("name"), item.name().toUtf8());
    s.setValue(QStringLiteral("dc_block_enable"), item.dcBlockEnable());
    s.setValue(QStringLiteral("dc_block_tau"), item.dcBlockTau());
    s.setValue(QStringLiteral("rotator_enable"), item.rotatorEnable());
    s.setValue(QStringLiteral("rotator_taps"), item.rotatorTaps());
    s.setValue(QStringLiteral("rotator_freq"), item.rotatorFreq());
    s.setValue(QStringLiteral("preproc_enable"), item.preProcEnable());
    s.setValue(QStringLiteral("preproc_attack"), item.preProcAttack());
    s.setValue(QStringLiteral("preproc_release"), item.preProcRelease());
    s.setValue(QStringLiteral("preproc_boost"), item.preProcBoost());
    s.setValue(QStringLiteral("preproc_mode"), item.preProcMode());
    s.setValue(QStringLiteral("noiseGate_enable"), item.noiseGateEnable());
    s.setValue(QStringLiteral("noiseGate_ratio"), item.noiseGateRatio());
    s.setValue(QStringLiteral("noiseGate_threshold"), item.noiseGateThreshold());
    s.setValue(QStringLiteral("noiseGate_attack"), item.noiseGateAttack());
    s.setValue(QStringLiteral("noiseGate_release"), item.noiseGateRelease());
    s.setValue(QStringLiteral("compressor_enable"), item.compressorEnable());
    s.setValue(QStringLiteral("compressor_ratio"), item.compressorRatio());
    s.setValue(QStringLiteral("compressor_threshold"), item.compressorThreshold());
    s.setValue(QStringLiteral("compressor_attack"), item.compressorAttack());
    s.setValue(QStringLiteral("compressor_release"), item.compressorRelease());
    s.setValue(QStringLiteral("compressor_type"), item.compressorType());
    s.setValue(QStringLiteral("compressor_knee"), item.compressorKnee());
    s.setValue(QStringLiteral("limiter_enable"), item.limiterEnable());
    s.setValue(QStringLiteral("limiter_attack"), item.limiterAttack());
    s.setValue(QStringLiteral("limiter_release"), item.limiterRelease());
    s.setValue(QStringLiteral("limiter_hangTime"), item.limiterHangTime());
    s.setValue(QStringLiteral("limiter_inputBoost"), item.limiterInputBoost());
    s.setValue(QStringLiteral("limiter_maxAmplitude"), item.limiterMaxAmplitude());
    s.setValue(QStringLiteral("agc_enable"), item.agcEnable());
    s.setValue(QStringLiteral("agc_attack"), item.agcAttack());
    s.setValue(QStringLiteral("agc_release"), item.agcRelease());
    s.setValue(QStringLiteral("agc_hangTime"), item.agcHangTime());
    s.setValue(QStringLiteral("agc_maxAmplitude"), item.agcMaxAmplitude());
    s.setValue(QStringLiteral("clipper_enable"), item.clipperEnable());
    s.setValue(QStringLiteral("clipper_threshold"), item.clipperThreshold());
    s.setValue(QStringLiteral("clipper_type"), item.clipperType());
    s.setValue(QStringLiteral("clipper_knee"), item.clipperKnee());
    s.setValue(QStringLiteral("clipper_out_gain"), item.clipperOutGain());
    // One loop per property puts all the enable keys first, then the types, and so on. Reading
    // looks values up by key and does not depend on this order.
    for (int i = 0; i < int(TxProcProfileItem::filterCount); ++i)
        s.setValue(indexed("filter_enable_", i), item.filterEnable(unsigned(i)));
    for (int i = 0; i < int(TxProcProfileItem::filterCount); ++i)
        s.setValue(indexed("filter_type_", i), item.filterType(unsigned(i)));
    for (int i = 0; i < int(TxProcProfileItem::filterCount); ++i)
        s.setValue(indexed("filter_freq_", i), item.filterFreq(unsigned(i)));
    for (int i = 0; i < int(TxProcProfileItem::filterCount); ++i)
        s.setValue(indexed("filter_quality_", i), item.filterQality(unsigned(i)));
    for (int i = 0; i < int(TxProcProfileItem::filterCount); ++i)
        s.setValue(indexed("filter_gain_", i), item.filterGain(unsigned(i)));
    const EqualizerProfileItem e = item.equalizerParam();
    s.setValue(QStringLiteral("equalizer_name"), e.name().toUtf8());
    s.setValue(QStringLiteral("equalizer_enable"), e.enable());
    // The overall gain, band gains and band frequencies are saved as whole numbers, so a fraction
    // does not survive saving; the band qualities keep theirs.
    s.setValue(QStringLiteral("equalizer_gain"), cutToInt(e.gain()));
    const QVector<double> gains = e.gains(), freqs = e.frequencyes(), qualities = e.qualityes();
    // Runs over the frequencies, while readItem() counts the gains. value() returns 0.0 past the
    // end of a vector: with 10 frequencies and 8 gains, bands 8 and 9 are written with gain 0
    // instead of reading out of range.
    for (int b = 0; b < freqs.size(); ++b) {
        s.setValue(indexed("equalizer_gain_band_", b), cutToInt(gains.value(b)));
        s.setValue(indexed("equalizer_freq_band_", b), cutToInt(freqs.at(b)));
        s.setValue(indexed("equalizer_quality_band_", b), qualities.value(b));
    }
}
