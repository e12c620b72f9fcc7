// The transmit profile stores read from and written to their INI files (the
// written file also read by Python's configparser), a failed save, and the
// profile menu built by TxGuiProfileControl.

#include "EqualizerProfileManager.h"
#include "SafeSave.h"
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
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>
#include <unistd.h>

// The tests write small INI files into a temporary folder, open a profile store on them and
// compare the records, or let a store write and read the result back by a second store, by
// QSettings or by Python. Records are checked through field(), which turns a field's name into its
// value so that tables can list expectations. Failing saves are produced by the DiskFull hook
// inside this process, or by running a separate saver program that is killed, stalled or kept from
// writing. In each of those cases the old file must come through whole. The last group drives the
// profile menu without any store behind it.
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

    void recordDefaults_data();
    void recordDefaults();
    void recordSettersAndCopies();
    void procStoreEdgeCases_data();
    void procStoreEdgeCases();
    void equalizerStoreEdgeCases_data();
    void equalizerStoreEdgeCases();
    void writtenValues();
    void filesReadByConfigparser();
    void hugeCountReadsPresentGroups();
    void killedSavesLeaveOldOrNew();
    void stalledSaveKeepsOldFile();
    void readOnlyFolderKeepsOldFile();

    void menuOrderAndCheck();
    void menuSelectAndRemove();
    void menuEntriesReport();
    void addByReturn_data();
    void addByReturn();
};

namespace {

// A disk that fills up during a save: the file QSettings writes is cut to
// `kept` bytes, as a full disk cuts it without QSettings noticing, and
// every write after it fails with ENOSPC.
class DiskFull : public SafeSave::FileCalls
{
public:
    // The number of bytes that stay in the file when settingsWritten() cuts it.
    explicit DiskFull(qint64 kept) : m_kept(kept) {}
    // Fails as the system's write call does on a full disk: -1 with errno set. Nothing reaches the
    // file.
    qint64 write(int, const char*, qint64) override
    {
        failed = true;
        errno = ENOSPC;
        return -1;
    }
    // Called with the path of the file QSettings has just written. Cutting it here gives a file
    // that is too short although no error was reported.
    void settingsWritten(const QString& path) override
    {
        failed = true;
        if (::truncate(QFile::encodeName(path).constData(), m_kept) != 0)
            qFatal("cannot cut %s", qPrintable(path));
    }
    // Set by either call, so a test can tell that the save got as far as this disk and did not
    // fail earlier for another reason.
    bool failed = false;

private:
    qint64 m_kept;
};

// Puts a file into the temporary folder, replacing one of that name, and gives its path. The file
// is closed on return, so a store or a program can read it at once. A short write ends the run.
QString write(const QTemporaryDir& dir, const char* name, const QByteArray& text)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A file that cannot be opened reads as empty, the same as an empty one. The tests therefore
// compare with contents that are not empty.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a small Python program on a file and gives its output lines.
QStringList python(const QString& program, const QString& path)
{
    // The program text goes in with -c, so the file's path is sys.argv[1]. On failure the result
    // is one line with Python's error text, which then shows up in the failed comparison.
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Lists the profile names in menu order. The other entries, such as separators, the line edit and
// the submenus, do not carry the object name asked for.
QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("actProfile"))
            texts << a->text();
    return texts;
}

// Looks for a submenu by its title among the direct entries. Gives null if there is none.
QMenu* submenu(const QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->menu()->title() == title)
            return a->menu();
    return nullptr;
}

// Gives the first checked profile, or an empty string when none is checked.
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
    // Four groups are counted but two names remain: the empty one is dropped, and so is the second
    // "Ham". The first "Ham" has no tau key and reads as 10, so a tau of 77 would show that the
    // wrong one was kept.
    QTest::newRow("two records, an empty name and a duplicate")
        << QByteArray("[General]\ntx_profiles=4\n[0]\nname=Ham\n[1]\nname=\n[2]\nname=Ham\ndc_block_tau=77\n"
                      "[3]\nname=Rag chew\n")
        << QStringList{"Ham", "Rag chew"};
    // Groups 1 and 2 are counted but absent; they must not turn up as records with default values.
    QTest::newRow("count beyond the groups") << QByteArray("[General]\ntx_profiles=3\n[0]\nname=DX\n")
                                             << QStringList{"DX"};
    // The count decides: without it, or with text in its place as in the next row, no group is
    // read even if one is there.
    QTest::newRow("no count") << QByteArray("[0]\nname=DX\n") << QStringList{};
    QTest::newRow("damaged count") << QByteArray("[General]\ntx_profiles=many\n[0]\nname=DX\n") << QStringList{};
    // Names differing only in case are two profiles, not duplicates.
    QTest::newRow("letter case differs") << QByteArray("[General]\ntx_profiles=2\n[0]\nname=dx\n[1]\nname=DX\n")
                                         << QStringList{"dx", "DX"};
    // An empty text stands for a file that is not created at all; the store must then start out
    // empty.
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
    // The built-in Default comes first and wins over the stored one with gain 5. Of the two
    // "Voice" records the one with gain 2 stays.
    QTest::newRow("a stored Default, a duplicate, an empty name")
        << QByteArray("[General]\nprofiles=4\n[0]\nname=Default\ngain=5\n[1]\nname=Voice\ngain=2\n[2]\nname=\n"
                      "[3]\nname=Voice\ngain=9\n")
        << QStringList{"Default", "Voice"};
    QTest::newRow("no file") << QByteArray() << QStringList{"Default"};
    // Even with an unreadable count the built-in profile is there, unlike in the other store,
    // which is then empty.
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
    // The built-in default stays as it is; removed, it is back with the
    // next store on the file.
    QCOMPARE(store.profile(QStringLiteral("Default")).gain(), 0.0);
    // Nothing is saved after this removal. It lasts only in this object, and the new store on the
    // next lines brings Default back.
    QVERIFY(store.remove(QStringLiteral("Default")));
    QVERIFY(!store.profilesNames().contains(QStringLiteral("Default")));
    QCOMPARE(EqualizerProfileManager(path).profilesNames().first(), QStringLiteral("Default"));
    // The other profile has to be unharmed by the removal of the one before it.
    if (names.contains(QStringLiteral("Voice")))
        QCOMPARE(store.profile(QStringLiteral("Voice")).gain(), 2.0);
}

void TestTxProfiles::procRecordValues()
{
    QTemporaryDir dir;
    // The file sets only some of the keys, so one record shows values read, values missing and
    // values that cannot be read.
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
    QCOMPARE(item.clipperKnee(), 3.0);
    QCOMPARE(item.filterEnable(2), true);
    QCOMPARE(item.filterType(2), 4u);
    QCOMPARE(item.filterFreq(2), 900u);
    QCOMPARE(item.filterQality(2), 2.5);
    QCOMPARE(item.filterGain(2), -4.0);
    QCOMPARE(item.filterFreq(1), 3500u); // a missing key: the file's value for it
    QCOMPARE(item.rotatorTaps(), 11);
    QCOMPARE(item.preProcMode(), 2);
    const EqualizerProfileItem eq = item.equalizerParam();
    QCOMPARE(eq.name(), QStringLiteral("Voice"));
    QVERIFY(eq.enable());
    // Bands count from 0, so band 9 is the tenth. Band 8 has no key and keeps its 8000 Hz.
    QCOMPARE(eq.gains().value(3), -6.0);
    QCOMPARE(eq.frequencyes().value(9), 12000.0);
    QCOMPARE(eq.frequencyes().value(8), 8000.0);
    QCOMPARE(eq.qualityes().value(4), 3.5);
    // An unreadable integer counts as 0 and is limited; an unreadable real
    // takes the key's fallback.
    QCOMPARE(item.noiseGateAttack(), 1u);
    // "nan" is treated as unreadable and not let through as a number. The fallback of 10 differs
    // from the 1.0 that a missing key gives.
    QCOMPARE(item.agcAttack(), 10.0);
    // Unknown name: a default record.
    QCOMPARE(store.profile(QStringLiteral("contest")).name(), QStringLiteral("Default"));
}

void TestTxProfiles::storeOperations()
{
    QTemporaryDir dir;
    TxProcProfileManager store(dir.filePath(QStringLiteral("tx_proc_profiles.ini")));
    TxProcProfileItem a;
    a.setName(QStringLiteral("A"));
    // A record is a plain value: the copy gets its own name and leaves the first one as it was.
    TxProcProfileItem b = a;
    b.setName(QStringLiteral("B"));
    QVERIFY(store.append(a));
    QVERIFY(store.append(b));
    // A name can be held once; the second append is refused and the stored record stays.
    QVERIFY(!store.append(a));
    TxProcProfileItem unnamed;
    unnamed.setName(QString());
    // An empty name is refused as well, which matches the reader dropping such groups.
    QVERIFY(!store.append(unnamed));
    // Records keep the order in which they were appended, counted from 0.
    QCOMPARE(store.index(QStringLiteral("B")), 1);
    a.setDcBlockParam(false, 99);
    // replace() finds the record by its name and exchanges all its values.
    QVERIFY(store.replace(a));
    QCOMPARE(store.profile(QStringLiteral("A")).dcBlockTau(), 99u);
    TxProcProfileItem c;
    c.setName(QStringLiteral("C"));
    // Replacing a name that is not held fails; it does not append the record.
    QVERIFY(!store.replace(c));
    QVERIFY(store.remove(QStringLiteral("A")));
    // The second removal reports false, since the name is already gone.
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
        // Filter 4 is the last of the five. These values come back in the first line Python
        // prints, while the second record shows the defaults for the same keys.
        a.setFilterParam(4, true, 5, 2500, 1.5, -3.0);
        a.setRotator(true, 12, 450);
        TxProcProfileItem b;
        b.setName(QStringLiteral("DX"));
        b.setCompressor(true, 6.0, -25, 5, 80, 0, 20);
        QVERIFY(store.append(a));
        QVERIFY(store.append(b));
        QVERIFY(store.writeSettings());
    }
    // Interpolation is off so that a percent sign in a value is read as it stands, and optionxform
    // = str keeps the letter case of the keys. len(g) counts the keys of a group.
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
    // The key count works out as 1 + 38 + 25 + 3 + 30 = 97. Real numbers without a fraction are
    // written without a point, so a ratio of 6.0 is the text 6.
    const QStringList lines = python(program, path);
    // Names are UTF-8 byte arrays. Every record has its name and 38 + 5 x 5 + 3 + 3 x 10 keys.
    QCOMPARE(lines, QStringList({"2", "@ByteArray(Rag chew) true 5 2500 12 3 -40 10000 97",
                                 "@ByteArray(DX) false 6 3000 7 6 -25 10000 97"}));
    // And the store reads it back.
    TxProcProfileManager again(path);
    QCOMPARE(again.profilesNames(), QStringList({"Rag chew", "DX"}));
    QCOMPARE(again.profile(QStringLiteral("Rag chew")).rotatorFreq(), 450);
    // Checks that the fifth value given to setCompressor(), the release, comes back from its own
    // key.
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
        // Only one profile is appended, but the file will hold two, since the built-in Default is
        // written as well and comes first.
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
    // The first line is the count. The Default line shows gain 0, first frequency 60 and quality
    // 2; the Voice line shows the -7 put into band 2.
    QCOMPARE(python(program, path), QStringList({"2", "@ByteArray(Default) false 0 0 60 2", "@ByteArray(Voice) true 3 -7 500 4"}));
    EqualizerProfileManager again(path);
    QCOMPARE(again.profilesNames(), QStringList({"Default", "Voice"}));
    QCOMPARE(again.profile(QStringLiteral("Voice")).gains().value(2), -7.0);
}

void TestTxProfiles::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<qint64>("kept"); // bytes of the new file that reach the disk
    // 0 leaves an empty file, which is still readable as settings without any profile. The store
    // therefore has to compare more than whether the file can be opened.
    QTest::newRow("nothing written") << qint64(0);
    QTest::newRow("cut in the first record") << qint64(30);
}

void TestTxProfiles::failedSaveKeepsOldFile()
{
    QFETCH(qint64, kept);
    QTemporaryDir dir;
    const QByteArray old("[General]\ntx_profiles=1\n[0]\nname=Old\n");
    const QString path = write(dir, "tx_proc_profiles.ini", old);
    // A user's backup beside the file must not be used or touched by a save that goes wrong.
    const QString leftover = write(dir, "tx_proc_profiles.ini.bak", "kept");
    TxProcProfileManager store(path);
    TxProcProfileItem item;
    item.setName(QStringLiteral("New"));
    QVERIFY(store.append(item));
    DiskFull full(kept);
    // The hook holds for all saves in this process from here on, and the store does not own the
    // object. It must be taken out again before `full` goes out of scope.
    SafeSave::setFileCalls(&full);
    // Set before the save, as QtTest needs it. The test also fails if this warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Profiles not saved: .*")));
    // The result is kept and checked only after the hook is removed. A failed QVERIFY returns at
    // once and would leave the hook pointing to a destroyed object.
    const bool saved = store.writeSettings();
    SafeSave::setFileCalls(nullptr);
    QVERIFY(!saved);
    // Makes sure the save failed because of the full disk.
    QVERIFY(full.failed);
    // The old file is compared byte for byte, so even a rewrite with the same meaning would be
    // noticed.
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
    // The half-written file of a save that was stopped. It is the only one of these files that has
    // to be gone afterwards.
    write(dir, "tx_proc_profiles.ini.new", "[General]\ntx_profiles=1\n[0]\nname=Half");
    const QString other = write(dir, "tx_equalizer_profiles.ini", "[General]\nprofiles=0\n");
    TxProcProfileManager store(path);
    QVERIFY(store.remove(QStringLiteral("Old")));
    TxProcProfileItem item;
    item.setName(QStringLiteral("Only"));
    QVERIFY(store.append(item));
    QVERIFY(store.writeSettings());
    // The full list of files also shows that the save leaves no working file of its own behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({"tx_equalizer_profiles.ini", "tx_proc_profiles.ini", "tx_proc_profiles.ini.1",
                          "tx_proc_profiles.ini.bak"}));
    QCOMPARE(contents(dir.filePath("tx_proc_profiles.ini.bak")), QByteArray("old copy"));
    QCOMPARE(TxProcProfileManager(path).profilesNames(), QStringList{"Only"});
    // The other store's file in the same folder stays as it is, though it holds a count of 0 that
    // the other store itself would not write.
    QCOMPARE(contents(other), QByteArray("[General]\nprofiles=0\n"));
}

// ------------------------------------------------------------ records

namespace {

// A field of a record by name, for the tables.
QVariant field(const TxProcProfileItem& r, const QString& f)
{
    // Fetched once here, so the equalizer getters below need not copy it out of the record each
    // time.
    const EqualizerProfileItem e = r.equalizerParam();
    // The table is built at the first call and kept. Its functions must therefore take the record
    // and the equalizer as arguments and capture nothing from one call. Fields that exist once per
    // filter come back as a list in filter order.
    static const QMap<QString, std::function<QVariant(const TxProcProfileItem&, const EqualizerProfileItem&)>> get{
        {"name", [](auto& r, auto&) { return r.name(); }},
        {"dcBlockEnable", [](auto& r, auto&) { return r.dcBlockEnable(); }},
        {"dcBlockTau", [](auto& r, auto&) { return r.dcBlockTau(); }},
        {"noiseGateEnable", [](auto& r, auto&) { return r.noiseGateEnable(); }},
        {"noiseGateRatio", [](auto& r, auto&) { return r.noiseGateRatio(); }},
        {"noiseGateThreshold", [](auto& r, auto&) { return r.noiseGateThreshold(); }},
        {"noiseGateAttack", [](auto& r, auto&) { return r.noiseGateAttack(); }},
        {"compressorEnable", [](auto& r, auto&) { return r.compressorEnable(); }},
        {"compressorThreshold", [](auto& r, auto&) { return r.compressorThreshold(); }},
        {"compressorType", [](auto& r, auto&) { return r.compressorType(); }},
        {"compressorKnee", [](auto& r, auto&) { return r.compressorKnee(); }},
        {"limiterEnable", [](auto& r, auto&) { return r.limiterEnable(); }},
        {"limiterAttack", [](auto& r, auto&) { return r.limiterAttack(); }},
        {"limiterRelease", [](auto& r, auto&) { return r.limiterRelease(); }},
        {"agcEnable", [](auto& r, auto&) { return r.agcEnable(); }},
        {"agcAttack", [](auto& r, auto&) { return r.agcAttack(); }},
        {"agcHangTime", [](auto& r, auto&) { return r.agcHangTime(); }},
        {"agcMaxAmplitude", [](auto& r, auto&) { return r.agcMaxAmplitude(); }},
        {"clipperEnable", [](auto& r, auto&) { return r.clipperEnable(); }},
        {"clipperThreshold", [](auto& r, auto&) { return r.clipperThreshold(); }},
        {"clipperType", [](auto& r, auto&) { return r.clipperType(); }},
        {"clipperKnee", [](auto& r, auto&) { return r.clipperKnee(); }},
        {"clipperOutGain", [](auto& r, auto&) { return r.clipperOutGain(); }},
        {"filterType", [](auto& r, auto&) { return QVariantList{r.filterType(0), r.filterType(1), r.filterType(2), r.filterType(3), r.filterType(4)}; }},
        {"filterFreq", [](auto& r, auto&) { return QVariantList{r.filterFreq(0), r.filterFreq(1), r.filterFreq(2), r.filterFreq(3), r.filterFreq(4)}; }},
        {"filterQuality", [](auto& r, auto&) { return QVariantList{r.filterQality(0), r.filterQality(1), r.filterQality(2), r.filterQality(3), r.filterQality(4)}; }},
        {"filterGain", [](auto& r, auto&) { return QVariantList{r.filterGain(0), r.filterGain(1), r.filterGain(2), r.filterGain(3), r.filterGain(4)}; }},
        {"filterEnable2", [](auto& r, auto&) { return r.filterEnable(2); }},
        {"filterQuality2", [](auto& r, auto&) { return r.filterQality(2); }},
        {"filterGain1", [](auto& r, auto&) { return r.filterGain(1); }},
        {"rotatorEnable", [](auto& r, auto&) { return r.rotatorEnable(); }},
        {"rotatorFreq", [](auto& r, auto&) { return r.rotatorFreq(); }},
        {"rotatorTaps", [](auto& r, auto&) { return r.rotatorTaps(); }},
        {"reverbEnable", [](auto& r, auto&) { return r.reverbEnable(); }},
        {"reverbEchoVolume", [](auto& r, auto&) { return r.reverbEchoVolume(); }},
        {"reverbOutGain", [](auto& r, auto&) { return r.reverbOutGain(); }},
        {"preProc", [](auto& r, auto&) { return QVariantList{r.preProcEnable(), r.preProcAttack(), r.preProcRelease(), r.preProcBoost(), r.preProcMode()}; }},
        {"eqName", [](auto&, auto& e) { return e.name(); }},
        {"eqEnable", [](auto&, auto& e) { return e.enable(); }},
        {"eqGain", [](auto&, auto& e) { return e.gain(); }},
        {"eqGain3", [](auto&, auto& e) { return e.gains().value(3); }},
        {"eqFreqs", [](auto&, auto& e) { QVariantList l; for (double x : e.frequencyes()) l << x; return l; }},
        {"eqQualities", [](auto&, auto& e) { QVariantList l; for (double x : e.qualityes()) l << x; return l; }},
        {"eqQuality4", [](auto&, auto& e) { return e.qualityes().value(4); }},
    };
    // An unknown field name gives a text instead of a value, so a misspelt name in a table fails
    // the comparison and names itself in the message.
    const auto it = get.constFind(f);
    return it == get.constEnd() ? QVariant(QStringLiteral("no field ") + f) : (*it)(r, e);
}

// Builds the expected list for fields held as doubles; whole numbers such as 15 become doubles
// here too.
QVariantList reals(std::initializer_list<double> v)
{
    QVariantList l;
    for (double x : v)
        l << x;
    return l;
}

// The same for fields held as unsigned integers, such as filter types and frequencies.
QVariantList whole(std::initializer_list<uint> v)
{
    QVariantList l;
    for (uint x : v)
        l << x;
    return l;
}

} // namespace

// These are the values of a record made in the program. A record read from a file that lacks a key
// can differ, since the reader has missing-key values of its own.
void TestTxProfiles::recordDefaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("name") << "name" << QVariant(QStringLiteral("Default"));
    QTest::newRow("DC block") << "dcBlockEnable" << QVariant(true);
    QTest::newRow("DC tau") << "dcBlockTau" << QVariant(10u);
    QTest::newRow("gate off") << "noiseGateEnable" << QVariant(false);
    QTest::newRow("gate ratio") << "noiseGateRatio" << QVariant(3.0);
    QTest::newRow("gate threshold") << "noiseGateThreshold" << QVariant(-43);
    QTest::newRow("compressor on") << "compressorEnable" << QVariant(true);
    QTest::newRow("compressor threshold") << "compressorThreshold" << QVariant(-40);
    QTest::newRow("compressor soft") << "compressorType" << QVariant(1u);
    QTest::newRow("compressor knee") << "compressorKnee" << QVariant(10u);
    QTest::newRow("limiter off") << "limiterEnable" << QVariant(false);
    QTest::newRow("limiter attack") << "limiterAttack" << QVariant(10.0);
    QTest::newRow("limiter release") << "limiterRelease" << QVariant(50u);
    QTest::newRow("AGC on") << "agcEnable" << QVariant(true);
    QTest::newRow("AGC attack") << "agcAttack" << QVariant(1.0);
    QTest::newRow("AGC hang") << "agcHangTime" << QVariant(400u);
    QTest::newRow("clipper off") << "clipperEnable" << QVariant(false);
    QTest::newRow("clipper threshold") << "clipperThreshold" << QVariant(-6);
    QTest::newRow("clipper type") << "clipperType" << QVariant(1u);
    QTest::newRow("clipper knee") << "clipperKnee" << QVariant(6.0);
    QTest::newRow("clipper gain") << "clipperOutGain" << QVariant(0.0);
    QTest::newRow("filter types") << "filterType" << QVariant(whole({0, 3, 3, 4, 6}));
    // Filter 1 starts at 50 Hz here, while a file without its frequency key gives 3500.
    QTest::newRow("filter frequencies") << "filterFreq" << QVariant(whole({3500, 50, 60, 160, 3000}));
    // Filter 2 starts with quality 15 here, while a file without the key gives 6.
    QTest::newRow("filter qualities") << "filterQuality" << QVariant(reals({0.7, 15, 15, 9, 0.7}));
    QTest::newRow("filter gains") << "filterGain" << QVariant(reals({3, 3, 3, -6, 6}));
    QTest::newRow("rotator") << "rotatorFreq" << QVariant(340);
    QTest::newRow("rotator taps") << "rotatorTaps" << QVariant(7);
    QTest::newRow("reverb mix") << "reverbEchoVolume" << QVariant(0.3);
    QTest::newRow("reverb gain") << "reverbOutGain" << QVariant(1.0);
    // The order is enable, attack, release, boost and mode. Boost 20 and mode 1 are the new
    // record's values; read from a file without these keys, both are 0.
    QTest::newRow("pre-processor") << "preProc" << QVariant(QVariantList{false, 10, 10, 20, 1});
    QTest::newRow("equalizer name") << "eqName" << QVariant(QStringLiteral("Default"));
    QTest::newRow("equalizer frequencies") << "eqFreqs"
                                           << QVariant(reals({60, 170, 300, 600, 1000, 2000, 4000, 6000, 8000, 10000}));
    QTest::newRow("equalizer qualities") << "eqQualities" << QVariant(reals({2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
}

void TestTxProfiles::recordDefaults()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    QCOMPARE(field(TxProcProfileItem(), name), expected);
}

void TestTxProfiles::recordSettersAndCopies()
{
    TxProcProfileItem r;
    // The filters count from 0 to 4. Asking beyond that gives false or 0 instead of reading past
    // the arrays.
    QCOMPARE(r.filterEnable(5), false);
    QCOMPARE(r.filterType(7), 0u);
    QCOMPARE(r.filterFreq(7), 0u);
    QCOMPARE(r.filterQality(5), 0.0);
    QCOMPARE(r.filterGain(5), 0.0);
    // Setting a filter that does not exist has to change nothing, so all lists are compared with
    // those of an untouched record.
    r.setFilterParam(5, true, 2, 999, 9.0, 9.0);
    for (const char* f : {"filterType", "filterFreq", "filterQuality", "filterGain"})
        QCOMPARE(field(r, f), field(TxProcProfileItem(), f));
    r.setRotator(true, 12, 500);
    QCOMPARE(r.rotatorTaps(), 12);
    QCOMPARE(r.rotatorFreq(), 500);
    r.setClipper(true, -10, 0, 2.5, 3.0);
    QCOMPARE(r.clipperThreshold(), -10);
    QCOMPARE(r.clipperType(), 0u);
    QCOMPARE(r.clipperKnee(), 2.5);
    QCOMPARE(r.clipperOutGain(), 3.0);
    // The setters do not limit their values; a threshold of 50 is kept. Limits are applied when a
    // store reads a file.
    r.setNoiseGateParam(true, 2.0, 50, 1, 2);
    QCOMPARE(r.noiseGateThreshold(), 50); // stored unchecked
    // Two filters and the equalizer are changed before the copy, so that a copy sharing or
    // skipping one of the arrays would show.
    r.setFilterParam(2, true, 5, 1234, 4.5, -2.0);
    r.setFilterParam(4, true, 1, 77, 0.3, 1.0);
    r.setEqualizerParam(EqualizerProfileItem(QStringLiteral("Voice"), true, 2.0, QVector<double>(10, 1.0),
                                             QVector<double>(10, 500.0), QVector<double>(10, 3.0)));
    TxProcProfileItem copy;
    // Assigns to a record that already exists and holds defaults, so a member left out of the
    // assignment would keep its default value and fail below.
    copy = r;
    for (const char* f : {"filterType", "filterFreq", "filterQuality", "filterGain", "filterEnable2", "eqName",
                          "eqFreqs", "eqQualities", "clipperKnee", "rotatorTaps"})
        QCOMPARE(field(copy, f), field(r, f));
    QCOMPARE(copy.equalizerParam().name(), QStringLiteral("Voice"));
}

// ------------------------------------------------------------ store edge cases

void TestTxProfiles::procStoreEdgeCases_data()
{
    QTest::addColumn<QByteArray>("keys"); // of the one group "0", named "P"
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    // The time constant is held between 1 and 100. Text counts as 0, so the "tau x" row ends at 1
    // like "tau 0".
    QTest::newRow("tau 500") << QByteArray("dc_block_tau=500") << "dcBlockTau" << QVariant(100u);
    QTest::newRow("tau 0") << QByteArray("dc_block_tau=0") << "dcBlockTau" << QVariant(1u);
    QTest::newRow("tau x") << QByteArray("dc_block_tau=x") << "dcBlockTau" << QVariant(1u);
    // Out-of-range ratios are not moved to the nearest limit: both 20 and 0.5 give 3.0, while 7.5
    // is taken as it is.
    QTest::newRow("ratio 20") << QByteArray("noiseGate_ratio=20") << "noiseGateRatio" << QVariant(3.0);
    QTest::newRow("ratio 0.5") << QByteArray("noiseGate_ratio=0.5") << "noiseGateRatio" << QVariant(3.0);
    QTest::newRow("ratio 7.5") << QByteArray("noiseGate_ratio=7.5") << "noiseGateRatio" << QVariant(7.5);
    // A missing key and a bad value differ here: 1.0 when missing, 10.0 when out of range or not a
    // number.
    QTest::newRow("AGC attack missing") << QByteArray() << "agcAttack" << QVariant(1.0);
    QTest::newRow("AGC attack 200") << QByteArray("agc_attack=200") << "agcAttack" << QVariant(10.0);
    QTest::newRow("AGC attack abc") << QByteArray("agc_attack=abc") << "agcAttack" << QVariant(10.0);
    // The same distinction for the clipper's knee: 6 when the key is missing, 3 when its value is
    // too small.
    QTest::newRow("knee missing") << QByteArray() << "clipperKnee" << QVariant(6.0);
    QTest::newRow("knee 0.05") << QByteArray("clipper_knee=0.05") << "clipperKnee" << QVariant(3.0);
    // Missing gives 6.0 and out of range gives 0.7; neither is the 15 of a new record.
    QTest::newRow("filter 2 quality missing") << QByteArray() << "filterQuality2" << QVariant(6.0);
    QTest::newRow("filter 2 quality 25") << QByteArray("filter_quality_2=25") << "filterQuality2" << QVariant(0.7);
    QTest::newRow("filter 1 gain 2.5") << QByteArray("filter_gain_1=2.5") << "filterGain1" << QVariant(2.5);
    // Filter gains are moved to the limit: 18 becomes 15. Text counts as 0, which is within the
    // range.
    QTest::newRow("filter 1 gain 18") << QByteArray("filter_gain_1=18") << "filterGain1" << QVariant(15.0);
    QTest::newRow("filter 1 gain x") << QByteArray("filter_gain_1=x") << "filterGain1" << QVariant(0.0);
    // Band gains lose their fraction towards zero: 7.9 becomes 7 and -7.9 becomes -7. Rounding
    // down would give -8.
    QTest::newRow("band gain 7.9") << QByteArray("equalizer_gain_band_3=7.9") << "eqGain3" << QVariant(7.0);
    QTest::newRow("band gain -7.9") << QByteArray("equalizer_gain_band_3=-7.9") << "eqGain3" << QVariant(-7.0);
    QTest::newRow("band quality 0.7") << QByteArray("equalizer_quality_band_4=0.7") << "eqQuality4" << QVariant(0.7);
    // A band quality out of range takes the fallback of 2.0. The equalizer's own store moves such
    // values to the limit instead.
    QTest::newRow("band quality 25") << QByteArray("equalizer_quality_band_4=25") << "eqQuality4" << QVariant(2.0);
    QTest::newRow("compressor missing") << QByteArray() << "compressorEnable" << QVariant(true);
    QTest::newRow("AGC max 6") << QByteArray("agc_maxAmplitude=6") << "agcMaxAmplitude" << QVariant(3);
    // The key is in the file but is not read, so the reverb stays at its default.
    QTest::newRow("reverb is not stored") << QByteArray("reverb_enable=true") << "reverbEnable" << QVariant(false);
    // Attack and release are 10 as in a new record, but boost and mode are 0.
    QTest::newRow("pre-processor missing") << QByteArray() << "preProc" << QVariant(QVariantList{false, 10, 10, 0, 0});
    // The test writes each record's name with a zero byte and more text after it, and the name
    // ends at that byte.
    QTest::newRow("name cut at a zero byte") << QByteArray() << "name" << QVariant(QStringLiteral("P"));
    QTest::newRow("equalizer name missing") << QByteArray() << "eqName" << QVariant(QStringLiteral("Default"));
    // The three escaped bytes are the UTF-8 form of the check mark. The name has to be decoded
    // from bytes, not taken letter by letter.
    QTest::newRow("equalizer name UTF-8") << QByteArray("equalizer_name=@ByteArray(Stimme \\xe2\\x9c\\x93)")
                                          << "eqName" << QVariant(QStringLiteral("Stimme ✓"));
}

void TestTxProfiles::procStoreEdgeCases()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    QTemporaryDir dir;
    // The row's keys follow the name in the same group. An empty row adds no key and so tests the
    // missing-key values.
    const QString path =
        write(dir, "tx_proc_profiles.ini", "[General]\ntx_profiles=1\n[0]\nname=@ByteArray(P\\0tail)\n" + keys + "\n");
    TxProcProfileManager store(path);
    QCOMPARE(store.profilesNames(), QStringList{"P"});
    const QVariant value = field(store.profile(QStringLiteral("P")), name);
    // Doubles are compared with a fixed tolerance, which also works when the expected value is 0.
    // Everything else has to be equal.
    if (expected.type() == QVariant::Double)
        QVERIFY2(qAbs(value.toDouble() - expected.toDouble()) < 1e-12, qPrintable(value.toString()));
    else
        QCOMPARE(value, expected);
}

void TestTxProfiles::equalizerStoreEdgeCases_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    // Neither counted group exists, so only the built-in profile is left.
    QTest::newRow("count 2 without groups") << QByteArray("[General]\nprofiles=2\n") << QStringList{"Default"}
                                            << "Default" << "eqGain" << QVariant(0.0);
    QTest::newRow("a stored Default is ignored")
        << QByteArray("[General]\nprofiles=1\n[0]\nname=Default\ngain=5\n") << QStringList{"Default"} << "Default"
        << "eqGain" << QVariant(0.0);
    // Ends with a line break, so each row can add its keys to group 0.
    const QByteArray head("[General]\nprofiles=1\n[0]\nname=V\n");
    // The gain is held between -20 and 20: 25 becomes 20 and -30 in the next row becomes -20.
    QTest::newRow("gain 25") << head + "gain=25" << QStringList{"Default", "V"} << "V" << "eqGain" << QVariant(20.0);
    QTest::newRow("gain -30") << head + "gain=-30" << QStringList{"Default", "V"} << "V" << "eqGain" << QVariant(-20.0);
    QTest::newRow("gain x") << head + "gain=x" << QStringList{"Default", "V"} << "V" << "eqGain" << QVariant(0.0);
    // 5 is raised to 20, 30000 lowered to 20000, and text counts as 0 and so also becomes 20. The
    // seven bands without a key keep their own defaults.
    QTest::newRow("band frequencies") << head + "freq_band_0=5\nfreq_band_1=30000\nfreq_band_2=x"
                                      << QStringList{"Default", "V"} << "V" << "eqFreqs"
                                      << QVariant(reals({20, 20000, 20, 600, 1000, 2000, 4000, 6000, 8000, 10000}));
    // The limits are 0.01 and 30. Text counts as 0 and ends at 0.01, not at the default of 2 that
    // a missing key gives.
    QTest::newRow("band qualities") << head + "quality_band_0=0\nquality_band_1=50\nquality_band_2=x"
                                    << QStringList{"Default", "V"} << "V" << "eqQualities"
                                    << QVariant(reals({0.01, 30, 0.01, 2, 2, 2, 2, 2, 2, 2}));
    QTest::newRow("UTF-8 name") << QByteArray("[General]\nprofiles=1\n[0]\nname=@ByteArray(Contest \\xe2\\x9c\\x93)\n")
                                << QStringList{"Default", "Contest ✓"} << "Contest ✓" << "eqName"
                                << QVariant(QStringLiteral("Contest ✓"));
}

void TestTxProfiles::equalizerStoreEdgeCases()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QString, profile);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    QTemporaryDir dir;
    EqualizerProfileManager store(write(dir, "tx_equalizer_profiles.ini", file));
    QCOMPARE(store.profilesNames(), names);
    // field() reads transmit records only, so the equalizer profile is put into one to be looked
    // at.
    TxProcProfileItem holder;
    holder.setEqualizerParam(store.profile(profile));
    QCOMPARE(field(holder, name), expected);
}

void TestTxProfiles::writtenValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tx_proc_profiles.ini"));
    {
        TxProcProfileManager store(path);
        TxProcProfileItem r;
        r.setName(QStringLiteral("Contest ✓"));
        QVector<double> gains(10, 0.0), qualities(10, 2.0);
        // The two values show the two kinds of writing: a band gain is stored without its
        // fraction, as -7, and a quality keeps it, as 0.7.
        gains[3] = -7.9;
        qualities[4] = 0.7;
        r.setEqualizerParam(EqualizerProfileItem(QStringLiteral("Stimme ✓"), true, 4.6, gains,
                                                 TxProcProfileItem().equalizerParam().frequencyes(), qualities));
        // Sets the reverb away from its defaults, so the check at the end can show that none of it
        // went into the file.
        r.setReverb(true, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.2);
        QVERIFY(store.append(r));
        QVERIFY(store.writeSettings());
    }
    // Reads the file without the store, so the stored text itself is seen before the store's
    // reader limits or converts it.
    QSettings raw(path, QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("0/equalizer_gain_band_3")).toString(), QStringLiteral("-7"));
    QCOMPARE(raw.value(QStringLiteral("0/equalizer_gain")).toString(), QStringLiteral("4"));
    QCOMPARE(raw.value(QStringLiteral("0/equalizer_quality_band_4")).toString(), QStringLiteral("0.7"));
    // The name is stored as UTF-8 bytes, which is why it is fetched as a byte array.
    QCOMPARE(raw.value(QStringLiteral("0/name")).toByteArray(), QStringLiteral("Contest ✓").toUtf8());
    const TxProcProfileItem back = TxProcProfileManager(path).profile(QStringLiteral("Contest ✓"));
    QCOMPARE(back.name(), QStringLiteral("Contest ✓"));
    QCOMPARE(back.equalizerParam().name(), QStringLiteral("Stimme ✓"));
    QCOMPARE(back.equalizerParam().gains().value(3), -7.0);
    QCOMPARE(back.equalizerParam().qualityes().value(4), 0.7);
    // The reverb has no keys: back with its defaults.
    QCOMPARE(back.reverbEnable(), false);
    QCOMPARE(back.reverbOutGain(), 1.0);

    // An empty store leaves only the count.
    TxProcProfileManager empty(dir.filePath(QStringLiteral("empty.ini")));
    QVERIFY(empty.writeSettings());
    QSettings e(dir.filePath(QStringLiteral("empty.ini")), QSettings::IniFormat);
    // Keys of the General section have no group in front of them, so the count appears under its
    // bare name. Any group would add names like "0/name".
    QCOMPARE(e.allKeys(), QStringList{"tx_profiles"});
    QCOMPARE(e.value(QStringLiteral("tx_profiles")).toInt(), 0);
}

void TestTxProfiles::filesReadByConfigparser()
{
    QTemporaryDir dir;
    const QString proc = dir.filePath(QStringLiteral("tx_proc_profiles.ini"));
    const QString eq = dir.filePath(QStringLiteral("tx_equalizer_profiles.ini"));
    {
        TxProcProfileManager store(proc);
        for (const QString& name : {QStringLiteral("Contest ✓"), QStringLiteral("Rag")}) {
            TxProcProfileItem r;
            r.setName(name);
            QVERIFY(store.append(r));
        }
        QVERIFY(store.writeSettings());
        // Saved without adding anything, so the file holds just the built-in Default.
        EqualizerProfileManager eqStore(eq);
        QVERIFY(eqStore.writeSettings());
    }
    // text() takes off the 11 characters of "@ByteArray(" and the closing bracket, turns escapes
    // such as \xe2 back into bytes and decodes them as UTF-8. The loop handles both files; they
    // differ in the count's name and in the prefix of the band keys.
    const QString program = QStringLiteral(
        "import configparser, codecs, sys\n"
        "def text(v):\n"
        "    assert v.startswith('@ByteArray(') and v.endswith(')')\n"
        "    return codecs.escape_decode(v[11:-1])[0].decode('utf-8')\n"
        "for path, count, prefix in ((sys.argv[1], 'tx_profiles', 'equalizer_'), (sys.argv[2], 'profiles', '')):\n"
        "    c = configparser.ConfigParser(interpolation=None)\n"
        "    c.optionxform = str\n"
        "    c.read(path, encoding='utf-8')\n"
        "    n = int(c['General'][count])\n"
        "    groups = [s for s in c.sections() if s != 'General']\n"
        "    print(n, ','.join(groups), '|'.join(text(c[str(i)]['name']) for i in range(n)),"
        " ' '.join(c['0'][prefix + 'freq_band_%d' % j] for j in range(10)))\n");
    // Started here and not through python(), since the program needs two paths.
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program, proc, eq});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each line gives the count, the groups, the names and the ten frequencies of group 0. The
    // groups are numbered from 0 without gaps.
    QCOMPARE(lines, QStringList({"2 0,1 Contest ✓|Rag 60 170 300 600 1000 2000 4000 6000 8000 10000",
                                 "1 0 Default 60 170 300 600 1000 2000 4000 6000 8000 10000"}));
    QCOMPARE(TxProcProfileManager(proc).profilesNames(), QStringList({"Contest ✓", "Rag"}));
}

void TestTxProfiles::hugeCountReadsPresentGroups()
{
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    // The count is the largest 32-bit integer, so trying every number up to it would take very
    // long; the reader has to go by the groups that exist. "x", "08" and "-1" are not record
    // numbers in the form the store writes, so C, D and E are left out.
    TxProcProfileManager proc(write(dir, "tx_proc_profiles.ini",
                                    "[General]\ntx_profiles=2147483647\n[0]\nname=A\n[7]\nname=B\n[x]\nname=C\n"
                                    "[08]\nname=D\n[-1]\nname=E\n"));
    QCOMPARE(proc.profilesNames(), QStringList({"A", "B"}));
    // A figure, not a limit.
    qInfo("a count of 2147483647 over two groups read in %lld ms", clock.elapsed());
    // Group 1 stands before group 0 in the file. The records come in the order of their numbers,
    // so W precedes V, both after the built-in Default.
    EqualizerProfileManager eq(
        write(dir, "tx_equalizer_profiles.ini", "[General]\nprofiles=2147483647\n[1]\nname=V\n[0]\nname=W\n"));
    QCOMPARE(eq.profilesNames(), QStringList({"Default", "W", "V"}));
    // Groups at or above the count are not records.
    TxProcProfileManager counted(write(dir, "counted.ini", "[General]\ntx_profiles=3\n[0]\nname=A\n[2]\nname=B\n"
                                                           "[3]\nname=C\n"));
    QCOMPARE(counted.profilesNames(), QStringList({"A", "B"}));
}

// ------------------------------------------------------------ stopped saves

namespace {

// Joins both channels, so it works with and without merged output. Reading takes the text out of
// the process, so a caller has to keep the result.
QByteArray saverOutput(QProcess& p)
{
    return p.readAllStandardOutput() + p.readAllStandardError();
}

} // namespace

// Kills a program that keeps saving, at a hundred random moments, and checks after each that the
// file is one of two known versions in full.
void TestTxProfiles::killedSavesLeaveOldOrNew()
{
    QTemporaryDir dir;
    {
        QProcess refs;
        // The program's path comes from the build as a macro. In this mode it leaves the two
        // reference files a.ini and b.ini in the folder.
        refs.start(QStringLiteral(TX_PROFILES_SAVER), {QStringLiteral("refs"), dir.path()});
        QVERIFY(refs.waitForFinished(120000));
        QCOMPARE(refs.exitCode(), 0);
    }
    const QByteArray a = contents(dir.filePath(QStringLiteral("a.ini")));
    const QByteArray b = contents(dir.filePath(QStringLiteral("b.ini")));
    // If the two were equal, old and new could not be told apart below.
    QVERIFY(a != b);
    QCOMPARE(TxProcProfileManager(dir.filePath(QStringLiteral("a.ini"))).profilesNames().size(), 200);
    QCOMPARE(TxProcProfileManager(dir.filePath(QStringLiteral("b.ini"))).profilesNames().size(), 200);

    QDir().mkpath(dir.filePath(QStringLiteral("settings")));
    const QString target = dir.filePath(QStringLiteral("settings/tx_proc_profiles.ini"));
    // The user's own copy lies beside the target through all hundred rounds and is compared at the
    // end.
    const QString copy = write(dir, "settings/tx_proc_profiles.ini.bak", "a copy of my own");
    QRandomGenerator random(20261216);
    int old = 0, fresh = 0;
    for (int round = 0; round < 100; ++round) {
        // QFile::copy() does not overwrite, so the file of the last round has to go first. Every
        // round thus starts from version a.
        QFile::remove(target);
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("a.ini")), target));
        QProcess saver;
        saver.start(QStringLiteral(TX_PROFILES_SAVER), {QStringLiteral("loop"), target});
        QVERIFY(saver.waitForStarted(60000));
        // The first output shows that the program is running, so the random wait does not count
        // its start-up.
        QVERIFY(saver.waitForReadyRead(60000));
        // A moment anywhere in the first saves.
        QTest::qWait(int(random.bounded(400)));
        // On Unix this kill cannot be caught, so the program gets no chance to finish or tidy up.
        saver.kill();
        QVERIFY(saver.waitForFinished(60000));
        // Shows that the program was still running when it was killed; one that had ended by
        // itself would make the round worthless.
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
        const QByteArray now = contents(target);
        // A cut or mixed file equals neither version. The message gives the round and the size,
        // which helps to see where it was cut.
        QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
        (now == a ? old : fresh) += 1;
    }
    // Shows how the kills were spread; a run with no new contents at all would have stopped each
    // saver before its first finished save.
    qInfo("after 100 kills: %d old, %d new contents", old, fresh);
    QCOMPARE(contents(copy), QByteArray("a copy of my own"));
}

// Stops a save at its most delicate point, with the new file written but not yet in place, and
// then kills it there.
void TestTxProfiles::stalledSaveKeepsOldFile()
{
    QTemporaryDir dir;
    const QByteArray old("[General]\ntx_profiles=1\n[0]\nname=Old\n");
    const QString path = write(dir, "tx_proc_profiles.ini", old);
    QProcess saver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes the saver halt at that point and print the new file's path.
    env.insert(QStringLiteral("TARVOS2_TEST_STALL_BEFORE_PROFILE_RENAME"), QStringLiteral("1"));
    saver.setProcessEnvironment(env);
    // One channel is enough to read then, whichever of the two the message is written to.
    saver.setProcessChannelMode(QProcess::MergedChannels);
    saver.start(QStringLiteral(TX_PROFILES_SAVER), {QStringLiteral("once"), path});
    QVERIFY(saver.waitForStarted(60000));
    QByteArray seen;
    // Output may arrive in pieces. The wait goes on until the line break after the message is
    // there, so that the path behind it is not cut short.
    QTRY_VERIFY_WITH_TIMEOUT((seen += saver.readAll()).contains("test seam: profile save stalled")
                                 && seen.indexOf('\n', seen.indexOf("profile save stalled")) > 0, 60000);
    // The new file is complete beside the old one.
    const QByteArray stalled = seen.mid(seen.indexOf("profile save stalled"));
    // The path is the last word of the message's line.
    const QString fresh = QString::fromUtf8(stalled.left(stalled.indexOf('\n')).split(' ').last());
    // The new file has to lie in the same folder under a name that begins with the target's,
    // because a rename replaces a file in one step only within one file system.
    QVERIFY2(fresh.startsWith(path + QStringLiteral(".tmp-")), qPrintable(fresh));
    // All 200 profiles can be read from the new file, so it was complete before the rename was
    // due.
    QCOMPARE(TxProcProfileManager(fresh).profilesNames().size(), 200);
    saver.kill();
    QVERIFY(saver.waitForFinished(60000));
    QProcess cmp;
    // cmp ends with 0 only if both files are equal byte for byte. The expected text is written to
    // a file of its own for it.
    cmp.start(QStringLiteral("cmp"), {path, write(dir, "expected.ini", old)});
    QVERIFY(cmp.waitForFinished(60000));
    QCOMPARE(cmp.exitCode(), 0);
    // The next save removes the leftover and replaces the file.
    TxProcProfileManager store(path);
    QVERIFY(store.writeSettings());
    QVERIFY(!QFile::exists(fresh));
}

void TestTxProfiles::readOnlyFolderKeepsOldFile()
{
    // The target lies in a subfolder, so that the temporary folder itself stays writable.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("locked")));
    const QByteArray old("[General]\ntx_profiles=1\n[0]\nname=Old\n");
    const QString path = write(dir, "locked/tx_proc_profiles.ini", old);
    write(dir, "locked/tx_proc_profiles.ini.bak", "kept");
    QProcess saver;
    saver.setProcessChannelMode(QProcess::MergedChannels);
    const QString folder = dir.filePath(QStringLiteral("locked"));
    // Permissions do not hold back the super-user, so the branch for other users would not make
    // the save fail here.
    if (::geteuid() == 0) {
        // The super-user writes into any folder: the folder is made
        // read-only by a mount of its own, in a mount namespace that ends
        // with the saver.
        saver.start(QStringLiteral("unshare"),
                    {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\" once \"$3\""),
                     QStringLiteral("sh"), folder, QStringLiteral(TX_PROFILES_SAVER), path});
    } else {
        // Read and enter but not write: existing files can be opened, but none can be created,
        // renamed or removed in the folder.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        saver.start(QStringLiteral(TX_PROFILES_SAVER), {QStringLiteral("once"), path});
    }
    QVERIFY(saver.waitForFinished(120000));
    const QByteArray output = saverOutput(saver);
    // Done before any of the checks, since a failed one returns at once and the temporary folder
    // could then not be removed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Both texts are needed: "failed" and the store's own warning show that the saver ran and
    // reported the failure, and that it was not, say, the mount that went wrong.
    QVERIFY2(output.contains("failed"), output.constData());
    QVERIFY2(output.contains("Profiles not saved: "), output.constData());
    // The failed save must also reach the caller as an exit code.
    QCOMPARE(saver.exitCode(), 1);
    QCOMPARE(contents(path), old);
    QCOMPARE(contents(dir.filePath(QStringLiteral("locked/tx_proc_profiles.ini.bak"))), QByteArray("kept"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
}

// ------------------------------------------------------------ the menu

void TestTxProfiles::menuOrderAndCheck()
{
    // The control works without a parent and without a store: names go in by calls, and the menu
    // is the only result.
    TxGuiProfileControl control(nullptr);
    QMenu* menu = control.menu();
    QCOMPARE(menu->objectName(), QStringLiteral("MenuProfile"));
    control.setList({"A", "B", "C"});
    // Filling in the list selects nothing; append() below does select the name it adds.
    QCOMPARE(checkedEntry(menu), QString());
    control.append(QStringLiteral("D"));
    // The newest name is on top, so the order is the reverse of the list. Both submenus have to
    // follow it.
    QCOMPARE(menuTexts(menu), QStringList({"D", "C", "B", "A"}));
    QCOMPARE(menuTexts(submenu(menu, QStringLiteral("Update"))), QStringList({"D", "C", "B", "A"}));
    QCOMPARE(menuTexts(submenu(menu, QStringLiteral("Remove"))), QStringList({"D", "C", "B", "A"}));
    QCOMPARE(checkedEntry(menu), QStringLiteral("D"));
    // The line edit's entry comes first, the names above the first separator.
    QList<QAction*> actions = menu->actions();
    QVERIFY(qobject_cast<QWidgetAction*>(actions.first()));
    // With the line edit at 0 and four names at 1 to 4, the separator is entry 5.
    QVERIFY(actions.at(5)->isSeparator());
}

void TestTxProfiles::menuSelectAndRemove()
{
    TxGuiProfileControl control(nullptr);
    // "A" is held twice on purpose. From the top the menu reads A, B, A, the upper one being the
    // last added.
    control.setList({"A", "B", "A"});
    control.setSelect(QStringLiteral("B"));
    QCOMPARE(checkedEntry(control.menu()), QStringLiteral("B"));
    // Held twice: the entry added last stays checked.
    control.setSelect(QStringLiteral("A"));
    // All entries are gone through, since checkedEntry() stops at the first and would miss a
    // second check mark.
    QList<QAction*> checked;
    for (QAction* a : control.menu()->actions())
        if (a->isChecked())
            checked << a;
    QCOMPARE(checked.size(), 1);
    QCOMPARE(control.menu()->actions().indexOf(checked.first()), 1); // the newest is listed first
    // Selecting a name that is not held leaves the selection where it was.
    control.setSelect(QStringLiteral("Z"));
    QCOMPARE(checkedEntry(control.menu()), QStringLiteral("A"));

    control.remove(QStringLiteral("A")); // the first record of that name
    // The older "A", at the bottom, is the one removed. Had it been the upper one, the menu would
    // read B, A.
    QCOMPARE(menuTexts(control.menu()), QStringList({"A", "B"}));
    QCOMPARE(menuTexts(submenu(control.menu(), QStringLiteral("Remove"))), QStringList({"A", "B"}));
    // Removing an unknown name changes nothing.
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
    // In the main menu the line edit is entry 0, so the newest name, B, is entry 1. The submenus
    // start with the names, so there B is 0 and A is 1.
    control.menu()->actions().at(1)->trigger();                                      // B
    submenu(control.menu(), QStringLiteral("Update"))->actions().at(1)->trigger();   // A
    submenu(control.menu(), QStringLiteral("Remove"))->actions().at(0)->trigger();   // B
    // A single report of a change shows that the entries under Update and Remove do not also
    // select a profile.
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
    // The text is valid here, so only the key can be the reason that nothing is added.
    QTest::newRow("other key") << "Split" << int(Qt::Key_Tab) << false;
}

void TestTxProfiles::addByReturn()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(bool, added);
    TxGuiProfileControl control(nullptr);
    // The line edit sits in the widget of a menu entry and need not be below the menu in the
    // object tree. If it is not found there, it is taken from the first entry's widget.
    auto* edit = control.menu()->findChild<QLineEdit*>(QStringLiteral("LineEditProfile"));
    if (!edit) {
        auto* action = qobject_cast<QWidgetAction*>(control.menu()->actions().first());
        QVERIFY(action);
        edit = action->defaultWidget()->findChild<QLineEdit*>(QStringLiteral("LineEditProfile"));
    }
    QVERIFY(edit);
    QSignalSpy spy(&control, &TxGuiProfileControl::profileAdded);
    edit->setText(text);
    // The key event goes straight to the line edit, so neither a shown menu nor the keyboard focus
    // is needed.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &press);
    QCOMPARE(spy.count(), added ? 1 : 0);
    if (added) {
        // The signal carries the typed name, and the field is emptied for the next one. An empty
        // field sends nothing.
        QCOMPARE(spy.first().first().toString(), text);
        QVERIFY(edit->text().isEmpty());
    }
    // Nothing is added for the menu until the panel says so.
    QCOMPARE(menuTexts(control.menu()), QStringList());
}

// Runs the test class with an application object, which the menu tests need for their widgets.
QTEST_MAIN(TestTxProfiles)
#include "tst_tx_profiles.moc"
