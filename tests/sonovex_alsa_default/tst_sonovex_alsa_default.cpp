// PortAudio's ALSA host fails an assertion (and ends the process) when
// ALSA's configuration has no "default" device. The plug-in reads the
// configuration first: without a default, or when it cannot be read, it
// says so once and lists JACK's devices alone; once the configuration has a
// default again, the next reading starts PortAudio and lists its devices.
// One process goes through the configurations in turn, as a user editing
// theirs would (the reading again follows the file's change).
#include "AudioDeviceInfoAF.h"
#include "AudioDiscover.h"

#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList s_lines;
QMutex s_mutex;

void keep(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&s_mutex);
    s_lines << text;
}

int saidNoDefault()
{
    QMutexLocker lock(&s_mutex);
    return int(s_lines.filter(QStringLiteral("the ALSA configuration has no default device")).size());
}

} // namespace

class TestSonovexAlsaDefault : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void configurations_data();
    void configurations();

private:
    QTemporaryDir m_dir;
    QString m_config;
};

void TestSonovexAlsaDefault::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_config = m_dir.path() + "/asound.conf";
    // Before the first PortAudio call: ALSA reads only this file, and no
    // JACK server is started or found.
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(m_config));
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    qputenv("JACK_NO_START_SERVER", "1");
    qputenv("JACK_DEFAULT_SERVER", "none-" + QByteArray::number(QCoreApplication::applicationPid()));
    qInstallMessageHandler(keep);
}

void TestSonovexAlsaDefault::configurations_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("started");   // PortAudio started
    QTest::addColumn<QString>("listed"); // an output device listed; empty: none
    QTest::addColumn<int>("said");       // lines about the missing default so far
    const QByteArray named = "pcm.card1 {\n  type null\n}\n";
    const QByteArray withDefault = named + "pcm.default {\n  type null\n}\n";
    QTest::newRow("no default device") << named << false << QString() << 1;
    QTest::newRow("still none, edited: said once") << named + "# edited\n" << false << QString() << 1;
    QTest::newRow("a default device added") << withDefault << true << QStringLiteral("ALSA: card1") << 1;
    QTest::newRow("the default taken out again") << named + "# again\n" << false << QString() << 2;
    QTest::newRow("a configuration that does not parse") << QByteArray("pcm.default {\n  type\n") << false
                                                          << QString() << 2;
    QTest::newRow("a default device once more") << withDefault + "# last\n" << true << QStringLiteral("ALSA: card1")
                                                << 2;
}

void TestSonovexAlsaDefault::configurations()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, started);
    QFETCH(QString, listed);
    QFETCH(int, said);
    {
        QFile file(m_config);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(config), qint64(config.size()));
    }
    AudioFramework::AudioDiscover& discover = AudioFramework::AudioDiscover::instance();
    // The first row starts the plug-in's reading; each later one reads again.
    static bool first = true;
    if (!std::exchange(first, false))
        QVERIFY(discover.refresh());
    QCOMPARE(discover.isInitialize(), started);
    QStringList names;
    for (const auto& device : discover.availableDevices(1))
        names << device->name();
    if (listed.isEmpty())
        QVERIFY2(names.isEmpty(), qPrintable(names.join(", ")));
    else
        QVERIFY2(names.contains(listed), qPrintable(names.join(", ")));
    QCOMPARE(saidNoDefault(), said);
}

QTEST_GUILESS_MAIN(TestSonovexAlsaDefault)
#include "tst_sonovex_alsa_default.moc"
