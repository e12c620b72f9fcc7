// The CW-Skimmer link as the main window uses it: one tab per receiver on
// its options page, the device's IQ rate, the frequencies per transceiver,
// and closing the page at shut-down.

#include "SkimmerControl.h"

#include <QPointer>
#include <QTabWidget>
#include <QtTest>

#include <limits>

namespace {

QStringList titles(const QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

} // namespace

class tst_skimmer_control : public QObject
{
    Q_OBJECT
private slots:
    void oneTabPerReceiver_data();
    void oneTabPerReceiver();
    void shrinkingRemovesTheLastTabs();
    void deviceRate_data();
    void deviceRate();
    void frequenciesPerTransceiver();
    void closeTakesThePageAway();
    void pageOwnedByItsParentOutlivesTheLink();
};

void tst_skimmer_control::oneTabPerReceiver_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("none counts as one") << 0 << QStringList{"RX 1"};
    QTest::newRow("negative counts as one") << -3 << QStringList{"RX 1"};
    QTest::newRow("one") << 1 << QStringList{"RX 1"};
    QTest::newRow("two") << 2 << QStringList{"RX 1", "RX 2"};
    QTest::newRow("four") << 4 << QStringList{"RX 1", "RX 2", "RX 3", "RX 4"};
}

void tst_skimmer_control::oneTabPerReceiver()
{
    QFETCH(int, channels);
    QFETCH(QStringList, tabs);
    SkimmerControl skimmer(static_cast<tarvCommand*>(nullptr), nullptr);
    auto* page = qobject_cast<QTabWidget*>(skimmer.mainWidget());
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("MainTabSkimmerControl"));
    QCOMPARE(titles(page), QStringList{"RX 1"});
    skimmer.setChannels(channels);
    QCOMPARE(titles(page), tabs);
    QCOMPARE(skimmer.channels(), tabs.size());
    skimmer.retranslate();
    QCOMPARE(titles(page), tabs);
}

void tst_skimmer_control::shrinkingRemovesTheLastTabs()
{
    SkimmerControl skimmer;
    auto* page = qobject_cast<QTabWidget*>(skimmer.mainWidget());
    QVERIFY(page);
    skimmer.setChannels(3);
    QPointer<QWidget> first = page->widget(0);
    QPointer<QWidget> third = page->widget(2);
    skimmer.setChannels(1);
    QCOMPARE(titles(page), QStringList{"RX 1"});
    // The first receiver's page stays; the removed one goes with the event
    // loop.
    QCOMPARE(page->widget(0), first.data());
    QTRY_VERIFY_WITH_TIMEOUT(third.isNull(), 10000);
    QVERIFY(!first.isNull());
}

void tst_skimmer_control::deviceRate_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("held");
    QTest::newRow("39062.5") << 39062.5 << 39062.5;
    QTest::newRow("312500") << 312500.0 << 312500.0;
    QTest::newRow("zero refused") << 0.0 << 44100.0;
    QTest::newRow("negative refused") << -48000.0 << 44100.0;
    QTest::newRow("not a number refused") << std::numeric_limits<double>::quiet_NaN() << 44100.0;
    QTest::newRow("infinite refused") << std::numeric_limits<double>::infinity() << 44100.0;
}

void tst_skimmer_control::deviceRate()
{
    QFETCH(double, rate);
    QFETCH(double, held);
    SkimmerControl skimmer;
    QCOMPARE(skimmer.sampleRateDev(), 44100.0);
    skimmer.setSampleRateDev(rate);
    QCOMPARE(skimmer.sampleRateDev(), held);
}

void tst_skimmer_control::frequenciesPerTransceiver()
{
    SkimmerControl skimmer;
    skimmer.setQsy(1, 14025500.0);
    skimmer.setCentralFreq(0, 7010000.9);
    QCOMPARE(skimmer.qsy(1), 14025500.0);
    QCOMPARE(skimmer.qsy(0), 0.0);
    QCOMPARE(skimmer.centralFreq(0), 7010000.9);
    QCOMPARE(skimmer.centralFreq(1), 0.0);
    // A transceiver number far beyond any device is dropped.
    skimmer.setQsy(100000, 1.0);
    QCOMPARE(skimmer.qsy(100000), 0.0);
    // The retune request carries receiver, VFO and frequency through.
    QSignalSpy retune(&skimmer, &SkimmerControl::vfoChanged);
    emit skimmer.vfoChanged(1, 0, 7025000.0);
    QCOMPARE(retune.count(), 1);
    QCOMPARE(retune.at(0).at(2).toDouble(), 7025000.0);
}

void tst_skimmer_control::closeTakesThePageAway()
{
    QWidget dialog;
    SkimmerControl skimmer;
    QPointer<QWidget> page = skimmer.mainWidget();
    QVERIFY(page);
    page->setParent(&dialog);
    skimmer.close();
    QVERIFY(!skimmer.mainWidget());
    QVERIFY(!page.isNull() && !page->parent());
    QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
    // Nothing more to do for a closed link.
    skimmer.setChannels(2);
    skimmer.retranslate();
    skimmer.close();
    QCOMPARE(skimmer.channels(), 0);
}

void tst_skimmer_control::pageOwnedByItsParentOutlivesTheLink()
{
    QWidget dialog;
    QPointer<QWidget> page;
    {
        SkimmerControl skimmer;
        page = skimmer.mainWidget();
        page->setParent(&dialog);
    }
    // The dialog frees its pages; a page without parent goes with the link.
    QVERIFY(!page.isNull());
    {
        SkimmerControl skimmer;
        page = skimmer.mainWidget();
    }
    QVERIFY(page.isNull());
}

QTEST_MAIN(tst_skimmer_control)
#include "tst_skimmer_control.moc"
