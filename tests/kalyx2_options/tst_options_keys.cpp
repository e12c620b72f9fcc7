/*
 * Runs the options page against QSettings stores in INI files and checks which keys it writes,
 * what it makes of stored values and which signals a read sends. The table from expectedkeys
 * drives the checks that span the whole page: it ties a key to a widget name, a kind and a
 * default, and the helpers turn that name into a value, a setter or a signal spy. A profile flag
 * in the data rows sends one test body through either the settings or the profile methods. Pages
 * live for one row, except the two that eachKey keeps through freshPage and that init drops.
 */
#include "tst_options_keys.h"

#include "ExpectedKeys.h"

#include "Options/Options.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

using expectedkeys::Kind;

namespace {

// Tests pick these names by index: 0 is ttyS0, 1 is ttyUSB0 and 2 is ttyUSB1. Reordering the list
// breaks the literal indexes below and the names compared with them.
const QStringList ports{"ttyS0", "ttyUSB0", "ttyUSB1"};

// The value a widget shows: checked state, value, current index or text.
QVariant valueOf(QWidget* w)
{
    // qobject_cast gives null for a null widget, so a missing widget falls through all the casts
    // to the invalid QVariant at the end, as does a widget of a class not listed here.
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return b->isChecked();
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return s->value();
    if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        return d->value();
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return s->value();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return QVariant();
}

// Counterpart of valueOf; both have to know the same classes. Spin boxes and sliders pull an
// out-of-range number into their range, and a double spin box also rounds to its decimals, so
// callers that depend on the exact value read it back. A widget of any other class is left as it
// is.
void setValueOf(QWidget* w, const QVariant& v)
{
    if (auto* b = qobject_cast<QCheckBox*>(w))
        b->setChecked(v.toBool());
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(v.toInt());
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        d->setValue(v.toDouble());
    else if (auto* s = qobject_cast<QAbstractSlider*>(w))
        s->setValue(v.toInt());
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(v.toInt());
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(v.toString());
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // One double on either side is enough for a numeric comparison, because table defaults are
    // compared as doubles with widgets that give ints: 98 and 98.0 count as equal. The tolerance
    // of 1e-9 absorbs the binary error of decimal text, yet still separates 0.000001, the smallest
    // value used below, from zero.
    if (a.userType() == QMetaType::Double || b.userType() == QMetaType::Double)
        return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    return a == b;
}

// An invalid value gets a text of its own, so that a failure message tells it from an empty line
// edit.
QString shown(const QVariant& v)
{
    return v.isValid() ? v.toString() : QStringLiteral("(none)");
}

// QSignalSpy takes the signature as a string, so the signal can be chosen at run time from the
// widget's class. A widget that fits none of the casts is taken for a line edit; textChanged also
// fires after setText, which textEdited would not.
const char* changeSignal(QWidget* w)
{
    if (qobject_cast<QCheckBox*>(w))
        return SIGNAL(toggled(bool));
    if (qobject_cast<QSpinBox*>(w))
        return SIGNAL(valueChanged(int));
    if (qobject_cast<QDoubleSpinBox*>(w))
        return SIGNAL(valueChanged(double));
    if (qobject_cast<QAbstractSlider*>(w))
        return SIGNAL(valueChanged(int));
    if (qobject_cast<QComboBox*>(w))
        return SIGNAL(currentIndexChanged(int));
    return SIGNAL(textChanged(QString));
}

// A valid value for the widget that differs from `avoid` (its value now and
// its default, say).
QVariant otherValue(QWidget* w, const QList<QVariant>& avoid)
{
    // Candidates stand in order of preference, and the first one that matches nothing in `avoid`
    // wins. Values from inside a range come first, as a limit could also be the result of a setter
    // that clamped.
    QList<QVariant> candidates;
    if (auto* b = qobject_cast<QCheckBox*>(w)) {
        // A check box has one candidate, the opposite of its present state. If `avoid` holds both
        // states the result is invalid, so a caller that also avoids the default needs a box that
        // stands at its default.
        candidates << !b->isChecked();
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        const int lo = s->minimum(), hi = s->maximum();
        // For a range of 1 to 257 this offers 86, 2, 256, 1 and 257.
        candidates << lo + (hi - lo) / 3 << lo + 1 << hi - 1 << lo << hi;
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        // The candidates are rounded to the decimals the box shows, since the box would round them
        // itself and then read back as something else. With a range of 0 to 2.4 and one decimal,
        // scale is 10, and a seventh of the range, 0.342857, becomes 0.3.
        const double scale = std::pow(10.0, d->decimals());
        const double lo = d->minimum(), hi = d->maximum();
        for (double v : {lo + (hi - lo) / 3, lo + (hi - lo) / 7, lo, hi})
            candidates << std::round(v * scale) / scale;
    } else if (auto* s = qobject_cast<QAbstractSlider*>(w)) {
        candidates << s->minimum() + (s->maximum() - s->minimum()) / 3 << s->minimum() << s->maximum();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // Items are tried from the last to the first, so a box at index 0 or with nothing selected
        // moves to its last item. An empty box offers no candidate.
        for (int i = c->count() - 1; i >= 0; --i)
            candidates << i;
    } else if (qobject_cast<QLineEdit*>(w)) {
        // Two addresses are enough while a caller avoids a single text: if the field holds the
        // first, the second is taken.
        candidates << QStringLiteral("10.0.0.7") << QStringLiteral("10.9.8.7");
    }
    for (const QVariant& c : candidates) {
        bool taken = false;
        for (const QVariant& a : avoid)
            taken = taken || sameValue(c, a);
        if (!taken)
            return c;
    }
    // Nothing was left to choose. The invalid QVariant has to be caught by the caller, because
    // setValueOf would convert it to 0, false or an empty text.
    return QVariant();
}

// Searches the page's whole child tree by object name and gives null if there is no match. Tests
// that fetch a column called `widget` hide this function behind the local variable and call it as
// ::widget.
QWidget* widget(Options& page, const QString& name)
{
    return page.findChild<QWidget*>(name);
}

// The old file goes first, so that keys of an earlier row cannot leak into this one. The caller
// owns the store, and destroying it writes out what is still pending; tests therefore end its
// scope, or call sync, before they look at the file.
std::unique_ptr<QSettings> fresh(const QString& path)
{
    QFile::remove(path);
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

void write(Options& page, QSettings* s, bool profile)
{
    profile ? page.writeProfile(s) : page.writeSettings(s);
}

void read(Options& page, QSettings* s, bool profile)
{
    profile ? page.readProfile(s) : page.readSettings(s);
}

// Every widget the reader sets, each with a spy on its change signal.
struct AllSpies
{
    // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers
    // that it may move when it grows.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;

    AllSpies(Options& page, bool profile)
    {
        for (const expectedkeys::Key& k : expectedkeys::all()) {
            // With `profile` set, widgets whose keys a profile lacks are left out. Passing false
            // watches the settings-only widgets too, which is how a profile read is shown not to
            // touch them.
            if (profile && !k.profile)
                continue;
            QWidget* w = widget(page, k.widget);
            spies.emplace_back(k.widget, std::make_unique<QSignalSpy>(w, changeSignal(w)));
        }
    }
    // The entries follow the order of the key table, not the order in which the signals came. A
    // widget that signalled once reads "name x1", and a silent one is left out.
    QStringList fired() const
    {
        QStringList f;
        for (const auto& [name, spy] : spies)
            if (spy->count())
                f << QStringLiteral("%1 x%2").arg(name).arg(spy->count());
        return f;
    }
};

// The keys Python's configparser finds in `section` (letter case kept), with
// their raw values, for the keys whose name starts with `prefix` (which is
// taken off).
QMap<QString, QString> configparserKeys(const QString& file, const QString& section, const QString& prefix)
{
    // The options keep the parser from altering what it reads: no interpolation leaves percent
    // signs alone, strict=False accepts repeated names, and optionxform=str stops names from being
    // lowered. QSettings writes a slash inside a section as a backslash, so a name that still has
    // one after the prefix belongs to a deeper group and is skipped.
    static const char* script = R"(
import configparser, sys
cp = configparser.ConfigParser(interpolation=None, strict=False)
cp.optionxform = str
cp.read(sys.argv[1])
sec, prefix = sys.argv[2], sys.argv[3]
for k, v in cp.items(sec):
    if k.startswith(prefix) and '\\' not in k[len(prefix):]:
        print(k[len(prefix):] + '\t' + v)
)";
    QProcess python;
    // The arguments go to the process as a list without a shell, so a backslash in the prefix or a
    // space in the path needs no quoting.
    python.start(QStringLiteral("python3"), {"-c", QLatin1String(script), file, section, prefix});
    QMap<QString, QString> keys;
    // A python3 that cannot be started, a run of more than 60 seconds and a script error, such as
    // a missing section, all end in an empty map. The caller has to treat that as a failure, not
    // as a file without keys.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << "python3:" << python.errorString() << python.readAllStandardError();
        return keys;
    }
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const int tab = line.indexOf('\t');
        // Cutting at the first tab leaves further tabs in the value. The empty piece after the
        // last newline has no tab and is dropped.
        if (tab > 0)
            keys.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    return keys;
}

} // namespace

// ------------------------------------------------------------- file names

void TestOptionsKeys::fileKeys_data()
{
    QTest::addColumn<bool>("profile");
    QTest::newRow("settings") << false;
    QTest::newRow("profile") << true;
}

// The file as another program reads it: exactly the expected names, port
// names as byte arrays, foreign keys kept.
void TestOptionsKeys::fileKeys()
{
    QFETCH(bool, profile);
    Options page;
    page.setPortNames(ports);
    // Two port boxes get different names and the third stays unselected, so a mix-up between them
    // or a missing empty value shows in the checks at the end.
    page.cbPortNameAdd->setCurrentIndex(1);
    page.cbPortNameSecond_2->setCurrentIndex(2);

    const QString file = path(QStringLiteral("names.ini"));
    {
        auto s = fresh(file);
        // The host's own group around the page's in the live file; a profile
        // has the page's group at its top.
        if (!profile)
            s->beginGroup(QStringLiteral("Kalyx2"));
        // This key is stored before the page writes, so a write that cleared its group first would
        // lose it. In the live file the host's group is open as well, and the full name becomes
        // Kalyx2/Kalyx2/ForeignKey.
        s->setValue(QStringLiteral("Kalyx2/ForeignKey"), 7);
        write(page, s.get(), profile);
        // The page has to close the group it opened; otherwise the host's next keys would land one
        // level too deep.
        QVERIFY(s->group() == (profile ? QString() : QStringLiteral("Kalyx2")));
        if (!profile)
            s->endGroup();
        // Only a sync makes a failed write visible in status(). The end of this scope then closes
        // the store before the other program opens the file.
        s->sync();
        QCOMPARE(s->status(), QSettings::NoError);
    }

    // The first path part becomes the INI section. A profile's Kalyx2/port is therefore `port` in
    // section Kalyx2, while the live file's Kalyx2/Kalyx2/port is `Kalyx2\port` in the same
    // section, and that prefix is taken off.
    const QMap<QString, QString> keys =
        configparserKeys(file, QStringLiteral("Kalyx2"), profile ? QString() : QStringLiteral("Kalyx2\\"));
    QVERIFY2(!keys.isEmpty(), "configparser read nothing");
    QStringList found = keys.keys();
    // Taking the foreign key out of the list proves that it survived and leaves just the page's
    // own names for the comparison.
    QVERIFY(found.removeOne(QStringLiteral("ForeignKey")));
    QCOMPARE(keys.value(QStringLiteral("ForeignKey")), QStringLiteral("7"));

    const QStringList expected = expectedkeys::names(profile);
    // The counts pin the table itself: a key added to it or removed from it has to be matched
    // here. A profile has 15 names fewer than the settings.
    QCOMPARE(expected.size(), profile ? 252 : 267);
    // Both differences are collected in full before anything is checked, so one failure names all
    // the keys concerned.
    QStringList missing, extra;
    for (const QString& k : expected)
        if (!found.contains(k))
            missing << k;
    for (const QString& k : found)
        if (!expected.contains(k))
            extra << k;
    QVERIFY2(missing.isEmpty(), qPrintable("missing: " + missing.join(' ')));
    QVERIFY2(extra.isEmpty(), qPrintable("extra: " + extra.join(' ')));
    // The two lists above would stay empty if the table named a key twice, since the map holds a
    // name once; the sizes would then differ.
    QCOMPARE(found.size(), expected.size());
    if (profile)
        for (const QString& k : expectedkeys::settingsOnly())
            QVERIFY2(!found.contains(k), qPrintable(k));

    // @ByteArray(...) is how QSettings marks a byte array in an INI file; a port stored as a
    // string would appear as the bare name. An unselected port is written as an empty byte array,
    // not left out.
    QCOMPARE(keys.value(QStringLiteral("PortName_Additional")), QStringLiteral("@ByteArray(ttyUSB0)"));
    QCOMPARE(keys.value(QStringLiteral("PortName_Secondary2")), QStringLiteral("@ByteArray(ttyUSB1)"));
    QCOMPARE(keys.value(QStringLiteral("PortName_Secondary")), QStringLiteral("@ByteArray()"));
    QCOMPARE(keys.value(QStringLiteral("ExtCtrlRxEnableGen_7")), QStringLiteral("false"));
    if (!profile) {
        QCOMPARE(keys.value(QStringLiteral("ip_addr")), QStringLiteral("192.168.16.200"));
        QCOMPARE(keys.value(QStringLiteral("port")), QStringLiteral("50001"));
    }
}

// ------------------------------------------------------------- each key

namespace {

// Every key and value the page writes, read back from the file.
QMap<QString, QVariant> allWritten(Options& page, bool profile, const QString& file)
{
    {
        // The inner scope destroys the writing store before a second one reads the file. The keys
        // in the result are full paths that include the group.
        auto s = fresh(file);
        write(page, s.get(), profile);
        s->sync();
    }
    QSettings stored(file, QSettings::IniFormat);
    QMap<QString, QVariant> all;
    for (const QString& key : stored.allKeys())
        all.insert(key, stored.value(key));
    return all;
}

} // namespace

// Constructor and destructor are defined where Options is a complete type, because destroying the
// kept pages requires it.
TestOptionsKeys::TestOptionsKeys() = default;
TestOptionsKeys::~TestOptionsKeys() = default;

void TestOptionsKeys::KeptPage::drop()
{
    page.reset();
    // `set` points at a widget the page owned and would dangle once the page is gone. `before` may
    // stay, since it is used only while `set` is not null.
    set = nullptr;
}

// eachKey's kept pages are gone before any other function runs.
void TestOptionsKeys::init()
{
    // QtTest calls init before each data row, not just once for a function, so the name decides:
    // between rows of eachKey the pages survive, and before any other function they are destroyed.
    if (qstrcmp(QTest::currentTestFunction(), "eachKey") != 0) {
        m_source.drop();
        m_target.drop();
    }
}

// Building the two pages of each of eachKey's some 500 rows took most of
// this executable's time under the sanitizers. Both pages are therefore
// kept: the next row sets the widget a row changed back and goes on with
// the page only when it then writes, as settings and as a profile, exactly
// what a page built afresh writes (otherwise it is built again). What the
// page holds is its widgets and the port names it keeps, all of which it
// writes, so such a page reads and signals as a new one does.
Options& TestOptionsKeys::freshPage(KeptPage& kept)
{
    const QString file = path(QStringLiteral("kept.ini"));
    // Undoes the one change the last row recorded. Whatever else that row altered is caught by the
    // comparison of the written values below.
    if (kept.page && kept.set)
        setValueOf(kept.set, kept.before);
    // Has to be cleared before the page can be reset, as the recorded widget dies with it.
    kept.set = nullptr;
    // A kept page has to match the reference in both forms, because a profile lacks some of the
    // settings keys. Once m_keepPages is false the check stops there and the page is rebuilt on
    // each call.
    if (kept.page && (!m_keepPages || allWritten(*kept.page, false, file) != m_freshWrites[0] ||
                      allWritten(*kept.page, true, file) != m_freshWrites[1]))
        kept.page.reset();
    if (!kept.page) {
        kept.page = std::make_unique<Options>();
        kept.page->setPortNames(ports);
        const QMap<QString, QVariant> settings = allWritten(*kept.page, false, file);
        const QMap<QString, QVariant> profile = allWritten(*kept.page, true, file);
        // An empty reference means that no page was built yet. In the first row the source page
        // sets the reference, and the target page, the second one built, is compared with it; that
        // shows whether two new pages agree at all.
        if (m_freshWrites[0].isEmpty()) {
            m_freshWrites[0] = settings;
            m_freshWrites[1] = profile;
        } else if (settings != m_freshWrites[0] || profile != m_freshWrites[1]) {
            // Two new pages wrote different values: no kept page can stand
            // for a new one, so every row builds its own.
            m_keepPages = false;
        }
    }
    // The reference stays valid until the next call for the same KeptPage, or until drop().
    return *kept.page;
}

void TestOptionsKeys::eachKey_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("widget");
    // The kind travels as an int, which QtTest can carry without a metatype declared for the enum;
    // eachKey casts it back.
    QTest::addColumn<int>("kind");
    for (bool profile : {false, true})
        for (const expectedkeys::Key& k : expectedkeys::all())
            if (!profile || k.profile)
                QTest::addRow("%s %s", profile ? "profile" : "settings", qPrintable(k.name))
                    << profile << k.name << k.widget << int(k.kind);
}

// A widget set on one page reaches the file under its key and a fresh page
// through its setter, which tells its listeners once.
void TestOptionsKeys::eachKey()
{
    QFETCH(bool, profile);
    QFETCH(QString, key);
    QFETCH(QString, widget);
    QFETCH(int, kind);
    const auto k = Kind(kind);

    // Source and target are separate pages that start out alike. A value chosen to differ from the
    // source's present one therefore differs from the target's as well, and reading it has to
    // cause a change.
    Options& source = freshPage(m_source);
    QWidget* w = ::widget(source, widget);
    QVERIFY2(w, qPrintable(widget));
    Options& target = freshPage(m_target);
    QWidget* t = ::widget(target, widget);
    QVERIFY2(t, qPrintable(widget));
    const QVariant start = valueOf(t);

    QVariant value;
    if (k == Kind::Port) {
        // Index 2 of `ports`; the file is checked for that name below.
        value = 2; // "ttyUSB1"
    } else if (k == Kind::Address) {
        value = otherValue(w, {valueOf(w)});
    } else {
        // The default is avoided along with the present value. A reader that ignored the stored
        // value and set the default would otherwise pass.
        double def = 0;
        for (const expectedkeys::Key& e : expectedkeys::all())
            if (e.name == key)
                def = e.defaultValue;
        value = otherValue(w, {valueOf(w), qobject_cast<QCheckBox*>(w) ? QVariant(def != 0) : QVariant(def)});
    }
    QVERIFY(value.isValid());
    // Recorded before the change, so that freshPage can undo it even when a check below fails and
    // leaves the function early.
    m_source.set = w;
    m_source.before = valueOf(w);
    setValueOf(w, value);
    // Setters clamp and round without a word, so a value that did not hold is reported here and
    // not later as a fault of the file.
    QVERIFY2(sameValue(valueOf(w), value), qPrintable(shown(valueOf(w)) + " != " + shown(value)));

    const QString file = path(QStringLiteral("each.ini"));
    {
        auto s = fresh(file);
        write(source, s.get(), profile);
        s->sync();
    }
    QSettings stored(file, QSettings::IniFormat);
    const QVariant inFile = stored.value(QStringLiteral("Kalyx2/") + key);
    QVERIFY2(inFile.isValid(), qPrintable(key));
    switch (k) {
    case Kind::Port:
        // The type is checked as well as the content, because a stored string would convert to the
        // same bytes.
        QCOMPARE(inFile.userType(), int(QMetaType::QByteArray));
        QCOMPARE(inFile.toByteArray(), QByteArray("ttyUSB1"));
        break;
    case Kind::Check:
    case Kind::WrittenOnly:
        QCOMPARE(inFile.toBool(), value.toBool());
        break;
    case Kind::Real:
        QVERIFY2(std::abs(inFile.toDouble() - value.toDouble()) < 1e-9, qPrintable(inFile.toString()));
        break;
    case Kind::Address:
        QCOMPARE(inFile.toString(), value.toString());
        break;
    default:
        // The remaining kinds hold whole numbers and are compared as text: 86 has to be stored as
        // "86", and "86.0" fails.
        QCOMPARE(inFile.toString(), QString::number(value.toInt()));
        break;
    }

    // The spy has to exist before the read. The target's widget and start value are recorded first
    // too, for the same undo as on the source.
    QSignalSpy changed(t, changeSignal(t));
    m_target.set = t;
    m_target.before = start;
    read(target, &stored, profile);
    // A key that is only written must leave its widget alone. For the others, a count of 2 would
    // mean that listeners saw an intermediate value, such as a default set before the stored one.
    if (k == Kind::WrittenOnly) {
        QCOMPARE(valueOf(t), start);
        QCOMPARE(changed.count(), 0);
    } else {
        QVERIFY2(sameValue(valueOf(t), value), qPrintable(shown(valueOf(t)) + " != " + shown(value)));
        QCOMPARE(changed.count(), 1);
    }
}

// ------------------------------------------------------------- settings

void TestOptionsKeys::emptyStoreGivesDefaults()
{
    Options page;
    page.setPortNames(ports);
    // Every widget first somewhere else, so that each default shows.
    for (const expectedkeys::Key& k : expectedkeys::all()) {
        QWidget* w = widget(page, k.widget);
        if (k.kind == Kind::Port || k.kind == Kind::Address)
            continue;
        // otherValue offers a check box only the opposite of its present state, which may be the
        // very default to be avoided. The box is therefore set directly to the opposite of its
        // default.
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setChecked(k.defaultValue == 0);
        else
            setValueOf(w, otherValue(w, {QVariant(k.defaultValue)}));
    }
    page.leDevAddr->setText(QStringLiteral("10.1.2.3"));
    // These two boxes are written but not read, so they have no default to return to; they have to
    // come out of the read as they went in.
    const bool vox = page.chbVoxEnable->isChecked();
    const bool predistorter = page.chbPredistorter->isChecked();

    auto s = fresh(path(QStringLiteral("empty.ini")));
    page.readSettings(s.get());
    for (const expectedkeys::Key& k : expectedkeys::all()) {
        QWidget* w = widget(page, k.widget);
        const QVariant got = valueOf(w);
        switch (k.kind) {
        case Kind::WrittenOnly:
            break;
        case Kind::Address:
            QCOMPARE(got.toString(), QStringLiteral("192.168.16.200"));
            break;
        case Kind::Port:
            // With nothing stored no port is selected, although three are listed; falling back to
            // the first would pick ttyS0.
            QCOMPARE(got.toInt(), -1);
            break;
        case Kind::Check:
            QVERIFY2(got.toBool() == (k.defaultValue != 0), qPrintable(k.name));
            break;
        default:
            QVERIFY2(std::abs(got.toDouble() - k.defaultValue) < 1e-9,
                     qPrintable(k.name + ": " + got.toString()));
        }
    }
    QCOMPARE(page.chbVoxEnable->isChecked(), vox);
    QCOMPARE(page.chbPredistorter->isChecked(), predistorter);
    // These defaults are spelled out as numbers, so they hold independently of the table the loop
    // relies on.
    QCOMPARE(page.sbDspRxNrTaps->value(), 98);
    QCOMPARE(page.sbDspSsbApfSupression->value(), 12);
    QCOMPARE(page.sbDspSsbApfQuality->value(), 1.0);
    QCOMPARE(page.sbDspSsbApfFreq->value(), 500);
}

void TestOptionsKeys::settingsReading_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored"); // invalid: missing
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("expected");
    const QVariant none;
    // A value above the limit and one that is no number both give 2.4, while the missing key two
    // rows on gives 2.2. This key thus has different results for a refused value and an absent
    // one, and they must not be merged.
    QTest::newRow("long attack above max") << "agc_long_Attack" << QVariant("3.0") << "sbDspRxAgcAttackLong"
                                           << QVariant(1.0) << QVariant(2.4);
    QTest::newRow("long attack no number") << "agc_long_Attack" << QVariant("x") << "sbDspRxAgcAttackLong"
                                           << QVariant(1.0) << QVariant(2.4);
    QTest::newRow("long attack missing") << "agc_long_Attack" << none << "sbDspRxAgcAttackLong" << QVariant(1.0)
                                         << QVariant(2.2);
    QTest::newRow("long attack kept") << "agc_long_Attack" << QVariant("1.7") << "sbDspRxAgcAttackLong"
                                      << QVariant(1.0) << QVariant(1.7);
    QTest::newRow("user attack below min") << "agc_user_Attack" << QVariant("0.05") << "sbDspRxAgcAttack_User"
                                           << QVariant(1.0) << QVariant(2.0);
    // "nan" parses as a number and is neither below a minimum nor above a maximum, so a check that
    // only looks for values outside the range would let it through.
    QTest::newRow("slow attack nan") << "agc_slow_Attack" << QVariant("nan") << "sbDspRxAgcAttackSlow"
                                     << QVariant(1.0) << QVariant(2.0);
    // A refused port gives the default 50001 and is not clamped to 65535. The next two rows show
    // that both limits, 0 and 65535, are themselves accepted.
    QTest::newRow("port above max") << "port" << QVariant("70000") << "sbPort" << QVariant(1234) << QVariant(50001);
    QTest::newRow("port minimum") << "port" << QVariant("0") << "sbPort" << QVariant(1234) << QVariant(0);
    QTest::newRow("port maximum") << "port" << QVariant("65535") << "sbPort" << QVariant(1234) << QVariant(65535);
    QTest::newRow("sample rate 4") << "sample_rate" << QVariant("4") << "cbSampleRate" << QVariant(3) << QVariant(0);
    // In a combo box -1 means no selection, so it has to be refused like an index past the end;
    // both give item 0.
    QTest::newRow("sample rate -1") << "sample_rate" << QVariant("-1") << "cbSampleRate" << QVariant(3)
                                    << QVariant(0);
    QTest::newRow("sample rate 2") << "sample_rate" << QVariant("2") << "cbSampleRate" << QVariant(0) << QVariant(2);
    QTest::newRow("address host name") << "ip_addr" << QVariant("radio.example") << "leDevAddr"
                                       << QVariant("10.1.2.3") << QVariant("192.168.16.200");
    QTest::newRow("address ipv6") << "ip_addr" << QVariant("fe80::1") << "leDevAddr" << QVariant("10.1.2.3")
                                  << QVariant("192.168.16.200");
    QTest::newRow("address mapped ipv4") << "ip_addr" << QVariant("::ffff:10.0.0.7") << "leDevAddr"
                                         << QVariant("10.1.2.3") << QVariant("192.168.16.200");
    QTest::newRow("address part above 255") << "ip_addr" << QVariant("10.0.0.256") << "leDevAddr"
                                            << QVariant("10.1.2.3") << QVariant("192.168.16.200");
    QTest::newRow("address three parts") << "ip_addr" << QVariant("10.0.7") << "leDevAddr" << QVariant("10.1.2.3")
                                         << QVariant("192.168.16.200");
    QTest::newRow("address ipv4") << "ip_addr" << QVariant("10.0.0.7") << "leDevAddr" << QVariant("10.1.2.3")
                                  << QVariant("10.0.0.7");
    // The fraction is cut off, not rounded: 300.9 gives 300, not 301.
    QTest::newRow("med hang 300.9") << "agc_med_hangTime" << QVariant("300.9") << "sbDspRxAgcHangTimeMed"
                                    << QVariant(1000) << QVariant(300);
    QTest::newRow("med hang 9.5") << "agc_med_hangTime" << QVariant("9.5") << "sbDspRxAgcHangTimeMed"
                                  << QVariant(1000) << QVariant(250);
    // The limit applies to the number with its fraction. If it were cut first, 5000.5 would become
    // 5000 and pass; instead it is refused and the default 250 set.
    QTest::newRow("med hang max + 0.5") << "agc_med_hangTime" << QVariant("5000.5") << "sbDspRxAgcHangTimeMed"
                                        << QVariant(1000) << QVariant(250);
    // In contrast to the hang time, half a unit above the maximum is accepted here and gives 1000,
    // so the two keys cannot share one limit check.
    QTest::newRow("vox timeout 1000.5") << "VoxTimeoutToRx" << QVariant("1000.5") << "sbVoxTimeouToRX"
                                        << QVariant(50) << QVariant(1000);
    QTest::newRow("vox timeout 9") << "VoxTimeoutToRx" << QVariant("9") << "sbVoxTimeouToRX" << QVariant(50)
                                   << QVariant(500);
    // 1e300 fits in no int, and converting such a double is undefined in C++, so it has to be
    // refused before any conversion.
    QTest::newRow("vox timeout huge") << "VoxTimeoutToRx" << QVariant("1e300") << "sbVoxTimeouToRX" << QVariant(50)
                                      << QVariant(500);
    // Only the two opposite rows together prove that the key is not read: the box keeps its state
    // whichever value is stored.
    QTest::newRow("vox enable on, box off") << "VoxEnable" << QVariant("true") << "chbVoxEnable" << QVariant(false)
                                            << QVariant(false);
    QTest::newRow("vox enable off, box on") << "VoxEnable" << QVariant("false") << "chbVoxEnable" << QVariant(true)
                                            << QVariant(true);
    QTest::newRow("predistorter on") << "Predistorter" << QVariant("true") << "chbPredistorter" << QVariant(false)
                                     << QVariant(false);
    QTest::newRow("alpha below slider") << "PredistorterA" << QVariant("2000") << "hsPredistorterAlpha"
                                        << QVariant(4000) << QVariant(5100);
    QTest::newRow("nfm high above max") << "tx_nfm_high" << QVariant("20000") << "sbDspTxNfmFreqBand"
                                        << QVariant(9000) << QVariant(8500);
    // Unlike the hang time, a fraction makes this value invalid as a whole: the result is the
    // default 98, not 45.
    QTest::newRow("nr taps 45.5") << "dsp_nr_taps" << QVariant("45.5") << "sbDspRxNrTaps" << QVariant(100)
                                  << QVariant(98);
    QTest::newRow("vox threshold -41.5") << "VoxThreshold1" << QVariant("-41.5") << "sbVoxThresholdMic1"
                                         << QVariant(-30.0) << QVariant(-41.5);
    // With items 0 to 2, the item count 3 is the first index past the end. The settings then
    // choose item 0, where a profile keeps the current item.
    QTest::newRow("ptt line item count") << "PttLineSecondary" << QVariant("3") << "cbPttLine" << QVariant(2)
                                         << QVariant(0);
    QTest::newRow("ext ctrl gen 3") << "ExtCtrlRxEnableGen_3" << QVariant("true") << "chbExtCtrlRxGen_3"
                                    << QVariant(false) << QVariant(true);
    QTest::newRow("tx gen key by hand") << "ExtCtrlTxEnableGen_3" << QVariant("true") << "chbExtCtrlTxGen_3"
                                        << QVariant(false) << QVariant(false);
}

void TestOptionsKeys::settingsReading()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, widget);
    QFETCH(QVariant, before);
    QFETCH(QVariant, expected);

    Options page;
    page.setPortNames(ports);
    QWidget* w = ::widget(page, widget);
    QVERIFY(w);
    setValueOf(w, before);
    // If the start value did not hold, a row could pass although the read changed nothing.
    QVERIFY(sameValue(valueOf(w), before));

    auto s = fresh(path(QStringLiteral("reading.ini")));
    // An invalid `stored` leaves the key out altogether, which is not the same as storing an empty
    // value.
    if (stored.isValid())
        s->setValue(QStringLiteral("Kalyx2/") + key, stored);
    s->sync();
    QSettings file(path(QStringLiteral("reading.ini")), QSettings::IniFormat);
    page.readSettings(&file);
    QVERIFY2(sameValue(valueOf(w), expected), qPrintable(shown(valueOf(w)) + " != " + shown(expected)));
}

void TestOptionsKeys::predistorterLabel_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("label");
    // The label shows the slider value divided by 10000 with four decimals, so 5100 gives 0.5100
    // and 3000 gives 0.3000, with the trailing zeros kept.
    QTest::newRow("5100") << QVariant("5100") << 5100 << "Alpha:0.5100";
    QTest::newRow("3000, the minimum") << QVariant("3000") << 3000 << "Alpha:0.3000";
    QTest::newRow("5999") << QVariant("5999") << 5999 << "Alpha:0.5999";
    QTest::newRow("2000, refused") << QVariant("2000") << 5100 << "Alpha:0.5100";
    QTest::newRow("missing") << QVariant() << 5100 << "Alpha:0.5100";
}

void TestOptionsKeys::predistorterLabel()
{
    QFETCH(QVariant, stored);
    QFETCH(int, slider);
    QFETCH(QString, label);
    Options page;
    // 4000 is no row's result, so the read has to move the slider in each of them. The label text
    // is set after this move, so that nothing the move itself writes can remain there.
    page.hsPredistorterAlpha->setValue(4000);
    page.lbPredistorterAlpha->setText(QStringLiteral("before"));
    auto s = fresh(path(QStringLiteral("alpha.ini")));
    if (stored.isValid())
        s->setValue(QStringLiteral("Kalyx2/PredistorterA"), stored);
    page.readSettings(s.get());
    QCOMPARE(page.hsPredistorterAlpha->value(), slider);
    QCOMPARE(page.lbPredistorterAlpha->text(), label);
}

// ------------------------------------------------------------- profiles

void TestOptionsKeys::profileReading_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("expected");
    const QVariant none;
    // Profiles cut fractions as the settings do, but most refused or missing values keep what the
    // widget holds: 5000.5 leaves 1000 here, where the settings set 250.
    QTest::newRow("long hang 750.9") << "agc_long_hangTime" << QVariant("750.9") << "sbDspRxAgcHangTimeLong"
                                     << QVariant(1000) << QVariant(750);
    QTest::newRow("long hang max + 0.5 refused") << "agc_long_hangTime" << QVariant("5000.5")
                                                 << "sbDspRxAgcHangTimeLong" << QVariant(1000) << QVariant(1000);
    QTest::newRow("long hang max") << "agc_long_hangTime" << QVariant("5000") << "sbDspRxAgcHangTimeLong"
                                   << QVariant(1000) << QVariant(5000);
    QTest::newRow("long hang missing kept") << "agc_long_hangTime" << none << "sbDspRxAgcHangTimeLong"
                                            << QVariant(1000) << QVariant(1000);
    QTest::newRow("vox timeout max + 0.5") << "VoxTimeoutToRx" << QVariant("1000.5") << "sbVoxTimeouToRX"
                                           << QVariant(50) << QVariant(1000);
    QTest::newRow("vox timeout 9 refused") << "VoxTimeoutToRx" << QVariant("9") << "sbVoxTimeouToRX"
                                           << QVariant(50) << QVariant(50);
    QTest::newRow("nr taps 45.5 refused") << "dsp_nr_taps" << QVariant("45.5") << "sbDspRxNrTaps" << QVariant(100)
                                          << QVariant(100);
    QTest::newRow("nr taps minimum") << "dsp_nr_taps" << QVariant("1") << "sbDspRxNrTaps" << QVariant(100)
                                     << QVariant(1);
    QTest::newRow("nr taps maximum") << "dsp_nr_taps" << QVariant("257") << "sbDspRxNrTaps" << QVariant(100)
                                     << QVariant(257);
    QTest::newRow("nr taps missing kept") << "dsp_nr_taps" << none << "sbDspRxNrTaps" << QVariant(100)
                                          << QVariant(100);
    QTest::newRow("nr rate no number") << "dsp_nr_rate" << QVariant("abc") << "sbDspRxNrGain" << QVariant(0.5)
                                       << QVariant(0.5);
    // The stored value is 0.000001, which sameValue can still tell from zero with its tolerance of
    // 1e-9.
    QTest::newRow("nr rate minimum") << "dsp_nr_rate" << QVariant("0.000001") << "sbDspRxNrGain" << QVariant(0.5)
                                     << QVariant(0.000001);
    QTest::newRow("long attack above max refused") << "agc_long_Attack" << QVariant("3.0") << "sbDspRxAgcAttackLong"
                                                   << QVariant(1.0) << QVariant(1.0);
    QTest::newRow("ptt line -1") << "PttLineSecondary" << QVariant("-1") << "cbPttLine" << QVariant(2)
                                 << QVariant(2);
    QTest::newRow("ptt line item count") << "PttLineSecondary" << QVariant("3") << "cbPttLine" << QVariant(2)
                                         << QVariant(2);
    QTest::newRow("ptt line 1") << "PttLineSecondary" << QVariant("1") << "cbPttLine" << QVariant(2) << QVariant(1);
    // The stored value is valid and differs from the present one, so an unchanged widget proves
    // that a profile read passes this key over. The next three rows work the same way.
    QTest::newRow("sample rate ignored") << "sample_rate" << QVariant("2") << "cbSampleRate" << QVariant(1)
                                         << QVariant(1);
    QTest::newRow("address ignored") << "ip_addr" << QVariant("10.0.0.7") << "leDevAddr" << QVariant("10.1.2.3")
                                     << QVariant("10.1.2.3");
    QTest::newRow("port ignored") << "port" << QVariant("1234") << "sbPort" << QVariant(50001) << QVariant(50001);
    QTest::newRow("apf gain ignored") << "dsp_apf_gain" << QVariant("40") << "sbDspApfSupression" << QVariant(20)
                                      << QVariant(20);
    // An exception to keeping the present value: whether the stored number is refused or absent,
    // this widget goes to 8500.
    QTest::newRow("nfm high refused gives 8500") << "tx_nfm_high" << QVariant("20000") << "sbDspTxNfmFreqBand"
                                                 << QVariant(9000) << QVariant(8500);
    QTest::newRow("nfm high missing gives 8500") << "tx_nfm_high" << none << "sbDspTxNfmFreqBand" << QVariant(9000)
                                                 << QVariant(8500);
    // The second exception: without its key this box is cleared, while the per-band boxes keep
    // their state.
    QTest::newRow("ext ctrl missing clears") << "ExtCtrlEnable" << none << "chbExtCtrlEnable" << QVariant(true)
                                             << QVariant(false);
    QTest::newRow("wide filter missing kept") << "rxLpf" << none << "chbLpf" << QVariant(false) << QVariant(false);
    QTest::newRow("ext box missing kept") << "ExtCtrlRx40_3" << none << "chbExtCtrlRx40_3" << QVariant(true)
                                          << QVariant(true);
    QTest::newRow("vox enable not read") << "VoxEnable" << QVariant("true") << "chbVoxEnable" << QVariant(false)
                                         << QVariant(false);
    QTest::newRow("vox threshold") << "VoxThreshold" << QVariant("-42") << "sbVoxThresholdMicPC" << QVariant(-55.0)
                                   << QVariant(-42.0);
}

void TestOptionsKeys::profileReading()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, widget);
    QFETCH(QVariant, before);
    QFETCH(QVariant, expected);

    Options page;
    QWidget* w = ::widget(page, widget);
    QVERIFY(w);
    setValueOf(w, before);
    QVERIFY(sameValue(valueOf(w), before));
    auto s = fresh(path(QStringLiteral("profile.ini")));
    // An unrelated key makes sure that the group exists even in the rows without a stored value. A
    // profile with no group at all is covered by profileWithoutGroup.
    s->setValue(QStringLiteral("Kalyx2/ForeignKey"), 1);
    if (stored.isValid())
        s->setValue(QStringLiteral("Kalyx2/") + key, stored);
    s->sync();
    QSettings file(path(QStringLiteral("profile.ini")), QSettings::IniFormat);
    page.readProfile(&file);
    QVERIFY2(sameValue(valueOf(w), expected), qPrintable(shown(valueOf(w)) + " != " + shown(expected)));
}

// A profile saved without a device: only the two keys with fixed values move.
void TestOptionsKeys::profileWithoutGroup()
{
    Options page;
    page.setPortNames(ports);
    // Moves the widgets off their present values, so a reader that fell back to defaults would be
    // noticed. Addresses are left out, and the watched spies are created only after these changes.
    for (const expectedkeys::Key& k : expectedkeys::all())
        if (k.kind != Kind::Address)
            setValueOf(widget(page, k.widget), otherValue(widget(page, k.widget), {valueOf(widget(page, k.widget))}));
    // Both widgets get a value other than the one the read forces on them, so that each has to
    // signal once.
    page.sbDspTxNfmFreqBand->setValue(9000);
    page.chbExtCtrlEnable->setChecked(true);

    std::map<QString, QVariant> before;
    for (const expectedkeys::Key& k : expectedkeys::all())
        before[k.widget] = valueOf(widget(page, k.widget));
    AllSpies spies(page, false);

    auto s = fresh(path(QStringLiteral("nogroup.ini")));
    // The store holds something, but nothing in the page's group; this is another case than an
    // empty file.
    s->setValue(QStringLiteral("MainWindow/geometry"), 1);
    page.readProfile(s.get());

    // The order of the two names comes from the key table through fired(), not from the order in
    // which the read sets them.
    QCOMPARE(spies.fired(), QStringList({"sbDspTxNfmFreqBand x1", "chbExtCtrlEnable x1"}));
    QCOMPARE(page.sbDspTxNfmFreqBand->value(), 8500);
    QVERIFY(!page.chbExtCtrlEnable->isChecked());
    for (const expectedkeys::Key& k : expectedkeys::all())
        if (k.widget != QLatin1String("sbDspTxNfmFreqBand") && k.widget != QLatin1String("chbExtCtrlEnable"))
            QVERIFY2(valueOf(widget(page, k.widget)) == before[k.widget], qPrintable(k.widget));
}

void TestOptionsKeys::readAfterWriteIsSilent_data()
{
    QTest::addColumn<bool>("profile");
    QTest::newRow("settings") << false;
    QTest::newRow("profile") << true;
}

// Reading what was just written changes nothing, so no widget tells anyone.
void TestOptionsKeys::readAfterWriteIsSilent()
{
    QFETCH(bool, profile);
    Options page;
    page.setPortNames(ports);
    for (const expectedkeys::Key& k : expectedkeys::all()) {
        QWidget* w = widget(page, k.widget);
        // Values away from the start are needed here: with untouched widgets, a reader that only
        // set defaults could be silent too.
        setValueOf(w, otherValue(w, {valueOf(w)}));
    }
    // The loop put the port boxes on their last item; one on another port shows that each box gets
    // its own name back.
    page.cbPortNameAdd->setCurrentIndex(1);
    page.leDevAddr->setText(QStringLiteral("10.0.0.7"));
    page.sbDspTxNfmFreqBand->setValue(9000);
    std::map<QString, QVariant> before;
    for (const expectedkeys::Key& k : expectedkeys::all())
        before[k.widget] = valueOf(widget(page, k.widget));

    auto s = fresh(path(QStringLiteral("silent.ini")));
    write(page, s.get(), profile);
    s->sync();
    // The spies watch the settings-only widgets even for a profile, since those must stay silent
    // as well.
    AllSpies spies(page, false);
    QSettings file(path(QStringLiteral("silent.ini")), QSettings::IniFormat);
    read(page, &file, profile);
    // Comparing values alone would miss a widget that went to its default and back, because it
    // ends where it began; its signals give it away.
    QCOMPARE(spies.fired(), QStringList());
    for (const expectedkeys::Key& k : expectedkeys::all())
        QVERIFY2(sameValue(valueOf(widget(page, k.widget)), before[k.widget]), qPrintable(k.widget));
}

void TestOptionsKeys::extCtrlReadingOrder_data()
{
    QTest::addColumn<bool>("profile");
    QTest::newRow("settings") << false;
    QTest::newRow("profile") << true;
}

// The per-band boxes follow a read row by row in band order, each row with
// the lines 7, 1..6; the transmit general-coverage row is not read.
void TestOptionsKeys::extCtrlReadingOrder()
{
    QFETCH(bool, profile);
    auto s = fresh(path(QStringLiteral("order.ini")));
    // 2 directions, 13 rows and 7 lines give 182 keys, all true, so each box that is read while
    // unchecked toggles once and leaves its name in the order.
    for (bool tx : {false, true})
        for (int row = 0; row < 13; ++row)
            for (int line = 1; line <= 7; ++line)
                s->setValue(QStringLiteral("Kalyx2/") + expectedkeys::extKey(tx, row, line), true);

    Options page;
    QStringList order;
    // The pattern takes in only the per-band boxes and leaves out chbExtCtrlEnable, whose own
    // toggle would upset the sequence.
    for (QCheckBox* box : page.findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^chbExtCtrl(Rx|Tx)"))))
        connect(box, &QCheckBox::toggled, this, [&order, box] { order << box->objectName(); });
    read(page, s.get(), profile);
    const QStringList expected = expectedkeys::extReadingOrder();
    // 182 stored keys less the 7 of the transmit general-coverage row leave 175.
    QCOMPARE(expected.size(), 175);
    QCOMPARE(order, expected);
    QVERIFY(!page.chbExtCtrlTxGen_1->isChecked());
}

// ------------------------------------------------------------- ports

void TestOptionsKeys::unlistedPort_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QByteArray>("stored");
    // Differs from the listed ttyUSB0 only in case, so a lookup that ignored case would select a
    // port here.
    QTest::newRow("settings, other case") << false << QByteArray("ttyusb0");
    QTest::newRow("settings, unplugged") << false << QByteArray("ttyACM3");
    QTest::newRow("profile, other case") << true << QByteArray("ttyusb0");
    QTest::newRow("profile, unplugged") << true << QByteArray("ttyACM3");
}

// A stored port that is not listed selects no port: the checked enable box
// must not open the port that happened to be current. The name is written
// back as it was stored.
void TestOptionsKeys::unlistedPort()
{
    QFETCH(bool, profile);
    QFETCH(QByteArray, stored);
    Options page;
    page.setPortNames(ports);
    page.cbPortNameAdd->setCurrentIndex(1);
    QStringList opened;
    // Notes which port is current at the moment the box is checked. The reader has to settle the
    // port before the enable box: in the reverse order ttyUSB0 would still be current and be noted
    // as opened.
    connect(page.chbEnableAddKey, &QCheckBox::toggled, this, [&](bool on) {
        if (on)
            opened << page.cbPortNameAdd->currentText();
    });

    const QString file = path(QStringLiteral("port.ini"));
    {
        auto s = fresh(file);
        s->setValue(QStringLiteral("Kalyx2/PortName_Additional"), stored);
        s->setValue(QStringLiteral("Kalyx2/EnableAdditionalKey"), true);
        read(page, s.get(), profile);
    }
    QCOMPARE(page.cbPortNameAdd->currentIndex(), -1);
    // Exactly one entry with an empty text: the box was checked once, and no port was selected at
    // that time.
    QCOMPARE(opened, QStringList{QString()});

    {
        // The file is deleted first, so the stored name can only come back from the page, which
        // has to remember it although no item shows it. Leaving the scope writes the file.
        auto s = fresh(file);
        write(page, s.get(), profile);
    }
    QSettings again(file, QSettings::IniFormat);
    QCOMPARE(again.value(QStringLiteral("Kalyx2/PortName_Additional")).toByteArray(), stored);

    // Listed later by the keyer: the stored name is selected then.
    page.setPortNames(ports + QStringList{QString::fromLatin1(stored)});
    QCOMPARE(page.cbPortNameAdd->currentText(), QString::fromLatin1(stored));
}

void TestOptionsKeys::getIndex_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    // Of two equal items the first one counts, at index 1.
    QTest::newRow("first of two equal") << QStringList{"a", "ttyUSB0", "ttyUSB0"} << "ttyUSB0" << 1;
    QTest::newRow("case differs") << QStringList{"ttyUSB0"} << "ttyusb0" << -1;
    QTest::newRow("empty list") << QStringList{} << "ttyUSB0" << -1;
    // An empty text matches no item here and must not fall back to the first one.
    QTest::newRow("empty text") << QStringList{"ttyS0"} << "" << -1;
    QTest::newRow("latin-1 name") << QStringList{"ttyS0", QString::fromLatin1("port\xe9")}
                                  << QString::fromLatin1("port\xe9") << 1;
}

void TestOptionsKeys::getIndex()
{
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(int, index);
    QComboBox box;
    box.addItems(items);
    // Each item's data equals the searched text, so a lookup by data would find index 0 even in
    // the row where only the case differs and -1 is expected.
    for (int i = 0; i < box.count(); ++i)
        box.setItemData(i, text); // item data is not looked at
    QCOMPARE(Options::getIndex(&box, text), index);
    // A null box is allowed and gives the same -1 as a text that is not found.
    QCOMPARE(Options::getIndex(nullptr, text), -1);
}

void TestOptionsKeys::groupLevelKept_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<bool>("reading");
    QTest::newRow("settings write") << false << false;
    QTest::newRow("settings read") << false << true;
    QTest::newRow("profile write") << true << false;
    QTest::newRow("profile read") << true << true;
}

// Each operation ends the group it began, and a port name with a zero byte
// or a character Latin-1 cannot hold is handled as the store keeps it.
void TestOptionsKeys::groupLevelKept()
{
    QFETCH(bool, profile);
    QFETCH(bool, reading);
    Options page;
    page.setPortNames({QString::fromLatin1("port\xe9"), QStringLiteral("ttyS0")});
    auto s = fresh(path(QStringLiteral("level.ini")));
    s->beginGroup(QStringLiteral("Outer"));
    // The length of 10 counts 5 characters, the zero byte and 4 more. Without it the array would
    // end at the zero byte and the row would not test what follows it.
    s->setValue(QStringLiteral("Kalyx2/PortName_Secondary"), QByteArray("ttyS0\0junk", 10));
    s->setValue(QStringLiteral("Kalyx2/PortName_Additional"), QByteArray("port\xe9"));
    if (reading) {
        read(page, s.get(), profile);
        // The name ends at the zero byte: "junk" is dropped and ttyS0 is found in the list.
        QCOMPARE(page.cbPortNameSecond->currentText(), QStringLiteral("ttyS0"));
        QCOMPARE(page.cbPortNameAdd->currentText(), QString::fromLatin1("port\xe9"));
    } else {
        // The euro sign has no place in Latin-1, so the name is stored with a question mark in its
        // stead, as the check after the write expects.
        page.cbPortNameAdd->setItemText(0, QStringLiteral("port\u20ac"));
        page.cbPortNameAdd->setCurrentIndex(0);
        write(page, s.get(), profile);
        QCOMPARE(s->value(QStringLiteral("Kalyx2/PortName_Additional")).toByteArray(), QByteArray("port?"));
    }
    // Checked after reading and writing alike: one endGroup too few would leave Outer/Kalyx2, and
    // one too many would leave no group.
    QCOMPARE(s->group(), QStringLiteral("Outer"));
}
