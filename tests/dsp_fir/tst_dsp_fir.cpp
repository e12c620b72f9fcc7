#include "FastFirWFM.h"
#include "VectorPath.h"
#include "Window.h"
#include "tarvFastFir.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace sigtest;

namespace {

// Which filter a row drives: 0 FastFirWFM band; 1..4 tarvFastFir low-pass,
// high-pass, band-pass, band-stop.
enum Kind { Wfm = 0, Low = 1, High = 2, Band = 3, Stop = 4 };

int powerOfTwoAtLeast(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The equivalent impulse response of the filter, built from the design
// formulas: windowed ideal taps divided by the transform length and by the
// largest magnitude of their transform (FastFirWFM, the band centre among
// the frequencies; tarvFastFir: the largest real or imaginary part in
// absolute value).
std::vector<std::complex<double>> referenceTaps(Kind kind, double f1, double f2, int taps, int block)
{
    const int h = taps / 2;
    std::vector<std::complex<double>> t(taps);
    for (int k = 0; k < taps; ++k) {
        const int n = kind == High ? k - h : k + 1 - h;
        const double a = pi * n;
        switch (kind) {
        case Wfm:
        case Band:
        case Stop: {
            // Ideal band-pass of unit gain, f1..f2.
            const double s = n == 0 ? f2 - f1 : std::sin(a * (f2 - f1)) / a;
            const std::complex<double> bp = s * std::polar(1.0, pi * (f1 + f2) * n);
            t[k] = kind == Stop ? (n == 0 ? 1.0 : 0.0) - bp : -2.0 * bp;
            break;
        }
        case Low:
            t[k] = n == 0 ? 2.0 * f1 : std::sin(2.0 * a * f1) / a;
            break;
        case High:
            t[k] = n == 0 ? 1.0 - 2.0 * f1 : -std::sin(2.0 * a * f1) / a;
            break;
        }
    }
    Window w;
    w.init(Window::BLACKMAN_NUTTALL, taps);
    for (int k = 0; k < taps; ++k)
        t[k] *= w.values64f()[k];
    const int size = std::max(16, powerOfTwoAtLeast(taps + block - 1));
    std::vector<std::complex<double>> padded(size, 0.0);
    std::copy(t.begin(), t.end(), padded.begin());
    const auto spectrum = dft(padded, -1, 1.0 / size);
    double g = 0.0;
    for (const auto& v : spectrum) {
        if (kind == Wfm)
            g = std::max(g, std::abs(v));
        else
            g = std::max({g, std::fabs(v.real()), std::fabs(v.imag())});
    }
    if (kind == Wfm) {
        // And the response at the band centre, which may lie between bins.
        std::complex<double> c = 0.0;
        for (int k = 0; k < taps; ++k)
            c += t[k] * std::polar(1.0, -pi * (f1 + f2) * k);
        g = std::max(g, std::abs(c) / size);
    }
    for (auto& v : t)
        v /= size * g;
    return t;
}

// The direct convolution of x with h at sample i, over x[first .. i]: the
// sum of the products in order of k, each written out in real arithmetic
// (std::complex's product also looks for infinities in every one, which
// made most of these tests' time under the sanitizers).
std::complex<double> convolvedAt(const std::vector<std::complex<double>>& h, const std::vector<cpx>& x, int i,
                                 int first)
{
    const int count = std::min(int(h.size()), i - first + 1);
    double re = 0.0, im = 0.0;
    for (int k = 0; k < count; ++k) {
        const double a = h[size_t(k)].real(), b = h[size_t(k)].imag();
        const cpx& v = x[size_t(i - k)];
        re += a * v.re - b * v.im;
        im += a * v.im + b * v.re;
    }
    return {re, im};
}

// Drives either filter through one interface.
struct Filter
{
    std::unique_ptr<FastFirWFM> wfm;
    std::unique_ptr<tarvFastFir> fir;
    int block = 200;

    Filter(Kind kind, double f1, double f2, int taps, int signalLength)
    {
        if (kind == Wfm) {
            wfm = std::make_unique<FastFirWFM>();
            wfm->setSignalLength(unsigned(signalLength));
            wfm->init(f1, f2, unsigned(taps));
            block = signalLength;
        } else {
            fir = std::make_unique<tarvFastFir>();
            fir->init(static_cast<tarvFastFir::FiterType>(kind - 1), f1, f2, unsigned(taps));
        }
    }
    void process(cpx* x, int n)
    {
        if (wfm)
            wfm->process(x, unsigned(n));
        else
            fir->process(x, n);
    }
};

// Runs a signal through the filter in blocks of random lengths 1 .. maxBlock.
std::vector<cpx> runUneven(Filter& f, std::vector<cpx> x, int maxBlock, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> len(1, maxBlock);
    size_t done = 0;
    while (done < x.size()) {
        const int n = int(std::min<size_t>(size_t(len(rng)), x.size() - done));
        f.process(x.data() + done, n);
        done += size_t(n);
    }
    return x;
}

void addFilterRows()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("f1");
    QTest::addColumn<double>("f2");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("signalLength");
    const double r = 39062.5;
    QTest::newRow("band filter, SSB 300-2700 Hz, 1537 taps") << int(Wfm) << 300.0 / r << 2700.0 / r << 1537 << 200;
    QTest::newRow("band filter, CW +-250 Hz, 1024 taps, blocks of 512") << int(Wfm) << -250.0 / r << 250.0 / r << 1024 << 512;
    QTest::newRow("band filter, AM +-4 kHz, 501 taps, blocks of 64") << int(Wfm) << -4000.0 / r << 4000.0 / r << 501 << 64;
    QTest::newRow("fixed blocks, band-pass 60-2700 Hz, 1537 taps") << int(Band) << 60.0 / r << 2700.0 / r << 1537 << 200;
    QTest::newRow("fixed blocks, band-pass below 0 Hz, 700 taps") << int(Band) << -0.2 << -0.05 << 700 << 200;
    QTest::newRow("fixed blocks, low-pass 0.1, 511 taps") << int(Low) << 0.1 << 0.0 << 511 << 200;
    QTest::newRow("fixed blocks, high-pass 0.1, 511 taps") << int(High) << 0.1 << 0.0 << 511 << 200;
    QTest::newRow("fixed blocks, band-stop 0.1-0.2, 801 taps") << int(Stop) << 0.1 << 0.2 << 801 << 200;
}

} // namespace

class TestFastFir : public QObject
{
    Q_OBJECT
private slots:
    void initClampsBand();
    void transformLength_data();
    void transformLength();
    void blockLayout_data();
    void blockLayout();
    void refusals();
    void signalLengthUnchanged();
    void unevenBlocksMatchDirectConvolution_data();
    void unevenBlocksMatchDirectConvolution();
    void sweptTones_data();
    void sweptTones();
    void passBandCentreAtUnity_data();
    void passBandCentreAtUnity();
    void clearForgetsHistory_data();
    void clearForgetsHistory();
    void receiverCallsAndChanges_data();
    void receiverCallsAndChanges();
    void unknownTypeLeavesSamples();
    void initAgainTakesEveryParameter_data();
    void initAgainTakesEveryParameter();
    void wideAndPlainProducts_data();
    void wideAndPlainProducts();
};

// A filter set again (the receiver sets its filters many times over): each
// parameter that differs from the design in use gives the new design, as a
// filter made with it; the same design again keeps filtering as if nothing
// happened (the history is kept either way).
void TestFastFir::initAgainTakesEveryParameter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("f1");
    QTest::addColumn<double>("f2");
    QTest::addColumn<int>("taps");
    // The first design in every row: band-pass 0.01 .. 0.12, 1001 taps.
    QTest::newRow("the same") << 2 << 0.01 << 0.12 << 1001;
    QTest::newRow("other type") << 3 << 0.01 << 0.12 << 1001;
    QTest::newRow("f1 a little higher") << 2 << 0.0100001 << 0.12 << 1001;
    QTest::newRow("f2 a little lower") << 2 << 0.01 << 0.1199999 << 1001;
    QTest::newRow("one tap more") << 2 << 0.01 << 0.12 << 1002;
    QTest::newRow("low-pass, f2 differs only") << 0 << 0.05 << 0.3 << 501;
}

void TestFastFir::initAgainTakesEveryParameter()
{
    QFETCH(int, type);
    QFETCH(double, f1);
    QFETCH(double, f2);
    QFETCH(int, taps);
    const std::vector<cpx> x = noise(1600, 11);
    // The filter set twice, 800 samples filtered between.
    tarvFastFir twice;
    QVERIFY(twice.init(type == 0 ? tarvFastFir::LowPass : tarvFastFir::BandPass, type == 0 ? 0.05 : 0.01,
                       type == 0 ? 0.2 : 0.12, type == 0 ? 501 : 1001));
    std::vector<cpx> a = x;
    twice.process(a.data(), 800);
    QVERIFY(twice.init(static_cast<tarvFastFir::FiterType>(type), f1, f2, unsigned(taps)));
    QCOMPARE(twice.taps(), unsigned(taps));
    QCOMPARE(int(twice.filterType()), type);
    twice.process(a.data() + 800, 800);
    // A filter with the second design from the start: after its history
    // filled the same way (the first 800 samples through the first design),
    // the same output.
    tarvFastFir first;
    QVERIFY(first.init(type == 0 ? tarvFastFir::LowPass : tarvFastFir::BandPass, type == 0 ? 0.05 : 0.01,
                       type == 0 ? 0.2 : 0.12, type == 0 ? 501 : 1001));
    std::vector<cpx> b = x;
    first.process(b.data(), 800);
    tarvFastFir second;
    QVERIFY(second.init(static_cast<tarvFastFir::FiterType>(type), f1, f2, unsigned(taps)));
    // The history the first design left: its output of silence from here.
    std::vector<cpx> tail(800, cpx{0.0, 0.0});
    first.process(tail.data(), 800);
    std::vector<cpx> c(x.begin() + 800, x.end());
    second.process(c.data(), 800);
    for (int i = 0; i < 800; ++i) {
        const cpx& got = a[size_t(800 + i)];
        const double re = c[size_t(i)].re + tail[size_t(i)].re;
        const double im = c[size_t(i)].im + tail[size_t(i)].im;
        const double scale = std::max(1.0, std::hypot(re, im));
        if (std::fabs(got.re - re) > 1e-9 * scale || std::fabs(got.im - im) > 1e-9 * scale)
            QFAIL(qPrintable(QString("sample %1: %2, %3 vs %4, %5").arg(800 + i).arg(got.re).arg(got.im).arg(re).arg(im)));
    }
}

void TestFastFir::initClampsBand()
{
    FastFirWFM f;
    QVERIFY(f.init(-0.7, 0.7, 500));
    QCOMPARE(f.low(), -0.5);
    QCOMPARE(f.high(), 0.5);
}

void TestFastFir::transformLength_data()
{
    QTest::addColumn<bool>("fixedBlocks");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("fftSize");
    QTest::newRow("500 taps") << false << 500 << 1024;
    QTest::newRow("825 taps fill 1024 exactly") << false << 825 << 1024;
    QTest::newRow("826 taps") << false << 826 << 2048;
    QTest::newRow("fixed blocks, 1500 taps") << true << 1500 << 2048;
    QTest::newRow("fixed blocks, longest") << true << 16185 << 16384;
    QTest::newRow("fixed blocks, too long, clamped") << true << 20000 << 16384;
}

void TestFastFir::transformLength()
{
    QFETCH(bool, fixedBlocks);
    QFETCH(int, taps);
    QFETCH(int, fftSize);
    if (fixedBlocks) {
        tarvFastFir f;
        QVERIFY(f.init(tarvFastFir::BandPass, 0.01, 0.1, unsigned(taps)));
        QCOMPARE(int(f.fftSize()), fftSize);
        QVERIFY(int(f.taps() + 199) <= fftSize);
    } else {
        FastFirWFM f;
        QVERIFY(f.init(0.01, 0.1, unsigned(taps)));
        QCOMPARE(int(f.fftSize()), fftSize);
    }
}

void TestFastFir::blockLayout_data()
{
    QTest::addColumn<int>("signalLength");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("blockFftSize");
    // A block and a partition of P need 2P - 1 points: the transform is the
    // shortest length of factors 2, 3 and 5 that holds them, not the next
    // power of two.
    QTest::newRow("band filter, packets of 200") << 200 << 1500 << 200 << 400;
    QTest::newRow("decimation, passes of 1600") << 1600 << 1500 << 800 << 1600;
    QTest::newRow("short filter, one partition") << 200 << 100 << 200 << 300;
    QTest::newRow("calls of 64") << 64 << 501 << 64 << 128;
    QTest::newRow("no divisor from 32 to 1024") << 1531 << 900 << 256 << 512;
}

void TestFastFir::blockLayout()
{
    QFETCH(int, signalLength);
    QFETCH(int, taps);
    QFETCH(int, block);
    QFETCH(int, blockFftSize);
    FastFirWFM f;
    f.setSignalLength(unsigned(signalLength));
    QVERIFY(f.init(0.01, 0.1, unsigned(taps)));
    QCOMPARE(int(f.blockLength()), block);
    QCOMPARE(int(f.blockFftSize()), blockFftSize);
    QVERIFY(sigproc::Fft<double>::isSmooth(blockFftSize));
    QVERIFY(blockFftSize >= block + std::min(block, taps) - 1);
}

void TestFastFir::refusals()
{
    FastFirWFM f;
    std::vector<cpx> x = noise(300, 1);
    const std::vector<cpx> before = x;
    QVERIFY(!f.process(x.data(), 300)); // before init
    QVERIFY(f.init(0.0, 0.1, 300));
    QVERIFY(!f.process(x.data(), 0));
    QVERIFY(!f.process(nullptr, 300));
    for (size_t i = 0; i < x.size(); ++i)
        QCOMPARE(x[i].re, before[i].re);
    tarvFastFir t;
    t.process(x.data(), 300); // not designed: passes unchanged
    QCOMPARE(x[17].im, before[17].im);
}

void TestFastFir::signalLengthUnchanged()
{
    FastFirWFM f;
    QVERIFY(f.init(0.0, 0.1, 826));
    QVERIFY(!f.setSignalLength(200));
    QCOMPARE(int(f.fftSize()), 2048);
    QVERIFY(f.setSignalLength(1024));
    QCOMPARE(int(f.fftSize()), 2048);
    QCOMPARE(int(f.signalLength()), 1024);
}

void TestFastFir::unevenBlocksMatchDirectConvolution_data()
{
    addFilterRows();
}

void TestFastFir::unevenBlocksMatchDirectConvolution()
{
    QFETCH(int, kind);
    QFETCH(double, f1);
    QFETCH(double, f2);
    QFETCH(int, taps);
    QFETCH(int, signalLength);
    Filter f(Kind(kind), f1, f2, taps, signalLength);
    const auto h = referenceTaps(Kind(kind), f1, f2, taps, f.block);
    const int n = 6000;
    const std::vector<cpx> x = noise(n, 1234);
    // Blocks up to three times the pass length, so long calls split too.
    const std::vector<cpx> y = runUneven(f, x, 3 * f.block, 99);
    QCOMPARE(int(h.size()), taps);
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(convolvedAt(h, x, i, 0) - toStd(y[size_t(i)])));
    QVERIFY2(worst < 1e-9, qPrintable(QString("largest difference %1").arg(worst)));
}

void TestFastFir::sweptTones_data()
{
    addFilterRows();
}

void TestFastFir::sweptTones()
{
    QFETCH(int, kind);
    QFETCH(double, f1);
    QFETCH(double, f2);
    QFETCH(int, taps);
    QFETCH(int, signalLength);
    // The transition of a Blackman-Nuttall windowed sinc: 4 bins of the tap
    // count to each side of an edge.
    const double margin = 4.0 / taps;
    auto region = [&](double f) {
        // +1 passband, -1 stopband, 0 transition.
        auto near = [&](double e) { return std::fabs(f - e) < margin; };
        if (kind == Low || kind == High) {
            const double a = std::fabs(f);
            if (std::fabs(a - f1) < margin)
                return 0;
            return (a < f1) == (kind == Low) ? 1 : -1;
        }
        if (near(f1) || near(f2))
            return 0;
        const bool inside = f > f1 && f < f2;
        return inside == (kind != Stop) ? 1 : -1;
    };
    // Passband gain -1 for the band-pass designs, +1 for the others; the
    // delay is that of the centre tap.
    const double sign = (kind == Wfm || kind == Band) ? -1.0 : 1.0;
    const int delay = kind == High ? taps / 2 : taps / 2 - 1;
    double worstPass = 0.0, worstStop = -400.0;
    int passCount = 0, stopCount = 0;
    const int n = taps + 4096;
    for (int i = 0; i < 97; ++i) {
        const double f = -0.5 + (i + 0.37) / 97.0; // avoids landing on an edge
        const int r = region(f);
        if (r == 0)
            continue;
        Filter filt(Kind(kind), f1, f2, taps, signalLength);
        std::vector<cpx> x = tone(n, f);
        for (int done = 0; done < n; done += filt.block)
            filt.process(x.data() + done, std::min(filt.block, n - done));
        const auto fit = fitTone(x, f, size_t(taps), size_t(n), -delay);
        if (r > 0) {
            // Both the level and the sign: the tone comes out as sign * x[n - delay].
            worstPass = std::max(worstPass, std::abs(fit.amplitude - sign));
            ++passCount;
        } else {
            worstStop = std::max(worstStop, 20.0 * std::log10(std::abs(fit.amplitude) + 1e-300));
            ++stopCount;
        }
    }
    QVERIFY(passCount > 0 && stopCount > 0);
    // Flat: within 0.005 (0.04 dB) of the stated gain. The fixed-block
    // filter's scaling takes the largest real or imaginary component of the
    // filter spectrum, which can fall a little short of its largest
    // magnitude, hence not exactly 1. The stopband as deep as the window's
    // sidelobes.
    QVERIFY2(worstPass < 5e-3, qPrintable(QString("passband deviation %1").arg(worstPass)));
    QVERIFY2(worstStop < -95.0, qPrintable(QString("stopband %1 dB").arg(worstStop)));
}

void TestFastFir::passBandCentreAtUnity_data()
{
    QTest::addColumn<double>("low"); // Hz at the receiver's internal rate
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("taps");
    // The receive filters of the modes, narrowest first, with the receiver's
    // tap counts; the narrow ones are all main lobe of the window.
    QTest::newRow("CW -25..25 Hz") << -25.0 << 25.0 << 1537;
    QTest::newRow("CW -50..50 Hz") << -50.0 << 50.0 << 1537;
    QTest::newRow("CW -50..50 Hz, 1500 taps") << -50.0 << 50.0 << 1500;
    QTest::newRow("CW -100..100 Hz") << -100.0 << 100.0 << 1537;
    QTest::newRow("CW -125..125 Hz") << -125.0 << 125.0 << 1537;
    QTest::newRow("CW -200..200 Hz") << -200.0 << 200.0 << 1537;
    QTest::newRow("CW 550..650 Hz") << 550.0 << 650.0 << 1537;
    QTest::newRow("USB 300..400 Hz") << 300.0 << 400.0 << 1537;
    QTest::newRow("LSB -400..-300 Hz") << -400.0 << -300.0 << 1537;
    QTest::newRow("USB 300..2700 Hz") << 300.0 << 2700.0 << 1537;
    QTest::newRow("LSB -3000..-60 Hz") << -3000.0 << -60.0 << 1537;
    QTest::newRow("AM -1500..1500 Hz") << -1500.0 << 1500.0 << 1537;
    QTest::newRow("USB 300..400 Hz, 501 taps") << 300.0 << 400.0 << 501;
}

// A tone at the centre of the pass band comes out at the level it went in
// (inverted, as the band-pass design has it), however narrow the band: the
// S-meter and the audio read a carrier in the band alike at every width.
void TestFastFir::passBandCentreAtUnity()
{
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, taps);
    const double rate = 39062.5;
    const double f = (low + high) / 2.0 / rate;
    FastFirWFM filt;
    filt.setSignalLength(200);
    QVERIFY(filt.init(low / rate, high / rate, unsigned(taps)));
    const int n = taps + 8192;
    std::vector<cpx> x = tone(n, f);
    for (int done = 0; done < n; done += 200)
        filt.process(x.data() + done, unsigned(std::min(200, n - done)));
    const auto fit = fitTone(x, f, size_t(taps), size_t(n), -(taps / 2 - 1));
    const double db = 20.0 * std::log10(std::abs(fit.amplitude));
    QVERIFY2(std::fabs(db) < 0.2, qPrintable(QString("gain at the band centre %1 dB").arg(db, 0, 'f', 3)));
    QVERIFY2(fit.amplitude.real() < 0.0, qPrintable(QString("phase %1 rad").arg(std::arg(fit.amplitude))));
    QVERIFY2(fit.residualDb < -60.0, qPrintable(QString("residual %1 dB").arg(fit.residualDb)));
}

void TestFastFir::clearForgetsHistory_data()
{
    QTest::addColumn<bool>("fixedBlocks");
    QTest::newRow("band filter") << false;
    QTest::newRow("fixed blocks") << true;
}

void TestFastFir::clearForgetsHistory()
{
    QFETCH(bool, fixedBlocks);
    Filter f(fixedBlocks ? Band : Wfm, 0.0, 0.2, 1001, 200);
    std::vector<cpx> x = noise(1000, 8);
    f.process(x.data(), 1000);
    if (fixedBlocks)
        f.fir->clear();
    else
        f.wfm->clear();
    std::vector<cpx> silence(2000, cpx{0.0, 0.0});
    f.process(silence.data(), 2000);
    for (const auto& v : silence)
        QCOMPARE(v.re, 0.0);
}

void TestFastFir::receiverCallsAndChanges_data()
{
    QTest::addColumn<int>("signalLength");
    QTest::addColumn<int>("taps");
    QTest::addColumn<double>("f1");
    QTest::addColumn<double>("f2");
    QTest::addColumn<QVector<int>>("calls"); // call lengths, repeated
    QTest::addColumn<QString>("change");     // at sample 4321: band, taps, length, clear or none
    QTest::addColumn<int>("value");          // the new taps or signal length
    const double r = 39062.5;
    const double wide = 0.48 / 8.0; // the decimation filter at 312500 Hz
    // The receiver at 312500 Hz filters passes of eight packets read from
    // its input ring, at most 2048 samples at a time, so most calls do not
    // fill whole blocks; after decimation by 8 the band filter sees 1/8.
    const QVector<int> ring{2048, 1152, 1600, 2048, 2048, 704, 1600, 200};
    const QVector<int> decimated{256, 144, 200, 256, 256, 88, 200, 25};
    QTest::newRow("312500 Hz decimation, reads of the input ring") << 1600 << 1500 << -wide << wide << ring
                                                                    << "none" << 0;
    QTest::newRow("band filter after decimation by 8") << 200 << 1500 << 100.0 / r << 2900.0 / r << decimated
                                                       << "none" << 0;
    QTest::newRow("packets of 200") << 200 << 1500 << 100.0 / r << 2900.0 / r << QVector<int>{200} << "none" << 0;
    QTest::newRow("single samples and short calls") << 64 << 501 << -0.1 << 0.1 << QVector<int>{1, 3, 7, 1, 60}
                                                    << "none" << 0;
    QTest::newRow("filter shorter than a block") << 1600 << 100 << -0.2 << 0.05 << ring << "none" << 0;
    QTest::newRow("no divisor from 32 to 1024") << 1531 << 900 << -0.1 << 0.1 << QVector<int>{1531, 2048, 700}
                                           << "none" << 0;
    QTest::newRow("band retuned inside a block") << 1600 << 1500 << -wide << wide << ring << "band" << 0;
    QTest::newRow("filter shortened inside a block") << 200 << 1500 << 100.0 / r << 2900.0 / r << decimated
                                                     << "taps" << 1000;
    QTest::newRow("filter shorter than a block, then longer") << 1600 << 100 << -0.2 << 0.05 << ring << "taps"
                                                              << 1500;
    QTest::newRow("filter lengthened inside a block") << 200 << 1000 << 100.0 / r << 2900.0 / r << decimated
                                                      << "taps" << 1537;
    QTest::newRow("rate raised: passes of 200 to 1600") << 200 << 1500 << -wide << wide << decimated << "length"
                                                        << 1600;
    QTest::newRow("rate lowered: passes of 1600 to 200") << 1600 << 1500 << -wide << wide << ring << "length"
                                                         << 200;
    QTest::newRow("cleared inside a block") << 1600 << 1500 << -wide << wide << ring << "clear" << 0;
    // The sums of later partitions are made for four blocks at a time:
    // fewer partitions than that, one more, and a change of length between.
    QTest::newRow("three partitions, short calls") << 200 << 500 << 100.0 / r << 2900.0 / r << decimated << "none"
                                                   << 0;
    QTest::newRow("five partitions, packets of 200") << 200 << 900 << 100.0 / r << 2900.0 / r << QVector<int>{200}
                                                     << "band" << 0;
    QTest::newRow("eight partitions shortened to three") << 200 << 1500 << 100.0 / r << 2900.0 / r
                                                         << QVector<int>{200, 200, 200, 25, 175} << "taps" << 500;
}

// The filter in the ways the receiver calls it: the output is the direct
// convolution with the present filter over all the input (since a clear;
// a lengthened filter from the change on, once its length has passed), and
// no call costs more than one block's work beyond what whole blocks cost.
void TestFastFir::receiverCallsAndChanges()
{
    QFETCH(int, signalLength);
    QFETCH(int, taps);
    QFETCH(double, f1);
    QFETCH(double, f2);
    QFETCH(QVector<int>, calls);
    QFETCH(QString, change);
    QFETCH(int, value);
    const int n = 9000, at = 4321;
    const std::vector<cpx> x = noise(n, 77);

    FastFirWFM f;
    f.setSignalLength(unsigned(signalLength));
    QVERIFY(f.init(f1, f2, unsigned(taps)));
    // The filter before the change and after it.
    const auto before = referenceTaps(Wfm, f1, f2, taps, signalLength);
    double g1 = f1, g2 = f2;
    int taps2 = taps, length2 = signalLength;
    if (change == "band") {
        g1 = f1 + 0.01;
        g2 = f2 + 0.03;
    } else if (change == "taps") {
        taps2 = value;
    } else if (change == "length") {
        length2 = value;
    }
    const auto after = referenceTaps(Wfm, g1, g2, taps2, length2);

    std::vector<cpx> y = x;
    int done = 0, callCount = 0;
    bool changed = change == "none";
    for (size_t c = 0; done < n; ++c) {
        int m = std::min(calls[int(c % size_t(calls.size()))], n - done);
        if (!changed && done + m > at) {
            m = at - done; // the change comes between two calls
            changed = true;
            if (m > 0) {
                f.process(y.data() + done, unsigned(m));
                done += m;
                ++callCount;
            }
            if (change == "band")
                QVERIFY(f.init(g1, g2, unsigned(taps)));
            else if (change == "taps")
                QVERIFY(f.init(f1, f2, unsigned(taps2)));
            else if (change == "length")
                QVERIFY(f.setSignalLength(unsigned(length2))); // as the receiver does at a new rate
            else if (change == "clear")
                f.clear();
            continue;
        }
        QVERIFY(f.process(y.data() + done, unsigned(m)));
        done += m;
        ++callCount;
    }

    const bool longer = taps2 > taps;
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        if (longer && i >= at && i < at + taps2)
            continue; // the longer filter finds silence before the input kept
        const bool late = i >= at && change != "none";
        const auto& h = late ? after : before;
        const int first = late && change == "clear" ? at : 0;
        const std::complex<double> acc = convolvedAt(h, x, i, first);
        worst = std::max(worst, std::abs(acc - toStd(y[size_t(i)])));
    }
    QVERIFY2(worst < 1e-9, qPrintable(QString("largest difference %1").arg(worst)));

    if (change != "none")
        return;
    // The work: calls of whole blocks, then these calls, each of which may
    // start or end inside a block and so transform one block more.
    FastFirWFM whole;
    whole.setSignalLength(unsigned(signalLength));
    QVERIFY(whole.init(f1, f2, unsigned(taps)));
    std::vector<cpx> z = x;
    const int block = int(whole.blockLength());
    QVERIFY(block >= 1 && block <= signalLength);
    for (int i = 0; i < n; i += block)
        whole.process(z.data() + i, unsigned(std::min(block, n - i)));
    unsigned log2n = 0;
    while ((2u << log2n) <= f.blockFftSize())
        ++log2n;
    const unsigned long long oneBlock = (log2n + 1ull) * f.blockFftSize();
    QVERIFY2(f.multiplyAdds() <= whole.multiplyAdds() + oneBlock * unsigned(callCount),
             qPrintable(QString("%1 complex multiply-adds in %2 calls; whole blocks %3, one block %4")
                            .arg(f.multiplyAdds())
                            .arg(callCount)
                            .arg(whole.multiplyAdds())
                            .arg(oneBlock)));
}

void TestFastFir::unknownTypeLeavesSamples()
{
    tarvFastFir f;
    QVERIFY(f.init(tarvFastFir::BandPass, 0.0, 0.1, 300));
    QVERIFY(!f.init(static_cast<tarvFastFir::FiterType>(4), 0.0, 0.1, 300));
    QVERIFY(!f.ready());
    std::vector<cpx> x = noise(450, 2);
    const std::vector<cpx> before = x;
    f.process(x.data(), 450);
    for (size_t i = 0; i < x.size(); ++i)
        QCOMPARE(x[i].re, before[i].re);
    QCOMPARE(tarvFastFir::absMax(before.data(), 450), [&] {
        double m = 0.0;
        for (const auto& v : before)
            m = std::max({m, std::fabs(v.re), std::fabs(v.im)});
        return m;
    }());
    QCOMPARE(tarvFastFir::absMax(before.data(), 0), 0.0);
}

void TestFastFir::wideAndPlainProducts_data()
{
    QTest::addColumn<int>("signalLength");
    QTest::addColumn<int>("taps");
    QTest::addColumn<QVector<int>>("calls"); // call lengths, repeated
    QTest::newRow("packets of 200, 1500 taps") << 200 << 1500 << QVector<int>{200};
    QTest::newRow("packets of 200, two partitions") << 200 << 300 << QVector<int>{200};
    QTest::newRow("one partition") << 200 << 150 << QVector<int>{200};
    QTest::newRow("blocks in pieces") << 64 << 501 << QVector<int>{1, 3, 7, 1, 60, 64, 64, 128};
    QTest::newRow("odd transform length") << 1531 << 900 << QVector<int>{1531, 2048, 700};
    // More partitions than one pass over the banks sums.
    QTest::newRow("7000 taps, packets of 200") << 200 << 7000 << QVector<int>{200, 200, 137, 63};
}

// The products on every vector path the processor has: each the direct
// convolution, and the baseline's to rounding.
void TestFastFir::wideAndPlainProducts()
{
    QFETCH(int, signalLength);
    QFETCH(int, taps);
    QFETCH(QVector<int>, calls);
    const double f1 = 100.0 / 39062.5, f2 = 2900.0 / 39062.5;
    const int n = 9000;
    const std::vector<cpx> x = noise(n, 31);
    const auto h = referenceTaps(Wfm, f1, f2, taps, signalLength);
    const std::vector<sigproc::VectorPath> paths = sigproc::vectorPaths();
    std::vector<std::vector<cpx>> y(paths.size());
    for (size_t p = 0; p < paths.size(); ++p) {
        const sigproc::ScopedVectorPath path(paths[p]);
        FastFirWFM f;
        f.setSignalLength(unsigned(signalLength));
        QVERIFY(f.init(f1, f2, unsigned(taps)));
        y[p] = x;
        int done = 0;
        for (size_t c = 0; done < n; ++c) {
            const int m = std::min(calls[int(c % size_t(calls.size()))], n - done);
            QVERIFY(f.process(y[p].data() + done, unsigned(m)));
            done += m;
        }
    }
    QCOMPARE(int(h.size()), taps);
    std::vector<double> worst(paths.size(), 0.0), apart(paths.size(), 0.0);
    for (int i = 0; i < n; ++i) {
        const std::complex<double> acc = convolvedAt(h, x, i, 0);
        for (size_t p = 0; p < paths.size(); ++p) {
            worst[p] = std::max(worst[p], std::abs(acc - toStd(y[p][size_t(i)])));
            apart[p] = std::max(apart[p], std::abs(toStd(y[0][size_t(i)]) - toStd(y[p][size_t(i)])));
        }
    }
    for (size_t p = 0; p < paths.size(); ++p) {
        const char* name = sigproc::vectorPathName(paths[p]);
        QVERIFY2(worst[p] < 1e-9, qPrintable(QString("%1: largest difference %2").arg(name).arg(worst[p])));
        QVERIFY2(apart[p] < 1e-12, qPrintable(QString("%1 and baseline %2 apart").arg(name).arg(apart[p])));
    }
}

QTEST_APPLESS_MAIN(TestFastFir)
#include "tst_dsp_fir.moc"
