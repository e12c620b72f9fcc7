// The sound-card and cable pages' settings readers on arbitrary settings
// file text: whatever the groups "SoundModul" and "VacManager/Channel0" hold,
// the read leaves every combo box on an existing item, the buffer size and
// rate among the offered ones and the gains inside -40 ... 40 dB.
//
// No sound-device plug-in is registered, so the device lists are empty and
// nothing touches PortAudio. Binary "@Variant(...)" values are decoded by
// Qt's own stream reader, which trusts its bytes; that reader is not ours to
// fuzz, so inputs holding one are skipped.
#include "SoundOutOptions.h"
#include "VacChannelOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// Lives to the end of the process, never destroyed among the exit handlers.
QApplication* app = nullptr;
std::unique_ptr<QTemporaryDir> dir;
// Built once: a restored "Enable" leaves a single-shot timer bound to its
// page, which never fires here (no event loop) and costs a few bytes.
SoundOutOptions* page = nullptr;
VacChannelOptions* cable = nullptr;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool onCombo(const QComboBox* box)
{
    return box->count() == 0 ? box->currentIndex() == -1 : box->currentIndex() >= 0 && box->currentIndex() < box->count();
}
} // namespace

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
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_audio_pages-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    // Style and font caches are set up once, outside any input.
    page = new SoundOutOptions;
    cable = new VacChannelOptions;
    (void)page->grab();
    (void)cable->grab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (text.contains("@Variant("))
        return 0;
    const QString path = dir->path() + QStringLiteral("/input.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(text);
    }
    QSettings settings(path, QSettings::IniFormat);

    // Every input starts from the pages' first state.
    page->ui().cbBufferSize->setCurrentIndex(0);
    cable->ui().cbBufferSize->setCurrentIndex(0);
    cable->ui().cbSampleRate->setCurrentIndex(5);
    cable->ui().sbRxGain->setValue(0);
    cable->ui().sbTxGain->setValue(0);

    settings.beginGroup(QStringLiteral("SoundModul"));
    page->restoreState(settings);
    settings.endGroup();
    check(onCombo(page->ui().cbDevicesIn) && onCombo(page->ui().cbDevicesOut) && onCombo(page->ui().cbBufferSize));
    const unsigned frames = page->bufferSize();
    check(frames >= 64 && frames <= 2048 && (frames & (frames - 1)) == 0);

    settings.beginGroup(QStringLiteral("VacManager/Channel0"));
    cable->restoreState(settings);
    settings.endGroup();
    check(onCombo(cable->ui().cbDevicesRx) && onCombo(cable->ui().cbDevicesTx) && onCombo(cable->ui().cbBufferSize) &&
          onCombo(cable->ui().cbSampleRate));
    const unsigned rate = cable->sampleRate();
    check(rate == 8000 || rate == 12000 || rate == 22050 || rate == 24000 || rate == 44100 || rate == 48000);
    check(cable->bufferSize() >= 256 && cable->bufferSize() <= 2048);
    check(cable->rxGain() >= -40 && cable->rxGain() <= 40 && cable->txGain() >= -40 && cable->txGain() <= 40);
    return 0;
}
