#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPoint>
#include <QRect>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class DbmToRgb;
class GLViewCheck;
class PickScene;
class QOpenGLFunctions_1_5;
class QOpenGLTexture;
class QSettings;
class QTimer;
class TextGL2;
class tarvCommand;
class tarvOptions;
class tarvTimer;

// The band scope's OpenGL view: a spectrum trace above a scrolling waterfall
// over a window of the radio's wide-band range, with the receivers' markers,
// passbands and S-meters, a dBm scale, a frequency axis with the zoom marker
// and a frequency grid. The user drags the window, zooms, moves the divider,
// changes the level range and tunes a receiver with a click.
//
// Frequencies are 64-bit integers in 0.1 Hz; the centre is held negated
// (centre in Hz = -ddsCurrent / 10). Quantities that a mouse drag changes are
// triples target / drag / current: current = target + drag during a drag,
// the drag is folded into the target at the release.
//
// The view never talks to the device: it announces a new centre
// (changedCenterFreq, at most every 30 ms) and the decimation exponent the
// zoom needs (changedDecimateFactor) to its dock, and asks for tuning with
// changedVfo. Drawing is fixed-function OpenGL 1.5 with GLU picking.
//
// GUI thread only; the waterfall colouring runs on the global task pool in
// the colour converter, which guards its own buffers.
class PanBandScope : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT
public:
    // Pick names of the screen objects.
    enum Object { None = 0, Axis = 1, DbmStrip = 2, Spectrum = 3, Waterfall = 12, ZoomMarker = 13 };

    static constexpr int traceSize = 8192;
    // Points kept of one frame: the waterfall's 32 tiles of 128 columns.
    static constexpr int maxPoints = 4096;
    static constexpr int receiverCount = 8;
    static constexpr int waterfallTiles = 32;
    static constexpr int tileSize = 128;

    struct BandScopeTransceiver
    {
        bool enabled = false;
        bool subEnabled = false;
        qint64 freqA = 18000000;
        qint64 freqB = 12000000;
        qint32 filterLow = -30000;
        qint32 filterHigh = -10;
        double smeterA = -120.0;
        double smeterB = -120.0;
        QColor color{Qt::red};
        QColor color2{80, 201, 241, 255};
        QColor color3{255, 255, 255, 65};
        // Label caches; the records share the first record's objects.
        std::shared_ptr<TextGL2> rxTextSmall, rxTextLarge, rxText;
        std::shared_ptr<TextGL2> meterTextSmall, meterTextLarge, meterText;
        std::shared_ptr<TextGL2> meterHighTextSmall, meterHighTextLarge, meterHighText;
        int labelWidthA = 0;
        int labelWidthB = 0;
        int labelLines = 0;
    };

    // `command` is stored and not used; `options` (not owned, may be null in
    // tests) gives the display page; `functions` may be null.
    PanBandScope(tarvCommand* command, tarvOptions* options, DeviceFunctionsAbstract* functions,
                 QWidget* parent = nullptr);
    ~PanBandScope() override;

    void setFunctions(DeviceFunctionsAbstract* functions);
    double centerFreq() const { return double(-m_ddsCurrent) / 10.0; }

    void setRxEnabled(quint32 index, bool enable);
    void setSubRxEnabled(quint32 index, bool enable);
    void setReceiverFreq(quint32 index, quint32 channel, double hz);
    void setReceiverFilter(quint32 index, double low, double high);
    void setSmeter(quint32 index, quint32 channel, double dbm);
    bool isAvalibleReceiver(int r) const;
    int getNextReceiver() const;
    int getAvalibleReceivers() const;

    // `traces` holds the spectrum and the waterfall trace of n points.
    void setSpectrum(float** traces, int n);
    void setTxEnable(bool state) { m_txActive = state; }
    void setLockDDS(bool state) { m_lockDds = state; }
    // 0..25; anything else is ignored.
    void setStepFreqIndex(int i);
    QStringList getFreqStepList() const;

    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void restoreZoomState();

    // Pick name under a widget point (0 for none): the first object of the
    // picking scene within a 3 x 3 pixel box there, worked out without the
    // driver (no selection pass); it reads the viewport from the context.
    int numObject(QPoint p);
    float dBmPosToWindowPos(float level) const;
    float dBmPosToWindowPosTx(float level) const;
    void convertBuffer(const float* src, int n, float* dst, int& count) const;
    QImage transformImage(int w, int h, const QImage& image) const;
    void setBigFontMode(bool big, bool force);

    // Read-outs of the state, for the dock and for checks.
    qint64 span() const { return m_span; }
    qint64 ddsCurrent() const { return m_ddsCurrent; }
    qint64 ddsTarget() const { return m_ddsTarget; }
    qint64 zoomPos() const { return m_zoomPos; }
    float zoomTarget() const { return m_zoomTarget; }
    float zoomDrag() const { return m_zoomDrag; }
    float zoomResidual() const { return m_zoomResidual; }
    int decimation() const { return m_decimation; }
    int decimatedRate() const { return m_decimatedRate; }
    qint64 lowerLimit() const { return m_lowerLimit; }
    qint64 upperLimit() const { return m_upperLimit; }
    qint64 rulePos() const { return m_rulePos; }
    qint64 ruleBase() const { return m_ruleBase; }
    int axisHeight() const { return m_axisHeight; }
    int dbmScaleWidth() const { return m_dbmScaleWidth; }
    float dbmOffset() const { return m_dbmOffset; }
    float dbmScale() const { return m_dbmScale; }
    unsigned dbmStep() const { return m_dbmStep; }
    qint64 gridStep() const { return m_gridStep; }
    qint64 flickSpeed() const { return m_flickSpeed; }
    int currentReceiver() const { return m_currentReceiver; }
    int cursorMode() const { return m_cursorMode; }
    int dragMode() const { return m_dragMode; }
    int objectUnderCursor() const { return m_objectUnderCursor; }
    int pointCount() const { return m_pointCount; }
    const float* traceA() const { return m_traceA.data(); }
    unsigned waterfallRow() const { return m_waterfallRow; }
    const BandScopeTransceiver& receiver(int i) const { return m_receivers.at(size_t(i)); }
    int viewWidth() const { return m_viewWidth; }
    bool isDirty() const { return m_dirty; }
    // The text of the bandwidth caption for the current state.
    QString bandwidthText();
    // S-meter bar length in pixels for a level (dBm).
    static int smeterBarLength(double dbm);
    // The dBm levels labelled on the scale for the current state.
    QList<int> dbmLabelLevels() const;

    // Where the last frame put its labels, in widget pixels: the left edge,
    // the top of the text's line, its width and the line's height.
    enum class Label { BandName, Receiver, Dbm, Grid, Caption };
    struct PlacedLabel
    {
        Label kind;
        QRect rect;
    };
    const std::vector<PlacedLabel>& lastFrameLabels() const { return m_placedLabels; }

    // Textures this view holds now (background, zoom cursor, waterfall
    // tiles and its text objects' glyphs).
    int textureCount() const;
    // Textures held by all band-scope views of the process.
    static int liveTextures();

    // The milliseconds source of the flick measurement (a stopwatch that
    // restarts at every right press); tests hand in their own.
    void setClock(std::function<double()> restartAndRead, std::function<double()> read);

signals:
    void changedVfo(quint32 receiver, quint32 channel, double value);
    void changedCenterFreq(double freq);
    void changedDecimateFactor(int decimation);

public slots:
    void setSampleRate(double hz);
    void setLimits(double low, double high);
    void setCenterFreq(double hz, bool stopMove = false);
    void setVfoA(double hz) { setCenterFreq(hz, true); }
    void setVfoB(double) { m_dirty = true; }
    void setTxFilter(int) { m_dirty = true; }
    void setFilterAFreq(double, bool stopMove = false);
    void setCenterFreqStep(int n);
    void setZoomPosStep(int n);
    void setZoomValueStep(int n);
    void zoomChangeStep(int n);
    void resetZoom();
    void setScaleDb(int n);
    void setOffsetDb(int n);
    void updateDbmStep();
    void updateDdsGridStep();
    void stopMoveFreq();
    void setColorRule(QColor a, QColor b);
    void setBacground(QColor color);
    void setBacground(QColor top, QColor bottom);
    void setBacground(unsigned mode);
    void setBacground(const QImage& image);
    void setOptLineColor(QColor color);
    void setOptFillColor(QColor color);
    void setOptFillTransparent(int alpha);
    void setStopWfFlag(bool state) { m_stopWaterfall = state; }
    void on4K(bool state);
    void updateAlpha();
    void updateFreq();
    void onTimeout();
    // The 22 ms frame timer and the 30 ms easing and announcement timer
    // both run (shown), or neither does (hidden, nothing to announce).
    bool timersActive() const;
    bool timersStopped() const;
    // Whether the view has no OpenGL context (none could be made at its
    // last show): its frame tick rests and its area says why.
    bool glMissing() const { return m_glMissing; }
    bool frameTimerActive() const { return m_frameTimer.isActive(); }
    void setBigMode() { setBigFontMode(true, false); }
    void setLittleMode() { setBigFontMode(false, false); }
    void updateSubWaterfall();
    QColor levelToRgb(float level) const;

    // Accepted and ignored.
    void setBandFilterAFreq(double, double, bool) {}
    void setSimmetricVaribleFilterA(bool) {}
    void setFilterALimits(double, double) {}
    void setLockFilterA(bool) {}
    void setLockBandFilterA(bool) {}
    void setVisibleFilterA(bool) {}
    void setVisibleFilterB(bool) {}
    void setLockFilter(bool) {}
    void FilterAFreq(double*, double*) {}
    void setRaport(unsigned int, double) {}
    void updateEiBi() {}

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // After a show: whether the context is there; without it the frame
    // tick stops until a later show brings one.
    void checkGL();
    // The 30 ms tick stops after its pass while the scope is hidden (so does
    // the frame tick, in timerEvent).
    void restIfHidden();
    // A centre set from outside is kept within the limits by the next frame
    // tick and announced by the next 30 ms tick, shown or not.
    void wakeAnnouncement();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void markDirty() { m_dirty = true; }
    void markDirtyIfVisible();
    void keepReceiver();
    void applyZoom(float total);
    void clampDrag();
    qint64 snapToStep(qint64 value) const;
    double markerX() const;
    qint64 freqAtColumn(double x) const;
    double xOfOffset(double d) const;
    double lineOf(const TextGL2* t) const;
    // Draws one label and notes where it went (lastFrameLabels).
    void placeLabel(TextGL2* t, Label kind, int x, int y, double z, const QString& text, bool strip, int width);
    // The lowest line a frequency label of the axis strip reaches, from the
    // strip's top.
    int gridLabelDrop(qint64 gridStep) const;
    bool optionChecked(const char* name) const;
    void makeTextureFromImage(unsigned& id, const QImage& glImage);
    void freeGl();
    void initTexts();
    void setPixelProjection();
    void renderObjects(PickScene& scene) const;
    void renderBacground();
    void renderWaterfall();
    void renderSpectrum();
    void renderReceivers();
    void renderSmeter(TextGL2* meter, TextGL2* high, int x0, int yM, double level, double z);
    void renderDbm();
    void renderRule();
    void renderGrid();
    void renderCursor();
    void renderCaption();
    void setWidgetCursor(int kind);
    void rect(double x0, double y0, double x1, double y1, double z);
    float offsetInUse() const { return m_txActive ? m_dbmOffsetTx : m_dbmOffset; }
    float scaleInUse() const { return m_txActive ? m_dbmScaleTx : m_dbmScale; }
    double levelToY(float level) const;

    tarvCommand* m_command = nullptr;
    tarvOptions* m_options = nullptr;
    DeviceFunctionsAbstract* m_functions = nullptr;
    QOpenGLFunctions_1_5* m_gl = nullptr;

    // Geometry, pixels.
    int m_viewWidth = 1;
    int m_viewHeight = 1;
    int m_axisHeight = 20;
    int m_dbmScaleWidth = 45;
    qint64 m_ruleBase = 0;
    qint64 m_ruleDrag = 0;
    qint64 m_rulePos = 0;

    // Frequency window, 0.1 Hz.
    double m_fullWidth = 80000000.0;
    qint64 m_span = 0;
    qint64 m_ddsTarget = 0;
    qint64 m_ddsDrag = 0;
    qint64 m_ddsCurrent = 0;
    qint64 m_ddsAnnounced = 0;
    qint64 m_lowerLimit = 0;
    qint64 m_upperLimit = 1600000000;
    std::vector<qint64> m_stepList;
    qint64 m_gridStep = 1;
    int m_stepIndex = 0;
    bool m_moveEnabled = true;
    bool m_lockDds = false;
    std::unique_ptr<tarvTimer> m_moveTimer;
    std::function<double()> m_clockRestart;
    std::function<double()> m_clockRead;
    qint64 m_flickSpeed = 0;
    qint64 m_pressValue = 0;
    qint64 m_releaseValue = 0;
    double m_pressTime = 0.0;
    double m_releaseTime = 0.0;

    // Zoom.
    qint64 m_zoomPosTarget = 0;
    qint64 m_zoomPosDrag = 0;
    qint64 m_zoomPos = 0;
    float m_zoomTarget = 1.0f;
    float m_zoomDrag = 0.0f;
    float m_zoomResidual = 1.0f;
    int m_decimation = 0;
    int m_decimatedRate = 80000000;

    // Levels, dB.
    float m_dbmOffsetTarget = 140, m_dbmOffsetDrag = 0, m_dbmOffset = 140;
    float m_dbmScaleTarget = 80, m_dbmScaleDrag = 0, m_dbmScale = 80;
    float m_dbmOffsetTargetTx = 140, m_dbmOffsetDragTx = 0, m_dbmOffsetTx = 140;
    float m_dbmScaleTargetTx = 80, m_dbmScaleDragTx = 0, m_dbmScaleTx = 80;
    unsigned m_dbmStep = 1;
    unsigned m_dbmStepTx = 1;
    std::vector<unsigned> m_dbmStepList{1, 2, 5, 10, 20, 25, 50, 100};
    bool m_txActive = false;

    std::vector<BandScopeTransceiver> m_receivers;
    int m_currentReceiver = 0;

    // Pointer and mouse.
    QPoint m_pressPos, m_mousePos, m_pressGlobalPos;
    int m_objectUnderCursor = 0;
    int m_pressedObject = 0;
    int m_dragMode = 0;
    int m_cursorMode = 0;
    bool m_mouseInside = false;
    float m_cursorAlpha = 0.1f;
    int m_lastCursor = -1;

    // Colours.
    QColor m_ruleColor{68, 68, 68, 68};
    QColor m_ruleColor2{65, 65, 65, 255};
    QColor m_backgroundColor{20, 20, 20, 255};
    QColor m_backgroundColorTop{0, 0, 0, 255};
    QColor m_backgroundColorBottom{0, 50, 0, 255};
    unsigned m_backgroundMode = 0;
    QImage m_backgroundImage;
    QColor m_gridColor{255, 255, 255, 35};
    QColor m_cursorColor{Qt::white};
    QColor m_spectrumLineColor{Qt::green};
    QColor m_spectrumFillColor{0, 200, 40, 50};

    // Spectrum input and waterfall pacing.
    int m_pointCount = 4096;
    std::vector<float> m_traceA;
    std::vector<float> m_traceB;
    std::unique_ptr<DbmToRgb> m_colorConverter;
    int m_waterfallTicks = 0;
    float m_waterfallSpeed = 0.3f;
    float m_waterfallAccum = 0.0f;
    bool m_waterfallRowPending = false;
    int m_waterfallRows = 255;
    unsigned m_waterfallRow = 0;
    bool m_stopWaterfall = false;

    // Texts.
    QFont m_textFont;
    QFont m_labelFont;
    int m_digitWidth = 0;
    bool m_bigFontMode = false;
    bool m_bigModeRequested = false;
    bool m_textsReady = false;
    QList<DeviceFunctionsAbstract::AmatureBand> m_amateurBands;
    QList<DeviceFunctionsAbstract::AmatureBand> m_broadcastBands;
    std::shared_ptr<TextGL2> m_scaleTextSmall, m_scaleTextLarge, m_scaleText;
    std::shared_ptr<TextGL2> m_infoTextSmall, m_infoTextLarge, m_infoText;
    std::shared_ptr<TextGL2> m_bandTextSmall, m_bandTextLarge, m_bandText;
    std::shared_ptr<TextGL2> m_broadcastTextSmall, m_broadcastTextLarge, m_broadcastText;

    // OpenGL objects.
    unsigned m_backgroundTexture = 0;
    std::unique_ptr<QOpenGLTexture> m_zoomCursorTexture;
    unsigned m_waterfallTextures[2][waterfallTiles] = {};
    std::vector<unsigned char> m_waterfallPixels;
    std::vector<unsigned char> m_waterfallStagingRow;
    std::vector<float> m_decimatedTrace;
    int m_decimatedCount = 0;
    std::vector<float> m_vertexBuffer;
    bool m_glReady = false;
    QMetaObject::Connection m_contextConnection;
    std::vector<PlacedLabel> m_placedLabels;

    bool m_dirty = true;
    QTimer* m_alphaTimer = nullptr;
    QBasicTimer m_frameTimer;
    GLViewCheck* m_glCheck = nullptr;
    bool m_glMissing = false;
};
