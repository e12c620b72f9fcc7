#pragma once

#include <QObject>

class Manager;
class ManagerAbstract;
class DeviceManagerAbstract;
class QWidget;

// Creates and owns the transceiver-state hub, and loads the optional manager
// plug-in from the folder "manager" of the application folder: the first
// file by name whose root object is a manager plug-in is taken and given the
// hub; later files are not looked at.
class ManagerLoader : public QObject
{
    Q_OBJECT
public:
    explicit ManagerLoader(QObject* parent = nullptr);
    // Deletes the hub, then the manager plug-in's root object (its library
    // stays loaded).
    ~ManagerLoader() override;

    DeviceManagerAbstract* getManager() const;
    // The manager plug-in's options page; null without a manager plug-in.
    QWidget* getGui() const;

private:
    void load(const QString& path);

    Manager* m_manager = nullptr;
    ManagerAbstract* m_plugin = nullptr;
};
