#include "CwCoreManager.h"
#include "CwCoreProcessor.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int Rate = 48000;

std::shared_ptr<CwCoreProcessor> makeCore()
{
    auto core = std::dynamic_pointer_cast<CwCoreProcessor>(CwCoreManager::instance()->make());
    return core;
}

// Writes interleaved stereo floats as a 16-bit PCM WAVE file.
bool writeWav(const QString& path, const std::vector<float>& stereo)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const quint32 dataBytes = static_cast<quint32>(stereo.size() * 2);
    auto u32 = [&](quint32 v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF");
    u32(36 + dataBytes);
    file.write("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(Rate);
    u32(Rate * 4);
    u16(4);
    u16(16);
    file.write("data");
    u32(dataBytes);
    for (float v : stereo)
        u16(static_cast<quint16>(static_cast<qint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    return true;
}

// Runs "sox FILE -n remix 1 stat" (the left channel alone: sox measures an
// interleaved file as one stream) and returns its figures by name.
QMap<QString, double> soxStat(const QString& path)
{
    QProcess sox;
    sox.start("sox", QStringList() << path << "-n"
                                   << "remix"
                                   << "1"
                                   << "stat");
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0)
        return {};
    QMap<QString, double> figures;
    const QString text = QString::fromLocal8Bit(sox.readAllStandardError());
    for (const QString& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        bool ok = false;
        const double value = line.mid(colon + 1).trimmed().toDouble(&ok);
        if (ok)
            figures.insert(line.left(colon).simplified(), value);
    }
    return figures;
}

// The keyer's state once per millisecond while `steps` ms are processed;
// `events` are called at their millisecond.
std::vector<bool> keyedTimeline(CwCoreProcessor& core, int ms, const std::function<void(int)>& events)
{
    std::vector<bool> timeline;
    std::vector<float> block(48 * 2, 0.0f);
    for (int t = 0; t < ms; ++t) {
        events(t);
        core.process(block);
        timeline.push_back(core.engine().keyed());
    }
    return timeline;
}

// Lengths in ms of the runs of `state` in the timeline, complete runs only.
std::vector<int> runs(const std::vector<bool>& timeline, bool state)
{
    std::vector<int> lengths;
    std::size_t i = 0;
    while (i < timeline.size() && timeline[i] == state)
        ++i; // a run cut by the start is incomplete
    while (i < timeline.size()) {
        std::size_t j = i;
        while (j < timeline.size() && timeline[j] == timeline[i])
            ++j;
        if (timeline[i] == state && j < timeline.size())
            lengths.push_back(static_cast<int>(j - i));
        i = j;
    }
    return lengths;
}

} // namespace

class TestSidetone : public QObject
{
    Q_OBJECT
private slots:
    void keyedToneMeasuredBySox_data();
    void keyedToneMeasuredBySox();
    void volumeSetsLevel_data();
    void volumeSetsLevel();
    void freshCoreIsOpenAndSounds();
    void closedCoreLeavesBlockAndIgnoresKeys();
    void oddBlockLeavesLastFloat();
    void heldPaddleRepeatsElements_data();
    void heldPaddleRepeatsElements();
    void squeezeAlternates();
    void modeBAddsElementAfterSqueeze_data();
    void modeBAddsElementAfterSqueeze();
    void reversedPaddlesSwap();
    void parametersAreClamped_data();
    void parametersAreClamped();
    void settersRaceWithProcess();
    void repeatedKeyEventsAreFiltered();
};

void TestSidetone::keyedToneMeasuredBySox_data()
{
    QTest::addColumn<int>("pitch");
    QTest::newRow("500 Hz") << 500;
    QTest::newRow("700 Hz") << 700;
    QTest::newRow("1200 Hz") << 1200;
}

void TestSidetone::keyedToneMeasuredBySox()
{
    QFETCH(int, pitch);
    auto core = makeCore();
    core->setPitch(static_cast<size_t>(pitch));
    core->key(true);
    std::vector<float> audio(static_cast<std::size_t>(Rate) * 2, 0.0f); // one second
    QVERIFY(core->process(audio));

    QTemporaryDir dir;
    const QString path = dir.filePath("sidetone.wav");
    QVERIFY(writeWav(path, audio));
    const QMap<QString, double> stat = soxStat(path);
    QVERIFY2(stat.contains("Rough frequency"), "sox did not measure the file");
    const double measured = stat.value("Rough frequency");
    QVERIFY2(std::abs(measured - pitch) < pitch * 0.02,
             qPrintable(QString("sox measured %1 Hz for %2 Hz").arg(measured).arg(pitch)));
    // 0 dB: a full-scale sine, both channels alike.
    QVERIFY2(std::abs(stat.value("RMS amplitude") - std::sqrt(0.5)) < 0.02,
             qPrintable(QString::number(stat.value("RMS amplitude"))));
    for (std::size_t i = 0; i < audio.size(); i += 2)
        QCOMPARE(audio[i], audio[i + 1]);
}

void TestSidetone::volumeSetsLevel_data()
{
    QTest::addColumn<float>("volume");
    QTest::addColumn<double>("expectedDb");
    QTest::newRow("full") << 1.0f << 0.0;
    QTest::newRow("half") << 0.5f << -6.0206;
    QTest::newRow("tenth") << 0.1f << -20.0;
    QTest::newRow("silent is raised to -60 dB") << 0.0f << -60.0;
}

void TestSidetone::volumeSetsLevel()
{
    QFETCH(float, volume);
    QFETCH(double, expectedDb);
    auto core = makeCore();
    core->setVolume(volume);
    QVERIFY(std::abs(core->engine().volume() - expectedDb) < 0.01);
    core->key(true);
    std::vector<float> audio(static_cast<std::size_t>(Rate), 0.0f);
    core->process(audio);
    float peak = 0.0f;
    for (std::size_t i = Rate / 2; i < audio.size(); ++i) // past the rise
        peak = std::max(peak, std::abs(audio[i]));
    const double peakDb = 20.0 * std::log10(peak);
    QVERIFY2(std::abs(peakDb - expectedDb) < 0.1, qPrintable(QString("peak %1 dB").arg(peakDb)));
}

void TestSidetone::freshCoreIsOpenAndSounds()
{
    auto core = makeCore();
    QVERIFY(core->isOpen());
    QVERIFY(CwCoreManager::instance()->make() != CwCoreManager::instance()->make());
    core->key(true);
    std::vector<float> audio(2048, 0.0f);
    core->process(audio);
    QVERIFY(*std::max_element(audio.begin(), audio.end()) > 0.1f);
}

void TestSidetone::closedCoreLeavesBlockAndIgnoresKeys()
{
    auto core = makeCore();
    core->close();
    QVERIFY(!core->isOpen());
    core->dash(true);
    core->key(true);
    std::vector<float> audio(4096, 0.25f);
    QVERIFY(core->process(audio));
    QVERIFY(std::all_of(audio.begin(), audio.end(), [](float v) { return v == 0.25f; }));

    // Keys given while closed were not stored: after open the key sounds.
    core->open();
    QVERIFY(core->isOpen());
    core->key(true);
    std::vector<float> after(4096, 0.0f);
    core->process(after);
    QVERIFY(*std::max_element(after.begin(), after.end()) > 0.1f);
}

void TestSidetone::oddBlockLeavesLastFloat()
{
    // 5 floats are 2 stereo frames; the fifth float is not touched.
    auto core = makeCore();
    core->setRamp(1);
    core->key(true);
    std::vector<float> warmUp(2 * 480, 0.0f);
    core->process(warmUp);
    std::vector<float> block(5, 0.5f);
    QVERIFY(core->process(gsl::span<float>(block.data(), block.size())));
    QCOMPARE(block[4], 0.5f);
    QVERIFY(block[0] != 0.5f || block[2] != 0.5f);
}

void TestSidetone::heldPaddleRepeatsElements_data()
{
    QTest::addColumn<bool>("dash");
    QTest::addColumn<int>("wpm");
    QTest::addColumn<int>("weight"); // dot or dash weight, %
    QTest::addColumn<int>("pause");  // %
    QTest::newRow("dots at 30 wpm") << false << 30 << 100 << 100;
    QTest::newRow("dots at 20 wpm, heavy") << false << 20 << 150 << 100;
    QTest::newRow("dashes at 30 wpm") << true << 30 << 300 << 100;
    QTest::newRow("dashes at 25 wpm, long pause") << true << 25 << 400 << 200;
}

void TestSidetone::heldPaddleRepeatsElements()
{
    QFETCH(bool, dash);
    QFETCH(int, wpm);
    QFETCH(int, weight);
    QFETCH(int, pause);
    auto core = makeCore();
    core->setSpeed(static_cast<size_t>(wpm));
    if (dash)
        core->setDash(static_cast<size_t>(weight));
    else
        core->setDot(static_cast<size_t>(weight));
    core->setPause(static_cast<size_t>(pause));
    const std::vector<bool> timeline = keyedTimeline(*core, 3000, [&](int t) {
        if (t == 0)
            dash ? core->dash(true) : core->dot(true);
    });
    const double unit = 1200.0 / wpm;
    const std::vector<int> on = runs(timeline, true);
    const std::vector<int> off = runs(timeline, false);
    QVERIFY(on.size() >= 5);
    for (int length : on)
        QVERIFY2(std::abs(length - unit * weight / 100.0) <= 2.0, qPrintable(QString::number(length)));
    for (int length : off)
        QVERIFY2(std::abs(length - unit * pause / 100.0) <= 2.0, qPrintable(QString::number(length)));
}

void TestSidetone::squeezeAlternates()
{
    auto core = makeCore(); // 30 wpm: dot 40 ms, dash 120 ms
    const std::vector<bool> timeline = keyedTimeline(*core, 2000, [&](int t) {
        if (t == 0) {
            core->dot(true);
            core->dash(true);
        }
    });
    const std::vector<int> on = runs(timeline, true);
    QVERIFY(on.size() >= 6);
    // Dots of 40 ms and dashes of 120 ms take turns.
    for (std::size_t i = 1; i < on.size(); ++i)
        QVERIFY2(std::abs(on[i] - on[i - 1]) >= 70, "elements did not alternate");
}

void TestSidetone::modeBAddsElementAfterSqueeze_data()
{
    QTest::addColumn<bool>("typeB");
    QTest::addColumn<int>("elements");
    QTest::newRow("mode A: the dash only") << false << 1;
    QTest::newRow("mode B: the dash and one dot") << true << 2;
}

void TestSidetone::modeBAddsElementAfterSqueeze()
{
    // Dash paddle down, dot paddle tapped during the dash, both released
    // before the dash ends.
    QFETCH(bool, typeB);
    QFETCH(int, elements);
    auto core = makeCore();
    core->setTypeB(typeB);
    const std::vector<bool> timeline = keyedTimeline(*core, 600, [&](int t) {
        if (t == 0)
            core->dash(true);
        if (t == 30)
            core->dot(true);
        if (t == 50) {
            core->dot(false);
            core->dash(false);
        }
    });
    std::vector<bool> padded = timeline;
    padded.insert(padded.begin(), false);
    QCOMPARE(static_cast<int>(runs(padded, true).size()), elements);
}

void TestSidetone::reversedPaddlesSwap()
{
    auto core = makeCore();
    core->setReversePaddle(true);
    std::vector<bool> timeline = keyedTimeline(*core, 1000, [&](int t) {
        if (t == 0)
            core->dot(true); // the dot paddle now gives dashes
    });
    timeline.insert(timeline.begin(), false);
    const std::vector<int> on = runs(timeline, true);
    QVERIFY(!on.empty());
    QVERIFY2(std::abs(on.front() - 120) <= 2, qPrintable(QString::number(on.front())));
}

void TestSidetone::parametersAreClamped_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("dot");
    QTest::addColumn<int>("dash");
    QTest::addColumn<int>("pause");
    QTest::addColumn<int>("ramp");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<QList<double>>("expected"); // speed, dot, dash, pause, ramp, pitch
    QTest::newRow("in range") << 25 << 120 << 350 << 90 << 5 << 600 << QList<double>{25, 120, 350, 90, 5, 600};
    QTest::newRow("all low") << 0 << 10 << 100 << 0 << 0 << 50 << QList<double>{1, 60, 200, 60, 1, 200};
    QTest::newRow("all high") << 99 << 900 << 900 << 300 << 80 << 5000 << QList<double>{60, 200, 500, 200, 25, 1500};
}

void TestSidetone::parametersAreClamped()
{
    QFETCH(int, speed);
    QFETCH(int, dot);
    QFETCH(int, dash);
    QFETCH(int, pause);
    QFETCH(int, ramp);
    QFETCH(int, pitch);
    QFETCH(QList<double>, expected);
    auto core = makeCore();
    SDR::CwParam param;
    param.speed = static_cast<quint16>(speed);
    param.dot = static_cast<quint16>(dot);
    param.dash = static_cast<quint16>(dash);
    param.pause = static_cast<quint16>(pause);
    param.ramp = static_cast<quint16>(ramp);
    param.pitch = static_cast<quint16>(pitch);
    param.typeB = true;
    param.iambic = false;
    param.reversePaddle = true;
    core->setCwParam(param);
    const zq::cw_engine engine = core->engine();
    QCOMPARE(double(engine.speed()), expected[0]);
    QCOMPARE(double(engine.dot()), expected[1]);
    QCOMPARE(double(engine.dash()), expected[2]);
    QCOMPARE(double(engine.pause()), expected[3]);
    QCOMPARE(engine.ramp(), expected[4]);
    QCOMPARE(engine.pitch(), expected[5]);
    QCOMPARE(engine.mode(), zq::cw_engine::ModeB);
    QVERIFY(!engine.iambic());
    QVERIFY(engine.reversePaddle());
}

void TestSidetone::settersRaceWithProcess()
{
    // Parameters and keys from one thread while another runs the audio
    // blocks: every sample stays a bounded tone sample.
    auto core = makeCore();
    std::atomic<bool> stop{false};
    std::thread gui([&] {
        std::mt19937 random(42);
        while (!stop.load()) {
            core->setPitch(200 + random() % 1300);
            core->setRamp(1 + random() % 25);
            core->setSpeed(1 + random() % 60);
            core->setDash(200 + random() % 300);
            core->dot(random() % 2);
            core->dash(random() % 2);
            core->key(random() % 2);
            core->setVolume(static_cast<float>(random() % 100) / 100.0f);
        }
    });
    bool bounded = true;
    std::vector<float> block(512);
    for (int i = 0; i < 3000 && bounded; ++i) {
        std::fill(block.begin(), block.end(), 0.0f);
        core->process(block);
        for (float v : block)
            bounded = bounded && std::isfinite(v) && std::abs(v) <= 1.0001f;
    }
    stop = true;
    gui.join();
    QVERIFY(bounded);
}

void TestSidetone::repeatedKeyEventsAreFiltered()
{
    // The key held down across close and open: the core forgot it, the engine
    // did not. Pressing it again changes nothing the engine has not heard,
    // and releasing it silences the tone.
    auto core = makeCore();
    core->key(true);
    std::vector<float> block(960, 0.0f);
    core->process(block);
    QVERIFY(core->engine().keyed());
    core->close();
    core->open();
    core->key(true);
    QVERIFY(core->engine().keyed());
    core->key(false);
    QVERIFY(!core->engine().keyed());
}

QTEST_GUILESS_MAIN(TestSidetone)
#include "tst_sidetone.moc"
