#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace Kestrova {

class TciParserAbstract;
class TciTrxState;

// One TCI command of a connection. It takes the items of a received message
// that carry its word (process), reports its share of the radio state for the
// status dump (status) and sends its answers and notifications through
// message(). Commands attach themselves to the parser when they are built.
class TciParserCommandAbsract : public QObject
{
    Q_OBJECT
public:
    TciParserCommandAbsract(TciParserAbstract& parser, TciTrxState& state, QObject* parent = nullptr);

    // Offered the items no earlier command took; removes those it takes and
    // returns whether it took any.
    virtual bool process(QStringList& list) = 0;
    // The full report; nothing by default.
    virtual void status() {}

signals:
    void message(const QString& string);

protected:
    // The arguments of an item that belongs to `word`: the item split at ':'
    // (empty parts dropped) into minParts..maxParts parts whose first is the
    // word; the arguments are the last part split at ',' (empty parts
    // dropped). False when the item is not this command's.
    static bool split(const QString& item, const QString& word, int minParts, int maxParts,
                      QStringList* args);
    // Walks over a copy of list; every item that belongs to word is handed
    // to handle with its arguments and removed. Returns whether one was.
    template <typename Handle>
    bool takeItems(QStringList& list, const QString& word, int minParts, int maxParts, Handle handle)
    {
        bool taken = false;
        const QStringList items = list;
        for (const QString& item : items) {
            QStringList args;
            if (!split(item, word, minParts, maxParts, &args))
                continue;
            list.removeOne(item);
            taken = true;
            handle(args);
        }
        return taken;
    }
    // Takes every item equal to word; handle() runs once for each.
    template <typename Handle>
    bool takeWord(QStringList& list, const QString& word, Handle handle)
    {
        bool taken = false;
        const QStringList items = list;
        for (const QString& item : items) {
            if (item != word)
                continue;
            list.removeOne(item);
            taken = true;
            handle();
        }
        return taken;
    }

    TciParserAbstract& m_parser;
    TciTrxState& m_state;
};

} // namespace Kestrova
