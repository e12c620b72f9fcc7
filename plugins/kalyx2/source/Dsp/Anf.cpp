#include "Anf.h"

#include <cmath>

COMPLEX Anf::Cmul(const COMPLEX& a, const COMPLEX& b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

void Anf::setEnable(bool state)
{
    m_enabled = state;
    m_predictor.clear();
}

void Anf::process(COMPLEX* samples, int count)
{
    if (!m_enabled || samples == nullptr || count < 1)
        return;
    m_predictor.run(samples, count, LmsPredictor::Output::Error);
    // A sample that is not a number leaves the weights and the history
    // non-finite for good: adaptation starts over from the next block.
    const COMPLEX& last = samples[count - 1];
    if (!(std::isfinite(last.re) && std::isfinite(last.im)))
        m_predictor.clear();
}
