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

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // The program closes itself after a while whatever happens.
    start(program, builtProgram(), box, {}, {{"TARVOS2_TEST_QUIT_AFTER_MS", "120000"}});
    QVERIFY(program.waitForStarted(30000));

    TciPeer peer;
    QVERIFY(peer.start());
    // The server starts a little after the settings are read.
    QString client;
    for (int attempt = 0; attempt < 60 && program.state() == QProcess::Running; ++attempt) {
        const QString name = QStringLiteral("a%1").arg(attempt);
        if (peer.open(name, port)) {
            client = name;
            break;
        }
        QTest::qWait(500);
    }
    QVERIFY(!client.isEmpty());
    QVERIFY(peer.waitFor(client, "ready;") >= 0);
    QCOMPARE(peer.received(client).first(), QStringLiteral("protocol:tarv,1.4;"));
    QVERIFY(peer.received(client).contains("modulations_list:am,sam,dsb,lsb,usb,cw,nfm,digl,digu,wfm,drm;"));

    // A VFO and a mode set come back as notifications.
    const int from = peer.received(client).size();
    peer.send(client, "vfo:0,0,7100000;modulation:0,usb");
    QVERIFY(peer.waitFor(client, "vfo:0,0,7100000;", 30000, from) >= 0);
    QVERIFY(peer.waitFor(client, "modulation:0,usb;", 30000, from) >= 0);
    QVERIFY(peer.received(client).indexOf(QRegularExpression("dds:0,.*"), from) >= 0);

    program.kill();
    program.waitForFinished(30000);
}

QTEST_GUILESS_MAIN(TstTciProgram)
#include "tst_tci_program.moc"
