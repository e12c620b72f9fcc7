// The antenna switch adapter over the page's HF antenna combos: call
// sequences and the exact signals they give.

#include "tst_antswitch.h"

#include "Options/AntSwitchAdapter.h"
#include "Options/Options.h"

#include <QtTest>

#include <new>

// "rx" and "tx" move the combo as a user would, while the "set" steps come from outside. Index 0
// is A2, 1 is A3, and 2 is the special position, ADC IN or DAC OUT. "emitted" is the whole log in
// order, and the two indexes are where the combos end up.
void TestAntSwitchAdapter::sequences_data()
{
    QTest::addColumn<QStringList>("steps"); // "<call> <argument>"; "rx N"/"tx N" select combo index N
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("rxIndex");
    QTest::addColumn<int>("txIndex");

    QTest::newRow("late listener learns both") << QStringList{"emitStates"}
                                               << QStringList{"rxHfChanged(0)", "txHfChanged(0)"} << 0 << 0;
    // Leaving the special position by the box reports the antenna first and then the end of ADC
    // IN.
    QTest::newRow("ADC IN, then A3") << QStringList{"rx 2", "rx 1"}
                                     << QStringList{"adcInChanged(true)", "rxHfChanged(1)", "adcInChanged(false)"}
                                     << 1 << 0;
    QTest::newRow("DAC OUT, then A2") << QStringList{"tx 2", "tx 0"}
                                      << QStringList{"dacOutChanged(true)", "txHfChanged(0)", "dacOutChanged(false)"}
                                      << 0 << 0;
    // The setters take antennas 0 and 1; 2 is a position of the box, not an antenna.
    QTest::newRow("antenna 2 ignored") << QStringList{"setRxHfSw 2", "setTxHfSw 7"} << QStringList{} << 0 << 0;
    // Moving the box to 1 reports it but leaves the stored antenna at 0. Setting 0 therefore
    // counts as no change, and the box stays on 1.
    QTest::newRow("stored antenna ignored though the box shows another")
        << QStringList{"rx 1", "setRxHfSw 0"} << QStringList{"rxHfChanged(1)"} << 1 << 0;
    QTest::newRow("A3 from outside") << QStringList{"setRxHfSw 1", "setTxHfSw 1"}
                                     << QStringList{"rxHfChanged(1)", "txHfChanged(1)"} << 1 << 1;
    // The antenna set during ADC IN is stored silently and reported when ADC IN ends. Ending it
    // from outside gives no adcInChanged(false), unlike leaving it by the box.
    QTest::newRow("antenna kept while on ADC IN")
        << QStringList{"rx 2", "setRxHfSw 1", "setAdcIn 0"} << QStringList{"adcInChanged(true)", "rxHfChanged(1)"}
        << 1 << 0;
    QTest::newRow("ADC IN twice") << QStringList{"setAdcIn 1", "setAdcIn 1"} << QStringList{"adcInChanged(true)"}
                                  << 2 << 0;
    // The box already stands on 2, so the call has nothing to move or report.
    QTest::newRow("ADC IN while the box stands there")
        << QStringList{"rx 2", "setAdcIn 1"} << QStringList{"adcInChanged(true)"} << 2 << 0;
    QTest::newRow("ADC IN off returns to the stored antenna")
        << QStringList{"setRxHfSw 1", "setAdcIn 1", "setAdcIn 0"}
        << QStringList{"rxHfChanged(1)", "adcInChanged(true)", "rxHfChanged(1)"} << 1 << 0;
    // Without ADC IN there is no position to return from, so the antenna is not reported.
    QTest::newRow("ADC IN off when never on") << QStringList{"setAdcIn 0"} << QStringList{} << 0 << 0;
    QTest::newRow("DAC OUT keeps the antenna set meanwhile")
        << QStringList{"setDacOut 1", "setTxHfSw 1", "setDacOut 0"}
        << QStringList{"dacOutChanged(true)", "txHfChanged(1)"} << 0 << 1;
    // On the special position emitStates() reports adcInChanged(true) in place of a receive
    // antenna, while transmit still reports its own.
    QTest::newRow("states reported again on the special position")
        << QStringList{"rx 2", "emitStates"}
        << QStringList{"adcInChanged(true)", "adcInChanged(true)", "txHfChanged(0)"} << 2 << 0;
    // Calls the handlers directly with indexes outside 0 to 2; -1 is what a combo reports when
    // nothing is selected.
    QTest::newRow("no index") << QStringList{"onRx -1", "onTx 5"} << QStringList{} << 0 << 0;
    QTest::newRow("VHF setters do nothing") << QStringList{"setRxVhfSw 1", "setTxVhfSw 1", "setRxVhfSw 0"}
                                            << QStringList{} << 0 << 0;
}

void TestAntSwitchAdapter::sequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, emitted);
    QFETCH(int, rxIndex);
    QFETCH(int, txIndex);

    // Created before the adapter and so destroyed after it, which keeps the page alive for as long
    // as the adapter refers to it.
    Options page;
    AntSwitchAdapter adapter(&page, nullptr);
    QStringList log;
    // Makes a slot that writes the signal's name and number, such as "rxHfChanged(1)". The name is
    // a string literal, so keeping its pointer is enough.
    auto index = [&log](const char* name) {
        return [&log, name](unsigned i) { log << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); };
    };
    auto state = [&log](const char* name) {
        return [&log, name](bool on) {
            log << QStringLiteral("%1(%2)").arg(QLatin1String(name), QLatin1String(on ? "true" : "false"));
        };
    };
    // The VHF signals are recorded too, although no row expects them: an unwanted one makes the
    // log differ.
    connect(&adapter, &AntSwitchAdapter::rxHfChanged, this, index("rxHfChanged"));
    connect(&adapter, &AntSwitchAdapter::txHfChanged, this, index("txHfChanged"));
    connect(&adapter, &AntSwitchAdapter::rxVhfChanged, this, index("rxVhfChanged"));
    connect(&adapter, &AntSwitchAdapter::txVhfChanged, this, index("txVhfChanged"));
    connect(&adapter, &AntSwitchAdapter::adcInChanged, this, state("adcInChanged"));
    connect(&adapter, &AntSwitchAdapter::dacOutChanged, this, state("dacOutChanged"));

    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QString& call = parts[0];
        // "setRxHfSw 1" gives the argument 1; a step without a number gets 0.
        const int arg = parts.size() > 1 ? parts[1].toInt() : 0;
        // A combo signals a new index only when it really changes, so selecting the current
        // position again would be silent.
        if (call == QLatin1String("rx"))
            page.cbRxHfAntSw->setCurrentIndex(arg);
        else if (call == QLatin1String("tx"))
            page.cbTxHfAntSw->setCurrentIndex(arg);
        else if (call == QLatin1String("emitStates"))
            adapter.emitStates();
        else if (call == QLatin1String("setRxHfSw"))
            adapter.setRxHfSw(unsigned(arg));
        else if (call == QLatin1String("setTxHfSw"))
            adapter.setTxHfSw(unsigned(arg));
        else if (call == QLatin1String("setRxVhfSw"))
            adapter.setRxVhfSw(unsigned(arg));
        else if (call == QLatin1String("setTxVhfSw"))
            adapter.setTxVhfSw(unsigned(arg));
        else if (call == QLatin1String("setAdcIn"))
            adapter.setAdcIn(arg != 0);
        else if (call == QLatin1String("setDacOut"))
            adapter.setDacOut(arg != 0);
        else if (call == QLatin1String("onRx"))
            adapter.onRx(arg);
        else if (call == QLatin1String("onTx"))
            adapter.onTx(arg);
        else
            QFAIL(qPrintable(step));
    }
    // Compares order and repeats as well as content, so an extra signal fails like a lost one.
    QCOMPARE(log, emitted);
    QCOMPARE(page.cbRxHfAntSw->currentIndex(), rxIndex);
    QCOMPARE(page.cbTxHfAntSw->currentIndex(), txIndex);
    // The VHF combos are not the adapter's.
    QCOMPARE(page.cbRxVhfAntSw->currentIndex(), 0);
    QCOMPARE(page.cbTxVhfAntSw->currentIndex(), 0);
}

// The constructor has to throw exactly this type; returning normally or throwing something else
// fails the test.
void TestAntSwitchAdapter::refusesNullPage()
{
    QVERIFY_EXCEPTION_THROWN(AntSwitchAdapter(nullptr, nullptr), std::bad_alloc);
}
