#include "TciParser.h"

#include "TciParserCommandAbsract.h"

namespace Kestrova {

TciParser::TciParser(QObject* parent)
    : TciParserAbstract(parent)
{
}

void TciParser::processString(const QString& text)
{
    if (text.isEmpty())
        return;
    QStringList items = text.toLower().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (TciParserCommandAbsract* command : qAsConst(m_commands)) {
        if (items.isEmpty())
            break;
        command->process(items);
    }
}

void TciParser::attach(TciParserCommandAbsract* command)
{
    if (!command || m_commands.contains(command))
        return;
    m_commands.append(command);
    connect(command, &TciParserCommandAbsract::message, this, &TciParserAbstract::message);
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

} // namespace Kestrova
