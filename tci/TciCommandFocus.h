#pragma once

#include "TciParserCommandAbsract.h"

#include <QList>
#include <QMetaObject>

#include <memory>

// The program's window focus and the control panels: "app_focus" reports
// whether the main window is active, "set_in_focus" brings it to the front,
// "pultex_switch_rx" and "pultex_switch_channel" read, set and report the
// transceiver and the channel each panel (ids 0..19) works on. A burst of
// set_in_focus raises the window once, and a panel's switch set passes a
// 100 ms coalescing cell per panel: the window is not asked once an item.
namespace Kestrova {

class TciCellTable;

class TciCommandAppFocus : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandAppFocus(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandAppFocus() override;
    bool process(QStringList&) override { return false; }
    void status() override;

private:
    QMetaObject::Connection m_notify;
};

class TciCommandSetInFocus : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandSetInFocus(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandSetInFocus() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("set_in_focus"); }

private:
    std::unique_ptr<TciCellTable> m_cell;
};

// PANEL queries, PANEL,VALUE sets; a change is reported to every client.
class TciCommandPultexSwitch : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    using Getter = unsigned int (TciTrxState::*)(unsigned int) const;
    using Setter = void (TciTrxState::*)(unsigned int, unsigned int);
    using Changed = void (TciTrxState::*)(uint, uint);

    ~TciCommandPultexSwitch() override;
    bool process(QStringList& list) override;
    QString word() const override { return m_word; }
    // One line per panel the state reports, from id 0.
    void status() override;

protected:
    TciCommandPultexSwitch(const QString& word, Getter getter, Setter setter, Changed changed,
                           TciParserAbstract& parser, TciTrxState& state, QObject* parent);

private:
    void send(qint64 id, unsigned int value);

    const QString m_word;
    const Getter m_getter;
    const Setter m_setter;
    QMetaObject::Connection m_notify;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandPultexSwitchRx : public TciCommandPultexSwitch
{
    Q_OBJECT
public:
    TciCommandPultexSwitchRx(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandPultexSwitchChannel : public TciCommandPultexSwitch
{
    Q_OBJECT
public:
    TciCommandPultexSwitchChannel(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

} // namespace Kestrova
