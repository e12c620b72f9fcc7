#include "SerialPortNames.h"

#include <QSerialPortInfo>

#include <exception>
#include <future>
#include <memory>
#include <mutex>

namespace {

QStringList systemPorts()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        names << info.portName();
    return names;
}

struct State
{
    std::mutex mutex;
    std::function<QStringList()> enumerate = systemPorts;
    // The prepared list; not valid outside a prepare() ... release() span.
    std::shared_future<QStringList> prepared;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void SerialPortNames::prepare(const Post& post)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.prepared.valid() || !post)
        return;
    auto promise = std::make_shared<std::promise<QStringList>>();
    std::shared_future<QStringList> list = promise->get_future().share();
    std::function<QStringList()> enumerate = s.enumerate;
    const bool posted = post([promise, enumerate] {
        try {
            promise->set_value(enumerate());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    if (posted)
        s.prepared = std::move(list);
}

void SerialPortNames::release()
{
    State& s = state();
    std::shared_future<QStringList> done;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        done = std::move(s.prepared);
        s.prepared = {};
    }
    // An enumeration still running is waited for here, outside the lock.
    if (done.valid())
        done.wait();
}

QStringList SerialPortNames::names()
{
    State& s = state();
    std::function<QStringList()> enumerate;
    std::shared_future<QStringList> prepared;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        prepared = s.prepared;
        enumerate = s.enumerate;
    }
    return prepared.valid() ? prepared.get() : enumerate();
}

void SerialPortNames::setEnumerator(std::function<QStringList()> enumerate)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.enumerate = enumerate ? std::move(enumerate) : std::function<QStringList()>(systemPorts);
}
