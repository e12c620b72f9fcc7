#pragma once

#include "DeviceFunctionsAbstract.h"
#include "PanoramaTypes.h"
#include "Spot.h"

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QStringList>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QVector>

#include <algorithm>
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class DbmToRgb;
class OGLText2;
class PickScene;
class QOpenGLFunctions_1_5;
class QCursor;
class QOpenGLTexture;
class TextGL2;
class DeviceManagerAbstract;
class ManagerLoader;
class QSettings;
class QTimer;
class Ui_PanoramaOptions;
class tarvCommand;
class tarvOptions;

class Panorama;
class GLViewCheck;

// The panorama's repaint request, a bool to read and write. Setting it also
// wakes the frame timer, the tuning hub and the hover easing, which rest
// while nothing changes (Panorama::wakeTimers).
class RepaintRequest
{
public:
    explicit RepaintRequest(Panorama* owner) : m_owner(owner) {}
    RepaintRequest(const RepaintRequest&) = delete;
    RepaintRequest& operator=(bool on);
    // Set by a new spectrum frame: wakes only the frame timer, since a frame
    // gives the tuning hub nothing to send and the hover easing nothing to
    // ease.
    void markFrame();
    operator bool() const { return m_on; }

private:
    Panorama* const m_owner;
    bool m_on = true;
};

// The spectrum and waterfall view of one transceiver and the hub of its
// receive tuning. Units: every frequency, offset, span, step and edge is a
// signed integer in 0.1 Hz (edges, RIT and XIT 32-bit); values leave as
// v * 0.1 Hz and arrive as trunc(Hz * 10). The centre is held negated
// (ddsPos = -10 * centre Hz). Channel A's position is its offset from the
// centre, channel B's position is the absolute VFO B.
//
// Setters only store, clamp and mark the view dirty. The 10 ms hub
// (updateFreq) sends what changed to the device (command bus ids 20, 27, 54,
// 57), the state model and the shared TCI state; the 18 ms tick eases the
// scales and the zoom, moves a fling, runs the waterfall row clock and turns
// `dirty` into one update(), which it reports to the window's FrameClock
// (while the view is shown), so that the repaints of other widgets waiting
// there come in the same pass. Each of the three timers rests once a pass
// finds nothing to do (nothing to send, nothing easing or moving, no frame
// whose waterfall rows are still due) and is woken again when `dirty` is
// set or the mouse comes, so a view without new data wakes nobody; a new
// spectrum frame wakes only the frame timer.
// Everything runs on the GUI thread; the waterfall colour converter runs its
// passes on the global task pool.
//
// The command bus, the options dialog and the loader are not owned and
// outlive the panorama; any of them may be null (a view without a radio),
// in which case the calls to it are left out.
class Panorama : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT
public:
    struct Filter
    {
        std::int64_t sentFreq = 0;
        std::int64_t sentLow = 500;
        std::int64_t sentHigh = 30000;
        DragValue<std::int64_t> freq;
        float bodyHoverAlpha = 0.0f;
        float edgeHoverAlpha = 0.0f;
        float flashAlpha = 0.0f;
        float transparency = 100.0f;    // 0..255
        float txTransparency = 30.0f / 255.0f;
        float ritTransparency = 60.0f;  // 0..150
        QColor color{Qt::green};
        QColor bandColor{200, 200, 200, 100};
        QColor txColor{Qt::red};
        QColor txBandColor{Qt::red};
        QColor edgeColor{Qt::white};
        QColor ritColor{255, 255, 255, 60};
        DragValue<std::int32_t> rit;
        DragValue<std::int32_t> xit;
        std::int32_t lowLimit = -240000;
        std::int32_t highLimit = 240000;
        DragValue<std::int32_t> low{500};
        DragValue<std::int32_t> high{30000};
        std::int32_t diglShift = -22000;
        std::int32_t diguShift = 12000;
        DragValue<std::int32_t> txLow{500};
        DragValue<std::int32_t> txHigh{30000};
        std::int32_t sentRit = 0;
        std::int32_t sentXit = 0;
        bool sentRitEnable = false;
        bool sentXitEnable = false;
        bool showOnWaterfall = false;
        bool showText = true;
        bool locked = false;
        bool symmetric = false;
        bool xitEnable = false;
        bool isTx = false;
        bool ritEnable = false;
        bool visible = true;
    };

    // One spot label on screen: its pixel rectangle (inclusive corners),
    // the spot's frequency (Hz) and its callsign (UTF-8).
    struct SpotRect
    {
        std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::uint64_t frequency = 0;
        std::string callsign;
    };

    // One string of a channel's label block as the last frame drew it:
    // x of its left end and y of its bottom edge (pixels), its width.
    struct LabelText
    {
        QString text;
        int x = 0;
        int y = 0;
        int width = 0;
    };
    // A channel's label block of the last frame; the S-meter bar's origin
    // is (-1, -1) when no bar was drawn, the tag rectangle empty when no
    // "RX"/"TX" tag was.
    struct LabelBlock
    {
        QVector<LabelText> lines;
        QPoint smeterBar{-1, -1};
        // The S-meter bar with its scale, empty when none was drawn.
        QRect smeter;
        QRect tag;
        bool left = false;
    };

    struct NotchFilter
    {
        std::int64_t freq = 0;   // absolute, 0.1 Hz
        std::int64_t width = 20; // 0.1 Hz
        QColor color;
        QColor shadeColor;
        bool enabled = false;
        bool selected = false;
    };

    // Longest display line, points.
    static constexpr int maxLine = 8192;
    // Floor of the transmit line and the blank level of the lines, dBm.
    static constexpr float txFloor = -130.0f;
    static constexpr float blankLevel = -160.0f;

    explicit Panorama(tarvCommand* command = nullptr, tarvOptions* options = nullptr, unsigned int trx = 0,
                      ManagerLoader* loader = nullptr, QWidget* parent = nullptr);
    ~Panorama() override;

    // --- getters (Hz) ---
    double centerFreq() const;
    // Channel A's offset as last sent; 0 while the spectrum-only flag is set.
    double filterAFreq() const;
    // Channel A's offset as shown (a drag in progress included).
    double filterAFreqCurrent() const;
    // VFO B as last sent.
    double filterBFreq() const;
    void FilterAFreq(double& low, double& high) const;
    double sampleRate() const;
    double getCurrentStep() const;
    static QStringList getFreqStepList();

    // --- state for the drawing steps and the tests ---
    unsigned int trx() const { return m_trx; }
    bool isDirty() const { return dirty; }
    const Filter& filterA() const { return m_filterA; }
    const Filter& filterB() const { return m_filterB; }
    const DragValue<std::int64_t>& ddsPos() const { return m_ddsPos; }
    std::int64_t ddsSent() const { return m_ddsSent; }
    std::int64_t ddsVelocity() const { return m_ddsVelocity; }
    std::int64_t span() const { return m_currentSampleRate; }
    std::int64_t spanTx() const { return m_sampleRateTx; }
    int stepIndex() const { return m_stepIndex; }
    std::uint32_t gridStep() const { return m_gridStep; }
    const EasedValue<std::int64_t>& zoomPos() const { return m_zoomPos; }
    const EasedValue<float>& zoomScale() const { return m_zoomScale; }
    const EasedValue<float>& dbmOffset() const { return m_dbmOffset; }
    const EasedValue<float>& dbmScale() const { return m_dbmScale; }
    const DragValue<float>& dbmOffsetTx() const { return m_dbmOffsetTx; }
    const DragValue<float>& dbmScaleTx() const { return m_dbmScaleTx; }
    std::uint32_t dbmStep() const { return m_dbmStep; }
    const DragValue<std::int64_t>& rulePos() const { return m_rulePos; }
    const std::vector<float>& spectrumLine() const { return m_spectrumLine; }
    const std::vector<float>& waterfallLine() const { return m_waterfallLine; }
    int lineLength() const { return m_lineLength; }
    float noiseLevel() const { return m_noiseLevel; }
    float instantLevel() const { return m_instantLevel; }
    bool txEnabled() const { return m_txEnabled; }
    double smeterLevel(int channel) const { return m_smeterLevel[channel & 1]; }
    double smeterAverage(int channel) const { return m_smeterAverage[channel & 1]; }
    QString smeterText(int channel) const { return shownSmeterText(channel & 1); }
    const std::vector<NotchFilter>& notches() const { return m_notches; }
    int selectedNotch() const { return m_selectedNotch; }
    bool notchFiltersEnabled() const { return m_notchFiltersOn; }
    int wfLinesPending() const { return m_wfLinesPending; }
    float wfAccumulator() const { return m_wfAccumulator; }
    float wfSpeed() const { return m_wfSpeed; }
    int wfRow() const { return m_wfRow; }
    bool wfRowFresh() const { return m_wfRowFresh; }
    float wfAutoTop() const { return m_wfAutoTop; }
    float wfAutoBottom() const { return m_wfAutoBottom; }
    int wfLevelMode() const { return m_wfLevelMode; }
    int wfDrawMode() const { return m_wfDrawMode; }
    bool rememberState() const { return m_rememberState; }
    bool renderBands() const { return m_renderBands; }
    int currentCursor() const { return m_currentCursor; }
    std::int64_t savedSampleRate() const { return m_savedSampleRate; }
    const QVector<Station>& eibiStations() const { return m_eibiStations; }
    const QVector<Station>& memStations() const { return m_memStations; }
    bool rxTxSwitcherVisible() const { return m_rxTxSwitcherVisible; }
    const std::list<Spot>& currentSpots() const { return m_currentSpots; }
    const QList<DeviceFunctionsAbstract::AmatureBand>& broadcastBands() const { return m_broadcastBands; }
    // Transparencies and other option values as stored.
    float backgroundBrightness() const { return m_backgroundBrightness; }
    int spectrMode() const { return m_spectrMode; }
    int wfOffsetTop() const { return m_wfOffsetTop; }
    int wfOffsetBottom() const { return m_wfOffsetBottom; }
    int optionConnections() const { return m_optionConnections.size(); }
    DbmToRgb* wfConverter() const { return m_wfConverter; }
    // Whether a mouse drag is in progress.
    bool dragging() const { return m_mouseMode != 0; }

    // One pass of the frame timer (called by timerEvent every 18 ms).
    void tick();
    // Starts the frame timer again with its 18 ms period, kept as `type`
    // (coarse from construction; the main window asks for a precise one
    // when a second panorama joins, so that both keep an even frame rate).
    void restartFrameTimer(Qt::TimerType type);
    Qt::TimerType frameTimerType() const { return m_frameTimerType; }
    bool frameTimerActive() const { return m_frameTimer.isActive(); }
    // Whether the view has no OpenGL context (none could be made at its
    // last show): its frame tick rests and its area says why.
    bool glMissing() const { return m_glMissing; }
    // Whether the tuning hub's and the hover easing's timers run.
    bool hubTimerActive() const;
    bool alphaTimerActive() const;
    // Starts whichever of the frame, hub and alpha timers rests (on a
    // repaint request and on mouse events).
    void wakeTimers();
    void wakeFrameTimer();

    // --- immediate settings of the owning window ---
    // Jumps the dBm offset and range (dB) to these values without easing.
    void setDbmRangeNow(float offset, float scale);
    void requestRepaint() { dirty = true; }
    bool waterfallHold() const { return m_waterfallHold; }
    bool lockDds() const { return m_lockDds; }
    bool lockFilter() const { return m_lockFilter; }
    bool lockTrxFilter() const { return m_lockTrxFilter; }
    bool wfmStereo() const { return m_wfmStereo; }

    // ------------------------------------------------------------ drawing and input
    // (PanoramaGL.cpp, PanoramaOverlays.cpp, PanoramaPick.cpp, PanoramaInput.cpp)

    // Picking name at widget position p (device pixels = p * max(ratio, 1)):
    // the first object of the picking scene (PanoramaPick.cpp) within a
    // 3 x 3 pixel box there, worked out without the driver; the context
    // must be current for its viewport (paintGL calls it once per frame).
    long numObject(const QPoint& p, float ratio);
    int hoverObject() const { return m_hoverObject; }
    int pressObject() const { return m_pressObject; }
    int mouseMode() const { return m_mouseMode; }
    int scaleWidth() const { return m_scaleWidth; }
    int ruleHeight() const { return m_ruleHeight; }
    // The spectrum's least height above the rule, and the view's: room for
    // the S-meter block and a few dB lines, the rule, a strip of waterfall.
    static constexpr int leastWaterfall = 30;
    int leastSpectrum() const;
    int leastHeight() const { return leastSpectrum() + std::max(m_ruleHeight, 24) + leastWaterfall; }
    // A layout gives the view at least leastHeight() (a resize may go below).
    QSize minimumSizeHint() const override { return QSize(0, leastHeight()); }
    // The spectrum's height above the rule in the last layout.
    int spectrumHeight() const { return int(m_rulePos.value) - m_ruleHeight; }
    bool clickTunesA() const { return m_clickTunesA; }
    bool bigTextSet() const { return m_bigFontMode || m_highDensity; }
    int displayCount() const { return m_displayCount; }
    // The readout lines the cursor layer drew in the last frame (empty when
    // it drew none): the frequency line and the level line.
    QString cursorFrequencyText() const { return m_cursorFreqText; }
    QString cursorLevelText() const { return m_cursorLevelText; }
    // The dBm and grid labels the last frame drew, in drawing order.
    QStringList dbmLabels() const { return m_dbmLabels; }
    QStringList gridLabels() const { return m_gridLabels; }
    // The last frame's band labels and grid labels as drawn (view pixels).
    QVector<QRect> bandLabelRects() const { return m_bandLabelRects; }
    QVector<QRect> gridLabelRects() const { return m_gridLabelRects; }
    // The label block of channel 0 (A) or 1 (B) the last frame drew.
    const LabelBlock& labelBlock(int channel) const { return m_labelBlocks[channel & 1]; }
    // The WFM "Mono"/"Stereo" tag of the last frame (empty when none).
    QRect wfmTagRect() const { return m_wfmTagRect; }
    // Spot labels of the last frame, in drawing order (entry i is picking name 100 + i).
    const std::vector<SpotRect>& spotRects() const { return m_spotRects; }
    // The spot whose dot is within 3 px of the pointer (frequency 0 when none).
    const Station& hoveredSpot() const { return m_hoveredSpot; }
    // Pointer shape the view applied last (Qt::CursorShape), -1 before any.
    int appliedCursorShape() const { return m_appliedCursorShape; }
    // Length in pixels of the S-meter bar of a reading (dBm) at the current VFO A.
    int smeterBarLength(double dBm) const;
    // Text of a grid label at f (0.1 Hz) for a grid step (0.1 Hz).
    static QString gridLabel(std::int64_t f, std::uint32_t step);
    // OpenGL textures of panoramas alive in the process (waterfall tiles,
    // pictures, text glyphs and atlases).
    static int liveTextures();
    // Time of the last frame's parts, ms (for the benchmark).
    // With frame timing on, every step ends with glFinish, so each time
    // includes the rasterising of what the step drew.
    struct FrameTimes
    {
        double pick = 0.0;
        double waterfall = 0.0;
        double layers = 0.0;
        // The layers one by one: background, waterfall tiles, spectrum,
        // bands, stations, notches and filters with their labels, dBm scale,
        // rule and grid, spots and cursor readout.
        double background = 0.0;
        double waterfallTiles = 0.0;
        double spectrum = 0.0;
        double overlays = 0.0;
        double scales = 0.0;
        double top = 0.0;
    };
    const FrameTimes& frameTimes() const { return m_frameTimes; }
    void setFrameTiming(bool on) { m_frameTiming = on; }
    // The frames paintGL has drawn since construction.
    quint64 framesPainted() const { return m_framesPainted; }

public slots:
    // --- frequency state ---
    void setCenterFreq(double value, bool stopMove = false);
    void setFilterAFreq(double value, bool stopMove = false);
    void setVfoA(double value, bool state = false);
    void setVfoB(double value);
    void setLimits(double low, double high);
    void setSampleRate(double rate);
    void setSampleRateTx(double rate);
    // 0..20; other indices are ignored.
    void setStepFreqIndex(int index);
    void setRoundFreq(int channel, int step);
    void stopMoveFreq();
    // Keeps the centre moving by `velocity` (0.1 Hz per tick on the negated
    // centre: negative moves it up) until something stops the fling; the
    // tick pins it at the limits. A speed below 10 leaves the centre still.
    void setFlingVelocity(qint64 velocity);
    void setBandFilterAFreq(double low, double high, bool isEmitState = false);
    void setFilterALimits(double low, double high);
    void setRitEnable(uint channel, bool state);
    void setXitEnable(uint channel, bool state);
    void setRit(uint channel, double value);
    void setXit(uint channel, double value);
    void setTxFilter(int id);
    void setVisibleFilterA(bool state);
    void setVisibleFilterB(bool state);
    void setLockFilterA(bool state);
    void setSimmetricVaribleFilterA(bool state);
    void setLockDDS(bool state);
    void setLockFilter(bool state);
    void setLockTrxFilter(bool state);
    void setSpect(bool state);
    void setMode(DeviceFunctionsAbstract::Mode mode);
    void setFunctions(DeviceFunctionsAbstract* functions);
    void setDigOffset(int digl, int digu);
    void setTxBandFilter(unsigned int trx, int low, int high);
    void emitStates();

    // --- the 10 ms tuning hub ---
    void updateFreq();

    // --- spectra ---
    void setRxSpectrum(std::tuple<float*, float*, unsigned long> frame);
    // No spectrum received (the radio was switched off): the trace as
    // before the first frame; the waterfall keeps what it showed.
    void clearSpectrum();
    void setTxSpectrum(std::tuple<float*, float*, size_t> frame);
    void setTxEnable(bool on);
    // Channel 0 (A) or 1 (B); any other channel only reaches the TCI state's
    // table check, which ignores it.
    void setRaport(int channel, double dBm);
    int indexExtremum() const;
    void findMaximum(int receiver);
    void zoomChangeStep(int direction);
    void updateDdsGridStep();
    void updateGrids();
    void updateDbmStep();
    void updateAlpha();
    void onSpotServer();
    void updateCurrentSpots();
    // One second older for every spot of both lists (the 1000 ms spot timer).
    void ageSpots();

    // --- glides ---
    void setOffsetDbmTarget(float dB);
    void setScaleDbmTarget(float dB);
    void setOffsetZoomTarget(qlonglong pos);
    // The zoom offset (0.1 Hz from the centre) taken at once, without easing:
    // base, shown value and target; a held mouse button keeps the view.
    void jumpZoomPos(qlonglong pos)
    {
        m_zoomPos.setAll(pos);
        dirty = true;
    }
    // The mode a TCI client last asked for.
    int tciMode() const { return m_tciMode; }
    void setTciMode(int mode) { m_tciMode = mode; }
    void setScaleZoomTarget(float factor);
    void setForceScaleZoom();
    void initOptions();

    // --- notches ---
    bool avalibleTuneNF();
    void onTuneNf(int freq);
    void onChangeNfFrequency(int steps);
    void onChangeNfWidth(int steps);
    void removeSelectedNF();
    void setSelectNF(int index);
    void selectNextNF();
    void setNotchFilterEnable(size_t id, bool enable);
    void setNotchFilterFrequency(size_t id, double Hz);
    void setNotchFilterWidth(size_t id, double Hz);
    // Has the next hub pass report notch `index` as it then stands (the
    // notch drags use it); an index outside the table is ignored.
    void markNotchChanged(size_t index);
    void setEnableNotchFilters(bool on);
    void onNideDisabledNF(bool);

    // --- stations ---
    void setEiBiStations(const QList<Station>& list);
    void setMemStations(const QList<Station>& list);
    void setEiBiEnabled(bool state);
    void setVisibleRxTxSwitcher(bool state);
    void updateTextures();
    void updateTexturesTimeout();

    // --- settings ---
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void setRenderBands(bool state);
    void setRemeberZoomState(bool state);
    void setRemeberState(bool state);

    // --- options ---
    void changedFilterAColor(const QColor& c);
    void changedBandFilterAColor(const QColor& c);
    void changedFilterARitColor(const QColor& c);
    void changedFilterBColor(const QColor& c);
    void changedBandFilterBColor(const QColor& c);
    void changedFilterTxBColor(const QColor& c);
    void changedBandFilterTxBColor(const QColor& c);
    void changedTransparencyFilterTxB(int value);
    void changedFilterAXitColor(const QColor& c);
    void changedBandFilterAXitColor(const QColor& c);
    void setColorRule(const QColor& first, const QColor& second);
    void changedTransparencyFilterA(int v);
    void changedTransparencyFilterB(int v);
    void changedTransparencyFilterARit(int v);
    void changedTransparencyFilterAXit(int v);
    void setWfRate(int v);
    void updateWfStep();
    void setSmeterAvalible(bool state);
    void setTxAvalible(bool state);
    void onUpdate(bool);
    void on4K(bool on);
    void setOptLineColor(const QColor& c);
    void setOptFillColor(const QColor& c);
    void setOptFillTransparent(int a);
    void setAutoHideCursor();
    void setStopWfFlag(bool state);
    void setWaterfaldHold(bool state);
    void setEnableFilterWF(bool state);
    void setEnableFilterText(bool state);
    void setWfOffsetTop(int v);
    void setWfOffsetBottom(int v);
    void setWfMonohromeColor(const QColor& c);
    void setOptSpectrColorTop(const QColor& c);
    void setOptSpectrColorBottom(const QColor& c);
    void setSpectrMode(int v);
    void setWfLevelMode(int v);
    void setWfRenderMode(int v);
    void setBackgroundType(int v);
    void setBackgroundFillColor(const QColor& c);
    void setBackgroundGradientColor(const QColor& top, const QColor& bottom);
    void setBackgroundBrightnes(int v);
    void setBackgroundImage(const QImage& image);
    void setColorGrid(const QColor& c);
    void setWfmStereo(bool state);
    void setBandList(const QList<DeviceFunctionsAbstract::AmatureBand>& list);
    void onDisconnectSignals();
    void onConnectSignals();

    // --- drawing ---
    void updateSubWaterfall();
    void updateBackgroundImage();
    void setBigMode();
    void setLittleMode();

signals:
    void changedSkimmerFreq(unsigned int receiver, double freq);
    void panOffsetChanged(float);
    void panScaleChanged(float);
    void zoomPosChanged(qlonglong);
    void zoomScaleChanged(float);
    void modeChanged(int index);
    void changedVfoA(double);
    void changedVfoB(double);
    void changedBandFilterA(double low, double high);
    void changedTxFilter(int id);
    void changedRitValue(int);
    void changedXitValue(int);
    void resetRit();
    void resetXit();
    void notchFilterChanged(size_t index, bool enable, double frequency, double width);
    void changedCenterFreq(double);
    void changedFilterA(double);

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void showEvent(QShowEvent* event) override;

private:
    // After a show: whether the context is there; without it the frame
    // tick stops until a later show brings one.
    void checkGL();
    // Stops the frame timer when nothing is due on it (end of a tick).
    void restIfIdle();
    // The tick's update(), reported to the window's frame clock.
    void issueFrame();
    // ------------------------------------------------------------ drawing and input
    void initTexts();
    void setBigFontMode(bool big);
    void releaseGL();
    void renderBacground();
    void renderWaterfall();
    void renderSpectrum();
    void renderBandList();
    void renderEiBi();
    void renderMemList();
    void renderNotchFilters();
    void renderFilterA();
    void renderFilterB();
    void renderFilterLabels(int channel);
    void renderLabelsA(bool full);
    void renderLabelsB(bool full);
    // Draws one label string (bottom edge at y) and records it.
    void labelText(int channel, TextGL2* text, int x, double y, int z, const QString& s);
    double belowBandLabels(int x, int w, double y, int lineAdvance) const;
    void renderDbm();
    void renderRule();
    void renderGrid();
    void renderTciSpots();
    void renderCursor();
    void renderSmeter(unsigned channel, int x, int y, float z);
    // Where renderSmeter(x, y) draws, and whether that lies in the spectrum.
    QRect smeterRect(int x, int y) const;
    bool smeterFits(int y) const;
    void renderObjects(PickScene& scene);
    void pickPixelFrame(PickScene& scene) const;
    void applyCursor(const QCursor& c);
    void pixelFrame();
    std::int32_t digitalShift() const;
    void renderStations(bool eibi);
    // Frequency under pixel column x, 0.1 Hz relative to the centre.
    std::int64_t freqAtPixel(double x) const;
    // Pixel column of a position p (0.1 Hz relative to the centre).
    double pixelOfFreq(std::int64_t p) const;
    std::int64_t zoomPosView() const;
    float zoomScaleView() const;
    void tuneClick();
    void stationTune(double hz);
    void dragLeft(int dx);
    void dragRight(QMouseEvent* event, int dx);
    void dragRuleScaleZoomNotch(QMouseEvent* event, int dx, int dy);
    void pressRuleScaleZoomNotch(Qt::MouseButton button);
    void wheelRuleScaleZoomNotch(int direction);

    // Deletes a text object (defined where the text classes are complete).
    struct GLTextDeleter
    {
        void operator()(TextGL2* t) const;
        void operator()(OGLText2* t) const;
    };
    struct TextRole
    {
        std::unique_ptr<TextGL2, GLTextDeleter> small;
        std::unique_ptr<TextGL2, GLTextDeleter> big;
        TextGL2* active = nullptr;
    };
    enum TextRoleId {
        ScaleText, CursorText, FilterAText, FilterBText, EiBiText, SecondDbmText, RxTagText, TxTagText,
        BandText, BroadcastText, SmeterText1, SmeterText2, TextRoleCount
    };

    QOpenGLFunctions_1_5* m_gl = nullptr;
    // The context's going-away notice: a re-parent replaces the context.
    QMetaObject::Connection m_contextGone;
    QOpenGLTexture* m_backgroundTexture = nullptr;
    QOpenGLTexture* m_zoomCursorTexture = nullptr;
    std::array<std::array<unsigned, 16>, 2> m_wfTextures{};
    bool m_wfTexturesMade = false;
    std::vector<unsigned char> m_wfStore;
    std::vector<unsigned char> m_wfRowBuffer;
    int m_wfLimitsHold = 30;
    std::vector<float> m_vertexBuffer;
    std::vector<float> m_colourBuffer;
    std::vector<float> m_displayTrace;
    std::vector<int> m_displayBin;
    float m_wfRowHeight = 1.1f;
    int m_displayCount = 0;
    std::array<TextRole, TextRoleCount> m_texts;
    std::unique_ptr<OGLText2, GLTextDeleter> m_memTextSmall;
    std::unique_ptr<OGLText2, GLTextDeleter> m_memTextBig;
    OGLText2* m_memText = nullptr;
    bool m_textsReady = false;
    bool m_bigFontMode = false;
    bool m_bigMode = false;
    int m_scaleWidth = 45;
    int m_labelWidth = 100;
    QPoint m_mousePos;
    QPoint m_pressPos;
    QPoint m_pressGlobalPos;
    QElapsedTimer m_flingClock;
    bool m_clickTunesA = true;
    double m_notchDragStart = 0.0;
    Station m_hoveredEiBi;
    Station m_hoveredMem;
    Station m_hoveredSpot;
    std::vector<SpotRect> m_spotRects;
    std::vector<QRectF> m_spotPlaced;
    std::array<LabelBlock, 2> m_labelBlocks;
    QString m_cursorFreqText;
    QString m_cursorLevelText;
    QStringList m_dbmLabels;
    QStringList m_gridLabels;
    QVector<QRect> m_gridLabelRects;
    QVector<QRect> m_bandLabelRects;
    QRect m_wfmTagRect;
    int m_appliedCursorShape = -1;
    std::int64_t m_appliedCursorKey = 0;
    bool m_frameTiming = false;
    quint64 m_framesPainted = 0;
    FrameTimes m_frameTimes;

    // ------------------------------------------------------------ model
    DeviceManagerAbstract* manager() const;
    void stopFling();
    void pickGridStep();
    bool animationOn() const;
    // Clamp of a RIT or XIT offset (0.1 Hz) for the current mode.
    std::int32_t clampOffset(std::int64_t v) const;
    void onTciDds(uint receiver, double hz);
    void onTciIf(uint receiver, uint channel, double hz);
    void onTciFilter(uint receiver, int low, int high);
    // The edges (0.1 Hz) of filter A that a request low..high (0.1 Hz)
    // comes to: ordered, mirrored into the sideband when both lie on the
    // other side of the carrier, each held to the limits. False when
    // nothing of it is left inside them (or it has no width): the request
    // is refused.
    bool fitFilterEdges(std::int64_t low, std::int64_t high, std::int32_t& fitLow, std::int32_t& fitHigh) const;
    void zoomFollow();
    // The span under the dB column and the lowest centre that keeps the
    // lower limit right of it (0.1 Hz).
    std::int64_t dbColumnSpan() const;
    std::int64_t lowestCentre() const;
    void emitNotch(size_t index, bool enable, double frequency, double width);
    void makeConnections();

    tarvCommand* m_command = nullptr;
    tarvOptions* m_options = nullptr;
    Ui_PanoramaOptions* m_ui = nullptr;
    unsigned int m_trx = 0;
    ManagerLoader* m_managerLoader = nullptr;
    DeviceFunctionsAbstract* m_functions = nullptr;

    int m_viewWidth = 1;
    int m_viewHeight = 1;
    RepaintRequest dirty{this};

    std::int64_t m_currentSampleRate = 480000;
    std::int64_t m_sampleRateTx = 480000;
    std::int64_t m_savedSampleRate = 0;
    DragValue<std::int64_t> m_ddsPos{-18000000};
    std::int64_t m_ddsSent = -18000000;
    std::int64_t m_ddsVelocity = 0;
    std::int64_t m_flingAnchor = 0;
    double m_flingStartMs = 0.0;
    int m_pressX = 0;
    std::int64_t m_freqLimitLow = 0;
    std::int64_t m_freqLimitHigh = 1600000000;
    int m_stepIndex = 0;
    std::uint32_t m_gridStep = 1;
    int m_gridLabelWidth = 100;
    EasedValue<std::int64_t> m_zoomPos{0};
    EasedValue<float> m_zoomScale{1.0f};
    DragValue<std::int64_t> m_txZoomPos{0};
    DragValue<float> m_txZoomScale{1.0f};
    EasedValue<float> m_dbmOffset{140.0f};
    EasedValue<float> m_dbmScale{80.0f};
    DragValue<float> m_dbmOffsetTx{140.0f};
    DragValue<float> m_dbmScaleTx{80.0f};
    float m_savedDbmOffset = 140.0f;
    float m_savedDbmScale = 80.0f;
    std::uint32_t m_dbmStep = 10;
    std::uint32_t m_dbmStepTx = 10;
    float m_dbmScaleAlpha = 0.15f;
    DragValue<std::int64_t> m_rulePos;
    // No stored divider yet (a first start): it is placed on the view's real
    // height when the view is laid out (resizeGL), until one is stored or dragged.
    bool m_ruleFromDefault = false;
    int m_ruleHeight = 6;
    int m_lineHeight = 20;
    bool m_lockDds = false;
    bool m_lockFilter = false;
    bool m_lockTrxFilter = false;
    DeviceFunctionsAbstract::Mode m_mode = DeviceFunctionsAbstract::USB;
    bool m_spect = false;
    bool m_prevSpect = false;
    std::int64_t m_savedCentre = 0;
    int m_tciMode = 0;
    int m_mouseMode = 0;
    // Set while onTciFilter() hands its correction back to the state, whose
    // announcement of it comes straight back here.
    bool m_correctingTciFilter = false;
    bool m_released = true;
    bool m_mouseInside = false;
    int m_hoverObject = 0;
    int m_pressObject = 0;
    Filter m_filterA;
    Filter m_filterB;

    bool m_txEnabled = false;
    bool m_txAvailable = true;
    bool m_smeterAvailable = true;
    bool m_rxTxSwitcherVisible = true;
    bool m_rememberState = true;
    bool m_renderBands = true;
    bool m_wfmStereo = false;
    bool m_eibiEnabled = false;
    bool m_highDensity = false;
    int m_currentCursor = 1;
    bool m_cursorShown = true;

    // Spectrum intake.
    std::vector<float> m_spectrumLine;
    std::vector<float> m_waterfallLine;
    std::vector<float> m_traceA, m_traceB, m_traceC, m_traceD;
    std::vector<float> m_txWorkBuffer;
    std::vector<float> m_rotateScratch;
    int m_lineLength = 4096;
    bool m_linePrimed = false;
    float m_noiseLevel = -80.0f;
    float m_instantLevel = -80.0f;
    std::array<double, 2> m_smeterLevel{{-120.0, -120.0}};
    std::array<double, 2> m_smeterAverage{{-80.0, -80.0}};
    // The S-unit text of each channel's average, made when it is read (a
    // paint, smeterText()) from the average and the VHF scale of the last
    // reading: the readings come 50 times a second or more, paints far less
    // often and none while the window is minimised.
    const QString& shownSmeterText(int channel) const;
    mutable std::array<QString, 2> m_smeterText;
    std::array<bool, 2> m_smeterVhf{{false, false}};
    mutable std::array<bool, 2> m_smeterTextStale{{false, false}};

    // Tick and waterfall clock.
    QBasicTimer m_frameTimer;
    GLViewCheck* m_glCheck = nullptr;
    bool m_glMissing = false;
    Qt::TimerType m_frameTimerType = Qt::CoarseTimer;
    bool m_dbmEaseEnabled = true;
    bool m_zoomScaleEaseEnabled = true;
    bool m_zoomPosSignalPending = false;
    bool m_forceScaleZoom = false;
    bool m_zoomFollowPending = false;
    int m_wfLinesPending = 0;
    bool m_wfFramePainted = false;
    float m_wfAccumulator = 0.0f;
    float m_wfSpeed = 1.0f;
    unsigned int m_wfRowWrap = 1023;
    int m_wfRow = 0;
    bool m_wfRowFresh = false;
    bool m_wfStop = false;
    bool m_waterfallHold = false;
    int m_wfLevelMode = 1;
    float m_wfLevelTop = 80.0f;
    float m_wfLevelBottom = 140.0f;
    float m_wfAutoTop = 80.0f;
    float m_wfAutoBottom = 140.0f;
    float m_wfLineMax = 100.0f;
    float m_wfLineMin = -200.0f;
    int m_wfDrawMode = 0;
    int m_wfOffsetTop = 0;
    int m_wfOffsetBottom = -6;
    QColor m_wfMonochromeColor{3, 111, 161, 255};
    DbmToRgb* m_wfConverter = nullptr;

    // Appearance.
    QColor m_ruleColor1{56, 56, 56, 255};
    QColor m_ruleColor2{48, 48, 48, 255};
    QColor m_backgroundFill{20, 20, 20, 255};
    QColor m_gradientTop{20, 20, 20, 255};
    QColor m_gradientBottom{70, 20, 20, 255};
    QColor m_gridColor{255, 255, 255, 35};
    QColor m_lineColor{Qt::green};
    QColor m_fillColor{0, 200, 40, 50};
    QColor m_spectrTop{8, 255, 123, 255};
    QColor m_spectrBottom{8, 62, 22, 255};
    QColor m_filterAXitColor{Qt::red};
    QColor m_txBColor{Qt::red};
    QColor m_txBBandColor{Qt::red};
    float m_txBAlpha = 30.0f / 255.0f;
    int m_backgroundType = 0;
    float m_backgroundBrightness = 0.5f;
    int m_spectrMode = 0;
    QImage m_backgroundImage;
    QImage m_currentImage;
    bool m_backgroundRebuild = false;
    QFont m_scaleFont;

    // Notches.
    std::vector<NotchFilter> m_notches;
    std::vector<bool> m_notchChanged;
    bool m_notchFiltersOn = false;
    int m_selectedNotch = -1;

    // Stations, bands and spots.
    QVector<Station> m_eibiStations;
    QVector<Station> m_memStations;
    QList<DeviceFunctionsAbstract::AmatureBand> m_bandList;
    QList<DeviceFunctionsAbstract::AmatureBand> m_broadcastBands;
    std::list<Spot> m_allSpots;
    std::list<Spot> m_currentSpots;

    QList<QMetaObject::Connection> m_optionConnections;
    QTimer* m_alphaTimer = nullptr;
    QTimer* m_hubTimer = nullptr;
    QTimer* m_spotTimer = nullptr;
    QTimer* m_cursorHideTimer = nullptr;
    QTimer* m_texturesTimer = nullptr;
};
