#include "KeyControl.h"

KeyControl* KeyControl::instance()
{
    static KeyControl INSTANCE;
    return &INSTANCE;
}

bool KeyControl::rit(unsigned int trx) const
{
    return trx < Transceivers && m_rit[trx];
}

bool KeyControl::xit(unsigned int trx) const
{
    return trx < Transceivers && m_xit[trx];
}

void KeyControl::setRit(unsigned int trx, bool state)
{
    if (trx >= Transceivers || m_rit[trx] == state)
        return;
    m_rit[trx] = state;
    emit ritChanged();
}

void KeyControl::setXit(unsigned int trx, bool state)
{
    if (trx >= Transceivers || m_xit[trx] == state)
        return;
    m_xit[trx] = state;
    emit xitChanged();
}
