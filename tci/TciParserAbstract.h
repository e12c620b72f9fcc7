#pragma once

#include <QObject>
#include <QString>

namespace Kestrova {

class TciParserCommandAbsract;

// The text side of one TCI connection: takes the connection's received text
// messages and sends, through message(), every report, answer and
// notification of its commands, one text message each.
class TciParserAbstract : public QObject
{
    Q_OBJECT
public:
    explicit TciParserAbstract(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    virtual void processString(const QString& text) = 0;
    virtual void attach(TciParserCommandAbsract* command) = 0;

signals:
    void message(const QString& string);
};

} // namespace Kestrova
