/*
 * Tests serial-port keying at three levels: QtSerialPortControl on a real pseudo-terminal, then
 * the SerialPortControl facade and a whole CwKeyer on made-up TestSerialPort devices. Before each
 * test init() installs a back-end factory and a message answerer, and cleanup() removes them once
 * the objects that use them are gone. Most keyer tests take one path: makeKeyer() joins an Options
 * page to a CwKeyer, a check box opens a port, setLines() sets CTS and DSR, update() polls them,
 * and a Recorder turns the emitted signals into text to compare. The made-up devices are static
 * state shared by the tests, so the order of set-up and tear-down matters.
 */
#include "CwKeyer/CwKeyer.h"
#include "CwKeyer/QtSerialPortControl.h"
#include "CwKeyer/SerialPortControl.h"
#include "CwKeyer/TestSerialPort.h"
#include "DeviceMessage.h"
#include "HighResTimer.h"
#include "Options/Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace {

// Every keying signal as one line of text, in the order they were emitted.
class Recorder : public QObject
{
public:
    // With the default direct connection the lambdas append to events in whichever thread emits,
    // so update() must then run in the test's own thread. If another thread polls, pass
    // Qt::QueuedConnection: the text is then added in this object's thread while its event loop
    // runs.
    explicit Recorder(CwKeyer* k, Qt::ConnectionType type = Qt::DirectConnection)
    {
        // The signals are overloaded, so QOverload picks one by its parameters. The bools print as
        // digits: ptt with 0 and true is recorded as "ptt(0,1)".
        connect(k, QOverload<uint, bool>::of(&CwKeyer::ptt), this,
                [this](uint t, bool s) { add(QStringLiteral("ptt(%1,%2)").arg(t).arg(s)); }, type);
        connect(k, QOverload<uint, bool>::of(&CwKeyer::keyer), this,
                [this](uint t, bool s) { add(QStringLiteral("key(%1,%2)").arg(t).arg(s)); }, type);
        // The three-parameter overload carries both paddles, dash before dot, so a lone dot on
        // transmitter 0 reads "paddle(0,0,1)" and a lone dash "paddle(0,1,0)".
        connect(k, QOverload<uint, bool, bool>::of(&CwKeyer::keyer), this,
                [this](uint t, bool dash, bool dot) { add(QStringLiteral("paddle(%1,%2,%3)").arg(t).arg(dash).arg(dot)); }, type);
        connect(k, QOverload<uint, bool>::of(&CwKeyer::ptt2), this,
                [this](uint t, bool s) { add(QStringLiteral("ptt2(%1,%2)").arg(t).arg(s)); }, type);
        connect(k, QOverload<uint, bool>::of(&CwKeyer::keyer2), this,
                [this](uint t, bool s) { add(QStringLiteral("key2(%1,%2)").arg(t).arg(s)); }, type);
        connect(k, QOverload<uint, bool, bool>::of(&CwKeyer::keyer2), this,
                [this](uint t, bool dash, bool dot) { add(QStringLiteral("paddle2(%1,%2,%3)").arg(t).arg(dash).arg(dot)); }, type);
    }
    // Hands over the events so far and leaves the list empty, so the next comparison sees just
    // what came after this one. Tests that read events directly see everything since the Recorder
    // was made.
    QStringList take()
    {
        QStringList e;
        e.swap(events);
        return e;
    }
    QStringList events;

private:
    void add(const QString& e) { events << e; }
};

// One message as the answerer received it, kept so that a test can check its parent, icon, text
// and buttons.
struct Shown
{
    QWidget* parent;
    DeviceMessage::Message message;
};

// The four keys of the page, in one table: the enable box, the port combo.
struct KeyWidgets
{
    // Pointers to members rather than to widgets: the table is built once, while a new Options
    // page is made for each keyer test. They are applied to the current page with ->*.
    QCheckBox* Options::*enable;
    QComboBox* Options::*port;
};
// The index is the key number used throughout: 0 and 1 are the paddle key and secondary key of the
// first set, 2 and 3 those of the second. The same number picks the key's port in m_ports and its
// back end in m_backends, so the order here must match both.
const KeyWidgets kKeys[4] = {
    {&Options::chbEnableAddKey, &Options::cbPortNameAdd},
    {&Options::chbEnableSecondKey, &Options::cbPortNameSecond},
    {&Options::chbEnableAddKey_2, &Options::cbPortNameAdd_2},
    {&Options::chbEnableSecondKey_2, &Options::cbPortNameSecond_2},
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for its namesake, and init() and cleanup() run around every row. Helpers must therefore stay out
// of the slots section.
class TestKalyx2Serial : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rateIndexes_data();
    void rateIndexes();
    void lineSettings_data();
    void lineSettings();
    void ptyOpenWriteClose();
    void openMissingPort();

    void facadeForwardsToBackend();

    void portListsInSystemOrder();
    void paddle_data();
    void paddle();
    void secondaryKey_data();
    void secondaryKey();
    void enableOpensReadOnly9600();
    void disableClosesAndSilences();
    void reenableReleasesFirst();
    void openFailureUnchecksAndReports_data();
    void openFailureUnchecksAndReports();
    void pollReadsTwoLinesPerEnabledKey_data();
    void pollReadsTwoLinesPerEnabledKey();

    void destroyingKeyerClosesPortsLater();

    void keyerThroughHighResTimer();
    void asksForTicksWhilePortsOpen();

private:
    // Page + keyer over made-up ports; each key set to its own port.
    void makeKeyer();
    void selectPort(int key, const QString& name);
    // Goes through the check box as a user would. Setting a box to the state it already has emits
    // no toggled signal, so this cannot re-enable a key that is already on.
    void enableKey(int key, bool on) { (m_options.get()->*kKeys[key].enable)->setChecked(on); }
    // The text is CTS then DSR: "10" means CTS on and DSR off. The two lines change one after the
    // other, not as a single step.
    static void setLines(const QString& port, const QString& ctsDsr)
    {
        TestSerialPort::setCts(port, ctsDsr.at(0) == QLatin1Char('1'));
        TestSerialPort::setDsr(port, ctsDsr.at(1) == QLatin1Char('1'));
    }

    // Declared before m_keyer because members are destroyed in reverse order, and the keyer is
    // given a plain pointer to this page.
    std::unique_ptr<Options> m_options;
    std::unique_ptr<CwKeyer> m_keyer;
    // QPointer turns null when its object is deleted, which lets a test see that a back end is
    // really gone. The list owns nothing.
    QList<QPointer<TestSerialPort>> m_backends; // in the order they were made
    std::mutex m_backendsMutex;
    QList<Shown> m_shown;
    // Deliberately out of sorted order, so a sorted port list would show up as a mismatch. Key k
    // uses entry k.
    const QStringList m_ports{QStringLiteral("ttyUSB10"), QStringLiteral("ttyUSB3"), QStringLiteral("ttyS0"),
                              QStringLiteral("ttyACM1")};
};

void TestKalyx2Serial::init()
{
    TestSerialPort::removeAllDevices();
    for (const QString& p : m_ports)
        TestSerialPort::addDevice(p);
    m_backends.clear();
    // The factory must be in place before any facade or keyer is made, since their back ends are
    // created with them. It passes the new object to its caller and remembers it only through a
    // QPointer.
    SerialPortControl::setBackendFactory([this] {
        auto* b = new TestSerialPort;
        std::lock_guard<std::mutex> l(m_backendsMutex);
        m_backends << b;
        return b;
    });
    m_shown.clear();
    // Answers each message with Ok at once and records it, so a failed open can be tested without
    // anyone at the screen.
    DeviceMessage::setAnswerer([this](QWidget* parent, const DeviceMessage::Message& m) {
        m_shown << Shown{parent, m};
        return QMessageBox::Ok;
    });
}

void TestKalyx2Serial::cleanup()
{
    // The keyer goes before the page it was attached to.
    m_keyer.reset();
    m_options.reset();
    // The keyer's back ends are deleted through deferred-delete events. Sending those here
    // finishes them off before the devices are removed, and keeps them from reaching into the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SerialPortControl::setBackendFactory({});
    DeviceMessage::setAnswerer({});
    TestSerialPort::removeAllDevices();
}

// Leaves a keyer attached to a page with all four keys off and key k set to m_ports[k]. Tests rely
// on that pairing to find the device behind a key.
void TestKalyx2Serial::makeKeyer()
{
    m_options = std::make_unique<Options>();
    m_keyer = std::make_unique<CwKeyer>();
    m_keyer->setOption(m_options.get());
    for (int k = 0; k < 4; ++k)
        selectPort(k, m_ports.at(k));
}

// The name must already be in the combo. If it is not, QVERIFY2 records the failure and returns
// from this helper only; the calling test carries on.
void TestKalyx2Serial::selectPort(int key, const QString& name)
{
    QComboBox* combo = m_options.get()->*kKeys[key].port;
    const int index = combo->findText(name);
    QVERIFY2(index >= 0, qPrintable(name));
    combo->setCurrentIndex(index);
}

// ------------------------------------------------------ the Qt back end

void TestKalyx2Serial::rateIndexes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("baud");
    const int bauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int i = 0; i < 8; ++i)
        QTest::addRow("index %d", i) << i << bauds[i];
    // An index outside the table is not refused: setRate() still returns true, and the rate
    // becomes 9600 whatever it was before.
    QTest::newRow("past the table") << 9 << 9600;
    QTest::newRow("negative") << -1 << 9600;
}

void TestKalyx2Serial::rateIndexes()
{
    QFETCH(int, index);
    QFETCH(int, baud);
    QtSerialPortControl port;
    // Moves the port off the expected rate first, so a setRate() that did nothing would be caught.
    // Index 0 starts from 115200 and the others from 1200; without this, index 3 could pass merely
    // because a new port might already be at 9600.
    port.setRate(index == 0 ? 7 : 0); // some other rate first
    QVERIFY(port.setRate(index));
    QCOMPARE(port.rate(), baud);
}

void TestKalyx2Serial::lineSettings_data()
{
    // kind: 0 data bits, 1 parity, 2 stop bits, 3 flow control.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("readBack");
    for (int v = 0; v <= 3; ++v)
        QTest::addRow("data bits %d", v) << 0 << v << true << v;
    // A refused value must leave the setting alone, so the expected read-back is the new port's
    // own default. Here 4 is rejected and Data8 remains. The other refused rows work the same way.
    QTest::newRow("data bits 4 refused") << 0 << 4 << false << int(SerialPortAbstract::Data8);
    for (int v = 0; v <= 4; ++v)
        QTest::addRow("parity %d", v) << 1 << v << true << v;
    QTest::newRow("parity 5 refused") << 1 << 5 << false << int(SerialPortAbstract::NoParity);
    for (int v = 0; v <= 2; ++v)
        QTest::addRow("stop bits %d", v) << 2 << v << true << v;
    QTest::newRow("stop bits 3 refused") << 2 << 3 << false << int(SerialPortAbstract::OneStop);
    for (int v = 0; v <= 2; ++v)
        QTest::addRow("flow %d", v) << 3 << v << true << v;
    QTest::newRow("flow 3 refused") << 3 << 3 << false << int(SerialPortAbstract::NoFlowControl);
}

void TestKalyx2Serial::lineSettings()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(bool, accepted);
    QFETCH(int, readBack);
    QtSerialPortControl port; // a new port: 8 data bits, no parity, one stop bit, no flow control
    switch (kind) {
    case 0:
        QCOMPARE(port.setDataBits(SerialPortAbstract::DataBits(value)), accepted);
        QCOMPARE(int(port.dataBits()), readBack);
        break;
    case 1:
        QCOMPARE(port.setParity(SerialPortAbstract::Parity(value)), accepted);
        QCOMPARE(int(port.parity()), readBack);
        break;
    case 2:
        QCOMPARE(port.setStopBits(SerialPortAbstract::StopBits(value)), accepted);
        QCOMPARE(int(port.stopBits()), readBack);
        break;
    case 3:
        QCOMPARE(port.setFlowControl(SerialPortAbstract::FlowControl(value)), accepted);
        QCOMPARE(int(port.flowControl()), readBack);
        break;
    }
}

void TestKalyx2Serial::ptyOpenWriteClose()
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. The slave
    // side can be opened only after grantpt() and unlockpt() have succeeded.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    // ptsname() returns a buffer that a later call may overwrite, so the name is copied at once.
    const QString slave = QString::fromLocal8Bit(ptsname(master));

    QtSerialPortControl port;
    port.setPort(slave);
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorText()));
    QVERIFY(!port.open(QIODevice::ReadWrite)); // already open
    const QByteArray text("CQ TEST\r");
    QCOMPARE(port.write(text), qint64(text.size()));

    QByteArray received;
    pollfd p{master, POLLIN, 0};
    // The bytes may arrive in pieces, so reading goes on until the full length is there. Each wait
    // is limited to two seconds, so lost data ends in a failed comparison instead of a hang.
    while (received.size() < text.size() && ::poll(&p, 1, 2000) > 0) {
        char buf[64];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        received.append(buf, int(n));
    }
    QCOMPARE(received, text);

    port.close();
    port.close(); // a closed port stays closed
    // A failed write and flush are logged at debug level.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device not open"));
    // Expectations must be set before the write that triggers them, one for each message, and one
    // that is never met fails the test. The pattern includes the method's full signature, so
    // changing that signature means changing the pattern too. The "device not open" warning is
    // expected twice, ahead of each of the two debug messages.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^virtual qint64 QtSerialPortControl::write\\(const QByteArray &\\) failed to write data, "));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device not open"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^virtual qint64 QtSerialPortControl::write\\(const QByteArray &\\) failed to flush$"));
    QCOMPARE(port.write(text), qint64(-1));
    // Reopens after a close.
    QVERIFY2(port.open(QIODevice::ReadOnly), qPrintable(port.errorText()));
    port.close();
    ::close(master);
}

void TestKalyx2Serial::openMissingPort()
{
    QtSerialPortControl port;
    port.setPort(QStringLiteral("/dev/ttyKALYXMISSING9"));
    QVERIFY(!port.open(QIODevice::ReadOnly));
    QVERIFY(!port.errorText().isEmpty());
}

// ----------------------------------------------------------- the facade

void TestKalyx2Serial::facadeForwardsToBackend()
{
    SerialPortControl facade(SerialPortControl::Serial, nullptr);
    // Constructing the facade asks the factory for exactly one back end, before any port is named
    // or opened.
    QCOMPARE(m_backends.size(), 1);
    TestSerialPort* backend = m_backends.first();
    QCOMPARE(facade.devices(), m_ports);
    facade.setPort(QStringLiteral("ttyS0"));
    // Index 5 of the rate table is 38400. It is set while the port is closed and must reach the
    // device when the port opens.
    QVERIFY(facade.setRate(5));
    QCOMPARE(facade.rate(), 38400);
    QVERIFY(facade.open(QIODevice::ReadWrite));
    auto device = TestSerialPort::device(QStringLiteral("ttyS0"));
    QVERIFY(device->isOpen);
    QCOMPARE(device->rate, 38400);

    TestSerialPort::setCts(QStringLiteral("ttyS0"), true);
    QVERIFY(facade.getLineCts());
    QVERIFY(!facade.getLineDsr());
    QCOMPARE(facade.write("73"), qint64(2));
    QCOMPARE(TestSerialPort::device(QStringLiteral("ttyS0"))->written, QByteArray("73"));
    TestSerialPort::feed(QStringLiteral("ttyS0"), "FA;");
    QCOMPARE(facade.readAll(), QByteArray("FA;"));

    // The back end's change signals come out of the facade.
    QSignalSpy cts(&facade, &SerialPortControl::ctsChanged);
    QSignalSpy dsr(&facade, &SerialPortControl::dsrChanged);
    // Emitted by hand on the back end, so this tests just the forwarding. The spies were made
    // after the earlier CTS change and count only what follows.
    emit backend->ctsChanged(true);
    emit backend->dsrChanged(false);
    QCOMPARE(cts.size(), 1);
    QCOMPARE(cts.at(0).at(0).toBool(), true);
    QCOMPARE(dsr.size(), 1);

    facade.close();
    QVERIFY(!device->isOpen);
    // The device's CTS is still on from above; the facade reports it as off because the port is
    // closed.
    QVERIFY(!facade.getLineCts()); // closed: no lines
}

// ------------------------------------------------------------ the keyer

void TestKalyx2Serial::portListsInSystemOrder()
{
    makeKeyer();
    for (const KeyWidgets& k : kKeys) {
        QComboBox* combo = m_options.get()->*k.port;
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, m_ports); // ttyUSB10 before ttyUSB3: nothing sorted
    }
    QCOMPARE(m_keyer->getAvaliblePorts(), m_ports);
}

void TestKalyx2Serial::paddle_data()
{
    // Lines per tick as "<cts><dsr>", ticks separated by '|'; the events
    // expected right after each tick, ';' between events of one tick.
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("polarity");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("events");
    // Each event carries both paddles, not just the one that moved. From "10" to "11" only DSR
    // changes, and the dash is added while the dot stays on: paddle(0,1,1).
    QTest::newRow("polarity 0: CTS dot, then DSR dash") << 0 << 0 << "10|11|01|00"
        << "paddle(0,0,1)|paddle(0,1,1)|paddle(0,1,0)|paddle(0,0,0)";
    // Going from "11" to "00" in one tick gives two events, CTS before DSR: the dash is released
    // first, leaving paddle(0,0,1), then the dot.
    QTest::newRow("polarity 1: CTS dash, DSR dot") << 0 << 1 << "10|11|00"
        << "paddle(0,1,0)|paddle(0,1,1)|paddle(0,0,1);paddle(0,0,0)";
    QTest::newRow("both lines on one tick: CTS first") << 0 << 0 << "11|00"
        << "paddle(0,0,1);paddle(0,1,1)|paddle(0,1,0);paddle(0,0,0)";
    // An empty field is a tick with no events. Splitting keeps empty fields, so "|paddle(0,0,1)||"
    // is four ticks of which only the second emits.
    QTest::newRow("unchanged lines emit nothing") << 0 << 0 << "00|10|10|10"
        << "|paddle(0,0,1)||";
    QTest::newRow("set 2: keyer2, transmitter 1") << 1 << 0 << "01|00" << "paddle2(1,1,0)|paddle2(1,0,0)";
    QTest::newRow("set 2 polarity 1") << 1 << 1 << "01" << "paddle2(1,0,1)";
}

void TestKalyx2Serial::paddle()
{
    QFETCH(int, set);
    QFETCH(int, polarity);
    QFETCH(QString, ticks);
    QFETCH(QString, events);
    makeKeyer();
    (set == 0 ? m_options->cbDashDotMode : m_options->cbDashDotMode_2)->setCurrentIndex(polarity);
    const int key = set == 0 ? 0 : 2;
    enableKey(key, true);
    // Made after the key is enabled, so anything emitted by enabling stays out of the first tick's
    // comparison.
    Recorder rec(m_keyer.get());
    const QStringList steps = ticks.split(QLatin1Char('|'));
    const QStringList expected = events.split(QLatin1Char('|'));
    QCOMPARE(steps.size(), expected.size());
    for (int i = 0; i < steps.size(); ++i) {
        setLines(m_ports.at(key), steps.at(i));
        // Called directly in place of a timer tick, so each step is polled exactly once and in
        // this thread.
        m_keyer->update();
        QCOMPARE(rec.take().join(QLatin1Char(';')), expected.at(i));
    }
}

void TestKalyx2Serial::secondaryKey_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("pttLine"); // 0 none, 1 DTR (read on DSR), 2 RTS (read on CTS)
    QTest::addColumn<int>("keyLine");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("events");
    // "01" raises DSR, which stands for DTR, and so PTT comes on; "11" then adds CTS, which stands
    // for RTS, and the key follows. They are released in the same order.
    QTest::newRow("PTT on DTR, key on RTS") << 0 << 1 << 2 << "01|11|10|00"
        << "ptt(0,1)|key(0,1)|ptt(0,0)|key(0,0)";
    // With both functions on one line, PTT comes before key, on press and on release alike. The
    // middle tick changes only DSR, which neither function uses, so its field is empty.
    QTest::newRow("both on RTS: ptt then key") << 0 << 2 << 2 << "10|11|00" << "ptt(0,1);key(0,1)||ptt(0,0);key(0,0)";
    QTest::newRow("both on DTR") << 0 << 1 << 1 << "01" << "ptt(0,1);key(0,1)";
    QTest::newRow("no lines chosen") << 0 << 0 << 0 << "11|00" << "|";
    // Here the key comes before PTT, because CTS is handled before DSR and the key is on RTS. PTT
    // leads within a tick only when both share a line or when its own line is CTS.
    QTest::newRow("set 2: ptt2 and keyer2, transmitter 1") << 1 << 1 << 2 << "11|00"
        << "key2(1,1);ptt2(1,1)|key2(1,0);ptt2(1,0)";
}

void TestKalyx2Serial::secondaryKey()
{
    QFETCH(int, set);
    QFETCH(int, pttLine);
    QFETCH(int, keyLine);
    QFETCH(QString, ticks);
    QFETCH(QString, events);
    makeKeyer();
    (set == 0 ? m_options->cbPttLine : m_options->cbPttLine_2)->setCurrentIndex(pttLine);
    (set == 0 ? m_options->cbKeyLine : m_options->cbKeyLine_2)->setCurrentIndex(keyLine);
    const int key = set == 0 ? 1 : 3;
    enableKey(key, true);
    Recorder rec(m_keyer.get());
    const QStringList steps = ticks.split(QLatin1Char('|'));
    const QStringList expected = events.split(QLatin1Char('|'));
    QCOMPARE(steps.size(), expected.size());
    for (int i = 0; i < steps.size(); ++i) {
        setLines(m_ports.at(key), steps.at(i));
        m_keyer->update();
        QCOMPARE(rec.take().join(QLatin1Char(';')), expected.at(i));
    }
}

void TestKalyx2Serial::enableOpensReadOnly9600()
{
    makeKeyer();
    for (int k = 0; k < 4; ++k) {
        enableKey(k, true);
        auto d = TestSerialPort::device(m_ports.at(k));
        QVERIFY(d->isOpen);
        QCOMPARE(d->mode, QIODevice::OpenMode(QIODevice::ReadOnly));
        QCOMPARE(d->rate, 9600);
        QCOMPARE(d->dataBits, SerialPortAbstract::Data8);
        QCOMPARE(d->parity, SerialPortAbstract::NoParity);
        QCOMPARE(d->stopBits, SerialPortAbstract::OneStop);
        QCOMPARE(d->flowControl, SerialPortAbstract::NoFlowControl);
        QVERIFY(!d->dtr && !d->rts); // never driven
    }
    // No message means that none of the four opens was reported as failed.
    QVERIFY(m_shown.isEmpty());
}

void TestKalyx2Serial::disableClosesAndSilences()
{
    makeKeyer();
    m_options->cbPttLine->setCurrentIndex(2);
    enableKey(0, true);
    enableKey(1, true);
    Recorder rec(m_keyer.get());
    enableKey(0, false);
    enableKey(1, false);
    QVERIFY(!TestSerialPort::device(m_ports.at(0))->isOpen);
    QVERIFY(!TestSerialPort::device(m_ports.at(1))->isOpen);
    // Raised only after the ports are closed. The Recorder has been listening since before the
    // boxes were cleared, so the final check covers both the disabling and the tick.
    setLines(m_ports.at(0), QStringLiteral("11"));
    setLines(m_ports.at(1), QStringLiteral("11"));
    m_keyer->update();
    QCOMPARE(rec.events, QStringList());
}

void TestKalyx2Serial::reenableReleasesFirst()
{
    makeKeyer();
    m_options->cbPttLine->setCurrentIndex(2);
    m_options->cbKeyLine->setCurrentIndex(1);
    enableKey(0, true);
    enableKey(1, true);
    Recorder rec(m_keyer.get());
    setLines(m_ports.at(0), QStringLiteral("11"));
    setLines(m_ports.at(1), QStringLiteral("11"));
    m_keyer->update();
    QCOMPARE(rec.take(), QStringList({"paddle(0,0,1)", "paddle(0,1,1)", "ptt(0,1)", "key(0,1)"}));

    // Disabling emits nothing; the release comes with the next enable.
    enableKey(0, false);
    enableKey(1, false);
    QCOMPARE(rec.take(), QStringList());
    enableKey(0, true);
    // The release undoes CTS first, then DSR: from dash and dot both on, the dot goes, then the
    // dash. The remembered line state is cleared by this, which is why the next tick reports the
    // lines as newly on.
    QCOMPARE(rec.take(), QStringList({"paddle(0,1,0)", "paddle(0,0,0)"}));
    enableKey(1, true);
    QCOMPARE(rec.take(), QStringList({"ptt(0,0)", "key(0,0)"}));
    // The lines are still on: the next tick reports them again.
    m_keyer->update();
    QCOMPARE(rec.take(), QStringList({"paddle(0,0,1)", "paddle(0,1,1)", "ptt(0,1)", "key(0,1)"}));

    // Enabling an enabled key (a re-enable) closes and reopens it.
    const int opens = TestSerialPort::device(m_ports.at(0))->opens;
    // Calls the keyer directly, because checking a box that is already checked would emit nothing.
    m_keyer->setEnableAdd(true);
    QCOMPARE(TestSerialPort::device(m_ports.at(0))->opens.load(), opens + 1);
    QVERIFY(TestSerialPort::device(m_ports.at(0))->isOpen);
    QCOMPARE(rec.take(), QStringList({"paddle(0,1,0)", "paddle(0,0,0)"}));
}

void TestKalyx2Serial::openFailureUnchecksAndReports_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("set 1 additional") << 0;
    QTest::newRow("set 1 secondary") << 1;
    QTest::newRow("set 2 additional") << 2;
    QTest::newRow("set 2 secondary") << 3;
}

void TestKalyx2Serial::openFailureUnchecksAndReports()
{
    QFETCH(int, key);
    // A port that was listed and then went away (an unplugged adapter).
    TestSerialPort::addDevice(QStringLiteral("ttyUSB7"));
    // The order matters: the port must exist when the page's lists are filled and selected from,
    // and be gone by the time the key is enabled.
    makeKeyer();
    selectPort(key, QStringLiteral("ttyUSB7"));
    TestSerialPort::removeDevice(QStringLiteral("ttyUSB7"));
    Recorder rec(m_keyer.get());
    enableKey(key, true);

    QCheckBox* box = m_options.get()->*kKeys[key].enable;
    QVERIFY(!box->isChecked());
    // Exactly one message: clearing the box after the failure must not lead to a second one.
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown.at(0).parent, nullptr);
    QCOMPARE(m_shown.at(0).message.icon, QMessageBox::Critical);
    QCOMPARE(m_shown.at(0).message.text, QStringLiteral("Failed to open ttyUSB7 !"));
    QCOMPARE(m_shown.at(0).message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // The key stays disabled: the port appearing later changes nothing.
    TestSerialPort::addDevice(QStringLiteral("ttyUSB7"));
    TestSerialPort::setCts(QStringLiteral("ttyUSB7"), true);
    TestSerialPort::setDsr(QStringLiteral("ttyUSB7"), true);
    m_keyer->update();
    QCOMPARE(rec.events, QStringList());
    QVERIFY(!TestSerialPort::device(QStringLiteral("ttyUSB7"))->isOpen);
}

void TestKalyx2Serial::pollReadsTwoLinesPerEnabledKey_data()
{
    QTest::addColumn<QList<int>>("enabled");
    QTest::newRow("none") << QList<int>{};
    QTest::newRow("one") << QList<int>{2};
    QTest::newRow("all four") << QList<int>{0, 1, 2, 3};
}

void TestKalyx2Serial::pollReadsTwoLinesPerEnabledKey()
{
    QFETCH(QList<int>, enabled);
    makeKeyer();
    for (int k : enabled)
        enableKey(k, true);
    // The back ends exist even in the row where no key is enabled.
    QCOMPARE(m_backends.size(), 4); // one back end per key, made in key order
    const int ticks = 25;
    for (int i = 0; i < ticks; ++i) {
        // Lines toggling on every tick: the worst case still reads each line once.
        for (const QString& p : m_ports)
            setLines(p, i % 2 ? QStringLiteral("11") : QStringLiteral("00"));
        m_keyer->update();
    }
    // Two reads, CTS and DSR, for each of 25 ticks make 50 for an enabled key and 0 for the
    // others. The match is exact, so enabling a key must not read its lines either.
    for (int k = 0; k < 4; ++k)
        QCOMPARE(m_backends.at(k)->lineReads(), enabled.contains(k) ? 2 * ticks : 0);
}

void TestKalyx2Serial::destroyingKeyerClosesPortsLater()
{
    makeKeyer();
    for (int k = 0; k < 4; ++k)
        enableKey(k, true);
    m_keyer.reset();
    // The back ends go with the event loop; until then the ports stay open.
    for (const QString& p : m_ports)
        QVERIFY(TestSerialPort::device(p)->isOpen);
    // Stands in for the event loop by delivering the pending deletions; the ports close as their
    // back ends are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString& p : m_ports)
        QVERIFY2(!TestSerialPort::device(p)->isOpen, qPrintable(p));
    for (const auto& b : qAsConst(m_backends))
        QVERIFY(b.isNull());
}

// ----------------------------------------------- through the 1 ms timer

void TestKalyx2Serial::keyerThroughHighResTimer()
{
    makeKeyer();
    m_options->cbPttLine->setCurrentIndex(1);
    enableKey(0, true);
    enableKey(1, true);
    // The keyer's signals reach this (GUI) thread queued, as in the plug-in.
    Recorder rec(m_keyer.get(), Qt::QueuedConnection);
    QSet<QThread*> emitters;
    std::mutex emittersMutex;
    // A direct connection runs this lambda in the emitting thread, which is how the polling thread
    // is identified. The set is also read from this thread, hence the mutex.
    connect(m_keyer.get(), QOverload<uint, bool, bool>::of(&CwKeyer::keyer), this,
            [&](uint, bool, bool) {
                std::lock_guard<std::mutex> l(emittersMutex);
                emitters << QThread::currentThread();
            }, Qt::DirectConnection);

    {
        // The inner block ends the timer before the emitters are checked. Its callback holds a
        // plain pointer to the keyer, so the keyer must outlive the timer.
        HighResTimer timer;
        CwKeyer* keyer = m_keyer.get();
        timer.attach([keyer] { keyer->update(); });
        QVERIFY(timer.open(1));

        TestSerialPort::setCts(m_ports.at(0), true);
        // Ticks are asynchronous, so this runs the event loop until the queued event arrives or
        // the wait times out. Only then is the next line changed, which keeps the order of events
        // certain.
        QTRY_COMPARE(rec.events, QStringList({"paddle(0,0,1)"}));
        TestSerialPort::setDsr(m_ports.at(1), true);
        QTRY_COMPARE(rec.events, QStringList({"paddle(0,0,1)", "ptt(0,1)"}));
        TestSerialPort::setCts(m_ports.at(0), false);
        TestSerialPort::setDsr(m_ports.at(1), false);
        QTRY_COMPARE(rec.events.size(), 4);
        QCOMPARE(rec.events.mid(2), QStringList({"paddle(0,0,0)", "ptt(0,0)"}));

        // Disabling while the timer polls: no event after the box is off.
        enableKey(0, false);
        TestSerialPort::setCts(m_ports.at(0), true);
        // Leaves time for about thirty ticks with CTS on and the key disabled.
        QTest::qWait(30);
        timer.close();
    }
    // Delivers whatever is still queued after the timer has closed, so a late event would push the
    // count past 4.
    QCoreApplication::processEvents();
    QCOMPARE(rec.events.size(), 4);
    std::lock_guard<std::mutex> l(emittersMutex);
    QCOMPARE(emitters.size(), 1);
    QVERIFY(!emitters.contains(QThread::currentThread())); // polled on the timer's thread
}

void TestKalyx2Serial::asksForTicksWhilePortsOpen()
{
    // The keys are polled on the timer's ticks only while one of their
    // ports is open: the keyer asks for ticks then and gives them back.
    makeKeyer();
    // This timer is never opened; only its record of whether ticks are wanted is checked. The
    // keyer gives its request back when destroyed, so the timer must still exist at
    // m_keyer.reset().
    HighResTimer timer;
    m_keyer->setTickTimer(&timer);
    QVERIFY(!timer.ticksWanted());
    enableKey(0, true);
    QVERIFY(timer.ticksWanted());
    enableKey(1, true);
    enableKey(0, false);
    // Key 1 is still open, so closing key 0 must not end the request; only closing the last open
    // port does.
    QVERIFY(timer.ticksWanted());
    enableKey(1, false);
    QVERIFY(!timer.ticksWanted());
    // A keyer that goes with a port open gives its request back.
    enableKey(1, true);
    QVERIFY(timer.ticksWanted());
    m_keyer.reset();
    QVERIFY(!timer.ticksWanted());
}

// The page's widgets need the application object that this macro creates. The .moc include after
// it is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestKalyx2Serial)
#include "tst_kalyx2_serial.moc"
