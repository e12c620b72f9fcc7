// The VFO read-out with its quick memory, the band-scope digits, the keypad
// and the frequency texts.

#include "NumPad.h"
#include "Panorama.h"
#include "Scale.h"
#include "Tarvos2.h"
#include "TarvConverter.h"
#include "tarvScaleTable.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWidgetAction>
#include <QtTest>

#include <limits>

namespace {
// Sends one synthetic wheel event to the centre of w. The angle delta is in eighths of a degree,
// so 120 is one ordinary notch. sendEvent delivers it before returning, so callers can check the
// result on the next line.
void wheel(QWidget* w, int delta)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(pos, w->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// "f:<hz>" for changedFreq, "f2:<hz>" for changedFreq2, in emission order.
template <class T>
QStringList record(T* source, QStringList* log)
{
    // Both lambdas append to the same list, and that is what preserves the order between the two
    // signals. The list is held by pointer, so it has to exist for as long as the source may emit.
    // The returned copy is taken right after connecting, so callers read the log itself.
    QObject::connect(source, &T::changedFreq, [log](double hz) { *log << QStringLiteral("f:%1").arg(hz, 0, 'f', 1); });
    QObject::connect(source, &T::changedFreq2,
                     [log](double hz) { *log << QStringLiteral("f2:%1").arg(hz, 0, 'f', 1); });
    return *log;
}

// The widget drawn over black, as on the dark styles.
QImage onBlack(QWidget* w)
{
    // A new QImage holds undefined pixels, so the fill has to come before render. Only
    // DrawChildren is passed, which leaves out the window background, and the black stays visible
    // between the strokes.
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Takes the brightest pixel (0 to 255) and not an average, because the strokes of a digit cover
// only part of its widget and the black around them would pull an average down.
int peakGrey(QWidget* w)
{
    const QImage image = onBlack(w);
    int peak = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            peak = qMax(peak, qGray(image.pixel(x, y)));
    return peak;
}
} // namespace

// Qt Test runs initTestCase first, then each remaining slot. A slot with a "_data" partner runs
// once for each row of that partner. The tests build their own widgets, so apart from the locale
// and fonts set at the start they do not depend on each other.
class TestInstrumentReadouts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void digitFont();
    void scaleEdits_data();
    void scaleEdits();
    void scaleTopDigit();
    void scaleSizes_data();
    void scaleSizes();
    void scaleDimmedDigits();
    void quickMemoryRecords();
    void quickMemoryTimer();
    void quickMemoryRecall();
    void quickMemoryPrevNext();
    void scaleTable_data();
    void scaleTable();
    void scaleTableLimits();
    void numPadUnits();
    void numPadRefusals();
    void numPadSingleSet();
    void numPadTypedInPopup();
    void numPadSizes_data();
    void numPadSizes();
    void freqText_data();
    void freqText();
};

void TestInstrumentReadouts::initTestCase()
{
    // Fixes the group separator to a comma and the decimal sign to a point, whatever the machine
    // is set to. The quick memory tests compare whole texts such as "14,091,000.0 Hz".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Tarvos2::initFonts();
}

void TestInstrumentReadouts::digitFont()
{
    // The family the read-outs ask for resolves to the registered segment face.
    QFont font;
    font.setFamily(QStringLiteral("DS-Digital"));
    // QFont::family() would just repeat the name that was asked for. QFontInfo reports the face
    // actually matched, which reveals whether the substitution took place.
    const QString real = QFontInfo(font).family();
    QVERIFY2(real.contains(QLatin1String("DSEG7"), Qt::CaseInsensitive), qPrintable(real));
}

void TestInstrumentReadouts::scaleEdits_data()
{
    // The column types must match the streamed values exactly, hence the explicit qint64 around
    // the literals. "digit" is a power of ten in Hz: 0 is the 1 Hz place and 7 the 10 MHz place.
    // The setFreq rows use "arg" and ignore "digit"; the mouse and wheel rows do the opposite.
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("digit");
    QTest::addColumn<double>("arg");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<QStringList>("signals_");

    const qint64 top = 800000000;
    // setFreq drops the fraction, 2500.7 to 2500, and reports through changedFreq2 alone. Edits
    // made with the mouse or wheel emit changedFreq first and then changedFreq2.
    QTest::newRow("setFreq truncates") << qint64(0) << qint64(0) << top << false << "setFreq" << 0 << 2500.7
                                       << qint64(2500) << QStringList{"f2:2500.0"};
    QTest::newRow("setFreq below minimum") << qint64(0) << qint64(1000) << top << false << "setFreq" << 0 << 10.0
                                           << qint64(1000) << QStringList{"f2:1000.0"};
    // With the minimum (2000) above the maximum (1000) the minimum wins, so 5000 ends at 2000.
    QTest::newRow("setFreq crossed limits") << qint64(0) << qint64(2000) << qint64(1000) << false << "setFreq" << 0
                                            << 5000.0 << qint64(2000) << QStringList{"f2:2000.0"};
    // A value that is no number leaves the number; one beyond any range is
    // the nearest limit (no integer holds it).
    QTest::newRow("setFreq nan") << qint64(7074000) << qint64(0) << top << false << "setFreq" << 0
                                 << std::numeric_limits<double>::quiet_NaN() << qint64(7074000) << QStringList{};
    QTest::newRow("setFreq inf") << qint64(0) << qint64(0) << top << false << "setFreq" << 0
                                 << std::numeric_limits<double>::infinity() << top
                                 << QStringList{"f2:800000000.0"};
    QTest::newRow("setFreq -inf") << qint64(5000) << qint64(1000) << top << false << "setFreq" << 0
                                  << -std::numeric_limits<double>::infinity() << qint64(1000)
                                  << QStringList{"f2:1000.0"};
    QTest::newRow("setFreq 1e300") << qint64(0) << qint64(0) << top << false << "setFreq" << 0 << 1e300 << top
                                   << QStringList{"f2:800000000.0"};
    // 25,000,000 + 10,000,000 is 35,000,000, above the maximum of 30,000,000. The step is refused
    // as a whole: the number is not moved to the limit and no signal is sent.
    QTest::newRow("10 MHz up beyond maximum") << qint64(25000000) << qint64(0) << qint64(30000000) << false
                                              << "wheelUp" << 7 << 0.0 << qint64(25000000) << QStringList{};
    QTest::newRow("10 MHz up") << qint64(19000000) << qint64(0) << qint64(30000000) << false << "wheelUp" << 7 << 0.0
                               << qint64(29000000) << QStringList{"f:29000000.0", "f2:29000000.0"};
    QTest::newRow("1 Hz down borrows") << qint64(14100000) << qint64(0) << top << false << "wheelDown" << 0 << 0.0
                                       << qint64(14099999) << QStringList{"f:14099999.0", "f2:14099999.0"};
    // Only a positive delta counts as up, so a delta of zero takes the down branch: 7,000,000 -
    // 1,000 = 6,999,000.
    QTest::newRow("zero delta steps down") << qint64(7000000) << qint64(0) << top << false << "wheelZero" << 3 << 0.0
                                           << qint64(6999000) << QStringList{"f:6999000.0", "f2:6999000.0"};
    // A click adds to the whole number and not to the single digit: 14,099,000 + 10,000 =
    // 14,109,000, where the 9 in the 10 kHz place becomes 0 and carries into the 100 kHz place.
    QTest::newRow("left click carries") << qint64(14099000) << qint64(0) << top << false << "left" << 4 << 0.0
                                        << qint64(14109000) << QStringList{"f:14109000.0", "f2:14109000.0"};
    QTest::newRow("right click") << qint64(7000000) << qint64(0) << top << false << "right" << 6 << 0.0
                                 << qint64(6000000) << QStringList{"f:6000000.0", "f2:6000000.0"};
    // A middle click clears the places below the clicked one, 7,123,456 to 7,123,000. The minimum
    // of 7,200,000 is not applied to this edit, and both signals carry the value below it.
    QTest::newRow("middle click below minimum") << qint64(7123456) << qint64(7200000) << top << false << "middle" << 3
                                                << 0.0 << qint64(7123000)
                                                << QStringList{"f:7123000.0", "f2:7123000.0"};
    QTest::newRow("locked left click") << qint64(7000000) << qint64(0) << top << true << "left" << 3 << 0.0
                                       << qint64(7000000) << QStringList{};
    QTest::newRow("locked wheel") << qint64(7000000) << qint64(0) << top << true << "wheelUp" << 3 << 0.0
                                  << qint64(7000000) << QStringList{};
}

void TestInstrumentReadouts::scaleEdits()
{
    QFETCH(qint64, start);
    QFETCH(qint64, minimum);
    QFETCH(qint64, maximum);
    QFETCH(bool, locked);
    QFETCH(QString, action);
    QFETCH(int, digit);
    QFETCH(double, arg);
    QFETCH(qint64, shown);
    QFETCH(QStringList, signals_);

    Scale scale(false);
    scale.show();
    // The number goes in before the limits, which lets a row start outside them, as the middle
    // click row does with 7,123,456 under a minimum of 7,200,000.
    scale.setNumber(start);
    scale.setFreqMin(double(minimum));
    scale.setFreqMax(double(maximum));
    scale.setLock(locked);
    QStringList log;
    // Connected only after the set-up calls, so whatever those emit stays out of the log and the
    // comparison sees the one action under test.
    record(&scale, &log);
    ScaleItem* item = scale.digits().at(digit);
    if (action == QLatin1String("setFreq"))
        scale.setFreq(arg);
    else if (action == QLatin1String("wheelUp"))
        wheel(item, 120);
    else if (action == QLatin1String("wheelDown"))
        wheel(item, -120);
    else if (action == QLatin1String("wheelZero"))
        wheel(item, 0);
    else if (action == QLatin1String("left"))
        QTest::mouseClick(item, Qt::LeftButton);
    else if (action == QLatin1String("right"))
        QTest::mouseClick(item, Qt::RightButton);
    else if (action == QLatin1String("middle"))
        QTest::mouseClick(item, Qt::MiddleButton);
    // The shown number and the stored frequency are read separately, since an edit has to keep the
    // two in step.
    QCOMPARE(scale.getNumber(), shown);
    QCOMPARE(qint64(scale.getFreq()), shown);
    QCOMPARE(log, signals_);
    // Leading zeros are dimmed, everything from the first non-zero digit lit.
    bool lit = false;
    // Goes from the 100 MHz place down to 1 Hz, and once lit is true it stays true. For 2500 the
    // places 8 to 4 are dimmed and 3 to 0 lit, including the two zeros at the end.
    for (int k = 8; k >= 0; --k) {
        lit = lit || scale.digits().at(k)->Number() != 0;
        QCOMPARE(scale.digits().at(k)->isUsed(), lit);
    }
}

void TestInstrumentReadouts::scaleTopDigit()
{
    Scale scale(false);
    // The top place shows the whole quotient and not one decimal digit: 1,000,000,000 /
    // 100,000,000 gives 10. Nothing is lost, so getNumber returns the full value.
    scale.setNumber(1000000000);
    QCOMPARE(scale.digits().at(8)->Number(), 10);
    QCOMPARE(scale.getNumber(), qint64(1000000000));
    // For zero there is no first non-zero digit, so even the 1 Hz place counts as unused.
    scale.setNumber(0);
    for (ScaleItem* item : scale.digits())
        QVERIFY(!item->isUsed());
}

void TestInstrumentReadouts::scaleSizes_data()
{
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("small");
    // The small size is about two thirds of the large one. Both expected values are whole pixels,
    // so a change in how the ratio is rounded shows up here.
    QTest::newRow("52") << 52 << 34;
    QTest::newRow("80") << 80 << 53;
}

void TestInstrumentReadouts::scaleSizes()
{
    QFETCH(int, px);
    QFETCH(int, small);
    Scale scale(false);
    scale.setFontSize(px);
    // The three places below 1 kHz (k = 0, 1, 2) use the small font and the six above it the large
    // one. The points between the groups take the small size too.
    for (int k = 0; k < 9; ++k)
        QCOMPARE(scale.digits().at(k)->fontSize(), k < 3 ? small : px);
    for (ScaleItem* point : scale.points())
        QCOMPARE(point->fontSize(), small);
    // The digit widths follow their own font.
    QVERIFY(scale.digits().at(5)->width() > scale.digits().at(1)->width());
}

void TestInstrumentReadouts::scaleDimmedDigits()
{
    Scale scale(false);
    scale.setFontSize(52);
    scale.resize(400, 80);
    scale.show();
    // 2500 makes place 6 a leading zero and place 3 the lit "2". The limits of 70 and 170 leave a
    // wide gap, so small differences in font rendering do not decide the result.
    scale.setFreq(2500);
    // Waits until the window is really on screen, so the digits are measured after the window has
    // been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&scale));
    const int dimmed = peakGrey(scale.digits().at(6));
    const int lit = peakGrey(scale.digits().at(3));
    QVERIFY2(dimmed <= 70, qPrintable(QString::number(dimmed)));
    QVERIFY2(lit >= 170, qPrintable(QString::number(lit)));
    onBlack(&scale).save(QStringLiteral("scale_vfo.png"));
}

void TestInstrumentReadouts::quickMemoryRecords()
{
    Panorama panorama;
    panorama.setSampleRate(192000);
    Scale scale(false);
    scale.setPanorama(&panorama);
    // One more place than the memory holds. The steps differ for frequency (1 kHz) and centre (10
    // kHz), so the checks below can tell which value came from the scale and which from the
    // panorama.
    for (int i = 0; i < 18; ++i) {
        scale.setFreq(14074000 + i * 1000);
        panorama.setCenterFreq(14000000 + i * 10000, false);
        scale.addFreqToMenu();
    }
    // The actions, the stored places and the menu entries are parallel lists: the same index means
    // the same place, and dropping the oldest must shorten all three.
    QCOMPARE(scale.quickActions().size(), 17);
    QCOMPARE(scale.memory().size(), 17);
    QCOMPARE(scale.quickMenu()->actions().size(), 17);
    // The newest place is at the front. The last round has i = 17: 14,074,000 + 17,000 =
    // 14,091,000 for the text and 14,000,000 + 170,000 = 14,170,000 for the centre.
    QCOMPARE(scale.quickMenu()->actions().first()->text(), QStringLiteral("14,091,000.0 Hz"));
    QVERIFY(scale.quickActions().first()->isChecked());
    QCOMPARE(scale.memory().first().center, 14170000.0);
    // The oldest place (index 0) has gone, the second one is the last entry.
    QCOMPARE(scale.memory().last().center, 14010000.0);
    QCOMPARE(scale.quickMenu()->actions().last()->text(), QStringLiteral("14,075,000.0 Hz"));

    // Resting again at the newest place adds nothing.
    scale.addFreqToMenu();
    QCOMPARE(scale.memory().size(), 17);
}

void TestInstrumentReadouts::quickMemoryTimer()
{
    Panorama panorama;
    Scale scale(false);
    scale.setPanorama(&panorama);
    panorama.setCenterFreq(7100000, false);
    scale.setFreq(7074000);
    // Nothing calls addFreqToMenu here, so the place must be recorded by the scale itself after a
    // delay. The macro keeps the event loop running while it waits, without which no timer would
    // fire; 20 seconds is just the upper bound.
    QTRY_COMPARE_WITH_TIMEOUT(scale.memory().size(), 1, 20000);
    QCOMPARE(scale.quickActions().first()->text(), QStringLiteral("7,074,000.0 Hz"));

    // With no panorama set there is no centre to remember, so even a direct call to addFreqToMenu
    // leaves the menu empty.
    Scale alone(false);
    alone.setFreq(7074000);
    alone.addFreqToMenu();
    QVERIFY(alone.quickMenu()->actions().isEmpty());
}

void TestInstrumentReadouts::quickMemoryRecall()
{
    Panorama panorama;
    panorama.setSampleRate(192000);
    Scale scale(false);
    scale.setPanorama(&panorama);
    panorama.setCenterFreq(14100000, false);
    panorama.setFilterAFreq(-26000, false);
    // The filter offset may settle only once events have run. It has to be in place before
    // addFreqToMenu, which records it together with the centre and the sample rate.
    QTRY_COMPARE(panorama.filterAFreq(), -26000.0);
    scale.setFreq(14074000);
    scale.addFreqToMenu();
    panorama.setCenterFreq(7100000, false);
    panorama.setFilterAFreq(0, false);
    QTRY_COMPARE(panorama.filterAFreq(), 0.0);
    scale.addFreqToMenu();
    QCOMPARE(scale.memory().size(), 2);

    panorama.setSampleRate(96000);
    // Index 1 is the older place, recorded at 192000 with centre 14,100,000 and offset -26,000. At
    // another rate the recall tunes the centre to the received frequency, 14,100,000 - 26,000 =
    // 14,074,000, and sets the offset to zero.
    scale.quickActions().at(1)->trigger();
    QCOMPARE(panorama.centerFreq(), 14074000.0);
    QTRY_COMPARE(panorama.filterAFreq(), 0.0);

    // At the recorded rate the place comes back as it was.
    panorama.setSampleRate(192000);
    // The same index is used again, so a recall must not reorder the list or replace the recorded
    // values.
    scale.quickActions().at(1)->trigger();
    QCOMPARE(panorama.centerFreq(), 14100000.0);
    QTRY_COMPARE(panorama.filterAFreq(), -26000.0);
}

void TestInstrumentReadouts::quickMemoryPrevNext()
{
    Panorama panorama;
    panorama.setSampleRate(192000);
    Scale scale(false);
    scale.setPanorama(&panorama);
    // setFreq is never called, so the three places differ in their centre alone, and that is
    // enough to make each a new entry. Newest first, the order is 7,200,000, 7,100,000, 7,000,000.
    for (int i = 0; i < 3; ++i) {
        panorama.setCenterFreq(7000000 + i * 100000, false);
        scale.addFreqToMenu();
    }
    // Gives the index of the first checked action, or -1 if none is. A larger index is an older
    // place, so "previous" raises it and "next" lowers it.
    auto checked = [&scale]() {
        for (int i = 0; i < scale.quickActions().size(); ++i)
            if (scale.quickActions().at(i)->isChecked())
                return i;
        return -1;
    };
    // The buttons are found by object name, so renaming them in the scale makes these pointers
    // null and the check below fails before any click.
    QPushButton* prev = scale.findChild<QPushButton*>(QStringLiteral("ButtonQuickMemPrev"));
    QPushButton* next = scale.findChild<QPushButton*>(QStringLiteral("ButtonQuickMemNext"));
    QVERIFY(prev && next && scale.findChild<QPushButton*>(QStringLiteral("ButtonQuickMemSw")));
    QCOMPARE(checked(), 0);
    next->click(); // newest checked: nothing
    QCOMPARE(checked(), 0);
    QCOMPARE(panorama.centerFreq(), 7200000.0);
    prev->click();
    QCOMPARE(checked(), 1);
    QCOMPARE(panorama.centerFreq(), 7100000.0);
    prev->click();
    QCOMPARE(checked(), 2);
    QCOMPARE(panorama.centerFreq(), 7000000.0);
    // Moves the panorama off the stored place, so that a refused click can be told from a repeated
    // recall: recalling index 2 again would bring the centre back to 7,000,000.
    panorama.setCenterFreq(7050000, false);
    prev->click(); // oldest checked: nothing
    QCOMPARE(checked(), 2);
    QCOMPARE(panorama.centerFreq(), 7050000.0);
    next->click();
    QCOMPARE(checked(), 1);
    QCOMPARE(panorama.centerFreq(), 7100000.0);
    // The checked place is where the panorama rests: nothing new.
    scale.addFreqToMenu();
    // The newest entry is at 7,200,000 while the panorama rests at 7,100,000, so a comparison with
    // the newest place alone would have added a fourth.
    QCOMPARE(scale.memory().size(), 3);
}

void TestInstrumentReadouts::scaleTable_data()
{
    // "start" and "arg" are in Hz, but "shown" counts tenths of a Hz. The digit index is therefore
    // a power of ten in tenths: 4 is the 1 kHz place and 7 the 1 MHz place.
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("digit");
    QTest::addColumn<double>("arg");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<QStringList>("signals_");

    // 14,074,123.45 Hz is 140,741,234.5 tenths. The half is cut off and not rounded up, which
    // leaves 14,074,123.4 Hz.
    QTest::newRow("setFreq tenths") << 0.0 << "setFreq" << 0 << 14074123.45 << qint64(140741234)
                                    << QStringList{"f2:14074123.4"};
    QTest::newRow("setFreq above maximum") << 0.0 << "setFreq" << 0 << 200000000.0 << qint64(1600000000)
                                           << QStringList{"f2:160000000.0"};
    QTest::newRow("setFreq negative") << 100.0 << "setFreq" << 0 << -5.0 << qint64(0) << QStringList{"f2:0.0"};
    // 159.5 MHz + 1 MHz would pass the maximum of 160 MHz, so the number stays. Unlike Scale, this
    // table still emits both signals, carrying the unchanged value.
    QTest::newRow("refused step still reports")
        << 159500000.0 << "wheelUp" << 7 << 0.0 << qint64(1595000000)
        << QStringList{"f:159500000.0", "f2:159500000.0"};
    QTest::newRow("step up") << 14074000.0 << "wheelUp" << 7 << 0.0 << qint64(150740000)
                             << QStringList{"f:15074000.0", "f2:15074000.0"};
    // 14,070,000 - 1,000 = 14,069,000: the 0 in the 1 kHz place becomes 9 and borrows from the 10
    // kHz place.
    QTest::newRow("right click wraps through zero")
        << 14070000.0 << "right" << 4 << 0.0 << qint64(140690000) << QStringList{"f:14069000.0", "f2:14069000.0"};
    QTest::newRow("middle click on 1 kHz") << 14074123.4 << "middle" << 4 << 0.0 << qint64(140740000)
                                           << QStringList{"f:14074000.0", "f2:14074000.0"};
}

void TestInstrumentReadouts::scaleTable()
{
    QFETCH(double, start);
    QFETCH(QString, action);
    QFETCH(int, digit);
    QFETCH(double, arg);
    QFETCH(qint64, shown);
    QFETCH(QStringList, signals_);

    tarvScaleTable table(false, false);
    table.setFreqMin(0);
    table.setFreqMax(160000000.0);
    // The limits are set first because setFreq clamps to them. The start value goes in before the
    // log is connected, so it leaves no entry there.
    table.setFreq(start);
    table.show();
    QStringList log;
    record(&table, &log);
    ScaleFreqItem* item = table.digit(digit);
    if (action == QLatin1String("setFreq"))
        table.setFreq(arg);
    else if (action == QLatin1String("wheelUp"))
        wheel(item, 120);
    else if (action == QLatin1String("right"))
        QTest::mouseClick(item, Qt::RightButton);
    else if (action == QLatin1String("middle"))
        QTest::mouseClick(item, Qt::MiddleButton);
    QCOMPARE(table.getNumber(), shown);
    // Rounded, not cast: a value such as 14,074,123.4 has no exact double, and ten times it could
    // land just below the whole number and lose a tenth when truncated.
    QCOMPARE(qint64(std::llround(table.getFreq() * 10)), shown);
    QCOMPARE(log, signals_);
}

void TestInstrumentReadouts::scaleTableLimits()
{
    tarvScaleTable table(false, false);
    table.setFreqMin(1000.0);
    table.setFreqMax(1e11);
    // 5,000,000,000 Hz is 50,000,000,000 tenths. Place 10 stands for 1 GHz, so it shows 5.
    table.setFreq(5e9);
    QCOMPARE(table.getNumber(), qint64(50000000000));
    QCOMPARE(table.digit(10)->number(), 5);
    table.setFreq(2e10); // beyond 99999999999 in 0.1 Hz
    // The maximum was set to 1e11 Hz, yet the number stops at eleven nines: the table has its own
    // ceiling on top of the limit given by the caller.
    QCOMPARE(table.getNumber(), qint64(99999999999));
    table.setFreq(10.0); // the minimum stayed
    QCOMPARE(table.getFreq(), 1000.0);
    // 1 GHz and more shows the whole quotient in the top place.
    table.setNumber(150000000000);
    // 150,000,000,000 tenths divided by 10,000,000,000 gives 15, two digits in one place.
    QCOMPARE(table.digit(10)->number(), 15);
    QCOMPARE(table.getFreq(), 1000.0); // showing does not store

    table.setFreqMin(0);
    table.setFreqMax(160000000.0);
    // 20 MHz is 200,000,000 tenths, so place 8 holds the "2". Place 7 is a zero after it and must
    // be lit, while place 9 is a leading zero and must not.
    table.setFreq(20000000.0);
    table.resize(420, 70);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    onBlack(&table).save(QStringLiteral("scale_bandscope.png"));
    // Lit digits carry the gradient, the leading zeros stay dim.
    int litPeak = 0;
    const QImage lit = onBlack(table.digit(7));
    for (int y = 0; y < lit.height(); ++y)
        for (int x = 0; x < lit.width(); ++x)
            litPeak = qMax(litPeak, qGray(lit.pixel(x, y)));
    QVERIFY(litPeak >= 150);
    QVERIFY(!table.digit(9)->isUsed());
}

void TestInstrumentReadouts::numPadUnits()
{
    NumPad pad;
    pad.show();
    QLineEdit* edit = pad.findChild<QLineEdit*>(QStringLiteral("NumPudLineEdit"));
    QVERIFY(edit);
    QCOMPARE(pad.objectName(), QStringLiteral("WidgetNumPud"));
    // The keys are addressed by index throughout these tests: 0 to 9 are the digits, 10 the point,
    // 11 clears, 12 to 14 are Hz, KHz and MHz, 15 and 16 the two VFO keys, and 17 the single set
    // key.
    QPushButton* vfoA = pad.keys().at(15);
    QPushButton* vfoB = pad.keys().at(16);
    QVERIFY(!vfoA->isEnabled() && !vfoB->isEnabled());
    QVERIFY(pad.keys().at(17)->isHidden());
    QSignalSpy a(&pad, &NumPad::changeVFOA);
    // 14.074 typed on the keys, then "MHz".
    for (int key : {1, 4, 10, 0, 7, 4})
        QTest::mouseClick(pad.keys().at(key), Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("14.074"));
    QTest::mouseClick(pad.keys().at(14), Qt::LeftButton);
    // A unit key multiplies the text and writes the result back in Hz with one decimal: 14.074 x
    // 1,000,000 = 14074000.0. It sends nothing; that takes a VFO key.
    QCOMPARE(edit->text(), QStringLiteral("14074000.0"));
    QVERIFY(vfoA->isEnabled());
    QTest::mouseClick(vfoA, Qt::LeftButton);
    QCOMPARE(a.count(), 1);
    QCOMPARE(a.at(0).at(0).toDouble(), 14074000.0);
    // Sending also empties the text, and with an empty text the VFO key is disabled again, so a
    // second click cannot repeat the value.
    QVERIFY(edit->text().isEmpty());
    QVERIFY(!vfoA->isEnabled());

    // "KHz" from the keyboard, "Hz" on an empty text.
    QTest::keyClicks(edit, QStringLiteral("7.074"));
    QTest::mouseClick(pad.keys().at(13), Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("7074.0"));
    QTest::mouseClick(pad.keys().at(11), Qt::LeftButton);
    QVERIFY(edit->text().isEmpty());
    QTest::mouseClick(pad.keys().at(12), Qt::LeftButton);
    // An empty text counts as zero for the unit keys and is not refused.
    QCOMPARE(edit->text(), QStringLiteral("0.0"));
}

void TestInstrumentReadouts::numPadRefusals()
{
    NumPad pad;
    pad.show();
    QLineEdit* edit = pad.lineEdit();
    for (int key : {2, 0, 0})
        QTest::mouseClick(pad.keys().at(key), Qt::LeftButton);
    QTest::mouseClick(pad.keys().at(14), Qt::LeftButton); // 200 MHz is beyond 160 MHz
    // A unit key that would pass the maximum leaves the text as it was, so the user can correct
    // it.
    QCOMPARE(edit->text(), QStringLiteral("200"));
    QTest::mouseClick(pad.keys().at(10), Qt::LeftButton);
    QTest::mouseClick(pad.keys().at(5), Qt::LeftButton);
    QTest::mouseClick(pad.keys().at(10), Qt::LeftButton); // a second point
    QCOMPARE(edit->text(), QStringLiteral("200.5"));
    // "200.5" already has one decimal. Five of the six presses fill it up to six decimals, and the
    // last one changes nothing.
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(pad.keys().at(1), Qt::LeftButton); // the seventh decimal is refused
    QCOMPARE(edit->text(), QStringLiteral("200.511111"));
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("7074000"));
    QVERIFY(pad.keys().at(15)->isEnabled());
    pad.setMaximum(7000000);
    // Backspace and "1" turn 7074000 into 7074001, above the new maximum of 7,000,000. The edit
    // makes the pad judge its text against the new limit, which disables the key.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("1"));
    QVERIFY(!pad.keys().at(15)->isEnabled());
}

void TestInstrumentReadouts::numPadSingleSet()
{
    NumPad pad;
    pad.setVfoABMode(false);
    pad.setMinimum(0);
    pad.setMaximum(10000000000.0);
    pad.show();
    // The mode swaps the keys: without A/B the two VFO keys are hidden and the single set key
    // appears.
    QVERIFY(pad.keys().at(15)->isHidden() && !pad.keys().at(17)->isHidden());
    QSignalSpy set(&pad, &NumPad::changeVFO);
    // This is twice the maximum set above. In this mode the value is emitted as entered, neither
    // clamped nor refused.
    pad.lineEdit()->setText(QStringLiteral("20000000000"));
    QTest::mouseClick(pad.keys().at(17), Qt::LeftButton);
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.at(0).at(0).toDouble(), 20000000000.0);
    QTest::mouseClick(pad.keys().at(17), Qt::LeftButton); // empty text: nothing
    QCOMPARE(set.count(), 1);
}

// The keypad as the transceiver window shows it, in a button's pop-up menu:
// what the user types goes where the pop-up sends its keys.
void TestInstrumentReadouts::numPadTypedInPopup()
{
    QMenu menu;
    // No delete is needed: the widget action takes ownership of its default widget, and the action
    // itself is a child of the menu.
    auto* pad = new NumPad();
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(pad);
    menu.addAction(action);
    QSignalSpy entered(pad->lineEdit(), &QLineEdit::returnPressed);
    for (int round = 0; round < 2; ++round) {
        // popup() returns at once, where exec() would block until the menu closes and the keys
        // below could never be sent.
        menu.popup(QPoint(100, 100));
        QTRY_COMPARE(QApplication::activePopupWidget(), &menu);
        QTRY_COMPARE(menu.focusWidget(), static_cast<QWidget*>(pad->lineEdit()));
        // The keys go to the native window of the menu and not straight to the line edit, so the
        // test covers the routing as well. The handle is fetched after the menu is shown, since a
        // widget need not have one earlier.
        QWindow* window = menu.windowHandle();
        QVERIFY(window);
        for (Qt::Key key : {Qt::Key_7, Qt::Key_0, Qt::Key_3, Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_0})
            QTest::keyClick(window, key);
        QCOMPARE(pad->lineEdit()->text(), QStringLiteral("7030000"));
        QTest::keyClick(window, Qt::Key_Return);
        // The spy lives across both rounds, so the count must grow by exactly one each time. That
        // also proves Return reaches the field and is not taken by the menu.
        QCOMPARE(entered.count(), round + 1);
        // Opened again, the pop-up gives the keys to the field once more.
        pad->clear();
        menu.hide();
        // Waits until the pop-up is really gone; otherwise the next round could find the old one
        // still active and pass its first check too early.
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
}

void TestInstrumentReadouts::numPadSizes_data()
{
    QTest::addColumn<bool>("high");
    QTest::addColumn<QSize>("pad");
    QTest::addColumn<QSize>("zero");
    QTest::addColumn<QSize>("digit");
    QTest::addColumn<QSize>("vfo");
    QTest::addColumn<QSize>("set");
    QTest::addColumn<int>("edit");
    // In the normal size keys are 30 wide with a gap of 1: the zero key spans two columns (30 + 1
    // + 30 = 61) and the set key four rows (4 x 30 + 3 = 123). The high density set key is 184,
    // not 4 x 45 + 3 = 183, so those values cannot be derived by the same sum.
    QTest::newRow("normal") << false << QSize(183, 163) << QSize(61, 30) << QSize(30, 30) << QSize(40, 61)
                            << QSize(40, 123) << 25;
    QTest::newRow("high density") << true << QSize(263, 254) << QSize(91, 45) << QSize(45, 45) << QSize(60, 91)
                                  << QSize(60, 184) << 37;
}

void TestInstrumentReadouts::numPadSizes()
{
    QFETCH(bool, high);
    QFETCH(QSize, pad);
    QFETCH(QSize, zero);
    QFETCH(QSize, digit);
    QFETCH(QSize, vfo);
    QFETCH(QSize, set);
    QFETCH(int, edit);
    NumPad keypad;
    // Selects the opposite density first, so the second call is a real change and must replace
    // every size left by the first.
    keypad.on4K(!high);
    keypad.on4K(high);
    keypad.reinitSize();
    // Minimum and maximum are equal, which gives the pad a fixed size that no layout can stretch.
    QCOMPARE(keypad.minimumSize(), pad);
    QCOMPARE(keypad.maximumSize(), pad);
    QCOMPARE(keypad.keys().at(0)->minimumSize(), zero);
    QCOMPARE(keypad.keys().at(14)->minimumSize(), digit);
    QCOMPARE(keypad.keys().at(16)->minimumSize(), vfo);
    QCOMPARE(keypad.keys().at(17)->minimumSize(), set);
    QCOMPARE(keypad.lineEdit()->minimumHeight(), edit);
    keypad.show();
    QVERIFY(QTest::qWaitForWindowExposed(&keypad));
    keypad.grab().save(high ? QStringLiteral("numpad_high.png") : QStringLiteral("numpad_normal.png"));
}

void TestInstrumentReadouts::freqText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("tenths");
    QTest::addColumn<bool>("dots");
    QTest::addColumn<QString>("text");
    QTest::newRow("dots") << 7074000.0 << false << true << "7.074.000";
    QTest::newRow("blanks") << 7074000.0 << false << false << "7 074 000";
    QTest::newRow("three digits") << 999.0 << false << true << "999";
    QTest::newRow("four digits") << 1000.0 << false << false << "1 000";
    QTest::newRow("zero") << 0.0 << false << true << "0";
    QTest::newRow("tenths") << 14074000.5 << true << false << "14 074 000.5";
    // With tenths the value is rounded and the carry runs through all groups: 7,074,999.96 becomes
    // 7 075 000.0. The next row drops the fraction of the same value and stays at 7 074 999.
    QTest::newRow("tenths carry") << 7074999.96 << true << false << "7 075 000.0";
    QTest::newRow("no tenths truncates") << 7074999.96 << false << false << "7 074 999";
    // The decimal sign is a point in either style, so with dots the last one separates the tenths
    // and not a group of three.
    QTest::newRow("tenths with dots") << 1000.04 << true << true << "1.000.0";
}

void TestInstrumentReadouts::freqText()
{
    QFETCH(double, value);
    QFETCH(bool, tenths);
    QFETCH(bool, dots);
    QFETCH(QString, text);
    QCOMPARE(TarvConverter::freqToStr(value, tenths, dots), text);
}

// Creates the application object, which must exist before any widget, and runs the slots. The moc
// file is included after it because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestInstrumentReadouts)
#include "tst_instrument_readouts.moc"
