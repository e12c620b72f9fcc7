/*
 * Drives the external-control option boxes and checks the 26-byte line table that ExtControl sends
 * for them. Each test row gets a new Manager, Options and ExtControl; changes enter through the
 * check boxes, the Manager or ExtControl's own slots, and the result is read from currentState()
 * and a spy on the extCtrl signal. Bytes 0 to 12 hold the RX rows and bytes 13 to 25 the TX rows,
 * with line n in bit n-1. The spies count emissions as well as content, so where a spy is created
 * relative to the first toggle is part of each test.
 */
#include "Control/ExtControl/ExtControl.h"
#include "Manager.h"
#include "Options/Options.h"

#include <QCheckBox>
#include <QtTest>

#include <memory>

namespace {

// "rx:<row>:<line>" or "tx:<row>:<line>", separated by spaces; "all" ticks
// every box of both grids.
struct Tick
{
    bool tx;
    int row;
    int line;
};

QList<Tick> parseTicks(const QString& text)
{
    QList<Tick> ticks;
    if (text == QLatin1String("all")) {
        // Ticks 2 x 13 x 7 = 182 boxes, including the hidden TX row 12.
        for (int tx = 0; tx < 2; ++tx)
            for (int row = 0; row < 13; ++row)
                for (int line = 1; line <= 7; ++line)
                    ticks << Tick{tx == 1, row, line};
        return ticks;
    }
    for (const QString& t : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = t.split(QLatin1Char(':'));
        // Each item needs all three fields, as at() must stay within the list. Any first field
        // other than "tx" means RX.
        ticks << Tick{f.at(0) == QLatin1String("tx"), f.at(1).toInt(), f.at(2).toInt()};
    }
    return ticks;
}

// "<offset>=<hex byte>" pairs; every other byte is 0. "all=7f" fills the table.
QVector<quint8> parseTable(const QString& text)
{
    QVector<quint8> table(26, 0);
    // Pairs apply from left to right, so an "all" after other pairs would overwrite them. Empty
    // text leaves 26 zeros, which is how rows express "nothing set".
    for (const QString& t : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList f = t.split(QLatin1Char('='));
        const quint8 value = quint8(f.at(1).toUInt(nullptr, 16));
        if (f.at(0) == QLatin1String("all"))
            table.fill(value);
        else
            table[f.at(0).toInt()] = value;
    }
    return table;
}

QVector<quint8> tableOf(const QSignalSpy& spy, int i)
{
    // The table is the signal's first argument; i must be below spy.size().
    return spy.at(i).at(0).value<QVector<quint8>>();
}

} // namespace

class TestKalyx2ExtControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lineTable_data();
    void lineTable();
    void tickReportsLineAndSendsTable_data();
    void tickReportsLineAndSendsTable();
    void masterSwitch();
    void masterSwitchFromManager();
    void managerSetsBoxes_data();
    void managerSetsBoxes();
    void managerRoundTripStops();
    void thermostatLocksLineSeven();
    void generalCoverageTxRowHidden();
    void sameManagerTwiceConnectsOnce();

private:
    // Takes the line from 1 to 7, not the Manager's bit number.
    QCheckBox* box(bool tx, int row, int line) const { return m_options->extCtrlBox(tx, row, line); }

    std::unique_ptr<Manager> m_manager;
    std::unique_ptr<Options> m_options;
    std::unique_ptr<ExtControl> m_ext;
};

void TestKalyx2ExtControl::init()
{
    m_manager = std::make_unique<Manager>();
    m_manager->setBands(13);
    m_manager->setExtCtrlBitCount(7);
    m_options = std::make_unique<Options>();
    // ExtControl is built on the Options object, so Options has to exist first. No Manager is
    // attached here; tests that need one call setManager() themselves.
    m_ext = std::make_unique<ExtControl>(m_options.get());
}

void TestKalyx2ExtControl::cleanup()
{
    // Reverse order of creation, so ExtControl goes while the Options and the Manager it may be
    // attached to still exist. QtTest runs this after a failed test too.
    m_ext.reset();
    m_options.reset();
    m_manager.reset();
}

void TestKalyx2ExtControl::lineTable_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("table");
    QTest::newRow("nothing ticked") << true << "" << "";
    QTest::newRow("160 m line 1 RX") << true << "rx:0:1" << "0=01";
    QTest::newRow("2 m line 7 TX") << true << "tx:11:7" << "24=40";
    QTest::newRow("all lines of 40 m RX") << true << "rx:3:1 rx:3:2 rx:3:3 rx:3:4 rx:3:5 rx:3:6 rx:3:7" << "3=7f";
    QTest::newRow("general coverage RX line 4") << true << "rx:12:4" << "12=08";
    QTest::newRow("RX and TX of one band apart") << true << "rx:5:2 rx:5:3 tx:5:1" << "5=06 18=01";
    QTest::newRow("scattered") << true << "tx:0:7 rx:10:6 rx:1:1 tx:9:2 tx:9:5" << "13=40 10=20 1=01 22=12";
    QTest::newRow("every box: bit 7 never set") << true << "all" << "all=7f";
    QTest::newRow("Enable off: zero whatever is ticked") << false << "rx:0:1 tx:11:7 rx:3:2" << "";
    QTest::newRow("Enable off, every box") << false << "all" << "";
}

void TestKalyx2ExtControl::lineTable()
{
    QFETCH(bool, enable);
    QFETCH(QString, ticks);
    QFETCH(QString, table);
    // Created before the Enable box is set, so switching it on counts as one emission. Setting an
    // unticked box to false toggles nothing, hence the extra 1 below only when enable is true:
    // "all" gives 183 emissions with Enable on and 182 with it off.
    QSignalSpy sent(m_ext.get(), &ExtControl::extCtrl);
    m_options->chbExtCtrlEnable->setChecked(enable);
    for (const Tick& t : parseTicks(ticks))
        box(t.tx, t.row, t.line)->setChecked(true);

    const QVector<quint8> expected = parseTable(table);
    QCOMPARE(m_ext->currentState(), expected);
    // Every toggle sent the table as it then stood; the last one is the whole result.
    QCOMPARE(sent.size(), parseTicks(ticks).size() + (enable ? 1 : 0));
    if (!sent.isEmpty())
        QCOMPARE(tableOf(sent, sent.size() - 1), expected);
    // With Enable off each tick still sends a table, and every one of them must be zero, not just
    // the last.
    if (!enable)
        for (int i = 0; i < sent.size(); ++i)
            QCOMPARE(tableOf(sent, i), QVector<quint8>(26, 0));
}

void TestKalyx2ExtControl::tickReportsLineAndSendsTable_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("tx");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("table");
    QTest::newRow("RX 20 m line 3") << true << false << 5 << 3 << "5=04";
    QTest::newRow("TX 6 m line 1") << true << true << 10 << 1 << "23=01";
    QTest::newRow("RX GEN line 7") << true << false << 12 << 7 << "12=40";
    QTest::newRow("Enable off: reported, zero table") << false << true << 2 << 5 << "";
}

void TestKalyx2ExtControl::tickReportsLineAndSendsTable()
{
    QFETCH(bool, enable);
    QFETCH(bool, tx);
    QFETCH(int, row);
    QFETCH(int, line);
    QFETCH(QString, table);
    m_ext->setManager(m_manager.get());
    // Set before the spy exists, so the counts below cover only the box under test.
    m_options->chbExtCtrlEnable->setChecked(enable);
    QSignalSpy sent(m_ext.get(), &ExtControl::extCtrl);
    // Reads the line back from the Manager, shifting from the box's 1-based line to the 0-based
    // bit.
    auto hub = [&](bool t) { return t ? m_manager->extCtrlTX(uint(row), uint(line - 1))
                                      : m_manager->extCtrlRX(uint(row), uint(line - 1)); };

    box(tx, row, line)->setChecked(true);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(tableOf(sent, 0), parseTable(table));
    QVERIFY(hub(tx));
    QVERIFY(!hub(!tx)); // the other grid's line is untouched

    box(tx, row, line)->setChecked(false);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(tableOf(sent, 1), QVector<quint8>(26, 0));
    QVERIFY(!hub(tx));
}

void TestKalyx2ExtControl::masterSwitch()
{
    m_ext->setManager(m_manager.get());
    // Ticked while Enable is off and before the spy, so the first table recorded is the one that
    // switching on produces from boxes already set.
    box(false, 0, 1)->setChecked(true);
    box(true, 11, 7)->setChecked(true);
    QSignalSpy sent(m_ext.get(), &ExtControl::extCtrl);

    m_options->chbExtCtrlEnable->setChecked(true);
    QCOMPARE(sent.size(), 1); // once, not again when the hub answers
    QCOMPARE(tableOf(sent, 0), parseTable("0=01 24=40"));
    QVERIFY(m_manager->extCtrlEnable());

    m_options->chbExtCtrlEnable->setChecked(false);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(tableOf(sent, 1), QVector<quint8>(26, 0));
    QVERIFY(!m_manager->extCtrlEnable());
}

void TestKalyx2ExtControl::masterSwitchFromManager()
{
    m_ext->setManager(m_manager.get());
    box(false, 4, 2)->setChecked(true);
    QSignalSpy sent(m_ext.get(), &ExtControl::extCtrl);
    // The change travels from the Manager to the check box, and the box's toggle sends the table.
    // A second send on the way back would make the count 2.
    m_manager->setExtCtrlEnable(true);
    QVERIFY(m_options->chbExtCtrlEnable->isChecked());
    QCOMPARE(sent.size(), 1);
    QCOMPARE(tableOf(sent, 0), parseTable("4=02"));
    m_manager->setExtCtrlEnable(false);
    QVERIFY(!m_options->chbExtCtrlEnable->isChecked());
    QCOMPARE(sent.size(), 2);
    QCOMPARE(tableOf(sent, 1), QVector<quint8>(26, 0));
}

void TestKalyx2ExtControl::managerSetsBoxes_data()
{
    QTest::addColumn<bool>("tx");
    QTest::addColumn<uint>("band");
    QTest::addColumn<uint>("bit");
    QTest::addColumn<QString>("table"); // empty: ignored
    QTest::newRow("RX band 0 bit 0") << false << 0u << 0u << "0=01";
    QTest::newRow("RX band 12 bit 6") << false << 12u << 6u << "12=40";
    QTest::newRow("TX band 12 (hidden row) bit 3") << true << 12u << 3u << "25=08";
    QTest::newRow("TX band 7 bit 2") << true << 7u << 2u << "20=04";
    // The first value past the last row. Used unchecked as a byte offset, 13 would land on TX row
    // 0.
    QTest::newRow("RX band 13 ignored") << false << 13u << 0u << "";
    QTest::newRow("TX bit 7 ignored") << true << 0u << 7u << "";
    // As a signed int this is -1, which would pass a test of the upper limit alone.
    QTest::newRow("huge band ignored") << false << 0xFFFFFFFFu << 0u << "";
}

void TestKalyx2ExtControl::managerSetsBoxes()
{
    QFETCH(bool, tx);
    QFETCH(uint, band);
    QFETCH(uint, bit);
    QFETCH(QString, table);
    // No Manager is attached here: the slots are called directly, with Enable on so that an
    // accepted bit shows in the table.
    m_options->chbExtCtrlEnable->setChecked(true);
    QSignalSpy sent(m_ext.get(), &ExtControl::extCtrl);
    if (tx)
        m_ext->setExtCtrlStateChangedTXFromManager(band, bit, true);
    else
        m_ext->setExtCtrlStateChangedRXFromManager(band, bit, true);
    // For ignored rows the empty text parses to 26 zeros, so the state must be unchanged as well
    // as nothing sent.
    QCOMPARE(m_ext->currentState(), parseTable(table));
    QCOMPARE(sent.size(), table.isEmpty() ? 0 : 1);
}

void TestKalyx2ExtControl::managerRoundTripStops()
{
    m_ext->setManager(m_manager.get());
    m_options->chbExtCtrlEnable->setChecked(true);
    QSignalSpy sent(m_ext.get(), &ExtControl::extCtrl);
    QSignalSpy hubTx(m_manager.get(), &DeviceManagerAbstract::extCtrlStateChangedTX);
    m_manager->setExtCtrlTX(12, 3, true);
    QVERIFY(box(true, 12, 4)->isChecked());
    QCOMPARE(hubTx.size(), 1); // the box's report back changes nothing in the hub
    QCOMPARE(sent.size(), 1);
    QCOMPARE(tableOf(sent, 0), parseTable("25=08"));
}

void TestKalyx2ExtControl::thermostatLocksLineSeven()
{
    m_options->chbExtCtrlEnable->setChecked(true);
    box(false, 5, 7)->setChecked(true);
    box(true, 0, 7)->setChecked(true);
    m_options->chbTermostat->setChecked(true);
    for (int tx = 0; tx < 2; ++tx)
        for (int row = 0; row < 13; ++row)
            for (int line = 1; line <= 7; ++line)
                QCOMPARE(box(tx, row, line)->isEnabled(), line != 7);
    QCOMPARE(m_ext->currentState(), parseTable("5=40 13=40")); // still set while locked

    m_options->chbTermostat->setChecked(false);
    for (int tx = 0; tx < 2; ++tx)
        for (int row = 0; row < 13; ++row)
            QVERIFY(box(tx, row, 7)->isEnabled());
}

void TestKalyx2ExtControl::generalCoverageTxRowHidden()
{
    for (int line = 1; line <= 7; ++line) {
        // isHidden() reports an explicit hide. isVisible() would be false for every box, since the
        // options window is never shown.
        QVERIFY(box(true, 12, line)->isHidden());
        QVERIFY(!box(false, 12, line)->isHidden());
        QVERIFY(!box(true, 11, line)->isHidden());
    }
}

void TestKalyx2ExtControl::sameManagerTwiceConnectsOnce()
{
    // receivers() is protected in QObject, so a derived type is needed to count the connections.
    struct Probe : Manager
    {
        int listeners(const char* signal) const { return receivers(signal); }
    } probe;
    probe.setBands(13);
    m_ext->setManager(&probe);
    m_ext->setManager(&probe);
    // A repeated connect would raise this to 2, and each Manager change would then be handled
    // twice.
    QCOMPARE(probe.listeners(SIGNAL(extCtrlEnableChanged(bool))), 1);
    QCOMPARE(probe.listeners(SIGNAL(extCtrlStateChangedRX(uint,uint,bool))), 1);
    QCOMPARE(probe.listeners(SIGNAL(extCtrlStateChangedTX(uint,uint,bool))), 1);
    probe.setExtCtrlRX(2, 1, true);
    QVERIFY(box(false, 2, 2)->isChecked());
    // The probe lives on this function's stack, while m_ext lasts until cleanup().
    m_ext->setManager(nullptr); // before the probe goes away
}

QTEST_MAIN(TestKalyx2ExtControl)
#include "tst_kalyx2_extcontrol.moc"
