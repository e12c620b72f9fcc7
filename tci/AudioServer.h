#pragma once

#include "AudioServerAbstract.h"

#include <atomic>
#include <mutex>
#include <vector>

class AudioClient;

// The process-wide audio stream server of the TCI side. The device plug-in
// writes receiver audio into it, which goes to the audio client of every
// attached TCI connection, and reads transmit audio from the first
// connection that holds a full block; it also passes on the device's
// transmit clock. With no client attached no transceiver is enabled, written
// audio goes nowhere and a read leaves the device to transmit silence. The
// thread is never started; every operation runs on its caller's thread.
// Lock order: the client lock, then a stream's ring or conversion lock.
class AudioServer : public AudioServerAbstract
{
    Q_OBJECT
public:
    // Built on first use (no parent), destroyed at exit; never null.
    static AudioServer* instance();

    ~AudioServer() override;

    // Bookkeeping only; each returns the previous state.
    bool open();
    bool close();
    bool isOpen() const;

    // Stored and reported only (1 at creation).
    void setReceivers(unsigned int count);
    unsigned int receivers() const;

    // Null and a listed client are ignored; a new client first gets the
    // source rate.
    void attach(AudioClient* client);
    // After it returns no call of this server runs inside the client.
    void detach(AudioClient* client);

    // Rate of the audio the device writes and reads, Hz (48000 at
    // creation), handed to every attached client; a rate that is not
    // positive is refused.
    void setSrcSampleRate(double rate) override;
    double srcSampleRate() const;

    // Whether one attached client streams receiver audio for that index.
    bool enable(uint transceiver) const override;
    void write(uint transceiver, Kestrova::complex<double>* samples, uint count) override;
    // The whole block from the first client, in attach order, that holds it.
    bool read(uint transceiver, Kestrova::complex<double>* samples, uint count) override;
    void chronoClockReset() override;
    void chronoClock(uint transceiver, float seconds) override;

private:
    AudioServer();

    std::atomic<bool> m_open{false};
    std::atomic<unsigned int> m_receivers{1};
    std::atomic<double> m_srcSampleRate{48000.0};
    std::vector<AudioClient*> m_clients;
    mutable std::mutex m_lock;
};
