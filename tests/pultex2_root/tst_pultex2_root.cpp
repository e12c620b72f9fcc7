// The plug-in root Pultex2Interface, loaded from the built module the way the
// control-panel host finds it in the application's "pultex/" folder.

#include "CwKeyControl.h"
#include "Manager.h"
#include "PanelRig.h"
#include "PultexAbstract.h"
#include "tarvCommand.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Entry = QObject* (*)();

// The root as the host holds it: the module's entry point, a page with a
// layout for init, and a state hub.
struct Host
{
    // Members are destroyed in reverse order after the destructor body has deleted the root, so
    // the bridge, hub and page all outlive the plug-in object that was handed them.
    PanelBridge bridge;
    Manager hub;
    QWidget page;
    // Installed on the page, which owns and deletes it; the page must therefore be declared first.
    QHBoxLayout* layout = new QHBoxLayout(&page);
    PultexAbstract* root = nullptr;

    explicit Host(Entry entry, unsigned transceivers = 1)
    {
        hub.setTranceivers(transceivers);
        hub.m_cwKeyControl = CwKeyControl::instance();
        root = qobject_cast<PultexAbstract*>(entry());
    }
    // Deleting the root also resets the entry point: its next call builds a new object, so each
    // Host starts without state from an earlier test.
    ~Host() { delete root; }

    QTabWidget* tabs() const { return page.findChild<QTabWidget*>(QStringLiteral("Pultex2mainTab")); }
    QComboBox* receivers() const
    {
        // Null while there is no tab, which is the case after init and before setDevManager.
        QTabWidget* t = tabs();
        return t && t->count() > 0 ? t->widget(0)->findChild<QComboBox*>(QStringLiteral("cbReceiver")) : nullptr;
    }
};

} // namespace

// Qt Test runs initTestCase first and skips the rest if it fails, so the other slots can call
// m_entry unchecked. They must leave no live root behind, because the entry point would hand that
// same object to the next test.
class TstPultex2Root : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void metadata();
    void entryPoint();
    void nameAndInit();
    void oneController();
    void channels();
    void settingsGroups();
    void busRelay();

private:
    QLibrary m_library{QStringLiteral(PULTEX2_PLUGIN)};
    Entry m_entry = nullptr;
};

void TstPultex2Root::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(PULTEX2_PLUGIN)).absolutePath().endsWith(QStringLiteral("/pultex")));
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    // The symbol that Qt's plug-in macro exports. Calling it directly gives the tests the raw
    // instance function, without QPluginLoader in between.
    m_entry = reinterpret_cast<Entry>(m_library.resolve("qt_plugin_instance"));
    QVERIFY(m_entry);
}

void TstPultex2Root::metadata()
{
    // Reads the JSON embedded in the module; no root object is created for it.
    QPluginLoader loader(QStringLiteral(PULTEX2_PLUGIN));
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("Kestrova.Tarvos2.plugin"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("Pultex2Interface"));
    const QJsonObject own = meta.value(QStringLiteral("MetaData")).toObject();
    QCOMPARE(own.value(QStringLiteral("name")).toString(), QStringLiteral("Pultex2"));
    QCOMPARE(own.value(QStringLiteral("version")).toString(), QStringLiteral("1.0.0"));
    // Checked before the size, since toArray() on a missing or non-array value gives an empty
    // array and the size test alone would pass.
    QVERIFY(own.value(QStringLiteral("dependencies")).isArray());
    QCOMPARE(own.value(QStringLiteral("dependencies")).toArray().size(), 0);
}

void TstPultex2Root::entryPoint()
{
    QPointer<QObject> first = m_entry();
    QVERIFY(first);
    // While the first object lives, a further call must return it and not a second one.
    QCOMPARE(m_entry(), first.data());
    QVERIFY(first->qt_metacast("Kestrova.Tarvos2.plugin"));
    QVERIFY(first->qt_metacast("QAbstractNativeEventFilter"));
    QVERIFY(first->qt_metacast("Pultex2Interface"));
    QVERIFY(!first->qt_metacast("Something else"));
    // The cast by interface id must give the object's own address; an interface base placed at an
    // offset inside the object would fail here.
    QCOMPARE(static_cast<void*>(first->qt_metacast("Kestrova.Tarvos2.plugin")), static_cast<void*>(first.data()));
    delete first.data();
    QVERIFY(first.isNull());
    // After the delete the entry point must build afresh, not return the old pointer. The two
    // addresses are not compared, as the allocator may reuse the memory.
    QPointer<QObject> second = m_entry();
    QVERIFY(second);
    QCOMPARE(m_entry(), second.data());
    delete second.data();
}

void TstPultex2Root::nameAndInit()
{
    Host host(m_entry);
    QVERIFY(host.root);
    QCOMPARE(host.root->name(), QStringLiteral("Pultex2"));
    QVERIFY(host.root->init(host.bridge, host.layout, false, false));
    QVERIFY(host.tabs());
    // init only builds the empty tab widget; the controller's tab comes with setDevManager.
    QCOMPARE(host.tabs()->count(), 0);
    QCOMPARE(host.root->name(), QStringLiteral("Pultex2"));
}

void TstPultex2Root::oneController()
{
    Host host(m_entry, 2);
    QVERIFY(host.root->init(host.bridge, host.layout, false, false));
    host.root->setDevManager(&host.hub);
    // The same hub again on purpose: the repeat must not add a second tab or receiver box.
    host.root->setDevManager(&host.hub);
    QCOMPARE(host.tabs()->count(), 1);
    QCOMPARE(host.tabs()->tabText(0), QStringLiteral("Pultex2"));
    QCOMPARE(host.page.findChildren<QComboBox*>(QStringLiteral("cbReceiver")).size(), 1);
    // The state hub's two transceivers.
    QCOMPARE(host.receivers()->count(), 2);
    // A second state hub is not served.
    Manager other;
    host.root->setDevManager(&other);
    QCOMPARE(host.tabs()->count(), 1);
}

void TstPultex2Root::channels()
{
    Host host(m_entry, 1);
    // Without a controller nothing is there to change.
    host.root->setChannels(0);
    host.root->setChannels(3);
    QVERIFY(host.root->init(host.bridge, host.layout, false, false));
    host.root->setDevManager(&host.hub);
    QComboBox* box = host.receivers();
    QVERIFY(box);
    // One entry, from the hub's single transceiver: the 3 set before the controller existed was
    // not kept for later.
    QCOMPARE(box->count(), 1);
    // Watches for needless changes: 0 is raised to 1, which the box already shows, so the current
    // index must not move.
    QSignalSpy changes(box, QOverload<int>::of(&QComboBox::currentIndexChanged));
    host.root->setChannels(0); // counts as 1
    QCOMPARE(changes.count(), 0);
    QCOMPARE(box->count(), 1);
    host.root->setChannels(2);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), QStringLiteral("RX 2"));
    host.root->setChannels(1);
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->itemText(0), QStringLiteral("RX 1"));
}

void TstPultex2Root::settingsGroups()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Host host(m_entry);
    QVERIFY(host.root->init(host.bridge, host.layout, false, false));
    {
        QSettings s(dir.filePath(QStringLiteral("before.ini")), QSettings::IniFormat);
        host.root->writeSettings(&s);
        host.root->readSettings(&s);
        QCOMPARE(s.allKeys(), QStringList());
    }
    host.root->setDevManager(&host.hub);
    QSettings s(dir.filePath(QStringLiteral("after.ini")), QSettings::IniFormat);
    host.root->writeSettings(&s);
    const QStringList keys = s.allKeys();
    QVERIFY(!keys.isEmpty());
    // Both levels are checked: the outer group Pultex2_0 and the controller's own group Pultex2
    // inside it.
    for (const QString& k : keys)
        QVERIFY2(k.startsWith(QStringLiteral("Pultex2_0/Pultex2/")), qPrintable(k));
    QVERIFY(keys.contains(QStringLiteral("Pultex2_0/Pultex2/Enable")));
    QVERIFY(keys.contains(QStringLiteral("Pultex2_0/Pultex2/Dial2")));
    // Read back inside the caller's group.
    s.setValue(QStringLiteral("Pultex2_0/Pultex2/Button0"), 25u);
    host.root->readSettings(&s);
    // A fresh file, so the 25 can only have come through the root: read from after.ini, held, then
    // written out here.
    QSettings again(dir.filePath(QStringLiteral("again.ini")), QSettings::IniFormat);
    host.root->writeSettings(&again);
    QCOMPARE(again.value(QStringLiteral("Pultex2_0/Pultex2/Button0")).toUInt(), 25u);
}

void TstPultex2Root::busRelay()
{
    Host host(m_entry);
    QVERIFY(host.root->init(host.bridge, host.layout, false, false));
    host.root->setDevManager(&host.hub);
    QSignalSpy out(host.root, &PultexAbstract::sCommand);
    // The host's messages are dropped.
    tarvCommand hostBus(false, false, nullptr);
    QSignalSpy hostSent(&hostBus, &tarvCommand::sCommand);
    hostBus.panelBandUp(0);
    QCOMPARE(hostSent.count(), 1);
    // Passes on the first argument of the first emission, the form in which a message travels
    // between buses.
    host.root->setCommand(hostSent.at(0).at(0));
    QCOMPARE(out.count(), 0);
    // The plug-in's own bus leaves through the root.
    host.root->getCmd()->panelBandUp(1);
    QCOMPARE(out.count(), 1);
    // The message is a list with the command number first and then the argument, here 110 and 1.
    // value() gives an invalid variant past the end, so a short list fails the comparison instead
    // of asserting.
    const QVariantList message = out.at(0).at(0).toList();
    QCOMPARE(message.value(0).toInt(), 110);
    QCOMPARE(message.value(1).toUInt(), 1u);
    // The key service sent on the bus is taken without a word.
    host.root->getCmd()->setCWKeyObject(CwKeyControl::instance());
    QCOMPARE(out.count(), 2);
}

QTEST_MAIN(TstPultex2Root)
#include "tst_pultex2_root.moc"
