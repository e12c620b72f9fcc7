/*
 * Checks the binary stream frames and the resampling streams, clients and servers that carry
 * receive audio, transmit audio and IQ samples. The first tests compare built and decoded frames
 * with expected bytes, sizes and values. The stream tests write blocks into an input ring, let a
 * pass on another thread convert them, then look at the ring counts and signals. The last ones
 * attach clients to the two server instances, which are shared by the whole process, so each test
 * detaches its clients before they go out of scope. Since conversion runs asynchronously, counts
 * are polled with timeouts or read after waitForFinish().
 */
#include "AudioClient.h"
#include "AudioReceiverClient.h"
#include "AudioServer.h"
#include "AudioTransmitterClient.h"
#include "IQReceiverChannelClient.h"
#include "IQReceiverClient.h"
#include "IqServer.h"
#include "TciStreamHeader.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using Kestrova::complex;
using namespace Kestrova::TciStream;

namespace {

using Samples = std::vector<complex<double>>;

// A block of one repeated level. A constant passes the resampler as the same constant, so tests
// can recognise a block by its level or sign after conversion.
Samples constant(unsigned n, double re, double im = 0.0)
{
    return Samples(n, complex<double>{re, im});
}

// A transmit frame as a client writes it: header words, then `floats`.
QByteArray clientFrame(quint32 receiver, quint32 type, quint32 length, const std::vector<float>& floats)
{
    // Filled with zeros, so the header words not written below, at offsets 12 and 16 and from 28
    // on, read as zero.
    std::vector<char> bytes(HeaderSize + 4 * floats.size(), '\0');
    char* at = bytes.data();
    qToLittleEndian<quint32>(receiver, at);
    qToLittleEndian<quint32>(48000, at + 4);
    qToLittleEndian<quint32>(FormatFloat32, at + 8);
    // Counts floats, not samples, and comes from the caller rather than from floats.size(), so a
    // test can claim a length the payload does not match.
    qToLittleEndian<quint32>(length, at + 20);
    qToLittleEndian<quint32>(type, at + 24);
    for (size_t i = 0; i < floats.size(); ++i) {
        quint32 bits;
        // The bits go through an integer because the byte order has to be fixed on the integer
        // form; memcpy does that without breaking aliasing rules.
        std::memcpy(&bits, &floats[i], 4);
        qToLittleEndian<quint32>(bits, at + HeaderSize + 4 * i);
    }
    // QByteArray copies the bytes here, so the vector may go at the end of the function.
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

// Reads one payload float back. The index counts floats after the header, so sample k has its re
// at 2 * k and its im at 2 * k + 1. The caller keeps the index inside the payload.
float floatAt(const QByteArray& frame, int index)
{
    const quint32 bits = qFromLittleEndian<quint32>(frame.constData() + HeaderSize + 4 * index);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A transmit frame of a format: header words, then the payload as given.
QByteArray formatFrame(quint32 format, quint32 sampleRate, quint32 length, const QByteArray& payload)
{
    QByteArray f(HeaderSize, '\0');
    qToLittleEndian<quint32>(0, f.data());
    qToLittleEndian<quint32>(sampleRate, f.data() + 4);
    qToLittleEndian<quint32>(format, f.data() + 8);
    // As in clientFrame, the length counts single values: 4 means two samples of re and im,
    // whatever the width of a value.
    qToLittleEndian<quint32>(length, f.data() + 20);
    qToLittleEndian<quint32>(TxAudio, f.data() + 24);
    return f + payload;
}

// Little-endian values of `bytes` bytes each.
QByteArray words(int bytes, std::initializer_list<qint64> values)
{
    QByteArray out;
    // The cast to unsigned makes the shift of a negative value well defined and keeps its two's
    // complement bytes. With 3 bytes, -0x400000 becomes 00 00 c0, lowest byte first.
    for (qint64 v : values)
        for (int i = 0; i < bytes; ++i)
            out += char((quint64(v) >> (8 * i)) & 0xff);
    return out;
}

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    for (float v : values) {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        // Reuses words() for the byte order: 0.5f has the bits 0x3f000000 and comes out as 00 00
        // 00 3f.
        out += words(4, {qint64(bits)});
    }
    return out;
}

// A receiver stream whose conversion mutex the test can hold, as a pass
// under way does.
class HeldStream : public AudioReceiverClient
{
public:
    using AudioReceiverClient::AudioReceiverClient;
    // Hands out the base class's own mutex by reference, not a copy or a second lock, so holding
    // it really keeps a conversion out.
    std::mutex& conversion() { return m_conversion; }
};

} // namespace

// Needed for Refused as a test data column. It has to stand at global scope and before the first
// addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Kestrova::TciStream::Refused)

class TstTciStream : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here and takes a slot ending in _data
    // as the row table of the slot with the name before that ending.
    void frames_data();
    void frames();
    void chrono_data();
    void chrono();
    void decode_data();
    void decode();
    void decodeFormats_data();
    void decodeFormats();
    void rateChangeDoesNotWaitForPass_data();
    void rateChangeDoesNotWaitForPass();

    void keepBack();
    void passEndsUnderSustainedInput_data();
    void passEndsUnderSustainedInput();
    void rateChangeEmptiesRings_data();
    void rateChangeEmptiesRings();
    void pausedStreamRefusesBlocks_data();
    void pausedStreamRefusesBlocks();
    void chronoClock_data();
    void chronoClock();
    void transmitterLeavesRestQueued();
    void aggregates();

    void iqServerFanOut();
    void transmitFromFirstFullConnection();
    void audioServerWithoutClients();
};

// ---- frames --------------------------------------------------------------------------

void TstTciStream::frames_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<int>("samples");
    // Bytes are the 64 of the header plus 8 per sample, and length is 2 per sample. For 48000 Hz
    // audio, 4096 samples give 64 + 32768 = 32832 bytes and length 8192. The 8000 Hz row has the
    // same block as 12000 Hz, 1024 samples, so the block does not shrink further with the rate.
    QTest::addColumn<int>("bytes");
    QTest::addColumn<quint32>("length");
    QTest::newRow("iq 192000") << quint32(Iq) << 192000u << IqBlock << 16448 << 4096u;
    QTest::newRow("iq 48000") << quint32(Iq) << 48000u << IqBlock << 16448 << 4096u;
    QTest::newRow("audio 48000") << quint32(RxAudio) << 48000u << audioBlock(48000) << 32832 << 8192u;
    QTest::newRow("audio 24000") << quint32(RxAudio) << 24000u << audioBlock(24000) << 16448 << 4096u;
    QTest::newRow("audio 12000") << quint32(RxAudio) << 12000u << audioBlock(12000) << 8256 << 2048u;
    QTest::newRow("audio 8000") << quint32(RxAudio) << 8000u << audioBlock(8000) << 8256 << 2048u;
}

void TstTciStream::frames()
{
    QFETCH(quint32, type);
    QFETCH(quint32, rate);
    QFETCH(int, samples);
    QFETCH(int, bytes);
    QFETCH(quint32, length);

    Samples block(samples);
    for (int i = 0; i < samples; ++i)
        block[i] = {0.25 * std::sin(0.1 * i), -0.5 * std::cos(0.1 * i)};
    // The buffer starts with old content to show that buildSamples replaces it; anything appended
    // or left over would spoil the size or the header.
    QByteArray frame("left over from an earlier frame");
    buildSamples(frame, type, 1, rate, block.data(), samples);
    QCOMPARE(frame.size(), bytes);

    Kestrova::TciStreamHeader header;
    QVERIFY(readHeader(frame.constData(), frame.size(), header));
    QCOMPARE(header.receiver, 1u);
    QCOMPARE(header.sampleRate, rate);
    QCOMPARE(header.format, FormatFloat32);
    QCOMPARE(header.codec, 0u);
    QCOMPARE(header.crc, 0u);
    QCOMPARE(header.length, length);
    QCOMPARE(header.type, type);
    for (quint32 word : header.reserved)
        QCOMPARE(word, 0u);
    // re then im of each sample, as floats.
    for (int i : {0, 1, samples / 2, samples - 1}) {
        // The frame holds floats, so the double is narrowed first; compared as doubles, the
        // rounding would count as a difference.
        QCOMPARE(floatAt(frame, 2 * i), static_cast<float>(block[i].re));
        QCOMPARE(floatAt(frame, 2 * i + 1), static_cast<float>(block[i].im));
    }
}

void TstTciStream::chrono_data()
{
    QTest::addColumn<quint32>("rate");
    // Length is twice the transmitter's block length at that rate, since it counts floats: 2048
    // samples at 48000 Hz give 4096. At 8000 Hz it stays at the 12000 Hz value.
    QTest::addColumn<quint32>("length");
    QTest::newRow("48000") << 48000u << 4096u;
    QTest::newRow("24000") << 24000u << 2048u;
    QTest::newRow("12000") << 12000u << 1024u;
    QTest::newRow("8000") << 8000u << 1024u;
}

void TstTciStream::chrono()
{
    QFETCH(quint32, rate);
    QFETCH(quint32, length);
    // Longer than a header on purpose: the result must shrink to 64 bytes, with none of the old x
    // bytes left in the reserved words.
    QByteArray frame(300, 'x');
    buildChrono(frame, 1, rate);
    QCOMPARE(frame.size(), 64);
    Kestrova::TciStreamHeader header;
    QVERIFY(readHeader(frame.constData(), frame.size(), header));
    QCOMPARE(header.receiver, 1u);
    QCOMPARE(header.sampleRate, rate);
    QCOMPARE(header.format, FormatFloat32);
    QCOMPARE(header.length, length);
    QCOMPARE(header.type, quint32(TxChrono));
    for (quint32 word : header.reserved)
        QCOMPARE(word, 0u);
}

void TstTciStream::decode_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("samples"); // -1: dropped
    // The seventh value has no partner: length 7 makes 7 / 2 = 3 samples, and the 9.0 must not
    // turn up in the output.
    const std::vector<float> seven{0.5f, -0.5f, 0.25f, -0.25f, 0.125f, -0.125f, 9.0f};
    const std::vector<float> eight(8, 0.5f);
    QTest::newRow("type 2, length 7: 3 samples") << clientFrame(0, TxAudio, 7, seven) << 3;
    // decode() passes a receiver count of 2, so index 1 is the last one accepted and index 2,
    // further down, is dropped.
    QTest::newRow("last served receiver") << clientFrame(1, TxAudio, 8, eight) << 4;
    QTest::newRow("63 bytes") << clientFrame(0, TxAudio, 8, eight).left(63) << -1;
    QTest::newRow("header alone") << clientFrame(0, TxAudio, 2, {}) << -1;
    QTest::newRow("type 0") << clientFrame(0, Iq, 8, eight) << -1;
    QTest::newRow("type 1") << clientFrame(0, RxAudio, 8, eight) << -1;
    QTest::newRow("type 3") << clientFrame(0, TxChrono, 8, eight) << -1;
    QTest::newRow("length 0") << clientFrame(0, TxAudio, 0, eight) << -1;
    QTest::newRow("receiver = count") << clientFrame(2, TxAudio, 8, eight) << -1;
    // The claimed length must be checked against the bytes present before anything is read: 80
    // bytes less the 64 of the header leave 16, which is 4 floats, not 8192.
    QTest::newRow("length 8192 in 80 bytes") << clientFrame(0, TxAudio, 8192, std::vector<float>(4, 1.f)) << -1;
    // One value too many: 9 floats need 36 bytes and the payload has 32. The frame is dropped
    // whole rather than cut to what fits.
    QTest::newRow("length 9 in 8 floats") << clientFrame(0, TxAudio, 9, eight) << -1;
}

void TstTciStream::decode()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, samples);
    QVector<complex<double>> out;
    // A value no frame here carries, so the check below shows that a dropped frame leaves the
    // caller's receiver untouched.
    quint32 receiver = 77;
    const int n = decodeTransmit(frame.constData(), frame.size(), 2, out, receiver);
    QCOMPARE(n, samples);
    if (n < 0) {
        QCOMPARE(receiver, 77u);
        return;
    }
    QCOMPARE(out.size(), n);
    for (int k = 0; k < n; ++k) {
        QCOMPARE(out[k].re, static_cast<double>(floatAt(frame, 2 * k)));
        QCOMPARE(out[k].im, static_cast<double>(floatAt(frame, 2 * k + 1)));
    }
}

void TstTciStream::decodeFormats_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<quint32>("rate"); // the connection's audio rate, 0: none given
    QTest::addColumn<Refused>("refused");
    QTest::addColumn<QVector<double>>("values"); // re, im of each sample
    // What the integer rows must decode to: each value divided by half the range of its width. For
    // int16, 16384 / 32768 = 0.5 and -32768 / 32768 = -1.0; for int24, 0x200000 / 0x800000 = 0.25.
    const QVector<double> scale{0.5, -0.5, 0.25, -1.0};
    QTest::newRow("int16") << formatFrame(FormatInt16, 48000, 4, words(2, {16384, -16384, 8192, -32768})) << 48000u
                           << Refused::None << scale;
    QTest::newRow("int24") << formatFrame(FormatInt24, 48000, 4, words(3, {0x400000, -0x400000, 0x200000, -0x800000}))
                           << 48000u << Refused::None << scale;
    QTest::newRow("int32")
        << formatFrame(FormatInt32, 48000, 4, words(4, {0x40000000, -0x40000000, 0x20000000, -0x80000000ll}))
        << 48000u << Refused::None << scale;
    QTest::newRow("float32") << formatFrame(FormatFloat32, 48000, 4, floats({0.5f, -0.5f, 0.25f, -1.0f})) << 48000u
                             << Refused::None << scale;
    QTest::newRow("int16, odd length: last value unused")
        << formatFrame(FormatInt16, 48000, 3, words(2, {16384, -16384, 8192})) << 48000u << Refused::None
        << QVector<double>{0.5, -0.5};
    QTest::newRow("header rate 0: the connection's") << formatFrame(FormatInt16, 0, 2, words(2, {16384, 8192}))
                                                     << 48000u << Refused::None << QVector<double>{0.5, 0.25};
    QTest::newRow("format 4") << formatFrame(4, 48000, 4, floats({0.5f, -0.5f, 0.25f, -1.0f})) << 48000u
                              << Refused::Format << QVector<double>{};
    QTest::newRow("format 0xffffffff") << formatFrame(0xffffffffu, 48000, 4, floats({0.5f, -0.5f, 0.25f, -1.0f}))
                                       << 48000u << Refused::Format << QVector<double>{};
    // A frame is not resampled to fit: a header rate that is neither 0 nor the connection's is
    // refused with a reason of its own.
    QTest::newRow("24000 Hz on a 48000 Hz connection")
        << formatFrame(FormatFloat32, 24000, 4, floats({0.5f, -0.5f, 0.25f, -1.0f})) << 48000u << Refused::Rate
        << QVector<double>{};
    // Length is checked in the width of the format: 5 values of 2 bytes need 10 bytes and 8 are
    // there.
    QTest::newRow("int16, length 5 in 4 values") << formatFrame(FormatInt16, 48000, 5, words(2, {1, 2, 3, 4}))
                                                 << 48000u << Refused::Malformed << QVector<double>{};
    // One byte short: 4 values of 3 bytes need 12. Cutting inside the last value shows that the
    // check works in bytes, not in whole values.
    QTest::newRow("int24, length 4 in 11 bytes")
        << formatFrame(FormatInt24, 48000, 4, words(3, {1, 2, 3, 4}).left(11)) << 48000u << Refused::Malformed
        << QVector<double>{};
}

void TstTciStream::decodeFormats()
{
    QFETCH(QByteArray, frame);
    QFETCH(quint32, rate);
    QFETCH(Refused, refused);
    QFETCH(QVector<double>, values);
    QVector<complex<double>> out;
    quint32 receiver = 77;
    // Starts as a refusal, so the rows that expect None show that decodeTransmit also writes the
    // reason when it accepts a frame.
    Refused why = Refused::Malformed;
    const int n = decodeTransmit(frame.constData(), frame.size(), 2, out, receiver, rate, &why);
    QCOMPARE(why, refused);
    // The return value counts samples, so it is half the number of values; any refusal gives -1,
    // and the loop below then does not run.
    QCOMPARE(n, refused == Refused::None ? values.size() / 2 : -1);
    for (int k = 0; k < n; ++k) {
        QCOMPARE(out[k].re, values[2 * k]);
        QCOMPARE(out[k].im, values[2 * k + 1]);
    }
}

void TstTciStream::rateChangeDoesNotWaitForPass_data()
{
    QTest::addColumn<bool>("source"); // else the destination rate changes
    QTest::addColumn<double>("rate");
    // The mode follows from the two rates: 0 when they are equal, 1 when the destination is lower
    // than the source, 2 when it is higher.
    QTest::addColumn<int>("mode");
    // From 39062.5 -> 48000 Hz (mode 2).
    QTest::newRow("destination 24000 Hz") << false << 24000.0 << 1;
    QTest::newRow("source 48000 Hz") << true << 48000.0 << 0;
}

// The connection's thread changes a stream's rate while a pass holds the
// conversion: it returns at once, and the stream converts at the new rate
// from the pass after.
void TstTciStream::rateChangeDoesNotWaitForPass()
{
    QFETCH(bool, source);
    QFETCH(double, rate);
    QFETCH(int, mode);
    auto stream = std::make_shared<HeldStream>(0);
    stream->setSrcSampleRate(39062.5);
    stream->setDstSampleRate(48000.0);
    stream->open();
    // Makes sure the stream starts in a mode different from the one each row expects, so the later
    // check proves a change.
    QCOMPARE(stream->mode(), 2);
    std::atomic<bool> held{false};
    std::atomic<bool> letGo{false};
    std::atomic<bool> released{false};
    std::thread pass([&] {
        std::lock_guard<std::mutex> lock(stream->conversion());
        held = true;
        // Held as long as a pass under way would, or until told.
        QElapsedTimer clock;
        clock.start();
        // The limit keeps a setter that blocks on the mutex from hanging the test: after 10
        // seconds the lock goes, the setter returns and the check below fails.
        while (!letGo.load() && clock.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Set while the mutex is still locked, as the guard unlocks at the end of the lambda. A
        // setter that had to wait for the mutex therefore finds this flag already true.
        released = true;
    });
    // Without this wait the rate could change before the thread has the mutex, and the test would
    // pass without testing anything.
    while (!held.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (source)
        stream->setSrcSampleRate(rate);
    else
        stream->setDstSampleRate(rate);
    // Has to be read before letGo is set; afterwards the thread may release at any moment and the
    // answer would mean nothing.
    const bool returnedWhileHeld = !released.load();
    letGo = true;
    // Joined before the first check that can fail, because a failing QVERIFY2 returns from the
    // function and destroying a joinable std::thread ends the program.
    pass.join();
    QVERIFY2(returnedWhileHeld, "the rate change waited for the pass");
    QCOMPARE(source ? stream->srcSampleRate() : stream->dstSampleRate(), rate);
    // The next pass takes the rate up as it ends; the one after converts at it.
    const Samples block = constant(1000, 0.25);
    QVERIFY(stream->write(block.data(), 1000));
    QTRY_COMPARE_WITH_TIMEOUT(stream->mode(), mode, 20000);
    stream->close();
}

// ---- streams -------------------------------------------------------------------------

void TstTciStream::keepBack()
{
    auto stream = std::make_shared<AudioReceiverClient>(0);
    stream->setSrcSampleRate(39062.5);
    stream->setDstSampleRate(48000.0);
    // False here does not mean failure: the stream was closed before, and it takes the write that
    // follows.
    QVERIFY(!stream->open());
    QSignalSpy ready(stream.get(), &AudioReceiverClient::readyRead);

    const Samples hundred = constant(100, 0.5);
    QVERIFY(stream->write(hundred.data(), 100));
    // The pass runs on another thread and may have signalled before wait() begins. wait() sees
    // only new signals, so the count is checked as well.
    QVERIFY(ready.wait(20000) || ready.count() > 0);
    QCOMPARE(ready.first().first().toInt(), 0);
    stream->waitForFinish();
    // A pass holds back up to 100 input samples and still signals when it converted nothing. With
    // exactly 100 written, nothing reaches the output.
    QCOMPARE(stream->inputStored(), 100u);
    QCOMPARE(stream->outputStored(), 0u);

    const Samples one = constant(1, 0.5);
    // The 101st sample passes the threshold, and then the whole input is used, not just the
    // excess. At 48000 / 39062.5 = 1.2288 that is about 124 output samples, so more than 100 is a
    // loose bound.
    QVERIFY(stream->write(one.data(), 1));
    QTRY_COMPARE_WITH_TIMEOUT(stream->inputStored(), 0u, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(stream->outputStored() > 100u, 20000);

    // Closed, null and empty writes change nothing.
    stream->close();
    // Read after close(), so the comparison below concerns the refused writes alone and not what
    // closing does to the ring.
    const unsigned stored = stream->outputStored();
    QVERIFY(!stream->write(one.data(), 1));
    QVERIFY(!stream->write(nullptr, 1));
    QCOMPARE(stream->inputStored(), 0u);
    QCOMPARE(stream->outputStored(), stored);
    Samples out(10);
    QVERIFY(!stream->read(out.data(), 10));
}

void TstTciStream::passEndsUnderSustainedInput_data()
{
    QTest::addColumn<bool>("iq");
    QTest::addColumn<double>("source");
    QTest::addColumn<double>("destination");
    QTest::newRow("audio 39062.5 -> 48000") << false << 39062.5 << 48000.0;
    QTest::newRow("audio 39062.5 -> 24000") << false << 39062.5 << 24000.0;
    QTest::newRow("iq 312500 -> 384000") << true << 312500.0 << 384000.0;
}

void TstTciStream::passEndsUnderSustainedInput()
{
    QFETCH(bool, iq);
    QFETCH(double, source);
    QFETCH(double, destination);
    std::shared_ptr<TciStreamClient> stream;
    if (iq)
        stream = std::make_shared<IQReceiverChannelClient>(0);
    else
        stream = std::make_shared<AudioReceiverClient>(0);
    stream->setSrcSampleRate(source);
    stream->setDstSampleRate(destination);
    stream->open();
    std::atomic<int> passes{0};
    // Runs directly on the thread that emits the signal, without waiting for the test's event
    // loop, hence the atomic counter.
    const auto count = [&passes](int) { passes.fetch_add(1); };
    if (iq)
        connect(static_cast<IQReceiverChannelClient*>(stream.get()), &IQReceiverChannelClient::readyRead, this,
                count, Qt::DirectConnection);
    else
        connect(static_cast<AudioReceiverClient*>(stream.get()), &AudioReceiverClient::readyRead, this, count,
                Qt::DirectConnection);

    // A producer that never pauses: a copy is far quicker than a
    // conversion, so the input ring never runs dry. Every pass must still
    // end and tell the consumer.
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        const Samples block = constant(2048, 0.25, -0.25);
        while (!stop.load())
            stream->write(block.data(), 2048);
    });
    // The result is kept and checked only after the producer has been joined, since a failing
    // check would return with the thread still running.
    const bool signalled = QTest::qWaitFor([&] { return passes.load() >= 3; }, 60000);
    // Taken while the producer still writes, so it shows what is ready under load, not what a
    // quiet stream catches up on later.
    const unsigned converted = stream->outputStored();
    stop = true;
    producer.join();
    stream->close();
    QVERIFY2(signalled, qPrintable(QString::number(passes.load())));
    // What the passes converted is there for a full frame.
    QVERIFY2(converted >= unsigned(IqBlock), qPrintable(QString::number(converted)));
}

void TstTciStream::rateChangeEmptiesRings_data()
{
    QTest::addColumn<bool>("iq");
    QTest::newRow("iq channel empties") << true;
    QTest::newRow("receiver audio keeps") << false;
}

void TstTciStream::rateChangeEmptiesRings()
{
    QFETCH(bool, iq);
    std::shared_ptr<TciStreamClient> stream;
    if (iq)
        stream = std::make_shared<IQReceiverChannelClient>(0);
    else
        stream = std::make_shared<AudioReceiverClient>(0);
    stream->setSrcSampleRate(39062.5);
    stream->setDstSampleRate(48000.0);
    stream->open();
    const Samples block = constant(1000, 0.25);
    QVERIFY(stream->write(block.data(), 1000));
    // Waits for a state that shows the pass did its work: there is output, and no more input than
    // the 100 samples a pass may hold back.
    QTRY_VERIFY_WITH_TIMEOUT(stream->outputStored() > 0u && stream->inputStored() <= 100u, 20000);
    // The output must stop growing before it is noted, or the comparison for receiver audio would
    // depend on timing.
    stream->waitForFinish();
    const unsigned before = stream->outputStored();
    // 96000 Hz is still above the source rate, so the mode stays 2. The IQ rings empty because of
    // the rate change itself, not because of a change of mode.
    stream->setDstSampleRate(96000.0);
    if (iq) {
        QCOMPARE(stream->outputStored(), 0u);
        QCOMPARE(stream->inputStored(), 0u);
    } else {
        QCOMPARE(stream->outputStored(), before);
    }
    QCOMPARE(stream->mode(), 2);
    stream->setDstSampleRate(24000.0);
    // With no pass running, the new mode shows at once; no write is needed first, unlike when a
    // pass holds the conversion.
    QCOMPARE(stream->mode(), 1);
    stream->setDstSampleRate(39062.5);
    QCOMPARE(stream->mode(), 0);
}

void TstTciStream::pausedStreamRefusesBlocks_data()
{
    QTest::addColumn<bool>("iq");
    QTest::addColumn<double>("destination");
    QTest::newRow("iq resampled") << true << 48000.0;
    QTest::newRow("iq direct") << true << 39062.5;
    QTest::newRow("receiver audio resampled") << false << 48000.0;
}

void TstTciStream::pausedStreamRefusesBlocks()
{
    // A paused stream takes nothing and signals nothing; resumed, it starts
    // afresh with empty rings.
    QFETCH(bool, iq);
    QFETCH(double, destination);
    std::shared_ptr<TciStreamClient> stream;
    // The spy is made inside the branches because it needs the concrete class to name its
    // readyRead, while the rest of the test works through the common base.
    std::unique_ptr<QSignalSpy> ready;
    if (iq) {
        auto channel = std::make_shared<IQReceiverChannelClient>(0);
        ready = std::make_unique<QSignalSpy>(channel.get(), &IQReceiverChannelClient::readyRead);
        stream = channel;
    } else {
        auto audio = std::make_shared<AudioReceiverClient>(0);
        ready = std::make_unique<QSignalSpy>(audio.get(), &AudioReceiverClient::readyRead);
        stream = audio;
    }
    stream->setSrcSampleRate(39062.5);
    stream->setDstSampleRate(destination);
    stream->open();
    const Samples block = constant(1000, 0.25);
    QVERIFY(stream->write(block.data(), 1000));
    QTRY_VERIFY_WITH_TIMEOUT(ready->count() > 0, 20000);
    // The signal alone does not mean the pass is over. After this the ring and signal counts stand
    // still and can be compared.
    stream->waitForFinish();
    QVERIFY(stream->outputStored() > 0u);
    stream->setPaused(true);
    QVERIFY(stream->isPaused());
    const int signalled = ready->count();
    const unsigned input = stream->inputStored();
    const unsigned output = stream->outputStored();
    for (int i = 0; i < 10; ++i)
        QVERIFY(!stream->write(block.data(), 1000));
    // Counts refused calls, not samples: ten writes of 1000 samples give 10.
    QCOMPARE(stream->pausedBlocks(), quint64(10));
    // Leaves time for a pass that should not have started to show itself in the counts below.
    QTest::qWait(100);
    stream->waitForFinish();
    QCOMPARE(stream->inputStored(), input);
    QCOMPARE(stream->outputStored(), output);
    QCOMPARE(ready->count(), signalled);
    stream->setPaused(false);
    QVERIFY(!stream->isPaused());
    // Old samples are gone on resuming, so the consumer never gets audio or IQ from before the
    // pause joined to new data.
    QCOMPARE(stream->inputStored(), 0u);
    QCOMPARE(stream->outputStored(), 0u);
    QVERIFY(stream->write(block.data(), 1000));
    QTRY_VERIFY_WITH_TIMEOUT(ready->count() > signalled, 20000);
    stream->close();
}

void TstTciStream::chronoClock_data()
{
    QTest::addColumn<int>("waiting"); // converted samples left in the output ring
    QTest::addColumn<int>("requests");
    // The threshold is two blocks of 2048. With 4096 converted samples waiting the device has
    // enough and no request goes out; one sample fewer brings a request.
    QTest::newRow("4096 waiting: nothing") << 4096 << 0;
    QTest::newRow("5000 waiting: nothing") << 5000 << 0;
    QTest::newRow("4095 waiting: one request") << 4095 << 1;
    QTest::newRow("none waiting: one request") << 0 << 1;
}

void TstTciStream::chronoClock()
{
    QFETCH(int, waiting);
    QFETCH(int, requests);
    auto stream = std::make_shared<AudioTransmitterClient>(0);
    stream->setSrcSampleRate(48000.0);
    stream->setDstSampleRate(39062.5);
    QCOMPARE(stream->blockLength(), 2048ul);
    QSignalSpy need(stream.get(), &AudioTransmitterClient::needSignal);

    // Closed: nothing at all.
    stream->chronoClockReset();
    stream->chronoClock(5.0f);
    QCOMPARE(need.count(), 0);

    stream->open();
    stream->chronoClockReset();
    // On an open stream the reset itself sends one request without waiting for the clock; it is
    // cleared so that the counts below start at zero.
    QCOMPARE(need.count(), 1);
    need.clear();

    // Enough to leave up to 5000 samples waiting: 8192 * 39062.5 / 48000 is about 6667 converted
    // samples.
    const Samples audio = constant(8192, 0.5);
    QVERIFY(stream->write(audio.data(), 8192));
    QTRY_VERIFY_WITH_TIMEOUT(stream->inputStored() <= 100u, 20000);
    stream->waitForFinish();
    const unsigned stored = stream->outputStored();
    QVERIFY(stored > 5000u);
    Samples sink(stored);
    // Reads away the surplus so that exactly the row's number of samples stays in the output ring.
    QVERIFY(stream->read(sink.data(), stored - static_cast<unsigned>(waiting)) || waiting == int(stored));
    QCOMPARE(stream->outputStored(), static_cast<unsigned>(waiting));

    // Far below one period: the clock only adds up.
    stream->chronoClock(stream->period() / 4.0f);
    QCOMPARE(need.count(), 0);
    // Well past one period, yet a single call gives one request at most, and none at all if enough
    // output is waiting.
    stream->chronoClock(5.0f);
    QCOMPARE(need.count(), requests);
    if (requests > 0)
        QCOMPARE(need.first().first().toInt(), 0);
}

void TstTciStream::transmitterLeavesRestQueued()
{
    auto stream = std::make_shared<AudioTransmitterClient>(0);
    stream->setSrcSampleRate(48000.0);
    stream->setDstSampleRate(39062.5);
    stream->open();
    // Twice the input ring's worth: more than the output ring holds once
    // converted, and nobody reads.
    const Samples audio = constant(16384, 0.5);
    // The first write makes about 16384 * 39062.5 / 48000 = 13333 output samples. The second would
    // bring the total to about 26667, which does not fit.
    QVERIFY(stream->write(audio.data(), 16384));
    QTRY_VERIFY_WITH_TIMEOUT(stream->inputStored() <= 100u, 20000);
    QVERIFY(stream->write(audio.data(), 16384));
    // The pass ends at a full output ring, leaving input queued, and does
    // not wait for room.
    QTRY_VERIFY_WITH_TIMEOUT(stream->outputStored() > 16384u - 700u, 20000);
    stream->waitForFinish();
    const unsigned queued = stream->inputStored();
    QVERIFY(queued > 100u);

    // The device takes a block: the rest converts.
    Samples block(4096);
    // Nothing is written after this, so the input can only shrink if the read itself sets off
    // another pass.
    QVERIFY(stream->read(block.data(), 4096));
    QTRY_VERIFY_WITH_TIMEOUT(stream->inputStored() < queued, 20000);
    // A DC level passes with unit gain and its sign.
    QVERIFY(std::abs(block[3000].re - 0.5) < 0.01);

    // clear() returns and leaves both rings empty.
    stream->clear();
    QCOMPARE(stream->inputStored(), 0u);
    QCOMPARE(stream->outputStored(), 0u);
    stream->close();
}

void TstTciStream::aggregates()
{
    IQReceiverClient iq;
    QCOMPARE(iq.channels(), 1ul);
    iq.setSdrSampleRate(312500.0);
    iq.setTciSampleRate(192000.0);
    iq.setChannels(2);
    QCOMPARE(iq.channels(), 2ul);
    QCOMPARE(iq.channel(1)->id(), 1ul);
    // Channel 1 did not exist when the rates were set; channels added later must take over the
    // rates already given.
    QCOMPARE(iq.channel(1)->srcSampleRate(), 312500.0);
    QCOMPARE(iq.channel(1)->dstSampleRate(), 192000.0);

    AudioClient audio;
    audio.setSdrSampleRate(39062.5);
    audio.setReceivers(2);
    QCOMPARE(audio.receivers(), 2ul);
    // Only the receiver count was set; the transmitters follow it.
    QCOMPARE(audio.transmitters(), 2ul);
    QCOMPARE(audio.receiver(1)->srcSampleRate(), 39062.5);
    // The two directions mirror each other: the SDR rate is the source of a receiver and the
    // destination of a transmitter, and the TCI rate the other way round.
    QCOMPARE(audio.transmitter(1)->dstSampleRate(), 39062.5);
    audio.setTciSampleRate(24000.0);
    QCOMPARE(audio.receiver(0)->dstSampleRate(), 24000.0);
    QCOMPARE(audio.transmitter(1)->srcSampleRate(), 24000.0);
    // The block shrinks in step with the rate, 2048 at 48000, 1024 at 24000 and 512 at 12000, so a
    // block always lasts about 43 ms at these rates.
    QCOMPARE(audio.transmitter(1)->blockLength(), 1024ul);
    audio.setTciSampleRate(12000.0);
    QCOMPARE(audio.transmitter(0)->blockLength(), 512ul);

    // A transmitter index beyond the streams does nothing.
    audio.transmitter(1)->open();
    QSignalSpy need(audio.transmitter(1).get(), &AudioTransmitterClient::needSignal);
    audio.chronoClock(2, 5.0f);
    QCOMPARE(need.count(), 0);
    audio.chronoClock(1, 5.0f);
    QCOMPARE(need.count(), 1);
    audio.close();
    QVERIFY(!audio.transmitter(1)->isOpen());
}

// ---- servers -------------------------------------------------------------------------

void TstTciStream::iqServerFanOut()
{
    IqServer* server = IqServer::instance();
    // enable() is a question here, not a switch: it is false with no client attached and true
    // while one with open channels is.
    QVERIFY(!server->enable());
    server->setReceivers(1);
    IQReceiverClient early; // set up while one receiver was known
    IQReceiverClient late;
    late.setChannels(2);
    for (IQReceiverClient* client : {&early, &late}) {
        client->setSdrSampleRate(312500.0);
        client->setTciSampleRate(192000.0);
        client->channel(0)->open();
    }
    late.channel(1)->open();
    server->attach(&early);
    // Attached twice on purpose. A second entry would deliver every block twice, and the count of
    // 50 below would be 100.
    server->attach(&early);
    server->attach(&late);
    QVERIFY(server->enable());

    // 50 samples stay under the 100 a pass holds back, so they remain in the input ring and
    // inputStored() shows exactly what arrived.
    const Samples block = constant(50, 0.1);
    // Receiver 1 is beyond the count: nobody gets it.
    server->writeIQ(1, const_cast<complex<double>*>(block.data()), 50);
    QCOMPARE(late.channel(1)->inputStored(), 0u);

    // The count grew after `early` was set up: it is skipped for receiver 1.
    server->setReceivers(2);
    // The server has to check each client's own channel count as well as its own, since early has
    // no channel 1.
    server->writeIQ(1, const_cast<complex<double>*>(block.data()), 50);
    QCOMPARE(late.channel(1)->inputStored(), 50u);
    QCOMPARE(early.channel(0)->inputStored(), 0u);
    server->writeIQ(0, const_cast<complex<double>*>(block.data()), 50);
    QCOMPARE(early.channel(0)->inputStored(), 50u);
    QCOMPARE(late.channel(0)->inputStored(), 50u);

    // Listed once: one detach removes it.
    server->detach(&early);
    server->writeIQ(0, const_cast<complex<double>*>(block.data()), 50);
    QCOMPARE(early.channel(0)->inputStored(), 50u);
    QVERIFY(server->enable());
    // The server was given the addresses of local objects, so both must be detached before this
    // function ends.
    server->detach(&late);
    QVERIFY(!server->enable());
    // The instance outlives this test, so its receiver count goes back to the value set at the
    // start.
    server->setReceivers(1);
    early.close();
    late.close();
}

void TstTciStream::transmitFromFirstFullConnection()
{
    AudioServer* server = AudioServer::instance();
    server->setSrcSampleRate(39062.5);
    AudioClient first;
    AudioClient second;
    server->attach(&first);
    server->attach(&second);
    // The server hands its rate to a client when it attaches.
    QCOMPARE(first.transmitter(0)->dstSampleRate(), 39062.5);
    first.transmitter(0)->open();
    second.transmitter(0)->open();
    // An open transmitter is not enough: the connection counts only once its receiver is open too.
    QVERIFY(!server->enable(0));
    first.receiver(0)->open();
    QVERIFY(server->enable(0));

    const Samples plus = constant(4096, 0.5);
    // Opposite signs tell the sources apart, so the sign of a block read from the server names the
    // client it came from.
    const Samples minus = constant(4096, -0.5);
    QVERIFY(first.transmitter(0)->write(plus.data(), 4096));
    QVERIFY(second.transmitter(0)->write(minus.data(), 4096));
    QTRY_VERIFY_WITH_TIMEOUT(first.transmitter(0)->inputStored() <= 100u
                                 && second.transmitter(0)->inputStored() <= 100u,
                             20000);
    first.transmitter(0)->waitForFinish();
    second.transmitter(0)->waitForFinish();

    const unsigned n = 1024;
    const unsigned secondHeld = second.transmitter(0)->outputStored();
    Samples block(n);
    int fromFirst = 0;
    // About 4096 * 39062.5 / 48000 = 3333 samples are ready, enough for three blocks of 1024 with
    // some 260 left over. The check after the loop asks for two, which allows for the resampler's
    // delay.
    while (first.transmitter(0)->outputStored() >= n) {
        QVERIFY(server->read(0, block.data(), n));
        // The second client must lose nothing while the first can fill a block; the server neither
        // mixes the two nor drains them side by side.
        QCOMPARE(second.transmitter(0)->outputStored(), secondHeld);
        ++fromFirst;
    }
    QVERIFY(fromFirst >= 2);
    // The last sample is checked, not the first, because the start of a stream has not yet reached
    // its level.
    QVERIFY(block[n - 1].re > 0.45);
    const unsigned firstLeft = first.transmitter(0)->outputStored();
    // The first lacks a full block: the packet comes whole from the second.
    QVERIFY(server->read(0, block.data(), n));
    // The rest in the first client stays where it is: a block is never pieced together from two
    // clients.
    QCOMPARE(first.transmitter(0)->outputStored(), firstLeft);
    QCOMPARE(second.transmitter(0)->outputStored(), secondHeld - n);
    QVERIFY(block[n - 1].re < -0.45);

    server->detach(&first);
    server->detach(&second);
    QVERIFY(!server->enable(0));
}

void TstTciStream::audioServerWithoutClients()
{
    AudioServer* server = AudioServer::instance();
    Samples block(512);
    QVERIFY(!server->enable(0));
    QVERIFY(!server->read(0, block.data(), 512));
    // These calls have nothing to return or signal with no client attached; the test is that they
    // come back at all.
    server->write(0, block.data(), 512);
    server->chronoClockReset();
    server->chronoClock(0, 5.0f);
    // A client that attaches later converts from the rate set before.
    server->setSrcSampleRate(39062.5);
    AudioClient client;
    server->attach(&client);
    QCOMPARE(client.receiver(0)->srcSampleRate(), 39062.5);
    server->detach(&client);
}

// Gives the tests an event loop without a GUI. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstTciStream)
#include "tst_tci_stream.moc"
