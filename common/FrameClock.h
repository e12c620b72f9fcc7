#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

// The frames of the OpenGL views (the panoramas) of one top-level window.
// A window that holds an OpenGL widget is composed by Qt as a whole through
// OpenGL each time any widget in it repaints; on a machine without a GPU
// that composition costs more than most repaints themselves. Repaints asked
// for in the same pass of the event loop as a view's frame are composed
// with it, once; any other costs a composition of its own.
//
// A view reports each frame it asks for (frame(), in the pass where it
// calls update()). A widget whose repaint is due hands it to align(): while
// a view of the window draws, the repaint runs in the pass of its next
// frame, or one view tick after the call by the clock's own timer if no
// frame comes by then; while no view of the window draws (none there,
// hidden, minimised, no spectrum), it runs at once, as without the clock.
//
// One clock per top-level window, a child of it, made on first use. GUI
// thread only.
class FrameClock : public QObject
{
    Q_OBJECT
public:
    // The period of a view's frame tick, ms.
    static constexpr int tickMs = 18;

    // The clock of the window that holds `widget` (widget->window()), made
    // if there is none yet.
    static FrameClock* of(QWidget* widget);
    // That clock if there is one, or null.
    static FrameClock* find(const QWidget* widget);

    explicit FrameClock(QWidget* window);
    ~FrameClock() override;

    // A view of the window asks for a frame in this pass: every call that
    // waits runs now, in the order they came.
    void frame();
    // Whether a view of the window has asked for a frame within the last
    // three ticks (a view that draws every frame of a spectrum asks every
    // tick or every second one).
    bool running() const;
    // Runs `call` at the window's next frame (one tick from now at the
    // latest) while the clock runs, or else at once. A call of the same
    // owner that still waits is replaced and keeps its place and its
    // deadline. The call is dropped with its owner.
    void align(QObject* owner, std::function<void()> call);
    // Whether a call of `owner` waits.
    bool waiting(const QObject* owner) const;
    // Drops the call of `owner` that waits, if any.
    void cancel(const QObject* owner);
    // The frames reported since the clock was made.
    quint64 frames() const { return m_frames; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Waiting
    {
        QPointer<QObject> owner;
        std::function<void()> call;
        qint64 due = 0; // ms of m_clock
    };
    // Runs the calls due by `now` (all of them on a frame).
    void runDue(qint64 now, bool all);
    void armTimer(qint64 now);

    std::vector<Waiting> m_waiting;
    QElapsedTimer m_clock;
    qint64 m_lastFrame = 0;
    quint64 m_frames = 0;
    QBasicTimer m_timer;
};
