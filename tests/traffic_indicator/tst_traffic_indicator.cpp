/*
 * Checks the traffic indicator by feeding rates to the process-wide TrafficManager and comparing
 * the picture and text that its widget's two labels then show. All slots share that one instance
 * and Qt Test runs them in declaration order, so the start state has to be checked before
 * traffic() changes it. enableShows() has to stay last: it destroys the widget, and the label
 * helpers dereference it.
 */
#include "TrafficManager.h"

#include <QLabel>
#include <QStatusBar>
#include <QtTest>

namespace {

// Finds the label by its place among the widget's children: the icon comes first, the text second.
// Adding or reordering labels in the widget breaks both helpers.
QLabel* iconLabel()
{
    return TrafficManager::instance()->widget()->findChildren<QLabel*>().at(0);
}

QLabel* textLabel()
{
    return TrafficManager::instance()->widget()->findChildren<QLabel*>().at(1);
}

QImage shown()
{
    return iconLabel()->pixmap(Qt::ReturnByValue).toImage();
}

QImage icon(const QString& name)
{
    return QPixmap("://resource/mainWindow/exchange_" + name + ".png").toImage();
}

} // namespace

class TestTrafficIndicator : public QObject
{
    Q_OBJECT
private slots:
    void iconsAreDistinct();
    void startsHiddenAndIdle();
    void traffic_data();
    void traffic();
    void rateText_data();
    void rateText();
    void highDensitySizes_data();
    void highDensitySizes();
    void enableShows();
};

void TestTrafficIndicator::iconsAreDistinct()
{
    TrafficManager::instance();
    const QStringList names{"receive_send", "receive", "send", "disable"};
    // The other tests recognise a state by its picture, so two equal pictures would hide a wrong
    // icon. The null check comes first because a failed load gives a null image, and two null
    // images compare equal.
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(!icon(names[i]).isNull(), qPrintable(names[i]));
        for (int j = i + 1; j < names.size(); ++j)
            QVERIFY(icon(names[i]) != icon(names[j]));
    }
}

void TestTrafficIndicator::startsHiddenAndIdle()
{
    QWidget* widget = TrafficManager::instance()->widget();
    QVERIFY(widget);
    QVERIFY(!widget->parent());
    QVERIFY(widget->isHidden());
    QCOMPARE(textLabel()->text(), QString("0 kBps"));
    QCOMPARE(shown(), icon("disable"));
}

void TestTrafficIndicator::traffic_data()
{
    QTest::addColumn<int>("received");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");
    // A rate of 19 does not count as traffic, 20 does. The text is not always the sum: 19 and 19
    // give 38, while 20 and 5 give 20.
    QTest::newRow("both below the threshold") << 19 << 19 << "disable" << "38 kBps";
    QTest::newRow("receiving only") << 20 << 0 << "receive" << "20 kBps";
    QTest::newRow("receiving, a little sent") << 20 << 5 << "receive_send" << "20 kBps";
    QTest::newRow("sending") << 0 << 25 << "send" << "25 kBps";
    QTest::newRow("both, in MBps") << 1500 << 600 << "receive_send" << "2.1 MBps";
    QTest::newRow("idle") << 0 << 0 << "disable" << "0 kBps";
}

void TestTrafficIndicator::traffic()
{
    QFETCH(int, received);
    QFETCH(int, sent);
    QFETCH(QString, icon);
    QFETCH(QString, text);
    TrafficManager::instance()->setTraffic(received, sent);
    // The fetched variable hides the helper of the same name, hence the leading colons.
    QCOMPARE(shown(), ::icon(icon));
    QCOMPARE(textLabel()->text(), text);
}

void TestTrafficIndicator::rateText_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("text");
    // The unit changes at 1000, with one decimal from there on; negative rates stay in kBps.
    QTest::newRow("999") << 999 << "999 kBps";
    QTest::newRow("1000") << 1000 << "1.0 MBps";
    QTest::newRow("2100") << 2100 << "2.1 MBps";
    QTest::newRow("-5") << -5 << "-5 kBps";
}

void TestTrafficIndicator::rateText()
{
    QFETCH(int, rate);
    QFETCH(QString, text);
    QCOMPARE(TrafficManager::rateText(rate), text);
}

void TestTrafficIndicator::highDensitySizes_data()
{
    QTest::addColumn<bool>("highDensity");
    QTest::addColumn<int>("side");
    QTest::newRow("4K") << true << 28;
    QTest::newRow("normal") << false << 16;
}

void TestTrafficIndicator::highDensitySizes()
{
    QFETCH(bool, highDensity);
    QFETCH(int, side);
    TrafficManager::instance()->set4k(highDensity);
    // Equal minimum and maximum mean a fixed size. The text width follows the label's font, not
    // the side.
    QCOMPARE(iconLabel()->minimumSize(), QSize(side, side));
    QCOMPARE(iconLabel()->maximumSize(), QSize(side, side));
    QCOMPARE(textLabel()->minimumHeight(), side);
    QCOMPARE(textLabel()->maximumHeight(), side);
    const int width = QFontMetrics(textLabel()->font()).horizontalAdvance("000000 kBps");
    QCOMPARE(textLabel()->minimumWidth(), width);
    QCOMPARE(textLabel()->maximumWidth(), width);
}

void TestTrafficIndicator::enableShows()
{
    // Placed into a status bar, as the main window does, which then owns it.
    auto* bar = new QStatusBar();
    bar->addWidget(TrafficManager::instance()->widget());
    TrafficManager::instance()->setEnable(true);
    // isHidden() is used because the bar is never shown, so isVisible() would be false even after
    // enabling.
    QVERIFY(!TrafficManager::instance()->widget()->isHidden());
    TrafficManager::instance()->setEnable(false);
    QVERIFY(TrafficManager::instance()->widget()->isHidden());
    delete bar;
    QVERIFY(!TrafficManager::instance()->widget());
    TrafficManager::instance()->setTraffic(30, 30); // no widget left: nothing happens
}

QTEST_MAIN(TestTrafficIndicator)
#include "tst_traffic_indicator.moc"
