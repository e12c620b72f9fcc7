// The transmit side of a transceiver window: MOX and Tune with the device's
// reports, the CW record, RIT and XIT, the NFM tools, meters and mixer modes,
// antennas, voice and IQ recording, and the volume control's settings; each on
// the window with recorded main and CAT buses and the real state hub and TCI
// state.

#include "TxHost.h"

#include "AntSaver.h"
#include "AntSwitcher.h"
#include "BandProfile.h"
#include "BandWidget.h"
#include "CwSync.h"
#include "DeviceManagerAbstract.h"
#include "FreeTx.h"
#include "MicSync.h"
#include "KeySequence.h"
#include "ModulationWidget.h"
#include "NfmSync.h"
#include "Panorama.h"
#include "QRightClickButton.h"
#include "RadioNotchFilterControl.h"
#include "RadioNotchFilterWidget.h"
#include "SMeter.h"
#include "Scale.h"
#include "sqlControl.h"
#include "SyncControl.h"
#include "eSyncDatagram.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "Common.h"
#include "VoiceMessage.h"
#include "tarvVolumeControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QAbstractItemView>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include <functional>

using Mode = DeviceFunctionsAbstract::Mode;

// Lets a std::function travel in a QVariant, which a test table's columns are kept in. The rows of
// syncMirrorOut carry their action this way. The macro has to stand at global scope, ahead of the
// addColumn and QFETCH that use the type; the alias Act in those functions names this same type.
Q_DECLARE_METATYPE(std::function<void(tarvReceiverWindow&)>)

namespace {

// Shorthand for the one TCI state the process holds. It outlives each TxHost, so a value set
// through it in one row is still there in the next unless init() or the test itself puts it back.
Kestrova::TciTrxState& tci()
{
    return TciManager::instance().trxState();
}

// The ids a transmit switch may send.
const QSet<int> txIds = {3, 6, 7, 64, 65, 70, 71, 170, 171, 172, 176};

// Counts the layout requests a widget receives.
struct LayoutRequests : QObject
{
    // Runs from the filter's installation on. It is not reset, so requests already pending have to
    // be delivered before installing it.
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            ++count;
        // False hands the event on to the widget, so counting a layout request does not keep the
        // layout from answering it.
        return false;
    }
};

// The HF or VHF combo of a name, told apart by its first antenna.
QComboBox* antennaBox(const TxHost& h, const char* name, const char* first)
{
    // TxHost::all() returns the HF and the VHF box together, since both carry the same object
    // name. An empty box is passed over before its first item is read.
    for (QComboBox* box : h.all<QComboBox>(name))
        if (box->count() > 0 && box->itemText(0) == QLatin1String(first))
            return box;
    // Null when no box starts with that antenna. The callers check for it before they use the
    // result.
    return nullptr;
}

} // namespace

// Two message lists, shown in full when they differ.
#define COMPARE_MESSAGES(actual, expected)                                                                    \
    do {                                                                                                      \
        const QStringList a_ = (actual);                                                                      \
        const QStringList e_ = (expected);                                                                    \
        QVERIFY2(a_ == e_, qPrintable(QStringLiteral("got [%1], expected [%2]").arg(a_.join("|"), e_.join("|")))); \
    } while (false)

// The tests drive a window through its slots, buttons and buses, then read back the recorded
// messages, the state hub and the widgets. The window, device, buses and hub are new with each
// TxHost, but FreeTx, TciManager, SyncControl, CwSync, NfmSync, MicSync, AntSaver and AntSwitcher
// are shared by the whole run. A new test has to set whatever it relies on in those, because
// init() resets only the transmit and receiver switches.
class tst_receiver_window_tx : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void transmit_data();
    void transmit();
    void enabling_data();
    void enabling();
    void lockInTx();
    void onAirMarks_data();
    void onAirMarks();
    void txInfoAndSpectrum();
    void cwKnob_data();
    void cwKnob();
    void cwWarning_data();
    void cwWarning();
    void cwRecord();
    void ritXit_data();
    void ritXit();
    void nfm_data();
    void nfm();
    void burstPressedTwice();
    void repeater();
    void meters_data();
    void meters();
    void mixerModes_data();
    void mixerModes();
    void notch_data();
    void notch();
    void switches();
    void displaySlots();
    void microphone();
    void changeEvents_data();
    void changeEvents();
    void antennas_data();
    void antennas();
    void txAntennaItems_data();
    void txAntennaItems();
    void voice_data();
    void voice();
    void voicePlayButton_data();
    void voicePlayButton();
    void volumeSettings_data();
    void volumeSettings();
    void volumeFromCat();
    void grab();
    void syncMirrorOut_data();
    void syncMirrorOut();
    void syncReceivedNotSentBack_data();
    void syncReceivedNotSentBack();
};

namespace {

// Transceiver `trx`'s voice message: `samples` samples of the recorder's
// layout, or, for a negative count, a WAVE file of another program.
void placeVoiceMessage(unsigned trx, int samples)
{
    // The path comes from the same VoiceMessage::fileName() that the play button rows use to
    // remove the file, so both work on one file per transceiver.
    const QString name = VoiceMessage::fileName(Common::settingsPath(), trx);
    QVERIFY(QDir().mkpath(QFileInfo(name).absolutePath()));
    // Starts as a whole header of zeros, so a field not written below reads as zero.
    QByteArray bytes(VoiceMessage::headerSize, '\0');
    if (samples < 0) {
        // The length is given because the text holds zero bytes: taken as a plain C string it
        // would end after the first five bytes. The result is 44 bytes long, whatever headerSize
        // is.
        bytes = QByteArray("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0"
                           "data\0\0\0\0", 44);
    } else {
        // The recorder's header puts its fields at fixed offsets. The last one written covers
        // bytes 60 to 63, so headerSize must be at least 64 for these writes to stay inside the
        // array. The numbers go in as little endian whatever machine runs the test.
        std::memcpy(bytes.data(), "RIFF", 4);
        std::memcpy(bytes.data() + 16, "WAVEfmt ", 8);
        qToLittleEndian<quint16>(1, bytes.data() + 32);
        qToLittleEndian<quint64>(VoiceMessage::sampleRate, bytes.data() + 40);
        std::memcpy(bytes.data() + 60, "data", 4);
        // Silence after the header. With samples = 0 nothing is added and the file is a header
        // only, the case the "headerOnly" step needs; with 100 it is a message that may be played.
        bytes += QByteArray(samples * VoiceMessage::sampleBytes, '\0');
    }
    // Truncate matters when a shorter file replaces a longer one: without it a header-only file
    // would still be followed by the old samples.
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write would leave a file of another kind than the row asked for, so the count is
    // checked as well.
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

void tst_receiver_window_tx::initTestCase()
{
    // A refused voice message is told as the program's test seam prints it.
    qputenv("TARVOS2_TEST_PRINT_MESSAGES", "1");
    // Both transceivers begin with a message that may be played, so a playback row is refused only
    // when the row itself removes or replaces the file.
    for (unsigned trx : {0u, 1u})
        placeVoiceMessage(trx, 100);
    // Makes the type known by this name, so that a signal spy can store an argument declared as
    // size_t.
    qRegisterMetaType<size_t>("size_t");
    // Two transceivers here and in the sync client below, the number TxHost gives the state hub.
    // The tests use index 0 for the window's own transceiver and 1 for a foreign one, so both must
    // exist in each place.
    tci().setTrxCount(2);
    SyncControl::instance()->setReceivers(2);
}

// Runs before every row, not just before every test. It returns the shared switches to plain
// receive: general transmit off, both receivers on, MOX and Tune off. Without it a row that ends
// while transmitting would hand its MOX to the next row's new window.
void tst_receiver_window_tx::init()
{
    FreeTx::getInstance()->setTx(false);
    tci().setRxEnable(0, true);
    tci().setRxEnable(1, true);
    tci().setTrx(0, false);
    tci().setTrx(1, false);
    tci().setTune(0, false);
    tci().setTune(1, false);
    // Drops the radio's last on-air report, which is something other than reporting "off". The
    // first row of onAirMarks needs the state in which the radio has said nothing yet.
    tci().forgetOnAir();
}

// What MOX, Tune and the device's MOX report send, mirror and do to the
// panorama's dBm range (set to 10 / 30 dB before the action, so that "kept"
// shows as 10; the band's receive range is 140, the transmit range 80).
void tst_receiver_window_tx::transmit_data()
{
    // A row gives the action, the conditions it meets (band, mode, monitor, general transmit, CAT
    // bus) and what must follow. "main" and "cat" hold only messages whose id is in txIds, in the
    // order they were sent, so a changed order fails as surely as a missing message.
    QTest::addColumn<QString>("action"); // mox, moxRelease, tune, tuneWhileMox, device, deviceOther
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<bool>("genTx");
    QTest::addColumn<bool>("withCat");
    QTest::addColumn<QStringList>("main");
    QTest::addColumn<QStringList>("cat");
    QTest::addColumn<bool>("moxChecked");
    QTest::addColumn<float>("dbmOffset");

    // What a MOX press puts on the main bus. Drive 50 and tone index 1 come from the setup in
    // transmit(). The switch itself, "6 0 0 true", is last: levels and tones are with the device
    // before it is keyed.
    const QStringList moxStart = {"64 0 0",   "176 0 1750 2400", "171 0 false", "70 0 50",
                                  "170 0 1", "172 0 1",         "6 0 0 true"};
    QTest::newRow("MOX pressed on 20 m") << "mox" << int(TxHost::Band20) << int(Mode::USB) << false << false << true
                                         << moxStart << QStringList{"65 0 0", "3 0 true"} << true << 80.0f;
    QTest::newRow("MOX pressed without a CAT bus")
        << "mox" << int(TxHost::Band20) << int(Mode::USB) << false << false << false << moxStart << QStringList{}
        << true << 80.0f;
    // This row and the next differ only in the monitor. In CW the panorama changes to the transmit
    // range (80) only when the monitor is on; with it off the 10 set before the action stays.
    QTest::newRow("MOX in CW with the monitor off keeps the range")
        << "mox" << int(TxHost::Band20) << int(Mode::CW) << false << false << true << moxStart
        << QStringList{"65 0 0", "3 0 true"} << true << 10.0f;
    QTest::newRow("MOX in CW with the monitor on takes the transmit range")
        << "mox" << int(TxHost::Band20) << int(Mode::CW) << true << false << true << moxStart
        << QStringList{"65 0 0", "3 0 true"} << true << 80.0f;
    // The press belongs to the setup and its messages are cleared, so only the release is listed.
    // The range goes to the band's receive value of 140, not back to the 10 that was showing.
    QTest::newRow("MOX released on 20 m takes the band's range")
        << "moxRelease" << int(TxHost::Band20) << int(Mode::USB) << false << false << true
        << QStringList{"6 0 0 false"} << QStringList{"3 0 false"} << false << 140.0f;
    QTest::newRow("MOX released on GEN keeps the range")
        << "moxRelease" << int(TxHost::Gen) << int(Mode::USB) << false << true << true << QStringList{"6 0 0 false"}
        << QStringList{"3 0 false"} << false << 10.0f;
    // Tune has a request of its own, "7 0 0 true", sent after the tone drive (5) and the drive
    // (50). CAT hears the same "3 0 true" as for MOX, though the MOX button stays unchecked.
    QTest::newRow("Tune pressed") << "tune" << int(TxHost::Band20) << int(Mode::USB) << false << false << true
                                  << QStringList{"71 0 5", "70 0 50", "7 0 0 true"} << QStringList{"3 0 true"} << false
                                  << 80.0f;
    // With MOX already on, only the tone drive goes out: neither the drive nor the "7" request is
    // sent a second time. MOX stays checked.
    QTest::newRow("Tune while MOX sends no tune request")
        << "tuneWhileMox" << int(TxHost::Band20) << int(Mode::USB) << false << false << true
        << QStringList{"71 0 5"} << QStringList{"3 0 true"} << true << 80.0f;
    // A report from the device moves the button, the hub and the CAT bus, but no "6" goes back to
    // the device, which would otherwise be told what it has just said.
    QTest::newRow("device MOX on 20 m") << "device" << int(TxHost::Band20) << int(Mode::USB) << false << false << true
                                        << QStringList{"64 0 0"} << QStringList{"3 0 true"} << true << 80.0f;
    // On GEN the device's report counts only with general transmit on. Without it the button, both
    // buses and the dBm range stay as they were; the next row is the same report with general
    // transmit allowed.
    QTest::newRow("device MOX on GEN without general transmit")
        << "device" << int(TxHost::Gen) << int(Mode::USB) << false << false << true << QStringList{} << QStringList{}
        << false << 10.0f;
    QTest::newRow("device MOX on GEN with general transmit")
        << "device" << int(TxHost::Gen) << int(Mode::USB) << false << true << true << QStringList{"64 0 0"}
        << QStringList{"3 0 true"} << true << 80.0f;
    QTest::newRow("device MOX of another transceiver")
        << "deviceOther" << int(TxHost::Band20) << int(Mode::USB) << false << false << true << QStringList{}
        << QStringList{} << false << 10.0f;
}

// Sets up a window under the row's conditions, performs one action and compares everything the
// action reaches: both buses, the buttons, the hub, the TCI state and the panorama.
void tst_receiver_window_tx::transmit()
{
    QFETCH(QString, action);
    QFETCH(int, band);
    QFETCH(int, mode);
    QFETCH(bool, monitor);
    QFETCH(bool, genTx);
    QFETCH(bool, withCat);
    QFETCH(QStringList, main);
    QFETCH(QStringList, cat);
    QFETCH(bool, moxChecked);
    QFETCH(float, dbmOffset);

    TxHost h(0, withCat);
    tarvReceiverWindow& w = h.w();
    DeviceManagerAbstract* hub = h.loader.getManager();
    FreeTx::getInstance()->setTx(genTx);
    hub->setMon(monitor);
    w.bandWidget()->setBand(band);
    w.changedBand(band, false);
    w.modulationWidget()->setModulation(Mode(mode));
    // Known values that come back in the expected messages: 50 in "70 0 50", 5 in "71 0 5" and
    // tone index 1 in "170 0 1" and "172 0 1". Changing one here means changing the rows too.
    h.named<TarvSlider>("SliderDrive")->setValue(50);
    h.named<TarvSlider>("SliderToneDrive")->setValue(5);
    for (QComboBox* tone : h.all<QComboBox>("CTCSS_ToneId"))
        tone->setCurrentIndex(1);
    w.setMoxEnable(0, true);
    auto* mox = h.named<QPushButton>("ButtonMox");
    auto* tune = h.named<QPushButton>("ButtonTone");
    QVERIFY(mox->isEnabled());
    // Set before a MOX press of the setup, so that the panorama's own
    // memory of the receive range holds it too.
    w.panorama()->setDbmRangeNow(10.0f, 30.0f);
    // These two actions start from a MOX that is already on. The press happens here, ahead of
    // clear(), so its messages are not counted.
    if (action == "moxRelease" || action == "tuneWhileMox")
        mox->setChecked(true);
    // Band, mode and slider changes above send messages of their own; from here on only the action
    // is recorded.
    h.clear();

    if (action == "mox" || action == "moxRelease")
        mox->setChecked(action == "mox");
    else if (action == "tune" || action == "tuneWhileMox")
        tune->setChecked(true);
    else if (action == "device")
        w.setMoxChacked(0, true);
    else if (action == "deviceOther")
        w.setMoxChacked(1, true);

    COMPARE_MESSAGES(TxHost::only(h.sent, txIds), main);
    COMPARE_MESSAGES(TxHost::only(h.catSent, txIds), cat);
    QCOMPARE(mox->isChecked(), moxChecked);
    // The value in force and the target are both compared, so the range must have arrived already
    // and not be on its way to another one.
    QCOMPARE(w.panorama()->dbmOffset().value, dbmOffset);
    QCOMPARE(w.panorama()->dbmOffset().target, dbmOffset);
    if (action == "mox" || action == "moxRelease" || action == "device")
        QCOMPARE(hub->mox(0), moxChecked);
    // Only for a device report is the shared TCI state checked as well: the report has to reach it
    // through the window.
    if (action == "device")
        QCOMPARE(tci().trx(0), moxChecked);
    if (action.startsWith("tune"))
        QVERIFY(hub->tone(0));
    QVERIFY(!w.panorama()->waterfallHold());
    // The panorama is in transmit under Tune as well as under MOX, while the MOX button is checked
    // for MOX alone, hence the two conditions.
    QCOMPARE(w.panorama()->txEnabled(), moxChecked || action.startsWith("tune"));
}

// Which of MOX, Tune and BT are enabled after each report, and what is
// announced.
void tst_receiver_window_tx::enabling_data()
{
    // The steps run in order on one window. In every row tciTxEnable equals moxEnabled, and
    // burstEnabled is true when at least one of MOX and Tune is enabled.
    QTest::addColumn<QString>("steps"); // space separated: allow, forbid, lock, unlock, mox, tune, other
    QTest::addColumn<bool>("genTx");
    QTest::addColumn<bool>("moxEnabled");
    QTest::addColumn<bool>("tuneEnabled");
    QTest::addColumn<bool>("burstEnabled");
    QTest::addColumn<bool>("tciTxEnable");

    QTest::newRow("not allowed") << "" << false << false << false << false << false;
    QTest::newRow("general transmit alone") << "" << true << true << true << true << true;
    QTest::newRow("allowed") << "allow" << false << true << true << true << true;
    QTest::newRow("allowed for another transceiver") << "other" << false << false << false << false << false;
    // The first "allow" enables both, "tune" blocks MOX, and the second "allow" must not lift that
    // block: Tune stays enabled so that it can be switched off, while MOX and the TCI permission
    // stay off.
    QTest::newRow("allowed while Tune is on") << "allow tune allow" << false << false << true << true << false;
    QTest::newRow("locked") << "allow lock" << false << false << false << false << false;
    // Read together with the next row: with MOX on, an unlock enables Tune although the "mox" step
    // had blocked it, and another "allow" blocks it again. The two reports do not treat a running
    // MOX alike.
    QTest::newRow("unlocked with MOX on re-enables Tune") << "allow mox unlock" << false << true << true << true
                                                         << true;
    QTest::newRow("then allowed again disables Tune") << "allow mox unlock allow" << false << true << false << true
                                                     << true;
    QTest::newRow("forbidden") << "allow forbid" << false << false << false << false << false;
}

void tst_receiver_window_tx::enabling()
{
    QFETCH(QString, steps);
    QFETCH(bool, genTx);
    QFETCH(bool, moxEnabled);
    QFETCH(bool, tuneEnabled);
    QFETCH(bool, burstEnabled);
    QFETCH(bool, tciTxEnable);

    TxHost h;
    tarvReceiverWindow& w = h.w();
    FreeTx::getInstance()->setTx(genTx);
    w.setTrxLock(0, false);
    w.setMoxEnable(0, false);
    auto* mox = h.named<QPushButton>("ButtonMox");
    auto* tune = h.named<QPushButton>("ButtonTone");
    // The spies start after the window has been brought to "unlocked, not allowed". What they
    // record then comes from the row's steps and not from the setup.
    QSignalSpy moxLock(&w, &tarvReceiverWindow::moxLockChanged);
    QSignalSpy tunLock(&w, &tarvReceiverWindow::tunLockChanged);
    // Skipping empty parts makes an empty text mean no step at all, so those rows check the state
    // the setup leaves.
    for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
        if (step == "allow")
            w.setMoxEnable(0, true);
        else if (step == "forbid")
            w.setMoxEnable(0, false);
        else if (step == "lock")
            w.setTrxLock(0, true);
        else if (step == "unlock")
            w.setTrxLock(0, false);
        else if (step == "other")
            w.setMoxEnable(1, true);
        else if (step == "mox") {
            // The step is more than the press: it also puts the block on the other button in force
            // through setDisableTone(), as "tune" does the other way round with setDisableMox().
            mox->setChecked(true);
            w.setDisableTone(true);
        } else if (step == "tune") {
            tune->setChecked(true);
            w.setDisableMox(true);
        }
    }
    QCOMPARE(mox->isEnabled(), moxEnabled);
    QCOMPARE(tune->isEnabled(), tuneEnabled);
    QCOMPARE(h.named<QPushButton>("ButtonBurstToneEnable")->isEnabled(), burstEnabled);
    QCOMPARE(tci().txEnable(0), tciTxEnable);
    // Without steps, or with a report for transceiver 1 only, the window has nothing to announce.
    // This covers the row with general transmit alone too, whose buttons were enabled before the
    // spies existed.
    if (steps.isEmpty() || steps == "other") {
        QVERIFY(moxLock.isEmpty());
        QVERIFY(tunLock.isEmpty());
    } else {
        QVERIFY(!moxLock.isEmpty());
        QVERIFY(!tunLock.isEmpty());
        // Several announcements may be made on the way. Only the last has to agree with the
        // button, and the state is its second argument.
        QCOMPARE(moxLock.last().at(1).toBool(), moxEnabled);
        QCOMPARE(tunLock.last().at(1).toBool(), tuneEnabled);
    }
}

void tst_receiver_window_tx::onAirMarks_data()
{
    // Steps: "mox1"/"mox0" and "tune1"/"tune0" click the buttons, "air1"/
    // "air0" is the device's word on the radio; "=MT" is whether MOX (M)
    // and Tune (T) are marked as on the air then.
    QTest::addColumn<QString>("steps");
    QTest::newRow("no word of the radio: the buttons") << "mox1 =10 mox0 =00 tune1 =01 tune0 =00";
    // "air0" comes first so that the radio's word is known. From then on the mark follows the
    // radio alone: none after the press, set by "air1", still set after the release and gone with
    // "air0". In the row before, where the radio has said nothing, the mark follows the button at
    // once.
    QTest::newRow("MOX marked once the radio keyed, until it left")
        << "air0 mox1 =00 air1 =10 mox0 =10 air0 =00";
    QTest::newRow("Tune marked once the radio keyed, until it left")
        << "air0 tune1 =00 air1 =01 tune0 =01 air0 =00";
    // The radio has reported receive and never reports transmit, so neither the press nor the
    // release puts up a mark.
    QTest::newRow("a key the radio never took") << "air0 mox1 =00 mox0 =00";
}

// The MOX and Tune buttons show what the radio confirmed beside what they
// switch.
void tst_receiver_window_tx::onAirMarks()
{
    QFETCH(QString, steps);
    TxHost h(0, false);
    tarvReceiverWindow& w = h.w();
    w.bandWidget()->setBand(TxHost::Band20);
    w.changedBand(TxHost::Band20, false);
    w.modulationWidget()->setModulation(Mode::USB);
    w.setMoxEnable(0, true);
    auto* mox = h.named<QPushButton>("ButtonMox");
    auto* tune = h.named<QPushButton>("ButtonTone");
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        // Only the switching steps use this last digit. A check such as "=10" is read by position:
        // the first digit is MOX, the second Tune.
        const bool on = step.endsWith(QLatin1Char('1'));
        if (step.startsWith(QLatin1Char('='))) {
            // The marks are read from the buttons' dynamic property "onAir", separate from their
            // checked state, which only shows what was switched.
            const bool moxMarked = mox->property("onAir").toBool();
            const bool tuneMarked = tune->property("onAir").toBool();
            QVERIFY2(moxMarked == (step.at(1) == QLatin1Char('1')) && tuneMarked == (step.at(2) == QLatin1Char('1')),
                     qPrintable(QStringLiteral("%1: MOX %2, Tune %3").arg(step).arg(moxMarked).arg(tuneMarked)));
        } else if (step.startsWith(QLatin1String("mox"))) {
            QVERIFY(mox->isEnabled());
            mox->setChecked(on);
        } else if (step.startsWith(QLatin1String("tune"))) {
            QVERIFY(tune->isEnabled());
            tune->setChecked(on);
        } else {
            // The remaining steps, "air1" and "air0", go straight into the shared TCI state, from
            // which the window has to pick them up.
            tci().setOnAir(0, on);
        }
        // Lets queued updates run, so that the next check sees the marks as they are after this
        // step.
        QCoreApplication::processEvents();
    }
    QCOMPARE(mox->isChecked(), false);
    QCOMPARE(tune->isChecked(), false);
}

void tst_receiver_window_tx::lockInTx()
{
    TxHost h;
    tarvReceiverWindow& w = h.w();
    // A sample of what is disabled while transmitting: the VFO scale and widgets, the band and
    // mode tools, LOCK, the number pad, and tools such as noise reduction and the receive
    // equaliser.
    const QStringList locked = {"ScaleVFOA",  "WidgetVfoATx",   "WidgetVfoBTx",  "WidgetBandModeTools",
                                "ButtonLockAll", "ButtonNumPad", "LeftWidget",   "ButtonDspNr",
                                "ButtonRxEqEnable"};
    w.lockGuiInTX(true);
    // Names are looked up in the window's tree. The null test comes first, so a renamed widget
    // shows up as a failure with its name and not as a crash.
    for (const QString& name : locked) {
        QWidget* x = w.findChild<QWidget*>(name);
        QVERIFY2(x && !x->isEnabled(), qPrintable(name));
    }
    // There may be more than one transmit antenna box under this name, so all those found must be
    // disabled.
    for (QComboBox* box : w.findChildren<QComboBox*>(QStringLiteral("CbTxAntWindow")))
        QVERIFY(!box->isEnabled());
    QVERIFY(w.panorama()->lockDds());
    QVERIFY(w.panorama()->lockFilter());
    // Back in receive, the panorama follows LOCK.
    h.named<QPushButton>("ButtonLockAll")->setChecked(true);
    // The widgets become usable again although LOCK is on, since LOCK has to remain reachable to
    // be released. The panorama's tuning stays locked until LOCK is off and the window returns to
    // receive once more, as the calls below do.
    w.lockGuiInTX(false);
    for (const QString& name : locked)
        QVERIFY2(w.findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
    QVERIFY(w.panorama()->lockDds());
    h.named<QPushButton>("ButtonLockAll")->setChecked(false);
    w.lockGuiInTX(false);
    QVERIFY(!w.panorama()->lockDds());
    QVERIFY(!w.panorama()->lockFilter());

    // A remote device keeps its secondary tools.
    h.device.remote = true;
    // Both buttons were disabled by the same call before. With a remote device ButtonDspNr stays
    // enabled and ButtonNumPad does not, so the exception covers a part of the list only.
    w.lockGuiInTX(true);
    QVERIFY(w.findChild<QWidget*>("ButtonDspNr")->isEnabled());
    QVERIFY(!w.findChild<QWidget*>("ButtonNumPad")->isEnabled());

    w.onLockControlsInTx(true);
    // The selectors take the lock (they refuse a user's choice then).
    w.onLockControlsInTx(false);
}

void tst_receiver_window_tx::txInfoAndSpectrum()
{
    TxHost h;
    tarvReceiverWindow& w = h.w();
    // The spies sit on the shared TCI state, so they show what a TCI client would be told and not
    // what the window draws.
    QSignalSpy power(&tci(), &Kestrova::TciTrxState::txPower);
    QSignalSpy swr(&tci(), &Kestrova::TciTrxState::txSwr);
    // In receive a transmit report is passed on as nothing at all. Tune alone, without MOX, is
    // enough for the same call to publish power and SWR once each.
    w.onTxInfo();
    QCOMPARE(power.count(), 0);
    QCOMPARE(swr.count(), 0);
    w.setMoxEnable(0, true);
    h.named<QPushButton>("ButtonTone")->setChecked(true);
    w.onTxInfo();
    QCOMPARE(power.count(), 1);
    QCOMPARE(swr.count(), 1);

    // Transmit spectra: dropped in receive, without their second array with
    // "Stop in TX mode".
    auto* stop = h.options.findChild<QCheckBox*>(QStringLiteral("chbStopInTxMode"));
    QVERIFY(stop);
    h.named<QPushButton>("ButtonTone")->setChecked(false);
    std::vector<float> a(300, -60.0f), b(300, -60.0f);
    // The panorama is switched to transmit directly while the window is still in receive. If the
    // spectrum then leaves no trace, it was the window that dropped it and not the panorama.
    w.panorama()->setTxEnable(true);
    const int before = w.panorama()->lineLength();
    // The test tells a taken spectrum by a changed line length. That works only if the length does
    // not happen to be 300, the size of the arrays, beforehand.
    QVERIFY(before != 300);
    w.setTxSpectrum({a.data(), b.data(), a.size()});
    QCOMPARE(w.panorama()->lineLength(), before);
    h.named<QPushButton>("ButtonTone")->setChecked(true);
    // With this option on, the spectrum is still drawn from its first array. The checks ask only
    // for a new line length above zero, not for a particular one.
    stop->setChecked(true);
    w.setTxSpectrum({a.data(), b.data(), a.size()});
    QVERIFY(w.panorama()->lineLength() != before);
    QVERIFY(w.panorama()->lineLength() > 0);
    stop->setChecked(false);
}

void tst_receiver_window_tx::cwKnob_data()
{
    // The result is held within 1 to 60: 1 - 2 would be -1 and gives 1, 59 + 5 would be 64 and
    // gives 60, and 30 + 3 = 33 passes unchanged. In the second window the speed stays at 30
    // because that window ignores the knob.
    QTest::addColumn<unsigned>("trx");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");
    QTest::newRow("1 - 2 gives 1") << 0u << 1 << -2 << 1;
    QTest::newRow("59 + 5 gives 60") << 0u << 59 << 5 << 60;
    QTest::newRow("30 + 3") << 0u << 30 << 3 << 33;
    QTest::newRow("the second window does nothing") << 1u << 30 << 3 << 30;
}

void tst_receiver_window_tx::cwKnob()
{
    QFETCH(unsigned, trx);
    QFETCH(int, speed);
    QFETCH(int, steps);
    QFETCH(int, expected);
    TxHost h(trx);
    // The starting speed is written to the shared CW store and not to the window. The check after
    // it makes sure the window has followed before the knob is turned.
    SDR::CwParam p = CwSync::instance()->cwParam();
    p.speed = quint16(speed);
    CwSync::instance()->setCwParam(p);
    QCOMPARE(h.w().cwParam().speed, quint16(speed));
    h.w().setStepsCwChanged(steps);
    // The new speed must be the same in three places: the shared store, the window's own record
    // and the slider. For the second window all three keep the old value.
    QCOMPARE(int(CwSync::instance()->cwParam().speed), expected);
    QCOMPARE(int(h.w().cwParam().speed), expected);
    QCOMPARE(h.named<TarvSlider>("SliderCwSpeed")->value(), expected);
}

void tst_receiver_window_tx::cwWarning_data()
{
    // CW warns by itself. Break-in adds the warning in LSB and USB, but not in DIGU, where the row
    // expects none even with break-in on.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("breakIn");
    QTest::addColumn<bool>("warning");
    QTest::newRow("CW") << int(Mode::CW) << false << true;
    QTest::newRow("LSB with break-in") << int(Mode::LSB) << true << true;
    QTest::newRow("USB with break-in") << int(Mode::USB) << true << true;
    QTest::newRow("USB") << int(Mode::USB) << false << false;
    QTest::newRow("DIGU with break-in") << int(Mode::DIGU) << true << false;
}

void tst_receiver_window_tx::cwWarning()
{
    QFETCH(int, mode);
    QFETCH(bool, breakIn);
    QFETCH(bool, warning);
    TxHost h;
    h.w().modulationWidget()->setModulation(Mode(mode));
    h.named<QPushButton>("ButtonBreakInEnable")->setChecked(breakIn);
    QCOMPARE(h.w().isCwWarning(), warning);
}

// Follows one CW record through the window: taken from the store, offered a second time, edited in
// a box and rewritten. Each stage counts the change signals, since an extra one would send the
// record back to where it came from.
void tst_receiver_window_tx::cwRecord()
{
    TxHost h;
    tarvReceiverWindow& w = h.w();
    QSignalSpy changed(&w, &tarvReceiverWindow::cwParamChanged);

    // A record from the store: shown, reported once, told to CAT. A dot
    // weight above the box's range stays in the record (no echo).
    SDR::CwParam p = w.cwParam();
    // The values are chosen to be recognised later: 22 and 250 in the CAT messages, 600 to find
    // the pitch box, and a dot of 180 that its box cannot show.
    p.speed = 22;
    p.breakInDelay = 250;
    p.dot = 180;
    p.pitch = 600;
    h.clear();
    w.setCwParam(p);
    QVERIFY(w.cwParam() == p);
    // The box limits what it is given, and its limited value must not flow back into the record:
    // 180 has to survive being displayed.
    QCOMPARE(w.cwParam().dot, quint16(180));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(h.named<TarvSlider>("SliderCwSpeed")->value(), 22);
    // The speed slider's own handler tells CAT the speed as the record is
    // written into it; then the record's speed and break-in delay follow.
    QCOMPARE(h.catSent, (QStringList{"82 22", "82 22", "84 250"}));

    // The same record again (the keyer switch may differ): nothing.
    SDR::CwParam same = p;
    // A record that differs only in the keyer switch counts as the same one, so it must cause
    // neither a signal nor a CAT message.
    same.keyerEnable = 9;
    changed.clear();
    h.clear();
    w.setCwParam(same);
    QCOMPARE(changed.count(), 0);
    QVERIFY(h.catSent.isEmpty());

    // The same value entered again emits nothing; a pitch below 200 is kept
    // as 200.
    QSpinBox* pitch = nullptr;
    // The pitch box has no name to look for, so it is recognised by its suffix, its maximum and
    // the 600 written above. It has to be found before the value is changed.
    for (QSpinBox* box : w.findChildren<QSpinBox*>())
        if (box->suffix() == QLatin1String(" Hz") && box->maximum() == 1500 && box->value() == 600)
            pitch = box;
    QVERIFY(pitch);
    changed.clear();
    // Entering 0 must end as 200 in the record and still be reported as a change, since the pitch
    // was 600 before.
    pitch->setValue(0);
    QCOMPARE(w.cwParam().pitch, quint16(200));
    QVERIFY(!changed.isEmpty());

    // After a rewrite the handlers are there again, once each.
    w.onCwParam(w.cwParam());
    changed.clear();
    h.named<TarvSlider>("SliderCwSpeed")->setValue(40);
    QCOMPARE(w.cwParam().speed, quint16(40));
    // Exactly one signal for one move of the slider. A handler connected twice during the rewrite
    // would give two, a handler left disconnected none.
    QCOMPARE(changed.count(), 1);

    w.onVisibleCwControls(false);
    QVERIFY(h.named<QPushButton>("ButtonSpeed")->isHidden());
    QVERIFY(h.named<TarvSlider>("SliderCwSpeed")->isHidden());
}

// RIT and XIT: the device, the CAT bus, the state hub, the sync client and
// the panorama for each input.
void tst_receiver_window_tx::ritXit_data()
{
    // Steps are names with an optional value after a colon. In these rows the main bus gets an
    // offset only when RIT or XIT is switched; later changes of the offset go to the CAT bus.
    // Offsets in the columns are in Hz.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("main"); // ids 54, 57
    QTest::addColumn<QStringList>("cat");  // ids 54, 56, 57, 59
    QTest::addColumn<int>("ritBox");
    QTest::addColumn<int>("xitBox");
    QTest::addColumn<double>("hubRit");
    QTest::addColumn<double>("hubXit");
    QTest::addColumn<int>("syncRit");
    QTest::addColumn<int>("panoramaRit"); // Hz; -1: beyond the panorama's own limit

    // The state hub also takes every typed offset from the box itself, so it
    // holds the box's value while the CAT bus gets 0 with RIT off.
    QTest::newRow("RIT off, offset typed") << "ritBox:300" << QStringList{} << QStringList{"54 0 0 0"} << 300 << 0
                                           << 300.0 << 0.0 << 300 << 300;
    // Typing 500 with RIT off tells CAT an offset of 0, since none is in force yet. Switching RIT
    // on then sends the 500 to the device and the switch itself to CAT, without naming the offset
    // to CAT again.
    QTest::newRow("RIT on sends the box's offset") << "ritBox:500 ritOn"
                                                   << QStringList{"54 0 0 500"}
                                                   << QStringList{"54 0 0 0", "56 0 0 true"} << 500 << 0 << 500.0 << 0.0
                                                   << 500 << 500;
    QTest::newRow("RIT off again sends 0") << "ritBox:500 ritOn ritOff"
                                           << QStringList{"54 0 0 500", "54 0 0 0"}
                                           << QStringList{"54 0 0 0", "56 0 0 true", "56 0 0 false"} << 500 << 0
                                           << 500.0 << 0.0 << 500 << 500;
    // The panorama's signal is emitted by hand, so its own marker does not move. The last column
    // stays 0 while the box, the hub and the sync client take -700: the window does not write the
    // value back into its sender.
    QTest::newRow("RIT on, panorama drag") << "ritOn pan:-700" << QStringList{"54 0 0 0"}
                                           << QStringList{"56 0 0 true", "54 0 0 -700"} << -700 << 0 << -700.0 << 0.0
                                           << -700 << 0;
    QTest::newRow("CAT RIT enable while RIT is disabled") << "ritDisabled catRitOn" << QStringList{} << QStringList{}
                                                          << 0 << 0 << 0.0 << 0.0 << 0 << 0;
    // The counterpart of the row above with the opposite result. A disabled RIT button refuses the
    // CAT switch, while a disabled XIT button still takes it, sending its offset of 0 to the
    // device and the new state to CAT.
    QTest::newRow("CAT XIT enable while XIT is disabled")
        << "xitDisabled catXitOn" << QStringList{"57 0 0 0"} << QStringList{"59 0 0 true"} << 0 << 0 << 0.0 << 0.0
        << 0 << 0;
    // The limit of 50000 holds for the box, the hub, the sync client and the CAT reply alike: none
    // of them sees the 60000 asked for. The panorama is not compared here.
    QTest::newRow("CAT RIT offset 60000 ends as 50000") << "ritOn catRit:60000" << QStringList{"54 0 0 0"}
                                                       << QStringList{"56 0 0 true", "54 0 0 50000"} << 50000 << 0
                                                       << 50000.0 << 0.0 << 50000 << -1;
    QTest::newRow("CAT RIT offset for another transceiver") << "otherCatRit:900" << QStringList{} << QStringList{}
                                                           << 0 << 0 << 0.0 << 0.0 << 0 << 0;
    // The first "54 0 0 0" comes from typing 400 with RIT off, the second from the reset. RIT is
    // off throughout, so nothing goes out on the main bus.
    QTest::newRow("RIT reset tells the sync client") << "ritBox:400 ritReset" << QStringList{}
                                                     << QStringList{"54 0 0 0", "54 0 0 0"} << 0 << 0 << 0.0 << 0.0
                                                     << 0 << 0;
    QTest::newRow("XIT on with an offset") << "xitBox:250 xitOn" << QStringList{"57 0 0 250"}
                                           << QStringList{"57 0 0 0", "59 0 0 true"} << 0 << 250 << 0.0 << 250.0 << 0
                                           << 0;
    // The RIT offset of 111 is there to show that an XIT reset leaves RIT and the sync client's
    // record alone. The main bus carries only the 0 sent when XIT was switched on, before 250 was
    // typed.
    QTest::newRow("XIT reset leaves the sync client") << "ritBox:111 xitOn xitBox:250 xitReset"
                                                      << QStringList{"57 0 0 0"}
                                                      << QStringList{"54 0 0 0", "59 0 0 true", "57 0 0 250",
                                                                     "57 0 0 0"}
                                                      << 111 << 0 << 111.0 << 0.0 << 111 << 111;
}

void tst_receiver_window_tx::ritXit()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, main);
    QFETCH(QStringList, cat);
    QFETCH(int, ritBox);
    QFETCH(int, xitBox);
    QFETCH(double, hubRit);
    QFETCH(double, hubXit);
    QFETCH(int, syncRit);
    QFETCH(int, panoramaRit);

    TxHost h;
    tarvReceiverWindow& w = h.w();
    DeviceManagerAbstract* hub = h.loader.getManager();
    // The sync client outlives the window, so the offset a previous row left in it is cleared
    // before the row starts.
    SyncControl::instance()->setRitOffset(0, 0);
    auto* rit = h.named<QPushButton>("ButtonRit");
    auto* xit = h.named<QPushButton>("ButtonXit");
    auto* ritBoxW = h.named<QSpinBox>("SpinBoxRitOffset");
    auto* xitBoxW = h.named<QSpinBox>("SpinBoxXitOffset");
    QVERIFY(rit && xit && ritBoxW && xitBoxW);
    h.clear();
    for (const QString& step : steps.split(' ')) {
        const QString name = step.section(':', 0, 0);
        // A step without a colon gives an empty text and thus 0, which the steps without a value
        // do not use.
        const int value = step.section(':', 1, 1).toInt();
        if (name == "ritBox")
            ritBoxW->setValue(value);
        else if (name == "xitBox")
            xitBoxW->setValue(value);
        else if (name == "ritOn" || name == "ritOff")
            rit->setChecked(name == "ritOn");
        else if (name == "xitOn")
            xit->setChecked(true);
        else if (name == "pan")
            emit w.panorama()->changedRitValue(value);
        else if (name == "ritDisabled")
            rit->setEnabled(false);
        else if (name == "xitDisabled")
            xit->setEnabled(false);
        else if (name == "catRitOn")
            w.setCatRitEnable(0, 0, true);
        else if (name == "catXitOn")
            w.setCatXitEnable(0, 0, true);
        else if (name == "catRit")
            w.setCatRitOffset(0, 0, value);
        else if (name == "otherCatRit")
            w.setCatRitOffset(1, 0, value);
        else if (name == "ritReset")
            h.named<QPushButton>("ButtonRitReset")->click();
        else if (name == "xitReset")
            h.named<QPushButton>("ButtonXitReset")->click();
    }
    COMPARE_MESSAGES(TxHost::only(h.sent, {54, 57}), main);
    COMPARE_MESSAGES(TxHost::only(h.catSent, {54, 56, 57, 59}), cat);
    QCOMPARE(ritBoxW->value(), ritBox);
    QCOMPARE(xitBoxW->value(), xitBox);
    QCOMPARE(hub->ritOffset(0), hubRit);
    QCOMPARE(hub->xitOffset(0), hubXit);
    QCOMPARE(SyncControl::instance()->ritOffset(0), syncRit);
    // The panorama keeps the offset in tenths of a hertz: 300 Hz must be stored as 3000. The row
    // marked -1 skips the comparison.
    if (panoramaRit >= 0)
        QCOMPARE(w.panorama()->filterA().rit.value, panoramaRit * 10);
    // Whatever the steps did, refused switches included, the hub's RIT state must agree with the
    // button.
    QCOMPARE(hub->rit(0), rit->isChecked());
}

// CTCSS and burst tone: what reaches the device and the NFM store.
void tst_receiver_window_tx::nfm_data()
{
    // Ids 169 and 171 switch the receive and the transmit tone, 170 and 172 carry the tone's
    // index, 175 and 176 belong to the burst, and 6 is MOX. Both tones start at index 1, so an
    // unchanged row ends with 1 and 1.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("main"); // ids 6, 169 .. 176
    QTest::addColumn<int>("rxTone");
    QTest::addColumn<int>("txTone");
    QTest::addColumn<bool>("moxChecked");

    // Index 41 is the last one accepted, shown as "254.1" in the box. The next row asks for 42,
    // which must be refused as a whole: no message, and both boxes stay at 1.
    QTest::newRow("CAT tone 41 sets both directions") << "catTone:41" << QStringList{"170 0 41", "172 0 41"} << 41
                                                      << 41 << false;
    QTest::newRow("CAT tone 42 changes nothing") << "catTone:42" << QStringList{} << 1 << 1 << false;
    QTest::newRow("CAT tone of another transceiver") << "otherCatTone:5" << QStringList{} << 1 << 1 << false;
    // Switching the tones on sends "true" for both directions more than once. What counts for the
    // device is the last word on each id: 171 stays true and 169 ends false. The RX Only row ends
    // the other way round.
    QTest::newRow("TX Only stops the receive tone") << "ctcssOn mode:2"
                                                   << QStringList{"169 0 true", "171 0 true", "171 0 true",
                                                                  "169 0 true", "171 0 true", "169 0 false"}
                                                   << 1 << 1 << false;
    QTest::newRow("RX Only stops the transmit tone") << "ctcssOn mode:1"
                                                    << QStringList{"169 0 true", "171 0 true", "171 0 true",
                                                                   "169 0 true", "171 0 false", "169 0 true"}
                                                    << 1 << 1 << false;
    // Without permission to transmit the burst is still handed to the device, but no "6" follows
    // and MOX stays off.
    QTest::newRow("burst with transmit not allowed") << "forbid burst" << QStringList{"176 0 1750 2400", "175 0 true"} << 1
                                                     << 1 << false;
    QTest::newRow("burst with transmit allowed starts MOX")
        << "allow burst" << QStringList{"176 0 1750 2400", "175 0 true", "176 0 1750 2400", "171 0 false", "170 0 1", "172 0 1",
                       "6 0 0 true"}
        << 1 << 1
        << true;
    // When the time is up the burst is switched off first (175, sent twice) and MOX after it, so
    // the carrier does not end while the device still has the tone on. With "Remain in TX", the
    // next row, the final "6 0 0 false" is missing and MOX stays checked.
    QTest::newRow("burst timeout ends MOX") << "allow burst timeout"
                                            << QStringList{"176 0 1750 2400", "175 0 true", "176 0 1750 2400",
                                                           "171 0 false", "170 0 1", "172 0 1", "6 0 0 true",
                                                           "175 0 false", "175 0 false", "6 0 0 false"}
                                            << 1 << 1 << false;
    QTest::newRow("burst timeout with Remain in TX keeps MOX")
        << "allow remain burst timeout"
        << QStringList{"176 0 1750 2400", "175 0 true", "176 0 1750 2400", "171 0 false", "170 0 1", "172 0 1",
                       "6 0 0 true", "175 0 false", "175 0 false"}
        << 1 << 1 << true;
}

void tst_receiver_window_tx::nfm()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, main);
    QFETCH(int, rxTone);
    QFETCH(int, txTone);
    QFETCH(bool, moxChecked);

    TxHost h;
    tarvReceiverWindow& w = h.w();
    auto tones = h.all<QComboBox>("CTCSS_ToneId");
    // Two boxes share the name, the first for the receive tone and the second for the transmit
    // tone. The checks on tones[0] and tones[1] below rest on that order of creation.
    QCOMPARE(tones.size(), 2);
    tones[0]->setCurrentIndex(1);
    tones[1]->setCurrentIndex(1);
    auto* burst = h.named<QPushButton>("ButtonBurstToneEnable");
    auto* mox = h.named<QPushButton>("ButtonMox");
    // The group is recognised by the text of its button with id 2. The "mode" steps then use the
    // same ids: 2 for TX Only, 1 for RX Only.
    QButtonGroup* modeGroup = nullptr;
    for (QButtonGroup* g : w.findChildren<QButtonGroup*>())
        if (g->button(2) && g->button(2)->text() == QLatin1String("TX Only"))
            modeGroup = g;
    QVERIFY(modeGroup);
    h.clear();
    for (const QString& step : steps.split(' ')) {
        const QString name = step.section(':', 0, 0);
        const int value = step.section(':', 1, 1).toInt();
        if (name == "catTone")
            w.setToneCTCSS(0u, value);
        else if (name == "otherCatTone")
            w.setToneCTCSS(1u, value);
        else if (name == "ctcssOn")
            h.named<QPushButton>("ButtonCTCSSEnable")->setChecked(true);
        else if (name == "mode")
            modeGroup->button(value)->click();
        else if (name == "allow")
            w.setMoxEnable(0, true);
        else if (name == "forbid")
            w.setMoxEnable(0, false);
        else if (name == "remain")
            h.besideLabel<QCheckBox>(QStringLiteral("Remain in TX:"))->setChecked(true);
        else if (name == "burst")
            burst->setChecked(true);
        else if (name == "timeout")
            w.timeoutBurstTone();
    }
    COMPARE_MESSAGES(TxHost::only(h.sent, {6, 169, 170, 171, 172, 175, 176}), main);
    QCOMPARE(tones[0]->currentIndex(), rxTone);
    QCOMPARE(tones[1]->currentIndex(), txTone);
    if (rxTone == 41)
        QCOMPARE(tones[0]->currentText(), QStringLiteral("254.1"));
    QCOMPARE(mox->isChecked(), moxChecked);
    // The "timeout" step calls the timer's slot directly, so the row does not wait for the burst
    // to run. The button has to be released by that slot itself.
    if (steps.contains("timeout"))
        QVERIFY(!burst->isChecked());

    // The store drives the window of its transceiver only.
    w.onCtcssLevelChanged(0, 37);
    QCOMPARE(h.named<QSpinBox>("SpinBoxCTCSS_Level")->value(), 37);
    w.onCtcssLevelChanged(1, 55);
    // The 55 was meant for transceiver 1, so this window's box still shows the 37 it was given for
    // transceiver 0.
    QCOMPARE(h.named<QSpinBox>("SpinBoxCTCSS_Level")->value(), 37);
}

// One timer per window: a burst started again after an earlier one was
// stopped runs its whole timeout from the second press.
void tst_receiver_window_tx::burstPressedTwice()
{
    TxHost h;
    tarvReceiverWindow& w = h.w();
    w.setMoxEnable(0, true);
    auto* burst = h.named<QPushButton>("ButtonBurstToneEnable");
    auto* mox = h.named<QPushButton>("ButtonMox");
    // The window's own timer is read, not a copy of its time, so that the test can see both
    // whether it runs and how much is left.
    QTimer* timer = w.burstToneTimer();

    burst->setChecked(true);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 800);
    // Let the first press's time run down well past half.
    QTRY_VERIFY_WITH_TIMEOUT(timer->remainingTime() < 300, 10000);
    // Releasing the button by hand must stop the timer with less than 300 ms to go. If it ran on,
    // it would cut the second burst short.
    burst->setChecked(false);
    QVERIFY(!timer->isActive());
    // MOX is released separately, so that the second press has to key the transmitter again; that
    // is checked after the press.
    mox->setChecked(false);

    QElapsedTimer clock;
    burst->setChecked(true);
    clock.start();
    QVERIFY(timer->isActive());
    // Restarted: the burst ends 800 ms after this press, within 20 ms.
    const int remaining = timer->remainingTime();
    // A timer that had kept the first press's time would show less than 300 here. 780 allows 20 ms
    // for the time spent between the press and this reading.
    QVERIFY2(remaining >= 780 && remaining <= 800, qPrintable(QString::number(remaining)));
    QVERIFY(mox->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!burst->isChecked(), 20000);
    // Never before its own timeout (the earlier press would have ended it
    // after about 300 ms).
    QVERIFY2(clock.elapsed() >= 780, qPrintable(QString::number(clock.elapsed())));
    // The timeout took MOX down along with the burst, this time through the real timer and not by
    // a direct call of its slot.
    QVERIFY(!mox->isChecked());
    QVERIFY(!timer->isActive());
}

// The repeater mode borrows VFO B, the sub receiver and the choice of the transmitting VFO. The
// test checks that their former state is put into a memory on entry, kept there while active and
// given back on leaving.
void tst_receiver_window_tx::repeater()
{
    TxHost h;
    tarvReceiverWindow& w = h.w();
    auto* rptr = h.named<QPushButton>("ButtonRPTREnable");
    auto* rx2 = h.named<QPushButton>("ButtonRx2");
    auto* scaleB = w.findChild<Scale*>(QStringLiteral("ScaleVFOB"));
    auto* group = w.findChild<QButtonGroup*>(QStringLiteral("GroupVfoTx"));
    QVERIFY(rptr && rx2 && scaleB && group);
    QSignalSpy stored(NfmSync::instance(), &NfmSync::rptrChanged);

    // A pop without a push changes nothing.
    group->button(0)->setChecked(true);
    // The sub receiver is on before the stray pop. If the pop restored an empty memory it would be
    // switched off, and that would show.
    rx2->setChecked(true);
    w.rptrPop();
    QVERIFY(rx2->isChecked());
    QVERIFY(!w.repeaterMemory().active);

    scaleB->setFreq(7123000.0);
    // Read back from the scale, so that the comparison uses the frequency it really holds,
    // whatever it made of the value set.
    const double userVfoB = scaleB->getFreq();
    rptr->setChecked(true);
    QVERIFY(w.repeaterMemory().active);
    QCOMPARE(w.repeaterMemory().vfoB, userVfoB);
    QVERIFY(w.repeaterMemory().subRx);
    QVERIFY(w.repeaterMemory().txOnVfoA);
    // While the repeater mode is on, the sub receiver is off, VFO B transmits (button 1), and
    // neither the B scale nor the copy from A to B can be used, so that nothing disturbs the
    // transmit frequency.
    QVERIFY(!rx2->isChecked());
    QVERIFY(group->button(1)->isChecked());
    QVERIFY(!scaleB->isEnabled());
    QVERIFY(!h.named<QPushButton>("ButtonVfoAToVfoB")->isEnabled());
    QVERIFY(w.panorama()->lockTrxFilter());

    QVERIFY(!stored.isEmpty());
    // The first argument is the transceiver and the second the switch, which the store has to
    // receive for transceiver 0.
    QCOMPARE(stored.last().at(0).toInt(), 0);
    QVERIFY(stored.last().at(1).toBool());

    // Started again while active (a mode change in NFM): the first memory
    // stays.
    w.setRPTR(true);
    // By now the sub receiver is off and VFO B transmits. A second save would have stored those
    // states as false, so the two still being true proves that the first memory was kept.
    QVERIFY(w.repeaterMemory().subRx);
    QVERIFY(w.repeaterMemory().txOnVfoA);
    QCOMPARE(w.repeaterMemory().vfoB, userVfoB);

    rptr->setChecked(false);
    QVERIFY(!w.repeaterMemory().active);
    QVERIFY(rx2->isChecked());
    QVERIFY(group->button(0)->isChecked());
    QVERIFY(scaleB->isEnabled());
    QVERIFY(!w.panorama()->lockTrxFilter());

    // The store's switch reaches the button.
    w.onRptrChanged(1, true);
    // A switch stored for transceiver 1 must not move this window's button; the next call, for
    // transceiver 0, must.
    QVERIFY(!rptr->isChecked());
    w.onRptrChanged(0, true);
    QVERIFY(rptr->isChecked());
    w.onRptrChanged(0, false);
    QVERIFY(!rptr->isChecked());
}

// Meter readings: who accepts which transceiver and channel.
void tst_receiver_window_tx::meters_data()
{
    // "meterMoves" tells whether the needle of window 0 reacts. CAT gets every dBm reading,
    // foreign transceivers and channel B included, while the needle takes only channel 0 of its
    // own transceiver. SWR and microphone readings move it whichever transceiver they name.
    QTest::addColumn<QString>("call");
    QTest::addColumn<unsigned>("trx");
    QTest::addColumn<unsigned>("channel");
    QTest::addColumn<bool>("meterMoves");
    QTest::addColumn<QStringList>("cat");

    QTest::newRow("dBm of this transceiver") << "dbm" << 0u << 0u << true << QStringList{"99 0 0 -73.5"};
    QTest::newRow("dBm of channel B") << "dbm" << 0u << 1u << false << QStringList{"99 0 1 -73.5"};
    QTest::newRow("dBm of another transceiver") << "dbm" << 1u << 0u << false << QStringList{"99 1 0 -73.5"};
    QTest::newRow("sensor dBm") << "rxDbm" << 0u << 0u << true << QStringList{"99 0 0 -73.5"};
    QTest::newRow("ADC channel 0") << "adc" << 0u << 0u << true << QStringList{};
    QTest::newRow("ADC channel 1") << "adc" << 0u << 1u << false << QStringList{};
    QTest::newRow("ADC of another transceiver") << "adc" << 1u << 0u << false << QStringList{};
    QTest::newRow("SWR of another transceiver") << "swr" << 1u << 0u << true << QStringList{};
    QTest::newRow("microphone of another transceiver") << "mic" << 1u << 0u << true << QStringList{};
}

void tst_receiver_window_tx::meters()
{
    QFETCH(QString, call);
    QFETCH(unsigned, trx);
    QFETCH(unsigned, channel);
    QFETCH(bool, meterMoves);
    QFETCH(QStringList, cat);

    TxHost h;
    tarvReceiverWindow& w = h.w();
    DeviceManagerAbstract* hub = h.loader.getManager();
    SMeter* meter = w.smeter();
    // The readings before the call. A row that expects no reaction compares with these, as the
    // meter's starting values are not known here.
    const float dbm0 = meter->dbmReading();
    const float adc0 = meter->adcLReading();
    const float swr0 = meter->swrReading();
    const float mic0 = meter->micReading();
    h.clear();
    if (call == "dbm")
        w.setDbmMeter(trx, channel, -73.5);
    else if (call == "rxDbm")
        w.setRxDbm(trx, channel, -73.5f);
    else if (call == "adc")
        w.setAdcMeter(trx, channel, -40.0, -41.0);
    else if (call == "swr")
        w.setSwrMeter(trx, channel, 2.5);
    else if (call == "mic")
        w.setMicMeter(trx, channel, -12.0);
    COMPARE_MESSAGES(TxHost::only(h.catSent, {99}), cat);
    // The ending covers both "dbm" and "rxDbm": the two slots must have the same effect on hub,
    // needle, panorama and CAT.
    if (call.endsWith("bm")) {
        // The hub keeps the reading under the transceiver and channel given, even where this
        // window's needle ignores it. -73.5 has an exact binary form, so the comparison holds
        // across float and double.
        QCOMPARE(hub->sensorSMeter(trx, channel), -73.5);
        QCOMPARE(meter->dbmReading() != dbm0, meterMoves);
        // The panorama is less strict than the needle: it takes channel 1 too, as long as the
        // transceiver is its own.
        QCOMPARE(w.panorama()->smeterLevel(int(channel)) == -73.5, trx == 0);
    } else if (call == "adc") {
        QCOMPARE(meter->adcLReading() == -40.0f, meterMoves);
        QVERIFY(meter->adcLReading() == -40.0f || meter->adcLReading() == adc0);
    } else if (call == "swr") {
        QCOMPARE(meter->swrReading() != swr0, meterMoves);
    } else if (call == "mic") {
        QCOMPARE(meter->micReading() != mic0, meterMoves);
    }
}

void tst_receiver_window_tx::mixerModes_data()
{
    QTest::addColumn<QString>("call"); // vfo: setMixerVfoMode; trx: onMixerMode
    QTest::addColumn<unsigned>("trx");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("values"); // volume A, volume B, balance A, balance B

    // In the VFO rows mode 1 turns B down to -60, mode 2 does so with A, modes 3 and 4 set the two
    // balances 40 apart from the centre in opposite directions, and mode 0 returns everything to
    // 0.
    QTest::newRow("VFO mode 1") << "vfo" << 0u << 1 << QList<int>{0, -60, 0, 0};
    QTest::newRow("VFO mode 2") << "vfo" << 0u << 2 << QList<int>{-60, 0, 0, 0};
    QTest::newRow("VFO mode 3") << "vfo" << 0u << 3 << QList<int>{0, 0, 40, -40};
    QTest::newRow("VFO mode 4") << "vfo" << 0u << 4 << QList<int>{0, 0, -40, 40};
    QTest::newRow("VFO mode 0") << "vfo" << 0u << 0 << QList<int>{0, 0, 0, 0};
    // In the "trx" rows the modes act between transceivers, so A and B of one window get the same
    // values. Mode 1 turns transceiver 1 down and mode 2 leaves it at full level; modes 3 and 4
    // give transceivers 0 and 1 opposite balances.
    QTest::newRow("mode 1 for transceiver 1") << "trx" << 1u << 1 << QList<int>{-60, -60, 0, 0};
    QTest::newRow("mode 2 for transceiver 1") << "trx" << 1u << 2 << QList<int>{0, 0, 0, 0};
    QTest::newRow("mode 3 for transceiver 0") << "trx" << 0u << 3 << QList<int>{0, 0, 40, 40};
    QTest::newRow("mode 3 for transceiver 1") << "trx" << 1u << 3 << QList<int>{0, 0, -40, -40};
    QTest::newRow("mode 4 for transceiver 0") << "trx" << 0u << 4 << QList<int>{0, 0, -40, -40};
    QTest::newRow("mode 4 for transceiver 1") << "trx" << 1u << 4 << QList<int>{0, 0, 40, 40};
}

void tst_receiver_window_tx::mixerModes()
{
    QFETCH(QString, call);
    QFETCH(unsigned, trx);
    QFETCH(int, mode);
    QFETCH(QList<int>, values);
    TxHost h(trx);
    tarvVolumeControl* v = h.w().volumeControl();
    // Volume -7 and balance 7 appear in no expected row, so a value the mode failed to write is
    // told from one it set to 0.
    v->setVolume(0, -7);
    v->setVolume(1, -7);
    v->setBalance(0, 7);
    v->setBalance(1, 7);
    if (call == "vfo") {
        // trx + 1 is another transceiver than the window's, so the call must be ignored. The
        // volume of -7 shows that it was.
        h.w().setMixerVfoMode(trx + 1, mode); // another transceiver: nothing
        QCOMPARE(v->volume(0), -7);
        h.w().setMixerVfoMode(trx, mode);
    } else {
        h.w().onMixerMode(MixerControl::MixerMode(mode));
    }
    QCOMPARE((QList<int>{v->volume(0), v->volume(1), v->balance(0), v->balance(1)}), values);
}

void tst_receiver_window_tx::notch_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("enabledBefore");
    QTest::addColumn<double>("frequency"); // 0: nothing placed

    // The new notch lands in the middle of the filter: 14200000 + (200 + 2900) / 2 = 14201550. The
    // filters of the CW and AM rows are symmetric, so their middle would be the carrier itself;
    // there the notch goes 500 Hz and 2000 Hz above it.
    QTest::newRow("USB 200..2900 at 14.200 MHz") << int(Mode::USB) << 200.0 << 2900.0 << 0 << 14201550.0;
    QTest::newRow("CW") << int(Mode::CW) << -250.0 << 250.0 << 1 << 14200500.0;
    QTest::newRow("AM") << int(Mode::AM) << -4000.0 << 4000.0 << 2 << 14202000.0;
    // -1 stands for all slots, however many the widget has. With none free nothing may be moved,
    // which the frequency of 0 tells the test to check.
    QTest::newRow("every slot in use") << int(Mode::USB) << 200.0 << 2900.0 << -1 << 0.0;
}

void tst_receiver_window_tx::notch()
{
    QFETCH(int, mode);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, enabledBefore);
    QFETCH(double, frequency);
    TxHost h;
    tarvReceiverWindow& w = h.w();
    RadioNotchFilterWidget* notch = w.notchWidget();
    const int band = TxHost::Band20;
    w.changedBand(band, false);
    // Fourteen bands, the thirteen of TxDevice and GEN, so that the band index used here is valid
    // in the notch store.
    RadioNotchFilterControl::instance()->setBands(14);
    notch->setBand(size_t(band));
    // The window hands out its profile as const. The test writes the band's mode and the filter
    // edges into it directly, so that the expected frequency depends on the row's numbers and not
    // on the filter a mode change would choose.
    auto& profile = const_cast<tarvReceiverWindow::BandProfile&>(w.profile());
    profile.bandMode[band] = unsigned(mode);
    profile.bandModeFilterBand[band][mode] = {low, high};
    w.findChild<Scale*>(QStringLiteral("ScaleVFOA"))->setFreq(14200000.0);
    const size_t filters = notch->filters();
    QVERIFY(filters > 0);
    const size_t used = enabledBefore < 0 ? filters : size_t(enabledBefore);
    // All slots are first switched off, then the first "used" ones on, so the first free slot is
    // exactly number "used". Their frequencies near 1 MHz are far from the expected results.
    for (size_t i = 0; i < filters; ++i)
        notch->setParam(size_t(band), i, false, 1000000.0 + double(i), 100.0);
    for (size_t i = 0; i < used; ++i)
        notch->setParam(size_t(band), i, true, 1000000.0 + double(i), 100.0);
    // The spies are created after the slots are filled, so they hold only what adding the notch
    // causes.
    QSignalSpy freq(notch, &RadioNotchFilterWidget::frequencyChanged);
    QSignalSpy width(notch, &RadioNotchFilterWidget::widthChanged);
    w.onNotchFilterAdd();
    if (frequency == 0.0) {
        QCOMPARE(freq.count(), 0);
        return;
    }
    // The first free slot was taken, with the computed frequency and a width of 200 Hz.
    QVERIFY(notch->isEnable(used));
    QVERIFY(!freq.isEmpty());
    QCOMPARE(freq.last().last().toDouble(), frequency);
    QVERIFY(!width.isEmpty());
    QCOMPARE(width.last().last().toDouble(), 200.0);
}

// Squelch, mute and VAC switches.
void tst_receiver_window_tx::switches()
{
    TxHost h;
    tarvReceiverWindow& w = h.w();
    DeviceManagerAbstract* hub = h.loader.getManager();
    auto* sql = h.named<QPushButton>("ButtonSql");
    w.modulationWidget()->setModulation(Mode::NFM);
    // The fraction matters: the device gets "51 0 0 -73", so -73.6 is cut to whole dB and not
    // rounded to -74. The hub keeps the fraction, the TCI state does not.
    w.smeter()->setSqlValue(-73.6);
    h.clear();
    // From elsewhere than the button: the button follows without a second run.
    w.changedSql(true);
    QVERIFY(sql->isChecked());
    COMPARE_MESSAGES(TxHost::only(h.sent, {50, 51}), (QStringList{"50 0 0 true", "51 0 0 -73"}));
    QVERIFY(hub->sql(0));
    // The level as the meter holds it; the TCI mirror keeps whole dB and
    // its echo leaves the marker where it was put.
    QCOMPARE(hub->sqlLevel(0), w.smeter()->getSqlValue());
    // Compared with a small tolerance because -73.6 has no exact binary form. A marker pulled to
    // the TCI state's -73 would be off by 0.6 and fail.
    QVERIFY(qAbs(w.smeter()->getSqlValue() + 73.6) < 1e-4);
    QCOMPARE(tci().sqlLevel(0), -73);
    // Squelch is remembered by mode: switching it on in NFM must leave the entry for USB off.
    QVERIFY(w.profile().modeSql.at(int(Mode::NFM)));
    QVERIFY(!w.profile().modeSql.at(int(Mode::USB)));
    QVERIFY(w.squelch()->isSmSql());

    h.clear();
    h.named<QPushButton>("ButtonMuteRx")->setChecked(true);
    // One button mutes both receive channels, 0 and 1, so two messages are due.
    COMPARE_MESSAGES(TxHost::only(h.sent, {24}), (QStringList{"24 0 0 true", "24 0 1 true"}));
    QVERIFY(hub->mute(0));

    h.clear();
    w.setVacEnable(true);
    COMPARE_MESSAGES(TxHost::only(h.sent, {98}), QStringList{"98 0 true"});
    auto* vac = h.named<QPushButton>("ButtonVac");
    // With a transceiver number in front the call is a report: it moves the button of the window
    // it names. The one-argument form above is the request that sends message 98. The u suffix
    // keeps the first argument an unsigned transceiver number.
    w.setVacEnable(1u, true);
    QVERIFY(!vac->isChecked());
    w.onVacEnable(0u, true);
    QVERIFY(vac->isChecked());
    w.setVacEnable(0u, false);
    QVERIFY(!vac->isChecked());
}

void tst_receiver_window_tx::displaySlots()
{
    TxHost h;
    tarvReceiverWindow& w = h.w();
    Panorama* pan = w.panorama();

    // The argument is not used: the device's current rates are.
    pan->setSampleRate(48000.0);
    // 12345 must not show up anywhere. The panorama goes from the 48000 set above to the 384000
    // that TxDevice reports, and its transmit span to 96000 Hz, held in tenths as 960000.
    w.setSampleRate(12345.0);
    QCOMPARE(pan->sampleRate(), 384000.0);
    QCOMPARE(pan->spanTx(), std::int64_t(960000));

    w.setDigOffset(-1500, 1200);
    // The digital offsets are kept in tenths of a hertz as well, sign included: -1500 Hz becomes
    // -15000.
    QCOMPARE(pan->filterA().diglShift, -15000);
    QCOMPARE(pan->filterA().diguShift, 12000);
    QVERIFY(pan->isDirty());

    w.setWfmStereo(1, true);
    QVERIFY(!pan->wfmStereo());
    w.onWfmStereo(0u, true);
    QVERIFY(pan->wfmStereo());

    // Skimmer clicks only while receiving, and only for this transceiver.
    QSignalSpy skimmer(&w, &tarvReceiverWindow::changedSkimmerFreq);
    w.setSkimmerFreq(1, 7010000.0);
    QCOMPARE(skimmer.count(), 0);
    w.setSkimmerFreq(0, 7010000.0);
    QCOMPARE(skimmer.count(), 1);
    w.setMoxEnable(0, true);
    // MOX goes on to show that a skimmer click for the window's own transceiver is dropped while
    // transmitting: the count stays at 1 although the frequency is a new one.
    h.named<QPushButton>("ButtonMox")->setChecked(true);
    w.setSkimmerFreq(0, 7011000.0);
    QCOMPARE(skimmer.count(), 1);
    h.named<QPushButton>("ButtonMox")->setChecked(false);

    QSignalSpy memory(&w, &tarvReceiverWindow::addToMem);
    w.saveToMem(1u);
    QCOMPARE(memory.count(), 0);
    w.saveToMem(0u);
    h.named<QPushButton>("ButtonAddToMem")->click();
    // One signal from the slot called for transceiver 0 and one from the button. The call for
    // transceiver 1 added nothing.
    QCOMPARE(memory.count(), 2);
    QCOMPARE(w.getVolumeMenu(), w.volumeControl()->getMenu());

    // The external meter's dock follows the receiver only while the meter is
    // set to appear as a window of its own.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The dock may not carry this object name, so the search falls back to the start of its title.
    auto* dock = w.findChild<TarvDockWidget*>(QStringLiteral("DockSmeter"));
    if (!dock)
        for (TarvDockWidget* d : w.findChildren<TarvDockWidget*>())
            if (d->windowTitle().startsWith(QLatin1String("S-Meter RX")))
                dock = d;
    QVERIFY(dock);
    w.smeter()->setVisibleExtMeter(false);
    dock->hide();
    w.setRxEnable(0, true);
    QVERIFY(dock->isHidden());
    w.smeter()->setVisibleExtMeter(true);
    // The external meter is now wanted, but the receiver is off, so the dock stays hidden.
    // Switching transceiver 1 on does not change that; only this window's own receiver brings the
    // dock up.
    w.setRxEnable(0, false);
    QVERIFY(dock->isHidden());
    w.setRxEnable(1, true);
    QVERIFY(dock->isHidden());
    w.setRxEnable(0, true);
    QVERIFY(!dock->isHidden());

    w.onRemoteDspControlsVisible(true);
    QVERIFY(h.named<QPushButton>("ButtonRxEqEnable")->isHidden());
    QVERIFY(h.named<QPushButton>("ButtonDspNb2")->isHidden());
    w.onRemoteDspControlsVisible(false);
    QVERIFY(!h.named<QPushButton>("ButtonDspNb2")->isHidden());
}

void tst_receiver_window_tx::microphone()
{
    TxHost h;
    tarvReceiverWindow& w = h.w();
    const QList<TarvSlider*>& sliders = w.micSliders();
    QVERIFY(sliders.size() >= 2);
    // The current microphone is kept in a shared store and decides which slider's change goes to
    // the device, so it is set and not assumed.
    MicSync::instance()->setCurrent(0);
    h.clear();
    // A gain for a microphone that is not current: only its slider.
    w.changedMicGain(1, 12);
    QCOMPARE(sliders.at(1)->value(), 12);
    // The slider of microphone 1 has moved, but a gain on the bus would have changed the level of
    // the microphone in use, which is number 0.
    QVERIFY(TxHost::only(h.sent, {65}).isEmpty());
    w.changedMicGain(0, 20);
    QCOMPARE(sliders.at(0)->value(), 20);
    QVERIFY(TxHost::only(h.sent, {65}).contains("65 0 20"));
    QVERIFY(TxHost::only(h.catSent, {65}).contains("65 0 20"));
    QCOMPARE(h.loader.getManager()->micGain(0), 20.0);
    // Beyond the sliders: nothing.
    h.clear();
    // The first index past the last slider. It has to be refused before the list is read, and
    // without any message.
    w.changedMicGain(uint(sliders.size()), 5);
    QVERIFY(h.sent.isEmpty());

    // The knob moves the selected microphone's slider, clamped.
    w.setStepsMicChanged(3);
    // 20 from the call above plus 3 steps.
    QCOMPARE(sliders.at(0)->value(), 23);
    w.setStepsMicChanged(1000);
    QCOMPARE(sliders.at(0)->value(), sliders.at(0)->maximum());

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.onMicVisible(true);
    QVERIFY(!sliders.at(0)->isHidden());
    // Showing the microphone controls shows the slider of the current microphone only, so the
    // slider of number 1 stays hidden.
    QVERIFY(sliders.at(1)->isHidden());
    w.onMicVisible(false);
    QVERIFY(sliders.at(0)->isHidden());
    QVERIFY(h.named<QPushButton>("ButtonMic")->isHidden());
}

// Every window's change events reach the base handler: a style change of the
// first window invalidates its layout as well.
void tst_receiver_window_tx::changeEvents_data()
{
    QTest::addColumn<unsigned>("trx");
    QTest::newRow("window 0") << 0u;
    QTest::newRow("window 1") << 1u;
}

void tst_receiver_window_tx::changeEvents()
{
    QFETCH(unsigned, trx);
    TxHost h(trx);
    tarvReceiverWindow& w = h.w();
    QVERIFY(w.layout());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window system may still be sizing the window. Its first layout has to be done, and the
    // requests left over from it delivered, before counting starts.
    QTRY_VERIFY(!w.layout()->geometry().isEmpty());
    QCoreApplication::sendPostedEvents();
    LayoutRequests requests;
    w.installEventFilter(&requests);
    QEvent style(QEvent::StyleChange);
    QApplication::sendEvent(&w, &style);
    // sendEvent() runs the handler at once, but an invalidated layout only posts its request.
    // Delivering that type here lets the filter count it.
    QCoreApplication::sendPostedEvents(&w, QEvent::LayoutRequest);
    QVERIFY(requests.count > 0);
    // The filter object lives on this function's stack, so it is taken off the window as soon as
    // it has done its work.
    w.removeEventFilter(&requests);

    // An activated window other than the first becomes the shortcuts'
    // target.
    // Another window first, so that activating this one is a change.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(other.isActiveWindow());
    // Cleared after the other window is active, so that whatever is found afterwards was set by
    // activating the window under test. For window 0 it has to be null still.
    KeySequence::instance()->setMainWindow(nullptr);
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.isActiveWindow());
    QCOMPARE(KeySequence::instance()->mainWindow(), trx == 0 ? nullptr : static_cast<QWidget*>(&w));

    QSignalSpy closed(&w, &tarvReceiverWindow::sClose);
    w.close();
    QCOMPARE(closed.count(), 1);
}

// Antenna choices and what the per-band memory keeps of them.
void tst_receiver_window_tx::antennas_data()
{
    // "storedBand" is the band whose entry must exist afterwards, or -1 if the call may add none.
    // It can differ from the window's band, because for transmit the frequency of the transmitting
    // VFO counts.
    QTest::addColumn<QString>("call"); // hfRx, vhfRx, hfTx, vhfTx
    QTest::addColumn<bool>("perBand");
    QTest::addColumn<int>("band");     // the window's band
    QTest::addColumn<bool>("txOnB");
    QTest::addColumn<int>("storedBand"); // -1: nothing stored
    QTest::addColumn<QString>("stored"); // rx or tx

    // The HF receive choice is kept even with "per band" off, unlike the VHF receive and HF
    // transmit choices in the rows that have it off.
    QTest::newRow("HF receive, per band off: stored") << "hfRx" << false << 1 << false << 1 << "rx";
    QTest::newRow("VHF receive, per band off: not stored") << "vhfRx" << false << 2 << false << -1 << "rx";
    QTest::newRow("VHF receive, per band on: stored") << "vhfRx" << true << 3 << false << 3 << "rx";
    QTest::newRow("HF transmit on VFO B at 144 MHz: not stored") << "hfTx" << true << 4 << true << -1 << "tx";
    // The window is on band 6, but VFO B transmits at 145 MHz, which lies in the 2 m band. The
    // entry goes to that band's index, 12. The row before it shows that an HF antenna chosen in
    // the same situation is not stored.
    QTest::newRow("VHF transmit on VFO B at 144 MHz: band of 144 MHz")
        << "vhfTx" << true << 6 << true << int(TxHost::Band2) << "tx";
    QTest::newRow("HF transmit on VFO A at 14 MHz") << "hfTx" << true << 7 << false << 7 << "tx";
    QTest::newRow("HF transmit, per band off: not stored") << "hfTx" << false << 8 << false << -1 << "tx";
}

void tst_receiver_window_tx::antennas()
{
    QFETCH(QString, call);
    QFETCH(bool, perBand);
    QFETCH(int, band);
    QFETCH(bool, txOnB);
    QFETCH(int, storedBand);
    QFETCH(QString, stored);

    // The memory lasts for the whole run, so entries of earlier rows are still in it. Each row
    // uses a window band of its own and compares with a snapshot taken before the call.
    AntSaver* saver = AntSaver::instance();
    saver->setBandCount(14);
    AntSwitcher::instance()->savePerBandBox()->setChecked(perBand);
    QCOMPARE(AntSwitcher::instance()->savePerBand(), perBand);
    TxHost h;
    tarvReceiverWindow& w = h.w();
    w.changedBand(band, false);
    // Puts VFO A's side at 14.1 MHz and VFO B at 145 MHz, one in the HF and one in the VHF range,
    // so that the choice of the transmitting VFO below decides which antennas apply.
    w.panorama()->setCenterFreq(14100000.0, true);
    w.findChild<Scale*>(QStringLiteral("ScaleVFOB"))->setFreq(145000000.0);
    w.findChild<QButtonGroup*>(QStringLiteral("GroupVfoTx"))->button(txOnB ? 1 : 0)->setChecked(true);
    const bool rx = stored == "rx";
    QList<bool> before;
    for (int b = 0; b < 14; ++b)
        before << (rx ? saver->hasRxEntry(uint(b)) : saver->hasTxEntry(uint(b)));
    if (call == "hfRx")
        w.onAntHfRx(1);
    else if (call == "vhfRx")
        w.onAntVhfRx(1);
    else if (call == "hfTx")
        w.onAntHfTx(1);
    else if (call == "vhfTx")
        w.onAntVhfTx(1);
    // Looks at every band and not just the expected one, so an entry written under a wrong index
    // is caught too.
    for (int b = 0; b < 14; ++b) {
        const bool now = rx ? saver->hasRxEntry(uint(b)) : saver->hasTxEntry(uint(b));
        if (b == storedBand)
            QVERIFY2(now, qPrintable(QString::number(b)));
        else
            QVERIFY2(now == before.at(b), qPrintable(QString::number(b)));
    }

    // The switcher's restore leaves a window whose receiver is off alone.
    TxHost second(1);
    // Three receive antennas, so that index 2 exists in the box; otherwise the restore could not
    // select it and the first check would prove nothing.
    second.loader.getManager()->setRxAntCount(3);
    QComboBox* hfRx = antennaBox(second, "CbRxAntWindow", "A2");
    QVERIFY(hfRx);
    hfRx->setCurrentIndex(0);
    tci().setRxEnable(1, false);
    second.w().onRestoreHfAnt(2);
    QCOMPARE(hfRx->currentIndex(), 0);
    tci().setRxEnable(1, true);
    // With the receiver on the same call does move the box, and the hub follows. This is checked
    // only with "per band" off.
    if (!perBand) {
        second.w().onRestoreHfAnt(2);
        QCOMPARE(hfRx->currentIndex(), 2);
        QCOMPARE(second.loader.getManager()->rxAntSw(), 2u);
    }
}

void tst_receiver_window_tx::txAntennaItems_data()
{
    // An index of -1 means all items; one beyond the list must change nothing. In "flags", -1
    // marks an item whose stored flags must not have been written.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<int>>("flags"); // per item, -1: untouched
    QTest::newRow("all greyed out") << -1 << false << QList<int>{0, 0, 0};
    QTest::newRow("one enabled") << 1 << true << QList<int>{-1, 33, -1};
    QTest::newRow("beyond the list") << 5 << true << QList<int>{-1, -1, -1};
}

void tst_receiver_window_tx::txAntennaItems()
{
    QFETCH(int, index);
    QFETCH(bool, enabled);
    QFETCH(QList<int>, flags);
    TxHost h;
    QComboBox* hfTx = antennaBox(h, "CbTxAntWindow", "A2");
    QVERIFY(hfTx);
    QCOMPARE(hfTx->count(), flags.size());
    h.w().onTxHfEnable(index, enabled);
    for (int i = 0; i < hfTx->count(); ++i) {
        // The role just below UserRole is where Qt's standard item keeps its flags. An item never
        // written there returns an invalid value and keeps its defaults, which is how an untouched
        // item is told.
        const QVariant f = hfTx->itemData(i, Qt::UserRole - 1);
        if (flags.at(i) < 0) {
            QVERIFY(!f.isValid());
            continue;
        }
        QCOMPARE(f.toInt(), flags.at(i));
        const QColor colour = hfTx->itemData(i, Qt::ForegroundRole).value<QBrush>().color();
        QCOMPARE(colour, enabled ? QColor(236, 42, 42) : QColor(Qt::gray));
    }
}

void tst_receiver_window_tx::voice_data()
{
    // "byVoice" marks the running MOX as started by the voice playback. Only then does the end of
    // the playback release it, which is the whole difference between the first two rows.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("moxChecked");
    QTest::addColumn<bool>("playEnabled");
    QTest::addColumn<bool>("recEnabled");
    QTest::addColumn<QStringList>("main"); // ids 6, 162, 164

    QTest::newRow("on-air playback ends") << "mox byVoice play:1 play:0" << false << true << true
                                          << QStringList{"6 0 0 true", "6 0 0 false"};
    QTest::newRow("local playback ends") << "mox play:1 play:0" << true << true << true
                                         << QStringList{"6 0 0 true"};
    // Playing and recording exclude each other: while one runs, the other's button is disabled and
    // its own stays enabled so that it can be stopped.
    QTest::newRow("while playing") << "play:1" << false << true << false << QStringList{};
    QTest::newRow("playback of another transceiver") << "otherPlay" << false << true << true << QStringList{};
    QTest::newRow("recording") << "rec" << false << false << true << QStringList{"164 0 true"};
    // The buttons end up as in the row above, but nothing is sent, since the recording was
    // reported by the device and needs no request. The two IQ rows differ in the same way.
    QTest::newRow("recording reported by the device") << "deviceRec:1" << false << false << true << QStringList{};
    QTest::newRow("IQ recording from the button") << "iq" << false << true << true << QStringList{"162 true 0"};
    QTest::newRow("IQ recording started elsewhere") << "deviceIq" << false << true << true << QStringList{};
}

void tst_receiver_window_tx::voice()
{
    QFETCH(QString, steps);
    QFETCH(bool, moxChecked);
    QFETCH(bool, playEnabled);
    QFETCH(bool, recEnabled);
    QFETCH(QStringList, main);
    TxHost h;
    tarvReceiverWindow& w = h.w();
    DeviceManagerAbstract* hub = h.loader.getManager();
    w.setMoxEnable(0, true);
    auto* play = h.named<QRightClickButton>("ButtonVoicePlay");
    auto* rec = h.named<QPushButton>("ButtonVoiceRec");
    auto* iq = h.named<QPushButton>("ButtonIQ");
    auto* mox = h.named<QPushButton>("ButtonMox");
    QVERIFY(play && rec && iq);
    QSignalSpy hubPlay(hub, &DeviceManagerAbstract::voicePlay);
    QSignalSpy hubRec(hub, &DeviceManagerAbstract::voiceRec);
    QSignalSpy hubIq(hub, &DeviceManagerAbstract::recIQ);
    h.clear();
    for (const QString& step : steps.split(' ')) {
        const QString name = step.section(':', 0, 0);
        const bool on = step.section(':', 1, 1) == "1";
        if (name == "mox")
            mox->setChecked(true);
        else if (name == "byVoice")
            w.setMoxByVoice(true);
        else if (name == "play")
            w.setVoicePlay(0, on);
        else if (name == "otherPlay")
            w.setVoicePlay(1, true);
        else if (name == "rec")
            rec->setChecked(true);
        else if (name == "deviceRec")
            w.setVoiceRec(0, on);
        else if (name == "iq")
            iq->setChecked(true);
        else if (name == "deviceIq")
            w.setIQWrite(true, 0);
    }
    QCOMPARE(mox->isChecked(), moxChecked);
    // The mark may not outlast the playback. If it did, the end of a later local playback would
    // drop a MOX the user had pressed.
    QVERIFY(!w.moxByVoice());
    QCOMPARE(play->isEnabled(), playEnabled);
    QCOMPARE(rec->isEnabled(), recEnabled);
    COMPARE_MESSAGES(TxHost::only(h.sent, {6, 162, 164}), main);
    // The space and the small p keep "otherPlay" out, for which the hub must hear nothing. Even a
    // single "play:1" has to reach the hub at least twice.
    if (steps.startsWith("play") || steps.contains(" play"))
        QVERIFY(hubPlay.count() >= 2);
    if (steps == "otherPlay")
        QCOMPARE(hubPlay.count(), 0);
    if (steps == "play:1")
        QVERIFY(play->isChecked());
    // The capital R catches "deviceRec"; a recording started by the button is compared separately.
    // Either way the hub is told once and the button shows it.
    if (steps.contains("Rec") || steps == "rec") {
        QCOMPARE(hubRec.count(), 1);
        QVERIFY(rec->isChecked());
    }
    if (steps.contains("iq") || steps.contains("Iq")) {
        QCOMPARE(hubIq.count(), 1);
        QVERIFY(iq->isChecked());
    }
}

// The volume control's stored values.
void tst_receiver_window_tx::volumeSettings_data()
{
    // The sliders alternate between volume and balance, so an odd number is a balance. That is
    // what the slider % 2 in the test goes by.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("slider"); // 0 volume A, 1 balance A, 2 volume B, 3 balance B
    QTest::addColumn<int>("expected");
    // A balance beyond the slider's end is brought to that end, 40. A volume out of range is
    // treated differently: the -70 below reads as 0 and not as the lowest volume. Text that is no
    // number gives 0 for both.
    QTest::newRow("balance A 55 reads 40") << "BalanceA" << QVariant(55) << 1 << 40;
    QTest::newRow("balance B -12") << "BalanceB" << QVariant(-12) << 3 << -12;
    QTest::newRow("volume B abc reads 0") << "VolumeB" << QVariant("abc") << 2 << 0;
    QTest::newRow("volume A -70 reads 0") << "VolumeA" << QVariant(-70) << 0 << 0;
    QTest::newRow("volume A -33") << "VolumeA" << QVariant(-33) << 0 << -33;
    QTest::newRow("balance A abc reads the centre") << "BalanceA" << QVariant("abc") << 1 << 0;
}

void tst_receiver_window_tx::volumeSettings()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, slider);
    QFETCH(int, expected);
    // Declared ahead of the settings objects and so destroyed after them: they can still write
    // their files into the folder before it is removed. The user's own settings are not touched.
    QTemporaryDir dir;
    QSettings settings(dir.filePath("v.ini"), QSettings::IniFormat);
    settings.setValue("VolumeControl/" + key, stored);
    TxHost h;
    tarvVolumeControl* v = h.w().volumeControl();
    // A starting value that no row expects, so that reading the setting has to move the slider.
    v->slider(slider)->setValue(slider % 2 ? 7 : -7);

    // Settings: read without a bus message.
    h.clear();
    v->readSettings(&settings);
    QCOMPARE(v->slider(slider)->value(), expected);
    // Settings are read silently: the slider moves without a volume (22) or balance (23) message.
    // Reading the same file as a profile further down does send one.
    QVERIFY(TxHost::only(h.sent, {22, 23}).isEmpty());

    // A profile: the handlers run, the state hub follows.
    v->slider(slider)->setValue(slider % 2 ? 7 : -7);
    h.clear();
    v->readProfile(&settings);
    QCOMPARE(v->slider(slider)->value(), expected);
    if (expected != (slider % 2 ? 7 : -7))
        QCOMPARE(TxHost::only(h.sent, {22, 23}).size(), 1);

    // Written back under the same keys.
    QSettings out(dir.filePath("w.ini"), QSettings::IniFormat);
    v->writeSettings(&out);
    // What is written is the value in use. A stored 55 that was read as 40 goes out as 40.
    QCOMPARE(out.value("VolumeControl/" + key).toInt(), expected);
    // A profile without the key keeps the current value.
    QSettings empty(dir.filePath("e.ini"), QSettings::IniFormat);
    v->slider(slider)->setValue(slider % 2 ? -3 : -3);
    v->readProfile(&empty);
    QCOMPARE(v->slider(slider)->value(), -3);
}

void tst_receiver_window_tx::volumeFromCat()
{
    TxHost h;
    tarvVolumeControl* v = h.w().volumeControl();
    h.clear();
    // The command as a CAT client would give it: id, transceiver, channel, value. It moves the
    // slider, goes on to the device and is confirmed on the CAT bus. The same command for
    // transceiver 1 leaves this window at -20.
    h.cat.setCommand(QVariant(QVariantList{22, 0u, 1, -20}));
    QCOMPARE(v->volume(1), -20);
    QVERIFY(h.sent.contains("22 0 1 -20"));
    QVERIFY(h.catSent.contains("22 0 1 -20"));
    h.cat.setCommand(QVariant(QVariantList{22, 1u, 1, -30}));
    QCOMPARE(v->volume(1), -20);
    QCOMPARE(v->caption(3)->text().isEmpty(), false);
    // Set to 0 first, so that the 5 is a change and the caption is written anew. The caption names
    // one side and gives the value as an attenuation: 5 reads "Right: -5dB", and the centre drops
    // the side.
    v->slider(1)->setValue(0);
    v->slider(1)->setValue(5);
    QCOMPARE(v->caption(1)->text(), QStringLiteral("Right: -5dB"));
    v->slider(1)->setValue(0);
    QCOMPARE(v->caption(1)->text(), QStringLiteral("0 dB:"));

    // A right click puts a balance back in the centre, and sends it.
    v->slider(3)->setValue(-15);
    h.clear();
    // Slider 3 is the balance of channel 1, as in the message "23 0 1 0". The result is waited
    // for, as it need not be there when the click returns.
    QTest::mouseClick(v->slider(3), Qt::RightButton);
    QTRY_COMPARE(v->balance(1), 0);
    QVERIFY(h.sent.contains("23 0 1 0"));
}

// Pictures of the mixer and the transmit antennas. TARVOS_SHOTS names the
// folder.
void tst_receiver_window_tx::grab()
{
    const QString folder = qEnvironmentVariable("TARVOS_SHOTS");
    // Without a folder there is nowhere to save, so the test counts as skipped and not as passed.
    if (folder.isEmpty())
        QSKIP("TARVOS_SHOTS is not set");
    TxHost h;
    tarvVolumeControl* v = h.w().volumeControl();
    QWidget* panel = v->getWidget();
    h.w().resize(1400, 800);
    h.w().show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.w()));
    h.named<QPushButton>("ButtonMixer")->setChecked(true);
    QTRY_VERIFY(panel->isVisible());
    v->slider(0)->setValue(-12);
    v->slider(1)->setValue(5);
    v->slider(3)->setValue(-10);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(panel->grab().save(folder + "/s6-trxtx-mixer.png"));

    // Greys out all items, then enables the second, so that one picture shows both looks.
    h.w().onTxHfEnable(-1, false);
    h.w().onTxHfEnable(1, true);
    QComboBox* hfTx = antennaBox(h, "CbTxAntWindow", "A2");
    QVERIFY(hfTx);
    hfTx->showPopup();
    QTest::qWait(300);
    // The open list is a window of its own and does not appear in a picture of the main window, so
    // it is grabbed separately.
    QWidget* popup = hfTx->view()->window();
    QVERIFY(popup->grab().save(folder + "/s6-trxtx-tx-antennas.png"));
    hfTx->hidePopup();
    QVERIFY(h.w().grab().save(folder + "/s6-trxtx-window.png"));
}

// The synchronisation client's record of transceiver 0 once nothing of it
// waits for a send pass (the passes drop the flags while no link exists)
// and no received state holds local changes back.
static eSyncDatagram settledSyncRecord()
{
    SyncControl* sync = SyncControl::instance();
    // Both transceivers' markers must be 0 at the same moment, with up to 10 seconds for the send
    // passes to get there. The wait runs the event loop, which those passes need.
    const bool settled =
        QTest::qWaitFor([sync] { return sync->record(0).marker == 0 && sync->record(1).marker == 0; }, 10000);
    Q_UNUSED(settled) // the callers check the flag
    return sync->record(0);
}

void tst_receiver_window_tx::syncMirrorOut_data()
{
    using Act = std::function<void(tarvReceiverWindow&)>;
    // "flagged" tells whether the record is marked for sending after the action, "filterSent"
    // whether the filter edges went into it. The filter rows differ in "Sync filter": with it off
    // a dragged filter neither marks nor changes the record.
    QTest::addColumn<Act>("act");
    QTest::addColumn<bool>("syncFilter");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<bool>("filterSent");

    QTest::newRow("VFO A") << Act([](tarvReceiverWindow& w) { w.changedVfoA(14074000.0); }) << false << true << false;
    QTest::newRow("VFO B") << Act([](tarvReceiverWindow& w) { w.changedVfoB(14080000.0); }) << false << true << false;
    QTest::newRow("mode") << Act([](tarvReceiverWindow& w) { w.changedMode(int(Mode::CW)); }) << false << true << false;
    QTest::newRow("filter dragged, not synchronised")
        << Act([](tarvReceiverWindow& w) { w.changedBandFilter(200.0, 2600.0); }) << false << false << false;
    QTest::newRow("filter dragged, synchronised")
        << Act([](tarvReceiverWindow& w) { w.changedBandFilter(200.0, 2600.0); }) << true << true << true;
    QTest::newRow("filter chosen, synchronised")
        << Act([](tarvReceiverWindow& w) { w.changedFilter2(1, false); }) << true << true << true;
}

// What the window changes goes into its transceiver's record as the window
// shows it: both VFOs, the mode's code and, with "Sync filter" on, the
// panorama's filter A edges (always kept by the client).
void tst_receiver_window_tx::syncMirrorOut()
{
    using Act = std::function<void(tarvReceiverWindow&)>;
    QFETCH(Act, act);
    QFETCH(bool, syncFilter);
    QFETCH(bool, flagged);
    QFETCH(bool, filterSent);

    TxHost h;
    tarvReceiverWindow& w = h.w();
    // A fixed start in USB with a filter of 100 to 2900 Hz, so that the mode and filter actions of
    // the rows are real changes.
    w.changedMode(int(Mode::USB));
    w.changedBandFilter(100.0, 2900.0);
    SyncControl* sync = SyncControl::instance();
    sync->setSyncFilter(syncFilter);
    const eSyncDatagram before = settledSyncRecord();
    // A marker still set here would make the action look as if it had been recorded, so the row
    // stops if the wait ran out.
    QCOMPARE(int(before.marker), 0);

    act(w);
    // Read straight after the action, without returning to the event loop, so no send pass can
    // have cleared the marker yet.
    const eSyncDatagram r = sync->record(0);
    QCOMPARE(r.marker != 0, flagged);
    const double a = r.vfoA, b = r.vfoB;
    QCOMPARE(a, w.findChild<Scale*>(QStringLiteral("ScaleVFOA"))->getFreq());
    QCOMPARE(b, w.findChild<Scale*>(QStringLiteral("ScaleVFOB"))->getFreq());
    QCOMPARE(int(r.modulation), SyncControl::modulationFrom(int(w.profile().bandMode.value(w.bandWidget()->band()))));
    double low = 0.0, high = 0.0;
    w.panorama()->FilterAFreq(low, high);
    // The client keeps the panorama's edges in whole Hz in every row. This is separate from the
    // record, whose filter fields are compared below and change only when the filter is
    // synchronised.
    QCOMPARE(sync->filterLow(0), int(low));
    QCOMPARE(sync->filterHigh(0), int(high));
    const qint64 sentLow = r.filterLow, sentHigh = r.filterHigh;
    const qint64 beforeLow = before.filterLow, beforeHigh = before.filterHigh;
    if (filterSent) {
        QCOMPARE(sentLow, qint64(int(low)));
        QCOMPARE(sentHigh, qint64(int(high)));
    } else {
        // With nothing to send, the record must hold the edges it had before the action and not
        // the new ones.
        QCOMPARE(sentLow, beforeLow);
        QCOMPARE(sentHigh, beforeHigh);
    }
    // A change in transceiver 0's window must not mark the record of transceiver 1.
    QCOMPARE(int(sync->record(1).marker), 0);
    // The sync client is shared, so the option is switched off again for the tests that follow.
    sync->setSyncFilter(false);
}

void tst_receiver_window_tx::syncReceivedNotSentBack_data()
{
    QTest::addColumn<bool>("syncFilter");
    QTest::newRow("filter not synchronised") << false;
    QTest::newRow("filter synchronised") << true;
}

// A received state moves the window (here its mode, with the filter the
// mode brings), but what the window does to follow it changes nothing of
// the record that came in; the window's own change after that goes out.
void tst_receiver_window_tx::syncReceivedNotSentBack()
{
    QFETCH(bool, syncFilter);
    TxHost h;
    tarvReceiverWindow& w = h.w();
    w.changedMode(int(Mode::USB));
    SyncControl* sync = SyncControl::instance();
    sync->setSyncFilter(syncFilter);
    // Local changes waiting to be sent and a hold-off left by an earlier row both have to be over
    // before a state comes in.
    settledSyncRecord();

    eSyncDatagram in;
    in.receiver = 0;
    // Both frequencies are the window's own, so the received state differs from it only in the
    // mode and the filter.
    in.vfoA = w.findChild<Scale*>(QStringLiteral("ScaleVFOA"))->getFreq();
    in.vfoB = w.findChild<Scale*>(QStringLiteral("ScaleVFOB"))->getFreq();
    in.modulation = quint8(SyncControl::modulationFrom(int(Mode::CW)));
    in.filterLow = 300;
    in.filterHigh = 900;
    QSignalSpy modes(&w, &tarvReceiverWindow::modulationChanged);
    sync->stateChanged(in);
    QVERIFY(!modes.isEmpty());
    QCOMPARE(int(w.profile().bandMode.value(w.bandWidget()->band())), int(Mode::CW));
    double low = 0.0, high = 0.0;
    w.panorama()->FilterAFreq(low, high);
    // The received edges reach the panorama only with "Sync filter" on. Without it the window
    // keeps the filter its CW mode brings, which is not compared.
    if (syncFilter) {
        QCOMPARE(low, 300.0);
        QCOMPARE(high, 900.0);
    }
    QCoreApplication::processEvents();

    const eSyncDatagram r = sync->record(0);
    // The record is compared with the incoming one byte by byte from the second byte on. The
    // window changed its mode and filter while following, and none of that may have been written
    // over the received values, not even the 300 and 900 it does not use.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&r) + 1, int(sizeof r) - 1),
             QByteArray(reinterpret_cast<const char*>(&in) + 1, int(sizeof in) - 1));

    // Past the hold-off the window's changes are its own again.
    // (A step within the band, which keeps the mode.)
    const double next = in.vfoA + 1000.0;
    // The comma expression repeats the change on every try until the record takes it. During the
    // hold-off the attempts have no effect there, so a single call might come too early.
    QTRY_VERIFY_WITH_TIMEOUT((w.changedVfoA(next), double(sync->record(0).vfoA) == next), 10000);
    QCOMPARE(int(sync->record(0).modulation), SyncControl::modulationFrom(int(Mode::CW)));
    sync->setSyncFilter(false);
}

// The play button as the user clicks it (left: on the air, right: locally),
// the state hub's on-air request, and the device's report that the message
// ended: what goes to the device (6 transmit, 165 voice play) and what MOX
// and the buttons show.
void tst_receiver_window_tx::voicePlayButton_data()
{
    // A row's messages show the order on the main bus: on the air MOX comes first and the playback
    // after it, so that the start of the message is not lost. Record is disabled as long as the
    // message plays.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("moxChecked");
    QTest::addColumn<bool>("playChecked");
    QTest::addColumn<bool>("recEnabled");
    QTest::addColumn<QStringList>("main"); // ids 6, 165

    QTest::newRow("left click") << "left" << true << true << false
                                << QStringList{"6 0 0 true", "165 0 true"};
    // The device says itself that the message is over, so only MOX is released. No "165 0 false"
    // is sent to stop what has already ended.
    QTest::newRow("left click, the message ends")
        << "left end" << false << false << true << QStringList{"6 0 0 true", "165 0 true", "6 0 0 false"};
    // A second click stops the playback by hand. MOX goes first here and the stop request follows,
    // the reverse of the rows in which MOX is the one released.
    QTest::newRow("left click twice") << "left left" << false << false << true
                                      << QStringList{"6 0 0 true", "165 0 true", "6 0 0 false", "165 0 false"};
    // Without permission for MOX an on-air playback does not start at all; it does not fall back
    // to playing locally.
    QTest::newRow("left click, MOX not allowed") << "noMox left" << false << false << true << QStringList{};
    // A message file the device would refuse keys nothing, and plays nothing.
    QTest::newRow("left click, no message recorded") << "noFile left" << false << false << true << QStringList{};
    QTest::newRow("left click, a WAVE file of another program")
        << "otherFile left" << false << false << true << QStringList{};
    QTest::newRow("the hub's on-air request, a header only") << "headerOnly hub" << false << false << true
                                                             << QStringList{};
    QTest::newRow("right click, no message recorded") << "noFile right" << false << false << true
                                                      << QStringList{};
    // The hub's request takes the same path as the left click, with the same messages and the same
    // release of MOX at the end.
    QTest::newRow("the hub's on-air request, the message ends")
        << "hub end" << false << false << true << QStringList{"6 0 0 true", "165 0 true", "6 0 0 false"};
    // Local playback sends the play request alone. In the row with MOX pressed before it, the end
    // of the message leaves that MOX on.
    QTest::newRow("right click") << "right" << false << true << false << QStringList{"165 0 true"};
    QTest::newRow("right click, the message ends") << "right end" << false << false << true
                                                   << QStringList{"165 0 true"};
    QTest::newRow("MOX, right click, the message ends")
        << "mox right end" << true << false << true << QStringList{"6 0 0 true", "165 0 true"};
    // MOX released by hand during an on-air play: the play ends before the
    // transmission does, and the next MOX is the microphone's.
    const QStringList released{"6 0 0 true", "165 0 true", "165 0 false", "6 0 0 false"};
    // Five ways of leaving transmit follow, each with the same outcome: playback stopped, MOX off,
    // record enabled again. When the device itself reports receive, no "6 0 0 false" is sent back
    // to it.
    QTest::newRow("left click, MOX button released") << "left moxClick" << false << false << true << released;
    QTest::newRow("left click, MOX released from a panel") << "left panel" << false << false << true << released;
    QTest::newRow("left click, MOX released by the state hub") << "left hubOff" << false << false << true
                                                               << released;
    QTest::newRow("left click, MOX released through TCI") << "left tciOff" << false << false << true << released;
    QTest::newRow("left click, the device reports receive (CAT, keys)")
        << "left deviceOff" << false << false << true << QStringList{"6 0 0 true", "165 0 true", "165 0 false"};
    // The second MOX press adds only its own "6 0 0 true". The playback does not come back with
    // it, and the play button stays released.
    QTest::newRow("left click, MOX released, MOX again")
        << "left moxClick moxClick" << true << false << true << (QStringList(released) << "6 0 0 true");
    // The device's report arrives after the release has already ended the playback. It must find
    // nothing left to do and send nothing more.
    QTest::newRow("left click, MOX released, the device's late report")
        << "left moxClick end" << false << false << true << released;
}

void tst_receiver_window_tx::voicePlayButton()
{
    QFETCH(QString, steps);
    QFETCH(bool, moxChecked);
    QFETCH(bool, playChecked);
    QFETCH(bool, recEnabled);
    QFETCH(QStringList, main);
    TxHost h;
    tarvReceiverWindow& w = h.w();
    w.setMoxEnable(0, true);
    // The steps are real mouse clicks, so the window has to be shown and the button laid out,
    // which the wait for its width makes sure of.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* play = h.named<QRightClickButton>("ButtonVoicePlay");
    auto* rec = h.named<QPushButton>("ButtonVoiceRec");
    auto* mox = h.named<QPushButton>("ButtonMox");
    QVERIFY(play && rec && mox);
    QTRY_VERIFY(play->isVisible() && play->width() > 0);
    QSignalSpy hubPlay(h.loader.getManager(), &DeviceManagerAbstract::voicePlay);
    h.clear();
    for (const QString& step : steps.split(' ')) {
        // A step passes through two chains. The three file steps act in both: here the file is
        // removed or replaced, and further down the warning that the next click must cause is
        // announced.
        if (step == "left")
            QTest::mouseClick(play, Qt::LeftButton);
        else if (step == "right")
            QTest::mouseClick(play, Qt::RightButton);
        else if (step == "hub")
            h.loader.getManager()->switchVoicePlayTx(0);
        else if (step == "end")
            w.setVoicePlay(0, false); // the device: the message has played
        else if (step == "noMox")
            w.setMoxEnable(0, false);
        else if (step == "noFile")
            QVERIFY(QFile::remove(VoiceMessage::fileName(Common::settingsPath(), 0)));
        else if (step == "otherFile")
            placeVoiceMessage(0, -1);
        else if (step == "headerOnly")
            placeVoiceMessage(0, 0);
        // The refusal names its reason.
        static const QMap<QString, QString> reasons{{"noFile", "there is no message yet"},
                                                    {"otherFile", "it is a WAVE file of another kind"},
                                                    {"headerOnly", "a header only"}};
        // The expected warning has to be announced before the click that causes it, so the file
        // step stands first in its row. Qt Test fails the row if the warning does not come, which
        // makes this a check of the reason as well.
        if (reasons.contains(step))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not played: .*" + reasons.value(step)));
        else if (step == "mox")
            mox->setChecked(true);
        else if (step == "moxClick")
            QTest::mouseClick(mox, Qt::LeftButton);
        else if (step == "panel")
            w.panelMox(0, true);
        else if (step == "hubOff")
            w.setTrxFromManager(0, false);
        else if (step == "tciOff")
            TciManager::instance().trxState().setTrx(0, false);
        else if (step == "deviceOff")
            w.setMoxChacked(0, false);
    }
    QCOMPARE(mox->isChecked(), moxChecked);
    QCOMPARE(play->isChecked(), playChecked);
    QCOMPARE(rec->isEnabled(), recEnabled);
    // The voice mark may be set only while both MOX and play are on. Left over after either ended,
    // it would tie a later MOX to a playback that is gone.
    QVERIFY(!w.moxByVoice() || (moxChecked && playChecked));
    COMPARE_MESSAGES(TxHost::only(h.sent, {6, 165}), main);
    // The hub hears every play request the device gets.
    QCOMPARE(hubPlay.isEmpty(), TxHost::only(h.sent, {165}).isEmpty());
    // The first thing the hub hears is a start. Stops may follow it, but none may come ahead of
    // it.
    if (!hubPlay.isEmpty())
        QCOMPARE(hubPlay.first().at(1).toBool(), true);
    // Puts back the message that some rows removed or replaced, so that the next row finds one
    // that may be played.
    placeVoiceMessage(0, 100);
}

// Makes a main() with a full widget application. The class is declared in this source file, so the
// moc output has to be included after it.
QTEST_MAIN(tst_receiver_window_tx)
#include "tst_receiver_window_tx.moc"
