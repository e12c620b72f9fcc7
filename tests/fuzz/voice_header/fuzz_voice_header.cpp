// Feeds arbitrary bytes to the voice message check as the start of a file
// of that size, and of a larger one.

#include "VoiceMessage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const QString whole = VoiceMessage::headerProblem(bytes, size, static_cast<long long>(size));
    VoiceMessage::headerProblem(bytes, size, static_cast<long long>(size) + 4096);
    // Fewer bytes than a header are never taken for one.
    if (size < std::size_t(VoiceMessage::headerSize) && whole.isEmpty())
        __builtin_trap();
    return 0;
}
