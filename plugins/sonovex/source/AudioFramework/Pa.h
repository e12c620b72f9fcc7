#pragma once

#include "AudioDeviceAbstract.h"

#include <atomic>
#include <memory>
#include <vector>

class CwCoreAbstract;
struct PaStreamCallbackTimeInfo;

namespace AudioFramework {

// The work of one block of an open stream, on PortAudio's callback thread:
// input gain and level, the route's callback, the CW sidetone, output gain
// and level. One exists per open stream; its callback, channel counts and
// CW core are those of that open.
class Pa
{
public:
    Pa(AudioDeviceAbstract::audio_callback callback, size_t inChannels, size_t outChannels,
       std::shared_ptr<CwCoreAbstract> cwCore);

    // Linear factors; read at the next block.
    void setInputGain(float gain) { m_inputGain.store(gain); }
    void setOutputGain(float gain) { m_outputGain.store(gain); }
    // The last block's peak levels, dB (-115 for silence).
    float inputLevel() const { return m_inputLevel.load(); }
    float outputLevel() const { return m_outputLevel.load(); }

    // One block: `input` holds frames x input channels samples (or is null),
    // `output` receives frames x output channels.
    void process(const float* input, float* output, unsigned long frames);

    // PortAudio's stream callback; userData is the Pa. Always paContinue.
    static int PaStreamCallback(const void* input, void* output, unsigned long frameCount,
                                const PaStreamCallbackTimeInfo* timeInfo, unsigned long statusFlags, void* userData);

    // 20 log10 of the largest magnitude, floored at -115 dB.
    static float level(const std::vector<float>& block);

    // How the blocks of this stream ran: their number, those before which
    // the sound system reported that the output had run dry (a cycle it had
    // to play without us), the longest block's work and the longest pause
    // from the start of one block to the start of the next, in microseconds.
    struct Timing
    {
        unsigned long long blocks = 0;
        unsigned long long missed = 0;
        unsigned long long longestBlockUs = 0;
        unsigned long long longestPauseUs = 0;
    };
    Timing timing() const;
    // Nanoseconds since the start of the last block (since this object was
    // made before the first one).
    long long sinceLastBlockNs() const;

private:
    AudioDeviceAbstract::audio_callback m_callback;
    size_t m_inChannels;
    size_t m_outChannels;
    std::shared_ptr<CwCoreAbstract> m_cwCore;
    std::vector<float> m_input;
    std::vector<float> m_output;
    std::atomic<float> m_inputLevel{-115.0f};
    std::atomic<float> m_outputLevel{-115.0f};
    std::atomic<float> m_inputGain{1.0f};
    std::atomic<float> m_outputGain{1.0f};
    // Written by the callback thread only, read by the owner.
    std::atomic<unsigned long long> m_blocks{0};
    std::atomic<unsigned long long> m_missed{0};
    std::atomic<unsigned long long> m_longestBlockNs{0};
    std::atomic<unsigned long long> m_longestPauseNs{0};
    long long m_lastStartNs = -1;
    std::atomic<long long> m_lastBlockNs;
};

} // namespace AudioFramework
