#pragma once

#include "AudioServerAbstract.h"

#include <atomic>

// The process-wide audio stream server of the TCI side. The device plug-in
// writes receiver audio into it and reads transmit audio from it. No stream
// client can attach yet, so no transceiver is enabled, written audio goes
// nowhere and a read leaves the device to transmit silence. The thread is
// never started; every operation runs on its caller's thread.
class AudioServer : public AudioServerAbstract
{
    Q_OBJECT
public:
    // Built on first use (no parent), destroyed at exit; never null.
    static AudioServer* instance();

    ~AudioServer() override;

    // Rate of the audio the device writes, Hz (48000 at creation); a rate
    // that is not positive is refused.
    void setSrcSampleRate(double rate) override;
    double srcSampleRate() const;

    bool enable(uint transceiver) const override;
    void write(uint transceiver, Kestrova::complex<double>* samples, uint count) override;
    bool read(uint transceiver, Kestrova::complex<double>* samples, uint count) override;
    void chronoClockReset() override;
    void chronoClock(uint transceiver, float seconds) override;

private:
    AudioServer();

    std::atomic<double> m_srcSampleRate{48000.0};
};
