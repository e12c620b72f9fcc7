// The local socket a D-Bus address leads to. Whatever the input, a socket
// found has a name, and that name written back as a "unix:" address of its
// kind, every byte escaped, reads back the same.
#include "SkimmerControlKeychain.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray address(reinterpret_cast<const char*>(data), int(size));
    const std::optional<SkimmerControlKeychain::BusSocket> socket = SkimmerControlKeychain::localSocketOf(address);
    if (!socket)
        return 0;
    if (socket->name.isEmpty())
        std::abort();
    QByteArray again = socket->abstract ? "unix:abstract=" : "unix:path=";
    for (const char c : socket->name)
        again += '%' + QByteArray(1, c).toHex();
    const std::optional<SkimmerControlKeychain::BusSocket> back = SkimmerControlKeychain::localSocketOf(again);
    if (!back || back->name != socket->name || back->abstract != socket->abstract)
        std::abort();
    return 0;
}
