// The IQ notch bank: notches kept at their radio frequency while the DDS
// moves, the cut and what passes beside it, the inactive bank, ids out of
// range, and the fuzzy comparison that keeps a block's state.

#include "IQNotchFilter.h"
#include "MathConstants.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

using C = Kestrova::complex<double>;

namespace {

constexpr double rate = 39062.5;

std::vector<C> tone(double hz, size_t n, double amplitude = 0.1)
{
    std::vector<C> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double p = sigproc::twoPi * std::fmod(hz * double(i) / rate, 1.0);
        v[i] = {amplitude * std::cos(p), amplitude * std::sin(p)};
    }
    return v;
}

// Power of the block's tail (after the notch has settled), in blocks of 200
// as the receive path runs the bank.
double tailPower(IQNotchFilter& bank, std::vector<C> v)
{
    for (size_t at = 0; at < v.size(); at += 200)
        bank.process(v.data() + at, int(std::min<size_t>(200, v.size() - at)));
    double p = 0.0;
    const size_t from = v.size() / 2;
    for (size_t i = from; i < v.size(); ++i)
        p += v[i].re * v[i].re + v[i].im * v[i].im;
    return p / double(v.size() - from);
}

double dB(double ratio) { return 10.0 * std::log10(ratio); }

// A bank of eight with notch 0 at 7 101 000 Hz, 100 Hz wide.
void setUp(IQNotchFilter& bank, double dds)
{
    bank.setSampleRate(rate);
    bank.setDds(dds);
    bank.setFrequency(0, 7101000.0);
    bank.setWidth(0, 100.0);
    bank.setEnable(0, true);
    bank.setActive(true);
}

} // namespace

class TestIqNotch : public QObject
{
    Q_OBJECT

private slots:
    void pairMatchesAlone_data();
    void pairMatchesAlone();
    void construction();
    void cutFollowsDds_data();
    void cutFollowsDds();
    void inactiveLeavesSamplesUnchanged();
    void idOutOfRangeIgnored_data();
    void idOutOfRangeIgnored();
    void unchangedFrequencyKeepsState();
    void otherBandPasses();
};

void TestIqNotch::construction()
{
    IQNotchFilter bank(8);
    QCOMPARE(bank.size(), size_t(8));
    QCOMPARE(bank.dds(), 1900000.0);
    QCOMPARE(bank.sampleRate(), 39062.5);
    QVERIFY(!bank.active());
    for (size_t i = 0; i < 8; ++i) {
        QCOMPARE(bank.frequency(i), 0.0);
        QCOMPARE(bank.relativeFrequency(i), -1900000.0);
        QVERIFY(!bank.enable(i));
    }
}

void TestIqNotch::cutFollowsDds_data()
{
    QTest::addColumn<double>("dds");
    QTest::addColumn<double>("cutHz");
    QTest::addColumn<double>("passHz");
    QTest::newRow("DDS 7 100 000") << 7100000.0 << 1000.0 << -1000.0;
    QTest::newRow("DDS 7 102 000") << 7102000.0 << -1000.0 << 1000.0;
}

void TestIqNotch::cutFollowsDds()
{
    QFETCH(double, dds);
    QFETCH(double, cutHz);
    QFETCH(double, passHz);
    const size_t n = 40000;
    const double in = 0.01; // power of a 0.1 tone

    IQNotchFilter cut(8);
    // Set up at 7 100 000 first, then moved, as the DDS operations do.
    setUp(cut, 7100000.0);
    cut.setDds(dds);
    QCOMPARE(cut.relativeFrequency(0), 7101000.0 - dds);
    QCOMPARE(cut.frequency(0), 7101000.0);
    QCOMPARE(cut.width(0), 50.0);
    const double cutPower = tailPower(cut, tone(cutHz, n));
    QVERIFY2(dB(in / cutPower) >= 30.0, qPrintable(QString("cut %1 dB").arg(dB(in / cutPower))));

    IQNotchFilter pass(8);
    setUp(pass, 7100000.0);
    pass.setDds(dds);
    const double passPower = tailPower(pass, tone(passHz, n));
    QVERIFY2(std::fabs(dB(passPower / in)) <= 0.5, qPrintable(QString("pass %1 dB").arg(dB(passPower / in))));
}

void TestIqNotch::inactiveLeavesSamplesUnchanged()
{
    IQNotchFilter bank(8);
    setUp(bank, 7100000.0);
    for (size_t i = 1; i < 8; ++i) {
        bank.setFrequency(i, 7100000.0 + 500.0 * double(i));
        bank.setEnable(i, true);
    }
    bank.setActive(false);
    auto v = tone(1000.0, 2000);
    for (size_t i = 0; i < v.size(); i += 7)
        v[i].re += 0.3;
    const auto before = v;
    bank.process(v.data(), int(v.size()));
    for (size_t i = 0; i < v.size(); ++i) {
        QCOMPARE(std::memcmp(&v[i], &before[i], sizeof(C)), 0);
    }
    // Active, the same bank does change them.
    bank.setActive(true);
    bank.process(v.data(), int(v.size()));
    QVERIFY(std::memcmp(v.data(), before.data(), v.size() * sizeof(C)) != 0);
}

void TestIqNotch::idOutOfRangeIgnored_data()
{
    QTest::addColumn<size_t>("id");
    QTest::newRow("n") << size_t(8);
    QTest::newRow("n + 1") << size_t(9);
    QTest::newRow("largest") << size_t(-1);
}

void TestIqNotch::idOutOfRangeIgnored()
{
    QFETCH(size_t, id);
    IQNotchFilter bank(8);
    setUp(bank, 7100000.0);
    bank.setFrequency(id, 7100500.0);
    bank.setWidth(id, 300.0);
    bank.setEnable(id, false);
    QCOMPARE(bank.frequency(id), 0.0);
    QCOMPARE(bank.width(id), 0.0);
    QVERIFY(!bank.enable(id));
    // The valid notches are untouched.
    QCOMPARE(bank.frequency(0), 7101000.0);
    QVERIFY(bank.enable(0));
    QCOMPARE(bank.width(0), 50.0);
    for (size_t i = 1; i < 8; ++i)
        QCOMPARE(bank.frequency(i), 0.0);
}

void TestIqNotch::unchangedFrequencyKeepsState()
{
    // Setting the same frequency again (within the fuzzy comparison) must
    // not restart the block: the output equals an undisturbed bank's.
    IQNotchFilter a(8), b(8);
    setUp(a, 7100000.0);
    setUp(b, 7100000.0);
    auto va = tone(1000.0, 4000), vb = va;
    a.process(va.data(), 2000);
    b.process(vb.data(), 2000);
    a.setFrequency(0, 7101000.0 * (1.0 + 1e-14));
    a.setDds(7100000.0 * (1.0 - 1e-14));
    a.process(va.data() + 2000, 2000);
    b.process(vb.data() + 2000, 2000);
    for (size_t i = 2000; i < 4000; ++i)
        QCOMPARE(std::memcmp(&va[i], &vb[i], sizeof(C)), 0);
    QCOMPARE(a.frequency(0), 7101000.0);
    QCOMPARE(a.dds(), 7100000.0);
}

void TestIqNotch::otherBandPasses()
{
    // A notch of another band (beyond half the rate) leaves the stream as it is.
    IQNotchFilter bank(8);
    setUp(bank, 14100000.0);
    QCOMPARE(bank.relativeFrequency(0), 7101000.0 - 14100000.0);
    auto v = tone(-1000.0, 2000);
    const auto before = v;
    bank.process(v.data(), int(v.size()));
    QCOMPARE(std::memcmp(v.data(), before.data(), v.size() * sizeof(C)), 0);
}

void TestIqNotch::pairMatchesAlone_data()
{
    QTest::addColumn<int>("sizeB");
    QTest::addColumn<bool>("activeB");
    QTest::addColumn<int>("block");
    for (int block : {1, 7, 200, 2048})
        QTest::addRow("banks of eight, blocks of %d", block) << 8 << true << block;
    QTest::newRow("a bank of three beside eight") << 3 << true << 200;
    QTest::newRow("a bank of eleven beside eight") << 11 << true << 200;
    QTest::newRow("the second bank inactive") << 8 << false << 200;
}

// Two receivers' banks run side by side give what each gives alone, bit for
// bit, across blocks, with notches on and off, of another band and of other
// widths in each bank.
void TestIqNotch::pairMatchesAlone()
{
    QFETCH(int, sizeB);
    QFETCH(bool, activeB);
    QFETCH(int, block);
    IQNotchFilter pairA(8), aloneA(8), pairB(static_cast<size_t>(sizeB)), aloneB(static_cast<size_t>(sizeB));
    for (IQNotchFilter* bank : {&pairA, &aloneA, &pairB, &aloneB}) {
        const bool second = bank == &pairB || bank == &aloneB;
        bank->setSampleRate(312500.0);
        bank->setDds(7100000.0);
        for (size_t i = 0; i < bank->size(); ++i) {
            // Every fourth of another band, every third of the second bank off.
            const double hz = i % 4 == 3 ? 14100000.0 : 7100000.0 - 60000.0 + (second ? 9000.0 : 15000.0) * double(i);
            bank->setFrequency(i, hz);
            bank->setWidth(i, second ? 300.0 : 100.0);
            bank->setEnable(i, !(second && i % 3 == 1));
        }
        bank->setActive(!second || activeB);
    }
    const size_t n = 6000;
    std::vector<C> xa = tone(1000.0, n), xb = tone(-2500.0, n, 0.3);
    for (size_t i = 0; i < n; ++i) {
        xa[i].re += 0.01 * std::sin(0.37 * double(i));
        xb[i].im += 0.02 * std::cos(0.11 * double(i));
    }
    std::vector<C> ya = xa, yb = xb;
    const std::vector<C> before = xa;
    for (size_t at = 0; at < n; at += size_t(block)) {
        const int m = int(std::min(size_t(block), n - at));
        IQNotchFilter::processPair(pairA, xa.data() + at, pairB, xb.data() + at, m);
        aloneA.process(ya.data() + at, m);
        aloneB.process(yb.data() + at, m);
    }
    for (size_t i = 0; i < n; ++i) {
        QCOMPARE(std::memcmp(&xa[i], &ya[i], sizeof(C)), 0);
        QCOMPARE(std::memcmp(&xb[i], &yb[i], sizeof(C)), 0);
    }
    QVERIFY(std::memcmp(xa.data(), before.data(), n * sizeof(C)) != 0);
}

QTEST_GUILESS_MAIN(TestIqNotch)
#include "tst_dsp_iqnotch.moc"
