// The key and dial functions of the first-generation panel, by index (the
// index is what the settings store, so the order stays). Every function acts
// on the receiver selected on the page, on channel 0.

#include "PultexControl.h"

#include "DeviceManagerAbstract.h"
#include "tarvCommand.h"

#include <algorithm>

// A caption's position is the function number that callFunctionButton switches on: "Band Up" is 1
// and "Fine tune" is 62, the last below ButtonFunctions. A new function needs an entry at the same
// place here and in the short names, a case and a higher ButtonFunctions.
const QStringList ButtonsNames = {
    "Unused", "Band Up", "Band Down", "Mode Up", "Mode Down", "Volume Up", "Volume Down", "Mute", "BIN", "NR",
    "ANF", "NB1", "NB2", "Filter Up", "Filter Down", "SQL", "PA", "Agc Up", "Agc Down", "Preamp Up",
    "Preamp Down", "Step Up", "Step Down", "Zoom In", "Zoom Out", "MOX", "Tune", "WF", "Power On/Off",
    "Switch DDS/IF", "Switch Receiver", "Change VFOA/VFOB", "SubRX On/Off", "RIT On/Off", "RIT Reset",
    "IF as RIT", "XIT On/Off", "XIT Reset", "Split", "TX / Play", "Voice recording", "RX ANT", "LOCK", "A->B",
    "B->A", "B<->A", "APF", "Listen both RX1, RX2", "Listen RX1 only", "Listen RX2 only",
    "Listen RX1 in left channel - RX2 in right", "Listen RX1 in right channel - RX2 in left",
    "Switch RX and mute former", "RX2 On/Off", "Listen both VFO A/B", "Listen VFO A only", "Listen VFO B only",
    "Listen VFO A in left channel - VFO B in right", "Listen VFO A in right channel - VFO B in left", "VOX",
    "NF", "Adaptive tune", "Fine tune"};

// Runs in step with ButtonsNames: entry 25 is "MOX" in both, and entry 45 is "B<->A" there and
// "Swap" here.
const QStringList ButtonsShortNames = {
    "NO",  "BU",  "BD",  "MU",   "MD",   "V+",   "V-",  "Mute", "BIN", "NR",    "ANF",   "NB1",   "NB2",
    "FU",  "FD",  "SQL", "PA",   "AgcU", "AgcD", "PrU", "PrD",  "StU", "StD",   "ZM+",   "ZM-",   "MOX",
    "Tun", "WF",  "PWR", "D/I",  "SR",   "A/B",  "VfB", "Rit",  "Rt0", "IfR",   "Xit",   "Xt0",   "Spl",
    "T/P", "V/R", "RxA", "Lock", "A->B", "B->A", "Swap", "APF", "V.D", "V.RX1", "V.RX2", "V.R1L", "V.R1R",
    "SR.M", "RX2", "V.AB", "V.A", "V.B",  "V.AL", "V.AR", "VOX", "NF",  "AD.T",  "FINE"};

// Positions are the numbers callFunctionDial switches on, from 1 for "Volume" to 13 for "XIT
// Offset".
const QStringList DialsNames = {"Unused",      "Volume", "Mic Gain", "SQL",      "Filter Low",
                                "Filter High", "Filter Width", "Filter Shift", "Drive", "IF",
                                "RF Gain",     "CW Speed", "RIT Offset", "XIT Offset"};

// Same order and length as DialsNames.
const QStringList DialsShortNames = {"NO", "Vol", "Mic", "SQL", "FL", "FH", "FW",
                                     "FS", "Drv", "IF",  "RF",  "CWS", "Rit", "Xit"};

// Runs one key function by its number, for a pressed key and for the setFuncButton slots. Some
// functions go out as commands through m_cmd, some act on the model, and others only flip a box on
// the page, whose own signals and readers do the rest.
void PultexControl::callFunctionButton(unsigned int function)
{
    // Function 0 is "Unused", and numbers from 63 up have no caption. Both end here without
    // effect.
    if (function == 0 || function >= unsigned(ButtonFunctions))
        return;
    Ui_PultexOptions& ui = m_options->ui;
    QComboBox* receivers = ui.cbReceiver;
    // With an empty list rx names no real receiver, and nextReceiver would divide by a count of
    // zero. The cases that call nextReceiver therefore test this first.
    const bool listed = receivers->count() > 0;
    const unsigned int rx = currentRx();
    DeviceManagerAbstract* model = m_model.load();
    tarvCommand& cmd = *m_cmd;
    // Steps to the next receiver and wraps round: with two listed, index 0 goes to 1 and 1 back to
    // 0. The box's signal then updates m_rx and the LEDs through switchReceivers.
    auto nextReceiver = [receivers] {
        receivers->setCurrentIndex((receivers->currentIndex() + 1) % receivers->count());
    };

    switch (function) {
    case 1: cmd.panelBandUp(rx); break;
    case 2: cmd.panelBandDown(rx); break;
    case 3: cmd.panelModeUp(rx); break;
    case 4: cmd.panelModeDown(rx); break;
    // One press moves the volume by the step set on the page. With a step of 2 this case sends 2
    // and the next one -2.
    case 5: cmd.panelVolume(rx, ui.sbVolumeStep->value()); break;
    case 6: cmd.panelVolume(rx, -ui.sbVolumeStep->value()); break;
    case 7: cmd.panelMuteChange(rx); break;
    case 8: cmd.panelBinChange(rx); break;
    case 9: cmd.panelNrChange(rx); break;
    case 10: cmd.panelAnfChange(rx); break;
    case 11: cmd.panelNb1Change(rx); break;
    case 12: cmd.panelNb2Change(rx); break;
    case 13: cmd.panelFilterUp(rx); break;
    case 14: cmd.panelFilterDown(rx); break;
    case 15: cmd.panelSqlChange(rx); break;
    case 16: cmd.panelPaChange(rx); break;
    case 17: cmd.panelAgcUp(rx); break;
    case 18: cmd.panelAgcDown(rx); break;
    case 19: cmd.panelPreampUp(); break;
    case 20: cmd.panelPreampDown(); break;
    case 21: cmd.panelStepUp(rx); break;
    case 22: cmd.panelStepDown(rx); break;
    case 23: cmd.panelZoomUp(rx); break;
    case 24: cmd.panelZoomDown(rx); break;
    case 25: if (listed) cmd.panelMox(rx, false); break;
    case 26: if (listed) cmd.panelTone(rx, false); break;
    case 27: if (listed) cmd.panelWideFilter(); break;
    case 28: cmd.panelPowerChange(); break;
    // Only the box changes. onDdsValue reads it at the next movement of the main dial and then
    // tunes the IF or the VFO.
    case 29: ui.chbUseIf->toggle(); break;
    case 30: if (listed) nextReceiver(); break;
    // Toggling the box also sets Led0 through onVfoB and emits currentRxChannelChanged, so nothing
    // more is sent from here.
    case 31: if (listed) ui.chbVfoB->toggle(); break;
    case 32: if (listed) cmd.panelEnableVFOB(rx, false); break;
    case 33: if (listed) cmd.panelRitEnable(rx, 0); break;
    case 34: if (listed) cmd.panelRitReset(rx, 0); break;
    case 35: ui.chbUseIf_Rit->toggle(); break;
    case 36: if (listed) cmd.panelXitEnable(rx, 0); break;
    case 37: if (listed) cmd.panelXitReset(rx, 0); break;
    case 38: if (listed) cmd.panelSplitSw(rx); break;
    case 39: if (listed) cmd.panelMoxVoicePlay(rx); break;
    case 40: if (listed) cmd.panelVoiceRec(rx); break;
    case 41: cmd.panelRxAntSwitch(); break;
    // Reads the lock and writes back the opposite, so one key both locks and unlocks.
    case 42: if (model) model->setLock(rx, !model->lock(rx)); break;
    case 43: if (model) model->setVfoaToVfob(rx); break;
    case 44: if (model) model->setVfobToVfoa(rx); break;
    case 45: if (model) model->setVfoaSwapVfob(rx); break;
    case 46: if (model) emit model->switchedApf(rx); break;
    // Five neighbouring functions share one call, and their distance from 47 is the mixer mode: 47
    // gives 0, 49 gives 2 and 51 gives 4. Moving one of them in the list would change its mode.
    case 47: case 48: case 49: case 50: case 51:
        if (model)
            model->setMixerMode(int(function) - 47);
        break;
    case 52:
        if (listed && model) {
            // The switch comes first, because the loop mutes by the new selection, and rx still
            // holds the former receiver. With two receivers and the first selected, the second
            // becomes current and is unmuted while the first is muted.
            nextReceiver();
            const int selected = receivers->currentIndex();
            for (int i = 0; i < receivers->count(); ++i)
                model->setMute(unsigned(i), i != selected);
        }
        break;
    case 53: if (model) emit model->switchRx2Enable(); break;
    // As with the mixer modes above, the mode is the distance from 54, so 54 gives 0 and 58 gives
    // 4, here for the selected receiver.
    case 54: case 55: case 56: case 57: case 58:
        if (model)
            emit model->mixerVfoMode(rx, int(function) - 54);
        break;
    case 59: if (model) model->setVox(rx, !model->vox(rx)); break;
    case 60: if (model) emit model->switchNF(rx); break;
    // mainDial reads this box and the next one at each report. With both ticked, adaptive tuning
    // is the one that applies.
    case 61: ui.chbAdaptive->toggle(); break;
    case 62: ui.chbFine->toggle(); break;
    default: break;
    }
}

// Runs one dial function for a turn. The sign of steps is the direction, and most cases multiply
// it by a step size from the page.
void PultexControl::callFunctionDial(unsigned int function, int steps)
{
    if (function == 0 || function >= unsigned(DialFunctions))
        return;
    const Ui_PultexOptions& ui = m_options->ui;
    const unsigned int rx = currentRx();
    tarvCommand& cmd = *m_cmd;
    switch (function) {
    case 1:
        if (DeviceManagerAbstract* model = m_model.load()) {
            // The volume is read, moved and kept between -60 and 0. At -10 with a step of 2, three
            // steps up give -4, while six would give 2 and stop at 0.
            const double dB = model->mainVolume() + steps * ui.sbVolumeStep->value();
            model->setMainVolume(std::min(0.0, std::max(-60.0, dB)));
        }
        break;
    case 2: cmd.panelMicGain(rx, steps * ui.sbMicGainStep->value()); break;
    case 3: cmd.panelSql(rx, steps * ui.sbSqlStep->value()); break;
    case 4: cmd.panelFilterLow(rx, steps * ui.sbFilterLowStep->value()); break;
    case 5: cmd.panelFilterHigh(rx, steps * ui.sbFilterHighStep->value()); break;
    case 6: cmd.panelFilterWidth(rx, steps * ui.sbFilterWidthStep->value()); break;
    case 7: cmd.panelFilterShift(rx, steps * ui.sbFilterShiftStep->value()); break;
    case 8: cmd.panelDrive(rx, steps * ui.sbDriveStep->value()); break;
    // Takes the same way as the main dial's plain IF tuning, so RIT, XIT and the lock are
    // respected there.
    case 9: setFuncDial9(steps); break;
    case 10: cmd.panelRF(rx, steps * ui.sbRfGainStep->value()); break;
    // Speed and the two offsets below take the bare step count, without a step size from the page.
    case 11: cmd.panelCwSpeed(rx, steps); break;
    case 12: cmd.panelRitValue(rx, 0, steps); break;
    case 13: cmd.panelXitValue(rx, 0, steps); break;
    default: break;
    }
}

// Moves the offset or the IF, whichever the radio's state calls for. It serves the main dial
// through onDdsValue and any dial with function 9 through setFuncDial9.
void PultexControl::ifFunction(int steps)
{
    DeviceManagerAbstract* model = m_model.load();
    if (!model)
        return;
    const unsigned int rx = currentRx();
    // RIT comes first: when it is on, its offset moves whether or not XIT is on. With both off the
    // IF itself moves. With only XIT on its offset moves, unless the receiver is locked, in which
    // case the turn does nothing.
    if (model->rit(rx))
        m_cmd->panelRitFromIfValue(rx, 0, steps);
    else if (!model->xit(rx))
        m_cmd->panelIF(rx, steps);
    else if (!model->lock(rx))
        m_cmd->panelXitFromIfValue(rx, 0, steps);
}

void PultexControl::setFuncDial9(int value)
{
    // Must not go through callFunctionDial like the other dial slots: case 9 there calls this
    // slot, and the two would call each other without end.
    ifFunction(value);
}

// The number in these slots' names is one above the function they run: this one runs 1, "Band Up".
// The rule holds up to setFuncButton25 and again from setFuncButton34.
void PultexControl::setFuncButton2()
{
    callFunctionButton(1);
}

void PultexControl::setFuncButton3()
{
    callFunctionButton(2);
}

void PultexControl::setFuncButton4()
{
    callFunctionButton(3);
}

void PultexControl::setFuncButton5()
{
    callFunctionButton(4);
}

void PultexControl::setFuncButton6()
{
    callFunctionButton(5);
}

void PultexControl::setFuncButton7()
{
    callFunctionButton(6);
}

void PultexControl::setFuncButton8()
{
    callFunctionButton(7);
}

void PultexControl::setFuncButton9()
{
    callFunctionButton(8);
}

void PultexControl::setFuncButton10()
{
    callFunctionButton(9);
}

void PultexControl::setFuncButton11()
{
    callFunctionButton(10);
}

void PultexControl::setFuncButton12()
{
    callFunctionButton(11);
}

void PultexControl::setFuncButton13()
{
    callFunctionButton(12);
}

void PultexControl::setFuncButton14()
{
    callFunctionButton(13);
}

void PultexControl::setFuncButton15()
{
    callFunctionButton(14);
}

void PultexControl::setFuncButton16()
{
    callFunctionButton(15);
}

void PultexControl::setFuncButton17()
{
    callFunctionButton(16);
}

void PultexControl::setFuncButton18()
{
    callFunctionButton(17);
}

void PultexControl::setFuncButton19()
{
    callFunctionButton(18);
}

void PultexControl::setFuncButton20()
{
    callFunctionButton(19);
}

void PultexControl::setFuncButton21()
{
    callFunctionButton(20);
}

void PultexControl::setFuncButton22()
{
    callFunctionButton(21);
}

void PultexControl::setFuncButton23()
{
    callFunctionButton(22);
}

void PultexControl::setFuncButton24()
{
    callFunctionButton(23);
}

void PultexControl::setFuncButton25()
{
    callFunctionButton(24);
}

// The numbering jumps here: slots 26 to 30 run functions 28 to 32, two above the slot's own
// number. This one is "Power On/Off".
void PultexControl::setFuncButton26()
{
    callFunctionButton(28);
}

void PultexControl::setFuncButton27()
{
    callFunctionButton(29);
}

void PultexControl::setFuncButton28()
{
    callFunctionButton(30);
}

void PultexControl::setFuncButton29()
{
    callFunctionButton(31);
}

void PultexControl::setFuncButton30()
{
    callFunctionButton(32);
}

// Slots 31 to 33 run the functions passed over before, 25 to 27, starting with "MOX".
void PultexControl::setFuncButton31()
{
    callFunctionButton(25);
}

void PultexControl::setFuncButton32()
{
    callFunctionButton(26);
}

void PultexControl::setFuncButton33()
{
    callFunctionButton(27);
}

// From here to the end each slot again runs the function one below its number.
void PultexControl::setFuncButton34()
{
    callFunctionButton(33);
}

void PultexControl::setFuncButton35()
{
    callFunctionButton(34);
}

void PultexControl::setFuncButton36()
{
    callFunctionButton(35);
}

void PultexControl::setFuncButton37()
{
    callFunctionButton(36);
}

void PultexControl::setFuncButton38()
{
    callFunctionButton(37);
}

void PultexControl::setFuncButton39()
{
    callFunctionButton(38);
}

void PultexControl::setFuncButton40()
{
    callFunctionButton(39);
}

void PultexControl::setFuncButton41()
{
    callFunctionButton(40);
}

void PultexControl::setFuncButton42()
{
    callFunctionButton(41);
}

void PultexControl::setFuncButton43()
{
    callFunctionButton(42);
}

void PultexControl::setFuncButton44()
{
    callFunctionButton(43);
}

void PultexControl::setFuncButton45()
{
    callFunctionButton(44);
}

void PultexControl::setFuncButton46()
{
    callFunctionButton(45);
}

void PultexControl::setFuncButton47()
{
    callFunctionButton(46);
}

// First of the five mixer slots, 48 to 52, which reach setMixerMode with modes 0 to 4.
void PultexControl::setFuncButton48()
{
    callFunctionButton(47);
}

void PultexControl::setFuncButton49()
{
    callFunctionButton(48);
}

void PultexControl::setFuncButton50()
{
    callFunctionButton(49);
}

void PultexControl::setFuncButton51()
{
    callFunctionButton(50);
}

void PultexControl::setFuncButton52()
{
    callFunctionButton(51);
}

void PultexControl::setFuncButton53()
{
    callFunctionButton(52);
}

void PultexControl::setFuncButton54()
{
    callFunctionButton(53);
}

// First of the five VFO listening slots, 55 to 59, which emit mixerVfoMode with modes 0 to 4.
void PultexControl::setFuncButton55()
{
    callFunctionButton(54);
}

void PultexControl::setFuncButton56()
{
    callFunctionButton(55);
}

void PultexControl::setFuncButton57()
{
    callFunctionButton(56);
}

void PultexControl::setFuncButton58()
{
    callFunctionButton(57);
}

void PultexControl::setFuncButton59()
{
    callFunctionButton(58);
}

void PultexControl::setFuncButton60()
{
    callFunctionButton(59);
}

void PultexControl::setFuncButton61()
{
    callFunctionButton(60);
}

void PultexControl::setFuncButton62()
{
    callFunctionButton(61);
}

// The highest function, 62, one below the limit that callFunctionButton checks.
void PultexControl::setFuncButton63()
{
    callFunctionButton(62);
}

// Dial slots carry the number of their function without the shift of the key slots, so this one
// runs 1, "Volume".
void PultexControl::setFuncDial1(int value)
{
    callFunctionDial(1, value);
}

void PultexControl::setFuncDial2(int value)
{
    callFunctionDial(2, value);
}

void PultexControl::setFuncDial3(int value)
{
    callFunctionDial(3, value);
}

void PultexControl::setFuncDial4(int value)
{
    callFunctionDial(4, value);
}

void PultexControl::setFuncDial5(int value)
{
    callFunctionDial(5, value);
}

void PultexControl::setFuncDial6(int value)
{
    callFunctionDial(6, value);
}

void PultexControl::setFuncDial7(int value)
{
    callFunctionDial(7, value);
}

void PultexControl::setFuncDial8(int value)
{
    callFunctionDial(8, value);
}

// Follows number 8 directly, as setFuncDial9 stands above beside ifFunction.
void PultexControl::setFuncDial10(int value)
{
    callFunctionDial(10, value);
}

void PultexControl::setFuncDial11(int value)
{
    callFunctionDial(11, value);
}

void PultexControl::setFuncDial12(int value)
{
    callFunctionDial(12, value);
}

// The last dial function. DialFunctions is 14 because it also counts the unused 0.
void PultexControl::setFuncDial13(int value)
{
    callFunctionDial(13, value);
}
