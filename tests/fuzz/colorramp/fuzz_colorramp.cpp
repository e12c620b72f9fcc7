// The colour ramp editor's settings reader (ColorRampEdit::readSettings) on
// arbitrary settings file text: whatever the file holds, the read ends (no
// stored count makes it loop long), leaves 2 to 1000 markers in the user
// ramp at positions 0..1 with valid opaque colours, and every lookup of the
// table stays opaque.
#include "ColorRampEdit.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {
std::unique_ptr<QApplication> app;
std::unique_ptr<QTemporaryDir> dir;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(*argc, *argv);
    // The settings text goes to a scratch file of its own, never to the
    // program's settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_colorramp-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    // A new name for every input: QSettings keeps files it has read in a
    // cache by name, and a rewrite within the same instant could be missed.
    static unsigned long long serial = 0;
    const QString path = dir->filePath(QStringLiteral("options-%1.ini").arg(serial++));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ColorRampEdit ramp;
    ramp.setColorMode(3);
    {
        QSettings settings(path, QSettings::IniFormat);
        ramp.readSettings(&settings);
    }
    QFile::remove(path);
    const QList<Marker>& user = ramp.userRamp();
    if (user.size() < ColorRampEdit::minMarkers || user.size() > ColorRampEdit::maxStoredMarkers)
        std::abort();
    for (const Marker& m : user) {
        if (!(m.point.x() >= 0.0 && m.point.x() <= 1.0) || m.point.y() != 0.0 || !m.color.isValid())
            std::abort();
    }
    if (ramp.shownMarkers().size() != user.size())
        std::abort();
    std::lock_guard<recursive_spinlock> guard(ramp.rampLock);
    for (float p : {-1.0f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 2.0f}) {
        if (qAlpha(ramp.getRgb(p)) != 255)
            std::abort();
    }
    return 0;
}
