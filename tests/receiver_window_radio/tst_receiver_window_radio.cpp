// A transceiver window joined to the device host as the main window joins
// them: the built device plug-in loaded from "device/" of the application
// folder, the window's main bus back to back with the host's, the state hub
// from its loader; the simulated radio and its stream run as a host of
// their own behind a private link, inside the namespace the test process
// made for itself (NETTEST_MAIN). The window is powered on as the main
// window does it (reset, open, start, setStart), and what the radio then
// stores (its receiver's centre, the transmit frequency, the drive word and
// the microphone input) must be what the window's controls show; after
// that the window's VFO A, drive and microphone are changed and the radio
// must follow. Every wait is for a condition with a time-out while the GUI
// thread's event loop runs.
#include "AppIdentity.h"
#include "DeviceAbstract.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "HighResTimer.h"
#include "KeyControl.h"
#include "KeyControlEvent.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "NetTestTools.h"
#include "Panorama.h"
#include "RadioWindowRig.h"
#include "Scale.h"
#include "SimRadio.h"
#include "SimStream.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "TestSensors.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

namespace {

constexpr quint16 commandPort = 50001;
// Generous for the sanitized build on a loaded two-core machine.
constexpr int waitMs = 60000;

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
    return c;
}

// The drive word the radio gets for a drive in percent.
quint32 driveWord(int percent)
{
    return quint32(qBound(0, int(percent / 100.0 * 255.0), 255));
}

RadioWindowRig::Setup rigSetup()
{
    RadioWindowRig::Setup s;
    s.node = 5;
    s.radio = radioConfig();
    s.stream = &streamConfig;
    s.commandPort = commandPort;
    s.waitMs = waitMs;
    return s;
}

struct Rig : RadioWindowRig
{
    Rig()
        : RadioWindowRig(rigSetup())
    {
    }

    int drive() const { return named<TarvSlider>("SliderDrive")->value(); }
    // True once the radio stores what the window shows: the receiver's
    // centre is the panorama's (VFO A being the centre plus the offset of
    // channel A, which stays in the plug-in), and the drive and microphone
    // those of the window's slider and selector.
    bool radioFollows(QString* why)
    {
        const auto matches = [this] {
            const std::optional<double> rx = radio->rxFrequencyHz(0);
            const std::optional<quint32> d = radio->drive();
            const std::optional<quint32> mic = radio->microphone();
            return rx && d && mic && std::abs(*rx - window->panorama()->centerFreq()) < 0.1
                && *d == driveWord(drive()) && *mic == MicSync::instance()->current();
        };
        if (QTest::qWaitFor(matches, waitMs))
            return true;
        *why = QStringLiteral("radio: centre %1 Hz, drive %2, mic %3; window: centre %4 Hz, drive %5 (word %6), mic %7")
                   .arg(shown(radio->rxFrequencyHz(0)), shown(radio->drive()), shown(radio->microphone()))
                   .arg(window->panorama()->centerFreq(), 0, 'f', 1)
                   .arg(drive())
                   .arg(driveWord(drive()))
                   .arg(MicSync::instance()->current());
        return false;
    }
    // The radio's transmit switch (-1 before the first command).
    int transmitting() const
    {
        const QByteArray payload = radio->lastPayload(0x06);
        return payload.size() >= 4 ? int(qFromLittleEndian<quint32>(payload.constData())) : -1;
    }
    // The transmit switch and transmit frequency commands in the order the
    // radio heard them ("tx 1", "7074000.0 Hz"), for failure reports.
    QString heardTx() const
    {
        QStringList heard;
        for (const SimRadio::Request& r : radio->requests(1, -1)) {
            const QByteArray payload = r.datagram.mid(18);
            if (r.command == 0x06 && payload.size() >= 4)
                heard << QStringLiteral("tx %1").arg(qFromLittleEndian<quint32>(payload.constData()));
            else if (r.command == 0x09 && payload.size() >= 8)
                heard << QStringLiteral("%1 Hz").arg(qFromLittleEndian<quint64>(payload.constData()) / 10.0, 0, 'f', 1);
        }
        return QStringLiteral("heard: ") + heard.join(QStringLiteral(", "));
    }
    template <class V>
    static QString shown(const std::optional<V>& v)
    {
        return v ? QString::number(double(*v), 'f', 1) : QStringLiteral("none");
    }
};

} // namespace

class tst_receiver_window_radio : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void radioFollowsTheWindow_data();
    void radioFollowsTheWindow();
    void panelKeyAndKnobReachTheWindow();
};

void tst_receiver_window_radio::initTestCase()
{
    QString why;
    if (!nettest::insidePrivateNamespace(&why))
        QSKIP(qPrintable("needs a private network namespace: " + why));
    AppIdentity::initialize();
}

void tst_receiver_window_radio::radioFollowsTheWindow_data()
{
    // The window's state before power on (VFO A, drive in percent,
    // microphone), then after power on the changes made in the window.
    QTest::addColumn<double>("startA");
    QTest::addColumn<int>("startDrive");
    QTest::addColumn<int>("startMic");
    QTest::addColumn<double>("nextA");
    QTest::addColumn<int>("nextDrive");
    QTest::addColumn<int>("nextMic");
    QTest::newRow("40 m, second microphone, then first") << 7074000.0 << 37 << 1 << 7050500.0 << 64 << 0;
    QTest::newRow("20 m, first microphone, then second") << 14200000.0 << 81 << 0 << 14250000.0 << 12 << 1;
}

// After setStart the radio's stored frequency, drive and microphone equal
// the window's controls, whatever the window showed before power on; the
// radio then follows each change made in the window.
void tst_receiver_window_radio::radioFollowsTheWindow()
{
    QFETCH(double, startA);
    QFETCH(int, startDrive);
    QFETCH(int, startMic);
    QFETCH(double, nextA);
    QFETCH(int, nextDrive);
    QFETCH(int, nextMic);

    Rig rig;
    QVERIFY(rig.up());
    // Chosen by the user while the radio is off.
    QVERIFY(rig.tuneA(startA));
    rig.named<TarvSlider>("SliderDrive")->setValue(startDrive);
    MicSync::instance()->setCurrent(unsigned(startMic));
    QCOMPARE(rig.drive(), startDrive);
    QCOMPARE(int(MicSync::instance()->current()), startMic);

    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));
    QString why;
    QVERIFY2(rig.radioFollows(&why), qPrintable(why));
    QCOMPARE(rig.vfoA(), startA);
    QCOMPARE(rig.window->panorama()->centerFreq() + rig.window->panorama()->filterAFreq(), startA);
    QCOMPARE(*rig.radio->drive(), driveWord(startDrive));
    QCOMPARE(*rig.radio->microphone(), quint32(startMic));

    // The transmit frequency reaches the radio when it transmits: MOX in
    // the window puts it on VFO A.
    auto* mox = rig.named<QPushButton>("ButtonMox");
    QVERIFY(mox);
    QTRY_VERIFY_WITH_TIMEOUT(mox->isEnabled(), waitMs);
    mox->setChecked(true);
    QTRY_COMPARE_WITH_TIMEOUT(rig.transmitting(), 1, waitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.radio->txFrequencyHz() && *rig.radio->txFrequencyHz() == startA,
                              qPrintable(rig.heardTx()), waitMs);
    QVERIFY(rig.radio->txFrequencyHz());
    QCOMPARE(*rig.radio->txFrequencyHz(), startA);
    mox->setChecked(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.transmitting(), 0, waitMs);

    // Changed in the window while the radio runs.
    QVERIFY(rig.tuneA(nextA));
    rig.named<TarvSlider>("SliderDrive")->setValue(nextDrive);
    MicSync::instance()->setCurrent(unsigned(nextMic));
    QVERIFY2(rig.radioFollows(&why), qPrintable(why));
    QCOMPARE(rig.window->panorama()->centerFreq() + rig.window->panorama()->filterAFreq(), nextA);
    QCOMPARE(*rig.radio->drive(), driveWord(nextDrive));
    QCOMPARE(*rig.radio->microphone(), quint32(nextMic));
    QVERIFY2(rig.modals.texts.isEmpty(), qPrintable(rig.modals.texts.join('\n')));
}

// The front-panel hubs on the running window: the record key tapped
// switches the window's voice recording on and off again, and a knob turn
// with the 10 Hz step moves VFO A by ten hertz a detent, which the radio's
// receiver follows.
void tst_receiver_window_radio::panelKeyAndKnobReachTheWindow()
{
    Rig rig;
    QVERIFY(rig.up());
    QVERIFY(rig.tuneA(7074000.0));
    QVERIFY2(rig.powerOn(), qPrintable(rig.modals.texts.join('\n')));
    QString why;
    QVERIFY2(rig.radioFollows(&why), qPrintable(why));

    auto* rec = rig.named<QPushButton>("ButtonVoiceRec");
    QVERIFY(rec && !rec->isChecked());
    const auto tap = [](int down) {
        for (int id : {down, down + 1}) {
            KeyControlEvent e(id);
            QCoreApplication::sendEvent(KeyControl::instance(), &e);
        }
    };
    tap(KeyControlEvent::RecDown);
    QVERIFY(rec->isChecked());
    tap(KeyControlEvent::RecDown);
    QVERIFY(!rec->isChecked());

    KnobControl* knob = KnobControl::instance();
    knob->setCurrentStepId(KnobControl::Step10);
    knob->setStepsVFO(0, 0, 5);
    knob->setCurrentStepId(KnobControl::StepAdaptive);
    QTRY_COMPARE_WITH_TIMEOUT(rig.vfoA(), 7074050.0, waitMs);
    Panorama* p = rig.window->panorama();
    QTRY_COMPARE_WITH_TIMEOUT(p->centerFreq() + p->filterAFreq(), 7074050.0, 10000);
    QVERIFY2(rig.radioFollows(&why), qPrintable(why));
    QVERIFY2(rig.modals.texts.isEmpty(), qPrintable(rig.modals.texts.join('\n')));
}

NETTEST_MAIN(tst_receiver_window_radio)
#include "tst_receiver_window_radio.moc"
