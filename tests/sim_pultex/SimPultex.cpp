/*
 * Stands in for HID panels in memory: opening a path creates a numbered Connection and hands out a
 * Device that forwards reads and writes under that number. Cued reports go into the queue of each
 * live connection of a panel and read takes one per call, while write appends to a log shared by
 * the panels. One mutex guards this state, and one condition variable wakes blocked reads as well
 * as the wait functions. A shared_ptr must own the object before a panel is opened, since openPath
 * calls shared_from_this.
 */
#include "SimPultex.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr unsigned short vendor = 0x1FC9;
constexpr unsigned short product = 0x0003;

} // namespace

// Shares ownership of the simulation, so the mutex and the maps outlive every open port.
// Destroying the port is what closes its connection.
class SimPultex::Device final : public pultex_hid::Port
{
public:
    Device(std::shared_ptr<SimPultex> sim, int id) : m_sim(std::move(sim)), m_id(id) {}
    ~Device() override { m_sim->detach(m_id); }

    int write(const unsigned char* data, std::size_t length) override { return m_sim->write(m_id, data, length); }
    int readTimeout(unsigned char* data, std::size_t length, int milliseconds) override
    {
        return m_sim->read(m_id, data, length, milliseconds);
    }

private:
    std::shared_ptr<SimPultex> m_sim;
    int m_id;
};

SimPultex::SimPultex() = default;
SimPultex::~SimPultex() = default;

std::int64_t SimPultex::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QByteArray SimPultex::inputReport(std::uint32_t bits, std::int8_t dial0, std::int8_t dial1, std::int8_t dial2,
                                  std::int8_t dial3)
{
    // Bytes not set below stay zero, and bits above 23 are dropped. For example, bits 0x080002
    // give r[1] = 0x02, r[2] = 0 and r[3] = 0x08; a dial turn of -1 is stored as 0xff.
    QByteArray r(17, '\0');
    r[1] = char(bits & 0xff);
    r[2] = char((bits >> 8) & 0xff);
    r[3] = char((bits >> 16) & 0xff);
    r[13] = char(dial0);
    r[14] = char(dial1);
    r[15] = char(dial2);
    r[16] = char(dial3);
    return r;
}

int SimPultex::addPanel(const std::string& path, const std::wstring& serial, const std::wstring& productName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Panel p;
    p.path = path;
    p.serial = serial;
    p.product = productName;
    m_panels.push_back(p);
    // The number is an index into m_panels. It stays valid because unplugging only clears a flag
    // and never erases the entry.
    return int(m_panels.size()) - 1;
}

std::vector<pultex_hid::DeviceRecord> SimPultex::enumerate(unsigned short vendorId, unsigned short productId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<pultex_hid::DeviceRecord> list;
    // Zero matches any id, so 0/0 lists every plugged panel.
    if ((vendorId != 0 && vendorId != vendor) || (productId != 0 && productId != product))
        return list;
    for (const Panel& p : m_panels) {
        if (!p.plugged)
            continue;
        pultex_hid::DeviceRecord r;
        r.path = p.path;
        r.vendorId = vendor;
        r.productId = product;
        r.serialNumber = p.serial;
        r.productString = p.product;
        list.push_back(r);
    }
    return list;
}

std::unique_ptr<pultex_hid::Port> SimPultex::openPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_panels.size(); ++i) {
        const Panel& p = m_panels[i];
        if (p.path != path || !p.plugged)
            continue;
        // A refusing panel ends the search, even if a later one has the same path.
        if (p.refuse)
            return nullptr;
        // A new connection starts as not idle, so waitIdle holds out until its owner has made a
        // first read on an empty queue.
        auto c = std::make_shared<Connection>();
        c->panel = int(i);
        // Numbers are not reused, so a Device that is still open cannot reach a connection made
        // after its own.
        const int id = m_nextId++;
        m_connections[id] = c;
        m_changed.notify_all();
        return std::make_unique<Device>(shared_from_this(), id);
    }
    return nullptr;
}

void SimPultex::detach(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.erase(id);
    m_changed.notify_all();
}

void SimPultex::sendReport(int panel, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_connections) {
        Connection& c = *entry.second;
        if (c.panel != panel || c.removed)
            continue;
        c.queue.push_back(bytes);
        // Cleared together with the push: once read has popped the report the queue is empty
        // again, and a stale true would let waitIdle return while the caller is still decoding it.
        c.idle = false;
    }
    m_changed.notify_all();
}

void SimPultex::sendInput(int panel, std::uint32_t bits, std::int8_t dial0, std::int8_t dial1, std::int8_t dial2,
                          std::int8_t dial3)
{
    sendReport(panel, inputReport(bits, dial0, dial1, dial2, dial3));
}

void SimPultex::unplug(int panel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_panels.at(std::size_t(panel)).plugged = false;
    for (auto& entry : m_connections) {
        Connection& c = *entry.second;
        if (c.panel != panel)
            continue;
        // This mark is final for the connection. Plugging the panel in again does not revive it;
        // the caller has to open the path anew. Reports not yet read are lost.
        c.removed = true;
        c.queue.clear();
    }
    m_changed.notify_all();
}

void SimPultex::plug(int panel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_panels.at(std::size_t(panel)).plugged = true;
}

void SimPultex::setRefuseOpen(int panel, bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_panels.at(std::size_t(panel)).refuse = refuse;
}

int SimPultex::openCount(int panel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::count_if(m_connections.begin(), m_connections.end(), [panel](const auto& e) {
        return e.second->panel == panel && !e.second->removed;
    }));
}

int SimPultex::write(int id, const unsigned char* data, std::size_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return -1;
    // Only calls on an unplugged panel count as failed; an unknown number returns -1 uncounted.
    if (found->second->removed) {
        ++m_failedCalls;
        m_changed.notify_all();
        return -1;
    }
    Write w;
    w.timeNs = nowNs();
    w.panel = found->second->panel;
    w.bytes = QByteArray(reinterpret_cast<const char*>(data), int(length));
    m_writes.push_back(w);
    m_changed.notify_all();
    return int(length);
}

int SimPultex::read(int id, unsigned char* data, std::size_t length, int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return -1;
    // The wait below releases the mutex, and detach may then erase the map entry. This copy keeps
    // the Connection alive until read returns.
    std::shared_ptr<Connection> c = found->second;
    if (c->queue.empty() && !c->removed) {
        // Reaching this point with an empty queue shows that the caller has finished with the
        // previous report. The flag stays set after a timeout, until the next report arrives.
        c->idle = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                           [&c] { return !c->queue.empty() || c->removed; });
    }
    // Tested again after the wait, since unplug may have ended it.
    if (c->removed) {
        ++m_failedCalls;
        m_changed.notify_all();
        return -1;
    }
    // A timeout gives 0, as opposed to -1 for a lost panel. A queued report of zero length also
    // reads as 0.
    if (c->queue.empty())
        return 0;
    const QByteArray r = c->queue.front();
    c->queue.pop_front();
    // One call consumes one whole report: with a length of 8, a 17-byte report yields 8 bytes and
    // the other 9 are dropped.
    const std::size_t n = std::min(length, std::size_t(r.size()));
    std::memcpy(data, r.constData(), n);
    return int(n);
}

std::vector<SimPultex::Write> SimPultex::writes(int panel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Write> list;
    for (const Write& w : m_writes)
        if (panel < 0 || w.panel == panel)
            list.push_back(w);
    return list;
}

std::size_t SimPultex::writeCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes.size();
}

void SimPultex::clearWrites()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writes.clear();
}

bool SimPultex::waitForWrites(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Compares with the current size of the log, so clearWrites starts the count again from zero.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_writes.size() >= count; });
}

bool SimPultex::waitIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns true at once when no device is open; removed connections are passed over.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (const auto& entry : m_connections) {
            const Connection& c = *entry.second;
            if (!c.removed && (!c.queue.empty() || !c.idle))
                return false;
        }
        return true;
    });
}

int SimPultex::failedCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failedCalls;
}

bool SimPultex::waitForFailedCalls(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is cumulative and has no reset, so a caller waiting for new failures adds them to
    // an earlier failedCalls value.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_failedCalls >= count; });
}
