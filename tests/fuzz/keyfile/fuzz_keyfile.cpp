// The firmware key file's parser on arbitrary text. A text it accepts gives
// 44 words that read back the same from their plain form and make a cipher
// whose decryption inverts its encryption; a text it refuses has a reason.
#include "Control/Updater2/Rc6.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(Rc6::maxKeyFileBytes))
        return 0; // the file reader refuses it before parsing
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QString error;
    const std::optional<Rc6::RoundKeys> keys = Rc6::parseKeyText(text, &error);
    if (!keys) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }

    QByteArray plain;
    for (quint32 word : *keys)
        plain += "0x" + QByteArray::number(word, 16).rightJustified(8, '0') + '\n';
    const std::optional<Rc6::RoundKeys> again = Rc6::parseKeyText(plain);
    if (!again || *again != *keys)
        std::abort();

    const Rc6 rc6(*keys);
    const quint32 block[4] = {0x03020100u, 0x07060504u, 0x0b0a0908u, 0x0f0e0d0cu};
    quint32 encrypted[4];
    quint32 decrypted[4];
    rc6.Rc6BlockEncrypt(block, encrypted);
    rc6.Rc6BlockDecrypt(encrypted, decrypted);
    for (int i = 0; i < 4; ++i)
        if (decrypted[i] != block[i])
            std::abort();
    return 0;
}
