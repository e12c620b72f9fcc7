#pragma once

#include "SpectrumAveragerAbstract.h"

#include <memory>
#include <vector>

namespace kalyx2 {

// Holds a linear, an RMS and an exponential averager and routes the lines to
// the one chosen. Switching the type resets nothing: the chosen averager
// continues from the state it had when it was last written.
class SpectrumAverager
{
public:
    enum Type : int { Linear = 0, Rms = 1, Exponential = 2 };

    SpectrumAverager();

    // t: clamped to 0 .. 2 (negative gives linear, above 2 exponential).
    void setType(Type t);
    Type type() const { return m_type; }

    // Applied to all three averagers.
    void setAveragingSize(std::size_t n);
    void setSpectrumSize(std::size_t n);
    void reset();
    // Those of the linear averager.
    std::size_t averagingSize() const;
    std::size_t spectrumSize() const;

    // Forwarded to the chosen averager only.
    void write(REAL32* data, std::size_t len);
    void read(REAL32* dst, std::size_t len);
    // The chosen averager's line in place (see SpectrumAveragerAbstract).
    const REAL32* line(std::size_t len) const;
    REAL32* nextLine(std::size_t len);
    void writeAndRead(REAL32* data, REAL32* dst, std::size_t len, float offset);

private:
    Type m_type = Linear;
    std::vector<std::shared_ptr<SpectrumAveragerAbstract>> m_averagers;
};

} // namespace kalyx2
