/*
 * Checks the Window block against values worked out apart from it: closed formulas, hand-computed
 * short windows, sidelobe levels measured through an FFT, and the standard library's Bessel
 * function. The tables name windows by number, and that number is both cast to the block's
 * enumeration and used to pick a formula in reference(), so the two numberings must agree. The
 * tests also cover what surrounds the formulas: refused sizes, repeated init calls on one or
 * several objects, agreement of the four stored copies, and in-place scaling of data.
 */
#include "Fft.h"
#include "Memory.h"
#include "Window.h"

#include "../dsp_support/SignalTools.h"

#include <QPoint>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace sigtest;

namespace {

// The window formulas, written out independently of the block: generalised
// cosine sums over the period N - 1, divided by 10^(G/20).
double reference(int type, int n, int size)
{
    // The period is N - 1, so the first and last samples land on the same cosine value. For size
    // 5, n = 0 and n = 4 both give c(1) = 1, and n = 2 gives -1.
    const double m = size - 1;
    auto c = [&](int k) { return std::cos(2.0 * pi * k * n / m); };
    // Turns a gain in dB into an amplitude factor. Dividing by a negative gain raises the window:
    // d(-6) is 0.5012, so a peak of 1 becomes 1.9953.
    auto d = [](double gainDb) { return std::pow(10.0, gainDb / 20.0); };
    auto gauss = [&](double sigma) {
        // Integer division puts the centre on a sample. With size 16 it is 7, so the first sample
        // lies 7 steps away and the last 8, and even-length Gauss windows are not symmetric.
        const int centre = (size - 1) / 2;
        const double y = (n - centre) / (sigma * centre);
        return std::exp(-0.5 * y * y);
    };
    switch (type) {
    case 1: return std::sin(pi * n / m) / d(-3.93);
    case 2: {
        // x runs from -1 to 1 and is used without a factor of pi, so the ends are sin(1) = 0.84
        // before the gain. Odd sizes reach x = 0 in the middle (size 5: 4/4 - 1), where sin(x)/x
        // would be 0/0.
        const double x = 2.0 * n / m - 1.0;
        return (x == 0.0 ? 1.0 : std::sin(x) / x) / d(-1.5);
    }
    case 3: {
        // Rises in steps of 1/h (h = N/2) from 0 at both ends; the middle
        // sample (odd N) or both middle samples (even N) are 1.
        const int h = size / 2;
        // z is the distance to the nearer end. Size 4 gives 0, 1, 1, 0 with h = 2, and both ones
        // count as the middle; size 5 gives 0, 1, 2, 1, 0 and levels 0, 0.5, 1, 0.5, 0.
        const int z = std::min(n, size - 1 - n);
        const bool middle = size % 2 == 0 ? z == h - 1 : z == h;
        return (middle ? 1.0 : double(z) / h) / d(-6.0);
    }
    case 4: return (0.5 - 0.5 * c(1)) / d(-6.0);
    case 5: return (0.54 - 0.46 * c(1)) / d(-5.37);
    case 6: return (0.42 - 0.5 * c(1) + 0.08 * c(2)) / d(-7.54);
    case 7: return (0.35875 - 0.48829 * c(1) + 0.14128 * c(2) - 0.01168 * c(3)) / d(-8.91);
    case 8: return (0.355768 - 0.487396 * c(1) + 0.144232 * c(2) - 0.012604 * c(3)) / d(-9.0);
    case 9: return (0.3635819 - 0.4891775 * c(1) + 0.1365995 * c(2) - 0.0106411 * c(3)) / d(-8.8);
    // The coefficients add up to 4.64 in the middle, where the odd terms change sign, so the peak
    // is about 4.14 after the gain. That is why the comparisons scale their tolerance for values
    // above 1.
    case 10: return (1.0 - 1.93 * c(1) + 1.29 * c(2) - 0.388 * c(3) + 0.032 * c(4)) / d(1.0);
    case 11: return gauss(0.3) / d(-14.0);
    case 12: return gauss(0.5) / d(-9.48);
    case 13: return gauss(1.2) / d(-5.96);
    case 14: {
        // Dividing by N + 1 keeps z strictly inside -1 and 1, so the square root never gets a
        // negative argument: size 5 runs from -2/3 to 2/3. No gain is applied, and an odd window
        // peaks at 1.
        const double z = (2.0 * n + 2.0 - (size + 1.0)) / (size + 1.0);
        return std::cyl_bessel_i(0.0, 3.0 * std::sqrt(1.0 - z * z)) / std::cyl_bessel_i(0.0, 3.0);
    }
    // Serves number 0, the rectangular window, and also numbers outside the list, such as the 20
    // in the table below.
    default: return 1.0;
    }
}

// Highest sidelobe of a window in dB below its main lobe, from a
// 64-times zero-padded transform.
double highestSidelobeDb(const Window& w)
{
    const int size = w.size();
    // The window must not be longer than this, as its samples are copied to the front of a buffer
    // of n entries. The 128 samples used by the test give the factor of 64.
    const int n = 8192;
    sigproc::Buffer<cpx> in(n), out(n);
    for (int i = 0; i < size; ++i)
        in[i] = {w.values64f()[i], 0.0};
    sigproc::Fft<double> fft;
    // 0 dB lies above every ceiling in the sidelobe table, so a transform that can't be set up
    // fails the test instead of passing unnoticed.
    if (!fft.init(n))
        return 0.0;
    fft.forward(in.data(), out.data());
    // The input is real, so the upper half of the spectrum mirrors the lower one and needs no
    // search.
    std::vector<double> mag(n / 2);
    for (int k = 0; k < n / 2; ++k)
        mag[k] = std::hypot(out[k].re, out[k].im);
    int k = 1;
    // The walk ends at the first bin whose successor is not smaller. The bound of n/2 - 1 keeps
    // mag[k + 1] inside the vector even if the magnitude falls all the way.
    while (k < n / 2 - 1 && mag[k + 1] < mag[k])
        ++k; // down the main lobe to its first null
    double side = 0.0;
    for (; k < n / 2; ++k)
        side = std::max(side, mag[k]);
    // Dividing by bin 0, the peak of the main lobe, cancels the window's gain, so the result
    // depends on its shape alone.
    return 20.0 * std::log10(side / mag[0]);
}

} // namespace

// Qt Test calls the private slots in turn. A slot ending in _data fills the table for its
// namesake, which then runs once per row.
class TestWindow : public QObject
{
    Q_OBJECT
private slots:
    void refusesEmptySizes_data();
    void refusesEmptySizes();
    void matchesFormulas_data();
    void matchesFormulas();
    void reinitMatchesFormulas_data();
    void reinitMatchesFormulas();
    void knownValues_data();
    void knownValues();
    void sidelobes_data();
    void sidelobes();
    void processScalesBothParts();
    void besselSeries_data();
    void besselSeries();
};

void TestWindow::refusesEmptySizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("negative") << -5 << false;
    QTest::newRow("one") << 1 << true;
}

void TestWindow::refusesEmptySizes()
{
    QFETCH(int, size);
    QFETCH(bool, accepted);
    Window w;
    // A valid Hann window of 16 comes first, so that a refused size has something to leave in
    // place.
    QVERIFY(w.init(Window::HANN, 16));
    QCOMPARE(w.init(Window::BLACKMAN_NUTTALL, size), accepted);
    // A refused size keeps the earlier window.
    QCOMPARE(w.size(), accepted ? size : 16);
    // With one sample the period N - 1 is 0, so a plain cosine formula would divide by zero. The
    // sample must still be a usable positive number.
    if (accepted)
        QVERIFY(std::isfinite(w.values64f()[0]) && w.values64f()[0] > 0.0);
}

void TestWindow::matchesFormulas_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    // Indexed by the window number, so the order here has to follow the enumeration.
    const char* names[] = {"rectangular", "sine", "sinc", "triangular", "Hann", "Hamming", "Blackman",
                           "Blackman-Harris", "Nuttall", "Blackman-Nuttall", "flat-top", "Gauss 0.3",
                           "Gauss 0.5", "Gauss 1.2", "Kaiser 3"};
    for (int type = 0; type <= 14; ++type)
        for (int size : {5, 16, 33, 1024})
            QTest::addRow("%s, %d", names[type], size) << type << size;
    // An unknown number is expected to be accepted and to give ones throughout, as in the default
    // case of reference().
    QTest::newRow("unknown number 20") << 20 << 8;
}

void TestWindow::matchesFormulas()
{
    QFETCH(int, type);
    QFETCH(int, size);
    Window w;
    QVERIFY(w.init(static_cast<Window::WINDOW>(type), size));
    for (int n = 0; n < size; ++n) {
        const double expected = reference(type, n, size);
        // The error allowed is 1e-9 in absolute terms up to a value of 1 and relative above it, so
        // a flat-top peak of 4.14 may differ by 4.1e-9.
        QVERIFY2(std::fabs(w.values64f()[n] - expected) <= 1e-9 * std::max(1.0, std::fabs(expected)),
                 qPrintable(QString("n=%1: %2 vs %3").arg(n).arg(w.values64f()[n], 0, 'g', 15).arg(expected, 0, 'g', 15)));
        // The other three copies hold the same window.
        QCOMPARE(w.values64fc()[n].re, w.values64f()[n]);
        QCOMPARE(w.values64fc()[n].im, 0.0);
        // The float copy has to be the rounded double, not a separate calculation in single
        // precision.
        QCOMPARE(w.values32f()[n], static_cast<float>(w.values64f()[n]));
        QCOMPARE(w.values32fc()[n].re, w.values32f()[n]);
        QCOMPARE(w.values32fc()[n].im, 0.0f);
    }
}

// Windows are made again and again by many objects (every filter has one):
// whichever windows came before, in this object or another, each init holds
// the window asked for.
void TestWindow::reinitMatchesFormulas_data()
{
    QTest::addColumn<QVector<QPoint>>("windows"); // x: type, y: length
    QTest::newRow("same length, other types") << QVector<QPoint>{{4, 64}, {6, 64}, {9, 64}, {4, 64}};
    QTest::newRow("same type, other lengths") << QVector<QPoint>{{9, 1501}, {9, 1500}, {9, 2048}, {9, 1501}};
    QTest::newRow("one sample between") << QVector<QPoint>{{5, 33}, {5, 1}, {5, 33}};
    QVector<QPoint> many;
    // Sixty lengths, 100 to 159, are followed by the first and the last of them again, so both a
    // long-past and a recent window are asked for a second time.
    for (int size = 100; size < 100 + 60; ++size)
        many.append({7, size});
    many.append({7, 100});
    many.append({7, 159});
    QTest::newRow("more lengths than kept, then the first again") << many;
    QTest::newRow("longer than kept") << QVector<QPoint>{{4, 20000}, {6, 20000}, {4, 20000}, {4, 16384}};
}

void TestWindow::reinitMatchesFormulas()
{
    QFETCH(QVector<QPoint>, windows);
    Window reused;
    for (const QPoint& p : windows) {
        const int type = p.x(), size = p.y();
        Window fresh;
        // The reused object carries over whatever the earlier entries left in it, while the fresh
        // one starts new for each entry. It comes second, so the same window has just been made by
        // another object.
        for (Window* w : {&reused, &fresh}) {
            QVERIFY(w->init(static_cast<Window::WINDOW>(type), size));
            QCOMPARE(w->size(), size);
            QCOMPARE(int(w->type()), type);
            for (int n = 0; n < size; ++n) {
                const double expected = reference(type, n, size);
                // A plain condition builds the message for a failing sample only, which matters
                // with windows of 20000 samples.
                if (std::fabs(w->values64f()[n] - expected) > 1e-9 * std::max(1.0, std::fabs(expected)))
                    QFAIL(qPrintable(QString("type %1 of %2, n=%3: %4 vs %5")
                                         .arg(type).arg(size).arg(n).arg(w->values64f()[n], 0, 'g', 15)
                                         .arg(expected, 0, 'g', 15)));
                if (w->values64fc()[n].re != w->values64f()[n] || w->values32f()[n] != static_cast<float>(w->values64f()[n]) ||
                    w->values32fc()[n].re != w->values32f()[n])
                    QFAIL(qPrintable(QString("type %1 of %2, n=%3: the copies differ").arg(type).arg(size).arg(n)));
            }
        }
    }
}

void TestWindow::knownValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<double>>("values");
    // This is 10^(-6/20), the gain shared by the Hann and triangular windows. Hann of 5 has
    // cosines 1, 0, -1, 0, 1, which gives 0, 0.5, 1, 0.5, 0 before the division.
    const double d6 = 0.5011872336272722;
    QTest::newRow("Hann of 5") << 4 << QVector<double>{0.0, 0.5 / d6, 1.0 / d6, 0.5 / d6, 0.0};
    QTest::newRow("triangular of 4") << 3 << QVector<double>{0.0, 1.0 / d6, 1.0 / d6, 0.0};
    QTest::newRow("triangular of 5") << 3 << QVector<double>{0.0, 0.5 / d6, 1.0 / d6, 0.5 / d6, 0.0};
    // Nuttall's four-term window reaches zero at both ends, never below.
    QTest::newRow("Nuttall of 5") << 8 << QVector<double>{0.0, 0.0, 1.0 / 0.35481338923357547, 0.0, 0.0};
    QTest::newRow("rectangular of 3") << 0 << QVector<double>{1.0, 1.0, 1.0};
}

void TestWindow::knownValues()
{
    QFETCH(int, type);
    QFETCH(QVector<double>, values);
    Window w;
    QVERIFY(w.init(static_cast<Window::WINDOW>(type), values.size()));
    // The coefficients sum to 1 in the middle and cancel to 0 at the ends, but rounding may leave
    // a tiny negative value, hence the floor of -1e-12. Samples 1 and 3 are held to that floor
    // alone.
    if (type == 8) {
        // Ends and minimum of the Nuttall window; its middle is the sum of
        // the coefficients over the gain.
        QVERIFY(std::fabs(w.values64f()[0]) < 1e-12);
        QVERIFY(std::fabs(w.values64f()[values.size() - 1]) < 1e-12);
        QVERIFY(std::fabs(w.values64f()[2] - values[2]) < 1e-12);
        for (int n = 0; n < w.size(); ++n)
            QVERIFY(w.values64f()[n] >= -1e-12);
        return;
    }
    for (int n = 0; n < values.size(); ++n)
        QVERIFY2(std::fabs(w.values64f()[n] - values[n]) < 1e-12, qPrintable(QString::number(n)));
}

void TestWindow::sidelobes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("ceilingDb");
    // Published highest sidelobes: Hann -31.5, Hamming -42.7, Blackman
    // -58.1, Blackman-Harris -92, Nuttall (continuous first derivative)
    // -93, Blackman-Nuttall -98.
    QTest::newRow("Hann") << 4 << -31.0;
    QTest::newRow("Hamming") << 5 << -42.0;
    QTest::newRow("Blackman") << 6 << -58.0;
    QTest::newRow("Blackman-Harris") << 7 << -91.0;
    QTest::newRow("Nuttall") << 8 << -92.5;
    QTest::newRow("Blackman-Nuttall") << 9 << -96.5;
}

void TestWindow::sidelobes()
{
    QFETCH(int, type);
    QFETCH(double, ceilingDb);
    Window w;
    QVERIFY(w.init(static_cast<Window::WINDOW>(type), 128));
    const double side = highestSidelobeDb(w);
    QVERIFY2(side < ceilingDb, qPrintable(QString("highest sidelobe %1 dB").arg(side)));
}

void TestWindow::processScalesBothParts()
{
    Window w;
    QVERIFY(w.init(Window::BLACKMAN, 4096));
    std::vector<cpx> data = noise(4096, 7);
    // process() works in place, so the input has to be copied before the call.
    const std::vector<cpx> before = data;
    w.process(data.data(), 4096);
    for (int n = 0; n < 4096; ++n) {
        QCOMPARE(data[n].re, before[n].re * w.values64f()[n]);
        QCOMPARE(data[n].im, before[n].im * w.values64f()[n]);
    }
    // A count beyond the window's length stops at its end.
    std::vector<float> longer(5000, 1.0f);
    // With ones as input, each scaled entry equals the window's own value. Index 4095 is the last
    // one scaled, and index 4096 must still be 1.
    w.process(longer.data(), 5000);
    QCOMPARE(longer[4095], w.values32f()[4095]);
    QCOMPARE(longer[4096], 1.0f);
}

void TestWindow::besselSeries_data()
{
    QTest::addColumn<double>("x");
    // The allowance for the short series grows with x, since the terms it leaves out grow too.
    // Izero() is held to 2e-9 in every row.
    QTest::addColumn<double>("seriesTolerance");
    QTest::newRow("0") << 0.0 << 1e-15;
    QTest::newRow("1") << 1.0 << 1e-12;
    QTest::newRow("3") << 3.0 << 1e-8;
    QTest::newRow("8") << 8.0 << 5e-2;
}

void TestWindow::besselSeries()
{
    QFETCH(double, x);
    QFETCH(double, seriesTolerance);
    const double exact = std::cyl_bessel_i(0.0, x);
    QVERIFY(std::fabs(Window::Izero(x) - exact) <= 2e-9 * exact);
    // Ten terms suffice near the argument the Kaiser window uses.
    QVERIFY(std::fabs(Window::Bessel(x) - exact) <= seriesTolerance * exact);
}

// None of these tests needs an application object or an event loop. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_APPLESS_MAIN(TestWindow)
#include "tst_dsp_window.moc"
