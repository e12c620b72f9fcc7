// The test stand's HID link without a stand attached, its report encoding and
// decoding, the measurements kept by the stand object and what its getters
// report: the program's sensor hub.

#include "HidControl.h"
#include "SensorsControl.h"
#include "Stend.h"
#include "StendPrivate.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Builds the 18-byte payload as the link passes it on, without the report number in front. Each
// 16-bit value goes low byte first: a voltage of 0x8000 puts 0x00 at byte 4 and 0x80 at byte 5.
// Bytes not written here stay zero.
QByteArray inputPayload(quint16 voltage, quint16 current, quint16 forward, quint16 reflected, quint8 extLow,
                        quint8 extHigh)
{
    QByteArray p(18, '\0');
    auto put = [&p](int at, quint16 v) {
        p[at] = char(v & 0xff);
        p[at + 1] = char(v >> 8);
    };
    put(4, voltage);
    put(6, current);
    put(10, forward);
    put(12, reflected);
    p[16] = char(extLow);
    p[17] = char(extHigh);
    return p;
}

} // namespace

// Qt Test runs each slot once per row of its _data partner. Every run builds its own link and
// stand, so only the SensorsControl singleton carries values from one row to the next.
class TstTestStand : public QObject
{
    Q_OBJECT

private slots:
    void linkWithoutStand();
    void outputReport_data();
    void outputReport();
    void inputReportInputs_data();
    void inputReportInputs();
    void inputReportReadings();
    void shortInputIgnored();
    void swrLimits_data();
    void swrLimits();
    void gettersReportTheSensorHub_data();
    void gettersReportTheSensorHub();
};

void TstTestStand::linkWithoutStand()
{
    HidControl hid;
    const QStringList names = hid.devices();
    // Whatever is attached, an index beyond the list never opens.
    QVERIFY(!hid.hidOpen(true, uint(names.size())));
    QVERIFY(!hid.isRunning());
    // Closing a link that was never opened succeeds, and the index is not checked then.
    QVERIFY(hid.hidOpen(false, 5));
    QCOMPARE(hid.writeBuf({0x01, 0x02}), -1);
    QByteArray buffer(19, '\0');
    QCOMPARE(hid.readBuf(&buffer), -1);
    // A failed read must leave the buffer at its full length, room for the report number and 18
    // payload bytes.
    QCOMPARE(buffer.size(), 19);
}

// The keys are bits of the first byte: dot 0x01, dash 0x02, PTT 0x04, hand PTT 0x10. "POM"
// therefore gives 0x04 + 0x01 + 0x10 = 0x15. Attenuator and measuring mode share the second byte.
void TstTestStand::outputReport_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("report");

    // Keys pressed in order on a fresh stand; the report after the last one.
    QTest::newRow("PTT") << "P" << QByteArray::fromHex("040000000000");
    QTest::newRow("PTT, dot") << "PO" << QByteArray::fromHex("050000000000");
    QTest::newRow("PTT, dot, hand PTT") << "POM" << QByteArray::fromHex("150000000000");
    QTest::newRow("dash") << "A" << QByteArray::fromHex("020000000000");
    QTest::newRow("dash released") << "Aa" << QByteArray::fromHex("000000000000");
    QTest::newRow("attenuator and measuring mode") << "TU" << QByteArray::fromHex("003000000000");
}

void TstTestStand::outputReport()
{
    QFETCH(QString, keys);
    QFETCH(QByteArray, report);

    HidControl hid;
    StendPrivate stand(&hid);
    // The link stays closed, so the result is read from the stand's buffer, which the setters
    // update all the same. A letter without a case is skipped silently: a new key in the table
    // needs one here.
    for (QChar k : keys) {
        switch (k.toLatin1()) {
        case 'P': stand.setPTT(true); break;
        case 'O': stand.setDOT(true); break;
        case 'M': stand.setMH31(true); break;
        case 'A': stand.setDASH(true); break;
        case 'a': stand.setDASH(false); break;
        case 'T': stand.setAtt(true); break;
        case 'U': stand.setUpitIpitMode(true); break;
        }
    }
    QCOMPARE(stand.buffer().toHex(), report.toHex());
}

void TstTestStand::inputReportInputs_data()
{
    QTest::addColumn<quint8>("low");
    QTest::addColumn<quint8>("high");
    QTest::addColumn<uint>("bit");
    QTest::addColumn<bool>("on");

    // 0x81 sets inputs 0 and 7. The high byte starts at input 8, so its 0x02 is input 9.
    QTest::newRow("input 0") << quint8(0x81) << quint8(0x02) << 0u << true;
    QTest::newRow("input 1") << quint8(0x81) << quint8(0x02) << 1u << false;
    QTest::newRow("input 7") << quint8(0x81) << quint8(0x02) << 7u << true;
    QTest::newRow("input 8") << quint8(0x81) << quint8(0x02) << 8u << false;
    QTest::newRow("input 9") << quint8(0x81) << quint8(0x02) << 9u << true;
    QTest::newRow("input 15") << quint8(0x00) << quint8(0x80) << 15u << true;
    // With every bit set, a false answer can only come from the range limit.
    QTest::newRow("no input 16") << quint8(0xff) << quint8(0xff) << 16u << false;
}

void TstTestStand::inputReportInputs()
{
    QFETCH(quint8, low);
    QFETCH(quint8, high);
    QFETCH(uint, bit);
    QFETCH(bool, on);

    HidControl hid;
    Stend stand(&hid);
    // The stand's private part listens to the link's reports.
    emit hid.hidData(inputPayload(0, 0, 0, 0, low, high));
    // Checked without waiting: the report has to be decoded before the emit returns.
    QCOMPARE(stand.extCtrl(bit), on);
}

void TstTestStand::inputReportReadings()
{
    HidControl hid;
    StendPrivate stand(&hid);
    // Half the 3.3 V reference on the voltage input; forward 3/4 and
    // reflected 1/4 of full scale give SWR (0.75 + 0.25) / (0.75 - 0.25) = 2.
    stand.readState(inputPayload(0x8000, 0x4000, 0xC000, 0x4000, 0, 0));
    // 0x8000 is half of full scale, 1.65 V, and the factor 7.663 makes it about 12.64. The
    // tolerances are wide enough for a full scale of either 65535 or 65536.
    QVERIFY(std::abs(stand.Upit() - 1.65 * 7.663) < 1e-3);
    QVERIFY(std::abs(stand.Ipit() - 0.825 * 3.12676) < 1e-3);
    QVERIFY(std::abs(stand.Swr() - 2.0) < 1e-4);
    // Power follows the forward input alone: 3/4 of 3.3 V is 2.475.
    QVERIFY(std::abs(stand.Pwr() - 2.475) < 1e-4);
}

void TstTestStand::shortInputIgnored()
{
    HidControl hid;
    StendPrivate stand(&hid);
    // Only the last byte is cut off. Voltage and the low inputs are still present, so zero
    // readings show that a short payload is dropped whole, not decoded in part.
    stand.readState(inputPayload(0x8000, 0, 0, 0, 0xff, 0).left(17));
    QCOMPARE(stand.Upit(), 0.0);
    QVERIFY(!stand.extCtrl(0));
}

void TstTestStand::swrLimits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");

    QTest::newRow("below 1") << 0.5 << 1.0;
    QTest::newRow("within") << 1.7 << 1.7;
    QTest::newRow("above 11") << 20.0 << 11.0;
    // NaN fails every ordered comparison, so limits made of comparisons alone can let it through;
    // it has to end up as 1.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0;
}

void TstTestStand::swrLimits()
{
    QFETCH(double, value);
    QFETCH(double, stored);
    HidControl hid;
    Stend stand(&hid);
    stand.setSwr(value);
    // Read through given(), because Swr() answers from the sensor hub.
    QCOMPARE(stand.given().swr, stored);
}

void TstTestStand::gettersReportTheSensorHub_data()
{
    QTest::addColumn<float>("u");
    QTest::addColumn<float>("i");
    QTest::addColumn<float>("peak");
    QTest::addColumn<float>("swr");
    QTest::addColumn<double>("reportedSwr");

    QTest::newRow("transmitting") << 13.8f << 2.5f << 50.0f << 1.5f << double(1.5f);
    // Below 3 W of peak power the hub reports an SWR of 1.
    QTest::newRow("below 3 W") << 12.1f << 0.75f << 2.0f << 3.0f << 1.0;
    QTest::newRow("idle") << 0.0f << 0.0f << 0.0f << 1.0f << 1.0;
}

void TstTestStand::gettersReportTheSensorHub()
{
    QFETCH(float, u);
    QFETCH(float, i);
    QFETCH(float, peak);
    QFETCH(float, swr);
    QFETCH(double, reportedSwr);

    HidControl hid;
    Stend stand(&hid);
    // The hub outlives the row, so all four values are set anew before anything is compared.
    SensorsControl* hub = SensorsControl::instance();
    hub->setU(u);
    hub->setI(i);
    hub->setPowerPeak(peak);
    hub->setSwr(swr);
    // What the device hands the stand is kept, and not what it reports.
    stand.setUpit(99.0);
    stand.setIpit(98.0);
    stand.setPwr(97.0);
    stand.setSwr(5.0);
    // The expected value is the float widened to double: 13.8f widened is not the double 13.8.
    QCOMPARE(stand.Upit(), double(u));
    QCOMPARE(stand.Ipit(), double(i));
    QCOMPARE(stand.Pwr(), double(peak));
    QCOMPARE(stand.Swr(), reportedSwr);
    const Stend::Given given = stand.given();
    QCOMPARE(given.upit, 99.0);
    QCOMPARE(given.ipit, 98.0);
    QCOMPARE(given.pwr, 97.0);
    QCOMPARE(given.swr, 5.0);
    // The hub's next value is the next answer.
    hub->setU(u + 1.0f);
    // Guards against a getter that keeps the hub's earlier value.
    QCOMPARE(stand.Upit(), double(u + 1.0f));
}

QTEST_MAIN(TstTestStand)
#include "tst_teststand.moc"
