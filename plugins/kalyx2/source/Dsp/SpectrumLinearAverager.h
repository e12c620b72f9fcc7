#pragma once

#include "Memory.h"
#include "SpectrumAveragerAbstract.h"

#include <vector>

namespace kalyx2 {

// Mean of the last N power lines, in dB with a fixed offset of +0.7 dB:
// 10*log10(mean + 1e-17) + 0.7. Until N lines have arrived since the last
// restart the mean runs over those that did.
class SpectrumLinearAverager : public SpectrumAveragerAbstract
{
public:
    SpectrumLinearAverager();

    void setAveragingSize(std::size_t n) override;
    std::size_t averagingSize() const override { return m_averagingSize; }
    void setSpectrumSize(std::size_t n) override;
    std::size_t spectrumSize() const override { return m_spectrumSize; }
    void reset() override;
    void write(REAL32* data, std::size_t len) override;
    void read(REAL32* dst, std::size_t len) override;
    const REAL32* line(std::size_t len) const override;
    REAL32* nextLine(std::size_t len) override;
    void writeAndRead(REAL32* data, REAL32* dst, std::size_t len, float offset) override;

protected:
    // Stores one line into the frame slot; the RMS averager stores squares.
    virtual void store(const REAL32* data, sigproc::AlignedVector<float>& frame);
    // Turns count means of the stored frames, in place, into the line's
    // power.
    virtual void finish(REAL32* means, int count);
    // True where finish changes the means (the plain mean then takes the
    // one-pass path from the frames to the line).
    virtual bool finishes() const { return false; }
    virtual const char* writeSignature() const;

    std::size_t m_spectrumSize = 4096;
    std::size_t m_averagingSize = 0;
    std::size_t m_index = 0;
    // On cache-line boundaries, as every line the mean reads and writes:
    // the mean of four lines of 16384 took a fifth longer from plain
    // vectors (16 bytes), its loads split across lines.
    std::vector<sigproc::AlignedVector<float>> m_frames;
    // The line of the frames; made again from them when a line went
    // straight to a caller (writeAndRead).
    mutable sigproc::AlignedVector<float> m_result;
    mutable bool m_resultStale = false;

private:
    // Stores data as the newest frame; false (with the debug message) for
    // a refused line.
    bool storeLine(REAL32* data, std::size_t len);
    // The mean of the frames in dB with `offset` beside the fixed one, into
    // dst (the plain mean only).
    void meanInto(REAL32* dst, float offset) const;
};

} // namespace kalyx2
