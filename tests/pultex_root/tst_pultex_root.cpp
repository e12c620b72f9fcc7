// ControlPultex, the first-generation panel plug-in's root, on simulated
// panels and the real state hub: the plug-in file and its identity, one tab
// per panel, the hub's per-panel entries both ways, the channel count, the
// refresh after the settings are read, the recount on the device-changed
// message, the CW key control and the bus relay.

#include "Bridge.h"
#include "ControlPultex.h"
#include "CwKeyControl.h"
#include "DeviceManagerAbstract.h"
#include "ManagerLoader.h"
#include "PultexControl.h"
#include "PultexHid.h"
#include "SimPultex.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "tarvCommand.h"

#include <QFile>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

// Upper limit for the polling waits only; they end as soon as their condition holds, so a slow
// machine is tolerated and a good run stays short.
constexpr int waitMs = 60000;

// The simulated panels, with the time of every open.
class TimedSim : public SimPultex
{
public:
    // Notes the time before the base class tries the open, so a failed attempt is listed too. The
    // inner block ends the lock first, so the time list is not held locked while the simulated
    // open runs.
    std::unique_ptr<pultex_hid::Port> openPath(const std::string& path) override
    {
        {
            std::lock_guard<std::mutex> l(m_timesMutex);
            m_opens.push_back(nowNs());
        }
        return SimPultex::openPath(path);
    }
    // Gives a copy made under the lock, so a test can index and compare it while further opens are
    // being added.
    std::vector<std::int64_t> opens() const
    {
        std::lock_guard<std::mutex> l(m_timesMutex);
        return m_opens;
    }

private:
    mutable std::mutex m_timesMutex;
    std::vector<std::int64_t> m_opens;
};

// A null tab widget gives an empty list: the loop condition tests the pointer before it asks for
// the count.
QStringList captions(QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

} // namespace

class TstPultexRoot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pluginFile();
    void identity();
    void tabsPerPanel_data();
    void tabsPerPanel();
    void entriesFollow();
    void ignoredEntries();
    void channels();
    void refreshAfterReading();
    void refreshRetries();
    void recount();
    void recountBeforeSettings();
    void cwKeyObject();
    void relay();
    void ownFileAtConstruction();
    void settingsGoToEveryController();
    void deinitCloses();

private:
    void attach(int panels);
    std::unique_ptr<ControlPultex> make();

    // Made once and kept for all the tests, so whatever one test leaves in the hub's entries is
    // seen by the next unless init() puts it back.
    std::unique_ptr<ManagerLoader> m_hub;
    DeviceManagerAbstract* m_model = nullptr;
    // Shared with the backend slot in pultex_hid. A test may put another simulation in its place,
    // as recount() does, and then m_sim is null for the rest of that test.
    std::shared_ptr<TimedSim> m_sim;
    QTemporaryDir m_dir;
};

void TstPultexRoot::initTestCase()
{
    m_hub = std::make_unique<ManagerLoader>(nullptr);
    m_model = m_hub->getManager();
    // Set before any test hands the model to a root: cwKeyObject() expects the root to have this
    // key control right after setDevManager().
    m_model->m_cwKeyControl = CwKeyControl::instance();
    m_model->setTranceivers(2);
    TciManager::instance().trxState().setTrxCount(2);
}

// Puts back what outlives a single test: the own settings file, the panel backend and the hub's
// entries. It runs before each data row as well.
void TstPultexRoot::init()
{
    // A root reads this file as it is built, so a leftover could set key functions or open panels
    // the test never asked for.
    QFile::remove(PultexControl::ownSettingsFile());
    m_sim = std::make_shared<TimedSim>();
    // Has to be in place before make(), because the root counts the panels in its constructor.
    pultex_hid::setBackend(m_sim);
    // Four entries cover the largest panel count used here, three. They must start at 0, since the
    // tests count change signals: entriesFollow() expects exactly one change when a single
    // controller differs from its entry.
    for (uint i = 0; i < 4; ++i) {
        m_model->setPultexSwitchRx(i, 0);
        m_model->setPultexSwitchChannel(i, 0);
    }
}

// The test's root is a local object and is gone by now, also after a failed check, so no
// controller is left using the backend that is removed here.
void TstPultexRoot::cleanup()
{
    pultex_hid::setBackend(nullptr);
    m_sim.reset();
    QFile::remove(PultexControl::ownSettingsFile());
}

// Adds panels "/sim/0", "/sim/1" and so on; the same index is then used with plug(), unplug() and
// openCount(). Call it before make(), or the new root does not count them.
void TstPultexRoot::attach(int panels)
{
    for (int i = 0; i < panels; ++i)
        m_sim->addPanel("/sim/" + std::to_string(i));
}

// The caller owns the root, so a test can end it early with reset() where the order of destruction
// matters.
std::unique_ptr<ControlPultex> TstPultexRoot::make()
{
    return std::make_unique<ControlPultex>(nullptr);
}

// Loads the built plug-in file instead of using the class linked into the test, so the metadata
// and the exported root are checked as a host would get them.
void TstPultexRoot::pluginFile()
{
    QPluginLoader loader(QStringLiteral(PULTEX_PLUGIN_FILE));
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value("IID").toString(), QStringLiteral("Kestrova.Tarvos2.plugin"));
    QCOMPARE(meta.value("className").toString(), QStringLiteral("ControlPultex"));
    const QJsonObject data = meta.value("MetaData").toObject();
    QCOMPARE(data.value("name").toString(), QStringLiteral("Pultex"));
    QCOMPARE(data.value("version").toString(), QStringLiteral("0.0.1"));
    QVERIFY(data.value("dependencies").toArray().isEmpty());
    QObject* root = loader.instance();
    QVERIFY2(root, qPrintable(loader.errorString()));
    QVERIFY(root->qt_metacast("Kestrova.Tarvos2.plugin"));
    // inherits() compares meta-object addresses, so this holds only if plug-in and test share one
    // PultexAbstract. It also justifies the static_cast below.
    QVERIFY(root->metaObject()->inherits(&PultexAbstract::staticMetaObject));
    QCOMPARE(root->objectName(), QStringLiteral("ControlPultex"));
    QCOMPARE(static_cast<PultexAbstract*>(root)->name(), QStringLiteral("Pultex"));
    // One root: a second request gives the same object, a new one only
    // after it is gone.
    QCOMPARE(loader.instance(), root);
    // The guard turns null when the root is deleted, which shows the object is really gone before
    // the loader is asked for another.
    QPointer<QObject> guard(root);
    delete root;
    QVERIFY(!guard);
    QObject* again = loader.instance();
    QVERIFY(again);
    delete again;
}

void TstPultexRoot::identity()
{
    auto root = make();
    QCOMPARE(root->name(), QStringLiteral("Pultex"));
    QCOMPARE(root->objectName(), QStringLiteral("ControlPultex"));
    QVERIFY(root->getCmd());
    QCOMPARE(root->tabs()->objectName(), QStringLiteral("PultexmainTab"));
    // Returning true would take the event away from the rest of the application. The message
    // pointer is null here, so the answer must come without reading it.
    QVERIFY(!root->nativeEventFilter("xcb_generic_event_t", nullptr, nullptr));
    // init places the tabs on the host's page.
    QWidget page;
    auto* layout = new QHBoxLayout(&page);
    QVERIFY(root->init(*Bridge::instance(), layout, false, false));
    QCOMPARE(root->tabs()->parentWidget(), &page);
    // The page was declared after the root and would be destroyed first, with the tabs that are
    // now its children. Ending the root here lets it go while the page still exists.
    root.reset();
}

void TstPultexRoot::tabsPerPanel_data()
{
    QTest::addColumn<int>("panels");
    QTest::addColumn<QStringList>("tabs");
    // With no panel there is still one tab and one controller, so the page is never empty.
    QTest::newRow("none") << 0 << QStringList{"Pultex 1"};
    QTest::newRow("one") << 1 << QStringList{"Pultex 1"};
    QTest::newRow("three") << 3 << QStringList{"Pultex 1", "Pultex 2", "Pultex 3"};
}

void TstPultexRoot::tabsPerPanel()
{
    QFETCH(int, panels);
    QFETCH(QStringList, tabs);
    attach(panels);
    auto root = make();
    QCOMPARE(captions(root->tabs()), tabs);
    QCOMPARE(root->controllers().size(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i) {
        // Panel numbers start at 0 and captions at 1: controller 2 sits under "Pultex 3".
        QCOMPARE(root->controllers().at(i)->panelNumber(), i);
        QCOMPARE(root->tabs()->widget(i), root->controllers().at(i)->options());
    }
    // This is the number of panels found, not of tabs: with no panel it is 0 beside one tab.
    QCOMPARE(root->getPultexsNum(), panels);
}

void TstPultexRoot::entriesFollow()
{
    attach(3);
    auto root = make();
    // The list starts with one receiver, so it must grow to two before receiver 1 can be chosen.
    root->setChannels(2);
    // Chosen before the root knows a model; setDevManager() has to carry it over later.
    root->controllers().at(2)->setCurrentRx(1);
    // The spies are set up before the model is handed over, so the first transfer of choices is
    // counted too.
    QSignalSpy rx(m_model, SIGNAL(pultexSwitchRxChanged(uint, uint)));
    QSignalSpy ch(m_model, SIGNAL(pultexSwitchChannelChanged(uint, uint)));
    root->setDevManager(m_model);
    // The entries take the controllers' choices: only entry 2 changed.
    QCOMPARE(rx.count(), 1);
    QCOMPARE(rx.first(), (QList<QVariant>{2u, 1u}));
    // The controllers' channels are 0, as are the entries after init(), so passing them on changes
    // nothing.
    QCOMPARE(ch.count(), 0);
    // A controller's choice reaches its entry.
    root->controllers().at(1)->setCurrentChannel(1);
    QCOMPARE(ch.count(), 1);
    QCOMPARE(ch.last(), (QList<QVariant>{1u, 1u}));
    root->controllers().at(0)->setCurrentRx(1);
    QCOMPARE(rx.last(), (QList<QVariant>{0u, 1u}));
    // An entry's change reaches its controller (as from a TCI client).
    m_model->setPultexSwitchRx(2, 0);
    QCOMPARE(root->controllers().at(2)->currentRx(), 0u);
    m_model->setPultexSwitchChannel(0, 1);
    QCOMPARE(root->controllers().at(0)->currentRxChannel(), 1u);
    // Still 1 from this controller's own choice above. With controller 2 at 0, it shows that the
    // change to entry 0 reached controller 0 alone.
    QCOMPARE(root->controllers().at(1)->currentRxChannel(), 1u);
    QCOMPARE(root->controllers().at(2)->currentRxChannel(), 0u);
    // The same model again changes nothing.
    const int before = rx.count();
    root->setDevManager(m_model);
    root->setDevManager(nullptr);
    QCOMPARE(rx.count(), before);
}

void TstPultexRoot::ignoredEntries()
{
    attach(2);
    auto root = make();
    // Three receivers make index 2 a valid choice in every controller, so a 2 that is ignored
    // later is not ignored for want of a list entry.
    root->setChannels(3);
    // Before a model: ignored.
    emit root->controllers().at(1)->currentRxChanged(1);
    root->setDevManager(m_model);
    QSignalSpy rx(m_model, SIGNAL(pultexSwitchRxChanged(uint, uint)));
    QSignalSpy ch(m_model, SIGNAL(pultexSwitchChannelChanged(uint, uint)));
    PultexControl* second = root->controllers().at(1).get();
    // Emitted by hand, which passes by the controller's own list, so the root itself has to drop
    // the value.
    emit second->currentRxChanged(101);
    emit second->currentRxChannelChanged(101);
    // An empty receiver list reports all ones.
    second->setChannels(0);
    // The index of an empty list is -1, which is 0xFFFFFFFF as an unsigned number. It must not
    // reach the entry either, as the zero counts below confirm.
    QCOMPARE(second->currentRx(), 0xFFFFFFFFu);
    QCOMPARE(rx.count(), 0);
    QCOMPARE(ch.count(), 0);
    // Receiver 2 of the second controller: entry 1, once.
    second->setChannels(3);
    // Refilling the list can itself report a receiver, so the count restarts and covers only the
    // emission below.
    rx.clear();
    emit second->currentRxChanged(2);
    QCOMPARE(rx.count(), 1);
    QCOMPARE(rx.first(), (QList<QVariant>{1u, 2u}));
    // From the model: panel 5 of two, receiver 2: nothing.
    root->controllers().at(0)->setCurrentRx(0);
    m_model->setPultexSwitchRx(5, 1);
    // Controller 0 has three receivers and could show index 2, yet it stays on 0: from the model's
    // side a 2 is not taken over, though the controller's own 2 did reach its entry above.
    m_model->setPultexSwitchRx(0, 2);
    QCOMPARE(root->controllers().at(0)->currentRx(), 0u);
    m_model->setPultexSwitchChannel(0, 2);
    QCOMPARE(root->controllers().at(0)->currentRxChannel(), 0u);
    // Only a controller of the list counts.
    const int before = rx.count();
    // The argument names only the receiver, so the panel has to be known from the sender. Called
    // directly there is none, and no entry may change.
    QMetaObject::invokeMethod(root.get(), "onSwitchRxFromPultex", Qt::DirectConnection, Q_ARG(unsigned int, 1u));
    QCOMPARE(rx.count(), before);
}

void TstPultexRoot::channels()
{
    attach(2);
    auto root = make();
    QCOMPARE(root->channels(), 1u);
    root->setChannels(3);
    for (const auto& c : root->controllers())
        QCOMPARE(c->options()->ui.cbReceiver->count(), 3);
    // Moved off receiver 0 so that the cut to one receiver below has something to put back.
    root->controllers().at(0)->setCurrentRx(1);
    // 0 stores 1, and every controller gets 1.
    root->setChannels(0);
    QCOMPARE(root->channels(), 1u);
    for (const auto& c : root->controllers()) {
        QCOMPARE(c->options()->ui.cbReceiver->count(), 1);
        QCOMPARE(c->currentRx(), 0u);
    }
    // The stored value again: nothing.
    root->controllers().at(1)->setChannels(2);
    root->controllers().at(1)->setCurrentRx(1);
    root->setChannels(1);
    // Controller 1 was given two receivers behind the root's back. Had the root passed its stored
    // 1 on again, the list would have shrunk and the receiver fallen to 0; still being 1 shows it
    // returned early.
    QCOMPARE(root->controllers().at(1)->currentRx(), 1u);
}

void TstPultexRoot::refreshAfterReading()
{
    attach(1);
    auto root = make();
    root->setDevManager(m_model);
    PultexControl* c = root->controllers().at(0).get();
    c->options()->ui.chbEnable->setChecked(true);
    QVERIFY(c->isOpen());
    QSettings s(m_dir.filePath("settings.ini"), QSettings::IniFormat);
    // Saved while enabled, so that reading it back leaves the panel open and the only further open
    // comes from the refresh.
    root->writeSettings(&s);
    QCOMPARE(m_sim->opens().size(), std::size_t(1));

    // Taken before the read, so the measured time covers the whole delay.
    const std::int64_t t0 = SimPultex::nowNs();
    root->readSettings(&s);
    // Read settings keep the panel open; the refresh closes and reopens it.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->opens().size(), std::size_t(2), waitMs);
    // Nanoseconds to milliseconds: 612000000 ns gives 612. Index 1 is the second open, the one
    // made by the refresh.
    const std::int64_t after = (m_sim->opens().at(1) - t0) / 1000000;
    qInfo("reopened %lld ms after readSettings", static_cast<long long>(after));
    // Only a lower limit is checked, because a busy machine may be late but the refresh must not
    // run at once.
    QVERIFY2(after >= 450, qPrintable(QString::number(after)));
    QVERIFY(c->isOpen());
    // Long enough for a surplus refresh to show itself as a third open.
    QTest::qWait(1500);
    QCOMPARE(m_sim->opens().size(), std::size_t(2));

    // Two reads: two refreshes.
    root->readSettings(&s);
    root->readSettings(&s);
    // Two opens so far and one for each read make four, so reads in quick succession are not
    // merged into one refresh.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->opens().size(), std::size_t(4), waitMs);
    QTest::qWait(1500);
    QCOMPARE(m_sim->opens().size(), std::size_t(4));
    // A null object: nothing.
    root->readSettings(nullptr);
    QTest::qWait(1500);
    QCOMPARE(m_sim->opens().size(), std::size_t(4));

    // A disabled panel stays closed through a refresh.
    c->options()->ui.chbEnable->setChecked(false);
    // The unticked state must be in the file first, or reading it would enable the panel again.
    root->writeSettings(&s);
    root->readSettings(&s);
    QTest::qWait(1500);
    QVERIFY(!c->isOpen());
    QCOMPARE(m_sim->opens().size(), std::size_t(4));
}

void TstPultexRoot::refreshRetries()
{
    attach(1);
    auto root = make();
    PultexControl* c = root->controllers().at(0).get();
    c->options()->ui.chbEnable->setChecked(true);
    QVERIFY(c->isOpen());
    QSettings s(m_dir.filePath("retry.ini"), QSettings::IniFormat);
    root->writeSettings(&s);
    // Gone when the refresh closes and reopens it: the reopen fails, and its
    // retries go on (on this thread, where their timer fires) until the
    // panel is back.
    m_sim->unplug(0);
    // The panel is already unplugged, so the refresh closes it and then fails to open it.
    root->readSettings(&s);
    QTRY_VERIFY_WITH_TIMEOUT(!c->isOpen(), waitMs);
    // Gives the retries time to run and fail, so the open after plug() comes from one that is
    // still going on.
    QTest::qWait(2500);
    QVERIFY(!c->isOpen());
    m_sim->plug(0);
    QTRY_VERIFY_WITH_TIMEOUT(c->isOpen(), waitMs);
    // openCount() is the number of ports open now, not of all opens made, so 1 means the retries
    // left no second port behind.
    QCOMPARE(m_sim->openCount(0), 1);
}

void TstPultexRoot::recount()
{
    attach(2);
    auto root = make();
    root->setDevManager(m_model);
    QSettings s(m_dir.filePath("recount.ini"), QSettings::IniFormat);
    // Counts as settings handled, without which the recount writes no own file;
    // recountBeforeSettings() covers that case.
    root->writeSettings(&s);
    for (const auto& c : root->controllers())
        c->options()->ui.chbEnable->setChecked(true);
    // Gives key 0 of the second panel function 4, the value followed below into the own file and
    // back into a new controller.
    root->controllers().at(1)->buttonGroup(0)->actions().at(4)->trigger();
    QCOMPARE(m_sim->openCount(1), 1);
    // Watches the page of the controller about to be removed; it turns null when the page is
    // deleted.
    QPointer<PultexOptions> page = root->controllers().at(1)->options();

    // Two panels to one: the second writes the own file and goes, with its
    // page; the first is closed and opened again.
    m_sim->unplug(1);
    m_sim = nullptr;
    // A fresh simulation starts its counts at zero, so one open port on it proves that the first
    // panel was opened again through the new backend.
    auto one = std::make_shared<TimedSim>();
    one->addPanel("/sim/0");
    pultex_hid::setBackend(one);
    // The message is a list led by its number. 109 makes the root count the panels again, as
    // deviceChanged() does when called directly.
    root->setCommand(QVariant(QVariantList{109}));
    QCOMPARE(captions(root->tabs()), QStringList{"Pultex 1"});
    QCOMPARE(root->controllers().size(), 1);
    QVERIFY(!page);
    // Opened only after the recount, so it reads what the departing controller wrote. Groups count
    // from 1: controller 1 is "Pultex2".
    QSettings own(PultexControl::ownSettingsFile(), QSettings::IniFormat);
    QCOMPARE(own.value("Pultex2/FunctionButton0").toInt(), 4);
    QVERIFY(root->controllers().at(0)->isOpen());
    QCOMPARE(one->openCount(0), 1);

    // One to two: a tab "Pultex 2", its own file read, model and CW key
    // control handed on, and the new panel opened as its file says.
    one->addPanel("/sim/1");
    m_model->setPultexSwitchChannel(1, 1);
    root->setCommand(QVariant(QVariantList{109}));
    QCOMPARE(captions(root->tabs()), (QStringList{"Pultex 1", "Pultex 2"}));
    PultexControl* added = root->controllers().at(1).get();
    QCOMPARE(added->panelNumber(), 1);
    // The 4 set before the panel went away has come back through the own file, and so has its
    // enabled state, checked below.
    QCOMPARE(added->buttonFunction(0), 4);
    QCOMPARE(added->options()->ui.cbReceiver->count(), 1);
    QVERIFY(added->isOpen());
    QCOMPARE(one->openCount(1), 1);
    // The model entry follows the new controller.
    added->setCurrentChannel(0);
    // The channel was first put to 0, so the following 1 is a real change. Exactly one signal
    // means the new controller is connected once.
    QSignalSpy ch(m_model, SIGNAL(pultexSwitchChannelChanged(uint, uint)));
    added->setCurrentChannel(1);
    QCOMPARE(ch.count(), 1);
    // The root goes first, so its controllers are closed while the backend they use is still set.
    root.reset();
    pultex_hid::setBackend(nullptr);
}

void TstPultexRoot::recountBeforeSettings()
{
    attach(2);
    auto root = make();
    m_sim->unplug(1);
    auto one = std::make_shared<TimedSim>();
    one->addPanel("/sim/0");
    pultex_hid::setBackend(one);
    // No settings were read or written before this call, the one difference from recount() that
    // matters here.
    root->deviceChanged();
    QCOMPARE(root->controllers().size(), 1);
    // No settings handled yet: no own file written.
    QVERIFY(!QFile::exists(PultexControl::ownSettingsFile()));
    root.reset();
    pultex_hid::setBackend(nullptr);
}

void TstPultexRoot::cwKeyObject()
{
    attach(2);
    auto root = make();
    // Nothing is set until a model or a message brings the key control.
    QCOMPARE(root->cwKeyControl(), nullptr);
    root->setDevManager(m_model);
    QCOMPARE(root->cwKeyControl(), CwKeyControl::instance());
    // Message 184 from the host reaches every controller's bus object.
    tarvCommand host(false, false, nullptr);
    connect(&host, &tarvCommand::sCommand, root.get(), &ControlPultex::setCommand);
    // Watches the root's way out to the host, to show that messages coming in are not sent back,
    // which could make them circle between host and root.
    QSignalSpy relayed(root.get(), &PultexAbstract::sCommand);
    host.setCWKeyObject(CwKeyControl::instance());
    for (const auto& c : root->controllers())
        QCOMPARE(c->bus()->cwKeyControl(), CwKeyControl::instance());
    // Any other message reaches no controller and comes not back.
    QList<QSignalSpy*> spies;
    // Held by pointer because a QSignalSpy cannot be copied into a list; deleted below once the
    // counts are checked.
    for (const auto& c : root->controllers())
        spies << new QSignalSpy(c->bus(), &tarvCommand::sCommand);
    host.panelBandUp(0);
    host.rxVfo(0, 0, 7000000.0);
    for (QSignalSpy* spy : spies)
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
    QCOMPARE(relayed.count(), 0);
    // Not a key control: null.
    root->setCwKeyObject(&host);
    // A tarvCommand is a QObject but no CwKeyControl, so the pointer held before is replaced by
    // null, in the root and in the controllers alike.
    QCOMPARE(root->cwKeyControl(), nullptr);
    QCOMPARE(root->controllers().at(1)->bus()->cwKeyControl(), nullptr);
}

void TstPultexRoot::relay()
{
    attach(2);
    auto root = make();
    QSignalSpy relayed(root.get(), &PultexAbstract::sCommand);
    // Both controllers' messages leave through the root's one signal, in the order of the calls.
    // The first comes from controller 1 yet carries 0, so its second value is not the panel
    // number.
    root->controllers().at(1)->callFunctionButton(1);
    root->controllers().at(0)->callFunctionButton(19);
    QCOMPARE(relayed.count(), 2);
    QCOMPARE(relayed.at(0).at(0).toList(), (QVariantList{110, 0u}));
    QCOMPARE(relayed.at(1).at(0).toList(), (QVariantList{118}));
}

void TstPultexRoot::ownFileAtConstruction()
{
    {
        // The block ends the QSettings object, which writes the file out before make() reads it.
        QSettings own(PultexControl::ownSettingsFile(), QSettings::IniFormat);
        own.setValue("Pultex1/FunctionButton3", 9);
        // The key "FunctionDial-1" belongs to dial 0, as the check of dialFunction(0) shows,
        // whereas "FunctionButton3" is simply button 3, shown on pbFunc4.
        own.setValue("Pultex1/FunctionDial-1", 2);
        own.setValue("Pultex1/Options/Enable", true);
    }
    attach(1);
    auto root = make();
    PultexControl* c = root->controllers().at(0).get();
    QCOMPARE(c->buttonFunction(3), 9);
    QCOMPARE(c->dialFunction(0), 2);
    QCOMPARE(c->options()->ui.pbFunc4->text(), QStringLiteral("NR"));
    // Enabled in the file: opened at once.
    QVERIFY(c->isOpen());
}

void TstPultexRoot::settingsGoToEveryController()
{
    attach(2);
    auto root = make();
    // The position of an action in the group is the function number: action 3 gives function 3.
    root->controllers().at(0)->buttonGroup(0)->actions().at(3)->trigger();
    root->controllers().at(1)->buttonGroup(0)->actions().at(8)->trigger();
    QSettings s(m_dir.filePath("every.ini"), QSettings::IniFormat);
    // A null object must be passed over without harm, here and in readProfile() below.
    root->writeSettings(nullptr);
    root->writeSettings(&s);
    root->writeProfile(&s);
    // The profile went into the same object and added no further group, so there is one group for
    // each controller and nothing else.
    QCOMPARE(s.childGroups(), (QStringList{"Pultex1", "Pultex2"}));
    QCOMPARE(s.value("Pultex2/FunctionButton0").toInt(), 8);
    QSettings p(m_dir.filePath("profile.ini"), QSettings::IniFormat);
    // Values unlike those set above, and different for each panel, so a profile that is not read
    // or goes to the wrong controller is noticed.
    p.setValue("Pultex1/FunctionButton0", 12);
    p.setValue("Pultex2/FunctionButton0", 13);
    root->readProfile(nullptr);
    root->readProfile(&p);
    QCOMPARE(root->controllers().at(0)->buttonFunction(0), 12);
    QCOMPARE(root->controllers().at(1)->buttonFunction(0), 13);
    root->retranslate();
}

void TstPultexRoot::deinitCloses()
{
    attach(2);
    auto root = make();
    for (const auto& c : root->controllers())
        c->options()->ui.chbEnable->setChecked(true);
    // Checked first, so that the zero after deinit() means two ports were closed, not that none
    // was ever open.
    QCOMPARE(m_sim->openCount(0) + m_sim->openCount(1), 2);
    root->deinit();
    for (const auto& c : root->controllers())
        QVERIFY(!c->isOpen());
    QCOMPARE(m_sim->openCount(0) + m_sim->openCount(1), 0);
    // The second call finds every panel closed already and has to pass without effect.
    root->deinit();
}

// The controllers' pages and the tabs are widgets, so the test needs the application object this
// macro creates.
QTEST_MAIN(TstPultexRoot)
#include "tst_pultex_root.moc"
