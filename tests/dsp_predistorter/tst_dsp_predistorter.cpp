/*
 * Checks that the predistorter's setters bring values into range and report changes as debug
 * messages, and that process() returns the samples as they came. DebugCapture takes over Qt's
 * message handler for its lifetime, so a test can compare the reported text with the value stored.
 * The last test calls two setters from separate threads and then checks that the stored values
 * still obey the limits.
 */
#include "Predistorter.h"

#include "../dsp_support/SignalTools.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <thread>

namespace {

// The handler is global to the process and the list is shared, so use one capture at a time.
// Messages of other types are dropped while it is active. Create it after the object under test,
// so that anything reported during construction is not counted.
struct DebugCapture
{
    // The handler is a plain function without an object, hence a static list.
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        static QMutex mutex; // the setters may report from several threads
        QMutexLocker locker(&mutex);
        if (type == QtDebugMsg)
            messages().append(text);
    }
    // The previous handler is saved by the same call that installs the new one, and the list is
    // emptied so that messages from an earlier test do not count.
    DebugCapture() : previous(qInstallMessageHandler(handler)) { messages().clear(); }
    ~DebugCapture() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

} // namespace

class TestPredistorter : public QObject
{
    Q_OBJECT

private slots:
    void powerIsOddAndLimited_data();
    void powerIsOddAndLimited();
    void alphaIsLimited_data();
    void alphaIsLimited();
    void driveIsLimited_data();
    void driveIsLimited();
    void processLeavesSamples();
    void settersFromSeveralThreads();
};

void TestPredistorter::powerIsOddAndLimited_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<uint>("stored");
    QTest::addColumn<bool>("reported");
    // Even values go up to the next odd one and the ceiling is 101, so 100 and 200 both end there.
    // The last row expects no message because a new object already holds 3.
    QTest::newRow("0") << 0u << 1u << true;
    QTest::newRow("4") << 4u << 5u << true;
    QTest::newRow("7") << 7u << 7u << true;
    QTest::newRow("100") << 100u << 101u << true;
    QTest::newRow("200") << 200u << 101u << true;
    QTest::newRow("3, unchanged") << 3u << 3u << false;
}

void TestPredistorter::powerIsOddAndLimited()
{
    QFETCH(uint, value);
    QFETCH(uint, stored);
    QFETCH(bool, reported);
    Predistorter p;
    DebugCapture capture;
    p.setPow(value);
    QCOMPARE(p.pow(), stored);
    // The message carries the stored value, not the one passed in: for 200 it ends in 101.
    QCOMPARE(DebugCapture::messages().size(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(DebugCapture::messages().first(),
                 QString("void Predistorter::setPow(quint32) 49 ( %1 )").arg(stored));
}

void TestPredistorter::alphaIsLimited_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("-0.5") << -0.5 << 0.0 << "void Predistorter::setAlpha(double) 30 ( 0 )";
    QTest::newRow("1.5") << 1.5 << 1.0 << "void Predistorter::setAlpha(double) 30 ( 1 )";
    QTest::newRow("0.35") << 0.35 << 0.35 << "void Predistorter::setAlpha(double) 30 ( 0.35 )";
    // NaN compares false with both limits, so it needs a row of its own; 0 is expected.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0
                                  << "void Predistorter::setAlpha(double) 30 ( 0 )";
    // An empty text means that no message is expected, as alpha already is 0.2 in a new object.
    QTest::newRow("0.2, unchanged") << 0.2 << 0.2 << QString();
}

void TestPredistorter::alphaIsLimited()
{
    QFETCH(double, value);
    QFETCH(double, stored);
    QFETCH(QString, message);
    Predistorter p;
    DebugCapture capture;
    p.setAlpha(value);
    QCOMPARE(p.alpha(), stored);
    QCOMPARE(DebugCapture::messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

void TestPredistorter::driveIsLimited_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    QTest::newRow("-1") << -1.0 << 0.0;
    QTest::newRow("0.4") << 0.4 << 0.4;
    QTest::newRow("3") << 3.0 << 1.0;
}

void TestPredistorter::driveIsLimited()
{
    QFETCH(double, value);
    QFETCH(double, stored);
    Predistorter p;
    // The drive starts at full scale, which is also its upper limit.
    QCOMPARE(p.drive(), 1.0);
    p.setDrive(value);
    QCOMPARE(p.drive(), stored);
}

void TestPredistorter::processLeavesSamples()
{
    Predistorter p;
    // Enabled and with each parameter changed, so that a setting with any effect on the samples
    // would show.
    p.setEnable(true);
    p.setAlpha(0.9);
    p.setPow(9);
    p.setDrive(0.5);
    auto x = sigtest::noise(1000, 42u, 1.5);
    const auto original = x;
    p.process(x.data(), 1000);
    for (int i = 0; i < 1000; ++i) {
        QCOMPARE(x[size_t(i)].re, original[size_t(i)].re);
        QCOMPARE(x[size_t(i)].im, original[size_t(i)].im);
    }
    QVERIFY(p.enable());
}

void TestPredistorter::settersFromSeveralThreads()
{
    Predistorter p;
    DebugCapture capture; // the threads' messages stay out of the log
    std::thread a([&] {
        for (int i = 0; i < 2000; ++i)
            p.setPow(quint32(i % 50));
    });
    std::thread b([&] {
        for (int i = 0; i < 2000; ++i)
            p.setAlpha((i % 10) / 10.0);
    });
    // Both threads must have ended before the list is read, since messages() itself takes no lock.
    a.join();
    b.join();
    // At least one message is certain: the first setPow(0) changes the stored 3 to 1.
    QVERIFY(!DebugCapture::messages().isEmpty());
    // The order of the calls is left open, so the limits are checked rather than exact values.
    QCOMPARE(p.pow() % 2, 1u);
    QVERIFY(p.alpha() >= 0.0 && p.alpha() <= 1.0);
}

QTEST_GUILESS_MAIN(TestPredistorter)
#include "tst_dsp_predistorter.moc"
