// Pultex2Control grown whole: the search for the panel and what it sends at
// open, the values it keeps in step, the receivers, the PTT's three
// destinations and a release that goes where its press went, a lost panel,
// the main knob's steps and a COM port that cannot be opened.

#include "CwKeyControl.h"
#include "PanelJournal.h"
#include "PanelRecorder.h"
#include "PanelRig.h"
#include "Pultex2Control.h"
#include "PanelPtt.h"
#include "RenderArea.h"
#include "SerialPortControl.h"
#include "TciPeer.h"
#include "TciManager.h"
#include "TciServer.h"
#include "TciTrxState.h"
#include "TestSerialPort.h"
#include "hid_backend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <QElapsedTimer>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

namespace {

constexpr int openWaitMs = 60000;
constexpr int eventWaitMs = 30000;

enum : int
{
    LedMaskId = 12,
    CwCoreId = 18,
    MonEnableId = 20,
    MonVolumeId = 21,
    NoiseGateId = 22,
    LowpassId = 23,
    CompressorId = 24,
    AgcId = 25,
};

struct Rig
{
    PanelJournal journal;
    RecordingBus bus{journal};
    RecordingHub hub{journal};
    PanelBridge bridge;
    std::shared_ptr<SimPultex2> sim = std::make_shared<SimPultex2>();
    std::shared_ptr<LookingBackend> backend = std::make_shared<LookingBackend>(sim);
    std::unique_ptr<Pultex2Control> control;

    explicit Rig(bool plugged = true)
    {
        hid_api::set_backend(backend);
        if (!plugged)
            sim->unplug();
        hub.m_cwKeyControl = CwKeyControl::instance();
        KeyLog::instance().clear();
        control = std::make_unique<Pultex2Control>(&hub, bridge, bus.bus);
    }
    ~Rig()
    {
        control.reset();
        hid_api::set_backend(nullptr);
    }

    template <class T>
    T* get(const char* name)
    {
        T* w = control->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }

    bool open()
    {
        get<QCheckBox>("chbEnable")->setChecked(true);
        return QTest::qWaitFor([&] { return control->panel().isOpen(); }, openWaitMs);
    }

    // Two receivers, the second chosen.
    void secondReceiver()
    {
        control->setReceivers(2);
        get<QComboBox>("cbReceiver")->setCurrentIndex(1);
    }

    // The panel's PTT and paddles as its inputs report carries them.
    void inputs(bool dash, bool dot, bool ptt) { sim->sendInputs(dash, dot, ptt); }
};

// The default logger's lines while it lives.
class LogTap
{
public:
    LogTap() : sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096))
    {
        spdlog::default_logger()->sinks().push_back(sink);
    }
    ~LogTap() { spdlog::default_logger()->sinks().pop_back(); }
    QStringList lines() const
    {
        QStringList out;
        for (const auto& m : sink->last_raw())
            out << QString::fromUtf8(m.payload.data(), int(m.payload.size()));
        return out;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

// The streaming switches the panel was sent: "0" off, "1" on.
QString streamingWrites(const SimPultex2& sim)
{
    QString out;
    for (const auto& w : sim.writes())
        if (w.bytes.size() >= 4 && std::uint8_t(w.bytes[1]) == 10 && std::uint8_t(w.bytes[2]) == 1)
            out += QLatin1Char(w.bytes[3] ? '1' : '0');
    return out;
}

std::uint16_t word(const QByteArray& record, int at)
{
    return std::uint16_t(std::uint8_t(record[at]) | (std::uint8_t(record[at + 1]) << 8));
}

} // namespace

class TstPultex2Control : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void searchWhileTicked();
    void openSendsEverything();
    void untickedStaysClosed();
    void untickWhileOpen();

    void monitorVolume_data();
    void monitorVolume();
    void cwRecords();
    void transmitLed();
    void monitorInTransmit();

    void receivers();
    void buttonOnScreen();

    void pttToKeyService();
    void pttToTci();
    void pttToComPort();
    void pttComPortUnticked();
    void pttReleaseFollowsPress();
    void panelsOfBothKindsHoldPtt();
    void paddleReleaseFollowsPress();
    void pttReleasedWhenUnticked();
    void pttReleasedAtDestruction();

    void lostPanel();
    void releaseAmongErrors_data();
    void releaseAmongErrors();
    void silentPanel_data();
    void silentPanel();

    void mainKnob_data();
    void mainKnob();
    void mainDialWraps();
    void reportStorm_data();
    void reportStorm();

    void absentComPort();
};

void TstPultex2Control::initTestCase()
{
    SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
    TestSerialPort::addDevice(QStringLiteral("ttyPTT0"));
    // As the plug-in root registers them for the link's signals.
    qRegisterMetaType<Pultex2::Buttons>("Pultex2::Buttons");
    qRegisterMetaType<Pultex2::Knobs>("Pultex2::Knobs");
    // The transmit state the state hub keeps in the shared TCI state.
    TciManager::instance().trxState().setTrxCount(2);
    KeyLog::instance();
}

void TstPultex2Control::searchWhileTicked()
{
    Rig rig(false);
    rig.get<QCheckBox>("chbEnable")->setChecked(true);
    QVERIFY(QTest::qWaitFor([&] { return rig.backend->lookCount() >= 5; }, openWaitMs));
    QVERIFY(!rig.control->panel().isOpen());
    const std::vector<std::int64_t> looks = rig.backend->looks();
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < looks.size(); ++i)
        gaps.push_back((looks[i] - looks[i - 1]) / 1000000);
    // A repeating 500 ms timer: never much sooner (a late tick is the
    // loaded machine's, not the controller's).
    for (std::int64_t g : gaps)
        QVERIFY2(g >= 450, qPrintable(QStringLiteral("gap %1 ms").arg(g)));
    std::sort(gaps.begin(), gaps.end());
    qInfo("looks every %lld ms (median)", static_cast<long long>(gaps[gaps.size() / 2]));

    // Plugged in: the next look opens it (the search opens the path it
    // found: no second list). The looks run off this thread, so one may be
    // under way as the panel is plugged and find nothing yet.
    const std::size_t before = rig.backend->lookCount();
    rig.sim->plug("sim-pultex2/2");
    QVERIFY(QTest::qWaitFor([&] { return rig.control->panel().isOpen(); }, openWaitMs));
    const std::size_t atOpen = rig.backend->lookCount();
    QVERIFY2(atOpen == before + 1 || atOpen == before + 2, qPrintable(QString::number(atOpen - before)));
    // Open: the search has stopped.
    QTest::qWait(1200);
    QCOMPARE(rig.backend->lookCount(), atOpen);
}

void TstPultex2Control::openSendsEverything()
{
    Rig rig;
    rig.get<QCheckBox>("chbVfoB")->setChecked(true);
    rig.get<QCheckBox>("chbKeyLed")->setChecked(true);
    rig.hub.setMox(1, true);
    QVERIFY(rig.hub.mox(1));
    QVERIFY(!rig.bridge.server.enable());
    rig.sim->clearWrites();
    QVERIFY(rig.open());
    QVERIFY(rig.bridge.server.enable());

    // VFO B, Transmit and Backlight lit; Receiver2 and Encoder dark.
    const QList<QByteArray> leds = sentRecords(*rig.sim, LedMaskId);
    QVERIFY(!leds.isEmpty());
    QCOMPARE(int(std::uint8_t(leds.last()[0])), 0x01 | 0x02 | 0x08);
    const QList<QByteArray> volume = sentRecords(*rig.sim, MonVolumeId);
    QVERIFY(!volume.isEmpty());
    QCOMPARE(int(std::uint8_t(volume.last()[0])), 255);
    const QList<QByteArray> cw = sentRecords(*rig.sim, CwCoreId);
    QVERIFY(!cw.isEmpty());
    QCOMPARE(cw.last().size(), 16);
    QCOMPARE(int(std::uint8_t(cw.last()[0])), 30);   // speed
    QCOMPARE(int(std::uint8_t(cw.last()[1])), 127);  // sidetone volume at monitor 1.0
    QCOMPARE(int(word(cw.last(), 12)), 30);           // type B clear
    for (int id : {MonEnableId, LowpassId, NoiseGateId, CompressorId, AgcId})
        QVERIFY2(!sentRecords(*rig.sim, id).isEmpty(), qPrintable(QString::number(id)));
    rig.hub.setMox(1, false);
}

void TstPultex2Control::untickedStaysClosed()
{
    Rig rig(false);
    rig.get<QCheckBox>("chbEnable")->setChecked(true);
    QVERIFY(QTest::qWaitFor([&] { return rig.backend->lookCount() >= 1; }, openWaitMs));
    rig.get<QCheckBox>("chbEnable")->setChecked(false);
    const std::size_t looks = rig.backend->lookCount();
    rig.sim->plug("sim-pultex2/3");
    QTest::qWait(1500);
    QVERIFY(!rig.control->panel().isOpen());
    QCOMPARE(rig.backend->lookCount(), looks);
    QCOMPARE(rig.sim->openCount(), 0);
}

void TstPultex2Control::untickWhileOpen()
{
    Rig rig;
    auto* mic = rig.control->findChild<RenderArea*>(QStringLiteral("micMeter"));
    QVERIFY(mic);
    QVERIFY(rig.open());
    rig.sim->setMicPaced(true);
    // The microphone's -6 dBFS tone shows on the bar.
    QVERIFY(QTest::qWaitFor([&] { return mic->value() > -20.0; }, eventWaitMs));
    rig.get<QCheckBox>("chbEnable")->setChecked(false);
    rig.sim->setMicPaced(false);
    QVERIFY(!rig.control->panel().isOpen());
    QVERIFY(!rig.bridge.server.enable());
    QVERIFY(QTest::qWaitFor([&] { return mic->value() == -60.0; }, eventWaitMs));
    QTest::qWait(300);
    QCOMPARE(mic->value(), -60.0);
}

void TstPultex2Control::monitorVolume_data()
{
    QTest::addColumn<double>("volume");
    QTest::addColumn<int>("monitor");
    QTest::addColumn<int>("sidetone");
    QTest::newRow("half") << 0.5 << 127 << 63;
    QTest::newRow("full") << 1.0 << 255 << 127;
    QTest::newRow("none") << 0.0 << 0 << 0;
}

void TstPultex2Control::monitorVolume()
{
    QFETCH(double, volume);
    QFETCH(int, monitor);
    QFETCH(int, sidetone);
    Rig rig;
    QVERIFY(rig.open());
    // From another value, so that the state hub tells of the change.
    rig.hub.setMonVolume(volume == 0.5 ? 0.25 : 0.5);
    rig.sim->clearWrites();
    rig.hub.setMonVolume(volume);
    const QList<QByteArray> mon = sentRecords(*rig.sim, MonVolumeId);
    QCOMPARE(mon.size(), 1);
    QCOMPARE(int(std::uint8_t(mon[0][0])), monitor);
    const QList<QByteArray> cw = sentRecords(*rig.sim, CwCoreId);
    QCOMPARE(cw.size(), 1);
    QCOMPARE(int(std::uint8_t(cw[0][1])), sidetone);
}

void TstPultex2Control::cwRecords()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.sim->clearWrites();
    // The record the controller holds already: nothing goes out.
    emit rig.hub.cwParamChanged(rig.hub.cwParam());
    QCOMPARE(sentRecords(*rig.sim, CwCoreId).size(), 0);

    SDR::CwParam p = rig.hub.cwParam();
    p.typeB = true;
    p.speed = 0x123; // only the low byte goes
    p.reversePaddle = true;
    p.pitch = 650;
    p.spare3 = 280;
    rig.hub.setCwParam(p);
    const QList<QByteArray> cw = sentRecords(*rig.sim, CwCoreId);
    QCOMPARE(cw.size(), 1);
    const QByteArray& r = cw[0];
    QCOMPARE(int(std::uint8_t(r[0])), 0x23);
    QCOMPARE(int(word(r, 2)), int(p.dot));
    QCOMPARE(int(word(r, 4)), int(p.dash));
    QCOMPARE(int(word(r, 6)), 280);
    QCOMPARE(int(word(r, 8)), int(p.ramp));
    QCOMPARE(int(word(r, 10)), 650);
    QCOMPARE(int(word(r, 12)), 0); // type B
    QCOMPARE(int(std::uint8_t(r[14])), 1);
    QCOMPARE(int(std::uint8_t(r[15])), 0);

    // Equal but for the byte the comparison leaves out: nothing.
    rig.sim->clearWrites();
    p.keyerEnable = 1;
    emit rig.hub.cwParamChanged(p);
    QCOMPARE(sentRecords(*rig.sim, CwCoreId).size(), 0);
}

void TstPultex2Control::transmitLed()
{
    Rig rig;
    QVERIFY(rig.open());
    auto lastLeds = [&] { return int(std::uint8_t(sentRecords(*rig.sim, LedMaskId).last()[0])); };
    QCOMPARE(lastLeds() & 0x02, 0);
    // The second transceiver transmits while the first is chosen.
    rig.hub.setMox(1, true);
    QCOMPARE(lastLeds() & 0x02, 0x02);
    rig.hub.setMox(0, true);
    rig.hub.setMox(1, false);
    QCOMPARE(lastLeds() & 0x02, 0x02);
    rig.hub.setMox(0, false);
    QCOMPARE(lastLeds() & 0x02, 0);
}

void TstPultex2Control::monitorInTransmit()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.get<QCheckBox>("chbMonInTX")->setChecked(true);
    rig.sim->clearWrites();
    auto monitor = [&] {
        const QList<QByteArray> r = sentRecords(*rig.sim, MonEnableId);
        return r.isEmpty() ? -1 : int(std::uint8_t(r.last()[0]));
    };
    rig.hub.setMox(0, true);
    QCOMPARE(monitor(), 1);
    rig.hub.setMox(0, false);
    QCOMPARE(monitor(), 0);
    // "Monitor" ticked: on whatever the transmit state.
    rig.get<QCheckBox>("chbMonEnable")->setChecked(true);
    QCOMPARE(monitor(), 1);
    rig.get<QCheckBox>("chbMonInTX")->setChecked(false);
    QCOMPARE(monitor(), 1);
    rig.get<QCheckBox>("chbMonEnable")->setChecked(false);
    rig.hub.setMox(0, true);
    QCOMPARE(monitor(), 0);
    rig.hub.setMox(0, false);
}

void TstPultex2Control::receivers()
{
    Rig rig;
    QVERIFY(rig.open());
    auto* box = rig.get<QComboBox>("cbReceiver");
    QCOMPARE(box->count(), 1);
    rig.control->setReceivers(2);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), QStringLiteral("RX 1"));
    QCOMPARE(box->itemText(1), QStringLiteral("RX 2"));

    rig.sim->clearWrites();
    box->setCurrentIndex(1);
    QCOMPARE(int(std::uint8_t(sentRecords(*rig.sim, LedMaskId).last()[0])) & 0x04, 0x04);
    rig.control->dispatcher().attach(0, zq::FUNCTION_BUTTON::BandUp);
    rig.journal.clear();
    rig.control->onButton(Pultex2::Button0, true);
    QVERIFY2(rig.journal.events.join(' ').contains(QStringLiteral("110(1u)")), qPrintable(rig.journal.events.join('\n')));
    rig.control->onButton(Pultex2::Button0, false);

    QSignalSpy changes(box, QOverload<int>::of(&QComboBox::currentIndexChanged));
    rig.control->setReceivers(2);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(box->currentIndex(), 1);

    emit rig.control->dispatcher().switchReceiver();
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(int(std::uint8_t(sentRecords(*rig.sim, LedMaskId).last()[0])) & 0x04, 0);
    emit rig.control->dispatcher().switchReceiver();
    QCOMPARE(box->currentIndex(), 1);
}

void TstPultex2Control::buttonOnScreen()
{
    Rig rig;
    QVERIFY(rig.open());
    auto* first = rig.get<QPushButton>("pbFunc1");
    rig.sim->sendControls(0x1, 0, 0, 0, 0);
    QVERIFY(QTest::qWaitFor([&] { return first->isChecked(); }, eventWaitMs));
    QVERIFY(first->isCheckable());
    rig.sim->sendControls(0x0, 0, 0, 0, 0);
    QVERIFY(QTest::qWaitFor([&] { return !first->isChecked(); }, eventWaitMs));
    QVERIFY(!first->isCheckable());
    // A button number beyond the page's changes nothing on screen.
    rig.control->onButton(Pultex2::Button17, true);
    for (int i = 1; i <= 17; ++i)
        QVERIFY(!rig.get<QPushButton>(qPrintable(QStringLiteral("pbFunc%1").arg(i)))->isChecked());
}

void TstPultex2Control::pttToKeyService()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.secondReceiver();
    rig.inputs(false, false, true);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 1 1 1"), eventWaitMs));
    rig.inputs(false, false, false);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 1 1 0"), eventWaitMs));
    QCOMPARE(KeyLog::instance().lines(), (QStringList{"trx 1 1 1", "trx 1 1 0"}));
}

void TstPultex2Control::pttToTci()
{
    Rig rig;
    Kestrova::TciTrxState state(true, nullptr);
    state.setTrxCount(2);
    Kestrova::TciServer server(state, nullptr);
    QVERIFY(server.open(0));
    // As the main window joins them.
    connect(&rig.hub, &DeviceManagerAbstract::txTransfer, &state, &Kestrova::TciTrxState::setTxTransfer);
    TciPeer peer;
    QVERIFY(peer.start());
    QVERIFY(peer.open(QStringLiteral("a"), server.serverPort()));

    QVERIFY(rig.open());
    rig.secondReceiver();
    rig.get<QComboBox>("cbPttTransfer")->setCurrentIndex(1);
    rig.inputs(false, false, true);
    QVERIFY(peer.waitFor(QStringLiteral("a"), QStringLiteral("tx_footswitch:1,true;"), eventWaitMs) >= 0);
    rig.inputs(false, false, false);
    QVERIFY(peer.waitFor(QStringLiteral("a"), QStringLiteral("tx_footswitch:1,false;"), eventWaitMs) >= 0);
    // Nothing reached the radio's transmit switching.
    QCOMPARE(KeyLog::instance().lines(), QStringList());
    peer.command(QStringLiteral("quit"));
    QVERIFY(peer.waitEvent(QStringLiteral("bye"), 60000));
}

void TstPultex2Control::pttToComPort()
{
    Rig rig;
    auto port = TestSerialPort::device(QStringLiteral("ttyPTT0"));
    QVERIFY(port);
    rig.get<QComboBox>("cbPttTransfer")->setCurrentIndex(2);
    QVERIFY(!rig.get<QGroupBox>("gpPttTransfer")->isHidden());
    rig.get<QComboBox>("cbPortName")->setCurrentText(QStringLiteral("ttyPTT0"));
    rig.get<QCheckBox>("chbRTS")->setChecked(true);
    rig.get<QCheckBox>("chbEnableComPort")->setChecked(true);
    QVERIFY(port->isOpen.load());
    QVERIFY(!port->rts.load());
    QVERIFY(!port->dtr.load());
    QVERIFY(rig.open());
    rig.inputs(false, false, true);
    QVERIFY(QTest::qWaitFor([&] { return port->rts.load(); }, eventWaitMs));
    QVERIFY(!port->dtr.load());
    rig.inputs(false, false, false);
    QVERIFY(QTest::qWaitFor([&] { return !port->rts.load(); }, eventWaitMs));
    QVERIFY(!port->dtr.load());
    QCOMPARE(KeyLog::instance().lines(), QStringList());
    // Any other choice hides the port's group.
    rig.get<QComboBox>("cbPttTransfer")->setCurrentIndex(0);
    QVERIFY(rig.get<QGroupBox>("gpPttTransfer")->isHidden());
    rig.get<QCheckBox>("chbEnableComPort")->setChecked(false);
    QVERIFY(!port->isOpen.load());
}

void TstPultex2Control::pttComPortUnticked()
{
    Rig rig;
    auto port = TestSerialPort::device(QStringLiteral("ttyPTT0"));
    QSignalSpy transfers(&rig.hub, &DeviceManagerAbstract::txTransfer);
    rig.get<QComboBox>("cbPttTransfer")->setCurrentIndex(2);
    rig.get<QCheckBox>("chbDTR")->setChecked(true);
    rig.get<QCheckBox>("chbRTS")->setChecked(true);
    QVERIFY(rig.open());
    PanelRecorder seen(rig.control->panel());
    rig.inputs(false, false, true);
    QVERIFY(seen.waitFor(QStringLiteral("ptt 1"), eventWaitMs));
    rig.inputs(false, false, false);
    QVERIFY(seen.waitFor(QStringLiteral("ptt 0"), eventWaitMs));
    QVERIFY(!port->isOpen.load());
    QVERIFY(!port->rts.load());
    QVERIFY(!port->dtr.load());
    QCOMPARE(KeyLog::instance().lines(), QStringList());
    QCOMPARE(transfers.count(), 0);
}

// Another panel (A, the first-generation plug-in, which keys through the
// same shared rule of the contract library: here its calls made by hand)
// and this one (B) key the same transmitter: press A, press B, release A:
// still keyed until B lets go too; and the other way round.
void TstPultex2Control::panelsOfBothKindsHoldPtt()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.control->setReceivers(2);
    std::atomic<int> bEdges{0};
    connect(&rig.control->panel(), &Pultex2::pttChanged, this, [&](bool) { ++bEdges; }, Qt::DirectConnection);
    int a = 0; // A's identity
    auto pressA = [&](bool on) {
        if (PanelPtt::change(&a, PanelPtt::Keyer, 0, on))
            CwKeyControl::instance()->setTrx(0, 1, on);
    };

    pressA(true);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 1"), eventWaitMs));
    rig.inputs(false, false, true); // B pressed
    QVERIFY(QTest::qWaitFor([&] { return bEdges.load() == 1; }, eventWaitMs));
    pressA(false); // A released: B holds it still
    QTest::qWait(50);
    QCOMPARE(KeyLog::instance().lines(), QStringList{"trx 0 1 1"});
    rig.inputs(false, false, false); // B released: the last
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 0"), eventWaitMs));
    QCOMPARE(KeyLog::instance().lines(), (QStringList{"trx 0 1 1", "trx 0 1 0"}));

    rig.inputs(false, false, true); // B first this time
    QVERIFY(QTest::qWaitFor([&] { return bEdges.load() == 3; }, eventWaitMs));
    pressA(true);
    rig.inputs(false, false, false);
    QVERIFY(QTest::qWaitFor([&] { return bEdges.load() == 4; }, eventWaitMs));
    QTest::qWait(50);
    QCOMPARE(KeyLog::instance().lines(), (QStringList{"trx 0 1 1", "trx 0 1 0", "trx 0 1 1"}));
    pressA(false);
    QTRY_COMPARE_WITH_TIMEOUT(KeyLog::instance().lines(),
                              (QStringList{"trx 0 1 1", "trx 0 1 0", "trx 0 1 1", "trx 0 1 0"}), eventWaitMs);
}

void TstPultex2Control::pttReleaseFollowsPress()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.control->setReceivers(2);
    rig.inputs(false, false, true);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 1"), eventWaitMs));
    // A panel button (or the user) picks RX 2 and the TCI transfer while
    // the PTT is held; the release still ends the first transceiver's.
    rig.get<QComboBox>("cbReceiver")->setCurrentIndex(1);
    rig.get<QComboBox>("cbPttTransfer")->setCurrentIndex(1);
    QSignalSpy transfers(&rig.hub, &DeviceManagerAbstract::txTransfer);
    rig.inputs(false, false, false);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 0"), eventWaitMs));
    QCOMPARE(KeyLog::instance().lines(), (QStringList{"trx 0 1 1", "trx 0 1 0"}));
    QCOMPARE(transfers.count(), 0);
    // The next press goes to the new choice.
    rig.inputs(false, false, true);
    QVERIFY(QTest::qWaitFor([&] { return transfers.count() == 1; }, eventWaitMs));
    QCOMPARE(transfers.at(0).at(0).toUInt(), 1u);
    QCOMPARE(transfers.at(0).at(1).toBool(), true);
    rig.inputs(false, false, false);
    QVERIFY(QTest::qWaitFor([&] { return transfers.count() == 2; }, eventWaitMs));
}

void TstPultex2Control::paddleReleaseFollowsPress()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.control->setReceivers(2);
    rig.inputs(true, false, false);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("key 0 1 1 0"), eventWaitMs));
    rig.get<QComboBox>("cbReceiver")->setCurrentIndex(1);
    rig.inputs(true, true, false);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("key 0 1 1 1"), eventWaitMs));
    rig.inputs(false, false, false);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("key 0 1 0 0"), eventWaitMs));
    rig.inputs(false, true, false);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("key 1 1 0 1"), eventWaitMs));
    rig.inputs(false, false, false);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("key 1 1 0 0"), eventWaitMs));
}

void TstPultex2Control::pttReleasedWhenUnticked()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.inputs(true, false, true);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 1"), eventWaitMs));
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("key 0 1 1 0"), eventWaitMs));
    rig.get<QCheckBox>("chbEnable")->setChecked(false);
    QVERIFY(KeyLog::instance().lines().contains(QStringLiteral("trx 0 1 0")));
    QVERIFY(KeyLog::instance().lines().contains(QStringLiteral("key 0 1 0 0")));
}

void TstPultex2Control::pttReleasedAtDestruction()
{
    {
        Rig rig;
        QVERIFY(rig.open());
        rig.inputs(false, false, true);
        QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 1"), eventWaitMs));
        rig.control.reset();
        QCOMPARE(KeyLog::instance().lines(), (QStringList{"trx 0 1 1", "trx 0 1 0"}));
    }
}

void TstPultex2Control::lostPanel()
{
    Rig rig;
    QVERIFY(rig.open());
    rig.inputs(true, false, true);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 1"), eventWaitMs));
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("key 0 1 1 0"), eventWaitMs));
    const std::int64_t unplugged = SimPultex2::nowNs();
    rig.sim->unplug();
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 0"), eventWaitMs));
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("key 0 1 0 0"), eventWaitMs));
    qInfo("released %.1f ms and %.1f ms after the unplug",
          double(KeyLog::instance().timeOf(QStringLiteral("trx 0 1 0")) - unplugged) / 1e6,
          double(KeyLog::instance().timeOf(QStringLiteral("key 0 1 0 0")) - unplugged) / 1e6);
    // The transmitter is never left keyed by a panel that went: "off"
    // within 100 ms.
    const double offMs = double(KeyLog::instance().timeOf(QStringLiteral("trx 0 1 0")) - unplugged) / 1e6;
    QVERIFY2(offMs < 100.0, qPrintable(QString::number(offMs)));
    // The search resumes with "Enable" still ticked and opens the panel
    // when it comes back.
    QVERIFY(rig.get<QCheckBox>("chbEnable")->isChecked());
    QVERIFY(QTest::qWaitFor([&] { return !rig.control->panel().isOpen(); }, eventWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return !rig.bridge.server.enable(); }, eventWaitMs));
    const std::size_t looks = rig.backend->lookCount();
    QVERIFY(QTest::qWaitFor([&] { return rig.backend->lookCount() >= looks + 2; }, openWaitMs));
    QVERIFY(!rig.control->panel().isOpen());
    rig.sim->plug("sim-pultex2/4");
    QVERIFY(QTest::qWaitFor([&] { return rig.control->panel().isOpen(); }, openWaitMs));
    QVERIFY(rig.bridge.server.enable());
    QCOMPARE(KeyLog::instance().lines(), (QStringList{"trx 0 1 1", "key 0 1 1 0", "trx 0 1 0", "key 0 1 0 0"}));
}

void TstPultex2Control::releaseAmongErrors_data()
{
    QTest::addColumn<std::uint32_t>("mask");
    QTest::addColumn<int>("reports");
    // A headphone overflow restarts the panel's streaming; the others are
    // only logged.
    QTest::newRow("20 headphone overflows") << std::uint32_t(0x40) << 20;
    QTest::newRow("100 headphone overflows") << std::uint32_t(0x40) << 100;
    QTest::newRow("100 encoder overflows") << std::uint32_t(0x02) << 100;
}

void TstPultex2Control::releaseAmongErrors()
{
    // The panel's PTT held, error reports queued, then the release: it
    // reaches the key service within 50 ms (in one of three tries: a
    // loaded machine may wake the link thread late), however many reports
    // came before it; the overflows are answered by one restart of the
    // streams, not one each, and every report is logged.
    QFETCH(std::uint32_t, mask);
    QFETCH(int, reports);
    LogTap log;
    Rig rig;
    QVERIFY(rig.open());
    double best = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        KeyLog::instance().clear();
        rig.inputs(false, false, true);
        QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 1"), eventWaitMs));
        QVERIFY(rig.sim->waitIdle(eventWaitMs));
        // A restart of the last try has ended.
        QTest::qWait(100);
        rig.sim->clearWrites();
        const int logged = log.lines().filter(QStringLiteral("status: ")).size();
        for (int i = 0; i < reports; ++i)
            rig.sim->sendError(mask);
        const std::int64_t released = SimPultex2::nowNs();
        rig.inputs(false, false, false);
        QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 0"), eventWaitMs));
        const double ms = double(KeyLog::instance().timeOf(QStringLiteral("trx 0 1 0")) - released) / 1e6;
        qInfo("released %.1f ms after the panel let go, behind %d error reports", ms, reports);
        QVERIFY(rig.sim->waitIdle(eventWaitMs));
        QVERIFY(QTest::qWaitFor(
            [&] { return log.lines().filter(QStringLiteral("status: ")).size() >= logged + reports; }, eventWaitMs));
        QTest::qWait(200);
        const QString switches = streamingWrites(*rig.sim);
        qInfo("streaming switched %s", qPrintable(switches.isEmpty() ? QStringLiteral("never") : switches));
        if (mask == 0x40) {
            // Every restart is off, then on; the reports queued at once
            // are answered by one (a second when some came after its end).
            QVERIFY2(switches == QLatin1String("01") || switches == QLatin1String("0101"), qPrintable(switches));
        } else {
            QVERIFY2(switches.isEmpty(), qPrintable(switches));
        }
        QCOMPARE(log.lines().filter(QStringLiteral("status: ")).size(), logged + reports);
        if (best < 0 || ms < best)
            best = ms;
        if (best <= 50.0)
            break;
    }
    QVERIFY2(best <= 50.0, qPrintable(QString::number(best)));
}

void TstPultex2Control::silentPanel_data()
{
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<bool>("frozen");
    QTest::newRow("streaming, then frozen") << true << true;
    QTest::newRow("streaming on") << true << false;
    QTest::newRow("never streamed, quiet") << false << true;
}

void TstPultex2Control::silentPanel()
{
    // The PTT held on a panel that streams its headset (a microphone report
    // every 10 ms): a panel that then sends nothing for a second is taken
    // as lost, its PTT released, and said so in the log. One that goes on
    // streaming, or that never streamed, keeps its PTT.
    QFETCH(bool, streamed);
    QFETCH(bool, frozen);
    constexpr int boundMs = 1000;
    LogTap log;
    Rig rig;
    QVERIFY(rig.open());
    if (streamed) {
        rig.sim->setMicPaced(true);
        QVERIFY(rig.sim->waitForPhoneBlocks(10, eventWaitMs));
    }
    rig.inputs(false, false, true);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 1"), eventWaitMs));
    if (frozen)
        rig.sim->setMicPaced(false);
    if (streamed && frozen) {
        QVERIFY2(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 0"), boundMs + 1000),
                 "a frozen panel kept its PTT");
        // From the panel's last packet (a busy machine may have held the
        // pacer up before it stopped).
        const double ms =
            double(KeyLog::instance().timeOf(QStringLiteral("trx 0 1 0")) - rig.sim->lastMicPacketNs()) / 1e6;
        qInfo("released %.0f ms after the panel fell silent", ms);
        // Not before the bound.
        QVERIFY2(ms >= boundMs - 20, qPrintable(QString::number(ms)));
        QVERIFY2(!log.lines().filter(QStringLiteral("sent nothing for 1000 ms")).isEmpty(),
                 qPrintable(log.lines().join(QLatin1Char('|'))));
        // Back to the search, as after an unplug: it opens the panel again.
        QVERIFY(QTest::qWaitFor([&] { return !rig.control->panel().isOpen(); }, eventWaitMs));
        QVERIFY(QTest::qWaitFor([&] { return rig.control->panel().isOpen(); }, openWaitMs));
        QCOMPARE(KeyLog::instance().lines(), (QStringList{"trx 0 1 1", "trx 0 1 0"}));
        return;
    }
    QTest::qWait(boundMs * 3 / 2);
    rig.sim->setMicPaced(false);
    QVERIFY(rig.control->panel().isOpen());
    QCOMPARE(KeyLog::instance().lines(), QStringList{"trx 0 1 1"});
    QVERIFY(log.lines().filter(QStringLiteral("sent nothing")).isEmpty());
    rig.inputs(false, false, false);
    QVERIFY(KeyLog::instance().waitFor(QStringLiteral("trx 0 1 0"), eventWaitMs));
}

void TstPultex2Control::mainKnob_data()
{
    QTest::addColumn<QList<int>>("period1");
    QTest::addColumn<QList<int>>("period2");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("3 and 3") << QList<int>{3, 3} << QList<int>{} << QStringList{"143(0u,0u,6)"};
    QTest::newRow("5 -2 4") << QList<int>{5, -2, 4} << QList<int>{} << QStringList{"143(0u,0u,7)"};
    QTest::newRow("two periods") << QList<int>{3} << QList<int>{3} << QStringList{"143(0u,0u,3)", "143(0u,0u,3)"};
    QTest::newRow("back to rest") << QList<int>{3, -3} << QList<int>{} << QStringList{};
}

void TstPultex2Control::mainKnob()
{
    QFETCH(QList<int>, period1);
    QFETCH(QList<int>, period2);
    QFETCH(QStringList, expected);
    Rig rig;
    Pultex2& panel = rig.control->panel();
    // The device's signals as its link thread emits them; the reports of
    // one period arrive before the cell's next tick.
    for (const QList<int>& period : {period1, period2}) {
        for (int steps : period)
            emit panel.knobChanged(Pultex2::Knob0, steps);
        QCoreApplication::processEvents();
        QTest::qWait(60);
    }
    QTest::qWait(100);
    QStringList vfo;
    for (const QString& e : qAsConst(rig.journal.events))
        if (e.startsWith(QStringLiteral("143(")))
            vfo << e.section(' ', 0, 0);
    QCOMPARE(vfo, expected);
}

void TstPultex2Control::mainDialWraps()
{
    Rig rig;
    auto* dial = rig.get<QDial>("dialMain");
    QCOMPARE(dial->maximum(), 512);
    dial->setValue(508);
    emit rig.control->panel().knobChanged(Pultex2::Knob0, 10);
    QVERIFY(QTest::qWaitFor([&] { return dial->value() != 508; }, eventWaitMs));
    QCOMPARE(dial->value(), 6);
    rig.control->onDial(Pultex2::Knob0, 500);
    QCOMPARE(dial->value(), 506);
}

// A panel that reports 20000 times a second for three seconds (knob turns on
// every knob, or random button words): the GUI thread takes the reports a
// frame's batch at a time (a small share of its time, each button at most
// pressed and released a batch), and what they said arrives: every step of
// the main knob, the buttons on screen as last reported.
void TstPultex2Control::reportStorm_data()
{
    QTest::addColumn<bool>("buttons");
    QTest::newRow("knob turns") << false;
    QTest::newRow("button words") << true;
}

void TstPultex2Control::reportStorm()
{
    QFETCH(bool, buttons);
    constexpr int reportsPerSecond = 20000;
    Rig rig;
    QVERIFY(rig.open());
    const auto cpuNs = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
    };
    const auto guiCpuNs = [&] { return cpuNs(CLOCK_THREAD_CPUTIME_ID); };
    const auto processCpuNs = [&] { return cpuNs(CLOCK_PROCESS_CPUTIME_ID); };
    // What reaches the GUI thread's handlers: every change of a page button
    // (a button report handed on), every event the knobs' functions cause.
    int toggles = 0;
    for (int i = 0; i < 17; ++i)
        connect(rig.get<QPushButton>(qPrintable(QStringLiteral("pbFunc%1").arg(i + 1))), &QPushButton::toggled,
                this, [&toggles] { ++toggles; });
    const int eventsBefore = rig.journal.events.size();
    const int dialStart = rig.get<QDial>("dialMain")->value();
    std::atomic<bool> sending{true};
    std::atomic<int> sent{0};
    std::atomic<std::uint32_t> lastWord{0};
    QElapsedTimer wall;
    wall.start();
    const qint64 cpuStart = guiCpuNs();
    const qint64 processStart = processCpuNs();
    std::thread storm([&] {
        std::uint32_t word = 0x2545f491u;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000 && sent < 300000) {
            // xorshift: random words over the page's buttons.
            word ^= word << 13;
            word ^= word >> 17;
            word ^= word << 5;
            const std::uint32_t pressed = buttons ? (word & 0x1ffffu) : 0u;
            if (buttons)
                rig.sim->sendControls(pressed, 0, 0, 0, 0);
            else
                rig.sim->sendControls(0, 1, 1, -1, 1);
            lastWord = pressed;
            ++sent;
            // A panel on its link reports at most so fast; the simulated
            // one would queue without bound.
            while (clock.nsecsElapsed() < qint64(sent.load()) * 1000000000LL / reportsPerSecond)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        sending = false;
    });
    QTest::qWaitFor([&] { return !sending; }, 60000);
    storm.join();
    const qint64 sendMs = wall.elapsed();
    // The storm's sender stopped: its own work ends here.
    const qint64 senderEnd = processCpuNs();
    QTest::qWait(2000);
    const double share = double(guiCpuNs() - cpuStart) / 1e6 / double(wall.elapsed());
    const double afterShare = double(processCpuNs() - senderEnd) / 1e6 / double(wall.elapsed() - sendMs);
    const int handed = buttons ? toggles : int(rig.journal.events.size()) - eventsBefore;
    qInfo("%d handed on to the GUI thread's handlers", handed);
    qInfo("%d reports in %lld ms; the GUI thread worked %.0f %% of the %lld ms since the storm began, the "
          "process %.0f %% of a processor in the 2 s after it (%.0f %% while it lasted, its sender included)",
          sent.load(), sendMs, 100.0 * share, wall.elapsed(), 100.0 * afterShare,
          100.0 * double(senderEnd - processStart) / 1e6 / double(sendMs));
    QVERIFY2(sent > 1000, qPrintable(QString::number(sent)));
    // The GUI thread took the storm a batch a frame: a small share of its
    // time, and at most a press and a release of each button a batch.
    QVERIFY2(share < 0.5, qPrintable(QString::number(share)));
    if (buttons) {
        const qint64 bound = 2 * 17 * (wall.elapsed() / 20 + 10);
        QVERIFY2(handed <= bound, qPrintable(QStringLiteral("%1 > %2").arg(handed).arg(bound)));
    } else {
        // Every step of the main knob counted (one a report).
        auto* dial = rig.get<QDial>("dialMain");
        QVERIFY(QTest::qWaitFor([&] { return dial->value() == (dialStart + sent) % dial->maximum(); }, eventWaitMs));
    }
    if (buttons) {
        // The last word stands on screen (button 0 is pbFunc1) once the
        // panel's thread has read every report: on a loaded machine it may
        // still be working through the storm's queue.
        QVERIFY2(rig.sim->waitIdle(120000), "the panel's reports were not all read in 120 s");
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (int i = 0; i < 17; ++i)
                    if (rig.get<QPushButton>(qPrintable(QStringLiteral("pbFunc%1").arg(i + 1)))->isChecked() !=
                        bool(lastWord & (1u << i)))
                        return false;
                return true;
            },
            eventWaitMs));
    }
}

void TstPultex2Control::absentComPort()
{
    TestSerialPort::addDevice(QStringLiteral("ttyGONE"));
    Rig rig;
    TestSerialPort::removeDevice(QStringLiteral("ttyGONE"));
    BoxWatch boxes;
    rig.get<QComboBox>("cbPortName")->setCurrentText(QStringLiteral("ttyGONE"));
    QCOMPARE(rig.get<QComboBox>("cbPortName")->currentText(), QStringLiteral("ttyGONE"));
    rig.get<QCheckBox>("chbEnableComPort")->setChecked(true);
    QCOMPARE(boxes.titles, QStringList{"Pultex2"});
    QVERIFY2(boxes.texts.value(0).startsWith(QStringLiteral("Failed to open ttyGONE !\n")), qPrintable(boxes.texts.value(0)));
    QVERIFY(!rig.get<QCheckBox>("chbEnableComPort")->isChecked());
}

QTEST_MAIN(TstPultex2Control)
#include "tst_pultex2_control.moc"
