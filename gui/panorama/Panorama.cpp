#include "Panorama.h"

#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace {
qint64 tenths(double hz)
{
    return static_cast<qint64>(std::llround(hz * 10.0));
}
} // namespace

Panorama::Panorama(QWidget* parent) : QWidget(parent), m_tuning(new QTimer(this))
{
    m_tuning->setInterval(10);
    connect(m_tuning, &QTimer::timeout, this, &Panorama::tuningPass);
    m_tuning->start();
}

Panorama::~Panorama() = default;

double Panorama::centerFreq() const
{
    return static_cast<double>(m_center) / 10.0;
}

double Panorama::filterAFreq() const
{
    return m_spect ? 0.0 : static_cast<double>(m_filterA) / 10.0;
}

void Panorama::setCenterFreq(double hz, bool move)
{
    if (m_drag)
        return;
    const qint64 half = m_sampleRate / 2;
    qint64 c = tenths(hz);
    const qint64 low = m_freqMin + half;
    const qint64 high = m_freqMax - half;
    if (low <= high)
        c = qBound(low, c, high);
    m_center = c;
    m_move = move;
    update();
}

void Panorama::setFilterAFreq(double offsetHz, bool move)
{
    if (m_drag)
        return;
    const qint64 half = m_sampleRate / 2;
    m_filterAPending = qBound(-half, tenths(offsetHz), half);
    m_move = move;
    update();
}

void Panorama::setSampleRate(double hz)
{
    m_sampleRate = tenths(hz);
}

double Panorama::sampleRate() const
{
    return static_cast<double>(m_sampleRate) / 10.0;
}

void Panorama::setSpect(bool state)
{
    m_spect = state;
}

void Panorama::mousePressEvent(QMouseEvent* event)
{
    m_drag = true;
    QWidget::mousePressEvent(event);
}

void Panorama::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag = false;
    QWidget::mouseReleaseEvent(event);
}

void Panorama::tuningPass()
{
    m_filterA = m_filterAPending;
}
