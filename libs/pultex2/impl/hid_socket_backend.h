#pragma once

// The panel's HID device reached over a local (Unix) stream socket, served
// by a simulated panel in another process. Messages in both directions are
// one type byte, a 16-bit little-endian payload length and the payload:
//   'L' vendor(16) product(16)   list the attached devices; answer 'l' with,
//                                per device, a length byte and its path
//   'O' path                     open; answer 'o' with one byte, 1 = opened.
//                                The connection then is that device:
//   'W' bytes                    host to panel: one write (65 bytes)
//   'R' bytes                    panel to host: one report (64 bytes)
// The panel closes the connection of a device that was unplugged.

#include "hid_backend.h"

#include <cstdint>
#include <string>

namespace hid_api {

namespace socket_frames {

constexpr std::size_t header_size = 3;
constexpr std::size_t max_payload = 1024;

struct frame
{
    char type = 0;
    std::string payload;
};

// The bytes of one message.
std::string encode(char type, const std::string& payload);
// Takes the first whole message off the front of `buffer`: 1 when one was
// taken into `out`, 0 when more bytes are needed, -1 when the buffer cannot
// hold a message (a length beyond max_payload).
int take(std::string& buffer, frame& out);

} // namespace socket_frames

class socket_backend final : public backend
{
public:
    explicit socket_backend(std::string socketPath);

    std::vector<device_record> enumerate(unsigned short vendor_id, unsigned short product_id) override;
    std::unique_ptr<port> open_path(const std::string& path) override;

    // How long the panel may take to answer a list or open request.
    static constexpr int answer_timeout_ms = 10000;
    // How long one write may wait for the panel to take it (a real panel's
    // USB time-out is some seconds; the simulation's panel answers at once
    // or not at all).
    static constexpr int write_timeout_ms = 1000;

private:
    std::string m_socketPath;
};

} // namespace hid_api
