// Pultex2 with the simulated panel in another process, over the socket back
// end that the environment variable selects: listing, open, a setter's
// frame, cued reports, the headphone-overflow restart, unplug and a new
// path; the microphone paced by the panel's own clock, and the tone the
// panel reads in its headphones. The controller against a panel that stops
// taking writes after its open, and against one that never answers its
// list or open request: the PTT release still reaches the CW key service,
// the window is never held long, and the close is bounded.

#include "CwKeyControl.h"
#include "PanelJournal.h"
#include "PanelRecorder.h"
#include "PanelRig.h"
#include "ProgramWatch.h"
#include "Pultex2.h"
#include "Pultex2Control.h"
#include "hid_backend.h"
#include "hidapi_wraper.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The WRITE lines of the simulated panel: time in microseconds and bytes.
struct Written
{
    qint64 timeUs;
    QByteArray bytes;
};

QList<Written> writesIn(const QByteArray& out)
{
    QList<Written> l;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() == 3 && w[0] == "WRITE")
            l << Written{w[1].toLongLong(), QByteArray::fromHex(w[2])};
    }
    return l;
}

// The longest time the event loop of this (the window's) thread went
// without running a 10 ms timer, while it runs.
class StopMeter
{
public:
    StopMeter()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start(10);
    }
    qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// A simulated panel of its own on a socket of its own, selected for the
// time of one test, and the controller's surroundings.
struct OwnPanel
{
    QTemporaryDir dir;
    QProcess sim;
    ProgramWatch watch;
    PanelJournal journal;
    RecordingBus bus{journal};
    RecordingHub hub{journal};
    PanelBridge bridge;
    QByteArray previous = qgetenv(hid_api::simulation_variable);

    bool start()
    {
        const QString socket = dir.filePath(QStringLiteral("own.sock"));
        watch.watch(sim, QStringLiteral("sim_pultex2"), true);
        sim.start(QStringLiteral(SIM_PULTEX2_PROGRAM), {"--socket", socket, "--path", "sim-pultex2/1"});
        if (!watch.waitForOutput(sim, "READY", helperReadyMs))
            return false;
        ::setenv(hid_api::simulation_variable, socket.toLocal8Bit().constData(), 1);
        hub.m_cwKeyControl = CwKeyControl::instance();
        KeyLog::instance().clear();
        return true;
    }
    void send(const QByteArray& line) { sim.write(line + '\n'); }
    ~OwnPanel()
    {
        ::setenv(hid_api::simulation_variable, previous.constData(), 1);
        if (sim.state() != QProcess::NotRunning) {
            send("quit");
            watch.waitForEnd(QStringLiteral("the own panel's end"), sim, helperReadyMs);
        }
    }
};

} // namespace

class TstPultex2Socket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void panelOverSocket();
    void pacedHeadset();
    void panelStopsTakingWrites();
    void requestNeverAnswered_data();
    void requestNeverAnswered();

private:
    void send(const QByteArray& line) { m_sim.write(line + '\n'); }
    int writeCount() { return writesIn(m_watch.out(m_sim)).size(); }

    QTemporaryDir m_dir;
    QProcess m_sim;
    ProgramWatch m_watch;
};

void TstPultex2Socket::initTestCase()
{
    qRegisterMetaType<Pultex2::Buttons>();
    qRegisterMetaType<Pultex2::Knobs>();
    QVERIFY(m_dir.isValid());
    const QString socket = m_dir.filePath(QStringLiteral("panel.sock"));
    m_watch.watch(m_sim, QStringLiteral("sim_pultex2"), true);
    m_sim.start(QStringLiteral(SIM_PULTEX2_PROGRAM), {"--socket", socket, "--path", "sim-pultex2/1"});
    QVERIFY2(m_watch.waitForOutput(m_sim, "READY", helperReadyMs), m_watch.failure());
    ::setenv(hid_api::simulation_variable, socket.toLocal8Bit().constData(), 1);
}

void TstPultex2Socket::cleanupTestCase()
{
    ::unsetenv(hid_api::simulation_variable);
    if (m_sim.state() != QProcess::NotRunning) {
        send("quit");
        m_watch.waitForEnd(QStringLiteral("the simulated panel's end"), m_sim, helperReadyMs);
    }
}

void TstPultex2Socket::panelOverSocket()
{
    const hid_api::enumerator list(hid_api::pultex2_vendor_id, hid_api::pultex2_product_id);
    QCOMPARE(list.count(), std::size_t(1));
    QCOMPARE(QString::fromStdString(list.path(0).value()), QStringLiteral("sim-pultex2/1"));

    Pultex2 panel;
    PanelRecorder recorder(panel);
    QVERIFY(panel.open(QStringLiteral("sim-pultex2/1")));
    QVERIFY2(m_watch.waitFor(QStringLiteral("the nine writes of the open"), [this] { return writeCount() >= 9; },
                             helperReadyMs),
             m_watch.failure());
    QVERIFY(m_watch.out(m_sim).contains("OPEN sim-pultex2/1"));
    QList<int> ids;
    for (const auto& w : writesIn(m_watch.out(m_sim))) {
        QCOMPARE(w.bytes.size(), 65);
        ids << int(quint8(w.bytes[1]));
    }
    QCOMPARE(ids, (QList<int>{10, 13, 18, 23, 22, 24, 25, 10, 12}));

    panel.setLed(Pultex2::VfoB, true);
    QVERIFY2(m_watch.waitFor(QStringLiteral("the LED frame"), [this] { return writeCount() >= 10; }, helperReadyMs),
             m_watch.failure());
    QCOMPARE(writesIn(m_watch.out(m_sim)).last().bytes.left(4).toHex(), QByteArray("000c0101"));

    send("controls 0x8 0 0 -1 0");
    send("inputs 5");
    QVERIFY2(m_watch.waitFor(QStringLiteral("the cued reports"),
                             [&] { return recorder.lines().size() >= 4; }, helperReadyMs),
             m_watch.failure());
    QCOMPARE(recorder.take(), (QStringList{"knob 2 -1", "button 3 1", "ptt 1", "dashdot 1 0"}));

    const int before = writeCount();
    send("error 0x40");
    QVERIFY2(m_watch.waitFor(QStringLiteral("the restart's writes"), [&] { return writeCount() >= before + 2; },
                             helperReadyMs),
             m_watch.failure());
    const auto writes = writesIn(m_watch.out(m_sim));
    QCOMPARE(writes[before].bytes.left(4).toHex(), QByteArray("000a0100"));
    QCOMPARE(writes[before + 1].bytes.left(4).toHex(), QByteArray("000a0101"));
    // (The pause between the two is measured in process: here the time stamps
    // are those of the simulated panel's reading, which may take both at once.)

    send("unplug");
    QVERIFY2(m_watch.waitFor(QStringLiteral("the loss"), [&] { return recorder.lines().contains("lost"); },
                             helperReadyMs),
             m_watch.failure());
    QCOMPARE(recorder.take(), (QStringList{"ptt 0", "dashdot 0 0", "lost"}));
    QVERIFY(!panel.isOpen());
    QCOMPARE(Pultex2::discover(), 0);

    send("plug sim-pultex2/2");
    QVERIFY2(m_watch.waitForOutput(m_sim, "PLUGGED sim-pultex2/2", helperReadyMs), m_watch.failure());
    QCOMPARE(Pultex2::discover(), 1);
    QVERIFY(!panel.open(QStringLiteral("sim-pultex2/1")));
    QVERIFY(panel.open(QStringLiteral("sim-pultex2/2")));
    QVERIFY2(m_watch.waitForOutput(m_sim, "OPEN sim-pultex2/2", helperReadyMs), m_watch.failure());
    send("controls 0x1 0 0 0 0");
    QVERIFY2(m_watch.waitFor(QStringLiteral("a report after the new open"),
                             [&] { return recorder.lines().contains("button 0 1"); }, helperReadyMs),
             m_watch.failure());
    panel.close();
    QVERIFY(!panel.isOpen());
}

void TstPultex2Socket::pacedHeadset()
{
    send("plug sim-pultex2/3");
    QVERIFY2(m_watch.waitForOutput(m_sim, "PLUGGED sim-pultex2/3", helperReadyMs), m_watch.failure());
    Pultex2 panel;
    // Each microphone block brings 480 samples of a 1000 Hz tone (left) and
    // a 700 Hz tone (right) into the headphone queue just before the panel
    // takes its block from there.
    std::atomic<int> micBlocks{0};
    std::size_t phase = 0;
    std::vector<std::complex<float>> tone(480);
    panel.setCallback([&](gsl::span<std::complex<float>> block) {
        for (auto& s : tone) {
            const double t = double(phase++) / 48000.0;
            s = {float(0.25 * std::sin(2.0 * M_PI * 1000.0 * t)), float(0.25 * std::sin(2.0 * M_PI * 700.0 * t))};
        }
        panel.write(tone);
        micBlocks += block.size() == 480 ? 1 : 0;
    });
    QVERIFY(panel.open(QStringLiteral("sim-pultex2/3")));
    send("mic pace on");
    QVERIFY2(m_watch.waitFor(QStringLiteral("120 paced microphone blocks"), [&] { return micBlocks >= 120; },
                             helperReadyMs),
             m_watch.failure());
    send("mic pace off");
    const int from = m_watch.out(m_sim).size();
    send("phone");
    QVERIFY2(m_watch.waitFor(QStringLiteral("the headphone report"),
                             [&] { return ('\n' + m_watch.out(m_sim).mid(from)).contains("\nPHONE "); }, helperReadyMs),
             m_watch.failure());
    panel.close();
    panel.setCallback({});
    const QByteArray out = '\n' + m_watch.out(m_sim).mid(from);
    const QByteArray line = out.mid(out.indexOf("\nPHONE ") + 1).split('\n').first();
    const QList<QByteArray> w = line.split(' ');
    QCOMPARE(w.size(), 7);
    QVERIFY2(w[1].toInt() >= 100, line.constData());
    // The last second: the two tones, no silent block.
    QVERIFY2(std::abs(w[4].toDouble() - 1000.0) <= 0.5, line.constData());
    QVERIFY2(std::abs(w[5].toDouble() - 700.0) <= 0.5, line.constData());
    QCOMPARE(w[6], QByteArray("0"));
}

// The panel reads nothing more after its open while the transmitter goes
// on and off and the microphone streams: the controller's writes pile up
// where the window does not wait for them, the link thread keeps reading,
// and the PTT's release reaches the key service within a second.
void TstPultex2Socket::panelStopsTakingWrites()
{
    OwnPanel own;
    QVERIFY2(own.start(), own.watch.failure());
    auto control = std::make_unique<Pultex2Control>(&own.hub, own.bridge, own.bus.bus);
    control->setReceivers(2);
    control->findChild<QCheckBox*>(QStringLiteral("chbEnable"))->setChecked(true);
    QVERIFY2(own.watch.waitFor(QStringLiteral("the open"), [&] { return control->panel().isOpen(); }, helperReadyMs),
             own.watch.failure());
    own.send("inputs 4");
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 1"), helperReadyMs));
    own.send("stall");
    QVERIFY2(own.watch.waitForOutput(own.sim, "STALLED", helperReadyMs), own.watch.failure());

    StopMeter meter;
    // 400 transmit changes, each an LED and a monitor write, and as many
    // microphone blocks, each a headphone write: far more than the socket
    // holds.
    own.send("mic send 400");
    int changes = 0;
    QTimer toggler;
    QObject::connect(&toggler, &QTimer::timeout, [&] {
        if (changes < 400)
            own.hub.setMox(0, ++changes % 2 == 1);
    });
    toggler.start(2);
    QVERIFY2(own.watch.waitFor(QStringLiteral("the transmit changes"), [&] { return changes >= 400; }, helperReadyMs),
             own.watch.failure());
    toggler.stop();
    QElapsedTimer released;
    released.start();
    own.send("inputs 0");
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 0"), helperReadyMs));
    const qint64 offMs = released.elapsed();
    QVERIFY2(offMs < 1000, qPrintable(QStringLiteral("the release took %1 ms").arg(offMs)));
    const qint64 stopMs = meter.longestMs();
    QVERIFY2(stopMs < 1000, qPrintable(QStringLiteral("the window stopped %1 ms").arg(stopMs)));

    QElapsedTimer closing;
    closing.start();
    control.reset();
    const qint64 closeMs = closing.elapsed();
    qInfo("release to the key service %lld ms, longest window stop %lld ms, close %lld ms", offMs, stopMs, closeMs);
    QVERIFY2(closeMs < 5000, qPrintable(QStringLiteral("the close took %1 ms").arg(closeMs)));
    QCOMPARE(KeyLog::instance().lines().count(QStringLiteral("trx 0 1 1")), 1);
}

// A panel that never answers its list (or its open) request: the search
// holds the window for no time, and the close does not wait for it.
void TstPultex2Socket::requestNeverAnswered_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("list") << QByteArray("list");
    QTest::newRow("open") << QByteArray("open");
}

void TstPultex2Socket::requestNeverAnswered()
{
    QFETCH(QByteArray, request);
    OwnPanel own;
    QVERIFY2(own.start(), own.watch.failure());
    own.send("hang " + request);
    QVERIFY2(own.watch.waitForOutput(own.sim, "HUNG " + request, helperReadyMs), own.watch.failure());
    StopMeter meter;
    QElapsedTimer made;
    made.start();
    auto control = std::make_unique<Pultex2Control>(&own.hub, own.bridge, own.bus.bus);
    control->findChild<QCheckBox*>(QStringLiteral("chbEnable"))->setChecked(true);
    control->show();
    QVERIFY(QTest::qWaitForWindowExposed(control.get(), helperReadyMs));
    const qint64 shownMs = made.elapsed();
    // Some looks for the panel, each of which waits in vain.
    QTest::qWait(3000);
    QVERIFY(!control->panel().isOpen());
    const qint64 stopMs = meter.longestMs();
    // Bounds that catch the old 10 s waits, with room for a loaded machine.
    QVERIFY2(stopMs < 3000, qPrintable(QStringLiteral("the window stopped %1 ms").arg(stopMs)));
    QVERIFY2(shownMs < 8000, qPrintable(QStringLiteral("the window came after %1 ms").arg(shownMs)));
    QElapsedTimer closing;
    closing.start();
    control.reset();
    qInfo("window shown after %lld ms, longest stop %lld ms, close %lld ms", shownMs, stopMs, closing.elapsed());
    QVERIFY2(closing.elapsed() < 5000, qPrintable(QStringLiteral("the close took %1 ms").arg(closing.elapsed())));
}

QTEST_MAIN(TstPultex2Socket)
#include "tst_pultex2_socket.moc"
