#pragma once

#include "TciParserCommandAbsract.h"

#include <QList>
#include <QMetaObject>

#include <bitset>
#include <memory>

// The transmitter: "trx" (transmit on or off, with a transmit audio source),
// "tune" (the tune carrier), "tx_enable" (whether a transceiver may
// transmit), "drive" and "tune_drive" (the two drive levels), and the
// reports "tx_power", "tx_swr" and "tx_footswitch".
//
// tx_enable sets pass a 100 ms coalescing cell per transceiver (made on the
// first set of a transceiver below the count); trx and tune sets pass a
// 50 ms coalescing cell per transceiver, made on
// the first set of a transceiver below the count; a new connection puts
// nothing into them, so connecting changes no transmission. A transmission
// or tune carrier that a connection switched on and that is still on when
// the connection goes is switched off then.
namespace Kestrova {

class TciCellTable;

class TciCommandTxEnable : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandTxEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandTxEnable() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("tx_enable"); }
    void status() override;

public slots:
    // state is not used: the line is read from the state.
    void currentStatus(int trx, bool state = false);

public:
    int cellCount() const;

signals:
    // Reaches the state's setter on the state's thread; the command's own
    // sets go through its cell, which writes the state itself.
    void txEnableChanged(unsigned int trx, bool state);

private:
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

// What trx and tune share: the item forms, the cells and the switch-off of
// what the connection switched on.
class TciCommandTransmitSwitch : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    static constexpr unsigned int PeriodMs = 50;

    ~TciCommandTransmitSwitch() override;
    bool process(QStringList& list) override;
    QString word() const override { return m_word; }
    void status() override;
    // A switch-on still held goes no further: release() would switch it off
    // at once. A switch-off is handed on.
    void collectPending(std::vector<TciPendingValue>& out) const override;
    void currentStatus(int trx);
    int cellCount() const;

protected:
    TciCommandTransmitSwitch(const QString& word, int maxParts, TciParserAbstract& parser, TciTrxState& state,
                             QObject* parent);
    // Makes the connections, to the switch's change and to the change of
    // what is reported of it (told to the clients); called by the derived
    // constructor.
    void connectState(void (TciTrxState::*changed)(uint, bool), void (TciTrxState::*reportChanged)(uint, bool));

    // A delivered request; input is an IqServerAbstract::TxInput.
    virtual void apply(unsigned int trx, bool on, int input) = 0;
    virtual bool read(unsigned int trx) = 0;
    virtual bool write(unsigned int trx, bool on) = 0;
    // What the clients are told: what the radio confirmed, where its device
    // says (TciTrxState::setOnAir), else the switch.
    virtual bool reported(unsigned int trx) = 0;
    // Whether the three-argument form (with a source word) is taken.
    virtual bool takesSource() const { return false; }

    // Breaks the connections, drops pending requests and switches off what
    // this connection switched on; called by the derived destructor.
    void release();

    // Transceivers this connection switched on and that are still on.
    std::bitset<10> m_switchedOn;

private:
    const QString m_word;
    const int m_maxParts;
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandTrx : public TciCommandTransmitSwitch
{
    Q_OBJECT
public:
    TciCommandTrx(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandTrx() override;

protected:
    void apply(unsigned int trx, bool on, int input) override;
    bool read(unsigned int trx) override;
    bool write(unsigned int trx, bool on) override;
    bool reported(unsigned int trx) override;
    bool takesSource() const override { return true; }
};

class TciCommandTune : public TciCommandTransmitSwitch
{
    Q_OBJECT
public:
    TciCommandTune(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandTune() override;

protected:
    void apply(unsigned int trx, bool on, int input) override;
    bool read(unsigned int trx) override;
    bool write(unsigned int trx, bool on) override;
    bool reported(unsigned int trx) override;
};

// drive and tune_drive: one level for the whole radio, 0..100; a set passes
// a 100 ms cell; a value that does not read as a number is ignored.
class TciCommandDriveLevel : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    ~TciCommandDriveLevel() override;
    bool process(QStringList& list) override;
    QString word() const override { return m_word; }
    void status() override;

protected:
    TciCommandDriveLevel(const QString& word, TciParserAbstract& parser, TciTrxState& state, QObject* parent);
    void connectState(void (TciTrxState::*changed)(int), void (TciTrxState::*setter)(int));
    virtual int level() const = 0;

private:
    const QString m_word;
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cell;
};

class TciCommandDrive : public TciCommandDriveLevel
{
    Q_OBJECT
public:
    TciCommandDrive(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);

protected:
    int level() const override;
};

class TciCommandTuneDrive : public TciCommandDriveLevel
{
    Q_OBJECT
public:
    TciCommandTuneDrive(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);

protected:
    int level() const override;
};

// Reports only: every meter update of the state, power in W and SWR, with
// one digit after the point. Nothing in the status dump.
class TciCommandTxPower : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandTxPower(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandTxPower() override;
    bool process(QStringList&) override { return false; }

private:
    QMetaObject::Connection m_notify;
};

class TciCommandTxSwr : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandTxSwr(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandTxSwr() override;
    bool process(QStringList&) override { return false; }

private:
    QMetaObject::Connection m_notify;
};

// "tx_footswitch": a panel's transmit key passed on to the clients.
class TciCommandTxTransfer : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandTxTransfer(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandTxTransfer() override;
    bool process(QStringList&) override { return false; }

public slots:
    void send(unsigned int trx, bool state);

private:
    QMetaObject::Connection m_notify;
};

} // namespace Kestrova
