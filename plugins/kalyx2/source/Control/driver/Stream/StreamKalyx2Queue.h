#pragma once

#include "Control/driver/Stream/HeaderRingBufferKalyx2.h"

#include <QThread>

#include <atomic>

class StreamKalyx2Abstract;

// The receive worker: takes receive packets from its queue and runs the
// stream's receive processing on them, away from the thread that answers
// the radio. The stream is the Qt parent.
class StreamKalyx2Queue : public QThread
{
    Q_OBJECT
public:
    explicit StreamKalyx2Queue(StreamKalyx2Abstract* stream);
    ~StreamKalyx2Queue() override;

    // Resets the queue and starts the thread (priority of the caller).
    void open();
    // Stops the thread and waits for it; prompt, since the thread sleeps in
    // the queue and close() wakes it.
    void close();
    // While the thread is not running (tests, the fuzz target): processes
    // what waits in the queue on the calling thread; the number processed.
    int processWaiting();
    bool isOpen() const { return m_open.load(); }
    HeaderRingBufferKalyx2& buffer() { return m_buffer; }
    // Gives each packet back here once it has been processed (null: none).
    void setPool(StreamPacketPool* pool);

protected:
    void run() override;

private:
    void process(_STRHDR* packet);

    StreamKalyx2Abstract* m_stream;
    StreamPacketPool* m_pool = nullptr;
    HeaderRingBufferKalyx2 m_buffer;
    std::atomic<bool> m_open{false};
};
