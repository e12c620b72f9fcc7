// How each kind of recording ends, and what its file says then: IQ
// recordings in each layout and line-out recordings as WAV and as MP3, ended
// by the button, by kill -9 (a child process of this test recording), by a
// full disk (a small tmpfs in this test's own mount namespace), by a pause
// of the stream and by a change of the sample rate. After each end the files
// read in sox and ffprobe with the length that is in them, and a recording
// that ended early, or went on in another file, says so.

#include "IQFile.h"
#include "LogLines.h"
#include "LineOutChannel.h"
#include "LineOutManager.h"
#include "LineOutMessage.h"
#include "LineOutWaveFile.h"
#include "PrivateMounts.h"
#include "SonovexControl.h"
#include "SonovexManager.h"
#include "ToMP3.h"
#include "WaveFile.h"
#include "options/LineOutChannelOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

using zq::file::IQFile;

namespace {

constexpr qint64 tmpfsBytes = 1 << 20;
constexpr int frameBytes = 6;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A tool's exit code (-1 when it could not run) and its output.
int tool(const QString& program, const QStringList& args, QByteArray* output)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    *output = p.readAllStandardOutput().trimmed();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Bytes in front of the samples of an IQ recording.
int iqHeaderBytes(IQFile::Format layout)
{
    return layout == IQFile::Own ? 116 : layout == IQFile::Hdsdr ? 216 : 44;
}

// Where the header chunk's start and stop times lie (-1: the layout has none).
int startTimeAt(IQFile::Format layout)
{
    return layout == IQFile::Own ? 48 : layout == IQFile::Hdsdr ? 44 : -1;
}

QDateTime timeAt(const QByteArray& file, int at)
{
    const auto u16 = [&](int i) { return int(qFromLittleEndian<quint16>(file.constData() + at + 2 * i)); };
    return QDateTime(QDate(u16(0), u16(1), u16(3)), QTime(u16(4), u16(5), u16(6), u16(7)));
}

// What sox and ffprobe read in `path`: frames and rate. False (with the
// reason in `why`) when either cannot read it or they disagree with each
// other or with the frames the file holds after its `headerBytes`.
bool reads(const QString& path, int headerBytes, int frameSize, qint64* frames, qint64* rate, QString* why)
{
    QByteArray out;
    if (tool("soxi", {"-s", path}, &out) != 0) {
        *why = "soxi cannot read " + path + ": " + out;
        return false;
    }
    *frames = out.toLongLong();
    if (tool("soxi", {"-r", path}, &out) != 0) {
        *why = "soxi cannot read the rate of " + path;
        return false;
    }
    *rate = out.toLongLong();
    if (tool("ffprobe", {"-v", "error", "-show_entries", "stream=sample_rate,duration_ts", "-of", "csv=p=0", path},
             &out) != 0) {
        *why = "ffprobe cannot read " + path + ": " + out;
        return false;
    }
    const QList<QByteArray> probed = out.split(',');
    if (probed.size() != 2 || probed[0].toLongLong() != *rate || probed[1].toLongLong() != *frames) {
        *why = QStringLiteral("ffprobe reads %1 in %2; sox %3 frames at %4 Hz")
                   .arg(QString::fromLatin1(out), path).arg(*frames).arg(*rate);
        return false;
    }
    const qint64 inFile = (QFileInfo(path).size() - headerBytes) / frameSize;
    if (inFile != *frames) {
        *why = QStringLiteral("%1 holds %2 frames, its header says %3").arg(path).arg(inFile).arg(*frames);
        return false;
    }
    return true;
}

// An IQ writer on a clock of the test's: a pause of the stream takes no time.
class ClockedIqFile : public IQFile
{
public:
    ~ClockedIqFile() override { close(); }
    std::atomic<qint64> now{1000000};

protected:
    qint64 clockMs() const override { return now.load(); }
};

// `ms` of frames at `rate` in blocks of 10 ms, the clock going on with them;
// frame k of the recording holds k (small: no layout's gain clips it).
// Each block must be taken unless `mayRefuse` (a recording that may have
// ended by itself).
void feed(ClockedIqFile& file, int rate, int ms, int* frame, bool mayRefuse = false)
{
    std::vector<unsigned char> block(std::size_t(rate / 100) * frameBytes);
    for (int t = 0; t < ms; t += 10) {
        for (std::size_t i = 0; i < block.size(); i += frameBytes) {
            const qint32 v = (*frame % 4000) << 8;
            for (int c = 0; c < 2; ++c) {
                const quint32 u = quint32(v);
                block[i + 3 * c] = quint8(u >> 8);
                block[i + 3 * c + 1] = quint8(u >> 16);
                block[i + 3 * c + 2] = quint8(u >> 24);
            }
            ++*frame;
        }
        file.now += 10;
        const bool taken = file.write(block.data(), unsigned(block.size()));
        QVERIFY(taken || mayRefuse);
    }
}

// Line-out audio of a chosen length as fast as it is asked, then nothing.
struct LengthSource
{
    explicit LengthSource(qint64 frames) : remaining(frames * 2) {}
    bool operator()(std::vector<float>&, std::vector<float>& out, size_t, size_t)
    {
        if (remaining.load() < static_cast<qint64>(out.size()))
            return false;
        remaining -= static_cast<qint64>(out.size());
        std::fill(out.begin(), out.end(), 0.25f);
        return true;
    }
    std::atomic<qint64> remaining;
};

// Line-out audio without end, at eight times its real pace: what a sink
// that a loaded machine holds up has no room for is lost, but more follows.
struct PacedSource
{
    bool operator()(std::vector<float>&, std::vector<float>& out, size_t, size_t)
    {
        if (!clock.isValid())
            clock.start();
        const qint64 due = clock.elapsed() * 48 * 2 * 8;
        if (handedOut + qint64(out.size()) > due)
            return false;
        handedOut += qint64(out.size());
        std::fill(out.begin(), out.end(), 0.25f);
        return true;
    }
    QElapsedTimer clock;
    qint64 handedOut = 0;
};

AudioDeviceAbstract::audio_callback callbackOf(LengthSource& source)
{
    return [&source](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
        return source(in, out, ic, oc);
    };
}

void setPage(LineOutChannelOptions& page, const QString& folder, bool mp3)
{
    page.ui().lePath->setText(folder);
    page.ui().leTitle->setText(QStringLiteral("ends"));
    page.ui().sbTime->setValue(5);
    page.ui().chbConvertToMp3->setChecked(mp3);
}

// One second of line-out audio recorded into `folder` with the button.
void recordLineOut(const QString& folder, bool mp3)
{
    LineOutChannelOptions page;
    setPage(page, folder, mp3);
    LineOutWaveFile sink(&page, nullptr);
    LengthSource source(48000);
    QVERIFY(sink.open(callbackOf(source)));
    QTRY_VERIFY_WITH_TIMEOUT(source.remaining.load() < 960, 60000);
    sink.close();
}

// Waits until the first 44 bytes of `path` (a WAVE file) count `dataBytes`
// at `at`, or `boundMs` passed.
bool waitForCount(const QString& path, int at, quint32 dataBytes, int boundMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < boundMs) {
        const QByteArray head = readAll(path).left(at + 4);
        if (head.size() == at + 4 && qFromLittleEndian<quint32>(head.constData() + at) >= dataBytes)
            return true;
        QThread::msleep(20);
    }
    return false;
}

[[noreturn]] void stall()
{
    std::printf("recorded\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// The child of the kill -9 rows: one second of an IQ recording in `layout`,
// then it waits to be killed (once the header counts the second, or after a
// bound only a writer that never brings its header up to date meets).
int iqAndStall(IQFile::Format layout, const QString& path)
{
    ClockedIqFile file;
    file.setFormat(layout);
    file.setSampleRate(48000);
    if (!file.open(path))
        return 2;
    int frame = 0;
    feed(file, 48000, 1000, &frame);
    waitForCount(path, iqHeaderBytes(layout) - 4, 48000u * frameBytes, 30000);
    stall();
}

// The same for a line-out recording into `folder`.
int lineOutAndStall(const QString& folder, bool mp3)
{
    SonovexManager::instance()->setControl(std::make_shared<SonovexControl>());
    LineOutChannelOptions page;
    setPage(page, folder, mp3);
    LineOutWaveFile sink(&page, nullptr);
    LengthSource source(48000);
    if (!sink.open(callbackOf(source)))
        return 2;
    QElapsedTimer waited;
    waited.start();
    QStringList files;
    while (files.isEmpty() && waited.elapsed() < 30000) {
        files = QDir(folder).entryList({"*.wav"}, QDir::Files);
        QThread::msleep(20);
    }
    if (!files.isEmpty())
        waitForCount(folder + '/' + files.first(), 40, 48000u * 6, 15000);
    stall();
}

// Starts this test's program as the child `args` names, waits for it to
// have recorded and kills it.
bool recordAndKill(const QStringList& args, QString* why)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted(30000)) {
        *why = "the child did not start";
        return false;
    }
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("recorded") && child.state() == QProcess::Running && clock.elapsed() < 120000) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    if (!out.contains("recorded")) {
        *why = "the child did not record: " + QString::fromLocal8Bit(out + child.readAllStandardError());
        return false;
    }
    child.kill();
    child.waitForFinished(30000);
    return child.exitStatus() == QProcess::CrashExit;
}

} // namespace

class tst_recording_ends : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void iqEnds_data();
    void iqEnds();
    void lineOutEnds_data();
    void lineOutEnds();
    // Last: after it no conversion starts in this process.
    void closeEndsHungConversions();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LogLines> m_warnings; // the warnings of the code under test
    QStringList m_messages;
};

void tst_recording_ends::initTestCase()
{
    QCoreApplication::setApplicationName("Tarvos2");
    SonovexManager::instance()->setControl(std::make_shared<SonovexControl>());
    LineOutMessage::setHandler([this](QWidget*, const QString&, const QString& text) { m_messages << text; });
    ToMP3::setFfmpeg(QStringLiteral("/usr/bin/ffmpeg"));
    m_warnings = std::make_unique<LogLines>(LogLines::WarningsOnly);
}

void tst_recording_ends::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_messages.clear();
    m_warnings->clear();
}

void tst_recording_ends::cleanup()
{
    LineOutManager::instance()->closeAll();
    QThreadPool::globalInstance()->waitForDone();
}

void tst_recording_ends::iqEnds_data()
{
    QTest::addColumn<IQFile::Format>("layout");
    QTest::addColumn<QString>("end");
    const QList<QPair<const char*, IQFile::Format>> layouts{
        {"IQ own layout", IQFile::Own}, {"IQ plain WAVE", IQFile::Wave}, {"IQ HDSDR layout", IQFile::Hdsdr}};
    for (const auto& layout : layouts) {
        for (const char* end : {"button", "kill -9", "full disk", "stream loss", "rate change"})
            QTest::addRow("%s, %s", layout.first, end) << layout.second << QString::fromLatin1(end);
    }
}

void tst_recording_ends::iqEnds()
{
    QFETCH(IQFile::Format, layout);
    QFETCH(QString, end);
    const int header = iqHeaderBytes(layout);
    QString why;
    qint64 frames = 0;
    qint64 rate = 0;

    if (end == "kill -9") {
        const QString path = m_dir->filePath("killed.wav");
        QVERIFY2(recordAndKill({"--iq-and-stall", QString::number(int(layout)), path}, &why), qPrintable(why));
        QVERIFY2(reads(path, header, frameBytes, &frames, &rate, &why), qPrintable(why));
        QCOMPARE(frames, qint64(48000));
        QCOMPARE(rate, qint64(48000));
        return;
    }

    if (end == "full disk") {
        if (!PrivateMounts::entered())
            QSKIP("no mount namespace of our own here");
        const QString folder = m_dir->path() + "/wave";
        PrivateMounts::Tmpfs disk(folder, tmpfsBytes);
        QVERIFY(disk.isMounted());
        QVERIFY(PrivateMounts::fillLeaving(folder + "/filler", 64 << 10));
        const QString path = folder + "/full.wav";
        ClockedIqFile file;
        file.setFormat(layout);
        file.setSampleRate(48000);
        QVERIFY(file.open(path));
        int frame = 0;
        QElapsedTimer clock;
        clock.start();
        while (!file.failed() && clock.elapsed() < 60000) {
            feed(file, 48000, 10, &frame, true);
            QThread::msleep(1);
        }
        QVERIFY(file.failed());
        file.close();
        // The owner tells the user this reason.
        QCOMPARE(file.failure(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        QVERIFY2(reads(path, header, frameBytes, &frames, &rate, &why), qPrintable(why));
        QVERIFY(frames > 0);
        return;
    }

    const QString path = m_dir->filePath("rec.wav");
    const QString part2 = m_dir->filePath("rec_part2.wav");
    ClockedIqFile file;
    file.setFormat(layout);
    file.setSampleRate(48000);
    QVERIFY(file.open(path));
    int frame = 0;
    feed(file, 48000, 500, &frame);
    int secondRate = 48000;
    if (end == "stream loss")
        file.now += 2000;
    if (end == "rate change") {
        secondRate = 96000;
        file.setSampleRate(secondRate);
    }
    if (end != "button")
        feed(file, secondRate, 500, &frame);
    file.close();

    if (end == "button") {
        QCOMPARE(file.fileNames(), QStringList{path});
        QVERIFY2(reads(path, header, frameBytes, &frames, &rate, &why), qPrintable(why));
        QCOMPARE(frames, qint64(24000));
        QCOMPARE(file.breaks(), QStringList());
        return;
    }
    // One stretch at one rate in each file: the pause or the change ends
    // the first, the second goes on.
    QCOMPARE(file.fileNames(), (QStringList{path, part2}));
    QVERIFY2(reads(path, header, frameBytes, &frames, &rate, &why), qPrintable(why));
    QCOMPARE(frames, qint64(24000));
    QCOMPARE(rate, qint64(48000));
    QVERIFY2(reads(part2, header, frameBytes, &frames, &rate, &why), qPrintable(why));
    QCOMPARE(rate, qint64(secondRate));
    QCOMPARE(frames, qint64(secondRate / 2));
    QCOMPARE(file.breaks().size(), 1);
    if (end == "stream loss") {
        QCOMPARE(file.breaks().first(), QStringLiteral("the stream paused for 2.000 s"));
        QVERIFY2(!m_warnings->lines("the stream paused for 2.000 s").isEmpty(), qPrintable(m_warnings->all()));
    } else {
        QVERIFY2(file.breaks().first().contains("48000.0 Hz to 96000.0 Hz"), qPrintable(file.breaks().first()));
    }
    const int at = startTimeAt(layout);
    if (at < 0)
        return;
    // Each file's times are the real ones of its samples: the first stops
    // half a second after its start, the second starts when the stream came
    // back.
    const QByteArray first = readAll(path);
    const QByteArray second = readAll(part2);
    const qint64 firstSpan = timeAt(first, at).msecsTo(timeAt(first, at + 16));
    const qint64 between = timeAt(first, at + 16).msecsTo(timeAt(second, at));
    const qint64 secondSpan = timeAt(second, at).msecsTo(timeAt(second, at + 16));
    qInfo("first file %lld ms, then %lld ms apart, second file %lld ms", firstSpan, between, secondSpan);
    QCOMPARE(firstSpan, qint64(500));
    QCOMPARE(secondSpan, qint64(500));
    QVERIFY2(std::abs(between - (end == "stream loss" ? 2000 : 0)) <= 10, qPrintable(QString::number(between)));
}

void tst_recording_ends::lineOutEnds_data()
{
    QTest::addColumn<bool>("mp3");
    QTest::addColumn<QString>("end");
    for (const bool mp3 : {false, true}) {
        for (const char* end : {"button", "kill -9", "full disk"})
            QTest::addRow("line-out %s, %s", mp3 ? "MP3" : "WAV", end) << mp3 << QString::fromLatin1(end);
    }
}

void tst_recording_ends::lineOutEnds()
{
    QFETCH(bool, mp3);
    QFETCH(QString, end);
    QString why;
    qint64 frames = 0;
    qint64 rate = 0;
    const auto files = [](const QString& folder, const char* pattern) {
        return QDir(folder).entryList({QString::fromLatin1(pattern)}, QDir::Files);
    };

    if (end == "button") {
        recordLineOut(m_dir->path(), mp3);
        QVERIFY(!QTest::currentTestFailed());
        QThreadPool::globalInstance()->waitForDone();
        if (!mp3) {
            QCOMPARE(files(m_dir->path(), "*.wav").size(), 1);
            QVERIFY2(reads(m_dir->filePath(files(m_dir->path(), "*.wav").first()), 44, 6, &frames, &rate, &why),
                     qPrintable(why));
            QCOMPARE(frames, qint64(48000));
            QCOMPARE(rate, qint64(48000));
        } else {
            QCOMPARE(files(m_dir->path(), "*.wav"), QStringList());
            QCOMPARE(files(m_dir->path(), "*.mp3").size(), 1);
            QByteArray out;
            QCOMPARE(tool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                      m_dir->filePath(files(m_dir->path(), "*.mp3").first())},
                          &out),
                     0);
            QVERIFY2(std::abs(out.toDouble() - 1.0) < 0.1, out.constData());
        }
        QCOMPARE(m_messages, QStringList());
        return;
    }

    if (end == "kill -9") {
        QVERIFY2(recordAndKill({"--lineout-and-stall", m_dir->path(), mp3 ? "1" : "0"}, &why), qPrintable(why));
        // Cut off: no conversion ran, the WAV says what it holds.
        QCOMPARE(files(m_dir->path(), "*.mp3"), QStringList());
        const QStringList wavs = files(m_dir->path(), "*.wav");
        QCOMPARE(wavs.size(), 1);
        QVERIFY2(reads(m_dir->filePath(wavs.first()), 44, 6, &frames, &rate, &why), qPrintable(why));
        QCOMPARE(frames, qint64(48000));
        return;
    }

    // A full disk: the recording stops, the user is told once why, the file
    // keeps what reached the disk, and the log is not flooded.
    if (!PrivateMounts::entered())
        QSKIP("no mount namespace of our own here");
    const QString folder = m_dir->path() + "/line";
    PrivateMounts::Tmpfs disk(folder, tmpfsBytes);
    QVERIFY(disk.isMounted());
    QVERIFY(PrivateMounts::fillLeaving(folder + "/filler", 256 << 10));
    std::shared_ptr<LineOutChannel> channel = LineOutManager::instance()->lineOutChannel(0);
    setPage(*channel->page(), folder, mp3);
    auto source = std::make_shared<PacedSource>();
    channel->setCallback([source](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
        return (*source)(in, out, ic, oc);
    });
    channel->openWave();
    QVERIFY(channel->isOpenWave());
    QTRY_VERIFY_WITH_TIMEOUT(!channel->isOpenWave(), 60000);
    QVERIFY(!channel->page()->ui().chbEnableWave->isChecked());
    channel->setCallback({});
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
             qPrintable(m_messages.first()));
    QVERIFY2(m_warnings->count(QString()) <= 2, qPrintable(m_warnings->all()));
    QCOMPARE(files(folder, "*.mp3"), QStringList());
    const QStringList wavs = files(folder, "*.wav");
    QCOMPARE(wavs.size(), 1);
    QVERIFY2(reads(folder + '/' + wavs.first(), 44, 6, &frames, &rate, &why), qPrintable(why));
    QVERIFY(frames > 0);
}

// At the program's close an MP3 conversion that does not end (a hung
// ffmpeg) is ended: the close does not wait for its time limit, the ffmpeg
// is gone, the WAV stays and the log says so; no message comes after the
// window has gone.
void tst_recording_ends::closeEndsHungConversions()
{
    QTemporaryDir tools;
    const QString script = tools.filePath("ffmpeg");
    const QString pidFile = tools.filePath("pid");
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + ".part'\nmv '" + pidFile.toUtf8() + ".part' '" +
                pidFile.toUtf8() + "'\nexec sleep 600\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ToMP3::setFfmpeg(script);
    recordLineOut(m_dir->path(), true);
    QVERIFY(!QTest::currentTestFailed());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 60000);
    const pid_t ffmpeg = pid_t(readAll(pidFile).trimmed().toLong());
    QVERIFY(ffmpeg > 0);
    QCOMPARE(::kill(ffmpeg, 0), 0);
    QCOMPARE(ToMP3::running(), 1);
    ToMP3::endAll(0);
    QCOMPARE(ToMP3::running(), 0);
    errno = 0;
    QVERIFY(::kill(ffmpeg, 0) != 0 && errno == ESRCH);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    const QStringList wavs = QDir(m_dir->path()).entryList({"*.wav"}, QDir::Files);
    QCOMPARE(wavs.size(), 1);
    QCOMPARE(QDir(m_dir->path()).entryList({"*.mp3"}, QDir::Files), QStringList());
    qint64 frames = 0;
    qint64 rate = 0;
    QString why;
    QVERIFY2(reads(m_dir->filePath(wavs.first()), 44, 6, &frames, &rate, &why), qPrintable(why));
    QCOMPARE(frames, qint64(48000));
    QVERIFY2(!m_warnings->lines("was ended; the WAV file stays").isEmpty(), qPrintable(m_warnings->all()));
    QCOMPARE(m_messages, QStringList());
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--iq-and-stall") == 0) {
        QCoreApplication app(argc, argv);
        return iqAndStall(static_cast<IQFile::Format>(std::atoi(argv[2])), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--lineout-and-stall") == 0) {
        QApplication app(argc, argv);
        return lineOutAndStall(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "1") == 0);
    }
    // Before any thread exists: a new mount namespace needs a process of one.
    PrivateMounts::enter();
    QApplication app(argc, argv);
    tst_recording_ends test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recording_ends.moc"
