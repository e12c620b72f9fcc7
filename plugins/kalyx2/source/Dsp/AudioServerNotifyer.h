#pragma once

#include "AudioEventListenerAbstract.h"
#include "DspTypes.h"

#include <QObject>

#include <memory>
#include <vector>

class BridgeAbstract;
class tarvResamplerThread;

// The engine's listener on the host's bridge audio server, through which a
// control panel's headset trades audio with the radio. While the server is
// enabled it keeps the engine's second 48000 Hz resampler open (the receive
// mix and the transmit monitor go into it); on each notification it takes
// the headset microphone (for microphone ids above 2, into the PC
// microphone path) and sends the resampled receive audio back in blocks of
// 256 samples.
//
// notify() runs on whichever thread triggers the server's notification,
// under the server's lock, one listener at a time; setEnable and
// setVoxThreshold on the thread that changes the server's settings. The
// two blocks are used only inside notify().
class AudioServerNotifyer : public QObject, public zq::audio::AudioEventListenerAbstract
{
    Q_OBJECT

public:
    static constexpr int blockSize = 256;  // samples per exchange, 48000 Hz
    // Headset blocks read per notification at most: a server without a
    // source answers every read with true (zeros), so an unbounded loop
    // would never end.
    static constexpr int maxReads = 8;

    AudioServerNotifyer(BridgeAbstract& bridge, const std::shared_ptr<tarvResamplerThread>& resampler);
    ~AudioServerNotifyer() override;

    void notify() override;
    void setEnable(bool state) override;
    // dB, clamped to -70 .. -5; equal within a relative 1e-5 does nothing.
    void setVoxThreshold(float threshold) override;

    bool enable() const { return m_enable; }
    float voxThreshold() const { return m_voxThreshold; }

signals:
    void enableChanged(bool state);
    void voxThresholdChanged(float threshold);

private:
    BridgeAbstract& m_bridge;
    std::shared_ptr<tarvResamplerThread> m_resampler;
    std::vector<Kestrova::complex<float>> m_floatBlock;
    std::vector<Kestrova::complex<double>> m_doubleBlock;
    float m_voxThreshold = -30.0f;
    bool m_enable = false;
};
