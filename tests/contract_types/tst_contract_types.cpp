// The behaviour that the plug-in contract itself defines: mode names, CW record
// equality, IQ recording names and format changes, meta-type names, interface
// ids, and the defaults that a plug-in inherits when it overrides only what it
// must.

#include "AudioDeviceInfo.h"
#include "BridgeAbstract.h"
#include "CatAbstract.h"
#include "ContractMetaTypes.h"
#include "CwParam.h"
#include "DeviceAbstract.h"
#include "DeviceFunctionsAbstract.h"
#include "IQRecorderConfigure.h"
#include "ManagerAbstract.h"
#include "PluginAbstract.h"
#include "PultexAbstract.h"
#include "SignalAnalyzerAbstract.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using CwMutator = std::function<void(SDR::CwParam&)>;
using DeviceCall = std::function<bool(DeviceAbstract&)>;
using FunctionsQuery = std::function<QVariant(DeviceFunctionsAbstract&)>;
// These std::function types travel as test data columns. QTest::addColumn and QFETCH store values
// through the meta-type system, so a type used there has to be declared to it first, or the column
// does not compile.
Q_DECLARE_METATYPE(CwMutator)
Q_DECLARE_METATYPE(DeviceCall)
Q_DECLARE_METATYPE(FunctionsQuery)

// A bridge for the defaults under test, which never touch it.
class UnusedBridge : public BridgeAbstract
{
    Q_OBJECT
    [[noreturn]] static void unreachable() { qFatal("a default body used the bridge"); }

public:
    // The managers are returned by reference, so there is no null to hand back. unreachable() is
    // [[noreturn]], which lets these bodies omit a return statement, and qFatal ends the whole
    // test run rather than failing one row.
    SonovexManagerAbstract& sonovexManager() override { unreachable(); }
    CwCoreManagerAbstract& cwCoreManager() override { unreachable(); }
    SoundOutAbstract& soundOut() override { unreachable(); }
    TrafficExchangeAbstract& traffic() override { unreachable(); }
    VacManagerAbstract& vac() override { unreachable(); }
    LineOutManagerAbstract& lineOut() override { unreachable(); }
    tp::ThreadPoolImpl& globalThreadPool() override { unreachable(); }
    SignalAnalyzerAbstract& signalAnalyzer() override { unreachable(); }
    IQRecorderConfigure& iqRecorder() override { unreachable(); }
    RadioNotchFilterControlAbstract& radioNotchFilter() override { unreachable(); }
    zq::audio::AudioServerAbstract& audioServer() override { unreachable(); }
};

// A device that overrides only the required operations and counts how often
// any of them runs.
class MinimalDevice : public DeviceAbstract
{
    Q_OBJECT
    Q_INTERFACES(DeviceAbstract)
public:
    // The counter goes up in the operations that act or fetch data. cwParam(), isOpen() and
    // isStart() leave it alone, so a test can read the state back without disturbing the count it
    // is about to check.
    int requiredCalls = 0;
    bool opened = false;
    bool started = false;
    SDR::CwParam param;

    void setCwParam(const SDR::CwParam& p) override { ++requiredCalls; param = p; }
    SDR::CwParam cwParam() const override { return param; }
    // The assignment is also the result: opened becomes true and true is returned.
    // deviceSlotsByName relies on both, the return value and the state that isOpen() then reports.
    bool open() override { ++requiredCalls; return opened = true; }
    void close() override { ++requiredCalls; opened = false; }
    bool start() override { ++requiredCalls; return started = true; }
    void stop() override { ++requiredCalls; started = false; }
    DeviceFunctionsAbstract* getAvalibleFunctions() override { ++requiredCalls; return nullptr; }
    bool isOpen() override { return opened; }
    bool isStart() override { return started; }
    SpectrumFrame receiverSpectrum(size_t) override { ++requiredCalls; return {}; }
    SpectrumFrame transmitterSpectrum(size_t) override { ++requiredCalls; return {}; }
    SpectrumFrame bandscopeSpectrum() override { ++requiredCalls; return {}; }
    void emitAllSignals() override { ++requiredCalls; }
};

// Fills in the required queries with neutral values that no test here checks. The methods listed
// in functionsDefaults_data are deliberately absent: overriding one of them here would make its
// row test this class instead of the inherited default.
class MinimalFunctions : public DeviceFunctionsAbstract
{
public:
    int getPreampIndex(bool, bool) override { return 0; }
    void getAttAmpFromIndex(int, bool*, bool*) override {}
    QList<double> sampleRates() override { return {}; }
    QStringList preamps() override { return {}; }
    double getCurrentSampleRateRX() override { return 0; }
    double getCurrentSampleRateTX() override { return 0; }
    double getCurrentPanSampleRateRX() override { return 0; }
    double getCurrentPanSampleRateTX() override { return 0; }
    bool enabledBandScope() override { return false; }
    QList<GlobalBand> listBands() override { return {}; }
    QList<AmatureBand> listAmatureBands() override { return {}; }
    int getBandFromFreq(double) override { return 0; }
    QList<ModeItem> listModes() override { return {}; }
    Mode defaultMode(uint) override { return USB; }
    uint rxMaxChannel() override { return 1; }
    uint txMaxChannel() override { return 1; }
    QList<MIC> listMicrophones() override { return {}; }
    bool isMicVisible(Mode) override { return true; }
    int defaultAgcMode(uint) override { return 0; }
    QStringList listAgc() override { return {}; }
    int defaultFilterId(Mode) override { return 0; }
    int maxFilterNum() override { return 0; }
    bool isFilterVisible(Mode) override { return true; }
    bool isEnableVaribleFilter(Mode) override { return true; }
    int filterNum(Mode) override { return 0; }
    QString filterName(Mode, uint) override { return {}; }
    FilterBand listFilterNum(Mode, uint) override { return {}; }
    bool isSimmetricFilter(Mode) override { return false; }
    bool isLockFilter(Mode) override { return false; }
    bool isFilterEnable(Mode) override { return true; }
    FilterBand filterLimits(Mode) override { return {}; }
    bool Vox() override { return true; }
    bool Fan() override { return true; }
    bool Temperature() override { return true; }
    bool Upit() override { return true; }
    int rxVhfAntSwCount() override { return 0; }
    bool savePreampInBand() override { return false; }
    bool useLpf() override { return false; }
    double samleRateLineOut() override { return 0; }
    int rxAntSwCount() override { return 0; }
    int txAntSwCount() override { return 0; }
    int txVhfAntSwCount() override { return 0; }
    int defaultPreamp() override { return 0; }
    int extCtrlBits() override { return 0; }
    QStringList antRxHf() override { return {"A1"}; }
    QStringList antTxHf() override { return {"A1"}; }
    QStringList antRxVHf() override { return {"A1"}; }
    QStringList antTxVHf() override { return {"A1"}; }
    bool enableAdcIn() override { return false; }
    bool enableDacOut() override { return false; }
};

// Leaves name() and init() to the base class, because those inherited bodies are what
// catAndPanelDefaults examines. Q_INTERFACES is what lets qobject_cast find CatAbstract at run
// time from a plain QObject pointer.
class MinimalCat : public CatAbstract
{
    Q_OBJECT
    Q_INTERFACES(CatAbstract)
public:
    void writeSettings(QSettings*) override {}
    void readSettings(QSettings*) override {}
    void setCommand(QVariant) override {}
};

// The counterpart of MinimalCat for the panel interface, again without its own name() or init().
// getCmd() returns null, so this object offers no command to a caller.
class MinimalPultex : public PultexAbstract
{
    Q_OBJECT
    Q_INTERFACES(PultexAbstract)
public:
    void writeSettings(QSettings*) override {}
    void readSettings(QSettings*) override {}
    tarvCommand* getCmd() override { return nullptr; }
    void setCommand(QVariant) override {}
};

// Qt Test runs the private slots as tests, with initTestCase first. A slot whose name ends in
// _data is not a test itself: it fills the table for the slot of the same name, which then runs
// once per row.
class TestContractTypes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void modeFromString_data();
    void modeFromString();

    void cwParamEquality_data();
    void cwParamEquality();
    void cwParamIgnoresPadding();

    void iqRecorderInitialPath();
    void iqRecorderFileName_data();
    void iqRecorderFileName();
    void iqRecorderSetFormat_data();
    void iqRecorderSetFormat();
    void iqRecorderSetPathIsSilent();

    void metaTypeNames_data();
    void metaTypeNames();
    void interfaceIds_data();
    void interfaceIds();

    void deviceDefaultsRefuse_data();
    void deviceDefaultsRefuse();
    void deviceSettersIgnored();
    void deviceBuffersAbsent();
    void deviceSignatures_data();
    void deviceSignatures();
    void deviceSlotsByName();

    void functionsDefaults_data();
    void functionsDefaults();

    void catAndPanelDefaults();

private:
    // The init row of deviceDefaultsRefuse_data captures this and uses the bridge later, when the
    // row is run. As a member the bridge lives as long as the test object, where a local in the
    // _data function would be gone by then.
    UnusedBridge m_bridge;
};

// Sets up process-wide state that later tests lean on, so it has to stay in the slot that Qt Test
// calls before the others.
void TestContractTypes::initTestCase()
{
    // Without an explicit name Qt falls back to the executable's name. Fixing it here keeps
    // anything derived from it the same whatever the test binary is called; the recorder tests
    // expect Tarvos2 in their paths.
    QCoreApplication::setApplicationName(QStringLiteral("Tarvos2"));
    // Lookup by name, as in metaTypeNames, finds a type after it has been registered. QSignalSpy
    // also needs to know the parameter types of the signals it records.
    registerContractMetaTypes();
    // The signal txEqualizer(uint,QList<int>) carries this list, and deviceSettersIgnored attaches
    // a spy to it.
    qRegisterMetaType<QList<int>>();
}

// --- Mode names -----------------------------------------------------------

void TestContractTypes::modeFromString_data()
{
    QTest::addColumn<QString>("text");
    // The expected mode is a plain number rather than an enumerator, so reordering the Mode enum
    // makes rows fail instead of passing unnoticed.
    QTest::addColumn<int>("mode");

    QTest::newRow("USB") << "USB" << 4;
    // Letter case does not matter: four spellings of the same name give 4.
    QTest::newRow("usb") << "usb" << 4;
    QTest::newRow("uSb") << "uSb" << 4;
    QTest::newRow("UsB") << "UsB" << 4;
    QTest::newRow("AM") << "AM" << 0;
    // Text that matches no name yields 0, which is also the number of AM. A caller therefore
    // cannot tell "AM" from an empty or unknown name by the result alone.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("FM") << "FM" << 0;
    // The text is not trimmed. A single space before or after a known name is enough to make it
    // unknown, giving 0 instead of 4.
    QTest::newRow("leading space") << " usb" << 0;
    QTest::newRow("trailing space") << "usb " << 0;
    QTest::newRow("SAM") << "SAM" << 1;
    QTest::newRow("DSB") << "DSB" << 2;
    QTest::newRow("LSB") << "LSB" << 3;
    QTest::newRow("CW") << "CW" << 5;
    QTest::newRow("NFM") << "NFM" << 6;
    QTest::newRow("DIGL") << "DIGL" << 7;
    QTest::newRow("DIGU") << "DIGU" << 8;
    QTest::newRow("WFM") << "WFM" << 9;
    QTest::newRow("DRM") << "DRM" << 10;
    // Names match as a whole. "DIG" begins both DIGL and DIGU, and "CWR" begins with CW, yet both
    // rows expect 0 and not 7, 8 or 5.
    QTest::newRow("prefix of a name") << "DIG" << 0;
    QTest::newRow("name with suffix") << "CWR" << 0;
}

void TestContractTypes::modeFromString()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QCOMPARE(int(DeviceFunctionsAbstract::modeFromString(text)), mode);
}

// --- CW record ------------------------------------------------------------

void TestContractTypes::cwParamEquality_data()
{
    // A row expecting inequality works while its value differs from the default of that field. If
    // the default speed became 31, the speed row would compare two equal records and fail, so new
    // defaults call for new values here.
    QTest::addColumn<CwMutator>("change");
    QTest::addColumn<bool>("equal");

    QTest::newRow("unchanged") << CwMutator([](SDR::CwParam&) {}) << true;
    // keyerEnable is the one field that equality leaves out. The two rows use 1 and 255, so
    // neither a small nor a large value makes the records differ. Code that compares records to
    // detect a change will not notice this field.
    QTest::newRow("keyerEnable") << CwMutator([](SDR::CwParam& p) { p.keyerEnable = 1; }) << true;
    QTest::newRow("keyerEnable 255") << CwMutator([](SDR::CwParam& p) { p.keyerEnable = 255; }) << true;
    QTest::newRow("speed") << CwMutator([](SDR::CwParam& p) { p.speed = 31; }) << false;
    QTest::newRow("spare1") << CwMutator([](SDR::CwParam& p) { p.spare1 = 0; }) << false;
    QTest::newRow("breakInDelay") << CwMutator([](SDR::CwParam& p) { p.breakInDelay = 101; }) << false;
    QTest::newRow("pttDelay") << CwMutator([](SDR::CwParam& p) { p.pttDelay = 1; }) << false;
    QTest::newRow("spare2") << CwMutator([](SDR::CwParam& p) { p.spare2 = 11; }) << false;
    QTest::newRow("pitch") << CwMutator([](SDR::CwParam& p) { p.pitch = 701; }) << false;
    QTest::newRow("dot") << CwMutator([](SDR::CwParam& p) { p.dot = 99; }) << false;
    QTest::newRow("dash") << CwMutator([](SDR::CwParam& p) { p.dash = 301; }) << false;
    QTest::newRow("pause") << CwMutator([](SDR::CwParam& p) { p.pause = 101; }) << false;
    QTest::newRow("spare3") << CwMutator([](SDR::CwParam& p) { p.spare3 = 299; }) << false;
    QTest::newRow("ramp") << CwMutator([](SDR::CwParam& p) { p.ramp = 8; }) << false;
    QTest::newRow("breakIn") << CwMutator([](SDR::CwParam& p) { p.breakIn = true; }) << false;
    QTest::newRow("iambic") << CwMutator([](SDR::CwParam& p) { p.iambic = false; }) << false;
    QTest::newRow("reversePaddle") << CwMutator([](SDR::CwParam& p) { p.reversePaddle = true; }) << false;
    QTest::newRow("typeB") << CwMutator([](SDR::CwParam& p) { p.typeB = true; }) << false;
    // Leaving out keyerEnable must not hide a real difference next to it: with ramp changed as
    // well, the records are unequal.
    QTest::newRow("keyerEnable and ramp")
        << CwMutator([](SDR::CwParam& p) { p.keyerEnable = 1; p.ramp = 25; }) << false;
}

// Compares a default record with a changed copy in both directions, so an operator that treats its
// two sides differently is caught. The != check keeps the second operator the exact opposite of
// the first.
void TestContractTypes::cwParamEquality()
{
    QFETCH(CwMutator, change);
    QFETCH(bool, equal);

    const SDR::CwParam base;
    SDR::CwParam other = base;
    change(other);
    QCOMPARE(base == other, equal);
    QCOMPARE(other == base, equal);
    QCOMPARE(base != other, !equal);
}

void TestContractTypes::cwParamIgnoresPadding()
{
    // Bytes that only align the fields must not matter: fill them
    // differently in two records with the same fields.
    const size_t end = offsetof(SDR::CwParam, typeB) + sizeof(bool);
    // The padding is taken to start right after typeB. With typeB at offset 45 and a record of 48
    // bytes, for example, end is 46 and bytes 46 and 47 get filled. A field added after typeB
    // would be overwritten by the loop, so end must then be computed from that new last field.
    if (end == sizeof(SDR::CwParam))
        QSKIP("the record has no trailing padding");
    SDR::CwParam a;
    SDR::CwParam b;
    // Access through unsigned char is the form in which C++ allows the raw bytes of an object,
    // padding included, to be written.
    auto* pa = reinterpret_cast<unsigned char*>(&a);
    auto* pb = reinterpret_cast<unsigned char*>(&b);
    for (size_t i = end; i < sizeof(SDR::CwParam); ++i) {
        pa[i] = 0x00;
        pb[i] = 0xff;
    }
    // Combines both things that equality must ignore, the padding and keyerEnable, in a single
    // comparison.
    b.keyerEnable = 1;
    QVERIFY(a == b);
    // typeB is the last field before the padding. Changing it shows that the comparison still
    // reaches the end of the fields and does not stop short to avoid the padding.
    b.typeB = true;
    QVERIFY(!(a == b));
}

// --- IQ recording settings ------------------------------------------------

void TestContractTypes::iqRecorderInitialPath()
{
    // The expected path is built from the same Qt query instead of a fixed directory, since the
    // configuration location depends on the platform and the user. The first entry is the one Qt
    // treats as writable.
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::ConfigLocation);
    QVERIFY(!locations.isEmpty());
    const IQRecorderConfigure cfg;
    QCOMPARE(cfg.path, locations.first() + "/Kestrova/Tarvos2/wave");
    QCOMPARE(int(cfg.format), 0);
}

void TestContractTypes::iqRecorderFileName_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suffix");

    // The suffix stands directly before ".wav". Format 2 gives a name ending in "_hd.wav", while
    // format 0 has nothing between the underscore of the time stamp and the extension.
    QTest::newRow("own header chunk") << 0 << "";
    QTest::newRow("plain WAVE") << 1 << "wv";
    QTest::newRow("HDSDR") << 2 << "hd";
}

// The name contains the current time, so it cannot be compared with a fixed string. The test
// checks the fixed parts and the length, then cuts out the time stamp and verifies that it lies
// between two clock readings.
void TestContractTypes::iqRecorderFileName()
{
    QFETCH(int, format);
    QFETCH(QString, suffix);

    IQRecorderConfigure cfg;
    cfg.setPath(QStringLiteral("/rec/iq"));
    cfg.setFormat(zq::file::IQFile::Format(format));

    QDateTime before = QDateTime::currentDateTime();
    // The stamp has no milliseconds, so the lower bound must drop them too. If the call happens at
    // 14:07:09.640, the stamp reads back as 14:07:09.000, which would be earlier than an untrimmed
    // bound. The upper bound can keep its milliseconds, because cutting them off only moves the
    // stamp back.
    before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));
    const QString name = cfg.fileName(QStringLiteral("Kalyx2"));
    const QDateTime after = QDateTime::currentDateTime();

    const QString prefix = QStringLiteral("/rec/iq/Tarvos2_Kalyx2_");
    const QString pattern = QStringLiteral("yyyyMMdd_hh-mm-ss_");
    QVERIFY2(name.startsWith(prefix), qPrintable(name));
    QVERIFY2(name.endsWith(suffix + ".wav"), qPrintable(name));
    // Every letter group of the pattern yields as many digits as it has letters, so the pattern's
    // length is also the stamp's length. For format 2 that is 23 + 18 + 2 + 4 = 47 characters. The
    // check matters most for format 0, where an empty suffix lets the test above accept extra
    // characters before ".wav".
    QCOMPARE(name.size(), prefix.size() + pattern.size() + suffix.size() + 4);

    // The slice keeps the trailing underscore because the pattern has one as well; fromString
    // needs text and pattern to agree to the last character.
    const QString stamp = name.mid(prefix.size(), pattern.size());
    QVERIFY2(stamp.endsWith('_'), qPrintable(stamp));
    const QDateTime taken = QDateTime::fromString(stamp, pattern);
    QVERIFY2(taken.isValid(), qPrintable(stamp));
    QVERIFY(before <= taken);
    QVERIFY(taken <= after);
}

void TestContractTypes::iqRecorderSetFormat_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("emits");

    // The signal is expected once when start and value differ and not at all when they are equal.
    // "0 to 0" also covers the state of a newly built object.
    QTest::newRow("0 to 0") << 0 << 0 << 0;
    QTest::newRow("0 to 1") << 0 << 1 << 1;
    QTest::newRow("0 to 2") << 0 << 2 << 1;
    QTest::newRow("1 to 2") << 1 << 2 << 1;
    QTest::newRow("2 to 2") << 2 << 2 << 0;
    QTest::newRow("2 to 0") << 2 << 0 << 1;
}

void TestContractTypes::iqRecorderSetFormat()
{
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(int, emits);

    IQRecorderConfigure cfg;
    // The start value is set before the spy is attached, so a signal caused by this preparation is
    // not counted.
    cfg.setFormat(zq::file::IQFile::Format(start));
    QSignalSpy spy(&cfg, &IQRecorderConfigure::formatChanged);
    QVERIFY(spy.isValid());

    cfg.setFormat(zq::file::IQFile::Format(value));
    QCOMPARE(spy.count(), emits);
    QCOMPARE(int(cfg.format), value);
    // The signal's argument must carry the new format, not the previous one. It is read only when
    // a signal was expected, since at(0) on an empty spy is out of range.
    if (emits)
        QCOMPARE(int(spy.at(0).at(0).value<zq::file::IQFile::Format>()), value);

    // Setting the same value again announces nothing.
    cfg.setFormat(zq::file::IQFile::Format(value));
    QCOMPARE(spy.count(), emits);
}

// A new path is stored without formatChanged, so code that listens to that signal alone does not
// learn of the change and has to read path when it needs it.
void TestContractTypes::iqRecorderSetPathIsSilent()
{
    IQRecorderConfigure cfg;
    QSignalSpy spy(&cfg, &IQRecorderConfigure::formatChanged);
    cfg.setPath(QStringLiteral("/elsewhere"));
    QCOMPARE(cfg.path, QStringLiteral("/elsewhere"));
    QCOMPARE(spy.count(), 0);
}

// --- Names by which other parts find the contract's types -----------------

void TestContractTypes::metaTypeNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("id");

    // Meta-type ids are handed out at run time, so the expected id is asked from the type itself
    // and not written as a number. The name must be spelled with its full scope, because lookup
    // compares the text.
    QTest::newRow("CwParam") << QByteArray("SDR::CwParam") << qMetaTypeId<SDR::CwParam>();
    QTest::newRow("Mode") << QByteArray("DeviceFunctionsAbstract::Mode")
                          << qMetaTypeId<DeviceFunctionsAbstract::Mode>();
    QTest::newRow("IQ format") << QByteArray("zq::file::IQFile::Format")
                               << qMetaTypeId<zq::file::IQFile::Format>();
    QTest::newRow("spectrum source") << QByteArray("SignalAnalyzerAbstract::SpectrumSource")
                                     << qMetaTypeId<SignalAnalyzerAbstract::SpectrumSource>();
    QTest::newRow("audio device") << QByteArray("std::shared_ptr<AudioDeviceInfo>")
                                  << qMetaTypeId<std::shared_ptr<AudioDeviceInfo>>();
}

// Checks both directions. Name to id would also succeed for an additional alias; id to name shows
// that this spelling is the one the type is registered under.
void TestContractTypes::metaTypeNames()
{
    QFETCH(QByteArray, name);
    QFETCH(int, id);
    QCOMPARE(QMetaType::type(name.constData()), id);
    QCOMPARE(QByteArray(QMetaType::typeName(id)), name);
}

void TestContractTypes::interfaceIds_data()
{
    QTest::addColumn<QByteArray>("iid");
    QTest::addColumn<QByteArray>("expected");

    // Four interfaces share this id, so the id by itself does not say which of them a plug-in
    // implements. PluginAbstract has an id of its own. Plug-ins carry the id they were built with,
    // so changing the text would stop existing ones from matching.
    const QByteArray classic("Kestrova.Tarvos2.plugin");
    QTest::newRow("device") << QByteArray(qobject_interface_iid<DeviceAbstract*>()) << classic;
    QTest::newRow("CAT") << QByteArray(qobject_interface_iid<CatAbstract*>()) << classic;
    QTest::newRow("panel") << QByteArray(qobject_interface_iid<PultexAbstract*>()) << classic;
    QTest::newRow("manager") << QByteArray(qobject_interface_iid<ManagerAbstract*>()) << classic;
    QTest::newRow("new style") << QByteArray(qobject_interface_iid<PluginAbstract*>())
                               << QByteArray("Kestrova.Tarvos2.new_plugin");
}

void TestContractTypes::interfaceIds()
{
    QFETCH(QByteArray, iid);
    QFETCH(QByteArray, expected);
    QCOMPARE(iid, expected);
}

// --- Device defaults --------------------------------------------------------

void TestContractTypes::deviceDefaultsRefuse_data()
{
    QTest::addColumn<DeviceCall>("call");

    // Passes a real bridge because init takes a reference. A default that touched it would end in
    // qFatal instead of returning false.
    QTest::newRow("init")
        << DeviceCall([this](DeviceAbstract& d) { return d.init(m_bridge, nullptr, true, true); });
    QTest::newRow("setRxToneMode") << DeviceCall([](DeviceAbstract& d) { return d.setRxToneMode(0, true); });
    QTest::newRow("setRxTxMode") << DeviceCall([](DeviceAbstract& d) { return d.setRxTxMode(0, true); });
    QTest::newRow("setRxFreq") << DeviceCall([](DeviceAbstract& d) { return d.setRxFreq(0, 7100000.0); });
    QTest::newRow("setPreamp") << DeviceCall([](DeviceAbstract& d) { return d.setPreamp(2); });
    // This form of setMute reports a result and so fits DeviceCall. The form with three arguments
    // is exercised in deviceSettersIgnored.
    QTest::newRow("setMute") << DeviceCall([](DeviceAbstract& d) { return d.setMute(true); });
    QTest::newRow("setExtCtrl") << DeviceCall([](DeviceAbstract& d) { return d.setExtCtrl(0x7f); });
    QTest::newRow("setDrive") << DeviceCall([](DeviceAbstract& d) { return d.setDrive(0, 50); });
    QTest::newRow("setToneDrive") << DeviceCall([](DeviceAbstract& d) { return d.setToneDrive(0, 50); });
    QTest::newRow("setMonEnable") << DeviceCall([](DeviceAbstract& d) { return d.setMonEnable(true); });
    QTest::newRow("setMonValue") << DeviceCall([](DeviceAbstract& d) { return d.setMonValue(30); });
    QTest::newRow("setMicId") << DeviceCall([](DeviceAbstract& d) { return d.setMicId(0, 1); });
    QTest::newRow("setMicGain") << DeviceCall([](DeviceAbstract& d) { return d.setMicGain(0, 10); });
    QTest::newRow("setMicAgcEnable") << DeviceCall([](DeviceAbstract& d) { return d.setMicAgcEnable(0, true); });
    QTest::newRow("setTxFreq") << DeviceCall([](DeviceAbstract& d) { return d.setTxFreq(0, 14074000ull); });
}

// Each row gets a fresh device. The default must answer false and must also not fall back on a
// required operation such as open() or start(), which would raise the counter.
void TestContractTypes::deviceDefaultsRefuse()
{
    QFETCH(DeviceCall, call);
    MinimalDevice device;
    QCOMPARE(call(device), false);
    QCOMPARE(device.requiredCalls, 0);
}

// Shows that the inherited setters do nothing observable: no signal, no call to a counted
// operation, no change of state. The checks come at the end, so a failure does not say which call
// caused it.
void TestContractTypes::deviceSettersIgnored()
{
    MinimalDevice device;
    QCOMPARE(device.name(), QStringLiteral("No name"));

    // Listen to every signal that the device interface declares.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Starting at methodOffset() skips the methods inherited from QObject, such as destroyed(),
    // and leaves those that DeviceAbstract declares. A signal added to the interface is picked up
    // without editing this test.
    const QMetaObject& meta = DeviceAbstract::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        // "2" is the prefix that Qt's SIGNAL() macro puts before a signature. The joined
        // QByteArray is a temporary that lives to the end of this statement, long enough for the
        // spy to be constructed from its text.
        spies.push_back(std::make_unique<QSignalSpy>(&device, ("2" + method.methodSignature()).constData()));
        // A spy that could not connect would stay at zero and make the final check pass for the
        // wrong reason.
        QVERIFY2(spies.back()->isValid(), method.methodSignature().constData());
    }
    // Guards against an empty list, for which the loop at the end would check nothing.
    QVERIFY(!spies.empty());

    const SDR::CwParam before = device.cwParam();
    // Calling through the interface makes name lookup start in DeviceAbstract. An override later
    // added to MinimalDevice thus cannot hide the other overloads of the same name.
    DeviceAbstract& d = device;
    d.deinit();
    d.setManager(nullptr);
    d.setIqServer(nullptr);
    d.setAudioServer(nullptr);
    d.retranslate();
    // The text names a real operation on purpose: the default must not act on it, which the
    // isOpen() check below confirms.
    d.setCommand(QStringLiteral("open"));
    d.setIqRecorder(nullptr);
    d.setWfmStereo(0, true);
    d.setGenTX(true);
    d.writeIQ(true, 0);
    d.setEnableCTCSS(0, true);
    d.setToneCTCSS(0, 5);
    d.setEnableTxCTCSS(0, true);
    d.setToneTxCTCSS(0, 5);
    d.setBandScope(true, 14000000, 4);
    d.setReceiveSpectraShown(false);
    d.setReceiveSpectraShown(true);
    d.receiverEnabled(1, true);
    d.receiverChannelEnable(0, 1, true);
    d.setTrxMode(0, 1, true);
    d.setTonMode(0, 1, true);
    // setKeyer is overloaded, and the argument types choose the form. The u suffix on 1u marks it
    // as a number; a plain 1 converts to uint and to bool equally well and could leave the call
    // ambiguous.
    d.setKeyer(0u, 1u, true);
    d.setKeyer(0u, 1u, true, false);
    d.setSplit(0, true);
    d.setPultexPtt(0, true);
    d.setCwPtt(0, true);
    d.setKeyer(0u, true);
    d.setKeyer(0u, true, true);
    d.setTone(0, true);
    d.setPA(0, true);
    d.setSqlEnable(0, 0, true);
    d.setSqlValue(0, 0, -60);
    d.setMainVolume(50);
    d.setVolume(0, 0, 50);
    d.setBalance(0, 0, -10);
    d.setMute(0u, 1, true);
    d.setRit(0, 0, 100.0);
    d.setXit(0, 0, -100.0);
    d.setFftSize(4096);
    d.setFftAveragingType(1);
    d.setFftAveragingNum(4);
    d.setFftUpdateTime(40);
    d.setDownConverter(0, 1, 12000.0);
    d.setBandFilterIf(0, 0, 100.0, 2800.0);
    d.setDspMode(0, 0, DeviceFunctionsAbstract::CW);
    d.setAgcGain(0, 0, 80);
    d.setAgcMode(0, 0, 2);
    d.setBin(0, true);
    d.setNb1(0, true);
    d.setNb2(0, true);
    d.setNr(0, true);
    d.setAnf(0, true);
    d.setEqualizerEnable(0, true);
    d.setEqualizerGains(0, QList<int>{1, 2, 3});
    // The two forms differ in the second argument: a bool switches, a list sets the gains. Both
    // need their own call.
    d.setTxEqualizer(0, true);
    d.setTxEqualizer(0, QList<int>{1, 2, 3});
    d.setCompressorEnable(0, true);
    d.setCompressorValue(0, 5);
    d.setCompressorThreshold(0, -20);
    d.setCompressorClip(0, 3);
    d.setVoxEnable(0, true);
    d.setScEnable(true);
    d.setScSampleRate(48000.0);
    d.setLineOutEnable(0, true);
    d.setLineOutSampleRate(0, 48000.0);
    // Null is passed for settings and profiles alike, so these four defaults have to manage
    // without reading or writing through the pointer.
    d.writeSettings(nullptr);
    d.readSettings(nullptr);
    d.writeProfile(nullptr);
    d.readProfile(nullptr);
    d.vacEnable(0, true);
    d.setVoicePlay(0, true);
    d.setVoiceRec(0, true);
    d.setVoicePlayPanel(0, true);
    d.setRxAntSw(1);
    d.setTxAntSw(1);
    d.setBurstToneEnable(0, true);
    d.setBurstToneParam(0, 1750.0, 0.5);
    d.setMonEnableInSsbForVac(true);
    d.setMonEnableInSsbForVoiceRecorder(true);

    for (const auto& spy : spies)
        QCOMPARE(spy->count(), 0);
    QCOMPARE(device.requiredCalls, 0);
    // This comparison does not cover keyerEnable, which equality of the record leaves out.
    QVERIFY(device.cwParam() == before);
    QVERIFY(!device.isOpen());
    QVERIFY(!device.isStart());
}

// A device without buffers answers with null pointers, or with an empty container for the line
// outputs. Callers have to test for null before use, whichever index they ask for.
void TestContractTypes::deviceBuffersAbsent()
{
    MinimalDevice device;
    QVERIFY(device.getIqRingBuffer(0) == nullptr);
    QVERIFY(device.getIqRingBuffer(1) == nullptr);
    QVERIFY(device.getScRingBuffer() == nullptr);
    QVERIFY(device.getLineOutBuffers().isEmpty());
}

void TestContractTypes::deviceSignatures_data()
{
    // The host connects these by their exact text.
    QTest::addColumn<QByteArray>("signature");
    // The texts are in Qt's normalized form, without spaces, const or references. Spellings such
    // as moxChacked are part of the contract, and overloads such as txEqualizer need one row per
    // parameter list. A text-based connection that no longer matches fails at run time, not when
    // compiling, which is why these rows exist.
    for (const char* s : {
             "changedSampleRate(double)", "devClosed()", "txDrive(uint,uint)", "txToneDrive(uint,uint)",
             "txMicId(uint,uint)", "txMicValue(uint,int)", "txEqualizer(uint,bool)",
             "txEqualizer(uint,QList<int>)", "txVoxEnable(uint,bool)", "rxSpectrum(uint)",
             "txSpectrum(uint)", "bsSpectrum()", "dBmMeter(uint,uint,double)",
             "adcMeter(uint,uint,double,double)", "powerMeter(uint,uint,double)",
             "swrMeter(uint,uint,double)", "micMeter(uint,uint,double)", "temperatureMeter(double)",
             "UpitMeter(double)", "IpitMeter(double)", "fanEnable(bool)", "txEnable(uint,bool)",
             "toneChacked(uint,bool)", "moxChacked(uint,bool)", "transmitConfirmed(uint,bool)", "moxEnable(uint,bool)",
             "trxLock(uint,bool)", "sTxComp(uint,bool)", "sTxCompValue(uint,int)",
             "sTxCompThr(uint,int)", "txMicAgcEnable(uint,bool)", "sCwKeyProg(uint,bool)",
             "sCwKeyProgDashDot(uint,bool,bool)", "sVacEnable(uint,bool)",
             "sCw(uint,bool,bool,bool,bool,uint,uint,double,uint,uint)", "sWriteIQ(bool,int)",
             "sIqFixedFreqDds(bool,double)", "sTxBandFilter(uint,int,int)", "sDigOffset(int,int)",
             "sVoicePlay(uint,bool)", "sVoiceRec(uint,bool)", "updatePreamp()"})
        QTest::newRow(s) << QByteArray(s);
}

void TestContractTypes::deviceSignatures()
{
    QFETCH(QByteArray, signature);
    // indexOfSignal returns -1 when no signal has exactly this signature, so 0 is a valid index.
    QVERIFY(DeviceAbstract::staticMetaObject.indexOfSignal(signature.constData()) >= 0);
}

void TestContractTypes::deviceSlotsByName()
{
    // The five slots reach the device's own overrides when invoked by name.
    MinimalDevice device;
    bool ok = false;
    // Object and caller are in the same thread, so the call is direct and ok is filled in before
    // invokeMethod returns. The return type given here must match the slot's own.
    QVERIFY(QMetaObject::invokeMethod(&device, "open", Q_RETURN_ARG(bool, ok)));
    QVERIFY(ok && device.isOpen());
    // Cleared so that the success of open cannot pass for that of start.
    ok = false;
    QVERIFY(QMetaObject::invokeMethod(&device, "start", Q_RETURN_ARG(bool, ok)));
    QVERIFY(ok && device.isStart());
    QVERIFY(QMetaObject::invokeMethod(&device, "stop"));
    QVERIFY(!device.isStart());
    QVERIFY(QMetaObject::invokeMethod(&device, "close"));
    QVERIFY(!device.isOpen());
    // retranslate is not overridden in MinimalDevice. It must be callable by name but adds nothing
    // to the counter, so the total is 4: open, start, stop and close.
    QVERIFY(QMetaObject::invokeMethod(&device, "retranslate"));
    QCOMPARE(device.requiredCalls, 4);
}

// --- Capability defaults ----------------------------------------------------

void TestContractTypes::functionsDefaults_data()
{
    // Wrapping the answers in QVariant lets one table hold numbers, flags and string lists. The
    // expected value is given in the type that the query produces, so the comparison does not
    // depend on a conversion.
    QTest::addColumn<FunctionsQuery>("query");
    QTest::addColumn<QVariant>("expected");

    using F = DeviceFunctionsAbstract;
    QTest::newRow("maxPowerAmp") << FunctionsQuery([](F& f) { return QVariant(f.maxPowerAmp()); }) << QVariant(30);
    QTest::newRow("bandScopeMaxWide")
        << FunctionsQuery([](F& f) { return QVariant(f.bandScopeMaxWide()); }) << QVariant(80000000.0);
    // The cast to double gives both sides the same type whatever the method returns. The expected
    // values -30, 0 and 0.5 are exact in binary, so no rounding tolerance is needed.
    QTest::newRow("minimumPreamp")
        << FunctionsQuery([](F& f) { return QVariant(double(f.minimumPreamp())); }) << QVariant(-30.0);
    QTest::newRow("maximumPreamp")
        << FunctionsQuery([](F& f) { return QVariant(double(f.maximumPreamp())); }) << QVariant(0.0);
    QTest::newRow("stepPreamp")
        << FunctionsQuery([](F& f) { return QVariant(double(f.stepPreamp())); }) << QVariant(0.5);
    QTest::newRow("variablePreamp")
        << FunctionsQuery([](F& f) { return QVariant(f.variablePreamp()); }) << QVariant(false);
    QTest::newRow("recorderIQ") << FunctionsQuery([](F& f) { return QVariant(f.recorderIQ()); }) << QVariant(true);
    QTest::newRow("avalibleSoundCard")
        << FunctionsQuery([](F& f) { return QVariant(f.avalibleSoundCard()); }) << QVariant(true);
    QTest::newRow("showTxSpectrumInCwWithMoc")
        << FunctionsQuery([](F& f) { return QVariant(f.showTxSpectrumInCwWithMoc()); }) << QVariant(true);
    QTest::newRow("Ipit") << FunctionsQuery([](F& f) { return QVariant(f.Ipit()); }) << QVariant(false);
    QTest::newRow("atu") << FunctionsQuery([](F& f) { return QVariant(f.atu()); }) << QVariant(false);
    QTest::newRow("isRemote") << FunctionsQuery([](F& f) { return QVariant(f.isRemote()); }) << QVariant(false);
    QTest::newRow("duplex") << FunctionsQuery([](F& f) { return QVariant(f.duplex()); }) << QVariant(false);
    // The default does not work out a band: it is asked about 5 and answers 0.
    QTest::newRow("getBand") << FunctionsQuery([](F& f) { return QVariant(f.getBand(5)); }) << QVariant(0);
    QTest::newRow("antRxUHf")
        << FunctionsQuery([](F& f) { return QVariant(f.antRxUHf()); }) << QVariant(QStringList());
    QTest::newRow("antTxUHf")
        << FunctionsQuery([](F& f) { return QVariant(f.antTxUHf()); }) << QVariant(QStringList());
}

// Runs the stored query on a new MinimalFunctions, so the answer comes from the inherited body.
void TestContractTypes::functionsDefaults()
{
    QFETCH(FunctionsQuery, query);
    QFETCH(QVariant, expected);
    MinimalFunctions functions;
    QCOMPARE(query(functions), expected);
}

// --- CAT and panel defaults -------------------------------------------------

void TestContractTypes::catAndPanelDefaults()
{
    MinimalCat cat;
    MinimalPultex panel;

    QCOMPARE(cat.name(), QStringLiteral("No name"));
    // The two init() defaults differ in their parameters, since the panel also receives a bridge,
    // but both refuse with false.
    QCOMPARE(cat.init(nullptr, false, false), false);
    QCOMPARE(panel.name(), QStringLiteral("No name"));
    QCOMPARE(panel.init(m_bridge, nullptr, false, false), false);

    // A loader finds each of them by the shared interface id.
    QVERIFY(qobject_cast<CatAbstract*>(static_cast<QObject*>(&cat)) == &cat);
    // The cast to QObject first makes qobject_cast search by interface id at run time, as a caller
    // holding just a QObject would. Without Q_INTERFACES in the class the result would be null,
    // and comparing addresses confirms that it is the same object.
    QVERIFY(qobject_cast<PultexAbstract*>(static_cast<QObject*>(&panel)) == &panel);
}

// The generated main creates a QCoreApplication, so the tests run without a display. The .moc file
// below is needed because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestContractTypes)
#include "tst_contract_types.moc"
