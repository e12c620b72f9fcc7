// What the controller makes of the radio's information block (information
// text, firmware check at start, update trigger), the address change, the
// ADC mode, the thermostat and the protective stop, against the simulated
// radio.
#include "NetTestTools.h"
#include <QApplication>
#include "../kalyx2_calibration/ControlRig.h"

#include "Control/Control/DeviceInformation.h"
#include "Control/driver/CommandHeader.h"

#include <QApplication>
#include <QCheckBox>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QtEndian>
#include "Control/Updater2/FirmwareUpdater.h"

#include <QTemporaryDir>
#include <QtTest>

using rig::ControlRig;

namespace {

// Passed to each rig built in this file. The addresses in addressChange_data that get sent carry
// the same 62, written out as text, so they do not follow a change made here.
constexpr int subnet = 62;

// Builds a radio configuration that differs from the default in the firmware version alone; every
// other field keeps the simulator's own default, including the hardware code and the PLL status.
SimRadio::Config unit(quint16 major, quint16 minor)
{
    SimRadio::Config c;
    c.versionMajor = major;
    c.versionMinor = minor;
    return c;
}

// Warnings of every thread, for the uploader's own report.
QMutex logLock;
// Shared by all data rows of updateButton, since it outlives a single run of the test. It has to
// be emptied before a row starts, or a report from an earlier row would count for the present one.
// Access goes through logLock.
QStringList logged;
// Runs in whatever thread emits the message, which is why the append is locked. The type test
// comes first, so other messages return without waiting for the lock. Nothing is passed on to the
// previous handler, so output is silent while this one is installed.
void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtWarningMsg)
        return;
    QMutexLocker lock(&logLock);
    logged << text;
}
// Looks for the part as a case-sensitive substring of any collected warning. It takes the same
// lock as collect, so it can be polled while another thread is still logging.
bool wasLogged(const QString& part)
{
    QMutexLocker lock(&logLock);
    return !logged.filter(part).isEmpty();
}

// This text and the next are compared as whole strings with what the controller shows, so the line
// break and the exact wording count.
const QString programTooOld = QStringLiteral("The current Tarvos2 version is old.\nPlease download the latest version.");
const QString updateQuestion =
    QStringLiteral("You need update the Kalyx2 firmware.\nDo you want update the Kalyx2 firmware?");

} // namespace

class tst_Kalyx2DeviceInfo : public QObject
{
    Q_OBJECT
private slots:
    void classify_data();
    void classify();
    void informationText_data();
    void informationText();
    void firmwareCheckAtStart_data();
    void firmwareCheckAtStart();
    void updateButton_data();
    void updateButton();
    void presence();
    void addressChange_data();
    void addressChange();
    void adcMode();
    void thermostat();
    void protectiveStop_data();
    void protectiveStop();
};

// The expected value adds 1 for an older first part and 2 for an older second part, so 71.7 gives
// 3 and 72.8 gives 0. The first part decides before the second: 71.9 is still 1 although 9 is
// above 8, and 73.7 is -1 although 7 is below 8.
void tst_Kalyx2DeviceInfo::classify_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("expected");
    QTest::newRow("72.8 expected") << 72 << 8 << 0;
    QTest::newRow("72.7 older second part") << 72 << 7 << 2;
    QTest::newRow("71.8 older first part") << 71 << 8 << 1;
    QTest::newRow("71.9 older first part") << 71 << 9 << 1;
    QTest::newRow("71.7 both older") << 71 << 7 << 3;
    QTest::newRow("0.0") << 0 << 0 << 3;
    // A newer firmware is never offered the older bundled image.
    QTest::newRow("73.9 newer") << 73 << 9 << -1;
    QTest::newRow("73.8 newer") << 73 << 8 << -1;
    QTest::newRow("72.9 newer") << 72 << 9 << -1;
    QTest::newRow("73.7 newer") << 73 << 7 << -1;
    QTest::newRow("65535.0 newer") << 65535 << 0 << -1;
}

void tst_Kalyx2DeviceInfo::classify()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, expected);
    QCOMPARE(DeviceInformation::classify(quint16(major), quint16(minor)), expected);
}

// With a hardware code the serial line is ZQD and eleven digits: 05, the upper half of the code in
// hex digits, then the serial with zeros filling the gap. Code 0x00120000 and serial 7 give 05,
// 12, 0000007. A serial of ten digits leaves no room for that and gets a single leading 0 instead.
void tst_Kalyx2DeviceInfo::informationText_data()
{
    QTest::addColumn<quint32>("hwCode");
    QTest::addColumn<quint32>("serial");
    QTest::addColumn<quint32>("status");
    QTest::addColumn<QString>("text");
    const QString head = QStringLiteral("Transceiver Kalyx2 \nSN: %1\nVersion: 72.8\nPCB revision: 3\n");
    // 0xFFE has bit 0 clear and the other eleven low bits set. The text still ends at "PLL: NO",
    // so bit 0 alone decides whether the detail lines appear.
    QTest::newRow("no hardware code, PLL failed") << 0x0000FFFFu << 345u << 0xFFEu << head.arg("345") + "PLL: NO";
    QTest::newRow("composed serial") << 0x00050000u << 123u << 0u << head.arg("ZQD05500000123") + "PLL: NO";
    QTest::newRow("ten-digit serial") << 0x00050000u << 1234567890u << 0u << head.arg("ZQD01234567890") + "PLL: NO";
    QTest::newRow("every line OK, internal reference")
        << 0x00120000u << 7u << 0x9DFu
        << head.arg("ZQD05120000007")
               + "PLL: OK\n\tReference mode: Internal\n\tInternal reference: OK\n\tExternal reference: OK\n"
                 "\tPLL1 Lock: OK\n\tPLL2 Lock: OK\n\tPLL2 REF clock: OK\n\tPLL2 FB  clock: OK\n\tVCXO status: OK\n";
    QTest::newRow("external reference, some NO")
        << 0x00120000u << 7u << 0x00Bu
        << head.arg("ZQD05120000007")
               + "PLL: OK\n\tReference mode: External\n\tInternal reference: NO\n\tExternal reference: OK\n"
                 "\tPLL1 Lock: OK\n\tPLL2 Lock: NO\n\tPLL2 REF clock: NO\n\tPLL2 FB  clock: NO\n\tVCXO status: NO\n";
}

// The whole path is covered: the button opens the link, requests the block, formats it and closes
// the link again. The text is compared whole, so tabs, double spaces and the final line break in
// the rows matter.
void tst_Kalyx2DeviceInfo::informationText()
{
    QFETCH(quint32, hwCode);
    QFETCH(quint32, serial);
    QFETCH(quint32, status);
    QFETCH(QString, text);
    SimRadio::Config c;
    c.hwCode = hwCode;
    c.serial = serial;
    c.pllStatus = status;
    ControlRig r(subnet, c);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    r.options.pbKalyx2Info->click();
    QCOMPARE(r.messages.shown.size(), 1);
    QCOMPARE(r.messages.shown[0].text, QStringLiteral("Information.\t\t\t\t\t"));
    QCOMPARE(r.messages.shown[0].informativeText, text);
    QVERIFY(!r.control->isOpened()); // opened for the request only
}

// A button of 0 means that no question is expected, so no answer is queued. The question needs
// both an older firmware and an image; with an image, Ignore goes on with the old firmware and No
// ends the session.
void tst_Kalyx2DeviceInfo::firmwareCheckAtStart_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("button"); // the answer to the update question
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("image"); // the program carries an image to update with
    QTest::newRow("72.8") << 72 << 8 << true << 0 << true << QString() << false;
    QTest::newRow("72.7, Ignore") << 72 << 7 << true << int(QMessageBox::Ignore) << true << updateQuestion << true;
    QTest::newRow("71.8, No") << 71 << 8 << true << int(QMessageBox::No) << false << updateQuestion << true;
    // Without an image nothing is asked that could not be kept: the user is
    // told, and the radio runs with the firmware it has.
    QTest::newRow("72.7, no image") << 72 << 7 << true << 0 << true << ControlKalyx2::noImageText() << false;
    QTest::newRow("71.8, no image") << 71 << 8 << true << 0 << true << ControlKalyx2::noImageText() << false;
    QTest::newRow("73.9") << 73 << 9 << true << 0 << false << programTooOld << false;
    QTest::newRow("72.9") << 72 << 9 << true << 0 << false << programTooOld << false;
    QTest::newRow("73.8") << 73 << 8 << true << 0 << false << programTooOld << false;
    QTest::newRow("73.7") << 73 << 7 << true << 0 << false << programTooOld << false;
    // The version here is the matching 72.8, so the failure can come from the silent radio alone.
    QTest::newRow("no answer") << 72 << 8 << false << 0 << false << QStringLiteral("Can't connect to Kalyx2!") << false;
}

// The return value, the link state and the forceClose signal have to agree: when the check returns
// true the link stays open without a signal, when it returns false the link is closed and the
// signal has come exactly once.
void tst_Kalyx2DeviceInfo::firmwareCheckAtStart()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, answers);
    QFETCH(int, button);
    QFETCH(bool, goesOn);
    QFETCH(QString, message);
    QFETCH(bool, image);
    ControlRig r(subnet, unit(quint16(major), quint16(minor)));
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    rig::Model model;
    r.control->setManager(&model.manager);
    QTemporaryDir images;
    if (image) {
        QFile file(images.filePath("mcu.mcu"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, '\x5A')) == 4096);
        // Closing flushes the 4096 bytes to disk before the updater is given the path, so the
        // check finds a complete file. The same file serves as both images, since the rows that
        // use it decline the update.
        file.close();
        r.control->updater()->setImagePaths(file.fileName(), file.fileName());
    }
    // The fault goes in before the link is opened and silences the information request, command
    // 0x1A, which the firmware check depends on.
    if (!answers) {
        SimRadio::Fault f;
        f.command = 0x1A;
        r.radio()->addFault(f);
    }
    if (button)
        r.messages.answers << QMessageBox::StandardButton(button);
    QSignalSpy closed(r.control.get(), &ControlKalyx2::forceClose);
    r.control->Open(true);
    QVERIFY(r.control->isOpened());
    // Set after opening and just before the check, so that a later 1 can only have been written by
    // the check. An untouched -1 shows that an unanswered request changes neither state.
    model.sensors.iState = model.sensors.uState = -1;

    QCOMPARE(r.control->checkFirmwareAtStart(), goesOn);
    QCOMPARE(r.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(r.control->isOpened(), goesOn);
    QCOMPARE(closed.size(), goesOn ? 0 : 1);
    // The current reading exists for a unit with a hardware code.
    QCOMPARE(model.sensors.iState, answers ? 1 : -1);
    QCOMPARE(model.sensors.uState, answers ? 1 : -1);
}

// The button differs from the check at start: 72.8 is up to date and yet an upload begins, while a
// newer firmware such as 73.0 is turned away before the uploader is started.
void tst_Kalyx2DeviceInfo::updateButton_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("uploads");
    QTest::addColumn<QString>("message");
    QTest::newRow("72.8: the button forces an upload") << 72 << 8 << true << QStringLiteral("Firmware update error!");
    QTest::newRow("71.5: older") << 71 << 5 << true << QStringLiteral("Firmware update error!");
    QTest::newRow("73.0: newer, no downgrade") << 73 << 0 << false << programTooOld;
}

// Two signs are awaited, the uploader's warning in the log and the message box. The warning tells
// a started upload from a refusal by the controller, which shows a message as well.
void tst_Kalyx2DeviceInfo::updateButton()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, uploads);
    QFETCH(QString, message);
    ControlRig r(subnet, unit(quint16(major), quint16(minor)));
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    {
        QMutexLocker lock(&logLock);
        logged.clear();
    }
    // Without a key file the uploader refuses at once and says so in a
    // device message (answered Cancel, not its default Retry): proof that it
    // was started.
    if (uploads)
        r.messages.answers = {QMessageBox::Cancel};
    // Installed just before the click, so the list holds warnings from this action on; the return
    // value is kept to put the former handler back.
    QtMessageHandler previous = qInstallMessageHandler(collect);
    r.options.pbUpdate->click();
    if (uploads)
        QTRY_VERIFY_WITH_TIMEOUT(wasLogged(QStringLiteral("Firmware update refused")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!r.messages.shown.isEmpty(), 5000);
    // Keeps the event loop running, so that a second message or a late refusal would still arrive
    // and fail the exact comparisons below.
    QTest::qWait(300); // nothing more comes
    // Comes ahead of the comparisons because a failed QCOMPARE returns from the function at once.
    qInstallMessageHandler(previous);
    QCOMPARE(wasLogged(QStringLiteral("Firmware update refused")), uploads);
    QCOMPARE(r.messages.texts(), QStringList{message});
    if (uploads)
        QVERIFY(r.messages.shown.first().informativeText.startsWith(
            QStringLiteral("The firmware key file is not set or not valid.")));
}

// The query opens the link for itself and leaves it closed whether or not the radio answers, so
// both outcomes are checked for that as well.
void tst_Kalyx2DeviceInfo::presence()
{
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    QVERIFY(r.control->transceiverAvalible());
    QVERIFY(!r.control->isOpened());
    SimRadio::Fault f;
    f.command = 0x1A;
    r.radio()->addFault(f);
    QVERIFY(!r.control->transceiverAvalible()); // neither application nor boot loader answers
    QVERIFY(!r.control->isOpened());
}

void tst_Kalyx2DeviceInfo::addressChange_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accept");   // the radio's status
    QTest::addColumn<int>("answer");    // to "Do you want to change ..."
    QTest::addColumn<QString>("error"); // empty: none
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("taken");    // the page holds the new values
    const int yes = QMessageBox::Yes;
    QTest::newRow("same port, accepted") << "10.77.62.9" << 50001 << true << yes << QString() << true << true;
    QTest::newRow("same port, refused")
        << "10.77.62.9" << 50001 << false << yes << QStringLiteral("Can't set IP address!") << true << false;
    // The radio refuses here too, but with a new port its status is not evaluated: no error is
    // shown and the page takes the new values. With an unchanged port the same refusal gives an
    // error and keeps the old ones.
    QTest::newRow("new port, outcome ignored") << "10.77.62.9" << 50010 << false << yes << QString() << true << true;
    QTest::newRow("question answered No") << "10.77.62.9" << 50001 << true << int(QMessageBox::No) << QString() << false
                                          << false;
    QTest::newRow("three numbers") << "192.168.1" << 50001 << true << yes << QStringLiteral("Incorrect IP address!")
                                   << false << false;
    QTest::newRow("IPv6") << "::1" << 50001 << true << yes << QStringLiteral("Incorrect IP address!") << false << false;
    QTest::newRow("number above 255") << "10.77.256.9" << 50001 << true << yes << QStringLiteral("Incorrect IP address!")
                                      << false << false;
    // The stream port would not exist above 65535.
    QTest::newRow("port 65535") << "10.77.62.9" << 65535 << true << yes << QStringLiteral("Incorrect port!") << false
                                << false;
}

// The question comes first even for an invalid address or port; the validation follows a Yes. That
// is why message 0 is the question in every row and an error can only follow it.
void tst_Kalyx2DeviceInfo::addressChange()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, accept);
    QFETCH(int, answer);
    QFETCH(QString, error);
    QFETCH(bool, sent);
    QFETCH(bool, taken);
    SimRadio::Config c;
    c.acceptAddressChange = accept;
    ControlRig r(subnet, c);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    // Read before the click, because an accepted change overwrites this field and the question has
    // to quote the former address.
    const QString oldAddress = r.options.leDevAddr->text();
    r.options.leDevWrAddr->setText(address);
    address = r.options.leDevWrAddr->text(); // as the field's input form keeps it
    r.options.sbWrPort->setValue(port);
    r.messages.answers << QMessageBox::StandardButton(answer);

    r.options.pbWrIpAddr->click();

    QVERIFY(!r.messages.shown.isEmpty());
    QCOMPARE(r.messages.shown[0].text, QStringLiteral("Do you want to change the IP address and port?"));
    QCOMPARE(r.messages.shown[0].informativeText, QStringLiteral("Current IP: %1  current port: 50001\nNew IP: %2  new port: %3")
                                                      .arg(oldAddress, address)
                                                      .arg(port));
    // Everything after the question is compared, so an unexpected extra message fails the row as
    // well.
    QCOMPARE(r.messages.texts().mid(1), error.isEmpty() ? QStringList() : QStringList{error});
    const QList<SimRadio::Request> requests = r.radio()->requests(1, 0x12);
    QCOMPARE(requests.isEmpty(), !sent);
    if (sent) {
        const QByteArray d = requests[0].datagram;
        QCOMPARE(d.size(), 26);
        QCOMPARE(r.radio()->changedAddress(), QHostAddress(address));
        // Both ports are little-endian 16-bit numbers in the last four bytes: for 50010 the
        // datagram carries 50010 at offset 22 and 50011 at offset 24.
        QCOMPARE(int(qFromLittleEndian<quint16>(d.constData() + 22)), port);
        QCOMPARE(int(qFromLittleEndian<quint16>(d.constData() + 24)), port + 1);
    }
    QCOMPARE(r.options.leDevAddr->text(), taken ? address : oldAddress);
    QCOMPARE(r.options.sbPort->value(), taken ? port : 50001);
    if (sent)
        QVERIFY(!r.control->isOpened());
}

void tst_Kalyx2DeviceInfo::adcMode()
{
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    ControlKalyx2::AdcMode mode;
    mode.dith = 1;
    mode.pga = 1;
    mode.bps = 1;
    // Starts as true so that the false checked below must have been written by getAdcMode.
    bool ok = true;
    QVERIFY(!r.control->setAdcMode(mode)); // the link is closed
    r.control->getAdcMode(&ok);
    QVERIFY(!ok);
    QCOMPARE(r.radio()->requests(1, 0x1F).size(), 0);

    r.control->Open(true);
    QVERIFY(r.control->setAdcMode(mode));
    // Three fields of 1 give 0xD, that is 8 + 4 + 1, while rand stays 0. The value is polled, so
    // the test does not rely on the radio having handled the write when setAdcMode returns.
    QTRY_COMPARE(r.radio()->adcMode(), 0xDu);
    const ControlKalyx2::AdcMode back = r.control->getAdcMode(&ok);
    QVERIFY(ok);
    QCOMPARE(ControlKalyx2::adcModeWord(back), 0xDu);
    QCOMPARE(back.rand, quint8(0));

    // With the link open but command 0x1F unanswered, reading must report failure through ok,
    // which the successful read had just set to true.
    SimRadio::Fault f;
    f.command = 0x1F;
    r.radio()->addFault(f);
    r.control->getAdcMode(&ok);
    QVERIFY(!ok);
}

void tst_Kalyx2DeviceInfo::thermostat()
{
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    // A spin box signals only a real change of value, so going to 45 first makes sure that 40 is a
    // change and the limit of the other box is updated.
    r.options.sbTermostatStart->setValue(45);
    r.options.sbTermostatStart->setValue(40);
    // The two fields limit each other: a start of 40 caps the stop at 39, and a stop of 39 raises
    // the minimum of the start to 39.
    QCOMPARE(r.options.sbTermostatStop->maximum(), 39);
    r.options.sbTermostatStop->setValue(39);
    QCOMPARE(r.options.sbTermostatStart->minimum(), 39);
    QCOMPARE(r.radio()->requests(1, 0x28).size(), 0); // closed: nothing sent

    r.control->Open(true);
    r.options.sbTermostatStop->setValue(30);
    // Asks the radio again on each call, which the polling below needs, and returns an empty array
    // while nothing has arrived, since last() must not be called on an empty list.
    const auto lastSent = [&r] {
        const QList<SimRadio::Request> sent = r.radio()->requests(1, 0x28);
        return sent.isEmpty() ? QByteArray() : sent.last().datagram;
    };
    r.options.chbTermostat->setChecked(true);
    // The payload is stop, start, a zero byte and the switch: 0x1E is 30, 0x28 is 40, and the last
    // byte is 1 for on. That 0x28 equals the command number is coincidence.
    QTRY_COMPARE(lastSent(), CommandHeader::application(0x28, 4).toDatagram(22, QByteArray::fromHex("1E280001")));
    r.options.chbTermostat->setChecked(false);
    QTRY_COMPARE(lastSent(), CommandHeader::application(0x28, 4).toDatagram(22, QByteArray::fromHex("1E280000")));
}

// The limit itself is still allowed, and 75.0 is exact as a float, so the first row tests equality
// without rounding. The stop applies to a started transceiver; 90 degrees has no effect otherwise.
void tst_Kalyx2DeviceInfo::protectiveStop_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<float>("temperature");
    QTest::addColumn<bool>("stops");
    QTest::newRow("75.0 while started") << true << 75.0f << false;
    QTest::newRow("75.1 while started") << true << 75.1f << true;
    QTest::newRow("90 while not started") << false << 90.0f << false;
}

void tst_Kalyx2DeviceInfo::protectiveStop()
{
    QFETCH(bool, started);
    QFETCH(float, temperature);
    QFETCH(bool, stops);
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    rig::Model model;
    // Temperatures reach the controller through this manager's sensor model, so it has to be set
    // before setTemperature is called.
    r.control->setManager(&model.manager);
    if (started) {
        r.control->Open(true);
        r.control->Start(true);
        QVERIFY2(r.control->isStarted(), qPrintable(r.messages.texts().join('|')));
    }
    // Drops whatever opening and starting may have shown, and the spy is created after them too,
    // so the counts below belong to the temperature change.
    r.messages.shown.clear();
    QSignalSpy closed(r.control.get(), &ControlKalyx2::forceClose);
    model.sensors.setTemperature(temperature);
    // Compared without waiting, so the stop has to happen within the setTemperature call, with one
    // signal and one message.
    QCOMPARE(closed.size(), stops ? 1 : 0);
    QCOMPARE(r.messages.texts(), stops ? QStringList{QStringLiteral("Transceiver temperature exceed the 75 degrees Celsius.")}
                                       : QStringList());
    if (stops) {
        QCOMPARE(r.messages.shown.first().windowTitle, QStringLiteral("Critical stop"));
        QCOMPARE(r.messages.shown.first().icon, QMessageBox::Warning);
    }
}

NETTEST_MAIN(tst_Kalyx2DeviceInfo)
#include "tst_kalyx2_deviceinfo.moc"
