// The calibration file's reader on arbitrary text. Every value it gives lies
// in its widget's range, and the administrator block made from the values
// carries a good CRC and reads back to them (within the block's precision).
#include "Control/Control/CalibrationBlock.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(CalibrationFile::maxFileBytes))
        return 0; // the file reader refuses it before parsing
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const AdminCalibration values = CalibrationFile::parse(text);
    for (int i = 0; i < AdminCalibration::valueCount; ++i) {
        const AdminCalibration::Value& entry = AdminCalibration::values()[i];
        const double v = values.at(i);
        check(std::isfinite(v) && v >= entry.minimum && v <= entry.maximum);
    }

    const QByteArray block = CalibrationBlock::fromAdmin(values);
    check(CalibrationBlock::crcOk(block));
    const AdminCalibration back = CalibrationBlock::toAdmin(block);
    for (int i = 0; i < AdminCalibration::bands; ++i) {
        check(std::fabs(back.power[i] - values.power[i]) <= 1e-6);
        check(std::fabs(back.powerMeter[i] - values.powerMeter[i]) <= 1e-6);
    }
    for (int i = 0; i < AdminCalibration::ofCount; ++i)
        check(std::fabs(back.of[i] - values.of[i]) <= 10.0 / 255.0 / 2 + 1e-9);
    for (int i = 0; i < AdminCalibration::preamps; ++i)
        check(back.preamp[i] == values.preamp[i]);
    check(std::fabs(back.frequency - values.frequency) <= 1e-9);
    return 0;
}
