// The small helpers of the TZ5 interface: the touch filter on shown sliders,
// the option toggle, the notice dialog and the transmit-equalizer relay.
#include "EqSync.h"
#include "MessageDialogTZ5.h"
#include "OptControl.h"
#include "Tarvos2.h"
#include "TouchSlider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Gestures through the window, as the platform delivers them: held buttons
// add up and moves carry them (the widget forms of QTest move the cursor,
// which the offscreen platform does not report).
QWindow* windowOf(QWidget* w)
{
    // The window handle is null until the native window exists, so the widget has to be shown
    // before any of these gestures.
    return w->window()->windowHandle();
}
QPoint inWindow(QWidget* w, QPoint pos)
{
    // Window events carry window coordinates. For a slider that is its own window the point stays
    // the same, for a child widget its offset in the window is added.
    return w->mapTo(w->window(), pos);
}
void press(QWidget* w, Qt::MouseButton button, QPoint pos)
{
    QTest::mousePress(windowOf(w), button, {}, inWindow(w, pos));
}
void release(QWidget* w, Qt::MouseButton button, QPoint pos)
{
    QTest::mouseRelease(windowOf(w), button, {}, inWindow(w, pos));
}
void move(QWidget* w, QPoint pos)
{
    QTest::mouseMove(windowOf(w), inWindow(w, pos));
}
void click(QWidget* w, Qt::MouseButton button, QPoint pos)
{
    press(w, button, pos);
    release(w, button, pos);
}

// A slider shown as its own window at exactly the given size, with the touch
// filter on it.
struct ShownSlider
{
    // The slider is shown inside the constructor, and the wait result is only stored. A QVERIFY
    // here would leave just the constructor and let the test run on, so each test checks `exposed`
    // itself.
    ShownSlider(Qt::Orientation orientation, int min, int max, int value, QSize size)
        : slider(std::make_unique<QSlider>(orientation))
    {
        slider->setRange(min, max);
        slider->setValue(value);
        // The pixel positions in the tests rest on this exact size: 200 px for a range of 0 to 100
        // makes 2 px a step.
        slider->setFixedSize(size);
        slider->installEventFilter(&touch);
        slider->show();
        exposed = QTest::qWaitForWindowExposed(slider.get(), 60000);
    }
    // The body runs before the members are destroyed, so the slider and its window still exist for
    // this release.
    ~ShownSlider()
    {
        // Nothing stays held for the next test.
        release(slider.get(), Qt::LeftButton, QPoint(0, 0));
    }

    // Declared before the slider and therefore destroyed after it, so the filter outlives the
    // widget it is installed on.
    TouchSlider touch;
    std::unique_ptr<QSlider> slider;
    bool exposed = false;
};

// Records when the watched widget is hidden.
class HideClock : public QObject
{
public:
    // Only a reference to the clock is kept: the clock must outlive this object and be started
    // before the watched widget can hide.
    explicit HideClock(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first hide is recorded; -1 means that none has happened yet. Later hides leave
        // the time as it is.
        if (event->type() == QEvent::Hide && hiddenAt < 0)
            hiddenAt = m_clock.elapsed();
        // The base class returns false, so the watched widget still gets each event.
        return QObject::eventFilter(watched, event);
    }
    qint64 hiddenAt = -1;

private:
    const QElapsedTimer& m_clock;
};

// An independent timer of the same length, started with a notice: the
// dialog must hide when it fires, give or take the tolerance, however late
// a loaded machine lets both run.
struct Reference
{
    // The clock must already run and must outlive this object, since the lambda reads it when the
    // timer fires.
    Reference(const QElapsedTimer& clock, int ms)
    {
        // The default coarse timer may be off by about 5 percent, which is 100 ms of 2000 and
        // would use up the whole tolerance of the comparison.
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this, &clock] { firedAt = clock.elapsed(); });
        timer.start(ms);
    }
    QTimer timer;
    qint64 firedAt = -1;
};

} // namespace

// Qt Test runs each private slot as a test of its own, with initTestCase() before all others. A
// slot ending in `_data` fills the table for the test of the same name, which then runs once for
// each row.
class tst_tz5_helpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Touch filter.
    void formulas();
    void horizontalNearPressKeepsAndDrags();
    void horizontalOffsetRange();
    void verticalNegativeRange();
    void verticalPositiveRange();
    void otherButtonsPassedOn();
    void moveAfterReleaseDoesNothing();
    void degenerateSlidersPassedOn_data();
    void degenerateSlidersPassedOn();
    void otherObjectsAndEventsPassedOn();

    // Option toggle.
    void optionCycle();
    void optionWithoutChildren();

    // Notice dialog.
    void dialogLook();
    void secondNoticeRestartsTimeout();
    void shorterTimeout();
    void emptyNotice();

    // Transmit-equalizer relay.
    void relayEnable_data();
    void relayEnable();
    void relayValues();
    void relaySingleInstance();
};

void tst_tz5_helpers::initTestCase()
{
    // addApplicationFont() returns -1 on failure. The first font that fails is named in the
    // message, and the tests are then not run, since the font checks of the dialog could not be
    // relied on.
    for (const QString& font : Tarvos2::builtInFonts())
        QVERIFY2(QFontDatabase::addApplicationFont(font) >= 0, qPrintable(font));
}

// --- Touch filter -------------------------------------------------------------------

void tst_tz5_helpers::formulas()
{
    // The arguments are the value or position, the length in pixels, the value at position 0 and
    // the value at the far end. Here (50 - 0) / (100 - 0) * 200 = 100, and toValue() goes back
    // from 100 to 50.
    QCOMPARE(TouchSlider::toPos(50, 200, 0, 100), 100.0f);
    QCOMPARE(TouchSlider::toValue(100, 200, 0, 100), 50.0f);
    // A falling scale works through the same formula: (-20 - 10) / (-30 - 10) * 100 = 75, and back
    // 10 + 75 / 100 * -40 = -20.
    QCOMPARE(TouchSlider::toPos(-20, 100, 10, -30), 75.0f);
    QCOMPARE(TouchSlider::toValue(75, 100, 10, -30), -20.0f);
}

void tst_tz5_helpers::horizontalNearPressKeepsAndDrags()
{
    ShownSlider s(Qt::Horizontal, 0, 100, 50, QSize(200, 30));
    QVERIFY(s.exposed);
    QSignalSpy pressed(s.slider.get(), &QSlider::sliderPressed);
    // The handle of 50 is at x 100. A press 10 px beside it grabs the handle without changing the
    // value.
    press(s.slider.get(), Qt::LeftButton, QPoint(110, 15));
    QCOMPARE(s.slider->value(), 50);
    // The drag counts from the press point: 150 - 110 = 40 px are 20 steps, so 50 becomes 70.
    // Taking the pointer position itself would give 75.
    move(s.slider.get(), QPoint(150, 15));
    QCOMPARE(s.slider->value(), 70);
    release(s.slider.get(), Qt::LeftButton, QPoint(150, 15));
    QCOMPARE(s.slider->value(), 70);
    // The slider itself never saw the gesture.
    QCOMPARE(pressed.count(), 0);
    // The handle is now at x 140, far from the press, so the value jumps to the pressed point: 20
    // / 200 * 100 = 10.
    press(s.slider.get(), Qt::LeftButton, QPoint(20, 15));
    QCOMPARE(s.slider->value(), 10);
    release(s.slider.get(), Qt::LeftButton, QPoint(20, 15));
}

void tst_tz5_helpers::horizontalOffsetRange()
{
    ShownSlider s(Qt::Horizontal, 100, 200, 150, QSize(100, 30));
    QVERIFY(s.exposed);
    // With a range that does not start at 0, 150 lies at x 50. The press at 60 is near enough to
    // keep it, while the one at 90 below is 40 px away and gives 100 + 90 / 100 * 100 = 190.
    press(s.slider.get(), Qt::LeftButton, QPoint(60, 15));
    QCOMPARE(s.slider->value(), 150);
    release(s.slider.get(), Qt::LeftButton, QPoint(60, 15));
    press(s.slider.get(), Qt::LeftButton, QPoint(90, 15));
    QCOMPARE(s.slider->value(), 190);
    release(s.slider.get(), Qt::LeftButton, QPoint(90, 15));
}

void tst_tz5_helpers::verticalNegativeRange()
{
    ShownSlider s(Qt::Vertical, -30, 10, 10, QSize(30, 100));
    QVERIFY(s.exposed);
    // The top stands for 10, the bottom for -30: the handle is at y 0.
    press(s.slider.get(), Qt::LeftButton, QPoint(15, 75));
    // 10 - 75 / 100 * 40 = -20.
    QCOMPARE(s.slider->value(), -20);
    // Moving up 50 of the 100 px adds half of the 40 steps, so -20 becomes 0.
    move(s.slider.get(), QPoint(15, 25));
    QCOMPARE(s.slider->value(), 0);
    release(s.slider.get(), Qt::LeftButton, QPoint(15, 25));
    // Near the handle (y 25 for 0) the value stays.
    press(s.slider.get(), Qt::LeftButton, QPoint(15, 40));
    QCOMPARE(s.slider->value(), 0);
    release(s.slider.get(), Qt::LeftButton, QPoint(15, 40));
}

void tst_tz5_helpers::verticalPositiveRange()
{
    ShownSlider s(Qt::Vertical, 0, 100, 100, QSize(30, 100));
    QVERIFY(s.exposed);
    // A = 100 at the bottom, B = 0 at the top: the handle of 100 is at y 100.
    press(s.slider.get(), Qt::LeftButton, QPoint(15, 25));
    // The press is 75 px from the handle and sets the value from y: 25 / 100 * 100 = 25.
    QCOMPARE(s.slider->value(), 25);
    // The drag then adds 20 steps for 20 px upwards: 25 + 20 = 45.
    move(s.slider.get(), QPoint(15, 5));
    QCOMPARE(s.slider->value(), 45);
    release(s.slider.get(), Qt::LeftButton, QPoint(15, 5));
}

void tst_tz5_helpers::otherButtonsPassedOn()
{
    ShownSlider s(Qt::Horizontal, 0, 100, 50, QSize(200, 30));
    QVERIFY(s.exposed);
    TouchSlider& touch = s.touch;
    QSlider* slider = s.slider.get();
    // The events are built by hand and given to the filter directly, because its return value is
    // what counts: false lets the slider have the event. The last two button arguments are the
    // button that caused the event and the buttons held.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(20, 15), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QVERIFY(!touch.eventFilter(slider, &right));
    QMouseEvent rightUp(QEvent::MouseButtonRelease, QPointF(20, 15), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(!touch.eventFilter(slider, &rightUp));
    // The cause is the left button, but the middle one is held as well, so the filter must not
    // take the press.
    QMouseEvent leftWithMiddle(QEvent::MouseButtonPress, QPointF(20, 15), Qt::LeftButton,
                               Qt::LeftButton | Qt::MiddleButton, Qt::NoModifier);
    QVERIFY(!touch.eventFilter(slider, &leftWithMiddle));
    QCOMPARE(slider->value(), 50);

    // The same as gestures on the shown slider.
    click(slider, Qt::RightButton, QPoint(20, 15));
    QCOMPARE(slider->value(), 50);
    press(slider, Qt::MiddleButton, QPoint(180, 15));
    press(slider, Qt::LeftButton, QPoint(20, 15));
    // The slider handles these presses itself, and what it makes of them depends on the style. The
    // test therefore only rules out 10, the value the filter would set for x 20.
    QVERIFY(slider->value() != 10);
    release(slider, Qt::LeftButton, QPoint(20, 15));
    release(slider, Qt::MiddleButton, QPoint(180, 15));
    // A plain left press is the filter's.
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(20, 15), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(touch.eventFilter(slider, &left));
    QCOMPARE(slider->value(), 10);
}

void tst_tz5_helpers::moveAfterReleaseDoesNothing()
{
    ShownSlider s(Qt::Horizontal, 0, 100, 50, QSize(200, 30));
    QVERIFY(s.exposed);
    // Without tracking, a widget gets no move events while no button is held, and the move below
    // would prove nothing.
    s.slider->setMouseTracking(true);
    press(s.slider.get(), Qt::LeftButton, QPoint(100, 15));
    release(s.slider.get(), Qt::LeftButton, QPoint(100, 15));
    // Had the gesture still been active, 80 px to the right would have raised the value from 50 to
    // 90.
    move(s.slider.get(), QPoint(180, 15));
    QCOMPARE(s.slider->value(), 50);
    // Nor does a move on a slider that was never pressed.
    QSlider fresh(Qt::Horizontal);
    fresh.setRange(0, 100);
    fresh.resize(200, 30);
    // The event claims a held left button, so only the absence of an earlier press on this slider
    // can make the filter refuse it. The filter is the one that has just handled the other slider.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 15), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!s.touch.eventFilter(&fresh, &move));
}

void tst_tz5_helpers::degenerateSlidersPassedOn_data()
{
    // The orientation travels as an int and is cast back in the test, which spares registering the
    // enum as a column type.
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    // A zero length leaves no scale from pixels to values, and an empty range none from values to
    // pixels; either way the formulas would divide by zero.
    QTest::newRow("zero width") << int(Qt::Horizontal) << QSize(0, 30) << 0 << 100;
    QTest::newRow("zero height") << int(Qt::Vertical) << QSize(30, 0) << 0 << 100;
    QTest::newRow("empty range horizontal") << int(Qt::Horizontal) << QSize(200, 30) << 5 << 5;
    QTest::newRow("empty range vertical") << int(Qt::Vertical) << QSize(30, 100) << -3 << -3;
}

void tst_tz5_helpers::degenerateSlidersPassedOn()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(int, min);
    QFETCH(int, max);
    QSlider slider(static_cast<Qt::Orientation>(orientation));
    slider.setRange(min, max);
    slider.setValue(max);
    slider.setMinimumSize(0, 0);
    slider.resize(size);
    // Makes sure the zero extent was really taken; a slider with a corrected size would not test
    // the case.
    QCOMPARE(slider.size(), size);
    TouchSlider touch;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // All three events of the gesture must be refused: a move or release taken after a refused
    // press would leave the slider with half a gesture.
    QVERIFY(!touch.eventFilter(&slider, &press));
    QVERIFY(!touch.eventFilter(&slider, &move));
    QVERIFY(!touch.eventFilter(&slider, &release));
    QCOMPARE(slider.value(), max);
}

void tst_tz5_helpers::otherObjectsAndEventsPassedOn()
{
    TouchSlider touch;
    QPushButton button;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!touch.eventFilter(&button, &press));
    QSlider slider(Qt::Horizontal);
    slider.resize(200, 30);
    // A double click arrives as its own event type, not as a press, and is left to the slider.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!touch.eventFilter(&slider, &twice));
    QEvent enter(QEvent::Enter);
    QVERIFY(!touch.eventFilter(&slider, &enter));
}

// --- Option toggle ------------------------------------------------------------------

void tst_tz5_helpers::optionCycle()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("OPT"));
    button->setObjectName(QStringLiteral("pbTest"));
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    auto* pages = new QStackedWidget;
    pages->setObjectName(QStringLiteral("swFunctions"));
    for (int i = 0; i < 15; ++i)
        pages->addWidget(new QWidget);
    // The stack lies one level below the window's direct children, so the control has to search
    // deeper than those to find it.
    innerLayout->addWidget(pages);
    layout->addWidget(button);
    layout->addWidget(inner);
    // isVisible() is true only when all ancestors are shown, so the window must be up before the
    // checks of the stack mean anything.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));

    OptControl control(&window);
    QVERIFY(!pages->isVisible());
    // -1 stands for "no page shown".
    QCOMPARE(control.currentPage(), -1);
    // The first click shows page 0, the fifth page 4. Only these five of the fifteen pages take
    // part in the cycle.
    for (int press = 0; press < 5; ++press) {
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(pages->isVisible());
        QCOMPARE(pages->currentIndex(), press);
    }
    // A page change from outside must not disturb the cycle: the sixth click still hides the
    // stack, and the seventh starts again at page 0 rather than at 9 or 10.
    pages->setCurrentIndex(9);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!pages->isVisible());
    QCOMPARE(control.currentPage(), -1);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(pages->isVisible());
    QCOMPARE(pages->currentIndex(), 0);
}

void tst_tz5_helpers::optionWithoutChildren()
{
    QWidget window;
    auto* pages = new QStackedWidget(&window);
    pages->setObjectName(QStringLiteral("swFunctions"));
    pages->addWidget(new QWidget);
    OptControl control(&window);
    // The window is never shown, so isVisible() would be false in any case. isHidden() tells that
    // the stack itself was hidden, even though there is no button.
    QVERIFY(pages->isHidden());
    // A null window is allowed: the control then has nothing to switch, and the call leaves the
    // page at -1.
    OptControl none(nullptr);
    none.switchOpt();
    QCOMPARE(none.currentPage(), -1);
}

// --- Notice dialog ------------------------------------------------------------------

void tst_tz5_helpers::dialogLook()
{
    QWidget owner;
    owner.resize(800, 400);
    MessageDialogTZ5 dialog(&owner);
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.windowFlags().testFlag(Qt::SplashScreen));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("MessageDialogLabel"));
    QVERIFY(label);
    QCOMPARE(label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    dialog.showMessage(QStringLiteral("This function will soon be available."));
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, 60000));
    QCOMPARE(label->text(), QString("This function will soon be available."));
    QCOMPARE(dialog.message(), label->text());
    // Style sheet fonts are applied when a widget is polished, so this has to come before the font
    // is read.
    label->ensurePolished();
    QCOMPARE(label->font().pixelSize(), 26);
    // QFontInfo gives the family really used after matching, not the one asked for, so a silent
    // substitute font fails here.
    QCOMPARE(QFontInfo(label->font()).family(), QString("Roboto"));

    const QImage picture = dialog.grab().toImage();
    // The label's rectangle serves directly as picture coordinates, which holds while the label is
    // a direct child of the dialog and one picture pixel is one widget pixel.
    const QRect text = label->geometry();
    int white = 0;
    // Both limits start outside the picture, so the first white pixel found sets them both.
    int top = picture.height();
    int bottom = -1;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        for (int x = text.left(); x <= text.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The high limit counts only nearly pure white and leaves out the blended grey edges
            // of the letters.
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) {
                ++white;
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // A blank label or text in another colour stays below this count.
    QVERIFY2(white > 100, qPrintable(QString::number(white)));
    // Capitals and descenders of a 26 px face span about 20 to 26 rows.
    QVERIFY2(bottom - top + 1 >= 17 && bottom - top + 1 <= 27, qPrintable(QString::number(bottom - top + 1)));
    // Outside the text the box is dark, its grey border at the edge.
    const QColor corner = picture.pixelColor(picture.width() / 2, 5);
    // The sample was taken five rows below the top edge at half the width, clear of both the
    // border and the centred text.
    QVERIFY(corner.red() < 30 && corner.green() < 30 && corner.blue() < 30);
    const QColor border = picture.pixelColor(0, picture.height() / 2);
    QVERIFY2(border.red() > 70 && border.red() < 110, qPrintable(border.name()));
}

void tst_tz5_helpers::secondNoticeRestartsTimeout()
{
    MessageDialogTZ5 dialog;
    QCOMPARE(dialog.timeout(), 2000);
    QElapsedTimer clock;
    HideClock hidden(clock);
    dialog.installEventFilter(&hidden);
    // The dialog's timer is found by type alone, so a second QTimer child could be picked instead.
    auto* timer = dialog.findChild<QTimer*>();
    QVERIFY(timer);
    clock.start();
    dialog.showMessage(QStringLiteral("first"));
    QTest::qWait(1000);
    const qint64 second = clock.elapsed();
    dialog.showMessage(QStringLiteral("second"));
    Reference reference(clock, 2000);
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 2000);
    // A timer that was not restarted would have only about 1000 ms left here.
    QVERIFY(timer->remainingTime() > 1900);
    QCOMPARE(dialog.findChild<QLabel*>()->text(), QString("second"));
    // Past the first notice's end it still shows.
    QTest::qWait(1300);
    QVERIFY(dialog.isVisible());
    // Either of the two may fire first, so both are awaited. The 60000 ms are a limit for slow
    // machines, not a waiting time.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible() && reference.firedAt >= 0, 60000);
    // With the second notice at 1000, the hide at 3010 and the reference at 3005, `after` is 2010
    // and `offset` 5. Had the first timeout stayed in force, `after` would be about 1000 and fail.
    const qint64 after = hidden.hiddenAt - second;
    const qint64 offset = hidden.hiddenAt - reference.firedAt;
    qInfo("hidden %lld ms after the second notice, %lld ms from a 2000 ms timer", after, offset);
    QVERIFY2(after >= 1900, qPrintable(QString::number(after)));
    QVERIFY2(offset >= -100 && offset <= 100, qPrintable(QString::number(offset)));
}

void tst_tz5_helpers::shorterTimeout()
{
    MessageDialogTZ5 dialog;
    dialog.setTimeout(500);
    QCOMPARE(dialog.timeout(), 500);
    QElapsedTimer clock;
    HideClock hidden(clock);
    dialog.installEventFilter(&hidden);
    clock.start();
    dialog.showMessage(QStringLiteral("short"));
    Reference reference(clock, 500);
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible() && reference.firedAt >= 0, 60000);
    const qint64 offset = hidden.hiddenAt - reference.firedAt;
    qInfo("hidden after %lld ms, %lld ms from a 500 ms timer", hidden.hiddenAt, offset);
    // The lower limit is the 500 ms less the tolerance of 60.
    QVERIFY2(hidden.hiddenAt >= 440, qPrintable(QString::number(hidden.hiddenAt)));
    QVERIFY2(offset >= -60 && offset <= 60, qPrintable(QString::number(offset)));
    // A change while a notice shows leaves that notice its time.
    dialog.showMessage(QStringLiteral("again"));
    dialog.setTimeout(5000);
    // The new time counts from the next notice on; the running timer keeps its 500 ms.
    QCOMPARE(dialog.findChild<QTimer*>()->interval(), 500);
    // Negative times are raised to 0.
    dialog.setTimeout(-5);
    QCOMPARE(dialog.timeout(), 0);
}

void tst_tz5_helpers::emptyNotice()
{
    MessageDialogTZ5 dialog;
    dialog.setTimeout(300);
    // An empty text is shown like any other and is not a way to hide the dialog or skip the
    // notice.
    dialog.showMessage(QString());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.findChild<QLabel*>()->text(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 60000);
}

// --- Transmit-equalizer relay -------------------------------------------------------

void tst_tz5_helpers::relayEnable_data()
{
    QTest::addColumn<QList<int>>("transceivers");
    QTest::addColumn<QList<bool>>("states");
    QTest::addColumn<QList<bool>>("emitted");
    // The relay starts out as disabled, so a first false is no change and emits nothing.
    QTest::newRow("first false") << QList<int>{0} << QList<bool>{false} << QList<bool>{};
    QTest::newRow("first true") << QList<int>{0} << QList<bool>{true} << QList<bool>{true};
    // The state is shared, not kept for each transceiver: 0 switches it on, the true from 1
    // changes nothing, and the false from 1 is emitted.
    QTest::newRow("one state across transceivers")
        << QList<int>{0, 1, 1} << QList<bool>{true, true, false} << QList<bool>{true, false};
    QTest::newRow("repeated") << QList<int>{2, 2, 2, 2} << QList<bool>{true, true, false, false}
                              << QList<bool>{true, false};
}

void tst_tz5_helpers::relayEnable()
{
    QFETCH(QList<int>, transceivers);
    QFETCH(QList<bool>, states);
    QFETCH(QList<bool>, emitted);
    EqSync relay;
    QSignalSpy spy(&relay, &EqSync::txEqEnable);
    for (int i = 0; i < states.size(); ++i)
        relay.setTxEqEnable(transceivers.at(i), states.at(i));
    QCOMPARE(spy.count(), emitted.size());
    for (int i = 0; i < emitted.size(); ++i)
        QCOMPARE(spy.at(i).at(1).toBool(), emitted.at(i));
    // Only the row with several transceivers has these states. Its second signal must carry 1, the
    // transceiver that made the change.
    if (states == QList<bool>{true, true, false})
        QCOMPARE(spy.at(1).at(0).toInt(), 1);
}

void tst_tz5_helpers::relayValues()
{
    EqSync relay;
    QList<int> received;
    int calls = 0;
    connect(&relay, &EqSync::txEqValues, this, [&](int trx, QList<int> values) {
        // A failing QCOMPARE leaves only the lambda, so the call is then not counted and the
        // checks of `calls` fail too.
        QCOMPARE(trx, 3);
        received = values;
        ++calls;
    });
    QList<int> values{1, -2, 3};
    relay.setTxEqValue(3, values);
    // Unlike the enable state, values are passed on every time, even when they equal the last
    // ones.
    relay.setTxEqValue(3, values);
    QCOMPARE(calls, 2);
    QCOMPARE(received, values);
    QList<int> empty;
    // An empty list is relayed as well and is not taken for "no change".
    relay.setTxEqValue(3, empty);
    QCOMPARE(calls, 3);
    QVERIFY(received.isEmpty());
    // Listeners join by the string signatures.
    QSignalSpy byName(&relay, SIGNAL(txEqValues(int, QList<int>)));
    QSignalSpy enableByName(&relay, SIGNAL(txEqEnable(int, bool)));
    QVERIFY(byName.isValid() && enableByName.isValid());
}

void tst_tz5_helpers::relaySingleInstance()
{
    EqSync* first = EqSync::instance();
    QVERIFY(first);
    QCOMPARE(EqSync::instance(), first);
    // No parent owns the instance, so the test may delete it without a second deletion later.
    QVERIFY(!first->parent());
    delete first;
    // After the deletion instance() has to build a new object. A kept old pointer would pass the
    // null check and then be deleted twice.
    EqSync* again = EqSync::instance();
    QVERIFY(again);
    delete again;
}

// Creates the application object the widgets need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is declared in a source file, not a header.
QTEST_MAIN(tst_tz5_helpers)
#include "tst_tz5_helpers.moc"
