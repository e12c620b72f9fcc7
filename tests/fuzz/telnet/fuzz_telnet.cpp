// The Telnet decoder on what a server sends. The first byte of an input
// chooses where the rest is cut in two; the two pieces must give exactly what
// the whole gives (a command split across reads is completed), the text is
// never longer than the input, and every answer is a refusal: IAC DONT x for
// WILL x, IAC WONT x for DO x, nothing else, and each at most once (a request
// repeated is not answered again).
#include "TelnetCodes.h"
#include "TelnetDecoder.h"

#include <bitset>
#include <cstdint>
#include <cstdlib>

using namespace TelnetCode;

namespace {

void checkReplies(const QByteArray& replies)
{
    if (replies.size() % 3 != 0)
        std::abort();
    std::bitset<512> sent;
    for (int i = 0; i < replies.size(); i += 3) {
        const auto verb = static_cast<std::uint8_t>(replies.at(i + 1));
        if (static_cast<std::uint8_t>(replies.at(i)) != IAC || (verb != DONT && verb != WONT))
            std::abort();
        const std::size_t which = (verb == DONT ? 256u : 0u) + static_cast<std::uint8_t>(replies.at(i + 2));
        if (sent.test(which))
            std::abort();
        sent.set(which);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    const int cut = input.isEmpty() ? 0 : data[0] % (input.size() + 1);

    TelnetDecoder whole;
    QByteArray wholeReplies;
    const QByteArray text = whole.decode(input, wholeReplies);
    if (text.size() > input.size())
        std::abort();
    checkReplies(wholeReplies);

    TelnetDecoder split;
    QByteArray splitReplies;
    QByteArray splitText = split.decode(input.left(cut), splitReplies);
    splitText += split.decode(input.mid(cut), splitReplies);
    if (splitText != text || splitReplies != wholeReplies)
        std::abort();
    return 0;
}
