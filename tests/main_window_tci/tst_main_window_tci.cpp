/*
 * Builds the real main window and checks that it, the shared TciTrxState and the program's spot
 * list and device manager follow each other. The state and the spot server are reached through
 * instance() and outlive each test's window, so what one test leaves in them can reach the next.
 * Changes are made on one side, then polled for on the other for up to 20 seconds while events are
 * processed.
 */
#include "Common.h"
#include "DeviceManagerAbstract.h"
#include "ManagerLoader.h"
#include "SpotServer.h"
#include "Tarvos2.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "tarvMainWindow.h"

#include <QDir>
#include <QtTest>

class tst_main_window_tci : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void focus();
    void spotsCleared();
    void panelSwitches_data();
    void panelSwitches();
};

void tst_main_window_tci::init()
{
    // Qt Test calls this before each test function and each data row, so every window starts from
    // an empty settings directory.
    QDir(Common::settingsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(Common::settingsPath()));
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
}

void tst_main_window_tci::focus()
{
    Kestrova::TciTrxState& state = TciManager::instance().trxState();
    tarvMainWindow window;
    // A second top-level window of the same process: appFocus() has to turn false when it is
    // active, so it follows the main window and not the application as a whole.
    QWidget other;
    window.show();
    other.show();

    window.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(state.appFocus(), 20000);

    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!state.appFocus(), 20000);

    // A client's request raises the window again.
    state.setAppInFocus();
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(state.appFocus(), 20000);
}

void tst_main_window_tci::spotsCleared()
{
    tarvMainWindow window;
    SpotServer::instance()->append(Spot(QStringLiteral("K1ABC"), QStringLiteral("cw"), 7000000, QColor(Qt::red),
                                        QStringLiteral("cq")));
    // Without this check the wait for 0 would pass at once if the spot had never been stored.
    QCOMPARE(SpotServer::instance()->count(), 1);
    TciManager::instance().trxState().clearSpot();
    QTRY_COMPARE_WITH_TIMEOUT(SpotServer::instance()->count(), 0, 20000);
}

void tst_main_window_tci::panelSwitches_data()
{
    QTest::addColumn<bool>("fromHub");
    QTest::addColumn<bool>("channel");
    QTest::newRow("transceiver from the hub") << true << false;
    QTest::newRow("channel from the hub") << true << true;
    QTest::newRow("transceiver from the state") << false << false;
    QTest::newRow("channel from the state") << false << true;
}

void tst_main_window_tci::panelSwitches()
{
    QFETCH(bool, fromHub);
    QFETCH(bool, channel);
    Kestrova::TciTrxState& state = TciManager::instance().trxState();
    // A value left from before is replaced by the hub's first panel at start.
    state.setPultexSwitchRx(0, 5);
    state.setPultexSwitchChannel(0, 1);

    // Built after the 5 and 1 are stored, so that start-up has something to overwrite.
    tarvMainWindow window;
    DeviceManagerAbstract* hub = window.managerLoader()->getManager();
    QVERIFY(hub);
    QCOMPARE(state.pultexSwitchRx(0), hub->m_pultexStates.first().rx);
    QCOMPARE(state.pultexSwitchChannel(0), hub->m_pultexStates.first().channel);
    // Had the hub taken over the state's 5 instead, the two comparisons above would still hold;
    // this one would fail.
    QCOMPARE(state.pultexSwitchRx(0), 0u);

    const uint panel = 3;
    if (fromHub)
        channel ? hub->setPultexSwitchChannel(panel, 1) : hub->setPultexSwitchRx(panel, 1);
    else
        channel ? state.setPultexSwitchChannel(panel, 1) : state.setPultexSwitchRx(panel, 1);
    // Read afresh at each poll. Panel 3 needs at least four entries in m_pultexStates.
    const auto hubValue = [&] {
        return channel ? hub->m_pultexStates.at(panel).channel : hub->m_pultexStates.at(panel).rx;
    };
    const auto stateValue = [&] {
        return channel ? state.pultexSwitchChannel(panel) : state.pultexSwitchRx(panel);
    };
    QTRY_COMPARE_WITH_TIMEOUT(hubValue(), 1u, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(stateValue(), 1u, 20000);
    // The other value of the panel stays.
    QCOMPARE(channel ? state.pultexSwitchRx(panel) : state.pultexSwitchChannel(panel), 0u);

    // Back to 0 for the next row, through the other side.
    fromHub ? (channel ? state.setPultexSwitchChannel(panel, 0) : state.setPultexSwitchRx(panel, 0))
            : (channel ? hub->setPultexSwitchChannel(panel, 0) : hub->setPultexSwitchRx(panel, 0));
    // Row "channel from the hub": the hub sets channel 1, the state follows while its rx stays 0,
    // then the state sets 0 and the hub follows. A 1 left in the shared state could satisfy a
    // later row's wait too early.
    QTRY_COMPARE_WITH_TIMEOUT(hubValue(), 0u, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(stateValue(), 0u, 20000);
}

QTEST_MAIN(tst_main_window_tci)
#include "tst_main_window_tci.moc"
