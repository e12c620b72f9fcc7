// PultexOptions: the form's widgets and joins, the dial buttons that stay
// pressed while a dial turns, retranslation, and the settings and profile
// keys, written and read back through QSettings files.

#include "PultexOptions.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Only an upper limit for waits that end as soon as their condition holds, so its length costs
// nothing in a passing run.
constexpr int waitMs = 60000;

// The page with receivers and ports as the controller fills them.
std::unique_ptr<PultexOptions> filledPage(int receivers = 2)
{
    // The form leaves these three lists empty. The first entry added to an empty combo box becomes
    // the current one, so each filled list starts at index 0, while filledPage(0) leaves the
    // receiver at -1.
    auto page = std::make_unique<PultexOptions>();
    for (int i = 1; i <= receivers; ++i)
        page->ui.cbReceiver->addItem(QStringLiteral("RX %1").arg(i));
    page->ui.cbPortName->addItems({"ttyA", "ttyB", "ttyC"});
    page->ui.cbDevice->addItems({"panel 1", "panel 2"});
    return page;
}

// Maps a settings key to its spin box. An unknown key gives a null pointer, which the callers use
// unchecked, so the keys have to come from this table.
QSpinBox* stepBox(PultexOptions& p, const QString& key)
{
    const QMap<QString, QSpinBox*> boxes{
        {"Volume", p.ui.sbVolumeStep},           {"MicGain", p.ui.sbMicGainStep},
        {"Sql", p.ui.sbSqlStep},                 {"FilterHigh", p.ui.sbFilterHighStep},
        {"FilterLow", p.ui.sbFilterLowStep},     {"FilterWidth", p.ui.sbFilterWidthStep},
        {"FilterShift", p.ui.sbFilterShiftStep}, {"Drive", p.ui.sbDriveStep},
        {"RfGain", p.ui.sbRfGainStep}};
    return boxes.value(key);
}

// A check box added to the page has to be added here as well, or emptyGroupDefaults() will not see
// whether it is reset.
QList<QCheckBox*> allBoxes(PultexOptions& p)
{
    return {p.ui.chbUseIf, p.ui.chbUseIf_Rit, p.ui.chbUseIf_Xit, p.ui.chbVfoB,     p.ui.chbKeyLed,
            p.ui.chbEncoderLed, p.ui.chbAdaptive, p.ui.chbFine, p.ui.chbEnable, p.ui.chbEnableComPort,
            p.ui.chbDTR, p.ui.chbRTS};
}

// The names are the keys in the settings file. emptyGroupDefaults() tells by the prefix "Filter"
// which default applies, 10 with it and 1 without.
const QStringList stepKeys{"Volume", "MicGain", "Sql", "FilterHigh", "FilterLow", "FilterWidth", "FilterShift", "Drive", "RfGain"};

// Every value the page writes, as QSettings reads it back.
QMap<QString, QVariant> snapshot(PultexOptions& p, const QString& file)
{
    // A snapshot may use a file name again, and keys left from the last one would be taken for
    // values of this page.
    QFile::remove(file);
    QSettings s(file, QSettings::IniFormat);
    // The page writes into a group "Options" of its own inside the group the caller has open. The
    // values are therefore read back from Pultex1/Options, where allKeys() gives the names without
    // the group.
    s.beginGroup("Pultex1");
    p.writeSettings(&s);
    s.endGroup();
    s.sync();
    QMap<QString, QVariant> values;
    s.beginGroup("Pultex1/Options");
    for (const QString& key : s.allKeys())
        values[key] = s.value(key);
    return values;
}

} // namespace

class TstPultexOptions : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void form();
    void disableJoins();
    void ledSignals();
    void emptyGroupDefaults_data();
    void emptyGroupDefaults();
    void steps_data();
    void steps();
    void indexes_data();
    void indexes();
    void portName_data();
    void portName();
    void profileWithoutOptions();
    void comEnableReadLast_data();
    void comEnableReadLast();
    void writeAndReadBack();
    void retranslateKeepsIndexes();
    void dialStaysPressed();
    void otherDialsPressNothing();

private:
    // One directory for the whole run, removed with the test object. Its files outlast a single
    // test or row, which is why the tests that write the same file for several rows clear it
    // first.
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }
};

void TstPultexOptions::init()
{
    // Checked before each test, as without the directory the settings files would have nowhere to
    // go.
    QVERIFY(m_dir.isValid());
}

void TstPultexOptions::form()
{
    PultexOptions page;
    QCOMPARE(page.objectName(), QStringLiteral("PultexOptions"));
    QCOMPARE(page.size(), QSize(860, 436));
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
    PultexOptions named;
    // The name set by the page itself is only a start value; one given afterwards stays.
    named.setObjectName("mine");
    QCOMPARE(named.objectName(), QStringLiteral("mine"));
    // Before any settings are read: the form's steps.
    QCOMPARE(page.ui.sbVolumeStep->value(), 1);
    // The form's own filter step is 50, while reading settings without that key sets 10. The two
    // defaults are separate, and which of them shows depends on whether settings were read.
    QCOMPARE(page.ui.sbFilterHighStep->value(), 50);
    QCOMPARE(page.ui.sbFilterShiftStep->value(), 50);
    QCOMPARE(page.ui.sbFilterHighStep->maximum(), 1000);
    QCOMPARE(page.ui.sbDriveStep->maximum(), 5);
    QCOMPARE(page.ui.sbSqlStep->maximum(), 20);
    // The device and receiver lists come empty and are filled from outside, hence no current
    // entry. The PTT list has its three entries from the form.
    QCOMPARE(page.ui.cbDevice->currentIndex(), -1);
    QCOMPARE(page.ui.cbReceiver->currentIndex(), -1);
    QCOMPARE(page.ui.cbPttTransfer->currentIndex(), 0);
    QCOMPARE(page.ui.cbPttTransfer->count(), 3);
    QCOMPARE(page.ui.cbPttTransfer->itemText(2), QStringLiteral("PTT to COM port"));
    QCOMPARE(page.ui.cbPortName->maxVisibleItems(), 30);
    QCOMPARE(page.ui.chbAdaptive->toolTip(), QStringLiteral("The tuning step will change depending on the rotating speed"));
    // The picture: 21 buttons the controller finds by name, and the dial.
    for (int i = 1; i <= 17; ++i) {
        auto* b = page.findChild<QPushButton*>(QStringLiteral("pbFunc%1").arg(i));
        // Ends the test with the missing number in the message, before the null pointer would be
        // used below.
        QVERIFY2(b, qPrintable(QString::number(i)));
        QCOMPARE(b->text(), QStringLiteral("NO"));
        // The buttons are plain ones until a turning dial makes its own checkable for a moment, as
        // dialStaysPressed() shows.
        QVERIFY(!b->isCheckable());
        QCOMPARE(b->font().family(), QStringLiteral("Arial"));
        QCOMPARE(b->font().pointSize(), 7);
        QCOMPARE(b->parentWidget(), page.ui.wgtPultexControl);
    }
    for (int i = 0; i <= 3; ++i)
        QVERIFY(page.findChild<QPushButton*>(QStringLiteral("pbDial%1").arg(i)));
    QCOMPARE(page.ui.pbFunc1->minimumSize(), QSize(45, 35));
    QCOMPARE(page.ui.pbFunc1->maximumSize(), QSize(45, 35));
    QCOMPARE(page.ui.dialFunc1->maximum(), 255);
    QVERIFY(page.ui.dialFunc1->wrapping());
    QVERIFY(page.ui.dialFunc1->notchesVisible());
    // The palette is set for each colour group separately, so one colour of the active and one of
    // the disabled group are looked at.
    QCOMPARE(page.ui.dialFunc1->palette().color(QPalette::Active, QPalette::Light), QColor(32, 203, 255));
    QCOMPARE(page.ui.dialFunc1->palette().color(QPalette::Disabled, QPalette::Button), QColor(133, 133, 133));
    QCOMPARE(page.ui.gridLayout_3->itemAtPosition(0, 0)->widget(), page.ui.wgtPultexControl);
    QCOMPARE(page.ui.gridLayout_4->contentsMargins().top(), 30);
}

void TstPultexOptions::disableJoins()
{
    auto page = filledPage();
    page->ui.chbEnable->setChecked(true);
    // Ticking the box locks the choice it depends on, so a device cannot be changed while it is in
    // use. Unticking frees it again.
    QVERIFY(!page->ui.cbDevice->isEnabled());
    page->ui.chbEnable->setChecked(false);
    QVERIFY(page->ui.cbDevice->isEnabled());
    page->ui.chbEnableComPort->setChecked(true);
    QVERIFY(!page->ui.cbPortName->isEnabled());
    QVERIFY(!page->ui.chbDTR->isEnabled());
    QVERIFY(!page->ui.chbRTS->isEnabled());
    // The two joins are independent: the port's box locks the port name, DTR and RTS but not the
    // device list.
    QVERIFY(page->ui.cbDevice->isEnabled());
    page->ui.chbEnableComPort->setChecked(false);
    QVERIFY(page->ui.cbPortName->isEnabled());
    QVERIFY(page->ui.chbDTR->isEnabled());
    QVERIFY(page->ui.chbRTS->isEnabled());
}

void TstPultexOptions::ledSignals()
{
    auto page = filledPage();
    // One spy for each signal, since a change of one LED box must not show up as the other's.
    QSignalSpy key(page.get(), &PultexOptions::setLedKey);
    QSignalSpy encoder(page.get(), &PultexOptions::setLedEncoder);
    page->ui.chbKeyLed->setChecked(true);
    QCOMPARE(key.count(), 1);
    QCOMPARE(key.at(0).at(0).toBool(), true);
    QCOMPARE(encoder.count(), 0);
    // Reading a setting acts like a click.
    {
        // The inner scope ends the writing QSettings, which brings the file up to date before the
        // second one reads it.
        QSettings s(file("led.ini"), QSettings::IniFormat);
        s.setValue("Options/EncLed", true);
        s.setValue("Options/KeyLed", false);
    }
    QSettings s(file("led.ini"), QSettings::IniFormat);
    page->readSettings(&s);
    // A check box signals only a real change. EncLed goes from off to on and KeyLed, ticked above,
    // from on to off, so each adds exactly one signal: the encoder's count goes from 0 to 1, the
    // key's from 1 to 2.
    QCOMPARE(encoder.count(), 1);
    QCOMPARE(encoder.at(0).at(0).toBool(), true);
    QCOMPARE(key.count(), 2);
    QCOMPARE(key.at(1).at(0).toBool(), false);
}

void TstPultexOptions::emptyGroupDefaults_data()
{
    QTest::addColumn<int>("receivers");
    QTest::addColumn<int>("receiver");
    QTest::newRow("two receivers") << 2 << 0;
    // With an empty receiver list there is no entry 0 to fall back to, and the index has to stay
    // at -1.
    QTest::newRow("no receiver list") << 0 << -1;
}

void TstPultexOptions::emptyGroupDefaults()
{
    QFETCH(int, receivers);
    QFETCH(int, receiver);
    auto page = filledPage(receivers);
    // Everything is first moved away from its default, so that a value which reading leaves alone
    // is noticed. The 3 fits the range of every step box and is neither of the defaults 1 and 10.
    for (QCheckBox* b : allBoxes(*page))
        b->setChecked(true);
    for (const QString& key : stepKeys)
        stepBox(*page, key)->setValue(3);
    // The last receiver, or -1 when there is none, which means no selection.
    page->ui.cbReceiver->setCurrentIndex(receivers - 1);
    page->ui.cbPttTransfer->setCurrentIndex(2);
    page->ui.cbPortName->setCurrentIndex(2);
    // No test writes this file, so every key is missing.
    QSettings s(file("empty.ini"), QSettings::IniFormat);
    s.beginGroup("Pultex1");
    page->readSettings(&s);
    s.endGroup();
    for (QCheckBox* b : allBoxes(*page))
        QVERIFY2(!b->isChecked(), qPrintable(b->objectName()));
    for (const QString& key : stepKeys)
        QCOMPARE(stepBox(*page, key)->value(), key.startsWith("Filter") ? 10 : 1);
    QCOMPARE(page->ui.cbReceiver->currentIndex(), receiver);
    QCOMPARE(page->ui.cbPttTransfer->currentText(), QStringLiteral("No transfer PTT"));
    // The port is the exception: a missing name has no default and leaves the selection as it was.
    QCOMPARE(page->ui.cbPortName->currentText(), QStringLiteral("ttyC"));
}

void TstPultexOptions::steps_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<int>("expected");
    // Before reading, every step box shows 3.
    for (bool profile : {false, true}) {
        const char* kind = profile ? "profile" : "settings";
        // This is where settings and profile differ. A value that is missing or cannot be used
        // sets the default when read as settings, 10 for FilterLow, but leaves the box alone when
        // read as a profile, so it keeps its 3.
        QTest::addRow("%s FilterLow 0", kind) << "FilterLow" << QVariant(0) << profile << (profile ? 3 : 10);
        // One above the limit is refused and not cut down to 1000, which is what a spin box would
        // do by itself.
        QTest::addRow("%s FilterLow 1001", kind) << "FilterLow" << QVariant(1001) << profile << (profile ? 3 : 10);
        QTest::addRow("%s FilterLow 1000", kind) << "FilterLow" << QVariant(1000) << profile << 1000;
        QTest::addRow("%s Volume 11", kind) << "Volume" << QVariant(11) << profile << (profile ? 3 : 1);
        QTest::addRow("%s Volume 10", kind) << "Volume" << QVariant(10) << profile << 10;
        // Text that is no number is treated like a number out of range.
        QTest::addRow("%s Drive abc", kind) << "Drive" << QVariant("abc") << profile << (profile ? 3 : 1);
        QTest::addRow("%s Drive 5", kind) << "Drive" << QVariant(5) << profile << 5;
        QTest::addRow("%s Sql 0", kind) << "Sql" << QVariant(0) << profile << (profile ? 3 : 1);
        QTest::addRow("%s RfGain 20", kind) << "RfGain" << QVariant(20) << profile << 20;
        QTest::addRow("%s FilterShift 1", kind) << "FilterShift" << QVariant(1) << profile << 1;
        // An empty QVariant stands for a key that is not written to the file at all.
        QTest::addRow("%s FilterWidth missing", kind) << "FilterWidth" << QVariant() << profile << (profile ? 3 : 10);
    }
}

void TstPultexOptions::steps()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(bool, profile);
    QFETCH(int, expected);
    auto page = filledPage();
    for (const QString& k : stepKeys)
        stepBox(*page, k)->setValue(3);
    {
        QSettings w(file("steps.ini"), QSettings::IniFormat);
        // All rows share this file, so the values of the row before have to go first.
        w.clear();
        w.setValue("Other/Options/" + key, 2); // another group's key is not read
        if (stored.isValid())
            w.setValue("Pultex1/Options/" + key, stored);
    }
    QSettings s(file("steps.ini"), QSettings::IniFormat);
    // The page reads relative to the caller's open group. With Pultex1 open, the 2 stored under
    // Other/Options must not reach the box, which would otherwise show 2 in a row that expects 1,
    // 3 or 10.
    s.beginGroup("Pultex1");
    profile ? page->readProfile(&s) : page->readSettings(&s);
    QCOMPARE(stepBox(*page, key)->value(), expected);
}

void TstPultexOptions::indexes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<int>("expected");
    // Before reading, the last entry is current.
    for (bool profile : {false, true}) {
        const char* kind = profile ? "profile" : "settings";
        // Index 1 does not exist in a list of one. The default and the entry kept are both 0 here,
        // so the two ways of reading agree.
        QTest::addRow("%s Receiver 1 of one", kind) << "Receiver" << 1 << QVariant(1) << profile << (profile ? 0 : 0);
        QTest::addRow("%s Receiver 1 of three", kind) << "Receiver" << 3 << QVariant(1) << profile << 1;
        // Three entries have the indexes 0 to 2, so 3 is just outside. Settings fall back to the
        // first entry, a profile keeps the last one.
        QTest::addRow("%s Receiver 3 of three", kind) << "Receiver" << 3 << QVariant(3) << profile << (profile ? 2 : 0);
        // A combo box would accept -1 and show no entry. The page treats it as out of range
        // instead.
        QTest::addRow("%s Receiver -1", kind) << "Receiver" << 3 << QVariant(-1) << profile << (profile ? 2 : 0);
        QTest::addRow("%s Receiver x", kind) << "Receiver" << 3 << QVariant("x") << profile << (profile ? 2 : 0);
        QTest::addRow("%s Receiver missing", kind) << "Receiver" << 3 << QVariant() << profile << (profile ? 2 : 0);
        QTest::addRow("%s PttTransferMode 1", kind) << "PttTransferMode" << 3 << QVariant(1) << profile << 1;
        // The PTT list has three entries of its own; the number of entries in the row only sizes
        // the receiver list.
        QTest::addRow("%s PttTransferMode 3", kind) << "PttTransferMode" << 3 << QVariant(3) << profile << (profile ? 2 : 0);
    }
}

void TstPultexOptions::indexes()
{
    QFETCH(QString, key);
    QFETCH(int, entries);
    QFETCH(QVariant, stored);
    QFETCH(bool, profile);
    QFETCH(int, expected);
    auto page = filledPage(entries);
    QComboBox* box = key == "Receiver" ? page->ui.cbReceiver : page->ui.cbPttTransfer;
    // Starting at the last entry keeps "left alone" (2) apart from "set to the default" (0).
    box->setCurrentIndex(box->count() - 1);
    {
        QSettings w(file("index.ini"), QSettings::IniFormat);
        // Without this the "missing" rows would still find the value that the row before had
        // stored.
        w.clear();
        if (stored.isValid())
            w.setValue("Options/" + key, stored);
    }
    QSettings s(file("index.ini"), QSettings::IniFormat);
    // No group is open this time, so the page looks for Options at the top level of the file.
    profile ? page->readProfile(&s) : page->readSettings(&s);
    QCOMPARE(box->currentIndex(), expected);
}

void TstPultexOptions::portName_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("expected");
    // Before reading, ttyC is current.
    for (bool profile : {false, true}) {
        const char* kind = profile ? "profile" : "settings";
        QTest::addRow("%s listed", kind) << QVariant(QByteArray("ttyA")) << profile << "ttyA";
        // Names are compared with regard to case. A name that matches no entry leaves the
        // selection alone, and for the port that holds for settings as well as for profiles.
        QTest::addRow("%s other case", kind) << QVariant(QByteArray("TTYA")) << profile << "ttyC";
        QTest::addRow("%s not listed", kind) << QVariant(QByteArray("ttyZ")) << profile << "ttyC";
        QTest::addRow("%s absent", kind) << QVariant() << profile << "ttyC";
        // The explicit length 9 takes in the zero byte and the four bytes after it; otherwise the
        // array would end at "ttyB" and the row would test nothing new. Only the part before the
        // zero counts as the name.
        QTest::addRow("%s up to a zero byte", kind) << QVariant(QByteArray("ttyB\0tail", 9)) << profile << "ttyB";
    }
}

void TstPultexOptions::portName()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, profile);
    QFETCH(QString, expected);
    auto page = filledPage();
    page->ui.cbPortName->setCurrentIndex(2);
    {
        QSettings w(file("port.ini"), QSettings::IniFormat);
        w.clear();
        if (stored.isValid())
            w.setValue("Options/PttComName", stored);
    }
    QSettings s(file("port.ini"), QSettings::IniFormat);
    profile ? page->readProfile(&s) : page->readSettings(&s);
    QCOMPARE(page->ui.cbPortName->currentText(), expected);
}

void TstPultexOptions::profileWithoutOptions()
{
    auto page = filledPage(3);
    // A state that is far from the defaults but has both ticked and unticked boxes, so that a
    // profile which resets or sets them all would be noticed.
    for (QCheckBox* b : allBoxes(*page))
        b->setChecked(true);
    page->ui.chbFine->setChecked(false);
    page->ui.sbFilterLowStep->setValue(777);
    page->ui.sbDriveStep->setValue(4);
    page->ui.cbReceiver->setCurrentIndex(2);
    page->ui.cbPttTransfer->setCurrentIndex(1);
    page->ui.cbPortName->setCurrentIndex(1);
    // What the page would write stands for its whole state, so the comparison covers each stored
    // value and not only the widgets named here.
    const auto before = snapshot(*page, file("before.ini"));
    {
        QSettings w(file("profile.ini"), QSettings::IniFormat);
        w.clear();
        // Two near misses: the right panel with another group, and the right group under another
        // panel. Neither may be taken for Pultex1/Options.
        w.setValue("Pultex1/Other/Volume", 5);
        w.setValue("Pultex2/Options/Volume", 5);
    }
    QSettings s(file("profile.ini"), QSettings::IniFormat);
    s.beginGroup("Pultex1");
    page->readProfile(&s);
    QCOMPARE(snapshot(*page, file("after.ini")), before);
    // Makes sure that the snapshots hold real values, as two empty maps would be equal too.
    QCOMPARE(before.value("FilterLow").toInt(), 777);
}

void TstPultexOptions::comEnableReadLast_data()
{
    QTest::addColumn<bool>("profile");
    QTest::newRow("settings") << false;
    QTest::newRow("profile") << true;
}

void TstPultexOptions::comEnableReadLast()
{
    QFETCH(bool, profile);
    auto page = filledPage();
    {
        QSettings w(file("com.ini"), QSettings::IniFormat);
        w.clear();
        // The order in the file does not matter. What counts is the order in which the page sets
        // its widgets: the port's box last, so that whoever reacts to it finds the port name, the
        // lines and the mode already in place.
        w.setValue("Options/PttComEnable", true);
        w.setValue("Options/PttComName", QByteArray("ttyB"));
        w.setValue("Options/PttTransferDtr", true);
        w.setValue("Options/PttTransferRts", true);
        w.setValue("Options/PttTransferMode", 2);
        w.setValue("Options/Enable", true);
    }
    // What the controller sees as the port's box switches on.
    QString name;
    bool dtr = false, rts = false;
    int mode = -1;
    // toggled() is delivered directly, in the middle of the reading, so the lambda sees the
    // widgets as they are at that moment. By the time the read call returns, everything would be
    // set and a wrong order would no longer show.
    connect(page->ui.chbEnableComPort, &QCheckBox::toggled, page.get(), [&](bool on) {
        QVERIFY(on);
        name = page->ui.cbPortName->currentText();
        dtr = page->ui.chbDTR->isChecked();
        rts = page->ui.chbRTS->isChecked();
        mode = page->ui.cbPttTransfer->currentIndex();
    });
    QSettings s(file("com.ini"), QSettings::IniFormat);
    profile ? page->readProfile(&s) : page->readSettings(&s);
    QCOMPARE(name, QStringLiteral("ttyB"));
    QVERIFY(dtr);
    QVERIFY(rts);
    QCOMPARE(mode, 2);
    QVERIFY(page->ui.chbEnable->isChecked());
    // Reading a setting works the joins as a click does: the device list is locked by the stored
    // Enable.
    QVERIFY(!page->ui.cbDevice->isEnabled());
}

void TstPultexOptions::writeAndReadBack()
{
    auto page = filledPage(3);
    // Neighbouring boxes get different states and nearly all steps a value of their own, so that
    // two swapped keys would not go unnoticed. FilterHigh and FilterLow sit at the two ends of
    // their range.
    page->ui.chbUseIf->setChecked(true);
    page->ui.chbUseIf_Xit->setChecked(true);
    page->ui.chbKeyLed->setChecked(true);
    page->ui.chbAdaptive->setChecked(true);
    page->ui.chbEnable->setChecked(true);
    page->ui.chbDTR->setChecked(true);
    page->ui.sbVolumeStep->setValue(7);
    page->ui.sbMicGainStep->setValue(2);
    page->ui.sbSqlStep->setValue(19);
    page->ui.sbFilterHighStep->setValue(1000);
    page->ui.sbFilterLowStep->setValue(1);
    page->ui.sbFilterWidthStep->setValue(250);
    page->ui.sbFilterShiftStep->setValue(33);
    page->ui.sbDriveStep->setValue(5);
    page->ui.sbRfGainStep->setValue(4);
    page->ui.cbReceiver->setCurrentIndex(2);
    page->ui.cbPttTransfer->setCurrentIndex(2);
    page->ui.cbPortName->setCurrentIndex(1);
    page->ui.chbEnableComPort->setChecked(true);

    for (bool profile : {false, true}) {
        const QString path = file(profile ? "written.prfl" : "written.ini");
        {
            QSettings w(path, QSettings::IniFormat);
            // A group other than the one snapshot() uses, which shows that the page follows the
            // caller's group.
            w.beginGroup("Pultex2");
            profile ? page->writeProfile(&w) : page->writeSettings(&w);
        }
        QSettings r(path, QSettings::IniFormat);
        r.beginGroup("Pultex2/Options");
        const QMap<QString, QVariant> expected{
            {"UseIF", true},        {"UseIFasRit", false},  {"UseIFasXit", true},    {"VfoB", false},
            {"KeyLed", true},       {"EncLed", false},      {"Volume", 7},           {"MicGain", 2},
            {"Sql", 19},            {"FilterHigh", 1000},   {"FilterLow", 1},        {"FilterWidth", 250},
            {"FilterShift", 33},    {"Drive", 5},           {"RfGain", 4},           {"Receiver", 2},
            {"AdaptiveTune", true}, {"FineTune", false},    {"Enable", true},        {"PttTransferMode", 2},
            {"PttComEnable", true}, {"PttTransferDtr", true}, {"PttTransferRts", false}};
        // The table has 23 keys and the port name, compared separately as bytes, is the 24th. A
        // key that is added or dropped fails here even if all the others match.
        QCOMPARE(r.allKeys().size(), expected.size() + 1);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const QVariant v = r.value(it.key());
            QVERIFY2(v.isValid(), qPrintable(it.key()));
            // An INI file keeps values as text, so both sides are converted to the expected type
            // before they are compared.
            if (it.value().type() == QVariant::Bool)
                QCOMPARE(v.toBool(), it.value().toBool());
            else
                QCOMPARE(v.toInt(), it.value().toInt());
        }
        QCOMPARE(r.value("PttComName").toByteArray(), QByteArray("ttyB"));
        // Left open, this group would nest with the next one, and the copy would read from
        // Pultex2/Options/Pultex2.
        r.endGroup();

        // The copy needs the same entries in its lists, as an index or a port name that is not
        // listed would not be taken over.
        auto copy = filledPage(3);
        r.beginGroup("Pultex2");
        profile ? copy->readProfile(&r) : copy->readSettings(&r);
        QCOMPARE(snapshot(*copy, file("copy.ini")), snapshot(*page, file("original.ini")));
    }
}

void TstPultexOptions::retranslateKeepsIndexes()
{
    auto page = filledPage(3);
    page->ui.cbDevice->setCurrentIndex(1);
    page->ui.cbReceiver->setCurrentIndex(2);
    page->ui.cbPttTransfer->setCurrentIndex(1);
    // The texts are set again, but the chosen entries have to stay. The count of 3 shows that the
    // PTT entries were not appended a second time.
    page->retranslate();
    QCOMPARE(page->ui.cbDevice->currentIndex(), 1);
    QCOMPARE(page->ui.cbReceiver->currentIndex(), 2);
    QCOMPARE(page->ui.cbPttTransfer->currentIndex(), 1);
    QCOMPARE(page->ui.cbPttTransfer->count(), 3);
    QCOMPARE(page->ui.label_5->text(), QStringLiteral("Filter Low:"));
}

void TstPultexOptions::dialStaysPressed()
{
    // Steps 20 ms apart keep pbDial2 pressed; it is let go 50 ms after the
    // third. The release is compared with a 50 ms timer of the same event
    // loop started with the third step, so a loaded machine delays both
    // alike; it can never come early. A run whose steps the machine held
    // back past the release time is tried again.
    auto page = filledPage();
    QPushButton* button = page->ui.pbDial2;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QElapsedTimer clock;
        qint64 releasedAt = -1;
        // Notes only the first release after releasedAt was last set to -1. The two checks before
        // the third step use the same variable to see whether the button was let go too soon.
        auto watch = connect(button, &QPushButton::toggled, page.get(), [&](bool on) {
            if (!on && releasedAt < 0)
                releasedAt = clock.elapsed();
        });
        page->pDial1Changed(2, 1);
        QVERIFY(button->isChecked());
        QTest::qWait(20);
        const bool onTime1 = releasedAt < 0;
        // The direction of a step makes no difference to the button; a turn back keeps it pressed
        // as well.
        page->pDial1Changed(2, -1);
        QTest::qWait(20);
        const bool onTime2 = releasedAt < 0;
        releasedAt = -1;
        clock.start();
        page->pDial1Changed(2, 1);
        qint64 referenceAt = -1;
        QTimer::singleShot(50, page.get(), [&] { referenceAt = clock.elapsed(); });
        QTRY_VERIFY_WITH_TIMEOUT(releasedAt >= 0 && referenceAt >= 0, waitMs);
        // The lambda holds references to variables of this attempt, so it must not outlive the
        // attempt.
        disconnect(watch);
        QVERIFY(!button->isChecked());
        // The release also takes the checkable state away, so a mouse click cannot leave the
        // button pressed.
        QVERIFY(!button->isCheckable());
        if (!onTime1 || !onTime2) {
            qInfo("attempt %d: the steps came too late", attempt);
            continue;
        }
        qInfo("released %lld ms after the third step (reference timer %lld ms)", releasedAt, referenceAt);
        // Tells a restarted timer from an old one. With steps at 0, 20 and 40 ms, a timer left
        // from the first step would fire at 50, only 10 ms after the third, and one from the
        // second at 70, 30 ms after it. Both are below 40, while the right release comes at about
        // 50.
        QVERIFY2(releasedAt >= 40, qPrintable(QString::number(releasedAt)));
        QVERIFY2(qAbs(releasedAt - referenceAt) <= 10, qPrintable(QString::number(releasedAt - referenceAt)));
        return;
    }
    QFAIL("the machine never delivered three steps within 50 ms of each other");
}

void TstPultexOptions::otherDialsPressNothing()
{
    auto page = filledPage();
    const QList<QPushButton*> buttons{page->ui.pbDial0, page->ui.pbDial1, page->ui.pbDial2, page->ui.pbDial3};
    // Dial 0 has a button in the picture but does not press it when turned. Numbers 4 and 100 have
    // no button and must change nothing.
    for (unsigned dial : {0u, 4u, 100u})
        page->pDial1Changed(dial, 1);
    page->unpressDial1(0);
    // Longer than the 50 ms release time, so a timer started by mistake would have fired by now.
    QTest::qWait(80);
    for (QPushButton* b : buttons) {
        QVERIFY(!b->isCheckable());
        QVERIFY(!b->isChecked());
    }
    // Dials 1 and 3 press their own button only.
    page->pDial1Changed(1, 1);
    page->pDial1Changed(3, 1);
    QVERIFY(page->ui.pbDial1->isChecked());
    QVERIFY(page->ui.pbDial3->isChecked());
    QVERIFY(!page->ui.pbDial2->isChecked());
    // Letting go of one dial's button by hand leaves the other pressed: dial 1 is released later,
    // by its own timer.
    page->unpressDial1(3);
    QVERIFY(!page->ui.pbDial3->isChecked());
    QVERIFY(page->ui.pbDial1->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!page->ui.pbDial1->isChecked(), waitMs);
}

// Widgets need a QApplication, so this test cannot use the guiless main. The moc output is
// included because the class is defined in this source file.
QTEST_MAIN(TstPultexOptions)
#include "tst_pultex_options.moc"
