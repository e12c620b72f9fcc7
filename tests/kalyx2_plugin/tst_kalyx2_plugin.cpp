// The built device plug-in file as the program's device host uses it: loaded
// by its interface id, driven through the device interface in the host's
// order, against the simulated radio on loopback (command channel and
// sample stream).
#include "NetTestTools.h"
#include "PluginRig.h"
#include "TestSensors.h"
#include <QApplication>
#include "Bridge.h"
#include "BridgeAbstract.h"
#include "Common.h"
#include "CwCoreAbstract.h"
#include "DeviceAbstract.h"
#include "HighResTimer.h"
#include "IQRecorderConfigure.h"
#include "LineOutAbstract.h"
#include "LineOutManagerAbstract.h"
#include "Manager.h"
#include "SensorsAbstract.h"
#include "SimRadio.h"
#include "SimStream.h"
#include "SoundOutAbstract.h"
#include "VacAbstract.h"
#include "VacManagerAbstract.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr quint16 commandPort = 50001;

// ---------------------------------------------------------------- stand-ins

using namespace pluginrig;

// The plug-in file, loaded as the device host loads it.
DeviceAbstract* loadDevice(QPluginLoader& loader)
{
    QObject* root = loader.instance();
    return qobject_cast<DeviceAbstract*>(root);
}

quint32 le32(const QByteArray& data, int at)
{
    return data.size() >= at + 4 ? qFromLittleEndian<quint32>(data.constData() + at) : 0xFFFFFFFFu;
}

// The radio as a host of its own (10.77.1.2 behind a private link) with its
// stream side, and the plug-in pointed at it after the host's calls in the
// host's order.
struct Session
{
    TestBridge bridge;
    TestSensors sensors;
    HighResTimer timer;
    Manager manager;
    QWidget page;
    QHBoxLayout* layout = new QHBoxLayout(&page);
    SimRadioNode radio{1, config()};
    SimStream stream{streamConfig(radio)};
    QPluginLoader loader{QStringLiteral(KALYX2_PLUGIN)};
    QPointer<DeviceAbstract> device;

    static SimRadio::Config config()
    {
        SimRadio::Config c;
        c.port = commandPort;
        return c;
    }
    static SimStream::Config streamConfig(const SimRadioNode& node)
    {
        SimStream::Config c;
        c.address = node.radioAddress();
        c.port = commandPort + 1;
        c.host = node.hostAddress();
        // A weak tone: the plain and HDSDR layouts apply the preamp
        // correction as gain, which must not drive it into clipping.
        c.toneOffsetHz = 1000.0;
        c.toneLevel = 0.002;
        c.noiseLevel = 0.0001;
        return c;
    }

    explicit Session(bool admin = false)
    {
        manager.m_sensors = &sensors;
        manager.m_highResTimer = &timer;
        QObject::connect(radio.operator->(), &SimRadio::streamCommand, &stream, &SimStream::onRadioStream,
                         Qt::DirectConnection);
        device = loadDevice(loader);
        if (!device)
            return;
        device->init(bridge, layout, false, admin);
        device->setIqRecorder(nullptr);
        device->setIqServer(nullptr);
        device->setAudioServer(nullptr);
        device->emitAllSignals();
        device->setManager(&manager);
        device->getIqRingBuffer(0);
        device->getIqRingBuffer(1);
        if (auto* address = page.findChild<QLineEdit*>(QStringLiteral("leDevAddr")))
            address->setText(radio.radioAddress().toString());
        if (auto* port = page.findChild<QSpinBox*>(QStringLiteral("sbPort")))
            port->setValue(commandPort);
    }
    ~Session()
    {
        if (!device)
            return;
        if (device->isStart())
            device->stop();
        if (device->isOpen())
            device->close();
        device->deinit();
        delete device.data();
    }
    bool up()
    {
        if (!device || !radio.isUp())
            return false;
        // The stream's socket is made inside the radio's namespace.
        bool bound = false;
        QMetaObject::invokeMethod(
            radio.operator->(), [this, &bound] { bound = stream.bind(); }, Qt::BlockingQueuedConnection);
        return bound;
    }
    bool powerOn()
    {
        // Started once the start sequence has sent both receivers' frequencies.
        return powerOnDevice(device).isEmpty() && QTest::qWaitFor([this] { return radio->started(); }, 5000)
            && QTest::qWaitFor([this] { return radio->requests(-1, 0x08).size() >= 2; }, 5000);
    }
    QTabWidget* tabs() const { return page.findChild<QTabWidget*>(QStringLiteral("tabWidget")); }
    // The flag of the radio's last transmit command, or none yet.
    std::optional<quint32> transmitFlag() const
    {
        const QByteArray payload = radio->lastPayload(0x06);
        if (payload.size() < 4)
            return std::nullopt;
        return le32(payload, 0);
    }
};

// A recording's format fields and its IQ pairs as doubles (-1..1).
struct Recording
{
    bool riff = false;
    int channels = 0;
    int bits = 0;
    quint32 rate = 0;
    std::vector<std::pair<double, double>> iq;
    QStringList chunks;
};

Recording readRecording(const QString& path)
{
    Recording r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return r;
    const QByteArray data = file.readAll();
    r.riff = data.startsWith("RIFF") && data.mid(8, 4) == "WAVE";
    for (int at = 12; at + 8 <= data.size();) {
        const QByteArray id = data.mid(at, 4);
        const quint32 size = le32(data, at + 4);
        const int body = at + 8;
        r.chunks << QString::fromLatin1(id) + ':' + QString::number(size) + '@' + QString::number(at);
        if (id == "fmt ") {
            r.channels = qFromLittleEndian<quint16>(data.constData() + body + 2);
            r.rate = le32(data, body + 4);
            r.bits = qFromLittleEndian<quint16>(data.constData() + body + 14);
        } else if (id == "data") {
            const int end = std::min<qint64>(data.size(), qint64(body) + size);
            for (int p = body; p + 6 <= end; p += 6) {
                const auto s24 = [&data](int q) {
                    qint32 v = (quint8(data[q]) | (quint8(data[q + 1]) << 8) | (quint8(data[q + 2]) << 16));
                    if (v & 0x800000)
                        v -= 0x1000000;
                    return v / 8388608.0;
                };
                r.iq.emplace_back(s24(p), s24(p + 3));
            }
        }
        at = body + int(size) + int(size & 1);
    }
    return r;
}

// Frequency of the strongest tone of an IQ recording from its mean phase
// step, Hz (the sign tells the side of the centre).
double toneFrequency(const std::vector<std::pair<double, double>>& iq, double rate)
{
    double re = 0.0, im = 0.0;
    for (size_t n = 1; n < iq.size(); ++n) {
        const double a = iq[n].first, b = iq[n].second;
        const double c = iq[n - 1].first, d = -iq[n - 1].second;
        re += a * c - b * d;
        im += a * d + b * c;
    }
    return std::atan2(im, re) * rate / (2.0 * M_PI);
}

// The file names of a recording started at `when`, as the host names them.
QString hostName(const QDateTime& when, const QString& suffix)
{
    return QStringLiteral("Tarvos2_Kalyx2_") + when.toString(QStringLiteral("yyyyMMdd_hh-mm-ss_")) + suffix;
}

} // namespace

class tst_kalyx2_plugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answersTheInterfaceIdAsOneRootObject();
    void optionsPageKeepsTheAdminTabOnlyInAdminMode_data();
    void optionsPageKeepsTheAdminTabOnlyInAdminMode();
    void powerOnStartsTheStream();
    void powerOnAfterLostStreamStartsAgain();
    void receiverFrequencyReachesTheRadio_data();
    void receiverFrequencyReachesTheRadio();
    void transmitIsAnsweredWithIqAndReleased();
    void requestsFromOtherThreadsRunOnTheGuiThread_data();
    void requestsFromOtherThreadsRunOnTheGuiThread();
    void writeIqRecordsTheStream_data();
    void writeIqRecordsTheStream();
    void writeIqNeverOverwritesAndNeverWritesToTheRoot_data();
    void writeIqNeverOverwritesAndNeverWritesToTheRoot();
    void deinitIsCleanWhileCallbacksFire();

private:
    std::unique_ptr<ModalWatch> m_modal;
};

void tst_kalyx2_plugin::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvos2"));
    QDir().mkpath(Common::settingsPath() + QStringLiteral("/voice"));
    m_modal = std::make_unique<ModalWatch>();
}

void tst_kalyx2_plugin::answersTheInterfaceIdAsOneRootObject()
{
    QPluginLoader loader(QStringLiteral(KALYX2_PLUGIN));
    const QJsonObject meta = loader.metaData();
    QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("Kestrova.Tarvos2.plugin"));
    QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("Kalyx2"));
    const QJsonObject data = meta.value(QStringLiteral("MetaData")).toObject();
    QCOMPARE(data.value(QStringLiteral("name")).toString(), QStringLiteral("Kalyx2"));
    QCOMPARE(data.value(QStringLiteral("version")).toString(), QStringLiteral("0.0.1"));
    QVERIFY(data.value(QStringLiteral("dependencies")).toArray().isEmpty());

    QPointer<QObject> first = loader.instance();
    QVERIFY2(first, qPrintable(loader.errorString()));
    QVERIFY(first->qt_metacast("Kestrova.Tarvos2.plugin"));
    QVERIFY(first->qt_metacast("Kalyx2"));
    QVERIFY(first->metaObject()->inherits(&DeviceAbstract::staticMetaObject));
    QCOMPARE(qobject_cast<DeviceAbstract*>(first.data())->name(), QStringLiteral("Kalyx2"));
    QCOMPARE(loader.instance(), first.data());

    delete first.data();
    QVERIFY(first.isNull());
    QPointer<QObject> second = loader.instance();
    QVERIFY(second);
    QCOMPARE(qobject_cast<DeviceAbstract*>(second.data())->name(), QStringLiteral("Kalyx2"));
    delete second.data();
}

void tst_kalyx2_plugin::optionsPageKeepsTheAdminTabOnlyInAdminMode_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<bool>("toneShown");
    QTest::newRow("user") << false << 6 << false;
    QTest::newRow("administrator") << true << 7 << true;
}

void tst_kalyx2_plugin::optionsPageKeepsTheAdminTabOnlyInAdminMode()
{
    QFETCH(bool, admin);
    QFETCH(int, tabs);
    QFETCH(bool, toneShown);
    Session s(admin);
    QVERIFY(s.device);
    QTabWidget* tabWidget = s.tabs();
    QVERIFY(tabWidget);
    QCOMPARE(tabWidget->count(), tabs);
    QStringList titles;
    for (int i = 0; i < tabWidget->count(); ++i)
        titles << tabWidget->tabText(i);
    QCOMPARE(titles.contains(QStringLiteral("Admin")), admin);
    QCOMPARE(tabWidget->tabText(2), QStringLiteral("TX"));
    auto* tone = s.page.findChild<QGroupBox*>(QStringLiteral("gbTone_3"));
    QVERIFY(tone);
    QCOMPARE(!tone->isHidden(), toneShown);
}

void tst_kalyx2_plugin::powerOnStartsTheStream()
{
    Session s;
    QVERIFY(s.up());
    QVERIFY(s.powerOn());
    // The radio streams to the plug-in, which answers every packet.
    QVERIFY(QTest::qWaitFor([&s] { return s.stream.stats().rxAnswered > 200; }, 5000));
    const SimStream::Stats stats = s.stream.stats();
    QCOMPARE(stats.badLength + stats.badHeader + stats.unknownSequence + stats.repeatedReply, quint64(0));

    s.device->stop();
    QVERIFY(QTest::qWaitFor([&s] { return !s.radio->started(); }, 5000));
    QVERIFY(QTest::qWaitFor([&s] { return !s.stream.running(); }, 5000));
}

void tst_kalyx2_plugin::powerOnAfterLostStreamStartsAgain()
{
    // What the device tells the user is printed and answered.
    qputenv("TARVOS2_TEST_MESSAGES", "yes");
    Session s;
    QVERIFY(s.up());
    // Every datagram the radio received, once nothing new came for 100 ms.
    // The running application never answers the boot-loader probe, so its
    // resends count as one.
    const auto settled = [&s] {
        int count = -1;
        while (count != s.radio->requests(-1, -1).size()) {
            count = s.radio->requests(-1, -1).size();
            QTest::qWait(100);
        }
        QStringList out;
        for (const SimRadio::Request& r : s.radio->requests(-1, -1)) {
            const QString entry = QString::number(r.target) + '/' + QString::number(r.command, 16) + '/'
                + QString::number(r.argument) + ':' + QString::fromLatin1(r.datagram.mid(18).toHex());
            if (r.target == 0 && !out.isEmpty() && out.last() == entry)
                continue;
            out << entry;
        }
        return out;
    };
    QSignalSpy closed(s.device.data(), &DeviceAbstract::devClosed);
    QVERIFY(s.powerOn());
    const QStringList firstPowerOn = settled();
    QVERIFY(QTest::qWaitFor([&s] { return s.stream.stats().rxAnswered > 100; }, 10000));

    // The radio falls silent for longer than the watchdog allows: the device
    // is closed as a whole and powered on once more by itself, a first
    // power-on again (the same datagrams but for the filter choice's first
    // announcement, made once when the page's switch first reached it), and
    // the stream is answered again. The host's power stays on. Before
    // anything else, every power-on tells the radio "transmit off", whatever
    // it did meanwhile.
    QCOMPARE(firstPowerOn.value(0), QStringLiteral("1/6/0:00000000"));
    QStringList powerOnAgain = firstPowerOn;
    QVERIFY(powerOnAgain.removeOne(QStringLiteral("1/1b/0:01000000")));
    const QStringList afterLoss = powerOnAgain;
    settled();
    s.radio->clearRequests();
    quint64 answered = s.stream.stats().rxAnswered;
    // The stall lasts until the radio is started again: a stall that
    // outlasts the power-on too is powered on again (a loaded machine can
    // land there with a fixed stall), which is not what this case counts.
    QMetaObject::Connection resume = QObject::connect(
        s.radio.operator->(), &SimRadio::streamCommand, &s.stream,
        [&s](bool started) {
            if (started)
                s.stream.pause(0);
        },
        Qt::DirectConnection);
    s.stream.pause(60000);
    QVERIFY(QTest::qWaitFor([&s] { return !s.stream.paused(); }, 10000));
    QObject::disconnect(resume);
    QVERIFY(QTest::qWaitFor([&] { return s.stream.stats().rxAnswered > answered + 100; }, 20000));
    QVERIFY(s.device->isStart());
    QCOMPARE(settled(), afterLoss);
    QCOMPARE(closed.count(), 0);

    // Lost again soon after the stream came back (it ran for more than a
    // second: a return, not a stray packet): closed as a whole, the host
    // hears of it once, and no start is tried again.
    QTest::qWait(1500);
    s.radio->clearRequests();
    s.stream.pause(1500);
    QVERIFY(QTest::qWaitFor([&closed] { return closed.count() > 0; }, 10000));
    QVERIFY(!s.device->isStart());
    QVERIFY(!s.device->isOpen());
    QVERIFY(QTest::qWaitFor([&s] { return !s.stream.paused(); }, 10000));
    settled();
    QVERIFY(s.radio->requests(1, 0x01).isEmpty());

    // The next power on is a first one, and the stream is answered again.
    s.radio->clearRequests();
    answered = s.stream.stats().rxAnswered;
    QVERIFY(s.powerOn());
    QVERIFY(s.device->isStart());
    QCOMPARE(settled(), powerOnAgain);
    QVERIFY(QTest::qWaitFor([&] { return s.stream.stats().rxAnswered > answered + 100; }, 10000));
    QCOMPARE(closed.count(), 1);
}

void tst_kalyx2_plugin::receiverFrequencyReachesTheRadio_data()
{
    QTest::addColumn<int>("receiver");
    QTest::addColumn<double>("hz");
    QTest::addColumn<quint32>("tenths");
    QTest::newRow("receiver 0, 20 m FT8") << 0 << 14074000.0 << quint32(140740000);
    QTest::newRow("receiver 1, fraction cut") << 1 << 7074000.57 << quint32(70740005);
    QTest::newRow("receiver 0, above 160 MHz is limited") << 0 << 200e6 << quint32(1600000000);
}

void tst_kalyx2_plugin::receiverFrequencyReachesTheRadio()
{
    QFETCH(int, receiver);
    QFETCH(double, hz);
    QFETCH(quint32, tenths);
    Session s;
    QVERIFY(s.up());
    QVERIFY(s.powerOn());
    s.radio->clearRequests();

    QVERIFY(s.device->setRxFreq(receiver, hz));
    QVERIFY(QTest::qWaitFor([&] { return le32(s.radio->lastPayload(0x08, quint32(receiver)), 0) == tenths; }, 3000));
    const QByteArray payload = s.radio->lastPayload(0x08, quint32(receiver));
    QCOMPARE(payload.size(), 8);
    QCOMPARE(le32(payload, 0), tenths);
    QCOMPARE(le32(payload, 4), quint32(0));
    int carrying = 0;
    for (const SimRadio::Request& r : s.radio->requests(-1, 0x08))
        carrying += le32(r.datagram, 18) == tenths && int(r.argument) == receiver;
    QCOMPARE(carrying, 1);
    // A receiver outside the radio's two is refused and sends nothing.
    const int sent = s.radio->requests(-1, 0x08).size();
    QVERIFY(!s.device->setRxFreq(2, hz + 1000));
    QTest::qWait(100);
    QCOMPARE(s.radio->requests(-1, 0x08).size(), sent);
}

void tst_kalyx2_plugin::transmitIsAnsweredWithIqAndReleased()
{
    Session s;
    QVERIFY(s.up());
    s.device->receiverEnabled(1, true);
    QVERIFY(s.powerOn());
    QSignalSpy lock(s.device.data(), &DeviceAbstract::trxLock);
    QVERIFY(s.device->setRxFreq(0, 14200000));
    QTest::qWait(200);
    s.radio->clearRequests();

    s.device->setTrxMode(0, 0, true);
    QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 1u; }, 3000));
    // The transmit frequency follows the switch to transmit.
    QVERIFY(QTest::qWaitFor([&s] { return !s.radio->requests(-1, 0x09).isEmpty(); }, 3000));
    // The other transceiver's controls are locked while transmitting.
    QVERIFY(!lock.isEmpty());
    QCOMPARE(lock.last().at(0).toUInt(), 1u);
    QCOMPARE(lock.last().at(1).toBool(), true);

    // Transmitting, the radio asks for IQ; every request gets 200 pairs.
    const quint64 before = s.stream.stats().txFull;
    s.stream.setTransmit(true);
    QVERIFY(QTest::qWaitFor([&] { return s.stream.stats().txFull > before + 100; }, 5000));
    QCOMPARE(s.stream.stats().badLength, quint64(0));
    // The receiver stays where it was while transmitting.
    QVERIFY(s.device->setRxFreq(0, 14250000));

    s.device->setTrxMode(0, 0, false);
    QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 0u; }, 5000));
    s.stream.setTransmit(false);
    QCOMPARE(lock.last().at(1).toBool(), false);
    QTest::qWait(100);
    for (const SimRadio::Request& r : s.radio->requests(-1, 0x08))
        QVERIFY(le32(r.datagram, 18) != 142500000u);
}

void tst_kalyx2_plugin::requestsFromOtherThreadsRunOnTheGuiThread_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("PTT of the host") << QStringLiteral("ptt");
    QTest::newRow("straight key of the CAT plug-in") << QStringLiteral("key");
}

void tst_kalyx2_plugin::requestsFromOtherThreadsRunOnTheGuiThread()
{
    QFETCH(QString, request);
    // The transmit controller's answer tells in which thread it ran. The
    // counters are made before the session: the device still signals while
    // the session tears it down, and the connections below live as long as
    // the device.
    std::atomic<int> calls{0};
    std::atomic<bool> onGui{true};
    QThread* gui = QThread::currentThread();
    Session s;
    QVERIFY(s.up());
    s.device->receiverEnabled(1, true);
    QVERIFY(s.powerOn());
    QVERIFY(s.device->setRxFreq(0, 14200000));
    QTest::qWait(200);

    const auto record = [&] {
        ++calls;
        if (QThread::currentThread() != gui)
            onGui = false;
    };
    QObject::connect(s.device.data(), &DeviceAbstract::trxLock, s.device.data(), record, Qt::DirectConnection);
    QObject::connect(s.device.data(), &DeviceAbstract::sCwKeyProg, s.device.data(), record, Qt::DirectConnection);

    std::thread other([&] {
        if (request == QLatin1String("ptt"))
            s.device->setTrxMode(0, 0, true);
        else
            s.device->setKeyer(0u, 2u, true);
    });
    other.join();
    QVERIFY(QTest::qWaitFor([&] { return calls > 0; }, 3000));
    QVERIFY(onGui);
    if (request == QLatin1String("ptt"))
        QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 1u; }, 3000));

    std::thread release([&] {
        if (request == QLatin1String("ptt"))
            s.device->setTrxMode(0, 0, false);
        else
            s.device->setKeyer(0u, 2u, false);
    });
    release.join();
    QTest::qWait(300);
    QVERIFY(onGui);
}

void tst_kalyx2_plugin::writeIqRecordsTheStream_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("own header chunk") << int(zq::file::IQFile::Own) << QString();
    QTest::newRow("plain wave") << int(zq::file::IQFile::Wave) << QStringLiteral("wv");
    QTest::newRow("HDSDR layout") << int(zq::file::IQFile::Hdsdr) << QStringLiteral("hd");
}

void tst_kalyx2_plugin::writeIqRecordsTheStream()
{
    QFETCH(int, format);
    QFETCH(QString, suffix);
    QTemporaryDir folder;
    Session s;
    QVERIFY(s.up());
    s.bridge.recorder.path = folder.path();
    s.bridge.recorder.format = zq::file::IQFile::Format(format);
    QSignalSpy refused(s.device.data(), &DeviceAbstract::sWriteIQ);

    // Not running: refused, no file.
    s.device->writeIQ(true, 0);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.takeFirst().at(0).toBool(), false);
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());

    QVERIFY(s.powerOn());
    QVERIFY(QTest::qWaitFor([&s] { return s.stream.stats().rxAnswered > 50; }, 5000));
    const QDateTime started = QDateTime::currentDateTime();
    s.device->writeIQ(true, 0);
    // 2000 packets are about nine seconds of the radio's stream: wait well
    // beyond that for a loaded machine.
    QVERIFY(QTest::qWaitFor([&s] { return s.stream.stats().rxAnswered > 2000; }, 40000));
    s.device->writeIQ(false, 0);
    QVERIFY(refused.isEmpty());

    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QRegularExpression name(QStringLiteral("^Tarvos2_Kalyx2_\\d{8}_\\d{2}-\\d{2}-\\d{2}_%1\\.wav$").arg(suffix));
    QVERIFY2(name.match(files.first()).hasMatch(), qPrintable(files.first()));
    QVERIFY(files.first() == hostName(started, suffix + ".wav")
            || files.first() == hostName(started.addSecs(1), suffix + ".wav"));

    const Recording r = readRecording(folder.filePath(files.first()));
    QVERIFY(r.riff);
    QCOMPARE(r.channels, 2);
    QCOMPARE(r.bits, 24);
    QVERIFY2(std::abs(double(r.rate) - 39062.5) <= 1.0, qPrintable(QString::number(r.rate)));
    QVERIFY2(r.iq.size() > 100000, qPrintable(QString::number(r.iq.size())));
    // The radio's tone, 1000 Hz from the centre, is what was recorded.
    const double tone = toneFrequency(r.iq, 39062.5);
    QVERIFY2(std::abs(std::abs(tone) - 1000.0) < 5.0, qPrintable(QString::number(tone) + " " + r.chunks.join(',')));
}

void tst_kalyx2_plugin::writeIqNeverOverwritesAndNeverWritesToTheRoot_data()
{
    QTest::addColumn<bool>("emptyFolder");
    QTest::addColumn<int>("earlier");
    QTest::addColumn<QString>("expectedEnd");
    QTest::newRow("new name") << false << 0 << QStringLiteral("_wv.wav");
    QTest::newRow("existing name gets _1") << false << 1 << QStringLiteral("_wv_1.wav");
    QTest::newRow("two existing names give _2") << false << 2 << QStringLiteral("_wv_2.wav");
    QTest::newRow("empty folder setting: default folder") << true << 0 << QStringLiteral("_wv.wav");
}

void tst_kalyx2_plugin::writeIqNeverOverwritesAndNeverWritesToTheRoot()
{
    QFETCH(bool, emptyFolder);
    QFETCH(int, earlier);
    QFETCH(QString, expectedEnd);
    QTemporaryDir temporary;
    const QString folder = emptyFolder ? Common::settingsPath() + QStringLiteral("/wave") : temporary.path();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    Session s;
    QVERIFY(s.up());
    s.bridge.recorder.path = emptyFolder ? QString() : folder;
    s.bridge.recorder.format = zq::file::IQFile::Wave;
    QVERIFY(s.powerOn());

    // Earlier recordings of this second and the next ones, with their data.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList kept;
    for (int second = 0; second < 3; ++second) {
        const QString base = hostName(now.addSecs(second), QStringLiteral("wv"));
        for (int n = 0; n < earlier; ++n) {
            const QString file = folder + '/' + base + (n ? QStringLiteral("_%1").arg(n) : QString()) + ".wav";
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier recording");
            kept << file;
        }
    }
    const QStringList before = QDir(folder).entryList(QDir::Files);
    s.device->writeIQ(true, 0);
    QTest::qWait(300);
    s.device->writeIQ(false, 0);

    QStringList added = QDir(folder).entryList(QDir::Files);
    for (const QString& f : before)
        added.removeAll(f);
    QCOMPARE(added.size(), 1);
    QVERIFY2(added.first().endsWith(expectedEnd), qPrintable(added.first()));
    for (const QString& file : qAsConst(kept)) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier recording"));
    }
    QVERIFY(QDir::root().entryList({QStringLiteral("Tarvos2_Kalyx2_*")}, QDir::Files).isEmpty());
}

void tst_kalyx2_plugin::deinitIsCleanWhileCallbacksFire()
{
    auto s = std::make_unique<Session>();
    QVERIFY(s->up());
    QVERIFY(s->powerOn());
    QVERIFY(QTest::qWaitFor([&s] { return s->stream.stats().rxAnswered > 100; }, 5000));

    // The host's audio threads and its 1 ms timer keep calling in.
    std::atomic<bool> run{true};
    std::atomic<quint64> audioCalls{0};
    std::atomic<quint64> ticks{0};
    std::vector<std::thread> threads;
    for (AudioRoute* route : s->bridge.routes())
        threads.emplace_back([&run, &audioCalls, route] {
            while (run)
                if (route->pump())
                    ++audioCalls;
        });
    HighResTimer* timer = &s->timer;
    threads.emplace_back([&run, &ticks, timer] {
        while (run) {
            timer->onCallSlots();
            ++ticks;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QVERIFY(QTest::qWaitFor([&] { return audioCalls > 1000 && ticks > 20; }, 5000));

    s->device->stop();
    s->device->close();
    s->device->deinit();
    for (AudioRoute* route : s->bridge.routes())
        QVERIFY(!route->installed());
    // Ticks after deinit reach the keyer poll, which now does nothing.
    const quint64 ticked = ticks;
    QVERIFY(QTest::qWaitFor([&] { return ticks > ticked + 20; }, 5000));
    delete s->device.data();
    QTest::qWait(50);
    run = false;
    for (std::thread& t : threads)
        t.join();
    s.reset();
}

NETTEST_MAIN(tst_kalyx2_plugin)
#include "tst_kalyx2_plugin.moc"
