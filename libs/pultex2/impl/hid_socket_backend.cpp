/*
 * Reaches a simulated panel over a local stream socket, in frames of a type byte, a two-byte
 * length and a payload. Listing devices uses a connection of its own that is closed afterwards;
 * opening one keeps its connection and hands it to the port, along with any bytes read past the
 * answer. Reports then go out as 'W' frames and come in as 'R' frames. Reader and writer share the
 * descriptor and a failure flag that, once set, makes every later call return -1.
 */
#include "hid_socket_backend.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hid_api {

namespace socket_frames {

// The length goes low byte first: 300 bytes (0x012c) are sent as 2c 01. It has 16 bits and is not
// checked here, so callers keep the payload within max_payload.
std::string encode(char type, const std::string& payload)
{
    std::string bytes;
    bytes.reserve(header_size + payload.size());
    bytes.push_back(type);
    bytes.push_back(char(payload.size() & 0xff));
    bytes.push_back(char((payload.size() >> 8) & 0xff));
    bytes += payload;
    return bytes;
}

// Returns 1 with a frame moved out of the buffer, 0 while it is incomplete (the buffer stays as it
// was), or -1 for a length over the limit.
int take(std::string& buffer, frame& out)
{
    if (buffer.size() < header_size)
        return 0;
    // Without the casts a byte from 0x80 up would be sign-extended where char is signed, and spoil
    // the length.
    const std::size_t length =
        std::size_t(static_cast<unsigned char>(buffer[1])) | (std::size_t(static_cast<unsigned char>(buffer[2])) << 8);
    if (length > max_payload)
        return -1;
    if (buffer.size() < header_size + length)
        return 0;
    out.type = buffer[0];
    out.payload.assign(buffer, header_size, length);
    buffer.erase(0, header_size + length);
    return 1;
}

} // namespace socket_frames

namespace {

using clock_type = std::chrono::steady_clock;

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed, so a path shorter than sun_path keeps a terminating zero after the
    // copy.
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends the whole of `bytes` within `milliseconds`: the count sent (all of
// them, or fewer at the time-out), or -1 when the connection failed.
long long sendWithin(int fd, const std::string& bytes, int milliseconds)
{
    const auto deadline = clock_type::now() + std::chrono::milliseconds(milliseconds);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_DONTWAIT keeps this send from blocking past the deadline while the descriptor itself
        // stays in blocking mode; MSG_NOSIGNAL turns a closed peer into an error instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return -1;
        // Whole milliseconds, rounded down: with less than one left the loop ends and the partial
        // count is returned.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, int(left)) < 0 && errno != EINTR)
            return -1;
    }
    return (long long)done;
}

// A partial send counts as failure here, and both callers then close the connection.
bool sendAll(int fd, const std::string& bytes)
{
    return sendWithin(fd, bytes, socket_backend::answer_timeout_ms) == (long long)bytes.size();
}

// Reads from `fd` into `buffer` until a whole message is there or
// `milliseconds` have passed: 1 with a message in `out`, 0 on time-out, -1
// when the connection ended or sent what is no message.
int receive(int fd, std::string& buffer, socket_frames::frame& out, int milliseconds)
{
    const auto deadline = clock_type::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // The buffer comes first: one recv may have brought several frames, and poll would not
        // report those already taken from the socket.
        const int taken = socket_frames::take(buffer, out);
        if (taken != 0)
            return taken;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
        pollfd p{fd, POLLIN, 0};
        // With no time left this still polls once without waiting, so bytes that have already
        // arrived are read even for a time-out of 0.
        const int ready = ::poll(&p, 1, left > 0 ? int(left) : 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        // The part of a frame received so far stays in the buffer, and the next call carries on
        // from it.
        if (ready == 0)
            return 0;
        char chunk[512];
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        buffer.append(chunk, std::size_t(n));
    }
}

class socket_port final : public port
{
public:
    socket_port(int fd, std::string pending) : m_fd(fd), m_buffer(std::move(pending)) {}
    ~socket_port() override { ::close(m_fd); }

    // From the writer's thread while the reader reads on another: only the
    // failure flag is shared.
    int write(const unsigned char* data, std::size_t length) override
    {
        // A report that is too long is refused before anything is sent, so the port stays usable.
        if (m_failed.load() || length > socket_frames::max_payload)
            return -1;
        const std::string frame = socket_frames::encode('W', std::string(reinterpret_cast<const char*>(data), length));
        const long long sent = sendWithin(m_fd, frame, socket_backend::write_timeout_ms);
        if (sent == (long long)frame.size())
            return int(length);
        // A panel that takes nothing for the whole time-out refuses this
        // report only; one cut in the middle can be followed no more.
        if (sent != 0)
            m_failed.store(true);
        return -1;
    }

    int read_timeout(unsigned char* data, std::size_t length, int milliseconds) override
    {
        if (m_failed.load())
            return -1;
        socket_frames::frame f;
        // One deadline covers the whole call, so frames of other types that are skipped do not
        // lengthen the wait.
        const auto deadline = clock_type::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
            const int r = receive(m_fd, m_buffer, f, left > 0 ? int(left) : 0);
            if (r < 0) {
                m_failed.store(true);
                return -1;
            }
            if (r == 0)
                return 0;
            if (f.type != 'R')
                continue; // not a report: nothing for the reader
            // The frame has already left the buffer, so what exceeds the caller's room is dropped:
            // a payload of 64 read into 16 bytes returns 16.
            const std::size_t n = std::min(length, f.payload.size());
            std::memcpy(data, f.payload.data(), n);
            return int(n);
        }
    }

private:
    int m_fd;
    std::string m_buffer; // the reader's
    std::atomic<bool> m_failed{false};
};

} // namespace

socket_backend::socket_backend(std::string socketPath) : m_socketPath(std::move(socketPath)) {}

std::vector<device_record> socket_backend::enumerate(unsigned short vendor_id, unsigned short product_id)
{
    std::vector<device_record> records;
    const int fd = connectTo(m_socketPath);
    if (fd < 0)
        return records;
    std::string ids;
    ids.push_back(char(vendor_id & 0xff));
    ids.push_back(char(vendor_id >> 8));
    ids.push_back(char(product_id & 0xff));
    ids.push_back(char(product_id >> 8));
    std::string buffer;
    socket_frames::frame answer;
    // A failure at any step leaves the list empty, the same result as no device attached.
    if (sendAll(fd, socket_frames::encode('L', ids)) && receive(fd, buffer, answer, answer_timeout_ms) == 1
        && answer.type == 'l') {
        std::size_t at = 0;
        while (at < answer.payload.size()) {
            // Each path follows a byte holding its length: 3 a b c 1 d gives "abc" and "d". An
            // entry that would run past the end stops the loop, and those before it are kept.
            const std::size_t n = static_cast<unsigned char>(answer.payload[at++]);
            if (at + n > answer.payload.size())
                break;
            device_record r;
            r.path = answer.payload.substr(at, n);
            r.vendor_id = vendor_id;
            r.product_id = product_id;
            r.interface_number = 0;
            records.push_back(std::move(r));
            at += n;
        }
    }
    ::close(fd);
    return records;
}

std::unique_ptr<port> socket_backend::open_path(const std::string& path)
{
    const int fd = connectTo(m_socketPath);
    if (fd < 0)
        return nullptr;
    std::string buffer;
    socket_frames::frame answer;
    // The path's size is tested before it is encoded, since encode does not check it. On success
    // the port owns the descriptor, so the close below is reached only when the open failed.
    if (path.size() <= socket_frames::max_payload && sendAll(fd, socket_frames::encode('O', path))
        && receive(fd, buffer, answer, answer_timeout_ms) == 1 && answer.type == 'o' && answer.payload == "\x01")
        return std::make_unique<socket_port>(fd, std::move(buffer));
    ::close(fd);
    return nullptr;
}

} // namespace hid_api
