// What every keyboard-shortcut id does to the state hub (a hub that records
// the operations asked of it) or asks of the main window; the page's table
// of editors, its duplicate test when an editing ends, its shortcuts in the
// window that holds them, pressed as keys, and its settings.

#include "KeySequence.h"
#include "Manager.h"
#include "StyleSheetControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QKeyEvent>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// Every event a shortcut can raise on the hub.
const char* const kEvents[] = {
    SIGNAL(freqUp(uint)),         SIGNAL(freqDown(uint)),         SIGNAL(vfoaUp(uint)),
    SIGNAL(vfoaDown(uint)),       SIGNAL(vfobUp(uint)),           SIGNAL(vfobDown(uint)),
    SIGNAL(freqUpx100(uint)),     SIGNAL(freqDownx100(uint)),     SIGNAL(vfoaUpx100(uint)),
    SIGNAL(vfoaDownx100(uint)),   SIGNAL(vfobUpx100(uint)),       SIGNAL(vfobDownx100(uint)),
    SIGNAL(zoomAddChanged(uint)), SIGNAL(zoomSubChanged(uint)),   SIGNAL(filterUpChanged(uint)),
    SIGNAL(filterDownChanged(uint)),
};

// The event name without the signal marker and argument list.
QString eventName(const char* signal)
{
    // SIGNAL() puts a one-character code in front of the signature, so the text starts one
    // character in: "2freqUp(uint)" becomes "freqUp(uint)".
    QString s = QString::fromLatin1(signal + 1);
    // Cuts at the opening bracket, leaving "freqUp". The tables of expected events and requests
    // use these bare names, and the maps of spies are keyed by them.
    return s.left(s.indexOf('('));
}

} // namespace

// The slots run in the order declared here, and all of them work on the one KeySequence instance,
// so what one test leaves in the page is what the next one finds. init() undoes the bindings, the
// hub, the window and the enable box, but not the headers, which is why a new test must not be
// placed before headersUntilRetranslate().
class TstKeySequence : public QObject
{
    Q_OBJECT

private slots:
    // First: the headers before any retranslate().
    void headersUntilRetranslate();
    // Qt Test calls this by name before every test function, and once more for every row of a
    // data-driven one.
    void init();
    void cellPositions_data();
    void cellPositions();
    void highDensitySizes();
    void everyIdActs_data();
    void everyIdActs();
    void idsAtTheirLimits_data();
    void idsAtTheirLimits();
    void recIqKeepsToggling();
    void duplicateRefused_data();
    void duplicateRefused();
    void emptyCombinationTaken();
    void keyPressesFire();
    void raisesHubEvent_data();
    void raisesHubEvent();
    void asksTheMainWindow_data();
    void asksTheMainWindow();
    void receiversAddressed();
    void cellsOfIds_data();
    void cellsOfIds();
    void everyIdHasItsOwnCell();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void settingsRead_data();
    void settingsRead();
    void enableGatesTheShortcuts();
    void shortcutsFollowTheWindow();
    void deleteOrBackspaceClears_data();
    void deleteOrBackspaceClears();
    void escapeAndReturn_data();
    void escapeAndReturn();
    void typedWaitsForApply();
};

namespace {

// Finds the box by object name, so renaming the widget in the page makes this return null, and the
// callers use the result without a check.
QCheckBox* enableBox()
{
    return KeySequence::instance()->findChild<QCheckBox*>(QStringLiteral("chbEnable"));
}

// The same lookup by object name for the table of editors; columns are 0 for the function name, 1
// for common shortcuts, 2 and 3 for the two receivers.
QTableWidget* table()
{
    return KeySequence::instance()->findChild<QTableWidget*>(QStringLiteral("twKeySequence"));
}

// Every editor empty, the page enabled, no hub and no window.
void resetPage()
{
    // Hub and window are let go before the editors are emptied, so clearing them reaches neither.
    // With no window the page has no QShortcut objects at all, see shortcutsFollowTheWindow().
    KeySequence* keys = KeySequence::instance();
    keys->setManager(nullptr);
    keys->setMainWindow(nullptr);
    // Clearing an editor from code takes effect at once, unlike typing into it, so no apply() is
    // needed here.
    for (int id = 0; id < KeySequence::ShortcutCount; ++id)
        keys->editor(id)->clear();
    // Switched on last and without condition, because several tests end with the box off, for
    // example enableGatesTheShortcuts().
    enableBox()->setChecked(true);
}

} // namespace

void TstKeySequence::init()
{
    // A failed QCOMPARE or QVERIFY returns from the test at once and skips the clean-up at its
    // end. Resetting before each row rather than after it keeps such a failure from spreading its
    // bindings to the rows that follow.
    resetPage();
}

// Ids from 177 on come in groups of four: up and down for receiver 1, then up and down for
// receiver 2. For 187 the distance from 177 is 10, which is group 2 (VFO B) and place 2 in it, so
// vfobUp with transceiver 1.
void TstKeySequence::raisesHubEvent_data()
{
    // The transceiver is counted from 0 in the events, while the row names count receivers from 1.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("event"); // empty: no event
    QTest::addColumn<uint>("trx");

    QTest::newRow("177 freq up, rx 1") << 177 << "freqUp" << 0u;
    QTest::newRow("178 freq down, rx 1") << 178 << "freqDown" << 0u;
    QTest::newRow("179 freq up, rx 2") << 179 << "freqUp" << 1u;
    QTest::newRow("180 freq down, rx 2") << 180 << "freqDown" << 1u;
    QTest::newRow("181 vfo A up") << 181 << "vfoaUp" << 0u;
    QTest::newRow("184 vfo A down, rx 2") << 184 << "vfoaDown" << 1u;
    QTest::newRow("186 vfo B down") << 186 << "vfobDown" << 0u;
    QTest::newRow("187 vfo B up, rx 2") << 187 << "vfobUp" << 1u;
    QTest::newRow("189 coarse freq up") << 189 << "freqUpx100" << 0u;
    QTest::newRow("192 coarse freq down, rx 2") << 192 << "freqDownx100" << 1u;
    QTest::newRow("193 coarse vfo A up") << 193 << "vfoaUpx100" << 0u;
    QTest::newRow("196 coarse vfo A down, rx 2") << 196 << "vfoaDownx100" << 1u;
    QTest::newRow("197 coarse vfo B up") << 197 << "vfobUpx100" << 0u;
    QTest::newRow("200 coarse vfo B down, rx 2") << 200 << "vfobDownx100" << 1u;
    QTest::newRow("201 zoom in") << 201 << "zoomAddChanged" << 0u;
    QTest::newRow("202 zoom out") << 202 << "zoomSubChanged" << 0u;
    QTest::newRow("203 zoom in, rx 2") << 203 << "zoomAddChanged" << 1u;
    QTest::newRow("204 zoom out, rx 2") << 204 << "zoomSubChanged" << 1u;
    // The filter ids sit inside the receiver blocks instead of the tuning groups, yet they raise
    // events in the same way. The two blocks are 76 ids apart: 88 + 76 = 164.
    QTest::newRow("88 filter up, rx 1") << 88 << "filterUpChanged" << 0u;
    QTest::newRow("89 filter down, rx 1") << 89 << "filterDownChanged" << 0u;
    QTest::newRow("164 filter up, rx 2") << 164 << "filterUpChanged" << 1u;
    QTest::newRow("165 filter down, rx 2") << 165 << "filterDownChanged" << 1u;
    // Id 176 does act, on the tone drive (see expectedCalls()), but through a setter and not
    // through one of the events watched here. The transceiver given in rows without an event is
    // never compared.
    QTest::newRow("176 last of rx 2 block") << 176 << "" << 0u;
    QTest::newRow("205 beyond the ids") << 205 << "" << 0u;
    QTest::newRow("-1") << -1 << "" << 0u;
}

void TstKeySequence::raisesHubEvent()
{
    QFETCH(int, id);
    QFETCH(QString, event);
    QFETCH(uint, trx);

    // A plain Manager is enough here, since the events are signals that a spy can watch; the
    // setters are covered by RecordingHub further down.
    Manager hub;
    KeySequence* keys = KeySequence::instance();
    keys->setManager(&hub);

    // The spies are held by pointer because a QSignalSpy can be neither copied nor moved into the
    // map.
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    for (const char* signal : kEvents)
        spies[eventName(signal)] = std::make_unique<QSignalSpy>(&hub, signal);

    keys->execute(id);
    // The hub is a local object, so it is taken from the page before the first check that could
    // return early.
    keys->setManager(nullptr);

    // Every event is examined, not only the expected one, so an id that raises the right event and
    // a second one fails too. With an empty expected name no entry matches and all spies must be
    // empty.
    for (const auto& [name, spy] : spies) {
        if (name == event) {
            QCOMPARE(spy->count(), 1);
            // Takes the first argument of the first emission; the count was checked just above, so
            // the entry exists.
            QCOMPARE(spy->at(0).at(0).toUInt(), trx);
        } else {
            // The name is passed as the message, so a failure tells which unexpected event was
            // raised.
            QVERIFY2(spy->isEmpty(), qPrintable(name));
        }
    }
}

namespace {

// The page's own requests, in declaration order.
const char* const kRequests[] = {
    SIGNAL(start()), SIGNAL(options()), SIGNAL(showRx2()), SIGNAL(showBandScope()), SIGNAL(showMemoryPanel()),
};

} // namespace

// Ids 0 to 4 are answered by signals of the page itself, which the main window is meant to hear;
// id 5 is the first one that goes to the hub.
void TstKeySequence::asksTheMainWindow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("withHub");
    QTest::addColumn<QString>("request"); // empty: none

    QTest::newRow("0 start software") << 0 << true << "start";
    QTest::newRow("1 options") << 1 << true << "options";
    QTest::newRow("2 RX2") << 2 << true << "showRx2";
    QTest::newRow("3 band scope") << 3 << true << "showBandScope";
    QTest::newRow("4 memory panel") << 4 << true << "showMemoryPanel";
    // The window's requests need no hub.
    QTest::newRow("0 without hub") << 0 << false << "start";
    QTest::newRow("4 without hub") << 4 << false << "showMemoryPanel";
    // With a hub present, id 5 changes the sample rate index, so none of the five requests may
    // appear.
    QTest::newRow("5 sample rate is the hub's") << 5 << true << "";
    QTest::newRow("-1") << -1 << false << "";
}

void TstKeySequence::asksTheMainWindow()
{
    QFETCH(int, id);
    QFETCH(bool, withHub);
    QFETCH(QString, request);

    Manager hub;
    KeySequence* keys = KeySequence::instance();
    // Without a hub the ids 0 to 4 must still work, so the page may not give up early just because
    // no manager is set.
    keys->setManager(withHub ? &hub : nullptr);
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    for (const char* signal : kRequests)
        spies[eventName(signal)] = std::make_unique<QSignalSpy>(keys, signal);
    // Watches one hub event as a sample, to show that a request to the window does not raise a
    // tuning event as well.
    QSignalSpy tuning(&hub, SIGNAL(freqUp(uint)));

    keys->execute(id);
    keys->setManager(nullptr);

    // The expected request must have come once and the others not at all; an empty expected name
    // matches no entry, which demands 0 everywhere.
    for (const auto& [name, spy] : spies)
        QVERIFY2(spy->count() == (name == request ? 1 : 0), qPrintable(name));
    QVERIFY(tuning.isEmpty());
}

void TstKeySequence::receiversAddressed()
{
    KeySequence* keys = KeySequence::instance();
    // The test counts on two receivers at its start and sets two again at its end. resetPage()
    // does not call setReceivers(), so a test that changes the number has to put it back itself.
    QCOMPARE(keys->receivers(), 2u);
    keys->setReceivers(1);
    QCOMPARE(keys->receivers(), 1u);
    // With one receiver its column is hidden...
    QVERIFY(table()->isColumnHidden(3));
    QVERIFY(!table()->isColumnHidden(2));
    // ...but receiver 2's shortcuts still reach the hub.
    Manager hub;
    // setManager() takes the number of receivers over from the hub: two transceivers bring column
    // 3 back although setReceivers(1) had hidden it.
    hub.setTranceivers(2);
    keys->setManager(&hub);
    QVERIFY(!table()->isColumnHidden(3));
    // The same hub is handed over a second time after its count changed. The checks cover the
    // column after that call only, not whether it follows the hub by itself.
    hub.setTranceivers(1);
    keys->setManager(&hub);
    QVERIFY(table()->isColumnHidden(3));
    QSignalSpy up(&hub, SIGNAL(freqUp(uint)));
    // 179 is "frequency up" for receiver 2, so the event carries transceiver 1. Hiding the column
    // affects what is shown, not what execute() accepts.
    keys->execute(179);
    keys->setManager(nullptr);
    QCOMPARE(up.count(), 1);
    QCOMPARE(up.at(0).at(0).toUInt(), 1u);
    keys->setReceivers(2);
    QCOMPARE(keys->receivers(), 2u);
    QVERIFY(!table()->isColumnHidden(3));
}

// The ids form four ranges: 0 to 24 are common (column 1), 25 to 100 receiver 1 (column 2), 101 to
// 176 receiver 2 (column 3), and 177 to 204 the tuning groups, which alternate between columns 2
// and 3 in pairs. The rows chosen here lie mostly at the edges of these ranges, where an
// off-by-one would show.
void TstKeySequence::cellsOfIds_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("column"); // 1 common, 2 receiver 1, 3 receiver 2

    QTest::newRow("0") << 0 << "Start Software" << 1;
    QTest::newRow("8") << 8 << "Set TX Antenna" << 1;
    QTest::newRow("10") << 10 << "Volume Up" << 1;
    QTest::newRow("14") << 14 << "MON Volume Down" << 1;
    QTest::newRow("15") << 15 << "PA" << 1;
    QTest::newRow("16") << 16 << "Set Preamp" << 1;
    QTest::newRow("17") << 17 << "Select Mic" << 1;
    QTest::newRow("18") << 18 << "COMP" << 1;
    QTest::newRow("24") << 24 << "Tone Drive Down" << 1;
    QTest::newRow("25") << 25 << "Mute" << 2;
    QTest::newRow("27") << 27 << "RF Gain Down" << 2;
    QTest::newRow("31") << 31 << "VFOB Volume Down" << 2;
    QTest::newRow("33") << 33 << "Tune" << 2;
    QTest::newRow("42") << 42 << "VOX" << 2;
    QTest::newRow("44") << 44 << "Show EiBi" << 2;
    QTest::newRow("58") << 58 << "ANF" << 2;
    QTest::newRow("59") << 59 << "Band Up" << 2;
    QTest::newRow("88") << 88 << "Filter Up" << 2;
    QTest::newRow("96") << 96 << "Rec IQ" << 2;
    QTest::newRow("97") << 97 << "Drive Up" << 2;
    QTest::newRow("100") << 100 << "Tone Drive Down" << 2;
    QTest::newRow("101") << 101 << "Mute" << 3;
    QTest::newRow("165") << 165 << "Filter Down" << 3;
    QTest::newRow("176") << 176 << "Tone Drive Down" << 3;
    QTest::newRow("177") << 177 << "Frequency Up (Fine)" << 2;
    QTest::newRow("180") << 180 << "Frequency Down (Fine)" << 3;
    QTest::newRow("189") << 189 << "Frequency Up (Coarse)" << 2;
    QTest::newRow("200") << 200 << "VFOB Down (Coarse)" << 3;
    QTest::newRow("201") << 201 << "Zoom In" << 2;
    QTest::newRow("204") << 204 << "Zoom Out" << 3;
}

void TstKeySequence::cellsOfIds()
{
    QFETCH(int, id);
    QFETCH(QString, function);
    QFETCH(int, column);

    // cellOf() returns row and column as a pair and can be called without the instance.
    const auto [row, col] = KeySequence::cellOf(id);
    QCOMPARE(col, column);
    QCOMPARE(table()->item(row, 0)->text(), function);
    // QCOMPARE needs the same type on both sides, so the editor pointer is cast to the QWidget
    // pointer that cellWidget() returns.
    QCOMPARE(table()->cellWidget(row, col), static_cast<QWidget*>(KeySequence::instance()->editor(id)));
}

void TstKeySequence::everyIdHasItsOwnCell()
{
    KeySequence* keys = KeySequence::instance();
    // The table has one row per entry of functionsList, so adding a function means changing both
    // numbers here and the fixed rows in cellPositions_data().
    QCOMPARE(table()->rowCount(), 110);
    QCOMPARE(table()->columnCount(), 4);
    QCOMPARE(KeySequence::functionsList.size(), 110);
    std::set<std::pair<int, int>> cells;
    for (int id = 0; id < KeySequence::ShortcutCount; ++id) {
        const auto cell = KeySequence::cellOf(id);
        // insert() reports false in its second part when the cell is already taken, so two ids
        // mapped to one cell are caught with the second id as the message.
        QVERIFY2(cells.insert(cell).second, qPrintable(QString::number(id)));
        QCOMPARE(table()->cellWidget(cell.first, cell.second), static_cast<QWidget*>(keys->editor(id)));
    }
    // The 205 ids fill only part of the 330 shortcut cells (110 rows by 3 columns). The remaining
    // cells, and the whole name column, must hold an item but no editor.
    for (int row = 0; row < table()->rowCount(); ++row)
        for (int col = 0; col < 4; ++col) {
            // Read-only cells, drawn as enabled text.
            QCOMPARE(int(table()->item(row, col)->flags()), int(Qt::ItemIsEnabled));
            // A cell no id maps to must stay without a widget, or a user could type a combination
            // that belongs to nothing.
            if (!cells.count({row, col}))
                QVERIFY(!table()->cellWidget(row, col));
        }
    // Ids just outside the range at either end give the pair (-1, -1) and no editor, rather than
    // an index into the table.
    QCOMPARE(KeySequence::cellOf(-1), std::make_pair(-1, -1));
    QCOMPARE(KeySequence::cellOf(205), std::make_pair(-1, -1));
    QVERIFY(!keys->editor(205));
}

// The rows cover the different ranges of ids, both states of the box, and texts that are harder to
// store: two chords joined by a comma, and a letter that needs more than ASCII in the file.
void TstKeySequence::settingsRoundTrip_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("combination"); // portable text
    QTest::addColumn<bool>("enabled");

    QTest::newRow("common, modifiers") << 0 << "Ctrl+Alt+S" << true;
    QTest::newRow("function key, page off") << 16 << "Shift+F5" << false;
    QTest::newRow("receiver 1") << 88 << "Ctrl+Shift+PgDown" << true;
    QTest::newRow("receiver 2, meta") << 150 << "Meta+Home" << true;
    QTest::newRow("two chords") << 177 << "Ctrl+K, Ctrl+C" << true;
    QTest::newRow("a letter outside ASCII") << 204 << QString::fromUtf8("Alt+Ä") << false;
}

void TstKeySequence::settingsRoundTrip()
{
    QFETCH(int, id);
    QFETCH(QString, combination);
    QFETCH(bool, enabled);

    KeySequence* keys = KeySequence::instance();
    // A window is needed because shortcut(id) returns null without one.
    QWidget window;
    keys->setMainWindow(&window);
    // The portable form does not depend on the platform or the language, so the same text can be
    // compared with what the file holds.
    const QKeySequence sequence = QKeySequence::fromString(combination, QKeySequence::PortableText);
    keys->editor(id)->setKeySequence(sequence);
    enableBox()->setChecked(enabled);
    // Checked with the box off as well: "Enable" stops a shortcut from acting but does not take
    // its key away.
    QCOMPARE(keys->shortcut(id)->key(), sequence);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    {
        // The block ends the life of this QSettings, whose destructor writes the pending values,
        // before the file is opened again below.
        QSettings settings(path, QSettings::IniFormat);
        keys->writeSettings(&settings);
        // A null pointer must be accepted and do nothing.
        keys->writeSettings(nullptr);
        // An empty group shows that writeSettings() closed the group it opened. If it did not,
        // whatever the caller writes next would land under "KeySequence/".
        QCOMPARE(settings.group(), QString());
    }
    {
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.childGroups(), QStringList{"KeySequence"});
        file.beginGroup(QStringLiteral("KeySequence"));
        // One key for "Enable" and one for each id, unbound ids included, so the group always has
        // the same number of keys.
        QCOMPARE(file.childKeys().size(), 1 + KeySequence::ShortcutCount);
        QCOMPARE(file.value(QStringLiteral("Enable")).toString(), QString(enabled ? "true" : "false"));
        QCOMPARE(file.value(QStringLiteral("ID_%1").arg(id)).toString(), combination);
        // Looks at an id this row left unbound: 1 when the row is about 0, otherwise 0. Its key
        // exists with an empty text.
        QCOMPARE(file.value(QStringLiteral("ID_%1").arg(id == 0 ? 1 : 0)).toString(), QString());
    }

    // The page is put into the opposite state first, so the values found after reading can only
    // have come from the file.
    keys->editor(id)->clear();
    enableBox()->setChecked(!enabled);
    QVERIFY(keys->shortcut(id)->key().isEmpty());
    {
        QSettings settings(path, QSettings::IniFormat);
        keys->readSettings(&settings);
        keys->readSettings(nullptr);
        QCOMPARE(settings.group(), QString());
    }
    QCOMPARE(keys->editor(id)->keySequence(), sequence);
    // Reading reaches the shortcut as well as the field, with no apply() in between.
    QCOMPARE(keys->shortcut(id)->key(), sequence);
    QCOMPARE(enableBox()->isChecked(), enabled);
    keys->setMainWindow(nullptr);
}

// Each row writes raw values into the group and says what the page must make of them. Text that
// gives no usable combination must leave the field empty instead of binding something odd.
void TstKeySequence::settingsRead_data()
{
    QTest::addColumn<QVariantMap>("stored"); // keys of the group
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("combination"); // of id 3, portable text

    // With no stored value the page is enabled. The test switches it off beforehand, so the true
    // seen afterwards is the default and not a leftover.
    QTest::newRow("nothing stored") << QVariantMap{} << true << "";
    // "Enable" is stored as a bool here and as text in the next row; both forms must be
    // understood.
    QTest::newRow("page off") << QVariantMap{{"Enable", false}, {"ID_3", "F2"}} << false << "F2";
    QTest::newRow("page on as text") << QVariantMap{{"Enable", "true"}, {"ID_3", "Ctrl+F2"}} << true << "Ctrl+F2";
    QTest::newRow("no key") << QVariantMap{{"ID_3", "Garbage+++"}} << true << "";
    QTest::newRow("an unknown key name") << QVariantMap{{"ID_3", "Ctrl+Foo"}} << true << "";
    // The text ends in a null character, so it names a modifier with no key behind it. Such a
    // combination could not be pressed and is read as empty.
    QTest::newRow("modifiers alone") << QVariantMap{{"ID_3", QString("Alt+") + QChar(0)}} << true << "";
    // Delete is the key that empties a field, so it cannot be bound, and a stored "Del" has to
    // give the same result as typing it.
    QTest::newRow("Delete unbinds") << QVariantMap{{"ID_3", "Del"}} << true << "";
    // A list cannot be turned into one text, so it counts as no combination.
    QTest::newRow("not a text") << QVariantMap{{"ID_3", QVariantList{1, 2}}} << true << "";
}

void TstKeySequence::settingsRead()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, enabled);
    QFETCH(QString, combination);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        // The values go in under the full key, for example "KeySequence/ID_3", without help from
        // the page, so reading is tested apart from writing.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue("KeySequence/" + it.key(), it.value());
    }
    // What the page held before is replaced by what is read.
    KeySequence* keys = KeySequence::instance();
    QWidget window;
    keys->setMainWindow(&window);
    enableBox()->setChecked(!enabled);
    keys->editor(3)->setKeySequence(QKeySequence(Qt::Key_F9));
    // No row stores a value for id 4. Its F10 must be gone after reading, which shows that a
    // missing key clears the field and does not leave the old binding in place.
    keys->editor(4)->setKeySequence(QKeySequence(Qt::Key_F10));
    {
        QSettings settings(path, QSettings::IniFormat);
        keys->readSettings(&settings);
    }
    // An empty text gives an empty sequence, so the rows that expect no binding need no special
    // case.
    const QKeySequence expected = QKeySequence::fromString(combination, QKeySequence::PortableText);
    QCOMPARE(enableBox()->isChecked(), enabled);
    QCOMPARE(keys->editor(3)->keySequence(), expected);
    QCOMPARE(keys->shortcut(3)->key(), expected);
    QVERIFY(keys->editor(4)->keySequence().isEmpty());
    QVERIFY(keys->shortcut(4)->key().isEmpty());
    keys->setMainWindow(nullptr);
}

// Id 0 stands for the requests of the page and id 177 for the events of the hub, so both ways out
// are checked behind the box.
void TstKeySequence::enableGatesTheShortcuts()
{
    KeySequence* keys = KeySequence::instance();
    Manager hub;
    keys->setManager(&hub);
    QWidget window;
    keys->setMainWindow(&window);
    QSignalSpy start(keys, &KeySequence::start);
    QSignalSpy up(&hub, SIGNAL(freqUp(uint)));

    // The signal is emitted directly, which leaves out focus and the delivery of keys;
    // keyPressesFire() covers those with real key events.
    emit keys->shortcut(0)->activated();
    emit keys->shortcut(177)->activated();
    QCOMPARE(start.count(), 1);
    QCOMPARE(up.count(), 1);

    enableBox()->setChecked(false);
    emit keys->shortcut(0)->activated();
    emit keys->shortcut(177)->activated();
    // Calling execute() itself is also without effect while the box is off, so the gate lies there
    // and not only in the shortcuts. The counts therefore stay at 1.
    keys->execute(0);
    QCOMPARE(start.count(), 1);
    QCOMPARE(up.count(), 1);
    keys->setMainWindow(nullptr);
    keys->setManager(nullptr);
}

void TstKeySequence::shortcutsFollowTheWindow()
{
    KeySequence* keys = KeySequence::instance();
    QVERIFY(!keys->shortcut(7));
    // Set while no window exists. The editor is what keeps the combination, and the shortcut made
    // later takes its key from there.
    keys->editor(7)->setKeySequence(QKeySequence(Qt::CTRL + Qt::Key_7));

    QWidget first;
    keys->setMainWindow(&first);
    QShortcut* inFirst = keys->shortcut(7);
    // The window is the parent of the shortcut, so it owns it; the steps below depend on that.
    QCOMPARE(inFirst->parentWidget(), &first);
    QCOMPARE(inFirst->key(), QKeySequence(Qt::CTRL + Qt::Key_7));
    // A window shortcut acts when its window is the active one, wherever in that window the focus
    // is.
    QCOMPARE(inFirst->context(), Qt::WindowShortcut);
    // There is one shortcut for each id, whether or not a combination is set, so a key can be
    // given later without creating an object.
    QCOMPARE(first.findChildren<QShortcut*>().size(), KeySequence::ShortcutCount);
    // The same window again keeps its shortcuts.
    keys->setMainWindow(&first);
    // Comparing the pointers shows that the old objects are kept, not replaced by equal ones.
    // Connections and spies made on them stay valid.
    QCOMPARE(keys->shortcut(7), inFirst);

    // Held by pointer so that the window can be destroyed in the middle of the test.
    auto second = std::make_unique<QWidget>();
    keys->setMainWindow(second.get());
    // The event loop has not run since the change, so the old shortcuts must be deleted directly.
    // Left for later, a key could for a while be answered in both windows.
    QVERIFY(first.findChildren<QShortcut*>().isEmpty());
    QCOMPARE(keys->shortcut(7)->parentWidget(), second.get());
    QCOMPARE(keys->shortcut(7)->key(), QKeySequence(Qt::CTRL + Qt::Key_7));

    // No window: nothing answers a key; the editors keep their combinations.
    keys->setMainWindow(nullptr);
    QVERIFY(!keys->shortcut(7));
    QVERIFY(second->findChildren<QShortcut*>().isEmpty());
    QCOMPARE(keys->editor(7)->keySequence(), QKeySequence(Qt::CTRL + Qt::Key_7));

    // A window destroyed while it holds the shortcuts takes them along.
    keys->setMainWindow(second.get());
    // Deleting the window deletes its child shortcuts. The page has to notice this and return null
    // from shortcut(), not a pointer to a deleted object.
    second.reset();
    QVERIFY(!keys->shortcut(7));
    // After losing its window the page can be given another, and the combination comes back from
    // the editor once more.
    keys->setMainWindow(&first);
    QCOMPARE(keys->shortcut(7)->key(), QKeySequence(Qt::CTRL + Qt::Key_7));
    keys->setMainWindow(nullptr);
}

// Only the key decides, not the modifiers: Ctrl+Delete clears just like Delete. "D" and "Insert"
// are there to show that other keys are kept.
void TstKeySequence::deleteOrBackspaceClears_data()
{
    QTest::addColumn<QKeySequence>("typed");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("Delete") << QKeySequence(Qt::Key_Delete) << true;
    QTest::newRow("Backspace") << QKeySequence(Qt::Key_Backspace) << true;
    QTest::newRow("Ctrl+Delete") << QKeySequence(Qt::CTRL + Qt::Key_Delete) << true;
    QTest::newRow("Shift+Backspace") << QKeySequence(Qt::SHIFT + Qt::Key_Backspace) << true;
    QTest::newRow("D") << QKeySequence(Qt::Key_D) << false;
    QTest::newRow("Insert") << QKeySequence(Qt::Key_Insert) << false;
}

void TstKeySequence::deleteOrBackspaceClears()
{
    QFETCH(QKeySequence, typed);
    QFETCH(bool, cleared);

    KeySequence* keys = KeySequence::instance();
    QWidget window;
    keys->setMainWindow(&window);
    // A known key is set first, so that an empty field afterwards is the result of clearing and
    // not the starting state.
    keys->editor(40)->setKeySequence(QKeySequence(Qt::Key_F3));
    QCOMPARE(keys->shortcut(40)->key(), QKeySequence(Qt::Key_F3));
    // The rule holds for sequences set from code too, not only for typed ones, which is why stored
    // settings follow it as well.
    keys->editor(40)->setKeySequence(typed);
    const QKeySequence expected = cleared ? QKeySequence() : typed;
    QCOMPARE(keys->editor(40)->keySequence(), expected);
    QCOMPARE(keys->shortcut(40)->key(), expected);
    keys->setMainWindow(nullptr);
}


namespace {

// A hub that, while recording, notes every operation the page asks of it as
// "operation arguments" and does nothing else; otherwise it is the real hub,
// so that a test can put it into a known state first.
class RecordingHub : public Manager
{
public:
    // Most of what the page asks arrives through the overridden methods below. The events and the
    // five requests are signals, so the constructor connects them to lambdas that add to the same
    // list, and the list keeps the order in which everything came.
    RecordingHub()
    {
        setTranceivers(2);
        // The events the page raises on the hub itself, and its own requests.
        const std::pair<void (DeviceManagerAbstract::*)(uint), const char*> events[] = {
            {&DeviceManagerAbstract::freqUp, "freqUp"},
            {&DeviceManagerAbstract::freqDown, "freqDown"},
            {&DeviceManagerAbstract::vfoaUp, "vfoaUp"},
            {&DeviceManagerAbstract::vfoaDown, "vfoaDown"},
            {&DeviceManagerAbstract::vfobUp, "vfobUp"},
            {&DeviceManagerAbstract::vfobDown, "vfobDown"},
            {&DeviceManagerAbstract::freqUpx100, "freqUpx100"},
            {&DeviceManagerAbstract::freqDownx100, "freqDownx100"},
            {&DeviceManagerAbstract::vfoaUpx100, "vfoaUpx100"},
            {&DeviceManagerAbstract::vfoaDownx100, "vfoaDownx100"},
            {&DeviceManagerAbstract::vfobUpx100, "vfobUpx100"},
            {&DeviceManagerAbstract::vfobDownx100, "vfobDownx100"},
            {&DeviceManagerAbstract::zoomAddChanged, "zoomAddChanged"},
            {&DeviceManagerAbstract::zoomSubChanged, "zoomSubChanged"},
            {&DeviceManagerAbstract::filterUpChanged, "filterUpChanged"},
            {&DeviceManagerAbstract::filterDownChanged, "filterDownChanged"},
        };
        for (const auto& [signal, name] : events) {
            const QString n = QString::fromLatin1(name);
            // The name is copied into the lambda because the lambda lives on after this loop.
            QObject::connect(this, signal, this, [this, n](uint trx) {
                if (recording)
                    calls << QStringLiteral("%1 %2").arg(n).arg(trx);
            });
        }
        KeySequence* keys = KeySequence::instance();
        const std::pair<void (KeySequence::*)(), const char*> requests[] = {
            {&KeySequence::start, "start"},
            {&KeySequence::options, "options"},
            {&KeySequence::showRx2, "showRx2"},
            {&KeySequence::showBandScope, "showBandScope"},
            {&KeySequence::showMemoryPanel, "showMemoryPanel"},
        };
        for (const auto& [signal, name] : requests) {
            const QString n = QString::fromLatin1(name);
            // The page outlives every hub. Giving the hub as context ends the connection when the
            // hub is destroyed, so a later request does not run a lambda that points to a hub long
            // gone.
            QObject::connect(keys, signal, this, [this, n] {
                if (recording)
                    calls << n;
            });
        }
    }

    // False while a test prepares the hub, so that the setters reach Manager; true only around
    // execute(). The list is not emptied by switching this, so a test that records more than once
    // clears it itself.
    bool recording = false;
    QStringList calls;

    // The state the expectations below start from; the two transceivers
    // differ everywhere, so that a wrong one shows.
    void prepare()
    {
        // The counts set here are the limits the ids step within: sample rates 0 to 3, preamp
        // steps 0 to 2 and, further down, AGC indexes up to 5. The chosen indexes lie away from
        // the ends, so no step wraps unless a tweak moves them.
        setSampleRateCount(4);
        setSampleRateIndex(1);
        setMainMute(false);
        // Up and down must come out as -28 and -32, a step of 2. The monitor volume below moves by
        // 0.05, from 0.5 to 0.55 or 0.45.
        setMainVolume(-30.0);
        setMon(true);
        setMonVolume(0.5);
        setPA(false);
        setPreampCount(3);
        setPreamp(1);
        setComp(true);
        setAgcCount(6);
        // Each switch gets opposite values in the two transceivers and each level a different
        // number. An id that read transceiver 0 but wrote to 1 would then send a wrong value.
        // expectedCalls() is worked out from these numbers, so a change here needs one there.
        for (uint t = 0; t < 2; ++t) {
            const bool odd = t == 1;
            setMute(t, odd);
            setRf(t, odd ? 60.0 : 50.0);
            setVolume(t, 0, odd ? -40.0 : -30.0);
            setVolume(t, 1, odd ? -10.0 : -20.0);
            setRxEq(t, odd);
            setTxEq(t, !odd);
            setSql(t, odd);
            setVox(t, !odd);
            setSubRx(t, odd);
            setSplit(t, !odd);
            setRit(t, odd);
            setXit(t, !odd);
            setBin(t, odd);
            setNr(t, !odd);
            setNb1(t, odd);
            setNb2(t, !odd);
            setAnf(t, odd);
            setLock(t, !odd);
            setAgc(t, odd ? 3 : 2);
            setVfoStepId(t, odd ? 9 : 5);
            setDrive(t, odd ? 0.3 : 0.5);
            setToneDrive(t, odd ? 0.75 : 0.25);
        }
    }

// Defines an override that either notes the call or hands it on to Manager. While recording, the
// hub is not changed, so all calls of one execute() are computed from the prepared state. #name
// turns the method name into the text that is noted, and "override" makes the compiler reject a
// signature that does not match the base class.
#define REC0(name)                                                                                                     \
    void name() override                                                                                               \
    {                                                                                                                  \
        if (recording)                                                                                                 \
            note(#name, {});                                                                                           \
        else                                                                                                           \
            Manager::name();                                                                                           \
    }
// The declared type of the argument selects the text() overload, so a bool is noted as "true" and
// a uint as a number.
#define REC1(name, T1)                                                                                                 \
    void name(T1 a) override                                                                                           \
    {                                                                                                                  \
        if (recording)                                                                                                 \
            note(#name, {text(a)});                                                                                    \
        else                                                                                                           \
            Manager::name(a);                                                                                          \
    }
// Mostly a transceiver followed by a value, noted for instance as "setMute 0 true".
#define REC2(name, T1, T2)                                                                                             \
    void name(T1 a, T2 b) override                                                                                     \
    {                                                                                                                  \
        if (recording)                                                                                                 \
            note(#name, {text(a), text(b)});                                                                           \
        else                                                                                                           \
            Manager::name(a, b);                                                                                       \
    }
// Used for setVolume, which takes the transceiver, the index of the volume and the level:
// "setVolume 0 1 -18".
#define REC3(name, T1, T2, T3)                                                                                         \
    void name(T1 a, T2 b, T3 c) override                                                                               \
    {                                                                                                                  \
        if (recording)                                                                                                 \
            note(#name, {text(a), text(b), text(c)});                                                                  \
        else                                                                                                           \
            Manager::name(a, b, c);                                                                                    \
    }
    // Every operation an id can ask for needs its line here. One without a line goes to Manager
    // even while recording, and leaves no note. That is wanted for setRecIQ(), which
    // recIqKeepsToggling() calls to play the part of the window.
    REC1(setSampleRateIndex, uint)
    REC0(increaseRxAnt)
    REC0(increaseTxAnt)
    REC1(setMainMute, bool)
    REC1(setMainVolume, double)
    REC1(setMon, bool)
    REC1(setMonVolume, double)
    REC1(setPA, bool)
    REC1(setPreamp, uint)
    REC0(setMicSw)
    REC1(setComp, bool)
    REC1(switchCtcss, uint)
    REC1(switchRptr, uint)
    REC2(setDrive, uint, double)
    REC2(setToneDrive, uint, double)
    REC2(setMute, uint, bool)
    REC2(setRf, uint, double)
    REC3(setVolume, uint, uint, double)
    REC2(setMox, uint, bool)
    REC2(setTone, uint, bool)
    REC1(switchVoicePlay, uint)
    REC1(switchVoicePlayTx, uint)
    REC1(switchVoiceRec, uint)
    REC1(setShowEq, uint)
    REC2(setRxEq, uint, bool)
    REC2(setTxEq, uint, bool)
    REC1(setShowMixer, uint)
    REC2(setSql, uint, bool)
    REC2(setVox, uint, bool)
    REC1(switchBurstTone, uint)
    REC1(switchEiBi, uint)
    REC2(setSubRx, uint, bool)
    REC1(setVfoaToVfob, uint)
    REC1(setVfobToVfoa, uint)
    REC1(setVfoaSwapVfob, uint)
    REC2(setSplit, uint, bool)
    REC2(setRit, uint, bool)
    REC2(setRitOffset, uint, double)
    REC2(setXit, uint, bool)
    REC2(setXitOffset, uint, double)
    REC2(setBin, uint, bool)
    REC2(setNr, uint, bool)
    REC2(setNb1, uint, bool)
    REC2(setNb2, uint, bool)
    REC2(setAnf, uint, bool)
    REC1(setBandUp, uint)
    REC1(setBandDown, uint)
    REC2(setCurrentBand, uint, QString)
    REC1(setModeUp, uint)
    REC1(setModeDown, uint)
    REC2(setCurrentMode, uint, QString)
    REC2(setAgc, uint, uint)
    REC2(setVfoStepId, uint, uint)
    REC2(setLock, uint, bool)
    REC1(setSaveToMem, uint)
    REC2(setRecIQtoGUI, uint, bool)
#undef REC0
#undef REC1
#undef REC2
#undef REC3

private:
    static QString text(uint v) { return QString::number(v); }
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    // Ten significant digits hide the rounding of binary fractions: 0.3 less 0.01 is noted as
    // "0.29", and a whole number such as -28 has no decimal point.
    static QString text(double v) { return QString::number(v, 'g', 10); }
    static QString text(const QString& v) { return v; }
    void note(const char* name, const QStringList& args)
    {
        // The name and the arguments are joined by single spaces; with no arguments only the name
        // is left, as in "setMicSw".
        calls << (QStringList{QString::fromLatin1(name)} + args).join(QLatin1Char(' '));
    }
};

// What each id asks, as the recording hub notes it, from the state of
// RecordingHub::prepare().
QStringList expectedCalls(int id)
{
    // Indexed directly by id, so the order of the entries is the order of the ids. The last four
    // have two calls each, because a common drive shortcut moves both transceivers, each from its
    // own level.
    static const QStringList common[25] = {
        {"start"},
        {"options"},
        {"showRx2"},
        {"showBandScope"},
        {"showMemoryPanel"},
        {"setSampleRateIndex 2"},
        {"setSampleRateIndex 0"},
        {"increaseRxAnt"},
        {"increaseTxAnt"},
        {"setMainMute true"},
        {"setMainVolume -28"},
        {"setMainVolume -32"},
        {"setMon false"},
        {"setMonVolume 0.55"},
        {"setMonVolume 0.45"},
        {"setPA true"},
        {"setPreamp 2"},
        {"setMicSw"},
        {"setComp false"},
        {"switchCtcss 0"},
        {"switchRptr 0"},
        {"setDrive 0 0.51", "setDrive 1 0.31"},
        {"setDrive 0 0.49", "setDrive 1 0.29"},
        {"setToneDrive 0 0.26", "setToneDrive 1 0.76"},
        {"setToneDrive 0 0.24", "setToneDrive 1 0.74"},
    };
    if (id < 25)
        return common[id];
    // Handled before the receiver blocks, since the calculation below holds for ids up to 176
    // only.
    if (id >= 177) {
        static const char* const tuning[] = {"freqUp", "freqDown", "vfoaUp", "vfoaDown", "vfobUp",
                                             "vfobDown", "freqUpx100", "freqDownx100", "vfoaUpx100",
                                             "vfoaDownx100", "vfobUpx100", "vfobDownx100", "zoomAddChanged",
                                             "zoomSubChanged"};
        // Id 204 as an example: the distance is 27, so the pair is 27 / 4 = 6, the transceiver (27
        // % 4) / 2 = 1 and the second of the pair 27 % 2 = 1. Entry 2 * 6 + 1 = 13 gives
        // "zoomSubChanged 1".
        const int pair = (id - 177) / 4;
        const int trx = ((id - 177) % 4) / 2;
        const int second = (id - 177) % 2;
        return {QStringLiteral("%1 %2").arg(QString::fromLatin1(tuning[2 * pair + second])).arg(trx)};
    }
    // Both receiver blocks list the same 76 functions in the same order, so k is the place inside
    // the block. Ids 96 and 172 both give 71, the recording of IQ, for transceivers 0 and 1.
    const int t = id < 101 ? 0 : 1;
    const int k = id - (t == 0 ? 25 : 101);
    const bool odd = t == 1;
    // Per transceiver, as prepared: [transceiver 0, transceiver 1].
    const auto pick = [t](const char* a, const char* b) { return QString::fromLatin1(t == 0 ? a : b); };
    // Gives the text of the opposite value, since a toggle asks for what is not set now. The
    // argument repeats what prepare() stored: odd for some switches, !odd for the others.
    const auto no = [](bool v) { return v ? QStringLiteral("false") : QStringLiteral("true"); };
    static const char* const bands[] = {"160M", "80M", "60M", "40M", "30M", "20M", "17M",
                                        "15M",  "12M", "11M", "10M", "6M",  "2M",  "0.7M"};
    static const char* const modes[] = {"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "WFM", "DIGL", "DIGU", "DRM"};
    QString call;
    // The %1 in each text stays open until the return, where the transceiver is put in. The levels
    // come from pick(), which holds the results for both transceivers.
    switch (k) {
    case 0: call = "setMute %1 " + no(odd); break;
    case 1: call = "setRf %1 " + pick("52", "62"); break;
    case 2: call = "setRf %1 " + pick("48", "58"); break;
    case 3: call = "setVolume %1 0 " + pick("-28", "-38"); break;
    case 4: call = "setVolume %1 0 " + pick("-32", "-42"); break;
    case 5: call = "setVolume %1 1 " + pick("-18", "-8"); break;
    case 6: call = "setVolume %1 1 " + pick("-22", "-12"); break;
    // prepare() sets neither this switch nor the tone below, so both are expected to go from their
    // initial off state to on.
    case 7: call = "setMox %1 true"; break;
    case 8: call = "setTone %1 true"; break;
    case 9: call = "switchVoicePlay %1"; break;
    case 10: call = "switchVoicePlayTx %1"; break;
    case 11: call = "switchVoiceRec %1"; break;
    case 12: call = "setShowEq %1"; break;
    case 13: call = "setRxEq %1 " + no(odd); break;
    case 14: call = "setTxEq %1 " + no(!odd); break;
    case 15: call = "setShowMixer %1"; break;
    case 16: call = "setSql %1 " + no(odd); break;
    case 17: call = "setVox %1 " + no(!odd); break;
    case 18: call = "switchBurstTone %1"; break;
    case 19: call = "switchEiBi %1"; break;
    case 20: call = "setSubRx %1 " + no(odd); break;
    case 21: call = "setVfoaToVfob %1"; break;
    case 22: call = "setVfobToVfoa %1"; break;
    case 23: call = "setVfoaSwapVfob %1"; break;
    case 24: call = "setSplit %1 " + no(!odd); break;
    case 25: call = "setRit %1 " + no(odd); break;
    // This one sets the offset back to zero, whatever it was; the switch itself is the case before
    // it. The pair for XIT works the same way.
    case 26: call = "setRitOffset %1 0"; break;
    case 27: call = "setXit %1 " + no(!odd); break;
    case 28: call = "setXitOffset %1 0"; break;
    case 29: call = "setBin %1 " + no(odd); break;
    case 30: call = "setNr %1 " + no(!odd); break;
    case 31: call = "setNb1 %1 " + no(odd); break;
    case 32: call = "setNb2 %1 " + no(!odd); break;
    case 33: call = "setAnf %1 " + no(odd); break;
    case 34: call = "setBandUp %1"; break;
    case 35: call = "setBandDown %1"; break;
    case 50: call = "setModeUp %1"; break;
    case 51: call = "setModeDown %1"; break;
    case 63: call = "filterUpChanged %1"; break;
    case 64: call = "filterDownChanged %1"; break;
    // Transceiver 0 starts at AGC index 2 and transceiver 1 at 3, so up gives 3 or 4 and down 1 or
    // 2. Wrapping is left to idsAtTheirLimits().
    case 65: call = "setAgc %1 " + pick("3", "4"); break;
    case 66: call = "setAgc %1 " + pick("1", "2"); break;
    case 67: call = "setVfoStepId %1 " + pick("6", "10"); break;
    case 68: call = "setVfoStepId %1 " + pick("4", "8"); break;
    case 69: call = "setLock %1 " + no(!odd); break;
    case 70: call = "setSaveToMem %1"; break;
    // Neither window has reported a recording: the request is to start.
    case 71: call = "setRecIQtoGUI %1 true"; break;
    case 72: call = "setDrive %1 " + pick("0.51", "0.31"); break;
    case 73: call = "setDrive %1 " + pick("0.49", "0.29"); break;
    case 74: call = "setToneDrive %1 " + pick("0.26", "0.76"); break;
    case 75: call = "setToneDrive %1 " + pick("0.24", "0.74"); break;
    // The bands take places 36 to 49 and the modes 52 to 62, with the up and down steps of the
    // mode between them. Id 66 is place 41, so bands[5], "20M"; id 163 is place 62, so modes[10],
    // "DRM".
    default:
        if (k >= 36 && k <= 49)
            call = "setCurrentBand %1 " + QString::fromLatin1(bands[k - 36]);
        else if (k >= 52 && k <= 62)
            call = "setCurrentMode %1 " + QString::fromLatin1(modes[k - 52]);
        break;
    }
    // One call for every receiver id. A place that no case covers would give an empty text, which
    // matches nothing the hub notes.
    return {call.arg(t)};
}

using Tweak = std::function<void(Manager&)>;

} // namespace

// Qt Test stores its columns as QVariant, so the function type has to be declared as a metatype,
// at global scope and before the first addColumn that uses it.
Q_DECLARE_METATYPE(Tweak)

void TstKeySequence::headersUntilRetranslate()
{
    QTableWidget* t = table();
    // Reads the captions anew at each call, so the same lambda serves before and after the change.
    const auto headers = [t] {
        QStringList out;
        for (int c = 0; c < t->columnCount(); ++c)
            out << t->horizontalHeaderItem(c)->text();
        return out;
    };
    // The outer brackets keep the commas of the list from being taken as separators of macro
    // arguments.
    QCOMPARE(headers(), (QStringList{"Function", "Common shortcut", "RX1 shortcut", "RX2 shortcut"}));
    // Nothing in these tests brings the first captions back, so the check above can succeed only
    // once in a run.
    KeySequence::instance()->retranslate();
    QCOMPARE(headers(), (QStringList{"Command", "Shortcut", "Shortcut RX1", "Shortcut RX2"}));
    // The names stay.
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Start Software"));
}

// Pins rows by number, where cellsOfIds() pins them by name. The rows do not follow the ids: 16 is
// in row 21 and 17 already in row 43, so a row must be asked of cellOf() and not computed from the
// id.
void TstKeySequence::cellPositions_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("0") << 0 << 0 << 1;
    QTest::newRow("16 Set Preamp") << 16 << 21 << 1;
    QTest::newRow("17 Select Mic") << 17 << 43 << 1;
    QTest::newRow("60 Band Down, rx 1") << 60 << 71 << 2;
    QTest::newRow("175 Tone Drive Up, rx 2") << 175 << 27 << 3;
    QTest::newRow("178 Frequency Down (Fine), rx 1") << 178 << 59 << 2;
    QTest::newRow("203 Zoom In, rx 2") << 203 << 108 << 3;
}

void TstKeySequence::cellPositions()
{
    QFETCH(int, id);
    QFETCH(int, row);
    QFETCH(int, column);
    QCOMPARE(KeySequence::cellOf(id), std::make_pair(row, column));
    QCOMPARE(table()->cellWidget(row, column), static_cast<QWidget*>(KeySequence::instance()->editor(id)));
}

// The style sheets' switch of density reaches the page's sizes.
void TstKeySequence::highDensitySizes()
{
    // The result lists the four column widths and then each different row height once, in rising
    // order. "200 114 114 114 30" therefore also says that all rows are 30 high, as a second
    // height would add a number.
    QTableWidget* t = table();
    const auto sizes = [t] {
        QStringList out;
        for (int c = 0; c < 4; ++c)
            out << QString::number(t->columnWidth(c));
        std::set<int> heights;
        for (int r = 0; r < t->rowCount(); ++r)
            heights.insert(t->rowHeight(r));
        for (int h : heights)
            out << QString::number(h);
        return out.join(QLatin1Char(' '));
    };
    QCOMPARE(sizes(), QStringLiteral("200 114 114 114 30"));
    // Emits the signal of the style sheet control directly, so the page is tested without
    // switching any style.
    emit StyleSheetControl::instance()->switched4kMode(true);
    QCOMPARE(sizes(), QStringLiteral("200 165 165 165 40"));
    // Goes back to the normal sizes, which both checks the way back and leaves the shared page as
    // it was.
    emit StyleSheetControl::instance()->switched4kMode(false);
    QCOMPARE(sizes(), QStringLiteral("200 114 114 114 30"));
}

void TstKeySequence::everyIdActs_data()
{
    QTest::addColumn<int>("id");
    // One row for each id, named after the function and the column, so a failure can be read
    // without looking the number up.
    for (int id = 0; id < KeySequence::ShortcutCount; ++id) {
        const auto [row, column] = KeySequence::cellOf(id);
        QTest::addRow("%d %s, column %d", id, qPrintable(KeySequence::functionsList.at(row)), column) << id;
    }
}

void TstKeySequence::everyIdActs()
{
    QFETCH(int, id);
    RecordingHub hub;
    // The state is set up before the page sees the hub and before recording starts, so the list
    // holds only what execute() causes.
    hub.prepare();
    KeySequence* keys = KeySequence::instance();
    keys->setManager(&hub);
    hub.recording = true;
    keys->execute(id);
    hub.recording = false;
    keys->setManager(nullptr);
    // Compares the whole list, so a missing call, an extra one or a different order fails.
    QCOMPARE(hub.calls, expectedCalls(id));
}

// Each row starts from prepare(), moves one value to an edge with its tweak and names the calls
// expected from there. Rows with an empty tweak test the prepared state itself.
void TstKeySequence::idsAtTheirLimits_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<Tweak>("tweak");
    QTest::addColumn<QStringList>("calls");

    // The sample rate stays at either end of the list.
    QTest::newRow("5 at the highest rate") << 5 << Tweak([](Manager& h) { h.setSampleRateIndex(3); })
                                           << QStringList{"setSampleRateIndex 3"};
    // One below the end still moves to 3, which together with the row before shows that the index
    // stops at the last rate and not earlier.
    QTest::newRow("5 below the highest") << 5 << Tweak([](Manager& h) { h.setSampleRateIndex(2); })
                                         << QStringList{"setSampleRateIndex 3"};
    QTest::newRow("6 at the lowest rate") << 6 << Tweak([](Manager& h) { h.setSampleRateIndex(0); })
                                          << QStringList{"setSampleRateIndex 0"};
    // The preamplifier wraps to the first step.
    QTest::newRow("16 from the last preamp") << 16 << Tweak([](Manager& h) { h.setPreamp(2); })
                                             << QStringList{"setPreamp 0"};
    // The common drive moves both transceivers, a receiver's only its own.
    QTest::newRow("21 common drive up") << 21 << Tweak([](Manager&) {})
                                        << QStringList{"setDrive 0 0.51", "setDrive 1 0.31"};
    // Id 97 is the drive of receiver 1 alone, so one call is expected here where the common id 21
    // makes two.
    QTest::newRow("97 rx 1 drive up") << 97 << Tweak([](Manager&) {}) << QStringList{"setDrive 0 0.51"};
    QTest::newRow("173 rx 2 drive up") << 173 << Tweak([](Manager&) {}) << QStringList{"setDrive 1 0.31"};
    // AGC index 0 is never chosen.
    QTest::newRow("90 AGC up from the last") << 90 << Tweak([](Manager& h) { h.setAgc(0, 5); })
                                             << QStringList{"setAgc 0 1"};
    // Down from 1 goes to 5, the last of the six indexes, passing over 0. The next row shows the
    // same result when the hub happens to stand at 0.
    QTest::newRow("91 AGC down from 1") << 91 << Tweak([](Manager& h) { h.setAgc(0, 1); })
                                        << QStringList{"setAgc 0 5"};
    QTest::newRow("91 AGC down from 0") << 91 << Tweak([](Manager& h) { h.setAgc(0, 0); })
                                        << QStringList{"setAgc 0 5"};
    QTest::newRow("167 AGC down from 1, rx 2") << 167 << Tweak([](Manager& h) { h.setAgc(1, 1); })
                                               << QStringList{"setAgc 1 5"};
    // The tuning step wraps: 17 up to 0, 0 and 1 down to 17.
    QTest::newRow("92 step up from 17") << 92 << Tweak([](Manager& h) { h.setVfoStepId(0, 17); })
                                        << QStringList{"setVfoStepId 0 0"};
    QTest::newRow("92 step up from 16") << 92 << Tweak([](Manager& h) { h.setVfoStepId(0, 16); })
                                        << QStringList{"setVfoStepId 0 17"};
    QTest::newRow("93 step down from 0") << 93 << Tweak([](Manager& h) { h.setVfoStepId(0, 0); })
                                         << QStringList{"setVfoStepId 0 17"};
    // The wrap is not the same in both directions. Down from 1 jumps to 17, so index 0 is reached
    // only by stepping up from 17.
    QTest::newRow("93 step down from 1") << 93 << Tweak([](Manager& h) { h.setVfoStepId(0, 1); })
                                         << QStringList{"setVfoStepId 0 17"};
    QTest::newRow("93 step down from 2") << 93 << Tweak([](Manager& h) { h.setVfoStepId(0, 2); })
                                         << QStringList{"setVfoStepId 0 1"};
    QTest::newRow("168 step up from 17, rx 2") << 168 << Tweak([](Manager& h) { h.setVfoStepId(1, 17); })
                                               << QStringList{"setVfoStepId 1 0"};
    // The last band and the last mode of their lists are included, since an index one too far
    // would show there.
    QTest::newRow("74 Band 0.7M") << 74 << Tweak([](Manager&) {}) << QStringList{"setCurrentBand 0 0.7M"};
    QTest::newRow("66 Band 20M") << 66 << Tweak([](Manager&) {}) << QStringList{"setCurrentBand 0 20M"};
    QTest::newRow("163 Mode DRM, rx 2") << 163 << Tweak([](Manager&) {}) << QStringList{"setCurrentMode 1 DRM"};
    // Ids outside the range ask for nothing, even with a hub set.
    QTest::newRow("beyond the ids") << 205 << Tweak([](Manager&) {}) << QStringList{};
    QTest::newRow("-1") << -1 << Tweak([](Manager&) {}) << QStringList{};
}

void TstKeySequence::idsAtTheirLimits()
{
    QFETCH(int, id);
    QFETCH(Tweak, tweak);
    QFETCH(QStringList, calls);
    RecordingHub hub;
    hub.prepare();
    // Runs after prepare(), whose values it overrides, and while recording is off, so its setters
    // change the hub and are not noted.
    tweak(hub);
    KeySequence* keys = KeySequence::instance();
    keys->setManager(&hub);
    hub.recording = true;
    keys->execute(id);
    hub.recording = false;
    keys->setManager(nullptr);
    QCOMPARE(hub.calls, calls);
}

// "Rec IQ" asks for the opposite of what the window last told the hub, per
// transceiver, so that pressing it again stops a recording it started.
void TstKeySequence::recIqKeepsToggling()
{
    RecordingHub hub;
    KeySequence* keys = KeySequence::instance();
    keys->setManager(&hub);
    // Returns the calls of a single press: the list is emptied first, and recording ends before
    // the test plays the window's report.
    const auto press = [&](int id) {
        hub.calls.clear();
        hub.recording = true;
        keys->execute(id);
        hub.recording = false;
        return hub.calls;
    };
    // While recording, the request goes no further than the list, so no window answers it. The
    // state the page toggles from changes only through the setRecIQ() calls in this test.
    QCOMPARE(press(96), QStringList{"setRecIQtoGUI 0 true"});
    // The window of transceiver 0 starts and reports it.
    hub.setRecIQ(0, true);
    QCOMPARE(press(96), QStringList{"setRecIQtoGUI 0 false"});
    // Transceiver 1 has reported nothing yet, so its id still asks to start although transceiver 0
    // is recording.
    QCOMPARE(press(172), QStringList{"setRecIQtoGUI 1 true"});
    hub.setRecIQ(0, false);
    QCOMPARE(press(96), QStringList{"setRecIQtoGUI 0 true"});
    // A report beyond the two transceivers changes nothing.
    hub.setRecIQ(7, true);
    // Transceiver 7 does not exist, and its report must not be taken for one of the two that do.
    QCOMPARE(press(172), QStringList{"setRecIQtoGUI 1 true"});
    // A new hub starts from no recording.
    hub.setRecIQ(1, true);
    QCOMPARE(press(172), QStringList{"setRecIQtoGUI 1 false"});
    RecordingHub other;
    keys->setManager(&other);
    hub.setRecIQ(1, false); // the old hub is no longer heard
    // The lambda above is tied to the first hub, so the same steps are written out for the second
    // one.
    other.recording = true;
    keys->execute(172);
    other.recording = false;
    QCOMPARE(other.calls, QStringList{"setRecIQtoGUI 1 true"});
    keys->setManager(nullptr);
}

namespace {

// What a message box that came up said: "title|text|icon|buttons|parent".
struct BoxWatch
{
    QStringList seen;
    QTimer timer;
    BoxWatch()
    {
        // The message box runs its own event loop and holds up the test until it is closed. The
        // timer goes on firing inside that loop, so the box is found within about 20 ms.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Gives null when no modal widget is up, or when it is something other than a message
            // box; the tick then does nothing.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(box->windowTitle(), box->text())
                        .arg(int(box->icon()))
                        .arg(int(box->standardButtons()))
                        .arg(box->parent() ? "parent" : "none");
            // The text is taken before the click, as the box closes with it and lets the waiting
            // code go on. The box must have an Ok button.
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
    }
};

// Types `key` into an editor as a user does and waits for the end of the
// editing (a second after the key is released).
bool typeInto(QKeySequenceEdit* editor, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The spy exists before the key is sent, so an editing that ends during the click, as a
    // clearing key may do, is not missed.
    QSignalSpy finished(editor, &QKeySequenceEdit::editingFinished);
    QTest::keyClick(editor, Qt::Key(key), modifiers);
    // wait() reports only signals that come after it starts, hence the look at the count first.
    // The result is false if the editing has not ended after 10 seconds.
    return finished.count() > 0 || finished.wait(10000);
}

} // namespace

void TstKeySequence::duplicateRefused_data()
{
    QTest::addColumn<int>("holder");   // the id that holds the combination
    QTest::addColumn<int>("typedInto"); // the id it is typed into
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("common and rx 1") << 1 << 66 << int(Qt::Key_F5) << int(Qt::NoModifier);
    // Ids 59 and 135 are the same function, "Band Up", for the two receivers. Sharing a function
    // does not allow them to share a combination.
    QTest::newRow("rx 1 and rx 2, with modifiers") << 59 << 135 << int(Qt::Key_B) << int(Qt::ControlModifier);
    QTest::newRow("tuning and common") << 203 << 3 << int(Qt::Key_Up) << int(Qt::ShiftModifier);
}

// A combination another id holds is refused with a message when the editing
// ends; the editor and its shortcut keep what they held, and the key fires
// the holder only.
void TstKeySequence::duplicateRefused()
{
    QFETCH(int, holder);
    QFETCH(int, typedInto);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    KeySequence* keys = KeySequence::instance();
    Manager hub;
    hub.setTranceivers(2);
    keys->setManager(&hub);
    QWidget window;
    keys->setMainWindow(&window);
    // The page has to be on the screen for the editors to take typed keys, so it is shown and
    // waited for.
    keys->show();
    QVERIFY(QTest::qWaitForWindowExposed(keys));
    const QKeySequence combination(key | modifiers);
    const QKeySequence before(Qt::Key_F12);

    BoxWatch boxes;
    QVERIFY(typeInto(keys->editor(holder), key, Qt::KeyboardModifiers(modifiers)));
    QCOMPARE(keys->editor(holder)->keySequence(), combination);
    QVERIFY(typeInto(keys->editor(typedInto), Qt::Key_F12));
    // Two different combinations were typed so far, and neither may bring up a message.
    QCOMPARE(boxes.seen, QStringList{});
    // Typed combinations reach the shortcuts only now, for the holder as well as for the other
    // field.
    keys->apply();
    QCOMPARE(keys->shortcut(typedInto)->key(), before);

    QVERIFY(typeInto(keys->editor(typedInto), key, Qt::KeyboardModifiers(modifiers)));
    // Waits because the box is noted by the timer, which need not have fired by the time the
    // editing has ended.
    QTRY_COMPARE(boxes.seen.size(), 1);
    // The last part, "none", says that the box has no parent widget.
    QCOMPARE(boxes.seen.first(), QStringLiteral("Tarvos2|The key combination already exists.|%1|%2|none")
                                     .arg(int(QMessageBox::Information))
                                     .arg(int(QMessageBox::Ok)));
    QCOMPARE(keys->editor(typedInto)->keySequence(), before);
    // Applying after the refusal shows that the refused combination was not kept somewhere to be
    // applied later.
    keys->apply();
    QCOMPARE(keys->shortcut(typedInto)->key(), before);
    QCOMPARE(keys->shortcut(holder)->key(), combination);

    // Pressed in the window, the combination reaches the holder alone.
    window.show();
    // Window shortcuts act only in the active window, and until now the page was in front.
    QApplication::setActiveWindow(&window);
    QTRY_VERIFY(window.isActiveWindow());
    QSignalSpy holderFired(keys->shortcut(holder), &QShortcut::activated);
    QSignalSpy otherFired(keys->shortcut(typedInto), &QShortcut::activated);
    QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Had both shortcuts taken the key, Qt would treat it as ambiguous and activate neither, so a
    // count of 1 also proves that the other one does not hold it.
    QCOMPARE(holderFired.count(), 1);
    QCOMPARE(otherFired.count(), 0);
    keys->hide();
    keys->setMainWindow(nullptr);
    keys->setManager(nullptr);
}

// Clearing a field ends with an empty combination, which many fields hold:
// it is taken without a message.
void TstKeySequence::emptyCombinationTaken()
{
    KeySequence* keys = KeySequence::instance();
    QWidget window;
    keys->setMainWindow(&window);
    keys->show();
    QVERIFY(QTest::qWaitForWindowExposed(keys));
    BoxWatch boxes;
    // A real combination is typed and applied first, so that the Backspace below has something to
    // clear.
    QVERIFY(typeInto(keys->editor(30), Qt::Key_F7));
    keys->apply();
    QCOMPARE(keys->shortcut(30)->key(), QKeySequence(Qt::Key_F7));
    QVERIFY(typeInto(keys->editor(30), Qt::Key_Backspace));
    // Gives the watcher several of its 20 ms ticks to find a message before the list is checked to
    // be empty.
    QTest::qWait(100);
    QCOMPARE(boxes.seen, QStringList{});
    QVERIFY(keys->editor(30)->keySequence().isEmpty());
    keys->apply();
    QVERIFY(keys->shortcut(30)->key().isEmpty());
    keys->hide();
    keys->setMainWindow(nullptr);
}

// Keys pressed in the window that holds the shortcuts: each fires its id once;
// a key two ids share (set without the editing that refuses it) fires
// neither; with "Enable" off nothing acts.
void TstKeySequence::keyPressesFire()
{
    KeySequence* keys = KeySequence::instance();
    RecordingHub hub;
    hub.prepare();
    keys->setManager(&hub);
    QWidget window;
    window.show();
    keys->setMainWindow(&window);
    QApplication::setActiveWindow(&window);
    QTRY_VERIFY(window.isActiveWindow());
    // Set from code, so they are in force at once. The four ways out are covered: a setter for
    // receiver 1, a request of the page, a setter for receiver 2 and a shared key.
    keys->editor(66)->setKeySequence(QKeySequence(Qt::Key_F5));
    keys->editor(1)->setKeySequence(QKeySequence(Qt::Key_F6));
    keys->editor(109)->setKeySequence(QKeySequence(Qt::CTRL + Qt::Key_M));
    keys->editor(10)->setKeySequence(QKeySequence(Qt::Key_F9));
    keys->editor(11)->setKeySequence(QKeySequence(Qt::Key_F9));
    hub.recording = true;
    QTest::keyClick(&window, Qt::Key_F5);
    QTest::keyClick(&window, Qt::Key_F6);
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_F9);
    // F9 is held by both volume ids, so Qt reports it as ambiguous and no setMainVolume call
    // follows the other three. The order is that of the key presses.
    QCOMPARE(hub.calls, (QStringList{"setCurrentBand 0 20M", "options", "setTone 1 true"}));

    hub.calls.clear();
    // Only the box changes here; the shortcuts keep their keys, and the list must stay empty all
    // the same.
    enableBox()->setChecked(false);
    QTest::keyClick(&window, Qt::Key_F5);
    QTest::keyClick(&window, Qt::Key_F6);
    QCOMPARE(hub.calls, QStringList{});
    hub.recording = false;
    keys->setMainWindow(nullptr);
    keys->setManager(nullptr);
}

namespace {

// The window that holds the page (the Options dialog): the keys that reach
// it.
struct PageHost : QWidget
{
    // A key press the focused field ignores travels up to its parents, so a key listed here is one
    // that the field did not use.
    QList<int> keys;
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

} // namespace

void TstKeySequence::escapeAndReturn_data()
{
    // The column "field" is what the editor must hold at the end, and "toWindow" says whether the
    // key went on to the host. F3 as the result means that nothing was recorded.
    QTest::addColumn<int>("capturing"); // a key typed first, the capture not ended; 0: none
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QKeySequence>("field");
    QTest::addColumn<bool>("toWindow");
    const QKeySequence before(Qt::Key_F3);
    const int none = int(Qt::NoModifier);
    QTest::newRow("Escape") << 0 << int(Qt::Key_Escape) << none << before << true;
    // The modifier's own press begins a capture (the field empties).
    QTest::newRow("Shift+Escape") << 0 << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << before << false;
    QTest::newRow("Return") << 0 << int(Qt::Key_Return) << none << before << true;
    QTest::newRow("Enter of the keypad") << 0 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << before << true;
    // Ctrl+K is typed first and its capture left open. Escape then ends the capture, so the field
    // returns to F3 and the host must not see the key, or the dialog would react to it.
    QTest::newRow("Escape while capturing") << int(Qt::Key_K) << int(Qt::Key_Escape) << none << before << false;
    QTest::newRow("Return while capturing") << int(Qt::Key_K) << int(Qt::Key_Return) << none << before << false;
    // With a modifier, Return is an ordinary combination and is recorded.
    QTest::newRow("Ctrl+Return") << 0 << int(Qt::Key_Return) << int(Qt::ControlModifier)
                                 << QKeySequence(Qt::CTRL + Qt::Key_Return) << false;
    QTest::newRow("F5") << 0 << int(Qt::Key_F5) << none << QKeySequence(Qt::Key_F5) << false;
}

// Escape and a plain Return typed into a field: neither is recorded; while
// the field captures a combination they end the capture with what it held,
// otherwise they reach the dialog. Nothing typed reaches a shortcut before
// Apply.
void TstKeySequence::escapeAndReturn()
{
    QFETCH(int, capturing);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QKeySequence, field);
    QFETCH(bool, toWindow);

    KeySequence* keys = KeySequence::instance();
    PageHost host;
    auto* layout = new QVBoxLayout(&host);
    // Adding the page to the layout makes the host its parent, and a parent deletes its children
    // when it is destroyed.
    layout->addWidget(keys);
    // The page outlives its host, whatever the row's end.
    struct Unparent
    {
        KeySequence* keys;
        // Declared after the host, this object is destroyed before it, on an early return too, so
        // the page is taken out in time. Without it the first row would delete the instance all
        // the other tests use.
        ~Unparent() { keys->setParent(nullptr); }
    } unparent{keys};
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QWidget window;
    keys->setMainWindow(&window);
    const QKeySequence before(Qt::Key_F3);
    QKeySequenceEdit* editor = keys->editor(40);
    editor->setKeySequence(before);
    QCOMPARE(keys->shortcut(40)->key(), before);

    // Does not wait for the end of the editing, so the capture is still open when the key under
    // test arrives.
    if (capturing)
        QTest::keyClick(editor, Qt::Key(capturing), Qt::ControlModifier);
    // Created after the first key, so it counts only what the key under test brings about.
    QSignalSpy finished(editor, &QKeySequenceEdit::editingFinished);
    QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // A recorded combination ends its editing after the edit's pause; the
    // keys that are not recorded act at once.
    if (field != before)
        QVERIFY(finished.count() > 0 || finished.wait(10000));
    QCOMPARE(editor->keySequence(), field);
    QCOMPARE(host.keys.contains(key), toWindow);
    // Even a recorded combination is still only in the field; the shortcut changes with the
    // apply() that follows.
    QCOMPARE(keys->shortcut(40)->key(), before);
    keys->apply();
    QCOMPARE(keys->shortcut(40)->key(), field);

    keys->setMainWindow(nullptr);
}

// A typed combination waits in its field: the shortcut and the settings
// keep the applied one, and revert() brings it back to the field.
void TstKeySequence::typedWaitsForApply()
{
    KeySequence* keys = KeySequence::instance();
    QWidget window;
    keys->setMainWindow(&window);
    keys->show();
    QVERIFY(QTest::qWaitForWindowExposed(keys));
    // Setting from code counts as applied, so F2 is what revert() has to return to.
    keys->editor(12)->setKeySequence(QKeySequence(Qt::Key_F2));
    QVERIFY(typeInto(keys->editor(12), Qt::Key_F8));
    QCOMPARE(keys->editor(12)->keySequence(), QKeySequence(Qt::Key_F8));
    QCOMPARE(keys->shortcut(12)->key(), QKeySequence(Qt::Key_F2));
    QTemporaryDir dir;
    {
        QSettings settings(dir.filePath(QStringLiteral("options.ini")), QSettings::IniFormat);
        keys->writeSettings(&settings);
        // The file must get the applied F2 and not the F8 waiting in the field, or a typed
        // combination would come back at the next start without ever being applied.
        QCOMPARE(settings.value(QStringLiteral("KeySequence/ID_12")).toString(), QStringLiteral("F2"));
    }
    // The field goes back to F2; the shortcut had never left it.
    keys->revert();
    QCOMPARE(keys->editor(12)->keySequence(), QKeySequence(Qt::Key_F2));
    QCOMPARE(keys->shortcut(12)->key(), QKeySequence(Qt::Key_F2));
    // The same key is typed again and applied this time, which shows that revert() leaves the
    // field usable.
    QVERIFY(typeInto(keys->editor(12), Qt::Key_F8));
    keys->apply();
    QCOMPARE(keys->shortcut(12)->key(), QKeySequence(Qt::Key_F8));
    keys->hide();
    keys->setMainWindow(nullptr);
}

// Creates the QApplication the widgets need and runs the slots. The moc output is included after
// it because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TstKeySequence)
#include "tst_key_sequence.moc"
