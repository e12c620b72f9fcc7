#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The administrator calibration set: every value as the options page holds
// it. Band order everywhere: 160, 80, 60, 40, 30, 20, 17, 15, 12, 10, 6, 2 m.
// Preamp order: HF -20, -10, 0, +10 dB, VHF -20 ... +10 dB, VHF with LNA
// -20 ... +10 dB.
struct AdminCalibration
{
    static constexpr int bands = 12;
    static constexpr int ofCount = 4;
    static constexpr int preamps = 12;
    static constexpr int valueCount = bands + bands + ofCount + preamps + 1; // 41

    std::array<double, bands> power{};      // power correction, 0..0.9 (2 m: 0..1.0)
    std::array<double, bands> powerMeter{}; // power-meter correction, 0.1..2.0
    std::array<double, ofCount> of{};       // OF values, 2.5..7.5
    std::array<double, preamps> preamp{};   // preamp corrections, dB, -60..60
    double frequency = 0;                   // frequency correction, per cent, -1..1

    // One value of the set: its options-page widget, its key in a
    // calibration file, the widget's range, the value the defaults button
    // writes and the value a file falls back to.
    struct Value
    {
        const char* widget;
        const char* key;
        double minimum;
        double maximum;
        double defaultValue;
        double fallback;
    };
    // All 41 values in the order a calibration file is written: power (12),
    // power meter (12), OF (4), HF, VHF and LNA preamps (4 each), frequency.
    static const std::array<Value, valueCount>& values();
    // The value at position `index` of that order.
    double& at(int index);
    double at(int index) const;

    static AdminCalibration defaults();  // what the defaults button sets
    static AdminCalibration fallbacks(); // what a file without the key gives
};

// The user calibration set: a power correction per band and the user's
// frequency correction.
struct UserCalibration
{
    static constexpr int bands = 12;
    std::array<double, bands> power{}; // 0.1..20 (2 m: 0.1..10)
    double frequency = 0;              // per cent, -1..1

    static UserCalibration defaults();
};

// The two 468-byte blocks in which the transceiver keeps the calibration
// sets, each guarded by the CRC-32 of its bytes 4 to 467, stored
// little-endian at offset 0.
class CalibrationBlock
{
public:
    static constexpr int size = 468;

    static QByteArray fromAdmin(const AdminCalibration& values);
    static QByteArray fromUser(const UserCalibration& values);
    // Only the offsets that carry values are read; `block` must hold `size`
    // bytes (check with crcOk first).
    static AdminCalibration toAdmin(const QByteArray& block);
    static UserCalibration toUser(const QByteArray& block);

    // Whether `block` has the right size and its stored CRC matches.
    static bool crcOk(const QByteArray& block);
    static quint32 crc(const QByteArray& block); // over bytes 4 to 467

    // Frequency correction in per cent <-> the factor the block stores.
    static double factorFromPercent(double percent);
    static double percentFromFactor(double factor);
    // OF value <-> the integer the block stores (nearest, ties away from zero).
    static quint32 encodeOf(double value);
    static double decodeOf(quint32 stored);
};

// Calibration files: INI files whose group "root" holds one key per
// administrator value.
class CalibrationFile
{
public:
    // A calibration file is about 1 KiB; anything beyond this is not one.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    // Writes the 41 keys; true when the file was written without error.
    static bool write(const QString& path, const AdminCalibration& values);
    // Reads the 41 keys. Only a regular file of at most maxFileBytes is read
    // (see BoundedFile); anything else gives no values and the reason, a
    // sentence for the user, in `error`. Within the file, see parse.
    static std::optional<AdminCalibration> read(const QString& path, QString* error = nullptr);
    // The 41 values from a calibration file's text: a missing key, a value
    // that is not a plain number or one outside its widget's range gives the
    // key's fallback.
    static AdminCalibration parse(const QByteArray& text);
    // The name proposed for saving: folder, "/Kalyx2_", the serial number
    // (left out when unknown), ".cff".
    static QString proposedName(const QString& folder, const quint32* serial);
};
