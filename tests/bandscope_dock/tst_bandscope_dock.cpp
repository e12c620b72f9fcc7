#include "FunctionsKalyx2.h"
#include "GlobalThreadPool.h"
#include "PanBandScope.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"
#include "tarvScaleTable.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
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

DeviceFunctionsAbstract::AmatureBand band(const char* name, quint64 begin, quint64 end)
{
    DeviceFunctionsAbstract::AmatureBand b;
    b.begin = begin;
    b.end = end;
    b.name = QString::fromLatin1(name);
    return b;
}

// The HF and 6 m bands as the plug-in lists them in region 1.
QList<DeviceFunctionsAbstract::AmatureBand> hfBands()
{
    return {band("160M", 1810000, 2000000),   band("80M", 3500000, 3800000),   band("60M", 5351500, 5366500),
            band("40M", 7000000, 7200000),    band("30M", 10100000, 10150000), band("20M", 14000000, 14350000),
            band("17M", 18068000, 18168000),  band("15M", 21000000, 21450000), band("12M", 24890000, 24990000),
            band("10M", 28000000, 29700000),  band("6M", 50000000, 54000000)};
}

// The dock as the program shows it: in the bottom dock area of a main window
// 860 x 800 with a status bar, hidden until switched on, its settings read
// from an empty folder (so zoom 1.2 about 40 MHz: 6.67 ... 73.3 MHz shown).
struct WindowRig
{
    tarvCommand bus{false, false};
    QPushButton enable;
    FunctionsKalyx2 functions{hfBands()};
    QTemporaryDir dir;
    QSettings settings{dir.filePath("fresh.ini"), QSettings::IniFormat};
    QMainWindow window;
    tarvBandScope* dock = new tarvBandScope(&bus, nullptr, &enable, &functions);
    QDockWidget* area = new QDockWidget(QStringLiteral("Bandscope"), &window);
    QLabel* status = new QLabel(QStringLiteral("860x800"));

    WindowRig()
    {
        enable.setCheckable(true);
        window.setCentralWidget(new QWidget);
        window.statusBar()->addWidget(status);
        area->setWidget(dock);
        window.addDockWidget(Qt::BottomDockWidgetArea, area);
        area->hide();
        dock->readSettings(&settings);
        window.resize(860, 800);
    }
    PanBandScope* view() const { return dock->view(); }
    // Shows the window, then the dock at the height the program gives it,
    // and returns once the view has drawn a frame at its final size. Under
    // xvfb on a loaded machine exposing a window takes seconds.
    bool showDock()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window, 60000))
            return false;
        area->show();
        window.resizeDocks({area}, {250}, Qt::Vertical);
        const bool settled = QTest::qWaitFor(
            [this] {
                QApplication::processEvents();
                view()->grabFramebuffer();
                return area->height() == 250 && view()->viewWidth() == view()->width() &&
                       !view()->lastFrameLabels().empty();
            },
            60000);
        view()->grabFramebuffer();
        return settled;
    }
    // The view's rectangle in the window.
    QRect viewInWindow() const { return QRect(view()->mapTo(&window, QPoint(0, 0)), view()->size()); }
};

QString labelKind(PanBandScope::Label kind)
{
    switch (kind) {
    case PanBandScope::Label::BandName:
        return QStringLiteral("band name");
    case PanBandScope::Label::Receiver:
        return QStringLiteral("receiver label");
    case PanBandScope::Label::Dbm:
        return QStringLiteral("dBm label");
    case PanBandScope::Label::Grid:
        return QStringLiteral("frequency label");
    case PanBandScope::Label::Caption:
        return QStringLiteral("caption");
    }
    return QString();
}

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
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
    void firstShowInWindow_data();
    void firstShowInWindow();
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

void TstBandScopeDock::firstShowInWindow_data()
{
    QTest::addColumn<double>("vfoHz");
    QTest::addColumn<bool>("wholeBand");
    QTest::addColumn<bool>("largeTexts");
    // The receiver labels are drawn only when their VFO is in the view.
    QTest::addColumn<int>("receiverLabels");
    QTest::newRow("fresh settings, VFO on 160 m left of the view") << 1.9e6 << false << false << 0;
    QTest::newRow("fresh settings, VFO on 40 m at the left edge") << 7.05e6 << false << false << 2;
    QTest::newRow("whole band, VFO on 160 m") << 1.9e6 << true << false << 2;
    QTest::newRow("large texts, VFO on 20 m") << 14.1e6 << false << true << 2;
}

// At the dock's first show the frequency scale with its labels lies inside
// the view, above the status bar, and no label of the bands, the receivers,
// the dBm scale or the caption is cut at the view's left or right edge.
void TstBandScopeDock::firstShowInWindow()
{
    QFETCH(double, vfoHz);
    QFETCH(bool, wholeBand);
    QFETCH(bool, largeTexts);
    QFETCH(int, receiverLabels);
    WindowRig rig;
    rig.dock->setReceiverFreq(0, 0, vfoHz);
    if (wholeBand)
        rig.view()->resetZoom();
    if (largeTexts)
        rig.view()->setBigMode();
    QVERIFY(rig.showDock());
    PanBandScope* view = rig.view();

    // The view and its scale lie in the visible part of the window.
    const QRect inWindow = rig.viewInWindow();
    const int statusTop = rig.window.statusBar()->geometry().top();
    QVERIFY2(inWindow.top() >= 0 && inWindow.bottom() < statusTop,
             qPrintable(rectText(inWindow) + QStringLiteral(", status bar from %1").arg(statusTop)));
    const qint64 rule = view->rulePos(), stripTop = rule - view->axisHeight();
    QVERIFY2(stripTop >= 0 && rule <= view->height(),
             qPrintable(QStringLiteral("axis strip %1 .. %2 in a view %3 high")
                            .arg(stripTop)
                            .arg(rule)
                            .arg(view->height())));

    int bands = 0, receivers = 0, dbm = 0, grid = 0;
    for (const PanBandScope::PlacedLabel& label : view->lastFrameLabels()) {
        const QString what = labelKind(label.kind) + QStringLiteral(" at ") + rectText(label.rect);
        switch (label.kind) {
        case PanBandScope::Label::Grid:
            // Inside the axis strip, and so in the view.
            ++grid;
            QVERIFY2(label.rect.top() >= stripTop && label.rect.top() + label.rect.height() <= rule,
                     qPrintable(what + QStringLiteral(", strip %1 .. %2").arg(stripTop).arg(rule)));
            continue;
        case PanBandScope::Label::BandName:
            ++bands;
            break;
        case PanBandScope::Label::Receiver:
            ++receivers;
            break;
        case PanBandScope::Label::Dbm:
            ++dbm;
            QVERIFY2(label.rect.left() + label.rect.width() <= view->dbmScaleWidth(), qPrintable(what));
            break;
        case PanBandScope::Label::Caption:
            break;
        }
        QVERIFY2(label.rect.left() >= 0, qPrintable(what));
        QVERIFY2(label.rect.left() + label.rect.width() <= view->width(), qPrintable(what));
        QVERIFY2(label.rect.top() >= 0, qPrintable(what));
    }
    // Each kind is there to be checked.
    // (Names that would run into each other or into the dB column are left
    // out: with large texts three of them stand apart.)
    QVERIFY2(bands >= 3, qPrintable(QString::number(bands)));
    QVERIFY2(dbm >= 2, qPrintable(QString::number(dbm)));
    QVERIFY2(grid >= 2, qPrintable(QString::number(grid)));
    QCOMPARE(receivers, receiverLabels);
}

QTEST_MAIN(TstBandScopeDock)
#include "tst_bandscope_dock.moc"
