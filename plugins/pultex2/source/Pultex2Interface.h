#pragma once

// The second-generation panel plug-in's root, what the control-panel host
// sees: it owns the plug-in's own bus object, creates the panel controller
// when the host hands over the state model, shows the controller's page as
// the tab "Pultex2" in the host's page, relays every message of its bus to
// the host and keeps each controller's options in a group "Pultex2_<n>".
// Messages from the host are not acted on. GUI thread only.

#include "PultexAbstract.h"

#include <QAbstractNativeEventFilter>
#include <QList>

#include <memory>

class BridgeAbstract;
class CwKeyControlAbstract;
class Pultex2Control;
class QTabWidget;
class tarvCommand;

class Pultex2Interface : public PultexAbstract, public QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kestrova.Tarvos2.plugin" FILE "Pultex2Interface.json")
    Q_INTERFACES(PultexAbstract)

public:
    Pultex2Interface();
    ~Pultex2Interface() override;

    QString name() override;
    bool init(BridgeAbstract& bridge, QLayout* layout, bool debug, bool admin) override;
    void deinit() override;
    void writeSettings(QSettings* settings) override;
    void readSettings(QSettings* settings) override;
    void writeProfile(QSettings* settings) override;
    void readProfile(QSettings* settings) override;
    void retranslate() override;
    tarvCommand* getCmd() override;
    void setDevManager(DeviceManagerAbstract* manager) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

    // The controllers, in creation order; the tab widget.
    const QList<Pultex2Control*>& controllers() const { return m_controllers; }
    QTabWidget* tabs() const { return m_tabs; }
    CwKeyControlAbstract* cwKeyControl() const { return m_cwKeyControl; }

public slots:
    void setCommand(QVariant message) override;
    void setChannels(unsigned count) override;
    void deviceChanged();
    void setCwKeyObject(QObject* object);

private:
    BridgeAbstract* m_bridge = nullptr;
    DeviceManagerAbstract* m_devManager = nullptr;
    CwKeyControlAbstract* m_cwKeyControl = nullptr;
    QTabWidget* m_tabs = nullptr;
    std::shared_ptr<tarvCommand> m_bus;
    QList<Pultex2Control*> m_controllers;
    unsigned m_channels = 1;
};
