#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The RC6 block cipher in its RC6-32/20 form: 32-bit words, 20 rounds,
// 16-byte blocks read as four little-endian words. The firmware image is
// encrypted with it block by block (electronic codebook, no chaining). The
// expanded key, the 44 round-key words S[0] to S[43], must equal those with
// which the transceiver's boot loader decrypts; it is not part of the
// program but read from a key file (readKeyFile), and the key schedule is
// never run here.
class Rc6
{
public:
    static constexpr int roundKeyWords = 44;
    static constexpr int blockBytes = 16;
    // A key file is about 500 bytes; anything beyond this is not one.
    static constexpr qint64 maxKeyFileBytes = 64 * 1024;
    using RoundKeys = std::array<quint32, roundKeyWords>;

    Rc6() = default;
    explicit Rc6(const RoundKeys& keys);

    void setRoundKeys(const RoundKeys& keys);
    bool hasRoundKeys() const;

    // One block of four words.
    void Rc6BlockEncrypt(const quint32 in[4], quint32 out[4]) const;
    void Rc6BlockDecrypt(const quint32 in[4], quint32 out[4]) const;
    // Every whole 16-byte block of `in` on its own; bytes after the last
    // whole block are copied unchanged. `out` may equal `in`.
    void Rc6BufferEncrypt(unsigned char* out, const unsigned char* in, unsigned int byteCount) const;
    void Rc6BufferDecrypt(unsigned char* out, const unsigned char* in, unsigned int byteCount) const;

    // Reads a key file: exactly 44 hexadecimal 32-bit words (an optional
    // "0x" prefix each), S[0] first, separated by white space or commas;
    // "#" starts a comment that runs to the end of its line. Only a regular
    // file of at most maxKeyFileBytes is read (see BoundedFile). Anything
    // else, or a missing or unreadable file, gives no keys and the reason,
    // a sentence for the user, in `error`.
    static std::optional<RoundKeys> readKeyFile(const QString& path, QString* error = nullptr);
    // The same for the file's text.
    static std::optional<RoundKeys> parseKeyText(const QByteArray& text, QString* error = nullptr);

private:
    RoundKeys m_s{};
    bool m_hasKeys = false;
};
