// The relay slots of the device host: commands from the host's bus object
// to the current device, and the linked device's reports back to the bus.

#include "DeviceControl.h"

#include "tarvCommand.h"

#include <QComboBox>

// Kinds of dispatch (see the class comment). Each evaluates to the current
// device or returns from the slot.
#define RELAY_FORWARD()                                                        \
    DeviceAbstract* device = current();                                        \
    if (!device)                                                               \
        return;

#define RELAY_FROM_BUS()                                                       \
    DeviceAbstract* device = current();                                        \
    if (!device || !fromBus())                                                 \
        return;

#define RELAY_REPORT()                                                         \
    if (!current())                                                            \
        return;

// Two-way: from the bus the device is called; the device's own report is
// sent back as the bus command.
#define RELAY_TWO_WAY(deviceCall, busCall)                                     \
    DeviceAbstract* device = current();                                        \
    if (!device)                                                               \
        return;                                                                \
    if (fromBus())                                                             \
        device->deviceCall;                                                    \
    else                                                                       \
        m_cmd->busCall;

// Power and transceiver-wide commands

void DeviceControl::setOpen()
{
    RELAY_FROM_BUS()
    if (!device->open()) {
        emit stop(false);
        m_chooser->setEnabled(true);
    }
}

void DeviceControl::setStart()
{
    RELAY_FROM_BUS()
    if (!device->start()) {
        emit stop(false);
        m_chooser->setEnabled(true);
    }
}

void DeviceControl::setClose()
{
    DeviceAbstract* device = current();
    if (!device)
        return;
    if (fromBus())
        device->close();
    else if (sender() == device)
        m_cmd->close();
    m_chooser->setEnabled(true);
}

void DeviceControl::setStop()
{
    DeviceAbstract* device = current();
    if (!device)
        return;
    if (fromBus())
        device->stop();
    m_chooser->setEnabled(true);
}

void DeviceControl::trxMode(uint tranceiver, uint ptt, bool state)
{
    RELAY_FORWARD()
    device->setTrxMode(tranceiver, ptt, state);
}

void DeviceControl::tonMode(uint tranceiver, uint ptt, bool state)
{
    RELAY_FORWARD()
    device->setTonMode(tranceiver, ptt, state);
}

void DeviceControl::setGenTX(bool state)
{
    RELAY_FROM_BUS()
    device->setGenTX(state);
}

void DeviceControl::setPreamp(uint index)
{
    RELAY_FROM_BUS()
    device->setPreamp(index);
}

void DeviceControl::rxAntSw(uint index)
{
    RELAY_FORWARD()
    device->setRxAntSw(index);
}

void DeviceControl::txAntSw(uint index)
{
    RELAY_FORWARD()
    device->setTxAntSw(index);
}

void DeviceControl::setBandScope(bool enable, qulonglong freq, uint decimate)
{
    RELAY_FORWARD()
    device->setBandScope(enable, freq, decimate);
}

void DeviceControl::setFFtSize(uint value)
{
    RELAY_FORWARD()
    device->setFftSize(value);
}

void DeviceControl::setFftAveragingType(uint size)
{
    RELAY_FORWARD()
    device->setFftAveragingType(size);
}

void DeviceControl::setFftAveragingNum(uint size)
{
    RELAY_FORWARD()
    device->setFftAveragingNum(size);
}

void DeviceControl::setFftUpdateTime(uint size)
{
    RELAY_FORWARD()
    device->setFftUpdateTime(size);
}

void DeviceControl::setScEnable(bool state)
{
    RELAY_FROM_BUS()
    device->setScEnable(state);
}

void DeviceControl::setScSampleRate(double value)
{
    RELAY_FROM_BUS()
    device->setScSampleRate(value);
}

void DeviceControl::setIqWriter(bool state, int channel)
{
    RELAY_FORWARD()
    device->writeIQ(state, channel);
}

void DeviceControl::setMonEnableInSsbForVac(bool state)
{
    RELAY_FROM_BUS()
    device->setMonEnableInSsbForVac(state);
}

void DeviceControl::setMonEnableInSsbForVoiceRecorder(bool state)
{
    RELAY_FROM_BUS()
    device->setMonEnableInSsbForVoiceRecorder(state);
}

void DeviceControl::setLineOutEnable(uint tranceiver, bool state)
{
    RELAY_FORWARD()
    device->setLineOutEnable(tranceiver, state);
}

void DeviceControl::setLineOutSampleRate(uint tranceiver, double freq)
{
    RELAY_FORWARD()
    device->setLineOutSampleRate(tranceiver, freq);
}

// Receive commands

void DeviceControl::receiverEnabled(uint receiver, bool state)
{
    RELAY_FROM_BUS()
    device->receiverEnabled(receiver, state);
}

void DeviceControl::receiverChannelEnable(uint receiver, uint channel, bool state)
{
    RELAY_FROM_BUS()
    device->receiverChannelEnable(receiver, channel, state);
}

void DeviceControl::setRxFreq(uint ch, double value)
{
    RELAY_FROM_BUS()
    device->setRxFreq(int(ch), value);
}

void DeviceControl::setDownConverter(uint receiver, uint channel, double value)
{
    RELAY_FROM_BUS()
    device->setDownConverter(receiver, channel, value);
}

void DeviceControl::setBandFilter(uint receiver, uint channel, double low, double high)
{
    RELAY_FROM_BUS()
    device->setBandFilterIf(receiver, channel, low, high);
}

void DeviceControl::setDspMode(uint receiver, uint channel, uint value)
{
    RELAY_FROM_BUS()
    device->setDspMode(receiver, channel, value);
}

void DeviceControl::setAgcGain(uint receiver, uint channel, int value)
{
    RELAY_FROM_BUS()
    device->setAgcGain(receiver, channel, value);
}

void DeviceControl::setAgcMode(uint receiver, uint channel, uint value)
{
    RELAY_FROM_BUS()
    device->setAgcMode(receiver, channel, value);
}

void DeviceControl::setRit(uint receiver, uint channel, int value)
{
    RELAY_FROM_BUS()
    device->setRit(receiver, channel, double(value));
}

void DeviceControl::setXit(uint receiver, uint channel, int value)
{
    RELAY_FROM_BUS()
    device->setXit(receiver, channel, double(value));
}

void DeviceControl::setSplit(uint transmitter, bool state)
{
    RELAY_FROM_BUS()
    device->setSplit(transmitter, state);
}

void DeviceControl::setVolume(uint receiver, int channel, int value)
{
    RELAY_FORWARD()
    if (channel < 0)
        device->setMainVolume(value);
    else
        device->setVolume(receiver, uint(channel), value);
}

void DeviceControl::setBalance(uint receiver, int channel, int value)
{
    RELAY_FORWARD()
    device->setBalance(receiver, uint(channel), value);
}

void DeviceControl::setMute(uint receiver, int channel, bool state)
{
    RELAY_FORWARD()
    device->setMute(receiver, channel, state);
}

void DeviceControl::setBin(uint receiver, bool state)
{
    RELAY_FROM_BUS()
    device->setBin(receiver, state);
}

void DeviceControl::setNb1(uint receiver, bool state)
{
    RELAY_FROM_BUS()
    device->setNb1(receiver, state);
}

void DeviceControl::setNb2(uint receiver, bool state)
{
    RELAY_FROM_BUS()
    device->setNb2(receiver, state);
}

void DeviceControl::setNr(uint receiver, bool state)
{
    RELAY_FROM_BUS()
    device->setNr(receiver, state);
}

void DeviceControl::setAnf(uint receiver, bool state)
{
    RELAY_FROM_BUS()
    device->setAnf(receiver, state);
}

void DeviceControl::setSqlEnable(uint receiver, uint channel, bool state)
{
    RELAY_FROM_BUS()
    device->setSqlEnable(receiver, channel, state);
}

void DeviceControl::setSqlValue(uint receiver, uint channel, int value)
{
    RELAY_FROM_BUS()
    device->setSqlValue(receiver, channel, value);
}

void DeviceControl::setEqualizerEnable(uint receiver, bool state)
{
    RELAY_FROM_BUS()
    device->setEqualizerEnable(receiver, state);
}

void DeviceControl::setEqualizerGains(uint receiver, QList<int> values)
{
    RELAY_FROM_BUS()
    device->setEqualizerGains(receiver, values);
}

void DeviceControl::setEnableRxCTCSS(uint receiver, bool state)
{
    RELAY_FROM_BUS()
    device->setEnableCTCSS(int(receiver), state);
}

void DeviceControl::setToneRxCTCSS(uint receiver, int index)
{
    RELAY_FROM_BUS()
    device->setToneCTCSS(int(receiver), index);
}

void DeviceControl::setEnableTxCTCSS(uint receiver, bool state)
{
    RELAY_FROM_BUS()
    device->setEnableTxCTCSS(int(receiver), state);
}

void DeviceControl::setToneTxCTCSS(uint receiver, int index)
{
    RELAY_FROM_BUS()
    device->setToneTxCTCSS(int(receiver), index);
}

void DeviceControl::setWfmStereo(uint receiver, bool state)
{
    RELAY_FORWARD()
    device->setWfmStereo(receiver, state);
}

void DeviceControl::setBurstToneEnable(uint tranceiver, bool state)
{
    RELAY_FORWARD()
    device->setBurstToneEnable(tranceiver, state);
}

void DeviceControl::setBurstToneParam(uint tranceiver, double freq, double deviation)
{
    RELAY_FORWARD()
    device->setBurstToneParam(tranceiver, freq, deviation);
}

void DeviceControl::setVoicePlay(uint receiver, bool state)
{
    RELAY_TWO_WAY(setVoicePlay(receiver, state), voicePlay(receiver, state))
}

void DeviceControl::setVoiceRec(uint receiver, bool state)
{
    RELAY_TWO_WAY(setVoiceRec(receiver, state), voiceRec(receiver, state))
}

// Transmit commands

void DeviceControl::setTxFreq(uint transmitter, double value)
{
    RELAY_FROM_BUS()
    // A frequency below zero has no meaning here; it is sent as 0 rather
    // than wrapped to a huge unsigned value.
    device->setTxFreq(int(transmitter), value > 0.0 ? quint64(value) : 0);
}

void DeviceControl::setDrive(uint transmitter, uint value)
{
    RELAY_TWO_WAY(setDrive(transmitter, value), txDrive(transmitter, value))
}

void DeviceControl::setToneDrive(uint transmitter, uint value)
{
    RELAY_TWO_WAY(setToneDrive(transmitter, value), txToneDrive(transmitter, value))
}

void DeviceControl::setTxMicId(uint channel, uint index)
{
    RELAY_TWO_WAY(setMicId(channel, index), txMic(channel, index))
}

void DeviceControl::setTxMicGain(uint channel, int value)
{
    RELAY_TWO_WAY(setMicGain(channel, value), txMicValue(channel, value))
}

void DeviceControl::setTxMicAgcEnable(uint transmitter, bool state)
{
    RELAY_TWO_WAY(setMicAgcEnable(transmitter, state), txMicAgcEnable(transmitter, state))
}

void DeviceControl::setTxMon(uint channel, bool state)
{
    Q_UNUSED(channel)
    RELAY_FORWARD()
    device->setMonEnable(state);
}

void DeviceControl::setTxMonValue(uint channel, int value)
{
    Q_UNUSED(channel)
    RELAY_FORWARD()
    device->setMonValue(value);
}

void DeviceControl::setTxEqualizerEnable(uint receiver, bool state)
{
    RELAY_TWO_WAY(setTxEqualizer(receiver, state), txEqualizer(receiver, state))
}

void DeviceControl::setTxEqualizerGains(uint receiver, QList<int> values)
{
    RELAY_FROM_BUS()
    device->setTxEqualizer(receiver, values);
}

void DeviceControl::setTxVox(uint transmitter, bool state)
{
    RELAY_TWO_WAY(setVoxEnable(transmitter, state), txVox(transmitter, state))
}

void DeviceControl::setVacEnable(uint tranceiver, bool state)
{
    RELAY_TWO_WAY(vacEnable(tranceiver, state), vacEnable(tranceiver, state))
}

void DeviceControl::setCompressorEnable(uint transmitter, bool state)
{
    RELAY_TWO_WAY(setCompressorEnable(transmitter, state), txComp(transmitter, state))
}

void DeviceControl::setCompressorValue(uint transmitter, int value)
{
    RELAY_TWO_WAY(setCompressorValue(transmitter, value), txCompVal(transmitter, value))
}

void DeviceControl::setCompressorThreshold(uint transmitter, int value)
{
    RELAY_TWO_WAY(setCompressorThreshold(transmitter, value), txCompThr(transmitter, value))
}

void DeviceControl::setCompressorClip(uint channel, int dB)
{
    RELAY_FORWARD()
    device->setCompressorClip(channel, dB);
}

void DeviceControl::setPA(uint transmitter, bool state)
{
    RELAY_FROM_BUS()
    device->setPA(transmitter, state);
}

// Reports of the linked device

void DeviceControl::setSampleRate(double value)
{
    DeviceAbstract* device = current();
    if (!device || sender() != device)
        return;
    m_cmd->sampleRate(value);
}

void DeviceControl::moxChacked(uint tranceiver, bool state)
{
    RELAY_REPORT()
    m_cmd->moxChacked(tranceiver, state);
}

void DeviceControl::moxEnable(uint tranceiver, bool state)
{
    RELAY_REPORT()
    m_cmd->moxEnable(tranceiver, state);
}

void DeviceControl::trxLock(uint tranceiver, bool state)
{
    RELAY_REPORT()
    m_cmd->trxLock(tranceiver, state);
}

void DeviceControl::setProgKeyer(uint tranceiver, bool keyer)
{
    RELAY_REPORT()
    m_cmd->cwKeyProg(tranceiver, keyer);
}

void DeviceControl::setProgKeyer(uint tranceiver, bool dash, bool dot)
{
    RELAY_REPORT()
    m_cmd->cwKeyProgDashDot(tranceiver, dash, dot);
}

void DeviceControl::setDigOffset(int diglOffset, int diguOffset)
{
    RELAY_REPORT()
    m_cmd->rxDigOffset(diglOffset, diguOffset);
}

// Meters and sensors are sent without any test, also while the chooser is
// locked.

void DeviceControl::setDbmMeter(uint receiver, uint channel, double value)
{
    m_cmd->meterDbm(receiver, channel, value);
}

void DeviceControl::setAdcMeter(uint receiver, uint channel, double i, double q)
{
    m_cmd->meterAdc(receiver, channel, i, q);
}

void DeviceControl::powerMeter(uint transmitter, uint channel, double value)
{
    m_cmd->meterPower(transmitter, channel, value);
}

void DeviceControl::swrMeter(uint transmitter, uint channel, double value)
{
    m_cmd->meterSwr(transmitter, channel, value);
}

void DeviceControl::micMeter(uint transmitter, uint channel, double value)
{
    m_cmd->meterMic(transmitter, channel, value);
}

void DeviceControl::temperatureMeter(double value)
{
    m_cmd->sensorTemperature(value);
}

void DeviceControl::UpitMeter(double value)
{
    m_cmd->sensorUpit(value);
}

void DeviceControl::IpitMeter(double value)
{
    m_cmd->sensorIpit(value);
}

void DeviceControl::setTxBandFilter(uint tranceiver, int low, int high)
{
    m_cmd->txBandFilter(tranceiver, low, high);
}

void DeviceControl::changedPreampMode()
{
    m_cmd->updatePreampMode();
}
