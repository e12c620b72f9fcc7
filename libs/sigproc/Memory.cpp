#include "Memory.h"

#include <cstdlib>
#include <cstring>

namespace sigproc {

void* allocateBytes(std::size_t bytes)
{
    // aligned_alloc wants a multiple of the alignment; never ask for zero.
    const std::size_t rounded = ((bytes + alignment - 1) / alignment) * alignment;
    const std::size_t size = rounded == 0 ? alignment : rounded;
    void* p = std::aligned_alloc(alignment, size);
    if (p)
        std::memset(p, 0, size);
    return p;
}

void release(void* p) noexcept
{
    std::free(p);
}

} // namespace sigproc
