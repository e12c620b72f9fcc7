// A JACK recorder that knows when its recording began: it captures two
// ports for a given number of frames into a raw file (32-bit float,
// interleaved stereo) and tells the monotonic time of the first frame it
// holds, so a test can place what it hears on the clock of its requests.
//
//   clocked_rec FILE FRAMES PORT1 [PORT2]
//
// Prints on standard output, one line each:
//   "clock OFFSET_NS"  JACK's clock less CLOCK_MONOTONIC, read side by side.
//                      JACK's system clock is CLOCK_MONOTONIC_RAW, which NTP
//                      does not slew: the two differ by an offset that may
//                      drift by some parts per million. Every time told here
//                      is on CLOCK_MONOTONIC, JACK's less this offset. Told
//                      again at the end (a second "clock" line, before
//                      "first"), so a caller can see that it held.
//   "ready"            the ports are connected and the recording runs
//   "first NS"         CLOCK_MONOTONIC of the file's first frame, ns: the
//                      start of the JACK cycle that carried it, by JACK's
//                      frame clock
//   "wake MAX_NS"      how much later than its cycle's start, at most, the
//                      process callback ran
//   "done FRAMES"      the file is written
// FILE.cycles gets one line per JACK cycle, "INDEX NS START_NS": the frame
// of the file at which the cycle begins, when its process callback ran here
// (just after the program's, whose output it reads) and the cycle's start by
// JACK's frame clock, all on the monotonic clock. The callback's own time is
// the one to place the file by: a synchronous server that waits for a late
// client holds the cycle up, and the frame clock, a smoothed estimate,
// follows that only slowly.
// and exits 0; on any failure a line "error ..." and exit 1. It ends by
// itself once FRAMES frames are in, or after FRAMES/rate + 60 s at most.

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

std::int64_t monotonicNs();

// JACK's clock less CLOCK_MONOTONIC, from the closest of a few side-by-side
// readings.
std::int64_t clockOffsetNs()
{
    std::int64_t offset = 0;
    std::int64_t best = -1;
    for (int i = 0; i < 20; ++i) {
        const std::int64_t a = monotonicNs();
        const std::int64_t j = std::int64_t(jack_get_time()) * 1000;
        const std::int64_t b = monotonicNs();
        if (best < 0 || b - a < best) {
            best = b - a;
            offset = j - (a + b) / 2;
        }
    }
    return offset;
}

struct Recorder
{
    jack_client_t* client = nullptr;
    jack_port_t* in[2] = {nullptr, nullptr};
    std::vector<float> data; // interleaved, FRAMES x 2
    std::size_t frames = 0;
    std::atomic<bool> armed{false};
    std::atomic<std::size_t> filled{0};
    // Per cycle: the file frame it begins at, its start (JACK's clock, us)
    // and when its callback ran (CLOCK_MONOTONIC, ns).
    struct Cycle
    {
        std::size_t index;
        jack_time_t startUs;
        std::int64_t wokeNs;
    };
    std::vector<Cycle> cycles;
    std::atomic<std::size_t> cycleCount{0};
};

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int process(jack_nframes_t n, void* arg)
{
    auto* r = static_cast<Recorder*>(arg);
    if (!r->armed.load(std::memory_order_acquire))
        return 0;
    const std::int64_t woke = monotonicNs();
    std::size_t at = r->filled.load(std::memory_order_relaxed);
    if (at >= r->frames)
        return 0;
    // The time of this cycle's first frame: what the ports hold now was made
    // for it.
    const std::size_t c = r->cycleCount.load(std::memory_order_relaxed);
    if (c < r->cycles.size()) {
        r->cycles[c] = {at, jack_frames_to_time(r->client, jack_last_frame_time(r->client)), woke};
        r->cycleCount.store(c + 1, std::memory_order_release);
    }
    const auto* left = static_cast<const float*>(jack_port_get_buffer(r->in[0], n));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(r->in[1], n));
    const std::size_t take = std::min<std::size_t>(n, r->frames - at);
    for (std::size_t i = 0; i < take; ++i) {
        r->data[2 * (at + i)] = left[i];
        r->data[2 * (at + i) + 1] = right[i];
    }
    r->filled.store(at + take, std::memory_order_release);
    return 0;
}

int fail(const char* what)
{
    std::printf("error %s\n", what);
    std::fflush(stdout);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return fail("usage: clocked_rec FILE FRAMES PORT1 [PORT2]");
    const char* file = argv[1];
    const long long frames = std::atoll(argv[2]);
    if (frames <= 0 || frames > 48000LL * 600)
        return fail("frames out of range");
    const char* sources[2] = {argv[3], argc > 4 ? argv[4] : argv[3]};

    Recorder r;
    r.frames = std::size_t(frames);
    r.data.assign(r.frames * 2, 0.0f);
    r.cycles.resize(r.frames / 16 + 16);
    jack_status_t status{};
    r.client = jack_client_open("clocked_rec", JackNoStartServer, &status);
    if (r.client == nullptr)
        return fail("no JACK server");
    const std::int64_t offset = clockOffsetNs();
    std::printf("clock %lld\n", static_cast<long long>(offset));
    std::fflush(stdout);

    r.in[0] = jack_port_register(r.client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    r.in[1] = jack_port_register(r.client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (r.in[0] == nullptr || r.in[1] == nullptr)
        return fail("ports not registered");
    jack_set_process_callback(r.client, process, &r);
    if (jack_activate(r.client) != 0)
        return fail("not activated");
    if (jack_connect(r.client, sources[0], jack_port_name(r.in[0])) != 0 ||
        jack_connect(r.client, sources[1], jack_port_name(r.in[1])) != 0) {
        jack_client_close(r.client);
        return fail("ports not connected");
    }
    r.armed.store(true, std::memory_order_release);
    std::printf("ready\n");
    std::fflush(stdout);

    const double rate = double(jack_get_sample_rate(r.client));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::int64_t(double(frames) / rate * 1000.0) + 60000);
    while (r.filled.load(std::memory_order_acquire) < r.frames && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::size_t got = r.filled.load(std::memory_order_acquire);
    std::printf("clock %lld\n", static_cast<long long>(clockOffsetNs()));
    jack_deactivate(r.client);
    jack_client_close(r.client);
    const std::size_t cycles = r.cycleCount.load(std::memory_order_acquire);
    if (got < r.frames || cycles == 0)
        return fail("recording incomplete");
    std::int64_t wake = 0;
    const std::string cycleFile = std::string(file) + ".cycles";
    FILE* list = std::fopen(cycleFile.c_str(), "w");
    if (list == nullptr)
        return fail(std::strerror(errno));
    for (std::size_t i = 0; i < cycles; ++i) {
        const std::int64_t startNs = std::int64_t(r.cycles[i].startUs) * 1000 - offset;
        wake = std::max(wake, r.cycles[i].wokeNs - startNs);
        std::fprintf(list, "%zu %lld %lld\n", r.cycles[i].index, static_cast<long long>(r.cycles[i].wokeNs),
                     static_cast<long long>(startNs));
    }
    if (std::fclose(list) != 0)
        return fail("cycle list not written");
    std::printf("first %lld\n", static_cast<long long>(std::int64_t(r.cycles[0].startUs) * 1000 - offset));
    std::printf("wake %lld\n", static_cast<long long>(wake));

    FILE* out = std::fopen(file, "wb");
    if (out == nullptr)
        return fail(std::strerror(errno));
    const std::size_t wrote = std::fwrite(r.data.data(), sizeof(float), r.data.size(), out);
    if (std::fclose(out) != 0 || wrote != r.data.size())
        return fail("file not written");
    std::printf("done %zu\n", got);
    std::fflush(stdout);
    return 0;
}
