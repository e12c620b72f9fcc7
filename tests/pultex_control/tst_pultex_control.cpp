// PultexControl on simulated first-generation panels, the real state hub
// (Manager) and CW key control, the test serial port and a recording bus:
// the key and dial functions, the main dial, PTT and paddles, the LEDs, the
// retries of opening, and the assignments with their settings and profiles.

#include "CwKeyControl.h"
#include "DeviceManagerAbstract.h"
#include "Manager.h"
#include "ManagerLoader.h"
#include "MixerControl.h"
#include "PultexControl.h"
#include "PultexHid.h"
#include "SerialPortControl.h"
#include "SimPultex.h"
#include "TciManager.h"
#include "TciPeer.h"
#include "TciServer.h"
#include "TciTrxState.h"
#include "TestSerialPort.h"
#include "tarvCommand.h"

#include <QActionGroup>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>
#include <memory>
#include <mutex>

using namespace Kestrova;

namespace {

// Long enough for the sanitized build on a loaded machine.
constexpr int waitMs = 60000;

// n must lie between 0 and 31, the width of the key word.
constexpr std::uint32_t bit(int n)
{
    return 1u << n;
}
// Bit numbers in the key word passed to sendInput. Keys 1 to 14 have the bits of their own number,
// the main dial's push is bit 15 and dial 3's push bit 18; the three contacts follow.
constexpr int PttBit = 19;
constexpr int DashBit = 20;
constexpr int DotBit = 21;

// A whole LED report as the simulator records it: a zero byte, then the lights. The bits the tests
// rely on are 0x10 key lights, 0x08 dial lights, 0x04 MOX, 0x02 second receiver and 0x01 VFO B.
QByteArray led(unsigned char bits)
{
    // The length 1 is needed: without it QByteArray would take the zero byte as the end of the
    // string and be empty.
    return QByteArray("\x00", 1) + char(bits);
}

// One bus message as text: the id, then each argument with its type
// (u unsigned, i int, b bool, d double).
QString text(const QVariant& message)
{
    // The type letters make a test fail when an argument changes its type but not its value. The
    // list (125, uint 1, int 3) becomes "125 u1 i3", and a bool is spelled out, as in "146 u1
    // bfalse".
    QStringList parts;
    const QVariantList l = message.toList();
    for (int i = 0; i < l.size(); ++i) {
        const QVariant& v = l.at(i);
        if (i == 0) {
            parts << v.toString();
            continue;
        }
        switch (v.userType()) {
        case QMetaType::UInt: parts << QStringLiteral("u") + v.toString(); break;
        case QMetaType::Int: parts << QStringLiteral("i") + v.toString(); break;
        case QMetaType::Bool: parts << QStringLiteral("b") + v.toString(); break;
        case QMetaType::Double: parts << QStringLiteral("d") + v.toString(); break;
        // An unexpected type still gives text, so the comparison fails with the value in view.
        default: parts << QStringLiteral("?") + v.toString(); break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// What the CW key control hears, from any thread.
class KeyRecorder
{
public:
    // Listens for as long as it lives. The direct connections run add() on the thread that keys,
    // so an edge is noted at once and in order, without an event loop. Booleans are written as 1
    // and 0: "trx 1 1 0" is transceiver 1 let go.
    explicit KeyRecorder(CwKeyControlAbstract* keys)
    {
        m_c << QObject::connect(keys, &CwKeyControlAbstract::trx, keys,
                                [this](uint t, uint s, bool on) { add(QStringLiteral("trx %1 %2 %3").arg(t).arg(s).arg(on)); },
                                Qt::DirectConnection);
        m_c << QObject::connect(
            keys, qOverload<uint, uint, bool, bool>(&CwKeyControlAbstract::key), keys,
            [this](uint t, uint s, bool dash, bool dot) {
                add(QStringLiteral("key %1 %2 %3 %4").arg(t).arg(s).arg(dash).arg(dot));
            },
            Qt::DirectConnection);
    }
    // The connections hang on the key control, a singleton that outlives the recorder, so they
    // must be cut here. Left in place, the lambdas would go on writing through a dangling pointer.
    ~KeyRecorder()
    {
        for (const auto& c : m_c)
            QObject::disconnect(c);
    }
    QStringList lines() const
    {
        // Returns a copy made under the lock, because a panel's thread may be adding a line while
        // a test compares.
        std::lock_guard<std::mutex> l(m_mutex);
        return m_lines;
    }

private:
    void add(const QString& line)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_lines << line;
    }
    mutable std::mutex m_mutex;
    QStringList m_lines;
    QList<QMetaObject::Connection> m_c;
};

// The simulated panels, counting how often the panels are listed.
class CountingSim : public SimPultex
{
public:
    std::vector<pultex_hid::DeviceRecord> enumerate(unsigned short v, unsigned short p) override
    {
        {
            // The time is noted when a listing starts, and the lock is let go before the base
            // class lists. The retry tests measure the gaps between these times.
            std::lock_guard<std::mutex> l(m_countMutex);
            m_lists.push_back(nowNs());
        }
        return SimPultex::enumerate(v, p);
    }
    std::vector<std::int64_t> lists() const
    {
        // A copy under the lock; an index taken from its size stays valid later, since entries are
        // only ever appended.
        std::lock_guard<std::mutex> l(m_countMutex);
        return m_lists;
    }

private:
    mutable std::mutex m_countMutex;
    std::vector<std::int64_t> m_lists;
};

} // namespace

// The hub is built once for the whole run, while each test gets its own simulator and builds its
// controller with make(). A test feeds key words or dial steps in and compares what comes out: bus
// messages in m_bus, hub signals, keyer lines, LED writes or times of listing. Since the hub, the
// mixer and the keyer are shared, a test that changes them must put them back or rely on init() to
// do it.
class TstPultexControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionTables();
    void busFunctions_data();
    void busFunctions();
    void hubFunctions_data();
    void hubFunctions();
    void pageFunctions_data();
    void pageFunctions();
    void switchReceiverWraps();
    void switchAndMuteFormer();
    void guards_data();
    void guards();
    void volumeDial_data();
    void volumeDial();
    void dialFunctions_data();
    void dialFunctions();
    void ifFunction_data();
    void ifFunction();
    void slotFamily_data();
    void slotFamily();

    void fineTune();
    void fineTuneBackCancels();
    void adaptiveAfterPause();
    void useIfWithVfoB();
    void useIfTunesIf();
    void movementsInOneTickAddUp();

    void pttToKeyer();
    void pttToTci();
    void pttToComPort();
    void twoPanelsHoldPtt_data();
    void twoPanelsHoldPtt();
    void pttComPortNotEnabled();
    void releaseFollowsPress();
    void unplugWhileHeld();
    void unplugAndPlugBack();
    void lostPanelLeavesOthers();
    void paddles();

    void unusedKeyLights();
    void keyRunsItsFunction();
    void reportStorm_data();
    void reportStorm();
    void openSetsLeds_data();
    void openSetsLeds();
    void moxLed();

    void retryWhileNoPanel();
    void uncheckedStopsRetry();
    void askedAgainDuringWait_data();
    void askedAgainDuringWait();
    void openPanelNotListedAgain();
    void controllerOpensItsPanel();

    void menus();
    void pickSetsCaption();
    void settingsKeys();
    void storedOutOfRange();
    void profileRefreshesCaptions();
    void secondPanelGroup();
    void comPortFails();

private:
    // May be called again inside a test to go on with a fresh controller.
    void make(bool withModel = true, int receivers = 2);
    QStringList bus() const;
    void clearBus() { m_bus.clear(); }
    void dial0(int steps);
    // Ticks "Enable" and tells whether the panel was open when that returned. False is no final
    // answer, as the controller then goes on trying by itself.
    bool openPanel();
    // The controls of the options page, which the tests work as a user would.
    Ui_PultexOptions& ui() { return m_control->options()->ui; }

    // Declared before m_control, so members destroyed in reverse order take the controller away
    // before the hub it points into.
    std::unique_ptr<ManagerLoader> m_hub;
    // Belongs to m_hub; not to be deleted here.
    DeviceManagerAbstract* m_model = nullptr;
    std::shared_ptr<CountingSim> m_sim;
    std::unique_ptr<PultexControl> m_control;
    QStringList m_bus;
    // Title and text of each message the controller wanted to show.
    QList<QPair<QString, QString>> m_told;
    // One directory for the whole run, so each test that stores something uses file names of its
    // own.
    QTemporaryDir m_dir;
};

void TstPultexControl::initTestCase()
{
    Pultex::registerMetaType();
    // Set before a port is opened, so the ports opened by the controllers are test ports that
    // record their lines.
    SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
    m_hub = std::make_unique<ManagerLoader>(nullptr);
    m_model = m_hub->getManager();
    m_model->m_cwKeyControl = CwKeyControl::instance();
    // Three transceivers, so that receiver numbers 0 to 2 exist in the hub and in the TCI state
    // alike.
    m_model->setTranceivers(3);
    TciManager::instance().trxState().setTrxCount(3);
    // The mixer setter is reached through Manager, not through the abstract type the loader
    // returns. The cast is checked, so a different hub stops the run here and not with a null
    // pointer later.
    auto* manager = dynamic_cast<Manager*>(static_cast<QObject*>(m_model));
    QVERIFY(manager);
    manager->setMixerControl(MixerControl::instance());
    // Collects messages in m_told, where comPortFails counts them.
    PultexControl::setMessageSink([this](const QString& title, const QString& t) { m_told << qMakePair(title, t); });
}

void TstPultexControl::init()
{
    // A new simulator without panels for each test, installed before make() so that the controller
    // looks for its panels there.
    m_sim = std::make_shared<CountingSim>();
    pultex_hid::setBackend(m_sim);
    TestSerialPort::removeAllDevices();
    // These values live in the shared hub and would otherwise leak into the next test: a lock left
    // on receiver 1 would turn the "XIT" row of ifFunction silent.
    for (uint i = 0; i < 3; ++i) {
        m_model->setRit(i, false);
        m_model->setXit(i, false);
        m_model->setLock(i, false);
        m_model->setMute(i, false);
        m_model->setMox(i, false);
    }
    m_model->setMainVolume(0);
    m_bus.clear();
    m_told.clear();
}

void TstPultexControl::cleanup()
{
    // The order matters: the controller goes first, closing its panel and letting go what is held
    // while the simulator is still there. Then the backend is taken out, and last the simulator
    // goes.
    m_control.reset();
    pultex_hid::setBackend(nullptr);
    m_sim.reset();
}

void TstPultexControl::make(bool withModel, int receivers)
{
    // The new controller is built before the assignment destroys the old one, so for a moment both
    // exist. When the assignment is done the old one has closed its panel, and the new one can
    // open it.
    m_control = std::make_unique<PultexControl>(nullptr);
    // Connected before channels and model are set, so a message sent during the set-up would show
    // in the test. The connection ends with the controller's bus.
    connect(m_control->bus(), &tarvCommand::sCommand, this, [this](QVariant m) { m_bus << text(m); });
    // With 0 receivers there is no current one, which the first guards row depends on.
    m_control->setChannels(unsigned(receivers));
    if (withModel)
        m_control->setDevManager(m_model);
}

QStringList TstPultexControl::bus() const
{
    return m_bus;
}

void TstPultexControl::dial0(int steps)
{
    // Calls the slot by name, at once, as a report from the panel would. The resulting action
    // comes later, with the controller's own tick, so callers wait for it. A failing QVERIFY only
    // leaves this helper; the test itself runs on.
    QVERIFY(QMetaObject::invokeMethod(m_control.get(), "onDial", Qt::DirectConnection,
                                      Q_ARG(Pultex::Dials, Pultex::Dial0), Q_ARG(int, steps)));
}

bool TstPultexControl::openPanel()
{
    ui().chbEnable->setChecked(true);
    return m_control->isOpen();
}

// ---------------------------------------------------------------- functions

void TstPultexControl::captionTables()
{
    // The index into these tables is the function number, 0 "Unused" to 62 fine tuning, and 0 to
    // 13 for the dials. Stored settings hold the same numbers, so an entry put in the middle would
    // change what saved keys do.
    QCOMPARE(ButtonsNames.size(), 63);
    QCOMPARE(ButtonsShortNames.size(), 63);
    QCOMPARE(DialsNames.size(), 14);
    QCOMPARE(DialsShortNames.size(), 14);
    QCOMPARE(ButtonsNames.at(52), QStringLiteral("Switch RX and mute former"));
    QCOMPARE(ButtonsShortNames.at(62), QStringLiteral("FINE"));
    QCOMPARE(DialsNames.at(9), QStringLiteral("IF"));
    QCOMPARE(DialsShortNames.at(13), QStringLiteral("Xit"));
}

void TstPultexControl::busFunctions_data()
{
    QTest::addColumn<uint>("function");
    QTest::addColumn<QString>("message");
    // Expected messages for receiver 1 with a volume step of 3: function 5 sends +3 and function 6
    // sends -3. Toggles carry the state they found, here false. The numbers left out, such as 29
    // to 31, 35 and 42 onwards, do not send on the bus and have tests of their own.
    const QList<QPair<uint, QString>> rows = {
        {1, "110 u1"},         {2, "111 u1"},         {3, "112 u1"},       {4, "113 u1"},
        {5, "125 u1 i3"},      {6, "125 u1 i-3"},     {7, "136 u1"},       {8, "138 u1"},
        {9, "139 u1"},         {10, "140 u1"},        {11, "141 u1"},      {12, "142 u1"},
        {13, "114 u1"},        {14, "115 u1"},        {15, "128 u1"},      {16, "137 u1"},
        {17, "116 u1"},        {18, "117 u1"},        {19, "118"},         {20, "119"},
        {21, "120 u1"},        {22, "121 u1"},        {23, "122 u1"},      {24, "123 u1"},
        {25, "146 u1 bfalse"}, {26, "147 u1 bfalse"}, {27, "148"},         {28, "124"},
        {32, "145 u1 bfalse"}, {33, "149 u1 u0"},     {34, "152 u1 u0"},   {36, "153 u1 u0"},
        {37, "156 u1 u0"},     {38, "157 u1"},        {39, "158 u1"},      {40, "159 u1"},
        {41, "189"},
    };
    for (const auto& r : rows)
        QTest::addRow("%u %s", r.first, qPrintable(ButtonsNames.at(int(r.first)))) << r.first << r.second;
}

void TstPultexControl::busFunctions()
{
    QFETCH(uint, function);
    QFETCH(QString, message);
    make();
    // Receiver 1 and not 0, so that a message with a fixed or forgotten receiver is noticed.
    m_control->setCurrentRx(1);
    ui().sbVolumeStep->setValue(3);
    // Taken before the call, to show afterwards that a bus function leaves page and hub alone.
    const bool useIf = ui().chbUseIf->isChecked();
    const bool vfoB = ui().chbVfoB->isChecked();
    const bool lock = m_model->lock(1);
    m_control->callFunctionButton(function);
    // Comparing the whole list also catches a second message.
    QCOMPARE(bus(), QStringList{message});
    // Nothing else moved.
    QCOMPARE(m_control->currentRx(), 1u);
    QCOMPARE(ui().chbUseIf->isChecked(), useIf);
    QCOMPARE(ui().chbVfoB->isChecked(), vfoB);
    QCOMPARE(m_model->lock(1), lock);
}

void TstPultexControl::hubFunctions_data()
{
    // These functions act through signals of the hub, named as strings so that one test can spy on
    // any of them. The arguments are joined with blanks: function 57 is listening mode 3 on
    // receiver 1, "1 3".
    QTest::addColumn<uint>("function");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("arguments");
    QTest::newRow("43 A->B") << 43u << QByteArray(SIGNAL(vfoaToVfob(uint))) << "1";
    QTest::newRow("44 B->A") << 44u << QByteArray(SIGNAL(vfobToVfoa(uint))) << "1";
    QTest::newRow("45 swap") << 45u << QByteArray(SIGNAL(vfoaSwapVfob(uint))) << "1";
    QTest::newRow("46 APF") << 46u << QByteArray(SIGNAL(switchedApf(uint))) << "1";
    QTest::newRow("53 RX2") << 53u << QByteArray(SIGNAL(switchRx2Enable())) << "";
    for (int mode = 0; mode < 5; ++mode)
        QTest::addRow("%d VFO listen %d", 54 + mode, mode)
            << uint(54 + mode) << QByteArray(SIGNAL(mixerVfoMode(uint, int))) << QStringLiteral("1 %1").arg(mode);
    QTest::newRow("60 NF") << 60u << QByteArray(SIGNAL(switchNF(uint))) << "1";
}

void TstPultexControl::hubFunctions()
{
    QFETCH(uint, function);
    QFETCH(QByteArray, signal);
    QFETCH(QString, arguments);
    make();
    m_control->setCurrentRx(1);
    // Created after the receiver is set, so only what the function itself emits is counted.
    QSignalSpy spy(m_model, signal.constData());
    m_control->callFunctionButton(function);
    QCOMPARE(spy.count(), 1);
    QStringList args;
    for (const QVariant& v : spy.first())
        args << v.toString();
    QCOMPARE(args.join(' '), arguments);
    // The hub's route and the bus exclude each other; both at once would carry out the function
    // twice.
    QVERIFY(bus().isEmpty());
}

void TstPultexControl::pageFunctions_data()
{
    // Functions that flip a check box of the options page; the column holds its object name.
    QTest::addColumn<uint>("function");
    QTest::addColumn<QString>("box");
    QTest::newRow("29 DDS/IF") << 29u << "chbUseIf";
    QTest::newRow("31 VFO A/B") << 31u << "chbVfoB";
    QTest::newRow("35 IF as RIT") << 35u << "chbUseIf_Rit";
    QTest::newRow("61 adaptive") << 61u << "chbAdaptive";
    QTest::newRow("62 fine") << 62u << "chbFine";
}

void TstPultexControl::pageFunctions()
{
    QFETCH(uint, function);
    QFETCH(QString, box);
    make();
    // The box is found by its name, so renaming it in the form breaks this row and not the build.
    auto* check = m_control->options()->findChild<QCheckBox*>(box);
    QVERIFY(check);
    const bool before = check->isChecked();
    QSignalSpy channel(m_control.get(), &PultexControl::currentRxChannelChanged);
    m_control->callFunctionButton(function);
    // Called twice, the function must end where it began. A function that only switches on would
    // fail at the second call.
    QCOMPARE(check->isChecked(), !before);
    m_control->callFunctionButton(function);
    QCOMPARE(check->isChecked(), before);
    QVERIFY(bus().isEmpty());
    // Only the VFO B box is the selected channel.
    QCOMPARE(channel.count(), box == "chbVfoB" ? 2 : 0);

    // The hub's toggles: lock and VOX read and invert the held value.
    m_control->setCurrentRx(1);
    m_control->callFunctionButton(42);
    QVERIFY(m_model->lock(1));
    m_control->callFunctionButton(42);
    QVERIFY(!m_model->lock(1));
    const bool vox = m_model->vox(1);
    m_control->callFunctionButton(59);
    QCOMPARE(m_model->vox(1), !vox);
    m_control->callFunctionButton(59);
    QCOMPARE(m_model->vox(1), vox);
    // The mixer modes 0 to 4.
    for (uint mode = 0; mode < 5; ++mode) {
        m_control->callFunctionButton(47 + mode);
        QCOMPARE(int(MixerControl::instance()->mode()), int(mode));
    }
    // Back to mode 0, as the mixer is shared with the tests that follow.
    m_control->callFunctionButton(47);
}

void TstPultexControl::switchReceiverWraps()
{
    // With three receivers, 1 goes to 2 and then round to 0.
    make(true, 3);
    m_control->setCurrentRx(1);
    QSignalSpy rx(m_control.get(), &PultexControl::currentRxChanged);
    m_control->callFunctionButton(30);
    QCOMPARE(m_control->currentRx(), 2u);
    m_control->callFunctionButton(30);
    QCOMPARE(m_control->currentRx(), 0u);
    // One signal for each switch, the second with the new receiver 0.
    QCOMPARE(rx.count(), 2);
    QCOMPARE(rx.at(1).at(0).toUInt(), 0u);
}

void TstPultexControl::switchAndMuteFormer()
{
    // Two receivers listed although the hub has three, so the third shows whether muting keeps to
    // the listed ones.
    make(true, 2);
    QCOMPARE(m_control->currentRx(), 0u);
    m_control->callFunctionButton(52);
    // From 0 to 1: the receiver left is muted and the new one unmuted. The second press mirrors
    // this, so one of the two is heard at a time.
    QCOMPARE(m_control->currentRx(), 1u);
    QVERIFY(m_model->mute(0));
    QVERIFY(!m_model->mute(1));
    QVERIFY(!m_model->mute(2)); // not listed: untouched
    m_control->callFunctionButton(52);
    QCOMPARE(m_control->currentRx(), 0u);
    QVERIFY(!m_model->mute(0));
    QVERIFY(m_model->mute(1));
    QVERIFY(bus().isEmpty());
}

void TstPultexControl::guards_data()
{
    QTest::addColumn<bool>("model");
    QTest::addColumn<int>("receivers");
    QTest::addColumn<QList<uint>>("functions");
    // Functions that need a current receiver. Without one they must do nothing, rather than send a
    // made-up number or flip the VFO box.
    QTest::newRow("no receivers") << true << 0 << QList<uint>{25, 26, 27, 30, 31, 32, 33, 34, 36, 37, 38, 39, 40, 52};
    // Functions that act through the hub or the mixer; without a model they must return before
    // touching it.
    QTest::newRow("no model") << false << 2
                              << QList<uint>{42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60};
    // 0 is "Unused" and 63 the first number past the table.
    QTest::newRow("outside the table") << true << 2 << QList<uint>{0, 63, 64, 1000};
}

void TstPultexControl::guards()
{
    QFETCH(bool, model);
    QFETCH(int, receivers);
    QFETCH(QList<uint>, functions);
    make(model, receivers);
    m_control->setCurrentRx(0);
    const bool vfoB = ui().chbVfoB->isChecked();
    const int rx = ui().cbReceiver->currentIndex();
    // The spies watch the shared hub even in the rows where the controller was not given it, so a
    // call reaching it by another way would show.
    QSignalSpy hub(m_model, SIGNAL(lockChanged(uint, bool)));
    QSignalSpy relays(m_model, SIGNAL(vfoaToVfob(uint)));
    QSignalSpy vfo(m_model, SIGNAL(mixerVfoMode(uint, int)));
    QSignalSpy mute(m_model, SIGNAL(muteChanged(uint, bool)));
    QSignalSpy vox(m_model, SIGNAL(voxChanged(uint, bool)));
    // Starts from mode 4, so that functions 47 to 50, which choose modes 0 to 3, would leave a
    // trace.
    MixerControl::instance()->setMode(MixerControl::MixerMode(4));
    for (uint f : functions)
        m_control->callFunctionButton(f);
    QVERIFY(bus().isEmpty());
    QCOMPARE(ui().chbVfoB->isChecked(), vfoB);
    QCOMPARE(ui().cbReceiver->currentIndex(), rx);
    QCOMPARE(hub.count() + relays.count() + vfo.count() + mute.count() + vox.count(), 0);
    QCOMPARE(int(MixerControl::instance()->mode()), 4);
    MixerControl::instance()->setMode(MixerControl::MixerMode(0));
}

void TstPultexControl::volumeDial_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("result");
    // The volume is kept between -60 and 0: -58 - 5 would be -63 and stops at -60, and -2 + 5
    // would be 3 and stops at 0. The last row multiplies, -30 - 2 * 3 = -36.
    QTest::newRow("-58 down by 5") << -58.0 << 5 << -1 << -60.0;
    QTest::newRow("-2 up by 5") << -2.0 << 5 << 1 << 0.0;
    QTest::newRow("-30 two down by 3") << -30.0 << 3 << -2 << -36.0;
}

void TstPultexControl::volumeDial()
{
    QFETCH(double, start);
    QFETCH(int, step);
    QFETCH(int, steps);
    QFETCH(double, result);
    make();
    m_model->setMainVolume(start);
    ui().sbVolumeStep->setValue(step);
    m_control->callFunctionDial(1, steps);
    QCOMPARE(m_model->mainVolume(), result);
    QVERIFY(bus().isEmpty());
}

void TstPultexControl::dialFunctions_data()
{
    QTest::addColumn<uint>("function");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    // Two steps down with every step box at 7 (the drive box ends at 5).
    QTest::newRow("2 mic") << 2u << "sbMicGainStep" << "127 u1 i-14";
    QTest::newRow("3 sql") << 3u << "sbSqlStep" << "129 u1 i-14";
    QTest::newRow("4 low") << 4u << "sbFilterLowStep" << "130 u1 i-14";
    QTest::newRow("5 high") << 5u << "sbFilterHighStep" << "131 u1 i-14";
    QTest::newRow("6 width") << 6u << "sbFilterWidthStep" << "132 u1 i-14";
    QTest::newRow("7 shift") << 7u << "sbFilterShiftStep" << "133 u1 i-14";
    // A spin box limits what it is given, so 7 becomes 5 and the message says -2 * 5 = -10.
    QTest::newRow("8 drive") << 8u << "sbDriveStep" << "134 u1 i-10";
    QTest::newRow("10 rf") << 10u << "sbRfGainStep" << "126 u1 i-14";
    // No step box from here on: the steps go out as turned. RIT and XIT put the state they found
    // before them, u0 for off.
    QTest::newRow("11 cw speed") << 11u << "" << "144 u1 i-2";
    QTest::newRow("12 rit") << 12u << "" << "150 u1 u0 i-2";
    QTest::newRow("13 xit") << 13u << "" << "154 u1 u0 i-2";
}

void TstPultexControl::dialFunctions()
{
    QFETCH(uint, function);
    QFETCH(QString, box);
    QFETCH(QString, message);
    make();
    m_control->setCurrentRx(1);
    // All step boxes get the same value, so the row does not show a function that reads a wrong
    // box with the same limit; the drive row is the one whose limit differs.
    for (QSpinBox* b : m_control->options()->findChildren<QSpinBox*>())
        b->setValue(7);
    m_control->callFunctionDial(function, -2);
    QCOMPARE(bus(), QStringList{message});
    // Function 0 is "Unused" and 14 lies past the table, so the list must still hold just the one
    // message.
    m_control->callFunctionDial(0, 3);
    m_control->callFunctionDial(14, 3);
    QCOMPARE(bus().size(), 1);
}

void TstPultexControl::ifFunction_data()
{
    QTest::addColumn<bool>("rit");
    QTest::addColumn<bool>("xit");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<QStringList>("messages");
    // RIT comes before XIT, and with neither the IF is moved. The lock stops only the XIT row:
    // plain and RIT rows send the same message locked or not.
    QTest::newRow("plain") << false << false << false << QStringList{"135 u1 i4"};
    QTest::newRow("plain locked") << false << false << true << QStringList{"135 u1 i4"};
    QTest::newRow("RIT") << true << false << true << QStringList{"151 u1 u0 i4"};
    QTest::newRow("RIT and XIT") << true << true << false << QStringList{"151 u1 u0 i4"};
    QTest::newRow("XIT") << false << true << false << QStringList{"155 u1 u0 i4"};
    QTest::newRow("XIT locked") << false << true << true << QStringList{};
}

void TstPultexControl::ifFunction()
{
    QFETCH(bool, rit);
    QFETCH(bool, xit);
    QFETCH(bool, lock);
    QFETCH(QStringList, messages);
    make();
    m_control->setCurrentRx(1);
    // Set on receiver 1, the current one; the function must ask the hub about that receiver and
    // not about 0.
    m_model->setRit(1, rit);
    m_model->setXit(1, xit);
    m_model->setLock(1, lock);
    m_control->callFunctionDial(9, 4);
    QCOMPARE(bus(), messages);
    // The main dial's IF path without adaptive tuning is the same function.
    clearBus();
    // Comes by way of the tick and not by a direct call, so the same messages are now waited for.
    ui().chbUseIf->setChecked(true);
    dial0(4);
    // Nothing is expected here, and a wait for an empty list would succeed at once, before the
    // tick could send anything. So a fixed time passes first.
    if (messages.isEmpty()) {
        QTest::qWait(100);
        QVERIFY(bus().isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(bus(), messages, waitMs);
    }
    m_model->setRit(1, false);
    m_model->setXit(1, false);
    m_model->setLock(1, false);
    // No model: nothing.
    clearBus();
    // The new controller has no model and so cannot know whether RIT, XIT or the lock is on.
    make(false);
    m_control->callFunctionDial(9, 4);
    QVERIFY(bus().isEmpty());
}

// The number in a slot's name is not always the function plus one. It is for the tested slots 2,
// 25, 34, 42 and 63, but slot 26 runs function 28, slots 27 to 30 run 29 to 32, and slots 31 to 33
// run 25 to 27. Anything that calls these slots by name depends on this order.
void TstPultexControl::slotFamily_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("box");
    QTest::newRow("2 band up") << QByteArray("setFuncButton2") << "110 u0" << "";
    QTest::newRow("25 zoom out") << QByteArray("setFuncButton25") << "123 u0" << "";
    QTest::newRow("26 power") << QByteArray("setFuncButton26") << "124" << "";
    QTest::newRow("27 DDS/IF") << QByteArray("setFuncButton27") << "" << "chbUseIf";
    QTest::newRow("28 switch receiver") << QByteArray("setFuncButton28") << "" << "cbReceiver";
    QTest::newRow("29 VFO A/B") << QByteArray("setFuncButton29") << "" << "chbVfoB";
    QTest::newRow("30 SubRX") << QByteArray("setFuncButton30") << "145 u0 bfalse" << "";
    QTest::newRow("31 MOX") << QByteArray("setFuncButton31") << "146 u0 bfalse" << "";
    QTest::newRow("32 Tune") << QByteArray("setFuncButton32") << "147 u0 bfalse" << "";
    QTest::newRow("33 WF") << QByteArray("setFuncButton33") << "148" << "";
    QTest::newRow("34 RIT on") << QByteArray("setFuncButton34") << "149 u0 u0" << "";
    QTest::newRow("42 RX ANT") << QByteArray("setFuncButton42") << "189" << "";
    QTest::newRow("63 fine") << QByteArray("setFuncButton63") << "" << "chbFine";
}

void TstPultexControl::slotFamily()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, message);
    QFETCH(QString, box);
    make();
    // Read before the call, because each row expects one box at most to flip and the others to
    // stay.
    const bool vfoB = ui().chbVfoB->isChecked();
    const bool useIf = ui().chbUseIf->isChecked();
    const bool fine = ui().chbFine->isChecked();
    // Called by name with no arguments, so a renamed slot fails when the test runs, not when it is
    // built.
    QVERIFY(QMetaObject::invokeMethod(m_control.get(), slot.constData(), Qt::DirectConnection));
    QCOMPARE(bus(), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(ui().chbVfoB->isChecked(), box == "chbVfoB" ? !vfoB : vfoB);
    QCOMPARE(ui().chbUseIf->isChecked(), box == "chbUseIf" ? !useIf : useIf);
    QCOMPARE(ui().chbFine->isChecked(), box == "chbFine" ? !fine : fine);
    // Only the row that switches the receiver moves it, from 0 to 1.
    QCOMPARE(m_control->currentRx(), box == "cbReceiver" ? 1u : 0u);
    // No slot for functions 0 and 1; dial slots 1 to 13.
    QCOMPARE(m_control->metaObject()->indexOfSlot("setFuncButton1()"), -1);
    // indexOfSlot gives -1 for a name that does not exist, so the family is pinned at both ends.
    QCOMPARE(m_control->metaObject()->indexOfSlot("setFuncButton64()"), -1);
    QVERIFY(m_control->metaObject()->indexOfSlot("setFuncDial13(int)") >= 0);
    clearBus();
    // Dial slots carry the function's own number: slot 11 is function 11, CW speed. The receiver
    // is asked for, since the row of slot 28 has moved it to 1.
    QVERIFY(QMetaObject::invokeMethod(m_control.get(), "setFuncDial11", Qt::DirectConnection, Q_ARG(int, 3)));
    QCOMPARE(bus(), QStringList{QStringLiteral("144 u%1 i3").arg(m_control->currentRx())});
}

// ---------------------------------------------------------------- main dial

void TstPultexControl::fineTune()
{
    make();
    ui().chbFine->setChecked(true);
    // Ten fine steps make one whole step, so nine must send nothing.
    for (int i = 0; i < 9; ++i)
        dial0(1);
    // Leaves time for several ticks before the list is taken to be empty.
    QTest::qWait(100);
    QVERIFY(bus().isEmpty());
    dial0(1);
    QTRY_COMPARE_WITH_TIMEOUT(bus(), QStringList{"143 u0 u0 i1"}, waitMs);
    // Waits again after the first message, to see that no second one follows.
    QTest::qWait(100);
    QCOMPARE(bus().size(), 1);
    // With adaptive tuning, fine tuning is off.
    clearBus();
    ui().chbAdaptive->setChecked(true);
    QSignalSpy tune(m_model, SIGNAL(panelTuneVfo(uint, uint, int)));
    // A single step comes out whole as 1, through the hub and not the bus; with fine tuning still
    // working, it would have been held back as a tenth.
    dial0(1);
    QTRY_COMPARE_WITH_TIMEOUT(tune.count(), 1, waitMs);
    QCOMPARE(tune.first().at(2).toInt(), 1);
}

void TstPultexControl::fineTuneBackCancels()
{
    make();
    ui().chbFine->setChecked(true);
    for (int i = 0; i < 5; ++i)
        dial0(1);
    // Back: the half step kept is taken off first, so the first whole step
    // left comes with the 15th step, not the 10th.
    for (int i = 0; i < 14; ++i)
        dial0(-1);
    // Five steps forward and fourteen back leave 0.5 - 1.4 = -0.9 of a step, which is not yet
    // whole. The next one makes it -1.0.
    QTest::qWait(100);
    QVERIFY(bus().isEmpty());
    dial0(-1);
    QTRY_COMPARE_WITH_TIMEOUT(bus(), QStringList{"143 u0 u0 i-1"}, waitMs);
}

void TstPultexControl::adaptiveAfterPause()
{
    make();
    ui().chbAdaptive->setChecked(true);
    m_control->setCurrentRx(1);
    QSignalSpy tune(m_model, SIGNAL(panelTuneVfo(uint, uint, int)));
    // Thirty steps in one tick come out as 150, five times as many. The three arguments are
    // receiver, channel and steps.
    dial0(30);
    QTRY_COMPARE_WITH_TIMEOUT(tune.count(), 1, waitMs);
    QCOMPARE(tune.first().at(0).toUInt(), 1u);
    QCOMPARE(tune.first().at(1).toUInt(), 0u);
    QCOMPARE(tune.first().at(2).toInt(), 150);
    // After a pause the factor starts at 1 again.
    QTest::qWait(300);
    dial0(-3);
    QTRY_COMPARE_WITH_TIMEOUT(tune.count(), 2, waitMs);
    QCOMPARE(tune.at(1).at(2).toInt(), -3);
    // Adaptive tuning goes through the hub, and a message on the bus as well would tune twice.
    QVERIFY(bus().isEmpty());
}

void TstPultexControl::useIfWithVfoB()
{
    make();
    // With VFO B chosen the IF box has no effect, and the dial tunes channel 1.
    ui().chbUseIf->setChecked(true);
    ui().chbVfoB->setChecked(true);
    dial0(-2);
    QTRY_COMPARE_WITH_TIMEOUT(bus(), QStringList{"143 u0 u1 i-2"}, waitMs);
    // Adaptive: the hub's VFO signal for channel B.
    clearBus();
    ui().chbAdaptive->setChecked(true);
    QSignalSpy tune(m_model, SIGNAL(panelTuneVfo(uint, uint, int)));
    dial0(2);
    QTRY_COMPARE_WITH_TIMEOUT(tune.count(), 1, waitMs);
    QCOMPARE(tune.first().at(1).toUInt(), 1u);
    QVERIFY(bus().isEmpty());
}

void TstPultexControl::useIfTunesIf()
{
    // The same box with VFO A: now the dial moves the IF, and the hub's signal has no channel
    // argument.
    make();
    ui().chbUseIf->setChecked(true);
    ui().chbAdaptive->setChecked(true);
    QSignalSpy tune(m_model, SIGNAL(panelTuneIF(uint, int)));
    dial0(3);
    QTRY_COMPARE_WITH_TIMEOUT(tune.count(), 1, waitMs);
    QCOMPARE(tune.first().at(1).toInt(), 3);
    // The on-screen dial turns with it, modulo its maximum.
    ui().dialFunc1->setValue(254);
    // Shown, because the check that follows is about the dial a user sees.
    m_control->options()->show();
    dial0(3);
    QTRY_COMPARE_WITH_TIMEOUT(tune.count(), 2, waitMs);
    // Computed from the widget's own maximum, so the test holds if the range in the form is
    // changed.
    QCOMPARE(ui().dialFunc1->value(), (254 + 3) % ui().dialFunc1->maximum());
}

void TstPultexControl::movementsInOneTickAddUp()
{
    make();
    // Two reports of 2 within one period of the cell: one action of 4.
    dial0(2);
    // Follows without an event loop in between, so the tick cannot fall between the two.
    dial0(2);
    QTRY_COMPARE_WITH_TIMEOUT(bus(), QStringList{"143 u0 u0 i4"}, waitMs);
    // The second report must not come out on its own at a later tick.
    QTest::qWait(100);
    QCOMPARE(bus().size(), 1);
    // Reports that cancel out give nothing.
    clearBus();
    // 3 - 3 leaves zero, and a message with 0 steps must not go out either.
    dial0(3);
    dial0(-3);
    QTest::qWait(100);
    QVERIFY(bus().isEmpty());
}

// ---------------------------------------------------------------- PTT, paddles

void TstPultexControl::pttToKeyer()
{
    // Plugged in before "Enable" is ticked, so the first try finds it and openPanel() returns true
    // without a retry.
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    m_control->setCurrentRx(1);
    KeyRecorder keys(CwKeyControl::instance());
    m_sim->sendInput(0, bit(PttBit));
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines(), QStringList{"trx 1 1 1"}, waitMs);
    m_sim->sendInput(0, 0);
    // Press and release each give one line, for the receiver current at the press.
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines(), (QStringList{"trx 1 1 1", "trx 1 1 0"}), waitMs);

    // Without a model nothing is keyed.
    make(false);
    // The first controller has given the panel up by now, so the new one can take it.
    QVERIFY(openPanel());
    m_sim->sendInput(0, bit(PttBit));
    m_sim->sendInput(0, 0);
    // To show that nothing happens, the panel's thread must first have taken the reports; the
    // short wait after it lets queued calls run on this thread.
    QVERIFY(m_sim->waitIdle(waitMs));
    QTest::qWait(50);
    QCOMPARE(keys.lines().size(), 2);
}

void TstPultexControl::pttToTci()
{
    Kestrova::TciTrxState& state = TciManager::instance().trxState();
    TciServer server(state, nullptr);
    // Port 0 lets the system choose a free one, and the peer asks the server which it is. Runs
    // side by side then do not collide.
    QVERIFY(server.open(0));
    TciPeer peer;
    QVERIFY(peer.start());
    QVERIFY(peer.open("a", server.serverPort()));
    // As the main window joins them.
    const auto joined = connect(m_model, &DeviceManagerAbstract::txTransfer, &state,
                                &Kestrova::TciTrxState::setTxTransfer);

    m_sim->addPanel("/sim/a");
    make();
    // The entries of this box are 0 keyer, 1 TCI clients and 2 serial port.
    ui().cbPttTransfer->setCurrentIndex(1);
    QVERIFY(openPanel());
    KeyRecorder keys(CwKeyControl::instance());
    m_sim->sendInput(0, bit(PttBit));
    // Waits for the text the client receives, so the whole way from the panel's report to the
    // socket is covered.
    QVERIFY(peer.waitFor("a", "tx_footswitch:0,true;", waitMs) >= 0);
    m_sim->sendInput(0, 0);
    QVERIFY(peer.waitFor("a", "tx_footswitch:0,false;", waitMs) >= 0);
    QVERIFY(keys.lines().isEmpty());
    // Hub and TCI state both outlive the test; the connection would otherwise stay for the tests
    // after it.
    disconnect(joined);
}

// Two panels key one transmitter: it stays keyed until the last of them
// lets go, through the keyer and to the TCI clients alike.
void TstPultexControl::twoPanelsHoldPtt_data()
{
    QTest::addColumn<int>("transfer");
    QTest::newRow("keyer") << 0;
    QTest::newRow("TCI") << 1;
}

void TstPultexControl::twoPanelsHoldPtt()
{
    QFETCH(int, transfer);
    m_sim->addPanel("/sim/a");
    m_sim->addPanel("/sim/b");
    make();
    // Both controllers use the same route, since the row is about two holders of one transmitter
    // and not about mixed routes.
    ui().cbPttTransfer->setCurrentIndex(transfer);
    QVERIFY(openPanel());
    PultexControl second(nullptr);
    // Numbers count from 0, so this controller takes the second panel listed.
    second.setPanelNumber(1);
    second.setChannels(1);
    second.setDevManager(m_model);
    second.options()->ui.cbPttTransfer->setCurrentIndex(transfer);
    second.options()->ui.chbEnable->setChecked(true);
    QVERIFY(second.isOpen());

    // The transmit edges of transceiver 0, by either route.
    std::mutex lock;
    QStringList edges;
    // Locked, as an edge can be noted on a thread other than the one comparing.
    const auto note = [&](uint trx, bool on) {
        std::lock_guard<std::mutex> l(lock);
        edges << QStringLiteral("%1 %2").arg(trx).arg(on ? "on" : "off");
    };
    // Gone before the edges (and before the panels' releases at their end).
    struct Joined
    {
        QList<QMetaObject::Connection> list;
        ~Joined()
        {
            for (const auto& c : list)
                QObject::disconnect(c);
        }
    } joined;
    // Both routes are joined in both rows, so an edge that strays to the wrong route shows up as
    // an extra entry.
    joined.list << connect(CwKeyControl::instance(), &CwKeyControlAbstract::trx, this,
                           [&](uint trx, uint, bool on) { note(trx, on); }, Qt::DirectConnection);
    joined.list << connect(m_model, &DeviceManagerAbstract::txTransfer, this, note, Qt::DirectConnection);
    const auto seen = [&] {
        std::lock_guard<std::mutex> l(lock);
        return edges;
    };
    // Used where no new edge is expected, so there is nothing to wait for: the reports are taken,
    // then queued calls get 50 ms.
    const auto settle = [&] {
        QVERIFY(m_sim->waitIdle(waitMs));
        QTest::qWait(50);
    };

    m_sim->sendInput(0, bit(PttBit)); // A pressed
    QTRY_COMPARE_WITH_TIMEOUT(seen(), QStringList{"0 on"}, waitMs);
    m_sim->sendInput(1, bit(PttBit)); // B pressed
    settle();
    m_sim->sendInput(0, 0); // A released: B still holds it
    settle();
    // Still only the first edge: neither the second press nor the first release may show.
    QCOMPARE(seen(), QStringList{"0 on"});
    m_sim->sendInput(1, 0); // B released: the last one
    QTRY_COMPARE_WITH_TIMEOUT(seen(), (QStringList{"0 on", "0 off"}), waitMs);
    // And again in the other order.
    m_sim->sendInput(1, bit(PttBit));
    settle();
    m_sim->sendInput(0, bit(PttBit));
    settle();
    m_sim->sendInput(1, 0);
    settle();
    // B pressed first and let go first; A keeps the transmitter keyed until its own release.
    QCOMPARE(seen(), (QStringList{"0 on", "0 off", "0 on"}));
    m_sim->sendInput(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(seen(), (QStringList{"0 on", "0 off", "0 on", "0 off"}), waitMs);
}

void TstPultexControl::pttToComPort()
{
    auto port = TestSerialPort::addDevice("ttyP");
    m_sim->addPanel("/sim/a");
    make();
    ui().cbPortName->addItem("ttyP");
    ui().cbPortName->setCurrentText("ttyP");
    ui().cbPttTransfer->setCurrentIndex(2);
    // Asked relative to the page, which this test never shows; plain isVisible would be false for
    // that reason alone.
    QVERIFY(ui().gpPttTransfer->isVisibleTo(m_control->options()));
    // Just one of the two lines is ticked, so the test sees that the other stays low during the
    // press.
    ui().chbDTR->setChecked(true);
    ui().chbRTS->setChecked(false);
    ui().chbEnableComPort->setChecked(true);
    // Ticking the box has opened the port straight away, not at the first press.
    QVERIFY(port->isOpen.load());
    QVERIFY(openPanel());
    KeyRecorder keys(CwKeyControl::instance());
    m_sim->sendInput(0, bit(PttBit));
    QTRY_VERIFY_WITH_TIMEOUT(port->dtr.load(), waitMs);
    QVERIFY(!port->rts.load());
    m_sim->sendInput(0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!port->dtr.load(), waitMs);
    // The serial route replaces the keyer, it does not add to it.
    QVERIFY(keys.lines().isEmpty());
    // Unchecking the box closes the line.
    ui().chbEnableComPort->setChecked(false);
    QVERIFY(!port->isOpen.load());
}

void TstPultexControl::pttComPortNotEnabled()
{
    auto port = TestSerialPort::addDevice("ttyP");
    m_sim->addPanel("/sim/a");
    make();
    // The serial route is chosen but its box is left unticked, so the presses have nowhere to go.
    // They must not fall back to the keyer or to TCI.
    ui().cbPttTransfer->setCurrentIndex(2);
    ui().chbDTR->setChecked(true);
    ui().chbRTS->setChecked(true);
    QVERIFY(openPanel());
    KeyRecorder keys(CwKeyControl::instance());
    QSignalSpy transfer(m_model, SIGNAL(txTransfer(uint, bool)));
    m_sim->sendInput(0, bit(PttBit));
    m_sim->sendInput(0, 0);
    // Ends with the key held, so the cleanup also closes a panel whose press went nowhere.
    m_sim->sendInput(0, bit(PttBit));
    QVERIFY(m_sim->waitIdle(waitMs));
    QTest::qWait(50);
    QVERIFY(keys.lines().isEmpty());
    QCOMPARE(transfer.count(), 0);
    QVERIFY(!port->dtr.load());
    QVERIFY(!port->rts.load());
    // A press must not open the port by itself either.
    QCOMPARE(port->opens.load(), 0);
}

void TstPultexControl::releaseFollowsPress()
{
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    KeyRecorder keys(CwKeyControl::instance());
    QSignalSpy transfer(m_model, SIGNAL(txTransfer(uint, bool)));
    m_sim->sendInput(0, bit(PttBit));
    // Receiver and route are settled at the press. The controller has to remember them, because
    // the page can change before the release.
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines(), QStringList{"trx 0 1 1"}, waitMs);
    // The page changes while the key is held: receiver and transfer mode.
    m_control->setCurrentRx(1);
    ui().cbPttTransfer->setCurrentIndex(1);
    m_sim->sendInput(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines(), (QStringList{"trx 0 1 1", "trx 0 1 0"}), waitMs);
    // A release by the new route would leave the keyer keyed for good, and the TCI clients would
    // get an end without a start.
    QCOMPARE(transfer.count(), 0);
    // The next press goes the new way.
    m_sim->sendInput(0, bit(PttBit));
    QTRY_COMPARE_WITH_TIMEOUT(transfer.count(), 1, waitMs);
    QCOMPARE(transfer.first().at(0).toUInt(), 1u);
    QCOMPARE(transfer.first().at(1).toBool(), true);
    // Closing the panel releases it, the same way.
    ui().chbEnable->setChecked(false);
    // No waiting: by the time unticking returns, the release has been sent.
    QCOMPARE(transfer.count(), 2);
    QCOMPARE(transfer.at(1).at(1).toBool(), false);
    QCOMPARE(keys.lines().size(), 2);
}

void TstPultexControl::unplugWhileHeld()
{
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    KeyRecorder keys(CwKeyControl::instance());
    m_sim->sendInput(0, bit(PttBit) | bit(DashBit));
    // Two lines, one for PTT and one for the dash contact.
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines().size(), 2, waitMs);
    m_sim->unplug(0);
    // The lost panel sends no release itself, so the controller has to let go both, or the
    // transmitter would stay on.
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines().size(), 4, waitMs);
    QVERIFY(keys.lines().contains("trx 0 1 0"));
    QCOMPARE(keys.lines().last(), QStringLiteral("key 0 1 0 0"));
    ui().chbEnable->setChecked(false);
    // What was let go at the loss must not be let go a second time when the panel is closed.
    QCOMPARE(keys.lines().size(), 4);
}

void TstPultexControl::unplugAndPlugBack()
{
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    // Groups count from 0 and actions have the function's number: group 13 is key 14, action 1 is
    // function 1.
    m_control->buttonGroup(13)->actions().at(1)->trigger(); // key 14: "Band Up"
    KeyRecorder keys(CwKeyControl::instance());
    m_sim->sendInput(0, bit(14) | bit(PttBit));
    QTRY_COMPARE_WITH_TIMEOUT(bus(), QStringList{"110 u0"}, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines(), QStringList{"trx 0 1 1"}, waitMs);
    // Unplugged: the controller closes the lost panel (PTT let go) and
    // looks for it again; "Enable" stays ticked.
    m_sim->unplug(0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->isOpen(), waitMs);
    // Compared without waiting: once the panel counts as closed, its PTT has already been let go.
    QCOMPARE(keys.lines(), (QStringList{"trx 0 1 1", "trx 0 1 0"}));
    QVERIFY(ui().chbEnable->isChecked());
    const std::size_t lists = m_sim->lists().size();
    // Two more listings show that the search keeps going and was not a single try.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->lists().size() >= lists + 2, waitMs);
    QVERIFY(!m_control->isOpen());
    // Plugged back: opened at the next try, with its LEDs set again, and
    // its keys act as before.
    m_sim->clearWrites();
    m_sim->plug(0);
    QTRY_VERIFY_WITH_TIMEOUT(m_control->isOpen(), waitMs);
    // One open handle, although the panel has been opened for the second time in this test.
    QCOMPARE(m_sim->openCount(0), 1);
    QVERIFY(m_sim->waitForWrites(1, waitMs));
    QVERIFY(m_sim->waitIdle(waitMs));
    // A word without keys first, so that key 14 goes from up to down in the next one whatever was
    // held at the unplugging.
    m_sim->sendInput(0, 0);
    m_sim->sendInput(0, bit(14));
    QTRY_COMPARE_WITH_TIMEOUT(bus(), (QStringList{"110 u0", "110 u0"}), waitMs);
    m_sim->sendInput(0, bit(PttBit));
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines().size(), 3, waitMs);
    QCOMPARE(keys.lines().last(), QStringLiteral("trx 0 1 1"));
    // Found again, the search stops.
    const std::size_t found = m_sim->lists().size();
    // Longer than two retry periods of about a second, so a search still running would have listed
    // again.
    QTest::qWait(2500);
    QCOMPARE(m_sim->lists().size(), found);
}

void TstPultexControl::lostPanelLeavesOthers()
{
    // Two panels, one controller each. The first is unplugged: the second
    // panel is now the first listed, and its own controller holds it, so
    // the first controller waits for a panel of its own.
    m_sim->addPanel("/sim/a");
    m_sim->addPanel("/sim/b");
    make();
    QVERIFY(openPanel());
    QStringList secondBus;
    auto second = std::make_unique<PultexControl>(nullptr);
    second->setPanelNumber(1);
    second->options()->ui.chbEnable->setChecked(true);
    QVERIFY(second->isOpen());
    // The same key gets a different function on each controller, so a message shows by its number
    // whose key ran: 110 here, 111 on the second.
    m_control->buttonGroup(0)->actions().at(1)->trigger(); // key 1: "Band Up"
    second->buttonGroup(0)->actions().at(2)->trigger();    // key 1: "Band Down"
    // The receiver of the connection is the bus itself, so it ends with the second controller.
    // That one is declared after secondBus and therefore destroyed first.
    connect(second->bus(), &tarvCommand::sCommand, second->bus(), [&secondBus](QVariant m) { secondBus << text(m); });
    m_sim->unplug(0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_control->isOpen(), waitMs);
    const std::size_t lists = m_sim->lists().size();
    // The first controller has looked at the list at least twice more, each time with only the
    // second's panel in it, and must not have taken it.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->lists().size() >= lists + 2, waitMs);
    QVERIFY(!m_control->isOpen());
    QCOMPARE(m_sim->openCount(1), 1);
    // Panel 2's key runs its own controller's function only.
    m_sim->sendInput(1, bit(1));
    QTRY_COMPARE_WITH_TIMEOUT(secondBus, QStringList{"111 u0"}, waitMs);
    QVERIFY(m_sim->waitIdle(waitMs));
    QTest::qWait(50);
    QVERIFY(bus().isEmpty());
    // The first panel back, the first controller takes it.
    m_sim->plug(0);
    // The free panel goes to the controller that lost its own, and each panel ends with one
    // opening.
    QTRY_VERIFY_WITH_TIMEOUT(m_control->isOpen(), waitMs);
    QCOMPARE(m_sim->openCount(0), 1);
    QCOMPARE(m_sim->openCount(1), 1);
    QVERIFY(m_sim->waitIdle(waitMs));
    m_sim->sendInput(0, bit(1));
    QTRY_COMPARE_WITH_TIMEOUT(bus(), QStringList{"110 u0"}, waitMs);
}

void TstPultexControl::paddles()
{
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    m_control->setCurrentRx(1);
    KeyRecorder keys(CwKeyControl::instance());
    m_sim->sendInput(0, bit(DashBit));
    // The first contact has to be through before the receiver changes, or it would be keyed on the
    // new one.
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines().size(), 1, waitMs);
    // The receiver changes while a paddle is held: the contacts stay with 1.
    m_control->setCurrentRx(0);
    m_sim->sendInput(0, bit(DashBit) | bit(DotBit));
    m_sim->sendInput(0, bit(DotBit));
    m_sim->sendInput(0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines().size(), 4, waitMs);
    // The last two figures are dash and dot. All four lines name receiver 1, including the one
    // that lets the last contact go, so no contact is left closed there.
    QCOMPARE(keys.lines(), (QStringList{"key 1 1 1 0", "key 1 1 1 1", "key 1 1 0 1", "key 1 1 0 0"}));
    // With both contacts open the receiver is chosen afresh, now 0.
    m_sim->sendInput(0, bit(DotBit));
    QTRY_COMPARE_WITH_TIMEOUT(keys.lines().size(), 5, waitMs);
    QCOMPARE(keys.lines().last(), QStringLiteral("key 0 1 0 1"));
}

// ---------------------------------------------------------------- keys, LEDs

void TstPultexControl::unusedKeyLights()
{
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    QPushButton* indicator = ui().pbFunc1;
    m_sim->sendInput(0, bit(1));
    QTRY_VERIFY_WITH_TIMEOUT(indicator->isChecked(), waitMs);
    // The button is checkable only while its key is down, so a click with the mouse cannot leave
    // it lit.
    QVERIFY(indicator->isCheckable());
    m_sim->sendInput(0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!indicator->isChecked(), waitMs);
    QVERIFY(!indicator->isCheckable());
    QVERIFY(bus().isEmpty());
    // Key 0 and the main dial's push have no handler.
    m_sim->sendInput(0, bit(0) | bit(15));
    // Both bits come in one word and must pass without a message.
    QVERIFY(m_sim->waitIdle(waitMs));
    QTest::qWait(50);
    QVERIFY(bus().isEmpty());
}

// Random key words for three seconds, at 2000 a second or unpaced: the keys
// reach the GUI thread a frame's batch at a time (each key at most a press
// and a release a batch), so a key's function runs a bounded number of
// times, nothing is left to work through once the storm is over, and the
// keys on screen show the last word.
void TstPultexControl::reportStorm_data()
{
    QTest::addColumn<int>("perSecond"); // 0: unpaced
    QTest::newRow("2000 words a second") << 2000;
    QTest::newRow("unpaced") << 0;
}

void TstPultexControl::reportStorm()
{
    QFETCH(int, perSecond);
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    // Key 14 runs "Band Up".
    m_control->buttonGroup(13)->actions().at(1)->trigger();
    clearBus();
    // Processor time of the whole process, all threads together. Unlike the wall clock it does not
    // grow while the process merely waits.
    const auto processCpuNs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
    };
    // Atomic, since the sending thread writes these while this one reads them.
    std::atomic<bool> sending{true};
    std::atomic<int> sent{0};
    std::atomic<std::uint32_t> lastWord{0};
    QElapsedTimer wall;
    wall.start();
    std::thread storm([&] {
        // The start of a xorshift generator. It must not be zero, as zero would give nothing but
        // zeros.
        std::uint32_t word = 0x2545f491u;
        QElapsedTimer clock;
        clock.start();
        // Three seconds, or 300000 words if they come faster, so the unpaced row cannot pile up
        // without bound. At 2000 a second the time ends it, after about 6000.
        while (clock.elapsed() < 3000 && sent < 300000) {
            word ^= word << 13;
            word ^= word >> 17;
            word ^= word << 5;
            // The mask 0x7ffe leaves bits 1 to 14, so the storm never touches PTT, the paddles or
            // the dials' pushes.
            const std::uint32_t keys = word & 0x7ffeu; // keys 1..14
            m_sim->sendInput(0, keys);
            // Noted after sending, so when the thread ends it is the word the keys on screen must
            // show.
            lastWord = keys;
            ++sent;
            if (perSecond > 0) {
                // Word n is due at n / perSecond seconds, 0.5 ms apart at 2000. Measured from the
                // start, a late sleep is caught up and the rate does not sink.
                while (clock.nsecsElapsed() < qint64(sent.load()) * 1000000000LL / perSecond)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        sending = false;
    });
    // Keeps the event loop going while the thread sends, so batches are worked through as they
    // come. Joining at once would block them all to the end, and the test would measure something
    // else.
    QTest::qWaitFor([&] { return !sending; }, 60000);
    storm.join();
    const qint64 sendMs = wall.elapsed();
    // Every word read: on a loaded machine the panel's thread may still be
    // working through them. What the process does after that is the
    // backlog the window would have to work off.
    QVERIFY(m_sim->waitIdle(waitMs));
    const qint64 readMs = wall.elapsed();
    const qint64 readEnd = processCpuNs();
    QTest::qWait(2000);
    // Processor time in ms over wall time in ms: 500 ms of work in 2000 ms is 0.25. The value can
    // go above 1 with several busy threads.
    const double afterShare = double(processCpuNs() - readEnd) / 1e6 / double(wall.elapsed() - readMs);
    const int bandUps = int(bus().count(QStringLiteral("110 u0")));
    qInfo("%d words in %lld ms, all read after %lld ms; key 14's function ran %d times; the process worked %.0f %% "
          "of a processor in the 2 s after the last was read",
          sent.load(), sendMs, readMs, bandUps, 100.0 * afterShare);
    // Guards the test itself: with few words sent, the bounds below would say nothing.
    QVERIFY2(sent > 1000, qPrintable(QString::number(sent)));
    // At most a press a batch of 20 ms, with room for a slow machine's
    // timer: never one run for each word that pressed the key.
    const qint64 batchesBound = 2 * (wall.elapsed() / 20 + 10);
    QVERIFY2(bandUps <= batchesBound, qPrintable(QStringLiteral("%1 > %2").arg(bandUps).arg(batchesBound)));
    QVERIFY2(afterShare < 0.5, qPrintable(QString::number(afterShare)));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // A key that lost its last change in the batching would stay lit or dark here and
            // fail.
            for (int key = 1; key <= 14; ++key) {
                auto* b = m_control->options()->findChild<QPushButton*>(QStringLiteral("pbFunc%1").arg(key));
                if (!b || b->isChecked() != bool(lastWord & (1u << key)))
                    return false;
            }
            return true;
        }(),
        waitMs);
}

void TstPultexControl::keyRunsItsFunction()
{
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    // Key 14 runs "Band Up", dial 3's push "Mode Down", dial 2 "CW Speed".
    m_control->buttonGroup(13)->actions().at(1)->trigger();
    // Group 16 is key 17, the push of dial 3, which is bit 18 in the key word.
    m_control->buttonGroup(16)->actions().at(4)->trigger();
    m_control->dialGroup(2)->actions().at(11)->trigger();
    m_sim->sendInput(0, bit(14));
    // Key 14 is still down and must not run again; only the newly pressed bit counts.
    m_sim->sendInput(0, bit(14) | bit(18));
    // The movements follow the key word, main dial first, so the third is dial 2. The function has
    // no step box and passes on -3.
    m_sim->sendInput(0, 0, 0, 0, -3);
    QTRY_COMPARE_WITH_TIMEOUT(bus(), (QStringList{"110 u0", "113 u0", "144 u0 i-3"}), waitMs);
    // The last report let both keys go.
    QVERIFY(!ui().pbFunc17->isChecked());
    QVERIFY(!ui().pbFunc14->isCheckable());
}

void TstPultexControl::openSetsLeds_data()
{
    QTest::addColumn<bool>("model");
    QTest::addColumn<QList<QByteArray>>("reports");
    // Key and dial lights on, receiver 2, VFO B.
    QTest::newRow("no model") << false << QList<QByteArray>{led(0x10), led(0x18), led(0x1A), led(0x1B)};
    // The lights are sent one after the other, each report keeping the bits before it: key lights
    // 0x10, dial lights to 0x18, receiver to 0x1A, VFO B to 0x1B. With a model there is one report
    // more, which repeats 0x18.
    QTest::newRow("model") << true << QList<QByteArray>{led(0x10), led(0x18), led(0x18), led(0x1A), led(0x1B)};
}

void TstPultexControl::openSetsLeds()
{
    QFETCH(bool, model);
    QFETCH(QList<QByteArray>, reports);
    m_sim->addPanel("/sim/a");
    make(model);
    ui().chbKeyLed->setChecked(true);
    ui().chbEncoderLed->setChecked(true);
    m_control->setCurrentRx(1);
    ui().chbVfoB->setChecked(true);
    // Boxes ticked while closed write nothing; the opening brings the panel up to date.
    QVERIFY(m_sim->writes().empty());
    QVERIFY(openPanel());
    QVERIFY(m_sim->waitForWrites(std::size_t(reports.size()), waitMs));
    // Leaves time for a report too many, which the comparison of the whole list would then catch.
    QTest::qWait(50);
    QList<QByteArray> got;
    for (const auto& w : m_sim->writes())
        got << w.bytes;
    QCOMPARE(got, reports);
    // The boxes drive their LEDs while open.
    m_sim->clearWrites();
    ui().chbVfoB->setChecked(false);
    ui().chbKeyLed->setChecked(false);
    m_control->setCurrentRx(0);
    // One write at least for each change; with a model a change can be
    // written twice (as at the open), so the lights are judged by the last
    // write, and no other state may follow it.
    QVERIFY(m_sim->waitForWrites(3, waitMs));
    // The dial lights, 0x08, are the one box still ticked.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->writes().back().bytes, led(0x08), waitMs);
    QTest::qWait(50);
    QCOMPARE(m_sim->writes().back().bytes, led(0x08));
}

void TstPultexControl::moxLed()
{
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    // The five reports of the opening must all be in before the list is cleared, or a late one
    // would pass for the MOX light.
    QVERIFY(m_sim->waitForWrites(5, waitMs));
    m_sim->clearWrites();
    // MOX is switched on for transceiver 1 while the controller is on receiver 0, and the light
    // comes on all the same.
    m_model->setMox(1, true);
    QVERIFY(m_sim->waitForWrites(1, waitMs));
    QCOMPARE(m_sim->writes().back().bytes, led(0x04));
    m_model->setMox(1, false);
    QVERIFY(m_sim->waitForWrites(2, waitMs));
    QCOMPARE(m_sim->writes().back().bytes, led(0x00));
}

// ---------------------------------------------------------------- retries

void TstPultexControl::retryWhileNoPanel()
{
    make();
    // Counted before the box is ticked, so the first try is the entry with this index.
    const std::size_t before = m_sim->lists().size();
    ui().chbEnable->setChecked(true);
    QVERIFY(!m_control->isOpen());
    // The immediate try and four retries, which gives at least four gaps to measure.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->lists().size() >= before + 5, waitMs);
    const std::vector<std::int64_t> lists = m_sim->lists();
    QStringList gaps;
    for (std::size_t i = before + 1; i < lists.size(); ++i) {
        // The times are in nanoseconds; the bounds below are in milliseconds.
        const std::int64_t ms = (lists[i] - lists[i - 1]) / 1000000;
        gaps << QString::number(ms);
        // One try a period: never sooner than the timer allows, never two.
        QVERIFY2(ms >= 950 && ms < 1900, qPrintable(gaps.join(' ')));
    }
    qInfo("tries %s ms apart", qPrintable(gaps.join(' ')));
    // A panel plugged in meanwhile is taken at the next try.
    m_sim->addPanel("/sim/late");
    QTRY_VERIFY_WITH_TIMEOUT(m_control->isOpen(), waitMs);
    // Taken once the panel is open; after that no listing may follow.
    const std::size_t opened = m_sim->lists().size();
    QTest::qWait(2500);
    QCOMPARE(m_sim->lists().size(), opened);
}

void TstPultexControl::uncheckedStopsRetry()
{
    make();
    ui().chbEnable->setChecked(true);
    // Includes the try made at the ticking, so any growth from here on is a retry that should have
    // been cancelled.
    const std::size_t tried = m_sim->lists().size();
    ui().chbEnable->setChecked(false);
    QTest::qWait(2500);
    QCOMPARE(m_sim->lists().size(), tried);
}

// Asked to open again while a retry waits (Enable unticked and ticked, or the
// root's refresh closing and restoring every controller): the search goes on
// in one chain, one listing a period, never two side by side.
void TstPultexControl::askedAgainDuringWait_data()
{
    QTest::addColumn<bool>("byEnable"); // false: terminate() and restore()
    QTest::addColumn<int>("times");
    QTest::newRow("Enable toggled once") << true << 1;
    QTest::newRow("Enable toggled three times") << true << 3;
    QTest::newRow("closed and restored") << false << 2;
}

void TstPultexControl::askedAgainDuringWait()
{
    QFETCH(bool, byEnable);
    QFETCH(int, times);
    make();
    ui().chbEnable->setChecked(true);
    QVERIFY(!m_control->isOpen());
    for (int t = 0; t < times; ++t) {
        // 150 ms lies well inside the wait of about a second, so a retry is still pending each
        // time.
        QTest::qWait(150);
        if (byEnable) {
            ui().chbEnable->setChecked(false);
            ui().chbEnable->setChecked(true);
        } else {
            // "Enable" stays ticked here, and restore() goes by it when it opens again.
            m_control->terminate();
            m_control->restore();
        }
    }
    QVERIFY(!m_control->isOpen());
    // From the first retry on, one listing each period.
    const std::size_t asked = m_sim->lists().size();
    // The gap before the first retry is left out, since that one is timed from the last request;
    // the five listings from there on have to be regular.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->lists().size() >= asked + 5, waitMs);
    const std::vector<std::int64_t> lists = m_sim->lists();
    QStringList gaps;
    // All gaps are gathered before one is judged, so a failure prints the whole row. Two chains
    // side by side would show as short gaps, for instance 150 and 850.
    for (std::size_t i = asked + 1; i < lists.size(); ++i)
        gaps << QString::number((lists[i] - lists[i - 1]) / 1000000);
    for (std::size_t i = asked + 1; i < lists.size(); ++i)
        QVERIFY2((lists[i] - lists[i - 1]) / 1000000 >= 950, qPrintable(gaps.join(' ') + QStringLiteral(" ms")));
    // Unticked, the one chain ends.
    ui().chbEnable->setChecked(false);
    const std::size_t unticked = m_sim->lists().size();
    QTest::qWait(2500);
    QCOMPARE(m_sim->lists().size(), unticked);
}

void TstPultexControl::openPanelNotListedAgain()
{
    m_sim->addPanel("/sim/a");
    make();
    QVERIFY(openPanel());
    const std::size_t lists = m_sim->lists().size();
    // Asked again while open: success, no listing, no retry.
    m_control->open(true);
    // Both ways of asking are used, the direct call and the one the refresh takes.
    m_control->restore();
    // About five retry periods, enough for a needless retry to show.
    QTest::qWait(5000);
    QCOMPARE(m_sim->lists().size(), lists);
    QCOMPARE(m_sim->openCount(0), 1);
}

void TstPultexControl::controllerOpensItsPanel()
{
    m_sim->addPanel("/sim/a");
    m_sim->addPanel("/sim/b");
    make();
    // The number is an index into the listing, so 1 is the panel added second; the first must stay
    // unopened.
    m_control->setPanelNumber(1);
    QVERIFY(openPanel());
    QCOMPARE(m_sim->openCount(0), 0);
    QCOMPARE(m_sim->openCount(1), 1);
    // Panel 2 of a list of two: none to open, retried.
    std::unique_ptr<PultexControl> third = std::make_unique<PultexControl>(nullptr);
    third->setPanelNumber(2);
    third->options()->ui.chbEnable->setChecked(true);
    // Neither of the two listed panels may be taken in its place, even though the number finds
    // none.
    QVERIFY(!third->isOpen());
    m_sim->addPanel("/sim/c");
    QTRY_VERIFY_WITH_TIMEOUT(third->isOpen(), waitMs);
    QCOMPARE(m_sim->openCount(2), 1);
}

// ---------------------------------------------------------------- assignments

void TstPultexControl::menus()
{
    make();
    // Titles and order of the four submenus as the user sees them. They hold 20, 17, 17 and 8
    // functions, together the 62 besides "Unused"; a new function has to be added to one of them
    // and here.
    const QList<QPair<QString, QList<int>>> table = {
        {"Main", {17, 18, 1, 2, 13, 14, 3, 4, 25, 16, 28, 19, 20, 41, 21, 22, 26, 27, 23, 24}},
        {"VFO/RX2", {43, 44, 45, 31, 35, 42, 53, 33, 34, 32, 38, 29, 30, 36, 37, 61, 62}},
        {"Audio", {47, 48, 49, 50, 51, 54, 55, 56, 57, 58, 7, 52, 39, 40, 5, 6, 59}},
        {"DSP", {10, 46, 8, 9, 11, 12, 15, 60}},
    };
    for (int key = 1; key <= 17; ++key) {
        auto* button = m_control->options()->findChild<QPushButton*>(QStringLiteral("pbFunc%1").arg(key));
        QVERIFY(button && button->menu());
        QCOMPARE(button->toolTip(), QStringLiteral("Unused"));
        const QList<QAction*> top = button->menu()->actions();
        // "Unused" and the four submenus.
        QCOMPARE(top.size(), 5);
        QCOMPARE(top.at(0)->text(), QStringLiteral("Unused"));
        QVERIFY(top.at(0)->isChecked());
        QActionGroup* group = m_control->buttonGroup(key - 1);
        // All 63 actions are in one exclusive group although they lie in different menus, so a key
        // has one function at a time.
        QVERIFY(group->isExclusive());
        QCOMPARE(group->actions().size(), 63);
        QSet<int> seen;
        for (int s = 0; s < 4; ++s) {
            QMenu* sub = top.at(s + 1)->menu();
            QVERIFY(sub);
            QCOMPARE(sub->title(), table.at(s).first);
            QStringList captions;
            QStringList expected;
            for (QAction* a : sub->actions()) {
                captions << a->text();
                // The index in the group is the function number wherever the action sits in the
                // menus; the tests that trigger an action by index rely on this.
                seen << group->actions().indexOf(a);
            }
            for (int f : table.at(s).second)
                expected << ButtonsNames.at(f);
            QCOMPARE(captions, expected);
        }
        // 62 different numbers and no 0: no function is missing from the submenus.
        QCOMPARE(seen.size(), 62);
        QVERIFY(!seen.contains(0));
    }
    for (int d = 0; d < 4; ++d) {
        auto* button = m_control->options()->findChild<QPushButton*>(QStringLiteral("pbDial%1").arg(d));
        QVERIFY(button && button->menu());
        QStringList captions;
        for (QAction* a : button->menu()->actions())
            captions << a->text();
        // The dials have a flat menu in the order of the table.
        QCOMPARE(captions, DialsNames);
        // The main dial has a fixed task, so its button exists but is hidden.
        QCOMPARE(button->isVisibleTo(m_control->options()), d != 0);
        QCOMPARE(button->toolTip(), QStringLiteral("Unused"));
    }
}

void TstPultexControl::pickSetsCaption()
{
    make();
    const QString before = ui().pbFunc3->text();
    // Group 2 is key 3. Picking puts the short name on the button and the full one in the tooltip.
    m_control->buttonGroup(2)->actions().at(1)->trigger();
    QCOMPARE(ui().pbFunc3->text(), QStringLiteral("BU"));
    QCOMPARE(ui().pbFunc3->toolTip(), QStringLiteral("Band Up"));
    QCOMPARE(m_control->buttonFunction(2), 1);
    // Dials are not shifted: group 1 belongs to pbDial1.
    m_control->dialGroup(1)->actions().at(10)->trigger();
    QCOMPARE(ui().pbDial1->text(), QStringLiteral("RF"));
    QCOMPARE(ui().pbDial1->toolTip(), QStringLiteral("RF Gain"));
    Q_UNUSED(before)
}

void TstPultexControl::settingsKeys()
{
    make();
    // Key i gets function i + 1 and dial d function d + 10, so no two keys share a value and a
    // slip by one in reading or writing shows.
    for (int i = 0; i < 17; ++i)
        m_control->buttonGroup(i)->actions().at(i + 1)->trigger();
    for (int d = 0; d < 4; ++d)
        m_control->dialGroup(d)->actions().at(d + 10)->trigger();
    QSettings s(m_dir.filePath("settings.ini"), QSettings::IniFormat);
    QSettings p(m_dir.filePath("profile-keys.ini"), QSettings::IniFormat);
    m_control->writeSettings(&s);
    m_control->writeProfile(&p);
    QStringList keys;
    QStringList profileKeys;
    for (int i = 0; i < 17; ++i) {
        keys << QStringLiteral("FunctionButton%1").arg(i);
        QCOMPARE(s.value(QStringLiteral("Pultex1/FunctionButton%1").arg(i)).toInt(), i + 1);
        QCOMPARE(p.value(QStringLiteral("Pultex1/FunctionButton%1").arg(i)).toInt(), i + 1);
    }
    profileKeys = keys;
    // Settings: dials under -1 to 2; profiles under 0 to 3.
    for (int d = 0; d < 4; ++d) {
        keys << QStringLiteral("FunctionDial%1").arg(d - 1);
        profileKeys << QStringLiteral("FunctionDial%1").arg(d);
        // The same assignment under two names: dial 0 is "FunctionDial-1" in the settings and
        // "FunctionDial0" in a profile. Evening this out would make stored files lose or shift
        // their dials.
        QCOMPARE(s.value(QStringLiteral("Pultex1/FunctionDial%1").arg(d - 1)).toInt(), d + 10);
        QCOMPARE(p.value(QStringLiteral("Pultex1/FunctionDial%1").arg(d)).toInt(), d + 10);
    }
    s.beginGroup("Pultex1");
    p.beginGroup("Pultex1");
    // Both lists are sorted, so the comparison is about which keys exist and not about the order
    // QSettings returns them in.
    QStringList sorted = keys;
    sorted.sort();
    QStringList stored = s.childKeys();
    stored.sort();
    QCOMPARE(stored, sorted);
    sorted = profileKeys;
    sorted.sort();
    stored = p.childKeys();
    stored.sort();
    QCOMPARE(stored, sorted);
    // The options are in a group of their own, so they do not appear among the keys compared
    // above.
    QCOMPARE(s.childGroups(), QStringList{"Options"});
    QCOMPARE(p.childGroups(), QStringList{"Options"});
    s.endGroup();
    p.endGroup();

    // Read back into a fresh controller.
    QSettings only(m_dir.filePath("only.ini"), QSettings::IniFormat);
    m_control->writeSettings(&only);
    only.sync();
    // The last dial is stored under 2 in the settings, so a key with 3 must not exist.
    QVERIFY(!only.contains("Pultex1/FunctionDial3"));
    // A controller with nothing assigned, so what is read next can only come from the file.
    make();
    QSignalSpy rx(m_control.get(), &PultexControl::currentRxChanged);
    QSignalSpy ch(m_control.get(), &PultexControl::currentRxChannelChanged);
    m_control->readSettings(&only);
    for (int i = 0; i < 17; ++i)
        QCOMPARE(m_control->buttonFunction(i), i + 1);
    for (int d = 0; d < 4; ++d)
        QCOMPARE(m_control->dialFunction(d), d + 10);
    QCOMPARE(ui().pbFunc17->text(), ButtonsShortNames.at(17));
    QCOMPARE(ui().pbDial3->toolTip(), DialsNames.at(13));
    // Reading announces receiver and channel, so whoever follows these signals is up to date after
    // a load.
    QVERIFY(rx.count() >= 1);
    QVERIFY(ch.count() >= 1);

    // Nothing stored: every key "Unused", shown as "NO".
    QSettings empty(m_dir.filePath("empty.ini"), QSettings::IniFormat);
    m_control->readSettings(&empty);
    for (int i = 0; i < 17; ++i)
        QCOMPARE(m_control->buttonFunction(i), 0);
    QCOMPARE(ui().pbFunc5->text(), QStringLiteral("NO"));
    QCOMPARE(ui().pbFunc5->toolTip(), QStringLiteral("Unused"));
}

void TstPultexControl::storedOutOfRange()
{
    make();
    // Function 5 on a key and on a dial beforehand, to tell a value that was kept from one that
    // was set to 0.
    m_control->buttonGroup(0)->actions().at(5)->trigger();
    m_control->dialGroup(1)->actions().at(5)->trigger();
    QSettings s(m_dir.filePath("range.ini"), QSettings::IniFormat);
    s.setValue("Pultex1/FunctionButton0", 63);
    s.setValue("Pultex1/FunctionButton1", "x");
    s.setValue("Pultex1/FunctionDial1", 14);
    // A dial number below the table. In a profile this key is dial 0, in the settings it is dial
    // 1.
    s.setValue("Pultex1/FunctionDial0", -1);
    m_control->readProfile(&s);
    // A profile leaves the present function when the stored number lies outside the table: 63 is
    // one past the last key function.
    QCOMPARE(m_control->buttonFunction(0), 5);
    QCOMPARE(m_control->buttonFunction(1), 0); // not a number: "Unused"
    // 14 is one past the last dial function, so 5 stays.
    QCOMPARE(m_control->dialFunction(1), 5);
    m_control->readSettings(&s);
    // The settings do it differently: a number outside the table becomes "Unused".
    QCOMPARE(m_control->buttonFunction(0), 0);
    // Read from "FunctionDial0" with its -1, because of the shifted names, and not from the 14
    // under "FunctionDial1".
    QCOMPARE(m_control->dialFunction(1), 0);
}

void TstPultexControl::profileRefreshesCaptions()
{
    make();
    m_control->buttonGroup(2)->actions().at(1)->trigger();
    QCOMPARE(ui().pbFunc3->text(), QStringLiteral("BU"));
    QSettings s(m_dir.filePath("profile.ini"), QSettings::IniFormat);
    // Written by hand, with the index from 0: this is key 3.
    s.setValue("Pultex1/FunctionButton2", 9);
    s.setValue("Pultex1/FunctionDial3", 12);
    m_control->readProfile(&s);
    QCOMPARE(m_control->buttonFunction(2), 9);
    QCOMPARE(ui().pbFunc3->text(), QStringLiteral("NR"));
    QCOMPARE(ui().pbFunc3->toolTip(), QStringLiteral("NR"));
    QCOMPARE(ui().pbDial3->text(), QStringLiteral("Rit"));
    // Key 3 runs it at once.
    m_control->callFunctionButton(unsigned(m_control->buttonFunction(2)));
    // Function 9 on receiver 0, without the key having been picked anew.
    QCOMPARE(bus(), QStringList{"139 u0"});
}

void TstPultexControl::secondPanelGroup()
{
    make();
    // The group's name counts from 1, so controller 1 stores under "Pultex2" and does not
    // overwrite the first panel's keys.
    m_control->setPanelNumber(1);
    m_control->buttonGroup(0)->actions().at(7)->trigger();
    QSettings s(m_dir.filePath("second.ini"), QSettings::IniFormat);
    m_control->writeSettings(&s);
    QCOMPARE(s.childGroups(), QStringList{"Pultex2"});
    QCOMPARE(s.value("Pultex2/FunctionButton0").toInt(), 7);
    // The options page follows its controller into the same group.
    QVERIFY(s.contains("Pultex2/Options/Enable"));
}

void TstPultexControl::comPortFails()
{
    make();
    // A port that is not there: told, and the box goes off again.
    ui().cbPortName->addItem("ttyGone");
    ui().cbPortName->setCurrentText("ttyGone");
    ui().chbEnableComPort->setChecked(true);
    // The box is off again by the time the tick returns, so it never claims a port that is not
    // open.
    QVERIFY(!ui().chbEnableComPort->isChecked());
    QCOMPARE(m_told.size(), 1);
    QCOMPARE(m_told.first().second, QStringLiteral("Failed to open ttyGone for PTT transfer!"));
    // No name: off again without a word.
    ui().cbPortName->clear();
    ui().chbEnableComPort->setChecked(true);
    QVERIFY(!ui().chbEnableComPort->isChecked());
    // Still the one message from before.
    QCOMPARE(m_told.size(), 1);
}

// Makes the application object and runs the private slots as tests, each with init() before and
// cleanup() after it. The moc file is included below because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_MAIN(TstPultexControl)
#include "tst_pultex_control.moc"
