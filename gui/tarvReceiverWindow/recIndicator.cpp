/*
 * The button's toggled signal starts or stops the timer, and each timeout sets one icon and flips
 * the phase for the next.
 */
#include "recIndicator.h"

#include "CheckedConnect.h"

#include <QPushButton>

recIndicator::recIndicator(QPushButton* button, const QIcon& normal, const QIcon& disabled, QObject* parent)
    : QObject(parent), m_button(button), m_normal(normal), m_blink(disabled)
{
    CHECKED_CONNECT(m_button, SIGNAL(toggled(bool)), this, SLOT(setChacked(bool)));
    CHECKED_CONNECT(&m_timer, SIGNAL(timeout()), this, SLOT(update()));
}

void recIndicator::setChacked(bool state)
{
    if (state) {
        m_timer.start(blinkMs);
        return;
    }
    m_timer.stop();
    m_button->setIcon(m_normal);
}

void recIndicator::update()
{
    // The phase starts true, so the first timeout shows the blink icon.
    m_button->setIcon(m_phase ? m_blink : m_normal);
    m_phase = !m_phase;
}
