#include "NetTestTools.h"
#include "ProgramBench.h"
#include "ProgramRun.h"
#include "TciPeer.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <optional>

using namespace ProgramRun;

namespace {

// A row's wait for an answer or for the radio to follow: generous for the
// sanitized program on a loaded machine, and still short of the step bound
// so that a table run on a faulty program ends.
constexpr int rowMs = 30000;

// The receive frequencies (Hz) the radio was told for receiver 0, in order,
// from its log line `from` on.
QList<qint64> radioFrequencies(const QByteArray& log, int from)
{
    static const QRegularExpression re(
        QStringLiteral("^REQ .* target=1 cmd=0x0*8 .* arg=0 .* freq=([0-9]+)"));
    QList<qint64> found;
    const QList<QByteArray> lines = log.split('\n');
    for (int i = from; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(lines.at(i)));
        if (m.hasMatch())
            found << m.captured(1).toLongLong() / 10;
    }
    return found;
}

int logLines(const QByteArray& log)
{
    return int(log.count('\n'));
}

// The last value NAME was told of an entry ("dds:0", "if:0,0", "vfo:0,0"),
// from message `from` on.
std::optional<qint64> lastTold(const QStringList& received, const QString& entry, int from = 0)
{
    std::optional<qint64> value;
    const QString head = entry + QLatin1Char(',');
    for (int i = from; i < received.size(); ++i) {
        for (const QString& item : received.at(i).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (item.startsWith(head))
                value = item.mid(head.size()).toLongLong();
        }
    }
    return value;
}

// The program with the device plug-in against the simulated radio, its TCI
// server served to the scripted python3-websockets peer: one run for every
// row of the table.
struct Station : ProgramBench
{
    TciPeer peer;
    QString client = QStringLiteral("logger");

    bool up()
    {
        if (!startRadio() || !ProgramBench::startProgram({{"TARVOS2_TEST_POWER_ON_MS", "1000"}}) || !peer.start())
            return false;
        if (!watch.waitFor(QStringLiteral("the TCI server to answer"), [&] { return peer.open(client, tciPort); },
                           programStepMs, 500))
            return false;
        return peer.waitFor(client, "ready;", programStepMs) >= 0
               && watch.waitFor(QStringLiteral("the radio started"),
                                [&] { return peer.received(client).contains(QStringLiteral("start;")); },
                                programStepMs);
    }
    QByteArray radioLog()
    {
        watch.take();
        return watch.out(sim);
    }
    // Sends the queries of DDS, IF A and VFO A and waits for their answers;
    // false when they do not come.
    bool query(qint64& dds, qint64& ifA, qint64& vfoA)
    {
        const int from = peer.received(client).size();
        peer.send(client, QStringLiteral("dds:0;if:0,0;vfo:0,0;"));
        std::optional<qint64> d, i, v;
        const bool answered = watch.waitFor(
            QStringLiteral("the answers to dds, if and vfo"),
            [&] {
                const QStringList got = peer.received(client);
                d = lastTold(got, QStringLiteral("dds:0"), from);
                i = lastTold(got, QStringLiteral("if:0,0"), from);
                v = lastTold(got, QStringLiteral("vfo:0,0"), from);
                return d && i && v;
            },
            rowMs);
        if (!answered)
            return false;
        dds = *d;
        ifA = *i;
        vfoA = *v;
        return true;
    }
};

} // namespace

class TstTciProgram : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void enabledServerServesAClient();
    void requestsAgreeWithTheRadio_data();
    void requestsAgreeWithTheRadio();

private:
    std::unique_ptr<Station> m_station;
};

void TstTciProgram::cleanupTestCase()
{
    m_station.reset();
}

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

// One run of the program against the simulated radio, the rows in turn (a
// row starts where the one before left the radio): each request with edge
// values, in each state, then the program's reports and the radio's log
// must agree, DDS + IF must be the VFO inside the radio's range, and the
// radio must not be tuned anywhere the request did not ask for.
void TstTciProgram::requestsAgreeWithTheRadio_data()
{
    QTest::addColumn<QString>("text");
    // The answers the asker must hear after it, in order (exact).
    QTest::addColumn<QStringList>("answers");
    // DDS and IF A the program then reports, -1 for "whatever the program
    // chose" (the sum is checked still).
    QTest::addColumn<qint64>("dds");
    QTest::addColumn<qint64>("ifA");
    // Whether the radio runs (its receive frequency is then checked).
    QTest::addColumn<bool>("running");

    const qint64 tuned = 7050000;
    QTest::newRow("set-up: 7.05 MHz, IF 0") << "dds:0,7050000;if:0,0,0;" << QStringList{} << tuned << qint64(0)
                                            << true;
    QTest::newRow("set-up: USB") << "modulation:0,usb;" << QStringList{"modulation:0,usb;"} << tuned << qint64(0)
                                 << true;
    QTest::newRow("dds -1, on") << "dds:0,-1;" << QStringList{"dds:0,7050000;"} << tuned << qint64(0) << true;
    QTest::newRow("dds -5000000, on") << "dds:0,-5000000;" << QStringList{"dds:0,7050000;"} << tuned << qint64(0)
                                      << true;
    QTest::newRow("if 30000, on") << "if:0,0,30000;" << QStringList{"if:0,0,19531;"} << tuned << qint64(19531)
                                  << true;
    QTest::newRow("if 2^31, on") << "if:0,0,2147483648;" << QStringList{"if:0,0,19531;"} << tuned << qint64(19531)
                                 << true;
    QTest::newRow("if -30000, on") << "if:0,0,-30000;" << QStringList{"if:0,0,-19531;"} << tuned << qint64(-19531)
                                   << true;
    QTest::newRow("if 0, on") << "if:0,0,0;" << QStringList{"if:0,0,0;"} << tuned << qint64(0) << true;
    QTest::newRow("filter too wide, on") << "rx_filter_band:0,100,30000;" << QStringList{"rx_filter_band:0,100,10000;"}
                                         << tuned << qint64(0) << true;
    QTest::newRow("filter too wide again, on") << "rx_filter_band:0,100,40000;"
                                               << QStringList{"rx_filter_band:0,100,10000;"} << tuned << qint64(0)
                                               << true;
    QTest::newRow("filter of the other sideband, on") << "rx_filter_band:0,-2700,-200;"
                                                      << QStringList{"rx_filter_band:0,200,2700;"} << tuned
                                                      << qint64(0) << true;
    QTest::newRow("trx on RX2 off, on") << "rx_enable:1,false;trx:1,true;" << QStringList{"trx:1,false;"} << tuned
                                        << qint64(0) << true;
    QTest::newRow("tune on RX2 off, on") << "tune:1,true;" << QStringList{"tune:1,false;"} << tuned << qint64(0)
                                         << true;
    QTest::newRow("stop") << "stop;" << QStringList{"stop;"} << tuned << qint64(0) << false;
    QTest::newRow("trx, off") << "trx:0,true;" << QStringList{"trx:0,false;"} << tuned << qint64(0) << false;
    QTest::newRow("tune, off") << "tune:0,true;" << QStringList{"tune:0,false;"} << tuned << qint64(0) << false;
    QTest::newRow("dds -1, off") << "dds:0,-1;" << QStringList{"dds:0,7050000;"} << tuned << qint64(0) << false;
    QTest::newRow("vfo 0 and an IF below it, off") << "vfo:0,0,0;if:0,0,-122625;" << QStringList{} << qint64(-1)
                                                   << qint64(-1) << false;
    QTest::newRow("back to 7.05 MHz, off") << "dds:0,7050000;if:0,0,0;" << QStringList{} << tuned << qint64(0)
                                           << false;
    QTest::newRow("start") << "start;" << QStringList{"start;"} << tuned << qint64(0) << true;
}

void TstTciProgram::requestsAgreeWithTheRadio()
{
    QFETCH(QString, text);
    QFETCH(QStringList, answers);
    QFETCH(qint64, dds);
    QFETCH(qint64, ifA);
    QFETCH(bool, running);
    if (!m_station) {
        // The radio's link is made once, for the whole table.
        QString why;
        if (!nettest::insidePrivateNamespace(&why))
            QSKIP(qPrintable("needs a private network namespace: " + why));
        m_station = std::make_unique<Station>();
        QVERIFY2(m_station->up(), m_station->watch.failure());
    }
    Station& st = *m_station;
    ProgramWatch& watch = st.watch;
    const qint64 low = 0, high = 160000000;

    qint64 ddsBefore = 0, ifBefore = 0, vfoBefore = 0;
    QVERIFY2(st.query(ddsBefore, ifBefore, vfoBefore), watch.failure());
    const int fromLog = logLines(st.radioLog());
    const int from = st.peer.received(st.client).size();
    st.peer.send(st.client, text);
    int at = from;
    for (const QString& answer : answers) {
        at = st.peer.waitFor(st.client, answer, rowMs, at);
        QVERIFY2(at >= 0, watch.describe(QStringLiteral("waited for \"%1\" after \"%2\", in vain; heard: %3")
                                             .arg(answer, text, st.peer.received(st.client).mid(from).join(' '))));
        ++at;
    }
    // What the program reports: DDS + IF is the VFO, inside the range.
    qint64 d = 0, i = 0, v = 0;
    const auto settled = [&] {
        if (!st.query(d, i, v))
            return false;
        return (dds < 0 || d == dds) && (ifA < 0 || i == ifA) && v == d + i;
    };
    QVERIFY2(watch.waitFor(QStringLiteral("the reports of \"%1\"").arg(text), settled, rowMs, 500),
             qPrintable(QStringLiteral("dds %1, if %2, vfo %3 after \"%4\"").arg(d).arg(i).arg(v).arg(text)));
    QVERIFY2(v == d + i && v >= low && v <= high,
             qPrintable(QStringLiteral("dds %1 + if %2 is no vfo %3 of the range").arg(d).arg(i).arg(v)));
    const QStringList heard = st.peer.received(st.client).mid(from);
    for (const QString& line : heard) {
        for (const QString& word : {QStringLiteral("vfo:0,0,"), QStringLiteral("dds:0,")}) {
            if (line.startsWith(word)) {
                const qint64 hz = line.mid(word.size()).chopped(1).toLongLong();
                QVERIFY2(hz >= low && hz <= high, qPrintable(QStringLiteral("told \"%1\"").arg(line)));
            }
        }
        // Where the DDS stays, nothing else moves either (a move to
        // another band brings that band's mode, as the window keeps it).
        QVERIFY2(d != ddsBefore || !line.startsWith(QLatin1String("modulation:"))
                     || text.contains(QLatin1String("modulation:")),
                 qPrintable(QStringLiteral("told \"%1\" after \"%2\"").arg(line, text)));
    }
    if (!running)
        return;
    // The radio receives the DDS reported, and was told no frequency on the
    // way that neither the row nor the one before held.
    QList<qint64> told;
    const bool follows = watch.waitFor(
        QStringLiteral("the radio's receive frequency %1 Hz").arg(d),
        [&] {
            const QList<qint64> all = radioFrequencies(st.radioLog(), 0);
            told = radioFrequencies(st.radioLog(), fromLog);
            return !all.isEmpty() && all.last() == d;
        },
        rowMs, 200);
    QVERIFY2(follows, watch.failure());
    for (const qint64 hz : told)
        QVERIFY2(hz == d || hz == ddsBefore,
                 qPrintable(QStringLiteral("the radio was told %1 Hz after \"%2\" (before %3, now %4)")
                                .arg(hz).arg(text).arg(ddsBefore).arg(d)));
}

NETTEST_GUILESS_MAIN(TstTciProgram)
#include "tst_tci_program.moc"
