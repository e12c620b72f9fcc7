// The properties of the state hub. The first group of tests walks every
// property of the hub's table and checks the behaviour that the table
// declares for it (initial value, one change signal per change, bounds,
// change test, selectors out of range, what setTranceivers resets); the
// second group checks worked examples whose numbers are written here by hand,
// so that a wrong entry in the table shows up as well.

#include "HubPropertyCases.h"
#include "Manager.h"
#include "TciManager.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

using namespace HubCases;

// QCOMPARE on doubles is itself a relative comparison; the hub's change test
// is checked with values that only an exact comparison tells apart.
#define COMPARE_EXACTLY(actual, expected)                                                   \
    do {                                                                                  \
        const double a_ = (actual);                                                       \
        const double e_ = (expected);                                                     \
        QVERIFY2(a_ == e_, qPrintable(QStringLiteral("%1 is not %2")                       \
                                          .arg(a_, 0, 'g', 17)                            \
                                          .arg(e_, 0, 'g', 17)));                         \
    } while (false)

namespace {

// Serves two purposes: an input that a clamped property has to turn into its lower bound, and the
// mark in the before column of the examples that no value is set first.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// The set-up of the behaviour tests: two transceivers and counts with room on
// both sides of every limit.
void configure(Manager& m)
{
    // The transceiver count comes first because changing it puts part of the hub's properties back
    // to their defaults, as setTranceiversResets checks. The expected numbers of the examples rest
    // on the counts given here, so changing one means going through those rows as well.
    m.setTranceivers(2);
    m.setRxAntCount(2);
    m.setTxAntCount(3);
    m.setVhfRxAntCount(2);
    m.setVhfTxAntCount(4);
    m.setPreampCount(1);
    m.setBands(4);
    m.setAgcCount(6);
    m.setSampleRateCount(3);
    // The list has as many rates as the count set just before, so an index bounded to the count
    // (at most 2) also names a rate in the list.
    m.setSampleRateList({39062.5, 78125.0, 156250.0});
    m.setExtCtrlBitCount(7);
}

// Linear search by setter name, giving a pointer into the table itself or null for a name that is
// not in it. A misspelt name in an example row ends as null, so callers test the pointer before
// using it.
const Property* findProperty(const QByteArray& setter)
{
    for (const Property& p : properties) {
        if (setter == p.setter)
            return &p;
    }
    return nullptr;
}

struct Selection
{
    // Zero-filled, so a default Selection names the first entry of a table, and places beyond the
    // property's selectorCount stay 0.
    uint s[3] = {0, 0, 0};
};

// The last valid value of every selector (a carried selector gets 3).
Selection lastValid(const Property& p, DeviceManagerAbstract& h)
{
    // The limits are read from the hub at the time of the call, so the counts must be set before.
    // A limit of 2 gives index 1; a limit of 0 would wrap to the largest uint, so the tables
    // concerned need at least one entry.
    Selection sel;
    for (int i = 0; i < p.selectorCount; ++i) {
        const Selector& s = p.selectors[i];
        sel.s[i] = s.kind == SelectorKind::Carried ? 3u : s.limit(h) - 1u;
    }
    return sel;
}

// Tells whether the setter takes v at all. Below and Within refuse a value outside their limits
// and the old one stays; the other bounds refuse nothing, and expectedStored then tells what
// becomes of the value.
bool accepted(const Property& p, DeviceManagerAbstract& h, double v)
{
    switch (p.bound) {
    case Bound::Below:
        return v < p.limit(h);
    case Bound::Within:
        return v >= p.low && v <= p.limit(h);
    default:
        return true;
    }
}

// What the property holds after being given v.
double expectedStored(const Property& p, DeviceManagerAbstract& h, double v)
{
    switch (p.bound) {
    case Bound::Clamp:
        // NaN needs its own branch: comparisons with it are false, so std::max and std::min would
        // hand it through unchanged. With a range of -60 to 0, 5 becomes 0, and both -80 and NaN
        // become -60.
        return std::isnan(v) ? p.low : std::min(std::max(v, p.low), p.high);
    case Bound::Count: {
        // The count is held as a double, so an empty list gives 0 and not a wrapped or negative
        // index. With three entries, 8 becomes 2 and 1 stays 1.
        const double entries = p.limit(h);
        return std::min(v, entries > 0 ? entries - 1 : 0.0);
    }
    default:
        return v;
    }
}

// A value that the property takes as it is and that differs from avoid.
double pickValue(const Property& p, DeviceManagerAbstract& h, double avoid)
{
    // A bool has just one other value, so this comes before the bounds are looked at.
    if (p.type == ValueType::Bool)
        return avoid != 0.0 ? 0.0 : 1.0;
    switch (p.bound) {
    case Bound::Clamp: {
        // Three eighths of the way up the range, well inside both ends so that clamping leaves it
        // alone; five eighths if that is the value to avoid. For -60 to 0 this gives -37.5, or
        // -22.5 as the second choice.
        const double v = p.low + (p.high - p.low) * 0.375;
        return v != avoid ? v : p.low + (p.high - p.low) * 0.625;
    }
    case Bound::Below:
    case Bound::Count: {
        // The last index, or its neighbour when the last is to be avoided: with four entries 3, or
        // 2 if avoid is 3. The second choice needs a list of at least two.
        const double last = p.limit(h) - 1;
        return last != avoid ? last : last - 1;
    }
    case Bound::Within:
        // Both ends belong to the range, so either is taken as it is. With a range of 1 to 2 and 1
        // to avoid, the result is 2.
        return p.limit(h) != avoid ? p.limit(h) : p.low;
    default:
        // The result should differ clearly from avoid and not be zero, since changeTest scales it
        // by tiny factors and zero would not move. For example 0.4 gives 0.55 + 12.5 = 13.05.
        if (p.type == ValueType::Double)
            return avoid == 0.0 ? 12.5 : avoid * 1.375 + 12.5;
        return avoid + 3;
    }
}

std::unique_ptr<QSignalSpy> spyOn(DeviceManagerAbstract& h, const Property& p)
{
    // Null has two causes: the table names no signal, or the hub has no signal of that signature.
    // Tests that care compare the result with p.signal to tell them apart.
    if (!p.signal)
        return nullptr;
    // The leading "2" is the code that Qt's SIGNAL() macro puts before a signature. Normalizing
    // removes spaces and const references, so that the text from the table matches the form kept
    // in the meta-object.
    const QByteArray signature = "2" + QMetaObject::normalizedSignature(p.signal);
    auto spy = std::make_unique<QSignalSpy>(&h, signature.constData());
    return spy->isValid() ? std::move(spy) : nullptr;
}

// Lets a test treat properties with and without a signal alike: no spy counts as no emission.
int emitted(const std::unique_ptr<QSignalSpy>& spy)
{
    return spy ? spy->count() : 0;
}

// The arguments of emission i: the selectors, then the value.
bool emissionIs(const QSignalSpy& spy, int i, const Property& p, const Selection& sel, double value)
{
    // The emission must exist, so callers check the count first.
    const QVariantList args = spy.at(i);
    if (args.size() != p.selectorCount + 1)
        return false;
    for (int k = 0; k < p.selectorCount; ++k) {
        // Selectors and value are compared as doubles, whatever their type in the signal. This is
        // exact for a uint, and a bool becomes 0 or 1.
        if (args.at(k).toDouble() != double(sel.s[k]))
            return false;
    }
    return args.last().toDouble() == value;
}

// Makes a row for those table entries that the predicate picks. The row carries the index into the
// table and is named after the setter, so a failure names the property at once. The predicate is a
// plain function pointer, so a lambda passed here cannot capture.
void addPropertyRows(bool (*wanted)(const Property&))
{
    QTest::addColumn<int>("index");
    int i = 0;
    for (const Property& p : properties) {
        if (wanted(p))
            QTest::newRow(p.setter) << i;
        // Counted for skipped entries too, because the tests use the number as an index into the
        // whole table.
        ++i;
    }
}

} // namespace

// Qt Test calls a slot named with _data to build the rows and then runs the slot of the same name
// once per row. The tests create their hub as a local object, so a value set in one row cannot
// leak into the next; the shared TCI state created in initTestCase lives on across them.
class TestManagerProperties : public QObject
{
    Q_OBJECT

private slots:
    // Run once by Qt Test before the other slots.
    void initTestCase();

    // every property of the table
    void initialValue_data();
    void initialValue();
    void setStoresAndAnnouncesOnce_data();
    void setStoresAndAnnouncesOnce();
    void boundsLimitTheValue_data();
    void boundsLimitTheValue();
    void changeTest_data();
    void changeTest();
    void selectorOutOfRange_data();
    void selectorOutOfRange();
    void setTranceiversResets_data();
    void setTranceiversResets();

    // worked examples
    void examples_data();
    void examples();
    void afterConstruction_data();
    void afterConstruction();
    void outOfRangeGetters_data();
    void outOfRangeGetters();
    void setTranceiversExamples();
    void noTransceivers();
    void lineTables();
    void micCountResetsMicIds_data();
    void micCountResetsMicIds();
    void filterEdges();
    void rootPreampCorrectionIgnoresBand();
    void sampleRateList_data();
    void sampleRateList();
};

void TestManagerProperties::initTestCase()
{
    // the shared TCI state exists before the first hub, as in the program
    TciManager::instance();
    // The table-driven tests cover just what the table holds, so a table that lost entries would
    // still pass them. This floor makes such a loss visible.
    QVERIFY(std::size(properties) > 140);
}

void TestManagerProperties::initialValue_data()
{
    addPropertyRows([](const Property&) { return true; });
}

void TestManagerProperties::initialValue()
{
    QFETCH(int, index);
    const Property& p = properties[index];
    Manager m;
    const Selection first;
    // Read before configure, so this is the value left by the constructor, with a single
    // transceiver.
    QCOMPARE(p.get(m, first.s), p.initial);
    // the same value in the last entry of every table
    if (p.managed && p.selectorCount > 0) {
        // Makes the tables larger than after construction, so the last entry can be one that was
        // added later, such as index 1 of a table per transceiver. Added entries have to start
        // with the same value as the first.
        configure(m);
        QCOMPARE(p.get(m, lastValid(p, m).s), p.initial);
    }
}

void TestManagerProperties::setStoresAndAnnouncesOnce_data()
{
    addPropertyRows([](const Property&) { return true; });
}

void TestManagerProperties::setStoresAndAnnouncesOnce()
{
    QFETCH(int, index);
    const Property& p = properties[index];
    Manager m;
    configure(m);
    const Selection sel = lastValid(p, m);
    // Differs from the initial value, so the first call is a real change and must be announced
    // whatever the change test is.
    const double v = pickValue(p, m, p.initial);
    // Checks the helper before the hub: if the value were refused or altered by a bound, the
    // expectations below would be wrong. The limits may depend on the counts set in configure.
    QVERIFY(accepted(p, m, v));
    QCOMPARE(expectedStored(p, m, v), v);

    auto spy = spyOn(m, p);
    // Catches a signal name in the table that the hub does not have; without this line the null
    // spy would pass for a property without a signal.
    QCOMPARE(bool(spy), p.signal != nullptr);
    // a request that is only announced leaves the getter's answer alone
    const double held = p.stored ? v : p.initial;
    p.set(m, sel.s, v);
    // An exact comparison, because a value that is off in the last digits would pass QCOMPARE.
    COMPARE_EXACTLY(p.get(m, sel.s), held);
    if (spy) {
        QCOMPARE(spy->count(), 1);
        // The signal carries v even where the property is not stored and the getter keeps its
        // initial answer.
        QVERIFY(emissionIs(*spy, 0, p, sel, v));
    }

    // the same value again: announced again only by the setters without a
    // change test
    p.set(m, sel.s, v);
    COMPARE_EXACTLY(p.get(m, sel.s), held);
    QCOMPARE(emitted(spy), !spy ? 0 : (p.compare == Compare::None ? 2 : 1));
}

void TestManagerProperties::boundsLimitTheValue_data()
{
    addPropertyRows([](const Property& p) { return p.bound != Bound::None; });
}

void TestManagerProperties::boundsLimitTheValue()
{
    QFETCH(int, index);
    const Property& p = properties[index];
    Manager m;
    configure(m);
    const Selection sel = lastValid(p, m);
    auto spy = spyOn(m, p);

    // The order matters: an input is judged against what the one before it left behind.
    QVector<double> inputs;
    switch (p.bound) {
    case Bound::Clamp:
        // above, again above, below, not a number, inside
        inputs = {p.high + 50.0, p.high + 80.0, p.low - 50.0, NaN, (p.low + p.high) / 2};
        break;
    case Bound::Below:
        // With a limit of 4 these are 4, 11 and 3: the first two leave the old value and are
        // silent, the last is stored.
        inputs = {p.limit(m), p.limit(m) + 7, p.limit(m) - 1};
        break;
    case Bound::Within:
        // One step outside at both ends, then the ends themselves. For a range of 1 to 2 that is 0
        // and 3, both refused, then 2 and 1, both taken.
        inputs = {p.low - 1, p.limit(m) + 1, p.limit(m), p.low};
        break;
    case Bound::Count:
        // one past the last entry, far beyond it, the first, one past again
        inputs = {p.limit(m), p.limit(m) + 5, 0, p.limit(m)};
        break;
    // The row filter leaves such properties out, so arriving here means that filter and switch no
    // longer agree.
    case Bound::None:
        QFAIL("no bound");
    }

    int announcements = 0;
    for (double input : inputs) {
        // Read anew for each input, since both a refused value and the change test depend on what
        // is held just before the call.
        const double before = p.get(m, sel.s);
        const bool taken = accepted(p, m, input);
        const double stored = taken ? expectedStored(p, m, input) : before;
        // Checks the expectation itself: a refused or bounded value may not end below the range,
        // or below 0 for the bounds that deal in indexes and counts.
        QVERIFY(stored >= (p.bound == Bound::Clamp ? p.low : 0.0));
        bool announced = false;
        // A refused value is not announced, even by a setter without a change test.
        if (taken) {
            switch (p.compare) {
            case Compare::None:
                announced = true;
                break;
            case Compare::RelativeToInput:
                // compared before it is bounded: a value out of range always counts
                announced = !(input == before);
                break;
            default:
                // Serves the relative and the exact test alike, as the inputs lie far enough apart
                // for both to give the same answer.
                announced = stored != before;
            }
        }
        p.set(m, sel.s, input);
        QCOMPARE(p.get(m, sel.s), stored);
        if (announced)
            ++announcements;
        if (spy) {
            // Compared after each input rather than once at the end, so that a missing and a
            // surplus signal cannot cancel out.
            QCOMPARE(spy->count(), announcements);
            if (announced)
                QVERIFY(emissionIs(*spy, announcements - 1, p, sel, stored));
        }
    }
    // every bounded property has inputs that change it
    QVERIFY(announcements > 0 || !spy);
}

void TestManagerProperties::changeTest_data()
{
    // The tests differ just for values that are almost equal, which needs a double, and the
    // outcome is counted in signals, which needs a signal.
    addPropertyRows([](const Property& p) { return p.type == ValueType::Double && p.signal; });
}

void TestManagerProperties::changeTest()
{
    QFETCH(int, index);
    const Property& p = properties[index];
    Manager m;
    configure(m);
    const Selection sel = lastValid(p, m);
    auto spy = spyOn(m, p);
    QVERIFY(spy);

    const double v = pickValue(p, m, p.initial);
    p.set(m, sel.s, v);
    QCOMPARE(spy->count(), 1);

    // within one part in 10^13: the same value for the relative test, a
    // change for the exact one
    const double nearly = v * (1.0 + 1e-13);
    // Fails if v is zero, where scaling changes nothing and the test would prove nothing. For 12.5
    // the step is about 1.25e-12, far more than the spacing of doubles there.
    QVERIFY(nearly != v);
    p.set(m, sel.s, nearly);
    switch (p.compare) {
    case Compare::Relative:
    // The picked value lies inside the bounds, so comparing before or after bounding makes no
    // difference here.
    case Compare::RelativeToInput:
        QCOMPARE(spy->count(), 1);
        // A change that counts as none must not be stored quietly either: the getter still returns
        // the first value to the last digit.
        COMPARE_EXACTLY(p.get(m, sel.s), v);
        break;
    case Compare::Exact:
    case Compare::None:
        QCOMPARE(spy->count(), 2);
        COMPARE_EXACTLY(p.get(m, sel.s), nearly);
        break;
    }

    // one part in 10^9 is a change for everybody
    const int before = spy->count();
    const double changed = v * (1.0 + 1e-9);
    p.set(m, sel.s, changed);
    QCOMPARE(spy->count(), before + 1);
    COMPARE_EXACTLY(p.get(m, sel.s), changed);

    // from exactly zero, the smallest step counts
    if (expectedStored(p, m, 0.0) == 0.0 && expectedStored(p, m, 1e-300) == 1e-300) {
        p.set(m, sel.s, 0.0);
        // Taken after the first zero, whose own announcement depends on what was held before.
        const int atZero = spy->count();
        p.set(m, sel.s, 0.0);
        QCOMPARE(spy->count(), p.compare == Compare::None ? atZero + 1 : atZero);
        p.set(m, sel.s, 1e-300);
        // One more than after the repeated zero. Relative to its own size the step from 0 to
        // 1e-300 is total, so a relative test has to see it too.
        QCOMPARE(spy->count(), (p.compare == Compare::None ? atZero + 1 : atZero) + 1);
        COMPARE_EXACTLY(p.get(m, sel.s), 1e-300);
    }
}

void TestManagerProperties::selectorOutOfRange_data()
{
    addPropertyRows([](const Property& p) {
        for (int i = 0; i < p.selectorCount; ++i) {
            // One selector with a limit is enough; a property that has just carried selectors, or
            // none, offers no index that could be out of range.
            if (p.selectors[i].kind != SelectorKind::Carried)
                return true;
        }
        return false;
    });
}

void TestManagerProperties::selectorOutOfRange()
{
    QFETCH(int, index);
    const Property& p = properties[index];
    Manager m;
    configure(m);
    const Selection valid = lastValid(p, m);
    auto spy = spyOn(m, p);
    const double v = pickValue(p, m, p.initial);

    // One selector is wrong at a time while the others stay valid, so a missing check on one
    // cannot hide behind the check on another.
    for (int i = 0; i < p.selectorCount; ++i) {
        const Selector& s = p.selectors[i];
        if (s.kind == SelectorKind::Carried)
            continue;
        // The first index past the end, one further out, and the largest uint, which turns into -1
        // when read as signed and wraps to 0 when 1 is added. With two transceivers these are 2,
        // 11 and 4294967295.
        for (uint beyond : {s.limit(m), s.limit(m) + 9u, 0xFFFFFFFFu}) {
            Selection sel = valid;
            sel.s[i] = beyond;
            p.set(m, sel.s, v);
            QCOMPARE(emitted(spy), 0);
            if (p.hasGetter)
                QCOMPARE(p.get(m, sel.s), p.outOfRange);
        }
        // nothing in range was touched
        QCOMPARE(p.get(m, valid.s), p.initial);
        const Selection first;
        QCOMPARE(p.get(m, first.s), p.initial);
    }
}

void TestManagerProperties::setTranceiversResets_data()
{
    addPropertyRows([](const Property&) { return true; });
}

void TestManagerProperties::setTranceiversResets()
{
    QFETCH(int, index);
    const Property& p = properties[index];
    Manager m;
    configure(m);
    // The first entry exists before and after the change of count, so its value can be compared
    // across the call.
    const Selection first;
    const double v = pickValue(p, m, p.initial);
    const double held = p.stored ? v : p.initial;
    p.set(m, first.s, v);
    QCOMPARE(p.get(m, first.s), held);

    auto spy = spyOn(m, p);
    // The count goes from 2 to 3, a real change. The spy was made after the value was set, so it
    // would see an announcement of the reset; none is expected, even where the value goes back to
    // its default.
    m.setTranceivers(3);
    QCOMPARE(emitted(spy), 0);
    QCOMPARE(p.get(m, first.s), p.reset == Reset::Default ? p.initial : held);

    // an entry of the new transceiver starts at the default
    if (p.managed && p.reset != Reset::Keep && p.selectorCount > 0
        && p.selectors[0].kind == SelectorKind::Indexed && p.selectors[0].limit(m) == 3) {
        Selection added;
        added.s[0] = 2;
        QCOMPARE(p.get(m, added.s), p.initial);
    }
}

// ---------------------------------------------------------------- examples

void TestManagerProperties::examples_data()
{
    QTest::addColumn<QByteArray>("setter");
    QTest::addColumn<uint>("s0");
    QTest::addColumn<uint>("s1");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("answer");
    QTest::addColumn<bool>("announced");

    // with two transceivers, 4 bands, 2 HF receive antennas, 3 sample rates
    auto row = [](const char* name, const char* setter, uint s0, uint s1, double before,
                  double input, double answer, bool announced) {
        QTest::newRow(name) << QByteArray(setter) << s0 << s1 << before << input << answer
                            << announced;
    };
    row("rf above its range", "setRf", 0, 0, NaN, 150.0, 120.0, true);
    // 150 was stored as 120 and 130 is bounded to 120 as well, so nothing changes and there is no
    // signal. Compare the balance row below, where the input 50 is tested against the held 40
    // before bounding and is announced again.
    row("rf bounded to the held value", "setRf", 0, 0, 150.0, 130.0, 120.0, false);
    row("volume below its range", "setVolume", 1, 0, NaN, -80.0, -60.0, true);
    row("volume above its range", "setVolume", 1, 0, -80.0, 5.0, 0.0, true);
    // A refused selector also reaches the getter, so the answer is its out-of-range value, not a
    // volume that is held.
    row("volume of a third channel", "setVolume", 0, 2, NaN, -10.0, 0.0, false);
    row("balance bounded", "setBalance", 0, 1, NaN, 50.0, 40.0, true);
    row("balance announced again", "setBalance", 0, 1, 50.0, 50.0, 40.0, true);
    row("balance of a third channel", "setBalance", 0, 2, NaN, 10.0, 0.0, false);
    row("receive equalizer band 17", "setRxEqLevel", 0, 17, NaN, 20.0, 15.0, true);
    row("receive equalizer band 18", "setRxEqLevel", 0, 18, NaN, 3.0, 0.0, false);
    row("transmit equalizer, second transceiver", "setTxEqLevel", 1, 0, NaN, -20.0, -15.0, true);
    row("transmit equalizer, third transceiver", "setTxEqLevel", 2, 0, NaN, -20.0, 0.0, false);
    // The held value is 20 and the input 30 is compared with that, so repeating it is announced
    // again.
    row("blanker threshold above, again", "setNb1Threshold", 0, 0, 30.0, 30.0, 20.0, true);
    row("blanker threshold zero", "setNb1Threshold", 0, 0, NaN, 0.0, 0.01, true);
    row("band repeated", "setBand", 0, 0, 2.0, 2.0, 2.0, true);
    row("band one past the list", "setBand", 0, 0, NaN, 4.0, 0.0, false);
    row("mode 11", "setMode", 0, 0, NaN, 11.0, 11.0, true);
    row("mode 12", "setMode", 0, 0, NaN, 12.0, 0.0, false);
    row("agc repeated", "setAgc", 1, 0, 3.0, 3.0, 3.0, true);
    row("drive above", "setDrive", 0, 0, NaN, 1.5, 1.0, true);
    row("drive below", "setDrive", 0, 0, 1.5, -0.2, 0.0, true);
    row("microphone gain above", "setMicGain", 0, 0, NaN, 80.0, 70.0, true);
    // The property starts at its maximum of 1, so 2 is bounded to what is already held.
    row("monitor volume above the held maximum", "setMonVolume", 0, 0, NaN, 2.0, 1.0, false);
    row("monitor volume below", "setMonVolume", 0, 0, 0.5, -1.0, 0.0, true);
    row("main volume above", "setMainVolume", 0, 0, -30.0, 6.0, 0.0, true);
    row("vox repeated", "setVox", 0, 0, NaN, 0.0, 0.0, true);
    row("monitor to the cable repeated", "setMonVac", 0, 0, NaN, 1.0, 1.0, true);
    row("vox threshold 10", "setVoxThreshold", 10, 0, NaN, -20.0, 0.0, false);
    row("vox threshold 5", "setVoxThreshold", 5, 0, NaN, -20.0, -20.0, true);
    // With two antennas the input 2 becomes index 1, a change from 0. In the next row 1 is already
    // held, so 7 ends at the same index and stays silent.
    row("antenna one past the last", "setRxAntSw", 0, 0, NaN, 2.0, 1.0, true);
    row("antenna far beyond, after the last", "setRxAntSw", 0, 0, 1.0, 7.0, 1.0, false);
    row("receive-only antenna beyond", "setRxOnlyAntSw", 0, 0, NaN, 5.0, 1.0, true);
    row("transmit antenna beyond", "setTxAntSw", 0, 0, NaN, 3.0, 2.0, true);
    row("sample rate index beyond", "setSampleRateIndex", 0, 0, NaN, 8.0, 2.0, true);
    row("sample rate index at the count", "setSampleRateIndex", 0, 0, NaN, 3.0, 2.0, true);
    // The count set in configure is 1, yet 2 is expected to be held, so the upper limit here is
    // not the bare count.
    row("preamplifier beyond its list", "setPreamp", 0, 0, NaN, 2.0, 2.0, true);
    row("root power correction unchanged", "setRootPowerCorrection", 0, 0, NaN, 0.4, 0.4, false);
    row("root OF 4", "setRootOF", 4, 0, NaN, 1.0, 0.0, false);
    row("root preamplifier 12", "setRootPreampCorrection", 0, 12, NaN, 1.5, 0.0, false);
    row("second transceiver active", "setActiveTranceivers", 0, 0, NaN, 2.0, 2.0, true);
    // The range is 1 to the transceiver count, here 2: 0 and 3 are refused and leave the initial
    // 1, rather than being moved to the nearest end.
    row("no transceiver active", "setActiveTranceivers", 0, 0, NaN, 0.0, 1.0, false);
    row("three transceivers active", "setActiveTranceivers", 0, 0, NaN, 3.0, 1.0, false);
    // The two values differ by about 7e-7. The change test takes them as equal, and the answer is
    // the old value exactly.
    row("oscillator within 1e-13", "setOsc", 0, 0, 7e6, 7e6 * (1 + 1e-13), 7e6, false);
    row("rit offset from zero", "setRitOffset", 1, 0, NaN, 1e-300, 1e-300, true);
    row("step id of any size", "setVfoStepId", 0, 0, NaN, 97.0, 97.0, true);
    // values the contract caches itself
    row("transmit filter 4", "setTxFilterFreq", 4, 0, NaN, 1000.0, 1000.0, true);
    row("noise gate threshold as held", "setTxNoiseGateThreshold", 0, 0, NaN, -50.0, -50.0, false);
    row("transmit agc off", "setTxAgcEnable", 0, 0, NaN, 0.0, 0.0, true);
    // Held is 0.5, and the input is off by two parts in 10^13, too little for the relative test.
    row("reverb mix within 1e-13", "setTxReverbMix", 0, 0, NaN, 0.5000000000001, 0.5, false);
    row("clipper gain zero", "setTxClipperOutGain", 0, 0, NaN, 0.0, 0.0, false);
    row("clipper gain tiny", "setTxClipperOutGain", 0, 0, NaN, 1e-300, 1e-300, true);
    row("microphone agc repeated", "setMicAgc", 0, 0, 1.0, 1.0, 1.0, true);
    row("equalizer band 9", "setTxEqualizerBandGain", 9, 0, NaN, 1.0, 1.0, true);
    row("panel 99", "setPultexSwitchRx", 99, 0, NaN, 1.0, 1.0, true);
    row("panel 99 repeated", "setPultexSwitchRx", 99, 0, 1.0, 1.0, 1.0, false);
    row("panel channel 3", "setPultexSwitchChannel", 3, 0, NaN, 1.0, 1.0, true);
    row("ctcss level as held", "setCtcssLevel", 0, 0, NaN, 0.0, 0.0, false);
    row("user filter 3", "setUserFilter", 3, 0, NaN, 1.0, 1.0, true);
    row("band scope repeated", "setBandScope", 0, 0, 1.0, 1.0, 1.0, false);
}

void TestManagerProperties::examples()
{
    QFETCH(QByteArray, setter);
    QFETCH(uint, s0);
    QFETCH(uint, s1);
    QFETCH(double, before);
    QFETCH(double, input);
    QFETCH(double, answer);
    QFETCH(bool, announced);

    const Property* p = findProperty(setter);
    QVERIFY2(p, setter.constData());
    Manager m;
    configure(m);
    const uint sel[3] = {s0, s1, 0};
    // Done before the spy exists, so the announcement of the preparing value is not counted.
    if (!std::isnan(before))
        p->set(m, sel, before);
    auto spy = spyOn(m, *p);
    QVERIFY(spy);
    p->set(m, sel, input);
    // QCOMPARE would accept the oscillator and reverb rows even if the nearly equal input had been
    // stored.
    COMPARE_EXACTLY(p->get(m, sel), answer);
    QCOMPARE(spy->count(), announced ? 1 : 0);
    if (announced)
        COMPARE_EXACTLY(spy->at(0).last().toDouble(), answer);
}

void TestManagerProperties::afterConstruction_data()
{
    QTest::addColumn<QByteArray>("getter");
    QTest::addColumn<double>("expected");
    QTest::newRow("tranceivers") << QByteArray("tranceivers") << 1.0;
    QTest::newRow("activeTranceivers") << QByteArray("activeTranceivers") << 1.0;
    QTest::newRow("band") << QByteArray("band") << 0.0;
    QTest::newRow("mode") << QByteArray("mode") << 0.0;
    QTest::newRow("agc") << QByteArray("agc") << 1.0;
    QTest::newRow("rf") << QByteArray("rf") << 100.0;
    QTest::newRow("highFilter") << QByteArray("highFilter") << 3000.0;
    QTest::newRow("lowFilter") << QByteArray("lowFilter") << 0.0;
    QTest::newRow("osc") << QByteArray("osc") << 1800000.0;
    QTest::newRow("voxThreshold") << QByteArray("voxThreshold") << -40.0;
    QTest::newRow("voxTimeout") << QByteArray("voxTimeout") << 500.0;
    QTest::newRow("monVac") << QByteArray("monVac") << 1.0;
    QTest::newRow("monVoiceRecorder") << QByteArray("monVoiceRecorder") << 1.0;
    QTest::newRow("monVolume") << QByteArray("monVolume") << 1.0;
    QTest::newRow("nb1Threshold") << QByteArray("nb1Threshold") << 2.65;
    QTest::newRow("nb2Threshold") << QByteArray("nb2Threshold") << 2.48;
    QTest::newRow("rootOF") << QByteArray("rootOF") << 2.5;
    QTest::newRow("rootPowerCorrection") << QByteArray("rootPowerCorrection") << 0.4;
    QTest::newRow("modes") << QByteArray("modes") << 12.0;
    QTest::newRow("agcCount") << QByteArray("agcCount") << 6.0;
    QTest::newRow("extCtrlBitCount") << QByteArray("extCtrlBitCount") << 7.0;
    QTest::newRow("bands") << QByteArray("bands") << 1.0;
    QTest::newRow("micCount") << QByteArray("micCount") << 1.0;
    QTest::newRow("sampleRateCount") << QByteArray("sampleRateCount") << 1.0;
    QTest::newRow("rxVhfAntCount") << QByteArray("rxVhfAntCount") << 0.0;
}

void TestManagerProperties::afterConstruction()
{
    QFETCH(QByteArray, getter);
    QFETCH(double, expected);
    // No configure here: the expected numbers are those of a hub straight from its constructor.
    Manager m;
    // every getter here is a slot: read it by name, with a first index of 0
    const QMetaObject* mo = m.metaObject();
    int found = -1;
    // Walks the inherited methods too and stops at the first match. The limit of one parameter
    // passes over getters that need a second index.
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod method = mo->method(i);
        if (method.name() == getter && method.parameterCount() <= 1) {
            found = i;
            break;
        }
    }
    QVERIFY2(found >= 0, getter.constData());
    const QMetaMethod method = mo->method(found);
    // A default value of the getter's return type, which gives invoke storage of the right size to
    // write into. The type must be known to QMetaType by name.
    QVariant answer(QMetaType::type(method.typeName()), nullptr);
    QGenericReturnArgument ret(method.typeName(), answer.data());
    bool invoked = false;
    if (method.parameterCount() == 0)
        invoked = method.invoke(&m, Qt::DirectConnection, ret);
    else
        invoked = method.invoke(&m, Qt::DirectConnection, ret, Q_ARG(uint, 0));
    QVERIFY(invoked);
    QCOMPARE(answer.toDouble(), expected);
}

void TestManagerProperties::outOfRangeGetters_data()
{
    QTest::addColumn<QByteArray>("setter");
    QTest::addColumn<double>("answer");
    // The answers are not uniform: -1 for band, mode and AGC, where 0 is a valid choice, and -120
    // for the squelch level, whose in-range default is 0.
    QTest::newRow("band") << QByteArray("setBand") << -1.0;
    QTest::newRow("mode") << QByteArray("setMode") << -1.0;
    QTest::newRow("agc") << QByteArray("setAgc") << -1.0;
    QTest::newRow("sqlLevel") << QByteArray("setSqlLevel") << -120.0;
    QTest::newRow("rf") << QByteArray("setRf") << 0.0;
    QTest::newRow("osc") << QByteArray("setOsc") << 0.0;
    QTest::newRow("mute") << QByteArray("setMute") << 0.0;
    QTest::newRow("vfoStepId") << QByteArray("setVfoStepId") << 0.0;
}

void TestManagerProperties::outOfRangeGetters()
{
    QFETCH(QByteArray, setter);
    QFETCH(double, answer);
    const Property* p = findProperty(setter);
    QVERIFY(p);
    Manager m;
    configure(m);
    // Both indexes lie beyond the two transceivers of configure.
    const uint five[3] = {5, 0, 0};
    QCOMPARE(p->get(m, five), answer);
    const uint seven[3] = {7, 0, 0};
    QCOMPARE(p->get(m, seven), answer);
}

void TestManagerProperties::setTranceiversExamples()
{
    Manager m;
    // one VOX threshold after construction
    QSignalSpy thresholds(&m, &DeviceManagerAbstract::voxThresholdChanged);
    // Index 1 is refused while there is one threshold; after setTranceivers(2) indexes 0 to 9
    // answer -40 and 10 answers 0.
    m.setVoxThreshold(1, -20);
    QCOMPARE(thresholds.count(), 0);

    m.setComp(true);
    m.setSqlLevel(0, -50.0);
    m.setRf(0, 50.0);
    m.setTranceivers(2);
    // The squelch level of an existing transceiver survives the change of count, while rf and comp
    // set just before go back to their defaults.
    QCOMPARE(m.sqlLevel(0), -50.0);
    QCOMPARE(m.sqlLevel(1), 0.0);
    QCOMPARE(m.rf(0), 100.0);
    QCOMPARE(m.comp(), false);
    QCOMPARE(m.voxThreshold(9), -40);
    QCOMPARE(m.voxThreshold(10), 0);
    m.setVoxThreshold(5, -20);
    QCOMPARE(thresholds.count(), 1);
    QCOMPARE(thresholds.at(0).at(0).toUInt(), 5u);

    // the active count follows a smaller transceiver count without a signal
    QSignalSpy active(&m, &DeviceManagerAbstract::activeTranceiverChanged);
    // Traced through: setting 1 again is silent, setTranceivers(2) leaves it at 1, setting 2 gives
    // the one signal, and setTranceivers(1) lowers it to 1 without a second.
    m.setActiveTranceivers(1);
    m.setTranceivers(2);
    QCOMPARE(m.activeTranceivers(), 1u);
    m.setActiveTranceivers(2);
    QCOMPARE(active.count(), 1);
    m.setTranceivers(1);
    QCOMPARE(m.activeTranceivers(), 1u);
    QCOMPARE(active.count(), 1);
}

void TestManagerProperties::noTransceivers()
{
    Manager m;
    configure(m);
    // With no entries left, index 0 is out of range: setters do nothing and getters give their
    // out-of-range answers. The active count drops to 0, a value its own setter refuses.
    m.setTranceivers(0);
    QSignalSpy rf(&m, &DeviceManagerAbstract::rfChanged);
    QSignalSpy lines(&m, &DeviceManagerAbstract::extCtrlStateChangedRX);
    m.setRf(0, 50.0);
    m.setExtCtrlRX(0, 0, true);
    QCOMPARE(rf.count(), 0);
    QCOMPARE(lines.count(), 0);
    QCOMPARE(m.rf(0), 0.0);
    QCOMPARE(m.band(0), -1);
    QCOMPARE(m.sqlLevel(0), -120.0);
    QCOMPARE(m.extCtrlRX(0, 0), false);
    QCOMPARE(m.activeTranceivers(), 0u);
    // the line tables come back with the next band count
    m.setBands(2);
    m.setExtCtrlRX(1, 6, true);
    QCOMPARE(lines.count(), 1);
    QCOMPARE(m.extCtrlRX(1, 6), true);
}

void TestManagerProperties::lineTables()
{
    Manager m;
    m.setBands(3);
    QSignalSpy rx(&m, &DeviceManagerAbstract::extCtrlStateChangedRX);
    QSignalSpy tx(&m, &DeviceManagerAbstract::extCtrlStateChangedTX);
    // The last valid pair for three bands and the seven lines present after construction. The
    // three calls after the check stay silent for different reasons: a repeat, a band one past the
    // end, and a line one past the end.
    m.setExtCtrlRX(2, 6, true);
    QCOMPARE(rx.count(), 1);
    QCOMPARE(rx.at(0), (QVariantList{2u, 6u, true}));
    m.setExtCtrlRX(2, 6, true);
    m.setExtCtrlRX(3, 0, true);
    m.setExtCtrlRX(0, 7, true);
    QCOMPARE(rx.count(), 1);
    // Receive and transmit lines are held apart: setting one leaves the other off and its signal
    // silent.
    QCOMPARE(m.extCtrlTX(2, 6), false);
    QCOMPARE(tx.count(), 0);

    // a new band count forgets the lines and rebuilds the power correction
    m.setRootPowerCorrection(1, 0.9);
    m.setBands(4);
    QCOMPARE(m.extCtrlRX(2, 6), false);
    // Band 3 is new and starts at 0.4; band 1 held 0.9 and is back at 0.4 too, so the values are
    // not carried over.
    QCOMPARE(m.rootPowerCorrection(3), 0.4);
    QCOMPARE(m.rootPowerCorrection(1), 0.4);

    m.setExtCtrlBitCount(9);
    QCOMPARE(m.extCtrlRX(0, 8), false);
    // With nine lines, 8 is the last index, and before the new count it would have been refused.
    m.setExtCtrlTX(3, 8, true);
    QCOMPARE(m.extCtrlTX(3, 8), true);
    QCOMPARE(tx.count(), 1);
}

void TestManagerProperties::micCountResetsMicIds_data()
{
    QTest::addColumn<uint>("count");
    QTest::addColumn<uint>("id0");
    QTest::addColumn<uint>("id1");
    QTest::addColumn<int>("announced");
    // With two microphones the ids are 0 and 1, so the held 2 falls back to 0 and is announced
    // once. The second transceiver already has 0 and gives no signal. With three microphones 2 is
    // still valid and stays.
    QTest::newRow("below the first id") << 2u << 0u << 0u << 1;
    QTest::newRow("above both ids") << 3u << 2u << 0u << 0;
    QTest::newRow("no microphone") << 0u << 0u << 0u << 1;
}

void TestManagerProperties::micCountResetsMicIds()
{
    QFETCH(uint, count);
    QFETCH(uint, id0);
    QFETCH(uint, id1);
    QFETCH(int, announced);
    Manager m;
    configure(m);
    m.setMicId(0, 2);
    // Created after the id was set, so it sees just what setMicCount sends.
    QSignalSpy spy(&m, &DeviceManagerAbstract::micIdChanged);
    m.setMicCount(count);
    QCOMPARE(m.micCount(), count);
    QCOMPARE(m.micId(0), id0);
    QCOMPARE(m.micId(1), id1);
    QCOMPARE(spy.count(), announced);
    if (announced)
        QCOMPARE(spy.at(0), (QVariantList{0u, 0u}));
}

void TestManagerProperties::filterEdges()
{
    Manager m;
    QSignalSpy spy(&m, &DeviceManagerAbstract::bandFilterChanged);
    m.setFilter(0, 100.0, 900.0);
    m.setFilter(0, 100.0, 900.0);
    QCOMPARE(spy.count(), 1);
    // One edge that differs is enough for a signal, and the signal carries both edges.
    m.setFilter(0, 100.0, 1200.0);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1), (QVariantList{0u, 100.0, 1200.0}));
    QCOMPARE(m.lowFilter(0), 100.0);
    QCOMPARE(m.highFilter(0), 1200.0);
    // no ordering check: the edges are stored as given
    m.setFilter(0, 2000.0, -5.0);
    QCOMPARE(m.lowFilter(0), 2000.0);
    QCOMPARE(m.highFilter(0), -5.0);
    // There is one transceiver, so index 1 is refused: the count stays at 3 and the getter answers
    // 0.
    m.setFilter(1, 10.0, 20.0);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(m.highFilter(1), 0.0);
}

void TestManagerProperties::rootPreampCorrectionIgnoresBand()
{
    Manager m;
    QSignalSpy spy(&m, &DeviceManagerAbstract::rootPreampCorrectionChanged);
    // The first selector goes into the signal as given but plays no part in storage: written with
    // 3, the value is read back with 0 and with 11. The second selector picks the entry.
    m.setRootPreampCorrection(3, 5, 1.5);
    QCOMPARE(m.rootPreampCorrection(0, 5), 1.5);
    QCOMPARE(m.rootPreampCorrection(11, 5), 1.5);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList{3u, 5u, 1.5}));
}

void TestManagerProperties::sampleRateList_data()
{
    QTest::addColumn<uint>("index");
    QTest::addColumn<double>("rate");
    QTest::newRow("first") << 0u << 39062.5;
    QTest::newRow("last") << 3u << 312500.0;
    // An index past the list gives a rate of 0 instead of reading beyond it, so callers can take 0
    // as no rate.
    QTest::newRow("one past") << 4u << 0.0;
}

void TestManagerProperties::sampleRateList()
{
    QFETCH(uint, index);
    QFETCH(double, rate);
    Manager m;
    m.setSampleRateCount(4);
    m.setSampleRateList({39062.5, 78125.0, 156250.0, 312500.0});
    QCOMPARE(m.sampleRateValue(index), rate);
    // the largest index the hub takes names a rate of the list
    m.setSampleRateIndex(99);
    QCOMPARE(m.sampleRateIndex(), 3u);
    QVERIFY(m.sampleRateValue(m.sampleRateIndex()) > 0.0);
}

// Provides main with a QCoreApplication, so the tests run without a display. The class is defined
// in a .cpp file, which is why its moc output is included after it.
QTEST_GUILESS_MAIN(TestManagerProperties)
#include "tst_manager_properties.moc"
