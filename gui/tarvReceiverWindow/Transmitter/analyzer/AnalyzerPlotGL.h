#pragma once

class QOpenGLFunctions_1_5;
class QWidget;

// What the analyzer's two OpenGL views share: the background grey, the
// device pixel ratio of the screen a view is on, and the frame set-up of a
// plot (viewport in device pixels, cleared to the background, a -1..1
// orthographic projection, blending, and the model scaled back to widget
// pixels).
namespace AnalyzerPlotGL {

constexpr float BackR = 80 / 255.0f, BackG = 80 / 255.0f, BackB = 80 / 255.0f;

// At least 1.
double pixelRatio(const QWidget* w);

void beginFrame(QOpenGLFunctions_1_5* gl, const QWidget* w, double ratio);

} // namespace AnalyzerPlotGL
