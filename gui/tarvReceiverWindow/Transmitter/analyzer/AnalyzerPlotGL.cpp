/*
 * Finds the pixel ratio of a widget's screen and sets up the OpenGL state for drawing a plot; the
 * caller obtains the ratio first and passes it to the frame set-up, with its context current.
 */
#include "AnalyzerPlotGL.h"

#include <QGuiApplication>
#include <QOpenGLFunctions_1_5>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace AnalyzerPlotGL {

double pixelRatio(const QWidget* w)
{
    // A position on no screen falls back to the primary screen, and without one the ratio is 1.
    QScreen* screen = QGuiApplication::screenAt(w->mapToGlobal(QPoint(1, 1)));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const double r = screen ? screen->devicePixelRatio() : 1.0;
    return std::max(r, 1.0);
}

void beginFrame(QOpenGLFunctions_1_5* gl, const QWidget* w, double r)
{
    // A widget 400 pixels wide at ratio 1.5 gets a viewport of 600.
    gl->glViewport(0, 0, static_cast<int>(static_cast<float>(w->width()) * static_cast<float>(r)),
                   static_cast<int>(static_cast<float>(w->height()) * static_cast<float>(r)));
    gl->glMatrixMode(GL_PROJECTION);
    gl->glClearColor(BackR, BackG, BackB, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glLoadIdentity();
    gl->glOrtho(-1, 1, -1, 1, 0, 100);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glShadeModel(GL_SMOOTH);
    gl->glEnable(GL_MULTISAMPLE);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->glScalef(static_cast<float>(1 / r), static_cast<float>(1 / r), 1.0f);
}

} // namespace AnalyzerPlotGL
