// The window's remote inputs: the CAT and control-panel buses, the state
// hub's published values, the synchronisation service and the tuning
// requests that are not the user's own mouse and keyboard. Every input
// carrying a transceiver acts on this window's transceiver only; a control
// is set only when it shows something else, so a change coming back through
// the state hub or the shared TCI state ends after one pass.

#include "tarvReceiverWindow.h"

#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "CtcssControl.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "Equalizer.h"
#include "FiltersWidgets.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "MicrophoneControl.h"
#include "ModulationWidget.h"
#include "NfmSync.h"
#include "Panorama.h"
#include "QRightClickButton.h"
#include "SMeter.h"
#include "Scale.h"
#include "SyncControl.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "Transmitter.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvVolumeControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Frequencies and levels are the same when they differ by no more than a
// relative 1e-12; a zero only equals a zero.
bool sameValue(double a, double b)
{
    // The tolerance scales with the value: at 14000000 Hz it is 0.000014 Hz, so 14000000 and
    // 14000000.5 count as different. A NaN on either side makes the comparison false, so NaN
    // equals nothing, itself included.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// Finds an option by the object name of its check box. The result is null without an options
// window or when no child has that name, so callers test it before use.
QCheckBox* optionBox(tarvOptions* options, const char* name)
{
    return options ? options->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
}

// The step grid of the stepped tuning: up lands on the next multiple of g
// at or above the target, down on the multiple at or below.
qint64 onGrid(qint64 target, qint64 g, int steps)
{
    // With g = 100, a target of 7100130 leaves 30: steps up give 7100200, steps down 7100100, and
    // zero steps leave it as it is. g must not be zero; stepTune passes at least 1.
    const qint64 rest = target % g;
    if (steps > 0 && rest != 0)
        return target + g - rest;
    if (steps < 0)
        return target - rest;
    return target;
}

} // namespace

// ---- helpers ----------------------------------------------------------------

bool tarvReceiverWindow::zoomFollowsVfoA() const
{
    // A check box that cannot be found counts as off, so the zoom window then stays where the user
    // put it.
    QCheckBox* box = optionBox(m_options, "chbZoomCenterVFOA");
    return box && box->isChecked();
}

// Reads the power state from the main window's power button, reached through the device manager.
// When the loader, the manager, the main window or the button is absent the radio counts as on, so
// the voice functions that ask here are not blocked by it.
bool tarvReceiverWindow::powerOn() const
{
    DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr;
    QWidget* main = hub ? hub->mainWindow() : nullptr;
    auto* power = main ? main->findChild<QPushButton*>(QStringLiteral("ButtonPower")) : nullptr;
    return !power || power->isChecked();
}

// The number of tuning steps in one coarse move. With a step of 10 Hz a coarse move is 100 Hz in
// CW, DIGL and DIGU and 1000 Hz in the other modes.
int tarvReceiverWindow::kSteps() const
{
    const Mode mode = m_modulation->modulation();
    return (mode == DeviceFunctionsAbstract::CW || mode == DeviceFunctionsAbstract::DIGL ||
            mode == DeviceFunctionsAbstract::DIGU)
               ? 10
               : 100;
}

void tarvReceiverWindow::moveSlider(QSlider* slider, int delta)
{
    // The slider limits the sum to its own range, so callers can pass any number of steps. It
    // signals only a real change: turning a knob on past the end of the range sends nothing
    // further.
    if (slider)
        slider->setValue(slider->value() + delta);
}

// VFO A's zoom window jumps onto VFO A's IF at once (no easing); the band
// remembers it. Runs also when the tuning itself was refused.
void tarvReceiverWindow::zoomFollowNow()
{
    if (!zoomFollowsVfoA())
        return;
    // Zoom positions are held in tenths of a hertz: an IF of 12000 Hz is stored as 120000.
    const qint64 z = qint64(m_panorama->filterAFreqCurrent() * 10.0);
    if (m_currentBand >= 0 && m_currentBand < m_profile->bandZoomPos.size())
        m_profile->bandZoomPos[m_currentBand] = z;
    // The band's position is already stored at this point; a drag in progress only keeps the
    // visible window from being pulled away from the user.
    if (m_panorama->dragging())
        return;
    // Half the sample rate on either side of the centre, in the same tenths: at 48000 Hz the
    // position is held within -240000 to 240000. The value stored for the band above is not
    // limited this way.
    const qint64 half = qint64(m_panorama->sampleRate() * 10.0 / 2.0);
    m_panorama->jumpZoomPos(std::clamp(z, -half, half));
}

// ---- CAT bus ------------------------------------------------------------------

void tarvReceiverWindow::setCatCmd(tarvCommand* command)
{
    // Only the connections recorded for this bus are cut. The control panel has its own list, so
    // replacing one bus leaves the other working, and setting the same bus twice does not make
    // each command arrive twice.
    for (const QMetaObject::Connection& c : qAsConst(m_catConnections))
        disconnect(c);
    m_catConnections.clear();
    m_cat = command;
    // Passed on before the null test, so the volume control is also told when the bus is taken
    // away.
    m_volumeControl->setCommandCat(command);
    if (!command)
        return;

    // Each connection has to be recorded here, or the next setCatCmd could not cut it and the old
    // bus would keep driving the window. A connection that fails ends the program through qFatal
    // instead of leaving one command silently dead.
    auto keep = [this](const QMetaObject::Connection& c) {
        if (!c)
            qFatal("%s: CHECKED_CONNECT failed (gui/tarvReceiverWindow/tarvReceiverWindow)", Q_FUNC_INFO);
        m_catConnections << c;
    };
    // A direct connection runs the slot in the emitting thread before the emit returns. Most
    // connections below use the default type, which queues the call when the sender emits from
    // another thread.
    keep(connect(command, &tarvCommand::sRxVfo, this, &tarvReceiverWindow::catVfo, Qt::DirectConnection));
    keep(connect(command, &tarvCommand::sTxDrive, this, &tarvReceiverWindow::setDriver));
    keep(connect(command, &tarvCommand::sTxMicGain, this, &tarvReceiverWindow::setMicValue));
    keep(connect(command, &tarvCommand::sRxMode, this, &tarvReceiverWindow::setMode));
    // The slot takes no transceiver, so the CW speed applies to every window connected to this
    // bus. The same holds for the break-in time below.
    keep(connect(command, &tarvCommand::sCwSpeed, this,
                 [this](uint wpm) { m_sliderCwSpeed->setValue(int(wpm)); }, Qt::DirectConnection));
    keep(connect(command, &tarvCommand::sCwBreakInValue, this,
                 [this](uint ms) { m_spinBreakIn->setValue(int(ms)); }, Qt::DirectConnection));
    keep(connect(command, &tarvCommand::sRxAgcGain, this, &tarvReceiverWindow::setAgcGain));
    keep(connect(command, &tarvCommand::sRxAgcMode, this, &tarvReceiverWindow::setAgcMode));
    keep(connect(command, &tarvCommand::sRxSqlLevel, this, &tarvReceiverWindow::setSqlLevel));
    keep(connect(command, &tarvCommand::sRxFilter, this, &tarvReceiverWindow::setFilter));
    keep(connect(command, &tarvCommand::sRxNB1, this, &tarvReceiverWindow::setNB1));
    keep(connect(command, &tarvCommand::sRxNR, this, &tarvReceiverWindow::setNR));
    keep(connect(command, &tarvCommand::sRxRitEnable, this, &tarvReceiverWindow::setCatRitEnable));
    keep(connect(command, &tarvCommand::sRxRitReset, this, &tarvReceiverWindow::setCatRitReset));
    keep(connect(command, &tarvCommand::sRxRit, this, &tarvReceiverWindow::setCatRitOffset));
    keep(connect(command, &tarvCommand::sRxXitEnable, this, &tarvReceiverWindow::setCatXitEnable));
    keep(connect(command, &tarvCommand::sCatSubRX, this, &tarvReceiverWindow::setCatSubRX));
    keep(connect(command, &tarvCommand::sCatSplit, this, &tarvReceiverWindow::setCatSplit));
    // The CTCSS slots are overloaded, so the wanted signature has to be named for connect to
    // accept them.
    keep(connect(command, &tarvCommand::sCtcssEnable, this, qOverload<uint, bool>(&tarvReceiverWindow::setEnableCTCSS)));
    keep(connect(command, &tarvCommand::sCtcssTone, this, qOverload<uint, int>(&tarvReceiverWindow::setToneCTCSS)));
    keep(connect(command, &tarvCommand::sRxMute, this,
                 [this](uint trx, int channel, bool on) {
                     // Only a receive-only device takes its mute from CAT.
                     if (trx == m_trx && channel == 0 && m_functions && m_functions->txMaxChannel() == 0)
                         m_buttonMute->setChecked(on);
                 },
                 Qt::DirectConnection));
}

// Tunes from CAT inside the IF window: VFO A moves within the received span and the centre follows
// only when it must. setRxVfo refuses the change while the window transmits or is locked.
void tarvReceiverWindow::catVfo(quint32 trx, quint32 channel, double hz)
{
    if (!ownTrx(trx))
        return;
    // A frequency the radio cannot tune is refused, as TCI and the sync link
    // refuse it, rather than clamped into a retune to the range's edge.
    const Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too and does not reach the conversion to an integer.
    if (!(hz >= double(tci.vfoMin()) && hz <= double(tci.vfoMax())))
        return;
    m_panorama->stopMoveFreq();
    setRxVfo(trx, channel, qint64(hz), false);
    zoomFollowNow();
}

// The channel argument is ignored: the window has one mode. The comparison stops a repeated or
// echoed mode from running the whole mode change again.
void tarvReceiverWindow::setMode(quint32 trx, quint32, quint32 mode)
{
    if (ownTrx(trx) && int(mode) != int(m_modulation->modulation()))
        changedMode(int(mode));
}

void tarvReceiverWindow::setAgcGain(quint32 trx, quint32, int gain)
{
    if (ownTrx(trx))
        changeRf(gain);
}

void tarvReceiverWindow::setAgcMode(quint32 trx, quint32, quint32 mode)
{
    if (ownTrx(trx))
        changedAgcMode(int(mode));
}

void tarvReceiverWindow::setSqlLevel(quint32 trx, quint32, int level)
{
    if (ownTrx(trx))
        changedSqlValue(double(level));
}

void tarvReceiverWindow::setFilter(quint32 trx, quint32, double low, double high)
{
    if (ownTrx(trx))
        changedBandFilter(low, high);
}

void tarvReceiverWindow::setNB1(quint32 trx, bool on)
{
    if (ownTrx(trx))
        changedNb1(on);
}

void tarvReceiverWindow::setNR(quint32 trx, bool on)
{
    if (ownTrx(trx))
        changedNr(on);
}

void tarvReceiverWindow::setCatSubRX(quint32 trx, bool on)
{
    if (!ownTrx(trx))
        return;
    // The button signals only when its state changes, whereas changeRxB runs in any case, so the
    // receiver is put into the requested state even if the button already showed it.
    m_buttonRx2->setChecked(on);
    changeRxB(on);
}

void tarvReceiverWindow::setCatSplit(quint32 trx, bool on)
{
    if (!ownTrx(trx))
        return;
    (on ? m_buttonVfoTxB : m_buttonVfoTxA)->setChecked(true);
    // Split is held in the pair of transmit buttons: B checked means split on. Only the wanted
    // button is checked and the other is not cleared here, so this relies on the two being
    // exclusive. The argument is the transmitting channel, 1 for B and 0 for A.
    changedTxFilter(on ? 1 : 0);
}

// ---- control-panel bus ------------------------------------------------------------

void tarvReceiverWindow::setPultexCmd(tarvCommand* command)
{
    for (const QMetaObject::Connection& c : qAsConst(m_pultexConnections))
        disconnect(c);
    m_pultexConnections.clear();
    m_pultex = command;
    if (!command)
        return;

    // As with the CAT bus, a connection made without this helper would survive the next change of
    // bus.
    auto keep = [this](const QMetaObject::Connection& c) {
        if (!c)
            qFatal("%s: CHECKED_CONNECT failed (gui/tarvReceiverWindow/tarvReceiverWindow)", Q_FUNC_INFO);
        m_pultexConnections << c;
    };
    using W = tarvReceiverWindow;
    using B = tarvCommand;
    // Panel keys and knobs mostly send a press or a number of steps and not a final value, so the
    // handlers below work out the new value from what the window shows at that moment.
    keep(connect(command, &B::sPanelBandUp, this, &W::panelBandUp));
    keep(connect(command, &B::sPanelBandDown, this, &W::panelBandDown));
    keep(connect(command, &B::sPanelModeUp, this, &W::panelModeUp));
    keep(connect(command, &B::sPanelModeDown, this, &W::panelModeDown));
    keep(connect(command, &B::sPanelFilterUp, this, &W::panelFilterUp));
    keep(connect(command, &B::sPanelFilterDown, this, &W::panelFilterDown));
    keep(connect(command, &B::sPanelVolume, this, &W::panelVolume));
    keep(connect(command, &B::sPanelMuteChange, this, &W::panelMuteChange));
    keep(connect(command, &B::sPanelSqlChange, this, &W::panelSqlChange));
    keep(connect(command, &B::sPanelBinChange, this, &W::panelBinChange));
    keep(connect(command, &B::sPanelNrChange, this, &W::panelNrChange));
    keep(connect(command, &B::sPanelAnfChange, this, &W::panelAnfChange));
    keep(connect(command, &B::sPanelNb1Change, this, &W::panelNb1Change));
    keep(connect(command, &B::sPanelNb2Change, this, &W::panelNb2Change));
    keep(connect(command, &B::sPanelAgcUp, this, &W::panelAgcUp));
    keep(connect(command, &B::sPanelAgcDown, this, &W::panelAgcDown));
    keep(connect(command, &B::sPanelStepUp, this, &W::panelStepUp));
    keep(connect(command, &B::sPanelStepDown, this, &W::panelStepDown));
    keep(connect(command, &B::sPanelZoomUp, this, &W::panelZoomUp));
    keep(connect(command, &B::sPanelZoomDown, this, &W::panelZoomDown));
    keep(connect(command, &B::sPanelRF, this, &W::panelRfGain));
    keep(connect(command, &B::sPanelMicGain, this, &W::panelMicGain));
    keep(connect(command, &B::sPanelSql, this, &W::panelSqlValue));
    keep(connect(command, &B::sPanelDrive, this, &W::panelDriveValue));
    keep(connect(command, &B::sPanelIF, this, &W::panelIF));
    keep(connect(command, &B::sPanelFilterLow, this, &W::panelFilterLow));
    keep(connect(command, &B::sPanelFilterHigh, this, &W::panelFilterHigh));
    keep(connect(command, &B::sPanelFilterWidth, this, &W::panelFilterWidth));
    keep(connect(command, &B::sPanelFilterShift, this, &W::panelFilterShift));
    keep(connect(command, &B::sPanelVFO, this, &W::panelVfo));
    keep(connect(command, &B::sPanelCwSpeed, this, &W::panelCwSpeed));
    keep(connect(command, &B::sPanelEnableVFOB, this, &W::panelEnableVfoB));
    keep(connect(command, &B::sPanelMox, this, &W::panelMox));
    keep(connect(command, &B::sPanelTone, this, &W::panelTone));
    keep(connect(command, &B::sPanelRitEnable, this, &W::panelRitSw));
    keep(connect(command, &B::sPanelRitReset, this, &W::panelRitReset));
    keep(connect(command, &B::sPanelRitValue, this, &W::panelRitOffset));
    keep(connect(command, &B::sPanelRitFromIfValue, this, &W::panelRitOffsetFromIf));
    keep(connect(command, &B::sPanelXitFromIfValue, this, &W::panelXitOffsetFromIf));
    keep(connect(command, &B::sPanelXitEnable, this, &W::panelXitSw));
    keep(connect(command, &B::sPanelXitReset, this, &W::panelXitReset));
    keep(connect(command, &B::sPanelXitValue, this, &W::panelXitOffset));
    keep(connect(command, &B::sPanelSplitSw, this, &W::panelSplitSw));
    keep(connect(command, &B::sPanelMoxVoicePlay, this, &W::panelMoxVoicePlay));
    keep(connect(command, &B::sPanelVoiceRec, this, &W::panelVoiceRecord));
}

// Moves to the next band and wraps at the end. There is one index beyond the amateur bands: with
// 11 of them the indices run from 0 to 11, and going up from 11 gives 0.
void tarvReceiverWindow::panelBandUp(quint32 trx)
{
    if (!ownTrx(trx) || !m_functions)
        return;
    const int count = m_functions->listAmatureBands().size() + 1;
    const int band = m_bandWidget->band() + 1 >= count ? 0 : m_bandWidget->band() + 1;
    // The widget is set before the change is carried out, so an announcement of the same band
    // coming back to setBandFromManager finds it already shown and is dropped.
    m_bandWidget->setBand(band);
    changedBand(band, false);
}

void tarvReceiverWindow::panelBandDown(quint32 trx)
{
    if (!ownTrx(trx) || !m_functions)
        return;
    const int count = m_functions->listAmatureBands().size() + 1;
    // An index below zero, meaning no band, is treated like the first one and goes to the last
    // index.
    const int band = m_bandWidget->band() <= 0 ? count - 1 : m_bandWidget->band() - 1;
    m_bandWidget->setBand(band);
    changedBand(band, false);
}

void tarvReceiverWindow::panelModeUp(quint32 trx)
{
    if (!ownTrx(trx))
        return;
    // The cycle relies on AM being the lowest mode number, DRM the highest, and the numbers
    // between them having no gaps; setCurrentMode walks the same range.
    const int mode = int(m_modulation->modulation());
    changedMode(mode >= DeviceFunctionsAbstract::DRM ? DeviceFunctionsAbstract::AM : mode + 1);
}

void tarvReceiverWindow::panelModeDown(quint32 trx)
{
    if (!ownTrx(trx))
        return;
    // The reverse of panelModeUp, with the same demand on the order of the mode numbers.
    const int mode = int(m_modulation->modulation());
    changedMode(mode <= DeviceFunctionsAbstract::AM ? DeviceFunctionsAbstract::DRM : mode - 1);
}

void tarvReceiverWindow::panelFilterUp(quint32 trx)
{
    // With no filters there is nothing to select, and an id of 0 would point at a filter that does
    // not exist.
    if (!ownTrx(trx) || m_filters->filters() == 0)
        return;
    const unsigned id = m_filters->filter() + 1 >= m_filters->filters() ? 0 : m_filters->filter() + 1;
    m_filters->setFilter(id);
    changedFilter2(id, true);
}

void tarvReceiverWindow::panelFilterDown(quint32 trx)
{
    if (!ownTrx(trx) || m_filters->filters() == 0)
        return;
    // The id is unsigned, so zero is tested before subtracting; 0 - 1 would otherwise become a
    // huge index. With 8 filters, going down from 0 selects 7.
    const unsigned id = m_filters->filter() == 0 ? m_filters->filters() - 1 : m_filters->filter() - 1;
    m_filters->setFilter(id);
    changedFilter2(id, true);
}

void tarvReceiverWindow::panelVolume(quint32 trx, int steps)
{
    if (!ownTrx(trx))
        return;
    // While the second receiver is off the knob works on the main volume, through a signal handled
    // outside this window. With it on, both receivers' volumes move together.
    if (!m_buttonRx2->isChecked()) {
        emit addMainVolume(steps);
        return;
    }
    // These two calls are handed the number of knob steps, not a volume level.
    m_volumeControl->setVolumeA(steps);
    m_volumeControl->setVolumeB(steps);
}

// The key carries no state, so the button is flipped, as for the other on/off keys that follow.
// The state hub sends the wanted state, and its slots use setChecked instead.
void tarvReceiverWindow::panelMuteChange(quint32 trx)
{
    if (ownTrx(trx))
        m_buttonMute->toggle();
}

void tarvReceiverWindow::panelSqlChange(quint32 trx)
{
    if (ownTrx(trx))
        m_buttonSql->toggle();
}

void tarvReceiverWindow::panelBinChange(quint32 trx)
{
    if (ownTrx(trx))
        m_buttonBin->toggle();
}

void tarvReceiverWindow::panelNrChange(quint32 trx)
{
    if (ownTrx(trx))
        m_buttonNr->toggle();
}

void tarvReceiverWindow::panelAnfChange(quint32 trx)
{
    if (ownTrx(trx))
        m_buttonAnf->toggle();
}

void tarvReceiverWindow::panelNb1Change(quint32 trx)
{
    if (ownTrx(trx))
        m_buttonNb1->toggle();
}

void tarvReceiverWindow::panelNb2Change(quint32 trx)
{
    if (ownTrx(trx))
        m_buttonNb2->toggle();
}

namespace {
// The next (+1) or previous (-1) item of a selector, wrapping at both ends.
void stepCombo(QComboBox* box, int direction)
{
    const int n = box->count();
    // An empty selector would make the modulo below divide by zero.
    if (n == 0)
        return;
    // Adding n keeps the dividend from going negative when stepping back: with 5 items, index 0
    // and direction -1 give 4 % 5 = 4, the last item. With nothing selected (-1), a step up lands
    // on item 0.
    box->setCurrentIndex((box->currentIndex() + direction + n) % n);
}
} // namespace

void tarvReceiverWindow::panelAgcUp(quint32 trx)
{
    if (ownTrx(trx))
        stepCombo(m_comboAgc, +1);
}

void tarvReceiverWindow::panelAgcDown(quint32 trx)
{
    if (ownTrx(trx))
        stepCombo(m_comboAgc, -1);
}

void tarvReceiverWindow::panelStepUp(quint32 trx)
{
    if (ownTrx(trx))
        stepCombo(m_comboStep, +1);
}

void tarvReceiverWindow::panelStepDown(quint32 trx)
{
    if (ownTrx(trx))
        stepCombo(m_comboStep, -1);
}

namespace {
// The zoom factor a panel key asks for, from the last one requested.
float zoomAfter(float current, bool up)
{
    // The factor stays between 1 and 32. From 24 a step up would give 36 and is held at 32; the
    // next step down gives about 21.3, so stepping back from the limit does not return to 24.
    return up ? std::min(current * 1.5f, 32.0f) : std::max(current / 1.5f, 1.0f);
}
} // namespace

void tarvReceiverWindow::panelZoomUp(quint32 trx)
{
    if (!ownTrx(trx))
        return;
    // Starting from the target and not from the scale on display lets quick key presses add up:
    // two presses from 1 ask for 2.25 even if the first has not been reached yet.
    const float zoom = zoomAfter(m_panorama->zoomScale().target, true);
    // The zoom is remembered only for an amateur band that the profile has room for. On other
    // bands it still changes, but nothing is stored.
    if (m_functions && m_currentBand >= 0 && m_currentBand < m_functions->listAmatureBands().size() &&
        m_currentBand < m_profile->bandZoomScale.size())
        m_profile->bandZoomScale[m_currentBand] = zoom;
    m_panorama->setScaleZoomTarget(zoom);
    m_panorama->setForceScaleZoom();
}

void tarvReceiverWindow::panelZoomDown(quint32 trx)
{
    if (!ownTrx(trx))
        return;
    const float zoom = zoomAfter(m_panorama->zoomScale().target, false);
    // The same condition as in panelZoomUp: the index has to fit both the band list and the
    // profile's array before it is written.
    if (m_functions && m_currentBand >= 0 && m_currentBand < m_functions->listAmatureBands().size() &&
        m_currentBand < m_profile->bandZoomScale.size())
        m_profile->bandZoomScale[m_currentBand] = zoom;
    m_panorama->setScaleZoomTarget(zoom);
    m_panorama->setForceScaleZoom();
}

// The steps go through the slider, which keeps the gain within its range and passes the change on
// as if the user had moved it.
void tarvReceiverWindow::panelRfGain(quint32 trx, int steps)
{
    if (ownTrx(trx))
        moveSlider(m_sliderRf, steps);
}

void tarvReceiverWindow::panelMicGain(quint32 trx, int steps)
{
    if (!ownTrx(trx))
        return;
    // Each microphone has its own gain slider, and the knob moves the one of the selected
    // microphone. Without a microphone control the first is taken; an index without a slider is
    // ignored.
    const int mic = m_micControl ? m_micControl->current() : 0;
    if (mic >= 0 && mic < m_micSliders.size())
        moveSlider(m_micSliders.at(mic), steps);
}

void tarvReceiverWindow::panelSqlValue(quint32 trx, int dB)
{
    if (!ownTrx(trx))
        return;
    // The level is read back from the meter for the hub, so the hub gets the value the meter
    // really holds. When the hub announces it, setSqlLevelFromManager finds no difference and
    // stops there.
    m_smeter->setSqlValue(m_smeter->getSqlValue() + dB);
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        hub->setSqlLevel(trx, m_smeter->getSqlValue());
}

void tarvReceiverWindow::panelDriveValue(quint32 trx, int steps)
{
    if (ownTrx(trx))
        moveSlider(m_sliderDrive, steps);
}

// This knob sends no transceiver, so only the window of transceiver 0 answers. It adjusts the tone
// drive while the tone is on and the normal drive otherwise.
void tarvReceiverWindow::tz5PanelDriveValue(int steps)
{
    if (m_trx != 0)
        return;
    moveSlider(m_buttonTone->isChecked() ? m_sliderToneDrive : m_sliderDrive, steps);
}

void tarvReceiverWindow::panelFilterLow(quint32 trx, int hz)
{
    if (!ownTrx(trx))
        return;
    double low = 0.0, high = 0.0;
    m_panorama->FilterAFreq(low, high);
    low += hz;
    // The low edge may not reach the high one: with a filter of 300 to 3000 Hz, moving the low
    // edge up by 2900 stops it at 2999, which leaves a filter 1 Hz wide.
    if (low >= high)
        low = high - 1.0;
    m_panorama->setBandFilterAFreq(low, high, true);
}

void tarvReceiverWindow::panelFilterHigh(quint32 trx, int hz)
{
    if (!ownTrx(trx))
        return;
    double low = 0.0, high = 0.0;
    m_panorama->FilterAFreq(low, high);
    high += hz;
    // The mirror of panelFilterLow: with edges of 100 and 300 Hz, a change of -300 would put the
    // high edge at 0, so it is held at 101.
    if (high <= low)
        high = low + 1.0;
    m_panorama->setBandFilterAFreq(low, high, true);
}

// Moves both edges by s in opposite directions, so the width changes by twice that: 300 to 2700 Hz
// with s = 100 becomes 200 to 2800.
void tarvReceiverWindow::panelFilterWidth(quint32 trx, int s)
{
    if (!ownTrx(trx))
        return;
    double low = 0.0, high = 0.0;
    m_panorama->FilterAFreq(low, high);
    if (high > low + s)
        low -= s;
    if (high + s > low)
        high += s;
    const Mode mode = m_modulation->modulation();
    if (mode == DeviceFunctionsAbstract::AM || mode == DeviceFunctionsAbstract::SAM ||
        mode == DeviceFunctionsAbstract::CW || mode == DeviceFunctionsAbstract::NFM) {
        // In these modes the filter lies evenly around the carrier. The edge farther from zero
        // decides, so -2900 to 3100 becomes -3100 to 3100.
        const double m = std::max(std::fabs(low), std::fabs(high));
        low = -m;
        high = m;
    }
    m_panorama->setBandFilterAFreq(low, high, true);
}

void tarvReceiverWindow::panelFilterShift(quint32 trx, int hz)
{
    if (!ownTrx(trx))
        return;
    double low = 0.0, high = 0.0;
    m_panorama->FilterAFreq(low, high);
    // Both edges move by the same amount, so the width of the filter is kept.
    m_panorama->setBandFilterAFreq(low + hz, high + hz, true);
}

void tarvReceiverWindow::panelCwSpeed(quint32 trx, int wpm)
{
    if (!ownTrx(trx))
        return;
    // The argument is a change, not a speed. The slider limits the result, and the limited value
    // is what changeSpeed gets; it is called even when the slider was already at its end and did
    // not move.
    moveSlider(m_sliderCwSpeed, wpm);
    changeSpeed(m_sliderCwSpeed->value());
}

// The state sent with the key is ignored and each press flips the second receiver.
void tarvReceiverWindow::panelEnableVfoB(quint32 trx, bool)
{
    if (ownTrx(trx))
        m_buttonRx2->toggle();
}

void tarvReceiverWindow::panelMox(quint32 trx, bool)
{
    // A click, unlike toggle, also raises the button's clicked signal, so the request takes the
    // same path as the user's mouse. The state argument is ignored.
    if (ownTrx(trx) && m_buttonMox->isEnabled())
        m_buttonMox->click();
}

void tarvReceiverWindow::panelTone(quint32 trx, bool)
{
    if (ownTrx(trx) && m_buttonTone->isEnabled())
        m_buttonTone->click();
}

void tarvReceiverWindow::panelRitSw(quint32 trx, quint32)
{
    // The test is needed because toggle also works on a disabled button; being disabled only keeps
    // the user's own mouse and keys out.
    if (!ownTrx(trx) || !m_buttonRit->isEnabled())
        return;
    // The button's handler tells CAT the new state (once).
    m_buttonRit->toggle();
}

void tarvReceiverWindow::panelRitReset(quint32 trx, quint32)
{
    if (ownTrx(trx))
        m_spinRit->setValue(0);
}

void tarvReceiverWindow::panelRitOffset(quint32 trx, quint32, int steps)
{
    // One knob step is one tuning step: at 10 Hz, 3 steps take an offset of 50 to 80. The spin box
    // holds the result within its limits.
    if (ownTrx(trx))
        m_spinRit->setValue(int(m_spinRit->value() + steps * m_panorama->getCurrentStep()));
}

void tarvReceiverWindow::panelRitOffsetFromIf(quint32 trx, quint32 channel, int steps)
{
    if (!ownTrx(trx))
        return;
    // One knob serves two purposes: with RIT on it moves the offset, with RIT off it tunes VFO A.
    if (!m_buttonRit->isChecked())
        panelIF(trx, steps);
    else
        panelRitOffset(trx, channel, steps);
}

void tarvReceiverWindow::panelXitSw(quint32 trx, quint32)
{
    if (!ownTrx(trx))
        return;
    // The button's handler tells CAT the new state (once).
    m_buttonXit->toggle();
}

void tarvReceiverWindow::panelXitReset(quint32 trx, quint32)
{
    if (ownTrx(trx))
        m_spinXit->setValue(0);
}

void tarvReceiverWindow::panelXitOffset(quint32 trx, quint32, int steps)
{
    // The lock also holds the XIT offset. The RIT offset above can still be moved while the window
    // is locked.
    if (ownTrx(trx) && !m_buttonLock->isChecked())
        m_spinXit->setValue(int(m_spinXit->value() + steps * m_panorama->getCurrentStep()));
}

void tarvReceiverWindow::panelXitOffsetFromIf(quint32 trx, quint32 channel, int steps)
{
    // The lock stops both branches here. In panelRitOffsetFromIf it stops only the tuning branch,
    // and does so inside setRxVfo.
    if (!ownTrx(trx) || m_buttonLock->isChecked())
        return;
    if (!m_buttonXit->isChecked())
        panelIF(trx, steps);
    else
        panelXitOffset(trx, channel, steps);
}

void tarvReceiverWindow::panelSplitSw(quint32 trx)
{
    if (!ownTrx(trx))
        return;
    // This is the state to go to, not the present one: transmitting on VFO A means split is off,
    // so the key turns it on. It has to be read before the buttons change.
    const bool split = m_buttonVfoTxA->isChecked();
    (split ? m_buttonVfoTxB : m_buttonVfoTxA)->setChecked(true);
    changedTxFilter(split ? 1 : 0);
}

// Playing and recording exclude each other: playback does not start while a recording runs, and
// the record button is disabled for as long as playback lasts.
void tarvReceiverWindow::panelVoicePlay(quint32 trx)
{
    if (!ownTrx(trx) || !powerOn() || m_buttonVoiceRec->isChecked())
        return;
    m_buttonVoicePlay->toggle();
    // Read after the toggle, so the record button, the command bus and the hub all get the state
    // the button ended up in.
    const bool playing = m_buttonVoicePlay->isChecked();
    m_buttonVoiceRec->setDisabled(playing);
    if (m_command)
        m_command->voicePlay(trx, playing);
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        hub->setVoicePlay(trx, playing);
}

// Playback on the air: in addition to the conditions of panelVoicePlay the transmit button must be
// usable. changedTxVoicePlay then does the rest with the new state.
void tarvReceiverWindow::panelMoxVoicePlay(quint32 trx)
{
    if (!ownTrx(trx) || !powerOn() || !m_buttonMox->isEnabled() || m_buttonVoiceRec->isChecked())
        return;
    m_buttonVoicePlay->toggle();
    changedTxVoicePlay(m_buttonVoicePlay->isChecked());
}

void tarvReceiverWindow::panelVoiceRecord(quint32 trx)
{
    // The other half of the exclusion: no recording may start while a message is being played.
    if (!ownTrx(trx) || !powerOn() || m_buttonVoicePlay->isChecked())
        return;
    m_buttonVoiceRec->toggle();
}

void tarvReceiverWindow::setCurrentBand(quint32 trx, QString name)
{
    if (!ownTrx(trx))
        return;
    // An unknown name gives a negative index and is ignored. A known one goes through clickBand,
    // not through changedBand directly.
    const int band = m_bandWidget->indefOf(name);
    if (band >= 0)
        m_bandWidget->clickBand(band);
}

void tarvReceiverWindow::setCurrentMode(quint32 trx, QString name)
{
    if (!ownTrx(trx))
        return;
    // Tries the modes in turn until the displayed name matches exactly, upper and lower case
    // included. A name that matches none changes nothing.
    for (int mode = DeviceFunctionsAbstract::AM; mode <= DeviceFunctionsAbstract::DRM; ++mode)
        if (m_modulation->name(Mode(mode)) == name) {
            changedMode(mode);
            return;
        }
}

// The CTCSS and repeater switches do not look at the transceiver: every
// window in NFM takes them.
void tarvReceiverWindow::switchCtcss(quint32)
{
    if (m_modulation->modulation() == DeviceFunctionsAbstract::NFM)
        m_buttonCtcss->toggle();
}

void tarvReceiverWindow::switchRptr(quint32)
{
    if (m_modulation->modulation() == DeviceFunctionsAbstract::NFM)
        m_buttonRptr->toggle();
}

// Unlike the two switches above, the burst tone is limited to the window's own transceiver, since
// the click acts on that window's button.
void tarvReceiverWindow::switchBurstTone(quint32 trx)
{
    if (ownTrx(trx) && m_modulation->modulation() == DeviceFunctionsAbstract::NFM)
        m_buttonBurst->click();
}

void tarvReceiverWindow::showEqualize(quint32 trx)
{
    // isHidden tells whether the dock itself was hidden. isVisible would also be false while the
    // dock's parent window is not shown, and the switch would then go the wrong way.
    if (ownTrx(trx) && m_dockEq)
        m_dockEq->setVisible(m_dockEq->isHidden());
}

// ---- state hub --------------------------------------------------------------------

void tarvReceiverWindow::setBandFromManager(quint32 trx, quint32 band)
{
    // Two cases are dropped: an announcement that arrives while m_storingBand is set, and a band
    // the widget already shows. The second ends the round trip of a change made by this window.
    if (ownTrx(trx) && !m_storingBand && int(band) != m_bandWidget->band())
        changedBand(int(band), false);
}

void tarvReceiverWindow::setSwitchBand(quint32 trx, quint32 band)
{
    if (ownTrx(trx))
        m_bandWidget->clickBand(int(band));
}

// Takes the mode first and then the filter remembered for it. The profile is read only after
// changedMode has run, so the lookup sees whatever that call stored for the band. If the band or
// the mode has no entry, the mode still changes and the filter is left alone.
void tarvReceiverWindow::setModeFromManager(quint32 trx, quint32 mode)
{
    if (!ownTrx(trx) || int(mode) == int(m_modulation->modulation()))
        return;
    changedMode(int(mode));
    const int band = m_currentBand;
    if (band < 0 || band >= m_profile->bandMode.size() || band >= m_profile->bandModeFilterId.size())
        return;
    const unsigned bandMode = m_profile->bandMode.at(band);
    const QVector<int>& ids = m_profile->bandModeFilterId.at(band);
    if (int(bandMode) < ids.size())
        changedFilter2(unsigned(ids.at(int(bandMode))), false);
}

void tarvReceiverWindow::setAgcFromManager(quint32 trx, quint32 index)
{
    if (!ownTrx(trx) || m_comboAgc->count() == 0 || int(index) == m_comboAgc->currentIndex())
        return;
    // An index past the end selects the last entry: with 5 entries, index 9 gives 4. The test for
    // an empty list above keeps this from becoming -1.
    m_comboAgc->setCurrentIndex(std::min(int(index), m_comboAgc->count() - 1));
}

void tarvReceiverWindow::setRfFromManager(quint32 trx, double value)
{
    if (ownTrx(trx) && m_sliderRf->value() != int(value))
        m_sliderRf->setValue(int(value));
}

void tarvReceiverWindow::setDriveFromManager(quint32 trx, double fraction)
{
    // The hub sends the drive as a fraction of the full range. Rounding matters: 0.29 of 100 comes
    // out as 28.999999999999996, and cutting it off would lower the drive by one on each pass
    // through the hub.
    if (ownTrx(trx))
        m_sliderDrive->setValue(int(std::round(m_sliderDrive->maximum() * fraction)));
}

void tarvReceiverWindow::setTonFromManagerDrive(quint32 trx, double fraction)
{
    if (ownTrx(trx))
        m_sliderToneDrive->setValue(int(std::round(m_sliderToneDrive->maximum() * fraction)));
}

void tarvReceiverWindow::setMicGainFromManager(quint32 trx, double value)
{
    // The gain is stored for the selected microphone in the shared MicSync object and not set on a
    // slider of this window directly.
    if (ownTrx(trx))
        MicSync::instance()->setValue(unsigned(m_micControl ? m_micControl->current() : 0), int(value));
}

void tarvReceiverWindow::setVolumeFromManager(quint32 trx, quint32 channel, double value)
{
    if (!ownTrx(trx) || channel > 1)
        return;
    // The volume control numbers its sliders by receiver: 0 is volume and 1 balance of receiver A,
    // 2 and 3 the same for receiver B.
    QSlider* slider = m_volumeControl->slider(channel == 0 ? 0 : 2);
    // A fractional level such as 40.5 differs from a slider at 40 and passes this test, but it is
    // cut to 40 and the slider then sends no signal.
    if (slider && !sameValue(value, slider->value()))
        slider->setValue(int(value));
}

void tarvReceiverWindow::setBalanceFromManager(quint32 trx, quint32 channel, double value)
{
    if (!ownTrx(trx) || channel > 1)
        return;
    QSlider* slider = m_volumeControl->slider(channel == 0 ? 1 : 3);
    if (slider && slider->value() != int(value))
        slider->setValue(int(value));
}

void tarvReceiverWindow::setFilterFromManager(quint32 trx, double low, double high)
{
    if (!ownTrx(trx))
        return;
    double l = 0.0, h = 0.0;
    m_panorama->FilterAFreq(l, h);
    // One differing edge is enough to set the filter again. With both equal nothing is called,
    // which ends the round trip through the hub.
    if (!sameValue(low, l) || !sameValue(high, h))
        m_panorama->setBandFilterAFreq(low, high, true);
}

void tarvReceiverWindow::setVfoFromManager(quint32 trx, quint32 channel, double hz)
{
    if (!ownTrx(trx) || channel > 1)
        return;
    // The frequency on the display is the reference, so the window's own change coming back is
    // recognised. A real change goes through setVfo, which applies the lock and the stored drive
    // levels.
    const Scale* scale = channel == 0 ? m_scaleA : m_scaleB;
    if (!sameValue(hz, scale->getFreq()))
        setVfo(trx, channel, hz);
}

void tarvReceiverWindow::setOscFromManager(quint32 trx, double hz)
{
    if (ownTrx(trx) && !sameValue(hz, m_panorama->centerFreq()))
        m_panorama->setCenterFreq(hz, true);
}

void tarvReceiverWindow::setRxIfFromManager(quint32 trx, double hz)
{
    if (ownTrx(trx) && !sameValue(hz, m_panorama->filterAFreq()))
        m_panorama->setFilterAFreq(hz, true);
}

void tarvReceiverWindow::setSplitFromManager(quint32 trx, bool on)
{
    // The early return is needed for changedTxFilter below, which would otherwise run on each
    // announcement; checking a button that is already checked would do nothing by itself.
    if (!ownTrx(trx) || on == m_buttonVfoTxB->isChecked())
        return;
    (on ? m_buttonVfoTxB : m_buttonVfoTxA)->setChecked(true);
    changedTxFilter(on ? 1 : 0);
}

void tarvReceiverWindow::setSubRxFromManager(quint32 trx, bool on)
{
    // No comparison is needed for a button: setChecked signals only when the state changes, so an
    // echo from the hub ends here. The on/off slots that follow rely on the same thing.
    if (ownTrx(trx))
        m_buttonRx2->setChecked(on);
}

void tarvReceiverWindow::setBinFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonBin->setChecked(on);
}

void tarvReceiverWindow::setNrFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonNr->setChecked(on);
}

void tarvReceiverWindow::setAnfFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonAnf->setChecked(on);
}

void tarvReceiverWindow::setNb1FromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonNb1->setChecked(on);
}

void tarvReceiverWindow::setNb2FromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonNb2->setChecked(on);
}

void tarvReceiverWindow::setApfFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonApf->setChecked(on);
}

void tarvReceiverWindow::setDseFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonDse->setChecked(on);
}

void tarvReceiverWindow::setRxEqFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonRxEq->setChecked(on);
}

void tarvReceiverWindow::setTxEqFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonTxEq->setChecked(on);
}

void tarvReceiverWindow::setMuteFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonMute->setChecked(on);
}

void tarvReceiverWindow::setLockManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonLock->setChecked(on);
}

void tarvReceiverWindow::setSwitchApf(quint32 trx)
{
    if (ownTrx(trx))
        m_buttonApf->toggle();
}

void tarvReceiverWindow::setRxEqLevelFromManager(quint32 trx, quint32 band, double level)
{
    // Levels are compared as whole numbers because the equaliser is given whole numbers; 3.7 and 3
    // count as the same level.
    if (ownTrx(trx) && m_equalizer->rxLevel(int(band)) != int(level))
        m_equalizer->setRxLevel(band, int(level));
}

void tarvReceiverWindow::setTrxFromManager(quint32 trx, bool on)
{
    // setChecked works on a disabled button too, so a remote request to transmit has to be refused
    // explicitly while the button is disabled. The tone and RIT slots below do the same.
    if (ownTrx(trx) && m_buttonMox->isEnabled())
        m_buttonMox->setChecked(on);
}

void tarvReceiverWindow::setToneFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx) && m_buttonTone->isEnabled())
        m_buttonTone->setChecked(on);
}

void tarvReceiverWindow::setRitFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx) && m_buttonRit->isEnabled())
        m_buttonRit->setChecked(on);
}

void tarvReceiverWindow::setXitFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonXit->setChecked(on);
}

void tarvReceiverWindow::setSqlFromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonSql->setChecked(on);
}

// The S-meter holds its level as a float: a level that is the meter's own at
// that precision is what it shows already (-73.6 is kept as -73.599998).
void tarvReceiverWindow::setSqlLevelFromManager(quint32 trx, double level)
{
    if (ownTrx(trx) && !sameValue(double(float(level)), m_smeter->getSqlValue()))
        m_smeter->setSqlValue(level);
}

void tarvReceiverWindow::setVfoStepFromManager(quint32 trx, quint32 index)
{
    // An index beyond the list is ignored here, whereas setAgcFromManager falls back to the last
    // entry.
    if (ownTrx(trx) && int(index) < m_comboStep->count())
        m_comboStep->setCurrentIndex(int(index));
}

void tarvReceiverWindow::setCompManager(bool on)
{
    // The compressor switch belongs to the transmitter window and is found by its object name.
    // Without that window or that box the request has no effect.
    if (QCheckBox* box = m_transmitter ? m_transmitter->findChild<QCheckBox*>(QStringLiteral("chbCompressorEnable")) : nullptr)
        box->setChecked(on);
}

void tarvReceiverWindow::setMicSwFromManager()
{
    // The request names no transceiver and the microphone choice is shared by the windows. Only
    // the first window acts on it; if each one did, a single press would move on by several
    // microphones.
    if (m_trx != 0)
        return;
    MicSync* mics = MicSync::instance();
    // Goes on to the next microphone and wraps: with 3 sliders, 2 is followed by 0.
    const unsigned next = int(mics->current()) + 1 < m_micSliders.size() ? mics->current() + 1 : 0;
    mics->setCurrent(next);
}

void tarvReceiverWindow::setQMemUndo(quint32 trx)
{
    if (ownTrx(trx))
        m_scaleA->quickMemPrev();
}

void tarvReceiverWindow::setQMemRedo(quint32 trx)
{
    if (ownTrx(trx))
        m_scaleA->quickMemNext();
}

// The IQ button takes the requested state: a stop request must never start
// a recording.
void tarvReceiverWindow::setRecIQ_SW_FromManager(quint32 trx, bool on)
{
    if (ownTrx(trx))
        m_buttonIq->setChecked(on);
}

void tarvReceiverWindow::switchEiBiFromManager(quint32 trx, bool on)
{
    if (!ownTrx(trx))
        return;
    if (QCheckBox* box = optionBox(m_options, "chbRenderEiBi"))
        box->setChecked(on);
}

void tarvReceiverWindow::switchEiBi(quint32 trx)
{
    if (!ownTrx(trx))
        return;
    if (QCheckBox* box = optionBox(m_options, "chbRenderEiBi"))
        box->toggle();
}

// The CTCSS level ends up the same in every window: the state hub keeps one
// level and announces a change to all of them, the second pass finds it
// stored.
void tarvReceiverWindow::changedCtcssLevel(int level)
{
    if (m_spinCtcssLevel->value() != level)
        m_spinCtcssLevel->setValue(level);
    // The CTCSS window may be absent; the hub and the NFM synchronisation get the level even then.
    if (m_ctcss)
        m_ctcss->setLevel(level);
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        hub->setCtcssLevel(level);
    NfmSync::instance()->setCtcssLevel(int(m_trx), level);
}

void tarvReceiverWindow::setVfo(quint32 trx, quint32 channel, double hz)
{
    if (!ownTrx(trx))
        return;
    if (channel == 1) {
        changedVfoB(hz);
    } else if (channel == 0) {
        // The lock protects VFO A only; VFO B can still be set while the window is locked.
        if (m_buttonLock->isChecked())
            return;
        changedVfoA(hz);
    } else {
        return;
    }
    // When the drive is kept in common by DriveControl, the levels stored per band must not
    // overwrite it.
    if (DriveControl::instance()->sync())
        return;
    // The band is read after tuning, because the new frequency may have moved the window to
    // another band whose levels are the ones to restore. The tone drive is stored per band, the
    // normal drive per band and mode.
    const int band = m_bandWidget->band();
    const int mode = int(m_modulation->modulation());
    if (band >= 0 && band < m_profile->bandToneDrive.size())
        m_sliderToneDrive->setValue(int(m_profile->bandToneDrive.at(band)));
    if (band >= 0 && band < m_profile->bandModeDrive.size() && mode < m_profile->bandModeDrive.at(band).size())
        m_sliderDrive->setValue(int(m_profile->bandModeDrive.at(band).at(mode)));
}

// ---- synchronisation service --------------------------------------------------------

// The synchronisation client's record of this transceiver, in the client's
// order: both VFOs as the displays show them, the mode, the transmit state,
// RIT and the filter A edges truncated to whole Hz. The client stores only
// what differs and ignores everything while it hands a received state to
// the windows, so what this window does to follow that state does not go
// back out.
void tarvReceiverWindow::applySyncMirror(int mode)
{
    SyncControl* sync = SyncControl::instance();
    sync->setVFOA(m_trx, m_scaleA->getFreq());
    sync->setVFOB(m_trx, m_scaleB->getFreq());
    sync->setModulation(m_trx, mode);
    sync->setTrx(m_trx, m_buttonMox->isChecked() || m_buttonTone->isChecked());
    sync->setRitEnable(m_trx, m_buttonRit->isChecked());
    sync->setRitOffset(m_trx, m_spinRit->value());
    applySyncFilter();
}

void tarvReceiverWindow::applySyncFilter()
{
    double low = 0.0, high = 0.0;
    m_panorama->FilterAFreq(low, high);
    // The conversion cuts towards zero, so an edge of -2899.7 is recorded as -2899.
    SyncControl::instance()->setFilter(m_trx, int(low), int(high));
}

// Follows the partner's VFO A unless it is already shown or this window is transmitting, by MOX or
// by tone. Retuning in the middle of a transmission would move the signal on the air.
void tarvReceiverWindow::syncVfoA(quint32 trx, double hz)
{
    if (!ownTrx(trx) || sameValue(hz, m_scaleA->getFreq()) || m_buttonMox->isChecked() ||
        m_buttonTone->isChecked())
        return;
    // The frequency is written to the shared TCI state and not to the window's own controls.
    TciManager::instance().trxState().setVfo(trx, 0, qint64(hz));
}

void tarvReceiverWindow::syncVfoB(quint32 trx, double hz)
{
    if (!ownTrx(trx) || sameValue(hz, m_scaleB->getFreq()) || m_buttonMox->isChecked() ||
        m_buttonTone->isChecked())
        return;
    TciManager::instance().trxState().setVfo(trx, 1, qint64(hz));
}

void tarvReceiverWindow::syncMode(quint32 trx, int mode)
{
    // The number comes from another station, so it is checked against this device's list of modes
    // before use.
    if (!ownTrx(trx) || !m_functions || m_buttonMox->isChecked() || m_buttonTone->isChecked() || mode < 0 ||
        mode >= m_functions->listModes().size())
        return;
    // The comparison uses the mode stored for the current band, not the one on the mode widget.
    // Without a valid band there is nothing to compare and the mode is applied.
    if (m_currentBand >= 0 && m_currentBand < m_profile->bandMode.size() &&
        int(m_profile->bandMode.at(m_currentBand)) == mode)
        return;
    changedMode(mode);
}

void tarvReceiverWindow::syncRit(quint32 trx, bool on)
{
    // A received state is ignored while the window has no device functions; the RIT offset and the
    // filter below keep the same rule.
    if (ownTrx(trx) && m_functions)
        m_buttonRit->setChecked(on);
}

void tarvReceiverWindow::syncRitOffset(quint32 trx, int hz)
{
    if (ownTrx(trx) && m_functions)
        m_spinRit->setValue(hz);
}

void tarvReceiverWindow::syncFilter(quint32 trx, int low, int high)
{
    if (ownTrx(trx) && m_functions)
        m_panorama->setBandFilterAFreq(low, high, true);
}

// ---- remote tuning ------------------------------------------------------------------

void tarvReceiverWindow::setRxVfo(quint32 trx, quint32 channel, qint64 hz, bool moveDDS)
{
    if (!ownTrx(trx) || m_buttonMox->isChecked() || m_buttonTone->isChecked() || m_buttonLock->isChecked())
        return;
    const Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    // Out-of-range values are held at the nearest limit, so a knob turned past the end stops
    // there. catVfo tests the range before it calls, because a typed or programmed frequency
    // should not be altered.
    hz = std::min<qint64>(hz, tci.vfoMax());
    hz = std::max<qint64>(hz, tci.vfoMin());

    if (moveDDS) {
        if (channel == 0) {
            // With an IF offset of 12000 Hz, tuning to 7100000 puts the centre at 7088000, and VFO
            // A keeps its place on the panorama.
            m_panorama->setCenterFreq(double(hz - qint64(m_panorama->filterAFreq())));
            m_scaleA->setFreq(double(hz));
        } else {
            m_panorama->setVfoB(double(hz));
            m_scaleB->setFreq(double(hz));
        }
        return;
    }
    // VFO B does not move the centre in either kind of tuning.
    if (channel != 0) {
        m_panorama->setVfoB(double(hz));
        return;
    }

    // The IF window: VFO A stays within 40 % of the sample rate around the
    // centre; the centre moves only as far as needed, or jumps to the
    // frequency when the VFO left by more than two sample rates.
    const double span = m_panorama->sampleRate();
    // At a sample rate of 48000 the limit is 19200 Hz on either side of the centre, which keeps
    // VFO A away from the edges of the received span.
    const qint64 limit = qint64(0.5 * span * 0.8);
    qint64 centre = qint64(m_panorama->centerFreq());
    const qint64 offset = hz - centre;
    // Negative when the new frequency lies outside the window, by as many hertz as it is too far
    // out. An offset of 25000 against a limit of 19200 gives -5800.
    const qint64 excess = limit - std::llabs(offset);
    qint64 ifOffset = offset;
    if (excess < 0) {
        // At 48000 this needs an offset of more than 19200 + 96000 = 115200 Hz. VFO A then sits
        // exactly on the new centre.
        if (excess < -qint64(2.0 * span)) {
            centre = hz;
            ifOffset = 0;
        } else if (offset > 0) {
            // Continuing the example, the IF offset is held at 19200 and the centre goes up by
            // 5800, so their sum is still the requested frequency.
            ifOffset = limit;
            centre += std::llabs(offset) - limit;
        } else {
            // The same below the centre: an offset of -25000 becomes -19200 and the centre goes
            // down by 5800.
            ifOffset = -limit;
            centre -= std::llabs(offset) - limit;
        }
    }
    // In each of the branches above, centre and offset add up to the requested frequency; any
    // change to them has to keep this true, or the display and the receiver would disagree.
    m_scaleA->setFreq(double(centre + ifOffset));
    m_panorama->setCenterFreq(double(centre), false);
    m_panorama->setFilterAFreq(double(ifOffset), false);
}

// Turns knob steps into a frequency on the step grid. From 7100030 with a step of 100, one step up
// aims at 7100130 and lands on 7100200; one step down aims at 7099930 and lands on 7099900.
void tarvReceiverWindow::stepTune(quint32 trx, quint32 channel, int steps, bool ifWindow)
{
    const double step = m_panorama->getCurrentStep();
    const Scale* scale = channel == 0 ? m_scaleA : m_scaleB;
    const qint64 target = qint64(scale->getFreq() + steps * step);
    // A step below 1 Hz would give a grid of 0 and a division by zero in onGrid; it is treated as
    // 1 Hz.
    const qint64 grid = std::max<qint64>(1, qint64(step));
    m_panorama->stopMoveFreq();
    setRxVfo(trx, channel, onGrid(target, grid, steps), !ifWindow);
}

void tarvReceiverWindow::panelIF(quint32 trx, int steps)
{
    if (!ownTrx(trx))
        return;
    stepTune(trx, 0, steps, true);
    zoomFollowNow();
}

// Takes a distance in hertz and not in steps, so the result is not moved onto the step grid.
void tarvReceiverWindow::panelIF_2(quint32 trx, int hz)
{
    if (!ownTrx(trx))
        return;
    m_panorama->stopMoveFreq();
    setRxVfo(trx, 0, qint64(m_scaleA->getFreq() + hz), false);
    zoomFollowNow();
}

void tarvReceiverWindow::panelVfo(quint32 trx, quint32 channel, int steps)
{
    // The centre moves and the IF offset stays as it was, so the zoom window does not have to be
    // moved after it as in panelIF.
    if (ownTrx(trx))
        stepTune(trx, channel, steps, false);
}

// Sets a VFO through the window's own change handlers, and is shared by the up and down commands
// below. The lock again holds VFO A only. Callers need no transceiver test of their own for VFO A,
// since it is done here.
void tarvReceiverWindow::setVfo2(quint32 trx, quint32 channel, double hz)
{
    if (!ownTrx(trx))
        return;
    if (channel == 1) {
        changedVfoB(hz);
        return;
    }
    if (channel != 0 || m_buttonLock->isChecked())
        return;
    changedVfoA2(hz);
    if (!zoomFollowsVfoA())
        return;
    const qint64 z = qint64(m_panorama->filterAFreq() * 10.0);
    if (m_functions && m_currentBand >= 0 && m_currentBand < m_functions->listAmatureBands().size() &&
        m_currentBand < m_profile->bandZoomPos.size())
        m_profile->bandZoomPos[m_currentBand] = z;
    // Gives the zoom window a target to move to, whereas zoomFollowNow puts it there at once.
    m_panorama->setOffsetZoomTarget(z);
}

void tarvReceiverWindow::changedFreqUp(quint32 trx)
{
    setVfo2(trx, 0, m_scaleA->getFreq() + m_panorama->getCurrentStep());
}

void tarvReceiverWindow::changedFreqDown(quint32 trx)
{
    setVfo2(trx, 0, m_scaleA->getFreq() - m_panorama->getCurrentStep());
}

void tarvReceiverWindow::changedVfoaUp(quint32 trx)
{
    setVfo2(trx, 0, m_scaleA->getFreq() + m_panorama->getCurrentStep());
}

void tarvReceiverWindow::changedVfoaDown(quint32 trx)
{
    setVfo2(trx, 0, m_scaleA->getFreq() - m_panorama->getCurrentStep());
}

void tarvReceiverWindow::changedVfobUp(quint32 trx)
{
    // VFO B goes straight to changedVfoB and not through setVfo2, so the transceiver has to be
    // tested here.
    if (ownTrx(trx))
        changedVfoB(m_scaleB->getFreq() + m_panorama->getCurrentStep());
}

void tarvReceiverWindow::changedVfobDown(quint32 trx)
{
    if (ownTrx(trx))
        changedVfoB(m_scaleB->getFreq() - m_panorama->getCurrentStep());
}

void tarvReceiverWindow::changedFreqUpx100(quint32 trx)
{
    // The factor is 100 or 10 depending on the mode, whatever the method's name says. The exact
    // sum is set, with no rounding to the step grid.
    setVfo2(trx, 0, m_scaleA->getFreq() + kSteps() * m_panorama->getCurrentStep());
}

void tarvReceiverWindow::changedFreqDownx100(quint32 trx)
{
    setVfo2(trx, 0, m_scaleA->getFreq() - kSteps() * m_panorama->getCurrentStep());
}

void tarvReceiverWindow::changedVfoaUpx100(quint32 trx)
{
    if (ownTrx(trx))
        panelIF(trx, kSteps());
}

void tarvReceiverWindow::changedVfoaDownx100(quint32 trx)
{
    if (ownTrx(trx))
        panelIF(trx, -kSteps());
}

void tarvReceiverWindow::changedVfobUpx100(quint32 trx)
{
    if (ownTrx(trx))
        changedVfoB(m_scaleB->getFreq() + kSteps() * m_panorama->getCurrentStep());
}

void tarvReceiverWindow::changedVfobDownx100(quint32 trx)
{
    if (ownTrx(trx))
        changedVfoB(m_scaleB->getFreq() - kSteps() * m_panorama->getCurrentStep());
}

void tarvReceiverWindow::panelTz5Vfo(quint32 trx, quint32 channel, int hz)
{
    if (!ownTrx(trx))
        return;
    m_panorama->stopMoveFreq();
    // While the NF button is on and tuning it is possible, the knob of channel 1 is passed to
    // onTuneNf and VFO B stays where it is.
    if (channel == 1 && m_buttonNf->isChecked() && m_panorama->avalibleTuneNF()) {
        m_panorama->onTuneNf(hz);
        return;
    }
    const Scale* scale = channel == 0 ? m_scaleA : m_scaleB;
    // The distance is in hertz and is not rounded to the step. The centre moves along, so VFO A
    // keeps its IF offset.
    setRxVfo(trx, channel, qint64(scale->getFreq() + hz), true);
}

void tarvReceiverWindow::panelTz5IF(quint32 trx, quint32 channel, int hz)
{
    if (!ownTrx(trx) || channel != 0)
        return;
    m_panorama->stopMoveFreq();
    setRxVfo(trx, 0, qint64(m_scaleA->getFreq() + hz), false);
    // The zoom window follows VFO A here without asking zoomFollowsVfoA, as long as the current
    // band has an entry in the profile.
    if (m_currentBand < 0 || m_currentBand >= m_profile->bandZoomPos.size())
        return;
    if (!m_panorama->dragging()) {
        m_panorama->jumpZoomPos(qint64(m_panorama->filterAFreqCurrent() * 10.0));
        m_panorama->updateDdsGridStep();
    }
    // Stored also during a drag, when the visible zoom window is left alone.
    m_profile->bandZoomPos[m_currentBand] = qint64(m_panorama->filterAFreq() * 10.0);
}

void tarvReceiverWindow::panelTz5Vfo2(quint32 trx, quint32 channel, int steps)
{
    if (!ownTrx(trx) || m_buttonLock->isChecked() || m_buttonMox->isChecked() || m_buttonTone->isChecked())
        return;
    // The step size is the knob's own setting, shared through KnobControl, and not the step
    // selected in this window.
    const int step = KnobControl::instance()->currentStep();
    const Scale* scale = channel == 0 ? m_scaleA : m_scaleB;
    setVfo2(trx, channel, scale->getFreq() + double(steps) * step);
    // Done after setVfo2, so the panorama gets the frequency the display has by then. The knob's
    // step is then set as the rounding for both channels.
    m_panorama->setVfoA(m_scaleA->getFreq(), true);
    m_panorama->setRoundFreq(0, step);
    m_panorama->setRoundFreq(1, step);
}

void tarvReceiverWindow::panelTz5IF2(quint32 trx, quint32 channel, int steps)
{
    if (!ownTrx(trx) || m_buttonMox->isChecked() || m_buttonTone->isChecked())
        return;
    const int step = KnobControl::instance()->currentStep();
    const qint64 shown = qint64(m_panorama->filterAFreqCurrent() * 10.0);
    // Has to be worked out before tuning, since tuning moves the IF. Both positions are in tenths
    // of a hertz, so 1000 means 100 Hz: an IF at 120000 with the zoom at 120800 still counts as
    // centred.
    const bool centred = std::llabs(shown - m_panorama->zoomPos().value) <= 1000;
    setVfo(trx, channel, m_scaleA->getFreq() + double(steps) * step);
    m_panorama->setVfoA(m_scaleA->getFreq(), true);
    m_panorama->setRoundFreq(0, step);
    m_panorama->setRoundFreq(1, step);
    if (!zoomFollowsVfoA())
        return;
    // A zoom window that was centred on VFO A jumps with it and stays centred at each knob step.
    // One that was elsewhere gets the new IF as a target to move to.
    if (centred) {
        if (!m_panorama->dragging()) {
            m_panorama->jumpZoomPos(qint64(m_panorama->filterAFreqCurrent() * 10.0));
            m_panorama->updateDdsGridStep();
        }
        return;
    }
    const qint64 z = qint64(m_panorama->filterAFreq() * 10.0);
    if (m_functions && m_currentBand >= 0 && m_currentBand < m_functions->listAmatureBands().size() &&
        m_currentBand < m_profile->bandZoomPos.size())
        m_profile->bandZoomPos[m_currentBand] = z;
    m_panorama->setOffsetZoomTarget(z);
}

void tarvReceiverWindow::setRx2Enabled(bool on)
{
    m_rx2Enabled = on;
}

bool tarvReceiverWindow::rx2Enabled() const
{
    return m_rx2Enabled;
}
