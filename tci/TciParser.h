#pragma once

#include "TciParserAbstract.h"

#include <QList>

namespace Kestrova {

// The parser of one connection: lower-cases each received text message,
// cuts it at ';' into items (empty items dropped, nothing trimmed) and offers
// the items to the commands in attach order, which is the order of the
// command table; items no command takes are dropped without an answer.
class TciParser : public TciParserAbstract
{
    Q_OBJECT
public:
    explicit TciParser(QObject* parent = nullptr);

    void processString(const QString& text) override;
    // Ignores null and a command already attached; forwards its messages.
    void attach(TciParserCommandAbsract* command) override;
    // Every command's status() in attach order: the status dump.
    void sendStatus();

    int commandCount() const;

private:
    QList<TciParserCommandAbsract*> m_commands;
};

} // namespace Kestrova
