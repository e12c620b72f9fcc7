/*
 * Holds the tone settings of one m_trx and passes changes on as messages. The enabled flag and the
 * mode together decide the receive and transmit switches in checkToneEnable, and checkVisibleSql
 * hands the receive side of that decision to the squelch control, which may be null. Setters
 * ignore a value equal to the held one, so emitState exists to send the tones and switches again.
 */
#include "CtcssControl.h"

#include "sqlControlAbstract.h"
#include "tarvCommand.h"

#include <QtGlobal>

namespace {
constexpr int LastTone = 41;
}

CtcssControl::CtcssControl(int trx, tarvCommand* command, sqlControlAbstract* sql, QObject* parent)
    : QObject(parent), m_trx(trx), m_command(command), m_sql(sql)
{
}

CtcssControl::Mode CtcssControl::mode() const
{
    // Any value beyond the three behaves as both ways.
    return (m_mode == Rx || m_mode == Tx) ? m_mode : RxTx;
}

bool CtcssControl::squelchApplies() const
{
    return m_enabled && mode() != Tx;
}

void CtcssControl::setEnable(bool state)
{
    if (state == m_enabled)
        return;
    m_enabled = state;
    // These two messages ignore the mode, so checkToneEnable has to follow: in mode Rx the
    // transmit switch goes out as true and then as false.
    m_command->ctcssEnable(m_trx, state);
    m_command->ctcssTxEnable(m_trx, state);
    checkToneEnable();
    checkVisibleSql();
}

void CtcssControl::setMode(CtcssControl::Mode value)
{
    if (value == m_mode)
        return;
    m_mode = value;
    checkToneEnable();
    checkVisibleSql();
}

void CtcssControl::checkToneEnable()
{
    if (mode() == Rx) {
        m_command->ctcssTxEnable(m_trx, false);
        m_command->ctcssEnable(m_trx, m_enabled);
    } else {
        m_command->ctcssTxEnable(m_trx, m_enabled);
        m_command->ctcssEnable(m_trx, mode() == Tx ? false : m_enabled);
    }
}

void CtcssControl::checkVisibleSql()
{
    if (m_sql)
        m_sql->setEnableCTCSS(squelchApplies());
}

void CtcssControl::setRxToneId(int id)
{
    if (id > LastTone || id == m_rxTone)
        return;
    // Ids above 41 were dropped already, while a negative id selects tone 0.
    m_rxTone = qMax(id, 0);
    m_command->ctcssTone(m_trx, m_rxTone);
}

void CtcssControl::setTxToneId(int id)
{
    if (id > LastTone || id == m_txTone)
        return;
    m_txTone = qMax(id, 0);
    m_command->ctcssTxTone(m_trx, m_txTone);
}

void CtcssControl::setLevel(unsigned value)
{
    if (value == m_level)
        return;
    // A level of 5 is held as 10 and 250 as 100; the message carries no m_trx.
    m_level = qBound(10u, value, 100u);
    m_command->ctcssLevel(static_cast<int>(m_level));
}

void CtcssControl::emitState()
{
    m_command->ctcssTone(m_trx, m_rxTone);
    m_command->ctcssTxTone(m_trx, m_txTone);
    checkToneEnable();
}

void CtcssControl::emitTxState()
{
    m_command->ctcssTxEnable(m_trx, m_enabled && mode() != Rx);
    if (m_sql)
        m_sql->update();
}
