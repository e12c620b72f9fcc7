#include "CatFramer.h"

bool CatFramer::append(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    if (m_buffer.contains(';'))
        return true;
    if (m_buffer.size() > kMaxPending)
        m_buffer.remove(0, m_buffer.size() - kMaxPending);
    return false;
}

QStringList CatFramer::takeCommands()
{
    const QStringList commands = commandToList(m_buffer, m_carry);
    m_buffer.clear();
    return commands;
}

QStringList CatFramer::commandToList(const QByteArray& bytes, QString& carry)
{
    if (bytes.isEmpty())
        return {};
    const int nul = bytes.indexOf('\0');
    QString text = carry + QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
    carry.clear();
    QStringList list = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!list.isEmpty() && list.last().size() <= 1) {
        const QString last = list.takeLast();
        for (const QChar c : last) {
            const ushort u = c.unicode();
            if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '+' || u == '-')
                carry.append(c);
        }
    }
    return list;
}

quint16 CatFramer::StringToCmd(const QString& letters)
{
    if (letters.size() != 2)
        return 0;
    const ushort a = letters.at(0).unicode();
    const ushort b = letters.at(1).unicode();
    return quint16((a < 256 ? a : 0) | ((b < 256 ? b : 0) << 8));
}

QString CatFramer::lettersOf(const QString& command)
{
    QString out;
    out.reserve(command.size());
    for (const QChar c : command) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            out.append(c);
    }
    return out;
}

QString CatFramer::parameterOf(const QString& command)
{
    QString out;
    out.reserve(command.size());
    for (const QChar c : command) {
        const ushort u = c.unicode();
        if ((u >= '0' && u <= '9') || u == '+' || u == '-')
            out.append(c);
    }
    return out;
}
