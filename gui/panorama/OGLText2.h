#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>

class QOpenGLFunctions_1_5;
class OGLTextPrivate2;

// Text in the current OpenGL colour: glyphs are rendered on first use into
// 256 x 256 alpha atlases and drawn as one textured quad each. Coordinates
// are the caller's pixel frame (origin top-left, y down). The owning view's
// context must be current for every call and for the destructor, which frees
// the atlases.
class OGLText2
{
public:
    OGLText2(QOpenGLFunctions_1_5* functions, const QFont& font);
    virtual ~OGLText2();
    OGLText2(const OGLText2&) = delete;
    OGLText2& operator=(const OGLText2&) = delete;

    void renderText(float x, float y, const QString& text);
    void renderText(float x, float y, float z, const QString& text);
    // Width of the text on screen: its width at the screen's pixels times
    // 1.35 / device pixel ratio, so about 1.35 times the font's.
    int getWidth(const QString& text) const;
    const QFont& font() const;
    const QFontMetrics& fontMetrics() const;

    // Atlases made so far by this object.
    int atlasCount() const;
    // Atlas textures alive in all objects of the process (GUI thread).
    static int liveTextures();

private:
    void render(float x, float y, float z, bool withZ, const QString& text);
    OGLTextPrivate2* d;
    QOpenGLFunctions_1_5* m_gl;
};
