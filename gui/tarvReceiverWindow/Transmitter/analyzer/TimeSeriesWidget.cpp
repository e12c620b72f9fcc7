/*
 * Stores a block of samples as points spanning -1 to 1 and paints them in two layers. setSignal
 * fills the trace and requests a repaint; paintGL then draws the line with raw OpenGL and the axis
 * with QPainter. Both layers take the same pixel margins, which keeps the line aligned with its
 * labels.
 */
#include "TimeSeriesWidget.h"

#include "AnalyzerPlotGL.h"

#include <QFontMetrics>
#include <QOpenGLContext>
#include <QOpenGLFunctions_1_5>
#include <QPainter>

#include <algorithm>

using AnalyzerPlotGL::pixelRatio;

TimeSeriesWidget::TimeSeriesWidget(QWidget* parent) : QOpenGLWidget(parent)
{
    setWindowTitle(QStringLiteral("Signal analizer"));
}

TimeSeriesWidget::~TimeSeriesWidget() = default;

void TimeSeriesWidget::setSignal(std::vector<float>& samples)
{
    const std::size_t n = samples.size();
    m_trace.resize(n);
    if (n > 0) {
        // Four samples give a step of 0.5 and x values -1, -0.5, 0 and 0.5, so the last point lies
        // one step short of the right edge. An empty block skips this and clears the trace.
        const float step = static_cast<float>(2.0 / static_cast<double>(n));
        float x = -1.0f;
        for (std::size_t i = 0; i < n; ++i) {
            m_trace[i] = Point2D{x, samples[i]};
            x += step;
        }
    }
    update();
}

void TimeSeriesWidget::margins(double& left, double& top, double& right, double& bottom) const
{
    const QFontMetricsF fm(font());
    // Room for the level labels, which scales with the font. The top and bottom margins must stay
    // equal, since drawSignal and drawAxis put zero at mid-height.
    left = fm.horizontalAdvance(QStringLiteral("-0000"));
    top = fm.horizontalAdvance(QStringLiteral("00"));
    right = top;
    bottom = top;
}

void TimeSeriesWidget::initializeGL()
{
    initializeOpenGLFunctions();
    // The context owns this object, so it is not deleted here. Null means the context can't supply
    // the set, and paintGL tests for it.
    m_gl = context()->versionFunctions<QOpenGLFunctions_1_5>();
    if (m_gl && !m_gl->initializeOpenGLFunctions())
        m_gl = nullptr;
}

void TimeSeriesWidget::resizeGL(int, int)
{
    update();
}

void TimeSeriesWidget::paintGL()
{
    if (width() < 10 || height() < 10)
        return;
    double left, top, right, bottom;
    margins(left, top, right, bottom);
    const double r = pixelRatio(this);

    QPainter painter(this);
    if (!m_gl) {
        // Without the fixed-function set only the background is drawn.
        painter.fillRect(rect(), QColor(80, 80, 80));
        return;
    }
    // Raw OpenGL calls must stay between begin and endNativePainting, which let QPainter restore
    // its own state before the axis is drawn.
    painter.beginNativePainting();
    AnalyzerPlotGL::beginFrame(m_gl, this, r);
    if (!m_trace.empty())
        drawSignal(left, top, right, bottom);
    painter.endNativePainting();
    painter.setFont(font());
    drawAxis(painter, left, top, right, bottom);
    painter.end();
}

void TimeSeriesWidget::drawSignal(double left, double top, double right, double bottom)
{
    const float plotW = static_cast<float>(width() - left - right);
    const float plotH = static_cast<float>(height() - top - bottom);
    m_gl->glPushMatrix();
    // Moves the centre to that of the plot area, after the scaling below has shrunk the trace. For
    // width 400, left 40 and right 20, the shift is 0.05 and the scale 0.85, so x runs from -0.8
    // to 0.9, which is pixels 40 to 380.
    m_gl->glTranslatef(static_cast<float>((left - right) / width()), 0.0f, 0.0f);
    m_gl->glScalef(plotW / static_cast<float>(width()), plotH / static_cast<float>(height()), 1.0f);
    m_gl->glLineWidth(1.5f);
    m_gl->glEnable(GL_LINE_SMOOTH);
    m_gl->glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    m_gl->glColor3f(0.0f, 1.0f, 0.0f);
    m_gl->glEnableClientState(GL_VERTEX_ARRAY);
    // Stride 0 relies on Point2D being two packed floats; the array is read from client memory
    // during the draw call.
    m_gl->glVertexPointer(2, GL_FLOAT, 0, m_trace.data());
    m_gl->glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(m_trace.size()));
    m_gl->glDisableClientState(GL_VERTEX_ARRAY);
    m_gl->glPopMatrix();
}

void TimeSeriesWidget::drawAxis(QPainter& p, double left, double top, double right, double bottom)
{
    p.save();
    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    const QFontMetrics fm(font());
    const int H = height();
    const double plotH = H - top - bottom;
    // A level step of 0.5 is a quarter of the 2.0 span: 200 pixels of plot height give 50.
    const int q = int(0.25 * plotH);
    const int hh = fm.height() / 2;
    auto label = [&](const QString& text, int y) { p.drawText(int(left - fm.horizontalAdvance(text) - 4), y, text); };
    label(QStringLiteral("1.0"), int(top + hh - 2));
    label(QStringLiteral("-1.0"), int(H - bottom + hh - 3));
    label(QStringLiteral("0.5"), int(top + hh - 2 + q));
    label(QStringLiteral("-0.5"), int(H - bottom + hh - 2 - q));
    label(QStringLiteral("0"), H / 2 + hh - 2);

    p.drawLine(int(left), H / 2, int(width() - right), H / 2);
    p.drawLine(int(left), int(top), int(left), int(H - bottom));
    const int ys[] = {int(top), int(top + q), int(H - bottom - q), int(H - bottom)};
    for (int y : ys)
        p.drawLine(int(left), y, int(left + 4), y);

    p.setPen(QPen(QColor(255, 255, 255, 51), 1, Qt::DotLine));
    for (int y : ys)
        p.drawLine(int(left), y, int(width() - right), y);
    p.drawLine(int(width() - right), int(top), int(width() - right), int(H - bottom));
    p.restore();
}
