#include "CatFramer.h"

namespace {

bool isLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

// Printable ASCII but the blank: the bytes a peer means. Everything else is
// noise, dropped between commands.
bool isPrintable(char c)
{
    return c > ' ' && c < 0x7f;
}

} // namespace

QList<QByteArray> CatFramer::append(const QByteArray& bytes, qint64 nowMs)
{
    QList<QByteArray> commands;
    if (!m_piece.isEmpty() && nowMs - m_pieceSince > kMaxWaitMs)
        reset();
    for (const char c : bytes) {
        if (c == ';') {
            if (m_truncated) {
                // The start is lost, so nothing of it can be trusted: the
                // whole piece is refused, however it ends. Only the bytes
                // after this ";" start a new command.
                commands.append(QByteArray(1, kCutPiece));
            } else if (!m_piece.isEmpty()) {
                commands.append(m_piece);
            }
            reset();
            continue;
        }
        if (m_piece.isEmpty()) {
            if (!isPrintable(c))
                continue; // noise between commands
            m_pieceSince = nowMs;
        }
        m_piece.append(c);
        // Cut back in steps, not per byte: a flood without ";" costs a copy
        // per kMaxPending bytes.
        if (m_piece.size() >= 2 * kMaxPending) {
            m_piece.remove(0, m_piece.size() - kMaxPending);
            m_truncated = true;
        }
    }
    if (m_piece.size() > kMaxPending) {
        m_piece.remove(0, m_piece.size() - kMaxPending);
        m_truncated = true;
    }
    return commands;
}

bool CatFramer::split(const QByteArray& command, quint16* code, QString* parameter)
{
    if (command.size() < 2 || !isLetter(command.at(0)) || !isLetter(command.at(1)))
        return false;
    for (int i = 2; i < command.size(); ++i) {
        const char c = command.at(i);
        if (!(c >= '0' && c <= '9') && c != '+' && c != '-')
            return false;
    }
    *code = quint16(quint8(command.at(0)) | (quint8(command.at(1)) << 8));
    *parameter = QString::fromLatin1(command.constData() + 2, command.size() - 2);
    return true;
}

quint16 CatFramer::StringToCmd(const QString& letters)
{
    if (letters.size() != 2)
        return 0;
    const ushort a = letters.at(0).unicode();
    const ushort b = letters.at(1).unicode();
    return quint16((a < 256 ? a : 0) | ((b < 256 ? b : 0) << 8));
}

void CatFramer::reset()
{
    m_piece.clear();
    m_truncated = false;
    m_pieceSince = 0;
}
