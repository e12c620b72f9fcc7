// The window's small slots: meter readings, display data for the panorama,
// squelch, mute and VAC switches, the notch at the passband, the mixer modes,
// the microphone sliders, and the window's own events.

#include "tarvReceiverWindow.h"

#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "ControlFft.h"
#include "DeviceManagerAbstract.h"
#include "ExtMeter.h"
#include "KeySequence.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "MicrophoneControl.h"
#include "ModulationWidget.h"
#include "Panorama.h"
#include "RadioNotchFilterWidget.h"
#include "SMeter.h"
#include "Scale.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "sqlControl.h"
#include "tarvCommand.h"
#include "tarvVolumeControl.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>

// Meters.

void tarvReceiverWindow::setDbmMeter(uint trx, uint channel, double dbm)
{
    // The hub is told about every transceiver's reading, so this comes before the test for the
    // window's own. getManager() can return null, hence the check here and in the other slots.
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setSMeter(trx, channel, dbm);
    if (trx == m_trx) {
        // The S-meter and the external meter show channel 0 only, while the panorama below takes
        // the readings of both channels of this transceiver.
        if (channel == 0) {
            m_smeter->SetSMeterVal(dbm);
            m_extMeter->setSmeter(dbm);
        }
        m_panorama->setRaport(int(channel), dbm);
    }
    // As with the hub, CAT gets the reading whichever transceiver it belongs to; m_cat may be
    // null.
    if (m_cat)
        m_cat->meterDbm(trx, channel, dbm);
}

void tarvReceiverWindow::setRxDbm(uint trx, uint channel, float dbm)
{
    setDbmMeter(trx, channel, double(dbm));
}

void tarvReceiverWindow::setAdcMeter(uint trx, uint channel, double left, double right)
{
    // The meter has one pair of ADC bars, so readings of other transceivers and of further
    // channels are dropped.
    if (trx != m_trx || channel != 0)
        return;
    m_smeter->SetAdcLMeterVal(left);
    m_smeter->SetAdcRMeterVal(right);
}

void tarvReceiverWindow::setRxAdc(uint trx, float left, float right)
{
    if (trx != m_trx)
        return;
    m_smeter->SetAdcLMeterVal(double(left));
    m_smeter->SetAdcRMeterVal(double(right));
}

// Unlike the SWR and microphone readings, power is not shown on a meter of this window here; it
// only goes to the hub.
void tarvReceiverWindow::setPowerMeter(uint trx, uint channel, double watts)
{
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setPowerMeter(trx, channel, watts);
}

void tarvReceiverWindow::setPowerPeak(float watts)
{
    setPowerMeter(m_trx, 0, double(watts));
}

// Deliberately does nothing with the value: the power reading passed to the hub comes from
// setPowerPeak().
void tarvReceiverWindow::setPowerRms(float) {}

void tarvReceiverWindow::setSwrMeter(uint trx, uint channel, double swr)
{
    m_smeter->SetSwrMeterVal(swr);
    m_extMeter->setSwr(swr);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setSwrMeter(trx, channel, swr);
}

void tarvReceiverWindow::setSwr(float swr)
{
    setSwrMeter(m_trx, 0, double(swr));
}

void tarvReceiverWindow::setMicMeter(uint trx, uint channel, double db)
{
    m_smeter->SetMicMeterVal(db);
    m_extMeter->setMic(db);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setMicMeter(trx, channel, db);
}

void tarvReceiverWindow::setWfmStereo(uint trx, bool on)
{
    if (trx == m_trx)
        m_panorama->setWfmStereo(on);
}

void tarvReceiverWindow::onWfmStereo(uint trx, bool on)
{
    setWfmStereo(trx, on);
}

// Display data.

void tarvReceiverWindow::setRxSpectrum(std::tuple<float*, float*, unsigned long> frame)
{
    // The tuple holds raw pointers, so the samples are neither copied nor taken over at this
    // point.
    m_panorama->setRxSpectrum(frame);
}

void tarvReceiverWindow::setDigOffset(int digl, int digu)
{
    m_panorama->setDigOffset(digl, digu);
    m_panorama->requestRepaint();
}

// The argument serves only as a notice that a rate changed. The actual rates are read back from
// m_functions, and without it nothing is updated.
void tarvReceiverWindow::setSampleRate(double)
{
    if (!m_functions)
        return;
    m_panorama->setSampleRate(m_functions->getCurrentPanSampleRateRX());
    // ControlFft is one shared instance, so only the window of transceiver 0 sets its rate. It
    // gets the receiver's sample rate, not the panorama's.
    m_panorama->setSampleRateTx(m_functions->getCurrentPanSampleRateTX());
    if (m_trx == 0)
        ControlFft::instance()->setSampleRate(m_functions->getCurrentSampleRateRX());
}

void tarvReceiverWindow::setMemStations(QList<Station> list)
{
    m_panorama->setMemStations(list);
}

void tarvReceiverWindow::setEiBiList(QList<Station> list)
{
    m_panorama->setEiBiStations(list);
}

void tarvReceiverWindow::updateGuiTimer()
{
    // Stops the pending timer, then runs changedMode() with the modulation already selected, so
    // the mode's settings are applied again.
    m_guiTimer.stop();
    changedMode(m_modulation->modulation());
}

void tarvReceiverWindow::setSkimmerFreq(quint32 receiver, double hz)
{
    // Skimmer frequencies are ignored while MOX or the tone button is on, so they cannot change
    // anything during a transmission.
    if (receiver != m_trx || m_buttonMox->isChecked() || m_buttonTone->isChecked())
        return;
    emit changedSkimmerFreq(receiver, hz);
}

// Switches.

void tarvReceiverWindow::changedSql(bool on)
{
    // When the call does not come from the button, the button has to follow. Its connection is
    // taken off meanwhile, because setChecked() would otherwise emit toggled() and run this whole
    // slot a second time. Other listeners of the button still get the signal.
    if (sender() != m_buttonSql) {
        disconnect(m_buttonSql, SIGNAL(toggled(bool)), this, SLOT(changedSql(bool)));
        m_buttonSql->setChecked(on);
        CHECKED_CONNECT(m_buttonSql, SIGNAL(toggled(bool)), this, SLOT(changedSql(bool)));
    }
    const int mode = m_modulation->modulation();
    // The squelch state is remembered per mode; a mode number outside the list is not stored, but
    // the switch still takes effect.
    if (mode >= 0 && mode < m_profile->modeSql.size())
        m_profile->modeSql[mode] = on;
    m_sqlControl->setEnableSql(on);
    const double level = m_smeter->getSqlValue();
    m_command->rxSql(m_trx, m_trx, on);
    // The command takes a whole number, so the fraction is cut off: -97.6 becomes -97. The hub
    // below receives the full value.
    m_command->rxSqlValue(m_trx, m_trx, int(level));
    if (DeviceManagerAbstract* hub = m_loader->getManager()) {
        hub->setSql(m_trx, on);
        hub->setSqlLevel(m_trx, level);
    }
}

void tarvReceiverWindow::setMute(bool on)
{
    m_command->rxMute(m_trx, 0, on);
    m_command->rxMute(m_trx, 1, on);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setMute(m_trx, on);
}

void tarvReceiverWindow::setVacEnable(bool on)
{
    m_command->vacEnable(m_trx, on);
}

// Only moves the button, and only for this window's transceiver; the overload with a single
// argument is the one that sends the command.
void tarvReceiverWindow::setVacEnable(uint trx, bool on)
{
    if (trx == m_trx)
        m_buttonVac->setChecked(on);
}

void tarvReceiverWindow::onVacEnable(uint trx, bool on)
{
    setVacEnable(trx, on);
}

void tarvReceiverWindow::onNotchFilterAdd()
{
    const size_t count = m_notch->filters();
    size_t slot = 0;
    // Finds the first slot that is not in use: with slots 0 and 1 enabled it stops at 2. If all
    // are taken, slot ends equal to count and no notch is added.
    while (slot < count && m_notch->isEnable(slot))
        ++slot;
    if (slot == count)
        return;
    const int band = m_currentBand;
    // These checks must precede the at() calls, which do not accept an index out of range. The
    // band is tested against both lists, since each is indexed with it.
    if (band < 0 || band >= m_profile->bandMode.size() || band >= m_profile->bandModeFilterBand.size())
        return;
    const int mode = int(m_profile->bandMode.at(band));
    if (mode < 0 || mode >= m_profile->bandModeFilterBand.at(band).size())
        return;
    const DeviceFunctionsAbstract::FilterBand filter = m_profile->bandModeFilterBand.at(band).at(mode);
    double offset = 0.0;
    switch (mode) {
    case DeviceFunctionsAbstract::LSB:
    case DeviceFunctionsAbstract::USB:
    case DeviceFunctionsAbstract::DIGL:
    case DeviceFunctionsAbstract::DIGU:
        // Middle of the passband: edges of 300 and 2700 Hz give an offset of 1500 Hz.
        offset = (filter.low + filter.high) / 2.0;
        break;
    case DeviceFunctionsAbstract::CW:
        offset = 2.0 * filter.high;
        break;
    case DeviceFunctionsAbstract::AM:
    case DeviceFunctionsAbstract::SAM:
    case DeviceFunctionsAbstract::DSB:
    case DeviceFunctionsAbstract::NFM:
    case DeviceFunctionsAbstract::WFM:
    case DeviceFunctionsAbstract::DRM:
        // For a passband lying evenly around the carrier the middle would be 0, the carrier
        // itself. Half the upper edge lands inside one sideband instead: 4000 gives 2000 Hz.
        offset = filter.high / 2.0;
        break;
    default:
        return;
    }
    // The notch is placed at an absolute frequency: VFO A at 7100000 Hz with an offset of 1500
    // gives 7101500 Hz.
    m_notch->setParam(size_t(band), slot, true, m_scaleA->getFreq() + offset, 200.0);
}

// Mixer modes: the two channels of this transceiver, or the transceivers
// against each other.

void tarvReceiverWindow::setMixerVfoMode(uint trx, int mode)
{
    if (trx != m_trx)
        return;
    // All four values start at zero and are all written at the end, so a mode leaves nothing
    // behind from the one before. Any mode other than 1 to 4 resets both channels to volume 0 and
    // balance 0.
    int volume[2] = {0, 0};
    int balance[2] = {0, 0};
    switch (mode) {
    case 1:
        volume[1] = -60;
        break;
    case 2:
        volume[0] = -60;
        break;
    case 3:
        balance[0] = 40;
        balance[1] = -40;
        break;
    case 4:
        balance[0] = -40;
        balance[1] = 40;
        break;
    default:
        break;
    }
    for (unsigned channel = 0; channel < 2; ++channel) {
        m_volumeControl->setVolume(channel, volume[channel]);
        m_volumeControl->setBalance(channel, balance[channel]);
    }
}

// Every window gets the same mode and works out its own share from m_trx. Both of its channels
// receive the same values, as the transceivers are set against each other here, not the channels.
void tarvReceiverWindow::onMixerMode(MixerControl::MixerMode mixerMode)
{
    const int mode = int(mixerMode);
    int volume = 0;
    int balance = 0;
    switch (mode) {
    case 1:
        // In mode 1 transceiver 0 keeps volume 0 and any other drops to -60; mode 2 does the same
        // in favour of transceiver 1.
        volume = m_trx == 0 ? 0 : -60;
        break;
    case 2:
        volume = m_trx == 1 ? 0 : -60;
        break;
    case 3:
        // Modes 3 and 4 put transceivers 0 and 1 on opposite sides: 40 and -40 here, -40 and 40 in
        // mode 4.
        balance = m_trx == 1 ? -40 : 40;
        break;
    case 4:
        balance = m_trx == 0 ? -40 : 40;
        break;
    default:
        break;
    }
    for (unsigned channel = 0; channel < 2; ++channel) {
        m_volumeControl->setVolume(channel, volume);
        m_volumeControl->setBalance(channel, balance);
    }
}

// Microphone sliders.

void tarvReceiverWindow::onMicVisible(bool visible)
{
    if (m_micSliders.isEmpty())
        return;
    m_buttonMic->setVisible(visible);
    // All sliders are hidden first, so at most the current one is visible afterwards. An index
    // outside the list leaves them all hidden.
    for (TarvSlider* s : qAsConst(m_micSliders))
        s->hide();
    const int current = m_micControl->current();
    if (visible && current >= 0 && current < m_micSliders.size())
        m_micSliders.at(current)->show();
}

void tarvReceiverWindow::changedMicIndex(uint index)
{
    // The index only decides whether to act. The value passed on comes from m_micControl, with a
    // negative one taken as 0.
    if (int(index) < m_micSliders.size())
        MicSync::instance()->setCurrent(unsigned(std::max(m_micControl->current(), 0)));
}

void tarvReceiverWindow::changedMicGain(uint index, int gain)
{
    if (int(index) >= m_micSliders.size())
        return;
    m_micSliders.at(int(index))->setValue(gain);
    // The slider above follows the gain of any listed microphone, but only the one currently
    // selected in MicSync is passed on to the radio, CAT and hub.
    if (index != MicSync::instance()->current())
        return;
    m_command->txMicValue(m_trx, gain);
    if (m_cat)
        m_cat->txMicValue(m_trx, gain);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setMicGain(m_trx, gain);
}

void tarvReceiverWindow::setStepsMicChanged(int steps)
{
    const int current = m_micControl->current();
    if (current < 0 || current >= m_micSliders.size())
        return;
    TarvSlider* s = m_micSliders.at(current);
    // The steps are relative to the slider's present position; a negative count turns the gain
    // down.
    s->setValue(s->value() + steps);
}

void tarvReceiverWindow::onRemoteDspControlsVisible(bool visible)
{
    // Inverted on purpose of the flag: while the remote DSP controls are visible, these two local
    // buttons are hidden.
    m_buttonRxEq->setVisible(!visible);
    m_buttonNb2->setVisible(!visible);
}

// Other slots.

void tarvReceiverWindow::onCompactBandModePanel(bool compact)
{
    // The tool panel and the two combo boxes replace each other: compact mode shows the boxes,
    // normal mode the panel.
    m_bandModeTools->setVisible(!compact);
    m_modulation->comboBox()->setVisible(compact);
    m_bandWidget->comboBox()->setVisible(compact);
}

void tarvReceiverWindow::showExtSmeter(bool on)
{
    m_dockSmeter->setVisible(on);
}

void tarvReceiverWindow::setRxEnable(int trx, bool on)
{
    // The dock follows the receiver only if the external meter is switched on in m_smeter;
    // otherwise its visibility is left alone.
    if (trx != int(m_trx) || !m_smeter->visibleExtMeter())
        return;
    m_dockSmeter->setVisible(on);
}

void tarvReceiverWindow::setFullScreen(bool on)
{
    if (on)
        showFullScreen();
    else
        showNormal();
}

QMenu* tarvReceiverWindow::getVolumeMenu() const
{
    return m_volumeControl->getMenu();
}

void tarvReceiverWindow::saveToMem()
{
    emit addToMem(m_trx);
}

void tarvReceiverWindow::saveToMem(uint trx)
{
    if (trx == m_trx)
        emit addToMem(m_trx);
}

void tarvReceiverWindow::onKnobStepChanged(int) {}
void tarvReceiverWindow::onMainVolume(double) {}

// Every window's change events reach the base handler (a style change must
// repaint the first window as well); an activated window other than the first
// becomes the target of the keyboard shortcuts.
void tarvReceiverWindow::changeEvent(QEvent* event)
{
    // ActivationChange arrives both when a window gains and when it loses activation;
    // isActiveWindow() lets only the gain through.
    if (m_trx != 0 && event->type() == QEvent::ActivationChange && isActiveWindow())
        KeySequence::instance()->setMainWindow(this);
    QWidget::changeEvent(event);
}

void tarvReceiverWindow::closeEvent(QCloseEvent* event)
{
    // Emitted before the base handler deals with the event, so directly connected listeners run
    // before the close goes ahead.
    emit sClose();
    QWidget::closeEvent(event);
}
