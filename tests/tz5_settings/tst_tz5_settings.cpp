// The TZ5 settings-page controller on the real central form and state model:
// knob and focus, highlight styles and their colours on screen, closing, the
// persisted tuner mode, and what the mixer, microphone, CW, receive
// equalizer, front end, noise blanker, compressor, tuner and NFM controls do.
#include "SettingsRigTZ5.h"

#include "CwSync.h"
#include "DeviceManagerAbstract.h"
#include "KnobControl.h"
#include "ManagerLoader.h"
#include "MicSync.h"
#include "NfmSync.h"
#include "SettingsControlTZ5.h"
#include "Tarvos2.h"
#include "ZQAudioServer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <new>

namespace {

// Runs `body` until the pause between two knob calls, measured so that it
// can only be longer than the controller's, stayed below the controller's
// interval; a loaded machine may stretch a 60 ms sleep past it.
template <typename Body>
bool withShortGap(Body body)
{
    // A false return covers both a pause that was too long and a wrong slider value, so a real
    // error fails all twenty tries and only then reaches the caller's QVERIFY. The body runs again
    // from its top and therefore has to put its own starting state back.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (body())
            return true;
    }
    return false;
}

// Meant for a clock started after the earlier knob call. Such a clock reads less than the time
// since that call, so once it shows `ms`, the controller has waited at least as long.
void sleepAtLeast(const QElapsedTimer& clock, qint64 ms)
{
    // Loops because a single sleep may end a little early by the elapsed timer. Each round sleeps
    // for what is still left.
    while (clock.elapsed() < ms)
        QThread::msleep(static_cast<unsigned long>(ms - clock.elapsed()));
}

QRgb rgb(int r, int g, int b)
{
    // qRgb fills the alpha byte with 0xff. The mask drops it, so rgb(51, 255, 104) gives 0x33ff68
    // and only red, green and blue take part in a comparison.
    return qRgb(r, g, b) & 0xffffffu;
}

} // namespace

// The tests work on one rig at a time, which holds the form, the controller and access to the
// state model. Several objects behind it are process-wide instances (KnobControl, MicSync, CwSync,
// NfmSync, the audio server), so a test that leaves one changed can affect the tests after it.
class tst_tz5_settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Construction.
    void missingWidgetEndsConstruction();
    void missingMicButtonIsOptional();
    void connectionsEndWithController();

    // Knob and focus.
    void knobDropsStepsCloserThanInterval();
    void knobIndexTwoRestartsInterval();
    void focusWrapsOnMixer();
    void dspBackwardWithNothingChecked();
    void knobValueSteps_data();
    void knobValueSteps();
    void knobValueNothingChecked();
    void profilesAndMemoryPages();

    // Highlight.
    void frameStyleTexts();
    void micCwHighlightColours();
    void voxOnlyCompressorOrangeRed();
    void nfmThreeColours();

    // State.
    void currentOptVisibleWhileHidden();
    void closeButtonsClearKnobFlag_data();
    void closeButtonsClearKnobFlag();
    void atuMode_data();
    void atuMode();
    void tapsCheckFocusButtons_data();
    void tapsCheckFocusButtons();

    // Mixer.
    void mixerReceiverSwitchLoadsWithoutSending();
    void mixerIgnoresOtherReceiver();
    void mixerSlidersSend();
    void mixerRightButtonCentresBalanceOnly();
    void mixerFocusButtonText();
    void mixerTouchSendsVolume();

    // Microphones and CW.
    void bridgeAudioShowsPanelMicrophone();
    void micSelectorAndGains();
    void micIdOutsideListIgnored();
    void cwRampAndPitchLimits();
    void cwTypeBChangesOnlyItsFlag();
    void cwRecordShown();

    // Remaining pages.
    void rxEqualizerMarker();
    void postInitLoadsFrontEnd();
    void sampleRate();
    void noiseBlanker();
    void compressor();
    void tuner();
    void nfm();

private:
    // Tells init() and cleanup() whether the data rows of a function keep one rig between them.
    static bool sharesRig(const QByteArray& function);
    // Filled by init() before each row. It is empty after cleanup() unless the function shares its
    // rig.
    std::unique_ptr<SettingsRigTZ5> m_rig;
    // The function whose row ended last. init() compares it with the current one, so a kept rig is
    // not passed on to a different function.
    QByteArray m_lastFunction;
};

// Runs once, before init() builds the first rig, so the built-in fonts are registered by the time
// any form is created. addApplicationFont returns -1 for a font it can't load, and the message
// then names that font.
void tst_tz5_settings::initTestCase()
{
    for (const QString& font : Tarvos2::builtInFonts())
        QVERIFY2(QFontDatabase::addApplicationFont(font) >= 0, qPrintable(font));
}

// The rows of these functions share one rig (a rig takes a good part of a
// second to build and show under the sanitizers): each row sets up what it
// looks at.
bool tst_tz5_settings::sharesRig(const QByteArray& function)
{
    // These are plain function names without the row tag, as QTest::currentTestFunction() delivers
    // them. A renamed test has to be renamed here too, or each of its rows gets its own rig again.
    static const QList<QByteArray> sharing = {"knobValueSteps", "closeButtonsClearKnobFlag", "atuMode",
                                              "tapsCheckFocusButtons"};
    return sharing.contains(function);
}

void tst_tz5_settings::init()
{
    const QByteArray function(QTest::currentTestFunction());
    // A rig is kept only if it exists, the function is the same as in the row before, and that
    // function shares. When one sharing function follows another, the names differ and a new rig
    // is built.
    if (!(m_rig && function == m_lastFunction && sharesRig(function)))
        m_rig = std::make_unique<SettingsRigTZ5>();
}

void tst_tz5_settings::cleanup()
{
    // The name is stored even for functions that don't share, since init() needs it to notice the
    // change of function.
    m_lastFunction = QTest::currentTestFunction();
    if (!sharesRig(m_lastFunction))
        m_rig.reset();
}

void tst_tz5_settings::cleanupTestCase()
{
    // cleanup() leaves the rig of a sharing function alive after its last row. If such a function
    // runs last, for instance when it alone is chosen on the command line, the rig is released
    // here.
    m_rig.reset();
}

// --- Construction ------------------------------------------------------------

void tst_tz5_settings::missingWidgetEndsConstruction()
{
    FormHostTZ5 host{QString()};
    ManagerLoader loader(nullptr);
    // Deleting a child widget takes it out of its parent, so the controller can't find it in the
    // form. The pointer in `ui` dangles from here on and must not be used again.
    delete host.ui.lbRxEqTitle;
    QVERIFY_EXCEPTION_THROWN(SettingsControlTZ5(host.form(), &loader), std::bad_alloc);
    FormHostTZ5 whole{QString()};
    // Needs a form of its own with all widgets present. With the label missing as above, the
    // exception could come from the form and would prove nothing about the null loader.
    QVERIFY_EXCEPTION_THROWN(SettingsControlTZ5(whole.form(), nullptr), std::bad_alloc);
}

void tst_tz5_settings::missingMicButtonIsOptional()
{
    FormHostTZ5 host{QString()};
    ManagerLoader loader(nullptr);
    // Unlike the equalizer title, these two buttons may be absent. The constructor must not throw,
    // and the selector starts on microphone 0.
    delete host.ui.pbMic2Sw;
    delete host.ui.pbMicPultexSw;
    SettingsControlTZ5 control(host.form(), &loader);
    QCOMPARE(control.currentMic(), 0);
    // Microphone 1 has no button; with two buttons left, 2 and up are past
    // the selector.
    control.micIdChanged(0, 1);
    QCOMPARE(control.currentMic(), 0);
    control.micIdChanged(0, 2);
    QCOMPARE(control.currentMic(), 0);
    // The PC button still reports id 2 although only two buttons are left. The id belongs to the
    // button and not to its place among those present.
    QTest::mouseClick(host.ui.pbMicPCSw, Qt::LeftButton);
    QCOMPARE(control.currentMic(), 2);
}

// Destroys the controller while the form and the shared instances live on, then changes every
// source the page listened to. A connection that outlived the controller would move a widget or
// run code on a deleted object.
void tst_tz5_settings::connectionsEndWithController()
{
    QSlider* burst = m_rig->slider("slBurstToneFreq");
    QSlider* gain = m_rig->slider("slMic1Gain");
    QSlider* pitch = m_rig->slider("slCwPitch");
    QPushButton* vhf = m_rig->button("pbVhfLna");
    QFrame* pultex = m_rig->frame("frameMicPultexGain");
    QPushButton* pultexSw = m_rig->button("pbMicPultexSw");
    const int burstBefore = burst->value();
    const int gainBefore = gain->value();
    const int pitchBefore = pitch->value();
    const bool vhfBefore = vhf->isChecked();
    const bool pultexHidden = pultex->isHidden();

    // The old values had to be read before this point. Each value sent below differs from the one
    // read, so a surviving connection could not go unnoticed.
    m_rig->control.reset();
    NfmSync::instance()->setBurstToneFreq(0, burstBefore + 100);
    MicSync::instance()->setValue(0, gainBefore + 5);
    SDR::CwParam param = CwSync::instance()->cwParam();
    param.pitch = static_cast<quint16>(pitchBefore + 100);
    CwSync::instance()->setCwParam(param);
    m_rig->manager()->setVhfLna(!vhfBefore);
    // Enabling shows the panel microphone and disabling hides it, so passing the hidden state asks
    // for the opposite of what the form shows now.
    zq::tarv2::ZQAudioServer::instance()->setEnable(pultexHidden);

    QCOMPARE(burst->value(), burstBefore);
    QCOMPARE(gain->value(), gainBefore);
    QCOMPARE(pitch->value(), pitchBefore);
    QCOMPARE(vhf->isChecked(), vhfBefore);
    QCOMPARE(pultex->isHidden(), pultexHidden);
    // Compared with the state read from the frame, because the button and the gain frame are shown
    // and hidden together.
    QCOMPARE(pultexSw->isHidden(), pultexHidden);
    // The audio server outlives this rig, and later tests expect it to be off when they start.
    zq::tarv2::ZQAudioServer::instance()->setEnable(false);
}

// --- Knob and focus -----------------------------------------------------------

void tst_tz5_settings::knobDropsStepsCloserThanInterval()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMixer));
    // The knob reaches the controller as the TZ5 window joins them.
    KnobControl* knob = KnobControl::instance();
    QVERIFY(connect(knob, &KnobControl::multiStep, m_rig->control.get(), &SettingsControlTZ5::setMultiStep));
    QSlider* volume = m_rig->slider("slMixerVolumeA");
    // Puts the focus on the first item of the page, volume A, which the steps with index 3 then
    // change.
    m_rig->control->resetFocus();

    const bool measured = withShortGap([&] {
        // Each try starts from -30 again, so the values expected below hold for repeated tries
        // too.
        volume->setValue(-30);
        // Lets the interval run out that the last accepted step of the previous try started.
        // Without this the first step of a new try could be dropped.
        QThread::msleep(SettingsControlTZ5::KnobIntervalMs + 10);
        // Started before the first call, so its reading includes the time that call took.
        QElapsedTimer beforeFirst;
        beforeFirst.start();
        knob->setMultiStep(3, 1);
        QElapsedTimer afterFirst;
        // Started after the first call has returned, so waiting for this clock to reach the
        // interval can't end too early by the controller's own time.
        afterFirst.start();
        if (volume->value() != -29)
            return false;
        QThread::msleep(60);
        const bool shortGap = beforeFirst.elapsed() < SettingsControlTZ5::KnobIntervalMs;
        knob->setMultiStep(3, 1);
        // If the machine stretched the pause past the interval, the second step was rightly
        // accepted. The try then says nothing about dropping and is repeated.
        if (!shortGap)
            return false;
        if (volume->value() != -29)
            return false;
        // The wait counts from the first step and not from the dropped one. If a dropped step
        // restarted the interval, the third call would come too soon and the slider would stay at
        // -29.
        sleepAtLeast(afterFirst, SettingsControlTZ5::KnobIntervalMs);
        knob->setMultiStep(3, 1);
        return volume->value() == -28;
    });
    QVERIFY(measured);
    // Index 1 of the knob moves the focus.
    QThread::msleep(SettingsControlTZ5::KnobIntervalMs + 10);
    // Coming from volume A, one step forward reaches balance A. The pause before it is needed
    // because focus steps pass the same interval check as value steps.
    knob->setMultiStep(1, 1);
    QVERIFY(m_rig->button("pbMixerBalanceA")->isChecked());
}

// Index 2 changes neither focus nor value, yet it counts as a knob step: a value step right after
// it is dropped, and one after the full interval is taken.
void tst_tz5_settings::knobIndexTwoRestartsInterval()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMixer));
    SettingsControlTZ5* control = m_rig->control.get();
    QSlider* volume = m_rig->slider("slMixerVolumeA");
    control->resetFocus();
    const bool measured = withShortGap([&] {
        volume->setValue(-30);
        QThread::msleep(SettingsControlTZ5::KnobIntervalMs + 10);
        QElapsedTimer beforeTwo;
        beforeTwo.start();
        control->setMultiStep(2, 1);
        if (volume->value() != -30)
            return false;
        // Confirms that the next call still falls within the interval started by index 2.
        // Otherwise the value step would be accepted and the try has to be repeated.
        const bool shortGap = beforeTwo.elapsed() < SettingsControlTZ5::KnobIntervalMs;
        control->setMultiStep(3, 1);
        return shortGap && volume->value() == -30;
    });
    QVERIFY(measured);
    QThread::msleep(SettingsControlTZ5::KnobIntervalMs + 10);
    control->setMultiStep(3, 1);
    QCOMPARE(volume->value(), -29);
}

// The mixer order is volume A, balance A, volume B, balance B. Three steps from the reset reach
// balance B, and a fourth wraps to volume A.
void tst_tz5_settings::focusWrapsOnMixer()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMixer));
    SettingsControlTZ5* control = m_rig->control.get();
    control->resetFocus();
    for (int i = 0; i < 3; ++i)
        control->switchFocus(1);
    QVERIFY(m_rig->button("pbMixerBalanceB")->isChecked());
    QCOMPARE(m_rig->frame("wgtMixerBalanceB")->styleSheet(), QString(SettingsControlTZ5::frameStyleOnMixer));
    control->switchFocus(1);
    QVERIFY(m_rig->button("pbMixerVolumeA")->isChecked());
    QCOMPARE(m_rig->frame("wgtMixerVolumeA")->styleSheet(), QString(SettingsControlTZ5::frameStyleOnMixer));
    // The item that loses the focus must be switched off as well, or two frames would be
    // highlighted after the wrap.
    QCOMPARE(m_rig->frame("wgtMixerBalanceB")->styleSheet(), QString(SettingsControlTZ5::frameStyleOff));
    control->switchFocus(-1);
    QVERIFY(m_rig->button("pbMixerBalanceB")->isChecked());
    // A step of 0 counts as backward: from balance B it goes to volume B.
    control->switchFocus(0);
    QVERIFY(m_rig->button("pbMixerVolumeB")->isChecked());
}

// With nothing checked, a backward step on the DSP page selects the first item, while the NFM page
// selects its last. Both cases are fixed here so that neither is changed into the other by
// accident.
void tst_tz5_settings::dspBackwardWithNothingChecked()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageDsp));
    QPushButton* first = m_rig->button("pbLabelNb1Threshold");
    QPushButton* second = m_rig->button("pbLabelNb2Threshold");
    QButtonGroup* group = first->group();
    QVERIFY(group);
    // An exclusive group doesn't let its checked button be unchecked. Exclusivity is lifted for
    // the moment and restored before the controller acts, since the focus relies on one checked
    // button at a time.
    group->setExclusive(false);
    first->setChecked(false);
    second->setChecked(false);
    group->setExclusive(true);
    QCOMPARE(group->checkedId(), -1);
    m_rig->control->switchFocus(-1);
    QVERIFY(first->isChecked());
    // From the first of two items, backward wraps to the second, so only the step from the empty
    // state is special.
    m_rig->control->switchFocus(-1);
    QVERIFY(second->isChecked());

    // Elsewhere backward from nothing goes to the last item.
    QVERIFY(m_rig->show(SettingsControlTZ5::PageNfm));
    group = m_rig->button("pbLabelBurstToneFreq")->group();
    group->setExclusive(false);
    // Relies on the NFM page already having a checked focus button, as checkedButton() returns
    // null for a group without one.
    group->checkedButton()->setChecked(false);
    group->setExclusive(true);
    m_rig->control->switchFocus(-1);
    QVERIFY(m_rig->button("pbLabelCtcssLevel")->isChecked());
}

// `index` is the number of forward focus steps after a reset, and `direction` is the signed count
// of knob steps. The expected value is the start plus the direction times the slider's own step,
// kept within its range.
void tst_tz5_settings::knobValueSteps_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("expected");

    // One knob step is 50 on this slider: 1750 + 50 = 1800. The repeater shift in the next row
    // moves by 10 instead.
    QTest::newRow("NFM burst tone +1") << 10 << 0 << "slBurstToneFreq" << 1750 << 1 << 1800;
    QTest::newRow("NFM shift +1") << 10 << 1 << "slRptrShift" << -600 << 1 << -590;
    QTest::newRow("NFM rx tone +1") << 10 << 2 << "slCtcssRxTone" << 2 << 1 << 3;
    QTest::newRow("NFM burst timeout -1") << 10 << 4 << "slBurstToneTimeout" << 800 << -1 << 790;
    QTest::newRow("NFM level +2") << 10 << 5 << "slCtcssLevel" << 15 << 2 << 17;
    QTest::newRow("transmitter first +1") << 5 << 0 << "slTxSsbLow" << 80 << 1 << 90;
    QTest::newRow("transmitter last -1") << 5 << 9 << "slTxDiguOffset" << 1500 << -1 << 1490;
    QTest::newRow("DSP +1") << 6 << 0 << "slNb1Threshold" << 265 << 1 << 270;
    QTest::newRow("DSP second -1") << 6 << 1 << "slNb2Threshold" << 248 << -1 << 243;
    // The tuner page needs no focus steps, and the index -1 makes the loop that switches focus run
    // zero times. The step here is 2, so a direction of -3 gives 50 - 6 = 44.
    QTest::newRow("tuner +1") << 9 << -1 << "slTunePower" << 50 << 1 << 52;
    QTest::newRow("tuner -3") << 9 << -1 << "slTunePower" << 50 << -3 << 44;
    QTest::newRow("mixer +1") << 0 << 2 << "slMixerVolumeB" << -20 << 1 << -19;
    // The equalizer has 18 bands, so index 17 is the last one, reached from the first by 17 steps.
    QTest::newRow("equalizer -1") << 1 << 17 << "slRx16kHz" << 0 << -1 << -1;
    QTest::newRow("mic gain +1") << 7 << 1 << "slMic2Gain" << 20 << 1 << 21;
    QTest::newRow("CW break-in +1") << 7 << 4 << "slCwBreakIn" << 200 << 1 << 210;
    QTest::newRow("CW pitch -1") << 7 << 5 << "slCwPitch" << 700 << -1 << 690;
    QTest::newRow("CW ramp +1") << 7 << 6 << "slCwRamp" << 7 << 1 << 8;
    QTest::newRow("VOX timeout +1") << 8 << 3 << "slVoxTimeout" << 500 << 1 << 510;
    QTest::newRow("compressor +1") << 8 << 4 << "slCompress" << 30 << 1 << 31;
    // 12480 + 50 would be 12530, and the slider's maximum holds the value at 12500.
    QTest::newRow("clamped at the top") << 10 << 0 << "slBurstToneFreq" << 12480 << 1 << 12500;
}

void tst_tz5_settings::knobValueSteps()
{
    QFETCH(int, page);
    QFETCH(int, index);
    QFETCH(QString, slider);
    QFETCH(int, start);
    QFETCH(int, direction);
    QFETCH(int, expected);
    QVERIFY(m_rig->show(page));
    QSlider* target = m_rig->slider(qPrintable(slider));
    QVERIFY(target);
    target->setValue(start);
    // Guards the row itself. A start value outside the slider's range would be clamped, and the
    // expected result would then be reckoned from the wrong number.
    QCOMPARE(target->value(), start);
    // The rows share one rig, so the focus may still stand where an earlier row left it. Counting
    // steps only works from the first item.
    m_rig->control->resetFocus();
    for (int i = 0; i < index; ++i)
        m_rig->control->switchFocus(1);
    m_rig->control->changeValue(direction);
    QCOMPARE(target->value(), expected);
}

void tst_tz5_settings::knobValueNothingChecked()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageTransmitter));
    QPushButton* first = m_rig->button("pbTxSsbLow");
    QButtonGroup* group = first->group();
    group->setExclusive(false);
    // It is enough to uncheck the first button, because that is the one checked on this page at
    // the start.
    first->setChecked(false);
    group->setExclusive(true);
    QSlider* slider = m_rig->slider("slTxSsbLow");
    const int before = slider->value();
    // With no checked button there is no slider to change, so the knob step must have no effect.
    // It must not fall back to the first item.
    m_rig->control->changeValue(1);
    QCOMPARE(slider->value(), before);
    // Pages without a list are left alone.
    QVERIFY(m_rig->show(SettingsControlTZ5::PageTxEqualizer));
    // The focus calls must cope with a page that has no items. The transmitter slider is compared
    // again afterwards to show that the list of the page left before isn't used by mistake.
    m_rig->control->switchFocus(1);
    m_rig->control->changeValue(1);
    m_rig->control->resetFocus();
    QCOMPARE(slider->value(), before);
}

void tst_tz5_settings::profilesAndMemoryPages()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageProfiles));
    QSignalSpy next(m_rig->control.get(), &SettingsControlTZ5::nextProfileSelected);
    QSignalSpy prev(m_rig->control.get(), &SettingsControlTZ5::prevProfileSelected);
    m_rig->control->switchFocus(1);
    m_rig->control->switchFocus(-1);
    // Only the sign counts on the profiles page: a step of -2 sends one signal, not two. Together
    // with the -1 before it, that makes two for the previous profile.
    m_rig->control->switchFocus(-2);
    QCOMPARE(next.count(), 1);
    QCOMPARE(prev.count(), 2);
}

// --- Highlight ----------------------------------------------------------------

void tst_tz5_settings::frameStyleTexts()
{
    const QString head = QStringLiteral(
        "QFrame {background-color: rgba(0, 0, 0, 0);border: 2px solid;border-radius: 0px;border-color: ");
    // The off style keeps the same 2 px border and only sets its alpha to 0. Switching the
    // highlight therefore changes a colour and not the size of the frame.
    QCOMPARE(QString(SettingsControlTZ5::frameStyleOff), head + "rgba(34, 185, 255, 0);}");
    QCOMPARE(QString(SettingsControlTZ5::frameStyleOnRX), head + "rgb(51, 255, 104);}");
    QCOMPARE(QString(SettingsControlTZ5::frameStyleOnMixer), head + "rgb(34, 185, 255);}");
    QCOMPARE(QString(SettingsControlTZ5::frameStyleOnMic), head + "rgb(95, 205, 255);}");
    QCOMPARE(QString(SettingsControlTZ5::frameStyleOnCW), head + "rgb(255, 213, 79);}");
    QCOMPARE(QString(SettingsControlTZ5::frameStyleOnComp), head + "rgb(255, 87, 34);}");
    QCOMPARE(QString(SettingsControlTZ5::frameStyleOnBurstTone), head + "rgb(255, 87, 34);}");
    QCOMPARE(QString(SettingsControlTZ5::frameStyleOnRptrShift), head + "rgb(255, 142, 0);}");
    QCOMPARE(QString(SettingsControlTZ5::frameStyleOnCtcss), head + "rgb(255, 213, 79);}");
    // Every frame starts off, the empty frame beside the CW controls too.
    for (const char* name : {"wgtMixerVolumeA", "wgtRxEq31", "wgtTxSsbLow", "frNb1Threshold", "frameMic1Gain",
                             "frameCwRamp", "wgtCompress", "frCtcssLevel"})
        QCOMPARE(m_rig->frame(name)->styleSheet(), QString(SettingsControlTZ5::frameStyleOff));
    QVERIFY(m_rig->show(SettingsControlTZ5::PageRxEqualizer));
    m_rig->control->resetFocus();
    QCOMPARE(m_rig->frame("wgtRxEq31")->styleSheet(), QString(SettingsControlTZ5::frameStyleOnRX));
    // The style text alone doesn't prove what is seen, since another style sheet could win. The
    // rendered border is therefore checked too.
    QCOMPARE(SettingsRigTZ5::borderColour(m_rig->frame("wgtRxEq31")), rgb(51, 255, 104));
}

void tst_tz5_settings::micCwHighlightColours()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMicCw));
    SettingsControlTZ5* control = m_rig->control.get();
    control->resetFocus();
    QCOMPARE(SettingsRigTZ5::borderColour(m_rig->frame("frameMic1Gain")), rgb(95, 205, 255));
    // Three steps pass microphones 2 and PC and reach the panel microphone. All four gains share
    // one colour, and the fifth item, CW break-in, starts the other.
    for (int i = 0; i < 3; ++i)
        control->switchFocus(1);
    QCOMPARE(SettingsRigTZ5::borderColour(m_rig->frame("frameMicPultexGain")), rgb(95, 205, 255));
    control->switchFocus(1);
    QVERIFY(m_rig->button("pbCwBreakInSw")->isChecked());
    QCOMPARE(m_rig->frame("frameCwBreakIN")->styleSheet(), QString(SettingsControlTZ5::frameStyleOnCW));
    QCOMPARE(SettingsRigTZ5::borderColour(m_rig->frame("frameCwBreakIN")), rgb(255, 213, 79));
    QVERIFY(SettingsRigTZ5::borderColour(m_rig->frame("frameMic1Gain")) != rgb(95, 205, 255));
    // The ramp comes two steps after break-in in the same list, so it must still be off while
    // break-in has the focus.
    QCOMPARE(m_rig->frame("frameCwRamp")->styleSheet(), QString(SettingsControlTZ5::frameStyleOff));
}

void tst_tz5_settings::voxOnlyCompressorOrangeRed()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageVoxComp));
    SettingsControlTZ5* control = m_rig->control.get();
    const char* frames[] = {"wgtVoxThrMic1", "wgtVoxThrMic2", "wgtVoxThrMicPc", "wgtVoxTimeout", "wgtCompress"};
    control->resetFocus();
    QCOMPARE(SettingsRigTZ5::borderColour(m_rig->frame(frames[0])), rgb(255, 213, 79));
    // The first frame was checked right after the reset, so the loop starts with the step to the
    // second.
    for (int step = 1; step < 5; ++step) {
        control->switchFocus(1);
        for (int i = 0; i < 5; ++i) {
            const QRgb colour = SettingsRigTZ5::borderColour(m_rig->frame(frames[i]));
            // After each step all five frames are looked at: the focused one must have its colour,
            // and the other four must have neither of the two. Only index 4, the compressor, takes
            // orange-red.
            if (i == step)
                QCOMPARE(colour, step == 4 ? rgb(255, 87, 34) : rgb(255, 213, 79));
            else
                QVERIFY2(colour != rgb(255, 87, 34) && colour != rgb(255, 213, 79), frames[i]);
        }
    }
}

void tst_tz5_settings::nfmThreeColours()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageNfm));
    SettingsControlTZ5* control = m_rig->control.get();
    const char* frames[] = {"frBurstToneFreq", "frRptrShift",        "frCtcssRxTone",
                            "frCtcssTxTone",   "frBurstToneTimeout", "frCtcssLevel"};
    // The colours go by the control and not by position. The burst timeout at index 4 has the
    // burst tone's colour again, although it stands between two CTCSS items.
    const QRgb expected[] = {rgb(255, 87, 34),  rgb(255, 142, 0),  rgb(255, 213, 79),
                             rgb(255, 213, 79), rgb(255, 87, 34), rgb(255, 213, 79)};
    control->resetFocus();
    for (int i = 0; i < 6; ++i) {
        // The reset has already highlighted the first frame, so no step is made for it.
        if (i > 0)
            control->switchFocus(1);
        QCOMPARE(SettingsRigTZ5::borderColour(m_rig->frame(frames[i])), expected[i]);
    }
    // The loop ends on the CTCSS level, so the timeout focused one step earlier must be off again.
    QCOMPARE(m_rig->frame("frBurstToneTimeout")->styleSheet(), QString(SettingsControlTZ5::frameStyleOff));
    QCOMPARE(m_rig->frame("frCtcssLevel")->styleSheet(), QString(SettingsControlTZ5::frameStyleOnCtcss));
}

// --- State ----------------------------------------------------------------------

void tst_tz5_settings::currentOptVisibleWhileHidden()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMicCw));
    QCOMPARE(m_rig->control->currentOptVisible(), 7);
    m_rig->host->ui.swFunctions->hide();
    QCOMPARE(m_rig->control->currentOptVisible(), -1);
    // Changing the page while the stack is hidden must still report -1. The new page 11 is
    // reported only once the stack is visible again.
    m_rig->host->ui.swFunctions->setCurrentIndex(11);
    QCOMPARE(m_rig->control->currentOptVisible(), -1);
    m_rig->host->ui.swFunctions->show();
    QCOMPARE(m_rig->control->currentOptVisible(), 11);
}

void tst_tz5_settings::closeButtonsClearKnobFlag_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    // Page 12 has no entry. Buttons 1 to 12 therefore stand on the page one below their number,
    // while buttons 13 and 14 stand on pages 13 and 14.
    const int pages[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14};
    for (int i = 0; i < 14; ++i) {
        const QString name = QStringLiteral("pcSettingsClose%1").arg(i + 1);
        QTest::newRow(qPrintable(name)) << pages[i] << name;
    }
}

void tst_tz5_settings::closeButtonsClearKnobFlag()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    // Also brings the page stack back, which the click in the previous row has hidden on the
    // shared rig.
    QVERIFY(m_rig->show(page));
    // The flag has to be true before the click, or finding it false afterwards would prove
    // nothing.
    KnobControl::instance()->setShowSettings(true);
    QPushButton* close = m_rig->button(qPrintable(button));
    QVERIFY(close && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!m_rig->host->ui.swFunctions->isVisible());
    QCOMPARE(KnobControl::instance()->showSettings(), false);
    QCOMPARE(m_rig->control->currentOptVisible(), -1);
}

void tst_tz5_settings::atuMode_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("mode");
    // An invalid QVariant stands for a key that isn't written to the file at all. A missing key, a
    // number outside 0 to 2 and text that is no number end in mode 0, while the text "2" is
    // accepted as a number.
    QTest::newRow("missing") << QVariant() << 0;
    QTest::newRow("bypass") << QVariant(0) << 0;
    QTest::newRow("tx") << QVariant(1) << 1;
    QTest::newRow("rx") << QVariant(2) << 2;
    QTest::newRow("3") << QVariant(3) << 0;
    QTest::newRow("-1") << QVariant(-1) << 0;
    QTest::newRow("text") << QVariant(QStringLiteral("auto")) << 0;
    QTest::newRow("number as text") << QVariant(QStringLiteral("2")) << 2;
}

void tst_tz5_settings::atuMode()
{
    QFETCH(QVariant, stored);
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        // Lives in its own block so that its destructor has written the values before the second
        // object opens the same file.
        QSettings file(path, QSettings::IniFormat);
        file.beginGroup(QStringLiteral("GuiTZ5"));
        if (stored.isValid())
            file.setValue(QStringLiteral("AtuMode"), stored);
        file.endGroup();
    }
    QSettings file(path, QSettings::IniFormat);
    // Puts the controller into a mode other than the expected one: 2 if 1 is expected, otherwise
    // 1. The mode found after reading must then come from the file.
    m_rig->control->setTunerModeFromManager(mode == 1 ? 2 : 1);
    QSignalSpy announced(m_rig->manager(), &DeviceManagerAbstract::tunerModeChanged);
    // The caller opens the group, and readSettings() and writeSettings() use the key inside it.
    // Without the group the key would land at the top level and not under GuiTZ5.
    file.beginGroup(QStringLiteral("GuiTZ5"));
    m_rig->control->readSettings(&file);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toInt(), mode);
    QCOMPARE(m_rig->control->tunerMode(), mode);

    // Writes the mode now in force, so an unusable entry is replaced: a stored 3 comes back as 0.
    m_rig->control->writeSettings(&file);
    file.endGroup();
    file.sync();
    QCOMPARE(file.value(QStringLiteral("GuiTZ5/AtuMode")).toInt(), mode);
    // Without a settings object nothing happens.
    m_rig->control->readSettings(nullptr);
    m_rig->control->writeSettings(nullptr);
    // Still one announcement after the calls with null, so a missing settings object doesn't reset
    // the mode to 0 either.
    QCOMPARE(announced.count(), 1);
}

// On the transmitter, DSP, VOX and NFM pages a tap moves the focus. On the mixer, equalizer and
// microphone/CW pages the buttons only show the focus and are disabled.
void tst_tz5_settings::tapsCheckFocusButtons_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("checks");
    QTest::newRow("mixer") << 0 << "pbMixerVolumeB" << false;
    QTest::newRow("equalizer") << 1 << "pbRxEqMarker500" << false;
    QTest::newRow("transmitter") << 5 << "pbTxAmHigh" << true;
    QTest::newRow("DSP") << 6 << "pbLabelNb2Threshold" << true;
    QTest::newRow("mic CW") << 7 << "pbCwPitchSw" << false;
    QTest::newRow("VOX") << 8 << "pbCompress" << true;
    QTest::newRow("NFM") << 10 << "pbLabelRptrShift" << true;
}

void tst_tz5_settings::tapsCheckFocusButtons()
{
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(bool, checks);
    QVERIFY(m_rig->show(page));
    // Moves the focus to the first item. None of the buttons in the rows is the first of its page,
    // so each is unchecked before the tap.
    m_rig->control->resetFocus();
    QPushButton* target = m_rig->button(qPrintable(button));
    QVERIFY(target && target->isVisible());
    QVERIFY(!target->isChecked());
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(target->isChecked(), checks);
    // A disabled button takes no clicks, which is why the same flag describes both results.
    QCOMPARE(target->isEnabled(), checks);
}

// --- Mixer ----------------------------------------------------------------------

void tst_tz5_settings::mixerReceiverSwitchLoadsWithoutSending()
{
    DeviceManagerAbstract* model = m_rig->manager();
    // The sliders hold whole numbers. -30.7 is cut to -30, not rounded to -31, and the odd value
    // reveals any write back to the model.
    model->setVolume(1, 0, -30.7);
    model->setVolume(1, 1, -20);
    model->setBalance(1, 0, 15);
    model->setBalance(1, 1, 15);
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMixer));
    // The spies are set up after the model has been filled, so they count only what the receiver
    // switch causes.
    QSignalSpy volumes(model, &DeviceManagerAbstract::volumeChanged);
    QSignalSpy balances(model, &DeviceManagerAbstract::balanceChanged);
    QTest::mouseClick(m_rig->button("pbMixerRx2SW"), Qt::LeftButton);
    QVERIFY(m_rig->button("pbMixerRx2SW")->isChecked());
    QCOMPARE(m_rig->slider("slMixerVolumeA")->value(), -30);
    QCOMPARE(m_rig->slider("slMixerBalanceA")->value(), 15);
    QCOMPARE(m_rig->slider("slMixerVolumeB")->value(), -20);
    QCOMPARE(m_rig->slider("slMixerBalanceB")->value(), 15);
    QCOMPARE(m_rig->button("pbMixerVolumeA")->text(), QString("-30 dB"));
    QCOMPARE(m_rig->button("pbMixerBalanceA")->text(), QString("15 dB"));
    QCOMPARE(m_rig->button("pbMixerVolumeB")->text(), QString("-20 dB"));
    QCOMPARE(volumes.count(), 0);
    QCOMPARE(balances.count(), 0);
    // If loading the sliders sent their values, the model would now hold -30.0 and the fraction
    // would be lost.
    QCOMPARE(model->volume(1, 0), -30.7);

    // Moved after the switch, the sliders speak for receiver 1.
    m_rig->slider("slMixerVolumeB")->setValue(-25);
    QCOMPARE(model->volume(1, 1), -25.0);
    // Receiver 0 must be untouched, or the slider would still be writing to the receiver shown
    // before the switch.
    QCOMPARE(model->volume(0, 1), 0.0);
}

void tst_tz5_settings::mixerIgnoresOtherReceiver()
{
    DeviceManagerAbstract* model = m_rig->manager();
    QSlider* a = m_rig->slider("slMixerVolumeA");
    QSlider* balanceB = m_rig->slider("slMixerBalanceB");
    const int before = a->value();
    // The page starts on receiver 0, so changes for receiver 1 must not move its sliders even
    // though the model announces them.
    model->setVolume(1, 0, -42);
    model->setBalance(1, 1, 22);
    QCOMPARE(a->value(), before);
    QCOMPARE(balanceB->value(), 0);
    // The chosen receiver's changes arrive, channel by channel.
    model->setVolume(0, 0, -42);
    QCOMPARE(a->value(), -42);
    model->setBalance(0, 1, 22);
    QCOMPARE(balanceB->value(), 22);
    QCOMPARE(m_rig->slider("slMixerBalanceA")->value(), 0);
    // Channel 2 is neither A (0) nor B (1). The call must be ignored and not treated as B.
    m_rig->control->setVolumeChanged(0, 2, -5);
    QCOMPARE(a->value(), -42);
    QCOMPARE(m_rig->slider("slMixerVolumeB")->value(), 0);
}

void tst_tz5_settings::mixerSlidersSend()
{
    DeviceManagerAbstract* model = m_rig->manager();
    QSignalSpy balances(model, &DeviceManagerAbstract::balanceChanged);
    m_rig->slider("slMixerBalanceB")->setValue(-12);
    // At least one, because the exact number of announcements is not part of the rule. The first
    // one carries receiver, channel and value, as checked next.
    QVERIFY(balances.count() >= 1);
    QCOMPARE(balances.at(0).at(0).toUInt(), 0u);
    QCOMPARE(balances.at(0).at(1).toUInt(), 1u);
    QCOMPARE(balances.at(0).at(2).toDouble(), -12.0);
    QCOMPARE(model->balance(0, 1), -12.0);
    // The signal for channel 1 moves only B.
    QCOMPARE(m_rig->slider("slMixerBalanceA")->value(), 0);
    m_rig->slider("slMixerVolumeA")->setValue(-33);
    QCOMPARE(model->volume(0, 0), -33.0);
}

void tst_tz5_settings::mixerRightButtonCentresBalanceOnly()
{
    DeviceManagerAbstract* model = m_rig->manager();
    // Balance and volume both start away from 0, so a reset by the right button would show on
    // either of them.
    model->setBalance(0, 0, 20);
    model->setVolume(0, 0, -25);
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMixer));
    QSlider* balance = m_rig->slider("slMixerBalanceA");
    QSlider* volume = m_rig->slider("slMixerVolumeA");
    QCOMPARE(balance->value(), 20);
    QSignalSpy balances(model, &DeviceManagerAbstract::balanceChanged);
    QSignalSpy volumes(model, &DeviceManagerAbstract::volumeChanged);
    QTest::mouseClick(balance, Qt::RightButton);
    QCOMPARE(balance->value(), 0);
    QVERIFY(balances.count() >= 1);
    QCOMPARE(balances.at(0).at(2).toDouble(), 0.0);
    QCOMPARE(model->balance(0, 0), 0.0);
    QTest::mouseClick(volume, Qt::RightButton);
    // A right click must leave the volume alone: 0 is the top of its range, not a neutral middle
    // as it is for the balance.
    QCOMPARE(volume->value(), -25);
    QCOMPARE(volumes.count(), 0);
    // A receive-equalizer band goes back to 0 the same way.
    QVERIFY(m_rig->show(SettingsControlTZ5::PageRxEqualizer));
    QSlider* band = m_rig->slider("slRx1kHz");
    band->setValue(9);
    QTest::mouseClick(band, Qt::RightButton);
    QCOMPARE(band->value(), 0);
}

void tst_tz5_settings::mixerFocusButtonText()
{
    QSlider* volume = m_rig->slider("slMixerVolumeA");
    // A slider announces only a real change, and volume A may already stand at -10. Going to -20
    // first makes sure that setting -10 reaches the button text.
    volume->setValue(-20);
    volume->setValue(-10);
    QCOMPARE(m_rig->button("pbMixerVolumeA")->text(), QString("-10 dB"));
    m_rig->slider("slMixerBalanceB")->setValue(7);
    QCOMPARE(m_rig->button("pbMixerBalanceB")->text(), QString("7 dB"));
}

void tst_tz5_settings::mixerTouchSendsVolume()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMixer));
    DeviceManagerAbstract* model = m_rig->manager();
    QSlider* volume = m_rig->slider("slMixerVolumeA");
    QCOMPARE(volume->value(), -10);
    QSignalSpy pressed(volume, &QSlider::sliderPressed);
    // Vertical -60 .. 0: the top stands for 0, the bottom for -60.
    const int h = volume->height();
    // With more than 60 pixels for a range of 60, one pixel is less than one step, so the
    // positions used below hit distinct values.
    QVERIFY(h > 60);
    const int x = volume->width() / 2;
    // Three quarters of the way down means -45: with a height of 200, y is 150 and 150 / 200 * -60
    // = -45.
    const int y = (3 * h) / 4;
    SettingsRigTZ5::press(volume, Qt::LeftButton, QPoint(x, y));
    // Uses float and a cut towards zero so that uneven heights match too: with a height of 201, y
    // is 150 and -44.77 becomes -44.
    const int jumped = static_cast<int>(static_cast<float>(y) / static_cast<float>(h) * -60.0f);
    QCOMPARE(volume->value(), jumped);
    QCOMPARE(model->volume(0, 0), double(jumped));
    // Upwards by a quarter of the height raises it by a quarter of the range.
    const int up = h / 4;
    SettingsRigTZ5::move(volume, QPoint(x, y - up));
    // The drag starts from the whole number reached by the press. With a height of 200, moving up
    // by 50 pixels adds 15, from -45 to -30.
    const int dragged = static_cast<int>(static_cast<float>(jumped)
                                         + static_cast<float>(up) / static_cast<float>(h) * 60.0f);
    QCOMPARE(volume->value(), dragged);
    SettingsRigTZ5::release(volume, Qt::LeftButton, QPoint(x, y - up));
    QCOMPARE(model->volume(0, 0), double(dragged));
    QCOMPARE(m_rig->button("pbMixerVolumeA")->text(), QStringLiteral("%1 dB").arg(dragged));
    // The press and the drag are not left to QSlider's own handling, which would announce a
    // grabbed handle through sliderPressed. Code that waits for that signal would not see a touch.
    QCOMPARE(pressed.count(), 0);
}

// --- Microphones and CW -----------------------------------------------------------

void tst_tz5_settings::bridgeAudioShowsPanelMicrophone()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMicCw));
    QPushButton* sw = m_rig->button("pbMicPultexSw");
    QFrame* frame = m_rig->frame("frameMicPultexGain");
    QVERIFY(!sw->isVisible());
    QVERIFY(!frame->isVisible());
    // Shows that the page itself is visible, so the two hidden widgets are hidden by their own
    // state and not by a parent.
    QVERIFY(m_rig->button("pbMic1Sw")->isVisible());
    zq::tarv2::ZQAudioServer::instance()->setEnable(true);
    QVERIFY(sw->isVisible());
    QVERIFY(frame->isVisible());
    // Checks the way back and also leaves the shared audio server off for the tests that follow.
    zq::tarv2::ZQAudioServer::instance()->setEnable(false);
    QVERIFY(!sw->isVisible());
    QVERIFY(!frame->isVisible());
}

void tst_tz5_settings::micSelectorAndGains()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMicCw));
    MicSync* mic = MicSync::instance();
    QSignalSpy current(mic, &MicSync::currentIndexChanged);
    QTest::mouseClick(m_rig->button("pbMicPCSw"), Qt::LeftButton);
    QCOMPARE(current.count(), 1);
    QCOMPARE(mic->current(), 2u);
    QCOMPARE(m_rig->control->currentMic(), 2);

    m_rig->slider("slMic2Gain")->setValue(33);
    // The index counts from 0, so the slider of microphone 2 writes entry 1 and the panel
    // microphone is entry 3.
    QCOMPARE(mic->value(1), 33);
    QCOMPARE(m_rig->host->ui.lbMic2Gain->text(), QString("33 dB"));
    mic->setValue(3, 44);
    QCOMPARE(m_rig->slider("slMicPultexGain")->value(), 44);
    QCOMPARE(m_rig->host->ui.lbMicPultexGain->text(), QString("44 dB"));

    m_rig->control->micIdChanged(0, 1);
    QVERIFY(m_rig->button("pbMic2Sw")->isChecked());
    // Valid ids run from 0 to 3. An id of 4 must leave the selection where it was, on microphone
    // 2.
    m_rig->control->micIdChanged(0, 4);
    QVERIFY(m_rig->button("pbMic2Sw")->isChecked());
    // The state model's announcement reaches the selector too.
    emit m_rig->manager()->micIdChanged(0, 3);
    QVERIFY(m_rig->button("pbMicPultexSw")->isChecked());

    m_rig->control->changedMicGain(0, 12);
    QCOMPARE(m_rig->slider("slMic1Gain")->value(), 12);
    // Index 4 in this page's focus list is CW break-in. A gain for a microphone 4 must not end up
    // on that slider, which stays at 100.
    m_rig->control->changedMicGain(4, 13);
    QCOMPARE(m_rig->slider("slCwBreakIn")->value(), 100);
}

void tst_tz5_settings::micIdOutsideListIgnored()
{
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMicCw));
    MicSync* mic = MicSync::instance();
    // Cuts the list to two microphones while the page still has four buttons. A click on one of
    // the last two must then neither change the current index nor be announced.
    mic->init(2);
    QSignalSpy current(mic, &MicSync::currentIndexChanged);
    QTest::mouseClick(m_rig->button("pbMicPultexSw"), Qt::LeftButton);
    QTest::mouseClick(m_rig->button("pbMicPCSw"), Qt::LeftButton);
    QCOMPARE(current.count(), 0);
    QCOMPARE(mic->current(), 0u);
    QTest::mouseClick(m_rig->button("pbMic2Sw"), Qt::LeftButton);
    QCOMPARE(current.count(), 1);
    QCOMPARE(mic->current(), 1u);
    m_rig->control->changedMicId(-1);
    QCOMPARE(mic->current(), 1u);
    // MicSync outlives the rig, so the list goes back to its four entries.
    mic->init(4);
}

void tst_tz5_settings::cwRampAndPitchLimits()
{
    QSlider* ramp = m_rig->slider("slCwRamp");
    QSlider* pitch = m_rig->slider("slCwPitch");
    // The record's values are on the sliders from the start.
    QCOMPARE(ramp->value(), 7);
    QCOMPARE(pitch->value(), 700);
    QCOMPARE(m_rig->slider("slCwBreakIn")->value(), 100);
    // The slider could otherwise hold back the 0 itself. With its minimum lowered, the 1 found
    // below must come from the limit applied to the CW record.
    ramp->setMinimum(0);
    ramp->setValue(0);
    QCOMPARE(CwSync::instance()->cwParam().ramp, quint16(1));
    QCOMPARE(ramp->value(), 1);
    QCOMPARE(m_rig->host->ui.lbCwRamp->text(), QString("1 ms"));
    pitch->setValue(150);
    QCOMPARE(CwSync::instance()->cwParam().pitch, quint16(200));
    // The corrected pitch must return to the slider and its label. Without that, the page would
    // show 150 while the record holds 200.
    QCOMPARE(pitch->value(), 200);
    QCOMPARE(m_rig->host->ui.lbCwPitch->text(), QString("200 Hz"));
    m_rig->slider("slCwDash")->setValue(350);
    QCOMPARE(CwSync::instance()->cwParam().dash, quint16(350));
    QCOMPARE(m_rig->host->ui.lbCwDash->text(), QString("350%"));
}

void tst_tz5_settings::cwTypeBChangesOnlyItsFlag()
{
    // The form's state until the first record arrives.
    FormHostTZ5 fresh{QString()};
    // Compared with an untouched form, because the controller leaves these two as the form has
    // them until a changed record is announced.
    QCOMPARE(m_rig->host->ui.lbWpm->text(), fresh.ui.lbWpm->text());
    QCOMPARE(m_rig->button("pbCwTypeB")->isChecked(), fresh.ui.pbCwTypeB->isChecked());
    // A copy taken before the click. Only the expected flag is changed in it and the whole records
    // are compared, so an accidental change to another field shows as well.
    SDR::CwParam expected = CwSync::instance()->cwParam();
    QPushButton* typeB = m_rig->button("pbCwTypeB");
    QVERIFY(!typeB->isChecked());
    QSignalSpy changes(CwSync::instance(), &CwSync::cwParamChanged);
    QVERIFY(m_rig->show(SettingsControlTZ5::PageMicCw));
    QTest::mouseClick(typeB, Qt::LeftButton);
    expected.typeB = true;
    QCOMPARE(changes.count(), 1);
    QVERIFY(CwSync::instance()->cwParam() == expected);
    // Iambic is flipped relative to the record, and type B must stay on from the click before. The
    // two switches don't exclude each other.
    QTest::mouseClick(m_rig->button("pbCwIambic"), Qt::LeftButton);
    expected.iambic = !expected.iambic;
    QVERIFY(CwSync::instance()->cwParam() == expected);
}

void tst_tz5_settings::cwRecordShown()
{
    SDR::CwParam param = CwSync::instance()->cwParam();
    param.speed = 25;
    CwSync::instance()->setCwParam(param);
    // A second record right after the first: the label must follow the later speed, 30, and not
    // keep the 25 already shown.
    param.speed = 30;
    param.breakIn = true;
    param.reversePaddle = true;
    param.typeB = true;
    param.breakInDelay = 450;
    param.dot = 120;
    param.pause = 80;
    CwSync::instance()->setCwParam(param);
    QCOMPARE(m_rig->host->ui.lbWpm->text(), QString("CW: 30 wpm"));
    QVERIFY(m_rig->button("pbCwBreakIn")->isChecked());
    QVERIFY(m_rig->button("pbCwRevPaddle")->isChecked());
    QVERIFY(m_rig->button("pbCwTypeB")->isChecked());
    QCOMPARE(m_rig->slider("slCwBreakIn")->value(), 450);
    QCOMPARE(m_rig->slider("slCwDot")->value(), 120);
    QCOMPARE(m_rig->slider("slCwPause")->value(), 80);
    QCOMPARE(m_rig->host->ui.lbCwBreakIn->text(), QString("450 ms"));
    // Filling the widgets must not alter the record. A slider that sent back a clamped or outdated
    // value would make the comparison fail.
    QVERIFY(CwSync::instance()->cwParam() == param);
}

// --- Remaining pages ----------------------------------------------------------------

void tst_tz5_settings::rxEqualizerMarker()
{
    QStringList before;
    const auto markers = m_rig->host->form()->findChildren<QPushButton*>(QRegularExpression("^pbRxEqMarker"));
    QCOMPARE(markers.size(), 18);
    // The texts are kept in the order of `markers`, so the same index compares a button with its
    // own earlier text.
    for (QPushButton* b : markers)
        before << b->text();
    m_rig->slider("slRx250Hz")->setValue(-7);
    for (int i = 0; i < markers.size(); ++i) {
        if (markers.at(i)->objectName() == QLatin1String("pbRxEqMarker250"))
            QCOMPARE(markers.at(i)->text(), QString("-7"));
        else
            QCOMPARE(markers.at(i)->text(), before.at(i));
    }
}

void tst_tz5_settings::postInitLoadsFrontEnd()
{
    DeviceManagerAbstract* model = m_rig->manager();
    // Gives the switch a known state, so the change made by the post-init announcement can be
    // seen.
    m_rig->control->setVhfLna(false);
    QVERIFY(!m_rig->button("pbVhfLna")->isChecked());
    {
        // The model holds the values before the switches know them.
        const QSignalBlocker quiet(model);
        model->setVhfLna(true);
        model->setExternalReference(true);
        model->setWideFilter(false);
    }
    QVERIFY(!m_rig->button("pbVhfLna")->isChecked());
    QSignalSpy vhf(model, &DeviceManagerAbstract::vhfLnaChanged);
    QSignalSpy wide(model, &DeviceManagerAbstract::wideFilterChanged);
    QSignalSpy ext(model, &DeviceManagerAbstract::externalReferenceChanged);
    // At this announcement the controller reads the front-end values from the model. It fetches
    // them itself, because no single change signal told it about them.
    model->setPostInit();
    QVERIFY(m_rig->button("pbVhfLna")->isChecked());
    QVERIFY(m_rig->button("pbExtRef")->isChecked());
    QVERIFY(!m_rig->button("pbRxWf")->isChecked());
    QVERIFY(!m_rig->button("pbWfAuto")->isChecked());
    QVERIFY(!m_rig->button("pbAudioOff")->isChecked());
    // Loading must only show the values. A switch that sent its new state back would cause
    // announcements here.
    QCOMPARE(vhf.count(), 0);
    QCOMPARE(wide.count(), 0);
    QCOMPARE(ext.count(), 0);
    QVERIFY(model->vhfLna());
    QVERIFY(m_rig->control->vhfLna());

    // A tap sets the state model, which answers.
    QVERIFY(m_rig->show(SettingsControlTZ5::PageFrontEnd));
    QTest::mouseClick(m_rig->button("pbAudioOff"), Qt::LeftButton);
    QVERIFY(model->disableAudio());
    model->setDisableAudio(false);
    QVERIFY(!m_rig->button("pbAudioOff")->isChecked());
}

void tst_tz5_settings::sampleRate()
{
    DeviceManagerAbstract* model = m_rig->manager();
    model->setSampleRateIndex(2);
    QVERIFY(m_rig->button("pbSr156kHz")->isChecked());
    QCOMPARE(m_rig->control->sampleRateIndex(), 2);
    // An index of 4 is not taken over, and the choice stays at 2.
    m_rig->control->setSampleRateIndex(4);
    QCOMPARE(m_rig->control->sampleRateIndex(), 2);
    QVERIFY(m_rig->show(SettingsControlTZ5::PageFrontEnd));
    QTest::mouseClick(m_rig->button("pbSr78kHz"), Qt::LeftButton);
    // The way back from the page: the 78 kHz button stands for index 1, just as the 156 kHz button
    // stands for index 2.
    QCOMPARE(model->sampleRateIndex(), 1u);
    QVERIFY(m_rig->button("pbSr78kHz")->isChecked());
}

void tst_tz5_settings::noiseBlanker()
{
    DeviceManagerAbstract* model = m_rig->manager();
    QSlider* slider = m_rig->slider("slNb1Threshold");
    QDoubleSpinBox* box = m_rig->host->ui.sbNb1Threshold;
    // The slider works in hundredths: 266 stands for 2.66 in the box and in the model.
    slider->setValue(266);
    QCOMPARE(box->value(), 2.66);
    QCOMPARE(model->nb1Threshold(), 2.66);
    // 25 is above the box's maximum. The box stops at 20.00 and the slider follows the box, giving
    // 2000.
    model->setNb1Threshold(25);
    QCOMPARE(box->value(), 20.0);
    QCOMPARE(box->text(), QString("20.00"));
    QCOMPARE(slider->value(), 2000);
    m_rig->host->ui.sbNb2Threshold->setValue(1.5);
    QCOMPARE(m_rig->slider("slNb2Threshold")->value(), 150);
    QCOMPARE(model->nb2Threshold(), 1.5);
}

void tst_tz5_settings::compressor()
{
    DeviceManagerAbstract* model = m_rig->manager();
    QDoubleSpinBox* box = m_rig->host->ui.sbCompress;
    // A spin box announces only changes. The step through 2.0 makes sure that 3.0 is one, whatever
    // the box started with.
    box->setValue(2.0);
    box->setValue(3.0);
    // The model holds ten times the shown number: 3.0 becomes 30, and 45 from the model is shown
    // as 4.5.
    QCOMPARE(model->compLevel(), 30.0);
    model->setCompLevel(45);
    QCOMPARE(box->value(), 4.5);
    // Showing the model's value must not change it on the way back through the box.
    QCOMPARE(model->compLevel(), 45.0);
}

void tst_tz5_settings::tuner()
{
    DeviceManagerAbstract* model = m_rig->manager();
    QVERIFY(m_rig->show(SettingsControlTZ5::PageTuner));
    QSignalSpy modes(model, &DeviceManagerAbstract::tunerModeChanged);
    QTest::mouseClick(m_rig->button("pbTunerRx"), Qt::LeftButton);
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes.at(0).at(0).toInt(), 2);
    QVERIFY(m_rig->button("pbTunerRx")->isChecked());
    QCOMPARE(m_rig->control->tunerMode(), 2);
    model->setTunerMode(1);
    QVERIFY(m_rig->button("pbTunerTx")->isChecked());
    // 5 lies outside the modes 0 to 2, so the selection stays on the transmit button.
    model->setTunerMode(5);
    QVERIFY(m_rig->button("pbTunerTx")->isChecked());

    QSignalSpy tune(model, &DeviceManagerAbstract::tunerTuneChanged);
    QTest::mouseClick(m_rig->button("pbTunerTune"), Qt::LeftButton);
    QCOMPARE(tune.count(), 1);
    QCOMPARE(tune.at(0).at(0).toBool(), true);
    // The model's change turns the switch, whose toggle announces the state
    // once more; the switch, already there, ends the circle.
    model->setTunerTune(false);
    QVERIFY(!m_rig->button("pbTunerTune")->isChecked());
    // One announcement from the tap, one from the model's change and one from the switch turning
    // in response make three.
    QCOMPARE(tune.count(), 3);
    QCOMPARE(tune.at(2).at(0).toBool(), false);
}

void tst_tz5_settings::nfm()
{
    NfmSync* nfm = NfmSync::instance();
    QSlider* burst = m_rig->slider("slBurstToneFreq");
    const int before = burst->value();
    const bool rptrBefore = m_rig->button("pbRtprSw")->isChecked();
    // Channel 1 is changed first, in tone and repeater switch, and the page must not react. The
    // same value for channel 0 then has to arrive.
    nfm->setBurstToneFreq(1, before + 250);
    nfm->setRptr(1, !nfm->rptr(1));
    QCOMPARE(burst->value(), before);
    QCOMPARE(m_rig->button("pbRtprSw")->isChecked(), rptrBefore);
    nfm->setBurstToneFreq(0, before + 250);
    QCOMPARE(burst->value(), before + 250);
    nfm->setCtcssMode(0, NfmSync::TxOnly);
    QVERIFY(m_rig->button("pbCtcssTx")->isChecked());
    nfm->setCtcssLevel(0, 40);
    QCOMPARE(m_rig->slider("slCtcssLevel")->value(), 40);

    // The page speaks for channel 0.
    m_rig->slider("slRptrShift")->setValue(-1200);
    QCOMPARE(nfm->rptrShift(0), -1200);
    // Flips the switch relative to the stored state, so a change is certain and the stored value
    // must follow it.
    m_rig->button("pbBurstToneSw")->setChecked(!nfm->burstTone(0));
    QCOMPARE(nfm->burstTone(0), m_rig->button("pbBurstToneSw")->isChecked());
    QVERIFY(m_rig->show(SettingsControlTZ5::PageNfm));
    QTest::mouseClick(m_rig->button("pbCtcssRx"), Qt::LeftButton);
    // Taps replace the transmit-only mode set through NfmSync above, so the selector is checked in
    // both directions.
    QCOMPARE(nfm->ctcssMode(0), NfmSync::RxOnly);
}

// Creates the QApplication that the widgets need before any test runs, then runs the slots in the
// order they are declared.
QTEST_MAIN(tst_tz5_settings)
#include "tst_tz5_settings.moc"
