#include "CatAbstract.h"
#include "CatTestSupport.h"
#include "DeviceManagerAbstract.h"
#include "ManagerLoader.h"
#include "tarvCommand.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPluginLoader>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

// The commands rigctl sends for the asked functions, all of them answered.
const QStringList kCodes = {"ID", "PS", "IF", "AI", "FA", "FB", "MD", "FW", "FR", "FT", "AG", "SQ",
                            "SM", "PC", "TX", "RX", "RT", "RC", "RU", "XT", "KS"};

} // namespace

class tst_cat_rigctl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rigctl_data();
    void rigctl();
    void everyCommandAnswered();

private:
    QString run(const QStringList& args);

    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<ManagerLoader> m_hub;
    QPluginLoader m_loader{QStringLiteral(CAT_PLUGIN_FILE)};
    CatAbstract* m_root = nullptr;
    QWidget m_page;
    tarvCommand m_host{false, false};
    QTemporaryDir m_dir;
};

void tst_cat_rigctl::initTestCase()
{
    recordPortLog();
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isReady());
    offerPorts({m_pty->a()});
    m_root = qobject_cast<CatAbstract*>(m_loader.instance());
    QVERIFY2(m_root, qPrintable(m_loader.errorString()));
    QCOMPARE(m_root->name(), QStringLiteral("BREVOv1"));
    auto* layout = new QHBoxLayout(&m_page);
    QVERIFY(m_root->init(layout, false, false));
    // Joined as the program's CAT host joins it.
    QVERIFY(connect(&m_host, SIGNAL(sCommand(QVariant)), m_root, SLOT(setCommand(QVariant))));
    QVERIFY(connect(m_root, SIGNAL(sCommand(QVariant)), &m_host, SLOT(setCommand(QVariant))));
    m_hub = std::make_unique<ManagerLoader>(nullptr);
    m_root->setManager(m_hub->getManager());
    m_root->setChannels(1);
    // The program reports a tuned VFO back, as its transceiver window does.
    connect(&m_host, &tarvCommand::sRxVfo, &m_host, &tarvCommand::rxVfo);
    QSettings settings(m_dir.filePath("options.ini"), QSettings::IniFormat);
    settings.setValue("TS480/Options0/CAT_Name", m_pty->a().toLatin1());
    settings.setValue("TS480/Options0/Enable", true);
    m_root->readSettings(&settings);
    auto* log = m_page.findChild<QCheckBox*>("chbLog");
    QVERIFY(log);
    log->setChecked(true);
    // Powered on.
    m_host.start(true);
}

void tst_cat_rigctl::cleanupTestCase()
{
    delete m_root;
    m_root = nullptr;
    m_pty.reset();
}

QString tst_cat_rigctl::run(const QStringList& args)
{
    QProcess rigctl;
    rigctl.setProcessChannelMode(QProcess::SeparateChannels);
    rigctl.start(QStringLiteral(RIGCTL_PROGRAM),
                 QStringList{"-m", "2028", "-r", m_pty->b(), "-s", "9600"} + args);
    // The plug-in answers on this thread's event loop (the log, the pushes).
    QElapsedTimer clock;
    clock.start();
    while (rigctl.state() != QProcess::NotRunning && clock.elapsed() < 60000)
        QTest::qWait(5);
    if (rigctl.state() != QProcess::NotRunning) {
        rigctl.kill();
        rigctl.waitForFinished();
        return QStringLiteral("time-out");
    }
    return QString::fromLatin1(rigctl.readAllStandardOutput()).trimmed();
}

void tst_cat_rigctl::rigctl_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("pairEnds"); // the pair ends and comes back under its names first
    // In this order: each row starts from the state the rows above left.
    QTest::newRow("mode at start") << QStringList{"m"} << "CW\n100" << false;
    QTest::newRow("frequency at start") << QStringList{"f"} << "1900000" << false;
    QTest::newRow("set frequency") << QStringList{"F", "7074000"} << "" << false;
    QTest::newRow("frequency set") << QStringList{"f"} << "7074000" << false;
    QTest::newRow("VFO B") << QStringList{"\\get_vfo_info", "VFOB"} << QString() << false;
    QTest::newRow("key speed") << QStringList{"L", "KEYSPD", "25", "l", "KEYSPD"} << "25" << false;
    QTest::newRow("audio gain") << QStringList{"L", "AF", "0.5", "l", "AF"} << "0.498039" << false;
    QTest::newRow("squelch at start") << QStringList{"l", "SQL"} << "0.282353" << false;
    // The monitor level in the field's 0 to 9, which rigctl reads as 0 to 1.
    QTest::newRow("monitor at start") << QStringList{"l", "MONITOR_GAIN"} << "1.000000" << false;
    QTest::newRow("monitor set") << QStringList{"L", "MONITOR_GAIN", "0.555556", "l", "MONITOR_GAIN"} << "0.555556"
                                 << false;
    QTest::newRow("power limited") << QStringList{"L", "RFPOWER", "0.5", "l", "RFPOWER"} << "0.200000" << false;
    QTest::newRow("strength") << QStringList{"l", "STRENGTH"} << "-60" << false;
    QTest::newRow("transmit") << QStringList{"T", "1", "t"} << "1" << false;
    QTest::newRow("receive") << QStringList{"T", "0", "t"} << "0" << false;
    QTest::newRow("split") << QStringList{"S", "1", "VFOB"} << "" << false;
    // rigctl switches RIT off (RT0) before it sends the offset, and then
    // reads an offset of 0 back from a radio whose RIT is off.
    QTest::newRow("RIT") << QStringList{"J", "100", "j"} << "0" << false;
    QTest::newRow("XIT") << QStringList{"Z", "100"} << "" << false;
    QTest::newRow("mode set") << QStringList{"M", "USB", "2400", "m"} << "USB\n2400" << false;
    QTest::newRow("frequency after the pair came back") << QStringList{"f"} << "7074000" << true;
}

void tst_cat_rigctl::rigctl()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QFETCH(bool, pairEnds);
    if (pairEnds) {
        const int lost = portLogged("went away");
        const int back = portLogged("is back");
        m_pty->stop();
        QTRY_VERIFY_WITH_TIMEOUT(portLogged("went away") > lost, 30000);
        QVERIFY(m_pty->start());
        QTRY_VERIFY_WITH_TIMEOUT(portLogged("is back") > back, 30000);
    }
    const QString out = run(args);
    QVERIFY2(out != QLatin1String("time-out"), qPrintable(args.join(' ')));
    if (!expected.isNull())
        QCOMPARE(out, expected);
}

void tst_cat_rigctl::everyCommandAnswered()
{
    auto* log = m_page.findChild<QTextBrowser*>("tbLog");
    QVERIFY(log);
    const QString text = log->toPlainText();
    // Received and sent lines alternate; what was received is split into
    // commands, and no answer says "?;".
    QSet<QString> received;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        for (const QString& command : line.split(';', Qt::SkipEmptyParts)) {
            if (command.size() >= 2)
                received.insert(command.left(2));
        }
    }
    for (const QString& code : kCodes)
        QVERIFY2(received.contains(code), qPrintable(code));
    QVERIFY2(!text.contains(QStringLiteral("?;")), qPrintable(text.right(2000)));
}

QTEST_MAIN(tst_cat_rigctl)
#include "tst_cat_rigctl.moc"
