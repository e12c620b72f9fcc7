/*
 * Turns received text into batches of items for the commands and spreads long work over turns of
 * the event loop. processString() has cut() lower, split and route a message, appends it to
 * m_backlog, and either works it at once or starts the m_slice timer, whose events call work()
 * again until nothing waits. Items refer to commands by index into m_commands, which only grows,
 * so waiting items stay valid when a command is attached later. m_working keeps work() from being
 * entered twice, and finish() shuts the input before it empties backlog and cells.
 */
#include "TciParser.h"

#include "TciCellTable.h"
#include "TciParserCommandAbsract.h"

#include <QElapsedTimer>
#include <QStringView>
#include <QTimerEvent>

#include <algorithm>

namespace Kestrova {

TciParser::TciParser(QObject* parent)
    : TciParserAbstract(parent)
{
}

TciParser::~TciParser() = default;

int TciParser::route(const QChar* word, int length) const
{
    // Zero length comes from an item made of colons only, such as "::".
    if (length <= 0)
        return -1;
    const QStringView key(word, length);
    const auto found = std::lower_bound(m_words.begin(), m_words.end(), key,
                                        [](const std::pair<QString, int>& entry, QStringView k) {
                                            return QStringView(entry.first).compare(k) < 0;
                                        });
    if (found == m_words.end() || QStringView(found->first) != key)
        return -1;
    return found->second;
}

TciParser::Message TciParser::cut(const QString& text) const
{
    Message message;
    message.text = text.toLower();
    const QChar* data = message.text.constData();
    const int size = message.text.size();
    std::vector<Item> routed;
    int start = 0;
    // Running to i == size makes the end of the text act as a last ';'. In "a:1;;b:2" the items
    // are (start 0, length 3) and (5, 3); the empty one between is skipped. The places fit only
    // the lowered text, whose length may differ from the original's.
    for (int i = 0; i <= size; ++i) {
        if (i < size && data[i] != QLatin1Char(';'))
            continue;
        if (i > start) {
            // The word is the first ':' part that is not empty.
            int word = start;
            while (word < i && data[word] == QLatin1Char(':'))
                ++word;
            int end = word;
            while (end < i && data[end] != QLatin1Char(':'))
                ++end;
            const int command = route(data + word, end - word);
            if (command >= 0)
                routed.push_back(Item{command, start, i - start});
        }
        start = i + 1;
    }
    // Grouped by command, text order kept: a counting sort, one pass more.
    std::vector<std::size_t> first(static_cast<std::size_t>(m_commands.size()) + 1, 0);
    // Each count goes one slot up, so that the sums give every command's first place. With three
    // commands and items for 2, 0, 2 the counts are 0, 1, 0, 2 and the sums 0, 1, 1, 3: command 0
    // fills place 0, command 2 places 1 and 2.
    for (const Item& item : routed)
        ++first[static_cast<std::size_t>(item.command) + 1];
    for (std::size_t c = 1; c < first.size(); ++c)
        first[c] += first[c - 1];
    message.items.resize(routed.size());
    for (const Item& item : routed)
        message.items[first[static_cast<std::size_t>(item.command)]++] = item;
    return message;
}

void TciParser::processString(const QString& text)
{
    if (m_finished || text.isEmpty())
        return;
    if (m_wordsLearnt != m_commands.size())
        learnWords();
    Message message = cut(text);
    const int count = static_cast<int>(message.items.size());
    if (count == 0)
        return;
    // Has to be decided before the push, which makes the backlog non-empty.
    const bool atOnce = m_backlog.empty() && !m_working && count <= SliceItems;
    m_backlog.push_back(std::move(message));
    m_backlogItems += count;
    // A command being processed led back here; the message stays queued for the running work() or
    // the slices after it.
    if (m_working)
        return;
    if (atOnce) {
        work(-1, -1);
        return;
    }
    // With 1048600 items waiting, 24 are worked here without a time limit and the rest by the
    // timer.
    if (m_backlogItems > MaxBacklogItems)
        work(m_backlogItems - MaxBacklogItems, -1);
    if (!m_backlog.empty() && !m_slice.isActive())
        m_slice.start(0, this);
}

void TciParser::work(int maxItems, int maxMs)
{
    // Items of one command are handed over in chunks, so the time is looked
    // at now and then even within one command's items.
    constexpr std::size_t Chunk = 256;
    if (m_working)
        return;
    m_working = true;
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    while (!m_backlog.empty()) {
        // The time counts only once something is done, so every call makes progress. It is not
        // checked inside process(), so a slow chunk can overrun maxMs.
        if ((maxItems >= 0 && done >= maxItems) || (maxMs >= 0 && done > 0 && clock.elapsed() >= maxMs))
            break;
        // A deque keeps its elements in place while more are appended.
        Message& message = m_backlog.front();
        if (message.next >= message.items.size()) {
            m_backlog.pop_front();
            continue;
        }
        const int command = message.items[message.next].command;
        std::size_t limit = message.items.size();
        limit = std::min(limit, message.next + Chunk);
        if (maxItems >= 0)
            limit = std::min(limit, message.next + static_cast<std::size_t>(maxItems - done));
        QStringList chunk;
        std::size_t end = message.next;
        while (end < limit && message.items[end].command == command) {
            const Item& item = message.items[end];
            chunk.append(message.text.mid(item.start, item.length));
            ++end;
        }
        const int taken = static_cast<int>(end - message.next);
        // Place and counters are brought up to date before process(), which may lead back into
        // processString() and must find them right.
        message.next = end;
        m_backlogItems -= taken;
        done += taken;
        m_commands.at(command)->process(chunk);
    }
    // A limit can stop the loop just after a message's last item. Dropping the spent message now
    // lets the empty check below stop the timer and emit drained() without another turn.
    while (!m_backlog.empty() && m_backlog.front().next >= m_backlog.front().items.size())
        m_backlog.pop_front();
    m_working = false;
    if (m_backlog.empty()) {
        m_slice.stop();
        if (done > 0)
            emit drained();
    }
}

void TciParser::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_slice.timerId()) {
        TciParserAbstract::timerEvent(event);
        return;
    }
    work(SliceItems, SliceMs);
}

void TciParser::attach(TciParserCommandAbsract* command)
{
    if (!command || m_commands.contains(command))
        return;
    m_commands.append(command);
    connect(command, &TciParserCommandAbsract::message, this, &TciParserAbstract::message);
}

void TciParser::learnWords()
{
    // Asked when the first message comes: a command attaches itself while
    // its base is being built, before it can tell its word.
    m_words.clear();
    for (int i = 0; i < m_commands.size(); ++i) {
        // route() compares with lowered text, so a word containing a capital would never match.
        const QString word = m_commands.at(i)->word();
        if (word.isEmpty())
            continue;
        const auto at = std::lower_bound(m_words.begin(), m_words.end(), word,
                                         [](const std::pair<QString, int>& entry, const QString& w) {
                                             return entry.first < w;
                                         });
        // The first command of a word takes its items.
        if (at == m_words.end() || at->first != word)
            m_words.insert(at, std::make_pair(word, i));
    }
    // Counts commands, not words, so a command with an empty word does not cause relearning on
    // every message.
    m_wordsLearnt = m_commands.size();
}

void TciParser::sendStatus()
{
    for (TciParserCommandAbsract* command : qAsConst(m_commands))
        command->status();
}

int TciParser::commandCount() const
{
    return m_commands.size();
}

int TciParser::backlogItems() const
{
    return m_backlogItems;
}

void TciParser::handOnPending(const QStringList& words)
{
    std::vector<TciPendingValue> pending;
    for (TciParserCommandAbsract* command : qAsConst(m_commands)) {
        if (words.contains(command->word()))
            command->collectPending(pending);
    }
    // Each table reports only its own cells; the sort merges them. Orders 3 and 7 from one table
    // and 5 from another are flushed as 3, 5, 7.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const TciPendingValue& a, const TciPendingValue& b) { return a.order < b.order; });
    for (const TciPendingValue& value : pending)
        value.table->flush(value.trx, value.channel);
}

void TciParser::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // Comes before the collecting, because the items worked here can still put values into cells.
    work(-1, -1);
    std::vector<TciPendingValue> pending;
    for (TciParserCommandAbsract* command : qAsConst(m_commands))
        command->collectPending(pending);
    std::stable_sort(pending.begin(), pending.end(),
                     [](const TciPendingValue& a, const TciPendingValue& b) { return a.order < b.order; });
    for (const TciPendingValue& value : pending)
        value.table->flush(value.trx, value.channel);
}

} // namespace Kestrova
