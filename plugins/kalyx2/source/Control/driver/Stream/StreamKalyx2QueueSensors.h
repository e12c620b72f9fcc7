#pragma once

#include "Control/driver/Stream/HeaderRingBufferKalyx2.h"

#include <QThread>

#include <atomic>

class StreamKalyx2Abstract;

// The side worker: band-scope fragments, sensor and button packets, handed
// to the stream's handlers by type. The stream is the Qt parent.
class StreamKalyx2QueueSensors : public QThread
{
    Q_OBJECT
public:
    explicit StreamKalyx2QueueSensors(StreamKalyx2Abstract* stream);
    ~StreamKalyx2QueueSensors() override;

    void open();
    // Stops the thread and waits for it. On the thread that owns the stream,
    // queued calls that the worker is blocked on are delivered meanwhile, so
    // a worker waiting for that thread can always finish.
    void close();
    // While the thread is not running (tests, the fuzz target): processes
    // what waits in the queue on the calling thread; the number processed.
    int processWaiting();
    bool isOpen() const { return m_open.load(); }
    HeaderRingBufferKalyx2& buffer() { return m_buffer; }
    void setPool(StreamPacketPool* pool);
    quint64 unknownPackets() const { return m_unknown.load(); }

protected:
    void run() override;

private:
    void process(_STRHDR* packet);

    StreamKalyx2Abstract* m_stream;
    StreamPacketPool* m_pool = nullptr;
    HeaderRingBufferKalyx2 m_buffer;
    std::atomic<bool> m_open{false};
    std::atomic<quint64> m_unknown{0};
};
