// The device plug-in's wiring, seen from outside: the host's state model
// (the real Manager) drives the engine, the controllers and the keyer, and
// the workers' signals reach the host. The host's audio services are
// recording stand-ins, so that every sidetone call and every channel event
// can be checked, including the thread it ran in.

#include "NetTestTools.h"
#include "TestSensors.h"
#include <QApplication>
#include "Kalyx2/Kalyx2.h"

#include "Control/Control/ControlKalyx2.h"
#include "Control/TrxControl.h"
#include "Control/TrxEnableControl.h"
#include "CwKeyer/CwKeyer.h"
#include "CwKeyer/SerialPortControl.h"
#include "CwKeyer/TestSerialPort.h"
#include "DeviceMessage.h"
#include "Dsp/DspKalyx2.h"
#include "Dsp/MicrophoneKalyx2.h"
#include "Dsp/tarvReceiverKalyx2.h"
#include "Dsp/voiceRecorder.h"
#include "Kalyx2Rates.h"
#include "Manager.h"
#include "Options/Options.h"
#include "SimRadio.h"
#include "SimStream.h"

#include "Bridge.h"
#include "CwCoreAbstract.h"
#include "HighResTimer.h"
#include "LineOutAbstract.h"
#include "LineOutManagerAbstract.h"
#include "SensorsAbstract.h"
#include "SoundOutAbstract.h"
#include "VacAbstract.h"
#include "VacManagerAbstract.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QSignalSpy>
#include <QSpinBox>
#include <QThread>
#include <QtTest>

#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

// ---------------------------------------------------------------- stand-ins

// A sidetone generator that records its key events and the thread they
// arrived in.
class RecordingCwCore : public CwCoreAbstract
{
public:
    // Returns a copy taken under the lock, because the tests read the list on the GUI thread while
    // key events may still be added from another one.
    QStringList events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    // Answers false when nothing was recorded, so a generator that never sounded cannot pass a
    // check on its thread.
    bool allFrom(std::thread::id thread) const
    {
        QMutexLocker lock(&m_mutex);
        // One foreign id is enough to fail: events from threads A, A, B give false when asked for
        // A.
        for (std::thread::id t : m_threads)
            if (t != thread)
                return false;
        return !m_threads.isEmpty();
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_events.clear();
        m_threads.clear();
    }

    // From here down to the key calls the generator is inert: no samples are written and no
    // setting is kept. Just dash, dot and key leave a trace.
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
    // The state becomes the last character of the event, so pressing the dash contact records
    // "dash1" and releasing it records "dash0". The expected lists in the tests are written in
    // this form.
    void dash(bool state) override { add(QStringLiteral("dash%1").arg(int(state))); }
    void dot(bool state) override { add(QStringLiteral("dot%1").arg(int(state))); }
    void key(bool state) override { add(QStringLiteral("key%1").arg(int(state))); }

private:
    // Runs in whatever thread the caller is in. The event and the thread id are appended under one
    // lock, which keeps entry i of both lists describing the same call.
    void add(const QString& event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
        m_threads << std::this_thread::get_id();
    }
    // Mutable because the const readers have to lock it too.
    mutable QMutex m_mutex;
    QStringList m_events;
    QList<std::thread::id> m_threads;
};

// Opening and closing emit the matching signals but keep no state, so isOpen() answers false even
// after open(). No callback is stored either, and therefore no audio is ever requested.
class FakeSoundOut : public SoundOutAbstract
{
public:
    // Kept under its concrete type so that a test can read the recorded events, while cwCore()
    // hands the same object to the device as the abstract generator.
    std::shared_ptr<RecordingCwCore> core = std::make_shared<RecordingCwCore>();
    void setCallback(AudioDeviceAbstract::audio_callback) override {}
    void open() override { emit opened(); }
    void close() override { emit closed(); }
    bool isOpen() const override { return false; }
    bool isEnable() const override { return true; }
    AudioDeviceFormat format() const override { return {48000, 2, 512}; }
    std::shared_ptr<CwCoreAbstract> cwCore() const override { return core; }
};

class FakeVac : public VacAbstract
{
public:
    // Public so that a test can change what format() reports before it emits opened();
    // vacOpenFromAudioThread sets another sample rate this way.
    AudioDeviceFormat audioFormat{48000, 2, 512};
    // Counts the connections to both signals. QObject::receivers() is protected, so the count has
    // to be taken by a member of the class. Zero means that nobody listens to opened() or closed()
    // any more.
    int listeners() const { return receivers(SIGNAL(opened())) + receivers(SIGNAL(closed())); }
    void setCallback(AudioDeviceAbstract::audio_callback) override {}
    void open() override { emit opened(); }
    void close() override { emit closed(); }
    bool isOpen() const override { return false; }
    AudioDeviceFormat format() const override { return audioFormat; }
};

class FakeVacManager : public VacManagerAbstract
{
public:
    std::vector<std::shared_ptr<FakeVac>> list;
    // Only grows the list. Asking for 2 channels twice leaves the first two objects in place, so
    // connections and pointers to them stay good; asking for fewer than exist changes nothing.
    void setChannels(size_t count) override
    {
        while (list.size() < count)
            list.push_back(std::make_shared<FakeVac>());
    }
    size_t channels() const override { return list.size(); }
    std::shared_ptr<VacAbstract> channel(size_t index) const override
    {
        // An index past the end gives null instead of an out-of-range access, so a caller may
        // probe for channels.
        return index < list.size() ? list[index] : nullptr;
    }
};

// Carries two separate recorders, so a test can tell whether a key event reached both generators
// of a channel. The open and close calls do nothing and emit nothing; tests emit opened() and
// closed() on the object themselves.
class FakeLineOut : public LineOutAbstract
{
public:
    std::shared_ptr<RecordingCwCore> sc = std::make_shared<RecordingCwCore>();
    std::shared_ptr<RecordingCwCore> wv = std::make_shared<RecordingCwCore>();
    void setCallback(AudioDeviceAbstract::audio_callback) override {}
    bool isOpen() const override { return false; }
    void openSC() override {}
    void closeSC() override {}
    bool isOpenSC() const override { return false; }
    void openWave() override {}
    void closeWave() override {}
    bool isOpenWave() const override { return false; }
    AudioDeviceFormat format() const override { return {48000, 2, 512}; }
    std::shared_ptr<CwCoreAbstract> cwCoreSC() const override { return sc; }
    std::shared_ptr<CwCoreAbstract> cwCoreWV() const override { return wv; }
};

class FakeLineOutManager : public LineOutManagerAbstract
{
public:
    std::vector<std::shared_ptr<FakeLineOut>> list;
    // Grows only, as in FakeVacManager: channels that were handed out are neither replaced nor
    // dropped.
    void setChannels(size_t count) override
    {
        while (list.size() < count)
            list.push_back(std::make_shared<FakeLineOut>());
    }
    size_t channels() const override { return list.size(); }
    std::shared_ptr<LineOutAbstract> channel(size_t index) override
    {
        return index < list.size() ? list[index] : nullptr;
    }
};

// The program's bridge with recording audio routes; everything else is the
// program's own service.
class FakeBridge : public BridgeAbstract
{
public:
    FakeSoundOut sound;
    FakeVacManager vacs;
    FakeLineOutManager lineOuts;
    // The process-wide bridge, which outlives every rig. State kept in the services forwarded to
    // it is therefore shared between tests, unlike the three recording routes above, which are new
    // for each rig.
    Bridge& real = *Bridge::instance();

    SonovexManagerAbstract& sonovexManager() override { return real.sonovexManager(); }
    CwCoreManagerAbstract& cwCoreManager() override { return real.cwCoreManager(); }
    SoundOutAbstract& soundOut() override { return sound; }
    TrafficExchangeAbstract& traffic() override { return real.traffic(); }
    VacManagerAbstract& vac() override { return vacs; }
    LineOutManagerAbstract& lineOut() override { return lineOuts; }
    tp::ThreadPoolImpl& globalThreadPool() override { return real.globalThreadPool(); }
    SignalAnalyzerAbstract& signalAnalyzer() override { return real.signalAnalyzer(); }
    IQRecorderConfigure& iqRecorder() override { return real.iqRecorder(); }
    RadioNotchFilterControlAbstract& radioNotchFilter() override { return real.radioNotchFilter(); }
    zq::audio::AudioServerAbstract& audioServer() override { return real.audioServer(); }

    // Collects the events of the sound output first, then those of both generators of each
    // line-out. An empty result proves silence on all recording routes at once.
    QStringList allSidetone() const
    {
        QStringList all;
        all << sound.core->events();
        for (const auto& l : lineOuts.list)
            all << l->sc->events() << l->wv->events();
        return all;
    }
};

using FakeSensors = TestSensors;

// Name of the simulated serial port. It is registered in initTestCase, and the keyer test enters
// the same name on the options page.
const QString keyPort = QStringLiteral("ttyWIRING0");

// A built device, initialised without a radio, next to a real state model
// whose 1 ms timer the test ticks by hand.
struct Rig
{
    // Declaration order matters: members are destroyed in reverse, so the device goes first and
    // the bridge, sensors, timer and manager it was given are still alive at that moment.
    FakeBridge bridge;
    FakeSensors sensors;
    HighResTimer timer;
    Manager manager;
    std::unique_ptr<Kalyx2> device;

    Rig()
    {
        // The host runs one transceiver per receiver of the device.
        manager.setTranceivers(2);
        // Both pointers are set before any setManager call, so the device finds the sensors and
        // the timer when it is attached. The manager is not attached here: many tests need to
        // change the model, or check for silence, before that step.
        manager.m_sensors = &sensors;
        manager.m_highResTimer = &timer;
        device = std::make_unique<Kalyx2>();
        device->init(bridge, nullptr, false, true);
    }
    // The device is absent when a test has already reset it. Tests that call deinit() themselves
    // and keep the device reach it here a second time, so deinit() has to tolerate being repeated.
    ~Rig()
    {
        if (device)
            device->deinit();
    }
    Options* options() const { return device->options(); }
    DspKalyx2* dsp() const { return device->dsp(); }
    // One tick of the host's timer, on a thread of its own as in the program.
    void tick()
    {
        // Joining makes the tick synchronous: slots connected directly have finished on return,
        // whereas anything queued for the GUI thread still needs the event loop to run.
        std::thread t([this] { timer.onCallSlots(); });
        t.join();
    }
};

// The same device pointed at the simulated radio (a host of its own behind a
// private link) and its stream side, opened and started.
struct LinkedRig : Rig
{
    // The stream side uses the next port, 50002, so both numbers have to stay free together on the
    // simulated network.
    static constexpr quint16 commandPort = 50001;
    // Must be declared before the stream, whose configuration reads the addresses of this node.
    // Both are built after the Rig base and destroyed before it.
    SimRadioNode radio{2, radioConfig()};
    SimStream stream{streamConfig(radio)};

    static SimRadio::Config radioConfig()
    {
        SimRadio::Config c;
        c.port = commandPort;
        return c;
    }
    static SimStream::Config streamConfig(const SimRadioNode& node)
    {
        SimStream::Config c;
        c.address = node.radioAddress();
        c.port = commandPort + 1;
        c.host = node.hostAddress();
        return c;
    }
    LinkedRig()
    {
        // The direct connection runs the stream's slot in the thread that emits the radio's
        // command, without a detour through the GUI event loop, which may be blocked while the
        // device starts or stops.
        QObject::connect(radio.operator->(), &SimRadio::streamCommand, &stream, &SimStream::onRadioStream,
                         Qt::DirectConnection);
        device->setManager(&manager);
        // The device is pointed at the simulated radio through its options page, so the address
        // and port have to be entered before powerOn() opens it.
        options()->leDevAddr->setText(radio.radioAddress().toString());
        options()->sbPort->setValue(commandPort);
    }
    // Stops before closing, and does both while the radio and the stream still exist: they are
    // members of this struct and go away right after this body. The base destructor then
    // deinitialises the closed device.
    ~LinkedRig()
    {
        if (device && device->isStart())
            device->stop();
        if (device && device->isOpen())
            device->close();
    }
    // Brings the link up in a fixed order: radio present, stream bound, device opened, device
    // started, start seen by the radio. The first step that fails ends the chain with false, so
    // start() is not called on a device that failed to open.
    bool powerOn()
    {
        if (!radio.isUp())
            return false;
        bool bound = false;
        // The stream is bound in the radio's thread. The blocking call makes it valid to capture
        // the local flag by reference and to read it right afterwards; it would deadlock if the
        // radio lived in the calling thread.
        QMetaObject::invokeMethod(
            radio.operator->(), [this, &bound] { bound = stream.bind(); }, Qt::BlockingQueuedConnection);
        return bound && device->open() && device->start() && QTest::qWaitFor([this] { return radio->started(); }, 5000);
    }
};

// A button report as the radio sends it: the word at byte 18.
QByteArray buttonReport(quint32 word)
{
    // 22 bytes are just enough for the four-byte word at offset 18. The bytes before it stay zero.
    QByteArray report(22, '\0');
    // Lowest byte first: the word 0x100 gives 00 01 00 00 in bytes 18 to 21, and 0x06 gives 06 00
    // 00 00.
    for (int i = 0; i < 4; ++i)
        report[18 + i] = char((word >> (8 * i)) & 0xFF);
    return report;
}

// Returns after the function has ended in the other thread, so directly connected slots are done
// by then. The caller's event loop does not run meanwhile, hence a signal that blocks on the
// calling thread would hang here.
void emitFromOtherThread(const std::function<void()>& f)
{
    std::thread t(f);
    t.join();
}

// ------------------------------------------------------------ tables

// A change of the state model and how to tell that it reached the device.
// `copied`: the value is also taken over by setManager itself.
struct Subscription
{
    const char* name;
    bool copied;
    std::function<void(Manager&)> set;
    // Has to answer false on a freshly attached rig, otherwise the row would prove nothing; the
    // test checks this before it changes the model.
    std::function<bool(Rig&)> arrived;
};

// Reads the settings anew on every call, so a predicate polled by QTRY_VERIFY sees later changes
// rather than an old snapshot.
DspKalyx2::TxChainSettings chain(Rig& r)
{
    return r.dsp()->txChainSettings();
}

const std::vector<Subscription>& subscriptions()
{
    // Built once, on the first call; the tests refer to its rows by index. Rows for one element of
    // a group, such as filter 3 or receiver 1, also check a neighbour where a mixed-up index could
    // slip through. The microphone row ignores the rig, because that value lives in a process-wide
    // object.
    static const std::vector<Subscription> table = {
        {"reverb enable", true, [](Manager& m) { m.setTxReverbEnable(true); },
         [](Rig& r) { return chain(r).reverbEnable; }},
        {"reverb mix", true, [](Manager& m) { m.setTxReverbMix(0.8); },
         [](Rig& r) { return qFuzzyCompare(chain(r).reverbMix, 0.8); }},
        {"reverb gain", true, [](Manager& m) { m.setTxReverbGain(0.125); },
         [](Rig& r) { return qFuzzyCompare(chain(r).reverbGain, 0.125); }},
        {"rotator taps", true, [](Manager& m) { m.setTxRotatorTaps(11); },
         [](Rig& r) { return chain(r).rotatorTaps == 11; }},
        {"rotator freq", true, [](Manager& m) { m.setTxRotatorFreq(500); },
         [](Rig& r) { return chain(r).rotatorFreq == 500; }},
        {"dc block tau", true, [](Manager& m) { m.setTxDcBlockTau(33); },
         [](Rig& r) { return chain(r).dcBlockTau == 33u; }},
        {"noise gate threshold", true, [](Manager& m) { m.setTxNoiseGateThreshold(-33); },
         [](Rig& r) { return chain(r).noiseGateThreshold == -33; }},
        {"noise gate release", true, [](Manager& m) { m.setTxNoiseGateRelease(77); },
         [](Rig& r) { return chain(r).noiseGateRelease == 77u; }},
        {"compressor ratio", true, [](Manager& m) { m.setTxCompressorRatio(7.5); },
         [](Rig& r) { return qFuzzyCompare(chain(r).compRatio, 7.5); }},
        {"compressor knee", true, [](Manager& m) { m.setTxCompressorKnee(4); },
         [](Rig& r) { return chain(r).compKnee == 4u; }},
        {"agc enable", true, [](Manager& m) { m.setTxAgcEnable(false); },
         [](Rig& r) { return !chain(r).agcEnable; }},
        {"agc hang time", true, [](Manager& m) { m.setTxAgcHangTime(250); },
         [](Rig& r) { return chain(r).agcHangTime == 250u; }},
        {"limiter input boost", true, [](Manager& m) { m.setTxLimiterInputBoost(6); },
         [](Rig& r) { return chain(r).limiterInputBoost == 6; }},
        {"clipper knee", true, [](Manager& m) { m.setTxClipperKnee(2.5); },
         [](Rig& r) { return qFuzzyCompare(chain(r).clipperKnee, 2.5); }},
        {"clipper out gain", true, [](Manager& m) { m.setTxClipperOutGain(-3.0); },
         [](Rig& r) { return qFuzzyCompare(chain(r).clipperOutGain, -3.0); }},
        {"filter 3 freq", true, [](Manager& m) { m.setTxFilterFreq(3, 1234.0); },
         [](Rig& r) { return qFuzzyCompare(chain(r).filterFreq[3], 1234.0) && qFuzzyCompare(chain(r).filterFreq[2], 5000.0); }},
        {"filter 4 type", true, [](Manager& m) { m.setTxFilterType(4, 2); },
         [](Rig& r) { return chain(r).filterType[4] == 2u; }},
        {"equalizer gain", true, [](Manager& m) { m.setTxEqualizerGain(4.0); },
         [](Rig& r) { return qFuzzyCompare(chain(r).equalizerGain, 4.0); }},
        {"equalizer band 9 gain", true, [](Manager& m) { m.setTxEqualizerBandGain(9, -6.0); },
         [](Rig& r) { return qFuzzyCompare(chain(r).equalizerBandGain[9], -6.0); }},
        {"equalizer band 7 quality", true, [](Manager& m) { m.setTxEqualizerBandQuality(7, 4.5); },
         [](Rig& r) { return qFuzzyCompare(chain(r).equalizerBandQuality[7], 4.5); }},
        {"equalizer band 0 freq", true, [](Manager& m) { m.setTxEqualizerBandFreq(0, 100.0); },
         [](Rig& r) { return qFuzzyCompare(chain(r).equalizerBandFreq[0], 100.0); }},
        {"preproc mode", true, [](Manager& m) { m.setTxPreProcMode(3); },
         [](Rig& r) { return chain(r).preProcMode == 3; }},
        {"preproc boost", true, [](Manager& m) { m.setTxPreProcBoost(4); },
         [](Rig& r) { return chain(r).preProcBoost == 4; }},
        {"waterfall filter", false, [](Manager& m) { m.setWaterfallFilterChanged(true); },
         [](Rig& r) { return r.dsp()->waterfallFilter(); }},
        {"apf receiver 1", false, [](Manager& m) { m.setApf(1, true); },
         [](Rig& r) { return r.dsp()->apf(1) && !r.dsp()->apf(0); }},
        {"dse receiver 0", false, [](Manager& m) { m.setDse(0, true); },
         [](Rig& r) { return r.dsp()->dse(0) && !r.dsp()->dse(1); }},
        {"ctcss level", false, [](Manager& m) { m.setCtcssLevel(42); },
         [](Rig& r) { return r.dsp()->levelCTCSS() == 42; }},
        {"microphone", false, [](Manager& m) { m.setMicId(0, 2); },
         [](Rig&) { return MicrophoneKalyx2::instance()->microphone() == 2; }},
        {"hide spectrum slopes", false, [](Manager& m) { m.setHideSpectrumSlopes(true); },
         [](Rig& r) { return r.dsp()->hideSpectrumSlopes(); }},
    };
    return table;
}

// A signal of a worker and what the host gets from the root object.
struct Relay
{
    const char* name;
    // Emits the worker's signal directly on the object that owns it, so that just the connection
    // to the root object is tested and not the conditions under which the worker would report.
    std::function<void(Rig&)> emitter;
    const char* signal; // of the root object, SIGNAL() form without the code
    // An empty list means that the arguments are not compared; the test then checks the arrival
    // alone.
    QVariantList expected;
};

const std::vector<Relay>& relays()
{
    // Several rows change shape on the way. The microphone level -12.0 arrives as (0, 0, -12.0)
    // and the controller's power 42.0 likewise gains two leading zeros, while trxEnable comes out
    // under the name moxEnable. A change to these relays has to keep the added arguments.
    static const std::vector<Relay> table = {
        {"rx spectrum", [](Rig& r) { emit r.dsp()->rxSpectrum(1); }, "rxSpectrum(uint)", {1u}},
        {"tx spectrum", [](Rig& r) { emit r.dsp()->txSpectrum(0); }, "txSpectrum(uint)", {0u}},
        {"band scope", [](Rig& r) { emit r.dsp()->bandscope(); }, "bsSpectrum()", {}},
        {"dBm meter", [](Rig& r) { emit r.dsp()->dBmMeter(1, 0, -73.5); }, "dBmMeter(uint,uint,double)",
         {1u, 0u, -73.5}},
        {"adc meter", [](Rig& r) { emit r.dsp()->adcMeter(0, 1, 0.25, -0.5); },
         "adcMeter(uint,uint,double,double)", {0u, 1u, 0.25, -0.5}},
        {"mic meter", [](Rig& r) { emit r.dsp()->micMeter(-12.0); }, "micMeter(uint,uint,double)", {0u, 0u, -12.0}},
        {"tx filter band", [](Rig& r) { emit r.dsp()->sTxFilterBand(1, -2800, -100); },
         "sTxBandFilter(uint,int,int)", {1u, -2800, -100}},
        {"mox checked", [](Rig& r) { emit r.device->trxControl()->moxChacked(1, true); }, "moxChacked(uint,bool)",
         {1u, true}},
        {"mox enable", [](Rig& r) { emit r.device->trxControl()->moxEnable(0, true); }, "moxEnable(uint,bool)",
         {0u, true}},
        {"transmit enable", [](Rig& r) { emit r.device->trxEnableControl()->trxEnable(1, false); },
         "moxEnable(uint,bool)", {1u, false}},
        {"trx lock", [](Rig& r) { emit r.device->trxControl()->trxLock(1, true); }, "trxLock(uint,bool)", {1u, true}},
        {"keyer prog key", [](Rig& r) { emit r.device->trxControl()->keyerProg(0u, true); },
         "sCwKeyProg(uint,bool)", {0u, true}},
        {"keyer prog paddle", [](Rig& r) { emit r.device->trxControl()->keyerProg(1u, true, false); },
         "sCwKeyProgDashDot(uint,bool,bool)", {1u, true, false}},
        {"controller tx enable", [](Rig& r) { emit r.device->control()->txEnable(1, true); }, "txEnable(uint,bool)",
         {1u, true}},
        {"controller force close", [](Rig& r) { emit r.device->control()->forceClose(); }, "devClosed()", {}},
        {"controller power", [](Rig& r) { emit r.device->control()->sPower(42.0); }, "powerMeter(uint,uint,double)",
         {0u, 0u, 42.0}},
        {"controller swr", [](Rig& r) { emit r.device->control()->sSwr(1.5); }, "swrMeter(uint,uint,double)",
         {0u, 0u, 1.5}},
        {"controller temperature", [](Rig& r) { emit r.device->control()->sTemperature(47.0); },
         "temperatureMeter(double)", {47.0}},
        {"voice 0 play", [](Rig& r) { emit r.device->voiceRecorders()[0]->statePlay(0, true); },
         "sVoicePlay(uint,bool)", {0u, true}},
        {"voice 1 record", [](Rig& r) { emit r.device->voiceRecorders()[1]->stateRec(1, true); },
         "sVoiceRec(uint,bool)", {1u, true}},
        {"thermostat on",
         [](Rig& r) {
             // A check box signals only a real change of state. It is first put into the opposite
             // state with its signals blocked, so the last call yields exactly one change,
             // whatever the start value was.
             QCheckBox* box = r.options()->chbTermostat;
             box->blockSignals(true);
             box->setChecked(false);
             box->blockSignals(false);
             box->setChecked(true);
         },
         "fanEnable(bool)", {true}},
        {"thermostat off",
         [](Rig& r) {
             // The mirror case: silently switched on first, so that switching off is a change the
             // device hears about.
             QCheckBox* box = r.options()->chbTermostat;
             box->blockSignals(true);
             box->setChecked(true);
             box->blockSignals(false);
             box->setChecked(false);
         },
         "fanEnable(bool)", {false}},
    };
    return table;
}

// A key change of the serial keyer, emitted on a thread of its own like the
// host's timer, and where its sidetone must sound.
struct KeyCase
{
    const char* name;
    std::function<void(CwKeyer*)> emitter;
    // The order counts, since whole lists are compared: the paddle cases expect the dash entry
    // before the dot entry, including the contact that is not pressed.
    QStringList events;     // on each generator that sounds
    // A false flag is checked as well: that route must then have recorded nothing.
    bool soundOut, lineOut0, lineOut1;
    const char* hostSignal; // what the transmit controller reports, or null
    QVariantList hostArgs;
    // For a case that reports no signal to the host but leaves its mark in the controller. It is
    // polled, because the controller may take the change later than the keyer emits it.
    std::function<bool(const TrxControl&)> trxState; // checked when set
};

const std::vector<KeyCase>& keyCases()
{
    // The first set sounds on the sound output and line-out 0, the second on the sound output and
    // line-out 1, and a PTT change sounds nowhere. The key of the second set is seen as extKey of
    // channel 1 instead of as a signal to the host.
    static const std::vector<KeyCase> table = {
        {"set 1 paddle", [](CwKeyer* k) { emit k->keyer(0u, true, false); }, {"dash1", "dot0"}, true, true, false,
         "sCwKeyProgDashDot(uint,bool,bool)", {0u, true, false}, {}},
        {"set 1 key", [](CwKeyer* k) { emit k->keyer(0u, true); }, {"key1"}, true, true, false,
         "sCwKeyProg(uint,bool)", {0u, true}, {}},
        {"set 2 paddle", [](CwKeyer* k) { emit k->keyer2(1u, false, true); }, {"dash0", "dot1"}, true, false, true,
         nullptr, {}, {}},
        {"set 2 key", [](CwKeyer* k) { emit k->keyer2(1u, true); }, {"key1"}, true, false, true, nullptr, {},
         [](const TrxControl& t) { return t.channel(1).extKey; }},
        {"set 1 ptt", [](CwKeyer* k) { emit k->ptt(0u, true); }, {}, false, false, false, nullptr, {}, {}},
    };
    return table;
}

// Adds the digit that Qt's SIGNAL() macro puts in front of a signature, so "txSpectrum(uint)"
// becomes "2txSpectrum(uint)". The macro itself cannot be used on a string taken from a table. The
// result must outlive the use of its constData(), which a temporary does within the one full
// expression.
QByteArray sig(const char* signature)
{
    return QByteArray("2") + signature;
}

// Compares recorded signal arguments with a table row. A different number of arguments fails at
// once, which also keeps the indexing below in range.
bool sameArgs(const QList<QVariant>& got, const QVariantList& expected)
{
    if (got.size() != expected.size())
        return false;
    for (int i = 0; i < got.size(); ++i) {
        // A copy, because convert() changes the value in place and the table is shared by later
        // rows. Converting to the recorded type first lets a literal of a neighbouring type match;
        // a value that cannot be converted counts as different.
        QVariant e = expected[i];
        if (!e.convert(got[i].userType()) || !(e == got[i]))
            return false;
    }
    return true;
}

} // namespace

class TestKalyx2Wiring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void subscriptionFollowsModel_data();
    void subscriptionFollowsModel();
    void setManagerCopiesTxChain_data();
    void setManagerCopiesTxChain();
    void switchesReachModel_data();
    void switchesReachModel();
    void secondSetManagerAddsNothing();
    void hideSlopesRefreshRunsTwice();
    void deviceMenuFollowsAfterDelay();
    void keyerPollAttachedAndInert();

    void workerSignalReachesHost_data();
    void workerSignalReachesHost();
    void moxEnableForwardedOnce();
    void keyerReachesTrxAndSidetone_data();
    void keyerReachesTrxAndSidetone();
    void radioPaddleSoundsOnCurrentTransceiver();
    void pcVoxThreshold_data();
    void pcVoxThreshold();
    void voxStateFollowsPage();
    void digOffsetReachesEngineAndHost();
    void vacOpenFromAudioThread();
    void vacOpenAfterDeinitReachesNothing();
    void lineOutOpensReceiver();
    void micButtonsNeverBlockEmitter();
    void radioButtonsReachTrxControl_data();
    void radioButtonsReachTrxControl();
    void closeWhileButtonsArrive();
};

void TestKalyx2Wiring::initTestCase()
{
    // Voice files cannot be opened in the test's empty settings folder.
    DeviceMessage::setAnswerer([](QWidget*, const DeviceMessage::Message&) { return QMessageBox::Ok; });
    // Set before any rig exists, so that every port the keyer opens is a simulated one whose lines
    // the test can switch.
    SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
    TestSerialPort::addDevice(keyPort);
}

void TestKalyx2Wiring::cleanup()
{
    // The microphone object is a singleton that outlives each rig. Without this reset the
    // "microphone" row would leave selection 2 behind, and a later test would start from it.
    MicrophoneKalyx2::instance()->setMicrophone(0);
}

// ------------------------------------------------------------ subscriptions

void TestKalyx2Wiring::subscriptionFollowsModel_data()
{
    // The row index is passed instead of the row itself, as the functions inside it are not types
    // the test data system knows.
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < subscriptions().size(); ++i)
        QTest::newRow(subscriptions()[i].name) << int(i);
}

void TestKalyx2Wiring::subscriptionFollowsModel()
{
    QFETCH(int, row);
    const Subscription& s = subscriptions()[size_t(row)];
    Rig rig;
    // Attaching comes first here, so the later change can arrive only through a live subscription
    // and not through the copy made by setManager.
    rig.device->setManager(&rig.manager);
    QVERIFY2(!s.arrived(rig), "the changed value must differ from the start value");
    s.set(rig.manager);
    // Polled, since the change may be delivered through the event loop.
    QTRY_VERIFY(s.arrived(rig));
}

void TestKalyx2Wiring::setManagerCopiesTxChain_data()
{
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < subscriptions().size(); ++i)
        if (subscriptions()[i].copied)
            QTest::newRow(subscriptions()[i].name) << int(i);
}

void TestKalyx2Wiring::setManagerCopiesTxChain()
{
    QFETCH(int, row);
    const Subscription& s = subscriptions()[size_t(row)];
    Rig rig;
    s.set(rig.manager);
    // The model has changed but nobody is attached yet, so the device must still hold its own
    // value.
    QVERIFY(!s.arrived(rig));
    rig.device->setManager(&rig.manager);
    // Checked without waiting: the copy has to be complete when setManager returns, not after a
    // turn of the event loop.
    QVERIFY(s.arrived(rig));
}

void TestKalyx2Wiring::switchesReachModel_data()
{
    // Only the name of the box is stored, because the check box itself does not exist until the
    // test body has built its rig.
    QTest::addColumn<QString>("box");
    QTest::newRow("ext ctrl") << "chbExtCtrlEnable";
    QTest::newRow("wide filter") << "chbLpf";
    QTest::newRow("wide filter auto") << "chbAuto";
    QTest::newRow("vhf lna") << "cbVhfLna";
    QTest::newRow("external reference") << "chbPll";
}

void TestKalyx2Wiring::switchesReachModel()
{
    QFETCH(QString, box);
    Rig rig;
    Options* o = rig.options();
    // Built anew for each run, as the pointers belong to the options page of this rig. The
    // functions read the model's side of each switch.
    const std::map<QString, std::pair<QCheckBox*, std::function<bool(Manager&)>>> boxes = {
        {"chbExtCtrlEnable", {o->chbExtCtrlEnable, [](Manager& m) { return m.extCtrlEnable(); }}},
        {"chbLpf", {o->chbLpf, [](Manager& m) { return m.wideFilter(); }}},
        {"chbAuto", {o->chbAuto, [](Manager& m) { return m.wideFilterAuto(); }}},
        {"cbVhfLna", {o->cbVhfLna, [](Manager& m) { return m.vhfLna(); }}},
        {"chbPll", {o->chbPll, [](Manager& m) { return m.externalReference(); }}},
    };
    QCheckBox* check = boxes.at(box).first;
    const auto model = boxes.at(box).second;
    // Starts from the opposite of what the model holds. If the model says false, the box is set to
    // true, so the comparison after setManager can succeed only if the page really pushed its
    // state.
    const bool start = !model(rig.manager);
    check->setChecked(start);
    rig.device->setManager(&rig.manager);
    QCOMPARE(model(rig.manager), start); // pushed at setManager
    check->setChecked(!start);
    QCOMPARE(model(rig.manager), !start); // followed afterwards
}

void TestKalyx2Wiring::secondSetManagerAddsNothing()
{
    Rig rig;
    rig.device->setManager(&rig.manager);
    // Attaching the same model again must not double the connections; otherwise one change of the
    // microphone would be reported twice.
    rig.device->setManager(&rig.manager);
    QSignalSpy mic(rig.device.get(), SIGNAL(txMicId(uint,uint)));
    rig.manager.setMicId(0, 1);
    QTRY_COMPARE(mic.count(), 1);
    // QTRY_COMPARE stops as soon as the first signal is in. This pause gives a duplicate time to
    // arrive before the count is taken again.
    QTest::qWait(20);
    QCOMPARE(mic.count(), 1);
    QCOMPARE(mic.at(0).at(0).toUInt(), 1u);
}

void TestKalyx2Wiring::hideSlopesRefreshRunsTwice()
{
    Rig rig;
    // Set up before attaching, since both refreshes happen inside setManager.
    QSignalSpy rate(rig.device.get(), SIGNAL(changedSampleRate(double)));
    rig.device->setManager(&rig.manager);
    const int index = rig.options()->cbSampleRate->currentIndex();
    // A combo box without a selection has index -1, which would be out of range in the rate lists
    // below.
    QVERIFY(index >= 0);
    QCOMPARE(rate.count(), 2);
    // The order is part of the check: the rate from sampleRateSpList comes first and the one from
    // sampleRateList last, both at the same index. The last one is what the host is left with, and
    // it belongs to the state in which the slopes are not hidden.
    QCOMPARE(rate.at(0).at(0).toDouble(), double(kalyx2::sampleRateSpList.at(index)));
    QCOMPARE(rate.at(1).at(0).toDouble(), double(kalyx2::sampleRateList.at(index)));
    QVERIFY(!rig.dsp()->hideSpectrumSlopes());
}

void TestKalyx2Wiring::deviceMenuFollowsAfterDelay()
{
    Rig rig;
    QSignalSpy menu(&rig.manager, SIGNAL(deviceMenuChanged(QMenu*)));
    QElapsedTimer clock;
    clock.start();
    rig.device->setManager(&rig.manager);
    // Nothing may be sent from within setManager itself; the menu follows later from the event
    // loop.
    QCOMPARE(menu.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(menu.count(), 1, 3000);
    // The lower bound shows that a real delay passed, with some room for timer tolerance, and the
    // wait above limits it to three seconds.
    QVERIFY(clock.elapsed() >= 450);
    QCOMPARE(menu.at(0).at(0).value<QMenu*>(), rig.options()->deviceMenu());
    // By the time the menu has arrived, the device must also have enabled the temperature reading
    // and passed the host's sensors on to the engine.
    QVERIFY(rig.sensors.enableTemperature());
    QCOMPARE(rig.dsp()->sensors(), static_cast<SensorsAbstract*>(&rig.sensors));
}

void TestKalyx2Wiring::keyerPollAttachedAndInert()
{
    Rig rig;
    // The name is chosen before the key is enabled, so the port that gets opened is the simulated
    // one.
    rig.options()->cbPortNameAdd->setCurrentText(keyPort);
    rig.options()->chbEnableAddKey->setChecked(true);
    QSignalSpy paddle(rig.device.get(), SIGNAL(sCwKeyProgDashDot(uint,bool,bool)));

    TestSerialPort::setCts(keyPort, true);
    rig.tick(); // not attached yet: nothing polls the lines
    QTest::qWait(20);
    QCOMPARE(paddle.count(), 0);
    QVERIFY(rig.bridge.allSidetone().isEmpty());

    rig.device->setManager(&rig.manager);
    // The line was raised before attaching, so the first tick that really polls finds it changed
    // and reports it as the dot contact: dash 0, dot 1.
    rig.tick();
    QTRY_COMPARE(paddle.count(), 1);
    QCOMPARE(rig.bridge.sound.core->events(), QStringList({"dash0", "dot1"}));

    // After deinit the host's timer still holds its copy; a tick reaches no
    // released keyer.
    rig.device->deinit();
    // Changes the line so that a keyer that was still polled would have something to report. An
    // unchanged line would keep the list equal even if the polling had gone on.
    TestSerialPort::setCts(keyPort, false);
    rig.tick();
    rig.tick();
    QTest::qWait(20);
    QCOMPARE(rig.bridge.sound.core->events(), QStringList({"dash0", "dot1"}));
    // Destroys the device while the host's timer lives on. The tick after it must not touch the
    // freed object, and the rig's destructor then finds no device to deinitialise.
    rig.device.reset();
    rig.tick();
}

// ------------------------------------------------------------ wiring

void TestKalyx2Wiring::workerSignalReachesHost_data()
{
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < relays().size(); ++i)
        QTest::newRow(relays()[i].name) << int(i);
}

void TestKalyx2Wiring::workerSignalReachesHost()
{
    QFETCH(int, row);
    const Relay& r = relays()[size_t(row)];
    Rig rig;
    rig.device->setManager(&rig.manager);
    // Connected after setManager, so signals sent while attaching are not counted.
    QSignalSpy spy(rig.device.get(), sig(r.signal).constData());
    // Catches a signature in the table that does not exist on the root object; such a spy would
    // stay at zero and look like a missing relay.
    QVERIFY(spy.isValid());
    r.emitter(rig);
    QTRY_COMPARE(spy.count(), 1);
    if (!r.expected.isEmpty())
        QVERIFY2(sameArgs(spy.at(0), r.expected), r.name);
}

// Two different sources feed the same host signal. With one emission from each, a count of 2 shows
// that neither path is connected twice and neither is lost. The count is read at once, so both
// relays have to work without the event loop.
void TestKalyx2Wiring::moxEnableForwardedOnce()
{
    Rig rig;
    QSignalSpy spy(rig.device.get(), SIGNAL(moxEnable(uint,bool)));
    emit rig.device->trxControl()->moxEnable(1, true);
    emit rig.device->trxEnableControl()->trxEnable(0, true);
    QCOMPARE(spy.count(), 2);
    QVERIFY(sameArgs(spy.at(0), {1u, true}));
    QVERIFY(sameArgs(spy.at(1), {0u, true}));
}

void TestKalyx2Wiring::keyerReachesTrxAndSidetone_data()
{
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < keyCases().size(); ++i)
        QTest::newRow(keyCases()[i].name) << int(i);
}

void TestKalyx2Wiring::keyerReachesTrxAndSidetone()
{
    QFETCH(int, row);
    const KeyCase& k = keyCases()[size_t(row)];
    Rig rig;
    std::unique_ptr<QSignalSpy> host;
    QThread* ranIn = nullptr;
    if (k.hostSignal) {
        host = std::make_unique<QSignalSpy>(rig.device.get(), sig(k.hostSignal).constData());
        // With a direct connection the lambda runs in whichever thread emits keyerProg. A default
        // connection would move it to the test's own thread and hide where the controller was
        // working.
        connect(rig.device->trxControl(), qOverload<unsigned, bool>(&TrxControl::keyerProg), this,
                [&ranIn] { ranIn = QThread::currentThread(); }, Qt::DirectConnection);
        connect(rig.device->trxControl(), qOverload<unsigned, bool, bool>(&TrxControl::keyerProg), this,
                [&ranIn] { ranIn = QThread::currentThread(); }, Qt::DirectConnection);
    }

    std::thread t([&] { k.emitter(rig.device->cwKeyer()); });
    // Taken before the join, because a joined std::thread no longer has an id.
    const std::thread::id timerThread = t.get_id();
    t.join();

    // The relays ran in the emitting thread, before it returned.
    const auto& lo = rig.bridge.lineOuts.list;
    const QStringList none;
    // No event loop has run since the emission, so these comparisons fail if a sidetone relay is
    // queued instead of direct.
    QCOMPARE(rig.bridge.sound.core->events(), k.soundOut ? k.events : none);
    QCOMPARE(lo[0]->sc->events(), k.lineOut0 ? k.events : none);
    QCOMPARE(lo[0]->wv->events(), k.lineOut0 ? k.events : none);
    QCOMPARE(lo[1]->sc->events(), k.lineOut1 ? k.events : none);
    QCOMPARE(lo[1]->wv->events(), k.lineOut1 ? k.events : none);
    if (k.soundOut)
        QVERIFY(rig.bridge.sound.core->allFrom(timerThread));

    // The transmit controller took the change on the GUI thread.
    if (host) {
        // Unlike the sidetone, this needs the event loop, which QTRY_COMPARE runs while it waits.
        QTRY_COMPARE(host->count(), 1);
        QVERIFY(sameArgs(host->at(0), k.hostArgs));
        QCOMPARE(ranIn, QThread::currentThread());
    }
    if (k.trxState)
        QTRY_VERIFY(k.trxState(*rig.device->trxControl()));
}

void TestKalyx2Wiring::radioPaddleSoundsOnCurrentTransceiver()
{
    Rig rig;
    // No transceiver is current yet. The paddle must still sound, and the checks below show that
    // -1 is treated like transceiver 0 and not used as an index.
    QCOMPARE(rig.device->trxControl()->currentTranceiver(), -1);
    emit rig.device->control()->cwDashDotChanged(true, true);
    const QStringList both{"dash1", "dot1"};
    QCOMPARE(rig.bridge.sound.core->events(), both);
    QCOMPARE(rig.bridge.lineOuts.list[0]->sc->events(), both);
    QCOMPARE(rig.bridge.lineOuts.list[0]->wv->events(), both);
    QVERIFY(rig.bridge.lineOuts.list[1]->sc->events().isEmpty());
    QVERIFY(rig.bridge.lineOuts.list[1]->wv->events().isEmpty());
}

void TestKalyx2Wiring::pcVoxThreshold_data()
{
    QTest::addColumn<int>("microphone");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("applies");
    // The fraction is cut off toward zero, not rounded: -30.7 becomes -30 and -44.9 becomes -44.
    QTest::newRow("pc mic") << 2 << -30.7 << true;
    QTest::newRow("pc mic, positive truncation") << 2 << -44.9 << true;
    QTest::newRow("mic 1") << 0 << -30.7 << false;
    QTest::newRow("mic 2") << 1 << -30.7 << false;
}

void TestKalyx2Wiring::pcVoxThreshold()
{
    QFETCH(int, microphone);
    QFETCH(double, value);
    QFETCH(bool, applies);
    Rig rig;
    MicrophoneKalyx2* mic = MicrophoneKalyx2::instance();
    mic->setMicrophone(microphone);
    // A start value that none of the rows produces, so an ignored change is recognised by -60
    // still being there.
    mic->setVoxThreshold(-60);
    emit rig.options()->voxThreasholdPcChanged(value);
    QCOMPARE(mic->voxThreshold(), applies ? static_cast<int>(value) : -60);
}

void TestKalyx2Wiring::voxStateFollowsPage()
{
    Rig rig;
    MicrophoneKalyx2* mic = MicrophoneKalyx2::instance();
    // Holds without setManager: building and initialising the device already brought the
    // microphone's state in line with the page.
    QCOMPARE(mic->vox(), rig.options()->voxEnable());
    const bool on = !mic->vox();
    QSignalSpy vox(rig.device.get(), SIGNAL(txVoxEnable(uint,bool)));
    emit rig.options()->voxEnableChanged(on);
    QCOMPARE(mic->vox(), on);
    // One change on the page is announced to the host by two signals. Both arrive before the
    // emission returns, since nothing here runs the event loop.
    QCOMPARE(vox.count(), 2);
    QCOMPARE(rig.device->trxControl()->voxAvalible(), on);
    emit rig.options()->voxTimeoutChanged(321);
    QCOMPARE(mic->voxTimeout(), 321u);
}

void TestKalyx2Wiring::digOffsetReachesEngineAndHost()
{
    Rig rig;
    QSpinBox* digl = rig.options()->sbDspDiglOffset;
    // Picks a value that differs from the present one, because a spin box does not signal when it
    // is set to what it already shows. At the maximum it wraps to the minimum; otherwise 10
    // becomes 11.
    const int value = digl->value() == digl->maximum() ? digl->minimum() : digl->value() + 1;
    QSignalSpy host(rig.device.get(), SIGNAL(sDigOffset(int,int)));
    digl->setValue(value);
    QCOMPARE(host.count(), 1);
    // The page shows the offset as entered, while the host and the engine both get it with the
    // opposite sign: an entry of 11 arrives as -11.
    QCOMPARE(host.at(0).at(0).toInt(), -value);
    QCOMPARE(rig.dsp()->diglOffset(), -value);
}

void TestKalyx2Wiring::vacOpenFromAudioThread()
{
    Rig rig;
    // Changed before opened() is emitted, and different from the default of 48000, so the rate
    // found in the receiver can only have come from this channel's format.
    rig.bridge.vacs.list[1]->audioFormat.sampleRate = 44100;
    auto rx1 = rig.dsp()->receiver(1);
    auto rx0 = rig.dsp()->receiver(0);
    // The helper joins the thread without running the event loop. That leaves the moment between
    // the direct part and the queued part open to inspection.
    emitFromOtherThread([&] { emit rig.bridge.vacs.list[1]->opened(); });
    QCOMPARE(rx1->vacSampleRate(), 44100.0); // taken in the emitting thread
    QVERIFY(!rx1->isVacOpen());              // opening waits for the GUI thread
    QTRY_VERIFY(rx1->isVacOpen());
    QVERIFY(!rx0->isVacOpen());
    emitFromOtherThread([&] { emit rig.bridge.vacs.list[1]->closed(); });
    QTRY_VERIFY(!rx1->isVacOpen());
}

void TestKalyx2Wiring::vacOpenAfterDeinitReachesNothing()
{
    Rig rig;
    // Makes sure there was a connection to begin with; without it the zero counts below would hold
    // even if the device had never connected.
    QVERIFY(rig.bridge.vacs.list[0]->listeners() > 0);
    rig.device->deinit();
    // The host's channels outlive the engine: nothing of the plug-in may
    // still hang on them.
    QCOMPARE(rig.bridge.vacs.list[0]->listeners(), 0);
    QCOMPARE(rig.bridge.vacs.list[1]->listeners(), 0);
    // Emitted once from a foreign thread and once from the GUI thread, so a leftover direct or
    // queued connection would have its chance to run. The pause afterwards delivers anything
    // queued.
    emitFromOtherThread([&] { emit rig.bridge.vacs.list[0]->opened(); });
    emit rig.bridge.vacs.list[1]->opened();
    QTest::qWait(20);
}

void TestKalyx2Wiring::lineOutOpensReceiver()
{
    Rig rig;
    auto rx0 = rig.dsp()->receiver(0);
    auto rx1 = rig.dsp()->receiver(1);
    emit rig.bridge.lineOuts.list[0]->opened();
    QTRY_VERIFY(rx0->isLineoutOpen());
    // The channel index selects the receiver, so opening line-out 0 must leave receiver 1 alone.
    QVERIFY(!rx1->isLineoutOpen());
    emit rig.bridge.lineOuts.list[0]->closed();
    QTRY_VERIFY(!rx0->isLineoutOpen());
}

void TestKalyx2Wiring::micButtonsNeverBlockEmitter()
{
    Rig rig;
    // The GUI thread does not run its event loop while the capture thread
    // reports: the report must be queued, not waited for.
    auto done = std::async(std::launch::async, [] {
        emit MicrophoneKalyx2::instance()->buttons(MicrophoneKalyx2::voxReport(true));
        emit MicrophoneKalyx2::instance()->buttons(MicrophoneKalyx2::voxReport(false));
    });
    // Waits without processing events, which keeps the GUI thread as busy as the case requires.
    // The result is stored and checked only after the loop below, because the future's destructor
    // waits for its thread and leaving early could hang the test.
    const bool returned = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // A waiting emitter is released by delivering what it waits for.
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    QVERIFY2(returned, "the microphone's report waited for the GUI thread");
    // Closing the device with the reports still queued is clean.
    rig.device->deinit();
    // Runs whatever is still in the queue after deinit(), where a report delivered to a released
    // object would show itself.
    QCoreApplication::processEvents();
}

void TestKalyx2Wiring::radioButtonsReachTrxControl_data()
{
    QTest::addColumn<bool>("fromMicrophone");
    QTest::newRow("radio stream") << false;
    QTest::newRow("pc microphone path") << true;
}

void TestKalyx2Wiring::radioButtonsReachTrxControl()
{
    QFETCH(bool, fromMicrophone);
    LinkedRig rig;
    QVERIFY2(rig.radio.isUp(), qPrintable(rig.radio.error()));
    // The reports are decoded by the running device, so the whole link has to be up before a
    // button is sent.
    QVERIFY(rig.powerOn());

    // Dash and dot pressed (bits 1 and 2): the controller decodes the report
    // and the radio's paddle sounds on the sound output and line-out 0.
    const quint32 paddle = 0x06;
    if (fromMicrophone)
        emitFromOtherThread([] { emit MicrophoneKalyx2::instance()->buttons(buttonReport(paddle)); });
    else
        rig.stream.sendButtons(paddle);
    const QStringList both{"dash1", "dot1"};
    // Polled on both paths, as the report comes from another thread and needs the event loop to
    // reach the controller.
    QTRY_COMPARE(rig.bridge.sound.core->events(), both);
    QCOMPARE(rig.bridge.lineOuts.list[0]->sc->events(), both);
    QVERIFY(rig.bridge.lineOuts.list[1]->sc->events().isEmpty());
    // Here the events must carry the GUI thread's id, in contrast to the serial keyer, whose
    // sidetone is keyed from the emitting thread.
    QVERIFY(rig.bridge.sound.core->allFrom(std::this_thread::get_id()));

    // The same report again changes nothing.
    if (fromMicrophone)
        emitFromOtherThread([] { emit MicrophoneKalyx2::instance()->buttons(buttonReport(paddle)); });
    else
        rig.stream.sendButtons(paddle);
    // A repeat would show up only as extra entries, so the test has to wait a while before
    // comparing the list once more.
    QTest::qWait(100);
    QCOMPARE(rig.bridge.sound.core->events(), both);
}

void TestKalyx2Wiring::closeWhileButtonsArrive()
{
    LinkedRig rig;
    QVERIFY2(rig.radio.isUp(), qPrintable(rig.radio.error()));
    QVERIFY(rig.powerOn());
    // Button reports keep coming, from the radio and from the PC microphone,
    // while the GUI thread stops and closes the device: the stream's blocking
    // report and the microphone's queued one must not hang the close.
    std::atomic<bool> run{true};
    std::thread radioButtons([&] {
        for (quint32 i = 0; run.load(); ++i) {
            // The two values alternate so that each report differs from the one before. An
            // unchanged report has no effect in the controller and would put little load on the
            // closing path.
            rig.stream.sendButtons((i & 1) ? 0x02 : 0x04);
            emit MicrophoneKalyx2::instance()->buttons(buttonReport((i & 1) ? 0x100 : 0));
            // Keeps a dense but bounded flow, at most about 5000 rounds a second.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    // Called while the thread is still sending. Stop and close run back to back on the GUI thread,
    // and no event loop is started in between by the test.
    rig.device->stop();
    rig.device->close();
    const qint64 closing = clock.elapsed();
    // The sender is ended and joined before the first check. A failed check returns from the
    // function, and destroying a thread that is still joinable would terminate the program; the
    // thread also uses the rig's stream by reference.
    run = false;
    radioButtons.join();
    QVERIFY(!rig.device->isOpen());
    QVERIFY2(closing < 5000, qPrintable(QString::number(closing)));
    // Lets reports that were queued before the close be delivered to the closed device while the
    // rig still exists.
    QTest::qWait(20);
}

NETTEST_MAIN(TestKalyx2Wiring)
#include "tst_kalyx2_wiring.moc"
