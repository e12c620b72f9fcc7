#pragma once

#include "CardClockController.h"
#include "CircularBuffer.h"
#include "DspTypes.h"

#include <cstddef>
#include <memory>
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
// Used from the card's callback thread only, except the atomics' readers.
class AdaptiveRingReader
{
public:
    explicit AdaptiveRingReader(double cardRate = 48000.0, unsigned cushion = 3072);
    ~AdaptiveRingReader();
    AdaptiveRingReader(const AdaptiveRingReader&) = delete;
    AdaptiveRingReader& operator=(const AdaptiveRingReader&) = delete;

    // Plays `frames` samples into out. `upstream`: samples (at the card's
    // rate) on their way into the ring, counted in the fill so that a
    // producer that hands them over in batches does not make it ripple.
    // False, with out silent, when the ring had too little (or is building
    // its cushion).
    bool read(CircularBuffer<COMPLEX>& ring, double upstream, COMPLEX* out, std::size_t frames);
    // A new source: forgets the clock learnt and what is staged.
    void clear();

    double ratio() const { return m_controller.ratio(); }
    double target() const { return m_controller.target(); }
    unsigned long resets() const { return m_resets; }
    const CardClockController& controller() const { return m_controller; }

private:
    void resetResampler();

    double m_cardRate;
    unsigned m_cushion;
    std::size_t m_largestBlock = 0;
    CardClockController m_controller;
    std::unique_ptr<VResampler> m_resampler;
    std::vector<COMPLEX> m_take;     // read from the ring
    std::vector<float> m_staged;     // interleaved pairs not yet taken by the resampler
    std::size_t m_stagedAt = 0;      // first pair not yet taken
    std::size_t m_stagedCount = 0;   // pairs not yet taken
    std::vector<float> m_played;
    unsigned long m_resets = 0;
    bool m_playing = false; // the last block was played
};
