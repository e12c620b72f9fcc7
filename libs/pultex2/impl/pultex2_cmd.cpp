/*
 * Moves reports between the panel and its command objects with two threads. The link's own thread
 * reads reports and dispatches each by its first byte; a synchronous read gets its answer that
 * way, as the update calls answered(), which ends the event loop the caller waits in. Outgoing
 * commands are copied by execute() into a numbered ring that a second thread empties, and the
 * caller may wait for its number to be done. Each run gets a fresh writer state; stop() ends the
 * reader first, then the writer, then closes the device.
 */
#include "pultex2_cmd.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>
#include <thread>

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

// Mask 0x0011 gives just "Opus configuration error;\n", since 0x0010 has no entry in the table.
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
    // The loop lives on the waiting caller's stack, so it is set and cleared under the mutex
    // answered() posts under; after armLoop(nullptr) no quit can be posted to a dead loop.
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

// Queue and flags shared by execute(), stop() and the writer thread under mutex; port needs no
// lock, being set before the thread starts and then only read. The thread holds its own
// shared_ptr, so the state survives a stop() that detaches it.
struct link::writer_state
{
    struct entry
    {
        std::uint64_t seq = 0;
        std::uint8_t id = 0;
        std::uint8_t length = 0;
        bool mergeable = false;
        std::array<std::uint8_t, write_size> bytes{};
    };

    // Runs until `quit`, then ends; the port is held while a write runs.
    static void serve(std::shared_ptr<writer_state> self)
    {
        std::unique_lock<std::mutex> lock(self->mutex);
        for (;;) {
            self->wake.wait(lock, [&] { return self->quit || !self->empty(); });
            if (self->empty())
                return; // quit with nothing left
            if (self->quit && self->abandon)
                return;
            // Copied and popped before the lock is released, so execute() can fill or merge slots
            // during the write. A newer setting that comes after this point no longer finds this
            // entry to replace and is queued separately.
            const entry e = self->front();
            self->pop();
            if (e.id == std::uint8_t(Commands::PhoneStream))
                --self->phoneQueued;
            self->writing = true;
            lock.unlock();
            // The port, not the link's device: a stop() that gave up on this
            // write may have closed the device meanwhile.
            const int written = self->port ? self->port->write(e.bytes.data(), e.bytes.size()) : -1;
            const bool whole = written == int(e.bytes.size());
            lock.lock();
            self->writing = false;
            // Entries leave in the order of their numbers, since a merge keeps the old number, so
            // done only grows and covers the earlier entries too.
            self->done = e.seq;
            self->lastWhole = whole;
            if (self->empty())
                self->backlog = false;
            self->written.notify_all();
        }
    }

    // The queue: a ring of fixed size, so that queueing allocates nothing
    // (the link thread queues a headphone packet per microphone block).
    static constexpr std::size_t capacity = 256;
    bool empty() const { return count == 0; }
    bool full() const { return count == capacity; }
    // Wraps around: with head 250, i = 10 lands in slot 260 % 256 = 4.
    entry& at(std::size_t i) { return ring[(head + i) % capacity]; }
    const entry& front() const { return ring[head]; }
    void pop()
    {
        head = (head + 1) % capacity;
        --count;
    }
    // The caller checks full() first; at 256 entries the computed slot is head itself and the
    // oldest entry would be overwritten.
    void push(const entry& e)
    {
        ring[(head + count) % capacity] = e;
        ++count;
    }
    void clearQueue()
    {
        head = 0;
        count = 0;
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable written;
    std::vector<entry> ring = std::vector<entry>(capacity);
    std::size_t head = 0;
    std::size_t count = 0;
    std::shared_ptr<hid_api::port> port;
    // The first entry gets number 1, which leaves 0 free to mean "nothing merged" in execute().
    std::uint64_t next = 0;
    std::uint64_t done = 0;
    bool lastWhole = false;
    bool writing = false;
    bool backlog = false;
    bool quit = false;
    bool abandon = false;
    std::size_t phoneQueued = 0;
    std::thread thread;
};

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
    // A run that ended by itself leaves the device open and its writer waiting, and refresh()
    // refuses while the device is open, so both are cleared away first.
    stop();
    m_device.refresh();
    const auto index = m_device.indexOf(path);
    if (!index)
        return false;
    const auto opened = m_device.open(*index);
    if (!opened || !opened.value())
        return false;
    return startRun();
}

bool link::open(std::shared_ptr<hid_api::port> handle)
{
    if (m_running.load() || !handle)
        return false;
    stop();
    if (!m_device.adopt(std::move(handle)))
        return false;
    return startRun();
}

bool link::startRun()
{
    m_writer = std::make_shared<writer_state>();
    m_writer->port = m_device.shared_port();
    m_writer->thread = std::thread(&writer_state::serve, m_writer);
    m_watched.store(false);
    m_streamed.store(false);
    m_silent.store(false);
    // Set before start(), because run() leaves at once when it finds the flag false.
    m_running.store(true);
    start(QThread::InheritPriority);
    return true;
}

void link::stop()
{
    m_running.store(false);
    wait();
    if (std::shared_ptr<writer_state> w = std::move(m_writer)) {
        std::unique_lock<std::mutex> lock(w->mutex);
        // The close's own reports (LEDs off, streaming off) get their time.
        w->written.wait_for(lock, std::chrono::milliseconds(stop_wait_ms),
                            [&] { return w->empty() && !w->writing; });
        w->quit = true;
        w->abandon = true;
        // Read under the same lock that empties the queue: a writer not in a write can then only
        // find quit and an empty queue, so the join is short.
        const bool stuck = w->writing;
        w->clearQueue();
        w->phoneQueued = 0;
        lock.unlock();
        w->wake.notify_all();
        // A write the panel does not take ends at its own time-out; the
        // thread then lets the port go.
        if (stuck)
            w->thread.detach();
        else
            w->thread.join();
    }
    m_device.close();
}

bool link::execute(cmd_abstract& command)
{
    if (!m_running.load())
        return false;
    std::shared_ptr<writer_state> w = m_writer;
    if (!w)
        return false;
    const gsl::span<const std::uint8_t> field = command.field();
    if (field.size() != write_size)
        return false;
    const std::uint8_t id = command.cmd();
    const std::uint8_t length = field[2];
    const bool phone = id == std::uint8_t(Commands::PhoneStream);
    const bool mergeable = !phone && id != std::uint8_t(Commands::Streaming);
    // Streaming switched off: no microphone reports are owed until it is
    // on again and the first one has come.
    if (id == std::uint8_t(Commands::Streaming) && field[2] != 0 && field[3] == 0)
        m_streamed.store(false);
    std::unique_lock<std::mutex> lock(w->mutex);
    if (w->quit)
        return false;
    std::uint64_t seq = 0;
    if (mergeable) {
        for (std::size_t i = 0; i < w->count; ++i) {
            writer_state::entry& e = w->at(i);
            // The length keeps a read request apart from a setting of the same id: 13 with length
            // 0 does not overwrite a queued 13 with length 8.
            if (e.mergeable && e.id == id && e.length == length) {
                std::copy(field.begin(), field.end(), e.bytes.begin());
                // The merged report keeps the older one's place and number, so one write serves
                // both callers.
                seq = e.seq;
                break;
            }
        }
    }
    if (seq == 0) {
        if ((phone && w->phoneQueued >= phone_queue_max) || w->full())
            return false;
        writer_state::entry e;
        e.seq = ++w->next;
        e.id = id;
        e.length = length;
        e.mergeable = mergeable;
        std::copy(field.begin(), field.end(), e.bytes.begin());
        w->push(e);
        if (phone)
            ++w->phoneQueued;
        seq = e.seq;
        w->wake.notify_one();
    }
    if (w->backlog)
        return true;
    // The test is >= because the writer may finish later entries before this thread gets the lock
    // back.
    if (!w->written.wait_for(lock, std::chrono::milliseconds(write_wait_ms), [&] { return w->done >= seq; })) {
        w->backlog = true;
        return true;
    }
    // lastWhole tells only about the entry numbered done; if ours was 7 and done is already 8, its
    // own result is gone and true is returned.
    return w->done == seq ? w->lastWhole : true;
}

void link::run()
{
    using clock = std::chrono::steady_clock;
    cmd_abstract::frame report{};
    bool failed = false;
    clock::time_point lastReport = clock::now();
    while (m_running.load()) {
        const auto read = m_device.read(report, read_timeout_ms);
        const clock::time_point now = clock::now();
        if (read) {
            if (read.value()) {
                // Any whole report restarts the silence clock, not just a microphone one.
                lastReport = now;
                if (report[0] == std::uint8_t(Commands::MicStream))
                    m_streamed.store(true);
                dispatch(report);
            } else if (m_watched.load() && m_streamed.load()
                       && now - lastReport > std::chrono::milliseconds(silence_bound_ms)) {
                // Set before the run ends, so a receiver of lost() can ask silent() for the
                // reason.
                m_silent.store(true);
                failed = true;
                m_running.store(false);
            }
            continue;
        }
        // A short report is dropped; a failed read means the panel is gone.
        if (read.error().code() > 0)
            continue;
        failed = true;
        m_running.store(false);
    }
    // A stop() clears the running flag from outside and leaves failed false, so lost() tells only
    // of runs that ended by themselves.
    if (failed)
        emit lost();
}

} // namespace pultex2
} // namespace zq
