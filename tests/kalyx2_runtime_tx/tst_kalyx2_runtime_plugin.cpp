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
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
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

// What the radio captured of the transmit replies, as soxi and sox see it.
namespace txcapture {

// The output of a command-line tool; empty when it did not run cleanly.
QByteArray tool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The transmit IQ of a capture file: soxi must report 39062 Hz, two
// channels and 24 bits; sox decodes it to doubles. Empty with `why` set
// when the file is not what the radio writes.
std::vector<std::pair<double, double>> read(const QString& path, QString* why)
{
    const auto info = [&path](const char* option) {
        return tool(QStringLiteral("soxi"), {QString::fromLatin1(option), path}).trimmed();
    };
    if (info("-r") != "39062" || info("-c") != "2" || info("-b") != "24") {
        *why = QStringLiteral("soxi: rate %1, channels %2, bits %3")
                   .arg(QString::fromLatin1(info("-r")), QString::fromLatin1(info("-c")),
                        QString::fromLatin1(info("-b")));
        return {};
    }
    const qint64 frames = info("-s").toLongLong();
    const QByteArray raw =
        tool(QStringLiteral("sox"), {path, QStringLiteral("-t"), QStringLiteral("f64"), QStringLiteral("-")});
    if (frames <= 0 || qint64(raw.size()) != frames * 16) {
        *why = QStringLiteral("sox decoded %1 bytes of %2 frames").arg(raw.size()).arg(frames);
        return {};
    }
    const auto* v = reinterpret_cast<const double*>(raw.constData());
    std::vector<std::pair<double, double>> iq(static_cast<size_t>(frames));
    for (size_t n = 0; n < iq.size(); ++n)
        iq[n] = {v[2 * n], v[2 * n + 1]};
    return iq;
}

std::vector<std::pair<double, double>> slice(const std::vector<std::pair<double, double>>& x, size_t from,
                                             size_t count)
{
    from = std::min(from, x.size());
    count = std::min(count, x.size() - from);
    return std::vector<std::pair<double, double>>(x.begin() + std::ptrdiff_t(from),
                                                  x.begin() + std::ptrdiff_t(from + count));
}

double magnitude(const std::pair<double, double>& v) { return std::hypot(v.first, v.second); }

double medianMagnitude(const std::vector<std::pair<double, double>>& x)
{
    std::vector<double> m;
    m.reserve(x.size());
    for (const auto& v : x)
        m.push_back(magnitude(v));
    if (m.empty())
        return 0.0;
    std::nth_element(m.begin(), m.begin() + std::ptrdiff_t(m.size() / 2), m.end());
    return m[m.size() / 2];
}

// Least-squares fit of x[from, from + count) by complex tones of the given
// frequencies (Hz at 39062.5 Hz), returned as one coefficient per tone for
// exp(j 2 pi f n / rate) with n the absolute sample index.
std::vector<std::complex<double>> fitTones(const std::vector<std::pair<double, double>>& x, size_t from,
                                           size_t count, const std::vector<double>& hz)
{
    const size_t k = hz.size();
    // Normal equations G c = b, G[a][b] = sum conj(e_a) e_b.
    std::vector<std::complex<double>> g(k * k), b(k);
    for (size_t n = from; n < from + count && n < x.size(); ++n) {
        std::vector<std::complex<double>> e(k);
        for (size_t a = 0; a < k; ++a)
            e[a] = std::polar(1.0, 2.0 * M_PI * hz[a] * double(n) / rate);
        const std::complex<double> v(x[n].first, x[n].second);
        for (size_t a = 0; a < k; ++a) {
            b[a] += std::conj(e[a]) * v;
            for (size_t c = 0; c < k; ++c)
                g[a * k + c] += std::conj(e[a]) * e[c];
        }
    }
    // Gaussian elimination; the tones are far apart, so G is well conditioned.
    for (size_t col = 0; col < k; ++col) {
        for (size_t row = col + 1; row < k; ++row) {
            const std::complex<double> f = g[row * k + col] / g[col * k + col];
            for (size_t c = col; c < k; ++c)
                g[row * k + c] -= f * g[col * k + c];
            b[row] -= f * b[col];
        }
    }
    std::vector<std::complex<double>> c(k);
    for (size_t row = k; row-- > 0;) {
        std::complex<double> sum = b[row];
        for (size_t col = row + 1; col < k; ++col)
            sum -= g[row * k + col] * c[col];
        c[row] = sum / g[row * k + row];
    }
    return c;
}

std::complex<double> toneValue(const std::vector<std::complex<double>>& c, const std::vector<double>& hz, size_t n)
{
    std::complex<double> v;
    for (size_t a = 0; a < c.size(); ++a)
        v += c[a] * std::polar(1.0, 2.0 * M_PI * hz[a] * double(n) / rate);
    return v;
}

// The peak of a voice message file's samples (real parts, after the
// 72-byte header).
double messagePeak(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 72)
        return 0.0;
    const QByteArray data = f.readAll().mid(72);
    const auto* v = reinterpret_cast<const double*>(data.constData());
    double peak = 0.0;
    for (int i = 0; i + 1 < data.size() / 8; i += 2)
        peak = std::max(peak, std::fabs(v[i]));
    return peak;
}

} // namespace txcapture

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
        // A request the radio's stream had under way as it switched may
        // still leave; after that, none.
        quint64 sent = s.stream.stats().txSent;
        for (QTest::qWait(20); s.stream.stats().txSent != sent; QTest::qWait(20))
            sent = s.stream.stats().txSent;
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


    // The two-tone generator of the options page through a GUI transmission:
    // 1000 and 1200 Hz above the carrier in USB, mirrored below it in LSB,
    // equal, with nothing on the other side and the third-order products
    // (800 and 1400 Hz) 80 dB down, in the radio's capture of the replies.
    void twoToneAtTheRadio_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("side");
        QTest::newRow("USB") << usb << 1.0;
        QTest::newRow("LSB") << lsb << -1.0;
    }
    void twoToneAtTheRadio()
    {
        QFETCH(int, mode);
        QFETCH(double, side);
        Session s;
        QVERIFY(s.up());
        const QString path = m_captures.filePath(QStringLiteral("two-tone-%1.wav").arg(mode));
        QVERIFY(s.stream.startCapture(QString(), path));
        QCOMPARE(s.powerOn(), QString());
        QVERIFY(s.device->setRxFreq(0, 14200000));
        s.device->setDspMode(0, 0, uint(mode));
        QVERIFY(setTwoTone(s, 1000, 1200));
        QTest::qWait(200);

        s.device->setTrxMode(0, 0, true);
        QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 1u; }, 5000));
        QVERIFY(QTest::qWaitFor([&s] { return s.captured.size(true) >= 40000; }, 60000));
        const size_t released = s.captured.size(true);
        s.device->setTrxMode(0, 0, false);
        QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 0u; }, 5000));
        s.stream.stopCapture();
        QString why;
        const auto iq = txcapture::read(path, &why);
        QVERIFY2(iq.size() >= released, qPrintable(why + QStringLiteral(" %1 frames").arg(iq.size())));

        // The newest 16384 samples before the release.
        const auto x = txcapture::slice(iq, released - 16384, 16384);
        const double f1 = powerAt(x, side * 1000.0), f2 = powerAt(x, side * 1200.0);
        qInfo("two-tone: %.2f and %.2f dBFS", dB(f1), dB(f2));
        QVERIFY2(dB(f1) > -10.0, qPrintable(QString::number(dB(f1))));
        QVERIFY2(std::fabs(dB(f1 / f2)) < 0.5, qPrintable(QString::number(dB(f1 / f2))));
        for (double hz : {1000.0, 1200.0}) {
            const double mirror = dB(powerAt(x, -side * hz) / f1);
            QVERIFY2(mirror <= -80.0, qPrintable(QStringLiteral("%1 Hz mirrored: %2").arg(-side * hz).arg(mirror)));
        }
        for (double hz : {800.0, 1400.0}) {
            const double product = dB(powerAt(x, side * hz) / f1);
            QVERIFY2(product <= -80.0, qPrintable(QStringLiteral("%1 Hz: %2 dBc").arg(side * hz).arg(product)));
        }
        const SimStream::Stats stats = s.stream.stats();
        QCOMPARE(stats.badLength + stats.badHeader + stats.txHeaderOnly, quint64(0));
    }

    // A receive-to-transmit delay of 10 ms on the options page: the radio's
    // capture of the transmission opens with 391 zero samples; from there
    // the two-tone fades in (gain 0, 0.02, 0.0396 ... up to 0.9999) onto the
    // very tones that follow.
    void delayAtTheRadio()
    {
        Session s;
        QVERIFY(s.up());
        const QString path = m_captures.filePath(QStringLiteral("delay.wav"));
        QVERIFY(s.stream.startCapture(QString(), path));
        QCOMPARE(s.powerOn(), QString());
        QVERIFY(s.device->setRxFreq(0, 14200000));
        s.device->setDspMode(0, 0, uint(usb));
        QVERIFY(setTwoTone(s, 1000, 1200));
        auto* delay = s.page.findChild<QSpinBox*>(QStringLiteral("sbTxTimeDelayRxToTx"));
        QVERIFY(delay);
        delay->setValue(10);
        QCOMPARE(delay->value(), 10);
        QTest::qWait(200);

        s.device->setTrxMode(0, 0, true);
        QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 1u; }, 5000));
        QVERIFY(QTest::qWaitFor([&s] { return s.captured.size(true) >= 20000; }, 60000));
        s.device->setTrxMode(0, 0, false);
        QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 0u; }, 5000));
        s.stream.stopCapture();
        const SimStream::Stats stats = s.stream.stats();
        // Every request was answered with samples, so the capture starts at
        // the transmission's first sample.
        QCOMPARE(stats.badLength + stats.badHeader + stats.txHeaderOnly, quint64(0));
        QString why;
        const auto iq = txcapture::read(path, &why);
        QVERIFY2(iq.size() >= 20000, qPrintable(why + QStringLiteral(" %1 frames").arg(iq.size())));

        for (size_t n = 0; n < 391; ++n)
            QVERIFY2(iq[n].first == 0.0 && iq[n].second == 0.0, qPrintable(QStringLiteral("sample %1").arg(n)));
        const std::vector<double> hz{1000.0, 1200.0};
        const auto c = txcapture::fitTones(iq, 4000, 12000, hz);
        QVERIFY2(std::abs(c[0]) > 0.4 && std::abs(c[1]) > 0.4,
                 qPrintable(QStringLiteral("%1 %2").arg(std::abs(c[0])).arg(std::abs(c[1]))));
        double fade = 0.0, worst = 0.0;
        size_t worstAt = 0;
        for (size_t n = 391; n < 16000; ++n) {
            const double g = fade < 0.9999 ? fade : 1.0;
            const double error = std::abs(std::complex<double>(iq[n].first, iq[n].second) - g * txcapture::toneValue(c, hz, n));
            if (error > worst) {
                worst = error;
                worstAt = n;
            }
            if (fade < 0.9999)
                fade = 0.98 * fade + 0.02;
        }
        qInfo("delay: largest departure from the faded tones %.2g at sample %zu", worst, worstAt);
        // 24-bit samples are exact to 1.2e-7.
        QVERIFY2(worst <= 1e-5, qPrintable(QStringLiteral("%1 at %2").arg(worst).arg(worstAt)));
    }

    // The end of a transmission as the radio sees it: from the radio's
    // microphone the output falls 80 dB within 10 ms of the release; from
    // the virtual cable (keyed by the COM PTT) it goes on unchanged until the
    // radio is switched back after the transmit-to-receive delay.
    void releaseAtTheRadio_data()
    {
        QTest::addColumn<bool>("cable");
        QTest::newRow("microphone") << false;
        QTest::newRow("cable") << true;
    }
    void releaseAtTheRadio()
    {
        QFETCH(bool, cable);
        Session s;
        QVERIFY(s.up());
        const QString path = m_captures.filePath(QStringLiteral("release-%1.wav").arg(cable ? "cable" : "mic"));
        QVERIFY(s.stream.startCapture(QString(), path));
        QCOMPARE(s.powerOn(), QString());
        QVERIFY(s.device->setRxFreq(0, 14200000));
        s.device->setDspMode(0, 0, uint(usb));
        auto* hold = s.page.findChild<QSpinBox*>(QStringLiteral("sbTxTimeDelayTxToRx"));
        QVERIFY(hold);
        hold->setValue(300);
        QCOMPARE(hold->value(), 300);

        // The cable's sound system: a 1 kHz tone at 0.05, 512 frames at
        // 48000 Hz at the card's pace.
        std::atomic<bool> run{true};
        std::thread card;
        if (cable) {
            QVERIFY(!s.bridge.vacs.list.empty());
            s.bridge.vacs.list[0]->open();
            QVERIFY(QTest::qWaitFor([&s] { return s.bridge.vacs.list[0]->route.installed(); }, 10000));
            card = std::thread([&] {
                std::vector<float> in(1024);
                double phase = 0.0;
                auto next = std::chrono::steady_clock::now();
                while (run) {
                    for (size_t i = 0; i < 512; ++i) {
                        in[2 * i] = in[2 * i + 1] = float(0.05 * std::cos(phase));
                        phase = std::fmod(phase + 2.0 * M_PI * 1000.0 / 48000.0, 2.0 * M_PI);
                    }
                    s.bridge.vacs.list[0]->route.pump(in);
                    next += std::chrono::microseconds(10667);
                    std::this_thread::sleep_until(next);
                }
            });
        }
        const auto stopCard = [&] {
            run = false;
            if (card.joinable())
                card.join();
        };
        QTest::qWait(200);

        const uint source = cable ? 2u : 0u; // COM PTT keys the cable, the GUI the microphone
        s.device->setTrxMode(0, source, true);
        const bool keyed = QTest::qWaitFor([&s] { return s.transmitFlag() == 1u; }, 5000);
        const bool filled = keyed && QTest::qWaitFor([&s] { return s.captured.size(true) >= 80000; }, 60000);
        const size_t before = s.captured.size(true);
        s.device->setTrxMode(0, source, false);
        const size_t after = s.captured.size(true);
        const bool back = filled && QTest::qWaitFor([&s] { return s.transmitFlag() == 0u; }, 10000);
        stopCard();
        s.stream.stopCapture();
        QVERIFY(keyed);
        QVERIFY(filled);
        QVERIFY(back);
        QString why;
        const auto iq = txcapture::read(path, &why);
        QVERIFY2(iq.size() >= after, qPrintable(why + QStringLiteral(" %1 frames").arg(iq.size())));
        // Blocks on their way when the release was made count as before it.
        const size_t released = after + 400;
        QVERIFY2(iq.size() >= released + 391 + 4096,
                 qPrintable(QStringLiteral("%1 samples after the release").arg(qint64(iq.size()) - qint64(after))));

        // The tone's steady level just before the release.
        const double level = txcapture::medianMagnitude(txcapture::slice(iq, before - 8192 - 400, 8192));
        QVERIFY2(level > 0.01, qPrintable(QString::number(level)));
        if (cable) {
            // The tone ends where the program stops transmitting; the radio
            // may ask on for a moment after "transmit off" (longer on a busy
            // machine), and those requests are answered with silence. The
            // tone must go on through the 300-ms delay, unchanged to its end.
            size_t end = iq.size();
            while (end > released && txcapture::magnitude(iq[end - 1]) < 0.5 * level)
                --end;
            // (The delay is timed by the program's clock, the samples by the
            // radio's requests, which a busy machine may hold back a little.)
            const auto delay = size_t(0.3 * rate);
            QVERIFY2(end >= after + delay * 8 / 10,
                     qPrintable(QStringLiteral("the tone ended %1 samples after the release").arg(qint64(end) - qint64(after))));
            const double tail = txcapture::medianMagnitude(txcapture::slice(iq, end - 4096, 4096));
            qInfo("cable: %.4f before the release, %.4f at the end, %zu silent samples after it", level, tail,
                  iq.size() - end);
            QVERIFY2(std::fabs(20.0 * std::log10(tail / level)) <= 1.0, qPrintable(QString::number(tail / level)));
            return;
        }
        // Where the output starts to fall, and 10 ms (391 samples) on.
        size_t onset = before - 400;
        while (onset < iq.size() && txcapture::magnitude(iq[onset]) >= 0.9 * level)
            ++onset;
        QVERIFY2(onset <= released, qPrintable(QStringLiteral("falls at %1, released at %2 .. %3")
                                                   .arg(onset).arg(before).arg(after)));
        double rest = 0.0;
        for (size_t n = onset + 391; n < iq.size(); ++n)
            rest = std::max(rest, txcapture::magnitude(iq[n]));
        const double down = 20.0 * std::log10(rest / level + 1e-30);
        qInfo("microphone: %.1f dB 10 ms after the release (%zu samples kept on)", down, iq.size() - onset);
        QVERIFY2(down <= -80.0, qPrintable(QString::number(down)));
    }

    // A voice message recorded from the radio's +1 kHz tone in USB (the
    // receiver's AGC off, so that the level follows the radio) and played
    // through a transmission reaches the radio at +1 kHz, nothing at -1 kHz;
    // a message recorded 20 dB weaker is sent as loud, as playback
    // normalises a message to its peak.
    void voiceAtTheRadio()
    {
        Session s;
        QVERIFY(s.up());
        SimStream::Config c = s.stream.config();
        c.micToneLevel = 0.0; // the radio's microphone silent: only the message is sent
        c.toneLevel = 0.02;
        s.stream.setConfig(c);
        QCOMPARE(s.powerOn(), QString());
        QVERIFY(s.device->setRxFreq(0, 14200000));
        s.device->setDspMode(0, 0, uint(usb));
        s.device->setBandFilterIf(0, 0, 60.0, 2700.0);
        s.device->setAgcMode(0, 0, 0);
        const QString file = Common::settingsPath() + QStringLiteral("/voice/tranceiver0.wav");

        std::vector<double> levels, peaks;
        for (double toneLevel : {0.02, 0.002}) {
            c.toneLevel = toneLevel;
            s.stream.setConfig(c);
            // Past the filter's and the level's settling, one second recorded.
            const size_t from = s.captured.size(false) + 39062;
            QVERIFY(QTest::qWaitFor([&] { return s.captured.size(false) >= from; }, 60000));
            s.device->setVoiceRec(0, true);
            const size_t recorded = s.captured.size(false) + 39200;
            QVERIFY(QTest::qWaitFor([&] { return s.captured.size(false) >= recorded; }, 60000));
            s.device->setVoiceRec(0, false);
            QVERIFY(QFileInfo::exists(file));
            peaks.push_back(txcapture::messagePeak(file));

            const QString path = m_captures.filePath(QStringLiteral("voice-%1.wav").arg(levels.size()));
            QVERIFY(s.stream.startCapture(QString(), path));
            s.device->setVoicePlay(0, true);
            s.device->setTrxMode(0, 0, true);
            QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 1u; }, 5000));
            const size_t sent = s.captured.size(true) + 32768;
            QVERIFY(QTest::qWaitFor([&] { return s.captured.size(true) >= sent; }, 60000));
            s.device->setTrxMode(0, 0, false);
            s.device->setVoicePlay(0, false);
            QVERIFY(QTest::qWaitFor([&s] { return s.transmitFlag() == 0u; }, 5000));
            s.stream.stopCapture();
            QString why;
            const auto iq = txcapture::read(path, &why);
            QVERIFY2(iq.size() >= 32768, qPrintable(why + QStringLiteral(" %1 frames").arg(iq.size())));
            // Past the fade-in, inside the one-second message.
            const auto x = txcapture::slice(iq, 12000, 16384);
            const double wanted = powerAt(x, 1000.0);
            const double image = dB(powerAt(x, -1000.0) / wanted);
            const double carrier = dB(powerAt(x, 0.0) / wanted);
            qInfo("message peak %.2g: +1 kHz at %.1f dBFS, image %.1f dBc, carrier %.1f dBc", peaks.back(),
                  dB(wanted), image, carrier);
            QVERIFY2(dB(wanted) > -30.0, qPrintable(QString::number(dB(wanted))));
            QVERIFY2(image <= -60.0, qPrintable(QString::number(image)));
            QVERIFY2(carrier <= -60.0, qPrintable(QString::number(carrier)));
            levels.push_back(dB(wanted));
        }
        // The two messages differ by the radio's 20 dB; what is sent does not.
        const double recordedApart = 20.0 * std::log10(peaks[0] / peaks[1]);
        QVERIFY2(std::fabs(recordedApart - 20.0) <= 3.0, qPrintable(QString::number(recordedApart)));
        QVERIFY2(std::fabs(levels[0] - levels[1]) <= 1.0, qPrintable(QString::number(levels[0] - levels[1])));
    }

private:
    std::unique_ptr<ModalWatch> m_modal;
    QTemporaryDir m_captures; // the radio's capture files

    // The options page's two-tone generator on with two tones, Hz.
    static bool setTwoTone(Session& s, int hz1, int hz2)
    {
        auto* on = s.page.findChild<QCheckBox*>(QStringLiteral("chbToneEnable"));
        auto* second = s.page.findChild<QCheckBox*>(QStringLiteral("chbTone2Enable"));
        auto* f1 = s.page.findChild<QSpinBox*>(QStringLiteral("sbTone1Freq"));
        auto* f2 = s.page.findChild<QSpinBox*>(QStringLiteral("sbTone2Freq"));
        if (!on || !second || !f1 || !f2)
            return false;
        f1->setValue(hz1);
        f2->setValue(hz2);
        second->setChecked(true);
        on->setChecked(true);
        return on->isChecked() && second->isChecked() && f1->value() == hz1 && f2->value() == hz2;
    }
};

NETTEST_MAIN(tst_kalyx2_runtime_plugin)
#include "tst_kalyx2_runtime_plugin.moc"
