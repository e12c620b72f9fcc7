/*
 * Tests the parts of a panorama display from the bottom up: the line interpolator, the sample
 * ring, and then the panorama object that turns sample blocks into a spectrum and a waterfall
 * line. Most panorama tests feed tones or noise with addBuffer(), run process() on their own
 * thread, watch for the spectrum signal and fetch both lines with getSpectrum(). The last two
 * tests instead let a producer thread write while pool jobs run process(). No spectrum appears
 * until init() has succeeded, sending is switched on and enough samples have arrived.
 */
#include "GlobalThreadPool.h"
#include "PanSpectrumKalyx2.h"
#include "SpectrumInterpolator.h"
#include "SpectrumRingBuffer.h"

#include <chrono>
#include <future>

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace sigtest;

namespace {

// A tone on bin k of an n-point transform, fed in blocks with a running
// phase, so that consecutive blocks join without a seam.
class ToneSource
{
public:
    // The frequency is in turns per sample; a negative bin gives a negative frequency, which lands
    // in the lower half of the line.
    ToneSource(int bins, int bin, double amplitude = 1.0) : m_f(double(bin) / bins), m_a(amplitude) {}
    std::vector<cpx> next(int count)
    {
        auto v = tone(count, m_f, m_a, m_start);
        m_start += count;
        return v;
    }

private:
    double m_f;
    double m_a;
    // Number of samples handed out so far, and so the start of the next block: after two blocks of
    // 200 it is 400. Starting each block at 0 would put a phase jump at every seam and smear the
    // tone.
    int m_start = 0;
};

// Returns the first index when several values tie for the maximum, and 0 for an empty line.
int peakIndex(const std::vector<float>& v)
{
    return int(std::max_element(v.begin(), v.end()) - v.begin());
}

struct Panorama
{
    // The 7 is the number that the spectrum signal carries, which noSpectrumBeforeTheFrameFilled()
    // checks.
    explicit Panorama(int fftSize, Window::WINDOW window = Window::BLACKMAN_NUTTALL)
        : p(std::make_shared<PanSpectrumKalyx2>(7, TP::GlobalThreadPool::instance())), spy(p.get(),
                                                                                            SIGNAL(spectrum(uint)))
    {
        p->init(fftSize, window);
        p->setSendSpectrum(true);
    }
    // Runs one job where the test runs; true when it produced a spectrum.
    bool job()
    {
        // process() runs on this thread and the spy records the signal as it is emitted, so the
        // count is final when process() returns. Exactly one more signal counts as success.
        const int before = spy.count();
        p->process();
        return spy.count() == before + 1;
    }
    // The answer of addBuffer() is ignored: no job is posted from here, so the test alone decides
    // when process() runs.
    void feed(ToneSource& source, int blocks, int blockSize = 200)
    {
        for (int i = 0; i < blocks; ++i) {
            const auto b = source.next(blockSize);
            p->addBuffer(b.data(), blockSize);
        }
    }
    // Must be declared before the spy: members are initialised in the order of declaration, and
    // the spy's constructor needs the object.
    std::shared_ptr<PanSpectrumKalyx2> p;
    QSignalSpy spy;
    std::vector<float> spectrum, waterfall;
};

} // namespace

// QtTest calls each slot ending in _data first and then runs the slot of the same name once for
// every row.
class TestSpectrumEngine : public QObject
{
    Q_OBJECT

private slots:
    // Line interpolator
    void interpolatorEqualLengthsCopy();
    void interpolatorConstantLine();
    void interpolatorStraightLine_data();
    void interpolatorStraightLine();
    void interpolatorDoubleFormMatchesFloat();
    // Sample ring
    void ringRoundsCapacityUp_data();
    void ringRoundsCapacityUp();
    void ringWrapsAndReadsOldestFirst();
    void ringReadAllNeedsAFullRing();
    void ringLatestFrame();
    void ringWriteDuringAReadIsKeptInOrder();
    void ringLongWriteKeepsNewest();
    // Panorama
    void initRefusesBadSizes_data();
    void initRefusesBadSizes();
    void updateIntervalIsClamped_data();
    void updateIntervalIsClamped();
    void addBufferAsksForAJobOncePerInterval();
    void nothingBeforeInit();
    void noSpectrumBeforeTheFrameFilled_data();
    void noSpectrumBeforeTheFrameFilled();
    void toneOnABinPeaksAtItsIndex_data();
    void toneOnABinPeaksAtItsIndex();
    void firstAveragedLineIsTheTransformPlusOffset();
    void waterfallFilterSmoothsTheWaterfall();
    void hideSlopesStretchesTheUsableSpan();
    void hideSlopesLeavesOutTheSlopes();
    void sendingOffKeepsTheData();
    void getSpectrumTwiceGivesTheSameLines();
    void preampCorrectionOutsideTransmit();
    void blankersWorkOnTheFrame_data();
    void blankersWorkOnTheFrame();
    void undeliveredFrameIsThePreviousOne_data();
    void undeliveredFrameIsThePreviousOne();
    void poolJobsDeliverWholeFramesWhileTheProducerWrites();
    void settingsChangeWhileJobsRun();
};

// Equal lengths must give an unchanged copy and skip the resampling. The second call passes the
// same array as source and target, which has to work too.
void TestSpectrumEngine::interpolatorEqualLengthsCopy()
{
    SpectrumInterpolator ip;
    std::vector<float> src{1.0f, -2.5f, 3.0f, 7.0f};
    std::vector<float> dst(4, 0.0f);
    ip.process(src.data(), 4, dst.data(), 4);
    QCOMPARE(dst, src);
    ip.process(src.data(), 4, src.data(), 4);
    QCOMPARE(src, (std::vector<float>{1.0f, -2.5f, 3.0f, 7.0f}));
}

void TestSpectrumEngine::interpolatorConstantLine()
{
    SpectrumInterpolator ip;
    std::vector<float> line(4096, -37.25f);
    // In place, the panorama's way: 3777 values from index 160 onto 4096.
    ip.process(line.data() + 160, 3777, line.data(), 4096);
    // Output 0 reads position 3 * 3777 / 4099 - 2 = 0.76, so the cubic needs the value at index
    // -1, which counts as zero. Output 1 reads position 1.69 and already has all its neighbours.
    // At the other end, output 4095 reads position 3774.08, whose last neighbour is 3776, the
    // final value of the source.
    QVERIFY(std::fabs(line[0] - -37.25f) > 1.0f); // rests on the zero before the line
    for (int k = 1; k < 4096; ++k)
        QVERIFY2(std::fabs(line[k] - -37.25f) < 1e-4f, qPrintable(QString::number(k)));
}

void TestSpectrumEngine::interpolatorStraightLine_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("stretch 946 to 1024") << 946 << 1024;
    QTest::newRow("stretch 3777 to 4096") << 3777 << 4096;
    QTest::newRow("shrink 4096 to 1000") << 4096 << 1000;
}

// Each source value equals its own index, so an interpolated value directly shows the position it
// was read from.
void TestSpectrumEngine::interpolatorStraightLine()
{
    QFETCH(int, from);
    QFETCH(int, to);
    std::vector<float> src(static_cast<size_t>(from));
    for (int j = 0; j < from; ++j)
        src[j] = float(j);
    std::vector<float> dst(static_cast<size_t>(to), 0.0f);
    SpectrumInterpolator ip;
    ip.process(src.data(), unsigned(from), dst.data(), unsigned(to));
    for (int k = 0; k < to; ++k) {
        // For 946 onto 1024, output 0 reads 3 * 946 / 1027 - 2 = 0.76 and is skipped, while output
        // 1 reads 1.68 and is checked.
        const double position = (k + 3.0) * from / (to + 3.0) - 2.0;
        if (position < 1.0 || position > from - 2.0)
            continue; // the cubic would reach beyond the line
        // The tolerance is 0.002 up to position 100 and then grows with the position, reaching
        // 0.06 at 3000, because a float resolves large values more coarsely.
        QVERIFY2(std::fabs(dst[k] - position) < 2e-3 * std::max(1.0, position / 100.0),
                 qPrintable(QString("%1: %2 vs %3").arg(k).arg(dst[k]).arg(position)));
    }
}

// The outputs are compared as doubles, far more finely than float resolves. They agree only if the
// double form goes through the same single precision arithmetic, starting from input rounded to
// float.
void TestSpectrumEngine::interpolatorDoubleFormMatchesFloat()
{
    std::vector<float> f(500);
    std::vector<double> d(500);
    for (int j = 0; j < 500; ++j) {
        d[j] = 20.0 * std::sin(0.05 * j) + 0.123456789 * j;
        f[j] = float(d[j]);
    }
    std::vector<float> outF(777);
    std::vector<double> outD(777);
    // Each form gets its own interpolator, so nothing that one call leaves behind can help the
    // other.
    SpectrumInterpolator a, b;
    a.process(f.data(), 500, outF.data(), 777);
    b.process(d.data(), 500, outD.data(), 777);
    for (int k = 0; k < 777; ++k)
        QCOMPARE(outD[k], double(outF[k]));
}

void TestSpectrumEngine::ringRoundsCapacityUp_data()
{
    QTest::addColumn<uint>("requested");
    QTest::addColumn<uint>("capacity");
    QTest::newRow("3000") << 3000u << 4096u;
    QTest::newRow("4096") << 4096u << 4096u;
    QTest::newRow("4097") << 4097u << 8192u;
    QTest::newRow("1") << 1u << 1u;
}

// The capacity becomes the next power of two at or above the request: 4097 gives 8192, while 4096
// and 1 stay as they are. A resized ring starts empty.
void TestSpectrumEngine::ringRoundsCapacityUp()
{
    QFETCH(uint, requested);
    QFETCH(uint, capacity);
    Kestrova::SpectrumRingBuffer<cpx> ring;
    ring.resize(requested);
    QCOMPARE(ring.size(), capacity);
    QCOMPARE(ring.count(), 0u);
}

void TestSpectrumEngine::ringWrapsAndReadsOldestFirst()
{
    Kestrova::SpectrumRingBuffer<cpx> ring;
    ring.resize(8);
    std::vector<cpx> v(11);
    for (int i = 0; i < 11; ++i)
        v[i] = {double(i), -double(i)};
    QVERIFY(ring.write(v.data(), 6));
    QVERIFY(ring.write(v.data() + 6, 5)); // wraps: 3 at the end, 2 at the start
    // Eleven samples went into eight slots: the second write filled slots 6 and 7 and then 0 to 2,
    // so the next one goes to slot 3. Samples 0 to 2 are overwritten, which makes sample 3 the
    // oldest and the first to be read.
    QCOMPARE(ring.writePos(), 3u);
    QCOMPARE(ring.count(), 8u);
    std::vector<cpx> out(8);
    QVERIFY(ring.readAll(out.data(), 8));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(out[i].re, double(i + 3));
}

// readAll() has three conditions: the ring is full, the length asked for is the capacity, and
// something was written since the last successful readAll().
void TestSpectrumEngine::ringReadAllNeedsAFullRing()
{
    Kestrova::SpectrumRingBuffer<cpx> ring;
    ring.resize(16);
    // The output starts with 9 so that a refused read can be seen to leave it untouched.
    std::vector<cpx> v(16, cpx{1.0, 0.0}), out(16, cpx{9.0, 9.0});
    ring.write(v.data(), 10);
    QVERIFY(!ring.readAll(out.data(), 16));
    QCOMPARE(out[0].re, 9.0);
    ring.write(v.data(), 6);
    QVERIFY(!ring.readAll(out.data(), 8)); // not the capacity
    QVERIFY(ring.readAll(out.data(), 16));
    QVERIFY(!ring.readAll(out.data(), 16)); // until written again
    // One new sample is enough to allow another full read, because the other fifteen are still
    // held.
    ring.write(v.data(), 1);
    QVERIFY(ring.readAll(out.data(), 16)); // the count stays at the capacity
    Kestrova::SpectrumRingBuffer<cpx> empty;
    QVERIFY(!empty.write(v.data(), 0));
}

void TestSpectrumEngine::ringLatestFrame()
{
    Kestrova::SpectrumRingBuffer<cpx> ring;
    ring.resize(64);
    std::vector<cpx> v(100);
    for (int i = 0; i < 100; ++i)
        v[i] = {double(i), 0.0};
    std::vector<cpx> out(20);
    ring.write(v.data(), 10);
    QVERIFY(!ring.readLatest(out.data(), 20, 3)); // only 10 held
    // Thirteen writes, the last of only 6 samples, bring the total to 100. The ring keeps samples
    // 36 to 99, and the newest 20 of them are 80 to 99.
    for (int i = 10; i < 100; i += 7)
        ring.write(v.data() + i, unsigned(std::min(7, 100 - i)));
    QVERIFY(ring.readLatest(out.data(), 20, 3));
    for (int i = 0; i < 20; ++i)
        QCOMPARE(out[i].re, double(80 + i));
    // Clearing drops the count, so even a length that was readable just before is refused.
    ring.clear();
    QVERIFY(!ring.readLatest(out.data(), 20, 3));
    QVERIFY(!ring.readLatest(out.data(), 65, 3)); // longer than the ring
}

void TestSpectrumEngine::ringWriteDuringAReadIsKeptInOrder()
{
    // A write while a reader holds the ring (here: from inside the reader's
    // piece) returns at once and keeps its block aside; the next write puts
    // it in first, so the ring holds every sample in order. Of a longer wait
    // only what the ring would have kept anyway matters.
    Kestrova::SpectrumRingBuffer<cpx> ring;
    ring.resize(64);
    std::vector<cpx> v(200);
    for (int i = 0; i < 200; ++i)
        v[size_t(i)] = {double(i), 0.0};
    ring.write(v.data(), 40);
    int pieces = 0;
    bool writerReturned = true;
    // The frame of 32 is visited in pieces of 16, so the callback runs more than once; only its
    // first run starts the writer.
    QVERIFY(ring.visitLatest(32, 16, [&](const cpx*, unsigned, unsigned) {
        if (pieces++ > 0)
            return;
        // The writes come from another thread because this one is inside the read. Both have to
        // return before the callback does: a writer that waited for the reader would never finish,
        // as the reader is waiting for it here.
        auto done = std::async(std::launch::async, [&] {
            ring.write(v.data() + 40, 5);
            ring.write(v.data() + 45, 5);
        });
        writerReturned = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }));
    QVERIFY(writerReturned);
    // Both blocks of 5 are still outside the ring. The next write puts these 10 in front of its
    // own 10, and with the first 40 that makes 60 samples in order.
    QCOMPARE(ring.keptAside(), 10u);
    ring.write(v.data() + 50, 10);
    QCOMPARE(ring.keptAside(), 0u);
    std::vector<cpx> out(60);
    QVERIFY(ring.readLatest(out.data(), 60, 7));
    for (int i = 0; i < 60; ++i)
        QCOMPARE(out[size_t(i)].re, double(i));

    // More kept aside than the ring holds: the newest come out, in order.
    QVERIFY(ring.visitLatest(8, 8, [&](const cpx*, unsigned, unsigned) {
        // Ten writes of 13 keep samples 60 to 189 aside, 130 of them for a ring of 64. After the
        // final write of 190 to 199, the newest 64 are samples 136 to 199.
        auto done = std::async(std::launch::async, [&] {
            for (int i = 60; i < 190; i += 13)
                ring.write(v.data() + i, 13);
        });
        writerReturned = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }));
    QVERIFY(writerReturned);
    ring.write(v.data() + 190, 10);
    out.resize(64);
    QVERIFY(ring.readLatest(out.data(), 64, 5));
    for (int i = 0; i < 64; ++i)
        QCOMPARE(out[size_t(i)].re, double(136 + i));
    // So does a single block longer than the ring, for the chunked read too.
    ring.write(v.data(), 100);
    QVERIFY(ring.readLatest(out.data(), 64, 5));
    // A block of 100 leaves its last 64 samples, so the first one read is 100 - 64 = 36.
    for (int i = 0; i < 64; ++i)
        QCOMPARE(out[size_t(i)].re, double(36 + i));
}

// A write longer than the ring succeeds and counts as filling it: of 13 samples, the last 8, 5 to
// 12, remain and readAll() accepts at once.
void TestSpectrumEngine::ringLongWriteKeepsNewest()
{
    Kestrova::SpectrumRingBuffer<cpx> ring;
    ring.resize(8);
    std::vector<cpx> v(13);
    for (int i = 0; i < 13; ++i)
        v[i] = {double(i), 0.0};
    QVERIFY(ring.write(v.data(), 13));
    std::vector<cpx> out(8);
    QVERIFY(ring.readAll(out.data(), 8));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(out[i].re, double(5 + i));
}

void TestSpectrumEngine::initRefusesBadSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << false;
    QTest::newRow("8, below the transform's least size") << 8 << false;
    QTest::newRow("1000") << 1000 << false;
    QTest::newRow("32768, above the buffers") << 32768 << false;
    QTest::newRow("16") << 16 << true;
    QTest::newRow("4096") << 4096 << true;
    QTest::newRow("16384") << 16384 << true;
}

void TestSpectrumEngine::initRefusesBadSizes()
{
    QFETCH(int, size);
    QFETCH(bool, accepted);
    PanSpectrumKalyx2 p(0, TP::GlobalThreadPool::instance());
    // A valid size is set first, so that a refusal can be told from a reset: after a refused size,
    // getFftSize() must still say 2048.
    QVERIFY(p.init(2048, Window::BLACKMAN_NUTTALL));
    QCOMPARE(p.init(size, Window::BLACKMAN_NUTTALL), accepted);
    QCOMPARE(p.getFftSize(), accepted ? size : 2048);
}

void TestSpectrumEngine::updateIntervalIsClamped_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("stored");
    QTest::newRow("5") << 5 << 10;
    QTest::newRow("25") << 25 << 25;
    QTest::newRow("100") << 100 << 40;
}

// Values are held within 10 to 40 ms, so 5 becomes 10 and 100 becomes 40. Until it is set, the
// interval is 16.
void TestSpectrumEngine::updateIntervalIsClamped()
{
    QFETCH(int, ms);
    QFETCH(int, stored);
    PanSpectrumKalyx2 p(0, TP::GlobalThreadPool::instance());
    QCOMPARE(p.updateInterval(), 16);
    p.setUpdateInterval(ms);
    QCOMPARE(p.updateInterval(), stored);
}

void TestSpectrumEngine::addBufferAsksForAJobOncePerInterval()
{
    PanSpectrumKalyx2 p(0, TP::GlobalThreadPool::instance());
    p.init(1024, Window::BLACKMAN_NUTTALL);
    // With 40 ms, the longest interval allowed, the second call, which follows the first directly,
    // has the widest margin before a new interval would be due.
    p.setUpdateInterval(40);
    std::vector<cpx> b(200, cpx{0.5, 0.0});
    QTest::qSleep(60);
    // The answer depends on the time passed and not on the fill: 200 samples of a 1024-point frame
    // already get a true.
    QVERIFY(p.addBuffer(b.data(), 200));
    QVERIFY(!p.addBuffer(b.data(), 200)); // the interval starts again
    QTest::qSleep(60);
    QVERIFY(p.addBuffer(b.data(), 200));
}

void TestSpectrumEngine::nothingBeforeInit()
{
    auto p = std::make_shared<PanSpectrumKalyx2>(3, TP::GlobalThreadPool::instance());
    QSignalSpy spy(p.get(), SIGNAL(spectrum(uint)));
    p->setSendSpectrum(true);
    std::vector<cpx> b(200, cpx{1.0, 0.0});
    // These 20000 samples would fill a frame of any accepted size, so it is the absence of init()
    // that prevents the spectrum.
    for (int i = 0; i < 100; ++i)
        p->addBuffer(b.data(), 200);
    p->process();
    QCOMPARE(spy.count(), 0);
    // Both vectors start with contents, which getSpectrum() must remove when there is no line to
    // give.
    std::vector<float> s(10, 1.0f), w(10, 1.0f);
    p->getSpectrum(s, w);
    QVERIFY(s.empty() && w.empty());
}

void TestSpectrumEngine::noSpectrumBeforeTheFrameFilled_data()
{
    QTest::addColumn<int>("fftSize");
    QTest::addColumn<int>("blockSize");
    // The first spectrum comes one block after the one that fills the frame. In blocks of 200,
    // 4096 samples are complete with block 21 and the spectrum comes at call 22; in blocks of 256
    // they are complete with block 16 and it comes at call 17.
    QTest::addColumn<int>("firstCall");
    QTest::newRow("4096 in 200") << 4096 << 200 << 22;
    QTest::newRow("1024 in 200") << 1024 << 200 << 7;
    QTest::newRow("4096 in 256") << 4096 << 256 << 17;
}

void TestSpectrumEngine::noSpectrumBeforeTheFrameFilled()
{
    QFETCH(int, fftSize);
    QFETCH(int, blockSize);
    QFETCH(int, firstCall);
    Panorama pan(fftSize);
    ToneSource source(fftSize, 10);
    // The second round starts after clear() and must need just as many blocks as the first, so
    // nothing of the old fill may be counted.
    for (int round = 0; round < 2; ++round) {
        for (int call = 1; call < firstCall; ++call) {
            pan.feed(source, 1, blockSize);
            QVERIFY2(!pan.job(), qPrintable(QString("call %1 of round %2").arg(call).arg(round)));
        }
        pan.feed(source, 1, blockSize);
        QVERIFY(pan.job());
        QVERIFY(!pan.job()); // nothing new since
        pan.p->clear();      // the count starts again
    }
    QCOMPARE(pan.spy.first().first().toUInt(), 7u);
}

void TestSpectrumEngine::toneOnABinPeaksAtItsIndex_data()
{
    QTest::addColumn<int>("fftSize");
    QTest::addColumn<int>("bin");
    QTest::newRow("4096 zero frequency") << 4096 << 0;
    QTest::newRow("4096 +100") << 4096 << 100;
    QTest::newRow("4096 -300") << 4096 << -300;
    QTest::newRow("4096 +1900") << 4096 << 1900;
    QTest::newRow("16384 -5000") << 16384 << -5000;
    QTest::newRow("1024 +77") << 1024 << 77;
}

void TestSpectrumEngine::toneOnABinPeaksAtItsIndex()
{
    QFETCH(int, fftSize);
    QFETCH(int, bin);
    Panorama pan(fftSize);
    ToneSource source(fftSize, bin, 1.0);
    // Whole blocks in the frame plus three: 23 blocks for 4096 points, where the first spectrum
    // needs 22.
    pan.feed(source, fftSize / 200 + 3);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QCOMPARE(int(pan.spectrum.size()), fftSize);
    QCOMPARE(int(pan.waterfall.size()), fftSize);
    // Zero frequency sits in the middle of the line: bin -5000 of 16384 belongs at index 3192.
    const int expected = fftSize / 2 + bin;
    QCOMPARE(peakIndex(pan.spectrum), expected);
    QCOMPARE(peakIndex(pan.waterfall), expected);
    // Unit amplitude with the level-corrected Blackman-Nuttall window: about
    // +0.01 dB per transform, +0.7 dB more on the averaged line.
    QVERIFY2(std::fabs(pan.waterfall[expected] - 0.012) < 0.02, qPrintable(QString::number(pan.waterfall[expected])));
    QVERIFY2(std::fabs(pan.spectrum[expected] - 0.712) < 0.02, qPrintable(QString::number(pan.spectrum[expected])));
    // The window's side lobes lie below -90 dB a few bins away.
    for (int i = 0; i < fftSize; ++i)
        if (std::abs(i - expected) > 6)
            QVERIFY2(pan.waterfall[i] < -90.0f, qPrintable(QString("%1: %2").arg(i).arg(pan.waterfall[i])));
}

void TestSpectrumEngine::firstAveragedLineIsTheTransformPlusOffset()
{
    Panorama pan(2048);
    // The averaging depth is 4, yet the first line must already stand at full level: the average
    // runs over the frames seen so far and doesn't start from silence.
    pan.p->setAverSpectrNum(4);
    pan.p->setAverSpectrType(0);
    // A broadband frame: every bin well above the floor.
    const auto noiseBlock = noise(4096, 1234u, 0.3);
    for (int i = 0; i + 256 <= 4096; i += 256)
        pan.p->addBuffer(noiseBlock.data() + i, 256);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    for (int i = 0; i < 2048; ++i)
        QVERIFY(std::fabs(pan.spectrum[i] - pan.waterfall[i] - 0.7f) < 1e-3f);

    // A second frame of a different signal: the average of the two powers.
    const std::vector<float> first = pan.waterfall;
    const auto second = noise(2048, 99u, 0.6);
    // One block as long as the frame replaces it completely, so the two averaged lines share no
    // samples.
    pan.p->addBuffer(second.data(), 2048);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    for (int i = 0; i < 2048; i += 97) {
        // The mean is taken of powers and not of decibels: -40 dB and -46 dB average to about
        // -42.0 dB, and with the offset the line shows about -41.3 dB.
        const double mean = 0.5 * (std::pow(10.0, first[i] / 10.0) + std::pow(10.0, pan.waterfall[i] / 10.0));
        QVERIFY(std::fabs(pan.spectrum[i] - (10.0 * std::log10(mean) + 0.7)) < 2e-3);
    }
}

void TestSpectrumEngine::waterfallFilterSmoothsTheWaterfall()
{
    Panorama pan(1024);
    pan.p->setEnableKeyClickFilter(true);
    ToneSource source(1024, 40, 1.0);
    pan.feed(source, 8);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    // One line through the exponential smoothing of 3: 10 log10(0.7606897)
    // - 4.2457 dB below the plain line (+0.012 dB) at the tone.
    QVERIFY2(std::fabs(pan.waterfall[512 + 40] - (0.012 - 5.434)) < 0.03,
             qPrintable(QString::number(pan.waterfall[552])));
    // Sixty further lines let the smoothing settle. It ends 0.777 dB above the plain line, well up
    // from the first smoothed value.
    for (int i = 0; i < 60; ++i) {
        pan.feed(source, 1);
        QVERIFY(pan.job());
    }
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QVERIFY(std::fabs(pan.waterfall[552] - (0.012 + 0.777)) < 0.03);
    // clear() restarts the spectrum averagers but not the waterfall's.
    pan.p->clear();
    // Seven blocks are what a cleared 1024-point panorama needs for its next line. Had the
    // waterfall smoothing restarted too, the tone would be back near -5.4 dB here.
    pan.feed(source, 7);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QVERIFY(std::fabs(pan.waterfall[552] - (0.012 + 0.777)) < 0.03);
    QVERIFY(std::fabs(pan.spectrum[552] - 0.712) < 0.03);
}

void TestSpectrumEngine::hideSlopesStretchesTheUsableSpan()
{
    Panorama pan(4096);
    pan.p->hideSlopes = true;
    ToneSource source(4096, 500, 1.0);
    pan.feed(source, 25);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    // Source index s + x lands on k with x = (k + 3) d / (N + 3) - 2, for
    // d = 3777 usable values from s = 160: index 2548 lands near 2590.8.
    const double landing = (2548.0 - 160.0 + 2.0) * 4099.0 / 3777.0 - 3.0;
    QVERIFY(std::abs(peakIndex(pan.spectrum) - landing) <= 1.0);
    QVERIFY(std::abs(peakIndex(pan.waterfall) - landing) <= 1.0);
    // The stretched line starts at source position 0.76, where the cubic would reach one value
    // before the usable span, so index 0 has to take over the value of index 1.
    QCOMPARE(pan.spectrum[0], pan.spectrum[1]);
    QCOMPARE(pan.waterfall[0], pan.waterfall[1]);
}

void TestSpectrumEngine::hideSlopesLeavesOutTheSlopes()
{
    // A tone at index 100 lies in the lower slope, outside bins 160 .. 3936.
    Panorama pan(4096);
    // Index 100 is bin -1948 once the centre, 2048, is subtracted.
    ToneSource source(4096, 100 - 2048, 1.0);
    pan.feed(source, 25);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QCOMPARE(peakIndex(pan.waterfall), 100);
    pan.p->hideSlopes = true;
    // One block is enough for a new line, as the ring is already full. With the tone cut away,
    // only its distant side lobes are left in the usable span.
    pan.feed(source, 1);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QVERIFY(*std::max_element(pan.waterfall.begin(), pan.waterfall.end()) < -80.0f);
}

// A job that runs while sending is off must not use up the new data mark. The next job after
// switching on then delivers from the samples already held, without another block.
void TestSpectrumEngine::sendingOffKeepsTheData()
{
    Panorama pan(1024);
    pan.p->setSendSpectrum(false);
    ToneSource source(1024, 3);
    pan.feed(source, 8);
    QVERIFY(!pan.job());
    QVERIFY(pan.p->hasNewData());
    pan.p->setSendSpectrum(true);
    QVERIFY(pan.job());
    QVERIFY(!pan.p->hasNewData());
}

void TestSpectrumEngine::getSpectrumTwiceGivesTheSameLines()
{
    Panorama pan(2048);
    ToneSource source(2048, -7);
    pan.feed(source, 12);
    QVERIFY(pan.job());
    // The second pair starts once too short and once too long, so getSpectrum() has to set the
    // length itself. Reading must not consume the lines either.
    std::vector<float> s1, w1, s2(5, 0.0f), w2(99999, 0.0f);
    pan.p->getSpectrum(s1, w1);
    pan.p->getSpectrum(s2, w2);
    QCOMPARE(s1, s2);
    QCOMPARE(w1, w2);
}

void TestSpectrumEngine::preampCorrectionOutsideTransmit()
{
    Panorama pan(1024);
    // The correction belongs to the spectrum line alone, which falls from 0.712 to -11.788 dB; the
    // waterfall stays where it was.
    pan.p->setPreampCorrect(-12.5);
    ToneSource source(1024, 0);
    pan.feed(source, 7);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QVERIFY(std::fabs(pan.spectrum[512] - (0.712 - 12.5)) < 0.02);
    QVERIFY(std::fabs(pan.waterfall[512] - 0.012) < 0.02); // no correction
    // The very next line in transmit mode stands at the full 0.712 dB, so the correction must not
    // linger in the averaged history.
    pan.p->setTrxMode(true);
    pan.feed(source, 1);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QVERIFY(std::fabs(pan.spectrum[512] - 0.712) < 0.02);
}

void TestSpectrumEngine::blankersWorkOnTheFrame_data()
{
    // left: what the blankers leave of the impulse (NB1 zeroes it, NB2
    // puts the smoothed sample in its place, a quarter of it).
    QTest::addColumn<bool>("nb1");
    QTest::addColumn<bool>("nb2");
    QTest::addColumn<bool>("trx");
    QTest::addColumn<double>("left");
    QTest::newRow("both off") << false << false << false << 1.0;
    QTest::newRow("NB1") << true << false << false << 0.0;
    QTest::newRow("NB2") << false << true << false << 0.25;
    QTest::newRow("NB1 and NB2") << true << true << false << 0.0;
    // In transmit mode the impulse must pass untouched although NB1 is switched on.
    QTest::newRow("NB1 in transmit mode") << true << false << true << 1.0;
}

void TestSpectrumEngine::blankersWorkOnTheFrame()
{
    // Faint noise with one strong impulse in the middle of the analysed
    // frame. Its line is compared with that of the same frame, blankers off,
    // with what the blankers should leave of the impulse: whole, the impulse
    // lifts every bin to about -43 dB, a quarter to -55 dB; without it the
    // line lies at the noise floor, near -80 dB.
    QFETCH(bool, nb1);
    QFETCH(bool, nb2);
    QFETCH(bool, trx);
    QFETCH(double, left);
    const int n = 4096;
    // Index 2552 of 4600 samples. They go in as 23 blocks of 200, enough for the first line of
    // 4096 points, which analyses samples 504 to 4599.
    const size_t at = 504 + n / 2; // the newest n samples start at 504
    // The median stands for the whole line: an impulse lifts all bins together, while single noisy
    // bins hardly move the median. Each run uses a new panorama and the same noise seed, so two
    // runs differ only in the impulse and the settings.
    const auto medianLine = [n](bool b1, bool b2, bool transmit, double impulse) {
        Panorama pan(n);
        pan.p->setEnableNb1(b1);
        pan.p->setEnableNb2(b2);
        pan.p->setNb1Level(3.0);
        pan.p->setNb2Level(3.0);
        pan.p->setTrxMode(transmit);
        auto signal = noise(n + 504, 4321u, 0.01);
        signal[at] = {30.0 * impulse, 0.0};
        for (size_t i = 0; i < signal.size(); i += 200)
            pan.p->addBuffer(signal.data() + i, int(std::min<size_t>(200, signal.size() - i)));
        if (!pan.job())
            return 0.0f;
        pan.p->getSpectrum(pan.spectrum, pan.waterfall);
        // nth_element() puts just the middle value in its place and leaves the rest of the line
        // out of order, so the line is of no use for other checks afterwards.
        std::nth_element(pan.waterfall.begin(), pan.waterfall.begin() + n / 2, pan.waterfall.end());
        return pan.waterfall[size_t(n / 2)];
    };
    const float measured = medianLine(nb1, nb2, trx, 1.0);
    // The reference run has the blankers off and the impulse already reduced: a quarter of 30 is
    // 7.5, which lies 12 dB lower.
    const float expected = medianLine(false, false, false, left);
    QVERIFY2(std::fabs(measured - expected) < 1.5f, qPrintable(QString("%1 dB against %2 dB").arg(measured).arg(expected)));
    // An absolute limit on top of the comparison: a removed impulse must leave the line near the
    // noise floor, and one that is kept, even as a quarter, must stand clearly above it.
    if (left == 0.0)
        QVERIFY2(measured < -70.0f, qPrintable(QString::number(measured)));
    else
        QVERIFY2(measured > -60.0f, qPrintable(QString::number(measured)));
}

void TestSpectrumEngine::undeliveredFrameIsThePreviousOne_data()
{
    QTest::addColumn<bool>("nb1");
    QTest::newRow("blankers off") << false;
    QTest::newRow("NB1 on") << true;
}

void TestSpectrumEngine::undeliveredFrameIsThePreviousOne()
{
    // New data arrives, then the ring is emptied before the job runs: the
    // job cannot take a frame and analyses the previous one again.
    QFETCH(bool, nb1);
    const int n = 2048;
    Panorama pan(n);
    pan.p->setEnableNb1(nb1);
    pan.p->setNb1Level(3.0);
    ToneSource first(n, 300);
    pan.feed(first, n / 200 + 3);
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QCOMPARE(peakIndex(pan.waterfall), n / 2 + 300);
    const std::vector<float> before = pan.waterfall;

    ToneSource second(n, -450);
    // Two blocks are enough to mark new data. clear() then empties the ring but leaves that mark,
    // so the job still runs and still delivers a line.
    pan.feed(second, 2);
    QVERIFY(pan.p->hasNewData());
    pan.p->clear();
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QCOMPARE(peakIndex(pan.waterfall), n / 2 + 300);
    // The same line around the tone (the far floor, some 120 dB down, moves
    // with the blanker's delay when the frame is blanked again).
    for (int i = 0; i < n; ++i) {
        // Only bins within some 80 dB of full scale are compared, which are those around the tone.
        if (before[size_t(i)] > -80.0f)
            QVERIFY2(std::fabs(pan.waterfall[size_t(i)] - before[size_t(i)]) < 0.5f,
                     qPrintable(QString("%1: %2 against %3").arg(i).arg(pan.waterfall[size_t(i)]).arg(before[size_t(i)])));
    }

    // Refilled, the newest frame is analysed.
    pan.feed(second, n / 200 + 3);
    // Thirteen blocks fill the frame again after the clear, and the peak moves from index 1324 to
    // index 574.
    QVERIFY(pan.job());
    pan.p->getSpectrum(pan.spectrum, pan.waterfall);
    QCOMPARE(peakIndex(pan.waterfall), n / 2 - 450);
}

void TestSpectrumEngine::poolJobsDeliverWholeFramesWhileTheProducerWrites()
{
    // The engine's way: a producer thread feeds the panorama and posts a job
    // to the task pool whenever addBuffer asks for one; the jobs run while
    // the producer keeps writing. A frame torn apart by the writer would
    // show as a phase jump of the tone, smearing power far from its bin.
    const int fftSize = 8192;
    const int bin = 1234;
    auto p = std::make_shared<PanSpectrumKalyx2>(1, TP::GlobalThreadPool::instance());
    p->init(fftSize, Window::BLACKMAN_NUTTALL);
    p->setSendSpectrum(true);
    // The shortest interval allowed, so that jobs meet the producer's writes as often as possible.
    p->setUpdateInterval(10);

    // Atomic because the pool threads count here while the test thread reads.
    std::atomic<int> spectra{0}, bad{0};
    // With a direct connection the check runs inside process(), on the pool thread that emitted
    // the signal. The lambda holds a raw pointer: a shared one stored in the object's own
    // connection would keep the object alive for good.
    QObject::connect(
        p.get(), &PanSpectrumKalyx2::spectrum, p.get(),
        [&, raw = p.get()](unsigned int) {
            std::vector<float> s, w;
            raw->getSpectrum(s, w);
            const int peak = peakIndex(w);
            float worst = -400.0f;
            for (int i = 0; i < fftSize; ++i)
                if (std::abs(i - peak) > 8)
                    worst = std::max(worst, w[i]);
            // A whole frame has its peak on the tone's bin and stays below -80 dB more than 8 bins
            // away from it; anything else counts as bad.
            if (peak != fftSize / 2 + bin || worst > -80.0f)
                ++bad;
            ++spectra;
        },
        Qt::DirectConnection);

    std::atomic<bool> stop{false};
    std::atomic<int> posted{0}, done{0};
    std::thread producer([&] {
        ToneSource source(fftSize, bin, 0.9);
        while (!stop) {
            const auto b = source.next(200);
            if (p->addBuffer(b.data(), 200)) {
                // The job takes its own shared pointer, so the panorama can't be destroyed while a
                // job is queued or running.
                auto keep = p;
                // Only accepted jobs are counted as posted. A dropped one never runs, and counting
                // it would make the final comparison with done wait in vain.
                if (TP::GlobalThreadPool::postOrDrop([keep, &done] {
                        keep->process();
                        ++done;
                    }))
                    ++posted;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(150));
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(spectra >= 20, 20000);
    // The order matters: once the producer is joined, posted can't change any more, and waiting
    // for done to catch up then makes sure that no job still refers to this function's local
    // counters.
    stop = true;
    producer.join();
    QTRY_COMPARE_WITH_TIMEOUT(done.load(), posted.load(), 5000); // every queued job has run
    QCOMPARE(bad.load(), 0);
}

void TestSpectrumEngine::settingsChangeWhileJobsRun()
{
    // The GUI thread's settings, clears and reads meet the producer and the
    // pool jobs; afterwards the panorama still delivers the right line.
    const int bin = -321;
    auto p = std::make_shared<PanSpectrumKalyx2>(2, TP::GlobalThreadPool::instance());
    p->init(4096, Window::BLACKMAN_NUTTALL);
    p->setSendSpectrum(true);
    p->setUpdateInterval(10);
    std::atomic<int> spectra{0}, posted{0}, done{0};
    QObject::connect(p.get(), &PanSpectrumKalyx2::spectrum, p.get(), [&](unsigned int) { ++spectra; },
                     Qt::DirectConnection);
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        ToneSource source(4096, bin, 0.5);
        while (!stop) {
            const auto b = source.next(200);
            if (p->addBuffer(b.data(), 200)) {
                auto keep = p;
                if (TP::GlobalThreadPool::postOrDrop([keep, &done] {
                        keep->process();
                        ++done;
                    }))
                    ++posted;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    std::vector<float> s, w;
    // The settings repeat with periods of 7, 3, 2, 4 and 5 rounds, so they meet in changing
    // combinations. Every fifth round sets the size to 2048 and the round after goes back to 4096,
    // while blocks keep coming in.
    for (int round = 0; round < 40; ++round) {
        p->setAverSpectrNum(1 + round % 7);
        p->setAverSpectrType(round % 3);
        p->setEnableKeyClickFilter(round % 2 == 0);
        p->hideSlopes = round % 4 == 1;
        p->init(round % 5 == 0 ? 2048 : 4096, Window::BLACKMAN_NUTTALL);
        if (round % 3 == 0)
            p->clear();
        p->getSpectrum(s, w);
        // Gives the producer and the jobs time to work under these settings before the next round
        // changes them.
        QTest::qWait(5);
    }
    // The final checks need a known state: hidden slopes would move the peak to another index, and
    // the waterfall smoothing would change its level.
    p->hideSlopes = false;
    p->setEnableKeyClickFilter(false);
    p->init(4096, Window::BLACKMAN_NUTTALL);
    // Waiting for more than three further spectra lets jobs that began under the earlier settings
    // pass before the line is judged.
    const int before = spectra;
    QTRY_VERIFY_WITH_TIMEOUT(spectra > before + 3, 10000);
    stop = true;
    producer.join();
    QTRY_COMPARE_WITH_TIMEOUT(done.load(), posted.load(), 5000);
    p->getSpectrum(s, w);
    QCOMPARE(peakIndex(w), 2048 + bin);
    // Half the amplitude is -6.02 dB, so with the window's 0.012 dB the tone should read about
    // -6.01 dB at index 1727.
    QVERIFY(std::fabs(w[size_t(2048 + bin)] - (20.0 * std::log10(0.5) + 0.012)) < 0.05);
}

// An application object without a GUI is needed here, because qWait() and the QTRY checks process
// events while they wait.
QTEST_GUILESS_MAIN(TestSpectrumEngine)
#include "tst_dsp_spectrum_engine.moc"
