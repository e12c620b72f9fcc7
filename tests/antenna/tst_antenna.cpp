// The antenna switcher (build, RX ONLY marks, RX ANT mode, shared and
// per-transceiver transmit antennas, settings and profiles, rebuilds), the
// transceiver window's relay and the per-band antenna memory, all on the
// antenna names the device plug-in reports.
#include "AntSaver.h"
#include "AntSwControlInd.h"
#include "AntSwitcher.h"
#include "FunctionsKalyx2.h"
#include "RxAntControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>

#include <memory>

namespace {

FunctionsKalyx2& device()
{
    // Made on first use and shared by the tests, which only ask it for its name lists.
    static FunctionsKalyx2 functions;
    return functions;
}

// A switcher built as the main window builds it for the device.
std::unique_ptr<AntSwitcher> built(uint transceivers, const QStringList& rxHf, const QStringList& txHf,
                                   const QStringList& rxVhf, const QStringList& txVhf)
{
    // The transceiver count and the four name lists go in first, because build() makes the boxes,
    // buttons and menu rows from them. A later change of names shows only after another build(),
    // as rebuildEmitsNoMinusOne() does it.
    auto s = std::make_unique<AntSwitcher>();
    s->setTrxCount(transceivers);
    s->setRxHf(rxHf);
    s->setTxHf(txHf);
    s->setRxVhf(rxVhf);
    s->setTxVhf(txVhf);
    s->build();
    return s;
}

std::unique_ptr<AntSwitcher> forDevice(uint transceivers = 2)
{
    return built(transceivers, device().antRxHf(), device().antTxHf(), device().antRxVHf(), device().antTxVHf());
}

QStringList items(QComboBox* box)
{
    QStringList list;
    for (int k = 0; k < box->count(); ++k)
        list << box->itemText(k);
    return list;
}

bool itemEnabled(QComboBox* box, int index)
{
    // Qt::UserRole - 1 is the role under which the combo box's standard item model keeps an item's
    // flags; 0 means no flags, so the item is disabled. An item whose flags were never set also
    // reads as 0 here, so the helper suits only boxes whose flags are set explicitly.
    return box->itemData(index, Qt::UserRole - 1).toInt() != 0;
}

QString scratchIni(QTemporaryDir& dir, const QString& name)
{
    // Only forms the path; the file appears when a QSettings object writes to it and goes away
    // with the directory. The directory must therefore outlive the settings that use it.
    return dir.filePath(name + QStringLiteral(".ini"));
}

} // namespace

// Apart from singletonIsRenewed(), the tests build their own switchers and share no switcher
// state. A relay or saver is given a pointer to its switcher and is declared after it, so it is
// destroyed first; keep that order in new tests.
class TestAntenna : public QObject
{
    Q_OBJECT

private slots:
    void deviceNames();
    void buildContents_data();
    void buildContents();
    void sharedTransmitAntenna();
    void rxOnlyMarks();
    void rxAntMode();
    void storedIndexes_data();
    void storedIndexes();
    void writtenWhileHidden();
    void writeWithRxAntOn();
    void profileWithoutSavePerBand();
    void rebuildEmitsNoMinusOne();
    void singletonIsRenewed();
    void postInitAnnounces();

    void relayEnable_data();
    void relayEnable();
    void relayIndexes_data();
    void relayIndexes();
    void relayFollowsSwitcher();

    void saverIndexRules_data();
    void saverIndexRules();
    void saverCurrentBand();
    void saverTxSignal();
    void saverRxAntMode();
    void saverSettings_data();
    void saverSettings();
};

// The other tests use bare indexes, and this one fixes what they mean. In the HF lists 0 is A2, 1
// is A3 and 2 is ADC for receive or DAC for transmit; in the VHF lists 0 is A1 and 1 is ADC or
// DAC. If the order changes here, the numbers below have to follow.
void TestAntenna::deviceNames()
{
    QCOMPARE(device().antRxHf(), (QStringList{"A2", "A3", "ADC"}));
    QCOMPARE(device().antTxHf(), (QStringList{"A2", "A3", "DAC"}));
    QCOMPARE(device().antRxVHf(), (QStringList{"A1", "ADC"}));
    QCOMPARE(device().antTxVHf(), (QStringList{"A1", "DAC"}));
}

void TestAntenna::buildContents_data()
{
    // Only the RX HF list varies between rows. The device row gives three receive names but two
    // candidates, since ADC appears neither in the Antenna box nor among the RX ONLY buttons. The
    // spaces around the button texts are part of the comparison.
    QTest::addColumn<QStringList>("rxHf");
    QTest::addColumn<QStringList>("antenna");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("rxAntEnabled");
    QTest::newRow("device") << device().antRxHf() << QStringList{"A2", "A3"}
                            << QStringList{" A2 RX ONLY ", " A3 RX ONLY "} << false;
    QTest::newRow("one name") << QStringList{"A2"} << QStringList{"A2"} << QStringList{" A2 RX ONLY "} << false;
    QTest::newRow("no names") << QStringList{} << QStringList{} << QStringList{} << true;
}

void TestAntenna::buildContents()
{
    QFETCH(QStringList, rxHf);
    QFETCH(QStringList, antenna);
    QFETCH(QStringList, buttons);
    QFETCH(bool, rxAntEnabled);
    auto s = built(2, rxHf, device().antTxHf(), device().antRxVHf(), device().antTxVHf());
    QCOMPARE(items(s->rxHfBox()), rxHf);
    QCOMPARE(items(s->antennaBox()), antenna);
    QCOMPARE(items(s->txHfBox(0)), device().antTxHf());
    QCOMPARE(items(s->txHfBox(1)), device().antTxHf());
    // With two transceivers, index 2 has no box and gives null. getRxAntButton() behaves the same
    // way past its last button, which is what ends the loops below.
    QVERIFY(!s->txHfBox(2));
    QCOMPARE(items(s->rxVhfBox()), device().antRxVHf());
    QCOMPARE(items(s->txVhfBox()), device().antTxVHf());
    QStringList texts;
    for (uint k = 0; s->getRxAntButton(k); ++k)
        texts << s->getRxAntButton(k)->text();
    QCOMPARE(texts, buttons);
    if (!buttons.isEmpty()) {
        // The first button is disabled by the build; the others are enabled.
        QVERIFY(!s->getRxAntButton(0)->isEnabled());
        for (uint k = 1; s->getRxAntButton(k); ++k)
            QVERIFY(s->getRxAntButton(k)->isEnabled());
    }
    QCOMPARE(s->rxAntButton()->isEnabled(), rxAntEnabled);
    // Menu rows for each transceiver, between RX HF and the RX ONLY grid.
    QStringList labels;
    // Walks the menu in display order and takes the first label inside each widget row; actions
    // without a widget or a label are skipped. HF transmit has a row per transceiver, while VHF
    // has one transmit row however many transceivers there are.
    for (QAction* action : s->menu()->actions()) {
        if (auto* wa = qobject_cast<QWidgetAction*>(action)) {
            if (auto* label = wa->defaultWidget()->findChild<QLabel*>())
                labels << label->text();
        }
    }
    QCOMPARE(labels, (QStringList{"RX HF:", "TRX1 HF:", "TRX2 HF:", "RX VHF:", "TX VHF:"}));

    if (buttons.isEmpty()) {
        // Without candidates RX ANT and the Antenna box change nothing.
        QSignalSpy rx(s.get(), &AntennaSwitcherAbstract::rxHfChanged);
        QSignalSpy only(s.get(), &AntSwitcher::rxOnlyChanged);
        // The button is enabled in this row, so it can be checked; the point is that no signal
        // follows, no antenna is marked (-1) and transmitting on antenna 0 stays allowed.
        s->rxAntButton()->setChecked(true);
        QCOMPARE(rx.count(), 0);
        QCOMPARE(only.count(), 0);
        QCOMPARE(s->rxOnly(), -1);
        QVERIFY(s->isTxHfOutEnable(0));
    }
}

void TestAntenna::sharedTransmitAntenna()
{
    auto s = forDevice(2);
    QVERIFY(!s->savePerBand());
    // txHfChanged is overloaded, so qOverload picks the form with transceiver and index. The form
    // with a single int is watched as well, to show that it stays silent.
    QSignalSpy tx(s.get(), qOverload<uint, uint>(&AntSwitcher::txHfChanged));
    QSignalSpy never(s.get(), qOverload<int>(&AntSwitcher::txHfChanged));
    // Without SavePerBand the antenna is shared: setting transceiver 0 to 1 also moves transceiver
    // 1. Transceiver 5 does not exist and reads as 0.
    s->setTxHfIndex(0u, 1u);
    QCOMPARE(s->txHfIndex(0), 1);
    QCOMPARE(s->txHfIndex(1), 1);
    QCOMPARE(s->txHfIndex(5), 0);
    // A set, because neither the order of the signals nor a repeat matters here: both transceivers
    // must be announced, and every announcement must carry index 1.
    QSet<uint> trx;
    for (const QList<QVariant>& args : tx) {
        trx.insert(args.at(0).toUInt());
        QCOMPARE(args.at(1).toUInt(), 1u);
    }
    QCOMPARE(trx, (QSet<uint>{0u, 1u}));
    QCOMPARE(never.count(), 0);

    // Per band: each transceiver keeps its own; switching back joins them
    // on the first one's antenna.
    s->savePerBandBox()->setChecked(true);
    // Drops the signals of the shared phase, so the count of 1 below shows that only one
    // transceiver was announced.
    tx.clear();
    s->setTxHfIndex(1u, 2u);
    QCOMPARE(s->txHfIndex(0), 1);
    QCOMPARE(s->txHfIndex(1), 2);
    QCOMPARE(tx.count(), 1);
    s->savePerBandBox()->setChecked(false);
    QCOMPARE(s->txHfIndex(1), 1);
    // setTxHfIndex(int) does nothing.
    s->setTxHfIndex(2);
    QCOMPARE(s->txHfIndex(0), 1);
}

void TestAntenna::rxOnlyMarks()
{
    auto s = forDevice(2);
    QSignalSpy enable(s.get(), &AntSwitcher::txHfEnableChanged);
    QSignalSpy marks(s.get(), &AntSwitcher::rxAntChanged);
    // A2 transmits on both transceivers: its RX ONLY button is disabled.
    QVERIFY(!s->getRxAntButton(0)->isEnabled());
    // Button 1 stands for A3, and A3 is also index 1 in the transmit list, so the mark blocks item
    // 1 in each transmit box. A2 (0) and DAC (2) stay selectable.
    s->setRxOnlyAnt(1, true);
    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.at(0).at(0).toInt(), 1);
    QVERIFY(!s->isTxHfOutEnable(1));
    QVERIFY(s->isTxHfOutEnable(0));
    QCOMPARE(s->rxOnly(), 1);
    for (uint trx = 0; trx < 2; ++trx) {
        QVERIFY(itemEnabled(s->txHfBox(trx), 0));
        QVERIFY(!itemEnabled(s->txHfBox(trx), 1));
        QVERIFY(itemEnabled(s->txHfBox(trx), 2));
        QCOMPARE(s->txHfBox(trx)->itemData(1, Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    }
    // Only the last signal is checked, so extra ones do no harm. Marking ends with (1, false);
    // removing the mark ends with -1 as the index, the same value rxOnly() gives when nothing is
    // marked.
    QCOMPARE(enable.last().at(0).toInt(), 1);
    QCOMPARE(enable.last().at(1).toBool(), false);
    s->setRxOnlyAnt(1, false);
    QVERIFY(itemEnabled(s->txHfBox(0), 1));
    QCOMPARE(enable.last().at(0).toInt(), -1);

    // Moving the transmit antenna to A3 frees A2 and locks A3.
    QSignalSpy rxAntEnable(s.get(), &AntSwitcher::rxAntEnable);
    // Setting transceiver 0 is enough, because the antenna is still shared and transceiver 1 moves
    // along. Were it per band, transceiver 1 would stay on A2 and its RX ONLY button could not be
    // freed.
    s->setTxHfIndex(0u, 1u);
    QVERIFY(s->getRxAntButton(0)->isEnabled());
    QVERIFY(!s->getRxAntButton(1)->isEnabled());
    // Two buttons change state, A2 and A3, so at least two signals are expected; more are
    // tolerated.
    QVERIFY(rxAntEnable.count() >= 2);
    s->setRxOnlyAnt(7, true); // no such button
    QCOMPARE(s->rxOnly(), -1);
    QVERIFY(!s->getRxAntButton(7));
}

void TestAntenna::rxAntMode()
{
    auto s = forDevice(1);
    // Index 2 (ADC) is the normal antenna in this test, and the control must have it before RX ANT
    // starts, since it is what comes back at the end. The spies are made afterwards, so their
    // counts start at the Antenna box.
    s->setRxHfIndex(2);
    QCOMPARE(s->rxAntControl()->ant(), 2);
    QSignalSpy rx(s.get(), &AntennaSwitcherAbstract::rxHfChanged);
    QSignalSpy restore(s.get(), &AntSwitcher::restoreHfAnt);
    QSignalSpy only(s.get(), &AntSwitcher::rxOnlyChanged);
    // A3 is free for receive only; choosing it enables RX ANT.
    s->antennaBox()->setCurrentIndex(1);
    QVERIFY(s->rxAntButton()->isEnabled());
    QCOMPARE(rx.count(), 0);
    // switchRxAnt() toggles: this call turns the mode on and the next one turns it off. Turning it
    // on sends the Antenna box's index 1 as an ordinary rxHfChanged and checks the matching RX
    // ONLY button.
    s->switchRxAnt();
    QVERIFY(s->isRxOnlyEnable());
    QCOMPARE(only.count(), 1);
    QCOMPARE(only.at(0).at(0).toBool(), true);
    QCOMPARE(rx.count(), 1);
    QCOMPARE(rx.at(0).at(0).toInt(), 1);
    QVERIFY(s->getRxAntButton(1)->isChecked());
    // While on, another RX HF antenna is neither sent nor remembered.
    s->setRxHfIndex(0);
    QCOMPARE(rx.count(), 1);
    s->switchRxAnt();
    QVERIFY(!s->isRxOnlyEnable());
    QCOMPARE(restore.count(), 1);
    // The restored antenna is 2, from before the mode, and not the 0 picked while it was on.
    QCOMPARE(restore.at(0).at(0).toInt(), 2);
    QCOMPARE(only.last().at(0).toBool(), false);
    QVERIFY(!s->getRxAntButton(1)->isChecked());
    // Back in normal mode the box's antenna is sent again.
    s->setRxHfIndex(1);
    QCOMPARE(rx.last().at(0).toInt(), 1);
}

void TestAntenna::storedIndexes_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("index");
    // Valid indexes for three names are 0 to 2. A number outside that range or a text that is no
    // number falls back to 0, while the text "1" still converts and is accepted.
    QTest::newRow("7 with three names") << QVariant(7) << 0;
    QTest::newRow("-1") << QVariant(-1) << 0;
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << 0;
    QTest::newRow("2") << QVariant(2) << 2;
    QTest::newRow("1 as text") << QVariant(QStringLiteral("1")) << 1;
}

void TestAntenna::storedIndexes()
{
    QFETCH(QVariant, stored);
    QFETCH(int, index);
    QTemporaryDir dir;
    QSettings settings(scratchIni(dir, QStringLiteral("s")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("AntSwitcher/RX_HF"), stored);
    settings.setValue(QStringLiteral("AntSwitcher/TX_HF1"), stored);
    // Needed for the TX_HF1 check: with a shared antenna, transceiver 1 would take the first one's
    // index instead of its own stored value.
    settings.setValue(QStringLiteral("AntSwitcher/SavePerBand"), true);
    auto s = forDevice(2);
    // Moves RX HF away from 0 first, so the rows expecting 0 prove that reading sets the fallback
    // and does not merely leave the start value.
    s->setRxHfIndex(1);
    s->readSettings(&settings);
    QCOMPARE(s->rxHfIndex(), index);
    QCOMPARE(s->txHfIndex(1), index);
    QVERIFY(s->savePerBand());
}

void TestAntenna::writtenWhileHidden()
{
    QTemporaryDir dir;
    {
        // Nothing to write before a device gave names.
        AntSwitcher empty;
        QSettings settings(scratchIni(dir, QStringLiteral("empty")), QSettings::IniFormat);
        empty.writeSettings(&settings);
        empty.writeProfile(&settings);
        settings.sync();
        QVERIFY(settings.allKeys().isEmpty());
    }
    auto s = forDevice(2);
    // In a window that is hidden, as the main window is for a device switch;
    // the window goes first and takes the panel with it.
    auto window = std::make_unique<QWidget>();
    // The window becomes the owner of the panel. After window.reset() below, widget() has to
    // return null, so the switcher must notice that its panel was deleted and must not delete it
    // again.
    s->widget()->setParent(window.get());
    window->show();
    QVERIFY(s->isEnable());
    window->hide();
    // isEnable() follows the panel's visibility. Writing and reading settings must not depend on
    // it, and everything from here on runs with the panel hidden.
    QVERIFY(!s->isEnable());
    // Has to come before setTxHfIndex(1u, 2u): while the antenna is shared, that call would move
    // transceiver 0 as well and TX_HF0 would be stored as 2 instead of 0.
    s->savePerBandBox()->setChecked(true);
    s->setRxHfIndex(1);
    s->setTxHfIndex(1u, 2u);
    s->setRxVhfIndex(1);
    QSettings settings(scratchIni(dir, QStringLiteral("hidden")), QSettings::IniFormat);
    s->writeSettings(&settings);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/RX_HF")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/TX_HF0")).toInt(), 0);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/TX_HF1")).toInt(), 2);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/RX_VHF")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/TX_VHF")).toInt(), 0);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/RX_ANT")).toInt(), 0);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/SavePerBand")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/RxOnly")).toBool(), false);
    // One RX_ONLY key per button: the device gives two candidates, A2 and A3, so keys 0 and 1
    // exist and key 2 does not.
    QVERIFY(settings.contains(QStringLiteral("AntSwitcher/RX_ONLY0")));
    QVERIFY(settings.contains(QStringLiteral("AntSwitcher/RX_ONLY1")));
    QVERIFY(!settings.contains(QStringLiteral("AntSwitcher/RX_ONLY2")));

    QSettings profile(scratchIni(dir, QStringLiteral("profile")), QSettings::IniFormat);
    s->writeProfile(&profile);
    QCOMPARE(profile.value(QStringLiteral("AntSwitcher/TX_HF1")).toInt(), 2);
    // A profile carries antennas but not the SavePerBand choice, so loading one leaves the current
    // mode as it is.
    QVERIFY(!profile.contains(QStringLiteral("AntSwitcher/SavePerBand")));
    window.reset();
    QVERIFY(!s->widget());

    // Read back into a fresh switcher, also hidden.
    auto t = forDevice(2);
    t->readSettings(&settings);
    QCOMPARE(t->rxHfIndex(), 1);
    QCOMPARE(t->txHfIndex(1), 2);
    QCOMPARE(t->rxVhfIndex(), 1);
    // Moves RX HF off the value just read, so the 1 checked afterwards can only come from the
    // profile.
    t->setRxHfIndex(0);
    t->readProfile(&profile);
    QCOMPARE(t->rxHfIndex(), 1);
}

void TestAntenna::writeWithRxAntOn()
{
    auto s = forDevice(1);
    s->setRxHfIndex(2);
    s->antennaBox()->setCurrentIndex(1);
    s->rxAntButton()->setChecked(true);
    // Made after the mode is on, so the spies record only what writeSettings() causes.
    QSignalSpy restore(s.get(), &AntSwitcher::restoreHfAnt);
    QSignalSpy rx(s.get(), &AntennaSwitcherAbstract::rxHfChanged);
    QTemporaryDir dir;
    QSettings settings(scratchIni(dir, QStringLiteral("rxant")), QSettings::IniFormat);
    s->writeSettings(&settings);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/RxOnly")).toBool(), true);
    // RX_HF must be the normal antenna 2, although 1 is the one in use; otherwise the receive-only
    // antenna would replace the normal one at the next start. RX_ONLY1 is false for the same
    // reason: the mode checks that button itself, and the mark is not a choice of the user.
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/RX_HF")).toInt(), 2);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/RX_ANT")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("AntSwitcher/RX_ONLY1")).toBool(), false);
    // Switched off for the save and on again after it.
    QVERIFY(s->isRxOnlyEnable());
    // The single restoreHfAnt comes from switching off before the save; the last rxHfChanged, with
    // A3 (1), comes from switching on again.
    QCOMPARE(restore.count(), 1);
    QCOMPARE(rx.last().at(0).toInt(), 1);

    // The stored mode comes back 800 ms after reading.
    auto t = forDevice(1);
    t->readSettings(&settings);
    QCOMPARE(t->antennaBox()->currentIndex(), 1);
    // The mode is not yet on, because its delayed start needs the event loop. The wait below runs
    // that loop and ends as soon as the mode is on; 30000 ms is an upper limit for slow machines,
    // not a delay.
    QVERIFY(!t->isRxOnlyEnable());
    QTRY_VERIFY_WITH_TIMEOUT(t->isRxOnlyEnable(), 30000);
}

void TestAntenna::profileWithoutSavePerBand()
{
    QTemporaryDir dir;
    QSettings profile(scratchIni(dir, QStringLiteral("p")), QSettings::IniFormat);
    profile.setValue(QStringLiteral("AntSwitcher/TX_HF0"), 1);
    profile.setValue(QStringLiteral("AntSwitcher/TX_HF1"), 2);
    auto s = forDevice(2);
    QVERIFY(!s->savePerBand());
    // The antenna is shared, so both transceivers end on the first one's 1 and the stored TX_HF1
    // of 2 has no effect. Reading the same profile again after SavePerBand is checked gives
    // transceiver 1 its own 2.
    s->readProfile(&profile);
    QCOMPARE(s->txHfIndex(0), 1);
    QCOMPARE(s->txHfIndex(1), 1);
    s->savePerBandBox()->setChecked(true);
    s->readProfile(&profile);
    QCOMPARE(s->txHfIndex(0), 1);
    QCOMPARE(s->txHfIndex(1), 2);
}

void TestAntenna::rebuildEmitsNoMinusOne()
{
    auto s = forDevice(2);
    // A combo box that is cleared reports index -1. The boxes are moved off their first entries so
    // that refilling them really changes their indexes; an unblocked signal would then reach the
    // spies.
    s->setRxHfIndex(2);
    s->setRxVhfIndex(1);
    s->setTxVhfIndex(1);
    s->antennaBox()->setCurrentIndex(1);
    QSignalSpy rx(s.get(), &AntennaSwitcherAbstract::rxHfChanged);
    QSignalSpy rxVhf(s.get(), &AntennaSwitcherAbstract::rxVhfChanged);
    QSignalSpy txVhf(s.get(), &AntennaSwitcherAbstract::txVhfChanged);
    QSignalSpy tx(s.get(), qOverload<uint, uint>(&AntSwitcher::txHfChanged));
    // Bound again, with one transceiver and fewer names.
    s->setTrxCount(1);
    // The selected RX HF index 2 no longer exists in the new two-name list, so the rebuild has to
    // settle on another one without announcing a negative index.
    s->setRxHf({QStringLiteral("A2"), QStringLiteral("ADC")});
    s->build();
    for (QSignalSpy* spy : {&rx, &rxVhf, &txVhf})
        for (const QList<QVariant>& args : *spy)
            QVERIFY(args.at(0).toInt() >= 0);
    QCOMPARE(tx.count(), 0);
    QCOMPARE(items(s->antennaBox()), QStringList{"A2"});
    QVERIFY(s->getRxAntButton(0) && !s->getRxAntButton(1));
    QVERIFY(s->txHfBox(0) && !s->txHfBox(1));
    // The removed rows are gone from the menu once deletions ran.
    QTRY_COMPARE_WITH_TIMEOUT(s->menu()->actions().size(), 10, 30000);
    // Repeated builds must replace the contents; if they appended, the box would list A2 and ADC
    // several times.
    s->build();
    s->build();
    QCOMPARE(items(s->rxHfBox()), (QStringList{"A2", "ADC"}));
}

void TestAntenna::singletonIsRenewed()
{
    AntSwitcher* first = AntSwitcher::instance();
    first->setTrxCount(1);
    first->setRxHf(device().antRxHf());
    first->build();
    // The caller may delete the instance, so instance() must not hand out the old pointer
    // afterwards. The first one was built with three names, which makes any state carried over
    // visible as a non-empty box.
    delete first;
    AntSwitcher* second = AntSwitcher::instance();
    // A new, empty switcher: not the deleted one's state.
    QCOMPARE(second->rxHfBox()->count(), 0);
    QCOMPARE(second->txHfIndex(0), 0);
    delete second;
}

void TestAntenna::postInitAnnounces()
{
    auto s = forDevice(1);
    s->setRxHfIndex(1);
    s->setTxVhfIndex(1);
    QSignalSpy rx(s.get(), &AntennaSwitcherAbstract::rxHfChanged);
    QSignalSpy rxVhf(s.get(), &AntennaSwitcherAbstract::rxVhfChanged);
    QSignalSpy txVhf(s.get(), &AntennaSwitcherAbstract::txVhfChanged);
    // postInit() announces current values even when nothing changed: RX VHF was never touched and
    // is still sent, with index 0.
    s->postInit();
    QCOMPARE(rx.count(), 1);
    QCOMPARE(rx.at(0).at(0).toInt(), 1);
    QCOMPARE(rxVhf.count(), 1);
    QCOMPARE(rxVhf.at(0).at(0).toInt(), 0);
    QCOMPARE(txVhf.at(0).at(0).toInt(), 1);
}

void TestAntenna::relayEnable_data()
{
    QTest::addColumn<bool>("names");
    QTest::addColumn<bool>("adc");
    QTest::addColumn<bool>("dac");
    QTest::addColumn<bool>("enabled");
    // Any one of the three sources is enough to enable the relay: an ADC input, a DAC output or
    // antenna names. Only with none of them is it disabled.
    QTest::newRow("nothing") << false << false << false << false;
    QTest::newRow("DAC output only") << false << false << true << true;
    QTest::newRow("ADC input only") << false << true << false << true;
    QTest::newRow("device names") << true << false << false << true;
}

void TestAntenna::relayEnable()
{
    QFETCH(bool, names);
    QFETCH(bool, adc);
    QFETCH(bool, dac);
    QFETCH(bool, enabled);
    // The switcher is left without names, so the relay's state can come only from what is set on
    // the relay itself.
    AntSwitcher switcher;
    AntSwControlInd relay(nullptr, &switcher);
    if (names) {
        relay.setRxHf(device().antRxHf());
        relay.setTxHf(device().antTxHf());
        relay.setRxVhf(device().antRxVHf());
        relay.setTxVhf(device().antTxVHf());
    }
    relay.setEnableAdcIn(adc);
    relay.setEnableDacIn(dac);
    QCOMPARE(relay.isEnable(), enabled);
}

void TestAntenna::relayIndexes_data()
{
    QTest::addColumn<bool>("names");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("stored");
    // The relay limits an index to the nearest valid one: with three names -3 becomes 0 and 9
    // becomes 2. This differs from the switcher's readSettings(), which turns an index that is too
    // large into 0. With an empty list the result is 0.
    QTest::newRow("-3 with three names") << true << -3 << 0;
    QTest::newRow("9 with three names") << true << 9 << 2;
    QTest::newRow("1 with three names") << true << 1 << 1;
    QTest::newRow("2 with an empty list") << false << 2 << 0;
}

void TestAntenna::relayIndexes()
{
    QFETCH(bool, names);
    QFETCH(int, index);
    QFETCH(int, stored);
    AntSwitcher switcher;
    AntSwControlInd relay(nullptr, &switcher);
    if (names) {
        relay.setRxHf(device().antRxHf());
        relay.setTxHf(device().antTxHf());
    }
    relay.setRxHfIndex(index);
    relay.setTxHfIndex(index);
    QCOMPARE(relay.rxHfIndex(), stored);
    QCOMPARE(relay.txHfIndex(), stored);
    // The VHF lists stay empty: their indexes stay 0.
    relay.setRxVhfIndex(index);
    QCOMPARE(relay.rxVhfIndex(), 0);

    // Neither switch takes effect while its input or output is not enabled. After enabling the ADC
    // input the test sets it again and does not rely on the earlier request being remembered.
    relay.setAdcIn(true);
    relay.setDacOut(true);
    QVERIFY(!relay.adcIn() && !relay.dacOut());
    relay.setEnableAdcIn(true);
    relay.setAdcIn(true);
    QVERIFY(relay.adcIn());
    QCOMPARE(relay.vfo(0), 1800000.0);
    // There are two frequencies, 0 and 1, each starting at 1800000. Setting number 2 is ignored
    // and must not spill into a neighbour, and setting number 1 leaves number 0 alone.
    relay.setVfo(2, 7000000.0);
    QCOMPARE(relay.vfo(0), 1800000.0);
    QCOMPARE(relay.vfo(1), 1800000.0);
    relay.setVfo(1, 7100000.0);
    QCOMPARE(relay.vfo(1), 7100000.0);
    QCOMPARE(relay.vfo(0), 1800000.0);
}

void TestAntenna::relayFollowsSwitcher()
{
    auto s = forDevice(1);
    AntSwControlInd relay(nullptr, s.get());
    // The relay needs its own lists before the switcher changes: it limits indexes to them, and
    // with an empty list it would stay at 0 whatever the switcher selects.
    relay.setRxHf(device().antRxHf());
    relay.setRxVhf(device().antRxVHf());
    relay.setTxVhf(device().antTxVHf());
    s->setRxHfIndex(2);
    s->setRxVhfIndex(1);
    s->setTxVhfIndex(1);
    QCOMPARE(relay.rxHfIndex(), 2);
    QCOMPARE(relay.rxVhfIndex(), 1);
    QCOMPARE(relay.txVhfIndex(), 1);
}

void TestAntenna::saverIndexRules_data()
{
    QTest::addColumn<uint>("band");
    QTest::addColumn<uint>("index");
    QTest::addColumn<bool>("stored");
    // With 12 bands the valid ones are 0 to 11, so 12 is the first one refused. Receive indexes
    // end at 6; that limit does not depend on the switcher, which has only three names here.
    QTest::newRow("band 16") << 16u << 2u << false;
    QTest::newRow("index 7") << 3u << 7u << false;
    QTest::newRow("band beyond the count") << 12u << 2u << false;
    QTest::newRow("band 3 index 6") << 3u << 6u << true;
    QTest::newRow("band 0 index 1") << 0u << 1u << true;
}

void TestAntenna::saverIndexRules()
{
    QFETCH(uint, band);
    QFETCH(uint, index);
    QFETCH(bool, stored);
    auto s = forDevice(1);
    AntSaver saver(nullptr, s.get());
    saver.setBandCount(12);
    saver.setRxIndex(band, index);
    QCOMPARE(saver.hasRxEntry(band), stored);
    // A refused store leaves no entry, and a missing entry reads as 0. That is the same as a
    // stored 0, so hasRxEntry() is needed to tell the two apart.
    QCOMPARE(saver.getRxIndex(band), stored ? index : 0u);
    // Any transmit index is taken for a valid band.
    saver.setTxIndex(4, 19);
    QCOMPARE(saver.getTxIndex(4), 19u);
    saver.setTxIndex(12, 2);
    QVERIFY(!saver.hasTxEntry(12));
}

void TestAntenna::saverCurrentBand()
{
    auto s = forDevice(1);
    AntSaver saver(nullptr, s.get());
    saver.setBandCount(12);
    s->setRxHfIndex(1);
    QSignalSpy rx(s.get(), &AntennaSwitcherAbstract::rxHfChanged);
    // The first visit records the switcher's antenna and changes nothing.
    saver.setCurrentBand(5, false);
    QCOMPARE(saver.currentBand(), 5u);
    QCOMPARE(saver.getRxIndex(5), 1u);
    QCOMPARE(rx.count(), 0);
    // The user picks A2 on band 5, goes to band 6 (ADC), and back.
    s->setRxHfIndex(0);
    // With band 5 current, a change in the switcher goes straight into that band's entry, here
    // from 1 to 0.
    QCOMPARE(saver.getRxIndex(5), 0u);
    saver.setCurrentBand(6, false);
    // Band 6 now holds 2, so finding 0 after the return to band 5 shows that the bands keep
    // separate entries.
    s->setRxHfIndex(2);
    saver.setCurrentBand(5, false);
    QCOMPARE(s->rxHfIndex(), 0);
    // The same band again without force does nothing; with force the stored
    // antenna is selected again.
    s->setRxHfIndex(1);
    // Changes the stored entry of the current band but not the switcher, so the two differ: 2
    // stored, 1 selected. That difference is what makes the effect of force visible in the next
    // two calls.
    saver.setRxIndex(5, 2);
    saver.setCurrentBand(5, false);
    QCOMPARE(s->rxHfIndex(), 1);
    saver.setCurrentBand(5, true);
    QCOMPARE(s->rxHfIndex(), 2);
    // VHF bands use the VHF receive list.
    saver.setVhfMode(true);
    // Stored before the band is entered, because a first visit without an entry would record the
    // switcher's antenna instead of selecting this one.
    saver.setRxIndex(9, 1);
    saver.setCurrentBand(9, false);
    QCOMPARE(s->rxVhfIndex(), 1);
    // A band count change resets the current band only.
    saver.setBandCount(14);
    QCOMPARE(saver.currentBand(), 0u);
    QCOMPARE(saver.getRxIndex(9), 1u);
}

void TestAntenna::saverTxSignal()
{
    auto s = forDevice(1);
    AntSaver saver(nullptr, s.get());
    saver.setBandCount(12);
    QSignalSpy changed(&saver, &AntSaver::txStateChanged);
    // A missing entry counts as 0, so storing 0 first creates the entry without a signal. After
    // that a signal follows only a real change: 2 gives one, the same 2 again gives none, and 1 on
    // band 7 gives the second.
    saver.setTxIndex(3, 0);
    QVERIFY(saver.hasTxEntry(3));
    QCOMPARE(changed.count(), 0);
    saver.setTxIndex(3, 2);
    QCOMPARE(changed.count(), 1);
    saver.setTxIndex(3, 2);
    QCOMPARE(changed.count(), 1);
    saver.setTxIndex(7, 1);
    QCOMPARE(changed.count(), 2);
}

void TestAntenna::saverRxAntMode()
{
    auto s = forDevice(1);
    AntSaver saver(nullptr, s.get());
    saver.setBandCount(12);
    saver.setCurrentBand(2, false);
    s->setRxHfIndex(2);
    QCOMPARE(saver.getRxIndex(2), 2u);
    s->antennaBox()->setCurrentIndex(1);
    s->rxAntButton()->setChecked(true);
    QVERIFY(s->isRxOnlyEnable());
    // The receive-only antenna (sent as rxHfChanged) is not recorded, and
    // neither is a pick or a band change.
    QCOMPARE(saver.getRxIndex(2), 2u);
    // Three ways to alter the memory are tried while RX ANT is on: a pick in the switcher, a
    // direct setRxIndex() and a band change. All are ignored, so band 2 keeps its 2 and stays
    // current.
    s->setRxHfIndex(0);
    saver.setRxIndex(2, 4);
    saver.setCurrentBand(3, false);
    QCOMPARE(saver.getRxIndex(2), 2u);
    QCOMPARE(saver.currentBand(), 2u);
    // A VHF receive change in VHF mode is still recorded.
    saver.setVhfMode(true);
    s->setRxVhfIndex(1);
    // HF and VHF receive share one entry per band: the 2 stored for HF is replaced by the VHF
    // index 1.
    QCOMPARE(saver.getRxIndex(2), 1u);
}

void TestAntenna::saverSettings_data()
{
    QTest::addColumn<QVariant>("rx");
    QTest::addColumn<QVariant>("tx");
    QTest::addColumn<uint>("rxRead");
    QTest::addColumn<uint>("txRead");
    QTest::newRow("plain") << QVariant(2) << QVariant(1) << 2u << 1u;
    QTest::newRow("-1") << QVariant(-1) << QVariant(-1) << 0u << 0u;
    QTest::newRow("text") << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("y")) << 0u << 0u;
    // Reading is stricter than setTxIndex(): 25 from a file becomes 0. The receive index beside it
    // is valid and is kept, so one bad value does not discard the other.
    QTest::newRow("transmit 25") << QVariant(3) << QVariant(25) << 3u << 0u;
}

void TestAntenna::saverSettings()
{
    QFETCH(QVariant, rx);
    QFETCH(QVariant, tx);
    QFETCH(uint, rxRead);
    QFETCH(uint, txRead);
    QTemporaryDir dir;
    QSettings settings(scratchIni(dir, QStringLiteral("saver")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("AntSaver/Band_1"), rx);
    settings.setValue(QStringLiteral("AntSaver/TxBand_1"), tx);
    auto s = forDevice(1);
    AntSaver saver(nullptr, s.get());
    // Nothing is read without bands.
    saver.readSettings(&settings);
    QVERIFY(!saver.hasRxEntry(1));
    saver.setBandCount(4);
    saver.readSettings(&settings);
    // The file holds values for band 1 only, yet after reading all four bands have both entries.
    for (uint band = 0; band < 4; ++band)
        QVERIFY(saver.hasRxEntry(band) && saver.hasTxEntry(band));
    QCOMPARE(saver.getRxIndex(1), rxRead);
    QCOMPARE(saver.getTxIndex(1), txRead);
    QVERIFY(!saver.hasRxEntry(4));

    QSettings out(scratchIni(dir, QStringLiteral("written")), QSettings::IniFormat);
    saver.writeSettings(&out);
    out.beginGroup(QStringLiteral("AntSaver"));
    // Four bands with one receive and one transmit key each make 8. The bad values are written
    // back as the 0 they were read as, so saving replaces them in the file.
    QCOMPARE(out.childKeys().size(), 8);
    QCOMPARE(out.value(QStringLiteral("Band_1")).toUInt(), rxRead);
    QCOMPARE(out.value(QStringLiteral("TxBand_1")).toUInt(), txRead);
}

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestAntenna)
#include "tst_antenna.moc"
