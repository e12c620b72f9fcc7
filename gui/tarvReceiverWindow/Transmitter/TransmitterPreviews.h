#pragma once

// The panel's private instances of the transmit speech blocks, used only to
// draw their curves at 48000 Hz; they never see audio.

#include "Ks_Biquad.h"
#include "Ks_Clipper.h"
#include "Ks_Compressor.h"
#include "Ks_NoiseGate.h"

struct TransmitterPreviews
{
    TransmitterPreviews()
    {
        noiseGate.setSampleRate(48000.0);
        compressor.setSampleRate(48000.0);
    }

    Kestrova::CppDsp::Ks_NoiseGate<double> noiseGate;
    Kestrova::CppDsp::Ks_Compressor<double> compressor;
    Kestrova::CppDsp::Ks_Clipper<double> clipper;
    Kestrova::CppDsp::Ks_Biquad<double> biquad;
};
