#include "SkimmerControl.h"

SkimmerControl::SkimmerControl(QObject* parent)
    : QObject(parent)
{
}

SkimmerControl::~SkimmerControl() = default;

void SkimmerControl::setBufferIQ(uint index, IqRing* ring)
{
    // A channel index comes from the device's channel count, a handful at most.
    if (index >= 64)
        return;
    if (int(index) >= m_rings.size())
        m_rings.resize(int(index) + 1);
    m_rings[int(index)] = ring;
}

SkimmerControl::IqRing* SkimmerControl::bufferIQ(uint index) const
{
    return int(index) < m_rings.size() ? m_rings.at(int(index)) : nullptr;
}
