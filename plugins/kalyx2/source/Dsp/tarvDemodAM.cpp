#include "tarvDemodAM.h"

#include <cmath>

namespace {
constexpr unsigned filterTaps = 500;
}

tarvDemodAM::tarvDemodAM()
{
    design();
    m_dcBlock.init(m_sampleRate);
    m_dcBlock.clear();
}

void tarvDemodAM::setSampleRate(double sampleRate)
{
    if (!(sampleRate > 0.0))
        return;
    m_sampleRate = sampleRate;
    m_dcBlock.init(sampleRate);
    design();
}

void tarvDemodAM::setFc(double fc)
{
    m_fc = fc;
    design();
}

void tarvDemodAM::design()
{
    m_lowPass.init(-m_fc / m_sampleRate, m_fc / m_sampleRate, filterTaps);
}

void tarvDemodAM::clear()
{
    m_dcBlock.clear();
    m_lowPass.clear();
}

bool tarvDemodAM::process(COMPLEX* block, unsigned count)
{
    if (block == nullptr || count == 0)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        const double m = std::sqrt(block[i].re * block[i].re + block[i].im * block[i].im);
        block[i] = {m, m};
    }
    // The receiver's blocks are far below INT_MAX samples.
    m_dcBlock.process(block, static_cast<int>(count));
    m_lowPass.process(block, count);
    // A sample that is not a number would stay in the blocker's feedback and
    // the filter's overlap for good: start both over, so the next block is
    // clean again.
    if (!(std::isfinite(block[count - 1].re) && std::isfinite(block[count - 1].im)))
        clear();
    return true;
}
