// MainWindowTZ5: the state display. Each switch of the central form writes
// the user's change to the state model, and the state model's change signal
// sets the switch; the loop ends at the unchanged control.
#include "MainWindowTZ5.h"

#include "AtuControl.h"
#include "CentralWidgetTZ5.h"
#include "DeviceManagerAbstract.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "Panorama.h"
#include "SMeter.h"
#include "Scale.h"
#include "SettingsControlTZ5.h"
#include "SmeterTZ5.h"
#include "tarvCommand.h"

#include <cmath>

namespace {

// The relative comparison of the state model's doubles.
bool equalValues(double a, double b) { return std::fabs(a - b) * 1e12 <= qMin(std::fabs(a), std::fabs(b)); }

} // namespace

// ---------------------------------------------------------------------------
// Control to state model

void MainWindowTZ5::changedBin(bool b) { manager()->setBin(0, b); }
void MainWindowTZ5::changedAnf(bool b) { manager()->setAnf(0, b); }
void MainWindowTZ5::changedNr(bool b) { manager()->setNr(0, b); }
void MainWindowTZ5::changedNb1(bool b) { manager()->setNb1(0, b); }
void MainWindowTZ5::changedNb2(bool b) { manager()->setNb2(0, b); }
void MainWindowTZ5::changedApf(bool b) { manager()->setApf(0, b); }
void MainWindowTZ5::changedDse(bool b) { manager()->setDse(0, b); }
void MainWindowTZ5::changedSunRX(bool b) { manager()->setSubRx(0, b); }
void MainWindowTZ5::changedSplit(bool b) { manager()->setSplit(0, b); }
void MainWindowTZ5::changedRit(bool b) { manager()->setRit(0, b); }
void MainWindowTZ5::changedXit(bool b) { manager()->setXit(0, b); }
void MainWindowTZ5::chagedVox(bool b) { manager()->setVox(0, b); }
void MainWindowTZ5::changedRxEq(bool b) { manager()->setRxEq(0, b); }
void MainWindowTZ5::changedTxEq(bool b) { manager()->setTxEq(0, b); }
void MainWindowTZ5::changedMon(bool b) { manager()->setMon(b); }
void MainWindowTZ5::changedAgc(int index) { manager()->setAgc(0, uint(index)); }
void MainWindowTZ5::changedPreamp(int index) { manager()->setPreamp(uint(index)); }

void MainWindowTZ5::chagedSql(bool b)
{
    m_meter->setSql(b);
    manager()->setSql(0, b);
}

void MainWindowTZ5::chagedComp(bool b)
{
    DeviceManagerAbstract* hub = manager();
    if (hub->m_txCompressorEnable != b)
        hub->setTxCompressorEnable(b);
}

void MainWindowTZ5::changedMode(int index)
{
    manager()->setMode(0, uint(index));
    m_central->onMode(0, uint(index));
}

// ---------------------------------------------------------------------------
// State model to control

void MainWindowTZ5::setBin(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbRxBin->setChecked(b);
}

void MainWindowTZ5::setAnf(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbRxAnf->setChecked(b);
}

void MainWindowTZ5::setNr(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbRxNr->setChecked(b);
}

void MainWindowTZ5::setNb1(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbRxNb1->setChecked(b);
}

void MainWindowTZ5::setNb2(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbRxNb2->setChecked(b);
}

void MainWindowTZ5::setApf(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbRxApf->setChecked(b);
}

void MainWindowTZ5::setDse(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbRxDse->setChecked(b);
}

void MainWindowTZ5::setSubRX(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbSubRX->setChecked(b);
}

void MainWindowTZ5::setSplit(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbSplit->setChecked(b);
}

void MainWindowTZ5::setRit(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbRit->setChecked(b);
}

void MainWindowTZ5::setXit(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbXit->setChecked(b);
}

void MainWindowTZ5::setSql(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbSql->setChecked(b);
}

void MainWindowTZ5::setVox(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbVox->setChecked(b);
}

void MainWindowTZ5::setRxEq(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbRXEQ->setChecked(b);
}

void MainWindowTZ5::setTxEq(quint32 trx, bool b)
{
    if (trx == 0)
        m_central->pbTXEQ->setChecked(b);
}

void MainWindowTZ5::setMon(bool b) { m_central->pbMon->setChecked(b); }
void MainWindowTZ5::setComp(bool b) { m_central->pbComp->setChecked(b); }

void MainWindowTZ5::setMute(bool b)
{
    if (sender() == m_central->pbMute)
        manager()->setMainMute(b);
    else
        m_central->pbMute->setChecked(b);
}

void MainWindowTZ5::setMode(quint32 trx, quint32 mode)
{
    if (trx == 0)
        m_central->cbMode->setCurrentIndex(int(mode));
}

void MainWindowTZ5::setAgcMode(quint32 trx, quint32 agc)
{
    if (trx == 0 && agc < quint32(m_central->cbAgc->count()))
        m_central->cbAgc->setCurrentIndex(int(agc));
}

void MainWindowTZ5::setPreamp(quint32 step) { m_central->cbPreamp->setCurrentIndex(int(step)); }

void MainWindowTZ5::setTransmitLock(bool disabled)
{
    m_scaleA->setDisabled(disabled);
    m_scaleB->setDisabled(disabled);
    m_central->cbMode->setDisabled(disabled);
    m_central->cbAgc->setDisabled(disabled);
    m_central->pageFrontEnd->setDisabled(disabled);
    m_central->pbRtprSw->setDisabled(disabled);
}

void MainWindowTZ5::setTrx(quint32 trx, bool on)
{
    if (trx != 0)
        return;
    (on ? m_central->pbTXMode : m_central->pbRXMode)->setChecked(true);
    setTransmitLock(on);
    m_meter->setTrxMode(on);
}

void MainWindowTZ5::setTune(quint32 trx, bool on)
{
    if (trx != 0)
        return;
    (on ? m_central->pbTXTune : m_central->pbRXMode)->setChecked(true);
    setTransmitLock(on);
    m_meter->setTrxMode(on);
}

void MainWindowTZ5::setLockTx(bool lock) { setTransmitLock(lock); }

void MainWindowTZ5::setBandFilter(quint32 trx, double low, double high)
{
    if (trx != 0 || (equalValues(0.0, low) && equalValues(0.0, high)))
        return;
    showFilterWidth(low, high);
}

void MainWindowTZ5::setVfo(quint32 trx, quint32 vfo, double hz)
{
    if (trx != 0 || vfo != 1)
        return;
    if (!equalValues(hz, m_scaleB->getFreq()))
        m_scaleB->setFreq(hz);
}

void MainWindowTZ5::setRf(quint32 trx, double value)
{
    if (trx == 0)
        m_central->lbRF->setText(QStringLiteral("RF: ") + QString::number(int(value)) + QStringLiteral(" dB"));
}

QString MainWindowTZ5::getMicName(quint32 index)
{
    switch (index) {
    case 0:
        return QStringLiteral(" 1");
    case 1:
        return QStringLiteral(" 2");
    case 2:
        return QStringLiteral(" PC");
    default:
        return QStringLiteral(" PX");
    }
}

void MainWindowTZ5::setMicGain(quint32 trx, double value)
{
    if (trx != 0)
        return;
    m_micGain = value;
    MicSync* mic = MicSync::instance();
    const unsigned int current = mic->current();
    m_central->lbMic->setText(QStringLiteral("MIC") + getMicName(current) + QStringLiteral(": ") +
                              QString::number(mic->value(current)) + QStringLiteral(" dB"));
}

void MainWindowTZ5::setMicId(quint32 trx, quint32 id)
{
    if (trx != 0)
        return;
    m_micId = id;
    setMicGain(0, m_micGain);
    setMicGain(0, MicSync::instance()->value(manager()->micId(0)));
}

void MainWindowTZ5::setMainVolume(double value)
{
    m_central->lbVolume->setText(QStringLiteral("VOL: ") + QString::number(int(value)) + QStringLiteral(" dB"));
}

void MainWindowTZ5::setSqlLevel(quint32 trx, double level)
{
    if (trx == 0)
        m_meter->setSqlLevel(level);
}

void MainWindowTZ5::setPa(bool b) { m_meter->setPa(b); }

void MainWindowTZ5::setLock(quint32 trx, bool b)
{
    if (trx == 0)
        m_meter->setLock(b);
}

void MainWindowTZ5::setVoiceRec(quint32 trx, bool b)
{
    if (trx != 0)
        return;
    m_meter->setRec(b);
    emit manager()->voiceRecInd(b);
}

void MainWindowTZ5::setVoicePlay(quint32 trx, bool b)
{
    if (trx == 0)
        m_meter->setPlay(b);
}

void MainWindowTZ5::setRecIQ(quint32 trx, bool b)
{
    if (trx == 0)
        m_meter->setRecIQ(b);
}

void MainWindowTZ5::onAtuEnable(bool enabled)
{
    m_central->lbAtuMessage->setVisible(!enabled);
    m_central->pbTunerBypass->setVisible(enabled);
    m_central->pbTunerRx->setVisible(enabled);
    m_central->pbTunerTx->setVisible(enabled);
    m_central->pbRXAfterTune->setVisible(enabled);
    if (QWidget* panel = AtuControl::instance()->widget())
        panel->setVisible(enabled);
}

void MainWindowTZ5::setOscChanged(quint32, double) {}
void MainWindowTZ5::setIfChanged(quint32, double) {}
void MainWindowTZ5::setVfoStep(quint32, quint32) {}
void MainWindowTZ5::setRitOffset(quint32, double) {}
void MainWindowTZ5::setXitOffset(quint32, double) {}
void MainWindowTZ5::setRX2Enable(quint32) {}
void MainWindowTZ5::setVacEnableChanged(quint32, bool) {}
void MainWindowTZ5::setSampleRate(double) {}
void MainWindowTZ5::setTxBandFilter(quint32, int, int) {}
void MainWindowTZ5::setSpectrogram(float**, quint32, quint32) {}

// ---------------------------------------------------------------------------
// Other inputs

void MainWindowTZ5::setDbmMeter(quint32 trx, quint32 channel, double dbm)
{
    if (trx == 0 && channel == 0)
        m_meter->setSmeter(dbm);
}

void MainWindowTZ5::setMeterMic(quint32, quint32, double value)
{
    m_meter->setMic(m_sMeter ? m_sMeter->currentMicValue() : value);
}

void MainWindowTZ5::changedVfoA(double hz)
{
    if (m_panorama)
        m_panorama->setVfoA(hz, false);
}

void MainWindowTZ5::changedVfoB(double hz) { manager()->setVfo(0, 1, hz); }

void MainWindowTZ5::onUpdateSqlLevel() { manager()->setSqlLevel(0, manager()->sqlLevel(0) + 0.01); }

void MainWindowTZ5::setCurrentMic(quint32 index) { m_settingsControl->micIdChanged(0, index); }

void MainWindowTZ5::txEqEnable(int, bool on) { m_central->pbTXEQ->setChecked(on); }

void MainWindowTZ5::txEqValues(int trx, QList<int> gains) { m_command->txEqualizer(uint(trx), gains); }

void MainWindowTZ5::changedRX2Enable(bool on) { manager()->setActiveTranceivers(on ? 2 : 1); }
void MainWindowTZ5::changedVacEnable(bool on) { manager()->setVacEnable(0, on); }
void MainWindowTZ5::changedCatEnable(bool on) { manager()->setCatEnable(0, on); }

void MainWindowTZ5::switchBandScopeControl()
{
    DeviceManagerAbstract* hub = manager();
    hub->setBandScopeControl(!hub->bandScopeControl());
}
