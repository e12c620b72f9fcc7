// The window's settings group "Receiver<trx>" with its per-band, per-mode
// and per-band-and-mode tables, and its share of a user profile. Reading
// gives every key a default, converts it with a success flag and replaces a
// value that does not convert or lies outside its control's range by a
// fixed fallback, silently; in a profile the default is the current state.

#include "tarvReceiverWindow.h"

#include "BandProfile.h"
#include "BandStack.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "Equalizer.h"
#include "FiltersWidgets.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "MicrophoneControl.h"
#include "ModulationWidget.h"
#include "Panorama.h"
#include "QtWait.h"
#include "SMeter.h"
#include "Scale.h"
#include "SettingsStack.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "Transmitter.h"
#include "TrxControlViewMediator.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvVolumeControl.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include <cmath>

namespace {

// def stands in for a missing key, fallback for a value that is present but unusable. def passes
// the same range check, so a def outside the range also ends as fallback. Text such as "abc"
// clears ok. When high is below low, as with an empty list whose high is -1, the result is the
// fallback for any stored value.
int readInt(QSettings* s, const QString& key, int def, int low, int high, int fallback)
{
    bool ok = false;
    const int v = s->value(key, def).toInt(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}

// Works like readInt. A stored NaN fails both comparisons and so gives the fallback, as does an
// infinity between finite bounds.
double readDouble(QSettings* s, const QString& key, double def, double low, double high, double fallback)
{
    bool ok = false;
    const double v = s->value(key, def).toDouble(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}

bool readBool(QSettings* s, const QString& key, bool def)
{
    // There is no conversion flag here because QVariant::toBool has none: for a string, the empty
    // text, "0" and "false" are false and other text is true.
    return s->value(key, def).toBool();
}

// A spin box or slider takes a checked value within its own range.
template <class Control>
void readInto(QSettings* s, const QString& key, Control* c, int def, int fallback)
{
    // A null control is skipped without reading its key. setValue emits valueChanged when the
    // number changes, so a handler still connected runs during reading.
    if (c)
        c->setValue(readInt(s, key, def, c->minimum(), c->maximum(), fallback));
}

QString indexed(const char* name, int i)
{
    // The number follows the name directly: "mode" and 3 give "mode3".
    return QLatin1String(name) + QString::number(i);
}

QString indexed(const char* name, int i, int j)
{
    // Names for two-index tables bring their own trailing underscore: "RF_", 2 and 1 give
    // "RF_2_1". Writing and reading must pass band first and mode second.
    return QLatin1String(name) + QString::number(i) + QLatin1Char('_') + QString::number(j);
}

QCheckBox* optionBox(tarvOptions* options, const char* name)
{
    // Found by object name, so renaming the box in the options dialog breaks the link without a
    // compile error. Callers have to expect null.
    return options ? options->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
}

// The S-meter's menu action that shows the ADC overload.
QAction* overloadAction(SMeter* meter)
{
    // The action is recognised by its status tip, translated in SMeter's context. The text here
    // must stay the same as the one the meter gives the action, in whichever language is active,
    // or null comes back.
    for (QAction* a : meter->findChildren<QAction*>())
        if (a->isCheckable() && a->statusTip() == SMeter::tr("Show the overload of the ADC"))
            return a;
    return nullptr;
}

} // namespace

// ---- settings group ---------------------------------------------------------

void tarvReceiverWindow::writeSettings(QSettings* s)
{
    // The group stays open until the last line, so the keys that the equalizer, panorama, volume
    // control, band stack and transmitter write also land in it. An early return in between would
    // leave s inside the group for the caller.
    s->beginGroup(QStringLiteral("Receiver") + QString::number(m_trx));
    m_equalizer->writeSettings(s);

    const QString t = QString::number(m_trx);
    // A window with a parent does not store its geometry; readSettings skips the key on the same
    // condition.
    if (!parentWidget())
        s->setValue(QStringLiteral("geometry") + t, geometry());
    s->setValue(QStringLiteral("RemainTrxAfterBT"), m_checkRemainTx->isChecked());
    s->setValue(QStringLiteral("WindowState"), m_panWindow->saveState(0));
    s->setValue(QStringLiteral("currentBand"), m_currentBand);
    s->setValue(QStringLiteral("driveValue"), m_sliderDrive->value());
    s->setValue(QStringLiteral("driveToneValue"), m_sliderToneDrive->value());
    s->setValue(QStringLiteral("mute"), m_buttonMute->isChecked());
    s->setValue(QStringLiteral("vox"), m_buttonVox->isChecked());
    QCheckBox* eibi = optionBox(m_options, "chbRenderEiBi");
    // Without the options box, false is stored, which is also the reading default.
    s->setValue(QStringLiteral("eibi"), eibi && eibi->isChecked());
    s->setValue(QStringLiteral("bin"), m_buttonBin->isChecked());
    s->setValue(QStringLiteral("apf"), m_buttonApf->isChecked());
    s->setValue(QStringLiteral("dse"), m_buttonDse->isChecked());
    s->setValue(QStringLiteral("RitEnable"), m_buttonRit->isChecked());
    s->setValue(QStringLiteral("RitOffset"), m_spinRit->value());
    s->setValue(QStringLiteral("XitEnable"), m_buttonXit->isChecked());
    s->setValue(QStringLiteral("XitOffset"), m_spinXit->value());
    s->setValue(QStringLiteral("TxProcVisible"), m_buttonTransmitter->isChecked());
    s->setValue(QStringLiteral("cwSpeed"), m_sliderCwSpeed->value());
    s->setValue(QStringLiteral("cwBreakIn"), m_checkBreakIn->isChecked());
    s->setValue(QStringLiteral("cwBreakInValue"), m_spinBreakIn->value());
    s->setValue(QStringLiteral("cwPitch"), m_spinPitch->value());
    s->setValue(QStringLiteral("cwPttDelay"), m_spinPttDelay->value());
    s->setValue(QStringLiteral("cwDash"), m_spinDash->value());
    s->setValue(QStringLiteral("cwDot"), m_spinDot->value());
    s->setValue(QStringLiteral("cwPause"), m_spinPause->value());
    s->setValue(QStringLiteral("cwTypeB"), m_checkTypeB->isChecked());
    s->setValue(QStringLiteral("cwRamp"), m_spinRamp->value());
    s->setValue(QStringLiteral("cwIambic"), m_checkIambic->isChecked());
    s->setValue(QStringLiteral("cwRevPaddle"), m_checkReverse->isChecked());
    s->setValue(QStringLiteral("cwMakrosSpeed"), m_spinMacroSpeed1->value());
    s->setValue(QStringLiteral("cwMakrosDelay"), m_spinMacroDelay1->value());
    s->setValue(QStringLiteral("sqlState"), m_buttonSql->isChecked());
    s->setValue(QStringLiteral("sqlValue"), m_smeter->getSqlValue());
    s->setValue(QStringLiteral("burstToneFreq"), m_spinBurstFreq->value());
    s->setValue(QStringLiteral("burstToneTimeout"), m_spinBurstTimeout->value());
    s->setValue(QStringLiteral("extSM"), m_smeter->visibleExtMeter());
    s->setValue(QStringLiteral("VAC"), m_buttonVac->isChecked());
    QAction* overload = overloadAction(m_smeter);
    // Without the action, true is stored, matching the reading default, so a missing menu entry
    // does not switch the overload display off for later starts.
    s->setValue(QStringLiteral("ShowOveloadAdc"), !overload || overload->isChecked());
    s->setValue(QStringLiteral("IfMoveOnly"), m_buttonIfOnly->isChecked());
    s->setValue(QStringLiteral("SMeterRxType"), m_smeter->GetRxType());
    s->setValue(QStringLiteral("SMeterTxType"), m_smeter->GetTxType());
    s->setValue(QStringLiteral("panOffsetTX"), m_panOffsetTx);
    s->setValue(QStringLiteral("panScaleTX"), m_panScaleTx);
    // The microphone levels are stored twice in this method, here and as "micValue_" further down,
    // from the same sliders and so with the same numbers.
    for (int i = 0; i < m_micSliders.size(); ++i)
        s->setValue(indexed("MicValue_", i), m_micSliders.at(i)->value());
    s->setValue(QStringLiteral("MicAgcEnable"), m_micControl->agc());
    // With a single microphone there is nothing to choose, so no key is written and readSettings
    // does not look for one.
    if (m_micSliders.size() > 1)
        s->setValue(QStringLiteral("CurrentMic"), m_micControl->current());

    // The tables. A band's frequency is stored as its centre plus VFO A's
    // offset: it comes back as the centre.
    const BandProfile& p = *m_profile;
    // The length of bandDbmOffset sets how many bands are written. The other three tables may be
    // shorter; a band they lack gets a neutral number, so the four keys of a band are stored
    // together.
    for (int b = 0; b < p.bandDbmOffset.size(); ++b) {
        s->setValue(indexed("panOffset", b), p.bandDbmOffset.at(b));
        s->setValue(indexed("panScale", b), b < p.bandDbmScale.size() ? p.bandDbmScale.at(b) : 80.0f);
        s->setValue(indexed("zoomPos", b), b < p.bandZoomPos.size() ? p.bandZoomPos.at(b) : 0);
        s->setValue(indexed("zoomScale", b), b < p.bandZoomScale.size() ? p.bandZoomScale.at(b) : 1.0f);
    }
    for (int b = 0; b < p.bandMode.size(); ++b) {
        const double offset = b < p.bandIfOffset.size() ? p.bandIfOffset.at(b) : 0.0;
        // The offset has no key of its own. A centre of 7100000 with an offset of -5000 is stored
        // as 7095000, and that number is the centre after reading.
        s->setValue(indexed("freqCenter", b), (b < p.bandCentreFreq.size() ? p.bandCentreFreq.at(b) : 0.0) + offset);
        s->setValue(indexed("mode", b), p.bandMode.at(b));
        s->setValue(indexed("nb1", b), b < p.bandNb1.size() && p.bandNb1.at(b));
        s->setValue(indexed("nb2", b), b < p.bandNb2.size() && p.bandNb2.at(b));
        s->setValue(indexed("preamp", b), b < p.bandPreamp.size() ? p.bandPreamp.at(b) : 0u);
    }
    s->setValue(QStringLiteral("preampLpf"), unsigned(m_preampLpf));
    for (int b = 0; b < p.bandToneDrive.size(); ++b)
        s->setValue(indexed("driveTone_band_", b), p.bandToneDrive.at(b));
    for (int m = 0; m < p.modeAgc.size(); ++m) {
        s->setValue(indexed("apf", m), m < p.modeApf.size() && p.modeApf.at(m));
        s->setValue(indexed("anf", m), m < p.modeAnf.size() && p.modeAnf.at(m));
        s->setValue(indexed("nr", m), m < p.modeNr.size() && p.modeNr.at(m));
        s->setValue(indexed("agcMode", m), p.modeAgc.at(m));
        s->setValue(indexed("vfoStep", m), m < p.modeVfoStep.size() ? p.modeVfoStep.at(m) : 3u);
        s->setValue(indexed("sql", m), m < p.modeSql.size() && p.modeSql.at(m));
        s->setValue(indexed("sqlLevel", m), m < p.modeSqlLevel.size() ? p.modeSqlLevel.at(m) : -100);
    }
    // The band count comes from bandMode and the mode count from modeAgc. The tables written
    // inside may have other shapes, which is why each access goes through the helper below.
    for (int b = 0; b < p.bandMode.size(); ++b)
        for (int m = 0; m < p.modeAgc.size(); ++m) {
            // Gives def when the table lacks the band's row or the row lacks the mode, so at() is
            // not reached with a bad index. Each def here has its table's element type, so nothing
            // is converted on the way.
            auto at = [b, m](const auto& table, auto def) {
                return b < table.size() && m < table.at(b).size() ? table.at(b).at(m) : def;
            };
            s->setValue(indexed("RF_", b, m), at(p.bandModeRf, 100));
            s->setValue(indexed("FilterId_", b, m), at(p.bandModeFilterId, 0));
            const DeviceFunctionsAbstract::FilterBand fb = at(p.bandModeFilterBand, DeviceFunctionsAbstract::FilterBand{});
            s->setValue(indexed("FilterBandLow_", b, m), fb.low);
            s->setValue(indexed("FilterBandHigh_", b, m), fb.high);
            // The drive is kept as float but stored as a whole number, since readSettings fetches
            // it with readInt: 62.7 is written as 62.
            s->setValue(indexed("DriveBandMode_", b, m), int(at(p.bandModeDrive, 50.0f)));
        }

    s->setValue(QStringLiteral("RxBEnable"), m_buttonRx2->isChecked());
    s->setValue(QStringLiteral("RxBTx"), m_groupVfoTx->checkedId() != 0);
    // The choice of range for VFO B is only stored when the device offers at least two ranges;
    // with fewer, readSettings works without this key as well.
    if (m_functions && m_functions->listBands().size() >= 2)
        s->setValue(QStringLiteral("BandB"), m_groupGlobalBandB->checkedId());
    for (int g = 0; g < p.rangeVfoB.size(); ++g)
        s->setValue(indexed("RxBFreq", g), p.rangeVfoB.at(g));
    s->setValue(QStringLiteral("eqRxEnable"), m_eqRxEnable);
    for (int i = 0; i < p.rxEqLevels.size(); ++i)
        s->setValue(indexed("rxEqValue", i), p.rxEqLevels.at(i));
    for (int i = 0; i < m_micSliders.size(); ++i)
        s->setValue(indexed("micValue_", i), m_micSliders.at(i)->value());
    // From here to the stereo key the names carry the receiver number in addition to the group, as
    // in "Receiver1" with "EnableCTCSS1". readSettings builds them the same way, so both sides
    // have to change together.
    s->setValue(QStringLiteral("EnableCTCSS") + t, m_buttonCtcss->isChecked());
    s->setValue(QStringLiteral("RxToneCTCSS") + t, m_rxTone->currentIndex());
    s->setValue(QStringLiteral("TxToneCTCSS") + t, m_txTone->currentIndex());
    s->setValue(QStringLiteral("ToneCTCSS_Mode") + t, m_groupCtcssMode->checkedId());
    s->setValue(QStringLiteral("LevelCTCSS") + t, m_spinCtcssLevel->value());
    s->setValue(QStringLiteral("EnableRPTR") + t, m_buttonRptr->isChecked());
    s->setValue(QStringLiteral("OffsetRPTR") + t, m_spinShift->value());
    // These four come from m_rptrMemory but are read back into m_rptrMemoryRead, so reading does
    // not touch the memory in use.
    s->setValue(QStringLiteral("readyRPTR") + t, m_rptrMemory.active);
    s->setValue(QStringLiteral("subRxRPTR") + t, m_rptrMemory.subRx);
    s->setValue(QStringLiteral("txRPTR") + t, m_rptrMemory.txOnVfoA);
    s->setValue(QStringLiteral("vfobRPTR") + t, m_rptrMemory.vfoB);
    s->setValue(QStringLiteral("WfmStereo") + t, m_buttonStereo->isChecked());

    m_panorama->writeSettings(s);
    m_volumeControl->writeSettings(s);
    m_bandStack->writeSettings(s);
    m_transmitter->writeSettings(s);
    s->endGroup();
}

// The twelve connections of the RF, drive, tune-drive and CW speed sliders
// to the window's handlers, cut while reading so that setting the sliders
// runs none of them.
void tarvReceiverWindow::cutReadConnections()
{
    // This list and the one in remakeReadConnections must match entry for entry. A connection
    // missing here lets its handler run on half-read settings, and it would exist twice after the
    // remake, because a plain connect does not look for an existing one; the handler would then
    // run twice for each change.
    disconnect(m_sliderRf, SIGNAL(valueChanged(int)), this, SLOT(changeRf(int)));
    disconnect(m_sliderRf, SIGNAL(entered()), this, SLOT(enterRf()));
    disconnect(m_sliderRf, SIGNAL(leaved()), this, SLOT(leaeveRf()));
    disconnect(m_sliderDrive, SIGNAL(valueChanged(int)), this, SLOT(changeDrive(int)));
    disconnect(m_sliderDrive, SIGNAL(entered()), this, SLOT(enterDrive()));
    disconnect(m_sliderDrive, SIGNAL(leaved()), this, SLOT(leaeveDrive()));
    disconnect(m_sliderToneDrive, SIGNAL(valueChanged(int)), this, SLOT(changeToneDrive(int)));
    disconnect(m_sliderToneDrive, SIGNAL(entered()), this, SLOT(enterToneDrive()));
    disconnect(m_sliderToneDrive, SIGNAL(leaved()), this, SLOT(leaeveToneDrive()));
    disconnect(m_sliderCwSpeed, SIGNAL(valueChanged(int)), this, SLOT(changeSpeed(int)));
    disconnect(m_sliderCwSpeed, SIGNAL(entered()), this, SLOT(enterSpeed()));
    disconnect(m_sliderCwSpeed, SIGNAL(leaved()), this, SLOT(leaeveSpeed()));
}

void tarvReceiverWindow::remakeReadConnections()
{
    // They belong to the connections a device rebuild cuts and makes again.
    auto keep = [this](const QMetaObject::Connection& c) {
        // connect returns an invalid connection when a signal or slot signature is not found. That
        // shows only at run time with text signatures, so the program stops here instead of going
        // on with a dead slider.
        if (!c)
            qFatal("void tarvReceiverWindow::readSettings(QSettings *): CHECKED_CONNECT failed "
                   "(gui/tarvReceiverWindow/tarvReceiverWindow:%d)",
                   __LINE__);
        // Without this entry a device rebuild would not know about the connection and could not
        // cut it.
        m_rebuiltConnections << c;
    };
    keep(connect(m_sliderRf, SIGNAL(valueChanged(int)), this, SLOT(changeRf(int))));
    keep(connect(m_sliderRf, SIGNAL(entered()), this, SLOT(enterRf())));
    keep(connect(m_sliderRf, SIGNAL(leaved()), this, SLOT(leaeveRf())));
    keep(connect(m_sliderDrive, SIGNAL(valueChanged(int)), this, SLOT(changeDrive(int))));
    keep(connect(m_sliderDrive, SIGNAL(entered()), this, SLOT(enterDrive())));
    keep(connect(m_sliderDrive, SIGNAL(leaved()), this, SLOT(leaeveDrive())));
    keep(connect(m_sliderToneDrive, SIGNAL(valueChanged(int)), this, SLOT(changeToneDrive(int))));
    keep(connect(m_sliderToneDrive, SIGNAL(entered()), this, SLOT(enterToneDrive())));
    keep(connect(m_sliderToneDrive, SIGNAL(leaved()), this, SLOT(leaeveToneDrive())));
    keep(connect(m_sliderCwSpeed, SIGNAL(valueChanged(int)), this, SLOT(changeSpeed(int))));
    keep(connect(m_sliderCwSpeed, SIGNAL(entered()), this, SLOT(enterSpeed())));
    keep(connect(m_sliderCwSpeed, SIGNAL(leaved()), this, SLOT(leaeveSpeed())));
}

// Works in three stages: the sliders are cut off and the keys read into controls and tables; the
// group is closed and the read state applied to band, settings stack and equalizer; then steps
// that have to wait are put on timers. There is no early return, so the connections cut at the
// start are made again and the group is closed.
void tarvReceiverWindow::readSettings(QSettings* s)
{
    cutReadConnections();

    s->beginGroup(QStringLiteral("Receiver") + QString::number(m_trx));
    const QString t = QString::number(m_trx);
    BandProfile& p = *m_profile;
    // Also serves as an index: the band tables have room for one entry after the amateur bands, so
    // several loops below run up to and including this number. Without device functions it is 0
    // and most tables keep their content.
    const int bands = m_functions ? m_functions->listAmatureBands().size() : 0;

    if (!parentWidget()) {
        // A missing key returns the present geometry. A stored rectangle with no width or height
        // is not valid and leaves the window where it is.
        const QRect r = s->value(QStringLiteral("geometry") + t, geometry()).toRect();
        if (r.isValid())
            setGeometry(r);
    }
    m_panorama->readSettings(s);
    // The version 0 must equal the one given to saveState, or Qt refuses the state. A missing key
    // gives an empty array, which is refused too and leaves the layout as it is.
    m_panWindow->restoreState(s->value(QStringLiteral("WindowState")).toByteArray(), 0);
    m_buttonTransmitter->setChecked(readBool(s, QStringLiteral("TxProcVisible"), false));
    // The upper bound includes the entry after the amateur bands: with 11 bands, 0 to 11 are taken
    // and 12 becomes 0.
    m_currentBand = readInt(s, QStringLiteral("currentBand"), 0, 0, bands, 0);
    // When sync() is false both drive sliders keep their present positions and the stored values
    // are not looked at.
    if (DriveControl::instance()->sync()) {
        readInto(s, QStringLiteral("driveValue"), m_sliderDrive, 50, 50);
        readInto(s, QStringLiteral("driveToneValue"), m_sliderToneDrive, 30, 50);
    }
    m_buttonMute->setChecked(readBool(s, QStringLiteral("mute"), false));
    m_buttonVox->setChecked(readBool(s, QStringLiteral("vox"), false));
    if (QCheckBox* eibi = optionBox(m_options, "chbRenderEiBi"))
        eibi->setChecked(readBool(s, QStringLiteral("eibi"), false));
    m_buttonBin->setChecked(readBool(s, QStringLiteral("bin"), false));
    m_buttonApf->setChecked(readBool(s, QStringLiteral("apf"), false));
    m_buttonDse->setChecked(readBool(s, QStringLiteral("dse"), false));
    m_checkRemainTx->setChecked(readBool(s, QStringLiteral("RemainTrxAfterBT"), false));
    // The offsets go in before the buttons below are switched. setRitEnable and setXitEnable send
    // whatever the box holds at that moment, so with the order reversed a stored offset of 150
    // would be sent to the command as the old number.
    readInto(s, QStringLiteral("RitOffset"), m_spinRit, 0, 0);
    readInto(s, QStringLiteral("XitOffset"), m_spinXit, 0, 0);
    m_buttonRit->setChecked(readBool(s, QStringLiteral("RitEnable"), false));
    m_buttonXit->setChecked(readBool(s, QStringLiteral("XitEnable"), false));
    // The default -1 is meant to fail the range check, so that a missing key also ends at the
    // middle of the slider. For a slider from 10 to 60 that is (10 + 60) / 2 = 35.
    readInto(s, QStringLiteral("cwSpeed"), m_sliderCwSpeed, -1,
             (m_sliderCwSpeed->minimum() + m_sliderCwSpeed->maximum()) / 2);
    m_checkBreakIn->setChecked(readBool(s, QStringLiteral("cwBreakIn"), true));
    readInto(s, QStringLiteral("cwBreakInValue"), m_spinBreakIn, 100, 100);
    readInto(s, QStringLiteral("cwPitch"), m_spinPitch, 700, 700);
    readInto(s, QStringLiteral("cwPttDelay"), m_spinPttDelay, 0, 0);
    readInto(s, QStringLiteral("cwDash"), m_spinDash, 300, 300);
    readInto(s, QStringLiteral("cwDot"), m_spinDot, 100, 100);
    readInto(s, QStringLiteral("cwPause"), m_spinPause, 100, 100);
    m_checkTypeB->setChecked(readBool(s, QStringLiteral("cwTypeB"), false));
    readInto(s, QStringLiteral("cwRamp"), m_spinRamp, 7, 7);
    m_checkIambic->setChecked(readBool(s, QStringLiteral("cwIambic"), true));
    m_checkReverse->setChecked(readBool(s, QStringLiteral("cwRevPaddle"), false));
    readInto(s, QStringLiteral("cwMakrosSpeed"), m_spinMacroSpeed1, 30, 30);
    readInto(s, QStringLiteral("cwMakrosDelay"), m_spinMacroDelay1, 50, 50);

    m_buttonSql->setChecked(readBool(s, QStringLiteral("sqlState"), false));
    // Called directly because setChecked emits nothing when the button already has the stored
    // state, and the squelch state has to be applied in that case too.
    changedSql(m_buttonSql->isChecked());

    readInto(s, QStringLiteral("burstToneFreq"), m_spinBurstFreq, 1750, 1750);
    readInto(s, QStringLiteral("burstToneTimeout"), m_spinBurstTimeout, 800, 800);
    m_buttonVac->setChecked(readBool(s, QStringLiteral("VAC"), false));
    const bool overload = readBool(s, QStringLiteral("ShowOveloadAdc"), true);
    if (QAction* a = overloadAction(m_smeter))
        a->setChecked(overload);
    // The meter is told directly, so the setting reaches it even when the menu action is missing
    // or did not change.
    m_smeter->onShowOverloadADC(overload);
    m_smeter->setVisibleExtMeter(readBool(s, QStringLiteral("extSM"), false));
    m_buttonIfOnly->setChecked(readBool(s, QStringLiteral("IfMoveOnly"), false));
    m_smeter->SetRxType(readInt(s, QStringLiteral("SMeterRxType"), 0, 0, 1, 0));
    m_smeter->SetTxType(readInt(s, QStringLiteral("SMeterTxType"), 1, 0, 1, 1));
    // The transmit panorama has one offset and one scale for the window, not one per band. The
    // scale's lower bound of 1 keeps it from being zero.
    m_panOffsetTx = float(readDouble(s, QStringLiteral("panOffsetTX"), 80.0, 0.0, 220.0, 80.0));
    m_panScaleTx = float(readDouble(s, QStringLiteral("panScaleTX"), 80.0, 1.0, 200.0, 80.0));
    MicSync* mics = MicSync::instance();
    for (int i = 0; i < m_micSliders.size(); ++i) {
        readInto(s, indexed("MicValue_", i), m_micSliders.at(i), 0, 0);
        // MicSync gets the slider's value rather than the key's, so it holds the number that
        // passed the range check.
        mics->setValue(unsigned(i), m_micSliders.at(i)->value());
    }
    m_micControl->setAgc(readBool(s, QStringLiteral("MicAgcEnable"), true));
    if (m_micSliders.size() > 1) {
        // The bound comes from the sliders present, so an index stored with more microphones falls
        // back to the first one.
        const int mic = readInt(s, QStringLiteral("CurrentMic"), 0, 0, m_micSliders.size() - 1, 0);
        setMicId(m_trx, unsigned(mic));
        mics->setCurrent(unsigned(mic));
    }

    // The panorama table: amateur bands only; zoom positions start at 0.
    for (int b = 0; b < bands && b < p.bandDbmOffset.size(); ++b) {
        // Stops before the entry after the amateur bands, unlike the loop over bandMode below;
        // that entry keeps the offset, scale and zoom it had.
        p.bandDbmOffset[b] = float(readDouble(s, indexed("panOffset", b), 140.0, 0.0, 220.0, 140.0));
        if (b < p.bandDbmScale.size())
            p.bandDbmScale[b] = float(readDouble(s, indexed("panScale", b), 80.0, 30.0, 200.0, 80.0));
        if (b < p.bandZoomPos.size())
            p.bandZoomPos[b] = 0;
        if (b < p.bandZoomScale.size())
            p.bandZoomScale[b] = float(readDouble(s, indexed("zoomScale", b), 1.0, 1.0, 32.0, 1.0));
    }
    if (m_functions) {
        const QList<DeviceFunctionsAbstract::AmatureBand> list = m_functions->listAmatureBands();
        const int modes = m_functions->listModes().size();
        // One pass more than there are amateur bands, for the additional entry. That entry has no
        // limits in list, so list.at(b) may only be used behind the check b < bands.
        for (int b = 0; b <= bands && b < p.bandMode.size(); ++b) {
            bool ok = false;
            double centre = s->value(indexed("freqCenter", b), 1500000.0).toDouble(&ok);
            if (b < bands) {
                const double begin = double(list.at(b).begin), end = double(list.at(b).end);
                // isfinite is needed because a NaN compares false with both limits and would slip
                // through. For a band from 7000000 to 7200000, a stored 3500000 becomes the
                // middle, 7100000.
                if (!ok || !std::isfinite(centre) || centre < begin || centre > end)
                    centre = double(list.at(b).begin + list.at(b).end) * 0.5;
            }
            if (b < p.bandCentreFreq.size())
                p.bandCentreFreq[b] = centre;
            if (b < p.bandToneDrive.size()) {
                // The table's present value is both default and fallback, so a missing or unusable
                // key leaves the band's tune drive unchanged apart from its fraction, which int()
                // cuts off.
                const float current = p.bandToneDrive.at(b);
                p.bandToneDrive[b] = float(readInt(s, indexed("driveTone_band_", b), int(current),
                                                   m_sliderToneDrive->minimum(), m_sliderToneDrive->maximum(),
                                                   int(current)));
            }
            // The default mode depends on the band, so it is asked for in each pass and serves for
            // a missing key as well as for an index beyond the device's modes.
            const int def = int(m_functions->defaultMode(unsigned(b)));
            p.bandMode[b] = unsigned(readInt(s, indexed("mode", b), def, 0, modes - 1, def));
            if (b < p.bandNb1.size())
                p.bandNb1[b] = readBool(s, indexed("nb1", b), false);
            if (b < p.bandNb2.size())
                p.bandNb2[b] = readBool(s, indexed("nb2", b), false);
            if (b < p.bandPreamp.size())
                p.bandPreamp[b] = s->value(indexed("preamp", b), m_functions->defaultPreamp()).toUInt();
        }
        m_preampLpf = int(s->value(QStringLiteral("preampLpf"), m_functions->defaultPreamp()).toUInt());

        // The AGC mode and the VFO step are stored as positions in these lists. A list that has
        // become shorter makes an old position invalid, and the default is used.
        const int agcs = m_functions->listAgc().size();
        const int steps = Panorama::getFreqStepList().size();
        for (int m = 0; m < p.modeAgc.size(); ++m) {
            if (m < p.modeApf.size())
                p.modeApf[m] = readBool(s, indexed("apf", m), false);
            if (m < p.modeAnf.size())
                p.modeAnf[m] = readBool(s, indexed("anf", m), false);
            if (m < p.modeNr.size())
                p.modeNr[m] = readBool(s, indexed("nr", m), false);
            const int agc = m_functions->defaultAgcMode(unsigned(m));
            p.modeAgc[m] = unsigned(readInt(s, indexed("agcMode", m), agc, 0, agcs - 1, agc));
            if (m < p.modeVfoStep.size())
                p.modeVfoStep[m] = unsigned(readInt(s, indexed("vfoStep", m), 3, 0, steps - 1, 3));
            if (m < p.modeSql.size())
                p.modeSql[m] = readBool(s, indexed("sql", m), false);
            if (m < p.modeSqlLevel.size()) {
                bool ok = false;
                // Read as a number with a fraction and then cut toward zero, so a stored -95.5 is
                // accepted and becomes -95. Levels outside -140 to 0 become -100.
                const int level = int(s->value(indexed("sqlLevel", m), -100.0).toDouble(&ok));
                p.modeSqlLevel[m] = ok && level >= -140 && level <= 0 ? level : -100;
            }
        }

        // Again runs through the additional entry, so it has filters, drive and RF gain for each
        // mode too.
        for (int b = 0; b <= bands && b < p.bandModeFilterId.size(); ++b) {
            const int count = m_functions->listModes().size();
            for (int m = 0; m < count; ++m) {
                // The position in listModes is taken as the mode's enum value, so the list and the
                // enum must keep the same order.
                const Mode mode = Mode(m);
                const int defId = m_functions->defaultFilterId(mode);
                const DeviceFunctionsAbstract::FilterBand def = m_functions->listFilterNum(mode, unsigned(defId));
                // Limits and defaults belong to the mode, not the band. Each filter edge is
                // checked against these limits, and a bad edge is replaced on its own while the
                // other keeps its stored value.
                const DeviceFunctionsAbstract::FilterBand lim = m_functions->filterLimits(mode);
                if (m < p.bandModeFilterId[b].size())
                    p.bandModeFilterId[b][m] =
                        readInt(s, indexed("FilterId_", b, m), defId, 0, m_functions->filterNum(mode), defId);
                if (b < p.bandModeFilterBand.size() && m < p.bandModeFilterBand[b].size()) {
                    p.bandModeFilterBand[b][m].low =
                        readDouble(s, indexed("FilterBandLow_", b, m), def.low, lim.low, lim.high, def.low);
                    p.bandModeFilterBand[b][m].high =
                        readDouble(s, indexed("FilterBandHigh_", b, m), def.high, lim.low, lim.high, def.high);
                }
                // Row and column are checked for each table because the loops are bounded only by
                // bandModeFilterId and the device's mode list.
                if (b < p.bandModeDrive.size() && m < p.bandModeDrive[b].size())
                    p.bandModeDrive[b][m] = float(readInt(s, indexed("DriveBandMode_", b, m), 50,
                                                          m_sliderDrive->minimum(), m_sliderDrive->maximum(), 50));
                if (b < p.bandModeRf.size() && m < p.bandModeRf[b].size())
                    p.bandModeRf[b][m] = readInt(s, indexed("RF_", b, m), 100, m_sliderRf->minimum(),
                                                 m_sliderRf->maximum(), 100);
            }
        }
    }

    // Only remembered here, like txOnB below. Neither is put on its button during reading; both go
    // to setStartupRestore near the end.
    const bool subRx = readBool(s, QStringLiteral("RxBEnable"), false);
    const QList<DeviceFunctionsAbstract::GlobalBand> ranges =
        m_functions ? m_functions->listBands() : QList<DeviceFunctionsAbstract::GlobalBand>();
    for (int g = 0; g < ranges.size(); ++g) {
        bool ok = false;
        // The default -1 lies below a range that starts at 0 or higher, so a missing key takes the
        // same way as a frequency outside the range and becomes 1900000.
        double hz = s->value(indexed("RxBFreq", g), -1.0).toDouble(&ok);
        if (!ok || hz < double(ranges.at(g).begin) || hz > double(ranges.at(g).end))
            hz = 1900000.0;
        // The table grows to the number of ranges. Since g rises by one each pass, an appended
        // entry gets exactly the index g.
        if (g < p.rangeVfoB.size())
            p.rangeVfoB[g] = hz;
        else
            p.rangeVfoB.append(hz);
    }
    // With a single range there is no range button to choose, so VFO B's frequency is handed
    // straight to the panorama, the scale and the handler. With two or more, changedGlobalBandB
    // takes over with the stored range.
    if (p.rangeVfoB.size() < 2) {
        if (!p.rangeVfoB.isEmpty()) {
            m_panorama->setVfoB(p.rangeVfoB.at(0));
            m_scaleB->setFreq(p.rangeVfoB.at(0));
            changedVfoB(p.rangeVfoB.at(0));
        }
    } else {
        // With no ranges the upper bound is -1 and the result is 0.
        const int range = readInt(s, QStringLiteral("BandB"), 0, 0, ranges.size() - 1, 0);
        if (QAbstractButton* button = m_groupGlobalBandB->button(range))
            button->setChecked(true);
        // Called whether or not a button exists for the range, because checking a button that is
        // already checked emits nothing.
        changedGlobalBandB(range);
    }
    // Only stored in the member here; the equalizer and its button get it after the group is
    // closed.
    m_eqRxEnable = readBool(s, QStringLiteral("eqRxEnable"), false);
    const bool txOnB = readBool(s, QStringLiteral("RxBTx"), false);
    // The number of levels comes from the table as it stands; stored levels beyond it are ignored.
    // Each must lie between -15 and 15.
    for (int i = 0; i < p.rxEqLevels.size(); ++i)
        p.rxEqLevels[i] = readInt(s, indexed("rxEqValue", i), 0, -15, 15, 0);
    // Runs after the "MicValue_" pass, so these keys decide where the sliders and MicSync end up.
    for (int i = 0; i < m_micSliders.size(); ++i) {
        readInto(s, indexed("micValue_", i), m_micSliders.at(i), 0, 0);
        mics->setValue(unsigned(i), m_micSliders.at(i)->value());
    }

    m_buttonCtcss->setChecked(readBool(s, QStringLiteral("EnableCTCSS") + t, false));
    // The bound follows the entries in the combo box; an empty box makes it -1, and any stored
    // index then turns into 0.
    m_rxTone->setCurrentIndex(readInt(s, QStringLiteral("RxToneCTCSS") + t, 1, 0, m_rxTone->count() - 1, 0));
    m_txTone->setCurrentIndex(readInt(s, QStringLiteral("TxToneCTCSS") + t, 0, 0, m_txTone->count() - 1, 0));
    if (QAbstractButton* mode = m_groupCtcssMode->button(readInt(s, QStringLiteral("ToneCTCSS_Mode") + t, 0, 0, 2, 0)))
        mode->setChecked(true);
    const int level = readInt(s, QStringLiteral("LevelCTCSS") + t, 15, 10, 100, 15);
    m_spinCtcssLevel->setValue(level);
    // setValue emits nothing when the box already holds the level, for example the default 15, so
    // the handler is called directly.
    changedCtcssLevel(level);

    // Cut so that setRPTR runs once here by the direct call, whether the button changes or not. If
    // it stayed connected, a change would run it twice.
    disconnect(m_buttonRptr, SIGNAL(toggled(bool)), this, SLOT(setRPTR(bool)));
    m_buttonRptr->setChecked(readBool(s, QStringLiteral("EnableRPTR") + t, false));
    setRPTR(m_buttonRptr->isChecked());
    CHECKED_CONNECT(m_buttonRptr, SIGNAL(toggled(bool)), this, SLOT(setRPTR(bool)));

    // Kept in m_rptrMemoryRead for now; the repeater step among the timed steps below follows
    // after one second.
    m_rptrMemoryRead.active = readBool(s, QStringLiteral("readyRPTR") + t, false);
    m_rptrMemoryRead.subRx = readBool(s, QStringLiteral("subRxRPTR") + t, false);
    m_rptrMemoryRead.txOnVfoA = readBool(s, QStringLiteral("txRPTR") + t, true);
    {
        bool ok = false;
        const double shift = s->value(QStringLiteral("OffsetRPTR") + t, -600.0).toDouble(&ok);
        m_spinShift->setValue(ok && shift >= m_spinShift->minimum() && shift <= m_spinShift->maximum() ? shift
                                                                                                       : -600.0);
        const double vfob = s->value(QStringLiteral("vfobRPTR") + t, 1800000.0).toDouble(&ok);
        m_rptrMemoryRead.vfoB = ok ? vfob : 1800000.0;
    }
    m_buttonStereo->setChecked(readBool(s, QStringLiteral("WfmStereo") + t, false));

    m_volumeControl->readSettings(s);
    m_bandStack->readSettings(s);
    m_equalizer->readSettings(s);
    // Every receiver writes the transmitter's settings into its own group, but only those in
    // receiver 0's group are loaded, so the other windows do not overwrite them.
    if (m_trx == 0)
        m_transmitter->readSettings(s);
    // s is not used after this point and no timed step captures it, so the caller may destroy it
    // once this method returns, although steps are still waiting.
    s->endGroup();

    // After reading: the band, the settings stack, the receive EQ, the
    // captions, the slider handlers, the filter, and the timed steps.
    m_readSteps.clear();
    // Runs a step after ms milliseconds and counts in m_readSteps how many are waiting for each
    // delay. The count drops before the step runs, so a step does not see itself as waiting.
    // Passing this as context makes Qt drop the timer when the window is destroyed, so no step
    // runs on a dead object.
    auto later = [this](int ms, auto step) {
        ++m_readSteps[ms];
        QTimer::singleShot(ms, this, [this, ms, step] {
            --m_readSteps[ms];
            step();
        });
    };
    const int band = m_currentBand;
    m_settingsBand = band;
    changedBand(band, false);
    // Looked up after changedBand, so changes it made to the tables are included. The band may be
    // the additional entry, hence the bounds checks with 0 as the way out.
    const int mode = band < p.bandMode.size() ? int(p.bandMode.at(band)) : 0;
    const int filter = band < p.bandModeFilterId.size() && mode < p.bandModeFilterId.at(band).size()
                           ? p.bandModeFilterId.at(band).at(mode)
                           : 0;
    m_settingsStack->setDdsFreq(0, band < p.bandCentreFreq.size() ? p.bandCentreFreq.at(band) : 0.0);
    // The offset comes from the table in memory, since the settings only hold the sum of centre
    // and offset.
    m_settingsStack->setHeterodyne(0, band < p.bandIfOffset.size() ? p.bandIfOffset.at(band) : 0.0);
    m_settingsStack->setModulation(mode);
    m_settingsStack->setFilter(filter);
    m_equalizer->setRxEqEnable(m_eqRxEnable);
    m_buttonRxEq->setChecked(m_eqRxEnable);
    m_labelRf->setText(tr("RF:"));
    m_labelDrive->setText(tr("Drive:"));
    m_buttonSpeed->setText(tr("Speed:"));
    // From here on slider movements reach the window's handlers again. It has to come after the
    // last key is read, and before changedFilter2, which already works with the handlers
    // connected.
    remakeReadConnections();
    changedFilter2(unsigned(filter), true);
    // m_guiTimer is started directly and not through later, so its waiting step is counted by
    // hand. Together with the repeater step the count for 1000 ms reaches 2.
    ++m_readSteps[1000];
    m_guiTimer.setSingleShot(true);
    m_guiTimer.start(1000);
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr) {
        hub->setRitOffset(m_trx, m_spinRit->value());
        hub->setXitOffset(m_trx, m_spinXit->value());
        // The slider is in percent and the manager takes a fraction: 30 becomes 0.3. Dividing by
        // 100.0 rather than 100 keeps the fraction.
        hub->setToneDrive(m_trx, m_sliderToneDrive->value() / 100.0);
    }
    later(1000, [this] { updateReadedSettingsRPTR(); });
    // Set 100 ms after the repeater step, so that the repeater state read from the settings is
    // dealt with before the states are initialised.
    later(1100, [this] { initStates(true); });
    setStartupRestore(subRx, txOnB);
    // A negative band number would turn into a huge one when made unsigned, -1 into 4294967295
    // with 32 bits, so it is raised to 0 first.
    m_labelStack->setText(QString::number(m_bandStack->getCurrentId(unsigned(std::max(0, m_bandWidget->band())))));
    m_bandStackTracking = true;
    later(6000, [this] {
        // Checked when the step runs, six seconds later, and not when it is planned, because the
        // pointer may have changed by then.
        if (m_bandStackTimer)
            m_bandStackTimer->start();
    });
    // A device without transmit channels gets no transmitter controls. Unchecking the button also
    // overrides a stored "TxProcVisible" read earlier.
    if (m_functions && m_functions->txMaxChannel() == 0) {
        if (m_dockTransmitter)
            m_dockTransmitter->hide();
        m_buttonTransmitter->setChecked(false);
        m_buttonTransmitter->hide();
        m_buttonTxProfiles->hide();
    }
    leaeveRf();
    // The frequency is fetched when the timer fires, so the panorama gets what scale B shows at
    // that time, including changes made in the meantime.
    later(100, [this] { m_panorama->setVfoB(m_scaleB->getFreq()); });
    m_buttonSpeed->setVisible(m_viewMediator->visibleCwControls());
    m_sliderCwSpeed->setVisible(m_viewMediator->visibleCwControls());
    m_modulation->setLock(m_viewMediator->lockControlsInTx());
    m_bandWidget->setLock(m_viewMediator->lockControlsInTx());
}

// ---- profile ------------------------------------------------------------------

void tarvReceiverWindow::writeProfile(QSettings* s)
{
    // Same group name as in writeSettings but mostly different keys, so a key changed here has its
    // partner in readProfile, not in readSettings.
    s->beginGroup(QStringLiteral("Receiver") + QString::number(m_trx));
    const QString t = QString::number(m_trx);
    QCheckBox* eibi = optionBox(m_options, "chbRenderEiBi");
    s->setValue(QStringLiteral("Mixer"), m_buttonMixer->isChecked());
    s->setValue(QStringLiteral("Equalizer"), m_buttonEq->isChecked());
    s->setValue(QStringLiteral("SQL"), m_buttonSql->isChecked());
    s->setValue(QStringLiteral("Mute"), m_buttonMute->isChecked());
    s->setValue(QStringLiteral("VOX"), m_buttonVox->isChecked());
    s->setValue(QStringLiteral("BreakIn"), m_buttonBreakIn->isChecked());
    s->setValue(QStringLiteral("COMP"), m_transmitter->compressorEnable());
    s->setValue(QStringLiteral("EiBi"), eibi && eibi->isChecked());
    s->setValue(QStringLiteral("SMeter"), m_smeter->visibleExtMeter());
    s->setValue(QStringLiteral("Modulation"), int(m_modulation->modulation()));
    s->setValue(QStringLiteral("R.EQ"), m_buttonRxEq->isChecked());
    s->setValue(QStringLiteral("T.EQ"), m_buttonTxEq->isChecked());
    s->setValue(QStringLiteral("BIN"), m_buttonBin->isChecked());
    s->setValue(QStringLiteral("NR"), m_buttonNr->isChecked());
    s->setValue(QStringLiteral("ANF"), m_buttonAnf->isChecked());
    s->setValue(QStringLiteral("APF"), m_buttonApf->isChecked());
    s->setValue(QStringLiteral("DSE"), m_buttonDse->isChecked());
    s->setValue(QStringLiteral("NB1"), m_buttonNb1->isChecked());
    s->setValue(QStringLiteral("NB2"), m_buttonNb2->isChecked());
    s->setValue(QStringLiteral("SubRX"), m_buttonRx2->isChecked());
    s->setValue(QStringLiteral("Split"), m_buttonVfoTxB->isChecked());
    s->setValue(QStringLiteral("Filter"), m_filters->filter());
    double low = 0.0, high = 0.0;
    m_panorama->FilterAFreq(low, high);
    s->setValue(QStringLiteral("FilterLow"), low);
    s->setValue(QStringLiteral("FilterHigh"), high);
    s->setValue(QStringLiteral("CompValue"), m_transmitter->compressorRatio());
    s->setValue(QStringLiteral("CompThreshold"), m_transmitter->compressorThreshold());
    s->setValue(QStringLiteral("Drive"), m_sliderDrive->value());
    // Stored so that readProfile can tell whether the levels that follow fit the microphones of
    // the device in use.
    s->setValue(QStringLiteral("MicCount"), m_micSliders.size());
    for (int i = 0; i < m_micSliders.size(); ++i)
        s->setValue(indexed("Mic", i), m_micSliders.at(i)->value());
    s->setValue(QStringLiteral("MicID"), m_micControl->current());
    m_volumeControl->writeProfile(s);
    s->setValue(QStringLiteral("RX_EQ_ENABLE") + t, m_equalizer->isRxEqEnable());
    const QList<int> levels = m_equalizer->rxEqValue();
    for (int i = 0; i < levels.size(); ++i)
        s->setValue(indexed("RX_EQ", int(m_trx), i), levels.at(i));
    s->setValue(QStringLiteral("State"), m_panWindow->saveState(0));
    if (!parentWidget()) {
        // Qt's own byte format, to be read with restoreGeometry. The settings group stores a plain
        // rectangle instead, under "geometry" with the receiver number.
        s->setValue(QStringLiteral("geometry"), saveGeometry());
        s->setValue(QStringLiteral("FullScreen"), m_buttonFullScreen->isChecked());
        s->setValue(QStringLiteral("visible"), isVisible());
    }
    s->endGroup();
}

void tarvReceiverWindow::readProfile(QSettings* s)
{
    s->beginGroup(QStringLiteral("Receiver") + QString::number(m_trx));
    const QString t = QString::number(m_trx);
    // The button's present state is the default, so a profile without the key changes nothing.
    // setChecked runs the button's toggled handlers only when the state really changes.
    auto button = [s](const char* key, QAbstractButton* b) {
        b->setChecked(s->value(QLatin1String(key), b->isChecked()).toBool());
    };
    button("Mixer", m_buttonMixer);
    button("Equalizer", m_buttonEq);
    button("Mute", m_buttonMute);
    button("VOX", m_buttonVox);
    button("BreakIn", m_buttonBreakIn);
    // The compressor's check box belongs to the transmitter and is reached by object name; if it
    // is not found, the "COMP" key is ignored.
    if (QCheckBox* comp = m_transmitter->findChild<QCheckBox*>(QStringLiteral("chbCompressorEnable")))
        button("COMP", comp);
    if (QCheckBox* eibi = optionBox(m_options, "chbRenderEiBi"))
        button("EiBi", eibi);
    m_smeter->setVisibleExtMeter(s->value(QStringLiteral("SMeter"), m_smeter->visibleExtMeter()).toBool());

    // The present mode is default and fallback, so changedMode runs even with no key in the
    // profile. It comes before the SQL, NR, ANF and APF switches because the window keeps those
    // per mode, and they are meant for the profile's mode.
    const int current = int(m_modulation->modulation());
    changedMode(readInt(s, QStringLiteral("Modulation"), current, DeviceFunctionsAbstract::AM,
                        DeviceFunctionsAbstract::DRM, current));

    button("SQL", m_buttonSql);
    button("R.EQ", m_buttonRxEq);
    button("T.EQ", m_buttonTxEq);
    button("BIN", m_buttonBin);
    button("NR", m_buttonNr);
    button("ANF", m_buttonAnf);
    button("APF", m_buttonApf);
    button("DSE", m_buttonDse);
    button("NB1", m_buttonNb1);
    button("NB2", m_buttonNb2);
    button("SubRX", m_buttonRx2);
    // Read while the group is open but only sent to the manager at the very end, after the mode
    // has been applied for the second time.
    const bool split = s->value(QStringLiteral("Split"), m_buttonVfoTxB->isChecked()).toBool();

    // Let the handlers run by the switches above take effect.
    Qt::qWait(std::chrono::milliseconds(10));

    // A missing or unusable value puts the slider on its own position, which emits nothing. Unlike
    // in readSettings, the slider's handlers stay connected, so a new value takes effect at once.
    readInto(s, QStringLiteral("Drive"), m_sliderDrive, m_sliderDrive->value(), m_sliderDrive->value());
    bool ok = false;
    // The default -1 cannot equal a number of sliders, so a profile without the count leaves the
    // microphones alone. So does one saved with two microphones and read with one.
    const int micCount = s->value(QStringLiteral("MicCount"), -1).toInt(&ok);
    if (ok && micCount == m_micSliders.size()) {
        MicSync* mics = MicSync::instance();
        for (int i = 0; i < m_micSliders.size(); ++i) {
            TarvSlider* slider = m_micSliders.at(i);
            readInto(s, indexed("Mic", i), slider, slider->value(), slider->value());
            mics->setValue(unsigned(i), slider->value());
        }
        const int chosen = m_micControl->current();
        m_micControl->setCurrent(readInt(s, QStringLiteral("MicID"), chosen, 0, m_micSliders.size() - 1, chosen));
    }
    m_volumeControl->readProfile(s);

    // Starts from the present levels and replaces them one by one, so a missing or bad level keeps
    // its old value and the list keeps the equalizer's length.
    QList<int> levels = m_equalizer->rxEqValue();
    for (int i = 0; i < levels.size(); ++i)
        levels[i] = readInt(s, indexed("RX_EQ", int(m_trx), i), levels.at(i), -15, 15, levels.at(i));
    m_equalizer->setRxEqValue(levels);
    const bool rxEq = s->value(QStringLiteral("RX_EQ_ENABLE") + t, m_equalizer->isRxEqEnable()).toBool();
    // writeSettings stores this member, so it has to follow the profile; otherwise the next start
    // would bring back the earlier state.
    m_eqRxEnable = rxEq;
    if (m_command)
        m_command->rxEqualizer(m_trx, rxEq);
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        hub->setRxEq(m_trx, rxEq);
    m_equalizer->setRxEqEnable(rxEq);

    m_panWindow->restoreState(s->value(QStringLiteral("State")).toByteArray(), 0);
    if (!parentWidget()) {
        // Checked first, so that a profile saved while the window had a parent, and thus without
        // geometry, does not hand restoreGeometry an empty array.
        if (s->contains(QStringLiteral("geometry")))
            restoreGeometry(s->value(QStringLiteral("geometry")).toByteArray());
        button("FullScreen", m_buttonFullScreen);
        setVisible(s->value(QStringLiteral("visible"), isVisible()).toBool());
    }
    s->endGroup();

    // The mode is applied once more, now with the switches, equalizer and layout from the profile
    // in place. It is taken from the modulation widget, which shows the mode actually reached, not
    // the one requested.
    changedMode(int(m_modulation->modulation()));
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        hub->setSplit(m_trx, split);
    QCheckBox* display4K = optionBox(m_options, "chbDisplay4K");
    // Comes after restoreState, so the fixed height of 32 pixels applies to the restored layout.
    if (display4K && display4K->isChecked() && m_bandModeTools)
        m_bandModeTools->setFixedHeight(32);
}
