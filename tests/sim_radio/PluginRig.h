#pragma once

// The stand-ins the tests of the loaded device plug-in give it for the
// program's services: audio routes the test drives itself (sound card,
// virtual cables, line outs), CW cores that do nothing, the program's bridge
// with those routes and IQ recorder settings of its own, and a watcher that
// answers every modal message box so that a failure path cannot hang a test.
#include "Bridge.h"
#include "BridgeAbstract.h"
#include "CwCoreAbstract.h"
#include "DeviceAbstract.h"
#include "IQRecorderConfigure.h"
#include "LineOutAbstract.h"
#include "LineOutManagerAbstract.h"
#include "SoundOutAbstract.h"
#include "VacAbstract.h"
#include "VacManagerAbstract.h"
#include "ModalWatch.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <mutex>
#include <vector>

namespace pluginrig {

class NullCwCore : public CwCoreAbstract
{
public:
    bool process(gsl::span<float>) override { return true; }
    void open() override {}
    void close() override {}
    bool isOpen() override { return true; }
    void setBufferSize(size_t) override {}
    void setVolume(float) override {}
    void setRamp(size_t) override {}
    void setDash(size_t) override {}
    void setDot(size_t) override {}
    void setPause(size_t) override {}
    void setPitch(size_t) override {}
    void setIambic(bool) override {}
    void setBreakIn(bool) override {}
    void setTypeB(bool) override {}
    void setBreakInTimeout(size_t) override {}
    void setSpeed(size_t) override {}
    void setReversePaddle(bool) override {}
};

// An audio route as a sound system drives it: the installed callback is run
// under the route's lock, so installing a new one waits for a running call.
class AudioRoute
{
public:
    void set(AudioDeviceAbstract::audio_callback callback)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = std::move(callback);
    }
    bool installed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<bool>(m_callback);
    }
    // One block of 512 stereo frames of `input` (silence when empty); true
    // when a callback ran.
    bool pump(const std::vector<float>& input = {})
    {
        std::vector<float> in = input.empty() ? std::vector<float>(1024, 0.0f) : input;
        std::vector<float> out(1024, 0.0f);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_callback)
            return false;
        m_callback(in, out, 2, 2);
        return true;
    }
    // One block of `frames` frames of `channels` channels into `out`, which
    // starts filled with 1.0 so that a value the callback leaves shows;
    // false when no callback is installed.
    bool pump(std::vector<float>& out, size_t frames, unsigned long channels)
    {
        std::vector<float> in(frames * channels, 0.0f);
        out.assign(frames * channels, 1.0f);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_callback)
            return false;
        m_callback(in, out, channels, channels);
        return true;
    }

private:
    mutable std::mutex m_mutex;
    AudioDeviceAbstract::audio_callback m_callback;
};

class FakeSoundOut : public SoundOutAbstract
{
public:
    AudioRoute route;
    bool openState = true; // what isOpen() tells
    std::shared_ptr<NullCwCore> core = std::make_shared<NullCwCore>();
    void setCallback(AudioDeviceAbstract::audio_callback callback) override { route.set(std::move(callback)); }
    void open() override { emit opened(); }
    void close() override { emit closed(); }
    bool isOpen() const override { return openState; }
    bool isEnable() const override { return true; }
    AudioDeviceFormat format() const override { return {48000, 2, 512}; }
    std::shared_ptr<CwCoreAbstract> cwCore() const override { return core; }
};

class FakeVac : public VacAbstract
{
public:
    AudioRoute route;
    void setCallback(AudioDeviceAbstract::audio_callback callback) override { route.set(std::move(callback)); }
    void open() override { emit opened(); }
    void close() override { emit closed(); }
    bool isOpen() const override { return true; }
    AudioDeviceFormat format() const override { return {48000, 2, 512}; }
};

class FakeVacManager : public VacManagerAbstract
{
public:
    std::vector<std::shared_ptr<FakeVac>> list;
    void setChannels(size_t count) override
    {
        while (list.size() < count)
            list.push_back(std::make_shared<FakeVac>());
    }
    size_t channels() const override { return list.size(); }
    std::shared_ptr<VacAbstract> channel(size_t index) const override
    {
        return index < list.size() ? list[index] : nullptr;
    }
};

class FakeLineOut : public LineOutAbstract
{
public:
    AudioRoute route;
    bool openState = true; // what isOpen() tells
    std::shared_ptr<NullCwCore> core = std::make_shared<NullCwCore>();
    void setCallback(AudioDeviceAbstract::audio_callback callback) override { route.set(std::move(callback)); }
    bool isOpen() const override { return openState; }
    void openSC() override {}
    void closeSC() override {}
    bool isOpenSC() const override { return false; }
    void openWave() override {}
    void closeWave() override {}
    bool isOpenWave() const override { return false; }
    AudioDeviceFormat format() const override { return {48000, 2, 512}; }
    std::shared_ptr<CwCoreAbstract> cwCoreSC() const override { return core; }
    std::shared_ptr<CwCoreAbstract> cwCoreWV() const override { return core; }
};

class FakeLineOutManager : public LineOutManagerAbstract
{
public:
    std::vector<std::shared_ptr<FakeLineOut>> list;
    bool openState = true; // what the channels' isOpen() tells
    void setChannels(size_t count) override
    {
        while (list.size() < count) {
            list.push_back(std::make_shared<FakeLineOut>());
            list.back()->openState = openState;
        }
    }
    size_t channels() const override { return list.size(); }
    std::shared_ptr<LineOutAbstract> channel(size_t index) override
    {
        return index < list.size() ? list[index] : nullptr;
    }
};

// The program's bridge with audio routes the test drives itself and IQ
// recorder settings of its own.
class TestBridge : public BridgeAbstract
{
public:
    FakeSoundOut sound;
    FakeVacManager vacs;
    FakeLineOutManager lineOuts;
    IQRecorderConfigure recorder;
    Bridge& real = *Bridge::instance();

    // With routesOpen false the sound card and the line-out channels tell
    // they are closed.
    explicit TestBridge(bool routesOpen = true)
    {
        sound.openState = routesOpen;
        lineOuts.openState = routesOpen;
    }

    SonovexManagerAbstract& sonovexManager() override { return real.sonovexManager(); }
    CwCoreManagerAbstract& cwCoreManager() override { return real.cwCoreManager(); }
    SoundOutAbstract& soundOut() override { return sound; }
    TrafficExchangeAbstract& traffic() override { return real.traffic(); }
    VacManagerAbstract& vac() override { return vacs; }
    LineOutManagerAbstract& lineOut() override { return lineOuts; }
    tp::ThreadPoolImpl& globalThreadPool() override { return real.globalThreadPool(); }
    SignalAnalyzerAbstract& signalAnalyzer() override { return real.signalAnalyzer(); }
    IQRecorderConfigure& iqRecorder() override { return recorder; }
    RadioNotchFilterControlAbstract& radioNotchFilter() override { return real.radioNotchFilter(); }
    zq::audio::AudioServerAbstract& audioServer() override { return real.audioServer(); }

    std::vector<AudioRoute*> routes()
    {
        std::vector<AudioRoute*> all{&sound.route};
        for (auto& v : vacs.list)
            all.push_back(&v->route);
        for (auto& l : lineOuts.list)
            all.push_back(&l->route);
        return all;
    }
};


using ::ModalWatch;

// Opens and starts the device; empty when it started, else the step that
// failed last ("open", "start"). The device waits 30 ms, and as long again for
// each of its resends, for the radio's answer to the start command; a loaded
// machine can miss that, and the device then tells so and stays stopped, so
// it is closed and powered on again, three times at most.
// An open that fails is tried again a second later, three times at most,
// as the command port of a device closed just before may not be free yet.
inline QString powerOnDevice(DeviceAbstract* device)
{
    QString failed;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (device->isOpen())
            device->close();
        if (!device->open()) {
            failed = QStringLiteral("open");
            QTest::qWait(1000);
            continue;
        }
        if (device->start())
            return QString();
        failed = QStringLiteral("start");
    }
    return failed;
}

} // namespace pluginrig
