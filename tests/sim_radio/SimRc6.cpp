/*
 * Implements the cipher in both directions and the text form of its round keys. expandKey() turns
 * a user key into the 44 words that encryptBlock() and decrypt() take, and readKeyFile() gets the
 * same words from text such as keyFileText() writes. Blocks are handled independently of one
 * another, with no chaining, and nothing is kept between calls.
 */
#include "SimRc6.h"

#include <QFile>

#include <algorithm>

namespace simrc6 {
namespace {

constexpr quint32 P32 = 0xB7E15163u;
constexpr quint32 Q32 = 0x9E3779B9u;

quint32 rol(quint32 v, quint32 s)
{
    // A count of 0 is returned unshifted, because shifting a 32-bit value by 32 is undefined.
    s &= 31u;
    return s == 0 ? v : (v << s) | (v >> (32 - s));
}

quint32 ror(quint32 v, quint32 s)
{
    s &= 31u;
    return s == 0 ? v : (v >> s) | (v << (32 - s));
}

quint32 load(const unsigned char* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

void store(unsigned char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

RoundKeys expandKey(const QByteArray& userKey)
{
    const int b = userKey.size();
    // An empty key still counts as one zero word, so the modulo by c below stays valid.
    const int c = b == 0 ? 1 : (b + 3) / 4;
    std::array<quint32, 64> L{};
    // Going from the last byte to the first packs the words little-endian: bytes 01 02 03 04 give
    // L[0] = 0x04030201.
    for (int i = b - 1; i >= 0; --i)
        L[i / 4] = (L[i / 4] << 8) + static_cast<unsigned char>(userKey.at(i));
    RoundKeys S{};
    S[0] = P32;
    for (int i = 1; i < 44; ++i)
        S[i] = S[i - 1] + Q32;
    quint32 A = 0, B = 0;
    int i = 0, j = 0;
    const int v = 3 * std::max(c, 44);
    for (int k = 0; k < v; ++k) {
        A = S[i] = rol(S[i] + A + B, 3);
        B = L[j] = rol(L[j] + A + B, A + B);
        i = (i + 1) % 44;
        j = (j + 1) % c;
    }
    return S;
}

void encryptBlock(const RoundKeys& S, unsigned char* block)
{
    quint32 A = load(block), B = load(block + 4), C = load(block + 8), D = load(block + 12);
    B += S[0];
    D += S[1];
    for (int i = 1; i <= 20; ++i) {
        const quint32 t = rol(B * (2 * B + 1), 5);
        const quint32 u = rol(D * (2 * D + 1), 5);
        A = rol(A ^ t, u) + S[2 * i];
        C = rol(C ^ u, t) + S[2 * i + 1];
        const quint32 tmp = A;
        A = B;
        B = C;
        C = D;
        D = tmp;
    }
    A += S[42];
    C += S[43];
    store(block, A);
    store(block + 4, B);
    store(block + 8, C);
    store(block + 12, D);
}

void decrypt(const RoundKeys& S, unsigned char* data, int byteCount)
{
    // A tail shorter than 16 bytes is left as it is: of 40 bytes, 32 are decrypted.
    for (int pos = 0; pos + 16 <= byteCount; pos += 16) {
        unsigned char* blk = data + pos;
        quint32 A = load(blk), B = load(blk + 4), C = load(blk + 8), D = load(blk + 12);
        // Undoes encryptBlock() from its end: the final additions first, then the rounds from 20
        // down to 1, each rotating the words back before t and u are recomputed.
        C -= S[43];
        A -= S[42];
        for (int i = 20; i >= 1; --i) {
            const quint32 tmp = D;
            D = C;
            C = B;
            B = A;
            A = tmp;
            const quint32 u = rol(D * (2 * D + 1), 5);
            const quint32 t = rol(B * (2 * B + 1), 5);
            C = ror(C - S[2 * i + 1], t) ^ u;
            A = ror(A - S[2 * i], u) ^ t;
        }
        D -= S[1];
        B -= S[0];
        store(blk, A);
        store(blk + 4, B);
        store(blk + 8, C);
        store(blk + 12, D);
    }
}

std::optional<RoundKeys> readKeyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    RoundKeys keys{};
    int n = 0;
    for (QByteArray line : file.readAll().split('\n')) {
        const int hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        for (const QByteArray& token : line.replace(',', ' ').simplified().split(' ')) {
            if (token.isEmpty())
                continue;
            bool ok = false;
            const quint32 word = token.toUInt(&ok, 16);
            // One unreadable token or a 45th word rejects the whole file; base 16 accepts words
            // with or without "0x".
            if (!ok || n >= 44)
                return std::nullopt;
            keys[static_cast<size_t>(n++)] = word;
        }
    }
    if (n != 44)
        return std::nullopt;
    return keys;
}

QByteArray keyFileText(const RoundKeys& s)
{
    QByteArray text = "# RC6-32/20 round keys S[0] to S[43]\n";
    for (quint32 w : s)
        text += "0x" + QByteArray::number(w, 16).rightJustified(8, '0') + "\n";
    return text;
}

} // namespace simrc6
