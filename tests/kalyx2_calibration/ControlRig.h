#pragma once

// A device controller on a real options page, talking to a simulated radio
// of its own on a private network, with every message window answered and
// recorded. Shared by the calibration and device-information tests.

#include "Bridge.h"
#include "Control/Control/ControlKalyx2.h"
#include "TestSensors.h"
#include "Control/MonControl/MonControl.h"
#include "Control/MonControl/MonitorEngineAbstract.h"
#include "Control/TrxControl.h"
#include "Control/TrxEnableControl.h"
#include "Control/TxEngineAbstract.h"
#include "DeviceMessage.h"
#include "Dsp/DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "Manager.h"
#include "SensorsAbstract.h"
#include "Options/Options.h"
#include "ThreadPoolImpl.h"

#include "SimRadio.h"

#include <QLineEdit>
#include <QList>
#include <QSpinBox>

#include <memory>

namespace rig {

class FakeEngine : public QObject, public TxEngineAbstract, public MonitorEngineAbstract
{
public:
    void setActiveTransmitter(unsigned, bool) override {}
    void setRxTxMode(bool, bool) override {}
    void setTxToneMode(bool) override {}
    void setTxMute() override {}
    void setVacPtt(bool) override {}
    void setTxCwInSsb(bool) override {}
    DeviceFunctionsAbstract::Mode mode(unsigned) override { return DeviceFunctionsAbstract::USB; }
    void setMonitorEnable(bool) override {}
    // The engine reports voice playing through its own signal.
    QObject* voicePlayingNotifier() override { return notifier; }
    QObject* notifier = nullptr;
};

using FakeSensors = TestSensors;

// A state model with a sensor store.
struct Model
{
    Model()
    {
        manager.m_sensors = &sensors;
        manager.setBands(13); // the amateur bands and general coverage, as the host sets them
    }
    FakeSensors sensors;
    Manager manager;
};

// One message window as the controller asked for it.
struct Shown
{
    QMessageBox::Icon icon;
    QString text;
    QString informativeText;
    QMessageBox::StandardButtons buttons;
    QString windowTitle;
};

// Answers every message window: the next queued answer, else the window's
// default button (OK when it has none).
class Messages
{
public:
    Messages()
    {
        DeviceMessage::setAnswerer([this](QWidget*, const DeviceMessage::Message& m) {
            shown.append({m.icon, m.text, m.informativeText, m.buttons, m.windowTitle});
            if (!answers.isEmpty())
                return answers.takeFirst();
            return m.defaultButton != QMessageBox::NoButton ? m.defaultButton : QMessageBox::Ok;
        });
    }
    ~Messages() { DeviceMessage::setAnswerer({}); }
    QStringList texts() const
    {
        QStringList t;
        for (const Shown& s : shown)
            t << s.text;
        return t;
    }

    QList<Shown> shown;
    QList<QMessageBox::StandardButton> answers;
};

struct ControlRig
{
    // Subnet 0: no radio; the page then points at the loopback address.
    explicit ControlRig(int subnet, SimRadio::Config config = SimRadio::Config())
    {
        if (subnet > 0)
            node = std::make_unique<SimRadioNode>(subnet, withPort(config));
        options.leDevAddr->setText(node ? node->radioAddress().toString() : QStringLiteral("127.0.0.1"));
        options.sbPort->setValue(port);
    }
    ~ControlRig()
    {
        control->Start(false);
        control->Open(false);
    }

    static SimRadio::Config withPort(SimRadio::Config c)
    {
        c.port = port;
        return c;
    }

    static constexpr quint16 port = 50001;

    // Only with a subnet.
    SimRadioNode& radio() { return *node; }

    std::unique_ptr<SimRadioNode> node;
    Messages messages;
    tp::ThreadPoolImpl pool{tp::ThreadPoolOptions(1, 1024)};
    std::shared_ptr<FunctionsKalyx2> functions = std::make_shared<FunctionsKalyx2>();
    Options options;
    DspKalyx2 dsp{2, pool, Bridge::instance()->signalAnalyzer(), *Bridge::instance(), &options, functions};
    FakeEngine engine;
    MonControl monitor{(engine.notifier = &dsp, &engine)};
    TrxEnableControl enable{functions.get()};
    TrxControl trx{&enable, &engine, &monitor};
    std::unique_ptr<ControlKalyx2> control =
        std::make_unique<ControlKalyx2>(&options, &dsp, &trx, &monitor, functions);
};

} // namespace rig
