/*
 * Feeds blocks of complex samples with known power or peaks to the receive meter, the peak meter
 * and the squelch, and checks the results against values worked out separately. The receive meter
 * moves only part of the way to a new level with each block, so the number of blocks fed before a
 * reading decides what is expected. Each test therefore builds its own objects. Methods ending in
 * _data fill a table, and the method of the same name runs once per row.
 */
#include "tarvPeakMeter.h"
#include "tarvRxMeter.h"
#include "tarvSql.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using cpx = Kestrova::complex<double>;

namespace {

// A block whose real parts peak at re and imaginary parts at im.
std::vector<cpx> peaks(double re, double im)
{
    std::vector<cpx> v = sigtest::noise(200, 5, 0.01);
    // The real peak is negative, so a meter that took the largest value instead of the largest
    // magnitude would miss it.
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
    void adcLevelsOfTheScan_data();
    void adcLevelsOfTheScan();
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
    // After k blocks 0.95^k of the first distance is left. At full scale the S-meter reads -133 dB
    // after one block and about -6.45 dB after 60, the squelch value -127.4 and about -0.49 dB.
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
    // The fall starts from the reading reached, not from levelDb. That reading has to lie above
    // low, or the falling rate would not apply: at full scale this takes 52 blocks, since 140 *
    // 0.95^k drops under 10 only then.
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
    // The climb from -140 leaves 40 * 0.95^k dB, which is under 1e-6 from block 342 on, so the
    // start value no longer counts.
    for (int k = 0; k < 3000; ++k)
        meter.process(zeros.data(), 200);
    meter.getDbm(&dbm);
    meter.getDbmForSql(&sql);
    QVERIFY(std::fabs(dbm + 100.0) < 1e-6);
    QVERIFY(std::fabs(sql + 100.0) < 1e-6);
    // A block that is not a number counts as -100 as well.
    std::vector<cpx> bad(200, cpx{std::numeric_limits<double>::quiet_NaN(), 0.0});
    // A NaN taken into the running value would stay in later readings, so the meter is read again
    // after this block.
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
    // After 4001 blocks in all, 0.995^4001 of the distance is left, about 2e-9, far inside the
    // 0.01 dB allowed.
    for (int k = 0; k < 4000; ++k)
        meter.processADC(block.data(), int(block.size()));
    meter.getAdc(&i, &q);
    QVERIFY2(std::fabs(i + 6.0206) < 0.01, qPrintable(QString::number(i)));
    QVERIFY2(std::fabs(q + 12.0412) < 0.01, qPrintable(QString::number(q)));
}

void TestMeters::adcLevelsOfTheScan_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("at");    // a part set to `value` (the imaginary one at odd `at`), -1: none
    QTest::addColumn<double>("value");
    QTest::newRow("one sample") << 1 << 1 << -0.5;
    // Index 13 is the imaginary part of sample 6, the last of seven: the sample is at / 2.
    QTest::newRow("seven samples, the last") << 7 << 13 << 0.75;
    QTest::newRow("eight samples, a trough") << 8 << 4 << -0.9;
    QTest::newRow("nine samples, in the tail") << 9 << 16 << 0.8;
    QTest::newRow("a pass of 1600") << 1600 << 2001 << -0.6;
    QTest::newRow("4096, the last part") << 4096 << 8191 << 0.95;
    QTest::newRow("a part that is not a number") << 1600 << 333 << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("the first part not a number") << 1600 << 0 << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << 300 << 41 << -std::numeric_limits<double>::infinity();
    QTest::newRow("zeros of both signs") << 40 << -1 << 0.0;
}

// The ADC levels are those of the smallest and largest parts as a scan in
// order finds them (std::min and std::max from the first sample on), bit
// for bit, whatever the length.
void TestMeters::adcLevelsOfTheScan()
{
    QFETCH(int, samples);
    QFETCH(int, at);
    QFETCH(double, value);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> d(-0.3, 0.3);
    std::vector<cpx> block(static_cast<size_t>(samples));
    // The signs of the zeros follow two bits of k, so four samples in a row cover the four
    // pairings of +0.0 and -0.0.
    for (size_t k = 0; k < block.size(); ++k)
        block[k] = at < 0 ? cpx{(k & 1) ? -0.0 : 0.0, (k & 2) ? -0.0 : 0.0} : cpx{d(rng), d(rng)};
    // Treats the block as a flat run of doubles, re before im, which needs cpx to hold just those
    // two without padding.
    if (at >= 0)
        reinterpret_cast<double*>(block.data())[at] = value;
    // Where a NaN sits matters: comparisons with it are false, so std::min and std::max keep their
    // first argument. A NaN later in the block is skipped, while one in the first sample stays in
    // both limits to the end.
    double minRe = block[0].re, maxRe = block[0].re, minIm = block[0].im, maxIm = block[0].im;
    for (const cpx& s : block) {
        minRe = std::min(minRe, s.re);
        maxRe = std::max(maxRe, s.re);
        minIm = std::min(minIm, s.im);
        maxIm = std::max(maxIm, s.im);
    }
    // The floor of 3.16e-8 keeps log10 away from zero and stands for -150 dB, so a block of zeros
    // counts as -150. The -100 is for results that isValidDouble refuses.
    auto level = [](double low, double high) {
        const double l = 20.0 * std::log10(std::max(std::max(std::fabs(low), std::fabs(high)), 3.162277660168379e-8));
        return tarvRxMeter::isValidDouble(l) ? l : -100.0;
    };
    tarvRxMeter meter, again;
    meter.processADC(block.data(), samples);
    again.processADC(block.data(), samples);
    again.processADC(block.data(), samples);
    double i = 0.0, q = 0.0, i2 = 0.0, q2 = 0.0;
    meter.getAdc(&i, &q);
    again.getAdc(&i2, &q2);
    // From the first level of -120 dB, 0.5 % of the way per block.
    const double alpha = 0.005, keep = 1.0 - alpha;
    // The checks below use ==, so the form of the sum counts: an equal formula such as level +
    // keep * (-120 - level) may round differently in the last bit.
    const double wantI = keep * -120.0 + alpha * level(minRe, maxRe);
    const double wantQ = keep * -120.0 + alpha * level(minIm, maxIm);
    QVERIFY2(i == wantI, qPrintable(QStringLiteral("%1 against %2").arg(i, 0, 'g', 17).arg(wantI, 0, 'g', 17)));
    QVERIFY2(q == wantQ, qPrintable(QStringLiteral("%1 against %2").arg(q, 0, 'g', 17).arg(wantQ, 0, 'g', 17)));
    QVERIFY(i2 == keep * wantI + alpha * level(minRe, maxRe));
    QVERIFY(q2 == keep * wantQ + alpha * level(minIm, maxIm));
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
    // One block is enough here: the reading is not smoothed, and dBm() gives the louder of the two
    // parts.
    QVERIFY(std::fabs(meter.dBm() - std::max(levelRe, levelIm)) < 1e-3);
    // A null block returns 0.0 as its first level and leaves dBm() at the last reading.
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
    // Exactly 3 dB below stays open, which makes the limit a strict comparison.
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
    // process() works on x in place, so the open rows need a copy to compare with.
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
