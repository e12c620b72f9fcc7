// What Qt's composition of a window with an OpenGL widget costs by itself:
// a window of the given size holding an OpenGL widget of the given size
// that draws nothing but a clear, asked for a repaint at the given rate,
// with a plain widget of the window's colour around it. Started by
// bench_idle_cpu --drawn beside the program on the same display, which
// measures its CPU; it prints "READY" once shown and the frames composed on
// request ("frames <n>" for each line read from standard input).
//   bench_compose_floor <window width> <height> <view width> <height> <frames a second> [--panorama <bins>]
// With --panorama the widget is the program's own panorama view instead,
// with its default look and settings, fed a spectrum frame of that many
// bins (noise and a few carriers) at the given rate and repainted by its
// own tick: the frame the program draws, drawn alone, with nothing else of
// the program running.
#include "Panorama.h"

#include <QApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>
#include <unistd.h>

namespace {

class ClearOnly : public QOpenGLWidget
{
protected:
    void paintGL() override
    {
        QOpenGLFunctions* f = context()->functions();
        f->glClearColor(0.0f, 0.0f, 0.1f, 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s window-width window-height view-width view-height frames-a-second [--panorama bins]\n",
                     argv[0]);
        return 2;
    }
    const int w = std::atoi(argv[1]);
    const int h = std::atoi(argv[2]);
    const int vw = std::atoi(argv[3]);
    const int vh = std::atoi(argv[4]);
    const double rate = std::max(1.0, std::atof(argv[5]));
    const int bins = argc > 7 && std::strcmp(argv[6], "--panorama") == 0 ? std::max(0, std::atoi(argv[7])) : 0;
    if (argc > 6 && bins < 2) {
        std::fprintf(stderr, "the options after the frame rate are --panorama and the frame's bins (2 or more)\n");
        return 2;
    }

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    Panorama* panorama = bins > 0 ? new Panorama : nullptr;
    // Settings without a panorama group: the defaults a first start of the
    // program reads (the divider where its default puts it, the scales).
    QTemporaryDir folder;
    if (panorama) {
        QSettings none(folder.filePath(QStringLiteral("none.ini")), QSettings::IniFormat);
        panorama->readSettings(&none);
    }
    QOpenGLWidget* view = panorama ? static_cast<QOpenGLWidget*>(panorama) : new ClearOnly;
    view->setFixedSize(vw, vh);
    layout->addWidget(view, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    window.resize(w, h);
    window.show();

    quint64 composed = 0;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, [&composed] { ++composed; });
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    std::vector<float> frame(size_t(std::max(bins, 1)));
    std::mt19937 random(11);
    std::normal_distribution<float> noise(-125.0f, 3.0f);
    unsigned long fed = 0;
    if (panorama) {
        QObject::connect(&timer, &QTimer::timeout, panorama, [&] {
            for (float& x : frame)
                x = noise(random);
            for (int k = 0; k < 8; ++k)
                frame[size_t((bins / 9 * (k + 1) + int(fed % 7)) % bins)] = -60.0f - 4.0f * float(k);
            ++fed;
            panorama->setRxSpectrum(std::make_tuple(frame.data(), frame.data(), (unsigned long)bins));
        });
    } else {
        QObject::connect(&timer, &QTimer::timeout, view, qOverload<>(&QWidget::update));
    }
    timer.start(int(1000.0 / rate + 0.5));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        std::printf("frames %llu\n", static_cast<unsigned long long>(composed));
        std::fflush(stdout);
    });
    QTimer::singleShot(0, [] {
        std::printf("READY\n");
        std::fflush(stdout);
    });
    return app.exec();
}
