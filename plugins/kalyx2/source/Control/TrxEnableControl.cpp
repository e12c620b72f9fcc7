/*
 * Each frequency setter stores its part, reruns the band check through update() and then emits
 * changedTxFreq(). The permission getters don't search the band list: they combine the flags
 * cached by that check with the current general transmit state.
 */
#include "TrxEnableControl.h"

#include "FunctionsKalyx2.h"

TrxEnableControl::TrxEnableControl(FunctionsKalyx2* functions, QObject* parent)
    : QObject(parent)
    , m_functions(functions)
{
}

TrxEnableControl::~TrxEnableControl() = default;

bool TrxEnableControl::isTxEnabled(unsigned t) const
{
    if (t >= transceivers)
        return false;
    return m_trx[t].inBand || m_genTx;
}

bool TrxEnableControl::isToneEnabled(unsigned t) const
{
    if (t >= transceivers)
        return false;
    return m_trx[t].toneInBand || m_genTx;
}

double TrxEnableControl::getTxFreq(unsigned t) const
{
    if (t >= transceivers)
        return 0.0;
    const Channels& c = m_trx[t];
    const unsigned ch = c.txSplit;
    // With an oscillator at 14,200,000, an offset of 5,000 and an XIT of 500 on channel 0, this
    // gives 14,205,500.
    return c.ddsFreq[ch] + c.ifFreq[ch] + c.xitFreq[ch];
}

double TrxEnableControl::getToneFreq(unsigned t) const
{
    if (t >= transceivers)
        return 0.0;
    const Channels& c = m_trx[t];
    const unsigned ch = c.txSplit;
    return c.ddsFreq[ch] + c.ifFreq[ch];
}

void TrxEnableControl::setDdsFreq(unsigned t, unsigned ch, double value)
{
    if (t >= transceivers || ch >= channels)
        return;
    m_trx[t].ddsFreq[ch] = value;
    update(t);
    // Emitted after update(), so a directly connected slot already reads the new permission.
    emit changedTxFreq();
}

void TrxEnableControl::setIfFreq(unsigned t, unsigned ch, double value)
{
    if (t >= transceivers || ch >= channels)
        return;
    m_trx[t].ifFreq[ch] = value;
    update(t);
    emit changedTxFreq();
}

void TrxEnableControl::setTxSplit(unsigned t, bool state)
{
    if (t >= transceivers)
        return;
    m_trx[t].txSplit = state ? 1 : 0;
    update(t);
    emit changedTxFreq();
}

void TrxEnableControl::setXit(unsigned t, double value)
{
    if (t >= transceivers)
        return;
    m_trx[t].xitFreq[0] = value;
    // Zero here lets getTxFreq() add the XIT of either channel without testing for split.
    m_trx[t].xitFreq[1] = 0.0;
    update(t);
    emit changedTxFreq();
}

void TrxEnableControl::setGenTX(bool state)
{
    m_genTx = state;
    update(0);
    update(1);
}

void TrxEnableControl::emitStates()
{
    update(0);
    update(1);
}

bool TrxEnableControl::inAmateurBand(double hz) const
{
    // Without a band source only general transmit can permit anything.
    if (!m_functions)
        return false;
    const auto bands = m_functions->listAmatureBands();
    for (const auto& band : bands) {
        if (static_cast<double>(band.begin) <= hz && hz <= static_cast<double>(band.end))
            return true;
    }
    return false;
}

void TrxEnableControl::update(unsigned t)
{
    if (t >= transceivers)
        return;
    // The check is made on what goes on the air: the transmit channel with its
    // XIT, and for the tone that channel without the XIT.
    m_trx[t].inBand = inAmateurBand(getTxFreq(t));
    // The results can differ: with a band ending at 14,350,000, a sum of 14,349,800 and an XIT of
    // 500, the tone passes but 14,350,300 does not.
    m_trx[t].toneInBand = inAmateurBand(getToneFreq(t));
    emit trxEnable(t, m_trx[t].inBand || m_genTx);
}
