#pragma once

#include "TxProcProfileItem.h"
#include "ui_Transmitter.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class DeviceManagerAbstract;
class QCustomPlot;
class QMenu;
class QSettings;
class QWidgetAction;
class SignalAnalyzerGui;
class TxGuiProfileControl;
struct TransmitterPreviews;

// The transmit-processing panel of one transceiver window: one page per stage
// of the transmit speech chain (DC block, phase rotator, pre-processor, five
// filters, noise gate, compressor, limiter, 10-band equalizer, AGC, clipper)
// and a page of processing profiles. The reverb and signal pages of the form
// are built but not shown.
//
// The panel keeps no processing value of its own: every control is bound to
// its value in the state hub. A control's change runs the control's forward
// slot, which hands the value to the hub; the hub announces only a changed
// value, and every panel on the same hub sets its control from that
// announcement (echo). Values set by code (settings, profiles, Default
// buttons, echoes) travel the same way as a user's change.
//
// Everything runs on the GUI thread. The hub must outlive the panel.
class Transmitter : public QWidget, private Ui::Transmitter
{
    Q_OBJECT
    friend class TransmitterTestAccess;

public:
    // `manager` must not be null (std::bad_alloc is thrown before anything
    // is connected); `transceiver` is the panel's zero-based transceiver.
    Transmitter(DeviceManagerAbstract* manager, quint32 transceiver, QWidget* parent = nullptr);
    ~Transmitter() override;

    // The index of the first item of `box` whose text is `name` (exact,
    // letter case counts); -1 when there is none.
    static int indexOf(const QString& name, QComboBox* box);

    // The equalizer page as a record, named after the current equalizer
    // profile; bands 1 and 10 carry quality 0.0 (they have no dial).
    EqualizerProfileItem current() const;
    // The whole panel as a record, named after the current processing
    // profile; the clipper's type, knee and output gain are 0, 0.0, 0.0.
    TxProcProfileItem currentTxProcProfile() const;
    // Sets every processing control from `item` (the rotator only in
    // transceiver 0's panel; the clipper's type, knee and output gain and the
    // profile combo boxes stay). Each changed control reports to the hub.
    void setTxProcProfile(const TxProcProfileItem& item);
    // Sets the equalizer page from `item`: gains truncated toward zero,
    // frequencies as the nearest dial position, qualities as dial positions
    // (Q x 100, a position just below an integer through rounding error
    // counts as that integer). Bands 1 and 10 take no quality.
    void setProfile(const EqualizerProfileItem& item);

    // The panel's group "TransmitterGui" below the caller's open group: every
    // control, one group per microphone record and, for transceiver 0, the
    // analyzer's group. Reading gives every key its default and replaces a
    // value outside its control's range by it (microphone records clamp).
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

    // Per-microphone switching is allowed only after this was set true.
    void setEnableMicProfile(bool enable) { micProfileEnabled = enable; }

    bool compressorEnable() const;
    double compressorRatio() const;
    int compressorThreshold() const;
    bool equalizerEnable() const;
    bool agcEnable() const;

    // The processing-profile menu (owned by the panel).
    QMenu* menuProfiles() const;

    // Re-measures the tab titles and combo boxes after a display change.
    void updateComboBoxItems(QComboBox* box);

    void updatePreprocGraphics();

    // The analyzer window of transceiver 0's panel, else null. Created
    // without a parent and hidden; whoever docks it owns it, otherwise the
    // panel deletes it.
    SignalAnalyzerGui* analyzer() const { return m_analyzer; }

public slots:
    // Swaps the panel to the record of microphone `index` (a new microphone
    // takes a copy of the panel); ignored while switching is off, the
    // "Save for each microphone" box is unchecked, or for the current one.
    void setCurrentMic(int index);
    void setEqualizerEnable(bool state);
    void setAgcEnable(bool state);
    void setHideAnalyzer();
    void on4K(bool state);
    void updateTabText();

signals:
    void compressorEnableChanged(bool state);
    void compressorRatioChanged(double value);
    void compressorThresholdChanged(int value);
    void equalizerEnableChanged(bool state);
    void agcEnableChanged(bool state);
    void showAnalizer(bool show);

protected:
    // A release of the right mouse button over an equalizer control resets
    // it: a gain to 0, a quality to 200, a frequency to its band's default.
    // The event is passed on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Curves and responses, redrawn from the controls' present values.
    void updateNoiseGate(int value);
    void updateNoiseGate(double value);
    void updateCompressor(int value);
    void updateCompressor(double value);
    void updateClipper(bool state);
    void updateClipper(int value);
    void updateClipper(double value);
    void updateFilters(bool state);
    void updateFilters(int value);
    void updateFilters(double value);
    void updateEqualizer(bool state);
    void updateEqualizer(int value);
    void replotEqualizer();

    // Forward slots, control to hub.
    void onDcBlockEnable(bool state);
    void onDcBlockTau(int value);
    void onNoiseGateEnable(bool state);
    void onNoiseGateRatio(double value);
    void onNoiseGateThreshold(int value);
    void onNoiseGateAttack(int value);
    void onNoiseGateRelease(int value);
    void onCompressorEnable(bool state);
    void onCompressorRatio(double value);
    void onCompressorThreshold(int value);
    void onCompressorAttack(int value);
    void onCompressorRelease(int value);
    void onCompressorType(int value);
    void onCompressorKnee(int value);
    void onAgcEnable(bool state);
    void onAgcAttack(double value);
    void onAgcRelease(int value);
    void onAgcHangTime(int value);
    void onAgcMaxAmplitude(int value);
    void onLimiterEnable(bool state);
    void onLimiterAttack(double value);
    void onLimiterRelease(int value);
    void onLimiterHangTime(int value);
    void onLimiterInputBoost(int value);
    void onLimiterMaxAmplitude(int value);
    void onClipperEnable(bool state);
    void onClipperType(int value);
    void onClipperKnee(double value);
    void onClipperThreshold(int value);
    void onClipperOutGain(int value);
    void onFilter1Enable(bool state);
    void onFilter1Type(int value);
    void onFilter1Freq(int value);
    void onFilter1Quality(double value);
    void onFilter1Gain(double value);
    void onFilter2Enable(bool state);
    void onFilter2Type(int value);
    void onFilter2Freq(int value);
    void onFilter2Quality(double value);
    void onFilter2Gain(double value);
    void onFilter3Enable(bool state);
    void onFilter3Type(int value);
    void onFilter3Freq(int value);
    void onFilter3Quality(double value);
    void onFilter3Gain(double value);
    void onFilter4Enable(bool state);
    void onFilter4Type(int value);
    void onFilter4Freq(int value);
    void onFilter4Quality(double value);
    void onFilter4Gain(double value);
    void onFilter5Enable(bool state);
    void onFilter5Type(int value);
    void onFilter5Freq(int value);
    void onFilter5Quality(double value);
    void onFilter5Gain(double value);
    void onEqualizerEnable(bool state);
    void onEqualizerGain(int value);
    void onEqualizerGainBand1(int value);
    void onEqualizerGainBand2(int value);
    void onEqualizerGainBand3(int value);
    void onEqualizerGainBand4(int value);
    void onEqualizerGainBand5(int value);
    void onEqualizerGainBand6(int value);
    void onEqualizerGainBand7(int value);
    void onEqualizerGainBand8(int value);
    void onEqualizerGainBand9(int value);
    void onEqualizerGainBand10(int value);
    void onEqualizerFreqBand1(int value);
    void onEqualizerFreqBand2(int value);
    void onEqualizerFreqBand3(int value);
    void onEqualizerFreqBand4(int value);
    void onEqualizerFreqBand5(int value);
    void onEqualizerFreqBand6(int value);
    void onEqualizerFreqBand7(int value);
    void onEqualizerFreqBand8(int value);
    void onEqualizerFreqBand9(int value);
    void onEqualizerFreqBand10(int value);
    void onEqualizerQualityBand2(int value);
    void onEqualizerQualityBand3(int value);
    void onEqualizerQualityBand4(int value);
    void onEqualizerQualityBand5(int value);
    void onEqualizerQualityBand6(int value);
    void onEqualizerQualityBand7(int value);
    void onEqualizerQualityBand8(int value);
    void onEqualizerQualityBand9(int value);
    void onReverbEnable(bool state);
    void onReverbMix(double value);
    void onReverbPreDelay(double value);
    void onReverbEarlyMix(double value);
    void onReverbRoomSize(double value);
    void onReverbDensity(double value);
    void onReverbFreqBand(double value);
    void onReverbFreqDump(double value);
    void onReverbDecay(double value);
    void onReverbGain(double value);
    void onRotatorEnable(bool state);
    void onRotatorTaps(int value);
    void onRotatorFreq(int value);
    void onPreProcEnable(bool state);
    void onPreProcAttack(int value);
    void onPreProcRelease(int value);
    void onPreProcMode(int value);
    void onPreProcBoost(int value);

    // Default buttons.
    void onDcBlockDefault();
    void onNoiseGateDefault();
    void onCompressorDefault();
    void onAgcDefault();
    void onLimiterDefault();
    void onClipperDefault();
    void onEqualizerDefault();
    void onRotatorDefault();
    void onPreprocDefault();

    // Echo slots, hub to control.
    void onDcBlockEnable2(bool state);
    void onDcBlockTau2(uint value);
    void onNoiseGateEnable2(bool state);
    void onNoiseGateRatio2(double value);
    void onNoiseGateThreshold2(int value);
    void onNoiseGateAttack2(uint value);
    void onNoiseGateRelease2(uint value);
    void onCompressorEnable2(bool state);
    void onCompressorRatio2(double value);
    void onCompressorThreshold2(int value);
    void onCompressorAttack2(uint value);
    void onCompressorRelease2(uint value);
    void onCompressorType2(uint value);
    void onCompressorKnee2(uint value);
    void onAgcEnable2(bool state);
    void onAgcAttack2(double value);
    void onAgcRelease2(uint value);
    void onAgcHangTime2(uint value);
    void onAgcMaxAmplitude2(int value);
    void onLimiterEnable2(bool state);
    void onLimiterAttack2(double value);
    void onLimiterRelease2(uint value);
    void onLimiterHangTime2(uint value);
    void onLimiterInputBoost2(int value);
    void onLimiterMaxAmplitude2(int value);
    void onClipperEnable2(bool state);
    void onClipperType2(uint value);
    void onClipperKnee2(double value);
    void onClipperThreshold2(int value);
    void onClipperOutGain2(double value);
    void onFilterEnable(uint filter, bool state);
    void onFilterType(uint filter, uint value);
    void onFilterFreq(uint filter, double value);
    void onFilterQuality(uint filter, double value);
    void onFilterGain(uint filter, double value);
    void onEqualizerEnable2(bool state);
    void onEqualizerGain2(double value);
    void onEqualizerBandGain2(uint band, double value);
    void onEqualizerBandFreq2(uint band, double value);
    void onEqualizerBandQuality2(uint band, double value);

    // Profile combo boxes, buttons and menu.
    void onEqualizerProfile(int index);
    void onEqualizerProfile2(int index);
    void onEqualizerDelete();
    void onEqualizerReplace();
    void onTxProcProfile(int index);
    void onTxProcProfile2(int index);
    void onTxProcDelete();
    void onTxProcReplace();
    void onWriteProfileToFile();
    void onReadProfileFromFile();
    void onProcProfileSelect(QString name);
    void onProcProfileAdd(QString name);
    void onProcProfileRemove(QString name);
    void onProcProfileUpdate(QString name);
    void onUpdateMicProfile();

    void onRenderAudioSignal();

private:
    void init();
    void replaceEqualizerDials();
    void registerEqualizerControls();
    void buildPlots();
    void buildFrequencyGrid();
    void connectControls();
    void pushToModel();
    // Makes the first item of cbProcProfile named `name` current.
    void selectProcProfile(const QString& name);
    // A warning box with Yes and No (No the default); the test seam may
    // answer it. True on Yes.
    bool ask(const QString& text);
    // A warning message about a failed file operation.
    void warn(const QString& text);
    // `onEqualizerProfile` / `onTxProcProfile` disconnected while `change`
    // runs, so the combo box's change applies and reports nothing.
    void quietly(QComboBox* box, const std::function<void()>& change);
    // A profile removed by another panel: its entry leaves this panel too.
    void dropProcProfile(const QString& name);
    void dropEqualizerProfile(const QString& name);
    void readMicProfiles(QSettings& settings);
    QString profileFolder() const;

    // Shared bodies of the per-filter and per-band slots; `filter` and
    // `band` are the hub's zero-based indexes.
    void filterType(uint filter, int value);
    void equalizerBandGain(uint band, int value);
    void equalizerBandFreq(uint band, int value);
    void equalizerBandQuality(uint band, int value);

    QCheckBox* filterEnableBox(uint filter) const;
    QComboBox* filterTypeBox(uint filter) const;
    QSpinBox* filterFreqBox(uint filter) const;
    QDoubleSpinBox* filterQualityBox(uint filter) const;
    QDoubleSpinBox* filterGainBox(uint filter) const;
    QSlider* bandGainSlider(uint band) const;
    QDial* bandFreqDial(uint band) const;
    QDial* bandQualityDial(uint band) const; // null for bands 0 and 9
    QLabel* bandGainLabel(uint band) const;
    QLabel* bandFreqLabel(uint band) const;
    QLabel* bandQualityLabel(uint band) const;

    QCustomPlot* m_noiseGatePlot = nullptr;
    QCustomPlot* m_compressorPlot = nullptr;
    QCustomPlot* m_clipperPlot = nullptr;
    QCustomPlot* m_clipperLevelPlot = nullptr;
    QCustomPlot* m_filtersPlot = nullptr;
    QCustomPlot* m_equalizerPlot = nullptr;
    QCustomPlot* m_preprocPlot = nullptr;
    SignalAnalyzerGui* m_analyzer = nullptr;
    std::unique_ptr<TransmitterPreviews> m_previews;
    QCheckBox* showAnalyzerBox = nullptr;
    QWidgetAction* m_showAnalyzerAction = nullptr;
    // 540 frequencies in Hz, 20 .. 19500.
    QVector<double> m_grid;
    QList<QSlider*> m_gainSliders;
    QList<QDial*> m_qualityDials;
    QList<QObject*> m_equalizerControls;

    bool m_replotEqualizer = true;
    quint32 m_transceiver;
    DeviceManagerAbstract* m_manager;
    QTimer m_replotTimer; // runs from an equalizer change to its replot
    QTimer micProfileTimer;
    QString m_lastProfileDir;
    QMap<int, TxProcProfileItem> micProfiles;
    int currentMic = -1;
    bool micProfileDirty = true;
    bool micProfileEnabled = false;
    TxGuiProfileControl* profileControl = nullptr;
    // True while the panel follows a profile another panel announced: it
    // loads it without announcing it again.
    bool m_followingHub = false;
    // Questions asked and the last failure message shown (or printed).
    int m_questions = 0;
    QString m_lastMessage;
};
