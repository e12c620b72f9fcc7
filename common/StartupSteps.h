#pragma once

#include <QElapsedTimer>

// Times the program's start-up, one step after the other, on the GUI
// thread. When on (the "debug" argument), each step() writes one line
//   "start-up: <step> <ms> ms, <ms> ms since the start"
// through spdlog's default logger: the time since the previous step (or,
// for the first, since the timer began) and since the timer began. Off, it
// writes nothing. The timer begins at construction, first thing in main.
class StartupSteps
{
public:
    StartupSteps();

    // Steps are logged from now on (call it once the log is set up).
    void setEnabled(bool state) { m_enabled = state; }
    bool enabled() const { return m_enabled; }
    // The step that ended just now.
    void step(const char* name);

private:
    QElapsedTimer m_timer;
    qint64 m_lastNs = 0;
    bool m_enabled = false;
};
