// The waterfall colour converter: its three colour modes against palettes
// built here from the stated HSV rules, the 30 dB widening, max-hold between
// reads, pending rows, and its jobs on the global task pool (a full queue,
// destruction with jobs still queued).
#include "ColorRampEdit.h"
#include "DbmToRgb.h"
#include "GlobalThreadPool.h"
#include "JobGate.h"

#include <QApplication>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

QRgb rainbowEntry(int i)
{
    if (i < 240)
        return QColor::fromHsv(i, 255, 255).rgb();
    return QColor::fromHsv(240, 255, (60 - (i - 240)) * 255 / 60).rgb();
}

QRgb monoEntry(int hue, int k)
{
    if (k < 127)
        return QColor::fromHsv(hue, 255, 2 * k).rgb();
    if (k <= 128)
        return QColor::fromHsv(hue, 255, 255).rgb();
    return QColor::fromHsv(hue, 512 - 2 * k, 255).rgb();
}

QRgb colorOf(DbmToRgb& c, int level)
{
    QRgb out = 0;
    const bool ok = QMetaObject::invokeMethod(&c, "getColor", Qt::DirectConnection,
                                              Q_RETURN_ARG(QRgb, out), Q_ARG(int, level));
    if (!ok)
        qFatal("getColor is not reachable through the meta-object");
    return out;
}

// Waits until no posted job of the converter is queued or running.
bool jobsSettled(const DbmToRgb& c)
{
    const std::weak_ptr<const JobGate> gate = c.jobGate();
    QElapsedTimer t;
    t.start();
    while (gate.use_count() > 1) {
        if (t.elapsed() > 60000)
            return false;
        QThread::msleep(1);
    }
    return true;
}

void writeLevel(DbmToRgb& c, float level, int n)
{
    std::vector<float> row(size_t(n), level);
    c.setBufferSize(n);
    c.write(row.data(), n);
}

// Keeps every worker of the global pool busy until released: one blocking
// job per worker. An idle worker may take its neighbour's job before its own
// arrives; its own job then waits behind it for good and one worker stays
// free. Such an attempt is released, and the jobs are posted again.
class PoolBlocker
{
public:
    PoolBlocker()
    {
        auto& pool = TP::GlobalThreadPool::instance();
        const std::size_t n = pool.size();
        for (int attempt = 0; attempt < 20; ++attempt) {
            m_started = 0;
            m_released = false;
            for (std::size_t i = 0; i < n; ++i) {
                ++m_posted;
                pool.post([this]() {
                    m_started.fetch_add(1);
                    while (!m_released.load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    m_finished.fetch_add(1);
                });
            }
            if (waitUntil([&] { return m_started.load() == n; }, std::chrono::seconds(5)))
                return;
            release();
            waitUntil([&] { return m_finished.load() == m_posted; }, std::chrono::seconds(60));
        }
    }
    ~PoolBlocker()
    {
        release();
        waitUntil([&] { return m_finished.load() == m_posted; }, std::chrono::seconds(60));
    }
    std::size_t started() const { return m_started.load(); }
    void release() { m_released.store(true); }

private:
    template <typename Condition>
    static bool waitUntil(Condition done, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::atomic<std::size_t> m_started{0};
    std::atomic<std::size_t> m_finished{0};
    std::atomic<bool> m_released{false};
    std::size_t m_posted = 0;
};

} // namespace

class TestDbmToRgb : public QObject
{
    Q_OBJECT
private slots:
    void getColor_data();
    void getColor();
    void widening();
    void customAsksRampForInnerPositions();
    void monochromeColourRebuildsPalette();
    void maxHoldBetweenReads();
    void nothingBeforeFirstWrite();
    void bufferSizeKeepsOrDropsPendingRow();
    void fullQueueIsCountedNotThrown();
    void destroyedWithQueuedJobs();
    void runningPassFinishesBeforeDestruction();
};

void TestDbmToRgb::getColor_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");
    QTest::addColumn<int>("level");
    QTest::addColumn<QRgb>("expected");

    const int blue = QColor(Qt::blue).hsvHue();
    QTest::newRow("rainbow low end is entry 299") << 0 << -150.f << -50.f << -150 << rainbowEntry(299);
    QTest::newRow("rainbow middle is entry 150") << 0 << -150.f << -50.f << -100 << rainbowEntry(150);
    QTest::newRow("rainbow high end is entry 0") << 0 << -150.f << -50.f << -50 << rainbowEntry(0);
    QTest::newRow("rainbow under the low end") << 0 << -150.f << -50.f << -149 << rainbowEntry(297);
    QTest::newRow("rainbow 60 dBm reads as 50") << 0 << -150.f << 100.f << 60 << rainbowEntry(60);
    QTest::newRow("rainbow 50 dBm") << 0 << -150.f << 100.f << 50 << rainbowEntry(60);
    QTest::newRow("rainbow -200 dBm reads as -150") << 0 << -200.f << -100.f << -200 << rainbowEntry(150);
    QTest::newRow("monochrome low end is black") << 1 << -150.f << -50.f << -150 << monoEntry(blue, 0);
    QTest::newRow("monochrome quarter") << 1 << -150.f << -50.f << -125 << monoEntry(blue, 64);
    QTest::newRow("monochrome past half towards white") << 1 << -150.f << -50.f << -80 << monoEntry(blue, 179);
    QTest::newRow("monochrome high end is entry 255") << 1 << -150.f << -50.f << -50 << monoEntry(blue, 255);
}

void TestDbmToRgb::getColor()
{
    QFETCH(int, mode);
    QFETCH(float, low);
    QFETCH(float, high);
    QFETCH(int, level);
    QFETCH(QRgb, expected);
    DbmToRgb c(nullptr);
    c.lock();
    c.setMode(static_cast<DbmToRgb::Mode>(mode));
    c.setLimits(low, high);
    c.unlock();
    QCOMPARE(QString::number(colorOf(c, level), 16), QString::number(expected, 16));
}

void TestDbmToRgb::widening()
{
    DbmToRgb c(nullptr);
    c.lock();
    c.setLimits(-120.f, -100.f);
    QCOMPARE(c.limitLow(), -120.f);
    QCOMPARE(c.limitHigh(), -90.f);
    QCOMPARE(colorOf(c, -105), rainbowEntry(150));
    QCOMPARE(colorOf(c, -90), rainbowEntry(0));
    c.setLimits(-140.f, -100.f);
    QCOMPARE(c.limitHigh(), -100.f);
    c.unlock();
}

void TestDbmToRgb::customAsksRampForInnerPositions()
{
    ColorRampEdit ramp;
    QVERIFY(ramp.getRgb(0.0001f) != ramp.getRgb(0.9999f));
    DbmToRgb c(&ramp);
    c.lock();
    for (int mode : {2, 7}) {
        c.setMode(static_cast<DbmToRgb::Mode>(mode));
        c.setLimits(-150.f, -50.f);
        QCOMPARE(colorOf(c, -150), ramp.getRgb(0.0001f));
        QCOMPARE(colorOf(c, -200), ramp.getRgb(0.0001f));
        QCOMPARE(colorOf(c, -50), ramp.getRgb(0.9999f));
        QCOMPARE(colorOf(c, -100), ramp.getRgb(0.5f));
    }
    c.unlock();
    // A pass in custom mode reads the ramp's table too.
    writeLevel(c, -50.f, 16);
    QVERIFY(jobsSettled(c));
    c.lock();
    QCOMPARE(c.readRgb(3), ramp.getRgb(0.9999f));
    c.unlock();
}

void TestDbmToRgb::monochromeColourRebuildsPalette()
{
    DbmToRgb c(nullptr);
    c.lock();
    c.setMode(DbmToRgb::Monochrome);
    c.setLimits(-150.f, -50.f);
    QCOMPARE(c.monochromeColor(), QColor(Qt::blue));
    c.setMonochromeColor(QColor(Qt::green));
    QCOMPARE(c.monochromeColor(), QColor(Qt::green));
    const int green = QColor(Qt::green).hsvHue();
    QCOMPARE(colorOf(c, -100), monoEntry(green, 128));
    QCOMPARE(colorOf(c, -125), monoEntry(green, 64));
    c.setMonochromeColor(QColor(Qt::green));
    QCOMPARE(colorOf(c, -125), monoEntry(green, 64));
    c.unlock();
}

void TestDbmToRgb::maxHoldBetweenReads()
{
    DbmToRgb c(nullptr);
    c.open();
    QVERIFY(c.isOpen());
    c.lock();
    c.setLimits(-150.f, -50.f);
    c.unlock();
    const int n = 512;
    const int i = 100;
    // Rainbow entries 210 (-120 dBm) and 60 (-70 dBm): the held one is the
    // larger packed number, whichever level it came from.
    const QRgb weak = colorOf(c, -120);
    const QRgb strong = colorOf(c, -70);
    QVERIFY(weak != strong);
    const QRgb larger = std::max(weak, strong);

    c.lock();
    c.readRgb(i);
    c.unlock();
    writeLevel(c, -120.f, n);
    QVERIFY(jobsSettled(c));
    writeLevel(c, -70.f, n);
    QVERIFY(jobsSettled(c));
    c.lock();
    QCOMPARE(c.readRgb(i), larger);
    c.unlock();

    // The first pass after a read replaces the held colour.
    const QRgb third = colorOf(c, -140);
    writeLevel(c, -140.f, n);
    QVERIFY(jobsSettled(c));
    c.lock();
    QCOMPARE(c.readRgb(i), third);
    c.unlock();
    // A second pass over the same row changes nothing.
    c.run();
    c.lock();
    QCOMPARE(c.readRgb(i), third);
    c.unlock();
    c.close();
    QVERIFY(!c.isOpen());
}

void TestDbmToRgb::nothingBeforeFirstWrite()
{
    DbmToRgb c(nullptr);
    c.lock();
    QCOMPARE(c.readRgb(0), QRgb(0));
    c.unlock();
    c.run();
    c.lock();
    QCOMPARE(c.readRgb(0), QRgb(0));
    c.unlock();
    // The same pass after a write paints the 0 dBm row.
    writeLevel(c, 0.f, 4096);
    QVERIFY(jobsSettled(c));
    c.lock();
    QCOMPARE(c.readRgb(0), colorOf(c, 0));
    QVERIFY(c.readRgb(0) != 0);
    c.unlock();
}

void TestDbmToRgb::bufferSizeKeepsOrDropsPendingRow()
{
    DbmToRgb c(nullptr);
    c.lock();
    c.setLimits(-150.f, -50.f);
    c.unlock();
    writeLevel(c, -100.f, 4096);
    QCOMPARE(c.bufferSize(), 4096);
    QVERIFY(jobsSettled(c));
    c.lock();
    QCOMPARE(c.readRgb(0), rainbowEntry(150));
    // New limits: a pass over the still pending row recolours it.
    c.setLimits(-100.f, 0.f);
    c.unlock();
    c.setBufferSize(4096);
    c.run();
    c.lock();
    QCOMPARE(c.readRgb(0), rainbowEntry(299));
    c.setLimits(-150.f, -50.f);
    c.unlock();
    // Another size drops the row: the pass leaves the colour alone.
    c.setBufferSize(2048);
    QCOMPARE(c.bufferSize(), 2048);
    c.run();
    c.lock();
    QCOMPARE(c.readRgb(0), rainbowEntry(299));
    c.unlock();
}

void TestDbmToRgb::fullQueueIsCountedNotThrown()
{
    DbmToRgb c(nullptr);
    c.lock();
    c.setLimits(-150.f, -50.f);
    c.unlock();
    const std::size_t cells = TP::GlobalThreadPool::instance().size() * 1024;
    {
        PoolBlocker blocker;
        QTRY_COMPARE_WITH_TIMEOUT(blocker.started(), TP::GlobalThreadPool::instance().size(), 60000);
        std::vector<float> row(64, -120.f);
        c.setBufferSize(64);
        for (std::size_t k = 0; k < cells; ++k)
            c.write(row.data(), 64);
        QCOMPARE(c.droppedJobs(), std::uint64_t(0));
        // The queues are full now: these rows stay pending, counted.
        std::fill(row.begin(), row.end(), -100.f);
        for (int k = 0; k < 5; ++k)
            c.write(row.data(), 64);
        QCOMPARE(c.droppedJobs(), std::uint64_t(5));
    }
    // The queued passes convert the last row written.
    QVERIFY(jobsSettled(c));
    c.lock();
    QCOMPARE(c.readRgb(10), rainbowEntry(150));
    c.unlock();
}

void TestDbmToRgb::destroyedWithQueuedJobs()
{
    std::shared_ptr<const JobGate> gate;
    {
        PoolBlocker blocker;
        QTRY_COMPARE_WITH_TIMEOUT(blocker.started(), TP::GlobalThreadPool::instance().size(), 60000);
        auto* c = new DbmToRgb(nullptr);
        c->open();
        std::vector<float> row(8192, -90.f);
        c->setBufferSize(8192);
        for (int k = 0; k < 1000; ++k)
            c->write(row.data(), 8192);
        QCOMPARE(c->droppedJobs(), std::uint64_t(0));
        gate = c->jobGate().lock();
        QCOMPARE(gate.use_count(), 1002L);
        c->close();
        delete c;
        QVERIFY(gate->isClosed());
    }
    // The queued jobs run on the released pool and find the gate closed.
    QTRY_COMPARE_WITH_TIMEOUT(gate.use_count(), 1L, 60000);
    QCOMPARE(gate->turnedAway(), std::uint64_t(1000));
}

void TestDbmToRgb::runningPassFinishesBeforeDestruction()
{
    // Writes and deletes while passes run on the pool; the sanitizers
    // catch a pass on a freed converter.
    std::vector<std::shared_ptr<const JobGate>> gates;
    std::vector<float> row(16384, -80.f);
    for (int round = 0; round < 50; ++round) {
        auto* c = new DbmToRgb(nullptr);
        c->setBufferSize(16384);
        for (int k = 0; k < 20; ++k)
            c->write(row.data(), 16384);
        gates.push_back(c->jobGate().lock());
        delete c;
    }
    for (const auto& g : gates) {
        QVERIFY(g->isClosed());
        QTRY_COMPARE_WITH_TIMEOUT(g.use_count(), 1L, 60000);
    }
}

QTEST_MAIN(TestDbmToRgb)
#include "tst_panorama_dbmtorgb.moc"
