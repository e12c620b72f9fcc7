#pragma once

#include "DcBlock.h"
#include "DspTypes.h"
#include "FastFirWFM.h"

// Envelope detector for AM: the magnitude of every sample, with its DC part
// (the carrier) removed by a one-pole blocker, then limited to +-fc by a
// 500-tap band filter. The audio goes into both parts of every sample (the
// band filter inverts its sign). Independent of where the carrier lies
// inside the band. Not locked: the owner serialises the setters and process.
class tarvDemodAM
{
public:
    tarvDemodAM();
    tarvDemodAM(const tarvDemodAM&) = delete;
    tarvDemodAM& operator=(const tarvDemodAM&) = delete;

    // sampleRate: Hz, above 0 (default 39062.5). Redesigns the audio filter.
    void setSampleRate(double sampleRate);
    // fc: audio cut-off in Hz (default 3000), below sampleRate / 2.
    void setFc(double fc);
    // Clears the DC blocker and the audio filter's history.
    void clear();
    // Demodulates count samples in place (any count); false, changing
    // nothing, for a null block or count 0.
    bool process(COMPLEX* block, unsigned count);

    double sampleRate() const { return m_sampleRate; }
    double fc() const { return m_fc; }

private:
    void design();

    double m_sampleRate = 39062.5;
    double m_fc = 3000.0;
    DcBlock m_dcBlock{0.995};
    FastFirWFM m_lowPass;
};
