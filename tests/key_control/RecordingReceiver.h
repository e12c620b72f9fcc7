#pragma once

#include "KeyControlItem.h"

#include <QString>
#include <QStringList>

#include <functional>

// A receiver of the key and knob hubs that writes every call it gets into a
// shared log as "<name> <operation>(<arguments>)", in the order of the calls.
// Its RIT and XIT answers are set by the test.
class RecordingReceiver : public KeyControlItem
{
public:
    RecordingReceiver(QString name, QStringList* log) : m_name(std::move(name)), m_log(log) {}

    bool ritAnswer = false;
    bool xitAnswer = false;
    // Runs after a call is written down (a receiver that removes another).
    std::function<void(const QString& call)> after;

    void showRxEqChanged() override;
    void showTxEqChanged() override;
    void showMixerChanged() override;
    void showAgcChanged() override;
    void showReceiverChanged() override;
    void showTransmitterChanged() override;
    void showDspOptChanged() override;
    void showMicCwOptChanged() override;
    void showVoxCmpOptChanged() override;
    void showTunerOptChanged() override;
    void showModulationOptChanged() override;
    void showSetFreqOptChanged() override;
    void showMemoryOptChanged() override;
    void enableRxEqChanged(int trx) override;
    void enableTxEqChanged(int trx) override;
    void switchMox(int trx) override;
    void switchTune(int trx) override;
    void switchMute() override;
    void switchMon() override;
    void switchAgc(int trx) override;
    void switchOffAgc(int trx) override;
    void switchAtt() override;
    void switchPa() override;
    void switchAnt() override;
    void switchMic() override;
    void switchVox() override;
    void switchXvtr() override;
    void switchWF() override;
    void switchVhfLna() override;
    void switchMemIn() override;
    void switchMemRead() override;
    void switchLock(int trx) override;
    void switchNb1(int trx) override;
    void switchNb2(int trx) override;
    void switchAnf(int trx) override;
    void switchTnf(int trx) override;
    void switchBin(int trx) override;
    void switchNr(int trx) override;
    void switchSql(int trx) override;
    void switchCmp(int trx) override;
    void switchIQ(int trx) override;
    void switchStep(int trx) override;
    void switchZoomAdd(int trx) override;
    void switchZoomSub(int trx) override;
    void switchModDown(int trx) override;
    void switchModUp(int trx) override;
    void switchFilterDown(int trx) override;
    void switchFilterUp(int trx) override;
    void switchSubRx(int trx) override;
    void switchAtoB(int trx) override;
    void switchBtoA(int trx) override;
    void switchAswapB(int trx) override;
    void switchTxB(int trx) override;
    void switchSplit(int trx) override;
    void switchRit(int trx) override;
    void switchXit(int trx) override;
    bool getRitEnable(int trx) override;
    bool getXitEnable(int trx) override;
    void resetRit(int trx) override;
    void resetXit(int trx) override;
    void executeFunction(KeyControlItem::CustomFunction function) override;
    void switchBand(int trx, KeyControlItem::BandID band) override;
    void onStepsVOX(int steps) override;
    void onStepsCOMP(int steps) override;
    void onStepsNB1(int steps) override;
    void onStepsNB2(int steps) override;
    void onEnterFreq() override;

private:
    void note(const QString& call);

    const QString m_name;
    QStringList* const m_log;
};
