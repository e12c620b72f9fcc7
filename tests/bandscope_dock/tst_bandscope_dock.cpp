#include "FunctionsKalyx2.h"
#include "GlobalThreadPool.h"
#include "PanBandScope.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"
#include "tarvScaleTable.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

// One dock on a recorded bus, with the device plug-in's capabilities.
struct Rig
{
    tarvCommand bus{false, false};
    QPushButton enable;
    FunctionsKalyx2 functions;
    tarvBandScope dock{&bus, nullptr, &enable, &functions};
    QSignalSpy sent{&bus, &tarvCommand::sCommand};

    Rig() { enable.setCheckable(true); }

    QList<QVariantList> commands()
    {
        QList<QVariantList> out;
        for (const QList<QVariant>& args : sent)
            out << args.first().toList();
        return out;
    }
};

QVariantList bandScopeMessage(bool enable, qulonglong centre, uint decimation)
{
    return QVariantList{14, enable, centre, decimation};
}

// A frame whose every point is distinct, so a point that lands in the wrong
// place shows.
std::vector<float> ramp(size_t n, float base)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = base + float(i % 977) * 0.01f;
    return v;
}

} // namespace

class TstBandScopeDock : public QObject
{
    Q_OBJECT
private slots:
    void droopTable_data();
    void droopTable();
    void frame_data();
    void frame();
    void emptyFrame();
    void changedDecimate_data();
    void changedDecimate();
    void initSendsTheViewsState_data();
    void initSendsTheViewsState();
    void dragAnnouncesAtMostEvery30ms();
    void zone();
    void readSettingsZoom_data();
    void readSettingsZoom();
    void fullQueueDropsTheRow();
};

void TstBandScopeDock::droopTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("centre") << 2048 << 0.0 << 0.0;
    QTest::newRow("first") << 0 << 21.78 << 0.01;
    QTest::newRow("quarter") << 1024 << 5.145 << 0.001;
    QTest::newRow("three quarters") << 3072 << 5.145 << 0.001;
}

void TstBandScopeDock::droopTable()
{
    QFETCH(int, index);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    Rig rig;
    QVERIFY2(std::abs(rig.dock.droop(index) - expected) <= tolerance, qPrintable(QString::number(rig.dock.droop(index))));
    // Symmetric about the centre, rising towards both edges.
    for (int i = 1; i < 2048; ++i) {
        QCOMPARE(rig.dock.droop(2048 - i), rig.dock.droop(2048 + i));
        QVERIFY(rig.dock.droop(2048 - i) > rig.dock.droop(2048 - i + 1));
    }
}

void TstBandScopeDock::frame_data()
{
    QTest::addColumn<int>("decimation");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("viewPoints");
    QTest::newRow("4096 at 0") << 0 << 4096 << 2048;
    QTest::newRow("4096 at 3") << 3 << 4096 << 2048;
    QTest::newRow("odd count at 2") << 2 << 4097 << 2048;
    QTest::newRow("8192 at 3") << 3 << 8192 << 4096;
    QTest::newRow("16384 at 1, pairwise maxima in the view") << 1 << 16384 << 4096;
}

// Point i of the view is bin i + n/4 of the device's frame plus, while the
// device decimates, the droop entry of its relative position; the device's
// arrays are only read.
void TstBandScopeDock::frame()
{
    QFETCH(int, decimation);
    QFETCH(int, points);
    QFETCH(int, viewPoints);
    Rig rig;
    rig.dock.changedDecimate(decimation);
    std::vector<float> a = ramp(size_t(points), -100.0f);
    std::vector<float> b = ramp(size_t(points), -90.0f);
    const std::vector<float> a0 = a, b0 = b;
    rig.dock.setSpectrum(std::make_tuple(a.data(), b.data(), size_t(points)));
    QVERIFY(a == a0);
    QVERIFY(b == b0);

    PanBandScope* view = rig.dock.view();
    QCOMPARE(view->pointCount(), viewPoints);
    const int half = points / 2, quarter = points / 4;
    const int group = half / viewPoints;
    auto expected = [&](int i) {
        const int src = i + quarter;
        const float gain = decimation ? rig.dock.droop(int(qint64(src) * 4096 / points)) : 0.0f;
        return a0[size_t(src)] + gain;
    };
    for (int j = 0; j < viewPoints; ++j) {
        float want = expected(j * group);
        for (int k = 1; k < group; ++k)
            want = std::max(want, expected(j * group + k));
        QCOMPARE(view->traceA()[j], want);
    }
    if (points == 4096 && decimation == 3) {
        QVERIFY(std::abs(view->traceA()[0] - a0[1024] - 5.145f) <= 0.001f);
        QCOMPARE(view->traceA()[1024], a0[2048]);
    }
    if (decimation == 0)
        QCOMPARE(view->traceA()[0], a0[size_t(quarter)]);
}

void TstBandScopeDock::emptyFrame()
{
    Rig rig;
    rig.dock.changedDecimate(2);
    float one = -50.0f;
    rig.dock.setSpectrum(std::make_tuple(&one, &one, size_t(0)));
    QCOMPARE(rig.dock.view()->pointCount(), 0);
    QCOMPARE(one, -50.0f);
}

void TstBandScopeDock::changedDecimate_data()
{
    QTest::addColumn<int>("d");
    QTest::addColumn<qint64>("span"); // 0.1 Hz
    QTest::newRow("5") << 5 << qint64(25000000);
    QTest::newRow("1") << 1 << qint64(400000000);
    QTest::newRow("12: 19531.25 Hz") << 12 << qint64(195312);
}

// The view's announcement sets the hidden combo box once without coming
// back into the slot, sets the view's rate and sends one command.
void TstBandScopeDock::changedDecimate()
{
    QFETCH(int, d);
    QFETCH(qint64, span);
    Rig rig;
    rig.enable.setChecked(true);
    QSignalSpy combo(rig.dock.decimateBox(), QOverload<int>::of(&QComboBox::currentIndexChanged));
    emit rig.dock.view()->changedDecimateFactor(d);
    QCOMPARE(combo.count(), 1);
    QCOMPARE(rig.dock.decimateBox()->currentIndex(), d);
    QCOMPARE(rig.dock.view()->span(), span);
    QCOMPARE(rig.commands(), QList<QVariantList>{bandScopeMessage(true, 40000000, uint(d))});
    // The same index again changes nothing in the box.
    rig.dock.changedDecimate(d);
    QCOMPARE(combo.count(), 1);
}

void TstBandScopeDock::initSendsTheViewsState_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("zoomSteps");
    QTest::addColumn<qulonglong>("centre");
    QTest::addColumn<uint>("decimation");
    QTest::newRow("off, full span") << false << 0 << qulonglong(40000000) << 0u;
    QTest::newRow("on, full span") << true << 0 << qulonglong(40000000) << 0u;
    QTest::newRow("on, zoom 2.4 in one step") << true << 2 << qulonglong(40000000) << 1u;
    QTest::newRow("on, zoom 6 in one step") << true << 5 << qulonglong(40000000) << 2u;
}

void TstBandScopeDock::initSendsTheViewsState()
{
    QFETCH(bool, enabled);
    QFETCH(int, zoomSteps);
    QFETCH(qulonglong, centre);
    QFETCH(uint, decimation);
    Rig rig;
    rig.enable.setChecked(enabled);
    rig.dock.setZoomValueStep(zoomSteps);
    rig.sent.clear();
    rig.dock.init();
    QCOMPARE(rig.commands(), QList<QVariantList>{bandScopeMessage(enabled, centre, decimation)});
}

// The view announces its centre on its 30 ms timer only: a stream of centre
// changes over a second gives at most one command per 30 ms.
void TstBandScopeDock::dragAnnouncesAtMostEvery30ms()
{
    Rig rig;
    rig.dock.resize(1000, 400);
    rig.dock.setZoomValueStep(3); // a window narrower than the zone, so it can move
    QTRY_VERIFY(!rig.commands().isEmpty());
    rig.sent.clear();
    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    while (clock.elapsed() < 1000) {
        rig.dock.setCenterFreqStep((steps++ % 200) < 100 ? 1 : -1);
        QTest::qWait(2);
    }
    const qint64 elapsed = clock.elapsed();
    QTest::qWait(40);
    const int count = rig.commands().size();
    QVERIFY(count >= 1);
    // The limit, plus the one pending command sent after the loop.
    QVERIFY2(count <= elapsed / 30 + 2, qPrintable(QStringLiteral("%1 in %2 ms").arg(count).arg(elapsed)));
    for (const QVariantList& m : rig.commands())
        QCOMPARE(m.first().toInt(), 14);
}

void TstBandScopeDock::zone()
{
    Rig rig;
    rig.dock.setZoomValueStep(1);
    QVERIFY(rig.dock.view()->zoomTarget() > 1.0f);
    // The zone already shown changes nothing, the zoom stays.
    rig.dock.setZone(0);
    QVERIFY(rig.dock.view()->zoomTarget() > 1.0f);
    QCOMPARE(rig.dock.view()->upperLimit(), qint64(800000000));
    rig.dock.setZone(1);
    QCOMPARE(rig.dock.zone(), 1);
    QCOMPARE(rig.dock.view()->lowerLimit(), qint64(800000000));
    QCOMPARE(rig.dock.view()->upperLimit(), qint64(1600000000));
    QCOMPARE(rig.dock.view()->zoomTarget(), 1.0f);
}

void TstBandScopeDock::readSettingsZoom_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("decimation");
    QTest::newRow("1 reads as 1.2") << 1.0 << 1.2 << 0;
    QTest::newRow("4 comes back") << 4.0 << 4.0 << 2;
    QTest::newRow("infinity reads as 1.2") << qInf() << 1.2 << 0;
}

void TstBandScopeDock::readSettingsZoom()
{
    QFETCH(double, stored);
    QFETCH(double, zoom);
    QFETCH(int, decimation);
    QTemporaryDir dir;
    QSettings s(dir.filePath("bs.ini"), QSettings::IniFormat);
    s.setValue("BandScope/PanoramaBS/ScaleFreq", stored);
    Rig rig;
    rig.dock.readSettings(&s);
    QVERIFY2(std::abs(rig.dock.view()->zoomTarget() - zoom) < 1e-3, qPrintable(QString::number(rig.dock.view()->zoomTarget())));
    QCOMPARE(rig.dock.view()->decimation(), decimation);
    QCOMPARE(rig.dock.decimateBox()->currentIndex(), decimation);
    // The dock stores nothing of its own, and what the view wrote reads back.
    rig.dock.writeSettings(&s);
    QVERIFY(s.childGroups() == QStringList{"BandScope"});
    QCOMPARE(s.value("BandScope/PanoramaBS/Decimate").toInt(), decimation);
}

// With the task pool's queues full the frame's waterfall row is dropped and
// nothing is thrown at the caller.
void TstBandScopeDock::fullQueueDropsTheRow()
{
    Rig rig;
    struct Gate
    {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        std::atomic<int> started{0};
        std::atomic<int> done{0};
    };
    auto gate = std::make_shared<Gate>();
    auto openGate = [gate] {
        {
            std::lock_guard<std::mutex> lock(gate->m);
            gate->open = true;
        }
        gate->cv.notify_all();
    };
    // The workers go free however the test ends.
    struct Opener
    {
        std::function<void()> open;
        ~Opener() { open(); }
    } opener{openGate};
    // Block every worker, then fill the queues to the brim.
    // Jobs go round the workers' queues: once every queue refused one in a
    // row, all are full. A worker that had not yet taken its first job when
    // the queues filled takes it later and frees a cell: fill again once
    // every worker waits in a job.
    int blocked = 0;
    auto fill = [&] {
        int refusedInARow = 0;
        while (blocked < 1000000 && refusedInARow < 256) {
            if (TP::GlobalThreadPool::postOrDrop([gate] {
                    ++gate->started;
                    std::unique_lock<std::mutex> lock(gate->m);
                    gate->cv.wait(lock, [&] { return gate->open; });
                    ++gate->done;
                })) {
                ++blocked;
                refusedInARow = 0;
            } else {
                ++refusedInARow;
            }
        }
    };
    fill();
    const int workers = int(TP::GlobalThreadPool::instance().size());
    QTRY_VERIFY_WITH_TIMEOUT(gate->started.load() >= workers, 60000);
    fill();
    const auto before = TP::GlobalThreadPool::droppedJobs();
    std::vector<float> a(4096, -80.0f), b(4096, -80.0f);
    bool threw = false;
    try {
        rig.dock.setSpectrum(std::make_tuple(a.data(), b.data(), size_t(4096)));
    } catch (...) {
        threw = true;
    }
    const auto after = TP::GlobalThreadPool::droppedJobs();
    openGate();
    QVERIFY(!threw);
    QVERIFY(after > before);
    QCOMPARE(rig.dock.view()->pointCount(), 2048);
    QTRY_COMPARE_WITH_TIMEOUT(gate->done.load(), blocked, 60000);
}

QTEST_MAIN(TstBandScopeDock)
#include "tst_bandscope_dock.moc"
