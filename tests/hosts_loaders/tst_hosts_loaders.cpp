#include "CatAbstract.h"
#include "CatLoader.h"
#include "CwKeyControl.h"
#include "DeviceManagerAbstract.h"
#include "ManagerLoader.h"
#include "PultexAbstract.h"
#include "PultexLoader.h"
#include "tarvCommand.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

QStringList takeLog()
{
    const QStringList log = qApp->property("hostsLog").toStringList();
    qApp->setProperty("hostsLog", QStringList());
    return log;
}

QStringList entriesOf(const QStringList& log, const QString& tag)
{
    QStringList out;
    for (const QString& entry : log) {
        if (entry.startsWith(tag + ':'))
            out << entry.mid(tag.size() + 1);
    }
    return out;
}

CwKeyControlAbstract* keyControl()
{
    return CwKeyControl::instance();
}

QStringList pageNames(QWidget* loader, const QString& stackName)
{
    QStringList names;
    auto* stack = loader->findChild<QStackedWidget*>(stackName);
    for (int i = 0; stack && i < stack->count(); ++i)
        names << stack->widget(i)->objectName();
    return names;
}

} // namespace

class tst_hosts_loaders : public QObject
{
    Q_OBJECT
private slots:
    void init() { takeLog(); }
    void catLoaderJoinsOnlyTheFirst();
    void catMessagesReachTheLoaderBus();
    void catLoaderForwardsAndTearsDown();
    void panelLoaderJoinsEveryPanel();
    void panelLoaderTearsDown();
    void managerLoaderTakesTheFirst();
};

void tst_hosts_loaders::catLoaderJoinsOnlyTheFirst()
{
    CatLoader loader(false, false);
    const QStringList log = takeLog();
    QCOMPARE(loader.devices(), QStringList({"CAT CA", "CAT CB"}));
    // The text file is no plug-in (no page number used); the panel plug-in
    // answers the id but is no CAT plug-in: skipped, page number 0 used.
    QCOMPARE(pageNames(&loader, "CatLoader::StackWidget"), QStringList({"CatLoader::pW1", "CatLoader::pW2"}));
    QVERIFY(entriesOf(log, "CP").isEmpty());
    // Only the first is joined, and it alone hears the CW key distributor.
    QCOMPARE(entriesOf(log, "CA"), QStringList({"init(0,0)", "name", "setCommand(184)"}));
    QCOMPARE(entriesOf(log, "CB"), QStringList({"init(0,0)", "name"}));
    QCOMPARE(loader.getCmd()->objectName(), QStringLiteral("CommandCatLoader"));
    QCOMPARE(loader.getCmd()->cwKeyControl(), keyControl());

    takeLog();
    loader.getCmd()->rxOscFreq(0, 7000000.0);
    QCOMPARE(takeLog(), QStringList{"CA:setCommand(20)"});
}

void tst_hosts_loaders::catMessagesReachTheLoaderBus()
{
    CatLoader loader(false, false);
    QSignalSpy trx(loader.getCmd(), &tarvCommand::sTrxMode);
    // What a CAT plug-in sends arrives decoded on the loader's bus; from the
    // second plug-in nothing arrives.
    tarvCommand encoder(false, false);
    connect(&encoder, &tarvCommand::sCommand, loader.plugins().at(0), &CatAbstract::sCommand);
    encoder.trxMode(0, 4, true);
    QCOMPARE(trx.count(), 1);
    QCOMPARE(trx.first(), QVariantList({0u, 4u, true}));
    disconnect(&encoder, nullptr, nullptr, nullptr);
    connect(&encoder, &tarvCommand::sCommand, loader.plugins().at(1), &CatAbstract::sCommand);
    encoder.trxMode(0, 4, false);
    QCOMPARE(trx.count(), 1);
    // setCmd decodes as if a plug-in had sent it.
    QVariant message;
    connect(&encoder, &tarvCommand::sCommand, [&message](QVariant m) { message = m; });
    encoder.trxMode(1, 2, true);
    loader.setCmd(message);
    QCOMPARE(trx.count(), 2);
}

void tst_hosts_loaders::catLoaderForwardsAndTearsDown()
{
    auto loader = std::make_unique<CatLoader>(false, false);
    ManagerLoader hub;
    takeLog();
    loader->setManager(hub.getManager());
    loader->setChannels(2);
    QCOMPARE(takeLog(), QStringList({"CA:setManager", "CB:setManager", "CA:setChannels(2)", "CB:setChannels(2)"}));
    loader.reset();
    const QStringList log = takeLog();
    QCOMPARE(log.mid(0, 2), QStringList({"CA:deinit", "CB:deinit"}));
    QCOMPARE(log.count("CA:deleted") + log.count("CB:deleted"), 2);
}

void tst_hosts_loaders::panelLoaderJoinsEveryPanel()
{
    PultexLoader loader(false, false);
    const QStringList log = takeLog();
    QCOMPARE(loader.objectName(), QStringLiteral("PultexLoaderWidget"));
    QCOMPARE(loader.devices(), QStringList({"Panel PA", "Panel PB"}));
    QCOMPARE(pageNames(&loader, "PultexLoader_StackWidget"),
             QStringList({"PultexLoader_pW0", "PultexLoader_pW1"}));
    QCOMPARE(entriesOf(log, "PA").mid(0, 2), QStringList({"init(0,0)", "name"}));
    // Every panel's own bus holds the CW key distributor, and so does the
    // loader's bus that hears them.
    for (PultexAbstract* panel : loader.plugins())
        QCOMPARE(panel->getCmd()->cwKeyControl(), keyControl());
    QCOMPARE(loader.getCmd()->cwKeyControl(), keyControl());

    // One message on the loader's bus reaches both panels.
    takeLog();
    loader.getCmd()->rxOscFreq(0, 7000000.0);
    QCOMPARE(takeLog(), QStringList({"PA:setCommand(20)", "PB:setCommand(20)"}));
    // A panel's own sending arrives decoded on the loader's bus.
    QSignalSpy keyer(loader.getCmd(), &tarvCommand::sTxKeyer);
    loader.plugins().at(1)->getCmd()->txKeyer(0, 1, true, false);
    QCOMPARE(keyer.count(), 1);
    QCOMPARE(keyer.first(), QVariantList({0u, 1u, true, false}));

    loader.retranslate();
    QCOMPARE(takeLog(), QStringList{"PA:retranslate"});
}

void tst_hosts_loaders::panelLoaderTearsDown()
{
    auto loader = std::make_unique<PultexLoader>(false, false);
    takeLog();
    loader->deinit();
    loader.reset();
    const QStringList log = takeLog();
    // deinit by the window, and again at destruction, each before any delete.
    QCOMPARE(log.count("PA:deinit"), 2);
    QCOMPARE(log.count("PB:deinit"), 2);
    QCOMPARE(log.lastIndexOf("PB:deinit"), 3);
    QCOMPARE(log.mid(4), QStringList({"PA:deleted", "PB:deleted"}));
}

void tst_hosts_loaders::managerLoaderTakesTheFirst()
{
    auto loader = std::make_unique<ManagerLoader>();
    QCOMPARE(loader->objectName(), QStringLiteral("ManagerLoader"));
    QVERIFY(loader->getManager());
    QCOMPARE(takeLog(), QStringList{"MA:setManager"});
    auto* page = qobject_cast<QLabel*>(loader->getGui());
    QVERIFY(page);
    QCOMPARE(page->text(), QStringLiteral("Manager MA"));

    // The hub goes first, then the plug-in's root object.
    auto* hub = dynamic_cast<QObject*>(loader->getManager());
    QVERIFY(hub);
    connect(hub, &QObject::destroyed, [] {
        qApp->setProperty("hostsLog", qApp->property("hostsLog").toStringList() << "hub:deleted");
    });
    loader.reset();
    QCOMPARE(takeLog(), QStringList({"hub:deleted", "MA:deleted"}));
}

QTEST_MAIN(tst_hosts_loaders)
#include "tst_hosts_loaders.moc"
