// VFO A and VFO B: the handlers that follow a VFO change, whoever made it,
// and the controls that act on the VFOs (copy and swap, sub-receiver, the
// transmitting VFO, tuning step, keypad, band scope, memory channels, LOCK,
// fixed centre and the zone and QSY signals).

#include "tarvReceiverWindow.h"

#include "AntSaver.h"
#include "AntSwControlInd.h"
#include "AntSwitcher.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "ExtMeter.h"
#include "ManagerLoader.h"
#include "ModulationWidget.h"
#include "NumPad.h"
#include "Panorama.h"
#include "SMeter.h"
#include "Scale.h"
#include "SyncControl.h"
#include "TciManager.h"
#include "tarvCommand.h"
#include "tarvVolumeControl.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The test against this edge is a strict "greater than", so exactly 60000000 Hz still counts as HF
// and 60000001 Hz as VHF.
constexpr double VhfEdgeHz = 60000000.0;

Kestrova::TciTrxState& tciState()
{
    return TciManager::instance().trxState();
}

} // namespace

// Null while there is no loader or the loader has no manager, so callers test the result before
// each use.
DeviceManagerAbstract* tarvReceiverWindow::manager() const
{
    return m_loader ? m_loader->getManager() : nullptr;
}

// VFO A is the fallback: its button is returned also when neither of the two is checked.
QPushButton* tarvReceiverWindow::checkedTxButton() const
{
    return m_buttonVfoTxB->isChecked() ? m_buttonVfoTxB : m_buttonVfoTxA;
}

// Judged by the two buttons, not by what the device reports.
bool tarvReceiverWindow::transmitting() const
{
    return m_buttonMox->isChecked() || m_buttonTone->isChecked();
}

// Reads the scales, so a handler has to put a new frequency on its scale before it calls this for
// txOscFreq.
double tarvReceiverWindow::txFrequency() const
{
    return m_buttonVfoTxB->isChecked() ? m_scaleB->getFreq() : m_scaleA->getFreq();
}

// The first amateur band that holds hz wins, and both edges belong to the band. A frequency
// outside them gives the list's size, one past the last index: with 11 bands, a frequency in a gap
// gives 11. Callers must check the result before they index a list with it. Without device
// functions the result is 0, the same as for the first band.
int tarvReceiverWindow::getBand(double hz) const
{
    if (!m_functions)
        return 0;
    const QList<DeviceFunctionsAbstract::AmatureBand> bands = m_functions->listAmatureBands();
    for (int b = 0; b < bands.size(); ++b)
        if (double(bands.at(b).begin) <= hz && hz <= double(bands.at(b).end))
            return b;
    return bands.size();
}

void tarvReceiverWindow::changedVfoA(double hz)
{
    const bool vhf = hz > VhfEdgeHz;
    m_smeter->SetVHF(vhf);
    m_extMeter->SetVHF(vhf);
    AntSaver::instance()->setVhfMode(vhf);
    m_antInd->setVfo(0, hz);

    // The sender decides the path. A move of the scale itself is only handed to the TCI state, and
    // the band, profile and device steps below are left out of that call.
    QObject* from = sender();
    if (from == m_scaleA) {
        tciState().setVfo2(m_trx, 0, static_cast<long long>(hz));
        return;
    }
    const bool fromPanorama = from == m_panorama;
    m_scaleA->setFreq(hz);
    const int b = getBand(hz);
    // A change made on the panorama takes centre and filter offset from there; for another sender
    // the TCI state supplies them.
    const double centre = fromPanorama ? m_panorama->centerFreq() : tciState().ddsFreq(m_trx);
    const double offset = fromPanorama ? m_panorama->filterAFreq() : tciState().ifFreq(m_trx, 0);
    BandProfile& p = *m_profile;
    // A band index beyond the profile's lists stores nothing, and m_currentBand then keeps the
    // last band. The offset list is indexed under this same check, so it has to be as long as the
    // centre list.
    if (b >= 0 && b < p.bandCentreFreq.size()) {
        if (b == m_currentBand) {
            p.bandCentreFreq[b] = centre;
            p.bandIfOffset[b] = offset;
        } else {
            if (m_bandStackTracking)
                m_bandStack->setCurrentBand(b, false);
            // Set before the band widget and the mode handlers are called: should one of them lead
            // back here with a frequency in the same band, the branch above is taken and the band
            // switch is not repeated.
            m_currentBand = b;
            p.bandCentreFreq[b] = centre;
            p.bandIfOffset[b] = offset;
            m_bandWidget->setBand(b);
            changedMode(int(p.bandMode.value(b)));
            changedNb1(p.bandNb1.value(b));
            changedNb2(p.bandNb2.value(b));
        }
    }
    if (fromPanorama) {
        setRxAntBand(b);
        // The band is remembered so that tuning within it does not update the antenna switch at
        // every step.
        if (b >= 0 && b != m_txAntBand) {
            m_txAntBand = b;
            onAntSwUpdate();
        }
    }

    if (m_cat)
        m_cat->rxVfo(m_trx, 0, hz);
    if (DeviceManagerAbstract* m = manager())
        m->setVfo(m_trx, 0, hz);
    // The cast drops the fraction of a hertz: 14074000.7 is sent as 14074000. While VFO B
    // transmits, a move of A sends B's frequency again.
    m_command->txOscFreq(m_trx, double(qint64(txFrequency())));

    // The index one past the amateur bands fails this test, so outside them the panorama keeps its
    // present dBm and zoom targets.
    if (m_functions && m_currentBand < m_functions->listAmatureBands().size() && m_currentBand >= 0
        && m_currentBand < p.bandDbmOffset.size()) {
        m_panorama->setOffsetDbmTarget(p.bandDbmOffset.at(m_currentBand));
        m_panorama->setScaleDbmTarget(p.bandDbmScale.at(m_currentBand));
        m_panorama->setOffsetZoomTarget(p.bandZoomPos.at(m_currentBand));
        m_panorama->setScaleZoomTarget(p.bandZoomScale.at(m_currentBand));
    }

    emit currentVfoChanged(m_trx, 0, m_scaleA->getFreq());
    emit currentVfoChanged(m_trx, 1, m_scaleB->getFreq());
    applySyncMirror(int(p.bandMode.value(m_currentBand)));
    updateStateRPTR();
}

// Shorter than changedVfoA: centre and offset come from the panorama whoever the sender is, and
// the meters, antennas and dBm targets are not touched.
void tarvReceiverWindow::changedVfoA2(double hz)
{
    if (sender() == m_scaleA) {
        tciState().setVfo2(m_trx, 0, static_cast<long long>(hz));
        return;
    }
    m_scaleA->setFreq(hz);
    const int b = getBand(hz);
    BandProfile& p = *m_profile;
    if (b >= 0 && b < p.bandCentreFreq.size()) {
        if (b != m_currentBand) {
            if (m_bandStackTracking)
                m_bandStack->setCurrentBand(b, false);
            m_currentBand = b;
        }
        p.bandCentreFreq[b] = m_panorama->centerFreq();
        p.bandIfOffset[b] = m_panorama->filterAFreq();
        // Compared with the widget's own band, not with m_currentBand, which was already moved
        // above. A widget that shows b already gets no second restore of mode and noise blankers.
        if (m_bandWidget->band() != b) {
            m_bandWidget->setBand(b);
            changedMode(int(p.bandMode.value(b)));
            changedNb1(p.bandNb1.value(b));
            changedNb2(p.bandNb2.value(b));
        }
    }
    if (m_cat)
        m_cat->rxVfo(m_trx, 0, hz);
    if (DeviceManagerAbstract* m = manager())
        m->setVfo(m_trx, 0, hz);
    m_command->txOscFreq(m_trx, double(qint64(txFrequency())));
    emit currentVfoChanged(m_trx, 0, m_scaleA->getFreq());
    emit currentVfoChanged(m_trx, 1, m_scaleB->getFreq());
    applySyncMirror(int(p.bandMode.value(m_currentBand)));
    updateStateRPTR();
}

void tarvReceiverWindow::changedVfoB(double hz)
{
    if (!m_functions)
        return;
    // The display that sent the change shows it already, so only the other one is set; for a third
    // sender both are.
    QObject* from = sender();
    if (from == m_panorama) {
        m_scaleB->setFreq(hz);
    } else {
        if (from != m_scaleB)
            m_scaleB->setFreq(hz);
        m_panorama->setVfoB(hz);
    }
    m_antInd->setVfo(1, hz);

    BandProfile& p = *m_profile;
    if (m_functions->listBands().size() < 2) {
        if (!p.rangeVfoB.isEmpty())
            p.rangeVfoB[0] = hz;
    } else {
        // checkedId() is -1 when no range button is checked, and then nothing is stored.
        const int range = m_groupGlobalBandB->checkedId();
        if (range >= 0 && range < p.rangeVfoB.size())
            p.rangeVfoB[range] = hz;
    }

    if (m_cat)
        m_cat->rxVfo(m_trx, 1, hz);
    if (DeviceManagerAbstract* m = manager())
        m->setVfo(m_trx, 1, hz);
    m_command->txOscFreq(m_trx, double(qint64(txFrequency())));

    emit currentVfoChanged(m_trx, 0, m_scaleA->getFreq());
    emit currentVfoChanged(m_trx, 1, m_scaleB->getFreq());
    applySyncMirror(int(p.bandMode.value(m_currentBand)));

    const int b = getBand(hz);
    // The band is noted even while VFO A transmits, but the antenna switch is updated only if A's
    // button is not checked. changedTxFilter makes its own update when the transmitting VFO
    // changes.
    if (b >= 0 && b != m_txAntSplitBand) {
        m_txAntSplitBand = b;
        if (!m_buttonVfoTxA->isChecked())
            onAntSwUpdate();
    }
}

void tarvReceiverWindow::setVfoA_To_VfoB()
{
    if (!m_functions)
        return;
    // The copy goes through the TCI state, not straight to scale B, and is cut to whole hertz.
    tciState().setVfo(m_trx, 1, static_cast<long long>(m_scaleA->getFreq()));
}

void tarvReceiverWindow::setVfoA_From_VfoB()
{
    if (!m_functions)
        return;
    tciState().setVfo(m_trx, 0, static_cast<long long>(m_scaleB->getFreq()));
}

void tarvReceiverWindow::replaceVfo()
{
    if (!m_functions)
        return;
    // Both values are read before either is written. If A were read after the first write, it
    // could already hold B's value and both VFOs would end up equal.
    const double a = m_scaleA->getFreq();
    const double b = m_scaleB->getFreq();
    tciState().setVfo(m_trx, 0, static_cast<long long>(b));
    tciState().setVfo(m_trx, 1, static_cast<long long>(a));
}

void tarvReceiverWindow::setVfoA_To_VfoB(quint32 trx)
{
    if (trx == m_trx)
        setVfoA_To_VfoB();
}

void tarvReceiverWindow::setVfoA_From_VfoB(quint32 trx)
{
    if (trx == m_trx)
        setVfoA_From_VfoB();
}

void tarvReceiverWindow::replaceVfo(quint32 trx)
{
    if (trx == m_trx)
        replaceVfo();
}

void tarvReceiverWindow::changeRxB(bool on)
{
    m_panorama->setVisibleFilterB(on);
    m_volumeControl->setEnableB(on);
    m_command->receiverChannelEnable(m_trx, 1, on);
    if (m_cat)
        m_cat->catSubRX(m_trx, on);
    if (DeviceManagerAbstract* m = manager())
        m->setSubRx(m_trx, on);
    emit subRxEnabledChanged(m_trx, on);
}

// id 0 makes VFO A transmit and id 1 VFO B, which counts as split; other ids are ignored.
void tarvReceiverWindow::changedTxFilter(int id)
{
    if (!m_functions || (id != 0 && id != 1))
        return;
    QObject* from = sender();
    if (from != m_panorama)
        m_panorama->setTxFilter(id);
    if (from != m_groupVfoTx)
        if (QAbstractButton* b = m_groupVfoTx->button(id))
            b->setChecked(true);
    const bool split = id == 1;
    if (m_cat)
        m_cat->catSplit(m_trx, split);
    m_command->rxSplit(m_trx, split);
    if (DeviceManagerAbstract* m = manager())
        m->setSplit(m_trx, split);
    // Comes after the buttons are set, since the two VFOs may lie on different bands with
    // different antennas.
    onAntSwUpdate();
}

void tarvReceiverWindow::changedVfoStep(int index)
{
    if (index < 0 || index >= Panorama::getFreqStepList().size())
        return;
    if (sender() == m_comboStep && m_quietSelector == m_comboStep)
        return;
    // setCurrentIndex signals at once and enters this handler again. m_quietSelector makes that
    // inner call return, so the step is stored and reported once, by the outer call.
    if (sender() != m_comboStep && m_comboStep->currentIndex() != index) {
        // The panorama still follows the selector; only this handler stays out.
        m_quietSelector = m_comboStep;
        m_comboStep->setCurrentIndex(index);
        m_quietSelector = nullptr;
    }
    // The step is kept per modulation, so it is written to the entry of the mode in use now.
    const int mode = int(m_modulation->modulation());
    if (mode >= 0 && mode < m_profile->modeVfoStep.size())
        m_profile->modeVfoStep[mode] = unsigned(index);
    if (DeviceManagerAbstract* m = manager())
        m->setVfoStepId(m_trx, unsigned(index));
}

void tarvReceiverWindow::setVfoAFromNuPad(double hz)
{
    // Hidden before the checks, so the keypad closes even when the entry is refused.
    if (QMenu* menu = m_buttonNumPad->menu())
        menu->hide();
    if (m_buttonLock->isChecked() || !m_functions)
        return;
    const QList<DeviceFunctionsAbstract::GlobalBand> ranges = m_functions->listBands();
    int range = -1;
    for (int i = 0; i < ranges.size() && range < 0; ++i)
        if (double(ranges.at(i).begin) <= hz && hz <= double(ranges.at(i).end))
            range = i;
    // A frequency in none of the device's ranges is dropped without a message.
    if (range < 0)
        return;
    // The range is switched first and the typed frequency applied last, so that it is the one that
    // stands.
    if (ranges.size() > 1 && m_groupGlobalBand->checkedId() != range)
        changedGlobalBand(range);
    changedVfoA(hz);
}

void tarvReceiverWindow::setVfoBFromNuPad(double hz)
{
    if (QMenu* menu = m_buttonNumPad->menu())
        menu->hide();
    if (!m_functions)
        return;
    // With m_buttonRptr checked and NFM stored for the current band, a typed VFO B frequency is
    // ignored.
    if (m_buttonRptr->isChecked() && m_profile->bandMode.value(m_currentBand) == unsigned(Mode::NFM))
        return;
    const QList<DeviceFunctionsAbstract::GlobalBand> ranges = m_functions->listBands();
    int range = -1;
    for (int i = 0; i < ranges.size() && range < 0; ++i)
        if (double(ranges.at(i).begin) <= hz && hz <= double(ranges.at(i).end))
            range = i;
    if (range < 0)
        return;
    if (ranges.size() > 1 && m_groupGlobalBandB->checkedId() != range)
        changedGlobalBandB(range);
    changedVfoB(hz);
}

void tarvReceiverWindow::setVfoFromBandScope(quint32 trx, quint32 channel, double hz)
{
    if (trx != m_trx || m_buttonLock->isChecked() || transmitting())
        return;
    tciState().setVfo(m_trx, channel, static_cast<long long>(hz));
}

// For another receiver freq and mode stay untouched, so the caller has to initialise them.
void tarvReceiverWindow::getParams(quint32 receiver, double& freq, quint32& mode)
{
    if (receiver != m_trx)
        return;
    freq = m_scaleA->getFreq();
    mode = quint32(m_modulation->modulation());
}

void tarvReceiverWindow::setParams(quint32 receiver, double freq, quint32 mode)
{
    if (receiver != m_trx || m_buttonLock->isChecked())
        return;
    tciState().setVfo(m_trx, 0, static_cast<long long>(freq));
    // Let the frequency change, and a band change it causes, run first.
    QDeadlineTimer wait(70);
    while (!wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMax<qint64>(1, wait.remainingTime())));
    // The mode comes last because a band change restores the mode stored for the new band, which
    // would replace the one asked for.
    m_modulation->setModulation(Mode(mode));
}

void tarvReceiverWindow::setLockDDS(bool lock)
{
    m_scaleA->setLock(lock);
    m_panorama->setLockDDS(lock);
    m_panorama->setLockFilter(lock);
    for (QWidget* w : {static_cast<QWidget*>(m_buttonAToB), static_cast<QWidget*>(m_buttonBToA),
                       static_cast<QWidget*>(m_buttonSwap), static_cast<QWidget*>(m_spinXit),
                       static_cast<QWidget*>(m_buttonXitReset)})
        w->setEnabled(!lock);
    m_bandWidget->setLock(lock);
    m_modulation->setLock(lock);
    if (DeviceManagerAbstract* m = manager())
        m->setLock(m_trx, lock);
}

void tarvReceiverWindow::setFixedDdsFreq(bool fixed, double centreHz)
{
    // While the centre is fixed, LOCK cannot be operated.
    m_buttonLock->setEnabled(!fixed);
    m_panorama->setCenterFreq(centreHz, false);
    m_panorama->setLockDDS(fixed);
    for (QWidget* w : {m_buttonAToB, m_buttonBToA, m_buttonSwap})
        w->setEnabled(!fixed);
    // The zoom is reset when the centre is released as well as when it is fixed.
    m_panorama->setOffsetZoomTarget(0);
    m_panorama->setScaleZoomTarget(1.0f);
    m_panorama->updateDdsGridStep();
    m_panorama->update();
}

void tarvReceiverWindow::setFrZone(double hz)
{
    // A QSY is not announced on air, but the zone below is still reported.
    if (!transmitting())
        emit changedQsy(m_trx, hz);
    if (m_trx == 0 && m_functions && m_functions->enabledBandScope()) {
        const qint64 wide = qint64(m_functions->bandScopeMaxWide());
        if (wide > 0) {
            // Whole-number division gives a zone index from 0: with a width of 30000000, 45000000
            // Hz lies in zone 1. The test above keeps a zero width from dividing.
            m_bandScopeZone = quint32(qint64(hz) / wide);
            emit changedZone(int(m_bandScopeZone), 0.0);
        }
    }
}
