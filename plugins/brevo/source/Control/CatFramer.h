#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Cuts the byte stream of a CAT port into commands, whatever the pieces the
// port hands over: only ";" ends a command, and an unfinished command waits
// for the rest of it across reads.
//
// A command is two letters "A" to "Z" and a parameter of digits, "+" and "-",
// with nothing else inside. Bytes that no command holds (NUL, control
// characters, blanks, CR and LF, bytes from 0x7f up) are noise: between
// commands they are dropped, inside a command they make it malformed, and a
// malformed command is refused as a whole (split() says false), never taken
// apart into the letters it holds. A printable character that cannot be part
// of a command ("fa;", "<b>;") starts a malformed command, so that a peer that
// speaks something else is told.
//
// Bounds: an unfinished command keeps at most kMaxPending bytes. Beyond that
// its start is lost; the framer keeps the newest kMaxPending bytes (so that
// the flood stays bounded) and, at the next ";", refuses the piece as a whole,
// whatever it ends with: a command only ever starts after a ";" (or at the
// start of a session), so how long the garbage in front of it was never
// decides whether it acts. A command that waited longer than
// kMaxWaitMs for its ";" is dropped when the next read comes (a peer that
// stopped halfway and started anew later), far longer than any gap between
// the pieces of a serial adapter.
//
// Not thread-safe; the owner serialises (the channel's CAT thread, the tests,
// the fuzz target).
class CatFramer
{
public:
    // What a piece cut at the bound is handed on as: a malformed command.
    static constexpr char kCutPiece = '\0';
    // Bytes an unfinished command keeps.
    static constexpr int kMaxPending = 4096;
    // How long an unfinished command waits for the rest of it.
    static constexpr qint64 kMaxWaitMs = 10000;

    // Appends one read that arrived at `nowMs` (any monotonic clock in ms)
    // and returns the commands it completed, in order, without their ";".
    QList<QByteArray> append(const QByteArray& bytes, qint64 nowMs);
    // The code and parameter of a command: false for a malformed one.
    static bool split(const QByteArray& command, quint16* code, QString* parameter);
    // The two letters of a command packed into a code, first letter in the
    // low byte; 0 unless the text has exactly two characters.
    static quint16 StringToCmd(const QString& letters);

    // Drops the unfinished command (a new port session).
    void reset();
    int pendingBytes() const { return m_piece.size(); }

private:
    QByteArray m_piece;       // the unfinished command since its first byte
    bool m_truncated = false; // its start was dropped at the bound
    qint64 m_pieceSince = 0;  // when its first byte came
};
