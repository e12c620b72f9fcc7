#pragma once

#include "ContractGlobal.h"

#include <QObject>
#include <QString>
#include <QVariant>

class QLayout;
class QSettings;
class BridgeAbstract;
class DeviceManagerAbstract;
class tarvCommand;

// A control-panel plug-in: buttons, knobs and LEDs of a USB panel, joined to
// the program through its own command-bus object.
class TARVOS_CONTRACT_EXPORT PultexAbstract : public QObject
{
    Q_OBJECT
public:
    explicit PultexAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~PultexAbstract() override;

    virtual QString name() { return QStringLiteral("No name"); }
    // Puts the plug-in's options into the layout; debug and administrator flags.
    virtual bool init(BridgeAbstract& bridge, QLayout* layout, bool debug, bool admin)
    {
        Q_UNUSED(bridge) Q_UNUSED(layout) Q_UNUSED(debug) Q_UNUSED(admin)
        return false;
    }
    virtual void deinit() {}
    virtual void writeSettings(QSettings* settings) = 0;
    virtual void readSettings(QSettings* settings) = 0;
    virtual void writeProfile(QSettings* settings) { Q_UNUSED(settings) }
    virtual void readProfile(QSettings* settings) { Q_UNUSED(settings) }
    virtual void retranslate() {}
    // The plug-in's own bus object, which the loader joins with its bus.
    virtual tarvCommand* getCmd() = 0;
    virtual void setDevManager(DeviceManagerAbstract* manager) { Q_UNUSED(manager) }

public slots:
    virtual void setCommand(QVariant string) = 0;
    // The number of transceivers.
    virtual void setChannels(uint value) { Q_UNUSED(value) }

signals:
    void sCommand(QVariant);
};

Q_DECLARE_INTERFACE(PultexAbstract, TARVOS_PLUGIN_IID)
