#pragma once

#include "dialogs/TransceiverKalyx2.h"

// The widget headers come with the page, so that code binding to its members
// sees complete types.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <QWidgetAction>

class QEvent;
class QSettings;
class DeviceMenuKalyx2;

// The twelve amateur bands of the per-band widgets, in page order; the
// external-control grids add the general-coverage row "Gen" after them.
#define KALYX2_OPTION_BANDS(X) X(160) X(80) X(60) X(40) X(30) X(20) X(17) X(15) X(12) X(10) X(6) X(2)
#define KALYX2_EXT_CTRL_ROWS(X) KALYX2_OPTION_BANDS(X) X(Gen)

// The device options page. The page is the live store of the device
// settings: the controller, the engine, the external-control lines and the
// serial keyer keep pointers to its widgets, read their values and follow
// their change signals. Every widget is therefore a public member named by
// its object name (for example `options->cbSampleRate`).
class Options : public QWidget
{
    Q_OBJECT
public:
    explicit Options(QWidget* parent = nullptr);
    ~Options() override;

    // Address field, ":", port (for example "192.168.16.200:50001").
    QString address() const;

    bool voxEnable() const;
    void setVoxEnable(bool enable);
    int voxTimeout() const;          // ms
    double voxThreasholdPc() const;  // dB

    // The device settings as the group "Kalyx2" of `settings`, below the
    // group the caller has open: 267 keys written, 265 read back. Reading
    // goes through the widgets' own setters with their signals live, so
    // every listener follows as if the user had edited the page; a missing
    // key gives its default, a value out of range or not convertible its
    // fallback. Foreign keys in the group are left alone.
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    // The device's share of a user profile, the group "Kalyx2" of the
    // profile's store: 252 of the settings keys written, 251 read back.
    // Reading keeps a widget's value where the stored one is missing, out
    // of range or not convertible.
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);

    // Index of the first item of `box` whose display text is `text`
    // (exactly, letter case included); -1 when there is none or `box` is null.
    static int getIndex(QComboBox* box, const QString& text);

    // Sets the calibration hint again through the translators installed now;
    // the page's other texts keep the language it was built in.
    void retranslate();

    // Fills the four serial-port combos of the "CW" page with `names`; a
    // port name restored from the settings stays selected when present.
    void setPortNames(const QStringList& names);

    // The device menu (one action holding the device panel) for the host.
    QMenu* deviceMenu() const { return m_deviceMenu; }
    DeviceMenuKalyx2* devicePanel() const { return m_devicePanel; }

    // The external-control box of a row (0..12: 160 m ... 2 m, general
    // coverage) and line (1..7); null outside.
    QCheckBox* extCtrlBox(bool tx, int row, int line) const;

    // Swallows mouse-wheel events on the sample-rate combo.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void voxEnableChanged(bool enable);
    void voxTimeoutChanged(int ms);
    void voxThreasholdPcChanged(double dB);

public slots:
    // Shows a transceiver chosen in the search: its address (dotted IPv4)
    // and port here, its serial text and address in the device panel.
    void setCurrent(const TransceiverKalyx2& transceiver);
    // High-density layout switch, either way: the combos of the page, the
    // tab titles and the device panel measure their texts again.
    void set4k(bool state);
    void setDefaultRxAgc();
    void setDefaultNR();
    void setDefaultANF();
    void setDefaultAPF();
    void setDefaultNB1();
    void setDefaultNB2();
    void setDefaultDSE();
    void setDefaultSsbAPF();
    void setDefaultFilter39kHz();
    void changedVoxMic1(double value);
    void changedVoxMic1(int value);
    void changedVoxMic2(double value);
    void changedVoxMic2(int value);
    void changedVoxMicPC(double value);
    void changedVoxMicPC(int value);

public:
    // Frame and pages.
    QWidget* widget = nullptr; // device column
    QTabWidget* tabWidget = nullptr;
    QWidget* tabVOX_3 = nullptr;
    QWidget* tabDSP_3 = nullptr;
    QWidget* tabRxTx_3 = nullptr;
    QWidget* tabCW_3 = nullptr;
    QWidget* tabExtCtrl_3 = nullptr;
    QWidget* tabCalibration_3 = nullptr;
    QWidget* tabKestrova_3 = nullptr;

    // Device column.
    QLabel* label_84 = nullptr;
    QLabel* label_85 = nullptr;
    QLabel* label_91 = nullptr;
    QLineEdit* leDevAddr = nullptr;
    QSpinBox* sbPort = nullptr;
    QComboBox* cbSampleRate = nullptr;
    QPushButton* pbSearch = nullptr;
    QPushButton* pbKalyx2Info = nullptr;
    QWidget* wgtAntSwitch = nullptr;
    QLabel* label_30 = nullptr;
    QLabel* label_31 = nullptr;
    QLabel* label_32 = nullptr;
    QLabel* label_33 = nullptr;
    QComboBox* cbRxHfAntSw = nullptr;
    QComboBox* cbTxHfAntSw = nullptr;
    QComboBox* cbRxVhfAntSw = nullptr;
    QComboBox* cbTxVhfAntSw = nullptr;
    QCheckBox* chbSoundOut = nullptr;
    QCheckBox* chbLpf = nullptr;
    QCheckBox* chbAuto = nullptr;
    QCheckBox* cbVhfLna = nullptr;
    QCheckBox* chbPll = nullptr;

    // "DSP": mode switch and AGC speeds.
    QComboBox* cbDspMode = nullptr;
    QStackedWidget* swDsp = nullptr;
    QWidget* AGC_3 = nullptr;
    QWidget* DSP_3 = nullptr;
    QTabWidget* tabWidget_6 = nullptr;
    QDoubleSpinBox* sbDspRxAgcAttackLong = nullptr;
    QDoubleSpinBox* sbDspRxAgcDecayLong = nullptr;
    QSpinBox* sbDspRxAgcHangTimeLong = nullptr;
    QPushButton* pbDspRxAgcDefaultLong = nullptr;
    QDoubleSpinBox* sbDspRxAgcAttackSlow = nullptr;
    QDoubleSpinBox* sbDspRxAgcDecaySlow = nullptr;
    QSpinBox* sbDspRxAgcHangTimeSlow = nullptr;
    QPushButton* pbDspRxAgcDefaultSlow = nullptr;
    QDoubleSpinBox* sbDspRxAgcAttackMed = nullptr;
    QDoubleSpinBox* sbDspRxAgcDecayMed = nullptr;
    QSpinBox* sbDspRxAgcHangTimeMed = nullptr;
    QPushButton* pbDspRxAgcDefaultMed = nullptr;
    QDoubleSpinBox* sbDspRxAgcAttackFast = nullptr;
    QDoubleSpinBox* sbDspRxAgcDecayFast = nullptr;
    QSpinBox* sbDspRxAgcHangTimeFast = nullptr;
    QPushButton* pbDspRxAgcDefaultFast = nullptr;
    QDoubleSpinBox* sbDspRxAgcAttack_User = nullptr;
    QDoubleSpinBox* sbDspRxAgcDecay_User = nullptr;
    QSpinBox* sbDspRxAgcHangTime_User = nullptr;

    // "DSP": receive processing.
    QSpinBox* sbDspRxNrTaps = nullptr;
    QSpinBox* sbDspRxNrDelay = nullptr;
    QDoubleSpinBox* sbDspRxNrGain = nullptr;
    QDoubleSpinBox* sbDspRxNrLeak = nullptr;
    QPushButton* pbDefaultNR = nullptr;
    QSpinBox* sbDspRxAnfTaps = nullptr;
    QSpinBox* sbDspRxAnfDelay = nullptr;
    QDoubleSpinBox* sbDspRxAnfGain = nullptr;
    QDoubleSpinBox* sbDspRxAnfLeak = nullptr;
    QPushButton* pbDefaultANF = nullptr;
    QSpinBox* sbDspApfSupression = nullptr;
    QSpinBox* sbDspApfQuality = nullptr;
    QPushButton* pbDefaultAPF = nullptr;
    QSpinBox* sbDspSsbApfSupression = nullptr;
    QDoubleSpinBox* sbDspSsbApfQuality = nullptr;
    QSpinBox* sbDspSsbApfFreq = nullptr;
    QPushButton* pbDefaultAPF_2 = nullptr;
    QSpinBox* sbDsp39kHzFilterTapsSSB = nullptr;
    QSpinBox* sbDsp39kHzFilterTapsAM = nullptr;
    QSpinBox* sbDsp39kHzFilterTapsDIG = nullptr;
    QSpinBox* sbDsp39kHzFilterTapsCW = nullptr;
    QPushButton* pbDspRxFilterTaps39khz = nullptr;
    QDoubleSpinBox* sbDspRxNb1Threshold = nullptr;
    QPushButton* pbDefaultNB1 = nullptr;
    QDoubleSpinBox* sbDspRxNb2Threshold = nullptr;
    QPushButton* pbDefaultNB2 = nullptr;
    QSpinBox* sbDspDseQuality = nullptr;
    QCheckBox* chbDspDseSwap = nullptr;
    QPushButton* pbDefaultDSE = nullptr;
    QCheckBox* chbDspWfmUsa = nullptr;

    // "VOX".
    QCheckBox* chbVoxEnable = nullptr;
    QSpinBox* sbVoxTimeouToRX = nullptr;
    QDoubleSpinBox* sbVoxThresholdMic1 = nullptr;
    QDoubleSpinBox* sbVoxThresholdMic2 = nullptr;
    QDoubleSpinBox* sbVoxThresholdMicPC = nullptr;
    QSlider* hsVoxThresholdMic1 = nullptr;
    QSlider* hsVoxThresholdMic2 = nullptr;
    QSlider* hsVoxThresholdMicPC = nullptr;

    // "TX".
    QSpinBox* sbDspTxSsbFreqLow = nullptr;
    QSpinBox* sbDspTxSsbFreqHigh = nullptr;
    QSpinBox* sbDspTxDiglFreqLow = nullptr;
    QSpinBox* sbDspTxDiglFreqHigh = nullptr;
    QSpinBox* sbDspDiglOffset = nullptr;
    QCheckBox* chbSynchDigl = nullptr;
    QSpinBox* sbDspTxDiguFreqLow = nullptr;
    QSpinBox* sbDspTxDiguFreqHigh = nullptr;
    QSpinBox* sbDspDiguOffset = nullptr;
    QCheckBox* chbSynchDigu = nullptr;
    QGroupBox* gbTone_4 = nullptr;
    QCheckBox* chbToneEnable = nullptr;
    QSpinBox* sbTone1Freq = nullptr;
    QCheckBox* chbTone2Enable = nullptr;
    QSpinBox* sbTone2Freq = nullptr;
    QSpinBox* sbDspTxAmDsbFreqBand = nullptr;
    QSpinBox* sbDspTxNfmFreqDiviation = nullptr;
    QSpinBox* sbDspTxNfmFreqBand = nullptr;
    QSpinBox* sbVoiceVolumeInTx = nullptr;
    QSpinBox* sbDspTxFilterTapsSSB = nullptr;
    QSpinBox* sbDspTxFilterTapsAM = nullptr;
    QSpinBox* sbDspTxFilterTapsDIG = nullptr;
    QGroupBox* gbTone_3 = nullptr;
    QSpinBox* sbTone1Freq_5 = nullptr;
    QCheckBox* chb2ToneEnable_3 = nullptr;
    QSpinBox* sbTone1Freq_6 = nullptr;
    QCheckBox* chbEnablePaInTone = nullptr;
    QSpinBox* sbTxTimeDelayRxToTx = nullptr;
    QSpinBox* sbTxTimeDelayTxToRx = nullptr;
    QCheckBox* chbLowLatencyMon = nullptr;

    // "CW": key set 1 (group "RX 1") and set 2 (group "RX2").
    QGroupBox* groupBox = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QCheckBox* chbEnableAddKey = nullptr;
    QComboBox* cbPortNameAdd = nullptr;
    QComboBox* cbDashDotMode = nullptr;
    QCheckBox* chbEnableSecondKey = nullptr;
    QComboBox* cbPortNameSecond = nullptr;
    QComboBox* cbPttLine = nullptr;
    QComboBox* cbKeyLine = nullptr;
    QCheckBox* chbEnableAddKey_2 = nullptr;
    QComboBox* cbPortNameAdd_2 = nullptr;
    QComboBox* cbDashDotMode_2 = nullptr;
    QCheckBox* chbEnableSecondKey_2 = nullptr;
    QComboBox* cbPortNameSecond_2 = nullptr;
    QComboBox* cbPttLine_2 = nullptr;
    QComboBox* cbKeyLine_2 = nullptr;

    // "Ext Ctrl": master switch, thermostat, line grids. gbExtCtrlTx holds
    // the receive grid ("RX Mode:"), gbExtCtrlRx the transmit grid.
    QCheckBox* chbExtCtrlEnable = nullptr;
    QCheckBox* chbTermostat = nullptr;
    QSpinBox* sbTermostatStart = nullptr; // high temperature, deg C
    QSpinBox* sbTermostatStop = nullptr;  // low temperature, deg C
    QGroupBox* gbExtCtrlTx = nullptr;
    QGroupBox* gbExtCtrlRx = nullptr;
#define KALYX2_EXT_CTRL_MEMBERS(band)                                                             \
    QCheckBox* chbExtCtrlRx##band##_1 = nullptr; QCheckBox* chbExtCtrlRx##band##_2 = nullptr;     \
    QCheckBox* chbExtCtrlRx##band##_3 = nullptr; QCheckBox* chbExtCtrlRx##band##_4 = nullptr;     \
    QCheckBox* chbExtCtrlRx##band##_5 = nullptr; QCheckBox* chbExtCtrlRx##band##_6 = nullptr;     \
    QCheckBox* chbExtCtrlRx##band##_7 = nullptr;                                                  \
    QCheckBox* chbExtCtrlTx##band##_1 = nullptr; QCheckBox* chbExtCtrlTx##band##_2 = nullptr;     \
    QCheckBox* chbExtCtrlTx##band##_3 = nullptr; QCheckBox* chbExtCtrlTx##band##_4 = nullptr;     \
    QCheckBox* chbExtCtrlTx##band##_5 = nullptr; QCheckBox* chbExtCtrlTx##band##_6 = nullptr;     \
    QCheckBox* chbExtCtrlTx##band##_7 = nullptr;
    KALYX2_EXT_CTRL_ROWS(KALYX2_EXT_CTRL_MEMBERS)
#undef KALYX2_EXT_CTRL_MEMBERS

    // "Kestrova": new address, user calibration, firmware, buttons.
    QLineEdit* leDevWrAddr = nullptr;
    QSpinBox* sbWrPort = nullptr;
    QPushButton* pbWrIpAddr = nullptr;
#define KALYX2_USER_POWER_MEMBER(band) QDoubleSpinBox* dsb##band = nullptr;
    KALYX2_OPTION_BANDS(KALYX2_USER_POWER_MEMBER)
#undef KALYX2_USER_POWER_MEMBER
    QCheckBox* chbDITH = nullptr;
    QCheckBox* chbRand = nullptr;
    QCheckBox* chbPga = nullptr;
    QCheckBox* chbBps = nullptr;
    QDoubleSpinBox* dsbFreqCoeffUser = nullptr;
    QPushButton* pbUpdate = nullptr;
    QPushButton* pbButtons = nullptr;
    QCheckBox* chbPredistorter = nullptr;
    QLabel* lbPredistorterAlpha = nullptr;
    QSlider* hsPredistorterAlpha = nullptr;
    QLabel* label_3 = nullptr;
    QSpinBox* sbPredistorterPow = nullptr;
    QLabel* pLabelKestrovaMessage = nullptr;
    QPushButton* pbDefault = nullptr;
    QPushButton* pbCoeRead = nullptr;
    QPushButton* pbCoeWrite = nullptr;

    // "Admin": administrator calibration.
#define KALYX2_ADMIN_MEMBERS(band) QDoubleSpinBox* dsbManuf##band = nullptr; QDoubleSpinBox* dsbPowerMeter##band = nullptr;
    KALYX2_OPTION_BANDS(KALYX2_ADMIN_MEMBERS)
#undef KALYX2_ADMIN_MEMBERS
    QDoubleSpinBox* dsbOF0 = nullptr;
    QDoubleSpinBox* dsbOF1 = nullptr;
    QDoubleSpinBox* dsbOF2 = nullptr;
    QDoubleSpinBox* dsbOF3 = nullptr;
    QDoubleSpinBox* dsbAdminFreqCorrect = nullptr;
    QDoubleSpinBox* dsbHfPreampM20 = nullptr;
    QDoubleSpinBox* dsbHfPreampM10 = nullptr;
    QDoubleSpinBox* dsbHfPreampM0 = nullptr;
    QDoubleSpinBox* dsbHfPreampP10 = nullptr;
    QDoubleSpinBox* dsbVhfPreampM20 = nullptr;
    QDoubleSpinBox* dsbVhfPreampM10 = nullptr;
    QDoubleSpinBox* dsbVhfPreampM0 = nullptr;
    QDoubleSpinBox* dsbVhfPreampP10 = nullptr;
    QDoubleSpinBox* dsbVhfPreampLNAM20 = nullptr;
    QDoubleSpinBox* dsbVhfPreampLNAM10 = nullptr;
    QDoubleSpinBox* dsbVhfPreampLNAM0 = nullptr;
    QDoubleSpinBox* dsbVhfPreampLNAP10 = nullptr;
    QPushButton* pbSaveAdmin = nullptr;
    QPushButton* pbLoadAdmin = nullptr;
    QPushButton* pbCoeDefaultMan = nullptr;
    QPushButton* pbCoeReadMan = nullptr;
    QPushButton* pbCoeWriteMan = nullptr;

private:
    void writeKeys(QSettings* settings, unsigned flag) const;
    void readKeys(QSettings* settings, bool profile);
    // The port name a combo stands for: its current item, or the name read
    // last when that port is not listed now.
    QString portText(int slot) const;

    // Guarded: the host may take the menu over and free it first.
    QPointer<QMenu> m_deviceMenu;
    QPointer<QWidgetAction> m_menuAction;
    DeviceMenuKalyx2* m_devicePanel = nullptr;
    // Port names read last (set 1 additional, set 1 secondary, set 2
    // additional, set 2 secondary): selected once the keyer lists them, and
    // written back as read while they are not listed.
    QString m_storedPort[4];
};
