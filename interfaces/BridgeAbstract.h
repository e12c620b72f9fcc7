#pragma once

#include "ContractGlobal.h"

#include <QObject>

class SonovexManagerAbstract;
class CwCoreManagerAbstract;
class SoundOutAbstract;
class TrafficExchangeAbstract;
class VacManagerAbstract;
class LineOutManagerAbstract;
class SignalAnalyzerAbstract;
class IQRecorderConfigure;
class RadioNotchFilterControlAbstract;
namespace tp { class ThreadPoolImpl; }
namespace zq { namespace audio { class AudioServerAbstract; } }

// The program's service hub, handed to new-style, device and control-panel
// plug-ins. Every accessor returns the same object on every call; the objects
// live as long as the program and no plug-in frees them.
class TARVOS_CONTRACT_EXPORT BridgeAbstract : public QObject
{
    Q_OBJECT
public:
    explicit BridgeAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~BridgeAbstract() override;

    // Holder of the sound-device control.
    virtual SonovexManagerAbstract& sonovexManager() = 0;
    // Factory of CW sidetone cores.
    virtual CwCoreManagerAbstract& cwCoreManager() = 0;
    // The PC sound-card route.
    virtual SoundOutAbstract& soundOut() = 0;
    // The network traffic indicator.
    virtual TrafficExchangeAbstract& traffic() = 0;
    // The virtual-audio-cable channels.
    virtual VacManagerAbstract& vac() = 0;
    virtual LineOutManagerAbstract& lineOut() = 0;
    // The global task pool.
    virtual tp::ThreadPoolImpl& globalThreadPool() = 0;
    // The transmit signal analyzer exchange.
    virtual SignalAnalyzerAbstract& signalAnalyzer() = 0;
    // IQ-recording folder and format.
    virtual IQRecorderConfigure& iqRecorder() = 0;
    virtual RadioNotchFilterControlAbstract& radioNotchFilter() = 0;
    // The audio exchange between plug-ins (panel headset, device).
    virtual zq::audio::AudioServerAbstract& audioServer() = 0;

signals:
    // The high-density display switch changed.
    void switchedDisplayDpi(bool highDpi);
    // A plug-in announces whether its antenna tuner is present.
    void atuAvalibleChanged(bool);
    // Whether a tuner is present and switched on.
    void atuEnableChanged(bool);
    void atuLock();
    void atuUnlock();
};
