/*
 * Stores the values of one processing stage per call, exactly as given; ranges are applied by
 * TxProcProfileManager::readItem() when a file is read, not here. Only setFilterParam() tests an
 * argument, because it indexes arrays. Each call replaces every value of its stage, so a caller
 * that changes one value has to pass the others back from the getters.
 */
#include "TxProcProfileItem.h"

void TxProcProfileItem::setDcBlockParam(bool enable, unsigned int tau)
{
    m_dcBlockEnable = enable;
    m_dcBlockTau = tau;
}

void TxProcProfileItem::setNoiseGateParam(bool enable, double ratio, int threshold, unsigned int attack,
                                          unsigned int release)
{
    m_noiseGateEnable = enable;
    m_noiseGateRatio = ratio;
    m_noiseGateThreshold = threshold;
    m_noiseGateAttack = attack;
    m_noiseGateRelease = release;
}

void TxProcProfileItem::setCompressor(bool enable, double ratio, int threshold, unsigned int attack,
                                      unsigned int release, unsigned int type, unsigned int knee)
{
    m_compressorEnable = enable;
    m_compressorRatio = ratio;
    m_compressorThreshold = threshold;
    m_compressorAttack = attack;
    m_compressorRelease = release;
    m_compressorType = type;
    m_compressorKnee = knee;
}

void TxProcProfileItem::setAgcParam(bool enable, double attack, unsigned int release, unsigned int hangTime,
                                    int maxAmplitude)
{
    m_agcEnable = enable;
    m_agcAttack = attack;
    m_agcRelease = release;
    m_agcHangTime = hangTime;
    m_agcMaxAmplitude = maxAmplitude;
}

// The attack may be a fraction, the other times are whole numbers. The last two arguments are both
// ints, so swapping them compiles unnoticed.
void TxProcProfileItem::setLimiterParam(bool enable, double attack, unsigned int release, unsigned int hangTime,
                                        int inputBoost, int maxAmplitude)
{
    m_limiterEnable = enable;
    m_limiterAttack = attack;
    m_limiterRelease = release;
    m_limiterHangTime = hangTime;
    m_limiterInputBoost = inputBoost;
    m_limiterMaxAmplitude = maxAmplitude;
}

void TxProcProfileItem::setFilterParam(unsigned int index, bool enable, unsigned int type, unsigned int freq,
                                       double quality, double gain)
{
    // One test is enough because the index is unsigned: 5 is refused, and so is -1, which converts
    // to a huge number. Without it the writes below could run past the arrays.
    if (index >= filterCount)
        return;
    m_filterEnable[index] = enable;
    m_filterType[index] = type;
    m_filterFreq[index] = freq;
    m_filterQuality[index] = quality;
    m_filterGain[index] = gain;
}

// Taps come before the frequency; the fields are declared the other way round.
void TxProcProfileItem::setRotator(bool enable, int taps, int freq)
{
    m_rotatorEnable = enable;
    m_rotatorTaps = taps;
    m_rotatorFreq = freq;
}

// Nine doubles in a row: only their order tells them apart.
void TxProcProfileItem::setReverb(bool enable, double echoVolume, double delay, double earlyMix, double roomSize,
                                  double density, double bandwidth, double damping, double decay, double outGain)
{
    m_reverbEnable = enable;
    m_reverbEchoVolume = echoVolume;
    m_reverbDelay = delay;
    m_reverbEarlyMix = earlyMix;
    m_reverbRoomSize = roomSize;
    m_reverbDensity = density;
    m_reverbBandwidth = bandwidth;
    m_reverbDamping = damping;
    m_reverbDecay = decay;
    m_reverbOutGain = outGain;
}

void TxProcProfileItem::setPreProc(bool enable, int attack, int release, int boost, int mode)
{
    m_preProcEnable = enable;
    m_preProcAttack = attack;
    m_preProcRelease = release;
    m_preProcBoost = boost;
    m_preProcMode = mode;
}

void TxProcProfileItem::setClipper(bool enable, int threshold, unsigned int type, double knee, double outGain)
{
    m_clipperEnable = enable;
    m_clipperThreshold = threshold;
    m_clipperType = type;
    m_clipperKnee = knee;
    m_clipperOutGain = outGain;
}
