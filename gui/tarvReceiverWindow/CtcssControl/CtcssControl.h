#pragma once

#include <QObject>

class sqlControlAbstract;
class tarvCommand;

// Turns a window's CTCSS settings into command-bus messages for the device
// and tells the window's squelch whether tone squelch applies.
class CtcssControl : public QObject
{
    Q_OBJECT
public:
    enum Mode { RxTx = 0, Rx = 1, Tx = 2 };

    CtcssControl(int trx, tarvCommand* command, sqlControlAbstract* sql, QObject* parent = nullptr);

    void setEnable(bool state);
    void setMode(CtcssControl::Mode mode);
    void checkToneEnable();
    void checkVisibleSql();
    void setRxToneId(int id);
    void setTxToneId(int id);
    void setLevel(unsigned level);
    unsigned level() const { return m_level; }
    void emitState();
    void emitTxState();

private:
    bool squelchApplies() const;
    Mode mode() const;

    int m_trx;
    tarvCommand* m_command;
    sqlControlAbstract* m_sql;
    bool m_enabled = false;
    Mode m_mode = RxTx;
    int m_rxTone = 0;
    int m_txTone = 0;
    unsigned m_level = 15;
};
