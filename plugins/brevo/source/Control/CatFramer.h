#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Cuts the byte stream of a CAT port into commands. A command ends at ";";
// a single character after the last ";" waits for the next read (it may be
// the first letter of a command cut in two), while two or more characters
// after it are taken as a command of their own. Bytes wait in the buffer
// until a ";" arrives, but never more than kMaxPending of them: a peer that
// sends no ";" at all cannot make the buffer grow without end.
//
// Not thread-safe; the owner serialises (the channel's CAT thread, or the
// fuzz target).
class CatFramer
{
public:
    // Bytes kept while no ";" has arrived; older bytes are dropped.
    static constexpr int kMaxPending = 4096;

    // Appends one read. True when the buffer now holds a ";", i.e. when
    // takeCommands() has a batch to give.
    bool append(const QByteArray& bytes);
    // The batch of commands of the buffer (see above); empties the buffer.
    QStringList takeCommands();
    // Splits `bytes` (up to the first NUL byte) together with the carry-over
    // text into commands and leaves a single trailing character as the new
    // carry-over text.
    static QStringList commandToList(const QByteArray& bytes, QString& carry);
    // The two letters of a command packed into a code, first letter in the
    // low byte; 0 unless the text has exactly two characters.
    static quint16 StringToCmd(const QString& letters);
    // The command's letters "A" to "Z", everything else removed.
    static QString lettersOf(const QString& command);
    // The command's digits, "+" and "-", everything else removed.
    static QString parameterOf(const QString& command);

    // Drops the byte buffer (a new port session); the carry-over text stays.
    void resetBuffer() { m_buffer.clear(); }
    int pendingBytes() const { return m_buffer.size(); }
    const QString& carry() const { return m_carry; }

private:
    QByteArray m_buffer;
    QString m_carry;
};
