#pragma once

#include <QBasicTimer>
#include <QObject>

// Smooths the transmit power readings (W, 0 to 300) for the meters: every
// 10 ms the latest peak and RMS inputs run through a second-order low-pass
// (100 Hz update rate, unity gain at DC) followed by a peak hold that follows
// a rise at once and falls back by 2.3 % of the difference per step. The
// timer runs only while there is something to smooth: it starts with a
// reading above 0 and stops once the inputs are 0 and every figure has run
// down below 0.1 mW (then cleared to 0).
class PowerMeterProc : public QObject
{
    Q_OBJECT
public:
    static PowerMeterProc* instance();
    static PowerMeterProc* INSTANCE;

    explicit PowerMeterProc(QObject* parent = nullptr);
    ~PowerMeterProc() override;

    // true: the meters show the peak figure, false: the RMS figure.
    void setMode(bool peak);
    bool isPeakMeter() const;

    float peakValue() const;
    float rmsValue() const;
    float currentValue() const;
    float peak() const;
    float rms() const;
    void setValue(float value);

    // One filter and hold step of both channels (the 10 ms timer's work).
    void step();
    // The 10 ms timer is running.
    bool timerActive() const;

public slots:
    void setPeak(float value);
    void setRms(float value);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Direct-form II state: w[0] two steps back, w[1] one step back; the
    // last feedback term, output and input are kept for inspection.
    struct FilterState
    {
        float w2 = 0.0f;
        float w1 = 0.0f;
        float feedback = 0.0f;
        float output = 0.0f;
        float input = 0.0f;
    };

    static float filter(FilterState& s, float x);
    void wake();
    bool settled() const;
    static float limit(float value);

    bool m_peakMode = false;
    float m_peakIn = 0.0f;
    float m_rmsIn = 0.0f;
    float m_peakFiltered = 0.0f;
    float m_rmsFiltered = 0.0f;
    float m_peakShown = 0.0f;
    float m_rmsShown = 0.0f;
    FilterState* m_peakState;
    FilterState* m_rmsState;
    float* m_peakHold;
    float* m_rmsHold;
    QBasicTimer m_timer;
};
