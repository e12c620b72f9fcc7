#include "ModulatorAM.h"

#include "tarvFastFir.h"

#include <algorithm>

ModulatorAM::ModulatorAM() : m_filter(std::make_unique<tarvFastFir>()) {}

ModulatorAM::~ModulatorAM() = default;

void ModulatorAM::setTaps(int n)
{
    m_taps = std::clamp<int>(n, 1, static_cast<int>(tarvFastFir::capacity - tarvFastFir::blockLength + 1));
    design();
}

void ModulatorAM::setBandwidth(double low, double high)
{
    m_low = low;
    m_high = high;
    design();
}

void ModulatorAM::design()
{
    m_filter->init(tarvFastFir::BandPass, m_low, m_high, static_cast<unsigned>(m_taps));
}

void ModulatorAM::clear()
{
    m_filter->clear();
}

bool ModulatorAM::process(COMPLEX* samples, unsigned count)
{
    if (samples == nullptr)
        return true;
    m_filter->process(samples, static_cast<int>(count));
    const double m = m_modulationIndex;
    for (unsigned i = 0; i < count; ++i) {
        samples[i].re = 0.5 * (samples[i].re * m + 1.0);
        samples[i].im = 0.5 * (samples[i].im * m + 1.0);
    }
    return true;
}
