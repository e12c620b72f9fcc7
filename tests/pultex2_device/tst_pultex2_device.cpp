// Pultex2 against the simulated panel in this process: every write as the
// panel gets it, the reports it decodes into signals, the panel's error
// reports, and what happens when the panel is closed, unplugged and plugged
// in again.

#include "PanelRecorder.h"
#include "Pultex2.h"
#include "SimPultex2.h"
#include "hid_backend.h"

#include <QTest>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <map>

namespace {

// Long enough for the sanitized build on a loaded machine.
constexpr int waitMs = 60000;

// A 65-byte write: the given bytes, then zeros.
QByteArray frame(const char* hex)
{
    QByteArray b = QByteArray::fromHex(hex);
    b.append(QByteArray(65 - b.size(), '\0'));
    return b;
}

// The command id is byte 1, after the leading zero byte. The cast through quint8 keeps an id of
// 128 or more from coming out negative where char is signed.
QList<int> ids(const std::vector<SimPultex2::Write>& writes)
{
    QList<int> l;
    for (const auto& w : writes)
        l << int(quint8(w.bytes.at(1)));
    return l;
}

using Action = std::function<void(Pultex2&)>;

// The data rows carry only a name, and frames() looks up the call here. at() throws for an unknown
// name, so the row's text and the key have to match exactly. The map is built once, on first use.
const std::map<QString, Action>& actions()
{
    static const std::map<QString, Action> a = {
        {"led VfoB", [](Pultex2& p) { p.setLed(Pultex2::VfoB, true); }},
        {"led VfoB, Encoder", [](Pultex2& p) { p.setLed(Pultex2::VfoB, true); p.setLed(Pultex2::Encoder, true); }},
        {"led VfoB on, off", [](Pultex2& p) { p.setLed(Pultex2::VfoB, true); p.setLed(Pultex2::VfoB, false); }},
        {"cw defaults", [](Pultex2& p) { p.setCwCoreParams(Pultex2::CwCoreParams()); }},
        {"cw reversed, 25 wpm",
         [](Pultex2& p) {
             // Fields not set here keep their defaults, so the record differs from "cw defaults"
             // in four places: speed 30 (1e) becomes 25 (19), pitch 700 (bc02) becomes 600 (5802),
             // timing 20 (14) becomes 0 and reverse 0 becomes 1.
             Pultex2::CwCoreParams c;
             c.speed = 25;
             c.timing = 0;
             c.reverse = 1;
             c.pitch = 600;
             p.setCwCoreParams(c);
         }},
        {"lowpass 3000.5", [](Pultex2& p) { p.setLowpassFrequency(3000.5); }},
        {"lowpass enable", [](Pultex2& p) { p.setLowpassEnable(true); }},
        {"noise gate threshold", [](Pultex2& p) { p.setNoiseGateThreshold(-30.5); }},
        {"noise gate enable", [](Pultex2& p) { p.setNoiseGateEnable(true); }},
        {"compressor ratio", [](Pultex2& p) { p.setCompressorRatio(4.0); }},
        {"compressor threshold", [](Pultex2& p) { p.setCompressorThreshold(-20.0); }},
        {"compressor enable", [](Pultex2& p) { p.setCompressorEnable(true); }},
        {"agc gain", [](Pultex2& p) { p.setAgcGain(6.5); }},
        {"agc enable", [](Pultex2& p) { p.setAgcEnable(true); }},
        {"monitor on", [](Pultex2& p) { p.setMonEnable(true); }},
        {"monitor volume", [](Pultex2& p) { p.setMonVolume(200); }},
    };
    return a;
}

} // namespace

class TstPultex2Device : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void frames_data();
    void frames();
    void openOrder();
    void closedSettersAtNextOpen();
    void secondOpen();
    void closeDarkensAndStops();

    void knobOrder();
    void buttonBits();
    void reportsIgnored_data();
    void reportsIgnored();
    void pttBeforeDashDot();
    void dashDotTogether();
    void heldAtOpen();

    void errorLogged();
    void dacOverflowRestarts();

    void unplugReleasesInputs();
    void closeReleasesInputs();
    void replugUnderNewPath();

private:
    std::shared_ptr<SimPultex2> m_sim;
    std::unique_ptr<Pultex2> m_panel;
    std::unique_ptr<PanelRecorder> m_signals;
    // Opens the panel and forgets the writes of the open.
    void openFresh();
    // Every report cued so far has been decoded.
    void settle() { QVERIFY(m_sim->waitIdle(waitMs)); }
};

void TstPultex2Device::initTestCase()
{
    qRegisterMetaType<Pultex2::Buttons>();
    qRegisterMetaType<Pultex2::Knobs>();
}

// Runs before each test function and each data row, so cached values, held inputs and recorded
// writes do not carry over from one to the next.
void TstPultex2Device::init()
{
    m_sim = std::make_shared<SimPultex2>("sim-pultex2/1");
    hid_api::set_backend(m_sim);
    m_panel = std::make_unique<Pultex2>();
    m_signals = std::make_unique<PanelRecorder>(*m_panel);
}

void TstPultex2Device::cleanup()
{
    // The panel goes first, while the recorder can still take its last signals and the simulator
    // its last writes. Only then is the global backend cleared.
    m_panel.reset();
    m_signals.reset();
    hid_api::set_backend(nullptr);
    m_sim.reset();
}

void TstPultex2Device::openFresh()
{
    // Drops what an earlier close has written, as in heldAtOpen(), which would otherwise be
    // counted with the nine writes of the open. The panel must be closed beforehand, since open()
    // refuses a panel that is already open.
    m_sim->clearWrites();
    QVERIFY(m_panel->open(QString::fromStdString(m_sim->path())));
    QCOMPARE(m_sim->writeCount(), std::size_t(9));
    m_sim->clearWrites();
}

void TstPultex2Device::frames_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<int>("count");
    // A frame is a zero byte, the command id, the payload length and the payload, so 000c0101 is
    // id 12 with one byte, the LED mask. Each setLed() sends the whole mask: VfoB alone is 01, and
    // with Encoder it becomes 11.
    QTest::newRow("led VfoB") << "led VfoB" << frame("000c0101") << 1;
    QTest::newRow("led VfoB, Encoder") << "led VfoB, Encoder" << frame("000c0111") << 2;
    QTest::newRow("led VfoB on, off") << "led VfoB on, off" << frame("000c0100") << 2;
    QTest::newRow("cw defaults") << "cw defaults" << frame("0012101e5064002c0164000700bc0214000000") << 1;
    QTest::newRow("cw reversed") << "cw reversed, 25 wpm" << frame("001210195064002c0164000700580200000100") << 1;
    // Fractional values travel as 32-bit floats, low byte first: 3000.5 is 453b8800 and goes out
    // as 00883b45. Changing one value sends the whole record, with the other fields at their
    // defaults.
    QTest::newRow("lowpass 3000.5") << "lowpass 3000.5" << frame("00171000883b45cdcc4c3f000000000000000000") << 1;
    QTest::newRow("lowpass enable") << "lowpass enable" << frame("00171000803b45cdcc4c3f000000000100000000") << 1;
    // The threshold is the fourth float of this 20-byte payload, -30.5 or c1f40000, and the enable
    // flag is the byte after it. The next row shows the default threshold, -42.0 or c2280000.
    QTest::newRow("noise gate threshold")
        << "noise gate threshold" << frame("0016140000f0410000a040000040400000f4c100000000") << 1;
    QTest::newRow("noise gate enable")
        << "noise gate enable" << frame("0016140000f0410000a04000004040000028c201000000") << 1;
    QTest::newRow("compressor ratio")
        << "compressor ratio" << frame("001814cdcccc3d0000184200008040000040c100000000") << 1;
    QTest::newRow("compressor threshold")
        << "compressor threshold" << frame("001814cdcccc3d00001842000020400000a0c100000000") << 1;
    QTest::newRow("compressor enable")
        << "compressor enable" << frame("001814cdcccc3d0000184200002040000040c101000000") << 1;
    // The gain is the sixth float of this 28-byte payload, 6.5 or 40d00000, and the enable flag
    // follows it.
    QTest::newRow("agc gain")
        << "agc gain" << frame("00191c9a99993e000048420000803f000040c00000a0c10000d04000000000") << 1;
    QTest::newRow("agc enable")
        << "agc enable" << frame("00191c9a99993e000048420000803f000040c00000a0c10000000001000000") << 1;
    QTest::newRow("monitor on") << "monitor on" << frame("00140101") << 1;
    QTest::newRow("monitor volume") << "monitor volume" << frame("001501c8") << 1;
}

void TstPultex2Device::frames()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, last);
    QFETCH(int, count);
    openFresh();
    // The writes are read straight after the call, without waiting, so a setter must have sent its
    // frame by the time it returns.
    actions().at(action)(*m_panel);
    const auto writes = m_sim->writes();
    QCOMPARE(int(writes.size()), count);
    for (const auto& w : writes)
        QCOMPARE(w.bytes.size(), 65);
    QCOMPARE(writes.back().bytes.toHex(), last.toHex());
}

void TstPultex2Device::openOrder()
{
    QVERIFY(m_panel->open(QStringLiteral("sim-pultex2/1")));
    QVERIFY(m_panel->isOpen());
    const auto writes = m_sim->writes();
    // Streaming is switched off first (10 with 00) and on again (10 with 01) only after the
    // parameter records have gone out. The dark LED mask comes last. Id 23 goes before 22, so the
    // order is not numeric.
    QCOMPARE(ids(writes), (QList<int>{10, 13, 18, 23, 22, 24, 25, 10, 12}));
    for (const auto& w : writes)
        QCOMPARE(w.bytes.size(), 65);
    QCOMPARE(writes[0].bytes.left(4).toHex(), QByteArray("000a0100"));
    QCOMPARE(writes[1].bytes.left(11).toHex(), QByteArray("000d0800fa0000a0000000"));
    QCOMPARE(writes[2].bytes.toHex(), frame("0012101e5064002c0164000700bc0214000000").toHex());
    QCOMPARE(writes[3].bytes.toHex(), frame("00171000803b45cdcc4c3f000000000000000000").toHex());
    QCOMPARE(writes[4].bytes.toHex(), frame("0016140000f0410000a04000004040000028c200000000").toHex());
    QCOMPARE(writes[5].bytes.toHex(), frame("001814cdcccc3d0000184200002040000040c100000000").toHex());
    QCOMPARE(writes[6].bytes.toHex(),
             frame("00191c9a99993e000048420000803f000040c00000a0c10000000000000000").toHex());
    QCOMPARE(writes[7].bytes.left(4).toHex(), QByteArray("000a0101"));
    QCOMPARE(writes[8].bytes.left(4).toHex(), QByteArray("000c0100"));
}

void TstPultex2Device::closedSettersAtNextOpen()
{
    // Setters on a closed panel only store their values. The open then sends its usual nine
    // writes, each record once with its changes merged, not one write for each setter called.
    m_panel->setLowpassFrequency(2400.0);
    m_panel->setLowpassEnable(true);
    m_panel->setNoiseGateThreshold(-30.5);
    m_panel->setNoiseGateEnable(true);
    m_panel->setCompressorRatio(4.0);
    m_panel->setCompressorThreshold(-20.0);
    m_panel->setCompressorEnable(true);
    m_panel->setAgcGain(6.5);
    m_panel->setAgcEnable(true);
    Pultex2::CwCoreParams cw;
    cw.speed = 25;
    m_panel->setCwCoreParams(cw);
    m_panel->setLed(Pultex2::Backlight, true);
    m_panel->setMonEnable(true);
    m_panel->setMonVolume(90);
    // Closed: nothing reaches the panel.
    QCOMPARE(m_sim->writeCount(), std::size_t(0));
    QVERIFY(m_panel->open(QStringLiteral("sim-pultex2/1")));
    const auto writes = m_sim->writes();
    QCOMPARE(ids(writes), (QList<int>{10, 13, 18, 23, 22, 24, 25, 10, 12}));
    QCOMPARE(writes[2].bytes.mid(3, 1).toHex(), QByteArray("19"));
    // 2400.0 = 0x45160000
    QCOMPARE(writes[3].bytes.mid(3, 16).toHex(), QByteArray("00001645cdcc4c3f0000000001000000"));
    // Bytes 15 to 18 hold the threshold and byte 19 the enable flag, so two setters show up in one
    // record.
    QCOMPARE(writes[4].bytes.mid(15, 5).toHex(), QByteArray("0000f4c101"));
    QCOMPARE(writes[5].bytes.mid(11, 9).toHex(), QByteArray("000080400000a0c101"));
    QCOMPARE(writes[6].bytes.mid(23, 5).toHex(), QByteArray("0000d04001"));
    // The LED mask goes out dark, the monitor not at all.
    QCOMPARE(writes[8].bytes.left(4).toHex(), QByteArray("000c0100"));
    // The caches survive a close: the next open sends the same records.
    m_panel->close();
    m_sim->clearWrites();
    QVERIFY(m_panel->open(QStringLiteral("sim-pultex2/1")));
    const auto again = m_sim->writes();
    QCOMPARE(again.size(), writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i)
        QCOMPARE(again[i].bytes.toHex(), writes[i].bytes.toHex());
    // The LED mask starts from dark after an open.
    m_panel->setLed(Pultex2::VfoB, true);
    // 01 is VfoB alone. Had the Backlight bit set while closed survived the open, it would be in
    // this mask too.
    QCOMPARE(m_sim->writes().back().bytes.left(4).toHex(), QByteArray("000c0101"));
}

void TstPultex2Device::secondOpen()
{
    openFresh();
    // Opening an open panel is refused without disturbing it: the call returns false, the
    // connection stays and nothing is sent.
    QVERIFY(!m_panel->open(QStringLiteral("sim-pultex2/1")));
    QVERIFY(m_panel->isOpen());
    QCOMPARE(m_sim->writeCount(), std::size_t(0));
    // A failed open of a closed panel sends nothing either.
    m_panel->close();
    m_sim->clearWrites();
    QVERIFY(!m_panel->open(QStringLiteral("sim-pultex2/9")));
    QVERIFY(!m_panel->isOpen());
    QCOMPARE(m_sim->writeCount(), std::size_t(0));
}

void TstPultex2Device::closeDarkensAndStops()
{
    openFresh();
    m_panel->setLed(Pultex2::Transmit, true);
    m_sim->clearWrites();
    m_panel->close();
    QVERIFY(!m_panel->isOpen());
    const auto writes = m_sim->writes();
    // The LEDs go dark before streaming is switched off, which mirrors the end of an open, where
    // streaming comes on before the LED mask is sent.
    QCOMPARE(ids(writes), (QList<int>{12, 10}));
    QCOMPARE(writes[0].bytes.left(4).toHex(), QByteArray("000c0100"));
    QCOMPARE(writes[1].bytes.left(4).toHex(), QByteArray("000a0100"));
    QCOMPARE(m_sim->openCount(), 0);
    // Closed again: nothing.
    m_panel->close();
    QCOMPARE(m_sim->writeCount(), std::size_t(2));
    // The cached mask stayed: a setter while closed changes it further.
    m_panel->setLed(Pultex2::VfoB, true);
    QCOMPARE(m_sim->writeCount(), std::size_t(2));
}

void TstPultex2Device::knobOrder()
{
    openFresh();
    // The button mask comes first, then the turns of knobs 0 to 3. A knob with no turn gives no
    // signal. Signals within a report do not simply follow the knob numbers: the first report
    // gives knob 2 before knob 0, the second gives 1, 2, 3.
    m_sim->sendControls(0, 3, 0, -1, 0);
    m_sim->sendControls(0, 0, 1, 2, -3);
    settle();
    QCOMPARE(m_signals->take(),
             (QStringList{"knob 2 -1", "knob 0 3", "knob 1 1", "knob 2 2", "knob 3 -3"}));
}

void TstPultex2Device::buttonBits()
{
    openFresh();
    // Bit n is button n, and only changes are signalled, in rising bit order. Bit 18 is no button
    // and passes silently. The third report drops bit 3 and sets 0 and 17, which gives 0 pressed,
    // 3 released, 17 pressed. Its repeat gives nothing.
    m_sim->sendControls((1u << 3) | (1u << 18), 0, 0, 0, 0);
    m_sim->sendControls(1u << 3, 0, 0, 0, 0);
    m_sim->sendControls((1u << 0) | (1u << 17), 0, 0, 0, 0);
    m_sim->sendControls((1u << 0) | (1u << 17), 0, 0, 0, 0);
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"button 3 1", "button 0 1", "button 3 0", "button 17 1"}));
}

void TstPultex2Device::reportsIgnored_data()
{
    QTest::addColumn<QByteArray>("report");
    // Each would press button 0 if it were taken as a controls report.
    QTest::newRow("id 19") << QByteArray::fromHex("130c01");
    QTest::newRow("id 16 from the panel") << QByteArray::fromHex("100c01");
    QTest::newRow("id 17 without headset") << QByteArray::fromHex("110c01");
    QTest::newRow("id 99") << QByteArray::fromHex("630c01");
    // A controls report is id 0b with length 0c, which is 12. Lengths 11 and 13 are both dropped,
    // so the length has to match exactly, not just suffice.
    QTest::newRow("controls of 11") << QByteArray::fromHex("0b0b01");
    QTest::newRow("controls of 13") << QByteArray::fromHex("0b0d01");
    QTest::newRow("inputs of 2") << QByteArray::fromHex("0e0204");
    // 40 hex is the error code that restarts the streams, so taking this report would show up as
    // writes.
    QTest::newRow("errors of 3") << QByteArray::fromHex("0f0340");
}

void TstPultex2Device::reportsIgnored()
{
    QFETCH(QByteArray, report);
    openFresh();
    m_sim->sendReport(report);
    // The same mask as a controls report of 12: taken.
    m_sim->sendReport(QByteArray::fromHex("0b0c02"));
    settle();
    // Button 1 alone shows that the report before it left no trace: a mask of 01, if taken, would
    // have added a press and a release of button 0.
    QCOMPARE(m_signals->take(), QStringList{"button 1 1"});
    QCOMPARE(m_sim->writeCount(), std::size_t(0));
}

void TstPultex2Device::pttBeforeDashDot()
{
    openFresh();
    // The arguments are the two dashdot states, then PTT. Both kinds change in the first report
    // and PTT is signalled first. The third report repeats the second and gives nothing.
    m_sim->sendInputs(false, true, true);
    m_sim->sendInputs(false, true, false);
    m_sim->sendInputs(false, true, false);
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"ptt 1", "dashdot 0 1", "ptt 0"}));
}

void TstPultex2Device::dashDotTogether()
{
    openFresh();
    m_sim->sendInputs(true, true, false);
    m_sim->sendInputs(false, false, false);
    m_sim->sendInputs(true, false, false);
    settle();
    // One signal carries both states, so two changes in one report still give a single signal.
    QCOMPARE(m_signals->take(), (QStringList{"dashdot 1 1", "dashdot 0 0", "dashdot 1 0"}));
}

void TstPultex2Device::heldAtOpen()
{
    openFresh();
    m_sim->sendControls(1u << 5, 0, 0, 0, 0);
    m_sim->sendInputs(false, false, true);
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"button 5 1", "ptt 1"}));
    m_panel->close();
    // Closing signals the release of PTT but not of the held button 5.
    QCOMPARE(m_signals->take(), QStringList{"ptt 0"});
    // Still held at the next open: the first reports say pressed again.
    openFresh();
    m_sim->sendControls(1u << 5, 0, 0, 0, 0);
    m_sim->sendInputs(false, false, true);
    settle();
    // The pressed state is forgotten between the two opens. Otherwise the unchanged bit of button
    // 5 would give no signal here.
    QCOMPARE(m_signals->take(), (QStringList{"button 5 1", "ptt 1"}));
}

void TstPultex2Device::errorLogged()
{
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    spdlog::default_logger()->sinks().push_back(sink);
    openFresh();
    // 41 hex is 40 and 01 together: two bits and two texts, but a single log record. Unlike 40
    // alone, this combination restarts nothing.
    m_sim->sendError(0x41);
    settle();
    // The sink comes off before the checks, because a failing QCOMPARE leaves the test at once and
    // would keep it in the logger for the tests that follow.
    spdlog::default_logger()->sinks().pop_back();
    const auto lines = sink->last_raw();
    QCOMPARE(int(lines.size()), 1);
    QCOMPARE(lines[0].level, spdlog::level::info);
    QCOMPARE(QString::fromStdString(std::string(lines[0].payload.data(), lines[0].payload.size())),
             QStringLiteral("status: Opus configuration error;\nDac Barrel overflow;\n"));
    // No restart of the streams.
    QCOMPARE(m_sim->writeCount(), std::size_t(0));
}

void TstPultex2Device::dacOverflowRestarts()
{
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
    spdlog::default_logger()->sinks().push_back(sink);
    openFresh();
    // The pause of 50 ms, never shorter; not much longer in one of three
    // tries (a loaded machine may wake the link thread late).
    double best = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_sim->clearWrites();
        m_sim->sendError(0x40);
        // The restart runs on the link thread, so the test waits for both writes, off and on,
        // before it measures the gap between them.
        QVERIFY(m_sim->waitForWrites(2, waitMs));
        settle();
        const auto writes = m_sim->writes();
        QCOMPARE(int(writes.size()), 2);
        QCOMPARE(writes[0].bytes.left(4).toHex(), QByteArray("000a0100"));
        QCOMPARE(writes[1].bytes.left(4).toHex(), QByteArray("000a0101"));
        const double gapMs = double(writes[1].timeNs - writes[0].timeNs) / 1e6;
        // The lower limit holds for every attempt, while the upper limit of 60 ms has to be met
        // only by the best one. A best of -1 means that nothing has been measured yet.
        QVERIFY2(gapMs >= 50.0, qPrintable(QString::number(gapMs)));
        if (best < 0 || gapMs < best)
            best = gapMs;
        if (best <= 60.0)
            break;
    }
    spdlog::default_logger()->sinks().pop_back();
    qInfo("streaming back on %.2f ms after off", best);
    QVERIFY2(best <= 60.0, qPrintable(QString::number(best)));
    const auto lines = sink->last_raw();
    QVERIFY(!lines.empty());
    QCOMPARE(QString::fromStdString(std::string(lines.back().payload.data(), lines.back().payload.size())),
             QStringLiteral("status: Dac Barrel overflow;\n"));
}

void TstPultex2Device::unplugReleasesInputs()
{
    openFresh();
    m_sim->sendInputs(true, false, true);
    m_sim->sendControls(1u << 2, 0, 0, 0, 0);
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"ptt 1", "dashdot 1 0", "button 2 1"}));
    m_sim->unplug();
    QVERIFY(m_signals->waitFor(QStringLiteral("lost"), waitMs));
    // The loss itself closes the panel: isOpen() is already false before close() is called.
    QVERIFY(!m_panel->isOpen());
    // Released once each, before the loss is reported; nothing on close.
    m_panel->close();
    // PTT and dashdot are released, but the held button 2 gets no release signal, just as on a
    // normal close.
    QCOMPARE(m_signals->take(), (QStringList{"ptt 0", "dashdot 0 0", "lost"}));
    // Setters of a lost panel send nothing and do not hang.
    m_sim->clearWrites();
    m_panel->setAgcGain(3.0);
    QCOMPARE(m_sim->writeCount(), std::size_t(0));
}

void TstPultex2Device::closeReleasesInputs()
{
    openFresh();
    m_sim->sendInputs(false, true, true);
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"ptt 1", "dashdot 0 1"}));
    m_panel->close();
    // Both dashdot states are released in one signal. The second close is silent because nothing
    // is held any more.
    QCOMPARE(m_signals->take(), (QStringList{"ptt 0", "dashdot 0 0"}));
    m_panel->close();
    QCOMPARE(m_signals->take(), QStringList());
}

void TstPultex2Device::replugUnderNewPath()
{
    openFresh();
    m_sim->unplug();
    QVERIFY(m_signals->waitFor(QStringLiteral("lost"), waitMs));
    // discover() returns the number of panels found: 0 while unplugged, 1 once the panel is back.
    QCOMPARE(Pultex2::discover(), 0);
    QVERIFY(!m_panel->open(QStringLiteral("sim-pultex2/1")));
    m_sim->plug("sim-pultex2/2");
    QCOMPARE(Pultex2::discover(), 1);
    // The old path stays invalid after the panel returns, so the caller has to open the new one.
    // The same Pultex2 object can do so after a loss without a close() in between.
    QVERIFY(!m_panel->open(QStringLiteral("sim-pultex2/1")));
    m_sim->clearWrites();
    QVERIFY(m_panel->open(QStringLiteral("sim-pultex2/2")));
    QCOMPARE(ids(m_sim->writes()), (QList<int>{10, 13, 18, 23, 22, 24, 25, 10, 12}));
    // Discards the signals of the loss, so that the last check sees only the button pressed after
    // the new open.
    m_signals->take();
    m_sim->sendControls(1u << 4, 0, 0, 0, 0);
    settle();
    QCOMPARE(m_signals->take(), QStringList{"button 4 1"});
}

QTEST_MAIN(TstPultex2Device)
#include "tst_pultex2_device.moc"
