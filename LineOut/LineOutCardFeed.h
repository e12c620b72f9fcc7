#pragma once

#include "AdaptiveRingReader.h"
#include "CircularBuffer.h"

#include <atomic>
#include <cstddef>
#include <vector>

// The line-out's way to its sound card. The channel's reader hands over
// the radio's audio as it comes (its time); the card takes blocks at its
// own clock, which is never quite the radio's. So the card's blocks are
// read from the ring at the ratio that keeps about 64 ms waiting
// (AdaptiveRingReader, as the headphones' route has it): a card a little
// slower or faster than the radio neither runs dry nor grows to the ring's
// end. The card plays silence until that cushion is there, and again after
// the ring ran dry or grew past its room (a reset, counted in reader()).
//
// write() on the channel's reader thread, play() and the rest on the
// card's; restart() and reader()'s counters on any.
class LineOutCardFeed
{
public:
    // Stereo frames the ring holds (about 340 ms at 48000 Hz) and the
    // cushion the card keeps waiting (64 ms).
    static constexpr unsigned ringFrames = 16384;
    static constexpr unsigned cushionFrames = 3072;

    explicit LineOutCardFeed(double cardRate = 48000.0);

    // `frames` stereo frames (interleaved). False, and nothing stored, when
    // the ring has no room for them all.
    bool write(const float* interleaved, std::size_t frames);
    // One card block of out.size() / channels frames: left and right in
    // the first two channels (their mean for mono), the rest silent.
    // False, with out silent, when there was nothing to play.
    bool play(std::vector<float>& out, std::size_t channels);
    // The card starts anew (the sink opened): what waits is dropped, and
    // the next block forgets the clock learnt.
    void restart()
    {
        m_ring.clear();
        m_restart.store(true);
    }

    const AdaptiveRingReader& reader() const { return m_reader; }
    unsigned stored() const { return m_ring.stored(); }

private:
    CircularBuffer<AdaptiveRingReader::Sample> m_ring;
    AdaptiveRingReader m_reader;
    std::atomic<bool> m_restart{true};
    std::vector<AdaptiveRingReader::Sample> m_in;    // the reader thread's
    std::vector<AdaptiveRingReader::Sample> m_block; // the card's
};
