#pragma once

#include "DspTypes.h"

#include <cstddef>

namespace kalyx2 {

// Turns successive power spectra (linear power per bin) into one line in dB.
// The three averagers behind this interface are interchangeable; each runs on
// its owner's thread and takes no lock.
class SpectrumAveragerAbstract
{
public:
    virtual ~SpectrumAveragerAbstract();

    // n: lines averaged, clamped to 1 .. 30 (0 gives 1). Restarts the average.
    virtual void setAveragingSize(std::size_t n) = 0;
    virtual std::size_t averagingSize() const = 0;
    // n: bins per line. A new size restarts the average; the same size does nothing.
    virtual void setSpectrumSize(std::size_t n) = 0;
    virtual std::size_t spectrumSize() const = 0;
    // Restarts the average (the averaging size stays).
    virtual void reset() = 0;
    // One power line of spectrumSize() values; another length is refused
    // with a debug message and changes nothing.
    virtual void write(REAL32* data, std::size_t len) = 0;
    // The averaged line in dB; -180 everywhere for a wrong length or while
    // there is nothing to give.
    virtual void read(REAL32* dst, std::size_t len) = 0;
    // The line read would copy out (len values), in place; null where read
    // would give silence. Valid until the next write or setting.
    virtual const REAL32* line(std::size_t len) const = 0;
    // Where the next line of len values may be made in place, so that a
    // write of that array stores it without a copy; null where the averager
    // keeps no such place (or for a wrong length). Asked for only to be
    // written next: the place counts among the lines averaged from then on.
    virtual REAL32* nextLine(std::size_t len) { (void)len; return nullptr; }
    // write, then read into dst with `offset` dB added to every value (the
    // silence of a refused line too); where the averager can, in one pass
    // to dst (the offset then joins the line's own before the rounding).
    virtual void writeAndRead(REAL32* data, REAL32* dst, std::size_t len, float offset);

protected:
    static std::size_t clampAveraging(std::size_t n) { return n < 1 ? 1 : (n > 30 ? 30 : n); }
    // Fills len values with the "nothing to give" level of -180 dB.
    static void fillSilence(REAL32* dst, std::size_t len);
};

} // namespace kalyx2
