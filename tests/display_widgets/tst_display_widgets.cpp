// The Display page's small widgets: the colour swatch, the background
// preview (pixels of grab()), and the waterfall colour ramp editor with its
// lookups, mouse editing, persistence, hover rule and the lock shared with
// task-pool workers.

#include "ColorRampEdit.h"
#include "ColorWgt.h"
#include "ThreadPoolImpl.h"
#include "ViewImage.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Answers the next modal dialog once it is up (the colour dialogs are modal).
void answerNextDialog(std::function<void(QDialog*)> answer)
{
    // Nothing is returned, so the timer cannot be stopped from outside: use this only where a
    // dialog is certain to open. It polls, answers the first modal dialog from within that
    // dialog's event loop, and deletes itself.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before answering, so that events processed by the answer cannot trigger a
            // second one.
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        }
    });
    timer->start();
}

// Builds one mouse event and delivers it synchronously, so the widget's state can be checked as
// soon as this returns. `button` is the one that caused the event, `buttons` are those held down
// afterwards.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global position is derived from the local one, so both agree for code that uses either.
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void press(QWidget* w, QPoint pos) { mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
// A move has no causing button; the held left button is all that sets a drag apart from hover().
void dragTo(QWidget* w, QPoint pos) { mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
void hover(QWidget* w, QPoint pos) { mouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
// On release the button is named as the cause but is no longer among those held.
void release(QWidget* w, QPoint pos) { mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
// Sends the double click and its release only, without the first press and release that a real
// double click begins with. The tests thus see the effect of the double click alone.
void doubleClick(QWidget* w, QPoint pos, Qt::MouseButton button)
{
    mouse(w, QEvent::MouseButtonDblClick, pos, button, button);
    mouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

// Forces the alpha byte to 255, because qRgb() builds opaque values and a grabbed image may carry
// another alpha.
QRgb pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

// The table entries of the editor as getRgb() answers them at the centre of
// each of its 1000 cells.
std::vector<quint32> tableOf(ColorRampEdit& ramp)
{
    // Held across the whole loop, so that all entries come from one state of the table. The lock
    // is recursive, which matters to callers that already hold it, such as
    // rampBuiltInAfterPaint().
    std::lock_guard<recursive_spinlock> guard(ramp.rampLock);
    std::vector<quint32> out(ColorRampEdit::tableSize);
    // The half step aims at the middle of a cell, away from rounding at its edges: entry 500 is
    // asked for at 0.5005.
    for (int i = 0; i < ColorRampEdit::tableSize; ++i)
        out[std::size_t(i)] = ramp.getRgb((float(i) + 0.5f) / float(ColorRampEdit::tableSize));
    return out;
}

// A paint pass, as the screen would run it.
void paint(ColorRampEdit& ramp)
{
    (void)ramp.grab();
}

// Finds a marker by its resting position, without any offset of a running drag, and gives -1 if
// there is none.
int indexOfMarkerAt(const ColorRampEdit& ramp, double x)
{
    const auto& m = ramp.shownMarkers();
    for (int i = 0; i < m.size(); ++i) {
        if (std::abs(m.at(i).point.x() - x) < 1e-6) // single-precision positions
            return i;
    }
    return -1;
}

// The handle centre of a marker at position x.
QPoint handleAt(const ColorRampEdit& ramp, double x)
{
    // The bar keeps a margin of 10 pixels at both ends, so a length of 520 leaves 500 for
    // positions 0 to 1. Position 0.3 lies at 0.3 * 500 + 10 = 160. Across the bar the handle is 10
    // pixels from the right or bottom edge.
    if (ramp.getOrientation() == Qt::Vertical)
        return QPoint(ramp.width() - 10, int(x * (ramp.height() - 20) + 10));
    return QPoint(int(x * (ramp.width() - 20) + 10), ramp.height() - 10);
}

// `pixels` along the bar.
QPoint alongBar(const ColorRampEdit& ramp, int pixels)
{
    // At the length of 520 used in the tests, 50 pixels are a tenth of the ramp.
    return ramp.getOrientation() == Qt::Vertical ? QPoint(0, pixels) : QPoint(pixels, 0);
}

// Compares red, green and blue separately and ignores alpha.
bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Each test builds its own widget on the stack, so there is no shared fixture. The widgets are not
// put on screen: grab() stands in for a paint pass, and mouse events are sent to them directly.
class tst_display_widgets : public QObject
{
    Q_OBJECT

private slots:
    // swatch
    void swatchSameColorEmitsNothing();
    void swatchDialog_data();
    void swatchDialog();
    void swatchPaint();
    // preview
    void previewScales_data();
    void previewScales();
    void previewEmpty();
    // ramp
    void rampLookup_data();
    void rampLookup();
    void rampTableIsOpaque();
    void rampBuiltInAfterPaint();
    void rampUserModes_data();
    void rampUserModes();
    void rampDrag_data();
    void rampDrag();
    void rampDragStopsAtTheEnd();
    void rampDoubleClickAddsAndRemoves();
    void rampDoubleClickInTheMargins();
    void rampRecolourByDialog_data();
    void rampRecolourByDialog();
    void rampWriteAndReadBack();
    void rampReadSettings_data();
    void rampReadSettings();
    void rampHoverKeepsTheTable();
    void rampRowsWholeUnderTheLock();
};

// --- swatch -----------------------------------------------------------------------

void tst_display_widgets::swatchSameColorEmitsNothing()
{
    ColorWgt swatch;
    // A new swatch has no valid colour, so the first setColor() counts as a change.
    QVERIFY(!swatch.getColor().isValid());
    // The signal has two overloads, one with the colour and one without; QOverload selects which
    // one each spy follows.
    QSignalSpy withColor(&swatch, QOverload<QColor>::of(&ColorWgt::ColorChanged));
    QSignalSpy plain(&swatch, QOverload<>::of(&ColorWgt::ColorChanged));
    swatch.setColor(QColor(10, 20, 30));
    QCOMPARE(withColor.count(), 1);
    QCOMPARE(withColor.at(0).at(0).value<QColor>(), QColor(10, 20, 30));
    swatch.setColor(QColor(10, 20, 30));
    QCOMPARE(withColor.count(), 1);
    // setColor() leaves the plain overload silent. swatchDialog() shows that it comes with a
    // colour accepted in the dialog.
    QCOMPARE(plain.count(), 0);
    QCOMPARE(swatch.getColor(), QColor(10, 20, 30));
}

// Accepting always emits, even for the colour already set, where setColor() would stay quiet.
// Cancelling emits nothing and keeps the old colour, whatever was selected in the dialog.
void tst_display_widgets::swatchDialog_data()
{
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QColor>("picked");     // set in the dialog before answering
    QTest::addColumn<int>("emitted");       // of each kind
    QTest::addColumn<QColor>("after");
    const QColor start(10, 20, 30);
    QTest::newRow("cancel") << false << false << QColor(200, 0, 0) << 0 << start;
    QTest::newRow("accept the same colour") << false << true << start << 1 << start;
    QTest::newRow("accept another colour") << false << true << QColor(1, 2, 3) << 1 << QColor(1, 2, 3);
    QTest::newRow("alpha: cancel") << true << false << QColor(0, 0, 0, 40) << 0 << start;
    QTest::newRow("alpha: accept a translucent colour")
        << true << true << QColor(9, 8, 7, 40) << 1 << QColor(9, 8, 7, 40);
}

// A click opens a colour dialog that starts with the swatch's colour. setAlpha() decides whether
// it offers the alpha channel.
void tst_display_widgets::swatchDialog()
{
    QFETCH(bool, alpha);
    QFETCH(bool, accept);
    QFETCH(QColor, picked);
    QFETCH(int, emitted);
    QFETCH(QColor, after);

    ColorWgt swatch;
    swatch.resize(40, 25);
    swatch.setColor(QColor(10, 20, 30));
    swatch.setAlpha(alpha);
    // Connected after the start colour is set, so that emission is not counted.
    QSignalSpy withColor(&swatch, QOverload<QColor>::of(&ColorWgt::ColorChanged));
    QSignalSpy plain(&swatch, QOverload<>::of(&ColorWgt::ColorChanged));

    QString title;
    bool alphaShown = false;
    QColor offered;
    answerNextDialog([&](QDialog* d) {
        auto* dialog = qobject_cast<QColorDialog*>(d);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        alphaShown = dialog->testOption(QColorDialog::ShowAlphaChannel);
        // Read before another colour is selected, as this is what the swatch offered.
        offered = dialog->currentColor();
        dialog->setCurrentColor(picked);
        accept ? dialog->accept() : dialog->reject();
    });
    // Blocks until the timer has answered the dialog, so the checks below see the final state.
    QTest::mouseClick(&swatch, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    QCOMPARE(offered, QColor(10, 20, 30));
    QCOMPARE(alphaShown, alpha);
    if (alpha)
        QCOMPARE(title, QStringLiteral("Choose color"));
    else
        QVERIFY(title != QStringLiteral("Choose color"));
    // One emission of each overload for an accepted dialog, none for a cancelled one.
    QCOMPARE(withColor.count(), emitted);
    QCOMPARE(plain.count(), emitted);
    if (emitted)
        QCOMPARE(withColor.at(0).at(0).value<QColor>(), after);
    QCOMPARE(swatch.getColor(), after);
}

// Fixes the exact pixels. In a swatch of 40 x 25 the outline runs from (0, 0) to (38, 23), so
// column 39 and row 24 lie outside it. It is one pixel wide, as (37, 22) already has the fill
// colour.
void tst_display_widgets::swatchPaint()
{
    ColorWgt swatch;
    swatch.resize(40, 25);
    swatch.setColor(QColor(10, 20, 30));
    const QImage image = swatch.grab().toImage();
    const QRgb outline = qRgb(200, 200, 200);
    QCOMPARE(pixel(image, 20, 12), qRgb(10, 20, 30));
    QCOMPARE(pixel(image, 0, 0), outline);
    QCOMPARE(pixel(image, 38, 23), outline);
    QCOMPARE(pixel(image, 38, 0), outline);
    QCOMPARE(pixel(image, 0, 23), outline);
    QVERIFY(pixel(image, 39, 12) != outline);
    QVERIFY(pixel(image, 20, 24) != outline);
    QCOMPARE(pixel(image, 37, 22), qRgb(10, 20, 30));
}

// --- preview ----------------------------------------------------------------------

void tst_display_widgets::previewScales_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("wide");      // the picture fills the width
    QTest::addColumn<int>("width");      // GetWidth() at height 100
    QTest::newRow("200 x 100 fills the width, rows 26-75") << QSize(200, 100) << true << 200;
    QTest::newRow("100 x 200 fills the height, columns 26-75") << QSize(100, 200) << false << 50;
}

// The picture is fitted into 100 x 100 with its proportions kept, and a frame is drawn over it. At
// 2:1 it becomes 100 x 50, which leaves a strip of about 25 pixels on either side.
void tst_display_widgets::previewScales()
{
    QFETCH(QSize, picture);
    QFETCH(bool, wide);
    QFETCH(int, width);

    QPixmap pixmap(picture);
    pixmap.fill(QColor(255, 0, 0));
    ViewImage preview;
    preview.resize(100, 100);
    preview.SetImage(pixmap);
    QCOMPARE(preview.GetWidth(), width);

    QImage image = preview.grab().toImage();
    // This matrix maps (x, y) to (y, x), so the tall picture turns into the wide one and one set
    // of coordinates serves both rows of the table.
    if (!wide)
        image = image.transformed(QTransform(0, 1, 1, 0, 0, 0)); // swap x and y: same checks
    // The rows checked for red leave out 74, because the lower edge of the frame covers the
    // picture there; row 75 below it is red again.
    const QRgb red = qRgb(255, 0, 0);
    const QRgb frame = qRgb(200, 200, 200);
    // The picture covers rows 26..75, from column 1 to the right edge.
    for (int y : {26, 40, 73, 75})
        QCOMPARE(pixel(image, 50, y), red);
    QCOMPARE(pixel(image, 99, 50), red);
    QVERIFY(pixel(image, 50, 24) != red);
    QVERIFY(pixel(image, 50, 76) != red);
    // The frame runs from (0, 25) to (98, 74).
    for (QPoint p : {QPoint(0, 25), QPoint(98, 74), QPoint(50, 25), QPoint(50, 74), QPoint(0, 50),
                     QPoint(98, 50)})
        QCOMPARE(pixel(image, p.x(), p.y()), frame);
    // Just outside the frame on both sides: the picture reaches one row and one column further
    // than the frame does.
    QVERIFY(pixel(image, 50, 75) != frame);
    QVERIFY(pixel(image, 99, 74) != frame);
}

// Three ways to an empty preview: a null pixmap, one with zero width, and Clear(). Each must look
// exactly like a preview that never had a picture.
void tst_display_widgets::previewEmpty()
{
    ViewImage blank;
    blank.resize(100, 100);
    QCOMPARE(blank.GetWidth(), 0);
    // The reference picture. Comparing with it avoids any assumption about the background colour.
    const QImage untouched = blank.grab().toImage();

    ViewImage preview;
    preview.resize(100, 100);
    QPixmap red(200, 100);
    red.fill(Qt::red);
    preview.SetImage(red);
    // Makes sure the picture is drawn at all; otherwise the comparisons after it would prove
    // nothing.
    QVERIFY(preview.grab().toImage() != untouched);
    preview.SetImage(QPixmap());
    QCOMPARE(preview.grab().toImage(), untouched);
    QCOMPARE(preview.GetWidth(), 0);

    // A picture is put back before each further way of emptying, so that each one has something to
    // remove.
    preview.SetImage(red);
    preview.SetImage(QPixmap(0, 10));
    QCOMPARE(preview.grab().toImage(), untouched);
    preview.SetImage(red);
    preview.Clear();
    QCOMPARE(preview.grab().toImage(), untouched);
}

// --- ramp: lookups ----------------------------------------------------------------

void tst_display_widgets::rampLookup_data()
{
    QTest::addColumn<float>("position");
    QTest::addColumn<int>("entry");
    QTest::newRow("-1") << -1.0f << 0;
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
    QTest::newRow("-inf") << -std::numeric_limits<float>::infinity() << 0;
    QTest::newRow("0") << 0.0f << 0;
    QTest::newRow("0.0009") << 0.0009f << 0;
    QTest::newRow("0.5") << 0.5f << 500;
    QTest::newRow("0.9999") << 0.9999f << 999;
    QTest::newRow("1") << 1.0f << 999;
    QTest::newRow("7") << 7.0f << 999;
    QTest::newRow("+inf") << std::numeric_limits<float>::infinity() << 999;
}

void tst_display_widgets::rampLookup()
{
    QFETCH(float, position);
    QFETCH(int, entry);
    ColorRampEdit ramp;
    // Read through cell centres, so the edge positions of the table are compared with entries
    // found in another way.
    const std::vector<quint32> table = tableOf(ramp);
    std::lock_guard<recursive_spinlock> guard(ramp.rampLock);
    QCOMPARE(ramp.getRgb(position), table[std::size_t(entry)]);
    // the neighbours differ, so the entry is told apart
    if (entry == 500)
        QVERIFY(table[499] != table[500] || table[500] != table[501]);
}

// A new editor starts in mode 0 with a finished table, before any paint. The entries are 32-bit
// colours with alpha 255, so black is 0xFF000000 and not 0.
void tst_display_widgets::rampTableIsOpaque()
{
    ColorRampEdit ramp;
    QCOMPARE(ramp.mode(), 0);
    const std::vector<quint32> table = tableOf(ramp);
    QCOMPARE(table[999], 0xFFFFFFFFu);      // ramp "1" ends in white
    QCOMPARE(table[0], 0xFF000000u);        // and starts in black
    for (quint32 c : table)
        QCOMPARE(qAlpha(c), 255);
    // The user ramp starts as a copy of ramp "1", until an edit replaces it.
    QCOMPARE(ramp.userRamp(), ramp.shownMarkers());
    QCOMPARE(ramp.shownMarkers().size(), 6);
}

// Mode 2 shows ramp "3". Its first marker lies above 0 and its last below 1, so positions outside
// them take the colour of the nearest end marker.
void tst_display_widgets::rampBuiltInAfterPaint()
{
    ColorRampEdit ramp;
    ramp.resize(520, 40);
    ramp.setColorMode(2);
    {
        // the table follows only at the next paint pass
        std::lock_guard<recursive_spinlock> guard(ramp.rampLock);
        // Still the old ramp's colour. The inner scope lets go of the lock before the paint pass
        // that renders the table.
        QVERIFY(ramp.getRgb(0.05f) != qRgb(0, 4, 56));
    }
    paint(ramp);
    std::lock_guard<recursive_spinlock> guard(ramp.rampLock);
    for (float p : {0.0f, 0.05f, 0.11f})
        QCOMPARE(ramp.getRgb(p), qRgb(0, 4, 56));
    for (float p : {0.77f, 0.9f, 1.0f})
        QCOMPARE(ramp.getRgb(p), qRgb(255, 240, 29));
    QCOMPARE(ramp.getColor(0.9f), QColor(255, 240, 29));
    // tableOf() takes the same lock again while the guard above still holds it. This works only
    // because the lock is recursive.
    for (quint32 c : tableOf(ramp))
        QCOMPARE(qAlpha(c), 255);
}

// Any mode other than 0, 1 and 2 means the user ramp and is reported as 3, also for values out of
// range.
void tst_display_widgets::rampUserModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("7") << 7;
    QTest::newRow("-1") << -1;
    QTest::newRow("3") << 3;
}

// Modes 7, -1 and 3 must all show the user ramp, and changing the mode by a call must not emit
// modeChanged. Only edits by the user do that.
void tst_display_widgets::rampUserModes()
{
    QFETCH(int, mode);
    ColorRampEdit ramp;
    ramp.resize(520, 40);
    QSignalSpy changed(&ramp, &ColorRampEdit::modeChanged);
    // make the user ramp differ from ramp "1": an edit in ramp "3"
    ramp.setColorMode(2);
    press(&ramp, handleAt(ramp, 0.3));
    // 25 of 500 pixels are 0.05, so the marker moves from 0.3 to about 0.35.
    dragTo(&ramp, handleAt(ramp, 0.3) + QPoint(25, 0));
    release(&ramp, handleAt(ramp, 0.3) + QPoint(25, 0));
    // A copy, so that later changes in the editor cannot alter the expected value. It has four
    // markers because an edit turns the edited ramp, here ramp "3", into the user ramp.
    const QList<Marker> user = ramp.userRamp();
    QCOMPARE(user.size(), 4);
    // The drag has emitted modeChanged itself; that is not what is counted here.
    changed.clear();

    // Leaves the user mode first, so that the next call really has to switch.
    ramp.setColorMode(1);
    QCOMPARE(ramp.mode(), 1);
    ramp.setColorMode(mode);
    QCOMPARE(ramp.mode(), 3);
    QCOMPARE(ramp.shownMarkers(), user);
    QCOMPARE(changed.count(), 0);
}

// --- ramp: mouse ------------------------------------------------------------------

void tst_display_widgets::rampDrag_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::newRow("horizontal, 520 wide") << false;
    QTest::newRow("vertical, 520 high") << true;
}

// A drag works in two stages. While the button is down, the marker keeps its place in x and the
// offset is held in y; the release adds y to x and sets y back to 0. The first move already turns
// the edited ramp into the user ramp.
void tst_display_widgets::rampDrag()
{
    QFETCH(bool, vertical);
    ColorRampEdit ramp;
    if (vertical) {
        ramp.setOrientation(Qt::Vertical);
        ramp.resize(40, 520);
    } else {
        ramp.resize(520, 40);
    }
    ramp.setColorMode(1); // ramp "2"
    QSignalSpy changed(&ramp, &ColorRampEdit::modeChanged);
    // The index stays valid through the drag because the marker does not pass a neighbour.
    const int index = indexOfMarkerAt(ramp, 0.3);
    QVERIFY(index >= 0);
    const QPoint start = handleAt(ramp, 0.3);
    press(&ramp, start);
    QCOMPARE(ramp.selected(), index);
    dragTo(&ramp, start + alongBar(ramp, 50));

    // 50 of 500 pixels make an offset of 0.1, so the pair is 0.3 and 0.1. The values are compared
    // in single precision, the precision they are computed in.
    const Marker held = ramp.shownMarkers().at(index);
    QCOMPARE(float(held.point.x()), 0.3f);
    QCOMPARE(float(held.point.y()), 0.1f);
    QCOMPARE(ramp.mode(), 3);
    // Announced once, at the switch to mode 3, and not again on release as far as the drag goes on
    // in that mode.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 3);

    release(&ramp, start + alongBar(ramp, 50));
    QCOMPARE(ramp.selected(), -1);
    // The shown markers and the user ramp must both carry the result: 0.3 + 0.1 = 0.4 in x and no
    // offset left.
    for (const QList<Marker>* list : {&ramp.shownMarkers(), &ramp.userRamp()}) {
        const Marker& m = list->at(index);
        QCOMPARE(m.point.y(), 0.0);
        QVERIFY(std::abs(m.point.x() - 0.4) < 1e-6);
    }
    // a press on the bar, beside every handle, selects nothing
    const QPoint bar = vertical ? QPoint(5, 260) : QPoint(260, 5);
    press(&ramp, bar);
    QCOMPARE(ramp.selected(), -1);
    release(&ramp, bar);
}

// The offset is limited so that x + y stays within 0 and 1, however far the pointer leaves the
// widget.
void tst_display_widgets::rampDragStopsAtTheEnd()
{
    ColorRampEdit ramp;
    ramp.resize(520, 40);
    ramp.setColorMode(0); // ramp "1"
    const int index = indexOfMarkerAt(ramp, 0.867);
    QVERIFY(index >= 0);
    const QPoint start = handleAt(ramp, 0.867);
    press(&ramp, start);
    dragTo(&ramp, QPoint(2000, start.y()));
    // From 0.867 only 0.133 is left to the end, so that is the whole offset.
    QVERIFY(std::abs(ramp.shownMarkers().at(index).point.y() - 0.133) < 1e-6);
    QVERIFY(std::abs(ramp.shownMarkers().at(index).position() - 1.0) < 1e-6);
    // The same drag goes on to the other end. The offset is measured from the resting place, so it
    // turns to about -0.867 and the position to 0.
    dragTo(&ramp, QPoint(-2000, start.y()));
    QVERIFY(std::abs(ramp.shownMarkers().at(index).position()) < 1e-6);
    release(&ramp, QPoint(-2000, start.y()));
    QVERIFY(std::abs(ramp.shownMarkers().at(index).point.x()) < 1e-6);
}

// A left double click between handles adds a marker, a right one on a handle removes it. The ramp
// holds at least two and at most six markers, and a refused click emits nothing.
void tst_display_widgets::rampDoubleClickAddsAndRemoves()
{
    ColorRampEdit ramp;
    ramp.resize(520, 40);
    ramp.setColorMode(1); // ramp "2": 5 markers
    // Renders ramp "2" into the table, which the colour lookup and the comparison below read.
    paint(ramp);
    QSignalSpy changed(&ramp, &ColorRampEdit::modeChanged);
    const std::vector<quint32> before = tableOf(ramp);

    // between handles: the new marker takes the ramp's colour there
    const float p = 0.2f;
    const QColor there = ramp.getColor(p);
    // Position 0.2 is pixel 0.2 * 500 + 10 = 110. Row 30 is the row of the handles in a widget 40
    // high.
    doubleClick(&ramp, QPoint(int(p * 500 + 10), 30), Qt::LeftButton);
    QCOMPARE(ramp.shownMarkers().size(), 6);
    QCOMPARE(ramp.mode(), 3);
    QCOMPARE(changed.count(), 1);
    const int added = indexOfMarkerAt(ramp, 0.2);
    QVERIFY(added >= 0);
    QCOMPARE(ramp.shownMarkers().at(added).color, there);
    // The new marker is put in its place by position, not at the end of the list.
    QVERIFY(std::is_sorted(ramp.shownMarkers().begin(), ramp.shownMarkers().end()));
    paint(ramp);
    const std::vector<quint32> after = tableOf(ramp);
    // A marker in the colour the ramp already has there must not change the picture. Splitting one
    // blend into two may round differently, so one step in each channel is allowed.
    for (std::size_t i = 0; i < before.size(); ++i)
        QVERIFY2(near(QColor(before[i]), QColor(after[i]), 1), qPrintable(QString::number(i)));

    // a seventh is not added
    doubleClick(&ramp, QPoint(int(0.6 * 500 + 10), 30), Qt::LeftButton);
    QCOMPARE(ramp.shownMarkers().size(), 6);
    QCOMPARE(changed.count(), 1);

    // right double clicks on handles remove down to two
    while (ramp.shownMarkers().size() > 2) {
        const int count = ramp.shownMarkers().size();
        // Marker 1 exists as long as there are more than two. Its handle is looked up anew each
        // time, because the list shrinks.
        doubleClick(&ramp, handleAt(ramp, ramp.shownMarkers().at(1).position()), Qt::RightButton);
        QCOMPARE(ramp.shownMarkers().size(), count - 1);
    }
    // The count after four removals, from six markers to two. The refused fifth one must not raise
    // it.
    const int removals = changed.count();
    doubleClick(&ramp, handleAt(ramp, ramp.shownMarkers().at(0).position()), Qt::RightButton);
    QCOMPARE(ramp.shownMarkers().size(), 2);
    QCOMPARE(changed.count(), removals);
    QCOMPARE(ramp.userRamp(), ramp.shownMarkers());
}

// The margins of 10 pixels belong to the ends: pixel 3 lies before position 0 and is taken as 0,
// pixel 517 lies past 510 and is taken as 1.
void tst_display_widgets::rampDoubleClickInTheMargins()
{
    ColorRampEdit ramp;
    ramp.resize(520, 40);
    ramp.setColorMode(2); // ramp "3": nothing at 0 or 1
    paint(ramp);
    doubleClick(&ramp, QPoint(3, 30), Qt::LeftButton);
    doubleClick(&ramp, QPoint(517, 30), Qt::LeftButton);
    const QList<Marker>& m = ramp.shownMarkers();
    // Ramp "3" has four markers, and both clicks add one, which reaches the limit of six.
    QCOMPARE(m.size(), 6);
    QCOMPARE(m.first().point, QPointF(0.0, 0.0));
    // With no marker at the very end, the new one takes the colour of the nearest marker, which
    // already filled that stretch.
    QCOMPARE(m.first().color, QColor(0, 4, 56));
    QCOMPARE(m.last().point, QPointF(1.0, 0.0));
    QCOMPARE(m.last().color, ramp.getColor(1.0f));
    QCOMPARE(m.last().color, QColor(255, 240, 29));
}

void tst_display_widgets::rampRecolourByDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

// A left double click on a handle recolours the marker instead of adding one. Accepting makes the
// ramp the user ramp with one announcement; cancelling leaves colour, mode and signal count as
// they were.
void tst_display_widgets::rampRecolourByDialog()
{
    QFETCH(bool, accept);
    ColorRampEdit ramp;
    ramp.resize(520, 40);
    ramp.setColorMode(1);
    QSignalSpy changed(&ramp, &ColorRampEdit::modeChanged);
    const int index = indexOfMarkerAt(ramp, 0.508);
    const QColor old = ramp.shownMarkers().at(index).color;
    QColor offered;
    answerNextDialog([&](QDialog* d) {
        auto* dialog = qobject_cast<QColorDialog*>(d);
        QVERIFY(dialog);
        offered = dialog->currentColor();
        dialog->setCurrentColor(QColor(1, 2, 3));
        accept ? dialog->accept() : dialog->reject();
    });
    // Opens the dialog and returns only after it has been answered, so the locals captured by the
    // lambda are still alive when it runs.
    doubleClick(&ramp, handleAt(ramp, 0.508), Qt::LeftButton);
    QCOMPARE(offered, old);
    QCOMPARE(ramp.shownMarkers().size(), 5);
    QCOMPARE(ramp.shownMarkers().at(index).color, accept ? QColor(1, 2, 3) : old);
    // Count and position do not change in either case.
    QCOMPARE(ramp.shownMarkers().at(index).point, QPointF(0.508, 0.0));
    QCOMPARE(ramp.mode(), accept ? 3 : 1);
    QCOMPARE(changed.count(), accept ? 1 : 0);
}

// --- ramp: settings ---------------------------------------------------------------

void tst_display_widgets::rampWriteAndReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ramp.ini"));
    ColorRampEdit ramp;
    ramp.resize(520, 40);
    ramp.setColorMode(2); // 4 markers
    press(&ramp, handleAt(ramp, 0.492));
    // 40 of 500 pixels, so the marker goes from 0.492 to about 0.572 and the user ramp differs
    // from every built-in one.
    dragTo(&ramp, handleAt(ramp, 0.492) + QPoint(40, 0));
    release(&ramp, handleAt(ramp, 0.492) + QPoint(40, 0));
    const QList<Marker> user = ramp.userRamp();
    QCOMPARE(user.size(), 4);
    {
        // Each QSettings lives in a block of its own: its destructor writes the file, so the next
        // one reads what was really stored.
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Options/Panorama"));
        ramp.writeSettings(&settings);
        settings.endGroup();
    }
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Options/Panorama/ColorRampEdit"));
        // One count plus a position and a colour for each of the four markers, nine keys in all.
        // Both lists are sorted, as their order does not matter.
        QStringList expected{QStringLiteral("Markers")};
        for (int i = 0; i < 4; ++i)
            expected << QStringLiteral("MarkerPos%1").arg(i) << QStringLiteral("MarkerColor%1").arg(i);
        QStringList keys = settings.childKeys();
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(settings.value(QStringLiteral("Markers")).toInt(), 4);
    }
    ColorRampEdit other;
    // Shows the user ramp, so that reading changes the visible markers as well.
    other.setColorMode(3);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Options/Panorama"));
        other.readSettings(&settings);
        settings.endGroup();
    }
    QCOMPARE(other.userRamp(), user);
    QCOMPARE(other.shownMarkers(), user);
    // read renders at once: the table is the user ramp's without a paint
    hover(&ramp, QPoint(260, 5)); // off the handles, so that a paint refreshes the table
    paint(ramp);
    QCOMPARE(tableOf(other), tableOf(ramp));
}

// A count that is missing, not a number or outside the accepted range leaves the ramp as it is.
// With a usable count the ramp is replaced, and single bad values are repaired: a position falls
// back to 0, a colour to a random one.
void tst_display_widgets::rampReadSettings_data()
{
    QTest::addColumn<QVariantMap>("stored");   // keys inside "ColorRampEdit"
    QTest::addColumn<bool>("keeps");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<double>>("positions");

    QTest::newRow("Markers 1 keeps") << QVariantMap{{"Markers", 1}} << true << 0 << QList<double>{};
    QTest::newRow("Markers x keeps") << QVariantMap{{"Markers", "x"}} << true << 0 << QList<double>{};
    QTest::newRow("no count keeps") << QVariantMap{} << true << 0 << QList<double>{};
    QTest::newRow("Markers 1001 keeps") << QVariantMap{{"Markers", 1001}} << true << 0 << QList<double>{};
    QTest::newRow("Markers 2000000000 keeps")
        << QVariantMap{{"Markers", 2000000000}} << true << 0 << QList<double>{};
    // The count alone decides the size: markers without keys still appear, all at position 0.
    QTest::newRow("Markers 3 without keys: three at 0")
        << QVariantMap{{"Markers", 3}} << false << 3 << QList<double>{0, 0, 0};
    // 1.7 becomes 1, -2 becomes 0 and 0.25 stays; then they are sorted. So the colour stored with
    // number 0 ends up last, and the one stored with number 1 comes first.
    QTest::newRow("positions clamped, y dropped, sorted")
        << QVariantMap{{"Markers", 3},
                       {"MarkerPos0", QPointF(1.7, 0.5)},
                       {"MarkerPos1", QPointF(-2, 0)},
                       {"MarkerPos2", QPointF(0.25, 0.3)},
                       {"MarkerColor0", QColor(1, 2, 3)},
                       {"MarkerColor1", "#102030"},
                       {"MarkerColor2", "not a colour"}}
        << false << 3 << QList<double>{0, 0.25, 1};
    QTest::newRow("a count of another type keeps")
        << QVariantMap{{"Markers", QStringList{"4"}}} << true << 0 << QList<double>{};
    // A QPoint is accepted as a position, a QSize is not. The colour name "red" is converted from
    // text.
    QTest::newRow("values of other types: position 0, random colour")
        << QVariantMap{{"Markers", 2},
                       {"MarkerPos0", QSize(1, 1)},
                       {"MarkerColor0", QSize(3, 4)},
                       {"MarkerPos1", QPoint(1, 0)},
                       {"MarkerColor1", "red"}}
        << false << 2 << QList<double>{0, 1};
}

void tst_display_widgets::rampReadSettings()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, keeps);
    QFETCH(int, count);
    QFETCH(QList<double>, positions);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ramp.ini"));
    {
        // The block ends before the ramp is read, so the values have passed through the file and
        // its text form.
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("ColorRampEdit"));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    ColorRampEdit ramp;
    ramp.setColorMode(1);
    ramp.setColorMode(3);
    // Copied before reading, to show that a refused count changes nothing.
    const QList<Marker> before = ramp.userRamp();
    QSettings settings(path, QSettings::IniFormat);
    ramp.readSettings(&settings);
    if (keeps) {
        QCOMPARE(ramp.userRamp(), before);
        return;
    }
    const QList<Marker>& m = ramp.shownMarkers();
    QCOMPARE(m.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(m.at(i).point.x(), positions.at(i));
        QCOMPARE(m.at(i).point.y(), 0.0);
        QVERIFY(m.at(i).color.isValid());
        QCOMPARE(m.at(i).color.alpha(), 255);
        // Rows without stored colours get random ones, and those stay below 255 in each channel.
        if (!stored.contains("MarkerColor0"))
            QVERIFY(m.at(i).color.red() < 255); // random: each of r, g, b in 0..254
    }
    // For a row without this key, value() gives an invalid QVariant, which does not equal "red",
    // so the check falls through to the next branch.
    if (stored.value("MarkerColor1") == QVariant("red"))
        QCOMPARE(m.at(1).color, QColor(255, 0, 0));
    else if (stored.contains("MarkerColor0")) {
        QCOMPARE(m.at(2).color, QColor(1, 2, 3));       // stored at 1.7, now at 1
        QCOMPARE(m.at(0).color, QColor(0x10, 0x20, 0x30)); // converted from text
    }
}

// --- ramp: hover and threads ------------------------------------------------------

void tst_display_widgets::rampHoverKeepsTheTable()
{
    ColorRampEdit ramp;
    ramp.resize(520, 40);
    paint(ramp);
    // Ramp "1" as rendered, kept to recognise a table that was not refreshed.
    const std::vector<quint32> ramp1 = tableOf(ramp);

    // on a handle of ramp "3" (and not of ramp "1")
    ramp.setColorMode(2);
    hover(&ramp, handleAt(ramp, 0.3));
    paint(ramp);
    // Mode 2 is set and a paint has run, yet the table is still that of ramp "1".
    QCOMPARE(tableOf(ramp), ramp1);
    QCOMPARE(ramp.cursor().shape(), Qt::PointingHandCursor);

    hover(&ramp, QPoint(260, 5)); // over the bar, off every handle
    paint(ramp);
    QCOMPARE(ramp.cursor().shape(), Qt::ArrowCursor);
    const std::vector<quint32> ramp3 = tableOf(ramp);
    // The tables must differ, or the unchanged table above would prove nothing.
    QVERIFY(ramp3 != ramp1);
    std::lock_guard<recursive_spinlock> guard(ramp.rampLock);
    QCOMPARE(ramp.getRgb(0.05f), qRgb(0, 4, 56));
}

// Four workers convert whole rows while this thread keeps switching and repainting the ramp. Each
// row must match ramp "1" or ramp "2" completely; a mixture would mean that the table changed
// while the lock was held.
void tst_display_widgets::rampRowsWholeUnderTheLock()
{
    constexpr int points = 16384;
    constexpr int workers = 4;
    constexpr int rowsPerWorker = 60;
    ColorRampEdit ramp;
    ramp.resize(520, 40);

    // Looks up one row of 16384 points, about 16 for each table entry. It takes no lock itself, so
    // the caller must hold the ramp's for the whole row.
    auto convert = [&ramp](std::vector<quint32>& row) {
        for (int i = 0; i < points; ++i) {
            float p = (float(i) + 0.5f) / float(points);
            // Keeps the position strictly inside 0 and 1. The first point, 0.5 / 16384 or about
            // 0.00003, is raised to 0.0001.
            p = std::min(std::max(p, 0.0001f), 0.9999f);
            row[std::size_t(i)] = ramp.getRgb(p);
        }
    };
    // One complete row for each of the two ramps, made before any worker runs.
    std::vector<quint32> reference[2] = {std::vector<quint32>(points), std::vector<quint32>(points)};
    for (int r = 0; r < 2; ++r) {
        ramp.setColorMode(r);
        paint(ramp);
        std::lock_guard<recursive_spinlock> guard(ramp.rampLock);
        convert(reference[r]);
    }
    // If both rows were equal, a mixed one could not be recognised.
    QVERIFY(reference[0] != reference[1]);

    // The counters are raised by several workers and read by this thread, hence atomic.
    std::atomic<int> done{0};
    std::atomic<int> whole[2] = {{0}, {0}};
    std::atomic<int> mixed{0};
    // One lock for each worker, so the workers compete only for the ramp's lock. Pointers keep the
    // addresses fixed while the vector grows.
    std::vector<std::unique_ptr<recursive_spinlock>> ownLocks;
    for (int w = 0; w < workers; ++w)
        ownLocks.push_back(std::make_unique<recursive_spinlock>());
    int repaints = 0;
    {
        // Declared after everything the tasks refer to, and in a block of its own, so it is
        // destroyed before those objects and before the final checks.
        tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(workers, 1024));
        for (int w = 0; w < workers; ++w) {
            recursive_spinlock* own = ownLocks[std::size_t(w)].get();
            // The lock pointer is captured by value, because it is a local of the loop body and
            // gone when the task runs. Everything else outlives the pool and is taken by
            // reference.
            pool.post([&, own] {
                std::vector<quint32> row(points);
                for (int r = 0; r < rowsPerWorker; ++r) {
                    {
                        // the converter's lock first, then the ramp's
                        std::lock_guard<recursive_spinlock> first(*own);
                        std::lock_guard<recursive_spinlock> second(ramp.rampLock);
                        convert(row);
                    }
                    // Compared after both locks are released: the row belongs to this worker, and
                    // the references no longer change.
                    if (row == reference[0])
                        ++whole[0];
                    else if (row == reference[1])
                        ++whole[1];
                    else
                        ++mixed;
                    // Raised after the row has been counted as whole or mixed, so once all 240 are
                    // done the other counters are final.
                    ++done;
                }
            });
        }
        // Runs until 4 * 60 = 240 rows are done. The modes alternate 1, 0, 1, 0, so every pass
        // renders a table different from the last.
        while (done.load() < workers * rowsPerWorker) {
            ramp.setColorMode(++repaints % 2);
            paint(ramp);
        }
    }
    // How often each ramp was met depends on timing, so the split is only printed and not checked.
    qInfo("rows %d: ramp 1 %d, ramp 2 %d, repaints %d", done.load(), whole[0].load(), whole[1].load(),
          repaints);
    // The two checks together say that every row was counted and none was torn.
    QCOMPARE(mixed.load(), 0);
    QCOMPARE(whole[0].load() + whole[1].load(), workers * rowsPerWorker);
}

// Supplies the QApplication for the widgets and dialogs. The moc output follows because the test
// class is declared in this source file.
QTEST_MAIN(tst_display_widgets)
#include "tst_display_widgets.moc"
