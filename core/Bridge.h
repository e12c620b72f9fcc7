#pragma once

#include "BridgeAbstract.h"
#include "IQRecorderConfigure.h"

// The one service hub of the process, handed to new-style, device and
// control-panel plug-ins. Every accessor returns an object that outlives all
// plug-ins and is the same on every call; the accessors may be called from
// any thread, and the bridge changes no state after its construction.
class Bridge : public BridgeAbstract
{
    Q_OBJECT
public:
    static Bridge* instance();
    ~Bridge() override;

    SonovexManagerAbstract& sonovexManager() override;
    CwCoreManagerAbstract& cwCoreManager() override;
    SoundOutAbstract& soundOut() override;
    TrafficExchangeAbstract& traffic() override;
    VacManagerAbstract& vac() override;
    LineOutManagerAbstract& lineOut() override;
    tp::ThreadPoolImpl& globalThreadPool() override;
    SignalAnalyzerAbstract& signalAnalyzer() override;
    // Mirrors the IQ recorder's folder and format once the main window has
    // joined them; until then the settings folder's "wave" and format 0.
    IQRecorderConfigure& iqRecorder() override;
    RadioNotchFilterControlAbstract& radioNotchFilter() override;
    zq::audio::AudioServerAbstract& audioServer() override;

private:
    Bridge();

    tp::ThreadPoolImpl& m_threadPool;
    IQRecorderConfigure m_iqRecorder;
};
