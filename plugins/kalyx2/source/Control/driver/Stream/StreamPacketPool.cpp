/*
 * Hands packet buffers between threads through each slot's busy flag: take() fills a free slot
 * before setting it, release() clears it. The turn index is a plain integer, so only one thread
 * may call take().
 */
#include "Control/driver/Stream/StreamPacketPool.h"

#include <cstddef>
#include <cstring>

StreamPacketPool::StreamPacketPool(int buffers)
    : m_slots(std::make_unique<Slot[]>(static_cast<std::size_t>(buffers > 0 ? buffers : 1))),
      m_count(buffers > 0 ? buffers : 1)
{
    for (int i = 0; i < m_count; ++i)
        std::memset(m_slots[i].data, 0, sizeof m_slots[i].data);
}

_STRHDR* StreamPacketPool::take(const void* data, int size)
{
    Slot& slot = m_slots[m_index];
    // Acquire pairs with the store in release(), so the reader's last accesses come before the
    // copy below overwrites the slot.
    if (slot.busy.load(std::memory_order_acquire)) {
        m_refused.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    const int n = size < 0 ? 0 : (size > kalyx2::stream::packetBytes ? kalyx2::stream::packetBytes : size);
    std::memcpy(slot.data, data, static_cast<std::size_t>(n));
    // Clears what a longer, earlier packet left behind.
    if (n < kalyx2::stream::packetBytes)
        std::memset(slot.data + n, 0, static_cast<std::size_t>(kalyx2::stream::packetBytes - n));
    slot.busy.store(true, std::memory_order_release);
    m_index = (m_index + 1) % static_cast<unsigned>(m_count);
    return reinterpret_cast<_STRHDR*>(slot.data);
}

void StreamPacketPool::release(const _STRHDR* packet)
{
    if (!packet)
        return;
    const auto* p = reinterpret_cast<const quint8*>(packet);
    const auto* first = reinterpret_cast<const quint8*>(m_slots[0].data);
    if (p < first)
        return;
    // Offsets count from slot 0's data, so buffers lie whole slots apart: with 1224-byte slots,
    // 2448 is slot 2, while 2458, its payload, leaves 10 and is ignored.
    const std::size_t offset = static_cast<std::size_t>(p - first);
    const std::size_t index = offset / sizeof(Slot);
    if (index >= static_cast<std::size_t>(m_count) || offset % sizeof(Slot) != 0)
        return;
    m_slots[index].busy.store(false, std::memory_order_release);
}

int StreamPacketPool::taken() const
{
    int n = 0;
    for (int i = 0; i < m_count; ++i)
        n += m_slots[i].busy.load(std::memory_order_relaxed) ? 1 : 0;
    return n;
}
