/*
 * Draws a level bar by laying a full-width picture and covering the part above the level in black.
 * setLevel() drives an animation that writes the "level" property, so setValue() stores each step
 * and asks for a repaint.
 */
#include "RenderArea.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPropertyAnimation>

#include <algorithm>

// Kept outside any namespace, because Q_INIT_RESOURCE does not work inside one.
void initSoundCardResources()
{
    Q_INIT_RESOURCE(SoundCard);
}

namespace {
QPixmap background()
{
    initSoundCardResources();
    return QPixmap(QStringLiteral("://resource/SoundCard/level_background.png"));
}
} // namespace

RenderArea::RenderArea(QWidget* parent)
    : QWidget(parent)
    , m_background(background())
    , m_animation(new QPropertyAnimation(this, "level", this))
{
    m_animation->setDuration(200);
    setFixedHeight(12);
}

void RenderArea::setValue(double level)
{
    m_level = level;
    update();
}

void RenderArea::setLevel(double dB)
{
    const double target = std::clamp(dB, -60.0, 0.0);
    // Starting from the shown level lets a new target arrive mid-glide without a jump.
    m_animation->stop();
    m_animation->setStartValue(m_level);
    m_animation->setEndValue(target);
    m_animation->start();
}

void RenderArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawRect(area);
    painter.drawPixmap(area.adjusted(1, 1, -1, -1), m_background);
    const int w = event->rect().width();
    // With w = 240 and a level of -15 dB, x is 180 and the black starts there.
    const int x = static_cast<int>(w + w * m_level / 60.0);
    painter.fillRect(QRect(x, 0, area.width() - x, area.height()), Qt::black);
}
