#include "Control/driver/Stream/StreamKalyx2QueueSensors.h"

#include "Control/driver/Stream/StreamKalyx2Abstract.h"
#include "Control/driver/Stream/StreamPacketPool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtDebug>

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
    start(QThread::InheritPriority);
}

void StreamKalyx2QueueSensors::close()
{
    if (!m_open.exchange(false))
        return;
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

void StreamKalyx2QueueSensors::run()
{
    while (m_open.load()) {
        _STRHDR* packet = m_buffer.read(50);
        if (!packet)
            continue;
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
            m_unknown.fetch_add(1);
            qDebug() << "virtual void StreamKalyx2QueueSensors::run()" << packet->type;
            break;
        }
        if (m_pool)
            m_pool->release(packet);
    }
}
