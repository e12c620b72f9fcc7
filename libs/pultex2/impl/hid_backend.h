#pragma once

// What lies under the panel's HID wrapper: the list of attached devices and
// the open device. By default that is hidapi; a test puts a simulated panel
// in its place, in its own process (set_backend) or, named by the
// environment variable TARVOS_PULTEX2_SIM (the path of a local socket), in
// another process that the program reaches over that socket.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace hid_api {

// One attached device, as hidapi describes it.
struct device_record
{
    std::string path;
    unsigned short vendor_id = 0;
    unsigned short product_id = 0;
    std::wstring serial_number;
    unsigned short release_number = 0;
    std::wstring manufacturer_string;
    std::wstring product_string;
    int interface_number = -1;
};

// An open device. One read and one write may run at the same time, on two
// threads (the wrapper serialises the reads among themselves, and the
// writes); hidapi's read and write of one device take separate paths (the
// hidraw node's read and write, or the library's input queue and an
// interrupt transfer). Results as hidapi gives them: the byte count, 0 for
// a read that timed out, -1 for a failure (a device that was unplugged
// fails every call). A write is bounded: hidapi's by the USB time-out of
// the report, the socket port's by write_timeout_ms.
class port
{
public:
    virtual ~port() = default;
    virtual int write(const unsigned char* data, std::size_t length) = 0;
    virtual int read_timeout(unsigned char* data, std::size_t length, int milliseconds) = 0;
};

class backend
{
public:
    virtual ~backend() = default;
    // The attached devices of one vendor and product id, in order.
    virtual std::vector<device_record> enumerate(unsigned short vendor_id, unsigned short product_id) = 0;
    // The device at `path` opened, or null when it cannot be opened.
    virtual std::unique_ptr<port> open_path(const std::string& path) = 0;
};

// The name of the environment variable that selects the socket back end.
constexpr const char* simulation_variable = "TARVOS_PULTEX2_SIM";

// The back end in use now: the one set with set_backend, else the socket
// back end when TARVOS_PULTEX2_SIM names a socket, else hidapi.
std::shared_ptr<backend> current_backend();
// Puts `b` in place of the default back end (null restores the default).
// Devices already open keep the back end they were opened with.
void set_backend(std::shared_ptr<backend> b);

// hidapi itself.
std::shared_ptr<backend> hidapi_backend();

} // namespace hid_api
