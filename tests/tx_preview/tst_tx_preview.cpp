// The transmit panel's preview plots on the real state hub: the dynamics
// curves, the pre-processor curve, the filters' and the equalizer's
// responses with their frequency grid, the equalizer dials, the right-click
// reset and the analyzer entry of transceiver 0.

#include "KestrovaDial.h"
#include "Ks_Biquad.h"
#include "Ks_Clipper.h"
#include "Ks_Compressor.h"
#include "Ks_NoiseGate.h"
#include "Manager.h"
#include "SignalAnalyzerGui.h"
#include "Transmitter.h"
#include "TxGuiProfileControl.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QWidgetAction>
#include <QtTest>
#include <qcustomplot.h>

#include <cmath>
#include <complex>

// The tests drive a fresh panel on its own state hub, or a bare processing block or dial, and
// compare what the plots and widgets then hold with values worked out here. Controls are found by
// object name through child(), while this access class hands out the panel's plots, grid, timer
// and menu members. Curves are read back from the graph data by valueAt() and values(), so a
// control change is followed all the way to the points drawn. The equalizer is redrawn by a
// timer's slot, so its tests either stop the timer and call the slot themselves or wait for the
// timer to come to rest.
class TransmitterTestAccess
{
public:
    // Picks a plot by a short key, so the data tables can name plots as text. Any key not listed
    // gives the pre-processor plot; the tests use "pre" for it.
    static QCustomPlot* plot(Transmitter& p, const QString& which)
    {
        if (which == "gate")
            return p.m_noiseGatePlot;
        if (which == "comp")
            return p.m_compressorPlot;
        if (which == "clip")
            return p.m_clipperPlot;
        if (which == "clipdb")
            return p.m_clipperLevelPlot;
        if (which == "filters")
            return p.m_filtersPlot;
        if (which == "eq")
            return p.m_equalizerPlot;
        return p.m_preprocPlot;
    }
    static const QVector<double>& grid(Transmitter& p) { return p.m_grid; }
    // Returned as a changeable reference, because the equalizer tests stop the timer to keep its
    // replots out of their counts.
    static QTimer& replotTimer(Transmitter& p) { return p.m_replotTimer; }
    static QCheckBox* showBox(Transmitter& p) { return p.showAnalyzerBox; }
    static QWidgetAction* showAction(Transmitter& p) { return p.m_showAnalyzerAction; }
    static QMenu* menu(Transmitter& p) { return p.profileControl->menu(); }
};

using Access = TransmitterTestAccess;
using Kestrova::CppDsp::Ks_Biquad;
using Kestrova::CppDsp::Ks_Clipper;
using Kestrova::CppDsp::Ks_Compressor;
using Kestrova::CppDsp::Ks_NoiseGate;

namespace {

// Finds a control by type and object name at any depth below the panel. A missing control ends the
// whole run through qFatal, so callers use the result without a null check.
template <typename T>
T* child(QObject& panel, const char* name)
{
    T* c = panel.findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Value of graph `g` at key `key` (exact key).
double valueAt(QCustomPlot* plot, int g, double key)
{
    // The key is compared with ==, so only keys held exactly as doubles can be asked for, such as
    // whole dB steps or 1000.0. A key that is not in the graph ends the run.
    auto data = plot->graph(g)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
        if (it->key == key)
            return it->value;
    qFatal("no key %f", key);
    return 0;
}

// Lists the values of graph `g` in rising key order, which is the order QCustomPlot keeps its data
// in. Element i therefore belongs to the i-th smallest key, and two lists can be compared point by
// point.
QVector<double> values(QCustomPlot* plot, int g)
{
    QVector<double> v;
    auto data = plot->graph(g)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
        v.append(it->value);
    return v;
}

// Sends one made-up mouse event straight to the widget. sendEvent() returns after the event is
// handled, so the caller can check the result on the next line.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button)
{
    // The held buttons describe the state after the event: a release of the only button leaves
    // none, while a press or a drag has the button down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // A move is not caused by a button, so its button is NoButton and the dragging button appears
    // only among the held ones, as Qt reports real moves.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data, where there is one. No panel is shared between tests, so their order does not
// matter.
class TestTxPreview : public QObject
{
    Q_OBJECT

private slots:
    void noiseGateCurve_data();
    void noiseGateCurve();
    void compressorHardCurve();
    void compressorSoftKnee_data();
    void compressorSoftKnee();
    void compressorKneeLimitAndField();
    void clipperCurves_data();
    void clipperCurves();
    void preprocessorCurve_data();
    void preprocessorCurve();
    void previewDrawnWhenShown_data();
    void previewDrawnWhenShown();

    void freqz2MatchesComplexResponse();
    void frequencyGrid();
    void filtersResponse();
    void equalizerRange_data();
    void equalizerRange();
    void equalizerReplotsOncePerTick();
    void equalizerTimerRestsWithoutChanges();

    void dialDrag_data();
    void dialDrag();
    void rightReleaseResets_data();
    void rightReleaseResets();

    void analyzerEntryOnlyForFirstTransceiver();
};

// ------------------------------------------------------------ dynamics

void TestTxPreview::noiseGateCurve_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("output");
    // With a ratio of 1 the part below the bend has the same slope as the part above it, so the
    // output equals the input at both ends of the curve.
    QTest::newRow("ratio 1 is the identity, low") << 1.0 << -50 << -80.0 << -80.0;
    QTest::newRow("ratio 1 is the identity, high") << 1.0 << -50 << 4.0 << 4.0;
    // These three rows expect a threshold of -6 to act as -10. With ratio 3, an input of -11 is 1
    // dB below the bend and comes out 3 dB below it, at -13.
    QTest::newRow("threshold -6 bends at -10: at the bend") << 3.0 << -6 << -10.0 << -10.0;
    QTest::newRow("threshold -6 bends at -10: above") << 3.0 << -6 << -9.0 << -9.0;
    QTest::newRow("threshold -6 bends at -10: below") << 3.0 << -6 << -11.0 << -13.0;
    // 10 dB below the bend at -50 becomes 20 dB at ratio 2, which gives -70.
    QTest::newRow("expansion below -50") << 2.0 << -50 << -60.0 << -70.0;
}

void TestTxPreview::noiseGateCurve()
{
    QFETCH(double, ratio);
    QFETCH(int, threshold);
    QFETCH(double, input);
    QFETCH(double, output);
    Manager hub;
    Transmitter panel(&hub, 1);
    child<QDoubleSpinBox>(panel, "sbNoiseGateRatio")->setValue(ratio);
    child<QSpinBox>(panel, "sbNoiseGateThreshold")->setValue(threshold);
    QCustomPlot* plot = Access::plot(panel, "gate");
    // 85 points are one per dB from -80 to 4, both ends included. Both ends are read by the
    // identity rows.
    QCOMPARE(plot->graph(0)->dataCount(), 85);
    QCOMPARE(valueAt(plot, 0, input), output);
}

// Checks the compressor without a knee: below the threshold the output is the input, above it the
// excess is divided by the ratio. At 4:1 from -40, an input of -20 gives -40 + 20/4 = -35, and 4
// gives -40 + 44/4 = -29.
void TestTxPreview::compressorHardCurve()
{
    Manager hub;
    Transmitter panel(&hub, 1);
    child<QComboBox>(panel, "cbCompressorType")->setCurrentIndex(0);
    child<QDoubleSpinBox>(panel, "sbCompressorRatio")->setValue(4.0);
    child<QSpinBox>(panel, "sbCompressorThreshold")->setValue(-40);
    QCustomPlot* plot = Access::plot(panel, "comp");
    QCOMPARE(plot->graph(0)->dataCount(), 85);
    QCOMPARE(valueAt(plot, 0, -60), -60.0);
    QCOMPARE(valueAt(plot, 0, -40), -40.0);
    QCOMPARE(valueAt(plot, 0, -20), -35.0);
    QCOMPARE(valueAt(plot, 0, 4), -29.0);
}

void TestTxPreview::compressorSoftKnee_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<double>("knee");
    // The knee is a half-width: this one runs from -40 to -20. At its upper end the output is -30
    // + 10/3, about -26.67.
    QTest::newRow("3:1 at -30, knee 10") << 3.0 << -30.0 << 10.0;
    QTest::newRow("15:1 at -60, knee 1") << 15.0 << -60.0 << 1.0;
    // This knee runs from -50 to 30, so its upper end lies beyond the 4 dB where the drawn curve
    // stops. curve() is called directly and must hold there too.
    QTest::newRow("2:1 at -10, knee 40") << 2.0 << -10.0 << 40.0;
}

// Tests the processing block alone, with no panel. The curve has to meet both straight parts at
// the knee's ends, follow them outside and stay between its limits in the middle.
void TestTxPreview::compressorSoftKnee()
{
    QFETCH(double, ratio);
    QFETCH(double, threshold);
    QFETCH(double, knee);
    Ks_Compressor<double> c;
    c.setType(1);
    c.setRatio(ratio);
    c.setThreshold(threshold);
    c.setKneeSize(knee);
    // The slope above the knee. The compressed line x * r + threshold - r * threshold passes
    // through the threshold itself, where it gives back the threshold.
    const double r = 1 / ratio;
    const double lo = threshold - knee;
    const double up = threshold + knee;
    QVERIFY(std::fabs(c.curve(lo) - lo) <= 1e-12);
    QVERIFY(std::fabs(c.curve(up) - (up * r + threshold - r * threshold)) <= 1e-12);
    // Just outside the knee the straight parts hold; inside it the curve
    // lies below the identity and above the compressed line.
    QVERIFY(std::fabs(c.curve(lo - 1) - (lo - 1)) <= 1e-12);
    QVERIFY(std::fabs(c.curve(up + 1) - ((up + 1) * r + threshold - r * threshold)) <= 1e-12);
    // At the threshold the two straight lines cross, so a sharp corner would give exactly the
    // threshold here. A real knee rounds it off and must lie strictly lower.
    const double mid = c.curve(threshold);
    QVERIFY(mid < threshold);
    QVERIFY(mid > threshold - 1e-9 - knee);
    // The panel's curve is the block's curve() on the 85 inputs.
    const QVector<double> d = c.diagramm();
    QCOMPARE(d.size(), 85);
    // Index 0 stands for -80 dB and index 84 for 4 dB, the same inputs as on the panel's plot.
    for (int i = 0; i < 85; ++i)
        QCOMPARE(d[i], c.curve(i - 80));
}

void TestTxPreview::compressorKneeLimitAndField()
{
    Manager hub;
    Transmitter panel(&hub, 1);
    // A new child widget carries the hidden flag until its parent is first shown, so isHidden()
    // tells something about the knee field only after this.
    panel.show();
    auto* type = child<QComboBox>(panel, "cbCompressorType");
    auto* knee = child<QSpinBox>(panel, "sbCompressorKnee");
    auto* label = child<QLabel>(panel, "label_19");
    type->setCurrentIndex(1);
    child<QDoubleSpinBox>(panel, "sbCompressorRatio")->setValue(3.0);
    child<QSpinBox>(panel, "sbCompressorThreshold")->setValue(-40);
    // A knee beyond the limit is entered on purpose. The test fixes only the curve that results,
    // not whether the field or the block does the limiting.
    knee->setValue(100);
    QVERIFY(!knee->isHidden());
    QVERIFY(!label->isHidden());
    // Knee 100 is drawn as a half-width of 40 dB.
    Ks_Compressor<double> ref;
    ref.setType(1);
    ref.setRatio(3.0);
    ref.setThreshold(-40);
    ref.setKneeSize(40);
    // The two lists are compared value by value with ==, so the panel's curve must come from the
    // same arithmetic as the block's.
    QCOMPARE(values(Access::plot(panel, "comp"), 0), ref.diagramm());
    // A knee only 1 dB smaller must give a different curve. This shows that the comparison above
    // would notice a wrong limit.
    ref.setKneeSize(39);
    QVERIFY(values(Access::plot(panel, "comp"), 0) != ref.diagramm());
    // Type 0 has no knee, so the field and its label must both go away with the switch.
    type->setCurrentIndex(0);
    QVERIFY(knee->isHidden());
    QVERIFY(label->isHidden());
}

void TestTxPreview::clipperCurves_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("atRails");
    QTest::addColumn<bool>("plainSine");
    // -30 dB as an amplitude is about 0.032, while the smallest nonzero sample is sin(2 pi / 100),
    // about 0.063. Every sample but the two near zero is therefore cut and drawn at 1 or -1.
    QTest::newRow("-30 dB squares the sine") << true << -30 << 98 << false;
    // atRails is not checked in the plain rows, where the sine reaches 1 and -1 by itself at its
    // peaks.
    QTest::newRow("0 dB leaves the sine") << true << 0 << 0 << true;
    QTest::newRow("disabled leaves the sine") << false << -30 << 0 << true;
}

void TestTxPreview::clipperCurves()
{
    QFETCH(bool, enabled);
    QFETCH(int, threshold);
    QFETCH(int, atRails);
    QFETCH(bool, plainSine);
    Manager hub;
    Transmitter panel(&hub, 1);
    child<QCheckBox>(panel, "chbClipperEnable")->setChecked(enabled);
    child<QSpinBox>(panel, "sbClipperThreshold")->setValue(threshold);
    const QVector<double> wave = values(Access::plot(panel, "clip"), 0);
    QCOMPARE(wave.size(), 100);
    int rails = 0;
    double a = 0;
    for (int k = 0; k < 100; ++k) {
        if (std::fabs(wave[k]) == 1.0)
            ++rails;
        if (plainSine)
            QCOMPARE(wave[k], std::sin(a));
        // The phase is summed step by step, each step being 2 pi / 100. Near k = 50 the sine is
        // almost zero and QCOMPARE compares relatively, so a phase computed as k times the step
        // could round differently and fail.
        a += 0.06283185307179587;
    }
    if (!plainSine)
        QCOMPARE(rails, atRails); // all but the two zero crossings, k = 0 and 50
    const QVector<double> level = values(Access::plot(panel, "clipdb"), 0);
    QCOMPARE(level.size(), 25);
    // The inputs run from -20 to 4 dB. With the clipper on, the level is raised by the threshold
    // and held at 0: at -30 even the lowest input gives min(-20 + 30, 0) = 0, so the whole line is
    // flat. Switched off, the line is the identity.
    for (int i = 0; i < 25; ++i) {
        const double x = i - 20;
        QCOMPARE(level[i], enabled ? std::min(x - threshold, 0.0) : x);
    }
}

void TestTxPreview::preprocessorCurve_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("Mode 1") << 0;
    QTest::newRow("Mode 2") << 1;
    QTest::newRow("Mode 3") << 2;
}

void TestTxPreview::preprocessorCurve()
{
    QFETCH(int, mode);
    Manager hub;
    Transmitter panel(&hub, 1);
    child<QComboBox>(panel, "cbPreProcType")->setCurrentIndex(mode);
    // Choosing an index that is already current sends no signal, so the curve is asked for
    // directly and the row does not depend on the box's initial mode.
    panel.updatePreprocGraphics();
    QCustomPlot* plot = Access::plot(panel, "pre");
    QCOMPARE(plot->graph(0)->dataCount(), 121);
    auto data = plot->graph(0)->data();
    QCOMPARE(float(data->constBegin()->key), -1.2f);
    // With 121 points starting at -1.2, these two bounds put the average step between 0.01975 and
    // 0.02.
    QVERIFY((data->constEnd() - 1)->key < 1.2);
    QVERIFY((data->constEnd() - 1)->key > 1.17);
    // The expected values are worked out in single precision from the key as drawn. At x = 1 the
    // three shapes give about 0.964, 0.990 and 1.0, and all are odd, so negative inputs mirror
    // positive ones.
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
        const float x = float(it->key);
        const float y = mode == 0 ? 2.0f * (1.0f / (1.0f + std::exp(-4.0f * x)) - 0.5f)
                                  : (mode == 1 ? 1.4f * x / std::sqrt(x * x + 1.0f) : 3.0f * x / (std::fabs(x) + 2.0f));
        QCOMPARE(float(it->value), y);
    }
}

// A curve changed before its plot was ever shown is drawn when the plot is
// first shown, not before (nor by the events of the panel's making), and the picture shown is that of the current curve; once
// the plot has been shown, a change draws it at once, hidden or not.
void TestTxPreview::previewDrawnWhenShown_data()
{
    QTest::addColumn<QString>("plot");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    // The two values of a row differ, since setting a control to the value it already has sends no
    // signal and would leave nothing to draw.
    QTest::newRow("noise gate") << "gate" << "sbNoiseGateThreshold" << -20 << -35;
    QTest::newRow("compressor") << "comp" << "sbCompressorThreshold" << -20 << -45;
    // One control feeds both clipper plots, so each has a row of its own and is checked for
    // drawing separately.
    QTest::newRow("clipper") << "clip" << "sbClipperThreshold" << -12 << -3;
    QTest::newRow("clipper level") << "clipdb" << "sbClipperThreshold" << -12 << -3;
    QTest::newRow("filters") << "filters" << "sbFilterFreq_1" << 2000 << 300;
    // The only row whose control is a combo box; here the numbers are indexes.
    QTest::newRow("pre-processor") << "pre" << "cbPreProcType" << 2 << 0;
}

void TestTxPreview::previewDrawnWhenShown()
{
    QFETCH(QString, plot);
    QFETCH(QString, control);
    QFETCH(int, first);
    QFETCH(int, second);
    Manager hub;
    Transmitter panel(&hub, 1);
    panel.resize(900, 700);
    QCustomPlot* p = Access::plot(panel, plot);
    // The control is fetched as a plain QWidget because the rows mix spin boxes and a combo box;
    // the lambda below finds out which it is.
    QWidget* c = child<QWidget>(panel, qPrintable(control));
    const auto set = [c](int value) {
        if (auto* spin = qobject_cast<QSpinBox*>(c))
            spin->setValue(value);
        else
            qobject_cast<QComboBox*>(c)->setCurrentIndex(value);
    };
    // What the plot shows is what it draws from its curve right now.
    const auto showsCurrentCurve = [p] {
        // Takes a picture, forces a redraw and takes another. If the first picture came from an
        // old curve, the two differ.
        const QImage shown = p->grab().toImage();
        p->replot(QCustomPlot::rpImmediateRefresh);
        return shown == p->grab().toImage();
    };
    // The page that holds the plot is the one on top.
    for (QWidget* w = p; w->parentWidget(); w = w->parentWidget())
        if (auto* pages = qobject_cast<QStackedWidget*>(w->parentWidget()))
            pages->setCurrentWidget(w);
    // The spy starts after the pages have been turned, so draws caused by the turning are not
    // counted.
    QSignalSpy draws(p, &QCustomPlot::afterReplot);
    set(first);
    // Delivers the events still waiting from the panel's making. None of them, nor the change just
    // made, may draw a plot that has not been shown.
    QCoreApplication::processEvents();
    QCOMPARE(draws.count(), 0);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(p->isVisible());
    // At least one draw, not exactly one, because showing and laying out a window may redraw the
    // plot more than once.
    QVERIFY(draws.count() >= 1);
    QVERIFY(showsCurrentCurve());
    // Shown once, hidden now: drawn at the change all the same.
    panel.hide();
    // The count is read afresh, since showsCurrentCurve() itself replots and so adds to it.
    const int before = draws.count();
    set(second);
    // Exactly one more draw, checked without running the event loop: the change must redraw the
    // plot inside its own signal.
    QCOMPARE(draws.count(), before + 1);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(showsCurrentCurve());
}

// ------------------------------------------------------------ responses

void TestTxPreview::freqz2MatchesComplexResponse()
{
    // The fixed seed makes each run test the same filters and frequencies, so a failure can be
    // repeated.
    QRandomGenerator rng(20261216);
    Ks_Biquad<double> bq;
    for (int n = 0; n < 100; ++n) {
        // Draws one of the type numbers 0 to 6.
        const auto type = static_cast<Kestrova::FilterType>(rng.bounded(7));
        const double f0 = 20 + rng.generateDouble() * 19000;
        const double q = 0.1 + rng.generateDouble() * 10;
        const double gain = -20 + rng.generateDouble() * 40;
        // The block takes the frequency as a fraction of the sample rate, so f0 is divided by
        // 48000.
        bq.setParam(type, f0 / 48000, q, gain);
        for (int k = 0; k < 20; ++k) {
            const double fn = (20 + rng.generateDouble() * 19480) / 48000;
            // One sample of delay at frequency fn is a turn by -2 pi fn on the unit circle. The
            // response is the numerator over the denominator at this point, with the leading
            // denominator coefficient taken as 1.
            const std::complex<double> z1 = std::polar(1.0, -6.283185307179586 * fn);
            const std::complex<double> h =
                (bq.b0 + bq.b1 * z1 + bq.b2 * z1 * z1) / (1.0 + bq.a1 * z1 + bq.a2 * z1 * z1);
            // norm() is the squared magnitude, hence 10 and not 20 times the logarithm. The floor
            // of 1e-11 ends at -110 dB and keeps the zero of a notch from giving minus infinity.
            const double ref = 10 * std::log10(std::max(std::norm(h), 1e-11));
            const double got = bq.freqz2(fn);
            if (std::fabs(got - ref) > 1e-9)
                QFAIL(qPrintable(QString("type %1 f0 %2 q %3 g %4 at %5: %6 vs %7")
                                     .arg(type).arg(f0).arg(q).arg(gain).arg(fn * 48000).arg(got, 0, 'g', 17)
                                     .arg(ref, 0, 'g', 17)));
        }
    }
}

void TestTxPreview::frequencyGrid()
{
    Manager hub;
    Transmitter panel(&hub, 1);
    const QVector<double>& grid = Access::grid(panel);
    // The corners checked here fit steps of 0.5 Hz from 20, 5 Hz from 100, 50 Hz from 1000 and 500
    // Hz from 10000: 160 + 180 + 180 + 20 = 540 points.
    QCOMPARE(grid.size(), 540);
    QCOMPARE(grid.first(), 20.0);
    QCOMPARE(grid[159], 99.5);
    QCOMPARE(grid[160], 100.0);
    QCOMPARE(grid[340], 1000.0);
    QCOMPARE(grid[520], 10000.0);
    QCOMPARE(grid.last(), 19500.0);
    // Rising keys without repeats keep the plot's points in the same order as the grid.
    for (int i = 1; i < grid.size(); ++i)
        QVERIFY(grid[i] > grid[i - 1]);
    // Every curve ends at the last grid point.
    QCOMPARE((Access::plot(panel, "filters")->graph(5)->data()->constEnd() - 1)->key, 19500.0);
}

void TestTxPreview::filtersResponse()
{
    Manager hub;
    Transmitter panel(&hub, 1);
    QCustomPlot* plot = Access::plot(panel, "filters");
    for (int f = 1; f <= 5; ++f)
        child<QCheckBox>(panel, qPrintable(QString("chbEnableFilter_%1").arg(f)))->setChecked(false);
    // Graphs 0 to 4 belong to the single filters and graph 5 to their sum. With all filters off
    // the five are hidden and the sum is a flat 0 dB.
    for (int g = 0; g < 5; ++g)
        QVERIFY(!plot->graph(g)->visible());
    for (double v : values(plot, 5))
        QCOMPARE(v, 0.0);

    // A deep notch on a grid frequency stays at or above -110 dB.
    child<QComboBox>(panel, "cbFilterType_1")->setCurrentIndex(Kestrova::Notch);
    // 1000 Hz is grid[340], so the curve is sampled exactly in the notch's centre. Between two
    // grid points the drawn minimum would be far less deep.
    child<QSpinBox>(panel, "sbFilterFreq_1")->setValue(1000);
    child<QDoubleSpinBox>(panel, "sbFilterQuality_1")->setValue(0.5);
    child<QCheckBox>(panel, "chbEnableFilter_1")->setChecked(true);
    QVERIFY(plot->graph(0)->visible());
    const QVector<double> notch = values(plot, 0);
    const double deepest = *std::min_element(notch.begin(), notch.end());
    QVERIFY2(deepest >= -110.0, qPrintable(QString::number(deepest)));
    QVERIFY2(deepest < -60.0, qPrintable(QString::number(deepest)));
    // With one filter on, the sum must be that filter's curve, value for value.
    QCOMPARE(values(plot, 5), notch);
}

void TestTxPreview::equalizerRange_data()
{
    QTest::addColumn<int>("master");
    QTest::addColumn<int>("band5");
    QTest::addColumn<double>("range");
    // The axis reaches 2 dB past the largest magnitude of the sum: 15 + 10 gives 27, and -15 - 15
    // gives 32.
    QTest::newRow("sum +25") << 15 << 10 << 27.0;
    QTest::newRow("sum -30") << -15 << -15 << 32.0;
    // A sum of 15 would need only 17, but the axis does not shrink below 20.
    QTest::newRow("within 20") << 10 << 5 << 20.0;
    QTest::newRow("flat") << 0 << 0 << 20.0;
}

void TestTxPreview::equalizerRange()
{
    QFETCH(int, master);
    QFETCH(int, band5);
    QFETCH(double, range);
    Manager hub;
    Transmitter panel(&hub, 1);
    // With the timer stopped, the one replot is the one called below, after all three controls
    // have been set.
    Access::replotTimer(panel).stop();
    // Band 5 peaks at exactly 1 kHz, a grid point.
    child<QDial>(panel, "slParametricEqFreq_5")->setValue(3000);
    child<QSlider>(panel, "slParametricEqGain")->setValue(master);
    child<QSlider>(panel, "slParametricEqBand_5")->setValue(band5);
    // The slot is called by name and, since the panel lives in this thread, runs before the call
    // returns.
    QMetaObject::invokeMethod(&panel, "replotEqualizer");
    QCustomPlot* plot = Access::plot(panel, "eq");
    QVERIFY(std::fabs(plot->yAxis->range().upper - range) < 1e-6);
    QVERIFY(std::fabs(plot->yAxis->range().lower + range) < 1e-6);
    // Graphs count from 0, so band 5 is graph 4; graph 10 is the sum. A band at 0 dB is hidden, as
    // band 4 is in the next check.
    QCOMPARE(plot->graph(4)->visible(), band5 != 0);
    QVERIFY(!plot->graph(3)->visible());
    // The master gain moves the sum only.
    QVERIFY(std::fabs(valueAt(plot, 10, 1000.0) - (master + band5)) < 1e-9);
    QVERIFY(std::fabs(valueAt(plot, 4, 1000.0) - band5) < 1e-9);
}

void TestTxPreview::equalizerTimerRestsWithoutChanges()
{
    // The replot timer runs from a change to its replot only: after the
    // first plot, and after the replot of a burst of changes, it rests.
    Manager hub;
    Transmitter panel(&hub, 1);
    QSignalSpy replots(Access::plot(panel, "eq"), &QCustomPlot::afterReplot);
    // Waits out the first plot before counting. The ten seconds are only an upper limit for slow
    // machines.
    QTRY_VERIFY_WITH_TIMEOUT(!Access::replotTimer(panel).isActive(), 10000);
    const int first = replots.count();
    QTest::qWait(200);
    QCOMPARE(replots.count(), first);
    QVERIFY(!Access::replotTimer(panel).isActive());
    auto* gain = child<QSlider>(panel, "slParametricEqBand_2");
    // The values alternate, so each of the ten steps is a real change and sends a signal. Together
    // they may cost only one replot.
    for (int i = 0; i < 10; ++i)
        gain->setValue(i % 2 ? 6 : -6);
    QVERIFY(Access::replotTimer(panel).isActive());
    QTRY_COMPARE_WITH_TIMEOUT(replots.count(), first + 1, 10000);
    QVERIFY(!Access::replotTimer(panel).isActive());
    QTest::qWait(200);
    QCOMPARE(replots.count(), first + 1);
}

void TestTxPreview::equalizerReplotsOncePerTick()
{
    Manager hub;
    Transmitter panel(&hub, 1);
    Access::replotTimer(panel).stop();
    // Uses up the change left over from the panel's making, so that the spy starts with nothing
    // waiting to be drawn.
    QMetaObject::invokeMethod(&panel, "replotEqualizer");
    QSignalSpy replots(Access::plot(panel, "eq"), &QCustomPlot::afterReplot);
    QMetaObject::invokeMethod(&panel, "replotEqualizer");
    QCOMPARE(replots.count(), 0); // nothing changed since the last tick
    auto* gain = child<QSlider>(panel, "slParametricEqBand_2");
    for (int i = 0; i < 100; ++i)
        gain->setValue(i % 2 ? 6 : -6);
    QMetaObject::invokeMethod(&panel, "replotEqualizer");
    // The second call finds no new change, so 100 slider steps and two ticks still make one
    // replot.
    QMetaObject::invokeMethod(&panel, "replotEqualizer");
    QCOMPARE(replots.count(), 1);
}

// ------------------------------------------------------------ dials

void TestTxPreview::dialDrag_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // Each of the 1000 moves is one pixel up and adds 1, so 1778 becomes 2778. A frequency dial
    // has 1000 steps per decade, with 3000 at 1 kHz.
    QTest::newRow("frequency, one decade") << 1300 << 4300 << 1778 << 2778;
    // Only 300 steps are left up to the maximum; the other 700 moves have to change nothing.
    QTest::newRow("frequency, stops at the end") << 1300 << 4300 << 4000 << 4300;
    QTest::newRow("quality") << 1 << 3000 << 200 << 1200;
}

void TestTxPreview::dialDrag()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, start);
    QFETCH(int, end);
    QWidget page;
    auto* d = new KestrovaDial(&page);
    d->setRange(minimum, maximum);
    d->setValue(start);
    d->resize(40, 40);
    page.show();
    QSignalSpy changes(d, &QDial::valueChanged);
    const QPoint at(20, 20);
    mouse(d, QEvent::MouseButtonPress, at, Qt::LeftButton);
    QCOMPARE(d->cursor().shape(), Qt::BlankCursor);
    QCOMPARE(d->value(), start);
    // The same position is sent each time, one pixel above the press. The value still has to rise
    // with every move, so the distance counts from the press point and not from the previous move.
    for (int i = 0; i < 1000; ++i)
        mouse(d, QEvent::MouseMove, at - QPoint(0, 1), Qt::LeftButton);
    QCOMPARE(d->value(), end);
    // One signal for each step of value; moves at the end of the range send none.
    QCOMPARE(changes.count(), end - start);
    QCOMPARE(d->cursor().shape(), Qt::BlankCursor);
    // Three pixels down in one move take the value back by 3, even after the pushing against the
    // maximum.
    mouse(d, QEvent::MouseMove, at + QPoint(0, 3), Qt::LeftButton);
    QCOMPARE(d->value(), end - 3);
    mouse(d, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    QCOMPARE(d->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(d->value(), end - 3);
}

void TestTxPreview::rightReleaseResets_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("reset");
    QTest::newRow("master gain") << "slParametricEqGain" << 7 << 0;
    QTest::newRow("band 3 gain") << "slParametricEqBand_3" << -9 << 0;
    QTest::newRow("quality 4") << "slParametricEqQuality_4" << 900 << 200;
    // With 1000 steps per decade, 2491 is about 310 Hz. The 4000 of the last row is 10 kHz.
    QTest::newRow("frequency 3") << "slParametricEqFreq_3" << 2000 << 2491;
    QTest::newRow("frequency 10") << "slParametricEqFreq_10" << 3000 << 4000;
}

void TestTxPreview::rightReleaseResets()
{
    QFETCH(QString, control);
    QFETCH(int, set);
    QFETCH(int, reset);
    Manager hub;
    Transmitter panel(&hub, 1);
    // QAbstractSlider is the common base of the sliders and dials, so one test body serves both.
    auto* c = child<QAbstractSlider>(panel, qPrintable(control));
    if (control.contains("Freq") || control.contains("Quality"))
        QVERIFY(qobject_cast<KestrovaDial*>(c));
    c->setValue(set);
    // Makes sure the value was within the control's range and was taken, so that the reset below
    // is a visible change.
    QCOMPARE(c->value(), set);
    // A left release changes nothing.
    mouse(c, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton);
    QCOMPARE(c->value(), set);
    mouse(c, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
    mouse(c, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::RightButton);
    QCOMPARE(c->value(), reset);
}

void TestTxPreview::analyzerEntryOnlyForFirstTransceiver()
{
    Manager hub;
    // A panel with transceiver number 1 gets neither an analyzer window nor the box that shows it.
    Transmitter second(&hub, 1);
    QVERIFY(!second.analyzer());
    QVERIFY(!Access::showBox(second));

    // A second panel on the same hub, this time for transceiver 0, which owns the analyzer window.
    Transmitter first(&hub, 0);
    SignalAnalyzerGui* window = first.analyzer();
    QVERIFY(window);
    QVERIFY(window->isHidden());
    QVERIFY(Access::menu(first)->actions().contains(Access::showAction(first)));
    QSignalSpy shows(&first, &Transmitter::showAnalizer);
    // Showing the window directly has to tick the box and be reported once; closing it below does
    // the reverse. Box and window thus stay in step from either side.
    window->show();
    QVERIFY(Access::showBox(first)->isChecked());
    QCOMPARE(shows.count(), 1);
    QCOMPARE(shows.last().at(0).toBool(), true);
    window->close();
    QVERIFY(!Access::showBox(first)->isChecked());
    QCOMPARE(shows.count(), 2);
    QCOMPARE(shows.last().at(0).toBool(), false);
}

// Makes the application object the widgets need and runs the slots. The moc file is included after
// it because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestTxPreview)
#include "tst_tx_preview.moc"
