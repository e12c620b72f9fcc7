// The band-scope view's state: frequency window, zoom, levels, receivers,
// timers, spectrum input and settings. Drawing is in PanBandScopeGL.cpp, the
// mouse in PanBandScopeMouse.cpp.
#include "PanBandScope.h"

#include "CheckedConnect.h"
#include "DbmToRgb.h"
#include "FontManager.h"
#include "GLViewCheck.h"
#include "PanoramaOptions.h"
#include "Tarvos2.h"
#include "TextGL2.h"
#include "tarvOptions.h"
#include "tarvTimer.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLTexture>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Steps in 0.1 Hz, from 0.1 Hz (1) to 100 MHz (1000000000). They must stay in rising order:
// updateDdsGridStep takes the first one that is wide enough, and setStepFreqIndex treats a higher
// index as a coarser step.
const qint64 stepValues[] = {1, 10, 50, 100, 250, 500, 1000, 2500, 5000, 10000, 25000, 50000, 100000, 150000,
                             250000, 500000, 1000000, 2500000, 5000000, 10000000, 25000000, 50000000, 100000000,
                             250000000, 500000000, 1000000000};

// Band edges in whole Hz, unlike the 0.1 Hz integers of the frequency window; the constructor
// copies them unscaled into AmatureBand records.
struct Broadcast
{
    const char* name;
    quint64 begin;
    quint64 end;
};
const Broadcast broadcastTable[] = {
    {"120M", 2300000, 2495000},   {"90M", 3200000, 3400000},    {"75M", 3900000, 4000000},
    {"60M", 4750000, 5060000},    {"49M", 5900000, 6200000},    {"41M", 7200000, 7600000},
    {"31M", 9400000, 9900000},    {"25M", 11600000, 12200000},  {"22M", 13570000, 13870000},
    {"19M", 15100000, 15800000},  {"16M", 17480000, 17900000},  {"15M", 18900000, 19020000},
    {"13M", 21450000, 21850000},  {"11M", 25600000, 26100000},
};

// Kept just under 8192 = 2^13, so the decimation exponent of the largest zoom is 12, which is
// maxDecimation, and the rest left for halveBelowTwo, 8190 / 4096, is still below 2.
constexpr float maxZoom = 8190.0f;
constexpr int maxDecimation = 12;

// Gives the part of a zoom that decimation by powers of two does not cover: 5 becomes 2.5, then
// 1.25, which goes with an exponent of 2. The argument must be finite; values below 2 come back
// unchanged.
float halveBelowTwo(float z)
{
    while (z >= 2.0f)
        z *= 0.5f;
    return z;
}

double primaryRatio()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}

} // namespace

// Builds the whole state without starting a timer; showEvent or a later wakeAnnouncement does
// that. With null functions the full width falls back to 80 MHz and the amateur band list stays
// empty.
PanBandScope::PanBandScope(tarvCommand* command, tarvOptions* options, DeviceFunctionsAbstract* functions,
                           QWidget* parent)
    : QOpenGLWidget(parent)
    , m_command(command)
    , m_options(options)
    , m_functions(functions)
    , m_moveTimer(std::make_unique<tarvTimer>())
{
    // 1. Widget and surface.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // The fixed-function drawing calls do not exist in a core profile, and the format has to be
    // set before the widget creates its context.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSamples(0);
    setFormat(format);
    // Without tracking, move events would arrive only while a button is held, and the object under
    // the cursor could not be followed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFont(FontManager::instance()->getWindowFont(font()));

    m_clockRestart = [this] {
        m_moveTimer->start();
        return m_moveTimer->getMilliSeconds();
    };
    m_clockRead = [this] { return m_moveTimer->getMilliSeconds(); };

    // 2. Fields.
    m_viewWidth = std::max(1, width());
    m_viewHeight = std::max(1, height());
    m_fullWidth = m_functions ? m_functions->bandScopeMaxWide() : 80000000.0;
    m_span = qint64(m_fullWidth * 10.0);
    // The window starts centred on the full range: 80 MHz gives a span of 800000000 and a value of
    // -400000000, a centre of 40 MHz. Setting the announced value too keeps updateFreq from
    // emitting this starting centre.
    m_ddsTarget = m_ddsCurrent = m_ddsAnnounced = -m_span / 2;
    m_decimatedRate = int(m_fullWidth);
    m_stepList.assign(std::begin(stepValues), std::end(stepValues));
    m_gridStep = m_stepList.front();
    for (const Broadcast& b : broadcastTable) {
        DeviceFunctionsAbstract::AmatureBand band;
        band.begin = b.begin;
        band.end = b.end;
        band.name = QString::fromLatin1(b.name);
        m_broadcastBands.append(band);
    }
    m_ruleBase = m_rulePos = m_viewHeight / 2;
    m_traceA.assign(traceSize, -150.0f);
    m_traceB.assign(traceSize, -150.0f);
    m_decimatedTrace.assign(maxPoints, -150.0f);
    m_vertexBuffer.assign(12288 * 3, 0.0f);
    if (m_functions)
        m_amateurBands = m_functions->listAmatureBands();

    // 3. Background and colours, the colour converter.
    m_backgroundImage = Tarvos2::builtInImage(QStringLiteral(":resource/Panorama/background.png"));
    ColorRampEdit* ramp = nullptr;
    if (m_options && m_options->panoramaOptions())
        ramp = m_options->panoramaOptions()->colorRampEdit;
    m_colorConverter = std::make_unique<DbmToRgb>(ramp);
    m_colorConverter->open();

    // 4. Receivers and label font.
    m_receivers.resize(receiverCount);
    // getNextReceiver falls back to number 0, so the first record starts out enabled.
    m_receivers[0].enabled = true;
    m_textFont = QFont();
    m_labelFont = m_textFont;
    m_labelFont.setPointSizeF(m_textFont.pointSizeF() + 1.0);
    m_labelFont.setWeight(QFont::Normal);
    // Width of a sample label with spaces around it, the smallest pixel distance updateDdsGridStep
    // accepts between two grid lines.
    m_digitWidth = QFontMetrics(m_labelFont).horizontalAdvance(QStringLiteral("  000 000 000  "));

    // 5. Options and timers.
    if (m_options && m_options->panoramaOptions()) {
        PanoramaOptions* page = m_options->panoramaOptions();
        CHECKED_CONNECT(page, &PanoramaOptions::spectrLineColor, this, &PanBandScope::setOptLineColor);
        CHECKED_CONNECT(page, &PanoramaOptions::spectrFillColor, this, &PanBandScope::setOptFillColor);
        CHECKED_CONNECT(page, &PanoramaOptions::spectrFillTransparent, this, &PanBandScope::setOptFillTransparent);
        // The check boxes are found by object name; if the page has no child of that name, the
        // connection is simply left out.
        if (auto* box = page->findChild<QCheckBox*>(QStringLiteral("chbDisplay4K")))
            CHECKED_CONNECT(box, &QCheckBox::toggled, this, &PanBandScope::on4K);
        if (auto* box = page->findChild<QCheckBox*>(QStringLiteral("chbStopInTxMode")))
            CHECKED_CONNECT(box, &QCheckBox::toggled, this, &PanBandScope::setStopWfFlag);
        for (const char* name : {"chbRenderBroadcastBands", "chbShowSmOnBS"})
            if (auto* box = page->findChild<QCheckBox*>(QString::fromLatin1(name)))
                CHECKED_CONNECT(box, &QCheckBox::toggled, this, [this] { m_dirty = true; });
    }
    m_alphaTimer = new QTimer(this);
    m_alphaTimer->setInterval(30);
    // Slots run in the order they were connected. updateFreq must come before restIfHidden, so
    // that a hidden scope announces its centre in the same tick that stops the timer.
    CHECKED_CONNECT(m_alphaTimer, &QTimer::timeout, this, &PanBandScope::updateAlpha);
    CHECKED_CONNECT(m_alphaTimer, &QTimer::timeout, this, &PanBandScope::updateFreq);
    CHECKED_CONNECT(m_alphaTimer, &QTimer::timeout, this, &PanBandScope::restIfHidden);
    // Both timers run while the scope is shown (showEvent); hidden, each
    // ticks once after a centre was set (the frame tick keeps it within the
    // limits, the 30 ms tick announces it) and then stops.
}

// The OpenGL objects are released here, while the members and the context still exist; the timers
// stop first so that no tick reaches a half-destroyed view.
PanBandScope::~PanBandScope()
{
    m_frameTimer.stop();
    m_colorConverter->close();
    m_alphaTimer->stop();
    freeGl();
    // The base class destroys the context after this object is gone.
    QObject::disconnect(m_contextConnection);
    m_receivers.clear();
}

// Both functions must be callable and belong to the same clock: a press time comes from the first
// and is compared with later readings of the second.
void PanBandScope::setClock(std::function<double()> restartAndRead, std::function<double()> read)
{
    m_clockRestart = std::move(restartAndRead);
    m_clockRead = std::move(read);
}

// Looks the box up by object name at each call, so it follows the page's present state. A missing
// options object, page or box counts as unchecked.
bool PanBandScope::optionChecked(const char* name) const
{
    if (!m_options || !m_options->panoramaOptions())
        return false;
    const auto* box = m_options->panoramaOptions()->findChild<QCheckBox*>(QString::fromLatin1(name));
    return box && box->isChecked();
}

// For changes that matter only on screen: a hidden view keeps the new value without asking for a
// frame, since showing the widget paints it anyway.
void PanBandScope::markDirtyIfVisible()
{
    if (isVisible())
        m_dirty = true;
}

// --- frequency window ------------------------------------------------------

void PanBandScope::setFunctions(DeviceFunctionsAbstract* functions)
{
    // Null only empties the amateur bands and leaves the window as it was. Otherwise zoom, marker
    // and decimation return to their start values and the span becomes the full width, while the
    // centre is left for the next frame tick to limit.
    m_functions = functions;
    m_dirty = true;
    if (!functions) {
        m_amateurBands.clear();
        return;
    }
    m_fullWidth = functions->bandScopeMaxWide();
    m_decimatedRate = int(m_fullWidth);
    m_zoomPosTarget = m_zoomPosDrag = m_zoomPos = 0;
    m_zoomTarget = 1.0f;
    m_zoomDrag = 0.0f;
    m_zoomResidual = 1.0f;
    m_decimation = 0;
    m_amateurBands = functions->listAmatureBands();
    m_upperLimit = m_span = qint64(m_fullWidth * 10.0);
    // New limits: the next ticks keep the centre within them.
    wakeAnnouncement();
}

void PanBandScope::setSampleRate(double hz)
{
    m_span = qint64(hz * 10.0);
    m_flickSpeed = 0;
    updateDdsGridStep();
    m_dirty = true;
    // New limits: the next ticks keep the centre within them.
    wakeAnnouncement();
}

void PanBandScope::setLimits(double low, double high)
{
    m_lowerLimit = qint64(low * 10.0);
    m_upperLimit = qint64(high * 10.0);
    m_dirty = true;
    // New limits: the next ticks keep the centre within them.
    wakeAnnouncement();
}

void PanBandScope::stopMoveFreq()
{
    // Takes the value under the pressed column at the present centre as the new anchor and
    // restarts the clock, so later flick measurement does not include the movement before this
    // call. A press at half the width gives m_ddsCurrent itself.
    m_pressValue = m_ddsCurrent + m_span * m_pressPos.x() / m_viewWidth - m_span / 2;
    m_pressTime = m_clockRestart();
    m_flickSpeed = 0;
    m_dirty = true;
}

// Limits the centre so that the window stays inside the limits: with an upper limit of 160 MHz and
// a span of 80 MHz, a request for 130 MHz becomes 120 MHz. Nothing is emitted here; updateFreq
// announces the value on its next tick if it differs from the last one announced.
void PanBandScope::setCenterFreq(double hz, bool stopMove)
{
    if (m_moveEnabled && stopMove)
        stopMoveFreq();
    if (qint64(hz * 10.0) > m_upperLimit - m_span / 2)
        hz = double(m_upperLimit / 10 - m_span / 20);
    else if (qint64(hz * 10.0) < m_lowerLimit + m_span / 2)
        hz = double(m_lowerLimit / 10 + m_span / 20);
    m_ddsTarget = m_ddsCurrent = -qint64(hz * 10.0);
    // onTimeout recomputes current as target + drag, so a leftover drag would move the centre away
    // again.
    m_ddsDrag = 0;
    wakeAnnouncement();
    updateDdsGridStep();
    m_dirty = true;
}

// The frequency plays no part; the call can end a running flick and asks for a repaint.
void PanBandScope::setFilterAFreq(double, bool stopMove)
{
    if (m_moveEnabled && stopMove)
        stopMoveFreq();
    m_dirty = true;
}

void PanBandScope::setCenterFreqStep(int n)
{
    // The centre stays in [lowerLimit + span/2, upperLimit - span/2], the
    // lower bound winning if they cross.
    qint64 next = m_ddsCurrent + qint64(n) * m_span / 5000;
    // The stored value is negated, so its largest allowed value is the lowest centre, and a
    // positive n lowers the frequency. With a span of 80 MHz one step is 160000, which is 16 kHz.
    if (next > -(m_lowerLimit + m_span / 2))
        next = -(m_lowerLimit + m_span / 2);
    else if (next < m_span / 2 - m_upperLimit)
        next = m_span / 2 - m_upperLimit;
    m_ddsTarget = m_ddsCurrent = next;
    m_ddsDrag = 0;
    wakeAnnouncement();
    m_dirty = true;
}

// Moves the zoom marker by n hundredths of the span, measured from the window's centre, and holds
// it within half a span on either side.
void PanBandScope::setZoomPosStep(int n)
{
    m_zoomPosTarget = m_zoomPos =
        std::clamp(m_zoomPosTarget + qint64(n) * m_span / 100, -m_span / 2, m_span / 2);
    m_zoomPosDrag = 0;
    m_dirty = true;
}

// Steps 2 to 6 of a zoom change to the total zoom `total`: decimation,
// decimated rate and span, and the re-centring about the zoom marker.
void PanBandScope::applyZoom(float total)
{
    const qint64 s0 = m_span;
    const qint64 p0 = m_zoomPos;
    const qint64 d0 = m_ddsCurrent;
    // Rounds the base-two logarithm down: a total of 5 gives 2, so an 80 MHz width becomes a rate
    // of 20000000 and a span of 200000000. The lower bound of 1 keeps the logarithm from going
    // negative.
    m_decimation = std::min(maxDecimation, int(std::log(std::max(total, 1.0f)) / std::log(2.0f)));
    // Emitted at each call, even when the exponent has not changed.
    emit changedDecimateFactor(m_decimation);
    const qint64 w = m_functions ? qint64(m_fullWidth) : 80000000;
    m_decimatedRate = int(double(w) / std::pow(2.0, m_decimation));
    m_span = qint64(m_decimatedRate) * 10;
    m_flickSpeed = 0;
    updateDdsGridStep();
    if (m_span != s0) {
        // Frequency under the zoom marker, in 0.1 Hz and no longer negated. It is the fixed point
        // of the zoom: the centre moves, this does not.
        const qint64 marker = -(d0 - p0);
        const qint64 u = w * 10;
        // Start of the full-width block that holds the lower limit; a limit of 90 MHz with an 80
        // MHz width gives 80 MHz. The floor, unlike integer division, also rounds negative limits
        // downwards.
        const qint64 zone = qint64(std::floor(double(m_lowerLimit) / double(u))) * u;
        const qint64 half = (u / 2) >> m_decimation;
        // Chooses the centre that leaves the marker at the same fraction of the window. Going from
        // 80 to 20 MHz with the centre at 40 and the marker 10 MHz above it, the marker frequency
        // is 50 MHz, its new offset 2.5 MHz and the new centre 47.5 MHz.
        qint64 c = marker - qint64(double(p0) * double(m_span) / double(std::max<qint64>(s0, 1)));
        c = std::max(zone + half, std::min(c, zone + u - half));
        m_ddsTarget = m_ddsCurrent = -c;
        m_ddsDrag = 0;
        wakeAnnouncement();
        // Derived from the centre after it was limited, not from the scaled offset, so the marker
        // stays on its frequency even when the block's edge stopped the centre.
        m_zoomPosTarget = m_zoomPos = m_ddsCurrent - (d0 - p0);
        m_zoomPosDrag = 0;
    }
    m_dirty = true;
}

void PanBandScope::setZoomValueStep(int n)
{
    if (n == 0)
        return;
    // The factor grows linearly with n instead of compounding: 1 gives 1.2, 2 gives 2.4, and -2
    // divides by 2.4.
    const float f = n > 0 ? float(n) * 1.2f : 1.0f / (float(std::abs(n)) * 1.2f);
    m_zoomTarget = m_zoomResidual = std::clamp(m_zoomTarget * f, 1.0f, maxZoom);
    m_zoomDrag = 0.0f;
    m_zoomResidual = halveBelowTwo(m_zoomResidual);
    updateDdsGridStep();
    // Decimation takes over the power-of-two part and the residual keeps the rest: a total of 5.4
    // becomes exponent 2 and residual 1.35, as 4 x 1.35 = 5.4.
    applyZoom(m_zoomTarget);
}

// Only the sign of n counts. Unlike setZoomValueStep this stops at 32 and changes neither
// decimation, span nor centre, so no new decimation is announced.
void PanBandScope::zoomChangeStep(int n)
{
    if (n == 0)
        return;
    m_zoomTarget = std::clamp(m_zoomTarget * (n > 0 ? 1.2f : 0.8333333f), 1.0f, 32.0f);
    m_zoomResidual = halveBelowTwo(m_zoomTarget);
    m_zoomDrag = 0.0f;
    updateDdsGridStep();
    m_dirty = true;
}

// Resets the zoom factors and the exponent only; span, centre and marker keep their values and
// changedDecimateFactor is not emitted.
void PanBandScope::resetZoom()
{
    m_decimation = 0;
    m_zoomTarget = m_zoomResidual = 1.0f;
    m_zoomDrag = 0.0f;
    m_dirty = true;
}

void PanBandScope::restoreZoomState()
{
    // Drops the tenths so that the span is a whole number of Hz.
    m_span -= m_span % 10;
    m_flickSpeed = 0;
    updateDdsGridStep();
    m_dirty = true;
}

void PanBandScope::setScaleDb(int n)
{
    if (n == 0)
        return;
    // Each step is 3 percent, compounded: 10 steps take 80 dB to about 107.5 dB. The result is
    // held between 30 and 200 dB and affects only the receive scale.
    const float q = float(std::pow(1.03, std::abs(n)));
    m_dbmScaleTarget = m_dbmScale =
        std::clamp(n > 0 ? m_dbmScaleTarget * q : m_dbmScaleTarget / q, 30.0f, 200.0f);
    m_dbmScaleDrag = 0.0f;
    updateDbmStep();
    m_dirty = true;
}

// A positive n lowers the receive offset by n dB, within 0 to 220. It starts from the target, so a
// drag in progress is discarded.
void PanBandScope::setOffsetDb(int n)
{
    m_dbmOffsetTarget = m_dbmOffset = std::clamp(m_dbmOffsetTarget - float(n), 0.0f, 220.0f);
    m_dbmOffsetDrag = 0.0f;
    m_dirty = true;
}

// Rounds to the nearest multiple of the current step, with an exact half going towards zero: for a
// step of 100, 160 gives 200, 150 gives 100 and -160 gives -200. The remainder has the sign of the
// value, hence the two directions.
qint64 PanBandScope::snapToStep(qint64 value) const
{
    const qint64 step = m_stepList[size_t(m_stepIndex)];
    if (step <= 1)
        return value;
    const qint64 rest = value % step;
    qint64 base = value - rest;
    if (2 * std::abs(rest) > step)
        base += rest > 0 ? step : -step;
    return base;
}

void PanBandScope::setStepFreqIndex(int i)
{
    if (i < 0 || i >= int(m_stepList.size()))
        return;
    // Only a change to a coarser step snaps the centre; a finer step leaves it where it is.
    if (i > m_stepIndex) {
        const int old = m_stepIndex;
        // snapToStep reads m_stepIndex, so the new index must be in place before the call.
        m_stepIndex = i;
        m_ddsTarget = snapToStep(m_ddsTarget);
        m_stepIndex = old;
        m_ddsCurrent = m_ddsTarget + m_ddsDrag;
    }
    m_stepIndex = i;
    m_dirty = true;
}

QStringList PanBandScope::getFreqStepList() const
{
    QStringList names;
    for (qint64 v : m_stepList) {
        // The values are tenths of a Hz, so 10000 is 1 kHz and 10000000 is 1 MHz. Thus 1 reads
        // "0.1 Hz" and 25000 reads "2.5 kHz".
        if (v <= 9999)
            names << QString::number(double(v) / 10.0, 'g', 6) + QStringLiteral(" Hz");
        else if (v <= 9999999)
            names << QString::number(double(v) / 10000.0, 'g', 6) + QStringLiteral(" kHz");
        else
            names << QString::number(double(v) / 10000000.0, 'g', 6) + QStringLiteral(" MHz");
    }
    return names;
}

// Takes the finest step whose lines lie at least one label width apart. With a span of 800000000,
// 1000 pixels, residual 1 and an 80 pixel label, 50000000 gives 62.5 pixels and fails, so
// 100000000 with 125 pixels is taken. If none fits, the previous step stays.
void PanBandScope::updateDdsGridStep()
{
    for (qint64 s : m_stepList) {
        if (double(s) * m_viewWidth * m_zoomResidual / double(std::max<qint64>(m_span, 1)) >= m_digitWidth) {
            m_gridStep = s;
            return;
        }
    }
}

void PanBandScope::updateDbmStep()
{
    // A hidden view skips this; showEvent calls it again once the widget is visible.
    if (!isVisible())
        return;
    const int line = m_scaleText ? m_scaleText->lineHeight : 0;
    // Smallest distance between two labelled levels: the line height plus 35 percent, brought to
    // widget pixels, then half as much again. A line of 16 at ratio 1 gives 21, then 31. Without a
    // scale text it is 0.
    const int h = int(std::floor(int(line * 1.35 / primaryRatio()) * 1.5));
    auto pick = [&](float scale, unsigned& step) {
        for (unsigned s : m_dbmStepList) {
            // The pixels one step covers in the spectrum area between axis strip and divider. With
            // 280 pixels, 80 dB and h = 31, a step of 5 dB gives 17 and 10 dB gives 35, so 10 is
            // taken.
            if (int(double(s) * double(m_rulePos - m_axisHeight) / double(scale)) >= h) {
                step = s;
                return;
            }
        }
    };
    pick(m_dbmScale, m_dbmStep);
    pick(m_dbmScaleTx, m_dbmStepTx);
}

// --- receivers -------------------------------------------------------------

bool PanBandScope::isAvalibleReceiver(int r) const
{
    // r numbers the channels: r / 2 is the record, even r its main channel and odd r its sub
    // channel, so 5 is the sub channel of record 2.
    if (r < 0 || r / 2 >= receiverCount)
        return false;
    const BandScopeTransceiver& rec = m_receivers[size_t(r / 2)];
    return r % 2 == 0 ? rec.enabled : rec.subEnabled;
}

// Searches only upwards from the current number and does not wrap. The result 0 also means that
// nothing was found, so it does not prove that channel 0 is enabled. A sub channel counts here
// only if its main channel is enabled too.
int PanBandScope::getNextReceiver() const
{
    for (int r = m_currentReceiver + 1; r < 2 * receiverCount; ++r) {
        const BandScopeTransceiver& rec = m_receivers[size_t(r / 2)];
        if (r % 2 == 0 ? rec.enabled : (rec.enabled && rec.subEnabled))
            return r;
    }
    return 0;
}

// Counts channels, not records: a record with main and sub channel enabled adds 2.
int PanBandScope::getAvalibleReceivers() const
{
    int n = 0;
    for (const BandScopeTransceiver& rec : m_receivers)
        n += (rec.enabled ? 1 : 0) + (rec.subEnabled ? 1 : 0);
    return n;
}

// Runs after each enable change, so that the current receiver moves on only when its own channel
// has been switched off.
void PanBandScope::keepReceiver()
{
    if (!isAvalibleReceiver(m_currentReceiver))
        m_currentReceiver = getNextReceiver();
}

void PanBandScope::setRxEnabled(quint32 index, bool enable)
{
    if (index >= receiverCount)
        return;
    m_receivers[index].enabled = enable;
    keepReceiver();
    markDirtyIfVisible();
}

void PanBandScope::setSubRxEnabled(quint32 index, bool enable)
{
    if (index >= receiverCount)
        return;
    m_receivers[index].subEnabled = enable;
    keepReceiver();
    markDirtyIfVisible();
}

void PanBandScope::setReceiverFreq(quint32 index, quint32 channel, double hz)
{
    if (index >= receiverCount || channel > 1)
        return;
    (channel == 0 ? m_receivers[index].freqA : m_receivers[index].freqB) = qint64(hz * 10.0);
    markDirtyIfVisible();
}

void PanBandScope::setReceiverFilter(quint32 index, double low, double high)
{
    if (index >= receiverCount)
        return;
    m_receivers[index].filterLow = qint32(low * 10.0);
    m_receivers[index].filterHigh = qint32(high * 10.0);
    markDirtyIfVisible();
}

void PanBandScope::setSmeter(quint32 index, quint32 channel, double dbm)
{
    if (index >= receiverCount || channel > 1)
        return;
    // NaN needs its own test because std::clamp would pass it through unchanged; it is shown as
    // the lowest level.
    const double v = std::isnan(dbm) ? -127.0 : std::clamp(dbm, -127.0, 7.0);
    (channel == 0 ? m_receivers[index].smeterA : m_receivers[index].smeterB) = v;
    markDirtyIfVisible();
}

// --- spectrum input and ticks ----------------------------------------------

void PanBandScope::setSpectrum(float** traces, int n)
{
    // Bad input becomes an empty frame with zero points, and the rest of the method still runs.
    if (!traces || !traces[0] || !traces[1] || n < 0)
        n = 0;
    // More than the waterfall's 32 tiles: groups of points take their maximum.
    const int group = n > maxPoints ? (n + maxPoints - 1) / maxPoints : 1;
    // Points left over after the last full group are dropped: 10000 points form groups of 3,
    // giving 3333 kept. The result never exceeds maxPoints, so it fits the trace buffers.
    const int kept = n / group;
    for (int j = 0; j < kept; ++j) {
        // Keeping the maximum lets a narrow carrier survive the reduction, where skipping points
        // could lose it.
        float a = traces[0][j * group];
        float b = traces[1][j * group];
        for (int k = 1; k < group; ++k) {
            a = std::max(a, traces[0][j * group + k]);
            b = std::max(b, traces[1][j * group + k]);
        }
        m_traceA[size_t(j)] = a;
        m_traceB[size_t(j)] = b;
    }
    m_pointCount = kept;
    m_colorConverter->setBufferSize(kept);
    try {
        // A refused job only costs this row.
        m_colorConverter->write(m_traceB.data(), kept);
    } catch (const std::exception&) {
    }
    // Lets the next three frame ticks run the waterfall branch of onTimeout; each new frame renews
    // the count, and without input the scrolling stops.
    m_waterfallTicks = 3;
    m_dirty = true;
}

void PanBandScope::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_frameTimer.timerId()) {
        onTimeout();
        // Hidden, one tick was enough: it kept the centre within its limits.
        if (!isVisible())
            m_frameTimer.stop();
    } else
        QOpenGLWidget::timerEvent(event);
}

void PanBandScope::onTimeout()
{
    if (m_waterfallTicks-- > 0) {
        if (m_waterfallRowPending) {
            // With a speed of 0.3 the row index moves on by one after three or four pending rows;
            // past m_waterfallRows + 1 it starts again at 0.
            m_waterfallAccum += m_waterfallSpeed;
            if (m_waterfallAccum > float(m_waterfallRows + 1))
                m_waterfallAccum = 0.0f;
            m_waterfallRow = std::min(unsigned(m_waterfallAccum), 2047u);
            m_waterfallRowPending = false;
        }
        m_dirty = true;
    }
    // The decrement in the test above also happens at 0, so the count is brought back from -1.
    if (m_waterfallTicks < 0)
        m_waterfallTicks = 0;
    if (!m_moveEnabled) {
        m_flickSpeed = 0;
    } else {
        // The flick speed is in 0.1 Hz per frame tick. The limits apply to the target on each
        // tick, whether or not a flick is running, which is how a centre or limits set elsewhere
        // are brought into range.
        m_ddsTarget += m_flickSpeed;
        if (m_ddsTarget > -(m_span / 2 + m_lowerLimit))
            m_ddsTarget = -(m_span / 2 + m_lowerLimit);
        else if (m_ddsTarget < m_span / 2 - m_upperLimit)
            m_ddsTarget = m_span / 2 - m_upperLimit;
        m_ddsCurrent = m_ddsTarget + m_ddsDrag;
        if (m_flickSpeed != 0)
            m_dirty = true;
    }
    if (m_dirty) {
        // The many setters only raise the flag, so however many changes came since the last tick,
        // they cost one repaint.
        update();
        m_dirty = false;
    }
}

void PanBandScope::updateFreq()
{
    if (m_ddsCurrent != m_ddsAnnounced) {
        // Stored before the signal goes out, so a receiver that sets the same centre again does
        // not cause another announcement. Several changes between two ticks give one signal with
        // the latest value.
        m_ddsAnnounced = m_ddsCurrent;
        emit changedCenterFreq(double(-m_ddsCurrent) / 10.0);
    }
}

void PanBandScope::updateAlpha()
{
    // During a drag the pressed object counts, so the strip stays highlighted even if the pointer
    // leaves it. The alpha moves 0.03 per tick between 0.15 and 0.4, and no repaint is requested
    // once it rests at either end.
    const int object = m_dragMode != 0 ? m_pressedObject : m_objectUnderCursor;
    float a = m_cursorAlpha + (m_mouseInside && object == DbmStrip ? 0.03f : -0.03f);
    if (a > 0.4f) {
        m_cursorAlpha = 0.4f;
    } else if (a < 0.15f) {
        m_cursorAlpha = 0.15f;
    } else {
        m_cursorAlpha = a;
        m_dirty = true;
    }
}

void PanBandScope::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    // Has to run before the frame timer is started, because it decides m_glMissing.
    checkGL();
    updateDbmStep();
    updateDdsGridStep();
    if (!m_glMissing && !m_frameTimer.isActive())
        m_frameTimer.start(22, this);
    if (!m_alphaTimer->isActive())
        m_alphaTimer->start();
}

void PanBandScope::checkGL()
{
    if (!m_glCheck)
        m_glCheck = new GLViewCheck(this, tr("band scope"));
    m_glMissing = !m_glCheck->check();
    if (m_glMissing)
        m_frameTimer.stop();
}

void PanBandScope::restIfHidden()
{
    if (!isVisible())
        m_alphaTimer->stop();
}

void PanBandScope::wakeAnnouncement()
{
    // Null only during construction, which announces nothing.
    if (!m_alphaTimer)
        return;
    // Without a context the frame tick stays off and only the announcement runs. Otherwise the 22
    // ms tick normally fires before the 30 ms one, so the centre is limited before it is
    // announced.
    if (!m_glMissing && !m_frameTimer.isActive())
        m_frameTimer.start(22, this);
    if (!m_alphaTimer->isActive())
        m_alphaTimer->start();
}

// Not the opposite of timersStopped: when only one timer runs, as when a shown view has no
// context, both return false.
bool PanBandScope::timersActive() const
{
    return m_frameTimer.isActive() && m_alphaTimer->isActive();
}

bool PanBandScope::timersStopped() const
{
    return !m_frameTimer.isActive() && !m_alphaTimer->isActive();
}

// --- colours ---------------------------------------------------------------

void PanBandScope::setColorRule(QColor a, QColor b)
{
    // Sets no dirty flag; the colours appear with the next repaint, whatever asks for it.
    m_ruleColor = a;
    m_ruleColor2 = b;
}

void PanBandScope::setBacground(QColor color)
{
    m_backgroundColor = color;
}

void PanBandScope::setBacground(QColor top, QColor bottom)
{
    m_backgroundColorTop = top;
    m_backgroundColorBottom = bottom;
}

void PanBandScope::setBacground(unsigned mode)
{
    m_backgroundMode = mode;
}

void PanBandScope::setOptLineColor(QColor color)
{
    m_spectrumLineColor = color;
    m_dirty = true;
}

void PanBandScope::setOptFillColor(QColor color)
{
    // Keeps the present alpha, which setOptFillTransparent controls separately.
    m_spectrumFillColor.setRgb(color.red(), color.green(), color.blue(), m_spectrumFillColor.alpha());
    m_dirty = true;
}

void PanBandScope::setOptFillTransparent(int alpha)
{
    m_spectrumFillColor.setAlpha(std::clamp(alpha, 0, 255));
    m_dirty = true;
}

void PanBandScope::on4K(bool state)
{
    // A repeated signal with the same state must not switch the fonts again.
    if (state != m_bigFontMode) {
        m_bigFontMode = state;
        setBigFontMode(state, true);
    }
}

// --- settings --------------------------------------------------------------

void PanBandScope::writeSettings(QSettings* s)
{
    s->beginGroup(QStringLiteral("PanoramaBS"));
    s->setValue(QStringLiteral("DbmOffset"), m_dbmOffset);
    s->setValue(QStringLiteral("ScaleOffset"), m_dbmScale);
    s->setValue(QStringLiteral("DbmOffsetTX"), m_dbmOffsetTx);
    s->setValue(QStringLiteral("ScaleOffsetTX"), m_dbmScaleTx);
    // Base plus drag, so saving in the middle of a divider drag stores the position seen at that
    // moment.
    s->setValue(QStringLiteral("RulePos"), m_ruleBase + m_ruleDrag);
    // The span in 0.1 Hz, not Hz, and the next entry is the negated centre in the same unit;
    // readSettings takes both back without scaling.
    s->setValue(QStringLiteral("SampleRate"), m_span);
    s->setValue(QStringLiteral("ddsOsc"), m_ddsCurrent);
    s->setValue(QStringLiteral("ScaleFreq"), m_zoomTarget);
    s->setValue(QStringLiteral("ZoomPos"), m_zoomPos);
    s->setValue(QStringLiteral("Decimate"), m_decimation);
    s->endGroup();
}

void PanBandScope::readSettings(QSettings* s)
{
    s->beginGroup(QStringLiteral("PanoramaBS"));
    // A missing key, text that is no number, NaN or a value outside lo to hi gives the default
    // instead of being clamped; both bounds are allowed.
    auto ranged = [s](const char* key, double def, double lo, double hi) {
        bool ok = false;
        const double v = s->value(QString::fromLatin1(key)).toDouble(&ok);
        return ok && std::isfinite(v) && v >= lo && v <= hi ? v : def;
    };
    m_dbmOffsetTarget = m_dbmOffset = float(ranged("DbmOffset", 140, 0, 220));
    m_dbmScaleTarget = m_dbmScale = float(ranged("ScaleOffset", 80, 30, 200));
    m_dbmOffsetTargetTx = m_dbmOffsetTx = float(ranged("DbmOffsetTX", 140, 0, 220));
    m_dbmScaleTargetTx = m_dbmScaleTx = float(ranged("ScaleOffsetTX", 80, 30, 200));
    m_dbmOffsetDrag = m_dbmScaleDrag = m_dbmOffsetDragTx = m_dbmScaleDragTx = 0.0f;
    m_ruleBase = qint64(ranged("RulePos", 300, m_axisHeight + 10, 2048));

    const qint64 full = qint64(m_fullWidth * 10.0);
    // At least 5 kHz. An entry that is no number converts to 0 and so ends up at this minimum,
    // which also keeps later divisions by the span valid.
    m_span = std::max<qint64>(50000, s->value(QStringLiteral("SampleRate"), full).toLongLong());
    m_ddsTarget = m_ddsCurrent = s->value(QStringLiteral("ddsOsc"), full / 2).toLongLong();
    m_ddsDrag = 0;
    wakeAnnouncement();

    // Out of range (or not finite) zoom values take their defaults: an
    // infinite zoom would never leave the halving loop.
    bool ok = false;
    float zoom = s->value(QStringLiteral("ScaleFreq"), 1.0).toFloat(&ok);
    if (!ok || !std::isfinite(zoom) || zoom < 1.0f || zoom > maxZoom)
        zoom = 1.0f;
    m_zoomTarget = zoom;
    m_zoomResidual = halveBelowTwo(zoom);
    m_zoomDrag = 0.0f;
    qint64 zoomPos = s->value(QStringLiteral("ZoomPos"), 0).toLongLong();
    // Relies on the span read above; a marker outside the window returns to the centre.
    if (zoomPos < -m_span / 2 || zoomPos > m_span / 2)
        zoomPos = 0;
    m_zoomPosTarget = m_zoomPos = zoomPos;
    m_zoomPosDrag = 0;
    int decimation = s->value(QStringLiteral("Decimate"), 0).toInt();
    if (decimation < 0 || decimation > maxDecimation)
        decimation = 0;
    m_decimation = decimation;
    s->endGroup();

    m_ruleDrag = 0;
    // Only the position in use is cut to the present height; m_ruleBase keeps the stored value.
    m_rulePos = m_ruleBase <= m_viewHeight ? m_ruleBase : m_viewHeight;
    m_span -= m_span % 10;
    m_flickSpeed = 0;
    // Comes after the divider position and the scales, which decide the level step; the grid step
    // likewise needs the final span and zoom residual.
    updateDbmStep();
    updateDdsGridStep();
    m_dirty = true;
}
