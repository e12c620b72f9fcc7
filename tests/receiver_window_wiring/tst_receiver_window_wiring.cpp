// The transceiver window's connections, its remote inputs (CAT, control
// panels, state hub, synchronisation, shared TCI state), its remote tuning
// and its settings and profile. CAT and panel requests are sent by fixture
// plug-ins that the real loaders found in the test's application folder, so
// they reach the window over the joined buses.

#include "AmateurBands.h"
#include "AntSaver.h"
#include "AntSwitcher.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "CatAbstract.h"
#include "CatLoader.h"
#include "CwSync.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "FunctionsKalyx2.h"
#include "KeyControl.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "ModulationWidget.h"
#include "NfmSync.h"
#include "Panorama.h"
#include "PultexAbstract.h"
#include "PultexLoader.h"
#include "Scale.h"
#include "SensorsControl.h"
#include "SyncControl.h"
#include "eSyncDatagram.h"
#include "TarvSlider.h"
#include "TciCommandReceiver.h"
#include "TciManager.h"
#include "TciParser.h"
#include "VacManager.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"
#include "tarvVolumeControl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWidgetAction>
#include "IniKeys.h"

#include <QtTest>

#include <cmath>

#include <functional>
#include <memory>
#include <vector>

using Mode = DeviceFunctionsAbstract::Mode;

namespace {

// The device plug-in's capabilities with the transmitter and microphone
// counts adjustable.
class Device : public FunctionsKalyx2
{
public:
    // The indices used throughout the tests refer to this band table: band 3 is the 40M band with
    // a default centre of 7 100 000 Hz, and band 14 is the last one, GEN, which accepts any
    // centre. Changing the table shifts the expected values of the band, zoom and settings tests.
    Device() : FunctionsKalyx2(AmateurBands::fourteen()) {}
    // A negative count means "use the plug-in's own answer". Zero cannot serve for that, because 0
    // transmitters is a real case: catMute() uses it for a receive-only radio.
    int transmitters = -1;
    int microphones = -1;
    // The sign is tested before the conversion to uint; otherwise -1 would turn into a huge
    // channel count.
    uint txMaxChannel() override { return transmitters < 0 ? FunctionsKalyx2::txMaxChannel() : uint(transmitters); }
    QList<MIC> listMicrophones() override
    {
        if (microphones < 0)
            return FunctionsKalyx2::listMicrophones();
        QList<MIC> list;
        // Ids count from 0 and names from 1, so microphones = 3 yields ids 0, 1, 2 named "Mic 1",
        // "Mic 2", "Mic 3". A count of 0 gives an empty list.
        for (int i = 0; i < microphones; ++i)
            list << MIC{i, QStringLiteral("Mic %1").arg(i + 1)};
        return list;
    }
};

// QObject::receivers() of any object.
struct ReceiverCount : QObject
{
    // Expects the string that SIGNAL() builds, with its leading code digit. The count is of
    // connections, not of distinct receivers, so an object connected twice to one signal counts
    // twice; that is what lets the tests notice a doubled connection.
    static int of(const QObject* o, const char* signal)
    {
        // receivers() is protected in QObject. Naming it through the derived struct passes the
        // access check, yet the resulting pointer has type "member of QObject" and can therefore
        // be called on an object of another class. Writing &QObject::receivers here would not
        // compile.
        int (QObject::*count)(const char*) const = &ReceiverCount::receivers;
        return (o->*count)(signal);
    }
};

// A bus message as a plug-in's bus object packs it.
QVariant message(const std::function<void(tarvCommand&)>& build)
{
    // A throw-away bus object does the encoding, so a request is packed by the same code that
    // packs real ones. `build` calls one sending method on it, and the emitted variant is caught
    // before the function returns. With several calls only the last message survives, and with
    // none the result is an invalid QVariant.
    tarvCommand encoder(false, false);
    QVariant out;
    // A lambda connected without a context object runs directly inside the emission, so `out` is
    // filled by the time `build` returns. Capturing by reference is sound because both locals live
    // in the same scope.
    QObject::connect(&encoder, &tarvCommand::sCommand, [&out](QVariant v) { out = v; });
    build(encoder);
    return out;
}

// The program's side: main bus, state hub, options, the CAT and panel
// loaders with their fixture plug-ins, and the windows.
struct Rig
{
    // Member order matters here. The windows receive pointers to the bus, loader, options and
    // device and are attached to the two plug-in buses, so they are declared last: C++ destroys
    // members in reverse order, and the windows go while everything they point to still exists.
    tarvCommand bus{false, false};
    ManagerLoader loader;
    tarvOptions options{&bus, false};
    Device device;
    CatLoader cat{false, false};
    PultexLoader panels{false, false};
    std::vector<std::unique_ptr<tarvReceiverWindow>> windows;

    // Both counts default to -1, the plug-in's own values. A count of 0 windows gives a bare rig,
    // which the connection tests use to take their baseline before calling add() themselves.
    explicit Rig(int count = 1, int microphones = -1, int transmitters = -1)
    {
        // The device has to report its final counts before the microphone store is sized and
        // before a window is built from it, hence the assignments come first.
        device.microphones = microphones;
        device.transmitters = transmitters;
        // The microphone store sized as the main window sizes it.
        MicSync::instance()->init(unsigned(device.listMicrophones().size()) + 1);
        // Windows are numbered in creation order, so with count = 2 window 0 serves transceiver 0
        // and window 1 serves transceiver 1.
        for (int i = 0; i < count; ++i)
            add();
    }
    // Builds a window, lays out its controls for the device and attaches both plug-in buses. A
    // test that calls setCatCmd() or setPultexCmd() afterwards with the same bus is therefore
    // attaching a second time, which busAttachments() and panelIfDetentTunesOneStep() do on
    // purpose.
    tarvReceiverWindow& add()
    {
        // Taken before the push, so the first window gets transceiver 0. Requests in the tests
        // address windows by this number.
        const unsigned trx = unsigned(windows.size());
        windows.push_back(std::make_unique<tarvReceiverWindow>(&device, &bus, &options, &loader, trx));
        tarvReceiverWindow& w = *windows.back();
        w.reinitGui(&device);
        // No event loop runs between the steps of a test, so objects handed to deleteLater() while
        // the controls were laid out would linger. Asking for the deferred deletes now keeps them
        // out of later findChild() searches and receiver counts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.setCatCmd(cat.getCmd());
        w.setPultexCmd(panels.getCmd());
        return w;
    }
    tarvReceiverWindow& w(int i = 0) { return *windows.at(size_t(i)); }
    // One hub per rig, shared by its windows through the loader. A signal emitted on it is offered
    // to every window, and the transceiver number in the arguments decides which one acts.
    DeviceManagerAbstract* hub() { return loader.getManager(); }
    // Sends a request the way a CAT program's plug-in would: the message is packed, handed to the
    // first loaded plug-in's sendBus, and travels over the joined bus to the windows. The direct
    // call means the plug-in has run when this returns, so tests can check the window on the next
    // line.
    void fromCat(const std::function<void(tarvCommand&)>& build)
    {
        // QVERIFY in a helper leaves only the helper. The test is marked as failed, but the
        // calling function goes on to its next statement.
        QVERIFY(!cat.plugins().isEmpty());
        // The method is looked up by name at run time, so a plug-in without an invokable
        // sendBus(QVariant) makes invokeMethod return false and fails here instead of silently
        // sending nothing.
        QVERIFY(QMetaObject::invokeMethod(cat.plugins().first(), "sendBus", Qt::DirectConnection,
                                          Q_ARG(QVariant, message(build))));
    }
    // The counterpart of fromCat() for control panels, with the same direct call and the same
    // first-plug-in rule.
    void fromPanel(const std::function<void(tarvCommand&)>& build)
    {
        QVERIFY(!panels.plugins().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(panels.plugins().first(), "sendBus", Qt::DirectConnection,
                                          Q_ARG(QVariant, message(build))));
    }
    // In the tree or in a menu's panel.
    template <class T>
    T* named(const char* name, int window = 0)
    {
        // The window's own object tree is searched first, as it covers most controls. The result
        // may be null when the name or the type does not match, and the shortcuts below pass that
        // null on.
        if (T* t = w(window).findChild<T*>(QLatin1String(name)))
            return t;
        // Widgets shown inside a menu hang on a QWidgetAction and need not be children of the
        // window, so the tree search can miss them. Each action's default widget is searched as a
        // second tree.
        for (QWidgetAction* a : w(window).findChildren<QWidgetAction*>())
            if (QWidget* d = a->defaultWidget()) {
                // findChild() looks at descendants only, so the panel widget itself has to be
                // compared separately.
                if (auto* t = qobject_cast<T*>(d); t && d->objectName() == QLatin1String(name))
                    return t;
                if (T* t = d->findChild<T*>(QLatin1String(name)))
                    return t;
            }
        return nullptr;
    }
    QPushButton* button(const char* name, int window = 0) { return named<QPushButton>(name, window); }
    TarvSlider* slider(const char* name, int window = 0) { return named<TarvSlider>(name, window); }
    Scale* scaleA(int window = 0) { return named<Scale>("ScaleVFOA", window); }
    Scale* scaleB(int window = 0) { return named<Scale>("ScaleVFOB", window); }
    // Button 0 of the group selects VFO A for transmission and button 1 selects VFO B. The group
    // must exist, as it is used without a null check.
    QPushButton* vfoTx(int id, int window = 0)
    {
        return qobject_cast<QPushButton*>(named<QButtonGroup>("GroupVfoTx", window)->button(id));
    }
    // Looks in the options dialog and not in a window, since options are shared by all windows of
    // the rig.
    QCheckBox* option(const char* name) { return options.findChild<QCheckBox*>(QLatin1String(name)); }

    // VFO A on `hz` with the panorama centred `hz - offset`, at `rate` Hz.
    void tuneTo(double hz, double offset = 0.0, double rate = 192000.0, int window = 0)
    {
        // The limits are opened to 0..500 MHz before anything is tuned, so that no later step is
        // cut. With hz = 7 100 000 and offset = 20 000 the centre becomes 7 080 000, the filter
        // marker sits at +20 000 and the display shows 7 100 000: centre plus offset equals the
        // VFO.
        Panorama* p = w(window).panorama();
        p->setLimits(0.0, 500000000.0);
        p->setSampleRate(rate);
        p->setCenterFreq(hz - offset, true);
        p->setFilterAFreq(offset, true);
        // Set last, so that the display ends on the exact frequency whatever the panorama calls
        // before it triggered.
        scaleA(window)->setFreq(hz);
    }
};

// One shared object for the whole process. What a test leaves in it is still there for the next
// one, which is why init() resets it.
Kestrova::TciTrxState& tci()
{
    return TciManager::instance().trxState();
}

} // namespace

// Qt Test runs the private slots as tests, in the order of declaration, and takes the rows of a
// test from the slot of the same name with _data appended. One instance serves the whole run, so
// the temporary folder is shared and each test that writes a file uses its own file name.
class tst_receiver_window_wiring : public QObject
{
    Q_OBJECT

private slots:
    // Called by Qt Test before every test and also before every data row, not just once per test
    // function.
    void init();

    void connections_data();
    void connections();
    void busAttachments();
    void sharedCutOnDestruction();

    void catVfo_data();
    void catVfo();
    void catMode();
    void catCwSpeedReachesEveryWindow();
    void catMute_data();
    void catMute();
    void catSplit();
    void catDetached();

    void panelBandAndModeWrap_data();
    void panelBandAndModeWrap();
    void panelZoom_data();
    void panelZoom();
    void panelFilter_data();
    void panelFilter();
    void panelMoxNeedsEnabledButton();
    void panelIfDetentTunesOneStep();

    void hubLock();
    void hubVfoEquality_data();
    void hubVfoEquality();
    void hubAgcPastList();
    void hubDriveFraction();
    void hubMicSwitchWraps();
    void hubIqRecordFollowsState_data();
    void hubIqRecordFollowsState();
    void tciMoxRefusedWhileDisabled();
    void tciMoxFollowedWhileEnabled();
    void tciModeNotifiedBeforeTheWindowFollows_data();
    void tciModeNotifiedBeforeTheWindowFollows();
    void syncModeRules_data();
    void syncModeRules();
    void syncRitAndFilter_data();
    void syncRitAndFilter();

    void panelIfGrid_data();
    void panelIfGrid();
    void ifWindow_data();
    void ifWindow();

    void settingsRoundTrip();
    void settingsFallbacks_data();
    void settingsFallbacks();
    void settingsTimedSteps();
    void profileRoundTrip();
    void profileMicCount();

private:
    QTemporaryDir m_dir;
    // Filled by connections_data() and read by connections(), which needs the whole list in its
    // first row to count all signals on one rig.
    QList<QByteArray> m_rows; // "source signal" of every connection row
};

void tst_receiver_window_wiring::init()
{
    // Two transceivers are needed by the tests with two windows. The limits undo catVfo(), which
    // narrows them to 0.1..30 MHz and leaves them that way.
    tci().setTrxCount(2);
    tci().setVfoLimits(0, 500000000);
    // hubLock() and settingsFallbacks() switch drive synchronisation on. A failed check returns
    // early from a test, so restoring at the end of that test alone would not be enough.
    DriveControl::instance()->setSync(false);
    // A transmit or tune state left from an earlier test would reach the new windows through the
    // shared state and block tuning or mode changes in them.
    for (unsigned t = 0; t < 2; ++t) {
        tci().setTrx(t, false);
        tci().setTune(t, false);
    }
}

// ---- connections --------------------------------------------------------------

void tst_receiver_window_wiring::connections_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("signal");
    // Receivers each window adds: the window itself, and for a few signals a
    // second one that the window makes for another object (named at the row).
    QTest::addColumn<int>("perWindow");
    m_rows.clear();
    // Adds one table row and the matching key. The default of 1 covers signals that only the
    // window itself takes; rows with 2 say above them which other object the window connects.
    auto row = [this](const char* source, const char* signal, int perWindow = 1) {
        // SIGNAL() puts a code digit in front of the signature, and signal + 1 skips it for the
        // row's title, giving for example "hub bandUp(uint)". The stored column keeps the digit
        // because receivers() needs it.
        QTest::newRow(qPrintable(QString::fromLatin1(source) + ' ' + QLatin1String(signal + 1)))
            << QString::fromLatin1(source) << QByteArray(signal) << perWindow;
        // Source and signal are joined by a space. Source names contain none, so the first space
        // in the key marks where to split it again.
        m_rows << QByteArray(source) + ' ' + QByteArray(signal);
    };
    // State hub.
    row("hub", SIGNAL(ctcssLevelChanged(int)));
    row("hub", SIGNAL(switchBand(uint,uint)));
    row("hub", SIGNAL(zoomAddChanged(uint)));
    row("hub", SIGNAL(zoomSubChanged(uint)));
    row("hub", SIGNAL(modUpChanged(uint)));
    row("hub", SIGNAL(modDownChanged(uint)));
    row("hub", SIGNAL(filterUpChanged(uint)));
    row("hub", SIGNAL(filterDownChanged(uint)));
    row("hub", SIGNAL(bandChanged(uint,uint)));
    row("hub", SIGNAL(modeChanged(uint,uint)));
    row("hub", SIGNAL(agcChanged(uint,uint)));
    row("hub", SIGNAL(qMemUndo(uint)));
    row("hub", SIGNAL(qMemRedo(uint)));
    row("hub", SIGNAL(rfChanged(uint,double)));
    row("hub", SIGNAL(driveChanged(uint,double)));
    row("hub", SIGNAL(toneDriveChanged(uint,double)));
    row("hub", SIGNAL(micGainChanged(uint,double)));
    row("hub", SIGNAL(volumeChanged(uint,uint,double)));
    row("hub", SIGNAL(balanceChanged(uint,uint,double)));
    row("hub", SIGNAL(bandFilterChanged(uint,double,double)));
    row("hub", SIGNAL(vfoChanged(uint,uint,double)));
    row("hub", SIGNAL(oscChanged(uint,double)));
    row("hub", SIGNAL(ifChanged(uint,double)));
    row("hub", SIGNAL(splitChanged(uint,bool)));
    row("hub", SIGNAL(subRxChanged(uint,bool)));
    row("hub", SIGNAL(binChanged(uint,bool)));
    row("hub", SIGNAL(nrChanged(uint,bool)));
    row("hub", SIGNAL(anfChanged(uint,bool)));
    row("hub", SIGNAL(nb1Changed(uint,bool)));
    row("hub", SIGNAL(nb2Changed(uint,bool)));
    row("hub", SIGNAL(rxEqChanged(uint,bool)));
    row("hub", SIGNAL(txEqChanged(uint,bool)));
    row("hub", SIGNAL(muteChanged(uint,bool)));
    row("hub", SIGNAL(rxEqLevelsChanged(uint,uint,double)));
    row("hub", SIGNAL(moxChanged(uint,bool)));
    row("hub", SIGNAL(toneChanged(uint,bool)));
    row("hub", SIGNAL(lockChanged(uint,bool)));
    row("hub", SIGNAL(vfoaToVfob(uint)));
    row("hub", SIGNAL(vfobToVfoa(uint)));
    row("hub", SIGNAL(vfoaSwapVfob(uint)));
    row("hub", SIGNAL(compChanged(bool)));
    row("hub", SIGNAL(micSw()));
    row("hub", SIGNAL(vfoStepIdChanged(uint,uint)));
    row("hub", SIGNAL(ritChanged(uint,bool)));
    row("hub", SIGNAL(xitChanged(uint,bool)));
    row("hub", SIGNAL(ritOffsetChanged(uint,double)));
    row("hub", SIGNAL(xitOffsetChanged(uint,double)));
    row("hub", SIGNAL(panelTuneIF(uint,int)));
    row("hub", SIGNAL(panelTuneVfo(uint,uint,int)));
    row("hub", SIGNAL(sqlChanged(uint,bool)));
    row("hub", SIGNAL(voxChanged(uint,bool)));
    row("hub", SIGNAL(recIQtoGUI(uint,bool)));
    row("hub", SIGNAL(sqlLevelChanged(uint,double)));
    row("hub", SIGNAL(eibiShow(uint,bool)));
    row("hub", SIGNAL(mainVolumeChanged(double)));
    row("hub", SIGNAL(swVoicePlay(uint)));
    row("hub", SIGNAL(swVoicePlayTx(uint)));
    row("hub", SIGNAL(swVoiceRec(uint)));
    row("hub", SIGNAL(showEQ(uint)));
    row("hub", SIGNAL(showMixer(uint)));
    row("hub", SIGNAL(switchNF(uint)));
    row("hub", SIGNAL(paProtectionAlert(QString)));
    row("hub", SIGNAL(swCtcss(uint)));
    row("hub", SIGNAL(swRptr(uint)));
    row("hub", SIGNAL(swEiBi(uint)));
    row("hub", SIGNAL(swBurstTone(uint)));
    row("hub", SIGNAL(saveToMem(uint)));
    row("hub", SIGNAL(currentBand(uint,QString)));
    row("hub", SIGNAL(currentMode(uint,QString)));
    row("hub", SIGNAL(bandUp(uint)));
    row("hub", SIGNAL(bandDown(uint)));
    row("hub", SIGNAL(modeUp(uint)));
    row("hub", SIGNAL(modeDown(uint)));
    row("hub", SIGNAL(freqUp(uint)));
    row("hub", SIGNAL(freqDown(uint)));
    row("hub", SIGNAL(vfoaUp(uint)));
    row("hub", SIGNAL(vfoaDown(uint)));
    row("hub", SIGNAL(vfobUp(uint)));
    row("hub", SIGNAL(vfobDown(uint)));
    row("hub", SIGNAL(freqUpx100(uint)));
    row("hub", SIGNAL(freqDownx100(uint)));
    row("hub", SIGNAL(vfoaUpx100(uint)));
    row("hub", SIGNAL(vfoaDownx100(uint)));
    row("hub", SIGNAL(vfobUpx100(uint)));
    row("hub", SIGNAL(vfobDownx100(uint)));
    row("hub", SIGNAL(wfmStereoChanged(uint,bool)));
    row("hub", SIGNAL(apfChanged(uint,bool)));
    row("hub", SIGNAL(dseChanged(uint,bool)));
    row("hub", SIGNAL(switchedApf(uint)));
    row("hub", SIGNAL(mixerVfoMode(uint,int)));
    row("hub", SIGNAL(forceToRx(QString)));
    row("hub", SIGNAL(postInit()));
    row("hub", SIGNAL(adcOverflow()));
    row("hub", SIGNAL(powerMeterMax(int)));
    // Synchronisation client and stores.
    row("sync", SIGNAL(changedVFOA(quint32,double)));
    row("sync", SIGNAL(changedVFOB(quint32,double)));
    row("sync", SIGNAL(changedModulation(quint32,int)));
    row("sync", SIGNAL(changedRitEnable(quint32,bool)));
    row("sync", SIGNAL(changedRitOffset(quint32,int)));
    row("sync", SIGNAL(changedFilter(quint32,int,int)));
    row("drive", SIGNAL(syncChanged(bool)));
    row("bus", SIGNAL(sCtcssLevel(int)));
    // Antenna switcher and its per-band memory.
    // The four index signals also reach the window's antenna relay indicator.
    row("ant", SIGNAL(rxHfChanged(int)), 2);
    row("ant", SIGNAL(txHfChanged(int)), 2);
    row("ant", SIGNAL(rxVhfChanged(int)), 2);
    row("ant", SIGNAL(txVhfChanged(int)), 2);
    row("ant", SIGNAL(rxAntChanged(int,bool)));
    row("ant", SIGNAL(savePerBandChanged(bool)));
    row("ant", SIGNAL(rxOnlyChanged(bool)));
    row("ant", SIGNAL(restoreHfAnt(int)));
    // An overload of the txHfChanged(int) row above. The argument types are part of the signal
    // string, so the two rows have different keys and are counted separately, here with one
    // receiver per window and there with two.
    row("ant", SIGNAL(txHfChanged(uint,uint)));
    row("ant", SIGNAL(txHfEnableChanged(int,bool)));
    row("saver", SIGNAL(txStateChanged()));
    // Front-panel keys and knobs.
    row("keys", SIGNAL(playChanged(quint32)));
    row("keys", SIGNAL(playTxChanged(quint32)));
    row("keys", SIGNAL(recChanged(quint32)));
    row("knob", SIGNAL(vfoChanged(quint32,quint32,int)));
    row("knob", SIGNAL(ifChanged(quint32,quint32,int)));
    // The second pair of VFO and IF signals is separate from the first two rows, so each of the
    // four must have its own connection.
    row("knob", SIGNAL(vfoChanged2(quint32,quint32,int)));
    row("knob", SIGNAL(ifChanged2(quint32,quint32,int)));
    row("knob", SIGNAL(stepsSQLChanged(quint32,int)));
    row("knob", SIGNAL(stepsSHIFTChanged(quint32,int)));
    row("knob", SIGNAL(stepsWIDTHChanged(quint32,int)));
    row("knob", SIGNAL(stepsRFChanged(quint32,int)));
    row("knob", SIGNAL(stepsPwrChanged(int)));
    row("knob", SIGNAL(stepsMicChanged(int)));
    row("knob", SIGNAL(stepChanged(int)));
    row("knob", SIGNAL(stepsCWChanged(int)));
    // Stores, sensors and cables.
    // Also reaches the window's microphone selector.
    row("mic", SIGNAL(currentIndexChanged(uint)), 2);
    row("mic", SIGNAL(valueChanged(uint,int)));
    row("cw", SIGNAL(cwParamChanged(SDR::CwParam)));
    row("sensors", SIGNAL(rxAdcChanged(uint,float,float)));
    row("sensors", SIGNAL(rxDbmChanged(uint,uint,float)));
    row("sensors", SIGNAL(wfmStereoChanged(uint,bool)));
    row("sensors", SIGNAL(powerRmsChanged(float)));
    row("sensors", SIGNAL(powerPeakChanged(float)));
    row("sensors", SIGNAL(powerSwrChanged(float)));
    row("vac", SIGNAL(channelOpenChanged(uint,bool)));
    // Reports of the command bus.
    row("bus", SIGNAL(sMeterSwr(uint,uint,double)));
    row("bus", SIGNAL(sMeterMic(uint,uint,double)));
    row("bus", SIGNAL(sMeterPower(uint,uint,double)));
    row("bus", SIGNAL(sMeterDbm(uint,uint,double)));
    row("bus", SIGNAL(sMeterAdc(uint,uint,double,double)));
    row("bus", SIGNAL(sMoxEnable(uint,bool)));
    row("bus", SIGNAL(sMoxChacked(uint,bool)));
    row("bus", SIGNAL(sTrxLock(uint,bool)));
    row("bus", SIGNAL(sTxMic(uint,uint)));
    row("bus", SIGNAL(sTxMicGain(uint,int)));
    row("bus", SIGNAL(sVacEnable(uint,bool)));
    row("bus", SIGNAL(sTxVox(uint,bool)));
    row("bus", SIGNAL(sIqWriter(bool,int)));
    row("bus", SIGNAL(sIqFixedFreq(bool,double)));
    row("bus", SIGNAL(sVoicePlay(uint,bool)));
    row("bus", SIGNAL(sVoiceRec(uint,bool)));
    row("bus", SIGNAL(sRxDigOffset(int,int)));
    row("bus", SIGNAL(sUpdatePreampMode()));
    // Shared TCI state and NFM store.
    row("tci", SIGNAL(ctcssEnableChanged(uint,bool)));
    row("tci", SIGNAL(ctcssModeChanged(uint,int)));
    row("tci", SIGNAL(ctcssRxToneChanged(uint,int)));
    row("tci", SIGNAL(ctcssTxToneChanged(uint,int)));
    row("tci", SIGNAL(ctcssLevelChanged(uint,int)));
    row("tci", SIGNAL(modulationChanged(uint,QString)));
    row("tci", SIGNAL(trxChanged(uint,bool)));
    row("tci", SIGNAL(tuneChanged(uint,bool)));
    row("tci", SIGNAL(driveChanged(int)));
    row("tci", SIGNAL(tuneDriveChanged(int)));
    row("tci", SIGNAL(channelEnableChanged(uint,uint,bool)));
    row("tci", SIGNAL(rxMuteChanged(uint,bool)));
    row("tci", SIGNAL(rxVolumeChanged(uint,uint,int)));
    row("tci", SIGNAL(rxBalanceChanged(uint,uint,int)));
    row("nfm", SIGNAL(burstToneChanged(int,bool)));
    row("nfm", SIGNAL(rptrChanged(int,bool)));
    row("nfm", SIGNAL(burstToneFreqChanged(int,int)));
    row("nfm", SIGNAL(burstToneTimeoutChanged(int,int)));
    row("nfm", SIGNAL(rptrShiftChanged(int,int)));
    // These four and the level also go to the shared TCI state, once per window.
    row("nfm", SIGNAL(ctcssLevelChanged(int,int)), 2);
    row("nfm", SIGNAL(ctcssChanged(int,bool)), 2);
    row("nfm", SIGNAL(ctcssModeChanged(int,NfmSync::CtcssTone)), 2);
    row("nfm", SIGNAL(ctcssRxIdChanged(int,int)), 2);
    row("nfm", SIGNAL(ctcssTxIdChanged(int,int)), 2);
}

// Each signal of the wiring reaches a window once: one more receiver per
// window, also for the shared objects that every window joins. The counts
// of every row are taken on one rig, before and after each window.
void tst_receiver_window_wiring::connections()
{
    // The counting is done once and shared: the first row that runs fills the table for all
    // signals, and the later rows only look up their own line. Building three windows for each row
    // would make the test far slower without checking more.
    QFETCH(QString, source);
    QFETCH(QByteArray, signal);
    QFETCH(int, perWindow);
    struct Counts
    {
        int before = -1, one = -1, two = -1;
    };
    // Static, so the counts outlive the call for the first row. An empty map is the sign that
    // nothing has been counted yet.
    static QMap<QByteArray, Counts> counts;
    if (counts.isEmpty()) {
        // A first window brings up the shared objects made on first use,
        // with their own connections; the counts start after it.
        { Rig warmUp(1); }
        // Bus and hub belong to this rig and start without windows, while the singletons carry
        // over whatever the warm-up left connected. Both kinds are handled by comparing with the
        // count taken before the first window.
        Rig rig(0);
        const QMap<QString, QObject*> sources = {
            {"hub", rig.hub()}, {"sync", SyncControl::instance()}, {"cw", CwSync::instance()},
            {"bus", &rig.bus},  {"tci", &tci()},                  {"nfm", NfmSync::instance()},
            {"ant", AntSwitcher::instance()}, {"saver", AntSaver::instance()}, {"keys", KeyControl::instance()},
            {"knob", KnobControl::instance()}, {"mic", MicSync::instance()}, {"sensors", SensorsControl::instance()},
            {"drive", DriveControl::instance()}, {"vac", VacManager::instance()}};
        // The pointer to member picks which of the three numbers a pass fills, so the same loop
        // serves the count before, after one window and after two.
        auto take = [&](int Counts::*field) {
            for (const QByteArray& key : qAsConst(m_rows)) {
                const int space = key.indexOf(' ');
                // An unknown source name gives a null pointer, and the count stays at -1. The
                // check for a count of at least 0 below then fails and prints the name.
                QObject* from = sources.value(QString::fromLatin1(key.left(space)));
                counts[key].*field = from ? ReceiverCount::of(from, key.mid(space + 1).constData()) : -1;
            }
        };
        // The order is fixed: baseline, one window, count, second window, count. The second step
        // shows that the shared objects gain the same number again and that the second window does
        // not replace the first one's connections.
        take(&Counts::before);
        rig.add();
        take(&Counts::one);
        rig.add();
        take(&Counts::two);
    }
    // Rebuilt exactly as the row lambda built it, code digit included, or the lookup below would
    // miss.
    const QByteArray key = source.toLatin1() + ' ' + signal;
    QVERIFY(counts.contains(key));
    const Counts c = counts.value(key);
    QVERIFY2(c.before >= 0, qPrintable(source));
    // Exact equality catches both a missing and a doubled connection. For a row with perWindow 2
    // and a baseline of 3, the counts must be 5 and then 7.
    QCOMPARE(c.one, c.before + perWindow);
    QCOMPARE(c.two, c.before + 2 * perWindow);
}

void tst_receiver_window_wiring::busAttachments()
{
    // Starts without windows, because three of the signals are compared with the number of
    // receivers they had before a window joined.
    Rig rig(0);
    const int catBefore = ReceiverCount::of(rig.cat.getCmd(), SIGNAL(sRxVfo(uint,uint,double)));
    const int panelBefore = ReceiverCount::of(rig.panels.getCmd(), SIGNAL(sPanelIF(uint,int)));
    const int volumeBefore = ReceiverCount::of(rig.cat.getCmd(), SIGNAL(sRxVolume(uint,int,int)));
    tarvReceiverWindow& w = rig.add();
    // add() has attached both buses already, so these are the second and third attachments of the
    // same ones. Each must leave a single connection per signal; otherwise one request would be
    // carried out several times.
    for (int i = 0; i < 2; ++i) {
        w.setCatCmd(rig.cat.getCmd());
        w.setPultexCmd(rig.panels.getCmd());
    }
    const QList<QByteArray> cat = {SIGNAL(sRxVfo(uint,uint,double)), SIGNAL(sRxMode(uint,uint,uint)),
                                   SIGNAL(sCwSpeed(uint)),           SIGNAL(sCwBreakInValue(uint)),
                                   SIGNAL(sRxAgcGain(uint,uint,int)), SIGNAL(sRxAgcMode(uint,uint,uint)),
                                   SIGNAL(sRxSqlLevel(uint,uint,int)), SIGNAL(sRxFilter(uint,uint,double,double)),
                                   SIGNAL(sRxNB1(uint,bool)),        SIGNAL(sRxNR(uint,bool)),
                                   SIGNAL(sCatSubRX(uint,bool)),     SIGNAL(sCatSplit(uint,bool)),
                                   SIGNAL(sRxMute(uint,int,bool)),   SIGNAL(sTxDrive(uint,uint)),
                                   SIGNAL(sTxMicGain(uint,int)),     SIGNAL(sRxRitEnable(uint,uint,bool)),
                                   SIGNAL(sRxRitReset(uint,uint)),   SIGNAL(sRxRit(uint,uint,int)),
                                   SIGNAL(sRxXitEnable(uint,uint,bool)), SIGNAL(sCtcssEnable(uint,bool)),
                                   SIGNAL(sCtcssTone(uint,int))};
    // For sRxVfo the count is compared with the earlier one, as it may have receivers of its own.
    // The other signals must have exactly one receiver in total, which is the window.
    for (const QByteArray& s : cat)
        QVERIFY2(ReceiverCount::of(rig.cat.getCmd(), s.constData()) == (s.contains("sRxVfo") ? catBefore + 1 : 1),
                 s.constData());
    QCOMPARE(ReceiverCount::of(rig.cat.getCmd(), SIGNAL(sRxVolume(uint,int,int))), volumeBefore + 1);
    const QList<QByteArray> panel = {
        SIGNAL(sPanelBandUp(uint)),        SIGNAL(sPanelModeDown(uint)),         SIGNAL(sPanelVolume(uint,int)),
        SIGNAL(sPanelZoomUp(uint)),        SIGNAL(sPanelFilterWidth(uint,int)),  SIGNAL(sPanelVFO(uint,uint,int)),
        SIGNAL(sPanelMox(uint,bool)),      SIGNAL(sPanelRitEnable(uint,uint)),   SIGNAL(sPanelXitValue(uint,uint,int)),
        SIGNAL(sPanelSplitSw(uint)),       SIGNAL(sPanelVoiceRec(uint)),         SIGNAL(sPanelMoxVoicePlay(uint))};
    // A count of 1 is absolute here too: the window is the sole receiver of these panel signals
    // even after three attachments. sPanelIF is compared with its earlier count instead.
    for (const QByteArray& s : panel)
        QVERIFY2(ReceiverCount::of(rig.panels.getCmd(), s.constData()) == 1, s.constData());
    QCOMPARE(ReceiverCount::of(rig.panels.getCmd(), SIGNAL(sPanelIF(uint,int))), panelBefore + 1);
}

// The shared TCI state and the NFM store outlive the windows: after a window
// is gone, none of their signals reaches it (AddressSanitizer sees a stale
// receiver at once).
void tst_receiver_window_wiring::sharedCutOnDestruction()
{
    // The rig without windows gives the baseline. Its hub and buses stay alive to the end of the
    // test, so only the window's disappearance is examined.
    Rig rig(0);
    const QList<QByteArray> tciSignals = {
        SIGNAL(ctcssEnableChanged(uint,bool)), SIGNAL(ctcssModeChanged(uint,int)),
        SIGNAL(ctcssRxToneChanged(uint,int)),  SIGNAL(ctcssTxToneChanged(uint,int)),
        SIGNAL(ctcssLevelChanged(uint,int)),   SIGNAL(modulationChanged(uint,QString)),
        SIGNAL(trxChanged(uint,bool)),         SIGNAL(tuneChanged(uint,bool)),
        SIGNAL(driveChanged(int)),             SIGNAL(tuneDriveChanged(int)),
        SIGNAL(rxMuteChanged(uint,bool)),      SIGNAL(rxVolumeChanged(uint,uint,int)),
        SIGNAL(rxBalanceChanged(uint,uint,int))};
    const QList<QByteArray> nfmSignals = {SIGNAL(ctcssChanged(int,bool)), SIGNAL(ctcssModeChanged(int,NfmSync::CtcssTone)),
                                          SIGNAL(ctcssRxIdChanged(int,int)), SIGNAL(ctcssTxIdChanged(int,int)),
                                          SIGNAL(ctcssLevelChanged(int,int)), SIGNAL(burstToneChanged(int,bool)),
                                          SIGNAL(rptrChanged(int,bool)), SIGNAL(burstToneFreqChanged(int,int)),
                                          SIGNAL(burstToneTimeoutChanged(int,int)), SIGNAL(rptrShiftChanged(int,int))};
    // Index i in these lists belongs to signal i in the lists above, so both loops have to run in
    // the same order.
    QList<int> tciBefore, nfmBefore;
    for (const QByteArray& s : tciSignals)
        tciBefore << ReceiverCount::of(&tci(), s.constData());
    for (const QByteArray& s : nfmSignals)
        nfmBefore << ReceiverCount::of(NfmSync::instance(), s.constData());
    rig.add();
    // Destroys the window while the shared state, the store and the rig's hub live on. The counts
    // must then be back at the baseline, which also covers connections the window made between two
    // other objects.
    rig.windows.clear();
    for (int i = 0; i < tciSignals.size(); ++i)
        QVERIFY2(ReceiverCount::of(&tci(), tciSignals.at(i).constData()) == tciBefore.at(i), tciSignals.at(i).constData());
    for (int i = 0; i < nfmSignals.size(); ++i)
        QVERIFY2(ReceiverCount::of(NfmSync::instance(), nfmSignals.at(i).constData()) == nfmBefore.at(i),
                 nfmSignals.at(i).constData());

    // The counts show that connections are gone; these emissions show that nothing still runs.
    // Emitting by hand calls the receivers without changing the stored values, so other tests are
    // not affected. There is no check afterwards: a call into the destroyed window would show up
    // as a crash or a sanitizer report.
    Kestrova::TciTrxState& t = tci();
    emit t.ctcssEnableChanged(0, true);
    emit t.ctcssModeChanged(0, 1);
    emit t.ctcssRxToneChanged(0, 3);
    emit t.ctcssTxToneChanged(0, 4);
    emit t.ctcssLevelChanged(0, 30);
    emit t.modulationChanged(0, QStringLiteral("usb"));
    emit t.trxChanged(0, true);
    emit t.tuneChanged(0, true);
    emit t.driveChanged(40);
    emit t.tuneDriveChanged(20);
    emit t.channelEnableChanged(0, 1, true);
    emit t.rxMuteChanged(0, true);
    emit t.rxVolumeChanged(0, 0, -10);
    emit t.rxBalanceChanged(0, 0, 5);
    NfmSync* n = NfmSync::instance();
    emit n->ctcssChanged(0, true);
    emit n->ctcssModeChanged(0, NfmSync::CtcssTone(1));
    emit n->ctcssRxIdChanged(0, 2);
    emit n->ctcssTxIdChanged(0, 2);
    emit n->ctcssLevelChanged(0, 20);
    emit n->burstToneChanged(0, true);
    emit n->rptrChanged(0, true);
    emit n->burstToneFreqChanged(0, 1750);
    emit n->burstToneTimeoutChanged(0, 500);
    emit n->rptrShiftChanged(0, 600);
    // The hub belongs to the rig and not to the window, so it may still be used after
    // windows.clear().
    emit rig.hub()->vfoChanged(0, 0, 7100000.0);
    emit rig.hub()->panelTuneVfo(0, 0, 10);
}

// ---- CAT ------------------------------------------------------------------------

void tst_receiver_window_wiring::catVfo_data()
{
    QTest::addColumn<uint>("trx");
    QTest::addColumn<bool>("lock");
    QTest::addColumn<double>("request");
    QTest::addColumn<double>("vfoA");
    QTest::addColumn<qlonglong>("zoom"); // 0.1 Hz; -1: untouched
    // VFO A at 7 100 000 Hz, 20 kHz above the centre; zoom follow on.
    QTest::newRow("own") << 0u << false << 7105000.0 << 7105000.0 << qlonglong(250000);
    // Window 0 serves transceiver 0, so a request for transceiver 1 must leave even the zoom
    // position at the value the test planted.
    QTest::newRow("other transceiver") << 1u << false << 7105000.0 << 7100000.0 << qlonglong(-1);
    // The VFO stays at 7 100 000 Hz, which is 20 000 Hz above the centre of 7 080 000, or 200 000
    // in units of 0.1 Hz. The unlocked case moves to 25 000 Hz above the centre and so gives 250
    // 000.
    QTest::newRow("locked: the zoom still centres") << 0u << true << 7105000.0 << 7100000.0 << qlonglong(200000);
    // The limit itself is accepted. The target lies far outside the shown span, the panorama is
    // centred on it, and the distance from the centre becomes 0.
    QTest::newRow("at the upper limit") << 0u << false << 30000000.0 << 30000000.0 << qlonglong(0);
    // What the radio cannot tune is refused, not clamped into a retune.
    QTest::newRow("beyond the upper limit") << 0u << false << 40000000.0 << 7100000.0 << qlonglong(-1);
    QTest::newRow("just above the upper limit") << 0u << false << 30000001.0 << 7100000.0 << qlonglong(-1);
    QTest::newRow("below the lower limit") << 0u << false << 50000.0 << 7100000.0 << qlonglong(-1);
    QTest::newRow("negative") << 0u << false << -1.0 << 7100000.0 << qlonglong(-1);
    // Comparisons with NaN are false, so a check of the form "below the minimum or above the
    // maximum" would let it through. The range test has to ask whether the value lies inside.
    QTest::newRow("not a number") << 0u << false << std::nan("") << 7100000.0 << qlonglong(-1);
}

void tst_receiver_window_wiring::catVfo()
{
    QFETCH(uint, trx);
    QFETCH(bool, lock);
    QFETCH(double, request);
    QFETCH(double, vfoA);
    QFETCH(qlonglong, zoom);
    Rig rig;
    // Narrowed after the window exists, so the request is judged by the limits in force when it
    // arrives. init() widens them again for the next test.
    tci().setVfoLimits(100000, 30000000);
    rig.tuneTo(7100000.0, 20000.0);
    rig.option("chbZoomCenterVFOA")->setChecked(true);
    // -5000 is a position that no row expects as a result, so finding it afterwards proves that
    // the zoom was left alone. Rows with zoom = -1 are translated to this value in the last check.
    rig.w().panorama()->jumpZoomPos(-5000);
    rig.button("ButtonLockAll")->setChecked(lock);

    // The second argument is the VFO: 0 stands for VFO A. The other rows vary only the transceiver
    // and the frequency.
    rig.fromCat([&](tarvCommand& c) { c.rxVfo(trx, 0, request); });
    QCOMPARE(rig.scaleA()->getFreq(), vfoA);
    QCOMPARE(rig.w().panorama()->zoomPos().value, zoom < 0 ? qlonglong(-5000) : zoom);
}

void tst_receiver_window_wiring::catMode()
{
    Rig rig;
    QSignalSpy modes(&rig.w(), &tarvReceiverWindow::modulationChanged);
    // The starting mode is read from the window and not assumed, so the test holds for whatever
    // default the window has.
    const Mode shown = rig.w().modulationWidget()->modulation();
    rig.fromCat([&](tarvCommand& c) { c.rxMode(0, 0, uint(shown)); });
    // A request for the mode already shown must cause no change signal. Otherwise a CAT program
    // that repeats its settings would make the window redo its mode change every time.
    QCOMPARE(modes.count(), 0);
    // Picks a mode that surely differs from the shown one, so the last request has something to
    // change.
    const Mode other = shown == DeviceFunctionsAbstract::USB ? DeviceFunctionsAbstract::LSB : DeviceFunctionsAbstract::USB;
    rig.fromCat([&](tarvCommand& c) { c.rxMode(1, 0, uint(other)); });
    QCOMPARE(modes.count(), 0);
    rig.fromCat([&](tarvCommand& c) { c.rxMode(0, 0, uint(other)); });
    // More than one signal is tolerated, but the last one has to name the requested mode. Argument
    // 1 of the signal holds the mode.
    QVERIFY(modes.count() >= 1);
    QCOMPARE(modes.last().at(1).value<Mode>(), other);
}

void tst_receiver_window_wiring::catCwSpeedReachesEveryWindow()
{
    // The speed message carries no transceiver number, so both windows have to take it, unlike the
    // requests that are filtered by transceiver.
    Rig rig(2);
    rig.fromCat([](tarvCommand& c) { c.cwSpeed(25); });
    QCOMPARE(rig.slider("SliderCwSpeed", 0)->value(), 25);
    QCOMPARE(rig.slider("SliderCwSpeed", 1)->value(), 25);
}

void tst_receiver_window_wiring::catMute_data()
{
    QTest::addColumn<int>("transmitters");
    QTest::addColumn<uint>("trx");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("muted");
    // A mute from CAT acts on the button only if the device has no transmitter, the transceiver is
    // the window's own and the channel is 0. Each of the other rows breaks exactly one of these
    // conditions.
    QTest::newRow("receive-only, own, channel 0") << 0 << 0u << 0 << true;
    QTest::newRow("receive-only, channel 1") << 0 << 0u << 1 << false;
    QTest::newRow("receive-only, other transceiver") << 0 << 1u << 0 << false;
    QTest::newRow("transceiver") << 1 << 0u << 0 << false;
}

void tst_receiver_window_wiring::catMute()
{
    QFETCH(int, transmitters);
    QFETCH(uint, trx);
    QFETCH(int, channel);
    QFETCH(bool, muted);
    Rig rig(1, -1, transmitters);
    QPushButton* mute = rig.button("ButtonMuteRx");
    QVERIFY(mute);
    // The window may come up muted or not; starting from "not muted" makes a checked button
    // afterwards the work of the request.
    mute->setChecked(false);
    rig.fromCat([&](tarvCommand& c) { c.rxMute(trx, channel, true); });
    QCOMPARE(mute->isChecked(), muted);
}

void tst_receiver_window_wiring::catSplit()
{
    Rig rig;
    // Split on means transmitting on VFO B, so button 1 of the transmit group must be checked and
    // button 0 released.
    rig.fromCat([](tarvCommand& c) { c.catSplit(0, true); });
    QVERIFY(rig.vfoTx(1)->isChecked());
    QVERIFY(!rig.vfoTx(0)->isChecked());
    rig.fromCat([](tarvCommand& c) { c.catSplit(0, false); });
    QVERIFY(rig.vfoTx(0)->isChecked());
    // A repeated "split off" must leave VFO A selected. If the request toggled the choice, this
    // second one would switch back to VFO B.
    rig.fromCat([](tarvCommand& c) { c.catSplit(0, false); });
    QVERIFY(rig.vfoTx(0)->isChecked());
    QVERIFY(!rig.vfoTx(1)->isChecked());
    rig.fromCat([](tarvCommand& c) { c.catSubRX(0, true); });
    QVERIFY(rig.button("ButtonRx2")->isChecked());
}

// With no CAT plug-in bound the window is detached: nothing from the former
// bus reaches it and nothing goes out to CAT.
void tst_receiver_window_wiring::catDetached()
{
    Rig rig;
    // Kept because the bus itself lives on in the loader. It is needed to watch for outgoing
    // messages and to attach the window again.
    tarvCommand* former = rig.cat.getCmd();
    QSignalSpy out(former, &tarvCommand::sCommand);
    // Called twice to show that detaching a window that is already detached does no harm.
    rig.w().setCatCmd(nullptr);
    rig.w().setCatCmd(nullptr);
    // The plug-in still sends over its bus, so the message does arrive there; only the window's
    // connection is gone. The check relies on 12 not being the slider's starting value.
    rig.fromCat([](tarvCommand& c) { c.cwSpeed(12); });
    QVERIFY(rig.slider("SliderCwSpeed")->value() != 12);
    QPushButton* rit = rig.button("ButtonRit");
    QVERIFY(rit);
    rit->setEnabled(true);
    const bool before = rit->isChecked();
    // Calls the window's slot directly, without the panel plug-in. The RIT button must still
    // toggle while nothing is attached to CAT, and no report may leave on the former bus.
    rig.w().panelRitSw(0, 0);
    QCOMPARE(rit->isChecked(), !before);
    QCOMPARE(out.count(), 0);

    rig.w().setCatCmd(former);
    // The second toggle returns the button to its first state. That is why the report's state
    // field is compared with `before` and not with its opposite.
    rig.w().panelRitSw(0, 0);
    QCOMPARE(out.count(), 1);
    // A bus message is a list whose element 0 is the message number. Here element 3 carries the
    // new RIT state.
    const QVariantList sent = out.last().at(0).toList();
    QCOMPARE(sent.value(0).toInt(), 56);
    QCOMPARE(sent.value(3).toBool(), before);
}

// ---- control panels ----------------------------------------------------------------

void tst_receiver_window_wiring::panelBandAndModeWrap_data()
{
    QTest::addColumn<bool>("bandKey");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Indices run from 0 to 14 for bands and from AM (0) to DRM for modes. A step past either end
    // comes out at the other, so up from 14 gives 0 and down from 0 gives 14.
    QTest::newRow("band up after the last") << true << true << 14 << 0;
    QTest::newRow("band down before the first") << true << false << 0 << 14;
    QTest::newRow("band up") << true << true << 3 << 4;
    QTest::newRow("mode up after DRM") << false << true << int(DeviceFunctionsAbstract::DRM) << 0;
    QTest::newRow("mode down before AM") << false << false << 0 << int(DeviceFunctionsAbstract::DRM);
}

void tst_receiver_window_wiring::panelBandAndModeWrap()
{
    QFETCH(bool, bandKey);
    QFETCH(bool, up);
    QFETCH(int, from);
    QFETCH(int, to);
    Rig rig;
    if (bandKey) {
        // The widget is set directly, so the key press starts from a known band and the result can
        // be read from the same widget.
        rig.w().bandWidget()->setBand(from);
        rig.fromPanel([&](tarvCommand& c) { up ? c.panelBandUp(0) : c.panelBandDown(0); });
        QCOMPARE(rig.w().bandWidget()->band(), to);
        return;
    }
    rig.w().modulationWidget()->setModulation(Mode(from));
    // Makes sure the starting mode was accepted; without that, a later mismatch could not be
    // blamed on the wrap.
    QCOMPARE(int(rig.w().modulationWidget()->modulation()), from);
    QSignalSpy modes(&rig.w(), &tarvReceiverWindow::modulationChanged);
    rig.fromPanel([&](tarvCommand& c) { up ? c.panelModeUp(0) : c.panelModeDown(0); });
    QVERIFY(!modes.isEmpty());
    // The first signal is read because it is the direct answer to the key, before any further mode
    // reports the change may bring.
    QCOMPARE(int(modes.first().at(1).value<Mode>()), to);
}

void tst_receiver_window_wiring::panelZoom_data()
{
    QTest::addColumn<float>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<float>("to");
    // The results stay within 1..32. A factor of 1.5 per press fits all rows: 2 × 1.5 = 3 and 3 /
    // 1.5 = 2, while 30 × 1.5 = 45 is cut to 32 and 1.2 / 1.5 = 0.8 is raised to 1.
    QTest::newRow("30 up") << 30.0f << true << 32.0f;
    QTest::newRow("32 up") << 32.0f << true << 32.0f;
    QTest::newRow("2 up") << 2.0f << true << 3.0f;
    QTest::newRow("1.2 down") << 1.2f << false << 1.0f;
    QTest::newRow("3 down") << 3.0f << false << 2.0f;
}

void tst_receiver_window_wiring::panelZoom()
{
    QFETCH(float, from);
    QFETCH(bool, up);
    QFETCH(float, to);
    Rig rig;
    rig.w().bandWidget()->setBand(3);
    // Makes band 3 the window's current band as well as the widget's, because the new zoom is
    // stored under the current band and read back at index 3.
    rig.w().changedBand(3, false);
    rig.w().panorama()->setScaleZoomTarget(from);
    rig.fromPanel([&](tarvCommand& c) { up ? c.panelZoomUp(0) : c.panelZoomDown(0); });
    // The target is compared, not the zoom shown at the moment. The view may still be on its way
    // to it, but the target changes with the key press.
    QCOMPARE(rig.w().panorama()->zoomScale().target, to);
    QCOMPARE(rig.w().profile().bandZoomScale.at(3), to);
}

void tst_receiver_window_wiring::panelFilter_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("key"); // 0 low, 1 high, 2 width, 3 shift
    QTest::addColumn<int>("hz");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("newLow");
    QTest::addColumn<double>("newHigh");
    const int usb = DeviceFunctionsAbstract::USB, am = DeviceFunctionsAbstract::AM;
    // Plain addition would put the low edge at 700, above the high edge at 500. It stops 1 Hz
    // below instead, at 499, so the filter keeps a positive width. The next row is the mirror
    // case: 500 - 400 = 100 is replaced by 201.
    QTest::newRow("low +500 stops below high") << usb << 0 << 500 << 200.0 << 500.0 << 499.0 << 500.0;
    QTest::newRow("high -400 stops above low") << usb << 1 << -400 << 200.0 << 500.0 << 200.0 << 201.0;
    // The change is applied to both edges, so -100 takes 100 Hz off each side and the filter
    // narrows by 200 Hz, from 2400 to 2200. The AM row does the same around zero.
    QTest::newRow("width -100 in USB") << usb << 2 << -100 << 300.0 << 2700.0 << 400.0 << 2600.0;
    QTest::newRow("width -100 in AM") << am << 2 << -100 << -3000.0 << 3000.0 << -2900.0 << 2900.0;
    QTest::newRow("shift +50") << usb << 3 << 50 << 300.0 << 2700.0 << 350.0 << 2750.0;
}

void tst_receiver_window_wiring::panelFilter()
{
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(int, hz);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, newLow);
    QFETCH(double, newHigh);
    Rig rig;
    Panorama* p = rig.w().panorama();
    rig.w().modulationWidget()->setModulation(Mode(mode));
    // The panorama is told the mode too, since the filter keys act on its edges and these have to
    // be treated according to the mode under test.
    p->setMode(Mode(mode));
    // Wide limits keep the panorama from cutting the edges, so the results show the key's own
    // arithmetic. The AM row needs the negative half.
    p->setFilterALimits(-10000.0, 10000.0);
    p->setBandFilterAFreq(low, high, false);
    double l = 0.0, h = 0.0;
    // Reads the edges back before the key is sent: if they had been altered on the way in, the
    // expected results would not apply.
    p->FilterAFreq(l, h);
    QCOMPARE(l, low);
    QCOMPARE(h, high);
    rig.fromPanel([&](tarvCommand& c) {
        switch (key) {
        case 0: c.panelFilterLow(0, hz); break;
        case 1: c.panelFilterHigh(0, hz); break;
        case 2: c.panelFilterWidth(0, hz); break;
        default: c.panelFilterShift(0, hz); break;
        }
    });
    p->FilterAFreq(l, h);
    QCOMPARE(l, newLow);
    QCOMPARE(h, newHigh);
}

void tst_receiver_window_wiring::panelMoxNeedsEnabledButton()
{
    Rig rig;
    QPushButton* mox = rig.button("ButtonMox");
    // A panel must not start transmission while the window itself forbids it, and a disabled
    // button is how the window says so.
    mox->setEnabled(false);
    rig.fromPanel([](tarvCommand& c) { c.panelMox(0, true); });
    QVERIFY(!mox->isChecked());
    mox->setEnabled(true);
    rig.fromPanel([](tarvCommand& c) { c.panelMox(1, true); });
    QVERIFY(!mox->isChecked());
    rig.fromPanel([](tarvCommand& c) { c.panelMox(0, true); });
    QVERIFY(mox->isChecked());
    // The same message with the same `true` now switches MOX off. The flag therefore stands for
    // the key being pressed, not for the wanted state, and each press toggles.
    rig.fromPanel([](tarvCommand& c) { c.panelMox(0, true); });
    QVERIFY(!mox->isChecked());
}

void tst_receiver_window_wiring::panelIfDetentTunesOneStep()
{
    Rig rig;
    // Two extra attachments of the bus that add() has already attached. If each one added a
    // connection, one detent of the knob would tune three steps, 150 Hz, and not 50.
    rig.w().setPultexCmd(rig.panels.getCmd());
    rig.w().setPultexCmd(rig.panels.getCmd());
    rig.tuneTo(7100000.0);
    rig.w().panorama()->setStepFreqIndex(5); // 50 Hz
    // Ties step index 5 to 50 Hz, which the expected frequency below depends on.
    QCOMPARE(rig.w().panorama()->getCurrentStep(), 50.0);
    rig.fromPanel([](tarvCommand& c) { c.panelIF(0, 1); });
    QCOMPARE(rig.scaleA()->getFreq(), 7100050.0);
    // A detent for transceiver 1 must leave this window where the first detent put it.
    rig.fromPanel([](tarvCommand& c) { c.panelIF(1, 1); });
    QCOMPARE(rig.scaleA()->getFreq(), 7100050.0);
}

// ---- state hub and synchronisation ---------------------------------------------------

void tst_receiver_window_wiring::hubLock()
{
    Rig rig;
    QPushButton* lock = rig.button("ButtonLockAll");
    // A lock for transceiver 1 comes first, as it must not reach window 0. Only the second call,
    // for transceiver 0, may check the button.
    rig.hub()->setLock(1, true);
    QVERIFY(!lock->isChecked());
    rig.hub()->setLock(0, true);
    QVERIFY(lock->isChecked());

    // Locked, VFO A requests leave the drive sliders alone; VFO B requests
    // reload them from the band tables. A drive moved while drives are
    // synchronised is not recorded for the band, so afterwards the slider
    // shows another value than the band's table.
    TarvSlider* drive = rig.slider("SliderDrive");
    const int band = rig.w().bandWidget()->band();
    const int mode = int(rig.w().modulationWidget()->modulation());
    const tarvReceiverWindow::BandProfile& p = rig.w().profile();
    // The table is indexed by band and then by mode. The value is copied, so the later comparison
    // shows whether the table entry itself has changed.
    const int stored = int(p.bandModeDrive.at(band).at(mode));
    DriveControl::instance()->setSync(true);
    // Takes 7, or 8 if the table already holds 7, so that the slider surely ends on another value
    // than the stored one.
    drive->setValue(stored == 7 ? 8 : 7);
    DriveControl::instance()->setSync(false);
    const int moved = drive->value();
    QVERIFY(moved != stored);
    // Confirms the setup: slider and table now differ, and a reload from the table can be
    // recognised by the slider jumping back.
    QCOMPARE(int(p.bandModeDrive.at(band).at(mode)), stored);
    const double vfoA = rig.scaleA()->getFreq();
    // Emitted with the lock on. The display must not move, and the drive must keep its value,
    // which shows that the request was dropped before any band data was loaded.
    emit rig.hub()->vfoChanged(0, 0, vfoA + 1000.0);
    QCOMPARE(rig.scaleA()->getFreq(), vfoA);
    QCOMPARE(drive->value(), moved);
    const double vfoB = rig.scaleB()->getFreq() + 1000.0;
    // The lock does not hold VFO B: its display follows, and the slider returns to the table's
    // value as proof of the reload.
    emit rig.hub()->vfoChanged(0, 1, vfoB);
    QCOMPARE(rig.scaleB()->getFreq(), vfoB);
    QCOMPARE(drive->value(), stored);
    rig.hub()->setLock(0, false);
    QVERIFY(!lock->isChecked());
}

void tst_receiver_window_wiring::hubVfoEquality_data()
{
    QTest::addColumn<double>("shown");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("applied");
    // The two values differ by about 7 × 10⁻⁷ Hz, a relative 10⁻¹³, and count as the same
    // frequency. An exact comparison would treat this rounding noise as a new request and reload
    // the band's settings.
    QTest::newRow("equal within 1e-12") << 7100000.0 << 7100000.0 * (1.0 + 1e-13) << false;
    QTest::newRow("1 Hz off") << 7100000.0 << 7100001.0 << true;
    // A tolerance relative to the values shrinks to nothing at zero, so 0 must count as different
    // from any real frequency.
    QTest::newRow("zero against non-zero") << 7100000.0 << 0.0 << true;
}

void tst_receiver_window_wiring::hubVfoEquality()
{
    QFETCH(double, shown);
    QFETCH(double, value);
    QFETCH(bool, applied);
    Rig rig;
    rig.scaleA()->setFreq(shown);
    TarvSlider* drive = rig.slider("SliderDrive");
    const int band = rig.w().bandWidget()->band();
    const int mode = int(rig.w().modulationWidget()->modulation());
    // Read before the slider moves, because moving the drive may write to the band's table.
    const int stored = int(rig.w().profile().bandModeDrive.at(band).at(mode));
    // The slider serves as the probe. An applied request reloads the drive and brings back the
    // stored value, while an ignored one leaves the moved value in place. The display would be a
    // poor probe in the first row, where both frequencies look alike.
    drive->setValue(stored == 7 ? 8 : 7);
    const int moved = drive->value();
    emit rig.hub()->vfoChanged(0, 0, value);
    QCOMPARE(drive->value(), applied ? stored : moved);
}

void tst_receiver_window_wiring::hubAgcPastList()
{
    Rig rig;
    auto* agc = rig.named<QComboBox>("ComboBoxAgc");
    // If no list has that name, the first combo box in the window is taken; value(0) gives null
    // rather than failing when there is none.
    if (!agc)
        agc = rig.w().findChildren<QComboBox*>().value(0);
    // At least two entries are needed, or "last entry" and "first entry" would be the same and the
    // checks below would prove nothing.
    QVERIFY(agc && agc->count() > 1);
    agc->setCurrentIndex(0);
    // An index past the end selects the last entry. It must not clear the selection, which is what
    // setting an invalid index on a combo box does.
    emit rig.hub()->agcChanged(0, 99);
    QCOMPARE(agc->currentIndex(), agc->count() - 1);
    emit rig.hub()->agcChanged(0, 0);
    QCOMPARE(agc->currentIndex(), 0);
    emit rig.hub()->agcChanged(1, 1);
    QCOMPARE(agc->currentIndex(), 0);
}

void tst_receiver_window_wiring::hubDriveFraction()
{
    Rig rig;
    TarvSlider* drive = rig.slider("SliderDrive");
    // With a maximum of 101 the result shows how the fraction is rounded: 0.5 × 101 = 50.5 becomes
    // 51, where cutting off would give 50, and 0.25 × 101 = 25.25 becomes 25. A maximum of 100
    // would give whole numbers and show nothing.
    drive->setMaximum(101);
    emit rig.hub()->driveChanged(0, 0.5);
    QCOMPARE(drive->value(), 51);
    emit rig.hub()->driveChanged(0, 0.25);
    QCOMPARE(drive->value(), 25);
    // A full-scale request for transceiver 1 would be easy to see, and the slider must stay at 25.
    emit rig.hub()->driveChanged(1, 1.0);
    QCOMPARE(drive->value(), 25);
}

void tst_receiver_window_wiring::hubMicSwitchWraps()
{
    // Two windows and three microphones. The switch signal carries no transceiver number and the
    // choice is shared, so if both windows acted on it one key press would move two places.
    Rig rig(2, 3);
    // The number of choices is taken from the window's sliders, as the window may offer more
    // entries than the device has microphones.
    const unsigned count = unsigned(rig.w().micSliders().size());
    QVERIFY(count >= 3);
    MicSync* mics = MicSync::instance();
    mics->setCurrent(0);
    emit rig.hub()->micSw();
    QCOMPARE(mics->current(), 1u); // one window moved it, not two
    // From the last entry the switch goes round to 0; an index equal to the count must not appear.
    mics->setCurrent(count - 1);
    emit rig.hub()->micSw();
    QCOMPARE(mics->current(), 0u);
}

void tst_receiver_window_wiring::hubIqRecordFollowsState_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("request");
    // The rows where request and state agree are the telling ones: a button that merely toggled
    // would end up in the opposite state.
    QTest::newRow("stop while off stays off") << false << false;
    QTest::newRow("start while off") << false << true;
    QTest::newRow("stop while on") << true << false;
    QTest::newRow("start while on stays on") << true << true;
}

// The IQ button takes the requested state: a stop request never starts a
// recording.
void tst_receiver_window_wiring::hubIqRecordFollowsState()
{
    QFETCH(bool, before);
    QFETCH(bool, request);
    Rig rig;
    QPushButton* iq = rig.button("ButtonIQ");
    QVERIFY(iq);
    iq->setChecked(before);
    emit rig.hub()->recIQtoGUI(0, request);
    QCOMPARE(iq->isChecked(), request);
}

// A TCI transmit request while the window keeps MOX disabled stays off, and
// the shared state reads receive again.
void tst_receiver_window_wiring::tciMoxRefusedWhileDisabled()
{
    Rig rig;
    QPushButton* mox = rig.button("ButtonMox");
    mox->setEnabled(false);
    // Setting the shared state notifies the window within the call. The window refuses and writes
    // "receive" back, so both checks can follow at once without running an event loop.
    tci().setTrx(0, true);
    QVERIFY(!mox->isChecked());
    // Without this write-back, TCI clients would go on reporting a transmission that never began.
    QVERIFY(!tci().trx(0));
    QPushButton* tune = rig.button("ButtonTone");
    tune->setEnabled(false);
    tci().setTune(0, true);
    QVERIFY(!tune->isChecked());
}

void tst_receiver_window_wiring::tciMoxFollowedWhileEnabled()
{
    Rig rig(2);
    QPushButton* mox0 = rig.button("ButtonMox", 0);
    QPushButton* mox1 = rig.button("ButtonMox", 1);
    // Only window 0's button is enabled explicitly. Window 1 keeps the state it came up with,
    // which the check on it has to allow for.
    mox0->setEnabled(true);
    tci().setTrx(1, true);
    QVERIFY(!mox0->isChecked());
    // Window 1 either follows the request or has its MOX disabled; both outcomes are right. What
    // matters is that window 0 did not react to a request for transceiver 1.
    QVERIFY(mox1->isChecked() || !mox1->isEnabled());
    tci().setTrx(1, false);
    tci().setTrx(0, true);
    QVERIFY(mox0->isChecked());
    QVERIFY(tci().trx(0));
    // The opposite direction: releasing the button in the window has to clear the shared state, so
    // that clients see the end of the transmission.
    mox0->setChecked(false);
    QVERIFY(!tci().trx(0));
}

// A mode set through the shared state, as a client's coalescing cell
// delivers it: every client's notification is built while the setter runs,
// before the window has done any of its mode change (nothing on the main bus
// yet: no mode and no filter for the device's fade and filter redesign); the
// window follows once the setter has returned, and goes straight to the mode
// the state holds by then.
void tst_receiver_window_wiring::tciModeNotifiedBeforeTheWindowFollows_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("sets");
    QTest::addColumn<int>("shown");
    QTest::newRow("usb to cw") << int(Mode::USB) << QStringList{"cw"} << int(Mode::CW);
    QTest::newRow("lsb to am") << int(Mode::LSB) << QStringList{"am"} << int(Mode::AM);
    QTest::newRow("cw to wfm") << int(Mode::CW) << QStringList{"wfm"} << int(Mode::WFM);
    QTest::newRow("wfm to digu") << int(Mode::WFM) << QStringList{"digu"} << int(Mode::DIGU);
    // Both sets happen before queued work is delivered. The window must go from USB straight to
    // NFM, and CW must not reach the device at all.
    QTest::newRow("two sets before the window runs: the later one") << int(Mode::USB) << QStringList{"cw", "nfm"}
                                                                       << int(Mode::NFM);
    QTest::newRow("there and back before the window runs") << int(Mode::USB) << QStringList{"lsb", "usb"}
                                                           << int(Mode::USB);
}

void tst_receiver_window_wiring::tciModeNotifiedBeforeTheWindowFollows()
{
    QFETCH(int, from);
    QFETCH(QStringList, sets);
    QFETCH(int, shown);
    Rig rig;
    // Through another mode, so that the window's mode change runs and the
    // shared state holds `from` too.
    rig.w().modulationWidget()->setModulation(from == int(Mode::AM) ? Mode::USB : Mode::AM);
    rig.w().modulationWidget()->setModulation(Mode(from));
    // Delivers the follow-ups that the two mode changes may have queued. Without this they would
    // run later, inside the part under test, and spoil the counts.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(int(rig.w().modulationWidget()->modulation()), from);
    // Window and shared state must start from the same mode; otherwise setting `from` again in the
    // "there and back" row would not be a return to the window's mode.
    QCOMPARE(int(DeviceFunctionsAbstract::modeFromString(tci().modulation(0))), from);

    // A client's connection, made after the window as in the program.
    Kestrova::TciParser parser;
    // Qt calls the receivers of a signal in the order they were connected. This one comes after
    // the window, so if the window did its mode change directly in the signal, the work would
    // already be visible when the client's line is built.
    Kestrova::TciCommandModulation command(parser, tci());
    QSignalSpy bus(&rig.bus, &tarvCommand::sCommand);
    // A snapshot taken at the moment of notification: the text for the client, how many messages
    // the main bus had carried by then, and which mode the window showed.
    struct Seen
    {
        QString line;
        int busMessages;
        int shown;
    };
    QList<Seen> seen;
    connect(&parser, &Kestrova::TciParser::message, this, [&](const QString& line) {
        seen << Seen{line, int(bus.count()), int(rig.w().modulationWidget()->modulation())};
    });
    for (const QString& mode : sets)
        tci().setModulation(0, mode);

    // One line per set, without merging: the intermediate mode is still announced to clients even
    // though the window will skip it.
    QCOMPARE(seen.size(), sets.size());
    for (int i = 0; i < sets.size(); ++i) {
        QCOMPARE(seen.at(i).line, QStringLiteral("modulation:0,%1;").arg(sets.at(i)));
        // Zero messages means the device had not been told anything when the client was notified,
        // so its answer does not wait for the window's work.
        QCOMPARE(seen.at(i).busMessages, 0);
        QCOMPARE(seen.at(i).shown, from);
    }

    // The window's follow-up is a posted event, and this call delivers it in place of the running
    // event loop of the real program.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(int(rig.w().modulationWidget()->modulation()), shown);
    QCOMPARE(tci().modulation(0), sets.last());
    // The device was told the final mode only (a mode that was already
    // replaced never reaches it) and the filter of that mode; nothing when
    // the state came back to the window's mode.
    QList<uint> modes;
    int filters = 0;
    // Each entry of the spy holds one argument, the packed message. Element 0 is its number,
    // element 1 the transceiver and, for the mode message, element 3 the mode. Only transceiver 0
    // counts here.
    for (const QList<QVariant>& args : qAsConst(bus)) {
        const QVariantList message = args.at(0).toList();
        const int id = message.value(0).toInt();
        if (id == 29 && message.value(1).toUInt() == 0)
            modes << message.value(3).toUInt();
        else if (id == 28 && message.value(1).toUInt() == 0)
            ++filters;
    }
    // Any message with another mode would mean that the device had been switched through a mode
    // that was already replaced.
    for (uint m : qAsConst(modes))
        QCOMPARE(int(m), shown);
    if (shown != from) {
        QVERIFY(!modes.isEmpty());
        QVERIFY(filters > 0);
    } else {
        // After "lsb" and back to "usb" the window finds nothing to change, so no mode message may
        // go out and no needless filter change interrupts reception.
        QVERIFY(modes.isEmpty());
    }
    // Nothing more to follow: the state and the window agree.
    bus.clear();
    // A second delivery would expose a follow-up that queues another one, such as window and state
    // answering each other.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(int(rig.w().modulationWidget()->modulation()), shown);
}

void tst_receiver_window_wiring::syncModeRules_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("mox");
    QTest::addColumn<bool>("applied");
    // Relies on the window not starting in CW, as a mode equal to the shown one need not cause a
    // signal. The second row sends the same mode, so MOX is the only difference.
    QTest::newRow("other mode") << int(DeviceFunctionsAbstract::CW) << false << true;
    QTest::newRow("during MOX") << int(DeviceFunctionsAbstract::CW) << true << false;
    // Values from the service are plain integers and may lie outside the mode list on either side.
    // They have to be dropped before being converted to a mode.
    QTest::newRow("negative") << -1 << false << false;
    QTest::newRow("past the list") << 11 << false << false;
}

void tst_receiver_window_wiring::syncModeRules()
{
    QFETCH(int, mode);
    QFETCH(bool, mox);
    QFETCH(bool, applied);
    Rig rig;
    QPushButton* moxButton = rig.button("ButtonMox");
    // Enabled first, so that the checked state is set on a button the window regards as usable.
    moxButton->setEnabled(true);
    moxButton->setChecked(mox);
    QSignalSpy modes(&rig.w(), &tarvReceiverWindow::modulationChanged);
    emit SyncControl::instance()->changedModulation(0, mode);
    QCOMPARE(!modes.isEmpty(), applied);
    // Releases MOX while the window still exists, since the button also drives the shared transmit
    // state, which outlives it.
    moxButton->setChecked(false);
}

// A state from the synchronisation service carries RIT and filter; the
// window takes them only with "Sync RIT" and "Sync filter" on.
void tst_receiver_window_wiring::syncRitAndFilter_data()
{
    QTest::addColumn<bool>("syncRit");
    QTest::addColumn<bool>("syncFilter");
    QTest::newRow("both off") << false << false;
    QTest::newRow("RIT only") << true << false;
    QTest::newRow("filter only") << false << true;
    QTest::newRow("both on") << true << true;
}

void tst_receiver_window_wiring::syncRitAndFilter()
{
    QFETCH(bool, syncRit);
    QFETCH(bool, syncFilter);
    Rig rig;
    rig.tuneTo(7100000.0, 1000.0);
    SyncControl* sync = SyncControl::instance();
    // The synchronisation client is a singleton, so its number of receivers and its switches
    // persist between rows and have to be set each time.
    sync->setReceivers(2);
    sync->setSyncRit(syncRit);
    sync->setSyncFilter(syncFilter);
    QPushButton* rit = rig.button("ButtonRit");
    QVERIFY(rit);
    // RIT off with offset 0 is a start from which both parts of the incoming state, on and 250 Hz,
    // can be recognised.
    rit->setChecked(false);
    QSpinBox* offset = rig.named<QSpinBox>("SpinBoxRitOffset");
    offset->setValue(0);
    eSyncDatagram d;
    // Both VFOs carry the frequency the window is already tuned to, so that RIT and filter are
    // what distinguishes this state from the window's own.
    d.receiver = 0;
    d.vfoA = 7100000.0;
    d.vfoB = 7100000.0;
    d.ritOn = 1;
    d.ritOffset = 250;
    d.filterLow = 300;
    d.filterHigh = 2100;
    // The same state without the two switches first: what the VFOs alone do.
    sync->setSyncRit(false);
    sync->setSyncFilter(false);
    sync->stateChanged(d);
    double lowBefore = 0.0, highBefore = 0.0;
    rig.w().panorama()->FilterAFreq(lowBefore, highBefore);
    // If the window already had the edges 300 and 2100, the rows could not tell a filter that was
    // taken from one that was ignored.
    QVERIFY(lowBefore != 300.0 || highBefore != 2100.0);
    QVERIFY(!rit->isChecked());
    sync->setSyncRit(syncRit);
    sync->setSyncFilter(syncFilter);
    // The identical state again, now with the row's switches. It must not be skipped as a repeat,
    // because the switches decide what is taken from it.
    sync->stateChanged(d);

    QCOMPARE(rit->isChecked(), syncRit);
    QCOMPARE(offset->value(), syncRit ? 250 : 0);
    double low = 0.0, high = 0.0;
    rig.w().panorama()->FilterAFreq(low, high);
    if (syncFilter) {
        QCOMPARE(low, 300.0);
        QCOMPARE(high, 2100.0);
    } else {
        QCOMPARE(low, lowBefore);
        QCOMPARE(high, highBefore);
    }
    // init() does not touch these two switches, so the test resets them itself for the tests that
    // follow.
    sync->setSyncRit(false);
    sync->setSyncFilter(false);
    rit->setChecked(false);
}

// ---- remote tuning ----------------------------------------------------------------

void tst_receiver_window_wiring::panelIfGrid_data()
{
    QTest::addColumn<int>("stepIndex");
    QTest::addColumn<double>("from");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("to");
    // Steps are added first and the sum is then moved to the step grid in the direction of tuning:
    // 7 100 020 + 150 = 7 100 170 goes up to 7 100 200. In the next row 7 100 020 - 50 = 7 099 970
    // goes down to 7 099 950.
    QTest::newRow("3 up on 50 Hz") << 5 << 7100020.0 << 3 << 7100200.0;
    QTest::newRow("1 down on 50 Hz") << 5 << 7100020.0 << -1 << 7099950.0;
    QTest::newRow("on the grid already") << 5 << 7100000.0 << 1 << 7100050.0;
    // Steps below 1 Hz are still counted at full resolution, but the result lands on whole hertz:
    // 15 × 0.1 = 1.5 Hz gives 7 100 001.
    QTest::newRow("0.1 Hz step: 1 Hz grid") << 0 << 7100000.0 << 15 << 7100001.0;
}

void tst_receiver_window_wiring::panelIfGrid()
{
    QFETCH(int, stepIndex);
    QFETCH(double, from);
    QFETCH(int, steps);
    QFETCH(double, to);
    Rig rig;
    rig.tuneTo(from);
    rig.w().panorama()->setStepFreqIndex(stepIndex);
    // Called directly on the window; the way through the panel plug-in is covered by
    // panelIfDetentTunesOneStep().
    rig.w().panelIF(0, steps);
    QCOMPARE(rig.scaleA()->getFreq(), to);

    // Refused under MOX; a later step starts from the shown frequency.
    QPushButton* mox = rig.button("ButtonMox");
    mox->setEnabled(true);
    mox->setChecked(true);
    rig.w().panelIF(0, steps);
    QCOMPARE(rig.scaleA()->getFreq(), to);
    // MOX is released before the window goes, so the shared state does not stay in transmit.
    mox->setChecked(false);
}

void tst_receiver_window_wiring::ifWindow_data()
{
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("centre");
    QTest::addColumn<double>("ifOffset");
    const double c = 7100000.0;
    // At a rate of 78 125 Hz the spectrum reaches 39 062.5 Hz to each side, but the IF offset is
    // held within 31 250 Hz, which is 40 % of the rate. An offset of 30 000 fits, so the centre
    // can stay.
    QTest::newRow("+30 kHz: IF only") << 30000.0 << c << 30000.0;
    // 40 000 exceeds the bound by 8 750, so the centre takes over exactly that much and the offset
    // stops at 31 250. The sum still gives the requested 7 140 000 Hz.
    QTest::newRow("+40 kHz: centre moves 8750 Hz") << 40000.0 << c + 8750.0 << 31250.0;
    QTest::newRow("-40 kHz: centre moves down") << -40000.0 << c - 8750.0 << -31250.0;
    // So far outside the span that shifting by the excess is not used: the centre jumps to the new
    // frequency and the offset returns to 0.
    QTest::newRow("+300 kHz: re-centred") << 300000.0 << c + 300000.0 << 0.0;
}

void tst_receiver_window_wiring::ifWindow()
{
    QFETCH(double, offset);
    QFETCH(double, centre);
    QFETCH(double, ifOffset);
    Rig rig;
    rig.tuneTo(7100000.0, 0.0, 78125.0);
    Panorama* p = rig.w().panorama();
    QCOMPARE(p->centerFreq(), 7100000.0);
    // The request is in whole hertz. Afterwards centre plus IF offset must equal the shown VFO in
    // every row, whichever of the two was moved.
    rig.w().setRxVfo(0, 0, qint64(7100000.0 + offset), false);
    QCOMPARE(p->centerFreq(), centre);
    QCOMPARE(p->filterAFreqCurrent(), ifOffset);
    QCOMPARE(rig.scaleA()->getFreq(), 7100000.0 + offset);
}

// ---- settings -----------------------------------------------------------------------

void tst_receiver_window_wiring::settingsRoundTrip()
{
    // Without a writable temporary folder the settings would go nowhere, and every later check
    // would fail for the wrong reason.
    QVERIFY(m_dir.isValid());
    const QString file = m_dir.filePath(QStringLiteral("round.ini"));
    {
        // An inner scope, so that the window and its settings object are gone before the file is
        // changed and read by a new window.
        Rig rig;
        tarvReceiverWindow& w = rig.w();
        // A volume change unmutes: the sliders first.
        w.volumeControl()->slider(0)->setValue(-17);
        // Slider 0 holds the volume of channel A and slider 3 the balance of channel B, as the
        // keys checked in the sub-group below show.
        w.volumeControl()->slider(3)->setValue(6);
        rig.button("ButtonMuteRx")->setChecked(true);
        rig.button("ButtonVox")->setChecked(true);
        rig.named<QSpinBox>("SpinBoxRitOffset")->setValue(120);
        rig.slider("SliderCwSpeed")->setValue(22);
        w.bandWidget()->setBand(5);
        // Makes band 5 the window's current band, which is what "currentBand" is written from.
        w.changedBand(5, false);
        QSettings s(file, QSettings::IniFormat);
        w.writeSettings(&s);
        // Forces the data to disk, because the next step reads the file itself and not this
        // settings object.
        s.sync();
    }
    const QMap<QString, QString> ini =
        iniKeys(file, QStringLiteral("Receiver0"),
                {"mute", "vox", "RitOffset", "cwSpeed", "currentBand", "freqCenter3", "mode3", "sqlLevel4",
                 "FilterId_3_4", "RF_2_3", "LevelCTCSS0", "txRPTR0", "vfobRPTR0", "panOffsetTX", "RxBFreq0"});
    QCOMPARE(ini.value("mute"), QStringLiteral("true"));
    QCOMPARE(ini.value("vox"), QStringLiteral("true"));
    QCOMPARE(ini.value("RitOffset"), QStringLiteral("120"));
    QCOMPARE(ini.value("cwSpeed"), QStringLiteral("22"));
    QCOMPARE(ini.value("currentBand"), QStringLiteral("5"));
    // The volume control's own sub-group lies inside the window's group.
    QCOMPARE(iniKeys(file, QStringLiteral("Receiver0"), {"VolumeControl\\VolumeA", "VolumeControl\\BalanceB"}),
             (QMap<QString, QString>{{"VolumeControl\\VolumeA", "-17"}, {"VolumeControl\\BalanceB", "6"}}));
    // The value is checked here because the file is edited to `true` below; finding `true` in the
    // new window then proves that it was read.
    QCOMPARE(ini.value("txRPTR0"), QStringLiteral("false"));
    // Keys written per band, per mode or per pair of both are sampled for presence only. iniKeys()
    // marks an absent key with "<missing>", so an empty value and an absent one are both refused.
    for (const char* key : {"freqCenter3", "mode3", "sqlLevel4", "FilterId_3_4", "RF_2_3", "LevelCTCSS0",
                            "txRPTR0", "vfobRPTR0", "panOffsetTX", "RxBFreq0"})
        QVERIFY2(ini.value(key) != QStringLiteral("<missing>") && !ini.value(key).isEmpty(), key);

    // Changed tables come back in a fresh window.
    {
        // Edits the file as if an earlier session had saved other values. Each differs from what
        // one would expect as a default, so a table entry that was not read stands out. The object
        // writes the file when the scope ends.
        QSettings s(file, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Receiver0"));
        s.setValue(QStringLiteral("mode3"), 5);
        s.setValue(QStringLiteral("freqCenter3"), 7123000.0);
        s.setValue(QStringLiteral("sqlLevel4"), -55);
        s.setValue(QStringLiteral("RF_2_3"), 42);
        s.setValue(QStringLiteral("LevelCTCSS0"), 40);
        s.setValue(QStringLiteral("ToneCTCSS_Mode0"), 2);
        s.setValue(QStringLiteral("readyRPTR0"), true);
        s.setValue(QStringLiteral("subRxRPTR0"), true);
        s.setValue(QStringLiteral("txRPTR0"), true);
        s.setValue(QStringLiteral("vfobRPTR0"), 145600000.0);
        s.endGroup();
    }
    Rig rig;
    QSettings s(file, QSettings::IniFormat);
    rig.w().readSettings(&s);
    // A reference to the window's own tables; read after readSettings(), it shows the values as
    // loaded.
    const tarvReceiverWindow::BandProfile& p = rig.w().profile();
    QVERIFY(rig.button("ButtonMuteRx")->isChecked());
    QVERIFY(rig.button("ButtonVox")->isChecked());
    QCOMPARE(rig.named<QSpinBox>("SpinBoxRitOffset")->value(), 120);
    QCOMPARE(rig.slider("SliderCwSpeed")->value(), 22);
    QCOMPARE(rig.w().currentBand(), 5);
    QCOMPARE(p.bandMode.at(3), 5u);
    QCOMPARE(p.bandCentreFreq.at(3), 7123000.0);
    QCOMPARE(p.modeSqlLevel.at(4), -55);
    // The two numbers in "RF_2_3" are band and then mode, matching the order of the table's
    // indices.
    QCOMPARE(p.bandModeRf.at(2).at(3), 42);
    QCOMPARE(rig.named<QSpinBox>("SpinBoxCTCSS_Level")->value(), 40);
    QCOMPARE(p.bandZoomPos.at(3), 0);
    QCOMPARE(rig.w().volumeControl()->slider(0)->value(), -17);
    QCOMPARE(rig.w().volumeControl()->slider(3)->value(), 6);
    // The repeater memory is checked field by field, since each field comes from a key of its own.
    const tarvReceiverWindow::RepeaterMemory& rptr = rig.w().repeaterMemoryRead();
    QVERIFY(rptr.active);
    QVERIFY(rptr.subRx);
    QVERIFY(rptr.txOnVfoA);
    QCOMPARE(rptr.vfoB, 145600000.0);
}

void tst_receiver_window_wiring::settingsFallbacks_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored"); // invalid: missing
    QTest::addColumn<QString>("what");
    QTest::addColumn<double>("expected");
    // A missing key and an unusable value do not have the same fallback: missing gives 30, while
    // 150 is outside the range and gives 50. The same holds for RxToneCTCSS0 below, with 1 and 0.
    QTest::newRow("driveToneValue missing") << "driveToneValue" << QVariant() << "toneDrive" << 30.0;
    QTest::newRow("driveToneValue 150") << "driveToneValue" << QVariant(150) << "toneDrive" << 50.0;
    QTest::newRow("driveToneValue 70") << "driveToneValue" << QVariant(70) << "toneDrive" << 70.0;
    QTest::newRow("panOffsetTX 221") << "panOffsetTX" << QVariant(221.0) << "panOffsetTx" << 80.0;
    // Zero is a valid offset and must be kept. Only a value out of range such as 221 is replaced
    // by 80.
    QTest::newRow("panOffsetTX 0") << "panOffsetTX" << QVariant(0.0) << "panOffsetTx" << 0.0;
    QTest::newRow("panScaleTX 0.5") << "panScaleTX" << QVariant(0.5) << "panScaleTx" << 80.0;
    // 14 is the last band index and is accepted; 15 is one past it and falls back to band 0.
    QTest::newRow("currentBand N") << "currentBand" << QVariant(14) << "band" << 14.0;
    QTest::newRow("currentBand N+1") << "currentBand" << QVariant(15) << "band" << 0.0;
    // A centre must lie inside its own band. 9 MHz does not belong to 40M and is replaced by the
    // band's default, while 7 050 000 is kept. The GEN band has no such bounds and keeps even 0.
    QTest::newRow("freqCenter3 outside 40M") << "freqCenter3" << QVariant(9000000.0) << "centre3" << 7100000.0;
    QTest::newRow("freqCenter3 inside") << "freqCenter3" << QVariant(7050000.0) << "centre3" << 7050000.0;
    QTest::newRow("freqCenter14 (GEN) any") << "freqCenter14" << QVariant(0.0) << "centre14" << 0.0;
    // The value is cut to a whole number before its range is checked: -140.5 becomes -140, which
    // is still allowed, while -141 is refused and gives -100. The row with 0.9 shows that the
    // fraction is dropped and not rounded.
    QTest::newRow("sqlLevel4 -140.5") << "sqlLevel4" << QVariant(-140.5) << "sql4" << -140.0;
    QTest::newRow("sqlLevel4 -141") << "sqlLevel4" << QVariant(-141) << "sql4" << -100.0;
    QTest::newRow("sqlLevel4 0.9") << "sqlLevel4" << QVariant(0.9) << "sql4" << 0.0;
    QTest::newRow("rxEqValue2 16") << "rxEqValue2" << QVariant(16) << "eq2" << 0.0;
    QTest::newRow("RxToneCTCSS0 missing") << "RxToneCTCSS0" << QVariant() << "rxTone" << 1.0;
    QTest::newRow("RxToneCTCSS0 past the list") << "RxToneCTCSS0" << QVariant(500) << "rxTone" << 0.0;
    QTest::newRow("LevelCTCSS0 5") << "LevelCTCSS0" << QVariant(5) << "ctcssLevel" << 15.0;
}

void tst_receiver_window_wiring::settingsFallbacks()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, what);
    QFETCH(double, expected);
    // Stays on for the whole row, also if a check fails. init() switches it off before the next
    // one.
    DriveControl::instance()->setSync(true);
    // Every row gets a file of its own, named after its title with the spaces replaced, such as
    // "fallback-driveToneValue_150.ini". Rows therefore cannot see each other's keys.
    const QString file = m_dir.filePath(QStringLiteral("fallback-%1.ini").arg(QTest::currentDataTag()).replace(' ', '_'));
    {
        QSettings s(file, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Receiver0"));
        // Ensures that the group exists in the rows where the key is missing, so that they test an
        // absent key and not an empty file.
        s.setValue(QStringLiteral("placeholder"), 1);
        if (stored.isValid())
            s.setValue(key, stored);
        s.endGroup();
    }
    Rig rig;
    QSettings s(file, QSettings::IniFormat);
    rig.w().readSettings(&s);
    const tarvReceiverWindow::BandProfile& p = rig.w().profile();
    // Maps the row's "what" to a function that reads the value from the window. The functions run
    // only when called below, after the settings have been read. The -99 for rxEqLevels is a
    // number no row expects and shows a list that is too short.
    const QMap<QString, std::function<double()>> read = {
        {"toneDrive", [&] { return double(rig.slider("SliderToneDrive")->value()); }},
        {"panOffsetTx", [&] { return double(rig.w().panOffsetTx()); }},
        {"panScaleTx", [&] { return double(rig.w().panScaleTx()); }},
        {"band", [&] { return double(rig.w().currentBand()); }},
        {"centre3", [&] { return p.bandCentreFreq.at(3); }},
        {"centre14", [&] { return p.bandCentreFreq.at(14); }},
        {"sql4", [&] { return double(p.modeSqlLevel.at(4)); }},
        {"eq2", [&] { return double(p.rxEqLevels.value(2, -99)); }},
        {"rxTone", [&] { return double(rig.named<QComboBox>("CTCSS_ToneId")->currentIndex()); }},
        {"ctcssLevel", [&] { return double(rig.named<QSpinBox>("SpinBoxCTCSS_Level")->value()); }}};
    // A name not in the map would yield an empty std::function, and calling that throws.
    QVERIFY(read.contains(what));
    QCOMPARE(read.value(what)(), expected);
}

// Reading leaves its timed steps behind: the VFO B marker after 100 ms, the
// mode refresh and the repeater apply after 1000 ms, the start-up states
// after 1100 ms and the band-stack timer after 6000 ms.
void tst_receiver_window_wiring::settingsTimedSteps()
{
    const QString file = m_dir.filePath(QStringLiteral("steps.ini"));
    Rig rig;
    // The file does not exist yet, so the window reads nothing but defaults. The timed steps must
    // be set up all the same.
    QSettings s(file, QSettings::IniFormat);
    QVERIFY(!rig.w().settingsRead());
    QVERIFY(!rig.w().bandStackTimer()->isActive());
    rig.w().readSettings(&s);
    QVERIFY(rig.w().settingsRead());
    QVERIFY(rig.w().bandStackTracking());
    // The map goes from a delay in milliseconds to the number of steps scheduled with it. Two
    // belong to 1000 ms, the mode refresh and the repeater apply, hence the 2.
    const QMap<int, int> steps = rig.w().readSteps();
    QCOMPARE(steps.value(100), 1);
    QCOMPARE(steps.value(1000), 2);
    QCOMPARE(steps.value(1100), 1);
    QCOMPARE(steps.value(6000), 1);
    QVERIFY(rig.w().guiTimer()->isActive());
    QCOMPARE(rig.w().guiTimer()->interval(), 1000);

    // Reading gave the panorama its VFO B, which the panorama reports on its
    // next tuning pass; the VFO B display follows every report. That pass
    // runs here, before any timed step can, and then the display alone is
    // moved to another frequency.
    Panorama* pan = rig.w().panorama();
    // Run by hand so that the panorama's report arrives now. If it came during the waiting below,
    // it would overwrite the frequency planted in the display.
    pan->updateFreq();
    QCOMPARE(rig.scaleB()->getFreq(), pan->filterBFreq());
    const double vfoB = 3650000.0;
    // The planted value has to differ from what the panorama holds, or the marker would match it
    // from the start and the wait would prove nothing.
    QVERIFY(pan->filterBFreq() != vfoB);
    rig.scaleB()->setFreq(vfoB);
    QCOMPARE(rig.scaleB()->getFreq(), vfoB);
    // The marker follows the VFO B display only once the 100 ms step ran.
    QVERIFY(rig.w().panorama()->filterB().freq.value != qint64(vfoB * 10.0));
    // The marker counts in units of 0.1 Hz, so 3 650 000 Hz appears as 36 500 000. The QTRY macros
    // run the event loop while they wait, and only there can the timers fire.
    QTRY_COMPARE_WITH_TIMEOUT(rig.w().panorama()->filterB().freq.value, qint64(vfoB * 10.0), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!rig.w().guiTimer()->isActive(), 20000);
    // The band-stack timer starts about 6 s after reading. The generous limit allows for a slow
    // machine and does not lengthen a normal run, as waiting ends once the condition holds.
    QTRY_VERIFY_WITH_TIMEOUT(rig.w().bandStackTimer()->isActive(), 30000);
}

void tst_receiver_window_wiring::profileRoundTrip()
{
    const QString file = m_dir.filePath(QStringLiteral("profile.prfl"));
    {
        // This window is destroyed before the profile is read. The settings object goes with the
        // scope too, and its destructor writes the file, so no explicit sync() is needed.
        Rig rig;
        rig.button("ButtonDspNr")->setChecked(true);
        rig.button("ButtonDspNb1")->setChecked(true);
        rig.button("ButtonRx2")->setChecked(true);
        rig.button("ButtonMuteRx")->setChecked(true);
        rig.slider("SliderDrive")->setValue(70);
        QSettings s(file, QSettings::IniFormat);
        rig.w().writeProfile(&s);
    }
    const QMap<QString, QString> ini =
        iniKeys(file, QStringLiteral("Receiver0"), {"NR", "NB1", "SubRX", "Drive", "MicCount", "Modulation"});
    QCOMPARE(ini.value("NR"), QStringLiteral("true"));
    QCOMPARE(ini.value("Drive"), QStringLiteral("70"));
    // The microphone count is saved with the profile because reading compares it with the present
    // one before using the gains.
    QVERIFY(ini.value("MicCount") != QStringLiteral("<missing>"));

    Rig rig;
    // The new window must start with the noise reduction off; otherwise finding it on after
    // reading would prove nothing.
    QVERIFY(!rig.button("ButtonDspNr")->isChecked());
    QSettings s(file, QSettings::IniFormat);
    rig.w().readProfile(&s);
    QVERIFY(rig.button("ButtonDspNr")->isChecked());
    QVERIFY(rig.button("ButtonDspNb1")->isChecked());
    QVERIFY(rig.button("ButtonRx2")->isChecked());
    QVERIFY(rig.button("ButtonMuteRx")->isChecked());
    QCOMPARE(rig.slider("SliderDrive")->value(), 70);
}

// A profile saved with another number of microphones restores neither the
// gains nor the choice.
void tst_receiver_window_wiring::profileMicCount()
{
    const QString file = m_dir.filePath(QStringLiteral("mics.prfl"));
    {
        QSettings s(file, QSettings::IniFormat);
        // The profile is written by hand, because a window in this test could only save the count
        // of its own device.
        s.beginGroup(QStringLiteral("Receiver0"));
        s.setValue(QStringLiteral("MicCount"), 2); // saved with two microphones
        s.setValue(QStringLiteral("Mic0"), 33);
        s.setValue(QStringLiteral("Mic1"), 44);
        s.setValue(QStringLiteral("MicID"), 1);
        s.endGroup();
    }
    Rig rig(1, 3);
    // The number to match is the window's count of sliders, which may exceed the three microphones
    // of the device. It is reused below to make the profile fit.
    const int count = rig.w().micSliders().size();
    QVERIFY(count >= 3);
    // The gains are noted before reading, so the test does not depend on particular defaults.
    const int gain0 = rig.w().micSliders().at(0)->value();
    const int gain1 = rig.w().micSliders().at(1)->value();
    QSettings s(file, QSettings::IniFormat);
    rig.w().readProfile(&s);
    QCOMPARE(rig.w().micSliders().at(0)->value(), gain0);
    QCOMPARE(rig.w().micSliders().at(1)->value(), gain1);

    // With the matching count they are read.
    s.beginGroup(QStringLiteral("Receiver0"));
    // Only the count changes; gains and choice stay as saved. That the same gains are now taken
    // shows that the count alone had blocked them.
    s.setValue(QStringLiteral("MicCount"), count);
    s.endGroup();
    // The group has to be closed again first, since group names nest and the window looks for its
    // own group from the top level. Reading through the same object sees the new count without
    // writing the file.
    rig.w().readProfile(&s);
    QCOMPARE(rig.w().micSliders().at(0)->value(), 33);
    QCOMPARE(rig.w().micSliders().at(1)->value(), 44);
}

// Provides main() with a QApplication, which the windows need. The moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_receiver_window_wiring)
#include "tst_receiver_window_wiring.moc"
