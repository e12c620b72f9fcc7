#pragma once

#include "TciParserCommandAbsract.h"

#include <QList>
#include <QMetaObject>

#include <memory>

// The CW macro keyer from TCI: "cw_macros" keys a text, "cw_msg" a message
// of text, callsign and text (or corrects the callsign being keyed),
// "cw_macros_stop" stops keying, "callsign_send" tells every client that a
// callsign has been keyed; "cw_macros_speed", "cw_macros_speed_up",
// "cw_macros_speed_down" and "cw_macros_delay" set the keyer's speed (1..60
// wpm) and its delay before keying (10..1000 ms) through 100 ms cells.
//
// A text cannot carry the protocol's separators; clients write ':' as '^',
// ',' as '~' and ';' as '*', and the commands turn them back.
//
// The keyer is told which connection gave each text: when the connection
// goes while its text is still keyed or waits, the keying stops (as its
// transmit switch-on is released).
namespace Kestrova {

class TciCellTable;

class TciCommandCwMakros : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandCwMakros(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    // What this connection queued and is still keyed or waits stops.
    ~TciCommandCwMakros() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("cw_macros"); }

    // '^', '~' and '*' back to ':', ',' and ';', in that order.
    static QString unescape(QString text);
};

class TciCommandCwMessage : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandCwMessage(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandCwMessage() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("cw_msg"); }
};

class TciCommandCwMakrosStop : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandCwMakrosStop(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("cw_macros_stop"); }
};

class TciCommandCwCallsignSend : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandCwCallsignSend(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandCwCallsignSend() override;
    bool process(QStringList&) override { return false; }

private:
    QMetaObject::Connection m_notify;
};

// What the four speed and delay commands share: WORD:N into the cell, the
// bare word a query (speed and delay) or nothing (the steps).
class TciCommandCwMakrosValue : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    ~TciCommandCwMakrosValue() override;
    bool process(QStringList& list) override;
    QString word() const override { return m_word; }

protected:
    TciCommandCwMakrosValue(const QString& word, bool query, TciParserAbstract& parser, TciTrxState& state,
                            QObject* parent);
    // The value to hold for the text after the ':'; false when there is none.
    virtual bool read(const QString& text, int* value) const = 0;
    // The held value reaches the state.
    virtual void apply(int value) = 0;

    QList<QMetaObject::Connection> m_connections;

private:
    const QString m_word;
    const bool m_query;
    std::unique_ptr<TciCellTable> m_cell;
};

class TciCommandCwMakrosSpeed : public TciCommandCwMakrosValue
{
    Q_OBJECT
public:
    TciCommandCwMakrosSpeed(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    void status() override;

protected:
    bool read(const QString& text, int* value) const override;
    void apply(int value) override;
};

class TciCommandCwMakrosSpeedUp : public TciCommandCwMakrosValue
{
    Q_OBJECT
public:
    TciCommandCwMakrosSpeedUp(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);

protected:
    bool read(const QString& text, int* value) const override;
    void apply(int value) override;
};

class TciCommandCwMakrosSpeedDown : public TciCommandCwMakrosValue
{
    Q_OBJECT
public:
    TciCommandCwMakrosSpeedDown(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);

protected:
    bool read(const QString& text, int* value) const override;
    void apply(int value) override;
};

class TciCommandCwMakrosDelay : public TciCommandCwMakrosValue
{
    Q_OBJECT
public:
    TciCommandCwMakrosDelay(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    void status() override;

protected:
    bool read(const QString& text, int* value) const override;
    void apply(int value) override;
};

} // namespace Kestrova
