#include "Control/driver/Stream/StreamKalyx2Queue.h"

#include "Control/driver/Stream/StreamKalyx2Abstract.h"
#include "Control/driver/Stream/RealTimeThread.h"
#include "Control/driver/Stream/StreamPacketPool.h"

namespace {
// The receive worker feeds the receivers and, through them, the sound card
// whose callback waits for no one: real-time where granted, so that a busy
// machine does not hold it up longer than the sound card's cushion. Below
// the stream thread, which must answer the radio first.
constexpr int workerPriority = 7;
constexpr std::size_t workerStackPrefaultBytes = 256 * 1024;
} // namespace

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
    m_buffer.restart();
    start(QThread::InheritPriority);
}

void StreamKalyx2Queue::close()
{
    if (!m_open.exchange(false))
        return;
    m_buffer.stop();
    wait();
}

int StreamKalyx2Queue::processWaiting()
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

void StreamKalyx2Queue::process(_STRHDR* packet)
{
    m_stream->receiverProcess(packet);
    if (m_pool)
        m_pool->release(packet);
}

void StreamKalyx2Queue::run()
{
    const kalyx2::stream::RealTimeThread realTime(workerPriority, {}, workerStackPrefaultBytes, "Receive worker");
    // Sleeps in the queue until a packet comes or close() stops the queue.
    while (m_open.load()) {
        if (_STRHDR* packet = m_buffer.read(-1))
            process(packet);
    }
}
