#pragma once

// The simulated panel's headset, as the panel's own codec does it with
// libopus. Microphone: a test tone (frequency and level settable, phase
// running on from packet to packet) encoded at 64000 bit/s, constant rate,
// 10 ms a packet, so 80 bytes a packet, sent as two reports of 62 and 18
// bytes with id 17, or split as a test sets (40 + 40, four of 20, ...). Headphones: the payload of every report with id 16 is
// collected into packets of the size announced with command 13 (160 bytes
// by default) and each packet decoded as one 480-sample stereo block.
//
// Not locked: its owner (SimPultex2) serialises the calls.

#include <QByteArray>
#include <QList>

#include <complex>
#include <cstdint>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

class SimHeadset
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int blockSamples = 480;
    static constexpr int micBitrate = 64000;
    static constexpr int micPacketBytes = 80;

    // A decoded headphone block: real part left, imaginary part right.
    using Block = std::vector<std::complex<float>>;

    SimHeadset();
    ~SimHeadset();
    SimHeadset(const SimHeadset&) = delete;
    SimHeadset& operator=(const SimHeadset&) = delete;

    // The microphone's tone; 0 Hz is silence at any level.
    void setTone(double hz, double dbfs);
    // The next 10 ms of the tone as the panel sends it: 64-byte reports with
    // id 17, of lengths 62 and 18 unless a split is set.
    QList<QByteArray> nextMicReports();
    // The payload lengths of a packet's reports, in order (each 1 to 62);
    // what they leave over goes in reports of 62 and the rest. Empty: 62 and
    // the rest.
    void setMicSplit(const std::vector<int>& lengths) { m_split = lengths; }

    // The headphone packet size (command 13's record, bytes 4..5).
    void setPhonePacketBytes(int bytes);
    // The payload of one report with id 16.
    void takePhoneReport(const std::uint8_t* payload, int length);
    // With decoding off only the reports are counted (the benchmark's panel
    // costs its writer nothing but the count).
    void setDecode(bool on) { m_decode = on; }

    const std::vector<Block>& phoneBlocks() const { return m_blocks; }
    const std::vector<int>& phoneReportLengths() const { return m_lengths; }
    std::int64_t phoneReports() const { return m_reports; }
    int phoneErrors() const { return m_errors; }
    void clearPhone();

private:
    OpusEncoder* m_encoder = nullptr;
    OpusDecoder* m_decoder = nullptr;
    double m_hz = 1000.0;
    double m_amplitude = 0.5011872336272722; // -6 dBFS
    double m_phase = 0.0;
    int m_phoneBytes = 160;
    std::vector<int> m_split;
    bool m_decode = true;
    std::vector<std::uint8_t> m_packet;
    std::vector<Block> m_blocks;
    std::vector<int> m_lengths;
    std::int64_t m_reports = 0;
    int m_errors = 0;
};
