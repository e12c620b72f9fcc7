/*
 * Checks the service objects reached through Bridge: which instances its accessors return, what
 * values the services start with, and when they emit their signals. Qt Test runs the private slots
 * in the order of their declaration, and the singletons keep their state from one slot to the
 * next. Tests that look at starting values therefore depend on what ran before them, and several
 * put the shared object back when they finish. The two analyzer tests build their own
 * SignalAnalyzerManager and do not depend on that order. The fake device, stream and control
 * classes implement the audio interfaces without a sound system.
 */
#include "Bridge.h"
#include "Common.h"
#include "CwCoreAbstract.h"
#include "CwCoreManager.h"
#include "GlobalThreadPool.h"
#include "IqRecorder.h"
#include "LineOutAbstract.h"
#include "LineOutManager.h"
#include "RadioNotchFilterControl.h"
#include "SignalAnalyzerManager.h"
#include "SonovexControlAbstract.h"
#include "SonovexManager.h"
#include "SoundOut.h"
#include "TrafficManager.h"
#include "VacAbstract.h"
#include "VacManager.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The same stereo 48 kHz device for either direction; it only hands back the mode it was built
// with.
class FakeDeviceInfo : public AudioDeviceInfo
{
public:
    explicit FakeDeviceInfo(AudioMode mode) : m_mode(mode) {}
    QString name() const override { return QStringLiteral("null: test"); }
    AudioMode mode() const override { return m_mode; }
    int maxChannels() const override { return 2; }
    int defaultSampleRate() const override { return 48000; }

private:
    AudioMode m_mode;
};

// A stream that runs its callback only when the test says so.
class FakeStream : public AudioDeviceAbstract
{
public:
    // Filled by open() and left in place by close(), so it must not be run before the first
    // open().
    audio_callback callback;
    std::shared_ptr<CwCoreAbstract> cwCore;
    AudioDeviceFormat outputFormat;
    bool opened = false;

    void setInputDevice(std::shared_ptr<AudioDeviceInfo>) override {}
    void setOutputDevice(std::shared_ptr<AudioDeviceInfo>) override {}
    void setInputFormat(const AudioDeviceFormat&) override {}
    void setOutputFormat(const AudioDeviceFormat& format) override { outputFormat = format; }
    bool open(audio_callback cb) override
    {
        callback = std::move(cb);
        opened = true;
        return true;
    }
    void close() override { opened = false; }
    bool isOpen() const override { return opened; }
    void setInputGain(double) override {}
    void setOutputGain(double) override {}
    bool isFormatSupported(AudioDeviceFormat&, std::shared_ptr<AudioDeviceInfo>, AudioDeviceFormat&,
                           std::shared_ptr<AudioDeviceInfo>) override
    {
        // Accepting whatever format is asked for means a caller has no reason to fall back to
        // another one.
        return true;
    }
    std::vector<int> supportedSampleRates(std::shared_ptr<AudioDeviceInfo>, std::shared_ptr<AudioDeviceInfo>) override
    {
        return {48000};
    }
    void setCwCore(std::shared_ptr<CwCoreAbstract> core) override { cwCore = std::move(core); }
    float inputLevel() override { return -100.0f; }
    float outputLevel() override { return -100.0f; }

    // One block as the sound system's thread would run it.
    bool runBlock(std::vector<float>& output)
    {
        // Silence of the same length as the output, so both buffers describe the same number of
        // samples.
        std::vector<float> input(output.size(), 0.0f);
        return callback(input, output, 2, 2);
    }
};

class FakeControl : public SonovexControlAbstract
{
public:
    // Shares ownership of each stream handed out, so a test can still reach it through its
    // concrete type.
    std::vector<std::shared_ptr<FakeStream>> made;
    AudioDeviceFormat lastFormat;

    std::list<std::shared_ptr<AudioDeviceInfo>> availableDevices(AudioMode mode) override
    {
        return {std::make_shared<FakeDeviceInfo>(mode)};
    }
    std::shared_ptr<AudioDeviceInfo> defaultDevice(AudioMode mode) override
    {
        return std::make_shared<FakeDeviceInfo>(mode);
    }
    std::shared_ptr<AudioDeviceAbstract> make(AudioDeviceFormat&, std::shared_ptr<AudioDeviceInfo>,
                                              AudioDeviceFormat& outputFormat,
                                              std::shared_ptr<AudioDeviceInfo>) override
    {
        lastFormat = outputFormat;
        made.push_back(std::make_shared<FakeStream>());
        return made.back();
    }
};

} // namespace

// Derives from QObject with private slots because Qt Test finds the test functions through the
// meta-object; a function declared outside that section would not be run.
class TestBridgeServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void accessorsReturnTheSingletons();
    void iqRecorderStartsWithDefaults();
    void sonovexControlIsHeldAndReplaced();
    void iqRecorderAnnouncesChanges();
    void notchFilters();
    void notchFiltersOutOfRange_data();
    void notchFiltersOutOfRange();
    void analyzerExchange();
    void analyzerTraceWindow();
    void channelListsGrowAndShrink();

private:
    // Real widgets, so the addresses published by initTestCase() stay valid for as long as the
    // test object lives. They need a QApplication, which must exist before this object is built.
    QWidget m_window;
    QWidget m_options;
};

void TestBridgeServices::initTestCase()
{
    // The cable channels' message-box parents, as the main window and the
    // options dialog publish them.
    qApp->setProperty("AppMainWindow", QVariant::fromValue(reinterpret_cast<qulonglong>(&m_window)));
    // The pointer travels as a plain integer, so a reader has to cast it back to the same type.
    // initTestCase() runs ahead of the test functions, which puts both properties in place before
    // those ask for a cable channel.
    qApp->setProperty("AppMainOptions", QVariant::fromValue(reinterpret_cast<qulonglong>(&m_options)));
}

void TestBridgeServices::accessorsReturnTheSingletons()
{
    Bridge* bridge = Bridge::instance();
    QCOMPARE(Bridge::instance(), bridge);
    QVERIFY(!bridge->parent());
    // The accessors return references to the abstract interfaces, and QCOMPARE wants both sides of
    // one type, hence the upcast of each instance() pointer before the addresses are compared.
    QCOMPARE(&bridge->sonovexManager(), static_cast<SonovexManagerAbstract*>(SonovexManager::instance()));
    QCOMPARE(&bridge->cwCoreManager(), static_cast<CwCoreManagerAbstract*>(CwCoreManager::instance()));
    QCOMPARE(&bridge->soundOut(), static_cast<SoundOutAbstract*>(SoundOut::instance()));
    QCOMPARE(&bridge->traffic(), static_cast<TrafficExchangeAbstract*>(TrafficManager::instance()));
    QCOMPARE(&bridge->vac(), static_cast<VacManagerAbstract*>(VacManager::instance()));
    QCOMPARE(&bridge->lineOut(), static_cast<LineOutManagerAbstract*>(LineOutManager::instance()));
    QCOMPARE(&bridge->globalThreadPool(), &TP::GlobalThreadPool::instance());
    QCOMPARE(&bridge->signalAnalyzer(), static_cast<SignalAnalyzerAbstract*>(SignalAnalyzerManager::instance()));
    QCOMPARE(&bridge->radioNotchFilter(),
             static_cast<RadioNotchFilterControlAbstract*>(RadioNotchFilterControl::instance()));
    // With no separate instance() to compare against, these two are checked for returning the same
    // object on repeated calls.
    QCOMPARE(&bridge->iqRecorder(), &Bridge::instance()->iqRecorder());
    QCOMPARE(&bridge->audioServer(), &Bridge::instance()->audioServer());
    // A parent would delete its child when it is destroyed itself; without one, no other QObject
    // ends the life of these singletons.
    QVERIFY(!SoundOut::instance()->parent());
    QVERIFY(!VacManager::instance()->parent());
    QVERIFY(!LineOutManager::instance()->parent());
    QVERIFY(!RadioNotchFilterControl::instance()->parent());
    QVERIFY(!SignalAnalyzerManager::instance()->parent());
}

// Has to run before iqRecorderAnnouncesChanges(), which connects the recorder to this object and
// changes its format.
void TestBridgeServices::iqRecorderStartsWithDefaults()
{
    IQRecorderConfigure& config = Bridge::instance()->iqRecorder();
    QCOMPARE(config.path, Common::settingsPath() + "/wave");
    QCOMPARE(static_cast<int>(config.format), 0);
    QVERIFY(!config.parent());
}

void TestBridgeServices::sonovexControlIsHeldAndReplaced()
{
    SonovexManager* manager = SonovexManager::instance();
    // Holds only while no earlier slot has set a control on the shared manager.
    QVERIFY(!manager->control());
    auto first = std::make_shared<FakeControl>();
    // Observes the fake without keeping it alive, so expired() tells whether the manager still
    // holds a reference.
    std::weak_ptr<FakeControl> watch = first;
    manager->setControl(first);
    QCOMPARE(manager->control().get(), static_cast<SonovexControlAbstract*>(first.get()));
    first.reset();
    QVERIFY(!watch.expired()); // shared with the manager
    manager->setControl(std::make_shared<FakeControl>());
    QVERIFY(watch.expired()); // the previous control was released
    // Leaves the singleton without a control, as the first check found it.
    manager->setControl(nullptr);
}

void TestBridgeServices::iqRecorderAnnouncesChanges()
{
    IqRecorder* recorder = IqRecorder::instance();
    QCOMPARE(IqRecorder::instance(), recorder);
    // The recorder's own default folder differs from the bridge's, which lies under the settings
    // path; nothing has joined the two objects at this point.
    QCOMPARE(recorder->path(), QDir::homePath() + "/Tarvos2");
    QCOMPARE(recorder->format(), zq::file::IQFile::Own);
    QSignalSpy paths(recorder, &IqRecorder::pathChanged);
    QSignalSpy formats(recorder, &IqRecorder::formathChanged);
    // Setting the value already held must stay silent.
    recorder->setFormat(zq::file::IQFile::Own);
    QCOMPARE(formats.count(), 0);
    // A folder set from the settings raises no signal.
    recorder->setPath(QDir::tempPath());
    QCOMPARE(recorder->path(), QDir::tempPath());
    QCOMPARE(paths.count(), 0);

    // The main window joins the recorder to the bridge's mirror.
    IQRecorderConfigure& mirror = Bridge::instance()->iqRecorder();
    connect(recorder, &IqRecorder::formathChanged, &mirror, &IQRecorderConfigure::setFormat);
    recorder->setFormat(zq::file::IQFile::Hdsdr);
    QCOMPARE(formats.count(), 1);
    QCOMPARE(recorder->format(), zq::file::IQFile::Hdsdr);
    QCOMPARE(mirror.format, zq::file::IQFile::Hdsdr);
    // The order matters: the default goes back while the connection still stands, so the mirror
    // follows it. Disconnecting first would leave the mirror on Hdsdr for whatever runs later.
    recorder->setFormat(zq::file::IQFile::Own);
    disconnect(recorder, nullptr, &mirror, nullptr);
}

void TestBridgeServices::notchFilters()
{
    RadioNotchFilterControl* control = RadioNotchFilterControl::instance();
    // Eight filters in each band, so ids run from 0 to 7 and the id 7 used below is the last one.
    QCOMPARE(control->filters(), std::size_t(8));
    control->setBands(3);
    QCOMPARE(control->bands(), std::size_t(3));
    QSignalSpy params(control, &RadioNotchFilterControlAbstract::paramChanged);
    QSignalSpy enables(control, &RadioNotchFilterControlAbstract::enableFiltersChanged);

    control->setEnableFilters(1, true);
    // The repeated call changes nothing, so the count stays at one.
    control->setEnableFilters(1, true);
    QCOMPARE(enables.count(), 1);
    enables.clear();

    control->setParam(1, 7, true, 7074000.0, 200.0);
    QCOMPARE(params.count(), 1);
    QCOMPARE(enables.count(), 1); // the band's switch follows every change
    QCOMPARE(enables.at(0).at(1).toBool(), true);
    QCOMPARE(control->param(1, 7), std::make_tuple(true, 7074000.0, 200.0));

    // The factor moves the frequency by about 0.00000007 Hz. That is a different double, but the
    // setter must treat it as no change and emit nothing.
    control->setParam(1, 7, true, 7074000.0 * (1 + 1e-14), 200.0); // equal within fuzz
    QCOMPARE(params.count(), 1);
    // The on/off flag alone is enough to count as a change.
    control->setParam(1, 7, false, 7074000.0, 200.0);
    QCOMPARE(params.count(), 2);
    QCOMPARE(control->param(0, 7), std::make_tuple(false, 200.0, 0.0)); // other bands untouched (a sized table starts at 200 Hz)
}

void TestBridgeServices::notchFiltersOutOfRange_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("id");
    // Each row steps just or far outside the valid ranges, which are bands 0 to 2 after
    // setBands(3) and ids 0 to 7.
    QTest::newRow("id 8") << 0 << 8;
    QTest::newRow("band beyond the list") << 3 << 0;
    QTest::newRow("both") << 10 << 10;
}

void TestBridgeServices::notchFiltersOutOfRange()
{
    QFETCH(int, band);
    QFETCH(int, id);
    RadioNotchFilterControl* control = RadioNotchFilterControl::instance();
    // Sets the size again so the rows do not rely on notchFilters(), and does so before the spies
    // exist, so signals from resizing are not counted.
    control->setBands(3);
    QSignalSpy params(control, &RadioNotchFilterControlAbstract::paramChanged);
    QSignalSpy enables(control, &RadioNotchFilterControlAbstract::enableFiltersChanged);
    control->setParam(band, id, true, 14000000.0, 100.0);
    // This setter takes no id, so the row with band 0 and id 8 would name a valid band. Adding 3
    // moves it out: 0 becomes 3, the second row stays at 3, and 10 becomes 13.
    control->setEnableFilters(static_cast<size_t>(band) + (id > 7 ? 3 : 0), true);
    QCOMPARE(params.count(), 0);
    QCOMPARE(enables.count(), 0);
    // All zeros marks a lookup outside the table; an untouched filter inside it would read 200 Hz
    // instead.
    QCOMPARE(control->param(band, id), std::make_tuple(false, 0.0, 0.0));
}

void TestBridgeServices::analyzerExchange()
{
    // A private instance, so the starting values are known whatever the singleton has been
    // through.
    SignalAnalyzerManager analyzer;
    QSignalSpy sources(&analyzer, &SignalAnalyzerAbstract::sourceChanged);
    QSignalSpy rates(&analyzer, &SignalAnalyzerAbstract::txSampleRateChanged);
    QSignalSpy sizes(&analyzer, &SignalAnalyzerAbstract::txFftSizeChanged);
    QSignalSpy spectra(&analyzer, &SignalAnalyzerAbstract::txSpectrumReadyRead);

    // These three calls repeat the starting values, the rate off by only some 0.000000005 Hz, so
    // none may signal.
    analyzer.setSource(SignalAnalyzerAbstract::BeforeModulator);
    analyzer.setTxSampleRate(48000.0 * (1 + 1e-13));
    analyzer.setTxFftSize(4096);
    QCOMPARE(sources.count() + rates.count() + sizes.count(), 0);
    analyzer.setSource(SignalAnalyzerAbstract::AfterModulator);
    analyzer.setTxSampleRate(39062.5);
    QCOMPARE(sources.count(), 1);
    QCOMPARE(rates.count(), 1);
    QCOMPARE(rates.at(0).at(0).toDouble(), 39062.5);
    QCOMPARE(analyzer.txSampleRate(), 39062.5);

    // Starts with one element to show that reading before any write empties the caller's vector
    // rather than leaving it alone.
    std::vector<float> out{1.0f};
    analyzer.readTxSpectrum(out);
    QVERIFY(out.empty());
    const std::vector<float> spectrum(4096, -80.0f);
    analyzer.writeTxSpectrum(spectrum);
    // An identical spectrum is announced again: the signal means new data arrived, not that it
    // differs.
    analyzer.writeTxSpectrum(spectrum);
    QCOMPARE(spectra.count(), 2);
    analyzer.readTxSpectrum(out);
    QCOMPARE(out, spectrum);
    // Reading does not consume the spectrum; a second read gives it again.
    analyzer.readTxSpectrum(out);
    QCOMPARE(out, spectrum);
}

void TestBridgeServices::analyzerTraceWindow()
{
    SignalAnalyzerManager analyzer;
    std::vector<Kestrova::complex<double>> trace;
    analyzer.readTxSignal(trace);
    // The window has its full length before anything is written, filled with zeros.
    QCOMPARE(trace.size(), std::size_t(4096));
    QVERIFY(std::all_of(trace.begin(), trace.end(), [](const auto& s) { return s.re == 0.0 && s.im == 0.0; }));

    trace[0].re = 5.0; // no write since: the caller's samples stay
    analyzer.readTxSignal(trace);
    QCOMPARE(trace[0].re, 5.0);

    // New samples enter at the end of the window and push older ones forward: three samples land
    // at 4093 to 4095, and 4092 still holds a zero.
    analyzer.writeTxSignal({{1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}});
    analyzer.readTxSignal(trace);
    QCOMPARE(trace[4092].re, 0.0);
    QCOMPARE(trace[4093].re, 1.0);
    QCOMPARE(trace[4095].re, 3.0);
    // The 5.0 placed by the caller is gone, because a read after a write replaces the whole
    // window.
    QCOMPARE(trace[0].re, 0.0);
}

// Expects both singletons at their starting size, and leaves line out with three channels, so a
// slot added after this one would see those.
void TestBridgeServices::channelListsGrowAndShrink()
{
    VacManager* vac = VacManager::instance();
    LineOutManager* lineOut = LineOutManager::instance();
    QCOMPARE(vac->channels(), std::size_t(1)); // the cable manager starts with one
    QVERIFY(!vac->channel(1));
    QCOMPARE(lineOut->channels(), std::size_t(1)); // and so does line out
    QVERIFY(lineOut->channel(0));
    QVERIFY(!lineOut->channel(1));

    vac->setChannels(2);
    lineOut->setChannels(3);
    QCOMPARE(vac->channels(), std::size_t(2));
    QVERIFY(vac->channel(1));
    QVERIFY(!vac->channel(2));
    QCOMPARE(lineOut->channels(), std::size_t(3));
    QVERIFY(!lineOut->channel(3));
    // Keeps the channel alive and lets the next check compare identity: shrinking must drop
    // channels from the end and keep the first object, not rebuild it.
    const std::shared_ptr<VacAbstract> kept = vac->channel(0);
    vac->setChannels(1);
    QCOMPARE(vac->channel(0), kept);
    QVERIFY(!vac->channel(1));
    QCOMPARE(kept->format().sampleRate, quint64(48000));
}

// Creates the application before the test object, which the widget members rely on. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestBridgeServices)
#include "tst_bridge_services.moc"
