/*
 * Draws a frequency as a row of digit widgets that the mouse can change. The table keeps the
 * frequency in m_value as a whole number of tenths of a hertz, and setNumber writes it out to the
 * digits. A click or wheel turn makes an item step itself and signal the table, which adds the
 * matching power of ten to m_value, checks the limits and redraws the whole row. Values set from
 * code come in through setFreq and are announced on changedFreq2 alone, while user edits also
 * raise changedFreq.
 */
#include "tarvScaleTable.h"
#include "DecimalPower.h"

#include "CheckedConnect.h"

#include <QGridLayout>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QTimer>
#include <QWheelEvent>

namespace {
// Eleven nines, the largest value the eleven digits can show: 9999999999.9 Hz in tenths of a
// hertz.
constexpr qint64 Ceiling = 99999999999LL;
} // namespace

ScaleFreqItem::ScaleFreqItem(QWidget*) : QWidget(nullptr), m_font(font()), m_fade(new QTimer(this))
{
    m_fade->setInterval(20);
    connect(m_fade, &QTimer::timeout, this, &ScaleFreqItem::colorUpdate);
}

void ScaleFreqItem::setUse(bool state)
{
    m_use = state;
    update();
}

void ScaleFreqItem::setNumber(int value)
{
    m_number = value;
    update();
}

void ScaleFreqItem::setItemFont(const QFont& font)
{
    m_font = font;
    const QFontMetrics metrics(m_font);
    // A point takes the width of its own character, so setPoint has to come before this call.
    if (m_point) {
        setFixedWidth(metrics.horizontalAdvance(QLatin1Char('.')));
    } else {
        setFixedWidth(metrics.horizontalAdvance(QLatin1Char('0')));
        setMinimumHeight(metrics.height());
    }
    update();
}

void ScaleFreqItem::setColors(const QColor& top, const QColor& bottom, const QColor& third)
{
    m_top = top;
    m_bottom = bottom;
    m_third = third;
    // The alpha passed in is replaced by the current fade level, so recolouring during a hover
    // causes no jump in brightness.
    m_top.setAlpha(m_alpha);
    m_bottom.setAlpha(m_alpha);
    update();
}

// Runs on each tick of m_fade. From 180, seven ticks reach 250 and the eighth sets 255 and stops
// the timer; downwards, 255 falls to 185 and then snaps to 180. The bounds 246 and 189 keep a step
// from passing either end.
void ScaleFreqItem::colorUpdate()
{
    if (m_hover) {
        if (m_alpha >= 246) {
            m_alpha = 255;
            m_fade->stop();
        } else {
            m_alpha += 10;
        }
    } else {
        if (m_alpha <= 189) {
            m_alpha = 180;
            m_fade->stop();
        } else {
            m_alpha -= 10;
        }
    }
    m_top.setAlpha(m_alpha);
    m_bottom.setAlpha(m_alpha);
    update();
}

void ScaleFreqItem::paintEvent(QPaintEvent*)
{
    // The glyph is drawn into an image of the font's own size and scaled onto
    // the item.
    const QFontMetrics metrics(m_font);
    QImage image(qMax(1, metrics.horizontalAdvance(QLatin1Char('0'))), qMax(1, metrics.height()),
                 QImage::Format_ARGB32_Premultiplied);
    QPainterPath path;
    // Baseline at the font's ascent: the whole glyph lies inside the image.
    if (m_point)
        path.addText(0, metrics.ascent(), m_font, QStringLiteral("."));
    else
        path.addText(0, metrics.ascent(), m_font, QString::number(m_number));
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        p.setPen(Qt::NoPen);
        if (m_use) {
            QLinearGradient gradient(0, 0, 0, image.height());
            gradient.setColorAt(0, m_top);
            gradient.setColorAt(1, m_bottom);
            p.fillPath(path, gradient);
        } else {
            p.fillPath(path, QColor(200, 200, 200, 50));
        }
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image);
}

// Wraps within one digit: 9 up gives (9 + 1 + 10) % 10 = 0, and 0 down gives 9. The carry is left
// to the table, whose slot redraws this digit too.
void ScaleFreqItem::step(int direction)
{
    m_number = (m_number + direction + 10) % 10;
    update();
    emit changedNumber(direction);
}

void ScaleFreqItem::mousePressEvent(QMouseEvent* event)
{
    if (m_lock)
        return;
    const Qt::MouseButtons buttons = event->buttons() | event->button();
    if (buttons & Qt::LeftButton)
        step(+1);
    else if (buttons & Qt::RightButton)
        step(-1);
    else if (buttons & Qt::MiddleButton)
        emit emptyLowNumber();
}

void ScaleFreqItem::wheelEvent(QWheelEvent* event)
{
    if (m_lock || m_point)
        return;
    step(event->angleDelta().y() > 0 ? +1 : -1);
}

void ScaleFreqItem::enterEvent(QEvent*)
{
    if (m_point || m_lock)
        return;
    m_hover = true;
    if (!m_fade->isActive())
        m_fade->start();
}

void ScaleFreqItem::leaveEvent(QEvent*)
{
    if (m_point)
        return;
    m_hover = false;
    if (!m_fade->isActive())
        m_fade->start();
}

tarvScaleTable::tarvScaleTable(bool, bool, QWidget* parent) : QWidget(parent)
{
    m_font = font();
    m_font.setFamily(QStringLiteral("DS-Digital"));
    m_font.setPointSize(37);
    m_small = m_font;
    m_small.setPointSize(int(37 * 0.67));
    for (auto& d : m_digits) {
        d = new ScaleFreqItem(this);
        CHECKED_CONNECT(d, &ScaleFreqItem::changedNumber, this, &tarvScaleTable::updateNumber);
        CHECKED_CONNECT(d, &ScaleFreqItem::emptyLowNumber, this, &tarvScaleTable::emptyLowNumber);
    }
    for (auto& p : m_points) {
        p = new ScaleFreqItem(this);
        p->setPoint(1);
    }
    sizeItems();
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(2);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0, 2, 1);
    // Digit k stands for 10^k tenths of a hertz, so the points follow the 1 MHz, 1 kHz and 1 Hz
    // places, digits 7, 4 and 1. Large digits span both rows; digits 3 to 0 sit in the lower one.
    m_grid->addWidget(m_digits[10], 0, 0, 2, 1);
    m_grid->addWidget(m_digits[9], 0, 1, 2, 1);
    m_grid->addWidget(m_digits[8], 0, 2, 2, 1);
    m_grid->addWidget(m_digits[7], 0, 3, 2, 1);
    m_grid->addWidget(m_points[2], 0, 4, 2, 1);
    m_grid->addWidget(m_digits[6], 0, 5, 2, 1);
    m_grid->addWidget(m_digits[5], 0, 6, 2, 1);
    m_grid->addWidget(m_digits[4], 0, 7, 2, 1);
    m_grid->addWidget(m_points[1], 1, 8);
    m_grid->addWidget(m_digits[3], 1, 9);
    m_grid->addWidget(m_digits[2], 1, 10);
    m_grid->addWidget(m_digits[1], 1, 11);
    m_grid->addWidget(m_points[0], 1, 12);
    m_grid->addWidget(m_digits[0], 1, 13);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 15, 2, 1);
    setNumber(0);
}

void tarvScaleTable::sizeItems()
{
    for (int k = 0; k < 11; ++k)
        m_digits[k]->setItemFont(k < 4 ? m_small : m_font);
    for (auto* p : m_points)
        p->setItemFont(m_small);
}

// Clamps to the limits, drops anything below a tenth of a hertz, and signals only after m_value is
// set, so a listener calling getFreq reads the new value.
void tarvScaleTable::setFreq(double hz)
{
    const double v = hz * 10.0;
    qint64 n;
    if (v < double(m_min))
        n = m_min;
    else if (v > double(m_max))
        n = m_max;
    else
        n = static_cast<qint64>(v);
    setNumber(n);
    m_value = n;
    emit changedFreq2(double(n) / 10.0);
}

double tarvScaleTable::getFreq() const
{
    return double(m_value) / 10.0;
}

// A limit below zero or from Ceiling up becomes 0. The current value is not touched; the limit
// counts from the next setFreq or step.
void tarvScaleTable::setFreqMin(double hz)
{
    const double v = hz * 10.0;
    m_min = (v >= 0.0 && v < double(Ceiling)) ? static_cast<qint64>(v) : 0;
}

void tarvScaleTable::setFreqMax(double hz)
{
    const double v = hz * 10.0;
    m_max = (v < 0.0 || v > double(Ceiling)) ? Ceiling : static_cast<qint64>(v);
}

void tarvScaleTable::setNumber(qint64 value)
{
    m_digitValues[10] = value / 10000000000LL;
    for (int k = 0; k < 10; ++k)
        m_digitValues[k] = (value / power10(k)) % 10;
    bool lit = false;
    // Leading zeros stay dim: 71000000 (7.1 MHz) leaves digits 10 to 8 unlit and lights 7 down to
    // 0, inner zeros included. For 0 the whole row is dim.
    for (int k = 10; k >= 0; --k) {
        m_digits[k]->setNumber(static_cast<int>(m_digitValues[k]));
        lit = lit || m_digitValues[k] != 0;
        m_digits[k]->setUse(lit);
    }
    if (!m_dec)
        m_digits[0]->setNumber(0);
}

qint64 tarvScaleTable::getNumber() const
{
    qint64 sum = 0;
    for (int k = 0; k < 11; ++k)
        sum += qint64(m_digits[k]->number()) * power10(k);
    return sum;
}

void tarvScaleTable::setLock(bool state)
{
    m_locked = state;
    for (auto* d : m_digits)
        d->setLock(state);
}

void tarvScaleTable::setEnableDec(bool state)
{
    m_dec = state;
    m_digits[0]->setVisible(state);
    m_points[0]->setVisible(state);
    m_digits[0]->setNumber(0);
}

void tarvScaleTable::init(QFont font, QColor top, QColor bottom, QColor third)
{
    m_font = font;
    m_small = font;
    m_small.setPointSize(font.pointSize() * 2 / 3);
    for (auto* d : m_digits)
        d->setColors(top, bottom, third);
    for (auto* p : m_points)
        p->setColors(top, bottom, third);
    sizeItems();
}

void tarvScaleTable::setColor(QColor top, QColor bottom, QColor third)
{
    init(m_font, top, bottom, third);
}

void tarvScaleTable::updateNumber(int step)
{
    // The digit is found through sender(), so the slot does nothing when called directly.
    int k = -1;
    for (int i = 0; i < 11; ++i)
        if (m_digits[i] == sender())
            k = i;
    if (k < 0)
        return;
    // Adding to the whole value gives the carry: 99000000 with digit 6 stepped up becomes
    // 100000000, from 9.9 to 10 MHz. Outside the limits m_value stays, and the setNumber below
    // puts back the digit the item had already changed.
    const qint64 v = m_value + power10(k) * step;
    if (v >= m_min && v <= m_max)
        m_value = v;
    setNumber(m_value);
    emit changedFreq(double(m_value) / 10.0);
    emit changedFreq2(double(m_value) / 10.0);
}

void tarvScaleTable::emptyLowNumber()
{
    int k = -1;
    for (int i = 0; i < 11; ++i)
        if (m_digits[i] == sender())
            k = i;
    if (k < 0)
        return;
    // Clears the places below the clicked digit: 71234567 with digit 4 becomes 71230000, or 7.123
    // MHz. The digits must still show m_value here, as the new value is read back from them.
    for (int i = 0; i < k; ++i)
        m_digits[i]->setNumber(0);
    m_value = getNumber();
    setNumber(m_value);
    emit changedFreq(double(m_value) / 10.0);
    emit changedFreq2(double(m_value) / 10.0);
}
