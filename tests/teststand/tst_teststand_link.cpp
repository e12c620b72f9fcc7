// The test stand's HID link and the stand object on it, over the scripted
// stand-in of hidapi (ScriptedHid): the stands it lists and opens, the
// reports it writes, the payloads its read thread passes on (full, short,
// none) and its end when the stand is unplugged.

#include "HidControl.h"
#include "ScriptedHid.h"
#include "Stend.h"
#include "StendPrivate.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace {

// Generous: a loaded machine under the sanitizers runs threads late.
constexpr int WaitMs = 20000;

// A whole input read: the report number, then the 18-byte payload.
QByteArray inputRead(quint16 voltage, quint8 extLow, quint8 extHigh)
{
    QByteArray r(19, '\0');
    r[0] = 0x00;
    r[1 + 4] = char(voltage & 0xff);
    r[1 + 5] = char(voltage >> 8);
    r[1 + 16] = char(extLow);
    r[1 + 17] = char(extHigh);
    return r;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

class TstTestStandLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void namesSimplified_data();
    void namesSimplified();
    void secondListOpensTheStandAddedBetween();
    void openOnRunningLinkSwitchesStands();
    void openFailsForUnpluggedStand();
    void writesCarryTheReportNumber();
    void standReportsOverTheLink();
    void generatorFrequencyResendsUnchanged();
    void fullReadIsDecoded();
    void shortReadIsNotDecoded();
    void failingReadEndsTheLoop();
    void closingStopsTheThread();
};

void TstTestStandLink::init()
{
    ScriptedHid::reset();
}

void TstTestStandLink::cleanup()
{
    ScriptedHid::reset();
}

void TstTestStandLink::namesSimplified_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Test Stand" << "Test Stand";
    QTest::newRow("blanks around and doubled") << "  Test   Stand 2 " << "Test Stand 2";
    QTest::newRow("tabs and new lines") << "\tTest\t\nStand\n" << "Test Stand";
    QTest::newRow("empty") << "" << "";
}

void TstTestStandLink::namesSimplified()
{
    QFETCH(QString, product);
    QFETCH(QString, name);
    ScriptedHid::attach(L"S1", product.toStdWString());
    // Another device on the bus is not a stand.
    ScriptedHid::attach(L"P1", L"Panel", 0x1FC9, 0x0003);
    HidControl hid;
    QCOMPARE(hid.devices(), QStringList{name});
}

void TstTestStandLink::secondListOpensTheStandAddedBetween()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    HidControl hid;
    QCOMPARE(hid.devices(), QStringList{"Stand A"});
    ScriptedHid::attach(L"S2", L"Stand B");
    // Not listed yet: the link opens what its last list showed.
    QVERIFY(!hid.hidOpen(true, 1));
    QCOMPARE(hid.devices(), QStringList({"Stand A", "Stand B"}));
    QVERIFY(hid.hidOpen(true, 1));
    QCOMPARE(ScriptedHid::opens(L"S2"), 1);
    QCOMPARE(ScriptedHid::opens(L"S1"), 0);
    QVERIFY(ScriptedHid::blocking(L"S2"));
    // Its reports are the ones passed on.
    QSignalSpy data(&hid, &HidControl::hidData);
    ScriptedHid::queueRead(L"S2", inputRead(0x1234, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(data.count(), 1, WaitMs);
    QVERIFY(hid.hidOpen(false, 1));
}

void TstTestStandLink::openOnRunningLinkSwitchesStands()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    ScriptedHid::attach(L"S2", L"Stand B");
    HidControl hid;
    hid.devices();
    QVERIFY(hid.hidOpen(true, 0));
    QVERIFY(hid.isRunning());
    QVERIFY(ScriptedHid::isOpen(L"S1"));
    QVERIFY(hid.hidOpen(true, 1));
    QVERIFY(!ScriptedHid::isOpen(L"S1"));
    QVERIFY(ScriptedHid::isOpen(L"S2"));
    QVERIFY(hid.isRunning());
    QVERIFY(hid.hidOpen(false, 5));
    QVERIFY(!ScriptedHid::isOpen(L"S2"));
    QVERIFY(!hid.isRunning());
    // Stopped already: nothing more happens.
    QVERIFY(hid.hidOpen(false, 5));
    QCOMPARE(ScriptedHid::opens(L"S2"), 1);
}

void TstTestStandLink::openFailsForUnpluggedStand()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    HidControl hid;
    hid.devices();
    ScriptedHid::unplug(L"S1");
    QVERIFY(!hid.hidOpen(true, 0));
    QVERIFY(!hid.isRunning());
    QCOMPARE(hid.writeBuf({0x01}), -1);
}

void TstTestStandLink::writesCarryTheReportNumber()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    HidControl hid;
    hid.devices();
    QCOMPARE(hid.writeBuf({0x01, 0x02}), -1);
    QVERIFY(ScriptedHid::writes(L"S1").isEmpty());
    QVERIFY(hid.hidOpen(true, 0));
    QCOMPARE(hid.writeBuf({0x01, 0x02}), 0);
    QCOMPARE(ScriptedHid::writes(L"S1").value(0).toHex(), QByteArray("000102"));
    // A stand gone: the write's failure is the result.
    ScriptedHid::unplug(L"S1");
    QVERIFY(hid.writeBuf({0x03}) < 0);
    QCOMPARE(ScriptedHid::writes(L"S1").size(), 1);
}

void TstTestStandLink::standReportsOverTheLink()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    HidControl hid;
    Stend stand(&hid);
    hid.devices();
    // Keys pressed while the link is closed are lost, and kept for later.
    stand.setPTT(true);
    QVERIFY(hid.hidOpen(true, 0));
    QVERIFY(ScriptedHid::writes(L"S1").isEmpty());
    stand.setDOT(true);
    stand.setMH31PTT(true);
    stand.setDASH(true);
    stand.setPTT(false);
    const QList<QByteArray> writes = ScriptedHid::writes(L"S1");
    QCOMPARE(writes.size(), 4);
    QCOMPARE(writes.at(0).toHex(), QByteArray("00050000000000"));
    QCOMPARE(writes.at(1).toHex(), QByteArray("00150000000000"));
    QCOMPARE(writes.at(2).toHex(), QByteArray("00170000000000"));
    QCOMPARE(writes.at(3).toHex(), QByteArray("00130000000000"));
    // The attenuator and the measuring mode are not driven by the stand object.
    stand.setAtt(true);
    stand.setUpitIpitMode(true);
    QCOMPARE(ScriptedHid::writes(L"S1").size(), 4);
}

void TstTestStandLink::generatorFrequencyResendsUnchanged()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    HidControl hid;
    Stend stand(&hid);
    hid.devices();
    QVERIFY(hid.hidOpen(true, 0));
    stand.setPTT(true);
    stand.setDOT(true);
    stand.setGeneratorFreq(7.1e6);
    stand.setGeneratorFreq(-1.0);
    const QList<QByteArray> writes = ScriptedHid::writes(L"S1");
    QCOMPARE(writes.size(), 4);
    QCOMPARE(writes.at(2).toHex(), QByteArray("00050000000000"));
    QCOMPARE(writes.at(3).toHex(), writes.at(1).toHex());
}

void TstTestStandLink::fullReadIsDecoded()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    HidControl hid;
    Stend stand(&hid);
    hid.devices();
    QSignalSpy data(&hid, &HidControl::hidData);
    QVERIFY(hid.hidOpen(true, 0));
    const QByteArray read = inputRead(0x8000, 0x81, 0x02);
    ScriptedHid::queueRead(L"S1", read);
    QTRY_COMPARE_WITH_TIMEOUT(data.count(), 1, WaitMs);
    QCOMPARE(data.at(0).at(0).toByteArray().toHex(), read.mid(1).toHex());
    // Delivered queued to this thread, where the stand decodes it.
    QTRY_VERIFY_WITH_TIMEOUT(stand.extCtrl(0), WaitMs);
    QVERIFY(stand.extCtrl(7));
    QVERIFY(stand.extCtrl(9));
    QVERIFY(!stand.extCtrl(1));
    QVERIFY(!stand.extCtrl(16));
}

void TstTestStandLink::shortReadIsNotDecoded()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    HidControl hid;
    StendPrivate stand(&hid);
    hid.devices();
    QSignalSpy data(&hid, &HidControl::hidData);
    QVERIFY(hid.hidOpen(true, 0));
    ScriptedHid::queueRead(L"S1", inputRead(0x8000, 0x81, 0x02));
    QTRY_COMPARE_WITH_TIMEOUT(data.count(), 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(stand.extCtrl(0), WaitMs);
    const double voltage = stand.Upit();
    QVERIFY(std::abs(voltage - 1.65 * 7.663) < 1e-3);

    // Ten bytes with another voltage: passed on as what was read (nine
    // payload bytes), with no tail of the report before.
    QByteArray shortRead = inputRead(0x4000, 0, 0).left(10);
    ScriptedHid::queueRead(L"S1", shortRead);
    // A read of nothing at all is passed on as nothing.
    ScriptedHid::queueRead(L"S1", QByteArray());
    // A whole report after it shows where the short one stopped.
    ScriptedHid::queueRead(L"S1", inputRead(0x8000, 0x00, 0x00));
    QTRY_COMPARE_WITH_TIMEOUT(data.count(), 3, WaitMs);
    QCOMPARE(data.at(1).at(0).toByteArray().toHex(), shortRead.mid(1).toHex());
    QCOMPARE(data.at(2).at(0).toByteArray().size(), 18);
    // The short one changed nothing; the last whole one did.
    QTRY_VERIFY_WITH_TIMEOUT(!stand.extCtrl(0), WaitMs);
    QCOMPARE(stand.Upit(), voltage);
}

void TstTestStandLink::failingReadEndsTheLoop()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    HidControl hid;
    StendPrivate stand(&hid);
    hid.devices();
    QSignalSpy data(&hid, &HidControl::hidData);
    QVERIFY(hid.hidOpen(true, 0));
    ScriptedHid::queueRead(L"S1", inputRead(0x8000, 0x01, 0x00));
    QTRY_COMPARE_WITH_TIMEOUT(data.count(), 1, WaitMs);

    QElapsedTimer gone;
    gone.start();
    ScriptedHid::unplug(L"S1");
    QVERIFY(hid.wait(WaitMs));
    qInfo("the read thread ended %lld ms after the stand was unplugged", gone.elapsed());
    // One failed read, and no loop around it: nothing passed on, the
    // process idle for the next second.
    const double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpu = processCpuSeconds() - before;
    qInfo("process CPU in the second after: %.2f %%", cpu * 100.0);
    QVERIFY2(cpu < 0.02, qPrintable(QString::number(cpu * 100.0) + " %"));
    QCOMPARE(ScriptedHid::failedReads(L"S1"), 1);
    QCoreApplication::processEvents();
    QCOMPARE(data.count(), 1);
    QVERIFY(stand.extCtrl(0));

    // Plugged in again: listed, opened and read as before.
    ScriptedHid::reset();
    ScriptedHid::attach(L"S1", L"Stand A");
    QCOMPARE(hid.devices(), QStringList{"Stand A"});
    QVERIFY(hid.hidOpen(true, 0));
    QVERIFY(hid.isRunning());
    ScriptedHid::queueRead(L"S1", inputRead(0x8000, 0x00, 0x00));
    QTRY_COMPARE_WITH_TIMEOUT(data.count(), 2, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!stand.extCtrl(0), WaitMs);
}

void TstTestStandLink::closingStopsTheThread()
{
    ScriptedHid::attach(L"S1", L"Stand A");
    {
        HidControl hid;
        hid.devices();
        QVERIFY(hid.hidOpen(true, 0));
        QVERIFY(ScriptedHid::isOpen(L"S1"));
        // Destroyed while open and waiting for a report.
    }
    QVERIFY(!ScriptedHid::isOpen(L"S1"));
}

QTEST_MAIN(TstTestStandLink)
#include "tst_teststand_link.moc"
