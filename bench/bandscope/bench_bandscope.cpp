// Frame times of the band-scope view at 1600 x 400, a frame every 22 ms,
// beside a bare QOpenGLWidget that draws a 2048-point line strip and uploads
// and draws one 4096-texel waterfall row per frame. Prints figures, never
// fails.
//
// With --soak [seconds [x,y [idle]]] (default 90 s, the pointer left where
// it is) the view alone is shown at the top-left corner of the screen, the
// pointer is moved to screen point x,y (over the view or away from it), the
// view is fed a frame every 22 ms (none with "idle") and left to paint as
// its own timer asks, and the process's resident memory is printed every
// 10 s with the frames painted and the object under the pointer, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_bandscope --soak 90 800,100
#include "PanBandScope.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLFunctions_1_5>
#include <QOpenGLWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 400;
constexpr int points = 2048;

struct Stats
{
    std::vector<double> ms;
    double median() { return at(0.5); }
    double p95() { return at(0.95); }
    double at(double q)
    {
        if (ms.empty())
            return 0.0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    }
};

// One frame of levels: noise with a few moving carriers.
void makeFrame(std::vector<float>& a, std::vector<float>& b, int frame, std::mt19937& random)
{
    std::normal_distribution<float> noise(-125.0f, 3.0f);
    for (int i = 0; i < points; ++i)
        a[size_t(i)] = b[size_t(i)] = noise(random);
    for (int k = 0; k < 6; ++k) {
        const int bin = (300 * k + frame * (k + 1)) % points;
        a[size_t(bin)] = b[size_t(bin)] = -50.0f - 5.0f * k;
    }
}

class TimedScope : public PanBandScope
{
public:
    TimedScope()
        : PanBandScope(nullptr, nullptr, nullptr)
    {
    }
    Stats paint;

protected:
    void paintGL() override
    {
        QElapsedTimer t;
        t.start();
        PanBandScope::paintGL();
        context()->versionFunctions<QOpenGLFunctions_1_5>()->glFinish();
        paint.ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
};

// The least a band scope draws: a 2048-point strip and one new row of a
// 4096-texel wide waterfall, drawn as one textured quad.
class BareScope : public QOpenGLWidget
{
public:
    Stats paint;
    std::vector<float> trace = std::vector<float>(points, -120.0f);
    int row = 0;

protected:
    void initializeGL() override
    {
        m_gl = context()->versionFunctions<QOpenGLFunctions_1_5>();
        m_gl->initializeOpenGLFunctions();
        m_gl->glGenTextures(1, &m_texture);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_texture);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        std::vector<unsigned char> zero(4096 * 256 * 3, 0);
        m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 4096, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, zero.data());
        m_row.assign(4096 * 3, 0);
        m_vertices.resize(points * 2);
    }
    void paintGL() override
    {
        QElapsedTimer t;
        t.start();
        m_gl->glClear(GL_COLOR_BUFFER_BIT);
        m_gl->glMatrixMode(GL_PROJECTION);
        m_gl->glLoadIdentity();
        m_gl->glOrtho(0, kWidth, kHeight, 0, -1, 1);
        m_gl->glMatrixMode(GL_MODELVIEW);
        m_gl->glLoadIdentity();
        for (int i = 0; i < 4096; ++i)
            m_row[size_t(i) * 3 + 1] = (unsigned char)(std::max(0.0f, trace[size_t(i / 2)] + 150.0f) * 2.0f);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_texture);
        m_gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, 4096, 1, GL_RGB, GL_UNSIGNED_BYTE, m_row.data());
        row = (row + 1) % 256;
        m_gl->glEnable(GL_TEXTURE_2D);
        m_gl->glBegin(GL_QUADS);
        m_gl->glTexCoord2d(0, 0);
        m_gl->glVertex2d(0, 200);
        m_gl->glTexCoord2d(1, 0);
        m_gl->glVertex2d(kWidth, 200);
        m_gl->glTexCoord2d(1, 1);
        m_gl->glVertex2d(kWidth, kHeight);
        m_gl->glTexCoord2d(0, 1);
        m_gl->glVertex2d(0, kHeight);
        m_gl->glEnd();
        m_gl->glDisable(GL_TEXTURE_2D);
        for (int i = 0; i < points; ++i) {
            m_vertices[size_t(i) * 2] = float(i) * kWidth / points;
            m_vertices[size_t(i) * 2 + 1] = 200.0f * (1.0f - (trace[size_t(i)] + 140.0f) / 80.0f);
        }
        m_gl->glColor4d(0, 1, 0, 1);
        m_gl->glEnableClientState(GL_VERTEX_ARRAY);
        m_gl->glVertexPointer(2, GL_FLOAT, 0, m_vertices.data());
        m_gl->glDrawArrays(GL_LINE_STRIP, 0, points);
        m_gl->glDisableClientState(GL_VERTEX_ARRAY);
        m_gl->glFinish();
        paint.ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }

private:
    QOpenGLFunctions_1_5* m_gl = nullptr;
    unsigned m_texture = 0;
    std::vector<unsigned char> m_row;
    std::vector<float> m_vertices;
};

// Feeds a frame and repaints every 22 ms for `seconds`.
template <typename Feed>
void run(QWidget& w, double seconds, Feed feed)
{
    w.resize(kWidth, kHeight);
    w.show();
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    int frame = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        feed(frame++);
        w.repaint();
        if (clock.elapsed() > seconds * 1000.0)
            QCoreApplication::quit();
    });
    timer.start(22);
    QCoreApplication::exec();
    w.hide();
}

// The process's resident memory, kB (VmRSS of its status).
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int soak(double seconds, const QPoint* pointer, bool feed)
{
    std::mt19937 random(7);
    std::vector<float> a(points), b(points);
    TimedScope scope;
    scope.setWindowFlag(Qt::FramelessWindowHint);
    scope.setGeometry(0, 0, kWidth, kHeight);
    scope.show();
    // Once the window is up (well before the first sample).
    if (pointer)
        QTimer::singleShot(2000, [pointer] { QCursor::setPos(*pointer); });
    int frame = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        makeFrame(a, b, frame++, random);
        float* traces[2] = {a.data(), b.data()};
        scope.setSpectrum(traces, points);
    });
    if (feed)
        feeder.start(22);
    QElapsedTimer clock;
    clock.start();
    std::printf("soak: band scope %d x %d at the screen's top-left corner, %s, %.0f s\n", kWidth, kHeight,
                feed ? "a frame fed every 22 ms" : "no frames fed", seconds);
    std::printf("%8s %12s %14s %14s %8s %10s\n", "s", "RSS kB", "since 10 s kB", "frames painted", "object", "pointer");
    long first = -1, last = -1;
    size_t painted = 0;
    auto sample = [&] {
        const long now = residentKb();
        const QPoint at = QCursor::pos();
        std::printf("%8.0f %12ld %14ld %14zu %8d %10s\n", double(clock.elapsed()) / 1000.0, now,
                    last < 0 ? 0 : now - last, scope.paint.ms.size() - painted, scope.objectUnderCursor(),
                    qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        std::fflush(stdout);
        if (first < 0)
            first = now;
        last = now;
        painted = scope.paint.ms.size();
    };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        sample();
        if (clock.elapsed() >= seconds * 1000.0 + 10000.0)
            QCoreApplication::quit();
    });
    // The first sample after 10 s of settling (fonts, textures, first frames).
    sampler.start(10000);
    QCoreApplication::exec();
    std::printf("soak: %+ld kB over %.0f s (%.1f MB a minute), %zu frames painted\n", last - first, seconds,
                double(last - first) / 1024.0 / seconds * 60.0, scope.paint.ms.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--soak")
    {
        const QList<QByteArray> at = argc > 3 ? QByteArray(argv[3]).split(',') : QList<QByteArray>();
        const QPoint pointer = at.size() == 2 ? QPoint(at[0].toInt(), at[1].toInt()) : QPoint();
        return soak(argc > 2 ? std::max(10.0, std::atof(argv[2])) : 90.0, at.size() == 2 ? &pointer : nullptr,
                    !(argc > 4 && QByteArray(argv[4]) == "idle"));
    }
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    std::mt19937 random(7);
    std::vector<float> a(points), b(points);

    TimedScope scope;
    Stats picking, upload;
    QByteArray renderer;
    run(scope, seconds, [&](int frame) {
        makeFrame(a, b, frame, random);
        float* traces[2] = {a.data(), b.data()};
        scope.setSpectrum(traces, points);
        scope.onTimeout();
        // Picking and the waterfall row upload on their own, outside a paint.
        scope.makeCurrent();
        auto* gl = scope.context()->versionFunctions<QOpenGLFunctions_1_5>();
        if (renderer.isEmpty())
            renderer = reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER));
        QElapsedTimer t;
        t.start();
        scope.numObject(QPoint(800, 100));
        gl->glFinish();
        picking.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        scope.makeCurrent();
        t.restart();
        scope.updateSubWaterfall();
        gl->glFinish();
        upload.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        scope.doneCurrent();
    });

    BareScope bare;
    run(bare, seconds, [&](int frame) {
        makeFrame(a, b, frame, random);
        bare.trace = a;
    });

    const double ours = scope.paint.median(), ref = bare.paint.median();
    std::printf("band scope %d x %d, a frame per 22 ms for %.0f s, OpenGL renderer: %s\n", kWidth, kHeight, seconds,
                renderer.constData());
    std::printf("%-44s %8s %10s %10s\n", "", "frames", "median ms", "p95 ms");
    std::printf("%-44s %8zu %10.3f %10.3f\n", "PanBandScope paintGL (whole frame)", scope.paint.ms.size(), ours,
                scope.paint.p95());
    std::printf("%-44s %8zu %10.3f %10.3f\n", "  picking pass (numObject)", picking.ms.size(), picking.median(),
                picking.p95());
    std::printf("%-44s %8zu %10.3f %10.3f\n", "  waterfall row upload (updateSubWaterfall)", upload.ms.size(),
                upload.median(), upload.p95());
    std::printf("%-44s %8zu %10.3f %10.3f\n", "bare QOpenGLWidget: 2048-point strip + row", bare.paint.ms.size(), ref,
                bare.paint.p95());
    std::printf("%-44s %8s %10.2f %10.2f\n", "ratio ours / bare", "", ref > 0 ? ours / ref : 0.0,
                bare.paint.p95() > 0 ? scope.paint.p95() / bare.paint.p95() : 0.0);
    return 0;
}
