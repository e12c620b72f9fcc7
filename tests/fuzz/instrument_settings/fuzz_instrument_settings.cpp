// The band stack's and the radio notch store's settings readers
// (BandStack::readSettings, RadioNotchFilterControl::readSettings) on
// arbitrary settings file text: whatever the file holds, every band keeps
// three entries with a current one, stored centres inside their band (or the
// untouched zero entry), modes 0 to 10 and zoom scales 1 to 32, and every
// notch a width of 50 to 5000 Hz and a frequency above 0.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader, which
// is not ours to fuzz: such inputs are skipped.
#include "BandStack.h"
#include "RadioNotchFilterControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
QCoreApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;

const QList<DeviceFunctionsAbstract::AmatureBand> bands{
    {1810000, 2000000, QStringLiteral("160M")}, {7000000, 7300000, QStringLiteral("40M")},
    {0, 60000000, QStringLiteral("GEN")}};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    app = new QCoreApplication(*argc, *argv);
    // The text goes to a scratch file of its own, never to the settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_instrument_settings-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    RadioNotchFilterControl::instance()->setBands(3);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    if (QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)).contains("@Variant("))
        return 0;
    static unsigned long long serial = 0;
    const QString path = dir->filePath(QStringLiteral("s-%1.ini").arg(serial++));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    BandStack stack;
    stack.init(bands);
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    for (size_t b = 0; b < store->bands(); ++b)
        for (size_t j = 0; j < store->filters(); ++j)
            store->setParam(b, j, false, 1000000.0 + j * 5000, 200.0);
    {
        QSettings settings(path, QSettings::IniFormat);
        stack.readSettings(&settings);
        store->readSettings(&settings);
    }
    QFile::remove(path);

    for (unsigned b = 0; b < unsigned(bands.size()); ++b) {
        stack.setCurrentBand(b, true);
        const int id = stack.getCurrentId(b);
        if (id < 1 || id > 3)
            std::abort();
        for (int step = 0; step < 3; ++step) {
            bool ok = false;
            const BandStackParam p = stack.getParam(b, ok);
            if (!ok || p.modulation > 10 || !(p.zoomScale >= 1.0 && p.zoomScale <= 32.0))
                std::abort();
            const bool untouched = p.centerFreq == 0.0 && p.modulation == 0;
            if (!untouched && (p.centerFreq < double(bands[int(b)].begin) || p.centerFreq > double(bands[int(b)].end)))
                std::abort();
            stack.setSwitchStack();
        }
        if (stack.getCurrentId(b) != id)
            std::abort();
    }
    for (size_t b = 0; b < store->bands(); ++b)
        for (size_t j = 0; j < store->filters(); ++j) {
            const auto n = store->param(b, j);
            if (!(std::get<1>(n) > 0.0) || std::get<2>(n) < 50.0 || std::get<2>(n) > 5000.0)
                std::abort();
        }
    return 0;
}
