/*
 * Drives the window mediators as plain objects, without widgets, and checks the visibility flags
 * and minimum widths they derive from mode, transmitter, remote and screen inputs. The table tests
 * come in pairs: a _data function lists inputs with expected outputs, and its body runs once per
 * row on a fresh mediator. Signal spies are attached before the inputs under test change, so the
 * tests also fix how often a change is announced and with what value. The order of the setter
 * calls matters wherever signals are counted, because an intermediate state can emit too.
 */
#include "MediatorDRM.h"
#include "MediatorDSP.h"
#include "MediatorMainWindowSize.h"
#include "MediatorMicrophone.h"
#include "MediatorNFM.h"
#include "MediatorRemote.h"
#include "MediatorTxControls.h"
#include "MediatorWFM.h"
#include "TrxControlViewMediator.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Mode = DeviceFunctionsAbstract::Mode;

namespace {

// Indexed by the numeric value of Mode, so the order has to follow the enum. The loops below run
// from 0 to DRM and read modeNames[m] for the row label; with eleven names, index 10 is the last
// one that may be read.
const char* const modeNames[] = {"AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "DIGL", "DIGU", "WFM", "DRM"};

} // namespace

// Qt Test runs the private slots in the order declared and takes a slot ending in _data as the
// table of the test with the same name. A failed check leaves only the current function, so each
// test builds its own mediator and leaves nothing for the next.
class TestWindowMediators : public QObject
{
    Q_OBJECT
private slots:
    void dspTable_data();
    void dspTable();
    void dspLocalToRemoteInUsb();
    void trxControlView_data();
    void trxControlView();
    void trxControlLock();
    void modeMediators_data();
    void modeMediators();
    void emissionPolicies();
    void remoteMediator();
    void mainWindowSize_data();
    void mainWindowSize();
    void mainWindowSizeRoom_data();
    void mainWindowSizeRoom();
    void mainWindowSizeSignals();
    void txControls_data();
    void txControls();
    void txControlsGrowsModeList();
};

// Columns of the expected text: BIN NR NB1 NB2 ANF APF DSE RXEQ TXEQ, "x" shown.
void TestWindowMediators::dspTable_data()
{
    // The body fetches these columns by name and type, and the rows stream their values in the
    // order the columns are added. A change here has to be repeated in both places.
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("tx");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown");

    // One string per mode, one character per column. Index 4 is USB: "xxxxxx.xx" shows everything
    // except DSE, the seventh column. Index 5 is CW: "xxxx.xxxx" hides ANF alone.
    const char* const local[] = {"x.xx...xx", "x.xx...xx", "xxxxx..xx", "xxxxxx.xx", "xxxxxx.xx", "xxxx.xxxx",
                                 "x.xx...xx", "..xx.....", "..xx.....", "..xx...x.", "..xx....."};
    // In remote operation NB2 and RX EQ (positions 3 and 7) are hidden in every mode, while NR
    // appears in modes such as AM where the local table hides it.
    const char* const remote[] = {"xxx.....x", "xxx.....x", "xxx.x...x", "xxx.xx..x", "xxx.xx..x", "xxx..xx.x",
                                  "xxx.....x", "..x......", "..x......", "xxx......", "..x......"};
    // Three rows per mode, 33 in all: local and remote with a transmitter, and local without one.
    for (int m = 0; m <= DeviceFunctionsAbstract::DRM; ++m) {
        QTest::addRow("local %s", modeNames[m]) << false << true << m << QString(local[m]);
        QTest::addRow("remote %s", modeNames[m]) << true << true << m << QString(remote[m]);
        QString receiveOnly = QString(local[m]);
        // Position 8 is TX EQ, the one column a missing transmitter changes. AM goes from
        // "x.xx...xx" to "x.xx...x."; DIGL has a dot there already and stays as it is.
        receiveOnly[8] = '.';
        QTest::addRow("receive-only %s", modeNames[m]) << false << false << m << receiveOnly;
    }
}

void TestWindowMediators::dspTable()
{
    QFETCH(bool, remote);
    QFETCH(bool, tx);
    QFETCH(int, mode);
    QFETCH(QString, shown);

    // The starting state is compared first because the rest of the test measures changes against
    // it.
    MediatorDSP dsp;
    // A new mediator: BIN, NB1, NB2 and RX EQ shown.
    QCOMPARE(QString("%1%2%3%4%5%6%7%8%9")
                 .arg(dsp.binVisible() ? 'x' : '.').arg(dsp.nrVisible() ? 'x' : '.')
                 .arg(dsp.nb1Visible() ? 'x' : '.').arg(dsp.nb2Visible() ? 'x' : '.')
                 .arg(dsp.anfVisible() ? 'x' : '.').arg(dsp.apfVisible() ? 'x' : '.')
                 .arg(dsp.dseVisible() ? 'x' : '.').arg(dsp.rxEqVisible() ? 'x' : '.')
                 .arg(dsp.txEqVisible() ? 'x' : '.'),
             QString("x.xx...x."));

    // The arrays before, signals_, spies and after all use the column order of the expected text,
    // so one index addresses the same output in each of them.
    const bool before[9] = {dsp.binVisible(), dsp.nrVisible(), dsp.nb1Visible(), dsp.nb2Visible(), dsp.anfVisible(),
                            dsp.apfVisible(), dsp.dseVisible(), dsp.rxEqVisible(), dsp.txEqVisible()};
    using Signal = void (MediatorDSP::*)(bool);
    // The trailing underscore is needed: Qt defines "signals" as a macro, and the plain name would
    // not compile here.
    const Signal signals_[9] = {&MediatorDSP::binVisibleChanged, &MediatorDSP::nrVisibleChanged,
                                &MediatorDSP::nb1VisibleChanged, &MediatorDSP::nb2VisibleChanged,
                                &MediatorDSP::anfVisibleChanged, &MediatorDSP::apfVisibleChanged,
                                &MediatorDSP::dseVisibleChanged, &MediatorDSP::rxEqVisibleChanged,
                                &MediatorDSP::txEqVisibleChanged};
    // A QSignalSpy is a QObject and can be neither copied nor moved, so the array holds pointers.
    // The spies are declared after the mediator and are therefore destroyed before it.
    std::unique_ptr<QSignalSpy> spies[9];
    for (int i = 0; i < 9; ++i)
        spies[i] = std::make_unique<QSignalSpy>(&dsp, signals_[i]);

    // The three setters pass through intermediate states, and an output may flip more than once on
    // the way. That is why the loop below looks at the last announcement and not at the number of
    // them.
    dsp.setRemote(remote);
    dsp.setTxAvalible(tx);
    dsp.setModulation(Mode(mode));

    // Read again through the getters, so that the stored state and the announced state are checked
    // separately.
    const bool after[9] = {dsp.binVisible(), dsp.nrVisible(), dsp.nb1Visible(), dsp.nb2Visible(), dsp.anfVisible(),
                           dsp.apfVisible(), dsp.dseVisible(), dsp.rxEqVisible(), dsp.txEqVisible()};
    // Remote AM as an example: "x.xx...x." at the start has to become "xxx.....x". NR and TX EQ
    // must end with an announced true, NB2 and RX EQ with an announced false, and the others may
    // stay silent.
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(after[i], shown.at(i) == 'x');
        // The last announcement carries the final value; none when it never moved.
        if (after[i] == before[i] && spies[i]->isEmpty())
            continue;
        // Reached when the value moved or something was announced. An empty spy here means a
        // widget bound to the signal would still show the old state.
        QVERIFY2(!spies[i]->isEmpty(), qPrintable(QString("column %1 changed silently").arg(i)));
        QCOMPARE(spies[i]->last().at(0).toBool(), after[i]);
    }
    QVERIFY(spies[2]->isEmpty()); // NB1 never changes
}

// Compares two rows of the table by their signals: local USB is "xxxxxx.xx", remote USB
// "xxx.xx..x". They differ at positions 3 and 7, so NB2 and RX EQ are to be announced once each
// and the other outputs not at all.
void TestWindowMediators::dspLocalToRemoteInUsb()
{
    MediatorDSP dsp;
    dsp.setTxAvalible(true);
    dsp.setModulation(DeviceFunctionsAbstract::USB);
    // The spies come after the transmitter and the mode are set, so their counts start at zero for
    // the switch to remote. Despite its name, this one watches BIN alone.
    QSignalSpy any(&dsp, &MediatorDSP::binVisibleChanged);
    QSignalSpy nr(&dsp, &MediatorDSP::nrVisibleChanged);
    QSignalSpy anf(&dsp, &MediatorDSP::anfVisibleChanged);
    QSignalSpy apf(&dsp, &MediatorDSP::apfVisibleChanged);
    QSignalSpy dse(&dsp, &MediatorDSP::dseVisibleChanged);
    QSignalSpy txEq(&dsp, &MediatorDSP::txEqVisibleChanged);
    QSignalSpy nb2(&dsp, &MediatorDSP::nb2VisibleChanged);
    QSignalSpy rxEq(&dsp, &MediatorDSP::rxEqVisibleChanged);
    QSignalSpy remote(&dsp, &MediatorDSP::remoteChanged);

    dsp.setRemote(true);
    QCOMPARE(remote.count(), 1);
    QCOMPARE(nb2.count(), 1);
    QCOMPARE(nb2.at(0).at(0).toBool(), false);
    QCOMPARE(rxEq.count(), 1);
    QCOMPARE(rxEq.at(0).at(0).toBool(), false);
    // Counts cannot be negative, so a sum of zero proves that each of the six is zero.
    QCOMPARE(any.count() + nr.count() + anf.count() + apf.count() + dse.count() + txEq.count(), 0);

    dsp.setRemote(true); // unchanged: nothing
    QCOMPARE(remote.count(), 1);
    QCOMPARE(nb2.count(), 1);
}

// Without a transmitter both groups stay hidden in every mode. With one, exactly one group shows:
// the CW controls in CW, the microphone controls in the other ten modes.
void TestWindowMediators::trxControlView_data()
{
    QTest::addColumn<bool>("transceiver");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("mic");
    QTest::addColumn<bool>("cw");

    for (int m = 0; m <= DeviceFunctionsAbstract::DRM; ++m) {
        QTest::addRow("no transmitter %s", modeNames[m]) << false << m << false << false;
        const bool cw = m == DeviceFunctionsAbstract::CW;
        QTest::addRow("transmitter %s", modeNames[m]) << true << m << !cw << cw;
    }
}

void TestWindowMediators::trxControlView()
{
    QFETCH(bool, transceiver);
    QFETCH(int, mode);
    QFETCH(bool, mic);
    QFETCH(bool, cw);

    // The spies are attached to a new mediator whose two outputs are hidden, so one signal means
    // one step from hidden to shown.
    TrxControlViewMediator mediator(nullptr, nullptr);
    QSignalSpy micSpy(&mediator, &TrxControlViewMediator::visibleMicControlsChanged);
    QSignalSpy cwSpy(&mediator, &TrxControlViewMediator::visibleCwControlsChanged);
    // Mode first, then the transmitter, as a window learns them.
    mediator.setModulation(Mode(mode));
    // While no transmitter is known, the mode alone shows nothing, and this call makes the single
    // change. In the opposite order the controls of the starting mode could appear first and add
    // signals to the counts below.
    mediator.setTransceiver(transceiver);
    QCOMPARE(mediator.visibleMicControls(), mic);
    QCOMPARE(mediator.visibleCwControls(), cw);
    QCOMPARE(micSpy.count(), mic ? 1 : 0);
    QCOMPARE(cwSpy.count(), cw ? 1 : 0);

    // Forcing an output is still limited by the transmitter.
    mediator.setVisibleCw(true);
    // With a transmitter in USB the CW controls now show although the mode asks for the microphone
    // ones. In the rows without a transmitter the forced value has no effect.
    QCOMPARE(mediator.visibleCwControls(), transceiver);
}

// The lock needs both a transmitter and transmit mode. A transmit request made before the
// transmitter is known is dropped and not kept for later: the count is still zero after
// setTransceiver(true).
void TestWindowMediators::trxControlLock()
{
    TrxControlViewMediator mediator(nullptr, nullptr);
    QSignalSpy lock(&mediator, &TrxControlViewMediator::lockControlsInTxChanged);
    mediator.setTrxMode(true); // no transmitter: ignored
    QCOMPARE(mediator.lockControlsInTx(), false);
    QCOMPARE(lock.count(), 0);

    mediator.setTransceiver(true);
    QCOMPARE(lock.count(), 0); // the transmitter alone does not lock
    mediator.setTrxMode(true);
    mediator.setTrxMode(true);
    // The second identical call is silent, so two calls give one signal.
    QCOMPARE(lock.count(), 1);
    QCOMPARE(mediator.trxMode(), true);
    mediator.setTrxMode(false);
    QCOMPARE(lock.count(), 2);
    QCOMPARE(lock.last().at(0).toBool(), false);
}

// One table for four mediators, with "kind" choosing the class. "rx" is the first output compared
// and "txShown" the second; the DRM and microphone branches compare a single output, so their last
// column is only a filler.
void TestWindowMediators::modeMediators_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("tx");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("rx");
    QTest::addColumn<bool>("txShown");

    using D = DeviceFunctionsAbstract;
    // Eleven modes, with and without a transmitter, for four kinds: 88 rows, and the three below
    // make 91.
    for (int m = 0; m <= D::DRM; ++m) {
        for (bool tx : {false, true}) {
            const char* t = tx ? "tx" : "rx only";
            QTest::addRow("NFM %s %s", t, modeNames[m])
                << "NFM" << tx << m << (m == D::NFM || m == D::WFM) << (m == D::NFM && tx);
            // The two outputs of this kind exclude each other by mode. USB with a transmitter
            // gives rx false and txShown true; WFM gives rx true and txShown false.
            QTest::addRow("WFM %s %s", t, modeNames[m])
                << "WFM" << tx << m << (m == D::WFM) << (m != D::WFM && m != D::DRM && tx);
            // Here the first output depends on the transmitter as well, unlike the NFM and WFM
            // rows.
            QTest::addRow("DRM %s %s", t, modeNames[m]) << "DRM" << tx << m << (m == D::DRM && tx) << false;
            QTest::addRow("microphone %s %s", t, modeNames[m])
                << "MIC" << tx << m << (tx && m != D::CW && m != D::WFM && m != D::DRM) << false;
        }
    }
    // Outside the mode range: passes exclusions, fails requirements.
    QTest::newRow("WFM mode 42") << "WFM" << true << 42 << false << true;
    // The microphone rule excludes CW, WFM and DRM, and 42 is none of them, so it shows. The NFM
    // rule asks for particular modes, so 42 gives false even with a transmitter.
    QTest::newRow("microphone mode 42") << "MIC" << true << 42 << true << false;
    QTest::newRow("NFM mode 42") << "NFM" << true << 42 << false << false;
}

void TestWindowMediators::modeMediators()
{
    QFETCH(QString, kind);
    QFETCH(bool, tx);
    QFETCH(int, mode);
    QFETCH(bool, rx);
    QFETCH(bool, txShown);

    // Any kind other than the three named ones ends in the microphone branch, so a mistyped kind
    // in a row would test that class.
    if (kind == "NFM") {
        MediatorNFM m;
        m.setTxAvalible(tx);
        m.setModulation(Mode(mode));
        QCOMPARE(m.rxControlsVisible(), rx);
        QCOMPARE(m.txControlsVisible(), txShown);
    } else if (kind == "WFM") {
        MediatorWFM m;
        m.setTxAvalible(tx);
        m.setModulation(Mode(mode));
        QCOMPARE(m.rxControlsVisible(), rx);
        QCOMPARE(m.txControlsVisible(), txShown);
    } else if (kind == "DRM") {
        MediatorDRM m;
        m.setTxAvalible(tx);
        m.setModulation(Mode(mode));
        QCOMPARE(m.rxControlsVisible(), rx);
    } else {
        MediatorMicrophone m;
        QSignalSpy visible(&m, &MediatorMicrophone::visibleChanged);
        // The mode goes in before the transmitter, so the output changes at most once, when the
        // transmitter arrives. The exact count below relies on this order.
        m.setModulation(Mode(mode));
        m.setTxAvalible(tx);
        QCOMPARE(m.visible(), rx);
        QCOMPARE(visible.count(), rx ? 1 : 0);
    }
}

void TestWindowMediators::emissionPolicies()
{
    // Computed outputs are announced after every accepted input change...
    MediatorNFM nfm;
    QSignalSpy rx(&nfm, &MediatorNFM::rxControlsVisibleChanged);
    QSignalSpy tx(&nfm, &MediatorNFM::txControlsVisibleChanged);
    QSignalSpy mode(&nfm, &MediatorNFM::modulationChanged);
    nfm.setModulation(DeviceFunctionsAbstract::USB);
    nfm.setTxAvalible(true);
    // Two accepted inputs give two announcements per output, although the receive controls stay
    // hidden in USB when the transmitter is added. Receivers of these signals have to tolerate
    // repeated values.
    QCOMPARE(rx.count(), 2);
    QCOMPARE(tx.count(), 2);
    QCOMPARE(mode.count(), 1);
    // ...and nothing at all for an unchanged input.
    nfm.setModulation(DeviceFunctionsAbstract::USB);
    nfm.setTxAvalible(true);
    QCOMPARE(rx.count(), 2);
    QCOMPARE(mode.count(), 1);

    // Stored outputs only when they change.
    MediatorMicrophone mic;
    QSignalSpy visible(&mic, &MediatorMicrophone::visibleChanged);
    // The transmitter and USB together show the control once. LSB keeps it shown and adds no
    // signal, so the count is 1 after three calls; CW then hides it and makes it 2.
    mic.setTxAvalible(true);
    mic.setModulation(DeviceFunctionsAbstract::USB);
    mic.setModulation(DeviceFunctionsAbstract::LSB);
    QCOMPARE(visible.count(), 1);
    mic.setModulation(DeviceFunctionsAbstract::CW);
    QCOMPARE(visible.count(), 2);
    QCOMPARE(visible.last().at(0).toBool(), false);
}

// The output follows the remote input, and it is announced after each accepted change of any
// input. The second signal therefore repeats true after a mode change, while the repeated
// setRemote(true) is dropped before anything is sent.
void TestWindowMediators::remoteMediator()
{
    MediatorRemote m;
    QSignalSpy out(&m, &MediatorRemote::visibleRemoteControlsChanged);
    QSignalSpy remote(&m, &MediatorRemote::remoteChanged);
    m.setRemote(true);
    QCOMPARE(remote.count(), 1);
    QCOMPARE(out.count(), 1);
    QCOMPARE(out.last().at(0).toBool(), true);
    m.setModulation(DeviceFunctionsAbstract::USB); // re-announced unchanged
    QCOMPARE(out.count(), 2);
    QCOMPARE(out.last().at(0).toBool(), true);
    m.setRemote(true);
    QCOMPARE(out.count(), 2);
    m.setRemote(false);
    QCOMPARE(out.last().at(0).toBool(), false);
}

void TestWindowMediators::mainWindowSize_data()
{
    // "both" stands for two inputs, the second receiver shown and placed horizontally. "rxWidth"
    // is the expected minimum for one receiver column and "width" that of the whole window.
    QTest::addColumn<bool>("highDpi");
    QTest::addColumn<bool>("tx");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("both");
    QTest::addColumn<bool>("atu");
    QTest::addColumn<bool>("tz5");
    QTest::addColumn<bool>("tz5Gui");
    QTest::addColumn<int>("rxWidth");
    QTest::addColumn<int>("width");

    //                                   hd     tx     remote both   atu    tz5    tz5Gui
    QTest::newRow("new") << false << false << false << false << false << false << false << 800 << 800;
    QTest::newRow("remote") << false << false << true << false << false << false << false << 860 << 860;
    // Side by side the window needs two columns: 2 * 800 = 1600. With a transmitter the column is
    // also 800 here, not 860, and the ATU row below adds nothing to the 1600.
    QTest::newRow("rx only, rx2 beside") << false << false << false << true << false << false << false << 800 << 1600;
    QTest::newRow("tx remote") << false << true << true << false << true << false << false << 860 << 860;
    QTest::newRow("tx rx2 beside") << false << true << false << true << false << false << false << 800 << 1600;
    QTest::newRow("tx rx2 beside atu") << false << true << false << true << true << false << false << 800 << 1600;
    QTest::newRow("tx") << false << true << false << false << false << false << false << 860 << 860;
    // The extras add to the window and not to the column: 860 + 86 = 946 with the ATU, 860 + 154 =
    // 1014 with TZ5, and 860 + 86 + 154 = 1100 with both. With the TZ5 GUI as well the total is
    // 1250.
    QTest::newRow("tx atu") << false << true << false << false << true << false << false << 860 << 946;
    QTest::newRow("tx tz5") << false << true << false << false << false << true << false << 860 << 1014;
    QTest::newRow("tx tz5 atu") << false << true << false << false << true << true << false << 860 << 1100;
    QTest::newRow("tx tz5 gui") << false << true << false << false << true << true << true << 860 << 1250;
    QTest::newRow("hd") << true << false << false << false << false << false << false << 1200 << 1200;
    QTest::newRow("hd remote") << true << false << true << false << false << false << false << 1380 << 1380;
    QTest::newRow("hd tx remote") << true << true << true << false << true << false << false << 1450 << 1450;
    QTest::newRow("hd rx only, rx2 beside") << true << false << false << true << false << false << false << 1200 << 2400;
    // High density has its own figures, not scaled ones: 1200 + 125 = 1325 for the ATU and 1200 +
    // 194 = 1394 for TZ5. With the GUI the width is 1375, less than for TZ5 alone.
    QTest::newRow("hd tx atu") << true << true << false << false << true << false << false << 1200 << 1325;
    QTest::newRow("hd tx tz5") << true << true << false << false << false << true << false << 1200 << 1394;
    QTest::newRow("hd tx tz5 gui atu") << true << true << false << false << true << true << true << 1200 << 1375;
}

void TestWindowMediators::mainWindowSize()
{
    QFETCH(bool, highDpi);
    QFETCH(bool, tx);
    QFETCH(bool, remote);
    QFETCH(bool, both);
    QFETCH(bool, atu);
    QFETCH(bool, tz5);
    QFETCH(bool, tz5Gui);
    QFETCH(int, rxWidth);
    QFETCH(int, width);

    MediatorMainWindowSize size;
    QCOMPARE(size.minimumRxWidth(), 800);
    QCOMPARE(size.minimumWidth(), 800);
    QSignalSpy widthSpy(&size, &MediatorMainWindowSize::minimumWidthChanged);
    size.setHighDpi(highDpi);
    size.setTxAvalible(tx);
    size.setRemote(remote);
    // Both flags get the same value, because showing the second receiver and laying it out
    // horizontally are each needed for two columns.
    size.setRx2Visible(both);
    size.setRx2HorizontalView(both);
    size.setAtu(atu);
    size.setTZ5(tz5);
    size.setTZ5Gui(tz5Gui);
    // The actual width must not leak into the minimum; a value far above every expected one would
    // show at once.
    size.setWidth(12345);
    QCOMPARE(size.minimumRxWidth(), rxWidth);
    QCOMPARE(size.minimumWidth(), width);
    // The "new" row never leaves 800, so its spy may be empty, and last() must not be called on an
    // empty list.
    if (width != 800)
        QCOMPARE(widthSpy.last().at(0).toInt(), width);
}

// The two receivers side by side only where the screen has room for both
// columns; on a narrower screen the second one goes below the first and the
// window keeps the width of one.
void TestWindowMediators::mainWindowSizeRoom_data()
{
    QTest::addColumn<bool>("highDpi");
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("sideBySide");
    QTest::addColumn<int>("width");
    // A room of 0 means no limit, not no space.
    QTest::newRow("no limit") << false << 0 << true << 1600;
    QTest::newRow("1920 wide") << false << 1912 << true << 1600;
    // The limit is inclusive: 1600 available for two columns of 800 is enough.
    QTest::newRow("just room") << false << 1600 << true << 1600;
    // 1272 is less than 1600, so the receivers are stacked, and the single column takes the 860 of
    // a window with a transmitter.
    QTest::newRow("1280 wide") << false << 1272 << false << 860;
    // Two columns of 1200 need 2400, so the 1912 that suffices at normal density is too little
    // here.
    QTest::newRow("high density, 1920 wide") << true << 1912 << false << 1200;
}

void TestWindowMediators::mainWindowSizeRoom()
{
    QFETCH(bool, highDpi);
    QFETCH(int, room);
    QFETCH(bool, sideBySide);
    QFETCH(int, width);

    MediatorMainWindowSize size;
    QSignalSpy placed(&size, &MediatorMainWindowSize::sideBySideChanged);
    size.setTxAvalible(true);
    size.setHighDpi(highDpi);
    // The room is set before the second receiver is shown. The placement is then decided once,
    // which gives one signal or none below.
    size.setRoomWidth(room);
    size.setRx2HorizontalView(true);
    QVERIFY(!size.sideBySide()); // not shown yet
    size.setRx2Visible(true);
    QCOMPARE(size.sideBySide(), sideBySide);
    QCOMPARE(size.minimumWidth(), width);
    QCOMPARE(placed.count(), sideBySide ? 1 : 0);
    // A wider screen later (the window moved): side by side again.
    size.setRoomWidth(0);
    // Lifting the limit has to bring back the two columns without the receiver flags being set
    // again.
    QVERIFY(size.sideBySide());
    QCOMPARE(size.minimumWidth(), highDpi ? 2400 : 1600);
}

void TestWindowMediators::mainWindowSizeSignals()
{
    MediatorMainWindowSize size;
    QSignalSpy atu(&size, &MediatorMainWindowSize::atuChanged);
    QSignalSpy ant(&size, &MediatorMainWindowSize::antSwitcherChanged);
    QSignalSpy width(&size, &MediatorMainWindowSize::minimumWidthChanged);
    QSignalSpy rxWidth(&size, &MediatorMainWindowSize::minimumRxWidthChanged);
    size.setAtu(true);
    size.setAtu(true);
    QCOMPARE(atu.count(), 1);
    QCOMPARE(atu.at(0).at(0).toBool(), true);
    QCOMPARE(width.count(), 0); // no transmitter: the ATU adds nothing
    size.setAntSwitcher(true);
    QCOMPARE(ant.count(), 1);
    QCOMPARE(size.antSwitcher(), true);
    QCOMPARE(width.count(), 0); // stored and announced, not in the widths
    // Both minimum widths go from 800 to 1200 in this one step, and each is announced once.
    size.setHighDpi(true);
    QCOMPARE(width.count(), 1);
    QCOMPARE(rxWidth.count(), 1);
    QCOMPARE(rxWidth.at(0).at(0).toInt(), 1200);
}

void TestWindowMediators::txControls_data()
{
    QTest::addColumn<bool>("tx");
    QTest::addColumn<bool>("remote");
    // One entry per transceiver; the modes travel as int and are cast back to Mode in the body.
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<bool>("controls");
    QTest::addColumn<bool>("monMenu");

    using D = DeviceFunctionsAbstract;
    // The controls need a transmitter and at least one transceiver in a mode other than WFM and
    // DRM, so CW beside WFM is enough. The monitor menu additionally needs local operation: local
    // USB shows it, remote USB does not.
    QTest::newRow("no transmitter") << false << false << QList<int>{D::USB} << false << false;
    QTest::newRow("local USB") << true << false << QList<int>{D::USB} << true << true;
    QTest::newRow("remote USB") << true << true << QList<int>{D::USB} << true << false;
    QTest::newRow("WFM and DRM only") << true << false << QList<int>{D::WFM, D::DRM} << false << false;
    QTest::newRow("WFM and CW") << true << false << QList<int>{D::WFM, D::CW} << true << true;
    QTest::newRow("remote DRM and AM") << true << true << QList<int>{D::DRM, D::AM} << true << false;
}

void TestWindowMediators::txControls()
{
    QFETCH(bool, tx);
    QFETCH(bool, remote);
    QFETCH(QList<int>, modes);
    QFETCH(bool, controls);
    QFETCH(bool, monMenu);

    MediatorTxControls m;
    QSignalSpy controlsSpy(&m, &MediatorTxControls::txControlsVisibleChanged);
    // Every transceiver first in WFM: nothing to transmit.
    for (int i = 0; i < modes.size(); ++i)
        m.setModulation(unsigned(i), DeviceFunctionsAbstract::WFM);
    m.setRemote(remote);
    m.setTxAvalible(tx);
    // Hidden here in every row, with or without a transmitter, which gives the signal count below
    // a fixed start.
    QCOMPARE(m.txControlsVisible(), false);
    for (int i = 0; i < modes.size(); ++i)
        m.setModulation(unsigned(i), Mode(modes.at(i)));
    QCOMPARE(m.txControlsVisible(), controls);
    QCOMPARE(m.txMonMenuVisible(), monMenu);
    // One change at most, however many transceivers there are. In "remote DRM and AM" the first
    // stays without transmission in DRM, and AM on the second shows the controls.
    QCOMPARE(controlsSpy.count(), controls ? 1 : 0);
}

// Setting the mode of index 3 on a new mediator extends the list to four entries. Index 0 reads
// AM, while the skipped indexes 1 and 2 take the mode given for 3.
void TestWindowMediators::txControlsGrowsModeList()
{
    MediatorTxControls m;
    QSignalSpy changed(&m, &MediatorTxControls::modulationChanged);
    m.setModulation(3, DeviceFunctionsAbstract::USB);
    QCOMPARE(m.modeCount(), 4);
    QCOMPARE(m.modulation(0), DeviceFunctionsAbstract::AM);
    for (unsigned i = 1; i < 4; ++i)
        QCOMPARE(m.modulation(i), DeviceFunctionsAbstract::USB);
    // Growing by several entries is still one change, and repeating the same mode is none.
    QCOMPARE(changed.count(), 1);
    m.setModulation(3, DeviceFunctionsAbstract::USB);
    QCOMPARE(changed.count(), 1);
}

// Creates a QCoreApplication, so no display is needed and no widget may be made in these tests.
// The moc file is included below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestWindowMediators)
#include "tst_window_mediators.moc"
