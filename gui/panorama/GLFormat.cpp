/*
 * Repacks pixels for upload as OpenGL textures: each 32-bit pixel is split by shifts rather than
 * copied as bytes, so the result does not depend on the machine's byte order.
 */
#include "GLFormat.h"

#include <QImage>
#include <QtEndian>

namespace QtGui {

QImage convertToGLFormat(const QImage& image)
{
    if (image.isNull())
        return QImage();
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(source.size(), QImage::Format_ARGB32);
    const int w = source.width();
    const int h = source.height();
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
        auto* dst = reinterpret_cast<uchar*>(out.scanLine(h - 1 - y));
        for (int x = 0; x < w; ++x) {
            const quint32 p = in[x];
            // Pixel 0x80FF4020 is written as the bytes FF 40 20 80.
            dst[4 * x + 0] = uchar(p >> 16); // red
            dst[4 * x + 1] = uchar(p >> 8);  // green
            dst[4 * x + 2] = uchar(p);       // blue
            dst[4 * x + 3] = uchar(p >> 24); // alpha
        }
    }
    return out;
}

} // namespace QtGui
