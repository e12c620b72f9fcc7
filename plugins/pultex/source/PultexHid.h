#pragma once

// What lies under the first-generation panel's device link: the list of
// attached panels and the open panel. By default that is hidapi; a test puts
// a simulated panel in its place with set_backend().

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pultex_hid {

// One attached panel, as hidapi describes it.
struct DeviceRecord
{
    std::string path;
    unsigned short vendorId = 0;
    unsigned short productId = 0;
    std::wstring serialNumber;   // may be empty, and two panels may carry the same
    std::wstring productString;
};

// An open panel. One thread calls it at a time. Results as hidapi gives
// them: the byte count, 0 for a read that timed out, -1 for a failure (an
// unplugged panel fails every call).
class Port
{
public:
    virtual ~Port() = default;
    virtual int write(const unsigned char* data, std::size_t length) = 0;
    virtual int readTimeout(unsigned char* data, std::size_t length, int milliseconds) = 0;
};

class Backend
{
public:
    virtual ~Backend() = default;
    // The attached devices of one vendor and product id, in order.
    virtual std::vector<DeviceRecord> enumerate(unsigned short vendorId, unsigned short productId) = 0;
    // The device at `path` opened, or null when it cannot be opened.
    virtual std::unique_ptr<Port> openPath(const std::string& path) = 0;
};

// The back end in use now: the one set with setBackend, else the socket
// named by TARVOS_PULTEX_SIM (PultexHidSocket.h), else hidapi.
std::shared_ptr<Backend> currentBackend();
// Puts `b` in place of hidapi (null restores hidapi). Panels already open
// keep the back end they were opened with.
void setBackend(std::shared_ptr<Backend> b);

// hidapi itself.
std::shared_ptr<Backend> hidapiBackend();

} // namespace pultex_hid
