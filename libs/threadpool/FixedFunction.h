#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tp {

template <typename Signature, std::size_t StorageSize = 128>
class FixedFunction;

// A callable holder that keeps the callable inline, in StorageSize bytes, and
// never allocates. A callable that does not fit is refused at compile time.
// Moving empties the source; calling an empty holder throws
// std::runtime_error("call of empty functor").
template <typename R, typename... Args, std::size_t StorageSize>
class FixedFunction<R(Args...), StorageSize>
{
public:
    FixedFunction() noexcept = default;

    template <typename F,
              typename = std::enable_if_t<!std::is_same<std::decay_t<F>, FixedFunction>::value>>
    FixedFunction(F&& callable) // NOLINT(google-explicit-constructor): a task converts implicitly
    {
        emplace(std::forward<F>(callable));
    }

    // Replaces the held callable by `callable`, built in place (no
    // temporary holder and no second move).
    template <typename F,
              typename = std::enable_if_t<!std::is_same<std::decay_t<F>, FixedFunction>::value>>
    FixedFunction& operator=(F&& callable)
    {
        reset();
        emplace(std::forward<F>(callable));
        return *this;
    }

    FixedFunction(FixedFunction&& other) noexcept { moveFrom(other); }

    FixedFunction& operator=(FixedFunction&& other) noexcept
    {
        if (this != &other) {
            reset();
            moveFrom(other);
        }
        return *this;
    }

    FixedFunction(const FixedFunction&) = delete;
    FixedFunction& operator=(const FixedFunction&) = delete;

    ~FixedFunction() { reset(); }

    R operator()(Args... args)
    {
        if (!m_invoke)
            throw std::runtime_error("call of empty functor");
        return m_invoke(&m_storage, std::forward<Args>(args)...);
    }

    explicit operator bool() const noexcept { return m_invoke != nullptr; }

private:
    template <typename F>
    void emplace(F&& callable)
    {
        using Stored = std::decay_t<F>;
        static_assert(sizeof(Stored) <= StorageSize, "the callable does not fit into the inline storage");
        static_assert(alignof(Stored) <= alignof(Storage), "the callable needs a stricter alignment");
        static_assert(std::is_nothrow_move_constructible<Stored>::value,
                      "the callable must be movable without throwing");
        ::new (static_cast<void*>(&m_storage)) Stored(std::forward<F>(callable));
        m_invoke = [](void* object, Args&&... args) -> R {
            return (*static_cast<Stored*>(object))(std::forward<Args>(args)...);
        };
        m_manage = [](void* object, void* target) noexcept {
            Stored* source = static_cast<Stored*>(object);
            if (target)
                ::new (target) Stored(std::move(*source));
            source->~Stored();
        };
    }

    using Storage = std::aligned_storage_t<StorageSize, alignof(std::max_align_t)>;
    using Invoke = R (*)(void*, Args&&...);
    using Manage = void (*)(void*, void*) noexcept;

    void reset() noexcept
    {
        if (m_manage)
            m_manage(&m_storage, nullptr);
        m_invoke = nullptr;
        m_manage = nullptr;
    }

    void moveFrom(FixedFunction& other) noexcept
    {
        if (!other.m_manage)
            return;
        other.m_manage(&other.m_storage, &m_storage);
        m_invoke = other.m_invoke;
        m_manage = other.m_manage;
        other.m_invoke = nullptr;
        other.m_manage = nullptr;
    }

    // The two pointers first: a small callable then shares the first cache
    // line with them (and, in a queue cell, with the cell's sequence word).
    Invoke m_invoke = nullptr;
    Manage m_manage = nullptr;
    Storage m_storage;
};

} // namespace tp
