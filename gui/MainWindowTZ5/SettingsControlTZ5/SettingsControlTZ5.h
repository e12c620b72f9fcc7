#pragma once

#include "NfmSync.h"

#include <QElapsedTimer>
#include <QObject>
#include <QVector>

#include <array>
#include <memory>

namespace SDR {
struct CwParam;
}

class DeviceManagerAbstract;
class ManagerLoader;
class QAbstractButton;
class QButtonGroup;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QPushButton;
class QSettings;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QWidget;
class TouchSlider;

// Makes the settings pages of the TZ5 central form work. It owns no widget:
// it finds the form's widgets by object name, collects each page's focus
// items (a button, a slider and a highlight frame of one index), binds the
// pages to the state model, to the microphone, CW and NFM synchronisers and
// to the bridge audio server, and keeps the focus that the knob moves and
// steps. A required widget that the form lacks, or a missing loader, ends
// construction with std::bad_alloc. Every connection from a process-wide
// object ends with the controller. GUI thread only.
//
// Pages of "swFunctions": 0 mixer, 1 receive equalizer, 2 transmit
// equalizer, 3 AGC, 4 front end, 5 transmit filters, 6 noise blankers,
// 7 microphones and CW, 8 VOX and compressor, 9 tuner, 10 NFM, 11 keypad,
// 12 tuning steps, 13 memory channels, 14 profiles.
// The highlight style sheets differ only in the border colour.
#define TZ5_FRAME_STYLE(colour) \
    "QFrame {background-color: rgba(0, 0, 0, 0);border: 2px solid;border-radius: 0px;border-color: " colour ";}"

class SettingsControlTZ5 : public QObject
{
    Q_OBJECT
public:
    enum Page {
        PageMixer = 0,
        PageRxEqualizer = 1,
        PageTxEqualizer = 2,
        PageFrontEnd = 4,
        PageTransmitter = 5,
        PageDsp = 6,
        PageMicCw = 7,
        PageVoxComp = 8,
        PageTuner = 9,
        PageNfm = 10,
        PageMemory = 13,
        PageProfiles = 14,
        PageCount = 15
    };

    // Highlight styles of the focused frame; frameStyleOff for the others.
    static constexpr const char* frameStyleOff = TZ5_FRAME_STYLE("rgba(34, 185, 255, 0)");
    static constexpr const char* frameStyleOnRX = TZ5_FRAME_STYLE("rgb(51, 255, 104)");
    static constexpr const char* frameStyleOnMixer = TZ5_FRAME_STYLE("rgb(34, 185, 255)");
    static constexpr const char* frameStyleOnMic = TZ5_FRAME_STYLE("rgb(95, 205, 255)");
    static constexpr const char* frameStyleOnCW = TZ5_FRAME_STYLE("rgb(255, 213, 79)");
    static constexpr const char* frameStyleOnComp = TZ5_FRAME_STYLE("rgb(255, 87, 34)");
    static constexpr const char* frameStyleOnBurstTone = TZ5_FRAME_STYLE("rgb(255, 87, 34)");
    static constexpr const char* frameStyleOnRptrShift = TZ5_FRAME_STYLE("rgb(255, 142, 0)");
    static constexpr const char* frameStyleOnCtcss = TZ5_FRAME_STYLE("rgb(255, 213, 79)");

    // Knob steps closer together than this are dropped.
    static constexpr qint64 KnobIntervalMs = 100;

    // central: the TZ5 central widget holding the form; loader: gives the
    // state model (required, not owned).
    SettingsControlTZ5(QWidget* central, ManagerLoader* loader, QObject* parent = nullptr);
    ~SettingsControlTZ5() override;

    // The current page of "swFunctions" while it is visible, otherwise -1.
    int currentOptVisible() const;

    // Right-button release: a receive-equalizer slider goes to 0, a mixer
    // balance to its centre; never consumes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // "AtuMode", the tuner mode, in the group the caller has opened.
    void writeSettings(QSettings* settings);
    // A missing key, one that is no integer or lies outside 0..2 reads as 0;
    // the mode is checked and announced through the state model.
    void readSettings(QSettings* settings);

    // The checked id of a selector, -1 when none is checked.
    int currentMic() const;
    int sampleRateIndex() const;
    int tunerMode() const;
    // The check states of the front-end switches.
    bool wideFilter() const;
    bool wideFilterAuto() const;
    bool vhfLna() const;
    bool externalReference() const;
    bool disableAudio() const;

signals:
    // Knob focus steps on the profiles page.
    void nextProfileSelected();
    void prevProfileSelected();

public slots:
    // Moves the focus on the visible page: forward for direction > 0.
    void switchFocus(int direction);
    // Steps the focused slider of the current page by direction times the
    // page's step.
    void changeValue(int direction);
    // Focuses the first item of the current page.
    void resetFocus();
    // The knob: index 1 moves the focus, index 3 steps the value; at most one
    // call per KnobIntervalMs gets through, any index restarts the interval.
    // Nothing while "swFunctions" is not on screen.
    void setMultiStep(quint32 index, int value);
    // State-model volume and balance of the chosen mixer receiver.
    void setVolumeChanged(quint32 tranceiver, quint32 channel, double value);
    void setBalanceChanged(quint32 tranceiver, quint32 channel, double value);
    // Loads the front-end switches from the state model.
    void postInit();
    // Hides the pages and tells the knob control so.
    void closeSettings();

    // Mixer page.
    void mixerValueChanged(int value);
    void changedMixerRx(int index);
    void changedVolume(int value);
    void changedBalance(int value);

    // Microphone and CW page.
    void changedMicGain(quint32 index, int value);
    void changedMicId(int index);
    void micIdChanged(quint32 tranceiver, quint32 microphone);
    void changedMicCwParam(int value);
    void changedBreakInEnable(bool enable);
    void changedIambicEnable(bool enable);
    void changedRevPaddleEnable(bool enable);
    void changedBreakInInterval(int value);
    void changedPitch(int value);
    void changedCwRamp(int value);
    void changedCwDash(int value);
    void changedCwDot(int value);
    void changedCwPause(int value);

    // Receive equalizer.
    void onRxEqualizerValue(int value);

    // Front end.
    void setWideFilter(bool state);
    void setWideFilterAuto(bool state);
    void setVhfLna(bool state);
    void setExternalReference(bool state);
    void setDisableAudio(bool state);
    void setSampleRateIndex(quint32 index);
    void changedSampleRate(int index);

    // Noise blankers: slider to box, box to slider and state model, state
    // model to box.
    void onNb1Threshold(int value);
    void onNb2Threshold(int value);
    void onNb1Threshold(double value);
    void onNb2Threshold(double value);
    void setNb1Threshold(double value);
    void setNb2Threshold(double value);

    // Compressor: state model to "sbCompress", and back (times ten).
    void setCompLevel(double value);
    void setCompLevel2(double value);

    // Tuner: announced through the state model, and shown from it.
    void setTunerMode(int mode);
    void setTunerTune(bool state);
    void setTunerModeFromManager(int mode);
    void setTunerTuneFromManager(bool state);

    // NFM, NfmSync to the page (receiver 0 only).
    void onBurstTone(int receiver, bool state);
    void onRptr(int receiver, bool state);
    void onCtcss(int receiver, bool state);
    void onCtcssMode(int receiver, NfmSync::CtcssTone mode);
    void onBurstToneFreq(int receiver, int value);
    void onBurstToneTimeout(int receiver, int value);
    void onRptrShift(int receiver, int value);
    void onCtcssRxId(int receiver, int value);
    void onCtcssTxId(int receiver, int value);
    void onCtcssLevel(int receiver, int value);
    // NFM, the page to NfmSync receiver 0.
    void onBurstTone(bool state);
    void onRptr(bool state);
    void onCtcss(bool state);
    void onCtcssMode(int mode);
    void onBurstToneFreq(int value);
    void onBurstToneTimeout(int value);
    void onRptrShift(int value);
    void onCtcssRxId(int value);
    void onCtcssTxId(int value);
    void onCtcssLevel(int value);

private:
    // One page's focus items; the index in the lists is the button's id in
    // the group.
    struct FocusList
    {
        QButtonGroup* group = nullptr;
        QVector<QPushButton*> buttons;
        QVector<QFrame*> frames;
        QVector<QSlider*> sliders;
    };

    void initialize(QWidget* central);
    void findWidgets(QWidget* central);
    // Builds one focus list from object names of one index each.
    void buildFocus(QWidget* central, int page, const QVector<const char*>& buttons,
                    const QVector<const char*>& sliders, const QVector<const char*>& frames,
                    bool enabled);
    QButtonGroup* makeGroup(const QVector<QAbstractButton*>& buttons);
    void connectWidgets();
    void connectMixerSliders();
    void connectModel();
    void connectSyncs();

    // The focus group of a page with a focus list, else null.
    const FocusList* focusOf(int page) const;
    const char* highlightStyle(int page, int index) const;
    void focusItem(int page, int index);
    int knobStep(int page, int index) const;

    // Page 7: the gain display of MicSync, and the CW record both ways.
    void showMicGain(quint32 microphone, int value);
    void showCwParam(const SDR::CwParam& param);
    void showCwValues(const SDR::CwParam& param);
    void cwFlagToggled(bool state);
    void cwValueChanged(int value);

    ManagerLoader* m_loader = nullptr;
    DeviceManagerAbstract* m_manager = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::unique_ptr<TouchSlider> m_touch;
    QElapsedTimer m_knobTimer;

    std::array<FocusList, PageCount> m_focus;
    QFrame* m_frameCwRamp = nullptr;
    QSlider* m_tunePower = nullptr;
    QVector<QPushButton*> m_closeButtons;

    // Mixer.
    QButtonGroup* m_mixerRx = nullptr;
    // Receive equalizer.
    QLabel* m_rxEqTitle = nullptr;
    // Front end.
    QPushButton* m_rxWf = nullptr;
    QPushButton* m_wfAuto = nullptr;
    QPushButton* m_vhfLna = nullptr;
    QPushButton* m_extRef = nullptr;
    QPushButton* m_audioOff = nullptr;
    QButtonGroup* m_sampleRate = nullptr;
    // Transmit filters.
    QVector<QSpinBox*> m_txBoxes;
    QPushButton* m_diglSync = nullptr;
    QPushButton* m_diguSync = nullptr;
    // Noise blankers.
    QVector<QDoubleSpinBox*> m_nbBoxes;
    // VOX and compressor.
    QVector<QSpinBox*> m_voxBoxes;
    QDoubleSpinBox* m_compress = nullptr;
    // Microphones and CW.
    QVector<QLabel*> m_micCwLabels;
    QButtonGroup* m_micSelect = nullptr;
    QPushButton* m_micPultexSw = nullptr;
    QFrame* m_micPultexFrame = nullptr;
    QPushButton* m_cwBreakIn = nullptr;
    QPushButton* m_cwIambic = nullptr;
    QPushButton* m_cwRevPaddle = nullptr;
    QPushButton* m_cwTypeB = nullptr;
    QLabel* m_wpm = nullptr;
    // Tuner.
    QButtonGroup* m_tuner = nullptr;
    QPushButton* m_tunerTune = nullptr;
    // NFM.
    QPushButton* m_burstToneSw = nullptr;
    QPushButton* m_rptrSw = nullptr;
    QPushButton* m_ctcssSw = nullptr;
    QButtonGroup* m_ctcssMode = nullptr;
};
