#pragma once

#include "DspTypes.h"
#include "Fft.h"
#include "Memory.h"
#include "Spectrum.h"
#include "Window.h"

#include <vector>

// Band filter for blocks of complex samples by fast convolution: the taps, a
// Blackman-Nuttall windowed sinc shifted to the band centre, are cut into
// partitions of one block length and transformed once; every block of input
// is transformed once, and the output is the sum of each partition's
// spectrum times the spectrum of the input as many blocks back (uniformly
// partitioned overlap-save), with no latency beyond the filter's own. The
// block length is the divisor of signalLength from 32 (or signalLength, if
// shorter) to 1024 that makes the least work per sample for the filter
// length (256 where there is none): 200 for calls of 200 and 1500 taps, 800
// for calls of 1600. The block transform is the shortest that holds a block
// and a partition whose length has no prime factor above 5 (400 points for
// blocks of 200, 1600 for 800).
// A call may hand in any number of samples: a block that is not yet whole
// is transformed as far as it goes (the samples still to come count as
// zero, which the filter, being causal, never looks at for the outputs
// made), so every call costs one transform pair per block it touches and
// never a sample-by-sample convolution.
// The filter keeps the input it needs as samples, so a new band, a shorter
// filter or a new signalLength applies at once to the input already seen,
// exactly as if the filter had always been the present one; a longer filter
// finds silence before the input kept for the one before.
// The gain is set once at design: the filter spectrum over fftSize() bins is
// scaled so that its largest real or imaginary component is 1, which gives
// the passband a gain of -1 (the signal comes out inverted) and a group
// delay of taps / 2 - 1 samples.
// Not locked: the owner serialises the setters and process.
class FastFirWFM
{
public:
    static constexpr unsigned capacity = 16384;

    FastFirWFM();
    FastFirWFM(const FastFirWFM&) = delete;
    FastFirWFM& operator=(const FastFirWFM&) = delete;

    // low, high: band edges in cycles per sample (-0.5 .. 0.5, clamped),
    // low below high. taps: 0 (filter off) .. capacity - signalLength + 1
    // (clamped). Keeps the input history; call clear() where it must go.
    bool init(double low, double high, unsigned taps);
    // length: the samples a call usually brings, 1 .. 8192 (clamped); false
    // when it equals the present length, otherwise redesigns with the
    // stored band, keeping the history.
    bool setSignalLength(unsigned length);
    // The design itself, as init calls it (taps at most those of init).
    void calculate(double low, double high, unsigned taps);
    // Filters count samples in place (any count); false, changing nothing,
    // for a null buffer, count 0 or no taps.
    bool process(COMPLEX* samples, unsigned count);
    // Forgets the history (the input of earlier blocks).
    void clear();

    double low() const { return m_low; }
    double high() const { return m_high; }
    unsigned taps() const { return m_taps; }
    // The length of the design transform, which sets the gain: the
    // smallest power of two (at least 16) that holds taps + signalLength - 1.
    unsigned fftSize() const { return m_fftSize; }
    unsigned signalLength() const { return m_signalLength; }
    // The block (and partition) length, see above.
    unsigned blockLength() const { return m_block; }
    // The transform length of a block: the smallest length with no prime
    // factor above 5 that holds the block and its partition of taps less
    // one.
    unsigned blockFftSize() const { return m_blockSize; }
    // The arithmetic process() has done since the filter was made, in
    // complex multiply-adds: a transform pair reckoned at N log2 N (the
    // butterflies of two radix-2 transforms), each bin product as one.
    unsigned long long multiplyAdds() const { return m_multiplyAdds; }

private:
    // Filters m samples of the present block (at most what it still takes).
    void segment(COMPLEX* samples, unsigned m);
    // The sums of partitions 1.. times the input spectra they meet for each
    // block of the group after the newest whole one, less the terms whose
    // inputs are still to come (see the .cpp).
    void sumLaterPartitions();
    unsigned groupLength() const;
    // The sum of the j-th block of the group (j from 0).
    double* sumSlot(unsigned j);
    // The input spectra of `count` blocks from the one in slot `newest`
    // back (at most partitions of them), in m_spectra.
    const double* const* spectraBack(unsigned newest, unsigned count);
    // Sizes the blocks for the present signalLength and taps; on a new
    // layout the input spectra are made again from the samples kept.
    void layout();
    void rebuildHistory();
    // The doubles from one chunk of the partition bank to the next, and an
    // input spectrum's slot (see the .cpp).
    size_t bankStride() const { return 16 * size_t(m_partitions); }
    COMPLEX* historySlot(unsigned slot) { return m_history.data() + size_t(slot) * ((m_blockSize + 7) / 8 * 8); }

    unsigned m_signalLength = 200;
    Window m_window;
    double m_low = -0.01;
    double m_high = 0.01;
    unsigned m_fftSize = 0;
    unsigned m_taps = 0;
    unsigned m_block = 0;      // block and partition length P
    unsigned m_blockSize = 0;  // block transform length N
    unsigned m_partitions = 0; // K partitions of P taps
    unsigned m_fill = 0;       // samples of the present block so far
    unsigned m_newest = 0;     // slot of the newest whole block's spectrum
    size_t m_keep = 0;         // input samples kept: (K - 1) P + N
    size_t m_write = 0;        // next place in m_samples
    unsigned long long m_multiplyAdds = 0;
    unsigned m_log2Size = 0;
    sigproc::Fft<double> m_fft;
    // The partition spectra are kept split, in chunks of eight bins, as one
    // bank; the input spectra as the transform makes them (see the .cpp).
    sigproc::Buffer<double> m_parts;     // K slots
    sigproc::Buffer<COMPLEX> m_history;  // K input spectra, a ring of slots
    sigproc::Buffer<COMPLEX> m_samples;  // the input, newest at m_write - 1
    // The sums of partitions 1.. for the blocks of the present group, a slot
    // each (see sumLaterPartitions), less the terms each block adds itself.
    sigproc::Buffer<double> m_sums;
    unsigned m_ahead = 0;       // whole blocks since the sums were made
    bool m_pendingAdded = false; // the present block's terms are in its sum
    std::vector<const double*> m_spectra; // pointers for the passes, made at layout
    sigproc::Buffer<COMPLEX> m_frame;
    sigproc::Buffer<COMPLEX> m_work;
    sigproc::Buffer<COMPLEX> m_out;
};
