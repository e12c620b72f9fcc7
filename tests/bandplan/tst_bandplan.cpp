/*
 * Checks AmateurRegion against the itu.ini it reads from and writes to Common::settingsPath().
 * That file is the state the tests share: init() removes it, a test then writes the country and
 * the two switches it wants, and only after that constructs an AR, which reads them on
 * construction. The region follows from the stored country, and the band edges from region,
 * country and switches. Tests of saving reopen the file or build a second plan and compare what is
 * stored with what was chosen.
 */
#include "AmateurRegion.h"
#include "Common.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {
using AR = AmateurRegion;

QString ituFile()
{
    return Common::settingsPath() + "/itu.ini";
}

// Writes "itu.ini" as a previous run left it.
void storeItu(int country, bool band11M, bool band60M)
{
    // s goes out of scope at the end of the function and writes the file then, so the values are
    // on disk before the caller constructs a plan.
    QSettings s(ituFile(), QSettings::IniFormat);
    s.beginGroup("ITU");
    s.setValue("Band11M", band11M);
    s.setValue("Band60M", band60M);
    s.setValue("Country", country);
    s.endGroup();
}
} // namespace

class tst_bandplan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstStartWritesDefaults();
    void countryClamped_data();
    void countryClamped();
    void switchTexts_data();
    void switchTexts();
    void regionOfCountry_data();
    void regionOfCountry();
    void edges_data();
    void edges();
    void segments60M_data();
    void segments60M();
    void bandListAndLookup();
    void switchesAreSaved();
    void unchangedFileLeftAlone_data();
    void unchangedFileLeftAlone();
    void infoText_data();
    void infoText();
    void countriesList();
};

// QTest calls this before each test function and again for each data row, so no row sees the file
// of the row before. The folder is made first because the tests that write itu.ini through QFile
// cannot create it.
void tst_bandplan::init()
{
    QDir().mkpath(Common::settingsPath());
    QFile::remove(ituFile());
}

void tst_bandplan::firstStartWritesDefaults()
{
    AR plan;
    // plan is still alive here, so the constructor itself wrote the file, not a save on
    // destruction.
    QVERIFY(QFile::exists(ituFile()));
    QSettings s(ituFile(), QSettings::IniFormat);
    QCOMPARE(s.value("ITU/Band11M").toBool(), false);
    QCOMPARE(s.value("ITU/Band60M").toBool(), false);
    QCOMPARE(s.value("ITU/Country").toInt(), int(QLocale::system().country()));
    QCOMPARE(plan.country(), QLocale::system().country());
}

void tst_bandplan::countryClamped_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("country");
    // A number that is no country is refused: the system's country is taken.
    QTest::newRow("below 0") << -7 << int(QLocale::system().country());
    // countries() has 262 entries, numbered from 0, so 400 names none of them.
    QTest::newRow("above the last") << 400 << int(QLocale::system().country());
    // 224 is the number of QLocale::UnitedKingdom, which unchangedFileLeftAlone() relies on too.
    QTest::newRow("in range") << 224 << 224;
}

void tst_bandplan::countryClamped()
{
    QFETCH(int, stored);
    QFETCH(int, country);
    storeItu(stored, false, false);
    AR plan;
    QCOMPARE(int(plan.country()), country);
    // An existing file is written back at once, with the value taken.
    QCOMPARE(QSettings(ituFile(), QSettings::IniFormat).value("ITU/Country").toInt(), country);
}

void tst_bandplan::switchTexts_data()
{
    QTest::addColumn<QString>("text"); // Band11M as the file holds it
    QTest::addColumn<bool>("on");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    // Neither yes nor no: the default (off), not a guess.
    QTest::newRow("maybe") << "maybe" << false;
    // QVariant would turn the text 2 into true, as it does with any text other than empty, 0 or
    // false; the plan's stricter reading must give off.
    QTest::newRow("2") << "2" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_bandplan::switchTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, on);
    {
        // Written as plain text, since the words have to stand in the file exactly as the row
        // gives them. The inner block closes the file before the plan reads it.
        QFile file(ituFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[ITU]\nBand11M=" + text.toUtf8() + "\nBand60M=false\nCountry=224\n");
    }
    // The warning comes during construction, so it has to be announced before. An announced
    // message that never appears fails the test, which proves the warning for each unclear text,
    // the empty one included.
    if (text != "true" && text != "false" && text != "1" && text != "0")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Band11M=.* is not true or false"));
    AR plan;
    // For Germany the stored switch decides; for Japan the band stays off whatever is stored, as
    // edges() shows.
    QCOMPARE(plan.avalible11M(QLocale::Germany), on);
    QCOMPARE(QSettings(ituFile(), QSettings::IniFormat).value("ITU/Band11M").toBool(), on);
}

void tst_bandplan::regionOfCountry_data()
{
    QTest::addColumn<int>("country");
    QTest::addColumn<int>("region");

    QTest::newRow("Germany") << int(QLocale::Germany) << int(AR::Region1);
    QTest::newRow("United Kingdom") << int(QLocale::UnitedKingdom) << int(AR::Region1);
    QTest::newRow("Russia") << int(QLocale::Russia) << int(AR::Region1);
    QTest::newRow("South Africa") << int(QLocale::SouthAfrica) << int(AR::Region1);
    QTest::newRow("United States") << int(QLocale::UnitedStates) << int(AR::Region2);
    QTest::newRow("Brazil") << int(QLocale::Brazil) << int(AR::Region2);
    QTest::newRow("Greenland") << int(QLocale::Greenland) << int(AR::Region2);
    QTest::newRow("Australia") << int(QLocale::Australia) << int(AR::Region3);
    QTest::newRow("Japan") << int(QLocale::Japan) << int(AR::Region3);
    QTest::newRow("Iran") << int(QLocale::Iran) << int(AR::Region3);
    // Countries of Region 1 and 3 that must not fall back to Region 2.
    QTest::newRow("Mongolia") << int(QLocale::Mongolia) << int(AR::Region1);
    QTest::newRow("Uzbekistan") << int(QLocale::Uzbekistan) << int(AR::Region1);
    QTest::newRow("Gibraltar") << int(QLocale::Gibraltar) << int(AR::Region1);
    QTest::newRow("Isle of Man") << int(QLocale::IsleOfMan) << int(AR::Region1);
    QTest::newRow("Canary Islands") << int(QLocale::CanaryIslands) << int(AR::Region1);
    QTest::newRow("Ivory Coast") << int(QLocale::IvoryCoast) << int(AR::Region1);
    QTest::newRow("Somalia") << int(QLocale::Somalia) << int(AR::Region1);
    QTest::newRow("Reunion") << int(QLocale::Reunion) << int(AR::Region1);
    QTest::newRow("Taiwan") << int(QLocale::Taiwan) << int(AR::Region3);
    QTest::newRow("Hong Kong") << int(QLocale::HongKong) << int(AR::Region3);
    QTest::newRow("Guam") << int(QLocale::Guam) << int(AR::Region3);
    QTest::newRow("French Polynesia") << int(QLocale::FrenchPolynesia) << int(AR::Region3);
    QTest::newRow("Laos") << int(QLocale::Laos) << int(AR::Region3);
    // 0 is QLocale::AnyCountry, which has no region of its own and gets the fallback, Region 2.
    QTest::newRow("any country") << 0 << int(AR::Region2);
    // 260 is still below the 262 entries of countries(), yet it gets the fallback as well.
    QTest::newRow("beyond the table") << 260 << int(AR::Region2);
}

void tst_bandplan::regionOfCountry()
{
    QFETCH(int, country);
    QFETCH(int, region);
    storeItu(country, false, false);
    AR plan;
    QCOMPARE(int(plan.defaultRegion(QLocale::Country(country))), region);
    QCOMPARE(int(plan.current()), region);
}

void tst_bandplan::edges_data()
{
    QTest::addColumn<int>("country");
    QTest::addColumn<int>("region"); // -1: the country's own region
    QTest::addColumn<bool>("band11M");
    QTest::addColumn<int>("band");
    QTest::addColumn<bool>("available");
    QTest::addColumn<qulonglong>("start");
    QTest::addColumn<qulonglong>("stop");

    const int de = QLocale::Germany, us = QLocale::UnitedStates, au = QLocale::Australia;
    const int jp = QLocale::Japan, th = QLocale::Thailand;
    QTest::newRow("Region 1 160 m") << de << -1 << false << int(AR::B160M) << true << 1810000ull << 2000000ull;
    QTest::newRow("Region 1 40 m") << de << -1 << false << int(AR::B40M) << true << 7000000ull << 7200000ull;
    QTest::newRow("Region 1 2 m") << de << -1 << false << int(AR::B2M) << true << 144000000ull << 146000000ull;
    QTest::newRow("Region 2 80 m") << us << -1 << false << int(AR::B80M) << true << 3500000ull << 4000000ull;
    QTest::newRow("Region 2 70 cm") << us << -1 << false << int(AR::B07M) << true << 420000000ull << 450000000ull;
    QTest::newRow("Region 3 80 m") << au << -1 << false << int(AR::B80M) << true << 3500000ull << 3900000ull;
    QTest::newRow("Region 3 30 m") << au << -1 << false << int(AR::B30M) << true << 10100000ull << 10157300ull;
    // Switched off, the band still reports its edges; only available differs from the next row.
    QTest::newRow("11 m off") << de << -1 << false << int(AR::B11M) << false << 26965000ull << 28000000ull;
    QTest::newRow("11 m on") << de << -1 << true << int(AR::B11M) << true << 26965000ull << 28000000ull;
    QTest::newRow("Japan 160 m") << jp << -1 << false << int(AR::B160M) << true << 1800000ull << 1923500ull;
    // The national limits win over the region: Region 1 would give 1810000 to 2000000, but Japan
    // keeps 1800000 to 1923500.
    QTest::newRow("Japan 160 m in Region 1") << jp << int(AR::Region1) << false << int(AR::B160M) << true << 1800000ull << 1923500ull;
    // The stored switch is on here, and the country's own rule overrides it.
    QTest::newRow("Japan 11 m stays off") << jp << -1 << true << int(AR::B11M) << false << 26965000ull << 28000000ull;
    QTest::newRow("Thailand 80 m") << th << -1 << false << int(AR::B80M) << true << 3500000ull << 3600000ull;
    QTest::newRow("Thailand 6 m off") << th << -1 << false << int(AR::B6M) << false << 50000000ull << 54000000ull;
    QTest::newRow("Thailand 2 m") << th << -1 << false << int(AR::B2M) << true << 144100000ull << 147000000ull;
    QTest::newRow("Thailand 2 m in Region 1") << th << int(AR::Region1) << false << int(AR::B2M) << true << 144100000ull << 147000000ull;
    // Regions count from 0, as infoText() shows with 1 giving Region 2, so 7 is no region. The
    // answer is then not available with both edges 0, the same as for a band number out of range.
    QTest::newRow("region out of range") << de << 7 << false << int(AR::B20M) << false << 0ull << 0ull;
    QTest::newRow("band out of range") << de << -1 << false << 14 << false << 0ull << 0ull;
}

void tst_bandplan::edges()
{
    QFETCH(int, country);
    QFETCH(int, region);
    QFETCH(bool, band11M);
    QFETCH(int, band);
    QFETCH(bool, available);
    QFETCH(qulonglong, start);
    QFETCH(qulonglong, stop);

    storeItu(country, band11M, false);
    AR plan;
    if (region >= 0)
        plan.setCurrent(AR::Region(region));
    const AR::BandInfo info = plan.getInfo(AR::Band(band));
    QCOMPARE(info.available, available);
    QCOMPARE(qulonglong(info.start), start);
    QCOMPARE(qulonglong(info.stop), stop);
    QCOMPARE(info.name, AR::bandName(AR::Band(band)));
}

void tst_bandplan::segments60M_data()
{
    QTest::addColumn<int>("country");
    QTest::addColumn<bool>("stored60M");
    QTest::addColumn<bool>("inList");
    QTest::addColumn<bool>("available");
    QTest::addColumn<qulonglong>("start");
    QTest::addColumn<qulonglong>("stop");

    // The country has a segment of its own, so the band is available though the stored switch is
    // off.
    QTest::newRow("United Kingdom") << int(QLocale::UnitedKingdom) << false << true << true << 5250000ull << 5450000ull;
    QTest::newRow("Germany") << int(QLocale::Germany) << false << true << true << 5351500ull << 5366500ull;
    QTest::newRow("United States") << int(QLocale::UnitedStates) << false << true << true << 5330500ull << 5403500ull;
    QTest::newRow("New Zealand") << int(QLocale::NewZealand) << false << true << true << 5353000ull << 5366000ull;
    QTest::newRow("Bahrain") << int(QLocale::Bahrain) << false << true << true << 5357500ull << 5363500ull;
    QTest::newRow("Austria, nothing stored") << int(QLocale::Austria) << false << false << false << 0ull << 0ull;
    // A country without a segment of its own depends on the stored switch; when that is on it gets
    // the 60 m band of its region, here 5275000 to 5450000.
    QTest::newRow("Austria, stored: Region 1 band") << int(QLocale::Austria) << true << true << true << 5275000ull << 5450000ull;
    QTest::newRow("Chile, stored: Region 2 band") << int(QLocale::Chile) << true << true << true << 5100000ull << 5500000ull;
    QTest::newRow("Japan, stored: Region 3 band") << int(QLocale::Japan) << true << true << true << 5100000ull << 5500000ull;
}

void tst_bandplan::segments60M()
{
    QFETCH(int, country);
    QFETCH(bool, stored60M);
    QFETCH(bool, inList);
    QFETCH(bool, available);
    QFETCH(qulonglong, start);
    QFETCH(qulonglong, stop);

    storeItu(country, false, stored60M);
    AR plan;
    // bands() is filled by the constructor: no init() is called here, whereas band() needs one, as
    // bandListAndLookup() shows.
    QCOMPARE(plan.bands().contains(AR::B60M), inList);
    const AR::BandInfo info = plan.getInfo(AR::B60M);
    QCOMPARE(info.available, available);
    QCOMPARE(qulonglong(info.start), start);
    QCOMPARE(qulonglong(info.stop), stop);
    QCOMPARE(plan.avalible60M(QLocale::Country(country)), plan.limits60M(QLocale::Country(country)).valid);
}

void tst_bandplan::bandListAndLookup()
{
    storeItu(QLocale::Austria, false, false); // no 60 m, no 11 m
    AR plan;
    QCOMPARE(plan.band(7100000ull), -1); // empty list
    plan.init();
    // Both 60 m and 11 m are missing here; with 60 m the count is 13, as in switchesAreSaved().
    QCOMPARE(plan.bands().size(), 12);
    QCOMPARE(int(plan.bandList().size()), 12);
    // Positions count list entries: with 60 m absent, 40 m is entry 2.
    QCOMPARE(plan.band(7000000ull), 2);
    // Both edges belong to the band: 7200000 is found and 7200001, 1 Hz further, is not.
    QCOMPARE(plan.band(7200000ull), 2);
    QCOMPARE(plan.band(7200001ull), -1);
    QCOMPARE(plan.band(1810000ull), 0);
    QCOMPARE(plan.band(1809999ull), -1);
}

void tst_bandplan::switchesAreSaved()
{
    storeItu(QLocale::UnitedKingdom, false, false);
    {
        // The block ends plan before next is built, so next sees only what reached the file.
        AR plan;
        QVERIFY(plan.enable60M()); // from the national segment
        QCOMPARE(plan.bands().size(), 13);
        plan.setEnable11M(true);
        plan.setCountry(QLocale::Japan);
        QCOMPARE(int(plan.current()), int(AR::Region1)); // follows the country only at the next start
    }
    AR next;
    // enable11M() gives the stored switch; edges() shows that it does not make the band available
    // in Japan.
    QVERIFY(next.enable11M());
    QCOMPARE(next.country(), QLocale::Japan);
    QCOMPARE(int(next.current()), int(AR::Region3));
    // The true seen above came from the national segment of the United Kingdom and was not stored:
    // Japan has none and the file still holds false.
    QVERIFY(!next.enable60M());
}

void tst_bandplan::unchangedFileLeftAlone_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("a start") << "start";
    QTest::newRow("the stored country chosen again") << "same country";
    QTest::newRow("another country chosen") << "other country";
}

// A save that would write what the file holds leaves the file alone; a
// change is written. The file is laid out as QSettings would never write it,
// so any rewrite shows.
void tst_bandplan::unchangedFileLeftAlone()
{
    QFETCH(QString, action);
    // The comment line and the spaces around the equals signs would be lost in a rewrite by
    // QSettings.
    const QByteArray text = "; kept as written\n[ITU]\nCountry = 224\nBand60M = false\nBand11M = true\n";
    {
        QFile f(ituFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text), qint64(text.size()));
    }
    {
        AR plan;
        // Shows that the plan did read this file; otherwise an unchanged file would prove nothing.
        QCOMPARE(int(plan.country()), 224);
        QVERIFY(plan.enable11M());
        if (action == "same country")
            plan.setCountry(QLocale::UnitedKingdom);
        else if (action == "other country")
            plan.setCountry(QLocale::Japan);
    }
    // Read after the block, so a save made while the plan is destroyed would show as well.
    QFile f(ituFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    if (action == "other country") {
        QVERIFY(now != text);
        QSettings s(ituFile(), QSettings::IniFormat);
        QCOMPARE(s.value("ITU/Country").toInt(), int(QLocale::Japan));
        // Changing the country must carry the two switches over unchanged.
        QCOMPARE(s.value("ITU/Band11M").toBool(), true);
        QCOMPARE(s.value("ITU/Band60M").toBool(), false);
    } else {
        QCOMPARE(now, text);
    }
}

void tst_bandplan::infoText_data()
{
    QTest::addColumn<int>("country");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("text");
    QTest::newRow("Canada") << int(QLocale::Canada) << 1 << "Location: Canada\nITU: Region 2";
    QTest::newRow("Germany as Region 3") << int(QLocale::Germany) << 2 << "Location: Germany\nITU: Region 3";
    // 5 is no region, so the second line is left out together with its line break.
    QTest::newRow("region out of range") << int(QLocale::Germany) << 5 << "Location: Germany";
}

void tst_bandplan::infoText()
{
    QFETCH(int, country);
    QFETCH(int, region);
    QFETCH(QString, text);
    storeItu(country, false, false);
    AR plan;
    plan.setCurrent(AR::Region(region));
    QCOMPARE(plan.info(), text);
}

void tst_bandplan::countriesList()
{
    // The list is indexed by the QLocale country number, from AnyCountry at 0, so its entries must
    // not be sorted or skipped.
    const QStringList list = AR::countries();
    QCOMPARE(list.size(), 262);
    QCOMPARE(list.at(0), QLocale::countryToString(QLocale::AnyCountry));
    QCOMPARE(list.at(QLocale::Japan), QLocale::countryToString(QLocale::Japan));
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_bandplan)
#include "tst_bandplan.moc"
