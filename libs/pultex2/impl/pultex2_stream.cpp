/*
 * Turns sample blocks into Opus bytes for the headphones and incoming report bytes back into
 * blocks for the microphone. On the way out, write() passes each encoded packet through a ring and
 * cuts it into reports for the link. On the way in, update() gathers payloads in m_packet, sheds
 * the oldest reports when the collection can't be one packet, and lets decode() hand a finished
 * block to the callback. If Opus gives no codec, a warning is logged and blocks are dropped.
 */
#include "pultex2_stream.h"

#include <QtGlobal>

#include <opus.h>

#include <algorithm>

namespace zq {
namespace pultex2 {

command_phone_stream::command_phone_stream(link_abstract& owner) : cmd_abstract(owner)
{
    int error = OPUS_OK;
    m_encoder = opus_encoder_create(headset::sample_rate, 2, OPUS_APPLICATION_AUDIO, &error);
    if (!m_encoder || error != OPUS_OK)
        qWarning("Pultex2: headphone encoder: %s", opus_strerror(error));
    m_buffer[1] = std::uint8_t(Commands::PhoneStream);
    m_report.reserve(payload_max);
    m_link.add(*this);
    if (m_encoder) {
        // With VBR off, each 480-sample block gives 128000 / 8 / 100 = 160 bytes, which fits both
        // m_encoded (200) and the ring (800).
        opus_encoder_ctl(m_encoder, OPUS_SET_VBR(0));
        opus_encoder_ctl(m_encoder, OPUS_SET_BITRATE(headset::phone_bitrate));
    }
}

command_phone_stream::~command_phone_stream()
{
    m_link.remove(*this);
    if (m_encoder)
        opus_encoder_destroy(m_encoder);
}

bool command_phone_stream::write(gsl::span<const std::complex<float>> samples)
{
    // False leaves the block unencoded and the encoder's state untouched. True doesn't prove a
    // send, since a block that fails to encode returns it too.
    if (m_pending.load())
        return false;
    m_stereo.resize(std::size_t(samples.size()));
    for (std::size_t i = 0; i < m_stereo.size(); ++i)
        m_stereo[i] = {samples[i].real(), samples[i].imag()};
    // Opus wants interleaved floats, which stereo_t's two members supply; the length counts
    // samples per channel, so 480 for 960 floats.
    const int encoded = m_encoder ? opus_encode_float(m_encoder, &m_stereo.data()->left, int(m_stereo.size()),
                                                      m_encoded.data(), opus_int32(m_encoded.size()))
                                  : OPUS_ALLOC_FAIL;
    if (encoded < 1)
        return true;
    m_bytes.write(gsl::span<const std::uint8_t>(m_encoded.data(), std::size_t(encoded)));
    while (const std::size_t stored = m_bytes.stored()) {
        // The ring's read takes nothing if asked for more than it holds, so an oversized m_report
        // would keep this loop from ending. A packet of 160 bytes leaves as 62, 62 and 36.
        m_report.resize(std::min(stored, payload_max));
        m_bytes.read(m_report);
        std::copy(m_report.begin(), m_report.end(), m_buffer.begin() + 3);
        m_buffer[2] = std::uint8_t(m_report.size());
        m_link.execute(*this);
    }
    return true;
}

command_mic_stream::command_mic_stream(link_abstract& owner, callback_t callback)
    : cmd_abstract(owner), m_callback(std::move(callback))
{
    detail::require(bool(m_callback), "m_callback");
    int error = OPUS_OK;
    m_decoder = opus_decoder_create(headset::sample_rate, 1, &error);
    if (!m_decoder || error != OPUS_OK)
        qWarning("Pultex2: microphone decoder: %s", opus_strerror(error));
    m_block.resize(headset::block_samples);
    m_pcm.resize(headset::block_samples);
    m_packet.reserve(headset::mic_packet_bytes);
    m_link.add(*this);
}

command_mic_stream::~command_mic_stream()
{
    // Leaves the link before the decoder goes, because update() reaches it through decode().
    m_link.remove(*this);
    if (m_decoder)
        opus_decoder_destroy(m_decoder);
}

void command_mic_stream::update(const frame& report)
{
    const std::size_t length = std::min<std::size_t>(report[1], payload_max);
    if (length == 0)
        return;
    // Beyond one packet: what was collected lost its tail.
    std::size_t gone = 0;
    // Finds the fewest oldest reports to shed. With starts 0, 20, 40 and 60 bytes held, a report
    // of 40 makes 100; without the first it makes 80 and fits.
    while (gone < m_reports && m_packet.size() - m_starts[gone] + length > headset::mic_packet_bytes)
        ++gone;
    dropReports(gone);
    m_starts[m_reports++] = std::uint8_t(m_packet.size());
    m_packet.insert(m_packet.end(), report.begin() + 2, report.begin() + 2 + std::ptrdiff_t(length));
    if (m_packet.size() < headset::mic_packet_bytes)
        return;
    // A packet begins with its table of contents; bytes from the middle of
    // one rarely read as a packet of at most one block.
    const unsigned char* data = m_packet.data();
    const auto size = opus_int32(m_packet.size());
    unsigned char toc = 0;
    const unsigned char* frames[48];
    opus_int16 sizes[48];
    const int samples = opus_packet_get_nb_samples(data, size, headset::sample_rate);
    // The sample count comes from the packet's first bytes alone, while parsing also checks the
    // frame lengths against the size.
    if (opus_packet_parse(data, size, &toc, frames, sizes, nullptr) < 1 || samples < 1 ||
        std::size_t(samples) > headset::block_samples) {
        // If a 62-byte head is lost, its 18-byte tail joins the next 62. Dropping just the 18
        // keeps that next head, ready for its own tail.
        dropReports(1);
        return;
    }
    decode();
}

void command_mic_stream::dropReports(std::size_t count)
{
    if (count == 0)
        return;
    if (count >= m_reports) {
        reset();
        return;
    }
    const std::size_t from = m_starts[count];
    m_packet.erase(m_packet.begin(), m_packet.begin() + std::ptrdiff_t(from));
    // Offsets are rebased to the shortened packet: dropping one of 0, 20, 40 leaves 0, 20.
    for (std::size_t i = count; i < m_reports; ++i)
        m_starts[i - count] = std::uint8_t(m_starts[i] - from);
    m_reports -= count;
}

void command_mic_stream::decode()
{
    const int decoded = m_decoder ? opus_decode_float(m_decoder, m_packet.data(), opus_int32(m_packet.size()),
                                                      m_pcm.data(), int(m_pcm.size()), 0)
                                  : OPUS_ALLOC_FAIL;
    // Cleared after the decoder has read the bytes but before the early return, so a failed packet
    // can't leak into the next.
    reset();
    if (decoded < 1)
        return;
    const std::size_t count = std::min(std::size_t(decoded), m_block.size());
    for (std::size_t i = 0; i < count; ++i)
        m_block[i] = {m_pcm[i], m_pcm[i]};
    // A shorter packet (Opus frames of 2.5 or 5 ms) leaves silence after it.
    std::fill(m_block.begin() + std::ptrdiff_t(count), m_block.end(), std::complex<float>());
    // The span views m_block, which the next packet overwrites, so a callback that keeps samples
    // must copy them.
    m_callback(m_block);
}

} // namespace pultex2
} // namespace zq
