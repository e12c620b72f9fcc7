#pragma once

#include "TciParserCommandAbsract.h"

#include <QMetaObject>

// The stream commands: the connection's IQ and audio rates and the start
// and stop of its IQ and audio streams per transceiver. They work on the
// connection's own state, so a change is reported to that connection only;
// the connection follows the same state's signals with its streams.
namespace Kestrova {

// What the two rate commands share: a word, the accepted rates and the
// state value with its setter.
class TciCommandStreamRate : public TciParserCommandAbsract
{
    Q_OBJECT
public:
    ~TciCommandStreamRate() override;
    bool process(QStringList& list) override;
    void status() override;

protected:
    TciCommandStreamRate(const QString& word, TciParserAbstract& parser, TciTrxState& state, QObject* parent);
    virtual bool accepts(unsigned int rate) const = 0;
    virtual unsigned int rate() const = 0;
    virtual void setRate(unsigned int rate) = 0;

    QMetaObject::Connection m_connection;

private:
    const QString m_word;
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
