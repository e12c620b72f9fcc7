// A window with a panorama is composed by Qt through OpenGL as a whole each
// time any of its widgets repaints. The window's frame clock puts the
// repaints of its other widgets (the S-meter here) on the panorama's frames
// while the panorama draws, and leaves them to their own timers while it
// does not. Under xvfb (Mesa llvmpipe).
#include "FrameClock.h"
#include "Panorama.h"
#include "SMeter.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

using Frame = std::tuple<float*, float*, unsigned long>;

// Counts the paints of a widget and checks, at each one, whether the
// frame clock of its window runs (a paint from the widget's own timer comes
// while it does not).
struct PaintCount : QObject
{
    int paints = 0;
    int paintsWhileRunning = 0;
    QWidget* widget = nullptr;
    explicit PaintCount(QWidget* w)
        : widget(w)
    {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const FrameClock* clock = FrameClock::find(widget);
            if (clock && clock->running())
                ++paintsWhileRunning;
        }
        return false;
    }
};

// A top-level window: a panorama beside an S-meter, as a transceiver
// window holds them, or either of them alone.
struct Window
{
    QWidget top;
    Panorama* panorama = nullptr;
    SMeter* meter = nullptr;
    explicit Window(bool withPanorama, bool withMeter)
    {
        auto* layout = new QHBoxLayout(&top);
        if (withPanorama) {
            panorama = new Panorama(nullptr, nullptr, 0, nullptr, &top);
            panorama->setMinimumSize(400, 200);
            layout->addWidget(panorama);
        }
        if (withMeter) {
            meter = new SMeter(nullptr, false, &top);
            meter->setFixedSize(170, 60);
            layout->addWidget(meter);
        }
    }
    bool show()
    {
        top.show();
        return QTest::qWaitForWindowExposed(&top);
    }
};

// What the radio sends while listening: a spectrum frame every 10 ms (more
// often than the panorama's tick, so that every tick has a frame to draw)
// and a signal level every 10 ms that moves the meter's marker.
struct Feed : QObject
{
    std::vector<float> line = std::vector<float>(1024, -120.0f);
    QPointer<Panorama> panorama;
    QPointer<SMeter> meter;
    int step = 0;
    QBasicTimer timer;
    void start() { timer.start(10, Qt::PreciseTimer, this); }
    void timerEvent(QTimerEvent*) override
    {
        ++step;
        if (panorama) {
            line[size_t(step * 7 % 1024)] = -60.0f - float(step % 20);
            panorama->setRxSpectrum(Frame(line.data(), line.data(), line.size()));
        }
        if (meter)
            meter->SetSMeterVal(step % 40 < 20 ? -110.0 : -50.0);
    }
};

// Waits until the panorama has drawn a few frames from the feed.
bool drawing(const Panorama& p)
{
    const quint64 first = p.framesPainted();
    return QTest::qWaitFor([&] { return p.framesPainted() >= first + 5; }, 30000);
}

} // namespace

class tst_window_frames : public QObject
{
    Q_OBJECT
private slots:
    void clockRunsCallsAtFrames();
    void clockFallsBackAfterOneTick();
    void clockDropsCalls();
    void meterRepaintsOnPanoramaFrames();
    void meterKeepsItsTimerWithoutFrames_data();
    void meterKeepsItsTimerWithoutFrames();
};

void tst_window_frames::clockRunsCallsAtFrames()
{
    QWidget window;
    QWidget child(&window);
    FrameClock* clock = FrameClock::of(&child);
    QCOMPARE(FrameClock::of(&window), clock);
    QCOMPARE(FrameClock::find(&child), clock);
    QCOMPARE(clock->parent(), &window);

    // No frame yet: a call runs at once.
    int runs = 0;
    QVERIFY(!clock->running());
    clock->align(&child, [&] { ++runs; });
    QCOMPARE(runs, 1);
    QVERIFY(!clock->waiting(&child));

    // Frames come: the call waits for the next one, a second call of the
    // same owner replaces the first, and both owners' calls run in the
    // order they came.
    clock->frame();
    QVERIFY(clock->running());
    QStringList order;
    clock->align(&child, [&] { order << QStringLiteral("first"); });
    clock->align(&window, [&] { order << QStringLiteral("window"); });
    clock->align(&child, [&] { order << QStringLiteral("child"); });
    QVERIFY(clock->waiting(&child));
    QVERIFY(clock->waiting(&window));
    QVERIFY(order.isEmpty());
    clock->frame();
    QCOMPARE(order, QStringList({QStringLiteral("child"), QStringLiteral("window")}));
    QVERIFY(!clock->waiting(&child));
    QCOMPARE(clock->frames(), quint64(2));

    // Three ticks without a frame: the views no longer draw, calls run at
    // once again.
    QTRY_VERIFY_WITH_TIMEOUT(!clock->running(), 5000);
    runs = 0;
    clock->align(&child, [&] { ++runs; });
    QCOMPARE(runs, 1);
}

void tst_window_frames::clockFallsBackAfterOneTick()
{
    QWidget window;
    FrameClock* clock = FrameClock::of(&window);
    clock->frame();
    QElapsedTimer waited;
    waited.start();
    qint64 ranAfter = -1;
    clock->align(&window, [&] { ranAfter = waited.elapsed(); });
    // No frame comes: the clock's own timer runs the call one tick later.
    QTRY_VERIFY_WITH_TIMEOUT(ranAfter >= 0, 10000);
    QVERIFY2(ranAfter >= FrameClock::tickMs - 1, qPrintable(QString::number(ranAfter)));
    QVERIFY(!clock->waiting(&window));
}

void tst_window_frames::clockDropsCalls()
{
    QWidget window;
    FrameClock* clock = FrameClock::of(&window);
    clock->frame();
    int runs = 0;
    auto gone = std::make_unique<QObject>();
    clock->align(gone.get(), [&] { ++runs; });
    gone.reset();
    QObject cancelled;
    clock->align(&cancelled, [&] { ++runs; });
    clock->cancel(&cancelled);
    QVERIFY(!clock->waiting(&cancelled));
    clock->frame();
    QTest::qWait(2 * FrameClock::tickMs);
    QCOMPARE(runs, 0);
}

void tst_window_frames::meterRepaintsOnPanoramaFrames()
{
    Window w(true, true);
    QVERIFY(w.show());
    Feed feed;
    feed.panorama = w.panorama;
    feed.meter = w.meter;
    int composed = 0;
    connect(w.panorama, &QOpenGLWidget::frameSwapped, this, [&] { ++composed; });
    PaintCount meterPaints(w.meter);
    feed.start();
    QVERIFY(drawing(*w.panorama));

    const int composed0 = composed;
    const quint64 painted0 = w.panorama->framesPainted();
    const int meter0 = meterPaints.paints;
    QTest::qWait(3000);
    const int compositions = composed - composed0;
    const int frames = int(w.panorama->framesPainted() - painted0);
    const int meter = meterPaints.paints - meter0;
    const QString figures = QStringLiteral("%1 compositions, %2 panorama frames, %3 meter paints")
                                .arg(compositions).arg(frames).arg(meter);
    qInfo("%s", qPrintable(figures));
    // The readings reach the screen ...
    QVERIFY2(meter >= 15, qPrintable(figures));
    // ... in the compositions of the panorama's frames: the window is
    // composed about as often as the panorama draws (a tick that finds no
    // frame to draw leaves a waiting repaint to the clock's own timer).
    QVERIFY2(compositions <= frames + frames / 10 + 3, qPrintable(figures));
    QVERIFY2(meterPaints.paintsWhileRunning > 0, qPrintable(figures));
}

void tst_window_frames::meterKeepsItsTimerWithoutFrames_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("panorama hidden") << "hidden";
    QTest::newRow("panorama without spectrum") << "idle";
    QTest::newRow("panorama drawing in another window") << "other window";
}

void tst_window_frames::meterKeepsItsTimerWithoutFrames()
{
    QFETCH(QString, where);
    Window w(where != QLatin1String("other window"), true);
    std::unique_ptr<Window> other;
    Feed feed;
    feed.meter = w.meter;
    QVERIFY(w.show());
    if (where == QLatin1String("hidden")) {
        feed.panorama = w.panorama;
        w.panorama->hide();
    } else if (where == QLatin1String("other window")) {
        other = std::make_unique<Window>(true, false);
        QVERIFY(other->show());
        feed.panorama = other->panorama;
    }
    PaintCount meterPaints(w.meter);
    feed.start();
    if (other)
        QVERIFY(drawing(*other->panorama));
    QTest::qWait(500);

    const FrameClock* clock = FrameClock::find(w.meter);
    QVERIFY(clock);
    const quint64 frames0 = clock->frames();
    const int meter0 = meterPaints.paints;
    meterPaints.paintsWhileRunning = 0;
    QTest::qWait(1500);
    const int meter = meterPaints.paints - meter0;
    // The meter repaints by its own 20 ms tick, none of its repaints waits
    // for a frame: the clock of its window has none.
    QVERIFY2(meter >= 10, qPrintable(QString::number(meter)));
    QCOMPARE(meterPaints.paintsWhileRunning, 0);
    QCOMPARE(clock->frames(), frames0);
}

QTEST_MAIN(tst_window_frames)
#include "tst_window_frames.moc"
