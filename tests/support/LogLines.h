#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

// The log lines of this process while the object lives (every thread's),
// passed on to the handler before it as well; with `WarningsOnly`, only the
// warnings and critical messages (what the code under test reports as a
// failure).
class LogLines
{
public:
    enum Kinds { Every, WarningsOnly };
    explicit LogLines(Kinds kinds = Every) : m_kinds(kinds), m_previous(qInstallMessageHandler(&LogLines::handle))
    {
        s_current = this;
    }
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    QStringList lines(const QString& containing) const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.filter(containing);
    }
    int count(const QString& containing) const { return int(lines(containing).size()); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }
    QString all() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines.join('\n');
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (LogLines* self = s_current) {
            if (self->m_kinds == Every || type == QtWarningMsg || type == QtCriticalMsg) {
                QMutexLocker lock(&self->m_mutex);
                self->m_lines << text;
            }
            if (self->m_previous)
                self->m_previous(type, context, text);
        }
    }
    static inline LogLines* s_current = nullptr;
    Kinds m_kinds;
    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
