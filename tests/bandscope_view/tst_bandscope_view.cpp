/*
 * Builds the band-scope dock with its OpenGL view and drives it as a user and the engine would:
 * with settings, synthetic mouse events and made-up spectra. Results are read from the view's
 * accessors, from signal spies and from the pixels of grabbed frames. Rig supplies a new dock for
 * nearly every test, and tests that depend on the view's size or on painting call its ready()
 * first. Frequencies inside the view are whole tenths of a hertz, while the calls that set the
 * centre and the sample rate take hertz.
 */
#include "FunctionsKalyx2.h"
#include "GLFormat.h"
#include "NoSelectionPass.h"
#include "PanBandScope.h"
#include "PanoramaOptions.h"
#include "TextGL2.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"
#include "tarvOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QOpenGLFunctions_1_5>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "AmateurBands.h"

#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// Expected columns and mouse positions below are worked out for this size: column 500 is the
// centre of the window, and at the full 80 MHz one pixel is 80 kHz.
constexpr int viewW = 1000;
constexpr int viewH = 400;

// The dock (and so the view) as the main window builds it, with the real
// options dialog, shown with its view 1000 x 400.
struct Rig
{
    // The member order matters. The dock receives pointers to the four objects above it, so they
    // have to be built before it and destroyed after it, and `view` can only be bound once the
    // dock exists.
    tarvCommand bus{false, false};
    tarvOptions options{&bus, false};
    QPushButton enable;
    FunctionsKalyx2 functions;
    tarvBandScope dock{&bus, &options, &enable, &functions};
    PanBandScope& view = *dock.view();

    Rig()
    {
        enable.setCheckable(true);
        // The view takes its holder's whole size once its texts are made.
        dock.resize(viewW, viewH);
        dock.show();
    }
    // Under xvfb on a loaded machine the dock's window takes seconds to be
    // exposed, longer than QtTest's default of five.
    bool ready()
    {
        // A timeout gives false instead of a failure here, because the QVERIFY macros return from
        // the function they stand in. The calling test does the verifying.
        if (!QTest::qWaitForWindowExposed(&dock, 60000))
            return false;
        // The first paint makes the texts, after which the view takes its full size, so the grab
        // has to come before the wait for that size.
        view.grabFramebuffer();
        (void)QTest::qWaitFor([this] { return view.width() == viewW && view.height() == viewH; }, 60000);
        return view.width() == viewW && view.height() == viewH;
    }
    QCheckBox* option(const char* name)
    {
        // The lookup goes by object name and gives null for an unknown one. Callers use the result
        // directly, so a renamed check box crashes the test.
        return options.panoramaOptions()->findChild<QCheckBox*>(QString::fromLatin1(name));
    }
    QImage grab() { return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    // A 4096-point device frame at -130 dBm with a -40 dBm tone on `bin`
    // (and, as a window spreads it, -46 dBm on its neighbours; the
    // waterfall shows 2048 points on 1000 columns).
    void feedTone(int bin)
    {
        // `bin` has to lie in 1 .. 4094 because both neighbours are written too. The arrays live
        // only until this function returns, so the pointers in the tuple are valid just for the
        // duration of the call.
        std::vector<float> a(4096, -130.0f), b(4096, -130.0f);
        a[size_t(bin)] = b[size_t(bin)] = -40.0f;
        for (int side : {-1, 1})
            a[size_t(bin + side)] = b[size_t(bin + side)] = -46.0f;
        dock.setSpectrum(std::make_tuple(a.data(), b.data(), size_t(4096)));
    }
};

void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
{
    // sendEvent delivers the event before it returns, so a test can check the view's state on the
    // next line without running the event loop.
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// These follow Qt's convention for the held buttons: a press already includes its own button, a
// move names no causing button, and a release no longer includes the one let go.
void press(QWidget* w, QPoint p, Qt::MouseButton b) { mouse(w, QEvent::MouseButtonPress, p, b, b); }
void move(QWidget* w, QPoint p, Qt::MouseButtons held) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, held); }
void release(QWidget* w, QPoint p, Qt::MouseButton b) { mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton); }

// The column whose topmost spectrum-line pixel is highest in rows 10 .. yEnd.
int spectrumPeakColumn(const QImage& img, int yEnd)
{
    // Only a strictly higher pixel replaces the best, so the leftmost of equal columns wins. The
    // result is -1 when no green pixel lies above yEnd, and that is far from any column a test
    // expects.
    int best = -1, bestY = yEnd;
    for (int x = 0; x < img.width(); ++x) {
        for (int y = 11; y < yEnd; ++y) {
            const QRgb p = img.pixel(x, y);
            if (qGreen(p) > 200 && qRed(p) < 120 && qBlue(p) < 120) {
                if (y < bestY) {
                    bestY = y;
                    best = x;
                }
                break;
            }
        }
    }
    return best;
}

// The most colourful column of a row (grid labels there are white).
int brightestColumn(const QImage& img, int y)
{
    int best = -1, bestV = -1;
    for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        // The spread between the strongest and the weakest channel measures colour: white (255,
        // 255, 255) gives 0 and (200, 40, 0) gives 200. A row without any colour yields column 0,
        // not -1, since 0 already beats the starting value.
        const int v = std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
        if (v > bestV) {
            bestV = v;
            best = x;
        }
    }
    return best;
}

using Action = std::function<void(PanBandScope&, QSettings&)>;
// Returns an empty text when the state is as expected, else what differs.
using Check = std::function<QString(PanBandScope&)>;

QString expectNear(const char* what, double got, double want, double tol)
{
    // A tolerance of 0 asks for the exact value. A NaN fails the comparison and is therefore
    // reported as a difference.
    return std::abs(got - want) <= tol ? QString() : QStringLiteral("%1: %2, expected %3").arg(what).arg(got).arg(want);
}

QString all(std::initializer_list<QString> checks)
{
    // Joins the differences instead of stopping at the first, so that one failing row shows
    // everything that is off. An empty result means that all the checks passed.
    QStringList out;
    for (const QString& c : checks)
        if (!c.isEmpty())
            out << c;
    return out.join("; ");
}

double centreHz(PanBandScope& v) { return v.centerFreq(); }

} // namespace

// Needed because the data table stores its cells as QVariant: without the declaration addColumn
// and QFETCH would not compile for these function types.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Check)

class TstBandScopeView : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data before the slot of the same name, which is then called
    // once for each row of the table.
    void state_data();
    void state();
    void decimationAnnouncedOnEveryZoomStep();
    void toneInSpectrumAndWaterfall();
    void picking_data();
    void picking();
    void pickingLikeTheSelection();
    void noSelectionPass();
    void smeterBars_data();
    void smeterBars();
    void dbmLabels();
    void bandNamesApart_data();
    void bandNamesApart();
    void bandwidthCaption_data();
    void bandwidthCaption();
    void mouse_data();
    void mouse();
    void viewsReleaseTheirTextures();
    void dragSendsAtMostOneCommandPer30ms();
    void timersRestWhileHidden();
    void glFormat_data();
    void glFormat();
    void textWidths();
};

void TstBandScopeView::state_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Check>("check");
    // Makes an action that writes the given keys to the view's settings group and has the view
    // read them. The keys are copied into a vector because the array behind an initializer_list is
    // gone by the time the action runs; the names stay plain pointers and have to be literals.
    auto settings = [](std::initializer_list<std::pair<const char*, QVariant>> keys) {
        return [keys = std::vector<std::pair<const char*, QVariant>>(keys)](PanBandScope& v, QSettings& s) {
            s.beginGroup("PanoramaBS");
            for (const auto& k : keys)
                s.setValue(QString::fromLatin1(k.first), k.second);
            s.endGroup();
            v.readSettings(&s);
        };
    };

    // The decimation is the exponent of the largest power of two within the zoom, and the residual
    // is what remains. 1.2 lies below 2, so the span stays at 8e8 tenths of a hertz, the full 80
    // MHz.
    QTest::newRow("zoom step from 1: 1.2, no decimation, no re-centring")
        << Action([](PanBandScope& v, QSettings&) { v.setZoomValueStep(1); })
        << Check([](PanBandScope& v) {
               return all({expectNear("zoom", v.zoomTarget(), 1.2, 1e-5), expectNear("residual", v.zoomResidual(), 1.2, 1e-5),
                           expectNear("decimation", v.decimation(), 0, 0), expectNear("span", v.span(), 8e8, 0),
                           expectNear("centre", centreHz(v), 4e7, 0)});
           });
    // 1.8 * 1.2 = 2.16, which is 2 * 1.08, so the span halves to 40 MHz. The marker stood at 40 +
    // 30 = 70 MHz; with the centre at 55 MHz it lies 15 MHz to the right, the same 3/8 of the span
    // as before. The window then covers 35 .. 75 MHz.
    QTest::newRow("zoom step from 1.8: 2.16, decimation 1, marker kept, inside the zone")
        << Action([settings](PanBandScope& v, QSettings& s) {
               settings({{"ScaleFreq", 1.8}, {"ZoomPos", 300000000LL}, {"ddsOsc", -400000000LL}})(v, s);
               v.setZoomValueStep(1);
           })
        << Check([](PanBandScope& v) {
               const double marker = centreHz(v) + double(v.zoomPos()) / 10.0;
               return all({expectNear("zoom", v.zoomTarget(), 2.16, 1e-4), expectNear("residual", v.zoomResidual(), 1.08, 1e-4),
                           expectNear("decimation", v.decimation(), 1, 0), expectNear("span", v.span(), 4e8, 0),
                           expectNear("marker", marker, 7e7, 1), expectNear("centre", centreHz(v), 5.5e7, 1),
                           centreHz(v) - 2e7 >= 0 && centreHz(v) + 2e7 <= 8e7 ? QString() : QStringLiteral("outside the zone")});
           });
    // 8190 is just below 2^13 = 8192, so the largest power of two within it is 4096 and the
    // decimation ends at 12.
    QTest::newRow("zoom never exceeds 8190, decimation 12")
        << Action([settings](PanBandScope& v, QSettings& s) {
               settings({{"ScaleFreq", 8000.0}})(v, s);
               v.setZoomValueStep(5);
           })
        << Check([](PanBandScope& v) {
               return all({expectNear("zoom", v.zoomTarget(), 8190, 0), expectNear("decimation", v.decimation(), 12, 0)});
           });
    QTest::newRow("zoom step down at 1 stays at 1")
        << Action([](PanBandScope& v, QSettings&) { v.setZoomValueStep(-1); })
        << Check([](PanBandScope& v) { return expectNear("zoom", v.zoomTarget(), 1, 0); });
    // The whole window has to stay within 0 .. 80 MHz, so a 10 MHz span limits the centre to 5 ..
    // 75 MHz. This row tests the lower end and the next one the upper.
    QTest::newRow("centre 0 Hz with a 10 MHz span: 5 MHz")
        << Action([](PanBandScope& v, QSettings&) {
               v.setSampleRate(1e7);
               v.setCenterFreq(0);
           })
        << Check([](PanBandScope& v) { return expectNear("centre", centreHz(v), 5e6, 0); });
    QTest::newRow("centre 100 MHz with a 10 MHz span: 75 MHz")
        << Action([](PanBandScope& v, QSettings&) {
               v.setSampleRate(1e7);
               v.setCenterFreq(1e8);
           })
        << Check([](PanBandScope& v) { return expectNear("centre", centreHz(v), 7.5e7, 0); });
    // A positive knob step lowers the centre, here by 2 kHz. The window is narrowed first, because
    // at the full span 40 MHz is the only centre that fits, as the next row shows.
    QTest::newRow("knob step at 10 MHz span: 39.998 MHz")
        << Action([](PanBandScope& v, QSettings&) {
               v.setSampleRate(1e7);
               v.setCenterFreq(4e7);
               v.setCenterFreqStep(1);
           })
        << Check([](PanBandScope& v) { return expectNear("centre", centreHz(v), 39.998e6, 0); });
    QTest::newRow("knob step at the full span stays at 40 MHz")
        << Action([](PanBandScope& v, QSettings&) { v.setCenterFreqStep(1); })
        << Check([](PanBandScope& v) { return expectNear("centre", centreHz(v), 4e7, 0); });
    QTest::newRow("offset 300 steps ends at 0, scale -100 steps at 30")
        << Action([](PanBandScope& v, QSettings&) {
               v.setOffsetDb(300);
               v.setScaleDb(-100);
           })
        << Check([](PanBandScope& v) {
               return all({expectNear("offset", v.dbmOffset(), 0, 0), expectNear("scale", v.dbmScale(), 30, 0)});
           });
    // The arguments are record, channel and level, with channel 0 for A and 1 for B. B has to keep
    // its initial -120 although channel 2 was written, and record 9 has to be ignored as well.
    QTest::newRow("S-meter: channel 2 ignored, -200 dBm stored as -127")
        << Action([](PanBandScope& v, QSettings&) {
               v.setSmeter(0, 2, -50);
               v.setSmeter(0, 0, -200);
               v.setSmeter(9, 0, -50);
           })
        << Check([](PanBandScope& v) {
               return all({expectNear("A", v.receiver(0).smeterA, -127, 0), expectNear("B", v.receiver(0).smeterB, -120, 0)});
           });
    // Receivers are numbered 2 * record, plus 1 for B. With record 1 on and 0 B off, the one after
    // 0 is therefore 2. Turning 0 B on makes three available: 0, 1 and 2. The check switches it
    // off again afterwards.
    QTest::newRow("receivers: next of 0 is 2; disabling 1 brings 2 back to 0")
        << Action([](PanBandScope& v, QSettings&) { v.setRxEnabled(1, true); })
        << Check([](PanBandScope& v) {
               const int next = v.getNextReceiver();
               v.setSubRxEnabled(0, true);
               const int available = v.getAvalibleReceivers();
               v.setSubRxEnabled(0, false);
               return all({expectNear("next", next, 2, 0), expectNear("available", available, 3, 0)});
           });
    QTest::newRow("settings: RulePos 5000 reads as 300, SampleRate 100 as 50000")
        << Action(settings({{"RulePos", 5000}, {"SampleRate", 100}}))
        << Check([](PanBandScope& v) {
               return all({expectNear("rule", v.ruleBase(), 300, 0), expectNear("rulePos", v.rulePos(), 300, 0),
                           expectNear("span", v.span(), 50000, 0)});
           });
    // Text is stored because an ini file holds text anyway; it converts to a real infinity, which
    // passes a plain lower-limit test and has to be caught by the upper one.
    QTest::newRow("settings: ScaleFreq infinity reads as 1")
        << Action(settings({{"ScaleFreq", QStringLiteral("inf")}}))
        << Check([](PanBandScope& v) {
               return all({expectNear("zoom", v.zoomTarget(), 1, 0), expectNear("residual", v.zoomResidual(), 1, 0)});
           });
    // An action cannot report a failure, and only the last reading is left for the check to see. A
    // wrong first result is therefore passed on by moving the zoom away from 1.
    QTest::newRow("settings: ScaleFreq 9000 and NaN read as 1")
        << Action([settings](PanBandScope& v, QSettings& s) {
               settings({{"ScaleFreq", 9000.0}})(v, s);
               const float first = v.zoomTarget();
               settings({{"ScaleFreq", QStringLiteral("nan")}})(v, s);
               if (first != 1.0f)
                   v.setZoomValueStep(7); // makes the check fail
           })
        << Check([](PanBandScope& v) { return expectNear("zoom", v.zoomTarget(), 1, 0); });
    // 12 is the highest decimation accepted and 13 the first one rejected. The value 12 is read
    // first so that the fallback to 0 is seen to replace a value other than 0.
    QTest::newRow("settings: Decimate 13 reads as 0, 12 is kept")
        << Action([settings](PanBandScope& v, QSettings& s) {
               settings({{"Decimate", 12}})(v, s);
               const int kept = v.decimation();
               settings({{"Decimate", 13}})(v, s);
               if (kept != 12)
                   v.setZoomValueStep(7);
           })
        << Check([](PanBandScope& v) { return expectNear("decimation", v.decimation(), 0, 0); });
    // Half of the full span of 8e8 is 4e8, so this value is one tenth of a hertz too far. The next
    // row takes exactly the limit, with a negative sign, and has to keep it.
    QTest::newRow("settings: ZoomPos beyond half the span reads as 0")
        << Action(settings({{"ZoomPos", 400000001LL}}))
        << Check([](PanBandScope& v) { return expectNear("zoomPos", v.zoomPos(), 0, 0); });
    QTest::newRow("settings: ZoomPos inside half the span is kept")
        << Action(settings({{"ZoomPos", -400000000LL}}))
        << Check([](PanBandScope& v) { return expectNear("zoomPos", v.zoomPos(), -4e8, 0); });
    // The target holds the negated centre in tenths of a hertz: 40000123.4 Hz becomes -400001234.
    // Indices run 0 .. 25, so 26 and -1 must leave that odd value alone, while a valid index
    // rounds it to -400000000. The 1 MHz span is what lets the centre move off 40 MHz at all.
    QTest::newRow("tuning step outside the 26 steps ignored, inside snaps the centre")
        << Action([](PanBandScope& v, QSettings&) {
               v.setSampleRate(1e6);
               v.setCenterFreq(40000123.4);
               v.setStepFreqIndex(26);
               v.setStepFreqIndex(-1);
           })
        << Check([](PanBandScope& v) {
               const qint64 before = v.ddsTarget();
               v.setStepFreqIndex(10); // 1 kHz
               return all({expectNear("before", double(before), -400001234, 0),
                           expectNear("snapped", double(v.ddsTarget()), -400000000, 0)});
           });
    QTest::newRow("step names")
        << Action([](PanBandScope&, QSettings&) {})
        << Check([](PanBandScope& v) {
               const QStringList n = v.getFreqStepList();
               return n.size() == 26 && n.first() == "0.1 Hz" && n.at(7) == "250 Hz" && n.at(10) == "2.5 kHz" &&
                              n.at(16) == "100 kHz" && n.at(17) == "250 kHz" && n.last() == "100 MHz"
                          ? QString()
                          : n.join(",");
           });
}

void TstBandScopeView::state()
{
    QFETCH(Action, action);
    QFETCH(Check, check);
    QTemporaryDir dir;
    // The ini file lives in a temporary directory made for this row, so no row sees the keys of
    // another or the settings of the user running the test.
    QSettings s(dir.filePath("v.ini"), QSettings::IniFormat);
    Rig rig;
    QVERIFY(rig.ready());
    // The action runs completely before the check. Both come from the row, so a new case needs
    // only a new row in the table.
    action(rig.view, s);
    const QString problem = check(rig.view);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TstBandScopeView::decimationAnnouncedOnEveryZoomStep()
{
    Rig rig;
    // The signal has to come on each step, even when the factor stays the same: the zoom goes 1.2,
    // 1.44, 3.456 and the factor 0, 0, 1. Nothing is read from the screen, so the test does not
    // wait for the window.
    QSignalSpy spy(&rig.view, &PanBandScope::changedDecimateFactor);
    rig.view.setZoomValueStep(1);
    rig.view.setZoomValueStep(1);
    rig.view.setZoomValueStep(2);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(0).first().toInt(), 0);
    QCOMPARE(spy.at(2).first().toInt(), 1); // 1.44 x 2.4 = 3.456
}

// A -40 dBm tone at device bin 2560 (bin 1536 of the kept half) lies at
// column 750 of 1000 in the spectrum and, once the waterfall has advanced,
// in its top row.
void TstBandScopeView::toneInSpectrumAndWaterfall()
{
    Rig rig;
    QVERIFY(rig.ready());
    // The default window ends at -60 dBm, so the -40 dBm tone would be above the top of the
    // picture without this shift.
    rig.view.setOffsetDb(40); // levels -100 .. -20 dBm
    rig.feedTone(2560);
    QImage img = rig.grab();
    // The rule position is where the waterfall begins. The axis strip lies directly above it, so
    // this is the row where the spectrum ends.
    const int yS = int(rig.view.rulePos() - rig.view.axisHeight());
    const int column = spectrumPeakColumn(img, yS);
    QVERIFY2(std::abs(column - 750) <= 2, qPrintable(QString::number(column)));
    // The waterfall: each frame is painted, then the 22 ms tick runs.
    int ticks = 0;
    int top = -1;
    // The tone is fed and painted before each tick, since a tick has nothing new to advance
    // otherwise. The row counter is tested too, so that colour found before the waterfall has
    // moved does not end the loop. Twenty ticks are the limit.
    for (; ticks < 20; ++ticks) {
        rig.feedTone(2560);
        img = rig.grab();
        top = brightestColumn(img, int(rig.view.rulePos()));
        if (rig.view.waterfallRow() > 0 && std::abs(top - 750) <= 2)
            break;
        rig.view.onTimeout();
    }
    // Saved before the check, so that the picture is there to look at when the check fails.
    img.save(QDir::temp().filePath("bandscope_tone.png"));
    QVERIFY2(std::abs(top - 750) <= 2, qPrintable(QStringLiteral("column %1 after %2 ticks").arg(top).arg(ticks)));
    qInfo("waterfall top row shows the tone after %d ticks", ticks);
}

void TstBandScopeView::picking_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("name");
    // The numbers are the view's object codes; 0 stands for no object. The marker and the axis
    // strip overlap, and the marker has to win.
    QTest::newRow("marker over the axis strip") << "marker" << 13;
    QTest::newRow("axis strip away from the marker") << "axis" << 1;
    QTest::newRow("dBm strip over the spectrum") << "dbm" << 2;
    QTest::newRow("spectrum") << "spectrum" << 3;
    QTest::newRow("waterfall") << "waterfall" << 12;
    QTest::newRow("top strip") << "top" << 0;
}

void TstBandScopeView::picking()
{
    QFETCH(QString, where);
    QFETCH(int, name);
    Rig rig;
    QVERIFY(rig.ready());
    rig.grab();
    const int yS = int(rig.view.rulePos() - rig.view.axisHeight());
    const int axisY = (yS + int(rig.view.rulePos())) / 2;
    // The marker is 7 px wide on either side of column 500, so 3 px off the centre still hits it
    // and column 100 does not. Row 4 lies above row 10, where the objects begin.
    QPoint p;
    if (where == "marker")
        p = QPoint(viewW / 2 + 3, axisY);
    else if (where == "axis")
        p = QPoint(100, axisY);
    else if (where == "dbm")
        p = QPoint(rig.view.dbmScaleWidth() / 2, 100);
    else if (where == "spectrum")
        p = QPoint(500, 100);
    else if (where == "waterfall")
        p = QPoint(500, 350);
    else
        p = QPoint(500, 4);
    QCOMPARE(rig.view.numObject(p), name);
}

// The view's picking against Mesa's selection (the first hit record under a
// 3 x 3 gluPickMatrix box) of the same five rectangles in the same order, on
// every point within a few pixels of an edge between two objects.
void TstBandScopeView::pickingLikeTheSelection()
{
    Rig rig;
    QVERIFY(rig.ready());
    PanBandScope& v = rig.view;
    // Moves the marker away from the middle. At its initial place an error in converting its
    // frequency to a column would not show, because an offset of 0 gives the centre at any scale.
    v.setZoomPosStep(-17);
    rig.grab();
    // The raw GL calls below act on whichever context is current, so the view's own has to be made
    // current first and let go after the last call.
    v.makeCurrent();
    auto* gl = v.context()->versionFunctions<QOpenGLFunctions_1_5>();
    QVERIFY(gl);
    GLint viewport[4];
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    const double W = v.width(), H = v.height();
    const double yS = double(v.rulePos() - v.axisHeight()), rule = double(v.rulePos());
    // Seven pixels expressed as frequency: 8e8 * 7 / 1000 = 5.6e6, which xRaw turns back into 7
    // px. An offset of 2e8 from the centre, for example, lands at 500 + 250 = 750.
    const qint64 half = v.span() * 7 / viewW;
    auto xRaw = [&](qint64 d) { return W / 2.0 + double(d) * W / double(v.span()); };
    const double markerL = xRaw(v.zoomPos() - half), markerR = xRaw(v.zoomPos() + half);
    auto selection = [&](QPoint p) {
        // A hit record here takes four words: the name count, the smallest and largest depth, and
        // one name. Five objects need at most 20 of the 64, and buffer[3] is the name in the first
        // record.
        GLuint buffer[64];
        // The buffer has to be set before selection mode is entered; OpenGL reports an error in
        // the other order.
        gl->glSelectBuffer(64, buffer);
        gl->glRenderMode(GL_SELECT);
        gl->glInitNames();
        // glLoadName replaces the top of the name stack and fails on an empty one, so a
        // placeholder is pushed first.
        gl->glPushName(0);
        gl->glMatrixMode(GL_PROJECTION);
        gl->glPushMatrix();
        gl->glLoadIdentity();
        // The pick matrix has to be multiplied in before the projection. The y coordinate is
        // flipped because OpenGL counts rows from the bottom of the viewport and Qt from the top.
        gluPickMatrix(p.x(), viewport[3] - p.y(), 3, 3, viewport);
        gl->glOrtho(-1, 1, -1, 1, 0, 100);
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glPushMatrix();
        gl->glLoadIdentity();
        // Together with the scaling this makes pixels the unit, with y pointing down: (0, 0) goes
        // to (-1, 1) and (W, H) to (1, -1).
        gl->glTranslated(-1, 1, 0);
        gl->glScaled(2.0 / W, -2.0 / H, 1);
        // The order decides which object wins, because records are written in drawing order and
        // only the first is read. The marker therefore precedes the axis strip it lies on, and the
        // dBm strip precedes the spectrum. The depths only have to lie between the clipping
        // planes.
        const struct
        {
            int name;
            double x0, y0, x1, y1, z;
        } objects[] = {{13, markerL, yS, markerR, rule, -3}, {1, 0, yS, W, rule, -4},
                       {2, 0, 10, double(v.dbmScaleWidth()), yS, -5}, {3, 0, 10, W, yS, -21},
                       {12, 0, yS, W, H, -45}};
        for (const auto& o : objects) {
            gl->glLoadName(GLuint(o.name));
            gl->glBegin(GL_QUADS);
            gl->glVertex3d(o.x0, o.y0, o.z);
            gl->glVertex3d(o.x1, o.y0, o.z);
            gl->glVertex3d(o.x1, o.y1, o.z);
            gl->glVertex3d(o.x0, o.y1, o.z);
            gl->glEnd();
        }
        // Both matrix stacks are put back as they were, so that the next paint and the next point
        // start from the view's own matrices.
        gl->glPopMatrix();
        gl->glMatrixMode(GL_PROJECTION);
        gl->glPopMatrix();
        gl->glMatrixMode(GL_MODELVIEW);
        // Leaving selection mode completes the last record and returns the number of hits. An
        // overflowing buffer would give a negative number, which counts as no hit.
        const GLint hits = gl->glRenderMode(GL_RENDER);
        return hits > 0 ? int(buffer[3]) : 0;
    };
    // Six vertical and five horizontal edges with nine offsets each give 54 columns and 45 rows,
    // 2430 points in all, including some just outside the view.
    QList<int> columns, rows;
    for (double edge : {0.0, double(v.dbmScaleWidth()), std::floor(markerL), std::floor(markerR), W / 2, W})
        for (int d = -4; d <= 4; ++d)
            columns << int(edge) + d;
    for (double edge : {0.0, 10.0, yS, rule, H})
        for (int d = -4; d <= 4; ++d)
            rows << int(edge) + d;
    QSet<int> names;
    int compared = 0;
    for (int x : columns) {
        for (int y : rows) {
            const QPoint p(x, y);
            const int driver = selection(p);
            const int ours = v.numObject(p);
            if (ours != driver)
                QFAIL(qPrintable(QStringLiteral("at %1,%2: %3, the selection %4").arg(x).arg(y).arg(ours).arg(driver)));
            names << driver;
            ++compared;
        }
    }
    // An error in any of the GL calls would make the reference itself worthless, so the comparison
    // counts only if none was raised.
    QCOMPARE(gl->glGetError(), GLenum(GL_NO_ERROR));
    v.doneCurrent();
    // Every object and the empty top strip came up, at a marker off the centre.
    QCOMPARE(names, (QSet<int>{0, 1, 2, 3, 12, 13}));
    QVERIFY(std::abs(markerL - W / 2) > 20);
    QCOMPARE(compared, columns.size() * rows.size());
}

void TstBandScopeView::noSelectionPass()
{
    // Mesa's software rasteriser keeps memory for every selection pass
    // (glRenderMode(GL_SELECT)); with one in each frame a shown band scope
    // grew by tens of megabytes a minute. Entering, hovering for many frames,
    // pressing and picking outside a paint find their objects without one:
    // the context never gets a selection buffer.
    Rig rig;
    QVERIFY(rig.ready());
    PanBandScope& v = rig.view;
    const QPoint spectrum(500, 100);
    // Entering and a move without buttons set up hovering, so that the frames that follow have a
    // cursor position to look up.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&v, &enter);
    move(&v, spectrum, Qt::NoButton);
    for (int i = 0; i < 20; ++i)
        rig.grab();
    QCOMPARE(v.objectUnderCursor(), 3);
    // The middle button is used because with a single receiver it only cycles the cursor shape and
    // tunes nothing, so the object under the cursor has to stay the spectrum.
    press(&v, spectrum, Qt::MiddleButton);
    release(&v, spectrum, Qt::MiddleButton);
    QCOMPARE(v.objectUnderCursor(), 3);
    QCOMPARE(v.numObject(QPoint(500, 350)), 12);
    // Comes last, so that it covers all the painting, hovering and picking done above on this
    // view's context.
    verifyNoSelectionPass(v);
}

void TstBandScopeView::smeterBars_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("bar");
    // The bar is empty at -127 dBm and full at -23 dBm; stronger levels keep the full 115 px.
    QTest::newRow("-127 dBm: none") << -127.0 << 0;
    QTest::newRow("-73 dBm (S9)") << -73.0 << 59;
    QTest::newRow("-23 dBm: full") << -23.0 << 115;
    QTest::newRow("+7 dBm: still full") << 7.0 << 115;
}

// The bar is a 4 px red line from the meter's left end; measured on the
// picture as the longest red run that starts there.
void TstBandScopeView::smeterBars()
{
    QFETCH(double, level);
    QFETCH(int, bar);
    QCOMPARE(PanBandScope::smeterBarLength(level), bar);
    Rig rig;
    QVERIFY(rig.ready());
    rig.option("chbShowSmOnBS")->setChecked(true);
    // 40 MHz is the centre of the window, so the receiver's line is at column 500 and its meter
    // starts 5 px to the right, which gives x0 = 505.
    rig.view.setReceiverFreq(0, 0, 40e6);
    rig.view.setSmeter(0, 0, level);
    const QImage img = rig.grab();
    const int x0 = viewW / 2 + 5;
    const int yS = int(rig.view.rulePos() - rig.view.axisHeight());
    int longest = 0;
    for (int y = 12; y < yS; ++y) {
        int run = 0;
        // Counting starts one pixel after the left end, hence bar - 1 is expected below: 114 for a
        // full bar, and 0 rather than -1 for none. The limit of 130 lies beyond the full length,
        // so a bar drawn too long is noticed as well.
        for (int x = x0 + 1; x < x0 + 130; ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
                ++run;
            else
                break;
        }
        longest = std::max(longest, run);
    }
    QVERIFY2(std::abs(longest - std::max(0, bar - 1)) <= 2, qPrintable(QString::number(longest)));
    img.save(QDir::temp().filePath(QStringLiteral("bandscope_smeter_%1.png").arg(int(level))));
}

// With a divider that leaves room for a 50 dB step only, the default range
// -140 .. -60 dBm is labelled at -120 and -70 dBm.
void TstBandScopeView::dbmLabels()
{
    Rig rig;
    QVERIFY(rig.ready());
    rig.grab();
    QTemporaryDir dir;
    QSettings s(dir.filePath("v.ini"), QSettings::IniFormat);
    bool found = false;
    // The step depends on the height left for the spectrum, so the divider is moved up 2 px at a
    // time until the view chooses 50 dB. The loop then stops and leaves the view in that state for
    // the checks below.
    for (int rule = 200; rule >= 40 && !found; rule -= 2) {
        s.setValue("PanoramaBS/RulePos", rule);
        rig.view.readSettings(&s);
        found = rig.view.dbmStep() == 50;
    }
    QVERIFY(found);
    // Labels 50 dB apart through -120 and -70 would continue at -170 and -20, both outside the
    // range shown.
    QCOMPARE(rig.view.dbmLabelLevels(), (QList<int>{-120, -70}));
    rig.grab().save(QDir::temp().filePath("bandscope_dbm50.png"));
}

// The band names at the main window's first-start width and wider: none
// under the dB column, none run into the next (a space between them).
void TstBandScopeView::bandNamesApart_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("860 px") << 860;
    QTest::newRow("1000 px") << viewW;
}

void TstBandScopeView::bandNamesApart()
{
    QFETCH(int, width);
    Rig rig;
    QVERIFY(rig.ready());
    FunctionsKalyx2 withBands(AmateurBands::fourteen());
    rig.view.setFunctions(&withBands);
    rig.dock.resize(width, viewH);
    QVERIFY(QTest::qWaitFor([&] { return rig.view.width() == width; }, 60000));
    // The labels are recorded while painting, so a frame has to be drawn after the resize before
    // they are read.
    rig.grab();
    QList<QRect> names;
    for (const PanBandScope::PlacedLabel& l : rig.view.lastFrameLabels())
        if (l.kind == PanBandScope::Label::BandName)
            names << l.rect;
    // Without any name the loop below would check nothing and the test would pass.
    QVERIFY(!names.isEmpty());
    // Once sorted from left to right, each name has to be compared only with the one before it.
    std::sort(names.begin(), names.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    // Half the advance of a space is the least gap accepted, which leaves some tolerance for the
    // rounding of label positions to pixels.
    const int space = QFontMetrics(rig.view.font()).horizontalAdvance(' ') / 2;
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(names.at(i).left() >= rig.view.dbmScaleWidth(),
                 qPrintable(QStringLiteral("name at %1 under the dB column (%2)").arg(names.at(i).left()).arg(rig.view.dbmScaleWidth())));
        if (i > 0)
            QVERIFY2(names.at(i).left() > names.at(i - 1).right() + space,
                     qPrintable(QStringLiteral("names at %1 and %2 run together").arg(names.at(i - 1).left()).arg(names.at(i).left())));
    }
}

void TstBandScopeView::bandwidthCaption_data()
{
    QTest::addColumn<int>("zoomSteps");
    QTest::addColumn<QString>("text");
    QTest::newRow("full width") << 0 << "Bandwidth: 80.0 MHz";
    // 80 MHz / 1.2 = 66.67 MHz, shown with one decimal. The caption follows the full zoom, not
    // just the decimation, which is still 0 here.
    QTest::newRow("zoom 1.2") << 1 << "Bandwidth: 66.7 MHz";
}

void TstBandScopeView::bandwidthCaption()
{
    QFETCH(int, zoomSteps);
    QFETCH(QString, text);
    Rig rig;
    if (zoomSteps)
        rig.view.setZoomValueStep(zoomSteps);
    QCOMPARE(rig.view.bandwidthText(), text);
}

void TstBandScopeView::mouse_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("click on the marker at 40 MHz tunes receiver 0 A") << "click";
    QTest::newRow("click with receiver 3 tunes record 1 B") << "click3";
    QTest::newRow("locked right drag does nothing") << "locked";
    QTest::newRow("left press during a right drag is ignored") << "leftDuringRight";
    QTest::newRow("release at 200 ms flicks at 50 a tick") << "flick200";
    QTest::newRow("release at 400 ms does not flick") << "flick400";
    QTest::newRow("100 px right drag on the axis zooms to 16.56") << "zoomDrag";
    QTest::newRow("middle clicks cycle the receivers") << "middle";
    QTest::newRow("middle clicks with one receiver cycle the cursor") << "middleOne";
    QTest::newRow("divider drag stops at the bottom") << "divider";
}

void TstBandScopeView::mouse()
{
    QFETCH(QString, gesture);
    Rig rig;
    QVERIFY(rig.ready());
    PanBandScope& v = rig.view;
    rig.grab();
    QSignalSpy vfo(&v, &PanBandScope::changedVfo);
    const QPoint spectrum(500, 100);
    const int axisY = int(v.rulePos() - v.axisHeight() / 2);
    double clock = 0.0;
    // The first function restarts the view's clock and the second reads it. With both replaced, a
    // test sets the duration of a gesture through `clock` and does not depend on the speed of the
    // machine.
    v.setClock([&clock] { return clock = 0.0; }, [&clock] { return clock; });

    if (gesture == "click" || gesture == "click3") {
        if (gesture == "click3") {
            v.setRxEnabled(1, true);
            v.setSubRxEnabled(1, true);
            // 0 B is off, so number 1 is skipped and two clicks are enough. The third pass is a
            // reserve; the check after the loop decides.
            for (int i = 0; i < 3; ++i) { // 0 -> 2 -> 3
                press(&v, spectrum, Qt::MiddleButton);
                release(&v, spectrum, Qt::MiddleButton);
                if (v.currentReceiver() == 3)
                    break;
            }
            QCOMPARE(v.currentReceiver(), 3);
        }
        move(&v, spectrum, Qt::NoButton);
        press(&v, spectrum, Qt::LeftButton);
        release(&v, spectrum, Qt::LeftButton);
        QCOMPARE(vfo.count(), 1);
        // The signal carries record, channel and frequency in hertz. Receiver 3 is 2 * 1 + 1 and
        // so becomes record 1, channel 1. Column 500 is the centre, 40 MHz, in both cases.
        const QVariantList expected = gesture == "click" ? QVariantList{0u, 0u, 40000000.0} : QVariantList{1u, 1u, 40000000.0};
        QCOMPARE(vfo.first(), expected);
    } else if (gesture == "locked") {
        v.setLockDDS(true);
        const qint64 before = v.ddsCurrent();
        press(&v, spectrum, Qt::RightButton);
        // 0 means that no drag is under way: the lock has to stop the press itself, and not merely
        // the movement that follows.
        QCOMPARE(v.dragMode(), 0);
        move(&v, spectrum + QPoint(100, 0), Qt::RightButton);
        release(&v, spectrum + QPoint(100, 0), Qt::RightButton);
        QCOMPARE(v.ddsCurrent(), before);
        QCOMPARE(v.flickSpeed(), qint64(0));
    } else if (gesture == "leftDuringRight") {
        v.setSampleRate(1e6);
        press(&v, spectrum, Qt::RightButton);
        QCOMPARE(v.dragMode(), 22);
        // The second button must neither tune nor take over the drag; only the release of the
        // right button ends it.
        press(&v, spectrum, Qt::LeftButton);
        QCOMPARE(vfo.count(), 0);
        QCOMPARE(v.dragMode(), 22);
        release(&v, spectrum, Qt::RightButton);
        QCOMPARE(v.dragMode(), 0);
    } else if (gesture == "flick200" || gesture == "flick400") {
        // 50 kHz shown: one pixel in 200 ms is a speed of 50 (0.1 Hz a tick).
        v.setSampleRate(50000);
        // The window can move here because it is narrow. 50 kHz on 1000 columns is 50 Hz or 500
        // tenths per pixel, and since the stored value is the negated centre, a drag to the right
        // raises it and lowers the frequency.
        const qint64 start = v.ddsCurrent();
        press(&v, spectrum, Qt::RightButton);
        move(&v, spectrum + QPoint(1, 0), Qt::RightButton);
        QCOMPARE(v.ddsCurrent(), start + 500);
        clock = gesture == "flick200" ? 200.0 : 400.0;
        release(&v, spectrum + QPoint(1, 0), Qt::RightButton);
        const qint64 speed = gesture == "flick200" ? 50 : 0;
        QCOMPARE(v.flickSpeed(), speed);
        const qint64 after = v.ddsTarget();
        // The ticks are called directly and the event loop does not run in between, so the view's
        // own timer adds none. Two ticks at speed 50 move the target by 100 tenths, that is 10 Hz;
        // at speed 0 it stays.
        v.onTimeout();
        v.onTimeout();
        QCOMPARE(v.ddsTarget(), after + 2 * speed);
    } else if (gesture == "zoomDrag") {
        QSignalSpy decimation(&v, &PanBandScope::changedDecimateFactor);
        const QPoint at(300, axisY);
        press(&v, at, Qt::RightButton);
        QCOMPARE(v.dragMode(), 16);
        move(&v, at + QPoint(100, 0), Qt::RightButton);
        release(&v, at + QPoint(100, 0), Qt::RightButton);
        QVERIFY2(std::abs(v.zoomTarget() - 16.56) <= 0.01, qPrintable(QString::number(v.zoomTarget())));
        // 16.56 lies between 2^4 and 2^5, so the decimation is 4 and the span 8e8 / 16 = 5e7. The
        // dock's combo box has to follow the view's signal.
        QCOMPARE(v.decimation(), 4);
        QVERIFY(!decimation.isEmpty());
        QCOMPARE(decimation.last().first().toInt(), 4);
        QCOMPARE(rig.dock.decimateBox()->currentIndex(), 4);
        QCOMPARE(v.span(), qint64(50000000));
    } else if (gesture == "middle") {
        v.setSubRxEnabled(0, true);
        v.setRxEnabled(1, true);
        QList<int> seen;
        // With three receivers available, the clicks go round 0, 1, 2 and back to 0, starting from
        // 0. The cursor shape stays as it is, because it is cycled only when there is a single
        // receiver.
        for (int i = 0; i < 4; ++i) {
            press(&v, QPoint(500, 350), Qt::MiddleButton);
            release(&v, QPoint(500, 350), Qt::MiddleButton);
            seen << v.currentReceiver();
        }
        QCOMPARE(seen, (QList<int>{1, 2, 0, 1}));
        QCOMPARE(v.cursorMode(), 0);
    } else if (gesture == "middleOne") {
        QList<int> seen;
        for (int i = 0; i < 4; ++i) {
            press(&v, spectrum, Qt::MiddleButton);
            release(&v, spectrum, Qt::MiddleButton);
            seen << v.cursorMode();
        }
        QCOMPARE(seen, (QList<int>{1, 2, 3, 0}));
        QCOMPARE(v.currentReceiver(), 0);
    } else if (gesture == "divider") {
        // Column 100 keeps clear of the marker, so the press takes hold of the axis strip.
        const QPoint at(100, axisY);
        press(&v, at, Qt::LeftButton);
        QCOMPARE(v.dragMode(), 15);
        move(&v, at + QPoint(0, 1000), Qt::LeftButton);
        QCOMPARE(v.rulePos(), qint64(viewH));
        move(&v, at + QPoint(0, -1000), Qt::LeftButton);
        // At the upper limit the axis strip begins at row 10, where the spectrum also begins, so
        // the spectrum has no height left. The lower limit leaves none for the waterfall.
        QCOMPARE(v.rulePos(), qint64(v.axisHeight() + 10));
        release(&v, at + QPoint(0, -1000), Qt::LeftButton);
        QCOMPARE(v.ruleBase(), qint64(v.axisHeight() + 10));
    }
}

// Twenty views built, drawn and destroyed leave no texture of theirs alive.
void TstBandScopeView::viewsReleaseTheirTextures()
{
    // The counter is shared by all views, so only the difference from this starting value is
    // meaningful.
    const int before = PanBandScope::liveTextures();
    for (int i = 0; i < 20; ++i) {
        // The view has to work without any of its three collaborators, and the unique_ptr destroys
        // it at the end of each pass, before the next one is built.
        auto view = std::make_unique<PanBandScope>(nullptr, nullptr, nullptr);
        view->resize(300, 200);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get(), 60000));
        view->grabFramebuffer();
        // Background, zoom marker, 64 waterfall tiles and the glyphs.
        QVERIFY2(view->textureCount() > 66, qPrintable(QString::number(view->textureCount())));
        // Ties the shared counter to the view's own count, so that a texture counted in one but
        // not in the other is found while the view is still alive.
        QCOMPARE(PanBandScope::liveTextures(), before + view->textureCount());
    }
    QCOMPARE(PanBandScope::liveTextures(), before);
}

// A right-button drag of a second moves the window all the time; the dock
// sends the centre only when the view announces it on its 30 ms timer, so at
// most one command per 30 ms of the drag (34 in a second) reaches the bus.
void TstBandScopeView::dragSendsAtMostOneCommandPer30ms()
{
    Rig rig;
    QVERIFY(rig.ready());
    PanBandScope& v = rig.view;
    // At the full span the centre cannot move and no command would be sent. With 1 MHz shown, each
    // pixel is 1 kHz.
    v.setSampleRate(1e6);
    rig.grab();
    // Lets timers started by the preparation run out, so that their commands are not counted as
    // part of the drag.
    QTest::qWait(100);
    QSignalSpy sent(&rig.bus, &tarvCommand::sCommand);
    const QPoint at(500, 100);
    QElapsedTimer clock;
    clock.start();
    press(&v, at, Qt::RightButton);
    int step = 0;
    while (clock.elapsed() < 1000) {
        // The pointer sweeps up to 200 px to the right and back, so the centre keeps changing and
        // the timer has something new to announce at each tick.
        const int dx = (step++ % 100) < 50 ? step % 50 : 50 - step % 50;
        move(&v, at + QPoint(dx * 4, 0), Qt::RightButton);
        QTest::qWait(3);
    }
    release(&v, at, Qt::RightButton);
    const qint64 elapsed = clock.elapsed();
    int commands = 0;
    // Counts only the commands whose first entry is 14, since others may share the bus. value(0)
    // gives 0 for an empty list, which is not counted.
    for (const QList<QVariant>& args : sent)
        commands += args.first().toList().value(0).toInt() == 14 ? 1 : 0;
    QVERIFY(commands >= 1);
    // The limit, plus the one pending command the release sends.
    QVERIFY2(commands <= elapsed / 30 + 2, qPrintable(QStringLiteral("%1 commands in %2 ms").arg(commands).arg(elapsed)));
    qInfo("%d band-scope commands during a %lld ms drag", commands, elapsed);
}

// Shown, the frame and easing timers run; hidden, neither does, except for
// the one tick that announces a centre set meanwhile.
void TstBandScopeView::timersRestWhileHidden()
{
    Rig rig;
    QVERIFY(rig.ready());
    PanBandScope& v = rig.view;
    // Has to come before the centre is set, because 7.1 MHz fits only a window narrower than the
    // full 80 MHz.
    v.setSampleRate(1e6);
    QVERIFY(v.timersActive());
    rig.dock.hide();
    QTRY_VERIFY_WITH_TIMEOUT(v.timersStopped(), 60000);
    // Created after the timers have stopped, so the single signal expected can only come from the
    // centre set while hidden.
    QSignalSpy centre(&v, &PanBandScope::changedCenterFreq);
    v.setCenterFreq(7100000.0, true);
    QTRY_COMPARE_WITH_TIMEOUT(centre.count(), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(v.timersStopped(), 60000);
    rig.dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.dock, 60000));
    QVERIFY(v.timersActive());
}

void TstBandScopeView::glFormat_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("ARGB32") << QImage::Format_ARGB32;
    // Premultiplied colours equal the plain ones only at alpha 255, which is why all the pixels
    // used are opaque and one set of expected bytes serves all three formats.
    QTest::newRow("premultiplied, opaque pixels") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("RGB32") << QImage::Format_RGB32;
}

// Bytes R, G, B, A in memory, and the first scan line last.
void TstBandScopeView::glFormat()
{
    QFETCH(QImage::Format, format);
    // Three columns by two rows, with two marked pixels in different rows and columns, so that a
    // missing vertical flip, a horizontal one or swapped channels each change the bytes compared.
    QImage image(3, 2, format);
    image.fill(Qt::black);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    image.setPixel(2, 1, qRgba(200, 150, 100, 255));
    const QImage gl = QtGui::convertToGLFormat(image);
    QCOMPARE(gl.size(), image.size());
    const uchar* bottom = gl.constScanLine(1); // was line 0
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bottom), 4), QByteArray("\x0a\x14\x1e\xff", 4));
    const uchar* top = gl.constScanLine(0); // was line 1
    // The pixel at column 2 starts 2 * 4 = 8 bytes into the line; 200, 150, 100 are c8, 96, 64 in
    // hexadecimal.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(top) + 8, 4), QByteArray("\xc8\x96\x64\xff", 4));
    QVERIFY(QtGui::convertToGLFormat(QImage()).isNull());
}

// Text widths follow the glyphs: "," and "'" stripped, characters above
// U+00FF drawn as glyph 0, U+0080 .. U+00FF as a blank.
void TstBandScopeView::textWidths()
{
    Rig rig;
    QVERIFY(rig.ready());
    // Making the glyphs creates textures, so a context has to be current from here until release()
    // has deleted them.
    rig.view.makeCurrent();
    auto* gl = rig.view.context()->versionFunctions<QOpenGLFunctions_1_5>();
    QVERIFY(gl);
    TextGL2 text(gl);
    QCOMPARE(text.lineHeight, 0);
    QFont font;
    font.setPixelSize(13);
    text.init(font, Qt::white, Qt::black);
    QCOMPARE(text.lineHeight, QFontMetrics(font).height() + 2);
    QVERIFY(text.textureCount() > 90);
    const int digits = text.getWidth(QStringLiteral("7102550"));
    QVERIFY(digits > 0);
    // U+00E9 falls in the range drawn as a blank, and U+4E2D on the next line is above U+00FF, so
    // it has to be as wide as character 0.
    QCOMPARE(text.getWidth(QStringLiteral("\u00e9")), text.getWidth(QStringLiteral(" ")));
    QCOMPARE(text.getWidth(QStringLiteral("\u4e2d")), text.getWidth(QString(QChar(0))));
    QVERIFY(text.getWidth(QStringLiteral("7,102,550")) > digits);
    // The count includes the glyphs of the rig's own view, so the test checks by how much it falls
    // and not that it reaches zero.
    const int live = TextGL2::liveTextures();
    const int own = text.textureCount();
    text.release();
    QCOMPARE(TextGL2::liveTextures(), live - own);
    QCOMPARE(text.textureCount(), 0);
    rig.view.doneCurrent();
}

QTEST_MAIN(TstBandScopeView)
#include "tst_bandscope_view.moc"
