// Mode and filter, bands with their memory and the band stack, the receive
// DSP switches, AGC, RF gain, squelch level and preamplifier memory, and the
// transmit-level sliders with the drive carrier between windows.

#include "tarvReceiverWindow.h"

#include "AntSaver.h"
#include "AntSwControlInd.h"
#include "AntSwitcher.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "Equalizer.h"
#include "FiltersWidgets.h"
#include "MediatorNFM.h"
#include "MediatorRemote.h"
#include "MicSync.h"
#include "MicrophoneControl.h"
#include "ModulationWidget.h"
#include "Panorama.h"
#include "RadioNotchFilterWidget.h"
#include "SMeter.h"
#include "Scale.h"
#include "SyncControl.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "sqlControl.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvVolumeControl.h"

#include <QScopedValueRollback>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtMath>

#include <cmath>

namespace {

// Finds the check box by object name among the options window's children. A missing window or an
// unknown name counts as off, so renaming the box in the form turns its option off without any
// error.
bool optionChecked(tarvOptions* options, const char* name)
{
    QCheckBox* box = options ? options->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
    return box && box->isChecked();
}

// The position in the list is the mode number, so 4 gives "usb". The order has to stay in step
// with the Mode enumeration; a number outside 0 to 10 is sent as "am".
QString tciModeName(int mode)
{
    static const char* const names[] = {"am", "sam", "dsb", "lsb", "usb", "cw", "nfm", "digl", "digu", "wfm", "drm"};
    return QLatin1String(mode >= 0 && mode < 11 ? names[mode] : "am");
}

// Reads a profile table, usually by band and mode, without trusting either index: a negative band
// or a short row gives the fallback instead of an out-of-range access. Callers pass the slider's
// present value as fallback when a missing entry should change nothing.
template <class T>
T at(const QVector<QVector<T>>& table, int row, int column, T fallback = T())
{
    if (row < 0 || row >= table.size() || column < 0 || column >= table.at(row).size())
        return fallback;
    return table.at(row).at(column);
}

// The writing counterpart of at(). An index outside the table drops the value, and the table does
// not grow, so its size must be settled before anything can be remembered in it.
template <class T>
void put(QVector<QVector<T>>& table, int row, int column, T value)
{
    if (row >= 0 && row < table.size() && column >= 0 && column < table.at(row).size())
        table[row][column] = value;
}

template <class T>
void put(QVector<T>& list, int index, T value)
{
    if (index >= 0 && index < list.size())
        list[index] = value;
}

} // namespace

// Sets a toggle button without running its handler.
void tarvReceiverWindow::setSilently(QPushButton* button, bool on, const char* slot)
{
    if (button->isChecked() == on)
        return;
    // The slot string must match the one used for the original connection, or the disconnect finds
    // nothing and the handler runs after all. Other receivers of toggled still hear the change.
    disconnect(button, SIGNAL(toggled(bool)), this, slot);
    button->setChecked(on);
    CHECKED_CONNECT(button, SIGNAL(toggled(bool)), this, slot);
}

// ---- Mode and filter ----

void tarvReceiverWindow::changedMode(int mode)
{
    if (mode < 0 || !m_functions || mode >= m_functions->listModes().size())
        return;
    TciManager::instance().trxState().setModulation(m_trx, tciModeName(mode));
    // The stack timer is held while the settings are being replaced; it starts again 500 ms after
    // the end of this method.
    if (m_bandStackTracking)
        m_bandStackTimer->stop();
    // The handlers called below take their slot from the selector's mode. If it still held the old
    // mode, the new mode's noise reduction, AGC and squelch values would be filed under the old
    // one.
    m_modulation->setModulation(Mode(mode));

    BandProfile& p = *m_profile;
    const int b = m_bandWidget->band();
    if (!m_functions->isRemote())
        m_buttonStereo->setVisible(mode == int(Mode::WFM));
    // changedFilter2 reads the mode back from this table, so it has to be recorded before the
    // filter is recalled.
    put(p.bandMode, b, unsigned(mode));
    m_command->rxMode(m_trx, 0, unsigned(mode));
    if (m_cat)
        m_cat->rxMode(m_trx, 0, unsigned(mode));
    m_panorama->setMode(Mode(mode));
    m_mediatorNfm.setModulation(Mode(mode));
    m_mediatorRemote.setModulation(Mode(mode));

    // A band and mode without a stored gain keep the slider's present value, which changeRf then
    // stores for them.
    changeRf(at(p.bandModeRf, b, mode, m_sliderRf->value()));
    QTimer::singleShot(600, m_sliderRf, &TarvSlider::leaved);

    changedAnf(p.modeAnf.value(mode));
    changedApf(p.modeApf.value(mode));
    changedNr(p.modeNr.value(mode));
    changedAgcMode(int(p.modeAgc.value(mode)));
    changedVfoStep(int(p.modeVfoStep.value(mode)));

    // The id comes from the very slot that changedFilter2 compares with, so the check is off. With
    // it on, the call would end there and the filter of the previous mode would stay in force.
    changedFilter2(unsigned(at(p.bandModeFilterId, b, mode, 0)), false);
    m_filters->setModulation(Mode(mode));

    changedSql(p.modeSql.value(mode));
    changedSqlValue(p.modeSqlLevel.value(mode));
    m_sqlControl->setMode(mode);
    m_panorama->setSpect(false);

    setRPTR(mode == int(Mode::NFM) && m_buttonRptr->isChecked());
    // With drives synchronised one level holds for all bands and modes, so the stored one is not
    // recalled.
    if (!DriveControl::instance()->sync())
        m_sliderDrive->setValue(int(at(p.bandModeDrive, b, mode, float(m_sliderDrive->value()))));

    if (DeviceManagerAbstract* m = manager())
        m->setMode(m_trx, p.bandMode.value(b));
    applySyncMirror(mode);
    // The timer is also the context object, so the delayed start is dropped if the timer is
    // destroyed first. A second start within the interval just begins the interval again.
    if (m_bandStackTracking)
        QTimer::singleShot(500, m_bandStackTimer.get(), [t = m_bandStackTimer.get()] { t->start(); });
    scheduleSplitDisable();
    emit modulationChanged(m_trx, Mode(mode));
    emit cwWarningChanged(m_trx);
}

// Applies a filter by its selector entry, for the band and mode now in the profile. With check on,
// an id that is already recorded ends the call; changedMode turns it off to force the filter
// through.
void tarvReceiverWindow::changedFilter2(unsigned id, bool check)
{
    if (!m_functions)
        return;
    BandProfile& p = *m_profile;
    const int b = m_bandWidget->band();
    const int m = int(p.bandMode.value(b));
    if (DeviceManagerAbstract* mgr = manager(); mgr && m_trx < 10)
        mgr->setUserFilter(int(m_trx), id == 9);
    if (check && int(id) == at(p.bandModeFilterId, b, m, -1))
        return;
    // Recorded first, so that the selector's own signal finds it and ends.
    put(p.bandModeFilterId, b, m, int(id));
    m_filters->setFilter(id);

    DeviceFunctionsAbstract::FilterBand band;
    // Ids below the preset count have fixed edges, the others use the edges last stored for this
    // band and mode. With 9 presets, ids 0 to 8 are looked up and 9 takes the stored pair.
    if (int(id) < m_functions->filterNum(Mode(m)))
        band = m_functions->listFilterNum(Mode(m), id);
    else
        band = at(p.bandModeFilterBand, b, m, DeviceFunctionsAbstract::FilterBand());
    m_command->rxFilter(m_trx, 0, band.low, band.high);

    // The mode's symmetry and limits go to the panorama before the edges, so the new edges do not
    // meet the limits of the previous mode.
    const DeviceFunctionsAbstract::FilterBand limits = m_functions->filterLimits(Mode(m));
    m_panorama->setSimmetricVaribleFilterA(m_functions->isSimmetricFilter(Mode(m)));
    m_panorama->setFilterALimits(limits.low, limits.high);
    m_panorama->setBandFilterAFreq(band.low, band.high, false);
    m_panorama->setVisibleFilterA(m_functions->isFilterVisible(Mode(m)));
    if (m_cat)
        m_cat->rxFilter(m_trx, 0, band.low, band.high);
    emit changedBandFilter(m_trx, band.low, band.high);
    applySyncFilter();
}

// Applies a filter given by its edges rather than by a selector entry, and keeps those edges as
// the stored pair that changedFilter2 reads for ids beyond the presets.
void tarvReceiverWindow::changedBandFilter(double low, double high)
{
    if (!m_functions)
        return;
    BandProfile& p = *m_profile;
    const int b = m_bandWidget->band();
    const int m = int(p.bandMode.value(b));
    double oldLow = 0.0, oldHigh = 0.0;
    m_panorama->FilterAFreq(oldLow, oldHigh);
    // The panorama is left alone when it already shows these edges, as it does when the change
    // came from there.
    if (!qFuzzyCompare(oldLow, low) || !qFuzzyCompare(oldHigh, high))
        m_panorama->setBandFilterAFreq(low, high, false);
    put(p.bandModeFilterId, b, m, int(m_filters->filter()));
    DeviceFunctionsAbstract::FilterBand edges;
    edges.low = low;
    edges.high = high;
    put(p.bandModeFilterBand, b, m, edges);
    m_command->rxFilter(m_trx, 0, low, high);
    if (m_cat)
        m_cat->rxFilter(m_trx, 0, low, high);
    // Edges set by hand belong to the last selector entry, index 9 of 10. They were stored above,
    // before the selector moves, so a changedFilter2 call caused by the move reads the new pair
    // and not the old one.
    if (m_filters->filters() > 0)
        m_filters->setFilter(m_filters->filters() - 1);
    if (DeviceManagerAbstract* mgr = manager(); mgr && m_trx < 10)
        mgr->setUserFilter(int(m_trx), true);
    emit changedBandFilter(m_trx, low, high);
    SyncControl::instance()->setFilter(m_trx, int(low), int(high));
}

// Split off, sub-receiver off and VFO B onto VFO A, 100 ms after a band or
// mode change (not in repeater mode).
void tarvReceiverWindow::onDisableSplit()
{
    if (m_modulation->modulation() == Mode::NFM && m_buttonRptr->isChecked())
        return;
    // The window is the context object, so the delayed steps are dropped if it is destroyed within
    // the 100 ms.
    QTimer::singleShot(100, this, [this] {
        if (DeviceManagerAbstract* m = manager())
            m->setSplit(m_trx, false);
        m_buttonRx2->setChecked(false);
        // A click runs the button's own handlers as if the user had pressed it, which copies VFO A
        // without repeating that code here.
        m_buttonAToB->click();
    });
}

void tarvReceiverWindow::scheduleSplitDisable()
{
    DeviceManagerAbstract* m = manager();
    // While the settings are being read, a split is left alone, so that loading a stored state
    // does not cancel it.
    if (optionChecked(m_options, "chbSplitAutoDisable") && m && m->split(m_trx) && !m_settingsRead)
        onDisableSplit();
}

// ---- Bands ----

void tarvReceiverWindow::changedBand(int band, bool)
{
    if (!m_functions)
        return;
    // The band selector moves first because changedMode, changedFilter2 and changeRf take the band
    // from it.
    m_bandWidget->setBand(band);
    const int n = m_functions->listAmatureBands().size();
    BandProfile& p = *m_profile;
    // Index n, one past the last amateur band, is valid: it is the general-coverage entry. Higher
    // numbers, and bands without a profile row, end here with the old frequency kept.
    if (band < 0 || band > n || band >= p.bandCentreFreq.size()) {
        if (m_bandStackTracking)
            QTimer::singleShot(1000, m_bandStackTimer.get(), [t = m_bandStackTimer.get()] { t->start(); });
        return;
    }
    m_panorama->setCenterFreq(p.bandCentreFreq.at(band), false);
    m_panorama->setFilterAFreq(p.bandIfOffset.at(band), false);
    // Zoom positions are in tenths of a hertz, so an offset of 25000 Hz becomes 250000. If the
    // zoom is also saved per band, the stored position set further down replaces this one.
    if (optionChecked(m_options, "chbZoomCenterVFOA"))
        m_panorama->setOffsetZoomTarget(qlonglong(p.bandIfOffset.at(band) * 10.0));
    m_panorama->updateDdsGridStep();
    // The noise blanker handlers and the panorama handlers file their values under this member,
    // not under the selector's band, so it must change before they are called.
    m_currentBand = band;

    changedMode(int(p.bandMode.value(band)));
    changedNb1(p.bandNb1.value(band));
    changedNb2(p.bandNb2.value(band));
    const int mode = int(m_modulation->modulation());
    // changedMode has normally loaded this gain already. If it returned early on a mode the device
    // does not list, this still loads the band's level for the mode that stayed in force.
    changeRf(at(p.bandModeRf, band, mode, m_sliderRf->value()));
    if (!DriveControl::instance()->sync()) {
        m_sliderToneDrive->setValue(int(p.bandToneDrive.value(band)));
        m_sliderDrive->setValue(int(at(p.bandModeDrive, band, mode, float(m_sliderDrive->value()))));
    }
    // General coverage has no display memory of its own, so the panorama keeps its present scale
    // there.
    if (band < n) {
        m_panorama->setOffsetDbmTarget(p.bandDbmOffset.value(band));
        m_panorama->setScaleDbmTarget(p.bandDbmScale.value(band));
        if (optionChecked(m_options, "chbSavePanZoomInBand")) {
            m_panorama->setOffsetZoomTarget(p.bandZoomPos.value(band));
            m_panorama->setScaleZoomTarget(p.bandZoomScale.value(band));
        }
    }
    if (DeviceManagerAbstract* m = manager()) {
        // The state model answers every store with bandChanged; that echo is
        // not a new band change (with no band buttons it would never end).
        const QScopedValueRollback<bool> storing(m_storingBand, true);
        m->setBand(m_trx, unsigned(band));
    }
    m_notch->setBand(size_t(band));

    auto restartStack = [this] {
        if (m_bandStackTracking)
            QTimer::singleShot(500, m_bandStackTimer.get(), [t = m_bandStackTimer.get()] { t->start(); });
    };
    // The steps below touch settings that transceiver 0 handles for the whole device. Other
    // transceivers restart the stack timer, refresh the antenna combos and stop here.
    if (m_trx != 0) {
        restartStack();
        onAntSwUpdate();
        return;
    }
    if (m_functions->savePreampInBand() && !m_functions->useLpf())
        emit preampChanged(int(p.bandPreamp.value(band)));
    applySyncMirror(int(p.bandMode.value(band)));
    m_panorama->updateGrids();
    restartStack();
    DeviceManagerAbstract* m = manager();
    if (optionChecked(m_options, "chbSplitAutoDisable") && m && m->split(m_trx) && !m_settingsRead)
        onDisableSplit();
    else if (!m_settingsRead)
        m_buttonRx2->setChecked(false);
    if (AntSwitcher::instance()->savePerBand()) {
        // The side is judged by the tuned frequency, centre plus offset: 144000000 + 300000 Hz is
        // above 60 MHz. It is set before the band is selected, so that the selection happens on
        // the right side.
        AntSaver::instance()->setVhfMode(p.bandCentreFreq.at(band) + p.bandIfOffset.at(band) > 60000000.0);
        AntSaver::instance()->setCurrentBand(unsigned(band), false);
    }
    onAntSwUpdate();
}

void tarvReceiverWindow::changedGlobalBand(int index)
{
    if (!m_functions)
        return;
    const QList<DeviceFunctionsAbstract::GlobalBand> ranges = m_functions->listBands();
    if (index < 0 || index >= ranges.size())
        return;
    const auto& r = ranges.at(index);
    // The new range has to be in place before changedBand tunes into it, or the band's frequency
    // would meet the limits of the old range.
    m_scaleA->setFreqMin(double(r.begin));
    m_scaleA->setFreqMax(double(r.end));
    m_panorama->setLimits(double(r.begin), double(r.end));
    // A click has already checked the button. A call from code has not, so the button is checked
    // here with the slot detached meanwhile.
    if (sender() != m_groupGlobalBand)
        if (QAbstractButton* b = m_groupGlobalBand->button(index)) {
            disconnect(m_groupGlobalBand, SIGNAL(buttonClicked(int)), this, SLOT(changedGlobalBand(int)));
            b->setChecked(true);
            CHECKED_CONNECT(m_groupGlobalBand, SIGNAL(buttonClicked(int)), this, SLOT(changedGlobalBand(int)));
        }
    m_panorama->stopMoveFreq();
    changedBand(m_profile->rangeLastBand.value(index), false);
}

void tarvReceiverWindow::changedGlobalBandB(int index)
{
    if (!m_functions)
        return;
    const QList<DeviceFunctionsAbstract::GlobalBand> ranges = m_functions->listBands();
    if (index < 0 || index >= ranges.size())
        return;
    if (sender() != m_groupGlobalBandB)
        if (QAbstractButton* b = m_groupGlobalBandB->button(index)) {
            disconnect(m_groupGlobalBandB, SIGNAL(buttonClicked(int)), this, SLOT(changedGlobalBandB(int)));
            b->setChecked(true);
            CHECKED_CONNECT(m_groupGlobalBandB, SIGNAL(buttonClicked(int)), this, SLOT(changedGlobalBandB(int)));
        }
    const auto& r = ranges.at(index);
    m_scaleB->setFreqMin(double(r.begin));
    m_scaleB->setFreqMax(double(r.end));
    // A range with no remembered VFO B frequency falls back to what the scale shows after its
    // limits were changed.
    const double hz = m_profile->rangeVfoB.value(index, m_scaleB->getFreq());
    m_scaleB->setFreq(hz);
    m_panorama->setVfoB(hz);
}

// Pushes the present state onto the band stack, but only while the stack and the selector agree on
// the band; otherwise the state would land in another band's list. popBandStack restores what is
// stored here.
void tarvReceiverWindow::updateBandStack()
{
    if (int(m_bandStack->currentBand()) != m_bandWidget->band())
        return;
    // The zoom position is stored in hertz, hence the division of the target by 10; popBandStack
    // multiplies it back.
    m_bandStack->appendState(m_panorama->centerFreq(), m_panorama->filterAFreq(),
                             unsigned(m_modulation->modulation()), double(m_panorama->zoomPos().target) / 10.0,
                             double(m_panorama->zoomScale().target));
}

void tarvReceiverWindow::popBandStack(BandStackParam param)
{
    if (!m_bandStackTracking || !m_functions)
        return;
    const int b = m_bandWidget->band();
    // A zoom scale outside 1 to 32 is pulled to the nearer end, so 0.5 becomes 1 and 50 becomes
    // 32.
    const float scale = float(qBound(1.0, param.zoomScale, 32.0));
    qint64 zoomPos = 0;
    // The offset may have been stored at a higher sample rate. At 48000 the half width is 24000,
    // so an offset of 30000 cannot be shown: the centre moves up by 30000 and the offset becomes
    // 0. The tuned frequency is the same, and the zoom returns to position 0.
    if (std::fabs(param.filterFreq) >= m_functions->getCurrentSampleRateRX() / 2.0) {
        m_panorama->setCenterFreq(param.centerFreq + param.filterFreq, true);
        m_panorama->setFilterAFreq(0.0, true);
    } else {
        m_panorama->setCenterFreq(param.centerFreq, true);
        m_panorama->setFilterAFreq(param.filterFreq, true);
        zoomPos = qint64(param.zoomPos * 10.0);
    }
    BandProfile& p = *m_profile;
    put(p.bandZoomPos, b, zoomPos);
    put(p.bandZoomScale, b, scale);
    m_panorama->setOffsetZoomTarget(zoomPos);
    m_panorama->setScaleZoomTarget(scale);
    put(p.bandMode, b, unsigned(param.modulation));
    changedMode(int(param.modulation));
}

void tarvReceiverWindow::setBandStackId(int id)
{
    m_labelStack->setNum(id);
}

void tarvReceiverWindow::changedPanoffset(float dB)
{
    // Transmission has its own display offset, kept in the window, so that adjusting it on the air
    // does not overwrite the band's receive setting. changedPanScale does the same.
    if (transmitting())
        m_panOffsetTx = dB;
    else if (m_functions && m_currentBand < m_functions->listAmatureBands().size())
        put(m_profile->bandDbmOffset, m_currentBand, dB);
}

void tarvReceiverWindow::changedPanScale(float dB)
{
    if (transmitting())
        m_panScaleTx = dB;
    else if (m_functions && m_currentBand < m_functions->listAmatureBands().size())
        put(m_profile->bandDbmScale, m_currentBand, dB);
}

void tarvReceiverWindow::changedPanZoomPos(qint64 pos)
{
    if (m_functions && m_currentBand < m_functions->listAmatureBands().size())
        put(m_profile->bandZoomPos, m_currentBand, pos);
}

void tarvReceiverWindow::changedPanZoomScale(float scale)
{
    if (m_functions && m_currentBand < m_functions->listAmatureBands().size())
        put(m_profile->bandZoomScale, m_currentBand, scale);
}

// Recalls the transmit antenna and shows the HF or VHF combos. Reception follows the panorama
// centre and transmission the VFO in use: with the centre at 14.1 MHz and VFO B transmitting at
// 145 MHz, the HF receive combo stands beside the VHF transmit combo.
void tarvReceiverWindow::onAntSwUpdate()
{
    if (!m_antInd->isEnable())
        return;
    const double centre = m_panorama->centerFreq();
    const bool onA = m_buttonVfoTxA->isChecked();
    const int txBand = onA ? m_bandWidget->band() : getBand(m_scaleB->getFreq());
    const double txHz = onA ? centre : m_scaleB->getFreq();
    AntSwitcher* sw = AntSwitcher::instance();
    if (sw->savePerBand() && txBand >= 0) {
        const uint index = AntSaver::instance()->getTxIndex(unsigned(txBand));
        if (txHz > 60000000.0)
            m_txAntVhf->setCurrentIndex(int(index));
        else if (sw->isTxHfOutEnable(index))
            m_txAntHf->setCurrentIndex(int(index));
    }
    const bool rxVhf = centre > 60000000.0;
    m_rxAntHf->setVisible(!rxVhf);
    m_rxAntVhf->setVisible(rxVhf);
    m_labelRxAnt->setText(rxVhf ? QStringLiteral("RX VHF") : QStringLiteral("RX HF"));
    emit sw->rxVhfMode(m_trx, rxVhf);
    const bool txVhf = txHz > 60000000.0;
    m_txAntHf->setVisible(!txVhf);
    m_txAntVhf->setVisible(txVhf);
    m_labelTxAnt->setText(txVhf ? QStringLiteral("TX VHF") : QStringLiteral("TX HF"));
    emit sw->txVhfMode(m_trx, txVhf);
}

void tarvReceiverWindow::setRxAntBand(int band)
{
    if (m_trx != 0 || band < 0 || !AntSwitcher::instance()->savePerBand())
        return;
    AntSaver::instance()->setVhfMode(m_scaleA->getFreq() > 60000000.0);
    AntSaver::instance()->setCurrentBand(unsigned(band), true);
}

// Switching the option on selects the present band in the memory and stores the HF transmit
// antenna now shown, so the first return to this band finds the current choice. Switching it off
// changes nothing here.
void tarvReceiverWindow::onSavePerBand(bool on)
{
    if (!on)
        return;
    if (m_trx == 0) {
        AntSaver::instance()->setVhfMode(m_scaleA->getFreq() > 60000000.0);
        AntSaver::instance()->setCurrentBand(unsigned(qMax(0, m_bandWidget->band())), false);
    }
    if (m_scaleA->getFreq() <= 60000000.0 && m_txAntHf->currentIndex() >= 0)
        AntSaver::instance()->setTxIndex(unsigned(qMax(0, m_bandWidget->band())), unsigned(m_txAntHf->currentIndex()));
}

void tarvReceiverWindow::setTxAntBand(int band)
{
    // Tuning within a band reports the same number again and again; only a change of band
    // refreshes the antennas.
    if (band >= 0 && band != m_txAntBand) {
        m_txAntBand = band;
        onAntSwUpdate();
    }
}

void tarvReceiverWindow::setTxAntSplitBand(int band)
{
    if (band >= 0 && band != m_txAntSplitBand) {
        m_txAntSplitBand = band;
        // The band of VFO B is noted even while VFO A transmits, but it affects the antennas only
        // when A is not the transmitting VFO.
        if (!m_buttonVfoTxA->isChecked())
            onAntSwUpdate();
    }
}

// ---- Receive DSP ----

void tarvReceiverWindow::changedNb1(bool on)
{
    // If the button sent the signal it already shows the state. On any other call it is set
    // without its handler, which would otherwise repeat the whole method. The other switches with
    // this test work alike.
    if (sender() != m_buttonNb1)
        setSilently(m_buttonNb1, on, SLOT(changedNb1(bool)));
    // Noise blankers are remembered per band, whereas noise reduction, notch, peak filter and AGC
    // are remembered per mode.
    put(m_profile->bandNb1, m_currentBand, on);
    m_command->rxNB1(m_trx, on);
    if (m_cat)
        m_cat->rxNB1(m_trx, on);
    if (DeviceManagerAbstract* m = manager())
        m->setNb1(m_trx, on);
}

void tarvReceiverWindow::changedNb2(bool on)
{
    if (sender() != m_buttonNb2)
        setSilently(m_buttonNb2, on, SLOT(changedNb2(bool)));
    put(m_profile->bandNb2, m_currentBand, on);
    m_command->rxNB2(m_trx, on);
    if (m_cat)
        m_cat->rxNB2(m_trx, on);
    if (DeviceManagerAbstract* m = manager())
        m->setNb2(m_trx, on);
}

void tarvReceiverWindow::changedNr(bool on)
{
    if (sender() != m_buttonNr)
        setSilently(m_buttonNr, on, SLOT(changedNr(bool)));
    put(m_profile->modeNr, int(m_modulation->modulation()), on);
    m_command->rxNR(m_trx, on);
    if (m_cat)
        m_cat->rxNR(m_trx, on);
    if (DeviceManagerAbstract* m = manager())
        m->setNr(m_trx, on);
}

void tarvReceiverWindow::changedAnf(bool on)
{
    if (sender() != m_buttonAnf)
        setSilently(m_buttonAnf, on, SLOT(changedAnf(bool)));
    put(m_profile->modeAnf, int(m_modulation->modulation()), on);
    m_command->rxANF(m_trx, on);
    if (DeviceManagerAbstract* m = manager())
        m->setAnf(m_trx, on);
}

void tarvReceiverWindow::changedApf(bool on)
{
    m_buttonApf->setChecked(on);
    put(m_profile->modeApf, int(m_modulation->modulation()), on);
    if (DeviceManagerAbstract* m = manager())
        m->setApf(m_trx, on);
}

void tarvReceiverWindow::changedDse(bool on)
{
    if (sender() != m_buttonDse)
        setSilently(m_buttonDse, on, SLOT(changedDse(bool)));
    if (DeviceManagerAbstract* m = manager())
        m->setDse(m_trx, on);
}

void tarvReceiverWindow::changedBin(bool on)
{
    m_command->rxBin(m_trx, on);
    if (DeviceManagerAbstract* m = manager())
        m->setBin(m_trx, on);
}

void tarvReceiverWindow::changedAgcMode(int index)
{
    if (index < 0 || !m_functions || index >= m_functions->listAgc().size())
        return;
    // This is the combo answering the change made a few lines below. The outer call is still
    // running and does the storing and sending, so the inner one ends here.
    if (sender() == m_comboAgc && m_quietSelector == m_comboAgc)
        return;
    if (sender() != m_comboAgc && m_comboAgc->currentIndex() != index) {
        m_quietSelector = m_comboAgc;
        m_comboAgc->setCurrentIndex(index);
        m_quietSelector = nullptr;
    }
    put(m_profile->modeAgc, int(m_modulation->modulation()), unsigned(index));
    m_command->rxAgcMode(m_trx, 0, unsigned(index));
    if (m_cat)
        m_cat->rxAgcMode(m_trx, 0, unsigned(index));
    if (DeviceManagerAbstract* m = manager())
        m->setAgc(m_trx, unsigned(index));
}

void tarvReceiverWindow::changeRf(int dB)
{
    // The slider is set only if it differs, so a report from it comes back with an equal value and
    // goes no deeper.
    if (m_sliderRf->value() != dB)
        m_sliderRf->setValue(dB);
    put(m_profile->bandModeRf, m_bandWidget->band(), int(m_modulation->modulation()), dB);
    m_labelRf->setText(QString::number(dB) + tr("dB"));
    m_command->rxAgcGain(m_trx, 0, dB);
    if (m_cat)
        m_cat->rxAgcGain(m_trx, 0, dB);
    if (DeviceManagerAbstract* m = manager())
        m->setRf(m_trx, double(dB));
}

void tarvReceiverWindow::changedSqlValue(double level)
{
    // The cast cuts toward zero, so -73.6 is stored and sent as -73. The S-meter marker and the
    // device still get the exact level.
    const int whole = int(level);
    put(m_profile->modeSqlLevel, int(m_modulation->modulation()), whole);
    m_command->rxSqlValue(m_trx, 0, whole);
    m_command->rxSqlValue(m_trx, 1, whole);
    if (!qFuzzyCompare(m_smeter->getSqlValue(), level)) {
        // The marker moves without running this handler once more.
        disconnect(m_smeter, SIGNAL(sql(double)), this, SLOT(changedSqlValue(double)));
        m_smeter->setSqlValue(level);
        CHECKED_CONNECT(m_smeter, SIGNAL(sql(double)), this, SLOT(changedSqlValue(double)));
    }
    if (m_cat)
        m_cat->rxSqlValue(m_trx, 0, whole);
    if (DeviceManagerAbstract* m = manager())
        m->setSqlLevel(m_trx, level);
}

void tarvReceiverWindow::changedRxEqEnable(bool on)
{
    m_eqRxEnable = on;
    m_command->rxEqualizer(m_trx, on);
    if (DeviceManagerAbstract* m = manager())
        m->setRxEq(m_trx, on);
}

void tarvReceiverWindow::changedRxEqValue(QList<int> levels)
{
    m_profile->rxEqLevels = levels;
    m_command->rxEqualizer(m_trx, levels);
    if (DeviceManagerAbstract* m = manager())
        for (int i = 0; i < levels.size(); ++i)
            m->setRxEqLevel(m_trx, unsigned(i), double(levels.at(i)));
}

void tarvReceiverWindow::onWfmStereo(bool on)
{
    m_command->wfmStereo(m_trx, on);
}

void tarvReceiverWindow::setPreampId(int index)
{
    if (m_trx != 0 || !m_functions || index < 0)
        return;
    // Devices that keep the preamplifier per band store it in the band's profile; the rest share
    // one value for all bands. changedPreampMode makes the same choice when reading, so the two
    // conditions must stay alike.
    if (m_functions->savePreampInBand() && !m_functions->useLpf())
        put(m_profile->bandPreamp, m_bandWidget->band(), unsigned(index));
    else
        m_preampLpf = index;
}

void tarvReceiverWindow::changedPreampMode()
{
    if (m_trx != 0 || !m_functions)
        return;
    if (m_functions->savePreampInBand() && !m_functions->useLpf())
        emit preampChanged(int(m_profile->bandPreamp.value(m_bandWidget->band())));
    else
        emit preampChanged(m_preampLpf);
}

// ---- Transmit levels ----

void tarvReceiverWindow::changeDrive(int percent)
{
    m_currentDrive = percent;
    m_labelDrive->setText(QString::number(percent) + tr("%"));
    emit valueDrive(percent);
    m_command->txDrive(m_trx, unsigned(percent));
    if (m_cat)
        m_cat->txDrive(m_trx, unsigned(percent));
    const int band = m_bandWidget->band();
    const int mode = int(m_modulation->modulation());
    DriveControl* drive = DriveControl::instance();
    if (!drive->sync())
        put(m_profile->bandModeDrive, band, mode, float(percent));
    // The window passes itself as origin, by which its own setDrive recognises the news and
    // ignores it.
    drive->setDrive(this, quint32(qMax(0, band)), quint32(mode), double(percent));
    if (DeviceManagerAbstract* m = manager())
        if (int(m->drive(m_trx) * 100.0) != percent)
            m->setDrive(m_trx, double(percent) / double(m_sliderDrive->maximum()));
}

// Only the named transceiver's window follows a CAT drive request; with
// drives synchronised the others follow it through the drive carrier.
void tarvReceiverWindow::setDriver(quint32 trx, quint32 percent)
{
    if (trx != m_trx)
        return;
    DriveControl* drive = DriveControl::instance();
    m_sliderDrive->setValue(int(percent));
    if (m_cat)
        m_cat->txDrive(m_trx, percent);
    BandProfile& p = *m_profile;
    const int band = m_bandWidget->band();
    const int mode = int(m_modulation->modulation());
    if (drive->sync()) {
        // With one shared level the whole table is overwritten, so the bands and modes still agree
        // with it once synchronising is switched off.
        for (QVector<float>& row : p.bandModeDrive)
            for (float& v : row)
                v = float(percent);
    } else {
        put(p.bandModeDrive, band, mode, float(percent));
    }
    drive->setDrive(this, quint32(qMax(0, band)), quint32(mode), double(percent));
    if (DeviceManagerAbstract* m = manager())
        if (int(m->drive(m_trx) * 100.0) != int(percent))
            m->setDrive(m_trx, double(percent) / double(m_sliderDrive->maximum()));
}

// Receives a drive change from the carrier. Synchronised, the slider follows at once and band and
// mode are ignored. Otherwise the value goes into its own slot, and the slider moves only if that
// band and mode are current: a level for band 5 is just stored while band 3 is in use.
void tarvReceiverWindow::setDrive(QObject* origin, quint32 band, quint32 mode, double value)
{
    if (origin == this)
        return;
    if (DriveControl::instance()->sync()) {
        m_sliderDrive->setValue(int(value));
        return;
    }
    put(m_profile->bandModeDrive, int(band), int(mode), float(value));
    if (int(band) == m_currentBand && int(mode) == int(m_modulation->modulation()))
        m_sliderDrive->setValue(int(value));
}

void tarvReceiverWindow::changeToneDrive(int percent)
{
    m_labelToneDrive->setText(QString::number(m_sliderToneDrive->value()) + tr("%"));
    m_command->txToneDrive(m_trx, unsigned(m_sliderToneDrive->value()));
    const int band = m_bandWidget->band();
    put(m_profile->bandToneDrive, band, float(percent));
    DeviceManagerAbstract* m = manager();
    // The state already holds this level, so neither the carrier nor the device is told again.
    if (m && int(m->toneDrive(m_trx) * 100.0) == percent)
        return;
    DriveControl::instance()->setTone(this, quint32(qMax(0, band)), double(percent));
    if (m)
        m->setToneDrive(m_trx, double(percent) / double(m_sliderToneDrive->maximum()));
}

void tarvReceiverWindow::setTone(QObject* origin, quint32 band, double value)
{
    if (origin == this)
        return;
    if (DriveControl::instance()->sync()) {
        m_sliderToneDrive->setValue(int(value));
        return;
    }
    // Tone drive is kept per band without regard to mode, so the band alone decides whether the
    // slider has to move.
    if (int(band) < m_profile->bandToneDrive.size()) {
        put(m_profile->bandToneDrive, int(band), float(value));
        if (int(band) == m_currentBand)
            m_sliderToneDrive->setValue(int(value));
    }
}

void tarvReceiverWindow::setToneDriver(quint32, quint32 percent)
{
    m_sliderToneDrive->setValue(int(percent));
}

void tarvReceiverWindow::changedSyncDrive(bool on)
{
    // When synchronising is switched on, the window of transceiver 0 gives the starting level and
    // the others take it over. Band and mode are passed as 0 because a synchronised setDrive or
    // setTone looks only at the value.
    if (!on || m_trx != 0)
        return;
    DriveControl::instance()->setDrive(this, 0, 0, double(m_sliderDrive->value()));
    DriveControl::instance()->setTone(this, 0, double(m_sliderToneDrive->value()));
}

void tarvReceiverWindow::changeMic(int gain)
{
    auto* slider = qobject_cast<TarvSlider*>(sender());
    const int current = m_micControl->current();
    // Each microphone has its own slider, and only the current one may set the gain. An unknown
    // slider has index -1 and would match a current of -1, hence the last test. A direct call
    // without a sending slider does nothing.
    if (!slider || m_micSliders.indexOf(slider) != current || current < 0)
        return;
    m_buttonMic->setText(QString::number(gain) + tr("dB"));
    MicSync::instance()->setValue(unsigned(current), gain);
    m_command->txMicValue(m_trx, gain);
    if (m_cat)
        m_cat->txMicValue(m_trx, gain);
    if (DeviceManagerAbstract* m = manager())
        m->setMicGain(m_trx, double(gain));
}

void tarvReceiverWindow::enterMic()
{
    auto* slider = qobject_cast<TarvSlider*>(sender());
    if (slider && m_micSliders.indexOf(slider) == m_micControl->current())
        m_buttonMic->setText(QString::number(slider->value()) + tr("dB"));
}

void tarvReceiverWindow::leaeveMic()
{
    m_buttonMic->setText(m_micControl->currentName());
}

void tarvReceiverWindow::setMicId(quint32, quint32 id)
{
    m_micControl->setCurrent(int(id));
    // Only a mode that transmits from the microphone shows its slider.
    const bool shown = m_mediatorMic.visible();
    // At most one slider is left visible, the one whose position equals the id; an id beyond the
    // list hides them all.
    for (int i = 0; i < m_micSliders.size(); ++i)
        m_micSliders.at(i)->setVisible(shown && i == int(id));
    m_buttonMic->setText(m_micControl->currentName());
}

void tarvReceiverWindow::setMicValue(quint32 trx, int gain)
{
    if (trx != m_trx)
        return;
    const int current = m_micControl->current();
    if (current >= 0 && current < m_micSliders.size())
        m_micSliders.at(current)->setValue(gain);
    if (m_cat)
        m_cat->txMicValue(m_trx, gain);
}

void tarvReceiverWindow::changeSpeed(int wpm)
{
    if (m_sliderCwSpeed->value() != wpm)
        m_sliderCwSpeed->setValue(wpm);
    m_buttonSpeed->setText(QString::number(wpm) + tr(" wpm"));
    if (m_cat)
        m_cat->cwSpeed(unsigned(wpm));
}

void tarvReceiverWindow::changedVox(bool on)
{
    m_command->txVox(m_trx, on);
    if (DeviceManagerAbstract* m = manager())
        m->setVox(m_trx, on);
}

void tarvReceiverWindow::changedVox(quint32 trx, bool on)
{
    // A request for another transceiver, or for the state the button already shows, ends here, so
    // repeated reports do not reach the device again.
    if (trx != m_trx || m_buttonVox->isChecked() == on)
        return;
    m_buttonVox->setChecked(on);
    if (DeviceManagerAbstract* m = manager())
        m->setVox(m_trx, on);
}

void tarvReceiverWindow::changedCompressorEnable(bool on)
{
    if (m_cat)
        m_cat->txComp(m_trx, on);
    if (DeviceManagerAbstract* m = manager())
        m->setTxCompressorEnable(on);
}

void tarvReceiverWindow::changedMonEnable(bool on)
{
    m_command->txMon(m_trx, on);
}

void tarvReceiverWindow::changedMonValue(int value)
{
    // txMon is overloaded: a bool switches the monitor and an int sets its level, so the
    // argument's type decides which command goes out.
    m_command->txMon(m_trx, value);
    if (m_cat)
        m_cat->txMon(m_trx, value);
}

