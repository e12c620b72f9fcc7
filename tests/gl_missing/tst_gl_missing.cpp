// A panorama or a band scope whose OpenGL context cannot be made (here: the
// offscreen platform without an X display, as on a machine whose OpenGL
// fails) draws nothing, and each frame it asked for would only fail again
// in the window's composition: its frame tick stops, the log is told once,
// its own area says that the picture needs OpenGL, and only a later show
// tries again (a resize does not).
#include "GLViewCheck.h"
#include "PanBandScope.h"
#include "Panorama.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

QStringList messages;

void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

int count(const QString& part)
{
    int n = 0;
    for (const QString& m : std::as_const(messages))
        n += m.contains(part);
    return n;
}

// The view under test in a window of its own, with what feeds it frames
// and what it tells.
struct View
{
    QWidget top;
    QOpenGLWidget* view = nullptr;
    std::function<void(int)> feed;
    std::function<bool()> ticking;
    std::function<bool()> missing;
    std::vector<float> line = std::vector<float>(1024, -120.0f);
    std::vector<float> trace = std::vector<float>(1024, -120.0f);

    explicit View(const QString& kind)
    {
        auto* layout = new QVBoxLayout(&top);
        if (kind == QLatin1String("panorama")) {
            auto* p = new Panorama(nullptr, nullptr, 0, nullptr, &top);
            view = p;
            feed = [this, p](int step) {
                line[size_t(step * 7 % 1024)] = -60.0f - float(step % 20);
                p->setRxSpectrum(std::make_tuple(line.data(), line.data(), line.size()));
            };
            ticking = [p] { return p->frameTimerActive(); };
            missing = [p] { return p->glMissing(); };
        } else {
            auto* b = new PanBandScope(nullptr, nullptr, nullptr, &top);
            view = b;
            feed = [this, b](int step) {
                line[size_t(step * 7 % 1024)] = -60.0f - float(step % 20);
                float* traces[2] = {line.data(), trace.data()};
                b->setSpectrum(traces, int(line.size()));
            };
            ticking = [b] { return b->frameTimerActive(); };
            missing = [b] { return b->glMissing(); };
        }
        view->setMinimumSize(400, 200);
        layout->addWidget(view);
    }
    const QLabel* notice() const { return view->findChild<QLabel*>(QStringLiteral("GLViewNotice")); }
    // Spectrum frames for half a second, as the radio sends them.
    void frames()
    {
        for (int step = 0; step < 50; ++step) {
            feed(step);
            QTest::qWait(10);
        }
    }
};

} // namespace

class tst_gl_missing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutContext_data();
    void withoutContext();
};

void tst_gl_missing::initTestCase()
{
    // The check means something only where no context can be made.
    QOpenGLContext probe;
    QVERIFY2(!probe.create(), "this platform makes OpenGL contexts");
}

void tst_gl_missing::withoutContext_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("panorama") << QStringLiteral("panorama") << QStringLiteral("The panorama has no OpenGL context");
    QTest::newRow("band scope") << QStringLiteral("band scope") << QStringLiteral("The band scope has no OpenGL context");
}

void tst_gl_missing::withoutContext()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    struct Restore
    {
        QtMessageHandler h;
        ~Restore() { qInstallMessageHandler(h); }
    } restore{previous};

    View v(kind);
    v.top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v.top));
    v.frames();
    const int failedFlushes = count(QStringLiteral("composeAndFlush"));
    const int attempts = count(QStringLiteral("Failed to create context"));
    QVERIFY2(attempts > 0, "no context was tried");

    // No frame tick, however many frames come; one line in the log.
    QVERIFY(v.missing());
    QVERIFY(!v.ticking());
    v.frames();
    std::fprintf(stderr, "%s: %d failed compositions in half a second of frames\n", qPrintable(kind),
                 count(QStringLiteral("composeAndFlush")) - failedFlushes);
    QVERIFY(!v.ticking());
    QCOMPARE(count(QStringLiteral("composeAndFlush")), failedFlushes);
    QCOMPARE(count(told), 1);

    // The view's own area says why it is empty.
    const QLabel* notice = v.notice();
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains(QLatin1String("OpenGL")));
    QCOMPARE(notice->geometry(), v.view->rect());
    if (const QString shots = qEnvironmentVariable("TARVOS_SHOTS_DIR"); !shots.isEmpty())
        v.top.grab().save(QStringLiteral("%1/gl-missing-%2.png").arg(shots, QString(kind).replace(' ', '-')));

    // A resize makes no new attempt; the notice follows the view's size.
    v.top.resize(v.top.width() + 120, v.top.height() + 60);
    QTest::qWait(50);
    QCOMPARE(count(QStringLiteral("Failed to create context")), attempts);
    QCOMPARE(notice->geometry(), v.view->rect());

    // Shown again, the view tries once more; the log is not told again.
    v.top.hide();
    v.top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v.top));
    QTest::qWait(50);
    QVERIFY(count(QStringLiteral("Failed to create context")) > attempts);
    QVERIFY(v.missing());
    QVERIFY(!v.ticking());
    QCOMPARE(count(told), 1);
}

int main(int argc, char** argv)
{
    // A display without OpenGL: the offscreen platform with no X server.
    qunsetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_gl_missing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_missing.moc"
