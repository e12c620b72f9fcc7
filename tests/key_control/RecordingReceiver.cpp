#include "RecordingReceiver.h"

void RecordingReceiver::note(const QString& call)
{
    m_log->append(m_name + QLatin1Char(' ') + call);
    if (after)
        after(call);
}

void RecordingReceiver::showRxEqChanged()
{
    note(QStringLiteral("showRxEqChanged()"));
}

void RecordingReceiver::showTxEqChanged()
{
    note(QStringLiteral("showTxEqChanged()"));
}

void RecordingReceiver::showMixerChanged()
{
    note(QStringLiteral("showMixerChanged()"));
}

void RecordingReceiver::showAgcChanged()
{
    note(QStringLiteral("showAgcChanged()"));
}

void RecordingReceiver::showReceiverChanged()
{
    note(QStringLiteral("showReceiverChanged()"));
}

void RecordingReceiver::showTransmitterChanged()
{
    note(QStringLiteral("showTransmitterChanged()"));
}

void RecordingReceiver::showDspOptChanged()
{
    note(QStringLiteral("showDspOptChanged()"));
}

void RecordingReceiver::showMicCwOptChanged()
{
    note(QStringLiteral("showMicCwOptChanged()"));
}

void RecordingReceiver::showVoxCmpOptChanged()
{
    note(QStringLiteral("showVoxCmpOptChanged()"));
}

void RecordingReceiver::showTunerOptChanged()
{
    note(QStringLiteral("showTunerOptChanged()"));
}

void RecordingReceiver::showModulationOptChanged()
{
    note(QStringLiteral("showModulationOptChanged()"));
}

void RecordingReceiver::showSetFreqOptChanged()
{
    note(QStringLiteral("showSetFreqOptChanged()"));
}

void RecordingReceiver::showMemoryOptChanged()
{
    note(QStringLiteral("showMemoryOptChanged()"));
}

void RecordingReceiver::enableRxEqChanged(int trx)
{
    note(QStringLiteral("enableRxEqChanged(%1)").arg(int(trx)));
}

void RecordingReceiver::enableTxEqChanged(int trx)
{
    note(QStringLiteral("enableTxEqChanged(%1)").arg(int(trx)));
}

void RecordingReceiver::switchMox(int trx)
{
    note(QStringLiteral("switchMox(%1)").arg(int(trx)));
}

void RecordingReceiver::switchTune(int trx)
{
    note(QStringLiteral("switchTune(%1)").arg(int(trx)));
}

void RecordingReceiver::switchMute()
{
    note(QStringLiteral("switchMute()"));
}

void RecordingReceiver::switchMon()
{
    note(QStringLiteral("switchMon()"));
}

void RecordingReceiver::switchAgc(int trx)
{
    note(QStringLiteral("switchAgc(%1)").arg(int(trx)));
}

void RecordingReceiver::switchOffAgc(int trx)
{
    note(QStringLiteral("switchOffAgc(%1)").arg(int(trx)));
}

void RecordingReceiver::switchAtt()
{
    note(QStringLiteral("switchAtt()"));
}

void RecordingReceiver::switchPa()
{
    note(QStringLiteral("switchPa()"));
}

void RecordingReceiver::switchAnt()
{
    note(QStringLiteral("switchAnt()"));
}

void RecordingReceiver::switchMic()
{
    note(QStringLiteral("switchMic()"));
}

void RecordingReceiver::switchVox()
{
    note(QStringLiteral("switchVox()"));
}

void RecordingReceiver::switchXvtr()
{
    note(QStringLiteral("switchXvtr()"));
}

void RecordingReceiver::switchWF()
{
    note(QStringLiteral("switchWF()"));
}

void RecordingReceiver::switchVhfLna()
{
    note(QStringLiteral("switchVhfLna()"));
}

void RecordingReceiver::switchMemIn()
{
    note(QStringLiteral("switchMemIn()"));
}

void RecordingReceiver::switchMemRead()
{
    note(QStringLiteral("switchMemRead()"));
}

void RecordingReceiver::switchLock(int trx)
{
    note(QStringLiteral("switchLock(%1)").arg(int(trx)));
}

void RecordingReceiver::switchNb1(int trx)
{
    note(QStringLiteral("switchNb1(%1)").arg(int(trx)));
}

void RecordingReceiver::switchNb2(int trx)
{
    note(QStringLiteral("switchNb2(%1)").arg(int(trx)));
}

void RecordingReceiver::switchAnf(int trx)
{
    note(QStringLiteral("switchAnf(%1)").arg(int(trx)));
}

void RecordingReceiver::switchTnf(int trx)
{
    note(QStringLiteral("switchTnf(%1)").arg(int(trx)));
}

void RecordingReceiver::switchBin(int trx)
{
    note(QStringLiteral("switchBin(%1)").arg(int(trx)));
}

void RecordingReceiver::switchNr(int trx)
{
    note(QStringLiteral("switchNr(%1)").arg(int(trx)));
}

void RecordingReceiver::switchSql(int trx)
{
    note(QStringLiteral("switchSql(%1)").arg(int(trx)));
}

void RecordingReceiver::switchCmp(int trx)
{
    note(QStringLiteral("switchCmp(%1)").arg(int(trx)));
}

void RecordingReceiver::switchIQ(int trx)
{
    note(QStringLiteral("switchIQ(%1)").arg(int(trx)));
}

void RecordingReceiver::switchStep(int trx)
{
    note(QStringLiteral("switchStep(%1)").arg(int(trx)));
}

void RecordingReceiver::switchZoomAdd(int trx)
{
    note(QStringLiteral("switchZoomAdd(%1)").arg(int(trx)));
}

void RecordingReceiver::switchZoomSub(int trx)
{
    note(QStringLiteral("switchZoomSub(%1)").arg(int(trx)));
}

void RecordingReceiver::switchModDown(int trx)
{
    note(QStringLiteral("switchModDown(%1)").arg(int(trx)));
}

void RecordingReceiver::switchModUp(int trx)
{
    note(QStringLiteral("switchModUp(%1)").arg(int(trx)));
}

void RecordingReceiver::switchFilterDown(int trx)
{
    note(QStringLiteral("switchFilterDown(%1)").arg(int(trx)));
}

void RecordingReceiver::switchFilterUp(int trx)
{
    note(QStringLiteral("switchFilterUp(%1)").arg(int(trx)));
}

void RecordingReceiver::switchSubRx(int trx)
{
    note(QStringLiteral("switchSubRx(%1)").arg(int(trx)));
}

void RecordingReceiver::switchAtoB(int trx)
{
    note(QStringLiteral("switchAtoB(%1)").arg(int(trx)));
}

void RecordingReceiver::switchBtoA(int trx)
{
    note(QStringLiteral("switchBtoA(%1)").arg(int(trx)));
}

void RecordingReceiver::switchAswapB(int trx)
{
    note(QStringLiteral("switchAswapB(%1)").arg(int(trx)));
}

void RecordingReceiver::switchTxB(int trx)
{
    note(QStringLiteral("switchTxB(%1)").arg(int(trx)));
}

void RecordingReceiver::switchSplit(int trx)
{
    note(QStringLiteral("switchSplit(%1)").arg(int(trx)));
}

void RecordingReceiver::switchRit(int trx)
{
    note(QStringLiteral("switchRit(%1)").arg(int(trx)));
}

void RecordingReceiver::switchXit(int trx)
{
    note(QStringLiteral("switchXit(%1)").arg(int(trx)));
}

bool RecordingReceiver::getRitEnable(int trx)
{
    note(QStringLiteral("getRitEnable(%1)").arg(int(trx)));
    return ritAnswer;
}

bool RecordingReceiver::getXitEnable(int trx)
{
    note(QStringLiteral("getXitEnable(%1)").arg(int(trx)));
    return xitAnswer;
}

void RecordingReceiver::resetRit(int trx)
{
    note(QStringLiteral("resetRit(%1)").arg(int(trx)));
}

void RecordingReceiver::resetXit(int trx)
{
    note(QStringLiteral("resetXit(%1)").arg(int(trx)));
}

void RecordingReceiver::executeFunction(KeyControlItem::CustomFunction function)
{
    note(QStringLiteral("executeFunction(%1)").arg(int(function)));
}

void RecordingReceiver::switchBand(int trx, KeyControlItem::BandID band)
{
    note(QStringLiteral("switchBand(%1,%2)").arg(int(trx)).arg(int(band)));
}

void RecordingReceiver::onStepsVOX(int steps)
{
    note(QStringLiteral("onStepsVOX(%1)").arg(int(steps)));
}

void RecordingReceiver::onStepsCOMP(int steps)
{
    note(QStringLiteral("onStepsCOMP(%1)").arg(int(steps)));
}

void RecordingReceiver::onStepsNB1(int steps)
{
    note(QStringLiteral("onStepsNB1(%1)").arg(int(steps)));
}

void RecordingReceiver::onStepsNB2(int steps)
{
    note(QStringLiteral("onStepsNB2(%1)").arg(int(steps)));
}

void RecordingReceiver::onEnterFreq()
{
    note(QStringLiteral("onEnterFreq()"));
}
