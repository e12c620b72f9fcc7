#pragma once

#include "TciParserAbstract.h"

#include <QBasicTimer>
#include <QList>
#include <QString>

#include <deque>
#include <vector>

namespace Kestrova {

// The parser of one connection: lower-cases each received text message,
// cuts it at ';' into items (empty items dropped, nothing trimmed) and hands
// each item to the command whose word is the item's first ':' part; the
// commands act in attach order, which is the order of the command table, and
// each takes its items in text order. Items of no command's word are dropped
// without an answer.
//
// Cutting and routing a message is one pass over its text, and the routed
// items wait as places in the lowered text, so one message of MaxMessageBytes
// costs time and memory in proportion to its size. A message of at most
// SliceItems routed items that finds nothing waiting is worked at once;
// anything longer is worked a slice at a time (at most SliceItems items or
// SliceMs), one slice per turn of the event loop, so that the other
// connections on the same thread are served in between. Messages are worked
// in the order they came. While more than MaxBacklogItems items wait, a new
// message first works the backlog down at once: a client that sends faster
// than its items can be worked waits for them, and the backlog stays bounded.
class TciParser : public TciParserAbstract
{
    Q_OBJECT
public:
    static constexpr int SliceItems = 2048;
    static constexpr int SliceMs = 10;
    static constexpr int MaxBacklogItems = 1 << 20;

    explicit TciParser(QObject* parent = nullptr);
    ~TciParser() override;

    void processString(const QString& text) override;
    // Ignores null and a command already attached; forwards its messages.
    // The command's word() routes its items to it (to the first command
    // attached of those with the same word).
    void attach(TciParserCommandAbsract* command) override;
    void handOnPending(const QStringList& words) override;
    // Every command's status() in attach order: the status dump.
    void sendStatus();

    int commandCount() const;
    // Routed items still to be worked.
    int backlogItems() const;

    // The connection goes: works what waits to its end, then hands on the
    // values the commands' cells still hold, in the order they were put.
    // Messages that come after are ignored.
    void finish();

signals:
    // The last waiting item was worked.
    void drained();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // An item's place in its message's text and the command it goes to.
    struct Item {
        int command;
        int start;
        int length;
    };
    // A message cut into routed items, grouped by command in attach order,
    // in text order within each command.
    struct Message {
        QString text;
        std::vector<Item> items;
        std::size_t next = 0;
    };

    void learnWords();
    Message cut(const QString& text) const;
    // The command index of the word at text[start, start + length), -1 for none.
    int route(const QChar* word, int length) const;
    // Works at most maxItems waiting items, for at most maxMs (-1: no limit).
    void work(int maxItems, int maxMs);

    QList<TciParserCommandAbsract*> m_commands;
    // The words of the commands, sorted, with the command's index.
    std::vector<std::pair<QString, int>> m_words;
    int m_wordsLearnt = 0;
    std::deque<Message> m_backlog;
    int m_backlogItems = 0;
    QBasicTimer m_slice;
    bool m_working = false;
    bool m_finished = false;
};

} // namespace Kestrova
