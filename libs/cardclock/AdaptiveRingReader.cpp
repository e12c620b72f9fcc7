/*
 * Fills a card block by pulling samples from a ring and resampling them at a ratio steered by the
 * ring's fill. read() runs play() and then publishes ratio and target through atomics, which is
 * how other threads see them. Samples travel from the ring through m_take and m_staged to the
 * resampler, then through m_played to out; pairs left in m_staged open the next block. A ring that
 * runs dry or overfills restarts the controller and the resampler and counts as a reset.
 */
#include "AdaptiveRingReader.h"

#include <zita-resampler/vresampler.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Half the resampler's filter length in samples: its pass band reaches past
// 20 kHz at 48000 Hz with the images well below the audio's own noise.
constexpr unsigned filterHalfLength = 32;
} // namespace

namespace {
CardClockController::Settings settingsAt(double cardRate)
{
    CardClockController::Settings s;
    s.cardRate = cardRate;
    return s;
}
} // namespace

AdaptiveRingReader::AdaptiveRingReader(double cardRate, unsigned cushion)
    : m_cardRate(cardRate)
    , m_cushion(cushion)
    , m_controller(settingsAt(cardRate))
    , m_resampler(std::make_unique<VResampler>())
{
    // No block size is known yet, so the target is the cushion alone; the first play() adds half
    // its block.
    m_controller.setTarget(cushion);
    m_target.store(cushion, std::memory_order_relaxed);
    resetResampler();
}

AdaptiveRingReader::~AdaptiveRingReader() = default;

void AdaptiveRingReader::resetResampler()
{
    m_resampler->setup(1.0, 2, filterHalfLength);
    // The filter starts with its history full of silence: the first output
    // sample is the first input sample.
    m_resampler->inp_count = m_resampler->inpsize() / 2 - 1;
    // A null input is read as silence and a null output is discarded. The output count is far
    // larger than needed, so process() stops when the input count is used up.
    m_resampler->inp_data = nullptr;
    m_resampler->out_count = 1u << 20;
    m_resampler->out_data = nullptr;
    m_resampler->process();
    m_stagedAt = 0;
    m_stagedCount = 0;
}

void AdaptiveRingReader::clear()
{
    // The next block then takes the controller's ratio without updating it. The largest block seen
    // and the reset count survive a clear().
    m_playing = false;
    m_controller.clear();
    resetResampler();
}

void AdaptiveRingReader::setRate(double cardRate, unsigned cushion)
{
    m_cardRate = cardRate;
    m_cushion = cushion;
    // With 0 here the next non-empty block counts as the largest, which sets the target and the
    // ring's prime again for the new cushion.
    m_largestBlock = 0;
    m_controller = CardClockController(settingsAt(cardRate));
    m_controller.setTarget(cushion);
    m_ratio.store(1.0, std::memory_order_relaxed);
    m_target.store(cushion, std::memory_order_relaxed);
    clear();
}

void AdaptiveRingReader::interleave(const Sample* frames, std::size_t count, float gain, float* out,
                                    std::size_t channels)
{
    for (std::size_t k = 0; k < count; ++k) {
        float* f = out + k * channels;
        const float l = static_cast<float>(frames[k].re) * gain;
        const float r = static_cast<float>(frames[k].im) * gain;
        if (channels == 1) {
            f[0] = 0.5f * (l + r);
        } else {
            f[0] = l;
            f[1] = r;
        }
    }
}

std::string AdaptiveRingReader::resetNote(unsigned long& reported) const
{
    // The caller owns `reported`, so separate callers can keep separate counts: 3 reported and 5
    // now gives "2 times". The wording "in the last second" relies on being asked once a second.
    const unsigned long now = resets();
    if (now == reported)
        return {};
    char line[200];
    std::snprintf(line, sizeof line,
                  "the receive audio ran out or grew past its room %lu times in the last second; "
                  "set back to %.0f ms waiting each time (ratio %.5f)",
                  now - reported, 1000.0 * target() / m_cardRate.load(std::memory_order_relaxed), ratio());
    reported = now;
    return line;
}

bool AdaptiveRingReader::read(CircularBuffer<Sample>& ring, double upstream, Sample* out, std::size_t frames)
{
    const bool played = play(ring, upstream, out, frames);
    m_ratio.store(m_controller.ratio(), std::memory_order_relaxed);
    m_target.store(m_controller.target(), std::memory_order_relaxed);
    return played;
}

bool AdaptiveRingReader::play(CircularBuffer<Sample>& ring, double upstream, Sample* out, std::size_t frames)
{
    // Silence goes in first, so the early returns below leave a defined block.
    std::fill(out, out + frames, Sample{0.0, 0.0});
    if (frames == 0)
        return false;
    if (frames > m_largestBlock) {
        m_largestBlock = frames;
        // A cushion of 3072 and a block of 512 give 3328. The target grows with the largest block
        // and does not shrink for smaller ones; the prime is held to half the ring, below the
        // cut-back mark.
        const unsigned target = m_cushion + static_cast<unsigned>(frames / 2);
        m_controller.setTarget(target);
        ring.setPrime(std::min(target, ring.capacity / 2));
    }
    const unsigned stored = ring.stored();
    // With a capacity of 16384 the mark is 12288: at 13000 stored and a target of 3328, 9672
    // samples are dropped.
    if (stored > ring.capacity / 4 * 3) {
        // Grown past its room (the card was held up, or the source's clock
        // runs faster than the ratio's bound): cut back to the target.
        const unsigned drop = stored - static_cast<unsigned>(m_controller.target());
        m_take.resize(drop);
        ring.read(m_take.data(), static_cast<int>(drop));
        ++m_resets;
        m_controller.restart();
        resetResampler();
    }
    // The clock is followed only while the card plays: a ring that builds
    // its cushion says nothing about it.
    const double ratio =
        m_playing ? m_controller.update(double(ring.stored() + m_stagedCount) + upstream, frames) : m_controller.ratio();
    // The ratio counts source samples per card sample, while the resampler wants output over
    // input, hence the reciprocal. The fill given to the controller includes staged pairs, which
    // have left the ring but are not yet played.
    m_resampler->set_rratio(1.0 / ratio);

    m_played.resize(frames * 2);
    m_resampler->out_data = m_played.data();
    m_resampler->out_count = static_cast<unsigned>(frames);
    // The pass limit bounds the time spent in the card's callback. For 512 frames at ratio 1.0002
    // the first pass asks for 513 + 1 samples when nothing is staged.
    for (int pass = 0; m_resampler->out_count > 0 && pass < 8; ++pass) {
        if (m_stagedCount == 0) {
            // What the rest of the block needs, and a sample more.
            const auto want =
                static_cast<std::size_t>(std::ceil(double(m_resampler->out_count) * ratio)) + (pass == 0 ? 1 : 2);
            m_take.resize(want);
            // read() also fails while the ring builds its cushion. Comparing the underrun count
            // from before and after tells the two apart, so a long refill counts as one reset.
            const unsigned long underruns = ring.underruns.load(std::memory_order_relaxed);
            if (!ring.read(m_take.data(), static_cast<int>(want))) {
                if (ring.underruns.load(std::memory_order_relaxed) != underruns) {
                    // Run dry: silence until the cushion is back.
                    ++m_resets;
                    m_controller.restart();
                }
                m_playing = false;
                // Output of earlier passes is discarded with the filter history; out is written
                // only after the loop, so the block stays wholly silent.
                resetResampler();
                return false;
            }
            m_staged.resize(want * 2);
            for (std::size_t j = 0; j < want; ++j) {
                m_staged[2 * j] = static_cast<float>(m_take[j].re);
                m_staged[2 * j + 1] = static_cast<float>(m_take[j].im);
            }
            m_stagedAt = 0;
            m_stagedCount = want;
        }
        m_resampler->inp_data = m_staged.data() + 2 * m_stagedAt;
        m_resampler->inp_count = static_cast<unsigned>(m_stagedCount);
        m_resampler->process();
        // process() leaves the untaken pairs in inp_count: 514 staged with 2 left moves the start
        // on by 512, and those 2 are used first next time.
        m_stagedAt += m_stagedCount - m_resampler->inp_count;
        m_stagedCount = m_resampler->inp_count;
    }
    m_playing = true;
    // If the passes end before the block is full, the tail keeps its silence and the result is
    // false.
    const std::size_t done = frames - m_resampler->out_count;
    for (std::size_t j = 0; j < done; ++j)
        out[j] = Sample{m_played[2 * j], m_played[2 * j + 1]};
    return done == frames;
}
