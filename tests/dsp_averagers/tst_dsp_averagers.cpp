/*
 * Feeds averagers synthetic lines whose bins all hold one value, so the expected decibel reading
 * can be worked out by hand and compared with what comes back. Qt runs each test once per row of
 * the table built by the function of the same name ending in _data, where there is one. The tests
 * create their own averagers, so no averaging state passes between rows. The usual order is
 * spectrum size, averaging size, writes, then a read of the same length.
 */
#include "Memory.h"
#include "SpectrumAverager.h"
#include "SpectrumExpAverager.h"
#include "SpectrumLinearAverager.h"
#include "SpectrumRmsAverager.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace kalyx2;

namespace {

// Collects the debug messages written while it lives.
struct DebugCapture
{
    // The list is static because a Qt message handler is a plain function with no object to carry
    // state. It outlives a single capture, so the constructor has to empty it.
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }
    // Messages of other types are dropped, not passed on to the previous handler, so warnings stay
    // silent while a capture lives.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg)
            messages().append(text);
    }
    // Installing the handler returns the one it replaces, which is kept so that the destructor can
    // put it back even when a failed check leaves the test early.
    DebugCapture() : previous(qInstallMessageHandler(handler)) { messages().clear(); }
    ~DebugCapture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

// The int codes in the test tables end up here: 0 is linear, 1 is RMS, and any other value gives
// the exponential averager, so the result is not null.
std::unique_ptr<SpectrumAveragerAbstract> make(int type)
{
    switch (type) {
    case 0:
        return std::make_unique<SpectrumLinearAverager>();
    case 1:
        return std::make_unique<SpectrumRmsAverager>();
    default:
        return std::make_unique<SpectrumExpAverager>();
    }
}

std::vector<float> line(std::size_t n, float value)
{
    return std::vector<float>(n, value);
}

// The buffer starts at 12345, a value no test expects, so a read that leaves bins untouched fails
// the comparison instead of passing as plausible data.
std::vector<float> readLine(SpectrumAveragerAbstract& a, std::size_t n)
{
    std::vector<float> out(n, 12345.0f);
    a.read(out.data(), n);
    return out;
}

// The factor is 10 because the bins hold power: db(2.0) is about 3.01. The argument must be above
// zero, as zero gives minus infinity.
double db(double power)
{
    return 10.0 * std::log10(power);
}

} // namespace

class TestAveragers : public QObject
{
    Q_OBJECT

private slots:
    void averagingSizeIsClamped_data();
    void averagingSizeIsClamped();
    void linearAndRmsMeans_data();
    void linearAndRmsMeans();
    void exponentialFirstLineMatchesTable_data();
    void exponentialFirstLineMatchesTable();
    void exponentialSettlesNearInput();
    void nothingToReadGivesFloor_data();
    void nothingToReadGivesFloor();
    void wrongLengthIsRefused_data();
    void wrongLengthIsRefused();
    void spectrumSizeRestarts();
    void selectorRoutesByClampedType_data();
    void selectorRoutesByClampedType();
    void selectorKeepsStateOfUnusedAverager();
};

void TestAveragers::averagingSizeIsClamped_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<qulonglong>("requested");
    QTest::addColumn<qulonglong>("stored");
    for (int type = 0; type < 3; ++type) {
        const QByteArray t = QByteArray::number(type);
        QTest::newRow("zero " + t) << type << 0ull << 1ull;
        QTest::newRow("seven " + t) << type << 7ull << 7ull;
        QTest::newRow("fifty " + t) << type << 50ull << 30ull;
        // Casting -3 to std::size_t wraps to a huge positive number, so it must end at the upper
        // limit of 30, not at the lower limit of 1.
        QTest::newRow("negative through unsigned " + t) << type << qulonglong(std::size_t(-3)) << 30ull;
    }
}

void TestAveragers::averagingSizeIsClamped()
{
    QFETCH(int, type);
    QFETCH(qulonglong, requested);
    QFETCH(qulonglong, stored);
    auto a = make(type);
    a->setAveragingSize(requested);
    QCOMPARE(qulonglong(a->averagingSize()), stored);
}

void TestAveragers::linearAndRmsMeans_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QVector<float>>("values");
    QTest::addColumn<double>("expectedDb");
    // The offset of +0.7 dB is part of the line.
    QTest::newRow("linear one line") << 0 << 4 << QVector<float>{1.0f} << 0.7;
    // The mean is taken over the lines written so far, not over the window: (1 + 3) / 2 = 2, where
    // dividing by 4 would give 1.
    QTest::newRow("linear two of four") << 0 << 4 << QVector<float>{1.0f, 3.0f} << db(2.0) + 0.7;
    // With room for two lines, the third write pushes out the 1.0, leaving (3 + 5) / 2 = 4.
    QTest::newRow("linear oldest replaced") << 0 << 2 << QVector<float>{1.0f, 3.0f, 5.0f} << db(4.0) + 0.7;
    // The squares of the powers are averaged before the root: (1 + 9) / 2 = 5, whose root is about
    // 2.236, or 3.49 dB before the offset.
    QTest::newRow("rms two lines") << 1 << 2 << QVector<float>{1.0f, 3.0f} << db(std::sqrt(5.0)) + 0.7;
    QTest::newRow("rms oldest replaced") << 1 << 2 << QVector<float>{1.0f, 3.0f, 4.0f}
                                         << db(std::sqrt((9.0 + 16.0) / 2.0)) + 0.7;
    QTest::newRow("rms single") << 1 << 1 << QVector<float>{9.0f, 2.0f} << db(2.0) + 0.7;
}

// Runs the same values through three routes: write then read, filling the averager's own buffer,
// and the combined call. The vector comparisons use plain equality, so the routes must agree bit
// for bit there.
void TestAveragers::linearAndRmsMeans()
{
    QFETCH(int, type);
    QFETCH(int, frames);
    QFETCH(QVector<float>, values);
    QFETCH(double, expectedDb);
    const std::size_t n = 64;
    auto a = make(type);
    a->setSpectrumSize(n);
    a->setAveragingSize(static_cast<std::size_t>(frames));
    for (float v : values) {
        auto l = line(n, v);
        a->write(l.data(), n);
    }
    const auto out = readLine(*a, n);
    for (float v : out)
        QVERIFY2(std::fabs(v - expectedDb) < 1e-3, qPrintable(QString::number(v)));
    // line() is what read copies out.
    const REAL32* kept = a->line(n);
    QVERIFY(kept != nullptr);
    QCOMPARE(std::vector<float>(kept, kept + n), out);
    // The same lines made in the place the averager offers give the same
    // line, and leave the lines before them alone.
    auto b = make(type);
    b->setSpectrumSize(n);
    b->setAveragingSize(static_cast<std::size_t>(frames));
    for (float v : values) {
        // The place is asked for again before each write, since the previous one now holds a line
        // that is part of the average.
        REAL32* place = b->nextLine(n);
        QVERIFY(place != nullptr);
        // On a cache-line boundary, as the vector routines want it.
        QCOMPARE(reinterpret_cast<std::uintptr_t>(place) % sigproc::alignment, std::uintptr_t(0));
        // A request with the wrong length, made between getting the place and writing it, must
        // return null without disturbing the place already handed out.
        QVERIFY(b->nextLine(n + 1) == nullptr);
        std::fill_n(place, n, v);
        b->write(place, n);
    }
    QCOMPARE(readLine(*b, n), out);
    // Written and read in one call, with a correction: the line plus the
    // correction (to a rounding), and read afterwards the line itself.
    auto c = make(type);
    c->setSpectrumSize(n);
    c->setAveragingSize(static_cast<std::size_t>(frames));
    std::vector<float> corrected(n, 0.0f);
    for (float v : values) {
        auto l = line(n, v);
        // The output is overwritten on each pass, so only the result after the last value is
        // checked below.
        c->writeAndRead(l.data(), corrected.data(), n, -3.25f);
    }
    for (std::size_t i = 0; i < n; ++i)
        QVERIFY2(std::fabs(corrected[i] - (out[i] - 3.25f)) < 1e-5f, qPrintable(QString::number(corrected[i])));
    QCOMPARE(readLine(*c, n), out);
    // A line of another length is refused: silence with the correction.
    auto wrong = line(n + 1, 1.0f);
    std::vector<float> silence(n + 1, 0.0f);
    // The expected -183.25 is the floor of -180 plus the correction of -3.25. The read that
    // follows shows that the refused line did not enter the average.
    c->writeAndRead(wrong.data(), silence.data(), n + 1, -3.25f);
    for (float v : silence)
        QCOMPARE(v, -183.25f);
    QCOMPARE(readLine(*c, n), out);
}

// The expected reading is db(weight) plus the correction: for 1 frame, about -1.267 - 3.830 =
// -5.097 dB.
void TestAveragers::exponentialFirstLineMatchesTable_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("weight");
    QTest::addColumn<double>("correctionDb");
    QTest::newRow("1") << 1 << 0.7468966 << -3.8303;
    QTest::newRow("3") << 3 << 0.7606897 << -4.2457;
    QTest::newRow("4") << 4 << 0.7675862 << -4.4432;
    QTest::newRow("30") << 30 << 0.9468966 << -11.2630;
}

void TestAveragers::exponentialFirstLineMatchesTable()
{
    QFETCH(int, frames);
    QFETCH(double, weight);
    QFETCH(double, correctionDb);
    SpectrumExpAverager a;
    a.setSpectrumSize(32);
    a.setAveragingSize(static_cast<std::size_t>(frames));
    a.reset();
    auto l = line(32, 1.0f);
    a.write(l.data(), 32);
    // One line of 1.0 leaves weight * 1.0 in every bin.
    const auto out = readLine(a, 32);
    QVERIFY(std::fabs(out[0] - (db(weight) + correctionDb)) < 2e-3);
    // Equal first and last bins show that the processing reached both ends of the line.
    QCOMPARE(out.front(), out.back());
}

void TestAveragers::exponentialSettlesNearInput()
{
    SpectrumExpAverager a;
    a.setSpectrumSize(16);
    a.setAveragingSize(3);
    auto l = line(16, 1.0f);
    for (int i = 0; i < 200; ++i)
        a.write(l.data(), 16);
    const auto out = readLine(a, 16);
    // The expected value fits a recurrence y = w * (y + x) with the weight for 3 frames,
    // 0.7606897: it settles at w / (1 - w), about 3.179 or 5.022 dB, and the correction of -4.2457
    // brings that to 0.777.
    QVERIFY2(std::fabs(out[5] - 0.777) < 0.01, qPrintable(QString::number(out[5])));
    // A power 100 times higher reads 20 dB higher.
    auto loud = line(16, 100.0f);
    // There is no reset here, so these 200 writes must also make the earlier quiet lines fade out.
    for (int i = 0; i < 200; ++i)
        a.write(loud.data(), 16);
    QVERIFY(std::fabs(readLine(a, 16)[5] - 20.777) < 0.01);
}

void TestAveragers::nothingToReadGivesFloor_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("readLength");
    QTest::newRow("linear before any write") << 0 << 64;
    QTest::newRow("rms before any write") << 1 << 64;
    QTest::newRow("linear wrong length") << 0 << 63;
    QTest::newRow("exponential wrong length") << 2 << 65;
}

void TestAveragers::nothingToReadGivesFloor()
{
    QFETCH(int, type);
    QFETCH(int, readLength);
    auto a = make(type);
    a->setSpectrumSize(64);
    a->setAveragingSize(4);
    // Rows with a wrong length store a good line first, so their floor comes from the length
    // mismatch and not from an empty averager.
    if (readLength != 64) {
        auto l = line(64, 1.0f);
        a->write(l.data(), 64);
    }
    const auto out = readLine(*a, static_cast<std::size_t>(readLength));
    for (float v : out)
        QCOMPARE(v, -180.0f);
    QVERIFY(a->line(static_cast<std::size_t>(readLength)) == nullptr);
}

void TestAveragers::wrongLengthIsRefused_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("signature");
    // The text must match the logged signature character for character, spaces included, so
    // renaming write or changing its parameters means updating these rows.
    QTest::newRow("linear") << 0 << "virtual void kalyx2::SpectrumLinearAverager::write(REAL32 *, std::size_t)";
    QTest::newRow("rms") << 1 << "virtual void kalyx2::SpectrumRmsAverager::write(REAL32 *, std::size_t)";
    QTest::newRow("exponential") << 2 << "virtual void kalyx2::SpectrumExpAverager::write(REAL32 *, std::size_t)";
}

void TestAveragers::wrongLengthIsRefused()
{
    QFETCH(int, type);
    QFETCH(QString, signature);
    auto a = make(type);
    a->setSpectrumSize(64);
    a->setAveragingSize(2);
    auto good = line(64, 1.0f);
    a->write(good.data(), 64);
    const auto before = readLine(*a, 64);

    // Capture begins after the setup and the good write, so the single expected message can only
    // come from the refused write.
    DebugCapture capture;
    auto bad = line(65, 1000.0f);
    a->write(bad.data(), 65);
    QCOMPARE(DebugCapture::messages().size(), 1);
    QVERIFY(DebugCapture::messages().first().contains(signature));
    QVERIFY(DebugCapture::messages().first().contains("incorrect input buffer size!"));
    QCOMPARE(readLine(*a, 64), before);
    // The frames are unchanged too: the next good line averages with the first.
    auto three = line(64, 3.0f);
    a->write(three.data(), 64);
    // Only the linear result is checked here: (1 + 3) / 2 = 2, with no trace of the 1000.
    if (type == 0)
        QVERIFY(std::fabs(readLine(*a, 64)[0] - (db(2.0) + 0.7)) < 1e-3);
}

void TestAveragers::spectrumSizeRestarts()
{
    SpectrumLinearAverager a;
    a.setAveragingSize(4);
    a.setSpectrumSize(128);
    auto l = line(128, 1.0f);
    a.write(l.data(), 128);
    // One line of 1.0 is 0 dB, so a reading of 0.7 afterwards means the stored line survived.
    a.setSpectrumSize(128); // same size: nothing
    QCOMPARE(readLine(a, 128)[0], 0.7f);
    // A different size drops the stored lines, hence the floor, but keeps the averaging size that
    // was set before either spectrum size.
    a.setSpectrumSize(256);
    QCOMPARE(qulonglong(a.spectrumSize()), 256ull);
    QCOMPARE(readLine(a, 256)[0], -180.0f);
    QCOMPARE(qulonglong(a.averagingSize()), 4ull);
}

void TestAveragers::selectorRoutesByClampedType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("stored");
    QTest::newRow("negative is linear") << -1 << 0;
    QTest::newRow("rms") << 1 << 1;
    QTest::newRow("five is exponential") << 5 << 2;
}

// A standalone averager given the same lines serves as the reference. The values 1 and 4 tell the
// types apart: the linear mean is 2.5, the RMS about 2.92.
void TestAveragers::selectorRoutesByClampedType()
{
    QFETCH(int, type);
    QFETCH(int, stored);
    SpectrumAverager selector;
    selector.setSpectrumSize(32);
    selector.setAveragingSize(3);
    // The type is chosen after both sizes, so the sizes must also reach averagers that were not
    // selected when they were set.
    selector.setType(static_cast<SpectrumAverager::Type>(type));
    QCOMPARE(int(selector.type()), stored);

    auto reference = make(stored);
    reference->setSpectrumSize(32);
    reference->setAveragingSize(3);
    for (float v : {1.0f, 4.0f}) {
        auto l = line(32, v);
        selector.write(l.data(), 32);
        reference->write(l.data(), 32);
    }
    std::vector<float> out(32);
    selector.read(out.data(), 32);
    QCOMPARE(out, readLine(*reference, 32));
}

// The first write comes before any setType call and relies on linear being the selector's starting
// type.
void TestAveragers::selectorKeepsStateOfUnusedAverager()
{
    SpectrumAverager selector;
    selector.setSpectrumSize(16);
    selector.setAveragingSize(4);
    auto two = line(16, 2.0f);
    selector.write(two.data(), 16); // linear
    selector.setType(SpectrumAverager::Rms);
    auto eight = line(16, 8.0f);
    selector.write(eight.data(), 16);
    selector.setType(SpectrumAverager::Linear);
    std::vector<float> out(16);
    selector.read(out.data(), 16);
    // The linear average still holds only its own line of 2.0.
    QVERIFY(std::fabs(out[3] - (db(2.0) + 0.7)) < 1e-3);
    selector.reset();
    selector.read(out.data(), 16);
    QCOMPARE(out[3], -180.0f);
}

// This main creates an application object without a GUI, so the tests need no display. The moc
// include after it is required because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(TestAveragers)
#include "tst_dsp_averagers.moc"
