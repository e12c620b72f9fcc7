// The settings group "Options/Panorama" of the options dialog: the Display
// page's widgets, the FFT size control's two indexes and the user colour ramp.
// Reading gives every absent key its default and replaces a stored value
// that does not convert, lies outside its widget's range or is no valid
// colour by the key's fallback; nothing is reported.

#include "tarvOptions.h"

#include "AmateurRegion.h"
#include "CheckedConnect.h"
#include "ColorRampEdit.h"
#include "ColorWgt.h"
#include "ControlFft.h"
#include "PanoramaOptions.h"
#include "ui_PanoramaOptions.h"

#include <QAbstractSlider>
#include <QSettings>
#include <QTextCodec>
#include <QTimer>

namespace {

// Delay of the actions that wait for the rest of the start (ms).
constexpr int delayedActionMs = 500;

// Reads single keys with a check, taking the allowed range from the widget that will show the
// value. It borrows the settings object and uses key names relative to its current group, so it is
// good only between beginGroup and endGroup of readSettings.
class Reader
{
public:
    explicit Reader(QSettings* settings) : s(settings) {}

    // There is no fallback here, because any text converts: an empty text, "0" and "false" give
    // false, and everything else, even "no", gives true.
    bool boolean(const char* key, bool def) const { return s->value(QLatin1String(key), def).toBool(); }

    // `def` stands in for an absent key, `fallback` for a stored value that is no number or out of
    // range. The default passes the same range test, so one that the widget does not allow also
    // ends as the fallback. For "WfRate" an absent key gives 20 if the slider's range includes it,
    // while "abc" gives 0.
    int integer(const char* key, int def, int min, int max, int fallback) const
    {
        bool ok = false;
        const int value = s->value(QLatin1String(key), def).toInt(&ok);
        return ok && value >= min && value <= max ? value : fallback;
    }
    // The range follows the number of entries at the time of the call, so the box must be filled
    // before it is used here. An empty box gives the range 0 to -1, which no value meets, and the
    // result is the fallback.
    int index(const char* key, const QComboBox* box, int def, int fallback) const
    {
        return integer(key, def, 0, box->count() - 1, fallback);
    }
    // A spin box given a number outside its range would settle on the nearest end; checking first
    // gives the key's fallback instead.
    int value(const char* key, const QSpinBox* box, int def, int fallback) const
    {
        return integer(key, def, box->minimum(), box->maximum(), fallback);
    }
    // The same for sliders, which share no base class with spin boxes that offers minimum() and
    // maximum().
    int value(const char* key, const QAbstractSlider* slider, int def, int fallback) const
    {
        return integer(key, def, slider->minimum(), slider->maximum(), fallback);
    }

    // A stored colour comes back either as a QColor or as text such as "#00ff00", and both are
    // taken. For a bad value the default serves as the fallback too.
    QColor color(const char* key, const QColor& def) const
    {
        QVariant v = s->value(QLatin1String(key), def);
        // This is also the way of an absent key, as the default is then returned as a QColor. A
        // colour can be stored in its invalid state, hence the test.
        if (v.userType() == QMetaType::QColor) {
            const QColor c = v.value<QColor>();
            return c.isValid() ? c : def;
        }
        if (!v.convert(QMetaType::QColor))
            return def;
        const QColor c = v.value<QColor>();
        // A successful conversion alone is not relied on; the colour itself must be valid as well.
        return c.isValid() ? c : def;
    }

private:
    QSettings* s;
};

// The window title is stored as UTF-8. A title stored by an older version in
// Latin-1 is no valid UTF-8 (an accented letter alone is a broken sequence)
// and is read as Latin-1. The text ends at the first zero byte.
QString decodeTitle(QByteArray bytes)
{
    // Cut before decoding, so bytes after the zero can neither show up in the title nor count as
    // broken UTF-8.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // 106 is the registered number of UTF-8.
    QTextCodec* utf8 = QTextCodec::codecForMib(106);
    // The state object collects the counts of bad and left-over bytes that the test below needs;
    // without it the conversion would not tell whether the text was sound.
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    // Both counts are needed. In a Latin-1 "Café" the last byte, E9, opens a sequence of three
    // that never comes, so it counts as remaining and not as invalid; followed by another letter
    // it would count as invalid. Plain ASCII passes as UTF-8 and reads the same either way.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(bytes);
}

} // namespace

// Stores what the widgets show at the moment of the call, applied or not. The dialog must be fully
// built, as the Display page and the FFT control are used without a test. Writing to the file
// itself is left to the settings object.
void tarvOptions::writeSettings(QSettings* settings)
{
    Ui_PanoramaOptions* ui = m_panoramaOptions->ui;
    PanoramaOptions* p = m_panoramaOptions;
    settings->beginGroup(QStringLiteral("Options"));
    settings->beginGroup(QStringLiteral("Panorama"));

    // Called inside the group, so the FFT control's keys land beside the others; readSettings
    // calls its counterpart at the same depth.
    m_controlFft->writeSettings(settings);

    // The key texts are the file format, unusual spellings such as "WfRenderlMode" and
    // "ZooonPosVfoA" included, and readSettings repeats them. A key changed on one side only would
    // be read as absent and give its default.
    auto set = [settings](const char* key, const QVariant& value) { settings->setValue(QLatin1String(key), value); };
    set("ShowStationsFromMem", ui->chbShowStationsfromMem->isChecked());
    set("Display4K", ui->chbDisplay4K->isChecked());
    set("AveragingType", ui->cbAveragingType->currentIndex());
    set("PowerMeterType", ui->cbPowerMeterType->currentIndex());
    set("AveragingNum", ui->sbAveragingNum->value());
    set("UpdatePeriod", ui->sbUpdatePeriod->value());
    set("LineColor", p->wgtSpectrColorLine->getColor());
    set("FillColor", p->wgtSpectrColorFill->getColor());
    set("SpectrType", ui->cbSpectrRenderMode->currentIndex());
    set("SpectrColorTop", p->wgtSpectrGradientTop->getColor());
    set("SpectrColorBottom", p->wgtSpectrGradientBottom->getColor());
    set("FillTransparent", ui->slSpectrColorTransparent->value());
    set("WfStopInTx", ui->chbStopInTxMode->isChecked());
    set("RenderFilterOnWF", ui->chbRenderFilterOnWf->isChecked());
    set("RenderFilterText", ui->chbRenderFilterText->isChecked());
    set("ShowSmOnBS", ui->chbShowSmOnBS->isChecked());
    set("ShowCurrentProfile", ui->chbProfileNameInTitle->isChecked());
    set("WfLevelMode", ui->cbWfRenderMode->currentIndex());
    set("WfTopOffset", ui->sbWfOffsetTop->value());
    set("WfBottomOffset", ui->sbWfOffsetBottom->value());
    set("WfRenderlMode", ui->cbWfRDrawMode->currentIndex());
    set("WfMonohromeColor", p->wgtWfMonohromeColor->getColor());
    set("WfCustomColorMode", ui->cbWfCustomColor->currentIndex());
    set("WfRate", ui->slSpectrWfRate->value());
    set("WfRemoveFlicker", ui->checkBoxchbWfLicker->isChecked());
    set("ZooonPosVfoA", ui->chbZoomCenterVFOA->isChecked());
    set("ShowDiffAB", ui->chbShowDiffVfoaVfob->isChecked());
    set("CompactBandMode", ui->chbCompactbandMode->isChecked());
    // Writes its keys into the same group, so their names must not collide with those used here.
    p->colorRampEdit->writeSettings(settings);
    set("Background", ui->cbBackgroundType->currentIndex());
    set("BackgroundSolid", p->wgtBackgroundSolidColor->getColor());
    set("BackgroundGradientTop", p->wgtBackgroundGradientTopColor->getColor());
    set("BackgroundGradientBottom", p->wgtBackgroundGradientBottomColor->getColor());
    set("BackgroundBrightness", ui->hsBackgroundBrightness->value());
    set("BackgroundUserImagePath", p->userImagePath);
    set("BackgroundUserImageId", ui->cbBackgroundImage->currentIndex());
    set("RenderBroadcastBands", ui->chbRenderBroadcastBands->isChecked());
    set("RenderBands", ui->chbRenderBands->isChecked());
    set("SavePanStateInBand", ui->chbSavePanStateInBand->isChecked());
    set("SavePanZoomInBand", ui->chbSavePanZoomInBand->isChecked());
    set("Animations", ui->chbAnimation->isChecked());
    set("AutoHideCursor", ui->chbAutoHideCursor->isChecked());
    set("RenderSmeter", ui->chbRenderFilterSmeter->isChecked());
    set("ShowCursorInfo", ui->chbShowCursorInfo->isChecked());
    set("AutostartDevice", ui->chbAutoStart->isChecked());
    set("ShowSpots", ui->chbShowSpots->isChecked());
    set("AutoSplitDisable", ui->chbSplitAutoDisable->isChecked());
    set("BothPowerMeters", ui->chbBothPowerMeters->isChecked());
    set("HideSpectrumSlopes", ui->chbHideSide->isChecked());
    set("ColorFilterA", p->wgtFilterAColor->getColor());
    set("ColorBandFilterA", p->wgtFilterABandColor->getColor());
    set("ColorFilterARit", p->wgtFilterARitColor->getColor());
    set("ColorFilterTx", p->wgtFilterATxColor->getColor());
    set("ColorBandFilterTx", p->wgtFilterATxBandColor->getColor());
    set("ColorFilterB", p->wgtFilterBColor->getColor());
    set("ColorBandFilterB", p->wgtFilterBBandColor->getColor());
    set("ColorBandFilterATr", ui->hlRxFilterATransparent->value());
    set("ColorBandFilterBTr", ui->hlRxFilterBTransparent->value());
    set("ColorBandFilterARitTr", ui->hsRitSone->value());
    set("ColorBandFilterAXitTr", ui->hlTxFilterATransparent->value());
    set("GridWidth", ui->hsGridTransparent->value());
    set("GridColor", p->wdgGridColor->getColor());
    // UTF-8, so that a title in any script comes back as it was.
    set("TitleText", ui->leWindowTitle->text().toUtf8());
    set("Language", ui->cbLanguage->currentIndex());
    set("Skin", ui->cbSkins->currentIndex());
    set("LockScreenSaver", ui->chbScreenSaver->isChecked());
    set("StaysOnTop", ui->chbStaysOnTop->isChecked());
    set("HideDisabledNotchFilter", ui->chbHideDisabledNF->isChecked());

    // One call for each beginGroup above; a missing one would leave the caller's next keys inside
    // "Options".
    settings->endGroup();
    settings->endGroup();
}

// Sets the widgets from the file while the connections from buildWindow are live, so a box that
// changes also runs its slot. Some steps depend on earlier ones: the colour mode on the ramp, the
// background picture on its path and the grid colour on its transparency. Three actions are put
// off by 500 ms and run from the event loop, after this method has returned.
void tarvOptions::readSettings(QSettings* settings)
{
    Ui_PanoramaOptions* ui = m_panoramaOptions->ui;
    PanoramaOptions* p = m_panoramaOptions;
    settings->beginGroup(QStringLiteral("Options"));
    settings->beginGroup(QStringLiteral("Panorama"));
    const Reader r(settings);

    m_controlFft->readSettings(settings);

    // Keys 1 to 27.
    ui->chbShowStationsfromMem->setChecked(r.boolean("ShowStationsFromMem", true));
    // Only a stored true has an effect here: the box is checked later by onEnable4K, which also
    // widens the window. With the dialog as the timer's receiver, the call is dropped if the
    // dialog is gone by then.
    if (r.boolean("Display4K", false))
        QTimer::singleShot(delayedActionMs, this, &tarvOptions::onEnable4K);
    p->setSpectrAveragingType(r.index("AveragingType", ui->cbAveragingType, 0, 0));
    // A changed index reaches PowerMeterProc through onPowerMode. An unchanged one sends no signal
    // and needs none, as buildWindow has already set the mode for it.
    ui->cbPowerMeterType->setCurrentIndex(r.index("PowerMeterType", ui->cbPowerMeterType, 1, 1));
    p->setSpectrAveragingNum(r.value("AveragingNum", ui->sbAveragingNum, 10, 10));
    p->setSpectrUpdate(r.value("UpdatePeriod", ui->sbUpdatePeriod, 20, 20));
    p->setSpectrLineColor(r.color("LineColor", QColor(0, 255, 0)));
    p->setSpectrFillColor(r.color("FillColor", QColor(0, 200, 40)));
    ui->cbSpectrRenderMode->setCurrentIndex(r.index("SpectrType", ui->cbSpectrRenderMode, 0, 0));
    p->wgtSpectrGradientTop->setColor(r.color("SpectrColorTop", QColor(8, 255, 123)));
    p->wgtSpectrGradientBottom->setColor(r.color("SpectrColorBottom", QColor(8, 62, 22)));
    p->setSpectrFillTransparent(r.value("FillTransparent", ui->slSpectrColorTransparent, 50, 50));
    ui->chbStopInTxMode->setChecked(r.boolean("WfStopInTx", true));
    ui->chbRenderFilterOnWf->setChecked(r.boolean("RenderFilterOnWF", false));
    ui->chbRenderFilterText->setChecked(r.boolean("RenderFilterText", true));
    ui->chbShowSmOnBS->setChecked(r.boolean("ShowSmOnBS", true));
    ui->chbProfileNameInTitle->setChecked(r.boolean("ShowCurrentProfile", false));
    ui->cbWfRenderMode->setCurrentIndex(r.index("WfLevelMode", ui->cbWfRenderMode, 1, 1));
    ui->sbWfOffsetTop->setValue(r.value("WfTopOffset", ui->sbWfOffsetTop, 0, 0));
    ui->sbWfOffsetBottom->setValue(r.value("WfBottomOffset", ui->sbWfOffsetBottom, 0, 0));
    ui->cbWfRDrawMode->setCurrentIndex(r.index("WfRenderlMode", ui->cbWfRDrawMode, 0, 0));
    p->wgtWfMonohromeColor->setColor(r.color("WfMonohromeColor", QColor(3, 111, 161)));
    ui->cbWfCustomColor->setCurrentIndex(r.index("WfCustomColorMode", ui->cbWfCustomColor, 0, 0));
    // The one key whose fallback differs from its default.
    ui->slSpectrWfRate->setValue(r.value("WfRate", ui->slSpectrWfRate, 20, 0));
    ui->checkBoxchbWfLicker->setChecked(r.boolean("WfRemoveFlicker", false));
    ui->chbZoomCenterVFOA->setChecked(r.boolean("ZooonPosVfoA", true));
    ui->chbShowDiffVfoaVfob->setChecked(r.boolean("ShowDiffAB", false));

    // The user ramp, then the stored mode, which may show it.
    p->colorRampEdit->readSettings(settings);
    // Passed on directly, because a combo box that already held the stored index sends no signal.
    p->colorRampEdit->setColorMode(ui->cbWfCustomColor->currentIndex());

    // Keys 28 to 66.
    ui->chbCompactbandMode->setChecked(r.boolean("CompactBandMode", false));
    ui->cbBackgroundType->setCurrentIndex(r.index("Background", ui->cbBackgroundType, 0, 0));
    p->wgtBackgroundSolidColor->setColor(r.color("BackgroundSolid", QColor(20, 20, 20)));
    p->wgtBackgroundGradientTopColor->setColor(r.color("BackgroundGradientTop", QColor(20, 20, 20)));
    p->wgtBackgroundGradientBottomColor->setColor(r.color("BackgroundGradientBottom", QColor(70, 20, 20)));
    ui->hsBackgroundBrightness->setValue(r.value("BackgroundBrightness", ui->hsBackgroundBrightness, 50, 50));
    // The path first: the "User" picture below loads it. Without a stored
    // path nothing is asked at start; the picture falls back as for a
    // missing file.
    p->userImagePath = settings->value(QStringLiteral("BackgroundUserImagePath"), QString()).toString();
    // The index is checked against the pictures now in the box, so a number beyond the last entry
    // selects the first picture.
    p->selectBackgroundImage(r.index("BackgroundUserImageId", ui->cbBackgroundImage, 0, 0), false);
    ui->chbRenderBroadcastBands->setChecked(r.boolean("RenderBroadcastBands", false));
    ui->chbRenderBands->setChecked(r.boolean("RenderBands", true));
    ui->chbSavePanStateInBand->setChecked(r.boolean("SavePanStateInBand", true));
    ui->chbSavePanZoomInBand->setChecked(r.boolean("SavePanZoomInBand", true));
    ui->chbAnimation->setChecked(r.boolean("Animations", true));
    ui->chbAutoHideCursor->setChecked(r.boolean("AutoHideCursor", false));
    ui->chbRenderFilterSmeter->setChecked(r.boolean("RenderSmeter", true));
    ui->chbShowCursorInfo->setChecked(r.boolean("ShowCursorInfo", true));
    ui->chbAutoStart->setChecked(r.boolean("AutostartDevice", false));
    ui->chbShowSpots->setChecked(r.boolean("ShowSpots", true));
    ui->chbSplitAutoDisable->setChecked(r.boolean("AutoSplitDisable", true));
    ui->chbBothPowerMeters->setChecked(r.boolean("BothPowerMeters", false));
    ui->chbHideSide->setChecked(r.boolean("HideSpectrumSlopes", true));
    p->wgtFilterAColor->setColor(r.color("ColorFilterA", QColor(0, 255, 0)));
    p->wgtFilterABandColor->setColor(r.color("ColorBandFilterA", QColor(200, 200, 200)));
    p->wgtFilterARitColor->setColor(r.color("ColorFilterARit", QColor(255, 255, 255)));
    p->wgtFilterATxColor->setColor(r.color("ColorFilterTx", QColor(255, 0, 0)));
    p->wgtFilterATxBandColor->setColor(r.color("ColorBandFilterTx", QColor(255, 0, 0)));
    p->wgtFilterBColor->setColor(r.color("ColorFilterB", QColor(0, 0, 255)));
    p->wgtFilterBBandColor->setColor(r.color("ColorBandFilterB", QColor(200, 200, 200)));
    ui->hlRxFilterATransparent->setValue(r.value("ColorBandFilterATr", ui->hlRxFilterATransparent, 100, 100));
    ui->hlRxFilterBTransparent->setValue(r.value("ColorBandFilterBTr", ui->hlRxFilterBTransparent, 100, 100));
    ui->hsRitSone->setValue(r.value("ColorBandFilterARitTr", ui->hsRitSone, 60, 60));
    ui->hlTxFilterATransparent->setValue(r.value("ColorBandFilterAXitTr", ui->hlTxFilterATransparent, 0, 0));
    // The transparency first: it is the grid colour's default alpha.
    ui->hsGridTransparent->setValue(r.value("GridWidth", ui->hsGridTransparent, 30, 30));
    // With neither key stored the colour is white with alpha 30; with only "GridWidth" stored as
    // 80, and 80 within the slider's range, the alpha is 80. A stored colour brings its own alpha
    // and ignores the slider. The slider is asked rather than the file, so the number has already
    // been checked.
    p->wdgGridColor->setColor(r.color("GridColor", QColor(255, 255, 255, ui->hsGridTransparent->value())));

    // An absent key gives an empty byte array and so an empty title.
    const QString title = decodeTitle(settings->value(QStringLiteral("TitleText"), QByteArray()).toByteArray());
    ui->leWindowTitle->setText(title);
    // Sent at once and again after the delay, so a receiver connected in between still gets the
    // title.
    emit titleText(title);
    // updateTitleText takes the text from the line edit when it runs, so a title edited in the
    // meantime is sent and not the one read here.
    QTimer::singleShot(delayedActionMs, this, &tarvOptions::updateTitleText);

    // Kept in the member because the skins box is set only later, by updateStyle. Until then
    // skinIndex() already gives the stored skin, while the box still shows its earlier selection.
    m_skinIndex = r.index("Skin", ui->cbSkins, 0, 0);
    QTimer::singleShot(delayedActionMs, this, &tarvOptions::updateStyle);

    ui->chbScreenSaver->setChecked(r.boolean("LockScreenSaver", true));
    ui->chbStaysOnTop->setChecked(r.boolean("StaysOnTop", false));
    ui->chbHideDisabledNF->setChecked(r.boolean("HideDisabledNotchFilter", false));

    // Both groups are left before the band plan is handled, as its state comes from AmateurRegion
    // and not from this group.
    settings->endGroup();
    settings->endGroup();

    connectBandPlan();
}

// Brings the band plan controls in line with AmateurRegion and connects them. The order is
// disconnect, set, connect: with the connections in place, setting a differing value would run the
// change handlers as if the user had made the choice.
void tarvOptions::connectBandPlan()
{
    Ui_PanoramaOptions* ui = m_panoramaOptions->ui;
    PanoramaOptions* p = m_panoramaOptions;
    AmateurRegion* plan = AmateurRegion::instance();

    // The controls are hidden but are still set and connected below; the label with the plan's
    // info text is filled as well.
    ui->cbAmateurRegion->hide();
    ui->chbEnableCB->hide();
    ui->chbEnable60M->hide();
    ui->label_39->hide();
    ui->lbLocation->setText(plan->info());

    // Set before the connections exist: reading shows no restart notice.
    const auto regionChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // On the first call there is nothing to disconnect, which does no harm. On a later call this
    // removes the pairs made at the end of the previous one.
    disconnect(ui->cbAmateurRegion, regionChanged, p, &PanoramaOptions::changedAmateurRegion);
    disconnect(ui->chbEnableCB, &QCheckBox::toggled, p, &PanoramaOptions::changedEnableAmateurBand);
    disconnect(ui->chbEnable60M, &QCheckBox::toggled, p, &PanoramaOptions::changedEnableAmateurBand);
    // The plan's value is used directly as the row, so the entries of the box must stand in the
    // order of those values.
    ui->cbAmateurRegion->setCurrentIndex(int(plan->current()));
    ui->chbEnableCB->setChecked(plan->enable11M());
    ui->chbEnable60M->setChecked(plan->enable60M());

    // Each pair once, however often the settings are read.
    CHECKED_CONNECT(ui->cbAmateurRegion, regionChanged, p, &PanoramaOptions::changedAmateurRegion);
    // Both check boxes lead to the same slot. Their pairs are made only here, while the region's
    // pair is also dropped and made again by onDisconnectSignals and onConnectSignals.
    CHECKED_CONNECT(ui->chbEnableCB, &QCheckBox::toggled, p, &PanoramaOptions::changedEnableAmateurBand);
    CHECKED_CONNECT(ui->chbEnable60M, &QCheckBox::toggled, p, &PanoramaOptions::changedEnableAmateurBand);
}
