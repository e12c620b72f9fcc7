#include "ReportCoalescer.h"

#include <QMetaObject>
#include <QTimerEvent>

#include <climits>

ReportCoalescer::ReportCoalescer(KnobHandler knob, ButtonHandler button, QObject* parent)
    : QObject(parent)
    , m_knob(std::move(knob))
    , m_button(std::move(button))
{
}

ReportCoalescer::~ReportCoalescer() = default;

void ReportCoalescer::turn(int knob, int steps)
{
    if (knob < 0 || knob >= knobCount || steps == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps[std::size_t(knob)] += steps;
        if (m_pending)
            return;
        m_pending = true;
    }
    wake();
}

void ReportCoalescer::press(int button, bool pressed)
{
    if (button < 0 || button >= buttonCount)
        return;
    const std::uint32_t bit = 1u << button;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool last = m_last & bit;
        if (last == pressed)
            return;
        m_last ^= bit;
        // Back at the state handed on last: it went the other way and back.
        if (((m_last ^ m_delivered) & bit) == 0)
            m_bounced |= bit;
        if (m_pending)
            return;
        m_pending = true;
    }
    wake();
}

void ReportCoalescer::buttons(std::uint32_t word)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uint32_t changed = word ^ m_last;
        if (changed == 0)
            return;
        m_last = word;
        // Back at the state handed on last: it went the other way and back.
        m_bounced |= changed & ~(m_last ^ m_delivered);
        if (m_pending)
            return;
        m_pending = true;
    }
    wake();
}

void ReportCoalescer::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps.fill(0);
    m_last = m_delivered;
    m_bounced = 0;
}

void ReportCoalescer::wake()
{
    // The period's timer starts on this object's thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_timer)
                m_timer = startTimer(periodMs, Qt::PreciseTimer);
        },
        Qt::QueuedConnection);
}

void ReportCoalescer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return QObject::timerEvent(event);
    flush();
}

void ReportCoalescer::flush()
{
    std::array<long long, knobCount> steps{};
    std::uint32_t changed = 0;
    std::uint32_t bounced = 0;
    std::uint32_t last = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pending) {
            // A period without reports: the timer rests.
            killTimer(m_timer);
            m_timer = 0;
            return;
        }
        m_pending = false;
        steps.swap(m_steps);
        last = m_last;
        changed = m_last ^ m_delivered;
        bounced = m_bounced & ~changed;
        m_delivered = m_last;
        m_bounced = 0;
    }
    ++m_batches;
    // The buttons first: a press and the turn after it within one batch
    // keep their order (the turns' order among the presses is lost).
    for (int b = 0; b < buttonCount && m_button; ++b) {
        const std::uint32_t bit = 1u << b;
        const bool now = last & bit;
        if (bounced & bit) {
            m_button(b, !now);
            m_button(b, now);
        } else if (changed & bit) {
            m_button(b, now);
        }
    }
    for (int k = 0; k < knobCount; ++k) {
        long long left = steps[std::size_t(k)];
        while (left != 0 && m_knob) {
            const int part = int(qBound<long long>(INT_MIN / 2, left, INT_MAX / 2));
            m_knob(k, part);
            left -= part;
        }
    }
}
