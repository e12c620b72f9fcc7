/*
 * Runs the IQ recorder for real and judges it by the files it leaves behind. Numbered sample
 * packets go through a ring into IQFile's thread, and the recorded WAVE files are then checked by
 * their header sizes, by their bytes and by the external soxi tool. The settings tests work on the
 * one shared IqRecorder instance, so what a test changes there is still set when the next one
 * starts. For that reason they begin from a known format or end by putting the old folder or
 * format back. The soxi program has to be installed for the file checks to pass.
 */
#include "IQFile.h"
#include "IqRecorder.h"
#include "IqRecorderOption.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

using zq::file::IQFile;

namespace {

// 200 frames of 6 bytes: two channels of 24 bits each.
constexpr unsigned packetBytes = 1200;

// Gives an empty string when soxi is absent, fails or takes over a minute, so the comparison in
// the caller fails instead of the test hanging.
QString soxi(const QString& option, const QString& file)
{
    QProcess p;
    p.start("soxi", {option, file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A file that cannot be opened gives an empty array; checkPlainFile catches that with its 44-byte
// minimum.
QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 le32(const QByteArray& bytes, int at)
{
    // The casts to quint8 matter where char is signed: a byte 0xFF would otherwise widen to
    // 0xFFFFFFFF and overwrite the higher bytes. The caller makes sure that at + 3 is inside the
    // array.
    return quint32(quint8(bytes[at])) | (quint32(quint8(bytes[at + 1])) << 8) |
           (quint32(quint8(bytes[at + 2])) << 16) | (quint32(quint8(bytes[at + 3])) << 24);
}

// Packet `n`: 200 frames of small samples counting up from n * 400.
QByteArray packet(int n)
{
    QByteArray out(int(packetBytes), '\0');
    for (int i = 0; i < int(packetBytes) / 3; ++i) {
        // i counts samples, 400 to a packet, and the values stay within -30000 to 29999. They
        // repeat after 150 packets (150 * 400 = 60000), so packet(0) equals packet(150).
        const qint32 v = ((n * 400 + i) % 60000) - 30000;
        // Low byte first. The first sample of packet 0 is -30000, stored as D0 8A FF; the third
        // byte carries the sign.
        out[i * 3] = char(v & 0xFF);
        out[i * 3 + 1] = char((v >> 8) & 0xFF);
        out[i * 3 + 2] = char((v >> 16) & 0xFF);
    }
    return out;
}

// Queues the packet, waiting for room as the stream would not: nothing is
// lost to a full ring.
bool queue(IQFile& file, QByteArray bytes)
{
    QDeadlineTimer deadline(60000);
    // bytes is the function's own copy and data() detaches it, so the caller's packet stays as it
    // was whatever write() does with the buffer.
    while (!file.write(reinterpret_cast<unsigned char*>(bytes.data()), packetBytes)) {
        // A closed file will not make room again, so waiting ends at once; the deadline covers a
        // writer that is stuck.
        if (!file.isOpen() || deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

// The plain layout's sizes agree with the file, and sox reads all of it.
void checkPlainFile(const QString& name)
{
    // A failed check here leaves just this helper. The calling test is marked as failed but runs
    // on.
    const QByteArray bytes = readFile(name);
    QVERIFY(bytes.size() >= 44);
    const quint32 data = le32(bytes, 40);
    QCOMPARE(qint64(data) + 44, qint64(bytes.size()));
    // The size at offset 4 counts what follows its own field: the 44-byte header less 8, plus the
    // data.
    QCOMPARE(le32(bytes, 4), data + 36);
    QCOMPARE(soxi("-c", name), QString("2"));
    QCOMPARE(soxi("-b", name), QString("24"));
    QCOMPARE(soxi("-s", name).toLongLong(), qint64(data / 6));
}

} // namespace

class TestIqRecord : public QObject
{
    Q_OBJECT

private slots:
    void refusedWriteEndsRecording();
    void sizeLimitGoesOnInNumberedFile();
    void firstStart();
    void storedFormat_data();
    void storedFormat();
    void deletedFolderKeepsDefault();
    void nonAsciiFolderSurvives();
    void formatSignalsOnlyOnChange();
};

void TestIqRecord::refusedWriteEndsRecording()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("limited.wav");
    // Without this the first write beyond the limit would kill the process; ignored, the signal
    // turns into a failed write that IQFile can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    IQFile file;
    file.setFormat(IQFile::Wave);
    QSignalSpy finished(&file, &QThread::finished);
    QVERIFY(file.open(name));
    rlimit limited = old;
    // Lowers the soft limit alone. The hard one stays, so the old value can be set again below.
    limited.rlim_cur = 100003; // not a whole number of frames after the header
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    int n = 0;
    // About 83 packets fit under the limit. Reaching n = 1000 would mean that the recorder went on
    // accepting data after the refused write.
    while (queue(file, packet(n)) && n < 1000)
        ++n;
    // The recording ended by itself and says so.
    QTRY_VERIFY_WITH_TIMEOUT(!file.isRunning(), 60000);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
    QVERIFY(n < 1000);
    QVERIFY(!file.isOpen());
    QVERIFY(file.failed());
    QTRY_COMPARE(finished.count(), 1);
    file.close();
    // 99959 bytes remain after the header, which is 16659 whole frames and 5 bytes over. The file
    // must end at 44 + 99954 = 99998, with the broken frame cut off.
    QCOMPARE(QFileInfo(name).size(), qint64(44 + (100003 - 44) / 6 * 6));
    checkPlainFile(name);

    // The same object records normally afterwards.
    QVERIFY(file.open(dir.filePath("next.wav")));
    // Opening again clears the failure of the recording before.
    QVERIFY(!file.failed());
    QVERIFY(queue(file, packet(0)));
    file.close();
    QVERIFY(!file.failed());
    checkPlainFile(dir.filePath("next.wav"));
    QCOMPARE(soxi("-s", dir.filePath("next.wav")), QString("200"));
}

void TestIqRecord::sizeLimitGoesOnInNumberedFile()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("long.wav");
    // Another recording of the same second holds the first numbered name,
    // and a file named like the next part exists already: both are left
    // alone, and the part takes the next free part name.
    for (const char* other : {"long_1.wav", "long_part2.wav"}) {
        QFile taken(dir.filePath(other));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("keep");
        taken.close();
    }

    IQFile file;
    file.setFormat(IQFile::Wave);
    // 1048576 is no multiple of 6, so the first part must stop 4 bytes earlier, at 1048572 data
    // bytes. That falls inside a packet, whose rest opens the second part.
    file.setMaxDataBytes(1 << 20);
    QVERIFY(file.open(name));
    const int packets = 1500; // 1.7 MiB
    QByteArray sent;
    for (int n = 0; n < packets; ++n) {
        const QByteArray p = packet(n);
        QVERIFY(queue(file, p));
        sent += p;
    }
    file.close();
    QVERIFY(!file.failed());
    const QStringList names = file.fileNames();
    QCOMPARE(names, (QStringList{name, dir.filePath("long_part3.wav")}));
    QCOMPARE(readFile(dir.filePath("long_1.wav")), QByteArray("keep"));
    QCOMPARE(readFile(dir.filePath("long_part2.wav")), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(dir.filePath("long_2.wav")));
    QByteArray recorded;
    for (const QString& part : names) {
        checkPlainFile(part);
        // Without their 44-byte headers the parts must join to one unbroken stream.
        recorded += readFile(part).mid(44);
    }
    QCOMPARE(readFile(names.first()).size(), 44 + (1 << 20) - (1 << 20) % 6);
    // Every frame, in order, scaled as the plain layout scales.
    std::vector<unsigned char> expected(sent.begin(), sent.end());
    // The same scaling function prepares the reference, so the comparison is about lost, doubled
    // or reordered frames and about the factor 100 being the one in use.
    IQFile::scale(expected, 100.0);
    QCOMPARE(recorded.size(), sent.size());
    QVERIFY(recorded == QByteArray(reinterpret_cast<const char*>(expected.data()), int(expected.size())));
}

void TestIqRecord::firstStart()
{
    IqRecorderOption page;
    const QString folder = QDir::homePath() + "/Tarvos2";
    QCOMPARE(page.path(), folder);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(page.ui().cbIqFormat->currentIndex(), 0);
    QCOMPARE(page.format(), IQFile::Own);
    QCOMPARE(page.ui().cbIqFormat->itemText(0), QString("Tarvos2"));
    QCOMPARE(page.ui().cbIqFormat->itemText(1), QString("HDSDR"));
    QCOMPARE(page.ui().cbIqFormat->itemText(2), QString("Standart WAVE"));
}

void TestIqRecord::storedFormat_data()
{
    // The stored number is not the row of the box: 1 stands for row 2 and 2 for row 1. Mixing them
    // up would swap the plain and the HDSDR layout in existing settings.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("written");
    QTest::newRow("own") << QVariant(0) << 0 << 0;
    QTest::newRow("plain WAVE") << QVariant(1) << 2 << 1;
    QTest::newRow("HDSDR") << QVariant(2) << 1 << 2;
    QTest::newRow("out of range keeps the row") << QVariant(7) << 0 << 0;
    QTest::newRow("not a number keeps the row") << QVariant("x") << 0 << 0;
}

void TestIqRecord::storedFormat()
{
    QFETCH(QVariant, stored);
    QFETCH(int, row);
    QFETCH(int, written);
    IqRecorder* recorder = IqRecorder::instance();
    // The instance keeps its format between rows, and a failed row returns before the reset at the
    // end, so each row sets its own start.
    recorder->setFormat(IQFile::Own);
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    settings.setValue("IqRecorder/format", stored);
    recorder->readSettings(&settings);
    QCOMPARE(recorder->options()->ui().cbIqFormat->currentIndex(), row);
    recorder->writeSettings(&settings);
    QCOMPARE(settings.value("IqRecorder/format").toInt(), written);
    recorder->setFormat(IQFile::Own);
}

void TestIqRecord::deletedFolderKeepsDefault()
{
    IqRecorder* recorder = IqRecorder::instance();
    const QString before = recorder->path();
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    // This folder was never created. A stored path without a folder must not replace the current
    // one, and neither must an empty value.
    settings.setValue("IqRecorder/path", dir.filePath("gone").toUtf8());
    recorder->readSettings(&settings);
    QCOMPARE(recorder->path(), before);
    settings.setValue("IqRecorder/path", QByteArray());
    recorder->readSettings(&settings);
    QCOMPARE(recorder->path(), before);
}

void TestIqRecord::nonAsciiFolderSurvives()
{
    IqRecorder* recorder = IqRecorder::instance();
    const QString before = recorder->path();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("Запись ü 録音"));
    QVERIFY(QDir().mkpath(folder));
    QSignalSpy paths(recorder, &IqRecorder::pathChanged);
    recorder->setPath(folder);
    QCOMPARE(paths.count(), 0); // only the folder chooser announces
    const QString file = dir.filePath("s.ini");
    {
        // The inner block ends this object, whose destructor writes pending changes to the file.
        QSettings settings(file, QSettings::IniFormat);
        recorder->writeSettings(&settings);
        QCOMPARE(settings.value("IqRecorder/path").toByteArray(), folder.toUtf8());
    }
    // Leaves the folder first, so that reading the settings has to bring it back.
    recorder->setPath(before);
    QCOMPARE(recorder->path(), before);
    QSettings settings(file, QSettings::IniFormat);
    recorder->readSettings(&settings);
    QCOMPARE(recorder->path(), folder);
    // The temporary folder goes away with dir, and the shared recorder must not keep pointing at
    // it.
    recorder->setPath(before);
}

void TestIqRecord::formatSignalsOnlyOnChange()
{
    IqRecorder* recorder = IqRecorder::instance();
    recorder->setFormat(IQFile::Own);
    // Created after the reset above, so a change made by that reset is not counted.
    QSignalSpy formats(recorder, &IqRecorder::formathChanged);
    recorder->setFormat(IQFile::Own);
    QCOMPARE(formats.count(), 0);
    recorder->options()->ui().cbIqFormat->setCurrentIndex(1);
    QCOMPARE(formats.count(), 1);
    QCOMPARE(formats.first().first().value<IQFile::Format>(), IQFile::Hdsdr);
    // A change made in code is announced as well, and once: moving the box along with it must not
    // add a second signal.
    recorder->setFormat(IQFile::Wave);
    QCOMPARE(recorder->options()->ui().cbIqFormat->currentIndex(), 2);
    QCOMPARE(formats.count(), 2);
    recorder->setFormat(IQFile::Own);
}

QTEST_MAIN(TestIqRecord)
#include "tst_iqrecord.moc"
