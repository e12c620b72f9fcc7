#include "TxProcProfileManager.h"

#include "Common.h"
#include "ProfileFile.h"
#include "ProfileValues.h"

#include <QSettings>

using namespace ProfileValues;

namespace {

const QString countKey = QStringLiteral("tx_profiles");

QString indexed(const char* key, int i)
{
    return QLatin1String(key) + QString::number(i);
}

} // namespace

TxProcProfileManager* TxProcProfileManager::instance()
{
    static TxProcProfileManager store(Common::settingsPath() + QLatin1Char('/') + QLatin1String(fileName));
    return &store;
}

TxProcProfileManager::TxProcProfileManager(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    readSettings();
}

QStringList TxProcProfileManager::profilesNames() const
{
    QStringList names;
    for (const TxProcProfileItem& item : m_items)
        names << item.name();
    return names;
}

TxProcProfileItem TxProcProfileManager::profile(const QString& name) const
{
    const int i = index(name);
    return i >= 0 ? m_items.at(i) : TxProcProfileItem();
}

bool TxProcProfileManager::append(const TxProcProfileItem& item)
{
    if (item.name().isEmpty() || index(item.name()) >= 0)
        return false;
    m_items.append(item);
    return true;
}

bool TxProcProfileManager::remove(const QString& name)
{
    const int i = index(name);
    if (i < 0)
        return false;
    m_items.removeAt(i);
    emit profileRemoved(name);
    return true;
}

bool TxProcProfileManager::replace(const TxProcProfileItem& item)
{
    const int i = index(item.name());
    if (i < 0)
        return false;
    m_items[i] = item;
    return true;
}

int TxProcProfileManager::index(const QString& name) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).name() == name)
            return i;
    return -1;
}

void TxProcProfileManager::readSettings()
{
    QSettings settings(m_path, QSettings::IniFormat);
    const int count = readInt(settings, countKey, 0);
    for (int i = 0; i < count; ++i) {
        settings.beginGroup(QString::number(i));
        const QString name = settings.value(QStringLiteral("name")).toString();
        if (!name.isEmpty() && index(name) < 0)
            m_items.append(readItem(settings));
        settings.endGroup();
    }
}

bool TxProcProfileManager::writeSettings() const
{
    return ProfileFile::replace(
        m_path,
        [this](QSettings& settings) {
            settings.setValue(countKey, m_items.size());
            for (int i = 0; i < m_items.size(); ++i) {
                settings.beginGroup(QString::number(i));
                writeItem(settings, m_items.at(i));
                settings.endGroup();
            }
        });
}

TxProcProfileItem TxProcProfileManager::readItem(const QSettings& s)
{
    const TxProcProfileItem d;
    TxProcProfileItem item;
    item.setName(s.value(QStringLiteral("name"), d.name()).toString());
    item.setDcBlockParam(readBool(s, "dc_block_enable", d.dcBlockEnable()),
                         readUInt(s, "dc_block_tau", d.dcBlockTau()));
    item.setRotator(readBool(s, "rotator_enable", d.rotatorEnable()), readInt(s, "rotator_taps", d.rotatorTaps()),
                    readInt(s, "rotator_freq", d.rotatorFreq()));
    item.setPreProc(readBool(s, "preproc_enable", d.preProcEnable()), readInt(s, "preproc_attack", d.preProcAttack()),
                    readInt(s, "preproc_release", d.preProcRelease()), readInt(s, "preproc_boost", d.preProcBoost()),
                    readInt(s, "preproc_mode", d.preProcMode()));
    item.setNoiseGateParam(readBool(s, "noiseGate_enable", d.noiseGateEnable()),
                           readDouble(s, "noiseGate_ratio", d.noiseGateRatio()),
                           readInt(s, "noiseGate_threshold", d.noiseGateThreshold()),
                           readUInt(s, "noiseGate_attack", d.noiseGateAttack()),
                           readUInt(s, "noiseGate_release", d.noiseGateRelease()));
    item.setCompressor(readBool(s, "compressor_enable", d.compressorEnable()),
                       readDouble(s, "compressor_ratio", d.compressorRatio()),
                       readInt(s, "compressor_threshold", d.compressorThreshold()),
                       readUInt(s, "compressor_attack", d.compressorAttack()),
                       readUInt(s, "compressor_release", d.compressorRelease()),
                       readUInt(s, "compressor_type", d.compressorType()),
                       readUInt(s, "compressor_knee", d.compressorKnee()));
    item.setLimiterParam(readBool(s, "limiter_enable", d.limiterEnable()),
                         readDouble(s, "limiter_attack", d.limiterAttack()),
                         readUInt(s, "limiter_release", d.limiterRelease()),
                         readUInt(s, "limiter_hangTime", d.limiterHangTime()),
                         readInt(s, "limiter_inputBoost", d.limiterInputBoost()),
                         readInt(s, "limiter_maxAmplitude", d.limiterMaxAmplitude()));
    item.setAgcParam(readBool(s, "agc_enable", d.agcEnable()), readDouble(s, "agc_attack", d.agcAttack()),
                     readUInt(s, "agc_release", d.agcRelease()), readUInt(s, "agc_hangTime", d.agcHangTime()),
                     readInt(s, "agc_maxAmplitude", d.agcMaxAmplitude()));
    // The clipper's type, knee and output gain are kept in the file but the
    // record always carries hard clipping (setClipper).
    item.setClipper(readBool(s, "clipper_enable", d.clipperEnable()),
                    readInt(s, "clipper_threshold", d.clipperThreshold()),
                    readUInt(s, "clipper_type", d.clipperType()), readDouble(s, "clipper_knee", d.clipperKnee()),
                    readDouble(s, "clipper_out_gain", d.clipperOutGain()));
    for (int i = 0; i < int(TxProcProfileItem::filterCount); ++i) {
        const unsigned int f = unsigned(i);
        item.setFilterParam(f, readBool(s, indexed("filter_enable_", i), d.filterEnable(f)),
                            readUInt(s, indexed("filter_type_", i), d.filterType(f)),
                            readUInt(s, indexed("filter_freq_", i), d.filterFreq(f)),
                            readDouble(s, indexed("filter_quality_", i), d.filterQality(f)),
                            readDouble(s, indexed("filter_gain_", i), d.filterGain(f)));
    }
    const EqualizerProfileItem e;
    QVector<double> gains = e.gains(), freqs = e.frequencyes(), qualities = e.qualityes();
    for (int b = 0; b < 10; ++b) {
        gains[b] = readDouble(s, indexed("equalizer_gain_band_", b), gains[b]);
        freqs[b] = readDouble(s, indexed("equalizer_freq_band_", b), EqFreqsDefault[size_t(b)]);
        qualities[b] = readDouble(s, indexed("equalizer_quality_band_", b), qualities[b]);
    }
    item.setEqualizerParam(EqualizerProfileItem(s.value(QStringLiteral("equalizer_name"), e.name()).toString(),
                                                readBool(s, "equalizer_enable", e.enable()),
                                                readDouble(s, "equalizer_gain", e.gain()), gains, freqs,
                                                qualities));
    return item;
}

void TxProcProfileManager::writeItem(QSettings& s, const TxProcProfileItem& item)
{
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
    s.setValue(QStringLiteral("equalizer_gain"), e.gain());
    const QVector<double> gains = e.gains(), freqs = e.frequencyes(), qualities = e.qualityes();
    for (int b = 0; b < 10; ++b) {
        s.setValue(indexed("equalizer_gain_band_", b), gains.value(b));
        s.setValue(indexed("equalizer_freq_band_", b), freqs.value(b, EqFreqsDefault[size_t(b)]));
        s.setValue(indexed("equalizer_quality_band_", b), qualities.value(b));
    }
}
