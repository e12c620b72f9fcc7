/*
 * Links a command to its parser on construction, cuts items into arguments for it and gathers the
 * values its cell tables still hold.
 */
#include "TciParserCommandAbsract.h"

#include "TciCellTable.h"
#include "TciParserAbstract.h"

#include <QVector>

namespace Kestrova {

TciParserCommandAbsract::TciParserCommandAbsract(TciParserAbstract& parser, TciTrxState& state, QObject* parent)
    : QObject(parent)
    , m_parser(parser)
    , m_state(state)
{
    parser.attach(this);
}

bool TciParserCommandAbsract::split(const QString& item, const QString& word, int minParts, int maxParts,
                                    QStringList* args)
{
    if (!item.contains(word))
        return false;
    // With word "w", "w:0,5" gives "0" and "5". If minParts allows a lone "w", the last part is
    // the word itself and comes back as the argument.
    const QVector<QStringRef> parts = item.splitRef(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() < minParts || parts.size() > maxParts || parts.first() != word)
        return false;
    *args = parts.last().toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    return true;
}

void TciParserCommandAbsract::collectPending(std::vector<TciPendingValue>& out) const
{
    for (const TciCellTable* table : m_cellTables)
        table->collectPending(out);
}

} // namespace Kestrova
