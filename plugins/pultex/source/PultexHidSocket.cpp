#include "PultexHidSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pultex_hid {

namespace frames {

std::string encode(char type, const std::string& payload)
{
    const std::size_t n = std::min(payload.size(), maxPayload);
    std::string out;
    out.reserve(headerSize + n);
    out.push_back(type);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>((n >> 8) & 0xFF));
    out.append(payload, 0, n);
    return out;
}

int take(std::string& buffer, Frame& out)
{
    if (buffer.size() < headerSize)
        return 0;
    const std::size_t n = std::size_t(static_cast<unsigned char>(buffer[1]))
                        | (std::size_t(static_cast<unsigned char>(buffer[2])) << 8);
    if (n > maxPayload)
        return -1;
    if (buffer.size() < headerSize + n)
        return 0;
    out.type = buffer[0];
    out.payload = buffer.substr(headerSize, n);
    buffer.erase(0, headerSize + n);
    return 1;
}

bool parseList(const std::string& payload, std::vector<std::string>* paths)
{
    std::size_t at = 0;
    while (at < payload.size()) {
        const std::size_t n = static_cast<unsigned char>(payload[at]);
        ++at;
        if (at + n > payload.size())
            return false;
        paths->push_back(payload.substr(at, n));
        at += n;
    }
    return true;
}

} // namespace frames

namespace {

using Clock = std::chrono::steady_clock;

// One connection to the server.
class Connection
{
public:
    explicit Connection(const std::string& path)
    {
        sockaddr_un address{};
        if (path.empty() || path.size() >= sizeof(address.sun_path))
            return;
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Connection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return m_fd >= 0 && !m_broken; }

    // Sends one message within `ms`. A server that takes nothing for that
    // long refuses this message only; one cut in the middle breaks the
    // connection.
    bool send(char type, const std::string& payload, int ms = SocketBackend::answerTimeoutMs)
    {
        if (!isOpen())
            return false;
        const std::string bytes = frames::encode(type, payload);
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                m_broken = true;
                return false;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) {
                if (done > 0)
                    m_broken = true;
                return false;
            }
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, int(left)) < 0 && errno != EINTR) {
                m_broken = true;
                return false;
            }
        }
        return true;
    }

    // 1: a message in `out`; 0: none within `ms`; -1: the connection ended
    // or spoke nonsense.
    int receive(frames::Frame& out, int ms)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (!isOpen())
                return -1;
            const int got = frames::take(m_buffer, out);
            if (got != 0) {
                if (got < 0)
                    m_broken = true;
                return got;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p{m_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::max<long long>(0, left)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0) {
                m_broken = true;
                return -1;
            }
            if (ready == 0)
                return 0;
            char chunk[512];
            const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_broken = true;
                return -1;
            }
            m_buffer.append(chunk, std::size_t(n));
        }
    }

    // Waits up to `ms` for a message of `type`; others are dropped.
    bool answer(char type, frames::Frame& out, int ms)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left < 0 || receive(out, int(left)) != 1)
                return false;
            if (out.type == type)
                return true;
        }
    }

private:
    int m_fd = -1;
    bool m_broken = false;
    std::string m_buffer;
};

class SocketPort final : public Port
{
public:
    explicit SocketPort(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}

    int write(const unsigned char* data, std::size_t length) override
    {
        const std::string bytes(reinterpret_cast<const char*>(data), length);
        return m_connection->send('W', bytes, SocketBackend::writeTimeoutMs) ? int(std::min(length, frames::maxPayload))
                                                                               : -1;
    }

    int readTimeout(unsigned char* data, std::size_t length, int milliseconds) override
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
        for (;;) {
            frames::Frame f;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            const int got = m_connection->receive(f, int(std::max<long long>(0, left)));
            if (got < 0)
                return -1;
            if (got == 0)
                return 0;
            if (f.type != 'R')
                continue;
            const std::size_t n = std::min(length, f.payload.size());
            std::memcpy(data, f.payload.data(), n);
            return int(n);
        }
    }

private:
    std::unique_ptr<Connection> m_connection;
};

std::string word(unsigned short value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

} // namespace

SocketBackend::SocketBackend(std::string socketPath) : m_socketPath(std::move(socketPath)) {}

std::vector<DeviceRecord> SocketBackend::enumerate(unsigned short vendorId, unsigned short productId)
{
    std::vector<DeviceRecord> records;
    Connection c(m_socketPath);
    frames::Frame answer;
    if (!c.send('L', word(vendorId) + word(productId)) || !c.answer('l', answer, answerTimeoutMs))
        return records;
    std::vector<std::string> paths;
    if (!frames::parseList(answer.payload, &paths))
        return records;
    for (const std::string& path : paths) {
        DeviceRecord r;
        r.path = path;
        r.vendorId = vendorId;
        r.productId = productId;
        r.productString = L"Simulated panel";
        records.push_back(std::move(r));
    }
    return records;
}

std::unique_ptr<Port> SocketBackend::openPath(const std::string& path)
{
    auto c = std::make_unique<Connection>(m_socketPath);
    frames::Frame answer;
    if (!c->send('O', path) || !c->answer('o', answer, answerTimeoutMs) || answer.payload != std::string(1, '\1'))
        return nullptr;
    return std::make_unique<SocketPort>(std::move(c));
}

} // namespace pultex_hid
