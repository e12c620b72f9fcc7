/*
 * Checks how a channel's option page travels to and from QSettings. Settings live in a group
 * "Options" plus the channel number, profiles in "RX" plus that number, and the two readers treat
 * an unusable value differently: settings fall back to the default, a profile leaves what the page
 * shows. The tests build their own Control on one shared bus, change its widgets, write or read an
 * INI file in a fresh temporary folder and look at the widgets, the stored keys or the port's
 * answer.
 */
#include "CatTestSupport.h"
#include "Control.h"
#include "Options.h"
#include "tarvCommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class tst_cat_page : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptySettingsGiveDefaults();
    void damagedIndexes_data();
    void damagedIndexes();
    void secondChannelGroups();
    void profileReloadReopens();
    void iniIsPlainIni();

private:
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<QTemporaryDir> m_dir;
    tarvCommand m_bus{false, false};
};

void tst_cat_page::initTestCase()
{
    Control::setWarningSink([](const QString&, const QString&) {});
}

// Runs before each data row, so no INI file is carried over from one to the next. Both pty ends
// are offered because the tests select either.
void tst_cat_page::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isReady());
    offerPorts({m_pty->a(), m_pty->b()});
    m_dir = std::make_unique<QTemporaryDir>();
}

void tst_cat_page::cleanup()
{
    m_pty.reset();
    m_dir.reset();
}

void tst_cat_page::emptySettingsGiveDefaults()
{
    Control channel(0, &m_bus);
    Ui_BrevoV1Options& ui = channel.page()->ui;
    // Away from the defaults first, so that the read has something to do.
    ui.cbParity->setCurrentIndex(2);
    ui.cbBoudRate->setCurrentIndex(7);
    ui.chbFR->setChecked(false);
    ui.chbAntSw->setChecked(true);
    // Nothing has written this file, so each key is missing and the defaults have to come from the
    // reader.
    QSettings settings(m_dir->filePath("empty.ini"), QSettings::IniFormat);
    channel.readSettings(&settings);
    QCOMPARE(ui.cbParity->currentText(), QStringLiteral("None"));
    QCOMPARE(ui.cbData->currentText(), QStringLiteral("8"));
    QCOMPARE(ui.cbStopBit->currentText(), QStringLiteral("1"));
    QCOMPARE(ui.cbBoudRate->currentText(), QStringLiteral("9600"));
    QCOMPARE(ui.cbPttLine->currentText(), QStringLiteral("None"));
    QCOMPARE(ui.cbKeyLine->currentText(), QStringLiteral("None"));
    QVERIFY(ui.chbFR->isChecked());
    QVERIFY(!ui.chbAntSw->isChecked());
    QVERIFY(!ui.chbGlobalVolumeControl->isChecked());
    QVERIFY(!ui.chbEnable->isChecked() && !ui.chbEnablePtt->isChecked() && !ui.chbEnableFootswitch->isChecked());
    QVERIFY(!channel.catOpen());
    QCOMPARE(ui.cbPortName->currentIndex(), 0);
}

void tst_cat_page::damagedIndexes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("fromSettings");
    QTest::addColumn<QString>("fromProfile");
    // The profile keeps what the page shows (set to the second item first).
    QTest::newRow("Data 7") << "Data" << QVariant(7) << "8" << "6";
    // QComboBox takes -1 as "no selection" and would show an empty text, so a negative index has
    // to be caught as well as one that is too large.
    QTest::newRow("Parity -1") << "Parity" << QVariant(-1) << "None" << "Odd";
    // QVariant("fast").toInt() returns 0, which is a valid index; the range alone does not reveal
    // the damage, the conversion's success flag does.
    QTest::newRow("BoudRate not a number") << "BoudRate" << QVariant("fast") << "9600" << "2400";
    QTest::newRow("StopBit 1 is kept") << "StopBit" << QVariant(1) << "1.5" << "1.5";
}

void tst_cat_page::damagedIndexes()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, fromSettings);
    QFETCH(QString, fromProfile);
    Control channel(0, &m_bus);
    auto* list = channel.page()->findChild<QComboBox*>(
        key == "Data" ? "cbData" : key == "Parity" ? "cbParity" : key == "BoudRate" ? "cbBoudRate" : "cbStopBit");
    // The lookup goes by object name and gives null if the widget is called something else.
    QVERIFY(list);
    QSettings settings(m_dir->filePath("damaged.ini"), QSettings::IniFormat);
    // The same value goes into both groups, so any difference in the results comes from the
    // reader. For "Data" with 7, the settings give "8" and the profile keeps "6", the item at
    // index 1.
    settings.setValue("Options0/" + key, stored);
    settings.setValue("RX0/" + key, stored);
    list->setCurrentIndex(1);
    channel.readSettings(&settings);
    QCOMPARE(list->currentText(), fromSettings);
    // Set again because the settings read has just changed it; the profile's fallback is whatever
    // the page shows at that moment.
    list->setCurrentIndex(1);
    channel.readProfile(&settings);
    QCOMPARE(list->currentText(), fromProfile);
}

void tst_cat_page::secondChannelGroups()
{
    Control channel(1, &m_bus);
    QVERIFY(channel.page()->ui.chbAntSw->isHidden());
    QSettings settings(m_dir->filePath("second.ini"), QSettings::IniFormat);
    channel.writeSettings(&settings);
    channel.writeProfile(&settings);
    // Exactly these two groups: channel 1 must not write into the groups of channel 0.
    QCOMPARE(settings.childGroups(), QStringList({"Options1", "RX1"}));
    settings.beginGroup("Options1");
    QCOMPARE(settings.childKeys().size(), 19);
    // Port names are stored as bytes, not as text, so the type is part of the file format.
    QCOMPARE(settings.value("CAT_Name").userType(), int(QMetaType::QByteArray));
    settings.endGroup();
    settings.beginGroup("RX1");
    QVERIFY(settings.contains("Name") && settings.contains("PttName") && settings.contains("PttNameFootSw"));
    QCOMPARE(settings.childKeys().size(), 19);
}

void tst_cat_page::profileReloadReopens()
{
    Control channel(0, &m_bus);
    Ui_BrevoV1Options& ui = channel.page()->ui;
    ui.cbPortName->setCurrentIndex(Control::getIndex(ui.cbPortName, m_pty->a()));
    ui.cbBoudRate->setCurrentIndex(7);
    // Opening may need several tries; the loop stops at the first success.
    for (int i = 0; i < 20 && !channel.catOpen(); ++i)
        ui.chbEnable->setChecked(true);
    QVERIFY(channel.catOpen());
    // Created after the first opening, so it counts only what the reload emits.
    QSignalSpy opened(&channel, &Control::catOpenStatusChanged);
    QSettings profile(m_dir->filePath("profile.prfl"), QSettings::IniFormat);
    channel.writeProfile(&profile);
    // Moves the page away from the profile's index 7, so that reading 115200 afterwards proves the
    // reload set it.
    ui.cbBoudRate->setCurrentIndex(0);
    channel.readProfile(&profile);
    // Closed and opened again, with what the profile holds.
    QVERIFY(channel.catOpen());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(ui.cbBoudRate->currentText(), QStringLiteral("115200"));
    PeerPort peer;
    QVERIFY(peer.open(m_pty->b()));
    // An answer at the far end shows that the reopened port carries data, beyond catOpen() being
    // true.
    peer.send("ID;");
    QCOMPARE(peer.readAtLeast(6), QByteArray("ID020;"));
}

void tst_cat_page::iniIsPlainIni()
{
    const QString path = m_dir->filePath("options.ini");
    {
        Control channel(0, &m_bus);
        Ui_BrevoV1Options& ui = channel.page()->ui;
        ui.cbPortName->setCurrentIndex(Control::getIndex(ui.cbPortName, m_pty->b()));
        ui.cbParity->setCurrentIndex(2);
        // Destroyed at the end of this block, which writes the file out before python3 reads it.
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup("TS480");
        channel.writeSettings(&settings);
        settings.endGroup();
    }
    QProcess python;
    // QSettings writes the slash in a key as a backslash, and configparser lower-cases key names,
    // hence options0\parity. Four backslashes here become two in the Python source and one in the
    // key. A missing key raises an exception and so gives a non-zero exit code.
    python.start("python3", {"-c",
                             "import configparser,sys\n"
                             "c=configparser.ConfigParser(interpolation=None)\n"
                             "c.read(sys.argv[1])\n"
                             "s=c['TS480']\n"
                             "print(s['options0\\\\parity'])\n"
                             "print(s['options0\\\\cat_name'])\n"
                             "print(s['options0\\\\enablefr'])\n",
                             path});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Parity is stored as its list index, 2, and the port name in the @ByteArray() form QSettings
    // uses for bytes.
    QCOMPARE(lines, QStringList({"2", "@ByteArray(" + m_pty->b() + ")", "false"}));
}

QTEST_MAIN(tst_cat_page)
#include "tst_cat_page.moc"
