/*
 * Builds the real main window around fake devices and checks what it shows, sends and stores.
 * Input goes in through widgets, public slots or singleton signals; results are read back from
 * widget state, from the command bus, from the settings and profile files, or from the singletons
 * the window is wired to. Those singletons and the settings folder are shared by all tests, so the
 * folder is wiped before each test function and each data row. Bus recorders are created after the
 * preparation steps, which keeps the traffic of the preparation out of the comparison.
 */
#include "AntSwitcher.h"
#include "CatLoader.h"
#include "Common.h"
#include "DeviceAbstract.h"
#include "DeviceControl.h"
#include "DeviceManagerAbstract.h"
#include "IqRecorder.h"
#include "IqRecorderOption.h"
#include "MediatorMainWindowSize.h"
#include "MediatorTxControls.h"
#include "ProfileManager.h"
#include "PultexLoader.h"
#include "SettingsBackup.h"
#include "SoundOut.h"
#include "SoundOutOptions.h"
#include "Tarvos2.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "TciSettings.h"
#include "VacManager.h"
#include "VacManagerOptions.h"
#include "tarvCommand.h"
#include "tarvMainWindow.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"
#include "ModulationWidget.h"
#include "CwParam.h"
#include "CwKeyControl.h"
#include "FontManager.h"
#include "Futures.h"
#include "IQFile.h"
#include "HighResTimer.h"
#include "KeyControl.h"
#include "KeySequence.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MixerControl.h"
#include "NfmSync.h"
#include "PowerMeterProc.h"
#include "SensorsControl.h"
#include "SkimmerControl.h"
#include "SkimmerControlItem.h"
#include "StyleSheetControl.h"
#include "SyncControl.h"
#include "SyncOptions.h"
#include "SpotServer.h"
#include "tarvBandScope.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

using Messages = QList<QVariantList>;

// Every message the window's bus sends to the device host.
class BusRecorder : public QObject
{
public:
    // Recording starts at construction, so a test prepares its window first and creates the
    // recorder just before the action it wants to observe. The connection uses the recorder as its
    // context object and ends with it, which lets a test use one recorder in an inner scope and a
    // fresh one afterwards.
    explicit BusRecorder(tarvCommand* bus)
    {
        connect(bus, &tarvCommand::sCommand, this, [this](const QVariant& v) { messages << v.toList(); });
    }
    // The messages whose id is in `ids`, in order.
    Messages only(const QList<int>& ids) const
    {
        Messages out;
        for (const QVariantList& m : messages) {
            if (!m.isEmpty() && ids.contains(m.first().toInt()))
                out << m;
        }
        return out;
    }
    // The bare ids in order of sending, for tests that care about the position of a message and
    // not its values. An empty message counts as id 0 here, whereas only() skips it.
    QList<int> ids() const
    {
        QList<int> out;
        for (const QVariantList& m : messages)
            out << m.value(0).toInt();
        return out;
    }
    Messages messages;
};

// Taking a list of QVariant lets one call mix bool, int and unsigned values, as in msg({24, 0u,
// -1, false}).
QVariantList msg(std::initializer_list<QVariant> values)
{
    return QVariantList(values);
}

// Compares message lists element by element as integers and booleans.
QString describe(const Messages& list)
{
    QStringList parts;
    for (const QVariantList& m : list) {
        QStringList values;
        for (const QVariant& v : m)
            values << v.toString();
        parts << "[" + values.join(',') + "]";
    }
    return parts.join(' ');
}

template <typename T>
T* child(QObject& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

// A file that cannot be opened reads as empty, the same as an empty file. A test comparing two
// files therefore also has to check for some expected content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives -1 for a name the device list does not hold; callers check for that before they pass the
// index to setDevice().
int deviceIndex(tarvMainWindow& window, const QString& name)
{
    return window.deviceControl()->devices().indexOf(name);
}

// How many connections a signal of any object has; QObject::receivers() is
// reachable through a derived class only.
struct ReceiverProbe : QObject
{
    static int count(const QObject* object, const char* signal)
    {
        // The protected member is named through the derived class, which the language allows, but
        // the resulting pointer has the type of a QObject member. That is why it can be called on
        // any object and not just on a ReceiverProbe.
        const auto receivers = &ReceiverProbe::receivers;
        return (object->*receivers)(signal);
    }
};

using Mode = DeviceFunctionsAbstract::Mode;

// A mode chosen in a transceiver window's mode selector, as a click on its
// button does, and the window's two reports of it (the test device lists no
// modes, so the window's own mode handler stops before it reports).
void chooseMode(tarvReceiverWindow* window, int mode)
{
    window->modulationWidget()->setModulation(Mode(mode));
    emit window->modulationChanged(window->trx(), Mode(mode));
    emit window->cwWarningChanged(window->trx());
}

// One window for all rows of a test function that only look at what a
// freshly built window holds (names, pages): built by its first row, gone
// before the next function's set-up. Building a window for each of some 60
// such rows took most of the executable's time under the sanitizers.
std::unique_ptr<tarvMainWindow> g_shared;
// The test function the shared window was built for. It is kept as a copy of the name, so
// comparing it with currentTestFunction() compares the text and not the pointers.
QByteArray g_sharedFor;

tarvMainWindow& sharedWindow()
{
    // A row of the same function gets the existing window, a row of another function a new one.
    if (!g_shared || g_sharedFor != QTest::currentTestFunction()) {
        // The old window is destroyed before the new one is built. Assigning the new one straight
        // away would have both alive for a moment, both wired to the same singletons.
        g_shared.reset();
        g_shared = std::make_unique<tarvMainWindow>();
        g_sharedFor = QTest::currentTestFunction();
    }
    return *g_shared;
}

} // namespace

// The port field of the first receiver's tab on the skimmer link's page.
static QSpinBox* skimmerPort(tarvMainWindow& window)
{
    // Null when the window has no skimmer control or the control has no first item. Tests that use
    // the result directly rely on both being there.
    QWidget* item = window.skimmerControl() ? window.skimmerControl()->item(0) : nullptr;
    return item ? item->findChild<QSpinBox*>(QStringLiteral("sbPort")) : nullptr;
}

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, with init() called before
// each of those runs.
class tst_main_window_parts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void objectNames_data();
    void objectNames();
    void optionPages_data();
    void optionPages();
    void metaTypes_data();
    void metaTypes();
    void windowFont();
    void styleRefresh_data();
    void styleRefresh();
    void powerMeterLinks();
    void profileNameSwitchRetitles();
    void launcherSyncAndSkimmerInSettingsAndProfiles();
    void powerOnSendsTheWindowState();
    void powerOff();
    void refusedOpenOrStartStops_data();
    void refusedOpenOrStartStops();
    void startPowerCycleAndCloseWithoutCat();
    void widths_data();
    void widths();
    void txControlsMediatorJoinedOnce();
    void txControlsFollowTheModes_data();
    void txControlsFollowTheModes();
    void cwWarning_data();
    void cwWarning();
    void cpuText_data();
    void cpuText();
    void titles_data();
    void titles();
    void preampSteps_data();
    void preampSteps();
    void preampValueTexts();
    void volumeAndMonitor();
    void firstStartDefaults();
    void settingsPerDevice();
    void applyPromotesWithMatchingChecksum();
    void profilesStoredListedRecalledRemoved();
    void profileNamesStayInTheFolder_data();
    void profileNamesStayInTheFolder();
    void currentProfileNames_data();
    void currentProfileNames();
    void tciPageFreedOnce();
    void hubHoldsTheSharedControls();
    void linksMadeOnce_data();
    void linksMadeOnce();
    void waterfallFilterReachesTheHub_data();
    void waterfallFilterReachesTheHub();
};

void tst_main_window_parts::initTestCase()
{
    // Refused profile names are printed, not shown in a modal box.
    qputenv("TARVOS2_TEST_PRINT_MESSAGES", "1");
}

void tst_main_window_parts::init()
{
    // Only a change of test function drops the shared window; between rows of one function it
    // stays. This comes before the folder is removed, so anything the window may still write while
    // it goes down cannot land in the fresh folder.
    if (g_sharedFor != QTest::currentTestFunction())
        g_shared.reset();
    // Each run starts as a first start would, without stored options or profiles. For rows that
    // use the shared window the folder disappears under a living window, so such rows may look
    // only at its widgets and not at its files.
    QDir(Common::settingsPath()).removeRecursively();
    QVERIFY(QDir().mkpath(Common::settingsPath() + "/profiles"));
    Tarvos2::initArguments({QCoreApplication::applicationFilePath()});
}

void tst_main_window_parts::cleanupTestCase()
{
    // The window has to go while the application object still exists. Left to the destruction of
    // globals, it would be deleted after main() had returned and the application was gone.
    g_shared.reset();
}

void tst_main_window_parts::objectNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // Pairs of object name and exact class name. Style sheets and findChild() calls depend on such
    // names, so renaming a widget in the window needs the same change here.
    const QList<std::pair<const char*, const char*>> rows = {
        {"ButtonPower", "QPushButton"},        {"WidgetRx2", "QWidget"},
        {"ButtonRx2Enabled", "QPushButton"},   {"ButtonRx2Menu", "QPushButton"},
        {"ButtonPreampSwitch", "QPushButton"}, {"ButtonPreamMenu", "QPushButton"},
        {"ButtonBandScope", "QPushButton"},    {"ButtonPA", "QPushButton"},
        {"ButtonSC", "QPushButton"},           {"ButtonMemory", "QPushButton"},
        {"WidgetSliders", "QWidget"},          {"LabelMainVolume", "QLabel"},
        {"SliderVolume", "TarvSlider"},        {"ButtonMute", "QPushButton"},
        {"LabelMonitor", "QLabel"},            {"SliderMonitor", "TarvSlider"},
        {"ButtonMonitor", "QPushButton"},      {"ButtonMonitorMenu", "QPushButton"},
        {"ButtonProfiles", "QPushButton"},     {"ButtonDevice", "QPushButton"},
        {"ButtonOptions", "QPushButton"},      {"ButtonAbout", "QPushButton"},
        {"ButtonHide", "QPushButton"},         {"ButtonShowNormal", "QPushButton"},
        {"ButtonClose", "QPushButton"},        {"WidgetCentral", "QWidget"},
        {"WidgetMainBar", "QWidget"},          {"WindowItems", "QMainWindow"},
        {"SplitterItems", "QSplitter"},        {"DockBandScope", "TarvDockWidget"},
        {"DockMemory", "TarvDockWidget"},      {"WidgetStatusBar", "QWidget"},
        {"LabelTimeUTC", "QLabel"},            {"LabelWindowSize", "QLabel"},
        {"LabelCpuUsageIcon", "QLabel"},       {"LabelCpuUsage", "QLabel"},
        {"LabelServerIcon", "QLabel"},         {"LabelFan", "QLabel"},
        {"LabelTimeLoc", "QLabel"},            {"PreampSlider", "TarvSlider"},
        {"MenuPreamp", "QMenu"},               {"MenuMonitor", "QMenu"},
        {"MenuRx2", "QMenu"},                  {"GroupPreamp", "QActionGroup"},
        {"GroupRx2", "QActionGroup"},
    };
    for (const auto& [name, className] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className);
}

void tst_main_window_parts::objectNames()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    tarvMainWindow& window = sharedWindow();
    QCOMPARE(window.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window.command()->objectName(), QStringLiteral("MainWindowCommand"));
    // The search is recursive and covers every QObject, not just widgets, so menus and action
    // groups are found too. A size of 1 shows both that the name exists and that no second object
    // carries it.
    const QList<QObject*> found = window.findChildren<QObject*>(name);
    QCOMPARE(found.size(), 1);
    // className() reports the most derived class that has its own meta object. A TarvSlider passes
    // only as "TarvSlider"; the name of its base class would not match.
    QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
}

void tst_main_window_parts::optionPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("what");
    QTest::newRow("device host") << int(tarvOptions::DEVICE) << "device";
    QTest::newRow("sound card") << int(tarvOptions::SOUND_CARD) << "sound";
    QTest::newRow("cables") << int(tarvOptions::VAC) << "vac";
    QTest::newRow("CAT loader") << int(tarvOptions::CAT) << "cat";
    QTest::newRow("panel loader") << int(tarvOptions::PANEL) << "panel";
    QTest::newRow("IQ recorder") << int(tarvOptions::IQ_RECORDER) << "iq";
    QTest::newRow("TCI") << int(tarvOptions::TCI) << "tci";
    QTest::newRow("program launcher") << int(tarvOptions::FEATURES) << "launcher";
    QTest::newRow("sync") << int(tarvOptions::SYNC) << "sync";
    QTest::newRow("shortcuts") << int(tarvOptions::SHORTCUTS) << "shortcuts";
    QTest::newRow("manager plug-in") << int(tarvOptions::STEND) << "manager";
    QTest::newRow("spots") << int(tarvOptions::SPOTS) << "spots";
    QTest::newRow("CW skimmer") << int(tarvOptions::SKIMMER) << "skimmer";
}

void tst_main_window_parts::optionPages()
{
    QFETCH(int, page);
    QFETCH(QString, what);
    tarvMainWindow& window = sharedWindow();
    // Finds the widget that must sit on the page under test. The last branch has no test of its
    // own and takes whatever is left, which is "tci" in the present table; a new row therefore
    // needs its own branch, or it would be checked against the TCI page.
    QWidget* widget = what == "device"  ? static_cast<QWidget*>(window.deviceControl())
                      : what == "sound" ? static_cast<QWidget*>(SoundOut::instance()->options())
                      : what == "vac"   ? static_cast<QWidget*>(VacManager::instance()->options())
                      : what == "cat"   ? static_cast<QWidget*>(window.catLoader())
                      : what == "panel" ? static_cast<QWidget*>(window.pultexLoader())
                      : what == "iq"    ? static_cast<QWidget*>(IqRecorder::instance()->options())
                      : what == "launcher"  ? static_cast<QWidget*>(window.futures())
                      : what == "sync"      ? static_cast<QWidget*>(SyncControl::instance()->options())
                      : what == "shortcuts" ? static_cast<QWidget*>(KeySequence::instance())
                      : what == "manager"   ? window.managerLoader()->getGui()
                      : what == "spots"     ? SpotServer::instance()->options()
                      : what == "skimmer"   ? window.skimmerControl()->mainWidget()
                                        : static_cast<QWidget*>(TciManager::instance().settings());
    QVERIFY(widget);
    QStackedWidget* pages = nullptr;
    // The dialog's pages may contain stacked widgets themselves, so the outer one is recognised by
    // its number of pages.
    for (QStackedWidget* stack : window.optionsDialog()->findChildren<QStackedWidget*>()) {
        if (stack->count() == tarvOptions::pageCount)
            pages = stack;
    }
    QVERIFY(pages);
    // On its own page and on no other.
    for (int i = 0; i < pages->count(); ++i)
        QCOMPARE(pages->widget(i)->isAncestorOf(widget), i == page);
}

void tst_main_window_parts::metaTypes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("type");
    // qMetaTypeId() gives the id of the C++ type and the test asks for the id by name. Both must
    // agree, so a name registered for another type fails just like an unknown one, for which
    // QMetaType::type() returns 0.
    QTest::newRow("Modulation") << QByteArray("Modulation") << qMetaTypeId<DeviceFunctionsAbstract::Mode>();
    // Expects size_t to be unsigned long, as on 64-bit Linux. On a platform where it is another
    // type this row and the next would need another id.
    QTest::newRow("size_t") << QByteArray("size_t") << int(QMetaType::ULong);
    QTest::newRow("std::size_t") << QByteArray("std::size_t") << int(QMetaType::ULong);
    QTest::newRow("IQ file format") << QByteArray("zq::file::IQFile::Format")
                                    << qMetaTypeId<zq::file::IQFile::Format>();
    QTest::newRow("CTCSS tone") << QByteArray("NfmSync::CtcssTone") << qMetaTypeId<NfmSync::CtcssTone>();
    QTest::newRow("mixer mode") << QByteArray("MixerControl::MixerMode") << qMetaTypeId<MixerControl::MixerMode>();
    QTest::newRow("CW parameters") << QByteArray("SDR::CwParam") << qMetaTypeId<SDR::CwParam>();
}

void tst_main_window_parts::metaTypes()
{
    QFETCH(QByteArray, name);
    QFETCH(int, type);
    // The names stay registered once a window was built: one window for all
    // rows keeps the executable within its time-out under the sanitizers.
    static bool built = false;
    // The window is needed only for the registrations it makes and is destroyed at once. The type
    // table belongs to the process, so the later rows still find the names.
    if (!built) {
        tarvMainWindow window;
        built = true;
    }
    // Queued string connections and the plug-ins find the type by this name.
    QCOMPARE(QMetaType::type(name.constData()), type);
}

void tst_main_window_parts::windowFont()
{
    tarvMainWindow window;
    // Computed from the same application font the window starts from, so the test checks that the
    // window applies the font manager's answer, whatever size the machine's default font has.
    const QFont expected = FontManager::instance()->getWindowFont(QApplication::font());
    QCOMPARE(window.font().pointSizeF(), expected.pointSizeF());
    QCOMPARE(window.font().family(), expected.family());
}

void tst_main_window_parts::styleRefresh_data()
{
    QTest::addColumn<bool>("highDpi");
    QTest::newRow("4K") << true;
    QTest::newRow("standard") << false;
}

void tst_main_window_parts::styleRefresh()
{
    QFETCH(bool, highDpi);
    tarvMainWindow window;
    window.show();
    auto* bar = child<QWidget>(window, "WidgetMainBar");
    auto* layout = child<QHBoxLayout>(window, "LayoutMainBar");
    QVERIFY(bar && layout);
    auto* sliders = child<QWidget>(window, "WidgetSliders");
    auto* memory = child<QWidget>(window, "ButtonMemory");
    // At standard density the sliders stand somewhere behind the memory button. The position is
    // remembered, not written as a number, so that the standard row can ask for exactly the same
    // place after the refresh.
    const int slidersBefore = layout->indexOf(sliders);
    QVERIFY(slidersBefore > layout->indexOf(memory));
    auto* box = window.optionsDialog()->findChild<QCheckBox*>("chbDisplay4K");
    QVERIFY(box);
    box->setChecked(highDpi);
    // The switch itself already reached the windows; the refresh after a
    // style change must apply it again.
    for (tarvReceiverWindow* w : window.receiverWindows())
        w->on4K(!highDpi);
    // The loop above has put the receiver windows into the opposite density, so a refresh that did
    // nothing would leave is4K() wrong at the end of the test.
    emit StyleSheetControl::instance()->updateGuiControls();
    if (highDpi) {
        QCOMPARE(bar->minimumHeight(), 38);
        QCOMPARE(bar->maximumHeight(), 38);
        // Just before the memory button, at position 9.
        QCOMPARE(layout->indexOf(sliders), 9);
        QCOMPARE(layout->indexOf(memory), 10);
    } else {
        QVERIFY(bar->maximumHeight() != 38);
        QCOMPARE(layout->indexOf(sliders), slidersBefore);
    }
    // Each transceiver window takes the density (its VFO A font, 80 or 52).
    for (tarvReceiverWindow* w : window.receiverWindows())
        QCOMPARE(w->is4K(), highDpi);
}

void tst_main_window_parts::powerMeterLinks()
{
    // The meter object is a singleton that outlives the window, while the links to it are expected
    // once a window has been built. The two values differ, so swapping rms and peak would be
    // noticed.
    tarvMainWindow window;
    // The sensor hub's transmit power reaches the meters' smoother.
    emit SensorsControl::instance()->powerRmsChanged(42.5f);
    emit SensorsControl::instance()->powerPeakChanged(61.0f);
    QCOMPARE(PowerMeterProc::instance()->rms(), 42.5f);
    QCOMPARE(PowerMeterProc::instance()->peak(), 61.0f);
    // The device's own report over the bus changes nothing the meters show.
    window.command()->setCommand(QVariant(QVariantList{101, 0u, 0u, 77.0}));
    // The bus message carried 77, which is neither 42.5 nor 61, so a report that slipped through
    // to either value would show here.
    QCOMPARE(PowerMeterProc::instance()->rms(), 42.5f);
    QCOMPARE(PowerMeterProc::instance()->peak(), 61.0f);
    // Each link made once.
    QVERIFY(QObject::disconnect(window.command(), SIGNAL(sMeterPower(quint32,quint32,double)), &window,
                                SLOT(setPowerMeter(quint32,quint32,double))));
    QVERIFY(!QObject::disconnect(window.command(), SIGNAL(sMeterPower(quint32,quint32,double)), &window,
                                 SLOT(setPowerMeter(quint32,quint32,double))));
    QVERIFY(QObject::disconnect(SensorsControl::instance(), &SensorsAbstract::powerRmsChanged,
                                PowerMeterProc::instance(), &PowerMeterProc::setRms));
    QVERIFY(!QObject::disconnect(SensorsControl::instance(), &SensorsAbstract::powerRmsChanged,
                                 PowerMeterProc::instance(), &PowerMeterProc::setRms));
    QVERIFY(QObject::disconnect(SensorsControl::instance(), &SensorsAbstract::powerPeakChanged,
                                PowerMeterProc::instance(), &PowerMeterProc::setPeak));
    QVERIFY(!QObject::disconnect(SensorsControl::instance(), &SensorsAbstract::powerPeakChanged,
                                 PowerMeterProc::instance(), &PowerMeterProc::setPeak));
}

void tst_main_window_parts::profileNameSwitchRetitles()
{
    tarvMainWindow window;
    // As the profile menu adds one: stored, listed and current.
    window.profileManager()->onProfileAdd(QStringLiteral("Contest"));
    QCOMPARE(window.profileManager()->current(), QStringLiteral("Contest"));
    auto* box = window.optionsDialog()->findChild<QCheckBox*>("chbProfileNameInTitle");
    QVERIFY(box);
    box->setChecked(false);
    QVERIFY(!window.windowTitle().contains("[Contest]"));
    // A check box emits its toggled signal only when the state really changes. Starting from
    // unchecked makes this call a change, and with it a new title.
    box->setChecked(true);
    QVERIFY2(window.windowTitle().endsWith("   [Contest]"), qPrintable(window.windowTitle()));
    box->setChecked(false);
    QVERIFY(!window.windowTitle().contains("[Contest]"));
}

void tst_main_window_parts::launcherSyncAndSkimmerInSettingsAndProfiles()
{
    {
        // The inner scope ends the first window before the file is read, and close() is what
        // writes the settings. The second window further down then has to get its values from that
        // file.
        tarvMainWindow window;
        window.futures()->findChildren<QLabel*>("labelFutures").value(3)->setText("/bin/true");
        SyncControl::instance()->options()->findChild<QSpinBox*>("sbPort")->setValue(4567);
        skimmerPort(window)->setValue(7400);
        window.close();
    }
    // Inside the device's group, beside the CAT plug-ins' groups.
    QSettings saved(SettingsBackup::instance()->settingsFile(), QSettings::IniFormat);
    // The group is named after the current device, which the test does not assume. It is found as
    // the one top-level group that holds the launcher path.
    const QStringList groups = saved.childGroups();
    QString device;
    for (const QString& g : groups) {
        if (saved.contains(g + "/Futures/Path3"))
            device = g;
    }
    QVERIFY2(!device.isEmpty(), qPrintable(groups.join(',')));
    QCOMPARE(saved.value(device + "/Futures/Path3").toString(), QStringLiteral("/bin/true"));
    QCOMPARE(saved.value(device + "/SyncControl/Port").toInt(), 4567);
    // The skimmer link's group sits at the top level, one group per receiver.
    QCOMPARE(saved.value("CwSkimmer/Skimmer0/Port").toInt(), 7400);
    QVERIFY(!saved.contains(device + "/CwSkimmer/Skimmer0/Port"));

    tarvMainWindow window;
    QCOMPARE(window.futures()->findChildren<QLabel*>("labelFutures").value(3)->text(), QStringLiteral("/bin/true"));
    QCOMPARE(int(SyncControl::instance()->options()->port()), 4567);
    QCOMPARE(skimmerPort(window)->value(), 7400);
    window.addProfile(QStringLiteral("Launch"));
    QSettings profile(tarvMainWindow::profilePath(QStringLiteral("Launch")), QSettings::IniFormat);
    // The profile uses other group names than the settings file: the launcher path is under
    // Futures there and Features here, the sync port under SyncControl there and Manager here.
    // Both spellings are part of the stored format, so making them alike would lose stored values.
    QCOMPARE(profile.value("Features/Path3").toString(), QStringLiteral("/bin/true"));
    QCOMPARE(profile.value("Manager/Port").toInt(), 4567);
    QCOMPARE(profile.value("CwSkimmer/Skimmer0/Port").toInt(), 7400);
    profile.setValue("CwSkimmer/Skimmer0/Port", 7500);
    profile.setValue("Manager/Port", 5678);
    profile.setValue("Features/Path3", QString());
    // Writes the three edits to disk before the window is told to read the profile. Each new value
    // differs from the one the window holds, and the empty path shows that an empty entry clears
    // the label and does not keep the old text.
    profile.sync();
    window.selectProfile(QStringLiteral("Launch"));
    QCOMPARE(int(SyncControl::instance()->options()->port()), 5678);
    QCOMPARE(skimmerPort(window)->value(), 7500);
    QVERIFY(window.futures()->findChildren<QLabel*>("labelFutures").value(3)->text().isEmpty());
}

void tst_main_window_parts::powerOnSendsTheWindowState()
{
    tarvMainWindow window;
    window.show();
    auto* power = child<QPushButton>(window, "ButtonPower");
    child<QPushButton>(window, "ButtonMute")->setChecked(true);
    child<TarvSlider>(window, "SliderVolume")->setValue(-20);
    child<TarvSlider>(window, "SliderMonitor")->setValue(35);
    child<QPushButton>(window, "ButtonPA")->setChecked(true);
    // The recorder comes after all the widget changes, so it sees only what switching the power on
    // sends. The settings made above must therefore be repeated by the power-on sequence itself.
    BusRecorder bus(window.command());
    power->setChecked(true);
    // These ids only select messages; their order is tested through the expected list. In that
    // list, receiver -1 in messages 22 and 24 goes with the main slider, here -20, while channels
    // 0 and 1 of transceivers 0 and 1 each report their own volume and mute.
    const QList<int> sequence{0, 1, 24, 22, 68, 69, 79, 174, 180, 181};
    // The mute was set after the volume: the volume unmuted first. Between
    // the monitor and the PA every transceiver window sends its state, here
    // the volumes and mutes of its two channels.
    const Messages expected{msg({0, true}),          msg({1, true}),          msg({24, 0u, -1, false}),
                            msg({22, 0u, -1, -20}),  msg({68, 0u, false}),    msg({69, 0u, 35}),
                            msg({22, 0u, 0, 0}),     msg({22, 0u, 1, 0}),     msg({24, 0u, 0, false}),
                            msg({24, 0u, 1, false}), msg({22, 1u, 0, 0}),     msg({22, 1u, 1, 0}),
                            msg({24, 1u, 0, false}), msg({24, 1u, 1, false}), msg({79, 0u, true}),
                            msg({174, false}),       msg({180, true}),        msg({181, true})};
    QCOMPARE(describe(bus.only(sequence)), describe(expected));
    // The band scope's command follows the PA, before the generator flag.
    const QList<int> ids = bus.ids();
    // This also proves that message 14 was sent at all: indexOf() would give -1 for it, and -1 is
    // never greater than the position of 79.
    QVERIFY(ids.indexOf(14) > ids.indexOf(79));
    QVERIFY(ids.indexOf(14) < ids.indexOf(174));
    // The device cannot be changed while the radio is on; the tests for switching off wait for the
    // same box to become usable again.
    QVERIFY(!window.deviceControl()->findChild<QComboBox*>()->isEnabled());
}

void tst_main_window_parts::powerOff()
{
    tarvMainWindow window;
    window.show();
    auto* power = child<QPushButton>(window, "ButtonPower");
    power->setChecked(true);
    BusRecorder bus(window.command());
    power->setChecked(false);
    // The list is compared without a filter, so switching off may send these two messages and
    // nothing else. Their order is the reverse of switching on: message 1 goes false first, then
    // message 0.
    QCOMPARE(describe(bus.messages), describe({msg({1, false}), msg({0, false})}));
    // The box is released some time after the button call has returned, so the test runs the event
    // loop for up to 10 seconds, not expecting it at once.
    QTRY_VERIFY_WITH_TIMEOUT(window.deviceControl()->findChild<QComboBox*>()->isEnabled(), 10000);
}

void tst_main_window_parts::refusedOpenOrStartStops_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("sent");
    // A refused open ends the sequence after message 0, a refused start after message 1. In
    // neither case is a [1,false] or [0,false] expected afterwards.
    QTest::newRow("open refused") << QByteArray("openResult") << describe({msg({0, true})});
    QTest::newRow("start refused") << QByteArray("startResult") << describe({msg({0, true}), msg({1, true})});
}

void tst_main_window_parts::refusedOpenOrStartStops()
{
    QFETCH(QByteArray, property);
    QFETCH(QString, sent);
    QElapsedTimer built;
    built.start();
    tarvMainWindow window;
    window.show();
    DeviceAbstract* device = window.deviceControl()->deviceList().value(window.deviceControl()->currentDevice());
    QVERIFY(device);
    // The property tells the test device to refuse. It has to be set before the button is pressed,
    // because the answer is needed during the power-on sequence.
    device->setProperty(property.constData(), false);
    {
        // The window's own start-up messages (its receivers' volume and
        // mute among them) pass first: a slow machine sends them late, and
        // each transceiver window pushes its state once more 1.1 s after it
        // read its settings. So: quiet for 300 ms, and not before 2 s.
        BusRecorder settling(window.command());
        // No message count equals -1, so the first pass always runs.
        int seen = -1;
        // Each pass notes the count, waits 300 ms and looks again. The loop ends when a pass
        // brought nothing new and at least 2 s have gone by since before the window was built. The
        // limit of 100 passes caps it at about 30 s, and the check after the loop then tells a
        // quiet window from one that never stopped.
        for (int i = 0; i < 100 && (settling.messages.size() != seen || built.elapsed() < 2000); ++i) {
            seen = settling.messages.size();
            QTest::qWait(300);
        }
        // They come to an end: a window that keeps tuning (its VFO B fed
        // back from the TCI state, say) never falls quiet.
        QCOMPARE(settling.messages.size(), seen);
    }
    BusRecorder bus(window.command());
    auto* power = child<QPushButton>(window, "ButtonPower");
    power->setChecked(true);
    // Checked without running the event loop in between: the refusal has to push the button back
    // up before setChecked() returns.
    QVERIFY(!power->isChecked());
    // The messages of the power-on sequence (the panoramas' own tuning
    // messages go out whether the radio is on or not).
    const QList<int> sequence{0, 1, 12, 14, 21, 22, 24, 68, 69, 79, 174, 180, 181};
    QCOMPARE(describe(bus.only(sequence)), sent);
    QTRY_VERIFY_WITH_TIMEOUT(window.deviceControl()->findChild<QComboBox*>()->isEnabled(), 10000);
    // Nothing is sent later either.
    QTest::qWait(300);
    QCOMPARE(describe(bus.only(sequence)), sent);
}

void tst_main_window_parts::startPowerCycleAndCloseWithoutCat()
{
    tarvMainWindow window;
    QVERIFY(window.catLoader()->plugins().isEmpty());
    window.show();
    auto* power = child<QPushButton>(window, "ButtonPower");
    power->setChecked(true);
    QVERIFY(power->isChecked());
    // Asking for a start while the radio is already on must leave it on; the call sets a state and
    // does not toggle it.
    window.tarvStart(1, false);
    QVERIFY(power->isChecked());
    window.tarvStart(0, false);
    QVERIFY(!power->isChecked());
    power->setChecked(true);
    // Created after the second power-on, so the list holds only what close() sends.
    BusRecorder bus(window.command());
    window.close();
    // Closing powers off and saves.
    QCOMPARE(describe(bus.only({0, 1})), describe({msg({1, false}), msg({0, false})}));
    QVERIFY(QFile::exists(SettingsBackup::instance()->settingsFile()));
}

void tst_main_window_parts::widths_data()
{
    QTest::addColumn<bool>("antennas");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<bool>("volume");
    // The rows sit on both sides of each limit. Without antennas the volume controls need more
    // than 890 pixels and the monitor controls more than 1100; with an antenna switcher the limits
    // move to 1000 and 1250. The limit itself still hides the controls: 890 hides them, 891 shows
    // them.
    QTest::newRow("890") << false << 890 << false << false;
    QTest::newRow("891") << false << 891 << false << true;
    QTest::newRow("1100") << false << 1100 << false << true;
    QTest::newRow("1101") << false << 1101 << true << true;
    QTest::newRow("antennas 1000") << true << 1000 << false << false;
    QTest::newRow("antennas 1001") << true << 1001 << false << true;
    QTest::newRow("antennas 1250") << true << 1250 << false << true;
    QTest::newRow("antennas 1251") << true << 1251 << true << true;
}

void tst_main_window_parts::widths()
{
    QFETCH(bool, antennas);
    QFETCH(int, width);
    QFETCH(bool, monitor);
    QFETCH(bool, volume);
    tarvMainWindow window;
    // Standard density, a transmitting device, with or without an antenna
    // switcher.
    window.sizeMediator()->setAntSwitcher(antennas);
    window.updateSize(QSize(width, 800));
    // The window is never shown here, so isVisible() would be false for every widget. isHidden()
    // reports whether the widget itself was hidden, whatever its parents do.
    for (const char* name : {"ButtonMute", "SliderVolume", "LabelMainVolume"})
        QCOMPARE(child<QWidget>(window, name)->isHidden(), !volume);
    for (const char* name : {"ButtonMonitor", "ButtonMonitorMenu", "SliderMonitor", "LabelMonitor"})
        QCOMPARE(child<QWidget>(window, name)->isHidden(), !monitor);
}

void tst_main_window_parts::txControlsMediatorJoinedOnce()
{
    tarvMainWindow window;
    MediatorTxControls* mediator = window.txControlsMediator();
    QVERIFY(mediator);
    QCOMPARE(window.receiverWindows().size(), 2);
    // Fed from the device (one transmitter, local) and the windows' modes.
    QCOMPARE(mediator->transceivers(), 1u);
    QVERIFY(!mediator->remote());
    QVERIFY(mediator->txAvalible());
    // One mode entry for each of the two receiver windows, although there is one transmitter only.
    QCOMPARE(mediator->modeCount(), 2);
    for (tarvReceiverWindow* w : window.receiverWindows()) {
        QCOMPARE(mediator->modulation(w->trx()), w->modulationWidget()->modulation());
        QCOMPARE(ReceiverProbe::count(w, SIGNAL(modulationChanged(uint,DeviceFunctionsAbstract::Mode))), 1);
    }
    QCOMPARE(ReceiverProbe::count(mediator, SIGNAL(txControlsVisibleChanged(bool))), 1);
    QCOMPARE(ReceiverProbe::count(mediator, SIGNAL(txMonMenuVisibleChanged(bool))), 1);
    // A device switch there and back makes no second link.
    const int a = window.deviceControl()->currentDevice();
    // Picks the other of the two fake devices, so the switch is a real change whichever one the
    // window started with. After switching back, a link made anew on each switch would raise the
    // counts below above 1.
    const int c = deviceIndex(window, a == deviceIndex(window, "Fake A") ? "Fake C" : "Fake A");
    QVERIFY(c >= 0);
    window.deviceControl()->setDevice(c);
    window.deviceControl()->setDevice(a);
    for (tarvReceiverWindow* w : window.receiverWindows())
        QCOMPARE(ReceiverProbe::count(w, SIGNAL(modulationChanged(uint,DeviceFunctionsAbstract::Mode))), 1);
    QCOMPARE(ReceiverProbe::count(mediator, SIGNAL(txControlsVisibleChanged(bool))), 1);
}

void tst_main_window_parts::txControlsFollowTheModes_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("shown");
    // The transmit controls disappear only when both windows are in WFM or DRM. One window in any
    // other mode of this table is enough to keep them: USB beside WFM shows them.
    QTest::newRow("WFM and DRM") << int(Mode::WFM) << int(Mode::DRM) << false;
    QTest::newRow("both WFM") << int(Mode::WFM) << int(Mode::WFM) << false;
    QTest::newRow("USB and WFM") << int(Mode::USB) << int(Mode::WFM) << true;
    QTest::newRow("DRM and CW") << int(Mode::DRM) << int(Mode::CW) << true;
}

void tst_main_window_parts::txControlsFollowTheModes()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, shown);
    tarvMainWindow window;
    window.show();
    // Wide enough for every monitor control.
    window.updateSize(QSize(1300, 800));
    const QList<tarvReceiverWindow*>& windows = window.receiverWindows();
    QCOMPARE(windows.size(), 2);
    // First both to a transmitting mode, so every row sees a change.
    chooseMode(windows.at(0), int(Mode::LSB));
    chooseMode(windows.at(1), int(Mode::LSB));
    QVERIFY(!child<QWidget>(window, "ButtonPA")->isHidden());
    // In the first row the pair goes from LSB/LSB over WFM/LSB to WFM/DRM, and only the last step
    // may hide the controls.
    chooseMode(windows.at(0), first);
    chooseMode(windows.at(1), second);
    for (const char* name : {"ButtonPA", "ButtonMonitor", "SliderMonitor", "LabelMonitor", "ButtonMonitorMenu"})
        QCOMPARE(child<QWidget>(window, name)->isHidden(), !shown);
    if (!shown)
        return;
    // The shown PA switch reaches the device through the window's bus.
    auto* pa = child<QPushButton>(window, "ButtonPA");
    // Brings the switch to a known state before the recorder starts. The click then has just one
    // possible result, on, and exactly one message 79 with true.
    pa->setChecked(false);
    BusRecorder bus(window.command());
    QTest::mouseClick(pa, Qt::LeftButton);
    QCOMPARE(describe(bus.only({79})), describe({msg({79, 0u, true})}));
}

void tst_main_window_parts::cwWarning_data()
{
    QTest::addColumn<bool>("rx2");
    QTest::addColumn<bool>("breakIn");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("warning");
    // Three things raise the warning in this table: the first window in CW, the second window in
    // CW while RX2 is on, and break-in switched on outside CW. CW in the second window does not
    // count while RX2 is off.
    QTest::newRow("first in CW") << false << false << int(Mode::CW) << int(Mode::AM) << true;
    QTest::newRow("second in CW, RX2 off") << false << false << int(Mode::AM) << int(Mode::CW) << false;
    QTest::newRow("second in CW, RX2 on") << true << false << int(Mode::AM) << int(Mode::CW) << true;
    QTest::newRow("SSB, break-in off") << true << false << int(Mode::USB) << int(Mode::LSB) << false;
    QTest::newRow("SSB, break-in on") << false << true << int(Mode::USB) << int(Mode::AM) << true;
}

void tst_main_window_parts::cwWarning()
{
    QFETCH(bool, rx2);
    QFETCH(bool, breakIn);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, warning);
    tarvMainWindow window;
    window.show();
    const QList<tarvReceiverWindow*>& windows = window.receiverWindows();
    QCOMPARE(windows.size(), 2);
    auto* label = child<QLabel>(window, "LabelCwWarning");
    QVERIFY(label);
    // RX2 and break-in are set before the modes, because chooseMode() ends by reporting
    // cwWarningChanged. The last report thus finds every input in its final state.
    child<QPushButton>(window, "ButtonRx2Enabled")->setChecked(rx2);
    for (tarvReceiverWindow* w : windows)
        w->findChild<QPushButton*>(QStringLiteral("ButtonBreakInEnable"))->setChecked(breakIn);
    chooseMode(windows.at(0), first);
    chooseMode(windows.at(1), second);
    QCOMPARE(!label->isHidden(), warning);
    // Leaving CW and break-in everywhere takes the warning down.
    for (tarvReceiverWindow* w : windows)
        w->findChild<QPushButton*>(QStringLiteral("ButtonBreakInEnable"))->setChecked(false);
    chooseMode(windows.at(0), int(Mode::AM));
    chooseMode(windows.at(1), int(Mode::AM));
    QVERIFY(label->isHidden());
}

void tst_main_window_parts::cpuText_data()
{
    QTest::addColumn<double>("load");
    QTest::addColumn<QString>("text");
    // The load is rounded to a whole number and kept within 0 to 100. 100.7 would round to 101 and
    // is held at 100, -0.3 gives 0 without a minus sign, and 42.5 goes up to 43, where rounding
    // halves to the even number would give 42.
    QTest::newRow("99.5") << 99.5 << "100%";
    QTest::newRow("100.7") << 100.7 << "100%";
    QTest::newRow("-0.3") << -0.3 << "0%";
    QTest::newRow("42.49") << 42.49 << "42%";
    QTest::newRow("42.5") << 42.5 << "43%";
}

void tst_main_window_parts::cpuText()
{
    QFETCH(double, load);
    QFETCH(QString, text);
    QCOMPARE(tarvMainWindow::cpuText(load), text);
}

void tst_main_window_parts::titles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("showProfile");
    QTest::addColumn<QString>("title");
    // Four spaces follow the device name, then comes the text, then three spaces and the profile
    // in brackets. With an empty text the three spaces are dropped and the bracket follows the
    // four directly. The four remain even when nothing comes after them.
    QTest::newRow("text and profile") << "Contest" << true << "Tarvos2 Fake A    Contest   [CW]";
    QTest::newRow("profile only") << "" << true << "Tarvos2 Fake A    [CW]";
    QTest::newRow("switch off") << "Contest" << false << "Tarvos2 Fake A    Contest";
    QTest::newRow("switch off, no text") << "" << false << "Tarvos2 Fake A    ";
}

void tst_main_window_parts::titles()
{
    QFETCH(QString, text);
    QFETCH(bool, showProfile);
    QFETCH(QString, title);
    tarvMainWindow window;
    window.profileManager()->onProfileAdd(QStringLiteral("CW"));
    QCOMPARE(window.profileManager()->current(), QStringLiteral("CW"));
    auto* box = window.optionsDialog()->findChild<QCheckBox*>(QStringLiteral("chbProfileNameInTitle"));
    QVERIFY(box);
    box->setChecked(showProfile);
    window.setTitleText(text);
    QCOMPARE(window.windowTitle(), title);
}

void tst_main_window_parts::preampSteps_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("sent");
    // The ways of changing the step treat the ends differently. Clicks and panel steps wrap round,
    // from 3 to 0 and from 0 to 3. A window's request is limited to the list, so 7 becomes 3 and
    // -2 becomes 0. The hub's number is ignored when it is out of range: with four steps, 4 is one
    // past the last index.
    QTest::newRow("click on the last") << 3 << "click" << 0 << true;
    QTest::newRow("click") << 1 << "click" << 2 << true;
    QTest::newRow("panel down on the first") << 0 << "down" << 3 << true;
    QTest::newRow("panel up on the last") << 3 << "up" << 0 << true;
    QTest::newRow("window asks 7") << 1 << "7" << 3 << true;
    QTest::newRow("window asks -2") << 2 << "-2" << 0 << true;
    QTest::newRow("hub 4 of four") << 1 << "hub4" << 1 << false;
    QTest::newRow("hub 2") << 1 << "hub2" << 2 << true;
}

void tst_main_window_parts::preampSteps()
{
    QFETCH(int, from);
    QFETCH(QString, action);
    QFETCH(int, to);
    QFETCH(bool, sent);
    tarvMainWindow window;
    window.show();
    // As for a device with preamplifier steps, whose settings read shows
    // the step buttons (the fake device has none).
    child<QPushButton>(window, "ButtonPreampSwitch")->show();
    child<QPushButton>(window, "ButtonPreamMenu")->show();
    window.onPreampList({"-20 dB", "0 dB", "10 dB", "20 dB"}, from);
    auto* group = child<QActionGroup>(window, "GroupPreamp");
    // Makes sure the list was filled with the wanted step selected; otherwise a row could end on
    // the right step by chance.
    QCOMPARE(group->actions().indexOf(group->checkedAction()), from);
    // Filling the list came earlier, so message 21 can only stem from the action of this row.
    BusRecorder bus(window.command());
    if (action == "click")
        QTest::mouseClick(child<QPushButton>(window, "ButtonPreampSwitch"), Qt::LeftButton);
    else if (action == "down")
        window.panelPreampDown();
    else if (action == "up")
        window.panelPreampUp();
    else if (action.startsWith("hub"))
        window.setPreampFromManager(action.mid(3).toUInt());
    else
        window.changedPreamp(action.toInt());
    // The menu, the button text and the message must all agree on the step. In the "hub4" row this
    // means that step 1 stays checked and nothing is sent.
    QCOMPARE(group->actions().indexOf(group->checkedAction()), to);
    QCOMPARE(child<QPushButton>(window, "ButtonPreampSwitch")->text(), group->actions().at(to)->text());
    const Messages preamp = bus.only({21});
    QCOMPARE(preamp.isEmpty(), !sent);
    if (sent)
        QCOMPARE(preamp.first().value(1).toUInt(), uint(to));
}

void tst_main_window_parts::preampValueTexts()
{
    tarvMainWindow window;
    // The value counts in half decibels: -7 is shown as -3.5 dB, so an integer division that loses
    // the half would fail.
    window.onPreampValue(-7);
    QCOMPARE(child<QPushButton>(window, "ButtonPreampSwitch")->text(), QStringLiteral("-3.5 dB"));
    QLabel* label = nullptr;
    for (QLabel* l : child<QMenu>(window, "MenuPreamp")->findChildren<QLabel*>())
        label = l;
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Preamp: -3.5 dB"));
}

void tst_main_window_parts::volumeAndMonitor()
{
    tarvMainWindow window;
    auto* volume = child<TarvSlider>(window, "SliderVolume");
    auto* monitor = child<TarvSlider>(window, "SliderMonitor");
    auto* mute = child<QPushButton>(window, "ButtonMute");
    // Muted on purpose, so that moving the volume slider has something to undo.
    mute->setChecked(true);
    BusRecorder bus(window.command());
    volume->setValue(-33);
    // Unmuted first, then the new volume.
    QCOMPARE(describe(bus.only({22, 24})), describe({msg({24, 0u, -1, false}), msg({22, 0u, -1, -33})}));
    QCOMPARE(child<QLabel>(window, "LabelMainVolume")->text(), QStringLiteral("-33dB"));
    bus.messages.clear();
    monitor->setValue(40);
    QCOMPARE(describe(bus.only({69})), describe({msg({69, 0u, 40})}));
    QCOMPARE(child<QLabel>(window, "LabelMonitor")->text(), QStringLiteral("40%"));
    // The fraction becomes a percentage and is rounded: 0.255 is 25.5 percent and sets 26, where
    // cutting would give 25.
    window.seMonVolumeFromManager(0.255);
    QCOMPARE(monitor->value(), 26);
    // Here the fraction is cut off towards zero: -12.7 sets -12, where rounding would give -13.
    // The two conversions differ, so they cannot share one helper without changing a result.
    window.setMainVolumeFromManager(-12.7);
    QCOMPARE(volume->value(), -12);
    auto* rx2 = child<QPushButton>(window, "ButtonRx2Enabled");
    const bool before = rx2->isChecked();
    // A count of 3 must leave the RX2 button as it was, while 2 switches it on.
    window.setActiveReceiversFromManager(3);
    QCOMPARE(rx2->isChecked(), before);
    window.setActiveReceiversFromManager(2);
    QVERIFY(rx2->isChecked());
}

void tst_main_window_parts::firstStartDefaults()
{
    tarvMainWindow window;
    QCOMPARE(child<TarvSlider>(window, "SliderVolume")->value(), 0);
    QCOMPARE(child<TarvSlider>(window, "SliderMonitor")->value(), 100);
    // The three boxes share one object name, so they can be told apart only by their order under
    // the menu. Adding or moving a box there shifts the expected states below.
    QList<QCheckBox*> boxes = child<QMenu>(window, "MenuMonitor")->findChildren<QCheckBox*>("CheckBoxMonSsbVac");
    QCOMPARE(boxes.size(), 3);
    QStringList checked;
    for (QCheckBox* box : boxes)
        checked << QString::number(box->isChecked());
    // MON for cables and recorder on, drive kept per band off.
    QCOMPARE(checked, QStringList({"1", "1", "0"}));
    QCOMPARE(child<QSplitter>(window, "SplitterItems")->orientation(), Qt::Vertical);
    auto* views = child<QActionGroup>(window, "GroupRx2");
    QCOMPARE(views->checkedAction(), views->actions().first());
    QVERIFY(!child<QPushButton>(window, "ButtonMute")->isChecked());
    QVERIFY(!child<QPushButton>(window, "ButtonPA")->isChecked());
}

void tst_main_window_parts::settingsPerDevice()
{
    tarvMainWindow window;
    const int a = deviceIndex(window, "Fake A");
    const int c = deviceIndex(window, "Fake C");
    QVERIFY(a >= 0 && c >= 0);
    // Starts from a fixed device, so the values that follow are known to belong to the group "Fake
    // A" in the file.
    window.deviceControl()->setDevice(a);
    auto* volume = child<TarvSlider>(window, "SliderVolume");
    auto* pa = child<QPushButton>(window, "ButtonPA");
    volume->setValue(-21);
    pa->setChecked(true);
    // The switch has to store the values of the device being left and then load those of the new
    // one. Volumes -21 and -44 and the PA state are chosen away from the defaults, so values
    // carried over from one device to the other would be seen.
    window.deviceControl()->setDevice(c);
    // The other device starts from its own (default) settings.
    QCOMPARE(volume->value(), 0);
    QVERIFY(!pa->isChecked());
    volume->setValue(-44);
    // The window is shown again after the switch.
    QVERIFY(window.isVisible());
    window.deviceControl()->setDevice(a);
    QCOMPARE(volume->value(), -21);
    QVERIFY(pa->isChecked());
    window.deviceControl()->setDevice(c);
    QCOMPARE(volume->value(), -44);
    // The last change belongs to the device still in use, so it is written explicitly before the
    // file is read.
    window.writeSettings();

    QSettings file(SettingsBackup::instance()->settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value("Fake A/MainWindow/VolumValue").toInt(), -21);
    QCOMPARE(file.value("Fake C/MainWindow/VolumValue").toInt(), -44);
    // Antennas and TCI are shared: top level only.
    const QStringList top = file.childGroups();
    QVERIFY(top.contains("TCI"));
    for (const char* device : {"Fake A", "Fake C"}) {
        // childGroups() answers for the current group, so each beginGroup() needs its endGroup();
        // otherwise the second device would be looked up inside the first.
        file.beginGroup(device);
        QVERIFY(!file.childGroups().contains("TCI"));
        QVERIFY(!file.childGroups().contains("AntSwitcher"));
        file.endGroup();
    }
}

void tst_main_window_parts::applyPromotesWithMatchingChecksum()
{
    tarvMainWindow window;
    child<TarvSlider>(window, "SliderVolume")->setValue(-17);
    window.applySettings();
    const QString live = SettingsBackup::instance()->settingsFile();
    const QString good = Common::settingsPath() + "/options.ini";
    // Applying the settings copies the live file byte for byte into options.ini.
    QCOMPARE(readAll(good), readAll(live));
    QProcess md5sum;
    // The checksum is computed by a separate program, so the window's own calculation is not
    // compared with itself. The output is the hex digest, a space and more, so the part before the
    // first space is taken.
    md5sum.start("md5sum", {live});
    QVERIFY(md5sum.waitForFinished(60000));
    const QByteArray hex = md5sum.readAllStandardOutput().split(' ').value(0);
    // The .md5 file holds the raw digest bytes and not text; they are turned into hex for the
    // comparison.
    QCOMPARE(readAll(live + ".md5").toHex(), hex);
    // Two unreadable files would compare as equal, so this also shows that options.ini really has
    // content, including the volume set above.
    QVERIFY(readAll(good).contains("VolumValue=-17"));
}

void tst_main_window_parts::profilesStoredListedRecalledRemoved()
{
    tarvMainWindow window;
    auto* volume = child<TarvSlider>(window, "SliderVolume");
    volume->setValue(-25);
    window.addProfile("Contest");
    // A dot within the name must survive: cutting the file name at its first dot would list this
    // profile as "a".
    window.addProfile("a.b");
    QStringList names = window.list();
    // The order of list() is not part of the test. After sorting, "Contest" comes first because
    // capitals sort before small letters.
    names.sort();
    QCOMPARE(names, QStringList({"Contest", "a.b"}));
    QSettings contest(Common::settingsPath() + "/profiles/Contest.prfl", QSettings::IniFormat);
    QCOMPARE(contest.value("Profile name/Name").toString(), QStringLiteral("Contest"));
    QCOMPARE(contest.value("Profile name/Date").toString(), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(contest.value("MainControl/Volume").toInt(), -25);

    volume->setValue(-50);
    window.selectProfile("Contest");
    QCOMPARE(volume->value(), -25);
    // A stored volume outside the slider's range keeps the current one.
    {
        // The scope makes QSettings write the edit to disk before the profile is selected. 10 lies
        // outside the slider's range, so the volume must stay at the -25 taken from the other
        // profile.
        QSettings edit(Common::settingsPath() + "/profiles/a.b.prfl", QSettings::IniFormat);
        edit.setValue("MainControl/Volume", 10);
    }
    window.selectProfile("a.b");
    QCOMPARE(volume->value(), -25);

    window.removeProfile("Contest");
    QVERIFY(!QFile::exists(Common::settingsPath() + "/profiles/Contest.prfl"));
    QCOMPARE(window.list(), QStringList({"a.b"}));
    // Removing a profile that is already gone changes nothing and leaves the other one alone.
    window.removeProfile("Contest");
    QCOMPARE(window.list(), QStringList({"a.b"}));
}

void tst_main_window_parts::profileNamesStayInTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "../x";
    QTest::newRow("two up") << "../../x";
    QTest::newRow("sub folder") << "sub/x";
    QTest::newRow("backslash") << "..\\x";
    QTest::newRow("dot name") << "..";
}

void tst_main_window_parts::profileNamesStayInTheFolder()
{
    QFETCH(QString, name);
    // The search starts two levels above the settings folder. A name such as "../../x", taken from
    // the profiles folder, would end one level above the settings folder, which is still inside
    // the searched tree.
    const QString home = QDir::cleanPath(Common::settingsPath() + "/../..");
    const auto files = [&home] {
        QStringList found;
        QProcess find;
        find.start("find", {home, "-name", "*.prfl"});
        find.waitForFinished(60000);
        for (const QByteArray& line : find.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                found << QString::fromLocal8Bit(line);
        }
        return found;
    };
    tarvMainWindow window;
    const QStringList before = files();
    // All four operations get the same name, and afterwards the tree must hold exactly the same
    // profile files as before. A name refused when adding but accepted by one of the other calls
    // would otherwise go unnoticed.
    window.addProfile(name);
    window.updateProfile(name);
    window.removeProfile(name);
    window.selectProfile(name);
    QCOMPARE(files(), before);
    QVERIFY(!QFile::exists(Common::settingsPath() + "/x.prfl"));
}

void tst_main_window_parts::currentProfileNames_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("name");
    QTest::newRow("UTF-8") << QString::fromUtf8("Ночь ✓").toUtf8() << QString::fromUtf8("Ночь ✓");
    // These bytes are not valid UTF-8, since 0xE9 would have to be followed by continuation bytes
    // and "t" is not one. Such a name has to be read as Latin-1, where 0xE9 is é.
    QTest::newRow("Latin-1 of an earlier version") << QByteArray("\xe9t\xe9") << QString::fromUtf8("été");
    QTest::newRow("plain") << QByteArray("CW") << QStringLiteral("CW");
}

void tst_main_window_parts::currentProfileNames()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, name);
    {
        tarvMainWindow window;
        window.addProfile(name);
        window.close();
    }
    {
        // As an earlier version wrote it.
        QSettings edit(SettingsBackup::instance()->settingsFile(), QSettings::IniFormat);
        // The name is stored per device, so the edit has to go into the group of the device the
        // window used, whichever of the two that was.
        const QString group = edit.childGroups().contains("Fake A") ? "Fake A" : "Fake C";
        edit.setValue(group + "/CurrentProfile", stored);
    }
    // The edit changed the file, so the checksum written by the first window no longer matches it.
    QFile::remove(SettingsBackup::instance()->settingsFile() + ".md5");
    // The live file without its checksum is not trusted: make it the last good copy too.
    QFile::remove(Common::settingsPath() + "/options.ini");
    // QFile::copy() never overwrites, so without removing options.ini first the copy would fail
    // and the old contents would remain.
    QFile::copy(SettingsBackup::instance()->settingsFile(), Common::settingsPath() + "/options.ini");
    tarvMainWindow again;
    QCOMPARE(again.profileManager()->current(), name);
    again.writeSettings();
    QSettings saved(SettingsBackup::instance()->settingsFile(), QSettings::IniFormat);
    const QString group = saved.childGroups().contains("Fake A") ? "Fake A" : "Fake C";
    // Whatever encoding was read, saving writes UTF-8: the three bytes of the Latin-1 row come
    // back as five, because each é takes two.
    QCOMPARE(saved.value(group + "/CurrentProfile").toByteArray(), name.toUtf8());
}

void tst_main_window_parts::tciPageFreedOnce()
{
    // QPointer turns null by itself when the page is deleted, so the test can ask for the page's
    // fate after the window is gone without touching freed memory.
    QPointer<TciSettings> page;
    {
        tarvMainWindow window;
        page = TciManager::instance().settings();
        QVERIFY(window.optionsDialog()->isAncestorOf(page));
    }
    // The page sits inside the options dialog and goes down with the window. A second deletion by
    // the manager would crash on the way here or be reported by the sanitizers.
    QVERIFY(page.isNull());
    // A new window takes a new page.
    tarvMainWindow again;
    QVERIFY(TciManager::instance().settings());
    QVERIFY(again.optionsDialog()->isAncestorOf(TciManager::instance().settings()));
}

void tst_main_window_parts::hubHoldsTheSharedControls()
{
    tarvMainWindow window;
    DeviceManagerAbstract* hub = window.managerLoader()->getManager();
    QVERIFY(hub);
    // What the device plug-in reads there when it is bound.
    QCOMPARE(hub->cwKeyControl(), static_cast<CwKeyControlAbstract*>(CwKeyControl::instance()));
    // QCOMPARE wants the same type on both sides, so the concrete object is cast to the base type
    // that the hub returns. With several base classes the cast may also adjust the address, which
    // a plain comparison of raw addresses would miss.
    QCOMPARE(hub->mainWindow(), static_cast<QWidget*>(&window));
    QCOMPARE(hub->antennaSwitcher(), static_cast<AntennaSwitcherAbstract*>(AntSwitcher::instance()));
    QCOMPARE(hub->highResTimer(), HighResTimer::instance());
    QCOMPARE(hub->getKeyControl(), KeyControl::instance());
    QCOMPARE(hub->getKnobControl(), KnobControl::instance());
    QCOMPARE(hub->sensors(), static_cast<SensorsAbstract*>(SensorsControl::instance()));
    QCOMPARE(hub->m_powerButton, static_cast<QAbstractButton*>(child<QPushButton>(window, "ButtonPower")));
    QVERIFY(!hub->m_closing);
    // The hub hands a mixer mode on to the mixer control.
    const int wanted = int(MixerControl::instance()->mode()) == 3 ? 2 : 3;
    // The wanted mode is 2 or 3, whichever the mixer is not in already, so the check cannot pass
    // just because nothing had to change.
    hub->setMixerMode(wanted);
    QCOMPARE(int(MixerControl::instance()->mode()), wanted);
}

void tst_main_window_parts::linksMadeOnce_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QByteArray>("slot");
    // The signal and slot are kept as the strings made by SIGNAL() and SLOT(), which allows links
    // between unrelated classes in one table.
    QTest::newRow("receive levels to the band scope")
        << "sensors" << QByteArray(SIGNAL(rxDbmChanged(uint,uint,float))) << "band scope"
        << QByteArray(SLOT(setSmeter(quint32,quint32,float)));
    QTest::newRow("waterfall flicker filter to the hub")
        << "flicker" << QByteArray(SIGNAL(toggled(bool))) << "hub"
        << QByteArray(SLOT(setWaterfallFilterChanged(bool)));
}

void tst_main_window_parts::linksMadeOnce()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, signal);
    QFETCH(QString, receiver);
    QFETCH(QByteArray, slot);
    tarvMainWindow window;
    // Turns the names from the table into objects. This has to happen after the window is built,
    // since the hub, the band scope and the check box belong to it. Any name not listed ends at
    // the flicker check box.
    auto find = [&](const QString& name) -> QObject* {
        if (name == "sensors")
            return SensorsControl::instance();
        if (name == "band scope")
            return window.bandScope();
        if (name == "hub")
            return window.managerLoader()->getManager();
        return window.optionsDialog()->findChild<QCheckBox*>(QStringLiteral("checkBoxchbWfLicker"));
    };
    QObject* from = find(sender);
    QObject* to = find(receiver);
    QVERIFY(from);
    QVERIFY(to);
    // Exactly one of the signal's connections goes to that slot.
    const int before = ReceiverProbe::count(from, signal.constData());
    // One disconnect() call removes every duplicate of a link at once. With a single link the
    // count falls by 1; a link made twice would lower it by 2 and fail, and an absent one makes
    // the call return false.
    QVERIFY(QObject::disconnect(from, signal.constData(), to, slot.constData()));
    QCOMPARE(ReceiverProbe::count(from, signal.constData()), before - 1);
}

void tst_main_window_parts::waterfallFilterReachesTheHub_data()
{
    QTest::addColumn<bool>("checked");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void tst_main_window_parts::waterfallFilterReachesTheHub()
{
    QFETCH(bool, checked);
    tarvMainWindow window;
    window.show();
    auto* box = window.optionsDialog()->findChild<QCheckBox*>(QStringLiteral("checkBoxchbWfLicker"));
    QVERIFY(box);
    DeviceManagerAbstract* hub = window.managerLoader()->getManager();
    QSignalSpy filter(hub, &DeviceManagerAbstract::waterfallFilterChanged);
    // The box's changes go to the device through the hub.
    box->setChecked(!checked);
    filter.clear();
    // The box was first set to the opposite state, so this is a real change in both rows. The spy
    // was cleared in between, which leaves exactly one report, the one with the wanted value.
    box->setChecked(checked);
    QCOMPARE(filter.count(), 1);
    QCOMPARE(filter.first().at(0).toBool(), checked);
    // A power-on tells the device the box's state once more.
    filter.clear();
    // The box does not change here, so the single report can only come from the power-on sequence.
    child<QPushButton>(window, "ButtonPower")->setChecked(true);
    QCOMPARE(filter.count(), 1);
    QCOMPARE(filter.first().at(0).toBool(), checked);
}

QTEST_MAIN(tst_main_window_parts)
#include "tst_main_window_parts.moc"
