// The transmit panel's settings group on the real state hub (Manager): the
// panel table's defaults and checks, the microphone groups' clamps, the
// stored current profile, a round trip through a file (also read by Python's
// configparser) into a fresh panel on a fresh hub; the per-microphone
// records; the window's queries and the size refresh.

#include "Common.h"
#include "Manager.h"
#include "Transmitter.h"
#include "TxGuiProfileControl.h"
#include "TxProcProfileManager.h"
#include "tx_hub_values.h"
#include "ui_Transmitter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TransmitterTestAccess
{
public:
    static QMap<int, TxProcProfileItem>& records(Transmitter& p) { return p.micProfiles; }
    static void poll(Transmitter& p) { p.onUpdateMicProfile(); }
    static void setFolder(Transmitter& p, const QString& f) { p.m_lastProfileDir = f; }
    static QString folder(const Transmitter& p) { return p.m_lastProfileDir; }
    static QMenu* menu(Transmitter& p) { return p.menuProfiles(); }
    static QCheckBox* analyzerBox(Transmitter& p) { return p.showAnalyzerBox; }
};

using Access = TransmitterTestAccess;

namespace {

std::unique_ptr<QTemporaryDir> home;

template <typename T>
T* child(QObject& panel, const char* name)
{
    T* c = panel.findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

QVariant shown(QObject& panel, const QString& name)
{
    QObject* c = panel.findChild<QObject*>(name);
    if (!c)
        return QStringLiteral("no control ") + name;
    if (auto* box = qobject_cast<QCheckBox*>(c))
        return box->isChecked();
    if (auto* combo = qobject_cast<QComboBox*>(c))
        return combo->currentIndex();
    return c->property("value");
}

// A settings file in the scratch folder with `text` as its content.
QString settingsFile(const QByteArray& text)
{
    static int n = 0;
    const QString path = home->filePath(QStringLiteral("settings-%1.ini").arg(++n));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void readInto(Transmitter& panel, const QString& path)
{
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Receiver0"));
    panel.readSettings(&s);
    s.endGroup();
}

QStringList python(const QString& program, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("python failed: ") + QString::fromUtf8(p.readAllStandardError())};
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The value of a record that a row names.
QVariant recordValue(const TxProcProfileItem& r, const QString& field)
{
    const EqualizerProfileItem e = r.equalizerParam();
    if (field == "dcBlockTau")
        return r.dcBlockTau();
    if (field == "compressorType")
        return r.compressorType();
    if (field == "noiseGateThreshold")
        return r.noiseGateThreshold();
    if (field == "compressorThreshold")
        return r.compressorThreshold();
    if (field == "agcAttack")
        return r.agcAttack();
    if (field == "filterType1")
        return r.filterType(1);
    if (field == "filterQuality0")
        return r.filterQality(0);
    if (field == "freq3")
        return e.frequencyes().value(3);
    if (field == "quality4")
        return e.qualityes().value(4);
    if (field == "gain2")
        return e.gains().value(2);
    if (field == "clipperKnee")
        return r.clipperKnee();
    if (field == "rotatorTaps")
        return r.rotatorTaps();
    return QStringLiteral("no field ") + field;
}

} // namespace

class TestTxSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void panelGroup_data();
    void panelGroup();
    void emptyFileAppliesNoProfile();
    void micGroup_data();
    void micGroup();
    void micGroupNames();
    void currentProfile_data();
    void currentProfile();
    void otherTransceiverWritesOnly();
    void roundTrip();

    void micRecords_data();
    void micRecords();
    void recordFromPanel();
    void otherTransceiverKeepsRotator();
    void queriesAndSetters();
    void tabTextRefresh();
};

void TestTxSettings::initTestCase()
{
    // The stores read their files at the first panel: a scratch settings
    // folder with two processing profiles.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("XDG_CONFIG_HOME", home->path().toLocal8Bit());
    QDir().mkpath(Common::settingsPath());
    QVERIFY(Common::settingsPath().startsWith(home->path()));
    QSettings file(Common::settingsPath() + QStringLiteral("/tx_proc_profiles.ini"), QSettings::IniFormat);
    file.setValue(QStringLiteral("tx_profiles"), 2);
    file.setValue(QStringLiteral("0/name"), QStringLiteral("Ham"));
    file.setValue(QStringLiteral("1/name"), QStringLiteral("Contest"));
    file.setValue(QStringLiteral("1/dc_block_tau"), 77);
    file.setValue(QStringLiteral("1/compressor_knee"), 33);
    file.sync();
    QCOMPARE(file.status(), QSettings::NoError);
    qputenv("TARVOS2_TEST_PRINT_MESSAGES", "1");
}

// ------------------------------------------------------------ panel group

void TestTxSettings::panelGroup_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QVariant>("expected");

    const QByteArray empty;
    QTest::newRow("empty: DC block on") << empty << "chbDcBlockEnable" << QVariant(true);
    QTest::newRow("empty: AGC on") << empty << "chbAgcEnable" << QVariant(true);
    QTest::newRow("empty: limiter off") << empty << "chbLimiterEnable" << QVariant(false);
    QTest::newRow("empty: clipper off") << empty << "chbClipperEnable" << QVariant(false);
    QTest::newRow("empty: save per mic") << empty << "chbSavePfofileForEachMic" << QVariant(true);
    QTest::newRow("empty: band 1 at 60 Hz") << empty << "slParametricEqFreq_1" << QVariant(1778);
    QTest::newRow("empty: band 3 at 310 Hz") << empty << "slParametricEqFreq_3" << QVariant(2491);
    QTest::newRow("empty: band 10 at 10 kHz") << empty << "slParametricEqFreq_10" << QVariant(4000);
    QTest::newRow("empty: boost") << empty << "sbPreProcBoost" << QVariant(20);
    QTest::newRow("empty: filter 5 type") << empty << "cbFilterType_5" << QVariant(6);
    QTest::newRow("empty: filter 4 quality") << empty << "sbFilterQuality_4" << QVariant(5.0);
    QTest::newRow("empty: clipper threshold") << empty << "sbClipperThreshold" << QVariant(-10);

    QTest::newRow("tau 250 out of range") << QByteArray("DcBlockTau=250") << "sbDcBlockTau" << QVariant(10);
    QTest::newRow("tau 55 kept") << QByteArray("DcBlockTau=55") << "sbDcBlockTau" << QVariant(55);
    QTest::newRow("mode 3 of 3 entries") << QByteArray("PreProcMode=3") << "cbPreProcType" << QVariant(1);
    QTest::newRow("mode -1") << QByteArray("PreProcMode=-1") << "cbPreProcType" << QVariant(1);
    QTest::newRow("mode 2 kept") << QByteArray("PreProcMode=2") << "cbPreProcType" << QVariant(2);
    QTest::newRow("threshold not a number") << QByteArray("NoiseGateThreshold=abc") << "sbNoiseGateThreshold"
                                            << QVariant(-50);
    QTest::newRow("ratio 20 out of range") << QByteArray("NoiseGateRatio=20") << "sbNoiseGateRatio" << QVariant(3.0);
    QTest::newRow("ratio 7.5 kept") << QByteArray("NoiseGateRatio=7.5") << "sbNoiseGateRatio" << QVariant(7.5);
    QTest::newRow("band 4 position 25000") << QByteArray("EqualizerBand4Freq=25000") << "slParametricEqFreq_4"
                                           << QVariant(2778);
    QTest::newRow("band 4 position 3000") << QByteArray("EqualizerBand4Freq=3000") << "slParametricEqFreq_4"
                                          << QVariant(3000);
    QTest::newRow("quality 3001") << QByteArray("EqualizerBand2Quality=3001") << "slParametricEqQuality_2"
                                  << QVariant(200);
    QTest::newRow("AGC off") << QByteArray("AgcEnable=false") << "chbAgcEnable" << QVariant(false);
    QTest::newRow("filter type 7") << QByteArray("Filter2Type=7") << "cbFilterType_2" << QVariant(3);
    QTest::newRow("reverb mix 2.0") << QByteArray("ReverbEchoVolume=2.0") << "dsbReverbMix" << QVariant(0.3);
    QTest::newRow("save per mic off") << QByteArray("SaveProfileForEachMic=false") << "chbSavePfofileForEachMic"
                                      << QVariant(false);
}

void TestTxSettings::panelGroup()
{
    QFETCH(QByteArray, group);
    QFETCH(QString, control);
    QFETCH(QVariant, expected);
    Manager hub;
    Transmitter panel(&hub, 0);
    // Start away from the defaults so that reading has to set each control.
    child<QSpinBox>(panel, "sbDcBlockTau")->setValue(42);
    child<QCheckBox>(panel, "chbLimiterEnable")->setChecked(true);
    child<QComboBox>(panel, "cbFilterType_5")->setCurrentIndex(1);
    readInto(panel, settingsFile("[Receiver0]\n" + (group.isEmpty() ? QByteArray() : "TransmitterGui\\" + group) + "\n"));
    QCOMPARE(shown(panel, control), expected);
}

void TestTxSettings::emptyFileAppliesNoProfile()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    auto* combo = child<QComboBox>(panel, "cbProcProfile");
    QCOMPARE(combo->currentText(), QStringLiteral("Ham"));
    QSignalSpy applied(&hub, &DeviceManagerAbstract::txProfileChanged);
    readInto(panel, settingsFile(""));
    QCOMPARE(applied.count(), 0);
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(Access::records(panel).isEmpty());
    // The panel's values reached the hub.
    QCOMPARE(hub.m_txDcBlockEnable, true);
    QCOMPARE(hub.m_txLimiterEnable, false);
    QCOMPARE(hub.m_txEqualizerBandFreq.value(2), 310.0);
}

// ------------------------------------------------------- microphone groups

void TestTxSettings::micGroup_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("tau 250 clamped") << QByteArray("DcBlockTau=250") << "dcBlockTau" << QVariant(100u);
    QTest::newRow("tau 0 clamped") << QByteArray("DcBlockTau=0") << "dcBlockTau" << QVariant(1u);
    QTest::newRow("tau missing") << QByteArray() << "dcBlockTau" << QVariant(10u);
    QTest::newRow("compressor type 5") << QByteArray("CompressorType=5") << "compressorType" << QVariant(1u);
    QTest::newRow("threshold not a number") << QByteArray("NoiseGateThreshold=abc") << "noiseGateThreshold"
                                            << QVariant(-6);
    QTest::newRow("compressor threshold missing") << QByteArray() << "compressorThreshold" << QVariant(-40);
    QTest::newRow("AGC attack 500") << QByteArray("AgcAttack=500") << "agcAttack" << QVariant(100.0);
    QTest::newRow("filter 2 type 9") << QByteArray("Filter2Type=9") << "filterType1" << QVariant(6u);
    QTest::newRow("filter 1 quality 25") << QByteArray("Filter1Quality=25") << "filterQuality0" << QVariant(0.7);
    QTest::newRow("band 4 at 25000 Hz") << QByteArray("EqualizerBand4Freq=25000") << "freq3" << QVariant(20000.0);
    QTest::newRow("band 4 at 5 Hz") << QByteArray("EqualizerBand4Freq=5") << "freq3" << QVariant(20.0);
    QTest::newRow("band 4 missing") << QByteArray() << "freq3" << QVariant(600.0);
    QTest::newRow("quality 45") << QByteArray("EqualizerBand5Quality=45") << "quality4" << QVariant(2.0);
    QTest::newRow("quality -1") << QByteArray("EqualizerBand5Quality=-1") << "quality4" << QVariant(2.0);
    QTest::newRow("quality 0") << QByteArray("EqualizerBand5Quality=0") << "quality4" << QVariant(0.0);
    QTest::newRow("quality 0.7") << QByteArray("EqualizerBand5Quality=0.7") << "quality4" << QVariant(0.7);
    QTest::newRow("band 3 gain 40") << QByteArray("EqualizerBand3Gain=40") << "gain2" << QVariant(15.0);
    QTest::newRow("clipper knee ignored") << QByteArray("ClipperKnee=4.5") << "clipperKnee" << QVariant(0.0);
    QTest::newRow("rotator taps unchecked") << QByteArray("RotatorTaps=99") << "rotatorTaps" << QVariant(99);
}

void TestTxSettings::micGroup()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    Manager hub;
    Transmitter panel(&hub, 0);
    readInto(panel, settingsFile("[Receiver0]\nTransmitterGui\\MicProfile0\\DcBlockEnable=true\n" +
                                 (line.isEmpty() ? QByteArray() : "TransmitterGui\\MicProfile0\\" + line) + "\n"));
    QCOMPARE(Access::records(panel).keys(), QList<int>{0});
    const QVariant value = recordValue(Access::records(panel).value(0), field);
    if (expected.type() == QVariant::Double)
        QVERIFY2(qAbs(value.toDouble() - expected.toDouble()) < 1e-9, qPrintable(value.toString()));
    else
        QCOMPARE(value, expected);
}

void TestTxSettings::micGroupNames()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    // A record already held for microphone 1 stays: the map is not cleared.
    TxProcProfileItem kept;
    kept.setDcBlockParam(false, 61);
    Access::records(panel).insert(1, kept);
    QByteArray text = "[Receiver0]\n";
    for (const char* group : {"MicProfile0", "MicProfile2", "MicProfile3", "MicProfile7", "MicProfileX"})
        text += QByteArray("TransmitterGui\\") + group + "\\DcBlockTau=" + QByteArray::number(qstrlen(group) + 20) +
                "\n";
    text += "TransmitterGui\\TxAnalyzer\\DcBlockTau=5\n";
    text += "TransmitterGui\\CurrentTxProfile=@ByteArray(Contest)\n";
    readInto(panel, settingsFile(text));
    QCOMPARE(Access::records(panel).keys(), QList<int>({0, 1, 2, 3}));
    QCOMPARE(Access::records(panel).value(3).dcBlockTau(), 31u);
    QCOMPARE(Access::records(panel).value(1).dcBlockTau(), 61u);
    QCOMPARE(Access::records(panel).value(0).name(), QStringLiteral("Default"));
    // "CurrentTxProfile" is still read after the microphone groups.
    QCOMPARE(child<QComboBox>(panel, "cbProcProfile")->currentText(), QStringLiteral("Contest"));
}

void TestTxSettings::currentProfile_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("tau");
    QTest::newRow("another profile") << QByteArray("@ByteArray(Contest)") << "Contest" << 1 << 77;
    QTest::newRow("letter case differs") << QByteArray("@ByteArray(contest)") << "Ham" << 0 << 33;
    QTest::newRow("already current") << QByteArray("@ByteArray(Ham)") << "Ham" << 0 << 33;
    QTest::newRow("unknown") << QByteArray("@ByteArray(Nobody)") << "Ham" << 0 << 33;
    QTest::newRow("cut at a zero byte") << QByteArray("@ByteArray(Contest\\0junk)") << "Contest" << 1 << 77;
}

void TestTxSettings::currentProfile()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(int, announced);
    QFETCH(int, tau);
    Manager hub;
    Transmitter panel(&hub, 0);
    QSignalSpy applied(&hub, &DeviceManagerAbstract::txProfileChanged);
    readInto(panel, settingsFile("[Receiver0]\nTransmitterGui\\DcBlockTau=33\nTransmitterGui\\CurrentTxProfile=" +
                                 stored + "\n"));
    QCOMPARE(child<QComboBox>(panel, "cbProcProfile")->currentText(), shown);
    QCOMPARE(applied.count(), announced);
    // An applied profile overrides the panel group's values.
    QCOMPARE(child<QSpinBox>(panel, "sbDcBlockTau")->value(), tau);
    QCOMPARE(hub.m_txDcBlockTau, uint(tau));
    // The menu marks the current profile.
    int checked = 0;
    for (QAction* a : Access::menu(panel)->actions())
        if (a->isChecked()) {
            ++checked;
            QCOMPARE(a->text(), shown);
        }
    QCOMPARE(checked, 1);
}

void TestTxSettings::otherTransceiverWritesOnly()
{
    Manager hub;
    Transmitter panel(&hub, 1);
    const QString path = settingsFile("[Receiver1]\nTransmitterGui\\DcBlockTau=55\n");
    const int shownBefore = child<QSpinBox>(panel, "sbDcBlockTau")->value();
    {
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Receiver1"));
        panel.readSettings(&s);
        s.endGroup();
    }
    QCOMPARE(child<QSpinBox>(panel, "sbDcBlockTau")->value(), shownBefore);
    QVERIFY(shownBefore != 55);
    child<QSpinBox>(panel, "sbDcBlockTau")->setValue(66);
    {
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Receiver1"));
        panel.writeSettings(&s);
        s.endGroup();
    }
    QSettings s(path, QSettings::IniFormat);
    QCOMPARE(s.value(QStringLiteral("Receiver1/TransmitterGui/DcBlockTau")).toInt(), 66);
    QVERIFY(!s.childGroups().contains(QStringLiteral("Receiver0")));
}

void TestTxSettings::roundTrip()
{
    const QString path = home->filePath(QStringLiteral("roundtrip.ini"));
    QVariantMap written;
    {
        Manager hub;
        Transmitter panel(&hub, 0);
        child<QSpinBox>(panel, "sbDcBlockTau")->setValue(23);
        child<QCheckBox>(panel, "chbCompressorEnable")->setChecked(true);
        child<QDoubleSpinBox>(panel, "sbCompressorRatio")->setValue(6.5);
        child<QComboBox>(panel, "cbFilterType_3")->setCurrentIndex(5);
        child<QDoubleSpinBox>(panel, "sbFilterGain_2")->setValue(-4.5);
        child<QSlider>(panel, "slParametricEqBand_6")->setValue(-9);
        child<QDial>(panel, "slParametricEqFreq_7")->setValue(3333);
        child<QDial>(panel, "slParametricEqQuality_4")->setValue(29);
        child<QSpinBox>(panel, "sbRotatorTaps")->setValue(9);
        child<QDoubleSpinBox>(panel, "dsbReverbDecay")->setValue(0.25);
        child<QComboBox>(panel, "cbPreProcType")->setCurrentIndex(2);
        TxProcProfileItem mic;
        mic.setDcBlockParam(false, 44);
        Access::records(panel).insert(2, mic);
        Access::setFolder(panel, QStringLiteral("/tmp/Ablage für Profile ✓"));
        QSettings s(path, QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Receiver0"));
        panel.writeSettings(&s);
        s.endGroup();
        s.sync();
        QCOMPARE(s.status(), QSettings::NoError);
        written = txHubValues(hub);
    }
    const QString program = QStringLiteral(
        "import configparser, codecs, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print(','.join(c.sections()))\n"
        "g = c['Receiver0']\n"
        "keys = [k for k in g if k.startswith('TransmitterGui\\\\') and k.count('\\\\') == 1]\n"
        "mic = [k for k in g if k.startswith('TransmitterGui\\\\MicProfile2\\\\')]\n"
        "print(len(keys), len(mic), sorted(keys) == keys)\n"
        "def text(v):\n"
        "    assert v.startswith('@ByteArray(') and v.endswith(')')\n"
        "    return codecs.escape_decode(v[11:-1])[0].decode('utf-8')\n"
        "print(text(g['TransmitterGui\\\\lastProfileDir']))\n"
        "print(text(g['TransmitterGui\\\\CurrentTxProfile']))\n"
        "print(g['TransmitterGui\\\\DcBlockTau'], g['TransmitterGui\\\\EqualizerBand7Freq'],"
        " g['TransmitterGui\\\\EqualizerBand4Quality'], g['TransmitterGui\\\\MicProfile2\\\\DcBlockTau'],"
        " g['TransmitterGui\\\\MicProfile2\\\\EqualizerBand10Freq'])\n");
    // 32 + 25 filter keys + 1 + 1 + 1 + 10 + 10 + 8 equalizer keys + 3 + 10 +
    // 1 + 2 = 104 in the panel group, 35 + 25 + 3 + 10 + 2 + 28 = 103 in a
    // microphone group.
    QCOMPARE(python(program, path), QStringList({"Receiver0", "104 103 True", "/tmp/Ablage für Profile ✓", "Ham",
                                                 "23 3333 29 44 10000"}));
    Manager hub;
    Transmitter panel(&hub, 0);
    readInto(panel, path);
    // "Ham" is current already, so only the panel group reaches the hub.
    QCOMPARE(Access::folder(panel), QStringLiteral("/tmp/Ablage für Profile ✓"));
    QCOMPARE(Access::records(panel).value(2).dcBlockTau(), 44u);
    const QVariantMap read = txHubValues(hub);
    for (auto it = written.constBegin(); it != written.constEnd(); ++it)
        QVERIFY2(read.value(it.key()) == it.value(),
                 qPrintable(it.key() + ": " + read.value(it.key()).toString() + " != " + it.value().toString()));
}

// ------------------------------------------------------ microphone records

void TestTxSettings::micRecords_data()
{
    // A script of steps on one panel; each step is a word:
    //   mN   setCurrentMic(N)       tN   set the DC block's time constant to N
    //   p    one poll               u    uncheck "Save for each microphone"
    //   off  switching disabled     =N:T microphone N's record holds T (0: none)
    //   sT   the panel shows T
    QTest::addColumn<QString>("script");
    QTest::newRow("first switch stores nothing, the poll records")
        << "m0 =0:0 p =0:5 s5"; // 5 ms: the form's value
    QTest::newRow("a new microphone copies the panel")
        << "m0 p t30 p m1 =1:30 s30 t40 p =1:40 =0:30";
    QTest::newRow("back to 0 applies its polled record")
        << "m0 t20 p m1 t50 p m0 s20 p =0:20 =1:50";
    QTest::newRow("a change just before a switch is not recorded")
        << "m0 t20 p t25 m1 =0:20 =1:25 m0 s20";
    QTest::newRow("unchecked: no switch, the record follows")
        << "m0 t20 p u m1 s20 =1:0 t35 p =0:35";
    QTest::newRow("switching disabled: nothing moves")
        << "off m0 t20 p =0:0 m1 =1:0";
    QTest::newRow("the same microphone twice changes nothing")
        << "m0 t20 p m0 =0:20 s20";
}

void TestTxSettings::micRecords()
{
    QFETCH(QString, script);
    Manager hub;
    Transmitter panel(&hub, 0);
    child<QCheckBox>(panel, "chbSavePfofileForEachMic")->setChecked(true);
    panel.setEnableMicProfile(true);
    auto* tau = child<QSpinBox>(panel, "sbDcBlockTau");
    for (const QString& step : script.split(QLatin1Char(' '))) {
        const QString arg = step.mid(1);
        if (step == "off") {
            panel.setEnableMicProfile(false);
        } else if (step == "p") {
            Access::poll(panel);
        } else if (step == "u") {
            child<QCheckBox>(panel, "chbSavePfofileForEachMic")->setChecked(false);
        } else if (step.startsWith('m')) {
            panel.setCurrentMic(arg.toInt());
        } else if (step.startsWith('t')) {
            tau->setValue(arg.toInt());
        } else if (step.startsWith('s')) {
            QVERIFY2(tau->value() == arg.toInt(), qPrintable(step + " shows " + QString::number(tau->value())));
        } else if (step.startsWith('=')) {
            const int mic = arg.section(':', 0, 0).toInt(), want = arg.section(':', 1).toInt();
            const auto& records = Access::records(panel);
            const int have = records.contains(mic) ? int(records.value(mic).dcBlockTau()) : 0;
            QVERIFY2(have == want, qPrintable(step + " holds " + QString::number(have)));
        } else {
            QFAIL(qPrintable("bad step " + step));
        }
    }
}

void TestTxSettings::recordFromPanel()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    child<QComboBox>(panel, "cbClipperType")->setCurrentIndex(1);
    child<QDial>(panel, "slParametricEqFreq_5")->setValue(3000);
    child<QDial>(panel, "slParametricEqQuality_5")->setValue(200);
    child<QSpinBox>(panel, "sbRotatorFreq")->setValue(480);
    const TxProcProfileItem r = panel.currentTxProcProfile();
    QCOMPARE(r.name(), QStringLiteral("Ham"));
    QCOMPARE(r.clipperType(), 0u);
    QCOMPARE(r.clipperKnee(), 0.0);
    QCOMPARE(r.clipperOutGain(), 0.0);
    const EqualizerProfileItem e = r.equalizerParam();
    QCOMPARE(e.qualityes().size(), 10);
    QCOMPARE(e.qualityes().at(0), 0.0);
    QCOMPARE(e.qualityes().at(9), 0.0);
    QCOMPARE(e.qualityes().at(4), 2.0);
    QCOMPARE(e.frequencyes().at(4), 1000.0);
    QCOMPARE(e.name(), QStringLiteral("Default"));
    QCOMPARE(r.rotatorFreq(), 480);
}

void TestTxSettings::otherTransceiverKeepsRotator()
{
    Manager hub0, hub1;
    Transmitter first(&hub0, 0), second(&hub1, 1);
    TxProcProfileItem r;
    r.setRotator(true, 12, 500);
    r.setDcBlockParam(true, 64);
    first.setTxProcProfile(r);
    second.setTxProcProfile(r);
    QCOMPARE(child<QSpinBox>(first, "sbRotatorTaps")->value(), 12);
    QCOMPARE(child<QSpinBox>(first, "sbRotatorFreq")->value(), 500);
    QCOMPARE(child<QCheckBox>(first, "chbRotatorEnable")->isChecked(), true);
    QCOMPARE(child<QSpinBox>(second, "sbRotatorTaps")->value(), 18);
    QCOMPARE(child<QSpinBox>(second, "sbRotatorFreq")->value(), 200);
    QCOMPARE(child<QCheckBox>(second, "chbRotatorEnable")->isChecked(), false);
    QCOMPARE(child<QSpinBox>(second, "sbDcBlockTau")->value(), 64);
    // The record built from that panel still carries its rotator.
    QCOMPARE(second.currentTxProcProfile().rotatorTaps(), 18);
    QCOMPARE(hub1.m_txDcBlockTau, 64u);
}

void TestTxSettings::queriesAndSetters()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    child<QCheckBox>(panel, "chbCompressorEnable")->setChecked(false);
    QCOMPARE(panel.compressorEnable(), false);
    child<QCheckBox>(panel, "chbCompressorEnable")->setChecked(true);
    QCOMPARE(panel.compressorEnable(), true);
    child<QDoubleSpinBox>(panel, "sbCompressorRatio")->setValue(4.5);
    QCOMPARE(panel.compressorRatio(), 4.5);
    child<QSpinBox>(panel, "sbCompressorThreshold")->setValue(-22);
    QCOMPARE(panel.compressorThreshold(), -22);

    QSignalSpy eq(&panel, &Transmitter::equalizerEnableChanged);
    panel.setEqualizerEnable(true);
    QCOMPARE(panel.equalizerEnable(), true);
    QCOMPARE(hub.m_txEqualizerEnable, true);
    QCOMPARE(eq.count(), 1);
    QSignalSpy agc(&panel, &Transmitter::agcEnableChanged);
    const bool agcWas = panel.agcEnable();
    panel.setAgcEnable(!agcWas);
    QCOMPARE(panel.agcEnable(), !agcWas);
    QCOMPARE(hub.m_txAgcEnable, !agcWas);
    QCOMPARE(agc.count(), 1);

    QSignalSpy shown(&panel, &Transmitter::showAnalizer);
    QCheckBox* box = Access::analyzerBox(panel);
    QVERIFY(box);
    box->setChecked(true);
    panel.setHideAnalyzer();
    QCOMPARE(box->isChecked(), false);
    QCOMPARE(shown.count(), 2);
    QCOMPARE(shown.at(1).at(0).toBool(), false);
    Manager other;
    Transmitter second(&other, 1);
    QVERIFY(!Access::analyzerBox(second));
    second.setHideAnalyzer(); // no box: nothing happens
    QVERIFY(Access::menu(panel) != Access::menu(second));
}

void TestTxSettings::tabTextRefresh()
{
    Manager hub;
    Transmitter panel(&hub, 0);
    panel.resize(1100, 420);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, 30000));
    auto* tabs = child<QTabWidget>(panel, "tabWidget");
    QStringList before;
    for (int i = 0; i < tabs->count(); ++i)
        before << tabs->tabText(i);
    auto* types = child<QComboBox>(panel, "cbFilterType_2");
    QStringList items;
    for (int i = 0; i < types->count(); ++i)
        items << types->itemText(i);
    panel.on4K(true);
    QStringList after;
    for (int i = 0; i < tabs->count(); ++i)
        after << tabs->tabText(i);
    QCOMPARE(after, before);
    QStringList itemsAfter;
    for (int i = 0; i < types->count(); ++i)
        itemsAfter << types->itemText(i);
    QCOMPARE(itemsAfter, items);
    const int w = child<QSpinBox>(panel, "sbFilterFreq_1")->width();
    QVERIFY(w > 0);
    for (const char* name : {"cbFilterType_1", "cbFilterType_2", "cbFilterType_3", "cbFilterType_4", "cbFilterType_5"})
        QCOMPARE(child<QComboBox>(panel, name)->minimumWidth(), int(w + 0.5 * w));
    QComboBox empty;
    panel.updateComboBoxItems(&empty);
    QCOMPARE(empty.count(), 0);
}

QTEST_MAIN(TestTxSettings)
#include "tst_tx_settings.moc"
