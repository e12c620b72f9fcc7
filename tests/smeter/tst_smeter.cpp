// SMeter and SMeterOptions: the smoothing filter stepped by hand, the
// S-unit texts, input limits, face selection, the pixels of each face, the
// squelch drag with the mouse, the overload flash and the colour styles.
#include "PowerMeterProc.h"
#include "SMeter.h"
#include "SMeterOptions.h"
#include "tarvColor.h"
#include "ui_SMeterOptions.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {
const QColor linesLow(14, 255, 126);   // "Green" style
const QColor linesHigh(255, 0, 0);
const QColor white(255, 255, 255);

std::unique_ptr<SMeter> newMeter(int w = 170, int h = 60)
{
    auto meter = std::make_unique<SMeter>(nullptr, false, nullptr);
    meter->resize(w, h);
    meter->show();
    if (!QTest::qWaitForWindowExposed(meter.get()))
        qWarning("meter not exposed");
    return meter;
}

void steps(SMeter& m, int n)
{
    for (int i = 0; i < n; ++i)
        m.updatePower();
}

// Runs of pixels of one colour along row y: (first x, length).
QVector<QPair<int, int>> runs(const QImage& image, int y, const QColor& color)
{
    QVector<QPair<int, int>> out;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        const bool on = x < image.width() && image.pixelColor(x, y).rgb() == color.rgb();
        if (on && start < 0)
            start = x;
        if (!on && start >= 0) {
            out.append({start, x - start});
            start = -1;
        }
    }
    return out;
}

// The first x of each run of the given length.
QVector<int> runsOfLength(const QVector<QPair<int, int>>& all, int length)
{
    QVector<int> out;
    for (const auto& r : all) {
        if (r.second == length)
            out.append(r.first);
    }
    return out;
}

QVector<int> columns(const QImage& image, int y, const QColor& color)
{
    QVector<int> out;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y).rgb() == color.rgb())
            out.append(x);
    }
    return out;
}

QAction* action(SMeter& m, const QString& text)
{
    for (QAction* a : m.findChildren<QAction*>()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

QPropertyAnimation* animation(SMeter& m, const char* property)
{
    for (QPropertyAnimation* a : m.findChildren<QPropertyAnimation*>()) {
        if (a->propertyName() == property)
            return a;
    }
    return nullptr;
}

int countColor(const QImage& image, const QRect& area, const QColor& color)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y).rgb() == color.rgb();
    return n;
}

// A mouse move as the window system delivers it while the left button is
// held (QTest's own move only warps the pointer, which the offscreen
// platform does not follow).
void dragTo(QWidget* w, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Pixel classes of a signal face drawn in the test colours below (each
// also where antialiasing fades it into the black ground).
const QColor testReadout(255, 255, 0); // level and S-unit texts: yellow
const QColor testNumbers(0, 255, 255); // scale numbers: cyan
const QColor testNeedle(255, 0, 255);  // marker and squelch cursor: magenta
const QColor testBand(0, 0, 255);      // limit band: blue (alpha 150)

bool isReadout(QColor c)
{
    return c.red() > 0 && std::abs(c.red() - c.green()) <= c.red() / 8 + 2 && c.blue() <= c.red() / 4;
}
bool isNumber(QColor c)
{
    return c.green() > 24 && std::abs(c.green() - c.blue()) <= c.green() / 8 + 2 && c.red() < c.green() / 4;
}
bool isNeedle(QColor c)
{
    return c.red() > 24 && c.blue() > 24 && c.green() < qMin(c.red(), c.blue()) / 2;
}
bool isBlack(QColor c) { return c.red() == 0 && c.green() == 0 && c.blue() == 0; }

SM_PARAM testColours(const SM_PARAM& base)
{
    SM_PARAM p = base;
    p.colorSmLinesLow = QColor(0, 160, 0);
    p.colorSmLinesHigh = QColor(200, 0, 0);
    p.colorSmScaleNum = testNumbers;
    p.colorSmDbmNum = testReadout;
    p.colorSmCursorColor = testNeedle;
    p.colorSmCursorBorderColor = testNeedle;
    p.colorSmSQLCursorColor = testNeedle;
    p.colorSmSQLBorderColor = testNeedle;
    p.colorSmLimitColor = testBand;
    return p;
}

QString at(int x, int y) { return QStringLiteral("(%1, %2)").arg(x).arg(y); }

bool sameColors(const SM_PARAM& a, const SM_PARAM& b)
{
    for (int i = 0; i < SM_PARAM::colorCount; ++i) {
        if (a.color(i) != b.color(i))
            return false;
    }
    return true;
}
// Counts the timer and paint events that reach the meter and its timers.
struct Wakes : QObject
{
    int timers = 0;
    int paints = 0;
    explicit Wakes(SMeter& meter)
    {
        meter.installEventFilter(this);
        for (QTimer* timer : meter.findChildren<QTimer*>())
            timer->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer)
            ++timers;
        else if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    void reset() { timers = paints = 0; }
};

} // namespace

class tst_smeter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void smoothing();
    void sText_data();
    void sText();
    void inputLimits_data();
    void inputLimits();
    void faceSelection_data();
    void faceSelection();
    void signalFaceMarks();
    void signalMarker();
    void readoutClear_data();
    void readoutClear();
    void faceCursorsClear_data();
    void faceCursorsClear();
    void adcCursor();
    void powerCursor();
    void narrowMeter();
    void squelchDrag_data();
    void squelchDrag();
    void restsWithoutReadings();
    void readingRepaintsOnce();
    void oneTickPerReading();
    void unchangedFaceIsNotRepainted_data();
    void unchangedFaceIsNotRepainted();
    void smoothingFollowsTheClock();
    void minimisedMeterRests_data();
    void minimisedMeterRests();
    void restFollowsTheWindow_data();
    void restFollowsTheWindow();
    void overloadFlash();
    void options_data();
    void options();
    void screenshots();
};

void tst_smeter::initTestCase() { qRegisterMetaType<QAbstractAnimation::State>(); }

void tst_smeter::smoothing()
{
    SMeter m(nullptr, false, nullptr);
    m.updatePower();
    QVERIFY2(std::fabs(m.dbmSmoothedReading() + 139.9f) <= 0.05f, qPrintable(QString::number(m.dbmSmoothedReading())));
    QCOMPARE(m.getS(), QStringLiteral("S0"));
    QVERIFY(std::fabs(m.dbmLimitHigh() - m.dbmLimitLow()) < 0.2f);

    m.SetSMeterVal(-73.0);
    float peak = -1000.0f;
    int peakStep = 0;
    for (int i = 1; i <= 100; ++i) {
        m.updatePower();
        if (m.dbmSmoothedReading() > peak) {
            peak = m.dbmSmoothedReading();
            peakStep = i;
        }
        // The band always holds the current reading.
        QVERIFY(m.dbmLimitLow() <= m.dbmSmoothedReading() && m.dbmLimitHigh() >= m.dbmSmoothedReading());
    }
    QVERIFY2(std::fabs(peak + 70.0f) <= 0.1f, qPrintable(QString::number(peak)));
    QVERIFY2(std::abs(peakStep - 33) <= 1, qPrintable(QString::number(peakStep)));
    QVERIFY2(std::fabs(m.dbmSmoothedReading() + 72.93f) <= 0.01f, qPrintable(QString::number(m.dbmSmoothedReading())));
    QCOMPARE(m.getS(), QStringLiteral("S9"));
    m.SetVHF(true);
    QCOMPARE(m.getS(), QStringLiteral("S9 +20"));
}

void tst_smeter::sText_data()
{
    QTest::addColumn<double>("dBm");
    QTest::addColumn<bool>("vhf");
    QTest::addColumn<QString>("text");
    QTest::newRow("HF S0 at its threshold") << -124.0 << false << "S0";
    QTest::newRow("HF S1 just above") << -123.9 << false << "S1";
    QTest::newRow("HF -70.0") << -70.0 << false << "S9";
    QTest::newRow("HF -69.9") << -69.9 << false << "S9 +5";
    QTest::newRow("HF 4.5") << 4.5 << false << "S9 +75";
    QTest::newRow("HF 4.6") << 4.6 << false << "S9 +80";
    QTest::newRow("HF not a number") << std::numeric_limits<double>::quiet_NaN() << false << "S9 +80";
    QTest::newRow("VHF -90.0") << -90.0 << true << "S9";
    QTest::newRow("VHF -85.5") << -85.5 << true << "S9 +5";
    QTest::newRow("VHF 4.5") << 4.5 << true << "S9 +95";
    QTest::newRow("VHF 4.6") << 4.6 << true << "S9 +100";
    QTest::newRow("VHF -144") << -144.0 << true << "S0";
}

void tst_smeter::sText()
{
    QFETCH(double, dBm);
    QFETCH(bool, vhf);
    QFETCH(QString, text);
    QCOMPARE(SMeter::dBmToString(dBm, vhf), text);
}

void tst_smeter::inputLimits_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("signal 20") << "signal" << 20.0 << 10.0;
    QTest::newRow("signal -200") << "signal" << -200.0 << -160.0;
    QTest::newRow("signal NaN") << "signal" << nan << -160.0;
    QTest::newRow("ADC L 5") << "adcL" << 5.0 << 0.0;
    QTest::newRow("ADC R -300") << "adcR" << -300.0 << -120.0;
    QTest::newRow("mic 10") << "mic" << 10.0 << 3.0;
    QTest::newRow("mic NaN") << "mic" << nan << -30.0;
    QTest::newRow("SWR NaN") << "swr" << nan << 1.0;
    QTest::newRow("SWR 20") << "swr" << 20.0 << 11.0;
    QTest::newRow("SWR 0.5") << "swr" << 0.5 << 1.0;
    QTest::newRow("signal while transmitting") << "signalTx" << -50.0 << -140.0;
}

void tst_smeter::inputLimits()
{
    QFETCH(QString, input);
    QFETCH(double, value);
    QFETCH(double, stored);
    SMeter m(nullptr, false, nullptr);
    float got = 0.0f;
    if (input == "signal") {
        m.SetSMeterVal(value);
        got = m.dbmReading();
    } else if (input == "signalTx") {
        m.SetTx(true);
        m.SetSMeterVal(value);
        got = m.dbmReading();
    } else if (input == "adcL") {
        m.SetAdcLMeterVal(value);
        got = m.adcLReading();
    } else if (input == "adcR") {
        m.SetAdcRMeterVal(value);
        got = m.adcRReading();
    } else if (input == "mic") {
        m.SetMicMeterVal(value);
        got = m.micReading();
    } else {
        m.SetSwrMeterVal(value);
        got = m.swrReading();
    }
    QCOMPARE(double(got), stored);
    // The smoothed readings stay finite whatever came in.
    steps(m, 5);
    QVERIFY(std::isfinite(m.dbmSmoothedReading()) && std::isfinite(float(m.currentMicValue())));
}

void tst_smeter::faceSelection_data()
{
    // Operations, in order: "tx1"/"tx0" SetTx, "rx:N" SetRxType, "txt:N"
    // SetTxType, "menu:TEXT" the user picks a menu entry.
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<int>("face");
    QTest::addColumn<int>("rxType");
    QTest::addColumn<int>("txType");
    QTest::addColumn<QString>("rxChecked");
    QTest::addColumn<QString>("txChecked");
    QTest::newRow("new meter") << QStringList{} << 0 << 0 << 0 << "&S-meter" << "&Mic-meter";
    QTest::newRow("transmit, microphone") << QStringList{"tx1"} << 2 << 0 << 0 << "&S-meter" << "&Mic-meter";
    QTest::newRow("power face chosen, transmit") << QStringList{"txt:1", "tx1"} << 3 << 0 << 1 << "&S-meter"
                                                 << "&Power/SWR-meter";
    QTest::newRow("back to receive") << QStringList{"txt:1", "tx1", "tx0"} << 0 << 0 << 1 << "&S-meter"
                                     << "&Power/SWR-meter";
    QTest::newRow("ADC chosen in transmit keeps the face") << QStringList{"tx1", "rx:1"} << 2 << 1 << 0 << "&ADC"
                                                           << "&Mic-meter";
    QTest::newRow("then receive shows ADC") << QStringList{"tx1", "rx:1", "tx0"} << 1 << 1 << 0 << "&ADC"
                                            << "&Mic-meter";
    QTest::newRow("rx type 5 in transmit becomes 1") << QStringList{"tx1", "rx:5"} << 2 << 1 << 0 << "&ADC"
                                                     << "&Mic-meter";
    QTest::newRow("rx type 5 in receive stays 5") << QStringList{"rx:5"} << 0 << 5 << 0 << "&S-meter"
                                                  << "&Mic-meter";
    QTest::newRow("rx type 1 in receive") << QStringList{"rx:1"} << 1 << 1 << 0 << "&ADC" << "&Mic-meter";
    QTest::newRow("tx type 7 in receive becomes 1") << QStringList{"txt:7"} << 0 << 0 << 1 << "&S-meter"
                                                    << "&Power/SWR-meter";
    QTest::newRow("tx type 7 in transmit stays 7") << QStringList{"tx1", "txt:7"} << 2 << 0 << 7 << "&S-meter"
                                                   << "&Mic-meter";
    QTest::newRow("tx type 1 in transmit") << QStringList{"tx1", "txt:1"} << 3 << 0 << 1 << "&S-meter"
                                           << "&Power/SWR-meter";
    QTest::newRow("menu ADC in receive") << QStringList{"menu:&ADC"} << 1 << 1 << 0 << "&ADC" << "&Mic-meter";
    QTest::newRow("menu ADC in transmit") << QStringList{"tx1", "menu:&ADC"} << 2 << 1 << 0 << "&ADC"
                                          << "&Mic-meter";
    QTest::newRow("menu power in receive") << QStringList{"menu:&Power/SWR-meter"} << 0 << 0 << 1 << "&S-meter"
                                           << "&Power/SWR-meter";
    QTest::newRow("menu power in transmit") << QStringList{"tx1", "menu:&Power/SWR-meter"} << 3 << 0 << 1
                                            << "&S-meter" << "&Power/SWR-meter";
    QTest::newRow("menu back to microphone") << QStringList{"tx1", "menu:&Power/SWR-meter", "menu:&Mic-meter"} << 2
                                             << 0 << 0 << "&S-meter" << "&Mic-meter";
}

void tst_smeter::faceSelection()
{
    QFETCH(QStringList, ops);
    QFETCH(int, face);
    QFETCH(int, rxType);
    QFETCH(int, txType);
    QFETCH(QString, rxChecked);
    QFETCH(QString, txChecked);
    SMeter m(nullptr, false, nullptr);
    for (const QString& op : ops) {
        if (op == "tx1" || op == "tx0") {
            m.SetTx(op == "tx1");
        } else if (op.startsWith("rx:")) {
            m.SetRxType(op.mid(3).toInt());
        } else if (op.startsWith("txt:")) {
            m.SetTxType(op.mid(4).toInt());
        } else {
            QAction* a = action(m, op.mid(5));
            QVERIFY(a);
            a->trigger();
        }
    }
    QCOMPARE(m.currentFace(), face);
    QCOMPARE(m.GetRxType(), rxType);
    QCOMPARE(m.GetTxType(), txType);
    for (const QString& text : {QStringLiteral("&S-meter"), QStringLiteral("&ADC")})
        QCOMPARE(action(m, text)->isChecked(), text == rxChecked);
    for (const QString& text : {QStringLiteral("&Mic-meter"), QStringLiteral("&Power/SWR-meter")})
        QCOMPARE(action(m, text)->isChecked(), text == txChecked);
}

void tst_smeter::signalFaceMarks()
{
    auto m = newMeter();
    QTRY_COMPARE(m->background(0).width(), 170);
    const QImage bg = m->background(0).toImage();
    const int c = 30;
    // 2-pixel dBm marks reach up to c - 7: at -140, -120 .. 0 dBm.
    QVector<int> dbm;
    for (const auto& r : runs(bg, c - 7, linesLow)) {
        QCOMPARE(r.second, 2);
        dbm.append(r.first + 1);
    }
    QCOMPARE(dbm, (QVector<int>{15, 35, 55, 75, 95, 115, 135, 155}));
    // Below the rails: the S-unit marks (2 px wide at S1 .. S9, 1 px six
    // pixels to the left of each) and the "+" marks above S9 (2 px at +20 ..
    // +80, 1 px half a step before each).
    const auto low = runs(bg, c + 7, linesLow);
    QVector<int> sMarks;
    for (int x : runsOfLength(low, 2))
        sMarks.append(x + 1);
    QCOMPARE(sMarks, (QVector<int>{34, 46, 58, 70, 82}));
    QCOMPARE(runsOfLength(low, 1), (QVector<int>{28, 40, 52, 64, 76}));
    const auto high = runs(bg, c + 7, linesHigh);
    QVector<int> plus;
    for (int x : runsOfLength(high, 2))
        plus.append(x + 1);
    QCOMPARE(plus, (QVector<int>{102, 122, 142, 162}));
    QCOMPARE(runsOfLength(high, 1), (QVector<int>{92, 112, 132, 152}));
    // The lower rail turns red from S9 on, the upper one from 0 dBm on.
    QCOMPARE(bg.pixelColor(60, c + 2).rgb(), linesLow.rgb());
    QCOMPARE(bg.pixelColor(120, c + 2).rgb(), linesHigh.rgb());
    QCOMPARE(bg.pixelColor(150, c - 2).rgb(), linesLow.rgb());
    QCOMPARE(bg.pixelColor(163, c - 2).rgb(), linesHigh.rgb());

    // VHF moves the S scale 20 dB to the left: S9 at -93 dBm (x = 62).
    m->SetVHF(true);
    const auto vhfLow = runs(m->background(0).toImage(), c + 7, linesLow);
    QVector<int> vhfMarks;
    for (int x : runsOfLength(vhfLow, 2))
        vhfMarks.append(x + 1);
    QCOMPARE(vhfMarks, (QVector<int>{14, 26, 38, 50, 62}));
}

void tst_smeter::signalMarker()
{
    auto m = newMeter();
    QTRY_COMPARE(m->background(0).width(), 170);
    m->SetSMeterVal(-73.0);
    steps(*m, 150);
    const QImage shot = m->grab().toImage();
    // The marker's rows clear of the ticks and the limit band.
    QVERIFY(m->markerTop() < 30 - 7 && m->markerBottom() > 30 + 5);
    for (int y : {m->markerTop() + 1, 30 - 7, 30 + 5, m->markerBottom() - 1}) {
        const QVector<int> lit = columns(shot, y, white);
        QCOMPARE(lit.size(), 1);
        QVERIFY2(std::abs(lit.first() - 83) <= 1, qPrintable(QString::number(lit.first())));
    }
}

void tst_smeter::readoutClear_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("big");
    QTest::addColumn<bool>("vhf");
    QTest::addColumn<double>("level"); // NaN: no input, the meter at rest
    QTest::addColumn<bool>("squelch");
    const double rest = std::numeric_limits<double>::quiet_NaN();
    // The window's floor (100 px), the 860 px window's width, the test's
    // usual 170, a wide one and the cap; at rest (marker and limit band at
    // the left end, under the level), full scale (the widest S-unit text)
    // and the squelch cursor at its lowest level.
    for (int w : {100, 125, 145, 170, 250, 600}) {
        const QByteArray n = QByteArray::number(w);
        QTest::newRow("rest " + n) << w << 60 << false << false << rest << false;
        QTest::newRow("full " + n) << w << 60 << false << false << 10.0 << false;
        QTest::newRow("VHF full " + n) << w << 60 << false << true << 10.0 << false;
        QTest::newRow("squelch low " + n) << w << 60 << false << false << rest << true;
    }
    for (int w : {200, 300, 830}) {
        const QByteArray n = QByteArray::number(w);
        QTest::newRow("4K rest " + n) << w << 90 << true << false << rest << false;
        QTest::newRow("4K full " + n) << w << 90 << true << false << 10.0 << false;
        QTest::newRow("4K VHF full " + n) << w << 90 << true << true << 10.0 << true;
    }
}

// The signal face's level and S-unit text keep their rectangles to
// themselves at any level and width: no marker, limit band, squelch cursor,
// scale number or mark draws into them, and the marker stays between the
// rows of the scale numbers.
void tst_smeter::readoutClear()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, big);
    QFETCH(bool, vhf);
    QFETCH(double, level);
    QFETCH(bool, squelch);
    SMeter m(nullptr, false, nullptr);
    m.setColorParam(testColours(SM_PARAM()));
    m.set4K(big);
    m.SetVHF(vhf);
    m.resize(width, height); // renders the scales in the test colours
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QTRY_COMPARE(m.background(0).size(), QSize(width, height));
    if (squelch) {
        m.setSqlEnable(true);
        m.setSqlValue(-140.0);
    }
    if (!std::isnan(level))
        m.SetSMeterVal(level);
    steps(m, 400);
    if (std::isnan(level)) {
        QVERIFY2(std::fabs(m.dbmSmoothedReading() + 139.9f) < 0.2f, qPrintable(QString::number(m.dbmSmoothedReading())));
        QCOMPARE(m.getS(), QStringLiteral("S0"));
    } else {
        QVERIFY2(std::fabs(m.dbmSmoothedReading() - 10.0f) < 0.1f, qPrintable(QString::number(m.dbmSmoothedReading())));
        QCOMPARE(m.getS(), vhf ? QStringLiteral("S9 +100") : QStringLiteral("S9 +80"));
    }
    const QImage shot = m.grab().toImage();
    const QRect reading = m.readingRect();
    const QRect sUnit = m.sUnitRect();
    QVERIFY(!reading.intersects(sUnit));
    QVERIFY(QRect(0, 0, width, height).contains(reading) && QRect(0, 0, width, height).contains(sUnit));

    int readoutInk[2] = {0, 0};
    int needleLeft = width, needleRight = -1, needleTop = height, needleBottom = -1;
    int numbersAbove = -1, numbersBelow = height;
    const int c = height / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor px = shot.pixelColor(x, y);
            const bool inReading = reading.contains(x, y);
            const bool inSUnit = sUnit.contains(x, y);
            if (isReadout(px)) {
                // The rectangles hold all of their texts.
                QVERIFY2(inReading || inSUnit, qPrintable("read-out ink outside its rectangles at " + at(x, y)));
                ++readoutInk[inReading ? 0 : 1];
            } else if (inReading || inSUnit) {
                // Nothing else but the texts' black ground and shadows.
                QVERIFY2(isBlack(px), qPrintable(QStringLiteral("%1 in the read-out at ").arg(px.name()) + at(x, y)));
            }
            if (isNeedle(px)) {
                needleLeft = qMin(needleLeft, x);
                needleRight = qMax(needleRight, x);
                needleTop = qMin(needleTop, y);
                needleBottom = qMax(needleBottom, y);
            }
            if (isNumber(px)) {
                // A number cut off by the meter's right edge.
                QVERIFY2(x < width - 1, qPrintable("scale number ink in the last column at " + at(x, y)));
                if (y < c)
                    numbersAbove = qMax(numbersAbove, y);
                else
                    numbersBelow = qMin(numbersBelow, y);
            }
        }
    }
    QVERIFY2(readoutInk[0] > 20 && readoutInk[1] > 10,
             qPrintable(QStringLiteral("%1 / %2 read-out pixels").arg(readoutInk[0]).arg(readoutInk[1])));
    // The marker (and cursor) shows, crosses both rails and stays between
    // the rows of the scale numbers.
    QVERIFY(needleRight >= 0);
    QVERIFY2(needleTop <= c - 3 && needleBottom >= c + 3, qPrintable(QStringLiteral("%1 .. %2").arg(needleTop).arg(needleBottom)));
    QVERIFY2(numbersAbove < needleTop, qPrintable(QStringLiteral("numbers to row %1, marker from %2").arg(numbersAbove).arg(needleTop)));
    QVERIFY2(numbersBelow > needleBottom, qPrintable(QStringLiteral("numbers from row %1, marker to %2").arg(numbersBelow).arg(needleBottom)));
    // At rest the marker stands in the level's columns: the case the rows
    // above are about.
    if (std::isnan(level) || squelch)
        QVERIFY2(needleLeft >= reading.left() && needleLeft <= reading.right(), qPrintable(QString::number(needleLeft)));
    else
        QVERIFY2(needleRight >= width - 8, qPrintable(QString::number(needleRight)));
}

void tst_smeter::faceCursorsClear_data()
{
    QTest::addColumn<int>("face");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("value"); // the ADC levels, the microphone level or the power (W)
    QTest::addColumn<double>("swr");
    for (int w : {145, 170, 360}) {
        const QByteArray n = " " + QByteArray::number(w);
        QTest::newRow("ADC lowest" + n) << 1 << w << -120.0 << 1.0;
        QTest::newRow("ADC -100" + n) << 1 << w << -100.0 << 1.0;
        QTest::newRow("ADC full" + n) << 1 << w << 0.0 << 1.0;
        QTest::newRow("mic lowest" + n) << 2 << w << -30.0 << 1.0;
        QTest::newRow("mic -10" + n) << 2 << w << -10.0 << 1.0;
        QTest::newRow("power none" + n) << 3 << w << 0.0 << 1.0;
        QTest::newRow("power 10 W, SWR 2" + n) << 3 << w << 10.0 << 2.0;
    }
}

// The cursors of the ADC, microphone and power/SWR faces run between the
// rows of their readings and scale numbers, and the numbers keep clear of
// the readings, at every level.
void tst_smeter::faceCursorsClear()
{
    QFETCH(int, face);
    QFETCH(int, width);
    QFETCH(double, value);
    QFETCH(double, swr);
    const int height = 60;
    SMeter m(nullptr, false, nullptr);
    m.setColorParam(testColours(SM_PARAM()));
    m.resize(width, height);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QTRY_COMPARE(m.background(face).size(), QSize(width, height));
    PowerMeterProc* power = PowerMeterProc::instance();
    power->setMode(false);
    if (face == 1) {
        m.SetRxType(1);
        m.SetAdcLMeterVal(value);
        m.SetAdcRMeterVal(value);
    } else {
        m.SetTxType(face == 3 ? 1 : 0);
        m.SetTx(true);
        m.SetMicMeterVal(value);
        m.SetSwrMeterVal(swr);
        power->setRms(face == 3 ? float(value) : 0.0f);
        for (int i = 0; i < 400; ++i)
            power->step();
    }
    QCOMPARE(m.currentFace(), face);
    steps(m, 400);
    const QImage shot = m.grab().toImage();
    power->setRms(0.0f);
    for (int i = 0; i < 400; ++i)
        power->step();

    const int mid = height / 2;
    for (const bool upper : {true, false}) {
        if (face == 2 && !upper)
            continue; // the microphone face has no lower scale
        const int y0 = upper ? 0 : mid + 1;
        const int y1 = upper ? mid - 1 : height - 1;
        QRect reading, numbers, cursor;
        for (int y = y0; y <= y1; ++y) {
            for (int x = 0; x < width; ++x) {
                const QColor px = shot.pixelColor(x, y);
                if (isReadout(px))
                    reading |= QRect(x, y, 1, 1);
                else if (isNumber(px))
                    numbers |= QRect(x, y, 1, 1);
                else if (isNeedle(px))
                    cursor |= QRect(x, y, 1, 1);
            }
        }
        const QString where = upper ? QStringLiteral("upper ") : QStringLiteral("lower ");
        QVERIFY2(!reading.isEmpty() && !cursor.isEmpty(), qPrintable(where + "reading or cursor missing"));
        QVERIFY2(!cursor.intersects(reading), qPrintable(where + "cursor in the reading"));
        if (!numbers.isEmpty()) {
            QVERIFY2(numbers.left() > reading.right(), qPrintable(where + "numbers run into the reading"));
            // The cursor stays below the upper numbers' row or above the
            // lower one.
            QVERIFY2(upper ? cursor.top() > numbers.bottom() : cursor.bottom() < numbers.top(),
                     qPrintable(where + QStringLiteral("cursor rows %1 .. %2, numbers %3 .. %4")
                                            .arg(cursor.top()).arg(cursor.bottom()).arg(numbers.top()).arg(numbers.bottom())));
        }
        // Across the rail and the marks' roots on its side.
        QVERIFY(upper ? cursor.bottom() >= mid - 3 : cursor.top() <= mid + 3);
    }
}

void tst_smeter::adcCursor()
{
    auto m = newMeter();
    QTRY_COMPARE(m->background(1).width(), 170);
    m->SetRxType(1);
    m->SetAdcLMeterVal(-120.0);
    m->SetAdcRMeterVal(0.0);
    steps(*m, 300);
    const int mid = 30;
    const QImage shot = m->grab().toImage();
    // Upper cursor (ADC L, -120 dB): its middle column on the scale start.
    const QVector<int> upper = columns(shot, mid - 4, white);
    QCOMPARE(upper, QVector<int>{5});
    // Lower cursor (ADC R, 0 dB): on the "0" tick of the lower scale, the
    // last major tick of the background.
    const auto ticks = runs(m->background(1).toImage(), mid + 8, linesHigh);
    QVERIFY(!ticks.isEmpty());
    const auto zero = ticks.last();
    QCOMPARE(zero.second, 2);
    const QVector<int> lower = columns(shot, mid + 5, white);
    QCOMPARE(lower.size(), 1);
    QVERIFY2(std::abs(lower.first() - (zero.first + 1)) <= 1,
             qPrintable(QStringLiteral("%1 vs tick at %2").arg(lower.first()).arg(zero.first)));
}

void tst_smeter::powerCursor()
{
    auto m = newMeter();
    QTRY_COMPARE(m->background(3).width(), 170);
    m->SetTxType(1);
    m->SetTx(true);
    QCOMPARE(m->currentFace(), 3);
    PowerMeterProc* power = PowerMeterProc::instance();
    power->setMode(false);
    power->setRms(15.0f);
    for (int i = 0; i < 400; ++i)
        power->step();
    QVERIFY(std::fabs(power->rmsValue() - 15.0f) < 0.1f);
    const QImage shot = m->grab().toImage();
    const QVector<int> lit = columns(shot, 30 - 4, white);
    power->setRms(0.0f);
    QCOMPARE(lit.size(), 1);
    const double division = 160.0 / 6.05;
    QVERIFY2(std::fabs(lit.first() - (5.0 + 3.0 * division)) <= 1.0, qPrintable(QString::number(lit.first())));
}

void tst_smeter::narrowMeter()
{
    auto m = newMeter(10, 60);
    QTRY_COMPARE(m->background(0).width(), 10);
    const QImage bg = m->background(0).toImage();
    const int c = 30;
    int lit = 0;
    for (int y = 0; y < bg.height(); ++y) {
        for (int x = 0; x < bg.width(); ++x) {
            if (bg.pixelColor(x, y).rgb() != QColor(Qt::black).rgb()) {
                QVERIFY2(y == c - 2 || y == c + 2, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                ++lit;
            }
        }
    }
    QVERIFY(lit >= 2);
    // A squelch drag leaves the level as it was (no scale to move along).
    m->setSqlEnable(true);
    m->setSqlValue(-100.0);
    QSignalSpy spy(m.get(), &SMeter::sql);
    QTest::mousePress(m.get(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 30));
    dragTo(m.get(), QPoint(8, 30));
    QTest::mouseRelease(m.get(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 30));
    QCOMPARE(spy.count(), 2);
    for (const auto& args : spy)
        QCOMPARE(args.at(0).toDouble(), -100.0);
    QCOMPARE(m->getSqlValue(), -100.0);
}

void tst_smeter::squelchDrag_data()
{
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<double>("level");
    // The cursor starts at -100 dBm, x = 55; one pixel is one dB at 170 px.
    QTest::newRow("ten pixels right") << 64 << -90.0;
    QTest::newRow("beyond the right end") << 400 << 0.0;
    QTest::newRow("beyond the left end") << -300 << -140.0;
}

void tst_smeter::squelchDrag()
{
    QFETCH(int, moveTo);
    QFETCH(double, level);
    auto m = newMeter();
    QTRY_COMPARE(m->background(0).width(), 170);
    m->setSqlEnable(true);
    m->setSqlValue(-100.0);
    QSignalSpy spy(m.get(), &SMeter::sql);
    QTest::mousePress(m.get(), Qt::LeftButton, Qt::NoModifier, QPoint(54, 30));
    dragTo(m.get(), QPoint(54 + (moveTo - 54) / 2, 30));
    dragTo(m.get(), QPoint(moveTo, 30));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toDouble(), level);
    // The owner's squelch handling cannot move the cursor during a drag.
    m->setSqlValue(-50.0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m->getSqlValue(), level);
    QTest::mouseRelease(m.get(), Qt::LeftButton, Qt::NoModifier, QPoint(moveTo, 30));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.last().at(0).toDouble(), level);
    // After the release the cursor stands at the new level and setSqlValue
    // works again.
    m->setSqlValue(-50.0);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(m->getSqlValue(), -50.0);
    // A press away from the cursor starts no drag.
    QTest::mousePress(m.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
    dragTo(m.get(), QPoint(40, 30));
    QTest::mouseRelease(m.get(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    QCOMPARE(spy.count(), 4);
}

void tst_smeter::overloadFlash()
{
    auto m = newMeter();
    QTRY_COMPARE(m->background(0).width(), 170);
    QPropertyAnimation* flash = animation(*m, "OverflowOpacity");
    QVERIFY(flash);
    QSignalSpy states(flash, &QAbstractAnimation::stateChanged);
    auto starts = [&states] {
        int n = 0;
        for (const auto& args : states)
            n += args.at(0).value<QAbstractAnimation::State>() == QAbstractAnimation::Running;
        return n;
    };
    const QRect readingLine(0, 0, 100, 24);
    const QColor overloadText(255, 64, 0);

    // Reports are held off for the first second of the meter's life.
    QTRY_VERIFY_WITH_TIMEOUT((m->onAdcOverflow(), flash->state() == QAbstractAnimation::Running), 10000);
    QCOMPARE(starts(), 1);
    QVERIFY(countColor(m->grab().toImage(), readingLine, overloadText) > 10);
    QTest::qWait(500);
    // (On a machine so loaded that the 3 s flash is already over, the hold-off
    // decides instead; the running case is the one this step is about.)
    if (flash->state() == QAbstractAnimation::Running) {
        m->onAdcOverflow();
        QCOMPARE(starts(), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(flash->state(), QAbstractAnimation::Stopped, 20000);
    QCOMPARE(countColor(m->grab().toImage(), readingLine, overloadText), 0);

    QTest::qWait(1200);
    m->onAdcOverflow();
    QCOMPARE(starts(), 2);
    QCOMPARE(flash->state(), QAbstractAnimation::Running);
    QTRY_COMPARE_WITH_TIMEOUT(flash->state(), QAbstractAnimation::Stopped, 20000);

    QAction* entry = action(*m, QStringLiteral("Show Overload ADC"));
    QVERIFY(entry);
    entry->setChecked(false);
    QTest::qWait(1200);
    m->onAdcOverflow();
    QCOMPARE(starts(), 2);
    QCOMPARE(flash->state(), QAbstractAnimation::Stopped);
}

void tst_smeter::options_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("emissions");
    QTest::addColumn<int>("box");
    QTest::addColumn<SM_PARAM>("current");
    QTest::addColumn<SM_PARAM>("user"); // colours, with the box's style

    SM_PARAM start = SMeterOptions::styleColors(1);
    start.colorSmSQLBorderColor = QColor(128, 128, 128);
    start.colorSmStyle = 3;
    SM_PARAM startUser = start;
    startUser.colorSmStyle = 0;

    QTest::newRow("new page") << "none" << 0 << 0 << start << startUser;

    SM_PARAM dark = SMeterOptions::styleColors(2);
    SM_PARAM darkUser = start;
    darkUser.colorSmStyle = 2;
    QTest::newRow("Dark") << "dark" << 1 << 2 << dark << darkUser;
    QTest::newRow("Dark, then User") << "dark,user" << 2 << 3 << start << start;

    SM_PARAM edited = SMeterOptions::styleColors(0);
    edited.colorSmCursorColor = QColor(1, 2, 3);
    edited.lastChanged = 7;
    edited.colorSmStyle = 3;
    QTest::newRow("cursor edit under Light") << "light,editCursor" << 2 << 3 << edited << edited;

    SM_PARAM given = SMeterOptions::styleColors(2);
    given.colorSmLinesLow = QColor(9, 9, 9);
    given.colorSmStyle = 1;
    SM_PARAM greenOne = SMeterOptions::styleColors(1);
    SM_PARAM givenUser = given; // colours as given, style as the box shows
    QTest::newRow("setSettingsParam with style 1") << "settings" << -1 << 1 << greenOne << givenUser;

    SM_PARAM silent = SMeterOptions::styleColors(2);
    silent.colorSmStyle = 0;
    QTest::newRow("setParam with the shown style") << "setParam" << 0 << 0 << silent << startUser;
}

void tst_smeter::options()
{
    QFETCH(QString, action);
    QFETCH(int, emissions);
    QFETCH(int, box);
    QFETCH(SM_PARAM, current);
    QFETCH(SM_PARAM, user);
    SMeterOptions page(nullptr);
    QSignalSpy spy(&page, &SMeterOptions::changedParam);
    auto swatch = [](QWidget* holder) { return holder->findChild<tarvColor*>(); };
    const QColor linesShown = swatch(page.ui->cdSmLinesLow)->getColor();
    for (const QString& step : action.split(',')) {
        if (step == "dark")
            page.ui->cbSmStyle->setCurrentIndex(2);
        else if (step == "user")
            page.ui->cbSmStyle->setCurrentIndex(3);
        else if (step == "light")
            page.setStyle(0), spy.clear();
        else if (step == "editCursor")
            swatch(page.ui->cdSmCursorColor)->setColor(QColor(1, 2, 3));
        else if (step == "settings")
            page.setSettingsParam(user);
        else if (step == "setParam")
            page.setParam(current);
    }
    if (emissions >= 0)
        QCOMPARE(spy.count(), emissions);
    if (emissions == 2 && action.contains("edit")) // both emissions carry the edited record
        QVERIFY(spy.at(0).at(0).value<SM_PARAM>() == spy.at(1).at(0).value<SM_PARAM>());
    if (!spy.isEmpty())
        QVERIFY(spy.last().at(0).value<SM_PARAM>() == page.getParam());
    QCOMPARE(page.ui->cbSmStyle->currentIndex(), box);
    const SM_PARAM got = page.getParam();
    QVERIFY(sameColors(got, current));
    QCOMPARE(got.colorSmStyle, current.colorSmStyle);
    if (action != "settings")
        QCOMPARE(got.lastChanged, current.lastChanged);
    const SM_PARAM stored = page.getSettingsParam();
    QVERIFY(sameColors(stored, user));
    QCOMPARE(int(stored.colorSmStyle), box);
    // The swatches show the record in force (setParam leaves them alone).
    const QColor shown = swatch(page.ui->cdSmLinesLow)->getColor();
    QCOMPARE(shown, action == "setParam" ? linesShown : got.colorSmLinesLow);
}

void tst_smeter::screenshots()
{
    const QString dir = qEnvironmentVariable("TARVOS_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("TARVOS_SHOTS_DIR is not set");
    // The signal face at rest and at full scale, as narrow as a window of
    // 860 pixels makes it and in high density.
    for (const bool big : {false, true}) {
        const int w = big ? 300 : 147;
        auto narrow = newMeter(w, big ? 90 : 69);
        narrow->set4K(big);
        QTRY_COMPARE(narrow->background(0).width(), w);
        steps(*narrow, 100);
        const QString tag = QStringLiteral("%1/smeter-%2-%3").arg(dir, big ? QStringLiteral("4k") : QStringLiteral("normal")).arg(w);
        QVERIFY(narrow->grab().save(tag + "-rest.png"));
        narrow->SetSMeterVal(10.0);
        steps(*narrow, 400);
        QVERIFY(narrow->grab().save(tag + "-full.png"));
    }
    auto m = newMeter(360, 60);
    QTRY_COMPARE(m->background(0).width(), 360);
    m->SetSMeterVal(-73.0);
    m->setSqlEnable(true);
    m->setSqlValue(-100.0);
    m->SetAdcLMeterVal(-35.0);
    m->SetAdcRMeterVal(-52.0);
    m->SetMicMeterVal(-8.0);
    m->SetSwrMeterVal(1.8);
    PowerMeterProc::instance()->setRms(18.0f);
    for (int i = 0; i < 300; ++i)
        PowerMeterProc::instance()->step();
    steps(*m, 200);
    QVERIFY(m->grab().save(dir + "/smeter-0-signal.png"));
    m->SetRxType(1);
    QVERIFY(m->grab().save(dir + "/smeter-1-adc.png"));
    m->SetTx(true);
    steps(*m, 200);
    QVERIFY(m->grab().save(dir + "/smeter-2-mic.png"));
    m->SetTxType(1);
    steps(*m, 10);
    QVERIFY(m->grab().save(dir + "/smeter-3-power-swr.png"));
    PowerMeterProc::instance()->setRms(0.0f);
    SMeterOptions page(nullptr);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.grab().save(dir + "/smeter-options.png"));
}

void tst_smeter::restsWithoutReadings()
{
    // In receive with no reading coming, no timer wakes the meter and it
    // does not repaint.
    auto m = newMeter();
    Wakes wakes(*m);
    // What the showing asked for is done first.
    QTest::qWait(200);
    wakes.reset();
    QTest::qWait(300);
    QCOMPARE(wakes.timers, 0);
    QCOMPARE(wakes.paints, 0);
}

void tst_smeter::readingRepaintsOnce()
{
    // A reading is shown once, within a tick of the throttle, and then the
    // meter rests again.
    auto m = newMeter();
    Wakes wakes(*m);
    QTest::qWait(200);
    for (int round = 0; round < 3; ++round) {
        wakes.reset();
        m->SetSMeterVal(-73.0 + round);
        QTRY_VERIFY_WITH_TIMEOUT(wakes.paints >= 1, 10000);
        // The tick that repainted stopped the timer: one tick per reading.
        QTest::qWait(200);
        const int timers = wakes.timers;
        QCOMPARE(wakes.paints, 1);
        QVERIFY2(timers <= 3, qPrintable(QString::number(timers)));
        QTest::qWait(200);
        QCOMPARE(wakes.timers, timers);
        QCOMPARE(wakes.paints, 1);
    }
}

void tst_smeter::oneTickPerReading()
{
    // Readings at a steady rate slower than the throttle: each starts one
    // repaint tick of its own, 20 ms later, and no tick runs between them
    // (a free-running 20 ms timer ticked about 1.5 times per reading here).
    auto m = newMeter();
    Wakes wakes(*m);
    QTest::qWait(200);
    wakes.reset();
    constexpr int readings = 20;
    for (int i = 0; i < readings; ++i) {
        m->SetSMeterVal(-100.0 + 2.0 * i);
        QTest::qWait(30);
    }
    QTest::qWait(200);
    QVERIFY(wakes.paints >= 1);
    QVERIFY2(wakes.timers >= 1 && wakes.timers <= readings, qPrintable(QString::number(wakes.timers)));
}

void tst_smeter::unchangedFaceIsNotRepainted_data()
{
    QTest::addColumn<int>("face");
    QTest::newRow("signal strength") << 0;
    QTest::newRow("ADC levels") << 1;
}

void tst_smeter::unchangedFaceIsNotRepainted()
{
    // Readings that keep coming at the report rate with the same level leave
    // the settled face as it is drawn: no repaint; a new level repaints.
    QFETCH(int, face);
    auto m = newMeter();
    m->SetRxType(face);
    auto feed = [&](double dBm, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            m->SetAdcLMeterVal(dBm + 40.0);
            m->SetAdcRMeterVal(dBm + 30.0);
            m->SetSMeterVal(dBm);
            QTest::qWait(20);
        }
    };
    // Smoothing, limit band and history settle on the level (2.55 s of
    // history).
    feed(-73.0, 4000);
    Wakes wakes(*m);
    feed(-73.0, 600);
    QCOMPARE(wakes.paints, 0);
    feed(-60.0, 200);
    QVERIFY(wakes.paints >= 1);
}

void tst_smeter::smoothingFollowsTheClock()
{
    // With no 10 ms timer in receive, the smoothing still runs by the
    // clock: a second after a reading the shown level has settled on it,
    // and a repaint tick saw it.
    auto m = newMeter();
    QTest::qWait(100);
    m->SetSMeterVal(-73.0);
    QTest::qWait(1100);
    // The microphone level is read from outside (the external meter):
    // reading it brings the steps up to the clock.
    m->currentMicValue();
    QVERIFY2(std::fabs(m->dbmSmoothedReading() + 73.0f) < 0.1f, qPrintable(QString::number(m->dbmSmoothedReading())));
    m->SetMicMeterVal(-8.0);
    QTest::qWait(1100);
    QVERIFY2(std::fabs(float(m->currentMicValue()) + 8.0f) < 0.1f, qPrintable(QString::number(m->currentMicValue())));
}

void tst_smeter::minimisedMeterRests_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("shown normal again") << false;
    QTest::newRow("shown maximised again") << true;
}

void tst_smeter::minimisedMeterRests()
{
    // While its window is minimised readings keep coming at the report rate
    // but nothing can be seen: no repaint tick, no repaint. Shown again, the
    // meter repaints at once, before any new reading, with the smoothing
    // brought up to the clock (the level of the last reading, settled).
    QFETCH(bool, maximised);
    auto m = newMeter();
    m->SetSMeterVal(-100.0);
    QTest::qWait(200);
    m->showMinimized();
    QVERIFY(m->isMinimized());
    QTest::qWait(100);
    Wakes wakes(*m);
    QElapsedTimer clock;
    clock.start();
    int readings = 0;
    while (clock.elapsed() < 400) {
        m->SetSMeterVal(-100.0 + readings);
        ++readings;
        QTest::qWait(20);
    }
    m->SetSMeterVal(-60.0);
    QTest::qWait(1100);
    QVERIFY(readings >= 10);
    QCOMPARE(wakes.timers, 0);
    QCOMPARE(wakes.paints, 0);
    // The readings themselves were all taken.
    QCOMPARE(m->dbmReading(), -60.0f);

    if (maximised)
        m->showMaximized();
    else
        m->showNormal();
    QVERIFY(!m->isMinimized());
    QTRY_VERIFY_WITH_TIMEOUT(wakes.paints >= 1, 10000);
    QVERIFY2(std::fabs(m->dbmSmoothedReading() + 60.0f) < 0.1f, qPrintable(QString::number(m->dbmSmoothedReading())));
    // Shown, readings are repainted by the throttle's tick as before.
    wakes.reset();
    m->SetSMeterVal(-30.0);
    QTRY_VERIFY_WITH_TIMEOUT(wakes.paints >= 1, 10000);
    QVERIFY(wakes.timers >= 1);
}

void tst_smeter::restFollowsTheWindow_data()
{
    QTest::addColumn<bool>("moveParent");
    QTest::newRow("its panel moves") << true;
    QTest::newRow("the meter moves") << false;
}

void tst_smeter::restFollowsTheWindow()
{
    // The rest follows the window that holds the meter now: moved from a
    // minimised window into a shown one (with its panel, or by itself), a
    // reading starts the repaint tick again; that window minimised, it
    // rests again, whatever the first window does.
    QFETCH(bool, moveParent);
    QWidget first;
    QWidget second;
    auto* panel = new QWidget(&first);
    auto* m = new SMeter(nullptr, false, panel);
    m->resize(170, 60);
    panel->resize(170, 60);
    first.resize(200, 80);
    second.resize(200, 80);
    first.show();
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    m->SetSMeterVal(-100.0);
    QTest::qWait(200);
    first.showMinimized();
    QVERIFY(first.isMinimized());
    QTest::qWait(100);
    Wakes wakes(*m);
    for (int i = 0; i < 5; ++i) {
        m->SetSMeterVal(-90.0 + i);
        QTest::qWait(30);
    }
    QCOMPARE(wakes.timers, 0);
    QCOMPARE(wakes.paints, 0);

    if (moveParent) {
        panel->setParent(&second);
        panel->show();
    } else {
        m->setParent(&second);
        m->show();
    }
    QCOMPARE(m->window(), &second);
    QTest::qWait(100);
    wakes.reset();
    m->SetSMeterVal(-50.0);
    QTRY_VERIFY_WITH_TIMEOUT(wakes.timers >= 1, 10000);

    second.showMinimized();
    QVERIFY(second.isMinimized());
    first.showNormal();
    QTest::qWait(200);
    wakes.reset();
    for (int i = 0; i < 5; ++i) {
        m->SetSMeterVal(-40.0 + i);
        QTest::qWait(30);
    }
    QCOMPARE(wakes.timers, 0);
    QCOMPARE(wakes.paints, 0);
    QCOMPARE(m->dbmReading(), -36.0f);
}

QTEST_MAIN(tst_smeter)
#include "tst_smeter.moc"
