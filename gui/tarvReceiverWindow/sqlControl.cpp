/*
 * Keeps the squelch switch, mode and CTCSS state, and emits the marker derived from them when one
 * changes or update() asks.
 */
#include "sqlControl.h"

#include "DeviceFunctionsAbstract.h"

sqlControl::sqlControl(QObject* parent) : sqlControlAbstract(parent) {}

bool sqlControl::isSmSql() const
{
    if (m_ctcss && m_mode == DeviceFunctionsAbstract::NFM)
        return true;
    return m_sql;
}

void sqlControl::setEnableSql(bool state)
{
    if (state == m_sql)
        return;
    m_sql = state;
    // Sent even when the marker stays the same, as with CTCSS on in NFM.
    emit smSql(isSmSql());
}

void sqlControl::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit smSql(isSmSql());
}

void sqlControl::setEnableCTCSS(bool state)
{
    if (state == m_ctcss)
        return;
    m_ctcss = state;
    emit smSql(isSmSql());
}

void sqlControl::update()
{
    emit smSql(isSmSql());
}
