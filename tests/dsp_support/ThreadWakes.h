#pragma once

// The threads of this process and how often each has been woken, from
// /proc/self/task: a thread that sleeps until it is given work shows no
// wake-ups while none comes, one that looks again on a timer does.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QThread>

#include <set>

namespace threadwakes {

inline QByteArray taskFile(long tid, const char* name)
{
    QFile f(QStringLiteral("/proc/self/task/%1/%2").arg(tid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::set<long> threads()
{
    std::set<long> out;
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        out.insert(tid.toLong());
    return out;
}

// The one thread named `name` (as the kernel keeps it, at most 15
// characters) that is not in `before`; -1 unless there is exactly one.
inline long newThread(const std::set<long>& before, const QByteArray& name)
{
    long found = -1;
    int count = 0;
    for (long tid : threads()) {
        if (before.count(tid) == 0 && taskFile(tid, "comm").trimmed() == name) {
            found = tid;
            ++count;
        }
    }
    return count == 1 ? found : -1;
}

// newThread() once the thread has started and named itself (a thread takes
// its name as it starts): waits up to `timeoutMs`.
inline long startedThread(const std::set<long>& before, const QByteArray& name, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    long tid = newThread(before, name);
    while (tid < 0 && clock.elapsed() < timeoutMs) {
        QThread::msleep(5);
        tid = newThread(before, name);
    }
    return tid;
}

// The times the thread went to sleep and was woken (voluntary context
// switches); -1 when it is gone.
inline long wakes(long tid)
{
    static const QRegularExpression voluntary(QStringLiteral("^voluntary_ctxt_switches:\\s*(\\d+)"),
                                              QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = voluntary.match(QString::fromLatin1(taskFile(tid, "status")));
    return m.hasMatch() ? m.captured(1).toLong() : -1;
}

} // namespace threadwakes
