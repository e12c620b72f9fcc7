// Pultex2Control's first form: the options page with the picture of the
// panel, the mode column and the parameter grid, and the menus through which
// the user gives each button and dial a function.

#include "PanelJournal.h"
#include "PanelRig.h"
#include "Pultex2Control.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <stdexcept>

namespace {

// A page with recorders in place of the hub and the bus, built anew in each test or row so that no
// assignment carries over. The order of the members matters: the journal must exist before the
// recorders that write to it, and the control comes last because it uses the others and has to be
// destroyed first.
struct Page
{
    PanelJournal journal;
    RecordingBus bus{journal};
    RecordingHub hub{journal};
    PanelBridge bridge;
    Pultex2Control control{&hub, bridge, bus.bus};

    // Finds a child at any depth by its object name and type. A missing one aborts the whole run
    // through qFatal, so callers use the pointer without a check; it also means that renaming a
    // widget stops this test program rather than failing a single test.
    template <class T>
    T* get(const char* name)
    {
        T* w = control.findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
};

QString functionName(int f)
{
    // The function number is the index in the name list, and at() throws for a number outside it.
    // The size is passed along so that the conversion does not depend on a terminating zero.
    const auto n = zq::ButtonsFunctionsNameList.at(std::size_t(f));
    return QString::fromUtf8(n.data(), int(n.size()));
}

QStringList texts(const QList<QAction*>& actions)
{
    // Takes one level only: for an action that opens a submenu this is the submenu's title, not
    // its contents.
    QStringList l;
    for (const QAction* a : actions)
        l << a->text();
    return l;
}

// The action named `text` in `menu`, in the submenu titled `submenu` when
// that is not empty.
QAction* pick(QMenu* menu, const QString& submenu, const QString& text)
{
    // With an empty submenu name the search stays at the top level, as for "Unused" or a dial's
    // functions. Otherwise it moves into the submenu first, and a title that is not found gives
    // null instead of a search elsewhere.
    if (!submenu.isEmpty()) {
        QMenu* sub = nullptr;
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == submenu)
                sub = a->menu();
        if (!sub)
            return nullptr;
        menu = sub;
    }
    // An action that opens a submenu is skipped even if its text matches, so a title such as
    // "Main" is never returned as a function.
    for (QAction* a : menu->actions())
        if (a->text() == text && !a->menu())
            return a;
    return nullptr;
}

// All function actions of a menu, submenus included, in menu order.
QList<QAction*> leaves(QMenu* menu)
{
    // Goes one submenu deep, which is as deep as these menus are. For a button that is "Unused"
    // followed by 20, 17, 17 and 8 actions, 63 in all.
    QList<QAction*> l;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            l << a->menu()->actions();
        else
            l << a;
    }
    return l;
}

QStringList checkedIn(QMenu* menu)
{
    // Returns all checked texts and not just the first, so a comparison with a single name also
    // fails when two actions are checked or none is.
    QStringList l;
    for (QAction* a : leaves(menu))
        if (a->isChecked())
            l << a->text();
    return l;
}

} // namespace

// The tests drive the page through its widgets and menus and then ask its dispatcher which
// function a button or dial really has, since caption and assignment are kept apart and can
// differ.
class TstPultex2Page : public QObject
{
    Q_OBJECT

private slots:
    void freshPage();
    void buttonMenuContents();
    void dialMenuContents();
    void reassignButton_data();
    void reassignButton();
    void reassignButtonTwice();
    void reassignDial();
    void comPortJoin();
    void compressorRatio();
    void spinBox_data();
    void spinBox();
    void modeColumn();
    void panelPicture();
    void reassignFromNoGroup();
    void reassignFromForeignGroup();
    void reassignWithoutIndex_data();
    void reassignWithoutIndex();
    void buttonIndexOf();
};

void TstPultex2Page::freshPage()
{
    Page p;
    QCOMPARE(p.control.objectName(), QStringLiteral("Pultex2Options"));
    QCOMPARE(p.control.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(p.control.size(), QSize(1116, 606));
    for (int b = 1; b <= 17; ++b) {
        // Widget names count from 1 and the panel's buttons from 0, so pbFunc1 belongs to
        // Buttons(0) and pbFunc17 to Buttons(16).
        auto* button = p.get<QPushButton>(qPrintable(QStringLiteral("pbFunc%1").arg(b)));
        QCOMPARE(button->text(), QStringLiteral("NO"));
        QCOMPARE(button->toolTip(), QStringLiteral("Unused"));
        QVERIFY(button->menu());
        // The check mark in the menu has to agree with the caption and with function 0 in the
        // dispatcher from the start, before the user has picked anything.
        QCOMPARE(checkedIn(button->menu()), QStringList{"Unused"});
        QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Buttons(b - 1)), 0);
    }
    for (int d = 1; d <= 3; ++d) {
        auto* button = p.get<QPushButton>(qPrintable(QStringLiteral("pbDial%1").arg(d)));
        QCOMPARE(button->text(), QStringLiteral("NO"));
        QCOMPARE(button->toolTip(), QStringLiteral("Unused"));
        QVERIFY(button->menu());
        QCOMPARE(checkedIn(button->menu()), QStringList{"Unused"});
    }
    // Building the page sends nothing.
    QCOMPARE(p.journal.events, QStringList());
}

void TstPultex2Page::buttonMenuContents()
{
    // The numbers are functions in the order the menu shows them. The four lists hold 62 different
    // numbers; with 0 for "Unused" that makes the 63 functions, so a new function needs a place in
    // one of them.
    const QList<int> mainF{17, 18, 1, 2, 13, 14, 3, 4, 25, 16, 28, 19, 20, 41, 21, 22, 26, 27, 23, 24};
    const QList<int> vfoF{43, 44, 45, 31, 35, 42, 53, 33, 34, 32, 38, 29, 30, 36, 37, 61, 62};
    const QList<int> audioF{47, 48, 49, 50, 51, 54, 55, 56, 57, 58, 7, 52, 39, 40, 5, 6, 59};
    const QList<int> dspF{10, 46, 8, 9, 11, 12, 15, 60};
    const auto names = [](const QList<int>& fs) {
        QStringList l;
        for (int f : fs)
            l << functionName(f);
        return l;
    };

    Page p;
    // Collects the actions of all buttons to show that none is shared: 17 menus of 63 actions must
    // give 1071 different pointers. A shared action could carry the index of one button only.
    QSet<QAction*> all;
    for (int b = 0; b < 17; ++b) {
        QMenu* menu = p.get<QPushButton>(qPrintable(QStringLiteral("pbFunc%1").arg(b + 1)))->menu();
        const QList<QAction*> top = menu->actions();
        // "Unused" stands directly in the menu and the other four entries open submenus; pick()
        // relies on this when it is given an empty submenu name.
        QCOMPARE(texts(top), (QStringList{"Unused", "Main", "VFO/RX2", "Audio", "DSP"}));
        QVERIFY(!top[0]->menu());
        QCOMPARE(texts(top[1]->menu()->actions()), names(mainF));
        QCOMPARE(texts(top[2]->menu()->actions()), names(vfoF));
        QCOMPARE(texts(top[3]->menu()->actions()), names(audioF));
        QCOMPARE(texts(top[4]->menu()->actions()), names(dspF));
        // Every function once, each a checkable action of this button.
        const QList<QAction*> functions = leaves(menu);
        QCOMPARE(functions.size(), 63);
        // The set drops repeated texts, so 63 entries here mean that no function is listed twice
        // under the same name.
        QSet<QString> seen;
        for (QAction* a : functions) {
            seen << a->text();
            all << a;
            QVERIFY(a->isCheckable());
            // The index on the action counts from 0 and tells which button a pick is meant for.
            QCOMPARE(a->property("button_index"), QVariant(b));
            QVERIFY(a->actionGroup());
            // One group spans all the submenus of a button, so a pick under "Audio" also clears
            // the mark on an earlier one under "Main".
            QCOMPARE(a->actionGroup(), functions[0]->actionGroup());
        }
        QCOMPARE(seen.size(), 63);
        QVERIFY(functions[0]->actionGroup()->isExclusive());
        // The group holds the actions in function order.
        QCOMPARE(texts(functions[0]->actionGroup()->actions()), names([] {
                     QList<int> l;
                     for (int f = 0; f < 63; ++f)
                         l << f;
                     return l;
                 }()));
    }
    QCOMPARE(all.size(), 17 * 63);
}

void TstPultex2Page::dialMenuContents()
{
    Page p;
    // A dial's menu is flat, so its actions can be compared with the name list directly: 14 names
    // in list order, without submenus.
    QStringList expected;
    for (const auto& n : zq::DialsFunctionsNameList)
        expected << QString::fromUtf8(n.data(), int(n.size()));
    QCOMPARE(expected.size(), 14);
    for (int d = 0; d < 3; ++d) {
        QMenu* menu = p.get<QPushButton>(qPrintable(QStringLiteral("pbDial%1").arg(d + 1)))->menu();
        QCOMPARE(texts(menu->actions()), expected);
        for (QAction* a : menu->actions()) {
            QVERIFY(!a->menu());
            QVERIFY(a->isCheckable());
            // Dials carry their index under a different property name than buttons. It counts from
            // 0 too, so pbDial1 has 0.
            QCOMPARE(a->property("encoder_index"), QVariant(d));
            QCOMPARE(a->actionGroup(), menu->actions().first()->actionGroup());
        }
        QVERIFY(menu->actions().first()->actionGroup()->isExclusive());
    }
}

void TstPultex2Page::reassignButton_data()
{
    // The page column is the number in the widget's name, number is the function's index, and
    // request is the one journal entry expected when the panel button is pressed afterwards.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("submenu");
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("request");

    // Traced through: pbFunc3 is Buttons(2), "Mode Down" is function 4, its caption is "MD", and
    // pressing button 2 must put this single request in the journal.
    QTest::newRow("pbFunc3 Mode Down") << 3 << "Main" << "Mode Down" << 4 << "MD" << "113(0u) sPanelModeDown(0u)";
    QTest::newRow("pbFunc1 NF") << 1 << "DSP" << "NF" << 60 << "NF" << "hub signal switchNF(0u)";
    QTest::newRow("pbFunc10 Volume Up") << 10 << "Audio" << "Volume Up" << 5 << "V+" << "125(0u,1) sPanelVolume(0u,1)";
    // This function and NF show up in the journal as signals rather than as requests, which is why
    // the test connects the dispatcher's signals to the journal first.
    QTest::newRow("pbFunc17 Fine tune") << 17 << "VFO/RX2" << "Fine tune" << 62 << "FINE" << "signal switchFineTune";
    QTest::newRow("pbFunc15 B<->A") << 15 << "VFO/RX2" << "B<->A" << 45 << "Swap" << "hub setVfoaSwapVfob(0u)";
}

void TstPultex2Page::reassignButton()
{
    QFETCH(int, page);
    QFETCH(QString, submenu);
    QFETCH(QString, function);
    QFETCH(int, number);
    QFETCH(QString, caption);
    QFETCH(QString, request);

    Page p;
    // Connected before the pick, so a signal sent by the reassignment itself would also be caught
    // by the check for an empty journal.
    recordSignals(p.control.dispatcher(), p.journal);
    auto* button = p.get<QPushButton>(qPrintable(QStringLiteral("pbFunc%1").arg(page)));
    QAction* a = pick(button->menu(), submenu, function);
    QVERIFY(a);
    // Triggering the action makes its group emit the triggered signal, the same path a click in
    // the menu takes. Setting the check mark alone would not emit it.
    a->trigger();

    QCOMPARE(button->text(), caption);
    QCOMPARE(button->toolTip(), function);
    // The caption alone proves little; this asks the dispatcher which function the panel button
    // will run.
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Buttons(page - 1)), number);
    QCOMPARE(checkedIn(button->menu()), QStringList{function});
    // Only this button changed.
    for (int b = 1; b <= 17; ++b) {
        if (b == page)
            continue;
        auto* other = p.get<QPushButton>(qPrintable(QStringLiteral("pbFunc%1").arg(b)));
        QCOMPARE(other->text(), QStringLiteral("NO"));
        QCOMPARE(checkedIn(other->menu()), QStringList{"Unused"});
        QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Buttons(b - 1)), 0);
    }
    // The panel button now runs the function.
    QCOMPARE(p.journal.events, QStringList());
    // The first argument counts buttons from 0, and true stands for pressed. The whole journal is
    // compared, so a second request caused by the same press would fail the test.
    p.control.dispatcher().execute(page - 1, true);
    QCOMPARE(p.journal.events, QStringList{request});
}

void TstPultex2Page::reassignButtonTwice()
{
    Page p;
    auto* button = p.get<QPushButton>("pbFunc5");
    pick(button->menu(), "Main", "Band Up")->trigger();
    QCOMPARE(button->text(), QStringLiteral("BU"));
    pick(button->menu(), "Audio", "Mute")->trigger();
    QCOMPARE(button->text(), QStringLiteral("Mute"));
    // The second pick must take the mark off "Band Up"; were the submenus in separate groups, both
    // would stay checked.
    QCOMPARE(checkedIn(button->menu()), QStringList{"Mute"});
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Button4), 7);
    // "Unused" is a function like the others, number 0, and picking it is how a button gets
    // cleared again.
    pick(button->menu(), "", "Unused")->trigger();
    QCOMPARE(button->text(), QStringLiteral("NO"));
    QCOMPARE(button->toolTip(), QStringLiteral("Unused"));
    QCOMPARE(checkedIn(button->menu()), QStringList{"Unused"});
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Button4), 0);
}

void TstPultex2Page::reassignDial()
{
    Page p;
    auto* dial = p.get<QPushButton>("pbDial2");
    pick(dial->menu(), "", "RIT Offset")->trigger();
    QCOMPARE(dial->text(), QStringLiteral("Rit"));
    QCOMPARE(dial->toolTip(), QStringLiteral("RIT Offset"));
    QCOMPARE(checkedIn(dial->menu()), QStringList{"RIT Offset"});
    // Knobs counts from 0 but the dispatcher's knob() counts from 1, so Knobs(1) here and knob(2,
    // -3) below both mean pbDial2.
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Knobs(1)), 12);
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Knobs(0)), 0);
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Knobs(2)), 0);
    QCOMPARE(p.get<QPushButton>("pbDial1")->text(), QStringLiteral("NO"));
    QCOMPARE(checkedIn(p.get<QPushButton>("pbDial3")->menu()), QStringList{"Unused"});
    // Knob 2 moves the RIT.
    p.control.dispatcher().knob(2, -3);
    // The signed step count reaches the request unchanged: three steps back arrive as -3.
    QCOMPARE(p.journal.events, QStringList{"150(0u,0u,-3) sPanelRitValue(0u,0u,-3)"});

    auto* third = p.get<QPushButton>("pbDial3");
    // A second dial is changed on the same page, to show that the dials are kept apart after a
    // first pick as well.
    pick(third->menu(), "", "Filter Width")->trigger();
    QCOMPARE(third->text(), QStringLiteral("FW"));
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Knobs(2)), 6);
}

void TstPultex2Page::comPortJoin()
{
    Page p;
    p.control.show();
    auto* enable = p.get<QCheckBox>("chbEnableComPort");
    // The settings that must not change while the port is in use: its name and the two line
    // switches.
    const QList<QWidget*> held{p.get<QComboBox>("cbPortName"), p.get<QCheckBox>("chbDTR"),
                               p.get<QCheckBox>("chbRTS")};
    QCOMPARE(enable->isChecked(), false);
    for (QWidget* w : held)
        QVERIFY(w->isEnabled());
    enable->click();
    QVERIFY(enable->isChecked());
    // Checking the box locks the settings. The widget's name is passed as the message because a
    // failure inside the loop would not say which one it was.
    for (QWidget* w : held)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    // The label is no input and stays enabled, so disabling the whole row through a common parent
    // would fail here.
    QVERIFY(p.get<QLabel>("lbPortName")->isEnabled());
    enable->click();
    for (QWidget* w : held)
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
}

void TstPultex2Page::compressorRatio()
{
    Page p;
    auto* ratio = p.get<QDoubleSpinBox>("sbCompressorRatio");
    // The text includes a prefix and a suffix around the number, so the ratio reads as it is
    // usually written while the value stays a plain 3.0.
    QCOMPARE(ratio->text(), QStringLiteral("Ratio 3.0 : 1"));
    QCOMPARE(ratio->decimals(), 1);
    QCOMPARE(ratio->minimum(), 1.0);
    QCOMPARE(ratio->maximum(), 15.0);
    QCOMPARE(ratio->singleStep(), 0.1);
    ratio->stepBy(1);
    QCOMPARE(ratio->text(), QStringLiteral("Ratio 3.1 : 1"));
    // Three steps of 0.1 down from 3.1 give 2.8.
    ratio->stepBy(-3);
    QCOMPARE(ratio->text(), QStringLiteral("Ratio 2.8 : 1"));
    // A thousand steps up would lead to 102.8; the box stops at its maximum of 15, and the same
    // distance down stops at 1.
    ratio->stepBy(1000);
    QCOMPARE(ratio->value(), 15.0);
    ratio->stepBy(-1000);
    QCOMPARE(ratio->value(), 1.0);
    QCOMPARE(ratio->text(), QStringLiteral("Ratio 1.0 : 1"));
    QVERIFY(ratio->minimumWidth() >= 80);
}

void TstPultex2Page::spinBox_data()
{
    // The text column is what the box displays, with any prefix or suffix, while value is the bare
    // number. A minimumWidth of 0 means that the row makes no demand on the width.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minimumWidth");

    QTest::newRow("sbVolumeStep") << "sbVolumeStep" << 1 << 10 << 1 << "1" << 0;
    QTest::newRow("sbMicGainStep") << "sbMicGainStep" << 1 << 10 << 1 << "1" << 0;
    QTest::newRow("sbSqlStep") << "sbSqlStep" << 1 << 20 << 1 << "1" << 0;
    QTest::newRow("sbFilterHighStep") << "sbFilterHighStep" << 1 << 1000 << 50 << "50" << 0;
    QTest::newRow("sbFilterLowStep") << "sbFilterLowStep" << 1 << 1000 << 50 << "50" << 0;
    QTest::newRow("sbFilterWidthStep") << "sbFilterWidthStep" << 1 << 1000 << 50 << "50" << 0;
    QTest::newRow("sbFilterShiftStep") << "sbFilterShiftStep" << 1 << 1000 << 50 << "50" << 0;
    QTest::newRow("sbDriveStep") << "sbDriveStep" << 1 << 5 << 1 << "1" << 0;
    QTest::newRow("sbRfGainStep") << "sbRfGainStep" << 1 << 20 << 1 << "1" << 0;
    // The dB thresholds have negative ranges, so the minimum is the number further from zero: -70
    // up to -5.
    QTest::newRow("sbVoxThreshold") << "sbVoxThreshold" << -70 << -5 << -30 << "-30 dB" << 80;
    QTest::newRow("sbLpf") << "sbLpf" << 1500 << 10000 << 3000 << "3000 Hz" << 150;
    QTest::newRow("sbNoiseGateThreshold") << "sbNoiseGateThreshold" << -80 << -12 << -42 << "-42 dB" << 80;
    QTest::newRow("sbCompressorThreshold") << "sbCompressorThreshold" << -80 << -6 << -20 << "Thr. -20 dB" << 80;
    QTest::newRow("sbAgcGain") << "sbAgcGain" << 0 << 80 << 12 << "Gain 12 dB" << 80;
}

void TstPultex2Page::spinBox()
{
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(int, minimumWidth);

    Page p;
    auto* box = p.get<QSpinBox>(qPrintable(name));
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->maximum(), maximum);
    QCOMPARE(box->value(), value);
    QCOMPARE(box->text(), text);
    QVERIFY(box->minimumWidth() >= minimumWidth);
    // One past either end is pulled back to the limit and not refused: for sbLpf 10001 becomes
    // 10000 and 1499 becomes 1500. The start value has to be checked before this, since it is lost
    // here.
    box->setValue(maximum + 1);
    QCOMPARE(box->value(), maximum);
    box->setValue(minimum - 1);
    QCOMPARE(box->value(), minimum);
}

void TstPultex2Page::modeColumn()
{
    Page p;
    // Two of these boxes share the text "Enable", one for the panel and one for the COM port, so
    // they can be told apart by object name only.
    const std::pair<const char*, const char*> boxes[] = {
        {"chbEnable", "Enable"},          {"chbUseIf", "Use IF"},         {"chbUseIf_Rit", "Use IF as RIT"},
        {"chbUseIf_Xit", "Use IF as XIT"}, {"chbVfoB", "VFO B"},           {"chbAdaptive", "Adaptive tune"},
        {"chbFine", "Fine step"},         {"chbKeyLed", "Key Led"},       {"chbEncoderLed", "Encoder Led"},
        {"chbSoundOut", "Audio output"},  {"chbEnableComPort", "Enable"}, {"chbDTR", "DTR"},
        {"chbRTS", "RTS"},                {"chbMonEnable", "Monitor"},    {"chbMonInTX", "Mon. in TX"},
        {"chbLowpass", "Lowpass"},        {"chbNoiseGate", "Noise Gate"}, {"chbCompressor", "Compressor"},
        {"chbAgc", "AGC"},
    };
    for (const auto& [name, text] : boxes) {
        auto* box = p.get<QCheckBox>(name);
        QCOMPARE(box->text(), QString::fromLatin1(text));
        // All boxes start unchecked; the name serves as the message so that a failure tells which
        // box it was.
        QVERIFY2(!box->isChecked(), name);
    }
    QCOMPARE(p.get<QCheckBox>("chbAdaptive")->toolTip(),
             QStringLiteral("The tuning step will change depending on the rotating speed"));

    // The controller starts with one transceiver.
    auto* receiver = p.get<QComboBox>("cbReceiver");
    QCOMPARE(receiver->count(), 1);
    QCOMPARE(receiver->itemText(0), QStringLiteral("RX 1"));
    QCOMPARE(receiver->currentIndex(), 0);
    auto* ptt = p.get<QComboBox>("cbPttTransfer");
    // The order of the three entries is checked as well as their texts, because the current index
    // depends on it: 0 must remain the choice that transfers nothing.
    QCOMPARE(ptt->count(), 3);
    QCOMPARE(ptt->itemText(0), QStringLiteral("No transfer PTT"));
    QCOMPARE(ptt->itemText(1), QStringLiteral("PTT to TCI"));
    QCOMPARE(ptt->itemText(2), QStringLiteral("PTT to COM port"));
    QCOMPARE(ptt->currentIndex(), 0);
    QCOMPARE(p.get<QGroupBox>("gpPttTransfer")->title(), QStringLiteral("Transfer PTT to COM"));
    auto* port = p.get<QComboBox>("cbPortName");
    QVERIFY(port->minimumWidth() >= 80);
    QCOMPARE(port->maxVisibleItems(), 30);
    QCOMPARE(p.get<QLabel>("lbPortName")->text(), QStringLiteral("Port name:"));
    // Tested as a bit and not for equality, since the alignment value also holds the vertical
    // flag.
    QVERIFY(p.get<QLabel>("lbPortName")->alignment() & Qt::AlignRight);

    const std::pair<const char*, const char*> labels[] = {
        {"label", "Volume:"},         {"label_2", "Mic Gain:"},     {"label_3", "SQL:"},
        {"label_4", "Filter High:"},  {"label_5", "Filter Low:"},   {"label_6", "Filter Width:"},
        {"label_7", "Filter Shift:"}, {"label_8", "Drive:"},        {"label_10", "RF Gain:"},
        {"label_19", "Threshold:"},
    };
    for (const auto& [name, text] : labels) {
        auto* label = p.get<QLabel>(name);
        QCOMPARE(label->text(), QString::fromLatin1(text));
        QVERIFY2(label->alignment() & Qt::AlignRight, name);
    }
    // These headings and the group title are fixed texts, found by their object names; the names
    // are part of what the test holds the form to.
    QCOMPARE(p.get<QLabel>("label_18")->text(), QStringLiteral("VOX parameters"));
    QCOMPARE(p.get<QLabel>("label_22")->text(), QStringLiteral("DSP parameters"));
    QVERIFY(p.get<QLabel>("label_22")->alignment() & Qt::AlignLeft);
    QCOMPARE(p.get<QGroupBox>("groupBox")->title(), QStringLiteral("Sound"));
}

void TstPultex2Page::panelPicture()
{
    Page p;
    auto* dial = p.get<QDial>("dialMain");
    QCOMPARE(dial->minimum(), 0);
    QCOMPARE(dial->maximum(), 512);
    QCOMPARE(dial->pageStep(), 1);
    QVERIFY(dial->hasTracking());
    // With wrapping the dial has no end stop and can be turned past 512 back to 0, as a tuning
    // knob that rotates without limit needs.
    QVERIFY(dial->wrapping());
    QVERIFY(dial->notchesVisible());
    QCOMPARE(dial->notchTarget(), 10.0);
    QCOMPARE(dial->toolTip(), QStringLiteral("Rotate left or right for change VFO frequency"));
    // The three colour groups are checked one by one, because a colour set for the active state
    // alone would change when the window loses focus or the dial is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QPalette& pal = dial->palette();
        // The last number is the alpha value out of 255, so this is a partly transparent black.
        QCOMPARE(pal.color(group, QPalette::WindowText), QColor(0, 0, 0, 100));
        QCOMPARE(pal.color(group, QPalette::Button), QColor(133, 133, 133));
        for (auto role : {QPalette::Light, QPalette::Text, QPalette::ButtonText, QPalette::Base, QPalette::Window})
            QCOMPARE(pal.color(group, role), QColor(32, 203, 255));
    }
    for (int b = 1; b <= 17; ++b) {
        auto* button = p.get<QPushButton>(qPrintable(QStringLiteral("pbFunc%1").arg(b)));
        QVERIFY(!button->isCheckable());
        // A QFont reports the family that was asked for, so this holds even on a machine where
        // Arial is not installed.
        QCOMPARE(button->font().family(), QStringLiteral("Arial"));
        QCOMPARE(button->font().pointSize(), 7);
        QCOMPARE(button->minimumWidth(), 45);
        QCOMPARE(button->maximumWidth(), 45);
        // Buttons 1 to 14 have a fixed height of 35 pixels. The last three are flat and may vary
        // between 12 and 14, which is why minimum and maximum differ for them.
        if (b <= 14) {
            QCOMPARE(button->minimumHeight(), 35);
            QCOMPARE(button->maximumHeight(), 35);
        } else {
            QCOMPARE(button->minimumHeight(), 12);
            QCOMPARE(button->maximumHeight(), 14);
        }
    }
    for (int d = 1; d <= 3; ++d) {
        auto* button = p.get<QPushButton>(qPrintable(QStringLiteral("pbDial%1").arg(d)));
        QCOMPARE(button->minimumWidth(), 45);
        QCOMPARE(button->minimumHeight(), 32);
        QCOMPARE(button->maximumHeight(), 35);
    }
    for (const char* name : {"lbMic", "lbHeadphone"}) {
        auto* picture = p.get<QLabel>(name);
        // A picture that fails to load gives a null pixmap and no error, so this is where a
        // missing image shows up.
        QVERIFY2(!picture->pixmap(Qt::ReturnByValue).isNull(), name);
        QVERIFY(picture->hasScaledContents());
        QCOMPARE(picture->text(), QString());
        // The contents are scaled, so this limit sets the size of the drawn picture whatever the
        // size of the image.
        QCOMPARE(picture->maximumSize(), QSize(20, 20));
    }
    QVERIFY(p.get<QWidget>("wgtMicLevel")->layout());
    // The level widgets are reached through their named layouts; the test asks for the layout and
    // its name, not for anything inside it.
    QCOMPARE(p.get<QWidget>("wgtMicLevel")->layout()->objectName(), QStringLiteral("layoutMicLevel"));
    QCOMPARE(p.get<QWidget>("wgtPhoneLevel")->layout()->objectName(), QStringLiteral("layoutPhoneLevel"));
}

void TstPultex2Page::reassignFromNoGroup()
{
    Page p;
    auto* button = p.get<QPushButton>("pbFunc3");
    QAction* a = pick(button->menu(), "Main", "Mode Down");
    QVERIFY(a);
    // Called directly and not through a signal, the slot has no group as its sender. The pick must
    // then be dropped whole: caption, tooltip and assignment stay, although the action itself is a
    // genuine one from this menu.
    p.control.onReassignButton(a);
    QCOMPARE(button->text(), QStringLiteral("NO"));
    QCOMPARE(button->toolTip(), QStringLiteral("Unused"));
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Button2), 0);

    auto* dial = p.get<QPushButton>("pbDial1");
    // The dial's slot has to behave the same way when it is called without a sender.
    p.control.onReassignDial(pick(dial->menu(), "", "Volume"));
    QCOMPARE(dial->text(), QStringLiteral("NO"));
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Knobs(0)), 0);
}

void TstPultex2Page::reassignFromForeignGroup()
{
    Page p;
    // Here the slots do have a sender, but it is a group the page did not make.
    QActionGroup foreign(nullptr);
    QAction* a = foreign.addAction(QStringLiteral("Band Up"));
    a->setCheckable(true);
    // Both indexes are valid and point at the first button and the first dial, and "Band Up" is a
    // known function name. A slot that looked only at the action would therefore change pbFunc1.
    a->setProperty("button_index", 0);
    a->setProperty("encoder_index", 0);
    // Both slots hang on the same signal, so the single trigger below tests the button's and the
    // dial's refusal together.
    QObject::connect(&foreign, &QActionGroup::triggered, &p.control, &Pultex2Control::onReassignButton);
    QObject::connect(&foreign, &QActionGroup::triggered, &p.control, &Pultex2Control::onReassignDial);
    a->trigger();
    QCOMPARE(p.get<QPushButton>("pbFunc1")->text(), QStringLiteral("NO"));
    QCOMPARE(p.get<QPushButton>("pbDial1")->text(), QStringLiteral("NO"));
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Button0), 0);
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Knobs(0)), 0);
}

void TstPultex2Page::reassignWithoutIndex_data()
{
    QTest::addColumn<QVariant>("index");
    // Setting an invalid QVariant removes a dynamic property from the object, so this row tests an
    // action with no index at all.
    QTest::newRow("no property") << QVariant();
    // Like a missing value, this text converts to 0 as an int. Without a look at the conversion's
    // result, it would be taken for the first button.
    QTest::newRow("not a number") << QVariant(QStringLiteral("four"));
}

void TstPultex2Page::reassignWithoutIndex()
{
    QFETCH(QVariant, index);
    Page p;
    auto* button = p.get<QPushButton>("pbFunc4");
    // A normal pick first gives the button function 9, so that an assignment that stays can be
    // told from one that falls back to 0.
    pick(button->menu(), "DSP", "NR")->trigger();
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Button3), 9);

    QAction* a = pick(button->menu(), "Main", "Band Up");
    // Only the index is spoiled. The action still belongs to the button's own group, so the signal
    // arrives from a known sender, unlike in the two tests before.
    a->setProperty("button_index", index);
    a->trigger();
    // The caption follows the pick; the assignment stays.
    QCOMPARE(button->text(), QStringLiteral("BU"));
    QCOMPARE(button->toolTip(), QStringLiteral("Band Up"));
    QCOMPARE(p.control.dispatcher().indexFunctionOf(Pultex2::Button3), 9);
    // Pressing the button proves it from the panel's side: the request is the one for "NR", while
    // the caption already shows the other function.
    p.control.dispatcher().execute(3, true);
    QCOMPARE(p.journal.events, QStringList{"139(0u) sPanelNrChange(0u)"});
}

void TstPultex2Page::buttonIndexOf()
{
    Page p;
    QAction* a = pick(p.get<QPushButton>("pbFunc12")->menu(), "Audio", "VOX");
    // The result counts from 0, so the action from pbFunc12 gives 11.
    QCOMPARE(p.control.buttonIndexOf(a), 11);
    // An action that is in no menu and carries no index belongs to no button. The call has to
    // throw, because any number it returned would name a real button or an invalid one.
    QAction bare(nullptr);
    try {
        p.control.buttonIndexOf(&bare);
        // Reached only if nothing was thrown. An exception of a type outside std::logic_error is
        // not caught here and fails the test as well.
        QFAIL("no logic error");
    } catch (const std::logic_error& e) {
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("failed to find button contains this action"));
    }
}

// The page is made of widgets, which need an application object before the first of them is built;
// this macro creates it and then runs the slots.
QTEST_MAIN(TstPultex2Page)
#include "tst_pultex2_page.moc"
