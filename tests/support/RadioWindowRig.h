#pragma once

// The simulated radio with its stream, the device host with the built device
// plug-in, and one window of transceiver 0 on the host's bus, joined as the
// main window joins them for a device. The radio is declared first, so it
// outlives the host and the plug-in's last commands are answered. A test
// names the radio's node, its configurations and its bound of waits, and
// adds what it asks of the window or the radio in a rig of its own.
#include "DeviceAbstract.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "HighResTimer.h"
#include "HostOnRadio.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "ModalWatch.h"
#include "Panorama.h"
#include "Scale.h"
#include "SimRadio.h"
#include "SimStream.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "TestSensors.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtTest>

#include <memory>

class RadioWindowRig
{
public:
    struct Setup
    {
        int node = 0;                    // the radio's node on its private link
        SimRadio::Config radio;
        // The stream's configuration for the radio's node (its addresses).
        SimStream::Config (*stream)(const SimRadioNode&) = nullptr;
        quint16 commandPort = 50001;
        int waitMs = 60000;              // the bound of every wait on the radio
        int tuneWaitMs = 1000;           // the wait for one VFO request to show
    };

    ModalWatch modals;
    SimRadioNode radio;
    SimStream stream;
    TestSensors sensors;
    HighResTimer timer;
    ManagerLoader loader;
    std::unique_ptr<DeviceControl> host;
    tarvCommand bus{false, false};
    std::unique_ptr<tarvOptions> options;
    std::unique_ptr<tarvReceiverWindow> window;

    explicit RadioWindowRig(const Setup& setup)
        : radio(setup.node, setup.radio)
        , stream(setup.stream(radio))
        , m_waitMs(setup.waitMs)
        , m_tuneWaitMs(setup.tuneWaitMs)
    {
        host = hostOnRadio(radio, stream, loader, sensors, timer, bus, setup.commandPort);
        DeviceFunctionsAbstract* f = functions();
        if (!f)
            return;
        // As the main window builds its windows for a device.
        Kestrova::TciTrxState& tci = TciManager::instance().trxState();
        tci.setTrxCount(2);
        tci.setVfoLimits(0, 500000000);
        loader.getManager()->setTranceivers(2);
        MicSync::instance()->init(unsigned(f->listMicrophones().size()) + 1);
        DriveControl::instance()->setSync(false);
        options = std::make_unique<tarvOptions>(&bus, false);
        window = std::make_unique<tarvReceiverWindow>(f, &bus, options.get(), &loader, 0u);
        window->reinitGui(f);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The shared state starts from what the panorama shows, as in the
        // program.
        tci.setDdsFreq(0, window->panorama()->centerFreq());
        tci.setIfFreq(0, 0, window->panorama()->filterAFreq());
        tci.emitVfo(0, 0);
        tci.emitVfo(0, 1);
    }
    ~RadioWindowRig()
    {
        window.reset();
        options.reset();
        if (DeviceAbstract* d = device()) {
            if (d->isStart())
                bus.stop();
            if (d->isOpen())
                bus.close();
        }
        host.reset();
    }
    RadioWindowRig(const RadioWindowRig&) = delete;
    RadioWindowRig& operator=(const RadioWindowRig&) = delete;

    DeviceAbstract* device() const
    {
        return host && !host->deviceList().isEmpty() ? host->deviceList().first() : nullptr;
    }
    DeviceFunctionsAbstract* functions() const { return host ? host->deviceSupport() : nullptr; }
    DeviceManagerAbstract* hub() { return loader.getManager(); }

    // The window, the device plug-in and the radio are there, and the
    // radio's stream socket is bound.
    bool up()
    {
        if (!window || !device() || device()->name() != QLatin1String("Kalyx2") || !radio.isUp())
            return false;
        bool bound = false;
        QMetaObject::invokeMethod(
            radio.operator->(), [this, &bound] { bound = stream.bind(); }, Qt::BlockingQueuedConnection);
        return bound;
    }
    // Power on as the main window does it (reset, open, start, setStart).
    // The device waits only 30 ms for the radio's answer to its start
    // command, which a loaded machine can miss; the user then powers on
    // again, and so does the rig, three times at most.
    bool powerOn()
    {
        window->reset();
        for (int attempt = 0; attempt < 3 && !device()->isStart(); ++attempt) {
            if (device()->isOpen())
                bus.close();
            bus.open();
            if (!device()->isOpen())
                return false;
            bus.start();
        }
        if (!device()->isStart())
            return false;
        if (!modals.texts.isEmpty())
            qInfo("powered on again after: %s", qPrintable(modals.texts.join(QStringLiteral("; "))));
        modals.texts.clear();
        if (!QTest::qWaitFor([this] { return radio->started(); }, m_waitMs))
            return false;
        window->setStart();
        return true;
    }

    template <class T>
    T* named(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    double vfoA() const { return named<Scale>("ScaleVFOA")->getFreq(); }
    // Tunes VFO A as a drag on the panorama ends: the shared state moves the
    // panorama, which reports the VFO to the window. The shared state takes
    // no new VFO during its hold-off after the last report, so a request
    // that falls into one is made again, as a drag would go on.
    bool tuneA(double hz)
    {
        Kestrova::TciTrxState& tci = TciManager::instance().trxState();
        for (int attempt = 0; attempt < 50 && vfoA() != hz; ++attempt) {
            QTest::qWait(int(Kestrova::TciTrxState::HoldOffMs) + 20);
            tci.setVfo(0, 0, static_cast<long long>(hz));
            if (QTest::qWaitFor([&] { return vfoA() == hz; }, m_tuneWaitMs))
                break;
        }
        return vfoA() == hz;
    }

private:
    int m_waitMs;
    int m_tuneWaitMs;
};
