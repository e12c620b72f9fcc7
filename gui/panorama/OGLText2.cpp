/*
 * Draws strings glyph by glyph from textures that fill up as characters first appear. For each
 * character render() asks createCharacter() for a glyph record, which is painted with QPainter and
 * uploaded if the cache has none, and then puts out a quad. New glyphs are placed by a shared x/y
 * cursor that moves along a row, then down, then on to a new atlas; full atlases stay until the
 * destructor. Glyphs are painted at the screen's pixels, and TextGL2::scaleFactor() brings the
 * quads back to the caller's frame.
 */
#include "OGLText2.h"

#include "GLFormat.h"
#include "TextGL2.h"

#include <QHash>
#include <QImage>
#include <QOpenGLFunctions_1_5>
#include <QPainter>
#include <QPixmap>
#include <QVector>

namespace {
int g_atlases = 0;
constexpr int atlasSize = 256;
} // namespace

class OGLTextPrivate2
{
public:
    // Size in the screen's pixels, before scaling, and the glyph's rectangle as fractions of the
    // atlas: a glyph 16 wide at x = 64 has s0 = 0.25 and s1 = 0.3125.
    struct CharData
    {
        unsigned texture = 0;
        unsigned width = 0;
        unsigned height = 0;
        float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
    };

    // Members are initialised in the order of their declaration, so drawn has to stay declared
    // before drawnMetrics, which measures it.
    OGLTextPrivate2(QOpenGLFunctions_1_5* gl, const QFont& f)
        : font(f),
          metrics(f),
          drawn(TextGL2::deviceFont(f)),
          drawnMetrics(drawn),
          gl(gl)
    {
    }
    ~OGLTextPrivate2()
    {
        if (gl && !textures.isEmpty()) {
            gl->glDeleteTextures(textures.size(), textures.constData());
            g_atlases -= textures.size();
        }
    }

    // Leaves the new texture bound and last in the list, where createCharacter() writes. The x/y
    // cursor is not reset here; that is up to the caller. The internal format GL_ALPHA keeps
    // coverage alone, and GL_MODULATE takes the colour from the current OpenGL colour.
    void allocateTexture()
    {
        unsigned name = 0;
        gl->glGenTextures(1, &name);
        gl->glBindTexture(GL_TEXTURE_2D, name);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        QImage image(atlasSize, atlasSize, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const QImage converted = QtGui::convertToGLFormat(image);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, atlasSize, atlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         converted.constBits());
        textures.append(name);
        ++g_atlases;
    }

    // Use the returned reference before the next call: inserting another glyph into the hash may
    // move the entry.
    const CharData& createCharacter(QChar c)
    {
        gl->glEnable(GL_TEXTURE_2D);
        const auto it = glyphs.constFind(c.unicode());
        if (it != glyphs.constEnd())
            return it.value();
        if (textures.isEmpty())
            allocateTexture();
        // At the screen's pixels (scaled back by TextGL2::scaleFactor).
        const int width = std::max(1, drawnMetrics.horizontalAdvance(c));
        const int height = std::max(1, drawnMetrics.height());
        QPixmap pixmap(width, height);
        pixmap.fill(Qt::transparent);
        {
            QPainter p(&pixmap);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::HighQualityAntialiasing);
            p.setFont(drawn);
            // The pen's colour does not reach the screen, since the atlas stores alpha only; it
            // just has to be opaque.
            p.setPen(QColor(68, 223, 105, 255));
            p.drawText(QRect(0, 0, width, height), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                       QString(c));
        }
        const QImage image = QtGui::convertToGLFormat(pixmap.toImage());
        gl->glBindTexture(GL_TEXTURE_2D, textures.last());
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
        CharData d;
        d.texture = textures.last();
        d.width = unsigned(width);
        d.height = unsigned(height);
        d.s0 = float(x) / atlasSize;
        d.s1 = float(x + width) / atlasSize;
        d.t0 = float(y) / atlasSize;
        d.t1 = float(y + height) / atlasSize;
        x += width;
        if (x + drawnMetrics.maxWidth() > atlasSize - 1) {
            x = 1;
            y += height;
        }
        // With a height of 20 the first atlas has rows at y = 0, 20 and so on to 220; at 240 the
        // sum is 260, so a new atlas begins. d was filled before this and keeps the name of the
        // atlas that holds its pixels.
        if (y + drawnMetrics.height() >= atlasSize) {
            allocateTexture();
            y = 1;
        }
        return glyphs.insert(c.unicode(), d).value();
    }

    QFont font;
    QFontMetrics metrics;
    QFont drawn;
    QFontMetrics drawnMetrics;
    QHash<ushort, CharData> glyphs;
    QVector<unsigned> textures;
    int x = 0;
    int y = 0;
    QOpenGLFunctions_1_5* gl;
};

OGLText2::OGLText2(QOpenGLFunctions_1_5* functions, const QFont& font)
    : d(new OGLTextPrivate2(functions, font)),
      m_gl(functions)
{
}

OGLText2::~OGLText2()
{
    delete d;
}

int OGLText2::liveTextures()
{
    return g_atlases;
}

int OGLText2::atlasCount() const
{
    return d->textures.size();
}

const QFont& OGLText2::font() const
{
    return d->font;
}

const QFontMetrics& OGLText2::fontMetrics() const
{
    return d->metrics;
}

int OGLText2::getWidth(const QString& text) const
{
    return int(d->drawnMetrics.horizontalAdvance(text) * TextGL2::scaleFactor());
}

void OGLText2::renderText(float x, float y, const QString& text)
{
    render(x, y, 0, false, text);
}

void OGLText2::renderText(float x, float y, float z, const QString& text)
{
    render(x, y, z, true, text);
}

void OGLText2::render(float x, float y, float z, bool withZ, const QString& text)
{
    if (!m_gl || text.isEmpty())
        return;
    const GLboolean wasTextured = m_gl->glIsEnabled(GL_TEXTURE_2D);
    GLint bound = 0;
    m_gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The shade model belongs to the lighting group, which the glPushAttrib() below does not save,
    // so it is read here and put back by hand.
    GLint shade = GL_SMOOTH;
    m_gl->glGetIntegerv(GL_SHADE_MODEL, &shade);
    m_gl->glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
    m_gl->glPushMatrix();
    m_gl->glEnable(GL_TEXTURE_2D);
    m_gl->glEnable(GL_BLEND);
    m_gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (shade != GL_FLAT)
        m_gl->glShadeModel(GL_FLAT);
    m_gl->glTranslatef(x, y, 0);
    const float k = float(TextGL2::scaleFactor());
    // 0 is no name that glGenTextures() hands out, so the first glyph binds its atlas in any case.
    unsigned last = 0;
    for (QChar c : text) {
        const OGLTextPrivate2::CharData& g = d->createCharacter(c);
        if (g.texture != last) {
            m_gl->glBindTexture(GL_TEXTURE_2D, g.texture);
            last = g.texture;
        }
        m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        const float w = float(g.width) * k;
        const float h = float(g.height) * k;
        m_gl->glBegin(GL_QUADS);
        if (withZ) {
            // The upload is flipped, so t0 is the glyph's bottom edge; it goes with y = h, the
            // lower side in a frame where y points down.
            m_gl->glTexCoord2f(g.s0, g.t0);
            m_gl->glVertex3f(0, h, z);
            m_gl->glTexCoord2f(g.s1, g.t0);
            m_gl->glVertex3f(w, h, z);
            m_gl->glTexCoord2f(g.s1, g.t1);
            m_gl->glVertex3f(w, 0, z);
            m_gl->glTexCoord2f(g.s0, g.t1);
            m_gl->glVertex3f(0, 0, z);
        } else {
            m_gl->glTexCoord2f(g.s0, g.t0);
            m_gl->glVertex2f(0, h);
            m_gl->glTexCoord2f(g.s1, g.t0);
            m_gl->glVertex2f(w, h);
            m_gl->glTexCoord2f(g.s1, g.t1);
            m_gl->glVertex2f(w, 0);
            m_gl->glTexCoord2f(g.s0, g.t1);
            m_gl->glVertex2f(0, 0);
        }
        m_gl->glEnd();
        m_gl->glTranslatef(w, 0, 0);
    }
    if (shade != GL_FLAT)
        m_gl->glShadeModel(GLenum(shade));
    m_gl->glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    m_gl->glPopMatrix();
    m_gl->glPopAttrib();
    if (!wasTextured)
        m_gl->glDisable(GL_TEXTURE_2D);
}
