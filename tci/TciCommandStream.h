#pragma once

#include "TciParserCommandAbsract.h"

#include <QMetaObject>

#include <memory>

// The stream commands: the connection's IQ and audio rates and the start
// and stop of its IQ and audio streams per transceiver. They work on the
// connection's own state, so a change is reported to that connection only;
// the connection follows the same state's signals with its streams.
namespace Kestrova {

class TciCellTable;

// What the two rate commands share: a word, the accepted rates and the
// state value with its setter. A new rate redesigns the connection's
// resampling filters (milliseconds each), so a set passes a 100 ms cell:
// of a burst only the last rate is applied. A stream that starts takes the
// rate waiting in the cell first, so "rate;start" starts at the new rate.
class TciCommandStreamRate : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    static constexpr unsigned int PeriodMs = 100;

    ~TciCommandStreamRate() override;
    bool process(QStringList& list) override;
    QString word() const override { return m_word; }
    void status() override;
    // Nothing: a rate concerns only the connection's own streams, which go
    // with it.
    void collectPending(std::vector<TciPendingValue>&) const override {}

protected:
    TciCommandStreamRate(const QString& word, TciParserAbstract& parser, TciTrxState& state, QObject* parent);
    virtual bool accepts(unsigned int rate) const = 0;
    virtual unsigned int rate() const = 0;
    virtual void setRate(unsigned int rate) = 0;
    // The rate waiting in the cell is applied now (nothing when none waits).
    void applyPending();

    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_start;

private:
    const QString m_word;
    std::unique_ptr<TciCellTable> m_cell;
};

class TciCommandIqSampleRate : public TciCommandStreamRate
{
    Q_OBJECT
public:
    TciCommandIqSampleRate(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);

protected:
    bool accepts(unsigned int rate) const override;
    unsigned int rate() const override;
    void setRate(unsigned int rate) override;
};

class TciCommandAudioSampleRate : public TciCommandStreamRate
{
    Q_OBJECT
public:
    TciCommandAudioSampleRate(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);

protected:
    bool accepts(unsigned int rate) const override;
    unsigned int rate() const override;
    void setRate(unsigned int rate) override;
};

// What the four start and stop commands share: the word, which stream
// (IQ or audio) and whether the command stands for started or stopped.
class TciCommandStreamSwitch : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    ~TciCommandStreamSwitch() override;
    bool process(QStringList& list) override;
    QString word() const override { return m_word; }
    void status() override;
    // The report for one transceiver whose flag matches, or with -1 for
    // each one.
    void currentStatus(int trx);

protected:
    TciCommandStreamSwitch(const QString& word, bool audio, bool start, TciParserAbstract& parser,
                           TciTrxState& state, QObject* parent);

private:
    bool started(unsigned int trx) const;

    const QString m_word;
    const bool m_audio;
    const bool m_start;
    QMetaObject::Connection m_connection;
};

class TciCommandIqStart : public TciCommandStreamSwitch
{
    Q_OBJECT
public:
    TciCommandIqStart(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandIqStop : public TciCommandStreamSwitch
{
    Q_OBJECT
public:
    TciCommandIqStop(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandAudioStart : public TciCommandStreamSwitch
{
    Q_OBJECT
public:
    TciCommandAudioStart(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

class TciCommandAudioStop : public TciCommandStreamSwitch
{
    Q_OBJECT
public:
    TciCommandAudioStop(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);
};

} // namespace Kestrova
