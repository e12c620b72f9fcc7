#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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
    // Hands on now, in the order they were put, the values that the cells
    // of the commands of these words still hold: for a command that acts at
    // once on what they set. Nothing by default.
    virtual void handOnPending(const QStringList& words) { Q_UNUSED(words) }

signals:
    void message(const QString& string);
};

} // namespace Kestrova
