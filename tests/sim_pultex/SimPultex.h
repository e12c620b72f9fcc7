#pragma once

// Simulated first-generation control panels under the panel link's HID seam
// (pultex_hid::setBackend). Several panels may be attached, with equal or
// missing serial numbers; each is opened by its path. A panel sends input
// reports on cue (17 bytes, or any other length), logs every LED report it
// is written with a time stamp, may refuse to open, and can be unplugged
// (every call on an open device then fails at once, as hidraw does after a
// removal) and plugged in again.

#include "PultexHid.h"

#include <QByteArray>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SimPultex : public pultex_hid::Backend, public std::enable_shared_from_this<SimPultex>
{
public:
    struct Write
    {
        std::int64_t timeNs = 0; // steady clock
        int panel = 0;
        QByteArray bytes; // as written
    };

    SimPultex();
    ~SimPultex() override;

    static std::int64_t nowNs();
    // A 17-byte input report: the 24 input bits in bytes 1-3 (byte 1
    // lowest), the four dial turns in bytes 13-16.
    static QByteArray inputReport(std::uint32_t bits, std::int8_t dial0 = 0, std::int8_t dial1 = 0,
                                  std::int8_t dial2 = 0, std::int8_t dial3 = 0);

    // Attaches a panel (listed after those attached before); returns its number.
    int addPanel(const std::string& path, const std::wstring& serial = L"",
                 const std::wstring& product = L"Simulated first-generation panel");

    // pultex_hid::Backend
    std::vector<pultex_hid::DeviceRecord> enumerate(unsigned short vendorId, unsigned short productId) override;
    std::unique_ptr<pultex_hid::Port> openPath(const std::string& path) override;

    // Cues: a report to every open device of the panel (dropped when none).
    void sendReport(int panel, const QByteArray& bytes);
    void sendInput(int panel, std::uint32_t bits, std::int8_t dial0 = 0, std::int8_t dial1 = 0,
                   std::int8_t dial2 = 0, std::int8_t dial3 = 0);

    void unplug(int panel);
    void plug(int panel);
    // A panel that refuses to open (as one held by another program).
    void setRefuseOpen(int panel, bool refuse);
    // Open devices of the panel that were not unplugged.
    int openCount(int panel) const;

    // Writes of one panel, or of all with -1.
    std::vector<Write> writes(int panel = -1) const;
    std::size_t writeCount() const;
    void clearWrites();
    // Waits until at least `count` writes are logged.
    bool waitForWrites(std::size_t count, int timeoutMs) const;
    // Waits until every open device has taken all its queued reports and is
    // back waiting for the next one (so each was decoded).
    bool waitIdle(int timeoutMs) const;
    // Reads and writes that failed because the panel had been unplugged.
    int failedCalls() const;
    // Waits until at least `count` calls failed.
    bool waitForFailedCalls(int count, int timeoutMs) const;

private:
    struct Panel
    {
        std::string path;
        std::wstring serial;
        std::wstring product;
        bool plugged = true;
        bool refuse = false;
    };
    struct Connection
    {
        int panel = 0;
        bool removed = false;
        bool idle = false;
        std::deque<QByteArray> queue;
    };
    class Device;

    void detach(int id);
    int write(int id, const unsigned char* data, std::size_t length);
    int read(int id, unsigned char* data, std::size_t length, int milliseconds);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Panel> m_panels;
    int m_nextId = 1;
    std::map<int, std::shared_ptr<Connection>> m_connections;
    std::deque<Write> m_writes;
    int m_failedCalls = 0;
};
