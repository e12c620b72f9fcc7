/*
 * Encrypts and decrypts buffers with RC6 and reads the expanded key from text. The buffer methods
 * pass through eachBlock, which converts bytes to little-endian words and hands each block to the
 * encrypt or decrypt method. Those read only the stored round keys, so setRoundKeys has to come
 * first; without it the words are all zero and hasRoundKeys returns false. readKeyFile fetches a
 * bounded file and leaves its checking to parseKeyText, which returns either all 44 words or none.
 */
#include "Control/Updater2/Rc6.h"

#include "BoundedFile.h"

#include <QList>
#include <QtEndian>

#include <cctype>
#include <cstring>

namespace {

constexpr int rounds = 20;

// The cipher passes whole words as rotation amounts, of which only the low five bits count: 33
// rotates by 1. Zero is handled apart because shifting a 32-bit value by 32 is undefined.
inline quint32 rotl(quint32 x, quint32 n)
{
    n &= 31u;
    return n ? (x << n) | (x >> (32u - n)) : x;
}

inline quint32 rotr(quint32 x, quint32 n)
{
    n &= 31u;
    return n ? (x >> n) | (x << (32u - n)) : x;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

Rc6::Rc6(const RoundKeys& keys)
{
    setRoundKeys(keys);
}

void Rc6::setRoundKeys(const RoundKeys& keys)
{
    m_s = keys;
    m_hasKeys = true;
}

bool Rc6::hasRoundKeys() const
{
    return m_hasKeys;
}

// Uses each round key once: words 0 and 1 before the rounds, 2 to 41 in pairs during them, 42 and
// 43 after them.
void Rc6::Rc6BlockEncrypt(const quint32 in[4], quint32 out[4]) const
{
    quint32 a = in[0];
    quint32 b = in[1] + m_s[0];
    quint32 c = in[2];
    quint32 d = in[3] + m_s[1];
    for (int i = 1; i <= rounds; ++i) {
        // The product is meant to wrap modulo 2^32, which unsigned arithmetic guarantees. For b =
        // 1 it is 3, and rotating by 5 gives 96.
        const quint32 t = rotl(b * (2u * b + 1u), 5);
        const quint32 u = rotl(d * (2u * d + 1u), 5);
        a = rotl(a ^ t, u) + m_s[2 * i];
        c = rotl(c ^ u, t) + m_s[2 * i + 1];
        // The four words move one place round, so the pair just changed drives the next round.
        const quint32 first = a;
        a = b;
        b = c;
        c = d;
        d = first;
    }
    out[0] = a + m_s[2 * rounds + 2];
    out[1] = b;
    out[2] = c + m_s[2 * rounds + 3];
    out[3] = d;
}

// Runs the encryption backwards, last keys first. A round changes only a and c, so t and u can be
// computed again from the untouched b and d.
void Rc6::Rc6BlockDecrypt(const quint32 in[4], quint32 out[4]) const
{
    quint32 a = in[0] - m_s[2 * rounds + 2];
    quint32 b = in[1];
    quint32 c = in[2] - m_s[2 * rounds + 3];
    quint32 d = in[3];
    for (int i = rounds; i >= 1; --i) {
        // The move of the words was the last step of the round and must be undone first; otherwise
        // t and u would come from the wrong words.
        const quint32 last = d;
        d = c;
        c = b;
        b = a;
        a = last;
        const quint32 u = rotl(d * (2u * d + 1u), 5);
        const quint32 t = rotl(b * (2u * b + 1u), 5);
        c = rotr(c - m_s[2 * i + 1], t) ^ u;
        a = rotr(a - m_s[2 * i], u) ^ t;
    }
    out[0] = a;
    out[1] = b - m_s[0];
    out[2] = c;
    out[3] = d - m_s[1];
}

namespace {

template <typename Fn>
void eachBlock(unsigned char* out, const unsigned char* in, unsigned int byteCount, Fn&& fn)
{
    // For 40 bytes this is 32: two blocks go through the cipher and 8 bytes are left for the copy
    // at the end.
    const unsigned int whole = byteCount - byteCount % Rc6::blockBytes;
    for (unsigned int pos = 0; pos < whole; pos += Rc6::blockBytes) {
        // Each block is read into locals before its result is written, which is what allows out
        // and in to be the same buffer.
        quint32 words[4];
        quint32 result[4];
        for (int w = 0; w < 4; ++w)
            words[w] = qFromLittleEndian<quint32>(in + pos + 4 * w);
        fn(words, result);
        for (int w = 0; w < 4; ++w)
            qToLittleEndian<quint32>(result[w], out + pos + 4 * w);
    }
    if (out != in && byteCount > whole)
        std::memmove(out + whole, in + whole, byteCount - whole);
}

} // namespace

void Rc6::Rc6BufferEncrypt(unsigned char* out, const unsigned char* in, unsigned int byteCount) const
{
    eachBlock(out, in, byteCount, [this](const quint32* w, quint32* r) { Rc6BlockEncrypt(w, r); });
}

void Rc6::Rc6BufferDecrypt(unsigned char* out, const unsigned char* in, unsigned int byteCount) const
{
    eachBlock(out, in, byteCount, [this](const quint32* w, quint32* r) { Rc6BlockDecrypt(w, r); });
}

std::optional<Rc6::RoundKeys> Rc6::parseKeyText(const QByteArray& text, QString* error)
{
    RoundKeys keys{};
    int count = 0;
    const QList<QByteArray> lines = text.split('\n');
    for (int lineNo = 0; lineNo < lines.size(); ++lineNo) {
        QByteArray line = lines.at(lineNo);
        const int hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        line.replace(',', ' ');
        // simplified() also removes the carriage return of Windows line ends. A blank line still
        // yields one empty token, skipped below.
        const QList<QByteArray> tokens = line.simplified().split(' ');
        for (const QByteArray& raw : tokens) {
            if (raw.isEmpty())
                continue;
            QByteArray token = raw;
            if (token.startsWith("0x") || token.startsWith("0X"))
                token = token.mid(2);
            // At most eight digits fit 32 bits, so the conversion below cannot overflow. A bare
            // "0x" is empty by now and refused.
            bool ok = !token.isEmpty() && token.size() <= 8;
            // The cast matters: std::isxdigit is undefined for negative values, which a char above
            // 0x7F may have.
            for (char ch : token)
                ok = ok && std::isxdigit(static_cast<unsigned char>(ch));
            if (!ok) {
                setError(error, QStringLiteral("line %1: \"%2\" is not a 32-bit hexadecimal word")
                                    .arg(lineNo + 1).arg(QString::fromLatin1(raw.left(40))));
                return std::nullopt;
            }
            // Tested before storing, so a 45th word is refused instead of written past the array.
            if (count == roundKeyWords) {
                setError(error, QStringLiteral("more than %1 words").arg(roundKeyWords));
                return std::nullopt;
            }
            keys[static_cast<size_t>(count++)] = token.toUInt(nullptr, 16);
        }
    }
    if (count != roundKeyWords) {
        setError(error, QStringLiteral("%1 words instead of %2").arg(count).arg(roundKeyWords));
        return std::nullopt;
    }
    return keys;
}

std::optional<Rc6::RoundKeys> Rc6::readKeyFile(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        setError(error, QStringLiteral("No key file is set (setting FirmwareUpdater/keyFile)."));
        return std::nullopt;
    }
    const std::optional<QByteArray> text = BoundedFile::read(path, maxKeyFileBytes, error);
    if (!text)
        return std::nullopt;
    // Collected apart from error so that it can be set into a full sentence with the path, such
    // as: "k.txt" is not a key file: 43 words instead of 44.
    QString parseError;
    std::optional<RoundKeys> keys = parseKeyText(*text, &parseError);
    if (!keys)
        setError(error, QStringLiteral("\"%1\" is not a key file: %2.").arg(path, parseError));
    return keys;
}
