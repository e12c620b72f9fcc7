#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Kestrova {

// One unit of the keyer's symbol queue.
enum class CwSymbol : std::uint32_t {
    Dash = 0,          // key down for the dash weight of a unit
    Dot = 1,           // key down for the dot weight
    SymbolPause = 2,   // key up for the symbol-pause weight (gap between elements, a blank)
    CharPause = 3,     // key up for the character-pause weight (after a character)
    SpeedUp = 4,       // ">": speed offset +5 wpm
    SpeedDown = 5,     // "<": speed offset -5 wpm
    CallsignBegin = 6, // "%": start of the callsign slot
    CallsignEnd = 7,   // "#": end of the callsign slot (repeats, pending messages)
    ExtraPause = 8     // "$": key up for the character-pause weight
};

// A message that waits until the callsign being keyed is done.
struct CwMakroCmd
{
    QString before;
    QString after;
    QString callsign;
};

// The CW macro keyer of the TCI side. Text becomes a queue of Morse symbols;
// whenever the key timeline (one entry per millisecond, true = key down) has
// run out, the symbol at the head of the queue is expanded into it; the ticks
// of the process-wide 1 ms HighResTimer play it, and each change of the key
// is announced with keyer(). Only the head symbol is ever expanded, so speed
// and weight changes apply from the next symbol on.
//
// Entries are due by the monotonic clock, not by the count of ticks: the
// first entry of a keying is played on the tick that starts it, each further
// one a millisecond after the one before. The timer drops a tick that comes
// while its callbacks still run, so on a loaded machine a tick may stand for
// several milliseconds: it plays every entry that has come due. A key change
// that comes due between two ticks happens on the later one; when it comes
// late, the rest of the timeline follows the key as it really changed (an
// element keeps its length, however late it began) and the lateness is made
// up in the key-up time that follows: while behind, a gap plays two entries
// a millisecond, so no gap shrinks below half its length. At most a word
// gap (seven units) is made up; what a longer stall costs shifts the rest.
// With a tick every millisecond this is exactly one entry a tick.
//
// Unit = trunc(1200 / effective speed) ms; an element or gap lasts
// trunc(weight % x unit) ms. While idle, new text is preceded by the delay
// before keying (the set delay + 40 ms) of key up.
//
// Threads: the timer's callback thread runs the tick; the TCI server's
// thread calls setCurrentTrx, currentTrx, send, sendMessage and
// insertCallsign, and close and terminate for a TCI stop; the GUI thread
// the other setters, open, and close for the radio's stop. One mutex guards the queue, the timeline and its clock, the
// callsign, the pending messages, the repeat count and the speeds; flags, the current
// transceiver, base speed, unit and weights are atomics. keyer(),
// endCallsign() and finish() are emitted with the mutex held (on the timer
// thread from the tick; on the caller's thread from close()), so a receiver
// connected directly must not call back into the keyer's locking slots.
class CwStateMachine : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned int MinWpm = 1;
    static constexpr unsigned int MaxWpm = 60;
    // Added to every delay before keying, ms.
    static constexpr unsigned int DelayAddMs = 40;
    // The symbol queue never holds more than this: some 11 minutes of
    // keying at 30 wpm (a symbol takes about one unit on average), and at
    // slower speeds never more symbols than take MaxQueueMs at the speed of
    // the moment (a unit each). A text or message that would not fit is
    // refused whole; the first refusal is logged, the further ones only
    // after the queue has run down to half of what it may hold (or empty).
    static constexpr std::size_t QueueCapacity = 16384;
    static constexpr std::size_t MaxQueueMs = 15 * 60 * 1000;
    // Messages that may wait for the current callsign; more are refused.
    static constexpr std::size_t MaxPendingMessages = 64;
    // How far ahead keyerAhead() tells a key change, ms: more than a sound
    // card's output takes to place it at its sample with blocks of 256
    // frames at 48 kHz (two blocks and 2 ms, 12.7 ms), with room for a tick
    // held up by a loaded machine (told 20 ms ahead, one of twelve runs of
    // the program test heard the element 7 ms late).
    static constexpr int AheadMs = 40;

    // Closed, idle, 30 wpm, current transceiver -1; the tick is attached to
    // HighResTimer::instance() (and cut off again by the destructor).
    explicit CwStateMachine(QObject* parent = nullptr);
    ~CwStateMachine() override;

    bool isOpen() const;
    // The transceiver being keyed for; -1 while idle.
    int currentTrx() const;
    // The base speed, wpm.
    unsigned int wpm() const;
    // When the key change that keyer() announces belongs, ns of the
    // monotonic clock, by the keyer's timeline: a key-down at the millisecond
    // of the tick that plays it (an element starts when it starts), a key-up
    // where the element's length ends it, even when a late tick plays it
    // later; the moment of close() for its key-up. For receivers of keyer(),
    // which run on the emitting thread.
    std::int64_t keyChangeNs() const;

    // For the owner's inspection (not part of the keying):
    // something is queued or played, or the end is still to be reported.
    bool isBusy() const;
    // The effective speed (base speed plus offset, 1..60), wpm.
    unsigned int keyingWpm() const;
    // Unit in ms.
    int unit() const;
    // Delay before keying in ms, the 40 ms included.
    unsigned int delayBefore() const;
    unsigned int dotLength() const;
    unsigned int dashLength() const;
    unsigned int symbolPause() const;
    unsigned int charPause() const;
    std::size_t queuedSymbols() const;
    std::size_t pendingMessages() const;
    int repeatCount() const;
    QString currentCallsign() const;

    // The Morse table: the symbols of one character (upper-cased first). The
    // joined flag decides the terminator and is toggled by "|".
    std::vector<CwSymbol> charTokey(QChar c);
    // The symbols of every character of text, in order.
    std::vector<CwSymbol> stringToKey(const QString& text);

    // Timelines at the current unit and weights: one entry per ms.
    std::vector<bool> getDot() const;
    std::vector<bool> getDash() const;
    std::vector<bool> getPause() const;
    std::vector<bool> getLongPause() const;
    std::vector<bool> getDelayBefore() const;
    // The timeline of one element symbol: SymbolPause -> getPause, Dot ->
    // getDot, Dash -> getDash, any other -> getLongPause.
    std::vector<bool> getKeyerStates(CwSymbol symbol) const;
    // Emits keyer(state) when state differs from the last key state, and
    // stores it. The tick does the same inline; nothing in the program
    // calls it.
    void onKey(bool state);

    // One tick exactly one millisecond after the one before: plays one
    // timeline entry. Tests call it to step the keyer by one millisecond.
    void process();
    // One tick at nowMs of a monotonic millisecond clock (the timer passes
    // the steady clock's): plays the entries that have come due by then. A
    // time before the last tick's counts as the last tick's.
    void process(std::int64_t nowMs);

public slots:
    // Set or clear the open flag. close() also ends what is being keyed: a
    // held key goes up at once, queue, timeline, pending messages and repeat
    // count are emptied and finish() reports the end.
    void open();
    void close();
    void setCurrentTrx(uint value);
    // Base speed, 1..60 wpm.
    void setWpm(uint value);
    // Percent of a unit: dot 60..140, dash 200..500, gap between elements
    // 60..140, gap after a character 200..500.
    void setDotLength(uint dot_procent);
    void setDashLength(uint dot_procent);
    void setSymbolPause(uint dot_procent);
    void setCharPause(uint dot_procent);
    // Delay before keying: ms + 40 is stored.
    void setDelayBefore(uint ms);
    // Queues the symbols of text; nothing while closed or for an empty text.
    void send(const QString& text);
    // A message: before (nothing when exactly "_"), the callsign slot
    // (CALL$N keys the callsign N times, at most 7), after. Waits while a
    // callsign slot is still queued.
    void sendMessage(const QString& before, const QString& callsign, const QString& after);
    // Replaces the part of the slot's callsign not yet keyed.
    void insertCallsign(const QString& text);
    // Ends the keying: the key goes up on the next tick, finish() follows on
    // the tick after; pending messages and the repeat count are dropped.
    void terminate();
    void setMakrosSpeedUp(uint wpm);
    void setMakrosSpeedDown(uint wpm);

signals:
    // The key state changed; true is key down.
    void keyer(bool state);
    // Everything queued has been keyed; trx is the transceiver that was
    // current (-1 when none was set).
    void finish(int trx);
    // Declared for the TCI side; the keyer never emits it.
    void resultCallsignChanged(QString callsign);
    // The end of a keyed callsign was reached.
    void endCallsign(QString callsign);
    // The key state that keyer() will announce at dueNs (monotonic clock,
    // ns), told AheadMs before, for a sidetone that needs its key changes
    // ahead to sound them at their time. It follows the keying as planned;
    // where the keying turns out otherwise (a terminate, a changed
    // callsign, a late tick), the state from dueNs on is told again, and it
    // replaces what was told for dueNs and after. Emitted on the ticking
    // thread with the mutex held, like keyer().
    void keyerAhead(bool state, qint64 dueNs);

private slots:
    void onProcess();
    // The finishing step alone (nothing when idle).
    void onFinish();
    // effective speed := clamp(value + offset, 1, 60); the base stays.
    void setMakrosSpeed(uint value);
    // offset += wpmOffset; effective speed := clamp(base + offset, 1, 60).
    void setMakrosLocalSpeed(int wpmOffset);

private:
    struct Link;

    // With the mutex held from here on.
    void message(const QString& before, const QString& callsign, const QString& after);
    void finishStep();
    // The tick at `now` (not before the last one).
    void tick(std::int64_t now);
    // Acts on head symbols until the timeline holds an entry to play; with
    // the queue empty, runs the finishing step and returns false.
    bool expandHead();
    void applySpeed(long long effective);
    void appendDelayIfIdle();
    void appendTimeline(CwSymbol symbol);
    bool fits(std::size_t more) const;
    // The symbols the queue may hold at the speed of the moment.
    std::size_t capacity() const;
    // Whether a refusal is to be logged: the first of an episode of them.
    bool logRefusal();
    // Texts go in again: a later refusal starts a new episode once the
    // queue has run down to half its capacity.
    void accepted();
    void clearAll();
    std::vector<bool> states(unsigned int weight, bool key) const;
    // The entries to be played after the timeline's head, as the symbols
    // queued now will make them: `count` of them into `out` (key up past
    // the end, and after a callsign to be repeated).
    void peek(bool* out, int count) const;
    // After the entry due at dueMs was played as `played` (the key was
    // `before` until then): tells keyerAhead() what changed in the plan.
    void planAhead(std::int64_t dueMs, bool before, bool played);

    std::shared_ptr<Link> m_link;

    std::atomic<bool> m_open{false};
    std::atomic<int> m_currentTrx{-1};
    std::atomic<int> m_wpm{30};
    std::atomic<int> m_unit{40};
    std::atomic<unsigned int> m_dot{100};
    std::atomic<unsigned int> m_dash{300};
    std::atomic<unsigned int> m_symbolPause{100};
    std::atomic<unsigned int> m_charPause{300};
    bool m_lastKey = false;
    std::atomic<std::int64_t> m_keyChangeNs{0};
    std::atomic<bool> m_idle{true};
    int m_effectiveWpm = 30;
    int m_speedOffset = 0;
    std::atomic<unsigned int> m_delayBefore{50};
    int m_repeatCount = 0;
    std::atomic<bool> m_joined{false};
    std::deque<CwSymbol> m_queue;
    // Entries from m_timelineHead on are still to be played.
    std::vector<bool> m_timeline;
    std::size_t m_timelineHead = 0;
    // Clock of the tick, ms: the last tick's time, when the entry at the
    // timeline's head is due, and how far the keying is behind its timeline
    // (made up in the key-up time to come).
    std::int64_t m_tickMs = 0;
    std::int64_t m_dueMs = 0;
    std::int64_t m_behindMs = 0;
    // The key states told ahead, by due ms modulo their number, up to
    // m_aheadMs.
    std::array<bool, 64> m_told{};
    std::int64_t m_aheadMs = -1;
    std::vector<CwSymbol> m_scratch1;
    std::vector<CwSymbol> m_scratch2;
    QString m_callsign;
    std::deque<CwMakroCmd> m_pending;
    // A refusal has been logged and the queue has not run down since.
    bool m_refusing = false;
    mutable std::mutex m_mutex;
};

} // namespace Kestrova
