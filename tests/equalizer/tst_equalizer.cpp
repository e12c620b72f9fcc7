// Equalizer: band levels and their announcements, presets made by typing,
// selected, removed, the right click, the switch, and the "RxEqPresets"
// settings group written, read back (also by Python's configparser) and
// read from damaged files.
#include "Equalizer.h"
#include "ui_Equalizer.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The neutral state: bandCount levels, all 0.
QList<int> flat() { return QList<int>() << QVector<int>(Equalizer::bandCount, 0).toList(); }

// Starts from the flat state and sets the bands named, so levels({{3, 5}}) is 5 in band 3 and 0
// elsewhere. Band numbers must be below bandCount.
QList<int> levels(std::initializer_list<std::pair<int, int>> bands)
{
    QList<int> out = flat();
    for (const auto& b : bands)
        out[b.first] = b.second;
    return out;
}

// Reads the names from the combo box, not from the presets, so the tests see what the user sees.
QStringList entries(const Equalizer& eq)
{
    QStringList out;
    for (int i = 0; i < eq.ui->cbRxEqProfile->count(); ++i)
        out << eq.ui->cbRxEqProfile->itemText(i);
    return out;
}

QSlider* slider(Equalizer& eq, int band)
{
    // The position in this list is the band number used by rxEqValue() and setRxLevel(), from 0
    // for 31 Hz to 17 for 16 kHz. A changed order would move the wrong slider in the tests.
    const QList<QSlider*> bands{eq.ui->slRx31Hz,   eq.ui->slRx63Hz,   eq.ui->slRx87Hz,    eq.ui->slRx125Hz,
                                eq.ui->slRx175Hz,  eq.ui->slRx250Hz,  eq.ui->slRx350Hz,   eq.ui->slRx500Hz,
                                eq.ui->slRx700Hz,  eq.ui->slRx1kHz,   eq.ui->slRx1_4kHz,  eq.ui->slRxk2kHz,
                                eq.ui->slRx2_8kHz, eq.ui->slRx4kHz,   eq.ui->slRx5_6kHz,  eq.ui->slRx8kHz,
                                eq.ui->slRx11_2kHz, eq.ui->slRx16kHz};
    return bands.at(band);
}

void typeName(Equalizer& eq, const QString& name)
{
    // Enters the name key by key and ends with Return, so it takes the same path as a user's
    // typing. An empty name sends Return alone.
    QLineEdit* edit = eq.ui->cbRxEqProfile->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Runs one step of the small operation language of the table below.
void run(Equalizer& eq, const QString& op)
{
    // Empty parts are kept by the split, so "type " gives two words, the second one empty, and
    // w[1] exists for the row with an empty name.
    const QStringList w = op.split(' ');
    // The entry count is free so that lists of a wrong length can be passed. "value 18 4=20 5=-3"
    // makes 18 zeros and then sets bands 4 and 5.
    if (w[0] == "value") { // value N [band=level]: setRxEqValue with N entries
        QList<int> list;
        for (int i = 0; i < w[1].toInt(); ++i)
            list << 0;
        for (int i = 2; i < w.size(); ++i) {
            const QStringList bl = w[i].split('=');
            list[bl[0].toInt()] = bl[1].toInt();
        }
        eq.setRxEqValue(list);
    } else if (w[0] == "level") { // level BAND VALUE: setRxLevel
        eq.setRxLevel(w[1].toUInt(), w[2].toInt());
    } else if (w[0] == "type") {
        typeName(eq, w[1]);
    } else if (w[0] == "select") {
        eq.ui->cbRxEqProfile->setCurrentIndex(w[1].toInt());
    } else if (w[0] == "move") { // move BAND VALUE: the user moves a slider
        // Setting the slider's own value stands for a drag and goes through the slider's signal,
        // unlike "level", which calls the panel's method.
        slider(eq, w[1].toInt())->setValue(w[2].toInt());
    } else if (w[0] == "remove") {
        QTest::mouseClick(eq.ui->pbRxEqRemove, Qt::LeftButton);
    } else if (w[0] == "reset") {
        QTest::mouseClick(eq.ui->pbEqRxReset, Qt::LeftButton);
    } else if (w[0] == "right") { // right BAND: right button released over it
        QSlider* s = slider(eq, w[1].toInt());
        // Sends the release without a press before it, as the release is what the panel has to
        // react to.
        QTest::mouseRelease(s, Qt::RightButton, Qt::NoModifier, s->rect().center());
    } else if (w[0] == "enable") {
        eq.setRxEqEnable(w[1] == "1");
    } else {
        // Ends this function only. The caller goes on with its next step, but the test is already
        // marked as failed.
        QFAIL(qPrintable("unknown step " + op));
    }
}

// Checks the rule the panel depends on: every preset has a level for each band, and there are as
// many presets as combo entries, so an entry's index also finds its preset.
bool allPresetsWhole(const Equalizer& eq)
{
    for (const Equalizer::Preset& p : eq.presets()) {
        if (p.levels.size() != Equalizer::bandCount)
            return false;
    }
    return eq.presets().size() == eq.ui->cbRxEqProfile->count();
}
} // namespace

// The tests work on the panel's own widgets and compare three views of its state: the levels it
// returns, the preset list with the combo box, and the signals sent. The settings tests add the
// INI file as a fourth. Entry 0 is the custom preset, which is always there.
class tst_equalizer : public QObject
{
    Q_OBJECT
private slots:
    void newPanel();
    void operations_data();
    void operations();
    void outsideBand();
    void readSettings_data();
    void readSettings();
    void roundTrip();
    void configParser();
    void readTwice();
    void screenshots();
};

void tst_equalizer::newPanel()
{
    Equalizer eq(nullptr);
    QCOMPARE(eq.objectName(), QStringLiteral("DialogEqualizer"));
    // The custom entry exists from the start, so the preset list is never empty.
    QCOMPARE(entries(eq), QStringList{"Custom"});
    QCOMPARE(eq.rxEqValue(), flat());
    QVERIFY(!eq.isRxEqEnable());
    QCOMPARE(eq.ui->lbRxValue1k->text(), QStringLiteral("0"));
    QSignalSpy closed(&eq, &Equalizer::sClose);
    eq.show();
    eq.close();
    QCOMPARE(closed.count(), 1);
    // The close signal carries false, which is how the owner learns that the panel has gone.
    QCOMPARE(closed.at(0).at(0).toBool(), false);
}

void tst_equalizer::operations_data()
{
    // setup: steps before counting; ops: the steps counted.
    QTest::addColumn<QStringList>("setup");
    // The steps in setup build the starting state, and their signals are not counted. Those in ops
    // are the ones under test.
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<int>("emitted");       // changedValueRxEq
    QTest::addColumn<QList<int>>("shown");  // levels after
    QTest::addColumn<int>("current");       // current entry after
    QTest::addColumn<QStringList>("names"); // entries after
    // False in the one row where a signal on the way carries other levels than the last one.
    QTest::addColumn<bool>("every");        // every announcement carries the final levels

    const QStringList custom{"Custom"};
    // A list of the wrong length is ignored as a whole: no level changes and nothing is announced.
    // The next row shows the same for a longer list that has a level set.
    QTest::newRow("17 values") << QStringList{} << QStringList{"value 17"} << 0 << flat() << 0 << custom << true;
    QTest::newRow("19 values") << QStringList{} << QStringList{"value 19 3=4"} << 0 << flat() << 0 << custom << true;
    // A list of the right length is announced once even when it changes nothing.
    QTest::newRow("18 values equal to the shown") << QStringList{} << QStringList{"value 18"} << 1 << flat() << 0
                                                  << custom << true;
    // Levels above the range are cut to 15, and the list is still announced once, with the cut
    // value.
    QTest::newRow("a value of 20 shows 15") << QStringList{} << QStringList{"value 18 4=20 5=-3"} << 1
                                            << levels({{4, 15}, {5, -3}}) << 0 << custom << true;
    // Band 18 is one past the last. No level changes, yet one announcement is still made, with the
    // levels as they were.
    QTest::newRow("setRxLevel(18, 5)") << QStringList{} << QStringList{"level 18 5"} << 1 << flat() << 0 << custom << true;
    // A single level that really changes is announced twice, both times with the final levels.
    QTest::newRow("setRxLevel(3, 5)") << QStringList{} << QStringList{"level 3 5"} << 2 << levels({{3, 5}}) << 0
                                      << custom << true;
    QTest::newRow("setRxLevel(3, 40) is limited") << QStringList{} << QStringList{"level 3 40"} << 2
                                                  << levels({{3, 15}}) << 0 << custom << true;
    // Return stores the shown levels under the new name and makes that entry current. As the
    // levels stay the same, nothing is announced.
    QTest::newRow("typed name and Return") << QStringList{"value 18 2=6"} << QStringList{"type Evening"} << 0
                                           << levels({{2, 6}}) << 1 << QStringList{"Custom", "Evening"} << true;
    // The name is matched without regard to case. "evening" selects the held "Evening", which
    // keeps its spelling and its levels, and brings back the 6 in band 2.
    QTest::newRow("typed name already held selects it")
        << QStringList{"value 18 2=6", "type Evening", "reset"} << QStringList{"type evening"} << 1
        << levels({{2, 6}}) << 1 << QStringList{"Custom", "Evening"} << true;
    QTest::newRow("empty name adds nothing") << QStringList{} << QStringList{"type "} << 0 << flat() << 0 << custom << true;
    QTest::newRow("selecting a named preset")
        << QStringList{"value 18 2=6 9=-4", "type Evening", "reset"} << QStringList{"select 1"} << 1
        << levels({{2, 6}, {9, -4}}) << 1 << QStringList{"Custom", "Evening"} << true;
    // The preset's levels stay as the base: band 0 becomes 3 while bands 2 and 9 keep 6 and -4.
    // The result belongs to the custom entry, and the named preset is left as it was.
    QTest::newRow("a slider move after it makes the custom entry current")
        << QStringList{"value 18 2=6 9=-4", "type Evening", "reset", "select 1"} << QStringList{"move 0 3"} << 1
        << levels({{0, 3}, {2, 6}, {9, -4}}) << 0 << QStringList{"Custom", "Evening"} << true;
    QTest::newRow("reset") << QStringList{"value 18 2=6"} << QStringList{"reset"} << 1 << flat() << 0 << custom << true;
    // The custom entry can't be removed, so with it current the button does nothing and the named
    // preset stays.
    QTest::newRow("remove with the custom entry current")
        << QStringList{"type Evening", "select 0"} << QStringList{"remove"} << 0 << flat() << 0
        << QStringList{"Custom", "Evening"} << true;
    QTest::newRow("remove with Custom the only entry") << QStringList{} << QStringList{"remove"} << 0 << flat() << 0
                                                       << custom << true;
    // Evening holds 2 in band 1, and the custom entry then gets 7. Removing Evening while it is
    // shown goes back to the custom entry, so the 7 returns with one announcement.
    QTest::newRow("remove the current named preset")
        << QStringList{"value 18 1=2", "type Evening", "value 18 1=7", "select 1"} << QStringList{"remove"} << 1
        << levels({{1, 7}}) << 0 << custom << true;
    // Removing A, between Custom and B, announces twice, and the first of the two need not carry
    // the final levels. What counts is that the last one does and that B survives.
    QTest::newRow("remove the middle of three")
        << QStringList{"value 18 1=2", "type A", "value 18 1=4", "type B", "value 18 1=7", "select 1"}
        << QStringList{"remove"} << 2 << levels({{1, 7}}) << 0 << QStringList{"Custom", "B"} << false;
    // A right click returns the band under it to 0. In the next row the slider is at 0 already, so
    // nothing is announced and band 5 keeps its 6.
    QTest::newRow("right release over a slider at +6") << QStringList{"value 18 5=6"} << QStringList{"right 5"} << 1
                                                       << flat() << 0 << custom << true;
    QTest::newRow("right release over a slider at 0") << QStringList{"value 18 5=6"} << QStringList{"right 4"} << 0
                                                      << levels({{5, 6}}) << 0 << custom << true;
}

void tst_equalizer::operations()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, ops);
    QFETCH(int, emitted);
    QFETCH(QList<int>, shown);
    QFETCH(int, current);
    QFETCH(QStringList, names);
    QFETCH(bool, every);
    Equalizer eq(nullptr);
    eq.show();
    // The simulated clicks need a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&eq));
    for (const QString& op : setup)
        run(eq, op);
    // The spy is made after the setup steps, so their signals do not count.
    QSignalSpy spy(&eq, &Equalizer::changedValueRxEq);
    for (const QString& op : ops)
        run(eq, op);
    QCOMPARE(spy.count(), emitted);
    for (const auto& args : spy) {
        const QList<int> announced = args.at(0).value<QList<int>>();
        QCOMPARE(announced.size(), Equalizer::bandCount);
        if (every)
            QCOMPARE(announced, shown);
    }
    // Whatever came before, the last announcement must match the final levels, or a listener would
    // be left with old ones.
    if (!spy.isEmpty())
        QCOMPARE(spy.last().at(0).value<QList<int>>(), shown);
    QCOMPARE(eq.rxEqValue(), shown);
    QCOMPARE(eq.ui->cbRxEqProfile->currentIndex(), current);
    QCOMPARE(entries(eq), names);
    QVERIFY(allPresetsWhole(eq));
    // The value labels show the levels.
    QCOMPARE(eq.ui->lbRxValue31->text(), QString::number(shown[0]));
    QCOMPARE(eq.ui->lbRxValue175->text(), QString::number(shown[4]));
    // The custom preset follows whatever was not a preset selection.
    if (current == 0)
        QCOMPARE(eq.presets().at(0).levels.toList(), shown);
    // Named presets never change after they were created.
    if (names.contains("Evening") && setup.contains("type Evening"))
        QCOMPARE(eq.presets().at(1).levels.at(2), setup.first().contains("2=6") ? 6 : 0);
}

void tst_equalizer::outsideBand()
{
    Equalizer eq(nullptr);
    // Both end bands hold a level, so the 0 expected for -1 and 18 can't be a neighbour's value.
    QList<int> list = levels({{0, 9}, {17, -9}});
    eq.setRxEqValue(list);
    QCOMPARE(eq.rxLevel(-1), 0);
    QCOMPARE(eq.rxLevel(18), 0);
    QCOMPARE(eq.rxLevel(0), 9);
    QCOMPARE(eq.rxLevel(17), -9);
    QSignalSpy enabled(&eq, &Equalizer::changedEnableRxEq);
    eq.setRxEqEnable(true);
    // Switching on what is already on must not be announced again, so two calls give one signal.
    eq.setRxEqEnable(true);
    QCOMPARE(enabled.count(), 1);
    QVERIFY(eq.isRxEqEnable());
    eq.set4K(true);
    QCOMPARE(eq.ui->tbEqualizer->tabText(0), QStringLiteral("Receiver"));
}

void tst_equalizer::readSettings_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("custom");
    QTest::addColumn<QList<int>>("shown");

    // The backslashes are how QSettings writes subgroups in an INI key, and @ByteArray(...) is its
    // form for a byte array. %1 takes the current preset and %2 one level of Morning. Levels not
    // listed read as 0, and preset0 becomes "Custom" whatever its stored name.
    const QString three = "[Receiver0]\n"
                          "RxEqPresets\\Presets=3\n"
                          "RxEqPresets\\CurrentPresets=%1\n"
                          "RxEqPresets\\preset0\\Name=@ByteArray(Whatever)\n"
                          "RxEqPresets\\preset0\\Level0=4\n"
                          "RxEqPresets\\preset1\\Name=@ByteArray(Morning)\n"
                          "RxEqPresets\\preset1\\Level3=%2\n"
                          "RxEqPresets\\preset2\\Name=@ByteArray(Night)\n"
                          "RxEqPresets\\preset2\\Level17=-15\n";
    QTest::newRow("three presets, custom current")
        << three.arg(0).arg(5) << QStringList{"Custom", "Morning", "Night"} << 0 << levels({{0, 4}})
        << levels({{0, 4}});
    // The custom preset keeps its own stored levels while the panel shows those of Night.
    QTest::newRow("three presets, Night current")
        << three.arg(2).arg(5) << QStringList{"Custom", "Morning", "Night"} << 2 << levels({{0, 4}})
        << levels({{17, -15}});
    // A stored level out of range becomes 0, whereas setRxEqValue() cuts it to 15. Morning has no
    // other level, so the panel ends up flat.
    QTest::newRow("a level of 20 reads 0") << three.arg(1).arg(20) << QStringList{"Custom", "Morning", "Night"} << 1
                                           << levels({{0, 4}}) << flat();
    QTest::newRow("a level of abc reads 0") << three.arg(1).arg("abc") << QStringList{"Custom", "Morning", "Night"}
                                            << 1 << levels({{0, 4}}) << flat();
    // An index past the last entry falls back to the custom preset, whose level of 4 in band 0 is
    // then shown.
    QTest::newRow("CurrentPresets 7 with three entries") << three.arg(7).arg(5)
                                                         << QStringList{"Custom", "Morning", "Night"} << 0
                                                         << levels({{0, 4}}) << levels({{0, 4}});
    // With a negative count no group is read, not even preset0, so the custom preset stays flat. A
    // missing count, in the next row, has the same effect.
    QTest::newRow("Presets -2") << QString(three.arg(0).arg(5)).replace("Presets=3", "Presets=-2")
                                << QStringList{"Custom"} << 0 << flat() << flat();
    QTest::newRow("no Presets") << QString(three.arg(0).arg(5)).replace("RxEqPresets\\Presets=3\n", "")
                                << QStringList{"Custom"} << 0 << flat() << flat();
    // The highest group is preset2, so three entries are made although the count says 5. The gap
    // at 1 becomes a preset with an empty name, which keeps the later index in place.
    QTest::newRow("count above the groups present (missing group 1)")
        << QString("[Receiver0]\nRxEqPresets\\Presets=5\nRxEqPresets\\preset2\\Name=@ByteArray(Late)\n")
        << QStringList{"Custom", "", "Late"} << 0 << flat() << flat();
    // A damaged count ends at the groups the file holds.
    QTest::newRow("Presets 2147483647 over two groups")
        << QString("[Receiver0]\nRxEqPresets\\Presets=2147483647\nRxEqPresets\\CurrentPresets=1\n"
                   "RxEqPresets\\preset0\\Level1=1\nRxEqPresets\\preset1\\Name=@ByteArray(Only)\n"
                   "RxEqPresets\\preset1\\Level2=2\n")
        << QStringList{"Custom", "Only"} << 1 << levels({{1, 1}}) << levels({{2, 2}});
    // A group numbered as high as an int goes lies past any count.
    QTest::newRow("a group preset2147483647")
        << QString("[Receiver0]\nRxEqPresets\\Presets=2147483647\nRxEqPresets\\CurrentPresets=1\n"
                   "RxEqPresets\\preset0\\Level1=1\nRxEqPresets\\preset1\\Name=@ByteArray(Only)\n"
                   "RxEqPresets\\preset2147483647\\Name=@ByteArray(Far)\n")
        << QStringList{"Custom", "Only"} << 1 << levels({{1, 1}}) << flat();
    // Nor does one numbered in the millions make that many presets.
    QTest::newRow("a group preset2147483646")
        << QString("[Receiver0]\nRxEqPresets\\Presets=2147483647\nRxEqPresets\\CurrentPresets=1\n"
                   "RxEqPresets\\preset0\\Level1=1\nRxEqPresets\\preset1\\Name=@ByteArray(Only)\n"
                   "RxEqPresets\\preset2147483646\\Name=@ByteArray(Far)\n")
        << QStringList{"Custom", "Only"} << 1 << levels({{1, 1}}) << flat();
}

void tst_equalizer::readSettings()
{
    QFETCH(QString, ini);
    QFETCH(QStringList, names);
    QFETCH(int, current);
    QFETCH(QList<int>, custom);
    QFETCH(QList<int>, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    {
        // The inner block closes the file, so its text is on disk before QSettings opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    }
    Equalizer eq(nullptr);
    QSignalSpy spy(&eq, &Equalizer::changedValueRxEq);
    QSettings settings(path, QSettings::IniFormat);
    // The caller opens the receiver's group, and the panel reads its keys relative to it.
    settings.beginGroup("Receiver0");
    QElapsedTimer clock;
    clock.start();
    eq.readSettings(&settings);
    // The time taken matters for the rows with a huge count or group number, which must not lead
    // to billions of steps.
    qInfo("read in %lld ms", static_cast<long long>(clock.elapsed()));
    settings.endGroup();
    QCOMPARE(entries(eq), names);
    QCOMPARE(eq.ui->cbRxEqProfile->currentIndex(), current);
    QCOMPARE(eq.presets().at(0).name, QStringLiteral("Custom"));
    QCOMPARE(eq.presets().at(0).levels.toList(), custom);
    QVERIFY(allPresetsWhole(eq));
    // The stored current preset is applied at once unless it is the custom
    // one, and again by the delayed update.
    QCOMPARE(spy.count(), current == 0 ? 0 : 1);
    // The delayed update runs from the event loop, so it can't have come before this wait. It
    // announces the shown levels even when the custom preset is current.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.last().at(0).value<QList<int>>(), shown);
    QCOMPARE(eq.rxEqValue(), shown);
}

namespace {
// A panel with two named presets, the second current.
void fill(Equalizer& eq)
{
    // Each typed name stores the levels shown at that moment, so Voice gets a and Music gets b.
    QList<int> a = levels({{0, 3}, {8, -7}});
    eq.setRxEqValue(a);
    typeName(eq, "Voice");
    QList<int> b = levels({{17, 15}, {1, -15}});
    eq.setRxEqValue(b);
    typeName(eq, "Music");
    // This goes to the custom entry and leaves Music untouched. The panel ends with three
    // different presets, so a mix-up between them would show.
    QList<int> c = levels({{4, 2}});
    eq.setRxEqValue(c);
    eq.ui->cbRxEqProfile->setCurrentIndex(2);
}
} // namespace

void tst_equalizer::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    Equalizer first(nullptr);
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    fill(first);
    QCOMPARE(entries(first), (QStringList{"Custom", "Voice", "Music"}));
    {
        // The block ends the settings object, which writes the file before the second panel reads
        // it.
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup("Receiver1");
        first.writeSettings(&settings);
        settings.endGroup();
    }
    Equalizer second(nullptr);
    QSignalSpy spy(&second, &Equalizer::changedValueRxEq);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup("Receiver1");
        second.readSettings(&settings);
        settings.endGroup();
    }
    QCOMPARE(entries(second), entries(first));
    QCOMPARE(second.ui->cbRxEqProfile->currentIndex(), 2);
    QCOMPARE(second.presets().size(), first.presets().size());
    for (int i = 0; i < first.presets().size(); ++i) {
        QCOMPARE(second.presets().at(i).name, first.presets().at(i).name);
        QCOMPARE(second.presets().at(i).levels, first.presets().at(i).levels);
    }
    QCOMPARE(second.rxEqValue(), first.rxEqValue());
    // Music is current and not the custom entry, so its levels are announced at once, before the
    // delayed update has had a chance to run.
    QCOMPARE(spy.count(), 1);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.last().at(0).value<QList<int>>(), first.rxEqValue());

    // Fewer presets written later leave no stale groups behind.
    first.ui->cbRxEqProfile->setCurrentIndex(2);
    // Entry 2 is Music. Its removal leaves two presets, while the file still holds three groups
    // from the first save.
    QTest::mouseClick(first.ui->pbRxEqRemove, Qt::LeftButton);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup("Receiver1");
        first.writeSettings(&settings);
        // Read through the same object with Receiver1 still open, so the key is relative to that
        // group.
        QCOMPARE(settings.value("RxEqPresets/Presets").toInt(), 2);
        QVERIFY(!settings.childGroups().isEmpty());
        settings.beginGroup("RxEqPresets");
        QCOMPARE(settings.childGroups(), (QStringList{"preset0", "preset1"}));
    }
}

void tst_equalizer::configParser()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    Equalizer eq(nullptr);
    eq.show();
    QVERIFY(QTest::qWaitForWindowExposed(&eq));
    fill(eq);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup("Receiver0");
        eq.writeSettings(&settings);
        settings.endGroup();
    }
    // The parser would turn keys to lower case and treat percent signs as references, so both are
    // switched off. The script prints a line with the count and the current index, then one line
    // per preset with its name and 18 levels.
    const char* script =
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1])\n"
        "s = c['Receiver0']\n"
        "p = 'RxEqPresets\\\\'\n"
        "print(s[p + 'Presets'], s[p + 'CurrentPresets'])\n"
        "for i in range(int(s[p + 'Presets'])):\n"
        "    g = p + 'preset%d\\\\' % i\n"
        "    print(s[g + 'Name'], ' '.join(s[g + 'Level%d' % j] for j in range(18)))\n";
    QProcess python;
    // With -c the script is an argument itself, and the path after it arrives as sys.argv[1].
    python.start(QStringLiteral(TARVOS_PYTHON), {"-c", script, path});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split('\n');
    // One line for the count and the current index, and one for each of the three presets.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("3 2"));
    // Builds the line the script should print, with the name in the stored @ByteArray form.
    auto row = [](const QString& name, const QList<int>& l) {
        QStringList words{QStringLiteral("@ByteArray(%1)").arg(name)};
        for (int v : l)
            words << QString::number(v);
        return words.join(' ');
    };
    QCOMPARE(lines[1], row("Custom", eq.presets().at(0).levels.toList()));
    QCOMPARE(lines[2], row("Voice", levels({{0, 3}, {8, -7}})));
    QCOMPARE(lines[3], row("Music", levels({{17, 15}, {1, -15}})));
}

void tst_equalizer::readTwice()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    Equalizer first(nullptr);
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    fill(first);
    {
        QSettings settings(path, QSettings::IniFormat);
        // No group is opened here, so the preset group sits at the top of the file.
        first.writeSettings(&settings);
    }
    Equalizer eq(nullptr);
    // The second read must replace the presets of the first. Were they added instead, Voice and
    // Music would appear twice.
    for (int pass = 0; pass < 2; ++pass) {
        QSettings settings(path, QSettings::IniFormat);
        eq.readSettings(&settings);
    }
    QCOMPARE(entries(eq), (QStringList{"Custom", "Voice", "Music"}));
    QCOMPARE(eq.presets().size(), 3);
    // And the next save writes each preset once.
    const QString again = dir.filePath("again.ini");
    {
        QSettings settings(again, QSettings::IniFormat);
        eq.writeSettings(&settings);
    }
    // Opened after the writing object is gone, so the count comes from the finished file.
    QSettings check(again, QSettings::IniFormat);
    QCOMPARE(check.value("RxEqPresets/Presets").toInt(), 3);
}

void tst_equalizer::screenshots()
{
    // Pictures are made on request only: without the variable the test is skipped and not failed.
    // The folder it names has to exist, as saving does not create it.
    const QString dir = qEnvironmentVariable("TARVOS_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("TARVOS_SHOTS_DIR is not set");
    Equalizer eq(nullptr);
    eq.show();
    QVERIFY(QTest::qWaitForWindowExposed(&eq));
    fill(eq);
    eq.setRxEqEnable(true);
    // One level for each of the 18 bands, all within -15 to 15, so the curve is shown as given.
    QList<int> shape{-6, -3, 0, 2, 4, 5, 6, 6, 5, 4, 3, 3, 2, 0, -2, -5, -9, -12};
    eq.setRxEqValue(shape);
    QApplication::processEvents();
    QVERIFY(eq.grab().save(dir + "/equalizer.png"));
}

// Widgets need a full application object, which this macro creates before it runs the tests.
QTEST_MAIN(tst_equalizer)
#include "tst_equalizer.moc"
