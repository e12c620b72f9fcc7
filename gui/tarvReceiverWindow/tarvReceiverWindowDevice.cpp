// The transceiver window adapted to a device: the rebuilt controls, the
// per-band defaults, the two densities, the mode-dependent tool rows, the
// sizes and the captions.

#include "tarvReceiverWindow.h"

#include "AmateurRegion.h"
#include "AntSwControlInd.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "Equalizer.h"
#include "ExtMeter.h"
#include "FiltersWidgets.h"
#include "FlowLayout.h"
#include "ManagerLoader.h"
#include "MicrophoneControl.h"
#include "ModulationWidget.h"
#include "NumPad.h"
#include "Panorama.h"
#include "QRightClickButton.h"
#include "RadioNotchFilterWidget.h"
#include "SMeter.h"
#include "Scale.h"
#include "SyncControl.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "Transmitter.h"
#include "TrxControlViewMediator.h"
#include "tarvOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Looks the check box up by its object name at each call. Without options, or without a box of
// that name, the answer is false, so callers fall back to the normal density.
bool displayChecked(tarvOptions* options, const char* name)
{
    QCheckBox* box = options ? options->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
    return box && box->isChecked();
}

// Takes a widget out of whichever of the rows holds it.
void takeOut(QWidget* w, std::initializer_list<FlowLayout*> rows)
{
    // indexOf is negative for a row that does not hold the widget, so naming every possible row is
    // harmless. Removing a widget from a layout neither deletes nor hides it.
    for (FlowLayout* row : rows)
        if (row->indexOf(w) >= 0)
            row->removeWidget(w);
}

// Moves a widget to a position in a row. It is taken out first, so the index counts the row
// without it: with five other items, index 3 puts it fourth, and index 14 is bounded to 5, the
// end.
void place(FlowLayout* row, int index, QWidget* w, std::initializer_list<FlowLayout*> rows)
{
    takeOut(w, rows);
    row->insertWidget(qBound(0, index, row->count()), w);
}

// Band-stack defaults by band name: (centre, filter, mode) for all entries,
// then entries 0, 1 and 2.
struct StackDefault
{
    const char* name;
    double f[4];
    double filter[4];
    unsigned mode[4];
};

// Read by seedBandStack, which looks a row up by name. In the 80M row 3510000 is the default, and
// the entries are 3510000, 3650000 and 3700000, each with the filter and mode of the same column.
// The zeros of 60M are never used as frequencies: the centre of the regional band replaces them.
const StackDefault stackDefaults[] = {
    {"160M", {1810000, 1810000, 1870000, 1950000}, {3, 3, 4, 4}, {5, 5, 3, 3}},
    {"80M", {3510000, 3510000, 3650000, 3700000}, {3, 3, 4, 4}, {5, 5, 3, 3}},
    {"60M", {0, 0, 0, 0}, {3, 3, 4, 4}, {5, 5, 3, 3}},
    {"40M", {7005000, 7005000, 7070000, 7100000}, {3, 3, 4, 4}, {5, 5, 3, 3}},
    {"30M", {10100000, 10100000, 10120000, 10130000}, {3, 3, 3, 3}, {5, 5, 5, 5}},
    {"20M", {14001000, 14001000, 14150000, 14200000}, {3, 3, 4, 4}, {5, 5, 4, 4}},
    {"17M", {18068000, 18068000, 18100000, 18150000}, {4, 4, 4, 4}, {4, 4, 4, 4}},
    {"15M", {21001000, 21001000, 21100000, 21150000}, {3, 3, 4, 4}, {5, 5, 4, 4}},
    {"12M", {24890000, 24890000, 24920000, 24960000}, {4, 4, 4, 4}, {4, 4, 4, 4}},
    {"11M", {26980000, 26980000, 27200000, 27500000}, {7, 7, 7, 7}, {6, 6, 6, 6}},
    {"10M", {28001000, 28001000, 28300000, 29000000}, {3, 3, 4, 7}, {5, 5, 4, 6}},
    {"6M", {50001000, 50001000, 51000000, 52000000}, {4, 4, 7, 7}, {4, 4, 6, 6}},
    {"2M", {144100000, 144100000, 144500000, 144550000}, {3, 3, 4, 7}, {5, 5, 4, 6}},
    {"GEN", {2500000, 2500000, 5000000, 15000000}, {4, 4, 4, 4}, {0, 0, 0, 0}},
};

} // namespace

// Midpoint of a range, halved as an integer before the conversion: 7000000 and 7200000 give
// 7100000, and an odd sum loses its half.
double tarvReceiverWindow::centreOf(quint64 begin, quint64 end)
{
    return double((begin + end) / 2);
}

// Breaks what connectRebuilt made. It has to run before each new round, or every change of device
// would add one more call of the same handler per signal.
void tarvReceiverWindow::disconnectRebuilt()
{
    for (const QMetaObject::Connection& c : qAsConst(m_rebuiltConnections))
        disconnect(c);
    m_rebuiltConnections.clear();
}

// Connects the controls whose contents or objects reinitGui replaces, and records each connection
// for disconnectRebuilt. It runs after the new microphone sliders exist and after resetProfile, so
// that the handlers find lists that match the device.
void tarvReceiverWindow::connectRebuilt()
{
    // Connections named by SIGNAL and SLOT text are matched only at run time, and a wrong name
    // merely yields an invalid connection. This stops the program with the name of the control
    // instead. The connections made with function pointers are checked by the compiler and go
    // without it.
    auto keep = [this](const QMetaObject::Connection& c, const char* what) {
        if (!c)
            qFatal("%s: CHECKED_CONNECT failed (%s)", Q_FUNC_INFO, what);
        m_rebuiltConnections << c;
    };
    keep(connect(m_comboAgc, SIGNAL(currentIndexChanged(int)), this, SLOT(changedAgcMode(int))), "agc");
    // Qt calls directly connected slots in the order of connection, so the panorama has the new
    // step before the window's own handler runs.
    keep(connect(m_comboStep, SIGNAL(currentIndexChanged(int)), m_panorama, SLOT(setStepFreqIndex(int))), "step");
    keep(connect(m_comboStep, SIGNAL(currentIndexChanged(int)), this, SLOT(changedVfoStep(int))), "step");
    m_rebuiltConnections << connect(m_filters, &FiltersWidgets::filterChanged, this,
                                    [this](unsigned id) { changedFilter2(id, true); });
    keep(connect(m_panorama, SIGNAL(changedBandFilterA(double, double)), this,
                 SLOT(changedBandFilter(double, double))),
         "filter");
    keep(connect(m_sliderRf, SIGNAL(valueChanged(int)), this, SLOT(changeRf(int))), "rf");
    keep(connect(m_sliderRf, SIGNAL(entered()), this, SLOT(enterRf())), "rf");
    keep(connect(m_sliderRf, SIGNAL(leaved()), this, SLOT(leaeveRf())), "rf");
    keep(connect(m_sliderDrive, SIGNAL(valueChanged(int)), this, SLOT(changeDrive(int))), "drive");
    keep(connect(m_sliderDrive, SIGNAL(entered()), this, SLOT(enterDrive())), "drive");
    keep(connect(m_sliderDrive, SIGNAL(leaved()), this, SLOT(leaeveDrive())), "drive");
    keep(connect(m_sliderToneDrive, SIGNAL(valueChanged(int)), this, SLOT(changeToneDrive(int))), "tune");
    keep(connect(m_sliderToneDrive, SIGNAL(entered()), this, SLOT(enterToneDrive())), "tune");
    keep(connect(m_sliderToneDrive, SIGNAL(leaved()), this, SLOT(leaeveToneDrive())), "tune");
    keep(connect(m_sliderCwSpeed, SIGNAL(valueChanged(int)), this, SLOT(changeSpeed(int))), "speed");
    keep(connect(m_sliderCwSpeed, SIGNAL(entered()), this, SLOT(enterSpeed())), "speed");
    keep(connect(m_sliderCwSpeed, SIGNAL(leaved()), this, SLOT(leaeveSpeed())), "speed");
    keep(connect(m_panorama, SIGNAL(changedVfoB(double)), this, SLOT(changedVfoB(double))), "vfo b");
    keep(connect(m_scaleB, SIGNAL(changedFreq(double)), this, SLOT(changedVfoB(double))), "vfo b");
    // These sliders are new objects after each rebuild, so their connections have to be made again
    // each time, for as many sliders as the device led to.
    for (TarvSlider* s : qAsConst(m_micSliders)) {
        m_rebuiltConnections << connect(s, &TarvSlider::valueChanged, this, &tarvReceiverWindow::changeMic);
        m_rebuiltConnections << connect(s, &TarvSlider::entered, this, &tarvReceiverWindow::enterMic);
        m_rebuiltConnections << connect(s, &TarvSlider::leaved, this, &tarvReceiverWindow::leaeveMic);
    }
}

// Adapts the window to a device in a fixed order: old connections off, controls refilled, profile
// reset, connections on again, then the first band applied. Filling the lists while the handlers
// were connected would run them with a profile that still belongs to the previous device.
void tarvReceiverWindow::reinitGui(DeviceFunctionsAbstract* functions)
{
    // 1. The connections the rebuild makes again.
    disconnectRebuilt();
    // These two connections exist only for certain devices. Disconnecting one that was never made
    // just returns false, so no check is needed.
    disconnect(m_muteOnlyConnection);
    disconnect(m_syncMuteConnection);

    // 2. The device.
    m_functions = functions;
    // Without a device the window keeps its controls as they are, but the connections above stay
    // broken until the next call brings one. Everything below relies on a device being present.
    if (!functions)
        return;
    const QList<DeviceFunctionsAbstract::GlobalBand> ranges = functions->listBands();
    const QList<DeviceFunctionsAbstract::AmatureBand> bands = functions->listAmatureBands();
    // A device without transmit channels counts as a receiver; this one flag decides most of the
    // differences below.
    const bool tx = functions->txMaxChannel() != 0;
    const bool remote = functions->isRemote();
    // The scales, the notch editor and the panorama are limited to the first range, while the
    // keypad reaches to the end of the last. With ranges of 0 to 55 MHz and 144 to 148 MHz, the
    // scales stop at 55 MHz and the keypad accepts up to 148 MHz. A device without ranges gives
    // zeros.
    const double first = ranges.isEmpty() ? 0.0 : double(ranges.first().begin);
    const double firstEnd = ranges.isEmpty() ? 0.0 : double(ranges.first().end);
    const double last = ranges.isEmpty() ? 0.0 : double(ranges.last().end);

    // 3.-5. Notch editor, mediators, meter, keypad.
    m_notch->setFrequencyLimits(first, firstEnd);
    m_mediatorNfm.setTxAvalible(tx);
    m_mediatorRemote.setRemote(remote);
    m_mediatorRemote.setTxAvalible(tx);
    m_extMeter->setRxOnly(!tx);
    m_numPad->setMinimum(first);
    m_numPad->setMaximum(last);

    // 6. Antennas.
    m_antInd->setRxHf(functions->antRxHf());
    m_antInd->setTxHf(functions->antTxHf());
    m_antInd->setRxVhf(functions->antRxVHf());
    m_antInd->setTxVhf(functions->antTxVHf());
    m_antInd->setEnableAdcIn(functions->enableAdcIn());
    m_antInd->setEnableDacIn(functions->enableDacOut());
    const std::pair<QComboBox*, QStringList> antennas[] = {{m_rxAntHf, functions->antRxHf()},
                                                           {m_txAntHf, functions->antTxHf()},
                                                           {m_rxAntVhf, functions->antRxVHf()},
                                                           {m_txAntVhf, functions->antTxVHf()}};
    // Each box is emptied first, otherwise the names of the previous device would stay in front of
    // the new ones.
    for (const auto& [box, names] : antennas) {
        box->clear();
        box->addItems(names);
    }
    // Asked only after the antenna lists and the converter inputs have been handed over, so the
    // answer concerns this device. It governs the labels and the HF boxes; the VHF boxes start
    // hidden in either case.
    const bool antennasOn = m_antInd->isEnable();
    for (QWidget* w : {static_cast<QWidget*>(m_labelRxAnt), static_cast<QWidget*>(m_labelTxAnt),
                       static_cast<QWidget*>(m_rxAntHf), static_cast<QWidget*>(m_txAntHf)})
        w->setVisible(antennasOn);
    m_rxAntVhf->hide();
    m_txAntVhf->hide();

    // 7., 8. VOX and Mute.
    m_buttonVox->setVisible(functions->Vox());
    // On a receiver with a single channel the button is hidden but still does work: the trxState
    // handler connected further down checks or unchecks it, and its toggled signal then sets the
    // main mute.
    if (functions->rxMaxChannel() == 1 && !tx) {
        m_buttonMute->hide();
        m_muteOnlyConnection = connect(m_buttonMute, &QPushButton::toggled, this,
                                       [this](bool on) { m_loader->getManager()->setMainMute(on); });
    } else {
        m_buttonMute->show();
    }

    // 9. Transmit controls.
    for (QWidget* w : {static_cast<QWidget*>(m_buttonMox), static_cast<QWidget*>(m_buttonTone),
                       static_cast<QWidget*>(m_sliderDrive), static_cast<QWidget*>(m_sliderToneDrive),
                       static_cast<QWidget*>(m_labelDrive), static_cast<QWidget*>(m_labelToneDrive),
                       static_cast<QWidget*>(m_sliderCwSpeed), static_cast<QWidget*>(m_buttonSpeed),
                       static_cast<QWidget*>(m_buttonXit), static_cast<QWidget*>(m_buttonXitMenu),
                       static_cast<QWidget*>(m_buttonVoiceRec), static_cast<QWidget*>(m_buttonVoicePlay),
                       static_cast<QWidget*>(m_buttonTxEq)})
        w->setVisible(tx);
    m_smeter->setVisibleTx(tx);
    // These keyer controls are disabled rather than hidden on a receiver, so they keep their
    // place.
    for (QWidget* w : {static_cast<QWidget*>(m_spinBreakInSpeed), static_cast<QWidget*>(m_spinBreakIn),
                       static_cast<QWidget*>(m_spinDot), static_cast<QWidget*>(m_spinDash),
                       static_cast<QWidget*>(m_spinPause), static_cast<QWidget*>(m_spinPttDelay),
                       static_cast<QWidget*>(m_spinRamp), static_cast<QWidget*>(m_checkIambic),
                       static_cast<QWidget*>(m_checkReverse)})
        w->setEnabled(tx);
    if (tx) {
        m_buttonBreakIn->setEnabled(true);
        m_buttonTransmitter->show();
        m_buttonTxProfiles->show();
    } else {
        m_buttonBreakIn->hide();
        m_buttonBreakInMenu->hide();
        m_buttonTransmitter->hide();
        m_buttonTxProfiles->hide();
    }

    // 10. AGC list.
    if (m_comboAgc->count() > 0)
        m_comboAgc->clear();
    // changedAgcMode is disconnected at this point, so neither emptying nor filling the list
    // reaches it.
    m_comboAgc->addItems(functions->listAgc());

    // 11. Tuning-range buttons, replaced.
    for (QPushButton* b : qAsConst(m_globalBandButtons)) {
        m_groupGlobalBand->removeButton(b);
        b->deleteLater();
    }
    for (QPushButton* b : qAsConst(m_globalBandButtonsB)) {
        m_groupGlobalBandB->removeButton(b);
        b->deleteLater();
    }
    m_globalBandButtons.clear();
    m_globalBandButtonsB.clear();
    m_globalBandWidget->hide();
    m_globalBandWidgetB->hide();
    // The last-band list belongs to this device alone: a rebuild replaces it.
    m_profile->rangeLastBand.clear();
    // A choice of range makes sense only from two ranges on. With fewer, both rows stay hidden and
    // rangeLastBand stays empty.
    if (ranges.size() >= 2) {
        for (int i = 0; i < ranges.size(); ++i) {
            auto* a = new QPushButton(ranges.at(i).name, m_globalBandWidget);
            a->setObjectName(QStringLiteral("ReceiverWindowButtonGlobalBand%1").arg(i));
            a->setCheckable(true);
            // Gives each range a first band to return to, as an index into the band list: three
            // ranges yield 0, 12 and 13.
            m_profile->rangeLastBand << (i == 0 ? 0 : i == 1 ? 12 : 13);
            m_globalBandButtons << a;
            // The button's id in its group is the index of the range, the same for VFO A and VFO
            // B.
            m_groupGlobalBand->addButton(a, i);
            m_globalBandLayout->addWidget(a);
            auto* b = new QPushButton(ranges.at(i).name, m_globalBandWidgetB);
            b->setObjectName(QStringLiteral("ReceiverWindowButtonGlobalBandVfoB%1").arg(i));
            b->setStyleSheet(a->styleSheet());
            b->setCheckable(true);
            m_globalBandButtonsB << b;
            m_groupGlobalBandB->addButton(b, i);
            m_globalBandLayoutB->addWidget(b);
        }
        m_globalBandWidget->show();
        m_globalBandWidgetB->show();
        m_globalBandButtonsB.first()->setChecked(true);
        m_globalBandButtons.first()->setChecked(true);
    }

    // 12., 13. Transmit on VFO A; selectors.
    m_buttonVfoTxA->setChecked(true);
    m_bandWidget->init(bands);
    m_filters->init(functions);

    // 14. Microphone sliders, replaced.
    for (TarvSlider* s : qAsConst(m_micSliders))
        s->deleteLater();
    // The list is emptied straight away, although the old sliders live until the event loop runs,
    // so that connectRebuilt meets only new ones.
    m_micSliders.clear();
    const int mics = functions->listMicrophones().size();
    // Makes one slider and adds it to m_micSliders, from where connectRebuilt picks it up. Only
    // the lower limit varies: 0 for the sliders behind the microphone menu, -10 for the single
    // slider. The start value 0 lies in both ranges.
    auto micSlider = [this](int index, int min) {
        auto* s = new TarvSlider(this);
        s->setObjectName(QStringLiteral("micSlider%1").arg(index));
        s->setRange(min, 70);
        s->setValue(0);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setOrientation(Qt::Horizontal);
        s->hide();
        m_micSliders << s;
        return s;
    };
    if (mics >= 2) {
        m_buttonMic->setMenu(m_micControl->menu());
        // The bound is inclusive: two microphones give micSlider0, micSlider1 and micSlider2.
        for (int i = 0; i <= mics; ++i)
            micSlider(i, 0);
        m_buttonMic->show();
        m_layoutSliders->addWidget(m_buttonMic);
        for (TarvSlider* s : qAsConst(m_micSliders))
            m_layoutSliders->addWidget(s);
    } else {
        m_layoutSliders->addWidget(micSlider(0, -10));
        m_buttonMic->hide();
    }

    // 15. The full-screen button last in the tool row.
    takeOut(m_buttonFullScreen, {m_layoutManageTools, m_layoutSliders});
    m_layoutManageTools->addWidget(m_buttonFullScreen);

    // 16. Receive equalizer levels.
    m_profile->rxEqLevels = m_equalizer->rxEqValue();
    // The profile takes the levels from the equalizer even when there is no manager; only sending
    // them to the device, one call per equalizer band, is skipped then.
    if (DeviceManagerAbstract* hub = m_loader->getManager())
        for (int i = 0; i < m_profile->rxEqLevels.size(); ++i)
            hub->setRxEqLevel(m_trx, uint(i), m_profile->rxEqLevels.at(i));

    // 17., 18. Frequency limits.
    m_scaleA->setFreqMin(first);
    m_scaleA->setFreqMax(firstEnd);
    m_scaleB->setFreqMin(first);
    m_scaleB->setFreqMax(firstEnd);
    m_panorama->setLimits(first, firstEnd);
    // first() must not be called on an empty list, hence the second condition.
    if (ranges.size() >= 2 && !bands.isEmpty())
        m_panorama->setVfoA(centreOf(bands.first().begin, bands.first().end), false);
    m_panorama->setVisibleRxTxSwitcher(tx);

    // 19., 20. Profile and band stack; transmit availability.
    resetProfile();
    m_panorama->setTxAvalible(tx);

    // 21. Connections.
    connectRebuilt();

    // 22.-24.
    changedBand(m_currentBand, false);
    leaeveMic();
    m_buttonIq->setVisible(functions->recorderIQ());
    if (tx) {
        m_buttonVfoTxA->show();
        m_buttonVfoTxB->show();
        m_splitter1->show();
    } else {
        m_buttonVfoTxA->hide();
        m_buttonVfoTxB->hide();
        m_splitter1->show();
        m_buttonCtcssModes[0]->setChecked(true);
        m_syncMuteConnection = connect(SyncControl::instance(), &SyncControl::trxState, this,
                                       [this](quint32 trx, bool state) {
                                           // The signal carries a transceiver number and is shared
                                           // by the windows, so each one follows only its own. On
                                           // a single-channel receiver the setChecked here is also
                                           // what sets off the main mute.
                                           if (trx == m_trx)
                                               m_buttonMute->setChecked(state);
                                       });
    }

    // 25.-27.
    m_panorama->setBandList(bands);
    m_panorama->setFunctions(functions);
    const int watts = functions->maxPowerAmp();
    // The smallest scale that covers the amplifier is chosen, from the top down: 100 W takes the
    // 120 W scale, 20 W the 30 W scale, and anything below 11 W the 10 W scale.
    m_smeter->setPowerMode(watts >= 31   ? SMeter::Power120W
                           : watts >= 11 ? SMeter::Power30W
                                         : SMeter::Power10W);
    m_viewMediator->setTransceiver(tx);

    // 28.-30. Remote or local.
    if (remote) {
        m_buttonRxEq->hide();
        m_buttonNb2->setEnabled(false);
        m_buttonMute->setEnabled(false);
        m_buttonBreakInMenu->setEnabled(false);
        m_buttonBreakIn->setEnabled(false);
        m_buttonApf->setEnabled(true);
        onRemoteDeviceChanged(false);
    } else {
        for (QWidget* w : {static_cast<QWidget*>(m_buttonRxEq), static_cast<QWidget*>(m_buttonBin),
                           static_cast<QWidget*>(m_buttonNr), static_cast<QWidget*>(m_buttonNb2),
                           static_cast<QWidget*>(m_buttonApf), static_cast<QWidget*>(m_buttonDse),
                           static_cast<QWidget*>(m_buttonMixer), static_cast<QWidget*>(m_buttonEq),
                           static_cast<QWidget*>(m_buttonVac), static_cast<QWidget*>(m_buttonSql),
                           static_cast<QWidget*>(m_buttonMute), static_cast<QWidget*>(m_buttonBreakInMenu),
                           static_cast<QWidget*>(m_buttonBreakIn), static_cast<QWidget*>(m_buttonIq),
                           static_cast<QWidget*>(m_buttonStereo), static_cast<QWidget*>(m_buttonRit),
                           static_cast<QWidget*>(m_buttonRitMenu), static_cast<QWidget*>(m_buttonRx2),
                           static_cast<QWidget*>(m_buttonAToB), static_cast<QWidget*>(m_buttonBToA),
                           static_cast<QWidget*>(m_buttonSwap), static_cast<QWidget*>(m_scaleB)})
            w->setEnabled(true);
        // A local receiver has no transmit controls to fill the slider row, so its buttons move
        // into the tool row. They are placed from left to right, since each insertion shifts
        // whatever stands behind it.
        if (!tx) {
            const std::initializer_list<FlowLayout*> rows = {m_layoutManageTools, m_layoutSliders};
            place(m_layoutManageTools, 2, m_buttonMixer, rows);
            place(m_layoutManageTools, 3, m_buttonEq, rows);
            place(m_layoutManageTools, 7, m_buttonIq, rows);
            // The CTCSS controls are a layout and not a widget, so takeOut does not apply. QLayout
            // adopts a child layout only when it has no parent, so the parent is cleared before
            // the insertion. The item returned by takeAt is m_layCtcss itself, so nothing is lost
            // by ignoring it.
            const int at = m_layoutManageTools->indexOf(m_layCtcss);
            if (at >= 0)
                m_layoutManageTools->takeAt(at);
            m_layCtcss->setParent(nullptr);
            m_layoutManageTools->insertLayout(qMin(8, m_layoutManageTools->count()), m_layCtcss);
            // In a shorter row the bound in place still keeps the pair together: with ten other
            // items the label goes to 10 and the slider to 11.
            place(m_layoutManageTools, 14, m_labelRf, rows);
            place(m_layoutManageTools, 15, m_sliderRf, rows);
        }
    }

    // 31. The shared TCI state's DDS.
    if (m_currentBand >= 0 && m_currentBand < m_profile->bandCentreFreq.size())
        TciManager::instance().trxState().setDdsFreq(m_trx, m_profile->bandCentreFreq.at(m_currentBand));
}

// Sets the profile to the defaults of the current device, which must not be null. The band lists
// run in parallel, one entry per amateur band plus a last one for general coverage; the mode lists
// are indexed by mode. With 11 bands, indexes 0 to 10 are the bands and 11 is general coverage.
void tarvReceiverWindow::resetProfile()
{
    DeviceFunctionsAbstract* f = m_functions;
    BandProfile& p = *m_profile;
    const QList<DeviceFunctionsAbstract::GlobalBand> ranges = f->listBands();
    const QList<DeviceFunctionsAbstract::AmatureBand> bands = f->listAmatureBands();
    const int n = bands.size();
    const int modes = f->listModes().size();
    const unsigned preamp = unsigned(f->defaultPreamp());

    // Every list starts empty for this device, the tune drive included.
    p.bandCentreFreq.clear();
    p.bandIfOffset.clear();
    p.bandMode.clear();
    p.bandNb1.clear();
    p.bandNb2.clear();
    p.bandPreamp.clear();
    p.bandDbmOffset.clear();
    p.bandDbmScale.clear();
    p.bandZoomPos.clear();
    p.bandZoomScale.clear();
    p.bandToneDrive.clear();
    p.modeAnf.clear();
    p.modeApf.clear();
    p.modeNr.clear();
    p.modeAgc.clear();
    p.modeVfoStep.clear();
    p.modeSql.clear();
    p.modeSqlLevel.clear();
    p.rangeVfoB.clear();

    // The general-coverage band runs from the start of the first range to the end of the last. It
    // is appended to a copy of the device's list, which puts it at index n, the same place as its
    // entry in the profile lists.
    DeviceFunctionsAbstract::AmatureBand gen;
    gen.begin = ranges.isEmpty() ? 0 : ranges.first().begin;
    gen.end = ranges.isEmpty() ? 0 : ranges.last().end;
    gen.name = QStringLiteral("GEN");
    // The stack receives its bands before the loop below has seedBandStack write defaults under
    // their names.
    m_bandStack->init(QList<DeviceFunctionsAbstract::AmatureBand>(bands) << gen);
    m_currentBand = 0;

    // Adds one entry to every per-band list in a single step. A new per-band list has to be added
    // both here and to the clearing above, or its indexes would no longer agree with the others.
    auto append = [&](double centre, unsigned mode) {
        p.bandCentreFreq << centre;
        p.bandIfOffset << 0.0;
        p.bandMode << mode;
        p.bandNb1 << false;
        p.bandNb2 << false;
        p.bandPreamp << preamp;
        p.bandDbmOffset << 140.0f;
        p.bandDbmScale << 80.0f;
        p.bandZoomPos << 0;
        p.bandZoomScale << 1.0f;
        // Not a constant: every band starts with the tune drive that the slider shows now, so the
        // user's setting survives the change of device.
        p.bandToneDrive << float(m_sliderToneDrive->value());
    };
    for (int b = 0; b < n; ++b) {
        const double centre = centreOf(bands.at(b).begin, bands.at(b).end);
        append(centre, unsigned(f->defaultMode(uint(b))));
        seedBandStack(b, bands.at(b), centre);
    }
    // The entry for general coverage, at index n. It has no amateur band to take a centre from, so
    // it starts at 1.5 MHz in AM.
    append(1500000.0, DeviceFunctionsAbstract::AM);
    m_preampLpf = int(preamp);

    // One entry per mode the device lists, in the order of the mode numbers.
    for (int m = 0; m < modes; ++m) {
        p.modeAnf << false;
        p.modeApf << false;
        p.modeNr << false;
        p.modeAgc << 1;
        p.modeVfoStep << 3;
        p.modeSql << false;
        p.modeSqlLevel << -100;
    }

    const int r = ranges.size();
    // Yields 0 for a band the device does not have, so a short list is never read past its end.
    auto centre = [&](int b) { return b < n ? centreOf(bands.at(b).begin, bands.at(b).end) : 0.0; };
    // VFO B starts each range on a band of its own: with 14 bands the three ranges take bands 0,
    // 12 and 13, with 12 bands 0, 10 and 11. A single range takes band 0, and every other
    // combination leaves the list empty.
    if (r == 3 && n == 14)
        p.rangeVfoB << centre(0) << centre(12) << centre(13);
    else if (r == 3 && n == 12)
        p.rangeVfoB << centre(0) << centre(10) << centre(11);
    else if (r == 1 && n > 0)
        p.rangeVfoB << centre(0);

    // These tables are indexed by band and then by mode, with one extra row for general coverage.
    // They are not cleared above because fill and the loop over the modes overwrite every cell,
    // whatever an earlier device left there.
    p.bandModeRf.resize(n + 1);
    p.bandModeFilterId.resize(n + 1);
    p.bandModeFilterBand.resize(n + 1);
    p.bandModeDrive.resize(n + 1);
    for (int b = 0; b <= n; ++b) {
        p.bandModeRf[b].fill(100, modes);
        p.bandModeFilterId[b].fill(0, modes);
        p.bandModeDrive[b].fill(50.0f, modes);
        p.bandModeFilterBand[b].resize(modes);
        // Each mode starts on filter 0, so the stored width is that of the mode's first filter.
        for (int m = 0; m < modes; ++m)
            p.bandModeFilterBand[b][m] = f->listFilterNum(DeviceFunctionsAbstract::Mode(m), 0);
    }
}

// Writes the default and the three entries of one band into the stack, found by name in
// stackDefaults. The centre passed in is used only for a band that the table does not list.
void tarvReceiverWindow::seedBandStack(int band, const DeviceFunctionsAbstract::AmatureBand& b, double centre)
{
    for (const StackDefault& d : stackDefaults) {
        if (b.name != QLatin1String(d.name))
            continue;
        // A copy, because the table is constant and the 60M row has to be replaced.
        double f[4] = {d.f[0], d.f[1], d.f[2], d.f[3]};
        if (b.name == QLatin1String("60M")) {
            // The limits of this band come from the amateur region in use, not from the table. The
            // default and all three entries then share the same centre.
            const AmateurRegion::BandInfo info = AmateurRegion::instance()->getInfo(AmateurRegion::Band(2));
            const double c = centreOf(quint64(info.start), quint64(info.stop));
            for (double& x : f)
                x = c;
        }
        m_bandStack->setDefault(b.name, f[0], d.filter[0], d.mode[0]);
        // Column 0 is the default, so entry i is found in column i + 1. For 20M, entry 1 is
        // 14150000 with filter 4 and mode 4.
        for (int i = 0; i < 3; ++i)
            m_bandStack->insertState(i, b.name, f[i + 1], d.filter[i + 1], d.mode[i + 1]);
        return;
    }
    // A band unknown to the table gets a default only: its centre, filter 0 and the device's mode
    // for it. No entries are inserted.
    m_bandStack->setDefault(b.name, centre, 0, unsigned(m_functions->defaultMode(uint(band))));
}

// Makes a combo box take the measure of its items again after the density has changed. Setting an
// item to the text it already has reports no change, so each text is swapped for blanks and put
// back. The selected index is not affected.
void tarvReceiverWindow::refreshItems(QComboBox* box)
{
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        box->setItemText(i, QStringLiteral("  "));
        box->setItemText(i, text);
    }
}

void tarvReceiverWindow::on4K(bool on)
{
    // Stored first, because updateSize at the end chooses its thresholds by it.
    m_4K = on;
    m_smeter->set4K(on);
    m_equalizer->set4K(on);
    m_filters->set4K(on);
    m_bandWidget->set4K(on);
    m_modulation->set4K(on);
    const QSize icon = on ? QSize(32, 32) : QSize(24, 24);
    m_buttonLineoutCard->setIconSize(icon);
    m_buttonLineoutFile->setIconSize(icon);
    m_rxTone->setFixedWidth(on ? 110 : 70);
    m_txTone->setFixedWidth(on ? 110 : 70);
    for (QComboBox* box : {m_comboAgc, m_comboStep, m_rxTone, m_txTone, m_rxAntHf, m_txAntHf, m_rxAntVhf, m_txAntVhf})
        refreshItems(box);
    m_transmitter->on4K(on);
    // The lambda reads the MOX button's visibility when the timer fires, not now. With the window
    // as context object, it is not run if the window is destroyed within the 100 ms.
    if (m_mediatorRemote.remote())
        QTimer::singleShot(100, this, [this] { onRemoteDeviceChanged(m_buttonMox->isVisible()); });
    onControlsVisible(m_modulation->modulation());
    onMicVisible(m_mediatorMic.visible());
    // Comes last, since it measures the filter buttons and tools, whose sizes the steps above may
    // have changed.
    updateSize(size());
}

// Sets the tool rows for a mode in two steps: a common starting state, then what the mode changes.
// It copes with a missing device, which counts as a local receiver unless the remote mediator says
// otherwise.
void tarvReceiverWindow::onControlsVisible(DeviceFunctionsAbstract::Mode mode)
{
    const bool tx = m_functions && m_functions->txMaxChannel() != 0;
    const bool remote = m_mediatorRemote.remote();
    // A remote device is laid out like a transceiver even when it reports no transmit channels.
    const bool show = tx || remote;
    const std::initializer_list<FlowLayout*> rows = {m_layoutManageTools, m_layoutSliders};
    // A transceiver's receive-only modes hide the transmit controls: the
    // rows keep the height they had, so that the mode row below stays where
    // it was and the next click lands on the button that was under it.
    const bool receiveOnlyMode = mode == DeviceFunctionsAbstract::WFM || mode == DeviceFunctionsAbstract::DRM;
    // The height has to be read here, before anything below is hidden. In all other modes a floor
    // of 0 lets the rows shrink again.
    setToolRowsFloor(show && receiveOnlyMode && m_manageTools ? m_manageTools->height() : 0);

    // Starting state for every mode. Whatever the previous mode showed or hid is reset here, so
    // that the result does not depend on the order in which modes were chosen.
    m_buttonCtcss->hide();
    m_buttonCtcssMenu->hide();
    m_sliderRf->show();
    m_labelRf->show();
    m_buttonStereo->hide();

    auto setTxControls = [this](bool visible) {
        for (QWidget* w : {static_cast<QWidget*>(m_buttonVoicePlay), static_cast<QWidget*>(m_buttonVoiceRec),
                           static_cast<QWidget*>(m_sliderDrive), static_cast<QWidget*>(m_labelDrive),
                           static_cast<QWidget*>(m_sliderToneDrive), static_cast<QWidget*>(m_labelToneDrive)})
            w->setVisible(visible);
    };
    auto setNfmControls = [this](bool visible) {
        for (QWidget* w : {m_buttonCtcss, m_buttonCtcssMenu, m_buttonBurst, m_buttonBurstMenu, m_buttonRptr,
                           m_buttonRptrMenu})
            w->setVisible(visible);
    };
    // IQ, Mixer, EQ (and the RF label and slider) after a reference widget.
    auto placeAfter = [&](FlowLayout* row, QWidget* reference, bool withRf, int rfOffset) {
        QWidget* moved[] = {m_buttonIq, m_buttonMixer, m_buttonEq, m_labelRf, m_sliderRf};
        // All widgets to be moved leave both rows before the reference is looked up, otherwise one
        // standing in front of it would make its index wrong. Without RF, the label and slider
        // stay where they are.
        for (QWidget* w : moved)
            if (withRf || (w != m_labelRf && w != m_sliderRf))
                takeOut(w, rows);
        // If the reference is not in the row, the index is -1 and the three buttons go to the
        // front.
        const int i = row->indexOf(reference);
        row->insertWidget(i + 1, m_buttonIq);
        row->insertWidget(i + 2, m_buttonMixer);
        row->insertWidget(i + 3, m_buttonEq);
        if (withRf) {
            // The offset counts from the reference. With the reference at 2, IQ, Mixer and EQ land
            // at 3, 4 and 5. An offset of 4 puts the RF label at 6, right behind EQ; an offset of
            // 5 puts it at 7, behind one widget that was already there. The bound keeps the index
            // within a short row.
            row->insertWidget(qMin(i + rfOffset, row->count()), m_labelRf);
            row->insertWidget(qMin(i + rfOffset + 1, row->count()), m_sliderRf);
        }
    };
    // With transmit controls the buttons stand in the slider row behind the voice recorder;
    // without them that row is left aside and they go into the tool row.
    auto standard = [&] {
        if (show)
            placeAfter(m_layoutSliders, m_buttonVoiceRec, true, 5);
        else
            placeAfter(m_layoutManageTools, m_buttonStereo, true, 4);
    };

    // The rows' height follows from what they show at the window's width
    // (their layouts' height for that width), in every mode and density.
    switch (mode) {
    case DeviceFunctionsAbstract::AM:
    case DeviceFunctionsAbstract::SAM:
    case DeviceFunctionsAbstract::DSB:
    case DeviceFunctionsAbstract::LSB:
    case DeviceFunctionsAbstract::USB:
    case DeviceFunctionsAbstract::CW:
    case DeviceFunctionsAbstract::DIGL:
    case DeviceFunctionsAbstract::DIGU:
        setTxControls(show);
        standard();
        setNfmControls(false);
        break;
    case DeviceFunctionsAbstract::NFM:
        setTxControls(show);
        standard();
        // The common part showed the RF pair and standard() placed it; NFM hides it afterwards,
        // and it keeps its position for the next mode.
        m_sliderRf->hide();
        m_labelRf->hide();
        setNfmControls(show);
        break;
    case DeviceFunctionsAbstract::WFM:
        setTxControls(false);
        // The transmit controls are hidden in this mode, so the buttons leave the slider row. On a
        // local receiver they already stand in the tool row. The RF pair is hidden here and
        // therefore not moved.
        if (show)
            placeAfter(m_layoutManageTools, m_buttonStereo, false, 0);
        m_sliderRf->hide();
        m_labelRf->hide();
        m_buttonStereo->setVisible(!remote);
        setNfmControls(false);
        break;
    case DeviceFunctionsAbstract::DRM:
        setTxControls(false);
        // Unlike in WFM, the RF pair stays visible and moves along with the buttons, on every kind
        // of device.
        placeAfter(m_layoutManageTools, m_buttonStereo, true, 4);
        setNfmControls(false);
        break;
    // A mode not named above keeps the common starting state and the last placement.
    default:
        break;
    }
}

namespace {
int horizontalMargins(const QLayout* layout)
{
    const QMargins m = layout->contentsMargins();
    return m.left() + m.right();
}

// The S-meter's minimum width: three quarters of the strip's right part
// ("WidgetScaleRight"), bounded to floor .. cap. The right part's width is
// taken as the strip gives it with the meter at its floor, so that the
// meter's own minimum, which widens that part, never feeds back into it (it
// then only ever grew); and the meter takes no more than the right part has
// beside its other widgets once the left part has what it needs, so that it
// never pushes the strip wider than the window and over VFO A.
int meterMinimumWidth(int windowWidth, const QWidget* window, const QWidget* strip, const QWidget* vfoA,
                      const QWidget* right, const QWidget* meter, int floor, int cap)
{
    // The calculation depends on the strip's spacing and on its items side by side, so without a
    // box layout, or without the other two layouts, the floor is the answer.
    const auto* stripLayout = qobject_cast<const QBoxLayout*>(strip->layout());
    const auto* rightLayout = right->layout();
    if (!stripLayout || !rightLayout || !window->layout())
        return floor;
    // spacing() can be negative where no value is set, which would add width instead of taking it
    // off.
    const int spacing = qMax(0, stripLayout->spacing());
    // The strip's width beside VFO A, and what the items left of it want.
    int beside = windowWidth - horizontalMargins(window->layout()) - horizontalMargins(stripLayout) - vfoA->width();
    int left = 0;
    int items = 0;
    for (int i = 0; i < stripLayout->count(); ++i) {
        QLayoutItem* item = stripLayout->itemAt(i);
        // An item whose widget is hidden counts as empty; it takes up neither width nor spacing.
        if (item->isEmpty())
            continue;
        ++items;
        // VFO A is already subtracted from the width, and the right part is worked out separately
        // below.
        if (item->widget() != vfoA && item->widget() != right)
            left += item->sizeHint().width();
    }
    beside -= spacing * qMax(0, items - 1);
    // What the right part wants beside the meter.
    const int at = rightLayout->indexOf(const_cast<QWidget*>(meter));
    const int meterHint = at >= 0 ? rightLayout->itemAt(at)->sizeHint().width() : 0;
    // The hint of the right part contains the meter's own, so subtracting it cancels the minimum
    // that an earlier call set. What remains is the width of the other widgets.
    const int others = right->sizeHint().width() - meterHint;
    const int rightAtFloor = others + floor;
    // Nothing is left to share out when both sides at their smallest already fill the width.
    if (left + rightAtFloor >= beside)
        return floor;
    // Both sides grow with the window: the strip gives them even shares of
    // the width beside VFO A, and a side that wants more keeps what it wants.
    int share = beside / 2;
    // Example with 900 pixels beside VFO A, a floor of 100 and 150 for the right part's other
    // widgets. If the left part wants 200, the share is 450 and three quarters of it are 337,
    // which fits. If it wants 600, the share drops to 300 and the wish to 225, but only 900 - 600
    // - 150 = 150 remain, so 150 is returned.
    if (left > share)
        share = beside - left;
    else if (rightAtFloor > share)
        share = rightAtFloor;
    const int wanted = qBound(floor, int(0.75 * share), cap);
    return qMax(floor, qMin(wanted, beside - left - others));
}
} // namespace

// Decides from the window's width what is shown in full. Each threshold has two values, since the
// same controls need more pixels in the 4K density.
void tarvReceiverWindow::updateSize(const QSize& size)
{
    const int w = size.width();
    m_antPanel->setVisible(m_4K ? w > 1379 : w > 949);
    m_smeter->setMinimumWidth(meterMinimumWidth(w, this, m_scaleTable, m_scaleA, m_scaleRight, m_smeter,
                                                m_4K ? 200 : 100, m_4K ? 830 : 600));
    const bool step = m_4K ? w > 1507 : w > 1109;
    m_labelStep->setVisible(step);
    m_comboStep->setVisible(step);
    // The filter buttons in full only where they keep clear of the centred
    // DSP switches between the left tools and them.
    int centre = 0;
    for (QWidget* b : {static_cast<QWidget*>(m_buttonRxEq), static_cast<QWidget*>(m_buttonTxEq),
                       static_cast<QWidget*>(m_buttonBin), static_cast<QWidget*>(m_buttonNr),
                       static_cast<QWidget*>(m_buttonNb1), static_cast<QWidget*>(m_buttonNb2),
                       static_cast<QWidget*>(m_buttonAnf), static_cast<QWidget*>(m_buttonApf),
                       static_cast<QWidget*>(m_buttonNf), static_cast<QWidget*>(m_buttonNfAdd),
                       static_cast<QWidget*>(m_buttonDse)})
        if (b && !b->isHidden())
            centre += b->sizeHint().width() + 2;
    const QWidget* left = m_secondaryInner ? m_secondaryInner->findChild<QWidget*>(QStringLiteral("LeftWidget")) : nullptr;
    // The switches are centred, so the wider of the two sides has to fit on both. Without the left
    // tools their width counts as 0.
    const int side = qMax(left ? left->sizeHint().width() : 0, m_filters->fullWidth());
    const bool fits = w >= centre + 2 * (side + 4);
    // Either condition is enough. With switches of 400 pixels and a wider side of 400, the row
    // needs 400 + 2 * 404 = 1208, so a window of 1200 gets the compact buttons although it is
    // above 1156.
    m_filters->setCompactMode((m_4K ? w < 1564 : w < 1156) || !fits);
    m_bandModeTools->setFixedHeight(displayChecked(m_options, "chbDisplay4K") ? 32 : 24);
}

// Applies the density option to the scales and the meter. It reads the check box itself and leaves
// m_4K alone, which on4K sets.
void tarvReceiverWindow::onUpdateControls()
{
    const bool big = displayChecked(m_options, "chbDisplay4K");
    m_scaleA->setFontSize(big ? 80 : 52, false, true);
    m_scaleB->setFontSize(big ? 51 : 34, false, true);
    m_scaleA->setBottomMargin(big ? 8 : 5);
    // 216 pixels, or as wide as its digits need at this size, so that they
    // do not overlap.
    m_scaleA->setFixedWidth(qMax(216, m_scaleA->minimumSizeHint().width()));
    m_smeter->set4K(big);
    onMicVisible(m_mediatorMic.visible());
    leaeveRf();
}

// Sets every caption and tool tip again in the current language and can be called repeatedly.
void tarvReceiverWindow::retranslate()
{
    m_numPad->retranslate();

    m_buttonLineoutCard->setToolTip(tr("On/Off line out to sound card"));
    m_buttonLineoutFile->setToolTip(tr("On/Off line out to wave file"));
    m_buttonBreakIn->setText(tr("BreakIn"));
    // Deliberately not static: the tr calls run each time the table is built, so a later call
    // picks up a new language. A static table would keep the texts of the first call.
    const struct
    {
        QAbstractButton* button;
        QString text;
        QString tip;
    } buttons[] = {
        {m_buttonMox, tr("MOX"), tr("On/Off transmit mode")},
        {m_buttonTone, tr("Tune"), tr("On/Off carrier in transmit mode")},
        {m_buttonEq, tr("EQ"), tr("Open equalizer")},
        {m_buttonMixer, tr("Mixer"), tr("Mixer")},
        {m_buttonVac, tr("VAC"), tr("On/Off Virtual Audio Cable")},
        {m_buttonSql, tr("SQL"), tr("On/Off squelch")},
        {m_buttonMute, tr("Mute"), tr("On/Off volume")},
        {m_buttonVox, tr("VOX"), tr("On/Off Voice Operated exchange")},
        {m_buttonIq, tr("IQ"), tr("On/Off IQ-channels recorder")},
        {m_buttonMic, tr("Mic"), tr("Microphone menu")},
        {m_buttonSpeed, tr("Speed:"), tr("Sets the CW Speed in WPM")},
        {m_buttonBin, tr("BIN"), tr("Binaural audio effect")},
        {m_buttonNr, tr("NR"), tr("Noise Reducer")},
        {m_buttonNb1, tr("NB1"), tr("Noise Blanker 1")},
        {m_buttonNb2, tr("NB2"), tr("Noise Blanker 2")},
        {m_buttonAnf, tr("ANF"), tr("Automatic Notch Filter")},
        {m_buttonApf, tr("APF"), tr("Audio Peak Filter For SSB/CW")},
        {m_buttonDse, tr("DSE"), tr("Digital Surround Effect For CW")},
        {m_buttonAToB, tr("A->B"), tr("Set frequency from VFOA to VFOB")},
        {m_buttonBToA, tr("B->A"), tr("Set frequency from VFOB to VFOA")},
        {m_buttonSwap, tr("B<->A"), tr("Change frequency between VFOB and VFOA")},
        {m_buttonLock, tr("LOCK"), tr("Lock DDS frequency tuning")},
        {m_buttonRx2, tr("SubRX"), tr("Sub-receiver")},
        {m_buttonVfoTxA, tr("TX"), tr("Use VFOA in transmit mode")},
        {m_buttonVfoTxB, tr("TX"), tr("Use VFOB in transmit mode")},
        {m_buttonAddToMem, tr("SAVE"), tr("Save frequency in memory cell")},
        {m_buttonNumPad, tr("SET"), tr("Set new frequency manually")},
        {m_buttonRxEq, tr("R.EQ"), tr("On/Off equalizer in RX mode")},
        {m_buttonTxEq, tr("T.EQ"), tr("On/Off equalizer in TX mode")},
        {m_buttonRit, tr("RIT"), tr("On/Off RIT")},
        {m_buttonXit, tr("XIT"), tr("On/Off XIT")},
    };
    for (const auto& b : buttons) {
        b.button->setText(b.text);
        b.button->setToolTip(b.tip);
    }
    // These controls receive a tool tip only; their captions are left untouched.
    m_buttonVoicePlay->setToolTip(tr("Play voice from recorder"));
    m_buttonVoiceRec->setToolTip(tr("Record voice"));
    m_sliderRf->setToolTip(tr("AGC level control"));
    m_sliderDrive->setToolTip(tr("Output power control"));
    m_sliderToneDrive->setToolTip(tr("Output power control in Tone mode"));
    m_buttonTransmitter->setToolTip(tr("Transmitter signal processing"));
    for (TarvSlider* s : qAsConst(m_micSliders))
        s->setToolTip(tr("Microphone gain"));
    m_labelRf->setText(tr("RF:"));
    m_labelDrive->setText(tr("Drive:"));
    m_labelToneDrive->setText(tr("Tune:"));
    m_labelAgc->setText(tr("AGC:"));
    m_labelStep->setText(tr("Step:"));
    m_buttonIfOnly->setText(tr("IF"));

    m_buttonRitReset->setText(tr("Reset"));
    m_labelRitOffset->setText(tr("Rit offset:"));
    m_spinRit->setSuffix(tr(" Hz"));
    m_buttonXitReset->setText(tr("Reset"));
    m_labelXitOffset->setText(tr("Xit offset:"));
    m_spinXit->setSuffix(tr(" Hz"));

    m_buttonCtcss->setText(tr("CTCSS"));
    m_buttonRptr->setText(tr("RPTR"));
    m_labelShift->setText(tr("Shift:"));
    // The space stands outside the translated text, so a translation of the bare unit cannot lose
    // it.
    m_spinShift->setSuffix(QStringLiteral(" ") + tr("kHz"));
    m_labelBurstTimeout->setText(tr("Timeout:"));
    m_labelBurstFreq->setText(tr("Frequency:"));
    m_labelBurstDeviation->setText(tr("Deviation:"));
    m_labelRemainTx->setText(tr("Remain in TX:"));
    m_spinBurstTimeout->setSuffix(QStringLiteral(" ") + tr("ms"));
    m_spinBurstFreq->setSuffix(QStringLiteral(" ") + tr("Hz"));
    m_spinBurstDeviation->setSuffix(QStringLiteral(" ") + tr("Hz"));
    m_labelRxTone->setText(tr("RX Tone (Hz):"));
    m_labelTxTone->setText(tr("TX Tone (Hz):"));
    m_labelCtcssLevel->setText(tr("CTCSS Level:"));
    // The buttons are fetched by group id: 0 stands for both directions, 1 for receive and 2 for
    // transmit.
    m_groupCtcssMode->button(1)->setText(tr("RX Only"));
    m_groupCtcssMode->button(2)->setText(tr("TX Only"));
    m_groupCtcssMode->button(0)->setText(tr("RX / TX"));

    m_scaleA->retranslate();
    m_scaleB->retranslate();
}
