// Transmit switching of the window: MOX and Tune, the device's reports on
// transmitting, the controls locked while on air, the panorama's dBm range in
// transmit, the transmit readings for TCI, and the voice and IQ recorders.

#include "tarvReceiverWindow.h"

#include "AntSwitcher.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "Common.h"
#include "CtcssControl.h"
#include "DeviceManagerAbstract.h"
#include "ExtMeter.h"
#include "FreeTx.h"
#include "ManagerLoader.h"
#include "MicrophoneControl.h"
#include "ModulationWidget.h"
#include "Panorama.h"
#include "QRightClickButton.h"
#include "SMeter.h"
#include "Scale.h"
#include "SensorsControl.h"
#include "SyncControl.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "VoiceMessage.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "SeamedMessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QPushButton>
#include <QtDebug>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>

namespace {

Kestrova::TciTrxState& tciState()
{
    return TciManager::instance().trxState();
}

bool generalTx()
{
    return FreeTx::getInstance()->isTx();
}

} // namespace

// The panorama's dBm range for transmit (on) or for the current band (off).
void tarvReceiverWindow::applyTxDbmRange(bool on)
{
    float offset = 0.0f;
    float scale = 0.0f;
    if (on) {
        const bool cw = m_modulation->modulation() == DeviceFunctionsAbstract::CW;
        DeviceManagerAbstract* hub = m_loader->getManager();
        const bool monitor = hub && hub->mon();
        if (cw && (!monitor || !m_functions->showTxSpectrumInCwWithMoc()))
            return;
        offset = m_panOffsetTx;
        scale = m_panScaleTx;
    } else {
        const int amateur = m_functions->listAmatureBands().size();
        if (m_currentBand < 0 || m_currentBand >= amateur || m_currentBand >= m_profile->bandDbmOffset.size()
            || m_currentBand >= m_profile->bandDbmScale.size())
            return;
        offset = m_profile->bandDbmOffset.at(m_currentBand);
        scale = m_profile->bandDbmScale.at(m_currentBand);
    }
    m_panorama->setDbmRangeNow(offset, scale);
}

void tarvReceiverWindow::changedTx(bool on)
{
    if (!m_functions)
        return;
    if (!on)
        stopVoiceOnAir();
    m_panorama->setWaterfaldHold(true);
    if (on) {
        const int mic = m_micControl->current();
        m_command->txMic(m_trx, uint(std::max(mic, 0)));
        if (m_cat && mic >= 0 && mic < m_micSliders.size())
            m_cat->txMicValue(m_trx, m_micSliders.at(mic)->value());
        m_command->burstToneParam(m_trx, double(m_spinBurstFreq->value()), double(m_spinBurstDeviation->value()));
        m_ctcss->emitTxState();
        m_command->txDrive(m_trx, uint(m_sliderDrive->value()));
        m_command->ctcssTone(m_trx, m_rxTone->currentIndex());
        m_command->ctcssTxTone(m_trx, m_txTone->currentIndex());
    }
    SyncControl::instance()->setTrx(m_trx, on);
    if (m_cat)
        m_cat->mox(m_trx, catTransmitting(on));
    m_command->trxMode(m_trx, 0, on);
    m_panorama->setTxEnable(on);
    m_smeter->SetTx(on);
    m_extMeter->setTrx(on);
    lockGuiInTX(on);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setMox(m_trx, on);
    applyTxDbmRange(on);
    m_panorama->setWaterfaldHold(false);
}

void tarvReceiverWindow::changedTone(bool on)
{
    m_command->txToneDrive(m_trx, uint(m_sliderToneDrive->value()));
    if (!m_buttonMox->isChecked()) {
        m_command->txDrive(m_trx, uint(m_sliderDrive->value()));
        m_command->tonMode(m_trx, 0, on);
        m_panorama->setTxEnable(on);
        m_smeter->SetTx(on);
        m_extMeter->setTrx(on);
    }
    if (m_cat)
        m_cat->mox(m_trx, catTransmitting(on));
    SyncControl::instance()->setTrx(m_trx, on);
    lockGuiInTX(on);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setTone(m_trx, on);
    if (m_functions)
        applyTxDbmRange(on);
}

bool tarvReceiverWindow::catTransmitting(bool on) const
{
    // A release the radio has not confirmed yet: it still transmits. (A key
    // is told as the switch says: the CAT port's own transmit request goes
    // on holding it until it releases it.)
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    return on || (tci.onAirKnown(m_trx) && (tci.trxReported(m_trx) || tci.tuneReported(m_trx)));
}

void tarvReceiverWindow::tellCatOnAir()
{
    if (m_cat && TciManager::instance().trxState().onAirKnown(m_trx))
        m_cat->mox(m_trx, catTransmitting(m_buttonMox->isChecked() || m_buttonTone->isChecked()));
}

void tarvReceiverWindow::markOnAir(QPushButton* button, bool onAir)
{
    if (button->property("onAir").toBool() == onAir)
        return;
    button->setProperty("onAir", onAir);
    // The style sheet reads the property at the next polish.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

void tarvReceiverWindow::setMoxChacked(uint trx, bool on)
{
    // The device ended what this transceiver had on the air (its link went):
    // a tone ends as a click on Tune would end it.
    if (trx == m_trx && !on && m_buttonTone->isChecked())
        m_buttonTone->setChecked(false);
    if (trx != m_trx || m_buttonMox->isChecked() == on || !m_functions)
        return;
    if (m_bandWidget->band() == m_functions->listAmatureBands().size() && !generalTx())
        return;
    m_panorama->setWaterfaldHold(true);
    disconnect(m_buttonMox, SIGNAL(toggled(bool)), this, SLOT(changedTx(bool)));
    m_buttonMox->setChecked(on);
    CHECKED_CONNECT(m_buttonMox, SIGNAL(toggled(bool)), this, SLOT(changedTx(bool)));
    if (!on)
        stopVoiceOnAir();
    if (on)
        m_command->txMic(m_trx, uint(std::max(m_micControl->current(), 0)));
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setMox(m_trx, on);
    if (m_cat)
        m_cat->mox(m_trx, catTransmitting(on));
    m_panorama->setTxEnable(on);
    m_smeter->SetTx(on);
    m_extMeter->setTrx(on);
    applyTxDbmRange(on);
    // A transmission the window keyed locked it: its end frees it again.
    if (!on) {
        lockGuiInTX(false);
        SyncControl::instance()->setTrx(m_trx, false);
    }
    m_panorama->setWaterfaldHold(false);
    tciState().setTrx(m_trx, on);
}

void tarvReceiverWindow::setMoxEnable(uint trx, bool allowed)
{
    if (trx != m_trx)
        return;
    m_moxAllowed = allowed;
    const bool g = m_moxAllowed || generalTx();
    m_buttonTone->setEnabled(g && !m_trxLocked && !m_buttonMox->isChecked());
    m_buttonMox->setEnabled(g && !m_trxLocked && !m_buttonTone->isChecked());
    m_buttonBurst->setEnabled(g && !m_trxLocked);
    emit moxLockChanged(m_trx, m_buttonMox->isEnabled());
    emit tunLockChanged(m_trx, m_buttonTone->isEnabled());
    tciState().setTxEnable(m_trx, m_buttonMox->isEnabled());
}

void tarvReceiverWindow::setTrxLock(uint trx, bool locked)
{
    if (trx != m_trx)
        return;
    m_trxLocked = locked;
    const bool enabled = (m_moxAllowed || generalTx()) && !m_trxLocked;
    m_buttonTone->setEnabled(enabled);
    m_buttonMox->setEnabled(enabled);
    m_buttonBurst->setEnabled(enabled);
    emit moxLockChanged(m_trx, m_buttonMox->isEnabled());
    emit tunLockChanged(m_trx, m_buttonTone->isEnabled());
    tciState().setTxEnable(m_trx, m_buttonMox->isEnabled());
}

void tarvReceiverWindow::setDisableTone(bool moxOn)
{
    m_buttonTone->setEnabled(!moxOn && !m_trxLocked && (m_moxAllowed || generalTx()));
    emit tunLockChanged(m_trx, m_buttonTone->isEnabled());
}

void tarvReceiverWindow::setDisableMox(bool toneOn)
{
    const bool enabled = !toneOn && !m_trxLocked && (m_moxAllowed || generalTx());
    m_buttonMox->setEnabled(enabled);
    m_buttonBurst->setEnabled(enabled);
    emit moxLockChanged(m_trx, m_buttonMox->isEnabled());
    tciState().setTxEnable(m_trx, m_buttonMox->isEnabled());
}

void tarvReceiverWindow::setLockSecondaryTools(bool lock)
{
    if (!m_functions || m_functions->isRemote())
        return;
    for (const char* name : {"LeftWidget", "RightWidget"})
        if (QWidget* w = findChild<QWidget*>(QLatin1String(name)))
            w->setDisabled(lock);
    for (QPushButton* b : {m_buttonBin, m_buttonNr, m_buttonNb1, m_buttonNb2, m_buttonAnf, m_buttonApf, m_buttonDse,
                           m_buttonRxEq})
        b->setDisabled(lock);
}

void tarvReceiverWindow::lockGuiInTX(bool on)
{
    setLockSecondaryTools(on);
    m_scaleA->setDisabled(on);
    for (const char* name : {"WidgetVfoATx", "WidgetVfoBTx", "WidgetBandModeTools", "ReceiverWindowWidgetGlobalBandVfoB",
                             "WidgetScaleVfoB", "ReceiverWindowWidgetGlobalBand"})
        if (QWidget* w = findChild<QWidget*>(QLatin1String(name)))
            w->setDisabled(on);
    for (QWidget* w : {static_cast<QWidget*>(m_buttonLock), static_cast<QWidget*>(m_buttonNumPad),
                       static_cast<QWidget*>(m_rxAntVhf), static_cast<QWidget*>(m_txAntHf),
                       static_cast<QWidget*>(m_txAntVhf)})
        w->setDisabled(on);
    m_rxAntHf->setDisabled(on || AntSwitcher::instance()->isRxOnlyEnable());
    m_panorama->setLockDDS(on || m_buttonLock->isChecked());
    m_panorama->setLockFilter(on || m_buttonLock->isChecked());
}

void tarvReceiverWindow::onLockControlsInTx(bool lock)
{
    m_modulation->setLock(lock);
    m_bandWidget->setLock(lock);
}

void tarvReceiverWindow::onTxInfo()
{
    if (!m_buttonMox->isChecked() && !m_buttonTone->isChecked())
        return;
    tciState().setTxPower(SensorsControl::instance()->powerPeak());
    tciState().setTxSwr(SensorsControl::instance()->swr());
}

void tarvReceiverWindow::setTxSpectrum(std::tuple<float*, float*, size_t> frame)
{
    if (!m_buttonMox->isChecked() && !m_buttonTone->isChecked())
        return;
    QCheckBox* stop = m_options ? m_options->findChild<QCheckBox*>(QStringLiteral("chbStopInTxMode")) : nullptr;
    if (stop && stop->isChecked())
        std::get<1>(frame) = nullptr;
    m_panorama->setTxSpectrum(frame);
}

// Voice messages and IQ recording.

namespace {

// Whether transceiver `trx`'s voice message file plays; a file that does
// not is told, with the reason, before anything keys or plays.
bool voiceMessagePlays(QWidget* parent, uint trx)
{
    const QString file = VoiceMessage::fileName(Common::settingsPath(), trx);
    const QString problem = VoiceMessage::fileProblem(file);
    if (problem.isEmpty())
        return true;
    qWarning().noquote() << "tarvReceiverWindow: the voice message" << file << "is not played:" << problem;
    static SeamedMessage box(QMessageBox::Warning);
    box.show(parent, QApplication::applicationName(),
             QCoreApplication::translate("tarvReceiverWindow", "The voice message %1 is not played: %2.")
                 .arg(QDir::toNativeSeparators(file), problem));
    return false;
}

} // namespace

// The play button's right-button toggle: the message plays without
// transmitting.
void tarvReceiverWindow::changedVoicePlay(bool on)
{
    if (on && !voiceMessagePlays(this, m_trx)) {
        m_buttonVoicePlay->setChecked(false);
        return;
    }
    m_buttonVoiceRec->setDisabled(on);
    m_command->voicePlay(m_trx, on);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setVoicePlay(m_trx, on);
}

// The play button's left-button toggle, the panels' and the state hub's
// on-air play: MOX goes with the message. The device's report that the
// message ended releases MOX again (setVoicePlay).
void tarvReceiverWindow::changedTxVoicePlay(bool on)
{
    if (!powerOn() || !m_buttonMox->isEnabled() || m_buttonVoiceRec->isChecked()) {
        // Refused: the button, toggled by the click already, shows what
        // plays. Its toggled signal has no receiver.
        m_buttonVoicePlay->setChecked(!on);
        return;
    }
    // A file the device would refuse never keys the transmitter.
    if (on && !voiceMessagePlays(this, m_trx)) {
        m_buttonVoicePlay->setChecked(false);
        return;
    }
    m_moxByVoice = on;
    m_buttonMox->setChecked(on);
    m_buttonVoiceRec->setDisabled(on);
    m_command->voicePlay(m_trx, on);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setVoicePlay(m_trx, on);
}

// MOX released while an on-air play holds it (the button, CAT, TCI, a
// panel, the keys or the device): the play ends with the transmission, so
// the rest of the message never goes out under the next MOX.
void tarvReceiverWindow::stopVoiceOnAir()
{
    if (!m_moxByVoice)
        return;
    m_moxByVoice = false;
    // The play button shows the end at once (its toggled signal has no
    // receiver); the device's report of the end follows through setVoicePlay.
    m_buttonVoicePlay->setChecked(false);
    m_buttonVoiceRec->setDisabled(false);
    m_command->voicePlay(m_trx, false);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setVoicePlay(m_trx, false);
}

void tarvReceiverWindow::setVoicePlay(uint trx, bool on)
{
    if (trx != m_trx)
        return;
    DeviceManagerAbstract* hub = m_loader->getManager();
    if (hub)
        hub->setVoicePlay(m_trx, on);
    m_buttonVoiceRec->setDisabled(on);
    disconnect(m_buttonVoicePlay, SIGNAL(rightToggled(bool)), this, SLOT(changedVoicePlay(bool)));
    m_buttonVoicePlay->setChecked(on);
    if (hub)
        hub->setVoicePlay(m_trx, on);
    CHECKED_CONNECT(m_buttonVoicePlay, SIGNAL(rightToggled(bool)), this, SLOT(changedVoicePlay(bool)));
    if (m_moxByVoice && !on) {
        m_moxByVoice = false;
        m_buttonMox->setChecked(false);
    }
}

void tarvReceiverWindow::changedVoiceRec(bool on)
{
    m_buttonVoicePlay->setDisabled(on);
    m_command->voiceRec(m_trx, on);
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setVoiceRec(m_trx, on);
}

void tarvReceiverWindow::setVoiceRec(uint trx, bool on)
{
    if (trx != m_trx)
        return;
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setVoiceRec(m_trx, on);
    m_buttonVoicePlay->setDisabled(on);
    disconnect(m_buttonVoiceRec, SIGNAL(toggled(bool)), this, SLOT(changedVoiceRec(bool)));
    m_buttonVoiceRec->setChecked(on);
    CHECKED_CONNECT(m_buttonVoiceRec, SIGNAL(toggled(bool)), this, SLOT(changedVoiceRec(bool)));
}

void tarvReceiverWindow::setIQWrite(bool on)
{
    m_command->setIqWriter(on, int(m_trx));
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setRecIQ(m_trx, on);
}

void tarvReceiverWindow::setIQWrite(bool on, int trx)
{
    if (trx != int(m_trx))
        return;
    disconnect(m_buttonIq, SIGNAL(toggled(bool)), this, SLOT(setIQWrite(bool)));
    m_buttonIq->setChecked(on);
    CHECKED_CONNECT(m_buttonIq, SIGNAL(toggled(bool)), this, SLOT(setIQWrite(bool)));
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setRecIQ(m_trx, on);
}
