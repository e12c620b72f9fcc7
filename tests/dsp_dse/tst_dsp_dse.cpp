#include "SurrounfCW.h"

#include "../dsp_rx_support/AudioTools.h"
#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace rxtest;

class TestBinauralCw : public QObject
{
    Q_OBJECT
private slots:
    void sidesByPitch_data();
    void sidesByPitch();
    void disabledLeavesBlock();
    void emptyBlockWarns();
};

void TestBinauralCw::sidesByPitch_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<double>("minLeftOverRightDb");
    QTest::addColumn<double>("maxLeftOverRightDb");
    QTest::addColumn<double>("minLouderDb");
    // Pitch 700 Hz, 140 taps: the two bands meet at the pitch. A tone inside
    // one band keeps its level on that side; a tone at the pitch lies on both
    // bands' edges and is shared between the sides, each of which gets about
    // half its power (-3 dB, and the short filters' edges take a little more).
    QTest::newRow("400 Hz: left") << 400.0 << false << 10.0 << 100.0 << -1.0;
    QTest::newRow("1000 Hz: right") << 1000.0 << false << -100.0 << -10.0 << -1.0;
    QTest::newRow("700 Hz: middle") << 700.0 << false << -1.5 << 1.5 << -4.5;
    QTest::newRow("400 Hz swapped: right") << 400.0 << true << -100.0 << -10.0 << -1.0;
    QTest::newRow("1000 Hz swapped: left") << 1000.0 << true << 10.0 << 100.0 << -1.0;
}

// CW audio (a complex tone, as the CW shift leaves it) is spread between the
// left (re) and the right (im) channel by its pitch.
void TestBinauralCw::sidesByPitch()
{
    QFETCH(double, hz);
    QFETCH(bool, swap);
    QFETCH(double, minLeftOverRightDb);
    QFETCH(double, maxLeftOverRightDb);
    QFETCH(double, minLouderDb);
    SurrounfCW dse;
    dse.setEnable(true);
    dse.setSwap(swap);
    std::vector<cpx> x = sigtest::tone(12000, hz / audioRate, 0.5);
    inBlocks(x, 200, [&](cpx* b, size_t n) { dse.process(b, int(n)); });
    const double left = meanPower(realParts(x), 2000, x.size());
    const double right = meanPower(imagParts(x), 2000, x.size());
    const double ratio = toDb(left / right);
    QVERIFY2(ratio >= minLeftOverRightDb && ratio <= maxLeftOverRightDb, qPrintable(QString("%1 dB").arg(ratio)));
    // The louder side against the tone's own level (a real part of 0.5).
    const double louderDb = toDb(std::max(left, right) / 0.125);
    QVERIFY2(louderDb > minLouderDb, qPrintable(QString("%1 dB").arg(louderDb)));
}

void TestBinauralCw::disabledLeavesBlock()
{
    SurrounfCW dse;
    std::vector<cpx> x = sigtest::noise(500, 11);
    const std::vector<cpx> before = x;
    dse.process(x.data(), int(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(x[i].re == before[i].re && x[i].im == before[i].im);
}

void TestBinauralCw::emptyBlockWarns()
{
    SurrounfCW dse;
    dse.setEnable(true);
    cpx s{0.5, 0.25};
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^void SurrounfCW::process\\(COMPLEX \\*, int\\) 86 \\( .* , 0 "
                                                          "\\): Incorrect input parameters!$"));
    dse.process(&s, 0);
    QCOMPARE(s.re, 0.5);
    QCOMPARE(s.im, 0.25);
}

QTEST_APPLESS_MAIN(TestBinauralCw)
#include "tst_dsp_dse.moc"
