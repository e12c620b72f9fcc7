#pragma once

#include "BandStack.h"
#include "CwParam.h"
#include "DeviceFunctionsAbstract.h"
#include "MediatorDRM.h"
#include "MediatorDSP.h"
#include "MediatorMicrophone.h"
#include "MediatorNFM.h"
#include "MediatorRemote.h"
#include "MediatorWFM.h"
#include "MixerControl.h"
#include "NfmSync.h"
#include "PanoramaTypes.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <tuple>

class AntSwControlInd;
class BandWidget;
class CtcssControl;
class DeviceManagerAbstract;
class Equalizer;
class ExtMeter;
class FiltersWidgets;
class FlowLayout;
class ManagerLoader;
class MicrophoneControl;
class ModulationWidget;
class NumPad;
class Panorama;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QRightClickButton;
class QSettings;
class QSlider;
class QSpacerItem;
class QSpinBox;
class QVBoxLayout;
class QWidgetAction;
class RadioNotchFilterWidget;
class Scale;
class SettingsStack;
class SMeter;
class TarvDockWidget;
class TarvSlider;
class Transmitter;
class TrxControlViewMediator;
class recIndicator;
class sqlControl;
class tarvCommand;
class tarvOptions;
class tarvVolumeControl;

// The window of one transceiver: tool rows with the transmit and receive
// switches and sliders, the mode and band selectors, the VFO A and VFO B
// read-outs with the S-meter, the DSP, RIT, XIT, AGC and step strip, and the
// panorama with its docks (equalizer, mixer, external meter, transmitter
// panel). What the device can do is applied by reinitGui(); the settings,
// profiles and the radio's state are brought in by the slots below.
//
// The device capabilities, the command bus, the options dialog and the
// loader are not owned and must outlive the window. GUI thread only.
class tarvReceiverWindow : public QWidget
{
    Q_OBJECT
public:
    // The per-band and per-mode memory; defined in BandProfile.h.
    struct BandProfile;
    using Mode = DeviceFunctionsAbstract::Mode;

    tarvReceiverWindow(DeviceFunctionsAbstract* functions, tarvCommand* command, tarvOptions* options,
                       ManagerLoader* loader, unsigned trx, QWidget* parent = nullptr);
    ~tarvReceiverWindow() override;

    // Adapts the window to a device (null: only cuts the rebuilt connections).
    void reinitGui(DeviceFunctionsAbstract* functions);
    void updateSize(const QSize& size);

    unsigned trx() const { return m_trx; }
    DeviceFunctionsAbstract* functions() const { return m_functions; }
    const SDR::CwParam& cwParam() const { return m_cwParam; }
    bool is4K() const { return m_4K; }
    const BandProfile& profile() const { return *m_profile; }
    int currentBand() const { return m_currentBand; }
    int preampLpf() const { return m_preampLpf; }

    void setCatCmd(tarvCommand* command);
    void setPultexCmd(tarvCommand* command);

    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);

    // Companions and widgets of the tree, for the owner and the tests.
    Panorama* panorama() const { return m_panorama; }
    SMeter* smeter() const { return m_smeter; }
    ExtMeter* extMeter() const { return m_extMeter; }
    Equalizer* equalizer() const { return m_equalizer; }
    Transmitter* transmitter() const { return m_transmitter; }
    ModulationWidget* modulationWidget() const { return m_modulation; }
    BandWidget* bandWidget() const { return m_bandWidget; }
    FiltersWidgets* filtersWidgets() const { return m_filters; }
    MicrophoneControl* microphoneControl() const { return m_micControl; }
    RadioNotchFilterWidget* notchWidget() const { return m_notch; }
    NumPad* numPad() const { return m_numPad; }
    BandStack* bandStack() const { return m_bandStack.get(); }
    sqlControl* squelch() const { return m_sqlControl.get(); }
    tarvVolumeControl* volumeControl() const { return m_volumeControl.get(); }
    AntSwControlInd* antennaRelay() const { return m_antInd.get(); }
    QMainWindow* panoramaWindow() const { return m_panWindow; }
    const QList<TarvSlider*>& micSliders() const { return m_micSliders; }
    const QList<QPushButton*>& globalBandButtons() const { return m_globalBandButtons; }
    const QList<QPushButton*>& globalBandButtonsB() const { return m_globalBandButtonsB; }
    QWidget* antennaPanel() const { return m_antPanel; }
    QTimer* txInfoTimer() { return &m_txInfoTimer; }
    QTimer* guiTimer() { return &m_guiTimer; }
    QTimer* bandStackTimer() const { return m_bandStackTimer.get(); }
    QMenu* cwMenu() const { return m_menuBreakIn; }
    QMenu* breakInMenu() const { return m_menuBreakInButton; }

    // The band of a frequency: the first amateur band holding it, else the
    // general-coverage band (the band count); 0 without a device.
    int getBand(double hz) const;
    // What reading the settings leaves for the start-up restore: the
    // settings-read flag is set and the sub-receiver and transmit-on-VFO-B
    // switches saved last are kept for initStates(true).
    void setStartupRestore(bool subRx, bool txOnVfoB);
    // Transmit, CW, RIT/XIT, NFM tones, meters, antennas and voice
    // (tarvReceiverWindowTx.cpp, ...Cw.cpp, ...Rit.cpp, ...Nfm.cpp,
    // ...Meters.cpp, ...Antennas.cpp).
    struct RepeaterMemory
    {
        bool active = false;
        double vfoB = 0.0; // Hz
        bool subRx = false;
        bool txOnVfoA = false;
    };
    bool moxAllowed() const { return m_moxAllowed; }
    bool trxLocked() const { return m_trxLocked; }
    bool moxByVoice() const { return m_moxByVoice; }
    // Set by the on-air voice play when it switched MOX on; its end then
    // releases MOX.
    void setMoxByVoice(bool on) { m_moxByVoice = on; }
    bool isCwWarning() const;
    QMenu* getVolumeMenu() const;
    QTimer* burstToneTimer() { return &m_burstToneTimer; }
    const RepeaterMemory& repeaterMemory() const { return m_rptrMemory; }
    // The repeater memory read from the settings; live one second later.
    void setRepeaterMemoryRead(const RepeaterMemory& memory) { m_rptrMemoryRead = memory; }
    const RepeaterMemory& repeaterMemoryRead() const { return m_rptrMemoryRead; }

public slots:
    void reset();
    void setStart();
    void setStop();
    void initStates(bool state);
    void setPreampId(int index);
    void postInit();
    void setMemStations(QList<Station> list);
    void setEiBiList(QList<Station> list);
    void setRxSpectrum(std::tuple<float*, float*, unsigned long> frame);
    void setTxSpectrum(std::tuple<float*, float*, size_t> frame);
    void getParams(quint32 receiver, double& freq, quint32& mode);
    void setParams(quint32 receiver, double freq, quint32 mode);
    void setVfoFromBandScope(quint32 trx, quint32 channel, double hz);
    void on4K(bool on);
    void retranslate();
    void onRemoteDeviceChanged(bool on);
    void setRxEnable(int trx, bool on);
    void onControlsVisible(DeviceFunctionsAbstract::Mode mode);
    void onUpdateControls();
    void onCompactBandModePanel(bool compact);
    void onMicVisible(bool visible);
    void leaeveMic();
    void createBreakInMenu();
    void setCwParam(const SDR::CwParam& param);

    // Bands, stack, VFOs.
    void changedBand(int band, bool fromStack);
    void changedMode(int mode);
    void changedVfoA(double hz);
    void changedVfoB(double hz);
    void changedBandFilter(double low, double high);
    void changedFilter2(unsigned id, bool fromPreset);
    void changedGlobalBand(int index);
    void changedGlobalBandB(int index);
    void updateBandStack();
    void popBandStack(BandStackParam param);
    void setBandStackId(int id);
    void setVfoA_To_VfoB();
    void setVfoA_From_VfoB();
    void replaceVfo();
    void setVfoAFromNuPad(double hz);
    void setVfoBFromNuPad(double hz);
    void changeRxB(bool on);
    void changedTxFilter(int id);
    void setLockDDS(bool lock);
    void saveToMem();
    void setFrZone(double hz);
    void setSkimmerFreq(quint32 receiver, double hz);

    // Receive switches and sliders.
    void changeRf(int value);
    void enterRf();
    void leaeveRf();
    void changeDrive(int value);
    void enterDrive();
    void leaeveDrive();
    void changeToneDrive(int value);
    void enterToneDrive();
    void leaeveToneDrive();
    void enterSpeed();
    void leaeveSpeed();
    void changeSpeed(int value);
    void changeMic(int value);
    void enterMic();
    void changedNb1(bool on);
    void changedNb2(bool on);
    void changedNr(bool on);
    void changedAnf(bool on);
    void changedApf(bool on);
    void changedDse(bool on);
    void changedBin(bool on);
    void changedAgcMode(int index);
    void changedVfoStep(int index);
    void changedSql(bool on);
    void changedSqlValue(double level);
    void changedRxEqEnable(bool on);
    void changedRxEqValue(QList<int> levels);
    void setMute(bool on);
    void changedVox(bool on);
    void setIQWrite(bool on);
    void onWfmStereo(bool on);
    void setFullScreen(bool on);
    void showExtSmeter(bool on);
    void onNotchFilterAdd();
    void onMixerMode(MixerControl::MixerMode mode);

    // Transmit.
    void changedTx(bool on);
    void changedTone(bool on);
    void changedVoicePlay(bool on);
    void changedTxVoicePlay(bool on);
    void changedVoiceRec(bool on);
    void setDrive(QObject* sender, quint32 band, quint32 mode, double value);
    void setTone(QObject* sender, quint32 band, double value);

    // RIT and XIT.
    void setRitEnable(bool on);
    void setXitEnable(bool on);
    void setRitValue(int hz);
    void setXitValue(int hz);
    void setRitReset();
    void setXitReset();

    // Panorama display memory.
    void changedPanoffset(float dB);
    void changedPanScale(float dB);
    void changedPanZoomPos(qint64 pos);
    void changedPanZoomScale(float scale);

    // NFM tones.
    void setEnableCTCSS(bool on);
    void setToneCTCSS(int index);
    void setTxToneCTCSS(int index);
    void setCTCSS_Mode(int mode);
    void setCTCSS_Level(int level);
    void changedCtcssLevel(int level);
    void onCtcssLevelChanged(int trx, int level);
    void setRPTR(bool on);
    void updateStateRPTR();
    void setBurstTone(bool on);
    void changedBurstToneParam();
    void onBurstToneTimeout(int ms);
    void timeoutBurstTone();

    void onTxInfo();
    void updateGuiTimer();

    // VFOs, mode, filter, bands, receive DSP, transmit levels and the
    // power-on push (tarvReceiverWindowVfo.cpp, tarvReceiverWindowBand.cpp,
    // tarvReceiverWindowStart.cpp).
    void changedVfoA2(double hz);
    void setVfoA_To_VfoB(quint32 trx);
    void setVfoA_From_VfoB(quint32 trx);
    void replaceVfo(quint32 trx);
    void setFixedDdsFreq(bool fixed, double centreHz);
    void onDisableSplit();
    void onAntSwUpdate();
    void setRxAntBand(int band);
    void onSavePerBand(bool on);
    void setTxAntBand(int band);
    void setTxAntSplitBand(int band);
    void changedPreampMode();
    void setDriver(quint32 trx, quint32 percent);
    void setToneDriver(quint32 trx, quint32 percent);
    void changedSyncDrive(bool on);
    void setMicId(quint32 trx, quint32 id);
    void setMicValue(quint32 trx, int gain);
    void changedVox(quint32 trx, bool on);
    void changedCompressorEnable(bool on);
    void changedMonEnable(bool on);
    void changedMonValue(int value);
    void onDisableInit();
    // Transmit switching and locks.
    void setMoxChacked(uint trx, bool on);
    void setMoxEnable(uint trx, bool allowed);
    void setTrxLock(uint trx, bool locked);
    void setDisableTone(bool moxOn);
    void setDisableMox(bool toneOn);
    void lockGuiInTX(bool on);
    void onLockControlsInTx(bool lock);
    // CW record.
    void onCwParam(const SDR::CwParam& param);
    void setStepsCwChanged(int steps);
    void onVisibleCwControls(bool visible);
    // RIT and XIT from the CAT bus (the channel is not used).
    void setCatRitEnable(uint trx, uint channel, bool on);
    void setCatRitReset(uint trx, uint channel);
    void setCatRitOffset(uint trx, uint channel, int hz);
    void setCatXitEnable(uint trx, uint channel, bool on);
    // NFM tones from the CAT bus and from NfmSync.
    void setEnableCTCSS(uint trx, bool on);
    void setToneCTCSS(uint trx, int id);
    void rptrPush();
    void rptrPop();
    void updateReadedSettingsRPTR();
    void onBurstToneChanged(int trx, bool on);
    void onRptrChanged(int trx, bool on);
    void onCtcssChanged(int trx, bool on);
    void onCtcssModeChanged(int trx, NfmSync::CtcssTone mode);
    void onBurstToneFreqChanged(int trx, int hz);
    void onBurstToneTimeoutChanged(int trx, int ms);
    void onRptrShiftChanged(int trx, int khz);
    void onCtcssRxIdChanged(int trx, int id);
    void onCtcssTxIdChanged(int trx, int id);
    // Meters and readings.
    void setDbmMeter(uint trx, uint channel, double dbm);
    void setRxDbm(uint trx, uint channel, float dbm);
    void setAdcMeter(uint trx, uint channel, double left, double right);
    void setRxAdc(uint trx, float left, float right);
    void setPowerMeter(uint trx, uint channel, double watts);
    void setPowerPeak(float watts);
    void setPowerRms(float watts);
    void setSwrMeter(uint trx, uint channel, double swr);
    void setSwr(float swr);
    void setMicMeter(uint trx, uint channel, double db);
    void setWfmStereo(uint trx, bool on);
    void onWfmStereo(uint trx, bool on);
    void setDigOffset(int digl, int digu);
    void setSampleRate(double rate);
    void setVacEnable(bool on);
    void setVacEnable(uint trx, bool on);
    void onVacEnable(uint trx, bool on);
    void setMixerVfoMode(uint trx, int mode);
    void changedMicIndex(uint index);
    void changedMicGain(uint index, int gain);
    void setStepsMicChanged(int steps);
    void onRemoteDspControlsVisible(bool visible);
    void saveToMem(uint trx);
    void onKnobStepChanged(int step);
    void onMainVolume(double volume);
    // Antennas.
    void onRxAntHfChanged(int index);
    void onTxAntHfChanged(int index);
    void onRxVhfChanged(int index);
    void onTxVhfChanged(int index);
    void onAntChanged(int index, bool on);
    void onAntRxOnly(bool on);
    void onRestoreHfAnt(int index);
    void onAntHfTx(uint trx, uint index);
    void onTxHfEnable(int index, bool enabled);
    void onAntHfRx(int index);
    void onAntHfTx(int index);
    void onAntVhfRx(int index);
    void onAntVhfTx(int index);
    // Voice messages and IQ recording reported by the device.
    void setVoicePlay(uint trx, bool on);
    void setVoiceRec(uint trx, bool on);
    void setIQWrite(bool on, int trx);
    // ---- Remote inputs: CAT, control panels, state hub, sync, remote tuning
    // (tarvReceiverWindowInputs.cpp) ----
    // CAT requests for this transceiver.
    void setMode(quint32 trx, quint32 channel, quint32 mode);
    void setAgcGain(quint32 trx, quint32 channel, int gain);
    void setAgcMode(quint32 trx, quint32 channel, quint32 mode);
    void setSqlLevel(quint32 trx, quint32 channel, int level);
    void setFilter(quint32 trx, quint32 channel, double low, double high);
    void setNB1(quint32 trx, bool on);
    void setNR(quint32 trx, bool on);
    void setCatSubRX(quint32 trx, bool on);
    void setCatSplit(quint32 trx, bool on);

    // Control-panel keys and knobs (also the state hub's step events).
    void panelBandUp(quint32 trx);
    void panelBandDown(quint32 trx);
    void panelModeUp(quint32 trx);
    void panelModeDown(quint32 trx);
    void panelFilterUp(quint32 trx);
    void panelFilterDown(quint32 trx);
    void panelVolume(quint32 trx, int steps);
    void panelMuteChange(quint32 trx);
    void panelSqlChange(quint32 trx);
    void panelBinChange(quint32 trx);
    void panelNrChange(quint32 trx);
    void panelAnfChange(quint32 trx);
    void panelNb1Change(quint32 trx);
    void panelNb2Change(quint32 trx);
    void panelAgcUp(quint32 trx);
    void panelAgcDown(quint32 trx);
    void panelStepUp(quint32 trx);
    void panelStepDown(quint32 trx);
    void panelZoomUp(quint32 trx);
    void panelZoomDown(quint32 trx);
    void panelRfGain(quint32 trx, int steps);
    void panelMicGain(quint32 trx, int steps);
    void panelSqlValue(quint32 trx, int dB);
    void panelDriveValue(quint32 trx, int steps);
    void tz5PanelDriveValue(int steps);
    void panelFilterLow(quint32 trx, int hz);
    void panelFilterHigh(quint32 trx, int hz);
    void panelFilterWidth(quint32 trx, int hz);
    void panelFilterShift(quint32 trx, int hz);
    void panelCwSpeed(quint32 trx, int wpm);
    void panelEnableVfoB(quint32 trx, bool state);
    void panelMox(quint32 trx, bool state);
    void panelTone(quint32 trx, bool state);
    void panelRitSw(quint32 trx, quint32 channel);
    void panelRitReset(quint32 trx, quint32 channel);
    void panelRitOffset(quint32 trx, quint32 channel, int steps);
    void panelRitOffsetFromIf(quint32 trx, quint32 channel, int steps);
    void panelXitSw(quint32 trx, quint32 channel);
    void panelXitReset(quint32 trx, quint32 channel);
    void panelXitOffset(quint32 trx, quint32 channel, int steps);
    void panelXitOffsetFromIf(quint32 trx, quint32 channel, int steps);
    void panelSplitSw(quint32 trx);
    void panelVoicePlay(quint32 trx);
    void panelMoxVoicePlay(quint32 trx);
    void panelVoiceRecord(quint32 trx);
    void setCurrentBand(quint32 trx, QString name);
    void setCurrentMode(quint32 trx, QString name);
    void switchCtcss(quint32 trx);
    void switchRptr(quint32 trx);
    void switchBurstTone(quint32 trx);
    void showEqualize(quint32 trx);

    // The state hub's published values.
    void setBandFromManager(quint32 trx, quint32 band);
    void setSwitchBand(quint32 trx, quint32 band);
    void setModeFromManager(quint32 trx, quint32 mode);
    void setAgcFromManager(quint32 trx, quint32 index);
    void setRfFromManager(quint32 trx, double value);
    void setDriveFromManager(quint32 trx, double fraction);
    void setTonFromManagerDrive(quint32 trx, double fraction);
    void setMicGainFromManager(quint32 trx, double value);
    void setVolumeFromManager(quint32 trx, quint32 channel, double value);
    void setBalanceFromManager(quint32 trx, quint32 channel, double value);
    void setFilterFromManager(quint32 trx, double low, double high);
    void setVfoFromManager(quint32 trx, quint32 channel, double hz);
    void setOscFromManager(quint32 trx, double hz);
    void setRxIfFromManager(quint32 trx, double hz);
    void setSplitFromManager(quint32 trx, bool on);
    void setSubRxFromManager(quint32 trx, bool on);
    void setBinFromManager(quint32 trx, bool on);
    void setNrFromManager(quint32 trx, bool on);
    void setAnfFromManager(quint32 trx, bool on);
    void setNb1FromManager(quint32 trx, bool on);
    void setNb2FromManager(quint32 trx, bool on);
    void setApfFromManager(quint32 trx, bool on);
    void setDseFromManager(quint32 trx, bool on);
    void setRxEqFromManager(quint32 trx, bool on);
    void setTxEqFromManager(quint32 trx, bool on);
    void setMuteFromManager(quint32 trx, bool on);
    void setLockManager(quint32 trx, bool on);
    void setSwitchApf(quint32 trx);
    void setRxEqLevelFromManager(quint32 trx, quint32 band, double level);
    void setTrxFromManager(quint32 trx, bool on);
    void setToneFromManager(quint32 trx, bool on);
    void setRitFromManager(quint32 trx, bool on);
    void setXitFromManager(quint32 trx, bool on);
    void setSqlFromManager(quint32 trx, bool on);
    void setSqlLevelFromManager(quint32 trx, double level);
    void setVfoStepFromManager(quint32 trx, quint32 index);
    void setCompManager(bool on);
    void setMicSwFromManager();
    void setQMemUndo(quint32 trx);
    void setQMemRedo(quint32 trx);
    void setRecIQ_SW_FromManager(quint32 trx, bool on);
    void switchEiBiFromManager(quint32 trx, bool on);
    void switchEiBi(quint32 trx);
    void setVfo(quint32 trx, quint32 channel, double hz);

    // The synchronisation service's states.
    void syncVfoA(quint32 trx, double hz);
    void syncVfoB(quint32 trx, double hz);
    void syncMode(quint32 trx, int mode);
    void syncRit(quint32 trx, bool on);
    void syncRitOffset(quint32 trx, int hz);
    void syncFilter(quint32 trx, int low, int high);

    // Remote tuning: the primitive and the stepped forms built on it.
    void setRxVfo(quint32 trx, quint32 channel, qint64 hz, bool moveDDS);
    void setVfo2(quint32 trx, quint32 channel, double hz);
    void panelIF(quint32 trx, int steps);
    void panelIF_2(quint32 trx, int hz);
    void panelVfo(quint32 trx, quint32 channel, int steps);
    void changedFreqUp(quint32 trx);
    void changedFreqDown(quint32 trx);
    void changedVfoaUp(quint32 trx);
    void changedVfoaDown(quint32 trx);
    void changedVfobUp(quint32 trx);
    void changedVfobDown(quint32 trx);
    void changedFreqUpx100(quint32 trx);
    void changedFreqDownx100(quint32 trx);
    void changedVfoaUpx100(quint32 trx);
    void changedVfoaDownx100(quint32 trx);
    void changedVfobUpx100(quint32 trx);
    void changedVfobDownx100(quint32 trx);
    void panelTz5Vfo(quint32 trx, quint32 channel, int hz);
    void panelTz5IF(quint32 trx, quint32 channel, int hz);
    void panelTz5Vfo2(quint32 trx, quint32 channel, int steps);
    void panelTz5IF2(quint32 trx, quint32 channel, int steps);
    // ---- end of the remote inputs ----

signals:
    void modulationChanged(uint trx, DeviceFunctionsAbstract::Mode mode);
    void cwParamChanged(SDR::CwParam param);
    void cwWarningChanged(uint trx);
    void preampChanged(int index);
    void addToMem(quint32 trx);
    void changedZone(int zone, double offset);
    void sClose();
    void addMainVolume(int delta);
    void currentVfoChanged(quint32 trx, quint32 channel, double hz);
    void subRxEnabledChanged(quint32 trx, bool on);
    void changedBandFilter(quint32 trx, double low, double high);
    void changedQsy(quint32 trx, double hz);
    void changedSkimmerFreq(quint32 trx, double hz);
    void valueDrive(int value);
    void moxLockChanged(quint32 trx, bool lock);
    void tunLockChanged(quint32 trx, bool lock);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // tarvReceiverWindowMeters.cpp
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // tarvReceiverWindowTx.cpp: MOX released by hand during an on-air play
    // stops the play.
    void stopVoiceOnAir();
    // Marks a MOX or Tune button as on the air, as the radio confirmed it.
    void markOnAir(QPushButton* button, bool onAir);
    // What the CAT link is told of this transceiver's transmitter when its
    // switches say `on`: also on while the radio, as its device confirmed
    // it, still transmits after a release.
    bool catTransmitting(bool on) const;
    // Tells the CAT link the radio's word, once its device gives one.
    void tellCatOnAir();
    // tarvReceiverWindowTree.cpp
    void initGui();
    void createToolRows();
    void createBandArea();
    void createSecondaryTools();
    void createPanoramaArea();
    void createMenus();
    void createDocks();
    void layoutTree();
    // The tool rows' least height at their current width (HeightFollowsRows).
    void setToolRowsFloor(int height);
    void connectTree();
    // tarvReceiverWindowMenus.cpp
    void createCwMenu();
    void createNfmMenus();
    void connectCwControls();
    // tarvReceiverWindowDevice.cpp
    void disconnectRebuilt();
    void connectRebuilt();
    void resetProfile();
    void seedBandStack(int band, const DeviceFunctionsAbstract::AmatureBand& b, double centre);
    static double centreOf(quint64 begin, quint64 end);
    void refreshItems(QComboBox* box);
    // tarvReceiverWindowTx.cpp, ...Cw.cpp, ...Nfm.cpp, ...Antennas.cpp
    void applyTxDbmRange(bool on);
    void setLockSecondaryTools(bool lock);
    void connectCwHandlers();
    int bandOfFrequency(double hz) const;
    void storeTxAntenna(int index, QComboBox* box, bool vhf);
    void followVfoBAfterDrag();

    // References, not owned.
    unsigned m_trx = 0;
    tarvCommand* m_command = nullptr;
    tarvCommand* m_cat = nullptr;
    tarvCommand* m_pultex = nullptr;
    ManagerLoader* m_loader = nullptr;
    tarvOptions* m_options = nullptr;
    DeviceFunctionsAbstract* m_functions = nullptr;

    // Owned, in the order of destruction reversed.
    std::unique_ptr<tarvVolumeControl> m_volumeControl;
    QList<TarvSlider*> m_micSliders;
    QList<QPushButton*> m_globalBandButtons;
    QList<QPushButton*> m_globalBandButtonsB;
    std::unique_ptr<BandProfile> m_profile;
    QTimer m_guiTimer;
    std::unique_ptr<sqlControl> m_sqlControl;
    std::unique_ptr<CtcssControl> m_ctcss;
    std::unique_ptr<QTimer> m_bandStackTimer;
    std::unique_ptr<BandStack> m_bandStack;
    std::unique_ptr<recIndicator> m_recIq;
    std::unique_ptr<recIndicator> m_recVoice;
    std::unique_ptr<AntSwControlInd> m_antInd;
    std::unique_ptr<SettingsStack> m_settingsStack;
    std::unique_ptr<TrxControlViewMediator> m_viewMediator;
    QList<QMetaObject::Connection> m_sharedConnections;
    QList<QMetaObject::Connection> m_catConnections;
    QList<QMetaObject::Connection> m_cwConnections;
    QList<QMetaObject::Connection> m_rebuiltConnections;
    QMetaObject::Connection m_syncMuteConnection;
    QMetaObject::Connection m_muteOnlyConnection;
    MediatorRemote m_mediatorRemote;
    MediatorNFM m_mediatorNfm;
    MediatorWFM m_mediatorWfm;
    MediatorDRM m_mediatorDrm;
    MediatorMicrophone m_mediatorMic;
    MediatorDSP m_mediatorDsp;
    QTimer m_txInfoTimer;

    // State.
    SDR::CwParam m_cwParam;
    int m_currentBand = 0;
    int m_preampLpf = 0;
    float m_panOffsetTx = 80.0f;
    float m_panScaleTx = 80.0f;
    bool m_eqRxEnable = false;
    int m_currentDrive = 0;
    bool m_start = false;
    bool m_4K = false;

    // ---- Wiring, remote inputs and settings (tarvReceiverWindowWiring.cpp,
    // tarvReceiverWindowInputs.cpp, tarvReceiverWindowSettings.cpp) ----
public:
    // The steps reading the settings left behind (the flags stay set until
    // their owners clear them); for the owner and the tests.
    bool settingsRead() const { return m_settingsRead; }
    bool bandStackTracking() const { return m_bandStackTracking; }
    bool pendingSubRx() const { return m_pendingSubRx; }
    bool pendingTxOnB() const { return m_pendingTxOnB; }
    int settingsBand() const { return m_settingsBand; }
    float panOffsetTx() const { return m_panOffsetTx; }
    float panScaleTx() const { return m_panScaleTx; }
    unsigned preampLpfValue() const { return unsigned(m_preampLpf); }
    // How many of the single shots reading left are still to run, for each
    // delay (ms), for the tests.
    const QMap<int, int>& readSteps() const { return m_readSteps; }

private:
    void connectWindow();
    void connectMediators();
    void connectTimersAndPanorama();
    void connectAntennas();
    void connectKeysAndKnobs();
    void connectStores();
    void connectBusReports();
    void connectTransmitButtons();
    void connectStateHub();
    void connectSync();
    void connectNfmStore();
    void connectMetersAndCables();
    void connectTciState();
    void connectLineOut();
    void onForceToRx(const QString& status);
    void onTciModulation(unsigned trx, const QString& text);
    void catVfo(quint32 trx, quint32 channel, double hz);
    void zoomFollowNow();
    void stepTune(quint32 trx, quint32 channel, int steps, bool ifWindow);
    void moveSlider(QSlider* slider, int delta);
    bool powerOn() const;
    bool zoomFollowsVfoA() const;
    bool ownTrx(quint32 trx) const { return trx == m_trx; }
    int kSteps() const;
    void cutReadConnections();
    void remakeReadConnections();

    QList<QMetaObject::Connection> m_pultexConnections;
    bool m_forceWarningOpen = false;
    bool m_settingsRead = false;
    bool m_bandStackTracking = false;
    bool m_pendingSubRx = false;
    bool m_pendingTxOnB = false;
    int m_settingsBand = 0;
    QMap<int, int> m_readSteps;
    // ---- end of wiring, remote inputs and settings ----

    // Companions living in the tree.
    MicrophoneControl* m_micControl = nullptr;
    ModulationWidget* m_modulation = nullptr;
    BandWidget* m_bandWidget = nullptr;
    FiltersWidgets* m_filters = nullptr;
    RadioNotchFilterWidget* m_notch = nullptr;
    Panorama* m_panorama = nullptr;
    SMeter* m_smeter = nullptr;
    NumPad* m_numPad = nullptr;
    Equalizer* m_equalizer = nullptr;
    ExtMeter* m_extMeter = nullptr;
    Transmitter* m_transmitter = nullptr;

    // Tool rows: the switches, and the voice, level and speed controls
    // below them. Each wraps onto further rows where the window is too
    // narrow for it, and the rows' widget is as high as its rows need at
    // its width.
    QWidget* m_manageTools = nullptr;
    QVBoxLayout* m_layoutManageToolsMain = nullptr;
    FlowLayout* m_layoutManageTools = nullptr;
    FlowLayout* m_layoutSliders = nullptr;
    QSpacerItem* m_slidersStretch = nullptr;
    QPushButton* m_buttonMox = nullptr;
    QPushButton* m_buttonTone = nullptr;
    QPushButton* m_buttonEq = nullptr;
    QPushButton* m_buttonMixer = nullptr;
    QPushButton* m_buttonVac = nullptr;
    QPushButton* m_buttonMute = nullptr;
    QPushButton* m_buttonVox = nullptr;
    QPushButton* m_buttonEiBi = nullptr;
    QPushButton* m_buttonIq = nullptr;
    QPushButton* m_buttonStereo = nullptr;
    QPushButton* m_buttonSql = nullptr;
    QPushButton* m_buttonMic = nullptr;
    QPushButton* m_buttonSpeed = nullptr;
    QPushButton* m_buttonLineoutCard = nullptr;
    QPushButton* m_buttonLineoutFile = nullptr;
    QPushButton* m_buttonRnf = nullptr;
    QRightClickButton* m_buttonVoicePlay = nullptr;
    QPushButton* m_buttonVoiceRec = nullptr;
    QPushButton* m_buttonTransmitter = nullptr;
    QPushButton* m_buttonTxProfiles = nullptr;
    QPushButton* m_buttonFullScreen = nullptr;
    QPushButton* m_buttonBreakIn = nullptr;
    QPushButton* m_buttonBreakInMenu = nullptr;
    QLabel* m_labelRf = nullptr;
    QLabel* m_labelDrive = nullptr;
    QLabel* m_labelToneDrive = nullptr;
    TarvSlider* m_sliderRf = nullptr;
    TarvSlider* m_sliderDrive = nullptr;
    TarvSlider* m_sliderToneDrive = nullptr;
    TarvSlider* m_sliderCwSpeed = nullptr;
    QMenu* m_menuRnf = nullptr;

    // Band, scale and VFO area.
    QWidget* m_bandModeTools = nullptr;
    QWidget* m_splitter1 = nullptr;
    QWidget* m_scaleTable = nullptr;
    QWidget* m_scaleRight = nullptr;
    QVBoxLayout* m_layoutBandMode = nullptr;
    Scale* m_scaleA = nullptr;
    Scale* m_scaleB = nullptr;
    QPushButton* m_buttonVfoTxA = nullptr;
    QPushButton* m_buttonVfoTxB = nullptr;
    QButtonGroup* m_groupVfoTx = nullptr;
    QLabel* m_labelStack = nullptr;
    QPushButton* m_buttonIfOnly = nullptr;
    QPushButton* m_buttonAToB = nullptr;
    QPushButton* m_buttonBToA = nullptr;
    QPushButton* m_buttonSwap = nullptr;
    QPushButton* m_buttonRx2 = nullptr;
    QButtonGroup* m_groupGlobalBand = nullptr;
    QButtonGroup* m_groupGlobalBandB = nullptr;
    QWidget* m_globalBandWidget = nullptr;
    QWidget* m_globalBandWidgetB = nullptr;
    QVBoxLayout* m_globalBandLayout = nullptr;
    QVBoxLayout* m_globalBandLayoutB = nullptr;
    QPushButton* m_buttonLock = nullptr;
    QPushButton* m_buttonAddToMem = nullptr;
    QPushButton* m_buttonNumPad = nullptr;
    QLabel* m_labelRxAnt = nullptr;
    QLabel* m_labelTxAnt = nullptr;
    QComboBox* m_rxAntHf = nullptr;
    QComboBox* m_txAntHf = nullptr;
    QComboBox* m_rxAntVhf = nullptr;
    QComboBox* m_txAntVhf = nullptr;
    QWidget* m_antPanel = nullptr;

    // Secondary tools.
    QWidget* m_secondaryOuter = nullptr;
    QWidget* m_secondaryInner = nullptr;
    QPushButton* m_buttonProfilePrev = nullptr;
    QPushButton* m_buttonProfileNext = nullptr;
    QComboBox* m_comboProfile = nullptr;
    QLabel* m_labelAgc = nullptr;
    QComboBox* m_comboAgc = nullptr;
    QLabel* m_labelStep = nullptr;
    QComboBox* m_comboStep = nullptr;
    QPushButton* m_buttonBin = nullptr;
    QPushButton* m_buttonNr = nullptr;
    QPushButton* m_buttonNb1 = nullptr;
    QPushButton* m_buttonNb2 = nullptr;
    QPushButton* m_buttonAnf = nullptr;
    QPushButton* m_buttonApf = nullptr;
    QPushButton* m_buttonDse = nullptr;
    QPushButton* m_buttonNfAdd = nullptr;
    QPushButton* m_buttonNf = nullptr;
    QPushButton* m_buttonRxEq = nullptr;
    QPushButton* m_buttonTxEq = nullptr;
    QPushButton* m_buttonRit = nullptr;
    QPushButton* m_buttonRitMenu = nullptr;
    QPushButton* m_buttonRitReset = nullptr;
    QLabel* m_labelRitOffset = nullptr;
    QSpinBox* m_spinRit = nullptr;
    QPushButton* m_buttonXit = nullptr;
    QPushButton* m_buttonXitMenu = nullptr;
    QPushButton* m_buttonXitReset = nullptr;
    QLabel* m_labelXitOffset = nullptr;
    QSpinBox* m_spinXit = nullptr;

    // Panorama area and docks.
    QMainWindow* m_panWindow = nullptr;
    TarvDockWidget* m_dockEq = nullptr;
    TarvDockWidget* m_dockMixer = nullptr;
    TarvDockWidget* m_dockSmeter = nullptr;
    TarvDockWidget* m_dockTransmitter = nullptr;
    TarvDockWidget* m_dockAnalyzer = nullptr;

    // CW menu, break-in menu and macros.
    QMenu* m_menuBreakIn = nullptr;
    QMenu* m_menuBreakInButton = nullptr;
    QSpinBox* m_spinBreakIn = nullptr;
    QSpinBox* m_spinPitch = nullptr;
    QSpinBox* m_spinPttDelay = nullptr;
    QSpinBox* m_spinDot = nullptr;
    QSpinBox* m_spinDash = nullptr;
    QSpinBox* m_spinPause = nullptr;
    QSpinBox* m_spinRamp = nullptr;
    QCheckBox* m_checkIambic = nullptr;
    QCheckBox* m_checkReverse = nullptr;
    QCheckBox* m_checkTypeB = nullptr;
    QCheckBox* m_checkBreakIn = nullptr;
    QWidgetAction* m_actionMacros1 = nullptr;
    QWidgetAction* m_actionMacros2 = nullptr;
    QSpinBox* m_spinMacroSpeed1 = nullptr;
    QSpinBox* m_spinMacroDelay1 = nullptr;
    QSpinBox* m_spinMacroSpeed2 = nullptr;
    QSpinBox* m_spinMacroDelay2 = nullptr;
    // The twins of the break-in button's menu, mirrored with the CW menu.
    QList<QSpinBox*> m_breakInTwins;
    QList<QCheckBox*> m_breakInChecks;
    QSpinBox* m_spinBreakInSpeed = nullptr;

    // NFM menus.
    QPushButton* m_buttonCtcss = nullptr;
    QPushButton* m_buttonCtcssMenu = nullptr;
    QHBoxLayout* m_layCtcss = nullptr;
    QComboBox* m_rxTone = nullptr;
    QComboBox* m_txTone = nullptr;
    QSpinBox* m_spinCtcssLevel = nullptr;
    QLabel* m_labelRxTone = nullptr;
    QLabel* m_labelTxTone = nullptr;
    QLabel* m_labelCtcssLevel = nullptr;
    QButtonGroup* m_groupCtcssMode = nullptr;
    QPushButton* m_buttonCtcssModes[3] = {};
    QPushButton* m_buttonRptr = nullptr;
    QPushButton* m_buttonRptrMenu = nullptr;
    QHBoxLayout* m_layRptr = nullptr;
    QLabel* m_labelShift = nullptr;
    QDoubleSpinBox* m_spinShift = nullptr;
    QPushButton* m_buttonBurst = nullptr;
    QPushButton* m_buttonBurstMenu = nullptr;
    QHBoxLayout* m_layBurst = nullptr;
    QLabel* m_labelBurstTimeout = nullptr;
    QLabel* m_labelBurstFreq = nullptr;
    QLabel* m_labelBurstDeviation = nullptr;
    QLabel* m_labelRemainTx = nullptr;
    QSpinBox* m_spinBurstTimeout = nullptr;
    QSpinBox* m_spinBurstFreq = nullptr;
    QSpinBox* m_spinBurstDeviation = nullptr;
    QCheckBox* m_checkRemainTx = nullptr;

    // VFOs, bands and the power-on push.
    DeviceManagerAbstract* manager() const;
    QPushButton* checkedTxButton() const;
    bool transmitting() const;
    double txFrequency() const;
    void applySyncMirror(int mode);
    void scheduleSplitDisable();
    void setSilently(QPushButton* button, bool on, const char* slot);
    int m_txAntBand = 0;
    int m_txAntSplitBand = 0;
    quint32 m_bandScopeZone = 0;
    // Set while the band change stores the band in the state model.
    bool m_storingBand = false;
    // A selector being set by its own handler; its signal is not taken.
    QObject* m_quietSelector = nullptr;
    // Transmit state reported by the device, and the NFM tools.
    bool m_moxAllowed = false;
    bool m_trxLocked = false;
    bool m_moxByVoice = false;
    QTimer m_burstToneTimer;
    // Puts the panorama's VFO B on the VFO B display once a drag on the
    // panorama, which takes no VFO B meanwhile, is over (repeater mode).
    QTimer m_rptrFollowTimer;
    RepeaterMemory m_rptrMemory;
    RepeaterMemory m_rptrMemoryRead;

    // Synchronisation client: the filter A edges as the panorama shows them.
    void applySyncFilter();

    // ---- Second receiver (tarvReceiverWindowInputs.cpp) ----
public:
    // Whether the second receiver is on; the main window sets it on every
    // window when "RX2" is switched. False at construction.
    void setRx2Enabled(bool on);
    bool rx2Enabled() const;

private:
    bool m_rx2Enabled = false;
    // ---- end of second receiver ----
};
