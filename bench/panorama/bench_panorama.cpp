// Frame times of the panorama at 1600 x 600 with a 16384-bin frame every
// 18 ms, beside a bare QOpenGLWidget that draws one 8192-point line strip and
// uploads one 8192 x 1 row per frame. Prints figures, never fails.
//   bench_panorama [seconds]
//   bench_panorama --save FILE   one frame fed and painted 400 times, the
//                                frame timer's pass run by hand between,
//                                then the last picture saved as
//                                a PNG: two builds' files compare pixel by
//                                pixel where their drawing should agree
#include "Panorama.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_1_5>
#include <QOpenGLWidget>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 600;
constexpr int bins = 16384;
constexpr int peerPoints = 8192;
constexpr double budgetMs = 18.0;

struct Stats
{
    std::vector<double> ms;
    double at(double q)
    {
        if (ms.empty())
            return 0.0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
    }
    double median() { return at(0.5); }
    double p95() { return at(0.95); }
};

void makeFrame(std::vector<float>& v, int frame, std::mt19937& random)
{
    std::normal_distribution<float> noise(-125.0f, 3.0f);
    for (float& x : v)
        x = noise(random);
    for (int k = 0; k < 8; ++k)
        v[size_t((1500 * k + frame * (k + 1)) % bins)] = -50.0f - 4.0f * k;
}

// Every other frame is painted with the view's step timing on (a glFinish
// after each step, which serialises the frame); the paintGL figures come
// from the frames between, painted as the program paints them.
class TimedPanorama : public Panorama
{
public:
    Stats paint;
    Stats pick, waterfall, layers, background, tiles, spectrum, overlays, scales, top;

protected:
    void paintGL() override
    {
        const bool timed = (m_frames++ % 2) == 1;
        setFrameTiming(timed);
        QElapsedTimer t;
        t.start();
        Panorama::paintGL();
        context()->versionFunctions<QOpenGLFunctions_1_5>()->glFinish();
        if (!timed) {
            paint.ms.push_back(double(t.nsecsElapsed()) / 1e6);
            return;
        }
        const FrameTimes& f = frameTimes();
        pick.ms.push_back(f.pick);
        waterfall.ms.push_back(f.waterfall);
        layers.ms.push_back(f.layers);
        background.ms.push_back(f.background);
        tiles.ms.push_back(f.waterfallTiles);
        spectrum.ms.push_back(f.spectrum);
        overlays.ms.push_back(f.overlays);
        scales.ms.push_back(f.scales);
        top.ms.push_back(f.top);
    }

private:
    long m_frames = 0;
};

class BarePeer : public QOpenGLWidget
{
public:
    Stats paint;
    std::vector<float> trace = std::vector<float>(peerPoints, -120.0f);

protected:
    void initializeGL() override
    {
        m_gl = context()->versionFunctions<QOpenGLFunctions_1_5>();
        m_gl->initializeOpenGLFunctions();
        m_gl->glGenTextures(1, &m_texture);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_texture);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        std::vector<unsigned char> zero(size_t(peerPoints) * 64 * 3, 0);
        m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, peerPoints, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, zero.data());
        m_row.assign(size_t(peerPoints) * 3, 0);
        m_vertices.resize(size_t(peerPoints) * 2);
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
        for (int i = 0; i < peerPoints; ++i)
            m_row[size_t(i) * 3 + 1] = (unsigned char)(std::max(0.0f, trace[size_t(i)] + 150.0f) * 2.0f);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_texture);
        m_gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, m_rowIndex, peerPoints, 1, GL_RGB, GL_UNSIGNED_BYTE, m_row.data());
        m_rowIndex = (m_rowIndex + 1) % 64;
        for (int i = 0; i < peerPoints; ++i) {
            m_vertices[size_t(i) * 2] = float(i) * kWidth / peerPoints;
            m_vertices[size_t(i) * 2 + 1] = 300.0f * (1.0f - (trace[size_t(i)] + 140.0f) / 80.0f);
        }
        m_gl->glColor4d(0, 1, 0, 1);
        m_gl->glEnableClientState(GL_VERTEX_ARRAY);
        m_gl->glVertexPointer(2, GL_FLOAT, 0, m_vertices.data());
        m_gl->glDrawArrays(GL_LINE_STRIP, 0, peerPoints);
        m_gl->glDisableClientState(GL_VERTEX_ARRAY);
        m_gl->glFinish();
        paint.ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }

private:
    QOpenGLFunctions_1_5* m_gl = nullptr;
    unsigned m_texture = 0;
    int m_rowIndex = 0;
    std::vector<unsigned char> m_row;
    std::vector<float> m_vertices;
};

// Feeds a frame every 18 ms for `seconds`; `repaint` paints at once (the
// peer), otherwise the view's own tick decides.
template <typename Feed>
int run(QWidget& w, double seconds, bool repaint, Feed feed)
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
        if (repaint)
            w.repaint();
        if (clock.elapsed() > seconds * 1000.0)
            QCoreApplication::quit();
    });
    timer.start(18);
    QCoreApplication::exec();
    w.hide();
    return frame;
}

void row(const char* name, Stats& s)
{
    const double med = s.median();
    const double p95 = s.p95();
    std::printf("%-34s %9.3f %9.3f %9.3f %9.3f\n", name, med, p95, med / budgetMs, p95 / budgetMs);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--save") {
        std::mt19937 random(11);
        std::vector<float> frame(bins);
        Panorama pan;
        pan.resize(kWidth, kHeight);
        pan.show();
        // Until the window is on the screen a repaint draws nothing, and
        // the waterfall's row clock moves only after a painted frame.
        QElapsedTimer waited;
        waited.start();
        while (!(pan.windowHandle() && pan.windowHandle()->isExposed()) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
        // One frame over and over: the waterfall's rows then agree however
        // the colour conversion's worker is scheduled.
        makeFrame(frame, 0, random);
        // Qt turns a repaint into a later update when the window was composed
        // less than a screen refresh ago; 20 ms apart, each one paints.
        for (int n = 0; n < 400; ++n) {
            pan.setRxSpectrum(std::make_tuple(frame.data(), frame.data(), (unsigned long)bins));
            pan.tick();
            QThread::msleep(20);
            pan.repaint();
        }
        const bool saved = pan.grabFramebuffer().save(QString::fromLocal8Bit(argv[2]));
        std::printf("%s %s\n", saved ? "saved" : "could not save", argv[2]);
        return saved ? 0 : 1;
    }
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 20.0;
    std::mt19937 random(11);
    std::vector<float> frame(bins);

    TimedPanorama pan;
    Stats& pick = pan.pick;
    Stats& waterfall = pan.waterfall;
    Stats& layers = pan.layers;
    Stats& background = pan.background;
    Stats& tiles = pan.tiles;
    Stats& spectrum = pan.spectrum;
    Stats& overlays = pan.overlays;
    Stats& scales = pan.scales;
    Stats& top = pan.top;
    QElapsedTimer wall;
    wall.start();
    const int fed = run(pan, seconds, false, [&](int n) {
        makeFrame(frame, n, random);
        pan.setRxSpectrum(std::make_tuple(frame.data(), frame.data(), (unsigned long)bins));
    });
    const double panSeconds = double(wall.elapsed()) / 1000.0;
    QByteArray renderer;
    pan.show();
    pan.makeCurrent();
    renderer = reinterpret_cast<const char*>(pan.context()->versionFunctions<QOpenGLFunctions_1_5>()->glGetString(GL_RENDERER));
    pan.doneCurrent();

    BarePeer peer;
    wall.restart();
    run(peer, seconds, true, [&](int n) {
        makeFrame(frame, n, random);
        for (int i = 0; i < peerPoints; ++i)
            peer.trace[size_t(i)] = std::max(frame[size_t(2 * i)], frame[size_t(2 * i + 1)]);
    });
    const double peerSeconds = double(wall.elapsed()) / 1000.0;

    std::printf("panorama %d x %d, %d-bin frames every 18 ms for %.0f s on %s\n", kWidth, kHeight, bins, seconds,
                renderer.constData());
    std::printf("frames fed %d, painted %zu (half of them timed step by step): %.1f frames/s (goal 55); peer painted %.1f frames/s\n", fed,
                pan.paint.ms.size() + pan.pick.ms.size(),
                double(pan.paint.ms.size() + pan.pick.ms.size()) / panSeconds,
                double(peer.paint.ms.size()) / peerSeconds);
    std::printf("%-34s %9s %9s %9s %9s\n", "ms", "median", "p95", "med/18ms", "p95/18ms");
    row("paintGL (ours)", pan.paint);
    row("  picking (numObject)", pick);
    row("  waterfall upload (16 rows)", waterfall);
    row("  layers", layers);
    row("    background", background);
    row("    waterfall tiles", tiles);
    row("    spectrum", spectrum);
    row("    bands, notches, filters, labels", overlays);
    row("    dBm scale, rule, grid", scales);
    row("    spots, cursor", top);
    row("peer: 8192-point strip + 1 row", peer.paint);
    const double ratio = peer.paint.median() > 0 ? pan.paint.median() / peer.paint.median() : 0.0;
    std::printf("ours / peer (median paintGL): %.2f\n", ratio);
    std::printf("picking share of paintGL (median): %.0f %%\n",
                pan.paint.median() > 0 ? 100.0 * pick.median() / pan.paint.median() : 0.0);
    return 0;
}
