#pragma once

#include "DspTypes.h"
#include "Fft.h"
#include "Memory.h"

#include <vector>

// A low-pass with real taps followed by keeping every factor-th sample,
// computed as one: only the outputs kept are made. A call with many outputs
// and a power-of-two factor is filtered by transforms of its samples and
// the history before them: the frame is split into its factor branches of
// every factor-th sample, each transformed at the factor-th part of the
// frame's length; the products with the branches' responses are summed
// (the spectrum of the kept samples, what folding the frame's whole
// transform times the filter's spectrum onto that part of the bins gives)
// and transformed back at that length. Other calls make each output as a
// direct sum of the taps against the input, several outputs at a time so
// that each load of the taps serves all of them. The outputs of a call are the filtered
// samples at its positions 0, factor, 2 factor, ... (count / factor of them);
// the input between them only enters the history. No delay beyond the
// filter's own.
// The filter keeps the input it needs, so new taps or a new factor apply at
// once to the input already seen (a longer filter finds silence before it).
// Not locked: the owner serialises the setters and process.
class DecimatingFir
{
public:
    static constexpr unsigned maxTaps = 16384;

    DecimatingFir();
    DecimatingFir(const DecimatingFir&) = delete;
    DecimatingFir& operator=(const DecimatingFir&) = delete;

    // h[0] multiplies the newest input. At most maxTaps (the rest ignored);
    // none turns the filter off.
    void setTaps(const std::vector<double>& h);
    // 1 .. 64 (clamped).
    void setFactor(unsigned factor);
    // Filters count samples in place and returns the outputs kept, written
    // to samples[0 .. count / factor - 1]. 0, changing nothing, for a null
    // buffer, count 0 or no taps.
    unsigned process(COMPLEX* samples, unsigned count);
    // Makes ready beforehand what calls of `count` samples will use (the
    // transforms and the filter's spectrum for their length), so that the
    // first such call does no design. Two lengths are kept at a time; new
    // taps or a new factor forget them.
    void prepare(unsigned count);
    // Forgets the history.
    void clear();

    unsigned taps() const { return m_taps; }
    unsigned factor() const { return m_factor; }

private:
    // The input of `count` samples (at most `chunk`) joins the line and its
    // outputs go to out.
    unsigned run(const COMPLEX* in, unsigned count, COMPLEX* out);
    // The transform path for one frame length: the transform at the
    // length of one branch (every factor-th sample of the frame) and the
    // branches' responses, factor of them one after the other.
    struct Design
    {
        unsigned length = 0; // 0: none
        sigproc::Fft<double> part;
        sigproc::Buffer<COMPLEX> spectrum;
    };
    // The frame length for calls of count samples and the history before
    // them (the taps' reach, rounded up to whole steps of the factor); 0
    // when such calls are better done by the direct sums.
    unsigned frameLength(unsigned count, size_t& history) const;
    // The design for a frame length, made when missing (null on failure).
    const Design* design(unsigned length);
    // The outputs of the count samples at `first` (in the line) by way of
    // the transforms; false when this call would not be done so.
    bool transformed(const COMPLEX* first, unsigned count, COMPLEX* out);
    // The history the line keeps: the taps' and up to a factor more.
    size_t kept() const;
    void reshaped();

    static constexpr unsigned chunk = 4096; // inputs filtered at a time
    unsigned m_taps = 0;
    unsigned m_padded = 0; // taps rounded up to a whole number of vectors
    unsigned m_factor = 1;
    // The taps oldest first, each twice (for the real and the imaginary
    // part), with zeros before them up to m_padded.
    sigproc::Buffer<double> m_kernel;
    // The input, newest at m_write - 1 (never below maxTaps - 1). When it is
    // full the history the taps need moves back to end at maxTaps - 1.
    // m_known samples before m_write are input or silence; a longer filter
    // gets silence before them.
    sigproc::Buffer<COMPLEX> m_line;
    size_t m_write = 0;
    size_t m_known = 0;
    // The transform path: the taps newest first, the designs of the frame
    // lengths in use, and the work arrays (of the longest frame so far).
    std::vector<double> m_h;
    Design m_designs[2];
    unsigned m_older = 0; // the slot a new design takes
    sigproc::Buffer<COMPLEX> m_frame;
    sigproc::Buffer<COMPLEX> m_bins;
    sigproc::Buffer<COMPLEX> m_folded;
    sigproc::Buffer<COMPLEX> m_out;
};
