/*
 * Feeds made-up audio through the line-out sinks and checks the WAV and MP3 files, messages,
 * signals and settings that come out. Many cases fill a page with setPage() and let record() run a
 * sink of its own until a LengthSource is used up; the closed files are then read back by
 * checkSizes(), soxi or ffprobe. The others work on the channels of the one LineOutManager and so
 * share its state: cleanup() closes them, waits for running conversions and clears the messages,
 * while cases that raise the channel count lower it again themselves. initTestCase() has to
 * register the sound devices before a channel is first asked for.
 */
#include "CwCoreAbstract.h"
#include "CwKeyControl.h"
#include "LineOutChannel.h"
#include "LineOutDevice.h"
#include "LineOutManager.h"
#include "LineOutMessage.h"
#include "LineOutWaveFile.h"
#include "SonovexControl.h"
#include "SonovexManager.h"
#include "SoundTestRig.h"
#include "ToMP3.h"
#include "WaveFile.h"
#include "options/LineOutChannelOptions.h"
#include "options/LineOutManagerOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <sys/resource.h>
#include <thread>

#include <atomic>
#include <csignal>
#include <cmath>

namespace {

// A source that hands out a chosen length of audio as fast as it is asked,
// then has nothing more: a 61 s file is written in well under a second.
// Block k holds the value level(k) in every sample.
struct LengthSource
{
    // `remaining` counts single samples, two per stereo frame, so 48000 frames become 96000.
    explicit LengthSource(qint64 frames) : remaining(frames * 2) {}

    // Steps of 0.00001 from 0 up to 0.49999, then again from 0. The values stay below saturation,
    // and blocks keep distinct, rising levels for the first 50000 of them, which
    // fullRingDropsWholeBlocks() builds on.
    static float level(quint64 block) { return float(block % 50000) * 1e-5f; }

    bool operator()(std::vector<float>&, std::vector<float>& out, size_t, size_t)
    {
        // Hands out whole blocks only. When less than a block is left it refuses and leaves the
        // buffer alone, so `remaining` need not reach zero; the waits therefore look for a value
        // below one block.
        if (remaining.load() < static_cast<qint64>(out.size()))
            return false;
        remaining -= static_cast<qint64>(out.size());
        std::fill(out.begin(), out.end(), level(blocks++));
        return true;
    }

    // Atomic because the test's thread watches it, and in some cases refills it, while the sink is
    // reading.
    std::atomic<qint64> remaining;
    std::atomic<quint64> blocks{0};
};

AudioDeviceAbstract::audio_callback callbackOf(LengthSource& source)
{
    // Captures a reference: the source must outlive the sink's or channel's use of the callback. A
    // copy is impossible, since the atomics make LengthSource uncopyable.
    return [&source](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
        return source(in, out, ic, oc);
    };
}

// A program that is missing, takes over a minute or exits with an error gives an empty string,
// which then fails the caller's comparison.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A file that can't be opened looks the same as an empty one.
QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 le32(const QByteArray& bytes, int at)
{
    // Each byte goes through quint8 first, since a plain char may be negative and would spill ones
    // into the higher bits. The bytes 70 17 00 00 give 0x1770, which is 6000.
    return quint32(quint8(bytes[at])) | (quint32(quint8(bytes[at + 1])) << 8) |
           (quint32(quint8(bytes[at + 2])) << 16) | (quint32(quint8(bytes[at + 3])) << 24);
}

QStringList filesIn(const QString& folder, const QString& pattern = QStringLiteral("*"))
{
    // Folders and hidden files are left out, and the list is sorted by name.
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

// Records `frames` of the length source with a fresh sink on `page`.
void record(LineOutChannelOptions& page, qint64 frames)
{
    LineOutWaveFile sink(&page, nullptr);
    LengthSource source(frames);
    // A failed check in a helper leaves just the helper; the calling case runs on and fails at its
    // own checks of the files.
    QVERIFY(sink.open(callbackOf(source)));
    // 960 samples are 480 frames, or 10 ms at 48000 frames a second. With less than that left the
    // source counts as used up.
    QTRY_VERIFY_WITH_TIMEOUT(source.remaining.load() < 960, 60000);
    // Closing completes the file. The sizes in its header are checked after this point, not
    // before.
    sink.close();
}

void setPage(LineOutChannelOptions& page, const QString& folder, const QString& title, int minutes, bool mp3)
{
    page.ui().lePath->setText(folder);
    page.ui().leTitle->setText(title);
    page.ui().sbTime->setValue(minutes);
    page.ui().chbConvertToMp3->setChecked(mp3);
}

// The header sizes of a closed file agree with its length.
void checkSizes(const QString& file)
{
    const QByteArray bytes = readFile(file);
    QVERIFY(bytes.size() >= Wave::WaveFile::headerBytes);
    // The data size stands at byte 40 and the RIFF size at byte 4; the latter leaves out its own
    // first eight bytes. With 6000 bytes of samples the file has 6044 bytes and the RIFF size is
    // 6036.
    const quint32 data = le32(bytes, 40);
    QCOMPARE(qint64(data) + 44, qint64(bytes.size()));
    QCOMPARE(le32(bytes, 4), data + 36);
}

} // namespace

class TestLineOut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void waveBytes_data();
    void waveBytes();
    void headerReader_data();
    void headerReader();
    void rollover();
    void nothingFedMakesNoFile();
    void names_data();
    void names();
    void takenNamesAreNeverTruncated();
    void twoChannelsOneFolder();
    void settingsAreTakenAtOpen();
    void unwritableFolderRefused_data();
    void unwritableFolderRefused();
    void refusedWriteEndsTheFile();
    void vanishedFolderToldOnce();
    void mp3_data();
    void mp3();
    void longMp3_data();
    void longMp3();
    void readerSleepsWithoutData();
    void fullRingDropsWholeBlocks();
    void openCloseOrder();
    void callbackReplacedWhileReading();
    void keysReachTheirChannelOnly();
    void keysReachTheSidetonesOffTheGuiThread();
    void pages();
    void wavetimeClamped_data();
    void wavetimeClamped();
    void noFfmpegHint();
    void settingsGroups();

private:
    SoundTestRig& m_rig = SoundTestRig::forThisProcess();
    QDialog m_optionsDialog;
    // Collects what the program would tell the user, through the handler set in initTestCase().
    // Emptied after each case, so a case compares just its own messages.
    QStringList m_messages;
};

void TestLineOut::initTestCase()
{
    QVERIFY(m_rig.prepare());
    QCoreApplication::setApplicationName("Tarvos2"); // as the program's start does
    // The dialog's address travels as a plain number, so nothing keeps the dialog alive for those
    // who read it. As a member it lives as long as the test object.
    qApp->setProperty("AppMainOptions", QVariant::fromValue(reinterpret_cast<qulonglong>(&m_optionsDialog)));
    // As in the program: the sound-device plug-in registers before the
    // channels read their device lists.
    SonovexManager::instance()->setControl(std::make_shared<SonovexControl>());
    LineOutMessage::setHandler([this](QWidget*, const QString&, const QString& text) { m_messages << text; });
    ToMP3::setFfmpeg(QStringLiteral("/usr/bin/ffmpeg"));
}

void TestLineOut::cleanup()
{
    // Channels are closed first, because finishing a recording can queue a conversion. The pool is
    // then waited for, so that no conversion runs on into the next case or meets a changed ffmpeg
    // path.
    LineOutManager::instance()->closeAll();
    QThreadPool::globalInstance()->waitForDone();
    ToMP3::setFfmpeg(QStringLiteral("/usr/bin/ffmpeg"));
    m_messages.clear();
}

void TestLineOut::waveBytes_data()
{
    QTest::addColumn<float>("sample");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0.0") << 0.0f << QByteArray::fromHex("000000");
    // Low byte first: cc cc 2c is 0x2ccccc, or 2936012, about 0.7 of half the 24-bit range. The
    // next row expects -2936013, one further from zero, so values are rounded down and not toward
    // zero.
    QTest::newRow("0.5") << 0.5f << QByteArray::fromHex("cccc2c");
    QTest::newRow("-0.5") << -0.5f << QByteArray::fromHex("3333d3");
    QTest::newRow("1.0") << 1.0f << QByteArray::fromHex("999959");
    // Twice full level would be about 1.4 of the range, so it must stop at the largest value,
    // 0x7fffff, instead of wrapping round to a negative one.
    QTest::newRow("2.0 saturates") << 2.0f << QByteArray::fromHex("ffff7f");
    QTest::newRow("-2.0 saturates") << -2.0f << QByteArray::fromHex("000080");
}

void TestLineOut::waveBytes()
{
    QFETCH(float, sample);
    QFETCH(QByteArray, bytes);
    // Filled with a pattern first, so that a byte encode() failed to write would show.
    unsigned char out[3] = {0xAA, 0xAA, 0xAA};
    Wave::WaveFile::encode(sample, out);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), 3), bytes);

    // The same bytes through a file, after the 44-byte header.
    QTemporaryDir dir;
    Wave::WaveFile file;
    QVERIFY(file.open(dir.filePath("one.wav")));
    std::vector<float> frame{sample, sample};
    QVERIFY(file.write(frame));
    // The count is in frames: two samples make one.
    QCOMPARE(file.writed(), qint64(1));
    file.close();
    const QByteArray written = readFile(dir.filePath("one.wav"));
    // 44 bytes of header and two samples of three bytes.
    QCOMPARE(written.size(), 50);
    QCOMPARE(written.mid(44, 3), bytes);
    QCOMPARE(written.mid(47, 3), bytes);
}

void TestLineOut::headerReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("dataOffset");
    QTest::addColumn<quint32>("dataSize");
    const QByteArray ours = Wave::WaveFile::header(6000);
    QTest::newRow("ours") << ours << true << qint64(44) << quint32(6000);
    // A chunk of odd length is followed by a padding byte that its size doesn't count. LIST says 3
    // but takes 8 + 3 + 1 = 12 bytes, which moves the samples from 44 to 56.
    QByteArray withList = ours.left(36) + QByteArray("LIST\x03\0\0\0abc\0", 12) + ours.mid(36);
    QTest::newRow("odd LIST chunk padded") << withList << true << qint64(56) << quint32(6000);
    QTest::newRow("not RIFF") << QByteArray("RIFX").append(ours.mid(4)) << false << qint64(0) << quint32(0);
    // Byte 30 lies inside the body of the fmt chunk, which runs from 20 to 35; the next row stops
    // exactly at its end.
    QTest::newRow("cut in fmt") << ours.left(30) << false << qint64(0) << quint32(0);
    QTest::newRow("no data header") << ours.left(36) << false << qint64(0) << quint32(0);
    QByteArray huge = ours;
    // Bytes 16 to 19 are the size of the fmt chunk. The largest 32-bit number must be refused
    // without reading past the buffer, and without wrapping round when it is added to an offset.
    huge.replace(16, 4, QByteArray("\xff\xff\xff\xff", 4));
    QTest::newRow("fmt size beyond the bytes") << huge << false << qint64(0) << quint32(0);
    // The 12 bytes of the RIFF start, then the data header, then the 24 bytes of the fmt chunk:
    // all the parts are there, in an order the reader has to refuse.
    QTest::newRow("data before fmt") << ours.left(12) + ours.mid(36) + ours.mid(12, 24) << false << qint64(0)
                                     << quint32(0);
}

void TestLineOut::headerReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    // The buffer ends with the data header and holds no samples. That is enough for a valid
    // result: the reader reports where the samples start and how many bytes are announced.
    const auto info = Wave::readHeader(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    QCOMPARE(info.has_value(), valid);
    // The offset and size in the rows of broken headers are fillers and are not compared.
    if (!valid)
        return;
    QCOMPARE(info->formatTag, quint16(1));
    QCOMPARE(info->channels, quint16(2));
    QCOMPARE(info->sampleRate, quint32(48000));
    // Six bytes a frame (two channels of three bytes) at 48000 frames a second.
    QCOMPARE(info->byteRate, quint32(288000));
    QCOMPARE(info->blockAlign, quint16(6));
    QCOMPARE(info->bitsPerSample, quint16(24));
    QFETCH(qint64, dataOffset);
    QFETCH(quint32, dataSize);
    QCOMPARE(info->dataOffset, dataOffset);
    QCOMPARE(info->dataSize, dataSize);
}

void TestLineOut::rollover()
{
    QTemporaryDir dir;
    LineOutChannelOptions page;
    setPage(page, dir.path(), QStringLiteral("roll"), 1, false);
    // With the page at one minute a file takes 61 seconds, 2928000 frames. Of the 7200000 frames
    // fed, two full files take 5856000 and 1344000 are left for the third, so no frame is lost at
    // a change of file.
    record(page, 150 * 48000);
    // Three files from one second or so: the later ones numbered.
    const QStringList files = filesIn(dir.path(), "*.wav");
    QCOMPARE(files.size(), 3);
    QList<qint64> frames;
    for (const QString& name : files) {
        const QString file = dir.filePath(name);
        checkSizes(file);
        const QByteArray bytes = readFile(file);
        frames << qint64(le32(bytes, 40)) / 6;
        QCOMPARE(run("soxi", {"-r", file}), QString("48000"));
        QCOMPARE(run("soxi", {"-c", file}), QString("2"));
        QCOMPARE(run("soxi", {"-b", file}), QString("24"));
        QCOMPARE(run("soxi", {"-s", file}).toLongLong(), frames.last());
    }
    // Sorted by length, because the order of the names need not be the order of recording when the
    // clock moves on to another second.
    std::sort(frames.begin(), frames.end(), std::greater<qint64>());
    QCOMPARE(frames, (QList<qint64>{2928000, 2928000, 1344000}));
}

void TestLineOut::nothingFedMakesNoFile()
{
    QTemporaryDir dir;
    LineOutChannelOptions page;
    setPage(page, dir.path(), QString(), 1, true);
    LineOutWaveFile sink(&page, nullptr);
    // The source refuses from the first call on. Opening succeeds all the same, since a file is
    // made when the first block arrives and not before.
    LengthSource source(0);
    QVERIFY(sink.open(callbackOf(source)));
    QVERIFY(sink.isOpen());
    QVERIFY(!sink.open(callbackOf(source))); // already open
    QTest::qWait(50);
    sink.close();
    QVERIFY(!sink.isOpen());
    // The page asks for MP3, so this also waits for a conversion that should not have been
    // started.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(filesIn(dir.path()), QStringList());
}

void TestLineOut::names_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("no title") << QString() << QString("Tarvos2_line_out__");
    QTest::newRow("title") << QString("Contest") << QString("Contest__");
    QTest::newRow("slash stays in the folder") << QString("a/b") << QString("a_b__");
    // The result starts with a dot and so is a hidden file, but it stays inside the chosen folder.
    QTest::newRow("parent folder") << QString("../up") << QString(".._up__");
    QTest::newRow("control characters") << QString("x\ty\nz") << QString("x_y_z__");
}

void TestLineOut::names()
{
    QFETCH(QString, title);
    QFETCH(QString, prefix);
    LineOutWaveFile::Settings settings;
    settings.folder = QStringLiteral("/rec");
    settings.title = title;
    // A fixed time allows an exact comparison of the name. The real recording below runs on the
    // clock, so there the date and time are matched by pattern.
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
    QCOMPARE(LineOutWaveFile::baseName(settings, at), "/rec/" + prefix + "05.03.2024__14.07.09");

    QTemporaryDir dir;
    LineOutChannelOptions page;
    setPage(page, dir.path(), title, 5, false);
    record(page, 4800);
    // Lists folders and hidden entries too: a title that made a subfolder would be noticed, and
    // the file that starts with ".." is not overlooked.
    const QStringList files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(prefix) +
                                "\\d\\d\\.\\d\\d\\.\\d{4}__\\d\\d\\.\\d\\d\\.\\d\\d\\.wav$")
                 .match(files.first())
                 .hasMatch(),
             qPrintable(files.first()));
    QVERIFY(QFileInfo(dir.filePath(files.first())).isFile());
}

void TestLineOut::takenNamesAreNeverTruncated()
{
    QTemporaryDir dir;
    LineOutChannelOptions page;
    setPage(page, dir.path(), QStringLiteral("taken"), 5, false);
    LineOutWaveFile::Settings settings;
    settings.folder = dir.path();
    settings.title = QStringLiteral("taken");
    // Every name of the next seconds exists already, as a WAV or an MP3.
    const QDateTime now = QDateTime::currentDateTime();
    // Covers one second before now up to 29 seconds after, so the recording falls on a taken name
    // whenever in that span it starts.
    for (int s = -1; s < 30; ++s) {
        const QString base = LineOutWaveFile::baseName(settings, now.addSecs(s));
        QFile wav(base + ".wav");
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.write("keep");
        // The plain name is taken by a WAV and "_1" by an MP3 without a WAV, so the first free
        // number is 2. A sink that looked at WAV files alone would pick "_1", whose MP3 exists
        // already.
        QFile mp3(base + "_1.mp3");
        QVERIFY(mp3.open(QIODevice::WriteOnly));
        mp3.write("keep");
    }
    record(page, 4800);
    const QStringList made = filesIn(dir.path(), "*_2.wav");
    QCOMPARE(made.size(), 1);
    checkSizes(dir.filePath(made.first()));
    for (const QString& name : filesIn(dir.path())) {
        if (name != made.first())
            QCOMPARE(readFile(dir.filePath(name)), QByteArray("keep"));
    }
}

void TestLineOut::twoChannelsOneFolder()
{
    QTemporaryDir dir;
    LineOutChannelOptions pageA;
    LineOutChannelOptions pageB;
    setPage(pageA, dir.path(), QStringLiteral("same"), 5, false);
    setPage(pageB, dir.path(), QStringLiteral("same"), 5, false);
    LineOutWaveFile a(&pageA, nullptr);
    LineOutWaveFile b(&pageB, nullptr);
    LengthSource sa(48000);
    LengthSource sb(48000);
    // Both sinks record at the same time with the same title into one folder, so they normally
    // want the same name in the same second. Each must end up with a file of its own that holds
    // its full 48000 frames.
    QVERIFY(a.open(callbackOf(sa)));
    QVERIFY(b.open(callbackOf(sb)));
    QTRY_VERIFY_WITH_TIMEOUT(sa.remaining.load() < 960 && sb.remaining.load() < 960, 60000);
    a.close();
    b.close();
    const QStringList files = filesIn(dir.path());
    QCOMPARE(files.size(), 2);
    for (const QString& name : files) {
        checkSizes(dir.filePath(name));
        QCOMPARE(run("soxi", {"-s", dir.filePath(name)}), QString("48000"));
    }
}

void TestLineOut::settingsAreTakenAtOpen()
{
    QTemporaryDir first;
    QTemporaryDir second;
    LineOutChannelOptions page;
    setPage(page, first.path(), QStringLiteral("kept"), 5, false);
    LineOutWaveFile sink(&page, nullptr);
    // Empty at first, so the page changes before the first block arrives and before a file exists.
    // Settings read when the file is made, instead of at open(), would send the recording to the
    // second folder.
    LengthSource source(0);
    QVERIFY(sink.open(callbackOf(source)));
    // The page changes while recording: the recording keeps its snapshot.
    setPage(page, second.path(), QStringLiteral("other"), 1, true);
    // Set directly and so in samples: one second of stereo.
    source.remaining = 48000 * 2;
    QTRY_VERIFY_WITH_TIMEOUT(source.remaining.load() < 960, 60000);
    sink.close();
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(filesIn(second.path()), QStringList());
    const QStringList files = filesIn(first.path());
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().startsWith("kept__"));
    QVERIFY(files.first().endsWith(".wav")); // no MP3 asked for at open
}

void TestLineOut::unwritableFolderRefused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("missing") << QStringLiteral("missing/deeper");
    QTest::newRow("a file") << QStringLiteral("plain-file");
    QTest::newRow("empty") << QString();
}

void TestLineOut::unwritableFolderRefused()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain-file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // An empty folder must stay empty: passed through filePath() it would become the temporary
    // folder itself, which can be written to.
    const QString path = folder.isEmpty() ? QString() : dir.filePath(folder);

    std::shared_ptr<LineOutChannel> channel = LineOutManager::instance()->lineOutChannel(0);
    QVERIFY(channel);
    LineOutChannelOptions* page = channel->page();
    page->ui().lePath->setText(path);
    QSignalSpy openedWave(channel.get(), &LineOutAbstract::openedWave);
    QSignalSpy opened(channel.get(), &LineOutAbstract::opened);
    // Has to be announced before the warning appears. The case also fails if the warning does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("LineOutWaveFile::open.*cannot write"));
    // The user ticks Enable: the request fails and the box is cleared again.
    page->ui().chbEnableWave->setChecked(true);
    QCOMPARE(m_messages, QStringList{"Failed to open line out!"});
    QVERIFY(!page->ui().chbEnableWave->isChecked());
    // The path can be edited again, so the user is able to correct it and retry.
    QVERIFY(page->ui().lePath->isEnabled());
    QVERIFY(!channel->isOpenWave());
    QCOMPARE(openedWave.count(), 0);
    QCOMPARE(opened.count(), 0);
    // The missing folders were not created on the way, and the plain file was not replaced.
    QCOMPARE(filesIn(dir.path()), QStringList{"plain-file"});
}

void TestLineOut::refusedWriteEndsTheFile()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("limited.wav");
    // Writing past the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error, as the case needs.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    Wave::WaveFile file;
    QVERIFY(file.open(name));
    // The file system takes 10000 bytes of this process's files from now on.
    rlimit limited = old;
    // After the 44-byte header there is room for 9956 bytes, which is 1659 whole frames of 6 bytes
    // and 2 bytes over. The file must therefore end at 44 + 9954 = 9998.
    limited.rlim_cur = 10000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::vector<float> block(960, 0.25f);
    int blocks = 0;
    // A block takes 2880 bytes, so the limit is met within a few turns; the count of 100 just ends
    // the loop if no write is refused.
    while (file.write(block) && blocks < 100)
        ++blocks;
    // Closed while the limit still holds: writing the final sizes into the header has to work on a
    // file that can't grow.
    file.close();
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
    QVERIFY(blocks < 100);
    QCOMPARE(QFileInfo(name).size(), qint64(9998)); // whole frames only
    checkSizes(name);
    QCOMPARE(run("soxi", {"-s", name}), QString::number((9998 - 44) / 6));
    // A file under the limit took every byte.
    QVERIFY(file.open(dir.filePath("free.wav")));
    QVERIFY(file.write(block));
    file.close();
    checkSizes(dir.filePath("free.wav"));
}

namespace {
// Atomic, as a message handler can be called from whichever thread logs.
std::atomic<int> createFailures{0};
// A Qt message handler is a plain function that can't carry data of its own, so the count and the
// handler to pass other messages on to live out here.
QtMessageHandler previousHandler = nullptr;
void countCreateFailures(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains("cannot create a file")) {
        ++createFailures;
        return;
    }
    previousHandler(type, context, text);
}

// The loudest sample a sidetone core gives over 20 blocks of 1024 frames,
// well past the lead of a key change.
float loudness(const std::shared_ptr<CwCoreAbstract>& core)
{
    // 2048 samples are 1024 stereo frames. The 20 rounds move the core on by 20480 frames, so
    // calling this uses up sound and isn't a mere look at the core.
    std::vector<float> block(2048, 0.0f);
    float peak = 0.0f;
    for (int i = 0; i < 20; ++i) {
        // Cleared in each round, so that a core which adds to the buffer or leaves it alone isn't
        // credited with earlier sound.
        std::fill(block.begin(), block.end(), 0.0f);
        core->process(gsl::span<float>(block.data(), block.size()));
        for (float v : block)
            peak = std::max(peak, std::abs(v));
    }
    return peak;
}
} // namespace

void TestLineOut::vanishedFolderToldOnce()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("rec");
    QVERIFY(QDir().mkpath(folder));
    LineOutChannelOptions page;
    setPage(page, folder, QString(), 5, false);
    LineOutWaveFile sink(&page, nullptr);
    // Nothing to record yet, so no file is open in the folder when it is removed.
    LengthSource source(0);
    QVERIFY(sink.open(callbackOf(source)));
    // The folder goes after the sink opened: a second of blocks finds no
    // place, and the log hears of it once.
    QVERIFY(QDir(folder).removeRecursively());
    createFailures = 0;
    previousHandler = qInstallMessageHandler(countCreateFailures);
    // One second, or a hundred blocks of 960 samples, each of which would have reason to complain.
    source.remaining = 48000 * 2;
    QTRY_VERIFY_WITH_TIMEOUT(source.remaining.load() < 960, 60000);
    sink.close();
    qInstallMessageHandler(previousHandler);
    QCOMPARE(createFailures.load(), 1);
    // The sink must not bring the folder back on its own.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestLineOut::mp3_data()
{
    QTest::addColumn<QString>("ffmpeg"); // empty: Debian's
    QTest::addColumn<bool>("convert");
    QTest::addColumn<bool>("wavKept");
    QTest::addColumn<bool>("mp3Made");
    QTest::newRow("converted") << QString() << true << false << true;
    QTest::newRow("unchecked") << QString() << false << true << false;
    QTest::newRow("fake exits 1 after one byte") << QString("fail") << true << true << false;
    // A good exit code alone is no proof of success. Without an MP3 the WAV is the one copy of the
    // recording and must stay.
    QTest::newRow("fake exits 0 without output") << QString("empty") << true << true << false;
}

void TestLineOut::mp3()
{
    QFETCH(QString, ffmpeg);
    QFETCH(bool, convert);
    QFETCH(bool, wavKept);
    QFETCH(bool, mp3Made);
    QTemporaryDir dir;
    QTemporaryDir tools;
    const QString argsFile = tools.filePath("args");
    if (!ffmpeg.isEmpty()) {
        const QString script = tools.filePath("ffmpeg");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Writes its arguments, one a line, and then (for "fail") one byte
        // into the last argument before failing.
        QByteArray body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toUtf8() + "'\n";
        // The working folder follows the arguments, as the last line of the file.
        body += "pwd >> '" + argsFile.toUtf8() + "'\n";
        // A shell loop with an empty body: when it ends, the variable holds the last argument, the
        // name of the MP3.
        body += "for last; do :; done\n";
        body += ffmpeg == "fail" ? "printf x > \"$last\"\nexit 1\n" : "exit 0\n";
        f.write(body);
        // Linux refuses to run a file that is still open for writing.
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ToMP3::setFfmpeg(script);
    }
    LineOutChannelOptions page;
    setPage(page, dir.path(), QString(), 5, convert);
    record(page, 2 * 48000);
    // The conversion runs in the global thread pool, so the folder is final only after this wait.
    QThreadPool::globalInstance()->waitForDone();

    const QStringList wavs = filesIn(dir.path(), "*.wav");
    const QStringList mp3s = filesIn(dir.path(), "*.mp3");
    QCOMPARE(wavs.size(), wavKept ? 1 : 0);
    QCOMPARE(mp3s.size(), mp3Made ? 1 : 0);
    if (mp3Made) {
        const QString mp3 = dir.filePath(mp3s.first());
        QVERIFY(mp3s.first().startsWith("Tarvos2_line_out__"));
        QCOMPARE(run("ffprobe", {"-v", "error", "-show_entries", "format=format_name", "-of",
                                 "default=noprint_wrappers=1:nokey=1", mp3}),
                 QString("mp3"));
        const double duration = run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                "default=noprint_wrappers=1:nokey=1", mp3})
                                    .toDouble();
        // An MP3 consists of frames of fixed length and carries some padding, so its duration is
        // not exactly two seconds.
        QVERIFY2(std::abs(duration - 2.0) <= 0.1, qPrintable(QString::number(duration)));
    }
    if (wavKept)
        checkSizes(dir.filePath(wavs.first()));
    // A conversion that was asked for and failed is told; no other.
    QCoreApplication::processEvents();
    const QStringList told =
        convert && wavKept ? QStringList{ToMP3::failureText(dir.filePath(wavs.first()))} : QStringList();
    QCOMPARE(m_messages, told);
    if (!ffmpeg.isEmpty()) {
        const QStringList args = QString::fromUtf8(readFile(argsFile)).split('\n', Qt::SkipEmptyParts);
        // Seven arguments and the working folder.
        QCOMPARE(args.size(), 8);
        const QString wav = dir.filePath(wavs.first());
        // "-nostdin" keeps ffmpeg from waiting for input and "-n" from overwriting an existing
        // file. The MP3's name is the WAV's with its last four characters replaced.
        QCOMPARE(args.mid(0, 7), (QStringList{"-nostdin", "-n", "-i", wav, "-acodec", "mp3",
                                              wav.left(wav.size() - 4) + ".mp3"}));
        // Compared in canonical form, since the shell may report a temporary folder under another
        // path when a symbolic link is involved.
        QCOMPARE(QDir(args.at(7)).canonicalPath(), QDir(dir.path()).canonicalPath());
    }
}

// Recordings of every length the page allows are converted: a stand-in
// ffmpeg takes 0.6 s per minute of sound its WAV header counts (about the
// pace of Debian's on the longest files) and then writes an MP3.
void TestLineOut::longMp3_data()
{
    QTest::addColumn<int>("minutes");
    QTest::newRow("5 minutes") << 5;
    QTest::newRow("30 minutes") << 30;
    QTest::newRow("59 minutes") << 59;
}

void TestLineOut::longMp3()
{
    QFETCH(int, minutes);
    QTemporaryDir dir;
    QTemporaryDir tools;
    const QString script = tools.filePath("ffmpeg");
    {
        // In the script "$4" is the WAV file: it follows -nostdin, -n and -i.
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Bytes 40..43: the data chunk's size; 288000 bytes a second.
        f.write("#!/bin/sh\n"
                "for last; do :; done\n"
                "size=$(od -An -t u4 -j 40 -N 4 \"$4\" | tr -d ' ')\n"
                "sleep $(awk \"BEGIN { print $size / 288000 / 60 * 0.6 }\")\n"
                "printf mp3 > \"$last\"\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    ToMP3::setFfmpeg(script);
    // A whole WAV of that length, its samples a hole of the file.
    const QString wav = dir.filePath("long.wav");
    // For 59 minutes this is 1019520000, well inside 32 bits.
    const quint32 dataBytes = quint32(minutes) * 60u * 48000u * 6u;
    {
        QFile f(wav);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(Wave::WaveFile::header(dataBytes)), qint64(Wave::WaveFile::headerBytes));
        QVERIFY(f.resize(qint64(Wave::WaveFile::headerBytes) + dataBytes));
    }
    QElapsedTimer took;
    took.start();
    // The pool takes over the task and deletes it after it has run.
    QThreadPool::globalInstance()->start(new ToMP3(wav));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY2(took.elapsed() >= minutes * 600 - 100, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(m_messages, QStringList());
    // After a successful conversion the MP3 replaces the WAV.
    QCOMPARE(filesIn(dir.path()), QStringList{"long.mp3"});
    QCOMPARE(readFile(dir.filePath("long.mp3")), QByteArray("mp3"));
}

void TestLineOut::readerSleepsWithoutData()
{
    std::shared_ptr<LineOutChannel> channel = LineOutManager::instance()->lineOutChannel(0);
    QTemporaryDir dir;
    channel->page()->ui().lePath->setText(dir.path());
    std::atomic<int> calls{0};
    channel->setCallback([&calls](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
        ++calls;
        return in.empty() && out.size() == LineOutChannel::blockFloats && ic == 0 && oc == 2 && false;
    });
    // The counter runs on over the life of the channel, which other cases use too, so only the
    // difference is meaningful.
    const quint64 before = channel->idleSleeps();
    channel->openWave();
    QVERIFY(channel->isOpenWave());
    QTRY_VERIFY(channel->idleSleeps() >= before + 5);
    // One sleep for each refused call: the reader rests between its questions instead of asking in
    // a tight loop.
    QCOMPARE(quint64(calls.load()), channel->idleSleeps() - before);
    std::vector<float> in;
    std::vector<float> out(960, 1.0f);
    // No block was ever accepted, so there is nothing to play.
    QVERIFY(!channel->processWaveFile(in, out, 0, 2));
    QVERIFY(!channel->processSoundCard(in, out, 0, 2)); // closed sink: untouched
    QCOMPARE(out.front(), 1.0f);
    channel->closeWave();
    const int after = calls.load();
    QTest::qWait(30);
    QCOMPARE(calls.load(), after); // the reader has stopped
    // The callback refers to the local counter and must not stay in the channel after this case
    // ends.
    channel->setCallback({});
    QCOMPARE(filesIn(dir.path()), QStringList());
}

void TestLineOut::fullRingDropsWholeBlocks()
{
    std::shared_ptr<LineOutChannel> channel = LineOutManager::instance()->lineOutChannel(0);
    QTemporaryDir dir;
    // 59 minutes keeps the audio in one file: the 4000000 frames offered last about 83 seconds.
    setPage(*channel->page(), dir.path(), QStringLiteral("ring"), 59, false);
    // Far more than the WAV sink drains every 10 ms.
    LengthSource source(200 * 20000);
    channel->setCallback(callbackOf(source));
    const quint64 droppedBefore = channel->droppedWave();
    channel->openWave();
    QVERIFY(channel->isOpenWave());
    // The source is emptied as fast as the reader asks, whether or not the ring has room; what
    // doesn't fit is dropped and counted.
    QTRY_VERIFY_WITH_TIMEOUT(source.remaining.load() < 400, 60000);
    channel->closeWave();
    channel->setCallback({});
    QVERIFY(channel->droppedWave() > droppedBefore);

    const QStringList files = filesIn(dir.path());
    QCOMPARE(files.size(), 1);
    const QByteArray bytes = readFile(dir.filePath(files.first()));
    const auto info = Wave::readHeader(bytes.constData(), std::size_t(bytes.size()));
    QVERIFY(info);
    // Every group of 400 samples is one whole block: all its samples equal,
    // and each group's block comes after the one before.
    const int groupBytes = 400 * 3;
    const int groups = int(info->dataSize) / groupBytes;
    QVERIFY(groups > 10);
    const QByteArray samples = bytes.mid(int(info->dataOffset));
    qint64 previous = -1;
    for (int g = 0; g < groups; ++g) {
        const QByteArray group = samples.mid(g * groupBytes, groupBytes);
        for (int i = 3; i < groupBytes; i += 3)
            QVERIFY2(group.mid(i, 3) == group.left(3), qPrintable(QString("group %1").arg(g)));
        // The three bytes are placed in the upper part of a 32-bit number and shifted down again,
        // which carries the sign of the 24-bit value along.
        const qint64 value = qint64(qint32(quint32(quint8(group[0])) << 8 | quint32(quint8(group[1])) << 16 |
                                           quint32(quint8(group[2])) << 24) >> 8);
        // Gaps between the levels are fine, as they are the dropped blocks. A repeated or swapped
        // block is not.
        QVERIFY(value > previous);
        previous = value;
    }
}

void TestLineOut::openCloseOrder()
{
    std::shared_ptr<LineOutChannel> channel = LineOutManager::instance()->lineOutChannel(0);
    LineOutChannelOptions* page = channel->page();
    QTemporaryDir dir;
    page->ui().lePath->setText(dir.path());
    // Checked first, because selecting the index -1 would quietly leave the box with no device.
    QVERIFY(page->ui().cbDevicesOut->findText("ALSA: headphones") >= 0);
    page->ui().cbDevicesOut->setCurrentIndex(page->ui().cbDevicesOut->findText("ALSA: headphones"));
    LengthSource source(48000 * 600);
    channel->setCallback(callbackOf(source));
    QStringList order;
    for (auto signal : {std::make_pair(&LineOutAbstract::opened, "opened"),
                        std::make_pair(&LineOutAbstract::closed, "closed"),
                        std::make_pair(&LineOutAbstract::openedSC, "openedSC"),
                        std::make_pair(&LineOutAbstract::closedSC, "closedSC"),
                        std::make_pair(&LineOutAbstract::openedWave, "openedWave"),
                        std::make_pair(&LineOutAbstract::closedWave, "closedWave")}) {
        const char* name = signal.second;
        // `name` is copied into the lambda, since the pair it comes from lasts one turn of the
        // loop. `order` is shared, so the six signals are recorded in one sequence.
        connect(channel.get(), signal.first, this, [&order, name] { order << name; });
    }
    QSignalSpy managerOpened(LineOutManager::instance(), &LineOutManager::opened);
    // The device file may already hold sound from earlier playing, so growth is measured from
    // here.
    const qint64 played = m_rig.fileSize(m_rig.headphonesFile());
    channel->openSC();
    QVERIFY(channel->isOpenSC());
    QVERIFY(page->ui().chbEnableSoundCard->isChecked());
    QVERIFY(!page->ui().cbDevicesOut->isEnabled());
    // The sound-card sink plays the channel's audio on the file device.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig.fileSize(m_rig.headphonesFile()) > played + 48000 * 8, 30000);
    // Some of what the file device gets is the source's audio (the device
    // runs unpaced, so most of it is the silence of an empty ring): look
    // through what arrives while the sink plays. The device writes hundreds
    // of megabytes a second, so the wait also ends once the file has grown
    // by `growthLimit` (the audio normally shows within about 10 MB): a
    // loaded machine that holds the source up must not fill the disk.
    constexpr qint64 growthLimit = qint64(512) << 20;
    // From bytes to frames, the unit leftChannel() is asked in.
    qint64 scanned = played / 8;
    qint64 grown = 0;
    const auto heardSoFar = [&] {
        const qint64 size = m_rig.fileSize(m_rig.headphonesFile());
        grown = size - played;
        const qint64 end = size / 8;
        for (; scanned < end; scanned += 1000000) {
            // Reads at most a million frames at a time to keep memory use bounded. One channel is
            // enough, as the source gives both the same value.
            const std::vector<float> left =
                m_rig.leftChannel(m_rig.headphonesFile(), size_t(scanned), size_t(std::min<qint64>(1000000, end - scanned)));
            // Silence is exactly 0 and the source's levels are not negative. Its very first block
            // has level 0 and so can't be recognised, but those after it can.
            if (std::any_of(left.begin(), left.end(), [](float v) { return v > 0.0f; }))
                return true;
        }
        return false;
    };
    bool heard = false;
    // The result is kept in a variable because the wait can also end through the growth limit, and
    // the next check has to tell the two apart.
    QTRY_VERIFY_WITH_TIMEOUT((heard = heardSoFar()) || grown > growthLimit, 30000);
    QVERIFY2(heard, qPrintable(QStringLiteral("the source's audio was not among the first %1 MB the device played")
                                   .arg(grown >> 20)));
    // The WAV sink opens before the sound card closes, so the channel stays open throughout and
    // "closed" must not appear in between.
    channel->openWave();
    channel->closeSC();
    QVERIFY(!page->ui().chbEnableSoundCard->isChecked());
    QVERIFY(page->ui().cbDevicesOut->isEnabled());
    channel->closeSC(); // closed already: nothing
    channel->closeWave();
    // The lambdas write to a local list, while the channel lives on after this case.
    disconnect(channel.get(), nullptr, this, nullptr);
    channel->setCallback({});
    // The sink's own signal comes first, then the channel's. Closing one of two sinks is followed
    // by "opened", because the channel still is; "closed" comes with the last sink.
    QCOMPARE(order, (QStringList{"openedSC", "opened", "openedWave", "opened", "closedSC", "opened",
                                 "closedWave", "closed"}));
    // Once for each sink opened and once for the sound card closing while the WAV sink stayed
    // open.
    QCOMPARE(managerOpened.count(), 3);
    QCOMPARE(managerOpened.first().first().toInt(), 0);
    QVERIFY(!channel->isOpen());
    QCOMPARE(m_messages, QStringList());
    QVERIFY(source.blocks.load() > 0);
}

void TestLineOut::callbackReplacedWhileReading()
{
    std::shared_ptr<LineOutChannel> channel = LineOutManager::instance()->lineOutChannel(0);
    QTemporaryDir dir;
    setPage(*channel->page(), dir.path(), QStringLiteral("swap"), 59, false);
    channel->openWave();
    QVERIFY(channel->isOpenWave());
    // Each source lives only as long as this loop turn: after setCallback
    // has returned the reader must never call the one before.
    for (int i = 0; i < 200; ++i) {
        // Held by shared pointers that the callback copies, so a call that comes too late meets
        // valid memory and is counted instead of crashing.
        auto alive = std::make_shared<std::atomic<bool>>(true);
        auto misuse = std::make_shared<std::atomic<int>>(0);
        channel->setCallback([alive, misuse](std::vector<float>&, std::vector<float>& out, size_t, size_t) {
            if (!alive->load())
                ++*misuse;
            std::fill(out.begin(), out.end(), 0.1f);
            return true;
        });
        QTest::qWait(1);
        // Must not return while the reader is still inside the old callback; otherwise the flag
        // cleared next would be seen by a call under way.
        channel->setCallback({});
        alive->store(false);
        // Gives a late call the time to happen before the count is read.
        QTest::qWait(1);
        QCOMPARE(misuse->load(), 0);
    }
    channel->closeWave();
}

void TestLineOut::keysReachTheirChannelOnly()
{
    LineOutManager* manager = LineOutManager::instance();
    manager->setChannels(2);
    const std::shared_ptr<LineOutChannel> first = manager->lineOutChannel(0);
    const std::shared_ptr<LineOutChannel> second = manager->lineOutChannel(1);
    QVERIFY(first && second);
    // The sidetones of both channels are opened, so the silence expected of the first can't be put
    // down to closed cores.
    for (const auto& channel : {first, second}) {
        channel->cwCoreSC()->open();
        channel->cwCoreWV()->open();
    }
    manager->setMonVolume(1.0);
    second->cwCoreSC()->setVolume(1.0f);
    second->cwCoreWV()->setVolume(1.0f);
    CwKeyControl::instance()->setKey(1, 0, true);
    QCoreApplication::processEvents();
    QTRY_VERIFY(loudness(second->cwCoreSC()) > 0.01f);
    QVERIFY(loudness(second->cwCoreWV()) > 0.01f);
    QCOMPARE(loudness(first->cwCoreSC()), 0.0f);
    QCOMPARE(loudness(first->cwCoreWV()), 0.0f);
    // The key is shared by the whole process; left down, it would sound in later cases.
    CwKeyControl::instance()->setKey(1, 0, false);
    QCoreApplication::processEvents();
    // setCwCoreClose acts on the first channel only.
    manager->setCwCoreClose();
    for (const auto& channel : {second}) {
        channel->cwCoreSC()->close();
        channel->cwCoreWV()->close();
    }
    manager->setChannels(1);
}

void TestLineOut::keysReachTheSidetonesOffTheGuiThread()
{
    // A key change from another thread (the macro keyer's tick, a panel's
    // link) reaches the channel's sidetones on that thread, while this (the
    // GUI) thread handles no events at all.
    // A channel of its own: no sink of it plays its sidetones meanwhile.
    LineOutManager* manager = LineOutManager::instance();
    manager->setChannels(2);
    const std::shared_ptr<LineOutChannel> channel = manager->lineOutChannel(1);
    QVERIFY(channel);
    const std::shared_ptr<CwCoreAbstract> cores[] = {channel->cwCoreSC(), channel->cwCoreWV()};
    for (const auto& core : cores) {
        core->open();
        core->setVolume(1.0f);
    }
    const uint trx = channel->transceiver();
    // join() returns when setKey() is done, and this thread handles no events before the check. A
    // change passed on through a queued signal would still be waiting, and the cores would be
    // silent.
    std::thread down([trx] { CwKeyControl::instance()->setKey(trx, 1, true); });
    down.join();
    for (const auto& core : cores)
        QVERIFY2(loudness(core) > 0.1f, qPrintable(QString::number(loudness(core))));
    std::thread up([trx] { CwKeyControl::instance()->setKey(trx, 1, false); });
    up.join();
    for (const auto& core : cores) {
        // The first call plays out the end of the tone, so that the second can ask for exact
        // silence.
        loudness(core); // the key-up and the closing ramp
        QCOMPARE(loudness(core), 0.0f);
    }
    for (const auto& core : cores)
        core->close();
    manager->setChannels(1);
}

void TestLineOut::pages()
{
    LineOutManager* manager = LineOutManager::instance();
    LineOutManagerOptions* options = manager->options();
    QCOMPARE(manager->channels(), size_t(1));
    QVERIFY(options->singleMode());
    // The options are not shown on a screen here. isVisibleTo() tells whether the tabs would
    // appear if they were, where isVisible() would be false in any case.
    QVERIFY(!options->tabWidget()->isVisibleTo(options));
    QCOMPARE(options->pages().size(), 1);
    QVERIFY(!manager->channel(1));

    manager->setChannels(2);
    QVERIFY(!options->singleMode());
    QVERIFY(options->tabWidget()->isVisibleTo(options));
    QCOMPARE(options->tabWidget()->count(), 2);
    QCOMPARE(options->tabWidget()->tabText(0), QString("Channel 1"));
    QCOMPARE(options->tabWidget()->tabText(1), QString("Channel 2"));
    // Remembered to show further down that going back to one channel moves this very page out of
    // the tabs instead of building a new one.
    QWidget* firstPage = manager->lineOutChannel(0)->options();
    manager->setChannels(2); // the same count: nothing changes
    QCOMPARE(options->tabWidget()->count(), 2);

    manager->setChannels(1);
    QVERIFY(options->singleMode());
    QCOMPARE(options->tabWidget()->count(), 0);
    QVERIFY(!options->tabWidget()->isVisibleTo(options));
    QCOMPARE(options->pages(), QList<QWidget*>{firstPage});
    QCOMPARE(firstPage->parentWidget(), static_cast<QWidget*>(options));
    QVERIFY(!manager->channel(1));
}

void TestLineOut::wavetimeClamped_data()
{
    QTest::addColumn<uint>("stored");
    QTest::addColumn<int>("shown");
    // The spin box allows 1 to 59 minutes: a stored 0 becomes 1 and 120 becomes 59, while 7 is
    // kept.
    QTest::newRow("0") << 0u << 1;
    QTest::newRow("7") << 7u << 7;
    QTest::newRow("120") << 120u << 59;
}

void TestLineOut::wavetimeClamped()
{
    QFETCH(uint, stored);
    QFETCH(int, shown);
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    // Written at the top level: restoreState() reads from whichever group the caller has entered,
    // here none.
    settings.setValue("wavetime", stored);
    LineOutChannelOptions page;
    page.restoreState(settings);
    QCOMPARE(page.ui().sbTime->value(), shown);
}

void TestLineOut::noFfmpegHint()
{
    // Set before the page is built, and the second page below is built after the path is set back,
    // since a page shows the hint or the box according to what it finds.
    ToMP3::setFfmpeg(QStringLiteral("/nonexistent/ffmpeg"));
    LineOutChannelOptions without;
    QVERIFY(without.ui().lbFileInfo->isVisibleTo(&without));
    QVERIFY(without.ui().lbFileInfo->text().contains("To save an MP3 file from line out you should install ffmpeg."));
    QVERIFY(without.ui().lbFileInfo->text().contains("color:#ffff00;"));
    QVERIFY(!without.ui().chbConvertToMp3->isVisibleTo(&without));
    QVERIFY(!without.ui().chbConvertToMp3->isEnabled());
    // A recording then makes no MP3 whatever the hidden box says.
    QTemporaryDir dir;
    // Ticks the hidden box from code, which the user could not do.
    setPage(without, dir.path(), QString(), 5, true);
    record(without, 4800);
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(filesIn(dir.path(), "*.wav").size(), 1);

    ToMP3::setFfmpeg(QStringLiteral("/usr/bin/ffmpeg"));
    LineOutChannelOptions with;
    QVERIFY(!with.ui().lbFileInfo->isVisibleTo(&with));
    QVERIFY(with.ui().chbConvertToMp3->isVisibleTo(&with));
    QVERIFY(with.ui().chbConvertToMp3->isEnabled());
    // A page that restored no settings offers this folder.
    QCOMPARE(with.ui().lePath->text(), QDir::homePath() + "/Tarvos2");
}

void TestLineOut::settingsGroups()
{
    LineOutManager* manager = LineOutManager::instance();
    manager->setChannels(2);
    QTemporaryDir dir;
    const QString file = dir.filePath("s.ini");
    // Letters beyond ASCII and a slash, to show that the title is stored as UTF-8 bytes and comes
    // back unchanged.
    manager->lineOutChannel(0)->page()->ui().leTitle->setText(QString::fromUtf8("Übung/1"));
    manager->lineOutChannel(1)->page()->ui().leTitle->setText("second");
    {
        QSettings settings(file, QSettings::IniFormat);
        manager->saveState(settings);
        settings.sync();
        settings.beginGroup("LineOut");
        QCOMPARE(settings.childGroups(), (QStringList{"Channel0", "Channel1"}));
        QCOMPARE(settings.value("Channel0/title").toByteArray(), QString::fromUtf8("Übung/1").toUtf8());
        QCOMPARE(settings.value("Channel1/soundcard_enable").toBool(), false);
        // Takes the second channel's settings out of the file, so that restoring finds a group for
        // the first channel only.
        settings.remove("Channel1");
        settings.endGroup();
    }
    // Both titles differ from what was saved. After restoring, the first must be the saved one
    // again, while the second, with nothing stored, must keep its present text and not fall back
    // to a default.
    manager->lineOutChannel(0)->page()->ui().leTitle->setText("changed");
    manager->lineOutChannel(1)->page()->ui().leTitle->setText("kept");
    QSettings settings(file, QSettings::IniFormat);
    manager->restoreState(settings);
    QCOMPARE(manager->lineOutChannel(0)->page()->ui().leTitle->text(), QString::fromUtf8("Übung/1"));
    QCOMPARE(manager->lineOutChannel(1)->page()->ui().leTitle->text(), QString("kept"));
    manager->setChannels(1);
}

QTEST_MAIN(TestLineOut)
#include "tst_lineout.moc"
