// A transceiver window on the air: joined to the device host with the built
// device plug-in as the main window joins them, the simulated radio and its
// stream behind a private link (as in tst_receiver_window_radio), and the
// built CAT plug-in on a pseudo-terminal as the window's CAT link.
//
// Voice messages: a message recorded from the radio's receive audio through
// the window's record button, then played from the window's play button or
// by the state hub's on-air request: the radio is told to transmit, its
// transmit capture carries the message (not the radio's microphone tone),
// and the transmission ends when the message does. A local play reaches the
// device and leaves the transmitter alone.
//
// Repeater mode: VFO B stays the shift away from VFO A while VFO A moves;
// the radio transmits there and the CAT link reports it ("FB;").
//
// Every wait is for a condition with a time-out while the GUI thread's event
// loop runs.
#include "AppIdentity.h"
#include "CatAbstract.h"
#include "Common.h"
#include "DeviceAbstract.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "HighResTimer.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "ModulationWidget.h"
#include "NetTestTools.h"
#include "Panorama.h"
#include "QRightClickButton.h"
#include "RadioWindowRig.h"
#include "Scale.h"
#include "SimRadio.h"
#include "SimStream.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "TestSensors.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPluginLoader>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Mode = DeviceFunctionsAbstract::Mode;

constexpr quint16 commandPort = 50001;
// Generous for the sanitized build on a loaded two-core machine.
constexpr int waitMs = 120000;
// The radio's receive tone, Hz from its centre, and its microphone tone.
constexpr double receiveToneHz = 2000.0;
constexpr double microphoneToneHz = 700.0;
constexpr double messageRate = 39062.0;

SimRadio::Config radioConfig()
{
    SimRadio::Config c;
    c.port = commandPort;
    return c;
}

SimStream::Config streamConfig(const SimRadioNode& node)
{
    SimStream::Config c;
    c.address = node.radioAddress();
    c.port = commandPort + 1;
    c.host = node.hostAddress();
    c.toneOffsetHz = receiveToneHz;
    c.micToneHz = microphoneToneHz;
    return c;
}

// Two linked pseudo-terminals from socat: the CAT plug-in opens one, the
// test talks on the other.
struct PtyPair
{
    QTemporaryDir dir;
    QProcess socat;
    QString a, b;
    bool ready = false;
    PtyPair()
    {
        a = dir.filePath(QStringLiteral("cat-a"));
        b = dir.filePath(QStringLiteral("cat-b"));
        socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a,
                                              QStringLiteral("pty,raw,echo=0,link=") + b});
        if (!socat.waitForStarted(10000))
            return;
        ready = QTest::qWaitFor([this] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 10000);
    }
    ~PtyPair()
    {
        socat.terminate();
        if (!socat.waitForFinished(5000))
            socat.kill();
        socat.waitForFinished(5000);
    }
};

// The built CAT plug-in, loaded and joined as the program's CAT host joins
// it: one channel per transceiver, the first on the pseudo-terminal.
struct CatLink
{
    PtyPair pty;
    QPluginLoader loader{QStringLiteral(CAT_PLUGIN_FILE)};
    CatAbstract* root = nullptr;
    QWidget page;
    tarvCommand bus{false, false};
    QSerialPort peer;
    QTemporaryDir dir;

    bool open(DeviceManagerAbstract* hub, QString* why)
    {
        if (!pty.ready) {
            *why = QStringLiteral("no pseudo-terminals (socat)");
            return false;
        }
        qputenv("TARVOS2_CAT_PORTS", pty.a.toLocal8Bit());
        root = qobject_cast<CatAbstract*>(loader.instance());
        if (!root) {
            *why = loader.errorString();
            return false;
        }
        auto* layout = new QHBoxLayout(&page);
        if (!root->init(layout, false, false)) {
            *why = QStringLiteral("init failed");
            return false;
        }
        QObject::connect(&bus, SIGNAL(sCommand(QVariant)), root, SLOT(setCommand(QVariant)));
        QObject::connect(root, SIGNAL(sCommand(QVariant)), &bus, SLOT(setCommand(QVariant)));
        root->setManager(hub);
        root->setChannels(2);
        QSettings settings(dir.filePath(QStringLiteral("options.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("TS480/Options0/CAT_Name"), pty.a.toLatin1());
        settings.setValue(QStringLiteral("TS480/Options0/Enable"), true);
        root->readSettings(&settings);
        bus.start(true);
        peer.setPortName(pty.b);
        peer.setBaudRate(9600);
        if (!peer.open(QIODevice::ReadWrite)) {
            *why = peer.errorString();
            return false;
        }
        return true;
    }
    // Sends a command and returns the answer up to its ';' (empty after a
    // time-out).
    QByteArray ask(const QByteArray& command)
    {
        peer.readAll();
        peer.write(command);
        peer.waitForBytesWritten(5000);
        QByteArray got;
        QTest::qWaitFor(
            [&] {
                got += peer.readAll();
                return got.contains(';');
            },
            waitMs);
        return got.left(got.indexOf(';') + 1);
    }
    // Closes the plug-in's channels and ports (their line poll asks the
    // host's 1 ms timer for ticks while a port is open, so this comes before
    // the timer goes, as in the program, where the timer lasts as long as the
    // application object); the bus stays for the window.
    void close()
    {
        peer.close();
        delete root;
        root = nullptr;
    }
    ~CatLink() { close(); }
};

// The capture of the radio's transmit replies: the I samples of a 24-bit
// stereo WAVE file as SimCapture writes it, scaled to -1 .. 1.
std::vector<double> readCaptureI(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<double> out;
    for (int at = 44; at + 6 <= bytes.size(); at += 6) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        qint32 v = qint32(p[0]) | (qint32(p[1]) << 8) | (qint32(p[2]) << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        out.push_back(v / 8388608.0);
    }
    return out;
}

// The samples (real part) of a voice message file: 72-byte header, then a
// pair of 64-bit doubles per sample.
std::vector<double> readMessage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<double> out;
    for (int at = 72; at + 16 <= bytes.size(); at += 16)
        out.push_back(qFromLittleEndian<double>(bytes.constData() + at));
    return out;
}

double rms(const std::vector<double>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += x[i] * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Frequency of a real signal from its rising zero crossings, Hz.
double zeroCrossingHz(const std::vector<double>& x, size_t from, size_t to, double rate)
{
    long first = -1, last = -1, crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            if (first < 0)
                first = long(i);
            last = long(i);
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / double(last - first) : 0.0;
}

// The longest run of 20 ms blocks whose level is above `floor`: [from, to).
std::pair<size_t, size_t> loudestRun(const std::vector<double>& x, double floor)
{
    const size_t block = 781;
    size_t bestFrom = 0, bestTo = 0, from = 0;
    bool inside = false;
    for (size_t at = 0; at + block <= x.size(); at += block) {
        const bool loud = rms(x, at, at + block) > floor;
        if (loud && !inside) {
            from = at;
            inside = true;
        }
        if (inside && (!loud || at + 2 * block > x.size())) {
            const size_t to = loud ? at + block : at;
            if (to - from > bestTo - bestFrom) {
                bestFrom = from;
                bestTo = to;
            }
            inside = false;
        }
    }
    return {bestFrom, bestTo};
}

RadioWindowRig::Setup rigSetup()
{
    RadioWindowRig::Setup s;
    s.node = 6;
    s.radio = radioConfig();
    s.stream = &streamConfig;
    s.commandPort = commandPort;
    s.waitMs = waitMs;
    s.tuneWaitMs = 2000;
    return s;
}

// The window on the radio, which transmits while its transmit command says
// so, as the radio does.
struct Rig : RadioWindowRig
{
    Rig()
        : RadioWindowRig(rigSetup())
    {
        QObject::connect(radio.operator->(), &SimRadio::transmitCommand, &stream, &SimStream::setTransmit,
                         Qt::DirectConnection);
    }
    ~Rig() { stream.stopCapture(); }

    double vfoB() const { return named<Scale>("ScaleVFOB")->getFreq(); }
    // The radio's transmit switch commands (0x06) in arrival order with the
    // time they came (microseconds).
    QList<std::pair<qint64, int>> transmitCommands() const
    {
        QList<std::pair<qint64, int>> out;
        for (const SimRadio::Request& r : radio->requests(1, 0x06)) {
            const QByteArray payload = r.datagram.mid(18);
            if (payload.size() >= 4)
                out << std::make_pair(r.timeUs, int(qFromLittleEndian<quint32>(payload.constData())));
        }
        return out;
    }
    int transmitting() const
    {
        const auto all = transmitCommands();
        return all.isEmpty() ? -1 : all.last().second;
    }
    QString heardTx() const
    {
        QStringList heard;
        for (const auto& [us, on] : transmitCommands())
            heard << QStringLiteral("tx %1 at %2 ms").arg(on).arg(us / 1000);
        return QStringLiteral("heard: ") + heard.join(QStringLiteral(", "));
    }
    // The repeater shift box of the repeater menu.
    QDoubleSpinBox* shiftBox() const
    {
        for (QWidgetAction* a : window->findChildren<QWidgetAction*>())
            if (QWidget* w = a->defaultWidget())
                for (QDoubleSpinBox* box : w->findChildren<QDoubleSpinBox*>())
                    if (box->suffix().contains(QLatin1String("kHz")))
                        return box;
        return nullptr;
    }
};

// A rig with the CAT link on its window. The link's bus outlives the window
// that talks to it; its ports close before the rig's timer goes.
struct CatRig
{
    CatLink cat;
    Rig rig;
    ~CatRig() { cat.close(); }
    bool up(QString* why)
    {
        if (!rig.up()) {
            *why = QStringLiteral("the rig did not come up");
            return false;
        }
        if (!cat.open(rig.hub(), why))
            return false;
        rig.window->setCatCmd(&cat.bus);
        return true;
    }
};

QString messageFile()
{
    return Common::settingsPath() + QStringLiteral("/voice/tranceiver0.wav");
}

// Samples in the message file (72-byte header, 16 bytes a sample).
qint64 messageSamples()
{
    const qint64 size = QFileInfo(messageFile()).size();
    return size > 72 ? (size - 72) / 16 : 0;
}

} // namespace

class tst_receiver_window_onair : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void onAirVoicePlayKeysTheMessage_data();
    void onAirVoicePlayKeysTheMessage();
    void localVoicePlayLeavesTheTransmitter();
    void repeaterShiftFollowsVfoA();
    void repeaterShiftFollowsADragOfVfoA();
    void catReportsTheRadio();

private:
    // Records about `seconds` of the radio's receive audio with the window's
    // record button; the message's length in samples.
    qint64 recordMessage(Rig& rig, double seconds);
};

void tst_receiver_window_onair::initTestCase()
{
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    AppIdentity::initialize();
    // The program makes the message folder at start, before the plug-in.
    QVERIFY(QDir().mkpath(Common::settingsPath() + QStringLiteral("/voice")));
    QFile::remove(messageFile());
}

qint64 tst_receiver_window_onair::recordMessage(Rig& rig, double seconds)
{
    auto* rec = rig.named<QPushButton>("ButtonVoiceRec");
    auto* play = rig.named<QRightClickButton>("ButtonVoicePlay");
    if (!rec || !play || !rec->isEnabled())
        return 0;
    // The receiver's AGC settles on the radio's tone first: three seconds of
    // stream (packets of 200 samples) after power on.
    QTest::qWaitFor([&] { return rig.stream.stats().rxSent >= quint64(3 * messageRate / 200); }, waitMs);
    QTest::mouseClick(rec, Qt::LeftButton);
    if (!rec->isChecked() || play->isEnabled())
        return 0;
    const qint64 wanted = qint64(seconds * messageRate);
    QTest::qWaitFor([&] { return messageSamples() >= wanted; }, waitMs);
    QTest::mouseClick(rec, Qt::LeftButton);
    if (rec->isChecked() || !play->isEnabled())
        return 0;
    return messageSamples();
}

void tst_receiver_window_onair::onAirVoicePlayKeysTheMessage_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("left click on the play button") << "click";
    QTest::newRow("the state hub's on-air request") << "hub";
}

// In USB the message holds the radio's receive tone as the receiver hears
// it; played on the air it is what the radio transmits, for as long as the
// message lasts: MOX goes on with it and off when it ends.
void tst_receiver_window_onair::onAirVoicePlayKeysTheMessage()
{
    QFETCH(QString, start);
    Rig rig;
    QVERIFY(rig.up());
    QVERIFY(rig.tuneA(14200000.0));
    rig.window->modulationWidget()->setModulation(Mode::USB);
    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));

    auto* mox = rig.named<QPushButton>("ButtonMox");
    auto* play = rig.named<QRightClickButton>("ButtonVoicePlay");
    auto* rec = rig.named<QPushButton>("ButtonVoiceRec");
    QVERIFY(mox && play && rec);
    QTRY_VERIFY_WITH_TIMEOUT(mox->isEnabled(), waitMs);

    const qint64 samples = recordMessage(rig, 1.5);
    QVERIFY2(samples >= qint64(1.5 * messageRate), qPrintable(QString::number(samples)));
    QVERIFY(!mox->isChecked());
    QVERIFY(rig.transmitting() != 1);

    const QString capture = QDir(QDir::tempPath()).filePath(QStringLiteral("onair-tx-%1.wav").arg(start));
    QVERIFY(rig.stream.startCapture(QString(), capture));
    QSignalSpy hubPlay(rig.hub(), &DeviceManagerAbstract::voicePlay);
    const int commandsBefore = rig.transmitCommands().size();
    if (start == QLatin1String("click"))
        QTest::mouseClick(play, Qt::LeftButton);
    else
        rig.hub()->switchVoicePlayTx(0);
    // MOX goes on with the message, the record button waits.
    QVERIFY(play->isChecked());
    QVERIFY(mox->isChecked());
    QVERIFY(rig.window->moxByVoice());
    QVERIFY(!rec->isEnabled());
    QVERIFY(!hubPlay.isEmpty());
    QCOMPARE(hubPlay.first().at(1).toBool(), true);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.transmitting() == 1, qPrintable(rig.heardTx()), waitMs);

    // The message ends by itself; the device says so and MOX is released.
    QTRY_VERIFY2_WITH_TIMEOUT(!play->isChecked() && !mox->isChecked(), qPrintable(rig.heardTx()), waitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.transmitting() == 0, qPrintable(rig.heardTx()), waitMs);
    QVERIFY(!rig.window->moxByVoice());
    QVERIFY(rec->isEnabled());
    rig.stream.stopCapture();

    // On the radio's log: on once, off once, the message's length apart.
    const auto commands = rig.transmitCommands().mid(commandsBefore);
    QVERIFY2(commands.size() >= 2, qPrintable(rig.heardTx()));
    QCOMPARE(commands.first().second, 1);
    QCOMPARE(commands.last().second, 0);
    for (int i = 1; i + 1 < commands.size(); ++i)
        QVERIFY2(commands.at(i).second == 1, qPrintable(rig.heardTx()));
    const double onAirMs = double(commands.last().first - commands.first().first) / 1000.0;
    const double messageMs = double(samples) / messageRate * 1000.0;
    QVERIFY2(onAirMs >= 0.9 * messageMs,
             qPrintable(QStringLiteral("on the air %1 ms, message %2 ms").arg(onAirMs).arg(messageMs)));

    // The message holds the tone as the receiver heard it.
    const std::vector<double> message = readMessage(messageFile());
    QCOMPARE(qint64(message.size()), samples);
    double messagePeak = 0.0;
    for (double v : message)
        messagePeak = std::max(messagePeak, std::abs(v));
    QVERIFY2(messagePeak > 0.01, qPrintable(QString::number(messagePeak)));
    const auto [messageFrom, messageTo] = loudestRun(message, messagePeak * 0.1);
    const double messageLoudMs = double(messageTo - messageFrom) / messageRate * 1000.0;
    QVERIFY2(messageLoudMs >= 0.8 * messageMs,
             qPrintable(QStringLiteral("%1 ms of the %2 ms message hold a signal").arg(messageLoudMs).arg(messageMs)));
    // A tone in the receiver's passband, well away from the radio's
    // microphone tone, which a transmission without the message carries.
    const double messageHz = zeroCrossingHz(message, messageFrom, messageTo, messageRate);
    QVERIFY2(messageHz > 300.0 && messageHz < 3000.0 && std::abs(messageHz - microphoneToneHz) > 200.0,
             qPrintable(QStringLiteral("the message holds %1 Hz").arg(messageHz)));

    // What the radio sent: the whole message, not its microphone's tone.
    const std::vector<double> iq = readCaptureI(capture);
    QVERIFY2(iq.size() > size_t(messageRate), qPrintable(QString::number(iq.size())));
    double peak = 0.0;
    for (double v : iq)
        peak = std::max(peak, std::abs(v));
    QVERIFY2(peak > 0.01, qPrintable(QString::number(peak)));
    const auto [from, to] = loudestRun(iq, peak * 0.1);
    const double loudMs = double(to - from) / messageRate * 1000.0;
    QVERIFY2(loudMs >= 0.8 * messageLoudMs,
             qPrintable(QStringLiteral("%1 ms sent, the message holds %2 ms").arg(loudMs).arg(messageLoudMs)));
    const double sentHz = zeroCrossingHz(iq, from, to, messageRate);
    QVERIFY2(std::abs(sentHz - messageHz) < 30.0,
             qPrintable(QStringLiteral("sent %1 Hz, the message holds %2 Hz (microphone %3 Hz)")
                            .arg(sentHz)
                            .arg(messageHz)
                            .arg(microphoneToneHz)));
    QVERIFY2(rig.modals.texts.isEmpty(), qPrintable(rig.modals.texts.join('\n')));
}

// The right button plays the message without transmitting: the device
// plays it, the hub hears of it, and the radio is never keyed; the second
// right click stops it.
void tst_receiver_window_onair::localVoicePlayLeavesTheTransmitter()
{
    Rig rig;
    QVERIFY(rig.up());
    QVERIFY(rig.tuneA(14200000.0));
    rig.window->modulationWidget()->setModulation(Mode::USB);
    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));
    auto* mox = rig.named<QPushButton>("ButtonMox");
    auto* play = rig.named<QRightClickButton>("ButtonVoicePlay");
    auto* rec = rig.named<QPushButton>("ButtonVoiceRec");
    QVERIFY(mox && play && rec);
    QTRY_VERIFY_WITH_TIMEOUT(mox->isEnabled(), waitMs);
    QVERIFY(recordMessage(rig, 0.5) > 0);

    QSignalSpy devicePlay(&rig.bus, &tarvCommand::sVoicePlay);
    QSignalSpy hubPlay(rig.hub(), &DeviceManagerAbstract::voicePlay);
    QTest::mouseClick(play, Qt::RightButton);
    QVERIFY(play->isChecked());
    QVERIFY(!rec->isEnabled());
    QVERIFY(!hubPlay.isEmpty());
    QCOMPARE(hubPlay.first().at(1).toBool(), true);
    // The device reports that the message plays.
    QTRY_VERIFY_WITH_TIMEOUT(!devicePlay.isEmpty(), waitMs);
    QCOMPARE(devicePlay.first().at(1).toBool(), true);
    QVERIFY(play->isChecked());
    QVERIFY(!mox->isChecked());
    QVERIFY(!rig.window->moxByVoice());

    QTest::mouseClick(play, Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(devicePlay.size() >= 2 && !devicePlay.last().at(1).toBool(), waitMs);
    QVERIFY(!play->isChecked());
    QVERIFY(rec->isEnabled());
    QVERIFY(!mox->isChecked());
    QVERIFY2(rig.transmitting() != 1, qPrintable(rig.heardTx()));
    for (const auto& [us, on] : rig.transmitCommands())
        QVERIFY2(on == 0, qPrintable(rig.heardTx()));
}

// NFM on 2 m with RPTR on and a -600 kHz shift: VFO A moved by 25 kHz takes
// VFO B along; the radio transmits on VFO B and the CAT link's "FB;" names
// it.
void tst_receiver_window_onair::repeaterShiftFollowsVfoA()
{
    CatRig both;
    QString why;
    QVERIFY2(both.up(&why), qPrintable(why));
    Rig& rig = both.rig;
    CatLink& cat = both.cat;

    DeviceFunctionsAbstract* f = rig.functions();
    std::optional<DeviceFunctionsAbstract::AmatureBand> twoMetres;
    for (const auto& band : f->listAmatureBands())
        if (band.begin <= 145000000 && 145000000 <= band.end)
            twoMetres = band;
    QVERIFY2(twoMetres, "the device has no 2 m band");
    const double start = 145600000.0;
    QVERIFY(double(twoMetres->end) >= start + 25000.0);
    QVERIFY(rig.tuneA(start));
    rig.window->modulationWidget()->setModulation(Mode::NFM);
    QCOMPARE(rig.window->modulationWidget()->modulation(), Mode::NFM);
    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));

    QDoubleSpinBox* shift = rig.shiftBox();
    QVERIFY(shift);
    shift->setValue(-600.0);
    auto* rptr = rig.named<QPushButton>("ButtonRPTREnable");
    QVERIFY(rptr && rptr->isEnabled());
    rptr->click();
    QVERIFY(rptr->isChecked());
    QCOMPARE(rig.vfoB(), start - 600000.0);

    const double moved = start + 25000.0;
    QVERIFY(rig.tuneA(moved));
    const double expected = moved - 600000.0;
    // The window, its panorama, the state hub and the shared state.
    QTRY_COMPARE_WITH_TIMEOUT(rig.vfoB(), expected, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window->panorama()->filterBFreq(), expected, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub()->vfo(0, 1), expected, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(TciManager::instance().trxState().vfo(0, 1), static_cast<long long>(expected), waitMs);

    // The radio transmits on VFO B.
    auto* mox = rig.named<QPushButton>("ButtonMox");
    QVERIFY(mox);
    QTRY_VERIFY_WITH_TIMEOUT(mox->isEnabled(), waitMs);
    mox->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.transmitting(), 1, waitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.radio->txFrequencyHz() && *rig.radio->txFrequencyHz() == expected,
                              qPrintable(QStringLiteral("0x09: %1 Hz")
                                             .arg(rig.radio->txFrequencyHz() ? *rig.radio->txFrequencyHz() : -1.0,
                                                  0, 'f', 1)),
                              waitMs);
    mox->setChecked(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.transmitting(), 0, waitMs);

    // The CAT link reports both VFOs.
    QCOMPARE(cat.ask("FB;"), QByteArray("FB00145025000;"));
    QCOMPARE(cat.ask("FA;"), QByteArray("FA00145625000;"));

    // A new shift moves VFO B at once.
    shift->setValue(-1000.0);
    QCOMPARE(rig.vfoB(), moved - 1000000.0);
    QTRY_COMPARE_WITH_TIMEOUT(rig.hub()->vfo(0, 1), moved - 1000000.0, waitMs);
    QCOMPARE(cat.ask("FB;"), QByteArray("FB00144625000;"));
    QVERIFY2(rig.modals.texts.isEmpty(), qPrintable(rig.modals.texts.join('\n')));
}

// The same with VFO A dragged on the panorama with the mouse, as a user
// tunes: once the button is released, the panorama's VFO B, and with it the
// radio's transmit frequency, is where the VFO B display says.
void tst_receiver_window_onair::repeaterShiftFollowsADragOfVfoA()
{
    Rig rig;
    QVERIFY(rig.up());
    Panorama* p = rig.window->panorama();
    {
        // Nothing stored: the divider goes where a new view has it.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("options.ini")), QSettings::IniFormat);
        p->readSettings(&settings);
    }
    rig.window->resize(1200, 700);
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    const double start = 145600000.0;
    QVERIFY(rig.tuneA(start));
    rig.window->modulationWidget()->setModulation(Mode::NFM);
    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));
    QDoubleSpinBox* shift = rig.shiftBox();
    QVERIFY(shift);
    shift->setValue(-600.0);
    auto* rptr = rig.named<QPushButton>("ButtonRPTREnable");
    QVERIFY(rptr);
    rptr->click();
    QVERIFY(rptr->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(p->filterBFreq(), start - 600000.0, waitMs);

    // Press on VFO A's passband, a little right of VFO A, and drag 200 px to
    // the right.
    const auto send = [p](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, p->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(p, &e);
    };
    QTRY_VERIFY_WITH_TIMEOUT(p->rulePos().value > 100, waitMs);
    const double hzPerPixel = double(p->span()) / 10.0 / p->width() / double(p->zoomScale().value);
    const int x0 = int(p->width() / 2 + (rig.vfoA() - p->centerFreq()) / hzPerPixel) + 6;
    const QPoint at(x0, int(p->rulePos().value) / 2);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(p, &enter);
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    p->grabFramebuffer();
    send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QVERIFY2(p->hoverObject() == 4 || p->hoverObject() == 5, qPrintable(QString::number(p->hoverObject())));
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(p->dragging());
    for (int dx = 20; dx <= 200; dx += 20) {
        send(QEvent::MouseMove, at + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
        QTest::qWait(40); // the panorama's 10 ms tuning tick reports each step
    }
    send(QEvent::MouseButtonRelease, at + QPoint(200, 0), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!p->dragging());
    // The drag's last steps reach VFO A through the panorama's tuning tick,
    // late on a loaded machine: VFO A is read once it has held still for a
    // second.
    double moved = 0.0;
    QElapsedTimer still;
    still.start();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     if (rig.vfoA() != moved) {
                         moved = rig.vfoA();
                         still.restart();
                     }
                     return moved > start + 1000.0 && still.elapsed() >= 1000;
                 },
                 waitMs),
             qPrintable(QString::number(rig.vfoA(), 'f', 1)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.vfoB(), moved - 600000.0, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(p->filterBFreq(), moved - 600000.0, waitMs);

    auto* mox = rig.named<QPushButton>("ButtonMox");
    QVERIFY(mox);
    QTRY_VERIFY_WITH_TIMEOUT(mox->isEnabled(), waitMs);
    mox->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.transmitting(), 1, waitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.radio->txFrequencyHz() && *rig.radio->txFrequencyHz() == moved - 600000.0,
                              qPrintable(QStringLiteral("0x09: %1 Hz, VFO B %2 Hz")
                                             .arg(rig.radio->txFrequencyHz() ? *rig.radio->txFrequencyHz() : -1.0,
                                                  0, 'f', 1)
                                             .arg(rig.vfoB(), 0, 'f', 1)),
                              waitMs);
    mox->setChecked(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.transmitting(), 0, waitMs);
}

// MOX released while the link loses its "transmit off": the CAT link's IF answer
// (its transmit flag) and the TCI state say "transmitting" as long as the
// radio does, and receive once it has left transmit.
void tst_receiver_window_onair::catReportsTheRadio()
{
    CatRig both;
    QString why;
    QVERIFY2(both.up(&why), qPrintable(why));
    Rig& rig = both.rig;
    CatLink& cat = both.cat;
    QVERIFY(rig.tuneA(14074000.0));
    rig.window->modulationWidget()->setModulation(Mode::USB);
    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));
    auto* mox = rig.named<QPushButton>("ButtonMox");
    QVERIFY(mox);
    QTRY_VERIFY_WITH_TIMEOUT(mox->isEnabled(), waitMs);
    // The transmit flag of the IF answer.
    const auto catFlag = [&] {
        const QByteArray answer = cat.ask("IF;");
        return answer.size() == 38 ? answer.at(28) : '?';
    };
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();

    mox->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.stream.transmitting(), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(tci.trxReported(0), waitMs);
    QCOMPARE(catFlag(), '1');

    SimRadio::Fault lose;
    lose.kind = SimRadio::Fault::Lose;
    lose.target = 1;
    lose.command = 0x06;
    lose.count = -1;
    rig.radio->addFault(lose);
    mox->setChecked(false);
    QVERIFY2(rig.stream.transmitting(), "the radio left transmit while its transmit commands were lost");
    // The radio's word may come after the release.
    QTRY_VERIFY_WITH_TIMEOUT(tci.trxReported(0), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(catFlag(), '1', 5000);
    QVERIFY(rig.stream.transmitting());

    // The link takes the commands again.
    rig.radio->clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.stream.transmitting(), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!tci.trxReported(0), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(catFlag(), '0', 5000);
}

NETTEST_MAIN(tst_receiver_window_onair)
#include "tst_receiver_window_onair.moc"
