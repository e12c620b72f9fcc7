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
