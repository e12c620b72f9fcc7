// Pultex2Command: every button function pressed on a panel button, every
// dial function turned, the main knob's plain, fine and adaptive tuning of
// the VFOs and the IF, and the assignment of functions to the controls.

#include "PanelJournal.h"
#include "Pultex2Command.h"

#include <QTest>

#include <stdexcept>

using zq::FUNCTION_BUTTON;
using zq::FUNCTION_DIAL;

namespace {

// "ID(args) sSignal(args)": a bus message as packed and as decoded.
QString busText(int id, const char* signal, const char* args)
{
    // The integer goes in first, then both strings in one pass, so a percent sign inside args
    // could not be taken for a place marker. The marker %2 stands twice, which puts the same
    // arguments in both halves: busText(125, "sPanelVolume", "1u,3") gives "125(1u,3)
    // sPanelVolume(1u,3)".
    return QStringLiteral("%1(%2) %3(%2)").arg(id).arg(QString::fromLatin1(args), QString::fromLatin1(signal));
}

// The dispatcher with its bus and hub, and a clock the test moves.
struct Rig
{
    // The order of the members matters. The capture, the bus and the hub are each built on the
    // journal, and the command on the hub and the bus, so each must be declared after what it
    // uses. Destruction runs in reverse, so the command goes first and the journal last.
    PanelJournal journal;
    DebugCapture capture{journal};
    RecordingBus bus{journal};
    RecordingHub hub{journal};
    Pultex2Command command{&hub, bus.bus};
    // Milliseconds. It stands still unless a test adds to it, so pauses between ticks are exact
    // and do not depend on how fast the test runs.
    qint64 now = 100000;

    Rig()
    {
        recordSignals(command, journal);
        // The lambda holds a pointer to this Rig and reads now at each call, so a test can move
        // the clock after construction. A Rig must therefore stay where it was built; a copy of
        // the lambda would still read the old object.
        command.setClock([this] { return now; });
        // Whatever was recorded while the objects were set up is dropped here, so a test can
        // compare the whole journal with its own expectations.
        journal.clear();
    }
};

} // namespace

// QTest runs the private slots in the order of declaration and calls a slot once for each row of
// the _data slot with the same name. The tests that press or turn something build their own Rig,
// so no state passes from one to the next. As the class is defined in a .cpp file, its moc output
// has to be included at the end.
class TstPultex2Command : public QObject
{
    Q_OBJECT

private slots:
    void buttonFunction_data();
    void buttonFunction();
    void unusedButtonOnlyWritesADebugLine();
    void releaseSendsNothing();
    void switchAndMuteFormer();
    void buttonOutsideThePanelDoesNothing_data();
    void buttonOutsideThePanelDoesNothing();

    void dialFunction_data();
    void dialFunction();
    void dialsAreIndependent();
    void knobOutsideThePanelDoesNothing_data();
    void knobOutsideThePanelDoesNothing();

    void fineWithoutAdaptive();
    void fineIsIgnoredWhileAdaptive();
    void adaptivePause_data();
    void adaptivePause();
    void sixSlowTicksResetPathA();
    void adaptiveVfoB();
    void ifTarget_data();
    void ifTarget();
    void plainVfo_data();
    void plainVfo();

    void attachOutOfRange();
    void indexFunctionOfFollowsAttach();
    void negativeReceiverIsIgnored();
    void captionLists_data();
    void captionLists();
    void shortCaptionsFitTheButtons();
};

void TstPultex2Command::buttonFunction_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QStringList>("expected");

    // For functions that end in one bus message. The row name starts with the function number,
    // which keeps names apart where two functions share a signal, as 5 and 6 do with sPanelVolume.
    const auto bus = [](int f, int id, const char* signal, const char* args) {
        QTest::addRow("%d %s", f, signal) << f << QStringList{busText(id, signal, args)};
    };
    // For functions that end in a signal of the command itself or in a call or signal of the hub;
    // the text is compared as written.
    const auto other = [](int f, const char* what) {
        QTest::addRow("%d %s", f, what) << f << QStringList{QString::fromLatin1(what)};
    };
    bus(1, 110, "sPanelBandUp", "1u");
    bus(2, 111, "sPanelBandDown", "1u");
    bus(3, 112, "sPanelModeUp", "1u");
    bus(4, 113, "sPanelModeDown", "1u");
    // The second argument is the volume step of 3 that the test sets; function 5 sends it as it is
    // and function 6 with its sign reversed.
    bus(5, 125, "sPanelVolume", "1u,3");
    bus(6, 125, "sPanelVolume", "1u,-3");
    bus(7, 136, "sPanelMuteChange", "1u");
    bus(8, 138, "sPanelBinChange", "1u");
    bus(9, 139, "sPanelNrChange", "1u");
    bus(10, 140, "sPanelAnfChange", "1u");
    bus(11, 141, "sPanelNb1Change", "1u");
    bus(12, 142, "sPanelNb2Change", "1u");
    bus(13, 114, "sPanelFilterUp", "1u");
    bus(14, 115, "sPanelFilterDown", "1u");
    bus(15, 128, "sPanelSqlChange", "1u");
    bus(16, 137, "sPanelPaChange", "1u");
    bus(17, 116, "sPanelAgcUp", "1u");
    bus(18, 117, "sPanelAgcDown", "1u");
    bus(19, 118, "sPanelPreampUp", "");
    bus(20, 119, "sPanelPreampDown", "");
    bus(21, 120, "sPanelStepUp", "1u");
    bus(22, 121, "sPanelStepDown", "1u");
    bus(23, 122, "sPanelZoomUp", "1u");
    bus(24, 123, "sPanelZoomDown", "1u");
    bus(25, 146, "sPanelMox", "1u,false");
    bus(26, 147, "sPanelTone", "1u,false");
    bus(27, 148, "sPanelWideFilter", "");
    bus(28, 124, "sPanelPowerChange", "");
    other(29, "signal swapDdsIF");
    other(30, "signal switchReceiver");
    other(31, "signal switchChannel");
    bus(32, 145, "sPanelEnableVFOB", "1u,false");
    bus(33, 149, "sPanelRitEnable", "1u,0u");
    bus(34, 152, "sPanelRitReset", "1u,0u");
    other(35, "signal switchTuneRitIF");
    bus(36, 153, "sPanelXitEnable", "1u,0u");
    bus(37, 156, "sPanelXitReset", "1u,0u");
    bus(38, 157, "sPanelSplitSw", "1u");
    bus(39, 158, "sPanelMoxVoicePlay", "1u");
    bus(40, 159, "sPanelVoiceRec", "1u");
    bus(41, 189, "sPanelRxAntSwitch", "");
    other(42, "hub setLock(1u,true)");
    other(43, "hub setVfoaToVfob(1u)");
    other(44, "hub setVfobToVfoa(1u)");
    other(45, "hub setVfoaSwapVfob(1u)");
    other(46, "hub signal switchedApf(1u)");
    // The mode sent is the function number less 47, so 47 to 51 give modes 0 to 4. Functions 54 to
    // 58 follow the same pattern from 54, but through the hub signal mixerVfoMode, which also
    // carries the receiver.
    other(47, "hub setMixerMode(0)");
    other(48, "hub setMixerMode(1)");
    other(49, "hub setMixerMode(2)");
    other(50, "hub setMixerMode(3)");
    other(51, "hub setMixerMode(4)");
    // Nobody selects another transceiver here: receiver 1 stays current.
    QTest::addRow("52 switch and mute") << 52
                                        << QStringList{"signal switchReceiver", "hub setMute(0u,true)",
                                                       "hub setMute(1u,false)"};
    other(53, "hub signal switchRx2Enable()");
    other(54, "hub signal mixerVfoMode(1u,0)");
    other(55, "hub signal mixerVfoMode(1u,1)");
    other(56, "hub signal mixerVfoMode(1u,2)");
    other(57, "hub signal mixerVfoMode(1u,3)");
    other(58, "hub signal mixerVfoMode(1u,4)");
    other(59, "hub setVox(1u,true)");
    other(60, "hub signal switchNF(1u)");
    other(61, "signal switchAdaptiveTune");
    other(62, "signal switchFineTune");
}

void TstPultex2Command::buttonFunction()
{
    QFETCH(int, function);
    QFETCH(QStringList, expected);

    Rig rig;
    // Receiver 1 instead of the initial 0, so a message that ignored the selection would show "0u"
    // and fail.
    rig.command.setCurrentReceiver(1);
    rig.command.setVolumeStep(3);
    // The type of the second argument decides what is assigned: a FUNCTION_BUTTON goes to button
    // 5, while a FUNCTION_DIAL would be taken for a dial. The row's plain number therefore has to
    // be cast.
    rig.command.attach(5, FUNCTION_BUTTON(function));
    QCOMPARE(rig.command.indexFunctionOf(Pultex2::Button5), function);
    rig.journal.clear();

    rig.command.execute(5, true);
    // The whole list is compared, so an extra event, a missing one or a different order fails as
    // well as a wrong text.
    QCOMPARE(rig.journal.events, expected);
    QCOMPARE(rig.journal.debugLines, QStringList());
    // The other buttons are still unused.
    rig.journal.clear();
    rig.command.execute(4, true);
    rig.command.execute(6, true);
    // Only the events are checked here, because pressing an unused button does leave a debug line.
    QCOMPARE(rig.journal.events, QStringList());
}

void TstPultex2Command::unusedButtonOnlyWritesADebugLine()
{
    Rig rig;
    // A real function goes on first, so the test also shows that attaching Unused takes an earlier
    // assignment away. On a fresh Rig the button would be unused anyway.
    rig.command.attach(5, FUNCTION_BUTTON::BandUp);
    rig.command.attach(5, FUNCTION_BUTTON::Unused);
    rig.journal.clear();
    rig.command.execute(5, true);
    QCOMPARE(rig.journal.events, QStringList());
    QCOMPARE(rig.journal.debugLines.size(), 1);
    QVERIFY2(rig.journal.debugLines.first().contains("Unused"), qPrintable(rig.journal.debugLines.first()));
}

void TstPultex2Command::releaseSendsNothing()
{
    Rig rig;
    // Buttons 0 to 17 get functions 1 to 18, so none is left unused and a release that was handled
    // like a press would leave an event.
    for (int b = 0; b < 18; ++b)
        rig.command.attach(b, FUNCTION_BUTTON(b + 1));
    rig.journal.clear();
    for (int b = 0; b < 18; ++b)
        rig.command.execute(b, false);
    QCOMPARE(rig.journal.events, QStringList());
    // A release stops before the function is looked at in any visible way: not even a debug line
    // is written.
    QCOMPARE(rig.journal.debugLines, QStringList());
    // Pressed, each sends its own.
    rig.command.execute(17, true);
    // Button 17 holds function 18, which is AgcDown, and the receiver is still the initial 0.
    QCOMPARE(rig.journal.events, QStringList{busText(117, "sPanelAgcDown", "0u")});
}

void TstPultex2Command::switchAndMuteFormer()
{
    Rig rig;
    // The controller's part: the next transceiver, chosen while the signal
    // is being emitted.
    int selected = 0;
    // Sender and receiver live in the same thread, so the slot runs inside the emit. When the
    // command goes on after the signal, the current receiver is already 1. It has to remember 0
    // from before the signal to know which one to mute.
    QObject::connect(&rig.command, &Pultex2Command::switchReceiver, &rig.command, [&] {
        selected = (selected + 1) % int(rig.hub.tranceivers());
        rig.command.setCurrentReceiver(selected);
    });
    // Receiver 1 starts muted, so the check below that it is unmuted proves a change and not just
    // the initial state. The qualified name calls the base class's setMute directly, past any
    // override.
    rig.hub.Manager::setMute(1, true);
    rig.command.attach(0, FUNCTION_BUTTON::SwitchReceiverMute);
    rig.journal.clear();

    rig.command.execute(0, true);
    QCOMPARE(rig.journal.events,
             (QStringList{"signal switchReceiver", "hub setMute(0u,true)", "hub setMute(1u,false)"}));
    QCOMPARE(rig.hub.mute(0), true);
    QCOMPARE(rig.hub.mute(1), false);
    // Requests now address transceiver 1.
    rig.command.attach(1, FUNCTION_BUTTON::BandUp);
    rig.journal.clear();
    rig.command.execute(1, true);
    QCOMPARE(rig.journal.events, QStringList{busText(110, "sPanelBandUp", "1u")});
}

void TstPultex2Command::buttonOutsideThePanelDoesNothing_data()
{
    QTest::addColumn<int>("button");
    // The buttons are numbered 0 to 17, so 18 and -1 are the nearest numbers outside on either
    // side.
    QTest::newRow("18") << 18;
    QTest::newRow("-1") << -1;
    QTest::newRow("1000") << 1000;
}

void TstPultex2Command::buttonOutsideThePanelDoesNothing()
{
    QFETCH(int, button);
    Rig rig;
    rig.command.execute(button, true);
    rig.command.execute(button, false);
    QCOMPARE(rig.journal.events, QStringList());
    // This differs from a button inside the panel with no function, which writes one debug line.
    QCOMPARE(rig.journal.debugLines, QStringList());
}

void TstPultex2Command::dialFunction_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<double>("volume");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("debugLines");

    const QStringList none;
    QTest::newRow("0 unused") << 0 << -30.0 << 3 << none << 1;
    // The volume moves by steps times the volume step of 5 and is held between -60 and 0: -58 - 5
    // = -63 becomes -60, and -2 + 5 = 3 becomes 0. Inside the range nothing is cut: -30 + 2 · 5 =
    // -20.
    QTest::newRow("1 volume -58 down") << 1 << -58.0 << -1 << QStringList{"hub setMainVolume(d-60)"} << 0;
    QTest::newRow("1 volume -2 up") << 1 << -2.0 << 1 << QStringList{"hub setMainVolume(d0)"} << 0;
    QTest::newRow("1 volume -30 up 2") << 1 << -30.0 << 2 << QStringList{"hub setMainVolume(d-20)"} << 0;
    QTest::newRow("1 volume -10 up 9") << 1 << -10.0 << 9 << QStringList{"hub setMainVolume(d0)"} << 0;
    // From here to the drive row the value sent is steps times that function's own step size, with
    // no limit applied: -3 · 2 = -6 for the microphone, 4 · 3 = 12 for the squelch.
    QTest::newRow("2 mic") << 2 << -30.0 << -3 << QStringList{busText(127, "sPanelMicGain", "1u,-6")} << 0;
    QTest::newRow("3 sql") << 3 << -30.0 << 4 << QStringList{busText(129, "sPanelSql", "1u,12")} << 0;
    QTest::newRow("4 filter low") << 4 << -30.0 << 2 << QStringList{busText(130, "sPanelFilterLow", "1u,20")} << 0;
    QTest::newRow("5 filter high") << 5 << -30.0 << -2 << QStringList{busText(131, "sPanelFilterHigh", "1u,-40")} << 0;
    QTest::newRow("6 filter width") << 6 << -30.0 << 2 << QStringList{busText(132, "sPanelFilterWidth", "1u,60")} << 0;
    QTest::newRow("7 filter shift") << 7 << -30.0 << 1 << QStringList{busText(133, "sPanelFilterShift", "1u,40")} << 0;
    QTest::newRow("8 drive") << 8 << -30.0 << -1 << QStringList{busText(134, "sPanelDrive", "1u,-4")} << 0;
    // The IF function on a dial sends nothing and writes one debug line, just as an unused dial
    // does.
    QTest::newRow("9 IF") << 9 << -30.0 << 5 << none << 1;
    // This dial is scaled by the AGC step: 3 · 7 = 21.
    QTest::newRow("10 rf") << 10 << -30.0 << 3 << QStringList{busText(126, "sPanelRF", "1u,21")} << 0;
    // CW speed, RIT and XIT have no step size; the detents go out as they come.
    QTest::newRow("11 cw speed") << 11 << -30.0 << -2 << QStringList{busText(144, "sPanelCwSpeed", "1u,-2")} << 0;
    QTest::newRow("12 rit") << 12 << -30.0 << 7 << QStringList{busText(150, "sPanelRitValue", "1u,0u,7")} << 0;
    QTest::newRow("13 xit") << 13 << -30.0 << -7 << QStringList{busText(154, "sPanelXitValue", "1u,0u,-7")} << 0;
}

void TstPultex2Command::dialFunction()
{
    QFETCH(int, function);
    QFETCH(double, volume);
    QFETCH(int, steps);
    QFETCH(QStringList, expected);
    QFETCH(int, debugLines);

    Rig rig;
    rig.command.setCurrentReceiver(1);
    // Every step size differs, so that a wrong one shows.
    rig.command.setVolumeStep(5);
    rig.command.setMicGainStep(2);
    rig.command.setSquelchStep(3);
    rig.command.setFilterLowStep(10);
    rig.command.setFilterHighStep(20);
    rig.command.setFilterWidthStep(30);
    rig.command.setFilterShiftStep(40);
    rig.command.setDriveStep(4);
    rig.command.setAgcStep(7);
    rig.hub.Manager::setMainVolume(volume);
    // Makes sure the hub took the starting volume, since the expected result is reckoned from it.
    QCOMPARE(rig.hub.mainVolume(), volume);
    rig.command.attach(1, FUNCTION_DIAL(function));
    rig.journal.clear();

    // Knob 0 is the main tuning knob, so the dials follow one higher: dial 1, attached above, is
    // turned as knob 2.
    rig.command.knob(2, steps);
    QCOMPARE(rig.journal.events, expected);
    QCOMPARE(rig.journal.debugLines.size(), debugLines);
}

void TstPultex2Command::dialsAreIndependent()
{
    Rig rig;
    rig.command.attach(0, FUNCTION_DIAL::CwSpeed);
    rig.command.attach(1, FUNCTION_DIAL::RitOffset);
    rig.command.attach(2, FUNCTION_DIAL::XitOffset);
    rig.journal.clear();
    // Each dial gets its own function and its own number of detents, so a mix-up of two dials
    // changes the text. The enumerators below count dials from 0: Knob0 is the dial turned as knob
    // 1.
    rig.command.knob(1, 1);
    rig.command.knob(2, 2);
    rig.command.knob(3, 3);
    QCOMPARE(rig.journal.events,
             (QStringList{busText(144, "sPanelCwSpeed", "0u,1"), busText(150, "sPanelRitValue", "0u,0u,2"),
                          busText(154, "sPanelXitValue", "0u,0u,3")}));
    QCOMPARE(rig.command.indexFunctionOf(Pultex2::Knob0), 11);
    QCOMPARE(rig.command.indexFunctionOf(Pultex2::Knob1), 12);
    QCOMPARE(rig.command.indexFunctionOf(Pultex2::Knob2), 13);
}

void TstPultex2Command::knobOutsideThePanelDoesNothing_data()
{
    QTest::addColumn<int>("id");
    // Knob 0 and the dials 1 to 3 exist, so 4 is the first number past the end. All three dials
    // carry a function that always sends, so a wrong mapping to one of them would leave an event.
    QTest::newRow("4") << 4;
    QTest::newRow("-1") << -1;
    QTest::newRow("100") << 100;
}

void TstPultex2Command::knobOutsideThePanelDoesNothing()
{
    QFETCH(int, id);
    Rig rig;
    for (int d = 0; d < 3; ++d)
        rig.command.attach(d, FUNCTION_DIAL::CwSpeed);
    rig.journal.clear();
    rig.command.knob(id, 5);
    QCOMPARE(rig.journal.events, QStringList());
    QCOMPARE(rig.journal.debugLines, QStringList());
}

void TstPultex2Command::fineWithoutAdaptive()
{
    Rig rig;
    rig.command.setCurrentReceiver(1);
    rig.command.setFine(true);
    // In fine tuning ten detents make one step. Three are only collected; the seven that follow
    // complete the ten and send a single step.
    rig.command.knob(0, 3);
    QCOMPARE(rig.journal.events, QStringList());
    rig.command.knob(0, 7);
    QCOMPARE(rig.journal.events, QStringList{busText(143, "sPanelVFO", "1u,0u,1")});

    // From a clear state -15 detents make one step down; the half step left
    // over is dropped, so five more detents down make nothing.
    rig.journal.clear();
    rig.command.knob(0, -15);
    QCOMPARE(rig.journal.events, QStringList{busText(143, "sPanelVFO", "1u,0u,-1")});
    rig.journal.clear();
    rig.command.knob(0, -5);
    QCOMPARE(rig.journal.events, QStringList());
    // Had the five detents left from -15 been kept, the previous turn would already have reached
    // ten. Only now do -5 and -5 add up to a step.
    rig.command.knob(0, -5);
    QCOMPARE(rig.journal.events, QStringList{busText(143, "sPanelVFO", "1u,0u,-1")});

    // Twenty-five detents at once: two steps, the half dropped.
    rig.journal.clear();
    rig.command.knob(0, 25);
    rig.command.knob(0, 5);
    QCOMPARE(rig.journal.events, QStringList{busText(143, "sPanelVFO", "1u,0u,2")});
}

void TstPultex2Command::fineIsIgnoredWhileAdaptive()
{
    Rig rig;
    rig.command.setFine(true);
    rig.command.setAdaptive(true);
    rig.command.knob(0, 3);
    // Divided by ten, three detents would send nothing. Here all three go out at once, through the
    // hub's signal and not as a bus message.
    QCOMPARE(rig.journal.events, QStringList{"hub signal panelTuneVfo(0u,0u,3)"});
}

void TstPultex2Command::adaptivePause_data()
{
    QTest::addColumn<qint64>("pause");
    QTest::addColumn<QString>("second");
    // The cast is needed because a row's value must have exactly the column's type, and a bare 0
    // is an int. The text literal is stored as a QString by QTest itself.
    QTest::newRow("at once") << qint64(0) << "hub signal panelTuneVfo(1u,0u,350)";
    QTest::newRow("100 ms") << qint64(100) << "hub signal panelTuneVfo(1u,0u,350)";
    // The limit is inclusive: at 120 ms the multiplier still builds on the last tick, at 121 ms it
    // starts again.
    QTest::newRow("120 ms") << qint64(120) << "hub signal panelTuneVfo(1u,0u,350)";
    QTest::newRow("121 ms") << qint64(121) << "hub signal panelTuneVfo(1u,0u,175)";
    QTest::newRow("130 ms") << qint64(130) << "hub signal panelTuneVfo(1u,0u,175)";
}

void TstPultex2Command::adaptivePause()
{
    QFETCH(qint64, pause);
    QFETCH(QString, second);

    Rig rig;
    rig.command.setCurrentReceiver(1);
    rig.command.setAdaptive(true);
    // From rest: target 1000, multiplier 5.995, factor 5.
    rig.command.knob(0, 35);
    QCOMPARE(rig.journal.events, QStringList{"hub signal panelTuneVfo(1u,0u,175)"});
    rig.journal.clear();
    // From 5.995 the multiplier reaches 10.965025 (factor 10); after a
    // longer pause it starts again from 1.
    rig.now += pause;
    // Within the limit, 0.995 · 5.995 + 5 = 10.965025 gives 35 · 10 = 350.
    rig.command.knob(0, 35);
    QCOMPARE(rig.journal.events, QStringList{second});
    // Backwards the same.
    rig.journal.clear();
    // 130 ms is past the limit for every row, so the turn back starts from rest whatever the row's
    // own pause was. The size of the turn sets the factor and its sign only the direction.
    rig.now += 130;
    rig.command.knob(0, -35);
    QCOMPARE(rig.journal.events, QStringList{"hub signal panelTuneVfo(1u,0u,-175)"});
}

void TstPultex2Command::sixSlowTicksResetPathA()
{
    Rig rig;
    rig.command.setAdaptive(true);
    // Four fast ticks carry the multiplier through 5.995 and 10.97 to about 15.9 and 20.8, high
    // enough to outlast the slow ticks. The clock moves 10 ms a tick, well under 120 ms, so a
    // return to 1 cannot come from the pause.
    for (int i = 0; i < 4; ++i) {
        rig.command.knob(0, 35);
        rig.now += 10;
    }
    rig.journal.clear();
    // Falling towards 1 by a tenth a tick, the factor stays above 1 for
    // five slow ticks; the sixth puts the multiplier back to 1.
    for (int i = 0; i < 5; ++i) {
        rig.command.knob(0, 2);
        rig.now += 10;
    }
    QCOMPARE(rig.journal.events.size(), 5);
    // A value of 2 would mean two detents at factor 1, that is, a reset that came too early.
    // qAsConst keeps the loop from detaching the shared list.
    for (const QString& e : qAsConst(rig.journal.events))
        QVERIFY2(e != "hub signal panelTuneVfo(0u,0u,2)", qPrintable(rig.journal.events.join('\n')));
    rig.journal.clear();
    rig.command.knob(0, 2);
    QCOMPARE(rig.journal.events, QStringList{"hub signal panelTuneVfo(0u,0u,2)"});

    // A fast tick between clears the count: five slow ticks after it do not
    // reset.
    for (int i = 0; i < 4; ++i) {
        rig.now += 10;
        rig.command.knob(0, 35);
    }
    for (int i = 0; i < 5; ++i) {
        rig.now += 10;
        rig.command.knob(0, 2);
    }
    rig.now += 10;
    // Without this fast tick the slow one below would be the sixth in a row and would send 2. With
    // it the count starts again and the factor stays above 1.
    rig.command.knob(0, 35);
    rig.journal.clear();
    rig.now += 10;
    rig.command.knob(0, 2);
    QCOMPARE(rig.journal.events.size(), 1);
    QVERIFY2(rig.journal.events.first() != "hub signal panelTuneVfo(0u,0u,2)", qPrintable(rig.journal.events.first()));
}

void TstPultex2Command::adaptiveVfoB()
{
    Rig rig;
    rig.command.setCurrentReceiver(1);
    rig.command.setAdaptive(true);
    rig.command.onEnableVFOB(true);
    // Target 3: multiplier 1.01, factor 1.
    rig.command.knob(0, 3);
    QCOMPARE(rig.journal.events, QStringList{"hub signal panelTuneVfo(1u,1u,3)"});
    // Path B's target is the detent count itself: 0.995 · 1.01 + 0.005 · 300
    // = 2.50495 after 300 detents, factor 2.
    rig.journal.clear();
    rig.now += 10;
    rig.command.knob(0, 300);
    // 300 detents times factor 2. The same turn from rest would give 0.995 + 1.5 = 2.495, also
    // factor 2, so this line checks the target and not the memory of the first tick.
    QCOMPARE(rig.journal.events, QStringList{"hub signal panelTuneVfo(1u,1u,600)"});
    // Path A has its own multiplier: VFO A starts from rest.
    rig.command.onEnableVFOB(false);
    rig.journal.clear();
    rig.now += 10;
    rig.command.knob(0, 3);
    // Only 10 ms have passed, too little for the pause to restart anything, so factor 1 shows that
    // nothing was carried over from B's 2.5.
    QCOMPARE(rig.journal.events, QStringList{"hub signal panelTuneVfo(1u,0u,3)"});
}

void TstPultex2Command::ifTarget_data()
{
    QTest::addColumn<bool>("asRit");
    QTest::addColumn<bool>("asXit");
    QTest::addColumn<bool>("rit");
    QTest::addColumn<bool>("xit");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("adaptive");
    QTest::addColumn<QStringList>("expected");

    const QStringList plainIf{busText(135, "sPanelIF", "1u,35")};
    const QStringList rit{busText(151, "sPanelRitFromIfValue", "1u,0u,35")};
    const QStringList xit{busText(155, "sPanelXitFromIfValue", "1u,0u,35")};
    QTest::newRow("plain") << false << false << false << false << false << false << plainIf;
    // RIT and XIT being switched on does not redirect the knob by itself; the matching "tune IF
    // as" choice must be on too.
    QTest::newRow("plain, RIT and XIT on") << false << false << true << true << true << false << plainIf;
    QTest::newRow("as RIT, RIT on") << true << false << true << false << false << false << rit;
    QTest::newRow("as RIT, RIT off") << true << false << false << false << false << false << plainIf;
    // With both choices open RIT comes first and XIT gets nothing.
    QTest::newRow("as RIT and XIT, both on") << true << true << true << true << true << false << rit;
    QTest::newRow("as XIT, XIT on, locked") << false << true << false << true << true << false << xit;
    // XIT takes the turn only while the receiver is locked. Unlocked, the turn is dropped and does
    // not fall back to the plain IF, unlike the rows where RIT or XIT is off.
    QTest::newRow("as XIT, XIT on, unlocked") << false << true << false << true << false << false << QStringList();
    QTest::newRow("as XIT, XIT off") << false << true << false << false << true << false << plainIf;
    // RIT gets the 35 detents unscaled even in adaptive mode; the plain IF in the next row gets 35
    // · 5 = 175.
    QTest::newRow("as RIT, RIT on, adaptive") << true << false << true << false << false << true << rit;
    QTest::newRow("adaptive") << false << false << false << false << false << true
                              << QStringList{"hub signal panelTuneIF(1u,175)"};
}

void TstPultex2Command::ifTarget()
{
    QFETCH(bool, asRit);
    QFETCH(bool, asXit);
    QFETCH(bool, rit);
    QFETCH(bool, xit);
    QFETCH(bool, locked);
    QFETCH(bool, adaptive);
    QFETCH(QStringList, expected);

    Rig rig;
    rig.command.setCurrentReceiver(1);
    rig.command.onTuneIF(true);
    rig.command.onTuneIFasRIT(asRit);
    rig.command.onTuneIFasXIT(asXit);
    rig.command.setAdaptive(adaptive);
    // The VFO B choice does not matter for the IF.
    rig.command.onEnableVFOB(true);
    rig.hub.setRit(1, rit);
    rig.hub.setXit(1, xit);
    rig.hub.Manager::setLock(1, locked);
    // The other transceiver is the other way round.
    rig.hub.setRit(0, !rit);
    rig.hub.setXit(0, !xit);
    rig.hub.Manager::setLock(0, !locked);
    rig.journal.clear();

    rig.command.knob(0, 35);
    QCOMPARE(rig.journal.events, expected);
}

void TstPultex2Command::plainVfo_data()
{
    QTest::addColumn<bool>("vfoB");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("A up") << false << 4 << busText(143, "sPanelVFO", "1u,0u,4");
    // A large turn goes out as one message with the full count, neither split nor limited.
    QTest::newRow("A down") << false << -40 << busText(143, "sPanelVFO", "1u,0u,-40");
    QTest::newRow("B up") << true << 4 << busText(143, "sPanelVFO", "1u,1u,4");
    QTest::newRow("B down") << true << -1 << busText(143, "sPanelVFO", "1u,1u,-1");
}

void TstPultex2Command::plainVfo()
{
    QFETCH(bool, vfoB);
    QFETCH(int, steps);
    QFETCH(QString, expected);
    Rig rig;
    rig.command.setCurrentReceiver(1);
    rig.command.onEnableVFOB(vfoB);
    rig.command.knob(0, steps);
    QCOMPARE(rig.journal.events, QStringList{expected});
}

void TstPultex2Command::attachOutOfRange()
{
    Rig rig;
    rig.command.attach(5, FUNCTION_BUTTON::ModeUp);
    rig.command.attach(1, FUNCTION_DIAL::Drive);
    // 63 and 14 are the first numbers past the two tables, and -1 is the nearest below.
    QVERIFY_EXCEPTION_THROWN(rig.command.attach(5, FUNCTION_BUTTON(63)), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(rig.command.attach(5, FUNCTION_BUTTON(-1)), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(rig.command.attach(1, FUNCTION_DIAL(14)), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(rig.command.attach(1, FUNCTION_DIAL(-1)), std::out_of_range);
    // A refused attach leaves the earlier assignment in place, and the presses further down show
    // that it still works.
    QCOMPARE(rig.command.indexFunctionOf(Pultex2::Button5), 3);
    QCOMPARE(rig.command.indexFunctionOf(Pultex2::Knob1), 8);
    // The last functions of the tables attach.
    rig.command.attach(6, FUNCTION_BUTTON(62));
    rig.command.attach(2, FUNCTION_DIAL(13));
    rig.journal.clear();
    rig.command.execute(5, true);
    // Dial 1 with Drive. No drive step was set, so the two detents sent as 2 show an initial step
    // of 1.
    rig.command.knob(2, 2);
    rig.command.execute(6, true);
    rig.command.knob(3, 2);
    QCOMPARE(rig.journal.events,
             (QStringList{busText(112, "sPanelModeUp", "0u"), busText(134, "sPanelDrive", "0u,2"),
                          "signal switchFineTune", busText(154, "sPanelXitValue", "0u,0u,2")}));
}

void TstPultex2Command::indexFunctionOfFollowsAttach()
{
    Rig rig;
    for (int b = 0; b < 18; ++b)
        QCOMPARE(rig.command.indexFunctionOf(Pultex2::Buttons(b)), 0);
    for (int d = 0; d < 3; ++d)
        QCOMPARE(rig.command.indexFunctionOf(Pultex2::Knobs(d)), 0);
    // The numbers run down while the buttons run up, so no button holds its own index and no two
    // share a function. An answer taken from a neighbour would show.
    for (int b = 0; b < 18; ++b)
        rig.command.attach(b, FUNCTION_BUTTON(62 - b));
    for (int d = 0; d < 3; ++d)
        rig.command.attach(d, FUNCTION_DIAL(13 - d));
    for (int b = 0; b < 18; ++b)
        QCOMPARE(rig.command.indexFunctionOf(Pultex2::Buttons(b)), 62 - b);
    for (int d = 0; d < 3; ++d)
        QCOMPARE(rig.command.indexFunctionOf(Pultex2::Knobs(d)), 13 - d);
    // Nothing was sent by attaching.
    QCOMPARE(rig.journal.events, QStringList());
}

void TstPultex2Command::negativeReceiverIsIgnored()
{
    Rig rig;
    rig.command.attach(0, FUNCTION_BUTTON::BandUp);
    rig.command.setCurrentReceiver(1);
    // The selection stays at 1, as the first message shows. The later change to 0 proves that zero
    // itself is accepted.
    rig.command.setCurrentReceiver(-1);
    rig.command.execute(0, true);
    rig.command.setCurrentReceiver(0);
    rig.command.execute(0, true);
    QCOMPARE(rig.journal.events,
             (QStringList{busText(110, "sPanelBandUp", "1u"), busText(110, "sPanelBandUp", "0u")}));
}

void TstPultex2Command::captionLists_data()
{
    QTest::addColumn<bool>("button");
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortName");
    QTest::newRow("button 0") << true << 0 << "Unused" << "NO";
    QTest::newRow("button 29") << true << 29 << "Switch DDS/IF" << "D/I";
    QTest::newRow("button 45") << true << 45 << "B<->A" << "Swap";
    QTest::newRow("button 52") << true << 52 << "Switch RX and mute former" << "SR.M";
    QTest::newRow("button 57") << true << 57 << "Listen VFO A in left channel - VFO B in right" << "V.AL";
    QTest::newRow("button 62") << true << 62 << "Fine tune" << "FINE";
    QTest::newRow("dial 0") << false << 0 << "Unused" << "NO";
    QTest::newRow("dial 9") << false << 9 << "IF" << "IF";
    QTest::newRow("dial 11") << false << 11 << "CW Speed" << "CWS";
    QTest::newRow("dial 13") << false << 13 << "XIT Offset" << "Xit";
}

void TstPultex2Command::captionLists()
{
    QFETCH(bool, button);
    QFETCH(int, function);
    QFETCH(QString, name);
    QFETCH(QString, shortName);
    // Converts by length, so the view needs no terminating zero.
    const auto text = [](std::string_view v) { return QString::fromUtf8(v.data(), int(v.size())); };
    // at() takes an unsigned index and throws when it is past the end, so a table that is too
    // short fails the test instead of reading beyond it.
    const std::size_t f = std::size_t(function);
    if (button) {
        QCOMPARE(text(zq::ButtonsFunctionsNameList.at(f)), name);
        QCOMPARE(text(zq::ButtonsFunctionsShortNameList.at(f)), shortName);
    } else {
        QCOMPARE(text(zq::DialsFunctionsNameList.at(f)), name);
        QCOMPARE(text(zq::DialsFunctionsShortNameList.at(f)), shortName);
    }
}

void TstPultex2Command::shortCaptionsFitTheButtons()
{
    QCOMPARE(zq::ButtonsFunctionsNameList.size(), std::size_t(63));
    QCOMPARE(zq::DialsFunctionsNameList.size(), std::size_t(14));
    QSet<QString> names;
    for (std::size_t f = 0; f < zq::ButtonsFunctionsNameList.size(); ++f) {
        // The loop counts by the long captions and indexes the short ones, so the two tables must
        // have the same length. The message is read from data() up to a zero, as is the name
        // below, so the captions must be zero-terminated.
        QVERIFY2(zq::ButtonsFunctionsShortNameList[f].size() <= 5, zq::ButtonsFunctionsShortNameList[f].data());
        names << QString::fromUtf8(zq::ButtonsFunctionsNameList[f].data());
    }
    // Each long caption names one function (the menus show them).
    QCOMPARE(names.size(), 63);
    // The limit of five counts bytes, so a character outside ASCII would use up more than one.
    for (const auto& n : zq::DialsFunctionsShortNameList)
        QVERIFY(n.size() <= 5);
}

QTEST_MAIN(TstPultex2Command)
#include "tst_pultex2_command.moc"
