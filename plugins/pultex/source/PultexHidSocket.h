#pragma once

// The panels reached over a local (Unix) stream socket, served by simulated
// panels in another process: the program uses it in place of hidapi when
// the environment variable TARVOS_PULTEX_SIM names the socket. Messages in
// both directions are one type byte, a 16-bit little-endian payload length
// and the payload:
//   'L' vendor(16) product(16)   list the attached panels; answer 'l' with,
//                                per panel, a length byte and its path
//   'O' path                     open; answer 'o' with one byte, 1 = opened.
//                                The connection then is that panel:
//   'W' bytes                    host to panel: one LED report
//   'R' bytes                    panel to host: one input report
// The server closes the connection of a panel that was unplugged.

#include "PultexHid.h"

#include <string>

namespace pultex_hid {

// The environment variable that selects the socket back end.
constexpr const char* simulationVariable = "TARVOS_PULTEX_SIM";

namespace frames {

constexpr std::size_t headerSize = 3;
constexpr std::size_t maxPayload = 1024;

struct Frame
{
    char type = 0;
    std::string payload;
};

// The bytes of one message (a payload beyond maxPayload is cut there).
std::string encode(char type, const std::string& payload);
// Takes the first whole message off the front of `buffer`: 1 when one was
// taken into `out`, 0 when more bytes are needed, -1 when the buffer cannot
// hold a message (a length beyond maxPayload).
int take(std::string& buffer, Frame& out);
// The paths of an 'l' answer; false when the payload is cut short.
bool parseList(const std::string& payload, std::vector<std::string>* paths);

} // namespace frames

class SocketBackend final : public Backend
{
public:
    explicit SocketBackend(std::string socketPath);

    std::vector<DeviceRecord> enumerate(unsigned short vendorId, unsigned short productId) override;
    std::unique_ptr<Port> openPath(const std::string& path) override;

    // How long the server may take to answer a list or open request.
    static constexpr int answerTimeoutMs = 10000;
    // How long one write may wait for the server to take it (a real panel's
    // USB time-out is some seconds).
    static constexpr int writeTimeoutMs = 1000;

private:
    std::string m_socketPath;
};

} // namespace pultex_hid
