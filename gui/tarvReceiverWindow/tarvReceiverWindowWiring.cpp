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

#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "ExtMeter.h"
#include "LineOutAbstract.h"
#include "LineOutManager.h"
#include "ManagerLoader.h"
#include "ModulationWidget.h"
#include "NfmSync.h"
#include "Panorama.h"
#include "RadioNotchFilterWidget.h"
#include "SMeter.h"
#include "Scale.h"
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
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace {
QCheckBox* displayOption(tarvOptions* options, const char* name)
{
    return options ? options->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
}
} // namespace

void tarvReceiverWindow::connectWindow()
{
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
    CHECKED_CONNECT(&m_mediatorNfm, &MediatorNFM::modulationChanged, this,
                    [this](DeviceFunctionsAbstract::Mode mode) { emit modulationChanged(m_trx, mode); });
    CHECKED_CONNECT(&m_mediatorMic, &MediatorMicrophone::visibleChanged, this, &tarvReceiverWindow::onMicVisible);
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
    CHECKED_CONNECT(&m_mediatorRemote, &MediatorRemote::remoteChanged, &m_mediatorDsp, &MediatorDSP::setRemote);
}

// The transmit-info timer is wired by the constructor.
void tarvReceiverWindow::connectTimersAndPanorama()
{
    CHECKED_CONNECT(m_bandWidget, &BandWidget::stopScanningMode, m_panorama, &Panorama::stopMoveFreq);
    CHECKED_CONNECT(m_panorama, &Panorama::notchFilterChanged, this,
                    [this](size_t id, bool enable, double freq, double width) {
                        m_notch->setParam(size_t(std::max(0, m_bandWidget->band())), id, enable, freq, width);
                    });
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        CHECKED_CONNECT(hub, &DeviceManagerAbstract::forceToRx, this, &tarvReceiverWindow::onForceToRx,
                        Qt::QueuedConnection);
}

void tarvReceiverWindow::onForceToRx(const QString& status)
{
    m_buttonMox->setChecked(false);
    m_buttonTone->setChecked(false);
    if (m_trx != 0 || m_forceWarningOpen)
        return;
    m_forceWarningOpen = true;
    QMessageBox::warning(this, QApplication::applicationName(), tr("Wraning!\nStatus: ") + status, QMessageBox::Ok);
    m_forceWarningOpen = false;
}

// The antenna switcher's and the per-band antenna memory's reports go to the
// antenna handlers, which this window does not have yet.
void tarvReceiverWindow::connectAntennas() {}

// The front-panel key and knob controls publish no step signals yet.
void tarvReceiverWindow::connectKeysAndKnobs() {}

// The CW store is joined by the CW menu's own wiring; the microphone store
// reports to handlers this window does not have yet.
void tarvReceiverWindow::connectStores() {}

// The command bus's meter, transmit-state, VAC, IQ and voice reports go to
// handlers this window does not have yet.
void tarvReceiverWindow::connectBusReports() {}

void tarvReceiverWindow::connectTransmitButtons()
{
    if (m_command)
        CHECKED_CONNECT(m_command, SIGNAL(sCtcssLevel(int)), this, SLOT(changedCtcssLevel(int)));
    // The panorama's options were initialised by the constructor already.
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        CHECKED_CONNECT(hub, &DeviceManagerAbstract::postInit, m_volumeControl.get(), &tarvVolumeControl::postInit);
}

void tarvReceiverWindow::connectStateHub()
{
    DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr;
    if (!hub)
        return;
    using H = DeviceManagerAbstract;
    using W = tarvReceiverWindow;
    CHECKED_CONNECT(hub, &H::ctcssLevelChanged, this, &W::changedCtcssLevel);
    CHECKED_CONNECT(hub, &H::switchBand, this, &W::setSwitchBand);
    CHECKED_CONNECT(hub, &H::zoomAddChanged, this, &W::panelZoomUp);
    CHECKED_CONNECT(hub, &H::zoomSubChanged, this, &W::panelZoomDown);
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
    CHECKED_CONNECT(hub, &H::compChanged, this, &W::setCompManager);
    CHECKED_CONNECT(hub, &H::micSw, this, &W::setMicSwFromManager);
    CHECKED_CONNECT(hub, &H::vfoStepIdChanged, this, &W::setVfoStepFromManager);
    CHECKED_CONNECT(hub, &H::ritChanged, this, &W::setRitFromManager);
    CHECKED_CONNECT(hub, &H::xitChanged, this, &W::setXitFromManager);
    CHECKED_CONNECT(hub, &H::ritOffsetChanged, this, [this](uint trx, double hz) {
        if (trx == m_trx)
            m_spinRit->setValue(int(hz));
    });
    CHECKED_CONNECT(hub, &H::xitOffsetChanged, this, [this](uint trx, double hz) {
        if (trx == m_trx)
            m_spinXit->setValue(int(hz));
    });
    CHECKED_CONNECT(hub, &H::panelTuneIF, this, &W::panelIF_2);
    CHECKED_CONNECT(hub, &H::panelTuneVfo, this, [this](uint trx, uint channel, int delta) {
        if (trx != m_trx)
            return;
        const double shown = (channel == 0 ? m_scaleA : m_scaleB)->getFreq();
        m_panorama->stopMoveFreq();
        setRxVfo(trx, channel, qint64(shown + delta), true);
    });
    CHECKED_CONNECT(hub, &H::sqlChanged, this, &W::setSqlFromManager);
    CHECKED_CONNECT(hub, &H::recIQtoGUI, this, &W::setRecIQ_SW_FromManager);
    CHECKED_CONNECT(hub, &H::sqlLevelChanged, this, &W::setSqlLevelFromManager);
    CHECKED_CONNECT(hub, &H::eibiShow, this, &W::switchEiBiFromManager);

    connectSync();

    CHECKED_CONNECT(hub, &H::swVoicePlay, this, &W::panelVoicePlay);
    CHECKED_CONNECT(hub, &H::swVoicePlayTx, this, &W::panelMoxVoicePlay);
    CHECKED_CONNECT(hub, &H::swVoiceRec, this, &W::panelVoiceRecord);
    CHECKED_CONNECT(hub, &H::showEQ, this, &W::showEqualize);
    CHECKED_CONNECT(hub, &H::showMixer, this, [this](uint trx) {
        if (trx == m_trx)
            m_buttonMixer->click();
    });
    CHECKED_CONNECT(hub, &H::switchNF, this, [this](uint trx) {
        if (trx == m_trx)
            m_buttonNf->click();
    });
    CHECKED_CONNECT(hub, &H::paProtectionAlert, this, [this](const QString& text) {
        if (!m_buttonMox->isChecked() && !m_buttonTone->isChecked())
            return;
        m_smeter->onAlarm(text);
        if (m_extMeter)
            m_extMeter->onAlarm(text);
    });
    CHECKED_CONNECT(hub, &H::swCtcss, this, &W::switchCtcss);
    CHECKED_CONNECT(hub, &H::swRptr, this, &W::switchRptr);
    CHECKED_CONNECT(hub, &H::swEiBi, this, &W::switchEiBi);
    CHECKED_CONNECT(hub, &H::swBurstTone, this, &W::switchBurstTone);
    CHECKED_CONNECT(hub, &H::currentBand, this, &W::setCurrentBand);
    CHECKED_CONNECT(hub, &H::currentMode, this, &W::setCurrentMode);
    CHECKED_CONNECT(hub, &H::bandUp, this, &W::panelBandUp);
    CHECKED_CONNECT(hub, &H::bandDown, this, &W::panelBandDown);
    CHECKED_CONNECT(hub, &H::modeUp, this, &W::panelModeUp);
    CHECKED_CONNECT(hub, &H::modeDown, this, &W::panelModeDown);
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
    CHECKED_CONNECT(hub, &H::apfChanged, this, &W::setApfFromManager);
    CHECKED_CONNECT(hub, &H::dseChanged, this, &W::setDseFromManager);
    CHECKED_CONNECT(hub, &H::switchedApf, this, &W::setSwitchApf);
}

// The synchronisation client's receive states; it publishes VFO A, VFO B
// and the mode so far.
void tarvReceiverWindow::connectSync()
{
    SyncControl* sync = SyncControl::instance();
    CHECKED_CONNECT(sync, &SyncControl::changedVFOA, this, &tarvReceiverWindow::syncVfoA);
    CHECKED_CONNECT(sync, &SyncControl::changedVFOB, this, &tarvReceiverWindow::syncVfoB);
    CHECKED_CONNECT(sync, &SyncControl::changedModulation, this, &tarvReceiverWindow::syncMode);
}

// The NFM store outlives the window: its connections go into the shared
// list. Of its reports only the CTCSS level has a handler here so far.
void tarvReceiverWindow::connectNfmStore()
{
    m_sharedConnections << connect(NfmSync::instance(), &NfmSync::ctcssLevelChanged, this,
                                   &tarvReceiverWindow::onCtcssLevelChanged);
}

// The style sheets' refresh is wired by the constructor.
void tarvReceiverWindow::connectMetersAndCables()
{
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        CHECKED_CONNECT(hub, &DeviceManagerAbstract::adcOverflow, m_smeter, &SMeter::onAdcOverflow);
    if (QCheckBox* both = displayOption(m_options, "chbBothPowerMeters")) {
        CHECKED_CONNECT(both, &QCheckBox::toggled, m_smeter, &SMeter::showBothPowerMeters);
        if (m_extMeter)
            CHECKED_CONNECT(both, &QCheckBox::toggled, m_extMeter, &ExtMeter::showBothPowerMeters);
    }
    CHECKED_CONNECT(m_buttonVac, &QPushButton::toggled, this,
                    [this](bool on) { VacManager::instance()->setChannelOpen(m_trx, on); });
    if (DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr)
        CHECKED_CONNECT(hub, &DeviceManagerAbstract::powerMeterMax, this, [this](int watts) {
            m_smeter->setPowerMode(watts < 20   ? SMeter::Power10W
                                   : watts < 40 ? SMeter::Power30W
                                                : SMeter::Power120W);
        });
}

void tarvReceiverWindow::onTciModulation(unsigned trx, const QString& text)
{
    if (trx != m_trx)
        return;
    const int mode = int(DeviceFunctionsAbstract::modeFromString(text));
    if (mode == m_panorama->tciMode())
        return;
    m_panorama->setTciMode(mode);
    m_panorama->setMode(Mode(mode));
    emit m_panorama->modeChanged(mode);
}

// Both directions with the shared TCI state. A value equal to the one held
// emits nothing, so a change coming back stops after one pass; with two
// windows the rows without a transceiver filter run twice to no effect.
void tarvReceiverWindow::connectTciState()
{
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    NfmSync* nfm = NfmSync::instance();
    using T = Kestrova::TciTrxState;
    QList<QMetaObject::Connection>& list = m_sharedConnections;

    list << connect(&tci, &T::ctcssEnableChanged, nfm, [nfm](uint trx, bool on) { nfm->setCtcss(int(trx), on); });
    list << connect(nfm, &NfmSync::ctcssChanged, &tci,
                    [&tci](int trx, bool on) { tci.setCtcssEnable(unsigned(trx), on); });
    list << connect(&tci, &T::ctcssModeChanged, nfm,
                    [nfm](uint trx, int mode) { nfm->setCtcssMode(int(trx), NfmSync::CtcssTone(mode)); });
    list << connect(nfm, &NfmSync::ctcssModeChanged, &tci,
                    [&tci](int trx, NfmSync::CtcssTone mode) { tci.setCtcssMode(unsigned(trx), int(mode)); });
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
    list << connect(&tci, &T::ctcssLevelChanged, this, [this](uint trx, int level) {
        if (trx == m_trx)
            m_spinCtcssLevel->setValue(level);
    });
    list << connect(nfm, &NfmSync::ctcssLevelChanged, &tci,
                    [&tci](int trx, int level) { tci.setCtcssLevel(unsigned(trx), level); });
    list << connect(&tci, &T::modulationChanged, this, &tarvReceiverWindow::onTciModulation);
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
    list << connect(m_buttonMox, &QPushButton::toggled, &tci, [this, &tci](bool on) { tci.setTrx(m_trx, on); });
    list << connect(m_buttonTone, &QPushButton::toggled, &tci, [this, &tci](bool on) { tci.setTune(m_trx, on); });
    list << connect(m_sliderDrive, &QSlider::valueChanged, &tci, [this, &tci](int value) {
        if (m_trx == 0)
            tci.setDrive(value);
    });
    list << connect(m_sliderToneDrive, &QSlider::valueChanged, &tci, [this, &tci](int value) {
        if (m_trx == 0)
            tci.setTuneDrive(value);
    });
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
    CHECKED_CONNECT(&tci, &T::channelEnableChanged, this, [this](uint trx, uint channel, bool on) {
        if (trx == m_trx && channel == 1)
            m_buttonRx2->setChecked(on);
    });
    CHECKED_CONNECT(m_panorama, &Panorama::modeChanged, m_modulation,
                    [this](int mode) { m_modulation->setModulation(Mode(mode)); });

    list << connect(&tci, &T::rxMuteChanged, this, [this](uint trx, bool on) {
        if (trx == m_trx)
            m_buttonMute->setChecked(on);
    });
    list << connect(m_buttonMute, &QPushButton::toggled, &tci, [this, &tci](bool on) { tci.setRxMute(m_trx, on); });
    list << connect(&tci, &T::rxVolumeChanged, this, [this](uint trx, uint channel, int dB) {
        if (trx != m_trx || channel > 1)
            return;
        QSlider* slider = m_volumeControl->slider(channel == 0 ? 0 : 2);
        if (slider->value() != dB)
            slider->setValue(dB);
    });
    list << connect(&tci, &T::rxBalanceChanged, this, [this](uint trx, uint channel, int dB) {
        if (trx != m_trx || channel > 1)
            return;
        QSlider* slider = m_volumeControl->slider(channel == 0 ? 1 : 3);
        if (slider->value() != dB)
            slider->setValue(dB);
    });
}

void tarvReceiverWindow::connectLineOut()
{
    if (m_modulation) {
        m_viewMediator->setModulation(m_modulation->modulation());
        m_buttonSpeed->setVisible(m_viewMediator->visibleCwControls());
        m_sliderCwSpeed->setVisible(m_viewMediator->visibleCwControls());
        m_modulation->setLock(m_viewMediator->lockControlsInTx());
        m_bandWidget->setLock(m_viewMediator->lockControlsInTx());
    }

    LineOutManager* lineOut = LineOutManager::instance();
    const unsigned trx = m_trx;
    CHECKED_CONNECT(m_buttonLineoutCard, &QPushButton::toggled, this, [lineOut, trx](bool on) {
        if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
            on ? channel->openSC() : channel->closeSC();
    });
    if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
        CHECKED_CONNECT(channel.get(), &LineOutAbstract::openedSC, m_buttonLineoutCard,
                        [this] { m_buttonLineoutCard->setChecked(true); });
    if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
        CHECKED_CONNECT(channel.get(), &LineOutAbstract::closedSC, m_buttonLineoutCard,
                        [this] { m_buttonLineoutCard->setChecked(false); });
    CHECKED_CONNECT(m_buttonLineoutFile, &QPushButton::toggled, this, [lineOut, trx](bool on) {
        if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
            on ? channel->openWave() : channel->closeWave();
    });
    if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
        CHECKED_CONNECT(channel.get(), &LineOutAbstract::openedWave, m_buttonLineoutFile,
                        [this] { m_buttonLineoutFile->setChecked(true); });
    if (std::shared_ptr<LineOutAbstract> channel = lineOut->channel(trx))
        CHECKED_CONNECT(channel.get(), &LineOutAbstract::closedWave, m_buttonLineoutFile,
                        [this] { m_buttonLineoutFile->setChecked(false); });
}
