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

void tarvReceiverWindow::setCwParam(const SDR::CwParam& param)
{
    m_cwParam = param;
}

void tarvReceiverWindow::saveToMem()
{
    emit addToMem(m_trx);
}

void tarvReceiverWindow::setSkimmerFreq(quint32, double) {}

void tarvReceiverWindow::enterRf()
{
    m_labelRf->setText(QString::number(m_sliderRf->value()) + tr("dB"));
}

void tarvReceiverWindow::leaeveRf()
{
    m_labelRf->setText(tr("RF:"));
}

void tarvReceiverWindow::enterDrive()
{
    m_labelDrive->setText(QString::number(m_sliderDrive->value()) + QStringLiteral("%"));
}

void tarvReceiverWindow::leaeveDrive()
{
    m_labelDrive->setText(tr("Drive:"));
}

void tarvReceiverWindow::enterToneDrive()
{
    m_labelToneDrive->setText(QString::number(m_sliderToneDrive->value()) + QStringLiteral("%"));
}

void tarvReceiverWindow::leaeveToneDrive()
{
    m_labelToneDrive->setText(tr("Tune:"));
}

void tarvReceiverWindow::enterSpeed()
{
    m_buttonSpeed->setText(QString::number(m_sliderCwSpeed->value()) + tr(" wpm"));
}

void tarvReceiverWindow::leaeveSpeed()
{
    m_buttonSpeed->setText(tr("Speed:"));
}

void tarvReceiverWindow::changedSql(bool on)
{
    m_sqlControl->setEnableSql(on);
}

void tarvReceiverWindow::setMute(bool) {}
void tarvReceiverWindow::setIQWrite(bool) {}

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

void tarvReceiverWindow::setRitEnable(bool) {}
void tarvReceiverWindow::setXitEnable(bool) {}
void tarvReceiverWindow::setRitValue(int) {}
void tarvReceiverWindow::setXitValue(int) {}
void tarvReceiverWindow::setRitReset() {}
void tarvReceiverWindow::setXitReset() {}
void tarvReceiverWindow::setEnableCTCSS(bool) {}
void tarvReceiverWindow::setToneCTCSS(int) {}
void tarvReceiverWindow::setTxToneCTCSS(int) {}
void tarvReceiverWindow::setCTCSS_Mode(int) {}
void tarvReceiverWindow::setCTCSS_Level(int) {}
void tarvReceiverWindow::changedCtcssLevel(int) {}
void tarvReceiverWindow::onCtcssLevelChanged(int, int) {}
void tarvReceiverWindow::setRPTR(bool) {}
void tarvReceiverWindow::updateStateRPTR() {}
void tarvReceiverWindow::setBurstTone(bool) {}
void tarvReceiverWindow::changedBurstToneParam() {}
void tarvReceiverWindow::onBurstToneTimeout(int) {}
void tarvReceiverWindow::timeoutBurstTone() {}
void tarvReceiverWindow::onTxInfo() {}
void tarvReceiverWindow::updateGuiTimer() {}
void tarvReceiverWindow::writeSettings(QSettings*) {}
void tarvReceiverWindow::readSettings(QSettings*) {}
void tarvReceiverWindow::writeProfile(QSettings*) {}
void tarvReceiverWindow::readProfile(QSettings*) {}
