#pragma once

#include <QObject>
#include <QTimer>

// Paces transmit-frequency updates while CW break-in is on: with `immediate`
// clear a new frequency waits for the next tick of a 40 ms timer, which is
// restarted by every change, so changes that follow each other faster are
// held back and only the latest goes out. The timer runs only while a
// change waits for its tick. GUI thread only.
class FreqTimeout : public QObject
{
    Q_OBJECT
public:
    static constexpr int intervalMs = 40;

    explicit FreqTimeout(QObject* parent = nullptr);
    ~FreqTimeout() override;

    // The last transmit or tone frequency, Hz.
    double frequency() const { return m_frequency; }
    bool immediate() const { return m_immediate; }
    bool pending() const { return m_pending; }
    // Pacing is on (setActive).
    bool isActive() const { return m_active; }
    // The timer runs: a change waits for its tick.
    bool ticking() const { return m_timer.isActive(); }

    void setImmediate(bool state) { m_immediate = state; }
    // Turns the pacing on or off; off stops the timer.
    void setActive(bool state);

    // The paced rule: an unchanged frequency (relative tolerance 1e-12) is not
    // sent again; a new one is stored and sent at once when `immediate` is
    // set, otherwise at the first tick 40 ms after the latest change.
    void setFrequency(double hz);
    // The paced rule, then the stored frequency once more in any case.
    void setFrequencyForced(double hz);
    // Sends a waiting frequency at once.
    void flush();

signals:
    void frequencyChanged(double hz);

private slots:
    void update();

private:
    QTimer m_timer;
    double m_frequency = 0.0;
    bool m_immediate = true;
    bool m_pending = false;
    bool m_active = false;
};
