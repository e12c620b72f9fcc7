#include "TciStreamHeader.h"

#include <QByteArray>
#include <QVector>

#include <cstdint>
#include <cstdlib>

using namespace Kestrova;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const int n = static_cast<int>(size);

    // Two transceivers served, as a connection set up for two, at 48000 Hz.
    QVector<complex<double>> samples;
    quint32 receiver = 0;
    TciStream::Refused why = TciStream::Refused::None;
    const int decoded = TciStream::decodeTransmit(bytes, n, 2, samples, receiver, 48000, &why);

    TciStreamHeader header;
    const bool hasHeader = TciStream::readHeader(bytes, n, header);
    if ((decoded >= 0) != (why == TciStream::Refused::None))
        std::abort();
    if (why == TciStream::Refused::Format && (!hasHeader || TciStream::formatBytes(header.format) != 0))
        std::abort();
    if (why == TciStream::Refused::Rate && (!hasHeader || header.sampleRate == 0 || header.sampleRate == 48000))
        std::abort();
    if (decoded >= 0) {
        // Only a whole transmit frame for a served transceiver, in a format
        // the protocol defines and at the connection's rate, decodes, to
        // exactly length / 2 samples that lie inside the message.
        const int width = hasHeader ? TciStream::formatBytes(header.format) : 0;
        if (!hasHeader || header.type != TciStream::TxAudio || header.receiver >= 2 || header.length == 0
            || width == 0 || (header.sampleRate != 0 && header.sampleRate != 48000)
            || receiver != header.receiver || decoded != static_cast<int>(header.length / 2)
            || samples.size() != decoded
            || static_cast<quint64>(TciStream::HeaderSize) + quint64(width) * header.length > size)
            std::abort();
        // The integer formats are within full scale.
        if (header.format != TciStream::FormatFloat32) {
            for (const complex<double>& s : samples)
                if (!(s.re >= -1.0 && s.re < 1.0 && s.im >= -1.0 && s.im < 1.0))
                    std::abort();
        }
        // The samples go out again as the same floats.
        QByteArray frame;
        TciStream::buildSamples(frame, TciStream::RxAudio, receiver, 48000, samples.constData(), decoded);
        if (frame.size() != TciStream::HeaderSize + 8 * decoded)
            std::abort();
    }
    return 0;
}
