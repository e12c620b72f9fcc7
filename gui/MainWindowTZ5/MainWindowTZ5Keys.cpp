// MainWindowTZ5: the front-panel key actions (KeyControlItem), the panel's
// function messages, the transmit state, the band keys and the message
// dialog.
#include "MainWindowTZ5.h"

#include "CentralWidgetTZ5.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MemoryPanel.h"
#include "MessageDialogTZ5.h"
#include "NumPadTZ5.h"
#include "Scale.h"
#include "SettingsControlTZ5.h"
#include "SmeterTZ5.h"
#include "StyleSheetControl.h"

#include <QDockWidget>

namespace {

// Page indexes of the settings panel.
enum Page {
    // The values are positions in the swFunctions stack, so they have to match the order of its
    // pages. PageSetFrequency is also compared with currentOptVisible(), which gives some keys a
    // second meaning while the frequency page is up.
    PageMixer = 0, PageRxEqualizer = 1, PageFrontEnd = 4, PageDsp = 6, PageMicCw = 7, PageVoxCmp = 8,
    PageTuner = 9, PageNfm = 10, PageSetFrequency = 11, PageMemory = 13, PageProfiles = 14
};

} // namespace

// ---------------------------------------------------------------------------
// Pages

void MainWindowTZ5::togglePage(int index, bool keypadFocus)
{
    // Sent before the cases are told apart, so the TX view is asked to go away even when the press
    // only closes the panel.
    emit hideTxProc();
    QStackedWidget* pages = m_central->swFunctions;
    // One key both opens and closes its page. A hidden panel opens on the page, a repeated press
    // closes it, and a press for another page only switches. With PageDsp up, PageDsp hides the
    // panel, while PageMixer leaves it open on the mixer. isHidden() reads the panel's own hide
    // flag, so the result does not depend on whether the main window is on screen.
    if (pages->isHidden()) {
        pages->setCurrentIndex(index);
        pages->show();
        if (keypadFocus)
            m_central->numPad()->setFocus();
    } else if (pages->currentIndex() == index) {
        pages->hide();
    } else {
        pages->setCurrentIndex(index);
    }
    // Read after the change, because the focus handling and the knob control both need the
    // resulting state, not the one before the press.
    const bool visible = !pages->isHidden();
    if (index == PageProfiles)
        m_central->leProfileNameTZ5->setFocus(Qt::OtherFocusReason);
    else if (visible)
        m_settingsControl->resetFocus();
    KnobControl::instance()->setShowSettings(visible);
}

void MainWindowTZ5::showRxEqChanged() { togglePage(PageRxEqualizer, false); }

// Counterpart of togglePage(): the panel is hidden before the TX view is requested, so the view
// takes the panel's place.
void MainWindowTZ5::showTxEqChanged()
{
    m_central->swFunctions->hide();
    emit showTxProc();
}

void MainWindowTZ5::showMixerChanged() { togglePage(PageMixer, false); }
void MainWindowTZ5::showAgcChanged() {}
void MainWindowTZ5::showReceiverChanged() { togglePage(PageFrontEnd, false); }
void MainWindowTZ5::showTransmitterChanged() {}
void MainWindowTZ5::showDspOptChanged() { togglePage(PageDsp, false); }
void MainWindowTZ5::showMicCwOptChanged() { togglePage(PageMicCw, false); }
void MainWindowTZ5::showVoxCmpOptChanged() { togglePage(PageVoxCmp, false); }
void MainWindowTZ5::showTunerOptChanged() { togglePage(PageTuner, false); }
void MainWindowTZ5::showModulationOptChanged() { togglePage(PageNfm, false); }
void MainWindowTZ5::showSetFreqOptChanged() { togglePage(PageSetFrequency, true); }
void MainWindowTZ5::showMemoryOptChanged() { togglePage(PageMemory, false); }
void MainWindowTZ5::showProfiles() { togglePage(PageProfiles, false); }

// One key opens the frequency page and then confirms the entry. The first press shows the page,
// and a press with that page up hands the typed value to VFO A through the keypad. If another page
// is up, it stays and nothing is entered.
void MainWindowTZ5::onEnterFreq()
{
    emit hideTxProc();
    QStackedWidget* pages = m_central->swFunctions;
    if (pages->isHidden()) {
        pages->setCurrentIndex(PageSetFrequency);
        pages->show();
    } else if (pages->currentIndex() == PageSetFrequency) {
        m_central->numPad()->setVFOA();
    }
}

// ---------------------------------------------------------------------------
// Toggles of the state model

void MainWindowTZ5::enableRxEqChanged(int trx) { manager()->setRxEq(uint(trx), !manager()->rxEq(uint(trx))); }
void MainWindowTZ5::enableTxEqChanged(int trx) { manager()->setTxEq(uint(trx), !manager()->txEq(uint(trx))); }
void MainWindowTZ5::switchMute() { manager()->setMainMute(!manager()->mainMute()); }
void MainWindowTZ5::switchMon() { manager()->setMon(!manager()->mon()); }
void MainWindowTZ5::switchPa() { manager()->setPA(!manager()->pa()); }
// This key carries no receiver number, so index 0 is used for both the read and the write.
void MainWindowTZ5::switchVox() { manager()->setVox(0, !manager()->vox(0)); }
void MainWindowTZ5::switchWF() { manager()->setWideFilter(!manager()->wideFilter()); }
void MainWindowTZ5::switchAnf(int trx) { manager()->setAnf(uint(trx), !manager()->anf(uint(trx))); }
void MainWindowTZ5::switchBin(int trx) { manager()->setBin(uint(trx), !manager()->bin(uint(trx))); }
void MainWindowTZ5::switchNr(int trx) { manager()->setNr(uint(trx), !manager()->nr(uint(trx))); }
void MainWindowTZ5::switchSql(int trx) { manager()->setSql(uint(trx), !manager()->sql(uint(trx))); }
// The compressor has a single flag in the manager, so the receiver number is ignored.
void MainWindowTZ5::switchCmp(int) { manager()->setComp(!manager()->comp()); }
void MainWindowTZ5::switchSubRx(int trx) { manager()->setSubRx(uint(trx), !manager()->subRx(uint(trx))); }
void MainWindowTZ5::switchSplit(int trx) { manager()->setSplit(uint(trx), !manager()->split(uint(trx))); }
void MainWindowTZ5::switchRit(int trx) { manager()->setRit(uint(trx), !manager()->rit(uint(trx))); }
void MainWindowTZ5::switchXit(int trx) { manager()->setXit(uint(trx), !manager()->xit(uint(trx))); }
bool MainWindowTZ5::getRitEnable(int trx) { return manager()->rit(uint(trx)); }
bool MainWindowTZ5::getXitEnable(int trx) { return manager()->xit(uint(trx)); }
// Sends a zero offset only; the flag that switchRit() toggles is not touched, so RIT stays on or
// off as it was.
void MainWindowTZ5::resetRit(int trx) { emit ritChanged(quint32(trx), 0); }
void MainWindowTZ5::resetXit(int trx) { emit xitChanged(quint32(trx), 0); }

void MainWindowTZ5::switchLock(int trx)
{
    DeviceManagerAbstract* hub = manager();
    hub->setLock(uint(trx), !hub->lock(uint(trx)));
    // The two scales show the lock of receiver 0 only. The value is read back from the manager, so
    // they display what it holds after the call, not what was requested.
    if (trx == 0) {
        m_scaleA->setLock(hub->lock(0));
        m_scaleB->setLock(hub->lock(0));
    }
}

void MainWindowTZ5::switchNb1(int trx)
{
    // While the frequency page is current, this key edits the entry instead: it clears the field
    // and leaves the noise blanker flag alone. switchNb2() does the same with backspace.
    if (m_settingsControl->currentOptVisible() == PageSetFrequency)
        m_central->numPad()->clear();
    else
        manager()->setNb1(uint(trx), !manager()->nb1(uint(trx)));
}

void MainWindowTZ5::switchNb2(int trx)
{
    if (m_settingsControl->currentOptVisible() == PageSetFrequency)
        m_central->numPad()->backspace();
    else
        manager()->setNb2(uint(trx), !manager()->nb2(uint(trx)));
}

void MainWindowTZ5::switchTnf(int trx)
{
    // Receiver 0 has a button on the central widget, and clicking it keeps the button state and
    // its connected slots in step. A disabled button ignores click(). Other receivers have no such
    // path here and are announced by signal.
    if (trx == 0)
        m_central->pbNf->click();
    else
        emit switchNfChanged(quint32(trx));
}

void MainWindowTZ5::switchVhfLna() { m_central->pbVhfLna->toggle(); }

void MainWindowTZ5::switchAnt()
{
    // Antenna changes are ignored during transmission; the key press is dropped, not queued.
    if (!transmitting())
        m_central->switchAnt();
}

void MainWindowTZ5::switchMic() { emit manager()->micSw(); }
void MainWindowTZ5::switchXvtr() { showUnavailableFunction(); }

void MainWindowTZ5::switchIQ(int trx)
{
    // The flag sent is false on each press, so this is a one-way request and not a toggle. It is
    // ignored while the power button is off.
    if (pbPower->isChecked())
        emit manager()->recIQtoGUI(uint(trx), false);
}

// ---------------------------------------------------------------------------
// Steps

void MainWindowTZ5::switchAgc(int trx)
{
    DeviceManagerAbstract* hub = manager();
    // Steps upward and wraps to 1, not 0, so this key never selects entry 0; that is left to
    // switchOffAgc(). With five entries the sequence is 1, 2, 3, 4, 1, and from 0 it goes to 1.
    const int n = hub->agc(uint(trx)) + 1;
    hub->setAgc(uint(trx), n < int(hub->agcCount()) ? uint(n) : 1u);
}

void MainWindowTZ5::switchOffAgc(int trx)
{
    DeviceManagerAbstract* hub = manager();
    // The earlier setting is not remembered. A press at 0 picks a fixed entry by mode: 4 in mode
    // 5, otherwise 1. Going from 3 to 0 and back in another mode therefore ends at 1.
    if (hub->agc(uint(trx)) != 0)
        hub->setAgc(uint(trx), 0);
    else
        hub->setAgc(uint(trx), hub->mode(uint(trx)) == 5 ? 4u : 1u);
}

void MainWindowTZ5::switchAtt()
{
    DeviceManagerAbstract* hub = manager();
    // Unlike the AGC step, this one wraps to 0: with four entries, 3 is followed by 0.
    const int n = hub->preamp() + 1;
    hub->setPreamp(n < int(hub->preampCount()) ? uint(n) : 0u);
}

void MainWindowTZ5::switchStep(int trx)
{
    DeviceManagerAbstract* hub = manager();
    const int s = int(hub->vfoStepId(uint(trx)));
    int next = 1;
    int hz = 1;
    // The key visits only some of the step ids: 1, 3, 5, 6 and back to 1. Ids 2 and 4 are never
    // chosen here but are accepted as a start, so 4 leads to 5 with 10 announced. An unlisted id,
    // like 6, restarts at 1.
    if (s == 1 || s == 2) {
        next = 3;
    } else if (s == 3 || s == 4) {
        next = 5;
        hz = 10;
    } else if (s == 5) {
        next = 6;
        hz = 50;
    }
    emit vfoStepChanged(hz);
    hub->setVfoStepId(uint(trx), uint(next));
}

// ---------------------------------------------------------------------------
// Requests to other windows

void MainWindowTZ5::switchZoomAdd(int trx) { emit manager()->zoomAddChanged(uint(trx)); }
void MainWindowTZ5::switchZoomSub(int trx) { emit manager()->zoomSubChanged(uint(trx)); }
void MainWindowTZ5::switchModDown(int trx) { emit manager()->modDownChanged(uint(trx)); }
void MainWindowTZ5::switchModUp(int trx) { emit manager()->modUpChanged(uint(trx)); }
void MainWindowTZ5::switchFilterDown(int trx) { emit manager()->filterDownChanged(uint(trx)); }
void MainWindowTZ5::switchFilterUp(int trx) { emit manager()->filterUpChanged(uint(trx)); }
void MainWindowTZ5::switchAtoB(int trx) { manager()->setVfoaToVfob(uint(trx)); }
void MainWindowTZ5::switchBtoA(int trx) { manager()->setVfobToVfoa(uint(trx)); }
void MainWindowTZ5::switchAswapB(int trx) { manager()->setVfoaSwapVfob(uint(trx)); }

void MainWindowTZ5::switchTxB(int trx)
{
    DeviceManagerAbstract* hub = manager();
    // Split and the second receiver are switched as a pair. Only when both are on does the press
    // turn both off; in the other three combinations it turns both on. Split on with subRx off
    // thus gives both on, not a swap.
    const bool b = !hub->split(uint(trx)) ? true : !hub->subRx(uint(trx));
    hub->setSplit(uint(trx), b);
    hub->setSubRx(uint(trx), b);
}

// ---------------------------------------------------------------------------
// Transmit state

void MainWindowTZ5::trxChanged(int id)
{
    DeviceManagerAbstract* hub = manager();
    // 2 asks for the tone, 1 for MOX, and other values end transmission. Each flag is read first,
    // so a state already reached is not set again. On the way back the tone is checked before MOX,
    // and at most one of them is cleared per call.
    if (id == 2) {
        if (!hub->tone(0))
            hub->setTone(0, true);
    } else if (id == 1) {
        if (!hub->mox(0))
            hub->setMox(0, true);
    } else if (hub->tone(0)) {
        hub->setTone(0, false);
    } else if (hub->mox(0)) {
        hub->setMox(0, false);
    }
    // Done after the flags and for each call, so the controls and the meter follow the requested
    // id even when no flag had to change.
    setTransmitLock(id != 0);
    m_meter->setTrxMode(id != 0);
}

void MainWindowTZ5::switchMox(int)
{
    // If receive is not the checked mode, the press means stop, whichever key began the
    // transmission. MOX pressed during tuning sends 0, and trxChanged() then drops the tone. With
    // power off or the button disabled nothing happens.
    if (pbPower->isChecked() && m_central->pbTXMode->isEnabled())
        trxChanged(m_central->pbRXMode->isChecked() ? 1 : 0);
}

void MainWindowTZ5::switchTune(int)
{
    if (pbPower->isChecked() && m_central->pbTXTune->isEnabled())
        trxChanged(m_central->pbRXMode->isChecked() ? 2 : 0);
}

void MainWindowTZ5::startChanged(bool)
{
    // Receive is selected before switchStart goes out, so whoever handles the signal finds the
    // panel in receive mode.
    m_central->pbRXMode->setChecked(true);
    emit switchStart();
}

void MainWindowTZ5::setSwGui() { emit switchGui(false); }

void MainWindowTZ5::switchSpeaker()
{
    // toggle() works on a disabled button too, unlike click(), so the enabled state has to be
    // checked here.
    if (m_central->pbSpeaker->isEnabled())
        m_central->pbSpeaker->toggle();
}

void MainWindowTZ5::onRxAfterTune(bool on) { emit manager()->rxAfterTune(on); }
void MainWindowTZ5::onTNFPChanged(quint32 trx, int steps) { emit nfTuneChanged(trx, steps); }
void MainWindowTZ5::onTNFWChanged(quint32 trx, int steps) { emit nfWidthChanged(trx, steps); }
void MainWindowTZ5::setRxA1() { m_central->setRxA1(); }
void MainWindowTZ5::setRxA2() { m_central->setRxA2(); }
void MainWindowTZ5::setRxA3() { m_central->setRxA3(); }
void MainWindowTZ5::setRxA4() { m_central->setRxA4(); }

void MainWindowTZ5::initAntSwitch(QComboBox* hfRx, QComboBox* hfTx, QComboBox* vhfRx, QComboBox* vhfTx)
{
    m_central->initAntSwitch(hfRx, hfTx, vhfRx, vhfTx);
}

void MainWindowTZ5::retranslate() { m_bandScopeDock->setWindowTitle(tr("Bandscope")); }
void MainWindowTZ5::onStyle() { setStyleSheet(StyleSheetControl::instance()->tz5Style()); }

// ---------------------------------------------------------------------------
// Memory keys

void MainWindowTZ5::switchMemIn()
{
    QStackedWidget* pages = m_central->swFunctions;
    const bool shown = !pages->isHidden();
    // The page is set before the panel is shown, so a previously used page does not flash up. An
    // open panel is switched to the memory page, never closed.
    pages->setCurrentIndex(PageMemory);
    if (!shown)
        pages->show();
    KnobControl::instance()->setShowSettings(!pages->isHidden());
    MemoryPanel::instance()->save(0);
    activateWindow();
}

void MainWindowTZ5::switchMemRead()
{
    QStackedWidget* pages = m_central->swFunctions;
    // The first press only opens the memory page, and the next one restores entry 0. The test is
    // on the panel, so it counts as open with any page up.
    if (!pages->isHidden()) {
        MemoryPanel::instance()->restoreEntry(0);
        return;
    }
    pages->setCurrentIndex(PageMemory);
    pages->show();
    KnobControl::instance()->setShowSettings(true);
}

// ---------------------------------------------------------------------------
// Function keys from the panel and the key dispatcher

void MainWindowTZ5::setFunctionFromTz5Panel(quint32 id, bool pressed)
{
    // Ids 0 to 20 are short presses and 21 to 41 long presses of the same 21 keys; higher ids are
    // dropped.
    if (id > 41)
        return;
    const bool longPress = id >= 21;
    const int key = int(longPress ? id - 21 : id);
    // Id 25 is a long press of key 4: the function assigned to key 4 is looked up and
    // FunctionCount is added to reach its long-press variant. A key outside m_groups gives -1,
    // which must stay unshifted or it would turn into a valid-looking number.
    int f = key < m_groups.size() ? getCurrentFunction(key) : -1;
    if (f >= 0 && longPress)
        f += FunctionCount;
    executeFunction(FunctionID(f), pressed);
}

void MainWindowTZ5::executeFunction(KeyControlItem::CustomFunction function)
{
    // The value is used as a panel id, so it passes through the same key lookup as a real press.
    // Only the press is sent, with no release.
    setFunctionFromTz5Panel(quint32(function), true);
}

// ---------------------------------------------------------------------------
// Band keys

void MainWindowTZ5::setDeviceFunctions(DeviceFunctionsAbstract* functions) { m_deviceFunctions = functions; }

int MainWindowTZ5::getBandId(const QString& name) const
{
    if (!m_deviceFunctions)
        return -1;
    // The result is a position in the connected device's own list, which can differ from BandID.
    // Names must match exactly, including case; -1 means no match.
    const QList<DeviceFunctionsAbstract::AmatureBand> bands = m_deviceFunctions->listAmatureBands();
    for (int i = 0; i < bands.size(); ++i) {
        if (bands.at(i).name == name)
            return i;
    }
    return -1;
}

void MainWindowTZ5::switchBand(int trx, KeyControlItem::BandID band)
{
    // Indexed by BandID, so the order of the rows matters. Each band key doubles as a keypad key:
    // band 4 is either 20M or the digit 5, band 9 is 6M or the decimal point.
    static const struct
    {
        const char* name;
        NumPadTZ5::NumPudButtons key;
    } bands[] = {
        {"160M", NumPadTZ5::Num1}, {"80M", NumPadTZ5::Num2}, {"40M", NumPadTZ5::Num3}, {"30M", NumPadTZ5::Num4},
        {"20M", NumPadTZ5::Num5},  {"17M", NumPadTZ5::Num6}, {"15M", NumPadTZ5::Num7}, {"12M", NumPadTZ5::Num8},
        {"10M", NumPadTZ5::Num9},  {"6M", NumPadTZ5::NumPoint}, {"2M", NumPadTZ5::Num0},
    };
    // A locked receiver blocks the digits as well as the band change.
    if (!m_loader || manager()->lock(uint(trx)))
        return;
    const bool keypad = m_settingsControl->currentOptVisible() == PageSetFrequency;
    if (keypad)
        m_central->numPad()->setFocus();
    // Must come before bands[] is indexed, since the table has exactly eleven rows.
    if (int(band) < 0 || int(band) > 10)
        return;
    if (keypad) {
        m_central->numPad()->click(bands[band].key);
        return;
    }
    const int index = getBandId(QString::fromLatin1(bands[band].name));
    // A band the device does not list is skipped silently; the antenna switch is refreshed only
    // after a change was requested.
    if (index >= 0) {
        emit manager()->switchBand(uint(trx), uint(index));
        m_central->antSwUpdate();
    }
}

// ---------------------------------------------------------------------------
// Message dialog

void MainWindowTZ5::showUnavailableFunction() { showDialog(tr("This function will soon be available.")); }

void MainWindowTZ5::showDialog(QString message)
{
    // Worked out on each call, so the dialog follows a moved or resized window. A 1000 wide window
    // and a 400 wide dialog give an offset of 300 from the left edge.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    m_messageDialog->move(origin + QPoint(width() / 2 - m_messageDialog->width() / 2,
                                          height() / 2 - m_messageDialog->height() / 2));
    m_messageDialog->showMessage(message);
}
