// A CAT port is named in UTF-8 everywhere: a port whose path holds letters
// outside ASCII is found and answers in the C locale as in a UTF-8 one, and
// a port that cannot be opened is said once the main window is up, without
// holding up the start.

#include "CatTestSupport.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

using namespace ProgramRun;

class tst_cat_port_names : public QObject
{
    Q_OBJECT
private slots:
    void port_data();
    void port();
};

void tst_cat_port_names::port_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("storedAsBytes"); // the name as the page stores it (UTF-8 bytes), or as text

    QTest::newRow("C, present, stored as text") << "C" << true << false;
    QTest::newRow("C, present, stored as bytes") << "C" << true << true;
    QTest::newRow("C.UTF-8, present, stored as bytes") << "C.UTF-8" << true << true;
    QTest::newRow("C, missing") << "C" << false << true;
    QTest::newRow("C.UTF-8, missing") << "C.UTF-8" << false << false;
}

void tst_cat_port_names::port()
{
    QFETCH(QString, locale);
    QFETCH(bool, present);
    QFETCH(bool, storedAsBytes);

    Sandbox box;
    QVERIFY(box.isValid());
    const QString folder = box.root() + QString::fromUtf8("/J\u00fcrgen \u03a9/\u00e4 \u00f6");
    QVERIFY(QDir().mkpath(folder));
    const QString name = folder + QStringLiteral("/cat-a");
    const QString peerName = folder + QStringLiteral("/cat-b");

    ProgramWatch watch;
    QProcess socat;
    PeerPort peer;
    if (present) {
        socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + name,
                                              QStringLiteral("pty,raw,echo=0,link=") + peerName});
        QVERIFY(socat.waitForStarted(30000));
        watch.watch(socat, QStringLiteral("socat"), true);
        QVERIFY2(watch.waitFor(QStringLiteral("the pseudo-terminal links"),
                               [&] { return QFileInfo::exists(name) && QFileInfo::exists(peerName); }, helperReadyMs),
                 watch.failure());
        QVERIFY(peer.open(peerName));
    }

    QVERIFY(QDir().mkpath(box.settings()));
    {
        QSettings s(box.file("options.ini"), QSettings::IniFormat);
        if (storedAsBytes)
            s.setValue("Kalyx2/TS480/Options0/CAT_Name", name.toUtf8());
        else
            s.setValue("Kalyx2/TS480/Options0/CAT_Name", name);
        s.setValue("Kalyx2/TS480/Options0/Enable", true);
    }

    AppFolder app;
    QVERIFY(app.create(builtProgram(), {QStringLiteral("device/libKalyx2.so"), QStringLiteral("cat/libBREVOv1.so")}));
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    start(program, app.program(), box, {},
          {{"LANG", locale},
           {"LC_ALL", locale},
           {"TARVOS2_TEST_QUIT_ON_EOF", "1"},
           {"TARVOS2_TEST_SECOND_INSTANCE", "yes"},
           {"TARVOS2_TEST_PRINT_STARTUP", "1"},
           {"TARVOS2_TEST_PRINT_RECT", "MainWindow"},
           {"TARVOS2_CAT_PORTS", name}});
    watch.watch(program, QStringLiteral("the program"), true);
    // A run that failed ends here with its helpers.
    const auto stop = qScopeGuard([&] {
        for (QProcess* p : {&program, &socat}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(30000);
            }
        }
    });
    QVERIFY2(watch.waitForSeam(program, "rect MainWindow ", programStartMs), watch.failure());

    const QByteArray failed = "test seam: message Failed to open serial port " + name.toUtf8() + "!";
    if (present) {
        peer.send("FA;");
        const QByteArray answer = peer.readAtLeast(14, programStepMs);
        QVERIFY2(QRegularExpression(QStringLiteral("^FA\\d{11};$")).match(QString::fromLatin1(answer)).hasMatch(),
                 answer.constData());
    } else {
        QVERIFY2(watch.waitFor(QStringLiteral("the missing port's message"),
                               [&] { return watch.err(program).contains(failed); }, programStepMs),
                 watch.failure());
        // Said after the window is shown, not in its way.
        const QByteArray& err = watch.err(program);
        const int shown = err.indexOf("test seam: start-up style sheet applied");
        QVERIFY2(shown >= 0, watch.describe(QStringLiteral("the start-up steps")));
        QVERIFY(err.indexOf(failed) > shown);
    }

    program.closeWriteChannel();
    QVERIFY2(watch.waitForEnd(QStringLiteral("the program's end"), program, programStepMs), watch.failure());
    QCOMPARE(program.exitCode(), 0);
    // Found and opened, the port gives no message.
    QCOMPARE(watch.err(program).contains(failed), !present);
    if (present) {
        // Saved at the end as it was found: UTF-8.
        QSettings saved(box.file("options.ini"), QSettings::IniFormat);
        QCOMPARE(saved.value("Kalyx2/TS480/Options0/CAT_Name").toByteArray(), name.toUtf8());
        QVERIFY(saved.value("Kalyx2/TS480/Options0/Enable").toBool());
        socat.terminate();
        QVERIFY(socat.waitForFinished(30000));
    }
}

QTEST_GUILESS_MAIN(tst_cat_port_names)
#include "tst_cat_port_names.moc"
