// Pultex against simulated first-generation panels in this process: the
// input reports it decodes into signals, the LED reports it writes, its
// result codes, inputs held through a close, the loss of an unplugged panel,
// two panels that carry the same serial number, and a panel held by one
// Pultex that a second may not open.

#include "Pultex.h"
#include "PultexRecorder.h"
#include "SimPultex.h"

#include <QTest>

#include <chrono>
#include <ctime>
#include <memory>
#include <pthread.h>

namespace {

// Long enough for the sanitized build on a loaded machine.
constexpr int waitMs = 60000;

// Mask of one input in the report's 32-bit word, so bit(3) | bit(19) is 0x80008. n has to stay
// within 0 to 31, as a shift by 32 or more is undefined.
constexpr std::uint32_t bit(int n)
{
    return 1u << n;
}

// Drops the time stamps, so that a whole series of writes can be compared with a list of led()
// reports.
QList<QByteArray> bytesOf(const std::vector<SimPultex::Write>& writes)
{
    QList<QByteArray> l;
    for (const auto& w : writes)
        l << w.bytes;
    return l;
}

// An LED report is two bytes, a zero and then the LED bits: led(0x16) is 00 16. The explicit
// length 1 is needed because QByteArray would otherwise take the zero as the end of the string and
// start out empty.
QByteArray led(unsigned char bits)
{
    return QByteArray("\x00", 1) + char(bits);
}

// CPU time of a thread, in nanoseconds.
std::int64_t threadCpuNs(pthread_t thread)
{
    // The clock id stands for the CPU time of that one thread and not of the process. The thread
    // has to exist still, so unplug() asks before it calls close(). A failure gives -1, which no
    // real CPU time can be.
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return -1;
    timespec t{};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    // Widened before the multiplication: 3 s are already 3000000000 ns, more than 32 bits with a
    // sign can hold.
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and for each row of a _data()
// function, so no test sees the panel or the signals of another. The tests cue reports in the
// simulator, wait with settle() and then compare the recorded lines, which take() hands over and
// removes.
class TstPultexDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listAndVersion();
    void decodeOrder();
    void dialValues_data();
    void dialValues();
    void unusedBitsStoredSilently();
    void shortReportIgnored();
    void dialPush();
    void queuedAcrossThreads();

    void ledsWhileClosed();
    void ledReports();
    void ledOutOfRange();
    void closeDarkensBeforeEnd();

    void openCodes();
    void closeWhenClosed();

    void heldThroughReopen_data();
    void heldThroughReopen();
    void closeReleasesKeying();

    void unplug();

    void twoPanelsAlike_data();
    void twoPanelsAlike();
    void heldPanelNotOpenedTwice();

private:
    // Shared with pultex_hid, which gets the same pointer through setBackend(). A test that
    // replaces it has to set the backend again, as twoPanelsAlike() does.
    std::shared_ptr<SimPultex> m_sim;
    std::unique_ptr<Pultex> m_panel;
    std::unique_ptr<PultexRecorder> m_signals;
    // Lists the panels, opens the first and waits until its thread reads.
    void openFirst();
    // Every report cued so far has been decoded.
    void settle() { QVERIFY(m_sim->waitIdle(waitMs)); }
};

void TstPultexDevice::initTestCase()
{
    // Once for the whole run. listAndVersion() looks the types up by name, and a queued signal can
    // carry only argument types that QMetaType knows.
    Pultex::registerMetaType();
}

void TstPultexDevice::init()
{
    m_sim = std::make_shared<SimPultex>();
    m_sim->addPanel("sim-pultex/1", L"0001", L"Panel one");
    // Set before the Pultex is made, so that it meets only the simulator and no real device.
    pultex_hid::setBackend(m_sim);
    m_panel = std::make_unique<Pultex>();
    m_signals = std::make_unique<PultexRecorder>(*m_panel);
}

void TstPultexDevice::cleanup()
{
    // Many tests end with the panel still open, so its thread may be running here. The panel
    // therefore goes first, while the recorder, the backend and the simulator it uses all exist.
    m_panel.reset();
    m_signals.reset();
    pultex_hid::setBackend(nullptr);
    m_sim.reset();
}

void TstPultexDevice::openFirst()
{
    // On a failure QCOMPARE and QVERIFY return from this helper only. The calling test is marked
    // as failed but runs on.
    m_panel->scan();
    QCOMPARE(m_panel->open(0), Pultex::Done);
    QVERIFY(m_panel->isOpen());
    settle();
}

void TstPultexDevice::listAndVersion()
{
    QCOMPARE(Pultex::version(), QStringLiteral("1.0.0"));
    QCOMPARE(m_panel->devices(), QStringList());
    m_sim->addPanel("sim-pultex/2", L"", L"Panel two");
    m_panel->scan();
    QCOMPARE(m_panel->devices(), (QStringList{"Panel one", "Panel two"}));
    // The simulator counts panels in the order of addPanel(), Pultex by its last scan. Panel one
    // stays number 0 here, while after the next scan number 0 of Pultex is Panel two.
    m_sim->unplug(0);
    QCOMPARE(m_panel->devices(), (QStringList{"Panel one", "Panel two"})); // no scan yet
    m_panel->scan();
    QCOMPARE(m_panel->devices(), QStringList{"Panel two"});
    QVERIFY(QMetaType::type("Pultex::Buttons") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("Pultex::Dials") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("Pultex::DialButtons") != QMetaType::UnknownType);
}

void TstPultexDevice::decodeOrder()
{
    openFirst();
    // After the input bits come the turns of dials 0 to 3, so the 5 belongs to dial 2.
    m_sim->sendInput(0, bit(3) | bit(19), 0, 0, 5);
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"button 3 1", "ptt 1", "dial 2 5"}));
    // Only changes are reported. Against the bits 3 and 19 before, 3 has gone, 8, 14, 20 and 21
    // are new, and 19 is still set, so there is no second "ptt 1". Dial 2 did not turn and stays
    // silent. Keys come first, then the keying inputs, then the dials.
    m_sim->sendInput(0, bit(19) | bit(20) | bit(21) | bit(14) | bit(8), -1, 2, 0, 3);
    settle();
    QCOMPARE(m_signals->take(),
             (QStringList{"button 3 0", "button 8 1", "button 14 1", "dash 1", "dot 1", "dial 0 -1", "dial 1 2", "dial 3 3"}));
    // Presses and releases are not grouped: the signals follow the bit numbers, with 8 and 14
    // released, 15 to 18 pressed and 19 to 21 released. The dial arguments left out stand for no
    // turn.
    m_sim->sendInput(0, bit(15) | bit(16) | bit(17) | bit(18));
    settle();
    QCOMPARE(m_signals->take(),
             (QStringList{"button 8 0", "button 14 0", "dialButton 15 1", "dialButton 16 1", "dialButton 17 1",
                          "dialButton 18 1", "ptt 0", "dash 0", "dot 0"}));
}

void TstPultexDevice::dialValues_data()
{
    QTest::addColumn<int>("dial");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QStringList>("expected");
    // The dial byte is a signed 8-bit step: 0x7F is 127, 0x80 is -128 and 0xFF is -1. Zero means
    // that the dial did not turn and gives no signal.
    QTest::newRow("dial 0, 0x01") << 0 << 0x01 << QStringList{"dial 0 1"};
    QTest::newRow("dial 1, 0xFF") << 1 << 0xFF << QStringList{"dial 1 -1"};
    QTest::newRow("dial 2, 0x80") << 2 << 0x80 << QStringList{"dial 2 -128"};
    QTest::newRow("dial 3, 0x7F") << 3 << 0x7F << QStringList{"dial 3 127"};
    QTest::newRow("dial 3, 0") << 3 << 0x00 << QStringList();
}

void TstPultexDevice::dialValues()
{
    QFETCH(int, dial);
    QFETCH(int, byte);
    QFETCH(QStringList, expected);
    openFirst();
    QByteArray r = SimPultex::inputReport(0);
    // The dials take bytes 13 to 16 of the report, dial 3 the last of them. The raw byte is
    // written here, so the test covers how the sign is decoded.
    r[13 + dial] = char(byte);
    m_sim->sendReport(0, r);
    settle();
    QCOMPARE(m_signals->take(), expected);
}

void TstPultexDevice::unusedBitsStoredSilently()
{
    openFirst();
    // Bits 22 and 23 belong to no signal. In the second report 23 goes and 1 comes, in the third
    // 22 goes, and only the press of button 1 may show.
    m_sim->sendInput(0, bit(22) | bit(23));
    m_sim->sendInput(0, bit(22) | bit(1));
    m_sim->sendInput(0, bit(1));
    settle();
    QCOMPARE(m_signals->take(), QStringList{"button 1 1"});
}

void TstPultexDevice::shortReportIgnored()
{
    openFirst();
    // Dial 3 is in byte 16, so the first 16 bytes lack just that one. The report is dropped as a
    // whole, though its buttons and its first dial are all there.
    m_sim->sendReport(0, SimPultex::inputReport(bit(2) | bit(19), 1).left(16));
    m_sim->sendReport(0, QByteArray());
    settle();
    QCOMPARE(m_signals->take(), QStringList());
    // Not stored either: the same bits in a whole report are news.
    m_sim->sendInput(0, bit(2) | bit(19));
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"button 2 1", "ptt 1"}));
}

void TstPultexDevice::dialPush()
{
    openFirst();
    // Both reports are cued before the wait. A quick press and release has to give two signals and
    // may not collapse into no change.
    m_sim->sendInput(0, bit(15));
    m_sim->sendInput(0, 0);
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"dialButton 15 1", "dialButton 15 0"}));
}

void TstPultexDevice::queuedAcrossThreads()
{
    // The controller takes keys and dials queued on its own thread.
    QList<int> got;
    // The receiver lives on the test's thread while the signals come from the panel's, so the
    // connection turns into a queued one. Declared after the list, it is destroyed first, and no
    // call can reach a list that is gone.
    QObject receiver;
    connect(m_panel.get(), &Pultex::button, &receiver, [&](Pultex::Buttons b, bool on) {
        QCOMPARE(QThread::currentThread(), QCoreApplication::instance()->thread());
        got << int(b) << int(on);
    });
    // Dials are noted as 100 plus their number, which keeps dial 3 (103) apart from button 3.
    connect(m_panel.get(), &Pultex::dial, &receiver, [&](Pultex::Dials d, int v) { got << 100 + int(d) << v; });
    openFirst();
    m_sim->sendInput(0, bit(7), 0, 0, 0, -3);
    settle();
    // settle() only says that the report was decoded. The queued calls run when this thread's
    // event loop does, and QTRY_COMPARE keeps it going while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(got, (QList<int>{7, 1, 103, -3}), waitMs);
}

void TstPultexDevice::ledsWhileClosed()
{
    QCOMPARE(m_panel->setLed(Pultex::Led1, true), Pultex::NotOpen);
    openFirst();
    // The refused change left the LEDs as they were.
    QCOMPARE(m_panel->setLed(Pultex::Led2, true), Pultex::Done);
    QVERIFY(m_sim->waitForWrites(1, waitMs));
    // Led2 is bit 1 (0x02) and Led1 is bit 2 (0x04). Had the refused change been kept, the report
    // would be 0x06.
    QCOMPARE(bytesOf(m_sim->writes()), QList<QByteArray>{led(0x02)});
}

void TstPultexDevice::ledReports()
{
    openFirst();
    QCOMPARE(m_panel->setLed(Pultex::Led1, true), Pultex::Done);
    QVERIFY(m_sim->waitForWrites(1, waitMs));
    QCOMPARE(m_panel->setLed(Pultex::Led2, true), Pultex::Done);
    QCOMPARE(m_panel->setLed(Pultex::Led0, true), Pultex::Done);
    QCOMPARE(m_panel->setLed(Pultex::Led3, true), Pultex::Done);
    QCOMPARE(m_panel->setLed(Pultex::Led4, true), Pultex::Done);
    QCOMPARE(m_panel->setLed(Pultex::Led1, false), Pultex::Done);
    // One report for each change, even for the five made without a wait between them, so no two
    // are merged.
    QVERIFY(m_sim->waitForWrites(6, waitMs));
    const auto writes = m_sim->writes();
    // Each report carries the state of all five LEDs: Led1 gives 0x04, Led2 makes it 0x06, Led0
    // 0x07, Led3 0x0F and Led4 0x1F, and Led1 off leaves 0x1B. The bits do not follow the LED
    // numbers, as Led1 and Led2 are crossed.
    QCOMPARE(bytesOf(writes), (QList<QByteArray>{led(0x04), led(0x06), led(0x07), led(0x0F), led(0x1F), led(0x1B)}));
    for (std::size_t i = 1; i < writes.size(); ++i)
        QVERIFY(writes[i].timeNs >= writes[i - 1].timeNs);
    // Reads go on between the writes.
    m_sim->sendInput(0, bit(0));
    settle();
    QCOMPARE(m_signals->take(), QStringList{"button 0 1"});
}

void TstPultexDevice::ledOutOfRange()
{
    // The LED number, valid from 0 to 4, is checked before the open state. A closed panel
    // therefore answers OutOfRange here and not NotOpen.
    QCOMPARE(m_panel->setLed(Pultex::Leds(5), true), Pultex::OutOfRange);
    openFirst();
    QCOMPARE(m_panel->setLed(Pultex::Leds(5), true), Pultex::OutOfRange);
    QCOMPARE(m_panel->setLed(Pultex::Leds(-1), true), Pultex::OutOfRange);
    settle();
    QCOMPARE(m_panel->close(), Pultex::Done);
    // Only close()'s five reports, all dark.
    QCOMPARE(bytesOf(m_sim->writes()), (QList<QByteArray>{led(0), led(0), led(0), led(0), led(0)}));
}

void TstPultexDevice::closeDarkensBeforeEnd()
{
    openFirst();
    m_panel->setLed(Pultex::Led1, true);
    m_panel->setLed(Pultex::Led2, true);
    m_panel->setLed(Pultex::Led4, true);
    // All three must have arrived before the list is cleared. A late one would otherwise be
    // counted among the reports of close().
    QVERIFY(m_sim->waitForWrites(3, waitMs));
    m_sim->clearWrites();
    QCOMPARE(m_panel->close(), Pultex::Done);
    // Written before the thread ended, in LED order, each with all five bits.
    QVERIFY(m_panel->isFinished());
    QVERIFY(!m_panel->isOpen());
    QCOMPARE(m_sim->openCount(0), 0);
    // Led1, Led2 and Led4 make 0x16. Led0 was dark, so the first report repeats that; Led1 off
    // gives 0x12, Led2 off 0x10, Led3 was dark and changes nothing, and Led4 off ends at 0x00.
    QCOMPARE(bytesOf(m_sim->writes()), (QList<QByteArray>{led(0x16), led(0x12), led(0x10), led(0x10), led(0x00)}));
}

void TstPultexDevice::openCodes()
{
    QCOMPARE(m_panel->open(0), Pultex::OutOfRange); // nothing listed yet
    m_sim->addPanel("sim-pultex/2", L"0002");
    m_sim->setRefuseOpen(1, true);
    m_panel->scan();
    QCOMPARE(m_panel->open(2), Pultex::OutOfRange);
    // A refused open leaves no running thread and does not block a later one, as the open of panel
    // 0 shows.
    QCOMPARE(m_panel->open(1), Pultex::OpenFailed);
    QVERIFY(!m_panel->isOpen());
    QVERIFY(!m_panel->isRunning());
    QCOMPARE(m_panel->open(0), Pultex::Done);
    QCOMPARE(m_panel->open(0), Pultex::AlreadyOpen);
    QCOMPARE(m_panel->open(1), Pultex::AlreadyOpen);
    // The number is checked before the open state, so an unlisted panel is OutOfRange even while
    // another one is open.
    QCOMPARE(m_panel->open(2), Pultex::OutOfRange);
    QCOMPARE(m_sim->openCount(0), 1);
    QCOMPARE(m_sim->openCount(1), 0);
}

void TstPultexDevice::closeWhenClosed()
{
    QCOMPARE(m_panel->close(), Pultex::NotOpenToClose);
    openFirst();
    QCOMPARE(m_panel->close(), Pultex::Done);
    QCOMPARE(m_panel->close(), Pultex::NotOpenToClose);
    // Takes away the dark reports of the first close(), so that the count below covers the new
    // session only. The list from the scan is still valid, and the panel opens again without
    // another.
    m_sim->clearWrites();
    QCOMPARE(m_panel->open(0), Pultex::Done);
    settle();
    m_sim->sendInput(0, bit(4));
    settle();
    // The second close() queued nothing that the new thread would write.
    QCOMPARE(m_sim->writeCount(), std::size_t(0));
    QCOMPARE(m_signals->take(), QStringList{"button 4 1"});
}

void TstPultexDevice::heldThroughReopen_data()
{
    QTest::addColumn<std::uint32_t>("whileClosed");
    QTest::addColumn<QStringList>("first");
    QTest::newRow("still held") << bit(5) << QStringList();
    // The cast is needed: a value streamed into a row must have exactly the type of its column,
    // and a plain 0 is an int.
    QTest::newRow("released meanwhile") << std::uint32_t(0) << QStringList{"button 5 0"};
    QTest::newRow("another pressed") << (bit(5) | bit(9)) << QStringList{"button 9 1"};
}

void TstPultexDevice::heldThroughReopen()
{
    QFETCH(std::uint32_t, whileClosed);
    QFETCH(QStringList, first);
    openFirst();
    m_sim->sendInput(0, bit(5));
    settle();
    QCOMPARE(m_signals->take(), QStringList{"button 5 1"});
    QCOMPARE(m_panel->close(), Pultex::Done);
    // close() does not release a held key. Its state is kept, and the first report after the
    // reopen is compared with it: with bit 5 stored, bits 5 and 9 give only "button 9 1", and no
    // bits give "button 5 0".
    QCOMPARE(m_signals->take(), QStringList());
    QCOMPARE(m_panel->open(0), Pultex::Done);
    settle();
    m_sim->sendInput(0, whileClosed);
    settle();
    QCOMPARE(m_signals->take(), first);
}

void TstPultexDevice::closeReleasesKeying()
{
    openFirst();
    m_sim->sendInput(0, bit(19) | bit(20) | bit(21) | bit(2));
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"button 2 1", "ptt 1", "dash 1", "dot 1"}));
    QCOMPARE(m_panel->close(), Pultex::Done);
    // PTT, dash and dot are let go by close(), so that the transmitter is not left keyed. Button 2
    // gets no release.
    QCOMPARE(m_signals->take(), (QStringList{"ptt 0", "dash 0", "dot 0"}));
    // Forgotten: still held at the next open, they are pressed again; the
    // key was kept.
    QCOMPARE(m_panel->open(0), Pultex::Done);
    settle();
    m_sim->sendInput(0, bit(19) | bit(2));
    settle();
    QCOMPARE(m_signals->take(), QStringList{"ptt 1"});
}

void TstPultexDevice::unplug()
{
    openFirst();
    m_sim->sendInput(0, bit(19) | bit(21) | bit(0));
    settle();
    QCOMPARE(m_signals->take(), (QStringList{"button 0 1", "ptt 1", "dot 1"}));
    m_sim->unplug(0);
    QVERIFY(m_signals->waitFor(QStringLiteral("lost"), waitMs));
    // lines() leaves the log in place where take() would empty it. The same three lines are
    // compared again after close(), which shows that the inputs are not released twice.
    QCOMPARE(m_signals->lines(), (QStringList{"ptt 0", "dot 0", "lost"}));
    // A lost panel still counts as open, with its thread running, until close() is called.
    QVERIFY(m_panel->isOpen());
    QVERIFY(m_panel->lost());
    QVERIFY(m_panel->isRunning());
    // The thread now sleeps until close(): its own CPU clock barely moves
    // (counted from a moment after the loss, once it has settled).
    const pthread_t thread = m_signals->lastThread();
    QThread::msleep(100);
    const auto wall0 = std::chrono::steady_clock::now();
    const std::int64_t cpu0 = threadCpuNs(thread);
    QVERIFY(cpu0 >= 0);
    const int failed0 = m_sim->failedCalls();
    QThread::msleep(1000);
    const std::int64_t cpu1 = threadCpuNs(thread);
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    QVERIFY(cpu1 >= cpu0);
    // Nanoseconds to milliseconds, by the wall time really spent, since msleep() may take longer
    // than asked: 2000000 ns in 1 s are 2 ms per second. A thread that polled without a pause
    // would come near 1000.
    const double msPerS = double(cpu1 - cpu0) / 1e6 / wallS;
    qInfo("panel thread after the loss: %.3f ms CPU per second", msPerS);
    QVERIFY2(msPerS < 5.0, qPrintable(QString::number(msPerS)));
    QCOMPARE(m_sim->failedCalls(), failed0); // and no longer asks the lost panel
    // Neither this change nor the dark reports of close() may be written to a lost panel; the
    // write count below stays at 0.
    m_panel->setLed(Pultex::Led0, true);
    QCOMPARE(m_panel->close(), Pultex::Done);
    QVERIFY(m_panel->isFinished());
    QVERIFY(!m_panel->isOpen());
    QVERIFY(!m_panel->lost());
    QCOMPARE(m_signals->take(), (QStringList{"ptt 0", "dot 0", "lost"})); // released once
    QCOMPARE(m_sim->writeCount(), std::size_t(0));
    // Plugged in again, the panel opens afresh; PTT was forgotten.
    m_sim->plug(0);
    m_panel->scan();
    QCOMPARE(m_panel->open(0), Pultex::Done);
    QVERIFY(!m_panel->lost());
    settle();
    // Button 0 is remembered as held from before the loss and gives no signal. PTT was released
    // then, so it is pressed anew.
    m_sim->sendInput(0, bit(19) | bit(0));
    settle();
    QCOMPARE(m_signals->take(), QStringList{"ptt 1"});
}

void TstPultexDevice::twoPanelsAlike_data()
{
    QTest::addColumn<QString>("serial");
    QTest::newRow("equal serial numbers") << QStringLiteral("A17");
    QTest::newRow("no serial numbers") << QString();
}

void TstPultexDevice::twoPanelsAlike()
{
    QFETCH(QString, serial);
    // Takes the place of the simulator from init(). The member itself is replaced because settle()
    // and cleanup() work on it; m_panel stays closed in this test.
    m_sim = std::make_shared<SimPultex>();
    m_sim->addPanel("sim-pultex/a", serial.toStdWString(), L"Panel");
    m_sim->addPanel("sim-pultex/b", serial.toStdWString(), L"Panel");
    pultex_hid::setBackend(m_sim);
    Pultex first;
    Pultex second;
    PultexRecorder firstSignals(first);
    PultexRecorder secondSignals(second);
    first.scan();
    second.scan();
    // Both objects list the panels in the same order, and only the paths differ. The open counts
    // of one each show that the second open did not land on the first panel again.
    QCOMPARE(first.open(0), Pultex::Done);
    QCOMPARE(second.open(1), Pultex::Done);
    QCOMPARE(m_sim->openCount(0), 1);
    QCOMPARE(m_sim->openCount(1), 1);
    settle();
    m_sim->sendInput(0, bit(1));
    m_sim->sendInput(1, bit(2), 0, 0, 0, 4);
    settle();
    QCOMPARE(firstSignals.take(), QStringList{"button 1 1"});
    QCOMPARE(secondSignals.take(), (QStringList{"button 2 1", "dial 3 4"}));
    QCOMPARE(second.setLed(Pultex::Led3, true), Pultex::Done);
    QVERIFY(m_sim->waitForWrites(1, waitMs));
    QCOMPARE(bytesOf(m_sim->writes(1)), QList<QByteArray>{led(0x08)});
    QCOMPARE(m_sim->writes(0).size(), std::size_t(0));
}


void TstPultexDevice::heldPanelNotOpenedTwice()
{
    // The first listed panel is held by m_panel; a second Pultex may not
    // open it too (it would see every key), but may open the other one.
    m_sim->addPanel("sim-pultex/2", L"0002", L"Panel two");
    openFirst();
    Pultex second;
    PultexRecorder secondSignals(second);
    second.scan();
    QCOMPARE(second.open(0), Pultex::OpenFailed);
    QVERIFY(!second.isOpen());
    // The refused attempt left no second handle on the panel.
    QCOMPARE(m_sim->openCount(0), 1);
    QCOMPARE(second.open(1), Pultex::Done);
    QCOMPARE(second.close(), Pultex::Done);
    // Let go (here: lost and closed), it is free for the next.
    m_sim->unplug(0);
    QVERIFY(m_signals->waitFor(QStringLiteral("lost"), waitMs));
    QCOMPARE(second.open(0), Pultex::OpenFailed);
    // The loss alone does not give the panel up; its holder has to close it.
    QCOMPARE(m_panel->close(), Pultex::Done);
    m_sim->plug(0);
    second.scan();
    QCOMPARE(second.open(0), Pultex::Done);
    // One and not two: the handle of the lost panel was given back by close().
    QCOMPARE(m_sim->openCount(0), 1);
    settle();
    m_sim->sendInput(0, bit(3));
    settle();
    // This is everything the second object has signalled since it was made, so nothing meant for
    // the first holder came its way.
    QCOMPARE(secondSignals.take(), QStringList{"button 3 1"});
}

// Runs on a QCoreApplication, which has an event loop but needs no display. The class is defined
// in this source file, so its moc output is included below.
QTEST_GUILESS_MAIN(TstPultexDevice)
#include "tst_pultex_device.moc"
