// The sample stream's datagram handling under libFuzzer: every datagram goes
// through StreamKalyx2::handleDatagram, as the stream thread hands it over,
// and what that queues for the workers runs through the workers' handlers
// (receive processing, band-scope assembly, sensors, buttons) on this
// thread. The stream is never opened: no socket, no thread.
//
// An input is one or more datagrams separated by the four bytes 7F 'D' 'G'
// 7F. A part of exactly one byte is no datagram but a switch: bit 0 transmit
// mode, bit 1 audio off, bit 2 restarts the receive count, bit 3 the
// transmit count, bit 4 lets the receive hold's time pass (what it holds
// goes on, missing numbers concealed). Every input starts from a fresh
// stream state.
//
// Beyond "no crash": each reply echoes its packet's header and is either
// header-only or a full 1200-byte payload, and the engine only ever gets
// whole blocks of in-range samples.
#include "Control/driver/Stream/StreamEngineAbstract.h"
#include "Control/driver/Stream/StreamKalyx2.h"
#include "Control/driver/Stream/StreamPackets.h"
#include "TestSensors.h"

#include <QCoreApplication>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

const char marker[4] = {'\x7F', 'D', 'G', '\x7F'};

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_stream: %s\n", what);
    std::abort();
}

bool inRange(const Kestrova::complex<double>& x, double limit)
{
    return std::abs(x.re) <= limit && std::abs(x.im) <= limit;
}

// Checks what the stream hands it and answers with values at and beyond
// full scale, so the reply conversion's limits are reached.
class CheckingEngine : public StreamEngineAbstract
{
public:
    bool processRx(Samples* rx, Samples& audio, unsigned int, unsigned int count) override
    {
        if (count < 1 || count > 2 || audio.size() != kalyx2::stream::pairsPerPacket)
            fail("receive call with a wrong receiver count or audio block");
        for (unsigned r = 0; r < count; ++r) {
            if (rx[r].size() != kalyx2::stream::pairsPerPacket)
                fail("receive block of a wrong size");
            for (const auto& x : rx[r])
                if (!inRange(x, 1.0 + 1e-6))
                    fail("receive sample beyond full scale");
        }
        ++m_calls;
        for (int i = 0; i < audio.size(); ++i) {
            audio[i].re = (i % 3 - 1) * 1.5;
            audio[i].im = i % 7 == 0 ? std::nan("") : -0.25;
        }
        return m_calls % 2 == 0;
    }

    bool processTx(TxSamples& in, TxSamples& out) override
    {
        if (in.size() != TxSamples::size_type(kalyx2::stream::pairsPerPacket) || out.size() != in.size())
            fail("transmit call with a wrong block size");
        for (std::size_t i = 0; i < in.size(); ++i) {
            if (!inRange(in[i], 1.0 + 1e-6))
                fail("microphone sample beyond full scale");
            out[i].re = in[i].re * 3.0;
            out[i].im = -in[i].im;
        }
        return ++m_calls % 5 != 0;
    }

    void processBs(Samples& frame) override
    {
        const int n = frame.size();
        if (n == 0 || n > kalyx2::stream::bandScopeFragments * kalyx2::stream::bandScopePairs
            || n % kalyx2::stream::bandScopePairs != 0)
            fail("band-scope frame of a wrong size");
        if (++m_calls % 3 == 0)
            throw std::runtime_error("thread pool queue is full");
    }

private:
    unsigned m_calls = 0;
};

CheckingEngine* engine = nullptr;
StreamKalyx2* stream = nullptr;
TestSensors* sensors = nullptr;

void checkReply(const char* packet, const _STRHDR* reply)
{
    _STRHDR sent;
    std::memcpy(&sent, packet, sizeof sent);
    if (reply->hdr != sent.hdr || reply->type != sent.type || reply->seq != sent.seq
        || reply->channels != sent.channels || reply->rx != sent.rx)
        fail("reply does not echo the header");
    if (reply->len != 0 && reply->len != kalyx2::stream::payloadBytes)
        fail("reply length neither 0 nor 1200");
}

void feed(const char* data, std::size_t size)
{
    if (size == 1) {
        const unsigned s = static_cast<unsigned char>(data[0]);
        stream->setTrxMode((s & 1) != 0);
        stream->setAudioDisabled((s & 2) != 0);
        if (s & 4)
            stream->resetRxCnt();
        if (s & 8)
            stream->resetTxCnt();
        if (s & 16) {
            stream->releaseHeld(std::numeric_limits<qint64>::max() / 2);
            stream->processQueued();
        }
        return;
    }
    if (const _STRHDR* reply = stream->handleDatagram(data, static_cast<int>(size)))
        checkReply(data, reply);
    stream->processQueued();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    engine = new CheckingEngine;
    stream = new StreamKalyx2(engine);
    sensors = new TestSensors;
    stream->setSensors(sensors);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    stream->resetState();
    stream->setAudioDisabled(false);
    const char* data = reinterpret_cast<const char*>(bytes);
    const char* end = data + size;
    while (data <= end) {
        const void* at = memmem(data, static_cast<std::size_t>(end - data), marker, sizeof marker);
        const char* stop = at ? static_cast<const char*>(at) : end;
        feed(data, static_cast<std::size_t>(stop - data));
        if (!at)
            break;
        data = stop + sizeof marker;
    }
    return 0;
}
