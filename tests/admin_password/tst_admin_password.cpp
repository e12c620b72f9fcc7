/*
 * Checks AdminPassword from key derivation up to the stored file. Before each test row, init()
 * makes an empty temporary directory, so a row starts with no password configured and cannot see
 * what another row stored. The file tests store a password with a low iteration count, then read
 * it back through isConfigured() and verify(), after damaging one entry in some of them. The two
 * _data tables for passwords are built from one 16-character sample, so each refused row differs
 * from it in a known way.
 */
#include "AdminPassword.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Exactly 16 characters, the length acceptable() relies on: left(15) and an added "x" give the
// nearest refused lengths, 15 and 17.
const QString password = QStringLiteral("Tr0ub4dor&3-pass");
constexpr int fastIterations = 2000; // keeps the test quick; the program uses more
} // namespace

class tst_admin_password : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void derivationVector();
    void acceptable_data();
    void acceptable();
    void verify_data();
    void verify();
    void storedFormHidesThePassword();
    void damagedFileVerifiesNothing_data();
    void damagedFileVerifiesNothing();
    void constantTimeEquals_data();
    void constantTimeEquals();

private:
    QString file() const { return m_dir->path() + "/admin.ini"; }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_admin_password::init()
{
    // reset() deletes the previous row's directory together with its admin.ini.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_admin_password::derivationVector()
{
    // PBKDF2-HMAC-SHA256 ("passwd", "salt", 1 iteration), RFC 7914 section 11.
    QCOMPARE(AdminPassword::derive("passwd", "salt", 1).toHex(),
             QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
}

void tst_admin_password::acceptable_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("ok");
    QTest::newRow("16 printable") << password << true;
    QTest::newRow("with spaces") << "pass word  16 ch" << true;
    QTest::newRow("15") << password.left(15) << false;
    QTest::newRow("17") << password + "x" << false;
    // The tab row is also 16 characters long, so only the tab can be the cause of the refusal.
    QTest::newRow("tab") << "Tr0ub4dor&3-pa\ts" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_admin_password::acceptable()
{
    QFETCH(QString, candidate);
    QFETCH(bool, ok);
    QCOMPARE(AdminPassword::isAcceptable(candidate), ok);
    // One flag serves all three checks: a refused password must also leave the file unconfigured,
    // not half written.
    QCOMPARE(AdminPassword::store(candidate, file(), fastIterations), ok);
    QCOMPARE(AdminPassword::isConfigured(file()), ok);
}

void tst_admin_password::verify_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("ok");
    QTest::newRow("same") << password << true;
    QTest::newRow("other letter case") << "tr0ub4dor&3-pass" << false;
    QTest::newRow("one character off") << "Tr0ub4dor&3-pasS" << false;
    QTest::newRow("prefix") << password.left(8) << false;
    QTest::newRow("longer") << password + "!" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_admin_password::verify()
{
    QFETCH(QString, candidate);
    QFETCH(bool, ok);
    QVERIFY(!AdminPassword::verify(password, file())); // nothing configured yet
    QVERIFY(AdminPassword::store(password, file(), fastIterations));
    QCOMPARE(AdminPassword::verify(candidate, file()), ok);
}

void tst_admin_password::storedFormHidesThePassword()
{
    QVERIFY(AdminPassword::store(password, file(), fastIterations));
    QFile f(file());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    QVERIFY(!first.contains(password.toUtf8()));
    QVERIFY(!first.contains(password.toUtf8().toHex()));
    // A fresh salt each time: the same password never gives the same file.
    QVERIFY(AdminPassword::store(password, file(), fastIterations));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() != first);
    QVERIFY(AdminPassword::verify(password, file()));
}

void tst_admin_password::damagedFileVerifiesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("short digest") << "Digest" << QVariant(QByteArray("abcd"));
    QTest::newRow("no salt") << "Salt" << QVariant(QByteArray());
    // 1 is refused while the 2000 of fastIterations is accepted, so lowering that constant can run
    // into the same limit.
    QTest::newRow("too few iterations") << "Iterations" << QVariant(1);
    QTest::newRow("iterations not a number") << "Iterations" << QVariant("many");
}

void tst_admin_password::damagedFileVerifiesNothing()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QVERIFY(AdminPassword::store(password, file(), fastIterations));
    {
        // The inner block ends the QSettings object, whose destructor writes the changed entry
        // before AdminPassword reads the file.
        QSettings s(file(), QSettings::IniFormat);
        s.setValue("Administrator/" + key, value);
    }
    QVERIFY(!AdminPassword::isConfigured(file()));
    QVERIFY(!AdminPassword::verify(password, file()));
}

void tst_admin_password::constantTimeEquals_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("equal") << QByteArray("\x01\x02\x03", 3) << QByteArray("\x01\x02\x03", 3) << true;
    QTest::newRow("last byte") << QByteArray("\x01\x02\x03", 3) << QByteArray("\x01\x02\x04", 3) << false;
    // The explicit length matters here: without it QByteArray would stop at the leading zero byte
    // and hold nothing, turning this into a length test.
    QTest::newRow("first byte") << QByteArray("\x00\x02\x03", 3) << QByteArray("\x01\x02\x03", 3) << false;
    QTest::newRow("length") << QByteArray("\x01\x02", 2) << QByteArray("\x01\x02\x03", 3) << false;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
}

void tst_admin_password::constantTimeEquals()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(AdminPassword::constantTimeEquals(a, b), equal);
}

// Creates only a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_admin_password)
#include "tst_admin_password.moc"
