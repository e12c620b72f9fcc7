/*
 * Checks the parts of a spectrum display one by one, the transform, window, ring buffer, peak
 * decimation and level smoothing, and then DspSpectrum as a whole, both driven by hand and on its
 * own thread. A thread pool that calls listed items is tested as well. Numeric results are held
 * against a direct sum, a double-precision window table or small hand-worked arrays. Tests of
 * refused input read the warning text through WarningCapture, which replaces the process-wide Qt
 * message handler while it is in scope.
 */
#include "AccumulatedBuffer.h"
#include "DspFFT.h"
#include "DspSpectrum.h"
#include "DspWindow.h"
#include "SpectrumFilter.h"
#include "ThreadPool.h"
#include "Window.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <complex>
#include <vector>

using namespace sigtest;

namespace {

// Collects warnings for as long as an instance lives. The list is shared and has no lock, so an
// instance belongs in tests whose calls stay on one thread.
struct WarningCapture
{
    static QStringList& messages()
    {
        // Static because Qt takes a plain function pointer as handler, which cannot carry an
        // object.
        static QStringList list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            messages().append(text);
    }
    // Installing the handler returns the one before it, which the destructor puts back. The list
    // is emptied here, so counts start at zero in each test.
    WarningCapture() : previous(qInstallMessageHandler(handler)) { messages().clear(); }
    ~WarningCapture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

std::vector<COMPLEX32> toFloat(const std::vector<cpx>& v)
{
    std::vector<COMPLEX32> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = {float(v[i].re), float(v[i].im)};
    return out;
}

// The pool calls process() from its own thread while the test reads the counter, hence the atomic.
class CountingItem : public ThreadPoolItemAbstract
{
public:
    void process() override { ++calls; }
    std::atomic<int> calls{0};
};

} // namespace

class TestLegacySpectrum : public QObject
{
    Q_OBJECT

private slots:
    void fftRefusesOtherSizes();
    void fftSameSizeTwice();
    void fftMatchesDirectTransform_data();
    void fftMatchesDirectTransform();
    void fftRoundTrip_data();
    void fftRoundTrip();
    void fftRefusesBadBlocks();
    void windowMatchesTheWindowTable_data();
    void windowMatchesTheWindowTable();
    void windowRefusesWrongLengths();
    void windowWindowsComplexBlocks();
    void peakDecimation();
    void accumulatorRoundsUp_data();
    void accumulatorRoundsUp();
    void spectrumFindsATone();
    void spectrumReadNeedsTheOutSize();
    void spectrumRunsOnItsThread();
    void filterFollowsTheLevel();
    void poolListsAnItemOnce();
    void poolCallsItsItems();
};

void TestLegacySpectrum::fftRefusesOtherSizes()
{
    WarningCapture capture;
    DspFFT fft;
    // 1000 is not a power of two, 1 is too short and 1 << 19 = 524288 is too long. Each refusal
    // gives one warning and leaves the size at 0.
    QVERIFY(!fft.setSize(1000));
    QVERIFY(!fft.setSize(1));
    QVERIFY(!fft.setSize(1 << 19));
    QCOMPARE(fft.size(), 0);
    QCOMPARE(WarningCapture::messages().size(), 3);
    QVERIFY(WarningCapture::messages().first().startsWith("bool DspFFT::setSize(int)"));
    QVERIFY(WarningCapture::messages().first().endsWith("Incorrect fft size"));
}

void TestLegacySpectrum::fftSameSizeTwice()
{
    DspFFT fft;
    QVERIFY(fft.setSize(4096));
    QVERIFY(fft.setSize(4096));
    QCOMPARE(fft.size(), 4096);
}

void TestLegacySpectrum::fftMatchesDirectTransform_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("64") << 64;
    QTest::newRow("32768, split in two") << 32768;
    QTest::newRow("131072, split in eight") << 131072;
}

void TestLegacySpectrum::fftMatchesDirectTransform()
{
    QFETCH(int, size);
    DspFFT fft;
    QVERIFY(fft.setSize(size));
    const auto x = noise(size, 2024u);
    auto data = toFloat(x);
    QVERIFY(fft.process(data.data(), size, DspFFT::Forward));
    // A handful of bins against the direct sum, divided by the length.
    for (int k : {0, 1, 7, size / 2 - 1, size / 2, size / 2 + 3, size - 1}) {
        std::complex<double> s = 0.0;
        for (int n = 0; n < size; ++n)
            s += std::complex<double>(x[size_t(n)].re, x[size_t(n)].im) *
                 std::polar(1.0, -2.0 * pi * double((long(k) * n) % size) / size);
        s /= size;
        const std::complex<double> got(data[size_t(k)].re, data[size_t(k)].im);
        QVERIFY2(std::abs(got - s) < 2e-6, qPrintable(QString("bin %1").arg(k)));
    }
}

void TestLegacySpectrum::fftRoundTrip_data()
{
    QTest::addColumn<int>("size");
    // The shortest length in use, as a size of 1 is refused.
    QTest::newRow("2") << 2;
    QTest::newRow("16384") << 16384;
    QTest::newRow("65536") << 65536;
}

void TestLegacySpectrum::fftRoundTrip()
{
    QFETCH(int, size);
    DspFFT fft;
    QVERIFY(fft.setSize(size));
    const auto x = toFloat(noise(size, 5u));
    auto data = x;
    // The factor 1 / size sits entirely in the forward direction. For size 2, {a, b} becomes {(a +
    // b) / 2, (a - b) / 2}, and the plain sums and differences of the inverse return {a, b}.
    QVERIFY(fft.process(data.data(), size, DspFFT::Forward));
    QVERIFY(fft.process(data.data(), size, DspFFT::Inverse)); // unscaled
    double err = 0.0;
    for (int i = 0; i < size; ++i)
        err = std::max(err, double(std::hypot(data[size_t(i)].re - x[size_t(i)].re, data[size_t(i)].im - x[size_t(i)].im)));
    QVERIFY2(err < 1e-5, qPrintable(QString::number(err)));
}

void TestLegacySpectrum::fftRefusesBadBlocks()
{
    WarningCapture capture;
    DspFFT fresh;
    std::vector<COMPLEX32> data(64, COMPLEX32{1.0f, 0.0f});
    // The length 0 equals the size of a transform that was never set up, so the refusal has to
    // come from the missing set-up and not from a length mismatch.
    QVERIFY(!fresh.process(data.data(), 0, DspFFT::Forward));
    QVERIFY(WarningCapture::messages().last().endsWith("Not initialize."));
    QVERIFY(fresh.setSize(64));
    QVERIFY(!fresh.process(data.data(), 32, DspFFT::Forward));
    QVERIFY(!fresh.process(nullptr, 64, DspFFT::Forward));
    QVERIFY(WarningCapture::messages().last().endsWith("Incorrect input parameters."));
    QCOMPARE(data[0].re, 1.0f);
}

void TestLegacySpectrum::windowMatchesTheWindowTable_data()
{
    QTest::addColumn<int>("type");
    for (int t = 1; t <= 13; ++t)
        QTest::newRow(qPrintable(QString::number(t))) << t;
}

void TestLegacySpectrum::windowMatchesTheWindowTable()
{
    QFETCH(int, type);
    const int n = 1000;
    DspWindow legacy;
    // Both classes get the same integer cast to their own enum, so the two numberings have to
    // agree. The leading :: on the next line picks the class Window, not the enum inside
    // DspWindow.
    legacy.setWindow(DspWindow::Window(type), n);
    ::Window reference;
    reference.init(::Window::WINDOW(type), n);
    // The same window and gain constant, through single precision.
    for (int i = 0; i < n; ++i) {
        const double r = reference.values64f()[i];
        // The tolerance is absolute for values up to 1 and relative above, since the gain constant
        // lifts some values past 1; the Hann centre, for instance, is about 1.995.
        QVERIFY2(std::fabs(legacy.values()[i] - r) < 1e-5 * std::max(1.0, std::fabs(r)),
                 qPrintable(QString("%1: %2 vs %3").arg(i).arg(legacy.values()[i]).arg(r)));
    }
    // Types beyond the table leave the values as they are.
    std::vector<float> untouched(8, 7.0f);
    DspWindow::calc(untouched.data(), 8, DspWindow::Window(14));
    QCOMPARE(untouched[3], 7.0f);
}

void TestLegacySpectrum::windowRefusesWrongLengths()
{
    WarningCapture capture;
    DspWindow w;
    w.setWindow(DspWindow::BLACKMAN_NUTTALL, 4096);
    std::vector<float> data(100, 1.0f);
    QVERIFY(!w.process(data.data(), 100));
    QVERIFY(WarningCapture::messages().last().startsWith("bool DspWindow::process(REAL32 *, int)"));
    QVERIFY(WarningCapture::messages().last().endsWith("Incorrect input length!"));
    // The cast picks the REAL32 overload; a bare nullptr would fit the COMPLEX32 one equally well.
    QVERIFY(!w.process(static_cast<REAL32*>(nullptr), 4096));
    QVERIFY(WarningCapture::messages().last().endsWith("Incorrect input parameters!"));
    std::vector<COMPLEX32> c(100);
    QVERIFY(!w.process(c.data(), 100));
    QVERIFY(WarningCapture::messages().last().startsWith("bool DspWindow::process(COMPLEX32 *, int)"));
    QCOMPARE(data[0], 1.0f);
}

void TestLegacySpectrum::windowWindowsComplexBlocks()
{
    DspWindow w;
    w.setWindow(DspWindow::HANN, 5);
    std::vector<COMPLEX32> c(5, COMPLEX32{2.0f, -1.0f});
    QVERIFY(w.process(c.data(), 5));
    for (int i = 0; i < 5; ++i) {
        // Both parts are scaled by the same real value, so windowing does not turn the phase.
        QCOMPARE(c[size_t(i)].re, 2.0f * w.values()[i]);
        QCOMPARE(c[size_t(i)].im, -1.0f * w.values()[i]);
    }
    // With five points the Hann curve is 0, 0.5, 1, 0.5, 0, so index 2 shows the gain constant by
    // itself.
    QVERIFY(std::fabs(w.values()[2] - 1.0f / 0.5011872f) < 1e-5f);
    w.setWindow(DspWindow::RECTANGULAR);
    QCOMPARE(w.values()[0], 1.0f);
}

void TestLegacySpectrum::peakDecimation()
{
    DspSpectrum s;
    std::vector<float> src{1, 5, 3, 2, -4, -6, 9, 8}, dst(4, 0.0f);
    s.resize(src.data(), 8, dst.data(), 4);
    // Two inputs per output, and the larger by value wins, not by magnitude: of -4 and -6 it is
    // -4. That suits levels in dB, which are mostly negative.
    QCOMPARE(dst, (std::vector<float>{5, 3, -4, 9}));
    std::vector<float> three(3, 0.0f);
    // The spans are {1, 5, 3}, {2, -4} and {-6, 9, 8}, with the maxima 5, 2 and 9.
    s.resize(src.data(), 8, three.data(), 3); // r = 2.67: spans of 3, 2 and 3
    QCOMPARE(three, (std::vector<float>{5, 2, 9}));
    std::vector<float> big(16, 42.0f);
    s.resize(src.data(), 8, big.data(), 16); // r below 1: nothing
    QCOMPARE(big[0], 42.0f);
}

void TestLegacySpectrum::accumulatorRoundsUp_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("size");
    QTest::newRow("10") << 10 << 64;
    QTest::newRow("100") << 100 << 128;
    QTest::newRow("4096") << 4096 << 4096;
}

void TestLegacySpectrum::accumulatorRoundsUp()
{
    QFETCH(int, requested);
    QFETCH(int, size);
    // The length goes up to the next power of two and is at least 64, so 10 gives 64 and not 16. A
    // power of two lets mask, which is length - 1, wrap an index.
    AccumulatedBuffer<double> ring(requested);
    QCOMPARE(ring.length(), size);
    QCOMPARE(ring.mask, size - 1);
    // Five values more than fit, so the oldest five are overwritten. With 64 places, 0 to 68 are
    // written and 5 to 68 remain.
    std::vector<double> v(size_t(size + 5));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = double(i);
    ring.write(v.data(), int(v.size()));
    std::vector<double> out(static_cast<size_t>(size));
    ring.read(out.data(), size);
    QCOMPARE(out.front(), 5.0); // oldest first
    QCOMPARE(out.back(), double(size + 4));
}

void TestLegacySpectrum::spectrumFindsATone()
{
    DspSpectrum s; // 32768 bins, lines of 4096
    QCOMPARE(s.fftSize(), 32768);
    QCOMPARE(s.outSize(), 4096);
    QCOMPARE(s.interval(), 16);
    const int bin = 800; // lands on output index 100
    // A whole number of cycles fits the transform, so the tone sits exactly on its bin and loses
    // no level between two bins.
    const auto x = tone(32768, double(bin) / 32768);
    s.write(const_cast<cpx*>(x.data()), 32768);
    QSignalSpy spy(&s, SIGNAL(spectrum()));
    std::vector<float> a(4096), b(4096);
    // read() fills two buffers with the same line, which the comparison of b with a confirms.
    float* out[2] = {a.data(), b.data()};
    float previous = -200.0f;
    // The smoothing starts near the floor and closes part of the gap with each line, so it takes
    // many lines to come within 0.5 dB of the final level.
    for (int line = 0; line < 150; ++line) {
        s.process();
        s.read(out, 4096);
        QVERIFY(a[100] >= previous); // the smoothed level only rises
        previous = a[100];
    }
    QCOMPARE(spy.count(), 150);
    QCOMPARE(int(std::max_element(a.begin(), a.end()) - a.begin()), 100);
    // A unit tone on a bin reads about 0 dB through the level-corrected window.
    QVERIFY2(std::fabs(a[100]) < 0.5, qPrintable(QString::number(a[100])));
    QCOMPARE(b[100], a[100]);
    QVERIFY(a[1000] < -100.0f);
    s.clear();
    s.filtering();
    s.read(out, 4096);
    QVERIFY(a[100] < -100.0f); // back at the floor after a clear
}

void TestLegacySpectrum::spectrumReadNeedsTheOutSize()
{
    DspSpectrum s;
    s.setFftSize(1024);
    s.setOutSize(2048);
    // The 5 marks untouched memory: a refused read() leaves it, while a read before any transform
    // writes zeros.
    std::vector<float> a(2048, 5.0f), b(2048, 5.0f);
    float* out[2] = {a.data(), b.data()};
    s.read(out, 2048); // longer than the transform
    QCOMPARE(a[0], 5.0f);
    s.setOutSize(256);
    s.read(out, 128); // not the out size
    QCOMPARE(a[0], 5.0f);
    s.read(out, 256);
    QCOMPARE(a[0], 0.0f); // the empty line
    // The buffer is longer than the line, so this shows that read() stops after 256 values.
    QCOMPARE(a[256], 5.0f);
}

void TestLegacySpectrum::spectrumRunsOnItsThread()
{
    DspSpectrum s;
    s.setFftSize(2048);
    s.setInterval(5);
    QSignalSpy spy(&s, SIGNAL(spectrum()));
    s.open();
    QVERIFY(s.isOpen());
    // Waits until the condition holds or the time limit is reached, as the lines come from another
    // thread at their own pace.
    QTRY_VERIFY(spy.count() >= 3);
    s.close();
    QVERIFY(!s.isOpen());
    const int count = spy.count();
    // Gives a thread that was still running after close() time to send another line, which would
    // change the count.
    QTest::qWait(30);
    QCOMPARE(spy.count(), count);
}

void TestLegacySpectrum::filterFollowsTheLevel()
{
    SpectrumFilter f;
    QCOMPARE(f.state(), -140.0f);
    QVERIFY(std::fabs(f.gain(1.0f) - (1.0f - std::exp(-0.2f))) < 1e-7f);
    float last = f.state();
    for (int i = 0; i < 200; ++i) {
        const float s = f.process(-20.0f);
        // Each step must move towards the target and never past it, so the level rises without
        // overshoot.
        QVERIFY(s > last && s <= -20.0f);
        last = s;
    }
    QVERIFY(std::fabs(last + 20.0f) < 0.1f);
    // Falling back to the floor goes faster than rising to a strong level.
    SpectrumFilter g;
    // Brings g close to -20 first, so that the single step to -140 is a fall of about 120.
    for (int i = 0; i < 200; ++i)
        g.process(-20.0f);
    g.process(-140.0f);
    QVERIFY(g.coefficient() > f.gain(0.9f));
    f.reset();
    QCOMPARE(f.state(), -140.0f);
}

void TestLegacySpectrum::poolListsAnItemOnce()
{
    ThreadPool pool;
    auto item = std::make_shared<CountingItem>();
    pool.append(item);
    // An item is recognised by identity: the same pointer again is ignored, while another object
    // of the same class counts.
    pool.append(item);
    QCOMPARE(pool.count(), size_t(1));
    pool.append(std::make_shared<CountingItem>());
    QCOMPARE(pool.count(), size_t(2));
    pool.remove(item);
    QCOMPARE(pool.count(), size_t(1));
}

void TestLegacySpectrum::poolCallsItsItems()
{
    ThreadPool pool;
    auto a = std::make_shared<CountingItem>(), b = std::make_shared<CountingItem>();
    pool.append(a);
    pool.append(b);
    pool.open(5, QThread::NormalPriority);
    QVERIFY(pool.isOpen());
    QCOMPARE(pool.interval(), 5);
    QTRY_VERIFY(a->calls >= 3 && b->calls >= 3);
    // The list is fixed while the pool is open, so remove() has no effect and the count stays at
    // 2.
    pool.remove(a); // not while it runs
    QCOMPARE(pool.count(), size_t(2));
    pool.close();
    // Read after close(), so the counter has to stand still from here on.
    const int calls = a->calls;
    QTest::qWait(30);
    QCOMPARE(a->calls.load(), calls);
}

// Creates a QCoreApplication, and so an event loop for the waiting macros, without needing a
// display.
QTEST_GUILESS_MAIN(TestLegacySpectrum)
#include "tst_dsp_legacy_spectrum.moc"
