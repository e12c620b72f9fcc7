/*
 * Handles the sample rates and the start and stop of the IQ and audio streams. A rate that passes
 * accepts() waits in a single cell and is written to the state when the cell fires, or earlier if
 * a stream starts; start and stop requests are written at once. Replies to sets come from the
 * state's change signals, over direct connections, so they run inside the change, on the thread
 * that makes it. Those connections use the state as context, so each command must cut them itself
 * when it is destroyed.
 */
#include "TciCommandStream.h"

#include "TciCellTable.h"
#include "TciCommandSupport.h"
#include "TciTrxState.h"

namespace Kestrova {

namespace {

// Takes every item of `word`: the bare word (query) or the word, ':' and
// one argument kept whole (not split at ','). handle gets the argument,
// empty for a query.
template <typename Handle>
bool takeStreamItems(QStringList& list, const QString& word, Handle handle)
{
    return takeEachItem(list, [&](const QString& item) {
        // A cheap test that spares most foreign items the split; the exact, case-sensitive
        // comparison below decides.
        if (!item.contains(word, Qt::CaseInsensitive))
            return false;
        const QStringList parts = item.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.size() > 2 || parts.first() != word)
            return false;
        // A query is told by a null string, which callers test with isNull(). Empty parts are
        // skipped, so the word with a bare ':' is a query too.
        handle(parts.size() == 2 ? parts.at(1) : QString());
        return true;
    });
}

} // namespace

// ---- rates ---------------------------------------------------------------------------

TciCommandStreamRate::TciCommandStreamRate(const QString& word, TciParserAbstract& parser, TciTrxState& state,
                                           QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_word(word)
    , m_cell(std::make_unique<TciCellTable>(*this,
          [this](unsigned int, unsigned int, const QVariant& v) { setRate(v.toUInt()); }, PeriodMs))
{
}

TciCommandStreamRate::~TciCommandStreamRate()
{
    // The handlers capture this, and the one on m_connection has the state as its context, so Qt
    // would not drop it with the command. Both are cut before the cell goes, since applyPending
    // uses it.
    disconnect(m_connection);
    disconnect(m_start);
    m_cell.reset();
}

void TciCommandStreamRate::applyPending()
{
    // The rate belongs to no transceiver, so place 0, 0 is the only cell in use.
    m_cell->flush(0, 0);
}

bool TciCommandStreamRate::process(QStringList& list)
{
    return takeStreamItems(list, m_word, [this](const QString& argument) {
        if (argument.isNull()) {
            status();
            return;
        }
        bool ok = false;
        const unsigned int value = argument.toUInt(&ok);
        // A number that is not in the subclass's list, such as 44100, is dropped without an
        // answer, and a rate already waiting stays.
        if (ok && accepts(value))
            m_cell->put(0, 0, value);
    });
}

void TciCommandStreamRate::status()
{
    // Reads the state, so a rate still waiting in the cell is not reported yet.
    emit message(QStringLiteral("%1:%2;").arg(m_word).arg(rate()));
}

TciCommandIqSampleRate::TciCommandIqSampleRate(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandStreamRate(QStringLiteral("iq_samplerate"), parser, state, parent)
{
    m_connection = connect(&state, &TciTrxState::iqOutSampleRateChanged, &state, [this](uint) { status(); },
                           Qt::DirectConnection);
    // Made with the command, so before the connection's own handler of the
    // same signal, which opens the stream.
    m_start = connect(&state, &TciTrxState::iqStartChanged, this, [this](uint, bool on) {
        // For "iq_samplerate:96000" followed at once by "iq_start:0", the rate is still in the
        // cell when the start arrives; without this the stream would open at the old rate. A stop
        // leaves the cell waiting.
        if (on)
            applyPending();
    }, Qt::DirectConnection);
}

bool TciCommandIqSampleRate::accepts(unsigned int rate) const
{
    return rate == 48000 || rate == 96000 || rate == 192000 || rate == 384000;
}

unsigned int TciCommandIqSampleRate::rate() const
{
    return m_state.iqOutSampleRate();
}

void TciCommandIqSampleRate::setRate(unsigned int rate)
{
    m_state.setIqOutSampleRate(rate);
}

TciCommandAudioSampleRate::TciCommandAudioSampleRate(TciParserAbstract& parser, TciTrxState& state,
                                                     QObject* parent)
    : TciCommandStreamRate(QStringLiteral("audio_samplerate"), parser, state, parent)
{
    m_connection = connect(&state, &TciTrxState::audioSampleRateChanged, &state, [this](uint) { status(); },
                           Qt::DirectConnection);
    // Direct for the same reason as with IQ: a queued call would apply the waiting rate only after
    // the start had been handled.
    m_start = connect(&state, &TciTrxState::audioStartChanged, this, [this](uint, bool on) {
        if (on)
            applyPending();
    }, Qt::DirectConnection);
}

bool TciCommandAudioSampleRate::accepts(unsigned int rate) const
{
    return rate == 8000 || rate == 12000 || rate == 24000 || rate == 48000;
}

unsigned int TciCommandAudioSampleRate::rate() const
{
    return m_state.audioSampleRate();
}

void TciCommandAudioSampleRate::setRate(unsigned int rate)
{
    m_state.setAudioSampleRate(rate);
}

// ---- start and stop ------------------------------------------------------------------

TciCommandStreamSwitch::TciCommandStreamSwitch(const QString& word, bool audio, bool start,
                                               TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciParserCommandAbsract(parser, state, parent)
    , m_word(word)
    , m_audio(audio)
    , m_start(start)
{
    // Runs for both on and off; currentStatus then sends a line only if the new condition is the
    // one this command stands for. So of a start and stop pair, one answers each change.
    auto report = [this](uint trx, bool) { currentStatus(static_cast<int>(trx)); };
    if (audio)
        m_connection = connect(&state, &TciTrxState::audioStartChanged, &state, report, Qt::DirectConnection);
    else
        m_connection = connect(&state, &TciTrxState::iqStartChanged, &state, report, Qt::DirectConnection);
}

TciCommandStreamSwitch::~TciCommandStreamSwitch()
{
    disconnect(m_connection);
}

bool TciCommandStreamSwitch::process(QStringList& list)
{
    return takeStreamItems(list, m_word, [this](const QString& argument) {
        if (argument.isNull()) {
            currentStatus(-1);
            return;
        }
        bool ok = false;
        // The argument is not split at ',', so "0,1" fails as a number and is dropped.
        const unsigned int trx = argument.toUInt(&ok);
        if (!ok)
            return;
        // The state ignores a transceiver beyond its count.
        if (m_audio)
            m_state.setAudioStart(trx, m_start);
        else
            m_state.setIqStart(trx, m_start);
    });
}

void TciCommandStreamSwitch::status()
{
    currentStatus(-1);
}

bool TciCommandStreamSwitch::started(unsigned int trx) const
{
    return m_audio ? m_state.audioStart(trx) : m_state.iqStart(trx);
}

void TciCommandStreamSwitch::currentStatus(int trx)
{
    // With transceiver 0 running and 1 stopped, iq_start sends "iq_start:0;" and iq_stop sends
    // "iq_stop:1;". Together the pair describes each transceiver once.
    TciSupport::forTrx(m_state, trx, [this](int t) {
        if (started(static_cast<unsigned int>(t)) == m_start)
            emit message(QStringLiteral("%1:%2;").arg(m_word).arg(t));
    });
}

// The two flags select the stream (true for audio) and the condition (true for start); the four
// classes from here on differ only in these and their word.
TciCommandIqStart::TciCommandIqStart(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandStreamSwitch(QStringLiteral("iq_start"), false, true, parser, state, parent)
{
}

TciCommandIqStop::TciCommandIqStop(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandStreamSwitch(QStringLiteral("iq_stop"), false, false, parser, state, parent)
{
}

TciCommandAudioStart::TciCommandAudioStart(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandStreamSwitch(QStringLiteral("audio_start"), true, true, parser, state, parent)
{
}

TciCommandAudioStop::TciCommandAudioStop(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : TciCommandStreamSwitch(QStringLiteral("audio_stop"), true, false, parser, state, parent)
{
}

} // namespace Kestrova
