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
#include "DeviceAbstract.h"
#include "DeviceControl.h"
#include "DeviceManagerAbstract.h"
#include "HighResTimer.h"
#include "NetTestTools.h"
#include "IQFile.h"
#include "IQRecorderConfigure.h"
#include "ManagerLoader.h"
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
#include <QtTest>

#include <memory>

namespace {

constexpr quint16 commandPort = 50001;
// Generous for the sanitized build on a loaded two-core machine.
constexpr int waitMs = 60000;

// Answers every modal message box with its default button and keeps its
// text: a failure path of the plug-in then fails the test instead of
// waiting for a click that never comes.
class ModalWatch : public QObject
{
public:
    QStringList texts;
    ModalWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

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
        QObject::connect(radio.operator->(), &SimRadio::streamCommand, &stream, &SimStream::onRadioStream,
                         Qt::DirectConnection);
        // The plug-in takes the sensor store and the 1 ms timer from the
        // state hub when the host hands it over, while it is being loaded.
        DeviceManagerAbstract* hub = loader.getManager();
        hub->m_sensors = &sensors;
        hub->m_highResTimer = &timer;
        host = std::make_unique<DeviceControl>(false, false, &loader);
        QObject::connect(&window, &tarvCommand::sCommand, host.get(), &DeviceControl::setCmd);
        QObject::connect(host.get(), &DeviceControl::cmd, &window, &tarvCommand::setCommand);
        if (auto* address = host->findChild<QLineEdit*>(QStringLiteral("leDevAddr")))
            address->setText(radio.radioAddress().toString());
        if (auto* port = host->findChild<QSpinBox*>(QStringLiteral("sbPort")))
            port->setValue(commandPort);
        host->emitInitSignals();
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

NETTEST_MAIN(tst_device_host_radio)
#include "tst_device_host_radio.moc"
