// The panel headset's cost on the link thread. The simulated panel sends a
// microphone packet (80 bytes of a 1 kHz tone, in reports of 62 and 18
// bytes) every 10 ms; for each, the link thread decodes it, runs the
// callback (which queues 480 samples of a stereo tone, as the bridge's
// listener would), takes them from the headphone ring and encodes and
// sends them as three reports. Over the run (60 s, or the seconds given)
// the link thread's CPU time is read from its own clock; then, in the same
// run, a plain libopus loop decodes and encodes the same number of blocks
// (the reference). Printed side by side with their ratio.
//   bench_pultex2_headset [seconds]

#include "Pultex2.h"
#include "SimPultex2.h"
#include "hid_backend.h"

#include <QCoreApplication>

#include <opus.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::atomic<bool> haveLink{false};
pthread_t linkThread;

// The reference: decode the same microphone packets and encode the same
// stereo blocks with libopus directly, on this thread.
double referenceMs(long blocks)
{
    int error = 0;
    OpusEncoder* mic = opus_encoder_create(48000, 1, OPUS_APPLICATION_AUDIO, &error);
    opus_encoder_ctl(mic, OPUS_SET_VBR(0));
    opus_encoder_ctl(mic, OPUS_SET_BITRATE(64000));
    std::vector<std::vector<unsigned char>> packets(100, std::vector<unsigned char>(80));
    std::vector<float> mono(480);
    std::size_t phase = 0;
    for (auto& p : packets) {
        for (float& s : mono)
            s = 0.5f * float(std::sin(2.0 * M_PI * 1000.0 * double(phase++) / 48000.0));
        if (opus_encode_float(mic, mono.data(), 480, p.data(), 80) != 80)
            std::printf("reference: a microphone packet is not 80 bytes\n");
    }
    opus_encoder_destroy(mic);

    OpusDecoder* decoder = opus_decoder_create(48000, 1, &error);
    OpusEncoder* phone = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &error);
    opus_encoder_ctl(phone, OPUS_SET_VBR(0));
    opus_encoder_ctl(phone, OPUS_SET_BITRATE(128000));
    std::vector<float> pcm(480), stereo(960);
    unsigned char out[200];
    long bytes = 0, samples = 0;
    const double start = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    for (long b = 0; b < blocks; ++b) {
        samples += opus_decode_float(decoder, packets[std::size_t(b % 100)].data(), 80, pcm.data(), 480, 0);
        for (std::size_t i = 0; i < 480; ++i, ++phase) {
            const float v = 0.25f * float(std::sin(2.0 * M_PI * 700.0 * double(phase) / 48000.0));
            stereo[2 * i] = v;
            stereo[2 * i + 1] = -v;
        }
        bytes += opus_encode_float(phone, stereo.data(), 480, out, 200);
    }
    const double ms = cpuMs(CLOCK_THREAD_CPUTIME_ID) - start;
    opus_decoder_destroy(decoder);
    opus_encoder_destroy(phone);
    if (bytes != 160 * blocks || samples != 480 * blocks)
        std::printf("reference: %ld bytes encoded, %ld samples decoded for %ld blocks\n", bytes, samples, blocks);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

    auto sim = std::make_shared<SimPultex2>("sim-pultex2/1");
    hid_api::set_backend(sim);
    sim->setQuiet(true);
    long blocks = 0;
    double linkMs = 0.0;
    std::int64_t micPackets = 0, phoneReports = 0;
    {
        Pultex2 panel;
        std::atomic<long> seen{0};
        std::vector<std::complex<float>> rx(480);
        std::size_t phase = 0;
        panel.setCallback([&](gsl::span<std::complex<float>>) {
            if (!haveLink.load()) {
                linkThread = pthread_self();
                haveLink.store(true);
            }
            for (auto& s : rx) {
                const float v = 0.25f * float(std::sin(2.0 * M_PI * 700.0 * double(phase++) / 48000.0));
                s = {v, -v};
            }
            panel.write(rx);
            seen.fetch_add(1);
        });
        if (!panel.open(QStringLiteral("sim-pultex2/1"))) {
            std::fprintf(stderr, "the simulated panel does not open\n");
            return 1;
        }
        sim->setMicPaced(true);
        while (!haveLink.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        clockid_t clock;
        pthread_getcpuclockid(linkThread, &clock);
        const double start = cpuMs(clock);
        const long startBlocks = seen.load();
        const std::int64_t startPackets = sim->micPacketsSent();
        const std::int64_t startReports = sim->phoneReports();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        linkMs = cpuMs(clock) - start;
        blocks = seen.load() - startBlocks;
        micPackets = sim->micPacketsSent() - startPackets;
        phoneReports = sim->phoneReports() - startReports;
        sim->setMicPaced(false);
        panel.close();
    }
    hid_api::set_backend(nullptr);

    const double refMs = referenceMs(blocks);
    std::printf("panel headset, %d s of streaming at 48000 Hz, 10 ms blocks\n", seconds);
    std::printf("  microphone: %lld packets (%.1f reports/s), headphones: %lld reports (%.1f/s), %ld blocks\n",
                static_cast<long long>(micPackets), 2.0 * double(micPackets) / seconds,
                static_cast<long long>(phoneReports), double(phoneReports) / seconds, blocks);
    std::printf("  %-34s %10.1f ms CPU  %6.3f %% of one core  %7.1f us/block\n", "link thread (ours)", linkMs,
                100.0 * linkMs / (1000.0 * seconds), 1000.0 * linkMs / double(std::max(blocks, 1L)));
    std::printf("  %-34s %10.1f ms CPU  %6.3f %% of one core  %7.1f us/block\n", "libopus decode+encode (reference)",
                refMs, 100.0 * refMs / (1000.0 * seconds), 1000.0 * refMs / double(std::max(blocks, 1L)));
    std::printf("  ratio ours / reference: %.2f\n", refMs > 0.0 ? linkMs / refMs : 0.0);
    return 0;
}
