/*
 * Wraps hidapi as the default back end and decides which back end a caller gets. Enumeration
 * copies hidapi's linked list into records of its own, and opening a path yields a port that owns
 * the handle until it is destroyed. The choice goes from the back end set by hand, which a mutex
 * guards, to the environment variable and last to hidapi.
 */
#include "hid_backend.h"
#include "hid_socket_backend.h"

#include <hidapi/hidapi.h>

#include <cstdlib>
#include <mutex>

namespace hid_api {
namespace {

// A string that hidapi could not read is null, and building a wstring from null is undefined, so
// null becomes empty.
std::wstring text(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring();
}

class hidapi_port final : public port
{
public:
    explicit hidapi_port(hid_device* handle) : m_handle(handle) {}
    ~hidapi_port() override { hid_close(m_handle); }

    int write(const unsigned char* data, std::size_t length) override { return hid_write(m_handle, data, length); }
    int read_timeout(unsigned char* data, std::size_t length, int milliseconds) override
    {
        return hid_read_timeout(m_handle, data, length, milliseconds);
    }

private:
    hid_device* m_handle;
};

class hidapi_impl final : public backend
{
public:
    std::vector<device_record> enumerate(unsigned short vendor_id, unsigned short product_id) override
    {
        std::vector<device_record> records;
        hid_device_info* list = hid_enumerate(vendor_id, product_id);
        for (const hid_device_info* info = list; info; info = info->next) {
            device_record r;
            r.path = info->path ? info->path : "";
            r.vendor_id = info->vendor_id;
            r.product_id = info->product_id;
            r.serial_number = text(info->serial_number);
            r.release_number = info->release_number;
            r.manufacturer_string = text(info->manufacturer_string);
            r.product_string = text(info->product_string);
            r.interface_number = info->interface_number;
            records.push_back(std::move(r));
        }
        // Frees the strings along with the nodes, so the records must hold copies by now.
        hid_free_enumeration(list);
        return records;
    }

    std::unique_ptr<port> open_path(const std::string& path) override
    {
        hid_device* handle = hid_open_path(path.c_str());
        if (!handle)
            return nullptr;
        return std::make_unique<hidapi_port>(handle);
    }
};

std::mutex& choiceMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<backend>& chosen()
{
    static std::shared_ptr<backend> b;
    return b;
}

} // namespace

std::shared_ptr<backend> hidapi_backend()
{
    static const std::shared_ptr<backend> b = std::make_shared<hidapi_impl>();
    return b;
}

std::shared_ptr<backend> current_backend()
{
    {
        std::lock_guard<std::mutex> lock(choiceMutex());
        // The shared_ptr is copied out under the lock, so a later set_backend cannot destroy the
        // back end while the caller uses it.
        if (chosen())
            return chosen();
    }
    const char* socket = std::getenv(simulation_variable);
    // A variable that is set but empty counts as unset.
    if (socket && *socket)
        return std::make_shared<socket_backend>(socket);
    return hidapi_backend();
}

void set_backend(std::shared_ptr<backend> b)
{
    std::lock_guard<std::mutex> lock(choiceMutex());
    chosen() = std::move(b);
}

} // namespace hid_api
