#include "FaultyFileCalls.h"
#include "SafeSave.h"
#include "SettingsBackup.h"
#include "SingleInstanceApplication.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QSysInfo>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt syncs the files it writes (QSaveFile, under QSettings) with
// fdatasync(); this program's own writes use fsync(). While set, every
// fdatasync() of this process fails as a broken disk's does, and the inodes
// it failed for are kept, each with a descriptor held open so that a file
// removed meanwhile does not hand its inode number to a new one.
static bool g_failDataSync = false;
static QList<ino_t> g_failedInodes;
static QList<int> g_failedHeld;

extern "C" int fdatasync(int fd)
{
    if (g_failDataSync) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            g_failedInodes << st.st_ino;
            g_failedHeld << ::dup(fd);
        }
        errno = EIO;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), qint64(data.size()));
}

QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

void setNewSettings(QSettings& s)
{
    s.setValue("Devices/currentDevice", 2);
    s.setValue("Mine/name", QString(3000, 'n'));
}

using Fault = FaultyFileCalls::Fault;

// Cuts the scratch copy QSettings wrote down to its first `keep` bytes, or
// by the last `-keep` bytes, as a full disk does that QSettings misses.
class CutSettings : public SettingsBackup::FileCalls
{
public:
    explicit CutSettings(qint64 keep) : m_keep(keep) { SettingsBackup::setFileCalls(this); }
    ~CutSettings() override { SettingsBackup::setFileCalls(nullptr); }
    void settingsWritten(const QString& path) override
    {
        QFile file(path);
        m_size = file.size();
        m_cut = file.resize(m_keep >= 0 ? m_keep : m_size + m_keep);
    }
    bool cut() const { return m_cut; }

private:
    qint64 m_keep;
    qint64 m_size = -1;
    bool m_cut = false;
};
} // namespace

Q_DECLARE_METATYPE(FaultyFileCalls::Fault)

class tst_settings_backup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fileNames();
    void checksum_data();
    void checksum();
    void startRule_data();
    void startRule();
    void saveWritesRawDigest();
    void applyReplacesLastGoodCopy();
    void missingSourceKeepsTarget();
    void replaceFailsOnUnwritableFolder();
    void faults_data();
    void failedSaveLeavesTheFiles_data() { faults_data(); }
    void failedSaveLeavesTheFiles();
    void failedStartCopyLeavesTheFiles_data();
    void failedStartCopyLeavesTheFiles();
    void unrestoredWorkCopyIsNotRead();
    void shortSettingsFileIsNotTaken_data();
    void shortSettingsFileIsNotTaken();
    void saveKeepsOtherGroups();
    void valuesSurviveTheReadBack();
    void leftoversRemovedAtStart();
    void damagedAtStart_data();
    void damagedAtStart();
    void setAsideCopiesBounded();
    void linkedFilesStayLinks_data();
    void linkedFilesStayLinks();
    void ownerKept();
    void settingsSyncFailureIsSeen();
    void nameLimit_data();
    void nameLimit();
    void recursiveCopySkipsRecordings();
    void editedFileKept_data();
    void editedFileKept();
    void noFileUnderASettingsName_data();
    void noFileUnderASettingsName();
    void usersCopyNamedLikeASetAsideOneStays();
    void firstRunAsRootKeepsTheOwner();
    void lockThatIsNoFile_data();
    void lockThatIsNoFile();

private:
    // The last good copy and the work copy with its digest, as after a start.
    void writeOldState();
    // Whether the three files are as writeOldState() left them, and nothing
    // else is in the folder.
    bool oldStateKept() const;
    QString orig() const { return m_dir->path() + "/options.ini"; }
    QString work() const { return orig() + ".back"; }
    QString sum() const { return work() + ".md5"; }

    std::unique_ptr<QTemporaryDir> m_dir;
    SettingsBackup* m_backup = SettingsBackup::instance();
};

void tst_settings_backup::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_backup->setSettingsFile(orig());
}

void tst_settings_backup::fileNames()
{
    QCOMPARE(m_backup->allFiles(), (QStringList{orig(), work(), sum()}));
    QCOMPARE(m_backup->settingsFile(), work());
    const QString other = m_dir->path() + "/other.ini";
    m_backup->setSettingsFile(other);
    QCOMPARE(m_backup->allFiles(), (QStringList{other, other + ".back", other + ".back.md5"}));
}

void tst_settings_backup::checksum_data()
{
    QTest::addColumn<bool>("workExists");
    QTest::addColumn<QByteArray>("stored"); // null: no checksum file
    QTest::addColumn<bool>("matches");

    const QByteArray content("[Devices]\ncurrentDevice=0\n");
    const QByteArray digest = md5(content);
    QTest::newRow("raw digest") << true << digest << true;
    QTest::newRow("15 bytes") << true << digest.left(15) << false;
    QTest::newRow("17 bytes") << true << (digest + '\0') << false;
    QTest::newRow("hexadecimal text") << true << digest.toHex() << false;
    QTest::newRow("digest with line end") << true << (digest + '\n') << false;
    QTest::newRow("other file's digest") << true << md5("x") << false;
    QTest::newRow("empty checksum file") << true << QByteArray("") << false;
    QTest::newRow("no checksum file") << true << QByteArray() << false;
    QTest::newRow("no work file") << false << digest << false;
}

void tst_settings_backup::checksum()
{
    QFETCH(bool, workExists);
    QFETCH(QByteArray, stored);
    QFETCH(bool, matches);
    if (workExists)
        writeAll(work(), "[Devices]\ncurrentDevice=0\n");
    if (!stored.isNull())
        writeAll(sum(), stored);
    QCOMPARE(m_backup->checkBecup(), matches);
}

void tst_settings_backup::startRule_data()
{
    QTest::addColumn<QByteArray>("good");   // last good copy before; null: missing
    QTest::addColumn<QByteArray>("work");   // work copy before; null: missing
    QTest::addColumn<bool>("verified");     // work copy has its checksum
    QTest::addColumn<QByteArray>("goodAfter");
    QTest::addColumn<QByteArray>("workAfter");

    const QByteArray a("[A]\nv=1\n"), b("[B]\nv=2\n");
    QTest::newRow("verified work copy becomes last good") << a << b << true << b << b;
    QTest::newRow("unverified work copy is replaced") << a << b << false << a << a;
    QTest::newRow("missing work copy is restored") << a << QByteArray() << false << a << a;
    QTest::newRow("first start copies nothing") << QByteArray() << QByteArray() << false << QByteArray() << QByteArray();
    QTest::newRow("verified work copy, no last good") << QByteArray() << b << true << b << b;
    QTest::newRow("unverified work copy, no last good, is kept") << QByteArray() << b << false << QByteArray() << b;
}

void tst_settings_backup::startRule()
{
    QFETCH(QByteArray, good);
    QFETCH(QByteArray, work);
    QFETCH(bool, verified);
    QFETCH(QByteArray, goodAfter);
    QFETCH(QByteArray, workAfter);

    if (!good.isNull())
        writeAll(orig(), good);
    if (!work.isNull()) {
        writeAll(this->work(), work);
        writeAll(sum(), verified ? md5(work) : md5("stale"));
    }
    m_backup->init();
    QCOMPARE(QFile::exists(orig()), !goodAfter.isNull());
    QCOMPARE(readAll(orig()), goodAfter);
    QCOMPARE(QFile::exists(this->work()), !workAfter.isNull());
    QCOMPARE(readAll(this->work()), workAfter);
}

void tst_settings_backup::saveWritesRawDigest()
{
    m_backup->calcMD5();
    QVERIFY(!QFile::exists(sum())); // nothing to digest yet
    const QByteArray content("[Devices]\ncurrentDevice=3\n");
    writeAll(work(), content);
    writeAll(sum(), "old digest that is longer than sixteen bytes");
    m_backup->calcMD5();
    QCOMPARE(readAll(sum()), md5(content));
    QVERIFY(m_backup->checkBecup());
}

void tst_settings_backup::applyReplacesLastGoodCopy()
{
    writeAll(orig(), "[Old]\nv=1\n");
    writeAll(work(), "[New]\nv=2\n");
    m_backup->moveBecupToOriginal();
    QCOMPARE(readAll(orig()), QByteArray("[New]\nv=2\n"));
    writeAll(orig(), "[Good]\nv=3\n");
    m_backup->moveOriginalToBecup();
    QCOMPARE(readAll(work()), QByteArray("[Good]\nv=3\n"));
    // Replacement leaves no temporary files behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
}

void tst_settings_backup::missingSourceKeepsTarget()
{
    writeAll(orig(), "[Good]\nv=1\n");
    m_backup->moveBecupToOriginal();
    QCOMPARE(readAll(orig()), QByteArray("[Good]\nv=1\n"));
    QFile::remove(orig());
    writeAll(work(), "[Work]\nv=2\n");
    m_backup->moveOriginalToBecup();
    QCOMPARE(readAll(work()), QByteArray("[Work]\nv=2\n"));
}

void tst_settings_backup::replaceFailsOnUnwritableFolder()
{
    // A target that cannot be written and a source that cannot be read are
    // both reported, and nothing is replaced.
    writeAll(work(), "[New]\n");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to copy .*missing/options.ini"));
    QVERIFY(!SettingsBackup::replaceFile(work(), m_dir->path() + "/missing/options.ini"));
    writeAll(orig(), "[Good]\nv=1\n");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to copy .*absent.ini"));
    QVERIFY(!SettingsBackup::replaceFile(m_dir->path() + "/absent.ini", orig()));
    QCOMPARE(readAll(orig()), QByteArray("[Good]\nv=1\n"));
}

void tst_settings_backup::writeOldState()
{
    writeAll(orig(), "[Devices]\ncurrentDevice=1\n\n[Other]\nkey=7\n");
    writeAll(work(), "[Devices]\ncurrentDevice=1\n\n[Other]\nkey=7\n");
    writeAll(sum(), md5(readAll(work())));
}

bool tst_settings_backup::oldStateKept() const
{
    const QStringList files = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    return files == QStringList({"options.ini", "options.ini.back", "options.ini.back.md5"})
        && readAll(orig()) == "[Devices]\ncurrentDevice=1\n\n[Other]\nkey=7\n"
        && readAll(work()) == "[Devices]\ncurrentDevice=1\n\n[Other]\nkey=7\n"
        && readAll(sum()) == md5(readAll(work()));
}

void tst_settings_backup::faults_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("no space") << FaultyFileCalls::NoSpace;
    QTest::newRow("short write") << FaultyFileCalls::ShortWrite;
    QTest::newRow("error at sync") << FaultyFileCalls::SyncError;
    QTest::newRow("error at close") << FaultyFileCalls::CloseError;
}

void tst_settings_backup::failedSaveLeavesTheFiles()
{
    QFETCH(Fault, fault);
    // Every call of the faulty kind a save makes fails once, in turn; then
    // one save runs without a fault.
    int failures = 0;
    for (int call = 1;; ++call) {
        QVERIFY(call < 50);
        writeOldState();
        m_backup->setSettingsFile(orig());
        QVERIFY(m_backup->init());
        QString reason;
        FaultyFileCalls calls(fault, call);
        const bool saved = m_backup->save(setNewSettings, &reason);
        if (!calls.hit()) {
            QVERIFY(saved);
            break;
        }
        ++failures;
        QVERIFY2(!saved, qPrintable(QString::number(call)));
        QCOMPARE(reason, calls.reason());
        QVERIFY2(oldStateKept(), qPrintable(QString::number(call)));
        QVERIFY(m_backup->checkBecup());
    }
    // The scratch copy and the digest are written; the written settings and
    // the digest are synced; four files are closed.
    QVERIFY2(failures >= 2, qPrintable(QString::number(failures)));
    const QSettings saved(work(), QSettings::IniFormat);
    QCOMPARE(saved.value("Devices/currentDevice").toInt(), 2);
    QCOMPARE(saved.value("Mine/name").toString(), QString(3000, 'n'));
    QCOMPARE(saved.value("Other/key").toInt(), 7);
    QVERIFY(m_backup->checkBecup());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void tst_settings_backup::failedStartCopyLeavesTheFiles_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("verified"); // the work copy replaces the last good copy, or the other way
    for (bool verified : {true, false}) {
        const char* what = verified ? "to the last good copy" : "to the work copy";
        QTest::addRow("no space, %s", what) << FaultyFileCalls::NoSpace << verified;
        QTest::addRow("short write, %s", what) << FaultyFileCalls::ShortWrite << verified;
        QTest::addRow("error at sync, %s", what) << FaultyFileCalls::SyncError << verified;
        QTest::addRow("error at close, %s", what) << FaultyFileCalls::CloseError << verified;
    }
}

void tst_settings_backup::failedStartCopyLeavesTheFiles()
{
    QFETCH(Fault, fault);
    QFETCH(bool, verified);
    const QByteArray good("[Good]\nv=1\n"), other("[Other]\nv=2\n");
    writeAll(orig(), good);
    writeAll(work(), other);
    writeAll(sum(), verified ? md5(other) : md5("stale"));
    const QByteArray digest = readAll(sum());
    {
        FaultyFileCalls calls(fault, 1);
        QString reason;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to copy .*" + calls.reason()));
        QVERIFY(!m_backup->init(&reason));
        QVERIFY(calls.hit());
        QCOMPARE(reason, calls.reason());
    }
    QCOMPARE(readAll(orig()), good);
    QCOMPARE(readAll(work()), other);
    QCOMPARE(readAll(sum()), digest);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    // The intact file is the one read.
    QCOMPARE(m_backup->readFile(), verified ? work() : orig());

    QVERIFY(m_backup->init());
    QCOMPARE(readAll(orig()), verified ? other : good);
    QCOMPARE(readAll(work()), verified ? other : good);
    QCOMPARE(m_backup->readFile(), work());
}

void tst_settings_backup::unrestoredWorkCopyIsNotRead()
{
    // A work copy broken by an earlier full disk, which the start could not
    // restore: the next save starts from the last good copy.
    writeAll(orig(), "[Good]\nv=1\n");
    writeAll(work(), "[Broken]\nv=");
    {
        FaultyFileCalls calls(FaultyFileCalls::NoSpace, 1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to copy"));
        QVERIFY(!m_backup->init());
    }
    QCOMPARE(m_backup->readFile(), orig());
    QVERIFY(m_backup->save([](QSettings& s) { s.setValue("Mine/v", 3); }));
    const QSettings saved(work(), QSettings::IniFormat);
    QCOMPARE(saved.allKeys(), (QStringList{"Good/v", "Mine/v"}));
    QVERIFY(m_backup->checkBecup());
    QCOMPARE(m_backup->readFile(), work());
}

void tst_settings_backup::shortSettingsFileIsNotTaken_data()
{
    // The new file is "[Devices]\ncurrentDevice=2\n\n[Mine]\nname=nnn...\n\n[Other]\nkey=7\n".
    QTest::addColumn<qint64>("keep");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("inside the first group name") << qint64(4);
    QTest::newRow("after the first line") << qint64(10);
    QTest::newRow("inside a value") << qint64(100);
    QTest::newRow("without the last key") << qint64(-6);
    QTest::newRow("without the last group") << qint64(-15);
    QTest::newRow("without the last line end") << qint64(-1);
}

void tst_settings_backup::shortSettingsFileIsNotTaken()
{
    QFETCH(qint64, keep);
    writeOldState();
    QVERIFY(m_backup->init());
    QString reason;
    {
        CutSettings cut(keep);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to save .*checking the written settings"));
        QVERIFY(!m_backup->save(setNewSettings, &reason));
        QVERIFY(cut.cut());
    }
    QVERIFY(reason.contains("incompletely"));
    QVERIFY(oldStateKept());
    // Uncut, the same save goes through.
    QVERIFY(m_backup->save(setNewSettings));
    QVERIFY(m_backup->checkBecup());
}

void tst_settings_backup::saveKeepsOtherGroups()
{
    writeOldState();
    QVERIFY(m_backup->init());
    QVERIFY(m_backup->save(setNewSettings));
    const QByteArray bytes = readAll(work());
    QCOMPARE(readAll(sum()), md5(bytes));
    const QSettings saved(work(), QSettings::IniFormat);
    QCOMPARE(saved.allKeys(), (QStringList{"Devices/currentDevice", "Mine/name", "Other/key"}));
    // The last good copy is the start's, until the settings are applied.
    QCOMPARE(readAll(orig()), QByteArray("[Devices]\ncurrentDevice=1\n\n[Other]\nkey=7\n"));
    QVERIFY(m_backup->moveBecupToOriginal());
    QCOMPARE(readAll(orig()), bytes);
}

void tst_settings_backup::valuesSurviveTheReadBack()
{
    // Every kind of value the components store is found again in the file
    // read back, so a complete file is never taken for a short one.
    const QVariantMap values{
        {"a/int", 42},
        {"a/negative", -7},
        {"a/bool", true},
        {"a/double", 0.1},
        {"a/large", qint64(1) << 40},
        {"a/text", QString::fromUtf8("Grüße, \"quoted\" ; = [x] \\ end")},
        {"a/empty", QString()},
        {"a/bytes", QByteArray("\x00\x01\xff geometry", 13)},
        {"a/list", QStringList{"one", "two, three"}},
        {"a/single", QStringList{"only"}},
        {"a/rect", QRect(1, 2, 300, 400)},
        {"a/size", QSize(3, 4)},
        {"a/point", QPoint(-5, 6)},
        {"a/variants", QVariantList{1, QString("x")}},
        {"b/c/deep", 1.5f},
        {"key with space", QString(" lead")},
    };
    QVERIFY(m_backup->save([&](QSettings& s) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            s.setValue(it.key(), it.value());
    }));
    QVERIFY(m_backup->checkBecup());
    // Read as the program reads its settings: as UTF-8.
    QSettings saved(work(), QSettings::IniFormat);
    saved.setIniCodec("UTF-8");
    QCOMPARE(saved.allKeys().size(), values.size());
    QCOMPARE(saved.value("a/text").toString(), values["a/text"].toString());
    QCOMPARE(saved.value("a/bytes").toByteArray(), values["a/bytes"].toByteArray());
    QCOMPARE(saved.value("a/rect").toRect(), QRect(1, 2, 300, 400));
    QCOMPARE(saved.value("a/list").toStringList(), (QStringList{"one", "two, three"}));
}

void tst_settings_backup::leftoversRemovedAtStart()
{
    // What a save killed half-way leaves: temporary files of the three
    // files, and of QSettings writing the scratch copy.
    // Besides: what QSettings left writing a file in place (its temporary
    // file and a lock of a process that is gone), and the temporary files
    // of the other files the program keeps in the folder.
    const QStringList ours{"options.ini.tmp-abc123", "options.ini.back.tmp-Zy9x8w",
                           "options.ini.back.tmp-Zy9x8w.Qw3rTy", "options.ini.back.tmp-Zy9x8w.lock",
                           "options.ini.back.md5.tmp-000000", "options.ini.back.lock", "tx_proc_profiles.ini.new",
                           "tx_equalizer_profiles.ini.tmp-q1w2e3", "fft-wisdom.txt.new", "itu.ini.lock",
                           "options.ini.tmp-Kd83Jq.lock"};
    // The user's own copies (any name this writer does not give, random
    // looking or not), and a lock a live process holds.
    const QStringList kept{"options.ini2.ini.tmp-abc123", "other.ini.back.tmp-abc123", "options.ini.tmp",
                           "options.ini.bak", "mem_base.ini.1", "options.ini.damaged-20260101-120000",
                           "mem_base.ini.backup", "options.ini.Before", "tx_proc_profiles.ini.202601",
                           "lang.ini.lock", "options.ini.back.Ab3dE9", "mem_base.ini.x1Y2z3", "options.ini.myCopy",
                           "options.ini.old123", "mem_base.ini.save01", "options.ini.tmp-abc123.bak",
                           "mem_base.ini.lock"};
    // Empty: a temporary file's lock whose writer was killed before it wrote
    // its process into it (QLockFile never takes that as stale), and the
    // main file's own lock, which is not this writer's to judge.
    const QStringList empty{"options.ini.tmp-Kd83Jq.lock", "mem_base.ini.lock"};
    const QByteArray deadLock = "999999999\nTarvos2\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    for (const QString& f : ours + kept)
        writeAll(m_dir->path() + "/" + f,
                 empty.contains(f) ? QByteArray() : f.endsWith(".lock") ? deadLock : QByteArray("x"));
    QFile::remove(m_dir->path() + "/lang.ini.lock");
    QLockFile live(m_dir->path() + "/lang.ini.lock");
    QVERIFY(live.tryLock(0));
    writeOldState();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Removed .*, left by a save that was cut short"));
    QVERIFY(m_backup->init());
    QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    QStringList expected = kept + QStringList{"options.ini", "options.ini.back", "options.ini.back.md5"};
    live.unlock();
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
}

void tst_settings_backup::damagedAtStart_data()
{
    // Both files of the pair hold `file`, with no digest (a start after a
    // power loss or a damaged disk).
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("setAside");
    QTest::addColumn<QStringList>("keys"); // what the file still holds and keeps
    QTest::addColumn<QString>("dropped"); // a key of a cut last line, not taken

    const QByteArray head("[Receiver0]\nWindowState=1\n\n[Band]\nlast=7\n");
    QTest::newRow("a line without =") << QByteArray("[Receiver0]\nWindowS\nWindowState=1\n\n[Band]\nlast=7\n")
                                      << true << QStringList{} << QString();
    QTest::newRow("cut mid-key") << head + "Window" << false << QStringList{"Band/last", "Receiver0/WindowState"}
                                 << QString();
    QTest::newRow("cut mid-value") << head + "freq=1407" << false << QStringList{"Band/last", "Receiver0/WindowState"}
                                   << "Band/freq";
    QTest::newRow("cut in a group header") << QByteArray("[Receiver0]\nWindowState=1\n\n[Ba") << false
                                           << QStringList{"Receiver0/WindowState"} << QString();
    QByteArray binary("\x01\x02 no equals \xff\xfe\n");
    for (int i = 0; i < 300; ++i)
        binary += char((i * 37 + 11) % 256 == '[' ? 'x' : (i * 37 + 11) % 256);
    binary += "\n";
    QTest::newRow("binary") << binary << true << QStringList{} << QString();
    QTest::newRow("empty") << QByteArray("") << false << QStringList{} << QString();
    QByteArray huge = head;
    for (int i = 0; huge.size() <= SettingsBackup::maxSettingsBytes; ++i)
        huge += "Pad" + QByteArray::number(i) + "=" + QByteArray(1000, 'p') + "\n";
    QTest::newRow("larger than a start reads") << huge << true << QStringList{} << QString();
}

// The start reads every key of a file before it judges it: a damaged pair is
// set aside once, a file that lost only its last line keeps the rest, and
// the save of the run holds what was changed.
void tst_settings_backup::damagedAtStart()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, setAside);
    QFETCH(QStringList, keys);
    QFETCH(QString, dropped);
    writeAll(orig(), file);
    writeAll(work(), file);
    QVERIFY(m_backup->init());
    QCOMPARE(!m_backup->setAside().isEmpty(), setAside);
    QCOMPARE(m_backup->readFile(), work());
    const QStringList aside = QDir(m_dir->path()).entryList({"options.ini*.damaged-*"}, QDir::Files);
    QCOMPARE(aside.size(), setAside ? 1 : 0);
    if (setAside)
        QVERIFY(readAll(m_dir->path() + "/" + aside.first()) == file);

    // What the program reads and the change it makes while it runs.
    {
        QSettings read(m_backup->readFile(), QSettings::IniFormat);
        QStringList have = read.allKeys();
        have.sort();
        QCOMPARE(have, keys);
        QCOMPARE(read.status(), QSettings::NoError);
    }
    QString reason;
    QVERIFY2(m_backup->save([](QSettings& s) { s.setValue("Band/current", 20); }, &reason), qPrintable(reason));
    QVERIFY(m_backup->checkBecup());
    const QSettings saved(work(), QSettings::IniFormat);
    QCOMPARE(saved.value("Band/current").toInt(), 20);
    for (const QString& key : keys)
        QVERIFY2(saved.contains(key), qPrintable(key));
    if (!dropped.isEmpty())
        QVERIFY(!saved.contains(dropped));

    // The next start finds good settings and sets nothing aside.
    QVERIFY(m_backup->moveBecupToOriginal());
    QVERIFY(m_backup->init());
    QVERIFY(m_backup->setAside().isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList({"options.ini*.damaged-*"}, QDir::Files), aside);
}

void tst_settings_backup::setAsideCopiesBounded()
{
    // Damaged starts in quick succession: each copy has a name of its own,
    // and only the newest few stay.
    QStringList kept;
    for (int i = 0; i < SettingsBackup::maxSetAside + 3; ++i) {
        const QByteArray damaged = "[G]\nbroken " + QByteArray::number(i) + "\n";
        writeAll(orig(), damaged);
        writeAll(work(), damaged);
        QVERIFY(m_backup->init());
        QVERIFY(!m_backup->setAside().isEmpty());
        QCOMPARE(readAll(m_backup->setAside()), damaged);
        kept << QFileInfo(m_backup->setAside()).fileName();
    }
    QStringList left = QDir(m_dir->path()).entryList({"options.ini*.damaged-*"}, QDir::Files);
    QCOMPARE(left.size(), SettingsBackup::maxSetAside);
    for (const QString& name : kept.mid(kept.size() - SettingsBackup::maxSetAside))
        QVERIFY2(left.contains(name), qPrintable(name));
}

void tst_settings_backup::linkedFilesStayLinks_data()
{
    QTest::addColumn<bool>("relative");
    QTest::newRow("absolute links") << false;
    QTest::newRow("relative links") << true;
}

// The settings pair linked into a folder of the user's: the links stay, and
// their targets get what is saved.
void tst_settings_backup::linkedFilesStayLinks()
{
    QFETCH(bool, relative);
    const QString dots = m_dir->path() + "/dotfiles";
    QVERIFY(QDir().mkpath(dots));
    writeOldState();
    for (const QString& file : {orig(), work(), sum()}) {
        const QString target = dots + "/" + QFileInfo(file).fileName();
        QVERIFY(QFile::rename(file, target));
        QVERIFY(QFile::link(relative ? "dotfiles/" + QFileInfo(file).fileName() : target, file));
    }
    QVERIFY(m_backup->init());
    QVERIFY(m_backup->save(setNewSettings));
    QVERIFY(m_backup->moveBecupToOriginal());
    for (const QString& file : {orig(), work(), sum()})
        QVERIFY2(QFileInfo(file).isSymLink(), qPrintable(file));
    const QSettings saved(dots + "/options.ini.back", QSettings::IniFormat);
    QCOMPARE(saved.value("Devices/currentDevice").toInt(), 2);
    QCOMPARE(readAll(dots + "/options.ini"), readAll(dots + "/options.ini.back"));
    QCOMPARE(readAll(dots + "/options.ini.back.md5"), md5(readAll(dots + "/options.ini.back")));
    QVERIFY(m_backup->checkBecup());
    // Nothing was left beside either.
    QCOMPARE(QDir(dots).entryList(QDir::Files).size(), 3);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::System).size(), 3);
}

// A save by another user (root) over the user's mode-600 files leaves them
// the user's.
void tst_settings_backup::ownerKept()
{
    if (::geteuid() != 0)
        QSKIP("giving a file to another user takes root");
    constexpr uid_t other = 65534;
    writeOldState();
    for (const QString& file : {orig(), work(), sum()}) {
        QVERIFY(::chown(QFile::encodeName(file).constData(), other, other) == 0);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0600) == 0);
    }
    QVERIFY(m_backup->init());
    QVERIFY(m_backup->save(setNewSettings));
    QVERIFY(m_backup->moveBecupToOriginal());
    for (const QString& file : {orig(), work(), sum()}) {
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        QCOMPARE(st.st_uid, other);
        QCOMPARE(st.st_gid, gid_t(other));
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }
    QCOMPARE(QSettings(work(), QSettings::IniFormat).value("Devices/currentDevice").toInt(), 2);
}

// The sync inside QSettings' own write fails and QSettings does not say so:
// the file in place after a save reported good is never one whose sync
// failed.
void tst_settings_backup::settingsSyncFailureIsSeen()
{
    writeOldState();
    QVERIFY(m_backup->init());
    g_failedInodes.clear();
    g_failDataSync = true;
    const bool saved = m_backup->save(setNewSettings);
    g_failDataSync = false;
    QVERIFY2(!g_failedInodes.isEmpty(), "QSettings wrote without a sync");
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(work()).constData(), &st) == 0);
    const bool failedFile = g_failedInodes.contains(st.st_ino);
    for (int held : g_failedHeld)
        ::close(held);
    g_failedHeld.clear();
    QVERIFY2(!saved || !failedFile, "a file whose sync failed was taken as saved");
    if (saved)
        QCOMPARE(QSettings(work(), QSettings::IniFormat).value("Devices/currentDevice").toInt(), 2);
    else
        QVERIFY(oldStateKept());
}

void tst_settings_backup::nameLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fits");
    // A file name has at most 255 bytes; the longest derived one is the
    // scratch copy, name + ".back.tmp-XXXXXX.XXXXXX".
    QTest::newRow("232 bytes") << QString(228, 'a') + ".ini" << true;
    QTest::newRow("233 bytes") << QString(229, 'a') + ".ini" << false;
    QTest::newRow("300 characters") << QString(296, 'a') + ".ini" << false;
    QTest::newRow("232 bytes of UTF-8") << QString(114, QChar(0xe9)) + ".ini" << true;
    QTest::newRow("115 two-byte characters") << QString(115, QChar(0xe9)) + ".ini" << false;
    QTest::newRow("short") << QStringLiteral("contest.ini") << true;
}

void tst_settings_backup::nameLimit()
{
    QFETCH(QString, name);
    QFETCH(bool, fits);
    QCOMPARE(SettingsBackup::nameFits(name), fits);
    if (!fits)
        return;
    // A name that fits works through a whole save, start and apply.
    m_backup->setSettingsFile(m_dir->path() + "/" + name);
    QVERIFY(m_backup->init());
    QVERIFY(m_backup->save(setNewSettings));
    QVERIFY(m_backup->checkBecup());
    QVERIFY(m_backup->moveBecupToOriginal());
    QVERIFY(m_backup->init());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 3);
    QCOMPARE(QSettings(m_dir->path() + "/" + name, QSettings::IniFormat).value("Devices/currentDevice").toInt(), 2);
}

void tst_settings_backup::recursiveCopySkipsRecordings()
{
    const QString from = m_dir->path() + "/from", to = m_dir->path() + "/to";
    QVERIFY(QDir().mkpath(from + "/profiles"));
    QVERIFY(QDir().mkpath(to));
    writeAll(from + "/a.ini", "a");
    writeAll(from + "/rec.wav", "riff");
    writeAll(from + "/profiles/p.prfl", "p");
    writeAll(to + "/a.ini", "kept");
    recursive_copy(from, to);
    QCOMPARE(readAll(to + "/a.ini"), QByteArray("kept"));
    QCOMPARE(readAll(to + "/profiles/p.prfl"), QByteArray("p"));
    QVERIFY(!QFile::exists(to + "/rec.wav"));
}

void tst_settings_backup::editedFileKept_data()
{
    // Both files of the pair hold `file` (a person's edit with the digest
    // removed, or a first start from a hand-written file).
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("keys"); // key=value as read afterwards
    QTest::addColumn<QString>("notTaken"); // a part of what notTaken() names
    const QByteArray typed("[Band]\nlast=7\nfreq=14074000\n[Mine]\nname=K\xc3\xb6ln\n");
    const QStringList all{"Band/freq=14074000", "Band/last=7", QString::fromUtf8("Mine/name=K\xc3\xb6ln")};
    QTest::newRow("a # comment") << QByteArray("# mine\n") + typed << all << QString();
    QTest::newRow("an indented # comment") << QByteArray("[Band]\n  # mine\nlast=7\nfreq=14074000\n[Mine]\n"
                                                         "name=K\xc3\xb6ln\n")
                                           << all << QString();
    QTest::newRow("a byte-order mark") << QByteArray("\xef\xbb\xbf") + typed << all << QString();
    QTest::newRow("a #key=value is a key") << typed + "#note=1\n" << QStringList{all.mid(0, 2)} + QStringList{
        "Mine/#note=1", all.at(2)} << QString();
    QTest::newRow("Latin-1 text") << QByteArray("[Band]\nlast=7\nfreq=14074000\n[Mine]\nname=K\xf6ln\n") << all
                                  << QString();
    QTest::newRow("a whole last line") << typed.left(typed.size() - 1) << all << QString();
    QTest::newRow("a last line of an unknown key") << typed + "other=1" << all << "other=1";
    QTest::newRow("a last line of a number key without a number")
        << QByteArray("[Mine]\nname=x\n[Band]\nlast=7\nfreq=1407x") << QStringList{"Band/last=7", "Mine/name=x"}
        << "freq=1407x";
    for (const char* value : {"nan", "NaN", "-inf", "+Infinity", "1e999", "\"nan\""}) {
        QTest::addRow("freq=%s", value) << QByteArray("[Band]\nlast=7\nfreq=") + value + "\n[Mine]\nname=x\n"
                                         << QStringList{"Band/last=7", "Mine/name=x"} << "Band/freq";
    }
    QTest::newRow("a text key holding nan") << QByteArray("[Band]\nlast=7\n[Mine]\nname=nan\n")
                                            << QStringList{"Band/last=7", "Mine/name=nan"} << QString();
}

// What an editor leaves in the settings is no damage: every key stays and
// is saved back as it was read; a line that is not taken is named.
void tst_settings_backup::editedFileKept()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, keys);
    QFETCH(QString, notTaken);
    writeAll(orig(), file);
    writeAll(work(), file);
    const QVariantMap program{{"Band/last", 7}, {"Band/freq", 14074000.0}, {"Mine/name", QString("x")}};
    m_backup->setProgramKeys([&program](const QString& key) { return program.value(key); });
    const bool started = m_backup->init();
    m_backup->setProgramKeys(nullptr);
    QVERIFY(started);
    QVERIFY2(m_backup->setAside().isEmpty(), qPrintable(m_backup->setAside()));
    if (notTaken.isEmpty())
        QCOMPARE(m_backup->notTaken(), QStringList());
    else
        QVERIFY2(m_backup->notTaken().join('\n').contains(notTaken), qPrintable(m_backup->notTaken().join('\n')));
    QVERIFY(m_backup->save([](QSettings& s) { s.setValue("Band/current", 20); }));
    for (const QString& path : {work(), orig()}) {
        QSettings saved(path == work() ? work() : m_backup->readFile(), QSettings::IniFormat);
        saved.setIniCodec("UTF-8");
        QStringList have;
        for (const QString& key : saved.allKeys()) {
            if (key != QLatin1String("Band/current"))
                have << key + '=' + saved.value(key).toString();
        }
        have.sort();
        QCOMPARE(have, keys);
        QCOMPARE(saved.status(), QSettings::NoError);
    }
    QVERIFY(m_backup->checkBecup());
}

void tst_settings_backup::noFileUnderASettingsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    for (const char* name : {"options.ini", "options.ini.back", "options.ini.back.md5"}) {
        for (const char* kind : {"fifo", "folder", "link to a fifo", "socket"})
            QTest::addRow("%s: %s", name, kind) << QString::fromLatin1(name) << QString::fromLatin1(kind);
    }
}

// A settings name that is no regular file is not opened (a FIFO would hold
// the start), not replaced by the save, and named in refused().
void tst_settings_backup::noFileUnderASettingsName()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    writeOldState();
    const QString path = m_dir->path() + "/" + name;
    QVERIFY(QFile::remove(path));
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("link to a fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(m_dir->path() + "/a-fifo").constData(), 0600) == 0);
        QVERIFY(QFile::link(m_dir->path() + "/a-fifo", path));
    } else {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);
    }
    struct stat before {};
    QVERIFY(::lstat(native.constData(), &before) == 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a regular file: the settings are neither read nor"));
    QVERIFY(m_backup->init());
    QVERIFY2(m_backup->refused().contains(name) && m_backup->refused().contains("not a regular file"),
             qPrintable(m_backup->refused()));
    QVERIFY(m_backup->refusedNoFile());
    QString reason;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to save"));
    QVERIFY(!m_backup->save([](QSettings& s) { s.setValue("Band/current", 20); }, &reason));
    struct stat after {};
    QVERIFY(::lstat(native.constData(), &after) == 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    // Nor does any other writer of the program replace it.
    QVERIFY(!SafeSave::writeFile(path, "x", &reason));
    QVERIFY2(reason.contains("not a regular file"), qPrintable(reason));
    QVERIFY(!SafeSave::writeSettings(path, [](QSettings& s) { s.setValue("a", 1); }, &reason));
    QVERIFY(::lstat(native.constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QByteArray data;
    QVERIFY(!SafeSave::readWhole(path, &data, &reason));
}

void tst_settings_backup::usersCopyNamedLikeASetAsideOneStays()
{
    // Copies the user named like the program's set-aside ones are theirs.
    const QStringList mine{"options.ini.damaged-mine", "options.ini.damaged-20260101", "options.ini.damaged-x-1"};
    for (const QString& name : mine)
        writeAll(m_dir->path() + "/" + name, "mine");
    for (int i = 0; i < SettingsBackup::maxSetAside + 2; ++i) {
        const QByteArray damaged = "[G]\nbroken " + QByteArray::number(i) + "\n";
        writeAll(orig(), damaged);
        writeAll(work(), damaged);
        QVERIFY(m_backup->init());
        QVERIFY(!m_backup->setAside().isEmpty());
    }
    for (const QString& name : mine)
        QCOMPARE(readAll(m_dir->path() + "/" + name), QByteArray("mine"));
    QCOMPARE(QDir(m_dir->path()).entryList({"options.ini.damaged-*"}, QDir::Files).size(),
             SettingsBackup::maxSetAside + mine.size());
}

// Root's first run in a user's home makes the settings folder and files the
// user's (the owner of the folder above).
void tst_settings_backup::firstRunAsRootKeepsTheOwner()
{
    if (::geteuid() != 0)
        QSKIP("giving a file to another user takes root");
    constexpr uid_t user = 65534;
    const QString home = m_dir->path() + "/home";
    QVERIFY(QDir().mkpath(home));
    // Root of a user namespace has no other user to give it to.
    if (::chown(QFile::encodeName(home).constData(), user, user) != 0)
        QSKIP("no other user here");
    const QString settings = home + "/.config/Kestrova/Tarvos2";
    QVERIFY(SafeSave::makeFolder(settings));
    m_backup->setSettingsFile(settings + "/options.ini");
    QVERIFY(m_backup->init());
    QVERIFY(m_backup->save([](QSettings& s) { s.setValue("Band/current", 20); }));
    QVERIFY(m_backup->moveBecupToOriginal());
    QVERIFY(SafeSave::writeSettings(settings + "/mem_base.ini", [](QSettings& s) { s.setValue("0/FREQ", 7e6); }));
    QStringList all{home + "/.config", home + "/.config/Kestrova", settings};
    for (const QString& name : QDir(settings).entryList(QDir::Files | QDir::Hidden))
        all << settings + "/" + name;
    QCOMPARE(all.size(), 7);
    for (const QString& path : all) {
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QVERIFY2(st.st_uid == user && st.st_gid == user, qPrintable(path + " is of " + QString::number(st.st_uid)));
    }
}

void tst_settings_backup::lockThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("taken"); // removed, the lock can be taken
    QTest::newRow("an empty folder") << "folder" << true;
    QTest::newRow("a FIFO") << "fifo" << true;
    QTest::newRow("a dangling link") << "link" << true;
    QTest::newRow("a folder holding a file") << "full folder" << false;
}

// What is no lock file under the lock's name is taken over, or named
// exactly and left.
void tst_settings_backup::lockThatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, taken);
    const QString lock = m_dir->path() + "/instance.lock";
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(m_dir->path() + "/nothing", lock));
    else
        QVERIFY(QDir().mkdir(lock));
    if (kind == QLatin1String("full folder"))
        writeAll(lock + "/notes.txt", "mine");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(taken ? "instance.lock was .*: it is taken over"
                                                                : "instance.lock is in the way: a folder holding "
                                                                  "1 entries"));
    QCOMPARE(SingleInstanceApplication::clearNoFileLock(lock), taken);
    if (taken) {
        QLockFile file(lock);
        QVERIFY(file.tryLock(0));
    } else {
        QCOMPARE(readAll(lock + "/notes.txt"), QByteArray("mine"));
    }
}


QTEST_GUILESS_MAIN(tst_settings_backup)
#include "tst_settings_backup.moc"
