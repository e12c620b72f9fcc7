#include "CatTestSupport.h"
#include "Control.h"
#include "CwParam.h"
#include "DeviceManagerAbstract.h"
#include "HighResTimer.h"
#include "KenwoodTS480.h"
#include "ManagerLoader.h"
#include "SerialPortControl.h"
#include "TestSerialPort.h"
#include "tarvCommand.h"

#include <QHBoxLayout>
#include <QSettings>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

QStringList captions(QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

} // namespace

class tst_cat_root : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void identity();
    void tabsFollowTheChannels_data();
    void tabsFollowTheChannels();
    void busReachesTheChannels();
    void managerHandOver();
    void settingsGroups();
    void channelsReplacedWhilePolling();
    void pollOutlivesTheRoot();

private:
    std::unique_ptr<ManagerLoader> m_hub;
    RecordingKeys m_keys;
};

void tst_cat_root::initTestCase()
{
    SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
    m_hub = std::make_unique<ManagerLoader>(nullptr);
    m_hub->getManager()->m_cwKeyControl = &m_keys;
}

void tst_cat_root::identity()
{
    KenwoodTS480 root;
    QCOMPARE(root.name(), QStringLiteral("BREVOv1"));
    QVERIFY(root.qt_metacast("Kestrova.Tarvos2.plugin"));
    QVERIFY(root.qt_metacast("CatAbstract"));
    QVERIFY(root.qt_metacast("KenwoodTS480"));
    QVERIFY(!root.parent());
    QCOMPARE(root.channels().size(), std::size_t(1));
}

void tst_cat_root::tabsFollowTheChannels_data()
{
    QTest::addColumn<uint>("count");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("one") << 1u << QStringList{"RX 1"};
    QTest::newRow("two") << 2u << QStringList{"RX 1", "RX 2"};
    QTest::newRow("none") << 0u << QStringList{};
}

void tst_cat_root::tabsFollowTheChannels()
{
    QFETCH(uint, count);
    QFETCH(QStringList, tabs);
    QWidget page;
    auto* layout = new QHBoxLayout(&page);
    KenwoodTS480 root;
    QVERIFY(root.init(layout, false, false));
    QCOMPARE(captions(root.tabs()), QStringList{"RX 1"});
    QCOMPARE(layout->indexOf(root.tabs()), 0);
    root.setChannels(count);
    QCOMPARE(captions(root.tabs()), tabs);
    QVERIFY(layout->indexOf(root.tabs()) >= 0);
    QCOMPARE(root.channels().size(), std::size_t(count));
    for (std::size_t i = 0; i < root.channels().size(); ++i)
        QCOMPARE(root.channels()[i]->channel(), quint32(i));
}

void tst_cat_root::busReachesTheChannels()
{
    KenwoodTS480 root;
    root.setChannels(2);
    tarvCommand host(false, false);
    connect(&host, &tarvCommand::sCommand, &root, &KenwoodTS480::setCommand);
    QList<QVariant> out;
    connect(&root, &CatAbstract::sCommand, [&out](QVariant m) { out << m; });
    host.rxVfo(1, 0, 7074000.0);
    QCOMPARE(root.channels()[1]->Vfo(1, 0), 7074000.0);
    QCOMPARE(root.channels()[0]->Vfo(0, 0), 1900000.0);
    host.setTxChannels(0);
    QVERIFY(!root.channels()[0]->txEnable() && !root.channels()[1]->txEnable());
    // What a channel sends leaves through the root's own signal.
    root.bus()->rxVfo(0, 0, 14074000.0);
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.first().toList().value(0).toInt(), 19);
}

void tst_cat_root::managerHandOver()
{
    DeviceManagerAbstract* hub = m_hub->getManager();
    KenwoodTS480 root;
    tarvCommand host(false, false);
    connect(&host, &tarvCommand::sCommand, &root, &KenwoodTS480::setCommand);
    host.setTxChannels(0);
    root.setManager(hub);
    root.setManager(hub);
    root.setChannels(2);
    // Channels made while a manager is set get the stored availability.
    for (const auto& channel : root.channels())
        QVERIFY(!channel->txEnable());
    SDR::CwParam param = hub->cwParam();
    param.speed = 25;
    param.breakInDelay = 300;
    hub->setCwParam(param);
    for (const auto& channel : root.channels()) {
        QCOMPARE(channel->CwWpm(), 25u);
        QCOMPARE(channel->CwBreakInDelay(), 300u);
    }
    host.setTxChannels(1);
    root.onTxAvalible(false);
    QVERIFY(!root.channels()[0]->txEnable());
}

void tst_cat_root::settingsGroups()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("o.ini"), QSettings::IniFormat);
    KenwoodTS480 root;
    root.setChannels(2);
    root.writeSettings(&settings);
    root.writeProfile(&settings);
    settings.beginGroup("TS480");
    QCOMPARE(settings.childGroups(), QStringList({"Options0", "Options1"}));
    settings.endGroup();
    settings.beginGroup("CAT_TS480");
    QCOMPARE(settings.childGroups(), QStringList({"RX0", "RX1"}));
}

void tst_cat_root::channelsReplacedWhilePolling()
{
    HighResTimer timer;
    DeviceManagerAbstract* hub = m_hub->getManager();
    hub->m_highResTimer = &timer;
    {
        KenwoodTS480 root;
        root.setManager(hub);
        // The poll ticks while a CAT port is open; here without one.
        timer.requestTicks();
        timer.open(1);
        // Each poll walks the list; count the walks through a channel's lines.
        // The events the channels' pages post are delivered after each
        // change, as the program's event loop would: left queued, every
        // widget that went scanned them all, and the loop's time grew with
        // the square of its length. The loop also ends what was left for
        // deletion, which a plain delivery keeps for a loop to come.
        for (int i = 0; i < 10000; ++i) {
            root.setChannels(quint32(1 + i % 2));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(root.channels().size(), std::size_t(2));
        timer.close();
    }
    hub->m_highResTimer = nullptr;
}

void tst_cat_root::pollOutlivesTheRoot()
{
    std::function<void()> poll;
    {
        KenwoodTS480 root;
        root.setChannels(2);
        poll = root.poll();
        poll();
    }
    // The root and its channels are gone: the timer's copy does nothing.
    poll();
    QVERIFY(poll);
}

QTEST_MAIN(tst_cat_root)
#include "tst_cat_root.moc"
