// The device controller against the simulated radio: the real command
// channel, sample stream, engine, transmit switching, options page and state
// model. The radio is a host of its own behind a tap link inside the test's
// private network namespace (the command channel binds the same port number
// locally as the radio's, so the two cannot share one host); its stream side
// starts and stops with the start and stop commands.
//
// Expected commands are written as "code[/argument]=fields": code in hex;
// fields separated by ",", each a number with an optional width prefix
// (b 8-bit, h 16-bit, q 64-bit, none 32-bit; little-endian), or "z<n>" for
// n zero bytes. "boot:05" is the boot-loader probe. Whole datagrams are
// compared: every byte after the 18-byte header.

#include "Bridge.h"
#include "NetTestTools.h"
#include "TestSensors.h"
#include <QApplication>
#include "Control/Control/ControlKalyx2.h"
#include "Control/MonControl/MonControl.h"
#include "Control/MonControl/MonitorEngineAbstract.h"
#include "Control/TrxControl.h"
#include "Control/TrxEnableControl.h"
#include "Control/TxEngineAbstract.h"
#include "DeviceMessage.h"
#include "Dsp/DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "GlobalThreadPool.h"
#include "Manager.h"
#include "Options/Options.h"

#include "AntennaSwitcherAbstract.h"
#include "SensorsAbstract.h"

#include "SimRadio.h"
#include "SimStream.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr quint16 port = 50001;

// --- expected commands -------------------------------------------------------------

QByteArray fields(const QString& text)
{
    QByteArray out;
    if (text.isEmpty())
        return out;
    for (const QString& f : text.split(QLatin1Char(','))) {
        if (f.startsWith(QLatin1Char('z'))) {
            out.append(QByteArray(f.mid(1).toInt(), '\0'));
            continue;
        }
        int width = 4;
        QString number = f;
        if (f.startsWith(QLatin1Char('b')) || f.startsWith(QLatin1Char('h')) || f.startsWith(QLatin1Char('q'))) {
            width = f[0] == QLatin1Char('b') ? 1 : f[0] == QLatin1Char('h') ? 2 : 8;
            number = f.mid(1);
        }
        const quint64 v = static_cast<quint64>(number.toLongLong());
        for (int i = 0; i < width; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    }
    return out;
}

// "code[/arg]=fields" -> "code/arg:hex"
QString expected(const QString& token)
{
    if (token.startsWith(QLatin1String("boot:")))
        return token + QStringLiteral(":") + QString::fromLatin1(QByteArray(1200, '\0').toHex());
    const int eq = token.indexOf(QLatin1Char('='));
    QString head = token.left(eq);
    if (!head.contains(QLatin1Char('/')))
        head += QStringLiteral("/0");
    return head + QLatin1Char(':') + QString::fromLatin1(fields(token.mid(eq + 1)).toHex());
}

QStringList expectedList(const QString& script)
{
    QStringList out;
    for (const QString& t : script.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << expected(t);
    return out;
}

QString actual(const SimRadio::Request& r)
{
    const QString hex = QString::fromLatin1(r.datagram.mid(18).toHex());
    if (r.target == 0)
        return QStringLiteral("boot:%1:%2").arg(r.command, 2, 16, QLatin1Char('0')).arg(hex);
    return QStringLiteral("%1/%2:%3").arg(r.command, 2, 16, QLatin1Char('0')).arg(r.argument).arg(hex);
}

// --- fakes for the host's services ---------------------------------------------------

class FakeTxEngine : public TxEngineAbstract
{
public:
    void setActiveTransmitter(unsigned, bool) override {}
    void setRxTxMode(bool, bool) override {}
    void setTxToneMode(bool) override {}
    void setTxMute() override {}
    void setVacPtt(bool) override {}
    void setTxCwInSsb(bool) override {}
    DeviceFunctionsAbstract::Mode mode(unsigned) override { return DeviceFunctionsAbstract::USB; }
};

class FakeMonitorEngine : public MonitorEngineAbstract
{
public:
    void setMonitorEnable(bool) override {}
    QObject* voicePlayingNotifier() override { return nullptr; }
};

using FakeSensors = TestSensors;

class FakeAntennaSwitcher : public AntennaSwitcherAbstract
{
public:
    int txHf[2] = {0, 0};
    int rxHfIndex() const override { return 0; }
    int txHfIndex(uint t) const override { return t < 2 ? txHf[t] : 0; }
    int rxVhfIndex() const override { return 0; }
    int txVhfIndex() const override { return 0; }
};

// Ten amateur bands, ids 0..9: 160, 80, 60, 40, 30, 20, 17, 15, 12, 10 m.
QList<DeviceFunctionsAbstract::AmatureBand> testBands()
{
    const quint64 edges[][2] = {{1810000, 2000000},   {3500000, 3800000},   {5351500, 5366500},
                                {7000000, 7200000},   {10100000, 10150000}, {14000000, 14350000},
                                {18068000, 18168000}, {21000000, 21450000}, {24890000, 24990000},
                                {28000000, 29700000}};
    QList<DeviceFunctionsAbstract::AmatureBand> list;
    for (const auto& e : edges) {
        DeviceFunctionsAbstract::AmatureBand b;
        b.begin = e[0];
        b.end = e[1];
        list << b;
    }
    return list;
}

// Everything a controller needs, wired as the plug-in wires it.
struct Rig
{
    explicit Rig(quint16 commandPort = port)
        : node(1, radioConfig(commandPort))
        , stream(streamConfig(commandPort, node))
    {
        functions = std::make_shared<FunctionsKalyx2>(testBands());
        options = std::make_unique<Options>();
        options->leDevAddr->setText(node.radioAddress().toString());
        options->sbPort->setValue(commandPort);
        dsp = std::make_unique<DspKalyx2>(2, TP::GlobalThreadPool::instance(), Bridge::instance()->signalAnalyzer(),
                                          *Bridge::instance(), options.get(),
                                          functions);
        mon = std::make_unique<MonControl>(&monEngine);
        enable = std::make_unique<TrxEnableControl>(functions.get());
        trx = std::make_unique<TrxControl>(enable.get(), &txEngine, mon.get());
        control = std::make_unique<ControlKalyx2>(options.get(), dsp.get(), trx.get(), mon.get(), functions);
        manager.m_sensors = &sensors;
        manager.m_antennaSwitcher = &switcher;
        control->setManager(&manager);
        // The stream side's socket must be made inside the radio's namespace.
        SimStream* s = &stream;
        if (node.isUp())
            QMetaObject::invokeMethod(node.operator->(), [s] { s->bind(); }, Qt::BlockingQueuedConnection);
        QObject::connect(node.operator->(), &SimRadio::streamCommand, node.operator->(),
                         [s](bool started, int rate, int receivers, const QHostAddress&) {
                             if (started)
                                 s->start(rate, receivers);
                             else
                                 s->stop();
                         },
                         Qt::DirectConnection);
    }
    ~Rig()
    {
        stream.stop();
        control.reset();
    }

    static SimRadio::Config radioConfig(quint16 p)
    {
        SimRadio::Config c;
        c.port = p;
        return c;
    }
    static SimStream::Config streamConfig(quint16 p, const SimRadioNode& node)
    {
        SimStream::Config c;
        c.address = node.radioAddress();
        c.host = node.hostAddress();
        c.port = static_cast<quint16>(p + 1);
        return c;
    }
    SimRadio* radio() const { return node.operator->(); }
    // The stream side sends transmit requests while the radio's transmit
    // command says so, as the radio does.
    void followTransmitCommands()
    {
        SimStream* s = &stream;
        QObject::connect(radio(), &SimRadio::transmitCommand, radio(), [s](bool on) { s->setTransmit(on); },
                         Qt::DirectConnection);
    }

    // Started on 20 m with its stream answered, its transmit requests
    // following its transmit command.
    bool startForTransmit()
    {
        followTransmitCommands();
        enable->setDdsFreq(0, 0, 14074000.0);
        enable->setDdsFreq(0, 1, 14074000.0);
        control->Open(true);
        control->Start(true);
        if (!control->isStarted())
            return false;
        QElapsedTimer clock;
        clock.start();
        while (stream.stats().rxAnswered <= 100 && clock.elapsed() < 10000)
            QTest::qWait(20);
        return stream.stats().rxAnswered > 100;
    }

    // The application and boot-loader requests the radio received since the
    // last clear. The running application never answers the boot-loader
    // probe, so the channel resends it until it gives up, and on a busy
    // machine a reply may come after the channel's time-out and the command
    // goes again: a request repeated back to back counts once (the channel's
    // own test checks its resends).
    QStringList log() const
    {
        QStringList out;
        for (const SimRadio::Request& r : radio()->requests(-1, -1)) {
            const QString entry = actual(r);
            if (!out.isEmpty() && out.last() == entry)
                continue;
            out << entry;
        }
        return out;
    }
    // Waits until the radio has received nothing new for quietMs (at most
    // 30 s, for a channel that keeps sending: the caller's comparison then
    // shows what came).
    QStringList settledLog(int quietMs = 80) const
    {
        QElapsedTimer clock;
        clock.start();
        int count = -1;
        while (clock.elapsed() < 30000) {
            QTest::qWait(quietMs);
            const int now = radio()->requests(-1, -1).size();
            if (now == count)
                break;
            count = now;
        }
        return log();
    }
    // Forgets what the radio received, once what is on its way has arrived:
    // after a longer quiet spell than settledLog's own, as a command of the
    // preparation that a busy machine holds up past it would be counted as
    // the action's (two such were seen in a full sanitized run).
    void clear()
    {
        settledLog(400);
        radio()->clearRequests();
    }

    SimRadioNode node;
    SimStream stream;
    std::shared_ptr<FunctionsKalyx2> functions;
    std::unique_ptr<Options> options;
    std::unique_ptr<DspKalyx2> dsp;
    FakeMonitorEngine monEngine;
    FakeTxEngine txEngine;
    std::unique_ptr<MonControl> mon;
    std::unique_ptr<TrxEnableControl> enable;
    std::unique_ptr<TrxControl> trx;
    std::unique_ptr<ControlKalyx2> control;
    Manager manager;
    FakeSensors sensors;
    FakeAntennaSwitcher switcher;
};

// Records every device message and answers it with `answer`.
struct Messages
{
    explicit Messages(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        DeviceMessage::setAnswerer([this, answer](QWidget*, const DeviceMessage::Message& m) {
            texts << m.text;
            return answer;
        });
    }
    ~Messages() { DeviceMessage::setAnswerer({}); }
    QStringList texts;
};

// A source that keys the radio through the transmit switching: the tune
// tone or the control panel's PTT.
struct KeySource
{
    Rig& rig;
    bool tune;
    void key(bool on) const
    {
        if (tune)
            rig.trx->setTone_GUI(0, on);
        else
            rig.trx->setPtt_Pultex(0, on);
    }
    bool keyed() const { return tune ? rig.trx->isTone() : rig.trx->isMox(); }
};

using Action = std::function<void(Rig&)>;

} // namespace

Q_DECLARE_METATYPE(Action)

class TestControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startAndStopSequence();
    void startCommand_data();
    void startCommand();
    void restartOnRateAndReceivers();
    void failedStartIsNotStarted();
    void lostStreamThenStartIsAWholeStart();
    void restartedRadio_data();
    void restartedRadio();
    void topCommandPortRefused();
    void startStopGuards();
    void settingReachesRadio_data();
    void settingReachesRadio();
    void cachedSettingNotResent_data();
    void cachedSettingNotResent();
    void useLpf_data();
    void useLpf();
    void buttonReport();
    void transmitOffReachesRadio_data();
    void transmitOffReachesRadio();
    void rxFrequencyConfirmed_data();
    void rxFrequencyConfirmed();
    void startAnsweredLate_data();
    void startAnsweredLate();
    void restartReleasesTransmit_data();
    void restartReleasesTransmit();
    void transmitConfirmed_data();
    void transmitConfirmed();
};

void TestControl::initTestCase()
{
    qRegisterMetaType<Action>();
    // The firmware the program expects: no question at start.
    QCOMPARE(SimRadio::Config().versionMajor, quint16(72));
    QCOMPARE(SimRadio::Config().versionMinor, quint16(8));
}

void TestControl::startAndStopSequence()
{
    Rig rig;
    QVERIFY(rig.node.isUp());
    Messages messages;
    // Settings made while closed are only cached, and the start sends them.
    rig.control->setPreamp(2);
    rig.control->setDrive(50);
    rig.control->setMicId(1);
    rig.control->setRxDdsFreq(0, 14074000.0);
    rig.options->sbVoxThresholdMic1->setValue(-20.0);
    rig.options->sbVoxThresholdMic2->setValue(-40.0);
    QCOMPARE(rig.radio()->requests(-1, -1).size(), 0);

    rig.control->Open(true);
    QVERIFY(rig.control->isOpened());
    QCOMPARE(rig.radio()->requests(-1, -1).size(), 0); // opening sends nothing
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
    QVERIFY(rig.radio()->started());
    QCOMPARE(messages.texts, QStringList());

    const QStringList start = expectedList(
        // "transmit off" first: a radio left keyed is told before anything else
        "06=0 "
        "boot:05 1a=z1024 "
        // cached settings, forced
        "05=2 1e=0 15=1 04=0 21=1 19=0 17=127 24=0 "
        // the page's wide-filter switch (on by default) reaches the filter choice
        "1b=1 "
        // reference clock, receive frequencies
        "1d=0 08/0=140740000,0 08/1=18000000,0 "
        // calibration read back, ADC mode with it; VOX thresholds
        "0e= 10= 1f= 27=214748364,53942350,21474836,5394235 "
        // the monitor state when the engine starts
        "18=0 "
        // start command: 39062.5 Hz delay table, one receiver, decimation 0, CIC 0
        "01=4,4,4,3,3,3,3,3,0,h1,h0,h0,z4,b0,b0,z2 "
        // after the start: VOX, band scope, frequencies, thermostat, filter
        "26=0 22=z12 08/0=140740000,0 08/1=18000000,0 28=b30,b40,b0,b0 1b=1 "
        // CW parameters and transmit frequency from the transmit switching, then the line table
        "20=0,1,0,0,100,0,0,30,700,7,100,300,100 09=q0 07=z26");
    const QStringList got = rig.settledLog();
    QCOMPARE(got, start);

    rig.clear();
    rig.control->Start(false);
    QVERIFY(!rig.control->isStarted());
    QVERIFY(rig.control->isOpened()); // the command channel stays open
    QCOMPARE(rig.settledLog(), expectedList("07=z26 02=z4"));
    QTRY_VERIFY(!rig.radio()->started());

    rig.clear();
    rig.control->Open(false);
    QVERIFY(!rig.control->isOpened());
    QCOMPARE(rig.settledLog(), QStringList()); // closing sends nothing
}

void TestControl::startCommand_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("second");
    QTest::addColumn<QString>("block");
    // delays (8 x u32), reserved u32, receivers, decimation twice, 4 reserved, CIC twice, 2 reserved
    QTest::newRow("39 kHz, 1 rx") << 0 << false << "01=4,4,4,3,3,3,3,3,0,h1,h0,h0,z4,b0,b0,z2";
    QTest::newRow("78 kHz, 2 rx") << 1 << true << "01=4,4,3,3,3,3,3,3,0,h2,h1,h1,z4,b0,b0,z2";
    QTest::newRow("156 kHz, 1 rx") << 2 << false << "01=8,6,6,6,3,3,3,3,0,h1,h2,h2,z4,b0,b0,z2";
    QTest::newRow("312 kHz, 2 rx") << 3 << true << "01=9,9,9,9,9,9,9,9,0,h2,h3,h3,z4,b0,b0,z2";
}

void TestControl::startCommand()
{
    QFETCH(int, rate);
    QFETCH(bool, second);
    QFETCH(QString, block);
    Rig rig;
    Messages messages;
    rig.options->cbSampleRate->setCurrentIndex(rate); // not started: only the page changes
    rig.control->receiverEnabled(1, second);          // not open: waits for the start
    rig.control->Open(true);
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
    const QList<SimRadio::Request> starts = rig.radio()->requests(1, 0x01);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts[0].datagram.size(), 68);
    QCOMPARE(starts[0].payloadLength, quint16(50));
    QCOMPARE(starts[0].status, quint32(1));
    QCOMPARE(actual(starts[0]), expected(block));
}

void TestControl::restartOnRateAndReceivers()
{
    Rig rig;
    Messages messages;
    rig.control->Open(true);
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());

    // A second receiver restarts the device with 2 in the start command.
    rig.clear();
    rig.control->receiverEnabled(1, true);
    QVERIFY(rig.control->isStarted());
    QList<SimRadio::Request> stops = rig.radio()->requests(1, 0x02);
    QList<SimRadio::Request> starts = rig.radio()->requests(1, 0x01);
    QCOMPARE(stops.size(), 1);
    QCOMPARE(starts.size(), 1);
    QVERIFY(stops[0].timeUs < starts[0].timeUs);
    QCOMPARE(qFromLittleEndian<quint16>(starts[0].datagram.constData() + 54), quint16(2));
    // The same state again changes nothing.
    rig.clear();
    rig.control->receiverEnabled(1, true);
    QCOMPARE(rig.settledLog(), QStringList());

    // A new rate while started restarts the device with it.
    rig.clear();
    rig.options->cbSampleRate->setCurrentIndex(2);
    starts = rig.radio()->requests(1, 0x01);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(qFromLittleEndian<quint16>(starts[0].datagram.constData() + 56), quint16(2));
    QCOMPARE(qFromLittleEndian<quint32>(starts[0].datagram.constData() + 18), quint32(8)); // 156 kHz table
}

void TestControl::failedStartIsNotStarted()
{
    Rig rig;
    Messages messages;
    SimRadio::Fault drop;
    drop.kind = SimRadio::Fault::Drop;
    drop.target = 1;
    drop.command = 0x01;
    rig.radio()->addFault(drop);
    QSignalSpy closed(rig.control.get(), &ControlKalyx2::forceClose);
    rig.control->Open(true);
    QTest::ignoreMessage(QtWarningMsg, "Kalyx2::start(): Can't start!");
    rig.control->Start(true);
    QVERIFY(!rig.control->isStarted());
    QVERIFY(!rig.control->isOpened());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(messages.texts, QStringList{QStringLiteral("Can't start Kalyx2!")});

    // The next start is a start again, not a no-op.
    rig.radio()->clearFaults();
    rig.control->Open(true);
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
}

void TestControl::lostStreamThenStartIsAWholeStart()
{
    Rig rig;
    Messages messages;
    QSignalSpy closed(rig.control.get(), &ControlKalyx2::forceClose);
    rig.control->Open(true);
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
    const QStringList firstStart = rig.settledLog();
    QVERIFY(firstStart.contains(expected("01=4,4,4,3,3,3,3,3,0,h1,h0,h0,z4,b0,b0,z2")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.stream.stats().rxAnswered > 100, 10000);

    // The radio falls silent for longer than the stream's watchdog allows:
    // the device closes itself, and says so once.
    QVERIFY(rig.dsp->isStarted());
    rig.stream.pause(1500);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    QVERIFY(!rig.control->isStarted());
    QVERIFY(!rig.control->isOpened());
    QVERIFY(!rig.dsp->isStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.stream.paused(), 10000);

    // Opened and started again it runs the first start's sequence, byte for
    // byte, and the stream is answered again. Only the filter choice's first
    // announcement, when the page's switch first reached it, is not repeated
    // (every start announces it again after the start command).
    QStringList startAgain = firstStart;
    QVERIFY(startAgain.removeOne(expected("1b=1")));
    QVERIFY(startAgain.contains(expected("1b=1")));
    rig.clear();
    const quint64 answeredBefore = rig.stream.stats().rxAnswered;
    rig.control->Open(true);
    QVERIFY(rig.control->isOpened());
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
    QCOMPARE(rig.settledLog(), startAgain);
    QTRY_VERIFY_WITH_TIMEOUT(rig.stream.stats().rxAnswered > answeredBefore + 100, 10000);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(messages.texts, QStringList());
}

void TestControl::restartedRadio_data()
{
    QTest::addColumn<quint32>("serial");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("told"); // the message about the unit; empty: none
    QTest::newRow("the same unit") << 345u << 8 << QString();
    QTest::newRow("another unit") << 346u << 8 << QStringLiteral("Another Kalyx2 answers at");
    QTest::newRow("other firmware") << 345u << 7 << QStringLiteral("runs other firmware now");
}

void TestControl::restartedRadio()
{
    // The radio restarts while the program runs: its stream stops, the
    // device closes itself, and the next start finds the unit that answers
    // now. Another unit or other firmware is told once, with both
    // identities; the same unit is not.
    QFETCH(quint32, serial);
    QFETCH(int, minor);
    QFETCH(QString, told);
    Rig rig;
    Messages messages;
    QSignalSpy closed(rig.control.get(), &ControlKalyx2::forceClose);
    rig.control->Open(true);
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
    QTRY_VERIFY_WITH_TIMEOUT(rig.stream.stats().rxAnswered > 100, 10000);
    rig.radio()->setSerial(serial);
    rig.radio()->setVersion(72, quint16(minor));
    rig.stream.pause(1500);
    QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
    QVERIFY(!rig.control->isStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.stream.paused(), 10000);
    QCOMPARE(messages.texts, QStringList());

    const quint64 answeredBefore = rig.stream.stats().rxAnswered;
    rig.control->Open(true);
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
    QTRY_VERIFY_WITH_TIMEOUT(rig.stream.stats().rxAnswered > answeredBefore + 100, 10000);
    const QStringList about = messages.texts.filter(told.isEmpty() ? QStringLiteral("Kalyx2 ") : told);
    if (told.isEmpty()) {
        QCOMPARE(messages.texts, QStringList());
    } else {
        QCOMPARE(about.size(), 1);
        QVERIFY2(about.first().contains(QStringLiteral("Now: serial number %1, firmware 72.%2").arg(serial).arg(minor)),
                 qPrintable(about.first()));
        QVERIFY2(about.first().contains(QStringLiteral("Before: serial number 345, firmware 72.8")),
                 qPrintable(about.first()));
    }
}

void TestControl::topCommandPortRefused()
{
    Rig rig(65535);
    QVERIFY(rig.node.isUp());
    QSignalSpy closed(rig.control.get(), &ControlKalyx2::forceClose);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Can't open DevCmd: \\( 65535"));
    rig.control->Open(true);
    QVERIFY(!rig.control->isOpened());
    QCOMPARE(closed.count(), 1);
    rig.control->setPreamp(1, true); // nothing can reach the radio
    QCOMPARE(rig.settledLog(), QStringList());
}

void TestControl::startStopGuards()
{
    Rig rig;
    Messages messages;
    // A stop that was never started does nothing.
    rig.control->Start(false);
    QCOMPARE(rig.settledLog(), QStringList());

    rig.control->Open(true);
    rig.control->Start(true);
    rig.clear();
    rig.control->Start(true); // already started
    QCOMPARE(rig.settledLog(), QStringList());

    // Closed under a started device: the stop only clears the flag.
    rig.control->Open(false);
    QVERIFY(rig.control->isStarted());
    QTest::ignoreMessage(QtWarningMsg, "Kalyx2::stop(): device isn't opened!");
    rig.control->Start(false);
    QVERIFY(!rig.control->isStarted());
    QCOMPARE(rig.settledLog(), QStringList());
}

void TestControl::settingReachesRadio_data()
{
    QTest::addColumn<Action>("prepare");
    QTest::addColumn<Action>("act");
    QTest::addColumn<QString>("sent");
    const Action none = [](Rig&) {};
    const Action tone = [](Rig& r) { r.control->setTone(true); };
    const Action lna = [](Rig& r) { r.options->cbVhfLna->setChecked(true); };

    QTest::newRow("rx 14.074 MHz") << none << Action([](Rig& r) { r.control->setRxDdsFreq(0, 14074000.0); })
                                   << "08/0=140740000,0";
    QTest::newRow("rx1 7.1 MHz") << none << Action([](Rig& r) { r.control->setRxDdsFreq(1, 7100000.0); })
                                 << "08/1=71000000,0";
    QTest::newRow("rx 200 MHz limited") << none << Action([](Rig& r) { r.control->setRxDdsFreq(1, 2e8); })
                                        << "08/1=1600000000,0";
    QTest::newRow("rx 2 ignored") << none << Action([](Rig& r) { r.control->setRxDdsFreq(2, 7e6); }) << "";
    QTest::newRow("rx 70->90 MHz re-sends preamp with LNA")
        << Action([](Rig& r) {
               r.options->cbVhfLna->setChecked(true);
               r.control->setRxDdsFreq(0, 7e7);
           })
        << Action([](Rig& r) { r.control->setRxDdsFreq(0, 9e7); }) << "08/0=900000000,0 05=128";
    QTest::newRow("rx 50->61 MHz antenna refresh")
        << Action([](Rig& r) { r.control->setRxDdsFreq(0, 5e7); })
        << Action([](Rig& r) { r.control->setRxDdsFreq(0, 6.1e7); }) << "1e=0 15=1 08/0=610000000,0";
    QTest::newRow("tx 7 MHz") << none << Action([](Rig& r) { r.control->setTxFreq(7e6); }) << "09=q70000000";
    QTest::newRow("tx 7 MHz with tone") << tone << Action([](Rig& r) { r.control->setTxFreq(7e6); })
                                        << "09=q70007000";
    QTest::newRow("preamp 3") << none << Action([](Rig& r) { r.control->setPreamp(3); }) << "05=3";
    QTest::newRow("preamp 4 ignored") << none << Action([](Rig& r) { r.control->setPreamp(4); }) << "";
    QTest::newRow("preamp LNA at 144 MHz")
        << Action([](Rig& r) { r.control->setRxDdsFreq(0, 1.44e8); }) << lna << "05=128";
    QTest::newRow("drive 50") << none << Action([](Rig& r) { r.control->setDrive(50); }) << "17=127";
    QTest::newRow("drive 100") << none << Action([](Rig& r) { r.control->setDrive(100); }) << "17=255";
    QTest::newRow("drive during tone cached") << tone << Action([](Rig& r) { r.control->setDrive(80); }) << "";
    QTest::newRow("tone drive during tone") << tone << Action([](Rig& r) { r.control->setToneDrive(20); })
                                            << "17=51";
    QTest::newRow("monitor 100") << none << Action([](Rig& r) { r.control->setMonValue(100); }) << "19=254";
    QTest::newRow("monitor 50") << none << Action([](Rig& r) { r.control->setMonValue(50); }) << "19=127";
    QTest::newRow("monitor on") << none << Action([](Rig& r) { r.control->changeMonEnable(true); }) << "18=1";
    QTest::newRow("mic 2") << none << Action([](Rig& r) { r.control->setMicId(1); }) << "21=1";
    QTest::newRow("PC mic not sent") << none << Action([](Rig& r) { r.control->setMicId(2); }) << "";
    QTest::newRow("PA") << none << Action([](Rig& r) { r.control->setPA(true); }) << "24=1";
    QTest::newRow("PA in tone without option") << Action([](Rig& r) {
        r.options->chbEnablePaInTone->setChecked(false);
        r.control->setTone(true);
    }) << Action([](Rig& r) { r.control->setPA(true); }) << "24=0";
    QTest::newRow("PA in tone with option")
        << Action([](Rig& r) {
               r.options->chbEnablePaInTone->setChecked(true);
               r.control->setTone(true);
           })
        << Action([](Rig& r) { r.control->setPA(true); }) << "24=1";
    QTest::newRow("audio off") << none << Action([](Rig& r) { r.options->chbSoundOut->setChecked(true); })
                               << "04=1";
    QTest::newRow("band scope") << none
                                << Action([](Rig& r) { r.control->setBandScope(true, 50000000, 3); })
                                << "22=b1,b3,h0,q500000000";
    QTest::newRow("wide filter") << Action([](Rig& r) { r.options->chbLpf->setChecked(false); })
                                 << Action([](Rig& r) { r.options->chbLpf->setChecked(true); }) << "1b=1";
    QTest::newRow("wide filter automatic, band scope on")
        << Action([](Rig& r) { r.options->chbAuto->setChecked(true); })
        << Action([](Rig& r) { r.control->setBandScope(true, 7000000, 1); }) << "1b=1 22=b1,b1,h0,q70000000";
    QTest::newRow("reference clock") << none << Action([](Rig& r) { r.options->chbPll->setChecked(true); })
                                     << "1d=1";
    QTest::newRow("VOX on") << none << Action([](Rig& r) { r.options->chbVoxEnable->setChecked(true); })
                            << "26=1";
    QTest::newRow("VOX threshold -20 dB")
        << Action([](Rig& r) { r.options->sbVoxThresholdMic2->setValue(-40.0); })
        << Action([](Rig& r) { r.options->sbVoxThresholdMic1->setValue(-20.0); })
        << "27=214748364,53942350,21474836,5394235";
    QTest::newRow("RX antenna ADC IN") << none
                                       << Action([](Rig& r) { r.options->cbRxHfAntSw->setCurrentIndex(2); })
                                       << "1e=1 15=3";
    QTest::newRow("TX antenna A3 of the switcher")
        << Action([](Rig& r) { r.switcher.txHf[0] = 1; })
        << Action([](Rig& r) { r.control->setTxAnt(0); }) << "1e=0 15=2";
    QTest::newRow("TX antenna DAC OUT of the switcher")
        << Action([](Rig& r) {
               r.switcher.txHf[0] = 2;
               r.options->cbRxHfAntSw->setCurrentIndex(1);
           })
        << Action([](Rig& r) { r.control->setTxAnt(0); }) << "1e=2 15=0";
    QTest::newRow("VHF antennas") << Action([](Rig& r) { r.control->setRxDdsFreq(0, 1.44e8); })
                                  << Action([](Rig& r) { r.options->cbTxVhfAntSw->setCurrentIndex(1); })
                                  << "1e=2 15=1";
    QTest::newRow("key down") << none << Action([](Rig& r) { r.control->setKeyer(true); }) << "23=8";
    QTest::newRow("paddle dash") << none << Action([](Rig& r) { r.control->setKeyer(true, false); }) << "23=1";
    QTest::newRow("paddle dot of trx 0") << none << Action([](Rig& r) { r.control->setKeyer(0u, false, true); })
                                         << "23=2";
    QTest::newRow("key of trx 0 re-sends drive") << none << Action([](Rig& r) { r.control->setKeyer(0u, true); })
                                                 << "17=0 23=8";
    QTest::newRow("key of trx 1, one receiver") << none
                                                << Action([](Rig& r) { r.control->setKeyer(1u, true); }) << "";
    QTest::newRow("CW parameters") << none << Action([](Rig& r) {
        SDR::CwParam p;
        p.keyerEnable = 1;
        p.iambic = false;
        p.reversePaddle = true;
        p.breakIn = true;
        p.breakInDelay = 250;
        p.pttDelay = 20;
        p.typeB = true;
        p.speed = 25;
        p.pitch = 650;
        p.ramp = 5;
        p.dot = 110;
        p.dash = 320;
        p.pause = 90;
        r.control->setCw(p);
    }) << "20=1,0,1,1,250,20,1,25,650,5,110,320,90";
    QTest::newRow("MOX on") << none << Action([](Rig& r) { r.control->setMox(true); })
                            << "1e=0 15=1 17=0 24=0 18=0 06=1 09=q0";
    QTest::newRow("tone on") << Action([](Rig& r) { r.control->setToneDrive(40); })
                             << Action([](Rig& r) { r.control->setTone(true); })
                             << "1e=0 15=1 17=102 24=0 06=1 09=q7000";
    QTest::newRow("tone off") << Action([](Rig& r) {
        r.control->setDrive(30);
        r.control->setTone(true);
    }) << Action([](Rig& r) { r.control->setTone(false); })
                              << "06=0 24=0 17=76 1e=0 15=1 09=q0";
}

void TestControl::settingReachesRadio()
{
    QFETCH(Action, prepare);
    QFETCH(Action, act);
    QFETCH(QString, sent);
    Rig rig;
    rig.control->Open(true);
    QVERIFY(rig.control->isOpened());
    prepare(rig);
    rig.clear();
    act(rig);
    QCOMPARE(rig.settledLog(), expectedList(sent));
}

void TestControl::cachedSettingNotResent_data()
{
    using Setter = std::function<void(ControlKalyx2&, bool)>;
    QTest::addColumn<Action>("once");
    QTest::addColumn<Action>("forced");
    QTest::addColumn<QString>("sent");
    const auto row = [](const char* name, Setter s, const char* sent) {
        QTest::newRow(name) << Action([s](Rig& r) { s(*r.control, false); })
                            << Action([s](Rig& r) { s(*r.control, true); }) << QString::fromLatin1(sent);
    };
    row("rx frequency", [](ControlKalyx2& c, bool f) { c.setRxDdsFreq(0, 14074000.0, f); }, "08/0=140740000,0");
    row("preamp", [](ControlKalyx2& c, bool f) { c.setPreamp(1, f); }, "05=1");
    row("microphone", [](ControlKalyx2& c, bool f) { c.setMicId(1, f); }, "21=1");
    row("monitor level", [](ControlKalyx2& c, bool f) { c.setMonValue(40, f); }, "19=102");
    row("drive", [](ControlKalyx2& c, bool f) { c.setDrive(20, f); }, "17=51");
    row("PA", [](ControlKalyx2& c, bool f) { c.setPA(true, f); }, "24=1");
    row("band scope", [](ControlKalyx2& c, bool f) { c.setBandScope(true, 7000000, 2, f); },
        "22=b1,b2,h0,q70000000");
}

void TestControl::cachedSettingNotResent()
{
    QFETCH(Action, once);
    QFETCH(Action, forced);
    QFETCH(QString, sent);
    Rig rig;
    rig.control->Open(true);
    once(rig);
    QCOMPARE(rig.settledLog(), expectedList(sent));
    rig.clear();
    once(rig); // unchanged: nothing
    QCOMPARE(rig.settledLog(), QStringList());
    forced(rig); // forced: again
    QCOMPARE(rig.settledLog(), expectedList(sent));
}

void TestControl::useLpf_data()
{
    QTest::addColumn<double>("rx0");
    QTest::addColumn<double>("rx1");
    QTest::addColumn<bool>("twoReceivers");
    QTest::addColumn<bool>("bandScope");
    QTest::addColumn<bool>("wide");
    QTest::newRow("17 and 15 m share a filter") << 18.1e6 << 21.2e6 << true << false << false;
    QTest::newRow("12 and 10 m share a filter") << 24.9e6 << 28.5e6 << true << false << false;
    QTest::newRow("20 and 17 m") << 14.1e6 << 18.1e6 << true << false << true;
    QTest::newRow("one receiver") << 14.1e6 << 18.1e6 << false << false << false;
    QTest::newRow("band scope on") << 14.1e6 << 14.2e6 << true << true << true;
}

void TestControl::useLpf()
{
    QFETCH(double, rx0);
    QFETCH(double, rx1);
    QFETCH(bool, twoReceivers);
    QFETCH(bool, bandScope);
    QFETCH(bool, wide);
    Rig rig;
    rig.control->receiverEnabled(1, twoReceivers);
    rig.control->Open(true);
    rig.control->setRxDdsFreq(0, rx0);
    rig.control->setRxDdsFreq(1, rx1);
    if (bandScope)
        rig.control->setBandScope(true, 50000000, 1);
    QCOMPARE(rig.control->isUseLpf(), wide);
}

void TestControl::buttonReport()
{
    Rig rig;
    Messages messages;
    QSignalSpy paddles(rig.control.get(), &ControlKalyx2::cwDashDotChanged);
    rig.control->Open(true);
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
    // The radio reports its CW PTT line and both paddle contacts (bits 7, 2, 1).
    rig.stream.sendButtons(0x86);
    QTRY_COMPARE(paddles.count(), 1);
    QCOMPARE(paddles[0], (QVariantList{true, true}));
    rig.stream.sendButtons(0x86); // the same report changes nothing
    rig.stream.sendButtons(0x02); // dot released
    QTRY_COMPARE(paddles.count(), 2);
    QCOMPARE(paddles[1], (QVariantList{true, false}));
    QVERIFY(rig.control->isStarted());
}

void TestControl::transmitConfirmed_data()
{
    QTest::addColumn<QString>("source"); // "panel ptt" or "tune"
    QTest::addColumn<int>("lostOn");     // "transmit on" datagrams lost on the way; -1: every one
    QTest::addColumn<int>("lostOff");    // "transmit off" datagrams lost on the way
    QTest::addColumn<bool>("atOnce");    // released as soon as the radio transmits
    QTest::newRow("panel ptt, keyed and released") << "panel ptt" << 0 << 0 << false;
    QTest::newRow("panel ptt, 3 on lost, 5 off lost") << "panel ptt" << 3 << 5 << false;
    QTest::newRow("tune, 12 off lost") << "tune" << 0 << 12 << false;
    QTest::newRow("panel ptt, released at once, 5 off lost") << "panel ptt" << 0 << 5 << true;
    QTest::newRow("panel ptt, never keyed") << "panel ptt" << -1 << 0 << false;
    QTest::newRow("tune, never keyed") << "tune" << -1 << 0 << false;
}

// What the controller tells the host of the radio's transmit state is what
// the radio confirmed: keyed once its transmit requests come, released once
// they have stopped, however many of the commands the link loses; a radio
// that never keys is never reported keyed, the user is told within the
// bound and the source is released, and it keys once the link works again.
void TestControl::transmitConfirmed()
{
    QFETCH(QString, source);
    QFETCH(int, lostOn);
    QFETCH(int, lostOff);
    QFETCH(bool, atOnce);
    Rig rig;
    Messages messages;
    QVERIFY(rig.startForTransmit());
    const KeySource keys{rig, source == QLatin1String("tune")};
    // Each report, with whether the radio transmitted when it came.
    struct Report
    {
        uint transmitter;
        bool onAir;
        bool radioKeyed;
    };
    QList<Report> reports;
    QObject::connect(rig.control.get(), &ControlKalyx2::transmitConfirmed, rig.control.get(),
                     [&](uint t, bool on) { reports << Report{t, on, rig.stream.transmitting()}; });
    const auto lose = [&](int count) {
        if (count == 0)
            return;
        SimRadio::Fault f;
        f.kind = SimRadio::Fault::Lose;
        f.target = 1;
        f.command = 0x06;
        f.count = count;
        rig.radio()->addFault(f);
    };

    lose(lostOn);
    keys.key(true);
    QVERIFY(keys.keyed());
    if (lostOn < 0) {
        QTRY_VERIFY_WITH_TIMEOUT(
            !messages.texts.filter(QStringLiteral("not confirmed \"transmit on\"")).isEmpty(),
            3 * ControlKalyx2::transmitOnBoundMs);
        QVERIFY(!keys.keyed());
        QVERIFY(!rig.control->transmitOnPending());
        QVERIFY(!rig.stream.transmitting());
        QCOMPARE(reports.size(), 0);
        QVERIFY(!rig.control->confirmedOnAir());
        // The link takes datagrams again: the source keys the radio.
        rig.radio()->clearFaults();
        keys.key(false);
        keys.key(true);
    }
    if (atOnce) {
        // Released before the controller's next look: the radio's word
        // comes while its "transmit off" is on the way.
        QTRY_VERIFY_WITH_TIMEOUT(rig.stream.transmitting(), 10000);
        lose(lostOff);
        keys.key(false);
    }
    QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 10000);
    QCOMPARE(reports.at(0).transmitter, 0u);
    QVERIFY2(reports.at(0).onAir && reports.at(0).radioKeyed, "keyed reported before the radio transmitted");
    if (!atOnce) {
        QVERIFY(rig.control->confirmedOnAir());
        lose(lostOff);
        keys.key(false);
    }
    QVERIFY(!keys.keyed());
    QTRY_VERIFY_WITH_TIMEOUT(!rig.stream.transmitting(), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 10000);
    QVERIFY2(!reports.at(1).onAir && !reports.at(1).radioKeyed, "released reported while the radio transmitted");
    QVERIFY(!rig.control->confirmedOnAir());
    QTest::qWait(300);
    QCOMPARE(reports.size(), 2);
    QCOMPARE(messages.texts.filter(QStringLiteral("\"transmit off\"")), QStringList());
}

NETTEST_MAIN(TestControl)
#include "tst_kalyx2_control.moc"

void TestControl::transmitOffReachesRadio_data()
{
    QTest::addColumn<QString>("keyed"); // "mox", "tone", or "before start": the radio left keyed
    QTest::addColumn<int>("lost");      // "transmit off" datagrams lost on the way
    QTest::newRow("mox off, none lost") << "mox" << 0;
    QTest::newRow("mox off, 5 lost") << "mox" << 5;
    QTest::newRow("tone off, 1 lost") << "tone" << 1;
    QTest::newRow("tone off, 12 lost") << "tone" << 12;
    QTest::newRow("keyed before the start, none lost") << "before start" << 0;
    QTest::newRow("keyed before the start, 5 lost") << "before start" << 5;
}

// "Transmit off" reaches a radio whatever the link loses of it, and while
// the radio is still keyed it is sent silence: the radio stops its
// transmit requests, and no transmit IQ but zeros reaches it once the
// program has left transmit.
void TestControl::transmitOffReachesRadio()
{
    QFETCH(QString, keyed);
    QFETCH(int, lost);
    Rig rig;
    Messages messages;
    rig.followTransmitCommands();
    SimRadio::Fault lose;
    lose.kind = SimRadio::Fault::Lose;
    lose.target = 1;
    lose.command = 0x06;
    lose.count = lost;
    quint64 loudBefore = 0;
    if (keyed == QLatin1String("before start")) {
        rig.stream.setTransmit(true);
        rig.radio()->addFault(lose);
        rig.control->Open(true);
        rig.control->Start(true);
        QVERIFY(rig.control->isStarted());
    } else {
        rig.control->Open(true);
        rig.control->Start(true);
        QVERIFY(rig.control->isStarted());
        QTRY_VERIFY_WITH_TIMEOUT(rig.stream.stats().rxAnswered > 100, 10000);
        const bool tone = keyed == QLatin1String("tone");
        if (tone)
            rig.control->setTone(true);
        else
            rig.control->setMox(true);
        QTRY_VERIFY_WITH_TIMEOUT(rig.stream.transmitting(), 10000);
        const quint64 answered = rig.stream.stats().txAnswered;
        QTRY_VERIFY_WITH_TIMEOUT(rig.stream.stats().txAnswered > answered + 50, 10000);
        if (tone)
            QVERIFY2(rig.stream.stats().txLoud > 0, "the tone did not reach the radio");
        rig.radio()->addFault(lose);
        if (tone)
            rig.control->setTone(false);
        else
            rig.control->setMox(false);
        // Whatever was on its way before the off goes first.
        QTest::qWait(100);
        loudBefore = rig.stream.stats().txLoud;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!rig.stream.transmitting(), 15000);
    QCOMPARE(rig.stream.stats().txLoud, loudBefore);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.control->transmitOffPending(), 15000);
    QCOMPARE(messages.texts, QStringList());
}

void TestControl::rxFrequencyConfirmed_data()
{
    QTest::addColumn<int>("lost"); // datagrams of the set lost on the way; -1: every one
    QTest::newRow("none lost") << 0;
    QTest::newRow("1 lost") << 1;
    QTest::newRow("5 lost") << 5;
    QTest::newRow("12 lost") << 12;
    QTest::newRow("every one lost") << -1;
}

// A receive frequency set on a lossy command channel reaches the radio, or,
// when the link never takes it, the user is told and the stored frequency
// is the one the radio took: the same set again is sent.
void TestControl::rxFrequencyConfirmed()
{
    QFETCH(int, lost);
    Rig rig;
    Messages messages;
    rig.control->Open(true);
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
    rig.control->setRxDdsFreq(0, 12800123.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.radio()->rxFrequencyHz(0).value_or(0), 12800123.0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.control->confirmedRxDdsFreq(0), 12800123.0, 10000);
    SimRadio::Fault lose;
    lose.kind = SimRadio::Fault::Lose;
    lose.target = 1;
    lose.command = 0x08;
    lose.argument = 0;
    lose.count = lost;
    rig.radio()->addFault(lose);
    rig.control->setRxDdsFreq(0, 12900123.0);
    if (lost >= 0) {
        QTRY_COMPARE_WITH_TIMEOUT(rig.radio()->rxFrequencyHz(0).value_or(0), 12900123.0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.control->confirmedRxDdsFreq(0), 12900123.0, 15000);
        QCOMPARE(rig.control->rxDdsFreq(0), 12900123.0);
        QCOMPARE(messages.texts, QStringList());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!messages.texts.filter(QStringLiteral("did not confirm the frequency 12900123")).isEmpty(),
                             15000);
    QCOMPARE(rig.radio()->rxFrequencyHz(0).value_or(0), 12800123.0);
    QCOMPARE(rig.control->rxDdsFreq(0), 12800123.0);
    // The link takes datagrams again: the same set is no no-op.
    rig.radio()->clearFaults();
    rig.control->setRxDdsFreq(0, 12900123.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.radio()->rxFrequencyHz(0).value_or(0), 12900123.0, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.control->confirmedRxDdsFreq(0), 12900123.0, 15000);
}

void TestControl::startAnsweredLate_data()
{
    QTest::addColumn<int>("delayMs"); // the radio's answer to the start command comes this late
    QTest::newRow("at once") << 0;
    QTest::newRow("200 ms late") << 200;
    QTest::newRow("500 ms late") << 500;
}

// A radio that answers its start command late (a loaded machine, a radio
// just back after a loss) is started all the same: the start asks again
// with longer waits before it fails.
void TestControl::startAnsweredLate()
{
    QFETCH(int, delayMs);
    Rig rig;
    Messages messages;
    SimRadio::Fault delay;
    delay.kind = SimRadio::Fault::Delay;
    delay.target = 1;
    delay.command = 0x01;
    delay.delayMs = delayMs;
    rig.radio()->addFault(delay);
    rig.control->Open(true);
    rig.control->Start(true);
    QVERIFY(rig.control->isStarted());
    QCOMPARE(messages.texts, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(rig.stream.stats().rxAnswered > 100, 10000);
}

void TestControl::restartReleasesTransmit_data()
{
    QTest::addColumn<QString>("source"); // "panel ptt" or "tune"
    QTest::addColumn<QString>("restart"); // "second receiver" or "rate"
    QTest::newRow("panel ptt, second receiver") << "panel ptt" << "second receiver";
    QTest::newRow("panel ptt, rate") << "panel ptt" << "rate";
    QTest::newRow("tune, second receiver") << "tune" << "second receiver";
    QTest::newRow("tune, rate") << "tune" << "rate";
}

// A restart of a transmitting radio for a second receiver or another rate
// releases every source as a stop does: the radio leaves transmit, the
// source is told, and it keys the radio again afterwards.
void TestControl::restartReleasesTransmit()
{
    QFETCH(QString, source);
    QFETCH(QString, restart);
    Rig rig;
    Messages messages;
    QVERIFY(rig.startForTransmit());
    const KeySource keys{rig, source == QLatin1String("tune")};
    keys.key(true);
    QTRY_VERIFY_WITH_TIMEOUT(keys.keyed(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.stream.transmitting(), 10000);

    QSignalSpy told(rig.trx.get(), &TrxControl::moxChacked);
    if (restart == QLatin1String("rate"))
        rig.options->cbSampleRate->setCurrentIndex(2);
    else
        rig.control->receiverEnabled(1, true);
    QVERIFY(rig.control->isStarted());
    QVERIFY(!keys.keyed());
    QVERIFY(!told.isEmpty());
    QCOMPARE(told.last().at(1).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.stream.transmitting(), 10000);

    // The same source keys again.
    keys.key(false);
    keys.key(true);
    QTRY_VERIFY_WITH_TIMEOUT(keys.keyed(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.stream.transmitting(), 10000);
    keys.key(false);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.stream.transmitting(), 10000);
}
