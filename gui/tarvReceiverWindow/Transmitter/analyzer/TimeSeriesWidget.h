#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <vector>

class QOpenGLFunctions_1_5;
class QPainter;

// The waveform plot of the transmit signal analyzer: the latest block of
// samples as one green line on a fixed scale from -1.0 (bottom) to +1.0
// (top) with labelled lines at +-1.0, +-0.5 and 0. The trace is drawn with the
// fixed-function pipeline, the axis with QPainter on top. GUI thread only.
class TimeSeriesWidget : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT
public:
    struct Point2D
    {
        float x;
        float y;
    };

    explicit TimeSeriesWidget(QWidget* parent = nullptr);
    ~TimeSeriesWidget() override;

    // Replaces the trace: x from -1.0 in steps of 2/n, y the sample.
    void setSignal(std::vector<float>& samples);

    const std::vector<Point2D>& trace() const { return m_trace; }
    // Whether the context offered the fixed-function set; without it only
    // the background is painted.
    bool hasFixedFunctions() const { return m_gl != nullptr; }
    // Margins in pixels: left, top, right, bottom.
    void margins(double& left, double& top, double& right, double& bottom) const;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void drawSignal(double left, double top, double right, double bottom);
    void drawAxis(QPainter& p, double left, double top, double right, double bottom);

    std::vector<Point2D> m_trace;
    QOpenGLFunctions_1_5* m_gl = nullptr;
};
