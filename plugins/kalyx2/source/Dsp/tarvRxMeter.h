#pragma once

#include "DspTypes.h"

// Level meters of one receiver channel, in dB of full scale (a magnitude or
// a mean power of 1 is 0 dB):
// - the ADC meter: the peak of the real and of the imaginary parts of each
//   raw block, smoothed by alphaAdc per block (from -120);
// - the channel meter: the mean power of each filtered block, rising by 5 %
//   and falling by 1 % of the difference per block (from -140), and a faster
//   copy for the squelch (9 % per block).
// A level that is not finite or lies outside -200 .. 100 counts as -100, so
// a silent block reads -100. Not locked: the owner serialises the calls.
class tarvRxMeter
{
public:
    tarvRxMeter() = default;

    // Updates the ADC levels from count samples; nothing for a null block or
    // a count below 1.
    void processADC(const COMPLEX* samples, int count);
    // Updates the channel levels from count samples; the same guard.
    void process(const COMPLEX* samples, int count);

    // Copies the two ADC levels (dB) when both pointers are set.
    void getAdc(double* i, double* q) const;
    void getDbm(double* value) const;
    void getDbmForSql(double* value) const;
    // alpha: share of the new block in the ADC levels, 0 .. 1 (clamped).
    void setAveragingAlphaADC(double alpha);

    // Finite and within -200 .. 100.
    static bool isValidDouble(double value);

private:
    double m_alphaAdc = 0.005;
    double m_dbm = -140.0;
    double m_dbmForSql = -140.0;
    double m_adcI = -120.0;
    double m_adcQ = -120.0;
};
