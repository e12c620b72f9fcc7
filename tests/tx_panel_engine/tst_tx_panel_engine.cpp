// End to end: a change on each page of the transmit panel reaches the device
// plug-in's engine through the real state hub; the engine's transmit-chain
// settings are read back.

#include "Kalyx2/Kalyx2.h"
#include "TestSensors.h"

#include "Bridge.h"
#include "CwCoreAbstract.h"
#include "DeviceMessage.h"
#include "Dsp/DspKalyx2.h"
#include "HighResTimer.h"
#include "LineOutAbstract.h"
#include "LineOutManagerAbstract.h"
#include "Manager.h"
#include "SoundOutAbstract.h"
#include "Transmitter.h"
#include "VacAbstract.h"
#include "VacManagerAbstract.h"

#include <QApplication>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Audio routes that never open a device; everything else is the program's
// own service.
class SilentCwCore : public CwCoreAbstract
{
public:
    // Reports success without touching the span, so the samples stay as the caller left them.
    bool process(gsl::span<float>) override { return true; }
    void open() override {}
    void close() override {}
    // Reports open although open() does nothing, while the sound, VAC and line outputs below
    // report closed.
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
    void dash(bool) override {}
    void dot(bool) override {}
    void key(bool) override {}
};

class SilentSoundOut : public SoundOutAbstract
{
public:
    // One core serves this output for its whole life. cwCore() shares ownership of it, so a
    // pointer kept by the caller stays valid.
    std::shared_ptr<SilentCwCore> core = std::make_shared<SilentCwCore>();
    // The callback is dropped, so nothing in this class ever asks for audio.
    void setCallback(AudioDeviceAbstract::audio_callback) override {}
    void open() override {}
    void close() override {}
    bool isOpen() const override { return false; }
    bool isEnable() const override { return true; }
    AudioDeviceFormat format() const override { return {48000, 2, 512}; }
    std::shared_ptr<CwCoreAbstract> cwCore() const override { return core; }
};

class SilentVac : public VacAbstract
{
public:
    void setCallback(AudioDeviceAbstract::audio_callback) override {}
    void open() override {}
    void close() override {}
    bool isOpen() const override { return false; }
    AudioDeviceFormat format() const override { return {48000, 2, 512}; }
};

class SilentVacManager : public VacManagerAbstract
{
public:
    std::vector<std::shared_ptr<SilentVac>> list;
    // Grows the list and never shrinks it: setChannels(2) followed by setChannels(1) leaves two
    // entries. Entries already handed out remain the same objects.
    void setChannels(size_t count) override
    {
        while (list.size() < count)
            list.push_back(std::make_shared<SilentVac>());
    }
    size_t channels() const override { return list.size(); }
    std::shared_ptr<VacAbstract> channel(size_t index) const override
    {
        // An index past the end gives null. Before the first setChannels() that is the answer for
        // index 0 too.
        return index < list.size() ? list[index] : nullptr;
    }
};

class SilentLineOut : public LineOutAbstract
{
public:
    std::shared_ptr<SilentCwCore> core = std::make_shared<SilentCwCore>();
    void setCallback(AudioDeviceAbstract::audio_callback) override {}
    bool isOpen() const override { return false; }
    void openSC() override {}
    void closeSC() override {}
    bool isOpenSC() const override { return false; }
    void openWave() override {}
    void closeWave() override {}
    bool isOpenWave() const override { return false; }
    AudioDeviceFormat format() const override { return {48000, 2, 512}; }
    // Both routes share the one core, so cwCoreSC() and cwCoreWV() return the same object.
    std::shared_ptr<CwCoreAbstract> cwCoreSC() const override { return core; }
    std::shared_ptr<CwCoreAbstract> cwCoreWV() const override { return core; }
};

class SilentLineOutManager : public LineOutManagerAbstract
{
public:
    std::vector<std::shared_ptr<SilentLineOut>> list;
    void setChannels(size_t count) override
    {
        while (list.size() < count)
            list.push_back(std::make_shared<SilentLineOut>());
    }
    size_t channels() const override { return list.size(); }
    std::shared_ptr<LineOutAbstract> channel(size_t index) override
    {
        return index < list.size() ? list[index] : nullptr;
    }
};

// Replaces only the sound, VAC and line outputs and passes the remaining requests on to the shared
// Bridge instance. State kept in those services is not reset with a Rig, so it can carry over from
// one test row to the next.
class SilentBridge : public BridgeAbstract
{
public:
    SilentSoundOut sound;
    SilentVacManager vacs;
    SilentLineOutManager lineOuts;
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
};

// The built device, initialised without a radio and following the real hub,
// with a panel on the same hub.
struct Rig
{
    // The order of these members matters, because they are destroyed in reverse: the device goes
    // before the manager it follows, and the manager before the timer and sensors it was given
    // addresses of. The bridge, which the device receives by reference, goes last.
    SilentBridge bridge;
    TestSensors sensors;
    HighResTimer timer;
    Manager manager;
    std::unique_ptr<Kalyx2> device;
    std::unique_ptr<Transmitter> panel;

    Rig()
    {
        // The hub is filled in first, then the device is initialised and attached to it, and the
        // panel comes last. Values the panel sends out while it is being built thus meet a device
        // that already follows the hub.
        manager.setTranceivers(2);
        manager.m_sensors = &sensors;
        manager.m_highResTimer = &timer;
        device = std::make_unique<Kalyx2>();
        device->init(bridge, nullptr, false, true);
        device->setManager(&manager);
        panel = std::make_unique<Transmitter>(&manager, 0);
    }
    ~Rig()
    {
        // The panel goes first, while the hub it points to is intact. The device is then shut down
        // explicitly, with the bridge and manager still alive, before its own destructor runs.
        panel.reset();
        device->deinit();
    }
    // Returns a copy of the settings at this moment. To see a later change, call it again.
    DspKalyx2::TxChainSettings chain() const { return device->dsp()->txChainSettings(); }
    // Finds a panel control by object name and type; a right name with the wrong type counts as
    // not found. It never returns null, because qFatal ends the whole test program, so the table
    // entries can use the result directly.
    template <typename T>
    T* control(const char* name) const
    {
        T* c = panel->findChild<T*>(QLatin1String(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
};

// A change made on one page and how the engine shows it.
struct PageChange
{
    const char* page;
    std::function<void(Rig&)> change;
    // Asked twice per row: it must be false before the change and true after it.
    std::function<bool(const DspKalyx2::TxChainSettings&)> arrived;
};

const std::vector<PageChange>& changes()
{
    // Each new value lies inside its control's range and differs from the form's start value,
    // since Qt sends no change signal for an equal value. Control names count from 1 and engine
    // arrays from 0, so sbFilterFreq_3 is filterFreq[2]. The equalizer dial holds 1000 times the
    // base-10 logarithm of the frequency: 3100 gives 10^3.1 = 1258.9, which arrives rounded as
    // 1259. The clipper row only ticks the box, so its -10 is the form's own threshold.
    static const std::vector<PageChange> table = {
        {"DC block", [](Rig& r) { r.control<QSpinBox>("sbDcBlockTau")->setValue(37); },
         [](const DspKalyx2::TxChainSettings& s) { return s.dcBlockTau == 37u; }},
        {"Rotator", [](Rig& r) { r.control<QSpinBox>("sbRotatorTaps")->setValue(13); },
         [](const DspKalyx2::TxChainSettings& s) { return s.rotatorTaps == 13; }},
        {"Pre proc", [](Rig& r) { r.control<QComboBox>("cbPreProcType")->setCurrentIndex(2); },
         [](const DspKalyx2::TxChainSettings& s) { return s.preProcMode == 2; }},
        {"Filters", [](Rig& r) { r.control<QSpinBox>("sbFilterFreq_3")->setValue(1500); },
         [](const DspKalyx2::TxChainSettings& s) { return qFuzzyCompare(s.filterFreq[2], 1500.0); }},
        {"Noise gate", [](Rig& r) { r.control<QSpinBox>("sbNoiseGateThreshold")->setValue(-33); },
         [](const DspKalyx2::TxChainSettings& s) { return s.noiseGateThreshold == -33; }},
        {"Compressor", [](Rig& r) { r.control<QDoubleSpinBox>("sbCompressorRatio")->setValue(7.5); },
         [](const DspKalyx2::TxChainSettings& s) { return qFuzzyCompare(s.compRatio, 7.5); }},
        {"Limiter", [](Rig& r) { r.control<QSpinBox>("sbLimiterInputBoost")->setValue(6); },
         [](const DspKalyx2::TxChainSettings& s) { return s.limiterInputBoost == 6; }},
        {"Equalizer", [](Rig& r) { r.control<QDial>("slParametricEqFreq_5")->setValue(3100); },
         [](const DspKalyx2::TxChainSettings& s) { return qFuzzyCompare(s.equalizerBandFreq[4], 1259.0); }},
        {"AGC", [](Rig& r) { r.control<QSpinBox>("sbAgcHangTime")->setValue(250); },
         [](const DspKalyx2::TxChainSettings& s) { return s.agcHangTime == 250u; }},
        {"Clipper", [](Rig& r) { r.control<QCheckBox>("chbClipperEnable")->setChecked(true); },
         [](const DspKalyx2::TxChainSettings& s) { return s.clipperEnable && s.clipperThreshold == -10; }},
        // The reverb page is not shown, but its controls stay bound.
        {"Reverb", [](Rig& r) { r.control<QDoubleSpinBox>("dsbReverbMix")->setValue(0.8); },
         [](const DspKalyx2::TxChainSettings& s) { return qFuzzyCompare(s.reverbMix, 0.8); }},
    };
    return table;
}

} // namespace

class TestTxPanelEngine : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other tests, so the automatic Ok is in place before the first Rig is
    // built.
    void initTestCase()
    {
        // Voice files cannot be opened in the test's empty settings folder.
        DeviceMessage::setAnswerer([](QWidget*, const DeviceMessage::Message&) { return QMessageBox::Ok; });
    }

    void pushReachesEngine()
    {
        Rig rig;
        // The panel's form values arrived with its construction.
        const auto s = rig.chain();
        // Read without running the event loop, so these values must have arrived by the time the
        // Rig constructor returns.
        QCOMPARE(s.dcBlockTau, 5u);
        QCOMPARE(s.agcRelease, 500u);
        QVERIFY(!s.clipperEnable);
        // The first dial starts at 1778, and 10^1.778 = 59.98 is rounded to 60. The last starts at
        // 4000, which is exactly 10000.
        QCOMPARE(s.equalizerBandFreq[0], 60.0);
        QCOMPARE(s.equalizerBandFreq[9], 10000.0);
        QCOMPARE(s.preProcBoost, 20);
    }

    void pageChangeReachesEngine_data()
    {
        QTest::addColumn<int>("row");
        // Only the index travels through the data table; the functions themselves stay in
        // changes(), which returns the same static table to both methods.
        for (size_t i = 0; i < changes().size(); ++i)
            QTest::newRow(changes()[i].page) << int(i);
    }

    void pageChangeReachesEngine()
    {
        QFETCH(int, row);
        const PageChange& c = changes()[size_t(row)];
        Rig rig;
        // Without this check a row whose value was already set would pass even if the change never
        // left the panel.
        QVERIFY2(!c.arrived(rig.chain()), "the changed value must differ from the start value");
        c.change(rig);
        // The condition is evaluated again and again while events are processed, with a fresh
        // chain() each time, so a delayed update still counts. Ten seconds is the limit, not the
        // usual wait.
        QTRY_VERIFY_WITH_TIMEOUT(c.arrived(rig.chain()), 10000);
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included here, after the
// class.
QTEST_MAIN(TestTxPanelEngine)
#include "tst_tx_panel_engine.moc"
