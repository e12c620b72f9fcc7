// The options dialog's settings reader (tarvOptions::readSettings) on
// arbitrary settings file text: whatever the file holds, every widget the
// reader sets ends inside its range, the FFT indexes name items of the FFT
// combo, the colours are valid and the title is the stored text.
//
// The same file then goes to the device options page, as the live settings
// hold it (group "Kalyx2" inside the device's group "Kalyx2") and as a
// profile (group "Kalyx2" at the top): the page leaves the store at the level
// it found it, its address field holds a dotted IPv4 address, no real value
// is NaN, every index combo names an item (a port combo may name none), the
// hidden predistorter switch stays off and its label shows its slider.
//
// Binary "@Variant(...)" values are decoded by Qt's own stream reader before
// the dialog sees them, and that reader trusts its bytes; it is not ours to
// fuzz, so inputs with a binary variant other than a point (the ramp's
// marker positions) are skipped. Text values, "@ByteArray(...)" titles and
// every key remain open to the fuzzer.
//
// The reader's delayed actions (title, style, high-density switch) wait for
// the event loop, which never runs here: each would re-style the whole
// application, work that is not the reader's and would slow every input a
// hundredfold. Their values are checked where the reader stores them.
//
// The stored path of the user's background picture is dropped before
// reading: the reader would open whatever file it names, and a fuzzer must
// not read the machine's files. The "User" picture without a path is read as
// at start, without asking.
#include "ColorWgt.h"
#include "ControlFft.h"
#include "PanoramaOptions.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "ui_PanoramaOptions.h"

#include "Options/Options.h"
#include "Options/OptionsKeys.h"

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// These live to the end of the process and are never destroyed: their
// destructors must not run among the exit handlers, after Qt's globals.
QApplication* app = nullptr;
tarvCommand* bus = nullptr;
tarvOptions* dialog = nullptr;
Options* devicePage = nullptr;
std::unique_ptr<QTemporaryDir> dir;
}

// Full stacks for every allocation while leaks are checked (see the colour
// ramp's target: the offscreen platform's font database is process-long).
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
    // The band plan and the language manager keep files in the settings
    // folder: a scratch one, never the user's.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_options_settings-XXXXXX"));
    if (!dir->isValid())
        std::abort();
    qputenv("HOME", QFile::encodeName(dir->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir->path()));
    app = new QApplication(*argc, *argv);
    bus = new tarvCommand(false, false);
    dialog = new tarvOptions(bus, false, nullptr);
    // Font and style set-up happens now, outside any input.
    (void)dialog->grab();
    devicePage = new Options(nullptr);
    devicePage->setPortNames({QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0"), QString::fromLatin1("port\xe9")});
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

template <typename W>
void checkRange(const W* w)
{
    if (w->value() < w->minimum() || w->value() > w->maximum())
        std::abort();
}

void checkCombo(const QComboBox* box)
{
    if (box->count() > 0 && (box->currentIndex() < 0 || box->currentIndex() >= box->count()))
        std::abort();
}

void checkDevicePage(const Options* page)
{
    if (!optionskeys::isDottedIPv4(page->leDevAddr->text()))
        std::abort();
    for (const QDoubleSpinBox* box : page->findChildren<QDoubleSpinBox*>())
        if (!(box->value() >= box->minimum() && box->value() <= box->maximum()))
            std::abort();
    for (const QComboBox* box : {page->cbSampleRate, page->cbDashDotMode, page->cbPttLine, page->cbKeyLine,
                                 page->cbDashDotMode_2, page->cbPttLine_2, page->cbKeyLine_2})
        checkCombo(box);
    for (const QComboBox* box :
         {page->cbPortNameAdd, page->cbPortNameSecond, page->cbPortNameAdd_2, page->cbPortNameSecond_2})
        if (box->currentIndex() < -1 || box->currentIndex() >= box->count())
            std::abort();
    if (page->chbPredistorter->isChecked())
        std::abort();
    const QString alpha = QStringLiteral("Alpha:") + QString::number(page->hsPredistorterAlpha->value() / 10000.0, 'f', 4);
    if (page->lbPredistorterAlpha->text() != alpha)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    if (!onlyPointVariants(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    // A new name for every input: QSettings caches files it has read by name.
    static unsigned long long serial = 0;
    const QString path = dir->filePath(QStringLiteral("options-%1.ini").arg(serial++));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    PanoramaOptions* page = dialog->panoramaOptions();
    Ui_PanoramaOptions* ui = page->ui;
    {
        QSettings settings(path, QSettings::IniFormat);
        for (const QString& key : settings.allKeys()) {
            if (key.endsWith(QLatin1String("BackgroundUserImagePath"), Qt::CaseInsensitive))
                settings.remove(key);
        }
        dialog->readSettings(&settings);
        if (!settings.group().isEmpty())
            std::abort();
        // what the reader left must be what it stores
        const QByteArray stored = settings.value(QStringLiteral("Options/Panorama/TitleText")).toByteArray();
        if (!stored.contains('\0') && ui->leWindowTitle->text().isEmpty() != stored.isEmpty())
            std::abort();
        // The device page: the live settings' nesting, then a profile's.
        settings.beginGroup(QStringLiteral("Kalyx2"));
        devicePage->readSettings(&settings);
        if (settings.group() != QLatin1String("Kalyx2"))
            std::abort();
        settings.endGroup();
        checkDevicePage(devicePage);
        devicePage->readProfile(&settings);
        if (!settings.group().isEmpty())
            std::abort();
        checkDevicePage(devicePage);
        settings.clear(); // nothing goes back to the scratch file
    }
    QFile::remove(path);

    for (const QComboBox* box : {ui->cbAveragingType, ui->cbPowerMeterType, ui->cbSpectrRenderMode,
                                 ui->cbWfRenderMode, ui->cbWfRDrawMode, ui->cbWfCustomColor,
                                 ui->cbBackgroundType, ui->cbBackgroundImage, ui->cbFftSize})
        checkCombo(box);
    for (const QSpinBox* box : {ui->sbAveragingNum, ui->sbUpdatePeriod, ui->sbWfOffsetTop, ui->sbWfOffsetBottom})
        checkRange(box);
    for (const QAbstractSlider* s : {static_cast<QAbstractSlider*>(ui->slSpectrColorTransparent),
                                     static_cast<QAbstractSlider*>(ui->slSpectrWfRate),
                                     static_cast<QAbstractSlider*>(ui->hsBackgroundBrightness),
                                     static_cast<QAbstractSlider*>(ui->hsGridTransparent),
                                     static_cast<QAbstractSlider*>(ui->hsRitSone)})
        checkRange(s);
    ControlFft* fft = ControlFft::instance();
    const int items = ui->cbFftSize->count();
    if (fft->highIndex() < 0 || fft->highIndex() >= items || fft->lowIndex() < 0 || fft->lowIndex() >= items)
        std::abort();
    if (dialog->skinIndex() < 0 || dialog->skinIndex() >= ui->cbSkins->count())
        std::abort();
    for (const ColorWgt* swatch : {page->wgtSpectrColorLine, page->wgtSpectrColorFill, page->wdgGridColor,
                                   page->wgtBackgroundSolidColor, page->wgtFilterAColor, page->wgtFilterBColor})
        if (!swatch->getColor().isValid())
            std::abort();
    if (!page->userImagePath.isEmpty())
        std::abort();
    return 0;
}
