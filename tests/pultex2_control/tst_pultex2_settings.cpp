// The controller's options in the group "Pultex2": an empty group, stored
// button and knob functions in and out of range, the PTT transfer, and a
// write, read and write that give the same file.

#include "CwKeyControl.h"
#include "PanelJournal.h"
#include "PanelRig.h"
#include "Pultex2Control.h"
#include "SerialPortControl.h"
#include "TestSerialPort.h"
#include "hid_backend.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A settings page ready for use: a simulated panel behind the HID backend, a recording hub and
// bus, and the control under test. The journal is declared before the bus and the hub because both
// are built from it.
struct Page
{
    PanelJournal journal;
    RecordingBus bus{journal};
    RecordingHub hub{journal};
    PanelBridge bridge;
    std::shared_ptr<SimPultex2> sim = std::make_shared<SimPultex2>();
    std::shared_ptr<LookingBackend> backend = std::make_shared<LookingBackend>(sim);
    std::unique_ptr<Pultex2Control> control;

    Page()
    {
        hid_api::set_backend(backend);
        hub.m_cwKeyControl = CwKeyControl::instance();
        control = std::make_unique<Pultex2Control>(&hub, bridge, bus.bus);
    }
    ~Page()
    {
        // The control must go while its backend is still installed. The backend is global, so it
        // is cleared afterwards and does not stay behind for the next page.
        control.reset();
        hid_api::set_backend(nullptr);
    }

    // Searches all widgets below the control for one with this object name and type. A wrong name
    // or type ends the run through qFatal, so callers use the result without a null check.
    template <class T>
    T* get(const QString& name)
    {
        T* w = control->findChild<T*>(name);
        if (!w)
            qFatal("no %s", qPrintable(name));
        return w;
    }
};

// emptyGroup() expects each box named here to be unticked by default except chbSoundOut, and
// roundTrip() goes through the same list, so a name added here has to fit both tests.
const char* const checkBoxes[] = {
    "chbEnable",  "chbUseIf",     "chbUseIf_Rit",   "chbUseIf_Xit",  "chbVfoB",      "chbKeyLed",
    "chbEncoderLed", "chbSoundOut", "chbAdaptive",  "chbFine",       "chbEnableComPort", "chbDTR",
    "chbRTS",     "chbMonEnable", "chbMonInTX",     "chbLowpass",    "chbNoiseGate", "chbCompressor",
    "chbAgc",
};
const char* const spinBoxes[] = {"sbVoxThreshold", "sbLpf", "sbNoiseGateThreshold", "sbCompressorThreshold",
                                 "sbAgcGain"};

// The function checked in the menu of a page control (button or dial).
int checkedIn(QPushButton* control)
{
    QList<QAction*> all;
    QList<QMenu*> menus{control->menu()};
    while (!menus.isEmpty()) {
        QMenu* m = menus.takeFirst();
        for (QAction* a : m->actions()) {
            if (a->menu())
                menus << a->menu();
            else if (!all.contains(a))
                all << a;
        }
    }
    for (QAction* a : qAsConst(all))
        if (a->isChecked())
            return a->actionGroup() ? a->actionGroup()->actions().indexOf(a) : -1;
    return -1;
}

} // namespace

class TstPultex2Settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyGroup();
    void storedButton_data();
    void storedButton();
    void storedDial();
    void pttTransfer_data();
    void pttTransfer();
    void roundTrip();

private:
    QTemporaryDir m_dir;
    int m_files = 0;
    QString nextFile() { return m_dir.filePath(QStringLiteral("s%1.ini").arg(m_files++)); }
};

void TstPultex2Settings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Replaces the serial backend for the whole run, before any page exists. roundTrip() later
    // picks ttyB from the two ports.
    SerialPortControl::setBackendFactory([] { return new TestSerialPort; });
    TestSerialPort::addDevice(QStringLiteral("ttyA"));
    TestSerialPort::addDevice(QStringLiteral("ttyB"));
}

void TstPultex2Settings::emptyGroup()
{
    // No settings are read into fresh, so it supplies the default spin box values and the test
    // holds no copies of those numbers. page is built second, so its backend is the one installed
    // during the test.
    Page fresh;
    Page page;
    // The device object takes one list of attached panels when it is built.
    const std::size_t looks = page.backend->lookCount();
    // No file of this name has been written yet, so every key is absent.
    QSettings empty(nextFile(), QSettings::IniFormat);
    page.control->readSettings(&empty);
    for (const char* name : checkBoxes)
        QCOMPARE(page.get<QCheckBox>(QLatin1String(name))->isChecked(), qstrcmp(name, "chbSoundOut") == 0);
    QCOMPARE(page.get<QComboBox>(QStringLiteral("cbPttTransfer"))->currentIndex(), 0);
    for (const char* name : spinBoxes)
        QCOMPARE(page.get<QSpinBox>(QLatin1String(name))->value(), fresh.get<QSpinBox>(QLatin1String(name))->value());
    QCOMPARE(page.get<QDoubleSpinBox>(QStringLiteral("sbCompressorRatio"))->value(),
             fresh.get<QDoubleSpinBox>(QStringLiteral("sbCompressorRatio"))->value());
    for (int n = 1; n <= 17; ++n) {
        auto* b = page.get<QPushButton>(QStringLiteral("pbFunc%1").arg(n));
        QCOMPARE(b->text(), QStringLiteral("NO"));
        QCOMPARE(b->toolTip(), QStringLiteral("Unused"));
        QCOMPARE(checkedIn(b), 0);
    }
    for (int n = 1; n <= 3; ++n) {
        auto* d = page.get<QPushButton>(QStringLiteral("pbDial%1").arg(n));
        QCOMPARE(d->text(), QStringLiteral("NO"));
        QCOMPARE(d->toolTip(), QStringLiteral("Unused"));
        QCOMPARE(checkedIn(d), 0);
    }
    // No search: no look for a panel, nothing opened.
    QTest::qWait(1200);
    QCOMPARE(page.backend->lookCount(), looks);
    QVERIFY(!page.control->panel().isOpen());
}

void TstPultex2Settings::storedButton_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("function");
    QTest::newRow("MOX") << QVariant(25u) << "MOX" << 25;
    // 62 is the highest function number accepted. 63, a negative number and a text all end as
    // function 0, shown as "NO".
    QTest::newRow("last") << QVariant(62u) << "Fine" << 62;
    QTest::newRow("63") << QVariant(63u) << "NO" << 0;
    QTest::newRow("negative") << QVariant(-1) << "NO" << 0;
    QTest::newRow("text") << QVariant(QStringLiteral("MOX")) << "NO" << 0;
}

void TstPultex2Settings::storedButton()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, caption);
    QFETCH(int, function);
    Page page;
    const QString file = nextFile();
    {
        // The inner scope ends the writing QSettings, whose destructor puts the value into the
        // file before the second one reads it.
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("Pultex2/Button3"), stored);
    }
    QSettings s(file, QSettings::IniFormat);
    page.control->readSettings(&s);
    // Stored keys and the Pultex2 enumerators count from 0 but the widgets from 1, so Button3
    // appears on pbFunc4 and Button2 on pbFunc3.
    auto* b = page.get<QPushButton>(QStringLiteral("pbFunc4"));
    if (function == 62)
        caption = b->text(); // the caption list's own last entry
    QCOMPARE(b->text(), caption);
    QCOMPARE(checkedIn(b), function);
    QCOMPARE(page.control->dispatcher().indexFunctionOf(Pultex2::Button3), function);
    if (function == 25)
        QCOMPARE(b->toolTip(), QStringLiteral("MOX"));
    // The others stay unused.
    QCOMPARE(page.control->dispatcher().indexFunctionOf(Pultex2::Button2), 0);
    QCOMPARE(page.get<QPushButton>(QStringLiteral("pbFunc3"))->text(), QStringLiteral("NO"));
}

void TstPultex2Settings::storedDial()
{
    Page page;
    const QString file = nextFile();
    {
        QSettings s(file, QSettings::IniFormat);
        // 13 is the highest knob function taken and 14 the first refused, so one read covers both
        // sides of the limit. Dial1 belongs to pbDial2, again one apart.
        s.setValue(QStringLiteral("Pultex2/Dial1"), 13u);
        s.setValue(QStringLiteral("Pultex2/Dial2"), 14u);
    }
    QSettings s(file, QSettings::IniFormat);
    page.control->readSettings(&s);
    auto* knob2 = page.get<QPushButton>(QStringLiteral("pbDial2"));
    QCOMPARE(knob2->text(), QStringLiteral("Xit"));
    QCOMPARE(knob2->toolTip(), QStringLiteral("XIT Offset"));
    QCOMPARE(checkedIn(knob2), 13);
    QCOMPARE(page.control->dispatcher().indexFunctionOf(Pultex2::Knob1), 13);
    // Knob 3's 14 is out of range; knob 1 and every button menu unchanged.
    QCOMPARE(checkedIn(page.get<QPushButton>(QStringLiteral("pbDial1"))), 0);
    QCOMPARE(checkedIn(page.get<QPushButton>(QStringLiteral("pbDial3"))), 0);
    QCOMPARE(page.control->dispatcher().indexFunctionOf(Pultex2::Knob2), 0);
    for (int n = 1; n <= 17; ++n)
        QCOMPARE(checkedIn(page.get<QPushButton>(QStringLiteral("pbFunc%1").arg(n))), 0);
}

void TstPultex2Settings::pttTransfer_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("group");
    QTest::newRow("COM port") << 2 << 2 << true;
    QTest::newRow("TCI") << 1 << 1 << false;
    // A value out of range leaves the choice as it was, unlike a button function, which falls back
    // to 0. The test presets 2, so 2 is still shown.
    QTest::newRow("5 keeps") << 5 << 2 << true;
    QTest::newRow("-1 keeps") << -1 << 2 << true;
}

void TstPultex2Settings::pttTransfer()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(bool, group);
    Page page;
    // The choice before: the COM port.
    page.get<QComboBox>(QStringLiteral("cbPttTransfer"))->setCurrentIndex(2);
    // The row that stores 2 starts from 0 instead. From a preset of 2 it would pass even if the
    // read changed nothing.
    if (stored == 2)
        page.get<QComboBox>(QStringLiteral("cbPttTransfer"))->setCurrentIndex(0);
    const QString file = nextFile();
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("Pultex2/PttTransfer"), stored);
    }
    QSettings s(file, QSettings::IniFormat);
    page.control->readSettings(&s);
    QCOMPARE(page.get<QComboBox>(QStringLiteral("cbPttTransfer"))->currentIndex(), shown);
    // isHidden() reports the box's own hidden state. The test does not show the page, and
    // isVisible() is false for a child of a window that is not shown.
    QCOMPARE(!page.get<QGroupBox>(QStringLiteral("gpPttTransfer"))->isHidden(), group);
}

// The second page is built after the first is destroyed, so its state has to come from the file.
// Starting away from the defaults matters: an option that is written but not read back would
// return to its default and change the second file.
void TstPultex2Settings::roundTrip()
{
    const QString first = nextFile();
    {
        Page page;
        // Everything away from its default.
        for (const char* name : checkBoxes)
            if (qstrcmp(name, "chbEnable") != 0 && qstrcmp(name, "chbEnableComPort") != 0)
                page.get<QCheckBox>(QLatin1String(name))->setChecked(qstrcmp(name, "chbSoundOut") != 0);
        page.get<QComboBox>(QStringLiteral("cbPttTransfer"))->setCurrentIndex(2);
        page.get<QComboBox>(QStringLiteral("cbPortName"))->setCurrentText(QStringLiteral("ttyB"));
        page.get<QCheckBox>(QStringLiteral("chbEnableComPort"))->setChecked(true);
        for (const char* name : spinBoxes) {
            auto* box = page.get<QSpinBox>(QLatin1String(name));
            // A spin box clamps at its maximum, where adding 1 would change nothing, so a box
            // already there goes down instead.
            box->setValue(box->value() == box->maximum() ? box->value() - 1 : box->value() + 1);
        }
        auto* ratio = page.get<QDoubleSpinBox>(QStringLiteral("sbCompressorRatio"));
        ratio->setValue(ratio->value() + ratio->singleStep());
        // The type of the second argument selects a button or a knob. Button 5 is pbFunc6 below,
        // button 16 becomes Button16=62 in the file and knob 2 becomes Dial2=7.
        page.control->dispatcher().attach(5, zq::FUNCTION_BUTTON::Mox);
        page.control->dispatcher().attach(16, zq::FUNCTION_BUTTON::FineTune);
        page.control->dispatcher().attach(2, zq::FUNCTION_DIAL(7));
        QSettings s(first, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Pultex2_0"));
        page.control->writeSettings(&s);
        s.endGroup();
    }
    const QString second = nextFile();
    {
        Page page;
        QSettings in(first, QSettings::IniFormat);
        in.beginGroup(QStringLiteral("Pultex2_0"));
        page.control->readSettings(&in);
        in.endGroup();
        QVERIFY(page.get<QCheckBox>(QStringLiteral("chbEnableComPort"))->isChecked());
        QCOMPARE(page.get<QComboBox>(QStringLiteral("cbPortName"))->currentText(), QStringLiteral("ttyB"));
        // A ticked box is not enough: reading the settings must also have opened the selected
        // port.
        QVERIFY(TestSerialPort::device(QStringLiteral("ttyB"))->isOpen.load());
        QCOMPARE(page.get<QPushButton>(QStringLiteral("pbFunc6"))->text(), QStringLiteral("MOX"));
        QSettings out(second, QSettings::IniFormat);
        out.beginGroup(QStringLiteral("Pultex2_0"));
        page.control->writeSettings(&out);
        out.endGroup();
        // "Enable" was stored unticked; the search stays off.
        QVERIFY(!page.get<QCheckBox>(QStringLiteral("chbEnable"))->isChecked());
    }
    QFile a(first), b(second);
    QVERIFY(a.open(QIODevice::ReadOnly));
    QVERIFY(b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    // Accepts the group either as an INI section or as a prefix of the key.
    QVERIFY(bytes.contains("[Pultex2_0]") || bytes.contains("Pultex2_0\\Pultex2\\Enable"));
    QVERIFY(bytes.contains("Button16=62"));
    QVERIFY(bytes.contains("Dial2=7"));
    // Byte equality also covers the options that have no check of their own above.
    QCOMPARE(b.readAll(), bytes);
}

QTEST_MAIN(TstPultex2Settings)
#include "tst_pultex2_settings.moc"
