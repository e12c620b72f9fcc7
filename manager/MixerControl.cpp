/*
 * Holds one mixer mode for the process and stores a new one before signalling it.
 */
#include "MixerControl.h"

MixerControl* MixerControl::instance()
{
    static MixerControl INSTANCE;
    return &INSTANCE;
}

MixerControl::MixerMode MixerControl::mode() const
{
    return m_mode;
}

void MixerControl::setMode(MixerControl::MixerMode value)
{
    if (value == m_mode)
        return;
    m_mode = value;
    emit modeChanged(m_mode);
}
