/*
 * Feeds synthetic FM signals to DemodulatorWFM and tarvDemodWFM and compares the result with
 * values worked out from FM theory. A generator builds the complex input, the demodulator
 * overwrites that buffer in place, and a windowed single-frequency measurement reads the tone
 * level back from either the real or the imaginary channel. Each test creates its own
 * demodulators, so no filter or lock state passes between tests; only the captured warning list is
 * static.
 */
#include "DemodulatorWFM.h"
#include "tarvDemodWFM.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace sigtest;

namespace {

// Wide-band FM of a multiplex m(t) (1.0 = deviation Hz) at `rate`.
std::vector<cpx> fm(int n, double rate, double deviation, double toneHz, double toneLevel, double pilotLevel,
                    double offsetHz = 0.0)
{
    // The frequency is integrated into a phase one sample at a time. Wrapping with fmod keeps the
    // phase small, so precision does not fade over long signals. With deviation 0 the result is a
    // plain carrier at offsetHz.
    std::vector<cpx> out(static_cast<size_t>(n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        const double m = toneLevel * std::sin(2 * pi * toneHz * t) + pilotLevel * std::sin(2 * pi * 19000.0 * t);
        phase = std::fmod(phase + 2 * pi * (offsetHz + deviation * m) / rate, 2 * pi);
        out[size_t(i)] = {std::cos(phase), std::sin(phase)};
    }
    return out;
}

// Amplitude of a real tone at f cycles per sample in one part of y[from .. to).
double amplitude(const std::vector<cpx>& y, double f, size_t from, size_t to, bool imaginary)
{
    // A single-bin Fourier sum under a Hann window. The window keeps leakage low when the span
    // holds no whole number of cycles, as with 800 Hz over 12000 samples at 39062.5 (245.76
    // cycles). The span needs at least two samples, or the window divides by zero.
    std::complex<double> acc = 0.0;
    double weights = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * pi * double(i - from) / double(to - from - 1));
        acc += w * (imaginary ? y[i].im : y[i].re) * std::polar(1.0, -2 * pi * f * double(i));
        weights += w;
    }
    // A real tone splits evenly between +f and -f, hence the factor 2; dividing by the summed
    // weights removes the window's own gain.
    return 2.0 * std::abs(acc) / weights;
}

// Qt takes a plain function pointer as handler, so the texts must live in static storage. While an
// instance exists, messages of other types are dropped; the destructor puts the earlier handler
// back, even when a failed check returns early.
struct WarningCapture
{
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            messages().append(text);
    }
    WarningCapture() : previous(qInstallMessageHandler(handler)) { messages().clear(); }
    ~WarningCapture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data fills the table for
// its namesake, which then runs once per row.
class TestWfm : public QObject
{
    Q_OBJECT

private slots:
    void gainFollowsRate_data();
    void gainFollowsRate();
    void usaRegionDeemphasis();
    void discriminatorReadsTheOffset_data();
    void discriminatorReadsTheOffset();
    void demodulatesAToneWithDeemphasis();
    void pilotDecidesStereo_data();
    void pilotDecidesStereo();
    void refusesBadBlocks();
    void olderDemodulatorMutesItsStart();
};

void TestWfm::gainFollowsRate_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("gain");
    QTest::newRow("192000") << 192000.0 << 1.0;
    QTest::newRow("39062.5") << 39062.5 << 0.20345052083333334;
    QTest::newRow("96000") << 96000.0 << 0.5;
}

void TestWfm::gainFollowsRate()
{
    QFETCH(double, rate);
    QFETCH(double, gain);
    DemodulatorWFM d;
    QCOMPARE(d.sampleRate(), 48000.0);
    QCOMPARE(d.deemphCoef(), 0.34075936979955623);
    d.setSampleRate(rate);
    // Gain is the rate over 192000, so 96000 gives 0.5.
    QCOMPARE(d.gain(), gain);
    QCOMPARE(d.deemphCoef(), 1.0 - std::exp(-1.0 / (50e-6 * rate)));
}

void TestWfm::usaRegionDeemphasis()
{
    DemodulatorWFM d;
    d.setUsaRegion(true);
    // 3.6 is 75 us times the default rate of 48000, so the region change must recompute the
    // coefficient without a new setSampleRate call.
    QCOMPARE(d.deemphCoef(), 1.0 - std::exp(-1.0 / 3.6));
    tarvDemodWFM old;
    QCOMPARE(old.deemphCoef(), 0.4007042121544616);
    old.setUsaRegion(true);
    QCOMPARE(old.deemphCoef(), 1.0 - std::exp(-1.0 / (75e-6 * 39062.5)));
}

void TestWfm::discriminatorReadsTheOffset_data()
{
    QTest::addColumn<bool>("older");
    QTest::addColumn<double>("offset");
    QTest::newRow("10 kHz above") << false << 10000.0;
    QTest::newRow("17 kHz below") << false << -17000.0;
    QTest::newRow("older, 10 kHz above") << true << 10000.0;
}

void TestWfm::discriminatorReadsTheOffset()
{
    QFETCH(bool, older);
    QFETCH(double, offset);
    const double rate = older ? 39062.5 : 48000.0;
    // An unmodulated carrier advances by a fixed angle per sample: 10 kHz at 48000 gives about
    // 1.309 rad, -17 kHz about -2.225. Offsets must stay below half the rate, as beyond pi the
    // angle wraps.
    auto x = fm(500, rate, 0.0, 0.0, 0.0, 0.0, offset);
    if (older) {
        tarvDemodWFM d;
        d.demodulation(x.data(), 500);
    } else {
        DemodulatorWFM d;
        d.demodulation(x.data(), 500);
    }
    QCOMPARE(x[0].re, 0.0); // nothing before the first sample
    const double expected = 2 * pi * offset / rate;
    for (int i = 1; i < 500; ++i) {
        QVERIFY2(std::fabs(x[size_t(i)].re - expected) < 0.005, qPrintable(QString::number(x[size_t(i)].re)));
        QCOMPARE(x[size_t(i)].im, x[size_t(i)].re);
    }
}

void TestWfm::demodulatesAToneWithDeemphasis()
{
    const double rate = 192000.0;
    DemodulatorWFM d;
    d.setSampleRate(rate);
    const int n = int(rate * 0.5);
    auto x = fm(n, rate, 50000.0, 1000.0, 1.0, 0.0);
    d.process(x.data(), n);
    // Radians per sample of the peak deviation, through 50 us at 1 kHz.
    const double w = 2 * pi * 1000.0 * 50e-6;
    const double expected = 2 * pi * 50000.0 / rate / std::sqrt(1 + w * w);
    // Only the second half is measured, which leaves the filters 0.25 s to settle. The expected
    // level is about 1.636 / 1.048 = 1.561.
    const double left = amplitude(x, 1000.0 / rate, size_t(n / 2), size_t(n), false);
    const double right = amplitude(x, 1000.0 / rate, size_t(n / 2), size_t(n), true);
    QVERIFY2(std::fabs(20 * std::log10(left / expected)) < 0.5, qPrintable(QString::number(left)));
    QVERIFY(std::fabs(left - right) < 1e-9);
}

void TestWfm::pilotDecidesStereo_data()
{
    QTest::addColumn<double>("pilot");
    QTest::addColumn<bool>("stereo");
    QTest::newRow("no pilot") << 0.0 << false;
    QTest::newRow("10 % pilot") << 0.1 << true;
}

void TestWfm::pilotDecidesStereo()
{
    QFETCH(double, pilot);
    QFETCH(bool, stereo);
    const double rate = 192000.0;
    DemodulatorWFM d;
    d.setSampleRate(rate);
    d.setStereo(true);
    const int n = int(rate * 1.5);
    auto x = fm(n, rate, 75000.0, 1000.0, 0.5, pilot);
    // The 1.5 s signal goes through in 72 blocks, so the pilot lock has to carry over from one
    // call to the next.
    for (int done = 0; done < n; done += 4000)
        d.process(x.data() + done, std::min(4000, n - done));
    QCOMPARE(d.isStereo(), stereo);
    // Works in both directions: without a pilot the lock error must not fall below 0.05.
    QCOMPARE(d.lockError() < 0.05, stereo);
    // Switching stereo off has to clear the indication at once, with no further block processed.
    d.setStereo(false);
    QVERIFY(!d.isStereo());
}

void TestWfm::refusesBadBlocks()
{
    WarningCapture capture;
    DemodulatorWFM d;
    std::vector<cpx> x(4, cpx{1.0, 0.5});
    d.process(nullptr, 10);
    d.process(x.data(), 0);
    QCOMPARE(x[0].re, 1.0);
    tarvDemodWFM old;
    QVERIFY(!old.process(nullptr, 10));
    QVERIFY(!old.process(x.data(), 0));
    // The count is checked first because QCOMPARE returns on failure, so the indexing below never
    // runs on a short list. Entries 0 and 1 come from DemodulatorWFM, 2 and 3 from tarvDemodWFM.
    QCOMPARE(WarningCapture::messages().size(), 4);
    QVERIFY(WarningCapture::messages()[0].startsWith("void DemodulatorWFM::process(COMPLEX *, int) 328"));
    QVERIFY(WarningCapture::messages()[2].startsWith("bool tarvDemodWFM::process(COMPLEX *, quint32) 117"));
    QVERIFY(WarningCapture::messages()[3].contains("Incorrect input parameters!"));
}

void TestWfm::olderDemodulatorMutesItsStart()
{
    tarvDemodWFM d;
    const double rate = 39062.5;
    const int n = 30000;
    auto x = fm(n, rate, 15000.0, 800.0, 1.0, 0.0);
    int firstSound = -1;
    for (int done = 0; done < n; done += 1000) {
        QVERIFY(d.process(x.data() + done, 1000));
        for (int i = done; i < done + 1000 && firstSound < 0; ++i)
            if (x[size_t(i)].re != 0.0)
                firstSound = i;
    }
    // The 13 blocks that bring the count to 13000 stay silent; the restarted
    // discriminator has no predecessor for sample 13000, so 13001 is first.
    QCOMPARE(firstSound, 13001);
    QVERIFY(!d.startMute());
    // Then the tone, scaled by 0.7 after the de-emphasis.
    const double w = 2 * pi * 800.0 * 50e-6;
    const double expected = 0.7 * 2 * pi * 15000.0 / rate / std::sqrt(1 + w * w);
    // Starting at 18000 skips the muted stretch and leaves about 5000 samples for settling.
    const double a = amplitude(x, 800.0 / rate, 18000, size_t(n), false);
    QVERIFY2(std::fabs(20 * std::log10(a / expected)) < 0.5, qPrintable(QString::number(a)));
    // Clearing must arm the start mute again and set its count back to zero.
    d.clear();
    QVERIFY(d.startMute());
    QCOMPARE(d.startCount(), 0);
}

QTEST_GUILESS_MAIN(TestWfm)
#include "tst_dsp_wfm.moc"
