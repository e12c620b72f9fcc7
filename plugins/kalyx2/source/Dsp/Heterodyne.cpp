#include "Heterodyne.h"

#include "Tone.h"
#include "Vector.h"

#include <algorithm>

namespace kalyx2 {

double Heterodyne::stepFor(double hz, double rate)
{
    if (!(rate > 0.0) || !(hz == hz))
        return 0.0;
    const double relative = std::clamp(hz / rate, -0.5, 0.5);
    return relative < 0.0 ? relative + 1.0 : relative;
}

void Heterodyne::apply(Kestrova::complex<double>* block, int n)
{
    while (n > 0) {
        const int piece = std::min(n, maxBlock);
        sigproc::tone(work.data(), piece, 1.0, step, phase);
        sigproc::mul(work.data(), block, piece);
        if (twoTones) {
            sigproc::tone(work.data(), piece, 1.0, step2, phase2);
            sigproc::mul(work.data(), block, piece);
        }
        block += piece;
        n -= piece;
    }
}

} // namespace kalyx2
