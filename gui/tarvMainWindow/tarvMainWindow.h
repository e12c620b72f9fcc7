#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class CatLoader;
class DeviceControl;
class DeviceFunctionsAbstract;
class DeviceManagerAbstract;
class ManagerLoader;
class PultexLoader;
class QDialog;
class QLabel;
class QPushButton;
class QSessionManager;
class QSettings;
class QTabWidget;
class SkimmerControl;
class tarvCommand;

// The main window. Its construction builds the rest of the program: it takes
// the settings-file argument of the command line, creates the CAT and panel
// loaders, the state hub and the device host, joins its command bus with the
// device host's, and reads every setting through the crash-safe settings
// file; closing it saves them. The power button opens and starts the current
// device (commands 0 and 1) and stops and closes it again.
class tarvMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit tarvMainWindow(QWidget* parent = nullptr);
    // Panels and devices are deinitialised before anything they point at
    // (the state hub, the bridge's services) is deleted, and everything is
    // deleted at once: the window is destroyed after the event loop.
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

    tarvCommand* command() const;
    DeviceControl* deviceControl() const;
    CatLoader* catLoader() const;
    PultexLoader* pultexLoader() const;
    ManagerLoader* managerLoader() const;
    // The options dialog with the device, CAT, control-panel and manager pages.
    QDialog* optionsDialog() const;

public slots:
    // Saves, then makes the saved state the new last good copy.
    void applySettings();
    // Deletes the settings files and reads the defaults.
    void changedDefaultSettings();
    void endOsSession(QSessionManager& manager);
    // Power on: open, then start; power off: stop, then close.
    void setPower(bool on);
    // A CW key event from the CAT link.
    void setCwKey(uint transmitter, uint source, bool state);

protected:
    // A change of activation tells the shared TCI state whether the window
    // is the active one.
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void deviceStopped(bool state);
    void deviceClosed();
    void deviceChanged(DeviceFunctionsAbstract* functions);

private:
    void createCommand();
    void createObjects();
    void initDevice();
    void connectObjects();
    // The shared TCI state's requests (raise the window, clear the spots)
    // and its control-panel switches, kept in step with the hub's.
    void connectTciState(DeviceManagerAbstract* hub);
    void createOptions();
    void createCentralWidget();
    // The CAT loader's bus, or null when no CAT plug-in is bound: then
    // nothing is joined to or sent over the CAT link.
    tarvCommand* catBus() const;
    // The settings of the components, read from or written to the open file.
    void readComponents(QSettings& settings);
    void writeComponents(QSettings& settings);
    // The name of the group the device settings live in; empty without device.
    QString deviceGroup() const;
    void releasePower();
    // "options.ini" or the name from the arguments.
    QString settingsFileName() const;
    void tellSaveFailure(const QString& reason);
    // A warning box on this window (printed instead through the test seam);
    // messages before the window is shown wait for it.
    void showMessage(const QString& text);

    QString m_settingsName;
    QStringList m_pendingMessages;
    bool m_saveFailureTold = false;
    // Index of the device the window holds in the device host's list.
    int m_currentDevice = 0;
    tarvCommand* m_cmd = nullptr;
    CatLoader* m_catLoader = nullptr;
    PultexLoader* m_pultexLoader = nullptr;
    ManagerLoader* m_managerLoader = nullptr;
    DeviceControl* m_deviceControl = nullptr;
    SkimmerControl* m_skimmer = nullptr;
    QDialog* m_options = nullptr;
    QTabWidget* m_optionPages = nullptr;
    QPointer<QWidget> m_managerPage;
    QPushButton* m_power = nullptr;
    QPushButton* m_optionsButton = nullptr;
    QLabel* m_status = nullptr;
};
