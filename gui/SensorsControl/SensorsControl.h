#pragma once

#include "SensorsAbstract.h"

#include <QPointer>
#include <QVector>

#include <atomic>
#include <mutex>

class QLabel;
class QWidget;

// The program's one sensor hub. The device plug-in writes every reading it
// measures from its own threads at any rate; the hub keeps the newest value of
// each and, on a 16 ms timer on the thread that created it (the GUI thread),
// publishes every reading that changed since the last tick as one signal, so
// any number of writes within a period reach the listeners as at most one
// signal carrying the last value. The timer runs only while readings come
// (or U or I is shown, whose means are published on every tick): a tick that
// finds nothing written since the one before stops it, and the next write
// starts it again, so a hub without new readings never wakes its thread.
//
// Units and kept ranges (setters clamp, nothing is rejected): receive level
// -160..20 dBm, ADC levels -140..10, power 0..200 W, SWR 1..11, supply voltage
// 0..20 V, supply current 0..30 A, temperature -200..120 degrees Celsius.
// Receiver and channel indexes run 0..9; a larger index is ignored by the
// setters and answered with the initial value by the getters.
//
// Locking: one mutex guards the tables, the published copies and their change
// marks, the enable flags and the SWR coefficient; the six scalars are written
// lock-free (one atomic exchange). Every signal is emitted after the mutex is
// released, so a listener may call back into the hub.
class SensorsControl : public SensorsAbstract
{
    Q_OBJECT
public:
    static constexpr int kReceivers = 10;
    static constexpr int kChannels = 10;
    static constexpr int kUHistory = 8;
    static constexpr int kIHistory = 14;
    static constexpr int kPeriodMs = 16;

    // The program's hub, created on the first call (on the GUI thread).
    static SensorsControl* instance();

    // A hub of its own (tests); the program uses instance().
    explicit SensorsControl(QObject* parent = nullptr);
    ~SensorsControl() override;

    void setRxAdc(uint receiver, float re, float im) override;
    void rxAdc(uint receiver, float& re, float& im) override;
    void setRxDbm(uint receiver, uint channel, float dBm) override;
    float rxDbm(uint receiver, uint channel) override;
    void setPowerRms(float value) override;
    float powerRms() const override;
    void setPowerPeak(float value) override;
    float powerPeak() const override;
    void setSwr(float value) override;
    // 1 while the live peak power is below 3 W, else the live SWR.
    float swr() const override;
    void setU(float value) override;
    float u() const override;
    void setI(float value) override;
    float i() const override;
    void setTemperature(float value) override;
    float temperature() const override;
    void setWfmStereo(uint receiver, bool state) override;
    bool wfmStereo(uint receiver) const override;
    // The display switches touch widgets: GUI thread only.
    void setEnableU(bool state) override;
    bool enableU() const override;
    void setEnableI(bool state) override;
    bool enableI() const override;
    void setEnableTemperature(bool state) override;
    bool enableTemperature() const override;

    // The status-bar widget with U, I and the temperature.
    QWidget* widget() const;
    // Stops publishing for good; setters still store.
    void stop();
    // The arithmetic mean; 0 for an empty list.
    static float mean(QVector<float>& values);

    // One publishing step, as the timer runs it.
    void publish();
    // Publishing steps taken so far.
    quint64 ticks() const { return m_ticks; }
    // True while the publishing timer runs.
    bool publishing() const { return m_timer != 0; }

    // The relative change test of the hub: equal when
    // |a - b| * 100000 <= min(|a|, |b|).
    static bool same(float a, float b);

public slots:
    // Added to the SWR when it is published (the published SWR stays >= 1);
    // publishes the SWR again at the next tick.
    void setSwrCoeff(float value) override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // A reading was written: the timer is started when it rests (any thread).
    void wake();
    // Starts the timer unless it runs or the hub was stopped (own thread).
    void arm();
    void initGui();
    void showU(float value);
    void showI(float value);
    void showTemperature(float value);

    struct Scalar
    {
        explicit Scalar(float initial) : live(initial), published(initial) {}
        std::atomic<float> live;
        float published;
        bool mark = false;
    };

    mutable std::mutex m_lock;
    float m_dbm[kReceivers][kChannels];
    float m_re[kReceivers];
    float m_im[kReceivers];
    bool m_stereo[kReceivers];
    float m_pubDbm[kReceivers][kChannels];
    float m_pubRe[kReceivers];
    float m_pubIm[kReceivers];
    bool m_pubStereo[kReceivers];
    bool m_markDbm[kReceivers][kChannels];
    bool m_markRe[kReceivers];
    bool m_markIm[kReceivers];
    bool m_markStereo[kReceivers];

    Scalar m_rms{0.0f};
    Scalar m_peak{0.0f};
    Scalar m_swr{1.0f};
    Scalar m_u{0.0f};
    Scalar m_i{0.0f};
    Scalar m_temperature{0.0f};

    float m_swrCoeff = 0.0f;
    bool m_enableU = false;
    bool m_enableI = false;
    bool m_enableTemperature = false;

    // GUI thread only.
    QVector<float> m_uHistory;
    QVector<float> m_iHistory;
    int m_timer = 0;
    quint64 m_ticks = 0;
    // Set by the first write after a tick (a start of the timer is then
    // asked for or under way), cleared by every tick before it looks.
    std::atomic<bool> m_woken{false};
    // The timer runs (set by arm on the hub's thread, cleared there before
    // the timer rests): a write from another thread then needs no queued
    // call, the next tick sees it.
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_stopped{false};

    QPointer<QWidget> m_widget;
    QLabel* m_labelU = nullptr;
    QLabel* m_labelI = nullptr;
    // The values the U and I labels were last given, bit for bit (a mean
    // is emitted at every tick while shown, mostly the same as the last):
    // the same value is not formatted again.
    quint32 m_shownUBits = 0;
    quint32 m_shownIBits = 0;
    bool m_shownUValid = false;
    bool m_shownIValid = false;
    QLabel* m_labelIcon = nullptr;
    QLabel* m_labelTemperature = nullptr;
};
