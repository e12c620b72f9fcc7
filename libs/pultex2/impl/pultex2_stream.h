#pragma once

// The panel headset's two Opus streams, 48000 Hz in blocks of 480 samples
// (10 ms). The microphone arrives in reports with id 17: at most 62 bytes
// each, collected until a whole packet is there, then decoded into one mono
// block. The headphones go out in reports with id 16: each block is encoded
// (stereo, constant 128000 bit/s, so 160 bytes a block) and sent in reports
// of at most 62 bytes. Both run on the link thread, one block after another.

#include "pultex2_cmd.h"
#include "zq_ring.h"

#include <gsl/span>

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

namespace zq {
namespace pultex2 {

namespace headset {

constexpr int sample_rate = 48000;
constexpr std::size_t block_samples = 480; // 10 ms
// The microphone stream: 64000 bit/s at 10 ms a packet.
constexpr std::size_t mic_packet_bytes = 80;
// The headphone stream: constant bit rate, 160 bytes a 480-sample block.
constexpr int phone_bitrate = 128000;
constexpr std::size_t phone_encode_max = 200;
constexpr std::size_t phone_ring_bytes = 800;

} // namespace headset

// Headphone stream (id 16): write() encodes one block and sends it.
// Reports with this id from the panel are ignored.
class command_phone_stream : public cmd_abstract
{
public:
    struct stereo_t
    {
        float left;
        float right;
    };

    explicit command_phone_stream(link_abstract& owner);
    ~command_phone_stream() override;

    gsl::span<const std::uint8_t> field() const override { return m_buffer; }
    std::uint8_t cmd() const override { return std::uint8_t(Commands::PhoneStream); }
    void update(const frame&) override {}

    // Encodes the samples (real part left, imaginary part right) as one
    // frame and sends the packet in reports of at most 62 bytes. A block
    // that does not encode (a length Opus does not take, no encoder) is
    // dropped without trace. Link thread; no allocation once a block of the
    // same length has passed.
    bool write(gsl::span<const std::complex<float>> samples);

private:
    std::array<std::uint8_t, write_size> m_buffer{};
    OpusEncoder* m_encoder = nullptr;
    std::vector<stereo_t> m_stereo;
    std::array<std::uint8_t, headset::phone_encode_max> m_encoded{};
    zq::containers::ring_array<std::uint8_t, headset::phone_ring_bytes> m_bytes;
    std::vector<std::uint8_t> m_report;
};

// Microphone stream (id 17): collects the reports' payload into packets and
// hands each decoded block to the callback (on the link thread).
//
// A report gives at most 62 bytes, whatever its length byte says; one with
// none is passed over. The panel may split a packet over its reports as it
// likes (62 + 18, 40 + 40, 20 + 60, four of 20, ...), but a report holds
// bytes of one packet only. A packet is decoded once 80 bytes are
// collected. After a lost report the collection finds its step again:
// - a report that would take it beyond 80 bytes cannot finish the packet
//   under way (its tail was lost): the oldest reports go until it fits;
// - 80 bytes that do not read as an Opus packet of at most one block began
//   inside a packet (its head was lost): the first report goes and the
//   collection waits for more.
// With equal reports (40 + 40) the first of those cannot tell a lost tail,
// and bytes from inside a packet may read as a packet by chance (a few in a
// hundred): then one block is decoded from two packets' bytes, and the
// stream is back in step with the packet after it. The decoder predicts
// each frame from the ones before, so the sound takes a few blocks more to
// settle.
class command_mic_stream : public cmd_abstract
{
public:
    using callback_t = std::function<void(gsl::span<std::complex<float>>)>;

    command_mic_stream(link_abstract& owner, callback_t callback);
    ~command_mic_stream() override;

    gsl::span<const std::uint8_t> field() const override { return {}; }
    std::uint8_t cmd() const override { return std::uint8_t(Commands::MicStream); }
    void update(const frame& report) override;

    // Forgets the bytes of a packet under way. Only while the link is
    // stopped (the panel's open).
    void reset()
    {
        m_packet.clear();
        m_reports = 0;
    }

private:
    // Drops the first `count` reports of the collection.
    void dropReports(std::size_t count);
    void decode();

    callback_t m_callback;
    OpusDecoder* m_decoder = nullptr;
    std::vector<std::complex<float>> m_block;
    std::vector<float> m_pcm;
    std::vector<std::uint8_t> m_packet;
    // Where each collected report begins in m_packet (every report brings
    // at least one byte, so a packet has at most 80 of them).
    std::array<std::uint8_t, headset::mic_packet_bytes> m_starts{};
    std::size_t m_reports = 0;
};

} // namespace pultex2
} // namespace zq
