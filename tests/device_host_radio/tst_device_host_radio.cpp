// The device host as the main window has it: the built device plug-in
// loaded from "device/" of the application folder, the host's bus joined
// back to back with a window-side bus, the state hub from its loader, and
// the simulated radio with its stream as a host of its own. The plug-in
// binds its command and stream ports on every local address without
// sharing them, so the radio cannot sit on this side's loopback: it runs in
// a network namespace of its own behind a private link, both inside the
// namespace the test process made for itself (NETTEST_MAIN).
// Everything the test asks for goes over the window-side bus; every wait is
// for a condition with a time-out while the GUI thread's event loop runs.
#include "AppIdentity.h"
#include "Bridge.h"
#include "CtcssControl.h"
#include "DeviceAbstract.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "HighResTimer.h"
#include "HostOnRadio.h"
#include "NetTestTools.h"
#include "IQFile.h"
#include "IQRecorderConfigure.h"
#include "ManagerLoader.h"
#include "ModalWatch.h"
#include "PanBandScope.h"
#include "SimRadio.h"
#include "SimStream.h"
#include "TestSensors.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr quint16 commandPort = 50001;
// Generous for the sanitized build on a loaded two-core machine.
constexpr int waitMs = 60000;

QString soxi(const QString& option, const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("soxi"), {option, file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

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
    // A weak tone: the plain and HDSDR layouts apply the preamp correction
    // as gain.
    c.toneLevel = 0.002;
    c.noiseLevel = 0.0001;
    return c;
}

// The IQ of the transmit replies and the audio of the receive replies that
// came back to the radio, in arrival order.
struct Returned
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

constexpr double streamRate = 39062.5;

// The frequency deviation of FM IQ at the modulating frequency `hz`, Hz
// peak: the instantaneous frequency through a four-term Blackman-Harris
// window, correlated with the tone.
double deviationAt(const std::vector<std::pair<double, double>>& iq, double hz)
{
    const size_t n = iq.size();
    if (n < 2)
        return 0.0;
    double re = 0.0, im = 0.0, sum = 0.0;
    for (size_t i = 1; i < n; ++i) {
        // arg(x[i] conj(x[i-1])) in Hz.
        const double a = iq[i].first * iq[i - 1].first + iq[i].second * iq[i - 1].second;
        const double b = iq[i].second * iq[i - 1].first - iq[i].first * iq[i - 1].second;
        const double f = std::atan2(b, a) * streamRate / (2.0 * M_PI);
        const double t = 2.0 * M_PI * double(i - 1) / double(n - 2);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        const double p = 2.0 * M_PI * hz * double(i) / streamRate;
        re += w * f * std::cos(p);
        im += w * f * std::sin(p);
        sum += w;
    }
    return 2.0 * std::hypot(re, im) / sum;
}

// The median of deviationAt over pieces of 8192 samples: a reply the loaded
// machine lost (a jump in phase) spoils one piece, not the measure.
double medianDeviationAt(const std::vector<std::pair<double, double>>& iq, double hz)
{
    std::vector<double> pieces;
    for (size_t at = 0; at + 8192 <= iq.size(); at += 8192) {
        const auto begin = iq.begin() + std::ptrdiff_t(at);
        pieces.push_back(deviationAt(std::vector<std::pair<double, double>>(begin, begin + 8192), hz));
    }
    if (pieces.empty())
        return 0.0;
    std::nth_element(pieces.begin(), pieces.begin() + std::ptrdiff_t(pieces.size() / 2), pieces.end());
    return pieces[pieces.size() / 2];
}

double rms(const std::vector<std::pair<double, double>>& audio)
{
    double sum = 0.0;
    for (const auto& s : audio)
        sum += s.first * s.first;
    return audio.empty() ? 0.0 : std::sqrt(sum / double(audio.size()));
}

// The CTCSS tone of an index, Hz (the transmitter's and receiver's table).
double ctcssHz(int index)
{
    static const double tones[] = {67.0,  69.3,  71.9,  74.4,  77.0,  79.7,  82.5,  85.4,  88.5,  91.5,  94.8,
                                   97.4,  100.0, 103.5, 107.2, 110.9, 114.8, 118.8, 123.0, 127.3, 131.8, 136.5,
                                   141.3, 146.2, 151.4, 156.7, 162.2, 167.9, 173.8, 179.9, 186.2, 192.8, 203.5,
                                   206.5, 210.7, 218.1, 225.7, 229.1, 233.6, 241.8, 250.3, 254.1};
    return tones[index];
}

// The host and its neighbours. The radio and its stream are declared first,
// so they outlive the host and the plug-in's last commands are answered.
struct Rig
{
    ModalWatch modals;
    SimRadioNode radio{3, radioConfig()};
    SimStream stream{streamConfig(radio)};
    TestSensors sensors;
    HighResTimer timer;
    ManagerLoader loader;
    std::unique_ptr<DeviceControl> host;
    tarvCommand window{false, false};

    Rig()
    {
        host = hostOnRadio(radio, stream, loader, sensors, timer, window, commandPort);
    }
    ~Rig()
    {
        if (DeviceAbstract* d = device()) {
            if (d->isStart())
                window.stop();
            if (d->isOpen())
                window.close();
        }
        host.reset();
    }
    DeviceAbstract* device() const
    {
        return host && !host->deviceList().isEmpty() ? host->deviceList().first() : nullptr;
    }
    bool up()
    {
        if (!device() || device()->name() != QLatin1String("Kalyx2") || !radio.isUp())
            return false;
        // The stream's socket is made inside the radio's namespace.
        bool bound = false;
        QMetaObject::invokeMethod(
            radio.operator->(), [this, &bound] { bound = stream.bind(); }, Qt::BlockingQueuedConnection);
        return bound;
    }
    // Power on as the window does it (ids 0 and 1); open and start return
    // when they are done, and the device runs once the start sequence has
    // sent both receivers' frequencies. The device waits only 30 ms for the
    // radio's answer to its start command, which a loaded machine or the
    // sanitized build can miss ("Can't start Kalyx2!"); the user then powers
    // on again, and so does the test, three times at most.
    bool powerOn()
    {
        for (int attempt = 0; attempt < 3 && !device()->isStart(); ++attempt) {
            if (device()->isOpen())
                window.close();
            window.open();
            if (!device()->isOpen())
                return false;
            window.start();
        }
        if (!device()->isStart())
            return false;
        if (!modals.texts.isEmpty())
            qInfo("powered on again after: %s", qPrintable(modals.texts.join(QStringLiteral("; "))));
        modals.texts.clear();
        return QTest::qWaitFor([this] { return radio->started(); }, waitMs)
            && QTest::qWaitFor([this] { return radio->requests(1, 0x08).size() >= 2; }, waitMs)
            && device()->isStart();
    }
};

} // namespace

class tst_device_host_radio : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void writeIqTwoSecondsPerFormat_data();
    void writeIqTwoSecondsPerFormat();
    void bandScopeInitReachesTheRadio();
    void ctcssTransmitToneReachesThePlugin_data();
    void ctcssTransmitToneReachesThePlugin();
    void ctcssReceiveEnableReachesThePlugin();
};

void tst_device_host_radio::writeIqTwoSecondsPerFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("own layout") << int(zq::file::IQFile::Own) << QString();
    QTest::newRow("plain WAVE") << int(zq::file::IQFile::Wave) << QStringLiteral("wv");
    QTest::newRow("HDSDR") << int(zq::file::IQFile::Hdsdr) << QStringLiteral("hd");
}

// Two seconds of the radio's stream recorded through the bus: the recording
// is stopped once the radio has had 390 packets of 200 frames answered (2.0 s
// at 39062.5 Hz), whatever the time that takes. The folder is on a memory
// file system, so that the machine's disk load cannot stall the writer
// beyond its ring.
void tst_device_host_radio::initTestCase()
{
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    // The program's identity: recordings are named after it.
    AppIdentity::initialize();
}

void tst_device_host_radio::writeIqTwoSecondsPerFormat()
{
    QFETCH(int, format);
    QFETCH(QString, suffix);
    const QString memory = QStringLiteral("/dev/shm");
    QTemporaryDir folder(QFileInfo(memory).isWritable() ? memory + QStringLiteral("/tarvos-iq-XXXXXX")
                                                         : QDir::tempPath() + QStringLiteral("/tarvos-iq-XXXXXX"));
    QVERIFY(folder.isValid());
    IQRecorderConfigure& recorder = Bridge::instance()->iqRecorder();
    recorder.path = folder.path();
    recorder.setFormat(zq::file::IQFile::Format(format));

    Rig rig;
    QVERIFY(rig.up());
    QSignalSpy refused(&rig.window, &tarvCommand::sIqWriter);
    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));

    const quint64 first = rig.stream.stats().rxAnswered;
    rig.window.setIqWriter(true, 0);
    QVERIFY(QTest::qWaitFor([&rig, first] { return rig.stream.stats().rxAnswered >= first + 390; }, waitMs));
    rig.window.setIqWriter(false, 0);
    QVERIFY2(refused.isEmpty(), qPrintable(rig.modals.texts.join('\n')));
    QVERIFY2(rig.modals.texts.isEmpty(), qPrintable(rig.modals.texts.join('\n')));

    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QRegularExpression name(
        QStringLiteral("^Tarvos2_Kalyx2_\\d{8}_\\d{2}-\\d{2}-\\d{2}_%1\\.wav$").arg(suffix));
    QVERIFY2(name.match(files.first()).hasMatch(), qPrintable(files.first()));
    const QString file = folder.filePath(files.first());
    QCOMPARE(soxi(QStringLiteral("-c"), file), QStringLiteral("2"));
    QCOMPARE(soxi(QStringLiteral("-b"), file), QStringLiteral("24"));
    bool ok = false;
    const double seconds = soxi(QStringLiteral("-D"), file).toDouble(&ok);
    QVERIFY(ok);
    qInfo("%s: %.3f s", qPrintable(files.first()), seconds);
    QVERIFY2(std::abs(seconds - 2.0) <= 0.2,
             qPrintable(QStringLiteral("%1 s: %2 frames at %3 Hz")
                            .arg(seconds)
                            .arg(soxi(QStringLiteral("-s"), file), soxi(QStringLiteral("-r"), file))));
}

// The dock on the window's bus before power on, with its own centre and
// decimation and the band scope switched off; power on sends what the
// device holds. Switched on, init() has the radio log the band-scope
// command with the dock's centre and decimation.
void tst_device_host_radio::bandScopeInitReachesTheRadio()
{
    Rig rig;
    QVERIFY(rig.up());
    QPushButton enable;
    enable.setCheckable(true);
    tarvBandScope dock(&rig.window, nullptr, &enable, rig.host->deviceSupport());
    PanBandScope& view = *dock.view();
    // Zoomed to 16.8: decimation 4, then centred at 37 MHz.
    view.setZoomValueStep(14);
    view.setCenterFreq(37000000.0, true);
    QCOMPARE(view.decimation(), 4);
    QCOMPARE(view.ddsCurrent(), qint64(-370000000));

    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));
    const auto switchedOn = [&rig] {
        int n = 0;
        for (const SimRadio::BandScope& b : rig.radio->bandScopes())
            n += b.enable ? 1 : 0;
        return n;
    };
    QCOMPARE(switchedOn(), 0);

    enable.setChecked(true);
    dock.init();
    QVERIFY(QTest::qWaitFor([&] { return switchedOn() > 0; }, waitMs));
    SimRadio::BandScope sent;
    for (const SimRadio::BandScope& b : rig.radio->bandScopes()) {
        if (b.enable) {
            sent = b;
            break;
        }
    }
    QCOMPARE(sent.decimation, view.decimation());
    QCOMPARE(sent.centreHz, quint64(-view.ddsCurrent() / 10));
    QCOMPARE(sent.decimation, 4);
    QCOMPARE(sent.centreHz, quint64(37000000));
    QVERIFY2(rig.modals.texts.isEmpty(), qPrintable(rig.modals.texts.join('\n')));
}

// The window's CTCSS control on the bus, the device in NFM: what it sends
// reaches the plug-in's transmit CTCSS slots, which the radio sees as the
// sub-audible tone in the frequency of the transmit IQ it gets back (the
// index's tone and no other), or as no tone at all.
void tst_device_host_radio::ctcssTransmitToneReachesThePlugin_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("tone");
    QTest::addColumn<bool>("sent");
    QTest::newRow("both ways, 67.0 Hz") << int(CtcssControl::RxTx) << true << 0 << true;
    QTest::newRow("both ways, 254.1 Hz") << int(CtcssControl::RxTx) << true << 41 << true;
    QTest::newRow("transmit only, 131.8 Hz") << int(CtcssControl::Tx) << true << 20 << true;
    QTest::newRow("receive only") << int(CtcssControl::Rx) << true << 20 << false;
    QTest::newRow("off") << int(CtcssControl::RxTx) << false << 20 << false;
}

void tst_device_host_radio::ctcssTransmitToneReachesThePlugin()
{
    QFETCH(int, mode);
    QFETCH(bool, enable);
    QFETCH(int, tone);
    QFETCH(bool, sent);
    Rig rig;
    QVERIFY(rig.up());
    Returned returned;
    rig.stream.setContentCheck([&returned](const QByteArray&, const QByteArray& reply) { return returned.take(reply); });
    QObject::connect(rig.radio.operator->(), &SimRadio::transmitCommand, &rig.stream, &SimStream::setTransmit,
                     Qt::DirectConnection);
    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));
    rig.window.rxMode(0, 0, uint(DeviceFunctionsAbstract::NFM));

    CtcssControl ctcss(0, &rig.window, nullptr);
    ctcss.setMode(CtcssControl::Mode(mode));
    ctcss.setTxToneId(tone);
    ctcss.setRxToneId(tone);
    ctcss.setEnable(enable);

    rig.window.trxMode(0, 0, true);
    const auto flag = [&rig] {
        const QByteArray payload = rig.radio->lastPayload(0x06);
        return payload.size() >= 4 ? int(qFromLittleEndian<quint32>(payload.constData())) : -1;
    };
    QVERIFY(QTest::qWaitFor([&] { return flag() == 1; }, waitMs));
    // Past the transmitter's start: the newest 65536 samples (1.7 s) of
    // what came after 1.5 s of transmit replies.
    const size_t from = returned.size(true) + 58594;
    QVERIFY(QTest::qWaitFor([&] { return returned.size(true) >= from + 65536; }, waitMs));
    const auto iq = returned.last(true, 65536);
    rig.window.trxMode(0, 0, false);
    QVERIFY(QTest::qWaitFor([&] { return flag() == 0; }, waitMs));
    rig.stream.setContentCheck(nullptr);

    // The carrier is there, of unit magnitude (FM).
    double magnitude = 0.0;
    for (const auto& v : iq)
        magnitude += std::hypot(v.first, v.second);
    magnitude /= double(iq.size());
    QVERIFY2(magnitude > 0.5, qPrintable(QString::number(magnitude)));

    const double wanted = medianDeviationAt(iq, ctcssHz(tone));
    // Another tone of the table, far from this one.
    const int other = tone < 21 ? 41 : 0;
    const double elsewhere = medianDeviationAt(iq, ctcssHz(other));
    qInfo("deviation at %.1f Hz: %.1f Hz, at %.1f Hz: %.1f Hz", ctcssHz(tone), wanted, ctcssHz(other), elsewhere);
    if (sent) {
        QVERIFY2(wanted > 100.0, qPrintable(QString::number(wanted)));
        QVERIFY2(elsewhere < wanted / 30.0, qPrintable(QString::number(elsewhere)));
    } else {
        QVERIFY2(wanted < 10.0, qPrintable(QString::number(wanted)));
    }
    QVERIFY2(rig.modals.texts.isEmpty(), qPrintable(rig.modals.texts.join('\n')));
}

// The receive side: in NFM the radio's carrier carries no sub-audible tone,
// so once the CTCSS control switches tone squelch on (both ways or receive
// only), the plug-in mutes the audio it returns; switched off, the audio
// comes back.
void tst_device_host_radio::ctcssReceiveEnableReachesThePlugin()
{
    Rig rig;
    QVERIFY(rig.up());
    Returned returned;
    rig.stream.setContentCheck([&returned](const QByteArray&, const QByteArray& reply) { return returned.take(reply); });
    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));
    rig.window.rxMode(0, 0, uint(DeviceFunctionsAbstract::NFM));
    CtcssControl ctcss(0, &rig.window, nullptr);
    ctcss.setRxToneId(12);

    const auto level = [&] {
        // Past the switch and the squelch's decision (a sixth of a second):
        // the newest 16384 samples after one second more.
        const size_t from = returned.size(false) + 39063;
        if (!QTest::qWaitFor([&] { return returned.size(false) >= from + 16384; }, waitMs))
            return -1.0;
        return rms(returned.last(false, 16384));
    };
    const double open = level();
    ctcss.setEnable(true);
    const double squelched = level();
    ctcss.setMode(CtcssControl::Tx);
    const double transmitOnly = level();
    ctcss.setMode(CtcssControl::Rx);
    const double receiveOnly = level();
    ctcss.setEnable(false);
    const double reopened = level();
    rig.stream.setContentCheck(nullptr);
    qInfo("audio RMS: %.3g open, %.3g squelched, %.3g transmit only, %.3g receive only, %.3g off again", open,
          squelched, transmitOnly, receiveOnly, reopened);
    QVERIFY2(open > 1e-4, qPrintable(QString::number(open)));
    QVERIFY2(squelched < open * 1e-3, qPrintable(QString::number(squelched)));
    QVERIFY2(transmitOnly > open * 0.1, qPrintable(QString::number(transmitOnly)));
    QVERIFY2(receiveOnly < open * 1e-3, qPrintable(QString::number(receiveOnly)));
    QVERIFY2(reopened > open * 0.1, qPrintable(QString::number(reopened)));
}

NETTEST_MAIN(tst_device_host_radio)
#include "tst_device_host_radio.moc"
