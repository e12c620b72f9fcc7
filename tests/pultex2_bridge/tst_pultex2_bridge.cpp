// The headset bridge: the microphone ring of AudioSrc, the level of
// AudioDst, measure, the meters on a clock of the test's own (blocks every
// 10 ms) and the level bars they drive, and the program's ZQAudioServer
// between the simulated panel and a recording listener that stands where
// the device plug-in's listener stands.

#include "HeadsetBridge.h"
#include "Pultex2.h"
#include "RenderArea.h"
#include "SimPultex2.h"
#include "ToneMeter.h"
#include "ZQAudioServer.h"
#include "hid_backend.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int waitMs = 60000;
using Sample = Kestrova::complex<float>;
using Block = std::vector<Sample>;

Block filled(std::size_t n, float re, float im)
{
    return Block(n, Sample{re, im});
}

// A block whose peak is `db` dBFS (one sample at the peak, the rest lower).
Block peakBlock(double db)
{
    Block b = filled(480, 0.0f, 0.0f);
    b[100].re = float(std::pow(10.0, db / 20.0));
    return b;
}

// Stands where the device plug-in's listener stands: on each notify it
// takes a 480-sample block of microphone audio from the server and writes
// 480 samples of a receive tone back.
class RecordingListener : public zq::audio::AudioEventListenerAbstract
{
public:
    explicit RecordingListener(zq::audio::AudioServerAbstract& server) : m_server(server) {}

    void notify() override
    {
        Block mic(480);
        const bool got = m_server.read(mic);
        Block rx(480);
        for (std::size_t i = 0; i < rx.size(); ++i, ++m_phase) {
            const double t = double(m_phase) / 48000.0;
            rx[i] = {float(0.25 * std::sin(2.0 * M_PI * 700.0 * t)), float(0.125 * std::sin(2.0 * M_PI * 900.0 * t))};
        }
        m_server.write(rx);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_notifies;
        if (got)
            m_mic.push_back(mic);
    }
    void setEnable(bool state) override { m_enable = state; }
    void setVoxThreshold(float) override {}

    int notifies() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_notifies;
    }
    std::vector<Block> mic() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mic;
    }
    bool enabled() const { return m_enable; }

private:
    zq::audio::AudioServerAbstract& m_server;
    mutable std::mutex m_mutex;
    int m_notifies = 0;
    std::vector<Block> m_mic;
    std::size_t m_phase = 0;
    std::atomic<bool> m_enable{false};
};

double rmsDb(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += double(v) * v;
    return 10.0 * std::log10(std::max(sum / double(std::max<std::size_t>(x.size(), 1)), 1e-20));
}

// Counts the zero crossings upwards per second of a channel.
double crossingsHz(const std::vector<float>& x)
{
    int ups = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            ++ups;
    return double(ups) * 48000.0 / double(x.size());
}

// Stands where the device plug-in's listener stands, with the radio's
// receive audio behind it: a test tone (1000 Hz at 0.25 left, 700 Hz at
// 0.125 right) arrives with produce(), as the 48000 Hz resampler delivers
// it; each notify reads the headset microphone in 256-sample blocks while
// whole blocks are there and writes the receive audio waiting in whole
// 256-sample blocks to the server.
class ReceiveListener : public zq::audio::AudioEventListenerAbstract
{
public:
    static constexpr int blockSize = 256;

    explicit ReceiveListener(zq::audio::AudioServerAbstract& server) : m_server(server) {}

    void produce(int samples)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < samples; ++i, ++m_phase) {
            const double t = double(m_phase) / 48000.0;
            m_pending.push_back({float(0.25 * std::sin(2.0 * M_PI * 1000.0 * t)),
                                 float(0.125 * std::sin(2.0 * M_PI * 700.0 * t))});
        }
    }

    void notify() override
    {
        Block block(blockSize);
        for (int reads = 0; reads < 8 && m_server.read(block); ++reads) {
        }
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_pending.size() < std::size_t(blockSize))
                    return;
                std::copy_n(m_pending.begin(), blockSize, block.begin());
                m_pending.erase(m_pending.begin(), m_pending.begin() + blockSize);
            }
            m_server.write(block);
        }
    }
    void setEnable(bool) override {}
    void setVoxThreshold(float) override {}

private:
    zq::audio::AudioServerAbstract& m_server;
    std::mutex m_mutex;
    std::deque<Sample> m_pending;
    std::size_t m_phase = 0;
};

// Counts the device's "Failed to write" messages, from any thread, and
// passes every message on.
std::atomic<int> failedWrites{0};
QtMessageHandler previousHandler = nullptr;
void countFailedWrites(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("Failed to write ")))
        ++failedWrites;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The complex amplitude of hz in a block (rectangular window).
std::complex<double> toneAt(const std::vector<float>& x, double hz)
{
    std::complex<double> acc = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
        acc += double(x[i]) * std::polar(1.0, -2.0 * M_PI * hz * double(i) / 48000.0);
    return 2.0 * acc / double(x.size());
}

} // namespace

class TstPultex2Bridge : public QObject
{
    Q_OBJECT

private slots:
    void measure_data();
    void measure();
    void silenceOnTheBar();
    void dstLevel_data();
    void dstLevel();
    void dstWithoutSink();
    void dstPassesSinkResult();
    void ringNothingReading();
    void readRefused_data();
    void readRefused();
    void clearEmpties();
    void meters();
    void metersStartAtOpen();
    void attachOrder();
    void serverBetweenPanelAndListener();
    void toneMeter_data();
    void toneMeter();
    void headphonesAtThePanelsRate();
};

void TstPultex2Bridge::measure_data()
{
    QTest::addColumn<float>("re");
    QTest::addColumn<float>("im");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("db");
    QTest::newRow("all 0.5") << 0.5f << 0.5f << 480 << -6.0206;
    QTest::newRow("all zero") << 0.0f << 0.0f << 480 << -200.0;
    QTest::newRow("empty") << 1.0f << 1.0f << 0 << -200.0;
    QTest::newRow("im larger") << 0.1f << -1.0f << 480 << 0.0;
    QTest::newRow("negative re") << -0.01f << 0.0f << 480 << -40.0;
}

void TstPultex2Bridge::measure()
{
    QFETCH(float, re);
    QFETCH(float, im);
    QFETCH(int, count);
    QFETCH(double, db);
    zq::tarv2::ZQAudioServer server;
    HeadsetBridge bridge(server);
    const Block b = filled(std::size_t(count), re, im);
    QVERIFY(std::abs(bridge.measure(b) - db) < 0.01);
}

void TstPultex2Bridge::silenceOnTheBar()
{
    zq::tarv2::ZQAudioServer server;
    HeadsetBridge bridge(server);
    RenderArea bar;
    connect(&bridge, &HeadsetBridge::micLevel, &bar, &RenderArea::setLevel);
    bar.setValue(-10.0);
    QSignalSpy spy(&bridge, &HeadsetBridge::micLevel);
    Block zero = filled(480, 0.0f, 0.0f);
    bridge.pultexCallback(zero); // the first block emits at once
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), -90.0); // -200 is below the floor
    QTRY_COMPARE_WITH_TIMEOUT(bar.value(), -60.0, waitMs);
}

void TstPultex2Bridge::dstLevel_data()
{
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("right");
    QTest::addColumn<double>("db");
    QTest::newRow("left 0.1, right 0") << 0.1f << 0.0f << -20.0;
    QTest::newRow("left 0.1, right 1") << 0.1f << 1.0f << -20.0;
    QTest::newRow("left -0.1, right -0.7") << -0.1f << -0.7f << -20.0;
    QTest::newRow("left 1") << 1.0f << 0.0f << 0.0;
}

void TstPultex2Bridge::dstLevel()
{
    QFETCH(float, left);
    QFETCH(float, right);
    QFETCH(double, db);
    AudioDst dst;
    int handed = 0;
    dst.setSink([&](gsl::span<Sample> b) {
        handed += int(b.size());
        return true;
    });
    Block b = filled(480, left, right);
    QVERIFY(dst.write(b));
    QCOMPARE(handed, 480);
    QVERIFY2(std::abs(dst.level() - db) < 0.01, qPrintable(QString::number(dst.level())));
    // An empty block is handed on and leaves the level.
    QVERIFY(dst.write(gsl::span<Sample>()));
    QVERIFY(std::abs(dst.level() - db) < 0.01);
}

void TstPultex2Bridge::dstWithoutSink()
{
    AudioDst dst;
    Block b = filled(480, 0.5f, 0.5f);
    QVERIFY(dst.write(b));
    QCOMPARE(dst.level(), -90.0f);
}

void TstPultex2Bridge::dstPassesSinkResult()
{
    AudioDst dst;
    dst.setSink([](gsl::span<Sample>) { return false; });
    Block b = filled(480, 0.5f, 0.5f);
    QVERIFY(!dst.write(b));
}

void TstPultex2Bridge::ringNothingReading()
{
    zq::tarv2::ZQAudioServer server; // no listener: nothing reads the ring
    HeadsetBridge bridge(server);
    bridge.attach();
    Block mic = filled(480, 0.25f, 0.25f);
    for (int i = 0; i < 8; ++i)
        QVERIFY(bridge.pultexCallback(mic));
    QCOMPARE(bridge.audioSrc()->stored(), std::size_t(3840));
    QVERIFY(bridge.pultexCallback(mic)); // the ninth is dropped whole
    QCOMPARE(bridge.audioSrc()->stored(), std::size_t(3840));
    QCOMPARE(bridge.audioSrc()->available(), std::size_t(256));
    Block out(1000);
    QVERIFY(server.read(out)); // through the server, from the first source
    QCOMPARE(out[999].re, 0.25f);
    QCOMPARE(bridge.audioSrc()->stored(), std::size_t(2840));
    QVERIFY(bridge.pultexCallback(mic));
    QVERIFY(bridge.pultexCallback(mic));
    QCOMPARE(bridge.audioSrc()->stored(), std::size_t(3800));
    QVERIFY(bridge.pultexCallback(mic));
    QCOMPARE(bridge.audioSrc()->stored(), std::size_t(3800));
}

void TstPultex2Bridge::readRefused_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("0") << 0;
    QTest::newRow("one more than stored") << 961;
    QTest::newRow("the whole ring") << 4096;
}

void TstPultex2Bridge::readRefused()
{
    QFETCH(int, count);
    AudioSrc src;
    const Block two = filled(960, 0.5f, -0.5f);
    QVERIFY(src.write(two));
    Block out = filled(std::size_t(count), 9.0f, 9.0f);
    QVERIFY(!src.read(out));
    for (const Sample& s : out) {
        QCOMPARE(s.re, 0.0f);
        QCOMPARE(s.im, 0.0f);
    }
    QCOMPARE(src.stored(), std::size_t(960));
    Block all(960);
    QVERIFY(src.read(all));
    QCOMPARE(all[959].im, -0.5f);
}

void TstPultex2Bridge::clearEmpties()
{
    AudioSrc src;
    QVERIFY(src.write(filled(4000, 0.1f, 0.1f)));
    src.clear();
    QCOMPARE(src.stored(), std::size_t(0));
    QCOMPARE(src.available(), std::size_t(4096));
    QVERIFY(src.write(filled(4096, 0.1f, 0.1f)));
}

void TstPultex2Bridge::meters()
{
    zq::tarv2::ZQAudioServer server;
    HeadsetBridge bridge(server);
    std::int64_t now = 0;
    bridge.setClock([&now] { return now; });
    QSignalSpy mic(&bridge, &HeadsetBridge::micLevel);
    QSignalSpy phone(&bridge, &HeadsetBridge::phoneLevel);
    bridge.audioDst()->setSink([](gsl::span<Sample>) { return true; });
    // Block k at 10·k ms: its microphone peak and its headphone level.
    const double micDb[] = {-30, -12, -40, -35, -20, -50, -45, -44, -43, -60, -61, -62, -63};
    const double phoneDb[] = {-33, -34, -10, -36, -37, -38, -39, -15, -41, -42, -43, -44, -45};
    const int blocks = int(std::size(micDb));
    for (int k = 0; k < blocks; ++k) {
        now = 10 * k;
        Block rx = filled(480, float(std::pow(10.0, phoneDb[k] / 20.0)), 0.0f);
        bridge.audioDst()->write(rx);
        Block b = peakBlock(micDb[k]);
        bridge.pultexCallback(b);
    }
    // Emitted at 0 ms (the clock never set), then whenever more than 30 ms
    // have passed: 40, 80 and 120 ms, each the maximum since the last.
    QCOMPARE(mic.count(), 4);
    QCOMPARE(phone.count(), 4);
    const double micWant[] = {-30, -12, -43, -60};
    const double phoneWant[] = {-33, -10, -15, -42};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(std::abs(mic.at(i).at(0).toDouble() - micWant[i]) < 0.01,
                 qPrintable(QString::number(mic.at(i).at(0).toDouble())));
        QVERIFY2(std::abs(phone.at(i).at(0).toDouble() - phoneWant[i]) < 0.01,
                 qPrintable(QString::number(phone.at(i).at(0).toDouble())));
    }
    // After an emission both accumulators are back at -90: silent blocks
    // (and silent receive audio) until the next emission give -90 on both,
    // not the -60 and -42 of the period before.
    for (int k = blocks; k <= 16; ++k) {
        now = 10 * k;
        Block rx = filled(480, 0.0f, 0.0f);
        bridge.audioDst()->write(rx);
        Block b = filled(480, 0.0f, 0.0f);
        bridge.pultexCallback(b);
    }
    QCOMPARE(mic.count(), 5);
    QCOMPARE(mic.at(4).at(0).toDouble(), -90.0);
    QCOMPARE(phone.at(4).at(0).toDouble(), -90.0);
}

void TstPultex2Bridge::metersStartAtOpen()
{
    zq::tarv2::ZQAudioServer server;
    HeadsetBridge bridge(server);
    std::int64_t now = 1000;
    bridge.setClock([&now] { return now; });
    QSignalSpy mic(&bridge, &HeadsetBridge::micLevel);
    bridge.startMeters(); // the panel opened at 1000 ms
    Block b = peakBlock(-20.0);
    for (int k = 0; k < 3; ++k) {
        now = 1000 + 10 * k;
        bridge.pultexCallback(b);
    }
    QCOMPARE(mic.count(), 0);
    now = 1031;
    bridge.pultexCallback(b);
    QCOMPARE(mic.count(), 1);
}

void TstPultex2Bridge::attachOrder()
{
    zq::tarv2::ZQAudioServer server;
    {
        HeadsetBridge bridge(server);
        bridge.attach();
        bridge.attach(); // once only
        QVERIFY(server.contains(std::static_pointer_cast<zq::audio::AudioSrcAbstract>(bridge.audioSrc())));
        QVERIFY(server.contains(std::static_pointer_cast<zq::audio::AudioDstAbstract>(bridge.audioDst())));
        QVERIFY(bridge.audioSrc()->write(filled(480, 0.5f, 0.5f)));
        Block out(480);
        QVERIFY(server.read(out)); // the bridge's source is the server's first
        QCOMPARE(out[0].re, 0.5f);
    }
    // The bridge detached itself when it went: the server reads silence.
    Block out = filled(480, 1.0f, 1.0f);
    QVERIFY(server.read(out));
    QCOMPARE(out[0].re, 0.0f);
}

void TstPultex2Bridge::serverBetweenPanelAndListener()
{
    auto sim = std::make_shared<SimPultex2>("sim-pultex2/1");
    hid_api::set_backend(sim);
    {
        zq::tarv2::ZQAudioServer server;
        auto listener = std::make_shared<RecordingListener>(server);
        server.attach(std::static_pointer_cast<zq::audio::AudioEventListenerAbstract>(listener));
        Pultex2 panel;
        HeadsetBridge bridge(server);
        bridge.attach();
        bridge.bind(panel);
        bridge.clearSource();
        QVERIFY(panel.open(QStringLiteral("sim-pultex2/1")));
        bridge.startMeters();
        server.setEnable(true);
        QVERIFY(listener->enabled());

        sim->setMicTone(1000.0, -6.0);
        sim->sendMic(40);
        QVERIFY(sim->waitForPhoneBlocks(40, waitMs));
        QVERIFY(sim->waitIdle(waitMs));
        // One notify per microphone block; the listener read each block whole
        // from the bridge's source, and nothing was left in the ring.
        QCOMPARE(listener->notifies(), 40);
        const std::vector<Block> mic = listener->mic();
        QCOMPARE(mic.size(), std::size_t(40));
        QCOMPARE(bridge.audioSrc()->stored(), std::size_t(0));
        std::vector<float> micRe;
        for (std::size_t b = 4; b < mic.size(); ++b)
            for (const Sample& s : mic[b]) {
                QCOMPARE(s.re, s.im);
                micRe.push_back(s.re);
            }
        const double micDb = rmsDb(micRe) + 3.0103; // a sine's peak
        QVERIFY2(std::abs(micDb + 6.0) <= 0.5, qPrintable(QString::number(micDb)));
        const double micHz = crossingsHz(micRe);
        QVERIFY2(std::abs(micHz - 1000.0) <= 10.0, qPrintable(QString::number(micHz)));

        // The receive audio the listener wrote in each notify went out in
        // that block's headphone packet: 700 Hz left, 900 Hz right.
        const auto phone = sim->phoneBlocks();
        std::vector<float> left, right;
        for (std::size_t b = 4; b < phone.size(); ++b)
            for (const auto& s : phone[b]) {
                left.push_back(s.real());
                right.push_back(s.imag());
            }
        const double lHz = crossingsHz(left), rHz = crossingsHz(right);
        QVERIFY2(std::abs(lHz - 700.0) <= 10.0, qPrintable(QString::number(lHz)));
        QVERIFY2(std::abs(rHz - 900.0) <= 10.0, qPrintable(QString::number(rHz)));
        const double lDb = rmsDb(left) + 3.0103, rDb = rmsDb(right) + 3.0103;
        QVERIFY2(std::abs(lDb - 20.0 * std::log10(0.25)) <= 0.5, qPrintable(QString::number(lDb)));
        QVERIFY2(std::abs(rDb - 20.0 * std::log10(0.125)) <= 0.5, qPrintable(QString::number(rDb)));
        QCOMPARE(panel.phoneQueued(), std::size_t(0));

        server.setEnable(false);
        bridge.unbind(panel);
        panel.close();
    }
    hid_api::set_backend(nullptr);
}

void TstPultex2Bridge::toneMeter_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("gaps");
    QTest::addColumn<double>("noise");
    QTest::newRow("1000 Hz, 1 s") << 1000.0 << 1.0 << false << 0.0;
    QTest::newRow("997.3 Hz, 0.5 s, noise") << 997.3 << 0.5 << false << 0.05;
    QTest::newRow("1000 Hz, silent blocks") << 1000.0 << 1.0 << true << 0.0;
    QTest::newRow("3141.6 Hz, 0.25 s") << 3141.6 << 0.25 << false << 0.0;
}

void TstPultex2Bridge::toneMeter()
{
    // The simulated panel's reading of its headphones: a tone of 0.25 with
    // a weaker one at 300 Hz beside it; with gaps, every fifth 10 ms block is
    // silent (as when the receive audio runs short).
    QFETCH(double, hz);
    QFETCH(double, seconds);
    QFETCH(bool, gaps);
    QFETCH(double, noise);
    std::vector<float> x;
    std::uint32_t seed = 1;
    const std::size_t n = std::size_t(seconds * 48000.0);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double r = (double(seed >> 8) / double(1u << 24) - 0.5) * 2.0 * noise;
        const double t = double(i) / 48000.0;
        double v = 0.25 * std::sin(2.0 * M_PI * hz * t) + 0.05 * std::sin(2.0 * M_PI * 300.0 * t) + r;
        if (gaps && (i / 480) % 5 == 4)
            v = 0.0;
        x.push_back(float(v));
    }
    const double got = simtone::dominantHz(x, 48000.0);
    QVERIFY2(std::abs(got - hz) <= 0.5, qPrintable(QString::number(got, 'f', 3)));
    QVERIFY(std::isnan(simtone::dominantHz(std::vector<float>(63, 0.5f), 48000.0)));
    QVERIFY(std::isnan(simtone::dominantHz(std::vector<float>(4800, 0.0f), 48000.0)));
}

void TstPultex2Bridge::headphonesAtThePanelsRate()
{
    // Four seconds of the panel's 10 ms blocks, each with its 480 samples of
    // receive audio arriving just before it, as a radio on the panel's clock
    // delivers them; the radio is never more than `ahead` blocks ahead of
    // the panel's link thread (a loaded machine holding that thread up does
    // not pile up receive audio here). Every block's worth of receive audio
    // reaches the headphones: none is refused by the headphone queue, and
    // after the first block (the queue is short of 480 then) the tone runs
    // on without a cut or a silent block.
    constexpr int blocks = 400;
    constexpr int ahead = 4;
    auto sim = std::make_shared<SimPultex2>("sim-pultex2/1");
    hid_api::set_backend(sim);
    failedWrites = 0;
    previousHandler = qInstallMessageHandler(countFailedWrites);
    std::size_t mostQueued = 0;
    {
        zq::tarv2::ZQAudioServer server;
        auto listener = std::make_shared<ReceiveListener>(server);
        server.attach(std::static_pointer_cast<zq::audio::AudioEventListenerAbstract>(listener));
        Pultex2 panel;
        HeadsetBridge bridge(server);
        bridge.attach();
        bridge.bind(panel);
        bridge.clearSource();
        QVERIFY(panel.open(QStringLiteral("sim-pultex2/1")));
        server.setEnable(true);

        auto next = std::chrono::steady_clock::now();
        for (int k = 0; k < blocks; ++k) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            if (k >= ahead)
                QVERIFY(sim->waitForPhoneBlocks(std::size_t(k - ahead), waitMs));
            listener->produce(480);
            sim->sendMic(1);
            mostQueued = std::max(mostQueued, panel.phoneQueued());
        }
        QVERIFY(sim->waitForPhoneBlocks(blocks, waitMs));
        QVERIFY(sim->waitIdle(waitMs));
        server.setEnable(false);
        bridge.unbind(panel);
        panel.close();
    }
    qInstallMessageHandler(previousHandler);
    hid_api::set_backend(nullptr);

    QCOMPARE(failedWrites.load(), 0);
    // The headphone queue held no more than the blocks in flight.
    QVERIFY2(mostQueued <= std::size_t((ahead + 2) * 480 + ReceiveListener::blockSize),
             qPrintable(QString::number(mostQueued)));
    const auto phone = sim->phoneBlocks();
    QCOMPARE(phone.size(), std::size_t(blocks));
    // 480 samples are ten whole periods of 1000 Hz: a continuous tone has the
    // same phase in every block. A cut of 256 samples turns it by 120
    // degrees; a silent block has no amplitude. The first blocks are left to
    // the codec's start.
    std::complex<double> first;
    std::vector<float> left, right;
    for (std::size_t b = 3; b < phone.size(); ++b) {
        std::vector<float> l;
        for (const auto& s : phone[b]) {
            l.push_back(s.real());
            left.push_back(s.real());
            right.push_back(s.imag());
        }
        const std::complex<double> a = toneAt(l, 1000.0);
        if (b == 3)
            first = a;
        const double db = 20.0 * std::log10(std::abs(a) / 0.25);
        const double turn = std::abs(std::arg(a / first)) * 180.0 / M_PI;
        QVERIFY2(std::abs(db) <= 0.5 && turn <= 5.0,
                 qPrintable(QStringLiteral("block %1: %2 dB, turned by %3 degrees").arg(b).arg(db).arg(turn)));
    }
    const double lHz = simtone::dominantHz(left, 48000.0), rHz = simtone::dominantHz(right, 48000.0);
    QVERIFY2(std::abs(lHz - 1000.0) <= 0.5, qPrintable(QString::number(lHz)));
    QVERIFY2(std::abs(rHz - 700.0) <= 0.5, qPrintable(QString::number(rHz)));
}

QTEST_MAIN(TstPultex2Bridge)
#include "tst_pultex2_bridge.moc"
