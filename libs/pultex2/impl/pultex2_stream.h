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
// A report gives at most 62 bytes, whatever its length byte says. A packet
// is decoded once 80 bytes are collected; a report with fewer than 62
// payload bytes ends a packet, so that the bytes of a packet cut short (a
// lost report) are dropped instead of being joined to the next packet.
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
    void reset() { m_packet.clear(); }

private:
    callback_t m_callback;
    OpusDecoder* m_decoder = nullptr;
    std::vector<std::complex<float>> m_block;
    std::vector<float> m_pcm;
    std::vector<std::uint8_t> m_packet;
};

} // namespace pultex2
} // namespace zq
