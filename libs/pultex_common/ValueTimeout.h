#pragma once

// A coalescing value cell between a fast producer and a slower consumer (a
// panel knob's step counts and the tuning they cause): values are written
// as often as they come, and at most once per period the latest one is
// handed on, only when something new was written since the last time.
//
// The period's timer runs only while values come: a write that marks the
// cell starts it (the value leaves one period later), and a period without
// a write stops it, so an idle cell never wakes its thread. Writes within
// one period still leave as one value, and two emissions are at least one
// period apart.
//
// After each emission the cell holds the integer 0 again. A write equal to
// the value held at that moment marks nothing, so 0 written into a fresh
// cell, or right after an emission, is never handed on; 3 and then 0 within
// one period hand on 0.
//
// Lives on one thread (the GUI thread): setValue, setTimeout and the timer
// run there. Not the TCI server's cell of the same name (Kestrova::), whose
// contract differs.

#include <QBasicTimer>
#include <QObject>
#include <QVariant>

class ValueTimeout : public QObject
{
    Q_OBJECT

public:
    // The period's limits, ms.
    static constexpr int minTimeout = 10;
    static constexpr int maxTimeout = 1000;

    // Period 10 ms; the timer rests until the first marking write.
    explicit ValueTimeout(QObject* parent = nullptr);
    ~ValueTimeout() override;

    // The period in ms.
    int timeout() const { return m_timeout; }
    // The period's timer runs (a value is pending, or one left in the last
    // period).
    bool timerActive() const;

public slots:
    // Stored and marked unless equal (QVariant equality, numbers by value)
    // to the value held now; a marking write starts the resting timer.
    void setValue(QVariant value);
    // A period different from the present one is clamped into 10..1000 ms
    // (compared as unsigned: a negative period gives 1000) and the timer
    // restarted with it when it runs; the same period changes nothing.
    void setTimeout(int milliseconds);

signals:
    void valueChanged(QVariant value);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool m_changed = false;
    int m_timeout = minTimeout;
    QVariant m_value = QVariant(0);
    QBasicTimer m_timer;
};
