/*
 * Converts the calibration sets between structs, the 468-byte blocks and INI text. One table,
 * values(), drives the administrator set: defaults, fallbacks, writing and parsing loop over its
 * rows and reach the matching field through at(), so both must keep the same order. Block writers
 * fill a zeroed buffer at fixed offsets and seal the CRC last; block readers do not check it, so
 * crcOk comes first. Files are read with a size bound and parsed leniently, each unusable value
 * giving way to its fallback.
 */
#include "Control/Control/CalibrationBlock.h"

#include "BoundedFile.h"
#include "Control/driver/Crc32.h"

#include <QHash>
#include <QSettings>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Offsets within a block.
constexpr int crcAt = 0;
// The sum starts behind its own four bytes, so storing it doesn't change what it covers.
constexpr int crcFrom = 4;
// Ends at byte 99; bytes 100 to 243 stay zero in both kinds of block.
constexpr int preampAt = 4;       // administrator: 12 doubles
constexpr int factorAt = 244;     // double
constexpr int secondFactorAt = 252;
constexpr int constantsAt = 260;  // administrator: 6 floats
// The user block's 20 floats cover 284 to 363, the same span as the administrator's 12 meter
// floats plus the 8 ones, and stop right where powerAt begins.
constexpr int powerMeterAt = 284; // administrator: 12 floats; user: 20 floats 1.0
constexpr int onesAt = 332;       // administrator: 8 floats 1.0
constexpr int powerAt = 364;      // 12 floats
// Four 4-byte integers from 452 end at 468, exactly the block size.
constexpr int ofAt = 452;         // administrator: 4 unsigned 32-bit

// Written into every administrator block and not read back by toAdmin.
constexpr float fixedConstants[6] = {3.36846089f, -20.0729733f, 50.5044327f,
                                     -42.5118446f, 17.7545605f, -2.73332405f};

// Copies the bit pattern and stores it low byte first, whatever the host's byte order. Offsets
// such as 4 and 244 are not multiples of 8, so a direct double access would be misaligned. The
// caller guarantees that eight bytes fit at `at`.
void putDouble(QByteArray& b, int at, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian<quint64>(bits, b.data() + at);
}

void putFloat(QByteArray& b, int at, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian<quint32>(bits, b.data() + at);
}

double getDouble(const QByteArray& b, int at)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Widened to double, but only float precision survives: 0.4 written by putFloat comes back as
// about 0.400000006, so don't compare with ==.
double getFloat(const QByteArray& b, int at)
{
    const quint32 bits = qFromLittleEndian<quint32>(b.constData() + at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Must be the last write to a block; any later change leaves a stale sum that crcOk rejects.
void sealCrc(QByteArray& block)
{
    qToLittleEndian<quint32>(CalibrationBlock::crc(block), block.data() + crcAt);
}

} // namespace

// Row order is the index order of at(), and the key strings are the file format: renaming one
// makes existing files fall back for that value. defaultValue and fallback differ in one row,
// Power12M (0.45 against 0.4).
const std::array<AdminCalibration::Value, AdminCalibration::valueCount>& AdminCalibration::values()
{
    // A row too many fails to compile, but a row too few compiles and leaves a last entry with
    // null names and a zero range.
    static const std::array<Value, valueCount> table{{
        {"dsbManuf160", "Power160M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf80", "Power80M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf60", "Power60M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf40", "Power40M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf30", "Power30M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf20", "Power20M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf17", "Power17M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf15", "Power15M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf12", "Power12M", 0, 0.9, 0.45, 0.4},
        {"dsbManuf10", "Power10M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf6", "Power6M", 0, 0.9, 0.4, 0.4},
        {"dsbManuf2", "Power2M", 0, 1.0, 0.65, 0.65},
        {"dsbPowerMeter160", "PowerMeter160M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter80", "PowerMeter80M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter60", "PowerMeter60M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter40", "PowerMeter40M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter30", "PowerMeter30M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter20", "PowerMeter20M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter17", "PowerMeter17M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter15", "PowerMeter15M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter12", "PowerMeter12M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter10", "PowerMeter10M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter6", "PowerMeter6M", 0.1, 2.0, 1.0, 1.0},
        {"dsbPowerMeter2", "PowerMeter2M", 0.1, 2.0, 1.0, 1.0},
        {"dsbOF0", "OF0", 2.5, 7.5, 2.5, 2.5},
        {"dsbOF1", "OF1", 2.5, 7.5, 2.5, 2.5},
        {"dsbOF2", "OF2", 2.5, 7.5, 2.5, 2.5},
        {"dsbOF3", "OF3", 2.5, 7.5, 2.5, 2.5},
        {"dsbHfPreampM20", "HfPreampM20", -60, 60, 30, 30},
        {"dsbHfPreampM10", "HfPreampM10", -60, 60, 20, 20},
        {"dsbHfPreampM0", "HfPreampM0", -60, 60, 10, 10},
        {"dsbHfPreampP10", "HfPreampP10", -60, 60, 0, 0},
        {"dsbVhfPreampM20", "VhfPreampM20", -60, 60, 40, 40},
        {"dsbVhfPreampM10", "VhfPreampM10", -60, 60, 30, 30},
        {"dsbVhfPreampM0", "VhfPreampM0", -60, 60, 20, 20},
        {"dsbVhfPreampP10", "VhfPreampP10", -60, 60, 10, 10},
        {"dsbVhfPreampLNAM20", "LnaPreampM20", -60, 60, -20, -20},
        {"dsbVhfPreampLNAM10", "LnaPreampM10", -60, 60, -20, -20},
        {"dsbVhfPreampLNAM0", "LnaPreampM0", -60, 60, -20, -20},
        {"dsbVhfPreampLNAP10", "LnaPreampP10", -60, 60, -20, -20},
        {"dsbAdminFreqCorrect", "Frequency", -1, 1, 0, 0},
    }};
    return table;
}

// Walks the groups in table order, subtracting each group's length until the index fits. Index 30:
// 30 - 12 - 12 - 4 = 2, so preamp[2], the HfPreampM0 row.
double& AdminCalibration::at(int index)
{
    Q_ASSERT(index >= 0 && index < valueCount);
    if (index < bands)
        return power[index];
    index -= bands;
    if (index < bands)
        return powerMeter[index];
    index -= bands;
    if (index < ofCount)
        return of[index];
    index -= ofCount;
    if (index < preamps)
        return preamp[index];
    // Within the valid range only index 40 gets here: 40 - 28 = 12, one past the preamps.
    return frequency;
}

// Casting const away is harmless because the other overload only selects an element and writes
// nothing.
double AdminCalibration::at(int index) const
{
    return const_cast<AdminCalibration*>(this)->at(index);
}

AdminCalibration AdminCalibration::defaults()
{
    AdminCalibration c;
    for (int i = 0; i < valueCount; ++i)
        c.at(i) = values()[i].defaultValue;
    return c;
}

AdminCalibration AdminCalibration::fallbacks()
{
    AdminCalibration c;
    for (int i = 0; i < valueCount; ++i)
        c.at(i) = values()[i].fallback;
    return c;
}

UserCalibration UserCalibration::defaults()
{
    UserCalibration c;
    c.power.fill(20.0);
    // The last band, 2 m, has half the upper limit of the others.
    c.power[bands - 1] = 10.0;
    c.frequency = 0;
    return c;
}

// 0.5 per cent becomes 1.005. The way back through percentFromFactor can differ in the last
// digits, as the subtraction of 1 exposes rounding.
double CalibrationBlock::factorFromPercent(double percent)
{
    return 1.0 + percent / 100.0;
}

double CalibrationBlock::percentFromFactor(double factor)
{
    return (factor - 1.0) * 100.0;
}

// Maps 0..10 onto 0..255 in steps of about 0.039, so a round trip is not exact: 2.5 gives 63.75,
// stored as 64, which decodes to about 2.51.
quint32 CalibrationBlock::encodeOf(double value)
{
    const double scaled = std::round(value / 10.0 * 255.0); // halves away from zero
    // Written as a negation so that NaN also ends up at 0; converting NaN to an integer is
    // undefined.
    if (!(scaled > 0))
        return 0;
    // Catches infinity and anything too large for the cast below.
    if (scaled >= double(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return static_cast<quint32>(scaled);
}

double CalibrationBlock::decodeOf(quint32 stored)
{
    return double(stored) / 255.0 * 10.0;
}

// A short block yields 0, which is no error signal, since 0 can be a real sum; check the size
// separately. Bytes past `size` are ignored.
quint32 CalibrationBlock::crc(const QByteArray& block)
{
    if (block.size() < size)
        return 0;
    return Crc32(reinterpret_cast<const unsigned char*>(block.constData()) + crcFrom, size - crcFrom);
}

// The size test comes first, so the stored sum is not read from a block too short to hold it.
bool CalibrationBlock::crcOk(const QByteArray& block)
{
    return block.size() == size && qFromLittleEndian<quint32>(block.constData() + crcAt) == crc(block);
}

QByteArray CalibrationBlock::fromAdmin(const AdminCalibration& v)
{
    // Zero-filled because the gaps between fields are covered by the CRC too and need defined
    // contents.
    QByteArray b(size, '\0');
    for (int i = 0; i < AdminCalibration::preamps; ++i)
        putDouble(b, preampAt + 8 * i, v.preamp[i]);
    const double factor = factorFromPercent(v.frequency);
    putDouble(b, factorAt, factor);
    // The administrator block carries the same factor twice; the user block has 1.0 in the second
    // place.
    putDouble(b, secondFactorAt, factor);
    for (int i = 0; i < 6; ++i)
        putFloat(b, constantsAt + 4 * i, fixedConstants[i]);
    for (int i = 0; i < AdminCalibration::bands; ++i)
        putFloat(b, powerMeterAt + 4 * i, float(v.powerMeter[i]));
    for (int i = 0; i < 8; ++i)
        putFloat(b, onesAt + 4 * i, 1.0f);
    for (int i = 0; i < AdminCalibration::bands; ++i)
        putFloat(b, powerAt + 4 * i, float(v.power[i]));
    for (int i = 0; i < AdminCalibration::ofCount; ++i)
        qToLittleEndian<quint32>(encodeOf(v.of[i]), b.data() + ofAt + 4 * i);
    sealCrc(b);
    return b;
}

QByteArray CalibrationBlock::fromUser(const UserCalibration& v)
{
    QByteArray b(size, '\0');
    putDouble(b, factorAt, factorFromPercent(v.frequency));
    putDouble(b, secondFactorAt, 1.0);
    for (int i = 0; i < 20; ++i)
        putFloat(b, powerMeterAt + 4 * i, 1.0f);
    for (int i = 0; i < UserCalibration::bands; ++i)
        putFloat(b, powerAt + 4 * i, float(v.power[i]));
    sealCrc(b);
    return b;
}

// A short block gives a set of all zeros, not the defaults, and a wrong CRC goes unnoticed here.
AdminCalibration CalibrationBlock::toAdmin(const QByteArray& b)
{
    AdminCalibration v;
    if (b.size() < size)
        return v;
    for (int i = 0; i < AdminCalibration::preamps; ++i)
        v.preamp[i] = getDouble(b, preampAt + 8 * i);
    // Taken from the first factor alone; the copy at secondFactorAt is not consulted.
    v.frequency = percentFromFactor(getDouble(b, factorAt));
    for (int i = 0; i < AdminCalibration::bands; ++i) {
        v.powerMeter[i] = getFloat(b, powerMeterAt + 4 * i);
        v.power[i] = getFloat(b, powerAt + 4 * i);
    }
    for (int i = 0; i < AdminCalibration::ofCount; ++i)
        v.of[i] = decodeOf(qFromLittleEndian<quint32>(b.constData() + ofAt + 4 * i));
    return v;
}

// Frequency and power are the only user values in the block; the rest is constant filler from
// fromUser.
UserCalibration CalibrationBlock::toUser(const QByteArray& b)
{
    UserCalibration v;
    if (b.size() < size)
        return v;
    v.frequency = percentFromFactor(getDouble(b, factorAt));
    for (int i = 0; i < UserCalibration::bands; ++i)
        v.power[i] = getFloat(b, powerAt + 4 * i);
    return v;
}

// An existing file is updated, not replaced: entries other than these keys stay in it.
bool CalibrationFile::write(const QString& path, const AdminCalibration& values)
{
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("root"));
    for (int i = 0; i < AdminCalibration::valueCount; ++i)
        file.setValue(QLatin1String(AdminCalibration::values()[i].key), values.at(i));
    file.endGroup();
    // Forces the write now; otherwise it would happen later and the status below could miss a
    // failure.
    file.sync();
    return file.status() == QSettings::NoError;
}

// Fails only when the file itself cannot be read. Content never makes it fail: a file with no
// usable key gives the full fallback set.
std::optional<AdminCalibration> CalibrationFile::read(const QString& path, QString* error)
{
    const std::optional<QByteArray> text = BoundedFile::read(path, maxFileBytes, error);
    if (!text)
        return std::nullopt;
    return parse(*text);
}

AdminCalibration CalibrationFile::parse(const QByteArray& text)
{
    // The INI text is read here rather than by QSettings: its reader turns
    // "@Variant(...)" values into arbitrary Qt types from a binary stream
    // (a few bytes can ask it for gigabytes), and a calibration file, which
    // may come from anywhere, needs nothing but plain numbers. What the
    // writer produces reads back the same either way: "[section]" lines,
    // "key=value" lines, ";" and "#" comment lines, a value optionally in
    // double quotes, an unquoted value ending at a ";". A key given twice
    // counts with its last value.
    QHash<QByteArray, QByteArray> root;
    // Empty until the first header, so keys above it are skipped.
    QByteArray section;
    for (const QByteArray& raw : text.split('\n')) {
        // Trimming also drops the carriage return of CRLF files.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            // A header without "]" clears the section, so its keys are ignored rather than
            // credited to the section before.
            section = close > 0 ? line.mid(1, close - 1).trimmed() : QByteArray();
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals <= 0 || section != "root")
            continue;
        QByteArray value = line.mid(equals + 1).trimmed();
        // The length test keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        } else {
            const int comment = value.indexOf(';');
            if (comment >= 0)
                value.truncate(comment);
        }
        root.insert(line.left(equals).trimmed(), value);
    }

    // Starting from the fallbacks means that a value only has to be written when it is good.
    AdminCalibration result = AdminCalibration::fallbacks();
    for (int i = 0; i < AdminCalibration::valueCount; ++i) {
        const AdminCalibration::Value& entry = AdminCalibration::values()[i];
        const auto found = root.constFind(QByteArray(entry.key));
        if (found == root.constEnd())
            continue;
        bool ok = false;
        const double v = found->toDouble(&ok);
        // Out-of-range values are dropped, not clamped: Power12M=0.95 exceeds 0.9 and leaves 0.4.
        // Both limits are themselves accepted.
        if (ok && std::isfinite(v) && v >= entry.minimum && v <= entry.maximum)
            result.at(i) = v;
    }
    return result;
}

// A null `serial` means unknown. Folder "/cal" with 1234 gives "/cal/Kalyx2_1234.cff", without a
// serial "/cal/Kalyx2_.cff"; a trailing slash is not doubled.
QString CalibrationFile::proposedName(const QString& folder, const quint32* serial)
{
    QString name = folder;
    if (!name.endsWith(QLatin1Char('/')))
        name += QLatin1Char('/');
    name += QStringLiteral("Kalyx2_");
    if (serial)
        name += QString::number(*serial);
    return name + QStringLiteral(".cff");
}
