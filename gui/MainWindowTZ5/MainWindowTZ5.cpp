// MainWindowTZ5: construction, connections and destruction.
#include "MainWindowTZ5.h"

#include "CentralWidgetTZ5.h"
#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "EqSync.h"
#include "KeyControl.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MessageDialogTZ5.h"
#include "MicSync.h"
#include "NumPadTZ5.h"
#include "OptControl.h"
#include "Scale.h"
#include "SettingsControlTZ5.h"
#include "SmeterTZ5.h"
#include "StyleSheetControl.h"
#include "tarvCommand.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QDockWidget>
#include <QMenu>

// The window's pictures live in a static library: their registration is
// pulled in by name (outside any namespace, as Q_INIT_RESOURCE needs).
static void initPictures() { Q_INIT_RESOURCE(main_window_tz5); }

// The steps build on each other: setupUi() makes the title bar and the function keys,
// createObjects() the central form and its helpers, layoutObjects() puts that form into the
// window, and makeConnections() needs all of them. The hub's flags are copied to the buttons last.
MainWindowTZ5::MainWindowTZ5(tarvCommand* command, tarvCommand* command2, tarvOptions* options,
                             ManagerLoader* loader, QWidget* parent)
    : QMainWindow(parent)
{
    // Registration comes before setupUi(), so that a resource path used by the form can be
    // resolved when its widgets are built.
    initPictures();
    setupUi(this);
    m_command = command;
    m_command2 = command2;
    m_options = options;
    m_loader = loader;
    m_deviceFunctions = nullptr;
    m_bandScopeDock = nullptr;
    m_sMeter = nullptr;

    createObjects();
    layoutObjects();
    initMenu();

    KeyControl::instance()->addControlItem(this);
    KnobControl::instance()->receivers.push_back(this);

    pbTest->hide();
    makeConnections();

    DeviceManagerAbstract* hub = manager();
    // The connections exist by now, so a flag that differs from the button's state passes through
    // toggled() and its slot. For pbMicAgc that hands the hub the value it already holds.
    m_central->pbMicAgc->setChecked(hub->m_txAgcEnable);
    m_central->pbComp->setChecked(hub->m_txCompressorEnable);

    CHECKED_CONNECT(StyleSheetControl::instance(), SIGNAL(styleChanged()), this, SLOT(onStyle()));
    setCurrentVfoStep(0);
    // The timer drives timerEvent() about once a second; a coarse timer may be off by 5 %, here 50
    // ms. Its id is not kept, because QObject stops its timers on destruction.
    startTimer(1000, Qt::CoarseTimer);
    // The sheet is applied once directly, so the first look does not depend on a styleChanged()
    // signal.
    setStyleSheet(StyleSheetControl::instance()->tz5Style());
}

MainWindowTZ5::~MainWindowTZ5()
{
    // Leave the key and knob lists first: nothing reaches the window while
    // its parts go (the KeyControlItem base would do it last).
    KeyControl::forgetItem(this);
    KnobControl::forgetItem(this);
    // LentWidgets has no destructor that does this. Without the call, the QWidget base destructor
    // would delete the lent widgets together with the window's own children.
    m_lent.giveBack();
    // Unlike manager(), this copes with a null loader or Manager. The hub's button pointer is
    // cleared only while it still names this window's pbPower, so a pointer to another button
    // survives.
    DeviceManagerAbstract* hub = m_loader ? m_loader->getManager() : nullptr;
    if (hub && hub->m_powerButton == pbPower)
        hub->m_powerButton = nullptr;
    // This drops only the handles: destroying a QMetaObject::Connection does not disconnect it. Qt
    // ends the connections when the sender or the receiver is destroyed.
    m_panoramaConnections.clear();
    // The settings control was built with m_central and the option control with this window, so
    // both go while those still exist. The central form follows later with the Qt children.
    m_settingsControl.reset();
    m_optControl.reset();
    m_rxEqSliders.clear();
    // The menus, their action groups and actions have no Qt parent.
    for (QMenu* menu : qAsConst(m_menus))
        delete menu;
    // A QAction takes itself out of its group when it is destroyed, so the actions go first and
    // the group is deleted empty.
    for (const ActionsGroup& record : qAsConst(m_groups)) {
        qDeleteAll(record.actions);
        delete record.group;
    }
    m_menus.clear();
    m_groups.clear();
    m_keys.clear();
}

// There is no null check, so callers need a live loader and Manager. Slots that call this reach
// the loader's current Manager, while the hub connections stay bound to the one present when
// makeConnections() ran.
DeviceManagerAbstract* MainWindowTZ5::manager() const { return m_loader->getManager(); }

void MainWindowTZ5::createObjects()
{
    m_panorama = nullptr;
    // The form starts without a parent; layoutObjects() gives it one by inserting it into the
    // window's layout. The settings control, the dock, the scales and the sliders below all need
    // it, so it is made first.
    m_central = new CentralWidgetTZ5(manager(), nullptr);
    m_settingsControl.reset(new SettingsControlTZ5(m_central, m_loader, nullptr));

    m_messageDialog = new MessageDialogTZ5(this);
    m_messageDialog->setFixedSize(450, 200);

    m_bandScopeDock = new QDockWidget(tr("Bandscope"), m_central);
    // QMainWindow::saveState() and restoreState() identify a dock by its object name, so a changed
    // name no longer matches layouts saved earlier.
    m_bandScopeDock->setObjectName(QStringLiteral("DockBandScopeTz5"));
    m_bandScopeDock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    m_bandScopeDock->resize(m_bandScopeDock->width(), 300);
    m_bandScopeDock->setMinimumHeight(160);
    m_central->addDockWidget(Qt::BottomDockWidgetArea, m_bandScopeDock);
    m_central->setContextMenuPolicy(Qt::NoContextMenu);
    m_bandScopeDock->hide();
    m_bandScopeDock->installEventFilter(this);

    // A key's position is its number minus one: pbF1 is at 0 and pbF10 at 9, KeyCount entries in
    // all. The form owns the buttons; the list only points to them.
    m_keys = {pbF1, pbF2, pbF3, pbF4, pbF5, pbF6, pbF7, pbF8, pbF9, pbF10};

    m_scaleA = new Scale(true, m_central->wgtScale);
    m_scaleB = new Scale(true, m_central->wgtScale_2);
    m_scaleA->setFontSize(80, true, true);
    m_scaleB->setFontSize(65, true, false);
    for (Scale* scale : {m_scaleA, m_scaleB}) {
        scale->setVisibleQuickMenu(false);
        scale->setBottomMargin(3);
    }
    // The scales start at 14.247 MHz and 7.1425 MHz. Their changedFreq() signals are connected
    // later, in makeConnections(), so these values do not arrive in changedVfoA() or changedVfoB()
    // as tuning.
    m_scaleA->setFreq(14247000);
    m_scaleB->setFreq(7142500);
    for (Scale* scale : {m_scaleA, m_scaleB}) {
        scale->setFreqMin(0);
        scale->setFreqMax(160000000);
    }

    m_meter = new SmeterTZ5(nullptr);
    // Adding the meter to the layout also gives it a parent, and with that an owner.
    m_central->playoutSmeterTZ5->addWidget(m_meter);
    m_meter->update();
    CHECKED_CONNECT(m_central->pbVhfLna, SIGNAL(toggled(bool)), m_meter, SLOT(setVhfLna(bool)));
    // toggled() reports later changes only, so the meter gets the button's present state once by
    // hand.
    m_meter->setVhfLna(m_central->pbVhfLna->isChecked());

    m_trxGroup = new QButtonGroup(this);
    // A button group is exclusive by default, so checking one of the three releases the others.
    // The ids 0, 1 and 2 are what trxChanged() receives and must stay in step with it.
    m_trxGroup->addButton(m_central->pbRXMode, 0);
    m_trxGroup->addButton(m_central->pbTXMode, 1);
    m_trxGroup->addButton(m_central->pbTXTune, 2);

    CentralWidgetTZ5* c = m_central;
    // The position is the band index, in rising frequency: slRx32Hz is 0, slRx1kHz is 9 and
    // slRx16kHz is 17. Moving an entry changes which slider an index means.
    m_rxEqSliders = {c->slRx32Hz,  c->slRx63Hz,  c->slRx87Hz,   c->slRx125Hz,  c->slRx175Hz,   c->slRx250Hz,
                     c->slRx350Hz, c->slRx500Hz, c->slRx700Hz,  c->slRx1kHz,   c->slRx1_4kHz,  c->slRx2kHz,
                     c->slRx2_8kHz, c->slRx4kHz, c->slRx5_6kHz, c->slRx8kHz,   c->slRx11_2kHz, c->slRx16kHz};
    // The signal carries only the new value, not which of the 18 sliders moved.
    for (QSlider* slider : qAsConst(m_rxEqSliders))
        CHECKED_CONNECT(slider, SIGNAL(valueChanged(int)), this, SLOT(rxEqValueChanged(int)));

    m_micId = 0;
    m_micGain = 0.0;

    // The casts give the braced list one element type; the loop could not deduce it from pointers
    // to different widget classes.
    for (QWidget* widget : {static_cast<QWidget*>(c->lbAtuMessage), static_cast<QWidget*>(c->pbTunerBypass),
                            static_cast<QWidget*>(c->pbTunerRx), static_cast<QWidget*>(c->pbTunerTx),
                            static_cast<QWidget*>(c->pbRXAfterTune)})
        widget->hide();
}

void MainWindowTZ5::layoutObjects()
{
    verticalLayout->insertWidget(2, m_central);
    m_optControl.reset(new OptControl(this, nullptr));
}

// Call this once, since a second call would make each slot run twice per signal. Controls report
// to the window's slots, and the hub's signals come back to slots that update the display. The
// SIGNAL() and SLOT() texts are matched at run time, so a renamed slot still compiles here.
void MainWindowTZ5::makeConnections()
{
    DeviceManagerAbstract* hub = manager();
    CentralWidgetTZ5* c = m_central;
    KnobControl* knob = KnobControl::instance();

    // A: keys, knobs, microphones and the scales.
    CHECKED_CONNECT(knob, SIGNAL(stepsTNFPChanged(quint32, int)), this, SLOT(onTNFPChanged(quint32, int)));
    CHECKED_CONNECT(knob, SIGNAL(stepsTNFWChanged(quint32, int)), this, SLOT(onTNFWChanged(quint32, int)));
    CHECKED_CONNECT(MicSync::instance(), SIGNAL(currentIndexChanged(uint)), this, SLOT(setCurrentMic(quint32)));
    CHECKED_CONNECT(knob, SIGNAL(multiStep(quint32, int)), m_settingsControl.data(), SLOT(setMultiStep(quint32, int)));
    CHECKED_CONNECT(knob, SIGNAL(stepChanged(int)), this, SLOT(setCurrentVfoStep(int)));
    CHECKED_CONNECT(m_scaleA, SIGNAL(changedFreq(double)), this, SLOT(changedVfoA(double)));
    CHECKED_CONNECT(m_scaleB, SIGNAL(changedFreq(double)), this, SLOT(changedVfoB(double)));

    // B: the central form's controls and the buses.
    CHECKED_CONNECT(c->pbSubRX, SIGNAL(toggled(bool)), this, SLOT(changedSunRX(bool)));
    CHECKED_CONNECT(c->pbSplit, SIGNAL(toggled(bool)), this, SLOT(changedSplit(bool)));
    CHECKED_CONNECT(m_command, SIGNAL(sSampleRate(double)), this, SLOT(setSampleRate(double)));
    // A uint in the signal and a quint32 in the slot do connect, because both names stand for the
    // same type in Qt.
    CHECKED_CONNECT(m_command, SIGNAL(sMeterDbm(uint, uint, double)), this, SLOT(setDbmMeter(quint32, quint32, double)));
    CHECKED_CONNECT(m_command, SIGNAL(sMeterMic(uint, uint, double)), this, SLOT(setMeterMic(quint32, quint32, double)));
    CHECKED_CONNECT(pbFullScreen, SIGNAL(clicked()), this, SLOT(switchFullScreenMode()));
    CHECKED_CONNECT(c->cbMode, SIGNAL(currentIndexChanged(int)), this, SLOT(changedMode(int)));
    CHECKED_CONNECT(c->cbAgc, SIGNAL(currentIndexChanged(int)), this, SLOT(changedAgc(int)));
    // buttonClicked() follows clicks only; checking one of these buttons with setChecked() does
    // not run trxChanged().
    CHECKED_CONNECT(m_trxGroup, SIGNAL(buttonClicked(int)), this, SLOT(trxChanged(int)));
    // The two buttons lock each other out. Checking pbTXMode disables pbTXTune; clicking pbRXMode
    // then unchecks pbTXMode through the group, and toggled(false) enables pbTXTune again.
    CHECKED_CONNECT(c->pbTXMode, SIGNAL(toggled(bool)), c->pbTXTune, SLOT(setDisabled(bool)));
    CHECKED_CONNECT(c->pbTXTune, SIGNAL(toggled(bool)), c->pbTXMode, SLOT(setDisabled(bool)));
    const struct
    {
        // pbMute is the one entry whose slot also stands in the state table below: setMute()
        // serves both the button and the hub's mainMuteChanged().
        QObject* button;
        const char* slot;
    } toggles[] = {
        {c->pbRxBin, SLOT(changedBin(bool))},   {c->pbRxAnf, SLOT(changedAnf(bool))},
        {c->pbRxNr, SLOT(changedNr(bool))},     {c->pbRxNb1, SLOT(changedNb1(bool))},
        {c->pbRxNb2, SLOT(changedNb2(bool))},   {c->pbRit, SLOT(changedRit(bool))},
        {c->pbXit, SLOT(changedXit(bool))},     {c->pbComp, SLOT(chagedComp(bool))},
        {c->pbMute, SLOT(setMute(bool))},       {c->pbSql, SLOT(chagedSql(bool))},
        {c->pbVox, SLOT(chagedVox(bool))},      {c->pbMon, SLOT(changedMon(bool))},
        {c->pbRXEQ, SLOT(changedRxEq(bool))},   {c->pbTXEQ, SLOT(changedTxEq(bool))},
        {c->pbRxApf, SLOT(changedApf(bool))},   {c->pbRxDse, SLOT(changedDse(bool))},
        {c->pbRXAfterTune, SLOT(onRxAfterTune(bool))},
    };
    // toggled() also follows setChecked(), so these slots run for changes made by code as well as
    // for clicks. Setting the state a button already has emits nothing.
    for (const auto& t : toggles)
        CHECKED_CONNECT(t.button, SIGNAL(toggled(bool)), this, t.slot);
    CHECKED_CONNECT(c->cbPreamp, SIGNAL(currentIndexChanged(int)), this, SLOT(changedPreamp(int)));
    CHECKED_CONNECT(m_command, SIGNAL(sTxBandFilter(uint, int, int)), this, SLOT(setTxBandFilter(quint32, int, int)));
    CHECKED_CONNECT(m_command2, SIGNAL(sTz5Function(uint, bool)), this, SLOT(setFunctionFromTz5Panel(quint32, bool)));

    // C: the state model.
    const struct
    {
        // Where a signal starts with a uint, the slot takes it as the transceiver number, except
        // for preampChanged(), which passes a step, and activeTranceiverChanged(), which passes a
        // count.
        const char* signal;
        const char* slot;
    } state[] = {
        {SIGNAL(oscChanged(uint, double)), SLOT(setOscChanged(quint32, double))},
        {SIGNAL(ifChanged(uint, double)), SLOT(setIfChanged(quint32, double))},
        {SIGNAL(vfoChanged(uint, uint, double)), SLOT(setVfo(quint32, quint32, double))},
        {SIGNAL(modeChanged(uint, uint)), SLOT(setMode(quint32, quint32))},
        {SIGNAL(bandFilterChanged(uint, double, double)), SLOT(setBandFilter(quint32, double, double))},
        {SIGNAL(moxChanged(uint, bool)), SLOT(setTrx(quint32, bool))},
        {SIGNAL(toneChanged(uint, bool)), SLOT(setTune(quint32, bool))},
        {SIGNAL(binChanged(uint, bool)), SLOT(setBin(quint32, bool))},
        {SIGNAL(anfChanged(uint, bool)), SLOT(setAnf(quint32, bool))},
        {SIGNAL(apfChanged(uint, bool)), SLOT(setApf(quint32, bool))},
        {SIGNAL(dseChanged(uint, bool)), SLOT(setDse(quint32, bool))},
        {SIGNAL(nrChanged(uint, bool)), SLOT(setNr(quint32, bool))},
        {SIGNAL(nb1Changed(uint, bool)), SLOT(setNb1(quint32, bool))},
        {SIGNAL(nb2Changed(uint, bool)), SLOT(setNb2(quint32, bool))},
        {SIGNAL(subRxChanged(uint, bool)), SLOT(setSubRX(quint32, bool))},
        {SIGNAL(splitChanged(uint, bool)), SLOT(setSplit(quint32, bool))},
        {SIGNAL(vfoStepIdChanged(uint, uint)), SLOT(setVfoStep(quint32, quint32))},
        {SIGNAL(rfChanged(uint, double)), SLOT(setRf(quint32, double))},
        {SIGNAL(driveChanged(uint, double)), SLOT(setDrive(uint, double))},
        {SIGNAL(micGainChanged(uint, double)), SLOT(setMicGain(quint32, double))},
        {SIGNAL(agcChanged(uint, uint)), SLOT(setAgcMode(quint32, quint32))},
        {SIGNAL(ritChanged(uint, bool)), SLOT(setRit(quint32, bool))},
        {SIGNAL(xitChanged(uint, bool)), SLOT(setXit(quint32, bool))},
        {SIGNAL(sqlChanged(uint, bool)), SLOT(setSql(quint32, bool))},
        {SIGNAL(ritOffsetChanged(uint, double)), SLOT(setRitOffset(quint32, double))},
        {SIGNAL(xitOffsetChanged(uint, double)), SLOT(setXitOffset(quint32, double))},
        {nullptr, nullptr}, // the compressor enable, typed, below
        {SIGNAL(voxChanged(uint, bool)), SLOT(setVox(quint32, bool))},
        {SIGNAL(preampChanged(uint)), SLOT(setPreamp(quint32))},
        {SIGNAL(monChanged(bool)), SLOT(setMon(bool))},
        {SIGNAL(mainMuteChanged(bool)), SLOT(setMute(bool))},
        {SIGNAL(rxEqChanged(uint, bool)), SLOT(setRxEq(quint32, bool))},
        {SIGNAL(txEqChanged(uint, bool)), SLOT(setTxEq(quint32, bool))},
        {SIGNAL(activeTranceiverChanged(uint)), SLOT(setRX2Enable(quint32))},
        {SIGNAL(vacEnableChanged(uint, bool)), SLOT(setVacEnableChanged(quint32, bool))},
        {SIGNAL(paChanged(bool)), SLOT(setPa(bool))},
        {SIGNAL(lockChanged(uint, bool)), SLOT(setLock(quint32, bool))},
        {SIGNAL(micIdChanged(uint, uint)), SLOT(setMicId(quint32, quint32))},
        {SIGNAL(voiceRec(uint, bool)), SLOT(setVoiceRec(quint32, bool))},
        {SIGNAL(voicePlay(uint, bool)), SLOT(setVoicePlay(quint32, bool))},
        {SIGNAL(recIQ(uint, bool)), SLOT(setRecIQ(quint32, bool))},
        {SIGNAL(sqlLevelChanged(uint, double)), SLOT(setSqlLevel(quint32, double))},
        {SIGNAL(mainVolumeChanged(double)), SLOT(setMainVolume(double))},
        {SIGNAL(rxEqLevelsChanged(uint, uint, double)), SLOT(setRxEqLevel(uint, uint, double))},
    };
    for (const auto& s : state) {
        // The null pair takes the else branch and keeps its place in the connection order. It sets
        // pbComp directly instead of calling a window slot; when that changes the button,
        // chagedComp() runs through toggled().
        if (s.signal)
            CHECKED_CONNECT(hub, s.signal, this, s.slot);
        else
            connect(hub, &DeviceManagerAbstract::txCompressorEnableChanged, c->pbComp, &QAbstractButton::setChecked);
    }

    // D: title bar, equalizer sync, tuner, keypad and profiles.
    CHECKED_CONNECT(pbGoToStandartMode, SIGNAL(clicked()), this, SLOT(setSwGui()));
    CHECKED_CONNECT(pbPower, SIGNAL(toggled(bool)), this, SLOT(startChanged(bool)));
    // A signal connected to a signal is simply emitted again by the window, so its owner can
    // listen to the window without knowing the button. The keypad and profile signals below work
    // the same way.
    CHECKED_CONNECT(pbOptions, SIGNAL(clicked()), this, SIGNAL(showOptions()));
    // instance() creates the relay here if nobody has used it yet. The relay is no child of the
    // window, and Qt drops these connections when either object is destroyed.
    CHECKED_CONNECT(EqSync::instance(), SIGNAL(txEqEnable(int, bool)), this, SLOT(txEqEnable(int, bool)));
    CHECKED_CONNECT(EqSync::instance(), SIGNAL(txEqValues(int, QList<int>)), this, SLOT(txEqValues(int, QList<int>)));
    CHECKED_CONNECT(hub, SIGNAL(postInit()), this, SLOT(postInit()));
    CHECKED_CONNECT(hub, SIGNAL(tunerModeChanged(int)), m_meter, SLOT(setAtuMode(int)));
    // Slots run in the order they were connected, so startChanged() above sees a power toggle
    // before the hub's setStart() does.
    CHECKED_CONNECT(pbPower, SIGNAL(toggled(bool)), hub, SLOT(setStart(bool)));
    CHECKED_CONNECT(m_meter, SIGNAL(sqlValueUpdate()), this, SLOT(onUpdateSqlLevel()));
    CHECKED_CONNECT(hub, SIGNAL(atuEnableChanged(bool)), this, SLOT(onAtuEnable(bool)));
    CHECKED_CONNECT(hub, SIGNAL(atuTuningChanged(bool)), m_meter, SLOT(setAtoWorking(bool)));
    CHECKED_CONNECT(c->numPad(), SIGNAL(changeVFOA(double)), this, SIGNAL(vfoAFromNumPadChanged(double)));
    CHECKED_CONNECT(c->numPad(), SIGNAL(changeVFOB(double)), this, SIGNAL(vfoBFromNumPadChanged(double)));
    CHECKED_CONNECT(c, SIGNAL(profileChanged(QString)), this, SIGNAL(profileChanged(QString)));
    CHECKED_CONNECT(c, SIGNAL(profileAdded(QString)), this, SIGNAL(profileAdded(QString)));
    CHECKED_CONNECT(c, SIGNAL(profileRemoved(QString)), this, SIGNAL(profileRemoved(QString)));
    CHECKED_CONNECT(c, SIGNAL(profileUpdated(QString)), this, SIGNAL(profileUpdated(QString)));
    CHECKED_CONNECT(m_settingsControl.data(), SIGNAL(nextProfileSelected()), c, SLOT(onNextProfileSelected()));
    CHECKED_CONNECT(m_settingsControl.data(), SIGNAL(prevProfileSelected()), c, SLOT(onPrevProfileSelected()));

    // E: the transmit-processing flags, typed.
    connect(hub, &DeviceManagerAbstract::txAgcEnableChanged, c->pbMicAgc, &QAbstractButton::setChecked);
    // Both directions are joined, yet no loop arises. If the hub reports true, setChecked(true)
    // emits toggled(true) and the lambda sets true in the hub; should the hub report true again,
    // the button is already checked and emits nothing. As the context object, the button also ends
    // the connection when it is destroyed.
    connect(
        c->pbMicAgc, &QAbstractButton::toggled, c->pbMicAgc, [this](bool state) { manager()->setTxAgcEnable(state); },
        Qt::DirectConnection);
    // This direction only displays the ratio; no connection made here carries a change of
    // sbCompress back to the hub.
    connect(
        hub, &DeviceManagerAbstract::txCompressorRatioChanged, this,
        [this](double value) { m_central->sbCompress->setValue(value); }, Qt::DirectConnection);
}
