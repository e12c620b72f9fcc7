#pragma once

#include "ContractGlobal.h"

#include <QObject>
#include <QString>
#include <QVariant>

class QLayout;
class QSettings;
class DeviceManagerAbstract;

// A CAT plug-in: answers an outside program's commands on a serial port,
// one channel per transceiver, and talks to the program over the command bus
// (sCommand out, setCommand in).
class TARVOS_CONTRACT_EXPORT CatAbstract : public QObject
{
    Q_OBJECT
public:
    explicit CatAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~CatAbstract() override;

    virtual QString name() { return QStringLiteral("No name"); }
    // Puts the plug-in's options into the layout; debug and administrator flags.
    virtual bool init(QLayout* layout, bool debug, bool admin)
    {
        Q_UNUSED(layout) Q_UNUSED(debug) Q_UNUSED(admin)
        return false;
    }
    virtual void deinit() {}
    virtual void retranslate() {}
    virtual void writeSettings(QSettings* settings) = 0;
    virtual void readSettings(QSettings* settings) = 0;
    virtual void writeProfile(QSettings* settings) { Q_UNUSED(settings) }
    virtual void readProfile(QSettings* settings) { Q_UNUSED(settings) }
    virtual void setManager(DeviceManagerAbstract* manager) { Q_UNUSED(manager) }

public slots:
    // A command-bus message from the program.
    virtual void setCommand(QVariant cmd) = 0;
    // The number of transceivers.
    virtual void setChannels(uint receivers) { Q_UNUSED(receivers) }

signals:
    void sCommand(QVariant cmd);
};

Q_DECLARE_INTERFACE(CatAbstract, TARVOS_PLUGIN_IID)
