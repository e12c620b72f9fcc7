// The front-end filter choice: scripts of inputs with the lpfEnabled values
// they cause ("lpf(s)"). The band list is 40 m (7.0 to 7.2 MHz) and 20 m
// (14.0 to 14.35 MHz); both receivers start on 1.9 MHz, outside the bands.
//
// Steps ("; " separated): "lpf 0|1", "auto 0|1", "scope 0|1", "rx n",
// "freq receiver channel hz", "dc receiver channel hz", "update [1]",
// "clear".

#include "Control/DeviceFilterControl.h"
#include "FunctionsKalyx2.h"

#include <QtTest>

namespace {

using M = DeviceFunctionsAbstract;

M::AmatureBand band(quint64 begin, quint64 end, const char* name)
{
    M::AmatureBand b;
    b.begin = begin;
    b.end = end;
    b.name = name;
    return b;
}

// The filter holds a pointer to functions, so functions has to be declared before it and outlive
// it. The connection captures this, so a Rig must stay where it was built.
struct Rig
{
    FunctionsKalyx2 functions{{band(7000000, 7200000, "40M"), band(14000000, 14350000, "20M")}};
    DeviceFilterControl filter{&functions};
    QStringList log;

    Rig()
    {
        QObject::connect(&filter, &DeviceFilterControl::lpfEnabled,
                         [this](bool s) { log << QString("lpf(%1)").arg(s ? 1 : 0); });
    }

    void run(const QString& script)
    {
        for (const QString& raw : script.split(';', Qt::SkipEmptyParts)) {
            // simplified() removes the blank after each semicolon, and a step left empty, as after
            // a trailing semicolon, is skipped.
            const QStringList a = raw.simplified().split(' ', Qt::SkipEmptyParts);
            if (a.isEmpty())
                continue;
            const QString& op = a.at(0);
            auto u = [&a](int i) { return a.at(i).toUInt(); };
            if (op == "clear")
                log.clear();
            else if (op == "lpf")
                filter.setLpf(u(1) != 0);
            else if (op == "auto")
                filter.setAutoMode(u(1) != 0);
            else if (op == "scope")
                filter.setBandScopeEnable(u(1) != 0);
            else if (op == "rx")
                filter.setReceivers(u(1));
            else if (op == "freq")
                filter.setRxFreq(u(1), u(2), a.at(3).toDouble());
            else if (op == "dc")
                filter.setDownConverter(u(1), u(2), a.at(3).toDouble());
            else if (op == "update")
                filter.update(a.size() > 1 && u(1) != 0);
            else
                QFAIL(qPrintable("unknown step " + op));
        }
    }
};

} // namespace

class tst_kalyx2_bandfilter : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void tst_kalyx2_bandfilter::choice_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Needed beside the signals: with an empty log the script still has to leave the right
    // decision, as in the row of repeated values.
    QTest::addColumn<bool>("state");  // the last decision

    QTest::newRow("manual follows the switch alone")
        << "scope 1; rx 2; freq 0 0 7100000; freq 1 0 14100000; lpf 1; lpf 0" << "lpf(1) lpf(0)" << false;
    QTest::newRow("manual ignores frequencies and scope")
        << "lpf 1; clear; scope 1; scope 0; rx 2; freq 1 0 7100000" << "" << true;
    // The band scope asks for the filter even when a single receiver would not.
    QTest::newRow("automatic with the band scope, one receiver") << "auto 1; scope 1" << "lpf(1)" << true;
    QTest::newRow("automatic, one receiver, any frequency")
        << "lpf 1; clear; auto 1; freq 0 0 7100000; freq 1 0 14100000" << "lpf(0)" << false;
    // Two signals, because the steps act one by one. After the first, receiver 1 is still on 1.9
    // MHz and the filter goes on; after the second both share 40 m and it goes off.
    QTest::newRow("two receivers in 40 m")
        << "auto 1; rx 2; freq 0 0 7100000; freq 1 0 7150000" << "lpf(1) lpf(0)" << false;
    QTest::newRow("40 m and 20 m") << "auto 1; rx 2; freq 0 0 7100000; freq 1 0 14100000" << "lpf(1)" << true;
    QTest::newRow("lower edges of two bands")
        << "auto 1; rx 2; freq 0 0 7000000; freq 1 0 14000000" << "lpf(1)" << true;
    // Both edges belong to the band, so 7.0 and 7.2 MHz count as one band.
    QTest::newRow("both on the 40 m edges")
        << "auto 1; rx 2; freq 0 0 7000000; freq 1 0 7200000" << "lpf(1) lpf(0)" << false;
    // Half a hertz beyond the edge is already outside. Rounding to whole hertz would put both
    // receivers in 40 m and switch the filter off.
    QTest::newRow("just past an upper edge")
        << "auto 1; rx 2; freq 0 0 7200000; freq 1 0 7200000.5" << "lpf(1)" << true;
    // 10.1 and 1.9 MHz are far apart, yet two receivers outside the list count as being in the
    // same place.
    QTest::newRow("both outside every band") << "auto 1; rx 2; freq 0 0 10100000" << "" << false;
    QTest::newRow("one inside, one outside") << "auto 1; rx 2; freq 0 0 7100000" << "lpf(1)" << true;
    // The converter's frequency is added to the receiver's: 7.1 + 7.0 = 14.1 MHz, which is in 20 m
    // while receiver 0 stays in 40 m.
    QTest::newRow("down-converter moves receiver 1 into another band")
        << "auto 1; rx 2; freq 0 0 7100000; freq 1 0 7100000; clear; dc 1 0 7000000" << "lpf(1)" << true;
    QTest::newRow("down-converter brings receiver 0 into 20 m")
        << "auto 1; rx 2; freq 0 0 7100000; freq 1 0 14100000; clear; dc 0 0 7000000" << "lpf(0)" << false;
    QTest::newRow("band scope on then off in automatic")
        << "auto 1; rx 2; freq 0 0 7100000; freq 1 0 7150000; clear; scope 1; scope 0" << "lpf(1) lpf(0)" << false;
    QTest::newRow("back to one receiver") << "auto 1; rx 2; freq 0 0 7100000; clear; rx 1" << "lpf(0)" << false;
    // The choice looks at channel 0 of receivers 0 and 1; values for others are accepted without
    // effect.
    QTest::newRow("receiver 2 and channel 1 change nothing")
        << "auto 1; rx 2; freq 0 0 7100000; freq 1 0 7100000; clear; freq 2 0 14100000; freq 1 1 14100000; "
           "dc 1 1 7000000; dc 2 0 7000000"
        << "" << false;
    // The manual switch is among the repeated steps: in automatic mode setting it to 0 must not
    // turn the filter off.
    QTest::newRow("repeated values send nothing")
        << "auto 1; rx 2; freq 0 0 7100000; clear; auto 1; rx 2; freq 0 0 7100000; lpf 0; scope 0" << "" << true;
    // Three updates give two signals: the plain one in the middle finds no change and stays
    // silent.
    QTest::newRow("forced update sends the unchanged value") << "update 1; update; update 1" << "lpf(0) lpf(0)" << false;
    QTest::newRow("no receivers counts as one")
        << "auto 1; rx 2; freq 0 0 7100000; clear; rx 0" << "lpf(0)" << false;
    // The switch keeps its value during automatic mode, so the filter comes back on without a new
    // lpf step.
    QTest::newRow("leaving automatic returns to the switch")
        << "lpf 1; auto 1; clear; auto 0" << "lpf(1)" << true;
}

void tst_kalyx2_bandfilter::choice()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QFETCH(bool, state);

    Rig rig;
    rig.run(script);
    // Compares the signals in order and number, so an extra repeated signal fails a row just as a
    // missing one does.
    QCOMPARE(rig.log.join(' '), expected);
    QCOMPARE(rig.filter.lastState(), state);
}

QTEST_GUILESS_MAIN(tst_kalyx2_bandfilter)
#include "tst_kalyx2_bandfilter.moc"
