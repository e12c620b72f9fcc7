/*
 * Passes each bridge call on to the process-wide Bridge::instance(), so a plug-in handed this
 * object still reaches the program's own managers. The one addition is a counter, raised on the
 * way through sonovexManager().
 */
#include "CountingBridge.h"

#include "Bridge.h"

SonovexManagerAbstract& CountingBridge::sonovexManager()
{
    // Counts requests, not distinct callers, so a second registration by the same plug-in would
    // show as 2. pluginRegistersOnce() reads it after two initialize() calls.
    ++sonovexCalls;
    return Bridge::instance()->sonovexManager();
}

CwCoreManagerAbstract& CountingBridge::cwCoreManager() { return Bridge::instance()->cwCoreManager(); }
SoundOutAbstract& CountingBridge::soundOut() { return Bridge::instance()->soundOut(); }
TrafficExchangeAbstract& CountingBridge::traffic() { return Bridge::instance()->traffic(); }
VacManagerAbstract& CountingBridge::vac() { return Bridge::instance()->vac(); }
LineOutManagerAbstract& CountingBridge::lineOut() { return Bridge::instance()->lineOut(); }
tp::ThreadPoolImpl& CountingBridge::globalThreadPool() { return Bridge::instance()->globalThreadPool(); }
SignalAnalyzerAbstract& CountingBridge::signalAnalyzer() { return Bridge::instance()->signalAnalyzer(); }
IQRecorderConfigure& CountingBridge::iqRecorder() { return Bridge::instance()->iqRecorder(); }
RadioNotchFilterControlAbstract& CountingBridge::radioNotchFilter() { return Bridge::instance()->radioNotchFilter(); }
zq::audio::AudioServerAbstract& CountingBridge::audioServer() { return Bridge::instance()->audioServer(); }
