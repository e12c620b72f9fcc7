/*
 * Implements hidapi's C functions over simulated devices held in memory, so code that calls them
 * runs without hardware. A test attaches a device by serial, queues the reports it will deliver or
 * unplugs it, and then asks what was written, opened or failed. Both sides work on the same list
 * of devices under one mutex, so the test may act from another thread while a read is waiting. A
 * device has to be attached before hid_open can find it, and reports queued for an unknown serial
 * are dropped.
 */
#include "ScriptedHid.h"

#include <hidapi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Read
{
    bool failure = false;
    QByteArray bytes;
};

// One simulated device. Its members are read and changed under g_lock once it is in g_stands.
struct Stand
{
    std::wstring serial;
    std::wstring product;
    unsigned short vendorId = 0;
    unsigned short productId = 0;
    std::deque<Read> reads;
    bool unplugged = false;
    QList<QByteArray> writes;
    int opens = 0;
    // Raised by hid_open and lowered by hid_close, whereas opens only grows: two opens and one
    // close leave opens at 2 and this at 1, so isOpen() still says true.
    int openHandles = 0;
    int failedReads = 0;
    bool blocking = false;
};

std::mutex g_lock;
// Shared by the readers of all devices, hence notify_all: a single wake-up could go to a reader of
// another device, which would sleep on while the right one was missed.
std::condition_variable g_changed;
std::vector<std::shared_ptr<Stand>> g_stands;

// The caller must hold g_lock already; the mutex is not recursive, so locking here again would
// deadlock. With duplicate serials the one attached first is found.
std::shared_ptr<Stand> find(const std::wstring& serial)
{
    for (const auto& stand : g_stands) {
        if (stand->serial == serial)
            return stand;
    }
    return {};
}

// Allocated with calloc because hid_free_enumeration releases it with free. The extra zeroed
// element is the terminator: "AB" takes three elements, of which two are copied.
wchar_t* copy(const std::wstring& text)
{
    auto* out = static_cast<wchar_t*>(std::calloc(text.size() + 1, sizeof(wchar_t)));
    std::wmemcpy(out, text.c_str(), text.size());
    return out;
}

} // namespace

struct hid_device_
{
    // Shared ownership keeps the device alive for an open handle after reset() has emptied the
    // list.
    std::shared_ptr<Stand> stand;
    bool closed = false;
};

namespace ScriptedHid {

void reset()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_stands.clear();
    g_changed.notify_all();
}

void attach(const std::wstring& serial, const std::wstring& product, unsigned short vendorId,
            unsigned short productId)
{
    auto stand = std::make_shared<Stand>();
    stand->serial = serial;
    stand->product = product;
    stand->vendorId = vendorId;
    stand->productId = productId;
    std::lock_guard<std::mutex> lock(g_lock);
    g_stands.push_back(stand);
}

void queueRead(const std::wstring& serial, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (auto stand = find(serial))
        stand->reads.push_back({false, bytes});
    g_changed.notify_all();
}

void unplug(const std::wstring& serial)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (auto stand = find(serial))
        stand->unplugged = true;
    g_changed.notify_all();
}

QList<QByteArray> writes(const std::wstring& serial)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto stand = find(serial);
    return stand ? stand->writes : QList<QByteArray>();
}

int opens(const std::wstring& serial)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto stand = find(serial);
    return stand ? stand->opens : 0;
}

bool isOpen(const std::wstring& serial)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto stand = find(serial);
    return stand && stand->openHandles > 0;
}

int failedReads(const std::wstring& serial)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto stand = find(serial);
    return stand ? stand->failedReads : 0;
}

bool blocking(const std::wstring& serial)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto stand = find(serial);
    return stand && stand->blocking;
}

} // namespace ScriptedHid

extern "C" {

struct hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    std::lock_guard<std::mutex> lock(g_lock);
    hid_device_info* first = nullptr;
    hid_device_info** next = &first;
    for (const auto& stand : g_stands) {
        // An id of 0 matches every device here; hid_open compares both ids exactly.
        if ((vendor_id && stand->vendorId != vendor_id) || (product_id && stand->productId != product_id))
            continue;
        auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
        info->path = static_cast<char*>(std::calloc(1, 1));
        info->vendor_id = stand->vendorId;
        info->product_id = stand->productId;
        info->serial_number = copy(stand->serial);
        info->product_string = copy(stand->product);
        info->manufacturer_string = copy(L"");
        *next = info;
        // Points at the link to fill next, so the list keeps the order of attaching and the first
        // entry needs no special case.
        next = &info->next;
    }
    return first;
}

void hid_free_enumeration(struct hid_device_info* devs)
{
    while (devs) {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->product_string);
        std::free(devs->manufacturer_string);
        std::free(devs);
        devs = next;
    }
}

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number)
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (const auto& stand : g_stands) {
        if (stand->vendorId != vendor_id || stand->productId != product_id || stand->unplugged)
            continue;
        // Without a serial, the first plugged-in device with these ids is opened.
        if (serial_number && stand->serial != serial_number)
            continue;
        ++stand->opens;
        ++stand->openHandles;
        auto* handle = new hid_device_;
        handle->stand = stand;
        return handle;
    }
    return nullptr;
}

int hid_set_nonblocking(hid_device* dev, int nonblock)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Only recorded for blocking(); how long a read waits depends on its milliseconds argument
    // alone.
    dev->stand->blocking = nonblock == 0;
    return 0;
}

int hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds)
{
    std::unique_lock<std::mutex> lock(g_lock);
    Stand& stand = *dev->stand;
    const auto ready = [&] { return dev->closed || stand.unplugged || !stand.reads.empty(); };
    // A negative time waits without limit, which hid_read relies on; 0 checks once and returns.
    if (milliseconds < 0)
        g_changed.wait(lock, ready);
    else
        g_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    // Checked before the queue, so reports still queued are not delivered after an unplug.
    if (stand.unplugged) {
        ++stand.failedReads;
        return -1;
    }
    if (dev->closed || stand.reads.empty())
        return 0;
    const Read read = stand.reads.front();
    stand.reads.pop_front();
    // One call takes one report, and what does not fit is lost: a 64-byte report read into 8 bytes
    // returns 8, and the next call starts with the next report.
    const size_t count = std::min(length, size_t(read.bytes.size()));
    std::memcpy(data, read.bytes.constData(), count);
    return int(count);
}

int hid_read(hid_device* dev, unsigned char* data, size_t length)
{
    return hid_read_timeout(dev, data, length, -1);
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (dev->stand->unplugged)
        return -1;
    dev->stand->writes.append(QByteArray(reinterpret_cast<const char*>(data), int(length)));
    return int(length);
}

void hid_close(hid_device* dev)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Set under the lock because the wait condition in hid_read_timeout reads it.
        dev->closed = true;
        --dev->stand->openHandles;
        g_changed.notify_all();
    }
    delete dev;
}

} // extern "C"
