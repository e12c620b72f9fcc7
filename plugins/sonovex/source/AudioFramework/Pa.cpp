/*
 * Processes one audio block at a time for both PortAudio and JACK streams. PaStreamCallback()
 * times the block and hands it to process(), which applies the input gain, runs the callback and
 * the CwCoreAbstract object, applies the output gain and measures levels. Gains, levels and timing
 * figures cross between the audio thread and others as relaxed atomics, so no lock is taken for
 * them here.
 */
#include "Pa.h"

#include "CwCoreAbstract.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace AudioFramework {

namespace {

// The steady clock does not jump when the system time is set, so differences stay usable as
// durations.
long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Only the callback thread writes: a plain load and store keep the maximum.
void raise(std::atomic<unsigned long long>& longest, long long value)
{
    if (value > 0 && static_cast<unsigned long long>(value) > longest.load(std::memory_order_relaxed))
        longest.store(static_cast<unsigned long long>(value), std::memory_order_relaxed);
}

} // namespace

// m_lastBlockNs starts at the construction time, so sinceLastBlockNs() gives a sensible age before
// the first block.
Pa::Pa(AudioDeviceAbstract::audio_callback callback, size_t inChannels, size_t outChannels,
       std::shared_ptr<CwCoreAbstract> cwCore)
    : m_callback(std::move(callback))
    , m_inChannels(inChannels)
    , m_outChannels(outChannels)
    , m_cwCore(std::move(cwCore))
    , m_lastBlockNs(nowNs())
{
    // Blocks up to 4096 stereo frames need no allocation on the audio thread.
    m_input.reserve(8192);
    m_output.reserve(8192);
}

// Peak level in dB: a peak of 1.0 gives 0, 0.5 about -6.02. The floor keeps log10 away from zero,
// so silence or an empty block gives -115.
float Pa::level(const std::vector<float>& block)
{
    static const double floor = std::pow(10.0, -115.0 / 20.0);
    float peak = 0.0f;
    for (float v : block)
        peak = std::max(peak, std::fabs(v));
    return static_cast<float>(20.0 * std::log10(std::max(static_cast<double>(peak), floor)));
}

void Pa::process(const float* input, float* output, unsigned long frames)
{
    m_input.resize(frames * m_inChannels);
    m_output.resize(frames * m_outChannels);

    if (!m_input.empty()) {
        if (input) {
            const float gain = m_inputGain.load(std::memory_order_relaxed);
            for (size_t i = 0; i < m_input.size(); ++i)
                m_input[i] = input[i] * gain;
        } else {
            std::fill(m_input.begin(), m_input.end(), 0.0f);
        }
        m_inputLevel.store(level(m_input), std::memory_order_relaxed);
    }

    if (m_callback)
        m_callback(m_input, m_output, m_inChannels, m_outChannels);

    if (!m_output.empty()) {
        // Runs before the gain, so the output gain and the level cover what it leaves in the
        // block.
        if (m_cwCore)
            m_cwCore->process(gsl::span<float>(m_output.data(), m_output.size()));
        const float gain = m_outputGain.load(std::memory_order_relaxed);
        for (float& v : m_output)
            v *= gain;
        if (output)
            std::memcpy(output, m_output.data(), m_output.size() * sizeof(float));
        m_outputLevel.store(level(m_output), std::memory_order_relaxed);
    }
}

Pa::Timing Pa::timing() const
{
    Timing t;
    t.blocks = m_blocks.load(std::memory_order_relaxed);
    t.missed = m_missed.load(std::memory_order_relaxed);
    // Nanoseconds to whole microseconds, rounded down: 1999 ns gives 1.
    t.longestBlockUs = m_longestBlockNs.load(std::memory_order_relaxed) / 1000;
    t.longestPauseUs = m_longestPauseNs.load(std::memory_order_relaxed) / 1000;
    return t;
}

long long Pa::sinceLastBlockNs() const
{
    return nowNs() - m_lastBlockNs.load(std::memory_order_relaxed);
}

int Pa::PaStreamCallback(const void* input, void* output, unsigned long frameCount, const PaStreamCallbackTimeInfo*,
                         unsigned long statusFlags, void* userData)
{
    if (!userData)
        return paContinue;
    Pa* pa = static_cast<Pa*>(userData);
    const long long start = nowNs();
    // Measured from start to start, so it includes the earlier block's run time: starts at 0 and 5
    // ms with 2 ms of work give a pause of 5 ms, not 3. The first block has no predecessor and is
    // skipped.
    if (pa->m_lastStartNs >= 0)
        raise(pa->m_longestPauseNs, start - pa->m_lastStartNs);
    pa->m_lastStartNs = start;
    pa->m_lastBlockNs.store(start, std::memory_order_relaxed);
    if (statusFlags & paOutputUnderflow)
        pa->m_missed.fetch_add(1, std::memory_order_relaxed);
    pa->process(static_cast<const float*>(input), static_cast<float*>(output), frameCount);
    raise(pa->m_longestBlockNs, nowNs() - start);
    pa->m_blocks.fetch_add(1, std::memory_order_relaxed);
    return paContinue;
}

} // namespace AudioFramework
