#pragma once

#include "CardClockController.h"
#include "CircularBuffer.h"
#include "Complex.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class VResampler;

// The reader side of a ring of audio at a sound card's rate whose writer
// follows another clock (the radio's): each card block takes from the ring
// the source samples the CardClockController asks for and resamples them
// to exactly the block's length with a band-limited variable-ratio
// resampler, so the pitch follows the source's clock smoothly and no sample
// is left out or repeated.
//
// The target fill is a cushion of `cushion` samples and half the largest
// block seen; the ring waits for that much after running dry (its prime).
// When the ring has too little for a block, the block is silent, the ring
// counts the underrun and the fill starts again at the target; when it grows
// past three quarters of the ring, it is cut back to the target at once.
// Both are counted as resets.
//
// Used from the card's callback thread only, except ratio(), resets(),
// target() and resetNote(), which any thread may call.
class AdaptiveRingReader
{
public:
    // A stereo frame (left, right) or a complex sample.
    using Sample = Kestrova::complex<double>;

    explicit AdaptiveRingReader(double cardRate = 48000.0, unsigned cushion = 3072);
    ~AdaptiveRingReader();
    AdaptiveRingReader(const AdaptiveRingReader&) = delete;
    AdaptiveRingReader& operator=(const AdaptiveRingReader&) = delete;

    // Plays `frames` samples into out. `upstream`: samples (at the card's
    // rate) on their way into the ring, counted in the fill so that a
    // producer that hands them over in batches does not make it ripple.
    // False, with out silent, when the ring had too little (or is building
    // its cushion).
    bool read(CircularBuffer<Sample>& ring, double upstream, Sample* out, std::size_t frames);
    // The frames a read() played, into a card's interleaved block of
    // `channels` channels: left and right times `gain` in the first two
    // (their mean for mono); the other channels are left as they are.
    static void interleave(const Sample* frames, std::size_t count, float gain, float* out, std::size_t channels);
    // A new source: forgets the clock learnt and what is staged.
    void clear();
    // Another card rate (and cushion, in samples at that rate): as a new
    // reader, but the resets counted so far stay.
    void setRate(double cardRate, unsigned cushion);

    // The clocks' ratio as measured, for the blocks from now on (see
    // CardClockController::setMeasuredClock; not a number: not known).
    void setMeasuredClock(double ratio, double uncertainty) { m_controller.setMeasuredClock(ratio, uncertainty); }
    // As of the last block.
    double ratio() const { return m_ratio.load(std::memory_order_relaxed); }
    double target() const { return m_target.load(std::memory_order_relaxed); }
    unsigned long resets() const { return m_resets.load(std::memory_order_relaxed); }
    // The line for the log about the resets since `reported` (which becomes
    // resets()); empty when there were none.
    std::string resetNote(unsigned long& reported) const;
    const CardClockController& controller() const { return m_controller; }

private:
    bool play(CircularBuffer<Sample>& ring, double upstream, Sample* out, std::size_t frames);
    void resetResampler();

    std::atomic<double> m_cardRate;
    unsigned m_cushion;
    std::size_t m_largestBlock = 0;
    CardClockController m_controller;
    std::unique_ptr<VResampler> m_resampler;
    std::vector<Sample> m_take;     // read from the ring
    std::vector<float> m_staged;     // interleaved pairs not yet taken by the resampler
    std::size_t m_stagedAt = 0;      // first pair not yet taken
    std::size_t m_stagedCount = 0;   // pairs not yet taken
    std::vector<float> m_played;
    std::atomic<unsigned long> m_resets{0};
    std::atomic<double> m_ratio{1.0};
    std::atomic<double> m_target{0.0}; // in samples
    bool m_playing = false; // the last block was played
};
