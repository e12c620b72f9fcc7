#pragma once

// The functions of the panel's buttons and dials. Every button (0..17) and
// every dial (index 0..2, knobs 1..3) has one function of the tables in
// Pultex2Functions.h attached; a press or a movement runs it, which sends a
// message on the plug-in's command bus, asks the state hub, or raises one of
// this class's signals for the controller to handle. The main knob (knob 0)
// tunes the IF or a VFO, in plain, fine (ten detents a step) or adaptive
// steps (larger steps the faster it turns).
//
// GUI thread only; the controller owns the object and calls it from there.

#include "Pultex2.h"
#include "Pultex2Functions.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DeviceManagerAbstract;
class tarvCommand;

class Pultex2Command : public QObject
{
    Q_OBJECT

public:
    // Milliseconds of a monotonic clock; the adaptive tuning measures the
    // time between two ticks with it.
    using Clock = std::function<qint64()>;

    // `manager` is not owned and must outlive the object; `bus` is the
    // plug-in's own bus object.
    Pultex2Command(DeviceManagerAbstract* manager, std::shared_ptr<tarvCommand> bus, QObject* parent = nullptr);
    ~Pultex2Command() override;

    // Gives `button` function `f`; a function number outside the table
    // throws std::out_of_range and leaves the button as it was.
    void attach(int button, zq::FUNCTION_BUTTON f);
    // Gives dial index `dial` (0..2, knobs 1..3) dial function `f`; likewise.
    void attach(int dial, zq::FUNCTION_DIAL f);
    // The function number attached to a button (0 for one never attached).
    int indexFunctionOf(Pultex2::Buttons button) const;
    // The dial function number attached to dial index `dial` (0..2).
    int indexFunctionOf(Pultex2::Knobs dial) const;

    // Replaces the clock of the adaptive tuning (the default runs with the
    // system's monotonic clock).
    void setClock(Clock clock);

signals:
    void swapDdsIF();
    void switchReceiver();
    void switchChannel();
    void switchTuneRitIF();
    void switchAdaptiveTune();
    void switchFineTune();

public slots:
    // A press (`state` true) of button 0..17 runs its function; a release,
    // or another button number, does nothing.
    void execute(int button, bool state);
    // `steps` detents of knob `id`: 0 the main knob, 1..3 the dials; other
    // ids do nothing.
    void knob(int id, int step);

    void onTuneIF(bool enable);
    void onTuneIFasRIT(bool enable);
    void onTuneIFasXIT(bool enable);
    void onEnableVFOB(bool enable);
    void setFine(bool enable);
    void setAdaptive(bool enable);
    // The transceiver every request addresses; a negative index (an emptied
    // selection box) is ignored.
    void setCurrentReceiver(int index);

    void setVolumeStep(int step);
    void setMicGainStep(int step);
    void setSquelchStep(int step);
    void setFilterLowStep(int step);
    void setFilterHighStep(int step);
    void setFilterWidthStep(int step);
    void setFilterShiftStep(int step);
    void setDriveStep(int step);
    void setAgcStep(int step);

    // Button functions 1..62.
    void onBandUp();
    void onBandDown();
    void onModeUp();
    void onModeDown();
    void onVolumeUp();
    void onVolumeDown();
    void onSwitchMute();
    void onSwitchBinaural();
    void onSwitchNoiseReduction();
    void onSwitchAutoNotch();
    void onSwitchNoiseBlanker1();
    void onSwitchNoiseBlanker2();
    void onFilterUp();
    void onFilterDown();
    void onSwitchSquelch();
    void onPowerAmplifier();
    void onAgcModeUp();
    void onAgcModeDown();
    void onPreampUp();
    void onPreampDown();
    void onStepUp();
    void onStepDown();
    void onPanoramaZoomUp();
    void onPanoramaZoomDown();
    void onSwitchTX();
    void onSwitchTune();
    void onSwitchFilterHF();
    void onSwitchPower();
    void onSwitchTuneMode();
    void onSwitchReceiver();
    void onSwitchSubRxTune();
    void onSwitchSubRX();
    void onSwitchRIT();
    void onResetRIT();
    void onSwitchTuneRitIF();
    void onSwitchXIT();
    void onResetXIT();
    void onSwitchSplit();
    void onSwitchVoicePlayTX();
    void onSwitchVoiceRecord();
    void onSwitchRxAnt();
    void onSwitchLock();
    void onSetVFOA2VFOB();
    void onSetVFOB2VFOA();
    void onSwapAB();
    void onSwitchAudioPeakFilter();
    void onVolumeModeDefault();
    void onVolumeModeOnlyReceiver1();
    void onVolumeModeOnlyReceiver2();
    void onVolumeModeRx1LeftRx2Right();
    void onVolumeModeRx1RightRx2Left();
    void onSwitchActiveReceiver();
    void onSwitchReceiver2();
    void onAudioMixerModeDefault();
    void onAudioMixerModeOnlyA();
    void onAudioMixerModeOnlyB();
    void onAudioMixerModeLeftARightB();
    void onAudioMixerModeRightALeftB();
    void onSwitchVox();
    void onSwitchNotchFilters();
    void onSwitchAdaptiveTune();
    void onSwitchFineTune();

    // Dial functions 1..13; `steps` is the signed count of detents.
    void onMainVolume(int steps);
    void onMicrophoneGain(int steps);
    void onSquelchLevel(int steps);
    void onFilterLow(int steps);
    void onFilterHigh(int steps);
    void onFilterWidth(int steps);
    void onFilterShift(int steps);
    void onDrive(int steps);
    void onTuneOffset(int steps);
    void onReceiverAgcGain(int steps);
    void onCwSpeed(int steps);
    void onRitOffset(int steps);
    void onXitOffset(int steps);

private:
    // One adaptive path: its multiplier, the time of its last tick and its
    // count of consecutive slow ticks.
    struct Adaptive
    {
        double multiplier = 1.0;
        std::optional<qint64> lastTick;
        int slowTicks = 0;
    };

    void init();
    uint rx() const;
    void tuneMain(int steps);
    // The integer step factor of a tick of `steps` detents on path A (VFO A
    // and the IF) or path B (VFO B).
    int factorA(int steps);
    int factorB(int steps);
    int advance(Adaptive& path, double target);

    DeviceManagerAbstract* manager;
    std::shared_ptr<tarvCommand> bus;
    QHash<int, int> buttonFunctionOf;
    QHash<int, int> dialFunctionOf;
    QHash<int, std::function<void()>> buttonAction;
    QHash<int, std::function<void(int)>> dialAction;
    std::vector<std::function<void()>> buttonFunctions;
    std::vector<std::function<void(int)>> dialFunctions;
    Adaptive pathA;
    Adaptive pathB;
    Clock clock;
    int currentReceiver = 0;
    int volumeStep = 1;
    int micGainStep = 1;
    int squelchStep = 1;
    int filterLowStep = 50;
    int filterHighStep = 50;
    int filterWidthStep = 50;
    int filterShiftStep = 50;
    int driveStep = 1;
    int agcStep = 1;
    float fineRemainder = 0.0f;
    bool tuneIF = false;
    bool tuneIFasRIT = false;
    bool tuneIFasXIT = false;
    bool enableVFOB = false;
    bool fine = false;
    bool adaptive = false;
};
