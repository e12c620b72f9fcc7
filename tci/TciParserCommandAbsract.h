#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace Kestrova {

class TciCellTable;
class TciParserAbstract;
class TciTrxState;
struct TciPendingValue;

// Hands every item of list to take, in order, and removes those it took
// (take returns true for them), in one pass over the list. Returns whether
// one was taken.
template <typename Take>
bool takeEachItem(QStringList& list, Take take)
{
    bool taken = false;
    QStringList kept;
    for (const QString& item : qAsConst(list)) {
        if (take(item))
            taken = true;
        else
            kept.append(item);
    }
    if (taken)
        list.swap(kept);
    return taken;
}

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
    // The word of the items this command takes (the first ':' part of the
    // item); empty for a command that takes none. The parser hands the
    // command only items of its word.
    virtual QString word() const { return QString(); }
    // The connection goes: adds the values this command's cells still hold
    // to out, to be handed on before the command goes.
    virtual void collectPending(std::vector<TciPendingValue>& out) const;

signals:
    void message(const QString& string);

protected:
    // The arguments of an item that belongs to `word`: the item split at ':'
    // (empty parts dropped) into minParts..maxParts parts whose first is the
    // word; the arguments are the last part split at ',' (empty parts
    // dropped). False when the item is not this command's.
    static bool split(const QString& item, const QString& word, int minParts, int maxParts,
                      QStringList* args);
    // Every item that belongs to word is handed to handle with its
    // arguments and removed, in one pass. Returns whether one was.
    template <typename Handle>
    bool takeItems(QStringList& list, const QString& word, int minParts, int maxParts, Handle handle)
    {
        return takeEachItem(list, [&](const QString& item) {
            QStringList args;
            if (!split(item, word, minParts, maxParts, &args))
                return false;
            handle(args);
            return true;
        });
    }
    // Takes every item equal to word; handle() runs once for each.
    template <typename Handle>
    bool takeWord(QStringList& list, const QString& word, Handle handle)
    {
        return takeEachItem(list, [&](const QString& item) {
            if (item != word)
                return false;
            handle();
            return true;
        });
    }

    TciParserAbstract& m_parser;
    TciTrxState& m_state;

private:
    friend class TciCellTable;
    // The cell tables of this command's setters (they enter and leave the
    // list themselves).
    std::vector<TciCellTable*> m_cellTables;
};

} // namespace Kestrova
