// Keyboard-shortcut ids that raise the state hub's tuning, zoom and filter
// step events, and the five that ask the main window for something; the
// page's table of editors, its shortcuts in the window that holds them, and
// its settings.

#include "KeySequence.h"
#include "Manager.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeySequenceEdit>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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
    QString s = QString::fromLatin1(signal + 1);
    return s.left(s.indexOf('('));
}

} // namespace

class TstKeySequence : public QObject
{
    Q_OBJECT

private slots:
    void init();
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
};

namespace {

QCheckBox* enableBox()
{
    return KeySequence::instance()->findChild<QCheckBox*>(QStringLiteral("chbEnable"));
}

QTableWidget* table()
{
    return KeySequence::instance()->findChild<QTableWidget*>(QStringLiteral("twKeySequence"));
}

// Every editor empty, the page enabled, no hub and no window.
void resetPage()
{
    KeySequence* keys = KeySequence::instance();
    keys->setManager(nullptr);
    keys->setMainWindow(nullptr);
    for (int id = 0; id < KeySequence::ShortcutCount; ++id)
        keys->editor(id)->clear();
    enableBox()->setChecked(true);
}

} // namespace

void TstKeySequence::init()
{
    resetPage();
}

void TstKeySequence::raisesHubEvent_data()
{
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
    QTest::newRow("88 filter up, rx 1") << 88 << "filterUpChanged" << 0u;
    QTest::newRow("89 filter down, rx 1") << 89 << "filterDownChanged" << 0u;
    QTest::newRow("164 filter up, rx 2") << 164 << "filterUpChanged" << 1u;
    QTest::newRow("165 filter down, rx 2") << 165 << "filterDownChanged" << 1u;
    QTest::newRow("176 last of rx 2 block") << 176 << "" << 0u;
    QTest::newRow("205 beyond the ids") << 205 << "" << 0u;
    QTest::newRow("-1") << -1 << "" << 0u;
}

void TstKeySequence::raisesHubEvent()
{
    QFETCH(int, id);
    QFETCH(QString, event);
    QFETCH(uint, trx);

    Manager hub;
    KeySequence* keys = KeySequence::instance();
    keys->setManager(&hub);

    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    for (const char* signal : kEvents)
        spies[eventName(signal)] = std::make_unique<QSignalSpy>(&hub, signal);

    keys->execute(id);
    keys->setManager(nullptr);

    for (const auto& [name, spy] : spies) {
        if (name == event) {
            QCOMPARE(spy->count(), 1);
            QCOMPARE(spy->at(0).at(0).toUInt(), trx);
        } else {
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
    keys->setManager(withHub ? &hub : nullptr);
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    for (const char* signal : kRequests)
        spies[eventName(signal)] = std::make_unique<QSignalSpy>(keys, signal);
    QSignalSpy tuning(&hub, SIGNAL(freqUp(uint)));

    keys->execute(id);
    keys->setManager(nullptr);

    for (const auto& [name, spy] : spies)
        QVERIFY2(spy->count() == (name == request ? 1 : 0), qPrintable(name));
    QVERIFY(tuning.isEmpty());
}

void TstKeySequence::receiversAddressed()
{
    KeySequence* keys = KeySequence::instance();
    QCOMPARE(keys->receivers(), 2u);
    keys->setReceivers(1);
    QCOMPARE(keys->receivers(), 1u);
    // With one receiver its column is hidden...
    QVERIFY(table()->isColumnHidden(3));
    QVERIFY(!table()->isColumnHidden(2));
    // ...but receiver 2's shortcuts still reach the hub.
    Manager hub;
    hub.setTranceivers(2);
    keys->setManager(&hub);
    QVERIFY(!table()->isColumnHidden(3));
    hub.setTranceivers(1);
    keys->setManager(&hub);
    QVERIFY(table()->isColumnHidden(3));
    QSignalSpy up(&hub, SIGNAL(freqUp(uint)));
    keys->execute(179);
    keys->setManager(nullptr);
    QCOMPARE(up.count(), 1);
    QCOMPARE(up.at(0).at(0).toUInt(), 1u);
    keys->setReceivers(2);
    QCOMPARE(keys->receivers(), 2u);
    QVERIFY(!table()->isColumnHidden(3));
}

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
    QTest::newRow("177") << 177 << "Frequecy Up (Fine)" << 2;
    QTest::newRow("180") << 180 << "Frequecy Down (Fine)" << 3;
    QTest::newRow("189") << 189 << "Frequecy Up (Coarse)" << 2;
    QTest::newRow("200") << 200 << "VFOB Down (Coarse)" << 3;
    QTest::newRow("201") << 201 << "Zoom In" << 2;
    QTest::newRow("204") << 204 << "Zoom Out" << 3;
}

void TstKeySequence::cellsOfIds()
{
    QFETCH(int, id);
    QFETCH(QString, function);
    QFETCH(int, column);

    const auto [row, col] = KeySequence::cellOf(id);
    QCOMPARE(col, column);
    QCOMPARE(table()->item(row, 0)->text(), function);
    QCOMPARE(table()->cellWidget(row, col), static_cast<QWidget*>(KeySequence::instance()->editor(id)));
}

void TstKeySequence::everyIdHasItsOwnCell()
{
    KeySequence* keys = KeySequence::instance();
    QCOMPARE(table()->rowCount(), 110);
    QCOMPARE(table()->columnCount(), 4);
    QCOMPARE(KeySequence::functionsList.size(), 110);
    std::set<std::pair<int, int>> cells;
    for (int id = 0; id < KeySequence::ShortcutCount; ++id) {
        const auto cell = KeySequence::cellOf(id);
        QVERIFY2(cells.insert(cell).second, qPrintable(QString::number(id)));
        QCOMPARE(table()->cellWidget(cell.first, cell.second), static_cast<QWidget*>(keys->editor(id)));
    }
    for (int row = 0; row < table()->rowCount(); ++row)
        for (int col = 0; col < 4; ++col) {
            QCOMPARE(int(table()->item(row, col)->flags()), int(Qt::NoItemFlags));
            if (!cells.count({row, col}))
                QVERIFY(!table()->cellWidget(row, col));
        }
    QCOMPARE(KeySequence::cellOf(-1), std::make_pair(-1, -1));
    QCOMPARE(KeySequence::cellOf(205), std::make_pair(-1, -1));
    QVERIFY(!keys->editor(205));
}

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
    QWidget window;
    keys->setMainWindow(&window);
    const QKeySequence sequence = QKeySequence::fromString(combination, QKeySequence::PortableText);
    keys->editor(id)->setKeySequence(sequence);
    enableBox()->setChecked(enabled);
    QCOMPARE(keys->shortcut(id)->key(), sequence);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        keys->writeSettings(&settings);
        keys->writeSettings(nullptr);
        QCOMPARE(settings.group(), QString());
    }
    {
        QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.childGroups(), QStringList{"KeySequence"});
        file.beginGroup(QStringLiteral("KeySequence"));
        QCOMPARE(file.childKeys().size(), 1 + KeySequence::ShortcutCount);
        QCOMPARE(file.value(QStringLiteral("Enable")).toString(), QString(enabled ? "true" : "false"));
        QCOMPARE(file.value(QStringLiteral("ID_%1").arg(id)).toString(), combination);
        QCOMPARE(file.value(QStringLiteral("ID_%1").arg(id == 0 ? 1 : 0)).toString(), QString());
    }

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
    QCOMPARE(keys->shortcut(id)->key(), sequence);
    QCOMPARE(enableBox()->isChecked(), enabled);
    keys->setMainWindow(nullptr);
}

void TstKeySequence::settingsRead_data()
{
    QTest::addColumn<QVariantMap>("stored"); // keys of the group
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("combination"); // of id 3, portable text

    QTest::newRow("nothing stored") << QVariantMap{} << true << "";
    QTest::newRow("page off") << QVariantMap{{"Enable", false}, {"ID_3", "F2"}} << false << "F2";
    QTest::newRow("page on as text") << QVariantMap{{"Enable", "true"}, {"ID_3", "Ctrl+F2"}} << true << "Ctrl+F2";
    QTest::newRow("no key") << QVariantMap{{"ID_3", "Garbage+++"}} << true << "";
    QTest::newRow("an unknown key name") << QVariantMap{{"ID_3", "Ctrl+Foo"}} << true << "";
    QTest::newRow("modifiers alone") << QVariantMap{{"ID_3", QString("Alt+") + QChar(0)}} << true << "";
    QTest::newRow("Delete unbinds") << QVariantMap{{"ID_3", "Del"}} << true << "";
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
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue("KeySequence/" + it.key(), it.value());
    }
    // What the page held before is replaced by what is read.
    KeySequence* keys = KeySequence::instance();
    QWidget window;
    keys->setMainWindow(&window);
    enableBox()->setChecked(!enabled);
    keys->editor(3)->setKeySequence(QKeySequence(Qt::Key_F9));
    keys->editor(4)->setKeySequence(QKeySequence(Qt::Key_F10));
    {
        QSettings settings(path, QSettings::IniFormat);
        keys->readSettings(&settings);
    }
    const QKeySequence expected = QKeySequence::fromString(combination, QKeySequence::PortableText);
    QCOMPARE(enableBox()->isChecked(), enabled);
    QCOMPARE(keys->editor(3)->keySequence(), expected);
    QCOMPARE(keys->shortcut(3)->key(), expected);
    QVERIFY(keys->editor(4)->keySequence().isEmpty());
    QVERIFY(keys->shortcut(4)->key().isEmpty());
    keys->setMainWindow(nullptr);
}

void TstKeySequence::enableGatesTheShortcuts()
{
    KeySequence* keys = KeySequence::instance();
    Manager hub;
    keys->setManager(&hub);
    QWidget window;
    keys->setMainWindow(&window);
    QSignalSpy start(keys, &KeySequence::start);
    QSignalSpy up(&hub, SIGNAL(freqUp(uint)));

    emit keys->shortcut(0)->activated();
    emit keys->shortcut(177)->activated();
    QCOMPARE(start.count(), 1);
    QCOMPARE(up.count(), 1);

    enableBox()->setChecked(false);
    emit keys->shortcut(0)->activated();
    emit keys->shortcut(177)->activated();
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
    keys->editor(7)->setKeySequence(QKeySequence(Qt::CTRL + Qt::Key_7));

    QWidget first;
    keys->setMainWindow(&first);
    QShortcut* inFirst = keys->shortcut(7);
    QCOMPARE(inFirst->parentWidget(), &first);
    QCOMPARE(inFirst->key(), QKeySequence(Qt::CTRL + Qt::Key_7));
    QCOMPARE(inFirst->context(), Qt::WindowShortcut);
    QCOMPARE(first.findChildren<QShortcut*>().size(), KeySequence::ShortcutCount);
    // The same window again keeps its shortcuts.
    keys->setMainWindow(&first);
    QCOMPARE(keys->shortcut(7), inFirst);

    auto second = std::make_unique<QWidget>();
    keys->setMainWindow(second.get());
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
    second.reset();
    QVERIFY(!keys->shortcut(7));
    keys->setMainWindow(&first);
    QCOMPARE(keys->shortcut(7)->key(), QKeySequence(Qt::CTRL + Qt::Key_7));
    keys->setMainWindow(nullptr);
}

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
    keys->editor(40)->setKeySequence(QKeySequence(Qt::Key_F3));
    QCOMPARE(keys->shortcut(40)->key(), QKeySequence(Qt::Key_F3));
    keys->editor(40)->setKeySequence(typed);
    const QKeySequence expected = cleared ? QKeySequence() : typed;
    QCOMPARE(keys->editor(40)->keySequence(), expected);
    QCOMPARE(keys->shortcut(40)->key(), expected);
    keys->setMainWindow(nullptr);
}

QTEST_MAIN(TstKeySequence)
#include "tst_key_sequence.moc"
