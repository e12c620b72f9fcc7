#pragma once

#include "KeyControlItem.h"
#include "LentWidgets.h"
#include "ui_MainWindowTZ5.h"

#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QScopedPointer>

class CentralWidgetTZ5;
class DeviceFunctionsAbstract;
class DeviceManagerAbstract;
class ManagerLoader;
class MessageDialogTZ5;
class OptControl;
class Panorama;
class QAction;
class QActionGroup;
class QButtonGroup;
class QComboBox;
class QDockWidget;
class QMenu;
class QPushButton;
class QSettings;
class QSlider;
class Scale;
class SettingsControlTZ5;
class SMeter;
class SmeterTZ5;
class tarvCommand;
class tarvOptions;

// The main window of the TZ5 interface: a title bar (full screen, back to
// the standard interface, options, power and the date), the central control
// panel CentralWidgetTZ5 and ten assignable function keys pbF1..pbF10. It
// operates transceiver 0 through the state model (reached through the
// ManagerLoader each time) and the command buses, shows the radio's state in
// the central form, and is the receiver of the front-panel key and knob
// actions (KeyControlItem), registered with KeyControl and KnobControl while
// it lives: its destruction takes it out of both lists, so a later key
// action reaches nothing.
//
// The construction is in MainWindowTZ5.cpp; the function keys, settings,
// clock and panorama in MainWindowTZ5Functions.cpp; the key actions in
// MainWindowTZ5Keys.cpp; the state display in MainWindowTZ5Display.cpp.
// GUI thread only.
class MainWindowTZ5 : public QMainWindow, private Ui::MainWindowTZ5, public KeyControlItem
{
    Q_OBJECT
public:
    // The assignable functions of a function key; the value is the index of
    // the function's action in the key's menu. executeFunction takes 1..22
    // for a key's first function and 23 + id for its second.
    // Values outside 0..45 run nothing, so the type holds any int.
    enum FunctionID : int {
        Off = 0, StartStop, ShowEiBi, QMemBackward, QMemForward, RxAntSwitch, TxAntSwitch, RxA1, RxA2, RxA3, RxA4,
        CwSkimmer, BandScope, Keyboard, Speaker, WindowsMute, WindowsVolumeUp, WindowsVolumeDown, Profiles, Apf,
        NfAdd, NfRemove, NfNext,
        FunctionCount = 23
    };
    Q_ENUM(FunctionID)

    // One function key's menu actions, in id order, and their exclusive group.
    struct ActionsGroup
    {
        QList<QAction*> actions;
        QActionGroup* group = nullptr;
    };

    static constexpr int KeyCount = 10;

    // The buses, the options dialog and the loader must outlive the window;
    // the loader's Manager must exist.
    MainWindowTZ5(tarvCommand* command, tarvCommand* command2, tarvOptions* options, ManagerLoader* loader,
                  QWidget* parent = nullptr);
    ~MainWindowTZ5() override;

    CentralWidgetTZ5* centralWidgetTZ5() const { return m_central; }
    QDockWidget* bandScopeDock() const { return m_bandScopeDock; }
    Scale* scaleA() const { return m_scaleA; }
    Scale* scaleB() const { return m_scaleB; }
    SmeterTZ5* meter() const { return m_meter; }
    MessageDialogTZ5* messageDialog() const { return m_messageDialog; }
    SettingsControlTZ5* settingsControl() const { return m_settingsControl.data(); }
    OptControl* optControl() const { return m_optControl.data(); }
    QList<QMenu*> menus() const { return m_menus; }
    QList<ActionsGroup> groups() const { return m_groups; }

    // Function keys.
    void initMenu();
    QMenu* createMenu();
    ActionsGroup createActions();
    int actionToId(int groupId, QAction* action) const;
    int getButtonId(QActionGroup* group) const;
    int getCurrentFunction(int groupId) const;
    void setFunctionName(int function, QPushButton* button);
    void executeFunction(MainWindowTZ5::FunctionID function, bool state);

    // Settings group "GuiTZ5".
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

    // Panorama, meters and docks.
    void setPanorama2(QWidget* widget, Panorama* panorama);
    void setPanorama(Panorama* panorama);
    void removePanorama();
    void setSMeter(SMeter* meter);
    void setTxProc(QDockWidget* dock);
    void setBandScopeDock(QWidget* widget, QByteArray state);
    void removeBandScopeDock();
    void showBandScope(bool visible);
    void setDeviceFunctions(DeviceFunctionsAbstract* functions);
    void setConnectSignals();
    void setDisconnectSignals();
    void initAntSwitch(QComboBox* hfRx, QComboBox* hfTx, QComboBox* vhfRx, QComboBox* vhfTx);
    void retranslate();
    // The index of the band in the device's amateur bands; -1 without one.
    int getBandId(const QString& name) const;
    static QString getMicName(quint32 index);

    // Widgets of the central form for the owner.
    QPushButton* pWfmStereoButton() const;
    QPushButton* pPcSoundButton() const;
    QPushButton* pSdrSoundButton() const;
    QPushButton* pSpeakerButton() const;
    QSlider* pTunePower() const;
    QPushButton* pSaveDriveButton() const;
    QPushButton* pRxAfterTunedButton() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void switchGui(bool state);
    void switchFullscreenMode();
    void showOptions();
    void profileChanged(QString name);
    void profileAdded(QString name);
    void profileRemoved(QString name);
    void profileUpdated(QString name);
    void switchStart();
    void vfoAFromNumPadChanged(double value);
    void vfoBFromNumPadChanged(double value);
    void ritChanged(quint32 trx, int value);
    void xitChanged(quint32 trx, int value);
    void vfoStepChanged(int step);
    void showTxProc();
    void hideTxProc();
    void switchNfChanged(quint32 trx);
    void nfAddChanged(quint32 trx);
    void nfRemoveChanged(quint32 trx);
    void nfSwitchChanged(quint32 trx);
    void switchApfChanged(quint32 trx);
    void nfTuneChanged(quint32 trx, int steps);
    void nfWidthChanged(quint32 trx, int steps);

public slots:
    // KeyControlItem, in the interface's order.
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

    // Other actions.
    void trxChanged(int id);
    void setFunctionFromTz5Panel(quint32 id, bool pressed);
    void showProfiles();
    void showUnavailableFunction();
    void showDialog(QString message);
    void startChanged(bool state);
    void setSwGui();
    void switchSpeaker();
    void onRxAfterTune(bool on);
    void onTNFPChanged(quint32 trx, int steps);
    void onTNFWChanged(quint32 trx, int steps);
    void setRxA1();
    void setRxA2();
    void setRxA3();
    void setRxA4();
    void onStyle();

    // Profiles, forwarded to the central widget.
    void setActiveProfile(QString name);
    void addProfile(QString name);
    void removeProfile(QString name);
    void selectProfile(QString name);

    // Displays kept by the window.
    void setDrive(uint tranceiver, double value);
    void postInit();
    void setPower(bool state);
    void moxLockChanged(uint transceiver, bool state);
    void tunLockChanged(uint transceiver, bool state);
    void needRepaint();
    void setVhfLna(bool state);
    void showBothPowerMeters(bool state);
    void switchFullScreenMode();
    void switchBandScope();
    void setVfoA(double freq);
    void setVfoB(double freq);
    void changedCenterFreq(double freq);
    void changedFilterA(double freq);
    void changedBandFilter(double low, double high);
    void changedRitOffset(int value);
    void changedXitOffset(int value);
    void setRxEqLevel(uint tranceiver, uint index, double level);

    // State display (control to state model, and back).
    void changedBin(bool b);
    void changedAnf(bool b);
    void changedNr(bool b);
    void changedNb1(bool b);
    void changedNb2(bool b);
    void changedApf(bool b);
    void changedDse(bool b);
    void changedSunRX(bool b);
    void changedSplit(bool b);
    void changedRit(bool b);
    void changedXit(bool b);
    void chagedSql(bool b);
    void chagedVox(bool b);
    void changedRxEq(bool b);
    void changedTxEq(bool b);
    void changedMon(bool b);
    void chagedComp(bool b);
    void changedMode(int index);
    void changedAgc(int index);
    void changedPreamp(int index);
    void setBin(quint32 trx, bool b);
    void setAnf(quint32 trx, bool b);
    void setNr(quint32 trx, bool b);
    void setNb1(quint32 trx, bool b);
    void setNb2(quint32 trx, bool b);
    void setApf(quint32 trx, bool b);
    void setDse(quint32 trx, bool b);
    void setSubRX(quint32 trx, bool b);
    void setSplit(quint32 trx, bool b);
    void setRit(quint32 trx, bool b);
    void setXit(quint32 trx, bool b);
    void setSql(quint32 trx, bool b);
    void setVox(quint32 trx, bool b);
    void setRxEq(quint32 trx, bool b);
    void setTxEq(quint32 trx, bool b);
    void setMon(bool b);
    void setMute(bool b);
    void setComp(bool b);
    void setMode(quint32 trx, quint32 mode);
    void setAgcMode(quint32 trx, quint32 agc);
    void setPreamp(quint32 step);
    void setTrx(quint32 trx, bool on);
    void setTune(quint32 trx, bool on);
    void setBandFilter(quint32 trx, double low, double high);
    void setVfo(quint32 trx, quint32 vfo, double hz);
    void setRf(quint32 trx, double value);
    void setMicGain(quint32 trx, double value);
    void setMicId(quint32 trx, quint32 id);
    void setMainVolume(double value);
    void setSqlLevel(quint32 trx, double level);
    void setPa(bool b);
    void setLock(quint32 trx, bool b);
    void setVoiceRec(quint32 trx, bool b);
    void setVoicePlay(quint32 trx, bool b);
    void setRecIQ(quint32 trx, bool b);
    void onAtuEnable(bool enabled);
    void setOscChanged(quint32 trx, double value);
    void setIfChanged(quint32 trx, double value);
    void setVfoStep(quint32 trx, quint32 id);
    void setRitOffset(quint32 trx, double value);
    void setXitOffset(quint32 trx, double value);
    void setRX2Enable(quint32 count);
    void setVacEnableChanged(quint32 trx, bool b);
    void setDbmMeter(quint32 trx, quint32 channel, double dbm);
    void setMeterMic(quint32 trx, quint32 channel, double value);
    void setSampleRate(double rate);
    void setTxBandFilter(quint32 trx, int low, int high);
    void changedVfoA(double hz);
    void changedVfoB(double hz);
    void onUpdateSqlLevel();
    void setCurrentMic(quint32 index);
    void txEqEnable(int trx, bool on);
    void txEqValues(int trx, QList<int> gains);
    void setLockTx(bool lock);
    void changedRX2Enable(bool on);
    void changedVacEnable(bool on);
    void changedCatEnable(bool on);
    void switchBandScopeControl();
    void setSpectrogram(float** data, quint32 width, quint32 height);

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void doFunction(QAction* action);
    void doFunction(int groupId, MainWindowTZ5::FunctionID function);
    void setCurrentVfoStep(int index);
    void rxEqValueChanged(int value);
    // Single-function slots: each acts on a press (state true) only.
    void setStart(bool state);
    void setSql(bool state);
    void setVox(bool state);
    void showEQ(bool state);
    void recIQ(bool state);
    void showEiBi(bool state);
    void wpmAdd(bool state);
    void wpmSub(bool state);
    void ritReset(bool state);
    void xitReset(bool state);
    void qmemUndo(bool state);
    void qmemRedo(bool state);
    void rxAntSw(bool state);
    void txAntSw(bool state);
    void cwSkimmer(bool state);
    void micSw(bool state);

private:
    void createObjects();
    void layoutObjects();
    void makeConnections();
    DeviceManagerAbstract* manager() const;
    // A page of the settings panel on or off (the page keys).
    void togglePage(int index, bool keypadFocus);
    bool transmitting() const;
    // The transmit lock list: both scales, cbMode, cbAgc, pageFrontEnd and
    // pbRtprSw.
    void setTransmitLock(bool disabled);
    // The filter-width label from the passband edges.
    void showFilterWidth(double low, double high);
    void placeScales();
    void showVhf(double freq);
    // Whether `widget` lies on the settings page now on screen.
    bool onShownPage(const QWidget* widget) const;

    CentralWidgetTZ5* m_central = nullptr;
    Panorama* m_panorama = nullptr;
    QDockWidget* m_bandScopeDock = nullptr;
    SMeter* m_sMeter = nullptr;
    tarvCommand* m_command = nullptr;
    tarvCommand* m_command2 = nullptr;
    tarvOptions* m_options = nullptr;
    ManagerLoader* m_loader = nullptr;
    Scale* m_scaleA = nullptr;
    Scale* m_scaleB = nullptr;
    SmeterTZ5* m_meter = nullptr;
    DeviceFunctionsAbstract* m_deviceFunctions = nullptr;
    MessageDialogTZ5* m_messageDialog = nullptr;
    QButtonGroup* m_trxGroup = nullptr;
    quint32 m_micId = 0;
    double m_micGain = 0.0;
    QList<QPushButton*> m_keys;
    QList<QMenu*> m_menus;
    QList<ActionsGroup> m_groups;
    QList<QSlider*> m_rxEqSliders;
    QScopedPointer<OptControl> m_optControl;
    QScopedPointer<SettingsControlTZ5> m_settingsControl;
    QList<QMetaObject::Connection> m_panoramaConnections;
    // The panorama (or its container), the memory table, the band scope's
    // widget and the transmit-processing dock are shown here but never
    // owned: the destructor hands them back before the window's children go.
    LentWidgets m_lent{this};
};
