/*
 * Declares small command classes that share one base and differ in the line their status() emits.
 * Those that only report answer process() with false and leave the message's items alone. Start
 * and stop override process() and word(), and add a signal that carries the request to the state.
 * Connections kept as members are the ones a destructor ends itself.
 */
#pragma once

#include "TciParserCommandAbsract.h"

#include <QMetaObject>

// The information and start/stop commands of a connection: what the client
// talks to (protocol, device, counts, limits, modulations, receive-only),
// whether the radio runs, and the "ready;" mark of the status dump. Only
// "start" and "stop" take items; the others are reported in the dump and
// some on a change.
namespace Kestrova {

// Its line is a fixed text, so nothing of the state is read and no change is followed.
class TciCommandProtocol : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandProtocol(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    // False means that nothing was taken; the list is not touched, so its items stay there for
    // other commands.
    bool process(QStringList&) override { return false; }
    void status() override;
};

class TciCommandDevice : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandDevice(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList&) override { return false; }
    void status() override;
};

// Follows the state by a connection that is not kept: Qt ends it when this object is destroyed, so
// no destructor is declared.
class TciCommandReceiveOnly : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandReceiveOnly(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList&) override { return false; }
    void status() override;
};

// Connected to no change signal: the count goes out only when status() is called.
class TciCommandTrxCount : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandTrxCount(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList&) override { return false; }
    void status() override;
};

class TciCommandChannelCount : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandChannelCount(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList&) override { return false; }
    void status() override;
};

// Reports the range but does not enforce it; the frequency commands limit the values themselves.
class TciCommandVfoLimits : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandVfoLimits(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList&) override { return false; }
    void status() override;
};

// The one limits command that follows the state, because its range depends on the sample rate.
class TciCommandIfLimits : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandIfLimits(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandIfLimits() override;
    bool process(QStringList&) override { return false; }
    void status() override;

private:
    // The sample rate connection, kept so that the destructor can end it.
    QMetaObject::Connection m_notify;
};

// The names come from a list held by the command itself and not from the state.
class TciCommandModulationsList : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandModulationsList(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList&) override { return false; }
    void status() override;
};

// Has two connections in opposite directions: the state's news to status(), and the client's
// request to the state.
class TciCommandStart : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandStart(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandStart() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("start"); }
    // "start;" while the radio runs, nothing otherwise.
    void status() override;

signals:
    // A request and not a report: process() emits it once per message that held the word, whether
    // or not the radio already runs.
    void startChanged();

private:
    // From the state to this command: the radio has started.
    QMetaObject::Connection m_notify;
    // From this command to the state: please start.
    QMetaObject::Connection m_request;
};

// The mirror of the start command, except that process() also ends the keying by a direct call
// before it emits the request.
class TciCommandStop : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandStop(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandStop() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("stop"); }
    // "stop;" while the radio is stopped, nothing otherwise.
    void status() override;

signals:
    // Carries the rest of the stop to the state; the keying has been ended by then.
    void stopChanged();

private:
    QMetaObject::Connection m_notify;
    QMetaObject::Connection m_request;
};

// Holds no data and follows no signal; its line is a mark and carries no value.
class TciCommandReady : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandReady(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList&) override { return false; }
    void status() override;
};

} // namespace Kestrova
