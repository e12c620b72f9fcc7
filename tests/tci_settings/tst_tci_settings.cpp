/*
 * Exercises the settings page and server control of the TciManager singleton through real INI
 * files, real sockets and the page's own widgets. A test typically writes keys under the TCI
 * group, has the manager read them, and then checks the page, the state object or the listening
 * socket. The manager and its page outlive each test, so values set in one remain for the next,
 * while the INI file is deleted before each test and the page is closed after it. Delayed starts
 * and modal boxes depend on a running event loop, so those tests poll with the QTRY macros or let
 * a timer act inside the box's own loop.
 */
#include "TciManager.h"
#include "TciPeer.h"
#include "TciSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Message boxes are modal: `answer` answers every one that shows, keeps its
// text and its parent, while it runs.
void answerBoxes(QTimer& answer, QStringList* texts, QList<QWidget*>* parents)
{
    // The lambda keeps bare pointers, so both lists must outlive the timer. Callers declare them
    // before it, which destroys the timer first.
    QObject::connect(&answer, &QTimer::timeout, [texts, parents] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // The visibility check keeps a box that was already answered, but not yet deleted,
            // from being recorded twice.
            if (box && box->isVisible()) {
                *texts << box->text();
                *parents << box->parentWidget();
                // Text and parent are read before this call, because the box may be gone once its
                // modal loop ends.
                box->done(QMessageBox::Ok);
            }
        }
    });
    answer.start(20);
}
} // namespace

class TstTciSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around every test function, and around each row of a
    // data-driven one. cleanup also runs after a failed check, so a server left listening does not
    // reach the next test.
    void init();
    void cleanup();

    void portReading_data();
    void portReading();
    void macroKeysReachTheState();
    void writtenGroup();
    void enableStartsLater();
    void enableSavedBeforeStart_data();
    void enableSavedBeforeStart();
    void portInUse();
    void portTakenAtStart();
    void logKeepsTheLastLines();
    void serverThreadServesClients();

private:
    QString m_file;
    QTemporaryDir m_dir;
};

void TstTciSettings::init()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("options.ini"));
    QFile::remove(m_file);
}

void TstTciSettings::cleanup()
{
    TciManager::instance().settings()->close();
    QVERIFY(!TciManager::instance().isListening());
}

void TstTciSettings::portReading_data()
{
    // The column is a QVariant so that an invalid value can stand for a key that is not in the
    // file at all.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("absent") << QVariant() << 40001;
    QTest::newRow("above the range") << QVariant(70000) << 40001;
    QTest::newRow("negative") << QVariant(-5) << 40001;
    QTest::newRow("text") << QVariant(QStringLiteral("x")) << 40001;
    // Zero is not treated like the other bad values: -5 and 70000 give 40001, but 0 is accepted
    // and comes out as 1.
    QTest::newRow("zero shows as one") << QVariant(0) << 1;
    QTest::newRow("a port") << QVariant(50123) << 50123;
    QTest::newRow("the top") << QVariant(65535) << 65535;
}

void TstTciSettings::portReading()
{
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    {
        // The inner scope destroys the writer, which flushes the key to disk before the second
        // QSettings reads the file.
        QSettings s(m_file, QSettings::IniFormat);
        if (stored.isValid())
            s.setValue(QStringLiteral("TCI/port"), stored);
    }
    TciSettings* page = TciManager::instance().settings();
    // 1234 appears in no row, so a read that left the port untouched would fail every row,
    // including the absent one.
    page->setPort(1234);
    QSettings s(m_file, QSettings::IniFormat);
    TciManager::instance().readSettings(&s);
    QCOMPARE(int(page->port()), shown);
}

void TstTciSettings::macroKeysReachTheState()
{
    TciManager& manager = TciManager::instance();
    TciSettings* page = manager.settings();
    {
        QSettings s(m_file, QSettings::IniFormat);
        // 80 is above what the page accepts: it reads back as 60, and the state must receive the
        // limited value too.
        s.setValue(QStringLiteral("TCI/cw_macros_wpm"), 80);
        s.setValue(QStringLiteral("TCI/cw_macros_dot"), QStringLiteral("junk"));
    }
    // Set before the read so that the unreadable dot key has a known value to leave in place. The
    // port differs here, since text there falls back to 40001.
    page->setMacrosDotLength(110);
    QSettings s(m_file, QSettings::IniFormat);
    manager.readSettings(&s);
    QCOMPARE(page->macrosSpeed(), 60u);
    QCOMPARE(manager.trxState().cwMakrosSpeed(), 60u);
    // A key that does not read leaves the page's value.
    QCOMPARE(page->macrosDotLength(), 110u);

    // A step from the state moves the page without a speed signal.
    QSignalSpy speed(page, &TciSettings::macrosSpeedChanged);
    page->setMacrosSpeed(30);
    QCOMPARE(speed.count(), 1);
    // The step is relative: 30 plus 5 gives 35, while the spy stays at the one signal from
    // setMacrosSpeed(30).
    emit manager.trxState().cwMakrosSpeedUpChanged(5);
    QCOMPARE(page->macrosSpeed(), 35u);
    QCOMPARE(speed.count(), 1);
    // ... and the kept connection works again afterwards.
    page->setMacrosSpeed(20);
    QCOMPARE(speed.count(), 2);
}

void TstTciSettings::writtenGroup()
{
    TciManager& manager = TciManager::instance();
    TciSettings* page = manager.settings();
    page->setPort(40123);
    page->setMacrosSpeed(25);
    page->setMacrosPauseLength(350);
    {
        QSettings s(m_file, QSettings::IniFormat);
        manager.writeSettings(&s);
    }
    QSettings s(m_file, QSettings::IniFormat);
    QCOMPARE(s.value("TCI/port").toInt(), 40123);
    QCOMPARE(s.value("TCI/enable").toBool(), false);
    QCOMPARE(s.value("TCI/cw_macros_wpm").toInt(), 25);
    QCOMPARE(s.value("TCI/cw_macros_pause").toInt(), 350);
    // The dash length is not set in this test, so it is compared with the page's current value
    // instead of a literal.
    QCOMPARE(s.value("TCI/cw_macros_dash").toInt(), int(page->macrosDashLength()));
}

void TstTciSettings::enableStartsLater()
{
    TciManager& manager = TciManager::instance();
    TciSettings* page = manager.settings();
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The number must be read before close(), as a closed
    // server reports 0.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    {
        QSettings s(m_file, QSettings::IniFormat);
        s.setValue(QStringLiteral("TCI/port"), port);
        s.setValue(QStringLiteral("TCI/enable"), true);
    }
    QSettings s(m_file, QSettings::IniFormat);
    QElapsedTimer clock;
    // Started before the read, so the measured time covers the whole delay.
    clock.start();
    manager.readSettings(&s);
    // One pass of the event loop shows that the start is really delayed, not just queued for the
    // next turn.
    QCoreApplication::processEvents();
    QVERIFY(!page->isOpen());
    QVERIFY(!manager.isListening());
    QTRY_VERIFY_WITH_TIMEOUT(manager.isListening(), 30000);
    const qint64 elapsed = clock.elapsed();
    qInfo("started %lld ms after the settings were read", elapsed);
    // A timer never fires early; how late it fires depends on the machine.
    QVERIFY2(elapsed >= TciManager::EnableDelayMs - 5, qPrintable(QString::number(elapsed)));
    QVERIFY(page->isOpen());
    QCOMPARE(manager.port(), port);
    // The port cannot be edited while the server runs.
    QVERIFY(!page->findChild<QSpinBox*>("sbPort")->isEnabled());
    page->close();
    QVERIFY(!manager.isListening());
    // findChild looks the widget up by object name at run time, so renaming sbPort breaks this
    // test without a compile error.
    QVERIFY(page->findChild<QSpinBox*>("sbPort")->isEnabled());
}

void TstTciSettings::enableSavedBeforeStart_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// A close before the delayed start saves "enable" as it was read, and the
// start still comes.
void TstTciSettings::enableSavedBeforeStart()
{
    QFETCH(bool, stored);
    TciManager& manager = TciManager::instance();
    TciSettings* page = manager.settings();
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    {
        QSettings s(m_file, QSettings::IniFormat);
        s.setValue(QStringLiteral("TCI/port"), port);
        s.setValue(QStringLiteral("TCI/enable"), stored);
    }
    {
        QSettings s(m_file, QSettings::IniFormat);
        manager.readSettings(&s);
        // No events run between the read and the write, so the delayed start cannot have happened.
        // With "enable" stored as true the page is still closed, and saving its open state would
        // turn the key to false.
        QVERIFY(!page->isOpen());
        manager.writeSettings(&s);
    }
    QCOMPARE(QSettings(m_file, QSettings::IniFormat).value("TCI/enable").toBool(), stored);
    if (!stored)
        return;
    // Reached for the "on" row only; writing the settings must not cancel the pending start.
    QTRY_VERIFY_WITH_TIMEOUT(manager.isListening(), 30000);
    page->close();
    QVERIFY(!manager.isListening());
}

void TstTciSettings::portInUse()
{
    TciManager& manager = TciManager::instance();
    TciSettings* page = manager.settings();
    QTcpServer holder;
    // The holder keeps listening, unlike the probes in other tests, so the port is truly taken.
    QVERIFY(holder.listen(QHostAddress::Any, 0));
    page->setPort(holder.serverPort());

    // The message box is modal: answer every one that shows, and count them.
    QStringList boxes;
    QList<QWidget*> parents;
    QTimer answer;
    // Must run before open(), which does not return until its modal box has been answered.
    answerBoxes(answer, &boxes, &parents);
    page->open();
    answer.stop();
    // The box names the port and why it could not be listened on.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(parents.first(), page);
    QVERIFY2(boxes.first().contains(QString::number(holder.serverPort())) &&
                 boxes.first().contains(QStringLiteral("already in use")),
             qPrintable(boxes.first()));
    QVERIFY(!manager.isListening());
    QVERIFY(!page->isOpen());

    // A later start on a free port works.
    holder.close();
    // The port is still the one set above, now released. The server is left running for cleanup()
    // to close.
    page->open();
    QVERIFY(manager.isListening());
}

// The start "enable" asks for finds its port taken: the log and the main
// window (startFailed) name the port, no box stands on the hidden page, and
// Enable is off.
void TstTciSettings::portTakenAtStart()
{
    TciManager& manager = TciManager::instance();
    TciSettings* page = manager.settings();
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::Any, 0));
    const QString port = QString::number(holder.serverPort());
    {
        QSettings s(m_file, QSettings::IniFormat);
        s.setValue(QStringLiteral("TCI/port"), holder.serverPort());
        s.setValue(QStringLiteral("TCI/enable"), true);
    }
    QStringList boxes;
    QList<QWidget*> parents;
    QTimer answer;
    answerBoxes(answer, &boxes, &parents);
    QSignalSpy failed(&manager, &TciManager::startFailed);
    // Must be registered before the warning is logged. Qt Test also fails the test if no matching
    // message arrives, so this line checks the log.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("TCI server: port " + port + " .*already in use"));
    QSettings s(m_file, QSettings::IniFormat);
    manager.readSettings(&s);
    // Polling keeps the event loop turning, so the delayed start can fire and the answering timer
    // would catch a box if one appeared.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
    answer.stop();
    const QString text = failed.first().first().toString();
    QVERIFY2(text.contains(port) && text.contains(QStringLiteral("already in use")), qPrintable(text));
    QCOMPARE(boxes, QStringList());
    QVERIFY(!manager.isListening());
    QVERIFY(!page->isOpen());
}

void TstTciSettings::logKeepsTheLastLines()
{
    TciSettings* page = TciManager::instance().settings();
    // Lines added while the box is unchecked are dropped, not held back for later.
    page->addLog(QStringLiteral("before the box is checked"));
    QCOMPARE(page->logLines(), 0);
    page->findChild<QCheckBox*>("chbLog")->setChecked(true);
    for (int i = 0; i < 5000; ++i)
        page->addLog(QStringLiteral("line %1").arg(i));
    QCOMPARE(page->logLines(), TciSettings::MaxLogLines);
    // Reading plainText as a property avoids naming the widget's class here.
    const QString text = page->findChild<QWidget*>("tbLog")->property("plainText").toString();
    QVERIFY(text.startsWith(QStringLiteral("line 4000\n")));
    QVERIFY(text.endsWith(QStringLiteral("line 4999")));
    page->findChild<QCheckBox*>("chbLog")->setChecked(false);
}

void TstTciSettings::serverThreadServesClients()
{
    TciManager& manager = TciManager::instance();
    TciSettings* page = manager.settings();
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    page->setPort(port);
    page->findChild<QCheckBox*>("chbLog")->setChecked(true);
    page->open();
    QVERIFY(manager.isListening());

    TciPeer peer;
    QVERIFY(peer.start());
    QVERIFY(peer.open("a", port));
    QVERIFY(peer.waitFor("a", "ready;") >= 0);
    // Waiting for "ready;" first guarantees that the greeting has arrived before the list of
    // received messages is read.
    QCOMPARE(peer.received("a").first(), QStringLiteral("protocol:tarv,1.4;"));
    // A set from the server thread reaches the state on this thread, and
    // the change comes back as a notification.
    peer.send("a", "rx_filter_band:0,3000,200");
    QVERIFY(peer.waitFor("a", "rx_filter_band:0,200,3000;") >= 0);
    int low = 0;
    int high = 0;
    QVERIFY(manager.trxState().rxFilter(0, low, high));
    QCOMPARE(high, 3000);
    // What the client sent shows in the log.
    QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QWidget*>("tbLog")->property("plainText").toString().contains(
                                 "rx_filter_band:0,3000,200"),
                             20000);
    // Stopping closes the client normally.
    page->close();
    QCOMPARE(peer.waitClosed("a"), 1000);
    // The page is shared, so logging is switched off again for whatever runs next.
    page->findChild<QCheckBox*>("chbLog")->setChecked(false);
}

// The widgets need a QApplication, which this macro creates. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TstTciSettings)
#include "tst_tci_settings.moc"
