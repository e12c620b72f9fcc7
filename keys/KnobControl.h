#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <array>
#include <vector>

class KeyControlItem;
class QSettings;

// Knob hub of the front panel. A knob source hands it detent steps per
// event and function; the hub passes them on as signals, the tuning knobs
// either accelerated by how fast their events come (step id 0) or unchanged
// while a fixed step id is selected. The knob step id 0..4 selects
// acceleration (0) or a fixed multiplier of the tuning steps (1, 10, 50,
// 100 for ids 1..4), kept in the settings (group "KnobControl"). The VOX,
// compressor and noise-blanker knobs act on the registered receivers
// (KeyControlItem) directly. GUI thread only.
class KnobControl : public QObject
{
    Q_OBJECT
public:
    enum StepId { StepAdaptive = 0, Step1 = 1, Step10 = 2, Step50 = 3, Step100 = 4 };

    // Transceivers the VFO and IF knobs serve (0..9); the knobs of any other
    // transceiver do nothing.
    static constexpr quint32 AcceleratedTransceivers = 10;
    // Events further apart than this start the acceleration again.
    static constexpr qint64 PauseMs = 121;

    // The acceleration of one knob of one transceiver, per channel (0 for
    // channel 0, 1 for every other channel). Kept apart from the clock so
    // that its rule can be followed event by event.
    class Averager
    {
    public:
        // The multiplier 1..100 of an event of `steps` detents arriving at
        // `nowMs` (a monotonic clock in ms).
        int multiplier(quint32 channel, int steps, qint64 nowMs);
        double factor(quint32 channel) const { return m_factor[index(channel)]; }

    private:
        static size_t index(quint32 channel) { return channel == 0 ? 0 : 1; }
        std::array<double, 2> m_factor{{1.0, 1.0}};
        std::array<qint64, 2> m_lastMs{{-1, -1}}; // -1: no event yet
        std::array<int, 2> m_slowCount{{0, 0}};
    };

    // Built on first use, destroyed at process exit.
    static KnobControl* instance();
    ~KnobControl() override;

    // Receivers of the VOX, compressor and noise-blanker knobs, called in
    // list order; their owner appends them. A receiver that is destroyed
    // takes itself out (forgetItem).
    std::vector<KeyControlItem*> receivers;
    // A receiver's destructor: removes every entry of it when the hub
    // exists, and neither creates the hub nor touches it after its end.
    static void forgetItem(KeyControlItem* item);

    // Group "KnobControl", key "StepID". Reading gives 0 for a missing key,
    // one that is not a number or lies outside 0..4, and announces the id
    // read in every case.
    void writeSettings(QSettings* settings) const;
    void readSettings(QSettings* settings);
    int currentStepId() const { return m_stepId; }
    // Hz per detent of the current step id: 1, 10, 50, 100 for ids 1..4 and
    // 100 for id 0; the argument is not looked at.
    int getStepHz(StepId id) const;

public slots:
    // Next step id (0 after 4), announced.
    void switchStep();
    // The id limited to 0..4; no signal.
    void setCurrentStepId(int id);
    // Multiplier of the current step id: 1 for ids 0 and 1, 10, 50, 100.
    int currentStep() const;

    // The knob source's events. VFO and IF: with step id 0 the steps times
    // the knob's acceleration as vfoChanged / ifChanged (only for channels 0
    // and 1), with a fixed step id the raw steps as vfoChanged2 /
    // ifChanged2; both only for transceivers 0..9.
    void setStepsVFO(quint32 transceiver, quint32 channel, int steps);
    void setStepsIF(quint32 transceiver, quint32 channel, int steps);
    void setStepsMic(int steps);
    void setStepsCW(int steps);
    // To every receiver, in list order.
    void setStepsVOX(int steps);
    void setStepsCOMP(int steps);
    // The monitor knob, in detents, passed on as it comes.
    void setStepsMON(int steps);
    // To every receiver, in list order.
    void setStepsNB1(int steps);
    void setStepsNB2(int steps);
    void setStepsPower(int steps);
    // The main-volume knob, in detents, passed on as it comes.
    void setStepsAF(quint32 transceiver, int steps);
    // Passed on as they come, filter shift and width in tens of Hz.
    void setStepsRF(quint32 transceiver, int steps);
    void setStepsSQL(quint32 transceiver, int steps);
    void setStepsSHIFT(quint32 transceiver, int steps);
    void setStepsWIDTH(quint32 transceiver, int steps);
    // The notch knobs (position, width) and the RIT and XIT knobs.
    void setStepsTNFP(quint32 transceiver, int steps);
    void setStepsTNFW(quint32 transceiver, int steps);
    void setStepsRit(quint32 transceiver, int steps);
    void setStepsXit(quint32 transceiver, int steps);
    // Announced as multiStep.
    void setMultiStep(quint32 transceiver, int steps);
    // A flag the receivers keep here; no signal.
    void setShowSettings(bool state);
    bool showSettings() const { return m_showSettings; }

signals:
    // Knob turns of transceiver n (and channel): the tuning knobs in Hz
    // scaled by the knob's acceleration, the "2" forms in raw detents while a
    // fixed step id is selected; the level knobs in detents.
    void vfoChanged(quint32 trx, quint32 channel, int hz);
    void ifChanged(quint32 trx, quint32 channel, int hz);
    void vfoChanged2(quint32 trx, quint32 channel, int steps);
    void ifChanged2(quint32 trx, quint32 channel, int steps);
    void stepsMicChanged(int steps);
    void stepsCWChanged(int steps);
    // The VOX, compressor and noise-blanker knobs reach the receivers
    // directly; these four are not raised.
    void stepsVOXChanged(int steps);
    void stepsCOMPChanged(int steps);
    void stepsMONChanged(int steps);
    void stepsNB1Changed(int steps);
    void stepsNB2Changed(int steps);
    void stepsPwrChanged(int steps);
    void stepsAFChanged(quint32 trx, int steps);
    void stepsRFChanged(quint32 trx, int steps);
    void stepsSQLChanged(quint32 trx, int steps);
    void stepsSHIFTChanged(quint32 trx, int steps);
    void stepsWIDTHChanged(quint32 trx, int steps);
    void stepsTNFPChanged(quint32 trx, int steps);
    void stepsTNFWChanged(quint32 trx, int steps);
    void multiStep(quint32 trx, int steps);
    void stepChanged(int id);
    void stepsRitChanged(quint32 trx, int steps);
    void stepsXitChanged(quint32 trx, int steps);

private:
    KnobControl();
    // Calls `call` on every receiver, in order; one that an earlier call
    // removed (or destroyed) is skipped.
    template <typename Call>
    void toReceivers(Call call);

    static KnobControl* s_live; // the instance while it exists

    bool m_showSettings = false;
    int m_stepId = StepAdaptive;
    QElapsedTimer m_clock;
    std::array<Averager, AcceleratedTransceivers> m_vfo;
    std::array<Averager, AcceleratedTransceivers> m_if;
};
