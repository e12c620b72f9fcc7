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

    // Two transceivers served, as a connection set up for two.
    QVector<complex<double>> samples;
    quint32 receiver = 0;
    const int decoded = TciStream::decodeTransmit(bytes, n, 2, samples, receiver);

    TciStreamHeader header;
    const bool hasHeader = TciStream::readHeader(bytes, n, header);
    if (decoded >= 0) {
        // Only a whole transmit frame for a served transceiver decodes, to
        // exactly length / 2 samples that lie inside the message.
        if (!hasHeader || header.type != TciStream::TxAudio || header.receiver >= 2 || header.length == 0
            || receiver != header.receiver || decoded != static_cast<int>(header.length / 2)
            || samples.size() != decoded
            || static_cast<quint64>(TciStream::HeaderSize) + 4ull * header.length > size)
            std::abort();
        // The samples go out again as the same floats.
        QByteArray frame;
        TciStream::buildSamples(frame, TciStream::RxAudio, receiver, 48000, samples.constData(), decoded);
        if (frame.size() != TciStream::HeaderSize + 8 * decoded)
            std::abort();
    }
    return 0;
}
