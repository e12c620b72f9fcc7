#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace zq {

// The error side of an expected value: an exception object with a text and,
// where the failure came from a library call, that call's result.
class error : public std::runtime_error
{
public:
    explicit error(const std::string& text, int code = 0) : std::runtime_error(text), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// Holds either a value of T or an error. Nothing is thrown: the caller asks
// which it holds.
template <typename T>
class expected
{
public:
    expected(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    expected(zq::error failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // Only with has_value().
    const T& value() const { return std::get<0>(m_state); }
    // Only without has_value().
    const zq::error& error() const { return std::get<1>(m_state); }

    // Calls f with the value when one is held; an error passes through
    // untouched. Returns this same object.
    template <typename F>
    const expected& then(F&& f) const
    {
        if (has_value())
            std::forward<F>(f)(std::get<0>(m_state));
        return *this;
    }

private:
    std::variant<T, zq::error> m_state;
};

} // namespace zq
