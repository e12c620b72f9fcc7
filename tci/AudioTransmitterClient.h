#pragma once

#include "TciStreamClient.h"

#include <atomic>

// Transmit audio of one transceiver from one TCI connection, from the
// connection's audio rate to the device audio rate, with the transmit clock
// that decides when the connection asks its program for more. A pass never
// waits for room: with the output ring full it leaves the rest queued, and
// the device's next read posts again.
class AudioTransmitterClient : public TciStreamClient
{
    Q_OBJECT
public:
    // A request goes out only while the output ring holds at most this.
    static constexpr unsigned RequestLevel = 4095;

    explicit AudioTransmitterClient(unsigned long index, QObject* parent = nullptr);

    // Also sets the block: 2048 samples at 48000 Hz, 1024 at 24000 Hz, 512
    // at any other rate, and the period (block / rate, seconds).
    void setSrcSampleRate(double rate);
    unsigned long blockLength() const;
    float period() const;

    // Empties both rings and the filter histories, after a running pass.
    void clear();
    // Asks for audio at once when open.
    void chronoClockReset();
    // Adds `elapsed` seconds; a full period asks for audio when the output
    // ring holds at most RequestLevel samples.
    void chronoClock(float elapsed);

signals:
    void needSignal(int rx);

private:
    std::atomic<unsigned long> m_block{2048};
    std::atomic<float> m_period{2048.0f / 48000.0f};
    float m_clock = 0.0f; // the device's transmit thread only
};
