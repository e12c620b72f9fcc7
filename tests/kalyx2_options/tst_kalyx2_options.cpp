// The device options page: widget contract (names, kinds, ranges, initial
// values), its settings and profile keys, and the two-way binding with the
// device panel of its device menu.

#include "tst_kalyx2_options.h"

#include "Options/Options.h"
#include "dialogs/DeviceMenuKalyx2.h"

#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWidgetAction>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

const QStringList bandParts{"160", "80", "60", "40", "30", "20", "17", "15", "12", "10", "6", "2", "Gen"};

QString boxName(bool tx, int row, int line)
{
    return QStringLiteral("chbExtCtrl%1%2_%3").arg(tx ? "Tx" : "Rx", bandParts[row]).arg(line);
}

std::unique_ptr<QSettings> settingsFile(const QTemporaryDir& dir, const QString& name)
{
    auto s = std::make_unique<QSettings>(dir.filePath(name), QSettings::IniFormat);
    s->clear();
    return s;
}

// A fixed pattern over the external-control boxes.
bool pattern(bool tx, int row, int line)
{
    return (row * 7 + line + (tx ? 3 : 0)) % 3 == 0;
}

} // namespace

void TestOptions::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantMap>("expected");

    auto row = [](const char* name, const char* kind, const QVariantMap& expected) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << expected;
    };
    auto spin = [](int min, int max, int value, int step = 1) {
        return QVariantMap{{"minimum", min}, {"maximum", max}, {"value", value}, {"singleStep", step}};
    };
    auto dspin = [](double min, double max, int decimals, double step, double value) {
        return QVariantMap{{"minimum", min}, {"maximum", max}, {"decimals", decimals}, {"singleStep", step},
                           {"value", value}};
    };
    auto check = [](const char* text, bool checked) { return QVariantMap{{"text", text}, {"checked", checked}}; };
    auto combo = [](int count, const char* current) {
        return QVariantMap{{"count", count}, {"currentIndex", 0}, {"currentText", current}};
    };

    // Device column.
    row("leDevAddr", "QLineEdit", {{"text", "192.168.16.200"}});
    row("sbPort", "QSpinBox", spin(0, 65535, 50001));
    row("cbSampleRate", "QComboBox", combo(4, "39062.5"));
    row("pbSearch", "QPushButton", {{"text", "Discover"}});
    row("pbKalyx2Info", "QPushButton", {{"text", "SDR Info"}});
    row("cbTxHfAntSw", "QComboBox", {{"count", 3}, {"enabled", false}});
    row("cbRxVhfAntSw", "QComboBox", {{"count", 2}, {"enabled", false}});
    row("chbSoundOut", "QCheckBox", check("Disable audio output", false));
    row("chbLpf", "QCheckBox", check("Use wide RX filter", true));
    row("chbAuto", "QCheckBox", check("Auto enable", false));
    row("cbVhfLna", "QCheckBox", check("Use VHF LNA", false));
    row("chbPll", "QCheckBox", check("Use external reference", false));
    // Receive processing.
    row("sbDspRxAgcDecayLong", "QDoubleSpinBox", dspin(10, 5000, 0, 1, 500));
    row("sbDspRxAgcHangTime_User", "QSpinBox", spin(10, 5000, 500));
    row("sbDspRxNrLeak", "QDoubleSpinBox", dspin(0, 1, 6, 0.000001, 0.0001));
    row("sbDspRxAnfLeak", "QDoubleSpinBox", dspin(0.000001, 1, 6, 0.000001, 0.00001));
    row("sbDspSsbApfFreq", "QSpinBox", spin(200, 2000, 700, 10));
    row("sbDspDseQuality", "QSpinBox", spin(20, 200, 140, 10));
    // Transmit and VOX.
    row("chbEnablePaInTone", "QCheckBox", check("Enable PA in Tone mode", true));
    row("sbTxTimeDelayRxToTx", "QSpinBox", spin(0, 1000, 0));
    row("sbTxTimeDelayTxToRx", "QSpinBox", spin(0, 1000, 0));
    row("sbDspTxSsbFreqLow", "QSpinBox", spin(10, 10000, 60));
    row("sbDspTxDiguFreqHigh", "QSpinBox", spin(60, 10000, 3000));
    row("sbDspTxNfmFreqDiviation", "QSpinBox", spin(2000, 12500, 6250, 500));
    row("sbDspDiglOffset", "QSpinBox", spin(0, 10000, 2200));
    row("chbSynchDigu", "QCheckBox", check("Sync with RX", true));
    row("sbTone1Freq_6", "QSpinBox", spin(0, 5000, 1200, 100));
    row("chbVoxEnable", "QCheckBox", check("VOX enable", false));
    row("sbVoxThresholdMic1", "QDoubleSpinBox", dspin(-70, -5, 1, 0.1, -30));
    row("sbVoxThresholdMic2", "QDoubleSpinBox", dspin(-70, -5, 1, 0.1, -40));
    row("sbVoxThresholdMicPC", "QDoubleSpinBox", dspin(-70, -5, 1, 0.1, -55));
    row("sbVoxTimeouToRX", "QSpinBox", spin(10, 1000, 50));
    // Thermostat, ADC mode, address.
    row("chbTermostat", "QCheckBox", check("Thermostat", false));
    row("sbTermostatStart", "QSpinBox", spin(25, 75, 40));
    row("sbTermostatStop", "QSpinBox", spin(25, 70, 30));
    row("chbRand", "QCheckBox", check("RAND", false));
    row("sbWrPort", "QSpinBox", spin(0, 65535, 50001));
    row("pbWrIpAddr", "QPushButton", {{"text", "Set IP Address"}});
    row("leDevWrAddr", "QLineEdit", {{"text", "192.168.16.200"}});
    // Calibration.
    row("dsbManuf160", "QDoubleSpinBox", dspin(0, 0.9, 2, 0.01, 0.4));
    row("dsbManuf12", "QDoubleSpinBox", dspin(0, 0.9, 2, 0.01, 0.45));
    row("dsbManuf2", "QDoubleSpinBox", dspin(0, 1.0, 2, 0.01, 0.65));
    row("dsbPowerMeter6", "QDoubleSpinBox", dspin(0.1, 2.0, 2, 0.01, 1.0));
    row("dsbOF3", "QDoubleSpinBox", dspin(2.5, 7.5, 2, 0.05, 2.5));
    row("dsbHfPreampM20", "QDoubleSpinBox", dspin(-60, 60, 1, 0.1, 30));
    row("dsbVhfPreampP10", "QDoubleSpinBox", dspin(-60, 60, 1, 0.1, 10));
    row("dsbVhfPreampLNAM0", "QDoubleSpinBox", dspin(-60, 60, 1, 0.1, -20));
    row("dsbAdminFreqCorrect", "QDoubleSpinBox", dspin(-1, 1, 10, 0.000001, 0));
    row("dsb160", "QDoubleSpinBox", dspin(0.1, 20, 1, 0.1, 20));
    row("dsb2", "QDoubleSpinBox", dspin(0.1, 10, 1, 0.1, 10));
    row("dsbFreqCoeffUser", "QDoubleSpinBox", dspin(-1, 1, 6, 0.000001, 0));
    row("pbLoadAdmin", "QPushButton", {{"text", "Load"}});
    row("pbSaveAdmin", "QPushButton", {{"text", "Save"}});
    row("pbCoeWrite", "QPushButton", {{"text", "Write"}});
    // CW keys and external control.
    row("chbEnableAddKey_2", "QCheckBox", check("Enable Additional Key", false));
    row("cbPortNameAdd", "QComboBox", {{"count", 0}, {"enabled", true}});
    row("cbDashDotMode", "QComboBox", combo(2, "Dash: DTR    Dot: RTS"));
    row("cbPttLine_2", "QComboBox", combo(3, "None"));
    row("cbKeyLine", "QComboBox", combo(3, "None"));
    row("chbExtCtrlEnable", "QCheckBox", check("Enable", false));
    row("gbTone_3", "QGroupBox", {{"title", "Tone"}});
}

void TestOptions::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QVariantMap, expected);

    Options page;
    auto* widget = page.findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant actual = widget->property(it.key().toLatin1().constData());
        QVERIFY2(actual.isValid(), qPrintable(it.key()));
        if (actual.type() == QVariant::Double) {
            QVERIFY2(std::abs(actual.toDouble() - it.value().toDouble()) < 1e-12,
                     qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(actual.toDouble(), 0, 'g', 15)));
        } else {
            QCOMPARE(actual.toString(), it.value().toString());
        }
    }
}

void TestOptions::tabs()
{
    Options page;
    QCOMPARE(page.tabWidget->count(), 7);
    QStringList titles;
    for (int i = 0; i < page.tabWidget->count(); ++i)
        titles << page.tabWidget->tabText(i);
    QCOMPARE(titles, QStringList({"VOX", "DSP", "TX", "CW", "Ext Ctrl", "Kestrova", "Admin"}));
    QCOMPARE(page.tabWidget->currentIndex(), 0);
    QVERIFY(page.tabWidget->widget(2)->isAncestorOf(page.gbTone_3));
    QVERIFY(page.tabWidget->widget(6)->isAncestorOf(page.dsbManuf160));
    QVERIFY(page.tabWidget->widget(6)->isAncestorOf(page.pbLoadAdmin));
    QVERIFY(page.tabWidget->widget(3)->isAncestorOf(page.cbKeyLine_2));
}

// Hidden controls keep existing, with their values.
void TestOptions::hiddenButKept()
{
    Options page;
    page.show();
    for (QWidget* w : std::initializer_list<QWidget*>{page.chbPga, page.chbBps, page.cbRxHfAntSw, page.cbTxVhfAntSw,
                                                      page.chbPredistorter, page.sbPredistorterPow})
        QVERIFY2(w && w->isHidden(), w ? qPrintable(w->objectName()) : "missing");
    QCOMPARE(page.sbPredistorterPow->value(), 19);
    QCOMPARE(page.chbDITH->isHidden(), false);
}

void TestOptions::extCtrlBoxes()
{
    Options page;
    int found = 0;
    for (bool tx : {false, true}) {
        QGroupBox* group = tx ? page.gbExtCtrlRx : page.gbExtCtrlTx;
        QCOMPARE(group->title(), tx ? QStringLiteral("TX Mode:") : QStringLiteral("RX Mode:"));
        QVERIFY(!group->isEnabled());
        for (int row = 0; row < 13; ++row) {
            for (int line = 1; line <= 7; ++line) {
                auto* box = page.findChild<QCheckBox*>(boxName(tx, row, line));
                QVERIFY2(box, qPrintable(boxName(tx, row, line)));
                QCOMPARE(box->parentWidget(), group);
                QVERIFY(!box->isChecked());
                QCOMPARE(page.extCtrlBox(tx, row, line), box);
                ++found;
            }
        }
    }
    QCOMPARE(found, 182);
    QCOMPARE(page.extCtrlBox(false, 13, 1), nullptr);
    QCOMPARE(page.extCtrlBox(true, 0, 8), nullptr);
    QCOMPARE(page.chbExtCtrlRx40_3, page.extCtrlBox(false, 3, 3));
    QCOMPARE(page.chbExtCtrlTxGen_7, page.extCtrlBox(true, 12, 7));

    page.chbExtCtrlEnable->setChecked(true);
    QVERIFY(page.gbExtCtrlRx->isEnabled() && page.gbExtCtrlTx->isEnabled());
    page.chbExtCtrlEnable->setChecked(false);
    QVERIFY(!page.gbExtCtrlRx->isEnabled() && !page.gbExtCtrlTx->isEnabled());
}

void TestOptions::keysRoundTrip_data()
{
    QTest::addColumn<bool>("profile");
    QTest::newRow("settings") << false;
    QTest::newRow("profile") << true;
}

void TestOptions::keysRoundTrip()
{
    QFETCH(bool, profile);

    Options source;
    const QStringList ports{"ttyS0", "ttyUSB0", "ttyUSB1"};
    source.setPortNames(ports);
    source.chbExtCtrlEnable->setChecked(true);
    for (bool tx : {false, true})
        for (int row = 0; row < 13; ++row)
            for (int line = 1; line <= 7; ++line)
                source.extCtrlBox(tx, row, line)->setChecked(pattern(tx, row, line));
    source.cbPortNameAdd->setCurrentIndex(1);
    source.cbDashDotMode->setCurrentIndex(1);
    source.cbPortNameSecond_2->setCurrentIndex(2);
    source.cbPttLine_2->setCurrentIndex(2);
    source.cbKeyLine_2->setCurrentIndex(1);
    source.cbKeyLine->setCurrentIndex(2);
    source.chbEnableSecondKey_2->setChecked(true);

    auto settings = settingsFile(m_dir, QStringLiteral("roundtrip.ini"));
    settings->beginGroup(QStringLiteral("Kalyx2"));
    profile ? source.writeProfile(settings.get()) : source.writeSettings(settings.get());
    settings->endGroup();
    settings->sync();

    // The keys as a reader of the file sees them.
    QSettings file(m_dir.filePath(QStringLiteral("roundtrip.ini")), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Kalyx2"));
    const QStringList keys = file.allKeys();
    QCOMPARE(keys.size(), 1 + 13 * 7 + 12 * 7 + 14);
    QVERIFY(keys.contains(QStringLiteral("ExtCtrlRxEnableGen_7")));
    QVERIFY(keys.contains(QStringLiteral("ExtCtrlTxEnable2_7")));
    QVERIFY(!keys.filter(QStringLiteral("ExtCtrlTxEnableGen")).size());
    QCOMPARE(file.value(QStringLiteral("PortName_Additional")).toString(), QStringLiteral("ttyUSB0"));
    QCOMPARE(file.value(QStringLiteral("PortName_Secondary2")).toString(), QStringLiteral("ttyUSB1"));
    QCOMPARE(file.value(QStringLiteral("DashDotModeAdditional")).toInt(), 1);
    QCOMPARE(file.value(QStringLiteral("PttLineSecondary2")).toInt(), 2);
    QCOMPARE(file.value(QStringLiteral("EnableSecondaryKey2")).toBool(), true);

    Options target;
    target.setPortNames(ports);
    profile ? target.readProfile(&file) : target.readSettings(&file);
    QVERIFY(target.chbExtCtrlEnable->isChecked());
    for (bool tx : {false, true}) {
        for (int row = 0; row < 13; ++row) {
            for (int line = 1; line <= 7; ++line) {
                // The general-coverage transmit row is not stored.
                const bool expected = tx && row == 12 ? false : pattern(tx, row, line);
                QVERIFY2(target.extCtrlBox(tx, row, line)->isChecked() == expected,
                         qPrintable(boxName(tx, row, line)));
            }
        }
    }
    QCOMPARE(target.cbPortNameAdd->currentText(), QStringLiteral("ttyUSB0"));
    QCOMPARE(target.cbDashDotMode->currentIndex(), 1);
    QCOMPARE(target.cbPortNameSecond_2->currentText(), QStringLiteral("ttyUSB1"));
    QCOMPARE(target.cbPttLine_2->currentIndex(), 2);
    QCOMPARE(target.cbKeyLine_2->currentIndex(), 1);
    QCOMPARE(target.cbKeyLine->currentIndex(), 2);
    QVERIFY(target.chbEnableSecondKey_2->isChecked());
    QVERIFY(!target.chbEnableAddKey->isChecked());
}

void TestOptions::absentKeysReadOff()
{
    Options page;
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

    const QStringList ports{"ttyS0", "ttyUSB0"};
    auto settings = settingsFile(m_dir, QStringLiteral("keys.ini"));
    const QString suffix = second ? QStringLiteral("2") : QString();
    settings->setValue(QStringLiteral("EnableAdditionalKey") + suffix, true);
    settings->setValue(QStringLiteral("PortName_Additional") + suffix, QStringLiteral("ttyUSB0"));

    Options page;
    QCheckBox* enable = second ? page.chbEnableAddKey_2 : page.chbEnableAddKey;
    QComboBox* port = second ? page.cbPortNameAdd_2 : page.cbPortNameAdd;
    if (portsFirst)
        page.setPortNames(ports);
    QStringList opened;
    connect(enable, &QCheckBox::toggled, this, [&](bool on) {
        if (on)
            opened << port->currentText();
    });
    page.readSettings(settings.get());
    if (!portsFirst)
        page.setPortNames(ports);

    QCOMPARE(opened.size(), 1);
    if (portsFirst)
        QCOMPARE(opened.first(), QStringLiteral("ttyUSB0"));
    QCOMPARE(port->currentText(), QStringLiteral("ttyUSB0"));
    QVERIFY(!port->isEnabled());
    QVERIFY((second ? page.chbEnableAddKey : page.chbEnableAddKey_2)->isChecked() == false);

    // Reading the same settings again leaves the open key alone.
    page.readSettings(settings.get());
    QCOMPARE(opened.size(), 1);
}

void TestOptions::keyEnableFreezesChoices()
{
    Options page;
    page.chbEnableSecondKey_2->setChecked(true);
    QVERIFY(!page.cbPortNameSecond_2->isEnabled());
    QVERIFY(!page.cbPttLine_2->isEnabled());
    QVERIFY(!page.cbKeyLine_2->isEnabled());
    QVERIFY(page.cbPortNameSecond->isEnabled() && page.cbPttLine->isEnabled() && page.cbKeyLine->isEnabled());
    page.chbEnableAddKey->setChecked(true);
    QVERIFY(!page.cbPortNameAdd->isEnabled() && !page.cbDashDotMode->isEnabled());
    page.chbEnableAddKey->setChecked(false);
    QVERIFY(page.cbPortNameAdd->isEnabled() && page.cbDashDotMode->isEnabled());
}

void TestOptions::panelFollowsPage_data()
{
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
    QSignalSpy mineToggled(mine, &QCheckBox::toggled);
    QSignalSpy theirsToggled(theirs, &QCheckBox::toggled);

    mine->click();
    QCOMPARE(theirs->isChecked(), !initial);
    theirs->click();
    QCOMPARE(mine->isChecked(), initial);
    QCOMPARE(mineToggled.count(), 2);
    QCOMPARE(theirsToggled.count(), 2);
}

void TestOptions::panelRateAndAddress()
{
    Options page;
    DeviceMenuKalyx2* panel = page.devicePanel();
    QVERIFY(panel);
    QCOMPARE(page.deviceMenu()->actions().size(), 1);
    auto* action = qobject_cast<QWidgetAction*>(page.deviceMenu()->actions().first());
    QVERIFY(action);
    QCOMPARE(action->defaultWidget(), panel);

    QCOMPARE(page.address(), QStringLiteral("192.168.16.200:50001"));
    QCOMPARE(panel->address().toString(), page.address());
    page.sbPort->setValue(50002);
    QCOMPARE(panel->address().toString(), QStringLiteral("192.168.16.200:50002"));
    page.leDevAddr->setText(QStringLiteral("127.0.0.1"));
    QCOMPARE(panel->address().toString(), QStringLiteral("127.0.0.1:50002"));

    QSignalSpy pageRate(page.cbSampleRate, qOverload<int>(&QComboBox::currentIndexChanged));
    panel->setSampleRate(7);
    QCOMPARE(page.cbSampleRate->currentIndex(), 3);
    QCOMPARE(pageRate.count(), 1);
    page.cbSampleRate->setCurrentIndex(1);
    QCOMPARE(panel->sampleRate(), 1);
}

void TestOptions::panelButtonsClickPage()
{
    Options page;
    QSignalSpy info(page.pbKalyx2Info, &QPushButton::clicked);
    QSignalSpy search(page.pbSearch, &QPushButton::clicked);
    emit page.devicePanel()->info();
    QCOMPARE(info.count(), 1);
    QCOMPARE(search.count(), 0);
    emit page.devicePanel()->discover();
    QCOMPARE(search.count(), 1);
}

void TestOptions::setCurrentTransceiver()
{
    Options page;
    TransceiverKalyx2 found;
    found.available = true;
    found.name = QStringLiteral("Kalyx2");
    found.serial = QStringLiteral("KX2-000417");
    found.address = QHostAddress(QStringLiteral("127.0.0.1"));
    found.port = 50011;
    page.setCurrent(found);
    QCOMPARE(page.leDevAddr->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(page.sbPort->value(), 50011);
    QCOMPARE(page.devicePanel()->serial().toString(), QStringLiteral("KX2-000417"));
    QCOMPARE(page.devicePanel()->address().toString(), QStringLiteral("127.0.0.1:50011"));
}

// Each threshold spin box and its slider stay equal; the slider shows whole
// dB and never rounds the spin box.
void TestOptions::voxPairs()
{
    Options page;
    page.sbVoxThresholdMic1->setValue(-30.7);
    QCOMPARE(page.hsVoxThresholdMic1->value(), -30);
    QCOMPARE(page.sbVoxThresholdMic1->value(), -30.7);
    page.hsVoxThresholdMic2->setValue(-20);
    QCOMPARE(page.sbVoxThresholdMic2->value(), -20.0);
    page.sbVoxThresholdMicPC->setValue(-6.4);
    QCOMPARE(page.hsVoxThresholdMicPC->value(), -6);
    QCOMPARE(page.sbVoxThresholdMicPC->value(), -6.4);
    QCOMPARE(page.hsVoxThresholdMic1->value(), -30); // others untouched
}

void TestOptions::voxSignals()
{
    Options page;
    QSignalSpy enable(&page, &Options::voxEnableChanged);
    QSignalSpy timeout(&page, &Options::voxTimeoutChanged);
    QSignalSpy threshold(&page, &Options::voxThreasholdPcChanged);
    page.setVoxEnable(true);
    QVERIFY(page.voxEnable());
    page.sbVoxTimeouToRX->setValue(250);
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

void TestOptions::defaultButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QStringList>("untouched");

    QTest::newRow("NR") << "pbDefaultNR"
                        << QVariantMap{{"sbDspRxNrTaps", 98}, {"sbDspRxNrDelay", 20}, {"sbDspRxNrGain", 0.0001},
                                       {"sbDspRxNrLeak", 0.00002}}
                        << QStringList{"sbDspRxAnfTaps"};
    QTest::newRow("AGC medium") << "pbDspRxAgcDefaultMed"
                                << QVariantMap{{"sbDspRxAgcAttackMed", 1.7}, {"sbDspRxAgcDecayMed", 250.0},
                                               {"sbDspRxAgcHangTimeMed", 250}}
                                << QStringList{"sbDspRxAgcAttackLong", "sbDspRxAgcDecayFast", "sbDspRxAgcHangTime_User"};
    QTest::newRow("AGC long") << "pbDspRxAgcDefaultLong"
                              << QVariantMap{{"sbDspRxAgcAttackLong", 2.5}, {"sbDspRxAgcDecayLong", 800.0},
                                             {"sbDspRxAgcHangTimeLong", 800}}
                              << QStringList{"sbDspRxAgcAttackSlow"};
    QTest::newRow("SSB APF") << "pbDefaultAPF_2"
                             << QVariantMap{{"sbDspSsbApfSupression", 20}, {"sbDspSsbApfQuality", 0.8},
                                            {"sbDspSsbApfFreq", 550}}
                             << QStringList{"sbDspApfSupression"};
    QTest::newRow("filter taps") << "pbDspRxFilterTaps39khz"
                                 << QVariantMap{{"sbDsp39kHzFilterTapsSSB", 1537}, {"sbDsp39kHzFilterTapsCW", 1537}}
                                 << QStringList{"sbDspTxFilterTapsSSB"};
}

void TestOptions::defaultButtons()
{
    QFETCH(QString, button);
    QFETCH(QVariantMap, values);
    QFETCH(QStringList, untouched);

    Options page;
    auto field = [&page](const QString& name) { return page.findChild<QWidget*>(name); };
    // Every field off its default first.
    for (const QString& name : values.keys() + untouched) {
        QVERIFY2(field(name), qPrintable(name));
        field(name)->setProperty("value", field(name)->property("maximum"));
    }
    page.findChild<QPushButton*>(button)->click();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const double actual = field(it.key())->property("value").toDouble();
        QVERIFY2(std::abs(actual - it.value().toDouble()) < 1e-9,
                 qPrintable(QStringLiteral("%1 = %2").arg(it.key()).arg(actual)));
    }
    for (const QString& name : untouched)
        QCOMPARE(field(name)->property("value"), field(name)->property("maximum"));
}

void TestOptions::wheelIgnoredOnRate()
{
    Options page;
    page.show();
    page.cbSampleRate->setCurrentIndex(2);
    for (int delta : {-120, 120}) {
        QWheelEvent wheel(QPointF(5, 5), page.cbSampleRate->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page.cbSampleRate, &wheel);
    }
    QCOMPARE(page.cbSampleRate->currentIndex(), 2);
    QCOMPARE(page.devicePanel()->sampleRate(), 2);
}
