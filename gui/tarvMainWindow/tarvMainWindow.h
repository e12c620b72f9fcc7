#pragma once

#include "ProfileAbstract.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

class About;
class AtuControlVX;
class CatLoader;
class CwWarning;
class DeviceControl;
class DeviceFunctionsAbstract;
class DeviceManagerAbstract;
class EiBiControl;
class Futures;
class ManagerLoader;
class MediatorMainWindowSize;
class MediatorTxControls;
class ProfileManager;
class PultexLoader;
class QAction;
class QActionGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSessionManager;
class QSettings;
class QSplitter;
class QVBoxLayout;
class QWidgetAction;
class SkimmerControl;
class TarvDockWidget;
class TarvSlider;
class VolumeMenu;
class tarvBandScope;
class tarvCommand;
class tarvOptions;
class tarvReceiverWindow;

// The main window. Its construction builds the rest of the program: the CAT
// and panel loaders, the state hub, the options dialog, the band scope and
// memory docks, the device host with the device chosen last time, and reads
// every setting through the crash-safe settings file; closing it powers the
// radio off, saves everything and shuts the services down in order.
//
// "ButtonPower" is the radio's one switch: its toggle runs the power-on
// sequence (open, start, then the window's whole state over the bus) or the
// power-off sequence (stop, close). The tool bar carries the preamplifier,
// PA, sound-card, memory, volume and monitor controls, whose handlers keep
// the device, the state hub and (for the preamplifier) the CAT link in step.
//
// User profiles are INI files in the folder "profiles" of the settings folder;
// the window is the profile menu's client.
class tarvMainWindow : public QMainWindow, public ProfileAbstract
{
    Q_OBJECT
public:
    explicit tarvMainWindow(QWidget* parent = nullptr);
    // Panels and devices are deinitialised before anything they point at is
    // deleted; the options dialog deletes its pages with itself.
    ~tarvMainWindow() override;

    // The first argument ending in ".ini" names the settings file inside the
    // settings folder (created empty when missing). Refused, with a warning
    // in the log and a message box: a name with a path separator or ".." (no
    // file outside the folder is used), the name of a file the program keeps
    // its own data in (SettingsBackup::reservedNames()) and a name too long
    // for the files derived from it.
    void initArguments(const QStringList& arguments);
    // The settings file name taken from the arguments; empty for the default.
    QString settingsName() const;

    // Reading applies the start rule of the crash-safe settings file; a
    // failed copy or save is told to the user once a run ("Failed to save the
    // settings: <reason>") and leaves the files as they were.
    void readSettings();
    bool writeSettings();
    // Fits the window to the device and reads its settings; `save` writes
    // the settings of the device that was current until now first. Null
    // changes nothing.
    void loadSettings(DeviceFunctionsAbstract* functions, bool save);
    // Makes the transceiver windows match the device's receiver count and
    // links each of them once to the band scope, the memory panel, the CAT
    // and panel buses and this window. Null changes nothing.
    void initReceivers(DeviceFunctionsAbstract* functions);
    // Position i holds the window of transceiver i.
    const QList<tarvReceiverWindow*>& receiverWindows() const;

    tarvCommand* command() const;
    DeviceControl* deviceControl() const;
    // The CW-Skimmer link, joined to the device host's bus object.
    SkimmerControl* skimmerControl() const;
    CatLoader* catLoader() const;
    PultexLoader* pultexLoader() const;
    ManagerLoader* managerLoader() const;
    tarvOptions* optionsDialog() const;
    tarvBandScope* bandScope() const;
    ProfileManager* profileManager() const;
    // The two mediators the window feeds and follows.
    MediatorMainWindowSize* sizeMediator() const;
    MediatorTxControls* txControlsMediator() const;

    // ProfileAbstract: files settings folder + "/profiles/" + name + ".prfl".
    // A name that is not usable as one file name (ProfileManager::isValidName)
    // touches no file.
    QStringList list() override;
    void addProfile(QString name) override;
    void removeProfile(QString name) override;
    void selectProfile(QString name) override;
    void updateProfile(QString name) override;
    void writeProfile(const QString& name);
    void readProfile(const QString& name);
    // The profile file of `name`; empty when the name is refused.
    static QString profilePath(const QString& name);

    // The status line's processor load text for `load` percent.
    static QString cpuText(double load);

public slots:
    // Saves, then makes the saved state the new last good copy when the
    // live file's checksum matches.
    void applySettings();
    // Deletes the settings files and reads the defaults.
    void changedDefaultSettings();
    void endOsSession(QSessionManager& manager);

    // Power cycle.
    void changetPower(bool on);
    void tarvStart(quint32 transceiver, bool on);
    void setClose();
    void autoStart();
    void onRxSpectrum(uint receiver);
    void onTxSpectrum(uint transmitter);
    void onBsSpectrum();
    void reinitGui(DeviceFunctionsAbstract* functions);

    // Tool bar.
    void showOptions();
    void showAbout();
    void switchShowMemoryPanel();
    void switchShowBandScope();
    void dockLocationChanged(Qt::DockWidgetArea area);
    void onPreampList(const QStringList& names, int index);
    void onRemoteDeviceChanged(bool present);
    void retranslate();

    // Status bar, title, geometry.
    void setServerStatus(int status);
    void setTitleText(const QString& text);
    void onShowCurrentProfile(bool);
    void updateSize(const QSize& size);
    void onVisibleVolumeControls(bool visible);
    void onVisibleMonitorControls(bool visible);
    void on4K(bool on);
    void fullscreen(bool on);
    void switchFullScreenMode();
    void changedStaysOnTop(bool on);
    void switchGui(bool on);
    void onProfileChanged();

    // Second receiver and band scope switch.
    void setEnableRx2(bool on);
    void changedViewModeRx2(QAction* action);
    void changedViewModeRx2(bool on);
    void closeRx2();
    void switchShowRx2();
    // The receivers' splitter across or down, as the view asked for and the
    // screen has room for.
    void placeReceivers();
    // The second receiver in a window of its own: shown, sized and placed.
    void showRx2Window();
    void onRx2Avalible(bool available);
    void onSwitchRx2Enable();
    // "BS" switched: the dock shows or hides and the band scope's settings
    // (enable, centre, decimation) go to the device; joined by the settings
    // load only for a device with a band scope.
    void setEnableBandScope(bool on);
    // "BS" switched: the hub's band-scope flag follows.
    void onBandScope(bool on);
    void setBandScopeSw();
    // Step to the next transmit or receive antenna of the set VFO A of
    // transceiver 0 is in (VHF from 80 MHz up), wrapping after the last.
    void onIncreaseTxAnt();
    void onIncreaseRxAnt();
    void updateGuiControls();

    // Control handlers.
    void changedPreamp(QAction* action);
    void changedPreamp();
    void changedPreamp(int index);
    void setPreampFromManager(uint index);
    void panelPreampUp();
    void panelPreampDown();
    void setFromCatAttAmp(uint transceiver, bool att, bool amp);
    void onPreampValue(int value);
    void onDeltaPreamp(int delta);
    void changeVolume(int dB);
    void enterVolume();
    void leaeveVolume();
    void setMute(bool mute);
    void addMainVolume(int steps);
    void addMainVolume(uint transceiver, int steps);
    void setMainVolumeFromManager(double dB);
    void setMainMuteFromManager(bool mute);
    void changedMonEnable(bool on);
    void changeMon(int value);
    void enterMon();
    void leaeveMon();
    void addMonVolume(int steps);
    void seMonVolumeFromManager(double share);
    void setMonFromManager(bool on);
    void changedMonEnableInSsbForVac(bool on);
    void changedMonEnableInSsbForVoiceRecorder(bool on);
    void changedPA(bool on);
    void setPaFromManager(bool on);
    void panelPA(uint);
    void panelPower();
    void switchPower();
    void setFanEnable(bool on);
    void setRxHfSw(uint index);
    void setTxHfSw(uint index);
    void setRxVhfSw(uint index);
    void setTxVhfSw(uint index);
    void setRxHfSw(int index);
    void setTxHfSw(int index);
    void setRxVhfSw(int index);
    void setTxVhfSw(int index);
    void rxAntSwitch(uint index);
    void txAntSwitch(uint index);
    void panelRxAntSwitch();
    // A CW key event from the CAT link (direct connection: any thread).
    void setCwKey(uint transmitter, uint source, bool state);
    void onCwDashDot(uint transceiver, bool dash, bool dot);
    void onCwKey(uint transceiver, bool key);
    void onCwWarning(uint);
    void setShowCwWarning(bool on);
    void setSampleRate(double rate);
    void setActiveReceiversFromManager(uint count);
    void updateEiBi();
    void changedQsy(quint32 transceiver, double hz);
    void setSkimmerFreq(quint32 transceiver, double hz);
    void onListStations();

    // ---- Keypad entries (tarvMainWindowHandlers.cpp) ----
    // VFO A or B of the first transceiver window, in Hz.
    void setVfoAFromNumPad(double hz);
    void setVfoBFromNumPad(double hz);
    // ---- end of keypad entries ----

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The power-on and power-off sequences themselves (see changetPower).
    void powerOn();
    void powerOff();
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The room the screen of `w` (else the main window's, else the first
    // screen) leaves for windows: its available geometry.
    QRect screenRoom(const QWidget* w) const;
    // `w` made no larger than that room, and moved into it, frame and all.
    void keepOnScreen(QWidget* w) const;
    // Every window of its own besides the main window (the second
    // receiver's, each floating dock) inside the screen, after its geometry
    // was read.
    void keepWindowsOnScreen() const;
    // The floating docks above the main window (their window manager keeps
    // them there once they are its transients).
    void raiseFloatingDocks();
    // The main window's own: its least width from the room, then its size
    // and place.
    void fitScreen();
    void createObjects();
    void initGui();
    void lyoutObjects();
    void initDevice();
    void connectObjects();
    void connectTciState(DeviceManagerAbstract* hub);
    // The links of the display page's switches, the second-receiver button,
    // the band scope, the antennas, the ATU and the languages with the state
    // hub, the TCI state and the size mediator.
    void connectControls();
    // The menu of every transceiver window's volume menu, one entry
    // "Receiver N" each, made again for each device with two or more.
    void buildReceiversVolumeMenu();
    void initStates();
    // The links of the windows that exist at construction.
    void connectReceivers();
    // Joins the transmit-controls mediator to the windows that exist at
    // construction and to the tool bar's transmit controls, fed from the
    // device, and applies its first outputs.
    void connectTxControls();
    // Makes (or cuts) the links of one window with the band scope and this
    // window; cutting a link that does not exist is harmless.
    void linkReceiver(tarvReceiverWindow* window, bool make);
    // The CAT loader's bus, or null when no CAT plug-in is bound: then
    // nothing is joined to, sent on or asked of the CAT link.
    tarvCommand* catBus() const;
    DeviceManagerAbstract* hub() const;
    DeviceFunctionsAbstract* functions() const;
    // The six steps of a preamplifier change at `index`, as the handlers
    // pick them.
    void applyPreamp(int index, bool check, bool toManager, bool toCat, bool managerFirst);
    int checkedPreamp() const;
    void stepContinuousPreamp();
    void readMainWindow(QSettings& settings);
    void writeMainWindow(QSettings& settings);
    void readComponents(QSettings& settings);
    void writeComponents(QSettings& settings);
    QString deviceGroup() const;
    int windowStateCode();
    QString settingsFileName() const;
    void tellSaveFailure(const QString& reason);
    // A file of the user's (memory channels, profiles) that could not be
    // saved; nothing more is said once the whole settings folder was found
    // unusable at the start.
    void tellFileFailure(const QString& text);
    // A warning box on this window (printed instead through the test seam);
    // messages before the window is shown wait for it.
    void showMessage(const QString& text);
    void showCritical(const QString& text);
    // The test seam TARVOS2_TEST_PRINT_RECT (object names separated by ","):
    // "test seam: rect <name> <x> <y> <width> <height>" in screen pixels, or
    // "rect <name> none" for a hidden one, printed half a second after the
    // window is shown and after every resize, so that a driver can click
    // where a user would.
    void printSeamRects();
    void schedulePrintSeamRects();
    void updateStatusTexts();
    // The status tick stops, and its texts waiting for a panorama frame are
    // dropped.
    void stopStatusTexts();

    // ---- Keys and skimmer link (tarvMainWindowReceivers.cpp) ----
    // The keyboard shortcuts' requests, the panel keys' second-receiver
    // switch both ways, the monitor and volume knobs, the skimmer's retune
    // requests to the hub and the display density to the skimmer's page.
    void connectKeysAndSkimmer();
    // ---- end of keys and skimmer link ----

    QScopedPointer<MediatorMainWindowSize> m_sizeMediator;
    QScopedPointer<MediatorTxControls> m_txMediator;
    QString m_settingsName;
    QStringList m_pendingMessages;
    bool m_saveFailureTold = false;
    // The settings folder cannot take files: said once at the start.
    bool m_settingsNotKept = false;
    // While the close saves: messages wait in m_collectedMessages and are
    // shown as one.
    bool m_collectMessages = false;
    QStringList m_collectedMessages;
    bool m_closing = false;
    // Inside the open and start of a power-on, and whether the device
    // refused one of them there.
    bool m_poweringOn = false;
    bool m_refused = false;
    // The power sequences run one at a time. A request that comes while one
    // runs (a peer's, delivered inside the device's waits for the radio) is
    // kept as the wanted state, the last one winning, and applied once the
    // running sequence has returned; a close asked meanwhile follows it.
    bool m_powerBusy = false;
    bool m_powerWanted = false;
    bool m_powerDeferredTold = false;
    bool m_closeWanted = false;
    bool m_restoreFullScreen = false;
    bool m_gui5 = false;
    int m_viewMode = 0;
    // Index of the device whose group the settings live in; -1 without device.
    int m_currentDevice = -1;
    QMetaObject::Connection m_powerConnection;
    // The status bar's clock and processor load, every statusTickMs while
    // the window is not minimised (with the next panorama frame while one
    // of the window draws).
    static constexpr int statusTickMs = 500;
    QBasicTimer m_statusTimer;

    QScopedPointer<EiBiControl> m_eibi;
    tarvCommand* m_cmd = nullptr;
    CatLoader* m_catLoader = nullptr;
    PultexLoader* m_pultexLoader = nullptr;
    ManagerLoader* m_managerLoader = nullptr;
    DeviceControl* m_deviceControl = nullptr;
    QScopedPointer<SkimmerControl> m_skimmer;
    tarvOptions* m_options = nullptr;
    QPointer<QWidget> m_managerPage;
    // Windows placed with a guessed frame, to be placed again with the real
    // one.
    mutable QList<QPointer<QWidget>> m_awaitingFrame;
    // Looks for their frames while they wait, for frameWaitMs at most.
    mutable QTimer m_frameWait;
    mutable QElapsedTimer m_frameWaitClock;
    static constexpr qint64 frameWaitMs = 10000;
    void placeFramedWindows();
    QPointer<QWidget> m_tciPage;
    tarvBandScope* m_bandScope = nullptr;
    About* m_about = nullptr;
    AtuControlVX* m_atuIndicator = nullptr;
    VolumeMenu* m_volumeMenu = nullptr;
    CwWarning* m_cwWarning = nullptr;
    QSharedPointer<ProfileManager> m_profiles;

    // Tool bar.
    QWidget* m_mainBar = nullptr;
    QHBoxLayout* m_mainBarLayout = nullptr;
    QPushButton* m_power = nullptr;
    QWidget* m_rx2Widget = nullptr;
    QPushButton* m_rx2Enabled = nullptr;
    QPushButton* m_rx2MenuButton = nullptr;
    QMenu* m_rx2Menu = nullptr;
    QActionGroup* m_rx2Group = nullptr;
    QList<QAction*> m_rx2Actions;
    QWidget* m_preampWidget = nullptr;
    QPushButton* m_preampSwitch = nullptr;
    QPushButton* m_preampMenuButton = nullptr;
    QMenu* m_preampMenu = nullptr;
    QActionGroup* m_preampGroup = nullptr;
    QWidgetAction* m_preampSliderAction = nullptr;
    QLabel* m_preampLabel = nullptr;
    TarvSlider* m_preampSlider = nullptr;
    QList<QAction*> m_preampActions;
    QPushButton* m_bandScopeButton = nullptr;
    QPushButton* m_pa = nullptr;
    QPushButton* m_sc = nullptr;
    QPushButton* m_memory = nullptr;
    int m_widthBeforeMemory = 0;
    int memoryPanelWidth() const;
    void updateMinimumWidth();
    QWidget* m_sliders = nullptr;
    QLabel* m_volumeLabel = nullptr;
    TarvSlider* m_volume = nullptr;
    QPushButton* m_mute = nullptr;
    QLabel* m_monitorLabel = nullptr;
    TarvSlider* m_monitor = nullptr;
    QPushButton* m_monitorButton = nullptr;
    QPushButton* m_monitorMenuButton = nullptr;
    QMenu* m_monitorMenu = nullptr;
    QCheckBox* m_monVac = nullptr;
    QCheckBox* m_monVoice = nullptr;
    QCheckBox* m_saveDrive = nullptr;
    QPushButton* m_profilesButton = nullptr;
    QPushButton* m_device = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QPushButton* m_aboutButton = nullptr;
    QPushButton* m_hide = nullptr;
    QPushButton* m_showNormal = nullptr;
    QPushButton* m_closeButton = nullptr;
    QMenu* m_optionsMenu = nullptr;

    // The transceiver windows, by transceiver number; the first window's
    // size when the second one was last shown (-1 x -1 before).
    QList<tarvReceiverWindow*> m_receivers;
    QMenu* m_receiversVolumeMenu = nullptr;
    QList<QAction*> m_receiversVolumeActions;
    QSize m_rx1Size{-1, -1};

    // Inner window.
    QMainWindow* m_items = nullptr;
    QSplitter* m_splitter = nullptr;
    TarvDockWidget* m_dockBandScope = nullptr;
    TarvDockWidget* m_dockMemory = nullptr;
    Qt::DockWidgetArea m_memoryArea = Qt::RightDockWidgetArea;

    // Status bar.
    QLabel* m_windowSize = nullptr;
    QLabel* m_cpuIcon = nullptr;
    QLabel* m_cpu = nullptr;
    QLabel* m_serverIcon = nullptr;
    QLabel* m_fan = nullptr;
    QLabel* m_timeUtc = nullptr;
    QLabel* m_timeLoc = nullptr;

    // --- option pages, style refresh and power meter (wire44a) ---
public:
    // The program-launcher page (options page 6); the dialog owns it.
    Futures* futures() const;
public slots:
    // After a style-sheet change: the preamplifier switch's width, the band
    // scope, the 4K tool bar and every transceiver window's density.
    void onUpdateControls();
    // The device's power report over the bus; the meters take the sensor
    // hub's figures instead, so the value only reaches the smoother's setter.
    void setPowerMeter(quint32 transmitter, quint32 channel, double value);
private:
    Futures* m_futures = nullptr;
    // --- end wire44a ---
};
