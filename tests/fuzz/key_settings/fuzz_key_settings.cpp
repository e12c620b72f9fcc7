// The shortcut page's, the knob hub's and the key dispatcher's settings
// readers (KeySequence, KnobControl, KeyControl readSettings) on arbitrary
// settings file text: whatever the file holds, the knob step id lies in
// 0..4, every editor's combination names real keys and reaches its shortcut,
// and what is written back reads back unchanged.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader, which
// is not ours to fuzz: such inputs are skipped.
#include "KeyControl.h"
#include "KeySequence.h"
#include "KnobControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeySequenceEdit>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// These live to the end of the process and are never destroyed.
QApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;
QWidget* window = nullptr;

struct State
{
    bool enabled = false;
    QStringList combinations;
    int step = -1;
    bool swapDI = false;
    bool operator==(const State& o) const
    {
        return enabled == o.enabled && combinations == o.combinations && step == o.step && swapDI == o.swapDI;
    }
};

State current()
{
    KeySequence* keys = KeySequence::instance();
    State s;
    s.enabled = keys->findChild<QCheckBox*>(QStringLiteral("chbEnable"))->isChecked();
    for (int id = 0; id < KeySequence::ShortcutCount; ++id) {
        const QKeySequence sequence = keys->editor(id)->keySequence();
        for (int k = 0; k < sequence.count(); ++k)
            if ((sequence[uint(k)] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown)
                std::abort();
        if (!keys->shortcut(id) || keys->shortcut(id)->key() != sequence)
            std::abort();
        s.combinations << sequence.toString(QKeySequence::PortableText);
    }
    s.step = KnobControl::instance()->currentStepId();
    if (s.step < 0 || s.step > 4)
        std::abort();
    s.swapDI = KeyControl::instance()->swapDI();
    return s;
}

void readAll(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    KeySequence::instance()->readSettings(&settings);
    KnobControl::instance()->readSettings(&settings);
    KeyControl::instance()->readSettings(&settings);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    // The text goes to a scratch file of its own, never to the settings folder.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_key_settings-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    // The shortcuts live in a window, as they do in the program.
    window = new QWidget();
    KeySequence::instance()->setMainWindow(window);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    if (QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)).contains("@Variant("))
        return 0;
    const QString path = dir->filePath(QStringLiteral("in.ini"));
    const QString copy = dir->filePath(QStringLiteral("out.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    readAll(path);
    const State before = current();
    QFile::remove(copy);
    {
        QSettings out(copy, QSettings::IniFormat);
        KeySequence::instance()->writeSettings(&out);
        KnobControl::instance()->writeSettings(&out);
        KeyControl::instance()->writeSettings(&out);
        out.sync();
    }
    readAll(copy);
    const State after = current();
    if (!(after == before)) {
        for (int id = 0; id < before.combinations.size(); ++id)
            if (before.combinations.at(id) != after.combinations.value(id))
                std::fprintf(stderr, "ID_%d: \"%s\" read back as \"%s\"\n", id,
                             qPrintable(before.combinations.at(id)), qPrintable(after.combinations.value(id)));
        std::abort();
    }
    QFile::remove(path);
    return 0;
}
