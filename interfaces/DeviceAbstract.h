#pragma once

#include "ContractGlobal.h"
#include "CwParam.h"
#include "Complex.h"

#include <QList>
#include <QObject>
#include <QString>
#include <tuple>

class QLayout;
class QSettings;
class BridgeAbstract;
class DeviceManagerAbstract;
class DeviceFunctionsAbstract;
class IqServerAbstract;
class AudioServerAbstract;
class IqRecorder;
template <typename T> class CircularBuffer;

// The contract between the program's device host and a device plug-in,
// whose root object derives from it. The host connects the signals below by
// their exact signatures, so they are part of the contract. Operations with
// a body are optional: a device overrides only what its hardware supports;
// those returning bool answer false when the device did not apply the value.
// Transceiver, receiver and transmitter numbers are the same index (0 first);
// channel 0 is A and 1 is B.
class TARVOS_CONTRACT_EXPORT DeviceAbstract : public QObject
{
    Q_OBJECT
public:
    // A spectrum line, a waterfall line and the number of values of the
    // second array. The arrays belong to the device and stay valid until the
    // next request of the same kind; the consumer copies them at once.
    using SpectrumFrame = std::tuple<float*, float*, unsigned long>;

    explicit DeviceAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~DeviceAbstract() override;

    // Builds the device's objects and its options page inside the layout.
    virtual bool init(BridgeAbstract& bridge, QLayout* layout, bool debug, bool admin)
    {
        Q_UNUSED(bridge) Q_UNUSED(layout) Q_UNUSED(debug) Q_UNUSED(admin)
        return false;
    }
    virtual void deinit() {}
    virtual QString name() { return QStringLiteral("No name"); }
    virtual void setManager(DeviceManagerAbstract* manager) { Q_UNUSED(manager) }
    virtual void setIqServer(IqServerAbstract* server) { Q_UNUSED(server) }
    virtual void setAudioServer(AudioServerAbstract* server) { Q_UNUSED(server) }
    virtual void setCwParam(const SDR::CwParam& param) = 0;
    virtual SDR::CwParam cwParam() const = 0;

public slots:
    // Opens the link to the radio; false on failure.
    virtual bool open() = 0;
    virtual void close() = 0;
    // Starts streaming and processing; false on failure.
    virtual bool start() = 0;
    virtual void stop() = 0;
    // Re-reads every user-visible text after a language change.
    virtual void retranslate() {}

public:
    // The capability object; owned by the device.
    virtual DeviceFunctionsAbstract* getAvalibleFunctions() = 0;
    virtual void setCommand(QString command) { Q_UNUSED(command) }
    virtual bool isOpen() = 0;
    virtual bool isStart() = 0;
    virtual void setIqRecorder(IqRecorder* recorder) { Q_UNUSED(recorder) }
    virtual void setWfmStereo(uint receiver, bool on) { Q_UNUSED(receiver) Q_UNUSED(on) }
    virtual void setGenTX(bool on) { Q_UNUSED(on) }
    virtual void writeIQ(bool on, int receiver) { Q_UNUSED(on) Q_UNUSED(receiver) }
    virtual void setEnableCTCSS(int receiver, bool on) { Q_UNUSED(receiver) Q_UNUSED(on) }
    virtual void setToneCTCSS(int receiver, int tone) { Q_UNUSED(receiver) Q_UNUSED(tone) }
    virtual void setEnableTxCTCSS(int transmitter, bool on) { Q_UNUSED(transmitter) Q_UNUSED(on) }
    virtual void setToneTxCTCSS(int transmitter, int tone) { Q_UNUSED(transmitter) Q_UNUSED(tone) }
    // Band scope on or off, centre frequency (Hz), decimation.
    virtual void setBandScope(bool on, quint64 centre, uint decimation)
    {
        Q_UNUSED(on) Q_UNUSED(centre) Q_UNUSED(decimation)
    }
    virtual void receiverEnabled(uint receiver, bool on) { Q_UNUSED(receiver) Q_UNUSED(on) }
    virtual void receiverChannelEnable(uint receiver, uint channel, bool on)
    {
        Q_UNUSED(receiver) Q_UNUSED(channel) Q_UNUSED(on)
    }
    virtual bool setRxToneMode(uint transceiver, bool on)
    {
        Q_UNUSED(transceiver) Q_UNUSED(on)
        return false;
    }
    virtual bool setRxTxMode(uint transceiver, bool on)
    {
        Q_UNUSED(transceiver) Q_UNUSED(on)
        return false;
    }
    // Transmit request from a PTT source. May be called from another thread
    // than the GUI thread.
    virtual void setTrxMode(uint transceiver, uint source, bool on)
    {
        Q_UNUSED(transceiver) Q_UNUSED(source) Q_UNUSED(on)
    }
    virtual void setTonMode(uint transceiver, uint source, bool on)
    {
        Q_UNUSED(transceiver) Q_UNUSED(source) Q_UNUSED(on)
    }
    // Straight key of a key source.
    virtual void setKeyer(uint transceiver, uint source, bool closed)
    {
        Q_UNUSED(transceiver) Q_UNUSED(source) Q_UNUSED(closed)
    }
    // Paddle contacts of a key source.
    virtual void setKeyer(uint transceiver, uint source, bool dash, bool dot)
    {
        Q_UNUSED(transceiver) Q_UNUSED(source) Q_UNUSED(dash) Q_UNUSED(dot)
    }
    virtual void setSplit(uint transceiver, bool on) { Q_UNUSED(transceiver) Q_UNUSED(on) }
    virtual void setPultexPtt(uint transceiver, bool on) { Q_UNUSED(transceiver) Q_UNUSED(on) }
    virtual void setCwPtt(uint transceiver, bool on) { Q_UNUSED(transceiver) Q_UNUSED(on) }
    virtual void setKeyer(uint transceiver, bool closed) { Q_UNUSED(transceiver) Q_UNUSED(closed) }
    virtual void setKeyer(uint transceiver, bool dash, bool dot)
    {
        Q_UNUSED(transceiver) Q_UNUSED(dash) Q_UNUSED(dot)
    }
    virtual SpectrumFrame receiverSpectrum(size_t receiver) = 0;
    virtual SpectrumFrame transmitterSpectrum(size_t transmitter) = 0;
    virtual SpectrumFrame bandscopeSpectrum() = 0;
    // Whether any receive spectrum can be seen. While it cannot (the main
    // window minimised or hidden), a device may stop making receive
    // spectrum frames; it makes them again, at its next interval, once told
    // they can be seen. Called from the GUI thread.
    virtual void setReceiveSpectraShown(bool shown) { Q_UNUSED(shown) }
    // Receiver centre (oscillator) frequency, Hz.
    virtual bool setRxFreq(int receiver, double freq)
    {
        Q_UNUSED(receiver) Q_UNUSED(freq)
        return false;
    }
    // Preamplifier/attenuator step index.
    virtual bool setPreamp(uint step) { Q_UNUSED(step) return false; }
    virtual bool setMute(bool on) { Q_UNUSED(on) return false; }
    virtual bool setExtCtrl(uint bits) { Q_UNUSED(bits) return false; }
    virtual bool setDrive(uint transmitter, uint value)
    {
        Q_UNUSED(transmitter) Q_UNUSED(value)
        return false;
    }
    virtual bool setToneDrive(uint transmitter, uint value)
    {
        Q_UNUSED(transmitter) Q_UNUSED(value)
        return false;
    }
    virtual bool setMonEnable(bool on) { Q_UNUSED(on) return false; }
    virtual bool setMonValue(int value) { Q_UNUSED(value) return false; }
    virtual bool setMicId(uint transmitter, uint index)
    {
        Q_UNUSED(transmitter) Q_UNUSED(index)
        return false;
    }
    virtual bool setMicGain(uint transmitter, int gain)
    {
        Q_UNUSED(transmitter) Q_UNUSED(gain)
        return false;
    }
    virtual bool setMicAgcEnable(uint transmitter, bool on)
    {
        Q_UNUSED(transmitter) Q_UNUSED(on)
        return false;
    }
    virtual void setTone(uint transmitter, bool on) { Q_UNUSED(transmitter) Q_UNUSED(on) }
    virtual void setPA(uint transmitter, bool on) { Q_UNUSED(transmitter) Q_UNUSED(on) }
    // Transmit frequency, Hz.
    virtual bool setTxFreq(int transmitter, quint64 freq)
    {
        Q_UNUSED(transmitter) Q_UNUSED(freq)
        return false;
    }
    virtual void setSqlEnable(uint receiver, uint channel, bool on)
    {
        Q_UNUSED(receiver) Q_UNUSED(channel) Q_UNUSED(on)
    }
    virtual void setSqlValue(uint receiver, uint channel, int level)
    {
        Q_UNUSED(receiver) Q_UNUSED(channel) Q_UNUSED(level)
    }
    // Emits every state signal once, so that a new host sees the state.
    virtual void emitAllSignals() = 0;
    virtual void setMainVolume(int volume) { Q_UNUSED(volume) }
    virtual void setVolume(uint transceiver, uint channel, int volume)
    {
        Q_UNUSED(transceiver) Q_UNUSED(channel) Q_UNUSED(volume)
    }
    virtual void setBalance(uint transceiver, uint channel, int balance)
    {
        Q_UNUSED(transceiver) Q_UNUSED(channel) Q_UNUSED(balance)
    }
    virtual void setMute(uint transceiver, int channel, bool on)
    {
        Q_UNUSED(transceiver) Q_UNUSED(channel) Q_UNUSED(on)
    }
    // RIT and XIT offsets, Hz.
    virtual void setRit(uint transceiver, uint channel, double offset)
    {
        Q_UNUSED(transceiver) Q_UNUSED(channel) Q_UNUSED(offset)
    }
    virtual void setXit(uint transceiver, uint channel, double offset)
    {
        Q_UNUSED(transceiver) Q_UNUSED(channel) Q_UNUSED(offset)
    }
    virtual void setFftSize(uint size) { Q_UNUSED(size) }
    virtual void setFftAveragingType(uint type) { Q_UNUSED(type) }
    virtual void setFftAveragingNum(uint count) { Q_UNUSED(count) }
    virtual void setFftUpdateTime(uint period) { Q_UNUSED(period) }
    // Channel offset from the receiver centre, Hz.
    virtual void setDownConverter(uint receiver, uint channel, double offset)
    {
        Q_UNUSED(receiver) Q_UNUSED(channel) Q_UNUSED(offset)
    }
    // Channel filter edges, Hz.
    virtual void setBandFilterIf(uint receiver, uint channel, double low, double high)
    {
        Q_UNUSED(receiver) Q_UNUSED(channel) Q_UNUSED(low) Q_UNUSED(high)
    }
    // Channel mode, a DeviceFunctionsAbstract::Mode number.
    virtual void setDspMode(uint receiver, uint channel, uint mode)
    {
        Q_UNUSED(receiver) Q_UNUSED(channel) Q_UNUSED(mode)
    }
    virtual void setAgcGain(uint receiver, uint channel, int gain)
    {
        Q_UNUSED(receiver) Q_UNUSED(channel) Q_UNUSED(gain)
    }
    virtual void setAgcMode(uint receiver, uint channel, uint speed)
    {
        Q_UNUSED(receiver) Q_UNUSED(channel) Q_UNUSED(speed)
    }
    virtual void setBin(uint receiver, bool on) { Q_UNUSED(receiver) Q_UNUSED(on) }
    virtual void setNb1(uint receiver, bool on) { Q_UNUSED(receiver) Q_UNUSED(on) }
    virtual void setNb2(uint receiver, bool on) { Q_UNUSED(receiver) Q_UNUSED(on) }
    virtual void setNr(uint receiver, bool on) { Q_UNUSED(receiver) Q_UNUSED(on) }
    virtual void setAnf(uint receiver, bool on) { Q_UNUSED(receiver) Q_UNUSED(on) }
    virtual void setEqualizerEnable(uint receiver, bool on) { Q_UNUSED(receiver) Q_UNUSED(on) }
    virtual void setEqualizerGains(uint receiver, QList<int> gains)
    {
        Q_UNUSED(receiver) Q_UNUSED(gains)
    }
    virtual void setTxEqualizer(uint transmitter, bool on) { Q_UNUSED(transmitter) Q_UNUSED(on) }
    virtual void setTxEqualizer(uint transmitter, QList<int> gains)
    {
        Q_UNUSED(transmitter) Q_UNUSED(gains)
    }
    virtual void setCompressorEnable(uint transmitter, bool on) { Q_UNUSED(transmitter) Q_UNUSED(on) }
    virtual void setCompressorValue(uint transmitter, int value)
    {
        Q_UNUSED(transmitter) Q_UNUSED(value)
    }
    virtual void setCompressorThreshold(uint transmitter, int value)
    {
        Q_UNUSED(transmitter) Q_UNUSED(value)
    }
    virtual void setCompressorClip(uint transmitter, int value)
    {
        Q_UNUSED(transmitter) Q_UNUSED(value)
    }
    virtual void setVoxEnable(uint transmitter, bool on) { Q_UNUSED(transmitter) Q_UNUSED(on) }
    virtual void setScEnable(bool on) { Q_UNUSED(on) }
    virtual void setScSampleRate(double rate) { Q_UNUSED(rate) }
    // Ring buffer of the sound-card path; null when there is none.
    virtual void* getScRingBuffer() { return nullptr; }
    virtual void setLineOutEnable(uint transceiver, bool on) { Q_UNUSED(transceiver) Q_UNUSED(on) }
    virtual void setLineOutSampleRate(uint transceiver, double rate)
    {
        Q_UNUSED(transceiver) Q_UNUSED(rate)
    }
    // Ring buffers of the line-out outputs; empty when there are none.
    virtual QList<void*> getLineOutBuffers() { return {}; }
    // IQ ring of a receiver for the CW-Skimmer link; null when there is none.
    virtual CircularBuffer<Kestrova::complex<double>>* getIqRingBuffer(uint receiver)
    {
        Q_UNUSED(receiver)
        return nullptr;
    }
    virtual void writeSettings(QSettings* settings) { Q_UNUSED(settings) }
    virtual void readSettings(QSettings* settings) { Q_UNUSED(settings) }
    virtual void writeProfile(QSettings* settings) { Q_UNUSED(settings) }
    virtual void readProfile(QSettings* settings) { Q_UNUSED(settings) }
    virtual void vacEnable(uint transceiver, bool on) { Q_UNUSED(transceiver) Q_UNUSED(on) }
    virtual void setVoicePlay(uint transceiver, bool on) { Q_UNUSED(transceiver) Q_UNUSED(on) }
    virtual void setVoiceRec(uint transceiver, bool on) { Q_UNUSED(transceiver) Q_UNUSED(on) }
    virtual void setVoicePlayPanel(uint transceiver, bool on) { Q_UNUSED(transceiver) Q_UNUSED(on) }
    virtual void setRxAntSw(uint position) { Q_UNUSED(position) }
    virtual void setTxAntSw(uint position) { Q_UNUSED(position) }
    virtual void setBurstToneEnable(uint transmitter, bool on) { Q_UNUSED(transmitter) Q_UNUSED(on) }
    // Tone burst frequency and length.
    virtual void setBurstToneParam(uint transmitter, double freq, double length)
    {
        Q_UNUSED(transmitter) Q_UNUSED(freq) Q_UNUSED(length)
    }
    virtual void setMonEnableInSsbForVac(bool on) { Q_UNUSED(on) }
    virtual void setMonEnableInSsbForVoiceRecorder(bool on) { Q_UNUSED(on) }

signals:
    void changedSampleRate(double);
    void devClosed();
    void txDrive(uint transmitter, uint value);
    void txToneDrive(uint transmitter, uint value);
    void txMicId(uint transmitter, uint index);
    void txMicValue(uint transmitter, int value);
    void txEqualizer(uint transmitter, bool state);
    void txEqualizer(uint transmitter, QList<int> values);
    void txVoxEnable(uint transmitter, bool state);
    void rxSpectrum(uint);
    void txSpectrum(uint);
    void bsSpectrum();
    void dBmMeter(uint receiver, uint channel, double);
    void adcMeter(uint receiver, uint channel, double, double);
    void powerMeter(uint transmitter, uint channel, double value);
    void swrMeter(uint transmitter, uint channel, double value);
    void micMeter(uint transmitter, uint channel, double value);
    void temperatureMeter(double value);
    void UpitMeter(double value);
    void IpitMeter(double value);
    void fanEnable(bool);
    void txEnable(uint transmitter, bool state);
    void toneChacked(uint transmitter, bool state);
    void moxChacked(uint transmitter, bool state);
    // The radio's transmit state as the radio itself confirmed it: keyed
    // (true) once it transmits what the program keyed, not keyed (false)
    // once it has left transmit. The host reports transmit and tune as
    // this says once a device has emitted it; a device that never does has
    // them reported as the program switched them.
    void transmitConfirmed(uint transmitter, bool onAir);
    void moxEnable(uint transmitter, bool state);
    void trxLock(uint transmitter, bool state);
    void sTxComp(uint channel, bool state);
    void sTxCompValue(uint channel, int val);
    void sTxCompThr(uint channel, int val);
    void txMicAgcEnable(uint transmitter, bool state);
    void sCwKeyProg(uint transmitter, bool keyer);
    void sCwKeyProgDashDot(uint transmitter, bool dash, bool dot);
    void sVacEnable(uint tranceiver, bool state);
    void sCw(uint tranceiver, bool enable, bool iambic, bool revPaddle, bool breakIn,
             uint breakInterval, uint wpm, double freq, uint tau, uint dotw);
    void sWriteIQ(bool state, int channel);
    void sIqFixedFreqDds(bool state, double freq);
    void sTxBandFilter(uint tranceiver, int low, int high);
    void sDigOffset(int diglOffset, int diguOffset);
    void sVoicePlay(uint receiver, bool state);
    void sVoiceRec(uint receiver, bool state);
    void updatePreamp();
};

Q_DECLARE_INTERFACE(DeviceAbstract, TARVOS_PLUGIN_IID)
