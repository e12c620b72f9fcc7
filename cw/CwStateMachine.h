#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace Kestrova {

// The CW macro keyer: turns texts handed over by the TCI side into Morse
// code and reports every key change. The text goes into a symbol queue; a
// 1 ms timeline step (attached to the process-wide HighResTimer at
// construction) expands one character at a time into key-down and key-up
// steps at the current speed and emits keyer(true/false) as the key changes.
//
// Timing, with u = 1200 ms / speed: dot = u * dot length / 100, dash =
// u * dash length / 100, gap between the elements of a character =
// u * symbol pause / 100, pause after a character = u * char pause / 100,
// a blank stretches the pause to 7 u. When the keyer is idle, the delay
// before keying (set value + 40 ms) goes ahead of the first element.
//
// Thread use: the slots may be called from any thread; the queue, the
// timeline and the speeds are guarded by the keyer's mutex, the flags and
// lengths are atomics. keyer(), endCallsign() and finish() are emitted on
// the thread that runs the timeline (the timer's callback thread), after the
// mutex is released.
class CwStateMachine : public QObject
{
    Q_OBJECT
public:
    // Limits of the settings; out-of-range values are clamped.
    static constexpr unsigned int MinWpm = 1;
    static constexpr unsigned int MaxWpm = 60;
    // Added to every delay before keying, ms.
    static constexpr unsigned int DelayAddMs = 40;
    // At most this many characters and marks wait in the queue, and this many
    // messages wait for an earlier message's callsign; more is dropped.
    static constexpr int MaxQueued = 16384;
    static constexpr int MaxPendingMessages = 32;

    // 30 wpm, closed, idle, current transceiver -1.
    explicit CwStateMachine(QObject* parent = nullptr);
    ~CwStateMachine() override;

    // The transceiver being keyed for; -1 while idle.
    int currentTrx() const;
    bool isOpen() const;
    // Whether a text is queued or being keyed.
    bool isBusy() const;
    // The set speed, and the speed of the message being keyed (which the
    // speed steps change), in wpm.
    unsigned int wpm() const;
    unsigned int keyingWpm() const;
    // Delay before keying in ms, the 40 ms included.
    unsigned int delayBefore() const;
    unsigned int dotLength() const;
    unsigned int dashLength() const;
    unsigned int symbolPause() const;
    unsigned int charPause() const;

    // One timeline step at the monotonic time nowMs (milliseconds, any
    // origin, never decreasing). The timer calls it every millisecond; a
    // step that comes late catches up (a lateness above 50 ms is forgiven,
    // so no element is cut short).
    void process(qint64 nowMs);

public slots:
    void open();
    void close();
    void setCurrentTrx(uint value);

    // Queues the Morse code of text (case does not matter; characters
    // without Morse code are skipped). Ignored while closed or for an empty
    // text.
    void send(const QString& text);
    // Queues BEFORE, the callsign and AFTER as one message: a BEFORE of "_"
    // is no text; a callsign CALL$N is keyed N times (2..7; more gives 7,
    // less or no number once), each repetition after a blank; AFTER follows
    // after a blank. endCallsign(CALL) is emitted at the end of every
    // repetition. While an earlier message's callsign is still to be keyed
    // the message waits and follows once that callsign is done.
    void sendMessage(const QString& before, const QString& callsign, const QString& after);
    // Replaces what is not yet keyed of the queued message's callsign by
    // text (with its own $N count); nothing when no callsign is queued.
    void insertCallsign(const QString& text);
    // Drops everything queued and waiting; the key goes up at the next step.
    void terminate();

    // Set speed, 1..60 wpm; also the speed of the message being keyed.
    void setWpm(uint value);
    // Delay before keying: ms + 40 is stored.
    void setDelayBefore(uint ms);
    // Speed of the message being keyed up or down by wpm (1..60); it returns
    // to the set speed when the message ends. Nothing while idle.
    void setMakrosSpeedUp(uint wpm);
    void setMakrosSpeedDown(uint wpm);

    // Percent of the unit: dot 60..140 (100), dash 200..500 (300), gap
    // between elements 60..140 (100), pause after a character 200..500 (300).
    void setDotLength(uint percent);
    void setDashLength(uint percent);
    void setSymbolPause(uint percent);
    void setCharPause(uint percent);

signals:
    // Key state changed (true: key down).
    void keyer(bool state);
    // The queue ran empty; trx is the transceiver that keyed.
    void finish(int trx);
    // The keying passed the end of a message's callsign (without its $N).
    void endCallsign(QString callsign);

private:
    struct Timeline;
    struct Link;

    std::unique_ptr<Timeline> m_timeline;
    std::shared_ptr<Link> m_link;

    std::atomic<bool> m_open{false};
    std::atomic<int> m_currentTrx{-1};
    std::atomic<unsigned int> m_delayBefore{DelayAddMs};
    std::atomic<unsigned int> m_dot{100};
    std::atomic<unsigned int> m_dash{300};
    std::atomic<unsigned int> m_symbolPause{100};
    std::atomic<unsigned int> m_charPause{300};
};

} // namespace Kestrova
