#pragma once

#include "Complex.h"

#include <QVector>
#include <QtGlobal>

#include <vector>

// The signal-processing engine as the sample stream sees it: exactly the
// three calls the stream makes. The device's engine (DspKalyx2) implements
// it; the stream's tests put a recording engine in its place.
//
// Each call comes from one thread of the stream and works on the stream's
// own buffers, which keep their sizes between calls. An implementation may
// throw std::exception (a full task queue); the stream counts that as an
// engine failure and goes on.
class StreamEngineAbstract
{
public:
    using Samples = QVector<Kestrova::complex<double>>;
    using TxSamples = std::vector<Kestrova::complex<double>>;

    virtual ~StreamEngineAbstract();

    // Receive worker. rx[0] .. rx[count - 1] (count 1 or 2) hold the 200 IQ
    // samples of each receiver, scaled to -1 .. 1 with the preamp correction
    // applied; the engine may use them as scratch. True when `audio`
    // (200 samples, -1 .. 1) now holds the next audio block for the replies
    // to receive packets; false leaves it unchanged. The third argument is
    // not used.
    virtual bool processRx(Samples* rx, Samples& audio, unsigned int unused, unsigned int count) = 0;
    // Stream thread, between a transmit request and its reply. `in`: the
    // request's 200 microphone samples (-1 .. 1; may be overwritten); `out`
    // (200 samples) becomes the transmit IQ. False sends a header-only reply.
    virtual bool processTx(TxSamples& in, TxSamples& out) = 0;
    // Side worker: one assembled band-scope frame (up to 4096 samples),
    // scaled by the preamp correction and 0.1.
    virtual void processBs(Samples& frame) = 0;
    // Stream thread, as each receive packet arrives (before the hold, the
    // queue and the worker): the steady clock's moment, in seconds, and the
    // packets the radio had sent by then, counted from its numbers (from 0
    // again after a jump of the numbers), each of `channels` receivers'
    // packets in turn. What the radio's own clock is. Does nothing here.
    virtual void receiveArrival(double seconds, quint64 packets, unsigned int channels);

protected:
    StreamEngineAbstract() = default;
    StreamEngineAbstract(const StreamEngineAbstract&) = default;
    StreamEngineAbstract& operator=(const StreamEngineAbstract&) = default;
};
