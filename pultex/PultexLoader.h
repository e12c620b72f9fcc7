#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>

class DeviceManagerAbstract;
class PultexAbstract;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QSettings;
class QStackedWidget;
class QVBoxLayout;
class tarvCommand;

// The control-panel options page: loads the panel plug-ins from the folder
// "pultex" of the application folder, gives each one a page, and joins every
// one of them to the loader's command bus.
class PultexLoader : public QWidget
{
    Q_OBJECT
public:
    PultexLoader(bool debug, bool admin, QWidget* parent = nullptr);
    // Deinitialises every plug-in, deletes them, then the bus object; the
    // pages go with the stack. No library is unloaded.
    ~PultexLoader() override;

    tarvCommand* getCmd() const;
    int currentDevice() const;
    QStringList devices() const;
    // The loaded plug-ins, in load order.
    const QList<PultexAbstract*>& plugins() const;

    void setChannels(uint channels);
    void setDevManager(DeviceManagerAbstract* manager);
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);
    void retranslate();
    // Calls deinit() of every plug-in (again at destruction).
    void deinit();

private:
    void initGui();
    void load(const QString& path);

    bool m_debug;
    bool m_admin;
    std::unique_ptr<tarvCommand> m_cmd;
    QList<PultexAbstract*> m_plugins;
    QComboBox* m_devices = nullptr;
    QLabel* m_label = nullptr;
    QVBoxLayout* m_layoutMain = nullptr;
    QHBoxLayout* m_layoutDevice = nullptr;
    QStackedWidget* m_stack = nullptr;
    DeviceManagerAbstract* m_manager = nullptr;
};
