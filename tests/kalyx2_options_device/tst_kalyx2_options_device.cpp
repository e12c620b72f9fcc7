// The device plug-in object reads its settings and profiles through its
// options page; the keys whose widgets the plug-in follows reach the device
// panel, the PC microphone, the transmit switching and the controller.
#include "Kalyx2/Kalyx2.h"

#include "Bridge.h"
#include "Common.h"
#include "Control/TrxControl.h"
#include "CwKeyer/SerialPortControl.h"
#include "CwKeyer/TestSerialPort.h"
#include "DeviceMessage.h"
#include "Dsp/MicrophoneKalyx2.h"
#include "Options/Options.h"
#include "dialogs/DeviceMenuKalyx2.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <memory>

namespace {

// A built device without a radio.
struct Rig
{
    // Built before the constructor body runs, so init already has a device to work on. Each Rig
    // owns its own device, and with it goes the pointer that options() hands out: keep none past
    // the Rig.
    std::unique_ptr<Kalyx2> device = std::make_unique<Kalyx2>();
    Rig() { device->init(*Bridge::instance(), nullptr, false, true); }
    // The body runs before the members are destroyed, so deinit still sees a whole device, even
    // when a failed check leaves the test early.
    ~Rig() { device->deinit(); }
    Options* options() const { return device->options(); }
};

} // namespace

// Each test builds a Rig, puts its starting state in place, writes one key to a fresh store, reads
// it through the device and checks both the page and the object behind it.
class TestOptionsDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this after every data row, failed ones included.
    void cleanup();
    void sampleRateReachesPanel_data();
    void sampleRateReachesPanel();
    void voxTimeoutReachesMicrophone();
    void voxThresholdReachesPcMicrophone_data();
    void voxThresholdReachesPcMicrophone();
    void diglOffsetHandedOver_data();
    void diglOffsetHandedOver();
    void autoFilterLocksWideFilter_data();
    void autoFilterLocksWideFilter();

private:
    // A store holding `key` = `value` where the host keeps it: inside the
    // device's group for the settings, at the top for a profile.
    std::unique_ptr<QSettings> store(const QString& key, const QVariant& value, bool profile = false);
    void read(Kalyx2& device, QSettings* s, bool profile = false);
    QTemporaryDir m_dir;
    // Numbers the store files, so no row finds a key left by an earlier one.
    int m_files = 0;
};

void TestOptionsDevice::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir().mkpath(Common::settingsPath() + QStringLiteral("/voice"));
    DeviceMessage::setAnswerer([](QWidget*, const DeviceMessage::Message&) { return QMessageBox::Ok; });
    SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
    TestSerialPort::addDevice(QStringLiteral("ttyKEYS0"));
}

void TestOptionsDevice::cleanup()
{
    // The microphone is one shared object that outlives each Rig, so a row that picked another
    // input would otherwise pass its choice on to the next test.
    MicrophoneKalyx2::instance()->setMicrophone(0);
}

std::unique_ptr<QSettings> TestOptionsDevice::store(const QString& key, const QVariant& value, bool profile)
{
    auto s = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s%1.ini").arg(m_files++)),
                                         QSettings::IniFormat);
    // For VoxThreshold this gives Kalyx2/VoxThreshold in a profile and Kalyx2/Kalyx2/VoxThreshold
    // in the settings.
    s->setValue((profile ? QStringLiteral("Kalyx2/") : QStringLiteral("Kalyx2/Kalyx2/")) + key, value);
    return s;
}

void TestOptionsDevice::read(Kalyx2& device, QSettings* s, bool profile)
{
    if (profile) {
        device.readProfile(s);
        return;
    }
    // The settings are read from inside the outer group, which leaves the inner Kalyx2 as part of
    // the key; a profile is read from the top. The group must be closed again to leave the store
    // at its root.
    s->beginGroup(QStringLiteral("Kalyx2"));
    device.readSettings(s);
    s->endGroup();
}

void TestOptionsDevice::sampleRateReachesPanel_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("emitted");
    QTest::newRow("2") << 2 << 2 << 1;
    QTest::newRow("3") << 3 << 3 << 1;
    // A refused value leaves the rate at its starting 0 and sends no signal.
    QTest::newRow("4, refused") << 4 << 0 << 0;
}

void TestOptionsDevice::sampleRateReachesPanel()
{
    QFETCH(int, stored);
    QFETCH(int, rate);
    QFETCH(int, emitted);
    Rig rig;
    DeviceMenuKalyx2* panel = rig.options()->devicePanel();
    QCOMPARE(panel->sampleRate(), 0);
    // Attached after the device is built, so that only signals from the read are counted.
    QSignalSpy changed(panel, &DeviceMenuKalyx2::sampleRateChanged);
    auto s = store(QStringLiteral("sample_rate"), stored);
    read(*rig.device, s.get());
    QCOMPARE(changed.count(), emitted);
    // With no signal the spy's list is empty and must not be indexed.
    if (emitted)
        QCOMPARE(changed.at(0).at(0).toInt(), rate);
    QCOMPARE(panel->sampleRate(), rate);
    QCOMPARE(rig.options()->cbSampleRate->currentIndex(), rate);
}

void TestOptionsDevice::voxTimeoutReachesMicrophone()
{
    Rig rig;
    MicrophoneKalyx2* mic = MicrophoneKalyx2::instance();
    QSignalSpy timeout(rig.options(), &Options::voxTimeoutChanged);
    auto s = store(QStringLiteral("VoxTimeoutToRx"), 300);
    read(*rig.device, s.get());
    QCOMPARE(timeout.count(), 1);
    QCOMPARE(timeout.at(0).at(0).toInt(), 300);
    // The getter's value is compared as unsigned, since QCOMPARE wants the same type on both
    // sides.
    QCOMPARE(mic->voxTimeout(), 300u);
}

void TestOptionsDevice::voxThresholdReachesPcMicrophone_data()
{
    QTest::addColumn<int>("microphone");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<int>("expected");
    QTest::newRow("pc microphone, settings") << 2 << false << -42;
    QTest::newRow("pc microphone, profile") << 2 << true << -42;
    // The page still takes -42 here, but the microphone keeps its earlier -60.
    QTest::newRow("microphone 1") << 0 << false << -60;
}

// The microphone keeps the threshold in whole dB and its detector the level
// worked out from it.
void TestOptionsDevice::voxThresholdReachesPcMicrophone()
{
    QFETCH(int, microphone);
    QFETCH(bool, profile);
    QFETCH(int, expected);
    Rig rig;
    MicrophoneKalyx2* mic = MicrophoneKalyx2::instance();
    mic->setMicrophone(microphone);
    // A start other than the stored -42 shows whether the read got through.
    mic->setVoxThreshold(-60);
    auto s = store(QStringLiteral("VoxThreshold"), -42, profile);
    read(*rig.device, s.get(), profile);
    QCOMPARE(rig.options()->voxThreasholdPc(), -42.0);
    // For -42 dB the level below is 10^(-42/20), about 0.00794; for -60 dB it is 0.001.
    QCOMPARE(mic->voxThreshold(), expected);
    // The detector keys at the level of that many dB.
    QVERIFY(std::abs(mic->thresholdLevel() - std::pow(10.0, expected / 20.0)) < 1e-9);
}

void TestOptionsDevice::diglOffsetHandedOver_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<int>("onPage"); // the spin box before reading
    QTest::addColumn<double>("expected");
    // The settings hand the value over even when the spin box keeps it.
    QTest::newRow("settings, page already there") << false << 2500 << 2500.0;
    QTest::newRow("settings, page elsewhere") << false << 100 << 2500.0;
    // A profile relies on the spin box's signal alone.
    QTest::newRow("profile, page already there") << true << 2500 << 0.0;
    QTest::newRow("profile, page elsewhere") << true << 100 << 2500.0;
}

void TestOptionsDevice::diglOffsetHandedOver()
{
    QFETCH(bool, profile);
    QFETCH(int, onPage);
    QFETCH(double, expected);
    Rig rig;
    QSpinBox* digl = rig.options()->sbDspDiglOffset;
    // With signals on, presetting the box could itself hand a value to the controller.
    digl->blockSignals(true);
    digl->setValue(onPage);
    digl->blockSignals(false);
    // Zero is the mark for "nothing handed over". In the row with a profile and 2500 on the page,
    // the box does not change, sends no signal, and the controller stays at 0.
    rig.device->trxControl()->setDigLOffset(0);
    QCOMPARE(rig.device->trxControl()->digLOffset(), 0.0);
    auto s = store(QStringLiteral("digl_offset"), 2500, profile);
    read(*rig.device, s.get(), profile);
    // The box ends at 2500 in every row, so only the controller's value tells the rows apart.
    QCOMPARE(digl->value(), 2500);
    QCOMPARE(rig.device->trxControl()->digLOffset(), expected);
}

void TestOptionsDevice::autoFilterLocksWideFilter_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("auto on") << true;
    QTest::newRow("auto off") << false;
}

// The controller locks the wide-filter switch while the automatic choice is on.
void TestOptionsDevice::autoFilterLocksWideFilter()
{
    QFETCH(bool, stored);
    Rig rig;
    Options* page = rig.options();
    // Starting from the opposite state makes the read change the box. With true stored, the
    // automatic choice starts off and the switch enabled; after the read it is on and the switch
    // locked.
    page->chbAuto->setChecked(!stored);
    QCOMPARE(page->chbLpf->isEnabled(), stored);
    auto s = store(QStringLiteral("rxLpfAuto"), stored);
    read(*rig.device, s.get());
    QCOMPARE(page->chbAuto->isChecked(), stored);
    QCOMPARE(page->chbLpf->isEnabled(), !stored);
}

int main(int argc, char** argv)
{
    // Widgets need the application object first.
    QApplication app(argc, argv);
    // Qt derives default settings and standard paths from these names, so they are set before any
    // test runs.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvos2"));
    TestOptionsDevice test;
    // The result is the number of failed tests, so zero means success to the caller.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kalyx2_options_device.moc"
