/*
 * Acts as the audio side of a headset: it encodes a mono sine with Opus and cuts each packet into
 * 64-byte reports, and it joins headphone payloads into packets that it decodes to stereo blocks.
 * If a codec cannot be created, the microphone yields no reports and each headphone packet counts
 * as an error.
 */
#include "SimHeadset.h"

#include <opus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

SimHeadset::SimHeadset()
{
    int error = OPUS_OK;
    m_encoder = opus_encoder_create(sampleRate, 1, OPUS_APPLICATION_AUDIO, &error);
    if (m_encoder) {
        opus_encoder_ctl(m_encoder, OPUS_SET_VBR(0));
        opus_encoder_ctl(m_encoder, OPUS_SET_BITRATE(micBitrate));
    } else {
        std::fprintf(stderr, "sim_pultex2: microphone encoder: %s\n", opus_strerror(error));
    }
    m_decoder = opus_decoder_create(sampleRate, 2, &error);
    if (!m_decoder)
        std::fprintf(stderr, "sim_pultex2: headphone decoder: %s\n", opus_strerror(error));
}

SimHeadset::~SimHeadset()
{
    if (m_encoder)
        opus_encoder_destroy(m_encoder);
    if (m_decoder)
        opus_decoder_destroy(m_decoder);
}

void SimHeadset::setTone(double hz, double dbfs)
{
    m_hz = hz;
    // Converts decibels to a linear factor: -20 gives 0.1. The phase is left alone, so a new tone
    // carries on from the old one.
    m_amplitude = std::pow(10.0, dbfs / 20.0);
}

QList<QByteArray> SimHeadset::nextMicReports()
{
    float pcm[blockSamples];
    const double step = 2.0 * M_PI * m_hz / sampleRate;
    for (float& s : pcm) {
        s = m_hz > 0.0 ? float(m_amplitude * std::sin(m_phase)) : 0.0f;
        // The phase persists between calls, which keeps the sine continuous across blocks;
        // wrapping keeps it small and precise.
        m_phase = std::fmod(m_phase + step, 2.0 * M_PI);
    }
    unsigned char packet[micPacketBytes];
    const int n = m_encoder ? opus_encode_float(m_encoder, pcm, blockSamples, packet, micPacketBytes) : -1;
    QList<QByteArray> reports;
    if (n < 1)
        return reports;
    std::size_t part = 0;
    for (int at = 0, length = 0; at < n; at += length, ++part) {
        // Two of the 64 bytes are header, leaving 62. Without a split, 150 bytes go out as 62, 62
        // and 26. The lower clamp of 1 guarantees that the loop advances.
        length = part < m_split.size() ? std::clamp(m_split[part], 1, 62) : 62;
        length = std::min(length, n - at);
        QByteArray r(64, '\0');
        r[0] = char(17);
        r[1] = char(length);
        std::copy(packet + at, packet + at + length, r.begin() + 2);
        reports << r;
    }
    return reports;
}

void SimHeadset::setPhonePacketBytes(int bytes)
{
    if (bytes > 0)
        m_phoneBytes = bytes;
}

void SimHeadset::takePhoneReport(const std::uint8_t* payload, int length)
{
    ++m_reports;
    if (!m_decode)
        return;
    m_lengths.push_back(length);
    m_packet.insert(m_packet.end(), payload, payload + length);
    // Packets are delimited by size alone: with m_phoneBytes at 120, the third 40-byte payload
    // triggers decoding.
    if (int(m_packet.size()) < m_phoneBytes)
        return;
    float pcm[2 * blockSamples];
    const int n = m_decoder ? opus_decode_float(m_decoder, m_packet.data(), opus_int32(m_packet.size()), pcm,
                                                blockSamples, 0)
                            : -1;
    // Cleared before the error check, so a bad packet cannot spill into the next.
    m_packet.clear();
    if (n < 1) {
        ++m_errors;
        return;
    }
    Block block(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        block[std::size_t(i)] = {pcm[2 * i], pcm[2 * i + 1]};
    m_blocks.push_back(std::move(block));
}

void SimHeadset::clearPhone()
{
    m_packet.clear();
    m_blocks.clear();
    m_lengths.clear();
    m_reports = 0;
    m_errors = 0;
}
