#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class ManagerLoader;
class Panorama;
class tarvCommand;
class tarvOptions;

// One panorama as its transceiver window holds it, among the real neighbours:
// the main bus object (every message it sends is recorded), the state hub
// made by its loader, the process-wide TCI state and the options dialog.
// Records, as text lines in the order they happen:
//   bus:    "<id> <arg> <arg>..." for every bus message;
//   hub:    "osc <trx> <Hz>", "if <trx> <Hz>", "filter <trx> <low> <high>";
//   tci:    "dds <trx> <Hz>", "if <trx> <ch> <Hz>", "vfo <trx> <ch> <Hz>",
//           "filter <trx> <low> <high>";
//   own:    the panorama's signals, "vfoA <Hz>", "vfoB <Hz>",
//           "skimmer <trx> <Hz>", "band <low> <high>", "rit <Hz>",
//           "xit <Hz>", "notch <i> <on> <Hz> <width>".
class PanoramaHost : public QObject
{
    Q_OBJECT
public:
    PanoramaHost();
    ~PanoramaHost() override;

    Panorama& pan() { return *m_panorama; }
    tarvOptions& options() { return *m_options; }
    void clear();

    QStringList bus;
    QStringList hub;
    QStringList tci;
    QStringList own;

private:
    std::unique_ptr<tarvCommand> m_bus;
    std::unique_ptr<ManagerLoader> m_loader;
    std::unique_ptr<tarvOptions> m_options;
    Panorama* m_panorama = nullptr;
    QList<QMetaObject::Connection> m_tciConnections;
};
