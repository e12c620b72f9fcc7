// The panorama's construction, its option setters, the 18 ms tick, the hover
// easing, the settings group and teardown.
#include "Panorama.h"

#include "ColorRampEdit.h"
#include "ColorWgt.h"
#include "DbmToRgb.h"
#include "DeviceManagerAbstract.h"
#include "FrameClock.h"
#include "Manager.h"
#include "ManagerLoader.h"
#include "PanoramaOptions.h"
#include "RadioNotchFilterControl.h"
#include "SpotServer.h"
#include "Tarvos2.h"
#include "TciManager.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "ui_PanoramaOptions.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace PanoramaSteps {
// Built once at the first call. Next to gridSteps() this list also has 62500 and 90000.
const std::vector<std::uint32_t>& freqSteps()
{
    static const std::vector<std::uint32_t> steps{1,     10,     50,     100,     250,     500,     1000,
                                                  2500,  5000,   10000,  25000,   50000,   62500,   90000,
                                                  100000, 125000, 250000, 500000, 1000000, 2500000, 5000000};
    return steps;
}

const std::vector<std::uint32_t>& gridSteps()
{
    static const std::vector<std::uint32_t> steps{1,      10,     50,     100,    250,     500,     1000,
                                                  2500,   5000,   10000,  25000,  50000,   100000,  125000,
                                                  250000, 500000, 1000000, 2500000, 5000000};
    return steps;
}

const std::vector<std::uint32_t>& dbmSteps()
{
    static const std::vector<std::uint32_t> steps{1, 2, 5, 10, 20, 25, 50, 100};
    return steps;
}
} // namespace PanoramaSteps

namespace {

// |a - b| * 100000 > min(|a|, |b|): the tick's test for "still gliding".
bool differs(float a, float b)
{
    // The limit is relative, one part in 100000 of the smaller magnitude: at 100 a gap of 0.0005
    // counts as arrived, one of 0.01 does not. With 0 on one side the limit is 0, and any gap at
    // all counts as different.
    return std::fabs(a - b) * 100000.0f > std::min(std::fabs(a), std::fabs(b));
}

// The colour pickers' signal that carries the colour.
const auto colourSignal = QOverload<QColor>::of(&ColorWgt::ColorChanged);

QColor withAlpha(Qt::GlobalColor c, double alpha)
{
    QColor colour(c);
    colour.setAlphaF(alpha);
    return colour;
}

} // namespace

// Sets up the view in a fixed order: the options page first, since makeConnections() needs it,
// then the buffers and timers, then the connections, and after them the timers start. Until the
// timers exist, wakeTimers() returns at once, so setting dirty that early starts nothing.
Panorama::Panorama(tarvCommand* command, tarvOptions* options, unsigned int trx, ManagerLoader* loader,
                   QWidget* parent)
    : QOpenGLWidget(parent),
      m_command(command),
      m_options(options),
      m_trx(trx),
      m_managerLoader(loader)
{
    if (m_options && m_options->panoramaOptions())
        m_ui = m_options->panoramaOptions()->ui;
    m_viewWidth = std::max(1, width());
    m_viewHeight = std::max(1, height());
    m_backgroundImage = Tarvos2::builtInImage(QStringLiteral(":resource/Panorama/background.png"));
    m_currentImage = m_backgroundImage;
    ColorRampEdit* ramp = (m_options && m_options->panoramaOptions())
                              ? m_options->panoramaOptions()->colorRampEdit
                              : nullptr;
    m_wfConverter = new DbmToRgb(ramp);

    setObjectName(QStringLiteral("PanoramaGL"));
    setAttribute(Qt::WA_MouseTracking, true);
    // The profile has to allow glBegin and the matrix stack, which the text drawing uses and a
    // core profile lacks. setFormat() must come before the widget's context is made at its first
    // show.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSamples(0);
    setFormat(format);

    m_scaleFont = font();
    m_scaleFont.setFamily(QStringLiteral("Tahoma"));
    m_scaleFont.setPixelSize(11);
    m_scaleFont.setStyleStrategy(QFont::PreferQuality);
    for (auto* trace : {&m_traceA, &m_traceB, &m_traceC, &m_traceD, &m_txWorkBuffer, &m_rotateScratch})
        trace->reserve(16384);
    m_gridLabelWidth = QFontMetrics(m_scaleFont).horizontalAdvance(QStringLiteral("  000 000 000  "));

    // Both lines get their full length once. tick() scans m_spectrumLine by m_lineLength, which
    // therefore must not exceed maxLine.
    m_spectrumLine.assign(maxLine, blankLevel);
    m_waterfallLine.assign(maxLine, blankLevel);
    m_smeterText.fill(QStringLiteral("S 0"));

    // The count is read once and sizes both vectors alike; updateAlpha() derives the notches'
    // object numbers from the index in m_notches.
    const size_t notchCount = RadioNotchFilterControl::instance()->filters();
    m_notches.assign(notchCount, NotchFilter{});
    for (NotchFilter& n : m_notches) {
        n.color = withAlpha(Qt::gray, 0.75);
        n.shadeColor = withAlpha(Qt::gray, 0.0);
    }
    m_notchChanged.assign(notchCount, false);

    struct BandRow
    {
        const char* name;
        quint64 begin;
        quint64 end;
    };
    static const BandRow broadcast[] = {
        {"120M", 2300000, 2495000},   {"90M", 3200000, 3400000},   {"75M", 3900000, 4000000},
        {"60M", 4750000, 5060000},    {"49M", 5900000, 6200000},   {"41M", 7200000, 7600000},
        {"31M", 9400000, 9900000},    {"25M", 11600000, 12200000}, {"22M", 13570000, 13870000},
        {"19M", 15100000, 15800000},  {"16M", 17480000, 17900000}, {"15M", 18900000, 19020000},
        {"13M", 21450000, 21850000},  {"11M", 25600000, 26100000}};
    for (const BandRow& row : broadcast) {
        DeviceFunctionsAbstract::AmatureBand band;
        band.begin = row.begin;
        band.end = row.end;
        band.name = QString::fromLatin1(row.name);
        m_broadcastBands.append(band);
    }
    m_filterA.isTx = true;
    m_filterB.freq.set(15000000);
    m_filterB.color = QColor(28, 200, 255, 255);

    m_alphaTimer = new QTimer(this);
    m_hubTimer = new QTimer(this);
    m_spotRects.reserve(200);
    m_spotTimer = new QTimer(this);
    m_cursorHideTimer = new QTimer(this);
    m_cursorHideTimer->setSingleShot(true);
    m_texturesTimer = new QTimer(this);
    m_texturesTimer->setSingleShot(true);
    // Connects to the timers, so it has to follow their creation; called earlier, it would hand
    // connect() null senders.
    makeConnections();

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_alphaTimer->start(20);
    m_hubTimer->start(10);
    m_frameTimer.start(FrameClock::tickMs, m_frameTimerType, this);
    m_wfConverter->open();

    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    // Sent before rxFilterChanged is connected below, so this first report does not come back
    // through onTciFilter(). The edges go out divided by 10.
    tci.setRxFilter(m_trx, m_filterA.low.value / 10, m_filterA.high.value / 10);
    connect(&tci, &Kestrova::TciTrxState::ddsFreqChanged, this, &Panorama::onTciDds);
    connect(&tci, &Kestrova::TciTrxState::ifFreqChanged, this, &Panorama::onTciIf);
    // The panorama, not the longer-lived TCI state, is the handler's
    // context: the connection goes with the panorama.
    connect(&tci, &Kestrova::TciTrxState::rxFilterChanged, this, &Panorama::onTciFilter);

    connect(m_spotTimer, &QTimer::timeout, this, &Panorama::ageSpots);
    m_spotTimer->start(1000);

    m_rulePos.set(m_viewHeight / 2);
    setEnableNotchFilters(m_notchFiltersOn);
}

// Without an options page the whole first block is skipped. The colour pickers are tested one by
// one for null, the controls from ui are not. With the panorama as the receiver, Qt drops these
// connections when it is destroyed.
void Panorama::makeConnections()
{
    if (m_ui) {
        PanoramaOptions* page = m_options->panoramaOptions();
        Ui_PanoramaOptions* ui = m_ui;
        if (page->wgtFilterAColor)
            connect(page->wgtFilterAColor, colourSignal, this, &Panorama::changedFilterAColor);
        if (page->wgtFilterBColor)
            connect(page->wgtFilterBColor, colourSignal, this, &Panorama::changedFilterBColor);
        if (page->wgtFilterABandColor)
            connect(page->wgtFilterABandColor, colourSignal, this, &Panorama::changedBandFilterAColor);
        if (page->wgtFilterBBandColor)
            connect(page->wgtFilterBBandColor, colourSignal, this, &Panorama::changedBandFilterBColor);
        if (page->wgtFilterARitColor)
            connect(page->wgtFilterARitColor, colourSignal, this, &Panorama::changedFilterARitColor);
        connect(ui->hlRxFilterATransparent, &QSlider::valueChanged, this, &Panorama::changedTransparencyFilterA);
        connect(ui->hlRxFilterBTransparent, &QSlider::valueChanged, this, &Panorama::changedTransparencyFilterB);
        connect(ui->hsRitSone, &QSlider::valueChanged, this, &Panorama::changedTransparencyFilterARit);
        connect(ui->hlTxFilterATransparent, &QSlider::valueChanged, this, &Panorama::changedTransparencyFilterAXit);
        connect(ui->slSpectrWfRate, &QSlider::valueChanged, this, &Panorama::setWfRate);
        if (page->wgtFilterATxColor)
            connect(page->wgtFilterATxColor, colourSignal, this, &Panorama::changedFilterAXitColor);
        if (page->wgtFilterATxBandColor)
            connect(page->wgtFilterATxBandColor, colourSignal, this,
                    &Panorama::changedBandFilterAXitColor);
        connect(ui->chbRenderFilterSmeter, &QCheckBox::toggled, this, &Panorama::setSmeterAvalible);
        connect(ui->chbShowStationsfromMem, &QCheckBox::toggled, this, &Panorama::onUpdate);
        connect(ui->chbDisplay4K, &QCheckBox::toggled, this, &Panorama::on4K);
        // The page can have the boxes of onConnectSignals() cut off and joined again; the other
        // connections made in this method stay in place meanwhile.
        connect(page, &PanoramaOptions::disconnectSinghals, this, &Panorama::onDisconnectSignals);
        connect(page, &PanoramaOptions::connectSignals, this, &Panorama::onConnectSignals);
        connect(page, &PanoramaOptions::spectrLineColor, this, &Panorama::setOptLineColor);
        connect(page, &PanoramaOptions::spectrFillColor, this, &Panorama::setOptFillColor);
        connect(page, &PanoramaOptions::spectrFillTransparent, this, &Panorama::setOptFillTransparent);
        connect(ui->chbSavePanStateInBand, &QCheckBox::toggled, this, &Panorama::setRemeberState);
        connect(ui->chbSavePanZoomInBand, &QCheckBox::toggled, this, &Panorama::setRemeberZoomState);
        connect(ui->chbStopInTxMode, &QCheckBox::toggled, this, &Panorama::setStopWfFlag);
        connect(ui->chbRenderFilterOnWf, &QCheckBox::toggled, this, &Panorama::setEnableFilterWF);
        connect(ui->chbRenderFilterText, &QCheckBox::toggled, this, &Panorama::setEnableFilterText);
        connect(ui->sbWfOffsetTop, QOverload<int>::of(&QSpinBox::valueChanged), this, &Panorama::setWfOffsetTop);
        connect(ui->sbWfOffsetBottom, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &Panorama::setWfOffsetBottom);
        if (page->wgtWfMonohromeColor)
            connect(page->wgtWfMonohromeColor, colourSignal, this, &Panorama::setWfMonohromeColor);
        if (page->wgtSpectrGradientTop)
            connect(page->wgtSpectrGradientTop, colourSignal, this, &Panorama::setOptSpectrColorTop);
        if (page->wgtSpectrGradientBottom)
            connect(page->wgtSpectrGradientBottom, colourSignal, this,
                    &Panorama::setOptSpectrColorBottom);
        onConnectSignals();
        if (page->wgtBackgroundSolidColor)
            connect(page->wgtBackgroundSolidColor, colourSignal, this,
                    &Panorama::setBackgroundFillColor);
        connect(page, &PanoramaOptions::backgroundGradientColors, this, &Panorama::setBackgroundGradientColor);
        connect(ui->hsBackgroundBrightness, &QSlider::valueChanged, this, &Panorama::setBackgroundBrightnes);
        connect(page, &PanoramaOptions::backgroundImage, this, &Panorama::setBackgroundImage);
        connect(page, &PanoramaOptions::spectrGridColor, this, &Panorama::setColorGrid);
        connect(ui->chbRenderBands, &QCheckBox::toggled, this, &Panorama::setRenderBands);
        // Context the panorama: the options dialog outlives it.
        connect(ui->chbRenderBroadcastBands, &QCheckBox::toggled, this, [this](bool) { dirty = true; });
        connect(ui->chbRenderBands, &QCheckBox::toggled, this, [this](bool) { dirty = true; });
        connect(ui->chbHideDisabledNF, &QCheckBox::toggled, this, &Panorama::onNideDisabledNF);
    }
    connect(m_alphaTimer, &QTimer::timeout, this, &Panorama::updateAlpha);
    connect(m_hubTimer, &QTimer::timeout, this, &Panorama::updateFreq);
    connect(m_cursorHideTimer, &QTimer::timeout, this, &Panorama::setAutoHideCursor);
    connect(m_texturesTimer, &QTimer::timeout, this, &Panorama::updateTexturesTimeout);
    if (m_command)
        connect(m_command, &tarvCommand::sTxBandFilter, this, &Panorama::setTxBandFilter);
    if (auto* hub = qobject_cast<Manager*>(manager()))
        connect(hub, &Manager::signalfindMaximum, this, &Panorama::findMaximum);
    // Once a frame at most, however fast the spots come.
    connect(SpotServer::instance(), &SpotServer::refreshed, this, &Panorama::onSpotServer);
}

// Cuts the connection kept in m_contextGone and stops the frame, hub and alpha timers before
// freeing anything. makeCurrent() has to precede releaseGL(), since OpenGL deletes objects in the
// current context, and doneCurrent() comes after the converter is gone.
Panorama::~Panorama()
{
    disconnect(m_contextGone);
    m_frameTimer.stop();
    m_hubTimer->stop();
    m_alphaTimer->stop();
    m_wfConverter->close();
    makeCurrent();
    releaseGL();
    // The converter's destructor waits for a running pass and disowns the
    // queued ones.
    delete m_wfConverter;
    m_wfConverter = nullptr;
    doneCurrent();
}

DeviceManagerAbstract* Panorama::manager() const
{
    return m_managerLoader ? m_managerLoader->getManager() : nullptr;
}

// Without an options page this is false, so the target setters below apply their values at once.
bool Panorama::animationOn() const
{
    return m_ui && m_ui->chbAnimation->isChecked();
}

// ---------------------------------------------------------------- OpenGL

// The drawing half lives in PanoramaGL.cpp, PanoramaOverlays.cpp and
// PanoramaPick.cpp, the mouse in PanoramaInput.cpp.

// ---------------------------------------------------------------- tick

RepaintRequest& RepaintRequest::operator=(bool on)
{
    // dirty is such an object: writing true to it also wakes the resting timers, while writing
    // false clears the flag and leaves them alone. A setter that changes what is drawn therefore
    // needs no more than dirty = true to get its frame.
    m_on = on;
    if (on)
        m_owner->wakeTimers();
    return *this;
}

// Requests a repaint but wakes the frame timer alone; the hub and hover timers keep resting.
void RepaintRequest::markFrame()
{
    m_on = true;
    m_owner->wakeFrameTimer();
}

// m_hubTimer doubles as the sign that the constructor has made the timers. A running timer is left
// alone, because start() would begin its interval afresh: requests every 10 ms would then keep
// pushing back a tick due after 18 ms. While the context is missing no tick is started.
void Panorama::wakeFrameTimer()
{
    if (m_hubTimer && !m_glMissing && !m_frameTimer.isActive())
        m_frameTimer.start(FrameClock::tickMs, m_frameTimerType, this);
}

void Panorama::wakeTimers()
{
    // Null while the constructor has not made them yet; they start there.
    if (!m_hubTimer || !m_alphaTimer)
        return;
    if (!m_glMissing && !m_frameTimer.isActive())
        m_frameTimer.start(FrameClock::tickMs, m_frameTimerType, this);
    if (!m_hubTimer->isActive())
        m_hubTimer->start();
    if (!m_alphaTimer->isActive())
        m_alphaTimer->start();
}

bool Panorama::hubTimerActive() const
{
    return m_hubTimer && m_hubTimer->isActive();
}

bool Panorama::alphaTimerActive() const
{
    return m_alphaTimer && m_alphaTimer->isActive();
}

void Panorama::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_frameTimer.timerId())
        tick();
    QOpenGLWidget::timerEvent(event);
}

// Advances the waterfall row, the glides and the fling by one step, then issues at most one frame
// and lets the timer rest if nothing is left to do. A glide covers a tenth of the remaining
// distance per tick: from 100 to 200 it goes 110, 119, 127.1. The steps set dirty, so the repaint
// has to come after them.
void Panorama::tick()
{
    // 1. Waterfall row clock: moves while frames arrive and get painted.
    const int pending = m_wfLinesPending--;
    // pending is the count before this tick's decrement. Starting at 1, one tick may move the row,
    // the next finds 0 and does not, and the counter comes to rest at -1, the value restIfIdle()
    // waits for. m_wfFramePainted limits the row clock to one step per painted frame.
    if (pending > 0 && m_wfFramePainted) {
        if (m_txEnabled) {
            if (!m_wfStop)
                m_wfAccumulator += m_wfSpeed;
        } else {
            // A row is new when the whole part of the sum changes: at a speed of 0.4, going from
            // 0.8 to 1.2 starts row 1, and from 1.2 to 1.6 stays in it. The speed set by
            // setWfRate() is below 1, so no row is skipped.
            const int before = static_cast<int>(m_wfAccumulator);
            m_wfAccumulator += m_wfSpeed;
            if (static_cast<int>(m_wfAccumulator) != before) {
                m_wfRowFresh = false;
                m_linePrimed = false;
            }
        }
        if (m_wfAccumulator > float(m_wfRowWrap + 1))
            m_wfAccumulator = 0.0f;
        // The remainder keeps the row within 0 to 2047, whatever m_wfRowWrap is.
        m_wfRow = static_cast<int>(std::floor(std::fmod(m_wfAccumulator, 2048.0f)));
        m_wfFramePainted = false;
    }
    if (m_wfLinesPending < -1)
        m_wfLinesPending = -1;

    // 2. dBm glide.
    if (m_rememberState && m_dbmEaseEnabled) {
        for (EasedValue<float>* v : {&m_dbmOffset, &m_dbmScale}) {
            if (differs(v->value, v->target)) {
                const float next = v->value * 0.9f + v->target * 0.1f;
                v->set(next);
                updateDbmStep();
                dirty = true;
            }
        }
    }

    // 3. Zoom-position glide; it ends within 1 Hz of the target.
    if (m_zoomPos.value != m_zoomPos.target) {
        // The glide stops at a distance of 10 and does not jump the rest. Closer than that, a
        // tenth of the way is less than 1 and the cast to an integer can swallow it: from 91
        // towards 100 the next value would be 91.9, cut to 91 again, and the timer would never
        // rest.
        if (std::llabs(m_zoomPos.value - m_zoomPos.target) > 10) {
            const auto next = static_cast<std::int64_t>(double(m_zoomPos.target) * 0.1 + double(m_zoomPos.value) * 0.9);
            m_zoomPos.set(next);
            pickGridStep();
            dirty = true;
            if (m_zoomPosSignalPending)
                emit zoomPosChanged(m_zoomPos.value);
        } else if (m_zoomPosSignalPending) {
            // Cleared before the last emit, so that a slot which sets the flag again is not
            // overruled.
            m_zoomPosSignalPending = false;
            emit zoomPosChanged(m_zoomPos.value);
        }
    }

    // 4. Zoom-factor glide.
    if (m_zoomScaleEaseEnabled && (m_zoomScale.value != 0.0f || m_forceScaleZoom)) {
        // Arrival clears m_forceScaleZoom, which had let the glide run even with a factor of 0;
        // without the flag a factor of 0 keeps this step off.
        if (!differs(m_zoomScale.value, m_zoomScale.target)) {
            m_zoomScale.set(m_zoomScale.value);
            m_forceScaleZoom = false;
        } else {
            m_zoomScale.set(m_zoomScale.value * 0.9f + m_zoomScale.target * 0.1f);
            pickGridStep();
            dirty = true;
        }
    }

    // 5. Fling, pinned at the limits without losing its speed.
    if (m_lockDds) {
        // With the centre locked the fling and the automatic levels are left out, but a frame
        // asked for by the steps above is still issued.
        if (dirty)
            issueFrame();
        restIfIdle();
        return;
    }
    const std::int64_t half = m_currentSampleRate / 2;
    const std::int64_t highest = -lowestCentre(); // lowest centre
    // The base carries the centre with its sign turned, hence the swapped names. A sample rate of
    // 192000 and an upper limit of 30000000 give 96000 - 30000000 = -29904000: the centre stops at
    // 29.904 MHz, where the upper edge of the received band meets the limit.
    const std::int64_t lowest = half - m_freqLimitHigh;  // highest centre
    std::int64_t base = m_ddsPos.base + m_ddsVelocity;
    // std::clamp needs a lower bound that is not above the upper one; if the limits cross, the
    // base moves unbounded.
    if (lowest <= highest)
        base = std::clamp(base, lowest, highest);
    m_ddsPos.base = base;
    m_ddsPos.value = m_ddsPos.base + m_ddsPos.delta;
    if (m_ddsVelocity != 0)
        dirty = true;

    // 6. Automatic waterfall levels and the repaint.
    if (dirty) {
        if (m_wfLevelMode == 1 && !m_txEnabled && m_lineLength > 3) {
            // Leaves out the first two values and the last. With m_lineLength at 4, the least that
            // the test above lets through, the range holds just index 2, so minmax_element has at
            // least one value to point to.
            const auto first = m_spectrumLine.begin() + 2;
            const auto last = m_spectrumLine.begin() + (m_lineLength - 1);
            const auto [lo, hi] = std::minmax_element(first, last);
            float mx = std::min(std::max(*hi, -150.0f), 50.0f);
            float mn = std::min(std::max(*lo, -190.0f), 0.0f);
            // Keeps at least 20 dB between the levels: a flat line at -120 gives a top of -120 and
            // a bottom of -140. The averages below take in a tenth of each new pair, so a single
            // odd line shifts them little.
            mn = std::min(mn, mx - 20.0f);
            m_wfLineMax = mx;
            m_wfLineMin = mn;
            m_wfAutoTop = 0.9f * m_wfAutoTop + 0.1f * mx;
            m_wfAutoBottom = 0.9f * m_wfAutoBottom + 0.1f * mn;
        }
        issueFrame();
    }
    restIfIdle();
}

// update() merely queues the paint, so dirty can be cleared right after it; a change made from
// then on sets it again and gets a frame of its own.
void Panorama::issueFrame()
{
    update();
    dirty = false;
    // The repaints of the window's other widgets that wait for a frame are
    // asked for in this same pass, so that Qt composes the window once for
    // all of them. Hidden, or in a minimised window, the view draws nothing.
    if (isVisible() && !window()->isMinimized())
        FrameClock::of(this)->frame();
}

void Panorama::restIfIdle()
{
    // Anything still easing, moving or due on the waterfall's row clock
    // keeps the timer; otherwise it rests until the next repaint request.
    if (dirty || m_wfLinesPending > -1 || m_zoomPosSignalPending || std::llabs(m_zoomPos.value - m_zoomPos.target) > 10)
        return;
    // These tests repeat the conditions of the steps in tick(). A motion added there needs its
    // test here too, or the timer stops in the middle of it.
    if (m_rememberState && m_dbmEaseEnabled
        && (differs(m_dbmOffset.value, m_dbmOffset.target) || differs(m_dbmScale.value, m_dbmScale.target)))
        return;
    if (m_zoomScaleEaseEnabled && (m_zoomScale.value != 0.0f || m_forceScaleZoom)
        && (m_forceScaleZoom || differs(m_zoomScale.value, m_zoomScale.target)))
        return;
    // A locked centre ignores the velocity, since tick() returns before the fling.
    if (!m_lockDds && m_ddsVelocity != 0)
        return;
    m_frameTimer.stop();
}

// Setting a target does not set dirty, so the timers are woken by hand; tick() then sees the
// difference, glides if its dBm step is enabled, and asks for the frames.
void Panorama::setOffsetDbmTarget(float dB)
{
    wakeTimers();
    m_dbmOffset.target = dB;
    if (!animationOn())
        m_dbmOffset.set(dB);
}

void Panorama::setScaleDbmTarget(float dB)
{
    wakeTimers();
    m_dbmScale.target = dB;
    if (!animationOn())
        m_dbmScale.set(dB);
}

// A call with the position already in force, or with a zoom factor of 0 that is not being forced,
// returns early and leaves m_zoomFollowPending for a later call.
void Panorama::setOffsetZoomTarget(qlonglong pos)
{
    wakeTimers();
    if (pos == m_zoomPos.value || (m_zoomScale.value == 0.0f && !m_forceScaleZoom))
        return;
    const std::int64_t half = m_currentSampleRate / 2;
    // With half at 48000, a position of 60000 is cut to 48000 if the sample rate is the one saved;
    // at another rate it is dropped and the old target stays.
    if (m_currentSampleRate == m_savedSampleRate || (pos >= -half && pos <= half))
        m_zoomPos.target = std::clamp<std::int64_t>(pos, -half, half);
    if (!animationOn())
        m_zoomPos.set(m_zoomPos.target);
    if (m_zoomFollowPending) {
        // Cleared before the emits, so that a slot calling back in here does not do the follow-up
        // twice. With no mouse action under way, the requested position gives way to filter A's
        // frequency.
        m_zoomFollowPending = false;
        if (m_mouseMode != 0) {
            emit zoomPosChanged(m_zoomPos.value);
        } else {
            m_zoomPos.setAll(m_filterA.freq.value);
            pickGridStep();
            dirty = true;
            emit zoomPosChanged(m_zoomPos.value);
        }
    }
}

// Compares with the target, not the current value, so repeating a request during its glide does
// nothing. With animation off the grid step is picked here, because tick() then finds no movement
// to do it for.
void Panorama::setScaleZoomTarget(float factor)
{
    wakeTimers();
    if (!differs(factor, m_zoomScale.target))
        return;
    m_zoomScale.target = factor;
    if (!animationOn()) {
        m_zoomScale.set(factor);
        pickGridStep();
        dirty = true;
    }
}

// Holds until tick() finds the factor at its target; meanwhile both the factor's glide and
// setOffsetZoomTarget() work with a factor of 0.
void Panorama::setForceScaleZoom()
{
    wakeTimers();
    m_forceScaleZoom = true;
}

void Panorama::initOptions()
{
    m_wfDrawMode = m_ui ? std::clamp(m_ui->cbWfRDrawMode->currentIndex(), 0, 2) : 0;
    // The kind of background, its solid colour and its brightness as the
    // page shows them: they come on change only, and without them the
    // gradient and picture the page announces stay unseen.
    if (m_ui) {
        setBackgroundType(m_ui->cbBackgroundType->currentIndex());
        setBackgroundBrightnes(m_ui->hsBackgroundBrightness->value());
        if (ColorWgt* solid = m_options->panoramaOptions()->wgtBackgroundSolidColor)
            setBackgroundFillColor(solid->getColor());
    }
    dirty = true;
}

// ---------------------------------------------------------------- hover easing

void Panorama::updateAlpha()
{
    // During a mouse action the pressed object decides for the scale and the filters, so the
    // highlight stays on what was pressed.
    const int name = m_mouseMode == 0 ? m_hoverObject : m_pressObject;
    // Whether anything moved; a pass where nothing did lets the timer rest
    // until the next repaint request or mouse event.
    bool moved = false;
    // Moves a value one step towards a limit and pins it there. A pinned value does not count as
    // moved, which lets the timer stop. A filter highlight needs about nine passes from 0 to 0.9,
    // some 180 ms at 20 ms a pass.
    const auto ease = [this, &moved](float& v, bool up, float step, float lo, float hi) {
        const float next = up ? v + step : v - step;
        if (next >= hi && up) {
            v = hi;
        } else if (next <= lo && !up) {
            v = lo;
        } else {
            v = next;
            dirty = true;
            moved = true;
        }
    };
    ease(m_dbmScaleAlpha, name == 2 && m_mouseInside, 0.03f, 0.15f, 0.4f);
    ease(m_filterA.bodyHoverAlpha, name == 4 && m_mouseInside, 0.1f, 0.0f, 0.9f);
    ease(m_filterA.edgeHoverAlpha, (name == 6 || name == 7) && m_mouseInside, 0.1f, 0.0f, 0.9f);
    for (size_t k = 0; k < m_notches.size(); ++k) {
        // Notch k owns two object numbers, 30 + 2k and the one after: notch 3 has 36 and 37. The
        // mouse mode is compared with the same numbers, so a notch stays lit while it is being
        // dragged.
        const int a = 30 + 2 * int(k);
        const bool on = m_hoverObject == a || m_hoverObject == a + 1 || m_mouseMode == a || m_mouseMode == a + 1;
        // Stepped and set on every pass; a repaint only when it changed.
        QColor& c = m_notches[k].shadeColor;
        // Compared on the scale of 0 to 255: a step of 0.08 is about 20 there and shows as a
        // change, while at 0 or 0.7 the clamp holds the value and the timer may rest.
        const int alpha = c.alpha();
        c.setAlphaF(std::clamp(c.alphaF() + (on ? 0.08 : -0.08), 0.0, 0.7));
        if (c.alpha() != alpha) {
            dirty = true;
            moved = true;
        }
    }
    ease(m_filterB.bodyHoverAlpha, name == 8 && m_mouseInside, 0.1f, 0.0f, 0.9f);
    ease(m_filterB.edgeHoverAlpha, (name == 10 || name == 11) && m_mouseInside, 0.1f, 0.0f, 0.9f);
    if (m_filterA.ritEnable || m_filterA.xitEnable) {
        if (m_filterA.flashAlpha > 0.0f) {
            m_filterA.flashAlpha = std::max(0.0f, m_filterA.flashAlpha - 0.05f);
            dirty = true;
            moved = true;
        } else if (m_filterA.flashAlpha < 0.0f) {
            m_filterA.flashAlpha = 0.0f;
        }
    }
    if (!moved)
        m_alphaTimer->stop();
}

// ---------------------------------------------------------------- settings

namespace {

// An unreadable value or one out of range gives the fallback, not the nearest limit: a stored
// DbmOffset of 250 is read as 140, not 220. NaN fails both comparisons and falls back too.
float readFloat(QSettings* s, const char* key, float fallback, float lo, float hi)
{
    bool ok = false;
    const float v = s->value(QLatin1String(key), fallback).toFloat(&ok);
    return (ok && v >= lo && v <= hi) ? v : fallback;
}

qint64 readInt64(QSettings* s, const char* key)
{
    bool ok = false;
    const qint64 v = s->value(QLatin1String(key), 0).toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

// The group and the keys must match readSettings(). The values in force are stored, not the
// targets, so a close during a glide saves the point it had reached.
void Panorama::writeSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("Panorama"));
    settings->setValue(QStringLiteral("DbmOffset"), m_dbmOffset.value);
    settings->setValue(QStringLiteral("ScaleOffset"), m_dbmScale.value);
    settings->setValue(QStringLiteral("DbmOffsetTX"), m_dbmOffsetTx.value);
    settings->setValue(QStringLiteral("ScaleOffsetTX"), m_dbmScaleTx.value);
    settings->setValue(QStringLiteral("m_rulePos"), qint64(m_rulePos.base + m_rulePos.delta));
    settings->setValue(QStringLiteral("RenderBands"), m_renderBands);
    settings->setValue(QStringLiteral("SaveStateInBand"), m_rememberState);
    settings->setValue(QStringLiteral("SaveZoomInBand"), m_zoomScale.value);
    settings->setValue(QStringLiteral("currentSampleRate"), qint64(m_currentSampleRate));
    settings->setValue(QStringLiteral("currentDdsPos"), qint64(m_ddsPos.value));
    settings->setValue(QStringLiteral("currentFilterPos"), qint64(m_filterA.freq.value));
    settings->setValue(QStringLiteral("currentZoomScale"), m_zoomScale.value);
    settings->setValue(QStringLiteral("currentZoomPos"), qint64(m_zoomPos.value));
    settings->setValue(QStringLiteral("currentCursor"), m_currentCursor);
    settings->endGroup();
}

void Panorama::readSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("Panorama"));
    m_dbmOffset.set(readFloat(settings, "DbmOffset", 140.0f, 0.0f, 220.0f));
    m_dbmOffsetTx.set(readFloat(settings, "DbmOffsetTX", 140.0f, 0.0f, 220.0f));
    m_dbmScale.set(readFloat(settings, "ScaleOffset", 80.0f, 30.0f, 200.0f));
    m_dbmScaleTx.set(readFloat(settings, "ScaleOffsetTX", 80.0f, 30.0f, 200.0f));
    {
        const qint64 fallback = std::max(400, height() / 2);
        bool ok = false;
        qint64 v = settings->value(QStringLiteral("m_rulePos"), fallback).toLongLong(&ok);
        // A position that is missing, unreadable, below m_ruleHeight + 10 or above 2048 is
        // replaced by the fallback, and m_ruleFromDefault keeps note of that.
        m_ruleFromDefault = !settings->contains(QStringLiteral("m_rulePos")) || !ok || v < m_ruleHeight + 10 ||
                            v > 2048;
        if (m_ruleFromDefault)
            v = fallback;
        m_rulePos.base = v;
        m_rulePos.delta = 0;
    }
    m_renderBands = settings->value(QStringLiteral("RenderBands"), true).toBool();
    m_rememberState = settings->value(QStringLiteral("SaveStateInBand"), true).toBool();
    m_zoomScale.value = settings->value(QStringLiteral("SaveZoomInBand"), true).toBool() ? 1.0f : 0.0f;
    m_savedSampleRate = readInt64(settings, "currentSampleRate");
    readInt64(settings, "currentZoomPos");
    readInt64(settings, "currentDdsPos");
    readInt64(settings, "currentFilterPos");
    {
        bool ok = false;
        float z = settings->value(QStringLiteral("currentZoomScale"), 1.0f).toFloat(&ok);
        // toFloat() accepts the words for NaN and infinity as numbers, and std::clamp lets NaN
        // through, so finiteness is tested apart.
        if (!ok || !std::isfinite(z))
            z = 1.0f;
        m_zoomScale.setAll(std::clamp(z, 1.0f, 32.0f));
    }
    // The centre and filter position in force are saved with the rest at
    // the close (writeSettings); a read never writes the file it reads.
    {
        bool ok = false;
        const int c = settings->value(QStringLiteral("currentCursor"), 1).toInt(&ok);
        m_currentCursor = (ok && c >= 0 && c <= 3) ? c : 1;
    }
    settings->endGroup();
    m_rulePos.value = m_rulePos.base + m_rulePos.delta;
    m_wfAutoBottom = m_dbmOffset.value;
    m_wfAutoTop = m_dbmScale.value;
    updateDbmStep();
    dirty = true;
}

void Panorama::setRenderBands(bool state)
{
    m_renderBands = state;
    dirty = true;
}

void Panorama::setRemeberZoomState(bool)
{
}

void Panorama::setRemeberState(bool state)
{
    m_rememberState = state;
}

// ---------------------------------------------------------------- stations

void Panorama::setEiBiStations(const QList<Station>& list)
{
    m_eibiStations = QVector<Station>(list.begin(), list.end());
    dirty = true;
}

void Panorama::setMemStations(const QList<Station>& list)
{
    m_memStations = QVector<Station>(list.begin(), list.end());
    dirty = true;
}

void Panorama::setEiBiEnabled(bool state)
{
    m_eibiEnabled = state;
    dirty = true;
}

void Panorama::setVisibleRxTxSwitcher(bool state)
{
    m_rxTxSwitcherVisible = state;
    dirty = true;
}

void Panorama::updateTextures()
{
    m_texturesTimer->start(3000);
}

void Panorama::updateTexturesTimeout()
{
}

void Panorama::restartFrameTimer(Qt::TimerType type)
{
    // The type is stored even without a context, so that a later wakeFrameTimer() starts the timer
    // with it. Here a running timer is restarted, since a new type takes effect only through
    // start().
    m_frameTimerType = type;
    if (!m_glMissing)
        m_frameTimer.start(FrameClock::tickMs, type, this);
}

// ---------------------------------------------------------------- options

void Panorama::changedFilterAColor(const QColor& c) { m_filterA.color = c; dirty = true; }
void Panorama::changedBandFilterAColor(const QColor& c) { m_filterA.bandColor = c; dirty = true; }
void Panorama::changedFilterARitColor(const QColor& c) { m_filterA.ritColor = c; dirty = true; }
void Panorama::changedFilterBColor(const QColor& c) { m_filterB.color = c; dirty = true; }
void Panorama::changedBandFilterBColor(const QColor& c) { m_filterB.bandColor = c; dirty = true; }
void Panorama::changedFilterTxBColor(const QColor& c) { m_txBColor = c; dirty = true; }
void Panorama::changedBandFilterTxBColor(const QColor& c) { m_txBBandColor = c; dirty = true; }
void Panorama::changedTransparencyFilterTxB(int value) { m_txBAlpha = std::clamp(value, 0, 255) / 255.0f; dirty = true; }
void Panorama::changedFilterAXitColor(const QColor& c) { m_filterA.txColor = c; dirty = true; }
void Panorama::changedBandFilterAXitColor(const QColor& c) { m_filterA.txBandColor = c; dirty = true; }

void Panorama::setColorRule(const QColor& first, const QColor& second)
{
    m_ruleColor1 = first;
    m_ruleColor2 = second;
}

void Panorama::changedTransparencyFilterA(int v) { m_filterA.transparency = float(std::clamp(v, 0, 255)); dirty = true; }
void Panorama::changedTransparencyFilterB(int v) { m_filterB.transparency = float(std::clamp(v, 0, 255)); dirty = true; }
void Panorama::changedTransparencyFilterARit(int v) { m_filterA.ritTransparency = float(std::clamp(v, 0, 150)); dirty = true; }
void Panorama::changedTransparencyFilterAXit(int v) { m_filterA.txTransparency = float(std::clamp(v, 0, 150)) * 0.00392f; dirty = true; }

void Panorama::setWfRate(int v)
{
    // A higher slider value slows the waterfall: 5 gives 0.9 rows per painted frame, 25 gives 0.5,
    // and from 48 on it stays at 0.05. The clamp keeps the speed above 0 and below 1, which the
    // row clock in tick() relies on.
    m_wfSpeed = 1.0f - std::clamp(float(v) * 0.02f, 0.1f, 0.95f);
}

void Panorama::updateWfStep()
{
    if (m_ui)
        setWfRate(m_ui->slSpectrWfRate->value());
}

void Panorama::setSmeterAvalible(bool state) { m_smeterAvailable = state; dirty = true; }
void Panorama::setTxAvalible(bool state) { m_txAvailable = state; dirty = true; }
void Panorama::onUpdate(bool) { dirty = true; }

void Panorama::on4K(bool on)
{
    if (on == m_highDensity)
        return;
    m_highDensity = on;
    dirty = true;
}

void Panorama::setOptLineColor(const QColor& c) { m_lineColor = c; dirty = true; }

void Panorama::setOptFillColor(const QColor& c)
{
    // The new colour's own alpha is dropped, because transparency has its own setter,
    // setOptFillTransparent(); the two can come in either order.
    const int alpha = m_fillColor.alpha();
    m_fillColor = c;
    m_fillColor.setAlpha(alpha);
    dirty = true;
}

void Panorama::setOptFillTransparent(int a) { m_fillColor.setAlpha(std::clamp(a, 0, 255)); dirty = true; }

void Panorama::setAutoHideCursor()
{
    m_cursorShown = !(m_ui && m_ui->chbAutoHideCursor->isChecked());
    dirty = true;
}

// tick() looks at m_wfStop only while transmitting, so there it does not hold the row clock in
// reception.
void Panorama::setStopWfFlag(bool state) { m_wfStop = state; dirty = true; }
void Panorama::setWaterfaldHold(bool state) { m_waterfallHold = state; dirty = true; }
void Panorama::setEnableFilterWF(bool state) { m_filterA.showOnWaterfall = m_filterB.showOnWaterfall = state; }
void Panorama::setEnableFilterText(bool state) { m_filterA.showText = m_filterB.showText = state; }
void Panorama::setWfOffsetTop(int v) { m_wfOffsetTop = v; dirty = true; }
void Panorama::setWfOffsetBottom(int v) { m_wfOffsetBottom = v - 6; dirty = true; }
void Panorama::setWfMonohromeColor(const QColor& c) { m_wfMonochromeColor = c; dirty = true; }
void Panorama::setOptSpectrColorTop(const QColor& c) { m_spectrTop = c; dirty = true; }
void Panorama::setOptSpectrColorBottom(const QColor& c) { m_spectrBottom = c; dirty = true; }
void Panorama::setSpectrMode(int v) { m_spectrMode = std::clamp(v, 0, 1); dirty = true; }

// Mode 0 derives fixed levels from the dBm scale at the moment of the call: an offset of 140 and a
// scale of 80 give a top of -60 and a bottom of -140. Mode 1 is served by tick(), which averages
// its levels from the spectrum line.
void Panorama::setWfLevelMode(int v)
{
    m_wfLevelMode = v;
    if (v == 0) {
        m_wfLevelTop = m_dbmScale.value - m_dbmOffset.value;
        m_wfLevelBottom = -m_dbmOffset.value;
    }
    dirty = true;
}

void Panorama::setWfRenderMode(int v) { m_wfDrawMode = std::clamp(v, 0, 2); dirty = true; }
void Panorama::setBackgroundType(int v) { m_backgroundType = v; dirty = true; }
void Panorama::setBackgroundFillColor(const QColor& c) { m_backgroundFill = c; dirty = true; }

void Panorama::setBackgroundGradientColor(const QColor& top, const QColor& bottom)
{
    m_gradientTop = top;
    m_gradientBottom = bottom;
    dirty = true;
}

void Panorama::setBackgroundBrightnes(int v) { m_backgroundBrightness = std::clamp(float(v) * 0.01f, 0.0f, 1.0f); dirty = true; }

void Panorama::setBackgroundImage(const QImage& image)
{
    m_currentImage = image;
    // Marks the picture as changed; nothing is uploaded here, so the setter needs no current
    // context.
    m_backgroundRebuild = true;
    dirty = true;
}

void Panorama::setColorGrid(const QColor& c) { m_gridColor = c; dirty = true; }

void Panorama::setWfmStereo(bool state)
{
    if (state == m_wfmStereo)
        return;
    m_wfmStereo = state;
    dirty = true;
}

void Panorama::setBandList(const QList<DeviceFunctionsAbstract::AmatureBand>& list)
{
    m_bandList = list;
    dirty = true;
}

void Panorama::onDisconnectSignals()
{
    for (const QMetaObject::Connection& c : m_optionConnections)
        disconnect(c);
    // Without this the next cut would go through the dead handles again.
    m_optionConnections.clear();
}

// Does not look whether the boxes are already connected: a second call without
// onDisconnectSignals() in between would connect them twice, and each change would run its setter
// twice. Index changes made while the boxes are cut off are not delivered afterwards.
void Panorama::onConnectSignals()
{
    if (!m_ui)
        return;
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    m_optionConnections.append(connect(m_ui->cbSpectrRenderMode, changed, this, &Panorama::setSpectrMode));
    m_optionConnections.append(connect(m_ui->cbWfRenderMode, changed, this, &Panorama::setWfLevelMode));
    m_optionConnections.append(connect(m_ui->cbWfRDrawMode, changed, this, &Panorama::setWfRenderMode));
    m_optionConnections.append(connect(m_ui->cbBackgroundType, changed, this, &Panorama::setBackgroundType));
}
