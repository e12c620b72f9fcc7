#include "tarvMainWindow.h"

#include "AmateurRegion.h"
#include "AntSwitcher.h"
#include "AtuControl.h"
#include "AtuControlVX.h"
#include "AudioServer.h"
#include "Bridge.h"
#include "CatLoader.h"
#include "ClusterServer.h"
#include "CheckedConnect.h"
#include "Common.h"
#include "CwKeyControl.h"
#include "CwWarning.h"
#include "DeviceAbstract.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "EiBiControl.h"
#include "EqualizerProfileManager.h"
#include "FontManager.h"
#include "Futures.h"
#include "PowerMeterProc.h"
#include "SafeSave.h"
#include "StyleSheetControl.h"
#include "SyncControl.h"
#include "SyncOptions.h"
#include "IQFile.h"
#include "MixerControl.h"
#include "CwParam.h"
#include "FreeTx.h"
#include "HighResTimer.h"
#include "IQRecorderConfigure.h"
#include "IqRecorder.h"
#include "IqRecorderOption.h"
#include "LineOutManagerOptions.h"
#include "QtWait.h"
#include "SoundOutOptions.h"
#include "SoundOutStatusbar.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "VacManagerOptions.h"
#include "IqServer.h"
#include "KeyControl.h"
#include "KeySequence.h"
#include "KnobControl.h"
#include "LineOutManager.h"
#include "ManagerLanguages.h"
#include "Manager.h"
#include "ManagerLoader.h"
#include "MediatorMainWindowSize.h"
#include "MediatorTxControls.h"
#include "MemoryPanel.h"
#include "NfmSync.h"
#include "PluginLoader.h"
#include "ProfileManager.h"
#include "PultexLoader.h"
#include "SensorsControl.h"
#include "SettingsBackup.h"
#include "TarvWarning.h"
#include "SkimmerControl.h"
#include "SoundOut.h"
#include "SpotServer.h"
#include "StartupSteps.h"
#include "Tarvos2.h"
#include "TciManager.h"
#include "TciSettings.h"
#include "TciTrxState.h"
#include "TestSeam.h"
#include "TrafficManager.h"
#include "TxProcProfileManager.h"
#include "VacManager.h"
#include "VolumeMenu.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"
#include "Panorama.h"

#include <QAbstractButton>
#include <QStyle>
#include <QActionGroup>
#include <QMenu>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <utility>

tarvMainWindow::tarvMainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_sizeMediator(new MediatorMainWindowSize(nullptr))
    , m_txMediator(new MediatorTxControls(nullptr))
{
    setObjectName(QStringLiteral("MainWindow"));
    // The names queued connections and the plug-ins carry these types by.
    qRegisterMetaType<DeviceFunctionsAbstract::Mode>("Modulation");
    qRegisterMetaType<unsigned long>("size_t");
    qRegisterMetaType<unsigned long>("std::size_t");
    qRegisterMetaType<zq::file::IQFile::Format>("zq::file::IQFile::Format");
    qApp->setProperty("AppMainWindow", QVariant::fromValue(reinterpret_cast<qulonglong>(this)));
    AmateurRegion::instance()->init();
    IqRecorder::instance();
    SpotServer::instance();
    setFont(FontManager::instance()->getWindowFont(font()));
    NfmSync::instance();
    qRegisterMetaType<NfmSync::CtcssTone>("NfmSync::CtcssTone");
    qRegisterMetaType<MixerControl::MixerMode>("MixerControl::MixerMode");
    qRegisterMetaType<SDR::CwParam>("SDR::CwParam");
    initArguments(Tarvos2::args());
    setWindowTitle(QString::fromLatin1(Common::applicationName));

    createObjects();
    lyoutObjects();
    StartupSteps::mark("window: layout");

    m_frameWait.setInterval(50);
    connect(&m_frameWait, &QTimer::timeout, this, &tarvMainWindow::placeFramedWindows);
    setMinimumWidth(m_sizeMediator->minimumWidth());
    // 800 high, or the screen's height when it is lower.
    int height = 800;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        height = qMin(height, screen->availableGeometry().height());
    resize(m_sizeMediator->minimumWidth(), height);
    connect(m_sizeMediator.data(), &MediatorMainWindowSize::minimumWidthChanged, this, [this](int) {
        updateMinimumWidth();
        updateSize(size());
        if (isVisible() && !isFullScreen() && !isMaximized())
            keepOnScreen(this);
    });
    connect(m_sizeMediator.data(), &MediatorMainWindowSize::sideBySideChanged, this, &tarvMainWindow::placeReceivers);

    DeviceFunctionsAbstract* device = functions();
    const bool receiveOnly = device && !device->isRemote() && device->txMaxChannel() == 0;
    m_volumeMenu->setReceiveOnly(receiveOnly);
    SoundOut::instance()->setReceiveOnly(receiveOnly);
    VacManager::instance()->setReceiveOnly(receiveOnly);

    if (device) {
        loadSettings(device, false);
    } else {
        // Without a device the settings are still read, at the top level.
        readSettings();
    }
    StartupSteps::mark("window: settings and profiles");
    connectObjects();
    connectControls();
    connectReceivers();

    m_sizeMediator->setRx2Visible(m_rx2Enabled->isChecked());
    m_sizeMediator->setRx2HorizontalView(m_rx2Group->checkedAction() == m_rx2Actions.value(1));
    if (device) {
        m_sizeMediator->setTxAvalible(device->txMaxChannel() != 0);
        m_sizeMediator->setRemote(device->isRemote());
        m_sizeMediator->setAntSwitcher(device->rxAntSwCount() > 1);
    }
    connectTxControls();

    retranslate();
    initStates();
    QTimer::singleShot(8, this, &tarvMainWindow::updateEiBi);
    if (auto* box = m_options->findChild<QCheckBox*>(QStringLiteral("chbStaysOnTop")))
        changedStaysOnTop(box->isChecked());
    QTimer::singleShot(100, this, [this] {
        if (DeviceManagerAbstract* h = hub())
            h->setPostInit();
        AntSwitcher::instance()->postInit();
    });
    m_statusTimer.start(statusTickMs, this);
    updateStatusTexts();
    m_options->setMinimumWidth(850);
    m_options->resize(980, 500);
    onProfileChanged();
    onListStations();

    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->postInit();
    // Start-up applies the whole style sheet once the window is built.
    IqServer::instance()->open();
    AudioServer::instance()->open();
    DeviceManagerAbstract* h = hub();
    connectTciState(h);
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    tci.setRxEnable(1, m_rx2Enabled->isChecked());
    tci.setMute(m_mute->isChecked());

    if (auto* box = m_options->findChild<QCheckBox*>(QStringLiteral("chbAutoStart")); box && box->isChecked())
        QTimer::singleShot(2000, this, &tarvMainWindow::autoStart);
    QTimer::singleShot(2000, m_cwWarning, &CwWarning::start);
    if (h && h->m_deviceMenu)
        m_device->setMenu(h->m_deviceMenu);
    emit m_sizeMediator->minimumRxWidthChanged(m_sizeMediator->minimumRxWidth());
    onVisibleVolumeControls(m_volumeMenu->volumeVisible());
    onVisibleMonitorControls(m_volumeMenu->monitorVisible());
    if (m_restoreFullScreen)
        QTimer::singleShot(200, m_showNormal, [this] { m_showNormal->setChecked(true); });
    if (device) {
        auto* box = m_options->findChild<QCheckBox*>(QStringLiteral("chbDisplay4K"));
        on4K(box && box->isChecked());
    }
    tci.setAppFocus(isActiveWindow());

    // The device plug-in reads the IQ folder and format from the bridge.
    IQRecorderConfigure& iqConfig = Bridge::instance()->iqRecorder();
    iqConfig.path = IqRecorder::instance()->path();
    iqConfig.setFormat(IqRecorder::instance()->format());
    m_deviceControl->emitInitSignals();
}

namespace {

// Why `argument` cannot name the settings file; null when it can.
const char* refusalOf(const QString& argument)
{
    if (argument.contains('/') || argument.contains('\\') || argument.contains(QLatin1String("..")))
        return QT_TRANSLATE_NOOP("tarvMainWindow", "it must name a file inside the settings folder");
    if (SettingsBackup::reservedNames().contains(argument))
        return QT_TRANSLATE_NOOP("tarvMainWindow", "the program keeps its own data in that file");
    if (!SettingsBackup::nameFits(argument))
        return QT_TRANSLATE_NOOP("tarvMainWindow", "the name is too long for a file");
    return nullptr;
}

} // namespace

void tarvMainWindow::initArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        m_settingsName.clear();
        if (argument.size() <= 4 || !argument.endsWith(QLatin1String(".ini")))
            continue;
        if (const char* refusal = refusalOf(argument)) {
            TARV_WARNING() << " refused settings file name \"" << argument << "\": " << refusal;
            showMessage(tr("Refused the settings file name \"%1\": %2").arg(argument, tr(refusal)));
            continue;
        }
        const QString path = Common::settingsPath() + "/" + argument;
        if (QFile::exists(path)) {
            m_settingsName = argument;
            break;
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.close();
            m_settingsName = argument;
            break;
        }
        TARV_WARNING() << " cannot create settings file \"" << argument << "\": " << file.errorString();
        showMessage(tr("Cannot create the settings file \"%1\": %2").arg(argument, file.errorString()));
    }
}

QString tarvMainWindow::settingsName() const
{
    return m_settingsName;
}

// The memory panel is docked beside the transceiver windows: while it shows,
// the window is wider by the panel's least width, so that the tool rows keep
// theirs.
int tarvMainWindow::memoryPanelWidth() const
{
    QWidget* panel = m_dockMemory->widget();
    return qMax(panel->minimumSizeHint().width(), panel->minimumWidth()) +
           style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
}

void tarvMainWindow::updateMinimumWidth()
{
    const bool memory = m_dockMemory && m_memory && m_memory->isChecked() && !m_dockMemory->isFloating();
    setMinimumWidth(m_sizeMediator->minimumWidth() + (memory ? memoryPanelWidth() : 0));
}

tarvMainWindow::~tarvMainWindow()
{
    stopStatusTexts();
    // Panels first, then the devices (the CW key distributor lets go of the
    // first one before), then the CAT and panel hosts; the hub they all
    // point at goes after them.
    m_pultexLoader->deinit();
    CwKeyControl::instance()->deattchDriver();
    if (m_eibi) {
        m_eibi->Stop();
        m_eibi.reset();
    }
    // The band scope dock is a child of the inner window; it goes before the
    // options dialog and the bus it holds.
    // The memory panel is the singleton's and outlives the window.
    if (QWidget* memory = MemoryPanel::instance())
        memory->setParent(nullptr);
    // A second window shown on its own has no parent; the others go with
    // the splitter.
    for (tarvReceiverWindow* window : std::as_const(m_receivers)) {
        if (!window->parent())
            delete window;
    }
    m_receivers.clear();
    delete m_items;
    m_items = nullptr;
    m_bandScope = nullptr;
    if (QWidget* ant = AntSwitcher::instance()->widget())
        ant->setParent(nullptr); // deleted with the switcher below
    if (QWidget* atu = AtuControl::instance()->widget())
        atu->setParent(nullptr);
    if (m_managerPage)
        m_managerPage->setParent(nullptr);
    delete m_deviceControl;
    m_deviceControl = nullptr;
    delete m_catLoader;
    m_catLoader = nullptr;
    delete m_pultexLoader;
    m_pultexLoader = nullptr;
    // The audio routes outlive the window: their pages and status icons are
    // taken back before the dialog and the status bar go.
    for (QWidget* page : {static_cast<QWidget*>(SoundOut::instance()->options()),
                          static_cast<QWidget*>(SoundOut::instance()->statusBarWidget()),
                          static_cast<QWidget*>(VacManager::instance()->options()),
                          static_cast<QWidget*>(IqRecorder::instance()->options()),
                          SensorsControl::instance()->widget(), TrafficManager::instance()->widget()}) {
        if (page)
            page->setParent(nullptr);
    }
    // The TCI page belongs to the dialog now (TciManager only watches it):
    // the dialog frees it, once.
    delete m_options;
    m_options = nullptr;
    // The launcher page went with the dialog.
    m_futures = nullptr;
    // The shortcuts let go of the hub before it goes, and the hub of the
    // antenna switcher, which goes with the window below.
    if (KeySequence::instance()->manager() == hub())
        KeySequence::instance()->setManager(nullptr);
    if (DeviceManagerAbstract* h = hub()) {
        if (h->m_antennaSwitcher == AntSwitcher::instance())
            h->m_antennaSwitcher = nullptr;
    }
    delete m_managerLoader;
    m_managerLoader = nullptr;
    // The manager plug-in's page, when the plug-in left it behind.
    delete m_managerPage.data();
    m_profiles.reset();
    delete m_cwWarning;
    m_cwWarning = nullptr;
    // The antenna switcher is the window's: it goes with it, and with it its
    // panel, taken out of the tool bar above. A later AntSwitcher::instance()
    // makes a new one.
    delete AntSwitcher::instance();
    // The ATU indicator was placed in the tool bar, which deletes it.
    if (m_atuIndicator && !m_atuIndicator->parent())
        delete m_atuIndicator;
    m_atuIndicator = nullptr;
    // Its page went with the dialog (or with the close event).
    m_skimmer.reset();
    delete m_cmd;
    m_cmd = nullptr;

    // The new-style plug-ins are finalised and their root objects deleted;
    // their libraries stay loaded.
    PluginLoader::instance()->finalize();
    PluginLoader::instance()->unload();
    qApp->setProperty("AppMainWindow", QVariant());
}

void tarvMainWindow::createObjects()
{
    const QString folder = Common::settingsPath();
    // Root's first run in a user's home leaves them the user's.
    SafeSave::makeFolder(folder + QStringLiteral("/wave"));
    SafeSave::makeFolder(folder + QStringLiteral("/voice"));
    m_eibi.reset(new EiBiControl(EiBiControl::defaultFile()));
    m_catLoader = new CatLoader(false, false, nullptr);
    m_pultexLoader = new PultexLoader(false, false, nullptr);
    StartupSteps::mark("window: CAT and panel plug-ins");
    m_futures = new Futures(nullptr);
    AtuControl::instance();
    // The DX-cluster client runs from the start; the spot page drives it.
    ClusterServer::instance();

    initGui();
    StartupSteps::mark("window: pages and controls");

    // The device plug-in finds the program's shared controls in the hub
    // when the device host hands it over: they are there before.
    DeviceManagerAbstract* h = hub();
    if (h) {
        h->m_cwKeyControl = CwKeyControl::instance();
        h->setMainWindow(this);
        h->m_antennaSwitcher = AntSwitcher::instance();
        h->m_highResTimer = HighResTimer::instance();
        h->setKeyControl(KeyControl::instance());
        h->setKnobControl(KnobControl::instance());
        if (auto* manager = qobject_cast<Manager*>(h))
            manager->setMixerControl(MixerControl::instance());
    }
    initDevice();
    StartupSteps::mark("window: device plug-in");

    // The meters read the transmit power the sensor hub publishes.
    CHECKED_CONNECT(SensorsControl::instance(), &SensorsAbstract::powerRmsChanged, PowerMeterProc::instance(),
                    &PowerMeterProc::setRms);
    CHECKED_CONNECT(SensorsControl::instance(), &SensorsAbstract::powerPeakChanged, PowerMeterProc::instance(),
                    &PowerMeterProc::setPeak);
    if (h) {
        connect(AtuControl::instance(), &AtuControl::modeChanged, h, &DeviceManagerAbstract::setTunerMode);
        connect(h, &DeviceManagerAbstract::tunerModeChanged, AtuControl::instance(), &AtuControl::setMode);
        m_pultexLoader->setDevManager(h);
        m_catLoader->setManager(h);
        m_options->setManager(h);
    }
    if (tarvCommand* cat = catBus())
        cat->setCWKeyObject(CwKeyControl::instance());
    m_pultexLoader->getCmd()->setCWKeyObject(CwKeyControl::instance());

    // The pages by position.
    m_options->setOptWidget(m_deviceControl, tarvOptions::DEVICE);
    m_options->setOptWidget(SoundOut::instance()->options(), tarvOptions::SOUND_CARD);
    m_options->setOptWidget(m_catLoader, tarvOptions::CAT);
    m_options->setOptWidget(m_pultexLoader, tarvOptions::PANEL);
    m_options->setOptWidget(m_futures, tarvOptions::FEATURES);
    m_managerPage = m_managerLoader->getGui();
    m_options->setOptWidget(m_managerPage, tarvOptions::STEND);
    m_options->setOptWidget(m_skimmer->mainWidget(), tarvOptions::SKIMMER);
    m_options->setOptWidget(SyncControl::instance()->options(), tarvOptions::SYNC);
    m_options->setOptWidget(KeySequence::instance(), tarvOptions::SHORTCUTS);
    m_options->setOptWidget(IqRecorder::instance()->options(), tarvOptions::IQ_RECORDER);
    m_options->setOptWidget(SpotServer::instance()->options(), tarvOptions::SPOTS);
    m_options->setOptWidget(VacManager::instance()->options(), tarvOptions::VAC);
    SoundOut::instance()->options()->setLineOutOptions(LineOutManager::instance()->options());

    IqRecorder* iq = IqRecorder::instance();
    IQRecorderConfigure* iqConfig = &Bridge::instance()->iqRecorder();
    connect(iq, &IqRecorder::pathChanged, iqConfig, &IQRecorderConfigure::setPath);
    connect(iq, &IqRecorder::formathChanged, iqConfig, &IQRecorderConfigure::setFormat);

    if (QCheckBox* box = m_options->findChild<QCheckBox*>(QStringLiteral("chbProfileNameInTitle")))
        CHECKED_CONNECT(box, SIGNAL(toggled(bool)), this, SLOT(onShowCurrentProfile(bool)));
    CHECKED_CONNECT(StyleSheetControl::instance(), SIGNAL(updateGuiControls()), this, SLOT(onUpdateControls()));

    m_tciPage = TciManager::instance().settings();
    m_options->setOptWidget(m_tciPage, tarvOptions::TCI);
}

Futures* tarvMainWindow::futures() const
{
    return m_futures;
}

void tarvMainWindow::setPowerMeter(quint32, quint32, double value)
{
    PowerMeterProc::instance()->setValue(float(value));
}

void tarvMainWindow::initDevice()
{
    m_deviceControl = new DeviceControl(Tarvos2::debug(), Tarvos2::root() && Tarvos2::validPassword(),
                                        m_managerLoader, nullptr);
    // A refusal is noted before it releases the button, so that the
    // power-off sequence it runs knows the device is closed already.
    connect(m_deviceControl, &DeviceControl::stop, this, [this](bool state) {
        if (!state && m_poweringOn)
            m_refused = true;
    });
    CHECKED_CONNECT(m_deviceControl, SIGNAL(stop(bool)), m_power, SLOT(setChecked(bool)));
    // The link is joined to the device host's own bus object, not to the
    // window's.
    m_skimmer.reset(new SkimmerControl(m_deviceControl->bus(), nullptr));
    m_deviceControl->setSkimmerControl(m_skimmer.data());
    const QStringList devices = m_deviceControl->devices();
    m_currentDevice = devices.isEmpty() ? -1 : 0;
    // Only a regular file is read (a FIFO in its place would hold the start).
    const QString options = Common::settingsPath() + QStringLiteral("/options.ini");
    bool ok = false;
    int device = 0;
    if (SafeSave::notRegular(options).isEmpty())
        device = QSettings(options, QSettings::IniFormat).value(QStringLiteral("Devices/currentDevice"), 0).toInt(&ok);
    if (!ok || device < 0 || device >= devices.size())
        device = 0;
    m_deviceControl->setDevice(device);
    m_bandScope->setFunctions(m_deviceControl->deviceSupport());
    DeviceFunctionsAbstract* device_ = m_deviceControl->deviceSupport();
    if (DeviceManagerAbstract* h = hub())
        h->setSampleRateCount(device_ ? uint(device_->sampleRates().size()) : 0u);
    if (device_)
        TciManager::instance().trxState().setDevice(m_deviceControl->currentDeviceName());
    if (!m_deviceControl->deviceList().isEmpty())
        CwKeyControl::instance()->attchDriver(m_deviceControl->deviceList().first());
}

void tarvMainWindow::connectObjects()
{
    DeviceManagerAbstract* h = hub();
    // The band scope shows the receivers' levels the sensor hub publishes.
    CHECKED_CONNECT(SensorsControl::instance(), SIGNAL(rxDbmChanged(quint32,quint32,float)), m_bandScope,
                    SLOT(setSmeter(quint32,quint32,float)));
    // The display page's flicker filter of the waterfall goes to the device
    // through the hub.
    QCheckBox* flicker = m_options->findChild<QCheckBox*>(QStringLiteral("checkBoxchbWfLicker"));
    if (flicker && h)
        CHECKED_CONNECT(flicker, SIGNAL(toggled(bool)), h, SLOT(setWaterfallFilterChanged(bool)));
    CHECKED_CONNECT(m_cmd, SIGNAL(sCommand(QVariant)), m_deviceControl, SLOT(setCmd(QVariant)));
    CHECKED_CONNECT(m_deviceControl, SIGNAL(cmd(QVariant)), m_cmd, SLOT(setCommand(QVariant)));
    // The power button: the sequence first, then the hub learns the state.
    CHECKED_CONNECT(m_power, SIGNAL(toggled(bool)), this, SLOT(changetPower(bool)));
    if (h) {
        CHECKED_CONNECT(m_power, SIGNAL(toggled(bool)), h, SLOT(setStart(bool)));
        // The plug-ins switch the radio with the button, as the user does.
        h->m_powerButton = m_power;
    }
    CHECKED_CONNECT(m_cmd, SIGNAL(sClose()), this, SLOT(setClose()));
    CHECKED_CONNECT(m_cmd, SIGNAL(sSensorFan(bool)), this, SLOT(setFanEnable(bool)));
    CHECKED_CONNECT(m_cmd, SIGNAL(sSampleRate(double)), this, SLOT(setSampleRate(double)));
    CHECKED_CONNECT(m_cmd, SIGNAL(sMeterPower(quint32,quint32,double)), this,
                    SLOT(setPowerMeter(quint32,quint32,double)));
    CHECKED_CONNECT(m_deviceControl, SIGNAL(changedDevice(DeviceFunctionsAbstract*)), this,
                    SLOT(reinitGui(DeviceFunctionsAbstract*)));
    CHECKED_CONNECT(m_deviceControl, SIGNAL(rxSpectrum(uint)), this, SLOT(onRxSpectrum(uint)));
    CHECKED_CONNECT(m_deviceControl, SIGNAL(txSpectrum(uint)), this, SLOT(onTxSpectrum(uint)));
    CHECKED_CONNECT(m_deviceControl, SIGNAL(bsSpectrum()), this, SLOT(onBsSpectrum()));

    if (tarvCommand* cat = catBus()) {
        CHECKED_CONNECT(cat, SIGNAL(sTrxMode(uint,uint,bool)), m_cmd, SLOT(trxMode(uint,uint,bool)));
        CHECKED_CONNECT(cat, SIGNAL(sTonMode(uint,uint,bool)), m_cmd, SLOT(tonMode(uint,uint,bool)));
        CHECKED_CONNECT(cat, SIGNAL(sCwKey(uint,uint,bool)), this, SLOT(setCwKey(uint,uint,bool)),
                        Qt::DirectConnection);
        CHECKED_CONNECT(cat, SIGNAL(sTarvStart(uint,bool)), this, SLOT(tarvStart(quint32,bool)));
        CHECKED_CONNECT(cat, SIGNAL(sCatAttPreAmp(uint,bool,bool)), this, SLOT(setFromCatAttAmp(uint,bool,bool)));
        CHECKED_CONNECT(cat, SIGNAL(sRxAntSwitch(uint)), this, SLOT(rxAntSwitch(uint)));
        CHECKED_CONNECT(cat, SIGNAL(sTxAntSwitch(uint)), this, SLOT(txAntSwitch(uint)));
    }
    tarvCommand* panels = m_pultexLoader->getCmd();
    CHECKED_CONNECT(panels, SIGNAL(sTrxMode(uint,uint,bool)), m_cmd, SLOT(trxMode(uint,uint,bool)));
    CHECKED_CONNECT(panels, SIGNAL(sTonMode(uint,uint,bool)), m_cmd, SLOT(tonMode(uint,uint,bool)));
    CHECKED_CONNECT(panels, SIGNAL(sTxKeyer(uint,uint,bool,bool)), m_cmd, SLOT(txKeyer(uint,uint,bool,bool)));
    CHECKED_CONNECT(panels, SIGNAL(sPanelPreampUp()), this, SLOT(panelPreampUp()));
    CHECKED_CONNECT(panels, SIGNAL(sPanelPreampDown()), this, SLOT(panelPreampDown()));
    CHECKED_CONNECT(panels, SIGNAL(sPanelPaChange(uint)), this, SLOT(panelPA(uint)));
    CHECKED_CONNECT(panels, SIGNAL(sPanelPowerChange()), this, SLOT(panelPower()));
    CHECKED_CONNECT(panels, SIGNAL(sPanelRxAntSwitch()), this, SLOT(panelRxAntSwitch()));

    // Tool-bar controls.
    connect(m_preampGroup, &QActionGroup::triggered, this, qOverload<QAction*>(&tarvMainWindow::changedPreamp));
    connect(m_preampSwitch, &QPushButton::clicked, this, qOverload<>(&tarvMainWindow::changedPreamp));
    connect(m_volume, &QSlider::valueChanged, this, &tarvMainWindow::changeVolume);
    connect(m_volume, &TarvSlider::entered, this, &tarvMainWindow::enterVolume);
    connect(m_volume, &TarvSlider::leaved, this, &tarvMainWindow::leaeveVolume);
    connect(m_mute, &QPushButton::toggled, this, &tarvMainWindow::setMute);
    connect(m_monitorButton, &QPushButton::toggled, this, &tarvMainWindow::changedMonEnable);
    connect(m_monitor, &QSlider::valueChanged, this, &tarvMainWindow::changeMon);
    connect(m_monitor, &TarvSlider::entered, this, &tarvMainWindow::enterMon);
    connect(m_monitor, &TarvSlider::leaved, this, &tarvMainWindow::leaeveMon);
    connect(m_monVac, &QCheckBox::toggled, this, &tarvMainWindow::changedMonEnableInSsbForVac);
    connect(m_monVoice, &QCheckBox::toggled, this, &tarvMainWindow::changedMonEnableInSsbForVoiceRecorder);
    connect(m_pa, &QPushButton::toggled, this, &tarvMainWindow::changedPA);
    connect(m_sc, &QPushButton::toggled, SoundOut::instance(), &SoundOut::setEnable);
    connect(SoundOut::instance(), &SoundOut::enableChanged, m_sc, &QPushButton::setChecked);
    connect(m_memory, &QPushButton::toggled, this, [this](bool on) {
        const bool normal = !isMaximized() && !isFullScreen();
        if (on)
            m_widthBeforeMemory = normal ? width() : 0;
        m_dockMemory->setVisible(on);
        updateMinimumWidth();
        if (on) {
            m_items->resizeDocks({m_dockMemory}, {memoryPanelWidth()}, Qt::Horizontal);
        } else {
            // The room the panel took is given back.
            if (normal && m_widthBeforeMemory > 0)
                resize(qMax(minimumWidth(), m_widthBeforeMemory), height());
            m_widthBeforeMemory = 0;
        }
    });
    connect(m_dockMemory, &TarvDockWidget::closed, m_memory, [this] { m_memory->setChecked(false); });
    connect(m_dockMemory, &QDockWidget::dockLocationChanged, this, &tarvMainWindow::dockLocationChanged);
    connect(m_dockMemory, &QDockWidget::topLevelChanged, this, [this](bool) { updateMinimumWidth(); });
    connect(m_dockBandScope, &TarvDockWidget::closed, m_bandScopeButton, [this] { m_bandScopeButton->setChecked(false); });
    connect(m_optionsButton, &QPushButton::clicked, this, &tarvMainWindow::showOptions);
    connect(m_aboutButton, &QPushButton::clicked, this, &tarvMainWindow::showAbout);
    connect(m_hide, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_showNormal, &QPushButton::toggled, this, &tarvMainWindow::fullscreen);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The second receiver: the widths, the TCI clients, then the radio and
    // the view.
    connect(m_rx2Enabled, &QPushButton::toggled, m_sizeMediator.data(), &MediatorMainWindowSize::setRx2Visible);
    connect(m_rx2Enabled, &QPushButton::toggled, &TciManager::instance().trxState(),
            [](bool on) { TciManager::instance().trxState().setRxEnable(1, on); });
    connect(m_rx2Enabled, &QPushButton::toggled, this, &tarvMainWindow::setEnableRx2);
    connect(m_rx2Enabled, &QPushButton::toggled, this, qOverload<bool>(&tarvMainWindow::changedViewModeRx2));
    connect(m_rx2Group, &QActionGroup::triggered, this, qOverload<QAction*>(&tarvMainWindow::changedViewModeRx2));
    connect(m_volumeMenu, &VolumeMenu::volumeVisibleChanged, this, &tarvMainWindow::onVisibleVolumeControls);
    connect(m_volumeMenu, &VolumeMenu::monitorVisibleChanged, this, &tarvMainWindow::onVisibleMonitorControls);
    // The shortcuts typed on their page before the settings are saved.
    connect(m_options, &tarvOptions::applyOpt, KeySequence::instance(), &KeySequence::apply);
    connect(m_options, &tarvOptions::dismissed, KeySequence::instance(), &KeySequence::revert);
    connect(m_options, &tarvOptions::applyOpt, this, &tarvMainWindow::applySettings);
    connect(m_options, &tarvOptions::defaultOptions, this, &tarvMainWindow::changedDefaultSettings);
    connect(m_options, &tarvOptions::titleText, this, &tarvMainWindow::setTitleText);
    connect(m_eibi.data(), &EiBiControl::stations, this, &tarvMainWindow::updateEiBi);
    connect(MemoryPanel::instance(), &MemoryPanel::getParams, this,
            [this](quint32, double&, quint32&) {
                if (m_dockMemory->isHidden())
                    m_memory->setChecked(true);
            });

    if (h) {
        connect(h, &DeviceManagerAbstract::preampsChanged, this, &tarvMainWindow::onPreampList);
        connect(h, &DeviceManagerAbstract::preampChanged, this, &tarvMainWindow::setPreampFromManager);
        connect(h, &DeviceManagerAbstract::deltaAtt, this, &tarvMainWindow::onDeltaPreamp);
        connect(h, &DeviceManagerAbstract::mainVolumeChanged, this, &tarvMainWindow::setMainVolumeFromManager);
        connect(h, &DeviceManagerAbstract::mainMuteChanged, this, &tarvMainWindow::setMainMuteFromManager);
        connect(h, &DeviceManagerAbstract::monVolumeChanged, this, &tarvMainWindow::seMonVolumeFromManager);
        connect(h, &DeviceManagerAbstract::monChanged, this, &tarvMainWindow::setMonFromManager);
        connect(h, &DeviceManagerAbstract::paChanged, this, &tarvMainWindow::setPaFromManager);
        connect(h, &DeviceManagerAbstract::activeTranceiverChanged, this,
                &tarvMainWindow::setActiveReceiversFromManager);
        // Declared by the hub's implementation, not by its interface.
        connect(h, SIGNAL(remoteDeviceChanged(bool)), this, SLOT(onRemoteDeviceChanged(bool)));
        connect(h, &DeviceManagerAbstract::serverConnectStatusChanged, this, &tarvMainWindow::setServerStatus);
        connect(h, &DeviceManagerAbstract::cwDashDot, this, &tarvMainWindow::onCwDashDot);
        connect(h, &DeviceManagerAbstract::cwKey, this, &tarvMainWindow::onCwKey);
        connect(h, &DeviceManagerAbstract::deviceMenuChanged, m_device, &QPushButton::setMenu);
    }

    // The IQ streams convert from the rate the device really writes.
    for (DeviceAbstract* device : m_deviceControl->deviceList()) {
        connect(device, &DeviceAbstract::changedSampleRate, this, [this, device](double) {
            DeviceFunctionsAbstract* f = device->getAvalibleFunctions();
            if (f && m_deviceControl->deviceList().value(m_deviceControl->currentDevice()) == device)
                TciManager::instance().trxState().setSampleRate(f->getCurrentSampleRateRX());
        });
    }
}

void tarvMainWindow::connectTciState(DeviceManagerAbstract* h)
{
    Kestrova::TciTrxState& state = TciManager::instance().trxState();
    // Both requests may come from the TCI server thread; the window is only
    // touched on its own.
    connect(&state, &Kestrova::TciTrxState::activateMainWindow, this, [this] { activateWindow(); });
    connect(&state, &Kestrova::TciTrxState::clearAllSpots, this, [] { SpotServer::instance()->clear(); });
    // A TCI client switches the radio with the power button, as a user does.
    connect(&state, &Kestrova::TciTrxState::started, m_power, [this] { m_power->setChecked(true); });
    connect(&state, &Kestrova::TciTrxState::stoped, m_power, [this] { m_power->setChecked(false); });
    if (!h)
        return;
    connect(&state, &Kestrova::TciTrxState::pultexSwitchRxChanged, h, &DeviceManagerAbstract::setPultexSwitchRx);
    connect(&state, &Kestrova::TciTrxState::pultexSwitchChannelChanged, h,
            &DeviceManagerAbstract::setPultexSwitchChannel);
    connect(h, &DeviceManagerAbstract::pultexSwitchRxChanged, &state, &Kestrova::TciTrxState::setPultexSwitchRx);
    connect(h, &DeviceManagerAbstract::pultexSwitchChannelChanged, &state,
            &Kestrova::TciTrxState::setPultexSwitchChannel);
    const DeviceManagerAbstract::PultexState first =
        h->m_pultexStates.isEmpty() ? DeviceManagerAbstract::PultexState() : h->m_pultexStates.first();
    state.setPultexSwitchRx(0, first.rx);
    state.setPultexSwitchChannel(0, first.channel);
}

void tarvMainWindow::initStates()
{
    if (m_rx2Enabled->isChecked())
        setEnableRx2(true);
    m_cmd->rxMute(0, -1, m_mute->isChecked());
    m_cmd->rxVolume(0, -1, m_volume->value());
    m_cmd->rxPreamp(uint(checkedPreamp()));
    if (!m_receivers.isEmpty())
        m_receivers.first()->setPreampId(checkedPreamp());
    m_bandScope->init();
    m_cmd->txMon(0, m_monitorButton->isChecked());
    m_cmd->txMon(0, m_monitor->value());
    m_cmd->txPA(0, m_pa->isChecked());
    if (DeviceManagerAbstract* h = hub()) {
        h->setMainMute(m_mute->isChecked());
        h->setPA(m_pa->isChecked());
        h->setMon(m_monitorButton->isChecked());
    }
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->initStates(true);
    if (DeviceManagerAbstract* h = hub())
        h->setBandScope(m_bandScopeButton->isChecked());
}

tarvCommand* tarvMainWindow::catBus() const
{
    return m_catLoader && !m_catLoader->plugins().isEmpty() ? m_catLoader->getCmd() : nullptr;
}

DeviceManagerAbstract* tarvMainWindow::hub() const
{
    return m_managerLoader ? m_managerLoader->getManager() : nullptr;
}

DeviceFunctionsAbstract* tarvMainWindow::functions() const
{
    return m_deviceControl ? m_deviceControl->deviceSupport() : nullptr;
}

tarvCommand* tarvMainWindow::command() const
{
    return m_cmd;
}

DeviceControl* tarvMainWindow::deviceControl() const
{
    return m_deviceControl;
}

SkimmerControl* tarvMainWindow::skimmerControl() const
{
    return m_skimmer.data();
}

CatLoader* tarvMainWindow::catLoader() const
{
    return m_catLoader;
}

PultexLoader* tarvMainWindow::pultexLoader() const
{
    return m_pultexLoader;
}

ManagerLoader* tarvMainWindow::managerLoader() const
{
    return m_managerLoader;
}

tarvOptions* tarvMainWindow::optionsDialog() const
{
    return m_options;
}

tarvBandScope* tarvMainWindow::bandScope() const
{
    return m_bandScope;
}

ProfileManager* tarvMainWindow::profileManager() const
{
    return m_profiles.data();
}

MediatorMainWindowSize* tarvMainWindow::sizeMediator() const
{
    return m_sizeMediator.data();
}

MediatorTxControls* tarvMainWindow::txControlsMediator() const
{
    return m_txMediator.data();
}

void tarvMainWindow::changetPower(bool on)
{
    // Once a close waits for the running sequence, nothing powers on again.
    m_powerWanted = on && !m_closeWanted;
    if (m_powerBusy) {
        // Never a sequence inside another: the device's start waits for the
        // radio with the event loop running, and a peer's next toggle comes
        // in there.
        if (!m_powerDeferredTold) {
            m_powerDeferredTold = true;
            qInfo("power: a request came while a power sequence ran; the last one is applied after it");
        }
        return;
    }
    m_powerBusy = true;
    {
        // The setters that come while the device waits in the sequence
        // reach it once the sequence has ended.
        const DeviceControl::Operation operation(m_deviceControl);
        bool done;
        do {
            done = m_powerWanted;
            if (done) {
                powerOn();
                // A refused power-on has closed the device: its power-off
                // follows at once (and sends nothing).
                if (m_refused) {
                    powerOff();
                    done = false;
                }
            } else {
                powerOff();
            }
        } while (done != m_powerWanted);
        m_powerBusy = false;
        m_powerDeferredTold = false;
    }
    if (m_closeWanted) {
        m_closeWanted = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void tarvMainWindow::powerOn()
{
    {
        // A refused open or start releases the button from inside the call
        // (the device host's stop(false)); the device is then closed
        // already, so the power-off sequence sends nothing and nothing more
        // of this one is sent.
        for (tarvReceiverWindow* window : std::as_const(m_receivers))
            window->reset();
        m_poweringOn = true;
        m_refused = false;
        m_cmd->open(true);
        if (m_power->isChecked())
            m_cmd->start(true);
        m_poweringOn = false;
        if (m_refused || !m_power->isChecked())
            return;
        m_cmd->rxMute(0, -1, m_mute->isChecked());
        m_cmd->rxVolume(0, -1, m_volume->value());
        if (m_preampActions.isEmpty()) {
            if (DeviceManagerAbstract* h = hub())
                emit h->preampValueChanged(float(m_preampSlider->value() * 0.5));
        } else {
            m_cmd->rxPreamp(uint(checkedPreamp()));
        }
        if (!m_receivers.isEmpty())
            m_receivers.first()->setPreampId(checkedPreamp());
        if (m_rx2Enabled->isChecked())
            setEnableRx2(true);
        m_options->setStart();
        m_cmd->txMon(0, m_monitorButton->isChecked());
        m_cmd->txMon(0, m_monitor->value());
        for (tarvReceiverWindow* window : std::as_const(m_receivers))
            window->setStart();
        m_cmd->txPA(0, m_pa->isChecked());
        m_bandScope->init();
        m_deviceControl->setLock(true);
        m_cmd->genTX(FreeTx::getInstance()->isTx());
        m_cmd->monEnableInSsbForVac(m_monVac->isChecked());
        m_cmd->monEnableInSsbForVoiceRecorder(m_monVoice->isChecked());
        if (DeviceManagerAbstract* h = hub()) {
            const auto* flicker = m_options->findChild<QCheckBox*>(QStringLiteral("checkBoxchbWfLicker"));
            h->setWaterfallFilterChanged(flicker && flicker->isChecked());
        }
        if (DeviceFunctionsAbstract* f = functions()) {
            if (f->variablePreamp())
                onPreampValue(m_preampSlider->value());
        }
        // The CAT channels answer PS from this.
        if (tarvCommand* cat = catBus())
            cat->start(true);
        QTimer::singleShot(100, this, [this] {
            if (!m_power->isChecked())
                return;
            Kestrova::TciTrxState& tci = TciManager::instance().trxState();
            tci.start();
            disconnect(m_powerConnection);
            m_powerConnection = connect(m_power, &QPushButton::toggled, &tci, [&tci](bool b) {
                if (b)
                    tci.start();
                else
                    tci.stop();
            });
        });
    }
}

void tarvMainWindow::powerOff()
{
    disconnect(m_powerConnection);
    if (!std::exchange(m_refused, false)) {
        m_cmd->start(false);
        m_cmd->open(false);
    }
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->setStop();
    if (tarvCommand* cat = catBus())
        cat->start(false);
    m_deviceControl->setLock(false);
    QTimer::singleShot(100, m_deviceControl, &DeviceControl::setUnlock);
    TciManager::instance().trxState().stop();
}

void tarvMainWindow::tarvStart(quint32 transceiver, bool on)
{
    if (transceiver == 0)
        m_power->setChecked(on);
}

void tarvMainWindow::setClose()
{
    disconnect(m_power, SIGNAL(toggled(bool)), this, SLOT(changetPower(bool)));
    m_power->setChecked(false);
    CHECKED_CONNECT(m_power, SIGNAL(toggled(bool)), this, SLOT(changetPower(bool)));
    changetPower(false);
}

void tarvMainWindow::autoStart()
{
    using namespace std::chrono_literals;
    DeviceManagerAbstract* h = hub();
    for (int check = 0; check < 10; ++check) {
        if (m_closing || !h || h->m_closing || m_power->isChecked())
            return;
        if (emit h->sDeviceAvalible()) {
            m_power->setChecked(true);
            return;
        }
        Qt::qWait(1000ms);
    }
}

void tarvMainWindow::onRxSpectrum(uint receiver)
{
    // A receiver without a window of its own is dropped before its frame is
    // asked for.
    if (receiver < uint(m_receivers.size()))
        m_receivers.at(int(receiver))->setRxSpectrum(m_deviceControl->receiverSpectrum(receiver));
}

void tarvMainWindow::onTxSpectrum(uint transmitter)
{
    if (transmitter < uint(m_receivers.size()))
        m_receivers.at(int(transmitter))->setTxSpectrum(m_deviceControl->transmitterSpectrum(transmitter));
}

void tarvMainWindow::onBsSpectrum()
{
    if (m_bandScope)
        m_bandScope->setSpectrum(m_deviceControl->bandscopeSpectrum());
}

void tarvMainWindow::reinitGui(DeviceFunctionsAbstract* f)
{
    if (!f)
        return;
    loadSettings(f, true);
    // Shown again after the switch, full screen when the device's settings
    // say so.
    if (m_restoreFullScreen) {
        m_restoreFullScreen = false;
        show();
        m_showNormal->setChecked(true);
        fullscreen(true);
    } else {
        show();
    }
}

void tarvMainWindow::endOsSession(QSessionManager&)
{
    close();
}

void tarvMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_powerBusy) {
        // A close inside a power sequence (from its waits for the radio)
        // ends the sequence first: the start gives up at its next wait,
        // and the close follows once it has returned.
        m_closeWanted = true;
        m_power->setChecked(false);
        event->ignore();
        return;
    }
    CwKeyControl::instance()->deattchDriver();
    KeySequence::instance()->setMainWindow(nullptr);
    HighResTimer::instance()->close();
    stopStatusTexts();
    ManagerLanguages::instance()->writeSettings();
    // What the close cannot save is said in one message at its end.
    m_collectMessages = true;
    m_closing = true;
    if (DeviceManagerAbstract* h = hub())
        h->m_closing = true;
    changetPower(false);
    m_viewMode = windowStateCode();
    writeSettings();
    QString reason;
    if (!MemoryPanel::instance()->saveBase(&reason))
        tellFileFailure(tr("The memory channels were not saved: %1").arg(reason));
    KeyControl::instance()->setShutDown();
    m_futures->stop();
    LineOutManager::instance()->closeAll();
    SoundOut::instance()->terminate();
    SensorsControl::instance()->stop();
    // The TCI server stops with the window (after "enable" is saved).
    TciManager::instance().settings()->close();
    IqServer::instance()->close();
    AudioServer::instance()->close();
    VacManager::instance()->closeAll();
    if (!EqualizerProfileManager::instance()->writeSettings(&reason))
        tellFileFailure(tr("The equalizer profiles were not saved: %1").arg(reason));
    if (!TxProcProfileManager::instance()->writeSettings(&reason))
        tellFileFailure(tr("The transmit processing profiles were not saved: %1").arg(reason));
    m_collectMessages = false;
    if (!m_collectedMessages.isEmpty())
        showMessage(std::exchange(m_collectedMessages, {}).join(QLatin1Char('\n')));
    m_options->close();
    if (m_skimmer)
        m_skimmer->close();
    event->accept();
    // Start-up leaves its event loop and deletes the window. Without a
    // running loop (the window used on its own) there is nothing to leave,
    // and a quit would only end the next local loop at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::quit();
}

int tarvMainWindow::windowStateCode()
{
    int code = 0;
    if (isFullScreen())
        code = 1;
    else if (isMaximized())
        code = 2;
    else if (isMinimized())
        code = 3;
    // The state stays as it is: the saved geometry holds the normal one
    // beside the state (a showNormal() here would be saved before the
    // window manager has given the normal geometry back).
    return code;
}

namespace {
constexpr int pendingMessageDelayMs = 300;
} // namespace

QRect tarvMainWindow::screenRoom(const QWidget* w) const
{
    const QScreen* screen = nullptr;
    if (w && w->windowHandle() && w->isVisible())
        screen = w->windowHandle()->screen();
    if (!screen && windowHandle())
        screen = windowHandle()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void tarvMainWindow::keepOnScreen(QWidget* w) const
{
    const QRect room = screenRoom(w);
    if (!w || room.isEmpty() || w->isFullScreen() || w->isMaximized())
        return;
    // The window manager's frame: known once the window is shown, else
    // the size of a usual title bar and border.
    QRect frame = w->frameGeometry();
    QRect inner = w->geometry();
    if (!w->isVisible() || frame == inner) {
        frame = inner.adjusted(-4, -30, 4, 4);
        // Placed again when the window manager has framed it.
        if (w->isVisible() && !w->isFullScreen() && !m_awaitingFrame.contains(w)) {
            m_awaitingFrame << w;
            m_frameWait.start();
            m_frameWaitClock.start();
        }
    }
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    const QSize most = room.size().shrunkBy(margins);
    const QSize size = w->size().boundedTo(most).expandedTo(w->minimumSize());
    if (size != w->size())
        w->resize(size);
    const QSize outer = size.grownBy(margins);
    // Where the frame's corner is (a window not yet framed lies with its
    // own corner where the frame's will be).
    QPoint at = w->isVisible() ? w->frameGeometry().topLeft() : w->pos();
    at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() + 1 - outer.width())));
    at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() + 1 - outer.height())));
    if (at != (w->isVisible() ? w->frameGeometry().topLeft() : w->pos()))
        w->move(at);
}

void tarvMainWindow::placeFramedWindows()
{
    // The window manager tells the frame some time after the window is
    // mapped; a window it never frames keeps the guess.
    m_awaitingFrame.removeAll(nullptr);
    const QList<QPointer<QWidget>> waiting = m_awaitingFrame;
    for (const QPointer<QWidget>& w : waiting) {
        if (!w->isVisible() || w->isFullScreen() || w->isMaximized()) {
            m_awaitingFrame.removeAll(w);
            continue;
        }
        if (w->frameGeometry() == w->geometry())
            continue;
        m_awaitingFrame.removeAll(w);
        keepOnScreen(w);
        if (w == this)
            raiseFloatingDocks();
    }
    if (m_awaitingFrame.isEmpty() || m_frameWaitClock.elapsed() > frameWaitMs) {
        m_awaitingFrame.clear();
        m_frameWait.stop();
    }
}

void tarvMainWindow::raiseFloatingDocks()
{
    for (QDockWidget* dock : {static_cast<QDockWidget*>(m_dockMemory), static_cast<QDockWidget*>(m_dockBandScope)}) {
        if (!dock || !dock->isFloating() || !dock->isVisible())
            continue;
        QWindow* handle = dock->windowHandle();
        if (handle && windowHandle() && handle->transientParent() != windowHandle())
            handle->setTransientParent(windowHandle());
        dock->raise();
    }
}

void tarvMainWindow::keepWindowsOnScreen() const
{
    tarvReceiverWindow* second = m_receivers.value(1);
    if (second && second->isWindow())
        keepOnScreen(second);
    for (QDockWidget* dock : {static_cast<QDockWidget*>(m_dockMemory), static_cast<QDockWidget*>(m_dockBandScope)})
        if (dock && dock->isFloating())
            keepOnScreen(dock);
}

void tarvMainWindow::fitScreen()
{
    const QRect room = screenRoom(this);
    const int frameWidth = isVisible() ? frameGeometry().width() - width() : 8;
    m_sizeMediator->setRoomWidth(room.isEmpty() ? 0 : room.width() - frameWidth);
    if (!isFullScreen() && !isMaximized())
        keepOnScreen(this);
}

void tarvMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (QWindow* handle = windowHandle()) {
        // On another screen the room is that screen's.
        connect(handle, &QWindow::screenChanged, this, &tarvMainWindow::fitScreen, Qt::UniqueConnection);
    }
    fitScreen();
    QTimer::singleShot(0, this, &tarvMainWindow::raiseFloatingDocks);
    // Once the window is laid out and placed.
    if (!qEnvironmentVariableIsEmpty("TARVOS2_TEST_PRINT_RECT"))
        QTimer::singleShot(500, this, &tarvMainWindow::printSeamRects);
    if (!m_pendingMessages.isEmpty()) {
        // Once the start has ended (the splash screen gone, the window
        // painted): a box opened from the start's own pass of the events
        // would hold it up half drawn.
        QTimer::singleShot(pendingMessageDelayMs, this, [this] {
            const QStringList messages = std::exchange(m_pendingMessages, {});
            for (const QString& text : messages)
                showMessage(text);
        });
    }
}

void tarvMainWindow::showMessage(const QString& text)
{
    if (m_collectMessages) {
        m_collectedMessages << text;
        return;
    }
    if (TestSeam::printMessages()) {
        TestSeam::report(QStringLiteral("message ") + text);
        return;
    }
    // Before the window is up the message waits for it.
    if (!isVisible()) {
        m_pendingMessages << text;
        return;
    }
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(Common::applicationName), text, QMessageBox::Ok, this);
    box.exec();
}

void tarvMainWindow::showCritical(const QString& text)
{
    if (TestSeam::printMessages()) {
        TestSeam::report(QStringLiteral("message ") + text);
        return;
    }
    QMessageBox::critical(this, QString::fromLatin1(Common::applicationName), text, QMessageBox::Ok);
}

namespace {

// The widget a test-seam name stands for: "MainWindow", an object name, or
// "button:TEXT" for the first visible button showing TEXT; searched in every
// top-level window (the second transceiver window can be one of its own).
QWidget* seamWidget(QWidget* main, const QString& name)
{
    if (name == QLatin1String("MainWindow"))
        return main;
    const bool byText = name.startsWith(QLatin1String("button:"));
    const QString text = name.mid(7);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!byText) {
            // Several widgets share a name (the transceiver windows): the
            // first visible one.
            if (top->objectName() == name && top->isVisible())
                return top;
            for (QWidget* widget : top->findChildren<QWidget*>(name)) {
                if (widget->isVisible())
                    return widget;
            }
            continue;
        }
        for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text() == text)
                return button;
        }
    }
    return nullptr;
}

} // namespace

void tarvMainWindow::printSeamRects()
{
    const QByteArray names = qgetenv("TARVOS2_TEST_PRINT_RECT");
    if (names.isEmpty())
        return;
    for (const QByteArray& bytes : names.split(',')) {
        const QString name = QString::fromUtf8(bytes);
        QWidget* widget = seamWidget(this, name);
        if (!widget || !widget->isVisible()) {
            TestSeam::report(QStringLiteral("rect %1 none").arg(name));
            continue;
        }
        const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
        TestSeam::report(QStringLiteral("rect %1 %2 %3 %4 %5")
                             .arg(name)
                             .arg(topLeft.x())
                             .arg(topLeft.y())
                             .arg(widget->width())
                             .arg(widget->height()));
        // A panorama also tells what it shows: centre and width in Hz.
        if (auto* panorama = qobject_cast<Panorama*>(widget)) {
            TestSeam::report(QStringLiteral("pan %1 %2 %3 %4")
                                 .arg(name)
                                 .arg(panorama->centerFreq(), 0, 'f', 1)
                                 .arg(panorama->sampleRate(), 0, 'f', 1)
                                 .arg(double(panorama->zoomScale().value), 0, 'f', 3));
        }
    }
}
