#include "tarvPeakMeter.h"
#include "tarvRxMeter.h"
#include "tarvSql.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using cpx = Kestrova::complex<double>;

namespace {

// A block whose real parts peak at re and imaginary parts at im.
std::vector<cpx> peaks(double re, double im)
{
    std::vector<cpx> v = sigtest::noise(200, 5, 0.01);
    v[17].re = -re;
    v[90].im = im;
    return v;
}

} // namespace

class TestMeters : public QObject
{
    Q_OBJECT
private slots:
    void channelLevelRisesAndFalls_data();
    void channelLevelRisesAndFalls();
    void silenceReadsMinus100();
    void adcLevels();
    void peakLevels_data();
    void peakLevels();
    void squelch_data();
    void squelch();
};

void TestMeters::channelLevelRisesAndFalls_data()
{
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<double>("levelDb");
    QTest::newRow("full scale") << 1.0 << 0.0;
    QTest::newRow("-20 dB") << 0.1 << -20.0;
    QTest::newRow("-120 dB reads 1.3 dB lower") << 1e-6 << -121.3;
}

// A tone of known power: the S-meter value climbs from -140 by 5 % of the
// difference per block, the squelch value by 9 %; when the signal drops to
// a tenth of its power, the S-meter falls by 1 % of the difference per block.
void TestMeters::channelLevelRisesAndFalls()
{
    QFETCH(double, amplitude);
    QFETCH(double, levelDb);
    tarvRxMeter meter;
    const std::vector<cpx> block = sigtest::tone(200, 0.0123, amplitude);
    double dbm = 0.0, sql = 0.0;
    for (int k = 1; k <= 60; ++k) {
        meter.process(block.data(), int(block.size()));
        meter.getDbm(&dbm);
        meter.getDbmForSql(&sql);
        QVERIFY(std::fabs(dbm - (levelDb + (-140.0 - levelDb) * std::pow(0.95, k))) < 1e-6);
        QVERIFY(std::fabs(sql - (levelDb + (-140.0 - levelDb) * std::pow(0.91, k))) < 1e-6);
    }
    std::vector<cpx> weaker = block;
    for (auto& s : weaker)
        s = {s.re / std::sqrt(10.0), s.im / std::sqrt(10.0)};
    const double start = dbm;
    const double low = levelDb - 10.0; // no row crosses -110 dB
    for (int k = 1; k <= 30; ++k) {
        meter.process(weaker.data(), int(weaker.size()));
        meter.getDbm(&dbm);
        QVERIFY(std::fabs(dbm - (low + (start - low) * std::pow(0.99, k))) < 1e-6);
    }
}

void TestMeters::silenceReadsMinus100()
{
    tarvRxMeter meter;
    const std::vector<cpx> zeros(200, cpx{0.0, 0.0});
    double dbm = 0.0, sql = 0.0;
    for (int k = 0; k < 3000; ++k)
        meter.process(zeros.data(), 200);
    meter.getDbm(&dbm);
    meter.getDbmForSql(&sql);
    QVERIFY(std::fabs(dbm + 100.0) < 1e-6);
    QVERIFY(std::fabs(sql + 100.0) < 1e-6);
    // A block that is not a number counts as -100 as well.
    std::vector<cpx> bad(200, cpx{std::numeric_limits<double>::quiet_NaN(), 0.0});
    meter.process(bad.data(), 200);
    meter.getDbm(&dbm);
    QVERIFY(std::fabs(dbm + 100.0) < 1e-6);
    meter.process(nullptr, 200);
    meter.process(zeros.data(), 0);
    meter.getDbm(&dbm);
    QVERIFY(std::fabs(dbm + 100.0) < 1e-6);
}

// Peaks of 0.5 and 0.25 in the real and imaginary parts: the ADC levels move
// from -120 towards -6.02 and -12.04 dB by 0.5 % per block.
void TestMeters::adcLevels()
{
    tarvRxMeter meter;
    const std::vector<cpx> block = peaks(0.5, 0.25);
    double i = 0.0, q = 0.0;
    meter.processADC(block.data(), int(block.size()));
    meter.getAdc(&i, &q);
    QVERIFY(std::fabs(i - (-120.0 * 0.995 + 0.005 * 20.0 * std::log10(0.5))) < 1e-9);
    for (int k = 0; k < 4000; ++k)
        meter.processADC(block.data(), int(block.size()));
    meter.getAdc(&i, &q);
    QVERIFY2(std::fabs(i + 6.0206) < 0.01, qPrintable(QString::number(i)));
    QVERIFY2(std::fabs(q + 12.0412) < 0.01, qPrintable(QString::number(q)));
}

void TestMeters::peakLevels_data()
{
    QTest::addColumn<double>("re");
    QTest::addColumn<double>("im");
    QTest::addColumn<double>("levelRe");
    QTest::addColumn<double>("levelIm");
    QTest::newRow("0.5 and 0.25") << 0.5 << 0.25 << -6.0206 << -12.0412;
    QTest::newRow("above +10 dB is limited") << 5.0 << 1.0 << 10.0 << 0.0;
    QTest::newRow("zeros read -100") << 0.0 << 0.0 << -100.0 << -100.0;
}

void TestMeters::peakLevels()
{
    QFETCH(double, re);
    QFETCH(double, im);
    QFETCH(double, levelRe);
    QFETCH(double, levelIm);
    std::vector<cpx> block(200, cpx{0.0, 0.0});
    block[3].re = re;
    block[150].im = -im;
    tarvPeakMeter meter;
    QCOMPARE(meter.dBm(), -80.0);
    const auto levels = meter.processReal(block.data(), int(block.size()));
    QVERIFY(std::fabs(levels.first - levelRe) < 1e-3);
    QVERIFY(std::fabs(levels.second - levelIm) < 1e-3);
    QVERIFY(std::fabs(meter.dBm() - std::max(levelRe, levelIm)) < 1e-3);
    const auto none = meter.processReal(nullptr, 10);
    QCOMPARE(none.first, 0.0);
    QVERIFY(std::fabs(meter.dBm() - std::max(levelRe, levelIm)) < 1e-3);
}

void TestMeters::squelch_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("level");
    QTest::addColumn<bool>("muted");
    // Threshold -90 dB: closed more than 3 dB below it.
    QTest::newRow("4 dB below: muted") << true << -94.0 << true;
    QTest::newRow("3 dB below: open") << true << -93.0 << false;
    QTest::newRow("above: open") << true << -50.0 << false;
    QTest::newRow("off: never muted") << false << -140.0 << false;
}

void TestMeters::squelch()
{
    QFETCH(bool, enabled);
    QFETCH(double, level);
    QFETCH(bool, muted);
    tarvSql sql;
    sql.setEnable(enabled);
    sql.setTreshold(-90.0);
    std::vector<cpx> x = sigtest::noise(200, 9);
    const std::vector<cpx> before = x;
    QVERIFY(sql.process(x.data(), int(x.size()), level));
    for (size_t i = 0; i < x.size(); ++i) {
        if (muted)
            QVERIFY(x[i].re == 0.0 && x[i].im == 0.0);
        else
            QVERIFY(x[i].re == before[i].re && x[i].im == before[i].im);
    }
}

QTEST_APPLESS_MAIN(TestMeters)
#include "tst_dsp_meters.moc"
