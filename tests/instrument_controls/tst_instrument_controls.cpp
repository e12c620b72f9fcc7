// The band stack, the notch filter store and its editor, the microphone
// selector and the CTCSS control on a recorded command bus.

#include "BandStack.h"
#include "CtcssControl.h"
#include "Manager.h"
#include "MicSync.h"
#include "MicrophoneControl.h"
#include "RadioNotchFilterControl.h"
#include "RadioNotchFilterWidget.h"
#include "ZQAudioServer.h"
#include "sqlControlAbstract.h"
#include "tarvCommand.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
// Index 0 is 40M and index 1 is 20M throughout the band stack tests. The names also form the
// settings groups, such as stack_40M, and the upper edge 7300000 is the limit probed by the
// reading rows.
QList<DeviceFunctionsAbstract::AmatureBand> testBands()
{
    return {{7000000, 7300000, QStringLiteral("40M")}, {14000000, 14350000, QStringLiteral("20M")}};
}

// Takes the place of the squelch control and notes the two calls in order, so the test can compare
// the whole sequence as strings.
class RecordedSql : public sqlControlAbstract
{
public:
    QStringList log;
    void setEnableCTCSS(bool state) override { log << QStringLiteral("ctcss:%1").arg(int(state)); }
    void update() override { log << QStringLiteral("update"); }
};

// One message as "id,arg,arg".
QString text(const QVariant& message)
{
    // The first part is the message id. Booleans are turned into 0 or 1 because QVariant would
    // print them as true and false: {169, 2, true} becomes "169,2,1".
    QStringList parts;
    for (const QVariant& v : message.toList())
        parts << (v.userType() == QMetaType::Bool ? QString::number(int(v.toBool())) : v.toString());
    return parts.join(QLatin1Char(','));
}
} // namespace

// The notch filter store, MicSync and the audio server are single instances that outlive a test,
// so tests using them first bring them to a known state. Band stacks and CTCSS controls are built
// afresh in each test.
class TestInstrumentControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bandStackPresses();
    void bandStackBandChange();
    void bandStackAppend();
    void bandStackFile();
    void bandStackRead_data();
    void bandStackRead();
    void notchStoreBands();
    void notchStoreParams();
    void notchStoreEmptyGroup();
    void notchStoreWidths_data();
    void notchStoreWidths();
    void notchStoreThreads();
    void notchEditorLoadsBand();
    void notchEditorRows();
    void microphones();
    void ctcss_data();
    void ctcss();
};

// QSignalSpy can keep an argument only if its type is known to the meta-type system, so the
// registration has to come before the first spy on the store.
void TestInstrumentControls::initTestCase()
{
    // The store's signals carry size_t.
    qRegisterMetaType<size_t>("size_t");
}

void TestInstrumentControls::bandStackPresses()
{
    BandStack stack;
    stack.init(testBands());
    // Each entry gets values that give away its position: entry 2 has centre 7100000, filter 2000
    // and modulation 5.
    for (int i = 0; i < 3; ++i)
        stack.insertState(i, QStringLiteral("40M"), 7000000 + i * 50000, 1000 * i, 3u + unsigned(i));
    stack.insertState(5, QStringLiteral("40M"), 7200000, 0, 4); // position out of range
    stack.setDefault(QStringLiteral("80M"), 3500000, 0, 3);      // no such band
    QSignalSpy states(&stack, &BandStack::state);
    QSignalSpy ids(&stack, &BandStack::currentId);
    // Ids are counted from 1 while positions are counted from 0, so the untouched current entry 0
    // answers 1.
    QCOMPARE(stack.getCurrentId(0), 1);
    // 40M is already current after init, so the first press steps at once from id 1 to 2. The
    // third press wraps from 3 to 1.
    const QList<int> shown{2, 3, 1, 2};
    for (int press = 0; press < shown.size(); ++press) {
        stack.setCurrentBand(0, false);
        QCOMPARE(ids.last().at(0).toInt(), shown[press]);
        const auto param = states.last().at(0).value<BandStackParam>();
        const int entry = shown[press] - 1;
        QCOMPARE(param.centerFreq, 7000000.0 + entry * 50000);
        QCOMPARE(param.filterFreq, 1000.0 * entry);
        QCOMPARE(param.modulation, 3u + unsigned(entry));
    }
    QCOMPARE(states.count(), 4);
    QCOMPARE(ids.count(), 4);
    // A band index out of range answers id 1, the same as a fresh band; getParam is the call that
    // reports the bad index, through its flag.
    QCOMPARE(stack.getCurrentId(7), 1);
    // Starts as true, so the false checked below must have been written by getParam.
    bool ok = true;
    stack.getParam(7, ok);
    QVERIFY(!ok);
}

void TestInstrumentControls::bandStackBandChange()
{
    BandStack stack;
    stack.init(testBands());
    // setSwitchStack steps within the current band, so the band has to be chosen first.
    stack.setSwitchBand(1);
    stack.setSwitchStack(); // 20M now at entry 2
    QSignalSpy states(&stack, &BandStack::state);
    QSignalSpy ids(&stack, &BandStack::currentId);
    // Pressing another band only announces that band's remembered entry; no state is sent and the
    // entry does not step. 40M is still at id 1, and 20M comes back at id 2.
    stack.setCurrentBand(0, false);
    QCOMPARE(states.count(), 0);
    QCOMPARE(ids.count(), 1);
    QCOMPARE(ids.at(0).at(0).toInt(), 1);
    stack.setCurrentBand(1, false);
    QCOMPARE(states.count(), 0);
    QCOMPARE(ids.last().at(0).toInt(), 2);
    // Forced: silent, and the same band then steps.
    stack.setCurrentBand(0, true);
    QCOMPARE(ids.count(), 2);
    // 40M became current in the forced call, so this press counts as a repeat: the id goes from 1
    // to 2 and the state is sent.
    stack.setCurrentBand(0, false);
    QCOMPARE(states.count(), 1);
    QCOMPARE(ids.last().at(0).toInt(), 2);
    // An unknown band index is ignored, leaving the count at the three announcements made so far.
    stack.setCurrentBand(9, false);
    QCOMPARE(ids.count(), 3);
}

void TestInstrumentControls::bandStackAppend()
{
    BandStack stack;
    stack.init(testBands());
    stack.appendState(7074000, 1500, 8, 12, 4.0);
    bool ok = false;
    QCOMPARE(stack.getParam(0, ok).zoomScale, 4.0);
    QVERIFY(ok);
    // A change of one part in a million must still be stored. QCOMPARE on doubles tolerates about
    // one part in 10^12, so it would notice if the old 4.0 had stayed.
    stack.appendState(7074000, 1500, 8, 12, 4.0 * (1 + 1e-6));
    QCOMPARE(stack.getParam(0, ok).zoomScale, 4.0 * (1 + 1e-6));
    QCOMPARE(stack.getParam(0, ok).centerFreq, 7074000.0);
    QCOMPARE(stack.getParam(1, ok).centerFreq, 0.0); // other bands untouched
}

void TestInstrumentControls::bandStackFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stack.ini"));
    {
        BandStack stack;
        stack.init(testBands());
        // The fractions show how values are written: 7074000.7 is stored as 7074000 and -1200.5 as
        // -1200, cut towards zero and not rounded.
        stack.insertState(1, QStringLiteral("40M"), 7074000.7, -1200.5, 7);
        stack.setSwitchStack(); // 40M at entry 1
        // The settings object lives in the inner block because its destructor writes the file to
        // disk, which must happen before Python opens it.
        QSettings settings(path, QSettings::IniFormat);
        stack.writeSettings(&settings);
    }
    QProcess python;
    // A second INI reader proves that the file is plain INI and not just readable by QSettings.
    // optionxform is replaced because configparser otherwise turns keys into lower case and
    // centerFreq_1 would not be found.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser,sys\n"
                                 "c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1])\n"
                                 "s=c['stack_40M']\n"
                                 "print(s['current'], s['centerFreq_1'], s['filterFreq_1'], s['modulation_1'], "
                                 "s['zoomScale_1'], c['stack_20M']['centerFreq_0'])"),
                  path});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    // The current entry is stored counted from 0, so the file holds 1 where getCurrentId answers
    // 2. The zoom never set is written as 1, and the untouched 20M entry as centre 0.
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("1 7074000 -1200 7 1 0"));

    BandStack again;
    again.init(testBands());
    QSettings settings(path, QSettings::IniFormat);
    QSignalSpy states(&again, &BandStack::state);
    again.readSettings(&settings);
    // Reading restores the entries silently; a state signal appears only when a band is pressed.
    QCOMPARE(states.count(), 0);
    bool ok = false;
    const BandStackParam p = again.getParam(0, ok);
    QCOMPARE(again.getCurrentId(0), 2);
    QCOMPARE(p.centerFreq, 7074000.0);
    QCOMPARE(p.filterFreq, -1200.0);
    QCOMPARE(p.modulation, 7u);
}

void TestInstrumentControls::bandStackRead_data()
{
    // An empty key leaves the valid file as it is, a key with a value replaces that value, and a
    // key with an invalid QVariant is removed. The last three columns are the id after reading and
    // the centre and zoom of entry 1.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("centre1");
    QTest::addColumn<double>("zoom1");
    QTest::newRow("valid") << QString() << QVariant() << 2 << 7100000.0 << 2.0;
    // Stored positions run from 0 to 2. With 3, or with no position at all, the whole band is left
    // at its defaults, hence id 1, centre 0 and zoom 1.
    QTest::newRow("current 3") << "current" << QVariant(3) << 1 << 0.0 << 1.0;
    QTest::newRow("no current") << "current" << QVariant() << 1 << 0.0 << 1.0;
    // One bad centre or modulation drops that whole entry, its valid zoom of 2 included, but the
    // stored position still counts. The band edge itself, 7300000, is accepted.
    QTest::newRow("centre 1 Hz outside") << "centerFreq_1" << QVariant(7300001) << 2 << 0.0 << 1.0;
    QTest::newRow("centre at the edge") << "centerFreq_1" << QVariant(7300000) << 2 << 7300000.0 << 2.0;
    QTest::newRow("mode 11") << "modulation_1" << QVariant(11) << 2 << 0.0 << 1.0;
    QTest::newRow("zoom 32") << "zoomScale_1" << QVariant(32.0) << 2 << 7100000.0 << 32.0;
    // A bad zoom is milder than a bad centre: it alone falls back to 1 and the centre 7100000 is
    // kept. 32 is still accepted, while 32.5 and 0.5 are not.
    QTest::newRow("zoom 32.5") << "zoomScale_1" << QVariant(32.5) << 2 << 7100000.0 << 1.0;
    QTest::newRow("zoom 0.5") << "zoomScale_1" << QVariant(0.5) << 2 << 7100000.0 << 1.0;
}

void TestInstrumentControls::bandStackRead()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, current);
    QFETCH(double, centre1);
    QFETCH(double, zoom1);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("stack_40M"));
    settings.setValue(QStringLiteral("current"), 1);
    // Entry 1 gets centre 7100000 and zoom 2, the values expected in the rows where it survives
    // unchanged.
    for (int i = 0; i < 3; ++i) {
        settings.setValue(QStringLiteral("centerFreq_%1").arg(i), 7000000 + i * 100000);
        settings.setValue(QStringLiteral("modulation_%1").arg(i), 3);
        settings.setValue(QStringLiteral("zoomScale_%1").arg(i), 2.0);
    }
    if (!key.isEmpty()) {
        if (value.isValid())
            settings.setValue(key, value);
        else
            settings.remove(key);
    }
    // The group has to be closed first, because groups of QSettings nest and the stack would
    // otherwise look below stack_40M for its own group.
    settings.endGroup();
    BandStack stack;
    stack.init(testBands());
    stack.readSettings(&settings);
    QCOMPARE(stack.getCurrentId(0), current);
    stack.setCurrentBand(0, true);
    // getParam shows just the current entry, so the test has to step to the one it wants. How many
    // steps are made here does not matter: stepping wraps round the three entries, so the loop
    // below reaches id 2 from anywhere.
    for (int i = 1; i < current; ++i)
        stack.setSwitchStack();
    // Entry 1 (shown as 2) is what the row is about; read it by stepping to it.
    while (stack.getCurrentId(0) != 2)
        stack.setSwitchStack();
    bool ok = false;
    const BandStackParam p = stack.getParam(0, ok);
    QCOMPARE(p.centerFreq, centre1);
    QCOMPARE(p.zoomScale, zoom1);
}

void TestInstrumentControls::notchStoreBands()
{
    // This is the one store shared by the notch tests, so bands and filters set by an earlier test
    // are still in it.
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    store->setBands(4);
    store->setEnableFilters(1, true);
    store->setParam(1, 2, true, 7074000, 300);
    QSignalSpy params(store, &RadioNotchFilterControlAbstract::paramChanged);
    QSignalSpy enables(store, &RadioNotchFilterControlAbstract::enableFiltersChanged);
    store->setBands(4); // the same count keeps everything
    QCOMPARE(store->param(1, 2), std::make_tuple(true, 7074000.0, 300.0));
    QVERIFY(store->enableFilters(1));
    // A new band count resets switches and frequencies, also in bands that existed before: band 1
    // loses 7074000 for 200 Hz but keeps its width of 300. A band added by the change starts with
    // width 0.
    store->setBands(5);
    QCOMPARE(store->bands(), size_t(5));
    QVERIFY(!store->enableFilters(1));
    QCOMPARE(store->param(1, 2), std::make_tuple(false, 200.0, 300.0)); // width kept
    QCOMPARE(store->param(4, 7), std::make_tuple(false, 200.0, 0.0));   // new band
    // Resizing is silent, so whoever shows the filters is not told of the reset by these two
    // signals.
    QCOMPARE(params.count(), 0);
    QCOMPARE(enables.count(), 0);
    QCOMPARE(store->filters(), size_t(8));
}

void TestInstrumentControls::notchStoreParams()
{
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    // Two different counts in a row guarantee at least one real change, and with it a reset,
    // whatever count the previous test left. A single setBands(2) would do nothing if there were
    // already two bands.
    store->setBands(3);
    store->setBands(2);
    store->setParam(1, 0, true, 14074000, 200);
    QSignalSpy params(store, &RadioNotchFilterControlAbstract::paramChanged);
    QSignalSpy enables(store, &RadioNotchFilterControlAbstract::enableFiltersChanged);
    // Index 8 is the first beyond the eight filters, and the next call uses the first band beyond
    // the count; both are dropped without a signal.
    store->setParam(1, 8, true, 14074000, 200);
    store->setParam(store->bands(), 0, true, 14074000, 200);
    // The shift is about 0.0000014 Hz on 14074000, which is taken as the same value.
    store->setParam(1, 0, true, 14074000 * (1 + 1e-13), 200 * (1 - 1e-13));
    store->setEnableFilters(1, false);
    QCOMPARE(params.count(), 0);
    QCOMPARE(enables.count(), 0);
    // One part in 10^9, here about 0.014 Hz, does count as a change.
    store->setParam(1, 0, true, 14074000 * (1 + 1e-9), 200);
    QCOMPARE(params.count(), 1);
    // A changed filter also announces its band's main switch, although that switch did not change:
    // it is sent as still off.
    QCOMPARE(enables.count(), 1);
    QCOMPARE(enables.at(0).at(1).toBool(), false);
    // Quiet answers out of range: the engine may ask from its own threads.
    QCOMPARE(store->param(9, 9), std::make_tuple(false, 0.0, 0.0));
    // The answer for a band that does not exist is "off", the same as for a real band switched
    // off, so it cannot be used to test whether the band exists.
    QVERIFY(!store->enableFilters(9));
}

void TestInstrumentControls::notchStoreEmptyGroup()
{
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    store->setBands(1);
    store->setBands(3);
    // All 24 filters are switched on with width 200 and different frequencies, so that whatever an
    // empty file changes or keeps shows up.
    for (size_t b = 0; b < 3; ++b) {
        store->setEnableFilters(b, true);
        for (size_t j = 0; j < 8; ++j)
            store->setParam(b, j, true, 1000000.0 * (b + 1) + j * 5000, 200);
    }
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("n.ini")), QSettings::IniFormat);
    QSignalSpy params(store, &RadioNotchFilterControlAbstract::paramChanged);
    QSignalSpy enables(store, &RadioNotchFilterControlAbstract::enableFiltersChanged);
    // Nothing was stored, so switches read as off and widths as 50, the smallest allowed, while
    // each frequency keeps its value in the store. Unlike resizing, reading announces all 3 x 8
    // filters and the 3 bands.
    store->readSettings(&settings);
    QCOMPARE(params.count(), 24);
    QCOMPARE(enables.count(), 3);
    for (size_t b = 0; b < 3; ++b) {
        QVERIFY(!store->enableFilters(b));
        for (size_t j = 0; j < 8; ++j)
            QCOMPARE(store->param(b, j), std::make_tuple(false, 1000000.0 * (b + 1) + j * 5000, 50.0));
    }
    // Signals come band by band: number 9 is 1 x 8 + 1, so band 1, filter 1. Argument 4 is the
    // width.
    QCOMPARE(params.at(9).at(0).value<size_t>(), size_t(1));
    QCOMPARE(params.at(9).at(4).toDouble(), 50.0);
}

void TestInstrumentControls::notchStoreWidths_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<double>("readWidth");
    QTest::addColumn<double>("readFrequency");
    // Widths are limited to 50 up to 5000: 20 becomes 50 and 9000 becomes 5000.
    QTest::newRow("20") << qint64(20) << qint64(7100000) << 50.0 << 7100000.0;
    QTest::newRow("9000") << qint64(9000) << qint64(7100000) << 5000.0 << 5000.0 * 0 + 7100000.0;
    QTest::newRow("in range") << qint64(350) << qint64(7100000) << 350.0 << 7100000.0;
    // A stored frequency of zero or below is not taken; the 7050000 that the test put into the
    // store beforehand stays.
    QTest::newRow("frequency 0 keeps") << qint64(350) << qint64(0) << 350.0 << 7050000.0;
    QTest::newRow("frequency negative keeps") << qint64(350) << qint64(-5) << 350.0 << 7050000.0;
}

void TestInstrumentControls::notchStoreWidths()
{
    QFETCH(qint64, width);
    QFETCH(qint64, frequency);
    QFETCH(double, readWidth);
    QFETCH(double, readFrequency);
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    store->setBands(2);
    store->setParam(0, 3, false, 7050000.0, 200.0);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("n.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("RadioNotchFilter/band0/width3"), width);
    settings.setValue(QStringLiteral("RadioNotchFilter/band0/frequency3"), frequency);
    // The switches are stored as integers, and 5 shows that values other than 1 also read as on.
    settings.setValue(QStringLiteral("RadioNotchFilter/band0/enable3"), 5);
    settings.setValue(QStringLiteral("RadioNotchFilter/band0/active"), 1);
    store->readSettings(&settings);
    QCOMPARE(store->param(0, 3), std::make_tuple(true, readFrequency, readWidth));
    QVERIFY(store->enableFilters(0));

    // Written back truncated to whole hertz.
    store->setParam(0, 4, true, 7123456.9, 250.7);
    QSettings out(dir.filePath(QStringLiteral("o.ini")), QSettings::IniFormat);
    store->writeSettings(&out);
    // 7123456.9 becomes 7123456 and 250.7 becomes 250; rounding would have given 7123457 and 251.
    QCOMPARE(out.value(QStringLiteral("RadioNotchFilter/band0/frequency4")).toLongLong(), qint64(7123456));
    QCOMPARE(out.value(QStringLiteral("RadioNotchFilter/band0/width4")).toLongLong(), qint64(250));
    QCOMPARE(out.value(QStringLiteral("RadioNotchFilter/band0/active")).toInt(), 1);
    // The last filter of the last band was not set in this test, yet it has its key: writing
    // covers untouched filters too.
    QVERIFY(out.contains(QStringLiteral("RadioNotchFilter/band1/enable7")));
}

void TestInstrumentControls::notchStoreThreads()
{
    // The engine reads from its own threads while the GUI thread resizes and
    // writes: every filter read is one that was written whole.
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    // From filters all reset (a change of the band count resets them): the
    // store is shared, and a filter the tests before left set (7123456.9 Hz
    // wide 250.7) counted as torn when the reader came first.
    store->setBands(1);
    store->setBands(2);
    // The flag and the counters are shared by two threads and so are atomic; the store itself gets
    // no lock from the test.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::thread reader([&]() {
        while (!stop.load()) {
            // Both loops deliberately run past the end at times: there are 3 or 4 bands and 8
            // filters. Such a read answers frequency 0, which is why 0 is not counted as torn.
            for (size_t b = 0; b < 4; ++b)
                for (size_t j = 0; j < 9; ++j) {
                    // One call fetches frequency and width together. Two separate calls could
                    // straddle a write and look torn although the store is correct.
                    const auto p = store->param(b, j);
                    const double freq = std::get<1>(p);
                    const double width = std::get<2>(p);
                    // Written pairs: (f, f / 1000) or a reset (200 Hz, any width).
                    if (freq != 200.0 && freq != 0.0 && width != freq / 1000.0)
                        ++torn;
                    // The result is unused; the call just adds reads of the band switches while
                    // the bands are being resized.
                    store->enableFilters(b);
                    ++reads;
                }
        }
    });
    for (int round = 0; round < 200; ++round) {
        // Even rounds set 4 bands and odd ones 3, so every round really resizes and resets the
        // store under the reader.
        store->setBands(round % 2 ? 3 : 4);
        for (size_t j = 0; j < 8; ++j) {
            // The width is computed from the frequency just as the reader does it, so an exact
            // comparison of doubles holds. Band j % 3 exists with 3 bands as well as with 4.
            const double f = 1000000.0 + round * 1000 + j;
            store->setParam(j % 3, j, true, f, f / 1000.0);
        }
    }
    // The writer may finish before the other thread has properly started; without enough reads a
    // count of zero torn pairs would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(reads.load() > 1000, 30000);
    stop = true;
    reader.join();
    QCOMPARE(torn.load(), 0);
}

void TestInstrumentControls::notchEditorLoadsBand()
{
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    store->setBands(1);
    store->setBands(3);
    for (size_t j = 0; j < 8; ++j) {
        store->setParam(0, j, j % 2 == 0, 7000000.0 + j * 5000, 200 + j);
        store->setParam(1, j, j % 3 == 0, 14000000.0 + j * 7000, 300 + j);
    }
    // The editor's fields hold whole hertz, so this is the one row of band 1 that cannot be shown
    // as stored; it becomes 14074001.
    store->setParam(1, 5, true, 14074000.6, 400);
    store->setEnableFilters(1, true);
    RadioNotchFilterWidget editor;
    // The limits are set before a band is loaded, so that the frequencies of both the 7 MHz and
    // the 14 MHz rows fit the fields.
    editor.setFrequencyLimits(0, 60000000);
    editor.setBand(2);
    editor.setBand(0); // the 7 MHz rows
    QCOMPARE(editor.findChild<QSpinBox*>(QStringLiteral("sbFreq_3"))->value(), 7015000);

    // The spies start after the editor has loaded band 0, so they see nothing but the change to
    // band 1.
    QSignalSpy params(store, &RadioNotchFilterControlAbstract::paramChanged);
    QSignalSpy freqs(&editor, &RadioNotchFilterWidget::frequencyChanged);
    QSignalSpy switches(&editor, &RadioNotchFilterWidget::enableFiltersChanged);
    editor.setBand(1);
    // Only the row that had to round goes back to the store, once, with the
    // 14 MHz band's own values.
    QCOMPARE(params.count(), 1);
    QCOMPARE(params.at(0).at(0).value<size_t>(), size_t(1));
    QCOMPARE(params.at(0).at(1).value<size_t>(), size_t(5));
    QCOMPARE(params.at(0).at(3).toDouble(), 14074001.0);
    QCOMPARE(params.at(0).at(4).toDouble(), 400.0);
    QCOMPARE(store->param(1, 5), std::make_tuple(true, 14074001.0, 400.0));
    for (size_t j = 0; j < 8; ++j)
        if (j != 5)
            QCOMPARE(store->param(1, j), std::make_tuple(j % 3 == 0, 14000000.0 + j * 7000, 300.0 + j));
    // The panorama hears the new band's frequencies.
    QCOMPARE(freqs.count(), 8);
    for (const QList<QVariant>& f : freqs)
        QVERIFY(f.at(1).toDouble() >= 14000000.0);
    QCOMPARE(switches.count(), 1);
    QVERIFY(editor.enableFilters());
    // Changing the band must not write the rows of the new band over the old one: filter 2 of band
    // 0 still has 7000000 + 2 x 5000 and width 202.
    QCOMPARE(store->param(0, 2), std::make_tuple(true, 7010000.0, 202.0)); // the old band stays
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Every box shows its whole text, the unit too.
    for (QSpinBox* box : editor.findChildren<QSpinBox*>())
        QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->objectName()));
    editor.grab().save(QStringLiteral("notch_editor.png"));
}

void TestInstrumentControls::notchEditorRows()
{
    RadioNotchFilterControl* store = RadioNotchFilterControl::instance();
    store->setBands(2);
    store->setBands(3);
    RadioNotchFilterWidget editor;
    editor.setFrequencyLimits(0, 60000000);
    editor.setBand(1);
    QSignalSpy enables(&editor, &RadioNotchFilterWidget::enableChanged);
    // The check box writes the store first, then tells the owner.
    QCheckBox* box = editor.findChild<QCheckBox*>(QStringLiteral("chbFilter_2"));
    // The slot runs inside setChecked, before it returns, so it sees the store exactly as an owner
    // would when told.
    connect(&editor, &RadioNotchFilterWidget::enableChanged, this,
            [store]() { QVERIFY(std::get<0>(store->param(1, 2))); });
    box->setChecked(true);
    QCOMPARE(enables.count(), 1);
    QVERIFY(editor.isEnable(2));
    QVERIFY(!editor.isEnable(8));
    QCOMPARE(editor.indexEnable(box), 2);
    // Lookups go by widget pointer, so a spin box that is not in the editor answers -1 and not a
    // row number.
    QSpinBox foreign;
    QCOMPARE(editor.indexWidth(&foreign), -1);
    // A width beyond the field comes back limited.
    store->setParam(1, 4, true, 14100000, 9000);
    // The store took 9000, and the editor, hearing the change, limited it to its field's 5000 and
    // wrote that back.
    QCOMPARE(store->param(1, 4), std::make_tuple(true, 14100000.0, 5000.0));
    // Another band's changes and another band's setParam leave the rows.
    store->setParam(0, 4, true, 7100000, 300);
    QCOMPARE(editor.findChild<QSpinBox*>(QStringLiteral("sbFreq_4"))->value(), 14100000);
    // The editor is on band 1, so this call for band 0 is ignored and does not reach the store
    // either.
    editor.setParam(0, 4, false, 7200000, 300);
    QCOMPARE(store->param(0, 4), std::make_tuple(true, 7100000.0, 300.0));
    QSignalSpy switches(&editor, &RadioNotchFilterWidget::enableFiltersChanged);
    // After the reset the band is already off, so nothing is announced; only a real change is.
    editor.setEnableFilters(false);
    QCOMPARE(switches.count(), 0);
    editor.setEnableFilters(true);
    QCOMPARE(switches.count(), 1);
    QVERIFY(store->enableFilters(1));
}

void TestInstrumentControls::microphones()
{
    // Four inputs give the ids 0 to 3, so 4 and -1 below are just outside on either side.
    MicSync::instance()->init(4);
    Manager hub;
    hub.setTranceivers(2);
    // Two controls on one hub: a choice made in either must show in both.
    MicrophoneControl first(&hub);
    MicrophoneControl second(&hub);
    QCOMPARE(first.currentName(), QStringLiteral("Mic 1"));
    QSignalSpy ids(&hub, &Manager::micIdChanged);
    QSignalSpy changes(&first, &MicrophoneControl::currentChanged);
    QMenu* menu = first.menu();
    menu->actions().at(2)->trigger(); // the user picks "Mic PC"
    QCOMPARE(first.current(), 2);
    QCOMPARE(second.current(), 2);
    QCOMPARE(second.currentName(), QStringLiteral("Mic PC"));
    QVERIFY(second.menu()->actions().at(2)->isChecked());
    // One choice gives a single announcement, for index 0 with microphone 2, although the hub has
    // two transceivers and two controls follow it.
    QCOMPARE(ids.count(), 1);
    QCOMPARE(ids.at(0).at(0).toUInt(), 0u);
    QCOMPARE(ids.at(0).at(1).toUInt(), 2u);
    QCOMPARE(changes.count(), 1);
    menu->actions().at(2)->trigger(); // already ticked
    first.setCurrent(4);
    first.setCurrent(-1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(ids.count(), 1);
    QCOMPARE(first.current(), 2);

    // The headset entry follows the audio server.
    auto* server = zq::tarv2::ZQAudioServer::instance();
    QVERIFY(!first.menu()->actions().at(3)->isVisible());
    server->setEnable(true);
    QVERIFY(first.menu()->actions().at(3)->isVisible());
    second.setCurrent(3);
    QCOMPARE(first.currentName(), QStringLiteral("Pultex"));
    QCOMPARE(hub.micId(0), 3u);
    // The panel goes: the headset stays chosen (no other input goes on the
    // air in its place), its entry hidden; it is the headset again when the
    // panel is back.
    const int idsBefore = ids.count();
    // Hiding the entry and changing the choice are separate: the id stays 3 and nothing new is
    // announced.
    server->setEnable(false);
    QCOMPARE(first.currentName(), QStringLiteral("Pultex"));
    QCOMPARE(second.currentName(), QStringLiteral("Pultex"));
    QCOMPARE(hub.micId(0), 3u);
    QCOMPARE(ids.count(), idsBefore);
    QVERIFY(!second.menu()->actions().at(3)->isVisible());
    server->setEnable(true);
    QVERIFY(second.menu()->actions().at(3)->isVisible());
    QCOMPARE(first.current(), 3);
    QCOMPARE(hub.micId(0), 3u);
    // A stored choice of the headset is taken while the panel is away.
    server->setEnable(false);
    first.setCurrent(0);
    QCOMPARE(hub.micId(0), 0u);
    // Set through the shared object and not through a control, so both controls and the hub have
    // to follow without a click.
    MicSync::instance()->setCurrent(3);
    QCOMPARE(first.current(), 3);
    QCOMPARE(second.current(), 3);
    QCOMPARE(hub.micId(0), 3u);
    // Leaves the shared selection on the first input.
    first.setCurrent(0);

    QSignalSpy agc(&first, &MicrophoneControl::agcChanged);
    // AGC starts switched on: the first call is a change, the second is not and stays silent.
    first.setAgc(false);
    first.setAgc(false);
    QCOMPARE(agc.count(), 1);
    QVERIFY(!first.agc());
}

void TestInstrumentControls::ctcss_data()
{
    // The steps under "before" set the scene and their messages are thrown away; those under
    // "steps" are compared. In the messages the number after the id is the control's index 2,
    // except for 173, which carries only the level.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("squelch");
    // Enabling first sends both switches on, then the state that fits the mode: in Rx 169 stays on
    // and 171 goes off, in Tx it is the other way round. The squelch is told once, with the final
    // value of 169.
    QTest::newRow("enable in Rx") << QStringList{"mode:1"} << QStringList{"enable:1"}
                                  << QStringList{"169,2,1", "171,2,1", "171,2,0", "169,2,1"}
                                  << QStringList{"ctcss:1"};
    QTest::newRow("enable in Tx") << QStringList{"mode:2"} << QStringList{"enable:1"}
                                  << QStringList{"169,2,1", "171,2,1", "171,2,1", "169,2,0"}
                                  << QStringList{"ctcss:0"};
    QTest::newRow("disable while disabled") << QStringList{} << QStringList{"enable:0"} << QStringList{}
                                            << QStringList{};
    // A new object is in RxTx, so setting Rx is a real change without any preparation.
    QTest::newRow("RxTx to Rx enabled") << QStringList{"enable:1"} << QStringList{"mode:1"}
                                        << QStringList{"171,2,0", "169,2,1"} << QStringList{"ctcss:1"};
    QTest::newRow("RxTx to Rx disabled") << QStringList{} << QStringList{"mode:1"}
                                         << QStringList{"171,2,0", "169,2,0"} << QStringList{"ctcss:0"};
    // Tones go up to 41: 42 is refused without a message, while a negative tone is taken as 0. The
    // row for -3 sets tone 5 first, because a tone that is already set is not sent again.
    QTest::newRow("tone 42") << QStringList{} << QStringList{"rx:42", "tx:42"} << QStringList{} << QStringList{};
    QTest::newRow("tone -3 over 5") << QStringList{"rx:5"} << QStringList{"rx:-3"} << QStringList{"170,2,0"}
                                    << QStringList{};
    QTest::newRow("tx tone") << QStringList{} << QStringList{"tx:41", "tx:41"} << QStringList{"172,2,41"}
                             << QStringList{};
    QTest::newRow("level 150") << QStringList{} << QStringList{"level:150"} << QStringList{"173,100"}
                               << QStringList{};
    QTest::newRow("level 0") << QStringList{} << QStringList{"level:0"} << QStringList{"173,10"} << QStringList{};
    // The level is limited to 10 up to 100. A request of 5 is sent as 10 both times, so a repeated
    // request below the limit is not recognised as a repeat.
    QTest::newRow("level 5 twice") << QStringList{} << QStringList{"level:5", "level:5"}
                                   << QStringList{"173,10", "173,10"} << QStringList{};
    // 15 is the level of a new object, so asking for it changes nothing and sends nothing.
    QTest::newRow("level 15 fresh") << QStringList{} << QStringList{"level:15"} << QStringList{} << QStringList{};
    // The full state sends the tones before the switches and leaves out the level and the squelch.
    QTest::newRow("state of a new object") << QStringList{} << QStringList{"state"}
                                           << QStringList{"170,2,0", "172,2,0", "171,2,0", "169,2,0"}
                                           << QStringList{};
    // In Rx 171 is sent as off even though CTCSS is enabled; in RxTx, the next row, it is on. Both
    // refresh the squelch through update.
    QTest::newRow("transmit state in Rx") << QStringList{"mode:1", "enable:1"} << QStringList{"txstate"}
                                          << QStringList{"171,2,0"} << QStringList{"update"};
    QTest::newRow("transmit state in RxTx") << QStringList{"enable:1"} << QStringList{"txstate"}
                                            << QStringList{"171,2,1"} << QStringList{"update"};
}

void TestInstrumentControls::ctcss()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, squelch);
    tarvCommand bus(false, false);
    RecordedSql sql;
    CtcssControl control(2, &bus, &sql);
    QStringList sent;
    // Connected after the control is built, so anything sent during construction would not be
    // recorded.
    connect(&bus, &tarvCommand::sCommand, this, [&sent](QVariant cmd) { sent << text(cmd); });
    auto run = [&control](const QStringList& list) {
        for (const QString& step : list) {
            const QString name = step.section(QLatin1Char(':'), 0, 0);
            // "rx:-3" gives the name rx and the argument -3. A step without a colon, such as
            // "state", has an empty second section, which reads as 0.
            const int arg = step.section(QLatin1Char(':'), 1, 1).toInt();
            if (name == QLatin1String("enable"))
                control.setEnable(arg != 0);
            else if (name == QLatin1String("mode"))
                control.setMode(CtcssControl::Mode(arg));
            else if (name == QLatin1String("rx"))
                control.setRxToneId(arg);
            else if (name == QLatin1String("tx"))
                control.setTxToneId(arg);
            else if (name == QLatin1String("level"))
                control.setLevel(unsigned(arg));
            else if (name == QLatin1String("state"))
                control.emitState();
            else if (name == QLatin1String("txstate"))
                control.emitTxState();
        }
    };
    run(before);
    // Both records have to be emptied here, or the preparation's messages would be compared with
    // the expected ones.
    sent.clear();
    sql.log.clear();
    run(steps);
    QCOMPARE(sent, messages);
    QCOMPARE(sql.log, squelch);
}

QTEST_MAIN(TestInstrumentControls)
#include "tst_instrument_controls.moc"
