#pragma once

// The panel link: the 64-byte reports of the second-generation panel, the
// thread that reads them and hands each to the command object registered
// for its id, and the command templates through which the panel's owner
// sends settings, reads them back and receives the panel's reports.
//
// Report on the wire, both directions: byte 0 the command id, byte 1 the
// payload length (0 in a read request), bytes 2..63 the payload, multi-byte
// fields little-endian. A write is 65 bytes: report-ID byte 0, then the
// report.

#include "hidapi_wraper.h"
#include "zq_spinlock.h"

#include <QEventLoop>
#include <QString>
#include <QThread>

#include <gsl/span>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the panel's records are copied as they lie in memory");

namespace zq {
namespace pultex2 {

enum class Commands : std::uint8_t
{
    Streaming = 10,     // host to panel, 1 byte: headset streams on/off
    Controls = 11,      // panel to host, 12 bytes: buttons and knob steps
    LedMask = 12,       // host to panel, 1 byte: bit n = LED n
    OpusParams = 13,    // host to panel, 8 bytes
    Inputs = 14,        // panel to host, 1 byte: bit 0 dash, 1 dot, 2 PTT
    Errors = 15,        // panel to host, 4 bytes: ErrorID mask
    PhoneStream = 16,   // host to panel: headphone Opus bytes
    MicStream = 17,     // panel to host: microphone Opus bytes
    CwCore = 18,        // host to panel, 16 bytes
    MonitorEnable = 20, // host to panel, 1 byte
    MonitorVolume = 21, // host to panel, 1 byte 0..255
    NoiseGate = 22,     // host to panel, 20 bytes
    Lowpass = 23,       // host to panel, 16 bytes
    Compressor = 24,    // host to panel, 20 bytes
    Agc = 25,           // host to panel, 28 bytes
};

// The bits of the panel's error report.
enum ErrorID : std::uint32_t
{
    OpusConfig = 0x0001,
    EncoderOverflow = 0x0002,
    DecoderOverflow = 0x0004,
    LostEncoderMessage = 0x0008,
    Reserved10 = 0x0010,
    OpusConfigAfterStart = 0x0020,
    DacBarrelOverflow = 0x0040,
    AdcDoubleBufferOverflow = 0x0080,
    StopAfterTimeout = 0x0100,
    LostKeysMessage = 0x0200,
    OpusDecoderError = 0x0400,
    OpusEncoderError = 0x0800,
    BarrelUnderflow = 0x1000,
    CwCoreConfig = 0x2000,
    MonitoringFifoOverflow = 0x4000,
};

// The texts of every set bit, lowest first ("Opus configuration error;\n"
// ...); bits without a text add nothing.
QString errorString(ErrorID mask);

constexpr std::size_t report_size = 64;
constexpr std::size_t write_size = report_size + 1;
constexpr std::size_t payload_max = report_size - 2;

class link_abstract;

// Base of every command object.
class cmd_abstract
{
public:
    using frame = std::array<std::uint8_t, report_size>;

    explicit cmd_abstract(link_abstract& owner) : m_link(owner) {}
    virtual ~cmd_abstract() = default;
    cmd_abstract(const cmd_abstract&) = delete;
    cmd_abstract& operator=(const cmd_abstract&) = delete;

    // The bytes to write (empty for a report that only arrives). The
    // caller of execute holds the object's buffer lock while they are read.
    virtual gsl::span<const std::uint8_t> field() const = 0;
    virtual std::uint8_t cmd() const = 0;
    // A received report with this object's id (on the link thread).
    virtual void update(const frame& report) = 0;

    // True while a synchronous read waits for its answer.
    bool pending() const { return m_pending.load(); }

protected:
    // For a synchronous read: the answer has come (any thread).
    void answered();
    // Runs `loop` until answered() or `milliseconds` (at least 1) pass;
    // returns at once when the answer is already there. True when it came.
    bool awaitAnswer(QEventLoop& loop, int milliseconds);
    void armLoop(QEventLoop* loop);

    link_abstract& m_link;
    std::atomic<bool> m_pending{false};

private:
    std::mutex m_loopMutex;
    QEventLoop* m_loop = nullptr;
};

// The registry of command objects by id, and the write of a command's bytes.
class link_abstract
{
public:
    link_abstract() { m_registry.fill(nullptr); }
    virtual ~link_abstract() = default;

    // Registered by the command objects as they are built, before the link
    // runs; a later object of the same id replaces the earlier one.
    void add(cmd_abstract& command) { m_registry[command.cmd()] = &command; }
    void remove(cmd_abstract& command)
    {
        if (m_registry[command.cmd()] == &command)
            m_registry[command.cmd()] = nullptr;
    }
    cmd_abstract* find(std::uint8_t id) const { return m_registry[id]; }
    // Hands a received report to the object of its id; a report without
    // one is ignored.
    void dispatch(const cmd_abstract::frame& report) const
    {
        if (cmd_abstract* c = m_registry[report[0]])
            c->update(report);
    }

    // True when the command's bytes were written whole.
    virtual bool execute(cmd_abstract& command) = 0;

private:
    std::array<cmd_abstract*, 256> m_registry;
};

namespace detail {

void require(bool condition, const char* text);

template <typename T>
T fromPayload(const std::uint8_t* payload)
{
    T value;
    std::memcpy(&value, payload, sizeof(T));
    return value;
}

template <>
inline bool fromPayload<bool>(const std::uint8_t* payload)
{
    return payload[0] != 0;
}

} // namespace detail

// A settable and readable parameter of the panel: a 65-byte write buffer
// (report-ID 0, id, length, payload) that setters fill and send, and a
// synchronous read.
template <Commands Id, typename T>
class command : public cmd_abstract
{
    static_assert(std::is_trivially_copyable<T>::value, "records are copied as bytes");
    static_assert(sizeof(T) <= payload_max, "a record fits one report");

public:
    explicit command(link_abstract& owner) : cmd_abstract(owner)
    {
        m_buffer.fill(0);
        m_buffer[1] = std::uint8_t(Id);
        m_buffer[2] = std::uint8_t(sizeof(T));
        m_link.add(*this);
    }
    ~command() override { m_link.remove(*this); }

    gsl::span<const std::uint8_t> field() const override { return m_buffer; }
    std::uint8_t cmd() const override { return std::uint8_t(Id); }

    // An answer of length 0 or sizeof(T) is taken whole; others are ignored.
    void update(const frame& report) override
    {
        if (report[1] != 0 && report[1] != sizeof(T))
            return;
        {
            std::lock_guard<zq::thread::spinlock> lock(m_bufferLock);
            std::memcpy(m_buffer.data() + 1, report.data(), report.size());
        }
        answered();
    }

    // The setters' path: writes length and payload and sends them, unless a
    // synchronous read is pending (then nothing is sent). True when the
    // report went out whole.
    bool send(const T& value)
    {
        if (m_pending.load())
            return false;
        std::lock_guard<zq::thread::spinlock> lock(m_bufferLock);
        m_buffer[2] = std::uint8_t(sizeof(T));
        if constexpr (std::is_same<T, bool>::value)
            m_buffer[3] = value ? 1 : 0;
        else
            std::memcpy(m_buffer.data() + 3, &value, sizeof(T));
        return m_link.execute(*this);
    }

    // Asks the panel for the value and waits up to `milliseconds` for the
    // answer, running the caller's events. Nothing for 0 ms, while another
    // read is pending, or when no answer came.
    virtual std::optional<T> value(int milliseconds)
    {
        if (milliseconds == 0 || m_pending.exchange(true))
            return std::nullopt;
        QEventLoop loop;
        armLoop(&loop);
        {
            std::lock_guard<zq::thread::spinlock> lock(m_bufferLock);
            m_buffer[2] = 0;
            m_link.execute(*this);
        }
        awaitAnswer(loop, milliseconds);
        armLoop(nullptr);
        if (m_pending.exchange(false))
            return std::nullopt;
        std::lock_guard<zq::thread::spinlock> lock(m_bufferLock);
        return detail::fromPayload<T>(m_buffer.data() + 3);
    }

private:
    std::array<std::uint8_t, write_size> m_buffer;
    zq::thread::spinlock m_bufferLock;
};

// A report that only arrives: its payload, when its length is exactly
// sizeof(T), goes to the subscriber on the link thread.
template <Commands Id, typename T>
class command_observer : public cmd_abstract
{
    static_assert(std::is_trivially_copyable<T>::value, "records are copied as bytes");

public:
    using subscriber = std::function<void(const T&)>;

    command_observer(link_abstract& owner, subscriber callback) : cmd_abstract(owner), m_callback(std::move(callback))
    {
        detail::require(bool(m_callback), "m_callback");
        m_link.add(*this);
    }
    ~command_observer() override { m_link.remove(*this); }

    gsl::span<const std::uint8_t> field() const override { return {}; }
    std::uint8_t cmd() const override { return std::uint8_t(Id); }
    void update(const frame& report) override
    {
        if (report[1] != sizeof(T))
            return;
        m_callback(detail::fromPayload<T>(report.data() + 2));
    }

private:
    subscriber m_callback;
};

// The link thread and its panel. The owner opens it with a path (or a port
// opened elsewhere), writes through execute from any thread, and stops it
// (stop()) from any thread but the link's own. A failed read (the panel was
// unplugged) ends the run: the running flag clears and lost() is emitted on
// the link thread.
//
// Writes go through a queue to a writer thread of their own, so that the
// link thread keeps reading (the PTT among its reports) and no caller waits
// long on a panel that stops taking reports. A queued setting that has not
// gone out yet is replaced by a newer one of the same id and length (the
// panel only keeps the last); the streaming switch and the headphone
// packets are never merged, and at most `phone_queue_max` headphone packets
// wait. execute() waits up to `write_wait_ms` for its report to go out; once
// a wait ran out, no caller waits until the queue has emptied again.
//
// While the panel streams its headset it sends a microphone report every
// 10 ms. While the owner watches the link (set_watched: an input of the
// panel is held), a panel that has sent a microphone report since the
// streaming switch last went on and then sends nothing at all for
// `silence_bound_ms` is taken as lost as well (silent() then tells why).
class link : public QThread, public link_abstract
{
    Q_OBJECT

public:
    // How long one read waits for a report; the running flag is looked at
    // between two reads.
    static constexpr int read_timeout_ms = 10;
    // How long execute() waits for its report to be written.
    static constexpr int write_wait_ms = 100;
    // How long stop() lets the writer empty the queue (the close's reports);
    // a writer still stuck in a write then finishes it on its own.
    static constexpr int stop_wait_ms = 500;
    static constexpr std::size_t phone_queue_max = 16;
    // How long a watched, streaming panel may send nothing.
    static constexpr int silence_bound_ms = 1000;

    explicit link(QObject* parent = nullptr);
    ~link() override;

    // Looks `path` up in a fresh enumeration and opens it; false when the
    // link runs, the path is not attached or the device does not open.
    bool open(const std::string& path);
    // Runs on a port opened already; false when the link runs or `handle`
    // is null.
    bool open(std::shared_ptr<hid_api::port> handle);
    // Clears the running flag, waits for the thread (at most one read and
    // its dispatch), gives the writer up to stop_wait_ms for what is queued,
    // closes the device. Also after a run that ended by itself.
    void stop();
    bool running() const { return m_running.load(); }
    // Any thread; cleared at each open.
    void set_watched(bool on) { m_watched.store(on); }
    // The last run ended because a watched, streaming panel fell silent.
    bool silent() const { return m_silent.load(); }

    // Queues the command's bytes: true when they were written whole within
    // write_wait_ms or wait in the queue, false when the link is stopped,
    // the write failed, or the headphone packets' share of the queue is full.
    bool execute(cmd_abstract& command) override;

    hid_api::device& device() { return m_device; }

    struct writer_state;

signals:
    // The panel was lost (a read failed) and the run has ended.
    void lost();

protected:
    void run() override;

private:
    bool startRun();

    hid_api::device m_device;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_watched{false};
    // A microphone report came since the streaming switch last went on.
    std::atomic<bool> m_streamed{false};
    std::atomic<bool> m_silent{false};
    // Shared with the writer thread, which may outlive a stop() while its
    // last write runs out.
    std::shared_ptr<writer_state> m_writer;
};

} // namespace pultex2
} // namespace zq
