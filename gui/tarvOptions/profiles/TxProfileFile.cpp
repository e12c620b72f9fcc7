/*
 * Converts a transmit-processing settings file to a list of typed values and back, with one table
 * giving the key names, value kinds, ranges and fallbacks for both directions. The table is built
 * on the first call of keys() and does not change afterwards. read() checks the file, enters its
 * group and walks the table, turning each entry into one QVariant; write() walks the same table
 * and hands the exported entries to ProfileFile::replace. A value is tied to its key by position
 * alone, so a list of values has meaning only together with the order built here.
 */
#include "TxProfileFile.h"

#include "ProfileFile.h"
#include "SafeSave.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cmath>

namespace TxProfileFile {

// Both the test for a profile file and the place of its keys: read() refuses a file without this
// group, so a changed text would shut out files written before.
const char* const group = "Tarvos2TransmitterProcessingSettings";

namespace {

// Gives 91 keys: 35 listed by hand, 25 for the five filters and 31 for the equalizer. Repeated
// keys run by attribute first, so all five filter enables come before the first filter type.
// Moving an entry shifts the position of every value after it.
QVector<Key> buildKeys()
{
    using K = Kind;
    QVector<Key> k{
        {"DcBlockEnable", K::Bool, "chbDcBlockEnable", 0, 0, 1, true},
        {"DcBlockTau", K::Int, "sbDcBlockTau", 1, 100, 10, true},
        {"RotatorEnable", K::Bool, "chbRotatorEnable", 0, 0, 0, true},
        {"RotatorTaps", K::Int, "sbRotatorTaps", 1, 20, 18, true},
        {"RotatorFreq", K::Int, "sbRotatorFreq", 50, 1000, 200, true},
        {"PreProcEnable", K::Bool, "chbPreProcEnable", 0, 0, 0, true},
        {"PreProcAttack", K::Int, "sbPreProcAttack", 1, 100, 10, true},
        {"PreProcRelease", K::Int, "sbPreProcRelease", 1, 100, 10, true},
        {"PreProcBoost", K::Int, "sbPreProcBoost", -40, 40, 0, true},
        {"PreProcMode", K::Index, "cbPreProcType", 0, 2, 1, true},
        {"NoiseGateEnable", K::Bool, "chbNoiseGateEnable", 0, 0, 0, true},
        {"NoiseGateRatio", K::Real, "sbNoiseGateRatio", 1.0, 15.0, 3.0, true},
        {"NoiseGateThreashold", K::Int, "sbNoiseGateThreshold", -80, -6, -50, true},
        {"NoiseGateAttack", K::Int, "sbNoiseGateAttack", 1, 100, 10, true},
        {"NoiseGateRelease", K::Int, "sbNoiseGateRelease", 1, 100, 10, true},
        {"CompressorEnable", K::Bool, "chbCompressorEnable", 0, 0, 0, true},
        {"CompressorRatio", K::Real, "sbCompressorRatio", 1.0, 15.0, 3.0, true},
        {"CompressorThreshold", K::Int, "sbCompressorThreshold", -80, -6, -50, true},
        {"CompressorAttack", K::Int, "sbCompressorAttack", 1, 100, 10, true},
        {"CompressorRelease", K::Int, "sbCompressorRelease", 1, 100, 10, true},
        {"CompressorType", K::Index, "cbCompressorType", 0, 1, 0, true},
        {"CompressorKnee", K::Int, "sbCompressorKnee", 1, 100, 15, true},
        {"AgcEnable", K::Bool, "chbAgcEnable", 0, 0, 1, true},
        {"AgcAttack", K::Real, "sbAgcAttack", 0.1, 100.0, 1.0, true},
        {"AgcRelease", K::Int, "sbAgcRelease", 1, 1000, 400, true},
        {"AgcHangTime", K::Int, "sbAgcHangTime", 1, 1000, 400, true},
        {"AgcMaxAmplitude", K::Int, "sbAgcMaxAmplitude", -20, 6, 0, true},
        {"LimiterEnable", K::Bool, "chbLimiterEnable", 0, 0, 0, true},
        {"LimiterAttack", K::Real, "sbLimiterAttack", 0.1, 100.0, 1.0, true},
        {"LimiterRelease", K::Int, "sbLimiterRelease", 1, 1000, 50, true},
        {"LimiterHangTime", K::Int, "sbLimiterHangTime", 1, 1000, 100, true},
        {"LimiterInputBoost", K::Int, "sbLimiterInputBoost", -40, 40, 0, true},
        {"LimiterMaxAmplitude", K::Int, "sbLimiterMaxAmplitude", -40, 0, 0, true},
        {"ClipperEnable", K::Bool, "chbClipperEnable", 0, 0, 1, true},
        {"ClipperThreshold", K::Int, "sbClipperThreshold", -30, 0, -10, true},
    };
    static const char* const numbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    // Each key's name lives as long as the table: the strings are kept here.
    static QVector<QByteArray> names;
    // Key holds bare char pointers, and a concatenated name would be gone at the end of its
    // statement. The static list keeps the byte array, and with it the characters the pointer
    // leads to.
    auto name = [](const QByteArray& text) {
        names.append(text);
        return names.last().constData();
    };
    // The loops below make 53 names, 25 for the filters and 28 for the equalizer bands, so the
    // list stays within this reserve.
    names.reserve(200);
    // Fallbacks by filter, read across the four arrays: Filter2 gets type 3, frequency 50, quality
    // 15.0 and gain 3.0.
    const int types[5] = {0, 3, 3, 4, 6};
    const int freqs[5] = {3500, 50, 60, 160, 2000};
    const double qualities[5] = {0.7, 15.0, 15.0, 5.0, 0.7};
    const double gains[5] = {3.0, 3.0, 3.0, -6.0, 6.0};
    for (int f = 0; f < 5; ++f)
        k.append({name(QByteArray("Filter") + numbers[f] + "Enable"), K::Bool,
                  name(QByteArray("chbEnableFilter_") + numbers[f]), 0, 0, 0, true});
    for (int f = 0; f < 5; ++f)
        k.append({name(QByteArray("Filter") + numbers[f] + "Type"), K::Index,
                  name(QByteArray("cbFilterType_") + numbers[f]), 0, 6, double(types[f]), true});
    for (int f = 0; f < 5; ++f)
        k.append({name(QByteArray("Filter") + numbers[f] + "Freq"), K::Int,
                  name(QByteArray("sbFilterFreq_") + numbers[f]), 10, 18000, double(freqs[f]), true});
    for (int f = 0; f < 5; ++f)
        k.append({name(QByteArray("Filter") + numbers[f] + "Quality"), K::Real,
                  name(QByteArray("sbFilterQuality_") + numbers[f]), 0.1, 20.0, qualities[f], true});
    for (int f = 0; f < 5; ++f)
        k.append({name(QByteArray("Filter") + numbers[f] + "Gain"), K::Real,
                  name(QByteArray("sbFilterGain_") + numbers[f]), -20.0, 20.0, gains[f], true});
    // Entry 60, counted from zero. It is not exported but still takes a place in Values, so the
    // keys after it have the same position for reading and writing.
    k.append({"EqualizerProile", K::Index, "cbEqProfile", 0, -1, 0, false});
    k.append({"EqualizerEnable", K::Bool, "chbEqEnable", 0, 0, 0, true});
    k.append({"EqualizerGain", K::Int, "slParametricEqGain", -15, 15, 0, true});
    for (int b = 0; b < 10; ++b)
        k.append({name(QByteArray("EqualizerBand") + numbers[b] + "Gain"), K::Int,
                  name(QByteArray("slParametricEqBand_") + numbers[b]), -15, 15, 0, true});
    const int positions[10] = {1778, 2230, 2491, 2778, 3000, 3301, 3602, 3778, 3903, 4000};
    for (int b = 0; b < 10; ++b)
        k.append({name(QByteArray("EqualizerBand") + numbers[b] + "Freq"), K::Int,
                  name(QByteArray("slParametricEqFreq_") + numbers[b]), 1300, 4300, double(positions[b]), true});
    // Bands 2 to 9 only: b runs from 1 to 8 and numbers[b] is one higher, so the first and the
    // last band have no quality key.
    for (int b = 1; b < 9; ++b)
        k.append({name(QByteArray("EqualizerBand") + numbers[b] + "Quality"), K::Int,
                  name(QByteArray("slParametricEqQuality_") + numbers[b]), 1, 3000, 200, true});
    return k;
}

// Gives a bool, an int or a double to match key.kind, whether the value was stored or is the
// fallback. The settings object must already stand in the profile's group, as the key names carry
// no group.
QVariant readValue(const QSettings& s, const Key& key, int equalizerProfiles)
{
    const QVariant stored = s.value(QLatin1String(key.name));
    if (!stored.isValid())
        return key.kind == Kind::Bool ? QVariant(key.fallback != 0.0)
               : key.kind == Kind::Real ? QVariant(key.fallback)
                                        : QVariant(int(key.fallback));
    switch (key.kind) {
    case Kind::Bool:
        // The settings library's reading: false for "", "0" and "false" in
        // any letter case, true for any other text.
        return stored.toBool();
    case Kind::Int:
    case Kind::Index: {
        bool ok = false;
        // Whole numbers only: " 12 " gives 12, while "12.5" or "abc" leaves ok false and ends in
        // the fallback.
        const int value = stored.toString().trimmed().toInt(&ok);
        const double max = key.max < 0 ? double(equalizerProfiles) - 1.0 : key.max;
        return ok && value >= key.min && value <= max ? value : int(key.fallback);
    }
    case Kind::Real: {
        bool ok = false;
        // The decimal sign is a point whatever the locale. The conversion also takes "nan" and
        // "inf", which isfinite turns away. For NoiseGateRatio "2.5" is kept, while "20" lies
        // above 15.0 and becomes 3.0.
        const double value = stored.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(value) && value >= key.min && value <= key.max ? value : key.fallback;
    }
    }
    return {};
}

} // namespace

const QVector<Key>& keys()
{
    // Built once, on first use, and alive until the program ends, so references to the table and
    // the name pointers in it can be kept.
    static const QVector<Key> table = buildKeys();
    return table;
}

bool read(const QString& path, int equalizerProfiles, Values* values, QString* error)
{
    auto refuse = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    {
        // QSettings treats a missing file as an empty one and reports no error. Reading the file
        // beforehand gets the real reason for the message; the bytes themselves are not used.
        QByteArray data;
        QString why;
        if (!SafeSave::readWhole(path, &data, &why))
            return refuse(QStringLiteral("%1 cannot be read: %2").arg(path, why));
    }
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return refuse(QStringLiteral("%1 is not a profile file (no INI text)").arg(path));
    // An empty file or another program's INI file parses without error, so only the group tells a
    // profile file apart.
    if (!s.childGroups().contains(QLatin1String(group)))
        return refuse(QStringLiteral("%1 is not a profile file (no group \"%2\")").arg(path, QLatin1String(group)));
    s.beginGroup(QLatin1String(group));
    Values out;
    out.reserve(keys().size());
    // Appended in table order with no key skipped, so out.at(i) belongs to keys().at(i).
    for (const Key& key : keys())
        out.append(readValue(s, key, equalizerProfiles));
    s.endGroup();
    *values = out;
    return true;
}

bool write(const QString& path, const Values& values, QString* error)
{
    // Checked before the file is touched: with a shorter list values.at(i) below would run past
    // the end.
    if (values.size() != keys().size()) {
        if (error)
            *error = QStringLiteral("internal: %1 values for %2 keys").arg(values.size()).arg(keys().size());
        return false;
    }
    return ProfileFile::replace(
        path,
        [&values](QSettings& s) {
            s.beginGroup(QLatin1String(group));
            // The index counts the keys that are not exported as well: "EqualizerEnable" is entry
            // 61 and takes values.at(61), although entry 60 is not written.
            for (int i = 0; i < keys().size(); ++i)
                if (keys().at(i).exported)
                    s.setValue(QLatin1String(keys().at(i).name), values.at(i));
            s.endGroup();
        },
        error);
}

} // namespace TxProfileFile
