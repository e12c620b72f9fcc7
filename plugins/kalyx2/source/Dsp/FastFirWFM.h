#pragma once

#include "DspTypes.h"
#include "Fft.h"
#include "Memory.h"
#include "Spectrum.h"
#include "Window.h"

// Band filter for blocks of complex samples by fast convolution: the taps, a
// Blackman-Nuttall windowed sinc shifted to the band centre, are cut into
// partitions of one pass length (signalLength samples) and transformed once;
// every pass transforms the newest input once, and the output is the sum of
// each partition's spectrum times the spectrum of the input as many passes
// back (uniformly partitioned overlap-save). A pass costs two transforms of
// about twice the pass length, whatever the filter length, and no latency
// beyond the filter's own. A call that does not fill a whole pass (blocks of
// any length) gets its outputs from the partitions of earlier passes, summed
// when the last pass ended, plus the first partition directly, so blocks of
// any length follow one another without a seam.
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
    // length: samples per pass, 1 .. 8192 (clamped); false when it equals
    // the present length, otherwise redesigns with the stored band and
    // starts without history.
    bool setSignalLength(unsigned length);
    // The design itself, as init calls it.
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
    // The transform length of a pass: the smallest power of two that holds
    // 2 * signalLength - 1.
    unsigned blockFftSize() const { return m_blockSize; }

private:
    // A whole pass at the start of a pass: everything in the frequency domain.
    void wholePass(COMPLEX* samples);
    // Part of a pass from fill position m_fill on (at most what the pass
    // still takes).
    void partPass(COMPLEX* samples, unsigned m);
    // The pass in m_current is complete: its input spectrum joins the
    // history and the sum of the later partitions for the next pass is made.
    void endPass();
    void sumLaterPartitions();
    void layout();

    unsigned m_signalLength = 200;
    Window m_window;
    double m_low = -0.01;
    double m_high = 0.01;
    unsigned m_fftSize = 0;
    unsigned m_taps = 0;
    unsigned m_blockSize = 0;  // pass transform length N
    unsigned m_partitions = 0; // K partitions of signalLength taps
    unsigned m_fill = 0;       // samples of the present pass so far
    unsigned m_newest = 0;     // slot of the newest input spectrum
    bool m_tailReady = false;  // m_tail holds m_laterSum transformed back
    sigproc::Fft<double> m_fft;
    sigproc::Buffer<COMPLEX> m_taps0;      // the first partition's taps, time order
    sigproc::Buffer<COMPLEX> m_parts;      // K spectra of N bins
    sigproc::Buffer<COMPLEX> m_history;    // K input spectra of N bins, a ring
    sigproc::Buffer<COMPLEX> m_input;      // the last N input samples of whole passes
    sigproc::Buffer<COMPLEX> m_current;    // the present pass's input so far
    sigproc::Buffer<COMPLEX> m_laterSum;   // partitions 1.. of the present pass, N bins
    sigproc::Buffer<COMPLEX> m_tail;       // m_laterSum in time order, N samples
    sigproc::Buffer<COMPLEX> m_work;
};
