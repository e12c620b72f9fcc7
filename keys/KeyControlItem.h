#pragma once

// What a user interface that shows the front panel's functions offers the
// key dispatcher (KeyControl) and the knob hub (KnobControl). A receiver
// implements every operation and registers itself with
// KeyControl::addControlItem for the keys and by appending itself to
// KnobControl's `receivers` for the VOX, compressor and noise-blanker knobs.
// Arguments named trx are the transceiver index 0 or 1 the keys act on.
//
// Neither hub owns a receiver. A receiver that is destroyed leaves both
// lists on its own (this class's destructor), so a hub never calls it
// afterwards. GUI thread only.
class KeyControlItem
{
public:
    // The 21 assignable keys: 0..20 their short presses, 21..41 their long
    // presses. What each value does is the receiver's assignment.
    enum CustomFunction { FirstCustomFunction = 0, LongCustomFunction = 21, LastCustomFunction = 41 };
    // The band keys, in the order of the panel (there is no 60 m key).
    enum BandID {
        Band160M = 0, Band80M, Band40M, Band30M, Band20M, Band17M, Band15M, Band12M, Band10M, Band6M, Band2M
    };

    KeyControlItem() = default;
    KeyControlItem(const KeyControlItem&) = delete;
    KeyControlItem& operator=(const KeyControlItem&) = delete;
    virtual ~KeyControlItem();

    virtual void showRxEqChanged() = 0;
    virtual void showTxEqChanged() = 0;
    virtual void showMixerChanged() = 0;
    virtual void showAgcChanged() = 0;
    virtual void showReceiverChanged() = 0;
    virtual void showTransmitterChanged() = 0;
    virtual void showDspOptChanged() = 0;
    virtual void showMicCwOptChanged() = 0;
    virtual void showVoxCmpOptChanged() = 0;
    virtual void showTunerOptChanged() = 0;
    virtual void showModulationOptChanged() = 0;
    virtual void showSetFreqOptChanged() = 0;
    virtual void showMemoryOptChanged() = 0;
    virtual void enableRxEqChanged(int trx) = 0;
    virtual void enableTxEqChanged(int trx) = 0;
    virtual void switchMox(int trx) = 0;
    virtual void switchTune(int trx) = 0;
    virtual void switchMute() = 0;
    virtual void switchMon() = 0;
    virtual void switchAgc(int trx) = 0;
    virtual void switchOffAgc(int trx) = 0;
    virtual void switchAtt() = 0;
    virtual void switchPa() = 0;
    virtual void switchAnt() = 0;
    virtual void switchMic() = 0;
    virtual void switchVox() = 0;
    virtual void switchXvtr() = 0;
    virtual void switchWF() = 0;
    virtual void switchVhfLna() = 0;
    virtual void switchMemIn() = 0;
    virtual void switchMemRead() = 0;
    virtual void switchLock(int trx) = 0;
    virtual void switchNb1(int trx) = 0;
    virtual void switchNb2(int trx) = 0;
    virtual void switchAnf(int trx) = 0;
    virtual void switchTnf(int trx) = 0;
    virtual void switchBin(int trx) = 0;
    virtual void switchNr(int trx) = 0;
    virtual void switchSql(int trx) = 0;
    virtual void switchCmp(int trx) = 0;
    virtual void switchIQ(int trx) = 0;
    virtual void switchStep(int trx) = 0;
    virtual void switchZoomAdd(int trx) = 0;
    virtual void switchZoomSub(int trx) = 0;
    virtual void switchModDown(int trx) = 0;
    virtual void switchModUp(int trx) = 0;
    virtual void switchFilterDown(int trx) = 0;
    virtual void switchFilterUp(int trx) = 0;
    virtual void switchSubRx(int trx) = 0;
    virtual void switchAtoB(int trx) = 0;
    virtual void switchBtoA(int trx) = 0;
    virtual void switchAswapB(int trx) = 0;
    virtual void switchTxB(int trx) = 0;
    virtual void switchSplit(int trx) = 0;
    virtual void switchRit(int trx) = 0;
    virtual void switchXit(int trx) = 0;
    // The receiver's RIT / XIT on-flag of the transceiver.
    virtual bool getRitEnable(int trx) = 0;
    virtual bool getXitEnable(int trx) = 0;
    virtual void resetRit(int trx) = 0;
    virtual void resetXit(int trx) = 0;
    virtual void executeFunction(KeyControlItem::CustomFunction function) = 0;
    virtual void switchBand(int trx, KeyControlItem::BandID band) = 0;
    // Knob steps of the VOX, compressor and noise-blanker knobs.
    virtual void onStepsVOX(int steps) = 0;
    virtual void onStepsCOMP(int steps) = 0;
    virtual void onStepsNB1(int steps) = 0;
    virtual void onStepsNB2(int steps) = 0;
    virtual void onEnterFreq() = 0;
};
