#include "TextGL2.h"

#include "GLFormat.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLFunctions_1_5>
#include <QPainter>
#include <QScreen>

namespace {
int g_liveTextures = 0;
}

int TextGL2::liveTextures()
{
    return g_liveTextures;
}

TextGL2::TextGL2(QOpenGLFunctions_1_5* functions)
    : m_gl(functions)
{
}

TextGL2::~TextGL2()
{
    release();
}

double TextGL2::scaleFactor()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return 1.35 / (ratio > 0.0 ? ratio : 1.0);
}

void TextGL2::release()
{
    for (Glyph& g : m_glyphs) {
        if (g.texture != 0 && m_gl) {
            m_gl->glDeleteTextures(1, &g.texture);
            --g_liveTextures;
        }
        g = Glyph();
    }
}

int TextGL2::textureCount() const
{
    int n = 0;
    for (const Glyph& g : m_glyphs)
        n += g.texture != 0 ? 1 : 0;
    return n;
}

void TextGL2::init(QFont font, QColor text, QColor outline)
{
    release();
    m_font = font;
    m_text = text;
    m_outline = outline;
    const QFontMetrics metrics(font);
    lineHeight = metrics.height() + 2;
    if (!m_gl)
        return;
    for (int code = 0; code < 256; ++code) {
        const QChar c(code);
        const int w = metrics.horizontalAdvance(c);
        const int h = metrics.height();
        if (w <= 0 || h <= 0)
            continue;
        QImage image(w + 2, h + 2, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setFont(font);
            p.setPen(outline);
            const QString s(c);
            const int base = 1 + metrics.ascent();
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx != 0 || dy != 0)
                        p.drawText(1 + dx, base + dy, s);
            p.setPen(text);
            p.drawText(1, base, s);
        }
        const QImage gl = QtGui::convertToGLFormat(image);
        Glyph& g = m_glyphs[code];
        g.width = w;
        g.height = h;
        m_gl->glGenTextures(1, &g.texture);
        ++g_liveTextures;
        m_gl->glBindTexture(GL_TEXTURE_2D, g.texture);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, gl.width(), gl.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           gl.constBits());
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
}

int TextGL2::glyphIndex(QChar c, bool strip)
{
    const ushort u = c.unicode();
    if (strip && (u == ',' || u == '\''))
        return ' ';
    if (u > 0xFF)
        return 0;
    if (u >= 0x80)
        return ' ';
    return u;
}

int TextGL2::getWidth(const QString& text) const
{
    double sum = 0.0;
    for (QChar c : text)
        sum += m_glyphs[glyphIndex(c, false)].width;
    return int(scaleFactor() * sum);
}

void TextGL2::drawText(int x, int y, int z, const QString& text, bool strip)
{
    draw(x, y, z, text, strip, false);
}

void TextGL2::drawText2(int x, int y, int z, const QString& text)
{
    draw(x, y, z, text, false, true);
}

void TextGL2::draw(int x, int y, int z, const QString& text, bool strip, bool modulate)
{
    if (!m_gl)
        return;
    const double k = scaleFactor();
    m_gl->glPushMatrix();
    m_gl->glEnable(GL_TEXTURE_2D);
    double left = x;
    const double top = y - lineHeight * k;
    for (QChar c : text) {
        const Glyph& g = m_glyphs[glyphIndex(c, strip)];
        const double w = g.width * k;
        const double h = g.height * k;
        if (g.texture != 0) {
            m_gl->glBindTexture(GL_TEXTURE_2D, g.texture);
            if (modulate) {
                m_gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            }
            // The texture is stored bottom line first.
            m_gl->glBegin(GL_QUADS);
            m_gl->glTexCoord2d(0, 1);
            m_gl->glVertex3d(left, top, z);
            m_gl->glTexCoord2d(1, 1);
            m_gl->glVertex3d(left + w, top, z);
            m_gl->glTexCoord2d(1, 0);
            m_gl->glVertex3d(left + w, top + h, z);
            m_gl->glTexCoord2d(0, 0);
            m_gl->glVertex3d(left, top + h, z);
            m_gl->glEnd();
        }
        left += g.width * k;
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glDisable(GL_TEXTURE_2D);
    m_gl->glPopMatrix();
}
