#pragma once

#include "TciParserCommandAbsract.h"

#include <QList>
#include <QMetaObject>

#include <memory>

// A receiver channel's audio level and signal strength: "rx_volume" and
// "rx_balance" (dB per transceiver and channel, through 100 ms cells,
// refused while transmitting) and "rx_smeter" (answers queries only).
namespace Kestrova {

class TciCellTable;

// The two level commands differ only in their word, their state value and
// their signal; this holds what they share.
class TciCommandRxLevel : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    ~TciCommandRxLevel() override;
    bool process(QStringList& list) override;
    QString word() const override { return m_word; }
    void status() override;
    void currentStatus(int trx, int channel);
    QString command(int trx, int channel);
    int cellCount() const;

protected:
    TciCommandRxLevel(const QString& word, TciParserAbstract& parser, TciTrxState& state, QObject* parent);
    virtual int level(unsigned int trx, unsigned int channel) const = 0;
    virtual void deliver(unsigned int trx, unsigned int channel, int value) = 0;

    QList<QMetaObject::Connection> m_connections;

private:
    const QString m_word;
    std::unique_ptr<TciCellTable> m_cells;
};

class TciCommandRxVolume : public TciCommandRxLevel
{
    Q_OBJECT
public:
    TciCommandRxVolume(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);

signals:
    void volumeChanged(unsigned int trx, unsigned int channel, int value);

protected:
    int level(unsigned int trx, unsigned int channel) const override;
    void deliver(unsigned int trx, unsigned int channel, int value) override;
};

class TciCommandRxBalance : public TciCommandRxLevel
{
    Q_OBJECT
public:
    TciCommandRxBalance(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);

signals:
    void balanceChanged(unsigned int trx, unsigned int channel, int value);

protected:
    int level(unsigned int trx, unsigned int channel) const override;
    void deliver(unsigned int trx, unsigned int channel, int value) override;
};

class TciCommandRxSmeter : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    TciCommandRxSmeter(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
    bool process(QStringList& list) override;
    QString word() const override { return QStringLiteral("rx_smeter"); }
    // The S-meter is not in the status dump.
    void sendRaport(unsigned int trx, unsigned int channel);
};

} // namespace Kestrova
