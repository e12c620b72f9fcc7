#pragma once

#include "TciParserCommandAbsract.h"

#include <QList>
#include <QMetaObject>

#include <memory>

// How a transceiver receives: "modulation" (refused while transmitting),
// "rx_filter_band" (the edges, in either order), "rx_enable" and
// "rx_channel_enable". Every set passes a 100 ms coalescing cell (a burst
// hands on its last value only); a set for a transceiver or channel at or
// beyond the counts is dropped before any cell is made.
namespace Kestrova {

class TciCellTable;

class TciCommandModulation : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandModulation(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandModulation() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("modulation"); }
    void status() override;
    void currentStatus(int trx);
    int cellCount() const;

signals:
    void valueChanged(unsigned int trx, const QString& mode);

private:
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandRxFilter : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandRxFilter(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandRxFilter() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("rx_filter_band"); }
    void status() override;
    void currentStatus(int trx);
    QString command(int trx);
    int cellCount() const;

    // A change of the state is reported this long after it, read again then.
    static constexpr int NotifyDelayMs = 10;

signals:
    void valueChanged(unsigned int trx, int low, int high);

private:
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandRxEnable : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandRxEnable(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandRxEnable() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("rx_enable"); }
    void status() override;

public slots:
    // state is not used: the line is read from the state.
    void currentStatus(int trx, bool state);

public:
    int cellCount() const;

signals:
    // Reaches the state's setter on the state's thread; the command's own
    // sets go through its cell, which writes the state itself.
    void rxEnableChanged(unsigned int trx, bool state);

private:
    QMetaObject::Connection m_notify;
    QMetaObject::Connection m_request;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandRxChannel : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandRxChannel(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    ~TciCommandRxChannel() override;
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("rx_channel_enable"); }
    void status() override;
    void currentStatus(int trx, int channel);
    QString command(int trx, int channel);
    int cellCount() const;

signals:
    void valueChanged(unsigned int trx, unsigned int channel, bool state);

private:
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<TciCellTable> m_cells;
};

} // namespace Kestrova
