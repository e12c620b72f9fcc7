// The TZ5 main window and its central widget among the real state hub, the
// command buses, the options dialog and the key and knob hubs.
#include "CentralWidgetTZ5.h"
#include "KeyControl.h"
#include "KnobControl.h"
#include "MemoryPanel.h"
#include "MicSync.h"
#include "NumPadTZ5.h"
#include "OptControl.h"
#include "Panorama.h"
#include "Scale.h"
#include "SettingsControlTZ5.h"
#include "SmeterTZ5.h"
#include "TZ5UtilityClient.h"
#include "WindowHostTZ5.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Returns the first column in row order, the active mark included, so an active Bravo reads "*
// Bravo" here while selectedProfile() gives the bare name. A cell without an item would be a null
// dereference, so this relies on the rows being filled by addProfile().
QStringList profileRows(CentralWidgetTZ5* c)
{
    QStringList rows;
    for (int r = 0; r < c->tbProfiles->rowCount(); ++r)
        rows << c->tbProfiles->item(r, 0)->text();
    return rows;
}

} // namespace

// Qt Test calls the private slots one by one; a slot ending in _data supplies the rows of the slot
// it is named after. init() and cleanup() run around each row, so that is where the window's
// lifetime is decided: a new one per row, or one kept for the rows of a function named in
// sharesWindow().
class TestTZ5Window : public QObject
{
    Q_OBJECT

private:
    // Owns the hub, buses and window of the current row. It is null between functions that do not
    // share a window, so the helpers below may be used only between init() and cleanup().
    std::unique_ptr<WindowHostTZ5> host;
    // Asks the window anew on each call, so it gives the right widget after destroy() and build()
    // have made a second window. Between those two calls there is no window and it must not be
    // used.
    CentralWidgetTZ5* c() const { return host->w().centralWidgetTZ5(); }
    // Keys are counted from 0 here and from 1 in the widget names: key(3) finds pbF4, whose stored
    // setting is Function3.
    QPushButton* key(int k) const { return host->find<QPushButton>(qPrintable(QStringLiteral("pbF%1").arg(k + 1))); }
    // No test writes fresh.ini, so the window finds no stored value in it and falls back to its
    // defaults. Tests that depend on the default key functions call this first, because before any
    // settings are read the keys show OFF.
    void freshSettings()
    {
        QSettings settings(dir.filePath(QStringLiteral("fresh.ini")), QSettings::IniFormat);
        host->w().readSettings(&settings);
    }
    // Takes a plain int so that ids without an enumerator can be tried. An id from FunctionCount
    // (23) up means the second function of id minus 23: 24 is the second function of 1, 45 the
    // last of them, and 46 none.
    void exec(int id, bool state) { host->w().executeFunction(MainWindowTZ5::FunctionID(id), state); }
    // One directory for the whole run, removed with the test object. File names are reused from
    // row to row, so tests that write a file remove the old one first.
    QTemporaryDir dir;

    // The rows of these functions share one window (a window takes a good
    // part of a second to build under the sanitizers): each row sets up
    // what it looks at.
    static bool sharesWindow(const QByteArray& function)
    {
        // The names must match the slots exactly, since they are compared with
        // QTest::currentTestFunction(). A function belongs here only if each row sets all the
        // state it reads, because buttons, antennas and table rows of the row before are still
        // there.
        static const QList<QByteArray> sharing = {"antennaKeysOnPress", "txAntennaKey", "shortProfileNames",
                                                  "knobStepsOnShownPage", "startStop", "notchAndApf",
                                                  "filterLabel", "agcKey", "stepKey", "switchesBothWays",
                                                  "mirrorPairs"};
        return sharing.contains(function);
    }
    // Name of the function whose row has just ended, set by cleanup() and compared by init(). It
    // is what keeps a shared window from passing on to a different function.
    QByteArray lastFunction;
    // A window shared between rows is already on screen from the second row on, hence the early
    // return. The long timeout leaves room for slow builds. A failed QVERIFY here leaves just this
    // helper; the calling test goes on, though it is marked as failed.
    void showWindow()
    {
        if (host->w().isVisible())
            return;
        host->w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&host->w(), 120000));
    }
    // QAbstractButton::click() does nothing on a disabled button. Checking first makes the test
    // fail at the cause and not later at an antenna that did not change.
    void click(QAbstractButton* button)
    {
        QVERIFY(button->isEnabled());
        button->click();
    }

private slots:
    void init()
    {
        const QByteArray function(QTest::currentTestFunction());
        // Keeps the window only when one exists, the last row belonged to the same function and
        // that function shares. The second row of agcKey() meets all three; its first row fails
        // the name comparison and gets a new host.
        if (!(host && function == lastFunction && sharesWindow(function))) {
            // The old host has to be gone before the new one is made. Assigning make_unique()
            // alone would build the second window while the first still lives, and both would be
            // listening to the same key and knob hubs, which are single instances.
            host.reset();
            host = std::make_unique<WindowHostTZ5>();
        }
        // The knob hub outlives the windows, so a flag set by a test that opened a settings page
        // would otherwise reach the next one.
        KnobControl::instance()->setShowSettings(false);
    }
    void cleanup()
    {
        lastFunction = QTest::currentTestFunction();
        // A function that does not share loses its window right after each row, so its teardown
        // runs inside the row that used it. A shared window stays until init() meets another
        // function.
        if (!sharesWindow(lastFunction))
            host.reset();
    }
    // Covers a run whose last function shares its window, for example when a single function is
    // chosen on the command line: no further init() comes to replace that host.
    void cleanupTestCase() { host.reset(); }

    // -- construction ---------------------------------------------------

    void layoutOrder()
    {
        auto* layout = host->find<QVBoxLayout>("verticalLayout");
        QVERIFY(layout);
        QCOMPARE(layout->count(), 4);
        QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("widget_3"));
        QCOMPARE(layout->itemAt(1)->widget()->objectName(), QStringLiteral("widget"));
        // QCOMPARE wants both sides to be of the same type, hence the cast to QWidget*.
        QCOMPARE(layout->itemAt(2)->widget(), static_cast<QWidget*>(c()));
        // The fourth entry is a nested layout and not a widget, so itemAt(3)->widget() would be
        // null.
        QCOMPARE(layout->itemAt(3)->layout()->objectName(), QStringLiteral("gridLayout"));
        // The window is not on screen in this test, so isVisible() would be false for all its
        // children. isHidden() tells whether a widget itself was hidden, which is why most tests
        // here ask that and need no shown window.
        QVERIFY(host->find<QPushButton>("pbTest")->isHidden());
        QVERIFY(c()->swFunctions->isHidden());
        for (QWidget* w : {static_cast<QWidget*>(c()->lbAtuMessage), static_cast<QWidget*>(c()->pbRXAfterTune),
                           static_cast<QWidget*>(c()->pbTunerBypass), static_cast<QWidget*>(c()->pbAudioOff),
                           static_cast<QWidget*>(c()->pbTunerTune), static_cast<QWidget*>(c()->pbRxWfmStereo)})
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        QCOMPARE(c()->lbStep->text(), QStringLiteral("STEP: AUTO"));
    }

    void bandScopeDock()
    {
        QDockWidget* dock = host->w().bandScopeDock();
        QCOMPARE(dock->objectName(), QStringLiteral("DockBandScopeTz5"));
        QCOMPARE(dock->windowTitle(), QStringLiteral("Bandscope"));
        QVERIFY(dock->isHidden());
        QCOMPARE(dock->height(), 300);
        QCOMPARE(dock->minimumHeight(), 160);
        QCOMPARE(dock->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
        // The docks belong to the central widget, which has a dock area of its own; the outer
        // window is not asked for it.
        QCOMPARE(c()->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
        QCOMPARE(c()->contextMenuPolicy(), Qt::NoContextMenu);
        // Closing the dock asks for the band scope to go off, and it closes.
        QSignalSpy sw(host->hub(), SIGNAL(bandScopeSw()));
        // The dock starts hidden, so it is opened first to give close() something to close.
        // close() returns true when the close event was accepted, and the spy shows that the
        // request went to the hub exactly once.
        host->w().showBandScope(true);
        QVERIFY(dock->close());
        QCOMPARE(sw.count(), 1);
        QVERIFY(dock->isHidden());
    }

    // The two rows hold opposite values for the two flags, so a window that swapped them, or took
    // a fixed start value for either, fails in at least one row.
    void cachedFlags_data()
    {
        QTest::addColumn<bool>("agc");
        QTest::addColumn<bool>("comp");
        QTest::newRow("agc on, comp off") << true << false;
        QTest::newRow("agc off, comp on") << false << true;
    }
    void cachedFlags()
    {
        QFETCH(bool, agc);
        QFETCH(bool, comp);
        // The flags are changed while no window exists to hear the signals. The next window can
        // then learn them only by reading the hub when it is built.
        host->destroy();
        host->hub()->setTxAgcEnable(agc);
        host->hub()->setTxCompressorEnable(comp);
        // Attached after the flags are set and before the window is built, so a count of 0 further
        // down proves that filling in the buttons does not write back to the hub.
        QSignalSpy agcSpy(host->hub(), SIGNAL(txAgcEnableChanged(bool)));
        QSignalSpy compSpy(host->hub(), SIGNAL(txCompressorEnableChanged(bool)));
        host->build();
        QCOMPARE(c()->pbMicAgc->isChecked(), agc);
        QCOMPARE(c()->pbComp->isChecked(), comp);
        QCOMPARE(agcSpy.count(), 0);
        QCOMPARE(compSpy.count(), 0);

        // A user's toggle gives one signal with the new value. Repeating that value by hand brings
        // the count to 2, the repeat being the second; a window that answered the echo would make
        // it 3.
        c()->pbMicAgc->toggle();
        QCOMPARE(agcSpy.count(), 1);
        QCOMPARE(agcSpy.at(0).at(0).toBool(), !agc);
        emit host->hub()->txAgcEnableChanged(!agc);
        QCOMPARE(agcSpy.count(), 2); // the repeat itself, nothing further
        QCOMPARE(c()->pbMicAgc->isChecked(), !agc);

        c()->pbComp->toggle();
        QCOMPARE(compSpy.count(), 1);
        QCOMPARE(host->hub()->m_txCompressorEnable, !comp);

        // The ratio arrives from the hub as a plain number and is shown unscaled in the spin box;
        // the slider beside it works in tenths, see compressorPair().
        emit host->hub()->txCompressorRatioChanged(4.5);
        QCOMPARE(c()->sbCompress->value(), 4.5);
    }

    void transmitDisablesTune()
    {
        // Transmit and tune lock each other out: checking one disables the other, and going back
        // to receive frees it. Both directions are tested because each has its own button to
        // disable.
        c()->pbTXMode->setChecked(true);
        QVERIFY(!c()->pbTXTune->isEnabled());
        c()->pbRXMode->setChecked(true);
        QVERIFY(c()->pbTXTune->isEnabled());
        c()->pbTXTune->setChecked(true);
        QVERIFY(!c()->pbTXMode->isEnabled());
        c()->pbRXMode->setChecked(true);
        QVERIFY(c()->pbTXMode->isEnabled());
    }

    void profileRelay_data()
    {
        QTest::addColumn<QByteArray>("signal");
        for (const char* s : {"profileChanged", "profileAdded", "profileRemoved", "profileUpdated"})
            QTest::newRow(s) << QByteArray(s);
    }
    void profileRelay()
    {
        QFETCH(QByteArray, signal);
        // The digit 2 is the code that the SIGNAL() macro puts in front of a signature. The macro
        // needs its text at compile time, so with the name coming from the data row the string is
        // put together by hand, for example "2profileAdded(QString)".
        const QByteArray signature = "2" + signal + "(QString)";
        QSignalSpy spy(&host->w(), signature.constData());
        // invokeMethod() takes the bare name, without code or argument list. It emits the central
        // widget's signal, and the spy sits on the window's signal of the same name, so what is
        // tested is the relay between the two.
        QVERIFY(QMetaObject::invokeMethod(c(), signal.constData(), Q_ARG(QString, QStringLiteral("Contest"))));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Contest"));
    }

    void scales()
    {
        QCOMPARE(host->w().scaleA()->getFreq(), 14247000.0);
        QCOMPARE(host->w().scaleB()->getFreq(), 7142500.0);
        QCOMPARE(host->w().scaleA()->parentWidget(), c()->wgtScale);
        QCOMPARE(host->w().scaleB()->parentWidget(), c()->wgtScale_2);
        // 200 MHz lies beyond the scale's upper end; the scale must settle on 160 MHz and not keep
        // the value asked for.
        host->w().scaleB()->setFreq(200000000);
        QCOMPARE(host->w().scaleB()->getFreq(), 160000000.0);
    }

    void meterInLayout()
    {
        QCOMPARE(host->w().meter()->parentWidget(), c()->playoutSmeterTZ5->parentWidget());
        // Having the same parent does not yet mean that the layout places the meter. indexOf()
        // returns -1 for a widget the layout does not hold.
        QVERIFY(c()->playoutSmeterTZ5->indexOf(host->w().meter()) >= 0);
    }

    void rxEqualizerSliders()
    {
        QSignalSpy spy(host->hub(), SIGNAL(rxEqLevelsChanged(uint, uint, double)));
        // setValue() emits nothing when the value stays the same, so a value other than the
        // current one is picked: a slider standing at 5 goes to 6, any other to 5.
        c()->slRx1kHz->setValue(c()->slRx1kHz->value() == 5 ? 6 : 5);
        QCOMPARE(spy.count(), 1);
        // The second argument names the equalizer band; the 1 kHz slider is band 9 and the 250 Hz
        // slider, used below, is band 5.
        QCOMPARE(spy.at(0).at(1).toUInt(), 9u);
        // The level is cut towards zero for the slider: -3.7 becomes -3, where rounding would give
        // -4.
        emit host->hub()->rxEqLevelsChanged(0, 5, -3.7);
        QCOMPARE(c()->slRx250Hz->value(), -3);
        // Neither call may touch the slider: the first is for receiver 1, the second names band
        // 18, which has no slider. The value stays at the -3 set before.
        emit host->hub()->rxEqLevelsChanged(1, 5, 3);
        emit host->hub()->rxEqLevelsChanged(0, 18, 3);
        QCOMPARE(c()->slRx250Hz->value(), -3);
    }

    void destroyedOnce()
    {
        // A QPointer turns null when its object is deleted, whoever deletes it. The spies add what
        // a null pointer cannot tell, namely that destroyed() came exactly once. All of them are
        // set up before destroy(), since afterwards the window cannot be asked.
        QPointer<CentralWidgetTZ5> central = c();
        QPointer<QDockWidget> dock = host->w().bandScopeDock();
        QPointer<Scale> a = host->w().scaleA();
        QPointer<SmeterTZ5> meter = host->w().meter();
        QPointer<QMenu> menu = host->w().menus().at(4);
        QPointer<QActionGroup> group = host->w().groups().at(4).group;
        QSignalSpy settings(host->w().settingsControl(), SIGNAL(destroyed(QObject*)));
        QSignalSpy opt(host->w().optControl(), SIGNAL(destroyed(QObject*)));
        QSignalSpy centralGone(c(), SIGNAL(destroyed(QObject*)));
        host->destroy();
        QCOMPARE(settings.count(), 1);
        QCOMPARE(opt.count(), 1);
        QCOMPARE(centralGone.count(), 1);
        QVERIFY(!central && !dock && !a && !meter);
        QVERIFY(!menu && !group); // the menus and actions go with the window
    }

    // What the owner lends the window is never the window's: destroying it
    // hands the panorama, the memory table, the band scope's widget and the
    // transmit-processing dock back, where they came from, still usable.
    void lentWidgetsOutliveWindow()
    {
        // Stands in for the standard window that owns the panorama: its layout holds a label at
        // index 0 and the container at index 1, so a container put back at the wrong place can be
        // told from one put back right.
        QWidget home;
        auto* homeLayout = new QVBoxLayout(&home);
        homeLayout->addWidget(new QLabel(QStringLiteral("standard")));
        auto* container = new QWidget;
        auto* containerLayout = new QVBoxLayout(container);
        auto* panorama = new Panorama;
        containerLayout->addWidget(panorama);
        homeLayout->addWidget(container);
        // Has no parent, so nobody but the test owns it; it is deleted by hand at the end.
        auto* bandScope = new QWidget;
        QMainWindow standard;
        auto* txProc = new QDockWidget(QStringLiteral("TX"), &standard);
        standard.addDockWidget(Qt::BottomDockWidgetArea, txProc);
        MemoryPanel* memory = MemoryPanel::instance();
        QTableWidget* table = memory->table();
        // The memory panel is a single instance, so the table's state may come from earlier tests.
        // What counts is that it ends as it was found, not a fixed value.
        const bool tableHidden = table->isHidden();
        // Plain pointers would dangle if the window deleted one of these; a QPointer turns null,
        // which the loops below can check.
        const QList<QPointer<QWidget>> lent = {container, panorama, table, bandScope, txProc};

        // The container is handed over before the panorama is taken out of it, so both places are
        // known when the window has to give them back.
        host->w().setPanorama2(container, panorama);
        host->w().setPanorama(panorama); // out of its container, into the window
        host->w().setBandScopeDock(bandScope, QByteArray());
        host->w().setTxProc(txProc);
        for (const QPointer<QWidget>& w : lent)
            QVERIFY2(host->w().isAncestorOf(w), qPrintable(w->metaObject()->className()));
        QCOMPARE(host->w().bandScopeDock()->widget(), bandScope);
        QCOMPARE(c()->dockWidgetArea(txProc), Qt::BottomDockWidgetArea);
        // Here the lending goes the other way: the hub points to a button owned by the window.
        // After destroy() that pointer must be null, or the hub would keep the address of a
        // deleted button.
        QCOMPARE(host->hub()->m_powerButton, static_cast<QAbstractButton*>(host->find<QPushButton>("pbPower")));

        host->destroy();
        // The memory panel goes on through its own pointer to the table.
        memory->retranslate();
        // (The frequency column sizes to its contents; for a width of its own
        // it is made interactive for the moment.)
        QHeaderView* header = memory->table()->horizontalHeader();
        // Saved and put back after the width check, because the table lives on in the single
        // memory panel and later users expect the old mode.
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(0);
        header->setSectionResizeMode(0, QHeaderView::Interactive);
        memory->table()->setColumnWidth(0, 120);
        QCOMPARE(memory->table()->columnWidth(0), 120);
        header->setSectionResizeMode(0, mode);
        memory->selectNext();
        for (const QPointer<QWidget>& w : lent)
            QVERIFY(w);
        QCOMPARE(container->parentWidget(), &home);
        // Index 1 is the place after the label, where the container was at the start; merely
        // having the right parent would also be true if it had been appended elsewhere.
        QCOMPARE(homeLayout->indexOf(container), 1);
        QCOMPARE(panorama->parentWidget(), container);
        QCOMPARE(containerLayout->indexOf(panorama), 0);
        QCOMPARE(table->parentWidget(), static_cast<QWidget*>(memory));
        // Compared with the state noted before lending, since the window may show the table while
        // it has it.
        QCOMPARE(table->isHidden(), tableHidden);
        QVERIFY(!bandScope->parentWidget());
        QCOMPARE(txProc->parentWidget(), static_cast<QWidget*>(&standard));
        QVERIFY(!host->hub()->m_powerButton);

        // The other owners use theirs again.
        panorama->setCenterFreq(7000000, false);
        // Works the returned panorama as its owner would. Use after the return finds leftovers
        // that a check of the parent cannot, such as a pointer into the destroyed window.
        QCOMPARE(panorama->centerFreq(), 7000000.0);
        panorama->setBigMode();
        standard.addDockWidget(Qt::TopDockWidgetArea, txProc);
        QCOMPARE(standard.dockWidgetArea(txProc), Qt::TopDockWidgetArea);
        bandScope->resize(320, 120);
        QCOMPARE(bandScope->size(), QSize(320, 120));
        // The other lent widgets are deleted with their parents: container and panorama by home,
        // the dock by standard, while the table stays with the memory panel.
        delete bandScope;
    }

    void keyActionAfterDestruction()
    {
        // The hub belongs to the host and outlives destroy(), so this pointer remains good after
        // the window is gone.
        DeviceManagerAbstract* hub = host->hub();
        const bool muted = hub->mainMute();
        // The key hub is a single instance that knows the window only through a connection. The
        // first press proves that the connection works, without which the check after destroy()
        // would prove nothing.
        KeyControl::instance()->execute(KeyControl::KeyMute, KeyControl::ShortPress);
        QCOMPARE(hub->mainMute(), !muted); // reaches the window while it lives
        // Selects a microphone while there is a window, so the knob step after destroy() is one
        // that would have had a slider to move.
        c()->pbMic2Sw->setChecked(true);
        host->destroy();
        KeyControl::instance()->execute(KeyControl::KeyMute, KeyControl::ShortPress);
        KnobControl::instance()->setStepsVOX(3);
        KnobControl::instance()->setStepsNB1(1);
        // The first press turned the state over. Had the second one found a receiver, it would be
        // back at the starting value.
        QCOMPARE(hub->mainMute(), !muted); // nothing left to reach
    }

    // -- function keys --------------------------------------------------

    void freshCaptions_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("icon");
        // The position is the key's index from 0. The last two defaults are shown as icons, so
        // their text is empty and the icon column is true from index 8 on.
        const char* texts[] = {"START", "BS", "<QMEM", "QMEM>", "RX ANT", "TX ANT", "EiBi", "OFF", "", ""};
        for (int k = 0; k < 10; ++k)
            QTest::addRow("pbF%d", k + 1) << k << QString::fromLatin1(texts[k]) << (k >= 8);
    }
    void freshCaptions()
    {
        QFETCH(int, k);
        QFETCH(QString, text);
        QFETCH(bool, icon);
        QCOMPARE(key(k)->text(), QStringLiteral("OFF"));
        freshSettings();
        QCOMPARE(key(k)->text(), text);
        QCOMPARE(!key(k)->icon().isNull(), icon);
        QVERIFY(key(k)->menu());
        // The menu has one entry for each first function, 0 to 22. Its order is the order of the
        // ids, which menuChoice() relies on when it picks an entry by id.
        QCOMPARE(key(k)->menu()->actions().size(), 23);
    }

    void storedFunction_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("caption");
        // Valid ids run from 0 to 22. 23 and -1 lie just outside and a word is no number; all
        // three fall back to 4, the default of this key. The row with 0 matters because a failed
        // conversion of a word also gives 0, and a stored Off must still be kept.
        QTest::newRow("23") << QVariant(23) << 4 << "QMEM>";
        QTest::newRow("-1") << QVariant(-1) << 4 << "QMEM>";
        QTest::newRow("a word") << QVariant(QStringLiteral("word")) << 4 << "QMEM>";
        QTest::newRow("22") << QVariant(22) << 22 << "NF>";
        QTest::newRow("0") << QVariant(0) << 0 << "OFF";
    }
    void storedFunction()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, id);
        QFETCH(QString, caption);
        const QString path = dir.filePath(QStringLiteral("stored.ini"));
        QFile::remove(path);
        {
            // The inner block ends this object, which writes the value out to the file before a
            // second one opens it for the window to read.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(QStringLiteral("GuiTZ5/FunctionsTZ5/Function3"), stored);
        }
        QSettings settings(path, QSettings::IniFormat);
        host->w().readSettings(&settings);
        QCOMPARE(host->w().getCurrentFunction(3), id);
        QCOMPARE(key(3)->text(), caption);
    }

    void menuChoice()
    {
        freshSettings();
        const QString path = dir.filePath(QStringLiteral("choice.ini"));
        QFile::remove(path);
        const bool speaker = c()->pbSpeaker->isChecked();
        // The menu entry is found by using the function id as its index.
        QAction* choice = key(4)->menu()->actions().at(MainWindowTZ5::Speaker);
        QCOMPARE(choice->text(), QStringLiteral("SPEAKER"));
        choice->trigger();
        QVERIFY(key(4)->text().isEmpty());
        QVERIFY(!key(4)->icon().isNull());
        QCOMPARE(host->w().getCurrentFunction(4), int(MainWindowTZ5::Speaker));
        QCOMPARE(c()->pbSpeaker->isChecked(), speaker); // nothing executed
        QVERIFY(!QFile::exists(path));                  // nothing written
        // Going from a function with an icon back to one with a caption has to clear the icon as
        // well as set the text; otherwise the key would show both.
        key(4)->menu()->actions().at(MainWindowTZ5::Off)->trigger();
        QCOMPARE(key(4)->text(), QStringLiteral("OFF"));
        QVERIFY(key(4)->icon().isNull());
    }

    void startStop_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("tx");
        QTest::addColumn<int>("starts");
        QTest::newRow("press") << 1 << true << false << 1;
        // 24 is 1 + 23, the second function of START. It does the same as the first, as the second
        // functions tested in the rows below also go by id minus 23.
        QTest::newRow("second function, press") << 24 << true << false << 1;
        QTest::newRow("release runs nothing") << 1 << false << false << 0;
        QTest::newRow("transmitting") << 1 << true << true << 0;
        // 23 - 23 is 0, which is Off and does nothing. 46 would be 23 + 23 and lies past the last
        // second function, 45, so it must be refused and not taken round again.
        QTest::newRow("23 is Off's second") << 23 << true << false << 0;
        QTest::newRow("46 is none") << 46 << true << false << 0;
    }
    void startStop()
    {
        QFETCH(int, id);
        QFETCH(bool, state);
        QFETCH(bool, tx);
        QFETCH(int, starts);
        // The two mode buttons are exclusive: receive is set by its own.
        (tx ? c()->pbTXMode : c()->pbRXMode)->setChecked(true);
        // Confirms that the mode took hold before the spy starts, so a count of 0 in the transmit
        // row comes from the refusal and not from a wrong setup. The window is shared, so a
        // transmit row leaves its mode to the next, which sets its own.
        QCOMPARE(c()->pbTXMode->isChecked(), tx);
        QSignalSpy spy(&host->w(), SIGNAL(switchStart()));
        exec(id, state);
        QCOMPARE(spy.count(), starts);
    }

    void quickMemory()
    {
        QSignalSpy undo(host->hub(), SIGNAL(qMemUndo(uint)));
        QSignalSpy redo(host->hub(), SIGNAL(qMemRedo(uint)));
        // 3 steps back, 27 is 4 + 23 and steps forward. The third call is a release and adds
        // nothing, so both counts end at 1.
        exec(3, true);
        exec(27, true);
        exec(3, false);
        QCOMPARE(undo.count(), 1);
        QCOMPARE(redo.count(), 1);
        // The lock stops both ways in, the key function and the window's slot called directly.
        host->hub()->setLock(0, true);
        exec(3, true);
        QVERIFY(QMetaObject::invokeMethod(&host->w(), "qmemUndo", Q_ARG(bool, true)));
        QCOMPARE(undo.count(), 1);
        host->hub()->setLock(0, false);
        // Transmit stops the key function but not the slot: the count stays at 1 after exec() and
        // goes to 2 after the direct call. The lock has to be off again first, or it would hide
        // the difference.
        c()->pbTXMode->setChecked(true);
        exec(3, true);
        QCOMPARE(undo.count(), 1);
        QVERIFY(QMetaObject::invokeMethod(&host->w(), "qmemUndo", Q_ARG(bool, true)));
        QCOMPARE(undo.count(), 2); // works while transmitting
    }

    void bandScopeFunctions()
    {
        DeviceManagerAbstract* hub = host->hub();
        QSignalSpy sw(hub, SIGNAL(bandScopeSw()));
        QSignalSpy control(hub, SIGNAL(bandScopeControlChanged(bool)));
        exec(12, true);
        exec(12, false);
        QCOMPARE(sw.count(), 1);
        // 35 is 12 + 23, which turns the band scope's control over. With the band scope off it
        // must do nothing, so the count is still 0 before it is switched on.
        hub->setBandScope(false);
        exec(35, true);
        QCOMPARE(control.count(), 0);
        hub->setBandScope(true);
        // The starting value is read and not assumed. Two presses must give the opposite of it and
        // then the value itself.
        const bool before = hub->bandScopeControl();
        exec(35, true);
        exec(35, true);
        QCOMPARE(control.count(), 2);
        QCOMPARE(control.at(0).at(0).toBool(), !before);
        QCOMPARE(control.at(1).at(0).toBool(), before);
    }

    void speakerFunction()
    {
        QPushButton* speaker = c()->pbSpeaker;
        // The function respects the button's enabled state, as the last step shows: with the
        // button disabled, 37 (14 + 23) changes nothing. So the button has to be enabled for the
        // first press to count.
        speaker->setEnabled(true);
        const bool before = speaker->isChecked();
        exec(14, true);
        QCOMPARE(speaker->isChecked(), !before);
        exec(14, false); // the release
        QCOMPARE(speaker->isChecked(), !before);
        speaker->setEnabled(false);
        exec(37, true);
        QCOMPARE(speaker->isChecked(), !before);
    }

    void eibi()
    {
        QSignalSpy spy(host->hub(), SIGNAL(eibiShow(uint, bool)));
        // Press, release, press by the second function (25 is 2 + 23): two signals in all. First
        // and second function turn the same state over, so the two values differ and a third press
        // repeats the first.
        exec(2, true);
        exec(2, false);
        exec(25, true);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(1).toBool(), !spy.at(1).at(1).toBool());
        exec(2, true); // the toggle is back where it started
        QCOMPARE(spy.at(2).at(1).toBool(), spy.at(0).at(1).toBool());
    }

    void notchAndApf_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QByteArray>("signal");
        // SIGNAL() yields an ordinary string, so it can be kept in a data column and handed to the
        // spy as it is. 44 is 21 + 23; the other ids are first functions.
        QTest::newRow("APF") << 19 << QByteArray(SIGNAL(switchApfChanged(quint32)));
        QTest::newRow("NF+") << 20 << QByteArray(SIGNAL(nfAddChanged(quint32)));
        QTest::newRow("NF-") << 44 << QByteArray(SIGNAL(nfRemoveChanged(quint32)));
        QTest::newRow("NF>") << 22 << QByteArray(SIGNAL(nfSwitchChanged(quint32)));
    }
    void notchAndApf()
    {
        QFETCH(int, id);
        QFETCH(QByteArray, signal);
        QSignalSpy spy(&host->w(), signal.constData());
        exec(id, true);
        exec(id, false);
        // Press and release together give one signal, and it carries 0 as its argument.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toUInt(), 0u);
    }

    void profilesFunction()
    {
        // The press opens page 14 and the release leaves it open. 41 is 18 + 23 and works as the
        // same switch, so it closes the page again.
        exec(18, true);
        QVERIFY(!c()->swFunctions->isHidden());
        QCOMPARE(c()->swFunctions->currentIndex(), 14);
        exec(18, false);
        QVERIFY(!c()->swFunctions->isHidden());
        exec(41, true);
        QVERIFY(c()->swFunctions->isHidden());
    }

    void showEq()
    {
        QStackedWidget* pages = c()->swFunctions;
        host->w().show();
        // This test asks isVisible(), which is true only when the window around the page is shown
        // too, so the window has to be on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&host->w(), 120000));
        // Three presses go round once: page 1, page 2, hidden. A call with false is a release and
        // must not start the round again.
        QVERIFY(QMetaObject::invokeMethod(&host->w(), "showEQ", Q_ARG(bool, true)));
        QVERIFY(pages->isVisible());
        QCOMPARE(pages->currentIndex(), 1);
        QVERIFY(QMetaObject::invokeMethod(&host->w(), "showEQ", Q_ARG(bool, true)));
        QCOMPARE(pages->currentIndex(), 2);
        QVERIFY(QMetaObject::invokeMethod(&host->w(), "showEQ", Q_ARG(bool, true)));
        QVERIFY(!pages->isVisible());
        QVERIFY(QMetaObject::invokeMethod(&host->w(), "showEQ", Q_ARG(bool, false)));
        QVERIFY(!pages->isVisible());
    }

    void panelPressAndRelease()
    {
        // Puts the default START on the first key; without it the key would be Off and the count
        // would stay 0.
        freshSettings();
        QSignalSpy spy(&host->w(), SIGNAL(switchStart()));
        // Goes the whole way from the panel bus through the second command bus to the window. The
        // release that follows must not start a second time.
        host->panel.setTz5Function(0, true);
        host->panel.setTz5Function(0, false);
        QCOMPARE(spy.count(), 1);
        // The key dispatcher's custom key: a press only.
        host->w().executeFunction(KeyControlItem::CustomFunction(0));
        QCOMPARE(spy.count(), 2);
    }

    void panelLongPress_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("runs");
        // The panel counts by key and not by function: 0 to 20 is the first function of that key,
        // 21 to 41 the second function of the key 21 lower. So 21 is the first key again, 36 is 15
        // + 21 and names a key that does not exist, and 42 is past the end. This offset of 21 is
        // not the 23 used for function ids.
        QTest::newRow("21: F1's second function") << 21 << true << true;
        QTest::newRow("21 released") << 21 << false << false;
        QTest::newRow("0: F1's first function") << 0 << true << true;
        QTest::newRow("15: no key 15") << 15 << true << false;
        QTest::newRow("36: no key 15") << 36 << true << false;
        QTest::newRow("42: no such id") << 42 << true << false;
    }
    void panelLongPress()
    {
        QFETCH(int, id);
        QFETCH(bool, pressed);
        QFETCH(bool, runs);
        // Puts the receive antenna switch on the first key, a function whose effect can be read
        // from the antenna box and the antenna stack.
        QVERIFY(QMetaObject::invokeMethod(&host->w(), "doFunction", Q_ARG(int, 0),
                                          Q_ARG(MainWindowTZ5::FunctionID, MainWindowTZ5::RxAntSwitch)));
        QCOMPARE(host->w().getCurrentFunction(0), 5);
        const QList<AntSwitchControl::AntID> before = c()->antSwitchControl()->stack();
        const int box = c()->cbAntHfRx->currentIndex();
        host->panel.setTz5Function(quint32(id), pressed);
        // Either sign counts as having run, because a switch may show in the order of the stack as
        // well as in the box.
        const bool changed = c()->cbAntHfRx->currentIndex() != box || c()->antSwitchControl()->stack() != before;
        QCOMPARE(changed, runs);
    }

    // An antenna key acts on the press: a second call on the antenna in use
    // switches back to the one before, so a release must not undo it.
    void antennaKeysOnPress_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("viaPanel");
        QTest::addColumn<bool>("second");
        QTest::newRow("RX A2 on pbF2, panel press and release") << int(MainWindowTZ5::RxA2) << true << false;
        QTest::newRow("RX A1 on pbF2, panel press and release") << int(MainWindowTZ5::RxA1) << true << false;
        QTest::newRow("RX A4 on pbF2, panel long press and release") << int(MainWindowTZ5::RxA4) << true << true;
        QTest::newRow("RX A3, press and release") << int(MainWindowTZ5::RxA3) << false << false;
        QTest::newRow("RX A1 second function, press and release") << int(MainWindowTZ5::RxA1) << false << true;
    }
    void antennaKeysOnPress()
    {
        QFETCH(int, function);
        QFETCH(bool, viaPanel);
        QFETCH(bool, second);
        const int antenna = function - MainWindowTZ5::RxA1;
        // Any antenna other than the one under test will do: A1 when A3 is tested, otherwise A3.
        // For A2 that gives antenna 1 and before 2.
        const int before = antenna == 2 ? 0 : 2;
        QList<QAbstractButton*> rx = {c()->pbHfA1Rx, c()->pbHfA2Rx, c()->pbHfA3Rx, c()->pbHfA4Rx};
        // The antenna before, then the key's own antenna, in use.
        click(rx.at(before));
        // Clicking the antenna before and then the key's own leaves the latest in front: for A2
        // the stack is {1, 2}. The press turns it into {2, 1}, and a release that also acted would
        // turn it back to {1, 2}.
        click(rx.at(antenna));
        QCOMPARE(c()->cbAntHfRx->currentIndex(), antenna);
        const QList<AntSwitchControl::AntID> inUse{AntSwitchControl::AntID(antenna), AntSwitchControl::AntID(before)};
        QCOMPARE(c()->antSwitchControl()->stack(), inUse);
        if (viaPanel) {
            QVERIFY(QMetaObject::invokeMethod(&host->w(), "doFunction", Q_ARG(int, 1),
                                              Q_ARG(MainWindowTZ5::FunctionID, MainWindowTZ5::FunctionID(function))));
            QCOMPARE(key(1)->text(), QStringLiteral("RX A%1").arg(antenna + 1));
            // The panel's number for the second key, index 1: 1 for its first function and 1 + 21
            // = 22 for its second.
            const quint32 id = second ? 22 : 1;
            host->panel.setTz5Function(id, true);
            // Checked between press and release, so a change that came only with the release would
            // be noticed too.
            QCOMPARE(c()->cbAntHfRx->currentIndex(), before);
            host->panel.setTz5Function(id, false);
        } else {
            // Called directly, the second function is the function id plus FunctionCount, unlike
            // the panel's number above.
            const int id = second ? function + MainWindowTZ5::FunctionCount : function;
            exec(id, true);
            QCOMPARE(c()->cbAntHfRx->currentIndex(), before);
            exec(id, false);
        }
        QCOMPARE(c()->cbAntHfRx->currentIndex(), before);
        const QList<AntSwitchControl::AntID> switched{AntSwitchControl::AntID(before), AntSwitchControl::AntID(antenna)};
        QCOMPARE(c()->antSwitchControl()->stack(), switched);
    }

    // The transmit key steps the transmit antenna on, whatever the receive
    // antenna (receive A3, transmit A1: the next one is A2).
    void txAntennaKey_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("state");
        QTest::addColumn<bool>("transmitting");
        QTest::addColumn<int>("tx");
        QTest::newRow("TX ANT pressed") << "function" << true << false << 1;
        QTest::newRow("TX ANT second function") << "second" << true << false << 1;
        QTest::newRow("TX ANT released") << "function" << false << false << 0;
        // The key function refuses to change the transmit antenna while transmitting; the slot
        // txAntSw two rows further down does it all the same. Expected values are indexes in the
        // transmit box, which starts at 0, so 1 means stepped on and 0 left alone.
        QTest::newRow("TX ANT while transmitting") << "function" << true << true << 0;
        QTest::newRow("txAntSw") << "slot" << true << false << 1;
        QTest::newRow("txAntSw while transmitting") << "slot" << true << true << 1;
        QTest::newRow("txAntSw released") << "slot" << false << false << 0;
        QTest::newRow("the central widget's key entry") << "central" << true << false << 1;
    }
    void txAntennaKey()
    {
        QFETCH(QString, how);
        QFETCH(bool, state);
        QFETCH(bool, transmitting);
        QFETCH(int, tx);
        // The window is shared and the antenna clicks below need their buttons enabled, so the row
        // first makes sure of receive.
        c()->pbRXMode->setChecked(true);
        click(c()->pbHfA3Rx);
        click(c()->pbHfA1Tx);
        QCOMPARE(c()->cbAntHfTx->currentIndex(), 0);
        if (transmitting)
            c()->pbTXMode->setChecked(true);
        if (how == QLatin1String("function"))
            exec(MainWindowTZ5::TxAntSwitch, state);
        else if (how == QLatin1String("second"))
            exec(MainWindowTZ5::TxAntSwitch + MainWindowTZ5::FunctionCount, state);
        else if (how == QLatin1String("slot"))
            QVERIFY(QMetaObject::invokeMethod(&host->w(), "txAntSw", Q_ARG(bool, state)));
        else
            c()->switchTxAnt();
        QCOMPARE(c()->cbAntHfTx->currentIndex(), tx);
        // The receive box was set to A3, index 2, so a step that wrongly used the receive antenna
        // as its base or target shows here.
        QCOMPARE(c()->cbAntHfRx->currentIndex(), 2); // the receive antenna stays
        c()->pbRXMode->setChecked(true);
    }

    // -- labels ---------------------------------------------------------

    void filterLabel_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("user");
        QTest::addColumn<QString>("text");
        // Below 1000 Hz the width is cut to whole hertz, 999.9 to 999; from 1000 Hz on it is shown
        // in kHz with one decimal.
        QTest::newRow("999.9 Hz") << 0 << 0.0 << 999.9 << false << "FLTR: 999 Hz";
        QTest::newRow("1000 Hz") << 0 << -500.0 << 500.0 << false << "FLTR: 1.0 kHz";
        // What is shown depends on the mode. For 100 to 2900, mode 4 shows the upper edge, 2.9,
        // and mode 8 shows 3.0, the sum of the two edges; neither is the difference of 2.8. Mode 3
        // shows the outer edge without its sign, 2.7, while modes 0 and 5 show the distance
        // between the edges, 6.0 kHz and 500 Hz.
        QTest::newRow("USB 100/2900") << 4 << 100.0 << 2900.0 << false << "FLTR: 2.9 kHz";
        QTest::newRow("DIGU 100/2900") << 8 << 100.0 << 2900.0 << false << "FLTR: 3.0 kHz";
        QTest::newRow("LSB") << 3 << -2700.0 << -300.0 << false << "FLTR: 2.7 kHz";
        QTest::newRow("AM") << 0 << -3000.0 << 3000.0 << false << "FLTR: 6.0 kHz";
        QTest::newRow("CW user") << 5 << -250.0 << 250.0 << true << "FLTR U: 500 Hz";
    }
    void filterLabel()
    {
        QFETCH(int, mode);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, user);
        QFETCH(QString, text);
        // Mode and user flag go first, because the label is made from them when the filter signal
        // arrives.
        c()->cbMode->setCurrentIndex(mode);
        host->hub()->setUserFilter(0, user);
        emit host->hub()->bandFilterChanged(0, low, high);
        QCOMPARE(c()->lbFilter->text(), text);
        // An empty filter, and one for receiver 1, must leave the label as it was.
        emit host->hub()->bandFilterChanged(0, 0, 0);
        emit host->hub()->bandFilterChanged(1, 10, 20);
        QCOMPARE(c()->lbFilter->text(), text);
        // The panorama's drag writes the same label and the filter.
        QVERIFY(QMetaObject::invokeMethod(&host->w(), "changedBandFilter", Q_ARG(double, low), Q_ARG(double, high)));
        QCOMPARE(c()->lbFilter->text(), text);
    }

    void statusLabels()
    {
        DeviceManagerAbstract* hub = host->hub();
        // The drive is a fraction and is rounded to whole percent: 0.555 is 55.5 and shows as 56.
        // The signal for transceiver 1 below is ignored.
        emit hub->driveChanged(0, 0.555);
        QCOMPARE(c()->lbPower->text(), QStringLiteral("PWR: 56 %"));
        emit hub->driveChanged(1, 0.9);
        QCOMPARE(c()->lbPower->text(), QStringLiteral("PWR: 56 %"));
        // Unlike the drive, this value is cut towards zero: -12.9 shows as -12, and the volume of
        // -0.5 as 0, without a minus sign.
        emit hub->rfChanged(0, -12.9);
        QCOMPARE(c()->lbRF->text(), QStringLiteral("RF: -12 dB"));
        emit hub->mainVolumeChanged(-0.5);
        QCOMPARE(c()->lbVolume->text(), QStringLiteral("VOL: 0 dB"));
        // With microphone 2 current, the label has to show the gain kept for it, 20, and not the
        // 35 carried by the signal for another one.
        MicSync::instance()->init(4);
        MicSync::instance()->setValue(2, 20);
        MicSync::instance()->setCurrent(2);
        emit hub->micGainChanged(0, 35);
        QCOMPARE(c()->lbMic->text(), QStringLiteral("MIC PC: 20 dB"));
        c()->slTunePower->setValue(37);
        QCOMPARE(c()->lbTunePower->text(), QStringLiteral("T.PWR: 37%"));
    }

    void stepLabel_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "STEP: AUTO";
        QTest::newRow("3") << 3 << "STEP: 50 Hz";
        QTest::newRow("4") << 4 << "STEP: 100 Hz";
        // An index past the last step must not change the label, which keeps its starting text.
        QTest::newRow("7 leaves it") << 7 << "STEP: AUTO";
    }
    void stepLabel()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        emit KnobControl::instance()->stepChanged(index);
        QCOMPARE(c()->lbStep->text(), text);
    }

    void clock()
    {
        // The label is filled by the running clock, so the test waits until the text is complete
        // and does not read it at once.
        QTRY_VERIFY_WITH_TIMEOUT(!c()->lbTime->text().isEmpty() && c()->lbTime->text().endsWith(QLatin1String(" LOC")),
                                 120000);
        QProcess date;
        // Asks the system's date command for UTC, so the shown time is checked against a source
        // other than Qt. It needs a Unix-like system with that command in the path.
        date.start(QStringLiteral("date"), {QStringLiteral("-u"), QStringLiteral("+%H:%M")});
        QVERIFY(date.waitForFinished(60000));
        const QTime system = QTime::fromString(QString::fromLatin1(date.readAllStandardOutput()).trimmed(),
                                               QStringLiteral("hh:mm"));
        const QString text = c()->lbTime->text();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d UTC  \\d\\d:\\d\\d LOC$")).match(text).hasMatch(),
                 qPrintable(text));
        const QTime shown = QTime::fromString(text.left(5), QStringLiteral("hh:mm"));
        QVERIFY(system.isValid() && shown.isValid());
        // The minute may turn between the label's last update and the command, so one minute apart
        // is allowed. Around midnight 23:59 against 00:00 is 86340 seconds, which is 86400 - 60
        // and so counts as one minute as well.
        const int apart = qAbs(shown.secsTo(system));
        QVERIFY2(apart <= 60 || apart >= 86400 - 60, qPrintable(text));
        QCOMPARE(host->find<QLabel>("lbDate")->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    }

    // -- key actions ----------------------------------------------------

    void pageKeys()
    {
        QStackedWidget* pages = c()->swFunctions;
        QSignalSpy hideTx(&host->w(), SIGNAL(hideTxProc()));
        // Calling with another page open changes the page, calling with the same one closes it:
        // DSP opens page 6, the mixer takes over with page 0, the second mixer call hides the
        // pages. The knob hub's flag follows whether a page is shown.
        host->w().showDspOptChanged();
        QVERIFY(!pages->isHidden());
        QCOMPARE(pages->currentIndex(), 6);
        QVERIFY(KnobControl::instance()->showSettings());
        host->w().showMixerChanged();
        QVERIFY(!pages->isHidden());
        QCOMPARE(pages->currentIndex(), 0);
        host->w().showMixerChanged();
        QVERIFY(pages->isHidden());
        QVERIFY(!KnobControl::instance()->showSettings());
        // One request to hide the transmit-processing dock for each of the three calls, the
        // closing one included.
        QCOMPARE(hideTx.count(), 3);
        QSignalSpy showTx(&host->w(), SIGNAL(showTxProc()));
        host->w().showReceiverChanged();
        host->w().showTxEqChanged();
        QVERIFY(pages->isHidden());
        // The two calls together ask for the transmit-processing dock once, and neither opens a
        // page here.
        QCOMPARE(showTx.count(), 1);
    }

    void enterKey()
    {
        QStackedWidget* pages = c()->swFunctions;
        auto* edit = c()->findChild<QLineEdit*>(QStringLiteral("leFrequencyScale"));
        QVERIFY(edit);
        QSignalSpy toVfoA(&host->w(), SIGNAL(vfoAFromNumPadChanged(double)));
        // The key has two meanings. With the keypad page closed it opens it, page 11, and sends
        // nothing; with the page open and a number entered it sends the number to VFO A.
        host->w().onEnterFreq();
        QVERIFY(!pages->isHidden());
        QCOMPARE(pages->currentIndex(), 11);
        QCOMPARE(toVfoA.count(), 0);
        edit->setText(QStringLiteral("7100000"));
        host->w().onEnterFreq();
        QCOMPARE(toVfoA.count(), 1);
        QCOMPARE(toVfoA.at(0).at(0).toDouble(), 7100000.0);
        QVERIFY(pages->isHidden()); // the central widget closes the page on a value
        // With a different page open the text in the field must not be sent: the count stays at 1
        // and the DSP page remains.
        host->w().showDspOptChanged();
        edit->setText(QStringLiteral("7200000"));
        host->w().onEnterFreq();
        QCOMPARE(toVfoA.count(), 1);
        QCOMPARE(pages->currentIndex(), 6);
    }

    void agcKey_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("off");
        // Stepping goes up by one and from the last setting, 5, back to 1, so it never lands on 0
        // (off). The off key turns 0 into an active setting, 1 in mode 4 and 4 in mode 5, and any
        // other setting into 0.
        QTest::newRow("OFF") << 0 << 4 << 1 << 1;
        QTest::newRow("OFF in CW") << 0 << 5 << 1 << 4;
        QTest::newRow("MED") << 3 << 4 << 4 << 0;
        QTest::newRow("USER wraps") << 5 << 4 << 1 << 0;
    }
    void agcKey()
    {
        QFETCH(int, from);
        QFETCH(int, mode);
        QFETCH(int, next);
        QFETCH(int, off);
        DeviceManagerAbstract* hub = host->hub();
        // The mode is set before the keys are used, because it decides what the off key brings
        // back from 0.
        hub->setMode(0, uint(mode));
        hub->setAgc(0, uint(from));
        host->w().switchAgc(0);
        QCOMPARE(hub->agc(0), next);
        QCOMPARE(c()->cbAgc->currentIndex(), next);
        // switchAgc() has already changed the setting, so the starting value is put back before
        // the second key is tried.
        hub->setAgc(0, uint(from));
        host->w().switchOffAgc(0);
        QCOMPARE(hub->agc(0), off);
    }

    void preampKey()
    {
        DeviceManagerAbstract* hub = host->hub();
        // The host allows four preamp settings, 0 to 3, so two steps from 2 pass the last one and
        // wrap to 0. The box must follow.
        hub->setPreamp(2);
        host->w().switchAtt();
        QCOMPARE(hub->preamp(), 3);
        host->w().switchAtt();
        QCOMPARE(hub->preamp(), 0);
        QCOMPARE(c()->cbPreamp->currentIndex(), 0);
    }

    void stepKey_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("hz");
        // Stepping goes through 1 to 6 and wraps to 1, so 0 is a possible start but is not come
        // back to. The signal carries a tuning step and not the id: going to 5 sends 10, going to
        // 6 sends 50.
        QTest::newRow("0") << 0 << 1 << 1;
        QTest::newRow("2") << 2 << 3 << 1;
        QTest::newRow("4") << 4 << 5 << 10;
        QTest::newRow("5") << 5 << 6 << 50;
        QTest::newRow("6") << 6 << 1 << 1;
    }
    void stepKey()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, hz);
        host->hub()->setVfoStepId(0, uint(from));
        QSignalSpy spy(&host->w(), SIGNAL(vfoStepChanged(int)));
        host->w().switchStep(0);
        QCOMPARE(int(host->hub()->vfoStepId(0)), to);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), hz);
    }

    void txOnVfoB()
    {
        DeviceManagerAbstract* hub = host->hub();
        // Both switches start off, since the key is expected to move them together: on with the
        // first press, off with the second.
        hub->setSplit(0, false);
        hub->setSubRx(0, false);
        host->w().switchTxB(0);
        QVERIFY(hub->split(0) && hub->subRx(0));
        QVERIFY(c()->pbSplit->isChecked() && c()->pbSubRX->isChecked());
        host->w().switchTxB(0);
        QVERIFY(!hub->split(0) && !hub->subRx(0));
    }

    void bandKey()
    {
        host->w().show(); // the keypad page counts as shown only on screen
        QVERIFY(QTest::qWaitForWindowExposed(&host->w(), 120000));
        QSignalSpy band(host->hub(), SIGNAL(switchBand(uint, uint)));
        auto* edit = c()->findChild<QLineEdit*>(QStringLiteral("leFrequencyScale"));
        // With the keypad closed the key changes the band, and the signal carries the position in
        // the host's band list, where 6M is 11.
        host->w().switchBand(0, KeyControlItem::Band6M);
        QCOMPARE(band.count(), 1);
        QCOMPARE(band.at(0).at(1).toUInt(), 11u);
        // With the keypad open the same keys type into the frequency field: the 6M key enters the
        // point and the 160M key the digit 1, giving ".1". A BandID of 11 enters nothing, and no
        // band change is sent meanwhile.
        host->w().showSetFreqOptChanged();
        edit->clear();
        host->w().switchBand(0, KeyControlItem::Band6M);
        host->w().switchBand(0, KeyControlItem::Band160M);
        QCOMPARE(edit->text(), QStringLiteral(".1"));
        host->w().switchBand(0, KeyControlItem::BandID(11));
        QCOMPARE(edit->text(), QStringLiteral(".1"));
        QCOMPARE(band.count(), 1);
        // With receiver 0 locked the band key sends nothing more, so the count stays at the 1 from
        // the start.
        host->hub()->setLock(0, true);
        host->w().showSetFreqOptChanged();
        host->w().switchBand(0, KeyControlItem::Band20M);
        QCOMPARE(band.count(), 1);
    }

    void notchKey()
    {
        QSignalSpy spy(&host->w(), SIGNAL(switchNfChanged(quint32)));
        QSignalSpy clicked(c()->pbNf, SIGNAL(clicked()));
        // The two receivers take different ways: for 1 the window sends its own signal, for 0 it
        // clicks the button of the central widget. Each check also makes sure that the other way
        // was not used.
        host->w().switchTnf(1);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toUInt(), 1u);
        QCOMPARE(clicked.count(), 0);
        host->w().switchTnf(0);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(spy.count(), 1);
    }

    void lockKey()
    {
        // Receiver 1 comes first, so a key that ignored its argument and locked receiver 0 would
        // fail at once.
        host->w().switchLock(1);
        QVERIFY(host->hub()->lock(1));
        host->w().switchLock(0);
        QVERIFY(host->hub()->lock(0));
    }

    void moxAndTuneKeys()
    {
        // The window's side of the key: the transmit lock and the meter (the
        // state model follows only with a started device).
        Scale* scale = host->w().scaleA();
        // The scale is used as the sign of transmission, as it is disabled while the window
        // transmits. With the power off the key must change nothing.
        host->w().switchMox(0);
        QVERIFY(scale->isEnabled()); // power off
        host->find<QPushButton>("pbPower")->setChecked(true);
        QVERIFY(c()->pbRXMode->isChecked());
        host->w().switchMox(0);
        QVERIFY(scale->isEnabled()); // the form starts with MOX and TUNE locked
        // True means that the button may be used. The call for transceiver 1 must not free the
        // button of transceiver 0, so the button is still disabled afterwards.
        host->w().moxLockChanged(1, true);
        QVERIFY(!c()->pbTXMode->isEnabled());
        host->w().moxLockChanged(0, true);
        host->w().tunLockChanged(0, true);
        QVERIFY(c()->pbTXMode->isEnabled() && c()->pbTXTune->isEnabled());
        host->w().switchMox(0);
        QVERIFY(!scale->isEnabled());
        QVERIFY(host->w().meter()->transmit());
        c()->pbTXMode->setChecked(true); // as the state model's echo does
        // Must have no effect; were it to act, the next MOX press would not bring the scale and
        // meter back to receive as checked below.
        host->w().switchTune(0);          // TUNE is disabled while TX
        host->w().switchMox(0);
        QVERIFY(scale->isEnabled());
        QVERIFY(!host->w().meter()->transmit());
        c()->pbRXMode->setChecked(true);
        host->w().switchTune(0);
        QVERIFY(!scale->isEnabled());
    }

    // -- state display --------------------------------------------------

    void transmitDisplay_data()
    {
        QTest::addColumn<uint>("trx");
        QTest::newRow("transceiver 0") << 0u;
        QTest::newRow("transceiver 1") << 1u;
    }
    void transmitDisplay()
    {
        QFETCH(uint, trx);
        // The window shows transceiver 0. For transceiver 1 the row expects the opposite
        // throughout: nothing checked, nothing disabled and the meter left on receive.
        const bool on = trx == 0;
        emit host->hub()->moxChanged(trx, true);
        QCOMPARE(c()->pbTXMode->isChecked(), on);
        const QList<QWidget*> locked = {host->w().scaleA(), host->w().scaleB(), c()->cbMode,
                                        c()->cbAgc, c()->pageFrontEnd, c()->pbRtprSw};
        for (QWidget* w : locked)
            QCOMPARE(w->isEnabled(), !on);
        QCOMPARE(host->w().meter()->transmit(), on);
        // The end of transmission has to free all that its start locked; for transceiver 1 nothing
        // was locked and all must simply still be enabled.
        emit host->hub()->moxChanged(trx, false);
        for (QWidget* w : locked)
            QVERIFY(w->isEnabled());
        QVERIFY(!host->w().meter()->transmit());
    }

    void muteByHand()
    {
        QSignalSpy spy(host->hub(), SIGNAL(mainMuteChanged(bool)));
        c()->pbMute->toggle();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(host->hub()->mainMute(), c()->pbMute->isChecked());
        // The change now comes from the hub. The count goes from 1 to 2 for this call alone: the
        // button follows without sending the value back as a third signal.
        host->hub()->setMainMute(!c()->pbMute->isChecked());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(host->hub()->mainMute(), c()->pbMute->isChecked());
    }

    void vfoB()
    {
        QSignalSpy shown(host->w().scaleB(), SIGNAL(changedFreq2(double)));
        // Three signals that must not reach the second scale: its current frequency once more, a
        // change of VFO A, and one of transceiver 1. Only the fourth, for VFO B of transceiver 0
        // with a new frequency, is shown.
        emit host->hub()->vfoChanged(0, 1, 7142500);
        emit host->hub()->vfoChanged(0, 0, 3600000);
        emit host->hub()->vfoChanged(1, 1, 3600000);
        QCOMPARE(shown.count(), 0);
        emit host->hub()->vfoChanged(0, 1, 3600000);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(host->w().scaleB()->getFreq(), 3600000.0);
    }

    void atuVisibility()
    {
        // The message and the tuner buttons take turns: with the tuner enabled the buttons show
        // and the message is hidden, and without it the reverse.
        emit host->hub()->atuEnableChanged(true);
        QVERIFY(c()->lbAtuMessage->isHidden());
        for (QWidget* w : {c()->pbTunerBypass, c()->pbTunerRx, c()->pbTunerTx, c()->pbRXAfterTune})
            QVERIFY(!w->isHidden());
        emit host->hub()->atuEnableChanged(false);
        QVERIFY(!c()->lbAtuMessage->isHidden());
        for (QWidget* w : {c()->pbTunerBypass, c()->pbTunerRx, c()->pbTunerTx, c()->pbRXAfterTune})
            QVERIFY(w->isHidden());
    }

    void switchesBothWays_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("pbRxNr") << "pbRxNr" << QByteArray(SIGNAL(nrChanged(uint, bool)));
        QTest::newRow("pbRit") << "pbRit" << QByteArray(SIGNAL(ritChanged(uint, bool)));
        QTest::newRow("pbSql") << "pbSql" << QByteArray(SIGNAL(sqlChanged(uint, bool)));
        QTest::newRow("pbRXEQ") << "pbRXEQ" << QByteArray(SIGNAL(rxEqChanged(uint, bool)));
    }
    void switchesBothWays()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, signal);
        auto* b = c()->findChild<QPushButton*>(button);
        QSignalSpy spy(host->hub(), signal.constData());
        // toggle() needs no known starting state, which matters because the rows share a window.
        // The signal's second argument is compared with what the button now shows.
        b->toggle();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toBool(), b->isChecked());
        // Cuts the bare name out of the stored signature: in "2nrChanged(uint, bool)" the bracket
        // is at index 10, so mid(1, 9) gives "nrChanged". The signal is then emitted from the hub
        // with the opposite of the button's state, and the button has to follow.
        QVERIFY(QMetaObject::invokeMethod(host->hub(), signal.mid(1, signal.indexOf('(') - 1).constData(),
                                          Q_ARG(uint, 0u), Q_ARG(bool, !b->isChecked())));
        QCOMPARE(b->isChecked(), spy.last().at(1).toBool());
    }

    void nrFromFrontPanel()
    {
        // The key has to reach both buttons for noise reduction, the one on the page and the one
        // on the bar.
        host->w().switchNr(0);
        QVERIFY(c()->pbRxNr->isChecked());
        QVERIFY(c()->pbNr->isChecked());
    }

    void mirrorPairs_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("bar");
        const char* pairs[][2] = {{"pbRxBin", "pbBin"}, {"pbRxNr", "pbNr"},   {"pbRxAnf", "pbAnf"},
                                  {"pbRxApf", "pbApf"}, {"pbRxDse", "pbDse"}, {"pbRxNb1", "pbNb1"},
                                  {"pbRxNb2", "pbNb2"}, {"pbRxWfmStereo", "pbStereo"},
                                  {"pbCwBreakIn", "pbBreakIn"}, {"pbCtcssSw", "pbCtcss"}};
        for (const auto& p : pairs)
            QTest::newRow(p[0]) << QString::fromLatin1(p[0]) << QString::fromLatin1(p[1]);
    }
    void mirrorPairs()
    {
        QFETCH(QString, page);
        QFETCH(QString, bar);
        auto* a = c()->findChild<QPushButton*>(page);
        auto* b = c()->findChild<QPushButton*>(bar);
        QVERIFY(a && b);
        // Tested from the page to the bar with on and from the bar to the page with off, so a
        // connection that runs one way only fails.
        a->setChecked(true);
        QVERIFY(b->isChecked());
        b->setChecked(false);
        QVERIFY(!a->isChecked());
        // readSettings copies the page switch onto the bar, but not CTCSS.
        const QSignalBlocker block(a);
        // With the page switch's signals blocked its change does not reach the bar, so the two now
        // disagree. That leaves readSettings() as the only thing that can bring them together.
        a->setChecked(true);
        QVERIFY(!b->isChecked());
        QSettings settings(dir.filePath(QStringLiteral("fresh.ini")), QSettings::IniFormat);
        c()->readSettings(&settings);
        QCOMPARE(b->isChecked(), page != QLatin1String("pbCtcssSw"));
        // The settings object ends with this function while the widget is shared with the next
        // row, so the widget is given null before that.
        c()->readSettings(nullptr);
    }

    void receiveStateWidgets()
    {
        const char* names[] = {"pbBin",  "pbNr",      "pbAnf",     "pbApf",      "pbDse",     "pbNb1",
                               "pbNb2",  "pbStereo",  "pbBreakIn", "pbCtcss",    "pbRit",     "pbXit",
                               "pbComp", "pbSql",     "pbVox",     "pbMute",     "pbRXEQ",    "pbSubRX",
                               "pbSplit", "cbAntHfRx", "cbAntHfTx", "cbAntVhfRx", "cbAntVhfTx"};
        // Guards the list itself: both loops run over it, and a name dropped by accident would
        // otherwise just go untested.
        QCOMPARE(int(sizeof names / sizeof *names), 23);
        c()->pbTXMode->setChecked(true);
        QVERIFY(!c()->pbRXMode->isChecked());
        for (const char* n : names)
            QVERIFY2(!c()->findChild<QWidget*>(QLatin1String(n))->isEnabled(), n);
        // The way back is checked as well, since a widget that stayed disabled after transmission
        // would be lost to the user.
        c()->pbRXMode->setChecked(true);
        for (const char* n : names)
            QVERIFY2(c()->findChild<QWidget*>(QLatin1String(n))->isEnabled(), n);
    }

    void ctcss()
    {
        QCOMPARE(c()->sbCtcssRxTone->value(), 71.9);
        QCOMPARE(c()->sbCtcssTxTone->value(), 71.9);
        // The slider holds an index into the tone table and the box shows the tone. Index 41 is
        // the last, 254.1.
        c()->slCtcssRxTone->setValue(41);
        QCOMPARE(c()->sbCtcssRxTone->value(), 254.1);
        // Indexes outside the table are brought to its nearest end: -5 gives the first tone, 67.0,
        // and 42 the last, 254.1.
        QVERIFY(QMetaObject::invokeMethod(c(), "onCtcssRxTone", Q_ARG(int, -5)));
        QCOMPARE(c()->sbCtcssRxTone->value(), 67.0);
        QVERIFY(QMetaObject::invokeMethod(c(), "onCtcssTxTone", Q_ARG(int, 42)));
        QCOMPARE(c()->sbCtcssTxTone->value(), 254.1);
        QCOMPARE(CentralWidgetTZ5::ctcssTone(12), double(100.0f));
    }

    void voxEcho()
    {
        DeviceManagerAbstract* hub = host->hub();
        QSignalSpy threshold(hub, SIGNAL(voxThresholdChanged(uint, int)));
        // The PC microphone is number 2 in the hub's threshold calls, which the first argument of
        // the signal confirms.
        c()->slVoxThrMicPc->setValue(-30);
        QCOMPARE(threshold.count(), 1);
        QCOMPARE(threshold.at(0).at(0).toUInt(), 2u);
        QCOMPARE(threshold.at(0).at(1).toInt(), -30);
        QCOMPARE(hub->voxThreshold(2), -30);
        // Takes a value that differs from the current one, or the hub might have nothing to
        // report: a slider at -44 goes to -45, any other to -44. The slider must follow without
        // answering, so the total is 2.
        hub->setVoxThreshold(0, c()->slVoxThrMic1->value() == -44 ? -45 : -44);
        QCOMPARE(c()->slVoxThrMic1->value(), hub->voxThreshold(0));
        QCOMPARE(threshold.count(), 2);

        QSignalSpy timeout(hub, SIGNAL(voxTimeoutChanged(int)));
        // The same idea for the timeout: 700 if it stands at 800, otherwise 800, and one signal in
        // all.
        hub->setVoxTimeout(c()->slVoxTimeout->value() == 800 ? 700 : 800);
        QCOMPARE(c()->slVoxTimeout->value(), hub->voxTimeout());
        QCOMPARE(timeout.count(), 1);
    }

    void voxKnob()
    {
        showWindow();
        host->w().showVoxCmpOptChanged(); // the knob works the page on screen
        // Exactly one microphone is selected, so the step has one slider to move and the values of
        // the other two, noted below, must stay.
        c()->pbMic2Sw->setChecked(true);
        c()->pbMic1Sw->setChecked(false);
        c()->pbMicPCSw->setChecked(false);
        c()->pbMicPultexSw->setChecked(false);
        c()->slVoxThrMic2->setValue(-40);
        const int v1 = c()->slVoxThrMic1->value(), v3 = c()->slVoxThrMicPc->value();
        host->w().onStepsVOX(1);
        QCOMPARE(c()->slVoxThrMic2->value(), -39);
        QCOMPARE(c()->slVoxThrMic1->value(), v1);
        QCOMPARE(c()->slVoxThrMicPc->value(), v3);
        // -6 and four steps would be -2, but the slider ends at -5 and the value stops there.
        c()->slVoxThrMic2->setValue(-6);
        c()->setStepVoxThreshold(4);
        QCOMPARE(c()->slVoxThrMic2->value(), -5);
        // Now the only selected microphone is one without a threshold slider in this test's view,
        // so the step must leave all three sliders where they are.
        c()->pbMicPultexSw->setChecked(true);
        c()->pbMic2Sw->setChecked(false);
        c()->setStepVoxThreshold(-3);
        QCOMPARE(c()->slVoxThrMic2->value(), -5);
        QCOMPARE(c()->slVoxThrMic1->value(), v1);
        QCOMPARE(c()->slVoxThrMicPc->value(), v3);
        const int nb1 = c()->slNb1Threshold->value();
        host->w().showDspOptChanged();
        host->w().onStepsNB1(-2);
        // One knob step is worth 5 on this slider, so -2 steps take off 10. qMax covers a start
        // less than 10 above the slider's minimum.
        QCOMPARE(c()->slNb1Threshold->value(), qMax(nb1 - 10, c()->slNb1Threshold->minimum()));
    }

    // A knob step changes a settings value only while that value's page is
    // on screen; the multi-purpose knob works only a shown page.
    void knobStepsOnShownPage_data()
    {
        QTest::addColumn<QString>("knob");
        QTest::addColumn<int>("page"); // -1: the pages hidden
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("moved");
        const int vox = SettingsControlTZ5::PageVoxComp, dsp = SettingsControlTZ5::PageDsp;
        // Two steps are turned in each row. VOX, COMP and the mixer volume move by 1 per step, so
        // -40 becomes -38; the noise blankers move by 5, so 250 becomes 260. In rows where the
        // page is hidden or another one is open, start and moved are equal.
        QTest::newRow("VOX, its page shown") << "VOX" << vox << "slVoxThrMic1" << -40 << -38;
        QTest::newRow("VOX, pages hidden") << "VOX" << -1 << "slVoxThrMic1" << -40 << -40;
        QTest::newRow("VOX, DSP page shown") << "VOX" << dsp << "slVoxThrMic1" << -40 << -40;
        QTest::newRow("COMP, its page shown") << "COMP" << vox << "slCompress" << 30 << 32;
        QTest::newRow("COMP, pages hidden") << "COMP" << -1 << "slCompress" << 30 << 30;
        QTest::newRow("NB1, its page shown") << "NB1" << dsp << "slNb1Threshold" << 250 << 260;
        QTest::newRow("NB1, pages hidden") << "NB1" << -1 << "slNb1Threshold" << 250 << 250;
        QTest::newRow("NB2, its page shown") << "NB2" << dsp << "slNb2Threshold" << 250 << 260;
        QTest::newRow("NB2, VOX page shown") << "NB2" << vox << "slNb2Threshold" << 250 << 250;
        QTest::newRow("multi-purpose, mixer shown") << "multi" << int(SettingsControlTZ5::PageMixer)
                                                    << "slMixerVolumeA" << -30 << -28;
        QTest::newRow("multi-purpose, pages hidden") << "multi" << -1 << "slMixerVolumeA" << -30 << -30;
    }
    void knobStepsOnShownPage()
    {
        QFETCH(QString, knob);
        QFETCH(int, page);
        QFETCH(QString, slider);
        QFETCH(int, start);
        QFETCH(int, moved);
        showWindow();
        auto* target = c()->findChild<QSlider*>(slider);
        QVERIFY(target);
        target->setValue(start);
        // setValue() limits the value to the slider's range without a word, so this makes sure
        // that the start was really reached.
        QCOMPARE(target->value(), start);
        c()->pbMic1Sw->setChecked(true);
        QStackedWidget* pages = c()->swFunctions;
        // For -1 the mixer page is made current and then hidden. In the hidden multi-purpose row
        // the right page is therefore current, and being hidden is the only reason left for the
        // knob to do nothing.
        pages->setCurrentIndex(page < 0 ? int(SettingsControlTZ5::PageMixer) : page);
        pages->setVisible(page >= 0);
        // The window is shared, so a focus left by an earlier row is cleared before the
        // multi-purpose knob is turned.
        host->w().settingsControl()->resetFocus();
        KnobControl* knobs = KnobControl::instance();
        if (knob == QLatin1String("VOX"))
            knobs->setStepsVOX(2);
        else if (knob == QLatin1String("COMP"))
            knobs->setStepsCOMP(2);
        else if (knob == QLatin1String("NB1"))
            knobs->setStepsNB1(2);
        else if (knob == QLatin1String("NB2"))
            knobs->setStepsNB2(2);
        else {
            QTest::qWait(SettingsControlTZ5::KnobIntervalMs + 10); // past the knob's rate limit
            knobs->setMultiStep(3, 2);
        }
        QCOMPARE(target->value(), moved);
        pages->hide();
    }

    void compressorPair()
    {
        // The slider counts tenths of the box's value: 35 is 3.5, and 2.9 is 29.
        c()->slCompress->setValue(35);
        QCOMPARE(c()->sbCompress->value(), 3.5);
        c()->sbCompress->setValue(2.9);
        QCOMPARE(c()->slCompress->value(), 29);
        // Setting the slider sets the box, which may set the slider in turn. Each position must
        // survive that round trip; a conversion that cut a result just below a whole number would
        // move the slider down by one.
        for (int v = 0; v <= 100; ++v) {
            c()->slCompress->setValue(v);
            QCOMPARE(c()->slCompress->value(), v);
        }
    }

    void wfmStereo()
    {
        // The button belongs to mode 9 on receiver 0. The same mode on receiver 1 must not bring
        // it up, and leaving the mode hides it again.
        c()->onMode(1, 9);
        QVERIFY(c()->pbRxWfmStereo->isHidden());
        c()->onMode(0, 9);
        QVERIFY(!c()->pbRxWfmStereo->isHidden());
        c()->onMode(0, 4);
        QVERIFY(c()->pbRxWfmStereo->isHidden());
        // Choosing the mode in the box has to lead to the same result as the call to onMode().
        c()->cbMode->setCurrentIndex(9);
        QVERIFY(!c()->pbRxWfmStereo->isHidden());
    }

    void hfTransmitEnable()
    {
        // The antenna number counts from 0, so 2 is the button of A3.
        QMetaObject::invokeMethod(c(), "onTxHfEnableChanged", Q_ARG(int, 2), Q_ARG(bool, false));
        QVERIFY(!c()->pbHfA3Tx->isEnabled());
        // 4 is past the last antenna and must not be taken for A4, whose button stays enabled.
        QMetaObject::invokeMethod(c(), "onTxHfEnableChanged", Q_ARG(int, 4), Q_ARG(bool, false));
        QVERIFY(c()->pbHfA4Tx->isEnabled());
        // With -1 the button of A3 is enabled again, even though the flag passed is false.
        QMetaObject::invokeMethod(c(), "onTxHfEnableChanged", Q_ARG(int, -1), Q_ARG(bool, false));
        QVERIFY(c()->pbHfA3Tx->isEnabled());
    }

    void utilityLost()
    {
        QSignalSpy spy(c(), SIGNAL(speakersEnableChanged(bool)));
        c()->pbSpeaker->setEnabled(true);
        // connect is a signal of the utility client here, not QObject::connect(). False reports
        // that the utility is gone; the speaker button is enabled beforehand so that its being
        // disabled can be seen.
        emit c()->utilityClient()->connect(false);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!spy.at(0).at(0).toBool());
        QVERIFY(!c()->pbSpeaker->isEnabled() && !c()->pbSdrSound->isEnabled() && !c()->pbPcSound->isEnabled());
    }

    void profileTable()
    {
        CentralWidgetTZ5* w = c();
        for (const char* n : {"Alpha", "Bravo", "Charlie"})
            w->addProfile(QLatin1String(n));
        w->setActiveProfile(QStringLiteral("Bravo"));
        QCOMPARE(profileRows(w), QStringList({"Alpha", "* Bravo", "Charlie"}));
        QCOMPARE(w->currentProfile(), QStringLiteral("Bravo"));
        w->setActiveProfile(QStringLiteral("Charlie"));
        QCOMPARE(profileRows(w), QStringList({"Alpha", "Bravo", "* Charlie"}));
        // Making the active profile active again must not put a second mark in front of its name.
        w->setActiveProfile(QStringLiteral("Charlie"));
        QCOMPARE(profileRows(w), QStringList({"Alpha", "Bravo", "* Charlie"}));
        // A name that is not in the table takes the mark from the old profile and gives it to
        // none, so there is no current profile afterwards.
        w->setActiveProfile(QStringLiteral("Delta"));
        QCOMPARE(profileRows(w), QStringList({"Alpha", "Bravo", "Charlie"}));
        QCOMPARE(w->currentProfile(), QString());
        // A deleted active profile leaves the list too.
        w->selectProfile(QStringLiteral("Charlie"));
        w->removeProfile(QStringLiteral("Charlie"));
        QCOMPARE(profileRows(w), QStringList({"Alpha", "Bravo"}));
        w->removeProfile(QStringLiteral("Alpha"));
        // Removing a name that is not in the table changes nothing.
        w->removeProfile(QStringLiteral("Zulu"));
        QCOMPARE(profileRows(w), QStringList({"Bravo"}));
    }

    void profileButtons()
    {
        CentralWidgetTZ5* w = c();
        QSignalSpy changed(&host->w(), SIGNAL(profileChanged(QString)));
        QSignalSpy updated(&host->w(), SIGNAL(profileUpdated(QString)));
        QSignalSpy removed(&host->w(), SIGNAL(profileRemoved(QString)));
        w->pbProfileApply->click();
        QCOMPARE(changed.count(), 0); // no rows
        w->addProfile(QStringLiteral("AB"));
        w->addProfile(QStringLiteral("Bravo"));
        // A row whose text is the mark and nothing else. Without its mark the name is empty, so
        // the buttons must send nothing for it.
        w->addProfile(QStringLiteral("* "));
        w->setActiveProfile(QStringLiteral("Bravo"));
        w->tbProfiles->selectRow(2); // the whole text is the mark
        for (QPushButton* b : {w->pbProfileApply, w->pbProfileUpdate, w->pbProfileDelete})
            b->click();
        QCOMPARE(changed.count() + updated.count() + removed.count(), 0);
        // Moves the selection from row 2 up to row 1, which reads "* Bravo"; the selected name
        // comes without the mark.
        w->onPrevProfileSelected();
        QCOMPARE(w->selectedProfile(), QStringLiteral("Bravo"));
        for (QPushButton* b : {w->pbProfileApply, w->pbProfileUpdate, w->pbProfileDelete})
            b->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("Bravo"));
        // A double click applies the row like the button does. Row 1 still holds Bravo although
        // delete was clicked: the button only sends the request, and the row goes when
        // removeProfile() is called.
        emit w->tbProfiles->cellDoubleClicked(1, 0);
        QCOMPARE(changed.last().at(0).toString(), QStringLiteral("Bravo"));
        emit w->tbProfiles->cellDoubleClicked(2, 0); // the whole text is the mark
        QCOMPARE(changed.count(), 2);
        w->tbProfiles->selectRow(0);
        // Two steps down from row 0 reach the last row, 2. Three steps up are one more than needed
        // and must stop at row 0.
        w->onNextProfileSelected();
        w->onNextProfileSelected();
        QCOMPARE(w->tbProfiles->currentRow(), 2);
        w->onPrevProfileSelected();
        w->onPrevProfileSelected();
        w->onPrevProfileSelected();
        QCOMPARE(w->tbProfiles->currentRow(), 0);
    }

    // ADD takes a name of any length: a short one can be applied, updated
    // and deleted like any other. Only a row that is nothing but the mark
    // names no profile.
    void shortProfileNames_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("name");
        QTest::newRow("one character") << "A" << false << "A";
        QTest::newRow("two characters") << "AB" << false << "AB";
        // The table then shows "* AB", and the buttons still have to send "AB". An unmarked "AB"
        // has the same length as the mark, so the mark must be recognised by its text and not by
        // cutting two characters off.
        QTest::newRow("two characters, active") << "AB" << true << "AB";
        QTest::newRow("one character, active") << "7" << true << "7";
        QTest::newRow("three characters") << "ABC" << false << "ABC";
        QTest::newRow("only the mark") << "* " << false << "";
    }
    void shortProfileNames()
    {
        QFETCH(QString, row);
        QFETCH(bool, active);
        QFETCH(QString, name);
        CentralWidgetTZ5* w = c();
        // The window is shared, so rows of the data row before are cleared. Other takes row 0 and
        // the name under test is then always row 1.
        w->tbProfiles->setRowCount(0);
        w->addProfile(QStringLiteral("Other"));
        w->addProfile(row);
        if (active)
            w->setActiveProfile(row);
        QCOMPARE(profileRows(w).last(), active ? QStringLiteral("* ") + row : row);
        w->tbProfiles->selectRow(1);
        QCOMPARE(w->selectedProfile(), name);
        QSignalSpy changed(&host->w(), SIGNAL(profileChanged(QString)));
        QSignalSpy updated(&host->w(), SIGNAL(profileUpdated(QString)));
        QSignalSpy removed(&host->w(), SIGNAL(profileRemoved(QString)));
        for (QPushButton* b : {w->pbProfileApply, w->pbProfileUpdate, w->pbProfileDelete})
            b->click();
        // An empty name stands for a row that names no profile, for which none of the three
        // buttons may send anything.
        const int expected = name.isEmpty() ? 0 : 1;
        QCOMPARE(changed.count(), expected);
        QCOMPARE(updated.count(), expected);
        QCOMPARE(removed.count(), expected);
        if (expected)
            QCOMPARE(removed.at(0).at(0).toString(), name);
    }

    void profileNameReturn()
    {
        CentralWidgetTZ5* w = c();
        QSignalSpy added(&host->w(), SIGNAL(profileAdded(QString)));
        // Return on an empty field must not ask for a profile without a name.
        QTest::keyClick(w->leProfileNameTZ5, Qt::Key_Return);
        QCOMPARE(added.count(), 0);
        QTest::keyClicks(w->leProfileNameTZ5, QStringLiteral("Field day"));
        QTest::keyClick(w->leProfileNameTZ5, Qt::Key_Return);
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toString(), QStringLiteral("Field day"));
        // Return only sends the request and leaves the text alone. The field is cleared and the
        // row appears when the owner answers with addProfile().
        QCOMPARE(w->leProfileNameTZ5->text(), QStringLiteral("Field day"));
        host->w().addProfile(QStringLiteral("Field day"));
        QVERIFY(w->leProfileNameTZ5->text().isEmpty());
        QCOMPARE(profileRows(w), QStringList({"Field day"}));
    }

    // -- settings -------------------------------------------------------

    void settingsReadByConfigparser()
    {
        freshSettings();
        // Gives the fifth key a function other than its default, so the file must show a changed
        // value among the defaults.
        QVERIFY(QMetaObject::invokeMethod(&host->w(), "doFunction", Q_ARG(int, 4),
                                          Q_ARG(MainWindowTZ5::FunctionID, MainWindowTZ5::Speaker)));
        c()->pbRXAfterTune->setChecked(false);
        const QString path = dir.filePath(QStringLiteral("written.ini"));
        QFile::remove(path);
        {
            // The block ends the object so that the file is written in full before the other
            // process opens it.
            QSettings settings(path, QSettings::IniFormat);
            host->w().writeSettings(&settings);
        }
        // Reads the file with a parser that shares no code with Qt. The option names keep their
        // case, as configparser would otherwise turn them to lower case, and interpolation is off
        // so that a percent sign is plain text. QSettings writes a subgroup into the key with a
        // backslash; the four in this source reach Python as two and stand for one.
        const QString script = QStringLiteral(
            "import configparser, sys\n"
            "c = configparser.ConfigParser(interpolation=None)\n"
            "c.optionxform = str\n"
            "c.read(sys.argv[1])\n"
            "g = c['GuiTZ5']\n"
            "print(g['RxAfterTune'])\n"
            "print(','.join(g['FunctionsTZ5\\\\Function%d' % k] for k in range(10)))\n"
            "print(g['AtuMode'])\n"
            "print('WinState' in g)\n");
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
        QVERIFY(python.waitForFinished(120000));
        QCOMPARE(python.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
        QCOMPARE(lines.value(0), QStringLiteral("false"));
        // The functions of the ten keys in order. The fifth is 14, the speaker function set above;
        // the other nine are the defaults from freshSettings().
        QCOMPARE(lines.value(1), QStringLiteral("1,12,3,4,14,6,2,0,15,13"));
        QCOMPARE(lines.value(2), QStringLiteral("0"));
        QCOMPARE(lines.value(3), QStringLiteral("True"));
    }

    void winStateRestoresDock()
    {
        host->w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&host->w(), 120000));
        QDockWidget* dock = host->w().bandScopeDock();
        // The dock is at the bottom and hidden by default. Moving it to the top and showing it
        // makes both properties differ from what a new window has.
        c()->addDockWidget(Qt::TopDockWidgetArea, dock);
        dock->show();
        const QString path = dir.filePath(QStringLiteral("state.ini"));
        QFile::remove(path);
        {
            QSettings settings(path, QSettings::IniFormat);
            host->w().writeSettings(&settings);
        }
        host->destroy();
        host->build();
        host->w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&host->w(), 120000));
        // Shows that the new window does not bring the dock up by itself, so its return after
        // readSettings() comes from the stored state.
        QVERIFY(host->w().bandScopeDock()->isHidden());
        QSettings settings(path, QSettings::IniFormat);
        host->w().readSettings(&settings);
        QVERIFY(!host->w().bandScopeDock()->isHidden());
        QCOMPARE(c()->dockWidgetArea(host->w().bandScopeDock()), Qt::TopDockWidgetArea);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestTZ5Window)
#include "tst_tz5_window.moc"
