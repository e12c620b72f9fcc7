#pragma once

// Waiting on the real program in the tests, and on the processes that run
// beside it (the simulated radio, the scripted peers).
//
// Under AddressSanitizer on a loaded two-core machine the program takes
// minutes for what a plain build does in seconds. So a test never counts a
// fixed number of short tries: it waits for a sign that the program gives (a
// line it prints, a port that answers, a file it writes) with a bound of
// minutes, and a wait that runs out says which step it was waiting for, how
// long it waited, whether the program was still running and what each
// process printed last.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <deque>
#include <functional>

// The longest the program may take to give its first sign of life after it
// was started: its main window, its first rectangles, its server's port.
constexpr int programStartMs = 300000;
// The longest any later step of the program may take: an answer, the
// device's start after power on, its end after the main window closed.
constexpr int programStepMs = 180000;
// The longest a process beside the program (the simulated radio, a scripted
// peer, a sound server) may take to say it is ready.
constexpr int helperReadyMs = 120000;

class ProgramWatch
{
public:
    ProgramWatch() = default;
    ProgramWatch(const ProgramWatch&) = delete;
    ProgramWatch& operator=(const ProgramWatch&) = delete;
    // When the test function failed, for whatever check, prints what each
    // watched process printed last (its standard error above all), so a
    // failed exit status or comparison names its cause: a sanitizer's
    // report, a message, a crash. Reads only what was taken already: the
    // processes may be gone by then.
    ~ProgramWatch();

    // A wait gives up as soon as a process watched with `endsWaits` has ended
    // (a sign it has not given by then never comes), unless the wait is for
    // that end itself.
    void watch(QProcess& process, const QString& name, bool endsWaits = false);

    // What a watched process printed so far (read by every wait and take()).
    QByteArray& out(const QProcess& process);
    QByteArray& err(const QProcess& process);
    // Reads what the watched processes have printed by now.
    void take();

    // Waits until `done` holds, reading the watched processes' output and
    // running the event loop meanwhile; `done` is asked again whenever one of
    // them prints or ends, and at least every `pollMs`. False after
    // `timeoutMs`, or when a process that ends waits has ended; failure()
    // then names `step`.
    bool waitFor(const QString& step, const std::function<bool()>& done, int timeoutMs, int pollMs = 100);
    // Waits for a line of the program's test seam ("test seam: <what>") on
    // the standard error of `process`.
    bool waitForSeam(const QProcess& process, const QString& what, int timeoutMs);
    // Waits for `text` on the standard output of `process` (the simulated
    // radio's "READY", a peer's report).
    bool waitForOutput(const QProcess& process, const QByteArray& text, int timeoutMs);
    // Waits until `process` has ended; from then on its end ends no wait.
    bool waitForEnd(const QString& step, QProcess& process, int timeoutMs);

    // The last wait that ran out: the step, how long it was waited for, the
    // state of every watched process and the end of what each printed. A
    // wait that runs out also prints it whole as a warning (a failed check's
    // message is cut at 1023 characters).
    const char* failure() const { return m_failure.constData(); }
    // The same for a step that failed outside a wait; printed by warnWhole().
    const char* describe(const QString& step);
    void warnWhole() const;

private:
    struct Watched
    {
        QProcess* process;
        QString name;
        bool endsWaits;
        QByteArray out;
        QByteArray err;
    };
    Watched* find(const QProcess& process);
    QByteArray report(const QString& headline) const;

    std::deque<Watched> m_watched; // stable references for out() and err()
    QByteArray m_failure;
};
