// The window's four antenna combo boxes (receive and transmit, HF and VHF)
// against the main window's antenna switcher and the per-band antenna memory.
// At or below 60 MHz is HF, above it VHF.

#include "tarvReceiverWindow.h"

#include "AntSaver.h"
#include "AntSwitcher.h"
#include "DeviceManagerAbstract.h"
#include "ManagerLoader.h"
#include "Panorama.h"
#include "Scale.h"
#include "TciManager.h"
#include "TciTrxState.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QPushButton>

namespace {

constexpr double vhfAbove = 60000000.0; // Hz

bool savePerBand()
{
    return AntSwitcher::instance()->savePerBand();
}

} // namespace

// The amateur band holding hz, or the general-coverage entry after them.
int tarvReceiverWindow::bandOfFrequency(double hz) const
{
    // Without a function table the answer is 0, which is also the index of the first amateur band.
    if (!m_functions)
        return 0;
    const QList<DeviceFunctionsAbstract::AmatureBand> bands = m_functions->listAmatureBands();
    // Both edges belong to the band and the first match wins. With 11 bands, a frequency outside
    // them all gives 11, one past the last index.
    for (int i = 0; i < bands.size(); ++i)
        if (hz >= double(bands.at(i).begin) && hz <= double(bands.at(i).end))
            return i;
    return bands.size();
}

void tarvReceiverWindow::onRxAntHfChanged(int index)
{
    m_rxAntHf->setCurrentIndex(index);
}

void tarvReceiverWindow::onTxAntHfChanged(int) {}

void tarvReceiverWindow::onRxVhfChanged(int index)
{
    m_rxAntVhf->setCurrentIndex(index);
}

void tarvReceiverWindow::onTxVhfChanged(int index)
{
    m_txAntVhf->setCurrentIndex(index);
}

void tarvReceiverWindow::onAntChanged(int, bool) {}

void tarvReceiverWindow::onAntRxOnly(bool on)
{
    m_rxAntHf->setDisabled(on);
}

void tarvReceiverWindow::onRestoreHfAnt(int index)
{
    // A receiver that is switched off leaves the combo, the memory and the device as they are.
    if (!TciManager::instance().trxState().rxEnable(m_trx))
        return;
    AntSaver* saver = AntSaver::instance();
    // The band can be negative, and a plain cast would turn -1 into 4294967295, so it is raised to
    // 0 first.
    saver->setCurrentBand(uint(std::max(m_currentBand, 0)), false);
    // Without per-band memory the index passed in is used. With it that index is ignored: the
    // band's stored choice is loaded, and only while the panorama centre is on the HF side.
    if (!savePerBand())
        m_rxAntHf->setCurrentIndex(index);
    else if (m_panorama->centerFreq() <= vhfAbove)
        m_rxAntHf->setCurrentIndex(int(saver->getRxIndex(uint(std::max(m_currentBand, 0)))));
    // The device gets what the combo shows after the steps above, so it is told even when the
    // selection was left alone. An empty combo reports -1, sent as 0.
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        hub->setRxAntSw(uint(std::max(m_rxAntHf->currentIndex(), 0)));
}

void tarvReceiverWindow::onAntHfTx(uint trx, uint index)
{
    if (trx == m_trx)
        m_txAntHf->setCurrentIndex(int(index));
}

void tarvReceiverWindow::onTxHfEnable(int index, bool enabled)
{
    const int count = m_txAntHf->count();
    if (index >= count)
        return;
    // A negative index means every entry. With 4 entries, -1 covers 0 to 3 and 2 covers just 2.
    // With an empty combo, last becomes -1 and the loop does not run.
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? count - 1 : index;
    for (int i = first; i <= last; ++i) {
        // The role just below UserRole is where Qt's standard item model keeps an entry's flags,
        // so 0 leaves the entry listed but not selectable.
        m_txAntHf->setItemData(i, enabled ? 33 : 0, Qt::UserRole - 1);
        m_txAntHf->setItemData(i, enabled ? QBrush(QColor(236, 42, 42)) : QBrush(Qt::gray), Qt::ForegroundRole);
    }
}

void tarvReceiverWindow::onAntHfRx(int index)
{
    AntSwitcher::instance()->setRxHfIndex(index);
    AntSaver::instance()->setRxIndex(uint(std::max(m_currentBand, 0)), uint(std::max(index, 0)));
}

void tarvReceiverWindow::onAntVhfRx(int index)
{
    AntSwitcher::instance()->setRxVhfIndex(index);
    if (savePerBand())
        AntSaver::instance()->setRxIndex(uint(std::max(m_currentBand, 0)), uint(std::max(index, 0)));
}

// Stores a transmit choice for the band transmitted on, when that band lies on
// the combo's side of 60 MHz and "Save per band" is on.
void tarvReceiverWindow::storeTxAntenna(int index, QComboBox* box, bool vhf)
{
    if (!savePerBand())
        return;
    // The HF and VHF combos share one transmit slot per band, so the side test keeps one from
    // overwriting the other's choice. At 14.1 MHz a change in the VHF combo stores nothing.
    auto onSide = [vhf](double hz) { return vhf ? hz > vhfAbove : hz <= vhfAbove; };
    if (m_buttonVfoTxA->isChecked()) {
        if (onSide(m_panorama->centerFreq()))
            AntSaver::instance()->setTxIndex(uint(std::max(m_currentBand, 0)), uint(std::max(index, 0)));
    } else if (m_buttonVfoTxB->isChecked()) {
        const double vfoB = m_scaleB->getFreq();
        if (onSide(vfoB))
            AntSaver::instance()->setTxIndex(uint(bandOfFrequency(vfoB)), uint(std::max(box->currentIndex(), 0)));
    }
}

void tarvReceiverWindow::onAntHfTx(int index)
{
    // A combo reports -1 when its selection is cleared. That is no antenna, and the cast below
    // would make it a huge index.
    if (index < 0)
        return;
    AntSwitcher::instance()->setTxHfIndex(m_trx, uint(index));
    storeTxAntenna(index, m_txAntHf, false);
}

void tarvReceiverWindow::onAntVhfTx(int index)
{
    AntSwitcher::instance()->setTxVhfIndex(index);
    storeTxAntenna(index, m_txAntVhf, true);
}
