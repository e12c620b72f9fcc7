#pragma once

// A simulated second-generation control panel under the panel link's HID
// wrapper. It lists itself with a path, takes every 65-byte write into a log
// with a time stamp, keeps the records it is sent and answers read requests
// with them, sends controls, inputs, error and any other reports on cue, and
// can be unplugged (every call on an open device then fails, as hidraw does
// after a removal) and plugged in again under a new path. Its headset
// (SimHeadset) sends microphone packets of a test tone, on cue or paced
// every 10 ms while streaming is on, and decodes every headphone packet.
//
// In the test's own process it is the back end itself (hid_api::set_backend);
// SimPultex2Server serves it over a local socket to another process.

#include "SimHeadset.h"
#include "hid_backend.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimPultex2 : public hid_api::backend, public std::enable_shared_from_this<SimPultex2>
{
public:
    using report = std::array<std::uint8_t, 64>;

    struct Write
    {
        std::int64_t timeNs = 0; // steady clock
        QByteArray bytes;        // as written (65 bytes from the link)
    };

    // How a read request (length 0) of a readable id is answered.
    enum class Answer
    {
        Record, // the last record sent with that id (zeros before any), full length
        Silent, // no answer
        Empty,  // an answer of length 0
    };

    explicit SimPultex2(std::string path = "sim-pultex2/1");
    ~SimPultex2() override;

    static std::int64_t nowNs();
    // The record size of an id the panel can be sent and asked for; 0 for
    // the others.
    static int recordSize(int id);

    // hid_api::backend
    std::vector<hid_api::device_record> enumerate(unsigned short vendor_id, unsigned short product_id) override;
    std::unique_ptr<hid_api::port> open_path(const std::string& path) override;

    // Cues: a report to every open device (dropped when none is open).
    void sendReport(const QByteArray& bytes); // padded with zeros to 64
    void sendControls(std::uint32_t buttons, std::int16_t knob0, std::int16_t knob1, std::int16_t knob2,
                      std::int16_t knob3, int length = 12);
    void sendInputs(bool dash, bool dot, bool ptt);
    void sendError(std::uint32_t mask);

    void unplug();
    void plug(const std::string& path);
    bool plugged() const;
    std::string path() const;
    int openCount() const;

    void setAnswer(int id, Answer mode);
    QByteArray record(int id) const;

    std::vector<Write> writes() const;
    std::size_t writeCount() const;
    void clearWrites();
    // Waits until at least `count` writes are logged.
    bool waitForWrites(std::size_t count, int timeoutMs) const;
    // Waits until every open device has taken all its queued reports and is
    // back waiting for the next one (so each was dispatched).
    bool waitIdle(int timeoutMs) const;
    // Reads that failed because the device had been unplugged.
    int failedReads() const;

    // The headset. The microphone tone (1000 Hz at -6 dBFS at first).
    void setMicTone(double hz, double dbfs);
    // The next microphone packet's reports (two unless a split is set), not
    // sent (a test sends, drops or alters them with sendReport).
    QList<QByteArray> nextMicReports();
    // How the microphone splits a packet over its reports (SimHeadset).
    void setMicSplit(const std::vector<int>& lengths);
    // Sends `packets` microphone packets now, to every open device.
    void sendMic(int packets = 1);
    // Paced: one microphone packet every 10 ms while a device is open and
    // streaming is on (the last streaming command said 1).
    void setMicPaced(bool on);
    std::int64_t micPacketsSent() const;
    // When the last microphone packet was sent (nowNs(); 0: none yet).
    std::int64_t lastMicPacketNs() const;
    bool streaming() const;
    // The decoded headphone blocks, in order, and the length byte of every
    // headphone report.
    std::vector<SimHeadset::Block> phoneBlocks() const;
    // The last `count` of them (fewer while there are fewer) and, in
    // `total`, how many there are.
    std::vector<SimHeadset::Block> lastPhoneBlocks(std::size_t count, std::size_t* total) const;
    std::size_t phoneBlockCount() const;
    std::vector<int> phoneReportLengths() const;
    std::int64_t phoneReports() const;
    int phoneErrors() const;
    bool waitForPhoneBlocks(std::size_t count, int timeoutMs) const;
    void clearPhone();
    // Quiet: writes are not logged and headphone packets only counted, so
    // that a long run costs the writing thread next to nothing.
    void setQuiet(bool on);

    // Called for every write as it is logged (under the panel's lock: it
    // must not call back).
    void setWriteObserver(std::function<void(const Write&)> observer);

    // A device opened by another process (SimPultex2Server): reports go to
    // `deliver`, an unplug calls `removed`; both under the panel's lock.
    int attachRemote(const std::string& path, std::function<void(const report&)> deliver,
                     std::function<void()> removed);
    void detachRemote(int id);
    // A write of a remote device: -1 after an unplug.
    int remoteWrite(int id, const QByteArray& bytes);

private:
    struct Connection
    {
        bool remote = false;
        bool removed = false;
        bool idle = false;
        // Taken from the front one report at a time: a panel's backlog
        // costs its reader the same per report however long it is.
        std::deque<report> queue;
        std::function<void(const report&)> deliver;
        std::function<void()> onRemoved;
    };
    class Port;

    int attach(std::shared_ptr<Connection> c);
    void detach(int id);
    void queueTo(Connection& c, const report& r);
    int handleWrite(Connection& c, const unsigned char* data, std::size_t length);
    int read(int id, unsigned char* data, std::size_t length, int milliseconds);
    void queueMic(); // under the lock
    void pace();


    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_path;
    bool m_plugged = true;
    int m_nextId = 1;
    std::map<int, std::shared_ptr<Connection>> m_connections;
    std::map<int, QByteArray> m_records;
    std::map<int, Answer> m_answers;
    std::deque<Write> m_writes; // no reallocation of a long log while a write waits
    int m_failedReads = 0;
    std::function<void(const Write&)> m_observer;
    SimHeadset m_headset;
    bool m_streaming = false;
    bool m_quiet = false;
    std::int64_t m_micSent = 0;
    std::int64_t m_lastMicNs = 0;
    std::atomic<bool> m_pacing{false};
    std::thread m_pacer;
};
