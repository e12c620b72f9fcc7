#include "pultex2_cmd.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace zq {
namespace pultex2 {

namespace detail {

void require(bool condition, const char* text)
{
    if (!condition) {
        std::fprintf(stderr, "libs/pultex2/impl/pultex2_cmd: assertion failed: %s\n", text);
        std::abort();
    }
}

} // namespace detail

QString errorString(ErrorID mask)
{
    static const struct
    {
        std::uint32_t bit;
        const char* text;
    } texts[] = {
        {0x0001, "Opus configuration error;\n"},
        {0x0002, "Encoder buffer overflow;\n"},
        {0x0004, "Decoder buffer overflow;\n"},
        {0x0008, "Lost message about encoder;\n"},
        {0x0020, "Unable to config opus after start;\n"},
        {0x0040, "Dac Barrel overflow;\n"},
        {0x0080, "ADC double buffer overflow;\n"},
        {0x0100, "Stop after timeout;\n"},
        {0x0200, "Lost message about keys change;\n"},
        {0x0400, "Opus Decoder error;\n"},
        {0x0800, "Opus Encoder error;\n"},
        {0x1000, "Barrel underflow error;\n"},
        {0x2000, "CwCore Configuration parameters error;\n"},
        {0x4000, "Monitoring FIFO Overflow;\n"},
    };
    QString s;
    for (const auto& t : texts)
        if (std::uint32_t(mask) & t.bit)
            s += QLatin1String(t.text);
    return s;
}

void cmd_abstract::armLoop(QEventLoop* loop)
{
    std::lock_guard<std::mutex> lock(m_loopMutex);
    m_loop = loop;
}

void cmd_abstract::answered()
{
    m_pending.store(false);
    std::lock_guard<std::mutex> lock(m_loopMutex);
    // Queued, so that an answer that comes before the waiting thread runs
    // its loop still ends it: the loop finds the quit among its events.
    if (m_loop)
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
}

bool cmd_abstract::awaitAnswer(QEventLoop& loop, int milliseconds)
{
    if (!m_pending.load())
        return true;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds < 1 ? 1 : milliseconds);
    loop.exec();
    timer.stop();
    return !m_pending.load();
}

link::link(QObject* parent) : QThread(parent)
{
    setObjectName(QStringLiteral("Pultex2 link"));
}

link::~link()
{
    stop();
}

bool link::open(const std::string& path)
{
    if (m_running.load())
        return false;
    stop();
    m_device.refresh();
    const auto index = m_device.indexOf(path);
    if (!index)
        return false;
    const auto opened = m_device.open(*index);
    if (!opened || !opened.value())
        return false;
    m_running.store(true);
    start(QThread::InheritPriority);
    return true;
}

void link::stop()
{
    m_running.store(false);
    wait();
    m_device.close();
}

bool link::execute(cmd_abstract& command)
{
    if (!m_running.load())
        return false;
    const auto written = m_device.write(command.field());
    return written && written.value();
}

void link::run()
{
    cmd_abstract::frame report{};
    bool failed = false;
    while (m_running.load()) {
        const auto read = m_device.read(report, read_timeout_ms);
        if (read) {
            if (read.value())
                dispatch(report);
            continue;
        }
        // A short report is dropped; a failed read means the panel is gone.
        if (read.error().code() > 0)
            continue;
        failed = true;
        m_running.store(false);
    }
    if (failed)
        emit lost();
}

} // namespace pultex2
} // namespace zq
