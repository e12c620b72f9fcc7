#pragma once

// What a panel's link thread reports (knob turns, button changes) gathered
// for the GUI thread, at most once per period: a knob's steps as their sum,
// a button as its last state (a press and its release within one period
// both reach it, in order, so a short tap is not lost). A batch hands on the
// buttons (by number) before the knobs. However fast the reports come, the
// GUI thread handles one batch per period.
//
// turn() and press() may be called from any thread; the handlers run on the
// thread the coalescer lives on (the GUI thread).

#include <QObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class ReportCoalescer : public QObject
{
    Q_OBJECT

public:
    static constexpr int knobCount = 8;
    static constexpr int buttonCount = 32;
    // About one frame of the window.
    static constexpr int periodMs = 20;

    using KnobHandler = std::function<void(int knob, int steps)>;
    using ButtonHandler = std::function<void(int button, bool pressed)>;

    ReportCoalescer(KnobHandler knob, ButtonHandler button, QObject* parent = nullptr);
    ~ReportCoalescer() override;

    // Any thread. Knobs and buttons out of range are dropped.
    void turn(int knob, int steps);
    void press(int button, bool pressed);
    // Every button at once, bit n for button n (a panel that reports its
    // buttons as one word): the same as press() for each bit that changed,
    // at the cost of one.
    void buttons(std::uint32_t word);
    // Drops what is pending (a panel closed).
    void clear();
    // Batches handed on so far.
    int batches() const { return m_batches.load(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void wake();
    void flush();

    KnobHandler m_knob;
    ButtonHandler m_button;
    std::mutex m_mutex;
    std::array<long long, knobCount> m_steps{};
    // Per button: the state handed on last, the last state reported and
    // whether it went the other way and back within the period.
    std::uint32_t m_delivered = 0;
    std::uint32_t m_last = 0;
    std::uint32_t m_bounced = 0;
    bool m_pending = false;
    int m_timer = 0;
    std::atomic<int> m_batches{0};
};
