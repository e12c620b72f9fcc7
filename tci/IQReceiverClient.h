#pragma once

#include <memory>
#include <vector>

class IQReceiverChannelClient;

// The IQ streams of one TCI connection: one channel per receiver, all
// converting from the device IQ rate to the connection's IQ rate. Set up on
// the connection's thread before the client is attached to the IQ server.
class IQReceiverClient
{
public:
    IQReceiverClient();
    ~IQReceiverClient();
    IQReceiverClient(const IQReceiverClient&) = delete;
    IQReceiverClient& operator=(const IQReceiverClient&) = delete;

    // Adds channels (with the client's rates) or releases the last ones.
    void setChannels(unsigned long n);
    unsigned long channels() const;
    // Device IQ rate (Hz) for every channel, every time.
    void setSdrSampleRate(double rate);
    // The connection's IQ rate (Hz) for every channel, every time.
    void setTciSampleRate(double rate);
    double sdrSampleRate() const;
    double tciSampleRate() const;
    // i must be below channels().
    std::shared_ptr<IQReceiverChannelClient> channel(unsigned long i) const;
    // Closes every channel.
    void close();

private:
    double m_sdrRate = 44100.0;
    double m_tciRate = 48000.0;
    std::vector<std::shared_ptr<IQReceiverChannelClient>> m_channels;
};
