/*
 * Clicks the main window's power button on and off and checks which setCommand entries the CAT
 * plug-in logged each time. The evidence is the application's "hostsLog" property, which takeLog()
 * empties as it reads, so each check sees just the entries added since the take before it.
 */
#include "Common.h"
#include "Tarvos2.h"
#include "tarvMainWindow.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

namespace {

QStringList takeLog()
{
    const QStringList log = qApp->property("hostsLog").toStringList();
    qApp->setProperty("hostsLog", QStringList());
    return log;
}

// The bus messages that reached the CAT plug-in, by id.
QStringList catMessages(const QStringList& log)
{
    QStringList out;
    for (const QString& entry : log) {
        if (entry.startsWith(QLatin1String("CA:setCommand(")))
            out << entry.mid(3);
    }
    return out;
}

} // namespace

class tst_cat_power : public QObject
{
    Q_OBJECT
private slots:
    void powerReachesTheCatBus();
};

void tst_cat_power::powerReachesTheCatBus()
{
    QDir(Common::settingsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(Common::settingsPath()));
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
    tarvMainWindow window;
    window.show();
    auto* power = window.findChild<QPushButton*>(QStringLiteral("ButtonPower"));
    QVERIFY(power && power->isEnabled());
    // Discards what start-up logged; otherwise the exact count below could include entries from
    // before the click.
    takeLog();
    QTest::mouseClick(power, Qt::LeftButton);
    QVERIFY(power->isChecked());
    // The power command once, among the transceiver windows' state that is
    // pushed at power on.
    const QStringList on = catMessages(takeLog());
    QCOMPARE(on.count(QStringLiteral("setCommand(1)")), 1);
    QTest::mouseClick(power, Qt::LeftButton);
    QVERIFY(!power->isChecked());
    // Switching off sends the same text as switching on.
    QVERIFY(catMessages(takeLog()).contains(QStringLiteral("setCommand(1)")));
}

QTEST_MAIN(tst_cat_power)
#include "tst_cat_power.moc"
