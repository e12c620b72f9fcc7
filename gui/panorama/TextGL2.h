#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QOpenGLFunctions_1_5;

// Text for the fixed-function OpenGL views: every character code 0..127 of
// one font is rendered once, with a one-pixel outline, into its own texture
// (128..255 show as a blank, anything above as code 0);
// drawText then puts one textured quad per character. The caller owns the GL
// context: init, drawText and release need it current, and the owner calls
// release() (or destroys the object) while it still is.
class TextGL2
{
public:
    explicit TextGL2(QOpenGLFunctions_1_5* functions);
    ~TextGL2();
    TextGL2(const TextGL2&) = delete;
    TextGL2& operator=(const TextGL2&) = delete;

    // Renders and uploads the glyphs (the context must be current).
    void init(QFont font, QColor text, QColor outline);
    // Frees the glyph textures (the context must be current); idempotent.
    void release();

    // The text from (x, y - lineHeight * k) on, k = 1.35 / device pixel
    // ratio, at depth z, in pixel coordinates set up by the caller (origin
    // top-left, y down). `strip` shows every "," and "'" as a blank.
    void drawText(int x, int y, int z, const QString& text, bool strip);
    // As drawText without the blank substitution, with source-alpha blending
    // and a modulating texture environment set before each glyph.
    void drawText2(int x, int y, int z, const QString& text);
    // Width of the text on screen, pixels.
    int getWidth(const QString& text) const;

    // Textures alive in this object (glyphs with a texture).
    int textureCount() const;
    // Height + 2 of the font at the screen's pixels after init, 0 before.
    int lineHeight = 0;

    // 1.35 / device pixel ratio: the glyphs are drawn at the screen's
    // pixels (deviceFont), so on the view a text is 1.35 times its font.
    static double scaleFactor();
    // `font` at the screen's pixels: its size times the device pixel ratio.
    static QFont deviceFont(QFont font);
    // Glyph textures alive in all text objects of the process (GUI thread).
    static int liveTextures();

private:
    struct Glyph
    {
        unsigned texture = 0;
        int width = 0;
        int height = 0;
    };
    static int glyphIndex(QChar c, bool strip);
    void draw(int x, int y, int z, const QString& text, bool strip, bool modulate);

    QOpenGLFunctions_1_5* m_gl = nullptr;
    Glyph m_glyphs[256];
    QFont m_font;
    QColor m_text;
    QColor m_outline;
};
