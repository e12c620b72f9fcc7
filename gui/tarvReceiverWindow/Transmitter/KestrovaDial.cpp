/*
 * Turns vertical mouse drags into value steps, each move being measured from the point stored at
 * the press.
 */
#include "KestrovaDial.h"

#include <QCursor>
#include <QMouseEvent>

KestrovaDial::KestrovaDial(QWidget* parent) : QDial(parent) {}

KestrovaDial::~KestrovaDial() = default;

void KestrovaDial::mousePressEvent(QMouseEvent* e)
{
    m_pressScreenPos = e->globalPos();
    setCursor(Qt::BlankCursor);
    m_pressPos = e->pos();
    update();
}

void KestrovaDial::mouseMoveEvent(QMouseEvent* e)
{
    m_movePos = e->pos();
    // With the pointer back at the press point, each move counts only its own distance: pressed at
    // y 50 and moved to 47 adds 3.
    QCursor::setPos(m_pressScreenPos);
    setValue(value() + (m_pressPos.y() - m_movePos.y()));
    update();
}

void KestrovaDial::mouseReleaseEvent(QMouseEvent* e)
{
    m_pressScreenPos = e->globalPos();
    m_pressPos = e->pos();
    setCursor(Qt::ArrowCursor);
    update();
}
