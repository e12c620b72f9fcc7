/*
 * Every setter stores its values and at once redesigns the one band-pass filter that process then
 * runs over blocks in place. Changing band and length together through the three-argument
 * setBandwidth costs one design instead of two.
 */
#include "ModulatorSSB.h"

#include "tarvFastFir.h"

#include <algorithm>

namespace {

int limitedTaps(long n)
{
    // The upper limit is the longest filter for which taps + blockLength - 1 still fits in
    // capacity.
    return static_cast<int>(std::clamp<long>(n, 1, tarvFastFir::capacity - tarvFastFir::blockLength + 1));
}

} // namespace

ModulatorSSB::ModulatorSSB() : m_filter(std::make_unique<tarvFastFir>()) {}

ModulatorSSB::~ModulatorSSB() = default;

void ModulatorSSB::setTaps(int n)
{
    m_taps = limitedTaps(n);
    design();
}

void ModulatorSSB::setBandwidth(double low, double high)
{
    m_low = low;
    m_high = high;
    design();
}

void ModulatorSSB::setBandwidth(double low, double high, unsigned taps)
{
    m_low = low;
    m_high = high;
    m_taps = limitedTaps(static_cast<long>(taps));
    design();
}

void ModulatorSSB::design()
{
    m_filter->init(tarvFastFir::BandPass, m_low, m_high, static_cast<unsigned>(m_taps));
}

void ModulatorSSB::clear()
{
    m_filter->clear();
}

bool ModulatorSSB::process(COMPLEX* samples, unsigned count)
{
    m_filter->process(samples, static_cast<int>(count));
    return true;
}

bool ModulatorSSB::designed() const
{
    return m_filter->ready();
}
