// The sidetone engine on sample blocks (element lengths and shapes, the
// iambic states, straight mode, the volume glide) and the CW core around it
// (key filtering, close, the tables swapped in outside the audio lock, no
// allocation in the audio path), with the tone written as WAVE and measured
// by sox.

#include "CwCoreManager.h"
#include "CwCoreProcessor.h"
#include "cw_engine.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <ctime>
#include <random>
#include <sched.h>
#include <thread>
#include <vector>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace {

constexpr int Rate = 48000;
using Engine = zq::cw_engine;
using State = zq::cw_engine::State;

std::shared_ptr<CwCoreProcessor> makeCore()
{
    return std::dynamic_pointer_cast<CwCoreProcessor>(CwCoreManager::instance()->make());
}

// ---- allocation watch (AddressSanitizer's allocator hooks) -------------------------------

// What the hooks do on a thread that armed them.
enum Watch { WatchOff, WatchCount, WatchAudioRuns };
thread_local Watch t_watch = WatchOff;
std::atomic<long> g_allocations{0};
// Blocks the audio thread has finished; an allocation on the watching
// thread waits until two more are done, which cannot happen while it holds
// the audio lock.
std::atomic<long> g_audioBlocks{0};
std::atomic<bool> g_audioStuck{false};

long nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void onAllocation()
{
    if (t_watch == WatchCount) {
        ++g_allocations;
    } else if (t_watch == WatchAudioRuns && !g_audioStuck.load()) {
        const long before = g_audioBlocks.load();
        // Generous: the audio thread may wait for a core on a loaded machine.
        const long deadline = nowMs() + 60000;
        while (g_audioBlocks.load() < before + 2) {
            if (nowMs() > deadline) {
                g_audioStuck = true;
                break;
            }
            sched_yield();
        }
    }
}

void mallocHook(const volatile void*, size_t)
{
    onAllocation();
}

void freeHook(const volatile void* p)
{
    if (p)
        onAllocation();
}

bool hooksInstalled()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                  __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook) != 0;
    return installed;
}

// ---- WAVE and sox -----------------------------------------------------------------------

// Writes interleaved stereo floats as a 32-bit float WAVE file.
bool writeWav(const QString& path, const std::vector<float>& stereo)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const quint32 dataBytes = static_cast<quint32>(stereo.size() * 4);
    auto u32 = [&](quint32 v) { file.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { file.write(reinterpret_cast<const char*>(&v), 2); };
    file.write("RIFF");
    u32(4 + 26 + 12 + 8 + dataBytes);
    file.write("WAVEfmt ");
    u32(18);
    u16(3); // IEEE float
    u16(2);
    u32(Rate);
    u32(Rate * 8);
    u16(8);
    u16(32);
    u16(0);
    file.write("fact");
    u32(4);
    u32(static_cast<quint32>(stereo.size() / 2));
    file.write("data");
    u32(dataBytes);
    file.write(reinterpret_cast<const char*>(stereo.data()), qint64(dataBytes));
    return file.error() == QFileDevice::NoError;
}

// "sox FILE -n remix CHANNEL stat": its figures by name.
QMap<QString, double> soxStat(const QString& path, int channel)
{
    QProcess sox;
    sox.start("sox", QStringList() << path << "-n"
                                   << "remix" << QString::number(channel) << "stat");
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0)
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

// ---- running an engine ------------------------------------------------------------------

// Set when an engine added different values to the two parts of a sample.
bool g_leftRightDiffer = false;

// Runs `count` samples one at a time from silence; returns the left channel
// and records the state after each sample.
std::vector<float> run(Engine& engine, std::size_t count, std::vector<State>* states = nullptr)
{
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::complex<float> sample(0.0f, 0.0f);
        engine.process(gsl::span<std::complex<float>>(&sample, 1));
        if (sample.real() != sample.imag())
            g_leftRightDiffer = true;
        out[i] = sample.real();
        if (states)
            states->push_back(engine.state());
    }
    return out;
}

// The states entered, in order, without repeats in a row.
std::vector<State> entered(const std::vector<State>& states)
{
    std::vector<State> out;
    for (State s : states)
        if (out.empty() || out.back() != s)
            out.push_back(s);
    return out;
}

// Lengths of the runs of `keyed` (true: the engine keyed) in frames, complete
// runs only; the keyed state of the core is read after each frame.
std::vector<int> keyedRuns(CwCoreProcessor& core, int frames, bool keyed, const std::function<void(int)>& events)
{
    std::vector<bool> line;
    std::vector<float> frame(2, 0.0f);
    for (int i = 0; i < frames; ++i) {
        events(i);
        core.process(frame);
        line.push_back(core.inspect([](const Engine& e) { return e.keyed(); }));
    }
    std::vector<int> lengths;
    std::size_t i = 0;
    while (i < line.size() && line[i] == keyed)
        ++i; // a run cut by the start is incomplete
    while (i < line.size()) {
        std::size_t j = i;
        while (j < line.size() && line[j] == line[i])
            ++j;
        if (line[i] == keyed && j < line.size())
            lengths.push_back(static_cast<int>(j - i));
        i = j;
    }
    return lengths;
}

// Derived lengths at 48000 Hz, as the engine defines them.
struct Lengths
{
    long unit, dot, dash, pause, ramp, dotTone, dashTone, gap;
};

Lengths lengths(int wpm, int dotWeight, int dashWeight, int pauseWeight, double rampMs)
{
    Lengths l{};
    l.unit = long(1.2 / wpm * Rate);
    l.dot = long(l.unit * 0.01 * dotWeight);
    l.dash = long(l.unit * 0.01 * dashWeight);
    l.pause = long(pauseWeight * l.unit * 0.01);
    const double o = std::max(2.0, std::min(rampMs * 0.001 * Rate, double(l.dot / 2)));
    l.ramp = long(o);
    l.dotTone = long(o + l.dot);
    l.dashTone = long(o + l.dash);
    l.gap = long(l.pause - o / 2);
    return l;
}

} // namespace

class TestSidetone : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY2(!g_leftRightDiffer, "left and right differ"); }

    // The engine.
    void dotAtDefaults();
    void derivedLengths_data();
    void derivedLengths();
    void squeezeAlternatesFromDash();
    void typeGuard_data();
    void typeGuard();
    void reversePaddleStartsDot();
    void straightMode_data();
    void straightMode();
    void straightKeyInIambicMode();
    void disabledEngineStartsNothing();
    void volumeLimitsAndGlide();
    void pitchWithinTolerance();

    // The CW core.
    void keyedToneMeasuredBySox_data();
    void keyedToneMeasuredBySox();
    void volumeSetsLevel_data();
    void volumeSetsLevel();
    void freshCoreIsOpenAndSounds();
    void closedCoreLeavesBlockAndIgnoresKeys();
    void closeReleasesAndIdles();
    void oddBlockLeavesLastFloat();
    void heldPaddleRepeatsElements_data();
    void heldPaddleRepeatsElements();
    void typeBAddsDotAfterTouch_data();
    void typeBAddsDotAfterTouch();
    void parametersAreClamped_data();
    void parametersAreClamped();
    void settersRaceWithProcess();
    void noAllocationInProcess();
    void tablesBuiltOutsideTheAudioLock();
    void timedKeyKeepsItsLength_data();
    void timedKeyKeepsItsLength();
    void timedPaddleStartsAtItsSample();
    void untimedKeyActsAfterQueuedChanges();
    void closeDropsQueuedChanges();
    void plannedKeySoundsAtItsTime_data();
    void plannedKeySoundsAtItsTime();
    void plannedKeyToldAgain();
};

// ---- the engine --------------------------------------------------------------------------

void TestSidetone::dotAtDefaults()
{
    Engine engine;
    const Engine::tables& t = engine.derived();
    QCOMPARE(t.unit, std::uint64_t(1920));
    QCOMPARE(t.rampTable.size(), std::size_t(336));
    QCOMPARE(t.dotToneLength, std::uint64_t(2256));
    QCOMPARE(t.dashToneLength, std::uint64_t(6096));
    QCOMPARE(t.elementGap, std::uint64_t(1752));
    QCOMPARE(t.guard, std::uint64_t(1200));

    // A dot pressed and released at once.
    engine.setKey(false, true);
    QCOMPARE(engine.state(), State::Dot);
    engine.setKey(false, false);
    std::vector<State> states;
    const std::vector<float> out = run(engine, 2256 + 1752 + 200, &states);

    // The tone as defined: 0.3 sin(phi n), phi accumulated in single
    // precision, both ends along exp(-(i / 336 - 1)^2 / 0.1352).
    const float delta = 700.0f * 6.2831855f / 48000.0f;
    float phi = 0.0f;
    double worst = 0.0;
    for (int n = 0; n < 2256; ++n) {
        double expected = 0.3 * std::sin(double(phi));
        const int i = std::min(n, 2255 - n);
        if (i < 336)
            expected *= std::exp(-std::pow(double(i) / 336.0 - 1.0, 2.0) / 0.1352);
        worst = std::max(worst, std::abs(double(out[size_t(n)]) - expected));
        phi += delta;
    }
    QVERIFY2(worst <= 1e-6, qPrintable(QString::number(worst)));
    // The ramp rises from about 0.0006 to nearly 1.
    QVERIFY(std::abs(t.rampTable.front() - 0.00062f) < 0.00005f);
    QVERIFY(t.rampTable.back() > 0.9999f);
    // Full amplitude between the ramps.
    float peak = 0.0f;
    for (int n = 336; n < 2256 - 336; ++n)
        peak = std::max(peak, std::abs(out[size_t(n)]));
    QVERIFY(std::abs(peak - 0.3f) < 0.001f);
    // Then 1752 silent samples and idle.
    for (int n = 2256; n < int(out.size()); ++n)
        QCOMPARE(out[size_t(n)], 0.0f);
    QCOMPARE(states[2254], State::Dot);
    QCOMPARE(states[2255], State::DotPause);
    QCOMPARE(states[2256 + 1750], State::DotPause);
    QCOMPARE(states[2256 + 1751], State::Idle);
}

void TestSidetone::derivedLengths_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("dot");
    QTest::addColumn<double>("ramp");
    QTest::addColumn<int>("wpm");
    QTest::addColumn<int>("dotWeight");
    QTest::addColumn<double>("rampMs");
    QTest::addColumn<qulonglong>("rampSamples");

    QTest::newRow("speed 0 gives 1 wpm") << 0 << 100 << 7.0 << 1 << 100 << 7.0 << 336ull;
    QTest::newRow("speed 99 gives 60") << 99 << 100 << 7.0 << 60 << 100 << 7.0 << 336ull;
    QTest::newRow("dot 250 gives 200 %") << 30 << 250 << 7.0 << 30 << 200 << 7.0 << 336ull;
    QTest::newRow("dot 10 gives 60 %") << 30 << 10 << 7.0 << 30 << 60 << 7.0 << 336ull;
    QTest::newRow("ramp 30 gives 25 ms") << 30 << 100 << 30.0 << 30 << 100 << 25.0 << 960ull;
    QTest::newRow("25 ms at 60 wpm: half a dot") << 60 << 100 << 30.0 << 60 << 100 << 25.0 << 480ull;
    QTest::newRow("ramp 0 gives 1 ms") << 30 << 100 << 0.0 << 30 << 100 << 1.0 << 48ull;
}

void TestSidetone::derivedLengths()
{
    QFETCH(int, speed);
    QFETCH(int, dot);
    QFETCH(double, ramp);
    QFETCH(int, wpm);
    QFETCH(int, dotWeight);
    QFETCH(double, rampMs);
    QFETCH(qulonglong, rampSamples);

    Engine engine;
    engine.setSpeed(static_cast<unsigned long>(speed));
    engine.setDot(static_cast<unsigned long>(dot));
    engine.setRamp(ramp);
    QCOMPARE(engine.speed(), std::uint64_t(wpm));
    QCOMPARE(engine.dot(), std::uint64_t(dotWeight));
    QCOMPARE(engine.ramp(), rampMs);
    const Lengths l = lengths(wpm, dotWeight, 300, 100, rampMs);
    const Engine::tables& t = engine.derived();
    QCOMPARE(t.unit, std::uint64_t(l.unit));
    QCOMPARE(t.rampTable.size(), std::size_t(rampSamples));
    QCOMPARE(t.dotToneLength, std::uint64_t(l.dotTone));
    QCOMPARE(t.dashToneLength, std::uint64_t(l.dashTone));
    QCOMPARE(t.elementGap, std::uint64_t(l.gap));
    QCOMPARE(t.dotTone.size(), std::size_t(l.dotTone));
    QCOMPARE(t.dashTone.size(), std::size_t(l.dashTone));
    if (speed == 0)
        QCOMPARE(t.unit, std::uint64_t(57600));
}

void TestSidetone::squeezeAlternatesFromDash()
{
    Engine engine;
    engine.setKey(true, true);
    QCOMPARE(engine.state(), State::Dash);
    std::vector<State> states;
    run(engine, 60000, &states);
    std::vector<State> elements;
    for (State s : entered(states))
        if (s == State::Dash || s == State::Dot)
            elements.push_back(s);
    QVERIFY(elements.size() >= 5);
    for (std::size_t i = 0; i < elements.size(); ++i)
        QCOMPARE(elements[i], i % 2 == 0 ? State::Dash : State::Dot);
}

void TestSidetone::typeGuard_data()
{
    QTest::addColumn<bool>("typeB");
    QTest::addColumn<int>("touchAt"); // samples into the dash
    QTest::addColumn<bool>("dotFollows");

    QTest::newRow("A, within the guard") << false << 1199 << false;
    QTest::newRow("A, at the guard") << false << 1200 << true;
    QTest::newRow("A, late in the dash") << false << 5000 << true;
    QTest::newRow("B, at once") << true << 0 << true;
    QTest::newRow("B, within the guard") << true << 1199 << true;
}

void TestSidetone::typeGuard()
{
    // The dash paddle pressed; the dot paddle touched during the dash and
    // both released before the dash ends.
    QFETCH(bool, typeB);
    QFETCH(int, touchAt);
    QFETCH(bool, dotFollows);
    Engine engine;
    engine.setMode(typeB ? Engine::ModeB : Engine::ModeA);
    engine.setKey(true, false);
    run(engine, std::size_t(touchAt));
    engine.setKey(true, true);
    run(engine, 1);
    engine.setKey(false, false);
    std::vector<State> states;
    run(engine, 20000, &states);
    const std::vector<State> path = entered(states);
    const bool dot = std::find(path.begin(), path.end(), State::Dot) != path.end();
    QCOMPARE(dot, dotFollows);
    QCOMPARE(path.back(), State::Idle);
}

void TestSidetone::reversePaddleStartsDot()
{
    Engine engine;
    engine.setReversePaddle(true);
    engine.setKey(true, false);
    QCOMPARE(engine.state(), State::Dot);
    engine.setKey(false, false);
    std::vector<State> states;
    run(engine, 5000, &states);
    QCOMPARE(entered(states), (std::vector<State>{State::Dot, State::DotPause, State::Idle}));
}

void TestSidetone::straightMode_data()
{
    QTest::addColumn<bool>("dash");
    QTest::newRow("dash paddle") << true;
    QTest::newRow("dot paddle") << false;
}

void TestSidetone::straightMode()
{
    // Either paddle keys a ramped, continuous tone while it is held.
    QFETCH(bool, dash);
    Engine engine;
    engine.setIambic(false);
    engine.setKey(dash, !dash);
    QCOMPARE(engine.state(), State::KeyBegin);
    std::vector<State> states;
    const std::vector<float> held = run(engine, 24000, &states);
    QCOMPARE(entered(states), (std::vector<State>{State::KeyBegin, State::KeyProc}));
    // 0.3 sin, the ramp at its start.
    float early = 0.0f, late = 0.0f;
    for (std::size_t i = 0; i < 100; ++i)
        early = std::max(early, std::abs(held[i]));
    for (std::size_t i = 400; i < held.size(); ++i)
        late = std::max(late, std::abs(held[i]));
    QVERIFY2(early < 0.01f, qPrintable(QString::number(early)));
    QVERIFY(std::abs(late - 0.3f) < 0.001f);
    // No gap in the held tone: every 48 samples (less than a period of
    // 700 Hz) reach well above zero.
    for (std::size_t i = 400; i + 48 <= held.size(); i += 48) {
        float m = 0.0f;
        for (std::size_t j = i; j < i + 48; ++j)
            m = std::max(m, std::abs(held[j]));
        QVERIFY(m > 0.2f);
    }
    engine.setKey(false, false);
    states.clear();
    const std::vector<float> after = run(engine, 2000, &states);
    QCOMPARE(entered(states), (std::vector<State>{State::KeyEnd, State::Idle}));
    for (std::size_t i = 400; i < after.size(); ++i)
        QCOMPARE(after[i], 0.0f);
}

void TestSidetone::straightKeyInIambicMode()
{
    Engine engine;
    engine.setKey(true);
    QCOMPARE(engine.state(), State::KeyBegin);
    std::vector<State> states;
    run(engine, 1000, &states);
    QCOMPARE(states.back(), State::KeyProc);
    engine.setKey(false);
    states.clear();
    run(engine, 1000, &states);
    QCOMPARE(entered(states), (std::vector<State>{State::KeyEnd, State::Idle}));
}

void TestSidetone::disabledEngineStartsNothing()
{
    Engine engine;
    engine.setKey(false, true);
    engine.setEnable(false);
    // The running dot plays on; at its gap's end the machine goes idle.
    std::vector<State> states;
    run(engine, 5000, &states);
    QCOMPARE(entered(states), (std::vector<State>{State::Dot, State::DotPause, State::Idle}));
    engine.setKey(true, false);
    engine.setKey(true);
    QCOMPARE(engine.state(), State::Idle);
    engine.setEnable(true);
    engine.setKey(false);
    engine.setKey(true);
    QCOMPARE(engine.state(), State::KeyBegin);
}

void TestSidetone::volumeLimitsAndGlide()
{
    Engine engine;
    engine.setVolume(3.0);
    QCOMPARE(engine.volume(), 0.0);
    engine.setVolume(-80.0);
    QCOMPARE(engine.volume(), -60.0);
    QVERIFY(std::abs(engine.targetGain() - 0.001f) < 1e-7f);

    // From 0 dB to -60 dB: 63 % of the step after 30 ms (time constant).
    QCOMPARE(engine.gain(), 1.0f);
    const float goal = 1.0f - (1.0f - std::exp(-1.0f)) * (1.0f - 0.001f);
    int samples = 0;
    std::vector<std::complex<float>> one(1);
    while (engine.gain() > goal && samples < Rate) {
        engine.process(one);
        ++samples;
    }
    const double ms = samples * 1000.0 / Rate;
    QVERIFY2(std::abs(ms - 30.0) <= 1.0, qPrintable(QString::number(ms)));
}

void TestSidetone::pitchWithinTolerance()
{
    Engine engine;
    const float delta = engine.derived().phaseIncrement;
    engine.setPitch(700.001); // |700 - 700.001| * 1e5 <= 700: equal
    QCOMPARE(engine.pitch(), 700.0);
    QCOMPARE(engine.derived().phaseIncrement, delta);
    engine.setPitch(700.01);
    QVERIFY(engine.pitch() != 700.0);
    QVERIFY(engine.derived().phaseIncrement != delta);
    engine.setPitch(5000);
    QCOMPARE(engine.pitch(), 1500.0);
    engine.setPitch(10);
    QCOMPARE(engine.pitch(), 200.0);
}

// ---- the CW core -------------------------------------------------------------------------

void TestSidetone::keyedToneMeasuredBySox_data()
{
    QTest::addColumn<int>("pitch");
    QTest::addColumn<double>("tolerance"); // Hz; sox's rough frequency is coarser away from 700 Hz
    QTest::newRow("500 Hz") << 500 << 2.0;
    QTest::newRow("700 Hz") << 700 << 1.0;
    QTest::newRow("1200 Hz") << 1200 << 3.0;
}

void TestSidetone::keyedToneMeasuredBySox()
{
    // The straight key held for 2 s: the tone's frequency and its peak of
    // 0.3 (-10.46 dBFS), as sox reads them from the WAVE file.
    QFETCH(int, pitch);
    QFETCH(double, tolerance);
    auto core = makeCore();
    core->setPitch(static_cast<size_t>(pitch));
    core->key(true);
    std::vector<float> audio(static_cast<std::size_t>(Rate) * 2 * 2, 0.0f);
    QVERIFY(core->process(audio));
    for (std::size_t i = 0; i < audio.size(); i += 2)
        QCOMPARE(audio[i], audio[i + 1]);

    QTemporaryDir dir;
    const QString path = dir.filePath("sidetone.wav");
    QVERIFY(writeWav(path, audio));
    for (int channel : {1, 2}) {
        const QMap<QString, double> stat = soxStat(path, channel);
        QVERIFY2(stat.contains("Rough frequency"), "sox did not measure the file");
        const double hz = stat.value("Rough frequency");
        QVERIFY2(std::abs(hz - pitch) <= tolerance, qPrintable(QString("sox measured %1 Hz for %2 Hz").arg(hz).arg(pitch)));
        const double peakDb = 20.0 * std::log10(stat.value("Maximum amplitude"));
        QVERIFY2(std::abs(peakDb - -10.46) <= 0.05, qPrintable(QString("peak %1 dBFS").arg(peakDb)));
    }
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
    QVERIFY(std::abs(core->inspect([](const Engine& e) { return e.volume(); }) - expectedDb) < 0.01);
    core->key(true);
    // One second: the glide (30 ms time constant) has settled long before
    // the second half.
    std::vector<float> audio(static_cast<std::size_t>(Rate) * 2, 0.0f);
    core->process(audio);
    float peak = 0.0f;
    for (std::size_t i = audio.size() / 2; i < audio.size(); ++i)
        peak = std::max(peak, std::abs(audio[i]));
    const double peakDb = 20.0 * std::log10(peak / 0.3);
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

void TestSidetone::closeReleasesAndIdles()
{
    // Closed with the key and a paddle held: a reopened core is silent, and
    // its first press keys.
    auto core = makeCore();
    core->key(true);
    core->dash(true);
    std::vector<float> block(960, 0.0f);
    core->process(block);
    QVERIFY(core->inspect([](const Engine& e) { return e.keyed(); }));
    core->close();
    QCOMPARE(core->inspect([](const Engine& e) { return e.state(); }), State::Idle);
    core->open();
    std::vector<float> silent(48000, 0.0f);
    core->process(silent);
    QVERIFY(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));

    core->key(true);
    QCOMPARE(core->inspect([](const Engine& e) { return e.state(); }), State::KeyBegin);
    core->key(false);
    std::vector<float> rest(48000, 0.0f);
    core->process(rest);
    QCOMPARE(core->inspect([](const Engine& e) { return e.state(); }), State::Idle);
    core->dash(true);
    QCOMPARE(core->inspect([](const Engine& e) { return e.state(); }), State::Dash);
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
    const auto events = [&](int t) {
        if (t == 0)
            dash ? core->dash(true) : core->dot(true);
    };
    const Lengths l = lengths(wpm, dash ? 100 : weight, dash ? weight : 300, pause, 7.0);
    const std::vector<int> on = keyedRuns(*core, 3 * Rate, true, events);
    QVERIFY(on.size() >= 5);
    for (int length : on)
        QCOMPARE(long(length), dash ? l.dashTone : l.dotTone);
    auto again = makeCore();
    core = again;
    core->setSpeed(static_cast<size_t>(wpm));
    if (dash)
        core->setDash(static_cast<size_t>(weight));
    else
        core->setDot(static_cast<size_t>(weight));
    core->setPause(static_cast<size_t>(pause));
    const std::vector<int> off = keyedRuns(*core, 3 * Rate, false, events);
    QVERIFY(off.size() >= 4);
    for (int length : off)
        QCOMPARE(long(length), l.gap);
}

void TestSidetone::typeBAddsDotAfterTouch_data()
{
    QTest::addColumn<bool>("typeB");
    QTest::addColumn<int>("elements");
    QTest::newRow("type A: the dash only") << false << 1;
    QTest::newRow("type B: the dash and one dot") << true << 2;
}

void TestSidetone::typeBAddsDotAfterTouch()
{
    // Dash paddle down, the dot paddle touched 10 ms into the dash (within
    // the type-A guard), both released before the dash ends.
    QFETCH(bool, typeB);
    QFETCH(int, elements);
    auto core = makeCore();
    core->setTypeB(typeB);
    int count = 0;
    bool was = false;
    std::vector<float> frame(2, 0.0f);
    for (int i = 0; i < Rate; ++i) {
        if (i == 0)
            core->dash(true);
        if (i == 480)
            core->dot(true);
        if (i == 2400) {
            core->dot(false);
            core->dash(false);
        }
        core->process(frame);
        const State s = core->inspect([](const Engine& e) { return e.state(); });
        const bool element = s == State::Dash || s == State::Dot;
        count += element && !was ? 1 : 0;
        was = element;
    }
    QCOMPARE(count, elements);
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
    core->inspect([&](const Engine& engine) {
        QCOMPARE(double(engine.speed()), expected[0]);
        QCOMPARE(double(engine.dot()), expected[1]);
        QCOMPARE(double(engine.dash()), expected[2]);
        QCOMPARE(double(engine.pause()), expected[3]);
        QCOMPARE(engine.ramp(), expected[4]);
        QCOMPARE(engine.pitch(), expected[5]);
        QCOMPARE(engine.mode(), zq::cw_engine::ModeB);
        QVERIFY(!engine.iambic());
        QVERIFY(engine.reversePaddle());
        // The tables follow the values.
        const Lengths l = lengths(int(expected[0]), int(expected[1]), int(expected[2]), int(expected[3]), expected[4]);
        QCOMPARE(engine.derived().dotToneLength, std::uint64_t(l.dotTone));
        QCOMPARE(engine.derived().dashTone.size(), std::size_t(l.dashTone));
    });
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
            core->setIambic(random() % 2);
            core->setTypeB(random() % 2);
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
            bounded = bounded && std::isfinite(v) && std::abs(v) <= 0.30001f;
    }
    stop = true;
    gui.join();
    QVERIFY(bounded);
}

void TestSidetone::noAllocationInProcess()
{
    if (!hooksInstalled())
        QSKIP("needs the allocator hooks of the sanitized build");
    // The watch sees an allocation of this thread.
    t_watch = WatchCount;
    const long control = g_allocations.load();
    std::vector<int>* probe = new std::vector<int>(16);
    delete probe;
    t_watch = WatchOff;
    QVERIFY(g_allocations.load() - control >= 2);

    auto core = makeCore();
    std::vector<float> block(2 * 256, 0.0f);
    core->process(block); // anything lazy happens before the watch
    long made = 0;
    std::thread audio([&] {
        t_watch = WatchCount;
        const long before = g_allocations.load();
        // Elements, gaps, the straight key and the glide.
        for (int i = 0; i < 800; ++i) {
            core->process(block);
        }
        made = g_allocations.load() - before;
        t_watch = WatchOff;
    });
    core->dash(true);
    core->dot(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    core->dash(false);
    core->dot(false);
    core->setIambic(false);
    core->key(true);
    core->setVolume(0.5f);
    audio.join();
    // The watch counts the audio thread's own allocations only.
    QCOMPARE(made, 0L);

    // And single-threaded through every path once more.
    t_watch = WatchCount;
    const long before = g_allocations.load();
    for (int i = 0; i < 400; ++i)
        core->process(block);
    const long later = g_allocations.load() - before;
    t_watch = WatchOff;
    QCOMPARE(later, 0L);
}

void TestSidetone::tablesBuiltOutsideTheAudioLock()
{
    // Every allocation and free of a setter waits until the audio thread
    // has run two more blocks: that fails if the setter holds the audio lock
    // while it allocates.
    if (!hooksInstalled())
        QSKIP("needs the allocator hooks of the sanitized build");
    auto core = makeCore();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> block(2 * 64, 0.0f);
        while (!stop.load()) {
            core->process(block);
            ++g_audioBlocks;
        }
    });
    g_audioStuck = false;
    t_watch = WatchAudioRuns;
    core->setPitch(900);
    core->setRamp(12);
    core->setSpeed(45);
    core->setDot(130);
    core->setDash(350);
    core->setPause(80);
    core->setIambic(false);
    core->setReversePaddle(true);
    SDR::CwParam param;
    param.speed = 20;
    param.pitch = 600;
    core->setCwParam(param);
    t_watch = WatchOff;
    stop = true;
    audio.join();
    QVERIFY(!g_audioStuck.load());
    QCOMPARE(core->inspect([](const Engine& e) { return e.speed(); }), std::uint64_t(20));
    QCOMPARE(core->inspect([](const Engine& e) { return e.derived().unit; }), std::uint64_t(2880));
}

// ---- timed key changes --------------------------------------------------------------------

namespace {

// Frames of `ns` at the test rate, to the nearest.
std::int64_t framesOfNs(double ns)
{
    return std::llround(ns * Rate / 1e9);
}

// First and last frame whose left sample is not zero, -1 when none.
std::pair<std::int64_t, std::int64_t> soundingSpan(const std::vector<float>& left)
{
    std::int64_t first = -1;
    std::int64_t last = -1;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) > 1e-7f) {
            if (first < 0)
                first = std::int64_t(i);
            last = std::int64_t(i);
        }
    }
    return {first, last};
}

// A clock origin far from zero, so that nothing depends on it.
constexpr std::int64_t T0 = 5000000000;

} // namespace

void TestSidetone::timedKeyKeepsItsLength_data()
{
    QTest::addColumn<int>("block");       // frames per process()
    QTest::addColumn<double>("phase");    // where in a block the key goes down, 0..1
    QTest::addColumn<double>("keyMs");    // how long it is held
    QTest::addColumn<double>("downLate"); // blocks after its time the key-down is handed over
    QTest::addColumn<double>("upLate");   // the same for the key-up
    QTest::newRow("40 ms, 256-frame blocks, mid-block") << 256 << 0.5 << 40.0 << 0.0 << 0.0;
    QTest::newRow("40 ms, 256-frame blocks, at a block's end") << 256 << 0.97 << 40.0 << 0.0 << 0.0;
    QTest::newRow("41 ms, 128-frame blocks") << 128 << 0.2 << 41.0 << 0.0 << 0.0;
    QTest::newRow("120 ms, 1024-frame blocks") << 1024 << 0.61 << 120.0 << 0.0 << 0.0;
    QTest::newRow("key-up handed over a block after its time") << 256 << 0.3 << 40.0 << 0.0 << 1.0;
    QTest::newRow("key-down handed over too late for its sample") << 256 << 0.3 << 40.0 << 5.0 << 0.0;
}

void TestSidetone::timedKeyKeepsItsLength()
{
    // The straight key down and up at times between the blocks, each handed
    // to the core when it happens (or later): the tone starts at the sample
    // of the key-down plus the lead and lasts exactly as long as the key was
    // held, plus its closing ramp. A change handed over too late for its
    // sample starts the next block, and the key-up keeps its distance.
    QFETCH(int, block);
    QFETCH(double, phase);
    QFETCH(double, keyMs);
    QFETCH(double, downLate);
    QFETCH(double, upLate);
    auto core = makeCore();
    core->setVolume(1.0f);
    const double blockNs = block * 1e9 / Rate;
    const std::int64_t down = T0 + std::int64_t((8.0 + phase) * blockNs);
    const std::int64_t up = down + std::int64_t(keyMs * 1e6);
    const std::int64_t lead = CwCoreProcessor::leadNs(std::size_t(std::max(block, 256)), Rate);
    const std::int64_t ramp = lengths(30, 100, 300, 100, 7.0).ramp;

    std::vector<float> left;
    std::vector<float> buffer(std::size_t(block) * 2);
    bool downGiven = false;
    bool upGiven = false;
    std::int64_t downApplied = -1; // the first frame a late key-down can reach
    const int blocks = int((keyMs + 200.0) * 1e6 / blockNs) + 16;
    for (int k = 0; k < blocks; ++k) {
        const std::int64_t now = T0 + std::int64_t(k * blockNs);
        if (!downGiven && now >= down + std::int64_t(downLate * blockNs)) {
            core->keyAt(true, down);
            downGiven = true;
            downApplied = std::int64_t(k) * block;
        }
        if (downGiven && !upGiven && now >= up + std::int64_t(upLate * blockNs)) {
            core->keyAt(false, up);
            upGiven = true;
        }
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        QVERIFY(core->process(buffer, now));
        for (std::size_t i = 0; i < buffer.size(); i += 2)
            left.push_back(buffer[i]);
    }
    QVERIFY(downGiven && upGiven);
    const auto span = soundingSpan(left);
    QVERIFY2(span.first >= 0, "no tone");
    // The key-down's sample; the ramp's first value is sin(0) = 0.
    const std::int64_t downFrame = std::max(framesOfNs(double(down + lead - T0)), downApplied);
    QVERIFY2(std::abs(span.first - (downFrame + 1)) <= 1,
             qPrintable(QString("tone from frame %1, key-down at %2").arg(span.first).arg(downFrame)));
    const std::int64_t held = framesOfNs(keyMs * 1e6);
    const std::int64_t length = span.second - span.first + 1;
    QVERIFY2(std::abs(length - (held + ramp)) <= 1,
             qPrintable(QString("%1 frames sound for %2 held and a %3-frame ramp").arg(length).arg(held).arg(ramp)));
}

void TestSidetone::timedPaddleStartsAtItsSample()
{
    // A dot paddle closed and opened between the blocks: the dot starts at
    // the sample of its time plus the lead and plays its whole element.
    auto core = makeCore();
    core->setVolume(1.0f);
    const int block = 256;
    const double blockNs = block * 1e9 / Rate;
    const std::int64_t close = T0 + std::int64_t(6.4 * blockNs);
    const std::int64_t open = close + 10000000;
    const std::int64_t lead = CwCoreProcessor::leadNs(block, Rate);
    std::vector<float> left;
    std::vector<float> buffer(std::size_t(block) * 2);
    bool closed = false;
    bool opened = false;
    for (int k = 0; k < 40; ++k) {
        const std::int64_t now = T0 + std::int64_t(k * blockNs);
        if (!closed && now >= close) {
            core->paddleAt(false, true, close);
            closed = true;
        }
        if (!opened && now >= open) {
            core->paddleAt(false, false, open);
            opened = true;
        }
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        core->process(buffer, now);
        for (std::size_t i = 0; i < buffer.size(); i += 2)
            left.push_back(buffer[i]);
    }
    const auto span = soundingSpan(left);
    const std::int64_t closeFrame = framesOfNs(double(close + lead - T0));
    QVERIFY2(std::abs(span.first - (closeFrame + 1)) <= 1,
             qPrintable(QString("dot from frame %1, paddle at %2").arg(span.first).arg(closeFrame)));
    // The dot's table: its first and last values are ramp(0) x sin, the first
    // one sin(0).
    const std::int64_t dotTone = lengths(30, 100, 300, 100, 7.0).dotTone;
    QVERIFY2(std::abs((span.second - span.first + 1) - (dotTone - 1)) <= 1,
             qPrintable(QString("%1 frames for a %2-frame dot").arg(span.second - span.first + 1).arg(dotTone)));
}

void TestSidetone::untimedKeyActsAfterQueuedChanges()
{
    // A timed key-down still waiting for its sample, then the untimed key
    // up: both act at once, in order, so the key ends up released and the
    // core falls silent after the closing ramp.
    auto core = makeCore();
    const std::int64_t now = T0;
    core->keyAt(true, now + 1000000000);
    core->key(false);
    std::vector<float> audio(48000 * 2, 0.0f);
    core->process(audio, now);
    QCOMPARE(core->inspect([](const Engine& e) { return e.state(); }), State::Idle);
    std::vector<float> tail(2048, 0.0f);
    core->process(tail, now + 1100000000);
    QCOMPARE(*std::max_element(tail.begin(), tail.end()), 0.0f);
}

void TestSidetone::closeDropsQueuedChanges()
{
    // A timed key-down queued, then close and open: nothing of it sounds.
    auto core = makeCore();
    core->keyAt(true, T0 + 20000000);
    core->close();
    core->open();
    std::vector<float> audio(48000 * 2, 0.0f);
    core->process(audio, T0);
    QCOMPARE(*std::max_element(audio.begin(), audio.end()), 0.0f);
}

void TestSidetone::plannedKeySoundsAtItsTime_data()
{
    QTest::addColumn<int>("block");    // frames per process()
    QTest::addColumn<double>("phase"); // where in a block the key goes down, 0..1
    QTest::addColumn<double>("keyMs"); // how long it is held
    QTest::addColumn<int>("aheadMs");  // how long before its time each change is told
    QTest::newRow("40 ms, 256-frame blocks, told 20 ms ahead") << 256 << 0.5 << 40.0 << 20;
    QTest::newRow("40 ms, 256-frame blocks, at a block's end") << 256 << 0.97 << 40.0 << 20;
    QTest::newRow("120 ms, 128-frame blocks, told 13 ms ahead") << 128 << 0.3 << 120.0 << 13;
    // The lead of 1024-frame blocks (44.7 ms) is more than the advance.
    QTest::newRow("40 ms, 1024-frame blocks, told 20 ms ahead") << 1024 << 0.61 << 40.0 << 20;
}

void TestSidetone::plannedKeySoundsAtItsTime()
{
    // The straight key down and up, each told ahead of its time: the tone
    // starts at the sample of the key-down itself, not the lead after it,
    // when told at least the lead ahead (the lead less the advance after it
    // otherwise), and lasts as long as the key is held plus its ramp.
    QFETCH(int, block);
    QFETCH(double, phase);
    QFETCH(double, keyMs);
    QFETCH(int, aheadMs);
    auto core = makeCore();
    core->setVolume(1.0f);
    const double blockNs = block * 1e9 / Rate;
    const std::int64_t ahead = std::int64_t(aheadMs) * 1000000;
    const std::int64_t down = T0 + std::int64_t((12.0 + phase) * blockNs);
    const std::int64_t up = down + std::int64_t(keyMs * 1e6);
    const std::int64_t lead = CwCoreProcessor::leadNs(std::size_t(std::max(block, 256)), Rate);
    const std::int64_t ramp = lengths(30, 100, 300, 100, 7.0).ramp;

    std::vector<float> left;
    std::vector<float> buffer(std::size_t(block) * 2);
    bool downTold = false;
    bool upTold = false;
    const int blocks = int((keyMs + 200.0) * 1e6 / blockNs) + 16;
    for (int k = 0; k < blocks; ++k) {
        const std::int64_t now = T0 + std::int64_t(k * blockNs);
        if (!downTold && now >= down - ahead) {
            core->keyPlanned(true, down, ahead);
            downTold = true;
        }
        if (downTold && !upTold && now >= up - ahead) {
            core->keyPlanned(false, up, ahead);
            upTold = true;
        }
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        QVERIFY(core->process(buffer, now));
        for (std::size_t i = 0; i < buffer.size(); i += 2)
            left.push_back(buffer[i]);
    }
    QVERIFY(downTold && upTold);
    const auto span = soundingSpan(left);
    QVERIFY2(span.first >= 0, "no tone");
    const std::int64_t downFrame = framesOfNs(double(down + std::max<std::int64_t>(0, lead - ahead) - T0));
    QVERIFY2(std::abs(span.first - (downFrame + 1)) <= 1,
             qPrintable(QString("tone from frame %1, key-down at %2").arg(span.first).arg(downFrame)));
    const std::int64_t held = framesOfNs(keyMs * 1e6);
    const std::int64_t length = span.second - span.first + 1;
    QVERIFY2(std::abs(length - (held + ramp)) <= 1,
             qPrintable(QString("%1 frames sound for %2 held and a %3-frame ramp").arg(length).arg(held).arg(ramp)));
}

void TestSidetone::plannedKeyToldAgain()
{
    // A key-down told for its time, then key up told again for a moment
    // before it (a keying ended before the element): the told key-down is
    // dropped and nothing sounds. An unplanned change queued meanwhile is
    // not dropped by it.
    auto core = makeCore();
    core->setVolume(1.0f);
    const int block = 256;
    const double blockNs = block * 1e9 / Rate;
    const std::int64_t down = T0 + std::int64_t(10.5 * blockNs);
    std::vector<float> left;
    std::vector<float> buffer(std::size_t(block) * 2);
    for (int k = 0; k < 60; ++k) {
        const std::int64_t now = T0 + std::int64_t(k * blockNs);
        if (k == 7) // 18 ms ahead
            core->keyPlanned(true, down, 20000000);
        if (k == 9) // the key-down 8 ms ahead still
            core->keyPlanned(false, down - 3000000, 20000000);
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        core->process(buffer, now);
        for (std::size_t i = 0; i < buffer.size(); i += 2)
            left.push_back(buffer[i]);
    }
    QCOMPARE(soundingSpan(left).first, std::int64_t(-1));

    // Told again from a time, a plan keeps what it said before then: an
    // element from 30 to 50 ms and one from 70 ms on, then key up told
    // again for 60 ms: the first element sounds whole, the second not.
    auto other = makeCore();
    other->setVolume(1.0f);
    const std::int64_t ahead = 20000000;
    other->keyPlanned(true, T0 + 30000000, ahead);
    other->keyPlanned(false, T0 + 50000000, ahead);
    other->keyPlanned(true, T0 + 70000000, ahead);
    other->keyPlanned(false, T0 + 60000000, ahead);
    std::vector<float> otherLeft;
    for (int k = 0; k < 60; ++k) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        other->process(buffer, T0 + std::int64_t(k * blockNs));
        for (std::size_t i = 0; i < buffer.size(); i += 2)
            otherLeft.push_back(buffer[i]);
    }
    const auto span = soundingSpan(otherLeft);
    QVERIFY2(std::abs(span.first - (framesOfNs(30e6) + 1)) <= 1, qPrintable(QString::number(span.first)));
    const std::int64_t length = span.second - span.first + 1;
    const std::int64_t ramp = lengths(30, 100, 300, 100, 7.0).ramp;
    QVERIFY2(std::abs(length - (framesOfNs(20e6) + ramp)) <= 1, qPrintable(QString::number(length)));
}

QTEST_GUILESS_MAIN(TestSidetone)
#include "tst_sidetone.moc"
