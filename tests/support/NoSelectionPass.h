#pragma once

// Mesa's software rasteriser keeps memory for every selection pass
// (glRenderMode(GL_SELECT)) of a context; a view that picks with one in each
// frame grows by tens of megabytes a minute. The views pick on the CPU: their
// contexts never enter selection mode.

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QtTest>

// That the context of `view` renders (GL_RENDER), never got a selection
// buffer and holds no GL error. A test calls it as its last check.
inline void verifyNoSelectionPass(QOpenGLWidget& view)
{
    view.makeCurrent();
    QOpenGLFunctions* f = view.context()->functions();
    GLint mode = 0;
    GLint size = -1;
    f->glGetIntegerv(GL_RENDER_MODE, &mode);
    f->glGetIntegerv(GL_SELECTION_BUFFER_SIZE, &size);
    const GLenum error = f->glGetError();
    view.doneCurrent();
    QCOMPARE(error, GLenum(GL_NO_ERROR));
    QCOMPARE(mode, GLint(GL_RENDER));
    QCOMPARE(size, 0);
}
