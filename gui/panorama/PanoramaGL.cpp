// The panorama's OpenGL frame: context set-up, text sets, the waterfall ring
// of textures, the frame routine with picking, and the three bottom layers
// (background, waterfall, spectrum). Fixed-function OpenGL 1.5 throughout.
#include "Panorama.h"

#include "DbmToRgb.h"
#include "FontManager.h"
#include "GLViewCheck.h"
#include "OGLText2.h"
#include "PickScene.h"
#include "TextGL2.h"
#include "ui_PanoramaOptions.h"

#include <QElapsedTimer>
#include <QShowEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions_1_5>
#include <QOpenGLTexture>
#include <QScreen>

#include <algorithm>
#include <cmath>

// The pictures are compiled into a static library: register them by name.
static void registerPanoramaPictures()
{
    // The function-local static runs the registration once, however many panoramas set up a
    // context. Q_INIT_RESOURCE must not be expanded inside a namespace, which is why this function
    // stands outside the anonymous one below.
    static const bool done = [] {
        Q_INIT_RESOURCE(panorama_view);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// A bank is a row of up to 16 tiles side by side, so the waterfall holds at most 16 * 512 = 8192
// points per line. Two banks give it 1024 lines of history.
constexpr int tileSize = 512;
constexpr int tileBytes = tileSize * tileSize * 3;
constexpr int tilesPerBank = 16;

// Waterfall tiles and pictures of every panorama alive, for the teardown checks.
int g_panoramaTextures = 0;

// QImage stores its top row first while texture coordinate 0 is the bottom, so the picture is
// flipped here and coordinate 1 means its top edge in the drawing code. The caller owns the result
// and must give it back through freeTexture, or the live count stays too high. A current context
// is required.
QOpenGLTexture* makeTexture(const QImage& picture)
{
    auto* t = new QOpenGLTexture(picture.mirrored(), QOpenGLTexture::DontGenerateMipMaps);
    t->setMinificationFilter(QOpenGLTexture::Linear);
    t->setMagnificationFilter(QOpenGLTexture::Linear);
    t->setWrapMode(QOpenGLTexture::ClampToEdge);
    ++g_panoramaTextures;
    return t;
}

// Takes the pointer by reference and nulls it, so a second call does nothing and the count goes
// down once per texture. The context must be current, as the destructor deletes the OpenGL name.
void freeTexture(QOpenGLTexture*& t)
{
    if (!t)
        return;
    delete t;
    t = nullptr;
    --g_panoramaTextures;
}

} // namespace

// Both deleters are defined here because delete needs the complete text types, which this file
// includes.
void Panorama::GLTextDeleter::operator()(TextGL2* t) const
{
    delete t;
}

void Panorama::GLTextDeleter::operator()(OGLText2* t) const
{
    delete t;
}

// The counter is shared by the whole process, so the sum covers every panorama and text object
// alive, not just this one.
int Panorama::liveTextures()
{
    return g_panoramaTextures + TextGL2::liveTextures() + OGLText2::liveTextures();
}

// Reception and transmission keep separate zoom positions and scales. Layers that must line up
// horizontally have to read both through these two accessors; mixing in m_zoomPos directly would
// shift one against the other while transmitting.
std::int64_t Panorama::zoomPosView() const
{
    return m_txEnabled ? m_txZoomPos.value : m_zoomPos.value;
}

float Panorama::zoomScaleView() const
{
    return m_txEnabled ? m_txZoomScale.value : m_zoomScale.value;
}

// ---------------------------------------------------------------- set-up

void Panorama::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    checkGL();
}

// The checker is made on first use and then reused. Timers are woken only on the change from
// missing to present, so repeated good checks do not restart them; a failed check stops the frame
// timer each time.
void Panorama::checkGL()
{
    if (!m_glCheck)
        m_glCheck = new GLViewCheck(this, tr("panorama"));
    const bool wasMissing = m_glMissing;
    m_glMissing = !m_glCheck->check();
    if (m_glMissing)
        m_frameTimer.stop();
    else if (wasMissing)
        wakeTimers();
}

// Runs for each new context, not just once per widget. The order matters: functions first, then
// the release of old objects, then textures and texts, and last the font choice and the resize
// that depend on the text metrics.
void Panorama::initializeGL()
{
    registerPanoramaPictures();
    initializeOpenGLFunctions();
    m_gl = context()->versionFunctions<QOpenGLFunctions_1_5>();
    if (m_gl)
        m_gl->initializeOpenGLFunctions();
    if (!m_gl) {
        qWarning("Panorama: the context has no OpenGL 1.5 functions");
        return;
    }
    releaseGL(); // a new context after a re-parent: the old names are gone with it
    m_gl = context()->versionFunctions<QOpenGLFunctions_1_5>();
    m_gl->initializeOpenGLFunctions();
    // A re-parent destroys this context: what was made in it (and the text
    // objects holding its functions) is freed while it is still current.
    disconnect(m_contextGone);
    // The connection to the previous context is dropped first, so one handler exists at a time.
    // After the release m_gl is null, which makes paintGL, numObject and updateSubWaterfall return
    // early until initializeGL runs again.
    m_contextGone = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseGL();
        doneCurrent();
        m_gl = nullptr;
    });

    // The layers are ordered by depth as well as by drawing order: picture at -50, its dimming at
    // -49, waterfall at -45, plain or gradient fill at -40, spectrum fill at -21, trace line at
    // -13. Values nearer to 0 lie in front.
    m_gl->glEnable(GL_DEPTH_TEST);
    m_gl->glEnable(GL_TEXTURE_2D);
    m_gl->glEnable(GL_NORMALIZE);
    m_gl->glShadeModel(GL_SMOOTH);
    m_gl->glEnable(GL_BLEND);
    m_gl->glEnable(GL_MULTISAMPLE);
    m_gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Fully transparent texels (the empty parts of glyph boxes) write no
    // depth, so text covers only where it is drawn.
    m_gl->glEnable(GL_ALPHA_TEST);
    m_gl->glAlphaFunc(GL_GREATER, 0.0f);
    m_gl->glClearColor(0, 0, 0, 1);

    // An image already chosen survives a change of context; the default background is taken only
    // when there is none.
    if (m_currentImage.isNull())
        m_currentImage = m_backgroundImage;
    if (!m_currentImage.isNull())
        m_backgroundTexture = makeTexture(m_currentImage);
    m_backgroundRebuild = false;
    const QImage zoomCursor(QStringLiteral(":resource/Panorama/zoomCursor.png"));
    if (!zoomCursor.isNull())
        m_zoomCursorTexture = makeTexture(zoomCursor);

    // The zeroed store is the first content of every tile, so an unfilled waterfall is black. The
    // sizes are upper limits for the drawing code: 9 floats per bin for vertices, of which
    // renderSpectrum uses at most 6, and 8 per bin for two RGBA colours.
    m_wfStore.assign(size_t(tileBytes), 0);
    m_wfRowBuffer.assign(size_t(maxLine) * 3, 0);
    m_vertexBuffer.assign(size_t(3 * 3 * maxLine), 0.0f);
    m_colourBuffer.assign(size_t(2 * 4 * maxLine), 0.0f);
    m_displayTrace.assign(size_t(maxLine), 0.0f);
    m_displayBin.assign(size_t(maxLine), 0);
    for (auto& bank : m_wfTextures) {
        for (unsigned& name : bank) {
            m_gl->glGenTextures(1, &name);
            m_gl->glBindTexture(GL_TEXTURE_2D, name);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // A tile row is 512 * 3 = 1536 bytes, a multiple of 4, so the default unpack alignment
            // fits. Another tile size or pixel format would need that checked again.
            m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tileSize, tileSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                               m_wfStore.data());
            m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            ++g_panoramaTextures;
        }
    }
    m_wfTexturesMade = true;
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glDisable(GL_TEXTURE_2D);
    // The next 30 row updates leave the converter's limits as they are; updateSubWaterfall counts
    // this down before it starts to set them.
    m_wfLimitsHold = 30;

    setFont(FontManager::instance()->getWindowFont(font()));
    m_gl->glColor4f(1, 1, 1, 1);
    initTexts();

    pickGridStep();
    updateDbmStep();
    dirty = true;
    m_wfSpeed = 0.9f;
    // Must be set before setBigFontMode, which otherwise only stores the flag and returns without
    // picking a text set or computing the label sizes. resizeGL comes after it because the default
    // divider position uses m_ruleHeight.
    m_textsReady = true;
    setBigFontMode(m_bigFontMode);
    resizeGL(width(), height());
}

// Frees every OpenGL object of the panorama; the context must be current.
void Panorama::releaseGL()
{
    freeTexture(m_backgroundTexture);
    freeTexture(m_zoomCursorTexture);
    // The names are deleted only if they were generated and the functions are at hand. Filling the
    // bank with 0 and clearing the flag make a repeated release harmless to the count.
    if (m_wfTexturesMade && m_gl) {
        for (auto& bank : m_wfTextures) {
            m_gl->glDeleteTextures(GLsizei(bank.size()), bank.data());
            g_panoramaTextures -= int(bank.size());
            bank.fill(0);
        }
    }
    m_wfTexturesMade = false;
    // The active pointer owns nothing and aliases the small or the big text, so it is cleared
    // before its target is destroyed. The texts go here, with the context current, because they
    // were built with this context's functions.
    for (TextRole& role : m_texts) {
        role.active = nullptr;
        role.small.reset();
        role.big.reset();
    }
    m_memText = nullptr;
    m_memTextSmall.reset();
    m_memTextBig.reset();
    m_textsReady = false;
}

// Builds a small and a big text for each role up front, so that a later change of font size only
// swaps pointers. The QFont variables are changed step by step between the init calls, so each
// call depends on the sizes and weights set above it; moving one changes its look.
void Panorama::initTexts()
{
    setFont(FontManager::instance()->getWindowFont(font()));
    for (TextRole& role : m_texts) {
        role.active = nullptr;
        role.small = std::unique_ptr<TextGL2, GLTextDeleter>(new TextGL2(m_gl));
        role.big = std::unique_ptr<TextGL2, GLTextDeleter>(new TextGL2(m_gl));
    }
    const QColor label(235, 245, 255);
    const QColor black(0, 0, 0);
    const QColor eibi(255, 167, 111);
    const QColor second(93, 214, 98);
    const QColor rx(150, 150, 150);
    const QColor tx(200, 0, 0);
    const QColor band(0, 216, 255);
    const QColor broadcast(0, 227, 11);
    const QColor sm1(14, 255, 126), sm1o(4, 81, 40);
    const QColor sm2(255, 0, 0), sm2o(100, 0, 0);

    // Small set.
    QFont scale = m_scaleFont;
    QFont second2 = scale;
    m_texts[ScaleText].small->init(scale, label, black);
    second2.setPixelSize(11);
    m_texts[CursorText].small->init(second2, label, black);
    m_texts[FilterAText].small->init(scale, Qt::white, black);
    m_texts[FilterBText].small->init(scale, Qt::white, black);
    scale.setPixelSize(10);
    m_texts[EiBiText].small->init(scale, eibi, black);
    m_texts[SecondDbmText].small->init(scale, second, black);
    second2.setWeight(75);
    m_texts[RxTagText].small->init(second2, rx, black);
    m_texts[TxTagText].small->init(second2, tx, black);
    second2.setPixelSize(9);
    m_texts[BandText].small->init(second2, band, black);
    m_texts[BroadcastText].small->init(second2, broadcast, black);
    // Takes the font as it stands at this point, 9 pixels and weight 75, before the next lines
    // shrink it for the S-meter texts.
    m_memTextSmall.reset(new OGLText2(m_gl, second2));
    second2.setPixelSize(8);
    second2.setWeight(50);
    m_texts[SmeterText1].small->init(second2, sm1, sm1o);
    m_texts[SmeterText2].small->init(second2, sm2, sm2o);
    // In the view's coordinates, as the texts are drawn (TextGL2).
    const double k = 1.35;
    // By now the scale font has been set to 10 pixels, so the dB column is measured with that
    // smaller font, while the line height comes from m_scaleFont unchanged. A height of 14 gives
    // int((14 + 5) * 1.35) = 25.
    const QFontMetrics small(scale);
    m_lineHeight = m_ruleHeight = int((QFontMetrics(m_scaleFont).height() + 5) * k);
    m_scaleWidth = int(small.horizontalAdvance(QStringLiteral("-200__-")) * k);

    // Big set.
    QFont big = m_scaleFont;
    big.setFamily(QStringLiteral("Roboto"));
    big.setPixelSize(20);
    big.setStyleStrategy(QFont::OpenGLCompatible);
    QFont bigSecond = big;
    m_texts[ScaleText].big->init(big, label, black);
    bigSecond.setPixelSize(24);
    m_texts[CursorText].big->init(bigSecond, label, black);
    m_texts[FilterAText].big->init(big, Qt::white, black);
    m_texts[FilterBText].big->init(big, Qt::white, black);
    m_texts[EiBiText].big->init(big, eibi, black);
    m_texts[SecondDbmText].big->init(big, second, black);
    bigSecond.setWeight(75);
    m_texts[RxTagText].big->init(bigSecond, rx, black);
    m_texts[TxTagText].big->init(bigSecond, tx, black);
    bigSecond.setPixelSize(21);
    m_texts[BandText].big->init(bigSecond, band, black);
    m_texts[BroadcastText].big->init(bigSecond, broadcast, black);
    bigSecond.setPixelSize(18);
    m_memTextBig.reset(new OGLText2(m_gl, bigSecond));
    bigSecond.setPixelSize(10);
    bigSecond.setWeight(50);
    m_texts[SmeterText1].big->init(bigSecond, sm1, sm1o);
    m_texts[SmeterText2].big->init(bigSecond, sm2, sm2o);

    // The small set is only a starting choice; setBigFontMode, called later in initializeGL,
    // selects the set that applies and replaces the sizes computed here.
    for (TextRole& role : m_texts)
        role.active = role.small.get();
    m_memText = m_memTextSmall.get();
    m_labelWidth = QFontMetrics(m_scaleFont).horizontalAdvance(QStringLiteral("  000 000 000  "));
    updateGeometry(); // leastHeight() follows the texts
}

// The request is stored even before the texts exist, and initializeGL applies it later. A screen
// with a pixel ratio of 2 or more forces the big set without changing m_bigFontMode, so moving
// back to an ordinary screen restores what was asked for.
void Panorama::setBigFontMode(bool big)
{
    m_bigFontMode = big;
    if (!m_textsReady)
        return;
    const bool useBig = big || m_highDensity;
    QFont f = font();
    if (useBig) {
        f.setFamily(QStringLiteral("Roboto"));
        f.setPixelSize(20);
        f.setStyleStrategy(QFont::OpenGLCompatible);
    } else {
        f.setFamily(QStringLiteral("Tahoma"));
        f.setPixelSize(12);
        f.setStyleStrategy(QFont::PreferQuality);
    }
    m_scaleFont = f;
    // Both sets stay alive; only the non-owning pointers move, so no OpenGL object is made here
    // and no current context is needed for the swap.
    for (TextRole& role : m_texts)
        role.active = useBig ? role.big.get() : role.small.get();
    m_memText = useBig ? m_memTextBig.get() : m_memTextSmall.get();
    const QFontMetrics metrics(f);
    m_labelWidth = metrics.horizontalAdvance(QStringLiteral("  000 000 000  "));
    m_gridLabelWidth = m_labelWidth;
    // In the view's coordinates, as the texts are drawn (TextGL2).
    const double k = 1.35;
    m_lineHeight = m_ruleHeight = int((metrics.height() + 7) * k);
    updateGeometry(); // leastHeight() follows the texts
    m_scaleWidth = int(metrics.horizontalAdvance(QStringLiteral("-200__-")) * k);
    // The steps are worked out again last, once the new label widths and line heights are in
    // place.
    updateDbmStep();
    pickGridStep();
    updateWfStep();
    dirty = true;
}

void Panorama::setBigMode()
{
    m_bigMode = true;
    setBigFontMode(true);
    pickGridStep();
    dirty = true;
    updateDbmStep();
}

void Panorama::setLittleMode()
{
    m_bigMode = false;
    setBigFontMode(false);
}

void Panorama::resizeGL(int w, int h)
{
    m_viewWidth = std::max(w, 1);
    m_viewHeight = std::max(h, 1);
    // The waterfall's row height grows with the view between two limits. At 1080 the formula gives
    // 1.08 and is raised to 1.1, at 1440 it gives 1.64, and from about 1554 upwards it stays at
    // 1.82.
    m_wfRowHeight = std::clamp(float(h) * 0.00156f - 0.6033f, 1.1f, 1.82f);
    if (m_gl) {
        m_gl->glViewport(0, 0, w, h);
        m_gl->glMatrixMode(GL_PROJECTION);
        m_gl->glLoadIdentity();
        // Near 0 and far 100 make depths from 0 to -100 visible. Each layer works in -1..1
        // coordinates and scales to pixels or levels on its own.
        m_gl->glOrtho(-1, 1, -1, 1, 0, 100);
        m_gl->glMatrixMode(GL_MODELVIEW);
    }
    if (m_ruleFromDefault && m_mouseMode == 0) {
        // The default divider keeps 400 rows of spectrum in a tall view; in a
        // view too short for that beside a waterfall of a third of its height
        // it would hide the waterfall, so there it goes to the middle.
        std::int64_t rule = std::max<std::int64_t>(400, m_viewHeight / 2);
        // A view of 800 starts with 400 and keeps it, as 400 is below 533. A view of 500 also
        // starts with 400, but that exceeds 333, so the rule moves to 250.
        if (rule > std::int64_t(m_viewHeight) * 2 / 3)
            rule = m_viewHeight / 2;
        // In a short view the spectrum keeps its least height, the
        // waterfall what is left below the rule.
        const std::int64_t least = std::min<std::int64_t>(leastSpectrum() + m_ruleHeight, m_viewHeight - leastWaterfall);
        rule = std::max(rule, least);
        // The lower bound leaves at least 10 pixels above the ruler strip, even where the earlier
        // limits came out smaller or negative in a very low view.
        m_rulePos.set(std::max<std::int64_t>(rule, m_ruleHeight + 10));
    }
    // Only the shown value is capped at the view height. Base and delta keep the chosen position,
    // so a divider pushed up by a shrinking window returns when the window grows.
    m_rulePos.value = std::min<std::int64_t>(m_viewHeight, m_rulePos.base + m_rulePos.delta);
    pickGridStep();
    dirty = true;
    updateDbmStep();
    update();
}

// Has to run with the context current, which is why a changed picture is only flagged by
// m_backgroundRebuild and replaced inside paintGL. With a null image the old texture is freed and
// none takes its place.
void Panorama::updateBackgroundImage()
{
    freeTexture(m_backgroundTexture);
    if (!m_currentImage.isNull())
        m_backgroundTexture = makeTexture(m_currentImage);
    m_backgroundRebuild = false;
}

// ---------------------------------------------------------------- frame

void Panorama::paintGL()
{
    if (!m_gl)
        return;
    ++m_framesPainted;
    QElapsedTimer clock;
    QElapsedTimer total;
    // Ends a timed step: waits for the rasteriser, stores the time, restarts.
    auto mark = [&](double& slot) {
        // Without timing the lambda costs nothing; with it, glFinish stalls the pipeline at every
        // step, so the frame itself becomes slower while it is measured.
        if (!m_frameTiming)
            return;
        m_gl->glFinish();
        slot = double(clock.nsecsElapsed()) * 1e-6;
        clock.restart();
    };
    if (m_frameTiming)
        clock.start();
    // No screen is found when the corner of the view lies outside all of them, so the primary one
    // stands in, and the ratio never falls below 1.
    const QScreen* screen = QGuiApplication::screenAt(mapToGlobal(QPoint(1, 1)));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const double s = std::max(screen ? screen->devicePixelRatio() : 1.0, 1.0);
    // The check precedes picking and drawing so that both use the same text sizes within a frame.
    // Fonts are switched only when the ratio crosses 2, so a move from 1 to 1.5 changes nothing.
    if ((s >= 2.0) != m_highDensity) {
        m_highDensity = s >= 2.0;
        setBigFontMode(m_bigFontMode);
    }
    // The selection pass draws every pickable object again; with the
    // pointer outside the view nothing is under it (as the leave event set),
    // so the pass is left out there.
    m_hoverObject = m_mouseInside ? int(numObject(m_mousePos, float(s))) : 0;
    mark(m_frameTimes.pick);

    m_gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_gl->glMatrixMode(GL_MODELVIEW);
    m_gl->glLoadIdentity();
    m_gl->glColor4f(1, 1, 1, 1);
    m_gl->glDisable(GL_TEXTURE_2D);
    // With m_wfStop set, the waterfall stands still during transmission: no row is uploaded or
    // converted, but the existing tiles are still drawn below.
    if (!(m_wfStop && m_txEnabled))
        updateSubWaterfall();
    mark(m_frameTimes.waterfall);
    // Started after picking and the row upload, so the layers figure covers drawing alone.
    if (m_frameTiming)
        total.start();
    m_wfFramePainted = true;
    m_gl->glColor4f(1, 1, 1, 1);
    if (m_backgroundRebuild)
        updateBackgroundImage();

    // Painted from back to front, because blending mixes each translucent layer with the pixels
    // already there. Depth alone would not give the right colours if the order were changed.
    renderBacground();
    mark(m_frameTimes.background);
    renderWaterfall();
    mark(m_frameTimes.waterfallTiles);
    m_gl->glColor4f(1, 1, 1, 1);
    renderSpectrum();
    mark(m_frameTimes.spectrum);
    renderBandList();
    if (m_eibiEnabled)
        renderEiBi();
    if (m_ui && m_ui->chbShowStationsfromMem->isChecked())
        renderMemList();
    // Without the options form the notch filters are shown, while the memory list and the spots
    // are left out. With it, disabled filters are hidden only if the box asks for that.
    if (m_notchFiltersOn || !(m_ui && m_ui->chbHideDisabledNF->isChecked()))
        renderNotchFilters();
    // A channel left out this frame keeps no label block (nor its tag's
    // picking object).
    m_labelBlocks[0] = LabelBlock();
    m_labelBlocks[1] = LabelBlock();
    // While transmitting, a channel is drawn only if it is marked as the transmitting one; in
    // reception both are.
    if (!m_txEnabled || m_filterB.isTx)
        renderFilterB();
    if (!m_txEnabled || m_filterA.isTx)
        renderFilterA();
    mark(m_frameTimes.overlays);
    renderDbm();
    renderRule();
    renderGrid();
    mark(m_frameTimes.scales);
    if (m_ui && m_ui->chbShowSpots->isChecked()) {
        renderTciSpots();
    } else {
        // Hidden labels can be neither pointed at nor pressed.
        m_spotRects.clear();
        m_hoveredSpot = Station();
    }
    // Cleared on every frame, so a hidden cursor leaves no old frequency or level text behind.
    m_cursorFreqText.clear();
    m_cursorLevelText.clear();
    if (m_mouseInside && m_cursorShown)
        renderCursor();
    m_gl->glFlush();
    mark(m_frameTimes.top);
    if (m_frameTiming)
        m_frameTimes.layers = double(total.nsecsElapsed()) * 1e-6;
}

// Finds the object under the pointer by running renderObjects into a PickScene instead of the
// screen. A result of 0 means nothing was hit, so 0 cannot serve as the number of a pickable
// object.
long Panorama::numObject(const QPoint& p, float ratio)
{
    if (!m_gl)
        return 0;
    const float s = std::max(ratio, 1.0f);
    const float x = float(p.x()) * s;
    const int y = int(float(p.y()) * s);
    GLint viewport[4];
    // Window coordinates count from the bottom, mouse coordinates from the top. With a ratio of 2
    // and a viewport 1200 high, the point (100, 50) becomes x = 200 and y = 1200 - 100 = 1100.
    m_gl->glGetIntegerv(GL_VIEWPORT, viewport);
    // The box a pick matrix of 3 x 3 pixels would select, in window pixels.
    PickScene scene(viewport, double(int(x)), double(viewport[3] - y), 3, 3);
    renderObjects(scene);
    return scene.hasHit() ? long(scene.firstHit()) : 0;
}

// Uploads the row converted by the previous call, then converts the current line for the next one,
// so the waterfall runs one update behind. The first upload is the black row from initializeGL.
void Panorama::updateSubWaterfall()
{
    if (m_waterfallHold || !m_gl || !m_wfTexturesMade)
        return;
    // Only whole tiles count: a line of 4096 points fills 8, one shorter than 512 fills none, and
    // anything past 8192 is cut off.
    const int tiles = std::min(m_lineLength / tileSize, tilesPerBank);
    const int r = std::clamp(m_wfRow, 0, 1023);
    m_gl->glEnable(GL_TEXTURE_2D);
    m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The ring index 0..1023 selects bank and row: 700 is row 188 of bank 1. Only that single row
    // of each tile is sent, not the whole texture.
    const auto& bank = m_wfTextures[r > 511 ? 1 : 0];
    for (int i = 0; i < tiles; ++i) {
        m_gl->glBindTexture(GL_TEXTURE_2D, bank[size_t(i)]);
        m_gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, r % tileSize, tileSize, 1, GL_RGB, GL_UNSIGNED_BYTE,
                              m_wfRowBuffer.data() + size_t(i) * tileSize * 3);
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glDisable(GL_TEXTURE_2D);

    // Releases the converter on every way out of the function. Mode, colour, limits and the reads
    // below form one locked section, so they all belong to the same state.
    struct Unlock
    {
        DbmToRgb* c;
        ~Unlock() { c->unlock(); }
    };
    m_wfConverter->lock();
    const Unlock unlock{m_wfConverter};
    m_wfConverter->setMode(DbmToRgb::Mode(m_wfDrawMode));
    m_wfConverter->setMonochromeColor(m_wfMonochromeColor);
    float lower = 0.0f;
    float upper = 0.0f;
    if (m_wfLevelMode == 1 && !m_txEnabled) {
        const float x = -m_wfAutoTop + float(m_wfOffsetTop) + 7.0f;
        const float y = -m_wfAutoBottom + float(m_wfOffsetBottom) + 7.0f;
        // The upper limit is kept at least 15 above the bottom estimate. With automatic values 100
        // and 105 and no offsets, x is -93 and y is -98, only 5 apart, so the upper limit becomes
        // -83. The lower limit comes from the noise level, not from y.
        upper = x - y < 15.0f ? y + 15.0f : x;
        lower = m_noiseLevel + float(m_wfOffsetBottom) - 2.0f;
    } else {
        // Here the colours follow the receive dB scale of the spectrum: an offset of 130 and a
        // scale of 100 give -130 to -30. The 6 added below raises the dark end to -124.
        lower = -m_dbmOffset.value;
        upper = m_dbmScale.value - m_dbmOffset.value;
    }
    if (m_wfLimitsHold > 0)
        --m_wfLimitsHold;
    else
        m_wfConverter->setLimits(lower + 6.0f, upper);
    unsigned char* out = m_wfRowBuffer.data();
    for (int t = 0; t < tiles; ++t) {
        for (int j = 0; j < tileSize; ++j) {
            const QRgb c = m_wfConverter->readRgb(tileSize * t + j);
            // Tiles lie one after another in the buffer, each 1536 bytes, matching the upload
            // above. Point 1034 is pixel 10 of tile 2 and starts at byte 2 * 1536 + 30 = 3102.
            unsigned char* px = out + size_t(t) * tileSize * 3 + size_t(j) * 3;
            px[0] = static_cast<unsigned char>(qRed(c));
            px[1] = static_cast<unsigned char>(qGreen(c));
            px[2] = static_cast<unsigned char>(qBlue(c));
        }
    }
}

// ---------------------------------------------------------------- bottom layers

void Panorama::renderBacground()
{
    const int W = m_viewWidth;
    const int H = m_viewHeight;
    const int bottom = int(m_rulePos.value) - m_ruleHeight;
    m_gl->glPushMatrix();
    m_gl->glTranslatef(0, 1, 0);
    // After this, y counts view pixels down from the top edge while x stays in -1..1. The fill
    // ends at the upper edge of the ruler strip, so it does not cover the waterfall although it
    // lies in front of it.
    m_gl->glScalef(1, -2.0f / float(H), 1);
    if (m_backgroundType == 0 || m_backgroundType == 1) {
        const bool gradient = m_backgroundType == 1;
        const QColor top = gradient ? m_gradientTop : m_backgroundFill;
        const QColor low = gradient ? m_gradientBottom : m_backgroundFill;
        m_gl->glDisable(GL_BLEND); // opaque
        m_gl->glBegin(GL_QUADS);
        m_gl->glColor4f(low.redF(), low.greenF(), low.blueF(), 1);
        m_gl->glVertex3i(-1, bottom, -40);
        m_gl->glColor4f(top.redF(), top.greenF(), top.blueF(), 1);
        m_gl->glVertex3i(-1, 0, -40);
        m_gl->glVertex3i(1, 0, -40);
        m_gl->glColor4f(low.redF(), low.greenF(), low.blueF(), 1);
        m_gl->glVertex3i(1, bottom, -40);
        m_gl->glEnd();
        m_gl->glEnable(GL_BLEND);
        m_gl->glPopMatrix();
        return;
    }
    m_gl->glPopMatrix();
    m_gl->glPushMatrix();
    m_gl->glTranslatef(-1, 1, 0);
    m_gl->glScalef(2.0f / float(W), -2.0f / float(H), 1);
    if (m_backgroundTexture && !m_currentImage.isNull()) {
        m_gl->glEnable(GL_TEXTURE_2D);
        m_backgroundTexture->bind();
        m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        m_gl->glColor4f(1, 1, 1, 1);
        const double view = double(H) / double(W);
        const double image = double(m_currentImage.height()) / double(m_currentImage.width());
        m_gl->glBegin(GL_QUADS);
        // The picture fills the view and keeps its proportions; the surplus is cut off evenly. A
        // 2000 x 1000 picture in a 1000 x 1000 view takes this branch: scale 1, dx = -500, drawn
        // from -500 to 1500. The other branch matches the width and cuts top and bottom.
        if (image < view) {
            const double s = double(H) / m_currentImage.height();
            const double dx = (W - m_currentImage.width() * s) / 2.0;
            const int x0 = int(dx);
            const int x1 = int(W - dx);
            m_gl->glTexCoord2f(0, 1);
            m_gl->glVertex3i(x0, 0, -50);
            m_gl->glTexCoord2f(0, 0);
            m_gl->glVertex3i(x0, H, -50);
            m_gl->glTexCoord2f(1, 0);
            m_gl->glVertex3i(x1, H, -50);
            m_gl->glTexCoord2f(1, 1);
            m_gl->glVertex3i(x1, 0, -50);
        } else {
            const double s = double(W) / m_currentImage.width();
            const double dy = (H - m_currentImage.height() * s) / 2.0;
            const int y0 = int(dy);
            const int y1 = int(H - dy);
            m_gl->glTexCoord2f(0, 1);
            m_gl->glVertex3i(0, y0, -50);
            m_gl->glTexCoord2f(0, 0);
            m_gl->glVertex3i(0, y1, -50);
            m_gl->glTexCoord2f(1, 0);
            m_gl->glVertex3i(W, y1, -50);
            m_gl->glTexCoord2f(1, 1);
            m_gl->glVertex3i(W, y0, -50);
        }
        m_gl->glEnd();
        m_backgroundTexture->release();
        m_gl->glDisable(GL_TEXTURE_2D);
    }
    m_gl->glPopMatrix();
    // Dims the picture with a black sheet just in front of it: a brightness of 0.7 gives 30 %
    // black. The matrix has been restored, so the corners are plain -1..1 coordinates.
    if (m_backgroundType == 2) {
        m_gl->glColor4f(0, 0, 0, 1.0f - m_backgroundBrightness);
        m_gl->glBegin(GL_QUADS);
        m_gl->glVertex3i(-1, -1, -49);
        m_gl->glVertex3i(-1, 1, -49);
        m_gl->glVertex3i(1, 1, -49);
        m_gl->glVertex3i(1, -1, -49);
        m_gl->glEnd();
    }
}

void Panorama::renderWaterfall()
{
    const int N = m_lineLength;
    const int T = std::min(N / tileSize, tilesPerBank);
    if (T <= 0 || !m_wfTexturesMade)
        return;
    const double H = m_viewHeight;
    const double S = double(m_currentSampleRate);
    const double D = double(m_rulePos.value);
    // The full sample rate spans 2 units, so a zoom position of a quarter of the rate is 0.5.
    const double x0 = 2.0 * double(zoomPosView()) / S;
    const float f = m_wfAccumulator - std::floor(m_wfAccumulator);
    m_gl->glPushMatrix();
    m_gl->glTranslated(0, 1.0 - 2.0 * D / H, 0);
    m_gl->glScaled(1, -2.0 / H, 1);
    m_gl->glTranslated(x0, 0, 0);
    m_gl->glScaled(zoomScaleView(), 1, 1);
    // The fraction of the accumulator slides the sheet by less than a whole row between updates.
    // It is applied outside the row-height scale, so the shift is in view pixels and never more
    // than one.
    m_gl->glTranslated(0, double(f) - 1.0, 0);
    m_gl->glScaled(1, m_wfRowHeight, 1);
    m_gl->glColor4f(1, 1, 1, 1);
    m_gl->glEnable(GL_TEXTURE_2D);
    m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The tiles are opaque (GL_REPLACE of RGB texels): blending them would
    // only read back every pixel under them for nothing.
    m_gl->glDisable(GL_BLEND);
    const int r = std::clamp(m_wfRow, 0, 1023);
    const double c = 2.0 / T;
    // Starts half a bin to the left, so the centre of each texel falls on the position where
    // renderSpectrum puts that bin. Subtracting x0 here and adding it after the zoom keeps the
    // point at the zoom position fixed while everything else spreads around it.
    const double e = -1.0 - x0 - 1.0 / N;
    // A vertical stretch of one bank: texture coordinates t0 at the top and t1 at the bottom, and
    // the lines y0 to y1 it fills below the rule.
    struct Piece
    {
        int bank;
        double t0, t1, y0, y1;
    };
    Piece pieces[3];
    int count = 0;
    if (r == 0) {
        pieces[count++] = {1, 1, 0, 0, 512};
        pieces[count++] = {0, 1, 0, 512, 1024};
    } else if (r < 512) {
        const double q = r / 512.0;
        pieces[count++] = {0, q, 0, 0, double(r)};
        pieces[count++] = {1, 1, 0, double(r), r + 512.0};
        pieces[count++] = {0, 1, q, r + 512.0, 1024};
    } else if (r == 512) {
        pieces[count++] = {0, 1, 0, 0, 512};
        pieces[count++] = {1, 1, 0, 512, 1024};
    } else {
        const int q = r - 512;
        pieces[count++] = {1, q / 512.0, 0, 0, double(q)};
        pieces[count++] = {0, 1, 0, double(q), double(r)};
        pieces[count++] = {1, 1, q / 512.0, double(r), 1024};
    }
    for (int k = 0; k < T; ++k) {
        const double left = e + k * c;
        const double right = left + c;
        for (int i = 0; i < count; ++i) {
            const Piece& p = pieces[i];
            m_gl->glBindTexture(GL_TEXTURE_2D, m_wfTextures[size_t(p.bank)][size_t(k)]);
            m_gl->glBegin(GL_QUADS);
            m_gl->glTexCoord2d(0, p.t0);
            m_gl->glVertex3d(left, p.y0, -45);
            m_gl->glTexCoord2d(0, p.t1);
            m_gl->glVertex3d(left, p.y1, -45);
            m_gl->glTexCoord2d(1, p.t1);
            m_gl->glVertex3d(right, p.y1, -45);
            m_gl->glTexCoord2d(1, p.t0);
            m_gl->glVertex3d(right, p.y0, -45);
            m_gl->glEnd();
        }
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glDisable(GL_TEXTURE_2D);
    m_gl->glEnable(GL_BLEND);
    m_gl->glPopMatrix();
}

void Panorama::renderSpectrum()
{
    const double H = m_viewHeight;
    const std::int64_t S = m_currentSampleRate;
    const double ty = 1.0 - 2.0 * double(m_rulePos.value - m_ruleHeight) / H;
    const float B = m_txEnabled ? m_dbmOffsetTx.value : m_dbmOffset.value;
    // At least 1, because the scale is divided by it below.
    const float R = std::max(m_txEnabled ? m_dbmScaleTx.value : m_dbmScale.value, 1.0f);
    const std::int64_t A = zoomPosView();
    const float Z = zoomScaleView();
    // The trace keeps out of the dB column, so that a level as high as a
    // label there (the noise of a wide WFM or DRM band at -130) does not run
    // through the label.
    const double r = devicePixelRatioF();
    // The scissor box is in device pixels, hence the pixel ratio. Its width is held at 0 or more,
    // since a view narrower than the dB column would give a negative size, which OpenGL rejects.
    m_gl->glEnable(GL_SCISSOR_TEST);
    m_gl->glScissor(int(m_scaleWidth * r), 0, std::max(0, int(std::ceil((m_viewWidth - m_scaleWidth) * r))),
                    int(std::ceil(H * r)));
    m_gl->glPushMatrix();
    m_gl->glTranslated(0, ty, 0);
    // Maps levels to the space above the ruler: -B lands on the ruler's upper edge and R - B on
    // the top of the view. With B = 130 and R = 100 that is -130 to -30, and -80 lies halfway.
    m_gl->glScaled(2.0 / double(S), 1.0 - ty, 1);
    m_gl->glScaled(1, 1.0 / R, 1);
    m_gl->glTranslated(0, B, 0);
    m_gl->glTranslated(double(A), 0, 0);
    m_gl->glScaled(Z, 1, 1);
    m_gl->glColor4f(m_lineColor.redF(), m_lineColor.greenF(), m_lineColor.blueF(), 1);
    m_gl->glLineWidth(1);
    m_zoomScale.value = std::clamp(m_zoomScale.value, 1.0f, 32.0f);

    const int N = std::min(m_lineLength, maxLine);
    const float* bins = m_spectrumLine.data();
    int n = 0;
    if (N > 0) {
        const double h = 2.0 / N;
        // Points are at least 1.1 view pixels apart, or one bin if bins are wider. With 4096 bins,
        // a width of 1000 and zoom 1 the step is 0.0022, about 4.5 bins; at zoom 8 a bin is the
        // larger, so each gets its own point.
        const double l = std::max(h, 2.2 / (double(m_viewWidth) * double(zoomScaleView())));
        float* trace = m_displayTrace.data();
        int* at = m_displayBin.data();
        at[n] = 0;
        trace[n++] = bins[0];
        int k = 1;
        double next = -1.0 + h;
        for (int i = 1; k < N && n < maxLine; ++i) {
            const double limit = -1.0 + i * l;
            int best = -1;
            // Keeps the strongest bin of each step, so a narrow carrier does not vanish when
            // several bins share a point.
            while (k < N && next <= limit) {
                if (best < 0 || bins[k] > bins[best])
                    best = k;
                ++k;
                next += h;
            }
            // A step that contains no bin borrows the next one without consuming it. That index is
            // still below N, since k has not moved since the loop condition was tested.
            at[n] = best >= 0 ? best : k;
            trace[n] = bins[at[n]];
            ++n;
        }
    }
    m_displayCount = n;

    const float floorLevel = -B;
    const double half = double(S / 2);
    if (m_spectrMode != 0) {
        // Gradient fill: one quad strip from the line down to the floor, top
        // colour above and bottom colour below, as two interleaved arrays.
        float* v = m_vertexBuffer.data();
        // This mode draws every bin rather than the reduced trace: two vertices of 3 floats and
        // two colours of 4 per bin. Both strides must match the sizes reserved in initializeGL.
        float* rgba = m_colourBuffer.data();
        const float top[4] = {float(m_spectrTop.redF()), float(m_spectrTop.greenF()), float(m_spectrTop.blueF()),
                              float(m_spectrTop.alphaF())};
        const float low[4] = {float(m_spectrBottom.redF()), float(m_spectrBottom.greenF()),
                              float(m_spectrBottom.blueF()), float(m_spectrBottom.alphaF())};
        float x = float(-(half + double(A)));
        const float dx = float(double(S) / std::max(N, 1));
        for (int k = 0; k < N; ++k) {
            float* p = v + 6 * k;
            p[0] = x;
            // Levels below the floor are raised to it, so the strip never turns over and hangs
            // into the ruler.
            p[1] = std::max(floorLevel, bins[k]);
            p[2] = -21.0f;
            p[3] = x;
            p[4] = floorLevel;
            p[5] = -21.0f;
            std::copy(top, top + 4, rgba + 8 * k);
            std::copy(low, low + 4, rgba + 8 * k + 4);
            x += dx;
        }
        m_gl->glEnableClientState(GL_VERTEX_ARRAY);
        m_gl->glEnableClientState(GL_COLOR_ARRAY);
        m_gl->glVertexPointer(3, GL_FLOAT, 0, v);
        m_gl->glColorPointer(4, GL_FLOAT, 0, rgba);
        m_gl->glDrawArrays(GL_QUAD_STRIP, 0, 2 * N);
        m_gl->glDisableClientState(GL_COLOR_ARRAY);
        m_gl->glDisableClientState(GL_VERTEX_ARRAY);
        m_gl->glPopMatrix();
        m_gl->glDisable(GL_SCISSOR_TEST);
        return;
    }
    if (n >= 2) {
        // Each point sits on the bin that gave it its level, so a peak is
        // drawn where its bin lies (evenly spaced points drift by up to two
        // pixels from the bins towards the right edge).
        float* v = m_vertexBuffer.data();
        const double step = double(S) / N;
        // Points under the floor are put one unit below it, so the line dips out of the plot
        // instead of running along its lower edge.
        const float low = floorLevel - 1.0f;
        for (int i = 0; i < n - 1; ++i) {
            v[3 * i] = float(-(half + double(A)) + m_displayBin[size_t(i)] * step);
            v[3 * i + 1] = m_displayTrace[size_t(i)] < floorLevel ? low : m_displayTrace[size_t(i)];
            v[3 * i + 2] = -13.0f;
        }
        m_gl->glEnableClientState(GL_VERTEX_ARRAY);
        m_gl->glVertexPointer(3, GL_FLOAT, 0, v);
        // Client arrays are read during the draw call, so the same buffer can be refilled for the
        // area straight afterwards. The line goes first and writes the nearer depth, which keeps
        // the fill from painting over it.
        m_gl->glDrawArrays(GL_LINE_STRIP, 0, n - 1);
        for (int i = 0; i < n; ++i) {
            const float x = float(-(half + double(A)) + m_displayBin[size_t(i)] * step);
            const float y = m_displayTrace[size_t(i)] < floorLevel ? low : m_displayTrace[size_t(i)];
            float* p = v + 6 * i;
            p[0] = x;
            p[1] = y;
            p[2] = -21.0f;
            p[3] = x;
            p[4] = low;
            p[5] = -21.0f;
        }
        m_gl->glColor4f(m_fillColor.redF(), m_fillColor.greenF(), m_fillColor.blueF(), m_fillColor.alphaF());
        // These are the vertex pairs of the first n - 1 points, so the area ends where the line
        // does.
        m_gl->glDrawArrays(GL_QUAD_STRIP, 0, 2 * n - 2);
        m_gl->glDisableClientState(GL_VERTEX_ARRAY);
    }
    m_gl->glPopMatrix();
    // Must be off again before returning, as in the gradient branch: the scissor would clip the
    // later layers and also the glClear of the next frame.
    m_gl->glDisable(GL_SCISSOR_TEST);
}
