#pragma once

#include "Complex.h"


namespace kalyx2 {

// A complex oscillator of one or two tones that moves a block up in
// frequency by its shift. The receivers tune with two tones (the down
// conversion and the RIT); the transmitter and the engine use one.
struct Heterodyne
{
    static constexpr int maxBlock = 16384;

    double phase = 0.0;  // running phase of the first tone, radians
    double phase2 = 0.0; // of the second tone
    double step = 0.0;   // first tone, cycles per sample in [0, 1)
    double step2 = 0.0;  // second tone
    bool twoTones = false;

    // The step that shifts by `hz` at `rate`: hz / rate limited to
    // [-0.5, 0.5], plus one when negative. A rate of zero or less gives 0.
    static double stepFor(double hz, double rate);

    void setShift(double hz, double rate) { step = stepFor(hz, rate); }
    void setShift2(double hz, double rate) { step2 = stepFor(hz, rate); }

    // Multiplies n samples in place by the tone at `step` (and by the one at
    // `step2` when `twoTones` is set), each continuing its phase. The two
    // tones are applied as one, at the sum of their phases, in one pass.
    // A block above maxBlock is done in pieces, each ending with the phases
    // wrapped to [0, 2 pi); n below 1 does nothing.
    void apply(Kestrova::complex<double>* block, int n);
    // The same from `in` into `out`, which is either `in` itself or a block
    // that does not overlap it; the same arithmetic as in place.
    void apply(const Kestrova::complex<double>* in, Kestrova::complex<double>* out, int n);

    // The tone advances from one exact anchor to the next by a table of
    // turns, made once for each step (radians per sample) it is used with.
    static constexpr int anchorEvery = 64;
    double turnStep = -1.0;
    double turnRe[anchorEvery] = {};
    double turnIm[anchorEvery] = {};
};

} // namespace kalyx2
