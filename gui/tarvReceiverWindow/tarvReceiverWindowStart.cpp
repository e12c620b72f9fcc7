// The power-on push of the window's whole state, the start-up restore of
// the switches saved with the settings, and the stop at power off.

#include "tarvReceiverWindow.h"

#include "AntSaver.h"
#include "AntSwitcher.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "CtcssControl.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "Equalizer.h"
#include "ExtMeter.h"
#include "MediatorMicrophone.h"
#include "MicrophoneControl.h"
#include "ModulationWidget.h"
#include "Panorama.h"
#include "SMeter.h"
#include "Scale.h"
#include "SyncControl.h"
#include "TarvSlider.h"
#include "TarvDockWidget.h"
#include "Transmitter.h"
#include "TrxControlViewMediator.h"
#include "PanoramaOptions.h"
#include "QRightClickButton.h"
#include "tarvOptions.h"
#include "sqlControl.h"
#include "tarvCommand.h"
#include "tarvVolumeControl.h"

#include <QButtonGroup>
#include <QLabel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>
#include <QSpinBox>

// Carries the state held in the window's widgets and per-mode tables out to the command object,
// the device manager, m_cat and the NFM state, and settles the window again at power off. The
// saved sub-receiver and transmit-VFO switches are only parked here: initStates(true) applies
// them, and onDisableInit(), a second later, ends the period in which it may. setStart() runs
// initStates(false) first and then sends the current mode with what is stored for it, so the
// second pass has the last word. m_start tells a late timer whether the window is running again.
void tarvReceiverWindow::setStartupRestore(bool subRx, bool txOnVfoB)
{
    m_settingsRead = true;
    m_pendingSubRx = subRx;
    m_pendingTxOnB = txOnVfoB;
}

// Unchecking goes through the toggled signals, so changedTx(false) or changedTone(false) runs for
// a button that was on, and nothing runs for one already off. setStop() unchecks the same buttons
// with those two slots detached.
void tarvReceiverWindow::reset()
{
    m_buttonMox->setChecked(false);
    m_buttonTone->setChecked(false);
}

void tarvReceiverWindow::postInit()
{
    leaeveRf();
}

// The order matters: initStates() sends the mode stored for the band, and the part after it sends
// the mode the modulation widget shows and writes that one into the band table. Swapped, the
// stored mode would win over the visible one.
void tarvReceiverWindow::setStart()
{
    m_start = true;
    initStates(false);
    const int level = m_spinCtcssLevel->value();
    if (DeviceManagerAbstract* m = manager())
        m->setCtcssLevel(level);
    m_command->ctcssEnable(m_trx, m_buttonCtcss->isChecked());
    m_command->ctcssTone(m_trx, m_rxTone->currentIndex());
    m_command->ctcssTxTone(m_trx, m_txTone->currentIndex());
    m_command->ctcssLevel(level);

    // The mode once more, with everything kept for it.
    const int mode = int(m_modulation->modulation());
    BandProfile& p = *m_profile;
    // initStates() has just set this flag. Stopping the timer here and starting it after the mode
    // settings gives a full interval before updateBandStack() runs again, so it meets the finished
    // state.
    if (m_bandStackTracking)
        m_bandStackTimer->stop();
    // The write uses the index operator, which needs a band inside the table; the current band can
    // lie outside it, and then the mode is sent without being stored.
    if (m_currentBand >= 0 && m_currentBand < p.bandMode.size())
        p.bandMode[m_currentBand] = unsigned(mode);
    m_command->rxMode(m_trx, 0, unsigned(mode));
    if (m_cat)
        m_cat->rxMode(m_trx, 0, unsigned(mode));
    m_panorama->setMode(Mode(mode));
    changedAnf(p.modeAnf.value(mode));
    changedApf(p.modeApf.value(mode));
    changedNr(p.modeNr.value(mode));
    changedAgcMode(int(p.modeAgc.value(mode)));
    changedVfoStep(int(p.modeVfoStep.value(mode)));
    // Reads go through value(), which answers with a default entry for a band that has none, so no
    // range check is needed here as it is for the write above.
    const auto row = [&](const auto& table) { return table.value(m_currentBand); };
    changedFilter2(unsigned(row(p.bandModeFilterId).value(mode)), false);
    changedSql(p.modeSql.value(mode));
    changedSqlValue(p.modeSqlLevel.value(mode));
    m_sqlControl->setMode(mode);
    m_panorama->setSpect(false);
    if (mode != int(Mode::NFM))
        setRPTR(false);
    // With drive sync on, the stored drive of the mode is left alone. Otherwise the slider's own
    // value is the fallback: at 50, with nothing stored for the mode, it stays at 50.
    if (!DriveControl::instance()->sync() && m_currentBand < p.bandModeDrive.size())
        m_sliderDrive->setValue(int(row(p.bandModeDrive).value(mode, float(m_sliderDrive->value()))));
    applySyncMirror(mode);
    if (m_bandStackTracking)
        m_bandStackTimer->start();

    // checkedId() is -1 while no button of the group is checked; that counts as mode 0.
    const int ctcssMode = qMax(0, m_groupCtcssMode->checkedId());
    m_ctcss->setMode(CtcssControl::Mode(ctcssMode));
    NfmSync::instance()->setCtcssMode(int(m_trx), NfmSync::CtcssTone(ctcssMode));
    m_ctcss->emitState();
    QTimer::singleShot(500, this, &tarvReceiverWindow::changedPreampMode);
    m_command->vacEnable(m_trx, m_buttonVac->isChecked());
}

// The widgets are the source here: their values are read and pushed out, not the other way round.
// The manager and m_cat may be absent and are tested before use, while m_command must exist. With
// `restore` false the parked start-up switches stay untouched.
void tarvReceiverWindow::initStates(bool restore)
{
    DeviceManagerAbstract* m = manager();
    BandProfile& p = *m_profile;
    const double a = m_scaleA->getFreq();
    const double b = m_scaleB->getFreq();
    const bool txOnB = m_buttonVfoTxB->isChecked();
    const int band = m_bandWidget->band();
    if (m_trx == 0 && AntSwitcher::instance()->savePerBand()) {
        AntSaver::instance()->setVhfMode(a > 60000000.0);
        AntSaver::instance()->setCurrentBand(unsigned(qMax(0, band)), false);
    }
    // Two calls with opposite values make the second one a change whatever the squelch control
    // held before: with the button on it gets false, then true.
    m_sqlControl->setEnableSql(!m_buttonSql->isChecked());
    m_sqlControl->setEnableSql(m_buttonSql->isChecked());

    m_command->rxAgcGain(m_trx, 0, m_sliderRf->value());
    m_command->rxAgcMode(m_trx, 0, unsigned(qMax(0, m_comboAgc->currentIndex())));
    m_command->rxANF(m_trx, m_buttonAnf->isChecked());
    m_command->rxNR(m_trx, m_buttonNr->isChecked());
    m_command->rxNB1(m_trx, m_buttonNb1->isChecked());
    m_command->rxNB2(m_trx, m_buttonNb2->isChecked());
    m_command->rxBin(m_trx, m_buttonBin->isChecked());
    m_command->rxEqualizer(m_trx, m_eqRxEnable);
    m_command->rxEqualizer(m_trx, m_equalizer->rxEqValue());
    if (m) {
        m->setBin(m_trx, m_buttonBin->isChecked());
        m->setNr(m_trx, m_buttonNr->isChecked());
        m->setAnf(m_trx, m_buttonAnf->isChecked());
        m->setNb1(m_trx, m_buttonNb1->isChecked());
        m->setNb2(m_trx, m_buttonNb2->isChecked());
        m->setRxEq(m_trx, m_buttonRxEq->isChecked());
        m->setTxEq(m_trx, m_buttonTxEq->isChecked());
    }
    m_command->txVox(m_trx, m_buttonVox->isChecked());
    m_command->rxSql(m_trx, m_trx, m_buttonSql->isChecked());
    m_ctcss->emitState();

    if (m_cat)
        m_cat->catSplit(m_trx, txOnB);
    m_command->rxSplit(m_trx, txOnB);
    if (m) {
        m->setSplit(m_trx, txOnB);
        m->setApf(m_trx, m_buttonApf->isChecked());
        m->setDse(m_trx, m_buttonDse->isChecked());
    }
    m_command->wfmStereo(m_trx, m_buttonStereo->isChecked());
    if (m_trx == 0)
        m_command->txDrive(0, unsigned(m_sliderDrive->value()));
    // An index outside the slider list, such as -1 for no microphone, gives a gain of 0 instead of
    // reading past the list.
    const int mic = m_micControl->current();
    const int micGain = mic >= 0 && mic < m_micSliders.size() ? m_micSliders.at(mic)->value() : 0;
    m_command->txMicValue(m_trx, micGain);
    m_volumeControl->setStart();

    const bool subRx = m_buttonRx2->isChecked();
    m_command->receiverChannelEnable(m_trx, 1, subRx);
    if (m)
        m->setSubRx(m_trx, subRx);
    m_panorama->setVisibleFilterB(subRx);
    changedSql(m_buttonSql->isChecked());
    m_command->rxMode(m_trx, 0, p.bandMode.value(m_currentBand));

    const double centre = m_panorama->centerFreq();
    m_command->rxOscFreq(m_trx, centre);
    emit changedSkimmerFreq(m_trx, centre);
    m_command->rxDownConvert(m_trx, 0, m_panorama->filterAFreq());
    // The transmit frequency follows the checked TX button: VFO B's when B transmits, otherwise
    // VFO A's. The same flag went out as split above, so the two agree.
    m_command->txOscFreq(m_trx, txOnB ? b : a);
    m_command->txMicAgcEnable(m_trx, m_micControl->agc());

    const bool rit = m_buttonRit->isChecked();
    // The device has no use for an offset that is switched off, so it gets 0: a box at 250 sends
    // 250 with RIT on and 0 with RIT off. XIT below works alike.
    const int ritSent = rit ? m_spinRit->value() : 0;
    m_command->rxRit(m_trx, 0, ritSent);
    if (m)
        m->setRitOffset(m_trx, double(ritSent));
    if (m_cat) {
        m_cat->rxRitEnable(m_trx, 0, rit);
        m_cat->rxRit(m_trx, 0, m_spinRit->value());
    }
    if (m) {
        m->setRit(m_trx, rit);
        m->setRitOffset(m_trx, double(m_spinRit->value()));
    }
    const bool xit = m_buttonXit->isChecked();
    if (m)
        m->setXit(m_trx, xit);
    if (m_cat)
        m_cat->rxXitEnable(m_trx, 0, xit);
    const int xitSent = xit ? m_spinXit->value() : 0;
    m_command->rxXit(m_trx, 0, xitSent);
    if (m)
        m->setXitOffset(m_trx, double(xitSent));

    const bool mute = m_buttonMute->isChecked();
    m_command->rxMute(m_trx, 0, mute);
    m_command->rxMute(m_trx, 1, mute);
    if (m)
        m->setMute(m_trx, mute);
    if (m_trx == 0)
        m_transmitter->setCurrentMic(mic);
    const int mode = int(p.bandMode.value(m_currentBand));
    changedFilter2(unsigned(p.bandModeFilterId.value(m_currentBand).value(mode)), true);

    m_command->txMic(m_trx, unsigned(qMax(0, mic)));
    NfmSync* nfm = NfmSync::instance();
    nfm->setBurstToneFreq(int(m_trx), m_spinBurstFreq->value());
    m_panorama->emitStates();
    if (m) {
        // The manager takes drive as a fraction of the slider's range: 10 of 100 becomes 0.1.
        // Without the casts the integer division would give 0 for every value below the maximum.
        m->setToneDrive(m_trx, double(m_sliderToneDrive->value()) / double(m_sliderToneDrive->maximum()));
        m->setDrive(m_trx, double(m_sliderDrive->value()) / double(m_sliderDrive->maximum()));
        m->setRf(m_trx, double(m_sliderRf->value()));
        m->setMicId(m_trx, unsigned(qMax(0, mic)));
        m->setMicGain(m_trx, double(micGain));
    }
    if (m_trx == 0)
        m_transmitter->setCurrentMic(mic);
    applySyncMirror(mode);
    if (m) {
        m->setVfo(m_trx, 0, a);
        m->setVfo(m_trx, 1, b);
    }
    m_bandStackTracking = true;
    if (!transmitting())
        emit changedSkimmerFreq(m_trx, centre);

    const int ctcssMode = qMax(0, m_groupCtcssMode->checkedId());
    nfm->setBurstTone(int(m_trx), m_buttonBurst->isChecked());
    nfm->setRptr(int(m_trx), m_buttonRptr->isChecked());
    nfm->setCtcss(int(m_trx), m_buttonCtcss->isChecked());
    nfm->setCtcssMode(int(m_trx), NfmSync::CtcssTone(ctcssMode));
    nfm->setBurstToneFreq(int(m_trx), m_spinBurstFreq->value());
    nfm->setBurstToneTimeout(int(m_trx), m_spinBurstTimeout->value());
    nfm->setRptrShift(int(m_trx), int(m_spinShift->value()));
    nfm->setCtcssRxId(int(m_trx), m_rxTone->currentIndex());
    nfm->setCtcssTxId(int(m_trx), m_txTone->currentIndex());
    nfm->setCtcssLevel(int(m_trx), m_spinCtcssLevel->value());
    m_command->ctcssEnable(m_trx, m_buttonCtcss->isChecked());
    m_command->ctcssTone(m_trx, m_rxTone->currentIndex());
    m_command->ctcssTxTone(m_trx, m_txTone->currentIndex());
    m_command->ctcssLevel(m_spinCtcssLevel->value());

    // Applied only while the saved switches are fresh. Checking the sub-receiver button runs
    // changeRxB() if its state changes; the VFO group reacts to clicks alone, hence the direct
    // call of changedTxFilter(). txFrequency() is read after that call, and the cast through
    // qint64 drops the fraction.
    if (restore && m_settingsRead) {
        m_buttonRx2->setChecked(m_pendingSubRx);
        // The transmitting-VFO change itself, so that the split report and
        // the transmit frequency follow the button that is checked.
        changedTxFilter(m_pendingTxOnB ? 1 : 0);
        m_command->txOscFreq(m_trx, double(qint64(txFrequency())));
    }
    // This ends the restore period started by setStartupRestore(). Until it fires, another
    // initStates(true) applies the parked switches once more.
    QTimer::singleShot(1000, this, &tarvReceiverWindow::onDisableInit);
    emit currentVfoChanged(m_trx, 0, a);
    emit currentVfoChanged(m_trx, 1, b);
}

void tarvReceiverWindow::onDisableInit()
{
    m_settingsRead = false;
    m_transmitter->setEnableMicProfile(true);
    if (m_trx == 0)
        m_transmitter->setCurrentMic(m_micControl->current());
}

// m_start falls before the early return, so the window counts as stopped even when there are no
// device functions to ask for sample rates.
void tarvReceiverWindow::setStop()
{
    m_start = false;
    if (!m_functions)
        return;
    // The buttons must go up without running changedTx() and changedTone(). Their other
    // connections stay, so the view mediator still hears of the change. The text signatures have
    // to match those used in connectTree(), or the disconnect finds nothing.
    disconnect(m_buttonMox, SIGNAL(toggled(bool)), this, SLOT(changedTx(bool)));
    disconnect(m_buttonTone, SIGNAL(toggled(bool)), this, SLOT(changedTone(bool)));
    m_buttonMox->setChecked(false);
    m_buttonTone->setChecked(false);
    m_panorama->setTxEnable(false);
    m_panorama->setLockDDS(false);
    m_panorama->setLockFilter(false);
    m_panorama->setSampleRate(m_functions->getCurrentPanSampleRateRX());
    m_panorama->setSampleRateTx(m_functions->getCurrentPanSampleRateTX());
    m_smeter->SetTx(false);
    // Nothing is received any more: the meter and the trace as at the start,
    // again once the readings and frames still on their way have come.
    m_smeter->resetReadings();
    m_panorama->clearSpectrum();
    // If the window is started again within these 300 ms, m_start is true and the new readings are
    // left alone. The timer is tied to this window and does not fire once it is gone.
    QTimer::singleShot(300, this, [this] {
        if (m_start)
            return;
        m_smeter->resetReadings();
        m_panorama->clearSpectrum();
    });
    m_extMeter->setTrx(false);
    // Controls that may have been disabled while transmitting are released here. The casts give
    // the braced list the single element type it needs.
    for (QWidget* w : {m_bandModeTools, m_globalBandWidget, m_globalBandWidgetB, static_cast<QWidget*>(m_scaleB),
                       static_cast<QWidget*>(m_buttonVfoTxA), static_cast<QWidget*>(m_buttonVfoTxB),
                       static_cast<QWidget*>(m_buttonLock), m_secondaryOuter, static_cast<QWidget*>(m_scaleA)})
        if (w)
            w->setEnabled(true);
    CHECKED_CONNECT(m_buttonMox, SIGNAL(toggled(bool)), this, SLOT(changedTx(bool)));
    CHECKED_CONNECT(m_buttonTone, SIGNAL(toggled(bool)), this, SLOT(changedTone(bool)));
}

// A remote device: what can be used follows whether it can transmit.
void tarvReceiverWindow::onRemoteDeviceChanged(bool txAvailable)
{
    if (!m_functions || !m_functions->isRemote())
        return;
    m_mediatorNfm.setTxAvalible(txAvailable);
    m_mediatorRemote.setTxAvalible(txAvailable);
    // The mediator learns of the transmitter before it is asked below which controls to show and
    // lock.
    m_viewMediator->setTransceiver(txAvailable);
    for (QWidget* w : {m_buttonMox, m_buttonTone, m_buttonTransmitter, m_buttonTxProfiles})
        w->setVisible(txAvailable);
    m_smeter->setVisibleTx(txAvailable);
    m_extMeter->setRxOnly(!txAvailable);
    m_transmitter->setVisible(txAvailable);
    m_dockTransmitter->hide();
    m_buttonTransmitter->setChecked(false);
    if (m_options && m_options->panoramaOptions())
        m_options->panoramaOptions()->setTxEnable(txAvailable);
    for (QWidget* w : {static_cast<QWidget*>(m_spinBreakIn), static_cast<QWidget*>(m_spinPitch),
                       static_cast<QWidget*>(m_spinPttDelay), static_cast<QWidget*>(m_spinDot),
                       static_cast<QWidget*>(m_spinDash), static_cast<QWidget*>(m_spinPause),
                       static_cast<QWidget*>(m_spinRamp), static_cast<QWidget*>(m_checkIambic),
                       static_cast<QWidget*>(m_checkReverse)})
        if (w)
            w->setEnabled(txAvailable);
    QList<QWidget*> hidden{m_buttonBreakIn, m_buttonBreakInMenu, m_buttonRit,   m_buttonRitMenu, m_buttonXit,
                           m_buttonXitMenu, m_scaleB,            m_buttonAToB,  m_buttonBToA,    m_buttonSwap,
                           m_buttonRx2,     m_buttonMixer,       m_buttonEq,    m_buttonSql,     m_buttonIq,
                           m_buttonStereo,  m_buttonVoiceRec,    m_buttonVoicePlay};
    // layoutTree() gives the A and B labels this same object name, so one search finds both. The
    // controls in this list are hidden whether or not the device can transmit.
    for (QLabel* l : findChildren<QLabel*>(QStringLiteral("LabelVfo")))
        hidden << l;
    for (QWidget* w : hidden)
        if (w)
            w->hide();
    m_buttonVac->setEnabled(true);
    const bool cw = m_viewMediator->visibleCwControls();
    m_buttonSpeed->setVisible(cw);
    m_sliderCwSpeed->setVisible(cw);
    const bool lock = m_viewMediator->lockControlsInTx();
    m_modulation->setLock(lock);
    m_bandWidget->setLock(lock);
    const bool mic = m_mediatorMic.visible();
    m_buttonMic->setVisible(mic);
    // At most one slider ends up visible: the current microphone's, and only if the mediator
    // allows microphone controls.
    const int current = m_micControl->current();
    for (int i = 0; i < m_micSliders.size(); ++i)
        m_micSliders.at(i)->setVisible(mic && i == current);
}
