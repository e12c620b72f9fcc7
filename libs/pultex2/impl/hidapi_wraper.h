#pragma once

// A thin wrapper over the HID device calls the panel link makes: the list of
// attached panels and one open panel with locked reads and writes. Failures
// come back as zq::expected errors; nothing is thrown.

#include "hid_backend.h"
#include "zq_expected.h"
#include "zq_spinlock.h"

#include <gsl/span>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hid_api {

// The second-generation panel's USB ids.
constexpr unsigned short pultex2_vendor_id = 0x1FC9;
constexpr unsigned short pultex2_product_id = 0x0004;

// The attached HID devices of one vendor and product id, as they were when
// the list was built.
class enumerator
{
public:
    enumerator(unsigned short vendor_id, unsigned short product_id);

    std::size_t count() const { return m_records.size(); }
    // The device record at `index`; an index beyond the list is an
    // out-of-range error.
    zq::expected<const device_record*> at(std::size_t index) const;
    zq::expected<std::string> path(std::size_t index) const;
    bool contains(const std::string& path) const;
    std::optional<std::size_t> indexOf(const std::string& path) const;

    // The back end the list was taken from (the one a device of the list
    // is opened with).
    const std::shared_ptr<backend>& source() const { return m_backend; }

private:
    std::shared_ptr<backend> m_backend;
    std::vector<device_record> m_records;
};

// The open device handle (null when closed). Reads and writes go their own
// ways: each takes a reference to the handle under `handleLock` (held only
// for that), then calls the port under the lock of its direction, so that a
// write the panel does not take (a USB time-out of seconds) never shuts the
// reader out, and the reader's waits never hold a writer back. The handle
// is destroyed when the last call that took it has returned.
struct hid_device_t
{
    std::shared_ptr<port> handle;
    std::mutex handleLock;
    std::mutex readLock;
    std::mutex writeLock;
};

// One panel: its enumeration (vendor 0x1FC9, product 0x0004), taken at its
// first use and again with refresh(), and the device opened from it.
class device
{
public:
    device();
    ~device();
    device(const device&) = delete;
    device& operator=(const device&) = delete;

    // Takes a fresh enumeration; only while closed (false when open).
    bool refresh();
    // The position of `path` in the enumeration (exact comparison).
    std::optional<std::size_t> indexOf(const std::string& path) const;

    // Errors: "already open", "HID device index out of range". The value is
    // true when the device opened.
    zq::expected<bool> open(std::size_t index);
    // Takes a port that was opened already (off the caller's thread); false
    // when open or `handle` is null.
    bool adopt(std::shared_ptr<port> handle);
    void close();
    bool opened() const;
    // The open port (null while closed), for a writer of its own.
    std::shared_ptr<port> shared_port() const;

    // The whole span written: true; nothing written: false; errors "device
    // not open", "failed to write bytes" (code: the call's result).
    zq::expected<bool> write(gsl::span<const std::uint8_t> bytes);
    // The whole span read: true; time-out: false; errors "device not open",
    // "failed to read bytes" (code: the call's result; -1 when the device
    // failed, as after a removal, else the short count).
    zq::expected<bool> read(gsl::span<std::uint8_t> bytes, int milliseconds);

private:
    struct impl;
    std::unique_ptr<impl> d;
};

// Calls hid_init when built and hid_exit when destroyed.
class hid_context
{
public:
    hid_context();
    ~hid_context();
    hid_context(const hid_context&) = delete;
    hid_context& operator=(const hid_context&) = delete;
};

} // namespace hid_api
