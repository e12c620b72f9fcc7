// Feeds arbitrary bytes to the WAVE header reader as the start of a file.

#include "WaveFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto info = Wave::readHeader(reinterpret_cast<const char*>(data), size);
    if (info && (info->dataOffset < 12 || static_cast<std::size_t>(info->dataOffset) > size))
        __builtin_trap(); // the data chunk must start within what was read
    return 0;
}
