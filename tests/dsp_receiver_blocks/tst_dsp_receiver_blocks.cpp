// The receiver's feedback blocks after one non-finite sample (AM, SAM,
// noise reduction, automatic notch, CTCSS squelch), and the CTCSS squelch
// against its neighbouring tones and after its tone ends, for every tone.

#include "Anf.h"
#include "CtcssTones.h"
#include "DemodSAM.h"
#include "MathConstants.h"
#include "Nr.h"
#include "SqelchCTCSS.h"
#include "tarvDemodAM.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

using C = Kestrova::complex<double>;
using sigproc::twoPi;

namespace {

constexpr double rate = 39062.5;
constexpr int block = 256; // a receiver pass at 312500 Hz

// The signal each block expects, sample k of the stream.
using Source = std::function<C(size_t)>;
// One block's processing, in place.
using Run = std::function<void(C*, int)>;

C audioSample(size_t k)
{
    const double a = 0.3 * std::cos(twoPi * std::fmod(1000.0 * double(k) / rate, 1.0));
    return {a, a};
}

C amSample(size_t k)
{
    const double env = 0.2 * (1.0 + 0.5 * std::cos(twoPi * std::fmod(1000.0 * double(k) / rate, 1.0)));
    const double p = twoPi * std::fmod(20.0 * double(k) / rate, 1.0); // carrier 20 Hz off
    return {env * std::cos(p), env * std::sin(p)};
}

C ctcssSample(size_t k, double toneHz, double toneAmplitude)
{
    const double t = double(k) / rate;
    const double a = toneAmplitude * std::sin(twoPi * std::fmod(toneHz * t, 1.0))
        + 0.3 * std::cos(twoPi * std::fmod(1000.0 * t, 1.0));
    return {a, a};
}

double peak(const C* x, int n)
{
    double p = 0.0;
    for (int i = 0; i < n; ++i)
        p = std::max({p, std::fabs(x[i].re), std::fabs(x[i].im)});
    return p;
}

bool allFinite(const C* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i].re) || !std::isfinite(x[i].im))
            return false;
    return true;
}

struct Subject
{
    Source source;
    Run run;
    std::shared_ptr<void> owner; // keeps the block alive
};

Subject makeSubject(const QString& name)
{
    if (name == "AM") {
        auto am = std::make_shared<tarvDemodAM>();
        am->setFc(3000.0);
        return {amSample, [am](C* x, int n) { am->process(x, unsigned(n)); }, am};
    }
    if (name == "SAM") {
        auto sam = std::make_shared<DemodSAM>();
        sam->init(rate);
        sam->setFc(3000.0);
        return {amSample, [sam](C* x, int n) { sam->process(x, n); }, sam};
    }
    if (name == "NR") {
        auto nr = std::make_shared<Nr>();
        nr->setEnable(true);
        return {audioSample, [nr](C* x, int n) { nr->process(x, n); }, nr};
    }
    if (name == "ANF") {
        // A tone the notch learns plus speech-like noise it passes.
        auto anf = std::make_shared<Anf>();
        anf->setEnable(true);
        auto rng = std::make_shared<std::mt19937>(7);
        auto source = [rng](size_t k) {
            std::normal_distribution<double> d(0.0, 0.05);
            const C a = audioSample(k);
            const double v = a.re + d(*rng);
            return C{v, v};
        };
        return {source, [anf](C* x, int n) { anf->process(x, n); }, anf};
    }
    auto ctcss = std::make_shared<SqelchCTCSS>();
    ctcss->setEnable(true);
    ctcss->setTone(12); // 100.0 Hz
    ctcss->setTreshold(-100.0);
    return {[](size_t k) { return ctcssSample(k, 100.0, 0.1); },
            [ctcss](C* x, int n) { ctcss->process(x, n, -50.0); }, ctcss};
}

// Runs `blocks` blocks through the squelch with the tone source until
// `until`; returns the index of the first block after which `open` became
// `want` (or -1).
int runSquelch(SqelchCTCSS& sql, const std::function<C(size_t)>& source, size_t& k, int blocks,
               const std::function<void(bool, int)>& onBlock)
{
    std::vector<C> x(block);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < block; ++i)
            x[size_t(i)] = source(k++);
        sql.process(x.data(), block, -50.0);
        onBlock(sql.isOpen(), b);
    }
    return -1;
}

} // namespace

class TestReceiverBlocks : public QObject
{
    Q_OBJECT

private slots:
    void nonFiniteSampleRecoversNextBlock_data();
    void nonFiniteSampleRecoversNextBlock();
    void ctcssNeighbourNeverOpens_data();
    void ctcssNeighbourNeverOpens();
    void ctcssClosesWithinOneSecond_data();
    void ctcssClosesWithinOneSecond();
};

void TestReceiverBlocks::nonFiniteSampleRecoversNextBlock_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("bad");
    QTest::addColumn<int>("at"); // within the bad block
    for (const char* name : {"AM", "SAM", "NR", "ANF", "CTCSS"}) {
        QTest::addRow("%s NaN first", name) << QString(name) << std::nan("") << 0;
        QTest::addRow("%s NaN last", name) << QString(name) << std::nan("") << block - 1;
        QTest::addRow("%s infinity", name) << QString(name) << HUGE_VAL << 100;
        QTest::addRow("%s -infinity", name) << QString(name) << -HUGE_VAL << 37;
    }
}

void TestReceiverBlocks::nonFiniteSampleRecoversNextBlock()
{
    QFETCH(QString, name);
    QFETCH(double, bad);
    QFETCH(int, at);
    Subject s = makeSubject(name);
    std::vector<C> x(block);
    size_t k = 0;
    const int badBlock = 100; // long after the blocks settled (CTCSS open)
    double levelBefore = 0.0;
    for (int b = 0; b < badBlock + 40; ++b) {
        for (int i = 0; i < block; ++i)
            x[size_t(i)] = s.source(k++);
        if (b == badBlock)
            x[size_t(at)].re = bad;
        s.run(x.data(), block);
        if (b == badBlock - 1)
            levelBefore = peak(x.data(), block);
        if (b <= badBlock)
            continue;
        QVERIFY2(allFinite(x.data(), block), qPrintable(QString("block %1 after").arg(b - badBlock)));
        // The audio is back at once (after the demodulators' filters have
        // refilled, within the block after that).
        if (b >= badBlock + 2)
            QVERIFY2(peak(x.data(), block) > 0.1 * levelBefore,
                     qPrintable(QString("block %1 after: %2 of %3").arg(b - badBlock).arg(peak(x.data(), block)).arg(levelBefore)));
    }
    QVERIFY(levelBefore > 0.01);
}

void TestReceiverBlocks::ctcssNeighbourNeverOpens_data()
{
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("sent");
    for (int t = 0; t < Kestrova::CTCSSCount; ++t) {
        if (t > 0)
            QTest::addRow("%.1f into %.1f", double(Kestrova::CTCSS[t - 1]), double(Kestrova::CTCSS[t])) << t << t - 1;
        if (t + 1 < Kestrova::CTCSSCount)
            QTest::addRow("%.1f into %.1f", double(Kestrova::CTCSS[t + 1]), double(Kestrova::CTCSS[t])) << t << t + 1;
    }
}

void TestReceiverBlocks::ctcssNeighbourNeverOpens()
{
    QFETCH(int, wanted);
    QFETCH(int, sent);
    SqelchCTCSS sql;
    sql.setEnable(true);
    sql.setTone(wanted);
    const double hz = Kestrova::CTCSS[sent];
    size_t k = 0;
    bool everOpen = false;
    // Three seconds of the neighbour, from a fresh detector.
    runSquelch(sql, [hz](size_t n) { return ctcssSample(n, hz, 0.1); }, k, int(3 * rate / block),
               [&](bool open, int) { everOpen = everOpen || open; });
    QVERIFY2(!everOpen, "opened on a neighbouring tone");

    // The same detector does open on its own tone, so the neighbour's
    // rejection is no deaf squelch. That run is the same for both rows that
    // want a tone (a fresh detector, the same samples), so it runs once a tone.
    static std::map<int, bool> openedOnOwnTone;
    auto own = openedOnOwnTone.find(wanted);
    if (own == openedOnOwnTone.end()) {
        SqelchCTCSS fresh;
        fresh.setEnable(true);
        fresh.setTone(wanted);
        const double ownHz = Kestrova::CTCSS[wanted];
        bool opened = false;
        k = 0;
        runSquelch(fresh, [ownHz](size_t n) { return ctcssSample(n, ownHz, 0.1); }, k, int(3 * rate / block),
                   [&](bool open, int) { opened = opened || open; });
        own = openedOnOwnTone.emplace(wanted, opened).first;
    }
    QVERIFY2(own->second, "never opened on its own tone");
}

void TestReceiverBlocks::ctcssClosesWithinOneSecond_data()
{
    QTest::addColumn<int>("tone");
    QTest::addColumn<int>("after"); // 0 silence, 1 voice without the tone, 2 noise
    for (int t = 0; t < Kestrova::CTCSSCount; ++t) {
        QTest::addRow("%.1f then silence", double(Kestrova::CTCSS[t])) << t << 0;
        QTest::addRow("%.1f then voice", double(Kestrova::CTCSS[t])) << t << 1;
        QTest::addRow("%.1f then noise", double(Kestrova::CTCSS[t])) << t << 2;
    }
}

void TestReceiverBlocks::ctcssClosesWithinOneSecond()
{
    QFETCH(int, tone);
    QFETCH(int, after);
    SqelchCTCSS sql;
    sql.setEnable(true);
    sql.setTone(tone);
    const double hz = Kestrova::CTCSS[tone];
    size_t k = 0;
    bool open = false;
    runSquelch(sql, [hz](size_t n) { return ctcssSample(n, hz, 0.1); }, k, int(2 * rate / block),
               [&](bool state, int) { open = state; });
    QVERIFY2(open, "the tone did not open it");

    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.1);
    auto rest = [&](size_t n) -> C {
        if (after == 0)
            return {0.0, 0.0};
        if (after == 1)
            return ctcssSample(n, hz, 0.0);
        const double v = noise(rng);
        return {v, v};
    };
    int closedAt = -1;
    runSquelch(sql, rest, k, int(1.5 * rate / block), [&](bool state, int b) {
        if (!state && closedAt < 0)
            closedAt = b;
        if (closedAt >= 0 && state)
            closedAt = -2; // opened again
    });
    QVERIFY2(closedAt >= 0, closedAt == -2 ? "opened again" : "still open after 1.5 s");
    const double seconds = double(closedAt + 1) * block / rate;
    QVERIFY2(seconds <= 1.0, qPrintable(QString("closed after %1 s").arg(seconds)));
}

QTEST_GUILESS_MAIN(TestReceiverBlocks)
#include "tst_dsp_receiver_blocks.moc"
