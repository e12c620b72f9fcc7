/*
 * Turns level, power, SWR and microphone readings into a meter picture shown through a label. The
 * setters store state and, where the picture must change, ask for a repaint. One timer runs
 * updateData(), which smooths the level and computes the needle angles; another runs renderTick(),
 * which decides whether onRender() draws. onRender() opens the shared painter on the frame pixmap,
 * and the drawing helpers work only between its begin and end. The scale and overlays are composed
 * once on canvases of one size, so they line up when stretched to the widget.
 */
#include "SmeterTZ5.h"

#include "CheckedConnect.h"
#include "PowerMeterProc.h"
#include "SensorsControl.h"
#include "SmeterTZ5Curves.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>

#include <cmath>

// Q_INIT_RESOURCE must not be used inside a namespace, so this function stands at global scope,
// ahead of the unnamed one.
static void initMeterResources()
{
    Q_INIT_RESOURCE(meter_tz5);
}

namespace {

using namespace SmeterTZ5Curves;

// The pictures of the meter, as the application resources carry them.
const char* const kScale = "://resource/MeterTZ5/SMeterBackground.png";
const char* const kWarningScale = "://resource/MeterTZ5/SMeterBackground_red.png";
const char* const kRxNeedle = "://resource/mainWindowTZ5/arrow_green.png";
const char* const kPeakNeedle = "://resource/mainWindowTZ5/arrow_red.png";
const char* const kRmsNeedle = "://resource/mainWindowTZ5/arrow_orange.png";
const char* const kSqlNeedle = "://resource/mainWindowTZ5/arrow.png";
const char* const kRecOff = "://resource/mainWindowTZ5/rec_disable.png";
const char* const kRecOn = "://resource/mainWindowTZ5/rec_press.png";
const char* const kPlayOff = "://resource/mainWindowTZ5/play_disable.png";
const char* const kPlayOn = "://resource/mainWindowTZ5/play_enable.png";
// The position in this list is the overlay index, so the order must follow indexFromSwr(): an SWR
// of 3.0 is not below 2.7 but is below 3.3, which gives 4 and picks SMeterSwr_3.
const char* const kSwrNames[9] = {"SMeterSwr_1_0", "SMeterSwr_1_5", "SMeterSwr_2", "SMeterSwr_2_5", "SMeterSwr_3",
                                  "SMeterSwr_3_5", "SMeterSwr_4",   "SMeterSwr_5", "SMeterSwr_10"};
// Ordered for indexFromMic(), whose steps are 5 dB wide: -32 dB gives 0, and 0 dB gives 7, the
// first k with 0 < -30 + 5k.
const char* const kMicNames[9] = {"SMeterMic_m30", "SMeterMic_m25", "SMeterMic_m20", "SMeterMic_m15", "SMeterMic_m10",
                                  "SMeterMic_m5",  "SMeterMic_0",   "SMeterMic_p5",  "SMeterMic_p10"};

// At 30 ms a tick this draws for about 1.8 s, long enough for the smoothed level to settle;
// updateData() moves the needle without asking for a repaint itself.
constexpr int kFramesAfterChange = 60;
constexpr int kRenderPeriodMs = 30;
constexpr int kDataPeriodMs = 10;
// Radians per rendering tick. The opacity is a squared sine, which repeats every pi, so one blink
// takes about 35 ticks, roughly a second.
constexpr double kWarningStep = 0.09;
constexpr double kWarningSwr = 3.0;

// Returns a heap image that the caller owns. The canvas must be cleared first, as a new QImage has
// undefined pixels; the area outside place stays transparent, so overlays can lie over the scale.
QImage* composed(const QImage& picture, const QRect& place, bool antialias)
{
    auto* canvas = new QImage(canvasWidth, canvasHeight, QImage::Format_ARGB32);
    canvas->fill(Qt::transparent);
    QPainter p(canvas);
    if (antialias)
        p.setRenderHint(QPainter::Antialiasing); // (its high-quality form is the same in Qt 5.15)
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(place, picture);
    return canvas;
}

QString resource(const char* name) { return QStringLiteral("://resource/MeterTZ5/%1.png").arg(QLatin1String(name)); }

} // namespace

SmeterTZ5::SmeterTZ5(QWidget* parent)
    : QWidget(parent)
{
    initMeterResources();

    // The scale canvas: the dial composed once in the meter's own geometry.
    const std::unique_ptr<QImage> scale(
        composed(QImage(QString::fromLatin1(kScale)), QRect(scaleX, scaleY, scaleW, scaleH), true));
    m_scale = *scale;
    // Not composed like the scale: onRender() stretches this picture over the whole widget, so it
    // has to cover the full canvas area itself.
    m_warningScale = QImage(QString::fromLatin1(kWarningScale));
    m_rxNeedle = QImage(QString::fromLatin1(kRxNeedle));
    m_peakNeedle = QImage(QString::fromLatin1(kPeakNeedle));
    m_rmsNeedle = QImage(QString::fromLatin1(kRmsNeedle));
    m_sqlNeedle = QImage(QString::fromLatin1(kSqlNeedle));
    m_recOff = QImage(QString::fromLatin1(kRecOff));
    m_recOn = QImage(QString::fromLatin1(kRecOn));
    m_playOff = QImage(QString::fromLatin1(kPlayOff));
    m_playOn = QImage(QString::fromLatin1(kPlayOn));
    loadSwrImages();
    loadMicImages();

    m_warningFont = QFont(QStringLiteral("Roboto"));
    m_warningFont.setPixelSize(30);
    m_warningFont.setWeight(75);
    m_warningFont.setStyleStrategy(QFont::PreferAntialias);
    m_indicatorFont = font();
    m_indicatorFont.setFamily(QStringLiteral("Roboto"));
    m_indicatorFont.setPixelSize(24);
    m_indicatorFont.setWeight(75);
    // The trailing spaces in the measured texts become the right margin. The VHF LNA width also
    // includes PA, which leaves room for that label on the same line.
    const QFontMetrics metrics(m_indicatorFont);
    m_widthPa = metrics.horizontalAdvance(QStringLiteral("PA  "));
    m_widthLock = metrics.horizontalAdvance(QStringLiteral("LOCK  "));
    m_widthIq = metrics.horizontalAdvance(QStringLiteral("IQ"));
    m_widthVhfLna = metrics.horizontalAdvance(QStringLiteral("PA   VHF LNA  "));

    m_painter = std::make_unique<QPainter>();
    m_label = new QLabel(this);
    m_label->setScaledContents(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_dataTimer = new QTimer(this);
    CHECKED_CONNECT(m_dataTimer, SIGNAL(timeout()), this, SLOT(updateData()));
    SensorsControl* sensors = SensorsControl::instance();
    CHECKED_CONNECT(sensors, SIGNAL(rxDbmChanged(uint, uint, float)), this, SLOT(onDbm(quint32, quint32, float)));
    CHECKED_CONNECT(sensors, SIGNAL(powerSwrChanged(float)), this, SLOT(setSwr(float)));
    m_dataTimer->start(kDataPeriodMs);
    m_renderTimer.start(kRenderPeriodMs, Qt::CoarseTimer, this);
}

// The overlay lists hold plain pointers from composed(), so they are freed here; the label, layout
// and data timer are children of the widget and go with it.
SmeterTZ5::~SmeterTZ5()
{
    m_renderTimer.stop();
    qDeleteAll(m_swrImages);
    qDeleteAll(m_micImages);
}

void SmeterTZ5::loadSwrImages()
{
    for (const char* name : kSwrNames)
        m_swrImages.append(composed(QImage(resource(name)), QRect(swrX, swrY, swrW, swrH), false));
}

void SmeterTZ5::loadMicImages()
{
    for (const char* name : kMicNames)
        m_micImages.append(composed(QImage(resource(name)), QRect(micX, micY, micW, micH), false));
}

int SmeterTZ5::getIndexFromSwr(double swr) { return indexFromSwr(swr); }

int SmeterTZ5::getIndexFromMic(double dB) { return indexFromMic(dB); }

// angleFromSmeter() does not limit its result, so that happens here: -10 dBm gives 44.7 degrees
// and is held at 42.8.
double SmeterTZ5::getAngleFromSmeter(double dBm) { return limitAngle(angleFromSmeter(dBm)); }

double SmeterTZ5::getAngleFromPower(float watts) { return angleFromPower(watts); }

// Levels that arrive during transmission are dropped. The filter keeps running on the last receive
// level, so the needle shows that one after the switch back until a new level comes.
void SmeterTZ5::setSmeter(double value)
{
    if (m_transmit || !std::isfinite(value))
        return;
    m_smeterIn = qBound(-140.0, value, 10.0);
    m_repaint = true;
}

// The warning changes only when the SWR crosses the threshold, so repeated high readings do not
// restart the blink; exactly 3.0 is not high. No repaint is requested, because transmitting or an
// active warning draws on every tick anyway.
void SmeterTZ5::setSwr(float value)
{
    if (!std::isfinite(value))
        return;
    m_swr = qBound(1.0, double(value), 20.0);
    if (m_swr > kWarningSwr && !m_warningOn) {
        m_warningOn = true;
        m_warningPhase = 0.0;
        m_warningText = QStringLiteral("HIGH SWR");
        measureWarningText();
    } else if (m_swr <= kWarningSwr && m_warningOn) {
        m_warningOn = false;
        m_warningPhase = 0.0;
    }
}

void SmeterTZ5::setMic(double value)
{
    if (!std::isfinite(value))
        return;
    m_mic = qBound(-40.0, value, 10.0);
}

void SmeterTZ5::setSqlLevel(double value)
{
    if (!std::isfinite(value))
        return;
    m_sqlLevel = qBound(-120.0, value, -15.0);
    updateSqlMarker();
    m_repaint = true;
}

// Must run after a change of m_sqlLevel or m_vhf. The marker gets the same 20 dB VHF shift as the
// needle, less 2.5 dB: a level of -73 dBm becomes -75.5 and about 2.5 degrees, on VHF -55.5 and
// about 16.1 degrees.
void SmeterTZ5::updateSqlMarker()
{
    const double m = qBound(-125.0, m_sqlLevel + (m_vhf ? 20.0 : 0.0) - 2.5, -10.0);
    m_sqlMarker = getAngleFromSmeter(m);
}

// Leaving transmit ends a warning at once, without waiting for a low SWR reading.
void SmeterTZ5::setTrxMode(bool trx)
{
    m_transmit = trx;
    if (!trx && m_warningOn) {
        m_warningOn = false;
        m_warningPhase = 0.0;
    }
    m_repaint = true;
}

void SmeterTZ5::setPa(bool state)
{
    m_pa = state;
    m_repaint = true;
}

void SmeterTZ5::setLock(bool state)
{
    m_lock = state;
    m_repaint = true;
}

// Recording and playback exclude each other: a start is refused while the other is on, but
// switching off is always accepted. setPlay() mirrors this.
void SmeterTZ5::setRec(bool state)
{
    if (state && m_play)
        return;
    m_rec = state;
    m_repaint = true;
}

void SmeterTZ5::setPlay(bool state)
{
    if (state && m_rec)
        return;
    m_play = state;
    m_repaint = true;
}

void SmeterTZ5::setVhf(bool state)
{
    if (state == m_vhf)
        return;
    m_vhf = state;
    // The level starts at -130, outside the range setSqlLevel() keeps, so this brings it to -120
    // if none has been set yet.
    m_sqlLevel = qBound(-120.0, m_sqlLevel, -15.0);
    updateSqlMarker();
    m_repaint = true;
    // Emitted last, so a receiver that reads the level or the marker angle gets the values of the
    // new state.
    emit sqlValueUpdate();
}

void SmeterTZ5::setVhfLna(bool state)
{
    m_vhfLna = state;
    m_repaint = true;
}

void SmeterTZ5::setRecIQ(bool state)
{
    m_recIq = state;
    m_repaint = true;
}

void SmeterTZ5::setSql(bool state)
{
    m_sqlOn = state;
    m_repaint = true;
}

void SmeterTZ5::setAtoWorking(bool state) { m_atuWorking = state; }

// A warning switched on here lasts only until setSwr() gets a value of 3 or less or
// setTrxMode(false) is called.
void SmeterTZ5::setWarning(bool state)
{
    if (state == m_warningOn)
        return;
    m_warningOn = state;
    m_warningPhase = 0.0;
}

void SmeterTZ5::setWarningText(QString text)
{
    m_warningText = text;
    measureWarningText();
}

// Must run after each change of the text, since onRender() uses these halves to centre it and lift
// it from the bottom edge.
void SmeterTZ5::measureWarningText()
{
    const QFontMetrics metrics(m_warningFont);
    m_warningHalfWidth = metrics.horizontalAdvance(m_warningText) / 2;
    m_warningHalfHeight = metrics.height() / 2;
}

// Stops only the drawing: the filter, the angles and the count of frames after a change run on.
void SmeterTZ5::setWork(bool work) { m_work = work; }

bool SmeterTZ5::work() const { return m_work; }

void SmeterTZ5::showBothPowerMeters(bool state) { m_bothPower = state; }

void SmeterTZ5::setAtuMode(int index)
{
    m_atuMode = index;
    m_repaint = true;
}

void SmeterTZ5::onDbm(quint32 receiver, quint32 channel, float value)
{
    if (receiver != 0 || channel != 0)
        return;
    setSmeter(value);
}

void SmeterTZ5::updateData()
{
    // Second-order low-pass of the level, in single precision.
    const float x = float(m_smeterIn);
    // m_w1 and m_w2 are the last two inner states. For a steady input w settles at x / 0.0174 and
    // y at 0.017384 w, a gain of about 1: -100 dBm settles near -99.9. Changing one coefficient
    // alone would shift the reading.
    const float w = x + 1.805f * m_w1 - 0.8224f * m_w2;
    const float y = 0.004346f * w + 0.008692f * m_w1 + 0.004346f * m_w2;
    m_w2 = m_w1;
    m_w1 = w;
    m_smeterFiltered = y;
    // On VHF the scale reads 20 dB higher: -93 dBm points to the S9 mark at -73.
    m_smeterAngle = getAngleFromSmeter(m_smeterFiltered + (m_vhf ? 20.0 : 0.0));

    PowerMeterProc* power = PowerMeterProc::instance();
    m_rmsAngle = getAngleFromPower(power->rmsValue());
    m_peakAngle = getAngleFromPower(power->peakValue());
}

// A pending change refills the countdown, and this tick's frame already counts, so 60 becomes 59
// at once. An active warning refills it on every tick, so frames still follow after it ends and
// remove it from the picture.
void SmeterTZ5::renderTick()
{
    if (m_warningOn) {
        m_repaint = true;
        m_warningPhase += kWarningStep;
    }
    if (m_transmit)
        m_repaint = true;
    if (m_repaint) {
        m_repaint = false;
        m_countdown = kFramesAfterChange;
        --m_countdown;
        if (m_work)
            onRender();
    } else if (m_countdown > 0) {
        --m_countdown;
        if (m_work)
            onRender();
    }
}

void SmeterTZ5::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_renderTimer.timerId())
        renderTick();
    else
        QWidget::timerEvent(event);
}

// A new QPixmap has undefined content until a frame fills it, so the next tick is made to draw
// one.
void SmeterTZ5::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pixmap = QPixmap(size());
    m_repaint = true;
}

// The half turn makes y point up from the pivot, so a positive angle leans the needle right. At a
// height of 210 the pivot is at y = 315, the tip at 25 and the inner end at 265, below the visible
// edge. These lengths are pixels and do not scale with the widget.
void SmeterTZ5::drawNeedle(const QImage& needle, double angle)
{
    QPainter& p = *m_painter;
    p.save();
    p.translate(width() / 2 + 1, 1.5 * height());
    p.rotate(180.0);
    p.rotate(angle);
    p.drawImage(QRectF(0, needleInner, 6, needleOuter - needleInner), needle);
    p.restore();
}

void SmeterTZ5::onRender()
{
    if (m_pixmap.isNull() || m_pixmap.width() == 0 || m_pixmap.height() == 0)
        return;
    const int w = width();
    const int h = height();
    QPainter& p = *m_painter;
    p.begin(&m_pixmap);
    p.fillRect(QRect(0, 0, w, h), Qt::black);

    // Drawn before the scale, so that marks and needles stay on top. While m_atuWorking hides the
    // warning, its phase runs on.
    if (m_warningOn && !m_atuWorking) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double s = std::sin(m_warningPhase);
        p.setOpacity(s * s);
        p.drawImage(QRect(0, 0, w, h), m_warningScale);
        // Back to full opacity, so only the picture blinks and the text stays readable.
        p.setOpacity(1.0);
        p.setFont(m_warningFont);
        p.setPen(QColor(255, 19, 0));
        p.drawText(QPoint(w / 2 - m_warningHalfWidth, h - m_warningHalfHeight), m_warningText);
        p.restore();
    }

    if (m_transmit)
        drawTxScale();
    else
        drawRxScale();
    drawIndicators();

    // The painter has to release the pixmap before the label takes it; repaint() then shows the
    // frame at once instead of waiting for the event loop.
    p.end();
    m_label->setPixmap(m_pixmap);
    m_label->repaint();
    ++m_frames;
}

void SmeterTZ5::drawRxScale()
{
    QPainter& p = *m_painter;
    const int w = width();
    const int h = height();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, w, h), m_scale);
    p.setRenderHint(QPainter::Antialiasing);
    // The marker goes first, so the receive needle covers it where they meet.
    if (m_sqlOn)
        drawNeedle(m_sqlNeedle, m_sqlMarker);
    drawNeedle(m_rxNeedle, m_smeterAngle);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(1, 0), QPoint(w - 2, h - 1)));
    p.restore();
}

void SmeterTZ5::drawTxScale()
{
    QPainter& p = *m_painter;
    const int w = width();
    const int h = height();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect all(0, 0, w, h);
    p.drawImage(all, m_scale);
    // The SWR index is always 0 to 8, matching the nine overlays; the microphone index can be -1
    // and is checked before use.
    p.drawImage(all, *m_swrImages.at(getIndexFromSwr(m_swr)));
    const int mic = getIndexFromMic(m_mic);
    if (mic >= 0)
        p.drawImage(all, *m_micImages.at(mic));
    p.setRenderHint(QPainter::Antialiasing);
    // A single needle uses the peak picture in either case; isPeakMeter() selects only the angle
    // it shows.
    if (!m_bothPower) {
        drawNeedle(m_peakNeedle, PowerMeterProc::instance()->isPeakMeter() ? m_peakAngle : m_rmsAngle);
    } else {
        drawNeedle(m_peakNeedle, m_peakAngle);
        drawNeedle(m_rmsNeedle, m_rmsAngle);
    }
    p.setPen(QColor(40, 40, 40));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)));
    p.restore();
}

void SmeterTZ5::drawIndicators()
{
    QPainter& p = *m_painter;
    const int w = width();
    const int h = height();
    p.save();
    p.setFont(m_indicatorFont);
    const int fh = QFontMetrics(m_indicatorFont).height();

    // Inactive indicators are drawn in dark grey rather than left out.
    p.setPen(m_pa ? QColor(255, 0, 0) : QColor(30, 30, 30));
    p.drawText(QPoint(w - m_widthPa, fh), QStringLiteral("PA"));
    p.setPen(m_lock ? QColor(255, 117, 0) : QColor(30, 30, 30));
    p.drawText(QPoint(w - m_widthLock, 2 * fh), QStringLiteral("LOCK"));

    p.drawImage(QRect(w - 35, h - 35, 25, 25), m_rec ? m_recOn : m_recOff);
    p.drawImage(QRect(w - 60, h - 35, 25, 25), m_play ? m_playOn : m_playOff);

    p.setPen(m_recIq ? QColor(230, 68, 53) : QColor(38, 38, 38));
    // The y of drawText() is the baseline: with a font height of 28 and h = 210 it is int(21 + 140
    // - 3) = 158, within the icon's 140 to 165.
    p.drawText(QPoint(w - 35 - m_widthIq, int(0.75 * fh + (h - 70) - 3)), QStringLiteral("IQ"));
    p.drawImage(QRect(w - 35, h - 70, 25, 25), m_recIq ? m_recOn : m_recOff);

    // Any mode other than 1 or 2 shows as BPS.
    QString atu = QStringLiteral("ATU: BPS");
    if (m_atuMode == 1)
        atu = QStringLiteral("ATU: TX");
    else if (m_atuMode == 2)
        atu = QStringLiteral("ATU: RX");
    p.setPen(QColor(51, 181, 229));
    p.drawText(QPoint(10, fh), atu);

    p.setPen(m_vhfLna ? QColor(255, 235, 59) : QColor(38, 38, 38));
    p.drawText(QPoint(w - m_widthVhfLna, fh), QStringLiteral("VHF LNA"));
    p.restore();
}
