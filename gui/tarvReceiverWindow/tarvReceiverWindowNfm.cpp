// The NFM tools of the window: CTCSS, the burst tone on a timed transmission,
// and the repeater offset with the memory it puts back when it goes off. The
// process-wide NfmSync store drives the controls of every window.

#include "tarvReceiverWindow.h"

#include "BandProfile.h"
#include "CheckedConnect.h"
#include "CtcssControl.h"
#include "DeviceManagerAbstract.h"
#include "Panorama.h"
#include "Scale.h"
#include "tarvCommand.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

NfmSync* nfm()
{
    return NfmSync::instance();
}

} // namespace

// CTCSS from the window's controls.

void tarvReceiverWindow::setEnableCTCSS(bool on)
{
    m_ctcss->setEnable(on);
    nfm()->setCtcss(int(m_trx), on);
}

void tarvReceiverWindow::setToneCTCSS(int id)
{
    if (id < 0)
        return;
    m_ctcss->setRxToneId(id);
    nfm()->setCtcssRxId(int(m_trx), id);
}

void tarvReceiverWindow::setTxToneCTCSS(int id)
{
    m_ctcss->setTxToneId(id);
    nfm()->setCtcssTxId(int(m_trx), id);
}

void tarvReceiverWindow::setCTCSS_Mode(int mode)
{
    m_ctcss->setMode(CtcssControl::Mode(mode));
    nfm()->setCtcssMode(int(m_trx), NfmSync::CtcssTone(mode));
}

void tarvReceiverWindow::setCTCSS_Level(int level)
{
    m_ctcss->setLevel(unsigned(std::max(level, 0)));
    nfm()->setCtcssLevel(int(m_trx), level);
}

// CTCSS from the CAT bus.

void tarvReceiverWindow::setEnableCTCSS(uint trx, bool on)
{
    if (trx != m_trx)
        return;
    m_buttonCtcss->setChecked(on);
    m_ctcss->setEnable(on);
    nfm()->setCtcss(int(m_trx), on);
}

void tarvReceiverWindow::setToneCTCSS(uint trx, int id)
{
    if (trx != m_trx || id > 41)
        return;
    m_rxTone->setCurrentIndex(id);
    m_txTone->setCurrentIndex(id);
    if (id >= 0) {
        m_ctcss->setRxToneId(id);
        nfm()->setCtcssRxId(int(m_trx), id);
    }
    m_ctcss->setTxToneId(id);
    nfm()->setCtcssTxId(int(m_trx), id);
}

// Burst tone. One timer per window: a new press restarts it and the end of a
// burst stops it, so an earlier press never ends a later burst.

void tarvReceiverWindow::setBurstTone(bool on)
{
    if (on) {
        // Set up on the first press; a precise timer never ends a burst
        // before its timeout.
        if (!m_burstToneTimer.isSingleShot()) {
            m_burstToneTimer.setSingleShot(true);
            m_burstToneTimer.setTimerType(Qt::PreciseTimer);
            CHECKED_CONNECT(&m_burstToneTimer, SIGNAL(timeout()), this, SLOT(timeoutBurstTone()));
        }
        m_burstToneTimer.start(m_spinBurstTimeout->value());
        m_command->burstToneParam(m_trx, double(m_spinBurstFreq->value()), double(m_spinBurstDeviation->value()));
        m_command->burstToneEnable(m_trx, true);
        if (m_buttonMox->isEnabled() && !m_buttonMox->isChecked())
            m_buttonMox->setChecked(true);
        nfm()->setBurstTone(int(m_trx), true);
        return;
    }
    m_burstToneTimer.stop();
    m_buttonBurst->setChecked(false);
    m_command->burstToneEnable(m_trx, false);
    nfm()->setBurstTone(int(m_trx), false);
}

void tarvReceiverWindow::timeoutBurstTone()
{
    if (!m_buttonBurst->isChecked())
        return;
    m_buttonBurst->setChecked(false);
    m_command->burstToneEnable(m_trx, false);
    if (!m_checkRemainTx->isChecked())
        m_buttonMox->setChecked(false);
}

void tarvReceiverWindow::onBurstToneTimeout(int)
{
    nfm()->setBurstToneTimeout(int(m_trx), m_spinBurstTimeout->value());
}

void tarvReceiverWindow::changedBurstToneParam()
{
    nfm()->setBurstToneFreq(int(m_trx), m_spinBurstFreq->value());
}

// Repeater.

void tarvReceiverWindow::setRPTR(bool on)
{
    QWidget* const locked[] = {m_scaleB, m_buttonVfoTxA, m_buttonVfoTxB, m_buttonAToB, m_buttonBToA, m_buttonSwap};
    if (on) {
        // Already in repeater mode (a mode change in NFM comes here again):
        // the memory of the user's own VFO B and split stays as first taken.
        if (!m_rptrMemory.active)
            rptrPush();
        m_buttonVfoTxB->setChecked(true);
        changedTxFilter(1);
        changedVfoB(m_scaleA->getFreq() + m_spinShift->value() * 1000.0);
        m_buttonRx2->setChecked(false);
        for (QWidget* w : locked)
            w->setDisabled(true);
        m_panorama->setLockTrxFilter(true);
    } else {
        rptrPop();
        for (QWidget* w : locked)
            w->setDisabled(false);
        m_panorama->setLockTrxFilter(false);
    }
    m_panorama->requestRepaint();
    nfm()->setRptr(int(m_trx), on);
}

// After every VFO A change and shift edit: in repeater mode VFO B stays the
// shift (kHz) away from VFO A. The store learns the shift either way.
void tarvReceiverWindow::updateStateRPTR()
{
    const double shiftKhz = m_spinShift->value();
    if (m_buttonRptr->isChecked() && m_profile->bandMode.value(m_currentBand) == unsigned(Mode::NFM)) {
        const double vfoB = m_scaleA->getFreq() + shiftKhz * 1000.0;
        m_scaleB->setFreq(vfoB);
        if (m_panorama->dragging())
            followVfoBAfterDrag();
        else
            m_panorama->setVfoB(vfoB);
        if (m_cat)
            m_cat->rxVfo(m_trx, 1, vfoB);
        if (DeviceManagerAbstract* hub = manager())
            hub->setVfo(m_trx, 1, m_scaleB->getFreq());
    }
    nfm()->setRptrShift(int(m_trx), int(shiftKhz));
}

// A drag of VFO A on the panorama moves VFO B with it, but the panorama
// takes VFO B only once the mouse button is up; until then this looks again
// every 50 ms. Without it the radio would transmit where VFO B was before
// the drag.
void tarvReceiverWindow::followVfoBAfterDrag()
{
    if (!m_rptrFollowTimer.isSingleShot()) {
        m_rptrFollowTimer.setSingleShot(true);
        CHECKED_CONNECT(&m_rptrFollowTimer, &QTimer::timeout, this, [this] {
            if (m_panorama->dragging())
                m_rptrFollowTimer.start(50);
            else if (m_buttonRptr->isChecked() && m_profile->bandMode.value(m_currentBand) == unsigned(Mode::NFM))
                m_panorama->setVfoB(m_scaleB->getFreq());
        });
    }
    m_rptrFollowTimer.start(50);
}

void tarvReceiverWindow::rptrPush()
{
    m_rptrMemory.active = true;
    m_rptrMemory.vfoB = m_scaleB->getFreq();
    m_rptrMemory.subRx = m_buttonRx2->isChecked();
    m_rptrMemory.txOnVfoA = m_buttonVfoTxA->isChecked();
}

void tarvReceiverWindow::rptrPop()
{
    if (!m_rptrMemory.active)
        return;
    m_rptrMemory.active = false;
    m_buttonRx2->setChecked(m_rptrMemory.subRx);
    (m_rptrMemory.txOnVfoA ? m_buttonVfoTxA : m_buttonVfoTxB)->setChecked(true);
    changedTxFilter(m_rptrMemory.txOnVfoA ? 0 : 1);
    changedVfoB(m_rptrMemory.vfoB);
}

void tarvReceiverWindow::updateReadedSettingsRPTR()
{
    m_rptrMemory = m_rptrMemoryRead;
    changedBand(m_currentBand, false);
}

// From NfmSync: only this window's transceiver.

void tarvReceiverWindow::onBurstToneChanged(int trx, bool on)
{
    if (trx == int(m_trx))
        m_buttonBurst->setChecked(on);
}

void tarvReceiverWindow::onRptrChanged(int trx, bool on)
{
    if (trx == int(m_trx))
        m_buttonRptr->setChecked(on);
}

void tarvReceiverWindow::onCtcssChanged(int trx, bool on)
{
    if (trx == int(m_trx))
        m_buttonCtcss->setChecked(on);
}

void tarvReceiverWindow::onCtcssModeChanged(int trx, NfmSync::CtcssTone mode)
{
    if (trx != int(m_trx) || int(mode) == m_groupCtcssMode->checkedId())
        return;
    if (QAbstractButton* b = m_groupCtcssMode->button(int(mode)))
        b->setChecked(true);
    m_ctcss->setMode(CtcssControl::Mode(mode));
    nfm()->setCtcssMode(int(m_trx), mode);
}

void tarvReceiverWindow::onBurstToneFreqChanged(int trx, int hz)
{
    if (trx == int(m_trx))
        m_spinBurstFreq->setValue(hz);
}

void tarvReceiverWindow::onBurstToneTimeoutChanged(int trx, int ms)
{
    if (trx == int(m_trx))
        m_spinBurstTimeout->setValue(ms);
}

void tarvReceiverWindow::onRptrShiftChanged(int trx, int khz)
{
    if (trx == int(m_trx))
        m_spinShift->setValue(khz);
}

void tarvReceiverWindow::onCtcssRxIdChanged(int trx, int id)
{
    if (trx == int(m_trx))
        m_rxTone->setCurrentIndex(id);
}

void tarvReceiverWindow::onCtcssTxIdChanged(int trx, int id)
{
    if (trx == int(m_trx))
        m_txTone->setCurrentIndex(id);
}

void tarvReceiverWindow::onCtcssLevelChanged(int trx, int level)
{
    if (trx == int(m_trx))
        m_spinCtcssLevel->setValue(level);
}
