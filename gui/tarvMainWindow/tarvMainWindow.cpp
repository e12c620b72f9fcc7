#include "tarvMainWindow.h"

#include "AmateurRegion.h"
#include "AppIdentity.h"
#include "Bridge.h"
#include "AudioServer.h"
#include "CatLoader.h"
#include "CheckedConnect.h"
#include "Common.h"
#include "CwKeyControl.h"
#include "DeviceControl.h"
#include "DeviceAbstract.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "IQRecorderConfigure.h"
#include "IqRecorder.h"
#include "IqRecorderOption.h"
#include "LineOutManager.h"
#include "LineOutManagerOptions.h"
#include "IqServer.h"
#include "ManagerLanguages.h"
#include "NfmSync.h"
#include "ManagerLoader.h"
#include "PluginLoader.h"
#include "PultexLoader.h"
#include "QtWait.h"
#include "SensorsControl.h"
#include "SettingsBackup.h"
#include "Tarvos2.h"
#include "TarvWarning.h"
#include "TciManager.h"
#include "TciSettings.h"
#include "TciTrxState.h"
#include "TestSeam.h"
#include "SkimmerControl.h"
#include "EqualizerProfileManager.h"
#include "TxProcProfileManager.h"
#include "SoundOut.h"
#include "SoundOutOptions.h"
#include "SpotServer.h"
#include "TciTrxState.h"
#include "VacManager.h"
#include "tarvCommand.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

tarvMainWindow::tarvMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("%1 %2").arg(Common::applicationName, AppIdentity::applicationVersion));
    // The audio routes' message boxes take these as parents; the cable
    // channels are built by the device plug-in, so both come first.
    qApp->setProperty("AppMainWindow", QVariant::fromValue(reinterpret_cast<qulonglong>(this)));
    m_options = new QDialog(nullptr);
    m_options->setObjectName(QStringLiteral("OptionsDialog"));
    qApp->setProperty("AppMainOptions", QVariant::fromValue(reinterpret_cast<qulonglong>(m_options)));
    qRegisterMetaType<NfmSync::CtcssTone>("NfmSync::CtcssTone");
    NfmSync::instance();
    AmateurRegion::instance()->init();

    IqServer::instance()->open();
    AudioServer::instance()->open();
    createCommand();
    initArguments(Tarvos2::args());
    createObjects();
    m_managerLoader = new ManagerLoader(nullptr);
    // The device plug-in takes the sensor hub from the state hub when it is
    // bound, and writes its readings there.
    m_managerLoader->getManager()->m_sensors = SensorsControl::instance();
    initDevice();
    createCentralWidget();
    createOptions();
    connectObjects();

    // The hub is complete: the plug-ins get it, and the CW key distributor
    // once more (through the pairing it reaches every panel).
    DeviceManagerAbstract* hub = m_managerLoader->getManager();
    connectTciState(hub);
    m_pultexLoader->setDevManager(hub);
    m_catLoader->setManager(hub);
    if (tarvCommand* cat = catBus())
        cat->setCWKeyObject(CwKeyControl::instance());
    m_pultexLoader->getCmd()->setCWKeyObject(CwKeyControl::instance());
    if (!m_deviceControl->deviceList().isEmpty())
        CwKeyControl::instance()->attchDriver(m_deviceControl->deviceList().first());

    m_skimmer = new SkimmerControl(this);
    m_deviceControl->setSkimmerControl(m_skimmer);
    // The saved device becomes current before the settings are read, so that
    // they are read from its group.
    m_deviceControl->setDevice(m_currentDevice);
    readSettings();
    // The device plug-in reads the IQ folder and format from the bridge.
    IQRecorderConfigure& iqConfig = Bridge::instance()->iqRecorder();
    iqConfig.path = IqRecorder::instance()->path();
    iqConfig.setFormat(IqRecorder::instance()->format());
    m_deviceControl->emitInitSignals();
}

tarvMainWindow::~tarvMainWindow()
{
    // Panels first, then the devices (the CW key distributor lets go of the
    // first one before), then the CAT and panel hosts; the hub they all
    // point at goes after them.
    m_pultexLoader->deinit();
    CwKeyControl::instance()->deattchDriver();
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
                          static_cast<QWidget*>(IqRecorder::instance()->options())}) {
        if (page)
            page->setParent(nullptr);
    }
    qApp->setProperty("AppMainOptions", QVariant());
    delete m_options;
    m_options = nullptr;
    delete m_managerLoader;
    m_managerLoader = nullptr;
    // The manager plug-in's page, when the plug-in left it behind.
    delete m_managerPage.data();
    delete m_cmd;
    m_cmd = nullptr;

    // The new-style plug-ins are finalised and their root objects deleted;
    // their libraries stay loaded.
    PluginLoader::instance()->finalize();
    PluginLoader::instance()->unload();
    qApp->setProperty("AppMainWindow", QVariant());
}

void tarvMainWindow::createCommand()
{
    delete m_cmd;
    m_cmd = new tarvCommand(false, false, nullptr);
    m_cmd->setObjectName(QStringLiteral("MainWindowCommand"));
    m_cmd->setCwKeyControl(CwKeyControl::instance());
}

void tarvMainWindow::createObjects()
{
    m_catLoader = new CatLoader(false, false, nullptr);
    m_pultexLoader = new PultexLoader(false, false, nullptr);
    if (tarvCommand* cat = catBus())
        cat->setCWKeyObject(CwKeyControl::instance());
    m_pultexLoader->getCmd()->setCWKeyObject(CwKeyControl::instance());
    IqRecorder* iq = IqRecorder::instance();
    IQRecorderConfigure* iqConfig = &Bridge::instance()->iqRecorder();
    connect(iq, &IqRecorder::pathChanged, iqConfig, &IQRecorderConfigure::setPath);
    connect(iq, &IqRecorder::formathChanged, iqConfig, &IQRecorderConfigure::setFormat);
}

void tarvMainWindow::initDevice()
{
    m_deviceControl = new DeviceControl(Tarvos2::debug(), Tarvos2::root() && Tarvos2::validPassword(),
                                        m_managerLoader, nullptr);
    QSettings settings(Common::settingsPath() + QStringLiteral("/options.ini"), QSettings::IniFormat);
    bool ok = false;
    int device = settings.value(QStringLiteral("Devices/currentDevice"), 0).toInt(&ok);
    if (!ok || device < 0 || device >= m_deviceControl->devices().size())
        device = 0;
    m_currentDevice = device;
}

void tarvMainWindow::connectObjects()
{
    CHECKED_CONNECT(m_cmd, SIGNAL(sCommand(QVariant)), m_deviceControl, SLOT(setCmd(QVariant)));
    CHECKED_CONNECT(m_deviceControl, SIGNAL(cmd(QVariant)), m_cmd, SLOT(setCommand(QVariant)));
    if (tarvCommand* cat = catBus()) {
        CHECKED_CONNECT(cat, SIGNAL(sTrxMode(uint,uint,bool)), m_cmd, SLOT(trxMode(uint,uint,bool)));
        CHECKED_CONNECT(cat, SIGNAL(sTonMode(uint,uint,bool)), m_cmd, SLOT(tonMode(uint,uint,bool)));
        CHECKED_CONNECT(cat, SIGNAL(sCwKey(uint,uint,bool)), this, SLOT(setCwKey(uint,uint,bool)),
                        Qt::DirectConnection);
    }
    tarvCommand* panels = m_pultexLoader->getCmd();
    CHECKED_CONNECT(panels, SIGNAL(sTrxMode(uint,uint,bool)), m_cmd, SLOT(trxMode(uint,uint,bool)));
    CHECKED_CONNECT(panels, SIGNAL(sTonMode(uint,uint,bool)), m_cmd, SLOT(tonMode(uint,uint,bool)));
    CHECKED_CONNECT(panels, SIGNAL(sTxKeyer(uint,uint,bool,bool)), m_cmd, SLOT(txKeyer(uint,uint,bool,bool)));

    CHECKED_CONNECT(m_deviceControl, SIGNAL(stop(bool)), this, SLOT(deviceStopped(bool)));
    CHECKED_CONNECT(m_deviceControl, SIGNAL(changedDevice(DeviceFunctionsAbstract*)), this,
                    SLOT(deviceChanged(DeviceFunctionsAbstract*)));
    CHECKED_CONNECT(m_cmd, SIGNAL(sClose()), this, SLOT(deviceClosed()));
    // The IQ streams convert from the rate the device really writes.
    for (DeviceAbstract* device : m_deviceControl->deviceList()) {
        connect(device, &DeviceAbstract::changedSampleRate, this, [this, device](double) {
            DeviceFunctionsAbstract* functions = device->getAvalibleFunctions();
            if (functions && m_deviceControl->deviceList().value(m_deviceControl->currentDevice()) == device)
                TciManager::instance().trxState().setSampleRate(functions->getCurrentPanSampleRateRX());
        });
    }
}

void tarvMainWindow::connectTciState(DeviceManagerAbstract* hub)
{
    Kestrova::TciTrxState& state = TciManager::instance().trxState();
    // Both requests may come from the TCI server thread; the window is only
    // touched on its own.
    connect(&state, &Kestrova::TciTrxState::activateMainWindow, this, [this] { activateWindow(); });
    connect(&state, &Kestrova::TciTrxState::clearAllSpots, this, [] { SpotServer::instance()->clear(); });
    if (!hub)
        return;
    connect(&state, &Kestrova::TciTrxState::pultexSwitchRxChanged, hub, &DeviceManagerAbstract::setPultexSwitchRx);
    connect(&state, &Kestrova::TciTrxState::pultexSwitchChannelChanged, hub,
            &DeviceManagerAbstract::setPultexSwitchChannel);
    connect(hub, &DeviceManagerAbstract::pultexSwitchRxChanged, &state, &Kestrova::TciTrxState::setPultexSwitchRx);
    connect(hub, &DeviceManagerAbstract::pultexSwitchChannelChanged, &state,
            &Kestrova::TciTrxState::setPultexSwitchChannel);
    const DeviceManagerAbstract::PultexState first =
        hub->m_pultexStates.isEmpty() ? DeviceManagerAbstract::PultexState() : hub->m_pultexStates.first();
    state.setPultexSwitchRx(0, first.rx);
    state.setPultexSwitchChannel(0, first.channel);
}

void tarvMainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange)
        TciManager::instance().trxState().setAppFocus(isActiveWindow());
    QMainWindow::changeEvent(event);
}

void tarvMainWindow::createCentralWidget()
{
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    m_power = new QPushButton(tr("Power"), central);
    m_power->setObjectName(QStringLiteral("tarvMainWindow::PowerButton"));
    m_power->setCheckable(true);
    m_power->setEnabled(!m_deviceControl->deviceList().isEmpty());
    m_optionsButton = new QPushButton(tr("Options"), central);
    m_optionsButton->setObjectName(QStringLiteral("tarvMainWindow::OptionsButton"));
    m_status = new QLabel(central);
    m_status->setObjectName(QStringLiteral("tarvMainWindow::Status"));
    layout->addWidget(m_power);
    layout->addWidget(m_optionsButton);
    layout->addWidget(m_status, 1);
    setCentralWidget(central);
    connect(m_power, &QPushButton::toggled, this, &tarvMainWindow::setPower);
    releasePower();
}

void tarvMainWindow::createOptions()
{
    m_options->setWindowTitle(tr("Options"));
    auto* layout = new QVBoxLayout(m_options);
    m_optionPages = new QTabWidget(m_options);
    m_optionPages->addTab(m_deviceControl, tr("Device"));
    m_optionPages->addTab(m_catLoader, tr("CAT"));
    m_optionPages->addTab(m_pultexLoader, tr("Control panels"));
    m_managerPage = m_managerLoader->getGui();
    if (m_managerPage)
        m_optionPages->addTab(m_managerPage, tr("Manager"));
    m_optionPages->addTab(SoundOut::instance()->options(), tr("Sound card"));
    m_optionPages->addTab(VacManager::instance()->options(), tr("VAC"));
    m_optionPages->addTab(IqRecorder::instance()->options(), tr("IQ Recorder"));
    SoundOut::instance()->options()->setLineOutOptions(LineOutManager::instance()->options());
    statusBar()->addPermanentWidget(SoundOut::instance()->statusBarWidget());
    statusBar()->addPermanentWidget(SensorsControl::instance()->widget());
    layout->addWidget(m_optionPages);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, m_options);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, m_options, &QDialog::hide);
    connect(m_optionsButton, &QPushButton::clicked, m_options, &QDialog::show);
}

tarvCommand* tarvMainWindow::catBus() const
{
    return m_catLoader && !m_catLoader->plugins().isEmpty() ? m_catLoader->getCmd() : nullptr;
}

tarvCommand* tarvMainWindow::command() const
{
    return m_cmd;
}

DeviceControl* tarvMainWindow::deviceControl() const
{
    return m_deviceControl;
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

QDialog* tarvMainWindow::optionsDialog() const
{
    return m_options;
}

void tarvMainWindow::setPower(bool on)
{
    if (on) {
        m_deviceControl->setLock(true);
        m_cmd->open();
        // A failed open has already released the button; nothing is started.
        if (!m_power->isChecked())
            return;
        m_cmd->start();
        if (m_power->isChecked()) {
            m_status->setText(tr("%1: on").arg(m_deviceControl->currentDeviceName()));
            // The CAT channels answer PS from this.
            if (tarvCommand* cat = catBus())
                cat->start(true);
        }
    } else {
        m_cmd->stop();
        m_cmd->close();
        m_deviceControl->setLock(false);
        QTimer::singleShot(100, m_deviceControl, &DeviceControl::setUnlock);
        releasePower();
    }
}

void tarvMainWindow::setCwKey(uint transmitter, uint source, bool state)
{
    CwKeyControl::instance()->setKey(transmitter, source, state);
}

void tarvMainWindow::deviceStopped(bool state)
{
    if (state)
        return;
    // The device failed to open or start: the button is released without
    // sending anything more to it.
    releasePower();
    m_deviceControl->setUnlock();
    m_status->setText(tr("%1: failed to start").arg(m_deviceControl->currentDeviceName()));
}

void tarvMainWindow::deviceClosed()
{
    releasePower();
    m_deviceControl->setUnlock();
}

void tarvMainWindow::deviceChanged(DeviceFunctionsAbstract* functions)
{
    Q_UNUSED(functions)
    const int index = m_deviceControl->currentDevice();
    if (index < 0 || index == m_currentDevice || !m_power)
        return;
    // The old device's settings are saved in its group, the new one's read
    // from its own.
    writeSettings();
    m_currentDevice = index;
    // Key events go to the device that is current now.
    CwKeyControl::instance()->attchDriver(m_deviceControl->deviceList().value(index));
    QSettings settings(SettingsBackup::instance()->readFile(), QSettings::IniFormat);
    readComponents(settings);
    releasePower();
}

void tarvMainWindow::releasePower()
{
    if (!m_power)
        return;
    const QSignalBlocker blocker(m_power);
    m_power->setChecked(false);
    if (tarvCommand* cat = catBus())
        cat->start(false);
    const QString name = m_deviceControl->currentDeviceName();
    m_status->setText(name.isEmpty() ? tr("No device") : tr("%1: off").arg(name));
}

QString tarvMainWindow::deviceGroup() const
{
    const QStringList devices = m_deviceControl ? m_deviceControl->devices() : QStringList();
    return m_currentDevice >= 0 && m_currentDevice < devices.size() ? devices.at(m_currentDevice) : QString();
}

void tarvMainWindow::readComponents(QSettings& settings)
{
    const QString group = deviceGroup();
    if (!group.isEmpty()) {
        settings.beginGroup(group);
        settings.beginGroup(QStringLiteral("MainWindow"));
        const QByteArray geometry = settings.value(QStringLiteral("geometry")).toByteArray();
        if (!geometry.isEmpty())
            restoreGeometry(geometry);
        settings.endGroup();
        m_deviceControl->readSettings(&settings);
        m_catLoader->readSettings(&settings);
        settings.endGroup();
    }
    if (DeviceFunctionsAbstract* functions = m_deviceControl->deviceSupport()) {
        // The stream servers serve the device's receivers; the IQ streams
        // start from its receive rate.
        IqServer::instance()->setReceivers(functions->rxMaxChannel());
        AudioServer::instance()->setReceivers(functions->rxMaxChannel());
        TciManager::instance().trxState().setSampleRate(functions->getCurrentPanSampleRateRX());
    }
    m_pultexLoader->readSettings(&settings);
    SoundOut::instance()->restoreState(settings);
    VacManager::instance()->restoreState(settings);
    LineOutManager::instance()->restoreState(settings);
    IqRecorder::instance()->readSettings(&settings);
}

void tarvMainWindow::writeComponents(QSettings& settings)
{
    const QString group = deviceGroup();
    if (!group.isEmpty()) {
        settings.beginGroup(group);
        settings.beginGroup(QStringLiteral("MainWindow"));
        settings.setValue(QStringLiteral("currentDevice"), m_currentDevice);
        settings.setValue(QStringLiteral("geometry"), saveGeometry());
        settings.endGroup();
        m_deviceControl->writeSettings(&settings);
        m_catLoader->writeSettings(&settings);
        settings.endGroup();
    }
    m_pultexLoader->writeSettings(&settings);
    SoundOut::instance()->saveState(settings);
    VacManager::instance()->saveState(settings);
    LineOutManager::instance()->saveState(settings);
    IqRecorder::instance()->writeSettings(&settings);
    TciManager::instance().writeSettings(&settings);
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

QString tarvMainWindow::settingsFileName() const
{
    return m_settingsName.isEmpty() ? QStringLiteral("options.ini") : m_settingsName;
}

void tarvMainWindow::readSettings()
{
    SettingsBackup* backup = SettingsBackup::instance();
    backup->setSettingsFile(Common::settingsPath() + "/" + settingsFileName());
    QString reason;
    if (!backup->init(&reason))
        tellSaveFailure(reason);

    QSettings settings(backup->readFile(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        TARV_WARNING() << " Failed to read " << backup->readFile();
    readComponents(settings);
    // The TCI group is the program's, not a device's; with "enable" set the
    // server starts a little after this.
    TciManager::instance().readSettings(&settings);
}

bool tarvMainWindow::writeSettings()
{
    QString reason;
    const bool saved = SettingsBackup::instance()->save(
        [this](QSettings& settings) {
            settings.beginGroup(QStringLiteral("Devices"));
            settings.setValue(QStringLiteral("currentDevice"), m_currentDevice);
            settings.endGroup();
            writeComponents(settings);
        },
        &reason);
    if (!saved)
        tellSaveFailure(reason);
    return saved;
}

void tarvMainWindow::applySettings()
{
    if (!writeSettings())
        return;
    SettingsBackup* backup = SettingsBackup::instance();
    QString reason;
    if (backup->checkBecup() && !backup->moveBecupToOriginal(&reason))
        tellSaveFailure(reason);
}

void tarvMainWindow::changedDefaultSettings()
{
    using namespace std::chrono_literals;
    if (m_power)
        m_power->setChecked(false);
    Qt::qWait(200ms);
    for (const QString& file : SettingsBackup::instance()->allFiles())
        QFile::remove(file);
    Qt::qWait(200ms);
    readSettings();
}

void tarvMainWindow::tellSaveFailure(const QString& reason)
{
    // Once a run: a full disk would otherwise bring the box back at every save.
    if (m_saveFailureTold)
        return;
    m_saveFailureTold = true;
    showMessage(tr("Failed to save the settings: %1").arg(reason));
}

void tarvMainWindow::showMessage(const QString& text)
{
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

void tarvMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_pendingMessages.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            const QStringList messages = std::exchange(m_pendingMessages, {});
            for (const QString& text : messages)
                showMessage(text);
        });
    }
}

void tarvMainWindow::endOsSession(QSessionManager&)
{
    close();
}

void tarvMainWindow::closeEvent(QCloseEvent* event)
{
    // A powered device is stopped and closed before the program goes.
    if (m_power && m_power->isChecked())
        m_power->setChecked(false);
    ManagerLanguages::instance()->writeSettings();
    writeSettings();
    // The transmit profile stores keep what the panels changed.
    EqualizerProfileManager::instance()->writeSettings();
    TxProcProfileManager::instance()->writeSettings();
    // The audio routes' streams end before the program (and PortAudio) does.
    SoundOut::instance()->terminate();
    VacManager::instance()->closeAll();
    LineOutManager::instance()->closeAll();
    // The TCI server stops with the window (after "enable" is saved).
    TciManager::instance().settings()->close();
    IqServer::instance()->close();
    AudioServer::instance()->close();
    SensorsControl::instance()->stop();
    event->accept();
}
