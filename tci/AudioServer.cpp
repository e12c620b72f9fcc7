#include "AudioServer.h"

AudioServer* AudioServer::instance()
{
    static AudioServer INSTANCE;
    return &INSTANCE;
}

AudioServer::AudioServer()
    : AudioServerAbstract(nullptr)
{
}

AudioServer::~AudioServer() = default;

void AudioServer::setSrcSampleRate(double rate)
{
    if (rate > 0.0)
        m_srcSampleRate.store(rate);
}

double AudioServer::srcSampleRate() const
{
    return m_srcSampleRate.load();
}

bool AudioServer::enable(uint transceiver) const
{
    Q_UNUSED(transceiver)
    return false;
}

void AudioServer::write(uint transceiver, Kestrova::complex<double>* samples, uint count)
{
    Q_UNUSED(transceiver) Q_UNUSED(samples) Q_UNUSED(count)
}

bool AudioServer::read(uint transceiver, Kestrova::complex<double>* samples, uint count)
{
    Q_UNUSED(transceiver) Q_UNUSED(samples) Q_UNUSED(count)
    return false;
}

void AudioServer::chronoClockReset()
{
}

void AudioServer::chronoClock(uint transceiver, float seconds)
{
    Q_UNUSED(transceiver) Q_UNUSED(seconds)
}
