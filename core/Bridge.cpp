/*
 * Gives plug-ins one place to reach the program's services. Most accessors fetch the singleton of
 * the service concerned at the time of the call and return it as its abstract type, so the bridge
 * holds no pointer to it. The exceptions are the thread pool, whose reference is taken at
 * construction, and the IQ recorder settings, which are a member.
 */
#include "Bridge.h"

#include "CwCoreManager.h"
#include "GlobalThreadPool.h"
#include "LineOutManager.h"
#include "RadioNotchFilterControl.h"
#include "SignalAnalyzerManager.h"
#include "SonovexManager.h"
#include "SoundOut.h"
#include "TrafficManager.h"
#include "VacManager.h"
#include "ZQAudioServer.h"

Bridge* Bridge::instance()
{
    static Bridge bridge;
    return &bridge;
}

Bridge::Bridge() : m_threadPool(TP::GlobalThreadPool::instance()) {}

Bridge::~Bridge() = default;

SonovexManagerAbstract& Bridge::sonovexManager()
{
    return *SonovexManager::instance();
}

CwCoreManagerAbstract& Bridge::cwCoreManager()
{
    return *CwCoreManager::instance();
}

SoundOutAbstract& Bridge::soundOut()
{
    return *SoundOut::instance();
}

TrafficExchangeAbstract& Bridge::traffic()
{
    return *TrafficManager::instance();
}

VacManagerAbstract& Bridge::vac()
{
    return *VacManager::instance();
}

LineOutManagerAbstract& Bridge::lineOut()
{
    return *LineOutManager::instance();
}

tp::ThreadPoolImpl& Bridge::globalThreadPool()
{
    return m_threadPool;
}

SignalAnalyzerAbstract& Bridge::signalAnalyzer()
{
    return *SignalAnalyzerManager::instance();
}

IQRecorderConfigure& Bridge::iqRecorder()
{
    // Part of the bridge itself, so it lives exactly as long as the bridge.
    return m_iqRecorder;
}

RadioNotchFilterControlAbstract& Bridge::radioNotchFilter()
{
    return *RadioNotchFilterControl::instance();
}

zq::audio::AudioServerAbstract& Bridge::audioServer()
{
    return *zq::tarv2::ZQAudioServer::instance();
}
