#pragma once

#include <QElapsedTimer>

// Times the program's start-up, one step after the other, on the GUI
// thread: the wall time and the processor time of the whole process (all
// its threads, clock_gettime(CLOCK_PROCESS_CPUTIME_ID)). When on (the
// "debug" argument), each step() writes one line
//   "start-up: <step> <ms> ms, <ms> ms since the start, processor <ms> ms,
//    <ms> ms in all"
// through spdlog's default logger: the wall time since the previous step (or,
// for the first, since the timer began) and since the timer began, then the
// processor time since the previous step and since the process began. Off,
// it writes nothing. The timer begins at construction, first thing in main.
//
// With TARVOS2_TEST_PRINT_STARTUP set (any value), every step is also
// reported through the test seam, logging on or off, from the construction
// (what the process spent before main) to the last step of main:
//   "test seam: start-up <step>: wall <ms> ms, processor <ms> ms"
// the first line named "before main", with the processor time since the
// process began and no wall time of ours (0).
class StartupSteps
{
public:
    StartupSteps();
    ~StartupSteps();
    StartupSteps(const StartupSteps&) = delete;
    StartupSteps& operator=(const StartupSteps&) = delete;

    // Steps are logged from now on (call it once the log is set up).
    void setEnabled(bool state) { m_enabled = state; }
    bool enabled() const { return m_enabled; }
    // The step that ended just now.
    void step(const char* name);
    // The same for the start-up under way, from code that main calls (the
    // main window's construction); nothing when none is timed, or once
    // endMarks() was called (a main window built later is no start-up).
    static void mark(const char* name);
    void endMarks() { m_marks = false; }

    // The processor time of the whole process so far, in nanoseconds.
    static qint64 processCpuNs();

private:
    QElapsedTimer m_timer;
    qint64 m_lastNs = 0;
    qint64 m_lastCpuNs = 0;
    bool m_enabled = false;
    bool m_report = false;
    bool m_marks = true;
};
