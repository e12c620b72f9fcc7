// The window's slots. The display-only ones do their whole work here; those
// that talk to the device, the state hub and the stores keep their place in
// the connections and act on the window's own controls only.

#include "tarvReceiverWindow.h"

#include "BandProfile.h"
#include "BandWidget.h"
#include "Equalizer.h"
#include "ExtMeter.h"
#include "MicrophoneControl.h"
#include "ModulationWidget.h"
#include "Panorama.h"
#include "QRightClickButton.h"
#include "SMeter.h"
#include "Scale.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "sqlControl.h"
#include "tarvVolumeControl.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

void tarvReceiverWindow::reset()
{
    m_buttonMox->setChecked(false);
    m_buttonTone->setChecked(false);
}

void tarvReceiverWindow::setStart()
{
    m_start = true;
    m_volumeControl->setStart();
}

void tarvReceiverWindow::setStop()
{
    m_start = false;
}

void tarvReceiverWindow::initStates(bool) {}
void tarvReceiverWindow::setPreampId(int) {}
void tarvReceiverWindow::postInit() {}

void tarvReceiverWindow::setMemStations(QList<Station> list)
{
    m_panorama->setMemStations(list);
}

void tarvReceiverWindow::setEiBiList(QList<Station> list)
{
    m_panorama->setEiBiStations(list);
}

void tarvReceiverWindow::setRxSpectrum(std::tuple<float*, float*, unsigned long> frame)
{
    m_panorama->setRxSpectrum(frame);
}

void tarvReceiverWindow::setTxSpectrum(std::tuple<float*, float*, size_t> frame)
{
    m_panorama->setTxSpectrum(frame);
}

void tarvReceiverWindow::getParams(quint32 receiver, double& freq, quint32& mode)
{
    if (receiver != m_trx)
        return;
    freq = m_scaleA->getFreq();
    mode = quint32(m_modulation->modulation());
}

void tarvReceiverWindow::setParams(quint32, double, quint32) {}
void tarvReceiverWindow::setVfoFromBandScope(quint32, quint32, double) {}

void tarvReceiverWindow::onRemoteDeviceChanged(bool)
{
    if (!m_functions || !m_functions->isRemote())
        return;
}

void tarvReceiverWindow::setRxEnable(int trx, bool on)
{
    if (trx != int(m_trx) || !m_smeter->visibleExtMeter())
        return;
    m_dockSmeter->setVisible(on);
}

void tarvReceiverWindow::onCompactBandModePanel(bool compact)
{
    m_bandModeTools->setVisible(!compact);
    m_modulation->comboBox()->setVisible(compact);
    m_bandWidget->comboBox()->setVisible(compact);
}

void tarvReceiverWindow::onMicVisible(bool) {}

void tarvReceiverWindow::leaeveMic()
{
    m_buttonMic->setText(m_micControl->currentName());
}

void tarvReceiverWindow::enterMic()
{
    if (auto* s = qobject_cast<TarvSlider*>(sender()))
        m_buttonMic->setText(QString::number(s->value()) + tr("dB"));
}

void tarvReceiverWindow::changeMic(int) {}

void tarvReceiverWindow::setCwParam(const SDR::CwParam& param)
{
    m_cwParam = param;
}

void tarvReceiverWindow::changedBand(int band, bool)
{
    if (band >= 0)
        m_currentBand = band;
}

void tarvReceiverWindow::changedMode(int mode)
{
    m_sqlControl->setMode(mode);
    emit modulationChanged(m_trx, DeviceFunctionsAbstract::Mode(mode));
}

void tarvReceiverWindow::changedVfoA(double) {}
void tarvReceiverWindow::changedVfoB(double) {}

void tarvReceiverWindow::changedBandFilter(double low, double high)
{
    emit changedBandFilter(m_trx, low, high);
}

void tarvReceiverWindow::changedFilter2(unsigned, bool) {}
void tarvReceiverWindow::changedGlobalBand(int) {}
void tarvReceiverWindow::changedGlobalBandB(int) {}
void tarvReceiverWindow::updateBandStack() {}

void tarvReceiverWindow::popBandStack(BandStackParam)
{
    if (!m_start || !m_functions)
        return;
}

void tarvReceiverWindow::setBandStackId(int id)
{
    m_labelStack->setText(QString::number(id));
}

void tarvReceiverWindow::setVfoA_To_VfoB() {}
void tarvReceiverWindow::setVfoA_From_VfoB() {}
void tarvReceiverWindow::replaceVfo() {}
void tarvReceiverWindow::setVfoAFromNuPad(double) {}
void tarvReceiverWindow::setVfoBFromNuPad(double) {}

void tarvReceiverWindow::changeRxB(bool on)
{
    m_volumeControl->setEnableB(on);
    emit subRxEnabledChanged(m_trx, on);
}

void tarvReceiverWindow::changedTxFilter(int) {}

void tarvReceiverWindow::setLockDDS(bool lock)
{
    for (QWidget* w : {m_buttonAToB, m_buttonBToA, m_buttonSwap})
        w->setDisabled(lock);
}

void tarvReceiverWindow::saveToMem()
{
    emit addToMem(m_trx);
}

void tarvReceiverWindow::setFrZone(double) {}
void tarvReceiverWindow::setSkimmerFreq(quint32, double) {}

void tarvReceiverWindow::changeRf(int) {}

void tarvReceiverWindow::enterRf()
{
    m_labelRf->setText(QString::number(m_sliderRf->value()) + tr("dB"));
}

void tarvReceiverWindow::leaeveRf()
{
    m_labelRf->setText(tr("RF:"));
}

void tarvReceiverWindow::changeDrive(int value)
{
    m_currentDrive = value;
}

void tarvReceiverWindow::enterDrive()
{
    m_labelDrive->setText(QString::number(m_sliderDrive->value()) + QStringLiteral("%"));
}

void tarvReceiverWindow::leaeveDrive()
{
    m_labelDrive->setText(tr("Drive:"));
}

void tarvReceiverWindow::changeToneDrive(int) {}

void tarvReceiverWindow::enterToneDrive()
{
    m_labelToneDrive->setText(QString::number(m_sliderToneDrive->value()) + QStringLiteral("%"));
}

void tarvReceiverWindow::leaeveToneDrive()
{
    m_labelToneDrive->setText(tr("Tune:"));
}

void tarvReceiverWindow::changeSpeed(int) {}

void tarvReceiverWindow::enterSpeed()
{
    m_buttonSpeed->setText(QString::number(m_sliderCwSpeed->value()) + tr(" wpm"));
}

void tarvReceiverWindow::leaeveSpeed()
{
    m_buttonSpeed->setText(tr("Speed:"));
}

void tarvReceiverWindow::changedNb1(bool) {}
void tarvReceiverWindow::changedNb2(bool) {}
void tarvReceiverWindow::changedNr(bool) {}
void tarvReceiverWindow::changedAnf(bool) {}
void tarvReceiverWindow::changedApf(bool) {}
void tarvReceiverWindow::changedDse(bool) {}
void tarvReceiverWindow::changedBin(bool) {}
void tarvReceiverWindow::changedAgcMode(int) {}
void tarvReceiverWindow::changedVfoStep(int) {}

void tarvReceiverWindow::changedSql(bool on)
{
    m_sqlControl->setEnableSql(on);
}

void tarvReceiverWindow::changedSqlValue(double) {}

void tarvReceiverWindow::changedRxEqEnable(bool on)
{
    m_eqRxEnable = on;
}

void tarvReceiverWindow::changedRxEqValue(QList<int> levels)
{
    m_profile->rxEqLevels = levels;
}

void tarvReceiverWindow::setMute(bool) {}
void tarvReceiverWindow::changedVox(bool) {}
void tarvReceiverWindow::setIQWrite(bool) {}
void tarvReceiverWindow::onWfmStereo(bool) {}

void tarvReceiverWindow::setFullScreen(bool on)
{
    if (on)
        showFullScreen();
    else
        showNormal();
}

void tarvReceiverWindow::showExtSmeter(bool on)
{
    m_dockSmeter->setVisible(on);
}

void tarvReceiverWindow::onNotchFilterAdd() {}
void tarvReceiverWindow::onMixerMode(MixerControl::MixerMode) {}
void tarvReceiverWindow::changedTx(bool) {}
void tarvReceiverWindow::changedTone(bool) {}

void tarvReceiverWindow::changedVoicePlay(bool on)
{
    m_buttonVoiceRec->setDisabled(on);
}

void tarvReceiverWindow::changedTxVoicePlay(bool on)
{
    m_buttonVoiceRec->setDisabled(on);
}

void tarvReceiverWindow::changedVoiceRec(bool on)
{
    m_buttonVoicePlay->setDisabled(on);
}

void tarvReceiverWindow::setDrive(QObject*, quint32, quint32, double) {}
void tarvReceiverWindow::setTone(QObject*, quint32, double) {}
void tarvReceiverWindow::setRitEnable(bool) {}
void tarvReceiverWindow::setXitEnable(bool) {}
void tarvReceiverWindow::setRitValue(int) {}
void tarvReceiverWindow::setXitValue(int) {}
void tarvReceiverWindow::setRitReset() {}
void tarvReceiverWindow::setXitReset() {}
void tarvReceiverWindow::changedPanoffset(float) {}
void tarvReceiverWindow::changedPanScale(float) {}
void tarvReceiverWindow::changedPanZoomPos(qint64) {}
void tarvReceiverWindow::changedPanZoomScale(float) {}
void tarvReceiverWindow::setEnableCTCSS(bool) {}
void tarvReceiverWindow::setToneCTCSS(int) {}
void tarvReceiverWindow::setTxToneCTCSS(int) {}
void tarvReceiverWindow::setCTCSS_Mode(int) {}
void tarvReceiverWindow::setCTCSS_Level(int) {}
void tarvReceiverWindow::onCtcssLevelChanged(int, int) {}
void tarvReceiverWindow::setRPTR(bool) {}
void tarvReceiverWindow::updateStateRPTR() {}
void tarvReceiverWindow::setBurstTone(bool) {}
void tarvReceiverWindow::changedBurstToneParam() {}
void tarvReceiverWindow::onBurstToneTimeout(int) {}
void tarvReceiverWindow::timeoutBurstTone() {}
void tarvReceiverWindow::onTxInfo() {}
void tarvReceiverWindow::updateGuiTimer() {}
