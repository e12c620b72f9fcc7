// The device options page's behaviour: its settings and profile keys, the
// constructor's wiring (with the device panel of its device menu), the
// default buttons, the VOX pairs, a newly found transceiver, the density
// switch, the wheel on the sample rate and the checked connections.

#include "tst_kalyx2_options.h"

#include "Options/Options.h"
#include "dialogs/DeviceMenuKalyx2.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWidgetAction>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The position in this list is the row number that extCtrlBox takes: 0 is "160", 3 is "40", 11 is
// "2" and 12 is "Gen". Reordering it would pair names with the wrong rows.
const QStringList bandParts{"160", "80", "60", "40", "30", "20", "17", "15", "12", "10", "6", "2", "Gen"};

// Builds the object name of one external control box, so that (false, 3, 3) gives
// "chbExtCtrlRx40_3". The row indexes bandParts without a bounds check and must lie in 0 to 12.
QString boxName(bool tx, int row, int line)
{
    return QStringLiteral("chbExtCtrl%1%2_%3").arg(tx ? "Tx" : "Rx", bandParts[row]).arg(line);
}

std::unique_ptr<QSettings> settingsFile(const QTemporaryDir& dir, const QString& name)
{
    // The caller owns the settings object and must hold it for as long as the page reads from it.
    auto s = std::make_unique<QSettings>(dir.filePath(name), QSettings::IniFormat);
    // Data rows of one test reuse the same file name, so a key stored by an earlier row has to go.
    // Otherwise the row for key set 2 in restoredKeyOpensPort would also find the enabled key of
    // set 1.
    s->clear();
    return s;
}

} // namespace

void TestOptions::extCtrlBoxes()
{
    Options page;
    int found = 0;
    for (bool tx : {false, true}) {
        // The member names run opposite to the titles: gbExtCtrlRx is titled "TX Mode:" and holds
        // the Tx boxes, gbExtCtrlTx is titled "RX Mode:" and holds the Rx boxes. The tests below
        // keep this crossing.
        QGroupBox* group = tx ? page.gbExtCtrlRx : page.gbExtCtrlTx;
        QCOMPARE(group->title(), tx ? QStringLiteral("TX Mode:") : QStringLiteral("RX Mode:"));
        QVERIFY(!group->isEnabled());
        for (int row = 0; row < 13; ++row) {
            for (int line = 1; line <= 7; ++line) {
                auto* box = page.findChild<QCheckBox*>(boxName(tx, row, line));
                QVERIFY2(box, qPrintable(boxName(tx, row, line)));
                QCOMPARE(box->parentWidget(), group);
                QVERIFY(!box->isChecked());
                // The lookup by object name and the page's own accessor must lead to the same
                // widget, which ties the row and line numbers to the names.
                QCOMPARE(page.extCtrlBox(tx, row, line), box);
                ++found;
            }
        }
    }
    // Two directions of 13 rows with 7 lines each make 2 x 13 x 7 = 182 boxes.
    QCOMPARE(found, 182);
    QCOMPARE(page.extCtrlBox(false, 13, 1), nullptr);
    QCOMPARE(page.extCtrlBox(true, 0, 8), nullptr);
    // Spot checks that the public members are the same boxes: row 3 is the 40 row and row 12 is
    // the Gen row.
    QCOMPARE(page.chbExtCtrlRx40_3, page.extCtrlBox(false, 3, 3));
    QCOMPARE(page.chbExtCtrlTxGen_7, page.extCtrlBox(true, 12, 7));

    // One enable box governs both groups together, in both directions.
    page.chbExtCtrlEnable->setChecked(true);
    QVERIFY(page.gbExtCtrlRx->isEnabled() && page.gbExtCtrlTx->isEnabled());
    page.chbExtCtrlEnable->setChecked(false);
    QVERIFY(!page.gbExtCtrlRx->isEnabled() && !page.gbExtCtrlTx->isEnabled());
}

void TestOptions::absentKeysReadOff()
{
    Options page;
    // The page is first put into a state unlike its defaults. Reading an empty file then has to
    // clear these fields actively; on a fresh page the checks below would pass even if the reading
    // did nothing.
    page.chbExtCtrlEnable->setChecked(true);
    page.chbExtCtrlRx160_1->setChecked(true);
    page.chbExtCtrlTx2_7->setChecked(true);
    page.chbExtCtrlTxGen_3->setChecked(true);
    page.chbEnableAddKey->setChecked(true);
    page.cbKeyLine->setCurrentIndex(2);

    auto empty = settingsFile(m_dir, QStringLiteral("empty.ini"));
    page.readSettings(empty.get());
    QVERIFY(!page.chbExtCtrlEnable->isChecked());
    QVERIFY(!page.chbExtCtrlRx160_1->isChecked());
    QVERIFY(!page.chbExtCtrlTx2_7->isChecked());
    QVERIFY(!page.chbEnableAddKey->isChecked());
    // The combo was at index 2, so a missing key has to bring it back to the first entry and not
    // leave the old choice.
    QCOMPARE(page.cbKeyLine->currentIndex(), 0);
    // Without a key of its own the general-coverage transmit row is left alone.
    QVERIFY(page.chbExtCtrlTxGen_3->isChecked());
}

void TestOptions::restoredKeyOpensPort_data()
{
    QTest::addColumn<bool>("portsFirst"); // the keyer lists the ports before the settings are read
    QTest::addColumn<bool>("second");     // the second key set
    QTest::newRow("ports listed, set 1") << true << false;
    QTest::newRow("ports listed, set 2") << true << true;
    QTest::newRow("ports listed later, set 1") << false << false;
}

// Checking an enable box is what opens a key's port: a restored checked box
// toggles once, with its port choice already in place.
void TestOptions::restoredKeyOpensPort()
{
    QFETCH(bool, portsFirst);
    QFETCH(bool, second);

    // The stored port is the second of the two, so a combo that merely falls back to its first
    // entry is told apart from one that was restored.
    const QStringList ports{"ttyS0", "ttyUSB0"};
    auto settings = settingsFile(m_dir, QStringLiteral("keys.ini"));
    // The settings keys of the second set end in a plain "2", while its widgets end in "_2". The
    // suffix is therefore used for the keys alone.
    const QString suffix = second ? QStringLiteral("2") : QString();
    settings->setValue(QStringLiteral("Kalyx2/EnableAdditionalKey") + suffix, true);
    // The port name is stored as a byte array, and the page has to turn it back into the text of a
    // combo entry.
    settings->setValue(QStringLiteral("Kalyx2/PortName_Additional") + suffix, QByteArray("ttyUSB0"));

    Options page;
    QCheckBox* enable = second ? page.chbEnableAddKey_2 : page.chbEnableAddKey;
    QComboBox* port = second ? page.cbPortNameAdd_2 : page.cbPortNameAdd;
    if (portsFirst)
        page.setPortNames(ports);
    QStringList opened;
    // Notes the port shown at the very moment the box becomes checked. Were the box restored
    // before the port, the list would hold a different text even though the final state looked
    // right. Unchecking is not recorded.
    connect(enable, &QCheckBox::toggled, this, [&](bool on) {
        if (on)
            opened << port->currentText();
    });
    // With portsFirst the combo already has its entries here. Without it the saved name has no
    // matching entry yet, and the page must hold on to it until setPortNames supplies the list.
    page.readSettings(settings.get());
    if (!portsFirst)
        page.setPortNames(ports);

    // One entry means one change to checked. Listing the ports afterwards must not switch the key
    // off and on again.
    QCOMPARE(opened.size(), 1);
    if (portsFirst)
        QCOMPARE(opened.first(), QStringLiteral("ttyUSB0"));
    // Checked for both orders: a port list that arrives late must still end on the saved name.
    QCOMPARE(port->currentText(), QStringLiteral("ttyUSB0"));
    // The port choice is locked while its key is enabled.
    QVERIFY(!port->isEnabled());
    // The other key set has no stored keys and must stay off, which shows that the suffix keeps
    // the two sets apart.
    QVERIFY((second ? page.chbEnableAddKey : page.chbEnableAddKey_2)->isChecked() == false);

    // Reading the same settings again leaves the open key alone.
    page.readSettings(settings.get());
    // A box that was unchecked and checked again during the second reading would add a second
    // entry here, so the count also rules out a short close and reopen.
    QCOMPARE(opened.size(), 1);
}

void TestOptions::panelFollowsPage_data()
{
    // The object names differ between the two sides in places: chbAuto on the page pairs with
    // chbLpfAuto on the panel, and cbVhfLna is a check box despite its prefix.
    QTest::addColumn<QString>("pageBox");
    QTest::addColumn<QString>("panelBox");
    QTest::addColumn<bool>("initial");

    QTest::newRow("wide filter") << "chbLpf" << "chbLpf" << true;
    QTest::newRow("auto filter") << "chbAuto" << "chbLpfAuto" << false;
    QTest::newRow("vhf lna") << "cbVhfLna" << "chbVhfLna" << false;
    QTest::newRow("external reference") << "chbPll" << "chbPll" << false;
}

// Whichever box the user clicks, both show the same state, with one toggle
// on each side.
void TestOptions::panelFollowsPage()
{
    QFETCH(QString, pageBox);
    QFETCH(QString, panelBox);
    QFETCH(bool, initial);

    Options page;
    auto* mine = page.findChild<QCheckBox*>(pageBox);
    auto* theirs = page.devicePanel()->findChild<QCheckBox*>(panelBox);
    QVERIFY(mine && theirs);
    QCOMPARE(theirs->isChecked(), initial);
    // The spies start after the page is built, so signals sent during construction are not
    // counted.
    QSignalSpy mineToggled(mine, &QCheckBox::toggled);
    QSignalSpy theirsToggled(theirs, &QCheckBox::toggled);

    mine->click();
    QCOMPARE(theirs->isChecked(), !initial);
    theirs->click();
    QCOMPARE(mine->isChecked(), initial);
    // Two clicks, one on each side, give two toggles on each box. An echo between the two would
    // raise the count above 2.
    QCOMPARE(mineToggled.count(), 2);
    QCOMPARE(theirsToggled.count(), 2);
}

void TestOptions::panelRateAndAddress()
{
    Options page;
    DeviceMenuKalyx2* panel = page.devicePanel();
    QVERIFY(panel);
    // The device menu holds a single widget action, and that action shows the very panel that
    // devicePanel() returns.
    QCOMPARE(page.deviceMenu()->actions().size(), 1);
    auto* action = qobject_cast<QWidgetAction*>(page.deviceMenu()->actions().first());
    QVERIFY(action);
    QCOMPARE(action->defaultWidget(), panel);

    QCOMPARE(page.address(), QStringLiteral("192.168.16.200:50001"));
    QCOMPARE(panel->address().toString(), page.address());
    // The panel's address is one text made of host and port, so a change to either field alone
    // must rebuild it while keeping the other part.
    page.sbPort->setValue(50002);
    QCOMPARE(panel->address().toString(), QStringLiteral("192.168.16.200:50002"));
    page.leDevAddr->setText(QStringLiteral("127.0.0.1"));
    QCOMPARE(panel->address().toString(), QStringLiteral("127.0.0.1:50002"));

    QSignalSpy pageRate(page.cbSampleRate, qOverload<int>(&QComboBox::currentIndexChanged));
    // The value 7 must come out as index 3 on the page, with one index change and no intermediate
    // one.
    panel->setSampleRate(7);
    QCOMPARE(page.cbSampleRate->currentIndex(), 3);
    QCOMPARE(pageRate.count(), 1);
    // Now the other way, with the page as the source, to show that the earlier change from the
    // panel left the link working.
    page.cbSampleRate->setCurrentIndex(1);
    QCOMPARE(panel->sampleRate(), 1);
}

void TestOptions::voxSignals()
{
    Options page;
    // Each value has a signal of its own, and the counts of 1 below show that setting one does not
    // announce another.
    QSignalSpy enable(&page, &Options::voxEnableChanged);
    QSignalSpy timeout(&page, &Options::voxTimeoutChanged);
    QSignalSpy threshold(&page, &Options::voxThreasholdPcChanged);
    page.setVoxEnable(true);
    QVERIFY(page.voxEnable());
    page.sbVoxTimeouToRX->setValue(250);
    // The slider is moved and not the spin box, so the value travels from the slider to the page's
    // threshold and signal. The whole number -12 has to arrive there as the double -12.0.
    page.hsVoxThresholdMicPC->setValue(-12);
    QCOMPARE(enable.count(), 1);
    QCOMPARE(enable.at(0).at(0).toBool(), true);
    QCOMPARE(timeout.count(), 1);
    QCOMPARE(timeout.at(0).at(0).toInt(), 250);
    QCOMPARE(page.voxTimeout(), 250);
    QCOMPARE(threshold.count(), 1);
    QCOMPARE(threshold.at(0).at(0).toDouble(), -12.0);
    QCOMPARE(page.voxThreasholdPc(), -12.0);
}


// ------------------------------------------------------------------ wiring

namespace {

using Action = std::function<void(Options&, DeviceMenuKalyx2&)>;

// "page", "panel", "panel/<child>" or a child of the page.
QObject* resolve(Options& page, const QString& name)
{
    if (name == QLatin1String("page"))
        return &page;
    if (name == QLatin1String("panel"))
        return page.devicePanel();
    // The prefix "panel/" is six characters long, hence mid(6): "panel/cbSampleRate" searches the
    // panel for "cbSampleRate". The prefix is needed because page and panel share names such as
    // chbLpf.
    if (name.startsWith(QLatin1String("panel/")))
        return page.devicePanel()->findChild<QObject*>(name.mid(6));
    // An unknown name gives a null pointer, which wiring() reports together with the name.
    return page.findChild<QObject*>(name);
}

// "object.property"; the panel's own values by their getters.
QVariant value(Options& page, const QString& path)
{
    // The path must contain a dot. "panel/cbSampleRate.currentIndex" splits into the object
    // "panel/cbSampleRate" and the property "currentIndex".
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString object = path.left(dot);
    const QString property = path.mid(dot + 1);
    // Only the bare name "panel" goes to the getters. A path such as "panel/chbLpf.checked" falls
    // through to the property lookup below.
    if (object == QLatin1String("panel")) {
        DeviceMenuKalyx2* panel = page.devicePanel();
        if (property == QLatin1String("address"))
            return panel->address().toString();
        if (property == QLatin1String("serial"))
            return panel->serial().toString();
        if (property == QLatin1String("sampleRate"))
            return panel->sampleRate();
        if (property == QLatin1String("lpf"))
            return panel->lpf();
        if (property == QLatin1String("lpfAuto"))
            return panel->lpfAuto();
        if (property == QLatin1String("vhfLna"))
            return panel->vhfLna();
        if (property == QLatin1String("pll"))
            return panel->pll();
        // An unknown getter name gives an invalid variant, so wiring() fails on a misspelt path
        // and does not compare it as empty text.
        return {};
    }
    QObject* target = resolve(page, object);
    // A missing object and a missing property both end as an invalid variant, which the caller
    // checks for.
    return target ? target->property(property.toLatin1().constData()) : QVariant();
}

// The first five belong to key set 1, the other five to set 2.
const QStringList keyCombos{"cbPortNameAdd",   "cbDashDotMode",   "cbPortNameSecond",   "cbPttLine",   "cbKeyLine",
                            "cbPortNameAdd_2", "cbDashDotMode_2", "cbPortNameSecond_2", "cbPttLine_2", "cbKeyLine_2"};

// Enabled states of the ten key combos with `off` disabled.
QVariantMap keyCombosEnabledBut(const QStringList& off)
{
    // Builds the expected map for a wiring row, with entries such as "cbKeyLine.enabled" -> true.
    // All ten combos are listed, so a row also fails when an enable box locks a combo of its
    // neighbour or of the other set. A name in the off list that is not among the ten has no
    // effect.
    QVariantMap m;
    for (const QString& c : keyCombos)
        m.insert(c + QStringLiteral(".enabled"), !off.contains(c));
    return m;
}

} // namespace

// Qt needs this declaration to carry an Action in a test data column. It has to stand at global
// scope, outside the unnamed namespace that defines the alias.
Q_DECLARE_METATYPE(Action)

void TestOptions::wiring_data()
{
    // The action is stored as a callable because it needs a page, and wiring() builds a fresh page
    // for each row.
    QTest::addColumn<Action>("action");
    QTest::addColumn<QVariantMap>("emissions"); // "object:signature" -> count
    QTest::addColumn<QVariantMap>("after");     // "object.property" -> value

    // The panel is checked twice, by its getter and by its own combo, so that a stored value
    // without a refreshed display would show.
    QTest::newRow("rate: page to panel")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.cbSampleRate->setCurrentIndex(2); })
        << QVariantMap{{"cbSampleRate:currentIndexChanged(int)", 1}, {"panel:sampleRateChanged(SampleRateId)", 1}}
        << QVariantMap{{"panel.sampleRate", 2}, {"panel/cbSampleRate.currentIndex", 2}};
    QTest::newRow("rate: panel to page")
        << Action([](Options&, DeviceMenuKalyx2& d) { d.setSampleRate(3); })
        << QVariantMap{{"cbSampleRate:currentIndexChanged(int)", 1}, {"panel:sampleRateChanged(SampleRateId)", 1}}
        << QVariantMap{{"cbSampleRate.currentIndex", 3}};

    // One on/off setting seen from both sides: the page's box, the panel's box, the panel's change
    // signal, the getter name that value() understands, the starting state and the panel's setter.
    struct Switch
    {
        const char *box, *panelBox, *signal, *getter;
        bool initial;
        void (DeviceMenuKalyx2::*set)(bool);
    };
    const Switch switches[] = {
        {"chbLpf", "chbLpf", "lpfChanged(bool)", "lpf", true, &DeviceMenuKalyx2::setLpf},
        {"chbAuto", "chbLpfAuto", "lpfAutoChanged(bool)", "lpfAuto", false, &DeviceMenuKalyx2::setLpfAuto},
        {"cbVhfLna", "chbVhfLna", "vhfLnaChanged(bool)", "vhfLna", false, &DeviceMenuKalyx2::setVhfLna},
        {"chbPll", "chbPll", "pllChanged(bool)", "pll", false, &DeviceMenuKalyx2::setPll},
    };
    // Each entry makes two rows, one starting at the page and one at the panel. Both share the
    // same counts and end state, since the direction must make no difference.
    for (const Switch& s : switches) {
        const QString box = QLatin1String(s.box);
        // For chbAuto the keys become "chbAuto:toggled(bool)", "panel:lpfAutoChanged(bool)" and
        // "panel/chbLpfAuto:toggled(bool)", each expected once.
        const QVariantMap counts{{box + QStringLiteral(":toggled(bool)"), 1},
                                 {QStringLiteral("panel:") + s.signal, 1},
                                 {QStringLiteral("panel/") + s.panelBox + QStringLiteral(":toggled(bool)"), 1}};
        // The action flips the starting state, so chbLpf, which starts checked, must end unchecked
        // in all three places, while the other three must end checked.
        const QVariantMap after{{QStringLiteral("panel.") + s.getter, !s.initial},
                                {box + QStringLiteral(".checked"), !s.initial},
                                {QStringLiteral("panel/") + s.panelBox + QStringLiteral(".checked"), !s.initial}};
        QTest::newRow(qPrintable(box + QStringLiteral(": page to panel")))
            << Action([box](Options& p, DeviceMenuKalyx2&) { p.findChild<QCheckBox*>(box)->toggle(); }) << counts
            << after;
        // The row's action runs after this function has returned. The lambda therefore captures
        // copies of the target and the setter, not the loop reference into the local array.
        const bool target = !s.initial;
        const auto set = s.set;
        QTest::newRow(qPrintable(box + QStringLiteral(": panel to page")))
            << Action([set, target](Options&, DeviceMenuKalyx2& d) { (d.*set)(target); }) << counts << after;
    }

    // The panel's signal is emitted directly, and the page has to answer it by clicking its own
    // button. The zero for the other button catches two connections that were swapped.
    QTest::newRow("panel info")
        << Action([](Options&, DeviceMenuKalyx2& d) { emit d.info(); })
        << QVariantMap{{"pbKalyx2Info:clicked(bool)", 1}, {"pbSearch:clicked(bool)", 0}} << QVariantMap{};
    QTest::newRow("panel discover")
        << Action([](Options&, DeviceMenuKalyx2& d) { emit d.discover(); })
        << QVariantMap{{"pbKalyx2Info:clicked(bool)", 0}, {"pbSearch:clicked(bool)", 1}} << QVariantMap{};
    QTest::newRow("vox enable")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.chbVoxEnable->toggle(); })
        << QVariantMap{{"page:voxEnableChanged(bool)", 1}, {"page:voxTimeoutChanged(int)", 0}}
        << QVariantMap{{"chbVoxEnable.checked", true}};
    // The zeros show that the three VOX values stay separate: changing the timeout announces
    // neither the enable state nor the threshold.
    QTest::newRow("vox timeout")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.sbVoxTimeouToRX->setValue(300); })
        << QVariantMap{{"page:voxTimeoutChanged(int)", 1}, {"page:voxEnableChanged(bool)", 0},
                       {"page:voxThreasholdPcChanged(double)", 0}}
        << QVariantMap{};
    // The slider holds whole numbers, so -20.5 shows as -20. That slider move must not write -20
    // back into the spin box, which still has to read -20.5 at the end.
    QTest::newRow("vox pc threshold")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.sbVoxThresholdMicPC->setValue(-20.5); })
        << QVariantMap{{"page:voxThreasholdPcChanged(double)", 1}, {"hsVoxThresholdMicPC:valueChanged(int)", 1}}
        << QVariantMap{{"hsVoxThresholdMicPC.value", -20}, {"sbVoxThresholdMicPC.value", -20.5}};
    // The page's threshold signal belongs to the PC microphone alone. Mic 1 moves its own slider,
    // -44.2 to -44, and leaves that signal silent.
    QTest::newRow("vox mic 1 threshold")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.sbVoxThresholdMic1->setValue(-44.2); })
        << QVariantMap{{"page:voxThreasholdPcChanged(double)", 0}, {"hsVoxThresholdMic1:valueChanged(int)", 1},
                       {"sbVoxThresholdMic1:valueChanged(double)", 1}}
        << QVariantMap{{"hsVoxThresholdMic1.value", -44}, {"sbVoxThresholdMic1.value", -44.2}};
    // Only the host is changed, so the default port 50001 must remain in the panel's address. The
    // next row does the reverse.
    QTest::newRow("address")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.leDevAddr->setText(QStringLiteral("127.0.0.9")); })
        << QVariantMap{{"panel:addressChanged(QStringView)", 1}}
        << QVariantMap{{"panel.address", "127.0.0.9:50001"}};
    QTest::newRow("port")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.sbPort->setValue(50002); })
        << QVariantMap{{"panel:addressChanged(QStringView)", 1}}
        << QVariantMap{{"panel.address", "192.168.16.200:50002"}};

    // The combos that belong to an enabled key are locked: port and dash/dot mode here, port, PTT
    // line and key line for a secondary key. No signals are counted in these rows; the enabled
    // states are the whole check.
    QTest::newRow("additional key RX 1")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.chbEnableAddKey->setChecked(true); }) << QVariantMap{}
        << keyCombosEnabledBut({"cbPortNameAdd", "cbDashDotMode"});
    QTest::newRow("secondary key RX 1")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.chbEnableSecondKey->setChecked(true); }) << QVariantMap{}
        << keyCombosEnabledBut({"cbPortNameSecond", "cbPttLine", "cbKeyLine"});
    QTest::newRow("additional key RX2")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.chbEnableAddKey_2->setChecked(true); }) << QVariantMap{}
        << keyCombosEnabledBut({"cbPortNameAdd_2", "cbDashDotMode_2"});
    QTest::newRow("secondary key RX2")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.chbEnableSecondKey_2->setChecked(true); }) << QVariantMap{}
        << keyCombosEnabledBut({"cbPortNameSecond_2", "cbPttLine_2", "cbKeyLine_2"});
    // Shows that the lock is released when the key is switched off again: the empty list expects
    // all ten combos to be enabled.
    QTest::newRow("secondary key RX 1 on and off")
        << Action([](Options& p, DeviceMenuKalyx2&) {
               p.chbEnableSecondKey->setChecked(true);
               p.chbEnableSecondKey->setChecked(false);
           })
        << QVariantMap{} << keyCombosEnabledBut({});
    QTest::newRow("external control on")
        << Action([](Options& p, DeviceMenuKalyx2&) { p.chbExtCtrlEnable->setChecked(true); })
        << QVariantMap{{"chbExtCtrlEnable:toggled(bool)", 1}}
        << QVariantMap{{"gbExtCtrlTx.enabled", true}, {"gbExtCtrlRx.enabled", true}};
    QTest::newRow("external control on and off")
        << Action([](Options& p, DeviceMenuKalyx2&) {
               p.chbExtCtrlEnable->setChecked(true);
               // The box is checked while its group is enabled and must still be checked after the
               // group is disabled. Turning external control off greys out the boxes but does not
               // lose the selection.
               p.chbExtCtrlRx40_3->setChecked(true);
               p.chbExtCtrlEnable->setChecked(false);
           })
        << QVariantMap{{"chbExtCtrlEnable:toggled(bool)", 2}}
        << QVariantMap{{"gbExtCtrlTx.enabled", false}, {"gbExtCtrlRx.enabled", false},
                       {"chbExtCtrlRx40_3.checked", true}};
}

// One row per connection of the constructor: what an action reaches, and
// how often each signal on the way fires (no echo, no loop).
void TestOptions::wiring()
{
    QFETCH(Action, action);
    QFETCH(QVariantMap, emissions);
    QFETCH(QVariantMap, after);

    Options page;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (auto it = emissions.cbegin(); it != emissions.cend(); ++it) {
        // A key must contain exactly one colon: the object name stands before it, the signal's
        // signature after it.
        const QStringList parts = it.key().split(QLatin1Char(':'));
        QObject* sender = resolve(page, parts[0]);
        QVERIFY2(sender, qPrintable(parts[0]));
        // The signature is only known at run time, so the SIGNAL macro cannot be used. The leading
        // "2" is the mark that this macro puts in front of a signature.
        spies.push_back(std::make_unique<QSignalSpy>(sender, QByteArray("2" + parts[1].toLatin1()).constData()));
        // A misspelt signature gives an invalid spy whose count stays at 0. Without this check,
        // rows that expect 0 would pass for the wrong reason.
        QVERIFY2(spies.back()->isValid(), qPrintable(it.key()));
    }
    // The spies are in place before the action and after the constructor, so they count only what
    // the action sets off.
    action(page, *page.devicePanel());
    // The map is walked in the same sorted key order as when the spies were made, which is why the
    // plain index i matches each spy to its entry.
    int i = 0;
    for (auto it = emissions.cbegin(); it != emissions.cend(); ++it, ++i)
        QVERIFY2(spies[i]->count() == it.value().toInt(),
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(spies[i]->count())));
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QVariant actual = value(page, it.key());
        QVERIFY2(actual.isValid(), qPrintable(it.key()));
        // Both sides are compared as text, so that values of different types can match: an integer
        // 2 from a getter equals the 2 in the table, and a bool becomes "true" or "false".
        QVERIFY2(actual.toString() == it.value().toString(),
                 qPrintable(QStringLiteral("%1 = %2").arg(it.key(), actual.toString())));
    }
}

void TestOptions::defaultButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QStringList>("untouched");

    // Builds one row per AGC speed from the name ending. "Long" leads to the button
    // pbDspRxAgcDefaultLong and to the attack, decay and hang time fields with the same ending.
    auto agc = [](const char* speed, double attack, double decay, int hang, QStringList untouched) {
        QTest::newRow(qPrintable(QStringLiteral("AGC ") + speed))
            << QStringLiteral("pbDspRxAgcDefault") + speed
            << QVariantMap{{QStringLiteral("sbDspRxAgcAttack") + speed, attack},
                           {QStringLiteral("sbDspRxAgcDecay") + speed, decay},
                           {QStringLiteral("sbDspRxAgcHangTime") + speed, hang}}
            << untouched;
    };
    // The untouched fields are picked from neighbouring speeds and from the _User set, where a
    // button that hits the wrong group would show.
    agc("Long", 2.5, 800, 800, {"sbDspRxAgcAttackSlow", "sbDspRxAgcDecay_User"});
    agc("Slow", 2.0, 500, 500, {"sbDspRxAgcAttackLong", "sbDspRxAgcHangTimeMed"});
    agc("Med", 1.7, 250, 250, {"sbDspRxAgcDecayFast", "sbDspRxAgcHangTime_User"});
    agc("Fast", 1.2, 100, 100, {"sbDspRxAgcAttackMed", "sbDspRxAgcAttack_User"});
    QTest::newRow("NR") << "pbDefaultNR"
                        << QVariantMap{{"sbDspRxNrTaps", 98}, {"sbDspRxNrDelay", 20}, {"sbDspRxNrGain", 0.0001},
                                       {"sbDspRxNrLeak", 0.00002}}
                        << QStringList{"sbDspRxAnfTaps", "sbDspRxAnfLeak"};
    QTest::newRow("ANF") << "pbDefaultANF"
                         << QVariantMap{{"sbDspRxAnfTaps", 65}, {"sbDspRxAnfDelay", 64}, {"sbDspRxAnfGain", 0.0007},
                                        {"sbDspRxAnfLeak", 0.00001}}
                         << QStringList{"sbDspRxNrTaps"};
    // The two APF buttons have near-identical names, so each row lists fields of the other group
    // as untouched.
    QTest::newRow("CW APF") << "pbDefaultAPF"
                            << QVariantMap{{"sbDspApfSupression", 30}, {"sbDspApfQuality", 5}}
                            << QStringList{"sbDspSsbApfSupression"};
    QTest::newRow("SSB APF") << "pbDefaultAPF_2"
                             << QVariantMap{{"sbDspSsbApfSupression", 20}, {"sbDspSsbApfQuality", 0.8},
                                            {"sbDspSsbApfFreq", 550}}
                             << QStringList{"sbDspApfSupression", "sbDspApfQuality"};
    QTest::newRow("NB1") << "pbDefaultNB1" << QVariantMap{{"sbDspRxNb1Threshold", 2.65}}
                         << QStringList{"sbDspRxNb2Threshold"};
    QTest::newRow("NB2") << "pbDefaultNB2" << QVariantMap{{"sbDspRxNb2Threshold", 2.48}}
                         << QStringList{"sbDspRxNb1Threshold"};
    QTest::newRow("DSE") << "pbDefaultDSE" << QVariantMap{{"sbDspDseQuality", 140}} << QStringList{};
    // One button fills four fields with the same value, and the transmit filter field must not
    // change with them.
    QTest::newRow("filter taps") << "pbDspRxFilterTaps39khz"
                                 << QVariantMap{{"sbDsp39kHzFilterTapsSSB", 1537}, {"sbDsp39kHzFilterTapsAM", 1537},
                                                {"sbDsp39kHzFilterTapsCW", 1537}, {"sbDsp39kHzFilterTapsDIG", 1537}}
                                 << QStringList{"sbDspTxFilterTapsSSB"};
}

// A "Default" button sets its group's values, each field changing once;
// pressed again it emits nothing.
void TestOptions::defaultButtons()
{
    QFETCH(QString, button);
    QFETCH(QVariantMap, values);
    QFETCH(QStringList, untouched);

    Options page;
    // Some fields are integer spin boxes and some are double ones. The lookup goes by their common
    // base class, and the values are read through Qt properties.
    auto field = [&page](const QString& name) { return page.findChild<QAbstractSpinBox*>(name); };
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // The order matters: the keys come sorted, as in the map walk below, and the untouched names
    // follow. The spies are later matched by this position.
    for (const QString& name : values.keys() + untouched) {
        QAbstractSpinBox* box = field(name);
        QVERIFY2(box, qPrintable(name));
        // Starting from the minimum forces a visible change: a field that already held its default
        // would emit nothing when the button is pressed. This happens before the spy is attached,
        // so it is not counted.
        box->setProperty("value", box->property("minimum"));
        // The integer and the double spin box have different valueChanged signatures, so the right
        // one is chosen by the actual type.
        const char* signal = qobject_cast<QDoubleSpinBox*>(box) ? SIGNAL(valueChanged(double)) : SIGNAL(valueChanged(int));
        spies.push_back(std::make_unique<QSignalSpy>(box, signal));
    }
    auto* push = page.findChild<QPushButton*>(button);
    QVERIFY(push);
    push->click();
    int i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++i) {
        const double actual = field(it.key())->property("value").toDouble();
        // The tolerance allows for the rounding of doubles yet stays far below the smallest
        // default: a leak of 0.00001 that was cut to 0 would be off by 1e-5 and fail.
        QVERIFY2(std::abs(actual - it.value().toDouble()) < 1e-9,
                 qPrintable(QStringLiteral("%1 = %2").arg(it.key()).arg(actual)));
        QCOMPARE(spies[i]->count(), 1);
    }
    for (const QString& name : untouched) {
        QCOMPARE(field(name)->property("value"), field(name)->property("minimum"));
        // The index carries on from the loop above, so it now points at the spies of the untouched
        // fields.
        QCOMPARE(spies[i++]->count(), 0);
    }

    for (auto& spy : spies)
        spy->clear();
    // The fields already hold the defaults, so a second press must cause no change at all, not
    // even a brief one through another value.
    push->click();
    for (auto& spy : spies)
        QCOMPARE(spy->count(), 0);

    // Called by anything but an AGC button the AGC slot changes nothing.
    page.setDefaultRxAgc();
    for (auto& spy : spies)
        QCOMPARE(spy->count(), 0);
}

void TestOptions::voxThresholds_data()
{
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QString>("slider");
    // Doubles as a factor: 0 for the two microphones that do not report through the page, 1 for
    // the PC microphone that does.
    QTest::addColumn<int>("pageSignals"); // voxThreasholdPcChanged per change
    QTest::newRow("Mic 1") << "sbVoxThresholdMic1" << "hsVoxThresholdMic1" << 0;
    QTest::newRow("Mic 2") << "sbVoxThresholdMic2" << "hsVoxThresholdMic2" << 0;
    QTest::newRow("Mic PC") << "sbVoxThresholdMicPC" << "hsVoxThresholdMicPC" << 1;
}

// A typed threshold keeps its decimal while the slider shows the whole dB
// part; a slider move sets whole dB; neither comes back to its source.
void TestOptions::voxThresholds()
{
    QFETCH(QString, spin);
    QFETCH(QString, slider);
    QFETCH(int, pageSignals);

    Options page;
    auto* box = page.findChild<QDoubleSpinBox*>(spin);
    auto* bar = page.findChild<QSlider*>(slider);
    QVERIFY(box && bar);
    QSignalSpy pc(&page, &Options::voxThreasholdPcChanged);
    QSignalSpy boxChanged(box, qOverload<double>(&QDoubleSpinBox::valueChanged));
    QSignalSpy barChanged(bar, &QSlider::valueChanged);
    // The starting position is read and not assumed. If the slider already stood at -30, the typed
    // value would not move it and it would emit nothing.
    const int barBefore = bar->value();

    // Typed (the editor's text replaced at once).
    auto* editor = box->findChild<QLineEdit*>();
    QVERIFY(editor);
    // Replacing the whole text gives one value change. Typing it key by key would pass through
    // intermediate values and raise the counts.
    editor->setText(QStringLiteral("-30.7 dB"));
    QCOMPARE(box->value(), -30.7);
    // The fraction is cut off towards zero, so -30.7 gives -30; rounding either down or to the
    // nearest whole number would give -31.
    QCOMPARE(bar->value(), -30);
    // If the slider's own change came back to the spin box, it would overwrite -30.7 with -30.0
    // and emit a second time.
    QCOMPARE(boxChanged.count(), 1);
    QCOMPARE(barChanged.count(), barBefore == -30 ? 0 : 1);
    QCOMPARE(pc.count(), pageSignals);
    if (pageSignals)
        QCOMPARE(pc.at(0).at(0).toDouble(), -30.7);

    pc.clear();
    boxChanged.clear();
    // The other direction: the slider replaces the typed decimal, so the spin box goes from -30.7
    // to exactly -42.0 in one change.
    bar->setValue(-42);
    QCOMPARE(box->value(), -42.0);
    QCOMPARE(boxChanged.count(), 1);
    QCOMPARE(pc.count(), pageSignals);

    // A drag over ten steps.
    pc.clear();
    boxChanged.clear();
    // Marks the slider as held, as during a mouse drag. Each new position must reach the spin box
    // at once and not wait for the release.
    bar->setSliderDown(true);
    for (int step = 1; step <= 10; ++step)
        bar->setSliderPosition(-42 + step);
    bar->setSliderDown(false);
    QCOMPARE(boxChanged.count(), 10);
    QCOMPARE(pc.count(), 10 * pageSignals);
    // The first step lands on -41 and the tenth on -32, so entry n must be -41 + n. For Mic 1 and
    // Mic 2 the spy is empty and the loop does not run.
    for (int n = 0; n < pc.count(); ++n)
        QCOMPARE(pc.at(n).at(0).toDouble(), double(-41 + n));
    QCOMPARE(box->value(), -32.0);
    QCOMPARE(bar->value(), -32);
}

void TestOptions::setCurrent_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("shown");          // leDevAddr afterwards
    QTest::addColumn<int>("addressSignals");     // panel addressChanged, -1: at least one
    QTest::addColumn<int>("serialSignals");
    QTest::addColumn<QString>("panelAddress");

    // Finding the device that is already set must be silent: neither the address nor the serial is
    // announced again.
    QTest::newRow("same address and port") << "192.168.16.200" << 50001 << "" << "192.168.16.200" << 0 << 0
                                           << "192.168.16.200:50001";
    // Only the serial differs here, so it is announced once while the address signal stays quiet.
    QTest::newRow("new serial") << "192.168.16.200" << 50001 << "KX2-000417" << "192.168.16.200" << 0 << 1
                                << "192.168.16.200:50001";
    QTest::newRow("new port") << "192.168.16.200" << 50011 << "" << "192.168.16.200" << -1 << 0
                              << "192.168.16.200:50011";
    QTest::newRow("new address") << "127.0.0.1" << 50001 << "KX2-1" << "127.0.0.1" << -1 << 1 << "127.0.0.1:50001";
    // An IPv4 address wrapped in IPv6 form must appear in its plain dotted form in the page's
    // field as well as in the panel's address.
    QTest::newRow("mapped address") << "::ffff:10.0.0.7" << 50001 << "" << "10.0.0.7" << -1 << 0
                                    << "10.0.0.7:50001";
    // An address no radio can be reached at never reaches the settings.
    QTest::newRow("0.0.0.0 refused") << "0.0.0.0" << 50001 << "" << "192.168.16.200" << 0 << 0
                                     << "192.168.16.200:50001";
    QTest::newRow("broadcast refused") << "255.255.255.255" << 50001 << "" << "192.168.16.200" << 0 << 0
                                       << "192.168.16.200:50001";
}

void TestOptions::setCurrent()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, serial);
    QFETCH(QString, shown);
    QFETCH(int, addressSignals);
    QFETCH(int, serialSignals);
    QFETCH(QString, panelAddress);

    Options page;
    // Both spies listen to the panel, so they show what setCurrent passes on beyond the page's own
    // fields.
    QSignalSpy addressChanged(page.devicePanel(), &DeviceMenuKalyx2::addressChanged);
    QSignalSpy serialChanged(page.devicePanel(), &DeviceMenuKalyx2::serialChanged);
    TransceiverKalyx2 found;
    found.available = true;
    found.name = QStringLiteral("Kalyx2");
    found.serial = serial;
    found.address = QHostAddress(address);
    // The column is an int while the device holds 16 bits, so port values in the table must stay
    // within 65535.
    found.port = quint16(port);
    page.setCurrent(found);

    QCOMPARE(page.leDevAddr->text(), shown);
    QCOMPARE(page.sbPort->value(), port);
    // Page and panel must agree on the joined host and port, including the rows where the found
    // address was refused and the former one stays.
    QCOMPARE(page.address(), panelAddress);
    QCOMPARE(page.devicePanel()->address().toString(), panelAddress);
    QCOMPARE(page.devicePanel()->serial().toString(), serial);
    // A change of host or port may take more than one step, so these rows ask for at least one
    // signal and leave the exact number open.
    if (addressSignals < 0)
        QVERIFY(addressChanged.count() >= 1);
    else
        QCOMPARE(addressChanged.count(), addressSignals);
    QCOMPARE(serialChanged.count(), serialSignals);
}

void TestOptions::set4k_data()
{
    // Removing a tab changes the tab count, and switching the density must cope with six tabs as
    // well as seven.
    QTest::addColumn<bool>("adminRemoved");
    QTest::newRow("seven tabs") << false;
    QTest::newRow("administrator tab removed") << true;
}

// Both directions leave every text and index; every item of the page's
// combos (in their order), then the panel's, is measured again.
void TestOptions::set4k()
{
    QFETCH(bool, adminRemoved);

    Options page;
    page.setPortNames({QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")});
    // The indexes are moved off 0, so a switch that resets a combo or the tab to its first entry
    // would show in the snapshot.
    page.cbDashDotMode_2->setCurrentIndex(1);
    page.cbKeyLine->setCurrentIndex(2);
    page.tabWidget->setCurrentIndex(4);
    // The tab at index 6 is the last of seven, so removing it leaves the selected tab 4 in place.
    if (adminRemoved)
        page.tabWidget->removeTab(6);

    const QList<QComboBox*> all = page.findChildren<QComboBox*>() + page.devicePanel()->findChildren<QComboBox*>();
    // Collects everything the switch must preserve into one list: each combo's name with its
    // index, its item texts, the tab texts and the current tab. Comparing two such lists covers
    // them all.
    auto snapshot = [&] {
        QStringList s;
        for (QComboBox* c : all) {
            s << c->objectName() + QString::number(c->currentIndex());
            for (int i = 0; i < c->count(); ++i)
                s << c->itemText(i);
        }
        for (int i = 0; i < page.tabWidget->count(); ++i)
            s << page.tabWidget->tabText(i);
        s << QString::number(page.tabWidget->currentIndex());
        return s;
    };
    const QStringList before = snapshot();

    QStringList refreshed;
    // This is the order in which the page is expected to go through its combos. A change of that
    // order in the page needs the same change here.
    const QStringList order{"cbSampleRate",    "cbDspMode",          "cbPortNameAdd",   "cbDashDotMode",
                            "cbPortNameSecond", "cbPttLine",          "cbKeyLine",       "cbPortNameAdd_2",
                            "cbDashDotMode_2", "cbPortNameSecond_2", "cbPttLine_2",     "cbKeyLine_2"};
    for (QComboBox* c : all) {
        const bool panel = page.devicePanel()->isAncestorOf(c);
        const QString name = panel ? QStringLiteral("panel") : c->objectName();
        // Measuring an item again shows up as a data change in the combo's model. Every signal
        // adds its combo's name, so the list keeps both number and order.
        connect(c->model(), &QAbstractItemModel::dataChanged, this, [&refreshed, name] { refreshed << name; });
    }

    page.set4k(true);
    QStringList expected;
    // Each item is expected to signal twice, so a combo with three items adds its name six times.
    // The count is taken from the combo itself because the port lists depend on setPortNames.
    for (const QString& name : order)
        for (int i = 0; i < 2 * page.findChild<QComboBox*>(name)->count(); ++i)
            expected << name;
    // Eight signals for the panel, which at two per item stands for four items. They must come
    // after the page's own combos.
    for (int i = 0; i < 8; ++i)
        expected << QStringLiteral("panel");
    QCOMPARE(refreshed, expected);
    QCOMPARE(snapshot(), before);

    page.set4k(false);
    // Switching back must do the same amount of work again, which doubles the list; the order is
    // compared only for the first switch.
    QCOMPARE(refreshed.size(), 2 * expected.size());
    QCOMPARE(snapshot(), before);
    // The switch must neither bring back the removed tab nor drop another one, and the last tab's
    // text confirms which one is at the end.
    QCOMPARE(page.tabWidget->count(), adminRemoved ? 6 : 7);
    QCOMPARE(page.tabWidget->tabText(page.tabWidget->count() - 1),
             adminRemoved ? QStringLiteral("Kestrova") : QStringLiteral("Admin"));
}

void TestOptions::wheel_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("expectedIndex");
    // The rate has to stay at index 0, while the same turn moves the other combo one entry on. The
    // second row proves that the simulated event really works.
    QTest::newRow("sample rate") << "cbSampleRate" << 0;
    QTest::newRow("dsp mode") << "cbDspMode" << 1;
}

// A wheel turn over the sample rate changes neither the rate nor the
// scroll position of an enclosing area; over another combo it works.
void TestOptions::wheel()
{
    QFETCH(QString, combo);
    QFETCH(int, expectedIndex);

    QScrollArea area;
    // Created on the heap because the scroll area takes ownership in setWidget and deletes the
    // page with itself. A page on the stack would be destroyed twice.
    auto* page = new Options;
    area.setWidget(page);
    area.resize(400, 200);
    area.show();
    // The small area must leave something to scroll, or the unchanged position checked at the end
    // would mean nothing.
    QVERIFY(area.verticalScrollBar()->maximum() > 0);
    // From the middle the position could move either way, so a scroll in any direction would be
    // noticed.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    const int scroll = area.verticalScrollBar()->value();

    auto* box = page->findChild<QComboBox*>(combo);
    QVERIFY(box);
    QCOMPARE(box->currentIndex(), 0);
    // An angle of -120 is one notch of a common mouse wheel, turned towards the user, which
    // selects the next entry.
    QWheelEvent turn(QPointF(5, 5), box->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event is delivered directly and handled before the call returns, so a local object is
    // enough. A wheel event that a widget ignores is passed on to its parents, which is how it
    // could reach the scroll area.
    QApplication::sendEvent(box, &turn);
    QCOMPARE(box->currentIndex(), expectedIndex);
    QCOMPARE(area.verticalScrollBar()->value(), scroll);
    // Page and panel must still show the same rate, whichever combo the wheel was turned over.
    QCOMPARE(page->devicePanel()->sampleRate(), page->cbSampleRate->currentIndex());
}

void TestOptions::checkedFailures_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("assertion");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("source");
    // The function texts are written without spaces, because the comparison in checkedFailures()
    // strips the spaces from the output first.
    QTest::newRow("lost pair connection") << "disconnect" << "CHECKED_DISCONNECT failed"
                                          << "Options::changedVoxMic1(double)" << "source/Options/Options.cpp";
    QTest::newRow("adapter without combo") << "connect" << "CHECKED_CONNECT failed"
                                           << "AntSwitchAdapter::AntSwitchAdapter(Options*,QObject*)"
                                           << "source/Options/AntSwitchAdapter.cpp";
}

// A checked connection or disconnection that Qt refuses stops the program
// with the assertion, the function and the source (run in a child process).
void TestOptions::checkedFailures()
{
    QFETCH(QString, child);
    QFETCH(QString, assertion);
    QFETCH(QString, function);
    QFETCH(QString, source);

    QProcess process;
    // The child starts from the full environment of this process, since it needs the same library
    // and display settings; only two variables are added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable carries the name of the failing case to the new process. A child process is
    // needed because a stopped program would end the whole test run.
    env.insert(QStringLiteral("TARVOS_OPTIONS_CHILD"), child);
    // Makes Qt write its messages to standard error, where they are read below, and not to a
    // system log.
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), QStringList());
    // The child may take up to 120000 ms, which is two minutes, before the test gives up on it.
    QVERIFY(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // Platforms report an aborted program differently, some as a crash and some as a nonzero exit
    // code, so either one counts.
    QVERIFY2(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0, qPrintable(err));
    QVERIFY2(err.contains(assertion), qPrintable(err));
    // Spacing in a printed signature varies, as in "Options *" and "Options*", so the spaces are
    // taken out before the search. This works on a copy, because the later checks and messages
    // need the output unchanged.
    QVERIFY2(QString(err).remove(QLatin1Char(' ')).contains(function), qPrintable(err));
    QVERIFY2(err.contains(source), qPrintable(err));
    // The text "child finished" must be absent from the output, so a child that merely ends with
    // an error after carrying on past the failure does not pass.
    QVERIFY2(!err.contains(QLatin1String("child finished")), qPrintable(err));
}
