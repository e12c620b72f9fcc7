#include "DcBlock.h"

DcBlock::DcBlock(double coefficient) : m_coefficient(coefficient) {}

bool DcBlock::init(double sampleRate)
{
    (void)sampleRate;
    clear();
    return true;
}

void DcBlock::clear()
{
    m_prevIn = {0.0, 0.0};
    m_prevOut = {0.0, 0.0};
}

void DcBlock::process(COMPLEX* block, int count)
{
    if (block == nullptr || count < 1)
        return;
    const double a = m_coefficient;
    COMPLEX in = m_prevIn;
    COMPLEX out = m_prevOut;
    for (int i = 0; i < count; ++i) {
        const COMPLEX x = block[i];
        out.re = x.re - in.re + a * out.re;
        out.im = x.im - in.im + a * out.im;
        in = x;
        block[i] = out;
    }
    m_prevIn = in;
    m_prevOut = out;
}
