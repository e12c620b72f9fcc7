// The firmware image's checksum and cipher: our CRC-32 against zlib's, our
// RC6 against the cipher's published test vectors, the key-file reader and
// the framing of an image into the flash buffer.
#include "Control/Updater2/FirmwareUpdater.h"
#include "Control/Updater2/Rc6.h"
#include "Control/driver/Crc32.h"

#include "FileFaults.h"
#include "SimRc6.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <random>

class tst_Kalyx2LinkCrypto : public QObject
{
    Q_OBJECT
private slots:
    void crcMatchesZlib_data();
    void crcMatchesZlib();
    void crcKnownValue();
    void rc6PublishedVectors_data();
    void rc6PublishedVectors();
    void rc6DecryptInvertsEncrypt();
    void rc6BufferKeepsTail();
    void rc6AgreesWithSimulator();
    void keyText_data();
    void keyText();
    void keyFileMissing();
    void keyFileKinds_data();
    void keyFileKinds();
    void frameImage_data();
    void frameImage();
};

namespace {

// The reference the plug-in's Crc32 is held against, here and in frameImage. The 0L is zlib's
// starting value for a new checksum, so each call is independent of earlier ones.
quint32 zlibCrc(const QByteArray& data)
{
    return static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef*>(data.constData()),
                                      static_cast<uInt>(data.size())));
}

// The same n and seed give the same bytes on every platform, since the standard fixes the output
// of mt19937; a failing row can therefore be repeated. Each byte takes the low eight bits of one
// draw, and n = 0 gives an empty array.
QByteArray randomBytes(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(rng() & 0xFF);
    return out;
}

// The simulator and the plug-in each have a type for round keys, and this carries the words over
// in order. std::copy checks no bounds, so the two types must keep the same number of words.
Rc6::RoundKeys asRoundKeys(const simrc6::RoundKeys& s)
{
    Rc6::RoundKeys k{};
    std::copy(s.begin(), s.end(), k.begin());
    return k;
}

} // namespace

void tst_Kalyx2LinkCrypto::crcMatchesZlib_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray(1, '\xA5');
    QTest::newRow("ascii") << QByteArray("The quick brown fox jumps over the lazy dog");
    QTest::newRow("random 1023") << randomBytes(1023, 7);
    // The length is the span that frameImage checksums: the whole flash image without the four
    // bytes that hold the result.
    QTest::newRow("flash image less its crc") << randomBytes(FirmwareUpdater::imageBytes - 4, 11);
}

void tst_Kalyx2LinkCrypto::crcMatchesZlib()
{
    QFETCH(QByteArray, data);
    QCOMPARE(Crc32(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<unsigned>(data.size())),
             zlibCrc(data));
}

void tst_Kalyx2LinkCrypto::crcKnownValue()
{
    // The check value of CRC-32/ISO-HDLC.
    const QByteArray digits("123456789");
    // The length is given as 9 because the terminating zero that QByteArray keeps behind its data
    // must not be counted.
    QCOMPARE(Crc32(reinterpret_cast<const unsigned char*>(digits.constData()), 9u), 0xCBF43926u);
    // Two entries of the table itself, so that a damaged table can be told from an error in the
    // loop that uses it.
    QCOMPARE(CrcTable[1], 0x77073096u);
    QCOMPARE(CrcTable[255], 0x2D02EF8Du);
}

// Each key length comes twice. With a zero key and zero plaintext, a wrong byte order in loading
// them would not show, so the second row of each pair uses bytes that all have a distinct place.
void tst_Kalyx2LinkCrypto::rc6PublishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    const QByteArray zero16(16, '\0');
    const QByteArray pt = QByteArray::fromHex("02132435465768798a9bacbdcedfe0f1");
    QTest::newRow("128-bit zero key") << QByteArray(16, '\0') << zero16
                                      << QByteArray::fromHex("8fc3a53656b1f778c129df4e9848a41e");
    QTest::newRow("128-bit key") << QByteArray::fromHex("0123456789abcdef0112233445566778") << pt
                                 << QByteArray::fromHex("524e192f4715c6231f51f6367ea43f18");
    QTest::newRow("192-bit zero key") << QByteArray(24, '\0') << zero16
                                      << QByteArray::fromHex("6cd61bcb190b30384e8a3f168690ae82");
    QTest::newRow("192-bit key") << QByteArray::fromHex("0123456789abcdef0112233445566778899aabbccddeeff0") << pt
                                 << QByteArray::fromHex("688329d019e505041e52e92af95291d4");
    QTest::newRow("256-bit zero key") << QByteArray(32, '\0') << zero16
                                      << QByteArray::fromHex("8f5fbd0510d15fa893fa3fda6e857ec2");
    QTest::newRow("256-bit key")
        << QByteArray::fromHex("0123456789abcdef0112233445566778899aabbccddeeff01032547698badcfe") << pt
        << QByteArray::fromHex("c8241816f0d7e48920ad16a1674e5d48");
}

void tst_Kalyx2LinkCrypto::rc6PublishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    // Rc6 takes finished round keys, so the expansion of the user key comes from the simulator. A
    // failing row can thus mean a fault in that expansion as well as in the cipher rounds.
    const Rc6 rc6(asRoundKeys(simrc6::expandKey(key)));
    QByteArray out(16, '\0');
    rc6.Rc6BufferEncrypt(reinterpret_cast<unsigned char*>(out.data()),
                         reinterpret_cast<const unsigned char*>(plain.constData()), 16);
    QCOMPARE(out.toHex(), cipher.toHex());
    // Decrypts what was just produced. A failed QCOMPARE leaves the function, so at this point out
    // is known to equal the published ciphertext.
    QByteArray back(16, '\0');
    rc6.Rc6BufferDecrypt(reinterpret_cast<unsigned char*>(back.data()),
                         reinterpret_cast<const unsigned char*>(out.constData()), 16);
    QCOMPARE(back.toHex(), plain.toHex());
}

// Works on blocks of four 32-bit words directly, without the byte buffers of the other tests, so
// an error here lies in the rounds and not in loading or storing bytes.
void tst_Kalyx2LinkCrypto::rc6DecryptInvertsEncrypt()
{
    const Rc6 rc6(asRoundKeys(simrc6::expandKey("round trip")));
    std::mt19937 rng(42);
    for (int i = 0; i < 200; ++i) {
        // A braced list is evaluated from left to right, so the four draws keep their order and
        // the fixed seed gives the same 200 blocks in every run.
        quint32 in[4] = {quint32(rng()), quint32(rng()), quint32(rng()), quint32(rng())};
        quint32 enc[4];
        quint32 dec[4];
        rc6.Rc6BlockEncrypt(in, enc);
        rc6.Rc6BlockDecrypt(enc, dec);
        QVERIFY(std::equal(in, in + 4, dec));
        // Without this check, an encrypt and a decrypt that both merely copied their input would
        // pass.
        QVERIFY(!std::equal(in, in + 4, enc));
    }
}

void tst_Kalyx2LinkCrypto::rc6BufferKeepsTail()
{
    // 40 bytes: two whole blocks, each encrypted on its own (no chaining),
    // and eight bytes copied unchanged.
    const Rc6 rc6(asRoundKeys(simrc6::expandKey("tail")));
    QByteArray in = randomBytes(16, 3);
    in += in; // two equal blocks
    in += QByteArray("12345678");
    // Starts as zeros, so the tail compared below can be right only if those eight bytes were
    // really written.
    QByteArray out(in.size(), '\0');
    rc6.Rc6BufferEncrypt(reinterpret_cast<unsigned char*>(out.data()),
                         reinterpret_cast<const unsigned char*>(in.constData()), static_cast<unsigned>(in.size()));
    // Equal plaintext blocks give equal ciphertext only when neither the previous block nor the
    // position enters the encryption. The boot loader's side decrypts block by block too, so
    // chaining added here would break the match.
    QCOMPARE(out.mid(0, 16), out.mid(16, 16));
    QVERIFY(out.mid(0, 16) != in.mid(0, 16));
    QCOMPARE(out.mid(32), QByteArray("12345678"));
}

void tst_Kalyx2LinkCrypto::rc6AgreesWithSimulator()
{
    // The simulated boot loader decrypts with its own RC6: a 1024-byte block
    // encrypted by the plug-in comes back whole.
    const simrc6::RoundKeys s = simrc6::expandKey("shared");
    const Rc6 rc6(asRoundKeys(s));
    const QByteArray plain = randomBytes(1024, 9);
    QByteArray block(1024, '\0');
    rc6.Rc6BufferEncrypt(reinterpret_cast<unsigned char*>(block.data()),
                         reinterpret_cast<const unsigned char*>(plain.constData()), 1024);
    // Decrypts in place with the same round keys. 1024 bytes are 64 whole blocks, so no
    // unencrypted tail hides a mismatch.
    simrc6::decrypt(s, reinterpret_cast<unsigned char*>(block.data()), block.size());
    QCOMPARE(block, plain);
}

void tst_Kalyx2LinkCrypto::keyText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("last");
    // 44 words from 0x1000 up to 0x1000 + 43 = 0x102B, which are the first and last values the
    // valid row expects.
    QByteArray lines;
    for (int i = 0; i < 44; ++i)
        lines += "0x" + QByteArray::number(0x1000 + i, 16) + "\n";
    QByteArray commas;
    // Four words to a line. The last index is 43, and 43 % 4 is 3, so the text ends in a comma and
    // a line break: a trailing comma has to be accepted.
    for (int i = 0; i < 44; ++i)
        commas += QByteArray::number(0xA0000000u + quint32(i), 16) + (i % 4 == 3 ? ",\n" : ", ");
    QTest::newRow("one per line") << lines << true << 0x1000u << 0x102Bu;
    QTest::newRow("commas, comments, no prefix") << "# keys\n" + commas + "# end\n" << true << 0xA0000000u << 0xA000002Bu;
    // Cuts in front of the last "0x", which removes the 44th word and leaves the other 43 intact.
    QTest::newRow("43 words") << lines.left(lines.lastIndexOf("0x")) << false << 0u << 0u;
    QTest::newRow("45 words") << lines + "0x1\n" << false << 0u << 0u;
    // The bad word replaces the first line instead of being added. The count stays at 44, so the
    // word itself is the one reason to refuse the text; the next row does the same.
    QTest::newRow("word of 33 bits") << "0x100000000\n" + lines.mid(lines.indexOf('\n') + 1) << false << 0u << 0u;
    QTest::newRow("not hexadecimal") << "0xZZ\n" + lines.mid(lines.indexOf('\n') + 1) << false << 0u << 0u;
    QTest::newRow("empty") << QByteArray() << false << 0u << 0u;
}

void tst_Kalyx2LinkCrypto::keyText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QString error;
    const std::optional<Rc6::RoundKeys> keys = Rc6::parseKeyText(text, &error);
    QCOMPARE(keys.has_value(), valid);
    if (valid) {
        // Fetched for valid texts alone; the zeros in the refused rows are fillers, and keys is
        // empty there and must not be dereferenced.
        QFETCH(quint32, first);
        QFETCH(quint32, last);
        QCOMPARE(keys->front(), first);
        QCOMPARE(keys->back(), last);
    } else {
        // Any message will do here. The wording is checked in keyFileKinds.
        QVERIFY(!error.isEmpty());
    }
}

void tst_Kalyx2LinkCrypto::keyFileMissing()
{
    QString error;
    QVERIFY(!Rc6::readKeyFile(QString(), &error));
    QVERIFY2(error.contains("No key file is set"), qPrintable(error));
    // A fresh folder makes sure that the file named next does not exist.
    QTemporaryDir dir;
    QVERIFY(!Rc6::readKeyFile(dir.filePath("absent.key"), &error));
    QVERIFY(error.contains("absent.key"));
    // The key file shared with the simulator has to be readable, or the tests built on it would
    // fail for an unrelated reason. The error still holds the previous message if the reader
    // leaves it alone on success.
    const std::optional<Rc6::RoundKeys> shared = Rc6::readKeyFile(SIM_RADIO_TEST_KEY, &error);
    QVERIFY2(shared.has_value(), qPrintable(error));
}

// The kind tells keyFileKinds what to put at the path. The sizes in the messages follow from the
// code there: 65537 is one more than the bound, and 300 * 1024 * 1024 is 314572800. Valid rows
// have no reason, as the test returns before looking at it.
void tst_Kalyx2LinkCrypto::keyFileKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("reason"); // part of the error for a refused file
    QTest::newRow("symbolic link to a key file") << "link" << true << "";
    QTest::newRow("padded with comments to the bound") << "at bound" << true << "";
    QTest::newRow("one byte beyond the bound") << "beyond bound" << false << "is too large: 65537 bytes";
    QTest::newRow("sparse 300 MB") << "sparse" << false << "is too large: 314572800 bytes";
    QTest::newRow("FIFO") << "fifo" << false << "is not a regular file";
    QTest::newRow("folder") << "folder" << false << "is a folder";
    QTest::newRow("character device") << "device" << false << "is not a regular file";
    QTest::newRow("43 words") << "short" << false << "is not a key file: 43 words instead of 44";
}

void tst_Kalyx2LinkCrypto::keyFileKinds()
{
    QFETCH(QString, kind);
    QFETCH(bool, valid);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile shared(SIM_RADIO_TEST_KEY);
    QVERIFY(shared.open(QIODevice::ReadOnly));
    const QByteArray keyText = shared.readAll();
    // The place where most kinds create their file; the folder and the device put a path of their
    // own here instead.
    QString path = dir.filePath("boot.key");
    if (kind == "link") {
        QVERIFY(QFile::link(SIM_RADIO_TEST_KEY, path));
    } else if (kind == "at bound" || kind == "beyond bound") {
        const qint64 size = Rc6::maxKeyFileBytes + (kind == "beyond bound" ? 1 : 0);
        // The filler is one long comment, so the keys stay valid and size alone decides. With a
        // key text of 600 bytes and a bound of 65536, the text grows to 601, takes 64934 times 'x'
        // and ends with the line break at exactly 65536.
        QByteArray text = keyText + '#';
        text += QByteArray(int(size - text.size() - 1), 'x') + '\n';
        QCOMPARE(qint64(text.size()), size);
        QVERIFY(filefaults::writeFile(path, text));
    } else if (kind == "sparse") {
        // Passes valid key text as the content, so that the size is what the refusal has to rest
        // on.
        QVERIFY(filefaults::makeSparseFile(path, 300LL * 1024 * 1024, keyText + '#'));
    } else if (kind == "fifo") {
        QVERIFY(filefaults::makeFifo(path));
    } else if (kind == "folder") {
        path = dir.path();
    } else if (kind == "device") {
        path = QStringLiteral("/dev/zero"); // read whole, it would never end
    } else if (kind == "short") {
        QVERIFY(filefaults::writeFile(path, keyText.left(keyText.lastIndexOf("0x"))));
    }

    // A reader stuck on the FIFO is freed after a while and fails the row.
    filefaults::FifoWatchdog watchdog(path, 15000);
    // Taken right before and after the call, so that the reading of the shared key file above does
    // not count.
    const qint64 readBefore = filefaults::bytesReadSoFar();
    QString error;
    const std::optional<Rc6::RoundKeys> keys = Rc6::readKeyFile(path, &error);
    // The limit below, 16 KiB, is less than the smallest oversized file, so reading one whole
    // would be noticed. The check is left out when the count is not available (negative), and for
    // the file of 43 words, which must be read before its words can be counted.
    const qint64 readAfter = filefaults::bytesReadSoFar();
    // Comes before the result is compared, so that a blocked reader is reported as such and not as
    // a wrong answer.
    QVERIFY2(!watchdog.fired(), "the reader blocked on the FIFO");
    QCOMPARE(keys.has_value(), valid);
    if (valid) {
        // The link and the padding change nothing about the keys, so the result must equal what
        // the simulator's own reader finds in the shared file.
        QCOMPARE(asRoundKeys(*simrc6::readKeyFile(SIM_RADIO_TEST_KEY)), *keys);
        return;
    }
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error)); // the user learns which file
    // Refused before its content is read: at most what /proc/self/io itself takes.
    if (readBefore >= 0 && kind != "short")
        QVERIFY2(readAfter - readBefore < 16 * 1024, qPrintable(QString::number(readAfter - readBefore)));
}

void tst_Kalyx2LinkCrypto::frameImage_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("shipped size, new") << 435908;
    QTest::newRow("shipped size, old") << 407536;
    QTest::newRow("empty") << 0;
    // Such an image is accepted, but its last four bytes give way to the checksum.
    QTest::newRow("exactly the flash size") << FirmwareUpdater::imageBytes;
    QTest::newRow("one byte too large") << FirmwareUpdater::imageBytes + 1;
}

void tst_Kalyx2LinkCrypto::frameImage()
{
    QFETCH(int, size);
    const QByteArray image = randomBytes(size, static_cast<unsigned>(size));
    const QByteArray framed = FirmwareUpdater::frameImage(image);
    // An empty array is how frameImage refuses an image. An empty image is something else: it
    // gives a full frame of zeros with a checksum.
    if (size > FirmwareUpdater::imageBytes) {
        QVERIFY(framed.isEmpty());
        return;
    }
    const int n = FirmwareUpdater::imageBytes;
    QCOMPARE(framed.size(), n);
    // The part of the image that survives: all of it up to n - 4 bytes, and n - 4 for the image of
    // exactly n bytes.
    const int kept = qMin(size, n - 4);
    QCOMPARE(framed.left(kept), image.left(kept));
    // The gap between image and checksum must be zeros. For an image of n bytes the gap would be
    // -4 bytes long, so the condition keeps such lengths out.
    if (size < n - 4)
        QCOMPARE(framed.mid(size, n - 4 - size), QByteArray(n - 4 - size, '\0'));
    // The checksum covers the padding as well as the image, so a change of the fill byte would
    // change it too.
    const QByteArray body = framed.left(n - 4);
    // The lowest byte comes first in the flash buffer: a checksum of 0xCBF43926 is stored as 26 39
    // F4 CB.
    const quint32 stored = qFromLittleEndian<quint32>(framed.constData() + n - 4);
    QCOMPARE(stored, zlibCrc(body));
}

QTEST_GUILESS_MAIN(tst_Kalyx2LinkCrypto)
#include "tst_kalyx2_link_crypto.moc"
