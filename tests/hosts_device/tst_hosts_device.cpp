/*
 * Drives a DeviceControl over a command bus and checks which calls reach the devices it loads, in
 * which order, and what comes back to the bus. The plug-ins write each call they report, with
 * their tag in front, to one log kept on the application object. A test usually empties that log,
 * acts through the bus, the chooser or the control itself, and compares what was logged since. In
 * the other direction it emits a device's signals and watches the bus with signal spies. Because
 * the log is shared and reading it empties it, the place of every read decides what the next
 * comparison sees.
 */
#include "CwKeyControl.h"
#include "DeviceAbstract.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "ManagerLoader.h"
#include "SkimmerControl.h"
#include "tarvCommand.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Reading also clears, so two reads in a row give the calls and then an empty list. A test calls
// it once to discard earlier entries and again to collect the ones it is about.
QStringList takeLog()
{
    const QStringList log = qApp->property("hostsLog").toStringList();
    qApp->setProperty("hostsLog", QStringList());
    return log;
}

// The entries of one plug-in, without its tag; runs of link notifications
// become one "connect".
QStringList entriesOf(const QStringList& log, const QString& tag)
{
    QStringList out;
    for (const QString& entry : log) {
        // The colon belongs to the match, so a tag that merely begins with the wanted one is not
        // taken for it.
        if (!entry.startsWith(tag + ':'))
            continue;
        QString call = entry.mid(tag.size() + 1);
        if (call.startsWith(QLatin1String("connect:")))
            call = QStringLiteral("connect");
        // Only neighbours merge: "connect", "connect", "name", "connect" becomes "connect",
        // "name", "connect". Entries of other plug-ins were skipped above, so they do not split a
        // run. The number of links is thereby left out of the comparison, but their place among
        // the other calls is kept.
        if (call == QLatin1String("connect") && !out.isEmpty() && out.last() == call)
            continue;
        out << call;
    }
    return out;
}

// The host as the main window has it: its bus joined back to back with a
// bus of the window's side.
struct Host
{
    // The control receives a pointer to the loader. Members are built in order of declaration and
    // destroyed in reverse, so the loader exists before the control and outlives it.
    ManagerLoader loader;
    // Held by pointer so that a test can destroy the control alone, with the loader and the
    // window's bus still there.
    std::unique_ptr<DeviceControl> control{new DeviceControl(false, false, &loader)};
    tarvCommand main{false, false};

    Host()
    {
        // Both ends live on the test's thread, so the signals are delivered as direct calls: when
        // a bus call returns, whatever it passes on at once has already been logged. The
        // comparisons that follow without waiting depend on this.
        QObject::connect(&main, &tarvCommand::sCommand, control.get(), &DeviceControl::setCmd);
        QObject::connect(control.get(), &DeviceControl::cmd, &main, &tarvCommand::setCommand);
    }
    // Index 0 is the device with tag A, index 1 the one with tag B. The index must be valid, since
    // at() does not accept one outside the list.
    DeviceAbstract* device(int i) const { return control->deviceList().at(i); }
    QComboBox* chooser() const
    {
        return control->findChild<QComboBox*>(QStringLiteral("DeviceControl::ComboBoxDevice"));
    }
};

using BusCall = std::function<void(tarvCommand&)>;
using Report = std::function<void(DeviceAbstract&)>;

} // namespace

// Each test builds its own host, so lock, device in use and links start afresh. Only the log
// outlives a test, and init() takes care of that. The table-driven tests pass an index into a list
// of calls inside the test function; table and list must therefore keep the same order.
class tst_hosts_device : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The host of the test before logs its
    // teardown as it goes out of scope, and those entries would otherwise open the next log.
    void init() { takeLog(); }
    void callOrderOfOneStart();
    void loadsInNameOrderAndSkipsForeignPlugins();
    void busCommandReachesTheDevice_data();
    void busCommandReachesTheDevice();
    void directCallIsNotFromTheBus();
    void settersHeldWhileAnOperationWaits_data();
    void settersHeldWhileAnOperationWaits();
    void reportBecomesBusCommand_data();
    void reportBecomesBusCommand();
    void failedPowerStepStops_data();
    void failedPowerStepStops();
    void closeFromDeviceAndFromBus();
    void switchMovesTheLinks();
    void setDeviceOutOfRangeDoesNothing();
    void receiveSpectraShownReachesTheDeviceInUse();
};

// Uses two hosts in turn. The first shows that the skimmer holds the device's own buffers and what
// destruction logs; the second repeats the same steps with nothing read in between, so that its
// log covers everything from loading to close.
void tst_hosts_device::callOrderOfOneStart()
{
    auto host = std::make_unique<Host>();
    SkimmerControl skimmer;
    host->control->setSkimmerControl(&skimmer);
    host->control->setDevice(0);
    host->control->emitInitSignals();
    host->main.open();
    host->main.start();
    host->main.stop();
    host->main.close();
    DeviceAbstract* a = host->device(0);
    QVERIFY(skimmer.bufferIQ(0) && skimmer.bufferIQ(1) && skimmer.bufferIQ(0) != skimmer.bufferIQ(1));
    // Discards the whole start-up. The direct getIqRingBuffer calls below are logged too, hence
    // the second read after them, which leaves only the destruction for the teardown list.
    takeLog();
    QCOMPARE(skimmer.bufferIQ(0), a->getIqRingBuffer(0));
    QCOMPARE(skimmer.bufferIQ(1), a->getIqRingBuffer(1));
    takeLog();
    // Destroys the control by itself, so the list taken next holds what its destructor causes.
    host->control.reset();
    const QStringList teardown = takeLog();
    host.reset();

    // Rebuilt for the start-up part: everything the first device saw.
    Host again;
    // The log is not read from here until close has returned; a read in between would cut off the
    // beginning of the sequence compared below.
    again.control->setSkimmerControl(&skimmer);
    again.control->setDevice(0);
    again.control->emitInitSignals();
    again.main.open();
    again.main.start();
    again.main.stop();
    again.main.close();
    const QStringList log = takeLog();

    const QStringList rings = {"getAvalibleFunctions", "rxMaxChannel", "getAvalibleFunctions",
                               "rxMaxChannel", "getAvalibleFunctions", "rxMaxChannel"};
    // The same three pairs of questions, with a buffer fetched after the first pair (0) and the
    // second (1). The third pair is followed by no fetch.
    const QStringList ringsAsked = {"getAvalibleFunctions", "rxMaxChannel", "getIqRingBuffer(0)",
                                    "getAvalibleFunctions", "rxMaxChannel", "getIqRingBuffer(1)",
                                    "getAvalibleFunctions", "rxMaxChannel"};
    // One exact sequence, built up in blocks: a call added, dropped or moved anywhere in the
    // start-up makes the comparison fail. The last block is the four bus calls. Their start and
    // stop have no "done" entry, which shows up where a test sets the device's wait.
    QStringList expected = {"init(0,0)", "setIqRecorder", "setIqServer", "setAudioServer", "name",
                            "getAvalibleFunctions", "connect"};
    expected << rings << QStringList{"emitAllSignals", "getScRingBuffer", "getLineOutBuffers", "setManager"};
    expected << QStringList{"emitAllSignals", "setManager"} << rings;
    expected << ringsAsked;
    expected << QStringList{"getAvalibleFunctions", "connect"} << ringsAsked
             << QStringList{"emitAllSignals", "getScRingBuffer", "getLineOutBuffers", "setManager"};
    expected << QStringList{"emitAllSignals", "getScRingBuffer", "getLineOutBuffers"};
    expected << QStringList{"open", "start", "stop", "close"};
    QCOMPARE(entriesOf(log, "A"), expected);
    // The second device only gets loaded; the foreign plug-in nothing.
    QCOMPARE(entriesOf(log, "B"),
             QStringList({"init(0,0)", "setIqRecorder", "setIqServer", "setAudioServer", "name"}));
    QVERIFY(entriesOf(log, "S").isEmpty());
    // At destruction every device is deinitialised before any is deleted.
    QCOMPARE(entriesOf(teardown, "A"), QStringList({"deinit", "deleted"}));
    QCOMPARE(entriesOf(teardown, "B"), QStringList({"deinit", "deleted"}));
    // indexOf gives -1 for an entry that is missing, and that would pass as smaller. The two
    // comparisons above have already shown that both entries exist.
    QVERIFY(teardown.indexOf("B:deinit") < teardown.indexOf("A:deleted"));
}

void tst_hosts_device::loadsInNameOrderAndSkipsForeignPlugins()
{
    Host host;
    QCOMPARE(host.control->devices(), QStringList({"Fake A", "Fake B"}));
    QCOMPARE(host.control->currentDevice(), 0);
    QCOMPARE(host.control->currentDeviceName(), QStringLiteral("Fake A"));
    QCOMPARE(host.control->deviceSupport(), host.device(0)->getAvalibleFunctions());
    // The panel plug-in in the device folder answers the id but is no
    // device: it is skipped and takes page number 0. The device whose init
    // failed still has its page.
    auto* stack = host.control->findChild<QStackedWidget*>(QStringLiteral("DeviceControl::StackWidget"));
    // Ends the test here if the lookup by name found nothing; the next lines use the pointer.
    QVERIFY(stack);
    QCOMPARE(stack->count(), 2);
    // Page names and device indices differ by one here: device 0 has page pW1 at stack position 0,
    // device 1 has pW2 at position 1.
    QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("DeviceControl::pW1"));
    QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("DeviceControl::pW2"));
    QCOMPARE(host.device(0)->parent(), host.control.get());
    QCOMPARE(host.control->bus()->objectName(), QStringLiteral("DeviceControlCommand"));
    // The cast gives both sides the same pointer type, which the comparison macro needs.
    QCOMPARE(host.control->bus()->cwKeyControl(), static_cast<CwKeyControlAbstract*>(CwKeyControl::instance()));
}

void tst_hosts_device::busCommandReachesTheDevice_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("call");
    // The expected texts show the conversions on the way. 14074000.9 arrives as 14074000, cut and
    // not rounded. Channel -1 in rxVolume stands for the whole receiver and ends in setMainVolume.
    // The 1 in setMonEnable(1) is the flag: txMon(0, true) gives the same text in the test of held
    // setters.
    const QList<QPair<const char*, QString>> rows = {
        {"rxOscFreq", "setRxFreq(1,7100000.500)"},
        {"rxRit negative", "setRit(0,0,-50.000)"},
        {"txOscFreq fraction dropped", "setTxFreq(0,14074000)"},
        {"rxVolume of the whole receiver", "setMainVolume(-20)"},
        {"rxVolume of a channel", "setVolume(0,1,-20)"},
        {"scSampleRate", "setScSampleRate(96000.0)"},
        {"txDrive", "setDrive(0,42)"},
        {"txMon drops the channel", "setMonEnable(1)"},
        {"trxMode", "setTrxMode(0,3,1)"},
        {"rxEqualizer gains", "setEqualizerGains(0,1/-2/3)"},
        {"ctcssEnable", "setEnableCTCSS(1,1)"},
        {"txComp", "setCompressorEnable(0,1)"},
    };
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows[i].first) << i << rows[i].second;
}

void tst_hosts_device::busCommandReachesTheDevice()
{
    // Entry i belongs to row i of the table above; a new case has to go into both lists at the
    // same position.
    static const QList<BusCall> calls = {
        [](tarvCommand& b) { b.rxOscFreq(1, 7100000.5); },
        [](tarvCommand& b) { b.rxRit(0, 0, -50); },
        [](tarvCommand& b) { b.txOscFreq(0, 14074000.9); },
        [](tarvCommand& b) { b.rxVolume(0, -1, -20); },
        [](tarvCommand& b) { b.rxVolume(0, 1, -20); },
        [](tarvCommand& b) { b.scSampleRate(96000.0); },
        [](tarvCommand& b) { b.txDrive(0, 42); },
        [](tarvCommand& b) { b.txMon(1, true); },
        [](tarvCommand& b) { b.trxMode(0, 3, true); },
        [](tarvCommand& b) { b.rxEqualizer(0, QList<int>{1, -2, 3}); },
        [](tarvCommand& b) { b.ctcssEnable(1, true); },
        [](tarvCommand& b) { b.txComp(0, true); },
    };
    QFETCH(int, row);
    QFETCH(QString, call);
    Host host;
    // The chooser is locked while powered; commands reach the device all the same.
    host.control->setLock(true);
    QSignalSpy back(host.control.get(), &DeviceControl::cmd);
    takeLog();
    calls.at(row)(host.main);
    // Compares the complete log, so the call must have come exactly once and the second device
    // must have received nothing.
    QCOMPARE(takeLog(), QStringList{QStringLiteral("A:") + call});
    // A command that came in from the bus is not sent out again. With the two buses joined back to
    // back, an echo would return to its sender.
    QCOMPARE(back.count(), 0);
}

void tst_hosts_device::directCallIsNotFromTheBus()
{
    Host host;
    QSignalSpy back(host.control.get(), &DeviceControl::cmd);
    takeLog();
    // The same kind of setters as the bus reaches, but called from outside it. None of the three
    // arrives at the device, and together they send a single command, so two of them report
    // nothing.
    host.control->setRxFreq(0, 7000000.0);
    host.control->setScSampleRate(48000.0);
    host.control->setDrive(0, 10);
    QVERIFY(takeLog().isEmpty());
    // A two-way slot called by anyone but the bus reports to the bus.
    QCOMPARE(back.count(), 1);
}

void tst_hosts_device::settersHeldWhileAnOperationWaits_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QList<int>>("peer");
    QTest::addColumn<QStringList>("after");
    // Indices into the peer calls of the test below.
    QTest::newRow("last frequency per receiver")
        << false << QList<int>{0, 1, 2}
        << QStringList{"A:setRxFreq(0,2000000.000)", "A:setRxFreq(1,3000000.000)"};
    // The main volume is set to 10, then drive and RIT, then the volume to 20. The repeated setter
    // moves to the end instead of keeping its first place, so the volume comes last.
    QTest::newRow("setters in the order of their last calls")
        << false << QList<int>{3, 4, 5, 6}
        << QStringList{"A:setDrive(0,50)", "A:setRit(0,0,5.000)", "A:setMainVolume(20)"};
    // Channel 1 gets -20, the receiver -30, then channel 1 gets -10. Both kinds arrive through
    // rxVolume, yet the later channel value replaces only the earlier channel value.
    QTest::newRow("channel volume apart from the receiver's")
        << false << QList<int>{7, 8, 9} << QStringList{"A:setMainVolume(-30)", "A:setVolume(0,1,-10)"};
    QTest::newRow("last equalizer gains") << false << QList<int>{10, 11}
                                          << QStringList{"A:setEqualizerGains(0,4/5/6)"};
    // Key down and key up both fall into the wait, and only the last state is delivered: the
    // device never sees the key down.
    QTest::newRow("transmit keyed and released on the window's thread")
        << false << QList<int>{12, 13} << QStringList{"A:setTrxMode(0,3,0)"};
    QTest::newRow("a stop that waits") << true << QList<int>{14, 15} << QStringList{"A:setTxFreq(0,7100000)"};
}

void tst_hosts_device::settersHeldWhileAnOperationWaits()
{
    static const QList<BusCall> peerCalls = {
        [](tarvCommand& b) { b.rxOscFreq(0, 1000000.0); },
        [](tarvCommand& b) { b.rxOscFreq(0, 2000000.0); },
        [](tarvCommand& b) { b.rxOscFreq(1, 3000000.0); },
        [](tarvCommand& b) { b.rxVolume(0, -1, 10); },
        [](tarvCommand& b) { b.txDrive(0, 50); },
        [](tarvCommand& b) { b.rxRit(0, 0, 5); },
        [](tarvCommand& b) { b.rxVolume(0, -1, 20); },
        [](tarvCommand& b) { b.rxVolume(0, 1, -20); },
        [](tarvCommand& b) { b.rxVolume(0, -1, -30); },
        [](tarvCommand& b) { b.rxVolume(0, 1, -10); },
        [](tarvCommand& b) { b.rxEqualizer(0, QList<int>{1, 2, 3}); },
        [](tarvCommand& b) { b.rxEqualizer(0, QList<int>{4, 5, 6}); },
        [](tarvCommand& b) { b.trxMode(0, 3, true); },
        [](tarvCommand& b) { b.trxMode(0, 3, false); },
        [](tarvCommand& b) { b.txOscFreq(0, 7000000.0); },
        [](tarvCommand& b) { b.txOscFreq(0, 7100000.0); },
    };
    QFETCH(bool, stop);
    QFETCH(QList<int>, peer);
    QFETCH(QStringList, after);
    Host host;
    DeviceAbstract* device = host.device(0);
    // Makes the device wait inside start and stop, which then log a second entry, "start done" or
    // "stop done", at the end of the wait.
    device->setProperty("waitMs", 300);
    QStringList during;
    {
        // The braces set how long the operation lasts. The held setters must have been delivered
        // when it is destroyed, so they are read after the closing brace and not before.
        const DeviceControl::Operation operation(host.control.get());
        // A peer's setters come in while the device waits in the operation.
        for (int i : peer)
            QMetaObject::invokeMethod(
                &host.main, [&host, i] { peerCalls.at(i)(host.main); }, Qt::QueuedConnection);
        takeLog();
        // The operation's own setters, before and after the device's call,
        // reach it at once.
        host.main.scSampleRate(96000.0);
        QCOMPARE(takeLog(), QStringList{"A:setScSampleRate(96000.0)"});
        if (stop) {
            host.main.stop();
        } else {
            host.main.open();
            host.main.start();
        }
        // Read before the operation ends. A peer's setter that slipped through would stand between
        // "start" and "start done" and break the comparison below.
        during = takeLog();
        host.main.txMon(0, true);
        QCOMPARE(takeLog(), QStringList{"A:setMonEnable(1)"});
    }
    const QStringList expected = stop ? QStringList{"A:stop", "A:stop done"}
                                      : QStringList{"A:open", "A:start", "A:start done"};
    // Nothing of the peer's reached the device inside its wait ...
    QCOMPARE(during, expected);
    // ... and the last of each setter did once the operation had ended.
    QCOMPARE(takeLog(), after);
    // With no operation left, a setter goes through at once again.
    host.main.rxOscFreq(0, 5000000.0);
    QCOMPARE(takeLog(), QStringList{"A:setRxFreq(0,5000000.000)"});
}

void tst_hosts_device::reportBecomesBusCommand_data()
{
    // Picks the report to emit. The row's name is the device's signal, the signal column the one
    // expected on the bus; the two often differ, as with dBmMeter and sMeterDbm.
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("args");
    QTest::newRow("txDrive") << 0 << QByteArray(SIGNAL(sTxDrive(uint,uint))) << QVariantList{0u, 55u};
    QTest::newRow("dBmMeter") << 1 << QByteArray(SIGNAL(sMeterDbm(uint,uint,double)))
                              << QVariantList{0u, 1u, -73.5};
    QTest::newRow("moxChacked") << 2 << QByteArray(SIGNAL(sMoxChacked(uint,bool))) << QVariantList{1u, true};
    QTest::newRow("sTxComp") << 3 << QByteArray(SIGNAL(sTxComp(uint,bool))) << QVariantList{0u, true};
    QTest::newRow("changedSampleRate") << 4 << QByteArray(SIGNAL(sSampleRate(double))) << QVariantList{192000.0};
    QTest::newRow("sWriteIQ") << 5 << QByteArray(SIGNAL(sIqWriter(bool,int))) << QVariantList{true, 1};
    QTest::newRow("fanEnable") << 6 << QByteArray(SIGNAL(sSensorFan(bool))) << QVariantList{true};
    QTest::newRow("sCwKeyProg") << 7 << QByteArray(SIGNAL(sCwKeyProg(uint,bool))) << QVariantList{0u, true};
}

void tst_hosts_device::reportBecomesBusCommand()
{
    static const QList<Report> reports = {
        [](DeviceAbstract& d) { emit d.txDrive(0, 55); },
        [](DeviceAbstract& d) { emit d.dBmMeter(0, 1, -73.5); },
        [](DeviceAbstract& d) { emit d.moxChacked(1, true); },
        [](DeviceAbstract& d) { emit d.sTxComp(0, true); },
        [](DeviceAbstract& d) { emit d.changedSampleRate(192000.0); },
        [](DeviceAbstract& d) { emit d.sWriteIQ(true, 1); },
        [](DeviceAbstract& d) { emit d.fanEnable(true); },
        [](DeviceAbstract& d) { emit d.sCwKeyProg(0, true); },
    };
    QFETCH(int, row);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, args);
    Host host;
    host.control->setLock(true);
    // The spy sits on the window's bus, so a report has to pass from the device through the
    // control and across the joined buses to be counted.
    QSignalSpy typed(&host.main, signal.constData());
    // A signature that matches no signal leaves the spy invalid. Without this check that would
    // look like a report that got lost.
    QVERIFY(typed.isValid());
    takeLog();
    reports.at(row)(*host.device(0));
    QCOMPARE(typed.count(), 1);
    QCOMPARE(typed.first(), args);
    // A report goes to the bus only; the device is not called back.
    QVERIFY(takeLog().isEmpty());
    // The other device is not linked: its reports reach nobody.
    reports.at(row)(*host.device(1));
    // The count includes the first device's report, so staying at 1 means that the second device
    // added none.
    QCOMPARE(typed.count(), 1);
}

void tst_hosts_device::failedPowerStepStops_data()
{
    // The name of a property on the test device that sets what its open or start returns. Only
    // false leads to a stop: one when either step fails, none when it succeeds.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("viaStart");
    QTest::addColumn<int>("stops");
    QTest::newRow("open fails") << QByteArray("openResult") << false << false << 1;
    QTest::newRow("open succeeds") << QByteArray("openResult") << true << false << 0;
    QTest::newRow("start fails") << QByteArray("startResult") << false << true << 1;
    QTest::newRow("start succeeds") << QByteArray("startResult") << true << true << 0;
}

void tst_hosts_device::failedPowerStepStops()
{
    QFETCH(QByteArray, property);
    QFETCH(bool, result);
    QFETCH(bool, viaStart);
    QFETCH(int, stops);
    Host host;
    host.device(0)->setProperty(property.constData(), result);
    // Locked first, so that a chooser found enabled at the end can only have been released by the
    // failed step.
    host.control->setLock(true);
    QSignalSpy stop(host.control.get(), &DeviceControl::stop);
    if (viaStart)
        host.main.start();
    else
        host.main.open();
    QCOMPARE(stop.count(), stops);
    // first() needs a non-empty list, so the argument is checked only in the rows that expect a
    // stop.
    if (stops)
        QCOMPARE(stop.first().first().toBool(), false);
    // Only a failure releases the chooser.
    QCOMPARE(host.chooser()->isEnabled(), stops > 0);
}

void tst_hosts_device::closeFromDeviceAndFromBus()
{
    Host host;
    QSignalSpy closed(&host.main, SIGNAL(sClose()));
    host.control->setLock(true);
    takeLog();
    // The device closes by itself: the bus hears of it once, the chooser is released, and the
    // device gets no close call in return.
    emit host.device(0)->devClosed();
    QCOMPARE(closed.count(), 1);
    QVERIFY(host.chooser()->isEnabled());
    QVERIFY(takeLog().isEmpty());

    // The first half released the chooser; it is locked again so that the second half tests its
    // own release.
    host.control->setLock(true);
    host.main.close();
    QCOMPARE(takeLog(), QStringList{"A:close"});
    QVERIFY(host.chooser()->isEnabled());
    // Still the one from the device's own report. A close that came from the bus reaches the
    // device but is not announced back.
    QCOMPARE(closed.count(), 1);
}

void tst_hosts_device::switchMovesTheLinks()
{
    Host host;
    DeviceAbstract* a = host.device(0);
    DeviceAbstract* b = host.device(1);
    QList<DeviceFunctionsAbstract*> changed;
    QObject::connect(host.control.get(), &DeviceControl::changedDevice,
                     [&changed](DeviceFunctionsAbstract* f) { changed << f; });
    QSignalSpy spectra(host.control.get(), &DeviceControl::rxSpectrum);
    QSignalSpy meter(&host.main, SIGNAL(sMeterDbm(uint,uint,double)));
    takeLog();
    // Switches the way a user does, through the combo box. The second half of the test switches by
    // setDevice.
    host.chooser()->setCurrentIndex(1);
    const QStringList log = takeLog();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first(), b->getAvalibleFunctions());
    QCOMPARE(log.count("B:emitAllSignals"), 1);
    QCOMPARE(log.count("B:setManager"), 1);
    QVERIFY(log.indexOf("B:getScRingBuffer") < log.indexOf("B:getLineOutBuffers"));
    QVERIFY(entriesOf(log, "A").isEmpty());
    auto* stack = host.control->findChild<QStackedWidget*>(QStringLiteral("DeviceControl::StackWidget"));
    QCOMPARE(stack->currentIndex(), 1);

    // The old device still exists and can emit, but its links are gone: neither the bus nor the
    // control passes anything on. The same two signals from the new device arrive once each.
    emit a->dBmMeter(0, 0, -90.0);
    emit a->rxSpectrum(0);
    QCOMPARE(meter.count(), 0);
    QCOMPARE(spectra.count(), 0);
    emit b->dBmMeter(0, 0, -90.0);
    emit b->rxSpectrum(0);
    QCOMPARE(meter.count(), 1);
    QCOMPARE(spectra.count(), 1);
    takeLog();
    host.main.rxOscFreq(0, 3500000.0);
    QCOMPARE(takeLog(), QStringList{"B:setRxFreq(0,3500000.000)"});

    // A direct switch back runs the switch once.
    changed.clear();
    // setDevice also moves the chooser, and a change of the chooser is itself a way to switch. The
    // count of 1 shows that this does not run the switch a second time.
    host.control->setDevice(0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(takeLog().count("A:emitAllSignals"), 1);
    QCOMPARE(host.chooser()->currentIndex(), 0);
    QCOMPARE(stack->currentIndex(), 0);
}

void tst_hosts_device::setDeviceOutOfRangeDoesNothing()
{
    Host host;
    int changed = 0;
    QObject::connect(host.control.get(), &DeviceControl::changedDevice, [&changed] { ++changed; });
    takeLog();
    host.control->setDevice(5);
    host.control->setDevice(-1);
    // With two devices the valid indices are 0 and 1, so 2 is the first one past the end.
    host.control->setDevice(2);
    QCOMPARE(changed, 0);
    QVERIFY(takeLog().isEmpty());
    QCOMPARE(host.control->currentDevice(), 0);
}

// Whether a receive spectrum can be seen goes to the device in use only; a
// device switched to while none can be seen is told so as it is linked, and
// one switched to while they can be seen is told nothing (devices start with
// their spectra shown).
void tst_hosts_device::receiveSpectraShownReachesTheDeviceInUse()
{
    Host host;
    QVERIFY(host.control->receiveSpectraShown());
    takeLog();
    // The control keeps the state as well as passing it on, which is how it can tell a device that
    // is linked later.
    host.control->setReceiveSpectraShown(false);
    QVERIFY(!host.control->receiveSpectraShown());
    QCOMPARE(takeLog(), QStringList{"A:setReceiveSpectraShown(0)"});

    host.chooser()->setCurrentIndex(1);
    QStringList log = takeLog();
    // Told exactly once during the switch, although nobody called the setter again.
    QCOMPARE(log.count("B:setReceiveSpectraShown(0)"), 1);
    QVERIFY(!log.join(' ').contains("A:setReceiveSpectraShown"));

    host.control->setReceiveSpectraShown(true);
    QCOMPARE(takeLog(), QStringList{"B:setReceiveSpectraShown(1)"});
    host.control->setDevice(0);
    log = takeLog();
    QVERIFY2(!log.join(' ').contains("setReceiveSpectraShown"), qPrintable(log.join(' ')));
}

// Creates a full widget application, needed for the chooser and the page stack. It is also the
// object that carries the log.
QTEST_MAIN(tst_hosts_device)
#include "tst_hosts_device.moc"
