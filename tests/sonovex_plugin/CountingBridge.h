#pragma once

#include "BridgeAbstract.h"

// The program's bridge, counting how often a plug-in asks it for the
// sound-device manager.
class CountingBridge : public BridgeAbstract
{
public:
    int sonovexCalls = 0;

    SonovexManagerAbstract& sonovexManager() override;
    CwCoreManagerAbstract& cwCoreManager() override;
    SoundOutAbstract& soundOut() override;
    TrafficExchangeAbstract& traffic() override;
    VacManagerAbstract& vac() override;
    LineOutManagerAbstract& lineOut() override;
    tp::ThreadPoolImpl& globalThreadPool() override;
    SignalAnalyzerAbstract& signalAnalyzer() override;
    IQRecorderConfigure& iqRecorder() override;
    RadioNotchFilterControlAbstract& radioNotchFilter() override;
    zq::audio::AudioServerAbstract& audioServer() override;
};
