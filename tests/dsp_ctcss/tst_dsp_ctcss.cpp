#include "CtcssTones.h"
#include "SqelchCTCSS.h"

#include "../dsp_rx_support/AudioTools.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace rxtest;

namespace {

constexpr double openLevel = -50.0; // dBm, well above the threshold
constexpr double threshold = -100.0;

// Demodulated NFM audio: the sub-audible tone and a 1 kHz voice tone.
std::vector<cpx> audio(size_t n, double toneHz, double toneAmplitude = 0.05, double voice = 0.3)
{
    std::vector<cpx> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / audioRate;
        const double a = toneAmplitude * std::sin(2.0 * pi * toneHz * t) + voice * std::cos(2.0 * pi * 1000.0 * t);
        v[i] = {a, a};
    }
    return v;
}

double peak(const cpx* x, size_t n)
{
    double p = 0.0;
    for (size_t i = 0; i < n; ++i)
        p = std::max({p, std::fabs(x[i].re), std::fabs(x[i].im)});
    return p;
}

// Follows the detector block by block: a new smoothed frequency means one
// measurement (the tones' periods are longer than a block, so a block holds
// at most one), matching or not.
struct Watch
{
    SqelchCTCSS& sql;
    int wanted;
    int matches = 0;    // since the last mismatch
    int mismatches = 0; // since the last match
    void block(cpx* x, int n, double dBm = openLevel)
    {
        const float before = sql.toneFrequency();
        sql.process(x, n, dBm);
        const float after = sql.toneFrequency();
        if (after == before)
            return;
        if (SqelchCTCSS::getIndexFreq(after) == wanted) {
            ++matches;
            mismatches = 0;
        } else {
            matches = 0;
            ++mismatches;
        }
    }
};

} // namespace

class TestCtcss : public QObject
{
    Q_OBJECT
private slots:
    void opensOnWantedTone_data();
    void opensOnWantedTone();
    void closesAfterMismatches();
    void removesToneFromAudio();
    void levelSquelch_data();
    void levelSquelch();
    void levelTestWhileToneSquelchOn();
    void tableLookup_data();
    void tableLookup();
    void toneIndexClamped_data();
    void toneIndexClamped();
    void tonesAcrossTable_data();
    void tonesAcrossTable();
};

void TestCtcss::opensOnWantedTone_data()
{
    QTest::addColumn<double>("toneHz");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("block");
    QTest::addColumn<bool>("opens");
    QTest::newRow("100.0 Hz, blocks of 200") << 100.0 << 12 << 200 << true;
    QTest::newRow("100.0 Hz, blocks of 256") << 100.0 << 12 << 256 << true;
    QTest::newRow("103.5 Hz while 100.0 Hz is wanted") << 103.5 << 12 << 200 << false;
    QTest::newRow("100.0 Hz while 103.5 Hz is wanted") << 100.0 << 13 << 200 << false;
}

// The squelch opens in the block in which the matching measurements, each
// counted with its block's length, first exceed 3906 samples (a tenth of a
// second); until then, and for a neighbouring tone always, it mutes.
void TestCtcss::opensOnWantedTone()
{
    QFETCH(double, toneHz);
    QFETCH(int, wanted);
    QFETCH(int, block);
    QFETCH(bool, opens);
    SqelchCTCSS sql;
    sql.setTreshold(threshold);
    sql.setTone(wanted);
    sql.setEnable(true);
    std::vector<cpx> x = audio(size_t(3 * audioRate), toneHz);
    Watch watch{sql, wanted};
    const int needed = 3906 / block + 1;
    bool opened = false;
    for (size_t at = 0; at + size_t(block) <= x.size(); at += size_t(block)) {
        watch.block(x.data() + at, block);
        if (!opened && sql.isOpen()) {
            opened = true;
            QCOMPARE(watch.matches, needed);
            QVERIFY(peak(x.data() + at, size_t(block)) > 0.2);
        } else if (!opened) {
            QVERIFY2(peak(x.data() + at, size_t(block)) < 1e-8, qPrintable(QString("block at %1").arg(at)));
        }
    }
    QCOMPARE(opened, opens);
}

// Once open, the squelch closes when mismatching measurements, each counted
// with its block's length, exceed 6510 samples (a sixth of a second).
void TestCtcss::closesAfterMismatches()
{
    SqelchCTCSS sql;
    sql.setTreshold(threshold);
    sql.setTone(12);
    sql.setEnable(true);
    std::vector<cpx> first = audio(size_t(2 * audioRate), 100.0);
    Watch watch{sql, 12};
    for (size_t at = 0; at + 200 <= first.size(); at += 200)
        watch.block(first.data() + at, 200);
    QVERIFY(sql.isOpen());
    std::vector<cpx> other = audio(size_t(2 * audioRate), 131.8);
    bool closed = false;
    for (size_t at = 0; at + 200 <= other.size() && !closed; at += 200) {
        watch.block(other.data() + at, 200);
        if (!sql.isOpen()) {
            closed = true;
            QCOMPARE(watch.mismatches, 6510 / 200 + 1);
        }
    }
    QVERIFY(closed);
}

// While the tone squelch is on, the sub-audible tone leaves the audio and
// the voice passes.
void TestCtcss::removesToneFromAudio()
{
    SqelchCTCSS sql;
    sql.setTreshold(threshold);
    sql.setTone(12);
    sql.setEnable(true);
    std::vector<cpx> x = audio(size_t(2 * audioRate), 100.0, 0.1);
    inBlocks(x, 200, [&](cpx* b, size_t n) { sql.process(b, int(n), openLevel); });
    QVERIFY(sql.isOpen());
    const std::vector<double> out = realParts(x);
    const size_t from = x.size() - 25000;
    const double tone = fitReal(out, 100.0 / audioRate, from, x.size()).amplitude;
    const double voice = fitReal(out, 1000.0 / audioRate, from, x.size()).amplitude;
    QVERIFY2(20.0 * std::log10(0.1 / tone) >= 40.0, qPrintable(QString::number(tone)));
    QVERIFY2(std::fabs(20.0 * std::log10(voice / 0.3)) < 0.5, qPrintable(QString::number(voice)));
}

void TestCtcss::levelSquelch_data()
{
    QTest::addColumn<bool>("enableSql");
    QTest::addColumn<double>("dBm");
    QTest::addColumn<bool>("muted");
    // Threshold -100 dBm, tone squelch off.
    QTest::newRow("both off: untouched however weak") << false << -140.0 << false;
    QTest::newRow("level squelch, 4 dB below: muted") << true << -104.0 << true;
    QTest::newRow("level squelch, 3 dB below: untouched") << true << -103.0 << false;
}

// Muting multiplies by 1e-8: a full-scale sample becomes 1e-8, not 0.
void TestCtcss::levelSquelch()
{
    QFETCH(bool, enableSql);
    QFETCH(double, dBm);
    QFETCH(bool, muted);
    SqelchCTCSS sql;
    sql.setTreshold(threshold);
    sql.setEnableSql(enableSql);
    std::vector<cpx> x = audio(400, 100.0);
    x[0] = {1.0, -1.0};
    const std::vector<cpx> before = x;
    QVERIFY(sql.process(x.data(), int(x.size()), dBm));
    const double factor = muted ? 1e-8 : 1.0;
    for (size_t i = 0; i < x.size(); ++i)
        QVERIFY(x[i].re == before[i].re * factor && x[i].im == before[i].im * factor);
}

void TestCtcss::levelTestWhileToneSquelchOn()
{
    SqelchCTCSS sql;
    sql.setTreshold(threshold);
    sql.setTone(12);
    sql.setEnable(true);
    std::vector<cpx> x = audio(size_t(2 * audioRate), 100.0);
    inBlocks(x, 200, [&](cpx* b, size_t n) { sql.process(b, int(n), openLevel); });
    QVERIFY(sql.isOpen());
    QVERIFY(!sql.enableSql());
    std::vector<cpx> weak = audio(200, 100.0);
    sql.process(weak.data(), 200, threshold - 10.0);
    QVERIFY(peak(weak.data(), weak.size()) < 1e-8);
    QVERIFY(sql.isOpen());
}

void TestCtcss::tableLookup_data()
{
    QTest::addColumn<float>("hz");
    QTest::addColumn<int>("index");
    QTest::newRow("100.0 Hz") << 100.0f << 12;
    QTest::newRow("70.5 Hz: the first of 69.3 and 71.9") << 70.5f << 1;
    QTest::newRow("160.0 Hz: between 156.7 and 162.2") << 160.0f << -1;
    QTest::newRow("254.1 Hz: the last") << 254.1f << 41;
    QTest::newRow("300 Hz: none") << 300.0f << -1;
    QTest::newRow("1.8 Hz above 67.0") << 68.8f << 0;
}

void TestCtcss::tableLookup()
{
    QFETCH(float, hz);
    QFETCH(int, index);
    QCOMPARE(SqelchCTCSS::getIndexFreq(hz), index);
}

void TestCtcss::toneIndexClamped_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("stored");
    QTest::newRow("-3 is the first tone") << -3 << 0;
    QTest::newRow("42 is the last tone") << 42 << 41;
    QTest::newRow("1000 is the last tone") << 1000 << 41;
}

// An index outside the table selects its nearest end, and that tone then
// opens the squelch.
void TestCtcss::toneIndexClamped()
{
    QFETCH(int, index);
    QFETCH(int, stored);
    SqelchCTCSS sql;
    sql.setTreshold(threshold);
    sql.setEnable(true);
    sql.setTone(index);
    QCOMPARE(sql.tone(), stored);
    std::vector<cpx> x = audio(size_t(2 * audioRate), Kestrova::CTCSS[stored]);
    inBlocks(x, 100, [&](cpx* b, size_t n) { sql.process(b, int(n), openLevel); });
    QVERIFY(sql.isOpen());
}

void TestCtcss::tonesAcrossTable_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<bool>("opens");
    for (int k : {0, 12, 25, 32, 33, 39, 40, 41})
        QTest::addRow("%.1f Hz opens its own squelch", double(Kestrova::CTCSS[k])) << k << k << true;
    QTest::newRow("203.5 Hz does not open 206.5 Hz") << 32 << 33 << false;
    QTest::newRow("250.3 Hz does not open 254.1 Hz") << 40 << 41 << false;
    QTest::newRow("254.1 Hz does not open 250.3 Hz") << 41 << 40 << false;
}

// Every tone is measured to well within 1.8 Hz, up to the top of the table
// where the period is barely above the shortest one accepted.
void TestCtcss::tonesAcrossTable()
{
    QFETCH(int, sent);
    QFETCH(int, wanted);
    QFETCH(bool, opens);
    SqelchCTCSS sql;
    sql.setTreshold(threshold);
    sql.setEnable(true);
    sql.setTone(wanted);
    std::vector<cpx> x = audio(size_t(2 * audioRate), Kestrova::CTCSS[sent]);
    inBlocks(x, 200, [&](cpx* b, size_t n) { sql.process(b, int(n), openLevel); });
    QVERIFY2(std::fabs(sql.toneFrequency() - Kestrova::CTCSS[sent]) < 0.5,
             qPrintable(QString("measured %1 Hz").arg(sql.toneFrequency())));
    QCOMPARE(sql.isOpen(), opens);
}

QTEST_APPLESS_MAIN(TestCtcss)
#include "tst_dsp_ctcss.moc"
