#pragma once

// A small observable value: subscribers hear every change of the value (and
// nothing when it is set to what it holds already), in the order they
// subscribed.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace zq {

template <typename T>
class property
{
public:
    using Callback = std::function<void(T)>;

    explicit property(T initial = T()) : m_value(std::move(initial)) {}

    // Stores the callback under the next id and returns that id.
    std::uint64_t subscribe(Callback callback)
    {
        const std::uint64_t id = m_next++;
        m_callbacks.emplace(id, std::make_pair(id, std::move(callback)));
        return id;
    }

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }

    // A different value is stored, then every callback is called with it.
    property& operator=(const T& value)
    {
        if (value == m_value)
            return *this;
        m_value = value;
        for (auto& entry : m_callbacks)
            if (entry.second.second)
                entry.second.second(m_value);
        return *this;
    }

private:
    T m_value;
    std::uint64_t m_next = 0;
    std::map<std::uint64_t, std::pair<std::uint64_t, Callback>> m_callbacks;
};

} // namespace zq
