/*
 * Drives the PTT, foot switch and CAT port lines of a channel and checks which key calls come out.
 * TestSerialPort plays the PTT and foot switch ports, while g_pins supplies the CAT port's lines
 * through the pinout reader when the timer's tick calls onSerialPortPins(). Both ways end in
 * m_keys, which records kind, source and state. Manager, recorder and timer last for the whole
 * run, but pty, bus and channel are made anew for each data row. The tick therefore reaches the
 * channel through m_polled, which has to be emptied before the channel is destroyed.
 */
#include "CatTestSupport.h"
#include "Control.h"
#include "DeviceManagerAbstract.h"
#include "HighResTimer.h"
#include "ManagerLoader.h"
#include "Options.h"
#include "SerialPortControl.h"
#include "TestSerialPort.h"
#include "tarvCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

// Atomic because a test stores it while the tick may be reading it.
std::atomic<quint32> g_pins{0};

// Ignores the port it is handed: one value serves whichever port asks, which is enough while one
// channel exists at a time.
quint32 testPins(QSerialPort*)
{
    return g_pins.load();
}

// How long after `since` the first call of that kind came (for the log only).
double msAfter(const RecordingKeys& keys, std::chrono::steady_clock::time_point since)
{
    // One copy serves both the emptiness test and front(), so calls recorded meanwhile cannot come
    // between them. With no call yet the result is -1.0.
    const auto calls = keys.calls();
    return calls.empty() ? -1.0 : std::chrono::duration<double, std::milli>(calls.front().at - since).count();
}

// Looks for a match anywhere in the record, so order and repeats go unnoticed; the tests compare
// m_keys.count() for that. Transceiver 0 is the channel number init() gives to Control.
bool hasCall(const RecordingKeys& keys, const QString& kind, uint source, bool state)
{
    for (const auto& c : keys.calls()) {
        if (c.kind == kind && c.transceiver == 0 && c.source == source && c.state == state)
            return true;
    }
    return false;
}

} // namespace

class tst_cat_lines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void linePorts_data();
    void linePorts();
    void catPortLines_data();
    void catPortLines();
    void boxOffAndOnWaitsForAChange();
    void noTransmitterHidesAndCloses();
    void pollsOnlyWhilePortsOpen_data();
    void pollsOnlyWhilePortsOpen();

private:
    // The reference is good only until cleanup() destroys the channel, so fetch it afresh in each
    // test.
    Ui_BrevoV1Options& ui() { return m_channel->page()->ui; }
    bool openCat();

    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<ManagerLoader> m_hub;
    std::unique_ptr<tarvCommand> m_bus;
    std::unique_ptr<Control> m_channel;
    RecordingKeys m_keys;
    HighResTimer m_timer;
    // The channel the 1 ms poll reaches; changed under the poll's lock.
    struct Polled
    {
        std::mutex lock;
        Control* channel = nullptr;
        // Waits for a tick in progress to let go of the lock. Once set(nullptr) has returned, no
        // tick is still using the old channel.
        void set(Control* c)
        {
            std::lock_guard<std::mutex> l(lock);
            channel = c;
        }
    };
    // Shared with the callback attached in initTestCase(), which holds its own reference and so
    // does not depend on this object.
    std::shared_ptr<Polled> m_polled = std::make_shared<Polled>();
};

void tst_cat_lines::initTestCase()
{
    SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
    TestSerialPort::addDevice(QStringLiteral("ptt0"));
    TestSerialPort::addDevice(QStringLiteral("foot0"));
    Control::setPinoutReader(&testPins);
    Control::setWarningSink([](const QString&, const QString&) {});
    m_hub = std::make_unique<ManagerLoader>(nullptr);
    // The manager here and each bus in init() get the same recorder, so calls by either route are
    // counted together.
    m_hub->getManager()->m_cwKeyControl = &m_keys;
    auto polled = m_polled;
    m_timer.attach([polled] {
        std::lock_guard<std::mutex> l(polled->lock);
        // Null except between openCat() and cleanup(), so tests that open just the PTT or foot
        // switch port get no CAT poll from this timer.
        if (polled->channel)
            polled->channel->onSerialPortPins();
    });
    m_timer.open(1);
}

void tst_cat_lines::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isReady());
    offerPorts({m_pty->a()});
    m_bus = std::make_unique<tarvCommand>(false, false);
    m_bus->setCwKeyControl(&m_keys);
    m_channel = std::make_unique<Control>(0, m_bus.get());
    m_channel->setManager(m_hub->getManager());
    g_pins.store(0);
    TestSerialPort::setCts(QStringLiteral("ptt0"), false);
    TestSerialPort::setDsr(QStringLiteral("ptt0"), false);
    TestSerialPort::setCts(QStringLiteral("foot0"), false);
    TestSerialPort::setDsr(QStringLiteral("foot0"), false);
    // Cleared last, so that calls caused by building the channel or lowering the lines do not
    // count and each row starts from 0.
    m_keys.clear();
}

// The poll is detached first, then the channel goes before the bus whose pointer it was given, and
// the pty goes last, after its user.
void tst_cat_lines::cleanup()
{
    m_polled->set(nullptr);
    m_channel.reset();
    m_bus.reset();
    m_pty.reset();
}

// Selects the pty and ticks the enable box until the port is open, at most 20 times.
// setChecked(true) on a box already ticked emits nothing, so a further try has an effect only
// where the failed opening has cleared the box.
bool tst_cat_lines::openCat()
{
    ui().cbPortName->setCurrentIndex(Control::getIndex(ui().cbPortName, m_pty->a()));
    // An opening slower than the channel's 200 ms (a loaded machine) is tried again.
    for (int i = 0; i < 20 && !m_channel->catOpen(); ++i)
        ui().chbEnable->setChecked(true);
    m_polled->set(m_channel.get());
    return m_channel->catOpen();
}

void tst_cat_lines::linePorts_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("cts");
    QTest::addColumn<uint>("source");
    QTest::newRow("PTT port CTS, RTS box") << "ptt0" << true << 3u;
    QTest::newRow("PTT port DSR, DTR box") << "ptt0" << false << 3u;
    QTest::newRow("foot switch CTS, RTS box") << "foot0" << true << 4u;
    QTest::newRow("foot switch DSR, DTR box") << "foot0" << false << 4u;
}

// Raises the unselected line first and the selected one after it, so a wrong call from the first
// would show up in the final count.
void tst_cat_lines::linePorts()
{
    QFETCH(QString, port);
    QFETCH(bool, cts);
    QFETCH(uint, source);
    const bool ptt = source == 3;
    QComboBox* list = ptt ? ui().cbPortNamePTT : ui().cbPortNameFootSwitch;
    list->setCurrentIndex(Control::getIndex(list, port));
    // CTS belongs to the RTS box and DSR to the DTR box. For "foot0" with cts false, line is
    // chbDTR_FootSwitch and other is chbRTS_FootSwitch.
    QCheckBox* line = ptt ? (cts ? ui().chbRTS : ui().chbDTR) : (cts ? ui().chbRTS_FootSwitch : ui().chbDTR_FootSwitch);
    QCheckBox* other = ptt ? (cts ? ui().chbDTR : ui().chbRTS) : (cts ? ui().chbDTR_FootSwitch : ui().chbRTS_FootSwitch);
    line->setChecked(true);
    (ptt ? ui().chbEnablePtt : ui().chbEnableFootswitch)->setChecked(true);
    QVERIFY(ptt ? m_channel->pttOpen() : m_channel->footSwitchOpen());
    const auto device = TestSerialPort::device(port);
    QVERIFY(device->isOpen.load());
    QCOMPARE(device->mode, QIODevice::ReadOnly);
    QCOMPARE(device->rate, 9600);

    // The other line is not selected: it keys nothing.
    (cts ? TestSerialPort::setDsr : TestSerialPort::setCts)(port, true);
    const auto since = std::chrono::steady_clock::now();
    (cts ? TestSerialPort::setCts : TestSerialPort::setDsr)(port, true);
    QTRY_VERIFY_WITH_TIMEOUT(hasCall(m_keys, "trx", source, true), 10000);
    qInfo("line change keyed after %.2f ms", msAfter(m_keys, since));
    (cts ? TestSerialPort::setCts : TestSerialPort::setDsr)(port, false);
    QTRY_VERIFY_WITH_TIMEOUT(hasCall(m_keys, "trx", source, false), 10000);
    // One call for the rise and one for the fall; a third would mean that the unselected line had
    // keyed.
    QCOMPARE(m_keys.count(), 2);
    QVERIFY(!other->isChecked());
}

// The line columns are list positions: 0 is None, 1 is DTR, 2 is RTS. An empty kind means that no
// call is expected.
void tst_cat_lines::catPortLines_data()
{
    QTest::addColumn<int>("pttLine");
    QTest::addColumn<int>("keyLine");
    QTest::addColumn<quint32>("pin");
    QTest::addColumn<QString>("kind");
    QTest::newRow("PTT on RTS: CTS keys") << 2 << 0 << quint32(QSerialPort::ClearToSendSignal) << "trx";
    QTest::newRow("PTT on DTR: DSR keys") << 1 << 0 << quint32(QSerialPort::DataSetReadySignal) << "trx";
    QTest::newRow("key on RTS: CTS keys CW") << 0 << 2 << quint32(QSerialPort::ClearToSendSignal) << "key";
    QTest::newRow("key on DTR: DSR keys CW") << 0 << 1 << quint32(QSerialPort::DataSetReadySignal) << "key";
    QTest::newRow("None: nothing") << 0 << 0 << quint32(QSerialPort::ClearToSendSignal) << "";
}

void tst_cat_lines::catPortLines()
{
    QFETCH(int, pttLine);
    QFETCH(int, keyLine);
    QFETCH(quint32, pin);
    QFETCH(QString, kind);
    // Chosen before the port opens and while g_pins is still 0, so the store below is a real
    // change for the poll to find.
    ui().cbPttLine->setCurrentIndex(pttLine);
    ui().cbKeyLine->setCurrentIndex(keyLine);
    QVERIFY(openCat());
    const auto since = std::chrono::steady_clock::now();
    g_pins.store(pin);
    if (kind.isEmpty()) {
        // The other line goes too, selected for PTT: its call comes after
        // anything the first change could have caused.
        ui().cbPttLine->setCurrentIndex(1);
        // The CTS bit stays set, so DSR is the one line that changes here. A count of 1 then shows
        // that the earlier CTS change gave no call.
        g_pins.store(pin | QSerialPort::DataSetReadySignal);
        QTRY_VERIFY_WITH_TIMEOUT(hasCall(m_keys, "trx", 2, true), 10000);
        QCOMPARE(m_keys.count(), 1);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(hasCall(m_keys, kind, 2, true), 10000);
    qInfo("CAT line change keyed after %.2f ms", msAfter(m_keys, since));
    g_pins.store(0);
    QTRY_VERIFY_WITH_TIMEOUT(hasCall(m_keys, kind, 2, false), 10000);
    QCOMPARE(m_keys.count(), 2);
}

// Ticking a line's box must not key by itself; a change of the line has to follow. The count goes
// 1 for CTS, 2 for DSR, stays 2 when the RTS box returns, and reaches 3 when CTS rises again.
void tst_cat_lines::boxOffAndOnWaitsForAChange()
{
    ui().cbPortNamePTT->setCurrentIndex(Control::getIndex(ui().cbPortNamePTT, "ptt0"));
    ui().chbRTS->setChecked(true);
    ui().chbEnablePtt->setChecked(true);
    TestSerialPort::setCts("ptt0", true);
    QTRY_COMPARE_WITH_TIMEOUT(m_keys.count(), 1, 10000);
    ui().chbRTS->setChecked(false);
    TestSerialPort::setCts("ptt0", false);
    // The DTR box is on: a DSR change shows the low CTS has been taken in.
    ui().chbDTR->setChecked(true);
    TestSerialPort::setDsr("ptt0", true);
    QTRY_COMPARE_WITH_TIMEOUT(m_keys.count(), 2, 10000);
    ui().chbRTS->setChecked(true);
    // No call is expected, so there is nothing to wait for; the pause gives a wrong one time to
    // arrive.
    QTest::qWait(50);
    QCOMPARE(m_keys.count(), 2);
    TestSerialPort::setCts("ptt0", true);
    QTRY_COMPARE_WITH_TIMEOUT(m_keys.count(), 3, 10000);
    // Entry 1 being a press also shows that neither clearing the RTS box nor dropping CTS
    // afterwards sent a release.
    const auto calls = m_keys.calls();
    QCOMPARE(calls.at(0).state, true);
    QCOMPARE(calls.at(1).state, true); // DSR
    QCOMPARE(calls.at(2).state, true);
}

void tst_cat_lines::noTransmitterHidesAndCloses()
{
    ui().cbPortNamePTT->setCurrentIndex(Control::getIndex(ui().cbPortNamePTT, "ptt0"));
    ui().chbEnablePtt->setChecked(true);
    ui().cbPortNameFootSwitch->setCurrentIndex(Control::getIndex(ui().cbPortNameFootSwitch, "foot0"));
    ui().chbEnableFootswitch->setChecked(true);
    // Both lists are moved off None, so that finding None after setTxEnable(false) proves a reset.
    ui().cbPttLine->setCurrentIndex(2);
    ui().cbKeyLine->setCurrentIndex(1);
    QVERIFY(m_channel->pttOpen() && m_channel->footSwitchOpen());
    m_channel->setTxEnable(false);
    QVERIFY(!m_channel->pttOpen());
    QVERIFY(!m_channel->footSwitchOpen());
    // Asks the device itself, not just the channel's own account of its port.
    QVERIFY(!TestSerialPort::device("ptt0")->isOpen.load());
    QCOMPARE(ui().cbPttLine->currentText(), QStringLiteral("None"));
    QCOMPARE(ui().cbKeyLine->currentText(), QStringLiteral("None"));
    // isHidden() reports an explicit hide, whereas isVisible() is also false for a widget whose
    // window has not been shown.
    QVERIFY(ui().chbEnablePtt->isHidden());
    QVERIFY(ui().lbPttLine->isHidden());
    m_channel->setTxEnable(true);
    QVERIFY(!ui().chbEnablePtt->isHidden());
}

void tst_cat_lines::pollsOnlyWhilePortsOpen_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("CAT port") << "cat";
    QTest::newRow("PTT port") << "ptt0";
    QTest::newRow("foot switch port") << "foot0";
}

void tst_cat_lines::pollsOnlyWhilePortsOpen()
{
    // With every port closed neither the channel's 2 ms timer nor the 1 ms
    // line poll runs; opening a port starts them (the 1 ms timer only for
    // the CAT port, whose lines it reads), closing it lets them rest.
    QFETCH(QString, port);
    HighResTimer lineTimer;
    // A timer of the test's own, so ticksWanted() is not mixed up with the shared m_timer.
    m_channel->setLineTimer(&lineTimer);
    QVERIFY(!m_channel->polling());
    QVERIFY(!lineTimer.ticksWanted());
    // The second round shows that polling starts again after it has come to rest.
    for (int round = 0; round < 2; ++round) {
        QCheckBox* enable = ui().chbEnable;
        if (port == "cat") {
            QVERIFY(openCat());
            // Asked for on the CAT thread once it holds the port.
            QTRY_VERIFY_WITH_TIMEOUT(lineTimer.ticksWanted(), 10000);
        } else {
            const bool ptt = port == "ptt0";
            QComboBox* list = ptt ? ui().cbPortNamePTT : ui().cbPortNameFootSwitch;
            list->setCurrentIndex(Control::getIndex(list, port));
            enable = ptt ? ui().chbEnablePtt : ui().chbEnableFootswitch;
            enable->setChecked(true);
            QVERIFY(ptt ? m_channel->pttOpen() : m_channel->footSwitchOpen());
            QVERIFY(!lineTimer.ticksWanted());
        }
        QVERIFY(m_channel->polling());
        enable->setChecked(false);
        // Checked without waiting: the request for ticks must be gone when setChecked() returns,
        // while the channel's own polling gets time to stop.
        QVERIFY(!lineTimer.ticksWanted());
        QTRY_VERIFY_WITH_TIMEOUT(!m_channel->polling(), 10000);
    }
    // lineTimer ends with this function but the channel lives on until cleanup(), so the pointer
    // has to be taken back.
    m_channel->setLineTimer(nullptr);
}

// Creates the application object before the test object, as the page's widgets need one.
QTEST_MAIN(tst_cat_lines)
#include "tst_cat_lines.moc"
