// Transmit permission: scripts of frequency, split, XIT and general-transmit
// changes with the signals they cause and the resulting permission and
// frequencies. The band list is 40 m (7.0 to 7.2 MHz) and 20 m (14.0 to
// 14.35 MHz); a fresh object stands on 1.8 MHz on both channels.
//
// Steps ("; " separated): "dds t ch hz", "if t ch hz", "xit t hz",
// "split t 0|1", "gentx 0|1", "emit". Logged: "en(t,s)" for trxEnable and
// "chg" for changedTxFreq.

#include "Control/TrxEnableControl.h"
#include "FunctionsKalyx2.h"

#include <QtTest>

namespace {

using M = DeviceFunctionsAbstract;

// Bounds are whole hertz while the tuned frequencies are doubles, so the rows can step half a
// hertz past an edge.
M::AmatureBand band(quint64 begin, quint64 end, const char* name)
{
    M::AmatureBand b;
    b.begin = begin;
    b.end = end;
    b.name = name;
    return b;
}

// Member order matters: enable is given the address of functions, so functions must be constructed
// first and destroyed last.
struct Rig
{
    FunctionsKalyx2 functions{{band(7000000, 7200000, "40M"), band(14000000, 14350000, "20M")}};
    TrxEnableControl enable{&functions};
    QStringList log;

    // The connections start once enable is built, so the log holds just what the script causes.
    // Both slots append to the one log, which keeps signals in the order they were emitted.
    Rig()
    {
        QObject::connect(&enable, &TrxEnableControl::trxEnable, [this](unsigned t, bool s) {
            log << QString("en(%1,%2)").arg(t).arg(s ? 1 : 0);
        });
        QObject::connect(&enable, &TrxEnableControl::changedTxFreq, [this] { log << "chg"; });
    }

    // Steps run in order on the same object and the log is not cleared between calls, so a second
    // run continues from the state the first one left.
    void run(const QString& script)
    {
        for (const QString& raw : script.split(';', Qt::SkipEmptyParts)) {
            // simplified() drops the space that follows a semicolon, so the operation name is at
            // index 0. A piece of nothing but spaces ends up empty and is skipped below.
            const QStringList a = raw.simplified().split(' ', Qt::SkipEmptyParts);
            if (a.isEmpty())
                continue;
            const QString& op = a.at(0);
            auto u = [&a](int i) { return a.at(i).toUInt(); };
            if (op == "dds")
                enable.setDdsFreq(u(1), u(2), a.at(3).toDouble());
            else if (op == "if")
                enable.setIfFreq(u(1), u(2), a.at(3).toDouble());
            else if (op == "xit")
                enable.setXit(u(1), a.at(2).toDouble());
            else if (op == "split")
                enable.setTxSplit(u(1), u(2) != 0);
            else if (op == "gentx")
                enable.setGenTX(u(1) != 0);
            else if (op == "emit")
                enable.emitStates();
            else
                QFAIL(qPrintable("unknown step " + op));
        }
    }
};

} // namespace

class tst_kalyx2_trxenable : public QObject
{
    Q_OBJECT

private slots:
    void permission_data();
    void permission();
    void outOfRange();
};

// The signals column covers the whole script, whereas the other four describe transceiver 0 after
// the last step. Values are streamed by position, so a row must follow the column order and types.
void tst_kalyx2_trxenable::permission_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("signals_");
    QTest::addColumn<bool>("enabled");      // isTxEnabled(0)
    QTest::addColumn<bool>("toneEnabled");  // isToneEnabled(0)
    QTest::addColumn<double>("txFreq");     // getTxFreq(0)
    QTest::addColumn<double>("toneFreq");   // getToneFreq(0)

    // Permission starts out true although 1.8 MHz lies in neither band; it is the first check, in
    // the next row, that turns it false.
    QTest::newRow("fresh") << "" << "" << true << true << 1800000.0 << 1800000.0;
    QTest::newRow("first check at 1.8 MHz") << "emit" << "en(0,0) en(1,0)" << false << false << 1800000.0 << 1800000.0;
    QTest::newRow("on the lower edge") << "dds 0 0 7000000" << "en(0,1) chg" << true << true << 7000000.0 << 7000000.0;
    QTest::newRow("on the upper edge") << "dds 0 0 14350000" << "en(0,1) chg" << true << true << 14350000.0 << 14350000.0;
    QTest::newRow("just below the lower edge") << "dds 0 0 6999999.5" << "en(0,0) chg" << false << false << 6999999.5 << 6999999.5;
    QTest::newRow("just above the upper edge") << "dds 0 0 7200000.5" << "en(0,0) chg" << false << false << 7200000.5 << 7200000.5;
    QTest::newRow("between the bands") << "dds 0 0 10100000" << "en(0,0) chg" << false << false << 10100000.0 << 10100000.0;
    // 7100000 + 150000 = 7250000, which is above 7200000 and below 14000000.
    QTest::newRow("IF moves it out")
        << "dds 0 0 7100000; if 0 0 150000" << "en(0,1) chg en(0,0) chg" << false << false << 7250000.0 << 7250000.0;
    QTest::newRow("IF brings it in")
        << "dds 0 0 6950000; if 0 0 50000" << "en(0,0) chg en(0,1) chg" << true << true << 7000000.0 << 7000000.0;
    QTest::newRow("channel 1 does not count without split")
        << "dds 0 0 7100000; dds 0 1 10100000" << "en(0,1) chg en(0,1) chg" << true << true << 7100000.0 << 7100000.0;
    // The transmitted frequency carries the XIT; the tone does not.
    QTest::newRow("XIT inside the band")
        << "dds 0 0 7195000; xit 0 5000" << "en(0,1) chg en(0,1) chg" << true << true << 7200000.0 << 7195000.0;
    // 7195000 + 5000.5 = 7200000.5 is outside, but the tone is judged at 7195000, so the two
    // permissions differ.
    QTest::newRow("XIT past the upper edge")
        << "dds 0 0 7195000; xit 0 5000.5" << "en(0,1) chg en(0,0) chg" << false << true << 7200000.5 << 7195000.0;
    QTest::newRow("negative XIT below the lower edge")
        << "dds 0 0 14001000; xit 0 -1500" << "en(0,1) chg en(0,0) chg" << false << true << 13999500.0 << 14001000.0;
    QTest::newRow("XIT into the band from outside")
        << "dds 0 0 13998000; xit 0 2000" << "en(0,0) chg en(0,1) chg" << true << false << 14000000.0 << 13998000.0;
    QTest::newRow("XIT removed again")
        << "dds 0 0 7195000; xit 0 6000; xit 0 0" << "en(0,1) chg en(0,0) chg en(0,1) chg"
        << true << true << 7195000.0 << 7195000.0;
    // Split transmits on channel 1, which carries no XIT.
    QTest::newRow("split uses channel 1")
        << "dds 0 0 7100000; dds 0 1 7250000; split 0 1" << "en(0,1) chg en(0,1) chg en(0,0) chg"
        << false << false << 7250000.0 << 7250000.0;
    // With the XIT, channel 0 would send on 7205000, hence the third en(0,0). Split then moves to
    // channel 1 at 7195000 and permission returns.
    QTest::newRow("split ignores the XIT")
        << "dds 0 0 7195000; dds 0 1 7195000; xit 0 10000; split 0 1"
        << "en(0,1) chg en(0,1) chg en(0,0) chg en(0,1) chg" << true << true << 7195000.0 << 7195000.0;
    QTest::newRow("split with channel 1 IF at the edge")
        << "dds 0 1 14300000; if 0 1 50000; split 0 1" << "en(0,0) chg en(0,0) chg en(0,1) chg"
        << true << true << 14350000.0 << 14350000.0;
    // Tuning channel 1 repeats en(0,0), since channel 0 still transmits at 7199000 + 2000 =
    // 7201000. Split on gives 7100000, inside; split off gives 7201000 again.
    QTest::newRow("split off returns to channel 0 with its XIT")
        << "dds 0 0 7199000; xit 0 2000; dds 0 1 7100000; split 0 1; split 0 0"
        << "en(0,1) chg en(0,0) chg en(0,0) chg en(0,1) chg en(0,0) chg" << false << true << 7201000.0 << 7199000.0;
    QTest::newRow("XIT set during split only counts after it")
        << "dds 0 0 7199000; dds 0 1 7100000; split 0 1; xit 0 5000"
        << "en(0,1) chg en(0,1) chg en(0,1) chg en(0,1) chg" << true << true << 7100000.0 << 7100000.0;
    // Switching general transmit announces both transceivers without chg, because no frequency
    // moved.
    QTest::newRow("general transmit anywhere")
        << "dds 0 0 10100000; xit 0 500; gentx 1" << "en(0,0) chg en(0,0) chg en(0,1) en(1,1)"
        << true << true << 10100500.0 << 10100000.0;
    QTest::newRow("general transmit off gives the band results")
        << "dds 0 0 10100000; dds 1 0 7100000; gentx 1; gentx 0"
        << "en(0,0) chg en(1,1) chg en(0,1) en(1,1) en(0,0) en(1,1)" << false << false << 10100000.0 << 10100000.0;
    // Setting the same frequency again is announced like a change. The final emit also reports
    // transceiver 1, still on 1.8 MHz and so refused.
    QTest::newRow("unchanged values still announce")
        << "dds 0 0 7100000; dds 0 0 7100000; emit" << "en(0,1) chg en(0,1) chg en(0,1) en(1,0)"
        << true << true << 7100000.0 << 7100000.0;
    // Transceiver 1 ends on 7100000 + 200000 = 7300000, outside the band. The state columns read
    // transceiver 0, which no step has checked, so it keeps its initial true.
    QTest::newRow("transceiver 1 is separate")
        << "dds 1 0 7100000; xit 1 200000" << "en(1,1) chg en(1,0) chg" << true << true << 1800000.0 << 1800000.0;
}

void tst_kalyx2_trxenable::permission()
{
    QFETCH(QString, script);
    // QFETCH looks the column up by the variable's name, so the two must match. The underscore
    // avoids Qt's signals macro.
    QFETCH(QString, signals_);
    QFETCH(bool, enabled);
    QFETCH(bool, toneEnabled);
    QFETCH(double, txFreq);
    QFETCH(double, toneFreq);

    // A new Rig for each row keeps state and log from leaking into the next.
    Rig rig;
    rig.run(script);
    QCOMPARE(rig.log.join(' '), signals_);
    QCOMPARE(rig.enable.isTxEnabled(0), enabled);
    QCOMPARE(rig.enable.isToneEnabled(0), toneEnabled);
    QCOMPARE(rig.enable.getTxFreq(0), txFreq);
    QCOMPARE(rig.enable.getToneFreq(0), toneFreq);
}

void tst_kalyx2_trxenable::outOfRange()
{
    Rig rig;
    // Valid indices are 0 and 1, for transceivers and channels alike. Each step has one index of
    // 2, twice as the channel of the valid transceiver 0, and must be ignored without a signal.
    rig.run("dds 2 0 7000000; if 0 2 1000; dds 0 2 7000000; xit 2 100; split 2 1");
    QCOMPARE(rig.log, QStringList());
    QCOMPARE(rig.enable.getTxFreq(5), 0.0);
    QCOMPARE(rig.enable.getToneFreq(2), 0.0);
    QCOMPARE(rig.enable.isTxEnabled(2), false);
    QCOMPARE(rig.enable.isToneEnabled(2), false);
    // Still the starting frequency: the steps with a bad channel did not spill into transceiver 0.
    QCOMPARE(rig.enable.getTxFreq(0), 1800000.0);

    // Even general transmit does not invent a third transceiver.
    rig.run("gentx 1");
    QCOMPARE(rig.enable.isTxEnabled(2), false);
}

QTEST_GUILESS_MAIN(tst_kalyx2_trxenable)
#include "tst_kalyx2_trxenable.moc"
