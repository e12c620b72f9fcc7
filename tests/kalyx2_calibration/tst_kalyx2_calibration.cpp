// The two calibration sets of the transceiver: the block layout the radio
// receives, read-back through the simulated radio, the confirmation a write
// needs, damaged blocks, calibration files and the calibration folder.
#include "NetTestTools.h"
#include <QApplication>
#include "ControlRig.h"

#include "Control/Control/CalibrationBlock.h"
#include "Control/driver/CommandHeader.h"
#include "Control/driver/UdpCmd2.h"
#include "Common.h"
#include "FileFaults.h"
#include "Manager.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <cstring>
#include <random>

using rig::ControlRig;

namespace {

// Above 0, so ControlRig starts a simulated radio. Tests that pass 0 instead run without one.
constexpr int subnet = 61;

// Reads the bits as an integer first and copies them over, which works at offsets that are no
// multiple of 8, such as 4. The caller keeps at + 8 within the block.
double f64(const QByteArray& b, int at)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float f32(const QByteArray& b, int at)
{
    const quint32 bits = qFromLittleEndian<quint32>(b.constData() + at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

quint32 u32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Checks from up to but not including to, so neighbouring areas can share a bound.
bool zeros(const QByteArray& b, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (b.at(i) != 0)
            return false;
    return true;
}

// The reference CRC: zlib's own.
quint32 zlibCrc(const QByteArray& block)
{
    // The first 4 bytes hold the CRC itself and are left out: it covers 464 of the 468 bytes.
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(block.constData()) + 4, uInt(block.size() - 4)));
}

// The index follows AdminCalibration::values(): 0 to 11 power, 12 to 23 power meter, 24 to 27 OF,
// 28 to 39 preamps, 40 frequency. The tests rely on this order for their offsets. An unknown
// widget name gives null.
QDoubleSpinBox* box(Options& options, int index)
{
    return options.findChild<QDoubleSpinBox*>(QLatin1String(AdminCalibration::values()[index].widget));
}

QDoubleSpinBox* userBox(Options& options, int band)
{
    // From 160 m at index 0 to 2 m at index 11, the order in which the block stores the bands. A
    // band beyond 11 would read past the array.
    static const char* names[12] = {"dsb160", "dsb80", "dsb60", "dsb40", "dsb30", "dsb20",
                                    "dsb17", "dsb15", "dsb12", "dsb10", "dsb6", "dsb2"};
    return options.findChild<QDoubleSpinBox*>(QLatin1String(names[band]));
}

// Random values inside each widget's range, on its step grid.
void fillAdmin(Options& options, unsigned seed)
{
    // A fixed seed gives the same values on each run with the same library, and another seed gives
    // others, which the tests use to move the page away from what they expect to be read back.
    std::mt19937 rng(seed);
    for (int i = 0; i < AdminCalibration::valueCount; ++i) {
        QDoubleSpinBox* b = box(options, i);
        std::uniform_real_distribution<double> pick(b->minimum(), b->maximum());
        // The spin box rounds to its own decimals, so the value it holds can differ from the one
        // picked.
        b->setValue(pick(rng));
    }
}

// Takes the rounded values from the widgets; comparing with the random numbers themselves would
// fail.
QVector<double> adminValues(Options& options)
{
    QVector<double> v;
    for (int i = 0; i < AdminCalibration::valueCount; ++i)
        v << box(options, i)->value();
    return v;
}

bool invoke(ControlKalyx2* c, const char* slot)
{
    // Calls the slot by name, and has it finished on return, so the results can be checked at
    // once. False means that no such slot was found; it says nothing about the slot's own success.
    return QMetaObject::invokeMethod(c, slot, Qt::DirectConnection);
}

// Sends a block straight to the radio (with the controller's link closed).
void storeRawBlock(ControlRig& r, quint16 command, const QByteArray& block)
{
    // Bypasses the controller, which would compute a fitting CRC. A failed check returns from here
    // alone, so the caller has to ask whether the test has failed.
    UdpCmd2 channel;
    QVERIFY(channel.Open(ControlRig::port, r.radio().radioAddress()));
    QByteArray data = CommandHeader::application(command, 468).toDatagram(486, block);
    QVERIFY(channel.Write(data, true, 800));
    channel.Close();
}

// Set by each test before the chooser is used. An empty path plays a cancelled dialog.
QString chosenPath;
QStringList chooserCalls;
QString chooser(bool save, const QString& caption, const QString& start, const QString& filter)
{
    // Records the call as "save|caption|start|filter" instead of opening a dialog. The four texts
    // are filled in together, so a percent sign in a path is not taken for a place marker.
    chooserCalls << QStringLiteral("%1|%2|%3|%4").arg(save ? "save" : "open", caption, start, filter);
    return chosenPath;
}

} // namespace

class tst_Kalyx2Calibration : public QObject
{
    Q_OBJECT
private slots:
    void adminBlockLayoutAndReadBack();
    void ofValues_data();
    void ofValues();
    void userBlockWithAdcMode();
    void writeNeedsConfirmation_data();
    void writeNeedsConfirmation();
    void damagedBlock_data();
    void damagedBlock();
    void fileRoundTrip();
    void proposedName_data();
    void proposedName();
    void fileFallbacks_data();
    void fileFallbacks();
    void fileText_data();
    void fileText();
    void fileKinds_data();
    void fileKinds();
    void managerValues_data();
    void managerValues();
    void calibrationFolder_data();
    void calibrationFolder();
};

void tst_Kalyx2Calibration::adminBlockLayoutAndReadBack()
{
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    rig::Model model;
    Manager& manager = model.manager;
    // Connected before the write and the read, since the model's values are compared at the end.
    r.control->setManager(&manager);
    fillAdmin(r.options, 7);
    const QVector<double> written = adminValues(r.options);

    QVERIFY(invoke(r.control.get(), "writeAdminCoeff"));
    QVERIFY2(r.messages.shown.isEmpty(), qPrintable(r.messages.texts().join('|')));
    QVERIFY(!r.control->isOpened()); // opened for the write only

    const QByteArray b = r.radio()->calibration(true);
    QCOMPARE(b.size(), 468);
    QCOMPARE(u32(b, 0), zlibCrc(b));
    for (int i = 0; i < 12; ++i) {
        // Twelve doubles fill bytes 4 to 99. The other two groups are floats, so they are compared
        // after the same narrowing to float.
        QCOMPARE(f64(b, 4 + 8 * i), written[28 + i]);             // preamps, doubles
        QCOMPARE(f32(b, 284 + 4 * i), float(written[12 + i]));    // power meter
        QCOMPARE(f32(b, 364 + 4 * i), float(written[i]));         // power
    }
    QVERIFY(zeros(b, 100, 244));
    // The page holds a percentage and the block a factor: 0.5 would be stored as 1.005. The
    // administrator's block carries it twice, at 244 and 252.
    QCOMPARE(f64(b, 244), 1.0 + written[40] / 100.0);
    QCOMPARE(f64(b, 252), f64(b, 244));
    const float constants[6] = {3.36846089f, -20.0729733f, 50.5044327f, -42.5118446f, 17.7545605f, -2.73332405f};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(f32(b, 260 + 4 * i), constants[i]);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(f32(b, 332 + 4 * i), 1.0f);
    // Unused bytes must be zero, as the CRC covers them too. The four OF integers behind them end
    // the block at 468.
    QVERIFY(zeros(b, 412, 452));
    // OF values are stored as whole steps of 10/255, rounded to the nearest: 4.0 becomes 102.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(u32(b, 452 + 4 * i), quint32(std::lround(written[24 + i] / 10.0 * 255.0)));

    // Read back into changed widgets: the device's values return.
    fillAdmin(r.options, 99);
    QVERIFY(invoke(r.control.get(), "readAdminCoeff"));
    const QVector<double> read = adminValues(r.options);
    for (int i = 0; i < AdminCalibration::valueCount; ++i) {
        // The way through float may shift a value a little, but by less than half a step, so the
        // widget returns to the same number.
        const double step = box(r.options, i)->singleStep();
        if (i >= 24 && i < 28) // OF: the stored integer is coarser than the widget
            QVERIFY2(qAbs(read[i] - written[i]) <= 10.0 / 255.0, qPrintable(QString::number(i)));
        else
            QVERIFY2(qAbs(read[i] - written[i]) < step / 2, qPrintable(QString::number(i)));
    }
    // The state model hears the same values.
    for (int i = 0; i < 12; ++i) {
        // Preamps travel as doubles and come back exactly; power loses digits as a float, so the
        // expected value is narrowed in the same way.
        QCOMPARE(manager.rootPreampCorrection(0, i), written[28 + i]);
        QCOMPARE(manager.rootPowerCorrection(i), double(float(written[i])));
    }
    for (int i = 0; i < 4; ++i)
        QCOMPARE(manager.rootOF(i), u32(b, 452 + 4 * i) / 255.0 * 10.0);
    // Compared with the widget after the read, because the percentage has been turned into a
    // factor and back.
    QCOMPARE(manager.rootFreqCorrection(), read[40]);
}

void tst_Kalyx2Calibration::ofValues_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<double>("shown");
    // 2.5 / 10 * 255 = 63.75 is stored as 64, which reads as 2.5098 and shows as 2.51.
    QTest::newRow("lowest") << 2.5 << 64u << 2.51;
    QTest::newRow("highest") << 7.5 << 191u << 7.49;
    // 127.5 lies right between two steps and goes up to 128, shown as 5.02. Cutting off the
    // fraction would store 127.
    QTest::newRow("half rounds up") << 5.0 << 128u << 5.02;
    QTest::newRow("exact") << 4.0 << 102u << 4.0;
}

void tst_Kalyx2Calibration::ofValues()
{
    QFETCH(double, value);
    QFETCH(quint32, stored);
    QFETCH(double, shown);
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    r.options.dsbOF2->setValue(value);
    QVERIFY(invoke(r.control.get(), "writeAdminCoeff"));
    // OF2 is the third of the four integers, 8 bytes after the first.
    QCOMPARE(u32(r.radio()->calibration(true), 452 + 8), stored);
    // Differs from the expected value in each row, so a read that does nothing fails.
    r.options.dsbOF2->setValue(6.0);
    QVERIFY(invoke(r.control.get(), "readAdminCoeff"));
    QCOMPARE(r.options.dsbOF2->value(), shown);
}

void tst_Kalyx2Calibration::userBlockWithAdcMode()
{
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    std::mt19937 rng(3);
    QVector<double> written;
    for (int band = 0; band < 12; ++band) {
        QDoubleSpinBox* b = userBox(r.options, band);
        // The value kept for comparison is the widget's, after its rounding.
        b->setValue(std::uniform_real_distribution<double>(b->minimum(), b->maximum())(rng));
        written << b->value();
    }
    r.options.dsbFreqCoeffUser->setValue(-0.123456);
    r.options.chbDITH->setChecked(true);
    r.options.chbRand->setChecked(false);
    r.options.chbPga->setChecked(true);
    r.options.chbBps->setChecked(false);

    QVERIFY(invoke(r.control.get(), "writeUserCoeff"));
    QVERIFY2(r.messages.shown.isEmpty(), qPrintable(r.messages.texts().join('|')));
    // Two boxes are on and two off, which gives two bits: 0x5 is 0101 in binary.
    QCOMPARE(r.radio()->adcMode(), 0x5u);
    // The ADC mode goes out before the block.
    const QList<SimRadio::Request> order = r.radio()->requests(1, -1);
    // Looks for the first request of each kind; -1 stays when there was none, and the check below
    // then fails.
    int adcAt = -1, blockAt = -1;
    for (int i = 0; i < order.size(); ++i) {
        if (order[i].command == 0x1F && adcAt < 0)
            adcAt = i;
        if (order[i].command == 0x0F && blockAt < 0)
            blockAt = i;
    }
    QVERIFY(adcAt >= 0 && blockAt > adcAt);

    const QByteArray b = r.radio()->calibration(false);
    QCOMPARE(u32(b, 0), zlibCrc(b));
    // The user's block has the same layout but leaves the preamp area empty.
    QVERIFY(zeros(b, 4, 244));
    // The user's factor is 1 - 0.00123456 = 0.99876544. The second factor stays 1.0 here, unlike
    // in the administrator's block.
    QCOMPARE(f64(b, 244), 1.0 + (-0.123456) / 100.0);
    QCOMPARE(f64(b, 252), 1.0);
    QVERIFY(zeros(b, 260, 284));
    // Twenty floats cover 284 to 363: the power meter and the eight constants behind it, neutral
    // in the user's block.
    for (int i = 0; i < 20; ++i)
        QCOMPARE(f32(b, 284 + 4 * i), 1.0f);
    for (int band = 0; band < 12; ++band)
        QCOMPARE(f32(b, 364 + 4 * band), float(written[band]));
    // There are no OF values in this block, so the zeros run to its end.
    QVERIFY(zeros(b, 412, 468));

    // Read back: widgets and ADC boxes follow the device.
    for (int band = 0; band < 12; ++band)
        userBox(r.options, band)->setValue(1.0);
    // The changed settings are moved away from what was written, so the checks below can pass only
    // if the read sets them again.
    r.options.dsbFreqCoeffUser->setValue(0.5);
    r.options.chbDITH->setChecked(false);
    r.options.chbPga->setChecked(false);
    r.options.chbBps->setChecked(true);
    QVERIFY(invoke(r.control.get(), "readUserCoeff"));
    for (int band = 0; band < 12; ++band)
        QCOMPARE(userBox(r.options, band)->value(), written[band]);
    QCOMPARE(r.options.dsbFreqCoeffUser->value(), -0.123456);
    QVERIFY(r.options.chbDITH->isChecked());
    QVERIFY(!r.options.chbRand->isChecked());
    QVERIFY(r.options.chbPga->isChecked());
    QVERIFY(!r.options.chbBps->isChecked());
    QVERIFY(!r.control->isOpened());
}

// Each block is tried against two faults, a reply that reports failure and no reply. The
// controller must tell the user the same in both cases and not take silence for success.
void tst_Kalyx2Calibration::writeNeedsConfirmation_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("admin, refused") << QByteArray("writeAdminCoeff") << 0x0D << int(SimRadio::Fault::FailStatus)
                                    << QStringLiteral("Can't write calibration!");
    QTest::newRow("admin, no reply") << QByteArray("writeAdminCoeff") << 0x0D << int(SimRadio::Fault::Drop)
                                     << QStringLiteral("Can't write calibration!");
    QTest::newRow("user, refused") << QByteArray("writeUserCoeff") << 0x0F << int(SimRadio::Fault::FailStatus)
                                   << QStringLiteral("Can't write user calibration!");
    QTest::newRow("user, no reply") << QByteArray("writeUserCoeff") << 0x0F << int(SimRadio::Fault::Drop)
                                    << QStringLiteral("Can't write user calibration!");
}

void tst_Kalyx2Calibration::writeNeedsConfirmation()
{
    QFETCH(QByteArray, slot);
    QFETCH(int, command);
    QFETCH(int, fault);
    QFETCH(QString, message);
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    SimRadio::Fault f;
    f.kind = SimRadio::Fault::Kind(fault);
    f.command = command;
    r.radio()->addFault(f);
    // Opened beforehand, so that the closed link at the end comes from the failed write and not
    // from a link that was never open.
    r.control->Open(true);
    QVERIFY(r.control->isOpened());
    QVERIFY(invoke(r.control.get(), slot.constData()));
    // Exactly one window may carry this text. The two messages do not contain each other, so a
    // mix-up of the blocks is noticed.
    QCOMPARE(r.messages.texts().filter(message).size(), 1);
    QVERIFY(!r.control->isOpened()); // a failed write leaves the link closed
}

void tst_Kalyx2Calibration::damagedBlock_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<QString>("question");
    // The read at the start passes over a damaged block without a question; the button, which
    // calls for an answer, asks.
    QTest::newRow("admin, read by the start") << true << false << QString();
    QTest::newRow("admin, read by its button")
        << true << true << QStringLiteral("Calibration isn't correct!\nDo you want write default calibration value?");
    // The comma in the text belongs to the message and is compared as it stands.
    QTest::newRow("user") << false << false
                          << QStringLiteral("User calibration isn,t correct!\nDo you want write default calibration value?");
}

// A block with a wrong CRC must leave the page untouched, and the answer No must keep the defaults
// from being written over it.
void tst_Kalyx2Calibration::damagedBlock()
{
    QFETCH(bool, admin);
    QFETCH(bool, byButton);
    QFETCH(QString, question);
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    AdminCalibration values = AdminCalibration::defaults();
    QByteArray block = admin ? CalibrationBlock::fromAdmin(values) : CalibrationBlock::fromUser(UserCalibration::defaults());
    // Byte 300 is in the power meter area, away from the CRC in bytes 0 to 3, so the stored CRC
    // stays and the content no longer fits it.
    block[300] = char(block[300] ^ 0x01); // one bit off: the CRC no longer holds
    storeRawBlock(r, admin ? 0x0D : 0x0F, block);
    // The helper's failed check does not end this function by itself.
    if (QTest::currentTestFailed())
        return;
    // Forgets the write of the damaged block, which used the same command that must not appear
    // below.
    r.radio()->clearRequests();

    fillAdmin(r.options, 11);
    // Index 3 is 40 m. The mark shows whether the user's part of the page was overwritten.
    userBox(r.options, 3)->setValue(7.7);
    const QVector<double> before = adminValues(r.options);
    r.messages.answers << QMessageBox::No;
    if (!admin)
        QVERIFY(invoke(r.control.get(), "readUserCoeff"));
    else if (byButton)
        r.options.pbCoeReadMan->click();
    else
        QVERIFY(invoke(r.control.get(), "readAdminCoeff"));

    QCOMPARE(adminValues(r.options), before);
    QCOMPARE(userBox(r.options, 3)->value(), 7.7);
    // "isn" matches both spellings, so a question about the wrong block shows up in the list too.
    const QStringList questions = r.messages.texts().filter(QStringLiteral("isn"));
    QCOMPARE(questions, question.isEmpty() ? QStringList() : QStringList{question});
    // Nothing was written after the answer No.
    QCOMPARE(r.radio()->requests(1, admin ? 0x0D : 0x0F).size(), 0);
}

void tst_Kalyx2Calibration::fileRoundTrip()
{
    ControlRig r(subnet);
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    QTemporaryDir dir;
    fillAdmin(r.options, 21);
    const QVector<double> saved = adminValues(r.options);
    // The chooser hands this path to the save and to the load.
    chosenPath = dir.filePath(QStringLiteral("unit.cff"));
    chooserCalls.clear();
    r.control->setFileChooser(chooser);

    QVERIFY(invoke(r.control.get(), "writeAdminCoeffToFile"));
    QVERIFY(QFileInfo::exists(chosenPath));
    // Choosing a file makes its folder the calibration folder, where the next dialog starts.
    QCOMPARE(r.control->calibrationFolder(), QFileInfo(dir.path()).absoluteFilePath());
    // Every key of the group "root" holds its widget's value.
    QSettings file(chosenPath, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("root"));
    // The equal count rules out extra keys; the loop below then proves each expected one.
    QCOMPARE(file.childKeys().size(), AdminCalibration::valueCount);
    for (int i = 0; i < AdminCalibration::valueCount; ++i)
        QCOMPARE(file.value(QLatin1String(AdminCalibration::values()[i].key)).toDouble(), saved[i]);

    // Other values on the page first, so that equality afterwards comes from the file.
    fillAdmin(r.options, 22);
    QVERIFY(invoke(r.control.get(), "readAdminCoeffFromFile"));
    QCOMPARE(adminValues(r.options), saved);
    QCOMPARE(chooserCalls.size(), 2);
    // Opening starts in the remembered folder without a file name, while saving proposes one.
    QCOMPARE(chooserCalls[1], QStringLiteral("open|Open File|%1|Calibrations (*.cff)").arg(r.control->calibrationFolder()));
    // Loading sends nothing to the device.
    QCOMPARE(r.radio()->requests(1, 0x0D).size(), 0);
}

void tst_Kalyx2Calibration::proposedName_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("name");
    // The proposed name ends in the serial number that the radio reports, here 345. Without an
    // answer that place stays empty and the dialog still appears.
    QTest::newRow("serial known") << true << QStringLiteral("/Kalyx2_345.cff");
    QTest::newRow("no information") << false << QStringLiteral("/Kalyx2_.cff");
}

void tst_Kalyx2Calibration::proposedName()
{
    QFETCH(bool, answers);
    QFETCH(QString, name);
    ControlRig r(subnet); // serial 345
    QVERIFY2(r.radio().isUp(), qPrintable(r.radio().error()));
    if (!answers) {
        SimRadio::Fault f;
        // Hits the one command 0x1A; the kind of the fault keeps its default.
        f.command = 0x1A;
        r.radio()->addFault(f);
    }
    chosenPath.clear(); // cancelled: nothing is written
    chooserCalls.clear();
    r.control->setFileChooser(chooser);
    const QString folderBefore = r.control->calibrationFolder();
    QVERIFY(invoke(r.control.get(), "writeAdminCoeffToFile"));
    QCOMPARE(chooserCalls,
             QStringList{QStringLiteral("save|Save File|%1%2|Calibrations (*.cff)").arg(folderBefore, name)});
    // A cancelled dialog must not change the remembered folder.
    QCOMPARE(r.control->calibrationFolder(), folderBefore);
}

void tst_Kalyx2Calibration::fileFallbacks_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<double>("expected");
    // Ranges belong to the key and not to the group: 0.95 is accepted for 2 m but refused for 160
    // m, which then takes its fallback 0.4.
    QTest::newRow("2 m takes 0.95") << "root" << "Power2M" << "0.95" << "dsbManuf2" << 0.95;
    QTest::newRow("160 m refuses 0.95") << "root" << "Power160M" << "0.95" << "dsbManuf160" << 0.4;
    QTest::newRow("frequency out of range") << "root" << "Frequency" << "1.5" << "dsbAdminFreqCorrect" << 0.0;
    QTest::newRow("frequency in range") << "root" << "Frequency" << "-0.25" << "dsbAdminFreqCorrect" << -0.25;
    QTest::newRow("OF not a number") << "root" << "OF2" << "abc" << "dsbOF2" << 2.5;
    QTest::newRow("preamp below range") << "root" << "HfPreampM10" << "-61" << "dsbHfPreampM10" << 20.0;
    QTest::newRow("LNA at its edge") << "root" << "LnaPreampP10" << "60" << "dsbVhfPreampLNAP10" << 60.0;
    // The file holds a different key than the widget looked at, so this row covers a value that is
    // missing.
    QTest::newRow("power meter missing") << "root" << "OF0" << "3" << "dsbPowerMeter40" << 1.0;
    QTest::newRow("no group root") << "other" << "Power12M" << "0.2" << "dsbManuf12" << 0.4;
}

void tst_Kalyx2Calibration::fileFallbacks()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, widget);
    QFETCH(double, expected);
    ControlRig r(0);
    QTemporaryDir dir;
    chosenPath = dir.filePath(QStringLiteral("in.cff"));
    {
        QSettings file(chosenPath, QSettings::IniFormat);
        // QSettings turns the part before the slash into the section of the file.
        file.setValue(group + QLatin1Char('/') + key, text);
    }
    QDoubleSpinBox* target = r.options.findChild<QDoubleSpinBox*>(widget);
    QVERIFY(target);
    // The start value must differ from the expected one. The maximum does, unless it is itself
    // expected, and then the minimum is taken.
    target->setValue(target->maximum() == expected ? target->minimum() : target->maximum());
    r.control->setFileChooser(chooser);
    QVERIFY(invoke(r.control.get(), "readAdminCoeffFromFile"));
    QCOMPARE(target->value(), expected);
}

void tst_Kalyx2Calibration::fileText_data()
{
    // The file's text as it reaches the reader; Power2M (range 0..1,
    // fallback 0.65) is the value looked at.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << QByteArray("[root]\nPower2M=0.95\n") << 0.95;
    QTest::newRow("CR LF line ends") << QByteArray("[root]\r\nPower2M=0.95\r\n") << 0.95;
    QTest::newRow("spaces around") << QByteArray("  [ root ]\n  Power2M = 0.95  \n") << 0.95;
    QTest::newRow("quoted") << QByteArray("[root]\nPower2M=\"0.95\"\n") << 0.95;
    QTest::newRow("comment after the value") << QByteArray("[root]\nPower2M=0.95 ; by hand\n") << 0.95;
    // A later line replaces an earlier one, also when the group is opened a second time as in the
    // next row.
    QTest::newRow("the last of two") << QByteArray("[root]\nPower2M=0.5\nPower2M=0.95\n") << 0.95;
    QTest::newRow("root given twice") << QByteArray("[root]\n[other]\nPower2M=0.5\n[root]\nPower2M=0.95\n") << 0.95;
    QTest::newRow("exponent") << QByteArray("[root]\nPower2M=9.5e-1\n") << 0.95;
    QTest::newRow("in another group") << QByteArray("[root]\n[other]\nPower2M=0.95\n") << 0.65;
    QTest::newRow("before any group") << QByteArray("Power2M=0.95\n[root]\n") << 0.65;
    QTest::newRow("commented out") << QByteArray("[root]\n;Power2M=0.95\n#Power2M=0.9\n") << 0.65;
    // Keys are case-sensitive here.
    QTest::newRow("key in other case") << QByteArray("[root]\npower2m=0.95\n") << 0.65;
    QTest::newRow("not finite") << QByteArray("[root]\nPower2M=inf\n") << 0.65;
    QTest::newRow("not a number") << QByteArray("[root]\nPower2M=0.9x\n") << 0.65;
    // A comma makes this no single number; taking the first part would give 0.5, which is in range
    // and would go unnoticed.
    QTest::newRow("two values") << QByteArray("[root]\nPower2M=0.5, 0.9\n") << 0.65;
    QTest::newRow("no value") << QByteArray("[root]\nPower2M=\n") << 0.65;
    // The length is given because the text would otherwise end at the NUL. The literal is split so
    // that the 5 is not read as part of the octal escape.
    QTest::newRow("NUL inside") << QByteArray("[root]\nPower2M=0.9\0" "5\n", 21) << 0.65;
    // A serialised value is not read as one: this list claims 2^31 entries.
    QTest::newRow("serialised list") << QByteArray("[root]\nPower2M=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n") << 0.65;
    QTest::newRow("serialised double")
        << QByteArray("[root]\nPower2M=@Variant(\\0\\0\\0\\x6\\0?\\xee\\x66\\x66\\x66\\x66\\x66\\x66)\n") << 0.65;
    QTest::newRow("empty") << QByteArray() << 0.65;
}

void tst_Kalyx2Calibration::fileText()
{
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    // Parses the bytes directly, without a page or a file.
    const AdminCalibration values = CalibrationFile::parse(text);
    // Index 11 is 2 m, the band of the key Power2M.
    QCOMPARE(values.power[11], expected);
    // Every other value is its fallback.
    const AdminCalibration fallbacks = AdminCalibration::fallbacks();
    // The other values show that a bad line does not disturb its neighbours. The loop stops before
    // the last index; the frequency is compared by its field below.
    for (int i = 0; i < AdminCalibration::valueCount - 1; ++i)
        if (i != 11)
            QCOMPARE(values.at(i), fallbacks.at(i));
    QCOMPARE(values.frequency, fallbacks.frequency);
}

void tst_Kalyx2Calibration::fileKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: the file is read
    QTest::newRow("padded to the bound") << "at bound" << "";
    // 1048577 is one more than the bound of 1048576 bytes, so this row and the one above fix the
    // limit to the byte.
    QTest::newRow("one byte beyond the bound") << "beyond bound" << "is too large: 1048577 bytes";
    QTest::newRow("sparse 300 MB") << "sparse" << "is too large: 314572800 bytes";
    QTest::newRow("FIFO") << "fifo" << "is not a regular file";
    QTest::newRow("folder") << "folder" << "is a folder, not a file.";
    QTest::newRow("character device") << "device" << "is not a regular file";
    QTest::newRow("missing") << "missing" << "cannot be read: No such file or directory.";
}

void tst_Kalyx2Calibration::fileKinds()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    ControlRig r(0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // Values the file holds, and others on the page before it is read.
    fillAdmin(r.options, 31);
    const QVector<double> inFile = adminValues(r.options);
    const QString written = dir.filePath(QStringLiteral("written.cff"));
    AdminCalibration saved;
    // Copies the page into the structure by index, in the same order that adminValues uses.
    for (int i = 0; i < AdminCalibration::valueCount; ++i)
        saved.at(i) = inFile[i];
    QVERIFY(CalibrationFile::write(written, saved));
    QFile source(written);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    fillAdmin(r.options, 32);
    const QVector<double> before = adminValues(r.options);
    // Were both sets equal, the checks below could not tell a refused file from a loaded one.
    QVERIFY(before != inFile);

    chosenPath = dir.filePath(QStringLiteral("chosen.cff"));
    if (kind == "at bound" || kind == "beyond bound") {
        const qint64 size = CalibrationFile::maxFileBytes + (kind == "beyond bound" ? 1 : 0);
        // The padding is a comment line: a semicolon, as many x as needed and a line end. The
        // values before it stay readable, so size alone decides between the two rows.
        QByteArray padded = text + ';';
        padded += QByteArray(int(size - padded.size() - 1), 'x') + '\n';
        QCOMPARE(qint64(padded.size()), size);
        QVERIFY(filefaults::writeFile(chosenPath, padded));
    } else if (kind == "sparse") {
        QVERIFY(filefaults::makeSparseFile(chosenPath, 300LL * 1024 * 1024, text));
    } else if (kind == "fifo") {
        QVERIFY(filefaults::makeFifo(chosenPath));
    } else if (kind == "folder") {
        chosenPath = dir.path();
    } else if (kind == "device") {
        // This device delivers zeros without end, so a reader that waits for the end of the file
        // would not return. The row "missing" has no branch: its path is simply not created.
        chosenPath = QStringLiteral("/dev/zero");
    }
    r.control->setFileChooser(chooser);

    // A read stuck on the FIFO is freed after a while and fails the row.
    filefaults::FifoWatchdog watchdog(chosenPath, 15000);
    // The count before and after shows how much the refusal cost. A negative count skips that
    // check at the end.
    const qint64 readBefore = filefaults::bytesReadSoFar();
    QVERIFY(invoke(r.control.get(), "readAdminCoeffFromFile"));
    const qint64 readAfter = filefaults::bytesReadSoFar();
    QVERIFY2(!watchdog.fired(), "the calibration reader blocked on the FIFO");

    // The file at the bound loads in full and without a window.
    if (reason.isEmpty()) {
        QCOMPARE(adminValues(r.options), inFile);
        QVERIFY(r.messages.shown.isEmpty());
        return;
    }
    QCOMPARE(adminValues(r.options), before); // nothing taken from a refused file
    QCOMPARE(r.messages.shown.size(), 1);
    const rig::Shown& m = r.messages.shown.first();
    QCOMPARE(m.icon, QMessageBox::Warning);
    QCOMPARE(m.text, QStringLiteral("Can't load calibration!"));
    // The window has to name the reason and the file, so the user knows which choice was refused.
    QVERIFY2(m.informativeText.contains(reason), qPrintable(m.informativeText));
    QVERIFY2(m.informativeText.contains(chosenPath), qPrintable(m.informativeText));
    // Refused before its content is read.
    if (readBefore >= 0)
        QVERIFY2(readAfter - readBefore < 64 * 1024, qPrintable(QString::number(readAfter - readBefore)));
}

void tst_Kalyx2Calibration::managerValues_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<uint>("index");
    QTest::addColumn<QString>("widget"); // empty: nothing may change
    QTest::addColumn<double>("value");
    QTest::newRow("power 2 m") << QByteArray("setRootPowerCorrectionFromManager") << 11u << "dsbManuf2" << 0.73;
    // Bands run from 0 to 11, so 12 is the first index beyond the end. The OF and preamp rows test
    // their ends in the same way, with 4 and 12.
    QTest::newRow("power band 12") << QByteArray("setRootPowerCorrectionFromManager") << 12u << QString() << 0.73;
    QTest::newRow("OF 3") << QByteArray("setRootOfCorrectionFromManager") << 3u << "dsbOF3" << 5.5;
    QTest::newRow("OF 4") << QByteArray("setRootOfCorrectionFromManager") << 4u << QString() << 5.5;
    QTest::newRow("preamp 11") << QByteArray("setRootPreampCorrectionFromManager") << 11u << "dsbVhfPreampLNAP10" << -12.5;
    QTest::newRow("preamp 12") << QByteArray("setRootPreampCorrectionFromManager") << 12u << QString() << -12.5;
}

void tst_Kalyx2Calibration::managerValues()
{
    QFETCH(QByteArray, slot);
    QFETCH(uint, index);
    QFETCH(QString, widget);
    QFETCH(double, value);
    ControlRig r(0);
    const QVector<double> before = adminValues(r.options);
    bool ok;
    // This slot takes one more number in front of the index. The argument types must match its
    // signature, or the call finds no slot and gives false.
    if (slot == "setRootPreampCorrectionFromManager")
        ok = QMetaObject::invokeMethod(r.control.get(), slot.constData(), Q_ARG(quint32, 0u), Q_ARG(quint32, index),
                                       Q_ARG(double, value));
    else
        ok = QMetaObject::invokeMethod(r.control.get(), slot.constData(), Q_ARG(quint32, index), Q_ARG(double, value));
    QVERIFY(ok);
    const QVector<double> after = adminValues(r.options);
    // Counts the widgets that differ: a valid index must move one and leave the rest alone, an
    // invalid one must move none.
    int changed = 0;
    for (int i = 0; i < after.size(); ++i)
        changed += after[i] != before[i];
    if (widget.isEmpty()) {
        QCOMPARE(changed, 0);
    } else {
        QCOMPARE(changed, 1);
        QCOMPARE(r.options.findChild<QDoubleSpinBox*>(widget)->value(), value);
    }
}

void tst_Kalyx2Calibration::calibrationFolder_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<QString>("expected");
    QTest::newRow("non-Latin folder")
        << QVariant(QStringLiteral("/srv/калибровка/Ωμέγα").toUtf8()) << QStringLiteral("/srv/калибровка/Ωμέγα");
    // A lone byte FC is not valid UTF-8, so the text is read as Latin-1 and gives the ü.
    QTest::newRow("older Latin-1 bytes") << QVariant(QByteArray("/home/m\xFCller")) << QStringLiteral("/home/müller");
    QTest::newRow("no key") << QVariant() << Common::settingsPath();
    // An empty value and a missing key differ: the first keeps the current folder, the second goes
    // back to the settings folder.
    QTest::newRow("empty keeps the folder") << QVariant(QByteArray()) << QStringLiteral("/kept");
    // The length 9 keeps the zero byte and the text behind it in the stored value; the folder must
    // end before it.
    QTest::newRow("cut at a zero byte") << QVariant(QByteArray("/a/b\0junk", 9)) << QStringLiteral("/a/b");
}

void tst_Kalyx2Calibration::calibrationFolder()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    ControlRig r(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));

    // Start from a known folder.
    {
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Kalyx2"));
        // A known folder that is not the default, so keeping it and falling back to the default
        // can be told apart.
        s.setValue(QStringLiteral("ControlKalyx2/path"), QByteArray("/kept"));
    }
    {
        QSettings s(path, QSettings::IniFormat);
        // The controller's key is relative to the group the caller has opened.
        s.beginGroup(QStringLiteral("Kalyx2"));
        r.control->readSettings(&s);
    }
    QCOMPARE(r.control->calibrationFolder(), QStringLiteral("/kept"));

    {
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Kalyx2"));
        if (stored.isValid())
            s.setValue(QStringLiteral("ControlKalyx2/path"), stored);
        else
            s.remove(QStringLiteral("ControlKalyx2/path"));
    }
    {
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Kalyx2"));
        r.control->readSettings(&s);
    }
    QCOMPARE(r.control->calibrationFolder(), expected);

    // What is written reads back unchanged through a fresh file.
    const QString again = dir.filePath(QStringLiteral("again.ini"));
    {
        // No group is opened here, for writing or for reading, so the key sits at the top level on
        // both sides.
        QSettings s(again, QSettings::IniFormat);
        r.control->writeSettings(&s);
    }
    // A second controller has not seen the folder, so what it reports comes from the file or from
    // its own default.
    ControlRig other(0);
    {
        QSettings s(again, QSettings::IniFormat);
        other.control->readSettings(&s);
    }
    QCOMPARE(other.control->calibrationFolder(), expected);
}

NETTEST_MAIN(tst_Kalyx2Calibration)
#include "tst_kalyx2_calibration.moc"
