// The band-scope view's drawing: OpenGL set-up, text objects, picking
// (worked out on the CPU by PickScene), the background with the band
// overlays, the waterfall, the spectrum, and the overlays on top (receivers,
// dBm scale, axis strip, grid, pointer).
#include "PanBandScope.h"

#include "DbmToRgb.h"
#include "FontManager.h"
#include "GLFormat.h"
#include "PickScene.h"
#include "TarvConverter.h"
#include "TextGL2.h"

#include <QCursor>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_1_5>
#include <QOpenGLTexture>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Counts the textures made directly by this class, over all views. Each creation adds one and each
// deletion takes one off, so any new code that creates or deletes a texture has to keep it in
// step.
int g_viewTextures = 0;

// Depths run from 0 at the eye to -100 at the back, the range set in setPixelProjection, so the
// value nearer zero wins. The receivers have no constant here: renderReceivers starts them at -16,
// between kZFill and kZLine.
constexpr double kZWaterfall = -45, kZBackground = -40, kZBands = -35, kZBandNames = -34, kZFill = -21,
                 kZLine = -13, kZGrid = -11, kZDbm = -5, kZRule = -4, kZMarker = -3, kZTop = -2, kZCaption = -1;

// Looks up the screen under the widget's top-left corner, so a view that straddles two screens
// follows that corner. Off every screen it falls back to the primary one, and the result is never
// below 1.
double screenRatio(const QWidget* w)
{
    const QScreen* s = QGuiApplication::screenAt(w->mapToGlobal(QPoint(1, 1)));
    if (!s)
        s = QGuiApplication::primaryScreen();
    return std::max(1.0, s ? s->devicePixelRatio() : 1.0);
}

// With normal set, the weight of the base font is replaced; otherwise a bold window font stays
// bold in the text.
QFont tahoma(const QFont& base, int px, bool normal)
{
    QFont f = base;
    f.setFamily(QStringLiteral("Tahoma"));
    f.setPixelSize(px);
    f.setStyleStrategy(QFont::StyleStrategy(512));
    if (normal)
        f.setWeight(50);
    return f;
}

void color(QOpenGLFunctions_1_5* gl, const QColor& c)
{
    gl->glColor4d(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// Takes the alpha separately and ignores the one in the colour, so a translucent colour such as
// the grid's can also be drawn opaque.
void colorRgb(QOpenGLFunctions_1_5* gl, const QColor& c, double alpha)
{
    gl->glColor4d(c.redF(), c.greenF(), c.blueF(), alpha);
}

} // namespace

// Covers all views, unlike textureCount, which looks at the members of one view.
int PanBandScope::liveTextures()
{
    return g_viewTextures + TextGL2::liveTextures();
}

// The pointers to the size in use (m_scaleText and its like) alias the small or large object and
// are left out, or those textures would count twice. For the same reason only the first receiver
// is asked: initTexts lets the others share its text objects.
int PanBandScope::textureCount() const
{
    int n = (m_backgroundTexture ? 1 : 0) + (m_zoomCursorTexture ? 1 : 0);
    for (const auto& bank : m_waterfallTextures)
        for (unsigned id : bank)
            n += id ? 1 : 0;
    for (const auto* t : {&m_scaleTextSmall, &m_scaleTextLarge, &m_infoTextSmall, &m_infoTextLarge,
                          &m_bandTextSmall, &m_bandTextLarge, &m_broadcastTextSmall, &m_broadcastTextLarge})
        n += *t ? (*t)->textureCount() : 0;
    if (!m_receivers.empty()) {
        const BandScopeTransceiver& r = m_receivers.front();
        for (const auto* t : {&r.rxTextSmall, &r.rxTextLarge, &r.meterTextSmall, &r.meterTextLarge,
                              &r.meterHighTextSmall, &r.meterHighTextLarge})
            n += *t ? (*t)->textureCount() : 0;
    }
    return n;
}

// Gives whole pixels although it returns a double. A missing text object counts as height 0, so
// layout sums still work before the texts exist.
double PanBandScope::lineOf(const TextGL2* t) const
{
    return t ? int(t->lineHeight * TextGL2::scaleFactor()) : 0;
}

// Here y is the bottom of the label, and the recorded rectangle reaches one line up from it. The
// depth is cut to a whole number towards zero, hence towards the eye: a receiver label passed
// -15.99 is drawn at -15, in front of its VFO line at -16. The width is the one the caller
// measured. The record is emptied at the start of each frame by paintGL.
void PanBandScope::placeLabel(TextGL2* t, Label kind, int x, int y, double z, const QString& text, bool strip,
                              int width)
{
    t->drawText(x, y, int(z), text, strip);
    const int line = int(t->lineHeight * TextGL2::scaleFactor());
    m_placedLabels.push_back({kind, QRect(x, y - line, width, line)});
}

// Distance from the top of the axis strip down to the bottom of a frequency label. With a line of
// 17 px it is 22, or 26 in big font mode with a grid step of 10000 or more. setBigFontMode sizes
// the strip with this same sum, so the two cannot drift apart.
int PanBandScope::gridLabelDrop(qint64 gridStep) const
{
    return 5 + int(lineOf(m_scaleText.get())) + ((m_bigFontMode && gridStep >= 10000) ? 4 : 0);
}

// Needs the context current and an image already in GL's pixel format. The old value of id is
// overwritten, so a texture it still names must be deleted first. A null image yields a texture
// name without pixels, which renderBacground avoids drawing by testing the image.
void PanBandScope::makeTextureFromImage(unsigned& id, const QImage& glImage)
{
    m_gl->glGenTextures(1, &id);
    ++g_viewTextures;
    m_gl->glBindTexture(GL_TEXTURE_2D, id);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!glImage.isNull())
        m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, glImage.width(), glImage.height(), 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, glImage.constBits());
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
}

// Frees every GL object and text object with the context current; runs from
// the destructor and when the context goes away first.
void PanBandScope::freeGl()
{
    // Also makes a second call harmless, since the flag is cleared at the end of the first.
    if (!m_glReady)
        return;
    // GL deletes names in whichever context is current, so this has to come before the first
    // deletion.
    makeCurrent();
    if (m_backgroundTexture) {
        m_gl->glDeleteTextures(1, &m_backgroundTexture);
        m_backgroundTexture = 0;
        --g_viewTextures;
    }
    if (m_zoomCursorTexture) {
        m_zoomCursorTexture->destroy();
        m_zoomCursorTexture.reset();
        --g_viewTextures;
    }
    for (auto& bank : m_waterfallTextures)
        for (unsigned& id : bank)
            if (id) {
                m_gl->glDeleteTextures(1, &id);
                id = 0;
                --g_viewTextures;
            }
    // The list holds the aliases to the size in use as well as the small and large objects. One
    // object is therefore released through more than one pointer, and release() has to bear being
    // repeated.
    for (auto* t : {&m_scaleTextSmall, &m_scaleTextLarge, &m_scaleText, &m_infoTextSmall, &m_infoTextLarge,
                    &m_infoText, &m_bandTextSmall, &m_bandTextLarge, &m_bandText, &m_broadcastTextSmall,
                    &m_broadcastTextLarge, &m_broadcastText}) {
        if (*t)
            (*t)->release();
        t->reset();
    }
    for (BandScopeTransceiver& r : m_receivers) {
        for (auto* t : {&r.rxTextSmall, &r.rxTextLarge, &r.rxText, &r.meterTextSmall, &r.meterTextLarge,
                        &r.meterText, &r.meterHighTextSmall, &r.meterHighTextLarge, &r.meterHighText}) {
            if (*t)
                (*t)->release();
            t->reset();
        }
    }
    // From here on setBacground only stores its image and setBigFontMode only notes the request,
    // until initializeGL has run again.
    m_glReady = false;
    m_textsReady = false;
    doneCurrent();
}

// The order matters: the function table comes first, the textures next, then the texts, and
// setBigFontMode after them because it picks among the texts and measures them. resizeGL comes
// last, when the strip sizes are known.
void PanBandScope::initializeGL()
{
    // 1. Functions and font.
    initializeOpenGLFunctions();
    // The drawing uses the fixed-function pipeline, so the context must offer these old functions.
    // If it does not, m_gl stays null, and painting, picking and the viewport call are skipped.
    m_gl = context()->versionFunctions<QOpenGLFunctions_1_5>();
    if (!m_gl || !m_gl->initializeOpenGLFunctions()) {
        m_gl = nullptr;
        return;
    }
    // A context that goes first (the widget moved to another window) takes
    // the view's GL objects with it; the destructor drops this connection.
    QObject::disconnect(m_contextConnection);
    m_contextConnection = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &PanBandScope::freeGl);
    // font() is the base from which initTexts and setBigFontMode derive their fonts, so it has to
    // be set before both.
    setFont(FontManager::instance()->getWindowFont(font()));

    // 2. Fixed-function state.
    m_gl->glEnable(GL_DEPTH_TEST);
    // Enabled only during set-up; it is switched off again at the end, and the picture, waterfall
    // and zoom marker code enables it around its own quads. Left on, it would affect the plain
    // coloured shapes.
    m_gl->glEnable(GL_TEXTURE_2D);
    m_gl->glEnable(GL_NORMALIZE);
    m_gl->glEnable(GL_BLEND);
    m_gl->glShadeModel(GL_SMOOTH);
    m_gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    m_gl->glClearColor(0, 0, 0, 1);
    // Waterfall rows are packed RGB, three bytes a pixel with no padding. With GL's default
    // alignment of 4, a row whose byte count is not a multiple of 4 would be read skewed.
    m_gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // 3. Background.
    m_backgroundImage = QtGui::convertToGLFormat(m_backgroundImage);
    // Uploads a picture that setBacground could only store because there was no context yet.
    makeTextureFromImage(m_backgroundTexture, m_backgroundImage);

    // 4. Zoom marker picture.
    QImage cursor(QStringLiteral(":resource/Panorama/zoomCursor.png"));
    // A single transparent pixel stands in for a picture that fails to load, so the marker code
    // needs no special case.
    if (cursor.isNull()) {
        cursor = QImage(1, 1, QImage::Format_ARGB32);
        cursor.fill(Qt::transparent);
    }
    // Image rows run from the top, GL's texture rows from the bottom. After the flip, t = 1 is the
    // top edge of the picture, which is how renderRule maps it.
    m_zoomCursorTexture = std::make_unique<QOpenGLTexture>(cursor.mirrored());
    m_zoomCursorTexture->setMinificationFilter(QOpenGLTexture::Linear);
    m_zoomCursorTexture->setMagnificationFilter(QOpenGLTexture::Linear);
    m_zoomCursorTexture->setWrapMode(QOpenGLTexture::ClampToEdge);
    // QOpenGLTexture creates its own texture, so it is counted by hand here and taken off in
    // freeGl.
    ++g_viewTextures;

    // 5. Waterfall tiles, black.
    m_waterfallPixels.assign(size_t(2) * waterfallTiles * tileSize * tileSize * 3, 0);
    m_waterfallStagingRow.assign(size_t(waterfallTiles) * tileSize * 3, 0);
    for (int bank = 0; bank < 2; ++bank) {
        for (int i = 0; i < waterfallTiles; ++i) {
            unsigned& id = m_waterfallTextures[bank][i];
            m_gl->glGenTextures(1, &id);
            ++g_viewTextures;
            m_gl->glBindTexture(GL_TEXTURE_2D, id);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Blocks lie bank by bank: tile 0 of bank 1 follows directly after the last tile of
            // bank 0.
            const size_t block = size_t(bank * waterfallTiles + i) * tileSize * tileSize * 3;
            m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tileSize, tileSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                               m_waterfallPixels.data() + block);
            // The environment mode belongs to the texture unit rather than to the texture, so it
            // stays in force for later textured drawing until something changes it.
            m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        }
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_glReady = true;

    // 6. Steps.
    updateDdsGridStep();
    updateDbmStep();
    m_dirty = true;
    m_textsReady = true;

    // 7. Texts and layout.
    initTexts();
    // The request is passed back unchanged, so without force the call would return at once and no
    // text size would be chosen.
    setBigFontMode(m_bigModeRequested, true);
    m_gl->glDisable(GL_TEXTURE_2D);
    resizeGL(width(), height());
}

// Needs at least one receiver, as the text objects are made for the first and shared by the rest.
// Every text comes in a small and a large version, and changing size later only swaps pointers.
void PanBandScope::initTexts()
{
    const QFont base = font();
    auto make = [this](const QFont& f, QColor text, QColor outline) {
        auto t = std::make_shared<TextGL2>(m_gl);
        t->init(f, text, outline);
        return t;
    };
    const QColor light(235, 245, 255), black(Qt::black);
    m_scaleTextSmall = make(tahoma(base, 13, false), light, black);
    m_scaleTextLarge = make(tahoma(base, 20, false), light, black);
    m_infoTextSmall = make(tahoma(base, 13, false), light, black);
    m_infoTextLarge = make(tahoma(base, 20, false), light, black);
    m_bandTextSmall = make(tahoma(base, 13, true), QColor(85, 213, 255), black);
    m_bandTextLarge = make(tahoma(base, 20, true), QColor(85, 213, 255), black);
    m_broadcastTextSmall = make(tahoma(base, 13, true), QColor(0, 227, 11), black);
    m_broadcastTextLarge = make(tahoma(base, 20, true), QColor(0, 227, 11), black);
    BandScopeTransceiver& first = m_receivers.front();
    first.rxTextSmall = make(tahoma(base, 13, true), light, black);
    first.rxTextLarge = make(tahoma(base, 20, true), light, black);
    first.meterTextSmall = make(tahoma(base, 10, true), QColor(14, 255, 126), QColor(4, 81, 40));
    first.meterTextLarge = make(tahoma(base, 12, true), QColor(14, 255, 126), QColor(4, 81, 40));
    first.meterHighTextSmall = make(tahoma(base, 10, true), QColor(255, 0, 0), QColor(100, 0, 0));
    first.meterHighTextLarge = make(tahoma(base, 12, true), QColor(255, 0, 0), QColor(100, 0, 0));
    // The small versions are chosen first; setBigFontMode, called straight after this by
    // initializeGL, makes the real choice.
    for (BandScopeTransceiver& r : m_receivers) {
        r.rxTextSmall = first.rxTextSmall;
        r.rxTextLarge = first.rxTextLarge;
        r.meterTextSmall = first.meterTextSmall;
        r.meterTextLarge = first.meterTextLarge;
        r.meterHighTextSmall = first.meterHighTextSmall;
        r.meterHighTextLarge = first.meterHighTextLarge;
        r.rxText = r.rxTextSmall;
        r.meterText = r.meterTextSmall;
        r.meterHighText = r.meterHighTextSmall;
    }
    m_scaleText = m_scaleTextSmall;
    m_infoText = m_infoTextSmall;
    m_bandText = m_bandTextSmall;
    m_broadcastText = m_broadcastTextSmall;
    m_labelFont = tahoma(base, 12, true);
}

// Switches all texts between their small and large versions and works out again the sizes that
// depend on them. force gets past both early returns, for when the screen ratio or the text
// objects changed but the request did not.
void PanBandScope::setBigFontMode(bool big, bool force)
{
    if (big == m_bigModeRequested && !force)
        return;
    m_bigModeRequested = big;
    // Before the texts exist only the wish is kept; initializeGL applies it later.
    if (!m_textsReady && !force)
        return;
    // A screen ratio of 2 or more calls for large text by itself, whatever was requested.
    const bool large = big || m_bigFontMode;
    m_textFont = tahoma(font(), large ? 22 : 12, false);
    m_scaleText = large ? m_scaleTextLarge : m_scaleTextSmall;
    m_infoText = large ? m_infoTextLarge : m_infoTextSmall;
    m_bandText = large ? m_bandTextLarge : m_bandTextSmall;
    m_broadcastText = large ? m_broadcastTextLarge : m_broadcastTextSmall;
    for (BandScopeTransceiver& r : m_receivers) {
        r.rxText = large ? r.rxTextLarge : r.rxTextSmall;
        r.meterText = large ? r.meterTextLarge : r.meterTextSmall;
        r.meterHighText = large ? r.meterHighTextLarge : r.meterHighTextSmall;
    }
    // The strips are measured on the text font, the labels in them are drawn
    // by the text objects, which scale their glyphs by 1.35 / device pixel
    // ratio: on a screen of ratio 1 the labels come out a third larger than
    // the font. Each strip therefore also holds its labels as drawn: the
    // axis strip the frequency labels below its grid dots (with 2 px to
    // spare), the dBm strip its widest level right-aligned 12 px from its
    // edge (with the font's 3 px).
    const QFontMetrics metrics(m_textFont);
    const QString widest = QStringLiteral("-200");
    m_axisHeight = metrics.height() - 1;
    m_dbmScaleWidth = metrics.horizontalAdvance(widest) + 3;
    if (m_scaleText) {
        // Uses the 10000 step because that gives the largest drop, so the labels fit at every grid
        // step. With a font height of 15 and a label line of 17 at normal size, the strip becomes
        // max(14, 5 + 17 + 2) = 24 px.
        m_axisHeight = std::max(m_axisHeight, gridLabelDrop(10000) + 2);
        m_dbmScaleWidth = std::max(m_dbmScaleWidth, m_scaleText->getWidth(widest) + 12 + 3);
    }
    // Room for fifteen digits in groups of three, measured on the label font, which does not
    // change with big font mode.
    m_digitWidth = QFontMetrics(m_labelFont).horizontalAdvance(QStringLiteral("000 000 000 000 000"));
    updateDbmStep();
    updateDdsGridStep();
    m_dirty = true;
    if (parentWidget())
        resize(parentWidget()->size());
}

void PanBandScope::resizeGL(int w, int h)
{
    // At least one pixel each way, because the projection and the frequency mapping divide by
    // these.
    m_viewWidth = std::max(1, w);
    m_viewHeight = std::max(1, h);
    if (m_gl)
        m_gl->glViewport(0, 0, w, h);
    // The rule is the lower edge of the axis strip. Its base plus the drag is capped at the view
    // height so that the strip cannot leave through the bottom: 400 + 50 in a view 420 high gives
    // 420.
    m_rulePos = std::min<qint64>(m_ruleBase + m_ruleDrag, m_viewHeight);
    updateDdsGridStep();
    updateDbmStep();
    update();
}

// Orthographic box -1..1 and depth 0..100, model-view in pixels from the
// top-left corner.
void PanBandScope::setPixelProjection()
{
    m_gl->glMatrixMode(GL_PROJECTION);
    m_gl->glLoadIdentity();
    m_gl->glOrtho(-1, 1, -1, 1, 0, 100);
    m_gl->glMatrixMode(GL_MODELVIEW);
    m_gl->glLoadIdentity();
    // GL applies the last transform first: a point is scaled, then moved. In a view 800 wide, x =
    // 400 becomes 1 - 1 = 0, the middle. The negative y scale makes y grow downwards. Depth is
    // left alone, so the kZ values can be used as they are.
    m_gl->glTranslated(-1, 1, 0);
    m_gl->glScaled(2.0 / m_viewWidth, -2.0 / m_viewHeight, 1);
}

// Turns an offset from the centre frequency into a pixel column. Zoom stretches about m_zoomPos,
// which keeps its column at any zoom. With width 1000, span 2000, zoom position 200 and zoom 4,
// offset 200 lands on 600 and offset 300 on 500 + (200 + 400) / 2 = 800. Offsets are in tenths of
// a hertz, like the span.
double PanBandScope::xOfOffset(double d) const
{
    return m_viewWidth / 2.0 +
           (double(m_zoomPos) + double(m_zoomResidual) * (d - double(m_zoomPos))) * m_viewWidth / double(m_span);
}

// The lowest level shown is minus the offset, at the top of the axis strip, and the highest is
// scale minus offset, at y = 0. With offset 140, scale 120 and 600 px of height, -140 dBm gives
// 600, -80 gives 300 and -20 gives 0. Levels beyond the ends are not clipped here.
float PanBandScope::dBmPosToWindowPos(float level) const
{
    return float((m_rulePos - m_axisHeight) * (1.0 - (level + m_dbmOffset) / m_dbmScale));
}

float PanBandScope::dBmPosToWindowPosTx(float level) const
{
    return float((m_rulePos - m_axisHeight) * (1.0 - (level + m_dbmOffsetTx) / m_dbmScaleTx));
}

// Trace, ticks and labels all go through here, so they change together to the transmit scale.
double PanBandScope::levelToY(float level) const
{
    return m_txActive ? dBmPosToWindowPosTx(level) : dBmPosToWindowPos(level);
}

// Draws in the colour set by the caller. Face culling is not enabled, so the corners may come in
// either order.
void PanBandScope::rect(double x0, double y0, double x1, double y1, double z)
{
    m_gl->glBegin(GL_QUADS);
    m_gl->glVertex3d(x0, y0, z);
    m_gl->glVertex3d(x1, y0, z);
    m_gl->glVertex3d(x1, y1, z);
    m_gl->glVertex3d(x0, y1, z);
    m_gl->glEnd();
}

// Returns the name of the object under a widget position, or 0 when there is none or there is no
// GL.
int PanBandScope::numObject(QPoint p)
{
    if (!m_gl)
        return 0;
    // During painting the context is already current. Releasing it here would take it away from
    // the rest of the frame, so only a call from outside paintGL acquires and releases it.
    const bool inPaint = QOpenGLContext::currentContext() == context();
    if (!inPaint)
        makeCurrent();
    const double r = screenRatio(this);
    const QPoint at(int(p.x() * r), int(p.y() * r));
    GLint viewport[4];
    m_gl->glGetIntegerv(GL_VIEWPORT, viewport);
    if (!inPaint)
        doneCurrent();
    // The box a pick matrix of 3 x 3 pixels would select, in window pixels.
    PickScene scene(viewport, at.x(), viewport[3] - at.y(), 3, 3);
    renderObjects(scene);
    return scene.hasHit() ? int(scene.firstHit()) : 0;
}

// The picking scene, in the pixel frame of setPixelProjection: the first
// object laid out under the pointer wins.
void PanBandScope::renderObjects(PickScene& scene) const
{
    const double yS = double(m_rulePos - m_axisHeight);
    // Seven pixels to each side of the marker, expressed in frequency units and doubled for big
    // fonts. renderRule computes the same half width; the two must stay equal or the marker's
    // picture and its sensitive area part.
    const qint64 half = (m_span * 7 / m_viewWidth) * (m_bigFontMode ? 2 : 1);
    const double unzoomed = double(m_viewWidth) / double(m_span);
    // The marker lies on an axis that stands for the whole span, so its edges ignore the zoom.
    auto xRaw = [&](qint64 d) { return m_viewWidth / 2.0 + double(d) * unzoomed; };
    scene.push();
    scene.translate(-1, 1);
    scene.scale(2.0 / m_viewWidth, -2.0 / m_viewHeight);
    // The order settles the overlaps. The marker lies inside the axis strip, the dBm strip inside
    // the spectrum, and the waterfall area also starts at the top of the axis strip, so the
    // smaller target has to come first. The top 10 px belong to no object.
    scene.name(ZoomMarker);
    scene.quad(xRaw(m_zoomPos - half), yS, xRaw(m_zoomPos + half), double(m_rulePos));
    scene.name(Axis);
    scene.quad(0, yS, m_viewWidth, double(m_rulePos));
    scene.name(DbmStrip);
    scene.quad(0, 10, m_dbmScaleWidth, yS);
    scene.name(Spectrum);
    scene.quad(0, 10, m_viewWidth, yS);
    scene.name(Waterfall);
    scene.quad(0, yS, m_viewWidth, m_viewHeight);
    scene.pop();
}

void PanBandScope::paintGL()
{
    if (!m_gl)
        return;
    // 1. Text size for the screen.
    const double r = screenRatio(this);
    // Acts only when the ratio crosses 2, for example when the window moves to another screen, so
    // the text sizes are not worked out anew for each frame.
    if ((r >= 2.0) != m_bigFontMode) {
        m_bigFontMode = r >= 2.0;
        setBigFontMode(m_bigFontMode, true);
    }
    // 2. Picking.
    m_objectUnderCursor = numObject(m_mousePos);
    // 3. Frame.
    m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The list describes only the frame being drawn; without this it would grow with every
    // repaint.
    m_placedLabels.clear();
    setPixelProjection();
    // 4. Waterfall row.
    updateSubWaterfall();
    m_waterfallRowPending = true;
    // 5. Layers.
    renderBacground();
    renderWaterfall();
    renderSpectrum();
    renderReceivers();
    renderDbm();
    renderRule();
    renderGrid();
    if (m_mouseInside)
        renderCursor();
    // 6. Caption.
    renderCaption();
}

// Also lowers the stored rate to the full width when a device is present, so it is more than a
// formatter. Up to 4999999 the text is in kHz, above that in MHz: 192000 at zoom 2 gives 96 kHz,
// 8000000 at zoom 4 gives 2.0 MHz.
QString PanBandScope::bandwidthText()
{
    if (m_functions && m_decimatedRate > m_fullWidth)
        m_decimatedRate = int(m_fullWidth);
    if (m_decimatedRate > 4999999)
        return QStringLiteral("Bandwidth: ") +
               QStringLiteral("%1").arg(double(m_decimatedRate / 1000000) / m_zoomResidual, 0, 'f', 1) +
               QStringLiteral(" MHz");
    // arg() fills the lowest-numbered marker whatever its number, so the 2 has no meaning of its
    // own. The L asks for the locale's digit grouping.
    return QStringLiteral("Bandwidth: ") +
           QStringLiteral("%L2").arg(qint64(double(m_decimatedRate / 1000) / m_zoomResidual)) +
           QStringLiteral(" kHz");
}

void PanBandScope::renderCaption()
{
    if (!m_infoText)
        return;
    const QString text = bandwidthText();
    m_gl->glColor4d(1, 1, 1, 1);
    const int w = m_infoText->getWidth(text);
    // Right-aligned, with its bottom one line below the top edge so that the whole line is
    // visible.
    placeLabel(m_infoText.get(), Label::Caption, m_viewWidth - w, int(lineOf(m_infoText.get())), kZCaption, text, false,
               w);
}

void PanBandScope::renderBacground()
{
    const double yS = double(m_rulePos - m_axisHeight);
    // Mode 0 is a plain colour and mode 1 a vertical gradient, both ending at the axis strip. Any
    // other mode shows the picture, fitted to the height of the whole view.
    if (m_backgroundMode == 0) {
        color(m_gl, m_backgroundColor);
        rect(0, 0, m_viewWidth, yS, kZBackground);
    } else if (m_backgroundMode == 1) {
        m_gl->glBegin(GL_QUADS);
        color(m_gl, m_backgroundColorTop);
        m_gl->glVertex3d(0, 0, kZBackground);
        m_gl->glVertex3d(m_viewWidth, 0, kZBackground);
        color(m_gl, m_backgroundColorBottom);
        m_gl->glVertex3d(m_viewWidth, yS, kZBackground);
        m_gl->glVertex3d(0, yS, kZBackground);
        m_gl->glEnd();
    } else if (m_backgroundTexture && !m_backgroundImage.isNull()) {
        const double iw = m_backgroundImage.width(), ih = m_backgroundImage.height();
        double w = m_viewWidth, h = m_viewHeight;
        // Scales the picture to cover the view without distortion and lets the excess hang over
        // evenly. A 1600 x 900 picture in an 800 x 600 view is flatter than the view (0.56 against
        // 0.75), so its height becomes 600, its width about 1067, and some 133 px are lost on each
        // side.
        if (ih / iw < double(m_viewHeight) / m_viewWidth)
            w = iw * m_viewHeight / ih;
        else
            h = ih * m_viewWidth / iw;
        const double x0 = (m_viewWidth - w) / 2, y0 = (m_viewHeight - h) / 2;
        m_gl->glEnable(GL_TEXTURE_2D);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_backgroundTexture);
        m_gl->glColor4d(1, 1, 1, 1);
        m_gl->glBegin(GL_QUADS);
        m_gl->glTexCoord2d(0, 1);
        m_gl->glVertex3d(x0, y0, kZBackground);
        m_gl->glTexCoord2d(1, 1);
        m_gl->glVertex3d(x0 + w, y0, kZBackground);
        m_gl->glTexCoord2d(1, 0);
        m_gl->glVertex3d(x0 + w, y0 + h, kZBackground);
        m_gl->glTexCoord2d(0, 0);
        m_gl->glVertex3d(x0, y0 + h, kZBackground);
        m_gl->glEnd();
        m_gl->glBindTexture(GL_TEXTURE_2D, 0);
        m_gl->glDisable(GL_TEXTURE_2D);
    }
    // m_ddsCurrent holds the centre frequency with its sign reversed. The band edges are in hertz,
    // and the factor 10 below brings them to tenths.
    const double c = double(-m_ddsCurrent);
    auto bands = [&](const QList<DeviceFunctionsAbstract::AmatureBand>& list, TextGL2* text, double r, double g,
                     double b, double a, int y) {
        // Names keep clear of the dB column and of each other by a space.
        const int gap = text ? text->getWidth(QStringLiteral(" ")) : 0;
        // Starts one gap short of the dB column, so the first name may begin exactly at its edge.
        // Names are placed from left to right, which relies on the list being in ascending
        // frequency.
        int lastRight = m_dbmScaleWidth - gap;
        for (const auto& band : list) {
            m_gl->glColor4d(r, g, b, a);
            rect(xOfOffset(10.0 * double(band.begin) - c), 9, xOfOffset(10.0 * double(band.end) - c), yS + 1,
                 kZBands);
            if (text) {
                const double mid = 10.0 * double((band.begin + band.end) / 2) - c;
                const int w = text->getWidth(band.name);
                int left = int(xOfOffset(mid)) - w / 2 + 2;
                // A name that would run into the one before it moves right,
                // as long as it still starts over its own band.
                if (left < lastRight + gap && lastRight + gap <= int(xOfOffset(10.0 * double(band.end) - c)))
                    left = lastRight + gap;
                // A name that does not fit whole is left out rather than
                // cut at the edge (moved inside, it would run into the next
                // band's name), under the dB column or run into the name
                // before it.
                if (left >= lastRight + gap && left + w <= m_viewWidth) {
                    placeLabel(text, Label::BandName, left, y, kZBandNames, band.name, false, w);
                    lastRight = left + w;
                }
            }
        }
    };
    bands(m_amateurBands, m_bandText.get(), 0.2078, 0.5255, 0.6275, 0.2353, int(lineOf(m_bandText.get())) + 10);
    if (optionChecked("chbRenderBroadcastBands"))
        bands(m_broadcastBands, m_broadcastTextLarge.get(), 0, 0.89, 0.04, 0.18,
              int(2 * lineOf(m_broadcastTextLarge.get()) + 10));
}

// Sends the staging row to the textures first and then colours the next one from the converter, so
// each row reaches the screen one call after it was read.
void PanBandScope::updateSubWaterfall()
{
    if (!m_gl || !m_glReady)
        return;
    // Only whole tiles count; points left over after the last full tile are not shown.
    const int tiles = std::min(m_pointCount, int(maxPoints)) / tileSize;
    const int bank = m_waterfallRow > 127 ? 1 : 0;
    const int row = int(m_waterfallRow % 128);
    for (int i = 0; i < tiles; ++i) {
        m_gl->glBindTexture(GL_TEXTURE_2D, m_waterfallTextures[bank][i]);
        m_gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, tileSize, 1, GL_RGB, GL_UNSIGNED_BYTE,
                              m_waterfallStagingRow.data() + size_t(i) * tileSize * 3);
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    // The limits and all the reads happen under one lock, so a row is coloured with a single pair
    // of limits.
    m_colorConverter->lock();
    // The lowest and highest level on the receive scale: offset 140 and scale 120 give -140 and
    // -20.
    m_colorConverter->setLimits(-m_dbmOffset, m_dbmScale - m_dbmOffset);
    for (int j = 0; j < tiles * tileSize; ++j) {
        const unsigned rgb = m_colorConverter->readRgb(j);
        unsigned char* px = m_waterfallStagingRow.data() + size_t(j) * 3;
        px[0] = uchar(rgb >> 16);
        px[1] = uchar(rgb >> 8);
        px[2] = uchar(rgb);
    }
    m_colorConverter->unlock();
}

void PanBandScope::renderWaterfall()
{
    const int n = std::min(m_pointCount, int(maxPoints));
    const int tiles = n / tileSize;
    if (tiles == 0)
        return;
    // Draws the two banks as a ring with the newest row at the top. For w = 200 the first quad
    // holds 72 rows of bank 1, the second the 128 rows of bank 0 and the third the remaining 56 of
    // bank 1, the oldest. At 1.27 px a row that makes about 325 px in all.
    const int w = int(m_waterfallRow % 256);
    const int bankW = w > 127 ? 1 : 0;
    const double wt = double(w % 128) / 128.0;
    const double rowH = 1.27;
    // The fraction of the accumulator moves the whole picture by less than a pixel between rows,
    // for even scrolling. The top edge thus lies up to one pixel above the rule, where the axis
    // strip, being nearer, covers it.
    const double phi = m_waterfallAccum - std::floor(m_waterfallAccum);
    const double top = double(m_rulePos) + phi - 1.0;
    const int c1 = w % 128;
    const double y1 = top + rowH * c1, y2 = y1 + rowH * 128, y3 = y2 + rowH * (128 - c1);
    const double halfSpan = double(m_span) / 2.0;
    m_gl->glEnable(GL_TEXTURE_2D);
    m_gl->glColor4d(1, 1, 1, 1);
    auto quad = [&](unsigned tex, double xl, double xr, double ya, double yb, double ta, double tb) {
        // At w = 0 or 128 the first quad has no rows and is skipped.
        if (yb <= ya)
            return;
        m_gl->glBindTexture(GL_TEXTURE_2D, tex);
        m_gl->glBegin(GL_QUADS);
        m_gl->glTexCoord2d(0, ta);
        m_gl->glVertex3d(xl, ya, kZWaterfall);
        m_gl->glTexCoord2d(1, ta);
        m_gl->glVertex3d(xr, ya, kZWaterfall);
        m_gl->glTexCoord2d(1, tb);
        m_gl->glVertex3d(xr, yb, kZWaterfall);
        m_gl->glTexCoord2d(0, tb);
        m_gl->glVertex3d(xl, yb, kZWaterfall);
        m_gl->glEnd();
    };
    for (int i = 0; i < tiles; ++i) {
        // Tile edges lie half a point to the left, so that the centre of each texel falls on its
        // own frequency. That is the position renderSpectrum gives the same point, and it keeps
        // signals lined up with their trace.
        const double dl = (-1.0 + 2.0 * (i * tileSize) / n) * halfSpan - halfSpan / n;
        const double dr = dl + double(tileSize) * 2.0 * halfSpan / n;
        const double xl = xOfOffset(dl), xr = xOfOffset(dr);
        if (xr < 0 || xl > m_viewWidth)
            continue;
        // The rows of w's bank below w, the whole other bank, then w's bank
        // from its last row down to w (which is still being written).
        quad(m_waterfallTextures[bankW][i], xl, xr, top, y1, wt, 0.0);
        quad(m_waterfallTextures[1 - bankW][i], xl, xr, y1, y2, 1.0, 0.0);
        quad(m_waterfallTextures[bankW][i], xl, xr, y2, y3, 1.0, wt);
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glDisable(GL_TEXTURE_2D);
}

// Thins the input to about one value per 1.1 px, keeping the strongest of each group so that
// narrow signals survive. dst needs room for maxPoints values; an empty input gives count 0.
void PanBandScope::convertBuffer(const float* src, int n, float* dst, int& count) const
{
    count = 0;
    if (n <= 0)
        return;
    const double b = 2.0 / n;
    // Both steps are measured on a range of 2 that spans the input. For 4000 points, width 1000
    // and zoom 1, b is 0.0005 and s is 0.0022, so about 4.4 points merge into one and some 909
    // come out. At zoom 8 the pixel step falls below b, and the points pass through one to one.
    const double s = std::max(b, 2.2 / (double(m_viewWidth) * m_zoomResidual));
    double pi = -1.0, po = -1.0;
    int i = 0;
    while (i < n && count < maxPoints) {
        float v = src[i];
        // pi is the input position and po the output position; all input up to po goes into this
        // value. As s is never smaller than b, the output does not fall behind.
        if (po >= pi) {
            ++i;
            pi += b;
            while (po >= pi && i < n) {
                v = std::max(v, src[i]);
                ++i;
                pi += b;
            }
        }
        dst[count++] = v;
        po += s;
    }
}

void PanBandScope::renderSpectrum()
{
    convertBuffer(m_traceA.data(), std::min(m_pointCount, int(maxPoints)), m_decimatedTrace.data(),
                  m_decimatedCount);
    const int m = m_decimatedCount;
    if (m < 2)
        return;
    const float offset = offsetInUse();
    const double yBottom = levelToY(-offset);
    for (int k = 0; k < m; ++k) {
        const double d = -double(m_span) / 2.0 + double(k) * double(m_span) / m;
        // Levels under the bottom of the scale are raised to it, or the trace would run down into
        // the axis strip.
        const float level = std::max(m_decimatedTrace[size_t(k)], -offset);
        // Six floats per point: the trace vertex, then the one below it at the bottom. The fill
        // slants in depth from kZLine at the trace to kZFill at the bottom, so what lies between
        // those depths is hidden behind its upper part and shows over its lower part.
        float* v = m_vertexBuffer.data() + size_t(k) * 6;
        v[0] = float(xOfOffset(d));
        v[1] = float(levelToY(level));
        v[2] = float(kZLine);
        v[3] = v[0];
        v[4] = float(yBottom);
        v[5] = float(kZFill);
    }
    m_gl->glEnableClientState(GL_VERTEX_ARRAY);
    // The fill: pairs of (trace, bottom) points.
    m_gl->glVertexPointer(3, GL_FLOAT, 0, m_vertexBuffer.data());
    color(m_gl, m_spectrumFillColor);
    m_gl->glDrawArrays(GL_QUAD_STRIP, 0, 2 * (m - 1));
    // The line: every other vertex.
    m_gl->glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), m_vertexBuffer.data());
    color(m_gl, m_spectrumLineColor);
    m_gl->glLineWidth(1);
    m_gl->glDrawArrays(GL_LINE_STRIP, 0, m - 1);
    m_gl->glDisableClientState(GL_VERTEX_ARRAY);
}

// Pixels for a level, 1.1111 per dB above -127 dBm, held between 0 and 115. -73 dBm gives 59, the
// S9 mark; from about -23 dBm the bar stays at full length.
int PanBandScope::smeterBarLength(double dbm)
{
    return std::clamp(int((dbm + 127.0) * 1.1111), 0, 115);
}

void PanBandScope::renderSmeter(TextGL2* meter, TextGL2* high, int x0, int yM, double level, double z)
{
    const double lHigh = lineOf(high);
    m_gl->glLineWidth(2);
    m_gl->glColor4d(14 / 255.0, 1.0, 126 / 255.0, 1.0);
    m_gl->glBegin(GL_LINES);
    m_gl->glVertex3d(x0, yM, z);
    m_gl->glVertex3d(x0 + 60, yM, z);
    // The marks follow the formula of smeterBarLength: S5 is 30 dB above -127, or 33.333 px, and
    // S9 is 54 dB, or 59.9994 px. The red marks below are 20 and 40 dB over S9, at 74 and 94 dB. A
    // change of scale there must be repeated here and in the label positions.
    for (double t : {6.6666, 19.9998, 33.333, 46.6662, 59.9994}) {
        m_gl->glVertex3d(x0 + t, yM - 1, z);
        m_gl->glVertex3d(x0 + t, yM + 6, z);
    }
    m_gl->glEnd();
    m_gl->glColor4d(1, 0, 0, 1);
    m_gl->glBegin(GL_LINES);
    m_gl->glVertex3d(x0 + 62, yM, z);
    m_gl->glVertex3d(x0 + 115, yM, z);
    for (double t : {82.2214, 104.4434}) {
        m_gl->glVertex3d(int(x0 + t), yM - 1, z);
        m_gl->glVertex3d(int(x0 + t), yM + 6, z);
    }
    m_gl->glEnd();
    const int ly = int(yM + 6 + lHigh);
    if (meter) {
        meter->drawText(int(x0 + 59.9994 - 9), ly, int(z), QStringLiteral("S9"), false);
        meter->drawText(int(x0 + 33.333 - 9), ly, int(z), QStringLiteral("S5"), false);
    }
    if (high) {
        high->drawText(int(x0 + 82.2214 - 15), ly, int(z), QStringLiteral(" 20"), false);
        high->drawText(int(x0 + 104.4434 - 15), ly, int(z), QStringLiteral(" 40"), false);
    }
    m_gl->glLineWidth(4);
    m_gl->glColor4d(1, 0, 0, 1);
    const int n = smeterBarLength(level);
    if (n > 0) {
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(x0, yM - 5, z);
        m_gl->glVertex3d(x0 + n, yM - 5, z);
        m_gl->glEnd();
    }
    m_gl->glLineWidth(1);
}

void PanBandScope::renderReceivers()
{
    const double yS = double(m_rulePos - m_axisHeight);
    // Adding m_ddsCurrent to a VFO frequency gives its offset from the centre, as the centre is
    // held negated.
    const double c = double(m_ddsCurrent);
    const bool meters = optionChecked("chbShowSmOnBS");
    for (int i = 0; i < receiverCount; ++i) {
        // Each receiver gets its own depths, so lower numbers lie in front. For receiver 0 the A
        // line is at -16, the B line at -16.05, and their filter areas at -17 and -17.1.
        const double z0 = -16.0 - 0.5 * i;
        BandScopeTransceiver& r = m_receivers[size_t(i)];
        if (!r.enabled)
            continue;
        const double xa = xOfOffset(double(r.freqA) + c);
        const int xA = int(xa);
        m_gl->glLineWidth(2);
        color(m_gl, r.color);
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(xa, 9, z0);
        m_gl->glVertex3d(xa, yS + 1, z0);
        m_gl->glEnd();
        color(m_gl, r.color3);
        rect(xOfOffset(double(r.freqA + r.filterLow) + c), 9, xOfOffset(double(r.freqA + r.filterHigh) + c), yS + 1,
             z0 - 1);
        double xb = 0;
        int xB = 0;
        if (r.subEnabled) {
            xb = xOfOffset(double(r.freqB) + c);
            xB = int(xb);
            color(m_gl, r.color2);
            m_gl->glBegin(GL_LINES);
            m_gl->glVertex3d(xb, 9, z0 - 0.05);
            m_gl->glVertex3d(xb, yS + 1, z0 - 0.05);
            m_gl->glEnd();
            color(m_gl, r.color3);
            // B has no filter edges of its own; it uses A's around its own frequency.
            rect(xOfOffset(double(r.freqB + r.filterLow) + c), 9, xOfOffset(double(r.freqB + r.filterHigh) + c),
                 yS + 1, z0 - 1.1);
        }
        m_gl->glLineWidth(1);
        TextGL2* rx = r.rxText.get();
        const double lRx = lineOf(rx), lBand = lineOf(m_bandText.get()), lHigh = lineOf(r.meterHighText.get());
        const QString textA = QStringLiteral("A: ") + QStringLiteral("%L3").arg(r.freqA / 10) + QStringLiteral(" Hz");
        const int wA = rx ? rx->getWidth(textA) : 0;
        const QString name = QStringLiteral("RX ") + QString::number(i + 1);
        // The labels and the S-meter start 5 px right of their VFO line; a
        // VFO left of the view shows none of them, as one right of it does,
        // instead of the tail end of its frequency.
        const bool shownA = xA + 5 >= 0;
        m_gl->glColor4d(1, 1, 1, 1);
        if (rx && shownA) {
            placeLabel(rx, Label::Receiver, xA + 5, int(1.5 * lRx + lBand), z0 + 0.01, name, false, rx->getWidth(name));
            placeLabel(rx, Label::Receiver, xA + 5, int(2.5 * lRx + lBand), z0 + 0.01, textA, true, wA);
        }
        const int yMA = int(2.5 * lRx + lBand + 7);
        if (meters && shownA)
            renderSmeter(r.meterText.get(), r.meterHighText.get(), xA + 5, yMA, r.smeterA, z0);
        if (r.subEnabled && xB + 5 >= 0) {
            const QString textB =
                QStringLiteral("B: ") + QStringLiteral("%L3").arg(r.freqB / 10) + QStringLiteral(" Hz");
            const int wB = rx ? rx->getWidth(textB) : 0;
            // True when the horizontal extents of the two frequency labels touch. With A at 100
            // and B at 180, both 120 wide, 225 reaches 185 and 305 reaches 105, so they collide;
            // with B at 300 they do not. Labels of A that are not shown cannot collide.
            const bool overlap = shownA && xA + 5 + wA >= xB + 5 && xB + 5 + wB >= xA + 5;
            double base, next;
            // Without a collision B's labels share the rows of A's; with one they move below A's
            // S-meter. For lines of 17, 17 and 13 px, q is 25 or 87, so B's name ends at 42, level
            // with A's, or at 104.
            if (overlap) {
                base = 2.5 * lRx + int(lRx) / 3 + lBand + 10;
                next = lHigh;
            } else {
                base = 0.5 * lRx;
                next = lBand;
            }
            const int q = int(base + next);
            m_gl->glColor4d(1, 1, 1, 1);
            if (rx) {
                placeLabel(rx, Label::Receiver, xB + 5, int(q + lRx), z0 + 0.015, name, false, rx->getWidth(name));
                placeLabel(rx, Label::Receiver, xB + 5, int(q + 2 * lRx), z0 + 0.015, textB, true, wB);
            }
            if (meters)
                renderSmeter(r.meterText.get(), r.meterHighText.get(), xB + 5, int(yMA + q - lRx - 7), r.smeterB, z0);
        }
        // Zero when there is no text object; a disabled receiver is skipped above and keeps its
        // earlier value.
        r.labelWidthA = wA;
    }
}

// Picks the levels that get a number. renderDbm draws ticks for more levels than these, as a tick
// fits where a number would be cut.
QList<int> PanBandScope::dbmLabelLevels() const
{
    QList<int> levels;
    const float offset = offsetInUse(), scale = scaleInUse();
    const int step = int(m_txActive ? m_dbmStepTx : m_dbmStep);
    const double yS = double(m_rulePos - m_axisHeight);
    const double l = lineOf(m_scaleText.get());
    // Levels are counted from -220, so step 20 gives -220, -200 and so on. A step of 0 is raised
    // to 1, or the loop would not end. renderDbm walks the same series, which keeps numbers and
    // ticks together.
    for (int level = -220; level <= 199; level += std::max(step, 1)) {
        if (level < -offset || level > scale)
            continue;
        const double y = levelToY(float(level));
        // The number is centred on its level: it needs half a line free above the axis strip, and
        // its bottom must lie more than 22 px below the top edge. With a line of 16 and yS = 500,
        // y has to be above 14 and at most 492.
        if (y <= yS - 0.5 * l && int(l) / 2 + y - 12 > 10)
            levels << level;
    }
    return levels;
}

void PanBandScope::renderDbm()
{
    const float offset = offsetInUse(), scale = scaleInUse();
    const int step = int(m_txActive ? m_dbmStepTx : m_dbmStep);
    const double yS = double(m_rulePos - m_axisHeight);
    m_gl->glLineWidth(1);
    m_gl->glBegin(GL_LINES);
    for (int level = -220; level <= 199; level += std::max(step, 1)) {
        if (level < -offset || level > scale)
            continue;
        const double y = levelToY(float(level));
        // A short opaque tick inside the strip, then a line across the view with the grid colour's
        // own alpha.
        colorRgb(m_gl, m_gridColor, 1.0);
        m_gl->glVertex3d(m_dbmScaleWidth - 10, y, kZDbm);
        m_gl->glVertex3d(m_dbmScaleWidth - 3, y, kZDbm);
        color(m_gl, m_gridColor);
        m_gl->glVertex3d(m_dbmScaleWidth, y, kZDbm);
        m_gl->glVertex3d(m_viewWidth, y, kZDbm);
    }
    m_gl->glEnd();
    m_gl->glColor4d(1, 1, 1, m_cursorAlpha);
    // Has the same depth as the ticks drawn before it, and the default depth test passes only what
    // is nearer, so the ticks stay on top. Though translucent it writes depth, which keeps the
    // grid lines drawn later from showing through the strip.
    rect(0, 10, m_dbmScaleWidth, yS, kZDbm);
    if (!m_scaleText)
        return;
    const double l = lineOf(m_scaleText.get());
    m_gl->glColor4d(1, 1, 1, 1);
    for (int level : dbmLabelLevels()) {
        const QString text = QString::number(level);
        const int w = m_scaleText->getWidth(text);
        // Right-aligned 12 px from the strip's edge, the margin allowed for in setBigFontMode.
        placeLabel(m_scaleText.get(), Label::Dbm, m_dbmScaleWidth - w - 12, int(levelToY(float(level)) + int(l) / 2),
                   kZRule, text, false, w);
    }
}

void PanBandScope::renderRule()
{
    const double yS = double(m_rulePos - m_axisHeight);
    m_gl->glBegin(GL_QUADS);
    colorRgb(m_gl, m_ruleColor, 1.0);
    m_gl->glVertex3d(0, yS, kZRule);
    m_gl->glVertex3d(m_viewWidth, yS, kZRule);
    colorRgb(m_gl, m_ruleColor2, 1.0);
    m_gl->glVertex3d(m_viewWidth, double(m_rulePos), kZRule);
    m_gl->glVertex3d(0, double(m_rulePos), kZRule);
    m_gl->glEnd();
    m_gl->glColor4d(0, 0, 0, 0.8);
    // A dark band along the top edge, which explains why the lines and strips of the other layers
    // start at 9 or 10.
    rect(0, 0, m_viewWidth, 10, kZRule);
    const qint64 half = (m_span * 7 / m_viewWidth) * (m_bigFontMode ? 2 : 1);
    const double unzoomed = double(m_viewWidth) / double(m_span);
    const double xl = m_viewWidth / 2.0 + double(m_zoomPos - half) * unzoomed;
    const double xr = m_viewWidth / 2.0 + double(m_zoomPos + half) * unzoomed;
    if (m_zoomCursorTexture) {
        m_gl->glEnable(GL_TEXTURE_2D);
        m_zoomCursorTexture->bind();
        m_gl->glColor4d(1, 1, 1, 1);
        m_gl->glBegin(GL_QUADS);
        m_gl->glTexCoord2d(0, 1);
        m_gl->glVertex3d(xl, yS + 1, kZMarker);
        m_gl->glTexCoord2d(1, 1);
        m_gl->glVertex3d(xr, yS + 1, kZMarker);
        m_gl->glTexCoord2d(1, 0);
        m_gl->glVertex3d(xr, double(m_rulePos) - 2, kZMarker);
        m_gl->glTexCoord2d(0, 0);
        m_gl->glVertex3d(xl, double(m_rulePos) - 2, kZMarker);
        m_gl->glEnd();
        m_zoomCursorTexture->release();
        m_gl->glDisable(GL_TEXTURE_2D);
    }
    // In these two drag modes a guide line marks the zoom position above and below the axis strip,
    // leaving out the strip itself.
    if (m_dragMode == 57 || m_dragMode == 16) {
        const double x = m_viewWidth / 2.0 + double(m_zoomPos) * unzoomed;
        m_gl->glColor4d(1, 1, 1, 0.4);
        m_gl->glLineWidth(1);
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(x, 11, kZRule);
        m_gl->glVertex3d(x, yS, kZRule);
        m_gl->glVertex3d(x, double(m_rulePos), kZRule);
        m_gl->glVertex3d(x, m_viewHeight, kZRule);
        m_gl->glEnd();
    }
}

void PanBandScope::renderGrid()
{
    // A step of 0 would divide by zero in the next lines.
    const qint64 g = std::max<qint64>(m_gridStep, 1);
    const qint64 c = -m_ddsCurrent;
    // The multiple of the step next to the centre, so labels fall on round values: centre
    // 141234567 with step 25000 gives 141225000.
    const qint64 m0 = c - (c % g);
    const double yS = double(m_rulePos - m_axisHeight);
    m_gl->glPointSize(4);
    m_gl->glEnable(GL_POINT_SMOOTH);
    m_gl->glLineWidth(1);
    const int labelY = int(yS) + gridLabelDrop(g);
    auto label = [&](qint64 f) {
        const qint64 hz = f / 10;
        QString text;
        // Steps under 10000, or 1 kHz, show whole hertz. Step 25000 is 2.5 kHz, which three
        // decimals of a megahertz cannot hold, so it shows grouped hertz without the last two
        // zeros. Other steps show megahertz: 14120000 Hz becomes 14.120.
        if (g < 10000) {
            text = QStringLiteral("%L3").arg(hz);
        } else if (g == 25000) {
            text = QStringLiteral("%L3").arg(hz);
            text.chop(2);
        } else {
            text = QStringLiteral("%1").arg(double(hz) * 1e-6, 0, 'f', 3);
        }
        return text.replace(QChar(0xFFA0), QLatin1Char('.'));
    };
    auto line = [&](qint64 f, double x) {
        color(m_gl, m_gridColor);
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(x, 10, kZGrid);
        m_gl->glVertex3d(x, yS, kZGrid);
        m_gl->glEnd();
        colorRgb(m_gl, m_gridColor, 1.0);
        m_gl->glBegin(GL_POINTS);
        m_gl->glVertex3d(x, yS + 4, kZTop);
        m_gl->glEnd();
        if (m_scaleText) {
            const QString text = label(f);
            const int w = m_scaleText->getWidth(text);
            m_gl->glColor4d(1, 1, 1, 1);
            placeLabel(m_scaleText.get(), Label::Grid, int(x - std::floor(w / 2.0) + 1), labelY, kZTop, text, true, w);
        }
    };
    // Walks outwards from the centre, one line to each side per turn. The count is only an upper
    // bound; the tests inside normally end the walk.
    for (qint64 k = 0; k < 100000; ++k) {
        const qint64 fr = m0 + k * g, fl = m0 - k * g;
        // Whole pixel columns keep the lines from wavering between two columns.
        const double xR = std::floor(xOfOffset(double(fr - c))), xL = std::floor(xOfOffset(double(fl - c)));
        if (xR > m_viewWidth && xL < 0)
            break;
        // When zoomed in away from the centre, both lines can lie off the same side at first. The
        // walk must go on until one of them enters the view.
        if ((xR < 0 && xL < 0) || (xR > m_viewWidth && xL > m_viewWidth))
            continue;
        if (xR < m_viewWidth)
            line(fr, xR);
        // At k = 0 both sides are the same line, so it is drawn only once.
        if (k >= 1 && xL > 0)
            line(fl, xL);
        const qint64 nl = fl - g - c - m_zoomPos, nr = fr + g - c - m_zoomPos;
        if (nl <= -m_span / 2 && double(nr) >= 1.2 * double(m_span))
            break;
    }
    m_gl->glDisable(GL_POINT_SMOOTH);
}

// Runs for every frame with the pointer inside, so an unchanged kind returns at once. Kind 100
// stands for the zoom picture, with its hot spot at 12, 10; other values are Qt cursor shapes.
void PanBandScope::setWidgetCursor(int kind)
{
    if (kind == m_lastCursor)
        return;
    m_lastCursor = kind;
    if (kind == 100) {
        QPixmap pm(QStringLiteral(":resource/Panorama/zoomScaleCursor.png"));
        setCursor(QCursor(pm, 12, 10));
    } else {
        setCursor(QCursor(Qt::CursorShape(kind)));
    }
}

void PanBandScope::renderCursor()
{
    // During a drag the object first pressed stays in charge, even when the pointer leaves it.
    const int active = m_dragMode != 0 ? m_pressedObject : m_objectUnderCursor;
    const int mx = m_mousePos.x(), my = m_mousePos.y();
    switch (active) {
    case Axis:
        setWidgetCursor(m_dragMode == 15 || m_dragMode == 17 ? Qt::ClosedHandCursor
                        : m_dragMode == 16                   ? 100
                                                             : Qt::OpenHandCursor);
        return;
    case DbmStrip:
        setWidgetCursor(m_dragMode == 18 || m_dragMode == 19 ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        return;
    case ZoomMarker: {
        setWidgetCursor(Qt::PointingHandCursor);
        if (!m_infoText)
            return;
        const QString hint = QStringLiteral("Zoom position");
        const int w = m_infoText->getWidth(hint);
        // Centres the hint on the marker and keeps it inside the view. The inner max is needed
        // because clamp demands an upper bound no lower than the lower one, which a hint wider
        // than the view would break.
        const int x = std::clamp(int((m_span / 2 + m_zoomPos) * m_viewWidth / m_span) - w / 2, 0,
                                 std::max(0, m_viewWidth - w));
        m_gl->glColor4d(1, 1, 1, 1);
        m_infoText->drawText(x, int(m_rulePos + 2 * lineOf(m_infoText.get()) + 4), int(kZTop), hint, false);
        return;
    }
    case Spectrum:
    case Waterfall:
        break;
    default:
        setWidgetCursor(Qt::ArrowCursor);
        return;
    }
    // The system pointer is hidden because the cross drawn below takes its place.
    setWidgetCursor(Qt::BlankCursor);
    int vfos = 0;
    for (const BandScopeTransceiver& r : m_receivers)
        vfos += r.enabled ? 1 + (r.subEnabled ? 1 : 0) : 0;
    // The colour is a member and is left at alpha 90 by the guide lines further down, so it has to
    // be made opaque again for the cross in each frame.
    m_cursorColor.setAlpha(255);
    // With two or more VFOs the cross takes the colour of the one a click would tune. Even numbers
    // mean A and odd ones B, and half the number plus one is the receiver: 3 is RX 2 B.
    if (vfos >= 2)
        color(m_gl, m_currentReceiver % 2 ? m_receivers[0].color2 : m_receivers[0].color);
    else
        color(m_gl, m_cursorColor);
    m_gl->glBegin(GL_LINES);
    m_gl->glVertex3d(mx - 15, my, kZTop);
    m_gl->glVertex3d(mx + 15, my, kZTop);
    m_gl->glVertex3d(mx, my - 15, kZTop);
    m_gl->glVertex3d(mx, my + 15, kZTop);
    m_gl->glEnd();
    m_cursorColor.setAlpha(90);
    color(m_gl, m_cursorColor);
    m_gl->glBegin(GL_LINES);
    // Mode 1 draws both guide lines, 2 only the horizontal and 3 only the vertical; other values
    // draw none.
    if (m_cursorMode == 1 || m_cursorMode == 2) {
        m_gl->glVertex3d(0, my, kZTop);
        m_gl->glVertex3d(m_viewWidth, my, kZTop);
    }
    if (m_cursorMode == 1 || m_cursorMode == 3) {
        m_gl->glVertex3d(mx, 0, kZTop);
        m_gl->glVertex3d(mx, m_viewHeight, kZTop);
    }
    m_gl->glEnd();
    if (!optionChecked("chbShowCursorInfo") || !m_infoText)
        return;
    const double l = lineOf(m_infoText.get());
    const qint64 xz = m_viewWidth / 2 + m_zoomPos * m_viewWidth / m_span;
    // The reverse of xOfOffset. With width 1000, span 2000, zoom position 200 and zoom 4, the
    // marker is at 600, and pointer 800 gives 200 + 200 * 2 / 4 = 300. A change to one mapping has
    // to be made in the other too.
    const qint64 f = -m_ddsCurrent + m_zoomPos +
                     qint64(std::floor(double(mx - xz) * double(m_span) / m_viewWidth / m_zoomResidual));
    const QString freq =
        QStringLiteral("VFO: ") + TarvConverter::freqToStr(double(f / 10), false, false) + QStringLiteral(" Hz");
    QString level;
    if (m_pressedObject == Spectrum) {
        const double yS = double(m_rulePos - m_axisHeight);
        // The reverse of the level mapping: the top of the axis strip reads minus the offset, and
        // the top edge scale minus offset.
        const double dbm = (1.0 - my / yS) * scaleInUse() - offsetInUse();
        level = QStringLiteral("%1").arg(dbm, 0, 'f', 1) + QStringLiteral(" dBm");
    }
    const QString tune = QStringLiteral("CLICK TUNE RX ") + QString::number(m_currentReceiver / 2 + 1) +
                         (m_currentReceiver % 2 ? QStringLiteral("B") : QStringLiteral("A"));
    m_gl->glColor4d(1, 1, 1, 1);
    // The texts stand to the right of the pointer while the frequency fits there with 10 px to
    // spare, and otherwise flip to the left, each shifted by its own width.
    if (mx + m_infoText->getWidth(freq) + 10 < m_viewWidth) {
        m_infoText->drawText(mx + 5, int(my - l - 5), int(kZTop), tune, false);
        m_infoText->drawText(mx + 5, my - 5, int(kZTop), freq, false);
        if (!level.isEmpty())
            m_infoText->drawText(mx + 5, int(my + l + 5), int(kZTop), level, false);
    } else {
        m_infoText->drawText(mx - m_infoText->getWidth(tune) - 5, int(my - l - 5), int(kZTop), tune, false);
        m_infoText->drawText(mx - m_infoText->getWidth(freq) - 5, my - 5, int(kZTop), freq, false);
        if (!level.isEmpty())
            m_infoText->drawText(mx + 5 - m_infoText->getWidth(level + QStringLiteral("  ")), int(my + l + 5),
                                 int(kZTop), level, false);
    }
}

// Fills a canvas of at least 1 x 1 with the picture, scaled to cover it and centred, so the excess
// is cropped evenly. A null picture gives an empty transparent canvas.
QImage PanBandScope::transformImage(int w, int h, const QImage& image) const
{
    QImage canvas(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (image.isNull())
        return canvas;
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize scaled = image.size().scaled(canvas.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRect(QPoint((canvas.width() - scaled.width()) / 2, (canvas.height() - scaled.height()) / 2), scaled),
                image);
    return canvas;
}

void PanBandScope::setBacground(const QImage& image)
{
    if (m_glReady) {
        makeCurrent();
        // The old texture has to go first, since makeTextureFromImage overwrites the name without
        // freeing it.
        if (m_backgroundTexture) {
            m_gl->glDeleteTextures(1, &m_backgroundTexture);
            m_backgroundTexture = 0;
            --g_viewTextures;
        }
        m_backgroundImage = QtGui::convertToGLFormat(transformImage(image.width(), image.height(), image));
        makeTextureFromImage(m_backgroundTexture, m_backgroundImage);
        doneCurrent();
    } else {
        // Without a context the picture is only kept, not yet in GL format; initializeGL converts
        // and uploads it.
        m_backgroundImage = transformImage(image.width(), image.height(), image);
    }
    m_dirty = true;
}

// Colours a level by its height above the bottom of the receive scale: black through blue, then
// green and yellow to red.
QColor PanBandScope::levelToRgb(float level) const
{
    const float v = std::min(std::max(level, -200.0f), 50.0f);
    // The range is at least 30 dB, which also rules out a division by zero. In transmit it is the
    // top of the transmit scale, measured from the bottom of the receive scale.
    const float top = m_txActive ? std::max(m_dbmScaleTx - m_dbmOffsetTx + m_dbmOffset, 30.0f)
                                 : std::max(m_dbmScale, 30.0f);
    const float e = std::min(std::max(v + m_dbmOffset, 0.0f), top);
    // Spreads the range over 370 steps: 70 from black to full blue, 240 through the hues, and the
    // last 60 all red. With offset 140 and scale 120, -80 dBm gives e = 60 and f = 185, so the hue
    // is 240 - 115 = 125, a green.
    const float f = 370.0f * e / top;
    QColor c;
    if (f < 70.0f)
        c.setHsv(240, 255, std::min(255, int(f * 255.0f / 70.0f)), 255);
    else
        c.setHsv(f - 70.0f >= 240.0f ? 0 : std::clamp(int(240.0f - (f - 70.0f)), 0, 360), 255, 255, 255);
    return c;
}
