#include "Control/driver/Stream/StreamKalyx2Queue.h"

#include "Control/driver/Stream/StreamKalyx2Abstract.h"
#include "Control/driver/Stream/StreamPacketPool.h"

StreamKalyx2Queue::StreamKalyx2Queue(StreamKalyx2Abstract* stream) : QThread(stream), m_stream(stream) {}

StreamKalyx2Queue::~StreamKalyx2Queue()
{
    close();
}

void StreamKalyx2Queue::setPool(StreamPacketPool* pool)
{
    m_pool = pool;
    m_buffer.setPool(pool);
}

void StreamKalyx2Queue::open()
{
    if (m_open.exchange(true))
        return;
    m_buffer.reset();
    start(QThread::InheritPriority);
}

void StreamKalyx2Queue::close()
{
    if (!m_open.exchange(false))
        return;
    wait();
}

void StreamKalyx2Queue::run()
{
    while (m_open.load()) {
        _STRHDR* packet = m_buffer.read(10);
        if (!packet)
            continue;
        m_stream->receiverProcess(packet);
        if (m_pool)
            m_pool->release(packet);
    }
}
