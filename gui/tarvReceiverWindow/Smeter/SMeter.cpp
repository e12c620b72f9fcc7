/*
 * Draws a level meter with four faces and computes the smoothed levels they show. A setter clamps
 * and stores a raw reading; catchUp() turns elapsed time into 10 ms steps of updatePower(), which
 * runs the filters and the level history. A dirty mark then leads through the repaint timer,
 * onTimeout(), showChanges() and update() to paintEvent(), which draws the face that transmitting,
 * rxType and txType have selected. The scales are kept as ready pixmaps with the moving parts
 * painted over them, so a change of size, font or scale mode has to render the pixmaps again. The
 * renderers share one pen member, so each sets its colour and width before drawing.
 */
#include "SMeter.h"

#include "CheckedConnect.h"
#include "FontManager.h"
#include "FrameClock.h"
#include "PowerMeterProc.h"
#include "SMeterOptions.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

namespace {
// End value of both flash animations. The faces square the sine of the animated value, so 0 and pi
// both mean an invisible picture and pi / 2 a fully opaque one.
constexpr double pi = 3.141592653589793;
const char* const connectFailure = "SMeter::SMeter(QWidget *, bool, QWidget *)";

// A connection of the constructor that must exist.
template <typename... Args>
void mustConnect(Args&&... args)
{
    // String based signals and slots are matched at run time, where a misspelt signature merely
    // returns false. qFatal ends the program then, instead of leaving a meter that is half wired.
    if (!QObject::connect(std::forward<Args>(args)...))
        qFatal("%s: CHECKED_CONNECT failed (gui/tarvReceiverWindow/Smeter/SMeter)", connectFailure);
}

// The rectangle between two inclusive corner pixels, for drawRect with a
// 1-pixel pen (outline on both corners) or for a fill without pen.
QRect corners(int x1, int y1, int x2, int y2) { return QRect(x1, y1, x2 - x1, y2 - y1); }
// For fills without a pen: both corners belong to the rectangle. filled(10, y1, 12, y2) is 3
// pixels wide, while corners() with the same numbers is 2 wide and its outline adds the third
// column.
QRect filled(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); }

// Thresholds of the S-unit texts: S0 .. S9 every 6 dB up to the S9 level,
// then every 5 dB (compared at N - 0.5 dB above S9) up to 4.5 dBm.
template <typename T>
QString sText(T x, bool vhf)
{
    // VHF moves the whole S scale 20 dB down. On HF the limits run from -124 dBm for S0 to -70 dBm
    // for S9, so -75 dBm passes the S8 limit of -76 and reads S9.
    const double s9 = vhf ? -90.0 : -70.0;
    for (int k = 0; k <= 9; ++k) {
        if (x <= T(s9 - 54.0 + 6.0 * k))
            return QStringLiteral("S%1").arg(k);
    }
    // On HF -62 dBm passes -65.5 (+5) and stops at -60.5, which gives S9 +10. The last limit
    // inside the loop is +75 on HF and +95 on VHF; the return below names the next step for
    // whatever is higher.
    for (int n = 5;; n += 5) {
        const double threshold = s9 + n - 0.5;
        if (threshold > 4.5)
            break;
        if (x <= T(threshold))
            return QStringLiteral("S9 +%1").arg(n);
    }
    return vhf ? QStringLiteral("S9 +100") : QStringLiteral("S9 +80");
}

// The advance of the widest decimal figure.
int widestDigit(const QFontMetrics& fm)
{
    // Widths reserved with this figure do not depend on the digits shown at the moment, so the
    // layout stays still while a reading changes, also in a proportional font.
    int w = 0;
    for (char d = '0'; d <= '9'; ++d)
        w = qMax(w, fm.horizontalAdvance(QLatin1Char(d)));
    return w;
}

// The rows (relative to the baseline) that any of the given characters
// inks.
QRect inkRows(const QFontMetrics& fm, const QString& characters)
{
    // Starts as a null rectangle, which united() ignores, so the result is not stretched by a
    // made-up first row. Rows above the baseline are negative.
    QRect rows;
    for (const QChar ch : characters)
        rows = rows.united(fm.boundingRect(ch));
    return rows;
}

// The comparisons are made in double and the value is narrowed to float after it is known to lie
// in range, so a huge input cannot overflow the conversion. NaN ends up as lo.
float clampf(double v, float lo, float hi)
{
    if (!(v > lo)) // also a value that is not a number
        return lo;
    return v > hi ? hi : float(v);
}
} // namespace

// The pictures live in a static library: register them before first use.
static void initMeterPictures()
{
    // This macro declares an external function and so cannot be used inside a namespace, which is
    // why the helper stands outside the anonymous one.
    Q_INIT_RESOURCE(meters);
}

// The order matters: the font comes before the menus that copy it, the colours and the geometry
// before the first rendering, and the connections after the initial check marks, so that no slot
// runs on a half-built meter. The metrics are started from the widget font because they cannot be
// empty, and are replaced once the sizes are set.
SMeter::SMeter(QWidget* optionsParent, bool, QWidget* parent)
    : QWidget(parent)
    , smallMetrics(font())
    , bigMetrics(font())
{
    initMeterPictures();
    setMouseTracking(true);
    setFont(FontManager::instance()->getWindowFont(font()));

    // The options page is built on the caller's widget rather than on the meter, so the meter's
    // own child clean-up does not reach it and the destructor deletes it.
    optionsPage = new SMeterOptions(optionsParent);
    optionsPage->hide();
    colors = optionsPage->getParam();

    overflowAnimation = new QPropertyAnimation(this, "OverflowOpacity", this);
    overflowAnimation->setDuration(3000);
    overflowAnimation->setStartValue(0.0);
    overflowAnimation->setEndValue(pi);
    // This curve runs from 0 up to 1 and back to 0, so the value goes 0, pi, 0. Squared sines of
    // it peak at a quarter and at three quarters of the time: the red picture pulses twice in the
    // 3 seconds.
    overflowAnimation->setEasingCurve(QEasingCurve::SineCurve);
    protectionAnimation = new QPropertyAnimation(this, "protectionOpacity", this);
    protectionAnimation->setDuration(2000);
    protectionAnimation->setStartValue(0.0);
    protectionAnimation->setEndValue(pi);
    // The same curve, but setProtectionOpacity() cuts the value at 1, so this flash rises once to
    // sin(1) squared, about 0.71, holds there and fades out.
    protectionAnimation->setEasingCurve(QEasingCurve::SineCurve);
    protectionAnimation->setLoopCount(1);
    // resetReadings() repeats these three calls with the same values; the two places have to stay
    // in step.
    dbmFilter.prime(-140.0f, 100);
    adcLFilter.prime(-120.0f, 100);
    adcRFilter.prime(-120.0f, 100);

    overloadImage = QImage(QStringLiteral("://resource/ExtMeter/SMeterBackground_red.png"));
    sqlCursorPixmap = QPixmap(QStringLiteral(":resource/Panorama/FilterCursor.png"));

    rxGroup = new QActionGroup(this);
    rxGroup->setExclusive(true);
    txGroup = new QActionGroup(this);
    txGroup->setExclusive(true);
    auto entry = [this](QActionGroup* group, const QString& text, const QString& tip, bool checked) {
        QAction* a = new QAction(text, this);
        a->setStatusTip(tip);
        a->setCheckable(true);
        a->setChecked(checked);
        group->addAction(a);
        return a;
    };
    // The order of insertion is the numbering: the menu slots use an action's position in its
    // group as rxType or txType, so S-meter must stay 0 and ADC 1, Mic-meter 0 and Power/SWR 1.
    actRx[0] = entry(rxGroup, tr("&S-meter"), tr("View S-meter"), true);
    actRx[1] = entry(rxGroup, tr("&ADC"), tr("View ADC"), false);
    actTx[0] = entry(txGroup, tr("&Mic-meter"), tr("View Mic-meter"), true);
    actTx[1] = entry(txGroup, tr("&Power/SWR-meter"), tr("View Power/SWR-meter"), false);
    rxMenu = new QMenu(tr("Rx"), this);
    rxMenu->menuAction()->setStatusTip(tr("Rx"));
    rxMenu->setFont(font());
    rxMenu->addActions(rxGroup->actions());
    txMenu = new QMenu(tr("Tx"), this);
    txMenu->menuAction()->setStatusTip(tr("Tx"));
    txMenu->setFont(font());
    txMenu->addActions(txGroup->actions());
    actShowOverload = new QAction(tr("Show Overload ADC"), this);
    actShowOverload->setStatusTip(tr("Show the overload of the ADC"));
    actShowOverload->setCheckable(true);
    actShowOverload->setChecked(true);
    actShowExtMeter = new QAction(tr("Show S-Meter"), this);
    actShowExtMeter->setCheckable(true);
    actShowExtMeter->setChecked(false);

    pen = QPen(Qt::SolidLine);
    pen.setWidth(1);
    smallFont = font();
    smallFont.setPixelSize(12);
    bigFont = font();
    bigFont.setPixelSize(14);
    dbmBackground = QPixmap(size());
    adcBackground = QPixmap(size());
    powerBackground = QPixmap(size());
    micBackground = QPixmap(size());
    smallMetrics = QFontMetrics(smallFont);
    bigMetrics = QFontMetrics(bigFont);

    // A history of zeros would count as 0 dBm and stretch the limit band far to the right until
    // the ring had been overwritten.
    for (float& h : dbmHistory)
        h = -140.0f;
    // Has to come before renderAll(), which reads step20, step6 and the text rows computed here.
    computeGeometry();
    renderAll();

    mustConnect(optionsPage, SIGNAL(changedParam(SM_PARAM)), this, SLOT(setColorParam(SM_PARAM)));
    mustConnect(rxGroup, SIGNAL(triggered(QAction*)), this, SLOT(GetRxType(QAction*)));
    mustConnect(txGroup, SIGNAL(triggered(QAction*)), this, SLOT(GetTxType(QAction*)));
    mustConnect(actShowOverload, SIGNAL(toggled(bool)), this, SLOT(onShowOverloadADC(bool)));
    // triggered fires for the user's click but not for setChecked(), so setVisibleExtMeter() does
    // not echo back as a signal. The overload entry above uses toggled, which reports both.
    mustConnect(actShowExtMeter, SIGNAL(triggered(bool)), this, SIGNAL(visibleExtMeterChanged(bool)));
    updateTimer = new QTimer(this);
    mustConnect(updateTimer, SIGNAL(timeout()), this, SLOT(catchUp()));
    mustConnect(overflowAnimation, SIGNAL(stateChanged(QAbstractAnimation::State, QAbstractAnimation::State)),
                this, SLOT(onStateOverloadChanged(QAbstractAnimation::State, QAbstractAnimation::State)));

    // The 10 ms steps run from a clock: in receive they are caught up when
    // a reading comes or the meter repaints (catchUp), and the 10 ms timer
    // runs only in transmit, where the power is read on every step. The
    // 20 ms repaint timer runs while something waits to be shown.
    stepClock.start();
    // Starts the pause as if a warning had just ended: overflows within the first second of the
    // meter's life are ignored.
    overloadHoldOff.start();
}

SMeter::~SMeter()
{
    // Timers stop first, then the frame clock drops its pending request, because the function
    // handed over in onTimeout() holds this pointer and must not run on a dead meter.
    updateTimer->stop();
    repaintTimer.stop();
    if (frameClock)
        frameClock->cancel(this);
    delete optionsPage;
}

// Maps -150 .. +10 dBm onto the width between two margins of 5 px. With a width of 330, -70 dBm
// gives 80 / 160 * 320 + 5 = 165. Levels below -150 dBm land left of the margin.
float SMeter::xOfDbm(float dBm) const
{
    return (dBm + 160.0f - 10.0f) * 0.00625f * float(width() - 10) + 5.0f;
}

void SMeter::computeGeometry()
{
    const int sw = width() - 10;
    // The scale spans 160 dB, so 20 dB are an eighth of it; step6 is the same length scaled to 6
    // dB, one S unit.
    step20 = 0.125f * float(sw);
    step6 = float(double(step20) / 3.3333333333333335);
    sqlCursorX = xOfDbm(sqlValue);
    // sqlValue already contains a drag in progress, and the cursor was just placed from it.
    // Keeping the offset would count the drag twice.
    sqlDragOffset = 0.0f;
    // These limits are the positions of -140 and 0 dBm, the same range setSqlValue() allows. At a
    // width of 330 they are 25 and 305.
    sqlCursorMinX = int(0.0625f * float(sw) + 5.0f);
    sqlCursorMaxX = int(0.9375f * float(sw) + 5.0f);
    computeDbmLayout();
}

// Metrics are copies taken from a font at one moment, so they must be made anew after a size
// change, and the rows that depend on them after that. The caller still has to render the
// backgrounds.
void SMeter::rebuildFonts()
{
    smallFont.setPixelSize(hiDpi ? 18 : 12);
    bigFont.setPixelSize(hiDpi ? 20 : 14);
    smallMetrics = QFontMetrics(smallFont);
    bigMetrics = QFontMetrics(bigFont);
    computeDbmLayout();
}

void SMeter::computeDbmLayout()
{
    // Text rows of the signal face (baselines; each text has a black shadow
    // one pixel right and one down, the S-unit text's two pixels up):
    //   scale numbers above the rails  c - 4 - fh / 2 (shadow c - 3 - fh / 2)
    //   the level                      c - bh / 2 - 5
    //   numbers below the rails        c + 5 + fh (shadow c + 6 + fh)
    //   the S-unit text                c + bh + 5 (shadow c + bh + 3)
    // The marker and the squelch cursor run between the upper and the lower
    // rows with a pixel of air each side, so they never cross a text.
    const int c = height() / 2;
    const int bh = bigMetrics.height();
    const int fh = smallMetrics.height();
    // Measured from the glyphs that occur rather than from the font's full height, which would
    // leave less room for the marker. A new character in one of these texts has to be added to its
    // list here.
    const QRect levelInk = inkRows(bigMetrics, QStringLiteral("-0123456789.dBmOverload ADC"));
    const QRect sInk = inkRows(bigMetrics, QStringLiteral("S0123456789 +Sql:-dB"));
    const QRect upperNumbers = inkRows(smallMetrics, QStringLiteral("-0123456789"));
    const QRect lowerNumbers = inkRows(smallMetrics, QStringLiteral("S0123456789+"));

    // The same baseline expressions stand in drawDbmFast(); a text moved there has to be moved
    // here too. The width is that of a level like -140.0dBm, with four figures.
    const int levelBase = c - bh / 2 - 5;
    const int levelWidth = bigMetrics.horizontalAdvance(QStringLiteral("-.dBm")) + 4 * widestDigit(bigMetrics);
    // One pixel around the ink for the edge of its antialiasing.
    dbmReadingRect = QRect(QPoint(qMin(1, 1 + levelInk.left()), levelBase + levelInk.top() - 1),
                           QPoint(4 + levelWidth, levelBase + 2 + levelInk.bottom()));
    const int sBase = c + bh + 5;
    dbmSUnitTop = sBase - 3 + sInk.top();
    dbmSUnitBottom = sBase + 1 + sInk.bottom();

    // Rows grow downwards, so the larger value is the text that reaches closest to the rails from
    // above, and for lowerTop the smaller one is the closest from below.
    const int upperBottom = qMax(dbmReadingRect.bottom(), c - 3 - fh / 2 + upperNumbers.bottom());
    const int lowerTop = qMin(dbmSUnitTop, c + 5 + fh + lowerNumbers.top());
    // At least across the rails and their marks' roots, also on a meter too
    // low for its fonts.
    dbmMarkerTop = qMin(upperBottom + 2, c - 3);
    dbmMarkerBottom = qMax(lowerTop - 2, c + 3);
}

// The width depends on the state, not on the current text, so drawDbmFast() renders the scale
// again at a change of state and not at each new reading.
int SMeter::sUnitReserve() const
{
    // S0 .. S9; above S9 "S9 +5" .. "S9 +80" (VHF "S9 +100"); while the
    // squelch cursor is dragged "Sql: -140 dB" over the S-unit text's shadow.
    const int digit = widestDigit(bigMetrics);
    // The wider reserve begins at -73 dBm on HF and -93 on VHF, 3 dB before the text itself leaves
    // S9. A level of -71 dBm on HF still reads S9 but already has room for S9 +80.
    int widest = bigMetrics.horizontalAdvance(QLatin1Char('S')) + digit;
    if (dbmSmoothed > (vhf ? -93.0f : -73.0f) || dragState == 1)
        widest = bigMetrics.horizontalAdvance(QStringLiteral("S9 +")) + (vhf ? 3 : 2) * digit;
    if (dragState == 1)
        widest = qMax(widest, bigMetrics.horizontalAdvance(QStringLiteral("Sql: - dB")) + 3 * digit);
    return widest;
}

QRect SMeter::sUnitRect() const
{
    return QRect(QPoint(1, dbmSUnitTop), QPoint(4 + sUnitReserve(), dbmSUnitBottom));
}

// Renders the hidden faces too, so that changing the face needs no more than a repaint.
void SMeter::renderAll()
{
    renderDbmBackground();
    renderAdcBackground();
    renderPwrBackground();
    renderMicBackground();
}

// Uses the numbering of face: 0 signal, 1 ADC, 2 microphone, 3 power and SWR. Other numbers give
// the signal background.
const QPixmap& SMeter::background(int which) const
{
    switch (which) {
    case 1: return adcBackground;
    case 2: return micBackground;
    case 3: return powerBackground;
    default: return dbmBackground;
    }
}

// ---- inputs ---------------------------------------------------------------

void SMeter::SetSMeterVal(double dBm)
{
    // Readings that arrive in transmit are dropped, so the last received level stays the filter's
    // input until receive resumes.
    if (transmitting)
        return;
    // The steps already due must run with the old input. If 50 ms have passed, five steps belong
    // to the previous reading; storing first would smooth that time towards the new one.
    catchUp();
    dbmValue = clampf(dBm, -160.0f, 10.0f);
    // The weaker of the two marks: showChanges() may skip the repaint if the face would look the
    // same.
    markReadingDirty();
}

void SMeter::SetAdcLMeterVal(double dB)
{
    // As with the signal level, elapsed steps come first. The ADC setters place no mark, so the
    // new level is shown with a repaint that another input asks for.
    catchUp();
    adcLValue = clampf(dB, -120.0f, 0.0f);
}

void SMeter::SetAdcRMeterVal(double dB)
{
    catchUp();
    adcRValue = clampf(dB, -120.0f, 0.0f);
}

void SMeter::SetMicMeterVal(double dB)
{
    catchUp();
    micValue = clampf(dB, -30.0f, 3.0f);
    markReadingDirty();
}

void SMeter::SetSwrMeterVal(double swr)
{
    catchUp();
    // The top of 11 lies beyond the last scale mark of 10; drawPowerSWRFast() shows what is above
    // 10 at one fixed place.
    swrValue = clampf(swr, 1.0f, 11.0f);
}

double SMeter::currentMicValue() const
{
    // Reading the level brings the smoothing up to the clock; what the
    // caller sees is the same as with a step every 10 ms.
    const_cast<SMeter*>(this)->catchUp();
    return micSmoothed;
}

void SMeter::SetTx(bool state)
{
    catchUp();
    // Starting an active timer restarts its period, so repeated calls with true could keep pushing
    // the next step away. The test leaves a running timer alone.
    if (state && !updateTimer->isActive())
        updateTimer->start(10);
    else if (!state)
        updateTimer->stop();
    transmitting = state;
    // No mark is needed here: in transmit the next step sets one, and a face painted in transmit
    // leaves paintedReadings empty, so the first reading in receive counts as a change.
    if (transmitting)
        face = txType == 1 ? 3 : 2;
    else
        face = rxType == 1 ? 1 : 0;
}

// Puts the inputs, smoothed values, limits, history and filters back together, since a leftover in
// one of them would pull the reading back. The step counter is not touched; steps still due run
// later on the reset inputs.
void SMeter::resetReadings()
{
    dbmValue = dbmSmoothed = dbmLimitMin = dbmLimitMax = -140.0f;
    for (float& h : dbmHistory)
        h = -140.0f;
    dbmHistoryPos = 0;
    adcLValue = adcRValue = adcLSmoothed = adcRSmoothed = -100.0f;
    micValue = micSmoothed = -30.0f;
    powerValue = 0.0f;
    swrValue = swrSmoothed = 1.0f;
    dbmFilter = SensorFilter();
    adcLFilter = SensorFilter();
    adcRFilter = SensorFilter();
    micFilter = SensorFilter();
    swrFilter = SensorFilter();
    dbmFilter.prime(-140.0f, 100);
    adcLFilter.prime(-120.0f, 100);
    adcRFilter.prime(-120.0f, 100);
    markDirty();
}

void SMeter::SetRxType(int type)
{
    // In transmit the choice is stored and ticked in the menu while face keeps the transmit
    // picture; SetTx(false) applies it. setChecked() does not fire triggered, so the menu slot is
    // not called in return.
    if (transmitting) {
        rxType = type != 0 ? 1 : 0;
        actRx[rxType]->setChecked(true);
    } else {
        rxType = type;
        actRx[type == 1 ? 1 : 0]->setChecked(true);
        face = type == 1 ? 1 : 0;
    }
}

void SMeter::SetTxType(int type)
{
    // The mirror image of SetRxType(): a transmit face chosen in receive waits for SetTx(true).
    if (transmitting) {
        txType = type;
        actTx[type == 1 ? 1 : 0]->setChecked(true);
        face = type == 1 ? 3 : 2;
    } else {
        txType = type != 0 ? 1 : 0;
        actTx[txType]->setChecked(true);
    }
}

int SMeter::GetRxType() const { return rxType; }
int SMeter::GetTxType() const { return txType; }

// Handler of the receive menu; it shares its name with the getter above. An action that is not in
// the group has position -1 and changes no type.
void SMeter::GetRxType(QAction* action)
{
    const int position = rxGroup->actions().indexOf(action);
    if (position >= 0) {
        rxType = position;
        if (!transmitting)
            face = position;
    }
    markDirty();
}

void SMeter::GetTxType(QAction* action)
{
    const int position = txGroup->actions().indexOf(action);
    if (position >= 0) {
        txType = position;
        // The transmit faces follow the two receive faces, so position 0 is face 2 (microphone)
        // and 1 is face 3 (power and SWR).
        if (transmitting)
            face = 2 + position;
    }
    markDirty();
}

void SMeter::SetVHF(bool state)
{
    if (state == vhf)
        return;
    vhf = state;
    // The S-unit scale is drawn on this background alone; the other three do not depend on the
    // band.
    renderDbmBackground();
    sqlCursorX = xOfDbm(sqlValue);
    update();
}

void SMeter::set4K(bool state)
{
    if (state == hiDpi)
        return;
    hiDpi = state;
    // Fonts and layout first: the backgrounds are drawn with them.
    rebuildFonts();
    renderAll();
    update();
}

void SMeter::setVisibleTx(bool visible)
{
    txMenu->menuAction()->setVisible(visible);
    markDirty();
}

void SMeter::setPowerMode(SMeter::PowerMeterMode mode)
{
    m_powerMode = mode;
    // The power cursor takes its scale from m_powerMode at drawing time, so the numbers under it
    // must be rendered for the same mode.
    renderPwrBackground();
    markDirty();
}

SMeter::PowerMeterMode SMeter::powerMode() const { return m_powerMode; }

void SMeter::showBothPowerMeters(bool state)
{
    bothPowerMeters = state;
    markDirty();
}

void SMeter::setSqlEnable(bool state)
{
    sqlEnabled = state;
    update();
}

bool SMeter::sqlEnable() const { return sqlEnabled; }

void SMeter::setSqlValue(double value)
{
    // While the user drags, the mouse decides; a value set by the program would tear the cursor
    // away from the pointer.
    if (dragState != 0)
        return;
    sqlValue = clampf(value, -140.0f, 0.0f);
    sqlCursorX = xOfDbm(sqlValue);
    sqlDragOffset = 0.0f;
    // Emitted for each accepted call, also when the value stays the same, so a slot connected to
    // sql() must not call back here directly.
    emit sql(sqlValue);
    update();
}

double SMeter::getSqlValue() const { return sqlValue; }

void SMeter::setVisibleExtMeter(bool state) { actShowExtMeter->setChecked(state); }
bool SMeter::visibleExtMeter() const { return actShowExtMeter->isChecked(); }

void SMeter::onShowOverloadADC(bool state)
{
    showOverloadAdc = state;
    markDirty();
}

void SMeter::setColorParam(SM_PARAM param) { colors = param; }

void SMeter::setOverflowOpacity(double value)
{
    // Kept uncut, because the faces use it as an angle up to pi and not as an opacity.
    overflowOpacity = value;
    markDirty();
}

void SMeter::setProtectionOpacity(double value)
{
    protectionOpacity = qBound(0.0, value, 1.0);
    markDirty();
}

void SMeter::onAdcOverflow()
{
    // Three gates: the menu entry, a warning that has not been shown yet, and one second of pause
    // since the last animation ended. showChanges() clears overloadPending, so a burst of
    // overflows counts once per repaint.
    if (!showOverloadAdc || overloadPending || overloadHoldOff.elapsed() < 1000)
        return;
    overloadPending = true;
    if (overflowAnimation->state() == QAbstractAnimation::Stopped)
        overflowAnimation->start();
}

void SMeter::onStateOverloadChanged(QAbstractAnimation::State newState, QAbstractAnimation::State)
{
    // The pause is counted from the end of the flash, not from its start: 3 seconds of warning are
    // followed by at least 1 second without.
    if (newState == QAbstractAnimation::Stopped)
        overloadHoldOff.start();
}

void SMeter::onAlarm(const QString&)
{
    // An alarm during the flash does not restart it. The microphone and power faces show this
    // flash; the receive faces use the overflow one.
    if (protectionAnimation->state() == QAbstractAnimation::Stopped)
        protectionAnimation->start();
}

// Ignores its argument and reads the smoothed level, so that the text agrees with the cursor.
// dBmToString() is the variant for a given level.
QString SMeter::getS(float) const { return sText<float>(dbmSmoothed, vhf); }
QString SMeter::dBmToString(double dBm, bool vhf) { return sText<double>(dBm, vhf); }

// ---- update cycle ---------------------------------------------------------

void SMeter::updatePower()
{
    // One 10 ms step. The filters take the held inputs, so calling this more or less often than
    // the clock demands would change how fast the readings settle.
    micSmoothed = micFilter.step(micValue);
    // Written as not greater, so that a NaN from the filter also falls to the floor. The other
    // floors of the step have the same form.
    if (!(micSmoothed > -30.0f))
        micSmoothed = -30.0f;
    dbmSmoothed = dbmFilter.step(dbmValue);
    if (!(dbmSmoothed > -160.0f))
        dbmSmoothed = -160.0f;
    powerValue = PowerMeterProc::instance()->currentValue();
    swrSmoothed = swrFilter.step(swrValue);
    if (!(swrSmoothed > 0.0f))
        swrSmoothed = 0.0f;
    // Runs after the level is smoothed and before it enters the history: the limits are taken from
    // the earlier steps, and the new level is compared with them directly.
    setChangeDbmLimits();
    dbmHistory[dbmHistoryPos] = dbmSmoothed;
    // The history is a ring; the oldest level is overwritten next.
    if (++dbmHistoryPos >= historySize)
        dbmHistoryPos = 0;
    // In transmit the power is new at each step. In receive a mark here would set dirty during
    // catchUp() and defeat the test for an unchanged face.
    if (transmitting)
        markDirty();
}

void SMeter::setChangeDbmLimits()
{
    // The scan covers the whole ring, so the position of the oldest entry does not matter.
    float lo = dbmHistory[0];
    float hi = dbmHistory[0];
    for (float h : dbmHistory) {
        lo = qMin(lo, h);
        hi = qMax(hi, h);
    }
    // The limit moves a tenth of the way per step: from -100 towards a lowest level of -120 it
    // goes to -102, then -103.8. After 22 steps, or 220 ms, about 90 % of the way is done.
    dbmLimitMin = 0.1f * lo + 0.9f * dbmLimitMin;
    // The band must contain the current level, so a level beyond the limit moves it at once and
    // without the slow approach.
    if (dbmLimitMin > dbmSmoothed)
        dbmLimitMin = dbmSmoothed;
    dbmLimitMax = 0.1f * hi + 0.9f * dbmLimitMax;
    if (dbmLimitMax < dbmSmoothed)
        dbmLimitMax = dbmSmoothed;
    // The ADC smoothing is part of each step as well; leaving out a call of this method would stop
    // the ADC readings.
    adcLSmoothed = adcLFilter.step(adcLValue);
    if (!(adcLSmoothed > -140.0f))
        adcLSmoothed = -140.0f;
    adcRSmoothed = adcRFilter.step(adcRValue);
    if (!(adcRSmoothed > -140.0f))
        adcRSmoothed = -140.0f;
}

// Whole steps are counted from the start of the clock, so no time is lost between calls: at 57 ms
// five steps are due and the remaining 7 ms count towards the sixth.
void SMeter::catchUp()
{
    // Steps due by the clock that have not run, with the inputs held since
    // the last one, as the 10 ms timer would have run them. After a long
    // quiet spell the filters and the history have long settled, so at
    // most one history's worth of steps is run.
    const qint64 due = stepClock.elapsed() / 10;
    // Moves the counter forward without running anything, which drops the oldest steps and keeps
    // the newest ones.
    if (due - stepsDone > historySize)
        stepsDone = due - historySize;
    while (stepsDone < due) {
        // Counted before it runs, so that a nested call could not run the same step again.
        ++stepsDone;
        updatePower();
    }
}

// Besides answering, this keeps the window, its event filter and frameClock up to date. It looks
// the window up again after a show, hide or change of parent, because window() may then be another
// one.
bool SMeter::windowShown()
{
    if (watchedWindowStale || !watchedWindow) {
        QWidget* top = window();
        if (top != watchedWindow) {
            // The old window is released completely before the new one is taken: the filter is
            // removed and the waiting request cancelled while frameClock still points to the old
            // clock.
            if (watchedWindow)
                watchedWindow->removeEventFilter(this);
            if (frameClock)
                frameClock->cancel(this);
            watchedWindow = top;
            top->installEventFilter(this);
            frameClock = FrameClock::of(top);
        }
        watchedWindowStale = false;
    }
    return !watchedWindow->isMinimized();
}

bool SMeter::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        // Sets a flag and leaves the lookup to the next mark, when the change of parent or
        // visibility is complete.
        watchedWindowStale = true;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool SMeter::eventFilter(QObject* watched, QEvent* event)
{
    // Shown normal or maximised again: what came meanwhile is shown now,
    // with the smoothing brought up to the clock, not at the next reading.
    if (watched == watchedWindow && event->type() == QEvent::WindowStateChange && !watchedWindow->isMinimized()
        && (dirty || readingDirty))
        onTimeout();
    // The window's events are only observed; the base class answers false, so the window still
    // gets them. The direct call above is needed because marks made while minimised start no
    // timer.
    return QWidget::eventFilter(watched, event);
}

void SMeter::markDirty()
{
    dirty = true;
    // The flag is kept in any case; the timer starts if nothing else will bring the repaint. A
    // running timer is not restarted, since the marks every 10 ms in transmit would keep a 20 ms
    // period from ever ending. windowShown() stands before waitingForFrame() because it may
    // replace frameClock.
    if (!repaintTimer.isActive() && windowShown() && !waitingForFrame())
        repaintTimer.start(20, this);
}

void SMeter::markReadingDirty()
{
    readingDirty = true;
    if (!repaintTimer.isActive() && windowShown() && !waitingForFrame())
        repaintTimer.start(20, this);
}

bool SMeter::waitingForFrame() const
{
    // frameClock is null until windowShown() has found one, and then nothing can be waiting.
    return frameClock && frameClock->waiting(this);
}

QString SMeter::shownReadings() const
{
    // An empty text means that the face cannot be compared and has to be repainted: the transmit
    // faces, and a face under the overload flash, which changes without a new reading.
    if (transmitting || face > 1 || overflowAnimation->state() == QAbstractAnimation::Running)
        return QString();
    const QChar bar('|');
    // The texts and the pixel positions both belong to the comparison, since the band can move
    // while the figures stay the same. Whatever else is drawn from a reading on these faces must
    // be added, or it would stand still.
    if (face == 0) {
        // As drawDbmFast draws them.
        const float a = xOfDbm(dbmLimitMin);
        const float b = xOfDbm(qMax(dbmSmoothed, dbmLimitMax));
        // (The S-unit text's reserve follows the text, the VHF switch and
        // a squelch drag, which repaint by themselves.)
        return QString::number(double(dbmSmoothed), 'f', 1) + bar + getS() + bar
               + QString::number(int(xOfDbm(dbmSmoothed))) + bar + QString::number(int(a)) + bar
               + QString::number(int(b - a + 2.0f));
    }
    // As drawAdcFast draws them.
    const float step = float(double(adcBackground.width() - 10) / 12.1);
    // The offset of 4 matches drawCursor(), which starts its rectangle at the position plus 5
    // minus 1.
    return QString::number(double(adcLSmoothed), 'f', 1) + bar + QString::number(double(adcRSmoothed), 'f', 1) + bar
           + QString::number(int((adcLSmoothed + 120.0f) / 10.0f * step + 4.0f)) + bar
           + QString::number(int((adcRSmoothed + 120.0f) / 10.0f * step + 4.0f));
}

void SMeter::onTimeout()
{
    // One tick per mark: what comes next starts a new 20 ms period, so the
    // repaints stay at least 20 ms apart and the tick falls together with
    // the next reading of a receiver that reports every 20 ms instead of
    // waking the thread at a phase of its own.
    repaintTimer.stop();
    // A repaint that came by way of the frame clock may already have cleared the marks.
    if (!dirty && !readingDirty)
        return;
    // While a panorama of the window draws, the repaint comes with its next
    // frame (one panorama tick later at the most), so that the window is
    // composed once for both; marks meanwhile start no tick of their own.
    // Without one drawing it comes now.
    if (frameClock)
        frameClock->align(this, [this] { showChanges(); });
    else
        showChanges();
}

void SMeter::showChanges()
{
    if (!dirty && !readingDirty)
        return;
    // In transmit these steps mark the meter dirty, so they have to run before the flags are
    // tested.
    catchUp();
    if (!dirty) {
        // Only readings came: a face that would look the same is left.
        readingDirty = false;
        const QString shown = shownReadings();
        if (!shown.isEmpty() && shown == paintedReadings)
            return;
    }
    // From here on a new overflow may be accepted again.
    overloadPending = false;
    update();
    // Cleared after catchUp(), whose marks are covered by the repaint just requested; otherwise
    // they would cause another one.
    dirty = false;
    readingDirty = false;
}

void SMeter::timerEvent(QTimerEvent* event)
{
    // The repaint timer is a basic timer and reports here by its number; other numbers go to the
    // base class.
    if (event->timerId() == repaintTimer.timerId())
        onTimeout();
    else
        QWidget::timerEvent(event);
}

// ---- mouse ----------------------------------------------------------------

bool SMeter::inHotZone(int x) const
{
    // Slightly wider than the drawn cursor: at position 100 it accepts the pixels 96 to 101, while
    // the cursor covers 97 to 99. The offset is included so that the zone follows a drag.
    const float at = sqlCursorX + sqlDragOffset;
    return float(x) >= at - 4.0f && float(x) < at + 2.0f;
}

void SMeter::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        // The drag is measured from this point, so a cursor grabbed at its edge does not jump
        // under the pointer.
        pressPos = event->pos();
        // The row is not tested: the cursor can be grabbed over the full height of the meter.
        if (sqlEnabled && dragState == 0 && inHotZone(event->pos().x())) {
            setCursor(QCursor(sqlCursorPixmap, 12, 10));
            dragState = 1;
        } else {
            setCursor(Qt::ArrowCursor);
        }
    }
    QWidget::mousePressEvent(event);
    update();
}

void SMeter::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is on, so moves also arrive without a button; they change the pointer's shape
    // over the squelch cursor.
    movePos = event->pos();
    if (sqlEnabled && dragState == 1) {
        setCursor(QCursor(sqlCursorPixmap, 12, 10));
        // A meter without a scale (10 px or narrower) has no level to move
        // to: the cursor and the level stay where they are.
        if (width() > 10) {
            float offset = float(movePos.x() - pressPos.x());
            // sqlCursorX stays where the drag began and the offset alone is limited. Cursor at
            // 100, right limit 305, mouse moved by 250: the offset becomes 205.
            if (sqlCursorX + offset > float(sqlCursorMaxX))
                offset = float(sqlCursorMaxX) - sqlCursorX;
            if (sqlCursorX + offset < float(sqlCursorMinX))
                offset = float(sqlCursorMinX) - sqlCursorX;
            sqlDragOffset = offset;
            // The inverse of xOfDbm(). At a width of 330, position 165 gives 160 * 160 / 320 - 150
            // = -70 dBm.
            sqlValue = (sqlCursorX + sqlDragOffset - 5.0f) * 160.0f / float(width() - 10) - 150.0f;
        }
        emit sql(sqlValue);
        update();
        return;
    }
    if (sqlEnabled && inHotZone(movePos.x()))
        setCursor(QCursor(sqlCursorPixmap, 12, 10));
    else
        setCursor(Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void SMeter::mouseReleaseEvent(QMouseEvent* event)
{
    // Remembered before the state is cleared, because the final signal goes out last.
    const bool dragged = dragState != 0;
    dragState = 0;
    // Makes the offset part of the cursor's base position; the sum stays the same, so nothing
    // moves on the screen.
    sqlCursorX += sqlDragOffset;
    sqlDragOffset = 0.0f;
    QWidget::mouseReleaseEvent(event);
    update();
    // Sent with the drag already over, so a setSqlValue() called in answer is accepted, unlike
    // during the moves.
    if (dragged)
        emit sql(sqlValue);
}

void SMeter::leaveEvent(QEvent* event)
{
    dragState = 0;
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void SMeter::contextMenuEvent(QContextMenuEvent* event)
{
    // A temporary menu around lasting parts: addMenu() and addAction() do not take ownership here,
    // so the submenus and actions survive it with their check marks.
    QMenu menu(this);
    menu.setFont(font());
    menu.setStyleSheet(styleSheet());
    menu.addMenu(rxMenu);
    menu.addMenu(txMenu);
    menu.addSeparator();
    menu.addAction(actShowOverload);
    menu.addSeparator();
    menu.addAction(actShowExtMeter);
    menu.exec(event->globalPos());
}

void SMeter::resizeEvent(QResizeEvent* event)
{
    // Geometry before rendering, as in the constructor. The new pixmaps have no defined content
    // until renderAll() has filled them.
    computeGeometry();
    dbmBackground = QPixmap(event->size());
    adcBackground = QPixmap(event->size());
    powerBackground = QPixmap(event->size());
    micBackground = QPixmap(event->size());
    renderAll();
    update();
    QWidget::resizeEvent(event);
}

void SMeter::paintEvent(QPaintEvent*)
{
    // Stored on each paint, also one the window system asked for, so that showChanges() compares
    // with what is really on the screen.
    paintedReadings = shownReadings();
    switch (face) {
    case 1: drawAdcFast(); break;
    case 2: drawMicFast(); break;
    case 3: drawPowerSWRFast(); break;
    default: drawDbmFast(); break;
    }
}

// ---- signal-strength face -------------------------------------------------

void SMeter::renderDbmBackground()
{
    // A painter cannot be opened on an empty pixmap, which a meter without width or height has.
    if (dbmBackground.width() == 0 || dbmBackground.height() == 0)
        return;
    const int W = dbmBackground.width();
    const int H = dbmBackground.height();
    const int c = H / 2;
    const float sw = float(W - 10);
    QPainter p(&dbmBackground);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(0, 0, W, H, QColor(0, 0, 0, 255));
    pen.setColor(colors.colorSmLinesLow);
    pen.setWidth(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(5, c - 2, W - 5, c - 2);
    p.drawLine(5, c + 2, W - 5, c + 2);
    pen.setColor(Qt::black);
    p.setPen(pen);
    p.setBrush(Qt::black);
    p.drawRect(corners(5, c - 1, W - 6, c));
    p.setBrush(Qt::NoBrush);
    p.setFont(smallFont);
    const int fh = smallMetrics.height();

    auto mark = [&p](float x, int y1, int y2) { p.drawLine(int(x), y1, int(x), y2); };
    // Draws the shadow alone and leaves the pen black; the caller sets the text colour and draws
    // the text one pixel up and to the left.
    auto shadowed = [&](int x, int y, const QString& text) {
        pen.setColor(Qt::black);
        pen.setWidth(1);
        p.setPen(pen);
        p.drawText(x, y, text);
    };

    // At a width of 10 the step is 0 and the loop below would not end.
    if (W > 10) {
        // The level keeps the scale numbers off its right end by the width
        // of two figures.
        const int reserve = dbmReadingRect.right() + 2 * smallMetrics.horizontalAdvance(QLatin1Char('0'));
        int v = -120;
        int upperFree = 0; // the first pixel the next number may take
        for (float x = 5.0f; x <= float(W - 5); x += step20) {
            // The right end is +10 dBm, so 0 dBm lies half a step before it and the rail changes
            // colour there. At a width of 330 the step is 40 and the high part begins at 307.
            if (x > float(W - 5) - step20 / 2.0f) {
                pen.setColor(colors.colorSmLinesHigh);
                pen.setWidth(1);
                p.setPen(pen);
                mark(float(W - 5) - 0.25f * step20, c - 3, c - 5);
                mark(float(W - 5), c - 3, c - 5);
                p.drawLine(int(float(W - 5) - 0.5f * step20 + 2.0f), c - 2, W - 5, c - 2);
                break;
            }
            pen.setColor(colors.colorSmLinesLow);
            pen.setWidth(1);
            p.setPen(pen);
            mark(x, c - 3, c - 6);
            mark(x + 0.25f * step20, c - 3, c - 5);
            mark(x + 0.75f * step20, c - 3, c - 5);
            pen.setWidth(2);
            p.setPen(pen);
            mark(x + 0.5f * step20, c - 3, c - 7);
            // A round begins at -150 dBm plus whole steps and labels its middle. The first middle,
            // -140, gets no number; the second, at one and a half steps, is -120, the starting
            // value of v.
            if (x + 0.5f * step20 >= step20 + 5.0f) {
                const QString label = QString::number(v);
                const int half = smallMetrics.horizontalAdvance(label) / 2;
                const int left = int(x + 0.5f * step20 - float(half) - 1.0f);
                // A number must clear the level on its left and the number before it, and its
                // shadow must fit into the meter.
                if ((x + 0.5f * step20 + 1.0f) - float(half) > float(reserve) + 1.0f && left >= upperFree &&
                    left + 2 * half + 2 <= W) {
                    upperFree = left + 2 * half + 2 + smallMetrics.horizontalAdvance(QLatin1Char(' '));
                    shadowed(int(x + 0.5f * step20 - float(half)), c - 3 - fh / 2, label);
                    pen.setColor(colors.colorSmScaleNum);
                    p.setPen(pen);
                    p.drawText(int(x + 0.5f * step20 - float(half) - 1.0f), c - 4 - fh / 2, label);
                }
                // Counts on when a number was left out, so the next one still fits its mark.
                v += 20;
            }
        }
    }

    // The S-unit scale below the lower rail.
    const float x0 = vhf ? 0.01875f * sw + 5.0f : 0.14375f * sw + 5.0f;
    // One dB beyond S9, so that rounding in the summed x cannot lose the last round. On HF x
    // starts at -127 dBm and the labelled marks are -121 (S1), then every 12 dB up to -73 (S9);
    // VHF lies 20 dB lower.
    const float end = vhf ? 0.3625f * sw + 5.0f : 0.4875f * sw + 5.0f;
    const float x9 = vhf ? 0.35625f * sw + 5.0f : 0.48125f * sw + 5.0f;
    // The first S number that may be shown in this state; numbers further left would lie under the
    // read-out. lowerFits() then tests the real widths.
    int lowest = vhf ? 3 : 1;
    if (dbmSmoothed > (vhf ? -93.0f : -73.0f))
        lowest = vhf ? 5 : 3;
    if (dragState == 1)
        lowest = vhf ? 7 : 5;
    // The S-unit read-out sits at the left end below the rail; the numbers
    // of the lower scale start clear of the widest text it shows in the
    // present state (the background is rendered again when that changes),
    // and each clear of the one before (a narrow meter shows fewer of them
    // rather than a heap).
    renderedSUnitReserve = sUnitReserve();
    int lowerFree = sUnitRect().right() + smallMetrics.horizontalAdvance(QLatin1Char(' '));
    const int lowerGap = smallMetrics.horizontalAdvance(QLatin1Char(' '));
    // A successful test also reserves the place, so it may be asked once for each number and its
    // answer must be followed by the drawing.
    auto lowerFits = [&lowerFree, lowerGap, W](int left, int width) {
        // Clear of the text before it and inside the meter (its shadow
        // one pixel further).
        if (left < lowerFree || left + width + 1 > W)
            return false;
        lowerFree = left + width + lowerGap;
        return true;
    };
    int i = 1;
    for (float x = x0; x < end; x += 2.0f * step6, i += 2) {
        pen.setColor(colors.colorSmLinesLow);
        pen.setWidth(1);
        p.setPen(pen);
        mark(x, c + 3, c + 7);
        pen.setWidth(2);
        p.setPen(pen);
        mark(x + step6, c + 3, c + 7);
        if (i >= lowest) {
            const QString label = QStringLiteral("S%1").arg(i);
            const int half = smallMetrics.horizontalAdvance(label) / 2;
            if (!lowerFits(int(x + step6) - half - 1, 2 * half + 2))
                continue;
            shadowed(int(x + step6 - float(half)), c + 6 + fh, label);
            pen.setColor(colors.colorSmScaleNum);
            p.setPen(pen);
            const int tx = vhf ? int(x + step6 - float(half) - 1.0f) : int(std::ceil(x + step6)) - half - 1;
            p.drawText(tx, c + 5 + fh, label);
        }
    }
    pen.setColor(colors.colorSmLinesHigh);
    pen.setWidth(1);
    p.setPen(pen);
    // Above S9 the lower rail has the high colour, from just right of the S9 mark to the end.
    p.drawLine(int(x9 + 2.0f), c + 2, W - 5, c + 2);

    if (W > 10) {
        // With the larger font the last number has no room at the right edge: on HF the marks run
        // to +80 and the number +80 is left out, on VHF +100. The marks themselves are still
        // drawn.
        const int lastHiDpi = vhf ? 80 : 60;
        int n = 20;
        for (float x = x9 + step20; x <= float(W - 5); x += step20, n += 20) {
            pen.setColor(colors.colorSmLinesHigh);
            pen.setWidth(1);
            p.setPen(pen);
            mark(x - 0.5f * step20, c + 3, c + 7);
            pen.setWidth(2);
            p.setPen(pen);
            mark(x, c + 4, c + 7);
            if (hiDpi && n > lastHiDpi)
                continue;
            const QString label = QStringLiteral("+%1").arg(n);
            const int tw = smallMetrics.horizontalAdvance(label);
            if (!lowerFits(int(x - float(tw / 2) - 2.0f), tw + 2))
                continue;
            shadowed(int(x - float(tw / 2) - 1.0f), fh + c + 6, label);
            pen.setColor(colors.colorSmScaleNum);
            p.setPen(pen);
            p.drawText(int(x - float(tw / 2) - 2.0f), fh + c + 5, label);
        }
    }
}

void SMeter::drawDbmFast()
{
    // The lower scale numbers give way to a wider S-unit text (a reading
    // above S9, a squelch drag) and come back when it narrows again.
    if (sUnitReserve() != renderedSUnitReserve)
        renderDbmBackground();
    QPainter p(this);
    const int W = width();
    const int H = height();
    const int c = H / 2;
    p.drawPixmap(0, 0, dbmBackground);
    p.setFont(bigFont);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // At rest the value is 0 and the picture is drawn with zero opacity. The square keeps the
    // opacity between 0 and 1.
    const double flash = std::sin(overflowOpacity);
    p.setOpacity(flash * flash);
    p.drawImage(QRect(0, 0, W, H), overloadImage);
    // The painter keeps its opacity, so without this line the texts and cursors would fade with
    // the flash.
    p.setOpacity(1.0);

    const int bh = bigMetrics.height();
    QString reading;
    QColor readingColor;
    if (overflowAnimation->state() == QAbstractAnimation::Running) {
        reading = QStringLiteral("Overload ADC");
        readingColor = QColor(255, 64, 0);
        // The warning is wider than a level: it takes its row to itself
        // while it shows, over the scale numbers it would otherwise cross.
        QRect under = dbmReadingRect;
        under.setRight(qMax(under.right(), 4 + bigMetrics.horizontalAdvance(reading)));
        p.fillRect(under, Qt::black);
    } else {
        reading = QString::number(double(dbmSmoothed), 'f', 1) + QStringLiteral("dBm");
        readingColor = colors.colorSmDbmNum;
    }
    pen.setColor(Qt::black);
    pen.setWidth(1);
    p.setPen(pen);
    p.drawText(3, c - bh / 2 - 4, reading);
    pen.setColor(readingColor);
    p.setPen(pen);
    p.drawText(2, c - bh / 2 - 5, reading);

    const QString s = getS();
    pen.setColor(Qt::black);
    p.setPen(pen);
    p.drawText(3, c + bh + 3, s);
    pen.setColor(colors.colorSmDbmNum);
    p.setPen(pen);
    // During a drag the squelch level takes the place of the S text. int() cuts towards zero, so
    // -72.9 shows as -72.
    if (sqlEnabled && dragState == 1)
        p.drawText(2, c + bh + 5, QStringLiteral("Sql: %1 dB").arg(int(sqlValue)));
    else
        p.drawText(2, c + bh + 5, s);

    if (sqlEnabled) {
        p.setRenderHint(QPainter::Antialiasing);
        pen.setColor(colors.colorSmSQLBorderColor);
        p.setPen(pen);
        p.setBrush(colors.colorSmSQLCursorColor);
        // Three pixels left of the level's position; inHotZone() is built around the same place
        // and has to move with it.
        const int sx = int(sqlCursorX + sqlDragOffset - 3.0f);
        p.drawRect(corners(sx, dbmMarkerTop + 1, sx + 2, dbmMarkerBottom));
    }

    p.setPen(Qt::NoPen);
    QColor band = colors.colorSmLimitColor;
    band.setAlpha(150);
    p.setBrush(band);
    const float a = xOfDbm(dbmLimitMin);
    const float b = xOfDbm(qMax(dbmSmoothed, dbmLimitMax));
    const int ax = int(a);
    // With equal limits int(2.0) - 1 still leaves a band two pixels wide, so a steady signal keeps
    // a visible band.
    p.drawRect(filled(ax, c - 4, ax + int(b - a + 2.0f) - 1, c + 4));

    pen.setColor(colors.colorSmCursorBorderColor);
    pen.setWidth(1);
    p.setPen(pen);
    p.setBrush(colors.colorSmCursorColor);
    // Drawn last so that the level marker stays on top of the band and the squelch cursor.
    const int m = int(xOfDbm(dbmSmoothed));
    p.drawRect(corners(m, dbmMarkerTop, m + 2, dbmMarkerBottom));
}

// ---- ADC, power/SWR and microphone faces ----------------------------------

namespace {
// The three tick shapes of the horizontal scales.
enum class Tick { Major, Mid, Short };

// Major and Mid have the same length; the caller sets them apart by the pen width. The position is
// cut to a whole pixel to keep the line sharp.
void drawTick(QPainter& p, float x, int mid, bool upper, Tick tick)
{
    const int xi = int(x);
    if (upper)
        p.drawLine(QPointF(xi, mid - 3), QPointF(xi, tick == Tick::Short ? mid - 6 : mid - 8));
    else
        p.drawLine(QPointF(xi, mid + 4), QPointF(xi, tick == Tick::Short ? mid + 6 : mid + 8));
}
} // namespace

void SMeter::renderAdcBackground()
{
    if (adcBackground.width() == 0 || adcBackground.height() == 0)
        return;
    const int W = adcBackground.width();
    const int mid = adcBackground.height() / 2;
    const float xe = float(W - 5);
    QPainter p(&adcBackground);
    p.fillRect(adcBackground.rect(), Qt::black);
    pen.setColor(colors.colorSmLinesLow);
    pen.setWidth(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // One step is 10 dB: twelve of them cover -120 to 0 dB and the remaining 0.1 is air at the
    // right. At a width of 252 the step is 20 and 0 dB lies at 245, two pixels before the margin.
    const float step = float(double(W - 10) / 12.1);
    // The rails change colour after ten steps, at -20 dB; the marks below follow the same limit.
    for (int y : {mid - 3, mid + 3}) {
        pen.setColor(colors.colorSmLinesLow);
        p.setPen(pen);
        p.drawLine(5, y, int(5.0f + 10.0f * step), y);
        pen.setColor(colors.colorSmLinesHigh);
        p.setPen(pen);
        p.drawLine(QPointF(5.0f + 10.0f * step, y), QPointF(5.0f + 12.0f * step, y));
    }
    // The scale numbers keep clear of the readings at any level (-140.0 dB
    // is the widest).
    const int digit = widestDigit(bigMetrics);
    const int T = qMax(bigMetrics.horizontalAdvance(QStringLiteral("ADC L: -.dB ")),
                       bigMetrics.horizontalAdvance(QStringLiteral("ADC R: -.dB "))) + 4 * digit + 10;
    p.setFont(smallFont);
    if (W >= 11) {
        int v = -120;
        for (float x = 5.0f; xe > x; x += 2.0f * step, v += 20) {
            pen.setWidth(2);
            pen.setColor(v > -20 ? colors.colorSmLinesHigh : colors.colorSmLinesLow);
            p.setPen(pen);
            drawTick(p, x, mid, true, Tick::Major);
            drawTick(p, x, mid, false, Tick::Major);
            // The mark at -20 itself keeps the low colour, while the smaller marks right of it
            // already belong to the high part.
            if (v == -20) {
                pen.setColor(colors.colorSmLinesHigh);
                p.setPen(pen);
            }
            if (x + step <= xe) {
                pen.setWidth(1);
                p.setPen(pen);
                drawTick(p, x + step, mid, true, Tick::Mid);
                drawTick(p, x + step, mid, false, Tick::Mid);
                for (float at : {x + 0.5f * step, x + 1.5f * step}) {
                    if (at <= xe) {
                        drawTick(p, at, mid, true, Tick::Short);
                        drawTick(p, at, mid, false, Tick::Short);
                    }
                }
            }
            if (x > float(T)) {
                const QString label = QString::number(v, 'g', 6);
                const int half = smallMetrics.horizontalAdvance(label) / 2;
                const QPen keep = pen;
                pen.setColor(Qt::black);
                pen.setWidth(1);
                p.setPen(pen);
                p.drawText(int(x - float(half) + 1.0f), mid - 11, label);
                pen.setColor(colors.colorSmScaleNum);
                p.setPen(pen);
                p.drawText(int(x - float(half)), mid - 12, label);
                p.drawText(int(x - float(half)), mid + 7 + smallMetrics.height(), label);
                pen = keep;
                p.setPen(pen);
            }
        }
    }
}

void SMeter::renderPwrBackground()
{
    if (powerBackground.width() == 0 || powerBackground.height() == 0)
        return;
    const int W = powerBackground.width();
    const int mid = powerBackground.height() / 2;
    const float xe = float(W - 5);
    QPainter p(&powerBackground);
    p.fillRect(powerBackground.rect(), Qt::black);
    pen.setColor(colors.colorSmLinesLow);
    pen.setWidth(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    const bool tenWatt = m_powerMode == Power10W;
    // The three scales are 6 divisions of 20 W, 10 of 1 W, or 6 of 5 W, each with a little air at
    // the end. drawPowerSWRFast() repeats this division, so both have to change together.
    const float step = float(double(W - 10) / (tenWatt ? 10.08 : 6.05));
    // redFrom counts divisions and redValue counts watts for the same point: 5 * 20 = 100, 6 * 1 =
    // 6 and 5 * 5 = 25. If they disagreed, rail and marks would change colour at different places.
    const int redFrom = tenWatt ? 6 : 5;
    const int lastDivision = tenWatt ? 10 : 6;
    const int perDivision = m_powerMode == Power120W ? 20 : (tenWatt ? 1 : 5);
    const int redValue = m_powerMode == Power120W ? 100 : (tenWatt ? 6 : 25);
    p.drawLine(5, mid - 3, int(5.0f + float(redFrom) * step), mid - 3);
    pen.setColor(colors.colorSmLinesHigh);
    p.setPen(pen);
    p.drawLine(QPointF(5.0f + float(redFrom) * step, mid - 3), QPointF(5.0f + float(lastDivision) * step, mid - 3));

    // The numbers keep clear of the readings at any level (a three-figure
    // power, an SWR of 11.0).
    const int digit = widestDigit(bigMetrics);
    const int T = bigMetrics.horizontalAdvance(QStringLiteral("Power: .W ")) + 4 * digit + 10;
    p.setFont(smallFont);
    if (W >= 11) {
        int v = 0;
        for (float x = 5.0f; xe > x; x += step, v += perDivision) {
            pen.setWidth(2);
            pen.setColor(v > redValue ? colors.colorSmLinesHigh : colors.colorSmLinesLow);
            p.setPen(pen);
            drawTick(p, x, mid, true, Tick::Major);
            if (v == redValue) {
                pen.setColor(colors.colorSmLinesHigh);
                p.setPen(pen);
            }
            if (x + 0.5f * step <= xe) {
                pen.setWidth(1);
                p.setPen(pen);
                drawTick(p, x + 0.5f * step, mid, true, Tick::Mid);
                for (float at : {x + 0.25f * step, x + 0.75f * step}) {
                    if (at <= xe)
                        drawTick(p, at, mid, true, Tick::Short);
                }
            }
            if (x > float(T)) {
                const QString label = QString::number(v, 'g', 6);
                const int lw = smallMetrics.horizontalAdvance(label);
                const int half = lw / 2;
                int xt = int(x - float(half));
                int xs = int(x - float(half) + 1.0f);
                // The number 120 centred on its mark could run out of the meter, so it is pushed
                // left until its end is two pixels inside.
                if (m_powerMode == Power120W && xt + lw >= W) {
                    xt = W - 2 - lw;
                    xs = xt + 1;
                }
                const QPen keep = pen;
                pen.setColor(Qt::black);
                pen.setWidth(1);
                p.setPen(pen);
                p.drawText(xs, mid - 11, label);
                pen.setColor(colors.colorSmScaleNum);
                p.setPen(pen);
                p.drawText(xt, mid - 12, label);
                pen = keep;
                p.setPen(pen);
            }
        }
    }

    // The SWR scale below.
    const float s = float(double(W - 10) / 4.1);
    pen.setColor(colors.colorSmLinesLow);
    pen.setWidth(1);
    p.setPen(pen);
    p.drawLine(5, mid + 3, int(5.0f + 2.0f * s), mid + 3);
    pen.setColor(colors.colorSmLinesHigh);
    p.setPen(pen);
    p.drawLine(QPointF(5.0f + 2.0f * s, mid + 3), QPointF(5.0 + 6.0 * (W - 10) / 6.05, mid + 3));
    const int T2 = bigMetrics.horizontalAdvance(QStringLiteral("SWR: .")) + 3 * digit + 10;
    if (W >= 11) {
        int v = 1;
        for (float x = 5.0f; xe > x; x += s) {
            pen.setWidth(2);
            pen.setColor(v > 3 ? colors.colorSmLinesHigh : colors.colorSmLinesLow);
            p.setPen(pen);
            drawTick(p, x, mid, false, Tick::Major);
            if (x + 0.5f * s <= xe) {
                // The mark 3 has the low colour, but what lies right of it belongs to the high
                // part.
                if (v >= 3)
                    pen.setColor(colors.colorSmLinesHigh);
                pen.setWidth(1);
                p.setPen(pen);
                drawTick(p, x + 0.5f * s, mid, false, Tick::Mid);
                for (float at : {x + 0.25f * s, x + 0.75f * s}) {
                    if (at <= xe)
                        drawTick(p, at, mid, false, Tick::Short);
                }
            }
            if (x > float(T2)) {
                const QString label = QString::number(v, 'g', 6);
                const int half = smallMetrics.horizontalAdvance(label) / 2;
                pen.setColor(colors.colorSmScaleNum);
                pen.setWidth(1);
                p.setPen(pen);
                p.drawText(int(x - float(half)), mid + 7 + smallMetrics.height(), label);
            }
            // The next number of the scale; unequal steps on equal distances, which
            // drawPowerSWRFast() has to undo when it places the cursor.
            v = v == 1 ? 2 : v == 2 ? 3 : v == 3 ? 5 : 10;
        }
    }
}

void SMeter::renderMicBackground()
{
    if (micBackground.width() == 0 || micBackground.height() == 0)
        return;
    const int W = micBackground.width();
    const int mid = micBackground.height() / 2;
    const float xe = float(W - 5);
    QPainter p(&micBackground);
    p.fillRect(micBackground.rect(), Qt::black);
    pen.setColor(colors.colorSmLinesLow);
    pen.setWidth(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Three steps of 10 dB from -30 to 0, then a fourth that spreads 0 to 3 dB. At a width of 411
    // the step is 100, so 0 dB lies at 305 and +3 dB at 405.
    const float step = float(double(W - 10) / 4.01);
    p.drawLine(5, mid - 3, int(5.0f + 3.0f * step), mid - 3);
    pen.setColor(colors.colorSmLinesHigh);
    p.setPen(pen);
    p.drawLine(QPointF(5.0f + 3.0f * step, mid - 3), QPointF(5.0f + 4.0f * step, mid - 3));
    // The numbers keep clear of the reading at any level (-30.0 dB is the
    // widest).
    const int T = bigMetrics.horizontalAdvance(QStringLiteral("Mic: -.dB ")) + 3 * widestDigit(bigMetrics) + 10;
    p.setFont(smallFont);

    // Changes the shared pen for the shadow and the figure and puts it back, so the mark drawing
    // around it is not disturbed.
    auto number = [&](float x, int v) {
        const QString label = QString::number(v, 'g', 6);
        const int half = smallMetrics.horizontalAdvance(label) / 2;
        const QPen keep = pen;
        pen.setColor(Qt::black);
        pen.setWidth(1);
        p.setPen(pen);
        p.drawText(int(x - float(half) + 1.0f), mid - 11, label);
        pen.setColor(colors.colorSmScaleNum);
        p.setPen(pen);
        p.drawText(int(x - float(half)), mid - 12, label);
        pen = keep;
        p.setPen(pen);
    };

    // Lies a hundredth of a step beyond 0 dB, so the loop still draws the mark for 0 and then
    // stops before the finer part.
    const float L = xe - step;
    if (W >= 11 && L > 5.0f) {
        int v = -30;
        for (float x = 5.0f; L > x; x += step, v += 10) {
            pen.setColor(colors.colorSmLinesLow);
            pen.setWidth(2);
            p.setPen(pen);
            drawTick(p, x, mid, true, Tick::Major);
            if (x + 0.5f * step <= L) {
                pen.setWidth(1);
                p.setPen(pen);
                drawTick(p, x + 0.5f * step, mid, true, Tick::Mid);
                for (float at : {x + 0.25f * step, x + 0.75f * step}) {
                    if (at <= L)
                        drawTick(p, at, mid, true, Tick::Short);
                }
            }
            if (x > float(T))
                number(x, v);
        }
    }
    if (W >= 11) {
        int v = 1;
        // One third of a step is 1 dB here; the loop yields the marks 1, 2 and 3, and the next
        // would lie beyond the right margin.
        for (float x = 5.0f + 3.0f * step + step / 3.0f; xe > x; x += step / 3.0f, ++v) {
            pen.setColor(colors.colorSmLinesHigh);
            pen.setWidth(2);
            p.setPen(pen);
            drawTick(p, x, mid, true, Tick::Major);
            number(x, v);
        }
    }
}

namespace {
// A cursor whose middle column stands on the scale position p (pixels from
// the left margin).
void drawCursor(QPainter& painter, float p, int y1, int y2)
{
    // The outline covers three columns from here, so its middle one is at p + 5: the scale
    // position behind the left margin.
    const int x = int(p + 5.0f - 1.0f);
    const QRect r = QRect(x, y1, 2, y2 - y1);
    painter.drawRects(&r, 1);
}

// The rows (first, last) a cursor of these faces spans above the middle
// (upper) or below it: from the rails up to a pixel short of the row of the
// reading and the scale numbers on its side, so that it never crosses them.
// The upper texts stand on mid - 12 (shadows mid - 11), the lower numbers on
// mid + 7 + small height, the lower reading on mid + 7 + big height.
QPair<int, int> cursorRows(int mid, bool upper, const QFontMetrics& big, const QFontMetrics& small)
{
    const QRect bigInk = inkRows(big, QStringLiteral("-0123456789.ADCLRMicPowerSW:dB"));
    const QRect smallInk = inkRows(small, QStringLiteral("-0123456789"));
    if (upper) {
        const int inkBottom = mid - 11 + qMax(bigInk.bottom(), smallInk.bottom());
        // With mid = 40 and ink down to the baseline the texts end on row 29 and the cursor spans
        // 31 to 38. On a low meter the limit of mid - 4 keeps it across the rail, even over a
        // text.
        return {qMin(inkBottom + 2, mid - 4), mid - 2};
    }
    const int inkTop = qMin(mid + 7 + big.height() + bigInk.top(), mid + 7 + small.height() + smallInk.top());
    return {mid + 1, qMax(inkTop - 2, mid + 4)};
}
} // namespace

void SMeter::beginFastFace(QPainter& p, const QPixmap& background, double flashPhase)
{
    // The face, the red overload picture flashing over it, and the pen and
    // font of the figures.
    p.drawPixmap(0, 0, background);
    // The opacity and the empty pen are needed for the picture only; restore() drops them. The
    // font and pen for the figures are set after it, or they would be lost as well.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const double flash = std::sin(flashPhase);
    p.setOpacity(flash * flash);
    p.drawImage(QRect(0, 0, width() - 1, height()), overloadImage);
    p.restore();

    p.setFont(bigFont);
    pen.setColor(colors.colorSmDbmNum);
    pen.setWidth(1);
    p.setPen(pen);
}

// To be called after the texts, which would otherwise take the border colour. The width stays at
// the 1 pixel set by beginFastFace().
void SMeter::useCursorColours(QPainter& p)
{
    pen.setColor(colors.colorSmCursorBorderColor);
    p.setPen(pen);
    p.setBrush(colors.colorSmCursorColor);
}

void SMeter::drawAdcFast()
{
    QPainter p(this);
    // Taken from the pixmap rather than the widget, so that the cursors use the size the scale was
    // rendered for.
    const int W = adcBackground.width();
    const int mid = adcBackground.height() / 2;
    beginFastFace(p, adcBackground, overflowOpacity);
    p.drawText(0, mid - 12, QStringLiteral("ADC L: ") + QString::number(double(adcLSmoothed), 'f', 1) + QStringLiteral("dB"));
    p.drawText(0, mid + bigMetrics.height() + 7,
               QStringLiteral("ADC R: ") + QString::number(double(adcRSmoothed), 'f', 1) + QStringLiteral("dB"));

    const float step = float(double(W - 10) / 12.1);
    useCursorColours(p);
    const auto above = cursorRows(mid, true, bigMetrics, smallMetrics);
    const auto below = cursorRows(mid, false, bigMetrics, smallMetrics);
    // Distance from -120 dB in steps of 10 dB: -60 dB stands at 6 steps, the middle of the scale.
    drawCursor(p, (adcLSmoothed + 120.0f) / 10.0f * step, above.first, above.second);
    drawCursor(p, (adcRSmoothed + 120.0f) / 10.0f * step, below.first, below.second);
}

void SMeter::drawPowerSWRFast()
{
    QPainter p(this);
    const int W = powerBackground.width();
    const int mid = powerBackground.height() / 2;
    beginFastFace(p, powerBackground, protectionOpacity);
    p.drawText(0, mid - 12, QStringLiteral("Power: ") + QString::number(double(powerValue), 'f', 1) + QStringLiteral("W "));

    const bool tenWatt = m_powerMode == Power10W;
    const float step = float(double(W - 10) / (tenWatt ? 10.08 : 6.05));
    // Watts to pixels on the scale of the current mode: 60 W on the 120 W scale is 60 * 0.05 = 3
    // divisions, the middle. The two limited modes hold the cursor at the last mark.
    auto position = [&](float P) {
        switch (m_powerMode) {
        case Power120W: return qBound(0.0f, P, 120.0f) * 0.05f * step;
        case Power10W: return qBound(0.0f, P, 10.0f) * step;
        default: return P / 5.0f * step;
        }
    };
    PowerMeterProc* power = PowerMeterProc::instance();
    const auto above = cursorRows(mid, true, bigMetrics, smallMetrics);
    const auto below = cursorRows(mid, false, bigMetrics, smallMetrics);
    // The peak cursor is drawn first and in its own colours; where both fall on the same place the
    // RMS cursor covers it.
    if (bothPowerMeters) {
        pen.setColor(Qt::white);
        p.setPen(pen);
        p.setBrush(QColor(255, 113, 61));
        drawCursor(p, position(power->peakValue()), above.first, above.second);
        useCursorColours(p);
        drawCursor(p, position(power->rmsValue()), above.first, above.second);
    } else {
        useCursorColours(p);
        drawCursor(p, position(power->isPeakMeter() ? power->peakValue() : power->rmsValue()), above.first,
                   above.second);
    }

    pen.setColor(colors.colorSmDbmNum);
    p.setPen(pen);
    p.drawText(0, mid + bigMetrics.height() + 7, QStringLiteral("SWR: ") + QString::number(double(swrSmoothed), 'f', 1));

    const float s = float(double(W - 10) / 4.1);
    const float S = swrSmoothed;
    float at;
    // Follows the uneven marks of the scale piece by piece: an SWR of 4 lies halfway between 3 and
    // 5, at 2.5 s, and 7.5 at 3.5 s. The pieces meet at 3 and 5, so the cursor does not jump
    // there; above 10 it stays just past the last mark.
    if (S <= 3.0f)
        at = (S - 1.0f) * s;
    else if (S <= 5.0f)
        at = 2.0f * s + (S - 3.0f) * s * 0.5f;
    else if (S <= 10.0f)
        at = 3.0f * s + (S - 5.0f) * s / 5.0f;
    else
        at = 4.05f * s + 1.0f;
    useCursorColours(p);
    drawCursor(p, at, below.first, below.second);
}

void SMeter::drawMicFast()
{
    QPainter p(this);
    const int W = micBackground.width();
    const int mid = micBackground.height() / 2;
    beginFastFace(p, micBackground, protectionOpacity);
    p.drawText(0, mid - 12, QStringLiteral("Mic: ") + QString::number(double(micSmoothed), 'f', 1) + QStringLiteral("dB "));

    const float step = float(double(W - 10) / 4.01);
    // Limits the member itself, so currentMicValue() also returns the limited level until the next
    // step. The end of the scale is +3 dB.
    if (micSmoothed > 3.0f)
        micSmoothed = 3.0f;
    const float M = micSmoothed;
    // Two slopes that meet at 0 dB: -15 dB gives 1.5 steps, and 1.5 dB gives 3 + 0.5 = 3.5 steps.
    const float at = M > 0.0f ? 3.0f * step + (step / 3.0f) * M : (M + 30.0f) * step / 10.0f;
    useCursorColours(p);
    const auto above = cursorRows(mid, true, bigMetrics, smallMetrics);
    drawCursor(p, at, above.first, above.second);
}
