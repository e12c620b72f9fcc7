#pragma once

#include <memory>
#include <vector>

class AudioReceiverClient;
class AudioTransmitterClient;

// The audio streams of one TCI connection: per transceiver a receiver
// stream (device audio rate to the connection's audio rate) and a
// transmitter stream (the other way). Set up on the connection's thread
// before the client is attached to the audio server.
class AudioClient
{
public:
    AudioClient();
    ~AudioClient();
    AudioClient(const AudioClient&) = delete;
    AudioClient& operator=(const AudioClient&) = delete;

    // Adds or releases receiver and transmitter streams to n of each.
    void setReceivers(unsigned long n);
    unsigned long receivers() const;
    unsigned long transmitters() const;
    // Device audio rate (Hz): receiver source and transmitter destination.
    void setSdrSampleRate(double rate);
    // The connection's audio rate (Hz); nothing when it is the one held.
    void setTciSampleRate(double rate);
    double sdrSampleRate() const;
    double tciSampleRate() const;
    // i must be below receivers() / transmitters().
    std::shared_ptr<AudioReceiverClient> receiver(unsigned long i) const;
    std::shared_ptr<AudioTransmitterClient> transmitter(unsigned long i) const;
    void chronoClockReset();
    // Nothing for a transmitter index beyond the streams.
    void chronoClock(unsigned int transmitter, float elapsed);
    // Closes every receiver stream, then every transmitter stream.
    void close();

private:
    double m_sdrRate = 44100.0;
    double m_tciRate = 48000.0;
    std::vector<std::shared_ptr<AudioReceiverClient>> m_receivers;
    std::vector<std::shared_ptr<AudioTransmitterClient>> m_transmitters;
};
