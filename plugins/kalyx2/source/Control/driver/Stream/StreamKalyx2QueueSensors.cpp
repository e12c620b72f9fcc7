#include "Control/driver/Stream/StreamKalyx2QueueSensors.h"

#include "Control/driver/Stream/StreamKalyx2Abstract.h"
#include "Control/driver/Stream/StreamPacketPool.h"

#include <QCoreApplication>
#include <QEvent>

StreamKalyx2QueueSensors::StreamKalyx2QueueSensors(StreamKalyx2Abstract* stream)
    : QThread(stream), m_stream(stream)
{
}

StreamKalyx2QueueSensors::~StreamKalyx2QueueSensors()
{
    close();
}

void StreamKalyx2QueueSensors::setPool(StreamPacketPool* pool)
{
    m_pool = pool;
    m_buffer.setPool(pool);
}

void StreamKalyx2QueueSensors::open()
{
    if (m_open.exchange(true))
        return;
    m_buffer.reset();
    m_buffer.restart();
    start(QThread::InheritPriority);
}

void StreamKalyx2QueueSensors::close()
{
    if (!m_open.exchange(false))
        return;
    m_buffer.stop();
    // The button handler may be blocked in a queued call to the thread that
    // owns the stream; when that is this thread, deliver such calls while
    // waiting, or neither side could ever go on.
    const bool ownerThread = m_stream && m_stream->thread() == QThread::currentThread();
    if (!ownerThread) {
        wait();
        return;
    }
    while (!wait(5))
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

int StreamKalyx2QueueSensors::processWaiting()
{
    if (m_open.load())
        return 0;
    int n = 0;
    while (_STRHDR* packet = m_buffer.read(0)) {
        process(packet);
        ++n;
    }
    return n;
}

void StreamKalyx2QueueSensors::process(_STRHDR* packet)
{
    switch (packet->type) {
    case kalyx2::stream::BandScope:
        m_stream->bandScopeProcess(packet);
        break;
    case kalyx2::stream::Buttons:
        m_stream->buttonsProcess(packet);
        break;
    case kalyx2::stream::Sensors:
        m_stream->sensorsProcess(packet);
        break;
    default:
        // The stream queues only these three types; counted, never logged
        // (a flood of such packets must not flood the log).
        m_unknown.fetch_add(1, std::memory_order_relaxed);
        break;
    }
    if (m_pool)
        m_pool->release(packet);
}

void StreamKalyx2QueueSensors::run()
{
    // Sleeps in the queue until a packet comes or close() stops the queue.
    while (m_open.load()) {
        if (_STRHDR* packet = m_buffer.read(-1))
            process(packet);
    }
}
