#pragma once

class QImage;

namespace QtGui {

// The image as ARGB32 in OpenGL's byte order (R, G, B, A in memory) and
// flipped vertically (the first scan line comes last), same size. A null
// image gives a null image.
QImage convertToGLFormat(const QImage& image);

} // namespace QtGui
