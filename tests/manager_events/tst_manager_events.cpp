// Events and requests travelling through the state hub, the rules of the
// values the contract caches with a body of its own, and the services of
// Manager that do not follow the property pattern.

#include "KeyControl.h"
#include "KnobControl.h"
#include "Manager.h"
#include "MixerControl.h"
#include "Stend.h"
#include "StendAbstract.h"
#include "SyncControl.h"
#include "TciManager.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>


namespace {

// Calls a slot by its signature with the given arguments, as a string-based
// connection would.
bool invokeSlot(QObject* object, const QByteArray& signature, const QVariantList& args)
{
    // The lookup goes through the object's most derived meta-object and also finds inherited
    // slots, so a Manager can be asked for slots declared in DeviceManagerAbstract. The signature
    // is normalized first because the index lookup compares text.
    const QMetaObject* mo = object->metaObject();
    const int index = mo->indexOfSlot(QMetaObject::normalizedSignature(signature.constData()));
    // A signature that is not a slot gives index -1. The limit of four matches the array and the
    // call below; a longer list would write past the array.
    if (index < 0 || args.size() > 4)
        return false;
    // Default-constructed entries have no type name, and invoke stops counting at the first such
    // entry. That is why all four can be passed for a slot with fewer parameters.
    QGenericArgument a[4];
    // Each entry only points into the QVariant, so args has to outlive the call, which the direct
    // connection ensures by running the slot before invoke returns. The slot reads its parameter
    // straight from that memory, so the variant must hold the exact parameter type: 1u for uint,
    // not 1.
    for (int i = 0; i < args.size(); ++i)
        a[i] = QGenericArgument(args.at(i).typeName(), args.at(i).constData());
    return mo->method(index).invoke(object, Qt::DirectConnection, a[0], a[1], a[2], a[3]);
}

// Compares the arguments recorded by a spy with those sent, in order; a different count is a
// mismatch before any value is looked at.
bool sameArguments(const QVariantList& got, const QVariantList& expected)
{
    if (got.size() != expected.size())
        return false;
    for (int i = 0; i < got.size(); ++i) {
        // Lists are unwrapped so that their elements are compared, without relying on how QVariant
        // compares a type that is not one of its built-in ones.
        if (expected.at(i).userType() == qMetaTypeId<QList<int>>()) {
            if (got.at(i).value<QList<int>>() != expected.at(i).value<QList<int>>())
                return false;
        } else if (!(got.at(i) == expected.at(i))) {
            return false;
        }
    }
    return true;
}

// Starts at methodOffset, so only methods the class itself declares are counted; methodCount
// includes the inherited ones. A default argument makes moc add another entry for the shorter
// call, so adding one to a signal or slot changes the count too.
int countMethods(const QMetaObject& mo, QMetaMethod::MethodType type)
{
    int n = 0;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        n += mo.method(i).methodType() == type;
    return n;
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the table for the test
// of the same name. The tests build their own Manager, so hub state does not pass from one to the
// next. The key, mixer, knob and sync controls come from instance() and are shared, so tests that
// check their values first put them into a known state.
class TestManagerEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void contractShape();
    void reachableByName_data();
    void reachableByName();
    void relays_data();
    void relays();

    void cwParamInitial();
    void cwParamChangeTest_data();
    void cwParamChangeTest();
    void deviceAvalible_data();
    void deviceAvalible();
    void deviceMenu();
    void windowsAndStart();
    void servicePointers();
    void consoleWritesDebug();
    void panelChannelLeavesRx();

    void spectrumMaximum_data();
    void spectrumMaximum();
    void spectrumMaximumFromOtherThread();
    void calibrationKeepsNoUserValues_data();
    void calibrationKeepsNoUserValues();
    void meters();
    void powerReachesStand_data();
    void powerReachesStand();
    void standLink();
    void remoteDevice_data();
    void remoteDevice();
    void mixerMode_data();
    void mixerMode();
    void keyControl_data();
    void keyControl();
    void ritReachesKeysBeforeSignal();
    void knobControl();
    void modeGoesToSyncFirst();
};

// Runs once before the first test. A spy can record an argument only if its type is known to the
// meta-type system, so the types carried by the watched signals are registered here.
void TestManagerEvents::initTestCase()
{
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<SDR::CwParam>("SDR::CwParam");
    qRegisterMetaType<MixerControl::MixerMode>("MixerControl::MixerMode");
    TciManager::instance();
}

// Pins the number of signals and slots. Adding or removing one in either class means changing the
// number here on purpose, as code that works with method indices depends on it.
void TestManagerEvents::contractShape()
{
    // the indices every deliverable relies on: 247 signals, 357 slots
    const QMetaObject& mo = DeviceManagerAbstract::staticMetaObject;
    QCOMPARE(mo.className(), "DeviceManagerAbstract");
    QCOMPARE(countMethods(mo, QMetaMethod::Signal), 247);
    QCOMPARE(countMethods(mo, QMetaMethod::Slot), 357);
    // Manager adds one signal and one slot
    QCOMPARE(countMethods(Manager::staticMetaObject, QMetaMethod::Signal), 1);
    QCOMPARE(countMethods(Manager::staticMetaObject, QMetaMethod::Slot), 1);
    Manager hub;
    QVERIFY(hub.inherits("DeviceManagerAbstract"));
    // The lookup by name has to come before fromValue below, which can itself register the pointer
    // type and would make this check pass on its own.
    QVERIFY(QMetaType::type("DeviceManagerAbstract*") != QMetaType::UnknownType);
    const QVariant v = QVariant::fromValue<DeviceManagerAbstract*>(&hub);
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QCOMPARE(v.value<DeviceManagerAbstract*>(), static_cast<DeviceManagerAbstract*>(&hub));
}

// Lists which signatures can be found as slots by name. False means only that no such slot is
// found; setDeviceMenu and hidOpen, for instance, are called directly by tests further down.
void TestManagerEvents::reachableByName_data()
{
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("slot");
    QTest::newRow("dc block") << QByteArray("setTxDcBlockEnable(bool)") << true;
    QTest::newRow("clipper gain") << QByteArray("setTxClipperOutGain(double)") << true;
    QTest::newRow("reverb mix") << QByteArray("setTxReverbMix(double)") << false;
    QTest::newRow("rotator taps") << QByteArray("setTxRotatorTaps(int)") << false;
    QTest::newRow("pre-processor mode") << QByteArray("setTxPreProcMode(int)") << false;
    QTest::newRow("hide slopes") << QByteArray("setHideSpectrumSlopes(bool)") << false;
    QTest::newRow("cw parameters") << QByteArray("setCwParam(SDR::CwParam)") << true;
    QTest::newRow("device menu") << QByteArray("setDeviceMenu(QMenu*)") << false;
    QTest::newRow("hid open") << QByteArray("hidOpen(bool,uint)") << false;
    // A getter that is declared as a slot stays callable by name, so its presence is pinned like
    // that of a setter.
    QTest::newRow("started") << QByteArray("started()") << true;
    QTest::newRow("device available") << QByteArray("deviceAvalible()") << true;
    QTest::newRow("micAgc") << QByteArray("micAgc()") << true;
    // Normalizing drops const references but keeps plain ones, so the two & signs are part of the
    // name to look up.
    QTest::newRow("spectrum vectors") << QByteArray("setSpectrumMaxVector(QVector<float>&,QVector<float>&)") << true;
}

void TestManagerEvents::reachableByName()
{
    QFETCH(QByteArray, signature);
    QFETCH(bool, slot);
    Manager hub;
    // indexOfSlot gives -1 both for an unknown name and for a method that is not a slot, so the
    // comparison turns either case into false.
    QCOMPARE(hub.metaObject()->indexOfSlot(QMetaObject::normalizedSignature(signature)) >= 0, slot);
}

// Each row pairs a request slot with the signal it must raise, and the arguments are expected to
// come out exactly as they went in. A new relay needs only a new row, with at most four arguments.
void TestManagerEvents::relays_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("args");

    // The slot signature doubles as the row name, so a failure shows directly which relay broke.
    auto row = [](const char* slot, const char* signal, const QVariantList& args) {
        QTest::newRow(slot) << QByteArray(slot) << QByteArray(signal) << args;
    };
    // The u suffix matters: these variants have to hold uint, since the slot reads the value as
    // one without conversion.
    const QVariantList trx{1u};
    const QVariantList trxOn{1u, true};
    const QVariantList none;

    row("setServerStatus(int)", "serverConnectStatusChanged(int)", {3});
    row("setAdcIn(bool)", "adcInChanged(bool)", {true});
    row("setDacOut(bool)", "dacOutChanged(bool)", {true});
    row("setTunerMode(int)", "tunerModeChanged(int)", {2});
    row("setTunerTune(bool)", "tunerTuneChanged(bool)", {true});
    // fromValue wraps the list as a single argument. The values are all different and include a
    // zero and a negative, so a reordered or clamped list would be noticed.
    row("setTxEqLevel2(QList<int>)", "changedTxEqLevel(QList<int>)",
        {QVariant::fromValue(QList<int>{1, -2, 3, 0, 5, 6, 7, 8, 9, 10, 11, 12})});
    row("increaseRxAnt()", "increaseRxAntChanged()", none);
    row("increaseTxAnt()", "increaseTxAntChanged()", none);
    // the copy and swap requests take any index
    row("setVfoaToVfob(uint)", "vfoaToVfob(uint)", {7u});
    row("setVfobToVfoa(uint)", "vfobToVfoa(uint)", {7u});
    row("setVfoaSwapVfob(uint)", "vfoaSwapVfob(uint)", {7u});
    // The same two signals are watched in calibrationKeepsNoUserValues, where the user calibration
    // and the root defaults must not raise them.
    row("rootCalibrationRead()", "readRootCoeffChanged()", none);
    row("rootCalibrationWrite()", "writeRootCoeffChanged()", none);
    // Only the forwarding of the request is covered here, with nobody connected to answer;
    // spectrumMaximum covers the way back.
    row("findMaximum(int)", "signalfindMaximum(int)", {1});
    row("setQMemUndo(uint)", "qMemUndo(uint)", trx);
    row("setQMemRedo(uint)", "qMemRedo(uint)", trx);
    row("setVoiceRec(uint,bool)", "voiceRec(uint,bool)", trxOn);
    row("setVoicePlay(uint,bool)", "voicePlay(uint,bool)", trxOn);
    row("setVoicePlayTx(uint,bool)", "voicePlayTx(uint,bool)", trxOn);
    row("setRecIQ(uint,bool)", "recIQ(uint,bool)", trxOn);
    row("setRecIQSw(uint)", "recIQSw(uint)", trx);
    row("setVoiceRecInd(bool)", "voiceRecInd(bool)", {true});
    row("setRecIQtoGUI(uint,bool)", "recIQtoGUI(uint,bool)", trxOn);
    row("setEiBiShow(uint,bool)", "eibiShow(uint,bool)", trxOn);
    row("setBandScopeSW()", "bandScopeSw()", none);
    // Two different numbers are used so that swapped arguments would fail the comparison.
    row("setSwitchBand(uint,uint)", "switchBand(uint,uint)", {1u, 5u});
    row("setMicSw()", "micSw()", none);
    row("switchVoiceRec(uint)", "swVoiceRec(uint)", trx);
    row("switchVoicePlay(uint)", "swVoicePlay(uint)", trx);
    row("switchVoicePlayTx(uint)", "swVoicePlayTx(uint)", trx);
    row("setShowEq(uint)", "showEQ(uint)", trx);
    row("setShowMixer(uint)", "showMixer(uint)", trx);
    row("switchCtcss(uint)", "swCtcss(uint)", trx);
    row("switchRptr(uint)", "swRptr(uint)", trx);
    row("switchBurstTone(uint)", "swBurstTone(uint)", trx);
    row("switchEiBi(uint)", "swEiBi(uint)", trx);
    row("setSaveToMem(uint)", "saveToMem(uint)", trx);
    row("setCurrentBand(uint,QString)", "currentBand(uint,QString)", {0u, QStringLiteral("20M")});
    row("setCurrentMode(uint,QString)", "currentMode(uint,QString)", {1u, QStringLiteral("USB")});
    row("setBandUp(uint)", "bandUp(uint)", trx);
    row("setBandDown(uint)", "bandDown(uint)", trx);
    row("setModeUp(uint)", "modeUp(uint)", trx);
    row("setModeDown(uint)", "modeDown(uint)", trx);
    // the profile name is announced on every call and stored nowhere
    row("setTxProfile(QString)", "txProfileChanged(QString)", {QStringLiteral("Contest")});
    row("setTxTransfer(uint,bool)", "txTransfer(uint,bool)", trxOn);
    row("setMixerVfoMode(uint,int)", "mixerVfoMode(uint,int)", {1u, 3});
    row("setSwitchRx2Enable()", "switchRx2Enable()", none);
    row("onSwitchApf(uint)", "switchedApf(uint)", trx);
    row("setSwitchNF(uint)", "switchNF(uint)", trx);
    row("setWaterfallFilterChanged(bool)", "waterfallFilterChanged(bool)", {true});
    row("setPowerRms(double)", "powerRms(double)", {42.5});
    row("setPowerPeak(double)", "powerPeak(double)", {77.25});
    // The f suffix makes the variant hold a float. With 1.5 it would hold a double, and the slot
    // would read the wrong bytes as its float.
    row("setVariablePreampValue(float)", "preampValueChanged(float)", {1.5f});
    row("setPing(int)", "pingChanged(int)", {35});
    row("setInputTraffic(int)", "inputTrafficChanged(int)", {1200});
    row("setOutputTraffic(int)", "outputTrafficChanged(int)", {800});
    row("setAtuEnable(bool)", "atuEnableChanged(bool)", {true});
    row("setRxAfterTune(bool)", "rxAfterTune(bool)", {true});
    row("setRetranslate()", "retranslate()", none);
    row("setPostInit()", "postInit()", none);
    row("setModUpChanged(uint)", "modUpChanged(uint)", trx);
    row("setModDownChanged(uint)", "modDownChanged(uint)", trx);
    row("setFilterUpChanged(uint)", "filterUpChanged(uint)", trx);
    row("setFilterDownChanged(uint)", "filterDownChanged(uint)", trx);
    row("setZoomAddChanged(uint)", "zoomAddChanged(uint)", trx);
    row("setZoomSubChanged(uint)", "zoomSubChanged(uint)", trx);
    // A negative value in these band scope rows shows that the relay passes numbers on without
    // limiting them to zero or above.
    row("onBandScopeZoomPos(int)", "bandScopeZoomPos(int)", {-3});
    row("onBandScopeZoomValue(int)", "bandScopeZoomValue(int)", {-3});
    row("onBandScopeScaleDb(int)", "bandScopeScaleDb(int)", {-3});
    row("onBandScopeOffsetDb(int)", "bandScopeOffsetDb(int)", {-3});
    row("onBandScopeCenterFreqStep(int)", "bandScopeCenterFreqStep(int)", {-3});
    row("onWfmStereo(uint,bool)", "wfmStereoChanged(uint,bool)", trxOn);
    row("setFreqUp(uint)", "freqUp(uint)", trx);
    row("setFreqDown(uint)", "freqDown(uint)", trx);
    row("setVfoaUp(uint)", "vfoaUp(uint)", trx);
    row("setVfoaDown(uint)", "vfoaDown(uint)", trx);
    row("setVfobUp(uint)", "vfobUp(uint)", trx);
    row("setVfobDown(uint)", "vfobDown(uint)", trx);
    row("setFreqUpx100(uint)", "freqUpx100(uint)", trx);
    row("setFreqDownx100(uint)", "freqDownx100(uint)", trx);
    row("setVfoaUpx100(uint)", "vfoaUpx100(uint)", trx);
    row("setVfoaDownx100(uint)", "vfoaDownx100(uint)", trx);
    row("setVfobUpx100(uint)", "vfobUpx100(uint)", trx);
    row("setVfobDownx100(uint)", "vfobDownx100(uint)", trx);
}

// Calls the slot by name and checks the signal by name, so the one body serves every row of the
// table.
void TestManagerEvents::relays()
{
    QFETCH(QByteArray, slot);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, args);
    Manager hub;
    // The leading 2 is the code that the SIGNAL macro puts in front of a signature; without it
    // QSignalSpy does not accept the text as a signal.
    QSignalSpy spy(&hub, ("2" + signal).constData());
    // A misspelt or missing signal leaves the spy invalid, which is reported here rather than as a
    // wrong count later.
    QVERIFY(spy.isValid());
    // a relay has no change test: every call announces
    QVERIFY(invokeSlot(&hub, slot, args));
    QVERIFY(invokeSlot(&hub, slot, args));
    QCOMPARE(spy.count(), 2);
    QVERIFY(sameArguments(spy.at(0), args));
    QVERIFY(sameArguments(spy.at(1), args));
}

void TestManagerEvents::cwParamInitial()
{
    Manager hub;
    const SDR::CwParam p = hub.cwParam();
    // The order here sets the order of the expected numbers: speed 30, spare1 30, breakInDelay
    // 100, pttDelay 0, spare2 10, pitch 700, dot 100, dash 300, pause 100, spare3 300, ramp 7,
    // keyerEnable 0.
    const QVector<int> fields{p.speed, p.spare1, p.breakInDelay, p.pttDelay, p.spare2, p.pitch,
                              p.dot, p.dash, p.pause, p.spare3, p.ramp, p.keyerEnable};
    QCOMPARE(fields, (QVector<int>{30, 30, 100, 0, 10, 700, 100, 300, 100, 300, 7, 0}));
    QCOMPARE(p.breakIn, false);
    QCOMPARE(p.iambic, true);
    QCOMPARE(p.reversePaddle, false);
    QCOMPARE(p.typeB, false);
}

// The field number picks the case in the test's switch. Field 0 has no case of its own, so only
// the keyer byte set before the switch differs.
void TestManagerEvents::cwParamChangeTest_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("announced");
    QTest::newRow("keyer byte only") << 0 << false;
    QTest::newRow("speed") << 1 << true;
    QTest::newRow("reverse paddles") << 2 << true;
    QTest::newRow("third spare field") << 3 << true;
    QTest::newRow("nothing") << 4 << false;
}

// Checks that equality decides whether a record is announced and stored. In the first row the hub
// holds keyer byte 0 and is sent 1; the records count as equal, so there is no signal and the 0
// stays.
void TestManagerEvents::cwParamChangeTest()
{
    QFETCH(int, field);
    QFETCH(bool, announced);
    Manager hub;
    QSignalSpy spy(&hub, &DeviceManagerAbstract::cwParamChanged);
    SDR::CwParam p = hub.cwParam();
    p.keyerEnable = 1; // differs in every row but the last
    switch (field) {
    case 1: p.speed = 25; break;
    case 2: p.reversePaddle = true; break;
    // The initial value is 300, so a difference of one in a spare field is already enough for an
    // announcement.
    case 3: p.spare3 = 301; break;
    case 4: p.keyerEnable = 0; break;
    default: break;
    }
    hub.setCwParam(p);
    QCOMPARE(spy.count(), announced ? 1 : 0);
    // a change copies the whole record, the byte equality ignores included;
    // no change keeps the old byte
    QCOMPARE(int(hub.cwParam().keyerEnable), announced ? 1 : 0);
    // Holds in every row, even where the hub kept its old byte, because the comparison does not
    // look at keyerEnable.
    QVERIFY(hub.cwParam() == p);
    if (announced) {
        const auto sent = spy.at(0).at(0).value<SDR::CwParam>();
        QVERIFY(sent == p);
        QCOMPARE(int(sent.keyerEnable), 1);
    }
    // The stored record now equals p, so sending it again must leave the count where it was.
    hub.setCwParam(p);
    QCOMPARE(spy.count(), announced ? 1 : 0);
}

void TestManagerEvents::deviceAvalible_data()
{
    QTest::addColumn<int>("receivers");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("expected");
    // The answer column has no effect here, as no receiver is connected; the expected false is
    // what the hub reports when its question gets no reply.
    QTest::newRow("nobody answers") << 0 << true << false;
    QTest::newRow("device reachable") << 1 << true << true;
    QTest::newRow("device not reachable") << 1 << false << false;
}

// The hub answers by emitting a signal that has a return value and passing on what the connected
// receiver returns.
void TestManagerEvents::deviceAvalible()
{
    QFETCH(int, receivers);
    QFETCH(bool, answer);
    QFETCH(bool, expected);
    Manager hub;
    int asked = 0;
    // The connection has to be direct: a queued receiver runs after the emit has returned, so its
    // answer could not get back to the caller.
    if (receivers)
        connect(&hub, &DeviceManagerAbstract::sDeviceAvalible, this,
                [&asked, answer] { ++asked; return answer; }, Qt::DirectConnection);
    QCOMPARE(hub.deviceAvalible(), expected);
    // With 0 or 1 receivers this number is also the expected number of questions, so the hub must
    // ask exactly once per call.
    QCOMPARE(asked, receivers);
}

void TestManagerEvents::deviceMenu()
{
    Manager hub;
    QSignalSpy spy(&hub, &DeviceManagerAbstract::deviceMenuChanged);
    // Null is already the initial value, so setting it is no change and must stay silent.
    hub.setDeviceMenu(nullptr);
    QCOMPARE(spy.count(), 0);
    // The test runs without a GUI application, where no real menu can be created, so the hub's own
    // address serves as a distinct non-null pointer. The setter must therefore not use the menu it
    // is given.
    QMenu* menu = reinterpret_cast<QMenu*>(&hub); // only compared, never used
    hub.setDeviceMenu(menu);
    hub.setDeviceMenu(menu);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(hub.m_deviceMenu, menu);
    // Going back to null is a change like any other and gives the second signal.
    hub.setDeviceMenu(nullptr);
    QCOMPARE(spy.count(), 2);
}

void TestManagerEvents::windowsAndStart()
{
    Manager hub;
    QObject probe;
    // A real widget cannot exist in this GUI-less program, so hub code reached from here may keep
    // the pointer but must not call through it.
    QWidget* window = reinterpret_cast<QWidget*>(&probe); // only stored and compared
    QCOMPARE(hub.started(), false);
    QCOMPARE(hub.mainWindow(), nullptr);
    QCOMPARE(hub.optionsWindow(), nullptr);
    hub.setStart(true);
    hub.setMainWindow(window);
    hub.setOptionsWindow(window);
    QCOMPARE(hub.started(), true);
    QCOMPARE(hub.mainWindow(), window);
    QCOMPARE(hub.optionsWindow(), window);
    // The start flag follows the last call and can be taken back; it is not set once for good.
    hub.setStart(false);
    QCOMPARE(hub.started(), false);
}

void TestManagerEvents::servicePointers()
{
    Manager hub;
    QCOMPARE(hub.highResTimer(), nullptr);
    QCOMPARE(hub.sensors(), nullptr);
    QCOMPARE(hub.antennaSwitcher(), nullptr);
    QCOMPARE(hub.cwKeyControl(), nullptr);
    // Four different addresses, whose contents are not read, so a getter returning a neighbour's
    // field would be caught.
    int marks[4];
    // The fields are written directly. They point into a local array that is gone before the hub
    // is destroyed, so the hub must neither delete these services nor call them in its destructor.
    hub.m_highResTimer = reinterpret_cast<HighResTimer*>(&marks[0]);
    hub.m_sensors = reinterpret_cast<SensorsAbstract*>(&marks[1]);
    hub.m_antennaSwitcher = reinterpret_cast<AntennaSwitcherAbstract*>(&marks[2]);
    hub.m_cwKeyControl = reinterpret_cast<CwKeyControlAbstract*>(&marks[3]);
    QCOMPARE(static_cast<void*>(hub.highResTimer()), static_cast<void*>(&marks[0]));
    QCOMPARE(static_cast<void*>(hub.sensors()), static_cast<void*>(&marks[1]));
    QCOMPARE(static_cast<void*>(hub.antennaSwitcher()), static_cast<void*>(&marks[2]));
    QCOMPARE(static_cast<void*>(hub.cwKeyControl()), static_cast<void*>(&marks[3]));
    // the panel states: 100 panels working on transceiver 0, channel 0
    QCOMPARE(hub.m_pultexStates.size(), 100);
    QCOMPARE(hub.m_pultexStates.at(99).rx, 0u);
    QCOMPARE(hub.m_txEqualizerBandQuality.size(), 10);
}

void TestManagerEvents::consoleWritesDebug()
{
    Manager hub;
    // The quotation marks are part of the expected text because qDebug puts them around a QString.
    // The expectation has to be set before the call, and the test fails if the message does not
    // arrive.
    QTest::ignoreMessage(QtDebugMsg, "\"band changed\"");
    hub.console(QStringLiteral("band changed"));
}

void TestManagerEvents::panelChannelLeavesRx()
{
    Manager hub;
    // Receiver 1 differs from the initial 0, so a channel change that reset it would show. The spy
    // is created after this call and sees only the channel change.
    hub.setPultexSwitchRx(3, 1);
    QSignalSpy spy(&hub, &DeviceManagerAbstract::pultexSwitchChannelChanged);
    hub.setPultexSwitchChannel(3, 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList{3u, 1u}));
    QCOMPARE(hub.m_pultexStates.at(3).rx, 1u);
    QCOMPARE(hub.m_pultexStates.at(3).channel, 1u);
    // The neighbouring panel keeps its initial channel, which shows that only the addressed entry
    // was written.
    QCOMPARE(hub.m_pultexStates.at(2).channel, 0u);
}

void TestManagerEvents::spectrumMaximum_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("panoramas");
    QTest::addColumn<int>("frequencies");
    QTest::addColumn<int>("amplitudes");
    QTest::addColumn<bool>("answered");
    QTest::newRow("the asked panorama answers") << 1 << 2 << 10 << 10 << true;
    // The two vectors may differ in length; each has to come back with its own size.
    QTest::newRow("three and five elements") << 0 << 1 << 3 << 5 << true;
    // An empty answer still counts as one: it has to replace the earlier contents, unlike the row
    // where nobody answers.
    QTest::newRow("an empty answer") << 0 << 1 << 0 << 0 << true;
    // One panorama means only id 0 exists, so a request for receiver 1 is ignored by it.
    QTest::newRow("no panorama for the receiver") << 1 << 1 << 4 << 4 << false;
}

// Follows the whole round trip: findMaximum emits the request, the matching panorama calls
// setSpectrumMaxVector from inside that emit, and the getters then return what it stored.
void TestManagerEvents::spectrumMaximum()
{
    QFETCH(int, asked);
    QFETCH(int, panoramas);
    QFETCH(int, frequencies);
    QFETCH(int, amplitudes);
    QFETCH(bool, answered);
    Manager hub;
    // earlier contents, kept when nobody answers
    QVector<float> oldX{1.0f, 2.0f}, oldY{-90.0f, -80.0f};
    // The setter takes plain references, so named vectors are needed; temporaries would not bind.
    hub.setSpectrumMaxVector(oldX, oldY);

    // each panorama answers only for its own receiver, with bins around the
    // maximum: frequency 7000000 + 100 * (id + 1) + k, level -50 - k
    QObject context;
    for (int id = 0; id < panoramas; ++id) {
        // The context object lives on this thread, so the automatic connection calls the panorama
        // directly, before findMaximum returns.
        connect(&hub, &DeviceManagerAbstract::signalfindMaximum, &context,
                [&hub, id, frequencies, amplitudes](int receiver) {
                    // The request reaches all panoramas. Without this filter the last one
                    // connected would overwrite the answer of the one that was asked.
                    if (receiver != id)
                        return;
                    QVector<float> x, y;
                    for (int k = 0; k < frequencies; ++k)
                        x.append(7000000.0f + 100.0f * float(id + 1) + float(k));
                    for (int k = 0; k < amplitudes; ++k)
                        y.append(-50.0f - float(k));
                    hub.setSpectrumMaxVector(x, y);
                });
    }
    QSignalSpy request(&hub, &DeviceManagerAbstract::signalfindMaximum);
    hub.findMaximum(asked);
    QCOMPARE(request.count(), 1);
    QCOMPARE(request.at(0).at(0).toInt(), asked);

    // the answer is there when findMaximum returns
    const QVector<double> x = hub.getFreqVector();
    // The vectors are handed over as floats and read back as doubles, so the expected values below
    // are doubles too.
    const QVector<double> y = hub.getAmplitudeVector();
    if (!answered) {
        QCOMPARE(x, (QVector<double>{1.0, 2.0}));
        QCOMPARE(y, (QVector<double>{-90.0, -80.0}));
        return;
    }
    QCOMPARE(x.size(), frequencies);
    QCOMPARE(y.size(), amplitudes);
    // For asked = 1 the frequencies run from 7000200 to 7000209; an answer from panorama 0 would
    // start at 7000100. Whole numbers of this size are exact in a float, so widening to double
    // does not change them.
    for (int k = 0; k < frequencies; ++k)
        QCOMPARE(x.at(k), double(7000000.0f + 100.0f * float(asked + 1) + float(k)));
    for (int k = 0; k < amplitudes; ++k)
        QCOMPARE(y.at(k), -50.0 - k);
}

// Makes the same request from a worker thread. The answer then takes a different path and is not
// ready when findMaximum returns.
void TestManagerEvents::spectrumMaximumFromOtherThread()
{
    Manager hub;
    QObject panorama; // lives on this (the GUI) thread
    QThread* answeredOn = nullptr;
    // An automatic connection is resolved at each emit. The emit happens on the worker while
    // panorama lives here, so the call is queued to this thread.
    connect(&hub, &DeviceManagerAbstract::signalfindMaximum, &panorama,
            [&hub, &answeredOn](int receiver) {
                answeredOn = QThread::currentThread();
                QVector<float> x{float(receiver)}, y{-40.0f};
                hub.setSpectrumMaxVector(x, y);
            });
    std::unique_ptr<QThread> worker(QThread::create([&hub] { hub.findMaximum(2); }));
    worker->start();
    // Waiting blocks this thread without handling events, so the queued answer cannot have run yet
    // and the check for an empty vector does not depend on timing.
    worker->wait();
    // asked from another thread: the answer comes later, queued
    QVERIFY(hub.getFreqVector().isEmpty());
    // QTRY_COMPARE keeps running the event loop until the values match or the time is up, and that
    // delivers the queued call. Receiver 2 then comes back as frequency 2.0.
    QTRY_COMPARE(hub.getFreqVector(), (QVector<double>{2.0}));
    QCOMPARE(answeredOn, QThread::currentThread());
}

void TestManagerEvents::calibrationKeepsNoUserValues_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("user power correction") << 0;
    QTest::newRow("user frequency correction") << 1;
    QTest::newRow("user read, write, defaults") << 2;
    QTest::newRow("root defaults") << 3;
}

// User corrections are accepted but not kept: after setUserPowerCorrection(0, 1.5) the getter
// still gives 0.0. No step may touch the root values or ask for a root read or write.
void TestManagerEvents::calibrationKeepsNoUserValues()
{
    QFETCH(int, step);
    Manager hub;
    // Values other than zero are set first, so that a step which cleared or overwrote the root
    // corrections would be seen.
    hub.setRootOF(2, 1.25);
    hub.setRootFreqCorrection(3.5);
    QSignalSpy read(&hub, &DeviceManagerAbstract::readRootCoeffChanged);
    QSignalSpy write(&hub, &DeviceManagerAbstract::writeRootCoeffChanged);
    switch (step) {
    case 0:
        hub.setUserPowerCorrection(0, 1.5);
        break;
    case 1:
        hub.setUserFreqCorrection(-2.0);
        break;
    case 2:
        hub.userCalibrationRead();
        hub.userCalibrationWrite();
        hub.userCalibrationDefault();
        break;
    // The root defaults request is covered by the same checks: 1.25 and 3.5 have to survive it.
    default:
        hub.rootCalibrationDefault();
    }
    // The comparison of doubles is relative, so against 0.0 only an exact zero passes.
    QCOMPARE(hub.userPowerCorrection(0), 0.0);
    QCOMPARE(hub.userFreqCorrection(), 0.0);
    QCOMPARE(hub.rootOF(2), 1.25);
    QCOMPARE(hub.rootFreqCorrection(), 3.5);
    QCOMPARE(read.count(), 0);
    QCOMPARE(write.count(), 0);
}

// A new hub keeps signal levels for transceiver 0 with channels 0 and 1. Other indices are ignored
// on writing and read as 0.0.
void TestManagerEvents::meters()
{
    Manager hub;
    hub.setSMeter(0, 1, -73.5);
    QCOMPARE(hub.sensorSMeter(0, 1), -73.5);
    QCOMPARE(hub.sensorSMeter(0, 0), 0.0);
    hub.setSMeter(0, 2, -10.0);
    hub.setSMeter(1, 0, -10.0);
    QCOMPARE(hub.sensorSMeter(0, 2), 0.0);
    QCOMPARE(hub.sensorSMeter(1, 0), 0.0);
    // reset with the transceiver count
    hub.setTranceivers(2);
    QCOMPARE(hub.sensorSMeter(0, 1), 0.0);
    // The same index was refused above; with two transceivers it is now accepted.
    hub.setSMeter(1, 0, -20.0);
    QCOMPARE(hub.sensorSMeter(1, 0), -20.0);
    hub.setSwrMeter(0, 0, 3.0);
    hub.setMicMeter(0, 0, -6.0);
    // These readings stay at zero although the SWR and microphone meters have just been set, so
    // they do not follow those setters.
    const QVector<double> readings{hub.sensorTemperature(), hub.sensorUpit(), hub.sensorPower(),
                                   hub.sensorSWR(), hub.sensorMicMeter()};
    QCOMPARE(readings, QVector<double>(5, 0.0));
    QVERIFY(!hub.pbPTT() && !hub.pbMH31() && !hub.pbDASH() && !hub.pbDOT());
}

void TestManagerEvents::powerReachesStand_data()
{
    QTest::addColumn<uint>("tranceiver");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<double>("power");
    QTest::newRow("first transceiver") << 0u << 0u << 12.5;
    QTest::newRow("beyond the transceivers") << 1u << 1u << 50.0;
    QTest::newRow("any index") << 9u << 7u << 0.25;
}

// Unlike the signal meter, the power setter does not check its indices: even transceiver 9,
// channel 7 passes the value on to the stand.
void TestManagerEvents::powerReachesStand()
{
    QFETCH(uint, tranceiver);
    QFETCH(uint, channel);
    QFETCH(double, power);
    Manager hub;
    StendAbstract* stand = hub.stand();
    QVERIFY(stand);
    // Asking again has to return the same object, as the power below is looked up in the stand
    // obtained first.
    QCOMPARE(hub.stand(), stand);
    hub.setPowerMeter(tranceiver, channel, power);
    // Kept by the stand (its getter reports the sensor hub instead).
    auto* kept = qobject_cast<Stend*>(stand);
    QVERIFY(kept);
    QCOMPARE(kept->given().pwr, power);
}

// Has to pass with or without a stand attached, so the expected counts follow from the list that
// devices() returns.
void TestManagerEvents::standLink()
{
    Manager hub;
    QSignalSpy changed(&hub, &DeviceManagerAbstract::deviceChanged);
    const QStringList stands = hub.devices();
    QCOMPARE(changed.count(), stands.isEmpty() ? 0 : 1);
    // A second call that finds the same list must not announce it again.
    QCOMPARE(hub.devices(), stands);
    QCOMPARE(changed.count(), stands.isEmpty() ? 0 : 1);
    // an entry beyond the list cannot open; closing always succeeds
    QCOMPARE(hub.hidOpen(true, uint(stands.size())), false);
    QCOMPARE(hub.hidOpen(false, 0), true);
}

void TestManagerEvents::remoteDevice_data()
{
    QTest::addColumn<bool>("state");
    QTest::newRow("came") << true;
    QTest::newRow("went") << false;
}

void TestManagerEvents::remoteDevice()
{
    QFETCH(bool, state);
    Manager hub;
    QSignalSpy spy(&hub, &Manager::remoteDeviceChanged);
    hub.onRemoteDeviceChanged(state);
    hub.onRemoteDeviceChanged(state);
    // Repeating the same state is announced again, so this notification has no change test.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), state);
}

// The mode column is the mode expected afterwards. In the first row index 3 is requested, but
// without a mixer control the mode stays at its starting 0.
void TestManagerEvents::mixerMode_data()
{
    QTest::addColumn<bool>("withMixer");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("announced");
    QTest::newRow("no mixer control") << false << 0 << 3 << 0 << 0;
    QTest::newRow("a new mode") << true << 0 << 3 << 3 << 1;
    QTest::newRow("the current mode") << true << 2 << 2 << 2 << 0;
    QTest::newRow("back to the first") << true << 4 << 0 << 0 << 1;
}

void TestManagerEvents::mixerMode()
{
    QFETCH(bool, withMixer);
    QFETCH(int, start);
    QFETCH(int, index);
    QFETCH(int, mode);
    QFETCH(int, announced);
    MixerControl* mixer = MixerControl::instance();
    QCOMPARE(MixerControl::instance(), mixer);
    // The mixer is shared between rows and keeps the last mode, so it is set here, before the spy
    // exists, and this call is not counted.
    mixer->setMode(MixerControl::MixerMode(start));
    QCOMPARE(int(mixer->mode()), start);

    Manager hub;
    if (withMixer)
        hub.setMixerControl(mixer);
    QSignalSpy spy(mixer, &MixerControl::modeChanged);
    hub.setMixerMode(index);
    QCOMPARE(int(mixer->mode()), mode);
    QCOMPARE(spy.count(), announced);
    if (announced)
        QCOMPARE(spy.at(0).at(0).value<MixerControl::MixerMode>(), MixerControl::MixerMode(mode));
}

void TestManagerEvents::keyControl_data()
{
    QTest::addColumn<bool>("rit0");
    QTest::addColumn<bool>("xit1");
    QTest::newRow("rit of the first") << true << false;
    QTest::newRow("xit of the second") << false << true;
    QTest::newRow("both") << true << true;
}

// Flags set in the hub before it has a key control must arrive when one is handed over, the false
// ones included.
void TestManagerEvents::keyControl()
{
    QFETCH(bool, rit0);
    QFETCH(bool, xit1);
    KeyControl* keys = KeyControl::instance();
    // Each flag is preset to the opposite of what is expected. For rit0 = true and xit1 = false,
    // rit(0) starts false and the other three start true, so a flag that the hub failed to write
    // would be caught.
    for (uint i = 0; i < 2; ++i) {
        keys->setRit(i, !(i == 0 && rit0));
        keys->setXit(i, !(i == 1 && xit1));
    }
    Manager hub;
    hub.setTranceivers(2);
    hub.setRit(0, rit0);
    hub.setXit(1, xit1);
    // handing the key control over pushes every flag into it
    hub.setKeyControl(keys);
    QCOMPARE(hub.getKeyControl(), keys);
    QCOMPARE(keys->rit(0), rit0);
    QCOMPARE(keys->rit(1), false);
    QCOMPARE(keys->xit(0), false);
    QCOMPARE(keys->xit(1), xit1);
    // clearing it only clears the pointer
    hub.setKeyControl(nullptr);
    QCOMPARE(hub.getKeyControl(), nullptr);
    // With the pointer cleared, a change in the hub must no longer reach the key control.
    hub.setRit(1, true);
    QCOMPARE(keys->rit(1), false);
}

// Fixes the order inside the hub's setters: the key control is updated first, then the signal goes
// out, so a receiver of the signal can already read the new state from the keys.
void TestManagerEvents::ritReachesKeysBeforeSignal()
{
    KeyControl* keys = KeyControl::instance();
    // Both flags start false, so the checks below can become true only through the hub's calls.
    keys->setRit(0, false);
    keys->setXit(0, false);
    Manager hub;
    hub.setKeyControl(keys);
    bool keysHadRit = false;
    bool keysHadXit = false;
    // Runs inside the emit and records what the keys hold at that moment. With the order reversed
    // it would record false.
    connect(&hub, &DeviceManagerAbstract::ritChanged, this,
            [&] { keysHadRit = keys->rit(0); });
    connect(&hub, &DeviceManagerAbstract::xitChanged, this,
            [&] { keysHadXit = keys->xit(0); });
    QSignalSpy keySignal(keys, &KeyControl::ritChanged);
    hub.setRit(0, true);
    hub.setXit(0, true);
    QVERIFY(keysHadRit);
    QVERIFY(keysHadXit);
    QCOMPARE(keySignal.count(), 1);
    // the same state again reaches neither
    hub.setRit(0, true);
    QCOMPARE(keySignal.count(), 1);
    // The key control is shared and outlives this hub, so the link is cleared before the hub goes
    // away.
    hub.setKeyControl(nullptr);
}

// The hub only holds the pointer it is given: null at first, and null again after clearing.
void TestManagerEvents::knobControl()
{
    Manager hub;
    QCOMPARE(hub.getKnobControl(), nullptr);
    hub.setKnobControl(KnobControl::instance());
    QCOMPARE(hub.getKnobControl(), KnobControl::instance());
    hub.setKnobControl(nullptr);
    QCOMPARE(hub.getKnobControl(), nullptr);
}

// A valid mode goes to the sync client before the hub checks the transceiver index, while a mode
// out of range is stopped before it reaches either of them.
void TestManagerEvents::modeGoesToSyncFirst()
{
    SyncControl* sync = SyncControl::instance();
    // Six receivers give records 0 to 5, so record(5) exists for an index that the hub, with two
    // transceivers, does not have.
    sync->setReceivers(6);
    Manager hub;
    hub.setTranceivers(2);
    // a transceiver the hub does not have still reaches the sync client
    hub.setMode(5, 3);
    // The hub reports -1 for a transceiver it does not have, so the mode was passed on but not
    // stored.
    QCOMPARE(hub.mode(5), -1);
    // The sync record keeps its own modulation value, so the hub's mode number is converted before
    // comparing; int gives both sides one type.
    QCOMPARE(int(sync->record(5).modulation), SyncControl::modulationFrom(3));
    hub.setMode(1, 4);
    QCOMPARE(hub.mode(1), 4);
    QCOMPARE(int(sync->record(1).modulation), SyncControl::modulationFrom(4));
    // a mode the hub refuses changes nothing there either
    hub.setMode(1, 12);
    QCOMPARE(hub.mode(1), 4);
    QCOMPARE(int(sync->record(1).modulation), SyncControl::modulationFrom(4));
}

QTEST_GUILESS_MAIN(TestManagerEvents)
#include "tst_manager_events.moc"
