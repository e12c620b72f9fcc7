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

namespace {

void store(QVector<double>& values, uint trx, double hz)
{
    // A transceiver number is one of the device's few.
    if (trx >= 64)
        return;
    if (int(trx) >= values.size())
        values.resize(int(trx) + 1);
    values[int(trx)] = hz;
}

} // namespace

void SkimmerControl::setQsy(uint trx, double hz)
{
    store(m_qsy, trx, hz);
}

void SkimmerControl::setCentralFreq(uint trx, double hz)
{
    store(m_central, trx, hz);
}

double SkimmerControl::qsy(uint trx) const
{
    return m_qsy.value(int(trx));
}

double SkimmerControl::centralFreq(uint trx) const
{
    return m_central.value(int(trx));
}
