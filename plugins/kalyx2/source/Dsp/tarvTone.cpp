#include "tarvTone.h"

#include <cmath>

namespace zq {
namespace Kalyx2 {

void tarvTone::process(COMPLEX* samples, unsigned count)
{
    if (!m_enable || samples == nullptr)
        return;
    if (m_enableTone2) {
        for (unsigned i = 0; i < count; ++i) {
            samples[i] = COMPLEX{0.5 * std::cos(m_phase1) + 0.5 * std::cos(m_phase2),
                                 0.5 * std::sin(m_phase1) + 0.5 * std::sin(m_phase2)};
            m_phase1 += m_step1;
            m_phase2 += m_step2;
        }
    } else {
        for (unsigned i = 0; i < count; ++i) {
            samples[i] = COMPLEX{std::cos(m_phase1), std::sin(m_phase1)};
            m_phase1 += m_step1;
        }
    }
    // Kept small, so a test tone left on for hours stays as clean as at start.
    m_phase1 = std::remainder(m_phase1, sigproc::twoPi);
    m_phase2 = std::remainder(m_phase2, sigproc::twoPi);
}

} // namespace Kalyx2
} // namespace zq
