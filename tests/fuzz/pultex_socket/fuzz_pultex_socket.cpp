// The messages of the simulated panels' socket as the panel link reads them
// (PultexHidSocket): the input taken apart into messages, each list answer
// parsed into paths, each message encoded again and taken back the same.
#include "PultexHidSocket.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pultex_hid::frames;
    std::string buffer(reinterpret_cast<const char*>(data), size);
    Frame f;
    for (;;) {
        const std::size_t before = buffer.size();
        const int got = take(buffer, f);
        if (got <= 0)
            break;
        if (f.payload.size() > maxPayload || buffer.size() != before - headerSize - f.payload.size())
            std::abort();
        std::vector<std::string> paths;
        if (parseList(f.payload, &paths)) {
            for (const std::string& p : paths) {
                if (p.size() > 255)
                    std::abort();
            }
        }
        std::string again = encode(f.type, f.payload);
        Frame back;
        if (take(again, back) != 1 || back.type != f.type || back.payload != f.payload || !again.empty())
            std::abort();
    }
    return 0;
}
