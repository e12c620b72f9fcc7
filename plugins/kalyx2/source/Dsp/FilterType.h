#pragma once

namespace Kestrova {

// The biquad designs by number, in the order of their item texts "Lowpass",
// "Highpass", "Bandpass", "Notch", "Peak", "Low Shelf", "High Shelf".
enum FilterType : int {
    Lowpass = 0,
    Highpass = 1,
    Bandpass = 2,
    Notch = 3,
    Peak = 4,
    LowShelf = 5,
    HighShelf = 6
};

} // namespace Kestrova
