#pragma once

// One run of the real program against the simulated radio on its own link,
// with the program's TCI server on a free local port and its CAT port on a
// socat pseudo-terminal pair, the test at the far end (`cat`). A test's own
// bench derives from it and adds its steps. It takes ProgramRun from
// tests/startup, as the tests that start the program do.

#include "ProgramRun.h"
#include "ProgramWatch.h"
#include "RawPtyPeer.h"
#include "SimRadioRun.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>

struct ProgramBench
{
    ProgramBench() = default;
    ProgramBench(const ProgramBench&) = delete;
    ProgramBench& operator=(const ProgramBench&) = delete;
    ~ProgramBench() { stop(); }

    // Ends what the run started: the program killed, the radio and socat
    // asked to end and killed should they not. Again is harmless.
    void stop()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(30000);
        }
        for (QProcess* p : {&sim, &socat}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    bool startRadio() { return SimRadioRun::start(sim, watch); }

    // The program with the radio's and the CAT plug-in, its TCI server and
    // its CAT port on, in `env` and the seams every such run has (a second
    // instance allowed, the end on stdin's end or after 20 minutes unless
    // `env` says otherwise, its messages printed); true once its main window
    // is shown and the test's end of the CAT port is open.
    bool startProgram(QMap<QString, QString> env)
    {
        using namespace ProgramRun;
        if (!box.isValid() || !QDir().mkpath(box.settings()))
            return false;
        catA = box.root() + "/cat-a";
        catB = box.root() + "/cat-b";
        socat.start("socat", {"pty,raw,echo=0,link=" + catA, "pty,raw,echo=0,link=" + catB});
        watch.watch(socat, QStringLiteral("socat"), true);
        if (!watch.waitFor(QStringLiteral("socat's pseudo-terminals"),
                           [&] { return QFile::exists(catA) && QFile::exists(catB); }, helperReadyMs))
            return false;
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        tciPort = probe.serverPort();
        probe.close();
        {
            QSettings s(box.file("options.ini"), QSettings::IniFormat);
            s.setValue("TCI/enable", true);
            s.setValue("TCI/port", tciPort);
            s.setValue("Kalyx2/TS480/Options0/CAT_Name", catA);
            s.setValue("Kalyx2/TS480/Options0/Enable", true);
        }
        if (!app.create(builtProgram(), {QStringLiteral("device/libKalyx2.so"), QStringLiteral("cat/libBREVOv1.so")}))
            return false;
        env.insert("TARVOS2_TEST_SECOND_INSTANCE", "yes");
        env.insert("TARVOS2_TEST_QUIT_ON_EOF", "1");
        // The test ends the program itself.
        if (!env.contains("TARVOS2_TEST_QUIT_AFTER_MS"))
            env.insert("TARVOS2_TEST_QUIT_AFTER_MS", "1200000");
        env.insert("TARVOS2_TEST_MESSAGES", "1");
        env.insert("TARVOS2_CAT_PORTS", catA);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        ProgramRun::start(program, app.program(), box, {}, env);
        watch.watch(program, QStringLiteral("the program"), true);
        return watch.waitForSeam(program, "main window shown", programStartMs) && cat.open(catB);
    }

    // A TCI client on the program's server, what it is sent as text kept in
    // `received`; true once the server said "ready;".
    bool openTci(QWebSocket& socket, QString& received)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [&received](const QString& text) { received += text; });
        const auto answers = [&] {
            if (socket.state() == QAbstractSocket::ConnectedState)
                return received.contains(QLatin1String("ready;"));
            if (socket.state() == QAbstractSocket::UnconnectedState)
                socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(tciPort)));
            return false;
        };
        return watch.waitFor(QStringLiteral("the TCI server's \"ready;\""), answers, programStepMs, 200);
    }

    QProcess sim;
    QProcess socat;
    QProcess program;
    ProgramWatch watch;
    ProgramRun::Sandbox box;
    ProgramRun::AppFolder app;
    QString catA, catB;
    quint16 tciPort = 0;
    RawPtyPeer cat;
};
