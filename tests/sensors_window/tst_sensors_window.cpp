// The main window stores the program's sensor hub in the state hub, where
// the device plug-in takes it when it is bound, shows the hub's widget in its
// status bar, and stops the hub's publishing when it closes.
#include "DeviceManagerAbstract.h"
#include "ManagerLoader.h"
#include "SensorsControl.h"
#include "tarvMainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

class tst_sensors_window : public QObject
{
    Q_OBJECT

private slots:
    void hubStoredAndShown();
};

void tst_sensors_window::hubStoredAndShown()
{
    SensorsControl* hub = SensorsControl::instance();
    {
        tarvMainWindow window;
        QCOMPARE(window.managerLoader()->getManager()->sensors(), static_cast<SensorsAbstract*>(hub));
        QWidget* status = hub->widget();
        QVERIFY(status);
        QCOMPARE(status->parentWidget(), window.findChild<QWidget*>(QStringLiteral("LabelTimeUTC")));
        QVERIFY(window.findChild<QLabel*>(QStringLiteral("LabelTermometr")));

        // Readings written into the state hub's sensors reach the labels.
        hub->setEnableU(true);
        window.managerLoader()->getManager()->sensors()->setU(13.8f);
        auto* u = window.findChild<QLabel*>(QStringLiteral("LabelUpit"));
        QVERIFY(u);
        QTRY_COMPARE_WITH_TIMEOUT(u->text(), QStringLiteral(" U:13.8V"), 30000);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
        const quint64 ticks = hub->ticks();
        QSignalSpy spy(hub, &SensorsAbstract::rxDbmChanged);
        hub->setRxDbm(0, 0, -30.0f);
        QTest::qWait(200);
        QCOMPARE(hub->ticks(), ticks);
        QCOMPARE(spy.count(), 0);
    }
    // The window hands the widget back for the next one; the hub lives on.
    QVERIFY(hub->widget());
    QVERIFY(!hub->widget()->parent());
    QCOMPARE(hub->rxDbm(0, 0), -30.0f);
}

QTEST_MAIN(tst_sensors_window)
#include "tst_sensors_window.moc"
