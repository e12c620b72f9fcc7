#include "TextGL2.h"

#include "GLFormat.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLFunctions_1_5>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <array>
#include <deque>

namespace {
int g_liveTextures = 0;

// The pictures of one font in one pair of colours, ready for upload: every
// panorama and band scope makes the same dozen sets, several of them twice
// (the two filter labels), and drawing 128 glyphs nine times over is most of
// what a new view costs before its first frame. The textures stay with each
// view's own context; only the pictures are shared. GUI thread only.
struct GlyphPictures
{
    QFont font;
    QString family; // as the font database resolved it
    QRgb text = 0;
    QRgb outline = 0;
    int height = 0;
    std::array<QImage, 128> pictures;
    std::array<int, 128> widths{};
};

const GlyphPictures& glyphPictures(const QFont& font, QColor text, QColor outline)
{
    // The sets last used, newest first; a handful of fonts in a few colours
    // each, so the bound is only there for a program that changes its font
    // again and again.
    static std::deque<GlyphPictures> sets;
    constexpr size_t kept = 48;
    const QFontMetrics metrics(font);
    const QString family = QFontInfo(font).family();
    for (auto it = sets.begin(); it != sets.end(); ++it) {
        if (it->text == text.rgba() && it->outline == outline.rgba() && it->height == metrics.height() &&
            it->font == font && it->family == family) {
            if (it != sets.begin()) {
                GlyphPictures found = std::move(*it);
                sets.erase(it);
                sets.push_front(std::move(found));
            }
            return sets.front();
        }
    }
    GlyphPictures set;
    set.font = font;
    set.family = family;
    set.text = text.rgba();
    set.outline = outline.rgba();
    set.height = metrics.height();
    for (int code = 0; code < 128; ++code) {
        const QChar c(code);
        const int w = metrics.horizontalAdvance(c);
        const int h = metrics.height();
        set.widths[size_t(code)] = w;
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
        set.pictures[size_t(code)] = QtGui::convertToGLFormat(image);
    }
    sets.push_front(std::move(set));
    if (sets.size() > kept)
        sets.pop_back();
    return sets.front();
}
} // namespace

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

QFont TextGL2::deviceFont(QFont font)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    if (ratio <= 1.0)
        return font;
    if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * ratio)));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * ratio);
    return font;
}

void TextGL2::init(QFont font, QColor text, QColor outline)
{
    release();
    // The glyphs are drawn at the screen's own pixels: scaled by 1 / ratio
    // when they are put on the view, the text keeps its size in the view's
    // coordinates and so grows with the screen's scale factor.
    font = deviceFont(font);
    m_font = font;
    m_text = text;
    m_outline = outline;
    const QFontMetrics metrics(font);
    lineHeight = metrics.height() + 2;
    if (!m_gl)
        return;
    // Codes 128..255 are drawn and measured as a blank (glyphIndex), so
    // only 0..127 get a picture and a texture.
    const GlyphPictures& set = glyphPictures(font, text, outline);
    for (int code = 0; code < 128; ++code) {
        const int w = set.widths[size_t(code)];
        const int h = set.height;
        if (w <= 0 || h <= 0)
            continue;
        const QImage& gl = set.pictures[size_t(code)];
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
    if (modulate) {
        m_gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    const double top = y - lineHeight * k;
    // Every glyph has a texture of its own, and a texture bind costs far
    // more than a quad: each distinct glyph of the text is bound once and
    // all its places are drawn in one go. A blank draws nothing and is
    // skipped. The quads lie side by side, so their order does not matter.
    constexpr int most = 64;
    std::array<unsigned char, most> codes;
    std::array<double, most> lefts;
    const int n = std::min(int(text.size()), most);
    double left = x;
    for (int i = 0; i < n; ++i) {
        codes[size_t(i)] = static_cast<unsigned char>(glyphIndex(text[i], strip));
        lefts[size_t(i)] = left;
        left += m_glyphs[codes[size_t(i)]].width * k;
    }
    auto quad = [&](const Glyph& g, double at) {
        const double w = g.width * k;
        const double h = g.height * k;
        // The texture is stored bottom line first.
        m_gl->glTexCoord2d(0, 1);
        m_gl->glVertex3d(at, top, z);
        m_gl->glTexCoord2d(1, 1);
        m_gl->glVertex3d(at + w, top, z);
        m_gl->glTexCoord2d(1, 0);
        m_gl->glVertex3d(at + w, top + h, z);
        m_gl->glTexCoord2d(0, 0);
        m_gl->glVertex3d(at, top + h, z);
    };
    std::array<bool, most> done{};
    for (int i = 0; i < n; ++i) {
        const unsigned char c = codes[size_t(i)];
        const Glyph& g = m_glyphs[c];
        if (done[size_t(i)] || g.texture == 0 || c == ' ')
            continue;
        m_gl->glBindTexture(GL_TEXTURE_2D, g.texture);
        m_gl->glBegin(GL_QUADS);
        for (int j = i; j < n; ++j) {
            if (codes[size_t(j)] == c) {
                quad(g, lefts[size_t(j)]);
                done[size_t(j)] = true;
            }
        }
        m_gl->glEnd();
    }
    // A text longer than the table goes on glyph by glyph.
    for (int i = n; i < text.size(); ++i) {
        const Glyph& g = m_glyphs[glyphIndex(text[i], strip)];
        if (g.texture != 0 && glyphIndex(text[i], strip) != ' ') {
            m_gl->glBindTexture(GL_TEXTURE_2D, g.texture);
            m_gl->glBegin(GL_QUADS);
            quad(g, left);
            m_gl->glEnd();
        }
        left += g.width * k;
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glDisable(GL_TEXTURE_2D);
    m_gl->glPopMatrix();
}
