#include "PanoramaOptions.h"

#include "ui_PanoramaOptions.h"

#include "AmateurRegion.h"
#include "Bridge.h"
#include "ColorRampEdit.h"
#include "ColorWgt.h"
#include "ComboBoxItems.h"
#include "DeviceManagerAbstract.h"
#include "StyleSheetControl.h"
#include "Tarvos2.h"
#include "ViewImage.h"
#include "tarvCommand.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>

#include <spdlog/spdlog.h>

// The built-in pictures live in this static library's resource file; it is
// registered once, by the first page.
static void initBackgroundResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(panorama_backgrounds);
        return true;
    }();
    (void)registered;
}

namespace {

// The built-in background pictures, by cbBackgroundImage index.
const char* const builtInImages[] = {
    ":resource/Panorama/background.png",
    ":resource/Panorama/BackgroundImgBubbles.png",
    ":resource/Panorama/BackgroundImgSpase.png",
    ":resource/Panorama/BackgroundImgWater.png",
};
constexpr int userImageIndex = 4;

// A connection the page cannot work without: a refused one stops the program
// like CHECKED_CONNECT, and the handle is kept for the language switch.
QMetaObject::Connection checked(QMetaObject::Connection c, const char* function, int line)
{
    if (!c)
        qFatal("%s: CHECKED_CONNECT failed (%s:%d)", function, __FILE__, line);
    return c;
}
#define KEEP_CHECKED(...) checked(QObject::connect(__VA_ARGS__), Q_FUNC_INFO, __LINE__)

// Only a regular file is read as a picture: a named pipe or a device would
// block or never end.
QImage loadPicture(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QImage();
    return QImage(path);
}

const auto comboIndexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
const auto spinValueChanged = QOverload<int>::of(&QSpinBox::valueChanged);
const auto swatchChanged = QOverload<QColor>::of(&ColorWgt::ColorChanged);

} // namespace

PanoramaOptions::PanoramaOptions(tarvCommand* command, QWidget* parent)
    : QWidget(parent), ui(new Ui_PanoramaOptions)
{
    initBackgroundResources();

    // 1. The form.
    ui->setupUi(this);
    manager = nullptr;
    ui->tbWgtMainTab->setCurrentIndex(0);

    // 2. Hidden switches.
    AmateurRegion* plan = AmateurRegion::instance();
    ui->chbScreenSaver->hide();
    if (plan->current() == AmateurRegion::Region2)
        ui->chbEnableCB->hide();

    // 3. Countries, index = QLocale::Country; no notice while filling.
    ui->cbCountry->addItems(AmateurRegion::countries());
    ui->cbCountry->setCurrentIndex(int(plan->country()));
    connect(ui->cbCountry, comboIndexChanged, this, &PanoramaOptions::onCountry);

    // 4.
    this->command = command;
    lastImageIndex = 0;

    // 5. The background preview.
    preview = new ViewImage(ui->wgtImage);
    preview->setFixedSize(250, 150);
    preview->hide();

    // 6. The swatches.
    wgtSpectrColorLine = makeSwatch(ui->wgtSpectrColorLine, QColor(0, 255, 0));
    wgtSpectrColorFill = makeSwatch(ui->wgtSpectrColorFill, QColor(0, 200, 40));
    wgtSpectrGradientTop = makeSwatch(ui->wgtSpectrGradientTop, QColor(8, 255, 123));
    wgtSpectrGradientBottom = makeSwatch(ui->wgtSpectrGradientBottom, QColor(8, 62, 22));
    wdgGridColor = makeSwatch(ui->wdgGridColor, QColor(255, 255, 255, ui->hsGridTransparent->value()));
    wgtWfMonohromeColor = makeSwatch(ui->wgtWfMonohromeColor, QColor(3, 111, 161));
    wgtBackgroundSolidColor = makeSwatch(ui->wgtBackgroundSolidColor, QColor(20, 20, 20));
    wgtBackgroundGradientTopColor = makeSwatch(ui->wgtBackgroundGradientTopColor, QColor(20, 20, 20));
    wgtBackgroundGradientBottomColor = makeSwatch(ui->wgtBackgroundGradientBottomColor, QColor(70, 20, 20));
    wgtFilterAColor = makeSwatch(ui->wgtFilterAColor, QColor(0, 255, 0));
    wgtFilterABandColor = makeSwatch(ui->wgtFilterABandColor, QColor(200, 200, 200));
    wgtFilterARitColor = makeSwatch(ui->wgtFilterARitColor, QColor(255, 255, 255));
    wgtFilterATxColor = makeSwatch(ui->wgtFilterATxColor, QColor(255, 0, 0));
    wgtFilterATxBandColor = makeSwatch(ui->wgtFilterATxBandColor, QColor(255, 255, 0));
    wgtFilterBColor = makeSwatch(ui->wgtFilterBColor, QColor(0, 0, 255));
    wgtFilterBBandColor = makeSwatch(ui->wgtFilterBBandColor, QColor(200, 200, 200));

    // 7. The colour ramp editor.
    colorRampEdit = new ColorRampEdit();
    ui->cbWfCustomColor->addItems(colorRampEdit->modeNames);
    ui->layoutWfCustomColor->addWidget(colorRampEdit);

    // 8. Checked connections, in this order.
    StyleSheetControl* style = StyleSheetControl::instance();
    styleConnection = KEEP_CHECKED(ui->cbSkins, comboIndexChanged, style, &StyleSheetControl::setStyle);
    KEEP_CHECKED(ui->chbDisplay4K, &QCheckBox::toggled, style, &StyleSheetControl::set4K);
    connectWidgets();
    KEEP_CHECKED(ui->leWindowTitle, &QLineEdit::textChanged, this, &PanoramaOptions::titleText);

    // 9. The plug-ins hear of the density switch; the log level switch.
    connect(ui->chbDisplay4K, &QCheckBox::toggled, Bridge::instance(), &BridgeAbstract::switchedDisplayDpi);
    KEEP_CHECKED(ui->chbDisplay4K, &QCheckBox::toggled, this, &PanoramaOptions::on4K);
    connect(ui->chbLog, &QCheckBox::toggled, this, [](bool on) {
        spdlog::set_level(on ? spdlog::level::debug : spdlog::level::info);
    });

    // 10.
    ui->chbLog->hide();
}

PanoramaOptions::~PanoramaOptions()
{
    delete ui;
}

ColorWgt* PanoramaOptions::makeSwatch(QWidget* placeholder, const QColor& color)
{
    auto* swatch = new ColorWgt(placeholder);
    swatch->setFixedSize(40, 25);
    swatch->setColor(color);
    return swatch;
}

void PanoramaOptions::connectWidgets()
{
    widgetConnections = {
        KEEP_CHECKED(ui->cbFftSize, comboIndexChanged, this, &PanoramaOptions::setFftIndex),
        KEEP_CHECKED(ui->cbAveragingType, comboIndexChanged, this, &PanoramaOptions::setSpectrAveragingType),
        KEEP_CHECKED(ui->sbAveragingNum, spinValueChanged, this, &PanoramaOptions::setSpectrAveragingNum),
        KEEP_CHECKED(ui->sbUpdatePeriod, spinValueChanged, this, &PanoramaOptions::setSpectrUpdate),
        KEEP_CHECKED(wgtSpectrColorLine, swatchChanged, this, &PanoramaOptions::setSpectrLineColor),
        KEEP_CHECKED(wgtSpectrColorFill, swatchChanged, this, &PanoramaOptions::setSpectrFillColor),
        KEEP_CHECKED(ui->slSpectrColorTransparent, &QSlider::valueChanged, this,
                     &PanoramaOptions::setSpectrFillTransparent),
        KEEP_CHECKED(ui->cbWfCustomColor, comboIndexChanged, colorRampEdit, &ColorRampEdit::setColorMode),
        KEEP_CHECKED(colorRampEdit, &ColorRampEdit::modeChanged, ui->cbWfCustomColor, &QComboBox::setCurrentIndex),
        KEEP_CHECKED(wgtBackgroundGradientTopColor, swatchChanged, this,
                     &PanoramaOptions::changedBackgroundGradientColor),
        KEEP_CHECKED(wgtBackgroundGradientBottomColor, swatchChanged, this,
                     &PanoramaOptions::changedBackgroundGradientColor),
        KEEP_CHECKED(ui->cbBackgroundImage, comboIndexChanged, this, &PanoramaOptions::changedBackgroundImage),
        KEEP_CHECKED(ui->pbUserImage, &QPushButton::clicked, this, &PanoramaOptions::openUserImage),
        KEEP_CHECKED(ui->cbBackgroundType, comboIndexChanged, this, &PanoramaOptions::changedBackgroundType),
        KEEP_CHECKED(wdgGridColor, swatchChanged, this, QOverload<QColor>::of(&PanoramaOptions::setGridColor)),
        KEEP_CHECKED(ui->hsGridTransparent, &QSlider::valueChanged, this,
                     QOverload<int>::of(&PanoramaOptions::setGridColor)),
    };
}

void PanoramaOptions::disconnectWidgets()
{
    for (const QMetaObject::Connection& c : widgetConnections)
        disconnect(c);
    widgetConnections.clear();
}

// --- operations of other components -------------------------------------------

void PanoramaOptions::setStart()
{
    command->fftSize(uint(getSpectrFftSize()));
    command->fftAveragingType(uint(ui->cbAveragingType->currentIndex()));
    command->fftAveragingNum(uint(ui->sbAveragingNum->value()));
    command->fftUpdateTime(uint(ui->sbUpdatePeriod->value()));
}

void PanoramaOptions::initPanOpt()
{
    emit spectrLineColor(wgtSpectrColorLine->getColor());
    emit spectrFillColor(wgtSpectrColorFill->getColor());
    emit spectrFillTransparent(ui->slSpectrColorTransparent->value());
    emit backgroundGradientColors(wgtBackgroundGradientTopColor->getColor(),
                                  wgtBackgroundGradientBottomColor->getColor());
    changedBackgroundImage(ui->cbBackgroundImage->currentIndex());
    emit spectrGridColor(wdgGridColor->getColor());
}

void PanoramaOptions::setManager(DeviceManagerAbstract* p)
{
    if (!p)
        qFatal("PanoramaOptions::setManager(): the state hub must not be null");
    if (p == manager)
        return;
    if (manager)
        disconnect(ui->chbHideSide, &QCheckBox::toggled, manager, &DeviceManagerAbstract::setHideSpectrumSlopes);
    manager = p;
    manager->setHideSpectrumSlopes(ui->chbHideSide->isChecked());
    connect(ui->chbHideSide, &QCheckBox::toggled, manager, &DeviceManagerAbstract::setHideSpectrumSlopes);
}

void PanoramaOptions::setTxEnable(bool state)
{
    ui->chbStopInTxMode->setVisible(state);
    ui->gbTxFilterA->setVisible(state);
}

// --- spectrum settings --------------------------------------------------------

int PanoramaOptions::getSpectrFftSize() const
{
    return ui->cbFftSize->currentText().toInt();
}

int PanoramaOptions::getSpectrAveragingType() const
{
    return ui->cbAveragingType->currentIndex();
}

int PanoramaOptions::getSpectrAveragingNum() const
{
    return ui->sbAveragingNum->value();
}

int PanoramaOptions::getSpectUpdate() const
{
    return ui->sbUpdatePeriod->value();
}

int PanoramaOptions::getSpectFillTransparent() const
{
    return ui->slSpectrColorTransparent->value();
}

QColor PanoramaOptions::getSpectrLineColor() const
{
    return wgtSpectrColorLine->getColor();
}

QColor PanoramaOptions::getSpectrFillColor() const
{
    return wgtSpectrColorFill->getColor();
}

void PanoramaOptions::sendFftSize(int size)
{
    command->fftSize(uint(size));
    command->fftAveragingNum(uint(ui->sbAveragingNum->value()));
}

void PanoramaOptions::setFftIndex(int index)
{
    if (index < 0)
        return;
    sendFftSize(ui->cbFftSize->itemText(index).toInt());
}

void PanoramaOptions::setSpectrFftSize(int value)
{
    if (value < 1024 || value > 16384)
        return;
    if (sender() == ui->cbFftSize) {
        sendFftSize(value);
        return;
    }
    // The device's spectra take only the sizes offered: a value that is none
    // of the items is not sent. The combo's own signal sends a new selection;
    // the current one again sends nothing.
    for (int i = 0; i < ui->cbFftSize->count(); ++i) {
        if (ui->cbFftSize->itemText(i).toInt() == value) {
            ui->cbFftSize->setCurrentIndex(i);
            return;
        }
    }
}

// In the mirrors below a call from elsewhere that changes the widget lets the
// widget's own change signal (connected to the same setter) send the value,
// so it goes out once; an unchanged widget sends here.

void PanoramaOptions::setSpectrAveragingType(int value)
{
    if (value < 0 || value >= ui->cbAveragingType->count())
        return;
    if (sender() != ui->cbAveragingType && ui->cbAveragingType->currentIndex() != value) {
        ui->cbAveragingType->setCurrentIndex(value);
        return;
    }
    command->fftAveragingType(uint(value));
}

void PanoramaOptions::setSpectrAveragingNum(int value)
{
    if (sender() != ui->sbAveragingNum) {
        const int before = ui->sbAveragingNum->value();
        ui->sbAveragingNum->setValue(value);
        if (ui->sbAveragingNum->value() != before)
            return;
    }
    command->fftAveragingNum(uint(ui->sbAveragingNum->value()));
}

void PanoramaOptions::setSpectrUpdate(int value)
{
    if (sender() != ui->sbUpdatePeriod) {
        const int before = ui->sbUpdatePeriod->value();
        ui->sbUpdatePeriod->setValue(value);
        if (ui->sbUpdatePeriod->value() != before)
            return;
    }
    command->fftUpdateTime(uint(ui->sbUpdatePeriod->value()));
}

void PanoramaOptions::setSpectrLineColor(QColor color)
{
    if (sender() != wgtSpectrColorLine && wgtSpectrColorLine->getColor() != color) {
        wgtSpectrColorLine->setColor(color);
        return;
    }
    emit spectrLineColor(color);
}

void PanoramaOptions::setSpectrFillColor(QColor color)
{
    if (sender() != wgtSpectrColorFill && wgtSpectrColorFill->getColor() != color) {
        wgtSpectrColorFill->setColor(color);
        return;
    }
    emit spectrFillColor(color);
}

void PanoramaOptions::setSpectrFillTransparent(int value)
{
    if (sender() != ui->slSpectrColorTransparent) {
        const int before = ui->slSpectrColorTransparent->value();
        ui->slSpectrColorTransparent->setValue(value);
        if (ui->slSpectrColorTransparent->value() != before)
            return;
    }
    emit spectrFillTransparent(ui->slSpectrColorTransparent->value());
}

// --- background and grid ------------------------------------------------------

void PanoramaOptions::changedBackgroundGradientColor(QColor)
{
    emit backgroundGradientColors(wgtBackgroundGradientTopColor->getColor(),
                                  wgtBackgroundGradientBottomColor->getColor());
}

void PanoramaOptions::changedBackgroundImage(int id)
{
    if (id >= 0 && id < userImageIndex) {
        const QString path = QString::fromLatin1(builtInImages[id]);
        const QImage image = Tarvos2::builtInImage(path);
        preview->SetImage(QPixmap::fromImage(image));
        emit backgroundImage(image);
    } else {
        if (userImagePath.isEmpty() && mayAskForUserImage)
            openUserImage();
        const QImage image = loadPicture(userImagePath);
        if (image.isNull()) {
            // Back to the picture applied last; its index change applies it
            // again (the same index changes nothing).
            ui->cbBackgroundImage->setCurrentIndex(lastImageIndex);
            return;
        }
        preview->SetImage(QPixmap::fromImage(image));
        emit backgroundImage(image);
    }
    lastImageIndex = id;
}

void PanoramaOptions::selectBackgroundImage(int index, bool mayAsk)
{
    const bool before = mayAskForUserImage;
    mayAskForUserImage = mayAsk;
    ui->cbBackgroundImage->setCurrentIndex(index);
    mayAskForUserImage = before;
}

void PanoramaOptions::openUserImage()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Image"), userImagePath,
                                                      tr("Image Files (*.png *.jpg *jpeg *.bmp)"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    userImagePath = path;
    if (sender() == ui->pbUserImage) {
        if (ui->cbBackgroundImage->currentIndex() == userImageIndex)
            changedBackgroundImage(userImageIndex);
        else
            ui->cbBackgroundImage->setCurrentIndex(userImageIndex);
    }
}

void PanoramaOptions::changedBackgroundType(int index)
{
    preview->setVisible(index == 2);
}

void PanoramaOptions::setGridColor(QColor color)
{
    color.setAlpha(ui->hsGridTransparent->value());
    emit spectrGridColor(color);
}

void PanoramaOptions::setGridColor(int value)
{
    QColor color = wdgGridColor->getColor();
    color.setAlpha(value);
    emit spectrGridColor(color);
}

// --- look ---------------------------------------------------------------------

void PanoramaOptions::on4K(bool)
{
    for (QComboBox* box : {ui->cbSkins, ui->cbFftSize, ui->cbAveragingType, ui->cbWfCustomColor,
                           ui->cbBackgroundImage, ui->cbBackgroundType, ui->cbAmateurRegion,
                           ui->cbPowerMeterType, ui->cbSpectrRenderMode, ui->cbWfRenderMode,
                           ui->cbWfRDrawMode, ui->cbLanguage})
        updateComboBoxItems(box);
    QTabWidget* tabs = ui->tbWgtMainTab;
    for (int i = 0; i < tabs->count(); ++i) {
        const QString title = tabs->tabText(i);
        tabs->setTabText(i, QStringLiteral("  "));
        tabs->setTabText(i, title);
    }
}

void PanoramaOptions::retranslate()
{
    QComboBox* const kept[] = {ui->cbFftSize,     ui->cbAveragingType, ui->cbSpectrRenderMode,
                               ui->cbWfRenderMode, ui->cbWfRDrawMode,  ui->cbWfCustomColor,
                               ui->cbBackgroundType, ui->cbBackgroundImage, ui->cbSkins};
    int indexes[std::size(kept)];
    for (std::size_t i = 0; i < std::size(kept); ++i)
        indexes[i] = kept[i]->currentIndex();

    // Everything that reacts to these combos goes down meanwhile.
    disconnect(ui->cbSpectrRenderMode, SIGNAL(currentIndexChanged(int)), ui->swSpectrRenderMode,
               SLOT(setCurrentIndex(int)));
    disconnect(ui->cbWfRDrawMode, SIGNAL(currentIndexChanged(int)), ui->swRenderMode, SLOT(setCurrentIndex(int)));
    disconnect(ui->cbBackgroundType, SIGNAL(currentIndexChanged(int)), ui->swBackgroundType,
               SLOT(setCurrentIndex(int)));
    disconnectWidgets();
    disconnect(styleConnection);
    // The options dialog makes the region connection; it may have used either form.
    const bool regionTyped =
        disconnect(ui->cbAmateurRegion, comboIndexChanged, this, &PanoramaOptions::changedAmateurRegion);
    const bool regionNamed = disconnect(ui->cbAmateurRegion, SIGNAL(currentIndexChanged(int)), this,
                                        SLOT(changedAmateurRegion(int)));

    ui->retranslateUi(this);

    for (std::size_t i = 0; i < std::size(kept); ++i)
        kept[i]->setCurrentIndex(indexes[i]);

    KEEP_CHECKED(ui->cbSpectrRenderMode, SIGNAL(currentIndexChanged(int)), ui->swSpectrRenderMode,
                 SLOT(setCurrentIndex(int)));
    KEEP_CHECKED(ui->cbWfRDrawMode, SIGNAL(currentIndexChanged(int)), ui->swRenderMode, SLOT(setCurrentIndex(int)));
    KEEP_CHECKED(ui->cbBackgroundType, SIGNAL(currentIndexChanged(int)), ui->swBackgroundType,
                 SLOT(setCurrentIndex(int)));
    connectWidgets();
    styleConnection =
        KEEP_CHECKED(ui->cbSkins, comboIndexChanged, StyleSheetControl::instance(), &StyleSheetControl::setStyle);
    if (regionTyped || regionNamed)
        KEEP_CHECKED(ui->cbAmateurRegion, comboIndexChanged, this, &PanoramaOptions::changedAmateurRegion);
}

// --- band plan ----------------------------------------------------------------

void PanoramaOptions::showRestartNotice(const QString& text)
{
    QMessageBox::information(this, QStringLiteral("Tarvos2"), text, QMessageBox::Ok);
}

void PanoramaOptions::onCountry(int index)
{
    showRestartNotice(tr("Country will be changed after the restart of Tarvos2 software."));
    AmateurRegion::instance()->setCountry(QLocale::Country(index));
}

void PanoramaOptions::changedAmateurRegion(int index)
{
    showRestartNotice(tr("ITU Region will be changed after the restart of Tarvos2 software."));
    AmateurRegion::instance()->setCurrent(AmateurRegion::Region(index));
}

void PanoramaOptions::changedEnableAmateurBand(bool)
{
    showRestartNotice(tr("ITU Region will be changed after the restart of Tarvos2 software."));
    AmateurRegion::instance()->setEnable60M(ui->chbEnable60M->isChecked());
    AmateurRegion::instance()->setEnable11M(ui->chbEnableCB->isChecked());
}
