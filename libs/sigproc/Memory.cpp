#include "Memory.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace sigproc {

// The block comes from calloc, which hands out memory it has just mapped
// without a pass over it: the kernel's fresh pages read as zero until they
// are first written. A filter or a chain set up at start that a session
// never runs (the transmit chain while listening, a second receiver) then
// costs no page of memory and no time. calloc aligns to 16 bytes only, so
// the block is larger by the alignment, and the address calloc gave is kept
// in the word just before the aligned start, for release().
void* allocateBytes(std::size_t bytes)
{
    const std::size_t size = bytes == 0 ? 1 : bytes;
    if (size > std::numeric_limits<std::size_t>::max() - alignment)
        return nullptr;
    void* raw = std::calloc(1, size + alignment);
    if (!raw)
        return nullptr;
    // At least one word above the start, at most the alignment.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    const std::uintptr_t aligned = (start + alignment - 1) & ~std::uintptr_t(alignment - 1);
    void** block = reinterpret_cast<void**>(aligned);
    block[-1] = raw;
    return block;
}

void release(void* p) noexcept
{
    if (p)
        std::free(static_cast<void**>(p)[-1]);
}

} // namespace sigproc
