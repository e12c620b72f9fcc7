#include "SettingsBackup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
} // namespace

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
    void recursiveCopySkipsRecordings();

private:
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

QTEST_GUILESS_MAIN(tst_settings_backup)
#include "tst_settings_backup.moc"
