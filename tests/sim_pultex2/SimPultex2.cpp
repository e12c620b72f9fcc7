/*
 * Keeps one set of state for a fake HID device that several openers share. Opening gives a Port
 * that refers to its connection by id; its writes end in handleWrite, where they are logged, acted
 * on and perhaps answered, and its reads take reports from that connection's queue. Cues, answers
 * and microphone packets leave through queueTo, which queues for a local reader and calls straight
 * out for a remote one. A single mutex guards this state: queueTo, handleWrite and queueMic expect
 * it held, while attach, detach and read take it themselves.
 */
#include "SimPultex2.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr unsigned short vendorId = 0x1FC9;
constexpr unsigned short productId = 0x0004;

// Low byte first. Going through the unsigned type keeps negative values well defined: -2 becomes
// 0xFFFE and is stored as FE, FF.
void put16(SimPultex2::report& r, int at, std::int16_t v)
{
    r[std::size_t(at)] = std::uint8_t(std::uint16_t(v) & 0xff);
    r[std::size_t(at + 1)] = std::uint8_t(std::uint16_t(v) >> 8);
}

void put32(SimPultex2::report& r, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        r[std::size_t(at + i)] = std::uint8_t(v >> (8 * i));
}

} // namespace

// An open local device. It owns a share of the panel, so the panel outlives its ports, and it
// names its connection by id, which lets a call notice that the entry is gone.
class SimPultex2::Port final : public hid_api::port
{
public:
    Port(std::shared_ptr<SimPultex2> panel, int id) : m_panel(std::move(panel)), m_id(id) {}
    ~Port() override { m_panel->detach(m_id); }

    int write(const unsigned char* data, std::size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_panel->m_mutex);
        const auto found = m_panel->m_connections.find(m_id);
        if (found == m_panel->m_connections.end())
            return -1;
        return m_panel->handleWrite(*found->second, data, length);
    }
    int read_timeout(unsigned char* data, std::size_t length, int milliseconds) override
    {
        // No lock here: read takes the same non-recursive mutex itself, and locking it twice would
        // deadlock.
        return m_panel->read(m_id, data, length, milliseconds);
    }

private:
    std::shared_ptr<SimPultex2> m_panel;
    int m_id;
};

SimPultex2::SimPultex2(std::string path) : m_path(std::move(path)) {}

SimPultex2::~SimPultex2()
{
    // The pacing thread uses the members, and destroying a std::thread that is still joinable ends
    // the program, so it is joined first.
    setMicPaced(false);
}

std::int64_t SimPultex2::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// handleWrite relies on the 0: it neither stores nor answers an id of that size.
int SimPultex2::recordSize(int id)
{
    switch (id) {
    case 10: case 12: case 20: case 21: return 1;
    case 13: return 8;
    case 18: case 23: return 16;
    case 22: case 24: return 20;
    case 25: return 28;
    default: return 0;
    }
}

// A vendor or product of 0 matches anything, as in hidapi. An unplugged panel gives an empty list.
std::vector<hid_api::device_record> SimPultex2::enumerate(unsigned short vendor_id, unsigned short product_id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<hid_api::device_record> list;
    if (m_plugged && (vendor_id == 0 || vendor_id == vendorId) && (product_id == 0 || product_id == productId)) {
        hid_api::device_record r;
        r.path = m_path;
        r.vendor_id = vendorId;
        r.product_id = productId;
        r.product_string = L"Simulated panel";
        r.interface_number = 0;
        list.push_back(r);
    }
    return list;
}

std::unique_ptr<hid_api::port> SimPultex2::open_path(const std::string& path)
{
    {
        // The check has a scope of its own because attach below locks the mutex again.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_plugged || path != m_path)
            return nullptr;
    }
    const int id = attach(std::make_shared<Connection>());
    // shared_from_this needs the panel to be owned by a shared_ptr already.
    return std::make_unique<Port>(shared_from_this(), id);
}

// Ids count up from 1 and are not reused, so an old id cannot reach a newer connection, and 0 is
// free to mean failure in attachRemote.
int SimPultex2::attach(std::shared_ptr<Connection> c)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int id = m_nextId++;
    m_connections[id] = std::move(c);
    m_changed.notify_all();
    return id;
}

// A read still waiting on this connection keeps its own reference. Waiters are woken because this
// entry may have been what held waitIdle up.
void SimPultex2::detach(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.erase(id);
    m_changed.notify_all();
}

void SimPultex2::queueTo(Connection& c, const report& r)
{
    if (c.removed)
        return;
    if (c.remote) {
        c.deliver(r);
        return;
    }
    c.queue.push_back(r);
    // Cleared here and not when the reader wakes, so that waitIdle stays false until the reader
    // has taken the report and come back for another.
    c.idle = false;
    m_changed.notify_all();
}

void SimPultex2::sendReport(const QByteArray& bytes)
{
    report r{};
    std::memcpy(r.data(), bytes.constData(), std::min<std::size_t>(r.size(), std::size_t(bytes.size())));
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_connections)
        queueTo(*entry.second, r);
}

// The knobs do not go out in numeric order: 1, 2 and 3 sit at bytes 6, 8 and 10, and knob 0 comes
// last at 12. Four bytes of buttons and four knobs of two bytes make the default length of 12;
// another length changes the announced byte but not the data.
void SimPultex2::sendControls(std::uint32_t buttons, std::int16_t knob0, std::int16_t knob1, std::int16_t knob2,
                              std::int16_t knob3, int length)
{
    report r{};
    r[0] = 11;
    r[1] = std::uint8_t(length);
    put32(r, 2, buttons);
    put16(r, 6, knob1);
    put16(r, 8, knob2);
    put16(r, 10, knob3);
    put16(r, 12, knob0);
    sendReport(QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size())));
}

// Id 14 with one data byte: dash is 1, dot 2 and ptt 4, so dash with ptt gives 5.
void SimPultex2::sendInputs(bool dash, bool dot, bool ptt)
{
    const char bits = char((dash ? 1 : 0) | (dot ? 2 : 0) | (ptt ? 4 : 0));
    sendReport(QByteArray("\x0e\x01", 2) + bits);
}

void SimPultex2::sendError(std::uint32_t mask)
{
    report r{};
    r[0] = 15;
    r[1] = 4;
    put32(r, 2, mask);
    sendReport(QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size())));
}

// Connections are marked, not erased, so their owners get -1 from later reads and writes until
// they detach. Reports not yet read are discarded. Skipping the marked ones keeps onRemoved to one
// call per connection, even if unplug runs twice.
void SimPultex2::unplug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugged = false;
    for (auto& entry : m_connections) {
        Connection& c = *entry.second;
        if (c.removed)
            continue;
        c.removed = true;
        c.queue.clear();
        if (c.remote && c.onRemoved)
            c.onRemoved();
    }
    m_changed.notify_all();
}

// Connections cut off by an earlier unplug stay dead and must be opened again under the new path.
// Records, answer modes and the write log carry over.
void SimPultex2::plug(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plugged = true;
    m_path = path;
}

bool SimPultex2::plugged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_plugged;
}

std::string SimPultex2::path() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

int SimPultex2::openCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [](const auto& e) { return !e.second->removed; }));
}

void SimPultex2::setAnswer(int id, Answer mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[id] = mode;
}

// Empty until a record of the right length has been stored, whereas a read request is answered
// with zeros in that case.
QByteArray SimPultex2::record(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_records.find(id);
    return it == m_records.end() ? QByteArray() : it->second;
}

// Needs the mutex held. A write to a live connection is reported as taken in full whether or not
// it has any effect; -1 is kept for an unplugged device.
int SimPultex2::handleWrite(Connection& c, const unsigned char* data, std::size_t length)
{
    if (c.removed)
        return -1;
    if (!m_quiet) {
        Write w;
        w.timeNs = nowNs();
        w.bytes = QByteArray(reinterpret_cast<const char*>(data), int(length));
        m_writes.push_back(w);
        if (m_observer)
            m_observer(w);
    }
    // Waking the waiters this early is enough: the caller holds the mutex, so they test their
    // conditions after the headset and the records below have been updated.
    m_changed.notify_all();
    // Byte 0 is the HID report number, byte 1 the panel's id, byte 2 the data length, and up to 62
    // data bytes follow. Writes of another shape have no effect beyond the log.
    if (length == 65 && data[0] == 0) {
        const int id = data[1];
        if (id == 16) {
            // The length byte can claim up to 255; the cap keeps the access inside the write, as 3
            // + 62 = 65.
            m_headset.takePhoneReport(data + 3, std::min(int(data[2]), 62));
            return int(length);
        }
        // Commands 10 and 13 act at once and then go on to be stored as records too.
        if (id == 10 && data[2] == 1)
            m_streaming = data[3] != 0;
        // Low byte first: A0 00 gives 160.
        if (id == 13 && data[2] == 8)
            m_headset.setPhonePacketBytes(data[3 + 4] | (data[3 + 5] << 8));
        const int size = recordSize(id);
        const int announced = data[2];
        // A length equal to the record size stores, and 0 asks. For id 18, length 16 replaces the
        // record and length 0 reads it back; a length of 5 does neither.
        if (size > 0 && announced == size) {
            m_records[id] = QByteArray(reinterpret_cast<const char*>(data + 3), size);
        } else if (size > 0 && announced == 0) {
            const auto mode = m_answers.count(id) ? m_answers[id] : Answer::Record;
            if (mode != Answer::Silent) {
                // Starts as zeros, so Empty needs no more than the id: its length byte is already
                // 0.
                report r{};
                r[0] = std::uint8_t(id);
                if (mode == Answer::Record) {
                    r[1] = std::uint8_t(size);
                    const QByteArray stored = m_records.count(id) ? m_records[id] : QByteArray(size, '\0');
                    std::memcpy(r.data() + 2, stored.constData(), std::size_t(size));
                }
                // The answer goes to the connection that asked, not to the others as a cue does.
                queueTo(c, r);
            }
        }
    }
    return int(length);
}

// Returns -1 for a detached or unplugged device, 0 when the time runs out, otherwise the number of
// bytes copied.
int SimPultex2::read(int id, unsigned char* data, std::size_t length, int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto found = m_connections.find(id);
    if (found == m_connections.end())
        return -1;
    // Waiting releases the mutex, and a detach may erase the map entry meanwhile; this reference
    // keeps the connection alive.
    std::shared_ptr<Connection> c = found->second;
    if (c->queue.empty() && !c->removed) {
        // Tells waitIdle that the reader is back with nothing left to take. The flag stays set
        // after a timeout, until queueTo clears it.
        c->idle = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                           [&c] { return !c->queue.empty() || c->removed; });
    }
    if (c->removed) {
        ++m_failedReads;
        m_changed.notify_all();
        return -1;
    }
    if (c->queue.empty())
        return 0;
    const report r = c->queue.front();
    c->queue.pop_front();
    // The report is already off the queue, so whatever a shorter buffer cannot hold is lost.
    const std::size_t n = std::min(length, r.size());
    std::memcpy(data, r.data(), n);
    return int(n);
}

std::vector<SimPultex2::Write> SimPultex2::writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<Write>(m_writes.begin(), m_writes.end());
}

std::size_t SimPultex2::writeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes.size();
}

void SimPultex2::clearWrites()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writes.clear();
}

// Counts from the last clearWrites and returns false on a timeout. Writes made while quiet do not
// add to the count.
bool SimPultex2::waitForWrites(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_writes.size() >= count; });
}

// Remote connections are passed over, since their reports are handed on at once and their idle
// flag is not set. With no local device open the result is true without waiting.
bool SimPultex2::waitIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const auto& entry : m_connections) {
            const Connection& c = *entry.second;
            if (!c.remote && !c.removed && (!c.queue.empty() || !c.idle))
                return false;
        }
        return true;
    });
}

int SimPultex2::failedReads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failedReads;
}

// handleWrite calls the observer with this mutex held, so once this returns the old one is neither
// running nor called again.
void SimPultex2::setWriteObserver(std::function<void(const Write&)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

// Returns 0 when unplugged or when the path differs, otherwise the id for remoteWrite and
// detachRemote. Both callbacks are set before attach, because a report can come as soon as the
// connection is in the map.
int SimPultex2::attachRemote(const std::string& path, std::function<void(const report&)> deliver,
                             std::function<void()> removed)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_plugged || path != m_path)
            return 0;
    }
    auto c = std::make_shared<Connection>();
    c->remote = true;
    c->deliver = std::move(deliver);
    c->onRemoved = std::move(removed);
    return attach(std::move(c));
}

void SimPultex2::detachRemote(int id)
{
    detach(id);
}

int SimPultex2::remoteWrite(int id, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return -1;
    return handleWrite(*found->second, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       std::size_t(bytes.size()));
}

void SimPultex2::setMicTone(double hz, double dbfs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_headset.setTone(hz, dbfs);
}

// Moves the tone on as a sent packet does, but leaves the sent count and time alone.
QList<QByteArray> SimPultex2::nextMicReports()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_headset.nextMicReports();
}

void SimPultex2::setMicSplit(const std::vector<int>& lengths)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_headset.setMicSplit(lengths);
}

// Takes one packet from the headset and gives each connection the same reports. It counts as sent,
// and the tone moves on, even with no device open.
void SimPultex2::queueMic()
{
    const QList<QByteArray> reports = m_headset.nextMicReports();
    ++m_micSent;
    m_lastMicNs = nowNs();
    for (const QByteArray& bytes : reports) {
        report r{};
        std::memcpy(r.data(), bytes.constData(), std::min<std::size_t>(r.size(), std::size_t(bytes.size())));
        for (auto& entry : m_connections)
            queueTo(*entry.second, r);
    }
}

// Sends whether or not streaming is on. The lock is held for the whole batch, so paced packets
// cannot fall in between.
void SimPultex2::sendMic(int packets)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < packets; ++i)
        queueMic();
}

// Must not be called with the mutex held: join waits for pace, which may itself be waiting for
// that mutex.
void SimPultex2::setMicPaced(bool on)
{
    if (on == m_pacing.load())
        return;
    // Set before the thread starts, or pace could see false and return at once; cleared before the
    // join, or the join would not end. A pacer that is asleep finishes its round first, so one
    // more packet may go out.
    m_pacing.store(on);
    if (on) {
        m_pacer = std::thread([this] { pace(); });
    } else if (m_pacer.joinable()) {
        m_pacer.join();
    }
}

void SimPultex2::pace()
{
    constexpr auto period = std::chrono::milliseconds(10);
    auto next = std::chrono::steady_clock::now();
    while (m_pacing.load()) {
        // Each deadline builds on the last one, not on the time of waking, so small delays do not
        // add up: after waking at 10.4 ms the next packet is still due at 20.
        next += period;
        std::this_thread::sleep_until(next);
        const auto now = std::chrono::steady_clock::now();
        // The panel's clock runs on while a loaded machine holds this thread
        // up: the packets due meanwhile go out at once, as a panel's reports
        // wait for the host's next read, and the microphone keeps the
        // panel's rate (a pacer that dropped them would run slower than the
        // radio's receive audio). Only a hold-up of over a second starts the
        // count afresh.
        if (now - next > 100 * period)
            next = now;
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool open = std::any_of(m_connections.begin(), m_connections.end(),
                                      [](const auto& e) { return !e.second->removed; });
        // Rounds pass without a packet while streaming is off, so switching it on releases no
        // backlog.
        if (open && m_streaming)
            queueMic();
    }
}

std::int64_t SimPultex2::micPacketsSent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_micSent;
}

std::int64_t SimPultex2::lastMicPacketNs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastMicNs;
}

bool SimPultex2::streaming() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streaming;
}

std::vector<SimHeadset::Block> SimPultex2::phoneBlocks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_headset.phoneBlocks();
}

std::vector<SimHeadset::Block> SimPultex2::lastPhoneBlocks(std::size_t count, std::size_t* total) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto& all = m_headset.phoneBlocks();
    if (total)
        *total = all.size();
    // The count is capped at what exists, so asking for 5 of 3 blocks copies 3 and the iterator
    // never goes before the start.
    return std::vector<SimHeadset::Block>(all.end() - std::ptrdiff_t(std::min(count, all.size())), all.end());
}

std::size_t SimPultex2::phoneBlockCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_headset.phoneBlocks().size();
}

std::vector<int> SimPultex2::phoneReportLengths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_headset.phoneReportLengths();
}

std::int64_t SimPultex2::phoneReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_headset.phoneReports();
}

int SimPultex2::phoneErrors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_headset.phoneErrors();
}

// Woken by the notify in handleWrite. While quiet no blocks are added, so it times out unless
// enough were there before.
bool SimPultex2::waitForPhoneBlocks(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_headset.phoneBlocks().size() >= count; });
}

void SimPultex2::clearPhone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_headset.clearPhone();
}

// Both switches change under one lock, so a write sees them either both on or both off. The write
// observer falls silent too, as it is called just for logged writes.
void SimPultex2::setQuiet(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quiet = on;
    m_headset.setDecode(!on);
}
