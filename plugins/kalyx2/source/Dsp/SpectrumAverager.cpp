/*
 * Hands spectrum lines to one of three averagers held side by side, picked by the current type.
 * Settings and resets go to all of them, while writes and reads reach the chosen one alone, so the
 * other two keep the lines they last took. Both sizes are reported from the first averager.
 */
#include "SpectrumAverager.h"

#include "SpectrumExpAverager.h"
#include "SpectrumLinearAverager.h"
#include "SpectrumRmsAverager.h"

namespace kalyx2 {

SpectrumAverager::SpectrumAverager()
{
    // The order of these three must match the values of Type, since the type is used directly as
    // the index into the list.
    m_averagers.push_back(std::make_shared<SpectrumLinearAverager>());
    m_averagers.push_back(std::make_shared<SpectrumRmsAverager>());
    m_averagers.push_back(std::make_shared<SpectrumExpAverager>());
}

void SpectrumAverager::setType(Type t)
{
    // Every later call indexes the list with this value unchecked, so it is held within the three
    // entries here.
    const int v = static_cast<int>(t);
    m_type = static_cast<Type>(v < 0 ? 0 : (v > 2 ? 2 : v));
}

void SpectrumAverager::setAveragingSize(std::size_t n)
{
    for (auto& a : m_averagers)
        a->setAveragingSize(n);
}

void SpectrumAverager::setSpectrumSize(std::size_t n)
{
    for (auto& a : m_averagers)
        a->setSpectrumSize(n);
}

void SpectrumAverager::reset()
{
    for (auto& a : m_averagers)
        a->reset();
}

std::size_t SpectrumAverager::averagingSize() const
{
    return m_averagers[0]->averagingSize();
}

std::size_t SpectrumAverager::spectrumSize() const
{
    return m_averagers[0]->spectrumSize();
}

void SpectrumAverager::write(REAL32* data, std::size_t len)
{
    m_averagers[static_cast<std::size_t>(m_type)]->write(data, len);
}

void SpectrumAverager::writeAndRead(REAL32* data, REAL32* dst, std::size_t len, float offset)
{
    m_averagers[static_cast<std::size_t>(m_type)]->writeAndRead(data, dst, len, offset);
}

REAL32* SpectrumAverager::nextLine(std::size_t len)
{
    // Null for an averager that keeps no such place, as the exponential one. The write of the
    // returned array must come before any change of type.
    return m_averagers[static_cast<std::size_t>(m_type)]->nextLine(len);
}

const REAL32* SpectrumAverager::line(std::size_t len) const
{
    return m_averagers[static_cast<std::size_t>(m_type)]->line(len);
}

void SpectrumAverager::read(REAL32* dst, std::size_t len)
{
    m_averagers[static_cast<std::size_t>(m_type)]->read(dst, len);
}

} // namespace kalyx2
