// The connections the window makes after its widget tree: its mediators,
// timers and panorama, the key, microphone and CW stores, the command bus's
// reports, the transmit buttons, the state hub, the synchronisation client,
// the NFM store, the meters and cables, the shared TCI state and the line
// out. They are made once, in this order; for one signal with several
// receivers the receivers run in the order made here. Those whose sender
// outlives the window (the shared TCI state, the NFM store) go into the
// window's shared list, which the destructor cuts; every other one has the
// window or one of its children as sender, receiver or context.

#include "tarvReceiverWindow.h"

#include "AntSaver.h"
#include "AntSwitcher.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "ExtMeter.h"
#include "KeyControl.h"
#include "KnobControl.h"
#include "LineOutAbstract.h"
#include "LineOutManager.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "ModulationWidget.h"
#include "NfmSync.h"
#include "Panorama.h"
#include "RadioNotchFilterWidget.h"
#include "SMeter.h"
#include "Scale.h"
#include "SensorsControl.h"
#include "SyncControl.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "TrxControlViewMediator.h"
#include "VacManager.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvVolumeControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
// Looks a check box up by object name anywhere below the options dialog. The result is null when
// there is no dialog or no check box of that name, so callers must test it; a box renamed in the
// dialog then loses its connection without any message.
QCheckBox* displayOption(tarvOptions* options, const char* name)
{
    return options ? options->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
}
} // namespace

// Runs once per window, after the widget tree, the mediators and the volume control exist, because
// the steps dereference them without tests. A second call would duplicate the lambda connections,
// and a button would then run its action twice per toggle. Moving a step changes the order in
// which the receivers of a shared signal run, for example those of the MOX button, which is
// connected in two steps.
void tarvReceiverWindow::connectWindow()
{
    // The mediators are joined to each other before the later steps connect the window's stores
    // and reports to the same state.
    connectMediators();
    connectTimersAndPanorama();
    connectAntennas();
    connectKeysAndKnobs();
    connectStores();
    connectBusReports();
    connectTransmitButtons();
    connectStateHub();
    connectNfmStore();
    connectMetersAndCables();
    connectTciState();
    connectLineOut();
}

// The NFM mediator is the entry point for the mode and the transmit
// availability; the DSP buttons' visibility (its outputs) is wired by the
// constructor together with their start values.
void tarvReceiverWindow::connectMediators()
{
    // The mediator's signal carries only the mode, so the window adds its own transceiver number
    // before passing it on. Of the receivers connected here this one runs first: direct listeners
    // of the window's signal hear of a new mode before the WFM, DRM, microphone and DSP mediators
    // have it.
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::modulationChanged, this,
                    [this](DeviceFunctionsAbstract::Mode mode) { emit modulationChanged(m_trx, mode); });
    CHECKED_CONNECT(&m_mediatorMic, &MediatorMicrophone::visibleChanged, this, &tarvReceiverWindow::onMicVisible);
    CHECKED_CONNECT(&m_mediatorRemote, &MediatorRemote::visibleRemoteControlsChanged, this,
                    &tarvReceiverWindow::onRemoteDspControlsVisible);
    // From here on the NFM mediator feeds four others with the same pair, mode and transmit
    // availability. Only the NFM mediator needs to be told of a change; a further mediator that
    // depends on these values needs both connections, or it works with a stale half.
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::modulationChanged, &m_mediatorWfm, &MediatorWFM::setModulation);
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::txAvalibleChanged, &m_mediatorWfm, &MediatorWFM::setTxAvalible);
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::modulationChanged, &m_mediatorDrm, &MediatorDRM::setModulation);
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::txAvalibleChanged, &m_mediatorDrm, &MediatorDRM::setTxAvalible);
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::modulationChanged, &m_mediatorMic,
                    &MediatorMicrophone::setModulation);
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::txAvalibleChanged, &m_mediatorMic,
                    &MediatorMicrophone::setTxAvalible);
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::modulationChanged, &m_mediatorDsp, &MediatorDSP::setModulation);
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::txAvalibleChanged, &m_mediatorDsp, &MediatorDSP::setTxAvalible);
    // The DSP mediator depends on a third input beside mode and transmit availability, the remote
    // state, which comes from the remote mediator and not from the NFM one.
    CHECKED_CONNECT(&m_mediatorRemote, &MediatorRemote::remoteChanged, &m_mediatorDsp, &MediatorDSP::setRemote);
}

// The transmit-info timer is wired by the constructor.
void tarvReceiverWindow::connectTimersAndPanorama()
{
    CHECKED_CONNECT(m_bandWidget, &BandWidget::stopScanningMode, m_panorama, &Panorama::stopMoveFreq);
    // The panorama reports a notch without its band, so the band shown at that moment is added
    // here. The index is clamped before the cast because a negative band would turn into a huge
    // size_t: band -1 is stored under row 0, band 3 under row 3.
    CHECKED_CONNECT(m_panorama, &Panorama::notchFilterChanged, this,
                    [this](size_t id, bool enable, double freq, double width) {
                        m_notch->setParam(size_t(std::max(0, m_bandWidget->band())), id, enable, freq, width);
                    });
    // Without a loader or a device manager there is nothing to connect and the step is skipped.
    // The queued connection matters because the slot can open a modal message box: the manager's
    // emit returns at once, and the box runs later from the window's event loop.
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        CHECKED_CONNECT(hub, &DeviceManagerAbstract::forceToRx, this, &tarvReceiverWindow::onForceToRx,
                        Qt::QueuedConnection);
}

// Releases both transmit buttons in every window that gets the report, but only the window of
// transceiver 0 shows the warning, so two windows do not put up two boxes for one event.
void tarvReceiverWindow::onForceToRx(const QString& status)
{
    // The release comes before the early return, so it also happens in the other windows and while
    // a warning is already open. Unchecking a checked button emits toggled, which takes the shared
    // TCI state back to receive as well; a button already released emits nothing.
    m_buttonMox->setChecked(false);
    m_buttonTone->setChecked(false);
    if (m_trx != 0 || m_forceWarningOpen)
        return;
    // The message box runs its own event loop, in which further queued reports are delivered to
    // this same slot. The flag keeps them from stacking boxes: a second report during an open
    // warning still releases the buttons, but its status text is not shown.
    m_forceWarningOpen = true;
    QMessageBox::warning(this, QApplication::applicationName(), tr("Wraning!\nStatus: ") + status, QMessageBox::Ok);
    // Reached only when the user has closed the box; from then on the next report may show a
    // warning again.
    m_forceWarningOpen = false;
}

// The antenna switcher and the per-band antenna memory.
void tarvReceiverWindow::connectAntennas()
{
    // These connections use signal and slot names as text, which Qt matches at run time. A renamed
    // slot or a changed argument list still compiles, so the text here must be changed together
    // with the declaration.
    AntSwitcher* sw = AntSwitcher::instance();
    CHECKED_CONNECT(sw, SIGNAL(rxHfChanged(int)), this, SLOT(onRxAntHfChanged(int)));
    CHECKED_CONNECT(sw, SIGNAL(txHfChanged(int)), this, SLOT(onTxAntHfChanged(int)));
    CHECKED_CONNECT(sw, SIGNAL(rxVhfChanged(int)), this, SLOT(onRxVhfChanged(int)));
    CHECKED_CONNECT(sw, SIGNAL(txVhfChanged(int)), this, SLOT(onTxVhfChanged(int)));
    CHECKED_CONNECT(sw, SIGNAL(rxAntChanged(int,bool)), this, SLOT(onAntChanged(int,bool)));
    CHECKED_CONNECT(sw, SIGNAL(savePerBandChanged(bool)), this, SLOT(onSavePerBand(bool)));
    CHECKED_CONNECT(sw, SIGNAL(rxOnlyChanged(bool)), this, SLOT(onAntRxOnly(bool)));
    CHECKED_CONNECT(sw, SIGNAL(restoreHfAnt(int)), this, SLOT(onRestoreHfAnt(int)));
    // The signal carries no value; the slot has to fetch what it needs itself.
    CHECKED_CONNECT(AntSaver::instance(), SIGNAL(txStateChanged()), this, SLOT(onAntSwUpdate()));
}

// The front-panel keys and knobs.
void tarvReceiverWindow::connectKeysAndKnobs()
{
    // The same play, transmit-play and record slots are also connected to the device manager in
    // connectStateHub, so a change in one of them affects both ways of control.
    KeyControl* keys = KeyControl::instance();
    CHECKED_CONNECT(keys, SIGNAL(playChanged(quint32)), this, SLOT(panelVoicePlay(quint32)));
    CHECKED_CONNECT(keys, SIGNAL(playTxChanged(quint32)), this, SLOT(panelMoxVoicePlay(quint32)));
    CHECKED_CONNECT(keys, SIGNAL(recChanged(quint32)), this, SLOT(panelVoiceRecord(quint32)));
    KnobControl* knob = KnobControl::instance();
    // The knob's signals differ in their arguments: the tuning ones carry two unsigned numbers and
    // a step count, the squelch, filter and gain ones a single number and a step count, and drive,
    // microphone and CW only the steps. Slots of the last kind cannot tell from the signal which
    // window is meant.
    CHECKED_CONNECT(knob, SIGNAL(vfoChanged(quint32,quint32,int)), this, SLOT(panelTz5Vfo(quint32,quint32,int)));
    CHECKED_CONNECT(knob, SIGNAL(ifChanged(quint32,quint32,int)), this, SLOT(panelTz5IF(quint32,quint32,int)));
    CHECKED_CONNECT(knob, SIGNAL(vfoChanged2(quint32,quint32,int)), this, SLOT(panelTz5Vfo2(quint32,quint32,int)));
    CHECKED_CONNECT(knob, SIGNAL(ifChanged2(quint32,quint32,int)), this, SLOT(panelTz5IF2(quint32,quint32,int)));
    CHECKED_CONNECT(knob, SIGNAL(stepsSQLChanged(quint32,int)), this, SLOT(panelSqlValue(quint32,int)));
    CHECKED_CONNECT(knob, SIGNAL(stepsSHIFTChanged(quint32,int)), this, SLOT(panelFilterShift(quint32,int)));
    CHECKED_CONNECT(knob, SIGNAL(stepsWIDTHChanged(quint32,int)), this, SLOT(panelFilterWidth(quint32,int)));
    CHECKED_CONNECT(knob, SIGNAL(stepsRFChanged(quint32,int)), this, SLOT(panelRfGain(quint32,int)));
    CHECKED_CONNECT(knob, SIGNAL(stepsPwrChanged(int)), this, SLOT(tz5PanelDriveValue(int)));
    CHECKED_CONNECT(knob, SIGNAL(stepsMicChanged(int)), this, SLOT(setStepsMicChanged(int)));
    CHECKED_CONNECT(knob, SIGNAL(stepChanged(int)), this, SLOT(onKnobStepChanged(int)));
    CHECKED_CONNECT(knob, SIGNAL(stepsCWChanged(int)), this, SLOT(setStepsCwChanged(int)));
}

// The microphone store and the view mediator. The CW store is joined by the
// CW menu's own wiring (one receiver: setCwParam ignores an equal record).
void tarvReceiverWindow::connectStores()
{
    CHECKED_CONNECT(MicSync::instance(), &MicSync::currentIndexChanged, this, &tarvReceiverWindow::changedMicIndex);
    CHECKED_CONNECT(MicSync::instance(), &MicSync::valueChanged, this, &tarvReceiverWindow::changedMicGain);
    // Both outputs of the view mediator must be joined before connectLineOut gives it the first
    // modulation, so that changes caused by that call already reach the window.
    CHECKED_CONNECT(m_viewMediator.get(), &TrxControlViewMediator::visibleCwControlsChanged, this,
                    &tarvReceiverWindow::onVisibleCwControls);
    CHECKED_CONNECT(m_viewMediator.get(), &TrxControlViewMediator::lockControlsInTxChanged, this,
                    &tarvReceiverWindow::onLockControlsInTx);
}

// The command bus's meter, transmit-state, VAC, IQ and voice reports and the
// sensor hub. The GUI refresh timer is wired by the constructor.
void tarvReceiverWindow::connectBusReports()
{
    // The bus may be null. Its connections are then left out while the sensors and the VAC button
    // are still connected, which is why the test is repeated around separate groups instead of
    // returning early.
    tarvCommand* bus = m_command;
    if (bus) {
        // The signals say quint32 and the slots uint. Qt's type table knows both as names of one
        // type, so the run-time match accepts the pair.
        CHECKED_CONNECT(bus, SIGNAL(sMeterSwr(quint32,quint32,double)), this, SLOT(setSwrMeter(uint,uint,double)));
        CHECKED_CONNECT(bus, SIGNAL(sMeterMic(quint32,quint32,double)), this, SLOT(setMicMeter(uint,uint,double)));
        CHECKED_CONNECT(bus, SIGNAL(sMeterPower(quint32,quint32,double)), this,
                        SLOT(setPowerMeter(uint,uint,double)));
        CHECKED_CONNECT(bus, SIGNAL(sMeterDbm(quint32,quint32,double)), this, SLOT(setDbmMeter(uint,uint,double)));
        CHECKED_CONNECT(bus, SIGNAL(sMeterAdc(quint32,quint32,double,double)), this,
                        SLOT(setAdcMeter(uint,uint,double,double)));
    }
    // The sensor values come as float and go to slots of their own, separate from the bus's double
    // meter values, so a window can be fed by both sources.
    SensorsControl* sensors = SensorsControl::instance();
    CHECKED_CONNECT(sensors, SIGNAL(rxAdcChanged(quint32,float,float)), this, SLOT(setRxAdc(uint,float,float)));
    CHECKED_CONNECT(sensors, SIGNAL(rxDbmChanged(quint32,quint32,float)), this, SLOT(setRxDbm(uint,uint,float)));
    CHECKED_CONNECT(sensors, SIGNAL(wfmStereoChanged(quint32,bool)), this, SLOT(setWfmStereo(uint,bool)));
    CHECKED_CONNECT(sensors, SIGNAL(powerRmsChanged(float)), this, SLOT(setPowerRms(float)));
    CHECKED_CONNECT(sensors, SIGNAL(powerPeakChanged(float)), this, SLOT(setPowerPeak(float)));
    CHECKED_CONNECT(sensors, SIGNAL(powerSwrChanged(float)), this, SLOT(setSwr(float)));
    if (bus) {
        CHECKED_CONNECT(bus, SIGNAL(sMoxEnable(quint32,bool)), this, SLOT(setMoxEnable(uint,bool)));
        CHECKED_CONNECT(bus, SIGNAL(sMoxChacked(quint32,bool)), this, SLOT(setMoxChacked(uint,bool)));
        CHECKED_CONNECT(bus, SIGNAL(sTrxLock(quint32,bool)), this, SLOT(setTrxLock(uint,bool)));
        CHECKED_CONNECT(bus, SIGNAL(sTxMic(quint32,quint32)), this, SLOT(setMicId(quint32,quint32)));
        CHECKED_CONNECT(bus, SIGNAL(sTxMicGain(quint32,int)), this, SLOT(setMicValue(quint32,int)));
    }
    // The argument list in the text selects the overload: the button's toggle goes to
    // setVacEnable(bool), the bus's report further down to setVacEnable(uint,bool), which also
    // gets the transceiver number. connectMetersAndCables adds a second receiver to this toggle,
    // and it runs after this one.
    CHECKED_CONNECT(m_buttonVac, SIGNAL(toggled(bool)), this, SLOT(setVacEnable(bool)));
    if (bus) {
        CHECKED_CONNECT(bus, SIGNAL(sVacEnable(quint32,bool)), this, SLOT(setVacEnable(uint,bool)));
        CHECKED_CONNECT(bus, SIGNAL(sTxVox(quint32,bool)), this, SLOT(changedVox(quint32,bool)));
        CHECKED_CONNECT(bus, SIGNAL(sIqWriter(bool,int)), this, SLOT(setIQWrite(bool,int)));
        CHECKED_CONNECT(bus, SIGNAL(sIqFixedFreq(bool,double)), this, SLOT(setFixedDdsFreq(bool,double)));
        CHECKED_CONNECT(bus, SIGNAL(sVoicePlay(quint32,bool)), this, SLOT(setVoicePlay(uint,bool)));
        CHECKED_CONNECT(bus, SIGNAL(sVoiceRec(quint32,bool)), this, SLOT(setVoiceRec(uint,bool)));
        CHECKED_CONNECT(bus, SIGNAL(sRxDigOffset(int,int)), this, SLOT(setDigOffset(int,int)));
        CHECKED_CONNECT(bus, SIGNAL(sUpdatePreampMode()), this, SLOT(changedPreampMode()));
    }
}

void tarvReceiverWindow::connectTransmitButtons()
{
    // Each transmit button acts on the other one first, then locks the controls; the shared TCI
    // state is told last, by the connections made in connectTciState. Listeners of that state
    // therefore see the change when the window has already switched over.
    CHECKED_CONNECT(m_buttonMox, SIGNAL(toggled(bool)), this, SLOT(setDisableTone(bool)));
    CHECKED_CONNECT(m_buttonTone, SIGNAL(toggled(bool)), this, SLOT(setDisableMox(bool)));
    CHECKED_CONNECT(m_buttonMox, SIGNAL(toggled(bool)), this, SLOT(lockGuiInTX(bool)));
    CHECKED_CONNECT(m_buttonTone, SIGNAL(toggled(bool)), this, SLOT(lockGuiInTX(bool)));
    // The same slot is connected to the device manager's level signal in connectStateHub, so a
    // level can arrive from either source.
    if (m_command)
        CHECKED_CONNECT(m_command, SIGNAL(sCtcssLevel(int)), this, SLOT(changedCtcssLevel(int)));
    // The panorama's options were initialised by the constructor already.
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        CHECKED_CONNECT(hub, &DeviceManagerAbstract::postInit, m_volumeControl.get(), &tarvVolumeControl::postInit);
}

// Connects the device manager's state signals to the window. Most go straight to a slot that
// receives the transceiver number with the value; lambdas stand where a widget is set or clicked
// directly, and these must compare the number with m_trx themselves, since the manager sends to
// all windows alike.
void tarvReceiverWindow::connectStateHub()
{
    // Without a device manager the method ends here, and connectSync, which is called further
    // down, is not reached either.
    DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr;
    if (!hub)
        return;
    using H = DeviceManagerAbstract;
    using W = tarvReceiverWindow;
    CHECKED_CONNECT(hub, &H::ctcssLevelChanged, this, &W::changedCtcssLevel);
    CHECKED_CONNECT(hub, &H::switchBand, this, &W::setSwitchBand);
    CHECKED_CONNECT(hub, &H::zoomAddChanged, this, &W::panelZoomUp);
    CHECKED_CONNECT(hub, &H::zoomSubChanged, this, &W::panelZoomDown);
    // These two slots have a second pair of senders below, modeUp and modeDown. Both pairs step
    // the mode in the same way.
    CHECKED_CONNECT(hub, &H::modUpChanged, this, &W::panelModeUp);
    CHECKED_CONNECT(hub, &H::modDownChanged, this, &W::panelModeDown);
    CHECKED_CONNECT(hub, &H::filterUpChanged, this, &W::panelFilterUp);
    CHECKED_CONNECT(hub, &H::filterDownChanged, this, &W::panelFilterDown);
    CHECKED_CONNECT(hub, &H::bandChanged, this, &W::setBandFromManager);
    CHECKED_CONNECT(hub, &H::modeChanged, this, &W::setModeFromManager);
    CHECKED_CONNECT(hub, &H::agcChanged, this, &W::setAgcFromManager);
    CHECKED_CONNECT(hub, &H::qMemUndo, this, &W::setQMemUndo);
    CHECKED_CONNECT(hub, &H::qMemRedo, this, &W::setQMemRedo);
    CHECKED_CONNECT(hub, &H::rfChanged, this, &W::setRfFromManager);
    CHECKED_CONNECT(hub, &H::driveChanged, this, &W::setDriveFromManager);
    CHECKED_CONNECT(hub, &H::toneDriveChanged, this, &W::setTonFromManagerDrive);
    CHECKED_CONNECT(hub, &H::micGainChanged, this, &W::setMicGainFromManager);
    CHECKED_CONNECT(hub, &H::volumeChanged, this, &W::setVolumeFromManager);
    CHECKED_CONNECT(hub, &H::balanceChanged, this, &W::setBalanceFromManager);
    CHECKED_CONNECT(hub, &H::bandFilterChanged, this, &W::setFilterFromManager);
    CHECKED_CONNECT(hub, &H::vfoChanged, this, &W::setVfoFromManager);
    CHECKED_CONNECT(hub, &H::oscChanged, this, &W::setOscFromManager);
    CHECKED_CONNECT(hub, &H::ifChanged, this, &W::setRxIfFromManager);
    CHECKED_CONNECT(hub, &H::splitChanged, this, &W::setSplitFromManager);
    CHECKED_CONNECT(hub, &H::subRxChanged, this, &W::setSubRxFromManager);
    CHECKED_CONNECT(hub, &H::binChanged, this, &W::setBinFromManager);
    CHECKED_CONNECT(hub, &H::nrChanged, this, &W::setNrFromManager);
    CHECKED_CONNECT(hub, &H::anfChanged, this, &W::setAnfFromManager);
    CHECKED_CONNECT(hub, &H::nb1Changed, this, &W::setNb1FromManager);
    CHECKED_CONNECT(hub, &H::nb2Changed, this, &W::setNb2FromManager);
    CHECKED_CONNECT(hub, &H::rxEqChanged, this, &W::setRxEqFromManager);
    CHECKED_CONNECT(hub, &H::txEqChanged, this, &W::setTxEqFromManager);
    CHECKED_CONNECT(hub, &H::muteChanged, this, &W::setMuteFromManager);
    CHECKED_CONNECT(hub, &H::rxEqLevelsChanged, this, &W::setRxEqLevelFromManager);
    CHECKED_CONNECT(hub, &H::moxChanged, this, &W::setTrxFromManager);
    CHECKED_CONNECT(hub, &H::toneChanged, this, &W::setToneFromManager);
    CHECKED_CONNECT(hub, &H::lockChanged, this, &W::setLockManager);
    // These slots are overloaded, so a plain member pointer would be ambiguous and would not
    // compile; qOverload picks the version that takes just the transceiver number.
    CHECKED_CONNECT(hub, &H::vfoaToVfob, this, qOverload<quint32>(&W::setVfoA_To_VfoB));
    CHECKED_CONNECT(hub, &H::vfobToVfoa, this, qOverload<quint32>(&W::setVfoA_From_VfoB));
    CHECKED_CONNECT(hub, &H::vfoaSwapVfob, this, qOverload<quint32>(&W::replaceVfo));
    CHECKED_CONNECT(hub, &H::compChanged, this, &W::setCompManager);
    CHECKED_CONNECT(hub, &H::micSw, this, &W::setMicSwFromManager);
    CHECKED_CONNECT(hub, &H::vfoStepIdChanged, this, &W::setVfoStepFromManager);
    CHECKED_CONNECT(hub, &H::ritChanged, this, &W::setRitFromManager);
    CHECKED_CONNECT(hub, &H::xitChanged, this, &W::setXitFromManager);
    // The spin box holds whole numbers, so the offset is cut towards zero: 120.9 becomes 120 and
    // -120.9 becomes -120. A value outside the box's range is limited by setValue, and an equal
    // one emits no signal.
    CHECKED_CONNECT(hub, &H::ritOffsetChanged, this, [this](uint trx, double hz) {
        if (trx == m_trx)
            m_spinRit->setValue(int(hz));
    });
    // Same rule as for the RIT offset: only this window's transceiver, and the fraction is
    // dropped.
    CHECKED_CONNECT(hub, &H::xitOffsetChanged, this, [this](uint trx, double hz) {
        if (trx == m_trx)
            m_spinXit->setValue(int(hz));
    });
    CHECKED_CONNECT(hub, &H::panelTuneIF, this, &W::panelIF_2);
    // The manager sends a step, not a frequency, so the new frequency is the one on the scale plus
    // the step. With 7100000 shown and a step of -50, setRxVfo gets 7099950.
    CHECKED_CONNECT(hub, &H::panelTuneVfo, this, [this](uint trx, uint channel, int delta) {
        if (trx != m_trx)
            return;
        // Channel 0 reads scale A and any other number scale B. The value is taken before the
        // panorama's movement is stopped, so the step counts from what was shown when it arrived.
        const double shown = (channel == 0 ? m_scaleA : m_scaleB)->getFreq();
        // A movement still running is ended before the new frequency is set, so that it does not
        // carry on from the old one.
        m_panorama->stopMoveFreq();
        setRxVfo(trx, channel, qint64(shown + delta), true);
    });
    CHECKED_CONNECT(hub, &H::sqlChanged, this, &W::setSqlFromManager);
    // changedVox has more than one signature, and the bus's VOX report in connectBusReports goes
    // to the same version as this signal.
    CHECKED_CONNECT(hub, &H::voxChanged, this, qOverload<quint32, bool>(&W::changedVox));
    CHECKED_CONNECT(hub, &H::recIQtoGUI, this, &W::setRecIQ_SW_FromManager);
    CHECKED_CONNECT(hub, &H::sqlLevelChanged, this, &W::setSqlLevelFromManager);
    CHECKED_CONNECT(hub, &H::eibiShow, this, &W::switchEiBiFromManager);
    CHECKED_CONNECT(hub, &H::mainVolumeChanged, this, &W::onMainVolume);

    // Called in the middle so that its connections take their place in the order between the
    // manager's state signals and its voice and panel signals.
    connectSync();

    CHECKED_CONNECT(hub, &H::swVoicePlay, this, &W::panelVoicePlay);
    CHECKED_CONNECT(hub, &H::swVoicePlayTx, this, &W::panelMoxVoicePlay);
    CHECKED_CONNECT(hub, &H::swVoiceRec, this, &W::panelVoiceRecord);
    CHECKED_CONNECT(hub, &H::showEQ, this, &W::showEqualize);
    // click() acts like the user's press: the button's normal handlers run, and a disabled button
    // ignores it. The signal is thus a request to switch over, not a state to be set.
    CHECKED_CONNECT(hub, &H::showMixer, this, [this](uint trx) {
        if (trx == m_trx)
            m_buttonMixer->click();
    });
    // A click for the same reason as with the mixer: two requests in a row switch a checkable
    // button on and off again.
    CHECKED_CONNECT(hub, &H::switchNF, this, [this](uint trx) {
        if (trx == m_trx)
            m_buttonNf->click();
    });
    // The alert names no transceiver, so each window judges by its own buttons: only one with MOX
    // or tone pressed shows it. An alert that arrives after the release is dropped.
    CHECKED_CONNECT(hub, &H::paProtectionAlert, this, [this](const QString& text) {
        if (!m_buttonMox->isChecked() && !m_buttonTone->isChecked())
            return;
        m_smeter->onAlarm(text);
        // The external meter is optional, unlike the built-in one, and has to be tested before
        // use.
        if (m_extMeter)
            m_extMeter->onAlarm(text);
    });
    CHECKED_CONNECT(hub, &H::swCtcss, this, &W::switchCtcss);
    CHECKED_CONNECT(hub, &H::swRptr, this, &W::switchRptr);
    CHECKED_CONNECT(hub, &H::swEiBi, this, &W::switchEiBi);
    CHECKED_CONNECT(hub, &H::swBurstTone, this, &W::switchBurstTone);
    CHECKED_CONNECT(hub, &H::saveToMem, this, qOverload<uint>(&W::saveToMem));
    CHECKED_CONNECT(hub, &H::currentBand, this, &W::setCurrentBand);
    CHECKED_CONNECT(hub, &H::currentMode, this, &W::setCurrentMode);
    CHECKED_CONNECT(hub, &H::bandUp, this, &W::panelBandUp);
    CHECKED_CONNECT(hub, &H::bandDown, this, &W::panelBandDown);
    CHECKED_CONNECT(hub, &H::modeUp, this, &W::panelModeUp);
    CHECKED_CONNECT(hub, &H::modeDown, this, &W::panelModeDown);
    // Stepping comes in two sizes, each with signals for the current frequency and for VFO A and
    // B; the larger one has slots of its own, connected below.
    CHECKED_CONNECT(hub, &H::freqUp, this, &W::changedFreqUp);
    CHECKED_CONNECT(hub, &H::freqDown, this, &W::changedFreqDown);
    CHECKED_CONNECT(hub, &H::vfoaUp, this, &W::changedVfoaUp);
    CHECKED_CONNECT(hub, &H::vfoaDown, this, &W::changedVfoaDown);
    CHECKED_CONNECT(hub, &H::vfobUp, this, &W::changedVfobUp);
    CHECKED_CONNECT(hub, &H::vfobDown, this, &W::changedVfobDown);
    CHECKED_CONNECT(hub, &H::freqUpx100, this, &W::changedFreqUpx100);
    CHECKED_CONNECT(hub, &H::freqDownx100, this, &W::changedFreqDownx100);
    CHECKED_CONNECT(hub, &H::vfoaUpx100, this, &W::changedVfoaUpx100);
    CHECKED_CONNECT(hub, &H::vfoaDownx100, this, &W::changedVfoaDownx100);
    CHECKED_CONNECT(hub, &H::vfobUpx100, this, &W::changedVfobUpx100);
    CHECKED_CONNECT(hub, &H::vfobDownx100, this, &W::changedVfobDownx100);
    CHECKED_CONNECT(hub, &H::wfmStereoChanged, this, qOverload<uint, bool>(&W::onWfmStereo));
    CHECKED_CONNECT(hub, &H::apfChanged, this, &W::setApfFromManager);
    CHECKED_CONNECT(hub, &H::dseChanged, this, &W::setDseFromManager);
    CHECKED_CONNECT(hub, &H::switchedApf, this, &W::setSwitchApf);
    CHECKED_CONNECT(hub, &H::mixerVfoMode, this, &W::setMixerVfoMode);
}

// The synchronisation client's receive states. The drive synchroniser's
// switch is joined by the widget tree (one receiver per window).
void tarvReceiverWindow::connectSync()
{
    // Member pointers are checked by the compiler, so a changed signature shows up at build time
    // here, unlike in the connections made by name.
    SyncControl* sync = SyncControl::instance();
    CHECKED_CONNECT(sync, &SyncControl::changedVFOA, this, &tarvReceiverWindow::syncVfoA);
    CHECKED_CONNECT(sync, &SyncControl::changedVFOB, this, &tarvReceiverWindow::syncVfoB);
    CHECKED_CONNECT(sync, &SyncControl::changedModulation, this, &tarvReceiverWindow::syncMode);
    CHECKED_CONNECT(sync, &SyncControl::changedRitEnable, this, &tarvReceiverWindow::syncRit);
    CHECKED_CONNECT(sync, &SyncControl::changedRitOffset, this, &tarvReceiverWindow::syncRitOffset);
    CHECKED_CONNECT(sync, &SyncControl::changedFilter, this, &tarvReceiverWindow::syncFilter);
}

// The NFM store outlives the window: its connections go into the shared
// list.
void tarvReceiverWindow::connectNfmStore()
{
    // Plain connect is used because its return value is needed: the handle goes into the shared
    // list. These slots of the window are connected before connectTciState adds the shared state
    // as a further receiver, so the window handles a change in the store first.
    NfmSync* nfm = NfmSync::instance();
    using W = tarvReceiverWindow;
    QList<QMetaObject::Connection>& list = m_sharedConnections;
    list << connect(nfm, &NfmSync::burstToneChanged, this, &W::onBurstToneChanged);
    list << connect(nfm, &NfmSync::rptrChanged, this, &W::onRptrChanged);
    list << connect(nfm, &NfmSync::ctcssChanged, this, &W::onCtcssChanged);
    list << connect(nfm, &NfmSync::ctcssModeChanged, this, &W::onCtcssModeChanged);
    list << connect(nfm, &NfmSync::burstToneFreqChanged, this, &W::onBurstToneFreqChanged);
    list << connect(nfm, &NfmSync::burstToneTimeoutChanged, this, &W::onBurstToneTimeoutChanged);
    list << connect(nfm, &NfmSync::rptrShiftChanged, this, &W::onRptrShiftChanged);
    list << connect(nfm, &NfmSync::ctcssRxIdChanged, this, &W::onCtcssRxIdChanged);
    list << connect(nfm, &NfmSync::ctcssTxIdChanged, this, &W::onCtcssTxIdChanged);
    list << connect(nfm, &NfmSync::ctcssLevelChanged, this, &W::onCtcssLevelChanged);
    // A handle converts to false when its connect failed, and qFatal then ends the program instead
    // of letting the window run with a dead control. The loop covers whatever the list holds at
    // this point; qAsConst keeps the range loop from detaching the list.
    for (const QMetaObject::Connection& c : qAsConst(list))
        if (!c)
            qFatal("%s: CHECKED_CONNECT failed (%s:%d)", Q_FUNC_INFO, __FILE__, __LINE__);
}

// The antenna boxes, the switcher's transmit reports, the meters and the
// cables. The style sheets' refresh is wired by the constructor.
void tarvReceiverWindow::connectMetersAndCables()
{
    // A combo box emits this signal for a change made by code as well as by the user, so these
    // slots also run when an antenna report sets the box to another entry.
    CHECKED_CONNECT(m_rxAntHf, SIGNAL(currentIndexChanged(int)), this, SLOT(onAntHfRx(int)));
    CHECKED_CONNECT(m_txAntHf, SIGNAL(currentIndexChanged(int)), this, SLOT(onAntHfTx(int)));
    CHECKED_CONNECT(m_rxAntVhf, SIGNAL(currentIndexChanged(int)), this, SLOT(onAntVhfRx(int)));
    CHECKED_CONNECT(m_txAntVhf, SIGNAL(currentIndexChanged(int)), this, SLOT(onAntVhfTx(int)));
    // The switcher has two signals of this name. The one with a single int was joined in
    // connectAntennas; this one carries two numbers and goes to the matching overload of
    // onAntHfTx, not to the one the box uses.
    CHECKED_CONNECT(AntSwitcher::instance(), SIGNAL(txHfChanged(uint,uint)), this, SLOT(onAntHfTx(uint,uint)));
    CHECKED_CONNECT(AntSwitcher::instance(), SIGNAL(txHfEnableChanged(int,bool)), this,
                    SLOT(onTxHfEnable(int,bool)));
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        CHECKED_CONNECT(hub, &DeviceManagerAbstract::adcOverflow, m_smeter, &SMeter::onAdcOverflow);
    // Only later changes of the option are passed on here; the state it has now is not. When the
    // option cannot be found, the meters simply get no such changes.
    if (QCheckBox* both = displayOption(m_options, "chbBothPowerMeters")) {
        CHECKED_CONNECT(both, &QCheckBox::toggled, m_smeter, &SMeter::showBothPowerMeters);
        if (m_extMeter)
            CHECKED_CONNECT(both, &QCheckBox::toggled, m_extMeter, &ExtMeter::showBothPowerMeters);
    }
    // The window's own setVacEnable, connected earlier, has already run when the channel is opened
    // or closed. The way back is the channelOpenChanged connection at the end of this method.
    CHECKED_CONNECT(m_buttonVac, &QPushButton::toggled, this,
                    [this](bool on) { VacManager::instance()->setChannelOpen(m_trx, on); });
    // Picks the smallest meter range meant for the reported maximum. Below 20 gives the 10 W
    // scale, 20 to 39 the 30 W scale, 40 and above the 120 W scale: a report of 10 selects
    // Power10W, exactly 20 selects Power30W and 100 selects Power120W.
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        CHECKED_CONNECT(hub, &DeviceManagerAbstract::powerMeterMax, this, [this](int watts) {
            m_smeter->setPowerMode(watts < 20   ? SMeter::Power10W
                                   : watts < 40 ? SMeter::Power30W
                                                : SMeter::Power120W);
        });
    CHECKED_CONNECT(VacManager::instance(), &VacManager::channelOpenChanged, this, &tarvReceiverWindow::onVacEnable);
}

// Brings the panorama, and through its modeChanged signal the modulation widget, to a mode given
// as text. It is called from the queued modulation handler in connectTciState.
void tarvReceiverWindow::onTciModulation(unsigned trx, const QString& text)
{
    if (trx != m_trx)
        return;
    // The number is used below both as the panorama's TCI mode and, by a cast, as a Mode, so the
    // two enumerations must keep the same numbering.
    const int mode = int(DeviceFunctionsAbstract::modeFromString(text));
    // Stops the echo: a mode that the panorama already holds causes neither a new setting nor a
    // signal.
    if (mode == m_panorama->tciMode())
        return;
    // The TCI mode is stored first, so a call with the same mode made while the steps below run
    // ends at the test above.
    m_panorama->setTciMode(mode);
    m_panorama->setMode(Mode(mode));
    // Emitted on the panorama's behalf so that listeners such as the modulation widget follow. Its
    // position after setMode means they find the panorama already in the new mode.
    emit m_panorama->modeChanged(mode);
}

// Both directions with the shared TCI state. A value equal to the one held
// emits nothing, so a change coming back stops after one pass; with two
// windows the rows without a transceiver filter run twice to no effect.
void tarvReceiverWindow::connectTciState()
{
    // The lambdas below hold this object by reference, so it has to live as long as their
    // connections do.
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    NfmSync* nfm = NfmSync::instance();
    using T = Kestrova::TciTrxState;
    QList<QMetaObject::Connection>& list = m_sharedConnections;

    // The context here is the store and not the window, so Qt would not cut this connection when
    // the window goes. Without its entry in the shared list, each window opened and closed would
    // leave one more copy behind.
    list << connect(&tci, &T::ctcssEnableChanged, nfm, [nfm](uint trx, bool on) { nfm->setCtcss(int(trx), on); });
    list << connect(nfm, &NfmSync::ctcssChanged, &tci,
                    [&tci](int trx, bool on) { tci.setCtcssEnable(unsigned(trx), on); });
    // The shared state keeps the tone mode as a plain int and the store as an enumeration, so it
    // is cast in each direction and the numbering must agree.
    list << connect(&tci, &T::ctcssModeChanged, nfm,
                    [nfm](uint trx, int mode) { nfm->setCtcssMode(int(trx), NfmSync::CtcssTone(mode)); });
    list << connect(nfm, &NfmSync::ctcssModeChanged, &tci,
                    [&tci](int trx, NfmSync::CtcssTone mode) { tci.setCtcssMode(unsigned(trx), int(mode)); });
    // The tone numbers go to the shared state without a filter, while the way back below is
    // limited to this window's transceiver.
    list << connect(nfm, &NfmSync::ctcssRxIdChanged, &tci,
                    [&tci](int trx, int id) { tci.setCtcssRxTone(unsigned(trx), id); });
    list << connect(nfm, &NfmSync::ctcssTxIdChanged, &tci,
                    [&tci](int trx, int id) { tci.setCtcssTxTone(unsigned(trx), id); });
    list << connect(&tci, &T::ctcssRxToneChanged, this, [this, nfm](uint trx, int id) {
        if (trx == m_trx)
            nfm->setCtcssRxId(int(trx), id);
    });
    list << connect(&tci, &T::ctcssTxToneChanged, this, [this, nfm](uint trx, int id) {
        if (trx == m_trx)
            nfm->setCtcssTxId(int(trx), id);
    });
    // The level enters through the spin box and not directly through the store, so it is limited
    // to the box's range and takes the same way as a level the user dials in.
    list << connect(&tci, &T::ctcssLevelChanged, this, [this](uint trx, int level) {
        if (trx == m_trx)
            m_spinCtcssLevel->setValue(level);
    });
    list << connect(nfm, &NfmSync::ctcssLevelChanged, &tci,
                    [&tci](int trx, int level) { tci.setCtcssLevel(unsigned(trx), level); });
    // The window follows a mode set in the shared state after the setter has
    // returned: its mode change (the per-mode restore, the device's fade and
    // filter redesign) takes milliseconds, far more on a loaded machine, and
    // run inside the setter it held up the notification that every TCI
    // client gets from the same signal. The handler takes the mode the state
    // holds when it runs, so a change that was announced later and is
    // already in place is never undone by an earlier one.
    list << connect(
        &tci, &T::modulationChanged, this,
        [this, &tci](uint trx, const QString&) { onTciModulation(trx, tci.modulation(trx)); }, Qt::QueuedConnection);
    // A TCI transmit request keys only while this window lets MOX be keyed,
    // as a tune request does; otherwise the shared state goes back to
    // receive, so TCI clients never see a transmitter the window refused.
    list << connect(&tci, &T::trxChanged, this, [this, &tci](uint trx, bool on) {
        if (trx != m_trx)
            return;
        if (m_buttonMox->isEnabled())
            m_buttonMox->setChecked(on);
        else if (on)
            tci.setTrx(m_trx, false);
    });
    list << connect(&tci, &T::tuneChanged, this, [this](uint trx, bool on) {
        if (trx == m_trx && m_buttonTone->isEnabled())
            m_buttonTone->setChecked(on);
    });
    // The buttons switch; beside that they show what the radio confirmed
    // (the "onAir" property the style sheets mark): a release the radio has
    // not confirmed yet leaves the button marked as on the air, a key not
    // yet confirmed leaves it unmarked.
    list << connect(&tci, &T::trxReportChanged, this, [this](uint trx, bool on) {
        if (trx != m_trx)
            return;
        markOnAir(m_buttonMox, on);
        tellCatOnAir();
    });
    list << connect(&tci, &T::tuneReportChanged, this, [this](uint trx, bool on) {
        if (trx != m_trx)
            return;
        markOnAir(m_buttonTone, on);
        tellCatOnAir();
    });
    // Closes the circle with the trxChanged handler above. A client's request checks the button,
    // its toggled signal sets the state to the value it already has, and nothing more is emitted.
    // A press by the user goes the other way round and ends at setChecked, which ignores an equal
    // value.
    list << connect(m_buttonMox, &QPushButton::toggled, &tci, [this, &tci](bool on) { tci.setTrx(m_trx, on); });
    list << connect(m_buttonTone, &QPushButton::toggled, &tci, [this, &tci](bool on) { tci.setTune(m_trx, on); });
    // The drive in the shared state has no transceiver number, so there is one value for the
    // radio. Only the window of transceiver 0 writes it here and follows it below; otherwise the
    // sliders of two windows would overwrite each other.
    list << connect(m_sliderDrive, &QSlider::valueChanged, &tci, [this, &tci](int value) {
        if (m_trx == 0)
            tci.setDrive(value);
    });
    list << connect(m_sliderToneDrive, &QSlider::valueChanged, &tci, [this, &tci](int value) {
        if (m_trx == 0)
            tci.setTuneDrive(value);
    });
    // A value beyond the slider's range is limited by setValue. The slider then emits the limited
    // value, and the connection above writes that back to the shared state.
    list << connect(&tci, &T::driveChanged, this, [this](int value) {
        if (m_trx == 0)
            m_sliderDrive->setValue(value);
    });
    list << connect(&tci, &T::tuneDriveChanged, this, [this](int value) {
        if (m_trx == 0)
            m_sliderToneDrive->setValue(value);
    });

    CHECKED_CONNECT(m_buttonRx2, &QPushButton::toggled, this,
                    [this, &tci](bool on) { tci.setChannelEnable(m_trx, 1, on); });
    // Only channel 1 belongs to the second receiver's button; a report for channel 0 is ignored.
    CHECKED_CONNECT(&tci, &T::channelEnableChanged, this, [this](uint trx, uint channel, bool on) {
        if (trx == m_trx && channel == 1)
            m_buttonRx2->setChecked(on);
    });
    // This is how the widget follows a mode that came over TCI, since onTciModulation emits
    // modeChanged itself.
    CHECKED_CONNECT(m_panorama, &Panorama::modeChanged, m_modulation,
                    [this](int mode) { m_modulation->setModulation(Mode(mode)); });

    // A mute from the shared state presses the button, and the next connection carries the
    // button's state back; the equal value ends the circle.
    list << connect(&tci, &T::rxMuteChanged, this, [this](uint trx, bool on) {
        if (trx == m_trx)
            m_buttonMute->setChecked(on);
    });
    list << connect(m_buttonMute, &QPushButton::toggled, &tci, [this, &tci](bool on) { tci.setRxMute(m_trx, on); });
    // The volume control numbers its sliders in pairs per channel, volume first: channel 0 uses
    // slider 0 and channel 1 slider 2. Higher channels have no slider and are turned away before
    // the lookup.
    list << connect(&tci, &T::rxVolumeChanged, this, [this](uint trx, uint channel, int dB) {
        if (trx != m_trx || channel > 1)
            return;
        QSlider* slider = m_volumeControl->slider(channel == 0 ? 0 : 2);
        if (slider->value() != dB)
            slider->setValue(dB);
    });
    // The balance sits one place after the volume of the same channel: slider 1 for channel 0 and
    // slider 3 for channel 1.
    list << connect(&tci, &T::rxBalanceChanged, this, [this](uint trx, uint channel, int dB) {
        if (trx != m_trx || channel > 1)
            return;
        QSlider* slider = m_volumeControl->slider(channel == 0 ? 1 : 3);
        if (slider->value() != dB)
            slider->setValue(dB);
    });
}

// Sets the start state that depends on the modulation and then joins the line out's two buttons,
// sound card and wave file, with the channel of this transceiver in both directions.
void tarvReceiverWindow::connectLineOut()
{
    if (m_modulation) {
        // The mediator gets the modulation first because the answers read below are taken for that
        // mode. They are applied by hand since a signal that reports changes says nothing when the
        // start value equals the one already held.
        m_viewMediator->setModulation(m_modulation->modulation());
        m_buttonSpeed->setVisible(m_viewMediator->visibleCwControls());
        m_sliderCwSpeed->setVisible(m_viewMediator->visibleCwControls());
        m_modulation->setLock(m_viewMediator->lockControlsInTx());
        m_bandWidget->setLock(m_viewMediator->lockControlsInTx());
    }

    LineOutManager* lineOut = LineOutManager::instance();
    // A copy, so that the button lambdas need neither the window nor its members.
    const unsigned trx = m_trx;
    // The channel is fetched anew on each toggle, so the lambda does not keep it alive between
    // clicks; during the call the local pointer does. When there is no channel, the toggle does
    // nothing.
    CHECKED_CONNECT(m_buttonLineoutCard, &QPushButton::toggled, this, [lineOut, trx](bool on) {
        if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
            on ? channel->openSC() : channel->closeSC();
    });
    // The way back for the button, made only for the channel that exists now. If something other
    // than the button opens the channel, setChecked emits toggled and openSC is called on a
    // channel already open, so it has to accept that. After a press on the button itself the value
    // is equal and nothing follows.
    if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
        CHECKED_CONNECT(channel.get(), &LineOutAbstract::openedSC, m_buttonLineoutCard,
                        [this] { m_buttonLineoutCard->setChecked(true); });
    // The button is also released when the channel closes by itself, so it does not keep showing
    // an open sound card.
    if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
        CHECKED_CONNECT(channel.get(), &LineOutAbstract::closedSC, m_buttonLineoutCard,
                        [this] { m_buttonLineoutCard->setChecked(false); });
    // Same pattern as for the sound card; the two outputs have separate buttons and can be
    // switched independently here.
    CHECKED_CONNECT(m_buttonLineoutFile, &QPushButton::toggled, this, [lineOut, trx](bool on) {
        if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
            on ? channel->openWave() : channel->closeWave();
    });
    // Follows the channel's report as the sound card button does: a recording started elsewhere
    // checks the button too.
    if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
        CHECKED_CONNECT(channel.get(), &LineOutAbstract::openedWave, m_buttonLineoutFile,
                        [this] { m_buttonLineoutFile->setChecked(true); });
    // A closed file releases the button, whichever side closed it.
    if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
        CHECKED_CONNECT(channel.get(), &LineOutAbstract::closedWave, m_buttonLineoutFile,
                        [this] { m_buttonLineoutFile->setChecked(false); });
}
