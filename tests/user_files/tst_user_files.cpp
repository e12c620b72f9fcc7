// The files a user keeps beside the settings (memory channels, transmit
// profiles, the settings' digest), IQ recordings and the program's start
// under what a user's machine does to them: a nearly full disk (a small
// tmpfs in this test's own mount namespace), a kill, a damaged settings
// pair, a settings folder that takes no file, and a second copy of the
// program on the same settings.

#include "Common.h"
#include "EqualizerProfileManager.h"
#include "IQFile.h"
#include "LogLines.h"
#include "MemoryPanel.h"
#include "PrivateMounts.h"
#include "ProgramRun.h"
#include "ProgramWatch.h"
#include "SettingsBackup.h"
#include "TxProcProfileManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace ProgramRun;

namespace {

constexpr qint64 tmpfsBytes = 1 << 20;

// Names left beside a saved file by a save.
QStringList litter(const QString& folder, const QString& name)
{
    QStringList left = QDir(folder).entryList({name + ".*"}, QDir::Files | QDir::Hidden);
    return left;
}

QByteArray digestBytes(int count, const QString& variant)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QStringLiteral("%1 record %2").arg(variant).arg(i).toLatin1().leftJustified(100, '.');
    return bytes;
}

QList<MemoryPanel::Entry> channels(int count, const QString& variant)
{
    QList<MemoryPanel::Entry> list;
    for (int i = 0; i < count; ++i) {
        MemoryPanel::Entry e;
        e.frequency = 7000000.0 + 1000.0 * i;
        e.mode = quint32(i % 4);
        e.comment = QStringLiteral("%1 channel %2 of the user's own").arg(variant).arg(i);
        list << e;
    }
    return list;
}

// Writes the file `kind` names into `path` with `count` records named after
// `variant`; the result of the program's own save.
bool saveKind(const QString& kind, const QString& path, int count, const QString& variant)
{
    if (kind == QLatin1String("memory channels"))
        return MemoryPanel::writeBase(path, channels(count, variant));
    if (kind == QLatin1String("equalizer profiles")) {
        EqualizerProfileManager target(path);
        for (const QString& name : target.profilesNames())
            target.remove(name);
        const EqualizerProfileItem flat;
        for (int i = 0; i < count; ++i) {
            target.append(EqualizerProfileItem(QStringLiteral("%1 equalizer %2").arg(variant).arg(i), i % 2 == 0, 0.5 * i,
                                               flat.gains(), flat.frequencyes(), flat.qualityes()));
        }
        return target.writeSettings();
    }
    if (kind == QLatin1String("processing profiles")) {
        TxProcProfileManager target(path);
        for (const QString& name : target.profilesNames())
            target.remove(name);
        for (int i = 0; i < count; ++i) {
            TxProcProfileItem item;
            item.setName(QStringLiteral("%1 processing %2").arg(variant).arg(i));
            target.append(item);
        }
        return target.writeSettings();
    }
    // The settings' digest and any file written as bytes.
    return SettingsBackup::writeFile(path, digestBytes(count, variant));
}

// What the file `kind` at `path` holds: the records' names (comments), in
// order; empty when it holds none or cannot be read.
QStringList recordsOf(const QString& kind, const QString& path)
{
    QStringList names;
    if (kind == QLatin1String("memory channels")) {
        QSettings settings(path, QSettings::IniFormat);
        for (const MemoryPanel::Entry& e : MemoryPanel::readBase(settings))
            names << e.comment;
    } else if (kind == QLatin1String("equalizer profiles")) {
        // The store always holds its flat "Default" besides the user's.
        names = EqualizerProfileManager(path).profilesNames();
        names.removeAll(QStringLiteral("Default"));
    } else if (kind == QLatin1String("processing profiles")) {
        names = TxProcProfileManager(path).profilesNames();
    } else {
        const QByteArray bytes = readAll(path);
        for (int i = 0; i + 100 <= bytes.size(); i += 100)
            names << QString::fromLatin1(bytes.mid(i, 100));
    }
    return names;
}

// What a run of the user `uid` does with the file `kind` at `path`: it reads
// what it can and saves a change. 0 when it saved, 1 when it refused (and
// set nothing aside), 3 when it could not become that user.
int saveAsUser(uid_t uid, const QString& kind, const QString& path)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
        return 3;
    if (kind == QLatin1String("settings")) {
        SettingsBackup* backup = SettingsBackup::instance();
        backup->setSettingsFile(path);
        backup->init();
        const bool saved = backup->save([](QSettings& s) { s.setValue("Band/current", 20); });
        return saved ? 0 : backup->setAside().isEmpty() && !backup->refused().isEmpty() ? 1 : 2;
    }
    const int had = int(recordsOf(kind, path).size());
    return saveKind(kind, path, had + 1, QStringLiteral("other")) ? 0 : 1;
}

// An IQ recording of `ms` at 48 kHz into `path`, then the process is killed
// before the recording is closed.
int recordAndStall(const QString& path, int ms)
{
    zq::file::IQFile file;
    file.setFormat(zq::file::IQFile::Wave);
    file.setSampleRate(48000);
    if (!file.open(path))
        return 2;
    std::vector<unsigned char> block(6 * 480);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 7);
    QElapsedTimer clock;
    clock.start();
    qint64 blocks = 0;
    while (clock.elapsed() < ms) {
        // 10 ms of frames at a time, at the rate a radio delivers them.
        while (blocks * 10 < clock.elapsed()) {
            file.write(block.data(), unsigned(block.size()));
            ++blocks;
        }
        QThread::msleep(2);
    }
    // The header's sizes follow about once a second: ready once they count
    // the first second, or after a bound that only a file that never gets
    // them runs into.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        QFile wave(path);
        const QByteArray header = wave.open(QIODevice::ReadOnly) ? wave.read(44) : QByteArray();
        if (header.size() == 44 && qFromLittleEndian<quint32>(header.constData() + 40) >= 48000u * 6)
            break;
        QThread::msleep(50);
    }
    std::printf("recorded\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// Runs a tool on a file; its exit code (-1 when it could not run) and output.
int tool(const QString& program, const QStringList& args, QByteArray* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QString blob(int bytes)
{
    QString text;
    for (int i = 0; text.size() < bytes; ++i)
        text += QString::number(i) + ',';
    return text;
}

// Stands in for the writer of a FIFO: once `bound` has passed, whatever
// waits to open one of `fifos` for reading gets a writer that closes at
// once (an end of file), again and again until the guard ends; blocked()
// tells that it had to.
class FifoGuard
{
public:
    explicit FifoGuard(const QStringList& fifos, std::chrono::seconds bound = std::chrono::seconds(20))
        : m_thread([this, fifos, bound] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_wake.wait_for(lock, bound, [this] { return m_stop; }))
                  return;
              m_blocked = true;
              while (!m_stop) {
                  lock.unlock();
                  for (const QString& fifo : fifos) {
                      const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                      if (fd >= 0)
                          ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  lock.lock();
              }
          })
    {
    }
    ~FifoGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool blocked()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocked;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_blocked = false;
    std::thread m_thread;
};

// Gives the start the keys the program writes, where it asks for them.
template <class Backup>
auto tellProgramKeys(Backup* backup, const QVariantMap& keys, int) -> decltype(backup->setProgramKeys(nullptr), void())
{
    backup->setProgramKeys([keys](const QString& key) { return keys.value(key); });
}
template <class Backup>
void tellProgramKeys(Backup*, const QVariantMap&, long)
{
}

// A settings file as a person types it: three groups, a number, a text, the
// text group last.
const QByteArray handTyped("[Band]\nlast=7\nfreqCenter0=14074000\n\n[Receiver0]\nWindowState=1\n\n"
                           "[Mine]\ncallsign=K1ABC\nname=Koeln\n");
// The keys the program writes for it, with their types.
const QVariantMap handTypedKeys{{"Band/last", 7},           {"Band/freqCenter0", 14074000.0},
                                {"Receiver0/WindowState", 1}, {"Mine/callsign", QString("K1ABC")},
                                {"Mine/name", QString("Koeln")}, {"Band/current", 20}};

// Every key and value of the INI file `path` as the program reads it (UTF-8),
// one "key=value" each, sorted; "<none>" for no regular file there.
QStringList keysOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {QStringLiteral("<none>")};
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QStringList out;
    for (const QString& key : settings.allKeys())
        out << key + '=' + settings.value(key).toStringList().join(',');
    out.sort();
    return out;
}

// What stands at `path`: its kind, and a device's number; "missing" when
// nothing does.
QString kindAt(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode)) {
        struct stat to {};
        if (::stat(QFile::encodeName(path).constData(), &to) != 0)
            return QStringLiteral("dangling link");
        return QStringLiteral("link to ") +
               (S_ISCHR(to.st_mode) ? QStringLiteral("device %1,%2").arg(major(to.st_rdev)).arg(minor(to.st_rdev))
                                    : S_ISREG(to.st_mode) ? QStringLiteral("file") : QStringLiteral("other"));
    }
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder of ") + QDir(path).entryList(QDir::Files).join(',');
    return S_ISREG(st.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

} // namespace

class tst_user_files : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void saveOnFullDisk_data();
    void saveOnFullDisk();
    void memoryChannelValues_data();
    void memoryChannelValues();
    void otherUsersFiles_data();
    void otherUsersFiles();
    void linkedListsStayLinks_data();
    void damagedListKeptAside_data() { linkedListsStayLinks_data(); }
    void damagedListKeptAside();
    void linkedListsStayLinks();
    void iqRecordingKilled();
    void iqRecordingOnFullDisk();
    void startAfterUncleanEndOnFullDisk();
    void damagedPairRepaired();
    void unusableSettingsFolder_data();
    void unusableSettingsFolder();
    void twoCopiesOneFolder();
    void filesAsUsersKeepThem_data();
    void filesAsUsersKeepThem();
    void startTellsWhatItDidNotTake();
    void firstRunAsRootInAUsersHome();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LogLines> m_warnings; // the warnings of the code under test
};

void tst_user_files::initTestCase()
{
    m_warnings = std::make_unique<LogLines>(LogLines::WarningsOnly);
}

void tst_user_files::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_warnings->clear();
}

void tst_user_files::saveOnFullDisk_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count"); // records of the old file
    QTest::addColumn<int>("newCount"); // records of the new one
    QTest::addColumn<qint64>("leave");
    const QList<std::tuple<const char*, const char*, int>> files{
        {"memory channels", "mem_base.ini", 40},
        {"equalizer profiles", "tx_equalizer_profiles.ini", 12},
        {"processing profiles", "tx_proc_profiles.ini", 12},
        {"digest", "options.ini.back.md5", 40}};
    for (const auto& [kind, name, count] : files) {
        for (const int times : {1, 8}) {
            for (const qint64 leave : {qint64(0), qint64(4 << 10), qint64(8 << 10), qint64(12 << 10)}) {
                QTest::addRow("%s, %s, %lld KiB free", kind, times == 1 ? "as large" : "8 times as large", leave >> 10)
                    << QString::fromLatin1(kind) << QString::fromLatin1(name) << count << count * times << leave;
            }
        }
    }
}

// A save on a nearly full disk either replaces the file whole or fails,
// says so and leaves the old file whole; nothing of it is left to fill the
// disk further; with room again the same save goes through.
void tst_user_files::saveOnFullDisk()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(int, newCount);
    QFETCH(qint64, leave);
    if (!PrivateMounts::entered())
        QSKIP("no mount namespace of our own here");
    const QString folder = m_dir->path() + "/settings";
    PrivateMounts::Tmpfs disk(folder, tmpfsBytes);
    QVERIFY(disk.isMounted());
    const QString path = folder + "/" + name;
    QVERIFY(saveKind(kind, path, count, "old"));
    const QByteArray before = readAll(path);
    const QStringList oldRecords = recordsOf(kind, path);
    QCOMPARE(oldRecords.size(), count);
    const QStringList litterBefore = litter(folder, name);

    QVERIFY(PrivateMounts::fillLeaving(folder + "/filler", leave));
    m_warnings->clear();
    const bool saved = saveKind(kind, path, newCount, "new");
    const QStringList now = recordsOf(kind, path);
    qInfo("%s: %d of %d records, %lld bytes (%lld before)", saved ? "saved" : "refused", int(now.size()), newCount,
          qint64(readAll(path).size()), qint64(before.size()));
    if (saved) {
        QCOMPARE(now.size(), newCount);
        QVERIFY2(now.first().startsWith("new"), qPrintable(now.first()));
    } else {
        QCOMPARE(readAll(path), before);
        if (kind != QLatin1String("digest"))
            QVERIFY2(!m_warnings->lines(name).isEmpty(), qPrintable(m_warnings->all()));
    }
    QCOMPARE(litter(folder, name), litterBefore);

    QVERIFY(QFile::remove(folder + "/filler"));
    QVERIFY(saveKind(kind, path, newCount, "again"));
    QCOMPARE(recordsOf(kind, path).size(), newCount);
}

void tst_user_files::memoryChannelValues_data()
{
    QTest::addColumn<QString>("freq"); // FREQ as the file holds it
    QTest::addColumn<bool>("kept");
    QTest::newRow("7.1 MHz") << "7100000" << true;
    QTest::newRow("0 Hz") << "0" << true;
    QTest::newRow("2 GHz") << "2000000000" << true;
    QTest::newRow("1e308 Hz") << "1e308" << false;
    QTest::newRow("3 GHz") << "3000000000" << false;
    QTest::newRow("-5 Hz") << "-5" << false;
    QTest::newRow("inf") << "inf" << false;
    QTest::newRow("text") << "seven" << false;
}

// A channel whose frequency is no number the program tunes is refused.
void tst_user_files::memoryChannelValues()
{
    QFETCH(QString, freq);
    QFETCH(bool, kept);
    const QString path = m_dir->filePath("mem_base.ini");
    QVERIFY(writeAll(path, "[0]\nFREQ=" + freq.toUtf8() + "\nMODE=USB\nCOMMENT=c\n"
                           "[1]\nFREQ=14074000\nMODE=USB\nCOMMENT=ft8\n"));
    QSettings settings(path, QSettings::IniFormat);
    const QList<MemoryPanel::Entry> entries = MemoryPanel::readBase(settings);
    QCOMPARE(entries.size(), kept ? 2 : 1);
    QCOMPARE(entries.last().frequency, 14074000.0);
    if (kept)
        QCOMPARE(entries.first().frequency, freq.toDouble());
}

void tst_user_files::otherUsersFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("memory channels") << "memory channels" << "mem_base.ini";
    QTest::newRow("equalizer profiles") << "equalizer profiles" << "tx_equalizer_profiles.ini";
    QTest::newRow("processing profiles") << "processing profiles" << "tx_proc_profiles.ini";
    QTest::newRow("settings") << "settings" << "options.ini";
}

// Mode-600 files in the user's folder: a save by root keeps them the user's,
// and the user's run over files root made refuses to save over what it
// cannot read, names it and sets nothing aside.
void tst_user_files::otherUsersFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    if (::geteuid() != 0)
        QSKIP("files of another user take root");
    constexpr uid_t user = 65534;
    const auto own = [](const QString& file, uid_t uid) {
        return ::chown(QFile::encodeName(file).constData(), uid, uid) == 0 &&
               ::chmod(QFile::encodeName(file).constData(), 0600) == 0;
    };
    const auto ownerOf = [](const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
    };
    const auto modeOf = [](const QString& file) {
        struct stat st {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
    };
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    const QString folder = m_dir->filePath("user");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chown(QFile::encodeName(folder).constData(), user, user) == 0);
    const QString path = folder + "/" + name;
    QStringList files{path};
    if (kind == "settings") {
        const QByteArray settings("[Devices]\ncurrentDevice=1\n");
        files << path + ".back";
        for (const QString& file : files)
            QVERIFY(writeAll(file, settings));
    } else {
        QVERIFY(saveKind(kind, path, 40, "user"));
        // Root's run over the user's files leaves them the user's.
        QVERIFY(own(path, user));
        QVERIFY(saveKind(kind, path, 41, "root"));
        QCOMPARE(ownerOf(path), user);
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(recordsOf(kind, path).size(), 41);
        // A file root makes anew in the user's folder is the user's too.
        const QString fresh = folder + "/fresh-" + name;
        QVERIFY(saveKind(kind, fresh, 2, "root"));
        QCOMPARE(ownerOf(fresh), user);
    }
    QStringList before;
    for (const QString& file : files) {
        QVERIFY(own(file, 0));
        before << QString::fromLatin1(md5(readAll(file)).toHex());
    }

    // The user's run, over files it may not read.
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QCoreApplication::applicationFilePath(), {"--save-as-user", QString::number(user), kind, path});
    QVERIFY(other.waitForFinished(120000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 1);
    for (int i = 0; i < files.size(); ++i) {
        QCOMPARE(ownerOf(files.at(i)), uid_t(0));
        QCOMPARE(QString::fromLatin1(md5(readAll(files.at(i))).toHex()), before.at(i));
    }
    QCOMPARE(QDir(folder).entryList({"*.damaged-*", "*.tmp-*"}, QDir::Files).size(), 0);
}

void tst_user_files::linkedListsStayLinks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("memory channels") << "memory channels" << "mem_base.ini";
    QTest::newRow("equalizer profiles") << "equalizer profiles" << "tx_equalizer_profiles.ini";
    QTest::newRow("processing profiles") << "processing profiles" << "tx_proc_profiles.ini";
}

// A file linked into a folder of the user's stays a link; its target gets
// what is saved.
void tst_user_files::linkedListsStayLinks()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    const QString dots = m_dir->filePath("dotfiles");
    QVERIFY(QDir().mkpath(dots));
    QVERIFY(saveKind(kind, dots + "/" + name, 5, "old"));
    const QString link = m_dir->filePath(name);
    QVERIFY(QFile::link(dots + "/" + name, link));
    QVERIFY(saveKind(kind, link, 6, "new"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(recordsOf(kind, dots + "/" + name).size(), 6);
    QVERIFY(recordsOf(kind, dots + "/" + name).first().startsWith("new"));
    QCOMPARE(QDir(dots).entryList(QDir::Files).size(), 1);
}

// A list file damaged in one of its groups: what was read of it is saved,
// and the file as it was is kept beside it.
void tst_user_files::damagedListKeptAside()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    const QString path = m_dir->filePath(name);
    QVERIFY(saveKind(kind, path, 3, "old"));
    const QByteArray damaged = readAll(path) + "[9]\nbroken line\n";
    QVERIFY(writeAll(path, damaged));
    const int read = int(recordsOf(kind, path).size());
    QVERIFY(saveKind(kind, path, read + 1, "new"));
    const QStringList aside = QDir(m_dir->path()).entryList({name + ".damaged-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(m_dir->filePath(aside.first())), damaged);
    QCOMPARE(recordsOf(kind, path).size(), read + 1);
}

// A recording killed mid-way is a WAVE file that sox and ffprobe open, and
// its header counts at least the first second.
void tst_user_files::iqRecordingKilled()
{
    const QString path = m_dir->filePath("killed.wav");
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--record-and-stall", path, "2500"});
    QVERIFY(child.waitForStarted(30000));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains("recorded") && child.state() == QProcess::Running && clock.elapsed() < 120000) {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
    }
    QVERIFY2(out.contains("recorded"), out.constData());
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QByteArray bytes = readAll(path);
    qInfo("killed recording: %lld bytes, begins with %s", qint64(bytes.size()), bytes.left(4).toHex().constData());
    QVERIFY(bytes.size() > 48000 * 6);
    QCOMPARE(bytes.left(4), QByteArray("RIFF"));
    QByteArray said;
    QCOMPARE(tool("sox", {"--i", "-s", path}, &said), 0);
    const qint64 samples = said.trimmed().toLongLong();
    qInfo("sox: %lld samples", samples);
    QVERIFY2(samples >= 48000, said.constData());
    QVERIFY(samples * 6 + 44 <= bytes.size());
    QCOMPARE(tool("sox", {path, "-n", "stat"}, &said), 0);
    QCOMPARE(tool("ffprobe", {"-v", "error", "-show_entries", "stream=sample_rate,channels", "-of", "csv=p=0", path},
                  &said), 0);
    QCOMPARE(said.trimmed(), QByteArray("48000,2"));
}

// A full disk ends the recording with the real reason; the file is whole.
void tst_user_files::iqRecordingOnFullDisk()
{
    if (!PrivateMounts::entered())
        QSKIP("no mount namespace of our own here");
    const QString folder = m_dir->path() + "/wave";
    PrivateMounts::Tmpfs disk(folder, tmpfsBytes);
    QVERIFY(disk.isMounted());
    QVERIFY(PrivateMounts::fillLeaving(folder + "/filler", 64 << 10));
    const QString path = folder + "/full.wav";
    m_warnings->clear();
    zq::file::IQFile file;
    file.setFormat(zq::file::IQFile::Wave);
    file.setSampleRate(48000);
    QVERIFY(file.open(path));
    std::vector<unsigned char> block(6 * 480, 0x11);
    QElapsedTimer clock;
    clock.start();
    while (!file.failed() && clock.elapsed() < 60000) {
        file.write(block.data(), unsigned(block.size()));
        QThread::msleep(1);
    }
    QVERIFY(file.failed());
    file.close();
    const QStringList reasons = m_warnings->lines("failed");
    QVERIFY2(!reasons.filter("No space left on device").isEmpty(), qPrintable(m_warnings->all()));
    QVERIFY(reasons.filter("Unknown error").isEmpty());
    QByteArray said;
    QCOMPARE(tool("sox", {"--i", "-s", path}, &said), 0);
    QCOMPARE(said.trimmed().toLongLong() * 6 + 44, QFileInfo(path).size());
}

// An unclean end leaves a work copy that does not match its digest; the
// start on a nearly full disk cannot restore it and reads the last good
// copy: that read must leave options.ini whole, and the next start on a free
// disk comes up with every group of it.
void tst_user_files::startAfterUncleanEndOnFullDisk()
{
    if (!PrivateMounts::entered())
        QSKIP("no mount namespace of our own here");
    QVERIFY2(QFile::exists(builtProgram()), qPrintable(builtProgram() + " is not built"));
    // With the radio's plug-in: its receivers' panoramas read and keep
    // where they were tuned.
    AppFolder app;
    QVERIFY(app.create(builtProgram(), {"device/libKalyx2.so"}));
    Sandbox box;
    PrivateMounts::Tmpfs disk(box.settings(), tmpfsBytes);
    // The leak checker's own tracer sometimes crashes at this program's end
    // ("Tracer caught signal 11 ... LeakSanitizer has encountered a fatal
    // error", an abort): these runs are about the files, so it is left out.
    const QMap<QString, QString> noLeakCheck{
        {"ASAN_OPTIONS", QString::fromLocal8Bit(qgetenv("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0")}};
    QVERIFY(disk.isMounted());
    Run r = run(app.program(), box, {}, noLeakCheck);
    QVERIFY2(r.finished, qPrintable(r.failure));
    if (r.exitCode != 0)
        qWarning("the program's last words: %s", qPrintable(r.err.right(4000)));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readAll(box.file("options.ini.back.md5")), md5(readAll(box.file("options.ini.back"))));
    // Where the user had tuned the receivers to at the close.
    {
        QSettings work(box.file("options.ini.back"), QSettings::IniFormat);
        int tuned = 0;
        for (const QString& key : work.allKeys()) {
            if (key.endsWith("/Panorama/currentDdsPos") || key.endsWith("/Panorama/currentFilterPos")) {
                work.setValue(key, work.value(key).toLongLong() + 12345);
                ++tuned;
            }
        }
        QVERIFY(tuned > 0);
    }
    QVERIFY(writeAll(box.file("options.ini.back.md5"), md5(readAll(box.file("options.ini.back")))));

    // A kill mid-run: the start read the settings and wrote nothing, so the
    // work copy still matches its digest.
    {
        QProcess killed;
        QElapsedTimer clock;
        clock.start();
        start(killed, app.program(), box, {}, {{"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(programStepMs)}});
        ProgramWatch watch;
        watch.watch(killed, QStringLiteral("the program"), true);
        QVERIFY2(watch.waitForSeam(killed, "main window shown", programStartMs), watch.failure());
        killed.kill();
        QCOMPARE(collect(killed, clock).status, QProcess::CrashExit);
    }
    QVERIFY2(readAll(box.file("options.ini.back.md5")) == md5(readAll(box.file("options.ini.back"))),
             "the start rewrote the work copy: its digest is stale");

    // A large settings file, as a user's grows, applied as the last good
    // copy; then a work copy a kill left without its digest.
    const QString pad = blob(100 << 10);
    {
        QSettings work(box.file("options.ini.back"), QSettings::IniFormat);
        work.setValue("Pad/blob", pad);
    }
    QFile::remove(box.file("options.ini"));
    QVERIFY(QFile::copy(box.file("options.ini.back"), box.file("options.ini")));
    const QByteArray good = readAll(box.file("options.ini"));
    QVERIFY(writeAll(box.file("options.ini.back"), good + "[Half]\nkey=va"));
    QVERIFY(writeAll(box.file("options.ini.back.md5"), QByteArray(16, 'x')));

    QVERIFY(PrivateMounts::fillLeaving(box.file("filler"), good.size() - (8 << 10)));
    r = run(app.program(), box, {}, noLeakCheck);
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.seamReported("main window shown"));
    qInfo("options.ini after the start on a full disk: %lld of %lld bytes", qint64(readAll(box.file("options.ini")).size()),
          qint64(good.size()));
    QCOMPARE(readAll(box.file("options.ini")), good);

    QVERIFY(QFile::remove(box.file("filler")));
    r = run(app.program(), box, {}, noLeakCheck);
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    const QSettings kept(box.file("options.ini.back"), QSettings::IniFormat);
    QCOMPARE(kept.value("Pad/blob").toString(), pad);
    // Every group of the last good copy came back.
    const QSettings last(box.file("options.ini"), QSettings::IniFormat);
    for (const QString& group : last.childGroups())
        QVERIFY2(kept.childGroups().contains(group), qPrintable(group));
    QVERIFY(last.childGroups().size() > 5);
    QCOMPARE(readAll(box.file("options.ini.back.md5")), md5(readAll(box.file("options.ini.back"))));
}

// Both settings files unreadable: the start keeps the damaged one aside
// under a dated name, says where, and the close saves afresh.
void tst_user_files::damagedPairRepaired()
{
    QVERIFY2(QFile::exists(builtProgram()), qPrintable(builtProgram() + " is not built"));
    AppFolder app;
    QVERIFY(app.create(builtProgram()));
    Sandbox box;
    QVERIFY(QDir().mkpath(box.settings()));
    // Not INI text: a section that never closes, lines without "=".
    QByteArray garbage("[Gen\x01\x02 eral\n\xff\xfe garbage without equals\n[unclosed\n");
    for (int i = 0; i < 200; ++i)
        garbage += char(i * 37 % 256);
    garbage += "\n[never\n";
    QVERIFY(writeAll(box.file("options.ini"), garbage));
    QVERIFY(writeAll(box.file("options.ini.back"), garbage));
    QVERIFY(QSettings(box.file("options.ini"), QSettings::IniFormat).status() == QSettings::FormatError);

    Run r = run(app.program(), box, {});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.seamReported("main window shown"));
    const QStringList aside = QDir(box.settings()).entryList({"options.ini*.damaged-*"}, QDir::Files);
    qInfo() << "kept aside:" << aside << "messages:" << r.err.split('\n').filter("test seam: message");
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(box.settings() + "/" + aside.first()), garbage);
    QCOMPARE(r.seamCount("message The settings file could not be read: it was kept as " + box.settings() + "/" +
                         aside.first()), 1);
    QCOMPARE(r.seamCount("message "), 1);
    QCOMPARE(QSettings(box.file("options.ini.back"), QSettings::IniFormat).status(), QSettings::NoError);
    QCOMPARE(readAll(box.file("options.ini.back.md5")), md5(readAll(box.file("options.ini.back"))));

    // The next start finds good settings and says nothing.
    r = run(app.program(), box, {});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.seamCount("message "), 0);
    QCOMPARE(QDir(box.settings()).entryList({"options.ini*.damaged-*"}, QDir::Files), aside);
}

void tst_user_files::unusableSettingsFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only") << "read-only" << "Read-only file system";
    QTest::newRow("a file") << "file" << "is not a folder";
}

// The program runs, shows its window, logs to standard error and says once
// that its settings will not be kept, and why.
void tst_user_files::unusableSettingsFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QVERIFY2(QFile::exists(builtProgram()), qPrintable(builtProgram() + " is not built"));
    AppFolder app;
    QVERIFY(app.create(builtProgram()));
    Sandbox box;
    bool boundReadOnly = false;
    if (kind == "file") {
        QVERIFY(QDir().mkpath(QFileInfo(box.settings()).absolutePath()));
        QVERIFY(writeAll(box.settings(), "not a folder"));
    } else {
        QVERIFY(QDir().mkpath(box.settings()));
        if (!PrivateMounts::entered())
            QSKIP("no mount namespace of our own here (a read-only bind mount)");
        const QByteArray folder = QFile::encodeName(box.settings());
        QVERIFY(::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0);
        boundReadOnly = true;
        QVERIFY(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
    }
    const Run r = run(app.program(), box, {});
    if (boundReadOnly)
        ::umount2(QFile::encodeName(box.settings()).constData(), MNT_DETACH);
    QVERIFY2(r.finished, qPrintable(r.failure));
    qInfo("exit %d after %lld ms; %s", r.exitCode, r.ms,
          qPrintable(r.err.split('\n').filter("test seam: message").join(" | ")));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.seamReported("main window shown"));
    QCOMPARE(r.seamCount("message The settings of this run will not be kept: "), 1);
    QCOMPARE(r.seamCount("message "), 1);
    QVERIFY2(r.err.split('\n').filter("test seam: message").first().contains(why), qPrintable(r.err.right(2000)));
    QVERIFY2(r.err.contains("The log goes to standard error"), qPrintable(r.err.right(2000)));
}

// Two copies of the program at different paths on one settings folder: the
// second finds the first and asks.
void tst_user_files::twoCopiesOneFolder()
{
    QVERIFY2(QFile::exists(builtProgram()), qPrintable(builtProgram() + " is not built"));
    AppFolder first, second;
    QVERIFY(first.create(builtProgram()));
    QVERIFY(second.create(builtProgram()));
    QVERIFY(first.program() != second.program());
    Sandbox box;
    QProcess running;
    QElapsedTimer clock;
    clock.start();
    start(running, first.program(), box, {}, {{"TARVOS2_TEST_QUIT_ON_EOF", "1"}, {"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(programStepMs)}});
    ProgramWatch watch;
    watch.watch(running, QStringLiteral("the first copy"), true);
    QVERIFY2(watch.waitForSeam(running, "main window shown", programStartMs), watch.failure());
    const QByteArray log = readAll(box.file("logfile.log"));

    const Run r = run(second.program(), box, {}, {{"TARVOS2_TEST_SECOND_INSTANCE", "no"}});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.seamReported("second-instance question answered no"), qPrintable(r.err.right(2000)));
    QVERIFY(!r.seamReported("main window shown"));
    QCOMPARE(running.state(), QProcess::Running);
    // The first copy's log is its own still.
    QVERIFY(readAll(box.file("logfile.log")).startsWith(log.left(200)));

    running.closeWriteChannel();
    const Run end = collect(running, clock);
    QVERIFY2(end.finished, qPrintable(end.failure));
    QCOMPARE(end.exitCode, 0);
}

void tst_user_files::filesAsUsersKeepThem_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("damage");
    const QStringList texts{"a comment line", "a byte-order mark", "CRLF line ends", "no line end after the last line",
                            "UTF-8 text", "a value that is no finite number"};
    const QStringList things{"a FIFO", "a link to a device", "a folder"};
    for (const char* file : {"options.ini", "options.ini.back", "mem_base.ini", "tx_proc_profiles.ini",
                             "tx_equalizer_profiles.ini"}) {
        for (const QString& damage : texts + things)
            QTest::addRow("%s, %s", file, qPrintable(damage)) << QString::fromLatin1(file) << damage;
    }
    for (const QString& damage : things)
        QTest::addRow("options.ini.back.md5, %s", qPrintable(damage)) << QStringLiteral("options.ini.back.md5") << damage;
}

// The files of the settings folder as a person keeps them: edited in an
// editor, with copies of their own beside them, or with something that is
// no file in a file's place. A start and a close of the program (its
// settings, memory channels and profiles read and saved in this process)
// never wait on what is no file and leave it as it is; keep every key that
// reads and save it back unchanged; log what they did not take; and delete
// nothing of the user's.
void tst_user_files::filesAsUsersKeepThem()
{
    QFETCH(QString, file);
    QFETCH(QString, damage);
    const QString folder = Common::settingsPath();
    QVERIFY(folder.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString options = folder + "/options.ini";
    const QString mem = MemoryPanel::basePath();
    const QString proc = folder + "/" + TxProcProfileManager::fileName;
    const QString eq = folder + "/" + EqualizerProfileManager::fileName;
    const QString target = folder + "/" + file;
    const bool settings = file.startsWith(QLatin1String("options.ini"));

    // The files as the program left them, a hand-typed settings file as the
    // user's first (or as the work copy with its digest), with a text and a
    // number in each.
    if (file == QLatin1String("options.ini")) {
        QVERIFY(writeAll(options, handTyped));
    } else {
        QVERIFY(writeAll(options + ".back", handTyped));
        QVERIFY(writeAll(options + ".back.md5", md5(handTyped)));
    }
    QVERIFY(MemoryPanel::writeBase(mem, channels(3, QStringLiteral("Koeln"))));
    QVERIFY(saveKind("processing profiles", proc, 2, QStringLiteral("Koeln")));
    QVERIFY(saveKind("equalizer profiles", eq, 2, QStringLiteral("Koeln")));
    const auto records = [&](const QString& name) {
        if (name == proc || name == eq)
            return recordsOf(name == proc ? "processing profiles" : "equalizer profiles", name);
        QStringList keys = keysOf(name);
        keys.removeAll(QStringLiteral("Band/current=20"));
        if (name != mem)
            return keys;
        // The channels whatever their numbers (the table's order is
        // the panel's).
        QMap<QString, QStringList> groups;
        for (const QString& key : keys)
            groups[key.section('/', 0, 0)] << key.section('/', 1);
        QStringList channels;
        for (const QStringList& group : groups)
            channels << group.join(';');
        channels.sort();
        return channels;
    };
    // Where the keys are read back after the close: the work copy.
    const QString readBack = settings ? options + ".back" : target;
    QStringList expected = records(settings ? (QFile::exists(options) ? options : options + ".back") : target);

    const bool thing = damage == QLatin1String("a FIFO") || damage == QLatin1String("a link to a device") ||
                       damage == QLatin1String("a folder");
    QString notTaken; // what a log line names as not taken
    if (!thing) {
        QByteArray bytes = readAll(target);
        QVERIFY(bytes.endsWith('\n'));
        if (damage == QLatin1String("a comment line")) {
            bytes.insert(bytes.indexOf('\n') + 1, "# a note of mine\n");
        } else if (damage == QLatin1String("a byte-order mark")) {
            bytes.prepend("\xef\xbb\xbf");
        } else if (damage == QLatin1String("CRLF line ends")) {
            bytes.replace("\n", "\r\n");
        } else if (damage == QLatin1String("no line end after the last line")) {
            bytes.chop(1);
        } else if (damage == QLatin1String("UTF-8 text")) {
            const QString typed = QString::fromUtf8("K\xc3\xb6ln Stra\xc3\x9f" "e");
            bytes.replace("Koeln", typed.toUtf8());
            expected.replaceInStrings(QStringLiteral("Koeln"), typed);
        } else {
            // The first number of a record (a band in the settings, a
            // frequency in the memory channels, a level in a profile).
            static const QRegularExpression number(QStringLiteral("\n([A-Za-z_0-9\\\\]+)=(-?[0-9][0-9.]*)\n"));
            const QRegularExpressionMatch m =
                number.match(QString::fromUtf8(bytes), settings ? 0 : qMax(0, int(bytes.indexOf("\n[0]"))));
            QVERIFY2(m.hasMatch(), bytes.constData());
            const QString line = m.captured(1) + "=" + m.captured(2);
            bytes.replace(("\n" + line + "\n").toUtf8(), ("\n" + m.captured(1) + "=nan\n").toUtf8());
            if (file == QLatin1String("mem_base.ini")) {
                // The channel cannot be shown: it is kept as the file held it.
                expected.replaceInStrings(";FREQ=" + m.captured(2) + ";", QStringLiteral(";FREQ=nan;"));
                notTaken = file;
            } else if (settings) {
                // The number key takes its default.
                expected = expected.filter(QRegularExpression("^(?!Band/" + m.captured(1) + "=)"));
                notTaken = "Band/" + m.captured(1);
            }
        }
        QVERIFY(writeAll(target, bytes));
        if (file == QLatin1String("options.ini.back"))
            QVERIFY(writeAll(options + ".back.md5", md5(bytes)));
    } else {
        QVERIFY(QFile::remove(target) || !QFile::exists(target));
        if (damage == QLatin1String("a FIFO")) {
            QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0600) == 0);
        } else if (damage == QLatin1String("a folder")) {
            QVERIFY(QDir().mkpath(target));
            QVERIFY(writeAll(target + "/inside.txt", "the user's"));
        } else {
            // A device of this test's own, as /dev/null is; that takes root
            // of the whole machine (not of a user namespace).
            const QString node = m_dir->filePath("null-device");
            if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("no device node can be made here");
            QVERIFY(QFile::link(node, target));
        }
        notTaken = file;
    }
    const QString thingBefore = kindAt(target);
    // The user's own copies beside the files.
    const QStringList copies{options + ".myCopy", options + ".old123", mem + ".save01", proc + ".before",
                             target + ".mine", target + ".tmp-abc123.bak"};
    for (const QString& copy : copies)
        QVERIFY(writeAll(copy, "the user's " + copy.toUtf8()));

    // A start and a close, bounded: whatever waits on a FIFO is let go.
    m_warnings->clear();
    bool blocked = false;
    {
        FifoGuard guard(damage == QLatin1String("a FIFO") ? QStringList{target} : QStringList{});
        SettingsBackup* backup = SettingsBackup::instance();
        backup->setSettingsFile(options);
        tellProgramKeys(backup, handTypedKeys, 0);
        backup->init();
        {
            MemoryPanel panel;
            TxProcProfileManager procStore(proc);
            EqualizerProfileManager eqStore(eq);
            backup->save([](QSettings& s) { s.setValue("Band/current", 20); });
            panel.saveBase();
            procStore.writeSettings();
            eqStore.writeSettings();
        }
        tellProgramKeys(backup, QVariantMap(), 0);
        blocked = guard.blocked();
    }
    QVERIFY2(!blocked, "the start waited on a FIFO");

    if (thing) {
        // Left as it is, and said.
        QCOMPARE(kindAt(target), thingBefore);
    } else {
        // Every key that read is there, as it was.
        QCOMPARE(records(readBack), expected);
    }
    if (!notTaken.isEmpty())
        QVERIFY2(!m_warnings->lines(notTaken).isEmpty(), qPrintable(m_warnings->all()));
    // Nothing of the user's is gone.
    for (const QString& copy : copies)
        QVERIFY2(readAll(copy) == "the user's " + copy.toUtf8(), qPrintable(copy + " is gone"));
}

// A start on files a person edited: the settings with a comment line and a
// number that is none, memory channels the panel cannot show, and a TCI
// port another program holds. The window says each (the test seam prints
// its messages), the log names the port, and the close saves the channels
// back as they were written and the settings with the user's keys.
void tst_user_files::startTellsWhatItDidNotTake()
{
    QVERIFY2(QFile::exists(builtProgram()), qPrintable(builtProgram() + " is not built"));
    AppFolder app;
    QVERIFY(app.create(builtProgram()));
    Sandbox box;
    QVERIFY(QDir().mkpath(box.settings()));
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::Any, 0));
    const QString port = QString::number(holder.serverPort());
    QVERIFY(writeAll(box.file("options.ini"),
                     "# my station\n[TCI]\nenable=true\ncw_macros_wpm=nan\nport=" + port.toUtf8() + "\n"));
    QVERIFY(writeAll(box.file("mem_base.ini"), "[0]\nFREQ=14.074.000\nMODE=USB\nCOMMENT=dots\n"
                                               "[1]\nFREQ=7074000\nMODE=FT8\nCOMMENT=ft8\n"
                                               "[2]\nFREQ=7100000\nMODE=usb\nCOMMENT=lower\n"));
    QProcess running;
    start(running, app.program(), box, {},
          {{"TARVOS2_TEST_QUIT_ON_EOF", "1"}, {"TARVOS2_TEST_QUIT_AFTER_MS", QString::number(programStepMs)}});
    ProgramWatch watch;
    watch.watch(running, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(running, "message Failed to start TCI server: port " + port, programStepMs),
             watch.failure());
    running.closeWriteChannel();
    QVERIFY2(watch.waitForEnd(QStringLiteral("the close"), running, programStepMs), watch.failure());
    QCOMPARE(running.exitStatus(), QProcess::NormalExit);
    QCOMPARE(running.exitCode(), 0);
    watch.take();
    const QString err = QString::fromLocal8Bit(watch.err(running));
    const QStringList messages = err.split('\n').filter(QStringLiteral("test seam: message "));
    QVERIFY2(!messages.filter("cannot be shown").filter("14.074.000").filter("FT8").isEmpty(), qPrintable(err.right(3000)));
    QVERIFY2(!messages.filter("Not everything in the settings file was taken").filter("TCI/cw_macros_wpm").isEmpty(),
             qPrintable(err.right(3000)));
    QVERIFY2(!messages.filter("already in use").isEmpty(), qPrintable(err.right(3000)));
    // The log names the port too, not only the window.
    QVERIFY2(!err.split('\n').filter("Failed to start TCI server: port " + port).filter(QRegularExpression("^(?!.*test seam)")).isEmpty(),
             qPrintable(err.right(3000)));

    const QStringList channels = keysOf(box.file("mem_base.ini"));
    for (const char* kept : {"FREQ=14.074.000", "MODE=FT8", "MODE=USB", "COMMENT=lower"})
        QVERIFY2(!channels.filter(QString::fromLatin1(kept)).isEmpty(), qPrintable(channels.join('\n')));
    const QStringList settings = keysOf(box.file("options.ini.back"));
    // The file with the comment line was read: its port is kept.
    QVERIFY2(settings.contains("TCI/port=" + port), qPrintable(settings.filter("TCI").join('\n')));
    QVERIFY(settings.filter("cw_macros_wpm=nan").isEmpty());
}

// Root's first run in a user's home (the configuration folder theirs, no
// settings folder yet) leaves every folder and file it makes there the
// user's, so that the user's next run can save.
void tst_user_files::firstRunAsRootInAUsersHome()
{
    if (::geteuid() != 0)
        QSKIP("a first run as root takes root");
    QVERIFY2(QFile::exists(builtProgram()), qPrintable(builtProgram() + " is not built"));
    AppFolder app;
    QVERIFY(app.create(builtProgram()));
    Sandbox box;
    constexpr uid_t user = 65534;
    for (const QString& folder : {box.root(), box.home(), box.config()}) {
        // Root of a user namespace has no other user to give them to.
        if (::chown(QFile::encodeName(folder).constData(), user, user) != 0)
            QSKIP("no other user here");
    }
    QVERIFY(!QFileInfo::exists(box.settings()));
    const Run r = run(app.program(), box, {});
    QVERIFY2(r.finished, qPrintable(r.failure));
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.seamReported("main window shown"));
    QStringList made, roots;
    QDirIterator all(box.config(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0);
        made << path;
        if (st.st_uid != user || st.st_gid != user)
            roots << path;
    }
    // The settings, the digest, the memory channels, the log, ...
    QVERIFY2(made.contains(box.file("options.ini.back")) && made.contains(box.file("logfile.log")),
             qPrintable(made.join('\n')));
    QVERIFY2(roots.isEmpty(), qPrintable(roots.join('\n')));
}

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--save-as-user") == 0) {
        const uid_t uid = uid_t(std::atoi(argv[2]));
        QCoreApplication app(argc, argv);
        return saveAsUser(uid, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--record-and-stall") == 0) {
        QCoreApplication app(argc, argv);
        return recordAndStall(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    // Before any thread exists: a new mount namespace needs a process of one.
    PrivateMounts::enter();
    QApplication app(argc, argv);
    tst_user_files test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_user_files.moc"
