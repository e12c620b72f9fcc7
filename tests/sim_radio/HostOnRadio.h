#pragma once

// Joins a device host to the simulated radio the way the program does: the
// radio's stream commands reach its stream peer, the state hub hands the
// plug-in the sensor store and the 1 ms timer while it is being loaded, the
// host sits on the window-side bus, and its page holds the radio's address
// and command port.

#include "DeviceControl.h"
#include "DeviceManagerAbstract.h"
#include "HighResTimer.h"
#include "ManagerLoader.h"
#include "SimRadio.h"
#include "SimStream.h"
#include "TestSensors.h"
#include "tarvCommand.h"

#include <QLineEdit>
#include <QSpinBox>

#include <memory>

inline std::unique_ptr<DeviceControl> hostOnRadio(SimRadioNode& radio, SimStream& stream, ManagerLoader& loader,
                                                  TestSensors& sensors, HighResTimer& timer, tarvCommand& bus,
                                                  quint16 commandPort)
{
    QObject::connect(radio.operator->(), &SimRadio::streamCommand, &stream, &SimStream::onRadioStream,
                     Qt::DirectConnection);
    DeviceManagerAbstract* hub = loader.getManager();
    hub->m_sensors = &sensors;
    hub->m_highResTimer = &timer;
    auto host = std::make_unique<DeviceControl>(false, false, &loader);
    QObject::connect(&bus, &tarvCommand::sCommand, host.get(), &DeviceControl::setCmd);
    QObject::connect(host.get(), &DeviceControl::cmd, &bus, &tarvCommand::setCommand);
    if (auto* address = host->findChild<QLineEdit*>(QStringLiteral("leDevAddr")))
        address->setText(radio.radioAddress().toString());
    if (auto* port = host->findChild<QSpinBox*>(QStringLiteral("sbPort")))
        port->setValue(commandPort);
    host->emitInitSignals();
    return host;
}
