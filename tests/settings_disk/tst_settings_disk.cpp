// The settings on a disk that is full or nearly full: a small tmpfs mounted
// on the settings folder in this test's own mount namespace (the program
// and the helper it starts share it). Where the system allows no mount
// namespace the tests skip; tst_settings_backup covers the same paths with
// failing file calls.

#include "PrivateMounts.h"
#include "ProgramRun.h"
#include "SettingsBackup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace ProgramRun;

namespace {

constexpr qint64 tmpfsBytes = 1 << 20;

QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// The three settings files' contents, in SettingsBackup::allFiles() order.
QByteArrayList contents(const QString& original)
{
    return {readAll(original), readAll(original + ".back"), readAll(original + ".back.md5")};
}

// Files in `folder` whose names show a temporary file of the settings.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden);
}

// The helper's pad for one generation, as settings_saver.cpp makes it.
QString padFor(int generation, int bytes)
{
    const QString unit = QString::number(generation) + ';';
    return unit.repeated(qMax(1, bytes / int(unit.size())));
}

QString blob(int bytes)
{
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += QString::number(i) + ',';
    return text;
}

} // namespace

class tst_settings_disk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saveOnFullDisk_data();
    void saveOnFullDisk();
    void startCopyOnFullDisk();
    void programOnFullDisk_data();
    void programOnFullDisk();
    void killWhileSaving();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_settings_disk::init()
{
    if (!PrivateMounts::entered())
        QSKIP("no mount namespace of our own here (tst_settings_backup covers these paths with failing file calls)");
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_settings_disk::saveOnFullDisk_data()
{
    QTest::addColumn<qint64>("leave"); // bytes left free
    QTest::newRow("no space") << qint64(0);
    // Room for the scratch copy of the small old settings, not for what
    // QSettings then writes: the short file QSettings may not notice.
    QTest::newRow("room for the scratch copy") << qint64(16 << 10);
    QTest::newRow("room for all but the last pages") << qint64(64 << 10);
}

void tst_settings_disk::saveOnFullDisk()
{
    QFETCH(qint64, leave);
    const QString folder = m_dir->path() + "/settings";
    PrivateMounts::Tmpfs disk(folder, tmpfsBytes);
    QVERIFY(disk.isMounted());
    const QString original = folder + "/options.ini";
    SettingsBackup* backup = SettingsBackup::instance();
    backup->setSettingsFile(original);
    QVERIFY(backup->init());
    QVERIFY(backup->save([](QSettings& s) { s.setValue("Old/v", 1); }));
    QVERIFY(backup->moveBecupToOriginal());
    const QByteArrayList before = contents(original);

    QVERIFY(PrivateMounts::fillLeaving(folder + "/filler", leave));
    const qint64 freeBefore = PrivateMounts::freeBytes(folder);
    const QString large = blob(100 << 10);
    const auto writeLarge = [&](QSettings& s) { s.setValue("New/blob", large); };
    QString reason;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to save"));
    QVERIFY(!backup->save(writeLarge, &reason));
    qInfo() << "refused with:" << reason;
    QVERIFY(!reason.isEmpty());
    QCOMPARE(contents(original), before);
    QVERIFY(backup->checkBecup());
    // Nothing of the attempt stays behind to fill the disk further.
    QCOMPARE(leftovers(folder), QStringList());
    QCOMPARE(PrivateMounts::freeBytes(folder), freeBefore);

    // With room again the same save goes through.
    QVERIFY(QFile::remove(folder + "/filler"));
    QVERIFY(backup->save(writeLarge));
    QVERIFY(backup->checkBecup());
    QCOMPARE(QSettings(backup->settingsFile(), QSettings::IniFormat).value("New/blob").toString(), large);
}

void tst_settings_disk::startCopyOnFullDisk()
{
    const QString folder = m_dir->path() + "/settings";
    PrivateMounts::Tmpfs disk(folder, tmpfsBytes);
    QVERIFY(disk.isMounted());
    const QString original = folder + "/options.ini";
    const QByteArray good = "[Good]\nblob=" + blob(40 << 10).toUtf8() + "\n";
    const QByteArray newer = "[Newer]\nblob=" + blob(40 << 10).toUtf8() + "\n";
    QVERIFY(writeAll(original, good));
    QVERIFY(writeAll(original + ".back", newer));
    QVERIFY(writeAll(original + ".back.md5", md5(newer)));
    const QByteArrayList before = contents(original);
    QVERIFY(PrivateMounts::fillLeaving(folder + "/filler", 8 << 10));

    // The verified work copy cannot become the last good copy: both stay,
    // and the settings are read from the intact work copy.
    SettingsBackup* backup = SettingsBackup::instance();
    backup->setSettingsFile(original);
    QString reason;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to copy .*No space left on device"));
    QVERIFY(!backup->init(&reason));
    QCOMPARE(reason, QString("No space left on device"));
    QCOMPARE(contents(original), before);
    QCOMPARE(backup->readFile(), original + ".back");

    // A broken work copy that cannot be restored is not read either.
    QVERIFY(writeAll(original + ".back", newer.left(100)));
    QVERIFY(PrivateMounts::fillLeaving(folder + "/filler2", 8 << 10));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to copy .*No space left on device"));
    QVERIFY(!backup->init());
    QCOMPARE(readAll(original), good);
    QCOMPARE(backup->readFile(), original);
    QCOMPARE(leftovers(folder), QStringList());
}

void tst_settings_disk::programOnFullDisk_data()
{
    QTest::addColumn<qint64>("leave");
    QTest::newRow("no space") << qint64(0);
    QTest::newRow("8 KiB free") << qint64(8 << 10);
    QTest::newRow("all but the last pages free") << qint64(32 << 10);
}

void tst_settings_disk::programOnFullDisk()
{
    QFETCH(qint64, leave);
    QVERIFY2(QFile::exists(builtProgram()), qPrintable(builtProgram() + " is not built"));
    AppFolder app;
    QVERIFY(app.create(builtProgram()));
    Sandbox box;
    PrivateMounts::Tmpfs disk(box.settings(), tmpfsBytes);
    QVERIFY(disk.isMounted());

    // Settings as a run leaves them, then saved again with a large group the
    // program keeps: the next start copies the work copy to the last good
    // copy, and the next save writes them all.
    Run r = run(app.program(), box, {});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    const QString pad = blob(40 << 10);
    {
        QSettings work(box.file("options.ini.back"), QSettings::IniFormat);
        work.setValue("Pad/blob", pad);
    }
    QVERIFY(writeAll(box.file("options.ini.back.md5"), md5(readAll(box.file("options.ini.back")))));
    const QByteArrayList before = contents(box.file("options.ini"));
    QVERIFY(before.at(0) != before.at(1));

    QVERIFY(PrivateMounts::fillLeaving(box.file("filler"), leave));
    r = run(app.program(), box, {});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.seamReported("main window shown"));
    QCOMPARE(contents(box.file("options.ini")), before);
    QCOMPARE(leftovers(box.settings()), QStringList());
    // Told once, though the start and the save at close both failed; what
    // else the close could not save (the profiles it rewrites) is told in
    // one more message.
    QCOMPARE(r.seamCount("message Failed to save the settings: No space left on device"), 1);
    const int others = r.seamCount("message The equalizer profiles were not saved: ");
    QVERIFY(others <= 1);
    QCOMPARE(r.seamCount("message "), 1 + others);

    // With room again the next start comes up with the settings, whole.
    QVERIFY(QFile::remove(box.file("filler")));
    r = run(app.program(), box, {});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.seamCount("message "), 0);
    for (const char* name : {"options.ini", "options.ini.back"})
        QCOMPARE(QSettings(box.file(name), QSettings::IniFormat).value("Pad/blob").toString(), pad);
    QCOMPARE(readAll(box.file("options.ini.back.md5")), md5sumOf(box.file("options.ini.back")));
}

void tst_settings_disk::killWhileSaving()
{
    const QString helper = QCoreApplication::applicationDirPath() + "/settings_saver";
    QVERIFY2(QFile::exists(helper), qPrintable(helper));
    const QString folder = m_dir->path() + "/settings";
    PrivateMounts::Tmpfs disk(folder, tmpfsBytes);
    QVERIFY(disk.isMounted());
    const QString original = folder + "/options.ini";
    constexpr int pad = 48 << 10;

    QProcess first;
    first.start(helper, {original, QString::number(pad), "1"});
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.readAllStandardOutput(), QByteArray("attempt 1\nsaved 1\napplied 1\n"));
    const qint64 fileBytes = QFileInfo(original).size();

    QRandomGenerator random(20240611);
    int generation = 1;
    int saved = 0, failed = 0, cutShort = 0;
    for (int round = 0; round < 20; ++round) {
        // Between one and four files' worth of room: some saves fit, some
        // do not, and the kill lands anywhere in one.
        const qint64 leave = fileBytes + qint64(random.bounded(quint32(3 * fileBytes)));
        QVERIFY(PrivateMounts::fillLeaving(folder + "/filler", leave));
        QProcess saver;
        saver.start(helper, {original, QString::number(pad)});
        QVERIFY(saver.waitForStarted(30000));
        QByteArray out;
        QElapsedTimer started;
        started.start();
        while (!out.contains("attempt") && saver.state() == QProcess::Running && started.elapsed() < helperReadyMs) {
            saver.waitForReadyRead(100);
            out += saver.readAllStandardOutput();
        }
        QVERIFY2(out.contains("attempt"), out.constData());
        QThread::usleep(random.bounded(100000u));
        saver.kill();
        QVERIFY(saver.waitForFinished(30000));
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
        out += saver.readAllStandardOutput();

        int lastApplied = generation, lastAttempt = generation;
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 2)
                continue;
            const int n = words.at(1).toInt();
            if (words.at(0) == "attempt")
                lastAttempt = n;
            else if (words.at(0) == "applied")
                lastApplied = n;
            else if (words.at(0) == "saved")
                ++saved;
            else if (words.at(0) == "failed")
                ++failed;
        }
        if (!leftovers(folder).isEmpty())
            ++cutShort;

        // With room again, the start rule finds one whole generation: the
        // last applied one or a later one, never a mix or a short file.
        QVERIFY(QFile::remove(folder + "/filler"));
        SettingsBackup* backup = SettingsBackup::instance();
        backup->setSettingsFile(original);
        QVERIFY(backup->init());
        const QSettings settings(backup->readFile(), QSettings::IniFormat);
        const int found = settings.value("Gen/first").toInt();
        const QString where = QStringLiteral("round %1: found %2, applied %3, attempted %4")
                                  .arg(round).arg(found).arg(lastApplied).arg(lastAttempt);
        QVERIFY2(found >= lastApplied && found <= lastAttempt, qPrintable(where));
        QCOMPARE(settings.allKeys(), (QStringList{"Gen/first", "Gen/last", "Pad/blob"}));
        QCOMPARE(settings.value("Gen/last").toInt(), found);
        QVERIFY2(settings.value("Pad/blob").toString() == padFor(found, pad), qPrintable(where));
        QCOMPARE(readAll(original), readAll(backup->settingsFile()));
        QVERIFY2(leftovers(folder).isEmpty(), qPrintable(where + QStringLiteral(": left ") + leftovers(folder).join(QStringLiteral(", "))));
        generation = found;
    }
    qInfo() << "saves:" << saved << "failed for lack of room:" << failed << "kills leaving temporary files:" << cutShort;
    // The disk was nearly full (saves failed) and saves still went through.
    QVERIFY(saved > 0);
    QVERIFY(failed > 0);
}

int main(int argc, char** argv)
{
    // Before any thread exists: a new mount namespace needs a process of one.
    PrivateMounts::enter();
    QCoreApplication app(argc, argv);
    tst_settings_disk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_disk.moc"
