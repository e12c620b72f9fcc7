// The transceiver window's behaviour on the device plug-in's capabilities:
// VFO A and B, mode and filter, bands with their memory and the band stack,
// the receive DSP switches, the transmit levels and the power-on push. The
// main bus and the CAT bus are recorded; the state hub and the shared TCI
// state are the real ones.

#include "AmateurBands.h"
#include "BandProfile.h"
#include "BandStack.h"
#include "BandWidget.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "FiltersWidgets.h"
#include "FunctionsKalyx2.h"
#include "MicrophoneControl.h"
#include "ManagerLoader.h"
#include "ModulationWidget.h"
#include "Panorama.h"
#include "SMeter.h"
#include "Scale.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

#include <memory>

using Mode = DeviceFunctionsAbstract::Mode;

namespace {

constexpr int Band40 = 3;
constexpr int Band20 = 5;

// The plug-in's capabilities with a chosen receive sample rate.
class Device : public FunctionsKalyx2
{
public:
    Device() : FunctionsKalyx2(AmateurBands::fourteen()) {}
    double rate = 0.0; // 0: as the plug-in
    bool remote = false;
    bool isRemote() override { return remote; }
    double getCurrentSampleRateRX() override { return rate > 0.0 ? rate : FunctionsKalyx2::getCurrentSampleRateRX(); }
};

QStringList record(tarvCommand& bus, QStringList& into)
{
    QObject::connect(&bus, &tarvCommand::sCommand, [&into](QVariant cmd) {
        QStringList fields;
        for (const QVariant& v : cmd.toList())
            fields << (v.type() == QVariant::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString());
        into << fields.join(QLatin1Char(' '));
    });
    return into;
}

// One or two windows on one main bus, each with the CAT bus attached unless
// asked otherwise.
struct Host
{
    tarvCommand bus{false, false};
    tarvCommand cat{false, false};
    ManagerLoader loader;
    tarvOptions options{&bus, false};
    Device device;
    std::vector<std::unique_ptr<tarvReceiverWindow>> windows;
    QStringList sent;
    QStringList catSent;

    explicit Host(int count = 1, bool withCat = true, unsigned first = 0)
    {
        record(bus, sent);
        record(cat, catSent);
        Kestrova::TciTrxState& tci = TciManager::instance().trxState();
        tci.setTrxCount(2);
        tci.setVfoLimits(0, 500000000);
        hub()->setTranceivers(2);
        for (int i = 0; i < count; ++i) {
            windows.push_back(std::make_unique<tarvReceiverWindow>(&device, &bus, &options, &loader, first + unsigned(i)));
            windows.back()->reinitGui(&device);
            if (withCat)
                windows.back()->setCatCmd(&cat);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The shared state outlives the windows of earlier tests: it starts
        // from what these panoramas show, as it does in the program.
        for (const auto& w : windows) {
            tci.setDdsFreq(w->trx(), w->panorama()->centerFreq());
            tci.setIfFreq(w->trx(), 0, w->panorama()->filterAFreq());
            tci.emitVfo(w->trx(), 0);
            tci.emitVfo(w->trx(), 1);
        }
        // Let the shared state's hold-off pass.
        QTest::qWait(int(Kestrova::TciTrxState::HoldOffMs) + 20);
        clear();
    }
    tarvReceiverWindow& w(int i = 0) { return *windows.at(size_t(i)); }
    DeviceManagerAbstract* hub() { return loader.getManager(); }
    Kestrova::TciTrxState& tci() { return TciManager::instance().trxState(); }
    void clear()
    {
        sent.clear();
        catSent.clear();
    }
    template <class T>
    T* named(const char* name, int i = 0)
    {
        return w(i).findChild<T*>(QLatin1String(name));
    }
    QPushButton* vfoTx(int id, int i = 0)
    {
        return qobject_cast<QPushButton*>(w(i).findChild<QButtonGroup*>("GroupVfoTx")->button(id));
    }
    QCheckBox* option(const char* name) { return options.findChild<QCheckBox*>(QLatin1String(name)); }
    // Messages with this id, in order.
    static QStringList withId(const QStringList& list, int id)
    {
        QStringList out;
        const QString prefix = QString::number(id) + QLatin1Char(' ');
        for (const QString& s : list)
            if (s.startsWith(prefix) || s == QString::number(id))
                out << s;
        return out;
    }
    static QList<int> ids(const QStringList& list)
    {
        QList<int> out;
        for (const QString& s : list)
            out << s.section(QLatin1Char(' '), 0, 0).toInt();
        return out;
    }
    // Tunes VFO A as a drag on the panorama ends: the shared state moves the
    // panorama, which reports the VFO to the window. The shared state takes
    // no new VFO during the hold-off after the last report.
    // A request that falls into a hold-off the panorama started late (a
    // loaded machine) is made again, as a drag would go on.
    void tuneA(double hz, int i = 0)
    {
        Scale* scale = w(i).findChild<Scale*>("ScaleVFOA");
        for (int attempt = 0; attempt < 20 && scale->getFreq() != hz; ++attempt) {
            QTest::qWait(int(Kestrova::TciTrxState::HoldOffMs) + 20);
            tci().setVfo(w(i).trx(), 0, static_cast<long long>(hz));
            QTest::qWaitFor([&] { return scale->getFreq() == hz; }, 500);
        }
        QCOMPARE(scale->getFreq(), hz);
    }
    // Puts the window on a band as the band selector would.
    void toBand(int band, int i = 0) { w(i).bandWidget()->setBand(band); }
};

// True when `wanted` appears in `list` in this order, other items between.
bool inOrder(const QList<int>& list, const QList<int>& wanted, QString* missing)
{
    int at = 0;
    for (int id : wanted) {
        while (at < list.size() && list.at(at) != id)
            ++at;
        if (at == list.size()) {
            *missing = QString::number(id);
            return false;
        }
        ++at;
    }
    return true;
}

} // namespace

class tst_receiver_window_behaviour : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void vfo_data();
    void vfo();
    void swapVfos();
    void zone_data();
    void zone();
    void filter_data();
    void filter();
    void modeRestore();
    void bandRoundTrip();
    void splitDisable_data();
    void splitDisable();
    void bandStackFold_data();
    void bandStackFold();
    void dspSwitches_data();
    void dspSwitches();
    void dspMemory();
    void squelchLevel();
    void driveSync();
    void catDrive_data();
    void catDrive();
    void microphone();
    void noCatBus();
    void powerOn_data();
    void powerOn();
    void splitRestore();
    void stopWithMox();
    void remoteTransmit_data();
    void remoteTransmit();
};

void tst_receiver_window_behaviour::init()
{
    DriveControl::instance()->setSync(false);
}

// VFO A and B from their sources: the panorama (a drag), the read-out, the
// keypad and the band scope; what reaches the buses and the band memory.
void tst_receiver_window_behaviour::vfo_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("band");      // current band afterwards
    QTest::addColumn<QString>("txOsc"); // last txOscFreq, "" for none
    QTest::addColumn<QString>("catVfo"); // last CAT rxVfo, "" for none
    QTest::newRow("drag within 20 m") << "tune A" << 14100000.0 << Band20 << "62 0 14100000"
                                      << "19 0 0 14100000";
    QTest::newRow("drag across into 40 m") << "tune A" << 7050000.0 << Band40 << "62 0 7050000"
                                           << "19 0 0 7050000";
    QTest::newRow("outside every band is GEN") << "tune A" << 12000000.0 << 14 << "62 0 12000000"
                                               << "19 0 0 12000000";
    QTest::newRow("split sends VFO B") << "split A" << 14120000.0 << Band20 << "62 0 14250000"
                                       << "19 0 0 14120000";
    QTest::newRow("VFO B moved") << "panorama B" << 14250000.0 << Band20 << "62 0 14200000"
                                 << "19 0 1 14250000";
    QTest::newRow("keypad A") << "keypad A" << 14030000.0 << Band20 << "62 0 14030000" << "19 0 0 14030000";
    QTest::newRow("keypad A under LOCK") << "locked keypad A" << 14030000.0 << Band20 << "" << "";
    QTest::newRow("keypad A outside every range") << "keypad A" << 170000000.0 << Band20 << "" << "";
    QTest::newRow("keypad field and Enter") << "keypad Enter" << 14030000.0 << Band20 << "62 0 14030000"
                                            << "19 0 0 14030000";
    QTest::newRow("keypad field above its limit and Enter") << "keypad Enter" << 170000000.0 << Band20 << ""
                                                            << "";
    QTest::newRow("band scope during MOX") << "mox band scope" << 14150000.0 << Band20 << "" << "";
}

void tst_receiver_window_behaviour::vfo()
{
    QFETCH(QString, action);
    QFETCH(double, hz);
    QFETCH(int, band);
    QFETCH(QString, txOsc);
    QFETCH(QString, catVfo);
    Host h;
    tarvReceiverWindow& w = h.w();
    h.toBand(Band20);
    h.tuneA(14200000.0);
    w.changedVfoB(14250000.0);
    QCOMPARE(w.currentBand(), Band20);
    w.modulationWidget()->setModulation(Mode::USB);
    QTest::qWait(150); // past the shared state's hold-off of these changes
    h.clear();
    QSignalSpy vfos(&w, &tarvReceiverWindow::currentVfoChanged);

    if (action == "tune A") {
        h.tuneA(hz);
    } else if (action == "split A") {
        h.vfoTx(1)->click();
        h.clear();
        h.tuneA(hz);
    } else if (action == "panorama B") {
        emit w.panorama()->changedVfoB(hz);
    } else if (action == "keypad A") {
        w.setVfoAFromNuPad(hz);
    } else if (action == "keypad Enter") {
        auto* field = w.findChild<QLineEdit*>(QStringLiteral("NumPudLineEdit"));
        QVERIFY(field);
        QTest::keyClicks(field, QString::number(qint64(hz)));
        QTest::keyClick(field, Qt::Key_Return);
    } else if (action == "locked keypad A") {
        h.named<QPushButton>("ButtonLockAll")->setChecked(true);
        h.clear();
        w.setVfoAFromNuPad(hz);
    } else if (action == "mox band scope") {
        h.named<QPushButton>("ButtonMox")->setChecked(true);
        const long long before = h.tci().vfo(0, 0);
        h.clear();
        w.setVfoFromBandScope(0, 0, hz);
        QTest::qWait(150);
        QCOMPARE(h.tci().vfo(0, 0), before);
    }

    QCOMPARE(w.currentBand(), band);
    QCOMPARE(w.bandWidget()->band(), band);
    const QStringList tx = Host::withId(h.sent, 62);
    QCOMPARE(tx.isEmpty() ? QString() : tx.last(), txOsc);
    const QStringList cat = Host::withId(h.catSent, 19);
    QCOMPARE(cat.isEmpty() ? QString() : cat.last(), catVfo);
    if (txOsc.isEmpty()) {
        QCOMPARE(vfos.count(), 0);
        return;
    }
    // Both VFOs are announced after every change, A first.
    QVERIFY(vfos.count() >= 2);
    QCOMPARE(vfos.at(vfos.count() - 2).at(1).toUInt(), 0u);
    QCOMPARE(vfos.last().at(1).toUInt(), 1u);
    QTRY_COMPARE(h.hub()->vfo(0, action == "panorama B" ? 1 : 0), hz);
    if (action == "tune A" && band < 14) {
        // The state model's echo of the new VFO A comes first: the band's
        // memory holds the shared state's centre and offset, which add up to
        // the new VFO (an offset below the centre is negative).
        const tarvReceiverWindow::BandProfile& p = w.profile();
        QCOMPARE(p.bandCentreFreq.at(band), h.tci().ddsFreq(0));
        QCOMPARE(p.bandIfOffset.at(band), h.tci().ifFreq(0, 0));
        QCOMPARE(p.bandCentreFreq.at(band) + p.bandIfOffset.at(band), hz);
        // The panorama reports the offset it sent on its next tuning pass;
        // then the memory holds the panorama's centre and offset, the same.
        QTRY_COMPARE(w.panorama()->centerFreq() + w.panorama()->filterAFreq(), hz);
        QCOMPARE(p.bandCentreFreq.at(band), w.panorama()->centerFreq());
        QCOMPARE(p.bandIfOffset.at(band), w.panorama()->filterAFreq());
    }
    if (action == "drag across into 40 m") {
        // The new band's mode came first: LSB is 40 m's default.
        const QStringList modes = Host::withId(h.sent, 29);
        QVERIFY(!modes.isEmpty());
        QCOMPARE(modes.last(), QStringLiteral("29 0 0 %1").arg(w.profile().bandMode.at(Band40)));
        QVERIFY(h.sent.indexOf(modes.first()) < h.sent.indexOf(tx.last()));
    }
}

// B<->A reads both read-outs first and hands them to the shared state.
void tst_receiver_window_behaviour::swapVfos()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    h.named<Scale>("ScaleVFOA")->setFreq(7050000.0);
    h.named<Scale>("ScaleVFOB")->setFreq(14200000.0);
    QSignalSpy vfo(&h.tci(), &Kestrova::TciTrxState::vfoChanged);
    w.replaceVfo();
    // Both requests, with the values read before either of them.
    QCOMPARE(vfo.count(), 2);
    QCOMPARE(vfo.at(0), (QList<QVariant>{0u, 0u, 14200000LL}));
    QCOMPARE(vfo.at(1), (QList<QVariant>{0u, 1u, 7050000LL}));
    // Another transceiver's request asks nothing of the shared state here.
    QTest::qWait(int(Kestrova::TciTrxState::HoldOffMs) + 20);
    vfo.clear();
    w.setVfoA_To_VfoB(1);
    w.setVfoA_From_VfoB(1);
    w.replaceVfo(1);
    QCOMPARE(vfo.count(), 0);
}

void tst_receiver_window_behaviour::zone_data()
{
    QTest::addColumn<unsigned>("trx");
    QTest::addColumn<double>("hz");
    QTest::addColumn<int>("zone"); // -1: none raised
    QTest::newRow("145.5 MHz on window 0") << 0u << 145500000.0 << 1;
    QTest::newRow("14.2 MHz on window 0") << 0u << 14200000.0 << 0;
    QTest::newRow("145.5 MHz on window 1") << 1u << 145500000.0 << -1;
}

void tst_receiver_window_behaviour::zone()
{
    QFETCH(unsigned, trx);
    QFETCH(double, hz);
    QFETCH(int, zone);
    Host h(1, true, trx);
    QSignalSpy zones(&h.w(), &tarvReceiverWindow::changedZone);
    QSignalSpy qsy(&h.w(), &tarvReceiverWindow::changedQsy);
    h.w().setFrZone(hz);
    QCOMPARE(zones.count(), zone < 0 ? 0 : 1);
    if (zone >= 0)
        QCOMPARE(zones.first().at(0).toInt(), zone);
    QCOMPARE(qsy.count(), 1);
    h.named<QPushButton>("ButtonMox")->setChecked(true);
    h.w().setFrZone(hz);
    QCOMPARE(qsy.count(), 1); // no QSY while transmitting
}

// Filter changes: the preset's edges on both buses; the same id from the
// selector again sends nothing; id 9 marks the user filter.
void tst_receiver_window_behaviour::filter_data()
{
    QTest::addColumn<unsigned>("first");
    QTest::addColumn<unsigned>("second");
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("secondSends");
    QTest::addColumn<bool>("userFilter");
    QTest::newRow("new preset") << 1u << 2u << true << 1 << false;
    QTest::newRow("same preset from the selector") << 2u << 2u << true << 0 << false;
    QTest::newRow("same preset from a mode change") << 2u << 2u << false << 1 << false;
    QTest::newRow("variable filter") << 1u << 9u << true << 1 << true;
}

void tst_receiver_window_behaviour::filter()
{
    QFETCH(unsigned, first);
    QFETCH(unsigned, second);
    QFETCH(bool, check);
    QFETCH(int, secondSends);
    QFETCH(bool, userFilter);
    Host h;
    tarvReceiverWindow& w = h.w();
    h.toBand(Band20);
    w.modulationWidget()->setModulation(Mode::LSB);
    w.changedMode(int(Mode::USB));
    w.changedFilter2(first, true);
    h.clear();
    QSignalSpy edges(&w, qOverload<quint32, double, double>(&tarvReceiverWindow::changedBandFilter));
    w.changedFilter2(second, check);
    const QStringList main = Host::withId(h.sent, 28);
    QCOMPARE(main.size(), secondSends);
    QCOMPARE(Host::withId(h.catSent, 28).size(), secondSends);
    QCOMPARE(h.hub()->userFilter(0), userFilter);
    if (!secondSends)
        return;
    DeviceFunctionsAbstract::FilterBand fb = h.device.listFilterNum(Mode::USB, second);
    if (second >= unsigned(h.device.filterNum(Mode::USB)))
        fb = w.profile().bandModeFilterBand.at(Band20).at(int(Mode::USB));
    QCOMPARE(main.last(), QStringLiteral("28 0 0 %1 %2").arg(fb.low).arg(fb.high));
    QCOMPARE(edges.count(), 1);
    QCOMPARE(w.profile().bandModeFilterId.at(Band20).at(int(Mode::USB)), int(second));
    QCOMPARE(w.filtersWidgets()->filter(), second);
}

// A mode's own memory comes back with it: AGC, step, NR, ANF, squelch and
// the band's RF gain, filter and drive for the mode; the mode goes out on
// both buses and to the shared state.
void tst_receiver_window_behaviour::modeRestore()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    h.toBand(Band20);
    w.changedMode(int(Mode::CW));
    w.changedAgcMode(2);
    w.changedVfoStep(7);
    w.changedNr(true);
    w.changedAnf(true);
    w.changeRf(33);
    w.changedFilter2(3, true);
    h.named<TarvSlider>("SliderDrive")->setValue(61);
    w.changedMode(int(Mode::USB));
    w.changedAgcMode(1);
    w.changedVfoStep(4);
    w.changedNr(false);
    w.changedAnf(false);
    w.changeRf(12);
    w.changedFilter2(5, true);
    h.named<TarvSlider>("SliderDrive")->setValue(22);
    h.clear();

    w.changedMode(int(Mode::CW));
    QCOMPARE(w.modulationWidget()->modulation(), Mode::CW);
    QCOMPARE(h.hub()->agc(0), 2);
    QCOMPARE(h.hub()->vfoStepId(0), 7u);
    QVERIFY(h.named<QPushButton>("ButtonDspNr")->isChecked());
    QVERIFY(h.named<QPushButton>("ButtonDspAnf")->isChecked());
    QCOMPARE(h.named<TarvSlider>("SliderRf")->value(), 33);
    QCOMPARE(w.filtersWidgets()->filter(), 3u);
    QCOMPARE(h.named<TarvSlider>("SliderDrive")->value(), 61);
    QCOMPARE(h.hub()->mode(0), int(Mode::CW));
    QCOMPARE(h.tci().modulation(0), QStringLiteral("cw"));
    QVERIFY(h.sent.contains("29 0 0 5"));
    QVERIFY(h.catSent.contains("29 0 0 5"));
    QVERIFY(h.sent.contains("25 0 0 33"));
    QVERIFY(h.sent.contains("26 0 0 2"));
    QVERIFY(h.sent.contains("70 0 61"));
    // The order of the restore: mode, RF gain, ANF, NR, AGC, filter.
    QString missing;
    QVERIFY2(inOrder(Host::ids(h.sent), {29, 25, 41, 36, 26, 28, 70}, &missing), qPrintable(missing));

    // A mode the device does not have changes nothing.
    h.clear();
    w.changedMode(11);
    w.changedMode(-1);
    QVERIFY(h.sent.isEmpty());
    QCOMPARE(w.modulationWidget()->modulation(), Mode::CW);
}

// 20 m -> 40 m -> 20 m brings back 20 m's frequency, mode, filter, RF gain
// and drive.
void tst_receiver_window_behaviour::bandRoundTrip()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    h.toBand(Band20);
    h.tuneA(14074000.0);
    w.changedMode(int(Mode::DIGU));
    w.changedFilter2(4, true);
    w.changeRf(17);
    h.named<TarvSlider>("SliderDrive")->setValue(44);
    const double centre = w.panorama()->centerFreq();
    const double offset = w.panorama()->filterAFreq();

    h.toBand(Band40);
    QCOMPARE(w.currentBand(), Band40);
    w.changedMode(int(Mode::LSB));
    w.changeRf(60);
    h.named<TarvSlider>("SliderDrive")->setValue(80);
    h.clear();

    h.toBand(Band20);
    QCOMPARE(w.currentBand(), Band20);
    QCOMPARE(w.modulationWidget()->modulation(), Mode::DIGU);
    QCOMPARE(w.filtersWidgets()->filter(), 4u);
    QCOMPARE(h.named<TarvSlider>("SliderRf")->value(), 17);
    QCOMPARE(h.named<TarvSlider>("SliderDrive")->value(), 44);
    QCOMPARE(w.panorama()->centerFreq(), centre);
    QTRY_COMPARE(w.panorama()->filterAFreq(), offset);
    QTRY_COMPARE(h.named<Scale>("ScaleVFOA")->getFreq(), 14074000.0);
    QVERIFY(h.sent.contains(QStringLiteral("29 0 0 %1").arg(int(Mode::DIGU))));
    QVERIFY(h.sent.contains("25 0 0 17"));
    QVERIFY(h.sent.contains("70 0 44"));
}

// With split on and "Automatic split disable" on, a mode change ends split
// 100 ms later, switches the sub-receiver off and copies VFO A to VFO B;
// not in repeater mode, not with the option off, not while the settings
// are being read.
void tst_receiver_window_behaviour::splitDisable_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("repeater");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("after start-up") << true << false << false << true;
    QTest::newRow("option off") << false << false << false << false;
    QTest::newRow("repeater in NFM") << true << true << false << false;
    QTest::newRow("settings being read") << true << false << true << false;
}

void tst_receiver_window_behaviour::splitDisable()
{
    QFETCH(bool, option);
    QFETCH(bool, repeater);
    QFETCH(bool, reading);
    QFETCH(bool, disabled);
    Host h;
    tarvReceiverWindow& w = h.w();
    QVERIFY(h.option("chbSplitAutoDisable"));
    h.option("chbSplitAutoDisable")->setChecked(option);
    h.toBand(Band20);
    h.tuneA(14200000.0);
    w.changedMode(int(repeater ? Mode::NFM : Mode::USB));
    if (repeater)
        h.named<QPushButton>("ButtonRPTREnable")->setChecked(true);
    h.vfoTx(1)->click();
    h.named<QPushButton>("ButtonRx2")->setChecked(true);
    QVERIFY(h.hub()->split(0));
    if (reading)
        w.setStartupRestore(true, true);
    QTest::qWait(150);
    w.changedMode(int(repeater ? Mode::NFM : Mode::LSB));
    if (disabled) {
        QVERIFY(h.hub()->split(0)); // not at once
        QTRY_VERIFY(!h.hub()->split(0));
        QVERIFY(!h.named<QPushButton>("ButtonRx2")->isChecked());
        QTRY_COMPARE(h.tci().vfo(0, 1), 14200000LL);
    } else {
        QTest::qWait(300);
        QVERIFY(h.hub()->split(0));
    }
}

// Band-stack recall: an offset of half the sample rate or more is folded into
// the centre with zoom position 0; the zoom scale is clamped to 1..32.
void tst_receiver_window_behaviour::bandStackFold_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("zoomScale");
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("filter");
    QTest::addColumn<qlonglong>("zoomPos");
    QTest::addColumn<float>("scale");
    QTest::newRow("120 kHz at 156 250 Hz folds") << 120000.0 << 2.0 << 14120000.0 << 0.0 << 0LL << 2.0f;
    QTest::newRow("20 kHz stays") << 20000.0 << 40.0 << 14000000.0 << 20000.0 << 5000LL << 32.0f;
    QTest::newRow("-78125 folds") << -78125.0 << 0.5 << 13921875.0 << 0.0 << 0LL << 1.0f;
}

void tst_receiver_window_behaviour::bandStackFold()
{
    QFETCH(double, offset);
    QFETCH(double, zoomScale);
    QFETCH(double, centre);
    QFETCH(double, filter);
    QFETCH(qlonglong, zoomPos);
    QFETCH(float, scale);
    Host h;
    h.device.rate = 156250.0;
    tarvReceiverWindow& w = h.w();
    h.toBand(Band20);
    // Ignored until the window has pushed its state once.
    BandStackParam p;
    p.centerFreq = 14000000.0;
    p.filterFreq = offset;
    p.modulation = quint32(Mode::CW);
    p.zoomPos = 500.0;
    p.zoomScale = zoomScale;
    w.popBandStack(p);
    QVERIFY(w.modulationWidget()->modulation() != Mode::CW);
    w.setStart();
    QVERIFY(w.bandStackTracking());
    w.popBandStack(p);
    QTRY_COMPARE(w.panorama()->centerFreq(), centre);
    QTRY_COMPARE(w.panorama()->filterAFreq(), filter);
    QCOMPARE(w.profile().bandZoomPos.at(Band20), zoomPos);
    QCOMPARE(w.profile().bandZoomScale.at(Band20), scale);
    QCOMPARE(w.panorama()->zoomScale().target, scale);
    QCOMPARE(w.modulationWidget()->modulation(), Mode::CW);
    QCOMPARE(int(w.profile().bandMode.at(Band20)), int(Mode::CW));
}

// Each switch: the main-bus command, the CAT copy where CAT knows it, and
// the state hub.
void tst_receiver_window_behaviour::dspSwitches_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("main");    // "" for none
    QTest::addColumn<QString>("cat");     // "" for none
    QTest::addColumn<QByteArray>("hubSignal");
    QTest::newRow("NB1") << "ButtonDspNb1" << "32 0 true" << "32 0 true" << QByteArray(SIGNAL(nb1Changed(uint, bool)));
    QTest::newRow("NB2") << "ButtonDspNb2" << "34 0 true" << "34 0 true" << QByteArray(SIGNAL(nb2Changed(uint, bool)));
    QTest::newRow("NR") << "ButtonDspNr" << "36 0 true" << "36 0 true" << QByteArray(SIGNAL(nrChanged(uint, bool)));
    QTest::newRow("ANF") << "ButtonDspAnf" << "41 0 true" << "" << QByteArray(SIGNAL(anfChanged(uint, bool)));
    QTest::newRow("BIN") << "ButtonDspBin" << "31 0 true" << "" << QByteArray(SIGNAL(binChanged(uint, bool)));
    QTest::newRow("APF") << "ButtonDspApf" << "" << "" << QByteArray(SIGNAL(apfChanged(uint, bool)));
    QTest::newRow("DSE") << "ButtonDspDse" << "" << "" << QByteArray(SIGNAL(dseChanged(uint, bool)));
}

void tst_receiver_window_behaviour::dspSwitches()
{
    QFETCH(QString, button);
    QFETCH(QString, main);
    QFETCH(QString, cat);
    QFETCH(QByteArray, hubSignal);
    Host h;
    h.toBand(Band20);
    h.clear();
    QSignalSpy hub(h.hub(), hubSignal.constData());
    QVERIFY(hub.isValid());
    h.named<QPushButton>(qPrintable(button))->setChecked(true);
    QCOMPARE(h.sent, main.isEmpty() ? QStringList() : QStringList{main});
    QCOMPARE(h.catSent, cat.isEmpty() ? QStringList() : QStringList{cat});
    QVERIFY(hub.count() >= 1);
    QCOMPARE(hub.last().at(0).toUInt(), 0u);
    QCOMPARE(hub.last().at(1).toBool(), true);
    // AGC and RF gain reach CAT too; an AGC index past the list does nothing.
    h.clear();
    h.w().changedAgcMode(h.device.listAgc().size());
    h.w().changedAgcMode(-1);
    QVERIFY(h.sent.isEmpty());
    h.named<TarvSlider>("SliderRf")->setValue(-20);
    QCOMPARE(h.named<QLabel>("LabelRf")->text(), QStringLiteral("-20dB"));
    QVERIFY(h.sent.contains("25 0 0 -20"));
    QVERIFY(h.catSent.contains("25 0 0 -20"));
}

// NB1 is kept per band, NR per mode.
void tst_receiver_window_behaviour::dspMemory()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    QPushButton* nb1 = h.named<QPushButton>("ButtonDspNb1");
    QPushButton* nr = h.named<QPushButton>("ButtonDspNr");
    h.toBand(Band40);
    w.changedMode(int(Mode::LSB));
    nb1->setChecked(true);
    nr->setChecked(true);
    h.toBand(Band20);
    w.changedMode(int(Mode::USB));
    nb1->setChecked(false);
    nr->setChecked(false);
    w.changedMode(int(Mode::LSB));
    QVERIFY(nr->isChecked()); // LSB's NR on every band
    QVERIFY(!nb1->isChecked());
    h.toBand(Band40);
    QVERIFY(nb1->isChecked());
    QCOMPARE(w.profile().bandNb1.at(Band40), true);
    QCOMPARE(w.profile().bandNb1.at(Band20), false);
}

// A squelch level of -73.6 is kept and sent as -73, once on each bus; the
// hub keeps -73.6, the shared TCI state -73, and neither echo moves the
// marker off -73.6. A level from a TCI client or from the state model
// moves the marker and is sent once.
void tst_receiver_window_behaviour::squelchLevel()
{
    Host h;
    h.w().changedMode(int(Mode::NFM));
    h.clear();
    QSignalSpy hubLevels(h.hub(), &DeviceManagerAbstract::sqlLevelChanged);
    h.w().changedSqlValue(-73.6);
    QCOMPARE(Host::withId(h.sent, 51).join(QLatin1Char('|')), QStringLiteral("51 0 0 -73|51 0 1 -73"));
    QCOMPARE(Host::withId(h.catSent, 51).join(QLatin1Char('|')), QStringLiteral("51 0 0 -73"));
    QVERIFY(qAbs(h.hub()->sqlLevel(0) + 73.6) < 1e-4); // the state model keeps it as a float
    QCOMPARE(hubLevels.count(), 1);
    QCOMPARE(h.tci().sqlLevel(0), -73);
    QCOMPARE(h.w().profile().modeSqlLevel.at(int(Mode::NFM)), -73);
    QVERIFY(qAbs(h.w().smeter()->getSqlValue() + 73.6) < 1e-4); // the marker moved, to the level given (a float)

    h.clear();
    h.tci().setSqlLevel(0, -50);
    QCOMPARE(Host::withId(h.sent, 51).join(QLatin1Char('|')), QStringLiteral("51 0 0 -50|51 0 1 -50"));
    QCOMPARE(Host::withId(h.catSent, 51).join(QLatin1Char('|')), QStringLiteral("51 0 0 -50"));
    QCOMPARE(h.w().smeter()->getSqlValue(), -50.0);
    QCOMPARE(h.w().profile().modeSqlLevel.at(int(Mode::NFM)), -50);
    QVERIFY(qAbs(h.hub()->sqlLevel(0) + 50.0) < 1e-4);

    // The same from the state model.
    h.clear();
    h.hub()->setSqlLevel(0, -60.5);
    QCOMPARE(Host::withId(h.sent, 51).join(QLatin1Char('|')), QStringLiteral("51 0 0 -60|51 0 1 -60"));
    QCOMPARE(Host::withId(h.catSent, 51).join(QLatin1Char('|')), QStringLiteral("51 0 0 -60"));
    QVERIFY(qAbs(h.w().smeter()->getSqlValue() + 60.5) < 1e-4);
    QCOMPARE(h.tci().sqlLevel(0), -60);
}

// Two windows with drives synchronised follow each other without recording
// per band; unsynchronised, another window's drive is recorded for its band
// and mode only.
void tst_receiver_window_behaviour::driveSync()
{
    Host h(2);
    TarvSlider* d0 = h.named<TarvSlider>("SliderDrive", 0);
    TarvSlider* d1 = h.named<TarvSlider>("SliderDrive", 1);
    h.toBand(Band20, 0);
    h.w(0).changedMode(int(Mode::CW));
    h.toBand(Band40, 1);
    h.w(1).changedMode(int(Mode::USB));
    const float before = h.w(1).profile().bandModeDrive.at(Band40).at(int(Mode::USB));

    d0->setValue(37);
    QCOMPARE(h.w(1).profile().bandModeDrive.at(Band20).at(int(Mode::CW)), 37.0f);
    QVERIFY(d1->value() != 37);

    DriveControl::instance()->setSync(true);
    QCOMPARE(d1->value(), d0->value()); // window 0 offered its drive
    h.clear();
    d0->setValue(70);
    QCOMPARE(d1->value(), 70);
    QVERIFY(h.sent.contains("70 0 70"));
    QVERIFY(h.sent.contains("70 1 70"));
    QCOMPARE(h.w(1).profile().bandModeDrive.at(Band40).at(int(Mode::USB)), before);
    QCOMPARE(h.w(0).profile().bandModeDrive.at(Band20).at(int(Mode::CW)), 37.0f);
    QCOMPARE(h.named<QLabel>("LabelDrive", 1)->text(), QStringLiteral("70%"));
    DriveControl::instance()->setSync(false);
}

// A CAT drive request changes the named transceiver's window only.
void tst_receiver_window_behaviour::catDrive_data()
{
    QTest::addColumn<bool>("sync");
    QTest::newRow("not synchronised") << false;
    QTest::newRow("synchronised") << true;
}

void tst_receiver_window_behaviour::catDrive()
{
    QFETCH(bool, sync);
    Host h(2);
    TarvSlider* d0 = h.named<TarvSlider>("SliderDrive", 0);
    TarvSlider* d1 = h.named<TarvSlider>("SliderDrive", 1);
    // On different bands, so that unsynchronised drives do not follow.
    h.toBand(Band20, 0);
    h.toBand(Band40, 1);
    d0->setValue(20);
    d1->setValue(30);
    DriveControl::instance()->setSync(sync);
    d0->setValue(20);
    h.clear();
    for (int i = 0; i < 2; ++i)
        h.w(i).setDriver(1, 55);
    QCOMPARE(d1->value(), 55);
    QCOMPARE(d0->value(), sync ? 55 : 20);
    QVERIFY(h.catSent.contains("70 1 55"));
    QVERIFY(!h.catSent.contains("70 0 55") || sync);
    QVERIFY(!h.sent.contains("70 0 55") || sync);
    QCOMPARE(h.hub()->drive(1), 0.55);
    if (sync)
        for (const QVector<float>& row : h.w(1).profile().bandModeDrive)
            QVERIFY(std::all_of(row.begin(), row.end(), [](float v) { return v == 55.0f; }));
    DriveControl::instance()->setSync(false);
}

// Only the selected microphone's slider sends; the device's choice selects
// the microphone in every window.
void tst_receiver_window_behaviour::microphone()
{
    Host h(2);
    const QList<TarvSlider*>& sliders = h.w(0).micSliders();
    QVERIFY(sliders.size() >= 2);
    h.w(0).setMicId(1, 0);
    h.w(1).setMicId(0, 0);
    h.clear();
    sliders.at(1)->setValue(sliders.at(1)->value() == 11 ? 12 : 11);
    QVERIFY2(Host::withId(h.sent, 65).isEmpty(), qPrintable(h.sent.join('|')));
    sliders.at(0)->setValue(sliders.at(0)->value() == 21 ? 22 : 21);
    const QStringList mic = Host::withId(h.sent, 65);
    QCOMPARE(mic.size(), 1);
    QCOMPARE(mic.first(), QStringLiteral("65 0 %1").arg(sliders.at(0)->value()));
    QCOMPARE(Host::withId(h.catSent, 65), mic);
    QCOMPARE(h.hub()->micGain(0), double(sliders.at(0)->value()));
    for (int i = 0; i < 2; ++i)
        h.w(i).setMicId(0, 1);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(h.w(i).microphoneControl()->current(), 1);
        QVERIFY(h.w(i).micSliders().at(0)->isHidden());
        QVERIFY(!h.w(i).micSliders().at(1)->isHidden());
    }
}

// Without a CAT bus nothing is sent to one, and the main bus still works.
void tst_receiver_window_behaviour::noCatBus()
{
    Host h(1, false);
    tarvReceiverWindow& w = h.w();
    h.toBand(Band20);
    h.tuneA(14100000.0);
    w.changedMode(int(Mode::USB));
    h.named<QPushButton>("ButtonDspNb1")->toggle();
    h.named<TarvSlider>("SliderDrive")->setValue(12);
    h.vfoTx(1)->click();
    w.setStart();
    QVERIFY(h.catSent.isEmpty());
    QVERIFY(h.sent.contains("70 0 12"));
    QVERIFY(h.sent.contains("52 0 true"));
}

// The power-on push of windows 0 and 1, in the order of the steps.
void tst_receiver_window_behaviour::powerOn_data()
{
    QTest::addColumn<unsigned>("trx");
    // initStates: RF, AGC, ANF, NR, NB1, NB2, BIN, EQ switch, EQ levels,
    // VOX, squelch, split, stereo, [drive], mic gain, volume and balance,
    // sub-receiver, squelch again, mode, centre, offset, transmit frequency,
    // mic AGC, RIT, XIT, mute A and B, mic, CTCSS four; then setStart's
    // own CTCSS four, the mode again and the virtual cable.
    QTest::newRow("window 0") << 0u;
    QTest::newRow("window 1") << 1u;
}

void tst_receiver_window_behaviour::powerOn()
{
    QFETCH(unsigned, trx);
    Host h(1, true, trx);
    tarvReceiverWindow& w = h.w();
    h.toBand(Band20);
    h.tuneA(14200000.0);
    w.changedMode(int(Mode::USB));
    h.clear();
    QSignalSpy vfos(&w, &tarvReceiverWindow::currentVfoChanged);
    w.setStart();
    QList<int> wanted{25, 26, 41, 36, 32, 34, 31, 48, 49, 80, 50, 52, 188};
    if (trx == 0)
        wanted << 70;
    wanted << 65 << 22 << 22 << 23 << 23 << 13 << 29 << 20 << 27 << 62 << 66 << 54 << 57 << 24 << 24 << 64 << 169
           << 170 << 172 << 173 << 169 << 170 << 172 << 173 << 29 << 41 << 36 << 26 << 28 << 51 << 51 << 98;
    QString missing;
    QVERIFY2(inOrder(Host::ids(h.sent), wanted, &missing),
             qPrintable(QStringLiteral("missing %1 in %2").arg(missing, h.sent.join('|'))));
    // Window 1 sends no drive; window 0 sends the drive of transmitter 0.
    const QStringList drive = Host::withId(h.sent, 70);
    if (trx == 0)
        QVERIFY(drive.contains(QStringLiteral("70 0 %1").arg(h.named<TarvSlider>("SliderDrive")->value())));
    else
        QVERIFY2(drive.isEmpty(), qPrintable(drive.join('|')));
    for (const QString& s : h.sent)
        if (!s.startsWith("70 ") && !s.startsWith("173 ") && !s.startsWith("20 ") && !s.startsWith("62 "))
            QCOMPARE(s.section(' ', 1, 1), QString::number(trx));
    QVERIFY(h.catSent.contains(QStringLiteral("161 %1 false").arg(trx)));
    // With RIT off the device gets 0, CAT the offset box with RIT disabled.
    QVERIFY(h.sent.contains(QStringLiteral("54 %1 0 0").arg(trx)));
    QVERIFY(h.catSent.contains(QStringLiteral("56 %1 0 false").arg(trx)));
    QVERIFY(w.bandStackTracking());
    QVERIFY(vfos.count() >= 2);
    QCOMPARE(vfos.last().at(1).toUInt(), 1u);
}

// The start-up restore of split runs the transmitting-VFO change: device,
// CAT and hub hear of split, and the transmit frequency is VFO B's.
void tst_receiver_window_behaviour::splitRestore()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    h.toBand(Band20);
    h.tuneA(14200000.0);
    w.changedVfoB(14260000.0);
    w.setStartupRestore(true, true);
    QVERIFY(w.settingsRead());
    h.clear();
    w.initStates(true);
    QVERIFY(h.vfoTx(1)->isChecked());
    QVERIFY(h.named<QPushButton>("ButtonRx2")->isChecked());
    QCOMPARE(Host::withId(h.sent, 52).last(), QStringLiteral("52 0 true"));
    QCOMPARE(Host::withId(h.catSent, 161).last(), QStringLiteral("161 0 true"));
    QCOMPARE(Host::withId(h.sent, 62).last(), QStringLiteral("62 0 14260000"));
    QVERIFY(h.hub()->split(0));
    QVERIFY(h.sent.contains("13 0 1 true"));
    // A band change during the following second keeps split and SubRX.
    h.toBand(Band40);
    QTest::qWait(200);
    QVERIFY(h.hub()->split(0));
    QVERIFY(h.named<QPushButton>("ButtonRx2")->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!w.settingsRead(), 5000);
}

// Power off while MOX is checked: MOX is unchecked, nothing goes out for it.
void tst_receiver_window_behaviour::stopWithMox()
{
    Host h;
    tarvReceiverWindow& w = h.w();
    w.setStart();
    QPushButton* mox = h.named<QPushButton>("ButtonMox");
    mox->setChecked(true);
    h.clear();
    w.setStop();
    QVERIFY(!mox->isChecked());
    QVERIFY2(Host::withId(h.sent, 6).isEmpty(), qPrintable(h.sent.join('|')));
    QVERIFY2(Host::withId(h.catSent, 3).isEmpty(), qPrintable(h.catSent.join('|')));
}

// A remote device shows the transmit controls exactly when it can transmit;
// the local-only controls stay hidden either way; a local device is left as
// it is.
void tst_receiver_window_behaviour::remoteTransmit_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("tx");
    QTest::newRow("remote, transmitting") << true << true;
    QTest::newRow("remote, receive only") << true << false;
    QTest::newRow("local") << false << false;
}

void tst_receiver_window_behaviour::remoteTransmit()
{
    QFETCH(bool, remote);
    QFETCH(bool, tx);
    Host h;
    h.device.remote = remote;
    h.w().reinitGui(&h.device);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tarvReceiverWindow& w = h.w();
    QPushButton* mox = h.named<QPushButton>("ButtonMox");
    QPushButton* rit = h.named<QPushButton>("ButtonRit");
    const bool moxBefore = mox->isVisibleTo(&w);
    const bool ritBefore = rit->isVisibleTo(&w);
    w.onRemoteDeviceChanged(tx);
    if (!remote) {
        QCOMPARE(mox->isVisibleTo(&w), moxBefore);
        QCOMPARE(rit->isVisibleTo(&w), ritBefore);
        return;
    }
    QCOMPARE(mox->isVisibleTo(&w), tx);
    QCOMPARE(h.named<QPushButton>("ButtonTone")->isVisibleTo(&w), tx);
    QCOMPARE(h.named<QPushButton>("ButtonTransmitter")->isVisibleTo(&w), tx);
    for (const char* name : {"ButtonRit", "ButtonXit", "ButtonRx2", "ButtonVfoAToVfoB", "ButtonMixer", "ButtonSql",
                             "ButtonIQ", "ButtonVoiceRec", "ButtonBreakInEnable"})
        QVERIFY2(!h.named<QWidget>(name)->isVisibleTo(&w), name);
    QVERIFY(!h.named<QWidget>("ScaleVFOB")->isVisibleTo(&w));
    QVERIFY(h.named<QPushButton>("ButtonVac")->isEnabled());
}

QTEST_MAIN(tst_receiver_window_behaviour)
#include "tst_receiver_window_behaviour.moc"
