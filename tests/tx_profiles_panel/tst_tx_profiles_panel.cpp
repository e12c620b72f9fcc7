// Named transmit profiles in two panels on the real state hub (Manager):
// selecting, adding, updating and deleting through the combo boxes, the
// buttons and the profile menu, with the hub's signals and the questions
// counted (the test seam answers them); applying an equalizer record; the
// right-click reset; the stores' files after saving; the single-profile
// export and import, refused files included.

#include "Common.h"
#include "EqualizerProfileManager.h"
#include "Manager.h"
#include "Transmitter.h"
#include "TxGuiProfileControl.h"
#include "TxProcProfileManager.h"
#include "TxProfileFile.h"
#include "tx_hub_values.h"
#include "ui_Transmitter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

#include <unistd.h>

// Works the transmit panel through its own widgets and then compares what the controls show, what
// the stores hold, what the hub emitted and how many questions were asked. The two stores are
// process-wide singletons: initTestCase fills their files before the first instance() call, and
// whatever one test adds or deletes is still there for the next, so the order of the tests
// matters. Hubs and panels are built inside the tests that need them and start from the stores of
// that moment. Dialog answers and file paths reach the panel through environment variables set
// just before the click.
class TransmitterTestAccess
{
public:
    // The count runs from the construction of the panel, so a test that builds its own panel can
    // compare it with an absolute number.
    static int questions(const Transmitter& p) { return p.m_questions; }
    static QString message(const Transmitter& p) { return p.m_lastMessage; }
    static TxGuiProfileControl* menuControl(Transmitter& p) { return p.profileControl; }
    static QString folder(const Transmitter& p) { return p.m_lastProfileDir; }
};

using Access = TransmitterTestAccess;

namespace {

// Empty until initTestCase creates it, so scratch() must not be called earlier. As a global it
// outlives the tests, and its destructor then removes the folder with everything written there.
std::unique_ptr<QTemporaryDir> home;

// Looks through the whole widget tree for a control with this object name and this type. A missing
// name or a wrong type ends the process through qFatal, so callers use the result without a null
// check.
template <typename T>
T* child(QObject& panel, const char* name)
{
    T* c = panel.findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// The type of the result matters, because QCOMPARE is given whole QVariants: a check box gives a
// bool, a combo box its index as int, and sliders, dials and spin boxes their "value" property,
// which is a double for a QDoubleSpinBox. The pointer must not be null.
QVariant shown(QObject* c)
{
    if (auto* box = qobject_cast<QCheckBox*>(c))
        return box->isChecked();
    if (auto* combo = qobject_cast<QComboBox*>(c))
        return combo->currentIndex();
    return c->property("value");
}

// Every value control of the panel with what it shows.
QMap<QString, QVariant> snapshot(QObject& panel)
{
    QMap<QString, QVariant> values;
    for (QObject* c : panel.findChildren<QObject*>()) {
        // Unnamed objects would all share the empty key and overwrite one another. Names beginning
        // with "qt_" belong to the inner parts of Qt's own widgets, not to the panel.
        if (c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QCheckBox*>(c) || qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
            qobject_cast<QAbstractSlider*>(c))
            values.insert(c->objectName(), shown(c));
    }
    return values;
}

// The select entries of a profile menu, top to bottom, "*" before the
// checked one.
QStringList entries(QMenu* menu)
{
    QStringList names;
    // The checked state becomes part of the text, so one list comparison covers names, order and
    // selection. A checked "Rag" reads "*Rag", and a search for plain "Rag" in the list does not
    // find it.
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("actProfile"))
            names << (a->isChecked() ? "*" : "") + a->text();
    return names;
}

// Both the submenu title and the entry text must match exactly. The result is null when either is
// missing, so callers verify it before they trigger it.
QAction* submenuEntry(QMenu* menu, const QString& title, const QString& name)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->menu()->title() == title)
            for (QAction* e : a->menu()->actions())
                if (e->text() == name)
                    return e;
    return nullptr;
}

QStringList items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Goes through the panel's own lookup, which gives -1 for a name the box does not list.
int indexOfName(QComboBox* box, const QString& name)
{
    return Transmitter::indexOf(name, box);
}

// Builds a path inside the temporary folder and creates nothing there.
QString scratch(const QString& name)
{
    return home->filePath(name);
}

// A string literal passed as text ends at its first zero byte, while a QByteArray is written at
// its full length, which the random-bytes file of importRefused_data needs. A short write counts
// as a failure, and the file is closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// With "-c" the path arrives in the program as sys.argv[1]. A failed start, a timeout of 60
// seconds or a nonzero exit code comes back as a single line holding the error output, so the
// caller's comparison fails and shows the reason. Empty output lines are dropped, which also
// removes the one after the final newline.
QStringList python(const QString& program, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The setting belongs to the process and lasts until the next call, beyond the end of the test. A
// test that expects a question therefore sets its own answer first.
void answer(const char* yesOrNo)
{
    qputenv("TARVOS2_TEST_CONFIRM", yesOrNo);
}

// click() returns after the button's handlers have run, so the variable is needed just for that
// long. It is removed again so that a later dialog does not pick up this path.
void exportTo(Transmitter& panel, const QString& path)
{
    qputenv("TARVOS2_TEST_SAVE_FILE", path.toLocal8Bit());
    child<QPushButton>(panel, "pbExport")->click();
    qunsetenv("TARVOS2_TEST_SAVE_FILE");
}

// The counterpart of exportTo(), with the variable for the open dialog set around the click in the
// same way.
void importFrom(Transmitter& panel, const QString& path)
{
    qputenv("TARVOS2_TEST_OPEN_FILE", path.toLocal8Bit());
    child<QPushButton>(panel, "pbImport")->click();
    qunsetenv("TARVOS2_TEST_OPEN_FILE");
}

// Sends the release alone, without a press before it, so a slider is not moved by the click
// itself. The set of held buttons is empty because the released button no longer belongs to it.
void release(QWidget* w, Qt::MouseButton button)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(2, 2), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Two panels on one hub, as two transceiver windows have them.
struct Pair
{
    // Must stay the first member. The panels keep a pointer to the hub, and members are built in
    // this order and destroyed in reverse, so the hub exists for as long as they do.
    Manager hub;
    Transmitter a{&hub, 0};
    Transmitter b{&hub, 1};
};

} // namespace

// Qt Test runs the private slots in the order declared here, each one once per row of its _data
// function. The order carries meaning: equalizerEntryAndEcho needs the stores as loaded, while
// later tests delete "default", "Gone" and "Drop" for good and menuUpdateOther overwrites "Rag".
class TestTxProfilesPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void signalsAndQuestions_data();
    void signalsAndQuestions();
    void typedNameLandsEverywhere();
    void selectionReachesOtherPanel();
    void equalizerEntryAndEcho();
    void equalizerDefaultProtected();
    void deleteAnswered_data();
    void deleteAnswered();
    void updateAnswered_data();
    void updateAnswered();
    void menuUpdateOther();
    void menuAdd_data();
    void menuAdd();
    void menuRemoveSeenByOther();
    void equalizerDeleteSeenByOther();
    void rightRelease_data();
    void rightRelease();
    void applyEqualizer_data();
    void applyEqualizer();
    void indexOfIsExact();
    void savedStoresReadByConfigparser();

    void exportImportEveryKey_data();
    void exportImportEveryKey();
    void exportReplacesFile();
    void importCases_data();
    void importCases();
    void importRefused_data();
    void importRefused();
    void exportToFolderFails();
    void cancelledDialogsChangeNothing();
};

void TestTxProfilesPanel::initTestCase()
{
    // The folder must exist and XDG_CONFIG_HOME must point to it before the settings path is asked
    // for and before a store is first used. Otherwise the stores would be read from the user's own
    // configuration.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("XDG_CONFIG_HOME", home->path().toLocal8Bit());
    qputenv("TARVOS2_TEST_PRINT_MESSAGES", "1");
    QDir().mkpath(Common::settingsPath());
    // Stops here if the settings path does not lie in the temporary folder, before anything is
    // written to a store file.
    QVERIFY(Common::settingsPath().startsWith(home->path()));
    {
        // The two QSettings objects live in a block of their own because their destructors write
        // the files out. That has to be done before the first instance() call below reads them.
        QSettings proc(Common::settingsPath() + QStringLiteral("/tx_proc_profiles.ini"), QSettings::IniFormat);
        proc.setValue(QStringLiteral("tx_profiles"), 4);
        const char* names[] = {"Ham", "Rag", "Gone", "Cut"};
        const int taus[] = {15, 33, 44, 55};
        for (int i = 0; i < 4; ++i) {
            // A QByteArray is stored in the form @ByteArray(...), the same form
            // savedStoresReadByConfigparser expects of names the store has saved itself.
            proc.setValue(QStringLiteral("%1/name").arg(i), QByteArray(names[i]));
            proc.setValue(QStringLiteral("%1/dc_block_tau").arg(i), taus[i]);
        }
        QSettings eq(Common::settingsPath() + QStringLiteral("/tx_equalizer_profiles.ini"), QSettings::IniFormat);
        eq.setValue(QStringLiteral("profiles"), 4);
        const char* eqNames[] = {"Voice", "Bass", "default", "Drop"};
        for (int i = 0; i < 4; ++i) {
            eq.setValue(QStringLiteral("%1/name").arg(i), QByteArray(eqNames[i]));
            // Gives the entries values that can be told apart: Voice has gain 3, Bass 4, default 5
            // and Drop 6.
            eq.setValue(QStringLiteral("%1/gain").arg(i), i + 3);
            // The file counts bands from 0 and the sliders count from 1, so gain_band_4 appears on
            // slParametricEqBand_5. Bass, with i = 1, gets -6 there.
            eq.setValue(QStringLiteral("%1/gain_band_4").arg(i), -5 - i);
        }
    }
    QCOMPARE(TxProcProfileManager::instance()->profilesNames(), QStringList({"Ham", "Rag", "Gone", "Cut"}));
    // The equalizer store puts its own "Default" in front of the entries from the file. Bass is
    // number 1 in the file and index 2 in the store.
    QCOMPARE(EqualizerProfileManager::instance()->profilesNames(),
             QStringList({"Default", "Voice", "Bass", "default", "Drop"}));
}

// What each editing step announces through the hub and asks, counted in
// the panel that acts (A) with a second panel (B) on the same hub.
void TestTxProfilesPanel::signalsAndQuestions_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("procIndex"); // txProcProfileChanged
    QTest::addColumn<int>("names");     // txProfileChanged
    QTest::addColumn<int>("eqIndex");   // txEqualizerProfileChanged
    QTest::addColumn<int>("questions");
    // A new name is announced by its index (procIndex 1, names 0), while choosing a stored one in
    // the next row is announced by its name (0, 1). Exchanging the two signals would show up in
    // these two rows.
    QTest::newRow("a new name typed") << "type" << QByteArray("yes") << 1 << 0 << 0 << 0;
    QTest::newRow("a stored name chosen") << "choose" << QByteArray("yes") << 0 << 1 << 0 << 0;
    QTest::newRow("equalizer entry 2") << "equalizer" << QByteArray("yes") << 0 << 0 << 1 << 0;
    // The protected entry is refused before the question, so the count is 0 even with "yes"
    // prepared.
    QTest::newRow("equalizer Default delete") << "deleteDefault" << QByteArray("yes") << 0 << 0 << 0 << 0;
    QTest::newRow("delete, no") << "delete" << QByteArray("no") << 0 << 0 << 0 << 1;
    // The reply decides what happens to the store, not what is announced: deleting emits none of
    // the three signals with either answer.
    QTest::newRow("delete, yes") << "delete" << QByteArray("yes") << 0 << 0 << 0 << 1;
    QTest::newRow("update, no") << "update" << QByteArray("no") << 0 << 0 << 0 << 1;
    QTest::newRow("update, yes") << "update" << QByteArray("yes") << 0 << 0 << 0 << 1;
    QTest::newRow("menu Update of another") << "menuUpdate" << QByteArray("yes") << 0 << 0 << 0 << 1;
    QTest::newRow("menu Add of a stored name") << "addExisting" << QByteArray("yes") << 0 << 0 << 0 << 0;
    QTest::newRow("Return in the name editor") << "addByReturn" << QByteArray("yes") << 1 << 0 << 0 << 0;
    QTest::newRow("menu entry already shown") << "selectShown" << QByteArray("yes") << 0 << 0 << 0 << 0;
}

// One row is one editing step on a fresh pair of panels. The counts compared at the end cover that
// step alone, because signals from the preparation either come before the spies exist or are
// cleared.
void TestTxProfilesPanel::signalsAndQuestions()
{
    QFETCH(QString, step);
    QFETCH(QByteArray, reply);
    QFETCH(int, procIndex);
    QFETCH(int, names);
    QFETCH(int, eqIndex);
    QFETCH(int, questions);
    // The store keeps its names from row to row, so a running number gives each row unused ones:
    // the first row works with "Row 1" and "Scratch Row 1".
    static int serial = 0;
    const QString fresh = QStringLiteral("Row %1").arg(++serial);
    TxProcProfileManager* store = TxProcProfileManager::instance();
    TxProcProfileItem scratchItem;
    scratchItem.setName(QStringLiteral("Scratch ") + fresh);
    // Has to come before the pair is built, since the panels list what the store holds at their
    // construction.
    QVERIFY(store->append(scratchItem));
    Pair p;
    answer(reply.constData());
    auto* combo = child<QComboBox>(p.a, "cbProcProfile");
    auto* eq = child<QComboBox>(p.a, "cbEqProfile");
    // The spies are attached after both panels are complete, so signals emitted during
    // construction are not counted.
    QSignalSpy procSpy(&p.hub, &DeviceManagerAbstract::txProcProfileChanged);
    QSignalSpy nameSpy(&p.hub, &DeviceManagerAbstract::txProfileChanged);
    QSignalSpy eqSpy(&p.hub, &DeviceManagerAbstract::txEqualizerProfileChanged);
    QMenu* menu = p.a.menuProfiles();
    auto* edit = menu->findChild<QLineEdit*>(QStringLiteral("LineEditProfile"));
    QVERIFY(edit);
    if (step == "type") {
        combo->lineEdit()->setText(fresh);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    } else if (step == "choose") {
        combo->setCurrentIndex(indexOfName(combo, scratchItem.name()));
    } else if (step == "equalizer") {
        // Brings the hub and the box to entry 0 first, so that entry 2 is a change for both. A box
        // set to the index it already has emits nothing, and the panel stays silent for an index
        // the hub already holds.
        p.hub.m_txEqualizerProfile = 0;
        eq->setCurrentIndex(0);
        // Drops what the preparation may have emitted.
        eqSpy.clear();
        eq->setCurrentIndex(2);
    } else if (step == "deleteDefault") {
        eq->setCurrentIndex(0);
        child<QPushButton>(p.a, "pbEqRemove")->click();
    } else if (step == "delete") {
        combo->setCurrentIndex(indexOfName(combo, scratchItem.name()));
        // Selecting the entry announced its name. Clearing the spy leaves the deletion alone to be
        // counted.
        nameSpy.clear();
        child<QPushButton>(p.a, "pbProcProfileRemove")->click();
    } else if (step == "update") {
        child<QPushButton>(p.a, "pbProcProfileReplace")->click();
    } else if (step == "menuUpdate") {
        // The scratch profile is in the submenu but was not selected, so this stores into a
        // profile other than the one shown.
        QAction* update = submenuEntry(menu, QStringLiteral("Update"), scratchItem.name());
        QVERIFY(update);
        update->trigger();
    } else if (step == "addExisting" || step == "addByReturn") {
        edit->setText(step == "addExisting" ? scratchItem.name() : fresh);
        // The menu is not open, so the key press is sent straight to the line edit.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    } else if (step == "selectShown") {
        // Emits the menu's own signal with the name that is already shown, as choosing that entry
        // would.
        emit Access::menuControl(p.a)->profileChanged(combo->currentText());
    } else {
        // A misspelt step in the table fails here and does not pass with zero counts.
        QFAIL(qPrintable("unknown step " + step));
    }
    QCOMPARE(procSpy.count(), procIndex);
    QCOMPARE(nameSpy.count(), names);
    QCOMPARE(eqSpy.count(), eqIndex);
    // Questions are counted per panel: the panel that acts asks, and the one that follows through
    // the hub must stay at 0.
    QCOMPARE(Access::questions(p.a), questions);
    QCOMPARE(Access::questions(p.b), 0);
    // A deletion leaves both panels listing the same names.
    if (step == "delete")
        QCOMPARE(items(child<QComboBox>(p.b, "cbProcProfile")), items(combo));
}

void TestTxProfilesPanel::typedNameLandsEverywhere()
{
    Pair p;
    auto* combo = child<QComboBox>(p.a, "cbProcProfile");
    // Set before the name is typed, because a new profile takes the values the panel shows at that
    // moment. The store must then return 71 for it.
    child<QSpinBox>(p.a, "sbDcBlockTau")->setValue(71);
    // Taken after the change of the time constant, which panel B has followed through the hub by
    // now. Differences found later come from adding the profile.
    const auto before = snapshot(p.b);
    const QStringList menuB = entries(p.b.menuProfiles());
    QSignalSpy index(&p.hub, &DeviceManagerAbstract::txProcProfileChanged);
    QSignalSpy name(&p.hub, &DeviceManagerAbstract::txProfileChanged);

    combo->lineEdit()->setText(QStringLiteral("Contest ✓"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);

    QCOMPARE(combo->currentText(), QStringLiteral("Contest ✓"));
    const int i = combo->currentIndex();
    // The box and the store use the same order, so the index of the box is also the index in the
    // store and the argument of the signal.
    QCOMPARE(TxProcProfileManager::instance()->index(QStringLiteral("Contest ✓")), i);
    QCOMPARE(TxProcProfileManager::instance()->profile(QStringLiteral("Contest ✓")).dcBlockTau(), 71u);
    // The new profile goes to the top of the acting panel's menu, although it is the last one in
    // the store.
    QCOMPARE(entries(p.a.menuProfiles()).value(0), QStringLiteral("*Contest ✓"));
    QCOMPARE(index.count(), 1);
    QCOMPARE(index.at(0).at(0).toInt(), i);
    QCOMPARE(name.count(), 0);
    // The other panel's combo box is refilled; its controls, which follow
    // the hub, and its menu stay.
    auto* other = child<QComboBox>(p.b, "cbProcProfile");
    QCOMPARE(other->currentText(), QStringLiteral("Contest ✓"));
    QCOMPARE(items(other), items(combo));
    auto after = snapshot(p.b);
    // The combo box is expected to change and was checked above, so it is left out on both sides
    // of the comparison.
    after.remove(QStringLiteral("cbProcProfile"));
    auto expected = before;
    expected.remove(QStringLiteral("cbProcProfile"));
    QCOMPARE(after, expected);
    QCOMPARE(entries(p.b.menuProfiles()), menuB);
}

void TestTxProfilesPanel::selectionReachesOtherPanel()
{
    Pair p;
    auto* comboA = child<QComboBox>(p.a, "cbProcProfile");
    auto* comboB = child<QComboBox>(p.b, "cbProcProfile");
    auto* eqA = child<QComboBox>(p.a, "cbEqProfile");
    // Moves the equalizer box away from 0, so that a processing selection which wrongly reset it
    // would be noticed below.
    eqA->setCurrentIndex(1);
    QSignalSpy index(&p.hub, &DeviceManagerAbstract::txProcProfileChanged);
    QSignalSpy name(&p.hub, &DeviceManagerAbstract::txProfileChanged);
    comboB->setCurrentIndex(TxProcProfileManager::instance()->index(QStringLiteral("Rag")));
    QCOMPARE(comboA->currentText(), QStringLiteral("Rag"));
    // 33 is the time constant initTestCase gave "Rag". It must arrive in the acting panel, in the
    // other panel and in the hub.
    QCOMPARE(child<QSpinBox>(p.a, "sbDcBlockTau")->value(), 33);
    QCOMPARE(child<QSpinBox>(p.b, "sbDcBlockTau")->value(), 33);
    QCOMPARE(p.hub.m_txDcBlockTau, 33u);
    // Announced once: the other panel follows without announcing again.
    QCOMPARE(name.count(), 1);
    QCOMPARE(name.at(0).at(0).toString(), QStringLiteral("Rag"));
    QCOMPARE(index.count(), 0);
    QCOMPARE(eqA->currentIndex(), 1);
    QVERIFY(entries(p.a.menuProfiles()).contains(QStringLiteral("*Rag")));
    QVERIFY(entries(p.b.menuProfiles()).contains(QStringLiteral("*Rag")));
    // The menu entry of the profile already shown loads nothing.
    name.clear();
    // Differs from the stored 33, so loading the profile again would be visible as a jump back
    // from 90.
    child<QSpinBox>(p.a, "sbDcBlockTau")->setValue(90);
    emit Access::menuControl(p.a)->profileChanged(QStringLiteral("Rag"));
    QCOMPARE(name.count(), 0);
    QCOMPARE(child<QSpinBox>(p.a, "sbDcBlockTau")->value(), 90);
}

void TestTxProfilesPanel::equalizerEntryAndEcho()
{
    Pair p;
    auto* eqA = child<QComboBox>(p.a, "cbEqProfile");
    auto* eqB = child<QComboBox>(p.b, "cbEqProfile");
    QSignalSpy index(&p.hub, &DeviceManagerAbstract::txEqualizerProfileChanged);
    const int bass = EqualizerProfileManager::instance()->index(QStringLiteral("Bass"));
    // The row positions used here depend on the store as loaded, so this fails early if an entry
    // has been added or removed before.
    QCOMPARE(bass, 2);
    eqA->setCurrentIndex(bass);
    // The values of Bass from initTestCase: gain 1 + 3 = 4, and -5 - 1 = -6 on the fifth band.
    QCOMPARE(child<QSlider>(p.a, "slParametricEqGain")->value(), 4);
    QCOMPARE(child<QSlider>(p.a, "slParametricEqBand_5")->value(), -6);
    QCOMPARE(index.count(), 1);
    QCOMPARE(index.at(0).at(0).toInt(), 2);
    QCOMPARE(eqB->currentIndex(), 2);
    QCOMPARE(eqA->currentIndex(), 2);
    // An entry whose index the hub holds already applies but emits nothing.
    p.hub.m_txEqualizerProfile = 1;
    // Voice has gain 3, so the slider is moved to 0 first to show that the entry is applied even
    // though no signal follows.
    child<QSlider>(p.a, "slParametricEqGain")->setValue(0);
    index.clear();
    eqA->setCurrentIndex(1);
    QCOMPARE(child<QSlider>(p.a, "slParametricEqGain")->value(), 3);
    QCOMPARE(index.count(), 0);
}

void TestTxProfilesPanel::equalizerDefaultProtected()
{
    Pair p;
    answer("yes");
    auto* eq = child<QComboBox>(p.a, "cbEqProfile");
    eq->setCurrentIndex(0);
    QCOMPARE(eq->currentText(), QStringLiteral("Default"));
    child<QPushButton>(p.a, "pbEqRemove")->click();
    // The refusal comes before the question, so "yes" has no effect on this entry.
    QCOMPARE(Access::questions(p.a), 0);
    QVERIFY(EqualizerProfileManager::instance()->index(QStringLiteral("Default")) == 0);
    // Lower case is another name, and not protected.
    eq->setCurrentIndex(EqualizerProfileManager::instance()->index(QStringLiteral("default")));
    child<QPushButton>(p.a, "pbEqRemove")->click();
    QCOMPARE(Access::questions(p.a), 1);
    QCOMPARE(EqualizerProfileManager::instance()->index(QStringLiteral("default")), -1);
    // After the shown entry is deleted the box falls back to index 0, which is "Default".
    QCOMPARE(eq->currentIndex(), 0);
    QCOMPARE(items(eq), EqualizerProfileManager::instance()->profilesNames());
}

void TestTxProfilesPanel::deleteAnswered_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("removed");
    QTest::newRow("no") << QByteArray("no") << false;
    QTest::newRow("yes") << QByteArray("yes") << true;
}

void TestTxProfilesPanel::deleteAnswered()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, removed);
    TxProcProfileManager* store = TxProcProfileManager::instance();
    TxProcProfileItem item;
    item.setName(QStringLiteral("Scratch"));
    item.setDcBlockParam(true, 21);
    // The "no" row leaves "Scratch" in the store, so the "yes" row finds it there and does not
    // append it a second time.
    if (store->index(item.name()) < 0)
        QVERIFY(store->append(item));
    // The panels list what the store held when they were built.
    Pair q;
    auto* combo = child<QComboBox>(q.a, "cbProcProfile");
    combo->setCurrentIndex(store->index(QStringLiteral("Scratch")));
    // Taken after the selection, so the controls already show the values of "Scratch", including
    // its time constant of 21.
    const auto before = snapshot(q.a);
    QSignalSpy index(&q.hub, &DeviceManagerAbstract::txProcProfileChanged);
    QSignalSpy name(&q.hub, &DeviceManagerAbstract::txProfileChanged);
    answer(reply.constData());
    child<QPushButton>(q.a, "pbProcProfileRemove")->click();
    QCOMPARE(Access::questions(q.a), 1);
    QCOMPARE(store->index(QStringLiteral("Scratch")) < 0, removed);
    QCOMPARE(items(combo).contains(QStringLiteral("Scratch")), !removed);
    const QStringList menuA = entries(q.a.menuProfiles());
    // The entry may be the checked one or not, so both spellings are looked for.
    QCOMPARE(menuA.contains(QStringLiteral("Scratch")) || menuA.contains(QStringLiteral("*Scratch")), !removed);
    QCOMPARE(index.count(), 0);
    QCOMPARE(name.count(), 0);
    auto after = snapshot(q.a);
    if (removed) {
        QCOMPARE(combo->currentIndex(), 0);
        // The box has moved to index 0, but the other controls must keep the values of the deleted
        // profile: falling back selects an entry without loading it.
        after.remove(QStringLiteral("cbProcProfile"));
        auto expected = before;
        expected.remove(QStringLiteral("cbProcProfile"));
        QCOMPARE(after, expected);
        // The other panel lost the entry too.
        QVERIFY(!items(child<QComboBox>(q.b, "cbProcProfile")).contains(QStringLiteral("Scratch")));
        const QStringList menuB = entries(q.b.menuProfiles());
        QVERIFY(!menuB.contains(QStringLiteral("Scratch")) && !menuB.contains(QStringLiteral("*Scratch")));
        QCOMPARE(items(child<QComboBox>(q.b, "cbProcProfile")), store->profilesNames());
    } else {
        QCOMPARE(after, before);
    }
}

void TestTxProfilesPanel::updateAnswered_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("processing");
    QTest::addColumn<bool>("stored");
    QTest::newRow("processing, no") << QByteArray("no") << true << false;
    QTest::newRow("processing, yes") << QByteArray("yes") << true << true;
    QTest::newRow("equalizer, no") << QByteArray("no") << false << false;
    QTest::newRow("equalizer, yes") << QByteArray("yes") << false << true;
}

void TestTxProfilesPanel::updateAnswered()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, processing);
    QFETCH(bool, stored);
    Pair p;
    answer(reply.constData());
    QSignalSpy index(&p.hub, &DeviceManagerAbstract::txProcProfileChanged);
    QSignalSpy eqIndex(&p.hub, &DeviceManagerAbstract::txEqualizerProfileChanged);
    if (processing) {
        auto* combo = child<QComboBox>(p.a, "cbProcProfile");
        combo->setCurrentIndex(TxProcProfileManager::instance()->index(QStringLiteral("Ham")));
        // Read from the store and not written as a number, because a row answered with "yes"
        // raises it by one and leaves it raised.
        const uint old = TxProcProfileManager::instance()->profile(QStringLiteral("Ham")).dcBlockTau();
        child<QSpinBox>(p.a, "sbDcBlockTau")->setValue(int(old) + 1);
        child<QPushButton>(p.a, "pbProcProfileReplace")->click();
        QCOMPARE(TxProcProfileManager::instance()->profile(QStringLiteral("Ham")).dcBlockTau(),
                 stored ? old + 1 : old);
    } else {
        auto* eq = child<QComboBox>(p.a, "cbEqProfile");
        eq->setCurrentIndex(EqualizerProfileManager::instance()->index(QStringLiteral("Voice")));
        // Gains are indexed from 0, so value(7) belongs to the slider slParametricEqBand_8.
        const double old = EqualizerProfileManager::instance()->profile(QStringLiteral("Voice")).gains().value(7);
        child<QSlider>(p.a, "slParametricEqBand_8")->setValue(int(old) + 2);
        // Choosing Voice may have announced its index. After clearing, the count covers the update
        // alone.
        eqIndex.clear();
        child<QPushButton>(p.a, "pbEqReplace")->click();
        QCOMPARE(EqualizerProfileManager::instance()->profile(QStringLiteral("Voice")).gains().value(7),
                 stored ? old + 2 : old);
        QCOMPARE(eqIndex.count(), 0);
    }
    // The question is asked for both kinds of profile and with both answers, so the count does not
    // depend on the row.
    QCOMPARE(Access::questions(p.a), 1);
    QCOMPARE(index.count(), 0);
}

// Updating a profile that is not selected stores the panel's present values under that name and
// moves the selection to it. "Rag" stays overwritten for the tests that follow.
void TestTxProfilesPanel::menuUpdateOther()
{
    Pair p;
    answer("yes");
    TxProcProfileManager* store = TxProcProfileManager::instance();
    auto* combo = child<QComboBox>(p.a, "cbProcProfile");
    combo->setCurrentIndex(store->index(QStringLiteral("Ham")));
    // A copy made before the panel is changed, used to show that the profile selected until now
    // was not written.
    const TxProcProfileItem ham = store->profile(QStringLiteral("Ham"));
    child<QSpinBox>(p.a, "sbCompressorKnee")->setValue(61);
    QSignalSpy name(&p.hub, &DeviceManagerAbstract::txProfileChanged);
    QAction* update = submenuEntry(p.a.menuProfiles(), QStringLiteral("Update"), QStringLiteral("Rag"));
    QVERIFY(update);
    update->trigger();
    QCOMPARE(Access::questions(p.a), 1);
    QCOMPARE(combo->currentText(), QStringLiteral("Rag"));
    QCOMPARE(store->profile(QStringLiteral("Rag")).compressorKnee(), 61u);
    QCOMPARE(store->profile(QStringLiteral("Ham")).compressorKnee(), ham.compressorKnee());
    // Nothing was loaded: the panel still shows its own values.
    QCOMPARE(child<QSpinBox>(p.a, "sbCompressorKnee")->value(), 61);
    QCOMPARE(name.count(), 0);
}

void TestTxProfilesPanel::menuAdd_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<bool>("added");
    QTest::addColumn<bool>("cleared");
    // The two accepted rows use different names because the first one stays in the store: typing
    // "Dx" twice would make the second row a case of an existing name.
    QTest::newRow("new name, button") << "Dx" << false << true << true;
    QTest::newRow("new name, Return") << "Dx2" << true << true << true;
    // The line edit is emptied after a refusal as well, so cleared is true here although nothing
    // is added.
    QTest::newRow("existing name") << "Ham" << false << false << true;
    QTest::newRow("empty, button") << "" << false << false << true;
    QTest::newRow("empty, Return") << "" << true << false << true;
}

void TestTxProfilesPanel::menuAdd()
{
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(bool, added);
    QFETCH(bool, cleared);
    Pair p;
    QMenu* menu = p.a.menuProfiles();
    auto* edit = menu->findChild<QLineEdit*>(QStringLiteral("LineEditProfile"));
    // findChild() follows object parents, and the default widget of a QWidgetAction need not be a
    // child of the menu. In that case the line edit is reached through the actions.
    if (!edit) {
        for (QAction* a : menu->actions())
            if (auto* w = qobject_cast<QWidgetAction*>(a))
                if (w->defaultWidget())
                    edit = w->defaultWidget()->findChild<QLineEdit*>(QStringLiteral("LineEditProfile"));
    }
    QVERIFY(edit);
    const QStringList before = TxProcProfileManager::instance()->profilesNames();
    const auto controls = snapshot(p.a);
    edit->setText(typed);
    if (byReturn) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        // With text the control consumes Return; without it passes on.
        QCOMPARE(press.isAccepted() && !typed.isEmpty(), !typed.isEmpty());
    } else {
        // The button sits beside the line edit in the same parent widget, so it is looked up from
        // there.
        edit->parentWidget()->findChild<QPushButton*>(QStringLiteral("ButtonProfileAdd"))->click();
    }
    QCOMPARE(edit->text().isEmpty(), cleared);
    const QStringList after = TxProcProfileManager::instance()->profilesNames();
    QCOMPARE(after.size(), before.size() + (added ? 1 : 0));
    if (added) {
        // A new name goes to the end of the store, while the menu lists it first.
        QCOMPARE(after.last(), typed);
        QCOMPARE(child<QComboBox>(p.a, "cbProcProfile")->currentText(), typed);
        QCOMPARE(entries(menu).value(0), "*" + typed);
    } else {
        // A refused name must leave the panel as it was, its selected profile included.
        QCOMPARE(snapshot(p.a), controls);
    }
    QCOMPARE(Access::questions(p.a), 0);
}

void TestTxProfilesPanel::menuRemoveSeenByOther()
{
    Pair p;
    answer("yes");
    auto* comboA = child<QComboBox>(p.a, "cbProcProfile");
    auto* comboB = child<QComboBox>(p.b, "cbProcProfile");
    // "Cut" stands behind "Gone" (index 3 and 2), so removing "Gone" moves it to index 2. A panel
    // that kept the old number would show the wrong name.
    comboB->setCurrentIndex(TxProcProfileManager::instance()->index(QStringLiteral("Cut")));
    QAction* remove = submenuEntry(p.a.menuProfiles(), QStringLiteral("Remove"), QStringLiteral("Gone"));
    QVERIFY(remove);
    remove->trigger();
    QCOMPARE(Access::questions(p.a), 1);
    QCOMPARE(TxProcProfileManager::instance()->index(QStringLiteral("Gone")), -1);
    QCOMPARE(items(comboA), TxProcProfileManager::instance()->profilesNames());
    QCOMPARE(items(comboB), TxProcProfileManager::instance()->profilesNames());
    QVERIFY(!entries(p.b.menuProfiles()).join(',').contains(QStringLiteral("Gone")));
    // The other panel keeps its selection, under its new index.
    QCOMPARE(comboB->currentText(), QStringLiteral("Cut"));
    // The acting panel had followed the selection of "Cut" and goes to the first entry after a
    // removal, unlike the other panel.
    QCOMPARE(comboA->currentIndex(), 0);
    // The hub's index names the same profile in both panels.
    comboB->setCurrentIndex(1);
    // If one panel still had the old list, index 1 could mean two different names. Equal texts
    // show that both lists were refilled in the same order.
    QCOMPARE(comboA->currentText(), comboB->currentText());
}

void TestTxProfilesPanel::equalizerDeleteSeenByOther()
{
    Pair p;
    answer("yes");
    auto* eqA = child<QComboBox>(p.a, "cbEqProfile");
    auto* eqB = child<QComboBox>(p.b, "cbEqProfile");
    // The other panel follows this selection, so the entry deleted next is the current one in both
    // boxes.
    eqA->setCurrentIndex(EqualizerProfileManager::instance()->index(QStringLiteral("Drop")));
    child<QPushButton>(p.a, "pbEqRemove")->click();
    QCOMPARE(EqualizerProfileManager::instance()->index(QStringLiteral("Drop")), -1);
    QCOMPARE(items(eqB), EqualizerProfileManager::instance()->profilesNames());
    QCOMPARE(eqB->currentIndex(), 0);
}

void TestTxProfilesPanel::rightRelease_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");
    // A frequency dial stands at 1000 times the base-10 logarithm of the frequency: 2491 is about
    // 310 Hz, and 4000 in the next row is 10000 Hz.
    QTest::newRow("band 3 frequency") << "slParametricEqFreq_3" << 3900 << int(Qt::RightButton) << 2491;
    QTest::newRow("band 10 frequency") << "slParametricEqFreq_10" << 3100 << int(Qt::RightButton) << 4000;
    // Quality dials count in hundredths, so 900 is 9.00 and the reset value 200 is 2.00.
    QTest::newRow("band 5 quality") << "slParametricEqQuality_5" << 900 << int(Qt::RightButton) << 200;
    QTest::newRow("band 7 gain") << "slParametricEqBand_7" << 9 << int(Qt::RightButton) << 0;
    QTest::newRow("overall gain") << "slParametricEqGain" << -4 << int(Qt::RightButton) << 0;
    // The counterexample: another button leaves the slider at the 9 it was moved to.
    QTest::newRow("left button") << "slParametricEqBand_7" << 9 << int(Qt::LeftButton) << 9;
}

void TestTxProfilesPanel::rightRelease()
{
    QFETCH(QString, control);
    QFETCH(int, moved);
    QFETCH(int, button);
    QFETCH(int, expected);
    Pair p;
    // QAbstractSlider is the common base of QSlider and QDial, so one lookup serves the gain
    // sliders and the frequency and quality dials.
    auto* c = p.a.findChild<QAbstractSlider*>(control);
    QVERIFY(c);
    c->setValue(moved);
    release(c, Qt::MouseButton(button));
    QCOMPARE(c->value(), expected);
}

void TestTxProfilesPanel::applyEqualizer_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("quality");
    QTest::addColumn<int>("gainShown");
    QTest::addColumn<int>("freqShown");
    QTest::addColumn<int>("qualityShown");
    // Gain and quality lose their fraction toward zero: -2.7 gives -2, and 0.707 x 100 = 70.7
    // gives 70. The frequency gives 1000 x log10(1000) = 3000.
    QTest::newRow("-2.7 dB, 1000 Hz, Q 0.707") << -2.7 << 1000.0 << 0.707 << -2 << 3000 << 70;
    // In binary floating point 0.29 x 100 comes out just below 29, yet 29 is expected. A plain
    // cast would give 28, and plain rounding would turn the 70.7 of the row above into 71.
    QTest::newRow("7.9 dB, 309.74 Hz, Q 0.29") << 7.9 << 309.74 << 0.29 << 7 << 2491 << 29;
    QTest::newRow("0.29 x 100 from a dial") << 0.0 << 10000.0 << 0.57 << 0 << 4000 << 57;
    // Values outside a control's range stop at its end: 50000 Hz would be position 4699 and
    // becomes 4300, and quality 45 would be 4500 and becomes 3000.
    QTest::newRow("beyond the ranges") << 40.0 << 50000.0 << 45.0 << 15 << 4300 << 3000;
    // The lowest position stands for 19.95 Hz, which the hub holds as 20 Hz
    // and echoes as 1301.
    QTest::newRow("zero frequency") << -40.0 << 0.0 << 0.0 << -15 << 1301 << 1;
}

void TestTxProfilesPanel::applyEqualizer()
{
    QFETCH(double, gain);
    QFETCH(double, freq);
    QFETCH(double, quality);
    QFETCH(int, gainShown);
    QFETCH(int, freqShown);
    QFETCH(int, qualityShown);
    Pair p;
    auto* eq = child<QComboBox>(p.a, "cbEqProfile");
    const int selected = eq->currentIndex();
    QVector<double> gains(10, gain), freqs(10, freq), qualities(10, quality);
    // Gives the first band a quality of its own, so a mix-up of band 1 with the fifth band checked
    // below would show.
    qualities[0] = 9.0;
    // The record is applied directly and its name is not in the store, so the equalizer box has
    // nothing to select and must keep its entry.
    p.a.setProfile(EqualizerProfileItem(QStringLiteral("Other"), true, gain, gains, freqs, qualities));
    QCOMPARE(child<QSlider>(p.a, "slParametricEqGain")->value(), gainShown);
    QCOMPARE(child<QSlider>(p.a, "slParametricEqBand_4")->value(), gainShown);
    QCOMPARE(child<QDial>(p.a, "slParametricEqFreq_6")->value(), freqShown);
    QCOMPARE(child<QDial>(p.a, "slParametricEqQuality_5")->value(), qualityShown);
    QCOMPARE(child<QCheckBox>(p.a, "chbEqEnable")->isChecked(), true);
    QCOMPARE(eq->currentIndex(), selected);
    // The values went on to the hub.
    QCOMPARE(p.hub.m_txEqualizerBandGain.value(3), double(gainShown));
    // The hub receives what the control shows, not the value of the record: 70 gives 0.70 and not
    // 0.707. The tolerance covers the rounding of the multiplication by 0.01.
    QVERIFY(qAbs(p.hub.m_txEqualizerBandQuality.value(4) - qualityShown * 0.01) < 1e-12);
}

void TestTxProfilesPanel::indexOfIsExact()
{
    QComboBox box;
    // An empty box gives -1, the same result as a name that is not listed.
    QCOMPARE(Transmitter::indexOf(QStringLiteral("Ham"), &box), -1);
    box.addItems({"ham", "Ham", "Ham"});
    // Of two equal entries the first counts, and "ham" before them is not a match because case
    // matters.
    QCOMPARE(Transmitter::indexOf(QStringLiteral("Ham"), &box), 1);
    QCOMPARE(Transmitter::indexOf(QStringLiteral("HAM"), &box), -1);
}

void TestTxProfilesPanel::savedStoresReadByConfigparser()
{
    TxProcProfileManager* store = TxProcProfileManager::instance();
    TxProcProfileItem item;
    item.setName(QStringLiteral("Saved ✓"));
    item.setCompressor(true, 4.0, -30, 12, 90, 1, 20);
    if (store->index(item.name()) < 0)
        QVERIFY(store->append(item));
    QVERIFY(EqualizerProfileManager::instance()->writeSettings());
    QVERIFY(store->writeSettings());
    // Interpolation is off so that a percent sign in a value is taken literally, and optionxform
    // keeps the case of the keys. The slice v[11:-1] removes the 11 characters of "@ByteArray("
    // and the closing bracket, and the escapes are then decoded to UTF-8 bytes. The first output
    // line sets the stored count against the number of sections without General.
    const QString program = QStringLiteral(
        "import configparser, codecs, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "def text(v):\n"
        "    assert v.startswith('@ByteArray(') and v.endswith(')')\n"
        "    return codecs.escape_decode(v[11:-1])[0].decode('utf-8')\n"
        "n = int(c['General']['tx_profiles'])\n"
        "print(n, len(c.sections()) - 1)\n"
        "print('|'.join(text(c[str(i)]['name']) for i in range(n)))\n"
        "g = [c[str(i)] for i in range(n) if text(c[str(i)]['name']) == 'Saved ✓'][0]\n"
        "print(g['compressor_threshold'], g['compressor_release'], g['equalizer_freq_band_0'],"
        " g['equalizer_freq_band_9'])\n");
    const QStringList lines =
        python(program, Common::settingsPath() + QStringLiteral("/") + QLatin1String(TxProcProfileManager::fileName));
    // arg() replaces both markers with the same number, so the stored count and the number of
    // profile sections must both equal the size of the store.
    QCOMPARE(lines.value(0), QStringLiteral("%1 %1").arg(store->profilesNames().size()));
    QCOMPARE(lines.value(1), store->profilesNames().join('|'));
    // -30 and 90 are the threshold and release set above. 60 and 10000 are the first and last band
    // frequencies of an item whose equalizer was not set.
    QCOMPARE(lines.value(2), QStringLiteral("-30 90 60 10000"));
}

// ------------------------------------------------------- export and import

namespace {

// A value for the control of `key` that differs from its import fallback.
QVariant changed(const TxProfileFile::Key& key)
{
    // The type of the result follows the control so that setControl() can pass it on: a switch is
    // inverted, a list moves between entries 0 and 1, and numbers go one step up.
    switch (key.kind) {
    case TxProfileFile::Kind::Bool:
        return key.fallback == 0.0;
    case TxProfileFile::Kind::Index:
        return int(key.fallback) == 0 ? 1 : 0;
    case TxProfileFile::Kind::Int:
        // A frequency dial goes to 100 Hz, a position the hub's whole hertz
        // give back unchanged.
        if (QByteArray(key.control).startsWith("slParametricEqFreq"))
            return 2000;
        // A fallback of 10 gives 11. When the fallback is already the maximum, one more would be
        // cut back to it by the control, so the minimum is used.
        return int(key.fallback) == int(key.max) ? int(key.min) : int(key.fallback) + 1;
    case TxProfileFile::Kind::Real:
        // The same idea with a step of 0.5: a fallback of 1.0 gives 1.5 if the range allows it,
        // and otherwise the minimum.
        return key.fallback + 0.5 <= key.max ? key.fallback + 0.5 : key.min;
    }
    return {};
}

// Writes to the same property that shown() reads for each kind of control, so a value taken with
// one can be given to the other. The pointer must not be null.
void setControl(QObject* c, const QVariant& v)
{
    if (auto* box = qobject_cast<QCheckBox*>(c))
        box->setChecked(v.toBool());
    else if (auto* combo = qobject_cast<QComboBox*>(c))
        combo->setCurrentIndex(v.toInt());
    else
        c->setProperty("value", v);
}

// The result of one export and one import, shared by the rows of exportImportEveryKey.
struct RoundTrip
{
    QMap<QString, QVariant> exported; // by control, as set before the export
    QMap<QString, QVariant> imported; // by control, after the import
    QVariantMap hubExported, hubImported;
    QStringList untouched;            // controls the file does not carry, equal after
};

// The static is filled by the lambda on the first call, and later rows get the stored result. The
// export and import therefore run once, not once per key.
const RoundTrip& roundTrip()
{
    static RoundTrip r = [] {
        RoundTrip t;
        const QString path = scratch(QStringLiteral("every.txp"));
        {
            // The exporting hub and panel live in this block and are gone before the importing
            // ones are built, so the file is the only way for the values to get across.
            Manager hub;
            Transmitter panel(&hub, 0);
            for (const TxProfileFile::Key& key : TxProfileFile::keys()) {
                if (!key.exported)
                    continue;
                QObject* c = panel.findChild<QObject*>(QLatin1String(key.control));
                setControl(c, changed(key));
            }
            // One-decimal attack times.
            child<QDoubleSpinBox>(panel, "sbAgcAttack")->setValue(2.5);
            child<QDoubleSpinBox>(panel, "sbLimiterAttack")->setValue(7.5);
            // Read back in a second pass, once all controls are set, so the record holds what the
            // panel finally shows even if a control adjusted its value.
            for (const TxProfileFile::Key& key : TxProfileFile::keys())
                if (key.exported)
                    t.exported.insert(key.control, shown(panel.findChild<QObject*>(QLatin1String(key.control))));
            exportTo(panel, path);
            t.hubExported = txHubValues(hub);
        }
        Manager hub;
        Transmitter panel(&hub, 0);
        child<QComboBox>(panel, "cbEqProfile")->setCurrentIndex(1);
        // The clipper type and the reverb decay are not in the file. They are moved from their
        // starting values so that an import which reset them would be noticed.
        child<QComboBox>(panel, "cbClipperType")->setCurrentIndex(1);
        child<QDoubleSpinBox>(panel, "dsbReverbDecay")->setValue(0.75);
        const auto before = snapshot(panel);
        importFrom(panel, path);
        const auto after = snapshot(panel);
        for (const TxProfileFile::Key& key : TxProfileFile::keys())
            if (key.exported)
                t.imported.insert(key.control, after.value(key.control));
        // The order of this list matters, since exportImportEveryKey compares the resulting names
        // as a list.
        for (const char* name : {"cbClipperType", "sbClipperKnee", "dsbReverbDecay", "dsbReverbMix",
                                    "cbProcProfile"})
            if (before.value(name) == after.value(name))
                t.untouched << name;
        t.hubImported = txHubValues(hub);
        return t;
    }();
    return r;
}

} // namespace

void TestTxProfilesPanel::exportImportEveryKey_data()
{
    QTest::addColumn<QString>("control");
    int exported = 0;
    for (const TxProfileFile::Key& key : TxProfileFile::keys())
        if (key.exported) {
            // Rows are named after the key in the file, while the value passed on is the control
            // it belongs to.
            QTest::newRow(key.name) << QString::fromLatin1(key.control);
            ++exported;
        }
    // Catches a key added to or dropped from the exported set, which the rows would not show
    // because they are made from the same table.
    QCOMPARE(exported, 90);
}

void TestTxProfilesPanel::exportImportEveryKey()
{
    QFETCH(QString, control);
    const RoundTrip& t = roundTrip();
    QVERIFY(t.exported.contains(control));
    QCOMPARE(t.imported.value(control), t.exported.value(control));
    // What the file does not carry stayed as it was in the importing panel.
    QCOMPARE(t.untouched, QStringList({"cbClipperType", "sbClipperKnee", "dsbReverbDecay", "dsbReverbMix",
                                       "cbProcProfile"}));
    // The controls could match while the hub does not, so the processing values behind several of
    // them are compared as well, including the whole lists of band frequencies and qualities.
    for (const char* key : {"m_txDcBlockTau", "m_txAgcAttack", "m_txLimiterAttack", "m_txFilterType2",
                               "m_txEqualizerBandFreq", "m_txEqualizerBandQuality", "m_txRotatorTaps"})
        QCOMPARE(t.hubImported.value(key), t.hubExported.value(key));
}

void TestTxProfilesPanel::exportReplacesFile()
{
    const QString path = scratch(QStringLiteral("over.txp"));
    // The old file has a key the export does not know, a value that must change and a second
    // group. Writing into it in place, as QSettings does, would keep the first and the last of
    // these.
    writeFile(path, "[Tarvos2TransmitterProcessingSettings]\nOldKey=1\nDcBlockTau=99\n[Other]\nx=1\n");
    Manager hub;
    Transmitter panel(&hub, 0);
    child<QSpinBox>(panel, "sbDcBlockTau")->setValue(12);
    exportTo(panel, path);
    QSettings s(path, QSettings::IniFormat);
    QCOMPARE(s.childGroups(), QStringList{"Tarvos2TransmitterProcessingSettings"});
    s.beginGroup(QStringLiteral("Tarvos2TransmitterProcessingSettings"));
    QCOMPARE(s.childKeys().size(), 90);
    QVERIFY(!s.contains(QStringLiteral("OldKey")));
    QCOMPARE(s.value(QStringLiteral("DcBlockTau")).toInt(), 12);
    // No file with the suffix ".new" may stay beside the target after a successful export.
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
    // A completed export remembers the folder of the chosen file.
    QCOMPARE(Access::folder(panel), home->path());
    QVERIFY(Access::message(panel).isEmpty());
}

void TestTxProfilesPanel::importCases_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("expected");
    // 500 is out of range and gives the default 10, not the nearest limit. The rows that share
    // this text look at other controls: keys missing from the file are set to their defaults too,
    // and do not keep the panel's values.
    const QByteArray tau500 = "DcBlockTau=500\n";
    QTest::newRow("tau 500") << tau500 << "sbDcBlockTau" << QVariant(10);
    QTest::newRow("tau 500: taps default") << tau500 << "sbRotatorTaps" << QVariant(18);
    QTest::newRow("tau 500: AGC on") << tau500 << "chbAgcEnable" << QVariant(true);
    QTest::newRow("tau 500: clipper on") << tau500 << "chbClipperEnable" << QVariant(true);
    QTest::newRow("tau 500: boost 0") << tau500 << "sbPreProcBoost" << QVariant(0);
    // An index outside the list, a negative one and a text that is no number all give the default
    // 3. The row with 5 shows that a valid index is taken as it is.
    QTest::newRow("filter 2 type 7") << QByteArray("Filter2Type=7\n") << "cbFilterType_2" << QVariant(3);
    QTest::newRow("filter 2 type -1") << QByteArray("Filter2Type=-1\n") << "cbFilterType_2" << QVariant(3);
    QTest::newRow("filter 2 type x") << QByteArray("Filter2Type=x\n") << "cbFilterType_2" << QVariant(3);
    QTest::newRow("filter 2 type 5") << QByteArray("Filter2Type=5\n") << "cbFilterType_2" << QVariant(5);
    QTest::newRow("band 3 absent") << QByteArray("EqualizerBand4Freq=3000\n") << "slParametricEqFreq_3"
                                   << QVariant(2491);
    QTest::newRow("band 2 quality 3001") << QByteArray("EqualizerBand2Quality=3001\n") << "slParametricEqQuality_2"
                                         << QVariant(200);
    // "yes" counts as true, while 0 and "FALSE" count as false whatever the case of the letters.
    QTest::newRow("compressor yes") << QByteArray("CompressorEnable=yes\n") << "chbCompressorEnable" << QVariant(true);
    QTest::newRow("compressor 0") << QByteArray("CompressorEnable=0\n") << "chbCompressorEnable" << QVariant(false);
    QTest::newRow("compressor FALSE") << QByteArray("CompressorEnable=FALSE\n") << "chbCompressorEnable"
                                      << QVariant(false);
    QTest::newRow("AGC attack 2.5") << QByteArray("AgcAttack=2.5\n") << "sbAgcAttack" << QVariant(2.5);
    // A real number follows the same rule as the whole ones: 250 is out of range and becomes the
    // default 1.0.
    QTest::newRow("AGC attack 250") << QByteArray("AgcAttack=250\n") << "sbAgcAttack" << QVariant(1.0);
    // The spelling of this key, and of the equalizer profile key below, is the one in the file
    // format. Changing it would make files that use it lose the value.
    QTest::newRow("threshold key as exported") << QByteArray("NoiseGateThreashold=-33\n") << "sbNoiseGateThreshold"
                                               << QVariant(-33);
    QTest::newRow("equalizer profile 2") << QByteArray("EqualizerProile=2\n") << "cbEqProfile" << QVariant(2);
    // The range of this key depends on the store: index 2 exists, while 99 is beyond the list and
    // selects entry 0.
    QTest::newRow("equalizer profile 99") << QByteArray("EqualizerProile=99\n") << "cbEqProfile" << QVariant(0);
}

void TestTxProfilesPanel::importCases()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, control);
    QFETCH(QVariant, expected);
    const QString path = scratch(QStringLiteral("case.txp"));
    writeFile(path, "[Tarvos2TransmitterProcessingSettings]\n" + lines);
    Manager hub;
    Transmitter panel(&hub, 0);
    // Away from the import defaults first.
    child<QSpinBox>(panel, "sbRotatorTaps")->setValue(3);
    child<QCheckBox>(panel, "chbAgcEnable")->setChecked(false);
    // Switched on so that the rows expecting false can pass only if the import changed it.
    child<QCheckBox>(panel, "chbCompressorEnable")->setChecked(true);
    child<QComboBox>(panel, "cbFilterType_2")->setCurrentIndex(0);
    child<QComboBox>(panel, "cbEqProfile")->setCurrentIndex(1);
    const QString name = child<QComboBox>(panel, "cbProcProfile")->currentText();
    importFrom(panel, path);
    // Both sides are QVariants, so the expected values in the table have the type shown() gives:
    // int for a spin box, bool for a check box, double for an attack time.
    QCOMPARE(shown(panel.findChild<QObject*>(control)), expected);
    QVERIFY(Access::message(panel).isEmpty());
    // The import changes the values but not the name of the selected processing profile.
    QCOMPARE(child<QComboBox>(panel, "cbProcProfile")->currentText(), name);
}

void TestTxProfilesPanel::importRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("why");
    QByteArray noise(4096, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (char& c : noise)
        c = char(random.bounded(256));
    writeFile(scratch(QStringLiteral("noise.txp")), noise);
    // Uses valid key names under another group, which must not be enough for the file to be
    // accepted.
    writeFile(scratch(QStringLiteral("foreign.txp")), "[SomethingElse]\nDcBlockTau=50\nAgcEnable=false\n");
    writeFile(scratch(QStringLiteral("flat.txp")), "DcBlockTau=50\nAgcEnable=false\n");
    QDir().mkpath(scratch(QStringLiteral("folder.txp")));
    QTest::newRow("random bytes") << scratch("noise.txp") << "no group";
    QTest::newRow("INI without the group") << scratch("foreign.txp") << "no group";
    QTest::newRow("keys outside any group") << scratch("flat.txp") << "no group";
    QTest::newRow("missing file") << scratch("missing.txp") << "cannot be read";
    QTest::newRow("a folder") << scratch("folder.txp") << "cannot be read";
    // Root can read a file whatever its permission bits say, so this row exists for other users
    // only.
    if (::geteuid() != 0) {
        writeFile(scratch(QStringLiteral("locked.txp")), "[Tarvos2TransmitterProcessingSettings]\nDcBlockTau=50\n");
        // The permissions are taken away after the text is written, because the file could not be
        // opened for writing afterwards.
        QFile::setPermissions(scratch(QStringLiteral("locked.txp")), QFileDevice::Permissions());
        QTest::newRow("unreadable file") << scratch("locked.txp") << "cannot be read";
    }
}

void TestTxProfilesPanel::importRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, why);
    Manager hub;
    Transmitter panel(&hub, 0);
    // 42 and the clipper switched off both differ from the import defaults (10 and on). A refused
    // file that was partly applied, or replaced by defaults, would change them.
    child<QSpinBox>(panel, "sbDcBlockTau")->setValue(42);
    child<QCheckBox>(panel, "chbClipperEnable")->setChecked(false);
    const auto before = snapshot(panel);
    const QVariantMap hubBefore = txHubValues(hub);
    importFrom(panel, path);
    QCOMPARE(snapshot(panel), before);
    QCOMPARE(txHubValues(hub), hubBefore);
    // The message has to name the file as well as the reason, and the failure output prints the
    // message that was found.
    QVERIFY2(Access::message(panel).contains(path), qPrintable(Access::message(panel)));
    QVERIFY2(Access::message(panel).contains(why), qPrintable(Access::message(panel)));
}

void TestTxProfilesPanel::exportToFolderFails()
{
    const QString folder = scratch(QStringLiteral("target.txp"));
    QDir().mkpath(folder);
    Manager hub;
    Transmitter panel(&hub, 0);
    exportTo(panel, folder);
    QVERIFY2(Access::message(panel).contains(folder), qPrintable(Access::message(panel)));
    // The folder stands where the file should go. It must neither be replaced nor receive a file
    // inside.
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    // The pattern also matches names that continue after "target.txp", so a temporary file left
    // beside the folder would appear in the list.
    QStringList leftovers = QDir(home->path()).entryList({"target.txp*"}, QDir::AllEntries | QDir::Hidden);
    QCOMPARE(leftovers, QStringList{"target.txp"});
}

void TestTxProfilesPanel::cancelledDialogsChangeNothing()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    const QString before = Access::folder(panel);
    const auto controls = snapshot(panel);
    // An empty path stands for a dialog closed without a choice. It must not count as a failure
    // either, so no message is expected.
    exportTo(panel, QString());
    importFrom(panel, QString());
    // The remembered folder changes with a chosen file, not with the mere opening of a dialog.
    QCOMPARE(Access::folder(panel), before);
    QCOMPARE(snapshot(panel), controls);
    QVERIFY(Access::message(panel).isEmpty());
}

// Supplies main() with the application object that widgets need and runs the slots. The moc output
// is included after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestTxProfilesPanel)
#include "tst_tx_profiles_panel.moc"
