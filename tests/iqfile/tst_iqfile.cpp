// IQ recording writer: files written through the byte ring are read back
// with sox (a real WAVE reader) for every layout.

#include "IQFile.h"
#include "zq_thread_safe_ptr.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

using zq::file::IQFile;


namespace {

constexpr int packetBytes = 1200; // one receive packet: 200 frames of I and Q

// Joins three little-endian bytes into a signed 24-bit value. It undoes putSample24() for values
// from -8388608 to 8388607, and p must point at three readable bytes.
qint32 sample24(const char* p)
{
    // Each byte passes through quint8 first: char may be signed, and a byte of 0x80 or more would
    // otherwise spread ones over the bytes above it.
    const quint32 u = quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16);
    // The left shift puts bit 23 into the sign bit, and the right shift on the signed type copies
    // it back down. Bytes FF FF FF give 0x00FFFFFF, then 0xFFFFFF00, which is -256, and finally
    // -1.
    return static_cast<qint32>(u << 8) >> 8;
}

// Stores the low 24 bits, lowest byte first, so -2 becomes FE FF FF. Anything above bit 23 is
// dropped without a check, so callers keep v within the 24-bit range.
void putSample24(char* p, qint32 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
}

QVector<qint32> samples(const QByteArray& raw)
{
    QVector<qint32> out;
    // The bound leaves out one or two bytes at the end that do not make a whole sample.
    for (int i = 0; i + 3 <= raw.size(); i += 3)
        out.append(sample24(raw.constData() + i));
    return out;
}

// Random 24-bit samples within +-amplitude.
QByteArray randomFrames(int bytes, quint32 seed, qint32 amplitude)
{
    // The seed alone decides the sequence, so a failing row sees the same samples again on the
    // next run.
    QRandomGenerator rng(seed);
    QByteArray out(bytes, '\0');
    // The upper bound of bounded() is exclusive, hence the + 1. With an amplitude of 8388607 the
    // values reach both +8388607 and -8388607, but not -8388608.
    for (int i = 0; i + 3 <= bytes; i += 3)
        putSample24(out.data() + i, rng.bounded(-amplitude, amplitude + 1));
    return out;
}

// Runs a program to its end and returns its trimmed output as text. On failure it returns a text
// starting with '<' that carries the error output, so a QCOMPARE on the result fails and shows the
// reason. stdOut is written on success only.
QString run(const QString& program, const QStringList& args, QByteArray* stdOut = nullptr)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished() is also false when the program could not be started, so a missing tool and
    // one that takes over 30 seconds end up here as well as a non-zero exit code.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    const QByteArray out = p.readAllStandardOutput();
    if (stdOut)
        *stdOut = out;
    // The text form is trimmed and decoded, which would damage binary output. Callers that need
    // the exact bytes take them from stdOut.
    return QString::fromLocal8Bit(out).trimmed();
}

// The samples of a WAVE file as sox decodes them.
QByteArray soxSamples(const QString& path)
{
    QByteArray raw;
    // The options ask for headerless signed 24-bit little-endian samples on standard output, the
    // layout that samples() unpacks. Rate and channel count are not given, so sox keeps those of
    // the file.
    const QString result = run(QStringLiteral("sox"),
                               {path, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
                                QStringLiteral("signed-integer"), QStringLiteral("-b"), QStringLiteral("24"),
                                QStringLiteral("-L"), QStringLiteral("-")},
                               &raw);
    // After a failed run raw is still empty. The warning gives the cause, and the callers' size
    // comparison then fails.
    if (result.startsWith(QLatin1Char('<')))
        qWarning().noquote() << result;
    return raw;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so check the size
// before reading fields at fixed offsets.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads a little-endian header field, the byte order of WAVE files, on any host. The offset is not
// checked: offset + 4 must lie within the file.
quint32 u32At(const QByteArray& file, int offset)
{
    return qFromLittleEndian<quint32>(file.constData() + offset);
}

quint16 u16At(const QByteArray& file, int offset)
{
    return qFromLittleEndian<quint16>(file.constData() + offset);
}

// The eight bytes are put in host order as an integer and then copied into the double. memcpy
// moves the bit pattern without converting the value or breaking the aliasing rules.
double doubleAt(const QByteArray& file, int offset)
{
    const quint64 bits = qFromLittleEndian<quint64>(file.constData() + offset);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The linear gain each layout is expected to apply to the samples: 0 dB, +40 dB and +30 dB, the
// last being 10^1.5 or about 31.62. The tests compute their expected levels from it.
double gainOf(IQFile::Format format)
{
    switch (format) {
    case IQFile::Own: return 1.0;
    case IQFile::Wave: return 100.0;
    case IQFile::Hdsdr: return std::pow(10.0, 1.5);
    }
    // Reached only by a value outside the three enumerators.
    return 0.0;
}

// The local time in a header's eight 16-bit fields at `offset`.
QDateTime timeAt(const QByteArray& file, int offset)
{
    // The fields are year, month, weekday, day, hour, minute, second and millisecond. The weekday
    // at offset + 4 is skipped because the date already determines it.
    const QDate date(u16At(file, offset), u16At(file, offset + 2), u16At(file, offset + 6));
    const QTime time(u16At(file, offset + 8), u16At(file, offset + 10), u16At(file, offset + 12),
                     u16At(file, offset + 14));
    return QDateTime(date, time);
}

// A writer whose disk stalls once: its first sample write takes `holdMs`,
// or until release().
class StallingIqFile : public IQFile
{
public:
    explicit StallingIqFile(int holdMs) : m_holdMs(holdMs) {}
    // The order matters. release() wakes a write that is still being held, so close() need not
    // wait out the hold. close() has to run in this destructor, because a late write still needs
    // this class's override, mutex and condition variable, which are gone once the base destructor
    // runs.
    ~StallingIqFile() override
    {
        release();
        close();
    }
    void release()
    {
        {
            // The flag changes under the mutex, so a waiter cannot test it, find it false and then
            // miss the notification. The inner scope frees the mutex before the waiter is woken.
            std::lock_guard<std::mutex> lock(m_lock);
            m_released = true;
        }
        m_wake.notify_all();
    }

protected:
    qint64 writeSamples(const char* data, qint64 bytes) override
    {
        // exchange() returns the previous value, so exactly one call gets false and waits; later
        // calls go straight to the base class.
        if (!m_held.exchange(true)) {
            std::unique_lock<std::mutex> lock(m_lock);
            // The mutex is free while waiting, so release() can take it. The predicate covers
            // spurious wake-ups and a release() that came before the wait, in which case there is
            // no delay.
            m_wake.wait_for(lock, std::chrono::milliseconds(m_holdMs), [this] { return m_released; });
        }
        return IQFile::writeSamples(data, bytes);
    }

private:
    const int m_holdMs;
    // Never reset, so an instance stalls once in its life, not once per file.
    std::atomic<bool> m_held{false};
    std::mutex m_lock;
    std::condition_variable m_wake;
    // Guarded by m_lock.
    bool m_released = false;
};

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a test once for each row of
// the matching _data slot. All tests write into the one temporary folder, so every file name
// carries its own prefix plus the row's tag or value to keep results apart.
class TestIqFile : public QObject
{
    Q_OBJECT

private slots:
    // A failure here makes Qt Test leave out all the tests, so a missing sox is reported once
    // instead of in every row.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty(), "sox is needed");
    }

    void roundTrip_data();
    void roundTrip();
    void emptyRecording_data();
    void emptyRecording();
    void scaleKnownValues_data();
    void scaleKnownValues();
    void complexSamples_data();
    void complexSamples();
    void formatClamped_data();
    void formatClamped();
    void refusedBlocks_data();
    void refusedBlocks();
    void floodDropsWholeBlocks();
    void stalledDisk_data();
    void stalledDisk();
    void openWhileRecordingRefused();
    void openFailsOnUnwritablePath();
    void destroyingFinishesFile();
    void clippedSamplesCounted_data();
    void clippedSamplesCounted();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Deletes the folder and the recordings in it when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestIqFile::roundTrip_data()
{
    QTest::addColumn<IQFile::Format>("format");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("preamp");
    QTest::addColumn<int>("amplitude");

    // The amplitude decides whether a row saturates. 60000 * 100 is 6000000 and 200000 * 31.62 is
    // about 6.3 million, both below 8388607, while the full-scale rows overflow wherever the gain
    // is above 1.
    QTest::newRow("own, full scale") << IQFile::Own << 39062.5 << 14074000.0 << 12.5 << 8388607;
    QTest::newRow("plain") << IQFile::Wave << 312500.0 << 7100000.0 << 0.0 << 60000;
    QTest::newRow("plain, saturating") << IQFile::Wave << 78125.0 << 3573000.0 << 0.0 << 8388607;
    QTest::newRow("auxi") << IQFile::Hdsdr << 156250.0 << 145500000.0 << -3.0 << 200000;
    QTest::newRow("auxi, saturating") << IQFile::Hdsdr << 39062.5 << 1840000.0 << 0.0 << 8388607;
}

void TestIqFile::roundTrip()
{
    QFETCH(IQFile::Format, format);
    QFETCH(double, rate);
    QFETCH(double, frequency);
    QFETCH(double, preamp);
    QFETCH(int, amplitude);

    const QString name = path(QStringLiteral("round_%1.wav").arg(QTest::currentDataTag()).replace(' ', '_'));
    // 30 packets fit the ring together, so none may be refused.
    const QByteArray input = randomFrames(30 * packetBytes, 20261215u + quint32(format), amplitude);

    auto recorder = zq::memory::make_safe_ptr<IQFile>();
    {
        // The pointer itself is the lockable object, so the settings and open() run as one step
        // under a single lock.
        std::lock_guard<decltype(recorder)> lock(recorder);
        recorder.get()->setFormat(format);
        recorder.get()->setSampleRate(rate);
        recorder.get()->setPreamp(preamp);
        QVERIFY(recorder.get()->open(name));
    }
    const QDateTime before = QDateTime::currentDateTime();
    for (int i = 0; i < 30; ++i) {
        // write() takes a non-const pointer while input is const, hence the cast.
        auto* block = reinterpret_cast<unsigned char*>(const_cast<char*>(input.constData())) + i * packetBytes;
        QVERIFY(recorder->write(block, packetBytes));
    }
    // The header carries the frequency current when the recording ends; a
    // format change only applies to the next recording.
    recorder->setFrequency(frequency);
    // Picks another layout than the one being recorded. If it took effect early, the chunk and
    // gain checks below would fail.
    recorder->setFormat(static_cast<IQFile::Format>((int(format) + 1) % 3));
    recorder->close();
    QVERIFY(!recorder->isOpen());

    // The WAVE header holds a whole number of hertz, so 39062.5 is expected as 39062. The exact
    // rate is checked further down in the own layout's chunk.
    QCOMPARE(run(QStringLiteral("soxi"), {QStringLiteral("-r"), name}), QString::number(qint64(rate)));
    QCOMPARE(run(QStringLiteral("soxi"), {QStringLiteral("-c"), name}), QStringLiteral("2"));
    QCOMPARE(run(QStringLiteral("soxi"), {QStringLiteral("-b"), name}), QStringLiteral("24"));

    const QVector<qint32> in = samples(input);
    const QVector<qint32> out = samples(soxSamples(name));
    QCOMPARE(out.size(), in.size());
    const double gain = gainOf(format);
    for (int i = 0; i < in.size(); ++i) {
        // Mirrors the writer's saturation: a product outside the 24-bit range has to end at the
        // nearer limit and not wrap around.
        const double expected = qBound(-8388608.0, in[i] * gain, 8388607.0);
        // One unit of tolerance covers the rounding of the scaled value to an integer, such as
        // 31.62 stored as 31.
        if (std::abs(out[i] - expected) > 1.0)
            QFAIL(qPrintable(QStringLiteral("sample %1: %2 became %3, expected %4")
                                 .arg(i).arg(in[i]).arg(out[i]).arg(expected)));
    }

    const QByteArray file = readAll(name);
    if (format == IQFile::Own) {
        // The RIFF header takes 12 bytes and the fmt chunk 8 + 16, so the next chunk id is at 36,
        // its size at 40 and its body at 44.
        QCOMPARE(file.mid(36, 4), QByteArray("tarv"));
        QCOMPARE(u32At(file, 44), 1u);
        QCOMPARE(u16At(file, 48), quint16(before.date().year()));
        const quint16 weekday = u16At(file, 52);
        QVERIFY(weekday >= 1 && weekday <= 7);
        // Chunk body at 44: version, start, stop, 4 zero bytes, then the doubles.
        QCOMPARE(u32At(file, 80), 0u);
        // The frequency was set after the last block, so finding it here shows that the header is
        // completed on closing. The offset is 44 + 4 for the version + 2 * 16 for the times + 4
        // zero bytes = 84.
        QCOMPARE(doubleAt(file, 84), frequency);
        QCOMPARE(doubleAt(file, 92), rate);
        QCOMPARE(doubleAt(file, 100), preamp);
        QCOMPARE(file.mid(108, 4), QByteArray("data"));
    } else if (format == IQFile::Hdsdr) {
        QCOMPARE(file.mid(36, 4), QByteArray("auxi"));
        // This layout stores whole hertz in 32 bits, where the own chunk has a double.
        QCOMPARE(u32At(file, 76), quint32(frequency));
        QCOMPARE(u16At(file, 44), quint16(before.date().year()));
    }
}

void TestIqFile::emptyRecording_data()
{
    QTest::addColumn<IQFile::Format>("format");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<quint32>("riffSize");

    // The plain header is 12 + 24 + 8 = 44 bytes; the extra chunk adds 72 bytes in the own layout
    // and 172 in the auxi one. The RIFF size does not count its own first 8 bytes, so it is the
    // file size minus 8.
    QTest::newRow("own") << IQFile::Own << 116 << 108u;
    QTest::newRow("plain") << IQFile::Wave << 44 << 36u;
    QTest::newRow("auxi") << IQFile::Hdsdr << 216 << 208u;
}

void TestIqFile::emptyRecording()
{
    QFETCH(IQFile::Format, format);
    QFETCH(int, fileSize);
    QFETCH(quint32, riffSize);

    const QString name = path(QStringLiteral("empty_%1.wav").arg(int(format)));
    IQFile recorder;
    recorder.setFormat(format);
    QVERIFY(recorder.open(name));
    recorder.close();

    const QByteArray file = readAll(name);
    QCOMPARE(file.size(), fileSize);
    QCOMPARE(u32At(file, 4), riffSize);
    // With no samples the file ends right behind the data chunk's size field, so that field is the
    // last four bytes in every layout.
    QCOMPARE(u32At(file, fileSize - 4), 0u); // data size
    QCOMPARE(run(QStringLiteral("soxi"), {QStringLiteral("-s"), name}), QStringLiteral("0"));
}

void TestIqFile::scaleKnownValues_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");

    const double auxi = std::pow(10.0, 1.5);
    QTest::newRow("+40 dB of 1") << 100.0 << 1 << 100;
    QTest::newRow("+40 dB of -1") << 100.0 << -1 << -100;
    // Products are rounded down, not to the nearest: 31.62 gives 31 and, in the next row, -31.62
    // gives -32.
    QTest::newRow("+30 dB of 1") << auxi << 1 << 31;
    QTest::newRow("+30 dB of -1") << auxi << -1 << -32;
    // The smallest input that saturates: 83887 * 100 is 8388700, while 83886 * 100 is 8388600 and
    // still fits. 265272 plays the same part for +30 dB.
    QTest::newRow("+40 dB saturates high") << 100.0 << 83887 << 8388607;
    QTest::newRow("+40 dB saturates low") << 100.0 << -83887 << -8388608;
    QTest::newRow("+30 dB saturates high") << auxi << 265272 << 8388607;
}

void TestIqFile::scaleKnownValues()
{
    QFETCH(double, gain);
    QFETCH(int, in);
    QFETCH(int, out);

    std::vector<unsigned char> frame(6, 0);
    putSample24(reinterpret_cast<char*>(frame.data()), in);
    IQFile::scale(frame, gain);
    QCOMPARE(sample24(reinterpret_cast<const char*>(frame.data())), out);
    // The second sample of the frame was zero and has to stay so, which shows that scaling one
    // sample does not spill into its neighbour.
    QCOMPARE(sample24(reinterpret_cast<const char*>(frame.data()) + 3), 0);
}

void TestIqFile::complexSamples_data()
{
    QTest::addColumn<double>("re");
    QTest::addColumn<double>("im");
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("q");

    // Full scale is 8388607 and the result is rounded down: 0.5 gives 4194303.5 and so 4194303,
    // while -0.5 gives -4194304.
    QTest::newRow("half scale") << 0.5 << -0.5 << 4194303 << -4194304;
    QTest::newRow("zero") << 0.0 << 0.0 << 0 << 0;
    QTest::newRow("beyond full scale clips") << 1.5 << -2.0 << 8388607 << -8388608;
}

void TestIqFile::complexSamples()
{
    QFETCH(double, re);
    QFETCH(double, im);
    QFETCH(int, i);
    QFETCH(int, q);

    const QString name = path(QStringLiteral("complex_%1.wav").arg(QTest::currentDataTag()).replace(' ', '_'));
    IQFile recorder;
    recorder.setFormat(IQFile::Own);
    std::vector<Kestrova::complex<double>> block(200, Kestrova::complex<double>{re, im});
    QVERIFY(!recorder.write(block)); // not recording yet
    QVERIFY(recorder.open(name));
    QVERIFY(recorder.write(block));
    recorder.close();

    const QVector<qint32> out = samples(soxSamples(name));
    QCOMPARE(out.size(), 400);
    QCOMPARE(out.first(), i);
    QCOMPARE(out[1], q);
    QCOMPARE(out.last(), q);
}

void TestIqFile::formatClamped_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<IQFile::Format>("stored");

    // Numbers outside the enumeration move to its nearest end instead of being stored as they are.
    QTest::newRow("-1") << -1 << IQFile::Own;
    QTest::newRow("1") << 1 << IQFile::Wave;
    QTest::newRow("5") << 5 << IQFile::Hdsdr;
}

void TestIqFile::formatClamped()
{
    QFETCH(int, given);
    QFETCH(IQFile::Format, stored);

    IQFile recorder;
    QCOMPARE(recorder.format(), IQFile::Hdsdr); // a new writer
    recorder.setFormat(static_cast<IQFile::Format>(given));
    QCOMPARE(recorder.format(), stored);
}

void TestIqFile::refusedBlocks_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<int>("length");

    QTest::newRow("idle") << false << packetBytes;
    QTest::newRow("empty block") << true << 0;
    // Seven bytes are one 6-byte frame and one byte more. Accepting them would shift all later
    // samples out of step.
    QTest::newRow("partial frame") << true << 7;
    QTest::newRow("larger than the ring") << true << int(IQFile::ringBytes) + 8;
}

void TestIqFile::refusedBlocks()
{
    QFETCH(bool, recording);
    QFETCH(int, length);

    const QString name = path(QStringLiteral("refused_%1.wav").arg(QTest::currentDataTag()).replace(' ', '_'));
    IQFile recorder;
    recorder.setFormat(IQFile::Wave);
    if (recording)
        QVERIFY(recorder.open(name));
    // The 6 extra bytes give the write after close() a whole frame to offer, even in the row with
    // length 0.
    QByteArray block = randomFrames(length + 6, 7u, 1000);
    QVERIFY(!recorder.write(reinterpret_cast<unsigned char*>(block.data()), unsigned(length)));
    if (!recording)
        return;
    recorder.close();
    QVERIFY(!recorder.write(reinterpret_cast<unsigned char*>(block.data()), 6)); // after the end
    // In the plain layout the data size is at offset 40. Zero shows that no part of a refused
    // block reached the file.
    QCOMPARE(u32At(readAll(name), 40), 0u);
}

// The producer outruns the writer (whose disk stalls until the flood is
// over): refused blocks are lost whole and counted, every accepted block
// reaches the file in order, including the last ones queued before the end.
void TestIqFile::floodDropsWholeBlocks()
{
    const QString name = path(QStringLiteral("flood.wav"));
    // The hold time is only an upper limit; release() ends the stall as soon as the flood is over.
    StallingIqFile recorder(60000);
    recorder.setFormat(IQFile::Own);
    QVERIFY(recorder.open(name));

    // Every block is made before the flood, so the blocks reach the ring far
    // faster than the writer, which looks once a millisecond, can take them.
    constexpr int blocks = 2 * int(IQFile::ringBytes) / packetBytes;
    // Each sample of block n holds the number n, so the file itself tells which block a sample
    // came from and whether blocks were mixed or reordered.
    QByteArray all(blocks * packetBytes, '\0');
    for (int n = 1; n <= blocks; ++n) {
        char* block = all.data() + (n - 1) * packetBytes;
        for (int i = 0; i < packetBytes; i += 3)
            putSample24(block + i, n);
    }
    QVector<int> accepted;
    for (int n = 1; n <= blocks; ++n) {
        if (recorder.write(reinterpret_cast<unsigned char*>(all.data()) + (n - 1) * packetBytes, packetBytes))
            accepted.append(n);
    }
    // Must come before close(), which has to get the queued blocks written and would otherwise
    // wait for the rest of the 60 seconds.
    recorder.release();
    recorder.close();

    // Without a refused block the counters below would be compared with zero and the test would
    // show nothing about overflow.
    QVERIFY2(accepted.size() < blocks, "the ring never ran full");
    QVERIFY(!accepted.isEmpty());
    QCOMPARE(recorder.droppedBlocks(), quint64(blocks - accepted.size()));
    // A block of 1200 bytes is 200 frames of 6 bytes, or 400 samples of 3 bytes.
    QCOMPARE(recorder.droppedFrames(), recorder.droppedBlocks() * (packetBytes / 6));
    const QVector<qint32> out = samples(soxSamples(name));
    QCOMPARE(out.size(), accepted.size() * (packetBytes / 3));
    for (int b = 0; b < accepted.size(); ++b) {
        for (int s = 0; s < packetBytes / 3; ++s) {
            if (out[b * (packetBytes / 3) + s] != accepted[b])
                QFAIL(qPrintable(QStringLiteral("block %1 sample %2 holds %3, expected %4")
                                     .arg(b).arg(s).arg(out[b * (packetBytes / 3) + s]).arg(accepted[b])));
        }
    }
}

// The stream's pace at the highest rate, 312500 Hz: a 1200-byte block every
// 640 us, while the disk stalls once. Blocks that find no room are counted
// and logged; every other one reaches the file in order, and the header's
// times span exactly the samples the file holds.
void TestIqFile::stalledDisk_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("lossExpected");
    QTest::newRow("100 ms") << 100 << false;
    QTest::newRow("500 ms") << 500 << false;
    // At 1200 bytes per 640 us the stream brings 1875000 bytes a second, so 5.5 seconds bring
    // about 10.3 million bytes, more than the ring takes.
    QTest::newRow("longer than the ring") << 5500 << true;
}

void TestIqFile::stalledDisk()
{
    QFETCH(int, holdMs);
    QFETCH(bool, lossExpected);

    const QString name = path(QStringLiteral("stalled_%1.wav").arg(holdMs));
    StallingIqFile recorder(holdMs);
    recorder.setFormat(IQFile::Own);
    recorder.setSampleRate(312500.0);
    // Has to be registered before the warning can appear. Qt Test also fails the row if the
    // message never comes, so this checks that the loss is logged.
    if (lossExpected)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lost \\d+ blocks")));
    QVERIFY(recorder.open(name));

    QVector<int> accepted;
    int sent = 0;
    // Only this thread touches sent and accepted until join(), and the test reads them only
    // afterwards, so they need no lock.
    std::thread producer([&] {
        QByteArray block(packetBytes, '\0');
        const auto start = std::chrono::steady_clock::now();
        // The extra 400 ms let the stream go on after the stall, so the file also holds blocks
        // sent while the writer was catching up.
        const auto end = start + std::chrono::milliseconds(holdMs + 400);
        auto next = start;
        while (next < end) {
            ++sent;
            for (int i = 0; i < packetBytes; i += 3)
                putSample24(block.data() + i, sent);
            if (recorder.write(reinterpret_cast<unsigned char*>(block.data()), packetBytes))
                accepted.append(sent);
            // The next time is counted from the schedule and not from the present moment. After a
            // late wake-up the loop sends the overdue blocks at once, which keeps the average
            // rate.
            next += std::chrono::microseconds(640);
            std::this_thread::sleep_until(next);
        }
    });
    producer.join();
    recorder.close();

    const quint64 refused = quint64(sent - accepted.size());
    qInfo("%d blocks sent, %llu refused", sent, static_cast<unsigned long long>(refused));
    QCOMPARE(recorder.droppedBlocks(), refused);
    QCOMPARE(recorder.droppedFrames(), refused * (packetBytes / 6));
    QCOMPARE(refused > 0, lossExpected);
    const QVector<qint32> out = samples(soxSamples(name));
    QCOMPARE(out.size(), accepted.size() * (packetBytes / 3));
    // The first and last sample of each block are enough here to show the order and the block
    // limits.
    for (int b = 0; b < accepted.size(); ++b)
        if (out[b * (packetBytes / 3)] != accepted[b] || out[(b + 1) * (packetBytes / 3) - 1] != accepted[b])
            QFAIL(qPrintable(QStringLiteral("block %1 holds %2, expected %3").arg(b).arg(out[b * (packetBytes / 3)]).arg(accepted[b])));

    const QByteArray file = readAll(name);
    // In the own layout the start time is at 48 and the stop time 16 bytes later.
    const qint64 spanMs = timeAt(file, 48).msecsTo(timeAt(file, 64));
    // Only accepted blocks count, so the stop time must follow the samples and not the clock. 1000
    // blocks are 200000 frames, which last 640 ms at 312500 Hz.
    const qint64 samplesMs = qint64(accepted.size()) * (packetBytes / 6) * 1000 / 312500;
    // Both times are whole milliseconds, so cutting off the fractions may make them differ by one.
    QVERIFY2(std::abs(spanMs - samplesMs) <= 1,
             qPrintable(QStringLiteral("header spans %1 ms, the samples %2 ms").arg(spanMs).arg(samplesMs)));
}

void TestIqFile::openWhileRecordingRefused()
{
    IQFile recorder;
    recorder.setFormat(IQFile::Wave);
    recorder.close(); // idle: nothing to finish
    QVERIFY(recorder.open(path(QStringLiteral("first.wav"))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("already opened")));
    QVERIFY(!recorder.open(path(QStringLiteral("second.wav"))));
    QVERIFY(recorder.isOpen());
    // The refusal has to come before the disk is touched, or an existing file of that name could
    // be emptied.
    QVERIFY(!QFile::exists(path(QStringLiteral("second.wav"))));
    recorder.close();
    // One object records any number of files in turn.
    QVERIFY(recorder.open(path(QStringLiteral("second.wav"))));
    recorder.close();
    QCOMPARE(readAll(path(QStringLiteral("second.wav"))).size(), 44);
}

void TestIqFile::openFailsOnUnwritablePath()
{
    IQFile recorder;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to open file for writing")));
    QVERIFY(!recorder.open(path(QStringLiteral("missing/folder/x.wav"))));
    QVERIFY(!recorder.isOpen());
    unsigned char frame[6] = {};
    // One whole frame is a valid length, so the refusal can only come from the failed open().
    QVERIFY(!recorder.write(frame, 6));
}

void TestIqFile::destroyingFinishesFile()
{
    const QString name = path(QStringLiteral("destroyed.wav"));
    QByteArray block = randomFrames(packetBytes, 11u, 1000);
    {
        IQFile recorder;
        recorder.setFormat(IQFile::Hdsdr);
        QVERIFY(recorder.open(name));
        QVERIFY(recorder.write(reinterpret_cast<unsigned char*>(block.data()), packetBytes));
    }
    // Nothing called close(), so the right frame count, 1200 / 6 = 200, shows that the destructor
    // wrote the queued block and completed the header.
    QCOMPARE(run(QStringLiteral("soxi"), {QStringLiteral("-s"), name}), QString::number(packetBytes / 6));
}


// The plain and "auxi" layouts keep their gain (other programs read their
// levels) and count what it takes beyond full scale: every sample the file
// holds at a rail that its input did not reach.
void TestIqFile::clippedSamplesCounted_data()
{
    QTest::addColumn<IQFile::Format>("format");
    QTest::addColumn<double>("dBFS");
    // The gain adds to the tone's level: -6 + 40 is 34 dB above full scale and clips, while -50 +
    // 40 stays 10 dB below. The HDSDR rows reach +24 and -5 dB in the same way.
    QTest::newRow("plain WAVE, -6 dBFS tone") << IQFile::Wave << -6.0;
    QTest::newRow("plain WAVE, -50 dBFS tone") << IQFile::Wave << -50.0;
    QTest::newRow("HDSDR layout, -6 dBFS tone") << IQFile::Hdsdr << -6.0;
    QTest::newRow("HDSDR layout, -35 dBFS tone") << IQFile::Hdsdr << -35.0;
    QTest::newRow("own layout, -6 dBFS tone") << IQFile::Own << -6.0;
}

void TestIqFile::clippedSamplesCounted()
{
    QFETCH(IQFile::Format, format);
    QFETCH(double, dBFS);
    const QString name = path(QStringLiteral("clip_%1.wav").arg(QTest::currentDataTag()).replace(' ', '_'));
    // A tone of 1 kHz at 48 kHz, 20 packets.
    QByteArray input(20 * packetBytes, '\0');
    // Converts dBFS to a peak value; -6 dB is about 0.501 of full scale, or 4.2 million. Every row
    // stays below full scale, so a sample at a rail in the file was put there by the gain.
    const double amplitude = 8388607.0 * std::pow(10.0, dBFS / 20.0);
    for (int i = 0; i + 6 <= input.size(); i += 6) {
        const double phase = 2.0 * M_PI * 1000.0 * (i / 6) / 48000.0;
        putSample24(input.data() + i, qint32(std::lround(amplitude * std::cos(phase))));
        putSample24(input.data() + i + 3, qint32(std::lround(amplitude * std::sin(phase))));
    }
    IQFile recorder;
    recorder.setFormat(format);
    recorder.setSampleRate(48000);
    QVERIFY(recorder.open(name));
    for (int i = 0; i < 20; ++i)
        QVERIFY(recorder.write(reinterpret_cast<unsigned char*>(input.data()) + i * packetBytes, packetBytes));
    recorder.close();

    const QVector<qint32> out = samples(soxSamples(name));
    QCOMPARE(out.size(), input.size() / 3);
    quint64 atRails = 0;
    for (qint32 v : out)
        atRails += (v == 8388607 || v == -8388608) ? 1 : 0;
    qInfo("%llu of %d samples at full scale, %llu counted", static_cast<unsigned long long>(atRails), out.size(),
          static_cast<unsigned long long>(recorder.clippedSamples()));
    // The writer's own count has to match the one taken from the decoded file.
    QCOMPARE(recorder.clippedSamples(), atRails);
    // A layout whose gain keeps the tone within range clips nothing.
    QCOMPARE(atRails > 0, format != IQFile::Own && dBFS + 20.0 * std::log10(gainOf(format)) > 0.0);
    // The level the layout's gain gave the samples that were not clipped.
    const QVector<qint32> in = samples(input);
    for (int i = 0; i < in.size(); ++i) {
        const double expected = in[i] * gainOf(format);
        // Samples at or near the limit are left out, since saturation changes their level; the
        // others must match the gain within one unit of rounding.
        if (std::abs(expected) < 8388000.0 && std::abs(out[i] - expected) > 1.0)
            QFAIL(qPrintable(QStringLiteral("sample %1: %2 became %3").arg(i).arg(in[i]).arg(out[i])));
    }
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestIqFile)
#include "tst_iqfile.moc"
