/*
 * Operates the menus, the dock and the About dialog as a user would: it finds the child widgets by
 * object name, clicks or triggers them, and compares the texts, signals and logged calls that
 * result. Those object names are thus part of what the tests fix. Answers to questions come from
 * an environment variable that is set to "yes" before each test, and opened links end in a catcher
 * object. AtuControl and FreeTx are single shared instances whose state outlives a test, so the
 * tests using them set or restore it themselves.
 */
#include "About.h"
#include "AtuControl.h"
#include "AtuControlVX.h"
#include "CwWarning.h"
#include "WindowBlockPictures.h"
#include "FreeTx.h"
#include "ProfileManager.h"
#include "RecordingProfileClient.h"
#include "TarvDockWidget.h"
#include "VolumeMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QUrl>
#include <QWidgetAction>
#include <QtTest>

// Catches what the About dialog would open in a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In the order opened; init() empties the list before each test and each data row.
    QList<QUrl> urls;
public slots:
    // Called by name through the URL handler, so it has to stay a slot called "open" that takes a
    // QUrl.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// One letter per emission, from the first argument: true and then false gives "tf", no signal
// gives an empty text. Count, order and values are thus checked in a single comparison.
QString boolsText(const QSignalSpy& spy)
{
    QString text;
    for (const QList<QVariant>& args : spy)
        text += args.at(0).toBool() ? 't' : 'f';
    return text;
}

// The same for whole numbers, separated by commas: three signals may read "1,2,0".
QString intsText(const QSignalSpy& spy)
{
    QStringList text;
    for (const QList<QVariant>& args : spy)
        text << QString::number(args.at(0).toInt());
    return text.join(',');
}

// The texts of a menu's plain entries, without separators, widget rows and sub-menus.
QStringList entries(const QMenu* menu, QList<bool>* enabled = nullptr)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        // Widget rows are QWidgetActions without a text of their own, and sub-menus are looked up
        // by subMenu(), so both would only disturb the list.
        if (action->isSeparator() || action->menu() || qobject_cast<QWidgetAction*>(action))
            continue;
        // The enabled flag is appended in the same pass, so both lists share their indexes.
        texts << action->text();
        if (enabled)
            *enabled << action->isEnabled();
    }
    return texts;
}

// Matches the title of the menu, not the text of the action, and returns null when there is none.
QMenu* subMenu(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    }
    return nullptr;
}

// Skips sub-menus, so a profile whose name equals a sub-menu title would still be found as an
// entry. Returns null when nothing matches.
QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (!action->menu() && !action->isSeparator() && action->text() == text)
            return action;
    }
    return nullptr;
}

// ReturnByValue selects the overload of pixmap() that gives a copy and not a pointer. The fixed
// format makes the result comparable with reference pictures converted in the same way.
QImage picture(const QLabel* label)
{
    return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// initTestCase() runs once at the start, while init() and cleanup() run around every test and
// every data row.
class TestWindowMenus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void volumeMenuNew();
    void volumeMenuFlags_data();
    void volumeMenuFlags();
    void volumeMenuValues();

    void cwWarningBlinks();
    void cwWarningAnnounces();

    void atuMode_data();
    void atuMode();
    void atuMenu();
    void atuButton();

    void profileLists();
    void profileUpdateExisting();
    void profileDefaultLowerCase();
    void profileRemoveChecked();
    void profileRefusedNames_data();
    void profileRefusedNames();
    void profileSelect();

    void dockClosed();
    void aboutTexts();
    void aboutLinks();
    void aboutDownloadPage_data();
    void aboutDownloadPage();
    void freeTx();

private:
    // A member, so that it lives as long as the test object while the URL handlers point to it.
    UrlCatcher m_urls;
};

void TestWindowMenus::initTestCase()
{
    // Both schemes are needed: the site button opens an http address and the download button an
    // https one.
    QDesktopServices::setUrlHandler("http", &m_urls, "open");
    QDesktopServices::setUrlHandler("https", &m_urls, "open");
    // Questions and refusals are answered and printed, never shown.
    qputenv("TARVOS2_TEST_PRINT_MESSAGES", "1");
}

void TestWindowMenus::init()
{
    // Some tests switch this to "no", and the environment belongs to the whole process. Without
    // the reset the next test would have its questions declined.
    qputenv("TARVOS2_TEST_CONFIRM", "yes");
    m_urls.urls.clear();
}

void TestWindowMenus::cleanup()
{
    // Objects given to deleteLater() wait for an event loop. Delivering their deletion here keeps
    // widgets of one test from living on into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWindowMenus::volumeMenuNew()
{
    VolumeMenu menu;
    QPushButton* button = menu.widget();
    QCOMPARE(button->objectName(), QString("ButtonVolumeMenu"));
    // isHidden() tells whether the widget itself is hidden. isVisible() would be false in any
    // case, because nothing is shown in this test.
    QVERIFY(button->isHidden());
    QVERIFY(button->menu());
    // value(0) gives null for an empty menu, and the cast passes null on, so the check below fails
    // cleanly instead of reading past the list.
    auto* action = qobject_cast<QWidgetAction*>(button->menu()->actions().value(0));
    QVERIFY(action);
    QWidget* panel = action->defaultWidget();
    QCOMPARE(panel->objectName(), QString("WidgetVolumeMenu"));
    QVERIFY(panel->findChild<QSlider*>("SliderVolumeMenu"));
    QVERIFY(panel->findChild<QSlider*>("SliderMonitorMenu"));
    QStringList labels;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        labels << label->text();
    // Looked up among all labels of the panel, so their order and the captions beside them do not
    // matter.
    QVERIFY2(labels.contains("-10 dB"), qPrintable(labels.join('|')));
    QVERIFY2(labels.contains("100 %"), qPrintable(labels.join('|')));
    QCOMPARE(panel->findChildren<QCheckBox*>().size(), 5);
    for (const QCheckBox* box : panel->findChildren<QCheckBox*>())
        QVERIFY(!box->isChecked());
    // The numbers behind the "-10 dB" and "100 %" labels checked above.
    QCOMPARE(menu.volume(), -10);
    QCOMPARE(menu.monitor(), 100);
    QVERIFY(menu.volumeVisible());
    QVERIFY(!menu.monitorVisible());
    QVERIFY(!menu.receiveOnly());
}

// Steps: "v0"/"v1" volume visible, "m0"/"m1" monitor visible, "r0"/"r1" receive only.
void TestWindowMenus::volumeMenuFlags_data()
{
    // "button" is whether the menu button is expected to be shown; the last two columns hold the
    // emitted values as boolsText() writes them.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("button");
    QTest::addColumn<QString>("volumeSignals");
    QTest::addColumn<QString>("monitorSignals");

    // The monitor is hidden from the start, so this step changes nothing and the button stays
    // hidden. "monitor shown then hidden" ends with the same flags but through real changes, and
    // there the button shows.
    QTest::newRow("monitor hidden again") << QStringList{"m0"} << false << "" << "";
    QTest::newRow("volume hidden") << QStringList{"v0"} << true << "f" << "";
    QTest::newRow("volume hidden twice") << QStringList{"v0", "v0"} << true << "f" << "";
    QTest::newRow("both shown") << QStringList{"m1"} << false << "" << "t";
    QTest::newRow("monitor shown then hidden") << QStringList{"m1", "m0"} << true << "" << "tf";
    // Receive only hides the button even though the volume is hidden. It also announces the
    // monitor as hidden, although that was already so.
    QTest::newRow("receive only") << QStringList{"v0", "r1"} << false << "f" << "f";
    // In receive only, asking for the monitor is answered with another false: one "f" from r1 and
    // one from m1.
    QTest::newRow("receive only, monitor shown") << QStringList{"r1", "m1"} << false << "" << "ff";
    // After receive only ends, the volume is still hidden, so the button returns. Both r1 and r0
    // announce the monitor, which gives "ff".
    QTest::newRow("receive only lifted") << QStringList{"v0", "r1", "r0"} << true << "f" << "ff";
}

void TestWindowMenus::volumeMenuFlags()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, button);
    QFETCH(QString, volumeSignals);
    QFETCH(QString, monitorSignals);

    VolumeMenu menu;
    QSignalSpy volume(&menu, &VolumeMenu::volumeVisibleChanged);
    QSignalSpy monitor(&menu, &VolumeMenu::monitorVisibleChanged);
    for (const QString& step : steps) {
        // The first character picks the flag and the second its value. A letter other than v and m
        // counts as receive only.
        const bool on = step.at(1) == '1';
        if (step.at(0) == 'v')
            menu.setVolumeVisible(on);
        else if (step.at(0) == 'm')
            menu.setMonitorVisible(on);
        else
            menu.setReceiveOnly(on);
    }
    QCOMPARE(!menu.widget()->isHidden(), button);
    QCOMPARE(boolsText(volume), volumeSignals);
    QCOMPARE(boolsText(monitor), monitorSignals);
}

void TestWindowMenus::volumeMenuValues()
{
    VolumeMenu menu;
    QSignalSpy volume(&menu, &VolumeMenu::volumeChanged);
    QSignalSpy mute(&menu, &VolumeMenu::muteChanged);
    QSignalSpy drive(&menu, &VolumeMenu::disableSaveDriveChanged);
    // Below the range: -70 is limited to -60, and the signal carries the limited value. Setting
    // -60 afterwards matches the stored value and is silent.
    menu.setVolume(-70);
    QCOMPARE(menu.volume(), -60);
    QCOMPARE(intsText(volume), QString("-60"));
    menu.setVolume(-60);
    QCOMPARE(volume.count(), 1);
    // Two identical calls, one signal.
    menu.setMute(true);
    menu.setMute(true);
    QCOMPARE(boolsText(mute), QString("t"));
    QVERIFY(menu.mute());
    menu.setDisableSaveDrive(true);
    QCOMPARE(boolsText(drive), QString("t"));
    menu.setMonitor(40);
    QCOMPARE(menu.monitor(), 40);
    auto* panel = qobject_cast<QWidgetAction*>(menu.widget()->menu()->actions().value(0))->defaultWidget();
    QStringList labels;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        labels << label->text();
    // The panel has to follow values set from code as well as those set with the sliders.
    QVERIFY2(labels.contains("-60 dB") && labels.contains("40 %"), qPrintable(labels.join('|')));
}

void TestWindowMenus::cwWarningBlinks()
{
    // Comes before the resource paths are read. The null checks below stop the test if the
    // pictures did not load, since two null images would compare equal.
    initWindowBlockPictures();
    const QImage first = QPixmap("://resource/warning.png").toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage second = QPixmap("://resource/warning_2.png").toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!first.isNull());
    QVERIFY(!second.isNull());
    // With equal pictures the alternation checked below would prove nothing.
    QVERIFY(first != second);

    // Tick by tick: the second picture first, the first one after the twelfth.
    CwWarning warning;
    auto* label = qobject_cast<QLabel*>(warning.widget());
    QCOMPARE(label->objectName(), QString("LabelCwWarning"));
    QVERIFY(label->isHidden());
    warning.setEnable(true);
    QVERIFY(!label->isHidden());
    QVERIFY(warning.blinking());
    QCOMPARE(picture(label), first);
    // onTimer() is called directly. No event loop runs inside this loop, so the warning's own
    // timer cannot add ticks. Odd ticks show the second picture and even ones the first, so the
    // twelfth ends on the first.
    for (int tick = 1; tick <= 12; ++tick) {
        warning.onTimer();
        QCOMPARE(warning.blinkCount(), tick);
        QCOMPARE(picture(label), tick % 2 ? second : first);
    }
    warning.onTimer(); // the thirteenth tick stops the blinking
    QVERIFY(!warning.blinking());
    // The last tick only stops the blinking and is not counted, so 13 ticks leave the counter at
    // 12.
    QCOMPARE(warning.blinkCount(), 12);
    QCOMPARE(picture(label), first);

    // Off and on again: blinks afresh; left to its own timer it settles on
    // the first picture.
    warning.setEnable(false);
    QVERIFY(label->isHidden());
    // Switching off clears the counter; otherwise the next blinking would start at 12 and end at
    // once.
    QCOMPARE(warning.blinkCount(), 0);
    QElapsedTimer clock;
    clock.start();
    warning.setEnable(true);
    // This wait runs the event loop, so the real timer fires. The measured time is printed but not
    // checked, since a loaded machine may take longer; the limit only catches a blinking that
    // never ends.
    QTRY_VERIFY_WITH_TIMEOUT(!warning.blinking(), 30000);
    qInfo("blinking lasted %lld ms (13 ticks of 150 ms: 1950 ms)", clock.elapsed());
    QCOMPARE(warning.blinkCount(), 12);
    QCOMPARE(picture(label), first);
    QVERIFY(!label->isHidden());
}

// The dialog texts are held back until start() has been called, so setting the initial state
// raises no dialog.
void TestWindowMenus::cwWarningAnnounces()
{
    CwWarning warning;
    QSignalSpy dialog(&warning, &CwWarning::showDialog);
    QVERIFY(warning.widget()->toolTip().contains("Be careful using an external PA!"));
    warning.setEnable(true);
    warning.setEnable(false);
    QCOMPARE(dialog.count(), 0); // nothing before start()

    warning.start();
    warning.setVisibleToolTip(false);
    warning.setEnable(true);
    warning.setEnable(true);
    warning.setEnable(false);
    // Three calls but two changes: the repeated true is silent. The dialogs also come with the
    // tool tip switched off.
    QCOMPARE(dialog.count(), 2);
    // The sense is reversed: the warning switched on reports the delay as disabled, and switched
    // off as enabled.
    QCOMPARE(dialog.at(0).at(0).toString(), QString("PTT switching delay: disabled"));
    QCOMPARE(dialog.at(1).at(0).toString(), QString("PTT switching delay: enabled"));
}

// Steps: "set N", "click"; the control starts in bypass each row.
void TestWindowMenus::atuMode_data()
{
    // "emitted" lists the announced modes in order. Setting mode 0 before the spy is attached does
    // not appear in it.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("emitted");

    // Modes run from 0 to 2, and a higher request is limited to 2 before it is stored and
    // announced.
    QTest::newRow("5 limits to 2") << QStringList{"set 5"} << 2 << "ATU: RX" << "2";
    // The requested 5 differs from the stored 2 each time, so both calls announce. A request for 2
    // matches the stored value, which makes the next row silent.
    QTest::newRow("5 twice announces twice") << QStringList{"set 5", "set 5"} << 2 << "ATU: RX" << "2,2";
    QTest::newRow("2 after 5 is silent") << QStringList{"set 5", "set 2"} << 2 << "ATU: RX" << "2";
    // Starts from mode 1 so that the fall to bypass is a visible change: 1, then 0.
    QTest::newRow("-1 gives bypass") << QStringList{"set 1", "set -1"} << 0 << "ATU: BPS" << "1,0";
    // The button steps 0, 1, 2 and back to 0.
    QTest::newRow("three clicks round") << QStringList{"click", "click", "click"} << 0 << "ATU: BPS" << "1,2,0";
    QTest::newRow("one click") << QStringList{"click"} << 1 << "ATU: TX" << "1";
}

void TestWindowMenus::atuMode()
{
    QFETCH(QStringList, steps);
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QString, emitted);

    AtuControl* atu = AtuControl::instance();
    QCOMPARE(AtuControl::instance(), atu);
    // The instance is shared and keeps the mode of the previous row or test. It is reset before
    // the spy exists, so the reset is not counted.
    atu->setMode(0);
    auto* button = atu->widget()->findChild<QPushButton*>("AtuBtSwitch");
    QVERIFY(button);
    QVERIFY(atu->widget()->findChild<QPushButton*>("AtuBtMenu"));
    QSignalSpy changed(atu, &AtuControl::modeChanged);
    for (const QString& step : steps) {
        // Other steps are read as "set N", with the number after the space: "set -1" gives -1.
        if (step == "click")
            button->click();
        else
            atu->setMode(step.section(' ', 1).toInt());
    }
    QCOMPARE(atu->mode(), mode);
    QCOMPARE(button->text(), text);
    QCOMPARE(intsText(changed), emitted);
}

void TestWindowMenus::atuMenu()
{
    AtuControl* atu = AtuControl::instance();
    atu->setMode(0);
    QMenu* menu = atu->widget()->findChild<QPushButton*>("AtuBtMenu")->menu();
    QCOMPARE(entries(menu), (QStringList{"ATU: Bypass", "ATU: TX", "ATU: RX", "RX after tuned"}));
    QSignalSpy changed(atu, &AtuControl::modeChanged);
    QSignalSpy rx(atu, &AtuControl::rxAfterTunedChanged);
    // Choosing an entry sets the mode directly, from 0 to 2 in one signal, without passing through
    // 1.
    entry(menu, "ATU: RX")->trigger();
    QCOMPARE(atu->mode(), 2);
    QCOMPARE(intsText(changed), QString("2"));
    atu->setRxAfterTuned(true);
    QVERIFY(atu->rxAfterTuned());
    QCOMPARE(boolsText(rx), QString("t"));
    // Restored for later tests, because the instance outlives this one.
    atu->setRxAfterTuned(false);
    // Clicking on from RX returns to bypass and checks its menu entry.
    atu->widget()->findChild<QPushButton*>("AtuBtSwitch")->click();
    QVERIFY(entry(menu, "ATU: Bypass")->isChecked());
}

// The control is enabled only when it is both checked and active, and the signal reports that
// combination rather than either part.
void TestWindowMenus::atuButton()
{
    AtuControlVX button("ATU");
    QVERIFY(button.isCheckable());
    QVERIFY(button.isHidden());
    QSignalSpy enable(&button, &AtuControlVX::atuEnableChanged);
    button.setState(true); // no tuner yet: checked, not enabled
    QVERIFY(button.isChecked());
    QCOMPARE(enable.count(), 0);
    button.setActive(true);
    QVERIFY(!button.isHidden());
    QCOMPARE(boolsText(enable), QString("t"));
    QVERIFY(button.atuEnable());
    // The click changes the checked state while the tuner is active, so the combination falls to
    // false.
    button.click(); // the user unchecks it
    QVERIFY(!button.state());
    QCOMPARE(boolsText(enable), QString("tf"));
    button.setState(true);
    button.setActive(false);
    QVERIFY(button.isHidden());
    // setState(true) adds the second "t" and setActive(false) the second "f". The checked state
    // survives the loss of the tuner, as the last line shows.
    QCOMPARE(boolsText(enable), QString("tftf"));
    QVERIFY(button.state());
}

void TestWindowMenus::profileLists()
{
    RecordingProfileClient client({"A", "B"});
    ProfileManager profiles(&client, nullptr);
    QMenu* menu = profiles.menu();
    QCOMPARE(menu->objectName(), QString("MenuProfile"));
    // The store gives A and B, and the menu lists them in reverse with "Default" last, the same in
    // all three lists.
    QCOMPARE(entries(menu), (QStringList{"B", "A", "Default"}));
    QCOMPARE(entries(subMenu(menu, "Update")), (QStringList{"B", "A", "Default"}));
    QList<bool> enabled;
    QCOMPARE(entries(subMenu(menu, "Remove"), &enabled), (QStringList{"B", "A", "Default"}));
    // "Default" appears in the Remove menu but is disabled there.
    QCOMPARE(enabled, (QList<bool>{true, true, false}));
    // Building the menus must not select, add or change anything in the store.
    QVERIFY(client.calls.isEmpty());
    QVERIFY(profiles.current().isEmpty());
}

void TestWindowMenus::profileUpdateExisting()
{
    RecordingProfileClient client({"A"});
    ProfileManager profiles(&client, nullptr);
    auto* field = profiles.menu()->findChild<QLineEdit*>("LineEditProfile");
    auto* add = profiles.menu()->findChild<QPushButton*>("ButtonProfileAdd");
    QVERIFY(field);
    QVERIFY(add);

    field->setText("A");
    add->click();
    // The name exists already, so the add button turns into an update, confirmed by the "yes" from
    // init(). The text stays in the field here, while adding a new name clears it.
    QCOMPARE(client.calls, QStringList{"update A"});
    QCOMPARE(field->text(), QString("A"));

    qputenv("TARVOS2_TEST_CONFIRM", "no");
    // "Default" is not in the store but counts as existing, so it raises the same question. The
    // answer is now "no", and neither the log nor the two entries change.
    field->setText("Default");
    add->click();
    QCOMPARE(client.calls, QStringList{"update A"}); // declined
    QCOMPARE(entries(profiles.menu()).size(), 2);
}

// "default" and "Default" are different names while the program runs, but a stored "default" is
// left out when the lists are built.
void TestWindowMenus::profileDefaultLowerCase()
{
    RecordingProfileClient client;
    {
        // The inner block destroys the first manager before the second is created on the same
        // store, which stands for a restart.
        ProfileManager profiles(&client, nullptr);
        QSignalSpy changed(&profiles, &ProfileManager::profileChanged);
        auto* field = profiles.menu()->findChild<QLineEdit*>("LineEditProfile");
        field->setText("default");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(client.calls, QStringList{"add default"}); // added, not recalled
        QCOMPARE(entries(profiles.menu()), (QStringList{"default", "Default"}));
        QCOMPARE(profiles.current(), QString("default"));
        QVERIFY(field->text().isEmpty());
        // Return in the empty field does nothing.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(client.calls.size(), 1);
    }
    // After a restart the stored "default" is not listed again.
    client.stored = QStringList{"default"};
    // The recording store does not keep what is added, so its list was filled by hand above to
    // give this manager something to leave out.
    ProfileManager restarted(&client, nullptr);
    QCOMPARE(entries(restarted.menu()), QStringList{"Default"});
}

void TestWindowMenus::profileRemoveChecked()
{
    RecordingProfileClient client({"A"});
    ProfileManager profiles(&client, nullptr);
    QSignalSpy removed(&profiles, &ProfileManager::profileRemoved);
    auto* field = profiles.menu()->findChild<QLineEdit*>("LineEditProfile");
    field->setText("X");
    profiles.menu()->findChild<QPushButton*>("ButtonProfileAdd")->click();
    // Adding a profile also makes it the current one, so the removal below concerns a checked
    // entry.
    QCOMPARE(profiles.current(), QString("X"));

    qputenv("TARVOS2_TEST_CONFIRM", "no");
    entry(subMenu(profiles.menu(), "Remove"), "X")->trigger();
    QCOMPARE(profiles.current(), QString("X")); // declined: kept
    qputenv("TARVOS2_TEST_CONFIRM", "yes");
    entry(subMenu(profiles.menu(), "Remove"), "X")->trigger();
    // The declined attempt left no trace: the log holds the add and the one confirmed removal.
    QCOMPARE(client.calls, (QStringList{"add X", "remove X"}));
    // Removing the current profile leaves none chosen; neither "A" nor "Default" takes its place.
    QVERIFY(profiles.current().isEmpty());
    QCOMPARE(entries(profiles.menu()), (QStringList{"A", "Default"}));
    QCOMPARE(entries(subMenu(profiles.menu(), "Update")), (QStringList{"A", "Default"}));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QString("X"));

    // "Default" cannot be removed, not even remotely.
    profiles.onProfileRemove("Default");
    // Still the add and the removal of X: the request for "Default" did not reach the store,
    // although the answer is "yes" at this point.
    QCOMPARE(client.calls.size(), 2);
    QCOMPARE(entries(profiles.menu()), (QStringList{"A", "Default"}));
}

void TestWindowMenus::profileRefusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent path") << "../x";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("hidden file") << ".x";
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("control character") << QString("a\nb");
}

// Each name is tried through the validity check, the add button and the three slots for add,
// change and update. The rule therefore has to hold on every one of these ways in, not only for
// typed text.
void TestWindowMenus::profileRefusedNames()
{
    QFETCH(QString, name);
    RecordingProfileClient client({"A"});
    ProfileManager profiles(&client, nullptr);
    QVERIFY(!ProfileManager::isValidName(name));
    auto* field = profiles.menu()->findChild<QLineEdit*>("LineEditProfile");
    field->setText(name);
    profiles.menu()->findChild<QPushButton*>("ButtonProfileAdd")->click();
    profiles.onProfileAdd(name);
    profiles.onProfileChanged(name);
    profiles.onProfileUpdate(name);
    QVERIFY2(client.calls.isEmpty(), qPrintable(client.calls.join('|')));
    QCOMPARE(entries(profiles.menu()), (QStringList{"A", "Default"}));

    // A name from the store is never one of these either.
    RecordingProfileClient stored({name});
    ProfileManager fromStore(&stored, nullptr);
    // The name is the only one in the store, so "Default" alone means it was dropped while the
    // list was read.
    QCOMPARE(entries(fromStore.menu()), QStringList{"Default"});
}

void TestWindowMenus::profileSelect()
{
    RecordingProfileClient client({"A", "B"});
    ProfileManager profiles(&client, nullptr);
    QSignalSpy changed(&profiles, &ProfileManager::profileChanged);
    // Triggering an entry recalls the profile: one call to the store, one signal, and the entry
    // becomes current.
    entry(profiles.menu(), "A")->trigger();
    QCOMPARE(client.calls, QStringList{"select A"});
    QCOMPARE(profiles.current(), QString("A"));
    QCOMPARE(changed.count(), 1);
    // An unknown name is ignored and the current choice stays.
    profiles.setCurrent("nobody");
    QCOMPARE(profiles.current(), QString("A"));
    profiles.setCurrent("B"); // checked without a recall
    QCOMPARE(profiles.current(), QString("B"));
    QCOMPARE(client.calls.size(), 1);
    entry(subMenu(profiles.menu(), "Update"), "B")->trigger();
    QCOMPARE(client.calls, (QStringList{"select A", "update B"}));
    // B is the current profile at this point, so its removal also clears the choice.
    profiles.removeAt("B");
    QCOMPARE(entries(profiles.menu()), (QStringList{"A", "Default"}));
    QVERIFY(profiles.current().isEmpty());
}

// closed has to mean that the user closed the dock. Hiding it from code must stay silent, or a
// program that hides docks itself would take this for a user's wish.
void TestWindowMenus::dockClosed()
{
    QMainWindow window;
    auto* dock = new TarvDockWidget("Scope", &window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy closed(dock, &TarvDockWidget::closed);

    dock->hide();
    dock->setVisible(false);
    QCOMPARE(closed.count(), 0);
    // Shown again so that the click below acts on a visible dock.
    dock->show();

    // The name Qt gives to the close button in its own dock title bar.
    auto* closeButton = dock->findChild<QAbstractButton*>("qt_dockwidget_closebutton");
    QVERIFY(closeButton);
    closeButton->click();
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(dock->isHidden());
    // Counted again after the wait has processed events, so a late second signal would be noticed.
    QCOMPARE(closed.count(), 1);
}

void TestWindowMenus::aboutTexts()
{
    About about(nullptr);
    QCOMPARE(about.windowTitle(), QString("About Tarvos2"));
    auto* version = about.findChild<QLabel*>("labelVersion");
    const QString versionText = version->text();
    // "Version: " has nine characters, so a longer text means that a version follows.
    QVERIFY2(versionText.startsWith("Version: ") && versionText.size() > 9, qPrintable(versionText));
    auto* site = about.findChild<QPushButton*>("pushButton");
    auto* download = about.findChild<QPushButton*>("pushButton_2");
    QCOMPARE(site->text(), QString(TARVOS_MAKER_SITE));
    QCOMPARE(download->text(), QString("Download the latest Tarvos2 version from our web-site"));
    about.retranslate();
    // Retranslating puts two spaces after the colon: "Version: 1.0" would become "Version:  1.0".
    // The first eight characters and everything from the tenth on are unchanged.
    QCOMPARE(version->text(), versionText.mid(0, 8) + "  " + versionText.mid(9));
    QCOMPARE(site->text(), QString(TARVOS_MAKER_SITE));
    QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);
}

void TestWindowMenus::aboutLinks()
{
    About about(nullptr);
    about.findChild<QPushButton*>("pushButton")->click();
    about.findChild<QPushButton*>("pushButton_2")->click();
    QCOMPARE(m_urls.urls.size(), 2);
    QCOMPARE(m_urls.urls.at(0), QUrl(QString("http://%1/").arg(TARVOS_MAKER_SITE)));
    // The page depends on the locale of the machine, so the expected address is computed with the
    // same function. Which page belongs to which locale is tested below.
    QCOMPARE(m_urls.urls.at(1), About::downloadUrl(QLocale::system().language(), QLocale::system().country()));
    QCOMPARE(m_urls.urls.at(1).scheme(), QString("https"));
}

void TestWindowMenus::aboutDownloadPage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("country");
    QTest::addColumn<QString>("path");

    // Either the Russian language or Russia as the country leads to "/ru/"; other combinations
    // lead to "/en/".
    QTest::newRow("Russian elsewhere") << int(QLocale::Russian) << int(QLocale::Germany) << "/ru/";
    QTest::newRow("English in Russia") << int(QLocale::English) << int(QLocale::RussianFederation) << "/ru/";
    QTest::newRow("Russian in Russia") << int(QLocale::Russian) << int(QLocale::RussianFederation) << "/ru/";
    QTest::newRow("English") << int(QLocale::English) << int(QLocale::UnitedStates) << "/en/";
    QTest::newRow("Ukrainian") << int(QLocale::Ukrainian) << int(QLocale::Ukraine) << "/en/";
}

void TestWindowMenus::aboutDownloadPage()
{
    QFETCH(int, language);
    QFETCH(int, country);
    QFETCH(QString, path);
    // The table carries plain ints, cast back to the locale enums here.
    const QUrl url = About::downloadUrl(QLocale::Language(language), QLocale::Country(country));
    QCOMPARE(url, QUrl(QString("https://%1%2").arg(TARVOS_MAKER_SITE, path)));
}

void TestWindowMenus::freeTx()
{
    FreeTx* flag = FreeTx::getInstance();
    QCOMPARE(FreeTx::getInstance(), flag);
    QCOMPARE(flag->isTx(), false);
    flag->setTx(true);
    QCOMPARE(FreeTx::getInstance()->isTx(), true);
    // Put back because the flag is shared by the whole process.
    flag->setTx(false);
}

// Creates a full QApplication, which the widgets in these tests need.
QTEST_MAIN(TestWindowMenus)
#include "tst_window_menus.moc"
