// The transmit profile stores read from and written to their INI files (the
// written file also read by Python's configparser), a failed save, and the
// profile menu built by TxGuiProfileControl.

#include "EqualizerProfileManager.h"
#include "TxGuiProfileControl.h"
#include "TxProcProfileManager.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidgetAction>
#include <QtTest>

class TestTxProfiles : public QObject
{
    Q_OBJECT
private slots:
    void procStoreReadsNames_data();
    void procStoreReadsNames();
    void equalizerStoreReadsNames_data();
    void equalizerStoreReadsNames();
    void procRecordValues();
    void storeOperations();
    void procFileReadByConfigparser();
    void equalizerFileReadByConfigparser();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveKeepsOtherFiles();

    void menuOrderAndCheck();
    void menuSelectAndRemove();
    void menuEntriesReport();
    void addByReturn_data();
    void addByReturn();
};

namespace {

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& text)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a small Python program on a file and gives its output lines.
QStringList python(const QString& program, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("actProfile"))
            texts << a->text();
    return texts;
}

QMenu* submenu(const QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->menu()->title() == title)
            return a->menu();
    return nullptr;
}

QString checkedEntry(const QMenu* menu)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("actProfile") && a->isChecked())
            return a->text();
    return {};
}

} // namespace

// ------------------------------------------------------------ reading

void TestTxProfiles::procStoreReadsNames_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two records, an empty name and a duplicate")
        << QByteArray("[General]\ntx_profiles=4\n[0]\nname=Ham\n[1]\nname=\n[2]\nname=Ham\ndc_block_tau=77\n"
                      "[3]\nname=Rag chew\n")
        << QStringList{"Ham", "Rag chew"};
    QTest::newRow("count beyond the groups") << QByteArray("[General]\ntx_profiles=3\n[0]\nname=DX\n")
                                             << QStringList{"DX"};
    QTest::newRow("no count") << QByteArray("[0]\nname=DX\n") << QStringList{};
    QTest::newRow("damaged count") << QByteArray("[General]\ntx_profiles=many\n[0]\nname=DX\n") << QStringList{};
    QTest::newRow("letter case differs") << QByteArray("[General]\ntx_profiles=2\n[0]\nname=dx\n[1]\nname=DX\n")
                                         << QStringList{"dx", "DX"};
    QTest::newRow("no file") << QByteArray() << QStringList{};
}

void TestTxProfiles::procStoreReadsNames()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    const QString path = file.isEmpty() ? dir.filePath(QStringLiteral("tx_proc_profiles.ini"))
                                        : write(dir, "tx_proc_profiles.ini", file);
    TxProcProfileManager store(path);
    QCOMPARE(store.profilesNames(), names);
    // The first of two records of one name is kept.
    if (names.contains(QStringLiteral("Ham")))
        QCOMPARE(store.profile(QStringLiteral("Ham")).dcBlockTau(), 10u);
}

void TestTxProfiles::equalizerStoreReadsNames_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("a stored Default, a duplicate, an empty name")
        << QByteArray("[General]\nprofiles=4\n[0]\nname=Default\ngain=5\n[1]\nname=Voice\ngain=2\n[2]\nname=\n"
                      "[3]\nname=Voice\ngain=9\n")
        << QStringList{"Default", "Voice"};
    QTest::newRow("no file") << QByteArray() << QStringList{"Default"};
    QTest::newRow("damaged count") << QByteArray("[General]\nprofiles=-x\n[0]\nname=Voice\n")
                                   << QStringList{"Default"};
}

void TestTxProfiles::equalizerStoreReadsNames()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    const QString path = file.isEmpty() ? dir.filePath(QStringLiteral("tx_equalizer_profiles.ini"))
                                        : write(dir, "tx_equalizer_profiles.ini", file);
    EqualizerProfileManager store(path);
    QCOMPARE(store.profilesNames(), names);
    // The built-in default stays as it is.
    QCOMPARE(store.profile(QStringLiteral("Default")).gain(), 0.0);
    QVERIFY(!store.remove(QStringLiteral("Default")));
    QCOMPARE(store.profilesNames().first(), QStringLiteral("Default"));
    if (names.contains(QStringLiteral("Voice")))
        QCOMPARE(store.profile(QStringLiteral("Voice")).gain(), 2.0);
}

void TestTxProfiles::procRecordValues()
{
    QTemporaryDir dir;
    const QString path =
        write(dir, "tx_proc_profiles.ini",
              "[General]\ntx_profiles=1\n[0]\nname=Contest\ndc_block_enable=false\ndc_block_tau=25\n"
              "noiseGate_ratio=4.5\ncompressor_threshold=-30\ncompressor_type=0\nlimiter_attack=2.5\n"
              "agc_release=250\nclipper_enable=true\nclipper_threshold=-12\nclipper_knee=3\n"
              "filter_enable_2=true\nfilter_type_2=4\nfilter_freq_2=900\nfilter_quality_2=2.5\nfilter_gain_2=-4\n"
              "rotator_taps=11\npreproc_mode=2\nequalizer_name=Voice\nequalizer_enable=true\n"
              "equalizer_gain_band_3=-6\nequalizer_freq_band_9=12000\nequalizer_quality_band_4=3.5\n"
              "noiseGate_attack=lots\nagc_attack=nan\n");
    TxProcProfileManager store(path);
    const TxProcProfileItem item = store.profile(QStringLiteral("Contest"));
    QCOMPARE(item.name(), QStringLiteral("Contest"));
    QCOMPARE(item.dcBlockEnable(), false);
    QCOMPARE(item.dcBlockTau(), 25u);
    QCOMPARE(item.noiseGateRatio(), 4.5);
    QCOMPARE(item.compressorThreshold(), -30);
    QCOMPARE(item.compressorType(), 0u);
    QCOMPARE(item.limiterAttack(), 2.5);
    QCOMPARE(item.agcRelease(), 250u);
    QCOMPARE(item.clipperEnable(), true);
    QCOMPARE(item.clipperThreshold(), -12);
    QCOMPARE(item.clipperKnee(), 0.0); // the record carries hard clipping only
    QCOMPARE(item.filterEnable(2), true);
    QCOMPARE(item.filterType(2), 4u);
    QCOMPARE(item.filterFreq(2), 900u);
    QCOMPARE(item.filterQality(2), 2.5);
    QCOMPARE(item.filterGain(2), -4.0);
    QCOMPARE(item.filterFreq(1), 50u); // a missing key keeps the default
    QCOMPARE(item.rotatorTaps(), 11);
    QCOMPARE(item.preProcMode(), 2);
    const EqualizerProfileItem eq = item.equalizerParam();
    QCOMPARE(eq.name(), QStringLiteral("Voice"));
    QVERIFY(eq.enable());
    QCOMPARE(eq.gains().value(3), -6.0);
    QCOMPARE(eq.frequencyes().value(9), 12000.0);
    QCOMPARE(eq.frequencyes().value(8), 8000.0);
    QCOMPARE(eq.qualityes().value(4), 3.5);
    // Unreadable values take the default.
    QCOMPARE(item.noiseGateAttack(), 10u);
    QCOMPARE(item.agcAttack(), 1.0);
    // Unknown name: a default record.
    QCOMPARE(store.profile(QStringLiteral("contest")).name(), QStringLiteral("Default"));
}

void TestTxProfiles::storeOperations()
{
    QTemporaryDir dir;
    TxProcProfileManager store(dir.filePath(QStringLiteral("tx_proc_profiles.ini")));
    TxProcProfileItem a;
    a.setName(QStringLiteral("A"));
    TxProcProfileItem b = a;
    b.setName(QStringLiteral("B"));
    QVERIFY(store.append(a));
    QVERIFY(store.append(b));
    QVERIFY(!store.append(a));
    TxProcProfileItem unnamed;
    unnamed.setName(QString());
    QVERIFY(!store.append(unnamed));
    QCOMPARE(store.index(QStringLiteral("B")), 1);
    a.setDcBlockParam(false, 99);
    QVERIFY(store.replace(a));
    QCOMPARE(store.profile(QStringLiteral("A")).dcBlockTau(), 99u);
    TxProcProfileItem c;
    c.setName(QStringLiteral("C"));
    QVERIFY(!store.replace(c));
    QVERIFY(store.remove(QStringLiteral("A")));
    QVERIFY(!store.remove(QStringLiteral("A")));
    QCOMPARE(store.profilesNames(), QStringList{"B"});
}

// ------------------------------------------------------------ writing

void TestTxProfiles::procFileReadByConfigparser()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tx_proc_profiles.ini"));
    {
        TxProcProfileManager store(path);
        TxProcProfileItem a;
        a.setName(QStringLiteral("Rag chew"));
        a.setFilterParam(4, true, 5, 2500, 1.5, -3.0);
        a.setRotator(true, 12, 450);
        TxProcProfileItem b;
        b.setName(QStringLiteral("DX"));
        b.setCompressor(true, 6.0, -25, 5, 80, 0, 20);
        QVERIFY(store.append(a));
        QVERIFY(store.append(b));
        QVERIFY(store.writeSettings());
    }
    const QString program = QStringLiteral(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1])\n"
        "n = int(c['General']['tx_profiles'])\n"
        "print(n)\n"
        "for i in range(n):\n"
        "    g = c[str(i)]\n"
        "    print(g['name'], g['filter_enable_4'], g['filter_type_4'], g['filter_freq_4'], g['rotator_taps'],"
        " g['compressor_ratio'], g['compressor_threshold'], g['equalizer_freq_band_9'], len(g))\n");
    const QStringList lines = python(program, path);
    // Names are UTF-8 byte arrays. Every record has its name and 38 + 5 x 5 + 3 + 3 x 10 keys.
    QCOMPARE(lines, QStringList({"2", "@ByteArray(Rag chew) true 5 2500 12 3 -40 10000 97",
                                 "@ByteArray(DX) false 6 3000 7 6 -25 10000 97"}));
    // And the store reads it back.
    TxProcProfileManager again(path);
    QCOMPARE(again.profilesNames(), QStringList({"Rag chew", "DX"}));
    QCOMPARE(again.profile(QStringLiteral("Rag chew")).rotatorFreq(), 450);
    QCOMPARE(again.profile(QStringLiteral("DX")).compressorRelease(), 80u);
}

void TestTxProfiles::equalizerFileReadByConfigparser()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tx_equalizer_profiles.ini"));
    {
        EqualizerProfileManager store(path);
        QVector<double> gains(10, 1.0), freqs(10, 500.0), qualities(10, 4.0);
        gains[2] = -7.0;
        QVERIFY(store.append(EqualizerProfileItem(QStringLiteral("Voice"), true, 3.0, gains, freqs, qualities)));
        QVERIFY(store.writeSettings());
    }
    const QString program = QStringLiteral(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.read(sys.argv[1])\n"
        "n = int(c['General']['profiles'])\n"
        "print(n)\n"
        "for i in range(n):\n"
        "    g = c[str(i)]\n"
        "    print(g['name'], g['enable'], g['gain'], g['gain_band_2'], g['freq_band_0'], g['quality_band_9'])\n");
    QCOMPARE(python(program, path), QStringList({"2", "@ByteArray(Default) false 0 0 60 2", "@ByteArray(Voice) true 3 -7 500 4"}));
    EqualizerProfileManager again(path);
    QCOMPARE(again.profilesNames(), QStringList({"Default", "Voice"}));
    QCOMPARE(again.profile(QStringLiteral("Voice")).gains().value(2), -7.0);
}

void TestTxProfiles::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("blocked"); // made a folder, relative to the store's file
    QTest::newRow("the new file's place") << ".new";
    QTest::newRow("a folder in the new file's place with content") << ".new/inside";
}

void TestTxProfiles::failedSaveKeepsOldFile()
{
    QFETCH(QString, blocked);
    QTemporaryDir dir;
    const QByteArray old("[General]\ntx_profiles=1\n[0]\nname=Old\n");
    const QString path = write(dir, "tx_proc_profiles.ini", old);
    const QString leftover = write(dir, "tx_proc_profiles.ini.bak", "kept");
    TxProcProfileManager store(path);
    TxProcProfileItem item;
    item.setName(QStringLiteral("New"));
    QVERIFY(store.append(item));
    QVERIFY(QDir().mkpath(path + blocked));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Profiles not saved: ")));
    QVERIFY(!store.writeSettings());
    QCOMPARE(contents(path), old);
    QCOMPARE(contents(leftover), QByteArray("kept"));
    // The store still holds both records.
    QCOMPARE(store.profilesNames(), QStringList({"Old", "New"}));
}

// A save replaces only the store's own file and the leftover of a save that
// was stopped; a user's copies beside it stay.
void TestTxProfiles::saveKeepsOtherFiles()
{
    QTemporaryDir dir;
    const QString path = write(dir, "tx_proc_profiles.ini", "[General]\ntx_profiles=1\n[0]\nname=Old\n");
    write(dir, "tx_proc_profiles.ini.bak", "old copy");
    write(dir, "tx_proc_profiles.ini.1", "old copy");
    write(dir, "tx_proc_profiles.ini.new", "[General]\ntx_profiles=1\n[0]\nname=Half");
    const QString other = write(dir, "tx_equalizer_profiles.ini", "[General]\nprofiles=0\n");
    TxProcProfileManager store(path);
    QVERIFY(store.remove(QStringLiteral("Old")));
    TxProcProfileItem item;
    item.setName(QStringLiteral("Only"));
    QVERIFY(store.append(item));
    QVERIFY(store.writeSettings());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({"tx_equalizer_profiles.ini", "tx_proc_profiles.ini", "tx_proc_profiles.ini.1",
                          "tx_proc_profiles.ini.bak"}));
    QCOMPARE(contents(dir.filePath("tx_proc_profiles.ini.bak")), QByteArray("old copy"));
    QCOMPARE(TxProcProfileManager(path).profilesNames(), QStringList{"Only"});
    QCOMPARE(contents(other), QByteArray("[General]\nprofiles=0\n"));
}

// ------------------------------------------------------------ the menu

void TestTxProfiles::menuOrderAndCheck()
{
    TxGuiProfileControl control(nullptr);
    QMenu* menu = control.menu();
    QCOMPARE(menu->objectName(), QStringLiteral("MenuProfile"));
    control.setList({"A", "B", "C"});
    QCOMPARE(checkedEntry(menu), QString());
    control.append(QStringLiteral("D"));
    QCOMPARE(menuTexts(menu), QStringList({"D", "C", "B", "A"}));
    QCOMPARE(menuTexts(submenu(menu, QStringLiteral("Update"))), QStringList({"D", "C", "B", "A"}));
    QCOMPARE(menuTexts(submenu(menu, QStringLiteral("Remove"))), QStringList({"D", "C", "B", "A"}));
    QCOMPARE(checkedEntry(menu), QStringLiteral("D"));
    // The line edit's entry comes first, the names above the first separator.
    QList<QAction*> actions = menu->actions();
    QVERIFY(qobject_cast<QWidgetAction*>(actions.first()));
    QVERIFY(actions.at(5)->isSeparator());
}

void TestTxProfiles::menuSelectAndRemove()
{
    TxGuiProfileControl control(nullptr);
    control.setList({"A", "B", "A"});
    control.setSelect(QStringLiteral("B"));
    QCOMPARE(checkedEntry(control.menu()), QStringLiteral("B"));
    // Held twice: the entry added last stays checked.
    control.setSelect(QStringLiteral("A"));
    QList<QAction*> checked;
    for (QAction* a : control.menu()->actions())
        if (a->isChecked())
            checked << a;
    QCOMPARE(checked.size(), 1);
    QCOMPARE(control.menu()->actions().indexOf(checked.first()), 1); // the newest is listed first
    control.setSelect(QStringLiteral("Z"));
    QCOMPARE(checkedEntry(control.menu()), QStringLiteral("A"));

    control.remove(QStringLiteral("A")); // the first record of that name
    QCOMPARE(menuTexts(control.menu()), QStringList({"A", "B"}));
    QCOMPARE(menuTexts(submenu(control.menu(), QStringLiteral("Remove"))), QStringList({"A", "B"}));
    control.remove(QStringLiteral("Z"));
    QCOMPARE(menuTexts(control.menu()), QStringList({"A", "B"}));
    // A name added after a removal still goes on top.
    control.append(QStringLiteral("E"));
    QCOMPARE(menuTexts(control.menu()), QStringList({"E", "A", "B"}));
}

void TestTxProfiles::menuEntriesReport()
{
    TxGuiProfileControl control(nullptr);
    control.setList({"A", "B"});
    QSignalSpy changed(&control, &TxGuiProfileControl::profileChanged);
    QSignalSpy updated(&control, &TxGuiProfileControl::profileUpdated);
    QSignalSpy removed(&control, &TxGuiProfileControl::profileRemoved);
    menuTexts(control.menu()); // A and B
    control.menu()->actions().at(1)->trigger();                                      // B
    submenu(control.menu(), QStringLiteral("Update"))->actions().at(1)->trigger();   // A
    submenu(control.menu(), QStringLiteral("Remove"))->actions().at(0)->trigger();   // B
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("B"));
    QCOMPARE(updated.first().first().toString(), QStringLiteral("A"));
    QCOMPARE(removed.first().first().toString(), QStringLiteral("B"));
}

void TestTxProfiles::addByReturn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("added");
    QTest::newRow("Return") << "Split" << int(Qt::Key_Return) << true;
    QTest::newRow("Enter") << "Split" << int(Qt::Key_Enter) << true;
    QTest::newRow("Return, empty") << "" << int(Qt::Key_Return) << false;
    QTest::newRow("other key") << "Split" << int(Qt::Key_Tab) << false;
}

void TestTxProfiles::addByReturn()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(bool, added);
    TxGuiProfileControl control(nullptr);
    auto* edit = control.menu()->findChild<QLineEdit*>(QStringLiteral("LineEditProfile"));
    if (!edit) {
        auto* action = qobject_cast<QWidgetAction*>(control.menu()->actions().first());
        QVERIFY(action);
        edit = action->defaultWidget()->findChild<QLineEdit*>(QStringLiteral("LineEditProfile"));
    }
    QVERIFY(edit);
    QSignalSpy spy(&control, &TxGuiProfileControl::profileAdded);
    edit->setText(text);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &press);
    QCOMPARE(spy.count(), added ? 1 : 0);
    if (added) {
        QCOMPARE(spy.first().first().toString(), text);
        QVERIFY(edit->text().isEmpty());
    }
    // Nothing is added for the menu until the panel says so.
    QCOMPARE(menuTexts(control.menu()), QStringList());
}

QTEST_MAIN(TestTxProfiles)
#include "tst_tx_profiles.moc"
