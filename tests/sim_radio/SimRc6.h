#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <QString>

#include <array>
#include <optional>

// The simulated boot loader's own RC6-32/20 (written separately from the
// plug-in's cipher, so the two check each other): the key schedule of the
// published cipher and block decryption.
namespace simrc6 {

using RoundKeys = std::array<quint32, 44>;

// The 44 round-key words of a user key of 0 to 255 bytes.
RoundKeys expandKey(const QByteArray& userKey);

// Decrypts every whole 16-byte block of `data` in place.
void decrypt(const RoundKeys& s, unsigned char* data, int byteCount);
// Encrypts one 16-byte block in place (for the published test vectors).
void encryptBlock(const RoundKeys& s, unsigned char* block);

// Reads a key file of 44 hexadecimal words ("#" starts a comment).
std::optional<RoundKeys> readKeyFile(const QString& path);

// 44 words as key-file text: one "0x%08x" word per line.
QByteArray keyFileText(const RoundKeys& s);

} // namespace simrc6
