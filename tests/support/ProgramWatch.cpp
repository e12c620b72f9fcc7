#include "ProgramWatch.h"

#include <QTest>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

namespace {

// The lines of a process's output that say nothing about the test (the
// offscreen platform's notes, the ALSA library's complaints without a
// sound card), left out of a failure report. A line said again and again
// (the radio's idle statistics, a widget's failed redraw) is kept once with
// its count, so that the report's tail still reaches back to what came
// before it.
QByteArray withoutNoise(const QByteArray& text)
{
    QByteArray out;
    QByteArray previous;
    int repeats = 0;
    const auto flushRepeats = [&] {
        if (repeats > 0)
            out += "   (the line above " + QByteArray::number(repeats) + " times more)\n";
        repeats = 0;
    };
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("This plugin does not support") || line.startsWith("ALSA lib"))
            continue;
        if (!line.isEmpty() && line == previous) {
            ++repeats;
            continue;
        }
        flushRepeats();
        out += line + '\n';
        previous = line;
    }
    flushRepeats();
    return out.trimmed();
}

QByteArray stateOf(const QProcess& process)
{
    if (process.state() != QProcess::NotRunning)
        return "still running";
    if (process.error() == QProcess::FailedToStart)
        return "did not start: " + process.errorString().toLocal8Bit();
    if (process.exitStatus() == QProcess::CrashExit)
        return "ended by a signal";
    return "ended with exit code " + QByteArray::number(process.exitCode());
}

} // namespace

void ProgramWatch::watch(QProcess& process, const QString& name, bool endsWaits)
{
    m_watched.push_back({&process, name, endsWaits, {}, {}});
}

ProgramWatch::Watched* ProgramWatch::find(const QProcess& process)
{
    for (Watched& w : m_watched) {
        if (w.process == &process)
            return &w;
    }
    qFatal("ProgramWatch: a process that is not watched");
    return nullptr;
}

QByteArray& ProgramWatch::out(const QProcess& process)
{
    return find(process)->out;
}

QByteArray& ProgramWatch::err(const QProcess& process)
{
    return find(process)->err;
}

void ProgramWatch::take()
{
    for (Watched& w : m_watched) {
        // A forwarded or merged channel cannot be read on its own.
        if (w.process->processChannelMode() != QProcess::ForwardedChannels
            && w.process->processChannelMode() != QProcess::ForwardedOutputChannel)
            w.out += w.process->readAllStandardOutput();
        if (w.process->processChannelMode() == QProcess::SeparateChannels
            || w.process->processChannelMode() == QProcess::ForwardedOutputChannel)
            w.err += w.process->readAllStandardError();
    }
}

bool ProgramWatch::waitFor(const QString& step, const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (const Watched& w : m_watched) {
        QObject::connect(w.process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(w.process, &QProcess::readyReadStandardError, &loop, &QEventLoop::quit);
        QObject::connect(w.process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                         &QEventLoop::quit);
    }
    for (;;) {
        take();
        if (done())
            return true;
        for (const Watched& w : m_watched) {
            if (w.endsWaits && w.process->state() == QProcess::NotRunning) {
                m_failure = report(QStringLiteral("waiting for %1: %2 ended first, after %3 s")
                                       .arg(step, w.name)
                                       .arg(clock.elapsed() / 1000));
                warnWhole();
                return false;
            }
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            m_failure = report(QStringLiteral("waited %1 s for %2, in vain").arg(timeoutMs / 1000).arg(step));
            warnWhole();
            return false;
        }
        tick.start(int(qMin<qint64>(left, pollMs)));
        loop.exec();
        tick.stop();
    }
}

bool ProgramWatch::waitForSeam(const QProcess& process, const QString& what, int timeoutMs)
{
    const QByteArray line = ("test seam: " + what).toLocal8Bit();
    Watched* w = find(process);
    return waitFor(QStringLiteral("\"test seam: %1\" from %2").arg(what, w->name),
                   [w, &line] { return w->err.contains(line); }, timeoutMs);
}

bool ProgramWatch::waitForOutput(const QProcess& process, const QByteArray& text, int timeoutMs)
{
    Watched* w = find(process);
    return waitFor(QStringLiteral("\"%1\" from %2").arg(QString::fromLocal8Bit(text), w->name),
                   [w, &text] { return w->out.contains(text); }, timeoutMs);
}

bool ProgramWatch::waitForEnd(const QString& step, QProcess& process, int timeoutMs)
{
    Watched* w = find(process);
    const bool ends = w->endsWaits;
    w->endsWaits = false;
    const bool ended = waitFor(step, [&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    // An end waited for ends no later wait.
    w->endsWaits = ends && !ended;
    take();
    return ended;
}

ProgramWatch::~ProgramWatch()
{
    if (!QTest::currentTestFailed() || m_watched.empty())
        return;
    QByteArray text = "The test failed; what the processes it watched printed last:\n";
    for (const Watched& w : m_watched) {
        text += "-- " + w.name.toLocal8Bit() + '\n';
        const QByteArray out = withoutNoise(w.out).right(2000);
        const QByteArray err = withoutNoise(w.err).right(6000);
        if (!out.isEmpty())
            text += "   its standard output ends:\n" + out + '\n';
        text += err.isEmpty() ? QByteArray("   nothing on its standard error\n")
                              : "   its standard error ends:\n" + err + '\n';
    }
    qWarning("%s", text.constData());
}

const char* ProgramWatch::describe(const QString& step)
{
    take();
    m_failure = report(step);
    return failure();
}

void ProgramWatch::warnWhole() const
{
    // QTest keeps only the first 1023 characters of a failed check's message,
    // mostly the first process's output: the whole report goes to the log.
    qWarning("%s", m_failure.constData());
}

QByteArray ProgramWatch::report(const QString& headline) const
{
    QByteArray text = headline.toLocal8Bit() + '\n';
    for (const Watched& w : m_watched) {
        text += "-- " + w.name.toLocal8Bit() + ": " + stateOf(*w.process) + '\n';
        // A radio the program switched off itself, because the radio's
        // stream fell silent (a loaded machine), is no hang: said first, so
        // the cut tail cannot hide it.
        for (const QByteArray& line : w.err.split('\n')) {
            if (line.contains("StreamKalyx2: the radio's stream") || line.contains("after the lost stream"))
                text += "   NOT A HANG: the program closed the radio itself: " + line.trimmed() + '\n';
        }
        const QByteArray out = withoutNoise(w.out).right(2000);
        const QByteArray err = withoutNoise(w.err).right(3000);
        if (!out.isEmpty())
            text += "   its standard output ends:\n" + out + '\n';
        if (!err.isEmpty())
            text += "   its standard error ends:\n" + err + '\n';
    }
    return text;
}
