// The transmit and receive run-time paths through the built plug-in file
// against the simulated radio on loopback, measured in what the radio gets
// back: the transmit IQ of its transmit requests, the audio of its receive
// replies and the transmit commands it is sent.
#include "NetTestTools.h"
#include "PluginRig.h"
#include "TestSensors.h"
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
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr quint16 commandPort = 50001;
constexpr double rate = 39062.5;
constexpr int usb = 4;
constexpr int lsb = 3;

using namespace pluginrig;

quint32 le32(const QByteArray& data, int at)
{
    return data.size() >= at + 4 ? qFromLittleEndian<quint32>(data.constData() + at) : 0xFFFFFFFFu;
}


// What came back to the radio: the IQ of the transmit replies and the
// audio of the receive replies, in arrival order.
struct Captured
{
    std::mutex mutex;
    std::vector<std::pair<double, double>> tx, rx;

    static double s24(const QByteArray& d, int at)
    {
        qint32 v = quint8(d[at]) | (quint8(d[at + 1]) << 8) | (quint8(d[at + 2]) << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        return v / 8388608.0;
    }
    bool take(const QByteArray& reply)
    {
        if (reply.size() != 1210)
            return true;
        const bool transmit = quint8(reply[2]) == 0xFD;
        std::lock_guard<std::mutex> lock(mutex);
        auto& into = transmit ? tx : rx;
        for (int i = 0; i < 200; ++i)
            into.emplace_back(s24(reply, 10 + 6 * i), s24(reply, 13 + 6 * i));
        return true;
    }
    size_t size(bool transmit)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return (transmit ? tx : rx).size();
    }
    std::vector<std::pair<double, double>> last(bool transmit, size_t n)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto& from = transmit ? tx : rx;
        n = std::min(n, from.size());
        return std::vector<std::pair<double, double>>(from.end() - std::ptrdiff_t(n), from.end());
    }
};

// Power at `hz` of IQ (or of the real part alone, `realOnly`) relative to a
// unit complex tone, through a four-term Blackman-Harris window.
double powerAt(const std::vector<std::pair<double, double>>& x, double hz, bool realOnly = false)
{
    const size_t n = x.size();
    double re = 0.0, im = 0.0, sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * double(i) / double(n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
        const double p = -2.0 * M_PI * hz * double(i) / rate;
        const double c = std::cos(p), s = std::sin(p);
        const double xr = x[i].first, xi = realOnly ? 0.0 : x[i].second;
        re += w * (xr * c - xi * s);
        im += w * (xr * s + xi * c);
        sum += w;
    }
    return (re * re + im * im) / (sum * sum);
}

double dB(double power) { return 10.0 * std::log10(power + 1e-30); }

// The tone's power in the median of 2048-sample pieces, so that a block the
// loaded machine dropped (a jump in phase) does not count.
double medianPowerAt(const std::vector<std::pair<double, double>>& x, double hz, bool realOnly)
{
    std::vector<double> pieces;
    for (size_t at = 0; at + 2048 <= x.size(); at += 2048)
        pieces.push_back(powerAt(std::vector<std::pair<double, double>>(x.begin() + std::ptrdiff_t(at),
                                                                         x.begin() + std::ptrdiff_t(at + 2048)),
                                 hz, realOnly));
    if (pieces.empty())
        return 0.0;
    std::nth_element(pieces.begin(), pieces.begin() + std::ptrdiff_t(pieces.size() / 2), pieces.end());
    return pieces[pieces.size() / 2];
}

// The radio as a host of its own (10.77.2.2 behind a private link) with its
// stream side, switched to transmit requests by its transmit command, and
// the plug-in pointed at it after the host's calls in the host's order.
struct Session
{
    TestBridge bridge;
    TestSensors sensors;
    HighResTimer timer;
    Manager manager;
    QWidget page;
    QHBoxLayout* layout = new QHBoxLayout(&page);
    SimRadioNode radio{2, config()};
    SimStream stream{streamConfig(radio)};
    QPluginLoader loader{QStringLiteral(KALYX2_PLUGIN)};
    QPointer<DeviceAbstract> device;
    Captured captured;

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
        c.toneOffsetHz = 1000.0;
        c.toneLevel = 0.002;
        c.noiseLevel = 0.000001;
        c.micToneHz = 1000.0;
        c.micToneLevel = 0.1; // -20 dBFS
        return c;
    }

    Session()
    {
        manager.m_sensors = &sensors;
        manager.m_highResTimer = &timer;
        QObject::connect(radio.operator->(), &SimRadio::streamCommand, &stream, &SimStream::onRadioStream,
                         Qt::DirectConnection);
        QObject::connect(radio.operator->(), &SimRadio::transmitCommand, &stream, &SimStream::setTransmit,
                         Qt::DirectConnection);
        stream.setContentCheck([this](const QByteArray&, const QByteArray& reply) { return captured.take(reply); });
        device = qobject_cast<DeviceAbstract*>(loader.instance());
        if (!device)
            return;
        device->init(bridge, layout, false, false);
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
        stream.setContentCheck(nullptr);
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
        bool bound = false;
        QMetaObject::invokeMethod(
            radio.operator->(), [this, &bound] { bound = stream.bind(); }, Qt::BlockingQueuedConnection);
        return bound;
    }
    // Empty when the radio was started; otherwise the step that failed.
    QString powerOn()
    {
        const QString failed = powerOnDevice(device);
        if (!failed.isEmpty())
            return failed;
        if (!QTest::qWaitFor([this] { return radio->started(); }, 30000))
            return QStringLiteral("start command");
        if (!QTest::qWaitFor([this] { return radio->requests(-1, 0x08).size() >= 2; }, 30000))
            return QStringLiteral("frequencies");
        return QString();
    }
    // The flag of the radio's last transmit command, or none yet.
    std::optional<quint32> transmitFlag() const
    {
        const QByteArray payload = radio->lastPayload(0x06);
        if (payload.size() < 4)
            return std::nullopt;
        return le32(payload, 0);
    }
};

} // namespace

class tst_kalyx2_runtime_plugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
        QCoreApplication::setApplicationName(QStringLiteral("Tarvos2"));
        QDir().mkpath(Common::settingsPath() + QStringLiteral("/voice"));
        m_modal = std::make_unique<ModalWatch>();
    }

    // The radio's microphone tone, 1 kHz at -20 dBFS in the transmit
    // requests, comes back as transmit IQ on the side of the mode; image and
    // carrier 60 dB below it. The radio asks for IQ only after the plug-in's
    // transmit command, and stops when it is released.
    void ssbFromTheRadioMicrophone_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("side");
        QTest::newRow("USB") << usb << 1.0;
        QTest::newRow("LSB") << lsb << -1.0;
    }
    void ssbFromTheRadioMicrophone()
    {
        QFETCH(int, mode);
        QFETCH(double, side);
        Session s;
        QVERIFY(s.up());
        QCOMPARE(s.powerOn(), QString());
        QVERIFY(s.device->setRxFreq(0, 14200000));
        s.device->setDspMode(0, 0, uint(mode));
        QTest::qWait(200);
        QCOMPARE(s.stream.stats().txSent, quint64(0));

        s.device->setTrxMode(0, 0, true);
        QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 1u; }, 5000));
        // One second of transmit replies, and a little more to settle.
        QVERIFY(QTest::qWaitFor([&s] { return s.captured.size(true) >= 60000; }, 60000));
        const auto iq = s.captured.last(true, 16384);
        const double wanted = powerAt(iq, side * 1000.0);
        QVERIFY2(dB(wanted) > -40.0, qPrintable(QString::number(dB(wanted))));
        const double image = dB(powerAt(iq, -side * 1000.0) / wanted);
        const double carrier = dB(powerAt(iq, 0.0) / wanted);
        qInfo("transmit tone %.1f dBFS, image %.1f dBc, carrier %.1f dBc", dB(wanted), image, carrier);
        QVERIFY2(image <= -60.0, qPrintable(QString::number(image)));
        QVERIFY2(carrier <= -60.0, qPrintable(QString::number(carrier)));
        const SimStream::Stats stats = s.stream.stats();
        QCOMPARE(stats.badLength + stats.badHeader, quint64(0));
        qInfo("transmit replies: %llu with IQ, %llu header only", static_cast<unsigned long long>(stats.txFull),
              static_cast<unsigned long long>(stats.txHeaderOnly));

        s.device->setTrxMode(0, 0, false);
        QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 0u; }, 5000));
        const quint64 sent = s.stream.stats().txSent;
        QTest::qWait(300);
        QCOMPARE(s.stream.stats().txSent, sent);
    }

    // Tune through the host: the radio gets a carrier of magnitude 1 at
    // -700 Hz, nothing at +700 Hz; in CW (keyed by the radio itself) the
    // transmit replies are all zero.
    void tuneAndCwAtTheRadio_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("tune");
        QTest::newRow("tune in USB") << usb << true;
        QTest::newRow("CW") << 5 << false;
    }
    void tuneAndCwAtTheRadio()
    {
        QFETCH(int, mode);
        QFETCH(bool, tune);
        Session s;
        QVERIFY(s.up());
        QCOMPARE(s.powerOn(), QString());
        QVERIFY(s.device->setRxFreq(0, 14200000));
        s.device->setDspMode(0, 0, uint(mode));
        QTest::qWait(200);
        if (tune)
            s.device->setTonMode(0, 0, true);
        else
            s.device->setTrxMode(0, 0, true);
        QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 1u; }, 10000));
        QVERIFY(QTest::qWaitFor([&s] { return s.captured.size(true) >= 40000; }, 60000));
        const auto iq = s.captured.last(true, 16384);
        if (tune) {
            double low = 2.0, high = 0.0;
            for (const auto& v : iq) {
                const double m = std::hypot(v.first, v.second);
                low = std::min(low, m);
                high = std::max(high, m);
            }
            const double wanted = powerAt(iq, -700.0);
            const double image = dB(powerAt(iq, 700.0) / wanted);
            qInfo("tune: magnitude %.4f .. %.4f, -700 Hz at %.2f dB, image %.1f dBc", low, high, dB(wanted), image);
            QVERIFY2(low >= 0.99 && high <= 1.01, qPrintable(QString::number(low) + " " + QString::number(high)));
            QVERIFY2(image <= -80.0, qPrintable(QString::number(image)));
        } else {
            double peak = 0.0;
            for (const auto& v : iq)
                peak = std::max({peak, std::fabs(v.first), std::fabs(v.second)});
            QCOMPARE(peak, 0.0);
        }
        if (tune)
            s.device->setTonMode(0, 0, false);
        else
            s.device->setTrxMode(0, 0, false);
        QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 0u; }, 10000));
    }

    // The PC microphone with VOX on: a -20 dBFS tone into the sound-card
    // route keys the radio after the 0.5 s grace; silence releases it after
    // the hang time.
    void voxKeysOnATone()
    {
        Session s;
        QVERIFY(s.up());
        QCOMPARE(s.powerOn(), QString());
        QVERIFY(s.device->setRxFreq(0, 14200000));
        s.device->setDspMode(0, 0, uint(usb));
        s.device->setMicId(0, 2);
        s.device->setVoxEnable(0, true);
        QTest::qWait(200);
        s.radio->clearRequests();

        std::atomic<bool> tone{false};
        std::atomic<bool> run{true};
        std::thread card([&] {
            std::vector<float> in(1024, 0.0f);
            double phase = 0.0;
            while (run) {
                for (size_t i = 0; i < 512; ++i) {
                    const float v = tone ? float(0.1 * std::cos(phase)) : 0.0f;
                    in[2 * i] = in[2 * i + 1] = v;
                    phase = std::fmod(phase + 2.0 * M_PI * 1000.0 / 48000.0, 2.0 * M_PI);
                }
                s.bridge.sound.route.pump(in);
                // The card's pace: 512 frames at 48000 Hz.
                std::this_thread::sleep_for(std::chrono::microseconds(10667));
            }
        });
        // Silence never keys, not even past the grace.
        QTest::qWait(1500);
        int keyedOnSilence = 0;
        for (const SimRadio::Request& r : s.radio->requests(-1, 0x06))
            keyedOnSilence += le32(r.datagram, 18) == 1u;
        QCOMPARE(keyedOnSilence, 0);

        QElapsedTimer keyed;
        keyed.start();
        tone = true;
        const bool on = QTest::qWaitFor([&s] { return s.transmitFlag() == 1u; }, 10000);
        const qint64 keyMs = keyed.elapsed();
        tone = false;
        QElapsedTimer released;
        released.start();
        const bool off = on && QTest::qWaitFor([&s] { return s.transmitFlag() == 0u; }, 10000);
        const qint64 releaseMs = released.elapsed();
        run = false;
        card.join();
        qInfo("VOX keyed after %lld ms of tone, released after %lld ms of silence", keyMs, releaseMs);
        QVERIFY(on);
        QVERIFY(off);
    }

    // Receive, AGC off: the radio's +1 kHz tone is in the audio it gets back
    // in USB, at least 60 dB weaker in LSB, and back within 1 dB in USB.
    // The AGC is off at a gain of 40 dB, as the host's AGC gain control sets
    // it: the receiver's own gain while off is 120 dB, which drives the
    // -54 dBFS tone far beyond full scale and lifts the radio's noise to
    // about -35 dB in every bin, so that nothing could be 60 dB down.
    void usbToLsbDropsTheTone()
    {
        Session s;
        QVERIFY(s.up());
        QCOMPARE(s.powerOn(), QString());
        QVERIFY(s.device->setRxFreq(0, 14200000));
        s.device->setAgcMode(0, 0, 0);
        s.device->setAgcGain(0, 0, 40);
        std::vector<double> levels;
        double peak = 0.0;
        for (int mode : {usb, lsb, usb}) {
            // As the host does: the mode, then the filter of that mode.
            s.device->setDspMode(0, 0, uint(mode));
            if (mode == usb)
                s.device->setBandFilterIf(0, 0, 60.0, 2700.0);
            else
                s.device->setBandFilterIf(0, 0, -2700.0, -60.0);
            s.device->setAgcMode(0, 0, 0);
            // Past the filter's settling: the newest 16384 samples of what
            // came after the switch.
            const size_t from = s.captured.size(false) + 78125;
            QVERIFY(QTest::qWaitFor([&] { return s.captured.size(false) >= from + 16384; }, 60000));
            const auto audio = s.captured.last(false, 16384);
            levels.push_back(dB(medianPowerAt(audio, 1000.0, true)));
            if (mode == usb)
                for (const auto& v : audio)
                    peak = std::max(peak, std::fabs(v.first));
        }
        qInfo("audio tone: USB %.1f dB, LSB %.1f dB, USB again %.1f dB; USB peak %.3f", levels[0], levels[1],
              levels[2], peak);
        QVERIFY2(levels[0] > -100.0, qPrintable(QString::number(levels[0])));
        // The heard tone stays below full scale: the levels compare linearly.
        QVERIFY2(peak < 0.9, qPrintable(QString::number(peak)));
        QVERIFY2(levels[0] - levels[1] >= 60.0, qPrintable(QString::number(levels[0] - levels[1])));
        QVERIFY2(std::fabs(levels[2] - levels[0]) <= 1.0, qPrintable(QString::number(levels[2] - levels[0])));
    }

private:
    std::unique_ptr<ModalWatch> m_modal;
};

NETTEST_MAIN(tst_kalyx2_runtime_plugin)
#include "tst_kalyx2_runtime_plugin.moc"
