// The colour ramp editor's settings reader (ColorRampEdit::readSettings) on
// arbitrary settings file text: whatever the file holds, the read ends (no
// stored count makes it loop long), leaves 2 to 1000 markers in the user
// ramp at positions 0..1 with valid opaque colours, and every lookup of the
// table stays opaque.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader before
// the editor sees them, and that reader trusts its bytes (a damaged list
// count allocates what it says, a damaged colour keeps an impossible colour
// model). That reader is not ours to fuzz: inputs with a binary variant other
// than a point (type 0x1a, two doubles, any bytes fine) are skipped. Text
// values, "@Point(...)" and every key and count remain open to the fuzzer;
// stored colours in their binary form are covered by the round-trip tests.
#include "ColorRampEdit.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {
// The application lives to the end of the process and is never destroyed:
// its destructor must not run among the exit handlers, after Qt's own
// globals are gone.
QApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;
}

// Full stacks for every allocation while leaks are checked: Qt's offscreen
// platform fills its font database through fontconfig on first use, and only
// a full stack shows the offscreen frames that tests/lsan.supp names for that
// process-long memory. A run without leak checks keeps the fast unwinder.
extern "C" const char* __asan_default_options()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    if (options && std::strstr(options, "detect_leaks=0"))
        return "";
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    // The settings text goes to a scratch file of its own, never to the
    // program's settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_colorramp-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    // Let the font and style machinery set itself up now, outside any input:
    // the caches it keeps for the life of the process are not the reader's.
    ColorRampEdit warmUp;
    (void)warmUp.grab();
    return 0;
}

namespace {
bool onlyPointVariants(const QByteArray& text)
{
    static const QByteArray variant("@Variant(");
    static const QByteArray point("@Variant(\\0\\0\\0\\x1a");
    for (int at = text.indexOf(variant); at >= 0; at = text.indexOf(variant, at + 1)) {
        if (text.mid(at, point.size()) != point)
            return false;
        const char next = at + point.size() < text.size() ? text.at(at + point.size()) : ')';
        if (std::isxdigit(static_cast<unsigned char>(next)))
            return false; // a longer escape, another type

    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    if (!onlyPointVariants(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size))))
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
