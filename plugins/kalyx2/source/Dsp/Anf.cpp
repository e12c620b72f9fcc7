#include "Anf.h"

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
}
