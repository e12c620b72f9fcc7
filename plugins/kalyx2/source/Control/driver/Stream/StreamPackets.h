#pragma once

#include <QtGlobal>

// Datagram layouts of the sample stream. Every datagram starts with the
// 10-byte stream header; all multi-byte fields are little-endian, which the
// structures read directly on this little-endian platform. A structure is
// only laid over a buffer after the buffer's length has been checked.

#pragma pack(push, 1)

// The stream header.
struct _STRHDR
{
    quint16 hdr;      // not interpreted, copied unchanged into the reply
    quint16 type;     // one of kalyx2::stream::Type
    quint16 len;      // payload length: 1200 (samples follow) or 0 (header only)
    quint16 seq;      // sequence number; band-scope fragments carry their index here
    quint8 channels;  // number of receivers the radio streams
    quint8 rx;        // receiver whose samples the packet carries
};

// A sensor packet: supply current and voltage, temperature, transmit power, SWR.
struct adc_data
{
    _STRHDR hdr;
    quint8 reserved[4];
    quint16 current;    // hundredths of an ampere
    quint16 voltage;    // tenths of a volt
    float temperature;  // degrees Celsius
    float powerRms;     // watts
    float swr;          // ratio
    float powerPeak;    // watts
};

#pragma pack(pop)

static_assert(sizeof(_STRHDR) == 10, "stream header is 10 bytes");
static_assert(sizeof(adc_data) == 34, "sensor packet is 34 bytes");

namespace kalyx2 {
namespace stream {

enum Type : quint16 {
    Receive = 0xFFFE,   // 200 IQ pairs of one receiver, answered with audio
    Transmit = 0xFFFD,  // transmit request, answered with transmit IQ
    BandScope = 0xFFFC, // one of 16 band-scope fragments
    Sensors = 0x1F00,   // adc_data
    Buttons = 0x1F01    // button word at offset 18
};

constexpr int headerBytes = 10;
constexpr int payloadBytes = 1200;
constexpr int packetBytes = headerBytes + payloadBytes; // 1210
constexpr int pairsPerPacket = 200;
constexpr int sidePacketBytes = 34;                     // sensor and button packets
constexpr int bandScopePairs = 256;
constexpr int bandScopeBytes = headerBytes + 4 * bandScopePairs; // 1034
constexpr int bandScopeFragments = 16;
constexpr int buttonWordOffset = 18;

// 24-bit sample scale: 2^-31 * (1 + 2^-23).
constexpr double rxScale = 4.656613428188971e-10;
// 16-bit band-scope scale: 2^-31 * (1 + 2^-15).
constexpr double bandScopeScale = 4.656754985961486e-10;
constexpr double fullScale = 2147483647.0;

inline quint8* payload(_STRHDR* h) { return reinterpret_cast<quint8*>(h) + headerBytes; }
inline const quint8* payload(const _STRHDR* h) { return reinterpret_cast<const quint8*>(h) + headerBytes; }

} // namespace stream
} // namespace kalyx2
