#pragma once

#include "CwParam.h"
#include "DeviceAbstract.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class DeviceFunctionsAbstract;
class ManagerLoader;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QSettings;
class QStackedWidget;
class QVBoxLayout;
class SkimmerControl;
class tarvCommand;

// The host of the transceiver device plug-ins and the device page of the
// options dialog. It loads every plug-in of the folder "device" of the
// application folder (in file-name order), gives each a page and the
// program's services, lets the user choose one in the "Device:" chooser and
// joins the chosen one to the program: commands arrive on the host's bus
// object ("DeviceControlCommand", which the main window joins back to back
// with its own) and go to the current device through the relay slots; the
// device's reports go back as bus commands.
//
// Relay dispatch, by slot: "forward" calls the current device; "from bus"
// calls it only when the host's bus object invoked the slot; "two-way" calls
// the device when the bus invoked it and otherwise (the device's own report)
// sends the bus command; "report" sends the bus command; every slot does
// nothing while no device is loaded.
//
// Setters held during a device operation: while an Operation lives (a power
// sequence: the device's open and start, or its stop and close), a setter
// that reaches the relay from an event loop nested in the operation (the
// device waiting for the radio, a message box of its start) is not passed to
// the device at once but held: the last call per setter and per receiver,
// channel or transmitter argument, in the order of those last calls. The
// held calls reach the device once the last Operation has ended. The
// operation's own calls, made at the event-loop level the operation began
// at, go through at once. Reports of the device and the power slots are
// never held.
//
// GUI thread, except trxMode, which the CW key distributor may call on its
// own thread (those calls are never held).
class DeviceControl : public QWidget
{
    Q_OBJECT
public:
    // Marks a device operation for the time it lives (see above).
    class Operation
    {
    public:
        // A null host marks nothing.
        explicit Operation(DeviceControl* host);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        DeviceControl* m_host;
    };

    DeviceControl(bool debug, bool admin, ManagerLoader* loader, QWidget* parent = nullptr);
    // Deinitialises every device before anything is deleted, then deletes
    // the pages, the bus object and (as children) the devices' root objects.
    ~DeviceControl() override;

    void setSkimmerControl(SkimmerControl* skimmer);
    DeviceFunctionsAbstract* deviceSupport();
    QStringList devices();
    QString currentDeviceName() const;
    int currentDevice() const;
    DeviceAbstract::SpectrumFrame receiverSpectrum(unsigned long receiver);
    DeviceAbstract::SpectrumFrame transmitterSpectrum(unsigned long transmitter);
    DeviceAbstract::SpectrumFrame bandscopeSpectrum();
    // Whether a receive spectrum can be seen; told to the device in use now
    // and, while false, to each device linked later.
    void setReceiveSpectraShown(bool shown);
    bool receiveSpectraShown() const { return m_receiveSpectraShown; }
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);

    // The host's end of the command bus; the main window reads it directly.
    tarvCommand* bus() const;
    // The loaded devices' root objects, in load order.
    const QList<DeviceAbstract*>& deviceList() const;

public slots:
    void setLock(bool state);
    void setUnlock();
    void setCwParam(const SDR::CwParam& param);
    void setCmd(QVariant cmd);
    void setDevice(int id);
    void emitInitSignals();
    void retranslate();

    // Power and transceiver-wide commands.
    void setOpen();
    void setStart();
    void setClose();
    void setStop();
    void trxMode(uint tranceiver, uint ptt, bool state);
    void tonMode(uint tranceiver, uint ptt, bool state);
    void setGenTX(bool state);
    void setPreamp(uint index);
    void rxAntSw(uint index);
    void txAntSw(uint index);
    void setBandScope(bool enable, qulonglong freq, uint decimate);
    void setFFtSize(uint value);
    void setFftAveragingType(uint size);
    void setFftAveragingNum(uint size);
    void setFftUpdateTime(uint size);
    void setScEnable(bool state);
    void setScSampleRate(double value);
    void setIqWriter(bool state, int channel);
    void setMonEnableInSsbForVac(bool state);
    void setMonEnableInSsbForVoiceRecorder(bool state);
    void setLineOutEnable(uint tranceiver, bool state);
    void setLineOutSampleRate(uint tranceiver, double freq);

    // Receive commands.
    void receiverEnabled(uint receiver, bool state);
    void receiverChannelEnable(uint receiver, uint channel, bool state);
    void setRxFreq(uint ch, double value);
    void setDownConverter(uint receiver, uint channel, double value);
    void setBandFilter(uint receiver, uint channel, double low, double high);
    void setDspMode(uint receiver, uint channel, uint value);
    void setAgcGain(uint receiver, uint channel, int value);
    void setAgcMode(uint receiver, uint channel, uint value);
    void setRit(uint receiver, uint channel, int value);
    void setXit(uint receiver, uint channel, int value);
    void setSplit(uint transmitter, bool state);
    void setVolume(uint receiver, int channel, int value);
    void setBalance(uint receiver, int channel, int value);
    void setMute(uint receiver, int channel, bool state);
    void setBin(uint receiver, bool state);
    void setNb1(uint receiver, bool state);
    void setNb2(uint receiver, bool state);
    void setNr(uint receiver, bool state);
    void setAnf(uint receiver, bool state);
    void setSqlEnable(uint receiver, uint channel, bool state);
    void setSqlValue(uint receiver, uint channel, int value);
    void setEqualizerEnable(uint receiver, bool state);
    void setEqualizerGains(uint receiver, QList<int> values);
    void setEnableRxCTCSS(uint receiver, bool state);
    void setToneRxCTCSS(uint receiver, int index);
    void setEnableTxCTCSS(uint receiver, bool state);
    void setToneTxCTCSS(uint receiver, int index);
    void setWfmStereo(uint receiver, bool state);
    void setBurstToneEnable(uint tranceiver, bool state);
    void setBurstToneParam(uint tranceiver, double freq, double deviation);
    void setVoicePlay(uint receiver, bool state);
    void setVoiceRec(uint receiver, bool state);

    // Transmit commands.
    void setTxFreq(uint transmitter, double value);
    void setDrive(uint transmitter, uint value);
    void setToneDrive(uint transmitter, uint value);
    void setTxMicId(uint channel, uint index);
    void setTxMicGain(uint channel, int value);
    void setTxMicAgcEnable(uint transmitter, bool state);
    void setTxMon(uint channel, bool state);
    void setTxMonValue(uint channel, int value);
    void setTxEqualizerEnable(uint receiver, bool state);
    void setTxEqualizerGains(uint receiver, QList<int> values);
    void setTxVox(uint transmitter, bool state);
    void setVacEnable(uint tranceiver, bool state);
    void setCompressorEnable(uint transmitter, bool state);
    void setCompressorValue(uint transmitter, int value);
    void setCompressorThreshold(uint transmitter, int value);
    void setCompressorClip(uint channel, int dB);
    void setPA(uint transmitter, bool state);

    // Reports of the linked device.
    void setSampleRate(double value);
    void moxChacked(uint tranceiver, bool state);
    // The radio's own word on its transmit state (DeviceAbstract::transmitConfirmed).
    void transmitConfirmed(uint transmitter, bool onAir);
    void moxEnable(uint tranceiver, bool state);
    void trxLock(uint tranceiver, bool state);
    void setProgKeyer(uint tranceiver, bool keyer);
    void setProgKeyer(uint tranceiver, bool dash, bool dot);
    void setDigOffset(int diglOffset, int diguOffset);
    void setDbmMeter(uint receiver, uint channel, double value);
    void setAdcMeter(uint receiver, uint channel, double i, double q);
    void powerMeter(uint transmitter, uint channel, double value);
    void swrMeter(uint transmitter, uint channel, double value);
    void micMeter(uint transmitter, uint channel, double value);
    void temperatureMeter(double value);
    void UpitMeter(double value);
    void IpitMeter(double value);
    void setTxBandFilter(uint tranceiver, int low, int high);
    void changedPreampMode();

signals:
    void cmd(QVariant);
    void changedDevice(DeviceFunctionsAbstract*);
    void stop(bool);
    void rxSpectrum(uint);
    void txSpectrum(uint);
    void bsSpectrum();

private:
    void initGui();
    void load(const QString& path);
    void connectBus();
    void connectChooser();
    void disconnectChooser();
    void linkDevice(DeviceAbstract* device);
    void unlinkDevice(DeviceAbstract* device);
    void handIqRings(DeviceAbstract* device);
    void sendBuffers(DeviceAbstract* device);

    // The current device; null when none is loaded.
    DeviceAbstract* current() const;
    // True when the host's own bus object invoked the running slot.
    bool fromBus() const;

    using DeviceCall = std::function<void(DeviceAbstract*)>;
    // Passes a setter to the current device, or holds it while a device
    // operation waits (see the class comment). The setter's name and its
    // receiver, channel or transmitter arguments name the held call that a
    // later one replaces.
    void relay(const char* setter, std::initializer_list<qint64> key, const DeviceCall& call);
    void applyHeld();

    struct HeldCall
    {
        QByteArray key;
        DeviceCall call;
    };
    int m_operations = 0;
    // The event-loop level the outermost running operation began at.
    int m_operationLoopLevel = 0;
    std::vector<HeldCall> m_held;

    bool m_debug;
    bool m_admin;
    std::unique_ptr<tarvCommand> m_cmd;
    SkimmerControl* m_skimmer = nullptr;
    QList<DeviceAbstract*> m_devices;
    QComboBox* m_chooser = nullptr;
    QLabel* m_label = nullptr;
    QVBoxLayout* m_layoutMain = nullptr;
    QHBoxLayout* m_layoutDevice = nullptr;
    QStackedWidget* m_stack = nullptr;
    QList<QHBoxLayout*> m_pageLayouts;
    QList<QWidget*> m_pages;
    ManagerLoader* m_managerLoader = nullptr;
    // The device the link set is made for; null before the first switch.
    DeviceAbstract* m_linked = nullptr;
    bool m_receiveSpectraShown = true;
};
