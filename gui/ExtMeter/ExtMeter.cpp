/*
 * Keeps the latest readings in fields and draws them at its own pace. Setters such as setSmeter()
 * and setSwr() store a value and raise m_dirty; the 16 ms timer runs updateData(), which smooths
 * the level, fetches the power and turns both into needle angles; the 33 ms timer repaints when
 * m_dirty is set or while transmitting. Pictures come through picture(), either from the job that
 * preparePictures() posted or decoded on the spot, so that call must precede the first meter to
 * help it.
 */
#include "ExtMeter.h"

#include "ExtMeterScale.h"

#include "PowerMeterProc.h"
#include "SMeter.h"

#include <QHash>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>

namespace {
constexpr double pi = 3.141592653589793;
const QString prefix = QStringLiteral("://resource/ExtMeter/");
constexpr int dataPeriodMs = 16;
constexpr int paintPeriodMs = 33;

// The order is the contract with getIndexFromSwr(), as micNames is with getIndexFromMic(): the
// index returned there selects the picture loaded from the same row here.
const char* const swrNames[] = {"SMeterSwr_1_5", "SMeterSwr_2", "SMeterSwr_2_5", "SMeterSwr_3", "SMeterSwr_3_5",
                                "SMeterSwr_4", "SMeterSwr_5", "SMeterSwr_10", "SMeterSwr_limit"};
const char* const micNames[] = {"SMeterMic_m30", "SMeterMic_m25", "SMeterMic_m20", "SMeterMic_m15", "SMeterMic_m10",
                                "SMeterMic_m5", "SMeterMic_0", "SMeterMic_p5", "SMeterMic_p10"};
const char* const dialNames[] = {"SMeterBackground", "SMeterBackground_red", "SMeterBackgroundRX"};

using Pictures = QHash<QString, QImage>;

// The pictures decoded by preparePictures(), by file name; written once by
// its thread, read only after that (the future orders the two).
std::shared_future<Pictures>& prepared()
{
    static std::shared_future<Pictures> pictures;
    return pictures;
}

// Once a job has been posted, get() blocks until it has delivered, so a posted job has to run. A
// name it did not decode is loaded directly.
QImage picture(const QString& name)
{
    const QString file = prefix + name + QStringLiteral(".png");
    const std::shared_future<Pictures>& ready = prepared();
    if (ready.valid()) {
        const Pictures& pictures = ready.get();
        const auto it = pictures.constFind(file);
        if (it != pictures.constEnd())
            return *it;
    }
    return QImage(file);
}
} // namespace

// The pictures live in a static library: register them before first use.
static void initMeterPictures()
{
    // Q_INIT_RESOURCE declares a function and cannot be used inside a namespace, which is why this
    // stands outside the unnamed one.
    Q_INIT_RESOURCE(meters);
}

ExtMeter::ExtMeter(SMeter* meter, QWidget* parent)
    : QOpenGLWidget(parent)
    , m_meter(meter)
{
    initMeterPictures();
    Q_ASSERT_X(meter != nullptr, "gui/ExtMeter/ExtMeter", "pSmeter != nullptr");
    setFixedSize(350, 160);
    m_dial = picture(QStringLiteral("SMeterBackground"));
    m_alarm = picture(QStringLiteral("SMeterBackground_red"));
    loadSwrImages();
    loadMicImages();
    m_alarmAnimation = new QPropertyAnimation(this, "protectionOpacity", this);
    m_alarmAnimation->setDuration(2000);
    // The sine curve takes the value from 0 up to pi and back within the two seconds.
    // setProtectionOpacity() limits it to 1, so the overlay rises to an opacity of sin(1) squared,
    // about 0.71, holds there and fades again.
    m_alarmAnimation->setStartValue(0.0);
    m_alarmAnimation->setEndValue(pi);
    m_alarmAnimation->setEasingCurve(QEasingCurve::SineCurve);
    m_alarmAnimation->setLoopCount(1);
    // The timers start when the meter is shown.
    m_hiddenFor.start();
}

ExtMeter::~ExtMeter()
{
    m_dataTimer.stop();
    m_paintTimer.stop();
}

void ExtMeter::loadSwrImages()
{
    m_swrImages.clear();
    for (const char* name : swrNames)
        m_swrImages.append(picture(QLatin1String(name)));
}

void ExtMeter::loadMicImages()
{
    m_micImages.clear();
    for (const char* name : micNames)
        m_micImages.append(picture(QLatin1String(name)));
}

void ExtMeter::preparePictures(const std::function<bool(std::function<void()>)>& post)
{
    std::shared_future<Pictures>& pictures = prepared();
    if (pictures.valid() || !post)
        return;
    // The resources are registered here, on the GUI thread; the job only
    // reads them.
    initMeterPictures();
    // std::function needs a callable that can be copied and a promise can only be moved, hence the
    // shared pointer.
    auto promise = std::make_shared<std::promise<Pictures>>();
    std::shared_future<Pictures> decoded = promise->get_future().share();
    const bool posted = post([promise] {
        Pictures images;
        for (const auto* names : {&swrNames, &micNames})
            for (const char* name : *names) {
                const QString file = prefix + QLatin1String(name) + QStringLiteral(".png");
                images.insert(file, QImage(file));
            }
        // These names need a loop of their own: the array has three entries, not nine, so a
        // pointer to it has a different type.
        for (const char* name : dialNames) {
            const QString file = prefix + QLatin1String(name) + QStringLiteral(".png");
            images.insert(file, QImage(file));
        }
        promise->set_value(std::move(images));
    });
    // A refused job leaves the shared future invalid, so picture() does not wait for it and a
    // later call may try again.
    if (posted)
        pictures = std::move(decoded);
}

void ExtMeter::setSmeter(double dBm)
{
    m_smeter = qBound(-160.0, dBm, 10.0);
    // Comparisons with NaN are false, so the result of the bound would hang on the order of its
    // operands; this sets the lowest reading outright.
    if (std::isnan(dBm))
        m_smeter = -160.0;
    m_dirty = true;
}

void ExtMeter::setSwr(double swr)
{
    m_swrIndex = getIndexFromSwr(swr);
    m_dirty = true;
}

void ExtMeter::setMic(double)
{
    m_micIndex = getIndexFromMic(m_meter->currentMicValue());
    m_dirty = true;
}

void ExtMeter::setTrx(bool state)
{
    m_transmitting = state;
    // Drops the bar of the previous state; the next setMic() brings one back.
    m_micIndex = -1;
    m_dirty = true;
}

void ExtMeter::SetVHF(bool state)
{
    if (state == m_vhf)
        return;
    m_vhf = state;
    update();
}

void ExtMeter::setRxOnly(bool state)
{
    m_dial = picture(state ? QStringLiteral("SMeterBackgroundRX") : QStringLiteral("SMeterBackground"));
}

void ExtMeter::showBothPowerMeters(bool state)
{
    m_bothPower = state;
    m_dirty = true;
}

void ExtMeter::onAlarm(QString)
{
    if (m_alarmAnimation->state() == QAbstractAnimation::Stopped)
        m_alarmAnimation->start();
}

void ExtMeter::setProtectionOpacity(double value)
{
    m_protectionOpacity = qBound(0.0, value, 1.0);
    m_dirty = true;
}

double ExtMeter::getAngleFromSmeter(double dBm) { return ExtMeterScale::angleFromSmeter(dBm); }
double ExtMeter::getAngleFromPower(double watts) { return ExtMeterScale::angleFromPower(watts); }

// Each limit belongs to the row above it: 3.0 is the first value below 3.2 and gives 3, the
// SMeterSwr_3 picture, while 3.2 itself gives 4. Infinity ends at 8.
int ExtMeter::getIndexFromSwr(double s)
{
    if (s < 1.2)
        return -1;
    const double upper[] = {1.6, 2.2, 2.6, 3.2, 3.6, 4.2, 6.0, 11.0};
    for (int i = 0; i < 8; ++i) {
        if (s < upper[i])
            return i;
    }
    return s >= 11.0 ? 8 : -1; // a value that is not a number shows none
}

int ExtMeter::getIndexFromMic(double m)
{
    if (m < -29.5)
        return -1;
    const double upper[] = {-27.0, -23.0, -17.0, -15.0, -10.0, -5.0, 1.0, 5.0};
    for (int i = 0; i < 8; ++i) {
        if (m < upper[i])
            return i;
    }
    // NaN fails the comparisons before this one as well and ends here as -1. For a normal level
    // such as -20, the loop has already returned 2, the SMeterMic_m20 picture.
    return m >= 5.0 ? 8 : -1;
}

void ExtMeter::updateData()
{
    m_smoothed = m_filter.step(float(m_smeter));
    // On VHF, -93 dBm points where -73 dBm does otherwise, at about 6.4 degrees. The offset is
    // added after the filter, so switching bands does not disturb the smoothing. The signal angle
    // needs the limit here; the power angles arrive limited.
    m_sAngle = ExtMeterScale::limitAngle(getAngleFromSmeter(m_smoothed + (m_vhf ? 20.0 : 0.0)));
    PowerMeterProc* power = PowerMeterProc::instance();
    m_rmsAngle = getAngleFromPower(power->rmsValue());
    m_peakAngle = getAngleFromPower(power->peakValue());
}

void ExtMeter::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_dataTimer.timerId()) {
        updateData();
    } else if (event->timerId() == m_paintTimer.timerId()) {
        // While transmitting, the power needles and the alarm fade move without a setter call, so
        // the flag alone would not do.
        if (m_dirty || m_transmitting) {
            m_dirty = false;
            repaint();
        }
    } else {
        QOpenGLWidget::timerEvent(event);
    }
}

void ExtMeter::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    if (m_dataTimer.isActive())
        return;
    // The 16 ms steps missed while hidden, run on the latest reading, so the
    // needle stands where it would have stood had the meter been shown all
    // along (after a few seconds the smoothing has settled anyway).
    constexpr qint64 mostSteps = 500;
    // Two seconds hidden make 125 steps; the cap of 500 stands for eight seconds and bounds the
    // work done inside the show event.
    const qint64 missed = m_hiddenFor.isValid() ? std::min<qint64>(m_hiddenFor.elapsed() / dataPeriodMs, mostSteps) : 0;
    for (qint64 i = 0; i < missed; ++i)
        updateData();
    m_hiddenFor.invalidate();
    m_dataTimer.start(dataPeriodMs, this);
    m_paintTimer.start(paintPeriodMs, this);
}

void ExtMeter::hideEvent(QHideEvent* event)
{
    QOpenGLWidget::hideEvent(event);
    m_dataTimer.stop();
    m_paintTimer.stop();
    m_hiddenFor.start();
}

void ExtMeter::resizeEvent(QResizeEvent* event)
{
    QOpenGLWidget::resizeEvent(event);
    repaint();
}

// The order of drawing makes the picture: the bars lie under the dial and show through where it is
// transparent, the alarm tints both, and the needles come last, untouched by its opacity thanks to
// save and restore.
void ExtMeter::paintGL()
{
    QPainter p(this);
    p.fillRect(rect(), QBrush(Qt::black));
    p.setRenderHint(QPainter::Antialiasing);
    if (m_transmitting) {
        if (m_swrIndex >= 0 && m_swrIndex < m_swrImages.size())
            p.drawImage(0, 0, m_swrImages.at(m_swrIndex));
        if (m_micIndex >= 0 && m_micIndex < m_micImages.size())
            p.drawImage(0, 0, m_micImages.at(m_micIndex));
    }
    p.drawImage(0, 0, m_dial);
    if (m_transmitting) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const double s = std::sin(m_protectionOpacity);
        p.setOpacity(s * s);
        p.drawImage(rect(), m_alarm);
        p.restore();
    }
    auto needle = [&](double angle, const QColor& color) {
        p.save();
        // The needle turns about (169, 250), below the visible 160 rows, the same point the
        // artwork tool uses for its marks. The line is drawn downwards, so 180 degrees turn it up;
        // positive angles then lean right. At angle 0 its tip is at y = 30.
        p.translate(width() / 2 - 6, 250);
        p.rotate(180.0 + angle);
        QPen pen(color);
        pen.setWidth(4);
        p.setPen(pen);
        p.drawLine(QPointF(0, 0), QPointF(0, 220));
        p.restore();
    };
    if (!m_transmitting) {
        needle(m_sAngle, Qt::green);
    } else if (m_bothPower) {
        needle(m_peakAngle, Qt::red);
        needle(m_rmsAngle, QColor(255, 113, 61));
    } else {
        PowerMeterProc* power = PowerMeterProc::instance();
        needle(power->isPeakMeter() ? m_peakAngle : m_rmsAngle, Qt::red);
    }
}
