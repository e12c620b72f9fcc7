/*
 * Combines the button's state with the tuner's availability and reports the result only when it
 * flips.
 */
#include "AtuControlVX.h"

AtuControlVX::AtuControlVX(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setCheckable(true);
    hide();
    connect(this, &QPushButton::toggled, this, &AtuControlVX::setState);
}

void AtuControlVX::updateEnable()
{
    onAtuEnable(m_active && m_state);
}

void AtuControlVX::onAtuEnable(bool enable)
{
    if (enable == m_atuEnable)
        return;
    m_atuEnable = enable;
    emit atuEnableChanged(enable);
}

void AtuControlVX::setState(bool state)
{
    if (state == m_state)
        return;
    m_state = state;
    updateEnable();
    // Emits toggled, which calls setState() again; m_state already holds the new value, so that
    // nested call returns at once.
    setChecked(state);
}

void AtuControlVX::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    updateEnable();
    setVisible(active);
}
