#include "ProgramRun.h"
#include "TciPeer.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

using namespace ProgramRun;

class TstTciProgram : public QObject
{
    Q_OBJECT

private slots:
    void enabledServerServesAClient();
};

void TstTciProgram::enabledServerServesAClient()
{
    Sandbox box;
    QVERIFY(box.isValid());
    QVERIFY(QDir().mkpath(box.settings()));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    {
        QSettings s(box.file("options.ini"), QSettings::IniFormat);
        s.setValue("TCI/enable", true);
        s.setValue("TCI/port", port);
    }

    // An application folder with the device plug-in, as a user's has it;
    // the sound and CAT plug-ins play no part here.
    AppFolder app;
    QVERIFY(app.create(builtProgram(), {QStringLiteral("device/libKalyx2.so")}));
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    // The test ends the program itself; its own close is only the last
    // resort should the test be stopped first.
    start(program, app.program(), box, {}, {{"TARVOS2_TEST_QUIT_AFTER_MS", "1200000"}});
    ProgramWatch watch;
    watch.watch(program, QStringLiteral("the program"), true);
    QVERIFY2(watch.waitForSeam(program, "main window shown", programStartMs), watch.failure());

    TciPeer peer;
    QVERIFY(peer.start());
    // The server starts a little after the settings are read: the peer tries
    // again, half a second apart, until the port answers.
    QString client;
    int attempt = 0;
    const auto answers = [&] {
        const QString name = QStringLiteral("a%1").arg(attempt++);
        if (!peer.open(name, port))
            return false;
        client = name;
        return true;
    };
    QVERIFY2(watch.waitFor(QStringLiteral("the TCI server to answer on port %1").arg(port), answers, programStepMs,
                           500),
             watch.failure());
    QVERIFY2(peer.waitFor(client, "ready;", programStepMs) >= 0,
             watch.describe(QStringLiteral("waited for the end of the status dump (\"ready;\"), in vain")));
    QCOMPARE(peer.received(client).first(), QStringLiteral("protocol:tarv,1.4;"));
    QVERIFY(peer.received(client).contains("modulations_list:am,sam,dsb,lsb,usb,cw,nfm,digl,digu,wfm,drm;"));

    // A VFO and a mode set come back as notifications.
    const int from = peer.received(client).size();
    peer.send(client, "vfo:0,0,7100000;modulation:0,usb");
    QVERIFY2(peer.waitFor(client, "vfo:0,0,7100000;", programStepMs, from) >= 0,
             watch.describe(QStringLiteral("waited for the VFO's notification, in vain")));
    QVERIFY2(peer.waitFor(client, "modulation:0,usb;", programStepMs, from) >= 0,
             watch.describe(QStringLiteral("waited for the mode's notification, in vain")));
    QVERIFY(peer.received(client).indexOf(QRegularExpression("dds:0,.*"), from) >= 0);

    program.kill();
    program.waitForFinished(30000);
}

QTEST_GUILESS_MAIN(TstTciProgram)
#include "tst_tci_program.moc"
