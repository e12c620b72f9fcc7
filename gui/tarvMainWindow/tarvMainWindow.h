#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

class QSessionManager;

// The main window. Its construction builds the rest of the program: it takes
// the settings-file argument of the command line and reads every setting
// through the crash-safe settings file; closing it saves them.
class tarvMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit tarvMainWindow(QWidget* parent = nullptr);
    ~tarvMainWindow() override;

    // The first argument ending in ".ini" names the settings file inside the
    // settings folder (created empty when missing). A name with a path
    // separator or ".." is refused, so no file outside the folder is used.
    void initArguments(const QStringList& arguments);
    // The settings file name taken from the arguments; empty for the default.
    QString settingsName() const;

    void readSettings();
    void writeSettings();

public slots:
    // Saves, then makes the saved state the new last good copy.
    void applySettings();
    // Deletes the settings files and reads the defaults.
    void changedDefaultSettings();
    void endOsSession(QSessionManager& manager);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_settingsName;
    // Index of the device the window holds in the device host's list.
    int m_currentDevice = 0;
};
