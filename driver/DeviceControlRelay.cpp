// The relay slots of the device host: commands from the host's bus object
// to the current device, and the linked device's reports back to the bus.

#include "DeviceControl.h"

#include "TciManager.h"
#include "TciTrxState.h"

#include "tarvCommand.h"

#include <QComboBox>
#include <QThread>
#include <QtDebug>

#include <algorithm>

// Kinds of dispatch (see the class comment). A setter's key is its
// receiver, channel or transmitter arguments, in parentheses: a held call is
// replaced by a later one of the same setter and key.
#define RELAY_KEY(...) {__VA_ARGS__}

// The key arrives in its own parentheses so that its commas do not split the macro's arguments:
// (receiver, channel) becomes the list {receiver, channel}. [=] copies the slot's arguments, so
// the call can run after the slot has returned. __func__ stands outside the lambda and therefore
// names the slot. The expansion is one statement that brings its own semicolon, so uses add none.
#define RELAY_FORWARD(key, deviceCall)                                         \
    relay(__func__, RELAY_KEY key, [=](DeviceAbstract* d) { d->deviceCall; });

// The return leaves the slot itself, so a call that fromBus() does not accept goes no further.
// This expands to two statements: as the body of an if it would need braces, unlike RELAY_FORWARD.
#define RELAY_FROM_BUS(key, deviceCall)                                        \
    if (!fromBus())                                                            \
        return;                                                                \
    RELAY_FORWARD(key, deviceCall)

// Tests only that there is a current device; the sender is not compared with it, as it is in
// setSampleRate and transmitConfirmed. The bus call has to stand after the macro, which returns
// from the slot.
#define RELAY_REPORT()                                                         \
    if (!current())                                                            \
        return;

// Two-way: from the bus the device is called; the device's own report is
// sent back as the bus command.
#define RELAY_TWO_WAY(key, deviceCall, busCall)                                \
    if (!current())                                                            \
        return;                                                                \
    if (fromBus()) {                                                           \
        RELAY_FORWARD(key, deviceCall)                                         \
    } else {                                                                   \
        m_cmd->busCall;                                                        \
    }

// Power and transceiver-wide commands

void DeviceControl::setOpen()
{
    // Opening goes straight to the device instead of through relay(), so it is not held back while
    // an operation waits.
    DeviceAbstract* device = current();
    if (!device || !fromBus())
        return;
    // A failed open emits stop(false) and unlocks the chooser, so that a device can be picked
    // again. On success the chooser is left as it was.
    if (!device->open()) {
        emit stop(false);
        m_chooser->setEnabled(true);
    }
}

void DeviceControl::setStart()
{
    DeviceAbstract* device = current();
    if (!device || !fromBus())
        return;
    // Handled as in setOpen: the result of start() is needed here at once, which a call held by
    // relay() could not give.
    if (!device->start()) {
        emit stop(false);
        m_chooser->setEnabled(true);
    }
}

// Works in both directions: a close from the bus closes the device, and a close signalled by the
// current device goes out as the bus command. The sender is compared so that a signal from another
// object, such as a device that has been replaced, does not reach the bus as a close. With a
// current device the chooser is unlocked whichever way the call came.
void DeviceControl::setClose()
{
    DeviceAbstract* device = current();
    if (!device)
        return;
    // The bus is tested first, so a close that came from it is not sent back to it from here.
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
    // A stop that does not come from the bus only unlocks the chooser; unlike in setClose, nothing
    // is sent on.
    if (fromBus())
        device->stop();
    m_chooser->setEnabled(true);
}

// There is no fromBus() test, so calls from other callers reach the device too. The key holds ptt
// as well as the transceiver: while an operation waits, trxMode(0, 1, true) and trxMode(0, 2,
// false) are both held, whereas a later trxMode(0, 1, false) replaces the first.
void DeviceControl::trxMode(uint tranceiver, uint ptt, bool state)
{
    RELAY_FORWARD((tranceiver, ptt), setTrxMode(tranceiver, ptt, state))
}

// A held call is named after its slot, so a tonMode call does not replace a trxMode call with the
// same transceiver and ptt.
void DeviceControl::tonMode(uint tranceiver, uint ptt, bool state)
{
    RELAY_FORWARD((tranceiver, ptt), setTonMode(tranceiver, ptt, state))
}

void DeviceControl::setGenTX(bool state)
{
    // With an empty key the held call is named by the slot alone, so one value is kept for the
    // whole device.
    RELAY_FROM_BUS((), setGenTX(state))
}

void DeviceControl::setPreamp(uint index)
{
    RELAY_FROM_BUS((), setPreamp(index))
}

void DeviceControl::rxAntSw(uint index)
{
    RELAY_FORWARD((), setRxAntSw(index))
}

void DeviceControl::txAntSw(uint index)
{
    RELAY_FORWARD((), setTxAntSw(index))
}

void DeviceControl::setBandScope(bool enable, qulonglong freq, uint decimate)
{
    // The three values travel in one call. A later held call replaces them together, so the device
    // does not get the frequency of one request with the decimation of another.
    RELAY_FORWARD((), setBandScope(enable, freq, decimate))
}

void DeviceControl::setFFtSize(uint value)
{
    RELAY_FORWARD((), setFftSize(value))
}

void DeviceControl::setFftAveragingType(uint size)
{
    RELAY_FORWARD((), setFftAveragingType(size))
}

void DeviceControl::setFftAveragingNum(uint size)
{
    RELAY_FORWARD((), setFftAveragingNum(size))
}

void DeviceControl::setFftUpdateTime(uint size)
{
    RELAY_FORWARD((), setFftUpdateTime(size))
}

void DeviceControl::setScEnable(bool state)
{
    RELAY_FROM_BUS((), setScEnable(state))
}

void DeviceControl::setScSampleRate(double value)
{
    RELAY_FROM_BUS((), setScSampleRate(value))
}

void DeviceControl::setIqWriter(bool state, int channel)
{
    // Only the channel is in the key, not the state: on and then off for channel 0 leaves just the
    // off, while a call for channel 1 is held beside it.
    RELAY_FORWARD((channel), writeIQ(state, channel))
}

void DeviceControl::setMonEnableInSsbForVac(bool state)
{
    RELAY_FROM_BUS((), setMonEnableInSsbForVac(state))
}

void DeviceControl::setMonEnableInSsbForVoiceRecorder(bool state)
{
    RELAY_FROM_BUS((), setMonEnableInSsbForVoiceRecorder(state))
}

void DeviceControl::setLineOutEnable(uint tranceiver, bool state)
{
    RELAY_FORWARD((tranceiver), setLineOutEnable(tranceiver, state))
}

void DeviceControl::setLineOutSampleRate(uint tranceiver, double freq)
{
    RELAY_FORWARD((tranceiver), setLineOutSampleRate(tranceiver, freq))
}

// Receive commands

void DeviceControl::receiverEnabled(uint receiver, bool state)
{
    RELAY_FROM_BUS((receiver), receiverEnabled(receiver, state))
}

void DeviceControl::receiverChannelEnable(uint receiver, uint channel, bool state)
{
    RELAY_FROM_BUS((receiver, channel), receiverChannelEnable(receiver, channel, state))
}

void DeviceControl::setRxFreq(uint ch, double value)
{
    // The frequency is left out of the key on purpose of replacement: 7010000, 7010050 and 7010100
    // for channel 0 during a wait leave one held call, "setRxFreq 0", with 7010100.
    RELAY_FROM_BUS((ch), setRxFreq(int(ch), value))
}

void DeviceControl::setDownConverter(uint receiver, uint channel, double value)
{
    RELAY_FROM_BUS((receiver, channel), setDownConverter(receiver, channel, value))
}

void DeviceControl::setBandFilter(uint receiver, uint channel, double low, double high)
{
    // Both edges go in one call, so a held filter is replaced as a pair and low and high stay
    // matched.
    RELAY_FROM_BUS((receiver, channel), setBandFilterIf(receiver, channel, low, high))
}

void DeviceControl::setDspMode(uint receiver, uint channel, uint value)
{
    RELAY_FROM_BUS((receiver, channel), setDspMode(receiver, channel, value))
}

void DeviceControl::setAgcGain(uint receiver, uint channel, int value)
{
    RELAY_FROM_BUS((receiver, channel), setAgcGain(receiver, channel, value))
}

void DeviceControl::setAgcMode(uint receiver, uint channel, uint value)
{
    RELAY_FROM_BUS((receiver, channel), setAgcMode(receiver, channel, value))
}

void DeviceControl::setRit(uint receiver, uint channel, int value)
{
    // The offset is signed and is passed on as a double: -150 becomes -150.0. setXit does the same
    // for its own device call.
    RELAY_FROM_BUS((receiver, channel), setRit(receiver, channel, double(value)))
}

void DeviceControl::setXit(uint receiver, uint channel, int value)
{
    RELAY_FROM_BUS((receiver, channel), setXit(receiver, channel, double(value)))
}

void DeviceControl::setSplit(uint transmitter, bool state)
{
    RELAY_FROM_BUS((transmitter), setSplit(transmitter, state))
}

// A negative channel selects the main volume; the receiver is then not used. The main volume is
// held as "setVolume" and a channel's as, for example, "setVolume 0 1", so neither replaces the
// other.
void DeviceControl::setVolume(uint receiver, int channel, int value)
{
    // The branches manage without braces because RELAY_FORWARD is a single statement. A semicolon
    // added after the first one would end the if and leave the else without a partner.
    if (channel < 0)
        RELAY_FORWARD((), setMainVolume(value))
    else
        RELAY_FORWARD((receiver, channel), setVolume(receiver, uint(channel), value))
}

void DeviceControl::setBalance(uint receiver, int channel, int value)
{
    RELAY_FORWARD((receiver, channel), setBalance(receiver, uint(channel), value))
}

void DeviceControl::setMute(uint receiver, int channel, bool state)
{
    // The channel is handed on as a signed number here, without the conversion to uint that
    // setVolume makes, so a negative channel reaches the device unchanged.
    RELAY_FORWARD((receiver, channel), setMute(receiver, channel, state))
}

void DeviceControl::setBin(uint receiver, bool state)
{
    RELAY_FROM_BUS((receiver), setBin(receiver, state))
}

void DeviceControl::setNb1(uint receiver, bool state)
{
    RELAY_FROM_BUS((receiver), setNb1(receiver, state))
}

void DeviceControl::setNb2(uint receiver, bool state)
{
    RELAY_FROM_BUS((receiver), setNb2(receiver, state))
}

void DeviceControl::setNr(uint receiver, bool state)
{
    RELAY_FROM_BUS((receiver), setNr(receiver, state))
}

void DeviceControl::setAnf(uint receiver, bool state)
{
    RELAY_FROM_BUS((receiver), setAnf(receiver, state))
}

void DeviceControl::setSqlEnable(uint receiver, uint channel, bool state)
{
    RELAY_FROM_BUS((receiver, channel), setSqlEnable(receiver, channel, state))
}

void DeviceControl::setSqlValue(uint receiver, uint channel, int value)
{
    RELAY_FROM_BUS((receiver, channel), setSqlValue(receiver, channel, value))
}

void DeviceControl::setEqualizerEnable(uint receiver, bool state)
{
    RELAY_FROM_BUS((receiver), setEqualizerEnable(receiver, state))
}

void DeviceControl::setEqualizerGains(uint receiver, QList<int> values)
{
    // The lambda holds its own copy of the list, so a held call keeps the gains as they were when
    // the slot was called. A later call replaces the whole set, not single bands.
    RELAY_FROM_BUS((receiver), setEqualizerGains(receiver, values))
}

void DeviceControl::setEnableRxCTCSS(uint receiver, bool state)
{
    // The device calls for the receive tone carry no Rx in their names; the transmit tone has its
    // own pair, setEnableTxCTCSS and setToneTxCTCSS.
    RELAY_FROM_BUS((receiver), setEnableCTCSS(int(receiver), state))
}

void DeviceControl::setToneRxCTCSS(uint receiver, int index)
{
    RELAY_FROM_BUS((receiver), setToneCTCSS(int(receiver), index))
}

void DeviceControl::setEnableTxCTCSS(uint receiver, bool state)
{
    RELAY_FROM_BUS((receiver), setEnableTxCTCSS(int(receiver), state))
}

void DeviceControl::setToneTxCTCSS(uint receiver, int index)
{
    RELAY_FROM_BUS((receiver), setToneTxCTCSS(int(receiver), index))
}

void DeviceControl::setWfmStereo(uint receiver, bool state)
{
    RELAY_FORWARD((receiver), setWfmStereo(receiver, state))
}

void DeviceControl::setBurstToneEnable(uint tranceiver, bool state)
{
    RELAY_FORWARD((tranceiver), setBurstToneEnable(tranceiver, state))
}

void DeviceControl::setBurstToneParam(uint tranceiver, double freq, double deviation)
{
    // Frequency and deviation are replaced together, while the switch in setBurstToneEnable is
    // held separately under its own name.
    RELAY_FORWARD((tranceiver), setBurstToneParam(tranceiver, freq, deviation))
}

void DeviceControl::setVoicePlay(uint receiver, bool state)
{
    // Each call takes one of two ways, so a command from the bus is not sent straight back to it.
    // Only the way to the device can be held by relay(); a report goes to the bus at once.
    RELAY_TWO_WAY((receiver), setVoicePlay(receiver, state), voicePlay(receiver, state))
}

void DeviceControl::setVoiceRec(uint receiver, bool state)
{
    RELAY_TWO_WAY((receiver), setVoiceRec(receiver, state), voiceRec(receiver, state))
}

// Transmit commands

void DeviceControl::setTxFreq(uint transmitter, double value)
{
    // A frequency below zero has no meaning here; it is sent as 0 rather
    // than wrapped to a huge unsigned value.
    RELAY_FROM_BUS((transmitter), setTxFreq(int(transmitter), value > 0.0 ? quint64(value) : 0))
}

void DeviceControl::setDrive(uint transmitter, uint value)
{
    // Whatever fromBus() does not accept counts as a report here; the sender is not compared with
    // the device.
    RELAY_TWO_WAY((transmitter), setDrive(transmitter, value), txDrive(transmitter, value))
}

void DeviceControl::setToneDrive(uint transmitter, uint value)
{
    RELAY_TWO_WAY((transmitter), setToneDrive(transmitter, value), txToneDrive(transmitter, value))
}

void DeviceControl::setTxMicId(uint channel, uint index)
{
    RELAY_TWO_WAY((channel), setMicId(channel, index), txMic(channel, index))
}

void DeviceControl::setTxMicGain(uint channel, int value)
{
    RELAY_TWO_WAY((channel), setMicGain(channel, value), txMicValue(channel, value))
}

void DeviceControl::setTxMicAgcEnable(uint transmitter, bool state)
{
    RELAY_TWO_WAY((transmitter), setMicAgcEnable(transmitter, state), txMicAgcEnable(transmitter, state))
}

void DeviceControl::setTxMon(uint channel, bool state)
{
    // The device call has no channel, which serves the key alone. Held calls for channels 0 and 1
    // are therefore both kept, and the one made last is applied last and decides.
    Q_UNUSED(channel)
    RELAY_FORWARD((channel), setMonEnable(state))
}

void DeviceControl::setTxMonValue(uint channel, int value)
{
    // As in setTxMon, the channel only tells held calls apart; the level set last is the one that
    // stays.
    Q_UNUSED(channel)
    RELAY_FORWARD((channel), setMonValue(value))
}

void DeviceControl::setTxEqualizerEnable(uint receiver, bool state)
{
    // The second argument picks the device's overload of setTxEqualizer: a bool switches it, the
    // QList<int> of setTxEqualizerGains sets its gains. Held calls of the two do not replace each
    // other, because the slot names differ.
    RELAY_TWO_WAY((receiver), setTxEqualizer(receiver, state), txEqualizer(receiver, state))
}

void DeviceControl::setTxEqualizerGains(uint receiver, QList<int> values)
{
    RELAY_FROM_BUS((receiver), setTxEqualizer(receiver, values))
}

void DeviceControl::setTxVox(uint transmitter, bool state)
{
    RELAY_TWO_WAY((transmitter), setVoxEnable(transmitter, state), txVox(transmitter, state))
}

void DeviceControl::setVacEnable(uint tranceiver, bool state)
{
    RELAY_TWO_WAY((tranceiver), vacEnable(tranceiver, state), vacEnable(tranceiver, state))
}

void DeviceControl::setCompressorEnable(uint transmitter, bool state)
{
    RELAY_TWO_WAY((transmitter), setCompressorEnable(transmitter, state), txComp(transmitter, state))
}

void DeviceControl::setCompressorValue(uint transmitter, int value)
{
    RELAY_TWO_WAY((transmitter), setCompressorValue(transmitter, value), txCompVal(transmitter, value))
}

void DeviceControl::setCompressorThreshold(uint transmitter, int value)
{
    RELAY_TWO_WAY((transmitter), setCompressorThreshold(transmitter, value), txCompThr(transmitter, value))
}

void DeviceControl::setCompressorClip(uint channel, int dB)
{
    // Goes to the device only: unlike the other compressor settings, the clip level has no way
    // back to the bus in this slot.
    RELAY_FORWARD((channel), setCompressorClip(channel, dB))
}

void DeviceControl::setPA(uint transmitter, bool state)
{
    RELAY_FROM_BUS((transmitter), setPA(transmitter, state))
}

// Reports of the linked device

void DeviceControl::setSampleRate(double value)
{
    DeviceAbstract* device = current();
    // Without the sender test a rate signalled by a device that is no longer current would be
    // passed on as the current one's.
    if (!device || sender() != device)
        return;
    m_cmd->sampleRate(value);
}

void DeviceControl::moxChacked(uint tranceiver, bool state)
{
    RELAY_REPORT()
    m_cmd->moxChacked(tranceiver, state);
}

// Only the current device's own word sets the on-air state. A trxMode or tonMode command does not
// touch it, so a transmit request that the device has not confirmed is not shown as transmitting.
void DeviceControl::transmitConfirmed(uint transmitter, bool onAir)
{
    if (!current() || sender() != current())
        return;
    // What the program reports of transmit and tune (the TCI state, and
    // through it the window's indicator and the CAT answers) follows it.
    TciManager::instance().trxState().setOnAir(transmitter, onAir);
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

// The overloads end in different bus commands: this one carries a single keyer state, the other
// dash and dot apart.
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

// Device operations and the setters held while one waits

DeviceControl::Operation::Operation(DeviceControl* host)
    : m_host(host)
{
    // Operations may nest, and only the outermost records its event loop level. If it began at
    // level 1, a setter called from a loop nested at level 2 is held, while one called at level 1
    // runs at once. A null host makes the object do nothing.
    if (m_host && m_host->m_operations++ == 0)
        m_host->m_operationLoopLevel = QThread::currentThread()->loopLevel();
}

DeviceControl::Operation::~Operation()
{
    // The count must reach zero before the held setters are applied, so the end of a nested
    // operation releases nothing while the outer one still waits.
    if (m_host && --m_host->m_operations == 0)
        m_host->applyHeld();
}

// Runs the call on the current device now, or keeps it for applyHeld(). Without a device the call
// is dropped, not kept for the next one.
void DeviceControl::relay(const char* setter, std::initializer_list<qint64> key, const DeviceCall& call)
{
    DeviceAbstract* device = current();
    if (!device)
        return;
    // Only a call from a deeper event loop than the operation's own is held:
    // the operation's own calls, and whatever they call directly, run at
    // the level it began at.
    // The thread first: the count is the window thread's.
    if (QThread::currentThread() != thread() || m_operations == 0
        || QThread::currentThread()->loopLevel() <= m_operationLoopLevel) {
        // The call runs on the caller's thread. Calls from other threads take this way too, so
        // m_held is touched by the window thread only.
        call(device);
        return;
    }
    // The slot name and key parts are joined with spaces: setDspMode for receiver 1, channel 0
    // gives "setDspMode 1 0". The spaces keep the keys (1, 12) and (11, 2) apart.
    QByteArray name(setter);
    for (qint64 part : key)
        name += ' ' + QByteArray::number(part);
    // The last call of each setter, in the order of the last calls.
    const auto same = std::find_if(m_held.begin(), m_held.end(),
                                   [&name](const HeldCall& held) { return held.key == name; });
    // Erasing and appending moves a repeated setter to the end: setNr 0, setNb1 0, setNr 0 leaves
    // setNb1 0 and then setNr 0 with its later value. The message is logged only for the first
    // call held in a batch.
    if (same != m_held.end())
        m_held.erase(same);
    else if (m_held.empty())
        qInfo("device: setters that come while a power sequence waits are held until it has ended");
    m_held.push_back({name, call});
}

void DeviceControl::applyHeld()
{
    if (m_held.empty())
        return;
    // The list is swapped out first because a call below may begin an operation of its own, and
    // setters held during it are appended to m_held. Looping over m_held itself would then use
    // invalid iterators.
    std::vector<HeldCall> held;
    held.swap(m_held);
    qInfo("device: the power sequence has ended; %d held setter(s) applied", int(held.size()));
    // The entries call the device directly rather than through relay(), so they are not put back
    // into the list.
    for (const HeldCall& entry : held) {
        // A held call may wait in its turn; the device in use is asked
        // again for each.
        if (DeviceAbstract* device = current())
            entry.call(device);
    }
}
