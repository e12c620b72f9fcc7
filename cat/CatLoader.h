#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

class CatAbstract;
class DeviceManagerAbstract;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QSettings;
class QStackedWidget;
class QVBoxLayout;
class tarvCommand;

// The CAT options page: loads the CAT plug-ins from the folder "cat" of the
// application folder, gives each one a page of its own, and joins the first
// one to the loader's command bus, which the program uses as its end of the
// CAT link.
class CatLoader : public QWidget
{
    Q_OBJECT
public:
    CatLoader(bool debug, bool admin, QWidget* parent = nullptr);
    // Deinitialises every plug-in, then deletes them, then the pages and
    // the bus object. No library is unloaded.
    ~CatLoader() override;

    tarvCommand* getCmd() const;
    int currentDevice() const;
    QStringList devices() const;
    // The loaded plug-ins, in load order.
    const QList<CatAbstract*>& plugins() const;

    void setChannels(uint channels);
    void setManager(DeviceManagerAbstract* manager);
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);
    void retranslate();

public slots:
    // Hands a message to the loader's bus as if a plug-in had sent it.
    void setCmd(QVariant cmd);

private:
    void initGui();
    void load(const QString& path);

    bool m_debug;
    bool m_admin;
    std::unique_ptr<tarvCommand> m_cmd;
    QList<CatAbstract*> m_plugins;
    QComboBox* m_devices = nullptr;
    QLabel* m_label = nullptr;
    QVBoxLayout* m_layoutMain = nullptr;
    QHBoxLayout* m_layoutDevice = nullptr;
    QStackedWidget* m_stack = nullptr;
    DeviceManagerAbstract* m_manager = nullptr;
    QList<QHBoxLayout*> m_pageLayouts;
    QList<QWidget*> m_pages;
};
