/*
 * Lists HID devices through the current back end and keeps at most one port open for use from
 * several threads. An enumerator fixes the list and the back end it came from; a device builds one
 * at its first use, picks a record by index and opens it through that same back end. Reads and
 * writes copy the shared port under a short lock and call it outside that lock, so close() can
 * drop the device's reference while a call still runs.
 */
#include "hidapi_wraper.h"

#include <hidapi/hidapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace hid_api {

namespace {

// Being a plain function, this check does not vanish under NDEBUG as assert does.
void require(bool condition, const char* text)
{
    if (!condition) {
        std::fprintf(stderr, "libs/pultex2/impl/hidapi_wraper: assertion failed: %s\n", text);
        std::abort();
    }
}

} // namespace

// Members are initialised in declaration order, so m_backend must stay declared before m_records,
// whose initialiser calls through it.
enumerator::enumerator(unsigned short vendor_id, unsigned short product_id)
    : m_backend(current_backend()), m_records(m_backend->enumerate(vendor_id, product_id))
{
}

zq::expected<const device_record*> enumerator::at(std::size_t index) const
{
    if (index >= m_records.size())
        return zq::error("HID device index out of range");
    // The pointer leads into m_records and dies with this enumerator; a device's refresh()
    // replaces its enumerator and ends such pointers.
    return &m_records[index];
}

zq::expected<std::string> enumerator::path(std::size_t index) const
{
    if (index >= m_records.size())
        return zq::error("HID device index out of range");
    return m_records[index].path;
}

bool enumerator::contains(const std::string& path) const
{
    return indexOf(path).has_value();
}

std::optional<std::size_t> enumerator::indexOf(const std::string& path) const
{
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].path == path)
            return i;
    return std::nullopt;
}

struct device::impl
{
    // Taken at the first use, not as the object is built: a device object
    // that only adopts ports opened elsewhere never waits on a list.
    std::unique_ptr<enumerator> taken;
    const enumerator& list()
    {
        if (!taken)
            taken = std::make_unique<enumerator>(pultex2_vendor_id, pultex2_product_id);
        return *taken;
    }
    hid_device_t device;
    std::atomic<bool> opened{false};
};

device::device() : d(std::make_unique<impl>()) {}

device::~device()
{
    close();
}

bool device::refresh()
{
    if (d->opened.load())
        return false;
    d->taken = std::make_unique<enumerator>(pultex2_vendor_id, pultex2_product_id);
    return true;
}

std::optional<std::size_t> device::indexOf(const std::string& path) const
{
    // d is const here but what it points to is not, so this call can still build the list.
    return d->list().indexOf(path);
}

zq::expected<bool> device::open(std::size_t index)
{
    if (d->opened.load())
        return zq::error("already open");
    const auto record = d->list().at(index);
    if (!record)
        return record.error();
    const device_record* info = record.value();
    require(info != nullptr, "info != nullptr");
    // A null port makes adopt() return false, so that case comes back as a value of false, not as
    // an error.
    return adopt(d->list().source()->open_path(info->path));
}

bool device::adopt(std::shared_ptr<port> handle)
{
    if (d->opened.load() || !handle)
        return false;
    {
        std::lock_guard<std::mutex> lock(d->device.handleLock);
        d->device.handle = std::move(handle);
    }
    // Set after the handle is in place, so that a thread seeing the flag does not meet the null
    // handle from before the open.
    d->opened.store(true);
    return true;
}

void device::close()
{
    if (!d->opened.load())
        return;
    std::shared_ptr<port> handle;
    {
        std::lock_guard<std::mutex> lock(d->device.handleLock);
        handle = std::move(d->device.handle);
    }
    // A call still under way keeps the port until it returns.
    handle.reset();
    // Cleared last: a read or write that slips in before this finds a null handle, keeps its
    // result of -1 and reports a failed call with that code.
    d->opened.store(false);
}

bool device::opened() const
{
    return d->opened.load();
}

std::shared_ptr<port> device::shared_port() const
{
    std::lock_guard<std::mutex> lock(d->device.handleLock);
    return d->device.handle;
}

zq::expected<bool> device::write(gsl::span<const std::uint8_t> bytes)
{
    if (!d->opened.load())
        return zq::error("device not open");
    int result = -1;
    std::shared_ptr<port> handle;
    {
        std::lock_guard<std::mutex> lock(d->device.handleLock);
        handle = d->device.handle;
    }
    if (handle) {
        std::lock_guard<std::mutex> lock(d->device.writeLock);
        result = handle->write(bytes.data(), bytes.size());
    }
    // For 65 bytes, a result of 65 gives true, 0 gives false, and 30 or -1 gives an error carrying
    // that number.
    if (result == int(bytes.size()))
        return true;
    if (result == 0)
        return false;
    return zq::error("failed to write bytes", result);
}

zq::expected<bool> device::read(gsl::span<std::uint8_t> bytes, int milliseconds)
{
    if (!d->opened.load())
        return zq::error("device not open");
    int result = -1;
    std::shared_ptr<port> handle;
    {
        std::lock_guard<std::mutex> lock(d->device.handleLock);
        handle = d->device.handle;
    }
    if (handle) {
        std::lock_guard<std::mutex> lock(d->device.readLock);
        result = handle->read_timeout(bytes.data(), bytes.size(), milliseconds);
    }
    if (result == int(bytes.size()))
        return true;
    if (result == 0)
        return false;
    // The sign of the code matters to link::run: 20 of 64 bytes gives 20 and the run goes on, -1
    // ends it.
    return zq::error("failed to read bytes", result);
}

hid_context::hid_context()
{
    hid_init();
}

hid_context::~hid_context()
{
    hid_exit();
}

} // namespace hid_api
