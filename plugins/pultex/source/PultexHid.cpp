#include "PultexHid.h"
#include "PultexHidSocket.h"

#include <hidapi/hidapi.h>

#include <cstdlib>
#include <mutex>

namespace pultex_hid {
namespace {

std::wstring text(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring();
}

class HidapiPort final : public Port
{
public:
    explicit HidapiPort(hid_device* handle) : m_handle(handle) {}
    ~HidapiPort() override { hid_close(m_handle); }

    int write(const unsigned char* data, std::size_t length) override { return hid_write(m_handle, data, length); }
    int readTimeout(unsigned char* data, std::size_t length, int milliseconds) override
    {
        return hid_read_timeout(m_handle, data, length, milliseconds);
    }

private:
    hid_device* m_handle;
};

class HidapiBackend final : public Backend
{
public:
    std::vector<DeviceRecord> enumerate(unsigned short vendorId, unsigned short productId) override
    {
        std::vector<DeviceRecord> records;
        hid_device_info* list = hid_enumerate(vendorId, productId);
        for (const hid_device_info* info = list; info; info = info->next) {
            DeviceRecord r;
            r.path = info->path ? info->path : "";
            r.vendorId = info->vendor_id;
            r.productId = info->product_id;
            r.serialNumber = text(info->serial_number);
            r.productString = text(info->product_string);
            records.push_back(std::move(r));
        }
        hid_free_enumeration(list);
        return records;
    }

    std::unique_ptr<Port> openPath(const std::string& path) override
    {
        hid_device* handle = hid_open_path(path.c_str());
        if (!handle)
            return nullptr;
        return std::make_unique<HidapiPort>(handle);
    }
};

std::mutex& choiceMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<Backend>& chosen()
{
    static std::shared_ptr<Backend> b;
    return b;
}

} // namespace

std::shared_ptr<Backend> hidapiBackend()
{
    static const std::shared_ptr<Backend> b = std::make_shared<HidapiBackend>();
    return b;
}

// The simulated panels of another process, when the environment names
// their socket (read once).
static std::shared_ptr<Backend> environmentBackend()
{
    static const std::shared_ptr<Backend> b = []() -> std::shared_ptr<Backend> {
        const char* socket = std::getenv(simulationVariable);
        if (socket && *socket)
            return std::make_shared<SocketBackend>(socket);
        return nullptr;
    }();
    return b;
}

std::shared_ptr<Backend> currentBackend()
{
    std::lock_guard<std::mutex> lock(choiceMutex());
    if (chosen())
        return chosen();
    if (std::shared_ptr<Backend> b = environmentBackend())
        return b;
    return hidapiBackend();
}

void setBackend(std::shared_ptr<Backend> b)
{
    std::lock_guard<std::mutex> lock(choiceMutex());
    chosen() = std::move(b);
}

} // namespace pultex_hid
