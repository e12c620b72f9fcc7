#include "Pultex.h"

#include "QtWait.h"

#include <QMetaType>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace {

constexpr int ReadTimeoutMs = 5;
constexpr std::chrono::milliseconds PopTimeout(2);
// How long close() lets the thread write what is queued (its LEDs off); a
// panel that takes nothing keeps the rest. The write under way ends at the
// port's own time-out.
constexpr std::chrono::milliseconds CloseWriteTime(1000);

constexpr int PttBit = 19;
constexpr int DashBit = 20;
constexpr int DotBit = 21;

// The bit of each LED in byte 1 of the LED report.
constexpr unsigned char ledBit[5] = {0x01, 0x04, 0x02, 0x08, 0x10};

// The paths of the panels that a Pultex of this program holds open. The
// system lets a panel be opened twice; two controllers on one panel would
// run every key twice, so a second open of a held panel is refused (a
// controller whose own panel went away must not take over another's).
std::mutex& heldMutex()
{
    static std::mutex m;
    return m;
}

std::set<std::string>& heldPaths()
{
    static std::set<std::string> paths;
    return paths;
}

// How long the caller waits for the list of panels or for an open; a
// device that does not answer by then is given up for this time.
constexpr std::chrono::milliseconds DeviceWait(500);

// Calls to the device that outlived their wait and still run.
std::atomic<int>& hungCalls()
{
    static std::atomic<int> n{0};
    return n;
}

// Runs `work` on a thread of its own and waits up to DeviceWait for its
// result. A call that outlives the wait ends on its own (at the back end's
// time-out), and what it brings then is dropped; while one still runs,
// nothing new is asked of the devices and no result comes back at once.
template <typename T>
std::optional<T> withinWait(std::function<T()> work)
{
    if (hungCalls().load() > 0)
        return std::nullopt;
    struct State
    {
        std::mutex lock;
        std::condition_variable done;
        std::optional<T> result;
        bool late = false;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        T value = work();
        std::lock_guard<std::mutex> lock(state->lock);
        if (state->late)
            hungCalls().fetch_sub(1);
        else
            state->result = std::move(value);
        state->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(state->lock);
    if (!state->done.wait_for(lock, DeviceWait, [&] { return state->result.has_value(); })) {
        state->late = true;
        hungCalls().fetch_add(1);
        return std::nullopt;
    }
    return std::move(state->result);
}

} // namespace

Pultex::Pultex(QObject* parent) : QThread(parent) {}

Pultex::~Pultex()
{
    close();
}

void Pultex::registerMetaType()
{
    qRegisterMetaType<Pultex::Buttons>("Pultex::Buttons");
    qRegisterMetaType<Pultex::Dials>("Pultex::Dials");
    qRegisterMetaType<Pultex::DialButtons>("Pultex::DialButtons");
}

QString Pultex::version()
{
    return QStringList{QString::number(1), QString::number(0), QString::number(0)}.join(QLatin1Char('.'));
}

void Pultex::scan()
{
    m_devices.clear();
    m_backend = pultex_hid::currentBackend();
    std::shared_ptr<pultex_hid::Backend> backend = m_backend;
    auto list = withinWait<std::vector<pultex_hid::DeviceRecord>>(
        [backend] { return backend->enumerate(VendorId, ProductId); });
    if (list)
        m_devices = std::move(*list);
}

QStringList Pultex::devices() const
{
    QStringList names;
    for (const auto& d : m_devices)
        names << QString::fromStdWString(d.productString);
    return names;
}

int Pultex::open(unsigned index)
{
    if (index >= m_devices.size())
        return OutOfRange;
    if (m_open.load())
        return AlreadyOpen;
    const std::string& path = m_devices[index].path;
    {
        std::lock_guard<std::mutex> lock(heldMutex());
        if (!heldPaths().insert(path).second)
            return OpenFailed;
    }
    std::shared_ptr<pultex_hid::Backend> backend = m_backend;
    auto opened = withinWait<std::shared_ptr<pultex_hid::Port>>(
        [backend, path] { return std::shared_ptr<pultex_hid::Port>(backend->openPath(path)); });
    m_handle = opened ? *opened : nullptr;
    if (!m_handle) {
        std::lock_guard<std::mutex> lock(heldMutex());
        heldPaths().erase(path);
        return OpenFailed;
    }
    m_heldPath = path;
    m_lost.store(false);
    m_open.exchange(true);
    start(QThread::InheritPriority);
    return Done;
}

int Pultex::setLed(Leds led, bool on)
{
    if (unsigned(led) > 4)
        return OutOfRange;
    if (!m_open.load())
        return NotOpen;
    if (on)
        m_led[1] = static_cast<unsigned char>(m_led[1] | ledBit[led]);
    else
        m_led[1] = static_cast<unsigned char>(m_led[1] & ~ledBit[led]);
    m_queue.push(QByteArray(reinterpret_cast<const char*>(m_led.data()), LedReportSize));
    return Done;
}

int Pultex::close()
{
    if (!m_open.load())
        return NotOpenToClose;
    for (int n = Led0; n <= Led4; ++n)
        setLed(Leds(n), false);
    Qt::qWait(std::chrono::milliseconds(10));
    {
        std::lock_guard<std::mutex> lock(m_closeMutex);
        m_writeUntil = std::chrono::steady_clock::now() + CloseWriteTime;
        m_open.exchange(false);
    }
    m_closing.notify_all();
    wait();
    m_handle.reset();
    m_lost.store(false);
    {
        std::lock_guard<std::mutex> lock(heldMutex());
        heldPaths().erase(m_heldPath);
    }
    m_heldPath.clear();
    // What a lost panel could not take is not kept for the next one.
    QByteArray left;
    while (m_queue.tryPop(left, std::chrono::milliseconds(0))) {
    }
    return Done;
}

bool Pultex::read()
{
    if (!m_open.load())
        return false;
    return m_handle->readTimeout(m_input.data(), m_input.size(), ReadTimeoutMs) == InputReportSize;
}

void Pultex::checkStates()
{
    const std::uint32_t state =
        std::uint32_t(m_input[1]) | (std::uint32_t(m_input[2]) << 8) | (std::uint32_t(m_input[3]) << 16);
    const std::uint32_t changed = state ^ m_lastState;
    for (int bit = 0; bit < 24; ++bit) {
        if (!(changed & (1u << bit)))
            continue;
        const bool on = (state >> bit) & 1u;
        if (bit <= Button14)
            emit button(Buttons(bit), on);
        else if (bit <= DialButton3)
            emit dialButton(DialButtons(bit), on);
        else if (bit == PttBit)
            emit ptt(on);
        else if (bit == DashBit)
            emit dash(on);
        else if (bit == DotBit)
            emit dot(on);
    }
    for (int d = Dial0; d <= Dial3; ++d) {
        const int value = static_cast<std::int8_t>(m_input[std::size_t(13 + d)]);
        if (value != 0)
            emit dial(Dials(d), value);
    }
    m_lastState = state;
}

void Pultex::releaseHeld()
{
    const std::uint32_t held = m_lastState;
    m_lastState &= ~((1u << PttBit) | (1u << DashBit) | (1u << DotBit));
    if (held & (1u << PttBit))
        emit ptt(false);
    if (held & (1u << DashBit))
        emit dash(false);
    if (held & (1u << DotBit))
        emit dot(false);
}

bool Pultex::pastCloseTime()
{
    if (m_open.load())
        return false;
    std::lock_guard<std::mutex> lock(m_closeMutex);
    return std::chrono::steady_clock::now() >= m_writeUntil;
}

void Pultex::run()
{
    if (!m_open.load())
        return;
    QByteArray report;
    for (;;) {
        // Queued LED reports go first; the open flag is looked at only once
        // the queue is empty, so close()'s reports are all written.
        if (!m_queue.empty() && !pastCloseTime()) {
            if (m_queue.tryPop(report, PopTimeout))
                m_handle->write(reinterpret_cast<const unsigned char*>(report.constData()), std::size_t(report.size()));
            continue;
        }
        if (m_open.load()) {
            const int n = m_handle->readTimeout(m_input.data(), m_input.size(), ReadTimeoutMs);
            if (n == InputReportSize) {
                checkStates();
            } else if (n < 0) {
                // The panel is gone (unplugged): nothing more to read or
                // write. Let go of the keying, say so, and sleep until
                // close(), which drops what was queued meanwhile.
                releaseHeld();
                m_lost.store(true);
                emit linkLost();
                std::unique_lock<std::mutex> lock(m_closeMutex);
                m_closing.wait(lock, [this] { return !m_open.load(); });
                break;
            }
        }
        if (!m_open.load())
            break;
    }
    releaseHeld();
}
