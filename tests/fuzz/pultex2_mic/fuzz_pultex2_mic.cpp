// The microphone stream as the panel's reports reach it: the input is cut
// into reports of 63 bytes (the length byte, then the 62 payload bytes; the
// id is always 17), each handed to the stream's update on one thread, as
// the link thread does. Every block decoded goes to the callback, which
// checks it and encodes it back through the headphone stream, as the panel
// device does. Seeds: real packets of a tone (62 + 18 bytes, and split 40 +
// 40, 20 + 60 and four of 20, each also with a lost tail), one with a lost
// report, lengths beyond the report and empty reports.
#include "pultex2_stream.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class NullLink : public zq::pultex2::link_abstract
{
public:
    bool execute(zq::pultex2::cmd_abstract& command) override
    {
        const auto bytes = command.field();
        check(bytes.size() == zq::pultex2::write_size);
        check(bytes[1] == 16 && bytes[2] >= 1 && bytes[2] <= 62);
        ++reports;
        return true;
    }
    long reports = 0;
};

struct Rig
{
    NullLink link;
    zq::pultex2::command_phone_stream phone{link};
    zq::pultex2::command_mic_stream mic{link, [this](gsl::span<std::complex<float>> block) {
                                            check(block.size() == 480);
                                            for (const auto& s : block)
                                                check(s.real() == s.imag() && std::isfinite(s.real()));
                                            phone.write(block);
                                        }};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    if (size > 63 * 32)
        return 0;
    rig.mic.reset();
    for (size_t at = 0; at < size; at += 63) {
        zq::pultex2::cmd_abstract::frame report{};
        report[0] = 17;
        const size_t n = std::min<size_t>(63, size - at);
        std::memcpy(report.data() + 1, data + at, n);
        rig.mic.update(report);
    }
    return 0;
}
